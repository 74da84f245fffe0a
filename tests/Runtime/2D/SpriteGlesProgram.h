// The sprite draw's test program, made and bound by the GLES device itself:
// kept in its own unit, as the shader records and the texture classes each
// declare the texture dimension type.
#pragma once

class GfxDeviceGLES;
class GpuProgram;

// A program drawing clip-space positions with the texture of unit 0 times
// the vertex colour; null when the device could not make it.
GpuProgram* BindSpriteTestProgram(GfxDeviceGLES& device);
void ReleaseSpriteTestProgram(GfxDeviceGLES& device, GpuProgram* program);

// A quad drawn by the GLES device itself, through its GLSL programs and its
// draw call: kept in its own unit, as the shader records and the texture
// classes each declare the texture dimension type.
#pragma once

class GfxDeviceGLES;

// Draws opaque red over the lower left quarter of the active target; false
// when the device could not make the program.
bool DrawRedQuarterWithDevice(GfxDeviceGLES& device);

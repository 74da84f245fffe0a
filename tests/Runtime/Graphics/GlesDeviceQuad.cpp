/*
 * Builds a small GLSL program on the given device, draws six vertices with it and destroys it
 * again. The vertex stage picks its corners by vertex index, so the draw needs no geometry, and
 * the fragment stage writes opaque red. The caller must have set the target and the viewport,
 * since the quarter is relative to that viewport.
 */
#include "tests/Runtime/Graphics/GlesDeviceQuad.h"

#include <string>

#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// The corners come from the vertex index alone: no vertex buffer is needed.
const char kRedQuarterProgram[] = R"(
#ifdef VERTEX
#version 300 es
void main()
{
    const vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(0.0, -1.0), vec2(-1.0, 0.0), vec2(-1.0, 0.0), vec2(0.0, -1.0), vec2(0.0, 0.0));
    gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
)";
} // namespace

bool DrawRedQuarterWithDevice(GfxDeviceGLES& device)
{
    if (!ArePropertyNamesInitialized())
        InitPropertyNames();
    const std::string code = kRedQuarterProgram;
    UsedPropertyNames used;
    GpuProgramCreationParams params;
    params.shaderName = "RedQuarter";
    params.usedPropertyNames = &used;
    GlslGpuProgramGLES* program = new GlslGpuProgramGLES(device.GetFunctionTable(), code.data(), code.size(), params);
    GpuProgramParameterTable table;
    // Without parameters from the program's creation the table stays empty.
    if (params.ownedParameters != nullptr)
        table = *params.ownedParameters;
    const bool supported = program->IsSupported();
    if (supported)
    {
        GpuProgram* programs[kGfxShaderStageCount] = {};
        // One GLES program holds both stages and takes a single slot; its parameter table goes
        // under the same index.
        programs[1] = program;
        GfxShaderStageParameters parameters;
        parameters.owners[1] = &table;
        device.SetShadersThreadable(programs, &parameters);
        // Six vertices make the two triangles listed in the shader's corner array.
        device.DrawNullGeometry(0, 6, 1);
    }
    device.DestroyGpuProgram(program);
    return supported;
}

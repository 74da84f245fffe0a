/*
 * Builds a small textured and tinted GLSL ES program on the GLES device, binds it with its
 * parameter table, and later unbinds and destroys it. Each successful bind needs a matching
 * release, since the caller holds the program in between.
 */
#include "tests/Runtime/2D/SpriteGlesProgram.h"

#include <string>

#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// Both stages share one text, and the VERTEX and FRAGMENT defines pick the part to compile.
const char kSpriteTestProgram[] = R"(
#ifdef VERTEX
#version 300 es
in vec4 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec4 tint;
out vec2 uv;
void main()
{
    tint = in_COLOR0;
    uv = in_TEXCOORD0;
    gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform sampler2D spriteTexture;
in vec4 tint;
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = texture(spriteTexture, uv) * tint; }
#endif
)";
} // namespace

GpuProgram* BindSpriteTestProgram(GfxDeviceGLES& device)
{
    if (!ArePropertyNamesInitialized())
        InitPropertyNames();
    const std::string code = kSpriteTestProgram;
    UsedPropertyNames used;
    GpuProgramCreationParams params;
    params.shaderName = "SpriteTest";
    params.usedPropertyNames = &used;
    GlslGpuProgramGLES* program = new GlslGpuProgramGLES(device.GetFunctionTable(), code.data(), code.size(), params);
    // Static because the device is handed its address below, so it must outlive this call. It is
    // cleared each time to drop the previous program's parameters.
    static GpuProgramParameterTable table;
    table = GpuProgramParameterTable();
    if (params.ownedParameters != nullptr)
        table = *params.ownedParameters;
    if (!program->IsSupported())
    {
        // Destroyed here, so a null result leaves the caller nothing to release.
        device.DestroyGpuProgram(program);
        return nullptr;
    }
    GpuProgram* programs[kGfxShaderStageCount] = {};
    programs[1] = program;
    GfxShaderStageParameters parameters;
    // Same index as the program's slot above.
    parameters.owners[1] = &table;
    device.SetShadersThreadable(programs, &parameters);
    return program;
}

void ReleaseSpriteTestProgram(GfxDeviceGLES& device, GpuProgram* program)
{
    // Unbinds first, so the device doesn't keep a destroyed program bound; this happens for a null
    // program too.
    device.SetShadersThreadable(nullptr, nullptr);
    if (program != nullptr)
        device.DestroyGpuProgram(program);
}

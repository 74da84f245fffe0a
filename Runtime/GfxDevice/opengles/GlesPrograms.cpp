/*
 * Reports GL errors, builds and deletes shader and program objects, and draws the textured
 * triangle that copies a texture to the current target. Compiling and linking are separate from
 * checking: the check functions read the status, log the driver's text and delete the failed
 * object. A deleted name is set to 0xFFFFFFFF, and the delete functions here ignore both that
 * value and 0, so deleting twice does no harm. GlesBlitProgram uses these helpers in Init, which
 * must succeed before Blit; BlitAll and BlitRect work out the texture rectangle and pass it on to
 * Blit.
 */
#include "Runtime/GfxDevice/opengles/GlesPrograms.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ResourceIdMap.h"
#include "Runtime/GfxDevice/opengles/GlesBuffers.h"
#include "Runtime/GfxDevice/opengles/GlesRenderSurface.h"
#include "Runtime/GfxDevice/opengles/GlesState.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "Runtime/GfxDevice/opengles/GlesTextures.h"
#include "Runtime/Logging/LogAssert.h"

#include <cstdio>
#include <vector>

namespace
{
constexpr uint32_t kGlesNoName = 0xFFFFFFFFu;
constexpr int kProgMaxReportedGlErrors = 10;

// Names whose successor is 0 or 1 (-1 and 0) are nothing to delete.
bool ProgIsLiveGlName(uint32_t name)
{
    // The unsigned sum wraps, so one comparison covers both values: 0xFFFFFFFF gives 0 and 0 gives
    // 1, neither above 1, while name 7 gives 8.
    return name + 1u > 1u;
}

// This dialect writes to the built-in gl_FragColor, so DECLARE_FRAG_COLOR is left undefined and
// the fragment text skips the declaration through its #ifdef.
const char kBlitDefinesLevel1[] =
    "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n"
    "#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
const char kBlitDefines[] =
    "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n"
    "#define DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n"
    "#define SAMPLE_TEXTURE_2D texture\n";
// The version line comes first because GLSL allows nothing but blanks and comments before it. One
// vec4 holds the position in xy and the texture coordinate in zw. With offset 0.25 and scale 0.5,
// coordinates 0 to 1 become 0.25 to 0.75.
const char kBlitVertexFormat[] =
    "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\n"
    "VARYING_OUT vec2 texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
    "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
// The third slot takes an optional helper function and the fourth the output colour expression.
// The helper text must end in a newline, as main follows it directly.
const char kBlitFragmentFormat[] =
    "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n"
    "    DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n"
    "    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n";
// step() answers 0 below the threshold and 1 from it on, so mix() picks the linear part for dark
// values and the power curve for the rest: 0.002 becomes 0.02584, and 1.0 becomes 1.055 - 0.055 =
// 1.0.
const char kBlitLinearToSRGB[] =
    "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - vec3(0.055), "
    "step(vec3(0.003130), c));\n}\n";

const char* ProgBlitVersionLine(int level)
{
    if (level >= 2 && level <= 4)
        return "#version 300 es";
    if (level >= 5)
        return "#version 150";
    // Level 1 gets no version line, which GLSL ES treats as version 1.00, where attribute and
    // varying are valid.
    return "";
}

const char* ProgBlitDefines(int level)
{
    return level == 1 ? kBlitDefinesLevel1 : kBlitDefines;
}

// The first snprintf measures and the second writes. The size passed is one more than the
// string's, because the terminator lands on the one the string already keeps. A format with two
// slots ignores the extra arguments c and d.
std::string ProgFormatBlitText(const char* format, const char* a, const char* b, const char* c = "", const char* d = "")
{
    const int length = std::snprintf(nullptr, 0, format, a, b, c, d);
    std::string out(static_cast<size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, format, a, b, c, d);
    return out;
}

// Each vertex is x, y, u, v. The single triangle reaches past the clip square, which cuts it to a
// full rectangle without a diagonal seam. Along each axis the coordinate is (position + 1) / 2, so
// the corner (1, 1) samples (1, 1).
const float kProgBlitVertices[12] = {-1, 3, 0, 2, -1, -1, 0, 0, 3, -1, 2, 0};
const uint16_t kProgBlitIndices[3] = {0, 1, 2};
}

const char* GlErrorText(uint32_t code)
{
    switch (code)
    {
        case 0x500: return "GL_INVALID_ENUM: enum argument out of range";
        case 0x501: return "GL_INVALID_VALUE: Numeric argument out of range";
        case 0x502: return "GL_INVALID_OPERATION: Operation illegal in current state";
        case 0x503: return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
        case 0x504: return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
        case 0x505: return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
        case 0x506:
            return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
        default: return "Unknown error";
    }
}

void LogGlError(const char* prefix, const char* text, const char* file, int line)
{
    // Both a null prefix and a null file are accepted, but text must not be null, since a string
    // is built from it either way.
    std::string message = prefix != nullptr ? std::string(prefix) + ": " + text : std::string(text);
    DebugStringToFile(message.c_str(), 0, file != nullptr ? file : "", line, kAssert);
}

bool CheckGlErrors(GlesFunctionTable& gl, const char* prefix, const char* file, int line)
{
    if (gl.glGetError == nullptr)
        return true;
    int logged = 0;
    for (;;)
    {
        // Each call returns one recorded error and clears it, so looping until GL_NO_ERROR keeps
        // old errors from being blamed on a later check.
        const GLenum code = gl.glGetError();
        if (code == GL_NO_ERROR)
            return logged == 0;
        LogGlError(prefix, GlErrorText(code), file, line);
        // The count is raised after logging, so the eleventh error is still printed before the
        // loop stops. The limit also ends the loop when the driver keeps answering with an error.
        if (++logged > kProgMaxReportedGlErrors)
        {
            PrintConsole("GLES: error count exceeds %i, stop reporting errors\n", kProgMaxReportedGlErrors);
            return false;
        }
    }
}

uint32_t GlShaderTypeOfStage(int stage)
{
    static const uint32_t kTypes[6] = {GL_VERTEX_SHADER,   GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                       GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,     GL_COMPUTE_SHADER};
    // An index outside 0 to 5 gives 0, which is no shader type; glCreateShader then raises
    // GL_INVALID_ENUM and returns 0.
    return stage >= 0 && stage < 6 ? kTypes[stage] : 0;
}

// Does not look at the result; CheckGlShader does that. The null length array makes GL read source
// up to its terminator, so it must be null-terminated.
uint32_t CompileGlShader(GlesFunctionTable& gl, int stage, const char* source)
{
    const GLuint shader = gl.glCreateShader(GlShaderTypeOfStage(stage));
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

bool CheckGlShader(GlesFunctionTable& gl, uint32_t& shader, int objectId)
{
    GLint status = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;
    GLint length = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length > 0)
    {
        // The extra zeroed character keeps the text terminated whatever the driver writes within
        // the given length.
        std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
        gl.glGetShaderInfoLog(shader, length, nullptr, log.data());
        PrintConsole("%s\n", log.data());
    }
    else
        DebugStringToFile("GLSL compilation failed, no infolog provided", 0, "", 623, kError, objectId);
    DeleteGlShader(gl, shader);
    return false;
}

void DeleteGlShader(GlesFunctionTable& gl, uint32_t& shader)
{
    if (!ProgIsLiveGlName(shader))
        return;
    gl.glDeleteShader(shader);
    shader = kGlesNoName;
}

uint32_t CreateGlProgramObject(GlesFunctionTable& gl)
{
    return gl.glCreateProgram();
}

// Attaches without linking, so that the caller can still set attribute locations, which take
// effect at the next link.
uint32_t CreateGlProgram(GlesFunctionTable& gl, const uint32_t shaders[5])
{
    const GLuint program = gl.glCreateProgram();
    for (int i = 0; i < 5; ++i)
        if (shaders[i] != 0)
            gl.glAttachShader(program, shaders[i]);
    return program;
}

// Links at once, as a compute program has no vertex attributes to place first. The result is still
// unchecked; CheckGlProgram reads it.
uint32_t CreateGlComputeProgram(GlesFunctionTable& gl, uint32_t shader)
{
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, shader);
    gl.glLinkProgram(program);
    return program;
}

void LinkGlProgram(GlesFunctionTable& gl, uint32_t program)
{
    gl.glLinkProgram(program);
}

bool CheckGlProgram(GlesFunctionTable& gl, uint32_t& program)
{
    GLint status = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;
    GLint length = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length > 0)
    {
        std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
        // The log has to be read before the deletion below, which gives up the name it is asked
        // for by.
        gl.glGetProgramInfoLog(program, length, nullptr, log.data());
        DebugStringToFileFormat("", 683, kError, "-------- GLSL link error: %s\n\n", log.data());
    }
    else
        DebugStringToFile("-------- GLSL link failed, no info log provided.", 0, "", 686, kError);
    DeleteGlProgram(gl, program);
    return false;
}

// Expects the same array that was given to CreateGlProgram, as detaching a shader that is not
// attached is a GL error. A linked program keeps working without its shaders.
void DetachGlShaders(GlesFunctionTable& gl, uint32_t program, const uint32_t shaders[5])
{
    for (int i = 0; i < 5; ++i)
        if (shaders[i] != 0)
            gl.glDetachShader(program, shaders[i]);
}

void DeleteGlProgram(GlesFunctionTable& gl, uint32_t& program)
{
    if (!ProgIsLiveGlName(program))
        return;
    // GL puts off deleting a program that is in use, so it is unbound first. The cache is cleared
    // with it: a stale number there would match a new program that GL gives the same name, which
    // would then look bound already.
    if (gl.cache.program == program)
    {
        gl.cache.program = 0;
        gl.cache.programHasTessellation = 0;
        gl.glUseProgram(0);
    }
    gl.glDeleteProgram(program);
    program = kGlesNoName;
}

std::string GlesBlitVertexSource(int level)
{
    return ProgFormatBlitText(kBlitVertexFormat, ProgBlitVersionLine(level), ProgBlitDefines(level));
}

std::string GlesBlitFragmentSource(int level, int alphaHandling, bool convertToSRGB)
{
    // Alpha handling 0 forces alpha to 1.0 and any other value keeps the sampled alpha. The sRGB
    // conversion touches rgb alone, since alpha is stored linearly.
    const char* color;
    if (convertToSRGB)
        color = alphaHandling == 0 ? "vec4(LinearToSRGB(c.rgb), 1.0)" : "vec4(LinearToSRGB(c.rgb), c.a)";
    else
        color = alphaHandling == 0 ? "vec4(c.rgb, 1.0)" : "c";
    return ProgFormatBlitText(kBlitFragmentFormat, ProgBlitVersionLine(level), ProgBlitDefines(level),
                          convertToSRGB ? kBlitLinearToSRGB : "", color);
}

bool GlesBlitProgram::Init(GlesDeviceLink& link, int alphaHandling, int colorSpaceMode)
{
    if (program != 0)
        return true;
    GlesFunctionTable& gl = *link.gl;
    const GraphicsCaps& caps = gl.Caps();
    const int level = caps.gles.level;
    // Sampling an sRGB texture decodes it, so without decode control the shader has to encode the
    // colour again. With it, the shader passes the colour on as sampled and a sampler object is
    // created below.
    const bool convert = colorSpaceMode == 1 && !caps.gles.hasSRGBDecode;
    if (colorSpaceMode == 1 && caps.gles.hasSRGBDecode && gl.glGenSamplers != nullptr)
        sampler = CreateGlSampler(gl, GL_TEXTURE_2D, 1, 1, 1, 1, 0, false);

    const std::string vertexText = GlesBlitVertexSource(level);
    const std::string fragmentText = GlesBlitFragmentSource(level, alphaHandling, convert);
    uint32_t vertex = CompileGlShader(gl, 0, vertexText.c_str());
    uint32_t fragment = CompileGlShader(gl, 4, fragmentText.c_str());
    // The slots follow the stage indices used for compiling: vertex at 0, fragment at 4, and 0 for
    // the absent stages between.
    const uint32_t shaders[5] = {vertex, 0, 0, 0, fragment};
    program = CreateGlProgram(gl, shaders);
    // Must come before the link, which fixes the locations. Blit feeds its vertices to attribute 0
    // and relies on this binding.
    gl.glBindAttribLocation(program, 0, "vertex");
    LinkGlProgram(gl, program);
    // The shaders are still attached, so GL merely marks them here and frees them together with
    // the program.
    DeleteGlShader(gl, vertex);
    DeleteGlShader(gl, fragment);
    texLocation = gl.glGetUniformLocation(program, "tex");
    uvLocation = gl.glGetUniformLocation(program, "uvOffsetAndScale");
    if (program == 0)
        return false;

    indexBuffer = CreateGlBuffer(gl, 4, sizeof(kProgBlitIndices), kProgBlitIndices, GL_STATIC_DRAW);
    vertexBuffer = CreateGlBuffer(gl, 0, sizeof(kProgBlitVertices), kProgBlitVertices, GL_STATIC_DRAW);

    // The blit needs fixed states of its own, without depth writes, stencil or depth bias. Blit
    // sets all four on each call, as those of the previous draw would otherwise apply.
    GfxDepthState depth;
    depth.depthWrite = false;
    depth.depthFunc = 0;
    GfxStencilState stencil;
    stencil.enabled = false;
    stencil.readMask = stencil.writeMask = 255;
    GfxBlendState blend;
    blend.rt[0].srcBlend = 1;
    blend.rt[0].dstBlend = 0;
    blend.rt[0].writeMask = 15;
    GfxRasterState raster;
    raster.cullMode = 0;
    raster.depthBias = raster.slopeScaledDepthBias = 0;
    depthState = link.device->CreateDepthState(depth);
    stencilState = link.device->CreateStencilState(stencil);
    blendState = link.device->CreateBlendState(blend);
    rasterState = link.device->CreateRasterState(raster);
    return true;
}

// The final assignment matters for reuse: DeleteGlProgram leaves 0xFFFFFFFF in the name, which
// Init would take for an existing program. Back at 0, Init builds everything again.
void GlesBlitProgram::Release(GlesDeviceLink& link)
{
    GlesFunctionTable& gl = *link.gl;
    DeleteGlProgram(gl, program);
    DeleteGlBuffer(gl, vertexBuffer, &link.flags);
    DeleteGlBuffer(gl, indexBuffer, &link.flags);
    DeleteGlSampler(gl, sampler);
    *this = GlesBlitProgram();
}

void GlesBlitProgram::Blit(GlesDeviceLink& link, TextureID texture, const float uvOffsetAndScale[4])
{
    GlesFunctionTable& gl = *link.gl;
    SetActiveGlProgram(gl, link.flags, program, 0, 0, 0);
    // Four floats of 4 bytes each make the stride of 16, matching the x, y, u, v layout of the
    // vertex data.
    SetGlVertexAttrib(gl, 0, vertexBuffer, 0, 4, 16, 0);
    BindGlElementArrayBuffer(gl, indexBuffer, &link.flags);
    // An id above the limit is reported and the draw is dropped before GetResource is asked for
    // it.
    if (texture.m_ID > ResourceIdMap::kMaxId)
    {
        DebugStringToFileFormat("", 80, kError, "Resource ID out of range in %s: %u (max is %u)", "GetResource",
                                texture.m_ID, ResourceIdMap::kMaxId);
        return;
    }
    const GlesTextureRecord* record = GetResource(texture);
    // An id without a record binds name 0 on the 2D target, and the draw still goes ahead.
    BindDeviceTexture(gl, link.textures, record ? record->name : 0, record ? record->target : GL_TEXTURE_2D, 0,
                      kGlesSamplerCodeCount);
    if (sampler != 0)
        BindGlSampler(gl, 0, sampler);
    // The value is the texture unit used above, not a texture name. Uniform calls act on the
    // program in use, so they must follow SetActiveGlProgram.
    gl.glUniform1i(texLocation, 0);
    gl.glUniform4fv(uvLocation, 1, uvOffsetAndScale);
    link.device->SetBlendState(blendState);
    link.device->SetDepthState(depthState);
    link.device->SetStencilState(stencilState, 0);
    link.device->SetRasterState(rasterState);
    DrawGlElements(gl, 0, 0, 3, 0, 1, 2);
    BindGlElementArrayBuffer(gl, 0, &link.flags);
    // A bound sampler object overrides the parameters of any texture on its unit, so it is taken
    // off again before later draws use unit 0.
    if (sampler != 0)
        BindGlSampler(gl, 0, 0);
}

void GlesBlitProgram::BlitAll(GlesDeviceLink& link, TextureID texture)
{
    // Offset 0 and scale 1 show the whole texture across the current viewport.
    const float uv[4] = {0, 0, 1, 1};
    Blit(link, texture, uv);
}

void GlesBlitProgram::BlitRect(GlesDeviceLink& link, int w, int h, TextureID texture, int sx, int sy, int sw, int sh,
                               int dx, int dy, int dw, int dh)
{
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // Turns the source rectangle from texels into offset and scale, so w and h must not be 0. For
    // a 256 x 128 texture, the source 64, 32, 128, 64 gives 0.25, 0.25, 0.5, 0.5.
    const float uv[4] = {static_cast<float>(sx) / fw, static_cast<float>(sy) / fh, static_cast<float>(sw) / fw,
                         static_cast<float>(sh) / fh};
    GfxDevice& device = *link.device;
    // Puts viewport and scissor back however the blit ends.
    struct Restore
    {
        GfxDevice& device;
        RectInt viewport, scissor;
        bool scissorOn;
        // Runs after Blit has returned, its early return included. The values were read when the
        // object was built, before the viewport and scissor change below. If the scissor was off
        // before, it simply stays off.
        ~Restore()
        {
            device.SetViewport(viewport);
            if (scissorOn)
                device.SetScissorRect(scissor);
        }
    } restore{device, device.GetViewport(), device.GetScissorRect(), device.IsScissorEnabled()};
    RectInt target;
    target.x = dx;
    target.y = dy;
    target.width = dw;
    target.height = dh;
    // The destination is chosen through the viewport alone, since the triangle fills whatever
    // viewport is set. The scissor goes off because a leftover rectangle could cut into the target
    // area.
    device.SetViewport(target);
    device.DisableScissor();
    Blit(link, texture, uv);
}

// 1,000 textured quads drawn with DrawGUITexture on the GLES device over
// llvmpipe, beside the same 1,000 quads drawn with raw GLES calls (a vertex
// upload and an indexed draw each, the same texture, blending and target)
// in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "platform/gl/EAGLContext.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"

// Compares the engine's GUI quad path with hand-issued GLES calls on one device, texture and
// render target. A single lazily built fixture sets up the object model, context, device, shaders
// and raw program in that order, and marks itself ready only if the steps it checks succeed. Each
// benchmark skips itself when the fixture is not ready, begins its frames through the same helper,
// and places its quads with the same grid function. After timing, a pixel read back from the
// target confirms that the last frame really drew.
void RegisterTexture2DClass();
void InstallMaterialTextureQuery();
Object* MakeGUITestTexture(int width, int height);
// A null result for either of the two GUI shaders ends the fixture's set-up and leaves it not
// ready.
Object* PackProbeBenchShader(ScriptMapper& mapper, const char* file, const char* name, std::vector<Object*>& owned);
void SetProbeBenchDefaultShader(Object* shader);

namespace
{
constexpr int kGUIBenchTarget = 256;
// The target holds 256 / 8 = 32 quads per row. 1,000 quads fill 31 rows and 8 places of the last
// one, so they neither overlap nor leave the target; more than 1,024 would.
constexpr int kGUIBenchQuads = 1000;
constexpr int kGUIBenchQuadSize = 8;

// Held at namespace scope because the platform hook is a plain function pointer and cannot carry
// the fixture with it.
std::shared_ptr<EAGLContext> g_GUIBenchContext;
std::shared_ptr<EAGLContext> GUIBenchContext() { return g_GUIBenchContext; }
int GUIBenchAPI() { return 3; }

// The version directive must be the first thing in an ES 3.00 shader, so the text starts directly
// after the opening parenthesis. With toClip at 2 / 256, a position of 0 maps to -1, 128 to 0 and
// 256 to 1.
const char* const kRawQuadVertex = R"(#version 300 es
layout(location = 0) in vec3 pos;
layout(location = 1) in vec4 color;
layout(location = 2) in vec2 uv;
uniform vec2 toClip;
out vec4 vColor;
out vec2 vUV;
void main()
{
    vColor = color;
    vUV = uv;
    gl_Position = vec4(pos.xy * toClip - 1.0, 0.0, 1.0);
}
)";
const char* const kRawQuadFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D tex;
in vec4 vColor;
in vec2 vUV;
out vec4 result;
void main() { result = texture(tex, vUV) * vColor; }
)";

// Laid out as 12 bytes of position, 4 of colour and 8 of texture coordinates, 24 in all. The
// attribute pointers in MakeRawQuadProgram spell out offsets 12 and 16, so a change here must be
// made there too.
struct GUIVertexRecord
{
    float x, y, z;
    uint32_t color;
    float u, v;
};

// The constructor returns early at the first checked step that fails, which leaves ready false.
// The benchmarks must test ready before touching the device, which may still be null.
struct GUIBench
{
    GfxDeviceGLES* device = nullptr;
    ScriptMapper* mapper = nullptr;
    std::vector<Object*> owned;
    Object* texture = nullptr;
    RenderLoopTestCamera target;
    GLuint program = 0, vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
    GLint toClip = -1;
    bool ready = false;

    GUIBench()
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterRenderLoopTestCameraTypes();
        RegisterTexture2DClass();
        RegisterShaderRuntime();
        InitializeObjectModel();
        InstallMaterialTextureQuery();
        if (!IsEGLAvailable())
            return;
        CreateJobQueue("Job", "Worker", 1);
        g_GUIBenchContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
        if (g_GUIBenchContext == nullptr)
            return;
        // The hooks go in before the device is created, so that device creation can already reach
        // the context through them.
        GlesPlatformHooks hooks;
        hooks.eaglContext = &GUIBenchContext;
        SetGlesPlatformHooks(hooks);
        GfxDeviceShellHooks shell;
        shell.selectedRenderingAPI = &GUIBenchAPI;
        SetGfxDeviceShellHooks(shell);
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
        if (device == nullptr)
            return;
        SetRealGfxDevice(device);
        SetGfxDevice(device);
        InstallRenderLoopTestTargets();
        mapper = static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The mapper is made known to the manager context before any shader is packed into it.
        SetManagerPtrInContext(kScriptMapper, mapper);
        SetProbeBenchDefaultShader(PackProbeBenchShader(*mapper, "Internal-ErrorShader.shader", "Hidden/InternalErrorShader", owned));
        if (PackProbeBenchShader(*mapper, "Internal-GUITexture.shader", "Hidden/Internal-GUITexture", owned) == nullptr)
            return;
        // The player's built-in resources hold the rounded-rect shader too;
        // without it every draw would look it up again by name.
        if (PackProbeBenchShader(*mapper, "Internal-GUIRoundedRect.shader", "Hidden/Internal-GUIRoundedRect", owned) == nullptr)
            return;
        texture = MakeGUITestTexture(4, 4);
        owned.push_back(texture);
        target = MakeRenderLoopTestCamera(kGUIBenchTarget);
        // Set last, so ready being true implies that the device, both GUI shaders and the raw
        // program all exist.
        ready = MakeRawQuadProgram();
    }

    // Returns 0 on failure, which GL never uses as the name of a shader, so callers can test for
    // it directly.
    GLuint Compile(GlesFunctionTable& gl, GLenum type, const char* source)
    {
        const GLuint shader = gl.glCreateShader(type);
        gl.glShaderSource(shader, 1, &source, nullptr);
        gl.glCompileShader(shader);
        GLint ok = 0;
        gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        return ok == GL_TRUE ? shader : 0;
    }

    // Puts the attribute layout and the index buffer into one vertex array object, so that a frame
    // only has to bind that object before drawing.
    bool MakeRawQuadProgram()
    {
        GlesFunctionTable& gl = device->GetFunctionTable();
        const GLuint vs = Compile(gl, GL_VERTEX_SHADER, kRawQuadVertex), fs = Compile(gl, GL_FRAGMENT_SHADER, kRawQuadFragment);
        if (vs == 0 || fs == 0)
            return false;
        program = gl.glCreateProgram();
        gl.glAttachShader(program, vs);
        gl.glAttachShader(program, fs);
        gl.glLinkProgram(program);
        // The shaders are still attached, so GL only flags them here and frees them once the
        // program lets go of them.
        gl.glDeleteShader(vs);
        gl.glDeleteShader(fs);
        GLint linked = 0;
        gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE)
            return false;
        // Uniform locations exist only after a successful link, hence the check before this query.
        toClip = gl.glGetUniformLocation(program, "toClip");
        gl.glGenVertexArrays(1, &vertexArray);
        gl.glBindVertexArray(vertexArray);
        gl.glGenBuffers(1, &vertexBuffer);
        gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        // Reserves room for one quad, 4 * 24 = 96 bytes, without data; the draw loop supplies the
        // contents for each quad.
        gl.glBufferData(GL_ARRAY_BUFFER, 4 * sizeof(GUIVertexRecord), nullptr, GL_STREAM_DRAW);
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GUIVertexRecord), nullptr);
        gl.glEnableVertexAttribArray(1);
        // Normalised, so a colour byte of 255 reaches the shader as 1.0 and white leaves the
        // texture unchanged.
        gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GUIVertexRecord), reinterpret_cast<void*>(12));
        gl.glEnableVertexAttribArray(2);
        gl.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(GUIVertexRecord), reinterpret_cast<void*>(16));
        // Vertices run bottom left, bottom right, top left, top right. The two triangles share the
        // edge between 1 and 2.
        const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
        gl.glGenBuffers(1, &indexBuffer);
        // The element buffer binding is stored in the vertex array object, so it must be made
        // while that object is bound. The GL_ARRAY_BUFFER binding is not stored there, which is
        // why the draw loop binds the vertex buffer again.
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        gl.glBindVertexArray(0);
        return true;
    }

    // The target bound, pixels as GUI coordinates for both the snapping and
    // the device.
    // A quad's pixel shows its texture (texel (0, 0) of the test texture,
    // red 20 and blue 200, lies at the quad's bottom left): the loop drew.
    bool DrewQuads()
    {
        uint8_t p[4] = {};
        ReadRenderLoopTestPixel(*device, target, 1, 1, p);
        // Red must be 11 to 29 and blue 191 to 209, which leaves room for rounding around 20 and
        // 200. The black of the clear fails the test, as do the zeros p starts with.
        return p[0] > 10 && p[0] < 30 && p[2] > 190 && p[2] < 210;
    }

    // The frame begins as the player's does: the device knows it is inside
    // a frame, with its own context current.
    void BeginFrame()
    {
        device->BeginFrame();
        BindRenderLoopTestTarget(target);
        device->SetViewport(RectInt{0, 0, kGUIBenchTarget, kGUIBenchTarget});
        // The scissor would limit the clear as well, so it is switched off first. Clearing the
        // whole target keeps quads of an earlier frame from passing the pixel check.
        device->DisableScissor();
        device->Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
    }
};

GUIBench& Bench()
{
    static GUIBench s_Bench;
    return s_Bench;
}

// Fills the grid row by row. Quad 33 lands in column 1 of row 1, at (8, 8), and the last one, 999,
// at (56, 248), so it ends exactly on the target's edge at 256.
GUIRect QuadRect(int i)
{
    const int perRow = kGUIBenchTarget / kGUIBenchQuadSize;
    return GUIRect{float((i % perRow) * kGUIBenchQuadSize), float((i / perRow) * kGUIBenchQuadSize), float(kGUIBenchQuadSize),
                   float(kGUIBenchQuadSize)};
}

void BM_DrawGUITextureQuads(benchmark::State& state)
{
    GUIBench& b = Bench();
    if (!b.ready)
    {
        state.SkipWithError("no GLES device");
        return;
    }
    for (auto _ : state)
    {
        b.BeginFrame();
        // Lives to the end of the loop body, so the pixel space covers all the draws and is set up
        // again for each frame.
        GUIPixelSpaceScope pixels(*b.device, kGUIBenchTarget, kGUIBenchTarget);
        for (int i = 0; i < kGUIBenchQuads; ++i)
            DrawGUITexture(QuadRect(i), b.texture, 0xFFFFFFFFu, nullptr, -1);
        // Inside the timed loop in both benchmarks, so the cost of finishing the commands falls on
        // both sides.
        b.device->FinishCommands();
        b.device->ReleasePerFrameGeometry();
        // The frame ends as the player's does, so buffers the GPU is done
        // with go back to the device's pool instead of piling up as in use.
        b.device->EndFrame();
    }
    // Looks at the last frame only, and outside the loop, so the read-back is not timed.
    if (!b.DrewQuads())
        state.SkipWithError("the quads were not drawn");
    state.SetItemsProcessed(int64_t(state.iterations()) * kGUIBenchQuads);
}
BENCHMARK(BM_DrawGUITextureQuads)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

// The same quads, vertices and texture straight through GLES.
void BM_RawGlesTexturedQuads(benchmark::State& state)
{
    GUIBench& b = Bench();
    if (!b.ready)
    {
        state.SkipWithError("no GLES device");
        return;
    }
    GlesFunctionTable& gl = b.device->GetFunctionTable();
    // The native pointer carries the GL texture name as a number rather than an address, so it is
    // converted back and not dereferenced.
    const GLuint textureName = GLuint(reinterpret_cast<uintptr_t>(
        b.device->GetNativeTexturePointer(static_cast<Texture*>(b.texture)->GetTextureIDValue())));
    for (auto _ : state)
    {
        b.BeginFrame();
        gl.glUseProgram(b.program);
        const float toClip[2] = {2.0f / kGUIBenchTarget, 2.0f / kGUIBenchTarget};
        gl.glUniform2fv(b.toClip, 1, toClip);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, textureName);
        gl.glEnable(GL_BLEND);
        gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.glDisable(GL_DEPTH_TEST);
        // With face culling off, the winding of the two triangles has no effect on whether they
        // appear.
        gl.glDisable(GL_CULL_FACE);
        gl.glBindVertexArray(b.vertexArray);
        gl.glBindBuffer(GL_ARRAY_BUFFER, b.vertexBuffer);
        for (int i = 0; i < kGUIBenchQuads; ++i)
        {
            const GUIRect r = QuadRect(i);
            const float left = r.x, right = r.x + r.width, top = r.y, bottom = r.y + r.height;
            const GUIVertexRecord v[4] = {{left, bottom, 0, 0xFFFFFFFFu, 0, 0},
                                          {right, bottom, 0, 0xFFFFFFFFu, 1, 0},
                                          {left, top, 0, 0xFFFFFFFFu, 0, 1},
                                          {right, top, 0, 0xFFFFFFFFu, 1, 1}};
            // Replacing the whole store for each quad lets the driver hand out fresh memory
            // instead of waiting for an earlier draw that still reads the old contents.
            gl.glBufferData(GL_ARRAY_BUFFER, sizeof(v), v, GL_STREAM_DRAW);
            // With an index buffer bound, the null pointer means offset 0 into that buffer.
            gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        gl.glBindVertexArray(0);
        // The raw calls changed program, blending and bindings without the device knowing. Its
        // record of the GL state must be dropped before it is used again, or it could skip changes
        // it takes for already made.
        b.device->InvalidateState();
        b.device->FinishCommands();
    }
    if (!b.DrewQuads())
        state.SkipWithError("the quads were not drawn");
    state.SetItemsProcessed(int64_t(state.iterations()) * kGUIBenchQuads);
}
BENCHMARK(BM_RawGlesTexturedQuads)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
} // namespace

BENCHMARK_MAIN();

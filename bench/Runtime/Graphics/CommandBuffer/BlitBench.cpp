// Graphics.Blit of a 1280 x 720 render texture into another on the GLES
// device over Mesa's software rasteriser (the blit material, its pass, the
// full-screen quad and the target switch) beside a raw GLES full-screen
// textured quad drawn into a framebuffer of the same size from the same
// texture; both wait for the device in every iteration.  Ends with the time
// ratio of the medians (target at most 1.2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/CommandBuffer/ImageFilters.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "platform/gl/EAGLContext.h"
#include "tests/Runtime/Graphics/ConvertTextureGlesShaders.h"

// Times the engine's blit against a hand-written GL draw of the same size. main registers the
// classes, creates the context, the device, the surface registry and the shaders in that order,
// and both benchmarks then work through g_BlitBenchDevice. Each benchmark fills its source with a
// known colour, runs its loop and reads back the centre pixel, so a draw that produced nothing is
// reported as an error instead of a fast time. The raw benchmark issues GL calls beside the device
// and calls InvalidateState afterwards. The reporter gathers the rates from which main prints the
// ratio.
void RegisterPlayerSettingsClass();

namespace
{
constexpr int kBlitBenchWidth = 1280;
constexpr int kBlitBenchHeight = 720;

std::shared_ptr<EAGLContext> g_BlitBenchContext;
std::shared_ptr<EAGLContext> BlitBenchContext() { return g_BlitBenchContext; }
int BlitBenchAPI() { return 3; }
// Set in main before any benchmark runs and deleted at its end; the functions below use it without
// a null check.
GfxDeviceGLES* g_BlitBenchDevice = nullptr;

// Makes a render texture of the bench size without a depth buffer and fills it by clearing it. The
// caller owns the result and releases it with DestroySingleObject.
RenderTexture* MakeBlitBenchTexture(float r, float g, float b)
{
    RenderTexture* t = RenderTexture::CreateFromCode(kMemBaseObject);
    t->AwakeFromLoad(4);
    t->SetWidth(kBlitBenchWidth);
    t->SetHeight(kBlitBenchHeight);
    t->SetDepthBufferFormat(0);
    t->Create();
    // Clear works on the active target, so the texture is active just for the fill.
    RenderTexture::SetActive(t);
    GetGfxDevice().Clear(1, GfxColor(r, g, b, 1.0f), 1.0f, 0);
    RenderTexture::SetActive(nullptr);
    return t;
}

// The native texture pointer is not an address here: it carries the GL texture name as an integer,
// which is why it goes through uintptr_t.
GLuint BlitBenchName(const RenderTexture* t)
{
    return GLuint(reinterpret_cast<uintptr_t>(g_BlitBenchDevice->GetNativeTexturePointer(t->GetTextureIDValue())));
}

void BM_GraphicsBlit(benchmark::State& state)
{
    RenderTexture* source = MakeBlitBenchTexture(0.2f, 0.4f, 0.8f);
    RenderTexture* destination = MakeBlitBenchTexture(0, 0, 0);
    GlesFunctionTable& gl = g_BlitBenchDevice->GetFunctionTable();
    for (auto _ : state)
    {
        BlitForScripting(source, destination);
        g_BlitBenchDevice->FinishCommands();
        // glFinish returns once GL has completed the work. Without it an iteration could end while
        // the drawing is still queued.
        gl.glFinish();
        // One blit a frame: the frame's quad memory goes back at its end.
        g_BlitBenchDevice->ReleasePerFrameGeometry();
    }
    // The blit must have drawn the source's colour.
    uint8_t pixel[4] = {};
    // Binds the device's own cached framebuffer for the destination for reading. This comes after
    // the loop, so the readback is not timed.
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, g_BlitBenchDevice->GetFramebufferCache()->GetColorFramebuffer(destination->GetColorSurface()).name);
    gl.glReadPixels(kBlitBenchWidth / 2, kBlitBenchHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // The source's blue is 0.8, about 204 of 255, and the destination was cleared to 0. The limit
    // of 190 leaves room for rounding and still catches a blit that never arrived.
    if (pixel[2] < 190)
        state.SkipWithError("the blit did not reach the destination");
    g_BlitBenchDevice->InvalidateState();
    // This produces the items_per_second counter, the value BlitRatioReporter collects.
    state.SetItemsProcessed(int64_t(state.iterations()));
    RenderTexture::SetActive(nullptr);
    DestroySingleObject(source);
    DestroySingleObject(destination);
}

// Compile errors are not read here: a shader that failed to compile makes the program fail to
// link, and the caller checks that. The caller also deletes the shader.
GLuint CompileBlitBenchShader(GlesFunctionTable& gl, GLenum type, const char* text)
{
    const GLuint shader = gl.glCreateShader(type);
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

void BM_RawGlesQuad(benchmark::State& state)
{
    RenderTexture* source = MakeBlitBenchTexture(0.2f, 0.4f, 0.8f);
    // Finishes the clear of the source before raw GL calls take over the context.
    g_BlitBenchDevice->FinishCommands();
    GlesFunctionTable& gl = g_BlitBenchDevice->GetFunctionTable();
    // Maps clip positions to texture coordinates: -1 becomes 0 and 1 becomes 1, so the quad shows
    // the whole source once.
    const char* vertex = "#version 300 es\n"
                         "layout(location = 0) in vec2 position;\n"
                         "out vec2 uv;\n"
                         "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
    const char* fragment = "#version 300 es\n"
                           "precision mediump float;\n"
                           "in vec2 uv;\n"
                           "uniform sampler2D source;\n"
                           "layout(location = 0) out vec4 colour;\n"
                           "void main() { colour = texture(source, uv); }\n";
    const GLuint vs = CompileBlitBenchShader(gl, GL_VERTEX_SHADER, vertex);
    const GLuint fs = CompileBlitBenchShader(gl, GL_FRAGMENT_SHADER, fragment);
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, vs);
    gl.glAttachShader(program, fs);
    gl.glLinkProgram(program);
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    GLuint target = 0;
    gl.glGenTextures(1, &target);
    gl.glBindTexture(GL_TEXTURE_2D, target);
    gl.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kBlitBenchWidth, kBlitBenchHeight);
    GLuint framebuffer = 0;
    gl.glGenFramebuffers(1, &framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    // Corners in strip order: lower left, lower right, upper left, upper right. The four vertices
    // form two triangles that cover the viewport.
    const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLuint vao = 0, vbo = 0;
    gl.glGenVertexArrays(1, &vao);
    // The vertex array must be bound before the attribute calls below, because it is what records
    // them.
    gl.glBindVertexArray(vao);
    gl.glGenBuffers(1, &vbo);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vbo);
    gl.glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl.glEnableVertexAttribArray(0);
    gl.glUseProgram(program);
    // glUniform1i acts on the program in use, so it has to follow glUseProgram. The value is the
    // texture unit, matching GL_TEXTURE0 below.
    gl.glUniform1i(gl.glGetUniformLocation(program, "source"), 0);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, BlitBenchName(source));
    // A bound sampler object would override the texture's own filter settings, so unit 0 is
    // cleared of one before they are set.
    gl.glBindSampler(0, 0);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The device may have left other state behind. Blending, tests, culling or a colour mask could
    // change or drop the pixels, so each is set explicitly.
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glViewport(0, 0, kBlitBenchWidth, kBlitBenchHeight);
    // After SkipWithError the loop below runs no iterations, but the function goes on to the end
    // and still frees its GL objects.
    if (linked == 0)
        state.SkipWithError("the raw quad program did not link");
    for (auto _ : state)
    {
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        gl.glFinish();
    }
    uint8_t pixel[4] = {};
    // The framebuffer bound during setup is still current for reading as well as drawing, so no
    // new binding is needed.
    gl.glReadPixels(kBlitBenchWidth / 2, kBlitBenchHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    if (pixel[2] < 190)
        state.SkipWithError("the raw quad did not reach the target");
    state.SetItemsProcessed(int64_t(state.iterations()));
    gl.glBindVertexArray(0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteBuffers(1, &vbo);
    gl.glDeleteVertexArrays(1, &vao);
    gl.glDeleteFramebuffers(1, &framebuffer);
    gl.glDeleteTextures(1, &target);
    gl.glUseProgram(0);
    gl.glDeleteProgram(program);
    gl.glDeleteShader(vs);
    gl.glDeleteShader(fs);
    // The calls above changed bindings and render state without going through the device, so it
    // must not rely on what it set earlier.
    g_BlitBenchDevice->InvalidateState();
    DestroySingleObject(source);
}

// Keeps one rate per benchmark. For repeated runs the median is wanted; when single runs are
// reported, each overwrites the one before and the median, if it comes, replaces them.
class BlitRatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            auto it = r.counters.find("items_per_second");
            // Skips runs without the counter, such as failed ones, and aggregates other than the
            // median.
            if (it == r.counters.end() || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median"))
                continue;
            std::string name = r.benchmark_name();
            // Reduces the reported name to the one main looks up: BM_GraphicsBlit/real_time_median
            // loses _median here and /real_time at the slash below.
            if (r.run_type == Run::RT_Aggregate)
                name = name.substr(0, name.size() - std::string("_median").size());
            const size_t suffix = name.find('/');
            if (suffix != std::string::npos)
                name.resize(suffix);
            rates[name] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
}  // namespace

// The device works on Mesa's own threads: wall time is what both cost.
BENCHMARK(BM_GraphicsBlit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGlesQuad)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The benchmarks create RenderTexture objects, so the classes are registered and the object
    // model is up before anything else.
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterRenderTextureClass();
    RegisterPlayerSettingsClass();
    RegisterConvertGlesShaderClasses();
    InitializeObjectModel();
    // Four rasteriser threads unless asked otherwise: on a shared machine
    // one thread per core makes both sides' times swing with the load.
    setenv("LP_NUM_THREADS", "4", 0);
    g_BlitBenchContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    if (g_BlitBenchContext == nullptr)
    {
        std::fprintf(stderr, "EGL with Mesa's surfaceless platform is needed\n");
        return 1;
    }
    GlesPlatformHooks hooks;
    hooks.eaglContext = &BlitBenchContext;
    SetGlesPlatformHooks(hooks);
    GfxDeviceShellHooks shell;
    shell.selectedRenderingAPI = &BlitBenchAPI;
    SetGfxDeviceShellHooks(shell);
    g_BlitBenchDevice = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
    // Installed as the current device as well, because MakeBlitBenchTexture clears through
    // GetGfxDevice while the benchmarks use the global pointer.
    SetRealGfxDevice(g_BlitBenchDevice);
    SetGfxDevice(g_BlitBenchDevice);
    CreateRenderSurfaceRegistry();
    std::string error;
    if (!LoadConvertGlesShaders(ZERUZ_BENCH_SOURCE_DIR, error))
    {
        std::fprintf(stderr, "%s", error.c_str());
        return 1;
    }
    // Mesa's rasteriser threads share the machine: by default both run in
    // turns, several times, and the medians are compared.  Flags given on
    // the command line come later and win.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=6";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    // Inserted right after the program name, so argv must hold at least that. The three arrays are
    // writable locals that live to the end of main, because args stores only pointers to them.
    args.insert(args.begin() + 1, {repetitions, interleaving, aggregates});
    // Passed by address because Initialize removes the flags it recognises and lowers the count.
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    BlitRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double blit = reporter.rates["BM_GraphicsBlit"], peer = reporter.rates["BM_RawGlesQuad"];
    // The stored values are rates, so the time ratio is peer over blit: 440 raw quads and 400
    // blits a second give 1.100, a blit taking 1.1 times as long. A benchmark that did not run has
    // rate 0 and suppresses the line.
    if (blit > 0 && peer > 0)
        std::printf("1280 x 720 Graphics.Blit / raw GLES full-screen textured quad: time ratio %.3f\n", peer / blit);
    benchmark::Shutdown();
    // Shaders, pooled buffers and the surface registry are released while the device still exists.
    // Both global device pointers are cleared before it is deleted, so neither is left dangling.
    UnloadConvertGlesShaders();
    CleanupRenderBufferManager();
    g_BlitBenchDevice->SetShadersThreadable(nullptr, nullptr);
    DestroyRenderSurfaceRegistry();
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    delete g_BlitBenchDevice;
    return 0;
}

// ConvertTexture of a 1024 x 1024 RGBA32 texture into RGB565 on the GLES
// device over Mesa's software rasteriser (the draw into the pooled render
// texture and the device copy out of it) against a raw framebuffer blit
// through GLES of the same pixels into an RGB565 texture; both wait for the
// device in every iteration.  The time ratio is printed at the end (medians
// when run with repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "platform/gl/EAGLContext.h"
#include "tests/Runtime/Graphics/ConvertTextureGlesShaders.h"

// Declared by hand for main, which registers the class before InitializeObjectModel.
void RegisterPlayerSettingsClass();

namespace
{
// Edge length of every texture here and of the blit rectangles, so both benchmarks handle the same
// number of pixels.
constexpr int kConvertBenchSize = 1024;

// The hook functions take no arguments, so what they return is kept at file scope. The context is
// released only at static destruction, after main has deleted the device that uses it.
std::shared_ptr<EAGLContext> g_ConvertBenchContext;
std::shared_ptr<EAGLContext> ConvertBenchContext() { return g_ConvertBenchContext; }
int ConvertBenchAPI() { return 3; }
GfxDeviceGLES* g_ConvertBenchDevice = nullptr;

// Builds a texture with a fixed byte pattern and sends it to the device before any timing. The
// caller destroys it.
Texture2D* MakeConvertBenchTexture(TextureFormat format)
{
    Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    t->InitTexture(kConvertBenchSize, kConvertBenchSize, format, 0);
    t->SetStoredColorSpace(0);
    SharedTextureData* d = t->GetTextureData();
    // The pattern starts 7, 20, 33, 46 and wraps modulo 256: i = 20 gives 267, stored as 11. It
    // covers the data size of whichever format was asked for.
    for (int64_t i = 0; i < d->GetDataSize(); ++i)
        d->GetData()[i] = uint8_t(i * 13 + 7);
    t->UpdateImageDataDontTouchMipmap();
    // Pumping the upload service here keeps pending texture uploads out of the timed loops.
    GetTextureUploadService().Update();
    return t;
}

// The native texture pointer carries the GL name as an integer. It goes through uintptr_t because
// a pointer cannot be cast straight to a narrower integer type.
GLuint ConvertBenchName(const Texture* t)
{
    return GLuint(reinterpret_cast<uintptr_t>(g_ConvertBenchDevice->GetNativeTexturePointer(t->GetTextureIDValue())));
}

// Times the engine's conversion. Source and destination are created once, so an iteration covers
// ConvertTexture and the wait for the device.
void BM_ConvertTextureGles(benchmark::State& state)
{
    Texture2D* src = MakeConvertBenchTexture(kTexFormatRGBA32);
    Texture2D* dst = MakeConvertBenchTexture(kTexFormatRGB565);
    GlesFunctionTable& gl = g_ConvertBenchDevice->GetFunctionTable();
    for (auto _ : state)
    {
        const bool ok = ConvertTexture(src, 0, dst, 0);
        // GL calls may return before the work is done; without this wait the loop would mostly
        // time command submission.
        gl.glFinish();
        if (!ok)
        {
            state.SkipWithError("ConvertTexture refused the conversion");
            // SkipWithError does not leave the loop by itself, so the break is needed.
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    // Drops the pooled render textures while the device is still installed, so they do not linger
    // into the next benchmark.
    CleanupRenderBufferManager();
    DestroySingleObject(src);
    DestroySingleObject(dst);
}

// The peer: a read and a draw framebuffer are set up once, and the timed loop holds nothing but
// the blit and the wait.
void BM_RawGlesBlit(benchmark::State& state)
{
    Texture2D* src = MakeConvertBenchTexture(kTexFormatRGBA32);
    GlesFunctionTable& gl = g_ConvertBenchDevice->GetFunctionTable();
    GLuint target = 0;
    gl.glGenTextures(1, &target);
    gl.glBindTexture(GL_TEXTURE_2D, target);
    // One level of immutable storage makes the texture complete, and RGB565 is a renderable
    // format, so it can serve as the draw attachment.
    gl.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGB565, kConvertBenchSize, kConvertBenchSize);
    GLuint fbos[2] = {0, 0};
    gl.glGenFramebuffers(2, fbos);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, fbos[0]);
    // Attaches the engine texture's own GL object, so the blit reads the pixels that
    // MakeConvertBenchTexture uploaded.
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ConvertBenchName(src), 0);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbos[1]);
    gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    for (auto _ : state)
    {
        // Source and destination rectangles are equal, so nothing is scaled and nearest filtering
        // maps pixel to pixel. The conversion to RGB565 happens as the blit writes.
        gl.glBlitFramebuffer(0, 0, kConvertBenchSize, kConvertBenchSize, 0, 0, kConvertBenchSize, kConvertBenchSize, GL_COLOR_BUFFER_BIT,
                             GL_NEAREST);
        gl.glFinish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    // Unbinds both framebuffer targets before their objects are deleted.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(2, fbos);
    gl.glDeleteTextures(1, &target);
    // The raw calls above changed bindings behind the device's back. Its remembered state has to
    // be discarded before the device is used again, starting with the destruction of src.
    g_ConvertBenchDevice->InvalidateState();
    DestroySingleObject(src);
}

// Keeps each benchmark's rate for main while leaving the printing to the base class.
class ConvertTextureRatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            auto it = r.counters.find("items_per_second");
            if (it == r.counters.end() || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median"))
                continue;
            std::string name = r.benchmark_name();
            if (r.run_type == Run::RT_Aggregate)
                name = name.substr(0, name.size() - std::string("_median").size());
            // Wall-clock runs carry "/real_time" in their names.
            const size_t suffix = name.find('/');
            // Cuts at the first slash, so BM_RawGlesBlit/real_time is stored as BM_RawGlesBlit,
            // the key main uses. Benchmark arguments would be cut off in the same way.
            if (suffix != std::string::npos)
                name.resize(suffix);
            rates[name] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
} // namespace

// The device works on Mesa's own threads: wall time is what both cost.
BENCHMARK(BM_ConvertTextureGles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGlesBlit)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sets up in dependency order: classes, object model, GL context, hooks, device, surface registry,
// shaders. A missing context or a failed shader load ends the program with 1 before anything is
// measured.
int main(int argc, char** argv)
{
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterTexture2DClass();
    RegisterRenderTextureClass();
    RegisterPlayerSettingsClass();
    RegisterConvertGlesShaderClasses();
    InitializeObjectModel();
    g_ConvertBenchContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    if (g_ConvertBenchContext == nullptr)
    {
        std::fprintf(stderr, "EGL with Mesa's surfaceless platform is needed\n");
        return 1;
    }
    GlesPlatformHooks hooks;
    hooks.eaglContext = &ConvertBenchContext;
    // The context and API hooks are installed before CreateGfxDeviceGLES runs, so they are
    // available while the device is being created.
    SetGlesPlatformHooks(hooks);
    GfxDeviceShellHooks shell;
    shell.selectedRenderingAPI = &ConvertBenchAPI;
    SetGfxDeviceShellHooks(shell);
    g_ConvertBenchDevice = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
    SetRealGfxDevice(g_ConvertBenchDevice);
    SetGfxDevice(g_ConvertBenchDevice);
    CreateRenderSurfaceRegistry();
    std::string error;
    if (!LoadConvertGlesShaders(ZERUZ_BENCH_SOURCE_DIR, error))
    {
        std::fprintf(stderr, "%s", error.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    ConvertTextureRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // operator[] yields 0 for a benchmark that did not run, which suppresses the ratio line below.
    const double convert = reporter.rates["BM_ConvertTextureGles"], peer = reporter.rates["BM_RawGlesBlit"];
    if (convert > 0 && peer > 0)
        std::printf("ConvertTexture / raw GLES blit of the same pixels: time ratio %.3f\n", peer / convert);
    benchmark::Shutdown();
    // Shaders and the surface registry are torn down while the device is still installed. Only
    // then are the global pointers cleared and the device deleted.
    UnloadConvertGlesShaders();
    g_ConvertBenchDevice->SetShadersThreadable(nullptr, nullptr);
    DestroyRenderSurfaceRegistry();
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    delete g_ConvertBenchDevice;
    return 0;
}

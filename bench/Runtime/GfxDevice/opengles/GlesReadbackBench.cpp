// Reading a 512 x 512 RGBA8 render target back through the GLES device on a
// real ES 3 context of Mesa's software rasteriser, against a raw glReadPixels
// of the same rectangle on the same context and target.  Prints the ratio.
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/gl/EAGLContext.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <memory>
#include <vector>

namespace
{
constexpr int kSize = 512;

std::shared_ptr<EAGLContext> g_ReadbackBenchContext;
std::shared_ptr<EAGLContext> ReadbackBenchContext()
{
    return g_ReadbackBenchContext;
}
int ReadbackBenchApi()
{
    return 3;
}
bool ReadbackBenchSilent(int, const char*, va_list)
{
    return false;
}

struct ReadbackBench
{
    GfxDeviceGLES* device = nullptr;
    RenderSurfaceBase* target = nullptr;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kSize) * kSize * 4);

    ReadbackBench()
    {
        if (!IsEGLAvailable())
            return;
        g_ReadbackBenchContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
        if (!g_ReadbackBenchContext)
            return;
        GlesPlatformHooks hooks;
        hooks.eaglContext = &ReadbackBenchContext;
        SetGlesPlatformHooks(hooks);
        GfxDeviceShellHooks shell;
        shell.selectedRenderingAPI = &ReadbackBenchApi;
        SetGfxDeviceShellHooks(shell);
        SetConsolePrintCallback(&ReadbackBenchSilent);
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
        SetConsolePrintCallback(nullptr);
        if (device == nullptr)
            return;
        target = device->CreateRenderColorSurface(AllocateTextureID(), kSize, kSize, 1, 1, 2, 8, 0);
        RenderTargetSetup setup;
        setup.color[0] = target;
        setup.colorCount = 1;
        setup.depthSlice = -1;
        device->SetRenderTargets(setup);
        device->SetViewport(RectInt{0, 0, kSize, kSize});
        device->Clear(1, GfxColor(0.2f, 0.4f, 0.6f, 1.0f), 1.0f, 0);
        // The clear lands now, so neither side pays for it.
        device->ReadbackImage(0, 0, 1, 1, pixels.data());
    }
    ~ReadbackBench()
    {
        if (device != nullptr)
        {
            device->DestroyRenderSurface(&target);
            delete device;
        }
        SetGlesPlatformHooks(GlesPlatformHooks());
        SetGfxDeviceShellHooks(GfxDeviceShellHooks());
        g_ReadbackBenchContext.reset();
    }
};

ReadbackBench& Bench()
{
    static ReadbackBench bench;
    return bench;
}

void BM_DeviceReadbackRenderTarget(benchmark::State& state)
{
    ReadbackBench& b = Bench();
    if (b.device == nullptr)
    {
        state.SkipWithError("no EGL");
        return;
    }
    ImageReference image(kSize, kSize, kSize * 4, kTexFormatRGBA32, b.pixels.data());
    for (auto _ : state)
    {
        b.device->ReadbackRenderTarget(image, 0, 0, kSize, kSize, 0, 0);
        benchmark::DoNotOptimize(b.pixels.data());
    }
    if (b.pixels[0] != 51 || b.pixels[1] != 102)
        state.SkipWithError("the read missed the cleared colour");
}
BENCHMARK(BM_DeviceReadbackRenderTarget)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RawGlReadPixels(benchmark::State& state)
{
    ReadbackBench& b = Bench();
    if (b.device == nullptr)
    {
        state.SkipWithError("no EGL");
        return;
    }
    GlesFunctionTable& gl = b.device->GetFunctionTable();
    const GlesNamePair drawn = GetBoundGlFramebuffer(gl, 0);
    BindGlFramebuffer(gl, 1, drawn);
    for (auto _ : state)
    {
        gl.glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, b.pixels.data());
        benchmark::DoNotOptimize(b.pixels.data());
    }
}
BENCHMARK(BM_RawGlReadPixels)->Repetitions(5)->ReportAggregatesOnly(true);

class ReadbackRatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
};
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ReadbackRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double device = reporter.medians["BM_DeviceReadbackRenderTarget"];
    const double raw = reporter.medians["BM_RawGlReadPixels"];
    if (device > 0 && raw > 0)
        std::printf("device read-back / raw glReadPixels of %d x %d RGBA8: %.3fx (target <= 1.1x)\n", kSize, kSize, device / raw);
    benchmark::Shutdown();
    return 0;
}

// Reading a 512 x 512 RGBA8 render target back through the GLES device on a
// real ES 3 context of Mesa's software rasteriser, against a raw glReadPixels
// of the same rectangle on the same context and target.  Prints the ratio.
#include "bench/Runtime/GfxDevice/opengles/GlesBench.h"

#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/Graphics/Image.h"

#include <cstdio>
#include <vector>

namespace
{
// Both benchmarks read the same target into one shared pixel buffer, one through the device's
// ReadbackRenderTarget and the other through a bare glReadPixels. The ReadbackBench behind them is
// built on first use, and its constructor clears the target to a known colour before any timing
// starts. main prints the ratio of the two medians.
constexpr int kSize = 512;

struct ReadbackBench
{
    GfxDeviceGLES* device = nullptr;
    RenderSurfaceBase* target = nullptr;
    // Four bytes per pixel, 512 x 512 x 4 = 1,048,576 in all.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kSize) * kSize * 4);

    ReadbackBench()
    {
        device = glesbench::StartDevice(3, false);
        if (device == nullptr)
            return;
        target = glesbench::BindColorTarget(device, kSize, kSize);
        device->SetViewport(RectInt{0, 0, kSize, kSize});
        device->Clear(1, GfxColor(0.2f, 0.4f, 0.6f, 1.0f), 1.0f, 0);
        // The clear lands now, so neither side pays for it.
        device->ReadbackImage(0, 0, 1, 1, pixels.data());
    }
    ~ReadbackBench()
    {
        if (device != nullptr)
            device->DestroyRenderSurface(&target);
        glesbench::StopDevice(device);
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
    // Describes the shared buffer as an image with rows of 512 x 4 = 2,048 bytes.
    ImageReference image(kSize, kSize, kSize * 4, kTexFormatRGBA32, b.pixels.data());
    for (auto _ : state)
    {
        b.device->ReadbackRenderTarget(image, 0, 0, kSize, kSize, 0, 0);
        benchmark::DoNotOptimize(b.pixels.data());
    }
    // The clear colour as bytes: 0.2 x 255 = 51 for red and 0.4 x 255 = 102 for green.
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
    // glReadPixels takes its pixels from the read framebuffer, which can differ from the one drawn
    // to. The drawn one is therefore bound for reading, once and outside the timed loop.
    const GlesNamePair drawn = GetBoundGlFramebuffer(gl, 0);
    BindGlFramebuffer(gl, 1, drawn);
    for (auto _ : state)
    {
        gl.glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, b.pixels.data());
        benchmark::DoNotOptimize(b.pixels.data());
    }
}
BENCHMARK(BM_RawGlReadPixels)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    return glesbench::RunBenchmarks(argc, argv, [](const glesbench::Medians& medians) {
        const double device = medians("BM_DeviceReadbackRenderTarget");
        const double raw = medians("BM_RawGlReadPixels");
        // A zero median on either side suppresses the line, which also protects the division.
        if (device > 0 && raw > 0)
            std::printf("device read-back / raw glReadPixels of %d x %d RGBA8: %.3fx\n", kSize, kSize, device / raw);
    });
}

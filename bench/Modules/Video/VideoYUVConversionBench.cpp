// ConvertYUV420ToRGBA of one 1280 x 720 frame beside its scalar twin and
// beside libswscale's YUV420P to RGBA conversion of the same planes.
// Prints both time ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "Modules/Video/Public/VideoYUVConversion.h"
#include "bench/support/BenchRateReporter.h"
#include "Runtime/Graphics/Image.h"

namespace
{
constexpr int kWidth = 1280, kHeight = 720;

// One 4:2:0 frame and the buffer it is converted into. Luma takes 1280 * 720 = 921600 bytes, each
// chroma plane a quarter of that, 230400, and the RGBA output four times the luma, 3686400.
struct Frame
{
    std::vector<uint8_t> y, u, v, rgba;
    Frame() : y(kWidth * kHeight), u(kWidth * kHeight / 4), v(kWidth * kHeight / 4), rgba(kWidth * kHeight * 4)
    {
        // The fixed seed gives the same picture in every run. The remainder is 0 to 219, so the
        // samples lie between 16 and 235.
        std::mt19937 random(7);
        for (auto* plane : {&y, &u, &v})
            for (uint8_t& b : *plane)
                b = static_cast<uint8_t>(16 + random() % 220);
    }
    // The returned struct points into the vectors and owns nothing, so it is valid only while the
    // Frame lives and its vectors keep their size.
    VideoYUVPlanes Planes()
    {
        VideoYUVPlanes p;
        p.y = y.data(), p.u = u.data(), p.v = v.data();
        p.yStride = kWidth, p.uStride = kWidth / 2, p.vStride = kWidth / 2;
        return p;
    }
};

// Built on first use and shared by all three benchmarks, so they read the same samples and write
// to the same memory.
Frame& GetFrame()
{
    static Frame frame;
    return frame;
}

void BM_ConvertYUV420ToRGBA(benchmark::State& state)
{
    Frame& f = GetFrame();
    // Wraps the frame's own buffer, with rows of 1280 * 4 = 5120 bytes.
    const ImageReference image(kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, f.rgba.data());
    for (auto _ : state)
    {
        VideoYUVPlanes planes = f.Planes();
        ConvertYUV420ToRGBA(planes, image);
        // Lets the output pointer escape, so the compiler can't treat the converted pixels as
        // unused.
        benchmark::DoNotOptimize(f.rgba.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ConvertYUV420ToRGBAScalar(benchmark::State& state)
{
    // Same planes and destination as the benchmark above, so only the converter differs.
    Frame& f = GetFrame();
    const ImageReference image(kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, f.rgba.data());
    for (auto _ : state)
    {
        VideoYUVPlanes planes = f.Planes();
        ConvertYUV420ToRGBAScalar(planes, image);
        benchmark::DoNotOptimize(f.rgba.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SwscaleYUV420PToRGBA(benchmark::State& state)
{
    Frame& f = GetFrame();
    // Source and destination have the same size, so the context converts the format without
    // scaling the picture. SWS_POINT selects nearest-neighbour sampling. The context is made once,
    // outside the timed loop.
    SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
    if (context == nullptr)
    {
        state.SkipWithError("no swscale context");
        return;
    }
    // The library expects the planes in the order Y, U, V, with strides in bytes; the packed RGBA
    // output needs just one plane.
    const uint8_t* const source[3] = {f.y.data(), f.u.data(), f.v.data()};
    const int sourceStrides[3] = {kWidth, kWidth / 2, kWidth / 2};
    uint8_t* const destination[1] = {f.rgba.data()};
    const int destinationStrides[1] = {kWidth * 4};
    for (auto _ : state)
    {
        // The slice starts at row 0 and is 720 rows high, so one call converts the whole frame.
        sws_scale(context, source, sourceStrides, 0, kHeight, destination, destinationStrides);
        benchmark::DoNotOptimize(f.rgba.data());
    }
    sws_freeContext(context);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ConvertYUV420ToRGBA);
BENCHMARK(BM_ConvertYUV420ToRGBAScalar);
BENCHMARK(BM_SwscaleYUV420PToRGBA);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Frames per second each; a time ratio is the inverse rate ratio.
    auto rate = [&](const char* name) {
        // A benchmark filtered out on the command line has no entry; it reads as 0.0, and the
        // checks below then skip its ratio instead of dividing by zero.
        auto it = reporter.rates.find(name);
        return it != reporter.rates.end() ? it->second : 0.0;
    };
    // With 1000 frames a second for the vector code, 250 for the scalar and 500 for swscale, the
    // output is 4.00 times faster and a time ratio of 500 / 1000 = 0.500, where less than 1
    // favours ConvertYUV420ToRGBA.
    const double vector = rate("BM_ConvertYUV420ToRGBA"), scalar = rate("BM_ConvertYUV420ToRGBAScalar"), swscale = rate("BM_SwscaleYUV420PToRGBA");
    if (vector > 0 && scalar > 0)
        std::printf("ConvertYUV420ToRGBA vs its scalar twin: %.2f times faster\n", vector / scalar);
    if (vector > 0 && swscale > 0)
        std::printf("ConvertYUV420ToRGBA / libswscale YUV420P to RGBA: time ratio %.3f\n", swscale / vector);
    benchmark::Shutdown();
    return 0;
}

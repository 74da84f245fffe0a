// The writer's encoding of a 1920 x 1080 read-back (RGBA32 in, alpha dropped,
// RGB PNG out) beside libpng writing the frame's RGB rows itself, bottom row
// first, at the writer's compression level.
#include "Modules/ScreenCapture/Public/ScreenCapture.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "bench/support/BenchTimeReporter.h"
#include "bench/support/LibpngDirect.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Encodes one synthetic frame to PNG through EncodeScreenshotPng and through a direct libpng
// helper, and prints the time ratio. FillFrame gives both benchmarks the same pixels, and both
// fill their frame before the timed loop. Each iteration encodes into a new vector, so output
// allocation is timed on both sides.
constexpr int kWidth = 1920, kHeight = 1080;

// A frame like a rendered scene: flat areas, gradients and some detail.
void FillFrame(uint8_t* rgba, int rowBytes)
{
    uint32_t seed = 12345u;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            // Rows are found by rowBytes rather than by width, so an image with padded rows also
            // works.
            uint8_t* p = rgba + size_t(y) * rowBytes + size_t(x) * 4;
            // Advances for each pixel, used or not, so the noise depends only on the position in
            // the frame.
            seed = seed * 1664525u + 1013904223u;
            // Marks one in five of the 64-pixel tiles along diagonals; those get random blue,
            // which compresses poorly, and the others a flat 153.
            const bool detail = ((x / 64) + (y / 64)) % 5 == 0;
            p[0] = x < kWidth / 2 ? 51 : 204;
            // A vertical gradient from 0 to 1079 * 255 / 1080 = 254 after integer division.
            p[1] = static_cast<uint8_t>(y * 255 / kHeight);
            p[2] = detail ? static_cast<uint8_t>(seed >> 24) : 153;
            p[3] = 255;
        }
}

void BM_ScreenshotWriterEncode(benchmark::State& state)
{
    Image frame(kWidth, kHeight, kTexFormatRGBA32);
    FillFrame(frame.GetImageData(), frame.GetRowBytes());
    for (auto _ : state)
    {
        std::vector<uint8_t> bytes;
        if (!EncodeScreenshotPng(frame, bytes))
        {
            state.SkipWithError("encoding failed");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}

void BM_LibpngRgbRowsDirect(benchmark::State& state)
{
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4), rgb(size_t(kWidth) * kHeight * 3);
    FillFrame(rgba.data(), kWidth * 4);
    // Packs pixel i from byte 4i to byte 3i and leaves alpha behind. This happens before timing,
    // so the direct loop is not charged for dropping alpha.
    for (size_t i = 0, n = size_t(kWidth) * kHeight; i < n; ++i)
        std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
    for (auto _ : state)
    {
        std::vector<uint8_t> out;
        if (!LibpngLevel1EncodeDirect(rgb.data(), kWidth, kHeight, kWidth * 3, PNG_COLOR_TYPE_RGB, out))
        {
            state.SkipWithError("libpng failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
}
}  // namespace

BENCHMARK(BM_ScreenshotWriterEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngRgbRowsDirect)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    ExecuteStaticInitializers();
    benchmark::Initialize(&argc, argv);
    BenchTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double writer = reporter.perIteration["BM_ScreenshotWriterEncode"], direct = reporter.perIteration["BM_LibpngRgbRowsDirect"];
    // Prints nothing unless both benchmarks have a time; above 1 the screenshot writer is the
    // slower one.
    if (writer > 0 && direct > 0)
        std::printf("screenshot writer PNG / libpng RGB rows direct: time ratio %.3f\n", writer / direct);
    benchmark::Shutdown();
    return 0;
}

// Graphics formats against their peers, measured in one run with the cost
// ratios printed at the end:
// - ETC2 RGB decoding of a 1024x1024 image against libsquish's DXT1
//   decoding of the same size (held to one thread, as ours is);
// - GetImagePixels32 of an RGBA32 and an RGB24 rectangle against memcpy of
//   the same bytes;
// - GenerateMipMaps of a 1024x1024 RGBA32 chain against stb's resizer
//   halving each level;
// - ResizeImageStb of a 2048x2048 RGBA32 image to 1024x1024 against the
//   stb resizer called directly with the same filter;
// - the same shrink of an RGBAFloat image (the own non-negative Mitchell
//   resampler) against the stb resizer's Mitchell filter on that image.
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageDecompression.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "tests/Runtime/Graphics/BlockBuilder.h"

#include <benchmark/benchmark.h>
#include <squish.h>
#include <stb/stb_image_resize.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Edge length of the decoded images, the pixel-read source and the top mip level. It is a multiple
// of 4, so the block formats cover it without partial blocks.
constexpr int kSize = 1024;

// Builds an opaque test image. Paired benchmarks that pass the same seed and size get the same
// pixels.
std::vector<uint8_t> RandomRGBA(int width, int height, uint32_t seed)
{
    blocks::Rng rng(seed);
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    // Smooth gradients with noise, so that compressed blocks are not trivial.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Rows are packed without padding: x = 3, y = 2 at width 1024 starts at byte (2 * 1024
            // + 3) * 4 = 8204.
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            // The cast wraps modulo 256, so the ramps restart every 256 pixels: x = 250 plus noise
            // of 10 is stored as 4.
            p[0] = uint8_t(x + rng.Below(16));
            p[1] = uint8_t(y + rng.Below(16));
            p[2] = uint8_t((x ^ y) + rng.Below(16));
            p[3] = 255;
        }
    return pixels;
}

// Times decoding only; the compressed data is assembled beforehand. The image needs 256 * 256 =
// 65,536 blocks of 4 by 4 pixels, each one a 64-bit word.
void BM_ETC2RGBDecode(benchmark::State& state)
{
    blocks::Rng rng(17);
    std::vector<uint8_t> data;
    for (uint64_t w : blocks::ColorBlocksOfEveryMode(rng, (kSize / 4) * (kSize / 4), false))
        blocks::AppendWord(data, w);
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        DecompressTextureData(kTexFormatETC2_RGB, kTexFormatRGBA32, kSize, kSize, data.data(), data.size(), kSize, kSize, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The peer for the ETC2 decode. DXT1 also packs 4 by 4 pixels into 8 bytes, so both decoders read
// 524,288 bytes and write a 1024 by 1024 RGBA image.
void BM_SquishDXT1Decode(benchmark::State& state)
{
    const std::vector<uint8_t> source = RandomRGBA(kSize, kSize, 3);
    std::vector<uint8_t> blocksData(size_t(squish::GetStorageRequirements(kSize, kSize, squish::kDxt1)));
    // Compression happens once, outside the loop, so the range fit affects the block contents but
    // not the measured time.
    squish::CompressImage(source.data(), kSize, kSize, blocksData.data(), squish::kDxt1 | squish::kColourRangeFit);
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        squish::DecompressImage(out.data(), kSize, kSize, blocksData.data(), squish::kDxt1);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// A 512x512 rectangle at (100, 100) of a 1024x1024 image.
constexpr int kRectX = 100, kRectY = 100, kRect = 512;

// Reads the rectangle out as 32-bit colours. The format is supplied by the BENCHMARK_CAPTURE
// registrations, which give one run for RGBA32 and one for RGB24.
void BM_GetImagePixels32(benchmark::State& state, TextureFormat format)
{
    Image image(kSize, kSize, format);
    const std::vector<uint8_t> noise = RandomRGBA(kSize, kSize, 5);
    // Copies as many noise bytes as the image holds. For RGB24 that is less than the RGBA buffer
    // supplies, and the bytes simply land as packed three-byte pixels.
    std::memcpy(image.GetImageData(), noise.data(), size_t(image.GetRowBytes()) * kSize);
    std::vector<ColorRGBA32> out(size_t(kRect) * kRect);
    const ImageAccess access{image.GetImageData(), kSize, kSize, format, -1};
    for (auto _ : state)
    {
        GetImagePixels32(access, kRectX, kRectY, kRect, kRect, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The peer: the rectangle's own bytes, row by row.
void BM_MemcpyRect(benchmark::State& state, TextureFormat format)
{
    // The pixel values do not matter to memcpy; the memset makes sure the source memory has been
    // written before timing.
    Image image(kSize, kSize, format);
    std::memset(image.GetImageData(), 1, size_t(image.GetRowBytes()) * kSize);
    const int bpp = GetBytesFromTextureFormat(format);
    std::vector<uint8_t> out(size_t(kRect) * kRect * bpp);
    for (auto _ : state)
    {
        // The output is packed while the source keeps its row stride. For RGB24 each copy starts
        // 300 bytes into the row and takes 1536 bytes; for RGBA32 it starts at 400 and takes 2048.
        for (int y = 0; y < kRect; ++y)
            std::memcpy(&out[size_t(y) * kRect * bpp], image.GetRowPtr(kRectY + y) + kRectX * bpp, size_t(kRect) * bpp);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Room for all levels from 1024 down to 1. The halving peer writes 1,398,101 pixels in total,
// 5,592,404 bytes, so the chain must hold at least that.
size_t ChainBytes()
{
    return size_t(CalculateImageSizeWithFullMipChain(kSize, kSize, kTexFormatRGBA32));
}

// Only the top level is filled in advance; each iteration builds the smaller levels again in the
// same buffer.
void BM_GenerateMipMaps(benchmark::State& state)
{
    std::vector<uint8_t> chain(ChainBytes());
    const std::vector<uint8_t> top = RandomRGBA(kSize, kSize, 9);
    std::memcpy(chain.data(), top.data(), top.size());
    for (auto _ : state)
    {
        GenerateMipMaps(chain.data(), kSize, kSize, 1, kTexFormatRGBA32);
        benchmark::DoNotOptimize(chain.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The peer starts from the same top image (seed 9) and makes each level from the one before it,
// ten resizes from 1024 down to 1.
void BM_StbHalvingChain(benchmark::State& state)
{
    std::vector<uint8_t> chain(ChainBytes());
    const std::vector<uint8_t> top = RandomRGBA(kSize, kSize, 9);
    std::memcpy(chain.data(), top.data(), top.size());
    for (auto _ : state)
    {
        uint8_t* level = chain.data();
        int w = kSize, h = kSize;
        while (w > 1 || h > 1)
        {
            // Halves each side but never below 1, so the loop ends exactly at 1 by 1.
            const int nw = w / 2 > 1 ? w / 2 : 1, nh = h / 2 > 1 ? h / 2 : 1;
            // Levels lie back to back: the 512 level starts at byte 4,194,304 and the 256 level at
            // 5,242,880.
            uint8_t* next = level + size_t(w) * h * 4;
            // A stride of 0 tells stb that the rows are tightly packed; the last argument is the
            // channel count.
            stbir_resize_uint8(level, w, h, 0, next, nw, nh, 0, 4);
            level = next;
            w = nw;
            h = nh;
        }
        benchmark::DoNotOptimize(chain.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Both sides shrink by exactly two, shared by all four resize benchmarks.
constexpr int kResizeFrom = 2048, kResizeTo = 1024;

// Times the engine's wrapper. ImageReference points at the vectors' memory, so they must stay
// alive and unresized throughout the loop.
void BM_ResizeImageStbRGBA32(benchmark::State& state)
{
    std::vector<uint8_t> source = RandomRGBA(kResizeFrom, kResizeFrom, 21), out(size_t(kResizeTo) * kResizeTo * 4);
    const ImageReference src(kResizeFrom, kResizeFrom, kResizeFrom * 4, kTexFormatRGBA32, source.data());
    ImageReference dst(kResizeTo, kResizeTo, kResizeTo * 4, kTexFormatRGBA32, out.data());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ResizeImageStb(dst, src, false));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Gets the same source as the wrapper (seed 21), so a difference in time comes from the resize
// call and not from the pixels.
void BM_StbResizeRGBA32(benchmark::State& state)
{
    std::vector<uint8_t> source = RandomRGBA(kResizeFrom, kResizeFrom, 21), out(size_t(kResizeTo) * kResizeTo * 4);
    for (auto _ : state)
    {
        // Channel 3 is named as alpha, but the premultiplied flag keeps stb from weighting colours
        // by it. The linear colour space avoids sRGB conversion, and the null context leaves
        // allocation at its default.
        benchmark::DoNotOptimize(stbir_resize(source.data(), kResizeFrom, kResizeFrom, kResizeFrom * 4, out.data(), kResizeTo, kResizeTo,
                                              kResizeTo * 4, STBIR_TYPE_UINT8, 4, 3, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP,
                                              STBIR_EDGE_CLAMP, STBIR_FILTER_MITCHELL, STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_LINEAR, nullptr));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Scales the byte image to the range 0 to 1: byte 51 becomes 0.2 and the constant alpha of 255
// becomes 1.
std::vector<float> RandomRGBAFloat(int width, int height)
{
    const std::vector<uint8_t> bytes = RandomRGBA(width, height, 23);
    std::vector<float> pixels(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        pixels[i] = bytes[i] / 255.0f;
    return pixels;
}

void BM_ResizeImageStbRGBAFloat(benchmark::State& state)
{
    std::vector<float> source = RandomRGBAFloat(kResizeFrom, kResizeFrom), out(size_t(kResizeTo) * kResizeTo * 4);
    // Strides are in bytes: four floats take 16 bytes per pixel, so a source row is 2048 * 16 =
    // 32,768. The out vector is sized in floats, hence the factor 4 there.
    const ImageReference src(kResizeFrom, kResizeFrom, kResizeFrom * 16, kTexFormatRGBAFloat, source.data());
    ImageReference dst(kResizeTo, kResizeTo, kResizeTo * 16, kTexFormatRGBAFloat, out.data());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ResizeImageStb(dst, src, false));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The float peer works on the same generated image, with a row stride of 16 bytes per pixel and
// Mitchell in both directions.
void BM_StbResizeRGBAFloatMitchell(benchmark::State& state)
{
    std::vector<float> source = RandomRGBAFloat(kResizeFrom, kResizeFrom), out(size_t(kResizeTo) * kResizeTo * 4);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(stbir_resize(source.data(), kResizeFrom, kResizeFrom, kResizeFrom * 16, out.data(), kResizeTo, kResizeTo,
                                              kResizeTo * 16, STBIR_TYPE_FLOAT, 4, 3, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP,
                                              STBIR_EDGE_CLAMP, STBIR_FILTER_MITCHELL, STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_LINEAR, nullptr));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Stores rates under the full reported name. With repetitions an aggregate gets its own suffixed
// key, which main does not look up, so the last single run is the one compared.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
} // namespace

BENCHMARK(BM_ETC2RGBDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SquishDXT1Decode)->Unit(benchmark::kMillisecond);
// The second macro argument becomes part of the name, giving BM_GetImagePixels32/RGBA32; the pairs
// table in main relies on this spelling.
BENCHMARK_CAPTURE(BM_GetImagePixels32, RGBA32, kTexFormatRGBA32)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MemcpyRect, RGBA32, kTexFormatRGBA32)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GetImagePixels32, RGB24, kTexFormatRGB24)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MemcpyRect, RGB24, kTexFormatRGB24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GenerateMipMaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbHalvingChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeImageStbRGBA32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbResizeRGBA32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeImageStbRGBAFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbResizeRGBAFloatMitchell)->Unit(benchmark::kMillisecond);

// The OpenMP setter is looked up by name at run time, so the program needs no link to OpenMP; when
// no loaded library provides it, the call is skipped. This has to happen before any benchmark
// runs.
int main(int argc, char** argv)
{
    // Debian's libsquish decodes with OpenMP threads while the engine's
    // decoder runs on one: hold the peer to one thread too.
    if (auto setThreads = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "omp_set_num_threads")))
        setThreads(1);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct Pair { const char* ours; const char* peer; const char* what; };
    // The first two strings of each row must match the registered names exactly. A misspelt name
    // finds no rate, and its line is silently left out.
    const Pair pairs[] = {
        {"BM_ETC2RGBDecode", "BM_SquishDXT1Decode", "ETC2 RGB decode / squish DXT1 decode"},
        {"BM_GetImagePixels32/RGBA32", "BM_MemcpyRect/RGBA32", "GetImagePixels32 RGBA32 / memcpy"},
        {"BM_GetImagePixels32/RGB24", "BM_MemcpyRect/RGB24", "GetImagePixels32 RGB24 / memcpy"},
        {"BM_GenerateMipMaps", "BM_StbHalvingChain", "GenerateMipMaps / stb halving"},
        {"BM_ResizeImageStbRGBA32", "BM_StbResizeRGBA32", "ResizeImageStb RGBA32 2048->1024 / stb direct"},
        {"BM_ResizeImageStbRGBAFloat", "BM_StbResizeRGBAFloatMitchell", "ResizeImageStb RGBAFloat filter 6 / stb Mitchell"},
    };
    for (const Pair& p : pairs)
    {
        // Rates are iterations per second, so peer over ours is our time over the peer's: 30
        // against 20 gives 1.5, meaning ours takes half as long again. A pair with a filtered-out
        // side reads 0 and prints nothing.
        const double ours = reporter.rates[p.ours], peer = reporter.rates[p.peer];
        if (ours > 0 && peer > 0)
            std::printf("%s: time ratio %.3f\n", p.what, peer / ours);
    }
    benchmark::Shutdown();
    return 0;
}

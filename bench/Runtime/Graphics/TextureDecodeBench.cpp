// CPU decoding of compressed 2048 x 2048 textures into RGBA bytes, on one
// core, with the peers measured in the same run:
// - ASTC 4x4 and 8x8 through DecompressNativeTextureFormat against
//   astcenc_decompress_image of the same blocks into the same image;
// - DXT5 against libsquish's DecompressImage (held to one thread);
// - ETC2 RGB against the ETC decoder called directly;
// - PVRTC 2 and 4 bits, ETC2 RGBA8 and EAC RG on their own (MB/s).
#include "Runtime/Graphics/ETCDecoder.h"
#include "Runtime/Graphics/ImageDecompression.h"
#include "tests/Runtime/Graphics/BlockBuilder.h"

extern "C" {
#include <astcenc.h>
}
#include <benchmark/benchmark.h>
#include <squish.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
// The edge divides evenly by 4 and 8, so no format here has partly covered blocks at the border.
constexpr int kEdge = 2048;
// 16,777,216 bytes, the size of one decoded image. The cast comes first so that the product is
// formed in 64 bits.
constexpr int64_t kOutBytes = int64_t(kEdge) * kEdge * 4;

// The same size and seed give the same bytes, which lets two benchmarks decode equal input without
// sharing a buffer.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    blocks::Rng rng(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t& v : out)
        v = uint8_t(rng.Next());
    return out;
}

// ASTC blocks of a 256 x 256 gradient made by the library, repeated over
// the image: real blocks without compressing 4 million texels.
std::vector<uint8_t> AstcBlocks(int block)
{
    const int tile = 256;
    std::vector<uint8_t> pixels(size_t(tile) * tile * 4);
    blocks::Rng rng(21);
    for (int y = 0; y < tile; ++y)
        for (int x = 0; x < tile; ++x)
        {
            uint8_t* p = &pixels[(size_t(y) * tile + x) * 4];
            // Noise on a gradient keeps the blocks from all being alike. Sums past 255 wrap in the
            // cast: 250 + 10 is stored as 4. Alpha falls from 255 to 128 across the tile without
            // noise.
            p[0] = uint8_t(x + rng.Below(24));
            p[1] = uint8_t(y + rng.Below(24));
            p[2] = uint8_t((x ^ y) + rng.Below(24));
            p[3] = uint8_t(255 - x / 2);
        }
    astcenc_config config;
    // The flags are 0 because this context has to compress; a context made for decompression alone
    // could not. The preset trades quality for speed in the encoder, which runs before any timing.
    astcenc_config_init(ASTCENC_PRF_LDR, unsigned(block), unsigned(block), 1, ASTCENC_PRE_FASTEST, 0, &config);
    astcenc_context* context = nullptr;
    astcenc_context_alloc(&config, 1, &context);
    // The library takes one pointer per depth slice, and a 2D image has a single slice.
    void* slices[1] = {pixels.data()};
    astcenc_image image{unsigned(tile), unsigned(tile), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    // Rounds up to whole blocks: 64 per row for 4x4, 32 for 8x8. An ASTC block is 16 bytes
    // whatever its footprint, hence the factor in the buffer size.
    const int tileBlocks = (tile + block - 1) / block;
    std::vector<uint8_t> tileData(size_t(tileBlocks) * tileBlocks * 16);
    astcenc_compress_image(context, &image, &swizzle, tileData.data(), tileData.size(), 0);
    astcenc_context_free(context);
    const int blocksPerRow = (kEdge + block - 1) / block;
    std::vector<uint8_t> out(size_t(blocksPerRow) * blocksPerRow * 16);
    // The block coordinates wrap around the tile. With 4x4 blocks a row has 512 blocks and the
    // tile 64, so column 70 copies tile column 6, and the tile appears 8 times along each axis.
    for (int by = 0; by < blocksPerRow; ++by)
        for (int bx = 0; bx < blocksPerRow; ++bx)
            std::copy_n(&tileData[(size_t(by % tileBlocks) * tileBlocks + bx % tileBlocks) * 16], 16, &out[(size_t(by) * blocksPerRow + bx) * 16]);
    return out;
}

// An astcBlock of 0 decodes random bytes seeded by the format; any other value is the edge of the
// ASTC block and must match the format, since the data is built from it.
void BM_Native(benchmark::State& state, TextureFormat format, int astcBlock)
{
    const size_t size = size_t(GetNativeDecompressionSourceSize(format, kEdge, kEdge));
    const std::vector<uint8_t> data = astcBlock != 0 ? AstcBlocks(astcBlock) : RandomBytes(size, uint32_t(format));
    std::vector<uint8_t> out(static_cast<size_t>(kOutBytes), 0);
    for (auto _ : state)
    {
        // A run marked with an error reports no byte rate, so main finds 0 for it and drops its
        // ratio.
        if (!DecompressNativeTextureFormat(format, kTexFormatRGBA32, kEdge, kEdge, data.data(), data.size(), kEdge, kEdge, out.data()))
            state.SkipWithError("decoding failed");
        // Lets the pointer escape and treats memory as read, so the compiler must keep the stores
        // into the output buffer.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counts decoded bytes, not compressed ones, so formats of different density can be compared
    // on one scale.
    state.SetBytesProcessed(int64_t(state.iterations()) * kOutBytes);
}

// AstcBlocks uses a fixed seed, so this decodes the very blocks that BM_Native gets for the same
// block size.
void BM_AstcencDirect(benchmark::State& state, int block)
{
    const std::vector<uint8_t> data = AstcBlocks(block);
    astcenc_config config;
    astcenc_config_init(ASTCENC_PRF_LDR, unsigned(block), unsigned(block), 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY, &config);
    astcenc_context* context = nullptr;
    astcenc_context_alloc(&config, 1, &context);
    std::vector<uint8_t> out(static_cast<size_t>(kOutBytes), 0);
    void* slices[1] = {out.data()};
    astcenc_image image{unsigned(kEdge), unsigned(kEdge), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    for (auto _ : state)
    {
        astcenc_decompress_image(context, data.data(), data.size(), &image, &swizzle, 0);
        // One context serves all iterations and is reset after each image, which keeps its costly
        // allocation out of the timing.
        astcenc_decompress_reset(context);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    astcenc_context_free(context);
    state.SetBytesProcessed(int64_t(state.iterations()) * kOutBytes);
}

void BM_SquishDXT5(benchmark::State& state)
{
    // Size and seed are the ones BM_Native uses for DXT5, so both decoders get identical blocks.
    // Changing one side alone would make the ratio meaningless.
    const std::vector<uint8_t> data = RandomBytes(size_t(GetNativeDecompressionSourceSize(kTexFormatDXT5, kEdge, kEdge)), uint32_t(kTexFormatDXT5));
    std::vector<uint8_t> out(static_cast<size_t>(kOutBytes), 0);
    for (auto _ : state)
    {
        squish::DecompressImage(out.data(), kEdge, kEdge, data.data(), squish::kDxt5);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kOutBytes);
}

// 512 x 512 blocks, one 64-bit word each, cover the image. The seed is fixed, so the native and
// the direct benchmark decode the same data.
std::vector<uint8_t> EtcBlocks()
{
    blocks::Rng rng(17);
    std::vector<uint8_t> data;
    for (uint64_t w : blocks::ColorBlocksOfEveryMode(rng, (kEdge / 4) * (kEdge / 4), false))
        blocks::AppendWord(data, w);
    return data;
}

void BM_NativeETC2RGB(benchmark::State& state)
{
    const std::vector<uint8_t> data = EtcBlocks();
    std::vector<uint8_t> out(static_cast<size_t>(kOutBytes), 0);
    for (auto _ : state)
    {
        DecompressNativeTextureFormat(kTexFormatETC2_RGB, kTexFormatRGBA32, kEdge, kEdge, data.data(), data.size(), kEdge, kEdge, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kOutBytes);
}

// Calls the decoder without the format dispatch in front of it, so the ratio to BM_NativeETC2RGB
// shows what that layer costs. One uint32_t per texel makes the output as large as kOutBytes.
void BM_DirectETC2RGB(benchmark::State& state)
{
    const std::vector<uint8_t> data = EtcBlocks();
    std::vector<uint32_t> out(size_t(kEdge) * kEdge);
    for (auto _ : state)
    {
        DecodeETCToRGBA32(out.data(), data.data(), kEdge, kEdge, kEdge, kEdge, false);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kOutBytes);
}

// Keeps one byte rate per benchmark for the summary in main and still prints the usual console
// table.
class RateReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Single runs, or the median of repetitions.
        for (const Run& r : runs)
        {
            // Mean, deviation and the like share the run name with the median and would overwrite
            // it in the map.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                continue;
            // The run name has no aggregate suffix, so a median is stored under the plain name.
            // Aggregates are reported after the single runs, so the median replaces their values.
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end())
                rates[r.run_name.str()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
} // namespace

// The second argument becomes the part after the slash, as in BM_Native/PVRTC2. The summary in
// main looks rates up by these exact strings, so a renamed entry must be changed there too.
BENCHMARK_CAPTURE(BM_Native, PVRTC2, kTexFormatPVRTC_RGBA2, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Native, PVRTC4, kTexFormatPVRTC_RGBA4, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Native, DXT5, kTexFormatDXT5, 0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SquishDXT5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeETC2RGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectETC2RGB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Native, ETC2RGBA8, kTexFormatETC2_RGBA8, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Native, EACRG, kTexFormatEAC_RG, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Native, ASTC4x4, kTexFormatASTC_RGBA_4x4, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AstcencDirect, 4x4, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Native, ASTC8x8, kTexFormatASTC_RGBA_8x8, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AstcencDirect, 8x8, 8)->Unit(benchmark::kMillisecond);

// The OpenMP call is looked up among the libraries already loaded, so the bench needs no link to
// OpenMP; a null result skips it. It has to come before the benchmarks run, or squish would decode
// on several threads.
int main(int argc, char** argv)
{
    // Debian's libsquish decodes with OpenMP threads: one core means one
    // thread for the peer too.
    if (auto setThreads = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "omp_set_num_threads")))
        setThreads(1);
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* alone[] = {"BM_Native/PVRTC2", "BM_Native/PVRTC4", "BM_Native/DXT5", "BM_NativeETC2RGB", "BM_Native/ETC2RGBA8",
                           "BM_Native/EACRG", "BM_Native/ASTC4x4", "BM_Native/ASTC8x8"};
    // A name without a rate, such as one filtered out, prints as 0.0. The division gives decimal
    // megabytes: one image in 10 ms is 1677.7 MB/s.
    for (const char* name : alone)
        std::printf("%s: %.1f MB/s of RGBA32\n", name, reporter.rates[name] / 1e6);
    // The first two fields are keys into the rates, the third is the label to print.
    struct Pair { const char* ours; const char* peer; const char* what; };
    const Pair pairs[] = {
        {"BM_Native/ASTC4x4", "BM_AstcencDirect/4x4", "ASTC 4x4 native / astcenc direct"},
        {"BM_Native/ASTC8x8", "BM_AstcencDirect/8x8", "ASTC 8x8 native / astcenc direct"},
        {"BM_Native/DXT5", "BM_SquishDXT5", "DXT5 native / squish"},
        {"BM_NativeETC2RGB", "BM_DirectETC2RGB", "ETC2 RGB native / direct decoder"},
    };
    for (const Pair& p : pairs)
    {
        // Both are throughputs, so a ratio above 1 means the native path is the faster one. The
        // test below also keeps a missing peer from becoming a division by zero.
        const double ours = reporter.rates[p.ours], peer = reporter.rates[p.peer];
        if (ours > 0 && peer > 0)
            std::printf("%s: throughput ratio %.3f\n", p.what, ours / peer);
    }
    benchmark::Shutdown();
    return 0;
}

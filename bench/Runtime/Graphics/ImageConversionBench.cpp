// Pixel-format conversion and scaled blits against the plain loop that
// reads every source byte and writes every destination byte once (the
// memory-bound limit), measured in the same run; ratios printed at the end
// as our rate over the loop's rate.
#include "Runtime/Graphics/HalfFloat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageConversion.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
// Buffers holds a source and a destination image plus views onto them, and Make fills one for a
// given format and size pair. BM_Blit and BM_PlainLoop both build their data through Make with the
// same arguments, so they work on identical bytes. PAIR registers the two under one shared name,
// RatioReporter stores their rates keyed by benchmark name, and main joins the two halves once the
// run is over.
struct Buffers
{
    std::vector<uint8_t> source, destination;
    ImageReference sourceView, destinationView;
};

// Rows are packed without padding: the stride is width times bytes per pixel, so a 4096-wide image
// at 4 bytes per pixel has 16,384-byte rows.
Buffers Make(TextureFormat from, int sw, int sh, TextureFormat to, int dw, int dh)
{
    Buffers b;
    const int sb = GetBytesFromTextureFormat(from), db = GetBytesFromTextureFormat(to);
    b.source.resize(size_t(sw) * sh * sb);
    b.destination.resize(size_t(dw) * dh * db);
    // The fixed seed gives both benchmarks of a pair the same contents, run after run.
    std::mt19937 rng(7);
    // Random bytes read as 32-bit floats would include NaNs, infinities and huge values, so these
    // formats get real floats instead. The range runs a little past 0 and 1, which gives a
    // conversion to an 8-bit format values to clamp at both ends.
    if (IsFloatingPointFormat(from) && from != kTexFormatRGB9e5Float && !IsHalfTextureFormat(from))
    {
        std::uniform_real_distribution<float> dist(-0.1f, 1.1f);
        for (size_t i = 0; i + 4 <= b.source.size(); i += 4)
        {
            const float v = dist(rng);
            std::memcpy(&b.source[i], &v, 4);
        }
    }
    else
        for (uint8_t& v : b.source)
            v = uint8_t(rng());
    // The views keep raw pointers into the vectors. Returning b moves or elides it, which leaves
    // the heap blocks where they are; a copied Buffers would still point at the original's
    // storage.
    b.sourceView = ImageReference(sw, sh, sw * sb, from, b.source.data());
    b.destinationView = ImageReference(dw, dh, dw * db, to, b.destination.data());
    return b;
}

void BM_Blit(benchmark::State& state, TextureFormat from, TextureFormat to, int sw, int sh, int dw, int dh, int mode)
{
    Buffers b = Make(from, sw, sh, to, dw, dh);
    for (auto _ : state)
    {
        ImageBlit(b.sourceView, b.destinationView, mode);
        // Together with ClobberMemory this makes the compiler assume the output is read, so the
        // work can't be dropped or hoisted out of the loop.
        benchmark::DoNotOptimize(b.destination.data());
        benchmark::ClobberMemory();
    }
    // One item is one whole image, here and in BM_PlainLoop, so the two rates divide directly
    // whatever the pixel size.
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Reads each source byte and writes each destination byte once.
void BM_PlainLoop(benchmark::State& state, TextureFormat from, TextureFormat to, int sw, int sh, int dw, int dh)
{
    Buffers b = Make(from, sw, sh, to, dw, dh);
    // Bytes present on both sides are copied; the surplus of the larger side is then only read or
    // only written. Going from 3 to 4 bytes per pixel, for instance, copies three quarters of the
    // destination and fills the last quarter.
    const size_t s = b.source.size(), d = b.destination.size(), common = s < d ? s : d;
    for (auto _ : state)
    {
        std::memcpy(b.destination.data(), b.source.data(), common);
        if (s > d)
        {
            uint64_t sum = 0;
            // With the sizes registered below the surplus is a multiple of 8, so stepping by whole
            // words leaves no tail.
            for (size_t i = common; i + 8 <= s; i += 8)
            {
                uint64_t w;
                std::memcpy(&w, &b.source[i], 8);
                sum += w;
            }
            // Without a use of the sum the compiler could remove the reads.
            benchmark::DoNotOptimize(sum);
        }
        else if (d > s)
            std::memset(b.destination.data() + common, 0x7F, d - common);
        benchmark::DoNotOptimize(b.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// W x H and S x S are both 4,194,304 pixels, so the halving pairs read as many pixels as the
// conversions but write a quarter of them.
const int W = 4096, H = 1024, S = 2048;

// Collects rates on the way through and still hands the runs to the console reporter, so normal
// output is unchanged.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            // The counter exists only for runs that set an item count, so a run without it leaves
            // no entry.
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
} // namespace

// Expands to two registrations, the second without a semicolon because the use supplies it. The
// capture name becomes the part after the slash, as in BM_Blit/RFloat_to_R8.
#define PAIR(name, from, to, sw, sh, dw, dh, mode)                                                               \
    BENCHMARK_CAPTURE(BM_Blit, name, from, to, sw, sh, dw, dh, mode)->Unit(benchmark::kMillisecond);             \
    BENCHMARK_CAPTURE(BM_PlainLoop, name, from, to, sw, sh, dw, dh)->Unit(benchmark::kMillisecond)

PAIR(ARGB32_to_RGBA32, kTexFormatARGB32, kTexFormatRGBA32, W, H, W, H, 0);
PAIR(RGB24_to_ARGB32, kTexFormatRGB24, kTexFormatARGB32, W, H, W, H, 0);
PAIR(RGBAFloat_to_ARGB32, kTexFormatRGBAFloat, kTexFormatARGB32, W, H, W, H, 0);
PAIR(RFloat_to_R8, kTexFormatRFloat, kTexFormatR8, W, H, W, H, 0);
PAIR(RGB565_to_ARGB32, kTexFormatRGB565, kTexFormatARGB32, W, H, W, H, 0);
PAIR(R16_to_RHalf, kTexFormatR16, kTexFormatRHalf, W, H, W, H, 0);
PAIR(BilinearHalving_RGBA32, kTexFormatRGBA32, kTexFormatRGBA32, S, S, S / 2, S / 2, 2);
PAIR(PointHalving_RGBA32, kTexFormatRGBA32, kTexFormatRGBA32, S, S, S / 2, S / 2, 1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These must match the PAIR names exactly; a pair missing from this list still runs but gets
    // no ratio line.
    const char* const names[] = {"ARGB32_to_RGBA32", "RGB24_to_ARGB32", "RGBAFloat_to_ARGB32", "RFloat_to_R8",
                              "RGB565_to_ARGB32", "R16_to_RHalf", "BilinearHalving_RGBA32", "PointHalving_RGBA32"};
    for (const char* name : names)
    {
        // Looking up an absent name inserts 0, so a pair half removed by a benchmark filter is
        // skipped below instead of dividing by zero.
        const double ours = reporter.rates[std::string("BM_Blit/") + name];
        const double loop = reporter.rates[std::string("BM_PlainLoop/") + name];
        if (ours > 0 && loop > 0)
            std::printf("%s: rate / plain loop %.3f\n", name, ours / loop);
    }
    benchmark::Shutdown();
    return 0;
}

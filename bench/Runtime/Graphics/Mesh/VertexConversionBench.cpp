// Vertex conversion over 1,000,000 vertices against the plain loop that
// reads every source byte and writes every destination byte once, measured
// in the same run; ratios printed at the end as our rate over the loop's.
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kVertices = 1000000;

// One conversion to measure: the channel mask is common to both sides, and only the per-channel
// formats may differ.
struct VertexCase
{
    uint32_t mask;
    ChannelFormat from[kVertexChannelCount];
    ChannelFormat to[kVertexChannelCount];
};

// Starts with default formats on both sides, which is a same-format copy. The case functions below
// then override just the channel they convert.
VertexCase MakeCase(uint32_t mask)
{
    VertexCase c;
    c.mask = mask;
    std::memcpy(c.from, kDefaultChannelFormats, sizeof(c.from));
    std::memcpy(c.to, kDefaultChannelFormats, sizeof(c.to));
    return c;
}

struct VertexBuffers
{
    VertexData source, destination;
};

// Source and destination have the same vertex count and channels but their own formats, so their
// byte sizes can differ. The fixed seed gives the conversion and the plain loop the same source
// contents.
std::unique_ptr<VertexBuffers> MakeBuffers(const VertexCase& c)
{
    auto b = std::make_unique<VertexBuffers>();
    b->source.Resize(kVertices, c.mask, 0, DefaultStreamsLayout(), c.from);
    b->destination.Resize(kVertices, c.mask, 0, DefaultStreamsLayout(), c.to);
    std::mt19937 rng(7);
    // The range reaches slightly past -1 and 1, so float sources include values outside what a
    // normalised format can hold.
    std::uniform_real_distribution<float> dist(-1.1f, 1.1f);
    uint8_t* p = b->source.GetDataPtr();
    // Fills the raw storage four bytes at a time whatever the channel format; an 8-bit colour
    // source simply sees the float's bytes as its components. The bound keeps the last write
    // inside the buffer.
    for (uint64_t i = 0; i + 4 <= b->source.GetDataSize(); i += 4)
    {
        const float v = dist(rng);
        std::memcpy(p + i, &v, 4);
    }
    return b;
}

void BM_ConvertVertexData(benchmark::State& state, VertexCase c)
{
    auto b = MakeBuffers(c);
    for (auto _ : state)
    {
        ConvertVertexData(kVertices, c.mask, b->source, b->source.GetDataPtr(), b->destination, b->destination.GetDataPtr());
        benchmark::DoNotOptimize(b->destination.GetDataPtr());
        benchmark::ClobberMemory();
    }
    // One item is a whole pass over the vertices, not one vertex. The plain loop counts the same
    // way, so the two rates divide cleanly.
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Reads each source byte and writes each destination byte once.
void BM_PlainLoop(benchmark::State& state, VertexCase c)
{
    auto b = MakeBuffers(c);
    // The overlap is copied and the rest of the larger side is handled alone. With 12 source and 8
    // destination bytes per vertex, 8 million bytes are copied and 4 million only read; with equal
    // sizes the copy is all there is.
    const size_t s = size_t(b->source.GetDataSize()), d = size_t(b->destination.GetDataSize()), common = s < d ? s : d;
    const uint8_t* src = b->source.GetDataPtr();
    uint8_t* dst = b->destination.GetDataPtr();
    for (auto _ : state)
    {
        std::memcpy(dst, src, common);
        if (s > d)
        {
            uint64_t sum = 0;
            // Reads the surplus source in 8-byte words; a tail shorter than 8 bytes is left out.
            for (size_t i = common; i + 8 <= s; i += 8)
            {
                uint64_t w;
                std::memcpy(&w, src + i, 8);
                sum += w;
            }
            // The sum has no other use, so without this the compiler could remove the reads.
            benchmark::DoNotOptimize(sum);
        }
        else if (d > s)
            std::memset(dst + common, 0x7F, d - common);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

VertexCase SameFormatCopy()
{
    return MakeCase((1u << kVertexChannelPosition) | (1u << kVertexChannelNormal) | (1u << kVertexChannelColor) |
                    (1u << kVertexChannelTexCoord0));
}
VertexCase PositionsToHalf()
{
    VertexCase c = MakeCase(1u << kVertexChannelPosition);
    // Four half floats take 8 bytes per vertex.
    c.to[kVertexChannelPosition] = {kVertexFormatFloat16, 4};
    return c;
}
VertexCase NormalsToSNorm8()
{
    VertexCase c = MakeCase(1u << kVertexChannelNormal);
    c.to[kVertexChannelNormal] = {kVertexFormatSNorm8, 4};
    return c;
}
VertexCase ColorsToFloat()
{
    VertexCase c = MakeCase(1u << kVertexChannelColor);
    // Both sides are set explicitly here, so this case does not depend on the default colour
    // format.
    c.from[kVertexChannelColor] = {kVertexFormatUNorm8, 4};
    c.to[kVertexChannelColor] = {kVertexFormatFloat, 4};
    return c;
}

// Stores each run's rate under its full name and then prints as usual; main uses the map for the
// ratios.
class VertexRatioReporter : public benchmark::ConsoleReporter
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

// Registers the conversion and its plain loop under one capture name, which is what lets main pair
// them. The last line has no semicolon, so each use supplies it.
#define VERTEX_PAIR(name, make)                                                              \
    BENCHMARK_CAPTURE(BM_ConvertVertexData, name, make())->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(BM_PlainLoop, name, make())->Unit(benchmark::kMillisecond)

VERTEX_PAIR(SameFormatCopy, SameFormatCopy);
VERTEX_PAIR(Float3Positions_to_Float16x4, PositionsToHalf);
VERTEX_PAIR(Float3Normals_to_SNorm8x4, NormalsToSNorm8);
VERTEX_PAIR(UNorm8Colors_to_Floatx4, ColorsToFloat);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    VertexRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These must repeat the first argument of each VERTEX_PAIR exactly; a name that differs finds
    // no rate and its line is not printed.
    const char* const names[] = {"SameFormatCopy", "Float3Positions_to_Float16x4", "Float3Normals_to_SNorm8x4",
        "UNorm8Colors_to_Floatx4"};
    for (const char* name : names)
    {
        const double ours = reporter.rates[std::string("BM_ConvertVertexData/") + name];
        const double loop = reporter.rates[std::string("BM_PlainLoop/") + name];
        if (ours > 0 && loop > 0)
            std::printf("%s: rate / plain loop %.3f\n", name, ours / loop);
    }
    benchmark::Shutdown();
    return 0;
}

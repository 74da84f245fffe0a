// The batching vertex transform on 100,000 vertices: the vector routines
// against the reference loops on the same input in the same run, for sprite
// vertices and for position-only vertices; ratios printed at the end.
#include "Runtime/Graphics/Mesh/TransformVertices.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kTvBenchVertices = 100000;

// Describes one vertex shape: source stride in bytes, extra bytes handed to the transform, and the
// flags that also determine the output stride.
struct TvBenchCase
{
    uint32_t stride;
    uint32_t extraBytes;
    uint64_t flags;
};

// The 20-byte stride is a 12-byte float3 position plus the 8 extra bytes. The position-only case
// below has 12 and 0.
const TvBenchCase kTvSprite = {20, 8,
                               kTransformVerticesNegateGenerated | kTransformVerticesGenerateNormal | TransformVerticesColorFlags(0xFF8040C0u)};
const TvBenchCase kTvPositions = {12, 0, 0};

template<bool Fast>
void BM_Transform(benchmark::State& state, TvBenchCase c)
{
    // The buffer is made of floats, so the stride must be a multiple of 4: 20 / 4 gives five
    // floats per vertex, 500,000 in total.
    std::vector<float> source(size_t(kTvBenchVertices) * c.stride / 4);
    // The fixed seed makes the source and matrix the same on each call, so the fast and generic
    // variants of a case work on equal data even though each builds its own.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(-10.0f, 10.0f);
    for (float& f : source)
        f = dist(rng);
    // Output size depends on the flags as well as the extra bytes, so it is asked for rather than
    // derived from the source stride.
    std::vector<uint8_t> destination(size_t(kTvBenchVertices) * TransformVerticesOutputStride(c.flags, c.extraBytes));
    Matrix4x4f m;
    for (float& f : m.m_Data)
        f = dist(rng);
    for (auto _ : state)
    {
        if (Fast)
            TransformVertices(destination.data(), m, kTvBenchVertices, source.data(), c.stride, nullptr, 0, c.extraBytes, c.flags);
        else
            TransformVerticesGeneric(destination.data(), m, kTvBenchVertices, source.data(), c.stride, nullptr, 0, c.extraBytes, c.flags);
        // Together these two calls make the written vertices count as observed, so the optimiser
        // cannot drop the transform as dead work.
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTvBenchVertices);
}

void BM_TransformVertices(benchmark::State& state, TvBenchCase c) { BM_Transform<true>(state, c); }
void BM_TransformVerticesGeneric(benchmark::State& state, TvBenchCase c) { BM_Transform<false>(state, c); }

// Keeps the rate of each run by name before forwarding to the console, which lets main divide them
// once all runs are done.
class TvRatioReporter : public benchmark::ConsoleReporter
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

BENCHMARK_CAPTURE(BM_TransformVertices, Sprite, kTvSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TransformVerticesGeneric, Sprite, kTvSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TransformVertices, Positions, kTvPositions)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TransformVerticesGeneric, Positions, kTvPositions)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TvRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"Sprite", "Positions"})
    {
        // The key is the function name, a slash and the capture name, so these strings must follow
        // the BENCHMARK_CAPTURE lines above.
        const double fast = reporter.rates[std::string("BM_TransformVertices/") + name];
        const double generic = reporter.rates[std::string("BM_TransformVerticesGeneric/") + name];
        // Filtered-out runs read as 0 and are skipped. These are rates, so 3.00 means the vector
        // routines handle three times as many vertices per second.
        if (fast > 0 && generic > 0)
            std::printf("%s: vector routines / generic loops %.2f\n", name, fast / generic);
    }
    benchmark::Shutdown();
    return 0;
}

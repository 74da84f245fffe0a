// Mesh bounds of 1,000,000 vertices against a plain min/max loop over the
// same floats, and replacing 3,000,000 32-bit indices (validated) against
// memcpy of the same bytes; ratios printed at the end as our rate over the
// peer's.
#include "Runtime/Graphics/Mesh/Mesh.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
// Times two mesh operations, each beside a plain loop or copy over the same data. BenchMesh and
// BenchIndices build the shared inputs once, and the benchmarks fetch them before their timed
// loops. Each benchmark counts vertices or indices as items, the reporter stores the resulting
// rates by name, and main divides them pair by pair.
constexpr uint32_t kBenchVertices = 1000000;
constexpr uint32_t kBenchIndices = 3000000;

// Created on first use and shared by three of the benchmarks, so whichever runs first pays for the
// setup outside its timing.
Mesh* BenchMesh()
{
    static Mesh* s_Mesh = nullptr;
    if (s_Mesh != nullptr)
        return s_Mesh;
    s_Mesh = static_cast<Mesh*>(CreateMesh(kMemBaseObject, kCreateObjectDefault));
    std::vector<Vector3f> p(kBenchVertices);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(-100.0f, 100.0f);
    for (Vector3f& v : p)
        v = Vector3f(dist(rng), dist(rng), dist(rng));
    // Positions are the only channel set, which lets BM_PlainMinMax walk the vertex data as
    // consecutive groups of three floats. Adding another channel here would break that loop's
    // indexing.
    s_Mesh->SetVertices(p.data(), p.size());
    // Indices go up to 999,999, far past the 65,535 a 16-bit index can hold.
    s_Mesh->SetIndexFormat(kMeshIndexFormat32);
    return s_Mesh;
}

const std::vector<uint32_t>& BenchIndices()
{
    static std::vector<uint32_t> s_Indices;
    if (s_Indices.empty())
    {
        s_Indices.resize(kBenchIndices);
        std::mt19937 rng(5);
        // The remainder keeps each index in 0 to 999,999, so validation has to look at the whole
        // list and finds nothing to refuse.
        for (uint32_t& i : s_Indices)
            i = rng() % kBenchVertices;
    }
    return s_Indices;
}

void BM_RecalculateBounds(benchmark::State& state)
{
    Mesh* mesh = BenchMesh();
    for (auto _ : state)
    {
        mesh->RecalculateBounds();
        // Using the bounds after each pass keeps the result alive for the compiler.
        benchmark::DoNotOptimize(mesh->GetBounds());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBenchVertices);
}

void BM_PlainMinMax(benchmark::State& state)
{
    // Vertex i starts at float i * 3: vertex 2 is read from f[6], f[7] and f[8].
    const float* f = reinterpret_cast<const float*>(BenchMesh()->GetVertexData().GetDataPtr());
    for (auto _ : state)
    {
        // Starting from opposite infinities means the first vertex replaces both limits without a
        // special case.
        float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (uint32_t i = 0; i < kBenchVertices; ++i)
        {
            for (int k = 0; k < 3; ++k)
            {
                lo[k] = std::min(lo[k], f[i * 3 + k]);
                hi[k] = std::max(hi[k], f[i * 3 + k]);
            }
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBenchVertices);
}

void BM_SetIndices(benchmark::State& state)
{
    Mesh* mesh = BenchMesh();
    const std::vector<uint32_t>& indices = BenchIndices();
    for (auto _ : state)
    {
        // The flag keeps a bounds pass out of the measurement, since that is timed separately. The
        // count of 3,000,000 divides by 3, so it forms whole triangles, and a refusal marks the
        // run as an error so that it can't pass for a fast one.
        if (!mesh->SetIndices(indices.data(), kBenchIndices, 0, kPrimitiveTriangles, kSetIndicesDontRecalculateBounds))
            state.SkipWithError("refused");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBenchIndices);
}

void BM_MemcpyIndices(benchmark::State& state)
{
    const std::vector<uint32_t>& indices = BenchIndices();
    // Allocated and zeroed before the loop, so its pages are already touched when timing starts.
    std::vector<uint32_t> destination(kBenchIndices);
    for (auto _ : state)
    {
        // Copies 12,000,000 bytes per iteration.
        std::memcpy(destination.data(), indices.data(), kBenchIndices * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBenchIndices);
}

BENCHMARK(BM_RecalculateBounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMinMax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetIndices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyIndices)->Unit(benchmark::kMillisecond);

// Keeps items per second by benchmark name, then lets the console reporter print as usual. Runs
// lacking that counter are left out.
class MeshRatioReporter : public benchmark::ConsoleReporter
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
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MeshRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct Pair
    {
        const char* ours;
        const char* peer;
    };
    // The strings have to equal the registered function names, since they are the keys into the
    // reporter's map.
    const Pair pairs[] = {{"BM_RecalculateBounds", "BM_PlainMinMax"}, {"BM_SetIndices", "BM_MemcpyIndices"}};
    for (const Pair& p : pairs)
    {
        // A missing key yields 0, and the test below then drops the pair. A result of 0.5 would
        // mean the mesh call handles half as many items per second as its peer.
        const double ours = reporter.rates[p.ours];
        const double peer = reporter.rates[p.peer];
        if (ours > 0 && peer > 0)
            std::printf("%s / %s: %.3f\n", p.ours, p.peer, ours / peer);
    }
    return 0;
}

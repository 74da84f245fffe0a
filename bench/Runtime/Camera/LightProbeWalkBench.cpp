// Light-probe cell lookups for 64 objects moving in small steps through a
// 16 x 16 x 16 lattice (4,096 probes): the walk from each object's kept
// cell, beside a brute-force search testing the cells in order until one
// holds the object, over the same positions.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Camera/LightProbes.h"
#include "tools/databuilder/LightProbeLattice.h"

namespace
{
constexpr int kWalkBenchObjects = 64;
constexpr int kWalkBenchSteps = 32;

struct WalkBenchData
{
    LightProbeData data;
    std::vector<Vector3f> positions;  // steps x objects
    WalkBenchData()
    {
        LightProbeLatticeDesc desc;
        desc.counts[0] = desc.counts[1] = desc.counts[2] = 16;
        BuildLightProbeLattice(desc, data);
        std::mt19937 rng(4096);
        // Each step moves an object by at most 0.05 per axis, so 32 steps drift it by at most 1.6
        // and positions stay between about -1.1 and 16.1.
        std::uniform_real_distribution<float> start(0.5f, 14.5f), step(-0.05f, 0.05f);
        std::vector<Vector3f> at(kWalkBenchObjects);
        for (Vector3f& p : at)
            p = Vector3f(start(rng), start(rng), start(rng));
        for (int s = 0; s < kWalkBenchSteps; ++s)
            for (Vector3f& p : at)
            {
                p += Vector3f(step(rng), step(rng), step(rng));
                // Appended step by step, so entry i belongs to object i % 64: entry 130 is object
                // 2 in step 2. The walk benchmark picks its hint by this rule.
                positions.push_back(p);
            }
    }
};

WalkBenchData& GetWalkBenchData()
{
    // Built on the first call, which both benchmarks make before their timed loop, so the lattice
    // build is not measured.
    static WalkBenchData s_Data;
    return s_Data;
}

void BM_ProbeWalkWithKeptHint(benchmark::State& state)
{
    WalkBenchData& d = GetWalkBenchData();
    // Set to -1 once, outside the timed loop; later passes go on with whatever the pass before
    // left here.
    std::vector<int32_t> hints(kWalkBenchObjects, -1);
    for (auto _ : state)
    {
        for (size_t i = 0; i < d.positions.size(); ++i)
        {
            TetrahedronWeights w;
            LightProbeData::FindTetrahedron(d.data, d.positions[i], hints[i % kWalkBenchObjects], w);
            benchmark::DoNotOptimize(w);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(d.positions.size()));
}
BENCHMARK(BM_ProbeWalkWithKeptHint);

void BM_ProbeBruteForcePeer(benchmark::State& state)
{
    WalkBenchData& d = GetWalkBenchData();
    const std::vector<Tetrahedron>& cells = d.data.m_Tetrahedralization.m_Tetrahedra;
    for (auto _ : state)
    {
        for (const Vector3f& p : d.positions)
        {
            int32_t found = -1;
            for (size_t c = 0; c < cells.size() && found < 0; ++c)
            {
                const Tetrahedron& cell = cells[c];
                // A negative fourth index gives no probe to measure from, and would index
                // m_Positions out of range below.
                if (cell.indices[3] < 0)
                    continue;
                // The matrix turns the offset from the fourth corner into the first three weights;
                // the fourth is what remains of 1.
                const Vector3f v = p - d.data.m_Positions[size_t(cell.indices[3])];
                const Matrix3x4f& e = cell.matrix;
                const float w0 = e.Get(0, 0) * v.x + e.Get(0, 1) * v.y + e.Get(0, 2) * v.z;
                const float w1 = e.Get(1, 0) * v.x + e.Get(1, 1) * v.y + e.Get(1, 2) * v.z;
                const float w2 = e.Get(2, 0) * v.x + e.Get(2, 1) * v.y + e.Get(2, 2) * v.z;
                // The tests include zero, so a point on a shared face goes to the earlier cell.
                // With no match, found stays -1 after a full scan.
                if (w0 >= 0 && w1 >= 0 && w2 >= 0 && 1.0f - w0 - w1 - w2 >= 0)
                    found = int32_t(c);
            }
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(d.positions.size()));
}
BENCHMARK(BM_ProbeBruteForcePeer);
} // namespace

BENCHMARK_MAIN();

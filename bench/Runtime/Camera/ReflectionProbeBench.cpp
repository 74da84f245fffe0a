// The per-node reflection-probe lists of 2,000 nodes against 64 probes: one
// plain loop on this thread against the job version at 1 and 4 workers;
// and the two-probe choice over those lists.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Camera/ReflectionProbeChoice.h"
#include "Runtime/Camera/ReflectionProbeCulling.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// Builds one random scene of nodes and probes and times two steps over it: making the per-node
// probe lists, inline or through the job queue, and choosing probes from finished lists. The scene
// is made on first use and shared by the benchmarks as input, while each benchmark keeps its
// output lists to itself. The choice benchmark needs the lists first, so it builds them before its
// timed loop.
constexpr int kProbeBenchNodes = 2000;
constexpr int kProbeBenchProbes = 64;

struct ProbeBenchScene
{
    std::vector<VisibleReflectionProbe> probes;
    std::vector<RenderNode> nodes;
    ProbeBenchScene()
    {
        // The fixed seed repeats the same scene on every run of one build, so timings of different
        // runs compare the same work.
        std::mt19937 rng(9696);
        std::uniform_real_distribution<float> pos(-50.0f, 50.0f), half(3.0f, 12.0f);
        for (int i = 0; i < kProbeBenchProbes; ++i)
        {
            VisibleReflectionProbe p;
            // Heights are scaled to -10..10 against -50..50 sideways, which makes the scene a flat
            // slab.
            const Vector3f c(pos(rng), pos(rng) * 0.2f, pos(rng));
            const float h = half(rng);
            p.worldBounds = AABB{c, Vector3f(h, h, h)};
            p.data.boxCentre = c;
            p.data.localBox = AABB{Vector3f(0, 0, 0), Vector3f(h, h, h)};
            // Importance cycles 1, 2, 3 with the index: probe 2 gets 3 and probe 3 gets 1 again,
            // so the choice meets both ties and differences.
            p.data.importance = 1 + i % 3;
            p.probeIndex = i;
            p.inFrustum = 1;
            probes.push_back(p);
        }
        for (int i = 0; i < kProbeBenchNodes; ++i)
        {
            RenderNode n;
            const Vector3f c(pos(rng), pos(rng) * 0.2f, pos(rng));
            n.worldAABB = AABB{c, Vector3f(1, 1, 1)};
            n.probeSamplingBounds = n.worldAABB;
            n.flags = 1u << 13;  // blend probes
            nodes.push_back(n);
        }
    }
};

ProbeBenchScene& GetProbeBenchScene()
{
    static ProbeBenchScene s_Scene;
    return s_Scene;
}

void BM_PerNodeProbeListsPlainLoop(benchmark::State& state)
{
    ProbeBenchScene& s = GetProbeBenchScene();
    PerObjectLightLists out;
    for (auto _ : state)
    {
        BuildPerObjectProbes(s.nodes.data(), kProbeBenchNodes, s.probes, out);
        benchmark::DoNotOptimize(out.probeIndices.data());
    }
    // An item is one node-probe pair: 2000 * 64 = 128,000 per iteration, not 2000.
    state.SetItemsProcessed(state.iterations() * kProbeBenchNodes * kProbeBenchProbes);
}
BENCHMARK(BM_PerNodeProbeListsPlainLoop)->Unit(benchmark::kMicrosecond);

// Argument: workers.
void BM_PerNodeProbeListsJobs(benchmark::State& state)
{
    ProbeBenchScene& s = GetProbeBenchScene();
    const int workers = static_cast<int>(state.range(0));
    CreateJobQueue("ProbeBench", "Worker", workers);
    PerObjectLightLists out;
    for (auto _ : state)
    {
        SchedulePerObjectProbes(s.nodes.data(), kProbeBenchNodes, s.probes, out);
        // The wait must end before the lists are read and before the next iteration schedules into
        // the same lists.
        if (!out.probeJob.IsNull())
            WaitForJobAndClear(out.probeJob);
        benchmark::DoNotOptimize(out.probeIndices.data());
    }
    DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kProbeBenchNodes * kProbeBenchProbes);
}
// Wall time is measured because the CPU time of this thread would leave out the work done on the
// workers.
BENCHMARK(BM_PerNodeProbeListsJobs)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The choice of every node's two probes from its list.
void BM_ChooseReflectionProbes(benchmark::State& state)
{
    ProbeBenchScene& s = GetProbeBenchScene();
    PerObjectLightLists lists;
    BuildPerObjectProbes(s.nodes.data(), kProbeBenchNodes, s.probes, lists);
    // The lists hold indices into the scene's probes, so this array must keep the same order.
    std::vector<ReflectionProbeChoiceProbe> probes;
    for (const VisibleReflectionProbe& p : s.probes)
    {
        ReflectionProbeChoiceProbe c;
        c.bounds = p.worldBounds;
        c.importance = p.data.importance;
        probes.push_back(c);
    }
    const ReflectionProbeChoice defaults;
    ReflectionProbeChoice out;
    for (auto _ : state)
    {
        for (int n = 0; n < kProbeBenchNodes; ++n)
        {
            ReflectionProbeChoiceRenderer r;
            r.usage = 1;
            r.bounds = s.nodes[size_t(n)].probeSamplingBounds;
            // Node n owns the indices from offset n up to offset n + 1: offsets 5 and 8 give three
            // indices starting at 5, and equal offsets give an empty list.
            const uint32_t begin = lists.probeOffsets[size_t(n)], end = lists.probeOffsets[size_t(n) + 1];
            ChooseReflectionProbes(defaults, probes.data(), r, lists.probeIndices.data() + begin, int(end - begin), out);
            benchmark::DoNotOptimize(out.blend);
        }
    }
    state.SetItemsProcessed(state.iterations() * kProbeBenchNodes);
}
BENCHMARK(BM_ChooseReflectionProbes)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();

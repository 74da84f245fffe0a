// (a) The four-wide light attenuation beside its one-lane twin over the
// same 4,096 lights.  (b) Per-node light lists for 2,000 nodes and 64
// visible lights: the scheduled jobs inline, on 1 and on 4 workers, beside a
// plain single-threaded loop making the same node-light tests, importance
// and sort into the same arrays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// Holds two independent comparisons, each with its own data set built on first use. The first runs
// the four-wide attenuation and its scalar twin over the same input arrays and into the same
// output. The second builds per-node light lists, once in a plain loop and once through
// SchedulePerObjectLights, from the same nodes and lights. The plain loop also shows the layout of
// the lists: one flat array of pairs, plus offsets that divide it by node.
constexpr int kAttenBenchLights = 4096;

struct AttenBenchData
{
    std::vector<float> d2, r2, out;
    AttenBenchData() : d2(kAttenBenchLights), r2(kAttenBenchLights), out(kAttenBenchLights)
    {
        std::mt19937 rng(77);
        // The lower bound keeps both inputs above zero, so zero distances and zero ranges are not
        // part of this measurement.
        std::uniform_real_distribution<float> u(0.01f, 100.0f);
        for (int i = 0; i < kAttenBenchLights; ++i)
            d2[static_cast<size_t>(i)] = u(rng), r2[static_cast<size_t>(i)] = u(rng);
    }
};

AttenBenchData& GetAttenBenchData()
{
    static AttenBenchData s_Data;
    return s_Data;
}

void BM_LightAttenuation4(benchmark::State& state)
{
    AttenBenchData& d = GetAttenBenchData();
    for (auto _ : state)
    {
        // Each call handles four lights, so the light count must stay a multiple of 4: the last
        // block starts at 4092 and ends at 4095.
        for (int i = 0; i < kAttenBenchLights; i += 4)
            LightAttenuation4(&d.d2[static_cast<size_t>(i)], &d.r2[static_cast<size_t>(i)], &d.out[static_cast<size_t>(i)]);
        benchmark::DoNotOptimize(d.out.data());
        // Makes the compiler treat the results as read, so the stores of one pass cannot be
        // dropped because the next pass overwrites them.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAttenBenchLights);
}
BENCHMARK(BM_LightAttenuation4);

void BM_LightAttenuation4ScalarTwin(benchmark::State& state)
{
    AttenBenchData& d = GetAttenBenchData();
    for (auto _ : state)
    {
        for (int i = 0; i < kAttenBenchLights; i += 4)
            LightAttenuation4Scalar(&d.d2[static_cast<size_t>(i)], &d.r2[static_cast<size_t>(i)], &d.out[static_cast<size_t>(i)]);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAttenBenchLights);
}
BENCHMARK(BM_LightAttenuation4ScalarTwin);

constexpr int kListBenchNodes = 2000;
// Each pass covers 2,000 * 64 = 128,000 node-light pairs. The item counts below use that product,
// so they count pairs considered and not pairs listed.
constexpr int kListBenchLights = 64;

struct ListBenchScene
{
    VisibleLights lights;
    std::vector<RenderNode> nodes;
    ListBenchScene()
    {
        std::mt19937 rng(4242);
        std::uniform_real_distribution<float> pos(-50.0f, 50.0f), range(2.0f, 15.0f);
        for (int i = 0; i < kListBenchLights; ++i)
        {
            SharedLightData* d = ZERUZ_NEW(SharedLightData, kMemTempJobAlloc, kMemTempJobAlloc);
            // The directional lights come first in the array, and their number must agree with the
            // directionalCount set after the loop.
            d->m_Type = i < 2 ? kLightDirectional : kLightPoint;
            d->m_Range = range(rng);
            d->m_CullingMask.m_Bits = ~0u;
            const Vector3f p(pos(rng), pos(rng) * 0.2f, pos(rng));
            d->m_LocalToWorld.SetTranslate(p);
            VisibleLight e;
            e.lightData = d;
            // The visible light repeats type, mask, position and range from the shared data. The
            // two copies must agree, or code reading one would see a different light from code
            // reading the other.
            e.type = d->m_Type;
            e.cullingMask = ~0u;
            e.position = p;
            e.range = d->m_Range;
            e.importance = 1.0f;
            // A cube whose half-size is the range, so it encloses the light's whole sphere.
            e.bounds = AABB{p, Vector3f(d->m_Range, d->m_Range, d->m_Range)};
            lights.lights.push_back(e);
        }
        lights.directionalCount = 2;
        for (int i = 0; i < kListBenchNodes; ++i)
        {
            RenderNode n;
            const Vector3f c(pos(rng), pos(rng) * 0.2f, pos(rng));
            n.worldMatrix.SetTranslate(c);
            n.localAABB = AABB{Vector3f(0, 0, 0), Vector3f(1, 1, 1)};
            // The node is only translated, so its world box is the local box moved to c with the
            // same extents. Adding rotation or scale to the matrix would require computing this
            // box anew.
            n.worldAABB = AABB{c, Vector3f(1, 1, 1)};
            nodes.push_back(n);
        }
    }
};

ListBenchScene& GetListBenchScene()
{
    static ListBenchScene s_Scene;
    return s_Scene;
}

// The same tests and output as the jobs, in one loop on this thread.
void BM_PerNodeLightListsPlainLoop(benchmark::State& state)
{
    ListBenchScene& s = GetListBenchScene();
    PerObjectLightLists out;
    for (auto _ : state)
    {
        out.pairs.clear();
        out.offsets.clear();
        for (const RenderNode& node : s.nodes)
        {
            // Start of this node's slice of the flat array. Nodes with 3 and then 2 lights give
            // the offsets 0, 3 and a closing 5.
            const uint32_t first = static_cast<uint32_t>(out.pairs.size());
            bool fading = false;
            for (int l = 0; l < kListBenchLights; ++l)
                if (LightAffectsNode(s.lights, l, node))
                {
                    const VisibleLight& light = s.lights.lights[static_cast<size_t>(l)];
                    out.pairs.push_back({l, LightImportanceAtPoint(light, node.worldAABB.center)});
                    fading = fading || light.fading != 0;
                }
            // Sorts this node's slice only, most important first. The stable sort keeps lights of
            // equal importance in index order, so the result is repeatable.
            std::stable_sort(out.pairs.begin() + first, out.pairs.end(),
                             [](const LightIndexAndImportance& a, const LightIndexAndImportance& b) { return a.importance > b.importance; });
            // The offset also carries a flag telling whether any light of the node is fading, so a
            // reader must mask that bit out before using the value as an index.
            out.offsets.push_back(first | (fading ? kPerObjectLightsFadingBit : 0u));
        }
        // The extra entry gives the last node an end as well, which makes 2,001 offsets for 2,000
        // nodes.
        out.offsets.push_back(static_cast<uint32_t>(out.pairs.size()));
        benchmark::DoNotOptimize(out.pairs.data());
    }
    state.SetItemsProcessed(state.iterations() * kListBenchNodes * kListBenchLights);
}
BENCHMARK(BM_PerNodeLightListsPlainLoop)->Unit(benchmark::kMicrosecond);

// Argument: workers (0 = no job queue, the jobs' steps inline).
void BM_PerNodeLightListsJobs(benchmark::State& state)
{
    ListBenchScene& s = GetListBenchScene();
    const int workers = static_cast<int>(state.range(0));
    if (workers > 0)
        CreateJobQueue("LightBench", "Worker", workers);
    PerObjectLightsInput input;
    // The input only points at the scene's nodes and lights, so they must stay in place and
    // unchanged while jobs run.
    input.nodes = s.nodes.data();
    input.nodeCount = kListBenchNodes;
    input.lights = &s.lights;
    PerObjectLightLists out;
    for (auto _ : state)
    {
        SchedulePerObjectLights(input, out);
        // A null handle means there is nothing to wait for. Otherwise the lists may be read, or
        // scheduled into again, only after this wait.
        if (!out.lightJob.IsNull())
            WaitForJobAndClear(out.lightJob);
        benchmark::DoNotOptimize(out.pairs.data());
    }
    // Reached only after the last pass has been waited for, and it lets the next argument start a
    // queue with its own worker count.
    if (workers > 0)
        DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kListBenchNodes * kListBenchLights);
}
BENCHMARK(BM_PerNodeLightListsJobs)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();

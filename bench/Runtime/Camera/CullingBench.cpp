// Culling 100,000 scene nodes against a camera's six frustum planes: the
// engine's range test (four planes per SSE2 step, specialised by plane
// groups and layer mode) beside a plain scalar loop over the same nodes that
// applies the same admission rules and tests one plane at a time; then the
// camera's renderer-culling stage over the same nodes inline and on 1, 2
// and 4 job workers (ranges of at least 256 nodes, at most 16 jobs), whose ratios give
// the speed-up per worker.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingStages.h"
#include "Runtime/Camera/CullingTests.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// Times frustum rejection over one scene that is built on first use and then shared.
// CullSceneRange and a hand-written loop both write the indices of surviving nodes into the
// scene's single output array, while CullRendererGroups fills visible lists of its own
// CullResults. All three read the same nodes, bounds and culling parameters and report their
// survivor count as "visible", so differing counts show that the paths did not do the same work.
constexpr int kCullBenchNodes = 100000;
// Only the address matters here: it gives the nodes a non-null renderer, which the admission test
// requires. No BaseRenderer is constructed in these bytes, so a culling path measured here must
// not rely on the renderer's contents.
alignas(16) char s_CullBenchRenderer[64];

struct CullBenchScene
{
    std::vector<RendererSceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> out;
    CullingParameters params;

    CullBenchScene()
    {
        // The fixed seed makes repeated runs of one build cull the same boxes.
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> coord(-400.0f, 400.0f);
        std::uniform_real_distribution<float> size(0.2f, 6.0f);
        for (int i = 0; i < kCullBenchNodes; ++i)
        {
            RendererSceneNode n;
            n.renderer = reinterpret_cast<BaseRenderer*>(s_CullBenchRenderer);
            // Layers cycle through 0 to 7 and the mask below has all bits set, so the layer test
            // is paid for but rejects no node.
            n.layer = i % 8;
            nodes.push_back(n);
            bounds.push_back(AABB{Vector3f(coord(rng), coord(rng), coord(rng)), Vector3f(size(rng), size(rng), size(rng))});
        }
        // Sized for the case where every node survives, because the scalar loop writes without a
        // bounds check.
        out.resize(kCullBenchNodes);
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 500.0f);
        Plane planes[6];
        // The planes come from the projection alone, with no view matrix, so the frustum has its
        // apex at the origin. The boxes are spread up to 400 units to all sides of it, so most of
        // them are rejected.
        ExtractProjectionPlanes(projection, planes);
        params.cullingMask = 0xFFFFFFFFu;
        params.sceneMask = kDefaultSceneCullingMask;
        SetCullingParameters(params, LODParameters(), 0xFFFFFFFFu, kDefaultSceneCullingMask, planes, 6);
    }
};

CullBenchScene& GetCullBenchScene()
{
    static CullBenchScene s_Scene;
    return s_Scene;
}

void BM_CullRangeEngine(benchmark::State& state)
{
    CullBenchScene& s = GetCullBenchScene();
    int32_t visible = 0;
    for (auto _ : state)
    {
        // Built anew on each pass with a size of zero, so that survivors overwrite those of the
        // pass before.
        IndexList list(s.out.data(), 0, kCullBenchNodes);
        CullSceneRange(list, s.params, s.nodes.data(), s.bounds.data(), 0, kCullBenchNodes);
        visible = list.size;
        benchmark::DoNotOptimize(s.out.data());
    }
    state.counters["visible"] = visible;
    state.SetItemsProcessed(state.iterations() * kCullBenchNodes);
}
BENCHMARK(BM_CullRangeEngine)->Unit(benchmark::kMicrosecond);

void BM_CullRangeScalarPlaneLoop(benchmark::State& state)
{
    CullBenchScene& s = GetCullBenchScene();
    const CullingParameters& p = s.params;
    int32_t visible = 0;
    for (auto _ : state)
    {
        int32_t count = 0;
        for (int i = 0; i < kCullBenchNodes; ++i)
        {
            const RendererSceneNode& n = s.nodes[size_t(i)];
            // The cheap tests come first, so a refused node never has its bounds read. Masking the
            // layer with 31 keeps the shift below the width of the 32-bit mask.
            if (!((p.cullingMask >> (uint32_t(n.layer) & 31u)) & 1u) || (n.sceneHandle & p.sceneMask) == 0 || n.renderer == nullptr ||
                (n.flags & kSceneNodeRemovalPending) || n.GetLODGroupIndex() != 0 || n.GetCastShadowsMode() == 3)
                continue;
            const AABB& b = s.bounds[size_t(i)];
            bool inside = true;
            for (int k = 0; k < p.cullingPlaneCount; ++k)
            {
                const Plane& pl = p.cullingPlanes[k];
                const float dist = pl.normal.x * b.center.x + pl.normal.y * b.center.y + pl.normal.z * b.center.z + pl.distance;
                // The radius is the box's half-size measured along the plane normal. With normal
                // (1, 0, 0), distance 20 and centre x -22, dist is -2: an extent of 3 gives a sum
                // of 1 and passes, an extent of 1 gives -1 and fails. A box that just touches the
                // plane gives 0 and is kept.
                const float radius = std::fabs(pl.normal.x) * b.extent.x + std::fabs(pl.normal.y) * b.extent.y + std::fabs(pl.normal.z) * b.extent.z;
                if (dist + radius < 0.0f)
                {
                    inside = false;
                    break;
                }
            }
            if (inside)
                s.out[size_t(count++)] = i;
        }
        visible = count;
        benchmark::DoNotOptimize(s.out.data());
    }
    state.counters["visible"] = visible;
    state.SetItemsProcessed(state.iterations() * kCullBenchNodes);
}
BENCHMARK(BM_CullRangeScalarPlaneLoop)->Unit(benchmark::kMicrosecond);
void BM_CullStageWorkers(benchmark::State& state)
{
    CullBenchScene& s = GetCullBenchScene();
    // 0: no job queue, the stage runs its ranges inline on this thread.
    if (state.range(0) > 0)
        CreateJobQueue("Job", "Worker", static_cast<int>(state.range(0)));
    int32_t visible = 0;
    {
        // The enclosing block ends the life of the results before the job queue is destroyed.
        CullResults results;
        results.groups[kSceneListDynamic].source = SceneNodeSource{s.bounds.data(), s.nodes.data(), kCullBenchNodes};
        // Follows the setting of the source, and stays outside the timed loop so that allocation
        // is not measured.
        results.AllocateVisibleLists();
        for (auto _ : state)
        {
            JobWaitHandle handle;
            CullRendererGroups(handle, s.params, results);
            // The visible size may be read only after this wait, since jobs may still be filling
            // the list until then.
            WaitForJobAndClear(handle);
            visible = results.visible[kSceneListDynamic].size;
        }
    }
    if (state.range(0) > 0)
        DestroyJobQueue();
    state.counters["visible"] = visible;
    state.SetItemsProcessed(state.iterations() * kCullBenchNodes);
}
// Wall-clock time is used because the calling thread's CPU time would leave out what the workers
// do.
BENCHMARK(BM_CullStageWorkers)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();

// Shadow-caster culling of 100,000 scene nodes for a directional and a
// point light: the engine's caster culling (caster planes, four planes per
// SSE2 step, block jobs of at least 4096 nodes) at 1, 2 and 4 job workers,
// beside a plain scalar loop over the same nodes making the same mask,
// plane and distance tests one plane at a time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/VectorMathKernels.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// Builds one random scene on first use and culls it against light 0 (directional) or light 1
// (point), through the engine's jobs or through a scalar loop. Both benchmarks read the same
// nodes, bounds, cull data and lights from the shared scene, so their "casters" counters can be
// compared as well as their rates. The engine benchmark brings up its job queue around the timed
// loop and, in each iteration, starts the culling, waits, reads the count and releases the result.
// The scalar one builds its planes beforehand and times only the tests.
constexpr int kShadowBenchNodes = 100000;
// Its address is each node's renderer, which gets the nodes past the null test. No BaseRenderer is
// constructed in it, so the pointer must not be used as an object.
alignas(16) char s_ShadowBenchRenderer[64];

// nodes and bounds are parallel arrays: index i is the same node in both. Neither grows after the
// constructor, so pointers to their storage stay good for every benchmark.
struct ShadowBenchScene
{
    std::vector<RendererSceneNode> nodes;
    std::vector<AABB> bounds;
    ShadowCullData data;
    CullingParameters scene;
    SharedLightData* lights[2];

    ShadowBenchScene()
    {
        std::mt19937 rng(4321);
        std::uniform_real_distribution<float> coord(-400.0f, 400.0f), size(0.2f, 6.0f);
        for (int i = 0; i < kShadowBenchNodes; ++i)
        {
            RendererSceneNode n;
            n.renderer = reinterpret_cast<BaseRenderer*>(s_ShadowBenchRenderer);
            n.layer = i % 8;
            // Each seventh node (0, 7, 14 and so on, 14,286 in all) gets shadow mode 0 and is
            // refused before any plane test, leaving 85,714 candidates.
            n.flags = (i % 7 == 0 ? 0u : 1u) << kSceneNodeCastShadowsShift;
            nodes.push_back(n);
            // Heights are scaled by 0.1, so the centres fill a flat slab: 800 units wide and deep
            // but 80 high.
            bounds.push_back(AABB{Vector3f(coord(rng), coord(rng) * 0.1f, coord(rng)), Vector3f(size(rng), size(rng), size(rng))});
        }
        CameraCullingParameters p;
        p.lodParameters.cameraPosition = Vector3f(0, 2, 0);
        p.viewDirection = Vector3f(0, 0, 1);
        p.nearPlane = p.nearClip = 0.3f;
        p.farPlane = p.farClip = 500.0f;
        p.fieldOfView = 60.0f;
        p.aspect = 16.0f / 9.0f;
        p.cullingMask = ~0u;
        Matrix4x4f flip, move;
        flip.SetScale(Vector3f(1, 1, -1));
        move.SetTranslate(Vector3f(0, -2, 0));
        // Moves the camera to the origin first, then negates z, as the view looks down negative z:
        // world point (0, 2, 10) becomes (0, 0, -10).
        MultiplyMatrices4x4(&flip, &move, &p.worldToCamera);
        p.projection.SetPerspective(60.0f, p.aspect, 0.3f, 500.0f);
        MultiplyMatrices4x4(&p.projection, &p.worldToCamera, &p.worldToClip);
        InvertMatrix4x4Full(p.worldToClip, p.clipToWorld);
        p.shadowCullingMatrix = p.worldToClip;
        ExtractProjectionPlanes(p.worldToClip, p.shadowCullingPlanes);
        // The copy must be taken before plane 5 is replaced, so that it keeps the 500-unit far
        // plane while the culling planes stop at z = 150.
        for (int i = 0; i < 6; ++i)
            p.shadowCullingPlanesCopy[i] = p.shadowCullingPlanes[i];
        p.shadowCullingPlanes[5].SetNormalAndPosition(Vector3f(0, 0, -1), Vector3f(0, 2, 150));
        SetupShadowCullData(p, false, nullptr, 0, nullptr, true, data, 150.0f);
        scene.sceneMask = kDefaultSceneCullingMask;
        for (int l = 0; l < 2; ++l)
        {
            lights[l] = ZERUZ_NEW(SharedLightData, kMemTempJobAlloc, kMemTempJobAlloc);
            lights[l]->m_CullingMask.m_Bits = ~0u;
        }
        lights[0]->m_Type = kLightDirectional;
        const Vector3f f = Normalize(Vector3f(0.3f, -0.8f, 0.5f));
        // Normalised because up and f are not perpendicular, so their cross product is shorter
        // than one. Cross(f, side) then needs no scaling.
        const Vector3f side = Normalize(Cross(Vector3f(0, 1, 0), f));
        lights[0]->m_LocalToWorld.SetPositionAndAxes(Vector3f(0, 0, 0), side, Cross(f, side), f);
        lights[1]->m_Type = kLightPoint;
        lights[1]->m_Range = 60.0f;
        lights[1]->m_LocalToWorld.SetTranslate(Vector3f(10, 5, 60));
    }
};

ShadowBenchScene& GetShadowBenchScene()
{
    static ShadowBenchScene s_Scene;
    return s_Scene;
}

void BM_ShadowCasterCullEngine(benchmark::State& state)
{
    ShadowBenchScene& s = GetShadowBenchScene();
    const int light = static_cast<int>(state.range(0));
    const int workers = static_cast<int>(state.range(1));
    CreateJobQueue("ShadowBench", "Worker", workers);
    // Only group 0 is given nodes, which is why the caster count is read from visible[0].
    SceneNodeGroup groups[kSceneListCount];
    groups[0].source = SceneNodeSource{s.bounds.data(), s.nodes.data(), kShadowBenchNodes};
    ShadowCasterCullingInput input;
    input.cullData = &s.data;
    input.groups = groups;
    input.sceneParameters = &s.scene;
    int32_t casters = 0;
    for (auto _ : state)
    {
        ShadowCasterCullingLight culled;
        culled.light = s.lights[light];
        // The order matters: the count may be read only after the wait, when the jobs are done,
        // and before the release gives the result up.
        CullShadowCastersForLights(input, &culled, 1);
        WaitShadowCasterCulling(culled);
        casters = culled.visible[0].size;
        ReleaseShadowCasterCulling(culled);
    }
    DestroyJobQueue();
    state.counters["casters"] = casters;
    state.SetItemsProcessed(state.iterations() * kShadowBenchNodes);
}
// Six runs, two lights by three worker counts. Wall time is used because the main thread's CPU
// time would leave out work done on the workers.
BENCHMARK(BM_ShadowCasterCullEngine)->ArgNames({"light", "workers"})->ArgsProduct({{0, 1}, {1, 2, 4}})->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same admission, caster planes and light sphere, one node and one
// plane at a time, with the survivors' bounds.
void BM_ShadowCasterCullScalarLoop(benchmark::State& state)
{
    ShadowBenchScene& s = GetShadowBenchScene();
    const SharedLightData& l = *s.lights[state.range(0)];
    const bool directional = l.m_Type == kLightDirectional;
    Plane planes[kMaxShadowCasterPlanes];
    // A directional light passes its unit direction here, a point light its position.
    const int count = BuildShadowCasterCullingPlanes(false, s.data.shadowFrustumPlanes, s.data.shadowClipToWorld, s.data.cameraPosition, l.m_Type,
                                                     directional ? Normalize(l.m_LocalToWorld.GetAxisZ()) : l.m_LocalToWorld.GetPosition(), 1.0f,
                                                     s.data.shadowDistance / s.data.shadowCullingFar, 0, planes);
    // Room for every node, so out[n++] stays in range even if nothing is culled.
    std::vector<int32_t> out(kShadowBenchNodes);
    int32_t casters = 0;
    const Vector3f centre = l.m_LocalToWorld.GetPosition();
    for (auto _ : state)
    {
        int32_t n = 0;
        MinMaxAABB box;
        for (int i = 0; i < kShadowBenchNodes; ++i)
        {
            const RendererSceneNode& node = s.nodes[static_cast<size_t>(i)];
            const AABB& b = s.bounds[static_cast<size_t>(i)];
            if (((s.data.cullingMask >> node.layer) & 1u) == 0 || (node.sceneHandle & s.scene.sceneMask) == 0 || node.renderer == nullptr ||
                node.GetCastShadowsMode() == 0 || ((l.m_CullingMask.m_Bits >> node.layer) & 1u) == 0)
                continue;
            bool inside = true;
            // Stops at the first plane that rejects the box, so a culled node often costs fewer
            // than count tests.
            for (int p = 0; p < count && inside; ++p)
                inside = IntersectAABBPlaneBounds(b, planes[p]);
            // The sphere test runs only for the point light, and only on boxes that passed every
            // plane.
            if (!inside || (!directional && !IntersectAABBSphere(b, centre, l.m_Range)))
                continue;
            out[static_cast<size_t>(n++)] = i;
            box.Encapsulate(MinMaxAABB(b));
        }
        casters = n;
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(box);
    }
    state.counters["casters"] = casters;
    state.SetItemsProcessed(state.iterations() * kShadowBenchNodes);
}
BENCHMARK(BM_ShadowCasterCullScalarLoop)->ArgName("light")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();

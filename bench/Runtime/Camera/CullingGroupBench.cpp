// Culling-group sphere tests (visibility and three distance bands) for
// 10,000 spheres, scheduled on 1 and on 4 workers, beside a plain scalar
// loop making the same plane and band tests into the same state bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Measures sphere culling through an enabled CullingGroup run on job workers against one plain
// loop on the calling thread. Both take their spheres, planes and distances from a scene built
// once on first use. The group keeps its own state bytes, and the loop writes to the scene's
// array. The job queue exists only for the length of one job benchmark, so each worker count gets
// a fresh one.
constexpr int kGroupBenchSpheres = 10000;
// Kept in ascending order: the scalar loop takes the number of distances passed as the band, and
// passing the last one also hides the sphere.
const float kGroupBenchDistances[3] = {10, 30, 60};

struct GroupBenchScene
{
    GroupBenchScene()
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterRenderTextureClass();
        RegisterCameraClass();
        InitializeObjectModel();
        GameObject* go = CreateGameObjectWithHideFlags("Bench Camera", true, 0, {"Transform", "Camera"});
        // Only the instance ID is kept. The same ID is given to the group as its target and to the
        // culling call as the current camera, so the two match.
        camera = go->QueryComponent<Camera>()->GetInstanceID();
        std::mt19937 rng(98);
        std::uniform_real_distribution<float> pos(-40.0f, 100.0f), radius(0.0f, 4.0f);
        for (int i = 0; i < kGroupBenchSpheres; ++i)
            spheres.push_back(CullingGroupSphere{pos(rng) * 0.5f, pos(rng) * 0.3f, pos(rng), radius(rng)});
        // A point is inside where normal dot point plus distance is not negative, so these planes
        // bound x to -20..20, y to -15..15 and z to 1..80. The spheres spread past those limits,
        // which yields both visible and hidden ones.
        const Plane planes[6] = {{Vector3f(1, 0, 0), 20}, {Vector3f(-1, 0, 0), 20}, {Vector3f(0, 1, 0), 15},
                                 {Vector3f(0, -1, 0), 15}, {Vector3f(0, 0, 1), -1}, {Vector3f(0, 0, -1), 80}};
        for (int i = 0; i < 6; ++i)
            view.cullingPlanes[i] = planes[i];
        view.cullingPlaneCount = 6;
        states.assign(kGroupBenchSpheres, 0);
    }
    int32_t camera = 0;
    std::vector<CullingGroupSphere> spheres;
    std::vector<uint8_t> states;
    CullingParameters view;
};

GroupBenchScene& GroupScene()
{
    static GroupBenchScene s_Scene;
    return s_Scene;
}

// Drops the events it receives, so no listener's work enters the timing.
void IgnoreGroupEvents(CullingGroup&, const CullingGroupEvent*, int) {}

void BM_CullingGroupJobs(benchmark::State& state)
{
    GroupBenchScene& s = GroupScene();
    CreateJobQueue("Job", "Worker", int(state.range(0)));
    SetCullingGroupEventSink(&IgnoreGroupEvents);
    CullingGroup group;
    group.SetBoundingSpheres(s.spheres.data(), kGroupBenchSpheres);
    group.SetBoundingDistances(kGroupBenchDistances, 3);
    group.SetTargetCamera(s.camera);
    // Enabled only once spheres, distances and camera are set, and disabled again before the sink
    // is cleared and the queue destroyed.
    group.SetEnabled(true);
    for (auto _ : state)
    {
        CullCullingGroups(GetCullingGroups(), s.view, s.camera, nullptr, JobWaitHandle());
        benchmark::DoNotOptimize(group.GetStateBytes());
    }
    group.SetEnabled(false);
    SetCullingGroupEventSink(nullptr);
    DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kGroupBenchSpheres);
}
BENCHMARK(BM_CullingGroupJobs)->Arg(1)->Arg(4)->UseRealTime();

// The same tests in one plain loop, without jobs or events.
void BM_CullingGroupScalarLoop(benchmark::State& state)
{
    GroupBenchScene& s = GroupScene();
    for (auto _ : state)
    {
        for (int i = 0; i < kGroupBenchSpheres; ++i)
        {
            const CullingGroupSphere& sp = s.spheres[size_t(i)];
            const float q = sp.x * sp.x + sp.y * sp.y + sp.z * sp.z;
            int band = 0;
            // Comparing squares avoids a square root and is valid because both sides are
            // non-negative. A sphere 35 from the origin with radius 2 is beyond 12 and 32 but not
            // 62, so its band is 2.
            for (float d : kGroupBenchDistances)
                band += q > (sp.radius + d) * (sp.radius + d) ? 1 : 0;
            bool inside = true;
            for (int p = 0; p < s.view.cullingPlaneCount; ++p)
            {
                const Plane& pl = s.view.cullingPlanes[p];
                // A sphere counts as inside until it lies wholly behind a plane. At x 22 the
                // second plane gives -2, which passes for radius 3 and fails for radius 1. There
                // is no early exit, so each sphere pays for all planes.
                inside &= pl.normal.x * sp.x + pl.normal.y * sp.y + pl.normal.z * sp.z + pl.distance >= -sp.radius;
            }
            if (band >= 3)
                inside = false;
            // The low bits hold the band and the top bit visibility: band 2 and inside gives 0x82,
            // while band 3 gives 0x03 whatever the planes said.
            s.states[size_t(i)] = uint8_t(band | (inside ? 0x80 : 0));
        }
        benchmark::DoNotOptimize(s.states.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGroupBenchSpheres);
}
BENCHMARK(BM_CullingGroupScalarLoop)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();

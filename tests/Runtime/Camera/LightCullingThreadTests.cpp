// Light culling and per-node light lists give the same output at 1 and 4
// workers, and match a plain single-threaded pass, over seeded random
// light sets (local and directional lights in a frustum-like view).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Camera/ReflectionProbeCulling.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/Runtime/Camera/LightCullingTestSupport.h"

namespace
{
// Builds seeded random scenes of lights, render nodes and reflection probes, and compares light
// culling and per-node list building across runs. RunLightCulling drives the code under test. Its
// first run has no job queue made by the test, is checked against brute-force lists, and then
// serves as the reference for the runs with 1 and 4 workers. The runs share the same light
// objects, which the scene keeps referenced until it is destroyed. A scene must stay where it was
// constructed, because its view refers to its own planes array.
struct RandomLightScene
{
    explicit RandomLightScene(uint32_t seed)
    {
        // One generator feeds the whole scene, so adding, removing or moving a draw changes the
        // later values that a given seed produces.
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> pos(-60.0f, 60.0f), range(0.5f, 12.0f), unit(0.0f, 1.0f);
        for (int i = 0; i < 3; ++i)
        {
            SharedLightData* d = lightcull::NewLightData(kLightDirectional, Vector3f(0, 0, 0), 1.0f, 0.5f + unit(rng));
            d->m_RenderMode = static_cast<int32_t>(rng() % 3u);
            gathered.directional.push_back(d);
        }
        for (int i = 0; i < 300; ++i)
        {
            const int type = (rng() & 1u) != 0 ? kLightSpot : kLightPoint;
            SharedLightData* d = lightcull::NewLightData(type, Vector3f(pos(rng), pos(rng) * 0.5f, pos(rng)), range(rng), 0.2f + unit(rng));
            d->m_RenderMode = static_cast<int32_t>(rng() % 3u);
            // Setting bit 0 keeps the mask from ever being empty; the other bits stay random.
            d->m_CullingMask.m_Bits = rng() | 1u;
            gathered.local.push_back(d);
        }
        for (int i = 0; i < 2500; ++i)
        {
            RenderNode n = lightcull::NodeAt(Vector3f(pos(rng), pos(rng) * 0.5f, pos(rng)), 0.25f + unit(rng) * 2.0f);
            n.layer = static_cast<int32_t>(rng() % 32u);
            n.flags = (rng() % 3u) << 13;
            n.probeSamplingBounds = n.worldAABB;
            // About one node in eight names a forced probe from 0 to 59 while the scene has 50
            // probes, so indices past the end of the list occur too. The -1 turns unsigned inside
            // the conditional, and the cast to int16_t brings it back to -1.
            n.forcedReflectionProbe = static_cast<int16_t>(rng() % 8u == 0 ? rng() % 60u : -1);
            nodes.push_back(n);
        }
        for (int i = 0; i < 50; ++i)
        {
            VisibleReflectionProbe p;
            p.probeIndex = i;
            p.worldBounds = AABB{Vector3f(pos(rng), pos(rng) * 0.5f, pos(rng)), Vector3f(range(rng), range(rng), range(rng))};
            probes.push_back(p);
        }
        // A box view: |x| <= 40, |y| <= 20, 0 <= z <= 50, with a tilted side.
        planes[0] = Plane{Vector3f(1, 0, 0), 40.0f};
        planes[1] = Plane{Vector3f(-1, 0, 0), 40.0f};
        planes[2] = Plane{Vector3f(0, 1, 0), 20.0f};
        planes[3] = Plane{Vector3f(0, -1, 0), 20.0f};
        planes[4] = Plane{Vector3f(0, 0, 1), 0.0f};
        // Normalising (0.3, 0, -1) divides by about 1.044, so the inside is z <= 0.3x + 52.2: up
        // to about 64.2 at x = 40 and 40.2 at x = -40.
        planes[5] = Plane{Normalize(Vector3f(0.3f, 0, -1)), 50.0f};
        view.planes = planes;
        view.planeCount = 6;
        view.viewPlane = Plane{Vector3f(0, 0, 1), 0.0f};
        view.farDistance = 50.0f;
        view.shadowDistance = 30.0f;
        // Looking along +z like the planes.
        view.worldToClip[0].SetPerspective(60.0f, 1.5f, 0.3f, 50.0f);
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, 1, -1));
        // Multiplying on the right applies the flip before the projection, which looks along -z: a
        // point at world z = 10 reaches it as z = -10.
        view.worldToClip[0] *= flip;
    }
    ~RandomLightScene()
    {
        for (SharedLightData* d : gathered.local)
            d->Release();
        for (SharedLightData* d : gathered.directional)
            d->Release();
    }
    // A gathered set with one more reference per local light for the cull.
    GatheredLights Gather() const
    {
        // The copy holds the same light pointers, not new lights, which lets ExpectSameLights
        // compare lightData addresses between runs.
        GatheredLights g = gathered;
        for (SharedLightData* d : g.local)
            d->AddRef();
        return g;
    }
    GatheredLights gathered;
    std::vector<RenderNode> nodes;
    std::vector<VisibleReflectionProbe> probes;
    Plane planes[6];
    LightCullingView view;
};

struct CullOutput
{
    VisibleLights lights;
    PerObjectLightLists lists;
};

void RunLightCulling(const RandomLightScene& scene, CullOutput& out)
{
    GatheredLights g = scene.Gather();
    CullLightData(scene.view, g, out.lights);
    PerObjectLightsInput input;
    input.nodes = scene.nodes.data();
    input.nodeCount = static_cast<int32_t>(scene.nodes.size());
    // The lists are built from out.lights by address, so out must stay in place until the waits
    // below are over.
    input.lights = &out.lights;
    SchedulePerObjectLights(input, out.lists);
    SchedulePerObjectProbes(scene.nodes.data(), static_cast<int>(scene.nodes.size()), scene.probes, out.lists);
    // Both waits come before the return, since a running job may still use the nodes, the probes
    // or out. A null handle leaves nothing to wait for.
    if (!out.lists.lightJob.IsNull())
        WaitForJobAndClear(out.lists.lightJob);
    if (!out.lists.probeJob.IsNull())
        WaitForJobAndClear(out.lists.probeJob);
}

// A failed ASSERT returns from this helper only, so the caller still goes on to compare the lists.
// The size check guards the indexing in the loop, and floats are compared exactly because the
// worker count must not change a single bit of the result.
void ExpectSameLights(const VisibleLights& a, const VisibleLights& b, const char* what)
{
    ASSERT_EQ(a.lights.size(), b.lights.size()) << what;
    EXPECT_EQ(a.hasMainLight, b.hasMainLight) << what;
    EXPECT_EQ(a.visibleSpotCount, b.visibleSpotCount) << what;
    EXPECT_EQ(a.fadingPointCount, b.fadingPointCount) << what;
    for (size_t i = 0; i < a.lights.size(); ++i)
    {
        const VisibleLight& x = a.lights[i];
        const VisibleLight& y = b.lights[i];
        EXPECT_EQ(x.lightData, y.lightData) << what << " light " << i;
        EXPECT_EQ(x.fade, y.fade) << what << " light " << i;
        EXPECT_EQ(x.visible, y.visible) << what << " light " << i;
        EXPECT_EQ(x.shadowed, y.shadowed) << what << " light " << i;
        EXPECT_EQ(x.screenRects[0].x, y.screenRects[0].x) << what << " light " << i;
        EXPECT_EQ(x.screenRects[0].width, y.screenRects[0].width) << what << " light " << i;
    }
}

TEST(LightCullingThreads, SameLightsAndNodeListsAtOneAndFourWorkers)
{
    std::vector<uint32_t> seeds{20261218u, 5u};
    // The third seed is drawn at run time. The trace prints it, so a failing scene can be built
    // again by adding that seed to the list.
    seeds.push_back(std::random_device{}());
    for (uint32_t seed : seeds)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const RandomLightScene scene(seed);
        CullOutput inline_;
        RunLightCulling(scene, inline_);
        // These floors stop the comparisons from passing on a nearly empty scene. The last one
        // asks for more pairs than the 2500 nodes, which is more than one light per node on
        // average.
        ASSERT_GT(inline_.lights.visiblePointCount + inline_.lights.visibleSpotCount, 20u);
        ASSERT_GT(inline_.lights.fadingPointCount + inline_.lights.fadingSpotCount, 0u);
        ASSERT_GT(inline_.lists.pairs.size(), scene.nodes.size());

        // The plain loop: every node against every light, sorted the same way.
        const VisibleLights& lights = inline_.lights;
        // Not reset per node, so pairs must hold the nodes' lists back to back in node order.
        size_t k = 0;
        for (size_t n = 0; n < scene.nodes.size(); ++n)
        {
            std::vector<LightIndexAndImportance> expected;
            for (int l = 0; l < static_cast<int>(lights.lights.size()); ++l)
                if (LightAffectsNode(lights, l, scene.nodes[n]))
                    expected.push_back({l, LightImportanceAtPoint(lights.lights[static_cast<size_t>(l)], scene.nodes[n].worldAABB.center)});
            // Stability keeps equal importances in ascending light index, and the built lists must
            // break ties the same way: importances 2, 5, 5 for lights 0, 1, 2 give the order 1, 2,
            // 0.
            std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.importance > b.importance; });
            ASSERT_EQ(inline_.lists.End(static_cast<int>(n)) - inline_.lists.Begin(static_cast<int>(n)), expected.size()) << "node " << n;
            for (const LightIndexAndImportance& e : expected)
            {
                EXPECT_EQ(inline_.lists.pairs[k].index, e.index) << "node " << n;
                ++k;
            }
        }

        PerObjectLightLists plainProbes;
        BuildPerObjectProbes(scene.nodes.data(), static_cast<int>(scene.nodes.size()), scene.probes, plainProbes);
        ASSERT_GT(plainProbes.probeIndices.size(), 100u);
        EXPECT_EQ(inline_.lists.probeOffsets, plainProbes.probeOffsets);
        EXPECT_EQ(inline_.lists.probeIndices, plainProbes.probeIndices);

        for (int workers : {1, 4})
        {
            // The queue exists only around the run. RunLightCulling has waited for its jobs before
            // DestroyJobQueue is called, and the next worker count starts with a new queue.
            CreateJobQueue("LightCull", "Worker", workers);
            CullOutput got;
            RunLightCulling(scene, got);
            DestroyJobQueue();
            const char* what = workers == 1 ? "1 worker" : "4 workers";
            ExpectSameLights(got.lights, inline_.lights, what);
            ASSERT_EQ(got.lists.offsets, inline_.lists.offsets) << what;
            EXPECT_EQ(got.lists.probeOffsets, plainProbes.probeOffsets) << what;
            EXPECT_EQ(got.lists.probeIndices, plainProbes.probeIndices) << what;
            // Equal sizes are needed before both arrays are indexed. Importance is compared here
            // as well; the plain loop used it only for ordering.
            ASSERT_EQ(got.lists.pairs.size(), inline_.lists.pairs.size()) << what;
            for (size_t i = 0; i < got.lists.pairs.size(); ++i)
            {
                EXPECT_EQ(got.lists.pairs[i].index, inline_.lists.pairs[i].index) << what << " pair " << i;
                EXPECT_EQ(got.lists.pairs[i].importance, inline_.lists.pairs[i].importance) << what << " pair " << i;
            }
        }
    }
}
} // namespace

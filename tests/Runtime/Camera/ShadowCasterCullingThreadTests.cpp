// Caster culling of seeded scenes on the job system: the same caster lists
// and bounds with no workers, 1, 4 and 8 workers, equal to a plain pass of
// the same tests, split into the expected block jobs.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Camera/CullingTests.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "tests/Runtime/Camera/ShadowCullingTestSupport.h"

namespace
{
// Runs culling first without a job queue and uses that result as the reference for runs with
// workers. RunCasterCulling and RunShadowMapJob each schedule the work, wait for it, copy the
// results into plain vectors and then release the job data, so a queue can be destroyed before the
// comparison. PlainCasterPass repeats the caster tests in a simple loop as an independent check.
// The shadow map test at the end builds on the same lights and scenes, handing the caster culling
// on to the cascade job.
struct CasterLights
{
    CasterLights()
    {
        directional = ZERUZ_NEW(SharedLightData, kMemTempJobAlloc, kMemTempJobAlloc);
        directional->m_Type = kLightDirectional;
        directional->m_CullingMask.m_Bits = ~(1u << 3);
        // The third axis is the light's direction, normalised from (0.3, -0.8, 0.6);
        // PlainCasterPass reads it back through GetAxisZ.
        directional->m_LocalToWorld.SetPositionAndAxes(Vector3f(0, 0, 0), Normalize(Cross(Vector3f(0, 1, 0), Normalize(Vector3f(0.3f, -0.8f, 0.6f)))),
                                                       Vector3f(0, 1, 0), Normalize(Vector3f(0.3f, -0.8f, 0.6f)));
        point = ZERUZ_NEW(SharedLightData, kMemTempJobAlloc, kMemTempJobAlloc);
        point->m_Type = kLightPoint;
        point->m_Range = 30.0f;
        point->m_CullingMask.m_Bits = ~0u;
        point->m_LocalToWorld.SetTranslate(Vector3f(10, 5, 20));
        // This is the hand-written inverse of the translation above, so the two must be changed
        // together.
        point->m_WorldToLocal.SetTranslate(Vector3f(-10, -5, -20));
    }
    ~CasterLights()
    {
        // Gives up the references taken at construction. The run helpers wait for their jobs
        // before returning, so no job still reads the lights at this point.
        directional->Release();
        point->Release();
    }
    SharedLightData* directional;
    SharedLightData* point;
};

// The first index is the light, 0 directional and 1 point; the second is the node list. Everything
// is a copy, independent of the job data it came from.
struct CasterRun
{
    std::vector<int32_t> lists[2][kSceneListCount];
    MinMaxAABB bounds[2];
    int32_t jobs[2][kSceneListCount] = {};
};

// Two node lists of the scene, culled for both lights.
void RunCasterCulling(const shadowtest::CasterScene& a, const shadowtest::CasterScene& b, const ShadowCullData& data, const CasterLights& lights,
                      CasterRun& out)
{
    SceneNodeGroup groups[kSceneListCount];
    // The groups borrow the arrays of both scenes, which must stay alive and unchanged until the
    // wait below. Groups after the second keep their empty default and yield no jobs.
    groups[0].source = SceneNodeSource{a.bounds.data(), a.nodes.data(), static_cast<int32_t>(a.nodes.size())};
    groups[1].source = SceneNodeSource{b.bounds.data(), b.nodes.data(), static_cast<int32_t>(b.nodes.size())};
    CullingParameters scene;
    scene.sceneMask = kDefaultSceneCullingMask;
    ShadowCasterCullingInput input;
    input.cullData = &data;
    input.groups = groups;
    input.sceneParameters = &scene;
    ShadowCasterCullingLight culled[2];
    culled[0].light = lights.directional;
    culled[1].light = lights.point;
    CullShadowCastersForLights(input, culled, 2);
    for (int l = 0; l < 2; ++l)
    {
        // The lists and bounds may be read only after this wait, since the worker threads fill
        // them.
        WaitShadowCasterCulling(culled[l]);
        for (int j = 0; j < kSceneListCount; ++j)
        {
            // Copied before ReleaseShadowCasterCulling, which ends the use of the index storage.
            out.lists[l][j].assign(culled[l].visible[j].indices, culled[l].visible[j].indices + culled[l].visible[j].size);
            out.jobs[l][j] = culled[l].jobCount[j];
        }
        out.bounds[l] = culled[l].casterBounds;
        ReleaseShadowCasterCulling(culled[l]);
    }
}

// The same tests one node at a time.
std::vector<int32_t> PlainCasterPass(const shadowtest::CasterScene& s, const ShadowCullData& data, const SharedLightData& light)
{
    // A directional light hands its direction to the plane builder, a point light its position.
    // The remaining arguments have to describe the same volume that the jobs cull against,
    // otherwise the two passes drift apart.
    const bool directional = light.m_Type == kLightDirectional;
    Plane planes[kMaxShadowCasterPlanes];
    const int count = BuildShadowCasterCullingPlanes(false, data.shadowFrustumPlanes, data.shadowClipToWorld, data.cameraPosition, light.m_Type,
                                                     directional ? Normalize(light.m_LocalToWorld.GetAxisZ()) : light.m_LocalToWorld.GetPosition(), 1.0f,
                                                     data.shadowDistance / data.shadowCullingFar, 0, planes);
    std::vector<int32_t> out;
    for (size_t i = 0; i < s.nodes.size(); ++i)
    {
        const RendererSceneNode& n = s.nodes[i];
        const AABB& box = s.bounds[i];
        // A node needs a cast mode other than 0, its layer bit in the light's mask and a box that
        // touches the plane volume. Layer 3, for example, is cleared in the directional mask, so
        // its nodes cast for the point light alone.
        if (n.GetCastShadowsMode() == 0 || ((light.m_CullingMask.m_Bits >> n.layer) & 1u) == 0 || !IntersectAABBPlanes(box, planes, count))
            continue;
        // The range sphere applies to the point light only, as a directional light has no position
        // to measure from.
        if (!directional && !IntersectAABBSphere(box, light.m_LocalToWorld.GetPosition(), light.m_Range))
            continue;
        // Indices come out in ascending order, so comparing the vectors also checks the order of
        // the jobs' output, not just its content.
        out.push_back(static_cast<int32_t>(i));
    }
    return out;
}

TEST(ShadowCasterCullingJobs, SameCastersAtAnyWorkerCountAsAPlainPass)
{
    const CameraCullingParameters camera = shadowtest::LookAlongZ(Vector3f(0, 2, -30), 60.0f, 0.3f, 150.0f, 60.0f);
    ShadowCullData data;
    SetupShadowCullData(camera, false, nullptr, 0, nullptr, true, data, 60.0f);
    CasterLights lights;
    for (uint32_t seed : {3u, 11u})
    {
        // The second scene uses another seed, so mixing up the two lists would show. With 9000 and
        // 300 nodes, the lists also differ widely in size.
        const shadowtest::CasterScene a(seed, 9000), b(seed + 100, 300);
        // No queue exists yet, so this run does the culling without workers.
        CasterRun inline_;
        RunCasterCulling(a, b, data, lights, inline_);
        const std::vector<int32_t> expected[2] = {PlainCasterPass(a, data, *lights.directional), PlainCasterPass(a, data, *lights.point)};
        for (int l = 0; l < 2; ++l)
        {
            EXPECT_EQ(inline_.lists[l][0], expected[l]) << "light " << l;
            EXPECT_EQ(inline_.lists[l][1], (l == 0 ? PlainCasterPass(b, data, *lights.directional) : PlainCasterPass(b, data, *lights.point)));
            // Two empty lists would compare equal and prove nothing, so the scene must really
            // produce casters for each light.
            ASSERT_FALSE(expected[l].empty());
            // A light has one caster box across its node lists, so the expected box grows over the
            // casters of both scenes. It uses their full bounds, not just the centres.
            MinMaxAABB box;
            for (int32_t i : expected[l])
                box.Encapsulate(MinMaxAABB(a.bounds[static_cast<size_t>(i)]));
            for (int32_t i : inline_.lists[l][1])
                box.Encapsulate(MinMaxAABB(b.bounds[static_cast<size_t>(i)]));
            EXPECT_EQ(inline_.bounds[l].min, box.min);
            EXPECT_EQ(inline_.bounds[l].max, box.max);
        }
        // The point light reaches only part of what the directional one does.
        EXPECT_LT(expected[1].size(), a.nodes.size() / 2);
        for (int workers : {1, 4})
        {
            // Each worker count gets its own queue. It is destroyed right after the run, which
            // leaves no queue behind for the next round or for another test's run without workers.
            CreateJobQueue("ShadowCull", "Worker", workers);
            CasterRun got;
            RunCasterCulling(a, b, data, lights, got);
            DestroyJobQueue();
            for (int l = 0; l < 2; ++l)
            {
                for (int j = 0; j < kSceneListCount; ++j)
                    EXPECT_EQ(got.lists[l][j], inline_.lists[l][j]) << workers << " workers, light " << l << ", list " << j;
                // Exact equality is fair here: the box is built from minima and maxima, which do
                // not depend on the order in which blocks are merged.
                EXPECT_EQ(got.bounds[l].min, inline_.bounds[l].min);
                EXPECT_EQ(got.bounds[l].max, inline_.bounds[l].max);
            }
        }
    }
}

TEST(ShadowCasterCullingJobs, BlockJobsPerListFollowTheRendererCount)
{
    const CameraCullingParameters camera = shadowtest::LookAlongZ(Vector3f(0, 2, -30), 60.0f, 0.3f, 150.0f, 60.0f);
    ShadowCullData data;
    SetupShadowCullData(camera, false, nullptr, 0, nullptr, true, data, 60.0f);
    CasterLights lights;
    // The two sizes give 2 and 16 block jobs. The small list also gives 2 for the point light, as
    // the split follows the number of nodes and not how many of them survive.
    const shadowtest::CasterScene small(5, 5000), large(6, 100000);
    CreateJobQueue("ShadowCull", "Worker", 8);
    CasterRun got;
    RunCasterCulling(small, large, data, lights, got);
    DestroyJobQueue();
    EXPECT_EQ(got.jobs[0][0], 2);
    EXPECT_EQ(got.jobs[0][1], 16);
    EXPECT_EQ(got.jobs[1][0], 2);
    // The third group was never filled, so it has no job at all.
    EXPECT_EQ(got.jobs[0][2], 0);
    // Checks one list per light, crossing the small scene with the directional light and the large
    // one with the point light, so the job split is shown to lose no caster.
    EXPECT_EQ(got.lists[0][0], PlainCasterPass(small, data, *lights.directional));
    EXPECT_EQ(got.lists[1][1], PlainCasterPass(large, data, *lights.point));

    // Without any renderer nothing is scheduled and nothing is found.
    const shadowtest::CasterScene none(7, 0);
    // This run follows DestroyJobQueue, and the empty scene must leave the bounds in their empty
    // state rather than as a box at the origin.
    CasterRun empty;
    RunCasterCulling(none, none, data, lights, empty);
    EXPECT_EQ(empty.jobs[0][0], 0);
    EXPECT_TRUE(empty.lists[0][0].empty());
    EXPECT_TRUE(empty.bounds[0].IsEmpty());
}
} // namespace

#include "Runtime/Camera/ShadowMapJob.h"

namespace
{
// Keeps copies of what the job header holds, because the header is released before the comparison.
// The receiver lists are indexed by split up to kMaxShadowSplits, so that constant must not exceed
// 4.
struct ShadowMapRun
{
    std::vector<ShadowCasterCandidate> casters;
    std::vector<uint8_t> masks;
    Matrix4x4f worldToShadow[kMaxShadowSplits];
    std::vector<int32_t> receiverLists[4];
};

// Returns nothing and writes to out, as ASSERT_NE can only be used in a void function. If it
// fails, out stays empty and the caller's check on casters reports it.
void RunShadowMapJob(const shadowtest::CasterScene& scene, const ShadowCullData& data, SharedLightData* light, ShadowMapRun& out)
{
    SceneNodeGroup groups[kSceneListCount];
    groups[0].source = SceneNodeSource{scene.bounds.data(), scene.nodes.data(), static_cast<int32_t>(scene.nodes.size())};
    CullingParameters sceneParameters;
    sceneParameters.sceneMask = kDefaultSceneCullingMask;
    ShadowCasterCullingInput input;
    input.cullData = &data;
    input.groups = groups;
    input.sceneParameters = &sceneParameters;
    ShadowCasterCullingLight culled;
    culled.light = light;
    // The shadow map job receives a pointer to this culling result without a wait in between;
    // culled therefore has to stay in place until that job is done.
    CullShadowCastersForLights(input, &culled, 1);
    ShadowMapJobInput job;
    job.cullData = &data;
    job.light = light;
    job.casterCulling = &culled;
    job.groups = groups;
    job.receiverBounds = MinMaxAABB(Vector3f(-100, -30, -100), Vector3f(100, 30, 100));
    // Takes boxes 0, 7, 14 up to 273 as receivers, so the scene needs at least 274 nodes.
    for (size_t i = 0; i < 40; ++i)
        job.receivers.push_back(scene.bounds[i * 7]);
    ShadowMapSettings settings;
    settings.shadowCascades = 4;
    ShadowMapJobHeader* h = PrepareShadowMapJob(job, settings);
    ASSERT_NE(h, nullptr);
    // The header's casters, masks, matrices and receiver lists are complete only after this wait.
    WaitShadowMapJob(*h);
    out.casters = h->casters;
    out.masks = h->casterSplitMasks;
    for (int k = 0; k < kMaxShadowSplits; ++k)
    {
        out.worldToShadow[k] = h->worldToShadow[k];
        out.receiverLists[k] = h->receiverSplitLists[k];
    }
    // The header goes first and the caster culling after it, since the job was given a pointer to
    // that culling.
    h->Release();
    ReleaseShadowCasterCulling(culled);
}

TEST(ShadowMapJobs, CascadesAndSplitMasksMatchAtAnyWorkerCount)
{
    const CameraCullingParameters camera = shadowtest::LookAlongZ(Vector3f(0, 2, -30), 60.0f, 0.3f, 150.0f, 60.0f);
    ShadowCullData data;
    SetupShadowCullData(camera, false, nullptr, 0, nullptr, true, data, 60.0f);
    data.viewportWidth = 800.0f;
    data.viewportHeight = 600.0f;
    CasterLights lights;
    const shadowtest::CasterScene scene(21, 6000);
    ShadowMapRun inline_;
    RunShadowMapJob(scene, data, lights.directional, inline_);
    ASSERT_FALSE(inline_.casters.empty());
    // Casters reach some cascades and not others.
    int reachSome = 0;
    // A mask has one bit per cascade, with 0xF meaning all four. Counting values between 1 and 14
    // shows that casters are really sorted by cascade; if each mask were 0 or 0xF, the comparisons
    // below would say little.
    for (uint8_t m : inline_.masks)
        reachSome += m != 0 && m != 0xF;
    EXPECT_GT(reachSome, 0);
    for (int workers : {1, 4})
    {
        CreateJobQueue("ShadowMap", "Worker", workers);
        ShadowMapRun got;
        RunShadowMapJob(scene, data, lights.directional, got);
        DestroyJobQueue();
        // Stops here on different sizes, because the loop below indexes both vectors with the same
        // counter.
        ASSERT_EQ(got.casters.size(), inline_.casters.size()) << workers;
        for (size_t i = 0; i < got.casters.size(); ++i)
            EXPECT_EQ(got.casters[i].index, inline_.casters[i].index);
        EXPECT_EQ(got.masks, inline_.masks) << workers;
        for (int k = 0; k < kMaxShadowSplits; ++k)
        {
            // The tolerance of 0 asks for equal matrices, so the number of workers may not change
            // even the rounding.
            EXPECT_TRUE(CompareApproximately(got.worldToShadow[k], inline_.worldToShadow[k], 0.0f)) << k;
            EXPECT_EQ(got.receiverLists[k], inline_.receiverLists[k]) << k;
        }
    }
}
} // namespace

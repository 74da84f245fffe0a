// Seeded random scenes culled by the camera stages and turned into render
// nodes at 1, 2, 4 and 7 workers: the visible lists, the visibility-callback
// lists and the node queue must be the same at every worker count and equal
// to a brute-force cull of the same nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Camera/CullingStages.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "tests/Runtime/Camera/CullingTestSupport.h"

using culltest::SceneTestRenderer;

namespace
{
// One scene list as two parallel vectors: entry i of bounds belongs to entry i of nodes, so both
// must grow together.
struct OracleGroup
{
    std::vector<RendererSceneNode> nodes;
    std::vector<AABB> bounds;
    // Lends raw pointers into both vectors, so they stay valid only while neither vector is
    // resized. The scene constructor finishes filling them before anyone asks for a source.
    SceneNodeSource Source() const { return SceneNodeSource{bounds.data(), nodes.data(), static_cast<int32_t>(nodes.size())}; }
};

// A random scene with the culling parameters to view it. It must stay where it was constructed:
// params.lodData points at its own lod member, which in turn points into lodMasks.
struct OracleScene
{
    // Held by unique_ptr so that the renderers keep their addresses while the vector grows, as the
    // nodes store raw pointers to them.
    std::vector<std::unique_ptr<SceneTestRenderer>> renderers;
    OracleGroup groups[2];  // the dynamic part and the transient list
    std::vector<uint8_t> lodMasks;
    LODVisibilityData lod;
    CullingParameters params;

    explicit OracleScene(uint32_t seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> pos(-60.0f, 60.0f), ext(0.0f, 4.0f), unit(-1.0f, 1.0f);
        lodMasks.resize(17);
        // Each group gets exactly one active level out of three, for example a draw of 2 gives
        // mask 4. A LOD node also carries a single bit, so it passes only if the two levels agree.
        for (uint8_t& m : lodMasks)
            m = static_cast<uint8_t>(1u << (rng() % 3));
        lod.lodMasks = lodMasks.data();
        lod.groupCount = static_cast<uint32_t>(lodMasks.size());
        // Ids run on across both groups, so one id names one renderer in the whole scene and the
        // id lists can be compared directly.
        int32_t id = 1;
        for (OracleGroup& g : groups)
        {
            const int count = 2000 + static_cast<int>(rng() % 4000);
            for (int i = 0; i < count; ++i, ++id)
            {
                const uint32_t layer = rng() % 32;
                const int type = rng() % 3 == 0 ? kRendererTrail : kRendererBillboard;
                renderers.push_back(std::make_unique<SceneTestRenderer>(type, layer, id));
                renderers.back()->drawable = rng() % 11 != 0;
                RendererSceneNode n;
                // A node with no renderer still uses up an id and a renderer object. The cull has
                // to drop it before anything reads the pointer.
                n.renderer = rng() % 50 == 0 ? nullptr : renderers.back().get();
                n.layer = static_cast<int32_t>(layer);
                n.sceneHandle = rng() % 40 == 0 ? 1 : kSceneNodeNoSceneHandle;
                // Puts a value from 0 to 3 in the top two bits. Value 3 marks a node that only
                // casts shadows, which the camera's cull leaves out.
                n.flags = static_cast<uint32_t>(rng() % 4) << kSceneNodeCastShadowsShift;
                if (rng() % 8 == 0)
                    n.flags |= kSceneNodeWillRenderObject;
                if (rng() % 60 == 0)
                    n.flags |= kSceneNodeRemovalPending;
                if (rng() % 5 == 0)
                {
                    // Group numbers run from 1 to 16, which fits the 17 masks. Entry 0 is never
                    // consulted because group 0 means no LOD.
                    n.flags |= 1 + rng() % 16;
                    n.lodMask = static_cast<uint8_t>(1u << (rng() % 3));
                }
                g.nodes.push_back(n);
                g.bounds.push_back(AABB{Vector3f(pos(rng), pos(rng), pos(rng)), Vector3f(ext(rng), ext(rng), ext(rng))});
            }
        }
        // Six tilted planes around a box near the origin.
        params = CullingParameters();
        for (int i = 0; i < 6; ++i)
        {
            // Two components stay within 0.3 of zero and the third is overwritten with 1 or -1,
            // which tilts the plane slightly off its axis. For i = 3, i / 2 selects y and the odd
            // index makes it -1.
            Vector3f n(unit(rng) * 0.3f, unit(rng) * 0.3f, unit(rng) * 0.3f);
            (&n.x)[i / 2] = (i & 1) == 0 ? 1.0f : -1.0f;
            const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            n = Vector3f(n.x / length, n.y / length, n.z / length);
            params.cullingPlanes[i].normal = n;
            // Distances fall between 45 and 65. Being positive, they keep the origin inside all
            // six planes, so the view volume is never empty.
            params.cullingPlanes[i].distance = 45.0f + ext(rng) * 5.0f;
        }
        params.cullingPlaneCount = 6;
        // Joining two draws with OR sets each bit about three times in four, and layer 0 is forced
        // in, so the mask drops some layers but never all of them.
        params.cullingMask = rng() | rng() | 1u;
        params.sceneMask = kDefaultSceneCullingMask;
        params.layerCull = static_cast<LayerCullMode>(rng() % 3);
        for (float& d : params.layerCullDistances)
            d = rng() % 4 == 0 ? 0.0f : 50.0f + ext(rng) * 15.0f;
        params.position = Vector3f(pos(rng) * 0.1f, 0, 0);
        params.lodData = &lod;
        params.lodDataCount = 1;
    }

    // Signed distance to the plane of the box corner lying farthest along the normal; below zero
    // the whole box is outside. With normal (1, 0, 0) and distance 45, a box centred at x = -47
    // with extent 3 gives 1 and stays, while extent 1 gives -1 and goes.
    static float OutsideBy(const Plane& p, const AABB& b)
    {
        return p.normal.x * b.center.x + p.normal.y * b.center.y + p.normal.z * b.center.z + p.distance +
            std::fabs(p.normal.x) * b.extent.x + std::fabs(p.normal.y) * b.extent.y + std::fabs(p.normal.z) * b.extent.z;
    }

    // The brute-force cull: every condition written out, one node at a time.
    bool Visible(const RendererSceneNode& n, const AABB& b) const
    {
        // The layer is cut to its low five bits before the shift, since shifting a 32-bit value by
        // 32 or more is undefined. A null renderer is rejected here, which lets Reference use the
        // pointer without another check.
        if ((params.cullingMask & (1u << (n.layer & 31))) == 0 || (n.sceneHandle & params.sceneMask) == 0 || n.renderer == nullptr ||
            (n.flags & kSceneNodeRemovalPending) != 0 || (n.flags >> 30) == 3)
            return false;
        const uint32_t group = n.flags & kSceneNodeLODGroupMask;
        if (group != 0 && (lodMasks[group] & n.lodMask) == 0)
            return false;
        for (int i = 0; i < 6; ++i)
            if (OutsideBy(params.cullingPlanes[i], b) < 0)
                return false;
        const float d = params.layerCullDistances[n.layer & 31];
        // The spherical mode measures to the box centre and ignores the extent. A distance of zero
        // means no limit, and a centre exactly at the limit is kept.
        if (params.layerCull == kLayerCullSpherical && d != 0)
        {
            const Vector3f v(b.center.x - params.position.x, b.center.y - params.position.y, b.center.z - params.position.z);
            if (v.x * v.x + v.y * v.y + v.z * v.z > d * d)
                return false;
        }
        // The planar mode reuses the normal of plane 5 with the layer distance as its distance
        // term. Unlike the spherical mode it has no exception for zero, so the plane then passes
        // through the origin.
        if (params.layerCull == kLayerCullPlanar && OutsideBy(Plane{params.cullingPlanes[5].normal, d}, b) < 0)
            return false;
        return true;
    }
};

// Everything one run produces, reduced to plain integers so that runs can be compared: visible
// holds node indices, the other lists hold renderer ids.
struct OracleOutput
{
    std::vector<int32_t> visible[2];
    std::vector<int32_t> willRender;
    std::vector<int32_t> callbackTypeLists[kRendererVisibilityListCount];
    std::vector<int32_t> callbackCalls;
    std::vector<int32_t> nodes;
};

// The visibility callback carries no user pointer, so RunStages passes the target list through
// this global and clears it afterwards. The callback appends without a lock and its order is
// compared, so it relies on being called from one thread at a time.
std::vector<int32_t>* s_OracleCalls = nullptr;
void OracleVisibilityCallback(BaseRenderer* r, bool)
{
    if (s_OracleCalls != nullptr)
        s_OracleCalls->push_back(static_cast<SceneTestRenderer*>(r)->GetID());
}

int32_t OracleID(const BaseRenderer* r)
{
    return static_cast<const SceneTestRenderer*>(r)->GetID();
}

// Consumes the run of billboards at the current position and stops at the first other type. Ids
// divisible by four are put off to exercise the deferred path. nextNodeIndex moves only when a
// node was really added, so a refused renderer leaves no gap, while position moves every time.
void OracleBillboardJob(RenderNodePrepareContext& c)
{
    while (c.position < c.end && c.CurrentNode().renderer->GetRendererType() == kRendererBillboard)
    {
        SceneTestRenderer& r = *static_cast<SceneTestRenderer*>(c.CurrentNode().renderer);
        if (r.GetID() % 4 == 0)
            DeferCurrentRenderNodeItem(c);
        else if (r.AddAsRenderNode(c.Queue(), RenderNodeContext{0.0f, static_cast<uint32_t>(c.nextNodeIndex), &c.pageList, nullptr}) >= 0)
            ++c.nextNodeIndex;
        ++c.position;
    }
}

// The same walk without deferring, so the items the job put off are added here.
void OracleBillboardMain(RenderNodePrepareContext& c)
{
    while (c.position < c.end && c.CurrentNode().renderer->GetRendererType() == kRendererBillboard)
    {
        if (c.CurrentNode().renderer->AddAsRenderNode(c.Queue(), RenderNodeContext{0.0f, static_cast<uint32_t>(c.nextNodeIndex), &c.pageList, nullptr}) >= 0)
            ++c.nextNodeIndex;
        ++c.position;
    }
}

OracleOutput RunStages(const OracleScene& scene)
{
    OracleOutput out;
    s_OracleCalls = &out.callbackCalls;
    {
        // The inner scope destroys the results while the callback target is still set, and
        // everything worth comparing has been copied out by then.
        CullResults results;
        results.groups[kSceneListDynamic].source = scene.groups[0].Source();
        results.groups[kSceneListIntermediate].source = scene.groups[1].Source();
        results.cullingParameters = scene.params;
        CullSceneStages(results);
        for (int g = 0; g < 2; ++g)
        {
            // The test's groups 0 and 1 correspond to lists 1 and 2 of the results; list 0 is
            // given no source in this test.
            const IndexList& l = results.visible[g + 1];
            out.visible[g].assign(l.indices, l.indices + l.size);
        }
        for (BaseRenderer* r : results.willRenderObject)
            out.willRender.push_back(OracleID(r));
        for (int t = 0; t < kRendererVisibilityListCount; ++t)
            for (BaseRenderer* r : results.visibilityCallbackRenderers[t])
                out.callbackTypeLists[t].push_back(OracleID(r));
        SharedRenderSceneData* shared = GetSharedRenderSceneData(results);
        for (const RenderNode& n : shared->nodes.nodes)
            out.nodes.push_back(n.instanceID);
    }
    s_OracleCalls = nullptr;
    return out;
}

// Builds the expected output by walking group 0 and then group 1 in index order. Since the lists
// are compared element by element, the stages must reproduce this order however the work was
// split.
OracleOutput Reference(const OracleScene& scene)
{
    OracleOutput out;
    // Nodes that the jobs do not add themselves. They are appended after all the others, keeping
    // their own order.
    std::vector<int32_t> deferred;
    for (int g = 0; g < 2; ++g)
        for (size_t i = 0; i < scene.groups[g].nodes.size(); ++i)
        {
            const RendererSceneNode& n = scene.groups[g].nodes[i];
            if (!scene.Visible(n, scene.groups[g].bounds[i]))
                continue;
            const SceneTestRenderer& r = *static_cast<const SceneTestRenderer*>(n.renderer);
            out.visible[g].push_back(static_cast<int32_t>(i));
            if ((n.flags & kSceneNodeWillRenderObject) != 0)
                out.willRender.push_back(r.GetID());
            // Only billboards have a visibility callback registered, so the lists of other types
            // are expected to stay empty.
            if (r.GetRendererType() == kRendererBillboard)
            {
                out.callbackTypeLists[kRendererBillboard].push_back(r.GetID());
                out.callbackCalls.push_back(r.GetID());
            }
            // Billboard 9 is added on a job, while billboard 8 is deferred because 8 % 4 is 0.
            // Trails are always deferred, as the test registers no fill functions for them. An
            // undrawable renderer stays visible but yields no node.
            const bool onJob = r.GetRendererType() == kRendererBillboard && r.GetID() % 4 != 0;
            if (r.drawable)
                (onJob ? out.nodes : deferred).push_back(r.GetID());
        }
    out.nodes.insert(out.nodes.end(), deferred.begin(), deferred.end());
    return out;
}

void ExpectSame(const OracleOutput& a, const OracleOutput& b, const char* what)
{
    for (int g = 0; g < 2; ++g)
        EXPECT_EQ(a.visible[g], b.visible[g]) << what << ", list " << g;
    EXPECT_EQ(a.willRender, b.willRender) << what;
    for (int t = 0; t < kRendererVisibilityListCount; ++t)
        EXPECT_EQ(a.callbackTypeLists[t], b.callbackTypeLists[t]) << what << ", type " << t;
    EXPECT_EQ(a.callbackCalls, b.callbackCalls) << what;
    EXPECT_EQ(a.nodes, b.nodes) << what;
}

TEST(CullingOracleThreads, StagesAndNodeQueueMatchTheBruteForceCullAtEveryWorkerCount)
{
    // Both registrations are global, so they are undone at the end of the test to keep later tests
    // from running these functions.
    RegisterRenderNodeFillFunctions(kRendererBillboard, &OracleBillboardMain, &OracleBillboardJob);
    GetEngineCallbackRegistry().rendererVisibility[kRendererBillboard].Register(&OracleVisibilityCallback);
    std::vector<uint32_t> seeds{20261217u, 7u, 99991u};
    // Three fixed seeds repeat known scenes and one new seed widens the coverage. The trace
    // message names the seed, so a failing scene can be built again.
    seeds.push_back(std::random_device{}());
    for (uint32_t seed : seeds)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const OracleScene scene(seed);
        const OracleOutput reference = Reference(scene);
        // Guards against a scene in which nothing is visible, where comparing empty lists would
        // prove nothing.
        ASSERT_FALSE(reference.nodes.empty());
        ASSERT_FALSE(reference.willRender.empty());
        std::printf("seed %u: %zu + %zu visible, %zu nodes\n", seed, reference.visible[0].size(), reference.visible[1].size(), reference.nodes.size());
        // 0: no job queue at all, so every stage runs on this thread.
        for (int workers : {0, 1, 2, 4, 7})
        {
            if (workers > 0)
                CreateJobQueue("Cull", "Worker", workers);
            // Confirms that the zero case really runs without a queue, and that the queue of the
            // previous pass is gone.
            ASSERT_EQ(JobQueueExists(), workers > 0);
            const OracleOutput got = RunStages(scene);
            if (workers > 0)
                DestroyJobQueue();
            const std::string what = workers == 0 ? std::string("no job queue") : std::to_string(workers) + (workers == 1 ? " worker" : " workers");
            ExpectSame(got, reference, what.c_str());
        }
    }
    GetEngineCallbackRegistry().rendererVisibility[kRendererBillboard].Unregister(&OracleVisibilityCallback);
    RegisterRenderNodeFillFunctions(kRendererBillboard, nullptr, nullptr);
}
}

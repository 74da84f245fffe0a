// Render-node preparation without workers (the inline path runs the same
// job steps), renderer data defaults and node fills, and culling results
// whose culling never ran.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/CullingStages.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererPrepareContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "tests/Runtime/Camera/CullingTestSupport.h"

using culltest::SceneTestRenderer;

namespace
{
// Job kind for billboards: fills on the worker, except renderers whose id is
// a multiple of 4, which go to the main thread.
void QueueTestBillboardJob(RenderNodePrepareContext& c)
{
    // One call handles a run of neighbouring billboards and stops at the first item of another
    // type or at the end of the range, so a mixed list takes several calls. The position carries
    // over between them in the context.
    while (c.position < c.end && c.CurrentNode().renderer->GetRendererType() == kRendererBillboard)
    {
        // The downcast holds because QueueScene::Add creates nothing but SceneTestRenderer
        // objects.
        SceneTestRenderer& r = *static_cast<SceneTestRenderer*>(c.CurrentNode().renderer);
        // A deferred item uses up its position but no node index, so the nodes filled here stay
        // contiguous. Id 8 is passed on, while id 10 is filled on the spot.
        if (r.GetID() % 4 == 0)
            DeferCurrentRenderNodeItem(c);
        else
        {
            RenderNodeContext context;
            context.nodeIndex = static_cast<uint32_t>(c.nextNodeIndex);
            context.pageList = &c.pageList;
            // A negative result means the renderer filled nothing. The index then stays where it
            // is and the next item is offered the same slot, so an undrawable renderer such as id
            // 7 leaves no hole in the queue.
            if (r.AddAsRenderNode(c.Queue(), context) >= 0)
                ++c.nextNodeIndex;
        }
        // Advances for filled, empty and deferred items alike; a branch that skipped this would
        // keep the loop on the same item forever.
        ++c.position;
    }
}

// Owns the renderers of a small scene. Nodes and bounds are parallel arrays, so one index names
// the same object in both, and that index is what the visible lists hold.
struct QueueScene
{
    // Held by pointer so that the raw renderer pointers in the nodes stay valid when this vector
    // grows.
    std::vector<std::unique_ptr<SceneTestRenderer>> renderers;
    std::vector<RendererSceneNode> nodes;
    std::vector<AABB> bounds;

    void Add(int type, int32_t id, bool drawable = true)
    {
        renderers.push_back(std::make_unique<SceneTestRenderer>(type, 0, id));
        renderers.back()->drawable = drawable;
        RendererSceneNode n;
        n.renderer = renderers.back().get();
        nodes.push_back(n);
        bounds.push_back(AABB{Vector3f(0, 0, 0), Vector3f(1, 1, 1)});
    }
    // Hands out raw pointers into the vectors, so take it after the last Add, since a later one
    // may reallocate them. The scene must also outlive whatever reads the source.
    SceneNodeSource Source() const { return SceneNodeSource{bounds.data(), nodes.data(), static_cast<int32_t>(nodes.size())}; }
};

// Ids in queue order, so comparing the result with a literal list checks both which nodes were
// made and where they landed.
std::vector<int32_t> NodeIDs(const RenderNodeQueue& q)
{
    std::vector<int32_t> ids;
    for (const RenderNode& n : q.nodes)
        ids.push_back(n.instanceID);
    return ids;
}

// Main-thread counterpart of the job function, for the items it deferred. It has no test on the
// id: multiples of 4 are filled here, and deferring them again would never produce a node.
void QueueTestBillboardMain(RenderNodePrepareContext& c)
{
    while (c.position < c.end && c.CurrentNode().renderer->GetRendererType() == kRendererBillboard)
    {
        RenderNodeContext context;
        context.nodeIndex = static_cast<uint32_t>(c.nextNodeIndex);
        if (c.CurrentNode().renderer->AddAsRenderNode(c.Queue(), context) >= 0)
            ++c.nextNodeIndex;
        ++c.position;
    }
}

class RenderNodeQueueTest : public testing::Test
{
protected:
    // Only billboards get fill functions. The trails used in these tests have none, and so end up
    // behind the job output with the deferred billboards.
    void SetUp() override { RegisterRenderNodeFillFunctions(kRendererBillboard, &QueueTestBillboardMain, &QueueTestBillboardJob); }
    // The registration is global rather than part of the fixture, so it is cleared to keep later
    // tests from running these functions.
    void TearDown() override { RegisterRenderNodeFillFunctions(kRendererBillboard, nullptr, nullptr); }
};

TEST_F(RenderNodeQueueTest, DeferredAndUnregisteredItemsFollowTheJobOutputInListOrder)
{
    // 300 items over two lists walked as one sequence (ranges that start
    // inside a list are the oracle test's, at several worker counts); trails have no
    // registered kind; id 7 fills nothing (-1); removed nodes (a billboard
    // and a trail) are skipped whatever their kind.
    QueueScene a, b;
    for (int32_t i = 1; i <= 300; ++i)
    {
        // Ids 1 to 170 sit in the first scene at index id - 1, and ids 171 to 300 in the second at
        // index id - 171. Both lists therefore count from 0.
        QueueScene& s = i <= 170 ? a : b;
        s.Add(i % 3 == 0 ? kRendererTrail : kRendererBillboard, i, i != 7);
        // 200 is not divisible by 3 and so is a billboard; 201 is a trail.
        if (i == 200 || i == 201)
            s.nodes.back().flags |= kSceneNodeRemovalPending;
    }
    std::vector<int32_t> listA, listB;
    for (int32_t i = 0; i < 170; ++i)
        listA.push_back(i);
    for (int32_t i = 0; i < 130; ++i)
        listB.push_back(i);
    RenderNodePrepareInput input;
    input.lists[kSceneListDynamic] = VisibleNodeList{listA.data(), 170, 0};
    input.sources[kSceneListDynamic] = a.Source();
    input.lists[kSceneListIntermediate] = VisibleNodeList{listB.data(), 130, 0};
    input.sources[kSceneListIntermediate] = b.Source();

    std::vector<int32_t> onJobs, deferred;
    for (int32_t i = 1; i <= 300; ++i)
    {
        const bool trail = i % 3 == 0, removed = i == 200 || i == 201;
        // Removed since culling: no kind function sees it.
        if (removed)
            continue;
        // Same split as the job function: billboards whose id is not a multiple of 4 come out
        // first (1, 2, 5, 10, ...), then trails and deferred billboards together in list order (3,
        // 4, 6, 8, ...). That makes 149 job nodes, 150 without id 7, and 148 later ones, 150
        // without ids 200 and 201, so 297 in all.
        if (!trail && i % 4 != 0)
        {
            if (i != 7)
                onJobs.push_back(i);
        }
        else if (i != 7)
            deferred.push_back(i);
    }
    std::vector<int32_t> expected = onJobs;
    expected.insert(expected.end(), deferred.begin(), deferred.end());

    RenderNodeQueue queue;
    EXPECT_TRUE(FinishPrepareRenderNodes(PrepareRenderNodes(queue, input, 0, kPrepareForCamera)));
    EXPECT_EQ(NodeIDs(queue), expected);
    EXPECT_EQ(queue.GetPreparedCount(), static_cast<int32_t>(expected.size()));
}

// What the per-type prepare callbacks saw: one line per call.
std::vector<std::string> s_PrepareCalls;
// Reads the first renderer unconditionally, so it relies on a count of at least one. The type of
// that first renderer labels the whole line, which fits because a call covers a single type.
void RecordPrepare(BaseRenderer* const* renderers, int count, const RendererPrepareContext* view)
{
    std::string line = std::to_string(renderers[0]->GetRendererType()) + (view->isLight ? " caster:" : " camera:");
    for (int i = 0; i < count; ++i)
        line += " " + std::to_string(static_cast<const SceneTestRenderer*>(renderers[i])->GetID());
    s_PrepareCalls.push_back(line);
}

TEST(RendererPrepareCallbacks, EachTypeWithCallbacksGetsItsVisibleRenderersOncePerView)
{
    // Two lists; billboards and trails have callbacks, particle renderers
    // none; two removed trails and a renderer outside the visible lists are
    // left out; list order is kept across lists.
    QueueScene a, b;
    const int types[] = {kRendererBillboard, kRendererTrail, kRendererParticleSystem};
    for (int32_t i = 1; i <= 9; ++i)
        (i <= 5 ? a : b).Add(types[i % 3], i);
    a.nodes[3].flags |= kSceneNodeRemovalPending;  // id 4, a trail
    a.nodes[0].flags |= kSceneNodeRemovalPending;  // id 1, a trail
    // Positions within each scene, not ids: the second list stands for ids 6 to 9.
    const std::vector<int32_t> listA = {0, 1, 2, 3}, listB = {0, 1, 2, 3};  // id 5 is not visible
    RenderNodePrepareInput input;
    input.lists[kSceneListStatic] = VisibleNodeList{listA.data(), 4, 0};
    input.sources[kSceneListStatic] = a.Source();
    input.lists[kSceneListDynamic] = VisibleNodeList{listB.data(), 4, 0};
    input.sources[kSceneListDynamic] = b.Source();
    EngineCallbackRegistry& registry = GetEngineCallbackRegistry();
    registry.rendererTypePrepare[kRendererBillboard].Register(&RecordPrepare);
    registry.rendererTypePrepare[kRendererTrail].Register(&RecordPrepare);
    s_PrepareCalls.clear();
    RendererPrepareContext camera, caster;
    caster.isLight = 1;
    InvokeRendererPrepareCallbacks(input, camera);
    InvokeRendererPrepareCallbacks(input, caster);
    // The registry is shared by the whole process, so the callbacks are taken out before the
    // recorded lines are compared.
    registry.rendererTypePrepare[kRendererBillboard].Unregister(&RecordPrepare);
    registry.rendererTypePrepare[kRendererTrail].Unregister(&RecordPrepare);
    // ids 1-9 by i % 3: 0 billboard (3, 6, 9), 1 trail (1, 4, 7), 2 particles;
    // the types in type order (trails 5 before billboards 8).
    const std::string billboard = std::to_string(kRendererBillboard), trail = std::to_string(kRendererTrail);
    // Only trail 7 is left, as 1 and 4 are flagged removed. The two calls give separate groups of
    // lines, all camera lines before the caster ones.
    const std::vector<std::string> expected = {trail + " camera: 7", billboard + " camera: 3 6 9", trail + " caster: 7",
                                               billboard + " caster: 3 6 9"};
    EXPECT_EQ(s_PrepareCalls, expected);

    // Nothing visible of a type: its callbacks are not called.
    registry.rendererTypePrepare[kRendererMesh].Register(&RecordPrepare);
    s_PrepareCalls.clear();
    InvokeRendererPrepareCallbacks(input, camera);
    registry.rendererTypePrepare[kRendererMesh].Unregister(&RecordPrepare);
    EXPECT_TRUE(s_PrepareCalls.empty());
}

TEST_F(RenderNodeQueueTest, NothingVisibleNothingPrepared)
{
    RenderNodeQueue queue;
    RenderNodePrepareInput input;
    // With no visible items and no custom nodes there is nothing to hand over, and the finishing
    // call must accept the null it gets and report false.
    RenderNodePrepareData* data = PrepareRenderNodes(queue, input, 0, kPrepareForCamera);
    EXPECT_EQ(data, nullptr);
    EXPECT_FALSE(FinishPrepareRenderNodes(data));
    // A lone item that fills nothing: prepared, but no node produced.
    QueueScene s;
    s.Add(kRendererTrail, 5, false);
    const int32_t only = 0;
    input.lists[kSceneListDynamic] = VisibleNodeList{&only, 1, 0};
    input.sources[kSceneListDynamic] = s.Source();
    EXPECT_FALSE(FinishPrepareRenderNodes(PrepareRenderNodes(queue, input, 0, kPrepareForCamera)));
    EXPECT_TRUE(queue.nodes.empty());
}

// One node per provider call, at the index it is given.
class OneNodeProvider : public RenderNodeProvider
{
public:
    int32_t GetNodeCount() const override { return 1; }
    // Returns the next free index, not the number of nodes added. The one node written here has to
    // match the count announced by GetNodeCount.
    int32_t AddNodes(RenderNodeQueue& queue, int32_t next, const LODVisibilityData*, const LightProbeContext*, PageAllocatedList&) override
    {
        renderer.AddAsRenderNode(queue, RenderNodeContext{0.0f, static_cast<uint32_t>(next), nullptr, nullptr});
        return next + 1;
    }
    SceneTestRenderer renderer{kRendererIntermediate, 0, 555};
};

TEST_F(RenderNodeQueueTest, CustomNodesWithoutVisibleRenderersAreAppendedAtTheEnd)
{
    OneNodeProvider provider;
    RenderNodeProvider* providers[] = {&provider};
    RenderNodeQueue queue;
    RenderNodePrepareInput input;
    // The 1 passed to PrepareRenderNodes is the number of custom nodes, matching the provider's
    // GetNodeCount. The same empty input with 0 yields null.
    EXPECT_TRUE(FinishPrepareRenderNodes(PrepareRenderNodes(queue, input, 1, kPrepareForCamera), providers, 1));
    EXPECT_EQ(NodeIDs(queue), std::vector<int32_t>{555});
}

TEST_F(RenderNodeQueueTest, CleanupReleasesEverySharedReferenceOnce)
{
    // The test keeps its own reference to each sheet until the end, so a count of 1 means that no
    // node holds the sheet any more.
    ShaderPropertySheet* one = ZERUZ_NEW(ShaderPropertySheet, kMemShader, kMemShader);
    ShaderPropertySheet* two = ZERUZ_NEW(ShaderPropertySheet, kMemShader, kMemShader);
    QueueScene s;
    s.Add(kRendererTrail, 1);
    s.renderers[0]->sheets = {one};
    s.Add(kRendererTrail, 2);
    s.renderers[1]->sheets = {one, two, nullptr};
    const int32_t list[] = {0, 1};
    RenderNodePrepareInput input;
    input.lists[kSceneListDynamic] = VisibleNodeList{list, 2, 0};
    input.sources[kSceneListDynamic] = s.Source();
    // Both rounds use the same sheets and renderers. The second only sees the expected counts if
    // the first cleanup gave back exactly what its nodes took.
    for (bool keep : {true, false})
    {
        RenderNodeQueue queue;
        ASSERT_TRUE(FinishPrepareRenderNodes(PrepareRenderNodes(queue, input, 0, 0)));
        // One reference from the test and one from each of the two nodes make 3; the second sheet
        // is used by one node only, hence 2. The renderers' own sheet lists add nothing to the
        // counts.
        EXPECT_EQ(one->GetRefCount(), 3);
        EXPECT_EQ(two->GetRefCount(), 2);
        // Single sheet: content hash << 1; an array: hash word 1.
        EXPECT_EQ(queue.nodes[0].propertyHashWord, one->GetHash() << 1);
        EXPECT_EQ(queue.nodes[0].GetSingleProperties(), one);
        EXPECT_EQ(queue.nodes[1].propertyHashWord, 1u);
        ASSERT_NE(queue.nodes[1].GetPropertyArray(), nullptr);
        EXPECT_EQ(queue.nodes[1].GetPropertyArray()[1].sheet, two);
        // The null sheet keeps its place in the array, with hash word 0, so later entries would
        // not shift.
        EXPECT_EQ(queue.nodes[1].GetPropertyArray()[2].hashWord, 0u);
        queue.Cleanup(keep);
        EXPECT_EQ(one->GetRefCount(), 1) << keep;
        EXPECT_EQ(two->GetRefCount(), 1) << keep;
        EXPECT_TRUE(queue.nodes.empty());
        // Both modes empty the queue; they differ only in whether room for the two nodes remains
        // allocated.
        EXPECT_EQ(queue.nodes.capacity() >= 2, keep) << "the keep flag keeps the array";
        EXPECT_EQ(queue.GetPreparedCount(), 0);
    }
    one->Release();
    two->Release();
}

TEST(RendererDataTest, FreshRendererDefaultsAndSortingWords)
{
    SceneTestRenderer r(kRendererMesh);
    EXPECT_EQ(r.GetSortKey(), 0x80008000u);
    EXPECT_EQ(r.GetSortingGroupID(), 0xFFFFFu);
    EXPECT_EQ(r.GetSortingGroupOrder(), 0u);
    EXPECT_EQ(r.GetLightmapIndex(), 0xFFFF);
    EXPECT_EQ(r.GetLightmapIndexDynamic(), 0xFFFF);
    for (const float* st : {r.GetLightmapST(), r.GetLightmapSTDynamic()})
    {
        EXPECT_EQ(st[0], 1.0f);
        EXPECT_EQ(st[1], 1.0f);
        EXPECT_EQ(st[2], 0.0f);
        EXPECT_EQ(st[3], 0.0f);
    }
    // The renderer type is stored in the same word as the default flags.
    EXPECT_EQ(r.GetRendererFlags(), 0x40540u | kRendererMesh);
    EXPECT_EQ(r.GetRenderingLayerMask(), 1u);
    EXPECT_EQ(r.GetRendererPriority(), 0);
    // Reading and writing the same sorting data back changes nothing.
    r.SetSortingGroupID(12);
    r.SetSortingGroupOrder(34);
    const uint64_t data = r.GetSortingData();
    r.SetSortingData(data);
    EXPECT_EQ(r.GetSortingData(), data);
    EXPECT_EQ(r.GetSortingGroupID(), 12u);
    EXPECT_EQ(r.GetSortingGroupOrder(), 34u);
    // Set up again for another type: the defaults come back.
    r.SetDynamicOccludee(false);
    // The flag word is rebuilt, not merged: neither the changed occludee setting nor the former
    // mesh type may show in the result.
    InitRendererData(r, kRendererIntermediate);
    EXPECT_EQ(r.GetRendererFlags(), 0x40540u | kRendererIntermediate);
}

TEST(RendererDataTest, FillCopiesTheRendererBlockAndClearsTheRest)
{
    // 9 is the layer, read back from the node below, and 3 is the id.
    SceneTestRenderer r(kRendererMesh, 9, 3);
    r.GetTransformInfoRaw().worldAABB = AABB{Vector3f(1, 2, 3), Vector3f(4, 5, 6)};
    r.GetTransformInfoRaw().worldMatrix.SetTranslate(Vector3f(7, 8, 9));
    RenderNode node;
    // Fills the node with junk first, so a field that FillRenderNode forgets to write shows up as
    // 0xCD bytes instead of passing as a lucky zero or null.
    std::memset(static_cast<void*>(&node), 0xCD, sizeof(node));
    r.FillRenderNode(node, 0.25f);
    EXPECT_EQ(node.worldAABB, r.GetTransformInfoRaw().worldAABB);
    EXPECT_EQ(node.probeSamplingBounds, node.worldAABB) << "no anchor: the node's own bounds";
    EXPECT_EQ(node.worldMatrix.GetPosition(), Vector3f(7, 8, 9));
    EXPECT_EQ(node.sortKey, 0x80008000u);
    EXPECT_EQ(node.lightmapIndex, 0xFFFF);
    EXPECT_EQ(node.layer, 9);
    EXPECT_EQ(node.lodFade, 0.25f);
    EXPECT_EQ(node.renderer, &r);
    EXPECT_EQ(node.materialCount, 0);
    EXPECT_EQ(node.materials, nullptr);
    EXPECT_EQ(node.properties, nullptr);
    EXPECT_EQ(node.cleanup, nullptr);
    EXPECT_EQ(node.forcedReflectionProbe, -1);
    EXPECT_EQ(node.forcedReflectionProbeImportance, -1);
    EXPECT_EQ(node.lightProbeProxyVolumeIndex, -1);
}

TEST(CullResultsTest, ResultsWhoseCullingNeverRanWaitOnNothing)
{
    // Kept on the heap so that the destructor runs at a chosen point inside the test.
    std::unique_ptr<CullResults> results = std::make_unique<CullResults>();
    EXPECT_TRUE(results->sceneCullingJob.IsNull());
    EXPECT_TRUE(results->visibilityCollectionJob.IsNull());
    for (const IndexList& l : results->visible)
        EXPECT_EQ(l.indices, nullptr);
    results.reset();
    SUCCEED() << "destroyed without a job queue to wait on";
}

// A global because the callback is a plain function without user data. Tests reset it before
// culling, as the value would otherwise carry over.
int s_CullingFinishedCalls = 0;
void CountCullingFinished(const void*, const void*)
{
    ++s_CullingFinishedCalls;
}

TEST(CullResultsTest, AnEmptyCameraSchedulesNothingAndStillFinishesCulling)
{
    GetEngineCallbackRegistry().cullingFinished.Register(&CountCullingFinished);
    s_CullingFinishedCalls = 0;
    {
        CullResults results;
        // No group was given a source, so no list exists to cull.
        EXPECT_EQ(CountNodeGroupsWithLists(results.groups), 0);
        culltest::SetBoxCulling(results.cullingParameters, Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
        CullSceneStages(results);
        EXPECT_TRUE(results.sceneCullingJob.IsNull());
        for (const IndexList& l : results.visible)
            EXPECT_EQ(l.size, 0);
        RenderNodeQueue queue;
        EXPECT_FALSE(PrepareRenderNodesForCulling(results, kPrepareForCamera, queue));
    }
    // Checked after the results are gone, so the count covers culling, preparation and
    // destruction; a repeated notification would fail as well as a missing one.
    EXPECT_EQ(s_CullingFinishedCalls, 1);
    GetEngineCallbackRegistry().cullingFinished.Unregister(&CountCullingFinished);
}

TEST(CullResultsTest, ShadowsOnlyRenderersNeverReachTheCameraList)
{
    // Cast-shadows modes 0 (none), 1 (on), 2 (two-sided) and 3 (shadows only)
    // in the node's kind bits, all inside the frustum.
    QueueScene s;
    for (int mode = 0; mode < 4; ++mode)
    {
        s.Add(kRendererTrail, 20 + mode);
        s.renderers.back()->SetCastShadowsBits(mode);
        // Culling is given the node and its flags, so the mode has to be copied there from the
        // renderer. The assignment replaces the whole flag word, which is fine for a fresh node.
        s.nodes.back().flags = static_cast<uint32_t>(s.renderers.back()->GetCastShadows()) << kSceneNodeKindShift;
    }
    CullResults results;
    results.groups[kSceneListDynamic].source = s.Source();
    culltest::SetBoxCulling(results.cullingParameters, Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    CullSceneStages(results);
    const IndexList& visible = results.visible[kSceneListDynamic];
    // The list holds node indexes, not ids. Index 3, the shadows-only renderer with id 23, is the
    // one left out.
    EXPECT_EQ(std::vector<int32_t>(visible.indices, visible.indices + visible.size), (std::vector<int32_t>{0, 1, 2}));
}

TEST(CullResultsTest, SharedDataIsMadeOnceAndOutlivesTheResults)
{
    QueueScene s;
    s.Add(kRendererTrail, 11);
    s.Add(kRendererTrail, 12);
    // Declared outside the inner scope because it is still used after the results are destroyed.
    SharedRenderSceneData* shared = nullptr;
    {
        CullResults results;
        results.groups[kSceneListDynamic].source = s.Source();
        culltest::SetBoxCulling(results.cullingParameters, Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
        CullSceneStages(results);
        ASSERT_EQ(results.visible[kSceneListDynamic].size, 2);
        shared = GetSharedRenderSceneData(results);
        // A second request returns the same object instead of preparing the nodes again.
        EXPECT_EQ(GetSharedRenderSceneData(results), shared);
        // Takes a reference for the test. Without it the data would go away with the results at
        // the end of this scope, and the reads below would touch freed memory.
        shared->AddRef();
    }
    EXPECT_EQ(NodeIDs(shared->nodes), (std::vector<int32_t>{11, 12}));
    // Balances the AddRef above and must come after the last read of the nodes.
    shared->Release();
}
}

/*
 * Checks skinned mesh renderers on the null graphics device, from bone matrices and bounds to
 * render nodes and the vertices that skinning writes. A fixture supplies the job queue, one
 * quality level and small two-bone rigs, and clears the shared settings after each test. Many
 * tests drive the skinning manager directly: a renderer starts dirty, gets prepared data if its
 * bones allow it, and goes back to dirty when the hierarchy around it changes. Where the manager
 * and the renderer can both compute a result, the two are held to the same expected numbers.
 * Vertex positions are read back from the null device's copy of the skinned buffer.
 */
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "tests/Runtime/Graphics/Renderer/SkinnedRendererTestSupport.h"

using namespace skinnedtest;

namespace
{
SkinnedMeshRendererManager& SkinManager()
{
    return *GetSkinnedMeshRendererManagerPtr();
}

// Valid only while the renderer is registered with the manager. A disabled renderer has index -1,
// which the cast would turn into 4294967295.
uint32_t IndexOf(const SkinnedMeshRenderer& r)
{
    return static_cast<uint32_t>(r.GetManagerIndex());
}

// Tells whether the manager's root hierarchy system is currently listening for hierarchy changes
// on this object's transform.
bool RootInterest(GameObject* go)
{
    return GetTransformHierarchyChangeDispatch()->IsSystemInterested(go->QueryComponent<Transform>()->GetTransformAccess(),
        SkinManager().GetRootHierarchySystem());
}

// Compares by component with an absolute tolerance of 0.00001, which leaves room for float
// rounding in the rotations; the label tells apart checks that share a helper.
void ExpectNear(const Vector3f& a, const Vector3f& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

// Copies the position out of each vertex, taking it to be the first 12 bytes of every stride. An
// empty result means that the device holds no data for the buffer, so callers check the size
// before indexing.
std::vector<Vector3f> SkinnedPositions(const SkinnedMeshRenderer& r)
{
    const std::vector<uint8_t>* bytes = GfxDeviceNull::GetBufferData(r.GetSkinnedVertexBuffer());
    std::vector<Vector3f> out;
    if (bytes == nullptr)
        return out;
    const uint32_t stride = r.GetSkinnedVertexBuffer()->GetStride();
    // The bound asks for a whole position, so a tail shorter than 12 bytes is skipped.
    for (size_t off = 0; off + 12 <= bytes->size(); off += stride)
    {
        Vector3f p;
        std::memcpy(&p, bytes->data() + off, 12);
        out.push_back(p);
    }
    return out;
}

class SkinnedRendererTest : public testing::Test
{
protected:
    // CPU skinning runs as geometry jobs.
    static void SetUpTestSuite() { CreateJobQueue("Job", "Worker", 2); }
    static void TearDownTestSuite() { DestroyJobQueue(); }
    // A single quality level allowing four blend weights is installed for each test. Tests that
    // need another limit change that level in place.
    void SetUp() override
    {
        m_Quality = static_cast<QualitySettings*>(CreateQualitySettings(kMemBaseObject, kCreateObjectDefault));
        m_Quality->m_QualitySettings.resize(1);
        m_Quality->m_QualitySettings[0].blendWeights = 4;
        SetManagerPtrInContext(kQualitySettings, m_Quality);
    }
    void TearDown() override
    {
        // Objects go before the meshes their renderers use. The context's pointer is cleared
        // before the quality settings are destroyed, so that it never points at a dead object, and
        // the capability flags are zeroed because they are shared with later tests.
        for (GameObject* go : m_Objects)
            DestroyObject(go);
        for (Mesh* m : m_Meshes)
            DestroySingleObject(m);
        SetManagerPtrInContext(kQualitySettings, nullptr);
        DestroySingleObject(m_Quality);
        RemovePlayerSettings();
        GetGraphicsCaps().gpuSkinningCaps = 0;
        GetGraphicsCaps().gpuComputeCaps = 0;
    }
    // Makes a new mesh on each call and keeps it for TearDown. Passing an index other than 1 makes
    // the second bone's weights name that bone instead; 3 with only two bones gives a mismatch.
    Mesh* Strip(int boneIndexOfSecond = 1)
    {
        m_Meshes.push_back(MakeTwoBoneStrip("Strip", 1.5f, boneIndexOfSecond));
        return m_Meshes.back();
    }
    GameObject* Root(const char* name, const Vector3f& p = Vector3f(0, 0, 0))
    {
        m_Objects.push_back(MakeNode(name, nullptr, p));
        return m_Objects.back();
    }
    // A root holding a renderer and two bones (the second at x = 1.5).
    struct Rig
    {
        GameObject* root;
        GameObject* bone0;
        GameObject* bone1;
        SkinnedMeshRenderer* renderer;
    };
    // Bone1 hangs under Bone0, so moving or scaling Bone0 carries both bones along. With rootBone
    // false the renderer gets no root bone, while its bone list stays the same.
    Rig MakeRig(const char* name, bool rootBone = true)
    {
        Rig rig;
        rig.root = Root(name);
        rig.bone0 = MakeNode("Bone0", rig.root, Vector3f(0, 0, 0));
        rig.bone1 = MakeNode("Bone1", rig.bone0, Vector3f(1.5f, 0, 0));
        rig.renderer = MakeSkinned("Skin", rig.root, Strip(), {rig.bone0, rig.bone1}, rootBone ? rig.bone0 : nullptr);
        return rig;
    }
    // Resets the queue to one default node and asks the renderer to fill it. The result is 0 when
    // the node was taken and -1 when the renderer refused. Callers run Cleanup on the queue after
    // each use, refused or not.
    static int Node(SkinnedMeshRenderer& r, RenderNodeQueue& queue)
    {
        queue.nodes.resize_initialized(1, RenderNode());
        return r.AddAsRenderNode(queue, RenderNodeContext());
    }

    QualitySettings* m_Quality = nullptr;
    // Holds the nodes made by Root only; bones and renderers are created beneath them and are not
    // listed.
    std::vector<GameObject*> m_Objects;
    std::vector<Mesh*> m_Meshes;
};
}

TEST_F(SkinnedRendererTest, RenderNodeNeedsBonesOrAnAnimatorAndValidBoneIndices)
{
    GameObject* root = Root("NoBones");
    SkinnedMeshRenderer* bare = MakeSkinned("Bare", root, Strip(), {}, nullptr);
    RenderNodeQueue queue;
    EXPECT_EQ(Node(*bare, queue), -1);
    queue.Cleanup(false);

    GameObject* bone0 = MakeNode("B0", root, Vector3f(0, 0, 0));
    GameObject* bone1 = MakeNode("B1", root, Vector3f(1.5f, 0, 0));
    // The weights name bone 3 while the valid indices are 0 and 1. The refusal must happen before
    // skinning, which is why the skinned buffer has to stay null.
    SkinnedMeshRenderer* wrong = MakeSkinned("Wrong", root, Strip(3), {bone0, bone1}, nullptr);
    {
        SkinLogCapture log;
        EXPECT_EQ(Node(*wrong, queue), -1);
        EXPECT_EQ(log.InstanceOf("Bone weights do not match bones."), wrong->GetInstanceID());
        EXPECT_EQ(wrong->GetSkinnedVertexBuffer(), nullptr) << "nothing is skinned";
    }
    queue.Cleanup(false);

    SkinnedMeshRenderer* good = MakeSkinned("Good", root, Strip(), {bone0, bone1}, nullptr);
    ASSERT_EQ(Node(*good, queue), 0);
    EXPECT_EQ(queue.nodes[0].meshID, good->GetCachedMesh()->GetInstanceID());
    EXPECT_NE(queue.nodes[0].draw, nullptr);
    EXPECT_NE(queue.nodes[0].secondDraw, nullptr);
    EXPECT_EQ(queue.nodes[0].drawBatch, nullptr);
    // Bit 9 of the flags is set only when two things hold: a previous skinned buffer exists and
    // skinned motion vectors are on. The steps below supply the first condition and then take away
    // the second.
    EXPECT_EQ(queue.nodes[0].flags & (1u << 9), 0u) << "no last frame's vertices yet";
    queue.Cleanup(false);
    // The next frame's update keeps this frame's vertices as last frame's.
    good->SwapSkinnedBuffers();
    ASSERT_EQ(Node(*good, queue), 0);
    EXPECT_NE(good->GetPreviousSkinnedVertexBuffer(), nullptr);
    EXPECT_NE(queue.nodes[0].flags & (1u << 9), 0u) << "last frame's vertices kept";
    queue.Cleanup(false);
    good->SetSkinnedMotionVectors(false);
    ASSERT_EQ(Node(*good, queue), 0);
    EXPECT_EQ(queue.nodes[0].flags & (1u << 9), 0u) << "skinned motion vectors off";
    queue.Cleanup(false);
}

TEST_F(SkinnedRendererTest, BlendShapeWeightsAndActiveCount)
{
    GameObject* root = Root("Shapes");
    Mesh* four = Strip();
    AddBlendShapeChannels(*four, 4);
    SkinnedMeshRenderer* r = MakeSkinned("Shaped", root, four, {}, nullptr);
    struct Case
    {
        std::vector<float> weights;
        int active;
    };
    // The active count is the index of the last weight that matters, plus one, and not the number
    // of nonzero weights. In the first case 0.5 at index 2 gives 3, with the tiny values around it
    // ignored. A weight of exactly 0.0001 is still ignored, and a negative weight counts by its
    // size, so -0.2 at index 1 gives 2.
    const Case cases[] = {
        {{0.0f, 0.00005f, 0.5f, 0.00001f}, 3},
        {{0.0f, 0.0001f, 0.0f, 0.0f}, 0},
        {{0.0f, -0.2f}, 2},
        {{}, 0},
    };
    for (const Case& c : cases)
    {
        r->GetBlendShapeWeights() = c.weights;
        EXPECT_EQ(r->GetActiveBlendShapeCount(), c.active) << c.weights.size();
    }
    // All three weights are zero, so the usual rule would give 0. The result is 3 and not 4
    // because the stored weights are counted, not the mesh's channels.
    four->GetWritableBlendShapeData().fullWeights[0] = -100.0f;
    r->GetBlendShapeWeights() = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(r->GetActiveBlendShapeCount(), 3) << "a negative frame weight makes every stored channel active";

    Mesh* three = Strip();
    AddBlendShapeChannels(*three, 3);
    SkinnedMeshRenderer* s = MakeSkinned("Three", root, three, {}, nullptr);
    {
        SkinLogCapture log;
        // An index past the mesh's three channels is reported and must not grow the weight list.
        s->SetBlendShapeWeight(5, 1.0f);
        EXPECT_TRUE(log.Has("Array index (5) is out of bounds (size=3)"));
        EXPECT_TRUE(s->GetBlendShapeWeights().empty());
    }
    // The first valid write extends the empty list to the mesh's channel count, with zeros
    // elsewhere. Reading past the end gives 0 without an error being expected.
    s->SetBlendShapeWeight(1, 40.0f);
    EXPECT_EQ(s->GetBlendShapeWeights(), (std::vector<float>{0.0f, 40.0f, 0.0f}));
    EXPECT_EQ(s->GetBlendShapeWeight(1), 40.0f);
    EXPECT_EQ(s->GetBlendShapeWeight(7), 0.0f);
}

TEST_F(SkinnedRendererTest, BonesPerVertexFromQualityClampedToTheMesh)
{
    GameObject* root = Root("Quality");
    Mesh* twoBones = Strip();
    const ChannelInfo& indices = twoBones->GetVertexData().GetChannel(kVertexChannelBlendIndices);
    const uint8_t format = indices.format;
    // Narrowing the bone index channel to two entries makes the mesh the tighter limit. The
    // channel is fetched again afterwards to confirm that the change took effect.
    twoBones->SetChannelFormat(kVertexChannelBlendIndices, format, 2);
    ASSERT_EQ(twoBones->GetVertexData().GetChannel(kVertexChannelBlendIndices).dimension, 2);
    SkinnedMeshRenderer* r = MakeSkinned("Two", root, twoBones, {}, nullptr);
    struct Case
    {
        int quality, levelWeights;
        bool useQuality;
        int expected;
    };
    // Quality 0 defers to the quality level, and a nonzero quality overrides it. Either way the
    // mesh's two indices are the ceiling: a level of 4 gives 2 and a level of 1 gives 1. With
    // useQuality false the level's 1 is ignored and the mesh's 2 is returned.
    const Case cases[] = {{0, 4, true, 2}, {0, 1, true, 1}, {1, 4, true, 1}, {0, 1, false, 2}, {4, 4, true, 2}};
    for (const Case& c : cases)
    {
        r->SetQuality(c.quality);
        m_Quality->m_QualitySettings[0].blendWeights = c.levelWeights;
        EXPECT_EQ(r->GetBonesPerVertex(c.useQuality), c.expected) << c.quality << "/" << c.levelWeights;
    }
    SkinnedMeshRenderer* none = MakeSkinned("None", root, nullptr, {}, nullptr);
    EXPECT_EQ(none->GetBonesPerVertex(true), 0);
}

TEST_F(SkinnedRendererTest, RendererBecomingVisibleIsSkinnedAgainAtTheNextNode)
{
    Rig rig = MakeRig("Visible", false);
    RenderNodeQueue queue;
    // The first node skins the renderer although it was never marked visible, which provides the
    // straight strip to compare with.
    ASSERT_EQ(Node(*rig.renderer, queue), 0);
    queue.Cleanup(false);
    std::vector<Vector3f> first = SkinnedPositions(*rig.renderer);
    ASSERT_EQ(first.size(), 8u);
    ExpectNear(first[6], Vector3f(3, -0.25f, 0), "straight strip");

    // The bone turns by 90 degrees about z: nothing re-skins until visible.
    rig.bone1->QueryComponent<Transform>()->SetLocalRotation(Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
    ASSERT_EQ(Node(*rig.renderer, queue), 0);
    queue.Cleanup(false);
    ExpectNear(SkinnedPositions(*rig.renderer)[6], Vector3f(3, -0.25f, 0), "not re-skinned");

    // Becoming visible only raises the flag; the work happens in the next AddAsRenderNode, which
    // lowers it again.
    rig.renderer->BecameVisible();
    EXPECT_TRUE(rig.renderer->GetNeedsSkinning());
    ASSERT_EQ(Node(*rig.renderer, queue), 0);
    queue.Cleanup(false);
    EXPECT_FALSE(rig.renderer->GetNeedsSkinning());
    const std::vector<Vector3f> bent = SkinnedPositions(*rig.renderer);
    // Vertex 6 lies at (1.5, -0.25) from the second bone. A quarter turn about z makes that (0.25,
    // 1.5), and adding the bone's position (1.5, 0) gives (1.75, 1.5).
    ExpectNear(bent[6], Vector3f(1.75f, 1.5f, 0), "bent vertex");
    ExpectNear(bent[0], Vector3f(0, -0.25f, 0), "first bone's vertex");
    rig.renderer->BecameInvisible();
}

TEST_F(SkinnedRendererTest, UnpreparableRendererIsUpdatedByItsOwnPath)
{
    // Bones in another hierarchy than the renderer: never prepared.
    GameObject* root = Root("Apart");
    GameObject* other = Root("Elsewhere", Vector3f(5, 0, 0));
    GameObject* bone = MakeNode("Bone", other, Vector3f(0, 0, 0));
    // The same bone is listed twice so that the strip's indices 0 and 1 both exist; the separate
    // hierarchy is then the only obstacle to preparation.
    SkinnedMeshRenderer* r = MakeSkinned("Skin", root, Strip(), {bone, bone}, nullptr);
    r->SetDirtyAABB(false);
    r->SetStoredBounds(AABB{Vector3f(1, 0, 0), Vector3f(1, 1, 1)});
    for (int pass = 0; pass < 3; ++pass)
    {
        root->QueryComponent<Transform>()->SetLocalPosition(Vector3f(float(pass), 0, 0));
        GetRendererUpdateManager().UpdateFrame();
        // The renderer stays dirty with no prepared data on every pass, yet its update frame
        // equals the pass number, so the fallback did run. The stored box is centred at x = 1,
        // hence a world centre of pass + 1.
        EXPECT_TRUE(SkinManager().IsDirty(IndexOf(*r))) << pass;
        EXPECT_EQ(SkinManager().GetPreparedData(IndexOf(*r)), nullptr) << pass;
        EXPECT_EQ(r->GetLastTransformUpdateFrame(), GetRendererUpdateManager().GetPassNumber()) << pass;
        ExpectNear(r->GetTransformInfoRaw().worldAABB.center, Vector3f(float(pass) + 1, 0, 0), "bounds follow the renderer");
    }
    // The same renderer with its bones beside it is prepared.
    GameObject* near = MakeNode("Near", root, Vector3f(0, 0, 0));
    // Bones are given by the instance ID of their transforms. Preparation looks at the hierarchy
    // and accepts this single bone even though the strip's weights name two.
    r->SetBones({near->QueryComponent<Transform>()->GetInstanceID()});
    GetRendererUpdateManager().UpdateFrame();
    EXPECT_FALSE(SkinManager().IsDirty(IndexOf(*r)));
    EXPECT_NE(SkinManager().GetPreparedData(IndexOf(*r)), nullptr);
}

TEST_F(SkinnedRendererTest, SharedSkinRootKeepsItsInterestUntilTheLastRendererLeaves)
{
    GameObject* top = Root("Top");
    GameObject* skinRoot = MakeNode("Hips", top, Vector3f(0, 0, 0));
    GameObject* bone0 = MakeNode("B0", skinRoot, Vector3f(0, 0, 0));
    GameObject* bone1 = MakeNode("B1", bone0, Vector3f(1.5f, 0, 0));
    SkinnedMeshRenderer* a = MakeSkinned("A", top, Strip(), {bone0, bone1}, skinRoot);
    SkinnedMeshRenderer* b = MakeSkinned("B", top, Strip(), {bone0, bone1}, skinRoot);
    a->SetDirtyAABB(false);
    b->SetDirtyAABB(false);
    // Interest in the skin root is checked after preparation, the step that fills in the prepared
    // data and its root key.
    SkinManager().PrepareDirtyRenderers();
    ASSERT_NE(SkinManager().GetPreparedData(IndexOf(*a)), nullptr);
    ASSERT_NE(SkinManager().GetPreparedData(IndexOf(*b)), nullptr);
    EXPECT_EQ(SkinManager().GetPreparedData(IndexOf(*a))->rootKey, skinRoot->GetInstanceID());
    EXPECT_TRUE(RootInterest(skinRoot));
    // Disabling takes a renderer out of the manager. Interest in the shared root must outlive the
    // first departure, or the remaining renderer would miss hierarchy changes above its bones.
    a->SetEnabled(false);
    EXPECT_EQ(a->GetManagerIndex(), -1);
    EXPECT_TRUE(RootInterest(skinRoot));
    b->SetEnabled(false);
    EXPECT_FALSE(RootInterest(skinRoot));
}

TEST_F(SkinnedRendererTest, ReparentingDirtiesRenderersKeyedByTheRootOrTheMovedRendererOnly)
{
    GameObject* top = Root("Top");
    GameObject* hips = MakeNode("Hips", top, Vector3f(0, 0, 0));
    GameObject* h0 = MakeNode("H0", hips, Vector3f(0, 0, 0));
    GameObject* h1 = MakeNode("H1", h0, Vector3f(1.5f, 0, 0));
    GameObject* tail = MakeNode("Tail", top, Vector3f(0, 0, 0));
    GameObject* t0 = MakeNode("T0", tail, Vector3f(0, 0, 0));
    SkinnedMeshRenderer* a = MakeSkinned("A", top, Strip(), {h0, h1}, hips);
    SkinnedMeshRenderer* b = MakeSkinned("B", top, Strip(), {h0, h1}, hips);
    SkinnedMeshRenderer* c = MakeSkinned("C", top, Strip(), {t0, t0}, tail);
    // A and B are keyed by Hips and C by Tail, while the three renderer objects themselves sit
    // under Top. That separates moving a renderer from moving its skin root.
    for (SkinnedMeshRenderer* r : {a, b, c})
        r->SetDirtyAABB(false);
    SkinManager().PrepareDirtyRenderers();
    for (SkinnedMeshRenderer* r : {a, b, c})
        ASSERT_FALSE(SkinManager().IsDirty(IndexOf(*r)));

    GameObject* away = Root("Away");
    // Only the renderer's own object moves here, so B stays prepared although it shares the same
    // skin root.
    a->GetGameObject().QueryComponent<Transform>()->SetParent(away->QueryComponent<Transform>(), 0);
    EXPECT_TRUE(SkinManager().IsDirty(IndexOf(*a)));
    EXPECT_FALSE(SkinManager().IsDirty(IndexOf(*b)));
    EXPECT_FALSE(SkinManager().IsDirty(IndexOf(*c)));

    GameObject* other = Root("Other");
    // Moving the skin root dirties the renderers keyed by it and drops their prepared data. A was
    // already dirty, so no prepared renderer is left under Hips and its interest ends, while Tail
    // keeps its own.
    hips->QueryComponent<Transform>()->SetParent(other->QueryComponent<Transform>(), 0);
    EXPECT_TRUE(SkinManager().IsDirty(IndexOf(*b)));
    EXPECT_EQ(SkinManager().GetPreparedData(IndexOf(*b)), nullptr);
    EXPECT_FALSE(SkinManager().IsDirty(IndexOf(*c)));
    EXPECT_FALSE(RootInterest(hips));
    EXPECT_TRUE(RootInterest(tail));
}

TEST_F(SkinnedRendererTest, VisibleRendererIsUpdatedOncePerPassMovedOrNot)
{
    Rig visible = MakeRig("Seen");
    Rig hidden = MakeRig("Unseen", false);
    for (Rig* r : {&visible, &hidden})
        r->renderer->SetDirtyAABB(false);
    GetRendererUpdateManager().UpdateFrame();
    visible.renderer->BecameVisible();
    // The comma operator runs a further update before the frame number is read. This gives a
    // baseline from after the hidden renderer has settled, against which any later update would
    // show.
    const int32_t hiddenFrame = (GetRendererUpdateManager().UpdateFrame(), hidden.renderer->GetLastTransformUpdateFrame());
    for (int pass = 0; pass < 3; ++pass)
    {
        // Taken as a copy because the next update overwrites the renderer's matrix in place. The
        // previous matrix must equal it bit for bit, including on pass 2, when nothing moves and
        // the previous matrix has to catch up with the current one.
        const Matrix4x4f before = visible.renderer->GetTransformInfoRaw().worldMatrix;
        const bool move = pass == 1;
        if (move)
            visible.root->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 2, 0));
        GetRendererUpdateManager().UpdateFrame();
        const RendererTransformInfo& info = visible.renderer->GetTransformInfoRaw();
        EXPECT_EQ(visible.renderer->GetLastTransformUpdateFrame(), GetRendererUpdateManager().GetPassNumber()) << pass;
        EXPECT_EQ(info.prevMatrixFrame, GetRendererUpdateManager().GetPassNumber()) << pass;
        EXPECT_EQ(std::memcmp(&info.prevWorldMatrix, &before, sizeof(before)), 0) << pass;
        EXPECT_FLOAT_EQ(info.worldMatrix.GetPosition().y, pass >= 1 ? 2.0f : 0.0f) << pass;
        EXPECT_EQ(hidden.renderer->GetLastTransformUpdateFrame(), hiddenFrame) << "an unmoved hidden renderer is left alone";
    }
    visible.renderer->BecameInvisible();
}

TEST_F(SkinnedRendererTest, ScaledRootLeavesTheWorldMatrixUnscaledOnBothPaths)
{
    Rig rig = MakeRig("Scaled");
    rig.bone0->QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 2, 2));
    rig.bone0->QueryComponent<Transform>()->SetLocalPosition(Vector3f(1, 0, 0));
    rig.renderer->SetDirtyAABB(false);
    rig.renderer->SetStoredBounds(AABB{Vector3f(1, 0, 0), Vector3f(1, 1, 1)});
    // Both quality settings must give the same geometry, although the transform type differs: 0
    // for quality 1 and 2 for quality 2. The renderer is marked dirty and prepared again after
    // each change.
    for (int quality : {1, 2})
    {
        rig.renderer->SetQuality(quality);
        SkinManager().MarkDirty(*rig.renderer);
        ASSERT_TRUE(SkinManager().PrepareRenderer(IndexOf(*rig.renderer)));
        RendererTransformInfo jobs;
        AABB scene;
        SkinManager().CalculateRendererTransform(*rig.renderer, jobs, &scene);
        rig.renderer->UpdateTransformInfo();
        const RendererTransformInfo& own = rig.renderer->GetTransformInfoRaw();
        // The jobs result comes from the manager and the other from the renderer's own update. The
        // cast gives both list entries the same const pointer type.
        for (const RendererTransformInfo* info : {static_cast<const RendererTransformInfo*>(&jobs), &own})
        {
            EXPECT_EQ(info->transformType, quality == 1 ? 0 : 2) << quality;
            ExpectNear(info->worldMatrix.GetAxisX(), Vector3f(1, 0, 0), "unscaled x axis");
            ExpectNear(info->worldMatrix.GetPosition(), Vector3f(1, 0, 0), "root position");
            // The root bone's scale of 2 doubles the stored centre and extent of 1 in the local
            // box. The world matrix only adds the bone's position, so the world centre is 1 + 2 =
            // 3.
            ExpectNear(info->localAABB.center, Vector3f(2, 0, 0), "local centre carries the scale");
            ExpectNear(info->localAABB.extent, Vector3f(2, 2, 2), "local extent carries the scale");
            ExpectNear(info->worldAABB.center, Vector3f(3, 0, 0), "world centre");
            ExpectNear(info->worldAABB.extent, Vector3f(2, 2, 2), "world extent");
        }
        ExpectNear(scene.center, jobs.worldAABB.center, "scene bounds entry");
    }
}

TEST_F(SkinnedRendererTest, MissingBoneTakesWorldSpace)
{
    GameObject* root = Root("Missing");
    GameObject* bone = MakeNode("Bone", root, Vector3f(0, 3, 0));
    SkinnedMeshRenderer* r = MakeSkinned("Skin", root, Strip(), {bone, nullptr}, nullptr);
    r->SetDirtyAABB(false);
    // The unprepared case must come first, since preparing the renderer lasts into later
    // iterations. Both routes have to agree on the missing bone.
    for (bool prepared : {false, true})
    {
        if (prepared)
        {
            ASSERT_TRUE(SkinManager().PrepareRenderer(IndexOf(*r)));
        }
        Matrix4x4f out[2];
        EXPECT_TRUE(SkinManager().CalculateSkinMatrices(*r, out, 2));
        ExpectNear(out[0].GetPosition(), Vector3f(0, 3, 0), "the bone");
        Matrix4x4f identity;
        identity.SetIdentity();
        // A null bone contributes an exact identity matrix, so vertices weighted to it keep their
        // mesh coordinates as world coordinates. Prepared data marks the gap with node 0.
        EXPECT_EQ(std::memcmp(&out[1], &identity, sizeof(identity)), 0) << prepared;
        Matrix4x4f three[3];
        EXPECT_FALSE(SkinManager().CalculateSkinMatrices(*r, three, 3)) << "more matrices than bones";
    }
    EXPECT_EQ(SkinManager().GetPreparedData(IndexOf(*r))->boneNodes[1], 0);
}

TEST_F(SkinnedRendererTest, FramePassSkinsVisibleRenderersWithThePlayerSettingsWeightRange)
{
    Rig rig = MakeRig("Range");
    rig.renderer->BecameVisible();
    // The renderer stays visible through both rounds, so each pass has to skin it again. Clamping
    // limits the blend shape range to 0 to 1; without it both ends are infinite.
    for (bool clamp : {true, false})
    {
        InstallPlayerSettings(false, clamp);
        std::vector<SkinnedMeshRenderer*> skinned;
        SkinManager().SkinVisibleRenderers(1, &skinned);
        EXPECT_EQ(skinned, (std::vector<SkinnedMeshRenderer*>{rig.renderer}));
        // The pass skinned it on the CPU into its own buffer.
        GetGfxDevice().SyncGeometryJobs();
        const std::vector<Vector3f> positions = SkinnedPositions(*rig.renderer);
        ASSERT_EQ(positions.size(), 8u);
        ExpectNear(positions[7], Vector3f(3, 0.25f, 0), "skinned by the frame's pass");
        EXPECT_EQ(SkinManager().GetBlendShapeWeightMin(), clamp ? 0.0f : -std::numeric_limits<float>::infinity());
        EXPECT_EQ(SkinManager().GetBlendShapeWeightMax(), clamp ? 1.0f : std::numeric_limits<float>::infinity());
        std::vector<SkinnedMeshRenderer*> none;
        // With 0 as the first argument the list stays empty, even though the renderer is still
        // visible.
        SkinManager().SkinVisibleRenderers(0, &none);
        EXPECT_TRUE(none.empty());
    }
    rig.renderer->BecameInvisible();
}

TEST_F(SkinnedRendererTest, GPUSkinningRecordsThePoseBufferTheSkinnedBufferAndTheChannelMask)
{
    InstallPlayerSettings(true, false);
    GraphicsCaps& caps = GetGraphicsCaps();
    GfxDeviceNull& device = GetNullGfxDevice();
    Rig rig = MakeRig("Gpu", false);
    struct Case
    {
        uint32_t skinningCaps;
        const char* operation;
    };
    // A null operation marks the case that must fail: without the compute flag no pose buffer can
    // be made, and an error is logged instead.
    const Case cases[] = {
        {kGpuSkinningSupported | kGpuSkinningCompute, "SkinOnGPUCompute"},
        {kGpuSkinningSupported, nullptr},
    };
    for (const Case& c : cases)
    {
        caps.gpuSkinningCaps = c.skinningCaps;
        device.EnableCallLog(true);
        device.ClearCallLog();
        SkinLogCapture log;
        RenderNodeQueue queue;
        rig.renderer->BecameVisible();
        const int node = Node(*rig.renderer, queue);
        queue.Cleanup(false);
        rig.renderer->BecameInvisible();
        device.EnableCallLog(false);
        if (c.operation == nullptr)
        {
            // The null device makes no skin pose buffers.
            EXPECT_TRUE(log.Has("Failed to create GPU skin pose buffer!"));
            continue;
        }
        EXPECT_EQ(node, 0);
        const GfxCallRecord* skin = nullptr;
        const GfxCallRecord* upload = nullptr;
        // The search itself encodes the order: an upload is noted only while no skinning call has
        // been seen. Bones uploaded too late would leave the pointer null and fail the check
        // below.
        for (const GfxCallRecord& call : device.GetCallLog())
        {
            if (std::strcmp(call.name, c.operation) == 0)
                skin = &call;
            if (std::strcmp(call.name, "UploadBonesCompute") == 0 && skin == nullptr)
                upload = &call;
        }
        ASSERT_NE(skin, nullptr);
        // The bones go up through the device's upload before the skinning.
        ASSERT_NE(upload, nullptr);
        ASSERT_NE(rig.renderer->GetComputeSkinPoseBuffer(), nullptr);
        // One 4x4 float matrix takes 64 bytes, so two bones need 128.
        EXPECT_EQ(rig.renderer->GetComputeSkinPoseBuffer()->GetSize(), 64u * 2u);
        const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal);
        std::string pose, skinned, tail;
        AppendGfxArgument(pose, static_cast<const void*>(rig.renderer->GetComputeSkinPoseBuffer()));
        AppendGfxArgument(skinned, static_cast<const void*>(rig.renderer->GetSkinnedVertexBuffer()));
        AppendGfxArgument(tail, uint64_t(mask));
        // The skinning call must name the pose buffer, then the skinned buffer, then the strip's
        // eight vertices, and end with the mask of position and normal. The upload is checked only
        // for starting with the same pose buffer.
        EXPECT_NE(skin->arguments.find(pose + ", " + skinned + ", 8, 4, " + tail), std::string::npos) << skin->arguments;
        EXPECT_EQ(upload->arguments.rfind(pose + ", ", 0), 0u) << upload->arguments;
    }
}

TEST_F(SkinnedRendererTest, OffscreenRendererBoundsByItsBonesOnBothPaths)
{
    Rig rig = MakeRig("Offscreen");
    rig.bone1->QueryComponent<Transform>()->SetLocalRotation(Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
    rig.root->QueryComponent<Transform>()->SetLocalPosition(Vector3f(2, 0, 0));
    rig.renderer->SetUpdateWhenOffscreen(true);
    rig.renderer->SetDirtyAABB(false);
    // Bone 0's columns span x 0..1, bone 1's turned columns x 1.25..1.75,
    // y 0.5..1.5, about the root bone at x = 2; a root bone scaled by s
    // scales them all by s about it.  Its world matrix has no scale, so its
    // local box, which the light lists read with that matrix, carries s.
    for (float s : {1.0f, 2.0f})
    {
        rig.bone0->QueryComponent<Transform>()->SetLocalScale(Vector3f(s, s, s));
        // The root bone's scale has just changed, so the renderer is prepared again; two bounds
        // entries are expected, one for each bone.
        SkinManager().MarkDirty(*rig.renderer);
        ASSERT_TRUE(SkinManager().PrepareRenderer(IndexOf(*rig.renderer)));
        ASSERT_EQ(SkinManager().GetPreparedData(IndexOf(*rig.renderer))->boundsCount, 2);
        RendererTransformInfo jobs;
        SkinManager().CalculateRendererTransform(*rig.renderer, jobs, nullptr);
        rig.renderer->UpdateTransformInfo();
        const RendererTransformInfo& own = rig.renderer->GetTransformInfoRaw();
        // At scale 1 the two bones together span x 0 to 1.75 and y -0.25 to 1.5. That gives a
        // centre of (0.875, 0.625) and a half-size of 0.875 on both axes. At scale 2 these double,
        // and the world centre moves to x = 2 + 1.75 = 3.75.
        const Vector3f extent(0.875f * s, 0.875f * s, 0);
        for (const RendererTransformInfo* info : {static_cast<const RendererTransformInfo*>(&jobs), &own})
        {
            const char* path = info == &jobs ? "jobs" : "own";
            SCOPED_TRACE(testing::Message() << path << " scale " << s);
            ExpectNear(info->worldMatrix.GetAxisX(), Vector3f(1, 0, 0), "unscaled x axis");
            ExpectNear(info->worldAABB.center, Vector3f(2 + 0.875f * s, 0.625f * s, 0), "world centre");
            ExpectNear(info->worldAABB.extent, extent, "world extent");
            ExpectNear(info->localAABB.center, Vector3f(0.875f * s, 0.625f * s, 0), "local centre");
            ExpectNear(info->localAABB.extent, extent, "local extent");
            // A point light half a unit past the box's right face.
            const Vector3f light(2 + 1.75f * s + 0.5f, 0.625f * s, 0);
            EXPECT_TRUE(IntersectTransformedAABBSphere(info->localAABB, info->worldMatrix, static_cast<uint32_t>(info->transformType), light, 1.0f))
                << "a point light within reach";
            EXPECT_FALSE(IntersectTransformedAABBSphere(info->localAABB, info->worldMatrix, static_cast<uint32_t>(info->transformType), light, 0.4f))
                << "a point light out of reach";
        }
    }
}

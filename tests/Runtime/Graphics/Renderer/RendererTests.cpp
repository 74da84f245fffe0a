/*
 * Checks how renderers enter and leave the scene, keep matrices and bounds current, store their
 * settings and turn into render nodes, all on the null device of the shared test environment.
 * Tests work on game objects with components or on loose components that belong to no game object.
 * The renderer scene, the transform change dispatch and the global update manager are shared by
 * the whole process, so a test has to destroy its objects and unregister its systems before it
 * ends. The kind tests run a second update manager beside the global one, with logging callbacks
 * that find the running test's log through one global pointer.
 */
#include <array>
#include <cstring>
#include <mutex>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/LightProbeContext.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderer/SortingGroupManager.h"
#include "tests/Runtime/Graphics/Renderer/TestSortingGroup.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "tests/Runtime/Graphics/Renderer/RendererTestSupport.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"
#include "tools/databuilder/LightProbeLattice.h"

using namespace renderertest;

namespace
{
MeshRenderer* RendererOf(GameObject* go)
{
    return go->QueryComponent<MeshRenderer>();
}

// Asks the dispatch about this one transform, not about the hierarchy as a whole, so the answer
// follows the renderers on this game object.
bool HasParentHierarchyInterest(GameObject* go)
{
    return GetTransformHierarchyChangeDispatch()->IsSystemInterested(go->QueryComponent<Transform>()->GetTransformAccess(),
        Renderer::GetParentHierarchySystem());
}

// Makes a component or asset without a game object and without awakening it. A renderer made this
// way has no scene node until it is appended to an active object. The caller destroys it with
// DestroySingleObject.
template<class T>
T* NewLoose()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// A renderer's stored form as an older writer left it: no dynamic occludee.
struct RendererDataWithoutOccludee
{
    uint8_t castShadows = 2;
    uint8_t receiveShadows = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(castShadows, "m_CastShadows");
        transfer.Transfer(receiveShadows, "m_ReceiveShadows");
        transfer.Align();
    }
};

// A mesh filter as old data stored it.
struct FilterDataWithLodMesh
{
    RendererMeshPPtr lodMesh;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(lodMesh, "m_LodMesh");
    }
};

// Feeds a target the bytes of an older layout. The same Transfer runs twice, first to build the
// type tree and then to write the bytes, so the tree describes exactly what was written. The safe
// reader then matches fields by name through that tree, which is how a field missing from the old
// form can keep the target's value and a renamed one can still be found.
template<class Old>
void SafeReadOld(Object& target, Old old, const char* typeName)
{
    TypeTree tree;
    TypeTreeGenerator generator(tree, 0, &old, sizeof(Old));
    generator.BeginTransfer("Base", typeName, &old, 0);
    old.Transfer(generator);
    generator.EndTransfer();
    std::vector<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().InitWrite(cache);
    old.Transfer(writer);
    // The cached writer has to be completed before the vector is read, since its size is handed to
    // the reader below.
    writer.GetCachedWriter().CompleteWriting();
    MemoryCacheReader reader(bytes);
    SafeBinaryReader safe(0, kMemBaseObject);
    safe.Init(tree.Root(), reader, 0, bytes.size());
    target.VirtualRedirectTransfer(safe);
}

// The message list outlives a single test, so it is emptied before each one; otherwise an exact
// comparison would also see messages from earlier tests.
class RendererComponentTest : public testing::Test
{
protected:
    void SetUp() override { VisibilityMessages().clear(); }
};
}

// Three separate conditions must hold for a renderer to have a scene node. Each case breaks one of
// them and restores it, and the renderer must lose its handle and then get one again.
TEST_F(RendererComponentTest, RegistrationFollowsActivityEnabledAndSceneRenderingAllowed)
{
    GameObject* go = MakeObject("R", {"MeshFilter", "MeshRenderer"});
    MeshRenderer* r = RendererOf(go);
    ASSERT_TRUE(r->IsInScene());
    struct Case
    {
        const char* what;
        void (*off)(GameObject&, MeshRenderer&);
        void (*on)(GameObject&, MeshRenderer&);
    };
    // The lambdas capture nothing, so they convert to the plain function pointers of the table;
    // each one ignores the argument it does not need.
    const Case cases[] = {
        {"inactive", [](GameObject& g, MeshRenderer&) { g.SetActive(false); }, [](GameObject& g, MeshRenderer&) { g.SetActive(true); }},
        {"disabled", [](GameObject&, MeshRenderer& m) { m.SetEnabled(false); }, [](GameObject&, MeshRenderer& m) { m.SetEnabled(true); }},
        {"not allowed", [](GameObject&, MeshRenderer& m) { m.SetSceneRenderingAllowed(false); },
            [](GameObject&, MeshRenderer& m) { m.SetSceneRenderingAllowed(true); }},
    };
    for (const Case& c : cases)
    {
        // The renderer is made visible first, so that the check after switching it off shows the
        // flag being dropped. Switching it on again must not bring visibility back, since nothing
        // has culled it since.
        r->BecameVisible();
        c.off(*go, *r);
        EXPECT_EQ(r->GetSceneHandle(), -1) << c.what;
        EXPECT_FALSE(r->GetIsVisibleForScripts()) << c.what;
        c.on(*go, *r);
        EXPECT_TRUE(r->IsInScene()) << c.what;
        EXPECT_FALSE(r->GetIsVisibleForScripts()) << c.what;
    }
    DestroyObjectTree(go);
}

TEST_F(RendererComponentTest, DisablingAVisibleRendererSendsInvisibleOnce)
{
    GameObject* go = MakeObject("Seen", {"MeshFilter", "MeshRenderer", "VisibilityRecorder"});
    MeshRenderer* r = RendererOf(go);
    r->BecameVisible();
    EXPECT_TRUE(r->GetIsVisibleForScripts());
    r->SetEnabled(false);
    // The second call changes nothing, so the exact list below would show an extra entry if the
    // message were sent per call and not per change.
    r->SetEnabled(false);
    EXPECT_EQ(VisibilityMessages(), (std::vector<std::string>{"Seen:OnBecameVisible", "Seen:OnBecameInvisible"}));
    DestroyObjectTree(go);
}

TEST_F(RendererComponentTest, MaterialCountClampsStaticBatchAndInstantiatingGrowsTheList)
{
    MeshRenderer* r = NewLoose<MeshRenderer>();
    r->SetMaterialCount(3);
    r->SetStaticBatchInfo(0, 3);
    // Shrinking the material list to 1 also cuts the batch range from 3 sub-meshes to 1, since a
    // batched renderer cannot cover more sub-meshes than it has materials.
    r->SetMaterialCount(1);
    EXPECT_EQ(r->GetStaticBatchSubMeshCount(), 1);
    Material* source = NewLoose<Material>();
    r->SetMaterialIDAt(0, source->GetInstanceID());
    // The first request copies the shared material and stores the copy in the slot. Asking again
    // returns the same ID, so repeated calls do not pile up copies.
    const int32_t own = r->GetInstantiatedMaterialAt(0);
    EXPECT_NE(own, source->GetInstanceID());
    EXPECT_EQ(r->GetInstantiatedMaterialAt(0), own);
    EXPECT_EQ(r->GetMaterial(0), own);
    // Slot 3 lies past the one-entry list, so the list grows to 4. The copy in slot 0 survives and
    // the skipped slots 1 and 2 hold the null ID 0.
    r->GetInstantiatedMaterialAt(3);
    ASSERT_EQ(r->GetMaterialCount(), 4u);
    EXPECT_EQ(r->GetMaterial(0), own);
    EXPECT_EQ(r->GetMaterial(1), 0);
    EXPECT_EQ(r->GetMaterial(2), 0);
    // Only slots 0 and 3 were instantiated. Materials made there belong to no game object, so they
    // are destroyed by hand; a slot whose ID resolves to no object is passed over.
    for (uint32_t i : {0u, 3u})
        if (Object* m = Object::IDToPointer(r->GetMaterial(i)))
            DestroySingleObject(m);
    DestroySingleObject(source);
    DestroySingleObject(r);
}

TEST_F(RendererComponentTest, SortKeyPacksLayerAndOrderAsUnsignedHalves)
{
    MeshRenderer* r = NewLoose<MeshRenderer>();
    // Each half is the signed value plus 32768, with the layer in the high 16 bits. Layer -5
    // becomes 32763 (0x7FFB) and order 300 becomes 33068 (0x812C), giving 0x7FFB812C. The offset
    // makes an unsigned comparison of keys follow the signed order, with the layer deciding first.
    const struct
    {
        int16_t layer, order;
        uint32_t key;
    } cases[] = {{0, 0, 0x80008000u}, {-32768, -32768, 0u}, {32767, 32767, 0xFFFFFFFFu}, {-5, 300, 0x7FFB812Cu}};
    for (const auto& c : cases)
    {
        r->SetSortingLayer(c.layer);
        r->SetSortingOrder(c.order);
        EXPECT_EQ(r->GetSortKey(), c.key) << c.layer << " " << c.order;
    }
    DestroySingleObject(r);
}

TEST_F(RendererComponentTest, BatchedRendererWithoutLoadedRootDrawsWithTheIdentity)
{
    GameObject* go = MakeObject("Batched", {"MeshFilter", "MeshRenderer"});
    go->QueryComponent<Transform>()->SetPosition(Vector3f(3, 4, 5));
    MeshRenderer* r = RendererOf(go);
    // Before batching, the renderer draws with its own transform; this is the state that the batch
    // settings below replace.
    EXPECT_EQ(&r->GetRenderingTransform(), go->QueryComponent<Transform>());
    r->SetMaterialCount(2);
    r->SetStaticBatchInfo(0, 2);
    // This ID belongs to no loaded transform. Falling back to the object's own transform would
    // give x = 3 in the matrix, since a batched mesh no longer uses it; the identity gives 0.
    r->SetStaticBatchRoot(123456);
    EXPECT_EQ(&r->GetRenderingTransform(), Renderer::GetIdentityTransform());
    EXPECT_EQ(r->GetRenderingLocalToWorldMatrix().Get(0, 3), 0.0f);
    DestroyObjectTree(go);
}

// The interest in parent changes belongs to the transform, while renderers come and go one by one.
// The scene renderer count per game object tells when the last one has left, and only then may the
// interest be dropped.
TEST_F(RendererComponentTest, ParentHierarchyInterestLastsUntilTheLastRendererLeaves)
{
    GameObject* go = MakeObject("Two", {"MeshFilter", "MeshRenderer"});
    MeshRenderer* first = RendererOf(go);
    MeshRenderer* second = NewLoose<MeshRenderer>();
    go->AppendComponent(second);
    ASSERT_TRUE(second->IsInScene());
    EXPECT_EQ(Renderer::GetSceneRendererCount(go->GetInstanceID()), 2);
    first->SetEnabled(false);
    EXPECT_TRUE(HasParentHierarchyInterest(go));
    second->SetEnabled(false);
    EXPECT_FALSE(HasParentHierarchyInterest(go));
    EXPECT_EQ(Renderer::GetSceneRendererCount(go->GetInstanceID()), 0);
    // Destroyed directly, without a deactivation, it still leaves the scene.
    second->SetEnabled(true);
    const int32_t entries = GetRendererScene().GetNodeCount();
    // The component's entry is taken off the game object first, so that the object is not left
    // holding a pointer to a destroyed component.
    go->DropComponentEntry(static_cast<size_t>(go->FindComponentIndex(second)));
    DestroySingleObject(second);
    // Exactly one node is gone: the destroyed renderer's own, as the first renderer was already
    // disabled when the count was taken.
    EXPECT_EQ(GetRendererScene().GetNodeCount(), entries - 1);
    EXPECT_FALSE(HasParentHierarchyInterest(go));
    // A new parent drops the sorting-group membership.
    first->SetEnabled(true);
    first->SetSortingGroupID(7);
    GameObject* parent = MakeObject("Parent", {});
    go->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
    EXPECT_EQ(first->GetSortingGroupID(), kNoSortingGroup);
    // The first object is now a child of the parent, so destroying the parent's tree covers both.
    DestroyObjectTree(parent);
}

// The plain binary form has no field names, so its layout is fixed by order and size alone. A
// field added, removed or moved in the renderer's transfer shifts everything after it, and the
// sizes and offsets here would catch that.
TEST_F(RendererComponentTest, StreamedFormKeepsItsLayoutAndMasksPackedSettings)
{
    MeshRenderer* a = NewLoose<MeshRenderer>();
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*a, bytes);
    // Reference, 7 setting bytes padded, 44 bytes of lightmap data, count 0,
    // batch info, three references, sorting, then the streams mesh.
    ASSERT_EQ(bytes.size(), 128u);
    // The offset follows from the sizes before it: 12 bytes of reference, 8 of padded settings and
    // 44 of lightmap data make 64. The remaining 4 + 4 + 36 + 8 + 12 bytes bring the total to 128.
    int32_t count = -1;
    std::memcpy(&count, &bytes[64], 4);
    EXPECT_EQ(count, 0);
    // Byte 12 is the enabled flag and byte 13 the shadow casting mode. The stored 5 (binary 101)
    // does not fit the packed field and comes back as 1, its low bits.
    bytes[13] = 5;
    MeshRenderer* b = NewLoose<MeshRenderer>();
    ReadObjectFromVector(*b, bytes);
    EXPECT_EQ(b->GetCastShadows(), 1);

    a->SetSortingLayer(-5);
    a->SetSortingOrder(300);
    a->SetMaterialCount(2);
    a->SetMaterialIDAt(1, 42);
    a->SetStaticBatchInfo(1, 1);
    a->SetAdditionalVertexStreams(9);
    WriteObjectToVector(*a, bytes);
    // Two material references of 12 bytes each are added to the 128 bytes of the empty list.
    EXPECT_EQ(bytes.size(), 152u);
    ReadObjectFromVector(*b, bytes);
    EXPECT_EQ(b->GetSortingLayer(), -5);
    EXPECT_EQ(b->GetSortingOrder(), 300);
    EXPECT_EQ(b->GetMaterial(1), 42);
    std::vector<uint8_t> again;
    // Writing the second renderer again compares every stored field at once, including those
    // without a check of their own above.
    WriteObjectToVector(*b, again);
    EXPECT_EQ(again, bytes);
    DestroySingleObject(a);
    DestroySingleObject(b);
}

TEST_F(RendererComponentTest, ReadingByNameKeepsAbsentSettingsAndRenamesOldFilterMesh)
{
    MeshRenderer* r = NewLoose<MeshRenderer>();
    ASSERT_TRUE(r->GetDynamicOccludee());
    // The old form has no occludee field, so this setting must come through with the value it had
    // before the read, while the two fields that are present are taken over.
    SafeReadOld(*r, RendererDataWithoutOccludee(), "MeshRenderer");
    EXPECT_EQ(r->GetCastShadows(), 2);
    EXPECT_FALSE(r->GetReceiveShadows());
    EXPECT_TRUE(r->GetDynamicOccludee());
    DestroySingleObject(r);

    MeshFilter* f = NewLoose<MeshFilter>();
    FilterDataWithLodMesh old;
    old.lodMesh.m_InstanceID = 31;
    // The old field name is m_LodMesh, so the ID 31 arrives only if the filter looks for that name
    // too when it reads by name.
    SafeReadOld(*f, old, "MeshFilter");
    EXPECT_EQ(f->GetSharedMeshID(), 31);
    DestroySingleObject(f);
}

// A plain renderer takes the bounds of its whole mesh, while a batched one takes the union of the
// sub-meshes in its range. Without a mesh there is nothing to bound or draw.
TEST_F(RendererComponentTest, LocalBoundsFromMeshOrBatchedSubMeshes)
{
    GameObject* go = MakeObject("Bounds", {"MeshFilter", "MeshRenderer"});
    MeshRenderer* r = RendererOf(go);
    RenderNodeQueue queue;
    // A node is written into an existing slot at the context's index, so the queue must have room
    // beforehand. The call returns the index it filled, or -1 when no node was made.
    queue.nodes.resize_uninitialized(1);
    EXPECT_EQ(r->AddAsRenderNode(queue, RenderNodeContext()), -1);
    EXPECT_EQ(r->GetLocalAABB(), (AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)}));

    // The three triangles span x = -1..1, 3..5 and 9..11, so the whole mesh has centre 5 and
    // extent 6 in x.
    Mesh* mesh = MakeStripMesh("Strip", {0, 4, 10});
    go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    EXPECT_EQ(r->GetLocalAABB(), mesh->GetBounds());
    r->SetMaterialCount(3);
    const struct
    {
        uint16_t first, count;
        float centre, extent;
    } cases[] = {{2, 3, 5.5f, 5.5f}, {1, 2, 7, 4}, {1, 1, 4, 1}, {2, 5, 5, 6}};
    for (const auto& c : cases)
    {
        // First 1 and count 2 cover x = 3..11, which is centre 7 and extent 4. First 2 and count 5
        // would end at sub-mesh 7 of 3, so the whole mesh's bounds are expected.
        r->SetStaticBatchInfo(c.first, c.count);
        r->UpdateLocalBounds();
        const AABB b = r->GetLocalAABB();
        // A range past the sub-meshes takes the whole mesh's bounds.
        const AABB expected = c.first + c.count > 3 ? mesh->GetBounds() : AABB{Vector3f(c.centre, 0.5f, 0), Vector3f(c.extent, 0.5f, 0)};
        EXPECT_EQ(b, expected) << c.first << "+" << c.count;
    }
    r->SetStaticBatchInfo(0, 3);
    // The local bounds are worked out again explicitly after the batch range has changed, as in
    // the loop above.
    r->UpdateLocalBounds();
    EXPECT_EQ(r->GetLocalAABB(), (AABB{Vector3f(5, 0.5f, 0), Vector3f(6, 0.5f, 0)}));
    EXPECT_EQ(r->AddAsRenderNode(queue, RenderNodeContext()), 0);
    EXPECT_EQ(queue.nodes.back().geometryKey, mesh->GetMeshID());
    DestroyObjectTree(go);
    DestroySingleObject(mesh);
}

// The previous matrix must hold where the object was in the last pass, so that motion is measured
// from one pass to the next. On the first update there is no earlier place, and both matrices
// start out equal.
TEST_F(RendererComponentTest, PreviousMatrixStartsAtTheFirstUpdateAndIsSavedOncePerPass)
{
    GameObject* go = MakeObject("Moving", {"MeshFilter", "MeshRenderer"});
    Transform* t = go->QueryComponent<Transform>();
    t->SetPosition(Vector3f(1, 0, 0));
    MeshRenderer* r = RendererOf(go);
    RendererUpdateManager& m = GetRendererUpdateManager();
    m.UpdateFrame();
    EXPECT_EQ(r->GetTransformInfoRaw().worldMatrix.Get(0, 3), 1.0f);
    EXPECT_EQ(r->GetTransformInfoRaw().prevWorldMatrix.Get(0, 3), 1.0f);
    EXPECT_TRUE(m.IsRendererUpToDate(*r));
    t->SetPosition(Vector3f(2, 0, 0));
    // Moving the transform already makes the renderer out of date, but its stored matrix stays at
    // x = 1 until an update runs.
    EXPECT_FALSE(m.IsRendererUpToDate(*r));
    m.UpdateFrame();
    EXPECT_EQ(r->GetTransformInfoRaw().worldMatrix.Get(0, 3), 2.0f);
    EXPECT_EQ(r->GetTransformInfoRaw().prevWorldMatrix.Get(0, 3), 1.0f);
    // A second update within the same pass keeps the saved matrix.
    t->SetPosition(Vector3f(3, 0, 0));
    // Updating with the current pass number moves the world matrix to 3 but leaves the previous
    // one at 1. If it were saved again here, it would become 2 and the motion since the last pass
    // would be lost.
    MeshRenderer::UpdateSingle(*r, m.GetPassNumber(), GetRendererScene().GetBounds());
    EXPECT_EQ(r->GetTransformInfoRaw().worldMatrix.Get(0, 3), 3.0f);
    EXPECT_EQ(r->GetTransformInfoRaw().prevWorldMatrix.Get(0, 3), 1.0f);
    DestroyObjectTree(go);
}

TEST_F(RendererComponentTest, UpToDateRendererIsNotRecomputed)
{
    GameObject* go = MakeObject("Still", {"MeshFilter", "MeshRenderer"});
    MeshRenderer* r = RendererOf(go);
    RendererUpdateManager& m = GetRendererUpdateManager();
    m.UpdateFrame();
    // A value no update would write: an update would overwrite it.
    r->GetTransformInfoRaw().worldMatrix.Get(0, 3) = 99.0f;
    // The renderer is still up to date, so this returns without touching the planted 99. After
    // MarkDirty the same call recomputes the matrix and gives 0, the object's real x.
    r->EnsureTransformInfoUpdated();
    EXPECT_EQ(r->GetTransformInfoRaw().worldMatrix.Get(0, 3), 99.0f);
    m.MarkDirty(*r);
    r->EnsureTransformInfoUpdated();
    EXPECT_EQ(r->GetTransformInfoRaw().worldMatrix.Get(0, 3), 0.0f);
    DestroyObjectTree(go);
}

// Change systems are a limited resource of the dispatch. A manager that gets none must refuse the
// kind and ignore its renderers instead of tracking them without a change bit.
TEST_F(RendererComponentTest, KindRegisteredWithoutAFreeSystemIsIgnored)
{
    TransformChangeDispatch& d = *GetTransformChangeDispatch();
    std::vector<int> taken;
    // Takes whatever systems are still free, however many other code holds, until registration
    // fails with a negative index.
    for (int i = 0; i < TransformChangeDispatch::kMaxSystems; ++i)
    {
        const int s = d.RegisterSystem("Filler", KindBit(kTransformChangePosition));
        if (s < 0)
            break;
        taken.push_back(s);
    }
    RendererUpdateManager manager;
    EXPECT_EQ(manager.RegisterRendererType(kRendererMesh, 0, &MeshRenderer::UpdateTransforms, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(manager.GetSystemIndex(kRendererMesh), -1);
    GameObject* go = MakeObject("Unsystemed", {"MeshFilter", "MeshRenderer"});
    manager.AddRenderer(*RendererOf(go));
    EXPECT_EQ(manager.GetRegisteredCount(kRendererMesh), 0u);
    DestroyObjectTree(go);
    // The fillers are given back, as otherwise later tests could not register systems of their
    // own.
    for (int s : taken)
        d.UnregisterSystem(s);
}

namespace
{
// What a test kind's functions were handed.
struct KindLog
{
    std::mutex lock;
    int createAll = 0, createOne = 0, destroy = 0;
    int32_t kind = -1;
    int32_t createLabel = -1, destroyLabel = -1;
    Renderer* oneRenderer = nullptr;
    // Per update call: start, count, frame index and system bit of the
    // job data; per access its change mask.
    std::vector<std::array<int64_t, 4>> calls;
    std::vector<std::pair<Transform*, uint64_t>> masks;
    std::vector<int32_t> hookFrames;
};
// The callbacks are plain function pointers with no argument for a test's own data, so they reach
// the log through this pointer. It is set only while a RendererKindTest runs; a logging callback
// called outside one would go through null.
KindLog* g_KindLog = nullptr;

// Records the call and then makes the ordinary job data, so the manager works with a real record
// and LogDestroy can free it the ordinary way.
RendererJobData* LogCreateAll(RendererScene& scene, MemLabelId label, int kind)
{
    ++g_KindLog->createAll;
    g_KindLog->kind = kind;
    g_KindLog->createLabel = label.identifier;
    return CreateRendererJobData(scene, label, kind);
}

RendererJobData* LogCreateOne(RendererScene& scene, Renderer& renderer, MemLabelId label)
{
    ++g_KindLog->createOne;
    g_KindLog->oneRenderer = &renderer;
    g_KindLog->createLabel = label.identifier;
    return CreateRendererJobData(scene, renderer, label);
}

// Logs what it was handed and computes no matrix, so a pass of a kind that uses it leaves the
// renderers' transform info as it was. The transform is found through the access's hierarchy and
// index, as accesses carry no renderer.
void LogUpdate(RendererJobData* data, unsigned start, const TransformAccess* accesses, const uint64_t* masks, unsigned count)
{
    std::lock_guard<std::mutex> hold(g_KindLog->lock);
    g_KindLog->calls.push_back({int64_t(start), int64_t(count), data->frameIndex, int64_t(data->systemBit)});
    for (unsigned i = 0; i < count; ++i)
        g_KindLog->masks.emplace_back(accesses[i].hierarchy->transform[accesses[i].index], masks[i]);
}

void LogDestroy(RendererJobData* data, MemLabelId label)
{
    ++g_KindLog->destroy;
    g_KindLog->destroyLabel = label.identifier;
    DestroyRendererJobData(data, label);
}

void LogHook(RendererScene&, int32_t frameIndex)
{
    g_KindLog->hookFrames.push_back(frameIndex);
}

// Joins the masks of all logged updates for a transform, as it may have been handed over more than
// once. The result is 0 for a transform that was never handed over, and it includes everything
// since the masks were last cleared.
uint64_t MaskHandedFor(Transform* t)
{
    uint64_t m = 0;
    for (const auto& e : g_KindLog->masks)
        if (e.first == t)
            m |= e.second;
    return m;
}

// Sets change bits on a transform as a system of the dispatch would.
void MarkChanged(Transform* t, uint64_t bits)
{
    const TransformAccess a = t->GetTransformAccess();
    a.hierarchy->changed[a.index] |= bits;
    a.hierarchy->combinedChanged |= bits;
    GetTransformChangeDispatch()->QueueHierarchy(a.hierarchy);
}

uint64_t ChangedBits(Transform* t)
{
    const TransformAccess a = t->GetTransformAccess();
    return a.hierarchy->changed[a.index];
}

// Adds one system that watches positions but belongs to no renderer kind. Tests use its bit as a
// further interest for a kind, or as a bit that marking must leave alone. The log is a member, so
// each test starts with an empty one.
class RendererKindTest : public RendererComponentTest
{
protected:
    void SetUp() override
    {
        RendererComponentTest::SetUp();
        g_KindLog = &log;
        TransformChangeDispatch& d = *GetTransformChangeDispatch();
        extra = d.RegisterSystem("ExtraWatcher", KindBit(kTransformChangePosition));
        ASSERT_GE(extra, 0);
    }
    void TearDown() override
    {
        GetTransformChangeDispatch()->UnregisterSystem(extra);
        g_KindLog = nullptr;
    }
    KindLog log;
    int extra = -1;
};
}

// A kind may react to systems other than its own. A pass must hand those bits over together with
// the kind's bit and clear exactly these, leaving the bits of other kinds to their own passes.
TEST_F(RendererKindTest, PassHandsEveryInterestBitToTheKindsJobDataAndClearsOnlyThose)
{
    TransformChangeDispatch& d = *GetTransformChangeDispatch();
    const uint64_t extraBit = 1ull << extra;
    int system = -1;
    {
        // The inner scope ends the manager's life before the last two checks, which look at what
        // its destruction leaves in the dispatch.
        RendererUpdateManager m;
        system = m.RegisterRendererKind(kRendererMesh, extraBit, &LogUpdate, &LogCreateAll, &LogCreateOne, &LogDestroy);
        ASSERT_GE(system, 0);
        const uint64_t own = 1ull << system;
        EXPECT_EQ(m.GetInterestMask(kRendererMesh), own | extraBit);
        // The extra system watches positions and not renderer marks, so it stays out of the mark
        // mask although the kind is interested in its bit.
        EXPECT_EQ(m.GetRendererMarkInterestMask() & (own | extraBit), own);
        EXPECT_STREQ(d.GetSystemName(system), "MeshRenderer");

        GameObject* go = MakeObject("Watched", {"MeshFilter", "MeshRenderer"});
        Transform* t = go->QueryComponent<Transform>();
        MeshRenderer* r = RendererOf(go);
        m.AddRenderer(*r);
        // Interest is kept per transform. Adding the renderer sets it for the manager's own
        // system, but the extra system has to be switched on here, or a move would not raise its
        // bit.
        d.SetSystemInterested(t->GetTransformAccess(), extra, true);
        EXPECT_EQ(m.GetRegisteredCount(kRendererMesh), 1u);

        // A fresh manager starts at frame index 0, so two steps give the 2 that the job data must
        // carry below.
        m.IncrementFrameIndex();
        m.IncrementFrameIndex();
        m.UpdateAll(GetRendererScene());
        EXPECT_EQ(log.createAll, 1);
        EXPECT_EQ(log.kind, kRendererMesh);
        EXPECT_EQ(log.createLabel, kMemTempAlloc.identifier);
        EXPECT_EQ(log.destroy, 1);
        EXPECT_EQ(log.destroyLabel, kMemTempAlloc.identifier);
        ASSERT_FALSE(log.calls.empty());
        EXPECT_EQ(log.calls[0][2], 2);
        EXPECT_EQ(uint64_t(log.calls[0][3]), own);
        // A newly added renderer is handed over on the first pass without having moved, because
        // adding it marks its transform as changed.
        EXPECT_EQ(MaskHandedFor(t) & own, own);

        // A move reaches the kind through its own system and the extra one;
        // the global mesh kind's bit is left for its own pass.
        log.masks.clear();
        GetRendererUpdateManager().UpdateFrame();
        // The global manager must be settled before the move, so that it being out of date
        // afterwards can only come from the move.
        ASSERT_TRUE(GetRendererUpdateManager().IsRendererUpToDate(*r));
        t->SetPosition(Vector3f(4, 0, 0));
        m.UpdateKind(GetRendererScene(), kRendererMesh);
        // An exact comparison: the move also raised the global mesh kind's bit, and that one must
        // not be handed to this manager's callback.
        EXPECT_EQ(MaskHandedFor(t), own | extraBit);
        EXPECT_EQ(ChangedBits(t) & (own | extraBit), 0u);
        EXPECT_FALSE(GetRendererUpdateManager().IsRendererUpToDate(*r));
        // The global pass finds its bit still set and writes x = 4, which the logging kind could
        // not have done, since it computes nothing.
        GetRendererUpdateManager().UpdateFrame();
        EXPECT_EQ(r->GetTransformInfoRaw().worldMatrix.Get(0, 3), 4.0f);

        // A change only the extra system sees still reaches the kind.
        log.masks.clear();
        MarkChanged(t, extraBit);
        m.UpdateAll(GetRendererScene());
        EXPECT_EQ(MaskHandedFor(t), extraBit);
        EXPECT_EQ(ChangedBits(t) & extraBit, 0u);
        // Being up to date takes the extra bit into account as well, so it holds again only
        // because the pass cleared that bit.
        EXPECT_TRUE(m.IsRendererUpToDate(*r));
        DestroyObjectTree(go);
    }
    // The manager gave its system back.
    EXPECT_EQ(d.GetKindMask(kTransformChangeRendererMark) & (1ull << system), 0u);
    EXPECT_STREQ(d.GetSystemName(system), "");
}

// Updating one renderer on demand is the path for code that cannot wait for the next pass. It must
// cost nothing when no interest bit is set, and otherwise run the kind's update for one transform
// with job data made for that renderer.
TEST_F(RendererKindTest, OneRendererIsUpdatedOnlyWhenChangedWithItsOwnJobData)
{
    RendererUpdateManager m;
    const int system = m.RegisterRendererKind(kRendererMesh, 1ull << extra, &LogUpdate, nullptr, &LogCreateOne, &LogDestroy);
    ASSERT_GE(system, 0);
    const uint64_t own = 1ull << system, extraBit = 1ull << extra;
    GameObject* go = MakeObject("OnDemand", {"MeshFilter", "MeshRenderer"});
    Transform* t = go->QueryComponent<Transform>();
    MeshRenderer* r = RendererOf(go);
    m.AddRenderer(*r);
    GetTransformChangeDispatch()->SetSystemInterested(t->GetTransformAccess(), extra, true);
    EXPECT_FALSE(m.IsRendererUpToDate(*r));
    // Settles the renderer first. The kind has no function of its own for making the data of a
    // whole pass, yet the pass still runs.
    m.UpdateAll(GetRendererScene());
    EXPECT_TRUE(m.IsRendererUpToDate(*r));

    log.calls.clear();
    log.destroy = 0;
    // No bit is set, so neither job data nor an update call may result.
    m.UpdateRenderer(GetRendererScene(), *r);
    EXPECT_EQ(log.createOne, 0);
    EXPECT_TRUE(log.calls.empty());

    m.IncrementFrameIndex();
    // Only the extra bit is raised, and that alone must make the renderer out of date for this
    // manager.
    MarkChanged(t, extraBit);
    EXPECT_FALSE(m.IsRendererUpToDate(*r));
    m.UpdateRenderer(GetRendererScene(), *r);
    EXPECT_EQ(log.createOne, 1);
    EXPECT_EQ(log.oneRenderer, r);
    EXPECT_EQ(log.createLabel, kMemTempAlloc.identifier);
    EXPECT_EQ(log.destroy, 1);
    ASSERT_EQ(log.calls.size(), 1u);
    // The four logged values are start 0, count 1, frame index 1 after the single step above, and
    // the bit of the kind's own system without the extra one.
    EXPECT_EQ(log.calls[0][0], 0);
    EXPECT_EQ(log.calls[0][1], 1);
    EXPECT_EQ(log.calls[0][2], 1);
    EXPECT_EQ(uint64_t(log.calls[0][3]), own);
    // The system bit with the bits it cleared.
    EXPECT_EQ(MaskHandedFor(t), own | extraBit);
    EXPECT_TRUE(m.IsRendererUpToDate(*r));

    // Without a create-one function a kind brings no single renderer up to date.
    m.RegisterRendererKind(kRendererMesh, 0, &LogUpdate, nullptr, nullptr, &LogDestroy);
    m.MarkTransformChanged(*r);
    // The request is dropped without an update, and the renderer stays out of date; its change bit
    // is kept, so a later pass can still take care of it.
    m.UpdateRenderer(GetRendererScene(), *r);
    EXPECT_EQ(log.calls.size(), 1u);
    EXPECT_FALSE(m.IsRendererUpToDate(*r));

    // Frame hooks are handed the frame index; the frame step advances it.
    m.SetFrameHook(kRendererMesh, &LogHook);
    // The index goes from 1 to 2 here, and running the hooks does not advance it by itself, so the
    // hook sees exactly 2.
    m.IncrementFrameIndex();
    m.RunFrameHooks(GetRendererScene());
    EXPECT_EQ(log.hookFrames, std::vector<int32_t>{2});
    const int32_t frame = GetRendererUpdateManager().GetFrameIndex();
    GetRendererUpdateManager().UpdateFrame();
    EXPECT_EQ(GetRendererUpdateManager().GetFrameIndex(), frame + 1);
    DestroyObjectTree(go);
}

// Marking a renderer as changed reaches other listeners too: it sets the bit of every system that
// is registered for renderer marks and also interested in this transform.
TEST_F(RendererKindTest, MarkingARendererMarksEveryRendererMarkSystemItsTransformWatches)
{
    TransformChangeDispatch& d = *GetTransformChangeDispatch();
    int marks = d.RegisterSystem("MarkWatcher", KindBit(kTransformChangeRendererMark));
    ASSERT_GE(marks, 0);
    RendererUpdateManager m;
    const int system = m.RegisterRendererKind(kRendererMesh, 0, &LogUpdate, nullptr, nullptr, nullptr);
    ASSERT_GE(system, 0);
    const uint64_t own = 1ull << system, markBit = 1ull << marks, extraBit = 1ull << extra;
    EXPECT_EQ(m.GetRendererMarkInterestMask() & (own | markBit | extraBit), own | markBit);
    GameObject* go = MakeObject("Marked", {"MeshFilter", "MeshRenderer"});
    Transform* t = go->QueryComponent<Transform>();
    m.AddRenderer(*RendererOf(go));
    d.SetSystemInterested(t->GetTransformAccess(), marks, true);
    d.SetSystemInterested(t->GetTransformAccess(), extra, true);
    // Adding the renderer left change bits behind. Clearing all of them means that the bits read
    // below come from the marking alone.
    d.ConsumeAnyChanged(~0ull);
    ASSERT_EQ(ChangedBits(t), 0u);
    m.MarkTransformChanged(*RendererOf(go));
    // The extra system is interested in this transform but watches positions, so its bit stays
    // clear; interest alone is not enough.
    EXPECT_EQ(ChangedBits(t) & (own | markBit | extraBit), own | markBit);
    // The default job data went through the pass and was freed (the
    // sanitizer's leak check holds it to that).
    m.UpdateAll(GetRendererScene());
    EXPECT_EQ(ChangedBits(t) & own, 0u);
    EXPECT_EQ(MaskHandedFor(t), own);
    DestroyObjectTree(go);
    d.UnregisterSystem(marks);
}

// Job data tells an update where to write world bounds. Data made for a whole kind or for a
// renderer with a node points at the scene's array, while a renderer without a node has no entry
// there and gets null.
TEST_F(RendererComponentTest, DefaultJobDataNamesTheSceneBoundsUnlessTheRendererHasNoNode)
{
    RendererScene& scene = GetRendererScene();
    GameObject* go = MakeObject("Placed", {"MeshFilter", "MeshRenderer"});
    MeshRenderer* loose = NewLoose<MeshRenderer>();
    ASSERT_LT(loose->GetSceneHandle(), 0);
    ASSERT_GE(RendererOf(go)->GetSceneHandle(), 0);
    RendererJobData* all = CreateRendererJobData(scene, kMemTempAlloc, kRendererMesh);
    RendererJobData* placed = CreateRendererJobData(scene, *RendererOf(go), kMemTempAlloc);
    RendererJobData* bare = CreateRendererJobData(scene, *loose, kMemTempAlloc);
    const struct
    {
        RendererJobData* data;
        AABB* bounds;
    } cases[] = {{all, scene.GetBounds()}, {placed, scene.GetBounds()}, {bare, nullptr}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.data->sceneBounds, c.bounds);
        // Frame index -1 and system bit 0 mean not filled in yet; the manager puts in the real
        // values before it calls an update, as the kind tests see.
        EXPECT_EQ(c.data->frameIndex, -1);
        EXPECT_EQ(c.data->systemBit, 0u);
        DestroyRendererJobData(c.data, kMemTempAlloc);
    }
    RendererJobData record;
    // A leftover value, to show that initialising resets the whole record and does not just set
    // the bounds pointer.
    record.frameIndex = 7;
    InitRendererJobData(record, scene);
    EXPECT_EQ(record.sceneBounds, scene.GetBounds());
    EXPECT_EQ(record.frameIndex, -1);
    DestroySingleObject(loose);
    DestroyObjectTree(go);
}

// The filter passes its mesh on to the renderer beside it, also when the renderer is added later.
// Asking for an own mesh makes a copy once and switches both the filter and the renderer over to
// it.
TEST_F(RendererComponentTest, FilterHandsItsMeshAndMakesOneOwnCopy)
{
    Mesh* shared = MakeStripMesh("Shared", {0});
    GameObject* go = MakeObject("Filtered", {"MeshFilter"});
    MeshFilter* f = go->QueryComponent<MeshFilter>();
    f->SetSharedMesh(shared->GetInstanceID());
    std::string error;
    MeshRenderer* r = static_cast<MeshRenderer*>(AddComponentChecked(*go, TypeOf<MeshRenderer>(), &error));
    ASSERT_NE(r, nullptr) << error;
    EXPECT_EQ(r->GetCachedMesh(), shared);

    Mesh* own = f->GetInstantiatedMesh();
    ASSERT_NE(own, shared);
    EXPECT_STREQ(own->GetName(), "Shared Instance");
    EXPECT_EQ(own->GetVertexCount(), shared->GetVertexCount());
    // A second request returns the same copy, so code may ask every frame without making more
    // meshes.
    EXPECT_EQ(f->GetInstantiatedMesh(), own);
    EXPECT_EQ(r->GetCachedMesh(), own);

    // A mesh without CPU vertex bytes cannot be copied: the filter claims it.
    Mesh* bare = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    bare->Reset();
    bare->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    f->SetSharedMesh(bare->GetInstanceID());
    // The filter returns the very mesh it was given. The mesh takes the game object's name and
    // records the filter as its owner, which marks it as claimed.
    EXPECT_EQ(f->GetInstantiatedMesh(), bare);
    EXPECT_STREQ(bare->GetName(), "Filtered");
    EXPECT_EQ(bare->GetOwnerFilterID(), f->GetInstanceID());

    // The renderer keeps a plain mesh pointer, so the filter has to withdraw it before it goes
    // away, or the renderer would still draw with it.
    f->PrepareForDestroy();
    EXPECT_EQ(r->GetCachedMesh(), nullptr);
    DestroyObjectTree(go);
    // The meshes are objects of their own and are not destroyed with the game object, so the copy,
    // the claimed mesh and the shared one are each destroyed here, after their last user.
    DestroySingleObject(own);
    DestroySingleObject(bare);
    DestroySingleObject(shared);
}

TEST(SortingGroups, UpdateRecordsTopLevelGroupsAndMarkingIgnoresUnknownIds)
{
    SortingGroupManager manager;
    std::vector<SortingGroupRecord> records;
    manager.Update();
    manager.CopyRecords(records);
    EXPECT_TRUE(records.empty());

    MeshRenderer* r = NewLoose<MeshRenderer>();
    r->SetSortingGroupID(0);
    r->SetSortingGroupOrder(9);
    // No group has id 0 yet, and nothing can enclose the renderer.
    manager.UpdateRendererSortingGroup(*r);
    EXPECT_EQ(manager.GetFirstDirty(), nullptr);
    r->SetSortingGroupID(kNoSortingGroup);
    manager.UpdateRendererSortingGroup(*r);
    EXPECT_EQ(r->GetSortingGroupID(), kNoSortingGroup);
    EXPECT_EQ(r->GetSortingGroupOrder(), 9u);

    TestSortingGroup top, nested;
    manager.AddGroup(top);
    manager.AddGroup(nested);
    nested.enclosingID = top.id;
    // The packed value holds the order in its high half and the layer in its low half: order 5 and
    // layer 0xFFFF, which is -1. The sort key swaps them and adds 32768 to each, so -1 becomes
    // 0x7FFF, 5 becomes 0x8005 and the key is 0x7FFF8005.
    top.packedSortingValue = static_cast<int32_t>((5u << 16) | 0xFFFFu);
    // None of these IDs names one of the two groups, so marking them must leave the dirty list
    // empty and touch no memory out of range.
    for (uint32_t id : {static_cast<uint32_t>(kNoSortingGroup), 2u, 100u})
        manager.MarkGroupDirty(id);
    EXPECT_EQ(manager.GetFirstDirty(), nullptr);
    manager.MarkGroupDirty(top.id);
    manager.MarkGroupDirty(nested.id);
    // Marked a second time while already dirty: the group must not enter the list twice, which the
    // single resort counted below confirms.
    manager.MarkGroupDirty(top.id);
    EXPECT_EQ(manager.GetFirstDirty(), &top);
    manager.Update();
    EXPECT_EQ(top.resorts, 1);
    EXPECT_EQ(nested.resorts, 1);
    manager.CopyRecords(records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].sortKey, 0x7FFF8005u);
    EXPECT_EQ(records[0].position[2], 3.0f);
    EXPECT_EQ(SortingGroupKey(0), 0x80008000u);
    // The groups are locals that die before the manager does, so they are taken out while they are
    // still alive, the nested one ahead of the group around it.
    manager.RemoveGroup(nested);
    manager.RemoveGroup(top);
    DestroySingleObject(r);
}

// Three visible entries go in and one node must come out. One renderer has no mesh, and one is
// disabled while the scene is being iterated. The round with the job fill also shows that a job
// hands back a renderer whose mesh still has to be uploaded.
TEST_F(RendererComponentTest, BatchFillSkipsRemovedAndMeshlessAndLeavesUploadsToTheMainThread)
{
    Mesh* mesh = MakeStripMesh("Fill", {0});
    GameObject* a = MakeObject("A", {"MeshFilter", "MeshRenderer"});
    GameObject* none = MakeObject("None", {"MeshFilter", "MeshRenderer"});
    GameObject* gone = MakeObject("Gone", {"MeshFilter", "MeshRenderer"});
    a->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    gone->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    RendererScene& scene = GetRendererScene();
    // Visible lists of the dynamic part count from its first node, which comes after the static
    // ones, so the static count is taken off each handle.
    const int32_t first = scene.GetStaticNodeCount();
    const std::vector<int32_t> visible{RendererOf(a)->GetSceneHandle() - first, RendererOf(none)->GetSceneHandle() - first,
        RendererOf(gone)->GetSceneHandle() - first};
    // While the iteration depth is raised, the scene puts off structural changes. Disabling the
    // renderer below therefore does not move other nodes, and the indices gathered above stay
    // usable.
    RendererScene::ChangeIterationDepth(scene, true);
    RendererOf(gone)->SetEnabled(false);
    SceneNodeSource sources[3];
    scene.GetNodeSources(sources);
    for (bool jobFirst : {false, true})
    {
        // Puts the mesh back into the state of waiting for an upload at the start of each round,
        // since preparing the nodes on the main thread in the first round has dealt with it.
        mesh->SetChannelsDirty(1, true);
        RenderNodeQueue queue;
        if (jobFirst)
        {
            // The mesh waits for an upload: the job fill hands it back.
            queue.nodes.resize_uninitialized(visible.size());
            RenderNodePrepareContext context;
            context.nodes = queue.nodes.data();
            context.list = kSceneListDynamic;
            context.indices = visible.data();
            // Only the first visible entry, the one with a mesh, is offered to the job.
            context.end = 1;
            context.source = sources[kSceneListDynamic];
            MeshRenderer::FillRenderNodesJob(context);
            // No node was written, so the next free index has not moved; the entry is kept as
            // deferred, with its position in the visible list, for the main thread.
            EXPECT_EQ(context.nextNodeIndex, 0);
            ASSERT_EQ(context.deferred.size(), 1u);
            EXPECT_EQ(context.deferred[0].position, 0);
            // The node array is emptied so that the full preparation starts from the first slot
            // again and the count below covers its nodes alone.
            queue.nodes.clear();
        }
        RenderNodePrepareInput input;
        input.lists[kSceneListDynamic] = VisibleNodeList{visible.data(), static_cast<int32_t>(visible.size()), 0};
        input.sources[kSceneListDynamic] = sources[kSceneListDynamic];
        EXPECT_TRUE(FinishPrepareRenderNodes(PrepareRenderNodes(queue, input, 0, 0)));
        // The renderer without a mesh and the disabled one leave no gap: the nodes are packed, and
        // the remaining one is the first object's.
        ASSERT_EQ(queue.nodes.size(), 1u) << jobFirst;
        EXPECT_EQ(queue.nodes[0].instanceID, RendererOf(a)->GetInstanceID());
        EXPECT_EQ(queue.nodes[0].geometryKey, mesh->GetMeshID());
    }
    // The depth has to drop before the pending changes are applied; only then does the disabled
    // renderer's node really leave the scene, ahead of the objects being destroyed.
    RendererScene::ChangeIterationDepth(scene, false);
    scene.ApplyPendingChanges();
    DestroyObjectTree(a);
    DestroyObjectTree(none);
    DestroyObjectTree(gone);
    DestroySingleObject(mesh);
}

// The queue's nodes are reused memory: a filled node starts from the default
// batching fields whatever an earlier frame left there.
TEST_F(RendererComponentTest, FilledNodesStartWithTheDefaultBatchingFields)
{
    Mesh* mesh = MakeStripMesh("Batching", {0});
    GameObject* a = MakeObject("A", {"MeshFilter", "MeshRenderer"});
    a->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    RendererScene& scene = GetRendererScene();
    const std::vector<int32_t> visible{RendererOf(a)->GetSceneHandle() - scene.GetStaticNodeCount()};
    RendererScene::ChangeIterationDepth(scene, true);
    SceneNodeSource sources[3];
    scene.GetNodeSources(sources);
    RenderNodeQueue queue;
    // Grows the array, fills its memory with 0xAB and shrinks it to zero. The memory stays
    // allocated, so the preparation writes into dirty slots, and a field it forgot would read as
    // 0xABABABAB.
    queue.nodes.resize_uninitialized(4);
    std::memset(static_cast<void*>(queue.nodes.data()), 0xAB, sizeof(RenderNode) * 4);
    queue.nodes.resize_uninitialized(0);
    RenderNodePrepareInput input;
    input.lists[kSceneListDynamic] = VisibleNodeList{visible.data(), 1, 0};
    input.sources[kSceneListDynamic] = sources[kSceneListDynamic];
    EXPECT_TRUE(FinishPrepareRenderNodes(PrepareRenderNodes(queue, input, 0, 0)));
    ASSERT_EQ(queue.nodes.size(), 1u);
    // A mesh renderer's node that is not statically batched may draw instanced.
    EXPECT_EQ(queue.nodes[0].batchFlags, uint32_t(kRenderNodeBatchDynamic | kRenderNodeBatchInstancing));
    EXPECT_EQ(queue.nodes[0].batchGroup, 0);
    RendererScene::ChangeIterationDepth(scene, false);
    scene.ApplyPendingChanges();
    DestroyObjectTree(a);
    DestroySingleObject(mesh);
}

// The type tree and the binary form come from the same transfer function. The field list pins
// names, types and order, and the walk shows that the tree accounts for the written bytes to the
// last one.
TEST_F(RendererComponentTest, TypeTreeNamesTheStoredFieldsInOrderAndWalksTheBytes)
{
    MeshRenderer* r = NewLoose<MeshRenderer>();
    // Two materials make the walk step through array elements and not just an empty count.
    r->SetMaterialCount(2);
    TypeTree tree;
    GenerateTypeTree(*r, tree, 0);
    std::vector<std::string> fields;
    // A dumped line starts with its depth, so "1 " picks the direct fields of the object. The text
    // after it up to the next space is the name and type; if there is no further space, the rest
    // of the line is taken.
    for (const std::string& line : serializetest::DumpTree(tree))
        if (line.compare(0, 2, "1 ") == 0)
            fields.push_back(line.substr(2, line.find(' ', 2) - 2));
    const std::vector<std::string> expected{"m_GameObject:PPtr<GameObject>", "m_Enabled:bool", "m_CastShadows:UInt8", "m_ReceiveShadows:UInt8",
        "m_DynamicOccludee:UInt8", "m_MotionVectors:UInt8", "m_LightProbeUsage:UInt8", "m_ReflectionProbeUsage:UInt8",
        "m_RenderingLayerMask:unsigned", "m_RendererPriority:int", "m_LightmapIndex:UInt16", "m_LightmapIndexDynamic:UInt16",
        "m_LightmapTilingOffset:Vector4f", "m_LightmapTilingOffsetDynamic:Vector4f", "m_Materials:vector", "m_StaticBatchInfo:StaticBatchInfo",
        "m_StaticBatchRoot:PPtr<Transform>", "m_ProbeAnchor:PPtr<Transform>", "m_LightProbeVolumeOverride:PPtr<GameObject>",
        "m_SortingLayerID:int", "m_SortingLayer:SInt16", "m_SortingOrder:SInt16", "m_AdditionalVertexStreams:PPtr<Mesh>"};
    EXPECT_EQ(fields, expected);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*r, bytes);
    EXPECT_EQ(serializetest::WalkBytes(TypeTreeIterator(&tree, 0), bytes, 0), bytes.size());
    DestroySingleObject(r);
}

// A batched renderer takes its matrix from the batch root, which may sit in another hierarchy than
// the one being updated. Here the root's y = 7 must arrive and the object's own x = 3 must not.
TEST_F(RendererComponentTest, BatchedRendererWithARootElsewhereIsUpdatedAfterThePass)
{
    GameObject* root = MakeObject("BatchRoot", {});
    root->QueryComponent<Transform>()->SetPosition(Vector3f(0, 7, 0));
    GameObject* go = MakeObject("BatchedItem", {"MeshFilter", "MeshRenderer"});
    go->QueryComponent<Transform>()->SetPosition(Vector3f(3, 0, 0));
    Mesh* mesh = MakeStripMesh("BatchedStrip", {0, 4});
    go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    MeshRenderer* r = RendererOf(go);
    r->SetMaterialCount(2);
    r->SetStaticBatchInfo(0, 2);
    r->SetStaticBatchRoot(root->QueryComponent<Transform>()->GetInstanceID());
    r->UpdateLocalBounds();
    GetRendererUpdateManager().UpdateFrame();
    // The root's hierarchy is not the one swept: the pass's finish takes it.
    EXPECT_EQ(r->GetTransformInfoRaw().worldMatrix.Get(1, 3), 7.0f);
    EXPECT_EQ(r->GetTransformInfoRaw().worldMatrix.Get(0, 3), 0.0f);
    // The mesh spans x = -1..5 and y = 0..1, so its local centre is (2, 0.5, 0), and the root
    // lifts it to (2, 7.5, 0). The same box must stand in the scene's own array, which is what
    // culling reads.
    EXPECT_EQ(r->GetTransformInfoRaw().worldAABB.center, Vector3f(2, 7.5f, 0));
    EXPECT_EQ(GetRendererScene().GetBounds(r->GetSceneHandle()), r->GetTransformInfoRaw().worldAABB);
    DestroyObjectTree(go);
    DestroyObjectTree(root);
    DestroySingleObject(mesh);
}

namespace
{
// A skinned renderer as old data stored it: the mesh under its old name.
struct SkinnedDataWithLodMesh
{
    RendererMeshPPtr lodMesh;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(lodMesh, "m_LodMesh");
    }
};
}

// The skinned renderer stores the common renderer fields first and its own after them. Writing,
// reading and writing again must give equal bytes, and data with the old mesh name must still set
// the mesh.
TEST_F(RendererComponentTest, SkinnedRendererStoredFormRoundTripsAndTakesTheOldMeshName)
{
    SkinnedMeshRenderer* a = NewLoose<SkinnedMeshRenderer>();
    a->SetQuality(2);
    a->SetMeshID(11);
    a->GetBones() = {RendererTransformPPtr{21}, RendererTransformPPtr{22}, RendererTransformPPtr{23}};
    a->GetBlendShapeWeights() = {0.25f, 1.0f};
    a->SetRootBone(21);
    a->SetStoredBounds(AABB{Vector3f(1, 2, 3), Vector3f(4, 5, 6)});
    a->SetSortingOrder(-7);
    std::vector<uint8_t> bytes;
    // This comes to 228 bytes. The 116 bytes at the front are the 128 of an empty mesh renderer
    // less its 12-byte reference to the streams mesh, which the skinned form does not have.
    WriteObjectToVector(*a, bytes);
    // The renderer fields (116 bytes), quality and two flags (8), the mesh,
    // three bones with their count, two weights with theirs, the root bone,
    // the box and the dirty flag.
    EXPECT_EQ(bytes.size(), 116u + 8 + 12 + 4 + 36 + 4 + 8 + 12 + 24 + 4);
    SkinnedMeshRenderer* b = NewLoose<SkinnedMeshRenderer>();
    ReadObjectFromVector(*b, bytes);
    EXPECT_EQ(b->GetBones().size(), 3u);
    EXPECT_EQ(b->GetBlendShapeWeights(), (std::vector<float>{0.25f, 1.0f}));
    EXPECT_EQ(b->GetSortingOrder(), -7);
    std::vector<uint8_t> again;
    WriteObjectToVector(*b, again);
    EXPECT_EQ(again, bytes);
    TypeTree tree;
    GenerateTypeTree(*b, tree, 0);
    EXPECT_EQ(serializetest::WalkBytes(TypeTreeIterator(&tree, 0), bytes, 0), bytes.size());

    SkinnedDataWithLodMesh old;
    old.lodMesh.m_InstanceID = 31;
    // The target already holds mesh 11 from the round trip, so reading 31 shows that the old name
    // was really found and the value replaced.
    SafeReadOld(*b, old, "SkinnedMeshRenderer");
    EXPECT_EQ(b->GetMeshID(), 31);
    DestroySingleObject(a);
    DestroySingleObject(b);
}

// Blending renderers take their probe cell and weights into their nodes as
// the nodes are made, walking from their own kept hint.
TEST_F(RendererComponentTest, BlendingRenderersSampleTheProbesIntoTheirNodes)
{
    // Three probes per axis at -10, 0 and 10 give 27 in all. The renderer's bounds centre, (-1,
    // 2.5, 1), lies well inside them, so an enclosing cell exists.
    LightProbeLatticeDesc desc;
    desc.origin = Vector3f(-10, -10, -10);
    desc.spacing = Vector3f(10, 10, 10);
    desc.counts[0] = desc.counts[1] = desc.counts[2] = 3;
    LightProbeData data;
    ASSERT_TRUE(BuildLightProbeLattice(desc, data));
    // One entry per probe; the values do not matter here, as the test looks at the cell and the
    // weights only.
    std::vector<SphericalHarmonicsL2> coefficients(data.m_Positions.size());
    LightProbeContext probes;
    probes.data = &data;
    probes.bakedCoefficients = &coefficients;
    probes.flags = 3;

    GameObject* go = MakeObject("Probe-lit", {"MeshFilter", "MeshRenderer"});
    go->QueryComponent<Transform>()->SetPosition(Vector3f(-3, 2, 1));
    Mesh* mesh = MakeStripMesh("Strip", {0, 4});
    go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    MeshRenderer* r = RendererOf(go);
    GetRendererUpdateManager().UpdateFrame();
    RenderNodeQueue queue;
    // Three slots for the three calls on this queue, at indices 0, 1 and 2. It is not resized
    // again, which keeps the node reference taken below valid.
    queue.nodes.resize_uninitialized(3);
    RenderNodeContext context;
    context.lightProbes = &probes;
    r->SetLightProbeUsage(1);
    ASSERT_EQ(r->AddAsRenderNode(queue, context), 0);
    const RenderNode& node = queue.nodes[0];
    ASSERT_EQ(node.lightProbeValid, 1);
    ASSERT_GE(node.lightProbeTetrahedron, 0);
    // The cell found is kept on the renderer as the start of its next search, so a renderer that
    // hardly moves finds its cell again at once.
    EXPECT_EQ(r->GetLightProbeSearchHint(), node.lightProbeTetrahedron);
    // The weights blend the cell's corners back to the sampling point.
    const Tetrahedron& cell = data.m_Tetrahedralization.m_Tetrahedra[size_t(node.lightProbeTetrahedron)];
    Vector3f blended(0, 0, 0);
    for (int i = 0; i < 4; ++i)
    {
        // A negative weight would mean that the point lies outside the cell; the small tolerance
        // allows for rounding on a face.
        EXPECT_GE(node.lightProbeWeights[i], -1e-6f);
        blended += data.m_Positions[size_t(cell.indices[i])] * node.lightProbeWeights[i];
    }
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(blended[a], node.probeSamplingBounds.center[a], 1e-4f) << a;

    // Usage 4 samples as 1 does; usage 2 without a proxy volume is recorded
    // as 1 and sampled; usage 3 keeps the caller's cell (the hint) unsampled.
    struct UsageCase
    {
        int usage;
        uint32_t recorded;
        bool sampled;
    } usages[] = {{4, 4, true}, {2, 1, true}, {3, 3, false}};
    // Each usage starts from the hint left by the sampling above and gets a queue of its own, so
    // the first node stays as it was for comparison.
    const int32_t hint = r->GetLightProbeSearchHint();
    for (const UsageCase& c : usages)
    {
        r->SetLightProbeUsage(c.usage);
        RenderNodeQueue one;
        one.nodes.resize_uninitialized(1);
        RenderNodeContext at;
        at.lightProbes = &probes;
        ASSERT_EQ(r->AddAsRenderNode(one, at), 0) << c.usage;
        const RenderNode& n = one.nodes[0];
        // The node keeps the usage in three bits of its flags, starting at bit 15. This is the
        // usage after any fallback, so it can differ from the one set on the renderer.
        EXPECT_EQ((n.flags >> 15) & 7u, c.recorded) << c.usage;
        EXPECT_EQ(n.lightProbeValid, c.sampled ? 1 : 0) << c.usage;
        EXPECT_EQ(n.lightProbeTetrahedron, hint) << c.usage;
        for (int i = 0; i < 4; ++i)
        {
            if (c.sampled)
            {
                // The renderer has not moved, so every sampling usage must arrive at the same
                // weights as the first node.
                EXPECT_FLOAT_EQ(n.lightProbeWeights[i], node.lightProbeWeights[i]) << c.usage;
            }
            else
            {
                EXPECT_EQ(n.lightProbeWeights[i], 0.0f) << c.usage;
            }
        }
    }

    // Renderers that do not blend probes, and preparations without probes,
    // leave the node unsampled.
    r->SetLightProbeUsage(0);
    // With usage 0 the node gets cell -1, unlike usage 3 above, where the hint stays in the node
    // even though nothing was sampled.
    context.nodeIndex = 1;
    ASSERT_EQ(r->AddAsRenderNode(queue, context), 1);
    EXPECT_EQ(queue.nodes[1].lightProbeValid, 0);
    EXPECT_EQ(queue.nodes[1].lightProbeTetrahedron, -1);
    r->SetLightProbeUsage(1);
    // This context names no probes, so even a renderer that wants blending gets a node marked as
    // not sampled.
    RenderNodeContext withoutProbes;
    withoutProbes.nodeIndex = 2;
    ASSERT_EQ(r->AddAsRenderNode(queue, withoutProbes), 2);
    EXPECT_EQ(queue.nodes[2].lightProbeValid, 0);
    DestroyObjectTree(go);
    DestroySingleObject(mesh);
}

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ShadowMapJob.h"

// A renderer moved after the frame's renderer update (as a culling
// callback may move one) has its bounds brought up to date when a light's
// shadow map is prepared, before the light's casters are gathered.
TEST_F(RendererComponentTest, PreparingAShadowMapBringsAMovedRenderersBoundsUpToDate)
{
    GameObject* go = MakeObject("MovedCaster", {"MeshFilter", "MeshRenderer"});
    Transform* t = go->QueryComponent<Transform>();
    t->SetPosition(Vector3f(3, 0, 0));
    Mesh* mesh = MakeStripMesh("MovedCasterStrip", {0, 4});
    go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    MeshRenderer* r = RendererOf(go);
    r->UpdateLocalBounds();
    GetRendererUpdateManager().UpdateFrame();
    // The mesh's local centre is x = 2, so this centre is at x = 5; after the move to 9 it has to
    // be at 11, which is the difference of 6 checked below.
    const Vector3f before = GetRendererScene().GetBounds(r->GetSceneHandle()).center;
    t->SetPosition(Vector3f(9, 0, 0));
    // The move alone does not change the scene's bounds. Without this check the later one could
    // pass even if preparing the shadow map updated nothing.
    ASSERT_EQ(GetRendererScene().GetBounds(r->GetSceneHandle()).center, before);

    SharedLightData* sun = ZERUZ_NEW(SharedLightData, kMemTempJobAlloc, kMemTempJobAlloc);
    sun->m_Type = kLightDirectional;
    ShadowCullData cullData;
    ShadowMapJobInput in;
    in.cullData = &cullData;
    in.light = sun;
    in.receiverBounds = MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    // No receivers and no casters: the light gets no map, but only after
    // the renderers are brought up to date.
    EXPECT_EQ(PrepareShadowMapJob(in, ShadowMapSettings()), nullptr);
    // The scene now has the moved bounds although no frame update ran in between, and the renderer
    // counts as up to date again.
    const Vector3f after = GetRendererScene().GetBounds(r->GetSceneHandle()).center;
    EXPECT_FLOAT_EQ(after.x, before.x + 6.0f);
    EXPECT_FLOAT_EQ(after.y, before.y);
    EXPECT_FLOAT_EQ(after.z, before.z);
    EXPECT_TRUE(GetRendererUpdateManager().IsRendererUpToDate(*r));
    // An empty receiver box refuses before anything is looked at.
    t->SetPosition(Vector3f(20, 0, 0));
    in.receiverBounds = MinMaxAABB();
    EXPECT_EQ(PrepareShadowMapJob(in, ShadowMapSettings()), nullptr);
    // The transform is at x = 20 by now, but the bounds keep the value from the previous call,
    // which shows that this one returned before updating any renderer.
    EXPECT_FLOAT_EQ(GetRendererScene().GetBounds(r->GetSceneHandle()).center.x, after.x);
    // The light data is reference counted, so the test gives up its reference instead of deleting
    // it.
    sun->Release();
    DestroyObjectTree(go);
    DestroySingleObject(mesh);
}

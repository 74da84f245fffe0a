/*
 * Keeps a renderer component's entry in the renderer scene in step with its enabled, allowed and
 * active state, and holds the materials, property sheets, bounds and sort key that drawing needs.
 * Changes of state go through UpdateSceneRegistration, which adds the renderer, removes it or
 * rewrites its flags. Adding and removing also maintain a count per game object, shared by all
 * renderers, that turns parent-change notices on with the first renderer and off with the last.
 * InitializeClass registers for those notices, or leaves it to a later AddToScene. For drawing,
 * AddAsRenderNode copies the renderer's state into a queue node.
 */
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Renderer/RendererAnimationBinding.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/LightProbeContext.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Graphics/Renderer/SortingGroupManager.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

const char kRendererMaterialRefName[] = "PPtr<Material>";
const char kRendererTransformRefName[] = "PPtr<Transform>";
const char kRendererGameObjectRefName[] = "PPtr<GameObject>";
const char kRendererMeshRefName[] = "PPtr<Mesh>";

namespace
{
// Stands in for the batch root in GetRenderingTransform when that root cannot be found. Null until
// CreateIdentityTransform has run.
Transform* s_RendererIdentityTransform = nullptr;
// Number of renderers in the scene by game object instance ID. An entry exists just while its
// count is above zero, so a missing entry means the next renderer added is the first.
std::unordered_map<int32_t, int>* s_RenderersPerGameObject = nullptr;
// Index of the parent-change system at the hierarchy dispatcher; -1 while not registered.
int s_RendererParentHierarchySystem = -1;
// Set when the class was set up before the hierarchy dispatcher existed.
bool s_RendererParentHierarchyPending = false;

std::unordered_map<int32_t, int>& RendererCounts()
{
    if (s_RenderersPerGameObject == nullptr)
        s_RenderersPerGameObject = new std::unordered_map<int32_t, int>();
    return *s_RenderersPerGameObject;
}

void RendererOnLayersChanged(void* receiver, int, MessageData&)
{
    static_cast<Renderer*>(receiver)->OnLayersChanged();
}

// A new parent can mean a different enclosing sorting group, so the stored group is cleared on
// each sorting entry of the object's renderers. Transforms without a game object are skipped.
void RendererOnParentHierarchyChanged(const TransformAccess* accesses, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
    {
        Transform* t = accesses[i].hierarchy->transform[accesses[i].index];
        if (t == nullptr || t->GetGameObjectPtr() == nullptr)
            continue;
        GameObject& go = t->GetGameObject();
        for (size_t c = 0; c < go.GetComponentCount(); ++c)
            if (Renderer* r = dynamic_cast<Renderer*>(go.ComponentAt(c)))
                for (int e = 0; e < r->GetSortingEntryCount(); ++e)
                    r->SetSortingGroupID(kNoSortingGroup, e);
    }
}

uint32_t PackedSettingFromFlags(uint32_t flags, uint32_t mask, uint32_t shift)
{
    return (flags & mask) >> shift;
}
}

Renderer::Renderer(int rendererType, MemLabelId label) : Zeruz::Component(label), BaseRenderer(rendererType)
{
    // Each field is cleared before its default of 1 is or-ed in. Without that, a field the base
    // constructor had left at 2 would end up as 3.
    m_RendererFlags &= ~(kRendererMotionVectorsMask | kRendererReflectionProbeMask | kRendererLightProbeMask);
    m_RendererFlags |= (1u << kRendererMotionVectorsShift) | (1u << kRendererReflectionProbeShift) | (1u << kRendererLightProbeShift);
}

Renderer::~Renderer()
{
    ReleasePropertySheets();
}

void Renderer::Reset()
{
    Zeruz::Component::Reset();
}

void Renderer::CleanupBeforeDestroy()
{
    // Destroyed without being deactivated first (a direct destroy): the
    // scene must not keep the entry or a pending request.
    if (IsInScene())
        RemoveFromScene();
    else
        GetRendererScene().CancelPendingAdd(this);
    // Comes after the scene removal, which still uses the game object for its messages and its
    // renderer count.
    Zeruz::Component::CleanupBeforeDestroy();
}

void Renderer::CheckConsistency()
{
    Zeruz::Component::CheckConsistency();
    // Loaded data can claim more batched sub-meshes than there are materials, so the count is cut
    // to the list's size.
    if (m_StaticBatchSubMeshCount > m_Materials.size())
        m_StaticBatchSubMeshCount = static_cast<uint16_t>(m_Materials.size());
}

void Renderer::AwakeFromLoad(int awakeMode)
{
    Zeruz::Component::AwakeFromLoad(awakeMode);
    m_RegisteredProbeAnchor = m_ProbeAnchor;
    RefreshSceneEntry();
}

void Renderer::RefreshSceneEntry()
{
    // Registration goes first, because the flag write does nothing for a renderer that is not in
    // the scene.
    UpdateSceneRegistration();
    UpdateSortingKey();
    WriteSceneFlags();
}

void Renderer::Deactivate(int operation)
{
    (void)operation;
    // A renderer outside the scene may still have an add request waiting, which would bring it in
    // after it was deactivated.
    if (!IsInScene())
        GetRendererScene().CancelPendingAdd(this);
    else
        RemoveFromScene();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled ? 1 : 0;
    UpdateSceneRegistration();
}

void Renderer::SetSceneRenderingAllowed(bool allowed)
{
    m_SceneRenderingAllowed = allowed ? 1 : 0;
    UpdateSceneRegistration();
}

uint32_t Renderer::GetLayer() const
{
    return m_GameObject != nullptr ? m_GameObject->GetLayer() : 0;
}

// Can be called at any time, as it adds or removes just when the wanted state differs from the
// present one. That keeps the per-object count right, since a repeated call cannot count a
// renderer twice. With no change it refreshes the flags.
void Renderer::UpdateSceneRegistration()
{
    const bool belongs = m_Enabled != 0 && m_SceneRenderingAllowed != 0 && m_GameObject != nullptr && m_GameObject->IsActive();
    if (belongs && !IsInScene())
        AddToScene();
    else if (!belongs && IsInScene())
        RemoveFromScene();
    else
        WriteSceneFlags();
}

void Renderer::WriteSceneFlags()
{
    if (!IsInScene())
        return;
    RendererSceneNode& e = GetRendererScene().GetNode(m_SceneHandle);
    // The old bits are cleared first, or a handler that was removed or an earlier cast-shadows
    // mode would stay in the node.
    e.flags &= ~(kSceneNodeWillRenderObject | kSceneNodeKindMask);
    // The node caches whether a component handles this message, so it goes stale when the handlers
    // change; OnSupportedMessagesChanged rewrites it then.
    if (m_GameObject != nullptr && m_GameObject->AnyComponentHandles(kOnWillRenderObject))
        e.flags |= kSceneNodeWillRenderObject;
    // The kind bits carry the cast-shadows mode culling filters on.
    e.flags |= static_cast<uint32_t>(GetCastShadows()) << kSceneNodeKindShift;
    e.flagByte = GetDynamicOccludee() ? 1 : 0;
}

namespace
{
const RendererStreamingHooks* s_RendererStreamingHooks = nullptr;
}

// Keeps the pointer and not a copy, so the table must stay alive while it is set. Null turns the
// hooks off.
void SetRendererStreamingHooks(const RendererStreamingHooks* hooks)
{
    s_RendererStreamingHooks = hooks;
}

void Renderer::AddToScene()
{
    RendererScene& scene = GetRendererScene();
    m_SceneHandle = scene.AddRenderer(this);
    // A negative handle means the scene did not take the renderer. Leaving here keeps the hooks,
    // the update manager and the count untouched.
    if (m_SceneHandle < 0)
        return;
    // Remembered for RemoveFromScene, which needs the object even if m_GameObject has been cleared
    // by then.
    m_SceneGameObject = m_GameObject;
    WriteSceneFlags();
    // No LOD group yet: its field stays 0.
    m_LastTransformUpdateFrame = -1;
    if (s_RendererStreamingHooks != nullptr && s_RendererStreamingHooks->added != nullptr)
        s_RendererStreamingHooks->added(this);
    // Makes up for a registration that InitializeClass had to put off. It has to come before the
    // count below, which needs the system index to switch notices on.
    if (s_RendererParentHierarchyPending && GetTransformHierarchyChangeDispatch() != nullptr)
    {
        s_RendererParentHierarchyPending = false;
        s_RendererParentHierarchySystem =
            GetTransformHierarchyChangeDispatch()->RegisterSystem("Renderer::kSystemParentHierarchy", kHierarchyChangeParent, &RendererOnParentHierarchyChanged);
    }
    GetRendererUpdateManager().AddRenderer(*this);
    const int32_t goID = m_GameObject->GetInstanceID();
    auto& counts = RendererCounts();
    auto it = counts.find(goID);
    // Just the first renderer on an object switches the notices on. With two renderers the count
    // goes to 1, then 2, and the notices stay on until both are gone.
    if (it == counts.end())
    {
        counts[goID] = 1;
        Transform* t = m_GameObject->QueryComponent<Transform>();
        if (t != nullptr && s_RendererParentHierarchySystem >= 0 && GetTransformHierarchyChangeDispatch() != nullptr)
            GetTransformHierarchyChangeDispatch()->SetSystemInterested(t->GetTransformAccess(), s_RendererParentHierarchySystem, true);
    }
    else
        ++it->second;
    // Runs last, so the handle, flags and count are in place when it is called.
    OnAddedToScene();
}

void Renderer::RemoveFromScene()
{
    GameObject* go = m_GameObject != nullptr ? m_GameObject : m_SceneGameObject;
    m_SceneGameObject = nullptr;
    // The removal hook is called just for renderers that hold a streaming index, while the scene
    // handle is still set.
    if (m_TextureStreamingIndex >= 0 && s_RendererStreamingHooks != nullptr && s_RendererStreamingHooks->removed != nullptr)
        s_RendererStreamingHooks->removed(this);
    GetRendererUpdateManager().RemoveRenderer(*this, go);
    // Read before the handle is dropped, but the notice goes out after the removal, so its
    // listeners find the renderer already out of the scene.
    const bool wasVisible = IsVisibleFlagSet() && m_SceneHandle >= 0;
    GetRendererScene().RemoveRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    if (wasVisible)
        BecameInvisible();
    if (go != nullptr)
    {
        auto& counts = RendererCounts();
        auto it = counts.find(go->GetInstanceID());
        // The entry is erased at zero, not kept, so that the next add counts as the first again
        // and turns the notices back on.
        if (it != counts.end() && --it->second <= 0)
        {
            counts.erase(it);
            Transform* t = go->QueryComponent<Transform>();
            if (t != nullptr && s_RendererParentHierarchySystem >= 0 && GetTransformHierarchyChangeDispatch() != nullptr)
                GetTransformHierarchyChangeDispatch()->SetSystemInterested(t->GetTransformAccess(), s_RendererParentHierarchySystem, false);
        }
    }
    OnRemovedFromScene();
}

void Renderer::OnSupportedMessagesChanged(uint32_t)
{
    WriteSceneFlags();
}

void Renderer::OnLayersChanged()
{
    if (IsInScene())
        GetRendererScene().GetNode(m_SceneHandle).layer = static_cast<int32_t>(GetLayer());
}

// The flag changes before anyone is told, so listeners see the new state. The event callbacks run
// before the message here and after it in BecameInvisible; index 0 marks becoming visible and 1
// becoming invisible.
void Renderer::BecameVisible()
{
    SetVisibleFlag(true);
    Object::InvokeEventCallbacks(this, 0);
    MessageData data;
    if (m_GameObject != nullptr)
        SendMessage(kOnBecameVisible, data);
}

void Renderer::BecameInvisible()
{
    SetVisibleFlag(false);
    MessageData data;
    if (m_GameObject != nullptr)
        SendMessage(kOnBecameInvisible, data);
    Object::InvokeEventCallbacks(this, 1);
}

int Renderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context)
{
    RenderNode& node = queue.nodes[context.nodeIndex];
    // Must come before the probe step, which reads the node's flags, proxy volume index and
    // sampling bounds.
    FillRenderNode(node, context.lodFade);
    node.instanceID = GetInstanceID();
    FillRenderNodeProbes(node, context.lightProbes);
    // Without a page list there is nowhere to put material and property data, so the node goes
    // without them.
    if (context.pageList != nullptr)
    {
        FillRenderNodeMaterials(*context.pageList, node);
        FillRendererProperties(*context.pageList, node);
    }
    return static_cast<int>(context.nodeIndex);
}

void Renderer::FillRenderNodeProbes(RenderNode& node, const LightProbeContext* probes)
{
    // Written up front because several paths below return early; they leave the node with no cell
    // and zero weights.
    node.lightProbeTetrahedron = -1;
    node.lightProbeValid = 0;
    for (float& w : node.lightProbeWeights)
        w = 0.0f;
    const uint32_t usage = GetLightProbeUsage();
    // A caller-given cell: its index is the hint as it stands, unsampled.
    if (usage == 3)
    {
        node.lightProbeTetrahedron = m_LightProbeSearchHint;
        return;
    }
    // A renderer meant for a proxy volume that has none is lit by the
    // probes at the node as a blending renderer is.
    if (usage == 2 && node.lightProbeProxyVolumeIndex == -1)
        node.flags = (node.flags & ~kRendererLightProbeMask) | (1u << kRendererLightProbeShift);
    // Blending renderers walk from the cell they ended in last time; the
    // hint is this renderer's own, so preparation jobs never share one.
    if (probes == nullptr || (usage != 1 && usage != 2 && usage != 4))
        return;
    LightProbeSampleResult result;
    // When no cell is found the node keeps the empty values set above.
    if (!probes->GetTetrahedronWeights(node.probeSamplingBounds.center, m_LightProbeSearchHint, result))
        return;
    node.lightProbeTetrahedron = result.cell;
    node.lightProbeValid = result.valid ? 1 : 0;
    for (int i = 0; i < 4; ++i)
        node.lightProbeWeights[i] = result.weights.w[i];
}

void Renderer::FillRendererProperties(PageAllocatedList& pageList, RenderNode& node) const
{
    // A single per-material sheet switches the whole renderer to the per-material array, and the
    // custom sheet is then not passed. With three materials and a sheet on the second alone, all
    // three entries go out, two of them null.
    bool perMaterial = false;
    for (const ShaderPropertySheet* sheet : m_PerMaterialProperties)
        perMaterial |= sheet != nullptr;
    if (perMaterial)
        FillRenderNodeProperties(m_PerMaterialProperties.data(), static_cast<uint32_t>(m_PerMaterialProperties.size()), pageList, node);
    else
    {
        const ShaderPropertySheet* custom = m_CustomProperties;
        // Without a custom sheet the count is 0, so the null pointer in the local is passed as an
        // empty list.
        FillRenderNodeProperties(&custom, custom != nullptr ? 1u : 0u, pageList, node);
    }
}

void Renderer::SetMaterialCount(uint32_t count)
{
    if (count == m_Materials.size())
        return;
    const size_t old = m_Materials.size();
    m_Materials.resize_initialized(count, RendererMaterialPPtr());
    (void)old;
    // The sheet array is created on demand, so it is resized just when it exists. Sheets past the
    // new end are released first, or the shrink would lose their references: going from 4
    // materials to 2 releases sheets 2 and 3.
    if (!m_PerMaterialProperties.empty())
    {
        for (size_t i = count; i < m_PerMaterialProperties.size(); ++i)
            if (m_PerMaterialProperties[i] != nullptr)
                m_PerMaterialProperties[i]->Release();
        m_PerMaterialProperties.resize_initialized(count, nullptr);
    }
    const uint16_t low = static_cast<uint16_t>(count & 0xFFFFu);
    // The batch count follows the list down but not up: 5 sub-meshes with 3 materials left become
    // 3, and adding materials later keeps it at 3.
    if (m_StaticBatchSubMeshCount > low)
        m_StaticBatchSubMeshCount = low;
    if (IsInScene())
        SetTransformInfoDirty();
}

int32_t Renderer::GetInstantiatedMaterialAt(uint32_t index)
{
    // An index past the end, or an ID that does not lead to a Material, gives a null source, which
    // GetInstantiatedMaterial is left to deal with.
    Material* source = index < m_Materials.size() ? dynamic_cast<Material*>(Object::IDToPointer(m_Materials[index].m_InstanceID)) : nullptr;
    Material* instance = Material::GetInstantiatedMaterial(source, *this);
    // Getting the source back means no new instance was made, so the list needs no change.
    if (instance != nullptr && instance == source)
        return source->GetInstanceID();
    // The list grows before the write below. With one material, index 3 makes it four long, and
    // slots 1 and 2 hold empty references.
    if (index + 1 > m_Materials.size())
        SetMaterialCount(index + 1);
    m_Materials[index].m_InstanceID = instance != nullptr ? instance->GetInstanceID() : 0;
    return m_Materials[index].m_InstanceID;
}

ShaderPropertySheet* Renderer::GetOrCreateCustomProperties()
{
    if (m_CustomProperties == nullptr)
        m_CustomProperties = ZERUZ_NEW(ShaderPropertySheet, kMemShader, kMemShader);
    return m_CustomProperties;
}

// Copies the block into the renderer's own sheet, so the caller may change or free its block
// afterwards. Null removes the sheet altogether.
void Renderer::SetPropertyBlock(const ShaderPropertySheet* block)
{
    if (block == nullptr)
    {
        ReleaseCustomProperties();
        return;
    }
    ShaderPropertySheet* sheet = GetOrCreateCustomProperties();
    // The caller may hand back the sheet it got from GetOrCreateCustomProperties; it is already in
    // place, so the copy is skipped.
    if (sheet == block)
        return;
    sheet->CopyFrom(*block);
}

void Renderer::ReleaseCustomProperties()
{
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release();
    // Cleared so that a second call does not release the sheet again.
    m_CustomProperties = nullptr;
}

// The block must not be null, as it is dereferenced; unlike in SetPropertyBlock, null does not
// mean remove. An index beyond the materials is ignored.
void Renderer::SetPerMaterialProperties(uint32_t index, const ShaderPropertySheet* block)
{
    // The array follows the material list in length, so that a sheet's index is its material's
    // index.
    if (m_PerMaterialProperties.size() != m_Materials.size())
        m_PerMaterialProperties.resize_initialized(m_Materials.size(), nullptr);
    if (index >= m_PerMaterialProperties.size())
        return;
    if (m_PerMaterialProperties[index] == nullptr)
        m_PerMaterialProperties[index] = ZERUZ_NEW(ShaderPropertySheet, kMemShader, kMemShader);
    m_PerMaterialProperties[index]->CopyFrom(*block);
}

void Renderer::ReleasePropertySheets()
{
    ReleaseCustomProperties();
    // The array keeps its length with null entries, which FillRendererProperties takes as having
    // no per-material sheets.
    for (ShaderPropertySheet*& s : m_PerMaterialProperties)
    {
        if (s != nullptr)
            s->Release();
        s = nullptr;
    }
}

const AABB& Renderer::GetWorldAABB()
{
    EnsureTransformInfoUpdated();
    return m_TransformInfo.worldAABB;
}

const AABB& Renderer::GetLocalAABB()
{
    EnsureTransformInfoUpdated();
    return m_TransformInfo.localAABB;
}

const RendererTransformInfo& Renderer::GetTransformInfo()
{
    EnsureTransformInfoUpdated();
    return m_TransformInfo;
}

// Bounds and matrices are brought up to date when read, not when they change. Outside the scene
// nothing is updated, and the getters return what was last stored.
void Renderer::EnsureTransformInfoUpdated()
{
    if (IsInScene())
        GetRendererUpdateManager().UpdateRendererIfDirty(*this);
}

void Renderer::SetTransformInfoDirty()
{
    if (IsInScene())
        GetRendererUpdateManager().MarkDirty(*this);
}

Transform& Renderer::GetRenderingTransform() const
{
    // A sub-mesh count above zero marks the renderer as statically batched, and its geometry is
    // then placed by the batch root. If the root is gone the identity transform is used, so
    // CreateIdentityTransform must have run by then. An unbatched renderer needs a game object
    // with a Transform.
    if (m_StaticBatchSubMeshCount != 0)
    {
        Transform* root = dynamic_cast<Transform*>(Object::IDToPointer(m_StaticBatchRoot.m_InstanceID));
        if (root != nullptr)
            return *root;
        return *GetIdentityTransform();
    }
    return *m_GameObject->QueryComponent<Transform>();
}

Matrix4x4f Renderer::GetRenderingLocalToWorldMatrix() const
{
    return GetRenderingTransform().GetLocalToWorldMatrix();
}

void Renderer::SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount)
{
    m_StaticBatchFirstSubMesh = firstSubMesh;
    m_StaticBatchSubMeshCount = subMeshCount;
}

void Renderer::ClearStaticBatchInfo()
{
    m_StaticBatchFirstSubMesh = 0;
    m_StaticBatchSubMeshCount = 0;
    // With the count at 0 GetRenderingTransform changes over to the object's own transform, so the
    // stored bounds no longer match.
    SetTransformInfoDirty();
}

void Renderer::SetSortingOrder(int16_t order)
{
    // An unchanged order stops here, as a new key also makes the sorting group manager do its work
    // again.
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    UpdateSortingKey();
}

int32_t Renderer::GetSortingLayerID() const
{
    TagManager* tags = GetTagManagerPtr();
    // The tag manager turns the layer's current value into its unique ID; without a manager the
    // stored ID is returned.
    return tags != nullptr ? static_cast<int32_t>(tags->GetSortingLayerUniqueIDFromValue(m_SortingLayer)) : m_SortingLayerID;
}

void Renderer::UpdateSortingKey()
{
    // Adding 32768 shifts the signed range to 0 to 65535, so one unsigned comparison sorts by
    // layer, then by order. Layer 0 with order -1 gives 0x80007FFF, just below 0x80008000 for
    // order 0.
    const uint32_t layer = static_cast<uint32_t>(static_cast<int32_t>(m_SortingLayer) + 32768) & 0xFFFFu;
    const uint32_t order = static_cast<uint32_t>(static_cast<int32_t>(m_SortingOrder) + 32768) & 0xFFFFu;
    m_SortKey = (layer << 16) | order;
    // Its group re-sorts, or the enclosing group is looked for.
    GetSortingGroupManager().UpdateRendererSortingGroup(*this);
}

Transform* Renderer::GetIdentityTransform()
{
    return s_RendererIdentityTransform;
}

void Renderer::CreateIdentityTransform()
{
    if (s_RendererIdentityTransform != nullptr)
        return;
    GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    go->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    go->SetName("InternalIdentityTransform");
    Transform* t = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
    t->Reset();
    // The transform is attached before it is woken, so its game object is there during
    // AwakeFromLoad.
    go->AppendComponentNoAwake(t);
    t->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    s_RendererIdentityTransform = t;
    go->SetHideFlags(125);
}

void Renderer::DestroyIdentityTransform()
{
    if (s_RendererIdentityTransform == nullptr)
        return;
    // Fetched before the transform is destroyed, as it cannot be asked for afterwards.
    GameObject* go = s_RendererIdentityTransform->GetGameObjectPtr();
    DestroySingleObject(s_RendererIdentityTransform);
    if (go != nullptr)
        DestroySingleObject(go);
    s_RendererIdentityTransform = nullptr;
}

void Renderer::InitializeClass()
{
    if (kOnLayersChanged.messageIndex >= 0)
        MessageHandler::Get().RegisterMessageCallback(TypeOf<Renderer>(), kOnLayersChanged, &RendererOnLayersChanged, nullptr);
    RegisterRendererAnimationBindings();
    // Without a dispatcher the registration waits for the first AddToScene that finds one. The
    // index check below keeps a second call from registering the system twice.
    s_RendererParentHierarchyPending = GetTransformHierarchyChangeDispatch() == nullptr;
    if (!s_RendererParentHierarchyPending && s_RendererParentHierarchySystem < 0)
        s_RendererParentHierarchySystem =
            GetTransformHierarchyChangeDispatch()->RegisterSystem("Renderer::kSystemParentHierarchy", kHierarchyChangeParent, &RendererOnParentHierarchyChanged);
}

void Renderer::CleanupClass()
{
    // Just forgets the pointer; destroying the transform and its game object is the work of
    // DestroyIdentityTransform.
    s_RendererIdentityTransform = nullptr;
    CleanupRendererAnimationBindings();
    // Has to happen while the index is still known, before it is reset to -1.
    if (s_RendererParentHierarchySystem >= 0 && GetTransformHierarchyChangeDispatch() != nullptr)
        GetTransformHierarchyChangeDispatch()->UnregisterSystem(s_RendererParentHierarchySystem);
    s_RendererParentHierarchySystem = -1;
    s_RendererParentHierarchyPending = false;
    delete s_RenderersPerGameObject;
    s_RenderersPerGameObject = nullptr;
}

int Renderer::GetSceneRendererCount(int32_t gameObjectID)
{
    auto& counts = RendererCounts();
    // Uses find, not the index operator, which would insert an entry of 0; AddToScene would then
    // miss that its renderer is the first.
    auto it = counts.find(gameObjectID);
    return it != counts.end() ? it->second : 0;
}

int Renderer::GetParentHierarchySystem()
{
    return s_RendererParentHierarchySystem;
}

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    // One function serves both reading and writing. Values that are not stored in their
    // transferred form go through a local that is passed to the transfer and copied back, which
    // changes nothing when writing. The order of the calls is part of the data layout, so moving a
    // field affects saved data.
    Zeruz::Component::Transfer(transfer);
    // A remapping pass deals with object references alone, so plain values are left out here and
    // in the sorting block below. References such as the materials and the probe anchor stay
    // outside these blocks.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        bool enabled = m_Enabled != 0;
        transfer.Transfer(enabled, "m_Enabled", 1);
        m_Enabled = enabled ? 1 : 0;
        struct Packed
        {
            const char* name;
            uint32_t mask;
            uint32_t shift;
            uint32_t metaFlags;
        };
        const Packed packed[] = {{"m_CastShadows", kRendererCastShadowsMask, kRendererCastShadowsShift, 0},
            {"m_ReceiveShadows", kRendererReceiveShadowsBit, 8, 256}, {"m_DynamicOccludee", kRendererDynamicOccludeeBit, 18, 256},
            {"m_MotionVectors", kRendererMotionVectorsMask, kRendererMotionVectorsShift, 0},
            {"m_LightProbeUsage", kRendererLightProbeMask, kRendererLightProbeShift, 0},
            {"m_ReflectionProbeUsage", kRendererReflectionProbeMask, kRendererReflectionProbeShift, 0}};
        for (const Packed& p : packed)
        {
            // An absent field keeps the value the flags word already holds.
            uint8_t value = static_cast<uint8_t>(PackedSettingFromFlags(m_RendererFlags, p.mask, p.shift));
            transfer.Transfer(value, p.name, p.metaFlags);
            SetPackedBits(p.mask, p.shift, value);
        }
        // The enabled flag and six packed bytes come before this point, so the stream is realigned
        // for the wider fields.
        transfer.Align();
        transfer.Transfer(m_RenderingLayerMask, "m_RenderingLayerMask");
        transfer.Transfer(m_RendererPriority, "m_RendererPriority");
        transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 0x800001);
        transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", 0x800001);
        // The four floats travel as one named field, through a struct, and are copied back one by
        // one.
        RendererTilingOffset st{m_LightmapST[0], m_LightmapST[1], m_LightmapST[2], m_LightmapST[3]};
        transfer.Transfer(st, "m_LightmapTilingOffset", 0xA00001);
        m_LightmapST[0] = st.x, m_LightmapST[1] = st.y, m_LightmapST[2] = st.z, m_LightmapST[3] = st.w;
        RendererTilingOffset dst{m_LightmapSTDynamic[0], m_LightmapSTDynamic[1], m_LightmapSTDynamic[2], m_LightmapSTDynamic[3]};
        transfer.Transfer(dst, "m_LightmapTilingOffsetDynamic", 0xA00001);
        m_LightmapSTDynamic[0] = dst.x, m_LightmapSTDynamic[1] = dst.y, m_LightmapSTDynamic[2] = dst.z, m_LightmapSTDynamic[3] = dst.w;
    }
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Align();
    RendererStaticBatchInfo batch{m_StaticBatchFirstSubMesh, m_StaticBatchSubMeshCount};
    transfer.Transfer(batch, "m_StaticBatchInfo", 1);
    m_StaticBatchFirstSubMesh = batch.firstSubMesh;
    m_StaticBatchSubMeshCount = batch.subMeshCount;
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Transfer(m_LightProbeVolumeOverride, "m_LightProbeVolumeOverride");
    transfer.Align();
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // The combined sort key is not transferred; AwakeFromLoad rebuilds it from layer and order
        // through RefreshSceneEntry.
        transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 0x800001);
        transfer.Transfer(m_SortingLayer, "m_SortingLayer", 1);
        transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
        transfer.Align();
    }
}

RuntimeTypeRecord Renderer::s_TypeRecord;
ZERUZ_IMPLEMENT_TRANSFER(Renderer)

/*
 * Keeps a tree of canvases and turns the renderers below each one into an ordered instruction list
 * for batching. A canvas with no parent canvas, or one that overrides sorting, is registered with
 * the canvas manager; other nested canvases sit in their parent's nested list. Transform change
 * systems and the hierarchy message lead to UpdateParentCanvas, which moves a canvas between those
 * two places. Changes set dirty bits, and RebuildInstructionList later walks the transforms, sorts
 * the nested canvases and renumbers depths from the sorting root. Render mode, scale and camera
 * are read from the outermost canvas. Build data is shared with jobs, so it must not be freed
 * before the build has been waited for.
 */
#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/UI/CanvasBatchBuild.h"
#include "Runtime/UI/CanvasBatchRenderer.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

RuntimeTypeRecord UI::Canvas::s_TypeRecord;

namespace UI
{
namespace
{
// Ids from the two dispatchers; -1 means not registered, and SetCanvasSystems then skips that
// system.
int s_CanvasTRSSystem = -1;
int s_CanvasSiblingSystem = -1;
int s_CanvasHierarchySystem = -1;

Transform* CanvasTransformOf(const Zeruz::Component& c)
{
    GameObject* go = c.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

// Reaches the transform's own object as well as everything below it, so a canvas that broadcasts
// also receives its own message. A null transform is ignored.
void BroadcastFrom(Transform* t, const MessageIdentifier& message)
{
    if (t == nullptr)
        return;
    MessageData data;
    t->SendMessageToSelfAndChildren(message, data);
}

void CanvasHierarchyMessage(void* receiver, int, MessageData&) { static_cast<Canvas*>(receiver)->OnCanvasHierarchyChanged(); }

// Called for transforms whose parent changed. An object may carry more than one canvas, so the
// whole component list is searched.
void CanvasParentChanged(const TransformAccess* accesses, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
    {
        Transform* t = accesses[i].hierarchy->transform[accesses[i].index];
        GameObject* go = t != nullptr ? t->GetGameObjectPtr() : nullptr;
        if (go == nullptr)
            continue;
        for (size_t c = 0; c < go->GetComponentCount(); ++c)
            if (Canvas* canvas = dynamic_cast<Canvas*>(go->ComponentAt(c)))
                canvas->UpdateParentCanvas();
    }
}

void CanvasTypeInit()
{
    CreateCanvasManager();
    MessageHandler::Get().RegisterMessageCallback(TypeOf<Canvas>(), kOnCanvasHierarchyChanged, &CanvasHierarchyMessage, nullptr);
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
    {
        s_CanvasTRSSystem = d->RegisterSystem("gTransformGlobalTRSChangeSystem", 7);
        s_CanvasSiblingSystem = d->RegisterSystem("gSiblingHierarchyChangeSystem", KindBit(kTransformChangeSiblingOrder));
    }
    if (TransformHierarchyChangeDispatch* h = GetTransformHierarchyChangeDispatch())
        s_CanvasHierarchySystem = h->RegisterSystem("gParentHierarchyChangeSystem", kHierarchyChangeParent, &CanvasParentChanged);
}

void CanvasTypeCleanup()
{
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
    {
        d->UnregisterSystem(s_CanvasTRSSystem);
        d->UnregisterSystem(s_CanvasSiblingSystem);
    }
    if (TransformHierarchyChangeDispatch* h = GetTransformHierarchyChangeDispatch())
        h->UnregisterSystem(s_CanvasHierarchySystem);
    // With the ids back at -1, a later SetCanvasSystems call does not use an id that has been
    // given back.
    s_CanvasTRSSystem = s_CanvasSiblingSystem = s_CanvasHierarchySystem = -1;
    DestroyCanvasManager();
}

// Interest is set per transform slot, so only transforms that carry an enabled canvas cost the
// dispatchers anything.
void SetCanvasSystems(Transform* t, bool on)
{
    if (t == nullptr)
        return;
    const TransformAccess access = t->GetTransformAccess();
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
    {
        if (s_CanvasTRSSystem >= 0)
            d->SetSystemInterested(access, s_CanvasTRSSystem, on);
        if (s_CanvasSiblingSystem >= 0)
            d->SetSystemInterested(access, s_CanvasSiblingSystem, on);
    }
    if (TransformHierarchyChangeDispatch* h = GetTransformHierarchyChangeDispatch())
        if (s_CanvasHierarchySystem >= 0)
            h->SetSystemInterested(access, s_CanvasHierarchySystem, on);
}

Canvas* FirstCanvasOn(GameObject* go)
{
    if (go == nullptr)
        return nullptr;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
        if (Canvas* c = dynamic_cast<Canvas*>(go->ComponentAt(i)))
            return c;
    return nullptr;
}

// Handles of the list name renderers that must forget the canvas before
// its list is emptied.
void DetachListRenderers(Canvas* canvas)
{
    // Handles can be null or have no owner, and both are skipped. The owner is cast without a
    // check, so an owner must be a CanvasRenderer.
    for (CanvasInstructionHandle* h : canvas->GetInstructionList().handles)
        if (h != nullptr && h->owner != nullptr)
            static_cast<CanvasRenderer*>(h->owner)->DetachFromCanvas(canvas);
}

Material* MakeBuiltinUIMaterial(const char* shaderName, const char* materialName)
{
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader(shaderName);
    // A shader name that the mapper does not know, or a missing mapper, falls back to the default
    // shader.
    if (shader == nullptr)
        shader = Shader::GetDefault();
    Material* m = Material::CreateMaterial(shader, 61);
    if (m != nullptr)
        m->SetName(materialName);
    return m;
}

// A built-in UI material made on first use, found again through its instance
// id: the material may have been destroyed since (the objects of a run are
// torn down), and a destroyed one must not be touched to ask.
struct CachedUIMaterial
{
    Material* material = nullptr;
    int32_t id = 0;

    Material* Get(const char* shaderName, const char* materialName)
    {
        // Only pointer values are compared. If the id no longer leads to the remembered material,
        // a new one is made; after a failed creation the pointer stays null and the next call
        // tries again.
        if (material == nullptr || Object::IDToPointer(id) != material)
        {
            material = MakeBuiltinUIMaterial(shaderName, materialName);
            id = material != nullptr ? material->GetInstanceID() : 0;
        }
        return material;
    }
};
CachedUIMaterial s_DefaultUIMaterial;
CachedUIMaterial s_ETC1UIMaterial;
} // namespace

int GetCanvasTRSSystem() { return s_CanvasTRSSystem; }

Material* GetDefaultUIMaterial()
{
    // An active render pipeline's own UI material comes first.
    if (Material* fromPipeline = GetRenderPipelineDefaultMaterialOfKind(4))
        return fromPipeline;
    return s_DefaultUIMaterial.Get("UI/Default", "Default UI Material");
}

Material* GetETC1SupportedCanvasMaterial()
{
    if (Material* fromPipeline = GetRenderPipelineDefaultMaterialOfKind(6))
        return fromPipeline;
    return s_ETC1UIMaterial.Get("UI/DefaultETC1", "ETC1 Supported UI Material");
}

// The order of the calls is the serialized layout, so moving a line changes how stored data is
// read.
template<class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.TransferWithTypeString(m_Camera, "m_Camera", "PPtr<Camera>");
    // A pass that only remaps object references needs nothing beyond m_Camera, the one reference
    // of this class.
    if (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    transfer.Transfer(m_AdditionalShaderChannelsFlag, "m_AdditionalShaderChannelsFlag");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 0x800001);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", 1);
    // Data of version 0 or 1 ends up with 25 here, whatever the transfer of the field above left
    // in it.
    if (TransferFunction::IsReading() && transfer.IsVersionSmallerOrEqual(1))
        m_AdditionalShaderChannelsFlag = 25;
}
ZERUZ_IMPLEMENT_TRANSFER(Canvas)

Canvas::Canvas(MemLabelId label) : Behaviour(label)
{
    m_OverlayProjection.SetIdentity();
    // The list points at the fence inside m_BatchData, so code that holds only the list can reach
    // the running build. Both are members of this canvas, so the pointer is good for as long as
    // the list is.
    m_Instructions.buildFence = &m_BatchData.buildFence;
}

Canvas::~Canvas()
{
    // The same three releases also run in CleanupBeforeDestroy, so each has to accept data that is
    // already empty.
    DetachListRenderers(this);
    FreeInstructions(m_Instructions);
    ReleaseBatchData(m_BatchData);
}

void Canvas::CleanupBeforeDestroy()
{
    // The build must have finished before the lists and batches it works on are released.
    WaitForCanvasBuild(m_BatchData);
    // Renderers must let go of the canvas while the handles still name them; after
    // FreeInstructions there is no list left to find them by.
    DetachListRenderers(this);
    FreeInstructions(m_Instructions);
    ReleaseBatchData(m_BatchData);
    // These renderers refer back to the canvas and can outlive it, so they are told before the
    // list is dropped.
    for (CanvasBatchIntermediateRenderer* r : m_BatchRenderers)
        r->DetachFromCanvas();
    m_BatchRenderers.clear();
    if (CanvasManager* m = GetCanvasManagerPtr())
        m->RemoveCanvas(this);
    Behaviour::CleanupBeforeDestroy();
}

void Canvas::ResetBatches()
{
    ReleaseBatchData(m_BatchData);
    MarkDirty(kCanvasDirtyAll);
}

Canvas* Canvas::GetRootCanvas()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr)
        c = c->m_ParentCanvas;
    return c;
}

// Climbs until a canvas overrides sorting or has no parent. If R holds A with the override and A
// holds B, then B sorts with A, although its root canvas is still R.
Canvas* Canvas::GetSortingRoot()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverrideSorting)
        c = c->m_ParentCanvas;
    return c;
}

// The camera is looked up through its instance id on each call, so a destroyed camera gives null
// rather than a stale pointer. An id of another kind of object gives null too.
Camera* Canvas::GetWorldCamera()
{
    Canvas* root = GetRootCanvas();
    if (root->m_Camera.m_InstanceID == 0)
        return nullptr;
    return dynamic_cast<Camera*>(Object::IDToPointer(root->m_Camera.m_InstanceID));
}

// Answers the mode in effect, not the stored one: a camera-plane root without a camera behaves as
// overlay until the camera is there, while m_RenderMode stays unchanged.
int Canvas::GetRenderMode() const
{
    Canvas* root = const_cast<Canvas*>(this)->GetRootCanvas();
    if (root->m_RenderMode == kRenderModeCameraPlane && root->GetWorldCamera() == nullptr)
        return kRenderModeScreenSpaceOverlay;
    return root->m_RenderMode;
}

void Canvas::SetRenderMode(int mode)
{
    Canvas* root = GetRootCanvas();
    // Compares the stored mode, so the mode can be set before its camera exists.
    if (root->m_RenderMode == mode)
        return;
    root->m_RenderMode = mode;
    UpdateCanvasRectTransform(root, true);
}

float Canvas::GetScaleFactor() { return GetRootCanvas()->m_ScaleFactor; }

void Canvas::SetScaleFactor(float value)
{
    Canvas* root = GetRootCanvas();
    // std::max would let a NaN through as its first argument, so it is turned away before the
    // clamp.
    if (std::isnan(value))
        return;
    // The rect size is divided by this factor, so it must stay above zero.
    value = std::max(value, 0.0001f);
    if (value == root->m_ScaleFactor)
        return;
    root->m_ScaleFactor = value;
    UpdateCanvasRectTransform(root, true);
    // Sent after the rect transform is updated, so receivers already see the new size.
    BroadcastFrom(CanvasTransformOf(*root), kOnRectTransformDimensionsChange);
}

float Canvas::GetReferencePixelsPerUnit() { return GetRootCanvas()->m_ReferencePixelsPerUnit; }

void Canvas::SetReferencePixelsPerUnit(float value)
{
    Canvas* root = GetRootCanvas();
    value = std::max(value, 0.0001f);
    if (value == root->m_ReferencePixelsPerUnit)
        return;
    root->m_ReferencePixelsPerUnit = value;
    // Only the message is sent; UpdateCanvasRectTransform does not use this value, so the canvas
    // rect stays the same.
    BroadcastFrom(CanvasTransformOf(*root), kOnRectTransformDimensionsChange);
}

// Like GetSortingRoot, but the climb stops at the first canvas that overrides pixel perfection.
bool Canvas::GetPixelPerfect()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverridePixelPerfect)
        c = c->m_ParentCanvas;
    return c->m_PixelPerfect;
}

int Canvas::GetTargetDisplay() { return GetRootCanvas()->m_TargetDisplay; }
int Canvas::GetSortingLayerID() { return GetSortingRoot()->m_SortingLayerID; }
int Canvas::GetSortingOrder() { return GetSortingRoot()->m_SortingOrder; }
int Canvas::GetSortingLayerValue() { return GetSortingRoot()->m_SortingLayerValue; }

void Canvas::SetSortingLayerID(int id)
{
    // Sorting layers have no effect in overlay mode, and a canvas that sorts with an ancestor has
    // no layer of its own to set.
    if (GetRenderMode() == kRenderModeScreenSpaceOverlay || GetSortingRoot() != this)
        return;
    TagManager* tags = GetTagManagerPtr();
    // An unknown layer id, or no tag manager to ask, falls back to layer 0.
    if (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(static_cast<uint32_t>(id)))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    // The id is what gets serialized, while the value gives the layer's place in the order. The
    // value is derived, so it has to follow each change of the id.
    m_SortingLayerValue = static_cast<int16_t>(tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(id)) : 0);
}

void Canvas::SetSortingOrder(int order)
{
    if (GetSortingRoot() != this)
        return;
    // The order is held to 16 bits, so callers should stay within -32768 to 32767.
    m_SortingOrder = static_cast<int16_t>(order);
    // Overlay canvases are drawn in the manager's order, which has to be sorted again.
    if (GetRenderMode() == kRenderModeScreenSpaceOverlay)
        if (CanvasManager* m = GetCanvasManagerPtr())
            m->SortCanvases();
}

void Canvas::SetOverrideSorting(bool flag)
{
    // A canvas without a parent already stands in the manager, so the flag would move nothing and
    // is not stored.
    if (m_ParentCanvas == nullptr || flag == m_OverrideSorting)
        return;
    m_OverrideSorting = flag;
    OnOverrideSortingChanged();
}

int Canvas::GetRenderOrder()
{
    CanvasManager* m = GetCanvasManagerPtr();
    return m != nullptr ? m->GetCanvasIndex(this) : 0;
}

// A canvas's cached bounds include those of its nested canvases, so one change makes the whole
// chain up to the root stale.
void Canvas::SetBoundsStaleUpwards()
{
    for (Canvas* c = this; c != nullptr; c = c->m_ParentCanvas)
        c->m_BoundsStale = true;
}

MinMaxAABB Canvas::GetCanvasBounds()
{
    if (m_BoundsStale)
    {
        // The build writes the bounds, so it has to finish before they are read.
        WaitForCanvasBuild(m_BatchData);
        MinMaxAABB b = m_BatchData.bounds;
        for (Canvas* n : m_NestedCanvases)
        {
            const MinMaxAABB nb = n->GetCanvasBounds();
            // Empty bounds of a nested canvas are left out, as they would otherwise stretch the
            // result.
            if (!nb.IsEmpty())
                b.Encapsulate(nb);
        }
        m_CachedBounds = b;
        m_BoundsStale = false;
    }
    return m_CachedBounds;
}

// The outermost canvas starts with 1 and passes no parent transform. A nested one passes its
// parent canvas's transform and that canvas's own result, so the recursion climbs one canvas per
// step.
float Canvas::GetGateAlpha()
{
    Transform* t = CanvasTransformOf(*this);
    if (m_ParentCanvas == nullptr)
        return CanvasGroup::GetInheritedAlpha(t, nullptr, 1.0f);
    return CanvasGroup::GetInheritedAlpha(t, CanvasTransformOf(*m_ParentCanvas), m_ParentCanvas->GetGateAlpha());
}

void Canvas::AddNestedCanvas(Canvas* nested)
{
    // The canvas may already be listed, and a second entry would have it numbered twice.
    if (std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), nested) == m_NestedCanvases.end())
        m_NestedCanvases.push_back(nested);
    MarkDirty(kCanvasDirtyList);
}

void Canvas::RemoveNestedCanvas(Canvas* nested)
{
    auto it = std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), nested);
    if (it != m_NestedCanvases.end())
        m_NestedCanvases.erase(it);
    MarkDirty(kCanvasDirtyList);
    if (CanvasManager* m = GetCanvasManagerPtr())
        m->RemoveCanvasPending(this);
}

// Looks for the nearest usable canvas above this one and, if it differs from the current parent,
// moves the registration. The search starts at the parent transform, so another canvas on the same
// object is not considered.
void Canvas::UpdateParentCanvas()
{
    Canvas* found = nullptr;
    Transform* own = CanvasTransformOf(*this);
    for (Transform* t = own != nullptr ? own->GetParent() : nullptr; t != nullptr;)
    {
        Canvas* candidate = nullptr;
        Transform* at = t;
        for (; at != nullptr; at = at->GetParent())
            if ((candidate = FirstCanvasOn(at->GetGameObjectPtr())) != nullptr)
                break;
        if (candidate == nullptr)
            break;
        GameObject* go = candidate->GetGameObjectPtr();
        // A canvas that is being destroyed, or is neither on an active object nor in the manager,
        // is passed over and the search goes on above it.
        if ((go->IsActive() || candidate->IsAddedToManager()) && !candidate->m_BeingDestroyed)
        {
            found = candidate;
            break;
        }
        t = at->GetParent();
    }
    if (found == m_ParentCanvas)
        return;
    // Both chains need it: the old ancestors lose this canvas's bounds and the new ones gain them.
    // The old chain can be reached only while m_ParentCanvas is unchanged.
    SetBoundsStaleUpwards();
    if (found != nullptr)
        found->SetBoundsStaleUpwards();
    CanvasManager* m = GetCanvasManagerPtr();
    // The canvas leaves its place by the old parent and enters the new one by the new parent, so
    // the assignment must stand between the two blocks. A canvas moved from P to the top leaves
    // P's nested list and joins the manager.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (m != nullptr)
            m->RemoveCanvas(this);
    }
    else
        m_ParentCanvas->RemoveNestedCanvas(this);
    m_ParentCanvas = found;
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (m != nullptr)
            m->AddCanvas(this);
    }
    else
        m_ParentCanvas->AddNestedCanvas(this);
}

// Needs a parent canvas, which both callers check, and expects m_OverrideSorting to hold its new
// value already.
void Canvas::MoveBetweenParentAndManager()
{
    CanvasManager* m = GetCanvasManagerPtr();
    if (m_OverrideSorting)
    {
        m_ParentCanvas->RemoveNestedCanvas(this);
        if (m != nullptr)
            m->AddCanvas(this);
    }
    else
    {
        m_ParentCanvas->AddNestedCanvas(this);
        if (m != nullptr)
            m->RemoveCanvas(this);
    }
    BroadcastFrom(CanvasTransformOf(*this), kOnCanvasHierarchyChanged);
    RefreshWorldToLocal();
    MarkDirty(kCanvasDirtyAll);
}

void Canvas::OnOverrideSortingChanged()
{
    // Records the flag as handled, so the comparison in AwakeFromLoad does not run the move again.
    m_AppliedOverrideSorting = m_OverrideSorting;
    if (m_ParentCanvas == nullptr)
        return;
    MoveBetweenParentAndManager();
}

// The matrix is that of the outermost canvas, not of this one, so instructions from all levels end
// up in one common space.
void Canvas::RefreshWorldToLocal()
{
    if (Transform* t = CanvasTransformOf(*GetRootCanvas()))
        m_Instructions.worldToLocal = t->GetWorldToLocalMatrix();
}

void Canvas::OnCanvasHierarchyChanged()
{
    MarkDirty(kCanvasDirtyList);
    // A disabled canvas only remembers that its list is stale; it must not be registered with a
    // parent here.
    if (!IsAddedToManager())
        return;
    UpdateParentCanvas();
    // Comes after the parent update, since the outermost canvas may have changed.
    RefreshWorldToLocal();
    MarkDirty(kCanvasDirtyAll);
}

void Canvas::PrepareForDestroy()
{
    // Set before the broadcast, because nested canvases that answer it search for a parent again
    // and must already pass this one over.
    m_BeingDestroyed = true;
    BroadcastFrom(CanvasTransformOf(*this), kOnCanvasHierarchyChanged);
}

void Canvas::AddToManager()
{
    SetCanvasSystems(CanvasTransformOf(*this), true);
    // Cleared before the broadcast, or the canvases below would refuse this one as their parent.
    m_BeingDestroyed = false;
    // RemoveFromManager leaves the parent null, so a canvas enabled again joins the manager first.
    // UpdateParentCanvas can then find its parent and move it to that nested list.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
        if (CanvasManager* m = GetCanvasManagerPtr())
            m->AddCanvas(this);
    BroadcastFrom(CanvasTransformOf(*this), kOnCanvasHierarchyChanged);
    UpdateCanvasRectTransform(this, true);
    RefreshWorldToLocal();
    MarkDirty(kCanvasDirtyAll);
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->MarkDirty(kCanvasDirtyAll);
}

void Canvas::RemoveFromManager()
{
    CanvasManager* m = GetCanvasManagerPtr();
    // The parent pointer and the override flag tell where the canvas is registered, so this must
    // be decided before the pointer is cleared below.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (m != nullptr)
            m->RemoveCanvas(this);
    }
    else
        m_ParentCanvas->RemoveNestedCanvas(this);
    BroadcastFrom(CanvasTransformOf(*this), kOnCanvasHierarchyChanged);
    // The former ancestors still count this canvas in their bounds, and the link to them is lost
    // on the next step.
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->SetBoundsStaleUpwards();
    m_ParentCanvas = nullptr;
    // The build has to end before the instructions it reads are freed.
    WaitForCanvasBuild(m_BatchData);
    DetachListRenderers(this);
    FreeInstructions(m_Instructions);
    SetCanvasSystems(CanvasTransformOf(*this), false);
}

void Canvas::AwakeFromLoad(int awakeMode)
{
    Behaviour::AwakeFromLoad(awakeMode);
    MarkDirty(kCanvasDirtyAll);
    if ((awakeMode & 5) != 0 && IsAddedToManager())
    {
        UpdateCanvasRectTransform(this, true);
        BroadcastFrom(CanvasTransformOf(*this), kOnRectTransformDimensionsChange);
    }
    if ((awakeMode & 13) != 0)
    {
        // Only the layer id is serialized, so the order value has to be looked up again after
        // loading.
        TagManager* tags = GetTagManagerPtr();
        m_SortingLayerValue = static_cast<int16_t>(tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(m_SortingLayerID)) : 0);
    }
    if ((awakeMode & 3) != 0)
    {
        // The applied copies start out equal to the loaded values; from then on a difference means
        // that a field was changed without its setter.
        m_AppliedOverrideSorting = m_OverrideSorting;
        m_AppliedPixelPerfect = m_PixelPerfect;
        m_AppliedPlaneDistance = m_PlaneDistance;
        m_AppliedBucketSize = m_SortingBucketNormalizedSize;
    }
    // Finds out which fields were written directly and runs the work that belongs to each, instead
    // of redoing everything.
    if (awakeMode & 0x10)
    {
        if (m_PlaneDistance != m_AppliedPlaneDistance)
        {
            m_AppliedPlaneDistance = m_PlaneDistance;
            // Only the outermost canvas is placed by its plane distance, so a nested one has
            // nothing to update.
            if (m_ParentCanvas == nullptr)
            {
                if (CanvasManager* m = GetCanvasManagerPtr())
                    m->SortCanvases();
                MarkDirty(kCanvasDirtyAll);
            }
        }
        if (m_PixelPerfect != m_AppliedPixelPerfect)
        {
            m_AppliedPixelPerfect = m_PixelPerfect;
            BroadcastFrom(CanvasTransformOf(*this), kOnRectTransformDimensionsChange);
        }
        if (m_OverrideSorting != m_AppliedOverrideSorting)
            OnOverrideSortingChanged();
        const float bucket = std::clamp(m_SortingBucketNormalizedSize, 0.0f, 1.0f);
        // A stored 1.5 with 0.1 applied becomes 1 in both fields and marks the canvas dirty.
        if (bucket != m_AppliedBucketSize)
        {
            m_SortingBucketNormalizedSize = m_AppliedBucketSize = bucket;
            MarkDirty(kCanvasDirtyAll);
        }
    }
}

void Canvas::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_ScaleFactor = std::max(m_ScaleFactor, 0.001f);
    if (m_ParentCanvas != nullptr)
    {
        const bool listed = std::find(m_ParentCanvas->m_NestedCanvases.begin(), m_ParentCanvas->m_NestedCanvases.end(), this) !=
                            m_ParentCanvas->m_NestedCanvases.end();
        // A nested canvas must be listed by its parent exactly when it does not override sorting.
        // Equal values are the mismatch: listed and overriding, or neither.
        if (listed == m_OverrideSorting)
            MoveBetweenParentAndManager();
    }
    if (GetRenderMode() == kRenderModeScreenSpaceOverlay)
        if (CanvasManager* m = GetCanvasManagerPtr())
            m->SortCanvases();
    // The layout code needs a RectTransform, so one is added when the object has none.
    if (GameObject* go = GetGameObjectPtr())
        if (go->QueryComponent<RectTransform>() == nullptr)
            AddComponentsByName(*go, {"RectTransform"});
    MarkDirty(kCanvasDirtyAll);
}

void Canvas::UpdateCanvasRectTransform(Canvas* canvas, bool placeOnCamera)
{
    (void)placeOnCamera;
    RectTransform* rt = nullptr;
    if (GameObject* go = canvas->GetGameObjectPtr())
        rt = go->QueryComponent<RectTransform>();
    // Only an outermost canvas in stored mode 0 or 1 is sized here; any other keeps the rect it
    // was given.
    if (canvas->m_ParentCanvas == nullptr && rt != nullptr && (canvas->m_RenderMode == 0 || canvas->m_RenderMode == 1))
    {
        // This is the mode in effect, so a stored mode 1 without a camera takes the display branch
        // below.
        const int mode = canvas->GetRenderMode();
        if (canvas->m_RenderMode == 0)
        {
            const Vector3f p = rt->GetPosition();
            if (std::fabs(p.z) > 0.0001f && rt->GetParent() != nullptr)
                rt->SetLocalPosition(rt->GetParent()->InverseTransformPoint(Vector3f(p.x, p.y, 0.0f)));
        }
        // With both anchors in one point the size delta is the whole size, and with the centred
        // pivot the anchored position is the middle of the canvas.
        rt->SetAnchorMin(Vector2f(0.0f, 0.0f));
        rt->SetAnchorMax(Vector2f(0.0f, 0.0f));
        rt->SetPivot(Vector2f(0.5f, 0.5f));
        float w = 0.0f, h = 0.0f, scale = canvas->m_ScaleFactor;
        Camera* camera = mode == kRenderModeCameraPlane ? canvas->GetWorldCamera() : nullptr;
        if (camera != nullptr)
        {
            float rect[4];
            camera->GetScreenViewportRect(rect);
            w = rect[2];
            h = rect[3];
            if (h != 0.0f && !std::isnan(h))
            {
                const float d = canvas->m_PlaneDistance;
                // fh is the height the camera sees at the plane distance, and u is that height per
                // pixel. At distance 100, a field of view of 60 degrees and 1080 pixels, fh is
                // about 115.47 and u about 0.1069. Scaled by u, a canvas measured in pixels fills
                // the view exactly.
                const float fh = camera->GetOrthographic() ? 2.0f * camera->GetOrthographicSize()
                                                           : 2.0f * d * std::tan(camera->GetFieldOfView() * 0.5f * 3.14159265358979f / 180.0f);
                const float fw = fh * (w / h);
                const float u = fh / h;
                w = u != 0.0f ? fw / u : 0.0f;
                h = u != 0.0f ? fh / u : 0.0f;
                scale = u * canvas->m_ScaleFactor;
            }
        }
        else
        {
            int dw = 0, dh = 0;
            GetDisplayRenderingSize(canvas->m_TargetDisplay, dw, dh);
            w = static_cast<float>(dw);
            h = static_cast<float>(dh);
        }
        // The scale factor is divided out here and multiplied back in through the local scale:
        // 1920 by 1080 at factor 2 gives a rect of 960 by 540 with scale 2, which still covers the
        // display.
        const Vector2f size(w / canvas->m_ScaleFactor, h / canvas->m_ScaleFactor);
        // Written only on a difference, so an unchanged canvas does not report a new size.
        if (!(rt->GetSizeDelta() == size))
            rt->SetSizeDelta(size);
        if (camera != nullptr)
        {
            if (!(rt->GetLocalScale() == Vector3f(scale, scale, scale)))
                rt->SetLocalScale(Vector3f(scale, scale, scale));
            if (placeOnCamera)
                canvas->UpdateCameraPlacement();
        }
        else
        {
            const Vector2f centre(w * 0.5f, h * 0.5f);
            const Vector2f a = rt->GetAnchoredPosition();
            // The limit is on the squared distance, so offsets up to 0.0001 count as already
            // centred.
            if ((a.x - centre.x) * (a.x - centre.x) + (a.y - centre.y) * (a.y - centre.y) > 1e-8f)
                rt->SetAnchoredPosition(centre);
            rt->SetLocalPosition(Vector3f(centre.x, centre.y, 0.0f));
            rt->SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
            rt->SetLocalScale(Vector3f(scale, scale, scale));
        }
    }
    for (Canvas* nested : canvas->m_NestedCanvases)
        UpdateCanvasRectTransform(nested, true);
}

void Canvas::UpdateCameraPlacement()
{
    if (m_ParentCanvas != nullptr || GetRenderMode() != kRenderModeCameraPlane)
        return;
    Camera* camera = GetWorldCamera();
    Transform* own = CanvasTransformOf(*this);
    Transform* ct = camera != nullptr ? CanvasTransformOf(*camera) : nullptr;
    // A camera below the canvas would be moved along with it, and the target would run away on
    // each update.
    if (own == nullptr || ct == nullptr || ct->IsChildOf(own))
        return;
    const float d = m_PlaneDistance;
    // The target lies m_PlaneDistance along the camera's own z axis.
    const Vector3f target = ct->GetPosition() + ct->TransformDirection(Vector3f(0.0f, 0.0f, d));
    const Vector3f p = own->GetPosition();
    const Vector3f delta = target - p;
    // The squared limit lets offsets up to 0.00001 pass, which keeps rounding noise from moving
    // the transform again and again.
    if (delta.x * delta.x + delta.y * delta.y + delta.z * delta.z > 1e-10f)
        own->SetPosition(target);
    const Quaternionf r = ct->GetRotation();
    const Quaternionf o = own->GetRotation();
    if (r.x != o.x || r.y != o.y || r.z != o.z || r.w != o.w)
        own->SetRotation(r);
}

Matrix4x4f Canvas::GetOverlayProjection()
{
    Canvas* root = GetRootCanvas();
    int w = 0, h = 0;
    GetDisplayRenderingSize(root->m_TargetDisplay, w, h);
    // Maps display pixels to clip space, so on a 1920 by 1080 display the point (960, 540) lands
    // in the centre. The root's matrix is multiplied in because instruction matrices lead into the
    // root's local space.
    m_OverlayProjection.SetOrtho(0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h), -1000.0f, 1000.0f);
    if (Transform* t = CanvasTransformOf(*root))
        m_OverlayProjection *= t->GetLocalToWorldMatrix();
    return m_OverlayProjection;
}

namespace
{
// The counter hands out the order in which the walk first meets nested canvases.
struct CanvasWalk
{
    Canvas* canvas;
    int counter;
};

// Climbs from the nearest canvas to the one whose parent is the given canvas. If R holds A and A
// holds B, a renderer in B leads to A when R is walked. The answer is null when the given canvas
// is not above.
Canvas* NestedDirectlyUnder(Canvas* nearest, Canvas* canvas)
{
    for (Canvas* c = nearest; c != nullptr; c = c->GetParentCanvas())
        if (c->GetParentCanvas() == canvas)
            return c;
    return nullptr;
}

// Visits parents before children and siblings in order, and that order becomes the order of the
// instructions.
void WalkHierarchy(Transform* t, CanvasWalk& walk)
{
    GameObject* go = t->GetGameObjectPtr();
    CanvasRenderer* renderer = go != nullptr ? go->QueryComponent<CanvasRenderer>() : nullptr;
    bool addedMain = false;
    // An inactive object takes its whole subtree out of the list.
    if (go != nullptr && !go->IsActive())
        return;
    // The lookup runs only for objects with a renderer, so a nested canvas enters the list through
    // the first renderer met below it.
    Canvas* nearest = renderer != nullptr ? FindCanvasInParents(t) : nullptr;
    if (nearest != nullptr && nearest != walk.canvas)
    {
        Canvas* nested = NestedDirectlyUnder(nearest, walk.canvas);
        if (nested != nullptr)
        {
            // -1 marks a canvas not met yet in this walk. Later renderers of the same nested
            // canvas find a number here and add no second instruction.
            if (nested->m_HierarchyOrder == -1.0f)
            {
                CanvasInstructionList& list = walk.canvas->GetInstructionList();
                CanvasInstruction in;
                in.nestedCanvas = true;
                in.index = static_cast<int32_t>(list.instructions.size());
                // Goes from the nested canvas's local space to the world and on into the root
                // canvas's local space.
                in.matrix = list.worldToLocal;
                Transform* nt = CanvasTransformOf(*nested);
                if (nt != nullptr)
                    in.matrix *= nt->GetLocalToWorldMatrix();
                if (RectTransform* rt = nested->GetGameObject().QueryComponent<RectTransform>())
                {
                    const Rectf r = rt->GetRect();
                    in.localBounds = MinMaxAABB(Vector3f(r.x, r.y, 0.0f), Vector3f(r.x + r.width, r.y + r.height, 0.0f));
                    in.SetRects(TransformAABB(in.localBounds, in.matrix));
                }
                list.instructions.push_back(in);
                nested->m_HierarchyOrder = static_cast<float>(walk.counter++);
            }
            // The rest of this branch belongs to the nested canvas, which fills its own list.
            return;
        }
    }
    if (renderer != nullptr && nearest == walk.canvas)
    {
        // The renderer leaves its former canvas first, so that no list keeps a handle to it while
        // it joins this one.
        renderer->DetachFromCanvas(renderer->GetCanvas());
        renderer->SetCanvas(walk.canvas);
        AddInstruction(renderer->GetMainHandle(), walk.canvas->GetInstructionList());
        renderer->MarkPending(0xBFF);
        addedMain = true;
    }
    for (size_t i = 0; i < t->GetChildCount(); ++i)
        WalkHierarchy(t->GetChild(i), walk);
    // The pop instruction follows the children, so the pair encloses the subtree: main, children,
    // pop.
    if (addedMain && renderer->GetHasPopInstruction() && go->IsActive())
    {
        AddInstruction(renderer->GetPopHandle(), walk.canvas->GetInstructionList());
        renderer->MarkPending(0xBFF);
    }
}

// Gives consecutive depths across nested canvases. The handles cover only renderers, so a jump in
// instructionIndex marks a place taken by a nested canvas, and the next one in sorted order is
// numbered there. With handles at 0 and 2 and a nested canvas of two handles, the first gets depth
// 0, the nested ones 1 and 2, and the last one 3.
void NumberCanvas(Canvas* canvas, int& counter)
{
    CanvasInstructionList& list = canvas->GetInstructionList();
    std::vector<Canvas*>& nested = canvas->GetNestedCanvases();
    size_t next = 0;
    int position = 0;
    for (CanvasInstructionHandle* h : list.handles)
    {
        if (h == nullptr)
            continue;
        while (h->instructionIndex > position && next < nested.size())
        {
            NumberCanvas(nested[next++], counter);
            ++position;
        }
        h->absoluteDepth = counter++;
        position = h->instructionIndex + 1;
    }
    // Takes in nested canvases that come after the last renderer or were not met by the walk.
    while (next < nested.size())
        NumberCanvas(nested[next++], counter);
}
} // namespace

void Canvas::RebuildInstructionList()
{
    // The other dirty bits do not affect the list, so without this one the walk is saved.
    if (!(m_Instructions.dirty & kCanvasDirtyList))
        return;
    Transform* own = CanvasTransformOf(*this);
    // Must happen before the walk, which adds an instruction only for a canvas that still has -1.
    for (Canvas* n : m_NestedCanvases)
        n->m_HierarchyOrder = -1.0f;
    // The renderers counted here are counted again as the walk finds them.
    DetachListRenderers(this);
    ClearInstructions(m_Instructions);
    if (own != nullptr)
    {
        CanvasWalk walk{this, 0};
        WalkHierarchy(own, walk);
    }
    const bool overlay = GetRenderMode() == kRenderModeScreenSpaceOverlay;
    // Compares the sorting layer first, then the order, then the place in the hierarchy. In
    // overlay mode the layer is left out.
    std::stable_sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), [overlay](Canvas* a, Canvas* b) {
        if (!overlay && a->GetSortingLayerValue() != b->GetSortingLayerValue())
            return a->GetSortingLayerValue() < b->GetSortingLayerValue();
        if (a->GetSortingOrder() != b->GetSortingOrder())
            return a->GetSortingOrder() < b->GetSortingOrder();
        // A canvas the walk did not meet gets a huge value and sorts behind the others of equal
        // order; the stable sort keeps several of them in their former sequence.
        const float ha = a->m_HierarchyOrder < 0 ? 3.4e38f : a->m_HierarchyOrder;
        const float hb = b->m_HierarchyOrder < 0 ? 3.4e38f : b->m_HierarchyOrder;
        return ha < hb;
    });
    // Starts at the sorting root, because a longer or shorter list here shifts the depths of
    // whatever follows it.
    AssignAbsoluteDepths(GetSortingRoot());
    // The list is fresh, but batches made from the old one are not, so the geometry bit stays set
    // for the next build.
    m_Instructions.dirty = kCanvasDirtyGeometry;
}

// The count starts at 0 for each sorting root, so depths can be compared only below the same one.
void Canvas::AssignAbsoluteDepths(Canvas* sortingRoot)
{
    int counter = 0;
    NumberCanvas(sortingRoot, counter);
}

void RegisterCanvasClass()
{
    // Remembers the registration this class was last entered in, so repeated calls do not register
    // it twice.
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    // The two callbacks tie the manager and the change systems to the life of the type:
    // CanvasTypeInit creates them and CanvasTypeCleanup takes them down.
    RegisterObjectClass(&Canvas::s_TypeRecord, {"Canvas", "UI", 223, TypeOf<Behaviour>(), false, true}, &ProduceObjectOfClass<Canvas>, sizeof(Canvas), "UI",
        &CanvasTypeInit, nullptr, &CanvasTypeCleanup);
}

void RegisterUIClasses()
{
    RegisterCanvasClass();
    RegisterCanvasRendererClass();
    RegisterCanvasGroupClass();
}
} // namespace UI

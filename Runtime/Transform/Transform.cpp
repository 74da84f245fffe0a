/*
 * Keeps the transform tree in two forms: parent and child pointers on each Transform, and a slot
 * for each in a block shared by the tree, whose arrays hold local poses, parent indexes, subtree
 * counts and change bits in depth-first order. While a transform has a block, its pose lives there
 * and the serialized fields are a copy brought up to date on demand. Setters wait for the block's
 * fence, store the value, mark the interested systems down the subtree and may then queue the
 * block. SetParent, SetSiblingIndex and the destroy path change both forms together, since walks
 * use either one.
 */
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

RuntimeTypeRecord Transform::s_TypeRecord;

// An error with an object as its context.
#define ErrorStringObject(msg, object) DebugStringToFile((msg), 0, __FILE__, __LINE__, kError, (object)->GetInstanceID())

namespace
{
// Callbacks to the scene side, null until installed. The struct is held by pointer, so it must
// outlive its use here, and users test both the pointer and the callback they need.
const TransformSceneInterface* s_Scenes = nullptr;

uint64_t KindMask(uint32_t kinds)
{
    TransformChangeDispatch* d = GetTransformChangeDispatch();
    return d != nullptr ? d->GetSystemsForKinds(kinds) : 0;
}

void QueueIn(TransformHierarchy* h)
{
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
        d->QueueHierarchy(h);
}

void DispatchChildren(TransformHierarchy* h, int32_t index, uint32_t kind)
{
    if (TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch())
        d->DispatchSelfAndChildren(h, index, kind);
}

// Accepts null and transforms without a block, so SetParent can pass the old and the new parent
// without testing them.
void DispatchParents(Transform* t, uint32_t kind)
{
    if (t == nullptr || t->GetHierarchyUnchecked() == nullptr)
        return;
    if (TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch())
        d->DispatchSelfAndParents(t->GetHierarchyUnchecked(), static_cast<int32_t>(t->GetTransformAccessUnchecked().index), kind);
}

void SendToGameObject(Transform* t, const MessageIdentifier& message)
{
    if (t == nullptr || t->GetGameObjectPtr() == nullptr)
        return;
    MessageData data;
    t->GetGameObjectPtr()->SendMessageAny(message, data);
}

const char* GameObjectName(const Transform* t)
{
    return t->GetGameObjectPtr() != nullptr ? t->GetGameObjectPtr()->GetName() : "";
}

// A missing transform or game object gives 0, which reads as neither being destroyed nor busy.
uint32_t ActivationStateOf(const Transform* t)
{
    return t != nullptr && t->GetGameObjectPtr() != nullptr ? t->GetGameObjectPtr()->GetActivationState() : 0;
}

// The inverse of rotation times scale is the inverse scale times the transposed rotation, so each
// row is multiplied by the inverse scale of its axis. Without rotation, scale (2, 4, 1) gives the
// diagonal 0.5, 0.25, 1.
void RotationScaleInverse(const TransformTRS& trs, Matrix3x3f& m)
{
    Matrix3x3f r;
    QuaternionToMatrix(trs.q, r);
    const float inv[3] = {InverseSafe(trs.s.x), InverseSafe(trs.s.y), InverseSafe(trs.s.z)};
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            m.Get(row, c) = r.Get(c, row) * inv[row];
}

Matrix3x3f Mul3(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.Get(row, c) = a.Get(row, 0) * b.Get(0, c) + a.Get(row, 1) * b.Get(1, c) + a.Get(row, 2) * b.Get(2, c);
    return r;
}

// Inverse of the world rotation-and-scale of a slot: the per-level inverses
// from the slot up to the root.
Matrix3x3f InverseWorldRS(const TransformHierarchy* h, int32_t index)
{
    Matrix3x3f acc;
    acc.SetIdentity();
    for (int32_t a = index; a >= 0; a = h->parentIndex[a])
    {
        Matrix3x3f level;
        RotationScaleInverse(h->localTRS[a], level);
        // The world matrix is the product from the root down to the slot, so its inverse starts
        // with the slot's own inverse and takes each ancestor's on the right. A negative index
        // skips the loop and leaves the identity.
        acc = Mul3(acc, level);
    }
    return acc;
}

// This and the next functions fill the table installed by TransformTypeInit. They cast the
// component unchecked, so they may be given transforms only.
GameObject* ParentGameObjectOf(Zeruz::Component* c)
{
    Transform* t = static_cast<Transform*>(c);
    return t->GetParent() != nullptr ? t->GetParent()->GetGameObjectPtr() : nullptr;
}

void ChildGameObjectsOf(Zeruz::Component* c, std::vector<GameObject*>& out)
{
    for (Transform* child : static_cast<Transform*>(c)->GetChildren())
        out.push_back(child->GetGameObjectPtr());
}

Zeruz::Component* ChildTransformOf(Zeruz::Component* c, size_t index)
{
    const dynamic_array<Transform*>& children = static_cast<Transform*>(c)->GetChildren();
    return index < children.size() ? children[index] : nullptr;
}

bool IsRootTransformOf(Zeruz::Component* c)
{
    return static_cast<Transform*>(c)->GetParent() == nullptr;
}

void RebuildHierarchyOf(Zeruz::Component* c)
{
    RebuildHierarchyFromTree(static_cast<Transform*>(c));
}

void RepairLoadedLinksOf(Zeruz::Component* const* transforms, size_t count, LoadedObjectFilter isLive, const void* context)
{
    // The array is reinterpreted without adjusting its elements, which relies on the Component
    // base having the same address as the Transform.
    RepairLoadedTransformLinks(reinterpret_cast<Transform* const*>(transforms), count, isLive, context);
}

TransformHierarchyInterface s_HierarchyInterface;

int s_HasChangedSystem = -1;
int s_AccessArrayChange = -1;
int s_AccessArrayDestroy = -1;
int s_AccessArrayClear = -1;

// The access-array systems are registered for their kinds of change alone, so their callback has
// nothing to do.
void NoHierarchyCallback(const TransformAccess*, unsigned) {}

// An added component can only add interest, so OR-ing its type's bits into the slot is enough.
// Without a block nothing is needed, since RebuildHierarchyFromTree works out the interest when it
// makes a new slot.
void OnComponentAdded(void* receiver, int, MessageData& data)
{
    Transform* t = static_cast<Transform*>(receiver);
    Zeruz::Component* added = data.GetData<Zeruz::Component*>();
    if (added == nullptr || t->GetHierarchyUnchecked() == nullptr)
        return;
    t->WaitForFence();
    TransformAccess a = t->GetTransformAccessUnchecked();
    const uint32_t typeIndex = added->GetRuntimeTypeIndex();
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
    {
        const uint64_t bits = d->GetTypeInterest(typeIndex);
        a.hierarchy->interest[a.index] |= bits;
        // The block-wide mask must cover the bits of each slot, so it grows together with the
        // slot's own mask.
        a.hierarchy->combinedInterest |= bits;
    }
    if (TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch())
        a.hierarchy->hierarchyInterest[a.index] |= d->GetTypeInterest(typeIndex);
}

// The bits of the removed type cannot simply be cleared, because another component on the object
// may want the same systems, so the slot's interest is worked out again.
void OnComponentRemoved(void* receiver, int, MessageData&)
{
    Transform* t = static_cast<Transform*>(receiver);
    if (t->GetHierarchyUnchecked() != nullptr)
        RecomputeTypeInterest(t);
}

void TransformTypeInit()
{
    s_HierarchyInterface.transformType = TypeOf<Transform>();
    s_HierarchyInterface.getParentGameObject = &ParentGameObjectOf;
    s_HierarchyInterface.getChildGameObjects = &ChildGameObjectsOf;
    s_HierarchyInterface.getChildTransform = &ChildTransformOf;
    s_HierarchyInterface.isRootTransform = &IsRootTransformOf;
    s_HierarchyInterface.rebuildHierarchy = &RebuildHierarchyOf;
    s_HierarchyInterface.repairLoadedLinks = &RepairLoadedLinksOf;
    SetTransformHierarchyInterface(&s_HierarchyInterface);

    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterMessageCallback(TypeOf<Transform>(), kOnDidAddComponent, &OnComponentAdded, TypeOf<Zeruz::Component>());
    handler.RegisterMessageCallback(TypeOf<Transform>(), kOnDidRemoveComponent, &OnComponentRemoved, TypeOf<Zeruz::Component>());

    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
    {
        // The returned index is also the bit position that GetHasChanged and SetHasChanged use in
        // the slot's changed mask.
        s_HasChangedSystem = d->RegisterSystemForType("gHasChangedDeprecatedSystem", TypeOf<Transform>(),
            KindBit(kTransformChangePosition) | KindBit(kTransformChangeRotation) | KindBit(kTransformChangeScale));
        d->SetHasChangedSystem(s_HasChangedSystem);
    }
    if (TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch())
    {
        s_AccessArrayChange = d->RegisterSystem("kTransformAccessArrayChangeHandle", kHierarchyChangeMovedHierarchy, &NoHierarchyCallback);
        s_AccessArrayDestroy = d->RegisterSystem("kTransformAccessArrayDestroyHandle", kHierarchyChangeDestroyed, &NoHierarchyCallback);
        s_AccessArrayClear = d->RegisterSystem("kTransformAccessArrayClearHandle", kHierarchyChangeReleased, &NoHierarchyCallback);
    }
}

void TransformTypeCleanup()
{
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
    {
        d->UnregisterSystem(s_HasChangedSystem);
        d->SetHasChangedSystem(-1);
    }
    if (TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch())
    {
        d->UnregisterSystem(s_AccessArrayChange);
        d->UnregisterSystem(s_AccessArrayDestroy);
        d->UnregisterSystem(s_AccessArrayClear);
    }
    // The table is taken down only while it is still this one, so a different interface installed
    // since then stays in place.
    if (GetTransformHierarchyInterface() == &s_HierarchyInterface)
        SetTransformHierarchyInterface(nullptr);
}
}

int GetHasChangedDeprecatedSystem()
{
    return s_HasChangedSystem;
}

void SetTransformSceneInterface(const TransformSceneInterface* scenes)
{
    s_Scenes = scenes;
}

const TransformSceneInterface* GetTransformSceneInterface()
{
    return s_Scenes;
}

// ---------------------------------------------------------------------------
// Hierarchy operations on transforms

void AssignHierarchyRun(TransformHierarchy* dst, int32_t startIndex)
{
    // Points each transform of a run at its slot in dst and derives parentIndex from the father's
    // m_Index. One pass is enough because the run is depth-first, so a father gets its new index
    // before his children read it. When the run starts below slot 0, the father of its first
    // transform must already be in dst.
    const uint32_t n = dst->subtreeCount[startIndex];
    int32_t slot = startIndex;
    for (uint32_t k = 0; k < n; ++k, slot = dst->next[slot])
    {
        Transform* t = dst->transform[slot];
        t->m_Hierarchy = dst;
        t->m_Index = static_cast<uint32_t>(slot);
        // Slot 0 holds the block's root, which has no parent slot.
        if (k == 0 && startIndex == 0)
            dst->parentIndex[slot] = -1;
        else
            dst->parentIndex[slot] = t->m_Father != nullptr ? static_cast<int32_t>(t->m_Father->m_Index) : -1;
    }
}

// Follows the last child downwards, which ends at the last slot of the depth-first run. With
// children A and B, where B has a child C, the answer is C's slot. A transform with no children
// answers with its own.
int32_t GetLastSlotOfSubtree(Transform* transform)
{
    Transform* t = transform;
    while (t->GetChildCount() > 0)
        t = t->GetChild(t->GetChildCount() - 1);
    return static_cast<int32_t>(t->GetTransformAccessUnchecked().index);
}

// Copies the whole tree into a block of the new capacity, points the transforms at it and frees
// the old one. Block pointers and slot indexes read before the call must not be used after it, so
// callers fetch them again.
void ResizeHierarchy(Transform* transform, uint32_t newCapacity)
{
    TransformHierarchy* h = transform->GetHierarchyUnchecked();
    WaitForHierarchyFence(h);
    h = transform->GetHierarchyUnchecked();
    if (h->capacity == newCapacity)
        return;
    Transform* root = h->transform[0];
    TransformHierarchy* grown = CreateTransformHierarchy(newCapacity, root->GetMemoryLabel());
    int32_t first, last;
    CopySubtree(h, 0, grown, &first, &last);
    AssignHierarchyRun(grown, 0);
    DestroyTransformHierarchy(h);
    QueueIn(grown);
    DispatchChildren(grown, 0, kHierarchyChangeMovedHierarchy);
}

// Grows to twice the need, so that adding children one by one does not copy the tree each time.
// With 6 slots in use and 4 more wanted, a capacity of 8 is too small for 10 and becomes 20.
void EnsureCapacity(Transform* transform, uint32_t extra)
{
    TransformHierarchy* h = transform->GetHierarchyUnchecked();
    const uint32_t needed = extra + h->subtreeCount[0];
    if (h->capacity < needed)
        ResizeHierarchy(transform, 2 * needed);
}

// Replaces only the bits that belong to systems registered by type, and keeps bits that were set
// in other ways. The new bits are the union over the transform's own type and the other components
// of its game object.
void RecomputeTypeInterest(Transform* transform)
{
    TransformHierarchy* h = transform->GetHierarchyUnchecked();
    if (h == nullptr)
        return;
    const uint32_t i = transform->GetTransformAccessUnchecked().index;
    TransformChangeDispatch* cd = GetTransformChangeDispatch();
    TransformHierarchyChangeDispatch* hd = GetTransformHierarchyChangeDispatch();
    uint64_t interest = h->interest[i];
    uint32_t hierarchyInterest = h->hierarchyInterest[i];
    if (cd != nullptr)
        interest = (interest & ~cd->GetTypeInterestSystems()) | cd->GetTypeInterest(transform->GetRuntimeTypeIndex());
    if (hd != nullptr)
        hierarchyInterest = (hierarchyInterest & ~hd->GetTypeInterestSystems()) | hd->GetTypeInterest(transform->GetRuntimeTypeIndex());
    if (GameObject* go = transform->GetGameObjectPtr())
    {
        for (size_t c = 0; c < go->GetComponentCount(); ++c)
        {
            Zeruz::Component* component = go->ComponentAt(c);
            // The transform's own type has been counted above, and an entry can be null.
            if (component == nullptr || component->Is<Transform>())
                continue;
            if (cd != nullptr)
                interest |= cd->GetTypeInterest(component->GetRuntimeTypeIndex());
            if (hd != nullptr)
                hierarchyInterest |= hd->GetTypeInterest(component->GetRuntimeTypeIndex());
        }
    }
    h->interest[i] = interest;
    // Systems that lost interest in the slot must not find an old change there, so their bits go
    // from the changed mask too.
    h->changed[i] &= interest;
    // Bits are only added to the block-wide mask, so after a removal it can be wider than the
    // union of the slots.
    h->combinedInterest |= interest;
    h->hierarchyInterest[i] = hierarchyInterest;
}

// Builds one block for the whole tree, whichever of its nodes is passed, with exactly as many
// slots as transforms. Slots are numbered depth-first: a root with children A and B, where A has a
// child C, gives root 0, A 1, C 2, B 3 and the subtree counts 4, 2, 1, 1.
void RebuildHierarchyFromTree(Transform* transform)
{
    Transform* root = transform;
    while (root->GetParent() != nullptr)
        root = root->GetParent();
    const uint32_t count = static_cast<uint32_t>(root->CountTransformsInSubtree());
    TransformHierarchy* previous = root->GetHierarchyUnchecked();
    WaitForHierarchyFence(previous);
    TransformHierarchy* h = CreateTransformHierarchy(count, root->GetMemoryLabel());
    int32_t first, last;
    // visit numbers the slots itself from 0, which relies on a fresh block handing out slots 0 to
    // count - 1 in that order.
    TakeFreeSlots(h, count, &first, &last);
    const uint64_t hasChanged = GetTransformChangeDispatch() != nullptr ? GetTransformChangeDispatch()->GetHasChangedSystemMask() : 0;

    // Depth-first in child order with an explicit stack: {transform, own slot}.
    struct Frame
    {
        Transform* t;
        int32_t slot;
        size_t nextChild;
    };
    std::vector<Frame> stack;
    int32_t nextSlot = 0;
    auto visit = [&](Transform* t, int32_t parentSlot) {
        const int32_t slot = nextSlot++;
        TransformHierarchy* old = t->GetHierarchyUnchecked();
        const uint32_t oldIndex = t->GetTransformAccessUnchecked().index;
        h->parentIndex[slot] = parentSlot;
        h->transform[slot] = t;
        if (old != nullptr)
        {
            WaitForHierarchyFence(old);
            // A transform that already had a slot keeps its live pose, pending change bits and
            // interests. They are copied before SetHierarchyInternal points it at the new slot.
            h->localTRS[slot] = old->localTRS[oldIndex];
            h->transformType[slot] = old->transformType[oldIndex];
            h->changed[slot] = old->changed[oldIndex];
            h->interest[slot] = old->interest[oldIndex];
            h->hierarchyInterest[slot] = old->hierarchyInterest[oldIndex];
            t->SetHierarchyInternal(h, static_cast<uint32_t>(slot));
        }
        else
        {
            t->SetHierarchyInternal(h, static_cast<uint32_t>(slot));
            // Writes through the transform's block pointer, so the new slot has to be set just
            // before. The serialized fields are the only source of the pose here.
            t->SyncPoseToHierarchy();
            // A new slot starts with the has-changed bit set. The bit goes into the interest as
            // well before RecomputeTypeInterest, which trims the changed mask to the interest.
            h->changed[slot] = hasChanged;
            h->interest[slot] = hasChanged;
            h->hierarchyInterest[slot] = 0;
            RecomputeTypeInterest(t);
        }
        h->combinedChanged |= h->changed[slot];
        h->combinedInterest |= h->interest[slot];
        stack.push_back(Frame{t, slot, 0});
    };
    visit(root, -1);
    while (!stack.empty())
    {
        Frame& f = stack.back();
        if (f.nextChild < f.t->GetChildCount())
        {
            Transform* child = f.t->GetChild(f.nextChild++);
            // visit pushes onto the stack and may move its storage, so f is not touched after the
            // call; its slot is passed by value.
            visit(child, f.slot);
            continue;
        }
        // All slots handed out since this one belong to its subtree. In the example, A finishes
        // when nextSlot is 3, so its count is 3 - 1 = 2.
        h->subtreeCount[f.slot] = static_cast<uint32_t>(nextSlot - f.slot);
        stack.pop_back();
    }
    QueueIn(h);
    // The walk above read poses from the old block, so it can be freed only now.
    if (previous != nullptr && previous != h)
        DestroyTransformHierarchy(previous);
    DispatchChildren(h, 0, kHierarchyChangeMovedHierarchy);
}

// Takes the whole tree out of its block: the poses go back to the serialized fields and the block
// is freed. AwakeFromLoad or SetParent builds a new one when it is needed again.
void ReleaseHierarchy(Transform* root)
{
    TransformHierarchy* h = root->GetHierarchyUnchecked();
    if (h == nullptr)
        return;
    WaitForHierarchyFence(h);
    h = root->GetHierarchyUnchecked();
    // Dispatched while the slots still name their transforms, so systems can look them up one last
    // time.
    if (TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch())
        d->DispatchSelfAndChildren(h, 0, kHierarchyChangeReleased);
    for (int32_t slot = 0; slot >= 0; slot = h->next[slot])
    {
        Transform* t = h->transform[slot];
        // Must come before the block pointer is cleared, since without a block the call does
        // nothing and the pose would be lost.
        t->SyncPoseFromHierarchy();
        t->SetHierarchyInternal(nullptr, 0);
    }
    DestroyTransformHierarchy(h);
}

// Cuts the array into ranges of about equal size without splitting a run of equal pointers, so two
// ranges share no block as long as equal pointers are adjacent. A A A B B C for 3 jobs has a
// nominal size of 2; the first range stretches to 3 to finish A, and the sizes become 3, 2 and 1.
// Leading nulls are skipped, and the result is the number of ranges.
int SplitByHierarchy(TransformHierarchy* const* pointers, int count, int jobCount, BlockRange* ranges)
{
    int start = 0;
    while (start < count && pointers[start] == nullptr)
        ++start;
    if (start >= count || jobCount <= 0)
        return 0;
    const int nominal = (count + jobCount - 1) / jobCount;
    int n = 0;
    while (start < count && n < kMaxBlockRanges)
    {
        int end = std::min(count, start + nominal);
        // The last range that fits takes all that is left, so no entry is dropped when the limit
        // is reached.
        if (n == kMaxBlockRanges - 1)
            end = count;
        while (end < count && pointers[end] == pointers[end - 1])
            ++end;
        ranges[n].startIndex = static_cast<uint64_t>(start);
        ranges[n].rangeSize = static_cast<uint64_t>(end - start);
        ++n;
        start = end;
    }
    // The total is known only after the cutting, so it is filled in afterwards.
    for (int i = 0; i < n; ++i)
        ranges[i].rangesTotal = static_cast<uint64_t>(n);
    return n;
}

// Moves the fences out of the blocks, which leaves the waiting to the caller. A fence equal to the
// one collected just before is skipped, while equal ones further apart stay in the list. The
// entries must not be null, and out needs room for count handles.
int CollectAndClearFences(TransformHierarchy* const* hierarchies, int count, JobWaitHandle* out)
{
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        TransformHierarchy* h = hierarchies[i];
        if (!h->fence.IsNull() && (n == 0 || !(out[n - 1] == h->fence)))
            out[n++] = h->fence;
        h->fence.Clear();
    }
    return n;
}

// ---------------------------------------------------------------------------
// Transform

Transform::Transform(MemLabelId label)
    : Zeruz::Component(label)
    , m_Children(label)
{
    m_SceneRootNode.owner = this;
}

Transform::~Transform() = default;

// With a block the getters read the slot and not the fields, so the default pose also goes through
// the setters, which mark and queue the change.
void Transform::Reset()
{
    Zeruz::Component::Reset();
    m_LocalRotation = Quaternionf(0, 0, 0, 1);
    m_LocalPosition = Vector3f(0, 0, 0);
    m_LocalScale = Vector3f(1, 1, 1);
    if (m_Hierarchy != nullptr)
    {
        WaitForFence();
        SetLocalRotation(m_LocalRotation);
        SetLocalPosition(m_LocalPosition);
        SetLocalScale(m_LocalScale);
    }
}

// Waits for jobs that hold the block's fence. It comes before slot arrays are read or written,
// since such a job could still be working on them.
void Transform::WaitForFence()
{
    WaitForHierarchyFence(m_Hierarchy);
}

// The pair holds until the transform is moved to another block or the block is resized or rebuilt,
// since the slot index may then differ.
TransformAccess Transform::GetTransformAccess()
{
    WaitForFence();
    return TransformAccess{m_Hierarchy, m_Index};
}

// Brings the serialized fields up to date. It is needed before they are written out and before the
// transform loses its block.
void Transform::SyncPoseFromHierarchy()
{
    if (m_Hierarchy == nullptr)
        return;
    WaitForFence();
    const TransformTRS& trs = m_Hierarchy->localTRS[m_Index];
    m_LocalPosition = trs.t;
    m_LocalRotation = trs.q;
    m_LocalScale = trs.s;
}

void Transform::SyncPoseToHierarchy()
{
    if (m_Hierarchy == nullptr)
        return;
    TransformTRS& trs = m_Hierarchy->localTRS[m_Index];
    trs.t = m_LocalPosition;
    trs.q = m_LocalRotation;
    trs.s = m_LocalScale;
    // The type is derived from the scale, so it is written together with it. No change is marked
    // here; a caller that needs systems to notice has to mark the subtree, as AwakeFromLoad does.
    m_Hierarchy->transformType[m_Index] = ComputeTransformType(m_LocalScale);
}

Transform* Transform::GetRoot()
{
    if (m_Hierarchy != nullptr)
    {
        WaitForFence();
        return m_Hierarchy->transform[0];
    }
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return t;
}

// The scene is kept on the root, so a child answers with its root's scene and a whole subtree
// changes scene when it is moved under another root.
RuntimeScene* Transform::GetScene()
{
    return GetRoot()->m_Scene;
}

// The walk starts at the transform itself, so it counts as its own child. Null as the argument
// gives false.
bool Transform::IsChildOf(const Transform* other) const
{
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        if (t == other)
            return true;
    return false;
}

int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        ++depth;
    return depth;
}

int Transform::CountTransformsInSubtree() const
{
    // Iterative, so very deep chains cannot exhaust the stack.
    int count = 0;
    std::vector<const Transform*> pending{this};
    while (!pending.empty())
    {
        const Transform* t = pending.back();
        pending.pop_back();
        ++count;
        for (const Transform* c : t->m_Children)
            pending.push_back(c);
    }
    return count;
}

// A root gives 0, the same as a first child. The value -1 means that the father's list does not
// hold this transform.
int Transform::GetSiblingIndex() const
{
    if (m_Father == nullptr)
        return 0;
    for (size_t i = 0; i < m_Father->m_Children.size(); ++i)
        if (m_Father->m_Children[i] == this)
            return static_cast<int>(i);
    return -1;
}

// Returns the list's end when the child is missing. The pointer goes into the list's storage, so
// it does not survive a change to the list.
Transform** Transform::FindChildEntry(Transform* parent, const Transform* child)
{
    for (Transform*& entry : parent->m_Children)
        if (entry == child)
            return &entry;
    return parent->m_Children.end();
}

// The order is fixed before the first message, because handlers can change the child lists during
// sending. Children are pushed in reverse so that the first one is popped first: a root with
// children A and B sends to the root, A's subtree, then B's.
void Transform::SendMessageToSelfAndChildren(const MessageIdentifier& message, MessageData& data)
{
    std::vector<Transform*> order;
    std::vector<Transform*> pending{this};
    while (!pending.empty())
    {
        Transform* t = pending.back();
        pending.pop_back();
        order.push_back(t);
        for (size_t i = t->m_Children.size(); i-- > 0;)
            pending.push_back(t->m_Children[i]);
    }
    for (Transform* t : order)
        if (t->GetGameObjectPtr() != nullptr)
            t->GetGameObjectPtr()->SendMessageAny(message, data);
}

// Removes one entry and leaves m_Father set, so the caller decides what becomes of the link.
void Transform::RemoveFromParentChildList()
{
    if (m_Father == nullptr)
        return;
    dynamic_array<Transform*>& list = m_Father->m_Children;
    // Taking the last entry needs neither a search nor a shift of the others.
    if (!list.empty() && list.back() == this)
    {
        list.pop_back();
        return;
    }
    for (Transform** it = list.begin(); it != list.end(); ++it)
        if (*it == this)
        {
            list.erase(it);
            return;
        }
}

namespace
{
// Appending first makes room for the shift, which then overwrites the appended copy. Inserting D
// at 1 into A, B, C gives A, B, C, D, then A, B, B, C after the move, then A, D, B, C.
void InsertAt(dynamic_array<Transform*>& list, size_t at, Transform* t)
{
    list.push_back(t);
    Transform** data = list.data();
    std::memmove(data + at + 1, data + at, (list.size() - 1 - at) * sizeof(Transform*));
    data[at] = t;
}
}

// Fits the local pose to a world pose under the present parent, and needs a block. Position and
// rotation come first, because the scale is measured against the new local rotation.
void Transform::ApplyWorldPoseUnqueued(const Vector3f& worldPosition, const Quaternionf& worldRotation, const Matrix3x3f& worldRS)
{
    SetPositionAndRotationMarked(&worldPosition, &worldRotation, false);
    TransformHierarchy* h = m_Hierarchy;
    Matrix3x3f localRotationInverse, rt;
    QuaternionToMatrix(h->localTRS[m_Index].q, rt);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            localRotationInverse.Get(r, c) = rt.Get(c, r);
    Matrix3x3f parentInverse;
    if (m_Father != nullptr)
        parentInverse = InverseWorldRS(h, h->parentIndex[m_Index]);
    else
        parentInverse.SetIdentity();
    // Taking the parent chain and the local rotation out of the world matrix leaves the local
    // scale: a world scale of 6 under a parent of 2, without rotation, gives 3. Only the diagonal
    // is kept, so skew from a rotated, unevenly scaled parent is lost and the world pose is then
    // approximate.
    const Matrix3x3f s = Mul3(Mul3(localRotationInverse, parentInverse), worldRS);
    SetLocalScaleMarked(Vector3f(s.Get(0, 0), s.Get(1, 1), s.Get(2, 2)), 0, false);
}

void Transform::ApplyWorldPose(const Vector3f& worldPosition, const Quaternionf& worldRotation, const Matrix3x3f& worldRS)
{
    WaitForFence();
    ApplyWorldPoseUnqueued(worldPosition, worldRotation, worldRS);
    QueueIn(m_Hierarchy);
}

// Works in a fixed order: checks, the before-change message, saving the world pose, relinking
// pointers, moving the slots, marking, restoring the pose, then dispatches and messages. A refused
// move returns false with the links untouched. Passing the current parent returns true without
// sending anything.
bool Transform::SetParent(Transform* newParent, int options)
{
    WaitForFence();
    if (newParent != nullptr)
        newParent->WaitForFence();
    if (newParent == m_Father)
        return true;
    if (ActivationStateOf(this) & kBeingDestroyed)
    {
        ErrorStringMsg("Cannot set the parent of the GameObject '%s' while it is being destroyed.", GameObjectName(this));
        return false;
    }
    if (ActivationStateOf(newParent) & kBeingDestroyed)
    {
        ErrorStringMsg("Cannot set the parent of the GameObject '%s' while its new parent '%s' is being destroyed", GameObjectName(this), GameObjectName(newParent));
        return false;
    }
    Transform* busy = (ActivationStateOf(m_Father) & kActivationBusyMask) ? m_Father : (ActivationStateOf(newParent) & kActivationBusyMask) ? newParent : nullptr;
    if (busy != nullptr)
    {
        ErrorStringMsg("Cannot set the parent of the GameObject '%s' while activating or deactivating the parent GameObject '%s'.", GameObjectName(this), GameObjectName(busy));
        return false;
    }
    // Climbing from the new parent meets this transform when the parent is the transform itself or
    // one of its descendants, and linking there would close a loop. Unlike the checks above, this
    // one logs nothing.
    for (Transform* p = newParent; p != nullptr; p = p->m_Father)
        if (p == this)
            return false;
    // Transforms not awake yet have no block: give them one before moving.
    if (m_Hierarchy == nullptr)
        RebuildHierarchyFromTree(this);
    if (newParent != nullptr && newParent->m_Hierarchy == nullptr)
        RebuildHierarchyFromTree(newParent);

    MessageData none;
    // Sent while the old links and slots still hold, which lets RectTransform settle pending moves
    // against the old parent.
    SendMessageToSelfAndChildren(kOnBeforeTransformParentChanged, none);

    const bool keepWorld = (options & kWorldPositionStays) != 0;
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldRS;
    UI::RectTransform* rect = Is<UI::RectTransform>() ? static_cast<UI::RectTransform*>(this) : nullptr;
    UI::RectTransform::WorldRectState rectState{};
    if (keepWorld)
    {
        // World values have to be read before the links change. Rotation and scale are also taken
        // as a matrix, because the combined scale of a rotated, unevenly scaled chain does not fit
        // in a vector.
        worldPosition = GetPosition();
        worldRotation = GetRotation();
        CalculateGlobalRS(m_Hierarchy, static_cast<int32_t>(m_Index), worldRS);
        if (rect != nullptr)
            rectState = rect->GetWorldRectState();
    }
    // Read now because the scene comes from the root, which can be another transform after the
    // move.
    RuntimeScene* oldScene = GetScene();
    Transform* oldParent = m_Father;

    RemoveFromParentChildList();
    int32_t insertAfter = -1;
    if (newParent != nullptr)
    {
        // Room is made before any slot index in the target block is read, since growing replaces
        // the block. A move within one block needs no new slots.
        if (oldParent == nullptr || oldParent->m_Hierarchy != newParent->m_Hierarchy)
            EnsureCapacity(newParent, m_Hierarchy->subtreeCount[m_Index]);
        // Runs after this transform has left its old list and before it joins the new one, so the
        // answer lies outside the moved run even when the new parent is an ancestor. Linking there
        // makes the transform the last child.
        insertAfter = GetLastSlotOfSubtree(newParent);
        newParent->m_Children.push_back(this);
    }
    m_Father = newParent;

    TransformHierarchy* oldH = m_Hierarchy;
    const int32_t idx = static_cast<int32_t>(m_Index);
    const uint32_t n = oldH->subtreeCount[idx];
    uint32_t kind = kHierarchyChangeParent;
    // Within one block the slots keep their numbers and only the links around the run change. For
    // n = 3 the old parent's chain loses 3 and the new parent's gains 3, so ancestors common to
    // both end unchanged. Only the top slot gets another parent index.
    if (oldParent != nullptr && newParent != nullptr && oldH == newParent->m_Hierarchy)
    {
        const int32_t last = RunLast(oldH, idx, n);
        UnlinkRun(oldH, idx, last);
        AdjustSubtreeCounts(oldH, static_cast<int32_t>(oldParent->m_Index), -static_cast<int32_t>(n));
        LinkRunAfter(oldH, idx, last, insertAfter);
        AdjustSubtreeCounts(oldH, static_cast<int32_t>(newParent->m_Index), static_cast<int32_t>(n));
        oldH->parentIndex[idx] = static_cast<int32_t>(newParent->m_Index);
    }
    else if (oldParent != nullptr && newParent != nullptr)
    {
        // Between two blocks the run is copied while its old links still hold, then its old slots
        // go back to the free list. The transforms are pointed at the new slots last, once the run
        // is linked and the counts are right.
        kind = kHierarchyChangeMovedHierarchy | kHierarchyChangeParent;
        TransformHierarchy* newH = newParent->m_Hierarchy;
        int32_t first, last;
        CopySubtree(oldH, idx, newH, &first, &last);
        const int32_t oldLast = RunLast(oldH, idx, n);
        UnlinkRun(oldH, idx, oldLast);
        AdjustSubtreeCounts(oldH, static_cast<int32_t>(oldParent->m_Index), -static_cast<int32_t>(n));
        ReturnRunToFreeList(oldH, idx, oldLast);
        LinkRunAfter(newH, first, last, insertAfter);
        AdjustSubtreeCounts(newH, static_cast<int32_t>(newParent->m_Index), static_cast<int32_t>(n));
        AssignHierarchyRun(newH, first);
    }
    else if (newParent == nullptr)
    {
        kind = kHierarchyChangeMovedHierarchy | kHierarchyChangeParent;
        // A subtree that becomes a root gets a block of its own with exactly n slots. Its run
        // starts at slot 0, where AssignHierarchyRun writes -1 as the parent index.
        TransformHierarchy* newH = CreateTransformHierarchy(n, GetMemoryLabel());
        int32_t first, last;
        CopySubtree(oldH, idx, newH, &first, &last);
        const int32_t oldLast = RunLast(oldH, idx, n);
        UnlinkRun(oldH, idx, oldLast);
        ReturnRunToFreeList(oldH, idx, oldLast);
        AdjustSubtreeCounts(oldH, static_cast<int32_t>(oldParent->m_Index), -static_cast<int32_t>(n));
        AssignHierarchyRun(newH, 0);
    }
    else
    {
        kind = kHierarchyChangeMovedHierarchy | kHierarchyChangeParent;
        // A former root brings its whole block along: the contents are copied to the new parent's
        // block and the old block is freed, so there are no old counts to adjust.
        TransformHierarchy* newH = newParent->m_Hierarchy;
        int32_t first, last;
        CopySubtree(oldH, 0, newH, &first, &last);
        LinkRunAfter(newH, first, last, insertAfter);
        AdjustSubtreeCounts(newH, static_cast<int32_t>(newParent->m_Index), static_cast<int32_t>(n));
        AssignHierarchyRun(newH, first);
        DestroyTransformHierarchy(oldH);
    }

    {
        // The local poses are the same, but a new parent can change the world pose of each
        // descendant, so the whole subtree gets the full mask.
        const uint64_t mask = KindMask(KindBit(kTransformChangePosition) | KindBit(kTransformChangeRotation) | KindBit(kTransformChangeScale) | KindBit(kTransformChangeParent));
        MarkSubtreeChanged(m_Hierarchy, static_cast<int32_t>(m_Index), mask, mask);
        QueueIn(m_Hierarchy);
    }

    if (keepWorld)
    {
        // Has to run after the relinking, since the local values are worked out against the new
        // parent chain. The rect follows, because its position fix starts from the world position
        // left by this call.
        ApplyWorldPoseUnqueued(worldPosition, worldRotation, worldRS);
        if (rect != nullptr)
            rect->RestoreWorldRectState(rectState, true);
        QueueIn(m_Hierarchy);
    }

    // kind includes the moved-hierarchy flag in the cases where the transforms were given another
    // block, so systems that keep block pointers can tell them from a move within one block.
    DispatchChildren(m_Hierarchy, static_cast<int32_t>(m_Index), kind);
    DispatchParents(oldParent, kHierarchyChangeChildren);
    DispatchParents(newParent, kHierarchyChangeChildren);
    if (GetGameObjectPtr() != nullptr)
        GetGameObjectPtr()->RefreshActivationAfterReparent();
    SendMessageToSelfAndChildren(kOnTransformParentChanged, none);
    SendToGameObject(oldParent, kOnTransformChildrenChanged);
    SendToGameObject(newParent, kOnTransformChildrenChanged);

    if (s_Scenes != nullptr)
    {
        // The scene keeps a list of roots: a former root leaves it, and a child that became a root
        // joins the list of the scene it was in, unless it is persistent.
        if (oldParent == nullptr)
        {
            if (s_Scenes->removeRootTransform != nullptr)
                s_Scenes->removeRootTransform(this);
        }
        else if (m_Father == nullptr && oldScene != nullptr && !IsPersistent() && s_Scenes->addRootTransform != nullptr)
            s_Scenes->addRootTransform(oldScene, this);
        // Read again through the new root; the change is reported only when the scene is really
        // another one.
        RuntimeScene* nowScene = GetScene();
        if (nowScene != oldScene && s_Scenes->notifyGameObjectChangedScene != nullptr && GetGameObjectPtr() != nullptr)
            s_Scenes->notifyGameObjectChangedScene(GetGameObjectPtr(), nowScene, oldScene);
    }
    return true;
}

// Moves the transform among its siblings in the pointer list and in the block's run. It does
// nothing for a root, or when the transform is already at the index. Without notify the order
// changes silently.
void Transform::SetSiblingIndex(int i, bool notify)
{
    if (m_Father == nullptr)
        return;
    WaitForFence();
    dynamic_array<Transform*>& list = m_Father->m_Children;
    const int count = static_cast<int>(list.size());
    if (i >= 0 && i < count && list[static_cast<size_t>(i)] == this)
        return;
    // An index outside the list means the last place: with 4 children, -1 and 9 both become 3.
    const int t = (i < 0 || i > count - 1) ? count - 1 : i;
    // The target index counts the list without this transform, so it is taken out before it is
    // inserted.
    RemoveFromParentChildList();
    InsertAt(list, static_cast<size_t>(t), this);
    if (m_Hierarchy != nullptr)
    {
        TransformHierarchy* h = m_Hierarchy;
        const int32_t idx = static_cast<int32_t>(m_Index);
        const int32_t last = RunLast(h, idx, h->subtreeCount[idx]);
        UnlinkRun(h, idx, last);
        // The first child follows its father's slot directly. A later one follows the last slot of
        // the preceding sibling's subtree, which keeps the run depth-first.
        const int32_t after = t == 0 ? static_cast<int32_t>(m_Father->m_Index) : GetLastSlotOfSubtree(list[static_cast<size_t>(t - 1)]);
        LinkRunAfter(h, idx, last, after);
    }
    if (notify)
    {
        DispatchParents(m_Father, kHierarchyChangeChildren);
        if (m_Hierarchy != nullptr)
        {
            const uint64_t mask = KindMask(KindBit(kTransformChangeSiblingOrder));
            MarkSubtreeChanged(m_Hierarchy, static_cast<int32_t>(m_Index), mask, mask);
            QueueIn(m_Hierarchy);
        }
        SendToGameObject(m_Father, kOnTransformChildrenChanged);
    }
}

// Saves each pose to the fields, then cuts the tie between transform and slot in both directions.
// The next links stay, so the caller can still unlink the run or return it to the free list.
void Transform::DetachRun(TransformHierarchy* h, int32_t first, uint32_t n)
{
    int32_t slot = first;
    for (uint32_t k = 0; k < n; ++k, slot = h->next[slot])
    {
        Transform* t = h->transform[slot];
        if (t != nullptr)
        {
            t->SyncPoseFromHierarchy();
            t->m_Hierarchy = nullptr;
        }
        // Code that looks transforms up by slot has to expect null here, as the RectTransform
        // callbacks do.
        h->transform[slot] = nullptr;
    }
}

void Transform::RemoveFromHierarchyOnDestroy()
{
    WaitForFence();
    if (m_Hierarchy == nullptr)
    {
        RemoveFromParentChildList();
        return;
    }
    TransformHierarchy* h = m_Hierarchy;
    const int32_t idx = static_cast<int32_t>(m_Index);
    // Dispatched before anything is cut, while the slots still name their transforms.
    DispatchChildren(h, idx, kHierarchyChangeDestroyed);
    if (m_Father != nullptr)
    {
        Transform* parent = m_Father;
        RemoveFromParentChildList();
        // The count and the last slot are read before the run is unlinked. Only this subtree's
        // slots are given back; the parent's block stays in use by the rest of the tree.
        const uint32_t n = h->subtreeCount[idx];
        const int32_t last = RunLast(h, idx, n);
        DetachRun(h, idx, n);
        UnlinkRun(h, idx, last);
        ReturnRunToFreeList(h, idx, last);
        AdjustSubtreeCounts(h, static_cast<int32_t>(parent->m_Index), -static_cast<int32_t>(n));
        DispatchParents(parent, kHierarchyChangeChildren);
        SendToGameObject(parent, kOnTransformChildrenChanged);
    }
    else
    {
        DetachRun(h, 0, h->subtreeCount[0]);
        DestroyTransformHierarchy(h);
    }
}

void Transform::CleanupBeforeDestroy()
{
    if (m_Father == nullptr && s_Scenes != nullptr && s_Scenes->removeRootTransform != nullptr && m_SceneRootNode.IsLinked())
        s_Scenes->removeRootTransform(this);
    // A child still linked into its parent's block leaves only its own
    // subtree; the block belongs to the parent's root.
    if (m_Hierarchy != nullptr && m_Father != nullptr)
        RemoveFromHierarchyOnDestroy();
    // A child has lost its block in the step above, so this is reached by roots, and freeing the
    // whole block is right.
    if (m_Hierarchy != nullptr)
    {
        WaitForFence();
        TransformHierarchy* h = m_Hierarchy;
        DispatchChildren(h, 0, kHierarchyChangeDestroyed);
        DetachRun(h, 0, h->subtreeCount[0]);
        DestroyTransformHierarchy(h);
    }
    Zeruz::Component::CleanupBeforeDestroy();
}

void Transform::AwakeFromLoad(int awakeMode)
{
    Zeruz::Component::AwakeFromLoad(awakeMode);
    // The rebuild covers the whole tree, so the first transform to awake builds the block and
    // those linked to it find it in place.
    if (m_Hierarchy == nullptr)
        RebuildHierarchyFromTree(this);
    WaitForFence();
    // In this mode the serialized fields are the source of the pose, so they overwrite the slot
    // and the change is marked for the pose systems. The self-interest mask goes to this transform
    // alone and not to its descendants.
    if (awakeMode == kDefaultAwakeFromLoad)
    {
        SyncPoseToHierarchy();
        const uint64_t own = m_Hierarchy->selfInterestMask | m_Hierarchy->positionInterestMask | m_Hierarchy->rotationInterestMask | m_Hierarchy->scaleInterestMask;
        const uint64_t child = m_Hierarchy->positionInterestMask | m_Hierarchy->rotationInterestMask | m_Hierarchy->scaleInterestMask;
        MarkSubtreeChanged(m_Hierarchy, static_cast<int32_t>(m_Index), own, child);
        QueueIn(m_Hierarchy);
    }
    // A root that is in no scene list yet joins the scene for new roots. Persistent transforms and
    // children are left out, and the null old scene in the notification says that there was none
    // before.
    if (!m_SceneRootNode.IsLinked() && m_Father == nullptr && !IsPersistent() && s_Scenes != nullptr && s_Scenes->sceneForNewRoots != nullptr)
    {
        RuntimeScene* scene = s_Scenes->sceneForNewRoots();
        if (scene != nullptr && s_Scenes->addRootTransform != nullptr)
        {
            s_Scenes->addRootTransform(scene, this);
            if (s_Scenes->notifyGameObjectChangedScene != nullptr && GetGameObjectPtr() != nullptr)
                s_Scenes->notifyGameObjectChangedScene(GetGameObjectPtr(), scene, nullptr);
        }
    }
}

namespace
{
// Removes each occurrence of the child, where RemoveFromParentChildList takes out one.
void DropChildEntries(dynamic_array<Transform*>& children, const Transform* child)
{
    Transform** kept = std::remove(children.begin(), children.end(), child);
    if (kept != children.end())
        children.erase(kept, children.end());
}
}

void RepairLoadedTransformLinks(Transform* const* transforms, size_t count, LoadedObjectFilter isLive, const void* context)
{
    // Transforms of the batch count as present without asking isLive. The passes below build on
    // each other: links to missing objects go first, then links that cannot stand, then the child
    // lists are made to match the fathers, and cycles are cut last.
    std::unordered_set<const Transform*> batch(transforms, transforms + count);
    // Links to objects that are gone are dropped before anything follows them.
    if (isLive != nullptr)
        for (size_t i = 0; i < count; ++i)
        {
            Transform* t = transforms[i];
            if (t->m_Father != nullptr && batch.count(t->m_Father) == 0 && !isLive(context, t->m_Father))
            {
                ErrorStringObject("Transform parent is not part of the loaded file; detached from it", t);
                t->m_Father = nullptr;
            }
            if (t->GetGameObjectPtr() != nullptr && !isLive(context, t->GetGameObjectPtr()))
                t->SetGameObjectInternal(nullptr);
            dynamic_array<Transform*>& children = t->m_Children;
            size_t kept = 0;
            for (size_t c = 0; c < children.size(); ++c)
            {
                // Null entries are kept at this point, because the list pass further down reports
                // and removes them.
                if (children[c] != nullptr && batch.count(children[c]) == 0 && !isLive(context, children[c]))
                {
                    ErrorStringObject("CheckConsistency: Transform child can't be loaded", t);
                    continue;
                }
                children[kept++] = children[c];
            }
            children.resize_uninitialized(kept);
        }
    // A parent outside the batch is already linked; it is kept only when it
    // lists this transform, since nothing of it may change here.
    for (size_t i = 0; i < count; ++i)
    {
        Transform* t = transforms[i];
        Transform* father = t->m_Father;
        if (father != nullptr && batch.count(father) == 0 && Transform::FindChildEntry(father, t) == father->m_Children.end())
        {
            ErrorStringObject("Transform parent is not part of the loaded file; detached from it", t);
            t->m_Father = nullptr;
        }
    }
    // A transform without a game object is destroyed on its own, which
    // would leave its children pointing at it: it keeps no links.
    for (size_t i = 0; i < count; ++i)
    {
        Transform* t = transforms[i];
        if (t->GetGameObjectPtr() != nullptr || (t->m_Father == nullptr && t->m_Children.empty()))
            continue;
        ErrorStringObject("Transform has no GameObject; detached from its parent and children", t);
        // Only children that name this transform as their father become roots; a listed child with
        // another father is left alone.
        for (Transform* child : t->m_Children)
            if (child != nullptr && child->m_Father == t)
                child->m_Father = nullptr;
        t->m_Children.clear();
        if (t->m_Father != nullptr)
        {
            dynamic_array<Transform*>& siblings = t->m_Father->m_Children;
            DropChildEntries(siblings, t);
            t->m_Father = nullptr;
        }
    }
    // Catches what the pass before cannot reach: fathers outside the batch, and fathers that did
    // not list the child and so could not release it.
    for (size_t i = 0; i < count; ++i)
        if (transforms[i]->m_Father != nullptr && transforms[i]->m_Father->GetGameObjectPtr() == nullptr)
        {
            ErrorStringObject("Transform parent has no GameObject; detached from it", transforms[i]);
            transforms[i]->m_Father = nullptr;
        }
    for (size_t i = 0; i < count; ++i)
    {
        Transform* t = transforms[i];
        // The child's own father link decides, so a missing entry is appended to the father's
        // list. Fathers outside the batch were handled above and are not changed here.
        if (t->m_Father != nullptr && batch.count(t->m_Father) != 0 && Transform::FindChildEntry(t->m_Father, t) == t->m_Father->m_Children.end())
            t->m_Father->m_Children.push_back(t);
    }
    // Each child list keeps the children that name this transform as their
    // parent, once each.
    std::unordered_set<const Transform*> seen, reported;
    for (size_t i = 0; i < count; ++i)
    {
        Transform* t = transforms[i];
        dynamic_array<Transform*>& children = t->m_Children;
        seen.clear();
        reported.clear();
        size_t kept = 0;
        for (size_t c = 0; c < children.size(); ++c)
        {
            Transform* child = children[c];
            if (child == nullptr)
            {
                ErrorStringObject("CheckConsistency: Transform child can't be loaded", t);
                continue;
            }
            if (child->m_Father != t)
            {
                ErrorStringObject("CheckConsistency: Transform child has another parent", child);
                continue;
            }
            // The first occurrence keeps its place, and a child is reported once however often it
            // repeats: A, B, A, A becomes A, B with a single error.
            if (!seen.insert(child).second)
            {
                if (reported.insert(child).second)
                    ErrorStringObject("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent", child);
                continue;
            }
            children[kept++] = child;
        }
        children.resize_uninitialized(kept);
    }
    // Parent chains end in a root: a chain that comes back to itself is cut
    // at a transform of the batch, which becomes a root.  Chains are
    // followed past the batch, since objects integrated one at a time link
    // to those integrated before them.
    enum : uint8_t { kOnPath = 1, kDone = 2 };
    std::unordered_map<const Transform*, uint8_t> state;
    state.reserve(count);
    std::vector<Transform*> path;
    for (size_t i = 0; i < count; ++i)
    {
        path.clear();
        Transform* t = transforms[i];
        // A new map entry starts at 0, which means not visited. The walk ends at a root, at a
        // chain finished earlier, or at a node of its own path; the last case is a cycle. Finished
        // nodes are not walked again, so long shared chains cost little.
        while (t != nullptr && state[t] == 0)
        {
            state[t] = kOnPath;
            path.push_back(t);
            t = t->m_Father;
        }
        if (t != nullptr && state[t] == kOnPath)
        {
            // Nodes before t lead into the cycle without being part of it, so they keep their
            // links. For X under A, A under B and B under A, the path is X, A, B, the walk returns
            // to A, and first becomes 1.
            size_t first = 0;
            while (path[first] != t)
                ++first;
            for (size_t k = first; k < path.size(); ++k)
                if (batch.count(path[k]) != 0)
                {
                    Transform* cut = path[k];
                    ErrorStringObject("Transform parents form a cycle; detached from its parent", cut);
                    dynamic_array<Transform*>& siblings = cut->m_Father->m_Children;
                    DropChildEntries(siblings, cut);
                    cut->m_Father = nullptr;
                    break;
                }
        }
        for (Transform* p : path)
            state[p] = kDone;
    }
}

// Repairs the serialized pose and the child links of this one transform. It changes the fields and
// not the slot.
void Transform::CheckConsistency()
{
    Zeruz::Component::CheckConsistency();
    auto finite = [](float& v) {
        if (!std::isfinite(v))
            v = 0.0f;
    };
    // Non-finite values go first: a NaN length would fail both comparisons below, and the rotation
    // would stay broken.
    for (int i = 0; i < 4; ++i)
        finite(m_LocalRotation[i]);
    for (int i = 0; i < 3; ++i)
    {
        finite(m_LocalPosition[i]);
        finite(m_LocalScale[i]);
    }
    const float length = Magnitude(m_LocalRotation);
    // A rotation too short to normalize becomes the identity; one off unit length by 1e-5 or more
    // is rescaled, so (0, 0, 0, 2) becomes (0, 0, 0, 1). Smaller errors are left as they are.
    if (length < 1e-5f)
        m_LocalRotation = Quaternionf(0, 0, 0, 1);
    else if (std::fabs(length - 1.0f) >= 1e-5f)
        m_LocalRotation = m_LocalRotation * (1.0f / length);

    if (m_Father != nullptr && FindChildEntry(m_Father, this) == m_Father->m_Children.end())
        m_Father->m_Children.push_back(this);

    std::vector<Transform*> reported;
    // The index advances only past an entry that is kept, because erasing moves the next entry
    // into the same place.
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", this);
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        if (child->m_Father != this)
        {
            ErrorStringObject("CheckConsistency: Transform child has another parent", child);
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        bool earlier = false;
        for (size_t j = 0; j < i; ++j)
            earlier |= m_Children[j] == child;
        if (earlier)
        {
            if (std::find(reported.begin(), reported.end(), child) == reported.end())
            {
                ErrorStringObject("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent", child);
                reported.push_back(child);
            }
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        ++i;
    }
}

// ---------------------------------------------------------------------------
// Local pose

Vector3f Transform::GetLocalPosition()
{
    // The slot holds the live value, and the field can be older until SyncPoseFromHierarchy runs.
    // Without a block the field is all there is.
    WaitForFence();
    return m_Hierarchy != nullptr ? m_Hierarchy->localTRS[m_Index].t : m_LocalPosition;
}

Quaternionf Transform::GetLocalRotation()
{
    WaitForFence();
    return m_Hierarchy != nullptr ? m_Hierarchy->localTRS[m_Index].q : m_LocalRotation;
}

Vector3f Transform::GetLocalScale()
{
    WaitForFence();
    return m_Hierarchy != nullptr ? m_Hierarchy->localTRS[m_Index].s : m_LocalScale;
}

void Transform::QueueChanges()
{
    if (m_Hierarchy != nullptr)
        QueueIn(m_Hierarchy);
}

// Stores the position and marks it. The transform gets the self and position systems, and
// descendants get the position systems, since moving a parent shifts them without turning them.
// extra is added for both, and excluded is removed last, so it wins over the other masks.
void Transform::SetLocalPositionMarked(const Vector3f& v, uint64_t extra, uint64_t excluded, bool queue)
{
    WaitForFence();
    if (m_Hierarchy == nullptr)
    {
        m_LocalPosition = v;
        return;
    }
    TransformHierarchy* h = m_Hierarchy;
    TransformTRS& trs = h->localTRS[m_Index];
    // Writing an equal value marks nothing, so systems do not see repeated writes as changes.
    if (trs.t == v)
        return;
    trs.t = v;
    MarkSubtreeChanged(h, static_cast<int32_t>(m_Index), (h->selfInterestMask | h->positionInterestMask | extra) & ~excluded,
        (h->positionInterestMask | extra) & ~excluded);
    if (queue)
        QueueIn(h);
}

void Transform::SetLocalRotationMarked(const Quaternionf& q, uint64_t extra, bool queue)
{
    WaitForFence();
    // Normalized before the comparison, so a scaled copy of the present rotation is not taken for
    // a change, apart from rounding.
    const Quaternionf n = NormalizeSafe(q);
    if (m_Hierarchy == nullptr)
    {
        m_LocalRotation = n;
        return;
    }
    TransformHierarchy* h = m_Hierarchy;
    TransformTRS& trs = h->localTRS[m_Index];
    if (trs.q == n)
        return;
    trs.q = n;
    // Turning a parent also swings its descendants around it, so they are marked for position as
    // well as rotation, while the transform itself stays where it is.
    MarkSubtreeChanged(h, static_cast<int32_t>(m_Index), h->selfInterestMask | h->rotationInterestMask | extra,
        h->positionInterestMask | h->rotationInterestMask | extra);
    if (queue)
        QueueIn(h);
}

void Transform::SetLocalScaleMarked(const Vector3f& s, uint64_t extra, bool queue)
{
    WaitForFence();
    if (m_Hierarchy == nullptr)
    {
        m_LocalScale = s;
        return;
    }
    TransformHierarchy* h = m_Hierarchy;
    TransformTRS& trs = h->localTRS[m_Index];
    if (trs.s == s)
        return;
    trs.s = s;
    // Kept in step with the scale, since the combined type of a chain is worked out from the
    // slots.
    h->transformType[m_Index] = ComputeTransformType(s);
    // Descendants are marked for position, rotation and scale, but the transform itself for scale
    // alone, since its own position and rotation stay.
    MarkSubtreeChanged(h, static_cast<int32_t>(m_Index), h->selfInterestMask | h->scaleInterestMask | extra,
        h->positionInterestMask | h->rotationInterestMask | h->scaleInterestMask | extra);
    if (queue)
        QueueIn(h);
}

void Transform::SetLocalPosition(const Vector3f& v) { SetLocalPositionMarked(v, 0, 0, true); }
void Transform::SetLocalRotation(const Quaternionf& q) { SetLocalRotationMarked(q, 0, true); }
void Transform::SetLocalScale(const Vector3f& s) { SetLocalScaleMarked(s, 0, true); }
// This and the next three variants mark the change without queueing the block, so a caller can
// make several writes and finish with one QueueChanges. The masks are bits of change systems, as
// GlobalTBit returns for RectTransform.
void Transform::SetLocalPositionWithExtra(const Vector3f& v, uint64_t extraMask) { SetLocalPositionMarked(v, extraMask, 0, false); }
void Transform::SetLocalRotationWithExtra(const Quaternionf& q, uint64_t extraMask) { SetLocalRotationMarked(q, extraMask, false); }
void Transform::SetLocalScaleWithExtra(const Vector3f& s, uint64_t extraMask) { SetLocalScaleMarked(s, extraMask, false); }
void Transform::SetLocalPositionExcluding(const Vector3f& v, uint64_t excludedMask) { SetLocalPositionMarked(v, 0, excludedMask, false); }

// ---------------------------------------------------------------------------
// World pose

Vector3f Transform::GetPosition()
{
    // World values are computed from the chain of slots on each call and not cached here, so the
    // cost grows with depth. There is no fallback to the serialized fields as in the local
    // getters, so the transform should have its block.
    WaitForFence();
    return CalculateGlobalPosition(m_Hierarchy, static_cast<int32_t>(m_Index));
}

Quaternionf Transform::GetRotation()
{
    WaitForFence();
    return CalculateGlobalRotation(m_Hierarchy, static_cast<int32_t>(m_Index));
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    WaitForFence();
    position = CalculateGlobalPosition(m_Hierarchy, static_cast<int32_t>(m_Index));
    rotation = CalculateGlobalRotation(m_Hierarchy, static_cast<int32_t>(m_Index));
}

Matrix3x3f Transform::GetWorldScale()
{
    WaitForFence();
    return CalculateGlobalScale(m_Hierarchy, static_cast<int32_t>(m_Index));
}

Vector3f Transform::GetWorldScaleLossy()
{
    const Matrix3x3f m = GetWorldScale();
    // Keeps the diagonal of the world scale matrix; skew from rotated, unevenly scaled parents
    // sits in the other entries and is dropped.
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

Matrix4x4f Transform::GetLocalToWorldMatrix()
{
    WaitForFence();
    Matrix4x4f m;
    CalculateLocalToWorld(m_Hierarchy, static_cast<int32_t>(m_Index), m);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrix()
{
    WaitForFence();
    Matrix4x4f m;
    CalculateWorldToLocal(m_Hierarchy, static_cast<int32_t>(m_Index), m);
    return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale()
{
    Vector3f p;
    Quaternionf q;
    GetPositionAndRotation(p, q);
    Matrix4x4f m;
    m.SetTR(p, q);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale()
{
    Vector3f p;
    Quaternionf q;
    GetPositionAndRotation(p, q);
    Matrix4x4f m;
    // A matrix of rotation and translation alone can be inverted even where the world scale is
    // zero on an axis.
    m.SetTRInverse(p, q);
    return m;
}

Vector3f Transform::TransformPoint(const Vector3f& v)
{
    WaitForFence();
    return TransformPointThroughChain(m_Hierarchy, static_cast<int32_t>(m_Index), v);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& v)
{
    WaitForFence();
    return InverseTransformPointThroughChain(m_Hierarchy, static_cast<int32_t>(m_Index), v);
}

Vector3f Transform::TransformDirection(const Vector3f& v)
{
    WaitForFence();
    return TransformDirectionThroughChain(m_Hierarchy, static_cast<int32_t>(m_Index), v);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& v)
{
    WaitForFence();
    return InverseTransformDirectionThroughChain(m_Hierarchy, static_cast<int32_t>(m_Index), v);
}

// A null pointer leaves that part of the pose alone, so one function serves the position, rotation
// and combined setters. The world values are converted to the parent's space before they are
// stored.
void Transform::SetPositionAndRotationMarked(const Vector3f* w, const Quaternionf* r, bool queue)
{
    WaitForFence();
    TransformHierarchy* h = m_Hierarchy;
    if (h == nullptr)
    {
        // Not awake yet: the pose lives in the serialized fields only.
        if (w != nullptr)
            m_LocalPosition = *w;
        if (r != nullptr)
            m_LocalRotation = NormalizeSafe(*r);
        return;
    }
    const int32_t parent = h->parentIndex[m_Index];
    TransformTRS& trs = h->localTRS[m_Index];
    bool positionChanged = false, rotationChanged = false;
    if (w != nullptr)
    {
        // A root has no parent slot, so its world position is its local position.
        const Vector3f local = parent >= 0 ? InverseTransformPointThroughChain(h, parent, *w) : *w;
        positionChanged = local != trs.t;
        trs.t = local;
    }
    if (r != nullptr)
    {
        // World rotation is the parent's times the local one, so the parent's conjugate on the
        // left leaves the local part. A parent turned by 90 degrees and a target of 120 about the
        // same axis give 30.
        const Quaternionf local = NormalizeSafe(parent >= 0 ? Conjugate(CalculateGlobalRotation(h, parent)) * *r : *r);
        rotationChanged = local != trs.q;
        trs.q = local;
    }
    if (!positionChanged && !rotationChanged)
        return;
    const uint64_t own = h->selfInterestMask | (positionChanged ? h->positionInterestMask : 0) | (rotationChanged ? h->rotationInterestMask : 0);
    // Either change moves the descendants, so they get the position systems in both cases. After a
    // pure rotation the transform itself is not marked for position, but its children are.
    const uint64_t child = h->positionInterestMask | (rotationChanged ? h->rotationInterestMask : 0);
    MarkSubtreeChanged(h, static_cast<int32_t>(m_Index), own, child);
    if (queue)
        QueueIn(h);
}

void Transform::SetPosition(const Vector3f& w) { SetPositionAndRotationMarked(&w, nullptr, true); }
void Transform::SetRotation(const Quaternionf& w) { SetPositionAndRotationMarked(nullptr, &w, true); }
void Transform::SetPositionAndRotation(const Vector3f& w, const Quaternionf& r) { SetPositionAndRotationMarked(&w, &r, true); }
void Transform::SetPositionWithoutNotify(const Vector3f& w) { SetPositionAndRotationMarked(&w, nullptr, false); }
void Transform::SetRotationWithoutNotify(const Quaternionf& w) { SetPositionAndRotationMarked(nullptr, &w, false); }

// Turns the transform in place; its position stays. The angle is in radians and the axis in world
// space, because the new rotation is multiplied on the left. An axis of almost no length gives no
// turn. An angle of pi / 2 about y gives q = (0, 0.707, 0, 0.707).
void Transform::RotateAround(const Vector3f& axis, float angle)
{
    Quaternionf q(0, 0, 0, 1);
    const float sq = SqrMagnitude(axis);
    if (sq > 1e-30f)
    {
        const Vector3f a = axis * (1.0f / std::sqrt(sq));
        const float s = std::sin(angle * 0.5f);
        q = Quaternionf(a.x * s, a.y * s, a.z * s, std::cos(angle * 0.5f));
    }
    SetRotation(q * GetRotation());
}

void Transform::LookAt(const Vector3f& target, const Vector3f& up)
{
    const Vector3f d = target - GetPosition();
    Quaternionf q(0, 0, 0, 1);
    if (LookRotationToQuaternion(d, up, &q))
    {
        SetRotation(q);
        return;
    }
    // When no rotation comes from the direction and up together, the forward axis is turned
    // straight onto the direction and up is ignored. A target closer than 1e-5 leaves the rotation
    // as it was.
    const float length = Magnitude(d);
    if (length > 1e-5f)
    {
        Matrix3x3f m;
        FromToRotationMatrix(Vector3f(0, 0, 1), d * (1.0f / length), m);
        MatrixToQuaternion(m, q);
        SetRotation(q);
    }
}

uint32_t Transform::GetCombinedTransformType()
{
    WaitForFence();
    return CalculateCombinedTransformType(m_Hierarchy, static_cast<int32_t>(m_Index));
}

bool Transform::GetHasChanged()
{
    WaitForFence();
    if (m_Hierarchy == nullptr || s_HasChangedSystem < 0)
        return false;
    // Reading does not clear the bit; it stays set until SetHasChanged(false) or another clearing
    // of the changed mask.
    return (m_Hierarchy->changed[m_Index] >> s_HasChangedSystem) & 1u;
}

void Transform::SetHasChanged(bool changed)
{
    WaitForFence();
    if (m_Hierarchy == nullptr || s_HasChangedSystem < 0)
        return;
    const uint64_t bit = 1ull << s_HasChangedSystem;
    if (changed)
    {
        // The block-wide mask is raised with the slot's bit, so a test on the whole block sees the
        // change. Clearing touches the slot alone, since other slots may still have the bit set.
        m_Hierarchy->changed[m_Index] |= bit;
        m_Hierarchy->combinedChanged |= bit;
        TouchTransformHierarchy(m_Hierarchy);
    }
    else
        m_Hierarchy->changed[m_Index] &= ~bit;
}

// ---------------------------------------------------------------------------
// Paths

namespace
{
// Depth of path searches in progress. The relative and absolute searches call each other and
// themselves, so the limit is kept across all of them, and a path nested deeper than 2000 gives
// null.
int s_PathNesting = 0;

// The segment is part of a longer path and does not end in a null character, so the lengths are
// compared first. The name "army" does not match the segment "arm" of "arm/hand".
bool NameMatches(const Transform* t, const char* segment, size_t length)
{
    const char* name = t->GetGameObjectPtr() != nullptr ? t->GetGameObjectPtr()->GetName() : "";
    return std::strlen(name) == length && std::strncmp(name, segment, length) == 0;
}

struct NestingGuard
{
    NestingGuard() { ++s_PathNesting; }
    ~NestingGuard() { --s_PathNesting; }
};
}

Transform* Transform::FindRelativeTransformWithPath(const char* path, bool activeOnly)
{
    NestingGuard guard;
    if (s_PathNesting > 2000 || path == nullptr)
        return nullptr;
    // An empty rest means this transform, which also makes "arm/" find the same as "arm".
    if (path[0] == '\0')
        return this;
    if (path[0] == '/')
        return FindTransformWithAbsolutePath(path);
    const char* slash = std::strchr(path, '/');
    const size_t length = slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path);
    // Two dots step up to the father, and a root has none, so the search ends with null there.
    if (length == 2 && path[0] == '.' && path[1] == '.')
    {
        if (m_Father == nullptr)
            return nullptr;
        return slash != nullptr ? m_Father->FindRelativeTransformWithPath(slash + 1, false) : m_Father;
    }
    for (Transform* child : m_Children)
    {
        // Siblings can share a name, so a match whose subtree lacks the rest of the path does not
        // end the search. For "arm/hand", a second "arm" is tried when the first has no "hand".
        if (!NameMatches(child, path, length))
            continue;
        // activeOnly applies to the first segment below this transform; the recursive calls pass
        // false.
        if (activeOnly && (child->GetGameObjectPtr() == nullptr || !child->GetGameObjectPtr()->IsActive()))
            continue;
        if (slash == nullptr)
            return child;
        if (Transform* found = child->FindRelativeTransformWithPath(slash + 1, false))
            return found;
    }
    return nullptr;
}

// With a leading slash the first segment must name a root; without one, any object in the list
// with that name can start the path. A lone "/" gives null.
Transform* Transform::FindTransformWithAbsolutePath(const char* path)
{
    const bool rooted = path[0] == '/';
    if (rooted)
        ++path;
    if (*path == '\0')
        return nullptr;
    // Whole first segment required: a name that is only a prefix of it is
    // not a match.
    const char* slash = std::strchr(path, '/');
    const size_t length = slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path);
    // Tagged objects are searched completely before the others, so a tagged match wins over an
    // untagged one with the same name.
    for (int tagged = 1; tagged >= 0; --tagged)
    {
        std::vector<GameObject*> objects;
        GetActiveGameObjects(tagged != 0, objects);
        for (GameObject* go : objects)
        {
            if (std::strlen(go->GetName()) != length || std::strncmp(go->GetName(), path, length) != 0)
                continue;
            Transform* t = go->QueryComponent<Transform>();
            if (t == nullptr || (rooted && t->GetParent() != nullptr))
                continue;
            // A trailing slash counts as the end of the path, so "/arm/" finds the same as "/arm".
            if (slash == nullptr || slash[1] == '\0')
            {
                if (go->IsActive())
                    return t;
                continue;
            }
            if (Transform* found = t->FindRelativeTransformWithPath(slash + 1, true))
                return found;
        }
    }
    return nullptr;
}

// Names are collected from the transform upwards and written in reverse. stopAt itself is left
// out: for root/arm/hand, stopping at root gives "arm/hand". When stopAt is not on the chain, the
// full path from the root comes out, and stopping at the transform itself gives an empty string.
std::string Transform::GetHierarchyPath(const Transform* stopAt) const
{
    std::vector<const Transform*> chain;
    for (const Transform* t = this; t != nullptr && t != stopAt; t = t->m_Father)
        chain.push_back(t);
    std::string path;
    path.reserve(512);
    for (size_t i = chain.size(); i-- > 0;)
    {
        path += chain[i]->GetGameObjectPtr() != nullptr ? chain[i]->GetGameObjectPtr()->GetName() : "";
        if (i > 0)
            path += '/';
    }
    return path;
}

// ---------------------------------------------------------------------------

void RegisterTransformClass()
{
    RegisterObjectClass(&Transform::s_TypeRecord, {"Transform", "", 4, TypeOf<Zeruz::Component>(), false, false}, &ProduceObjectOfClass<Transform>,
        sizeof(Transform), "Core", &TransformTypeInit, nullptr, &TransformTypeCleanup);
}

// The base class goes first, because the RectTransform registration names Transform as its base
// type.
void RegisterTransformClasses()
{
    RegisterTransformClass();
    UI::RegisterRectTransformClass();
}

// ---------------------------------------------------------------------------
// Transfers

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Zeruz::Component::Transfer(transfer);
    // The live pose is in the block, so the fields are refreshed before they are written out.
    if (transfer.IsWriting())
        SyncPoseFromHierarchy();
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");
    // A clone does not take over the links, which would name the parent and children of the
    // source.
    if (!transfer.IsCloning())
    {
        transfer.Transfer(m_Children, "m_Children", kTransferMetaChildren);
        transfer.Align();
        transfer.Transfer(m_Father, "m_Father", kTransferMetaParent);
    }
    // When the transform already has a slot, the values just read must go there too, because the
    // getters would otherwise still return the pose from before.
    if (transfer.IsReading() && m_Hierarchy != nullptr)
        SyncPoseToHierarchy();
}
ZERUZ_IMPLEMENT_TRANSFER(Transform)

/*
 * Derives a local x and y and a cached rectangle from the parent's rectangle, the anchors, pivot,
 * anchored position and size delta, and runs the same sum backwards when something moves the
 * transform directly. Setters go forward through UpdateRect and spread to child rects when the
 * rectangle changes. Outside moves leave a bit in the hierarchy's changed mask, which
 * ApplyPendingMoves or ProcessAllPendingMoves turns into a new anchored position. The forward path
 * writes the local position with that bit excluded, so its own writes do not come back as moves. A
 * shared nesting counter keeps nested calls from starting a second walk.
 */
#include "Runtime/Transform/RectTransform.h"

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

template<>
struct SerializeTraits<Vector2f>
{
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(Vector2f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

RuntimeTypeRecord UI::RectTransform::s_TypeRecord;

namespace
{
// Number of open CounterScope objects. ApplyPendingMoves works at 0 and 1 and returns at once
// above that.
int s_Counter = 0;
int s_GlobalTChangeSystem = -1;
int s_ParentHierarchySystem = -1;
RectTransformReapplyHook s_ReapplyHook = nullptr;

struct CounterScope
{
    CounterScope() { ++s_Counter; }
    ~CounterScope() { --s_Counter; }
};

// Mask with the one bit of the position-change system: index 5 gives 1 << 5 = 32. Before
// registration it is 0, so excluding or testing it has no effect and nothing is shifted by -1.
uint64_t GlobalTBit()
{
    return s_GlobalTChangeSystem >= 0 ? (1ull << s_GlobalTChangeSystem) : 0;
}

bool IsExactlyRect(const Transform* t)
{
    return t != nullptr && t->GetType() == TypeOf<UI::RectTransform>();
}

// The rects are gathered before the first is updated, because an update writes positions and sends
// messages, and the slots named by accesses are read only while none of that has run.
void OnParentChanged(const TransformAccess* accesses, unsigned count)
{
    std::vector<UI::RectTransform*> rects;
    for (unsigned i = 0; i < count; ++i)
    {
        Transform* t = accesses[i].hierarchy->transform[accesses[i].index];
        if (t != nullptr && t->Is<UI::RectTransform>())
            rects.push_back(static_cast<UI::RectTransform*>(t));
    }
    // With the counter at 1, a setter or GetRect called from a message handler runs at 2, where
    // ApplyPendingMoves returns early.
    CounterScope scope;
    for (UI::RectTransform* r : rects)
        r->UpdateRectAndPropagate(true);
}

// Moves still pending were made under the old parent, so they become anchored positions while that
// parent's rect is still the reference.
void OnBeforeParentChanged(void*, int, MessageData&)
{
    UI::RectTransform::ProcessAllPendingMoves();
}

RectTransformBindingHook s_CreateAnimationBinding = nullptr;
RectTransformBindingHook s_DestroyAnimationBinding = nullptr;

// Without a dispatcher the system index stays -1, and both functions that apply pending moves
// return early on it.
void RectTransformTypeInit()
{
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
        s_GlobalTChangeSystem = d->RegisterSystemForType("gRectTransformGlobalTChangeSystem", TypeOf<UI::RectTransform>(), KindBit(kTransformChangePosition));
    if (TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch())
        s_ParentHierarchySystem = d->RegisterSystemForType("gRectTransformParentHierarchyChangeSystem", TypeOf<UI::RectTransform>(), kHierarchyChangeParent, &OnParentChanged);
    MessageHandler::Get().RegisterMessageCallback(TypeOf<UI::RectTransform>(), kOnBeforeTransformParentChanged, &OnBeforeParentChanged, nullptr);
    // The hook is read once here, so SetRectTransformAnimationBindingHooks has to run before the
    // class starts.
    if (s_CreateAnimationBinding != nullptr)
        s_CreateAnimationBinding();
}

void RectTransformTypeCleanup()
{
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
        d->UnregisterSystem(s_GlobalTChangeSystem);
    if (TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch())
        d->UnregisterSystem(s_ParentHierarchySystem);
    if (s_DestroyAnimationBinding != nullptr)
        s_DestroyAnimationBinding();
}

}

// For equal signs, the difference of the two bit patterns is the number of representable steps
// between the floats. 1.0f is 0x3F800000 and the next float is 0x3F800001, so they are 1 apart.
// Two NaNs with the same bits count as equal.
bool FloatsEqualWithinUlps(float a, float b, int32_t ulps)
{
    // Patterns of opposite sign are far apart, so these compare by value: +0 equals -0, but tiny
    // values on either side of zero differ.
    if (std::signbit(a) != std::signbit(b))
        return a == b;
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    const int64_t d = static_cast<int64_t>(ia) - static_cast<int64_t>(ib);
    return (d < 0 ? -d : d) <= ulps;
}

int GetRectTransformChangeSystem()
{
    return s_GlobalTChangeSystem;
}

void SetRectTransformReapplyHook(RectTransformReapplyHook hook)
{
    s_ReapplyHook = hook;
}

namespace UI
{
RectTransform::RectTransform(MemLabelId label) : Transform(label) {}
RectTransform::~RectTransform() = default;

// Without a RectTransform as parent the result is an empty rect at the origin, so both anchor
// corners fall on zero and the local x and y equal the anchored position. A dirty parent is
// updated first, which recurses upwards through dirty ancestors.
Rectf RectTransform::ParentRect()
{
    Transform* parent = GetParent();
    if (parent == nullptr || !parent->Is<RectTransform>())
        return Rectf{};
    RectTransform* p = static_cast<RectTransform*>(parent);
    if (p->m_RectDirty)
        p->UpdateRect();
    return p->m_Rect;
}

// Turns the anchors into a span and a pivot point in the parent's space. A parent rect at (-100,
// -50) sized 200 by 100, with anchors (0, 0) and (1, 1) and pivot (0.5, 0.5), gives span (200,
// 100) and reference (0, 0).
void RectTransform::AnchorFrame(const Rectf& parent, Vector2f& reference, Vector2f& span) const
{
    const Vector2f origin(parent.x, parent.y);
    const Vector2f size(parent.width, parent.height);
    const Vector2f minCorner = origin + Scale(size, m_AnchorMin);
    const Vector2f maxCorner = origin + Scale(size, m_AnchorMax);
    span = maxCorner - minCorner;
    reference = minCorner + Scale(span, m_Pivot);
}

// Returns which of the position and the rect changed, so callers can tell a plain move from a
// resize. The rect is relative to the pivot: size (100, 100) with pivot (0.5, 0.5) starts at (-50,
// -50).
int RectTransform::UpdateRect()
{
    int bits = 0;
    Vector2f reference, span;
    AnchorFrame(ParentRect(), reference, span);
    const Vector3f local = GetLocalPosition();
    const Vector3f target(reference.x + m_AnchoredPosition.x, reference.y + m_AnchoredPosition.y, local.z);
    if (target != local)
    {
        // Leaving out the position bit keeps this write from being read back as an outside move.
        // The call marks without queueing, so the block is queued right after for the other
        // systems.
        SetLocalPositionExcluding(target, GlobalTBit());
        QueueChanges();
        bits |= kLocalPositionChanged;
    }
    const Vector2f size = m_SizeDelta + span;
    const Rectf rect{-size.x * m_Pivot.x, -size.y * m_Pivot.y, size.x, size.y};
    if (rect != m_Rect)
    {
        m_Rect = rect;
        bits |= kRectChanged;
    }
    m_RectDirty = false;
    return bits;
}

// Children depend on this rect and not on where it sits, so a plain move ends here. The recursion
// comes before the message, so descendants are notified before their parent.
void RectTransform::UpdateRectAndPropagate(bool sendMessage)
{
    if ((UpdateRect() & kRectChanged) == 0)
        return;
    for (size_t i = 0; i < GetChildCount(); ++i)
    {
        Transform* child = GetChild(i);
        if (child->Is<RectTransform>())
            static_cast<RectTransform*>(child)->UpdateRectAndPropagate(sendMessage);
    }
    if (sendMessage && GetGameObjectPtr() != nullptr)
    {
        MessageData data;
        GetGameObjectPtr()->SendMessageAny(kOnRectTransformDimensionsChange, data);
    }
}

Rectf RectTransform::GetRect()
{
    CounterScope scope;
    ApplyPendingMoves();
    if (m_RectDirty)
        UpdateRect();
    return m_Rect;
}

// Pending moves go first: otherwise UpdateRect would write the local position from an outdated
// anchored position and lose the move.
bool RectTransform::SetField(Vector2f& field, const Vector2f& v)
{
    CounterScope scope;
    ApplyPendingMoves();
    // Up to 10 representable steps on both axes count as no change, so rounding from the backward
    // sum does not start another update.
    if (FloatsEqualWithinUlps(field.x, v.x, 10) && FloatsEqualWithinUlps(field.y, v.y, 10))
        return false;
    field = v;
    UpdateRectAndPropagate(true);
    return true;
}

bool RectTransform::SetAnchoredPosition(const Vector2f& v) { return SetField(m_AnchoredPosition, v); }
bool RectTransform::SetSizeDelta(const Vector2f& v) { return SetField(m_SizeDelta, v); }
bool RectTransform::SetPivot(const Vector2f& v) { return SetField(m_Pivot, v); }
bool RectTransform::SetAnchorMin(const Vector2f& v) { return SetField(m_AnchorMin, v); }
bool RectTransform::SetAnchorMax(const Vector2f& v) { return SetField(m_AnchorMax, v); }

// Backward form of the position step in UpdateRect: reference (10, 0) and local (25, 5) give
// anchored (15, 5). With apply set, the value goes through the setter and updates the rect;
// otherwise it is just stored.
void RectTransform::UpdateAnchoredPositionFromLocalPosition(bool apply)
{
    CounterScope scope;
    Vector3f local = GetLocalPosition();
    Vector2f reference, span;
    AnchorFrame(ParentRect(), reference, span);
    // During awake the stored anchored position wins: the local position is written from it first,
    // so the subtraction below gives the stored value back, apart from rounding.
    if (m_ApplyAnchorsOnAwake)
    {
        const Vector3f anchored(reference.x + m_AnchoredPosition.x, reference.y + m_AnchoredPosition.y, local.z);
        SetLocalPositionExcluding(anchored, GlobalTBit());
        m_ApplyAnchorsOnAwake = false;
        local = anchored;
    }
    const Vector2f newAnchored(local.x - reference.x, local.y - reference.y);
    if (apply)
        SetAnchoredPosition(newAnchored);
    else
        m_AnchoredPosition = newAnchored;
}

// Climbs the parent slots from this node to the slot recorded by the last complete pass, so the
// test costs the node's depth and not the size of the subtree. A negative slot means that no pass
// holds any more.
bool RectTransform::IsClearOfPendingMoves(const TransformHierarchy* h) const
{
    if (h->movesClearTop < 0)
        return false;
    // Every node under the cleared slot had its bit and its parents' bits
    // cleared by that pass.
    for (int32_t slot = static_cast<int32_t>(GetTransformAccessUnchecked().index); slot >= 0; slot = h->parentIndex[slot])
        if (slot == h->movesClearTop)
            return true;
    return false;
}

// Finds the topmost node reached through marked parents and settles its whole subtree. For a chain
// A, B, C with A and B marked, a call on C climbs to A, so the parents' rects are settled along
// with C.
void RectTransform::ApplyPendingMoves()
{
    if (s_Counter > 1 || GetHierarchyUnchecked() == nullptr || s_GlobalTChangeSystem < 0)
        return;
    WaitForFence();
    // Nothing was marked or relinked in the hierarchy since a pass left
    // this node's subtree and parent chain clear (its own, or one from an
    // ancestor): the walk would find nothing.
    if (IsClearOfPendingMoves(GetHierarchyUnchecked()))
    {
        QueueChanges();
        return;
    }
    const uint64_t b = GlobalTBit();
    Transform* top = this;
    while (top->GetParent() != nullptr)
    {
        TransformAccess pa = top->GetParent()->GetTransformAccessUnchecked();
        if ((pa.hierarchy->changed[pa.index] & b) == 0)
            break;
        top = top->GetParent();
    }
    TransformHierarchy* h = top->GetHierarchyUnchecked();
    const int32_t start = static_cast<int32_t>(top->GetTransformAccessUnchecked().index);
    const uint32_t n = h->subtreeCount[start];
    std::vector<RectTransform*> moved;
    int32_t slot = start;
    for (uint32_t k = 0; k < n; ++k, slot = h->next[slot])
    {
        uint64_t& changed = h->changed[slot];
        const bool had = (changed & b) != 0;
        // The bit is cleared in the whole run before any move is applied, because applying runs
        // setters and message handlers, and marks they add must survive this pass.
        changed &= ~b;
        if (had && IsExactlyRect(h->transform[slot]))
            moved.push_back(static_cast<RectTransform*>(h->transform[slot]));
    }
    // Set before the moves are applied: whatever they mark resets it.
    h->movesClearTop = start;
    for (RectTransform* r : moved)
        r->UpdateAnchoredPositionFromLocalPosition(true);
    QueueChanges();
}

// Covers the transforms the dispatcher reports, where ApplyPendingMoves covers one subtree.
// Pointers are gathered first, since each update can mark slots and send messages.
void RectTransform::ProcessAllPendingMoves()
{
    TransformChangeDispatch* d = GetTransformChangeDispatch();
    if (d == nullptr || s_GlobalTChangeSystem < 0)
        return;
    std::vector<TransformAccess> changed;
    d->GetChangedTransforms(s_GlobalTChangeSystem, changed);
    std::vector<RectTransform*> rects;
    for (const TransformAccess& a : changed)
    {
        Transform* t = a.hierarchy->transform[a.index];
        if (t != nullptr && t->Is<RectTransform>())
            rects.push_back(static_cast<RectTransform*>(t));
    }
    for (RectTransform* r : rects)
    {
        r->UpdateAnchoredPositionFromLocalPosition(true);
        r->QueueChanges();
    }
}

void RectTransform::AwakeFromLoad(int awakeMode)
{
    // The base class goes first because it gives the transform a block when it has none, and the
    // rect update writes into that block.
    Transform::AwakeFromLoad(awakeMode);
    {
        CounterScope scope;
        if (awakeMode & kActivateAwakeFromLoad)
            ApplyPendingMoves();
        m_ApplyAnchorsOnAwake = true;
        // The dimensions message goes out only when none of the bits 1, 4 and 8 is set: mode 0
        // sends it, mode 5 does not.
        UpdateRectAndPropagate((awakeMode & (1 | 4 | 8)) == 0);
        m_ApplyAnchorsOnAwake = false;
    }
    if (awakeMode == kActivateAwakeFromLoad || (awakeMode & (1 | 4 | 8)) == 0)
        SendReapplyDrivenProperties();
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (s_ReapplyHook != nullptr)
        s_ReapplyHook(this);
}

void RectTransform::Deactivate(int operation)
{
    if (operation == 1)
    {
        MessageData data;
        SendMessageToSelfAndChildren(kOnRectTransformRemoved, data);
    }
    SendReapplyDrivenProperties();
}

// Leaves m_AnchoredPosition as it is, while Reset also sets it to zero.
void RectTransform::ResetClassFields()
{
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_RectDirty = true;
}

void RectTransform::Reset()
{
    Transform::Reset();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_RectDirty = true;
}

RectTransform::WorldRectState RectTransform::GetWorldRectState()
{
    {
        CounterScope scope;
        ApplyPendingMoves();
    }
    // The rect is read before the position, because GetRect can move the transform when the rect
    // is dirty.
    const Rectf r = GetRect();
    return WorldRectState{GetPosition(), Vector2f(r.width, r.height)};
}

void RectTransform::RestoreWorldRectState(const WorldRectState& state, bool sendMessage)
{
    CounterScope scope;
    // The cached rect still describes the old parent: measure under the new one.
    UpdateRect();
    const Rectf current = m_Rect;
    // The rect's size is the size delta plus the anchor span, so adding the missing size to the
    // delta is exact. To keep 100 under a span of 300 with delta 100, the current size is 400 and
    // the delta becomes 100 + (100 - 400) = -200.
    m_SizeDelta = m_SizeDelta + (state.size - Vector2f(current.width, current.height));
    UpdateRect();
    // The UpdateRect above has placed the transform by the new anchors, so this is the remaining
    // world distance. It is added to the anchored position because a shift there is the same shift
    // in local position.
    const Vector3f difference = state.position - GetPosition();
    Transform* frame = GetParent() != nullptr ? GetParent() : this;
    const Vector3f local = frame->GetWorldToLocalMatrix().MultiplyVector3(difference);
    m_AnchoredPosition = m_AnchoredPosition + Vector2f(local.x, local.y);
    UpdateRectAndPropagate(sendMessage);
}
}

void UpdateRectTransformStep()
{
    UI::RectTransform::ProcessAllPendingMoves();
}

template<class TransferFunction>
void UI::RectTransform::Transfer(TransferFunction& transfer)
{
    Transform::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
    // The cached rect is not stored, so after reading it must be computed again from the fields.
    if (transfer.IsReading())
        m_RectDirty = true;
}
ZERUZ_IMPLEMENT_TRANSFER(UI::RectTransform)

void SetRectTransformAnimationBindingHooks(RectTransformBindingHook create, RectTransformBindingHook destroy)
{
    s_CreateAnimationBinding = create;
    s_DestroyAnimationBinding = destroy;
}

void UI::RegisterRectTransformClass()
{
    // Data stored before the field was renamed.
    RegisterSerializedFieldRename("RectTransform", "m_Position", "m_AnchoredPosition");
    RegisterObjectClass(&RectTransform::s_TypeRecord, {"RectTransform", "UI", 224, TypeOf<Transform>(), false, false}, &ProduceObjectOfClass<RectTransform>,
        sizeof(RectTransform), "Core", &RectTransformTypeInit, nullptr, &RectTransformTypeCleanup);
}

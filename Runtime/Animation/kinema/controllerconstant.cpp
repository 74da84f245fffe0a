/*
 * Reads, writes, checks and clones the constant description of an animator controller. One
 * Transfer body per record lists the fields in stream order for every kind of transfer, with
 * compile-time branches where readers, writers and the layout generator differ. Arrays travel
 * through a temporary vector of stored elements, and what a read creates comes from the transfer
 * allocator. After a read the whole tree of records is checked, and a faulty constant is replaced
 * by an empty one. The checks establish that records are present before they look inside them.
 */
#include "Runtime/Animation/kinema/controllerconstant.h"

#include <new>
#include <type_traits>
#include <vector>

#include "Runtime/Animation/kinema/transferallocator.h"
#include "Runtime/Animation/kinema/valuearray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace kinema
{
namespace
{
// Selects the one reader for which StateConstant compiles its upgrade of older clip ids.
template<class TransferFunction>
constexpr bool kIsSafeControllerRead = std::is_same_v<TransferFunction, SafeBinaryReader>;

// Unlike a cleared block, the record is constructed, so default member values apply. The storage
// belongs to the allocator.
template<class T>
T* CreateControllerRecord(RuntimeBaseAllocator& alloc)
{
    return new (alloc.Allocate(sizeof(T), alignof(T))) T();
}

// An "OffsetPtr" node with the record as its one child "data".  Readers
// create a missing target (the safe reader only for a stored field);
// writers of a null pointer store a default record.
template<class T>
struct ControllerRecordSlot
{
    // Borrowed, not owned: the slot has no destructor, so whoever reads through it must take the
    // pointer over afterwards.
    T* record = nullptr;
    static const char* GetTypeString() { return "OffsetPtr"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsReading())
        {
            if (record == nullptr)
                record = CreateControllerRecord<T>(GetTransferAllocator());
        }
        // Gives writers and the layout generator something to describe when the pointer is null.
        // While reading, the record already exists at this point and the scratch stays unused.
        T scratch{};
        transfer.Transfer(record != nullptr ? *record : scratch, "data");
    }
};

// A target that already exists is read in place, unlike an array, which is made anew. The pointer
// is written back after a read because the slot may have created the record.
template<class TransferFunction, class T>
void TransferControllerPointer(TransferFunction& transfer, OffsetPtr<T>& ptr, const char* name)
{
    ControllerRecordSlot<T> slot{ptr.Get()};
    transfer.Transfer(slot, name);
    if constexpr (TransferFunction::IsReading())
        ptr = slot.record;
}

// A blob array through a stored "vector" of Stored elements; both readers
// bound the stored count by the bytes left before anything is sized.  An
// existing array is never reused: a read makes a new one.
template<class Stored, class TransferFunction, class Field, class ToStored, class FromStored>
void TransferControllerArrayAs(TransferFunction& transfer, uint32_t& count, OffsetPtr<Field>& items, const char* name, ToStored toStored,
                               FromStored fromStored)
{
    // A remap pass leaves these arrays alone, with count and pointer unchanged.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        std::vector<Stored> elements;
        // A null pointer is written as an empty vector whatever the count says. The layout
        // generator takes this path too, as it is not a reader.
        if constexpr (!TransferFunction::IsReading())
        {
            if (!items.IsNull())
                for (uint32_t i = 0; i < count; ++i)
                    elements.push_back(toStored(items[i]));
        }
        transfer.Transfer(elements, name);
        if constexpr (TransferFunction::IsReading())
        {
            // This sets the count as well as the pointer: three stored elements give a count of 3
            // and three slots, which the loop then fills.
            AllocateBlobArray(count, items, static_cast<uint32_t>(elements.size()), GetTransferAllocator());
            for (uint32_t i = 0; i < count; ++i)
                fromStored(items[i], elements[i]);
        }
    }
}

// Plain values and inline records, stored as themselves.
template<class TransferFunction, class T>
void TransferControllerArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<T>& items, const char* name)
{
    // The stored type equals the held type, so both conversions are plain copies.
    TransferControllerArrayAs<T>(
        transfer, count, items, name, [](const T& v) { return v; }, [](T& field, const T& v) { field = v; });
}

// Arrays of references: each element a separately allocated record.
template<class TransferFunction, class T>
void TransferControllerRecordArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<OffsetPtr<T>>& items, const char* name)
{
    // On a read each slot creates its record while the vector is being filled, and the second
    // conversion moves the pointer into the array. The temporary vector then goes away without
    // freeing the records, which works only while the slot has no destructor.
    TransferControllerArrayAs<ControllerRecordSlot<T>>(
        transfer, count, items, name, [](const OffsetPtr<T>& p) { return ControllerRecordSlot<T>{p.Get()}; },
        [](OffsetPtr<T>& field, const ControllerRecordSlot<T>& slot) { field = slot.record; });
}

// Vectors held in 16-byte slots, stored with three or four floats.
template<int N>
struct StoredControllerVector
{
    // With three components an element takes 12 bytes in the stream but 16 in memory, so these
    // arrays cannot be transferred as one raw block.
    float v[N] = {};
    static const char* GetTypeString() { return N == 3 ? "float3" : "float4"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[4] = {"x", "y", "z", "w"};
        for (int i = 0; i < N; ++i)
            transfer.Transfer(v[i], kNames[i]);
    }
};

// Arrays held as float4 but stored with N floats. The generator branch spells out the same nesting
// that the other branch produces through a vector; if the two differed, the layout would no longer
// describe the stored bytes.
template<int N, class TransferFunction>
void TransferControllerVectorArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<float4>& items, const char* name)
{
    if constexpr (std::is_same_v<TransferFunction, TypeTreeGenerator>)
    {
        // Vector elements carry the vector node flag like every other
        // vector field.
        transfer.BeginTransfer(name, "vector", &items, 0);
        int32_t size = 0;
        transfer.BeginArrayTransfer("Array", "Array", &size, 0);
        // One default element is enough, because the layout needs the element's type and not its
        // contents.
        StoredControllerVector<N> element;
        transfer.Transfer(element, "data", kTransferAsArrayEntryFlag);
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else
    {
        TransferControllerArrayAs<StoredControllerVector<N>>(
            transfer, count, items, name,
            [](const float4& f) {
                StoredControllerVector<N> s;
                const float all[4] = {f.x, f.y, f.z, f.w};
                for (int i = 0; i < N; ++i)
                    s.v[i] = all[i];
                return s;
            },
            [](float4& f, const StoredControllerVector<N>& s) {
                // A three-float element gets 0 in w. The index is written as N - 1 because a plain
                // 3 would lie outside the array when N is 3.
                f = float4{s.v[0], s.v[1], s.v[2], N == 4 ? s.v[N - 1] : 0.0f};
            });
    }
}

// A destination packs three cases into one number: none, a state index below
// kSelectorStateEncoding, or a selector index with that constant added. With 5 states, 4 fits and
// 5 does not; kSelectorStateEncoding + 1 needs at least two selectors.
bool DestinationFits(uint32_t destination, const StateMachineConstant& sm)
{
    // This must be tested first, or the marker would be taken for a very high selector index.
    if (destination == kNoDestination)
        return true;
    if (destination < kSelectorStateEncoding)
        return destination < sm.m_StateConstantCount;
    return destination - kSelectorStateEncoding < sm.m_SelectorStateConstantCount;
}

// The loops that follow dereference such records without a null test, so callers run this first.
// An empty array passes even when its pointer is null.
template<class T>
bool RecordsPresent(uint32_t count, const OffsetPtr<OffsetPtr<T>>& items)
{
    if (count == 0)
        return true;
    if (items.IsNull())
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (items[i].IsNull())
            return false;
    return true;
}

// Like the other Find functions here, returns null when all is well or a constant message that
// nobody has to free. The state machine is passed along because destinations are checked against
// its counts.
const char* FindTransitionFault(const TransitionConstant& t, const StateMachineConstant& sm)
{
    if (!RecordsPresent(t.m_ConditionConstantCount, t.m_ConditionConstantArray))
        return "a transition's condition is missing";
    if (!DestinationFits(t.m_DestinationState, sm))
        return "a transition leads to a state or selector the state machine does not have";
    // The transfer casts a stored integer to this enum unchecked, so values outside the known
    // range are caught here.
    if (t.m_InterruptionSource < kInterruptionSourceNone || t.m_InterruptionSource > kInterruptionSourceDestinationThenSource)
        return "a transition has an unknown interruption source";
    return nullptr;
}

// Checks leaves only, since a node with children plays no clip itself. With clipCount 3 the ids 0
// to 2 pass and 3 is refused, while kBlendTreeNoIndex stands for no clip. The nodes are
// dereferenced without a null test, so FindStateFault calls this only after
// FindBlendTreeConstantFault has passed.
const char* FindBlendTreeClipFault(const BlendTreeConstant& tree, uint32_t clipCount)
{
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
        if (node.m_ChildCount == 0 && node.m_ClipID != kBlendTreeNoIndex && node.m_ClipID >= clipCount)
            return "a blend tree plays a clip the controller does not list";
    }
    return nullptr;
}

// Checks one state against the machine that holds it: first that its records exist, then what they
// say.
const char* FindStateFault(const StateConstant& s, const StateMachineConstant& sm, uint32_t clipCount)
{
    if (!RecordsPresent(s.m_TransitionConstantCount, s.m_TransitionConstantArray))
        return "a state's transition is missing";
    for (uint32_t i = 0; i < s.m_TransitionConstantCount; ++i)
        if (const char* fault = FindTransitionFault(*s.m_TransitionConstantArray[i], sm))
            return fault;
    if (!RecordsPresent(s.m_BlendTreeCount, s.m_BlendTreeConstantArray))
        return "a state's blend tree is missing";
    // The step reads one blend tree slot per synchronized layer.
    if (s.m_BlendTreeConstantIndexCount < sm.m_SynchronizedLayerCount ||
        (s.m_BlendTreeConstantIndexCount != 0 && s.m_BlendTreeConstantIndexArray.IsNull()))
        return "a state lacks a blend tree slot for a synchronized layer";
    for (uint32_t i = 0; i < s.m_BlendTreeConstantIndexCount; ++i)
    {
        const int32_t index = s.m_BlendTreeConstantIndexArray[i];
        // With two trees the slots may hold -1 for no tree, 0 or 1, while -2 and 2 are refused.
        // The sign is tested before the cast, since -1 as an unsigned number would exceed any
        // count.
        if (index < -1 || (index >= 0 && uint32_t(index) >= s.m_BlendTreeCount))
            return "a state names a blend tree it does not have";
    }
    for (uint32_t i = 0; i < s.m_BlendTreeCount; ++i)
    {
        const BlendTreeConstant& tree = *s.m_BlendTreeConstantArray[i];
        if (const char* fault = FindBlendTreeConstantFault(tree))
            return fault;
        if (const char* fault = FindBlendTreeClipFault(tree, clipCount))
            return fault;
    }
    return nullptr;
}

// Checks the records of one machine from the outside in: presence, then counts, then each state,
// any-state transition and selector.
const char* FindStateMachineFault(const StateMachineConstant& sm, uint32_t clipCount)
{
    if (!RecordsPresent(sm.m_StateConstantCount, sm.m_StateConstantArray) ||
        !RecordsPresent(sm.m_AnyStateTransitionConstantCount, sm.m_AnyStateTransitionConstantArray) ||
        !RecordsPresent(sm.m_SelectorStateConstantCount, sm.m_SelectorStateConstantArray))
        return "a state machine record is missing";
    // A machine without states passes, whatever its default state says.
    if (sm.m_StateConstantCount != 0 && sm.m_DefaultState >= sm.m_StateConstantCount)
        return "the default state is not a state of its state machine";
    // Keeps the ranges of a destination number apart. State indices stay below
    // kSelectorStateEncoding, and with the largest selector count allowed the last selector is
    // encoded as kNoDestination - 1, just short of the "none" marker.
    if (sm.m_StateConstantCount >= kSelectorStateEncoding || sm.m_SelectorStateConstantCount > kNoDestination - kSelectorStateEncoding)
        return "a state machine has more states or selectors than destinations can name";
    for (uint32_t i = 0; i < sm.m_StateConstantCount; ++i)
        if (const char* fault = FindStateFault(*sm.m_StateConstantArray[i], sm, clipCount))
            return fault;
    for (uint32_t i = 0; i < sm.m_AnyStateTransitionConstantCount; ++i)
        if (const char* fault = FindTransitionFault(*sm.m_AnyStateTransitionConstantArray[i], sm))
            return fault;
    for (uint32_t i = 0; i < sm.m_SelectorStateConstantCount; ++i)
    {
        // Selector transitions are a type of their own with only conditions and a destination, so
        // FindTransitionFault cannot be used for them.
        const SelectorStateConstant& selector = *sm.m_SelectorStateConstantArray[i];
        if (!RecordsPresent(selector.m_TransitionConstantCount, selector.m_TransitionConstantArray))
            return "a selector's transition is missing";
        for (uint32_t k = 0; k < selector.m_TransitionConstantCount; ++k)
        {
            const SelectorTransitionConstant& t = *selector.m_TransitionConstantArray[k];
            if (!RecordsPresent(t.m_ConditionConstantCount, t.m_ConditionConstantArray))
                return "a selector transition's condition is missing";
            if (!DestinationFits(t.m_Destination, sm))
                return "a selector leads to a state or selector the state machine does not have";
        }
    }
    return nullptr;
}

// Checks that each declared value points into the array of its kind. A controller without a
// declaration passes.
const char* FindValueFault(const ValueArrayConstant* values, const ValueArray* defaults)
{
    if (values == nullptr)
        return nullptr;
    if (values->m_Count != 0 && values->m_ValueArray.IsNull())
        return "the value declaration lacks its values";
    // The position of each value in the array of its kind, as a value array
    // made for the declaration holds them.
    uint32_t kinds[kLastType + 1] = {};
    // Triggers are counted as bools because they share one array. Types beyond kLastType are left
    // out, which keeps the counter index in range. For a float, a trigger, a bool and a float this
    // gives 2 floats and 2 bools.
    for (uint32_t i = 0; i < values->m_Count; ++i)
    {
        const uint32_t type = values->m_ValueArray[i].m_Type;
        if (type <= kLastType)
            ++kinds[type == kTriggerType ? uint32_t(kBoolType) : type];
    }
    for (uint32_t i = 0; i < values->m_Count; ++i)
    {
        const ValueConstant& v = values->m_ValueArray[i];
        const uint32_t type = v.m_Type == kTriggerType ? uint32_t(kBoolType) : v.m_Type;
        const bool stored = type == kFloatType || type == kIntType || type == kBoolType || type == kPositionType ||
                            type == kQuaternionType || type == kScaleType;
        // With 2 bools a trigger at index 1 passes and one at index 2 is refused. Testing "stored"
        // first means the counters are read only for the six kinds named above.
        if (stored && v.m_Index >= kinds[type])
            return "a value's index is outside the values of its kind";
    }
    if (defaults != nullptr)
    {
        // A null array is fine as long as its count is zero.
        const bool present = (defaults->m_PositionCount == 0 || !defaults->m_PositionValues.IsNull()) &&
                             (defaults->m_QuaternionCount == 0 || !defaults->m_QuaternionValues.IsNull()) &&
                             (defaults->m_ScaleCount == 0 || !defaults->m_ScaleValues.IsNull()) &&
                             (defaults->m_FloatCount == 0 || !defaults->m_FloatValues.IsNull()) &&
                             (defaults->m_IntCount == 0 || !defaults->m_IntValues.IsNull()) &&
                             (defaults->m_BoolCount == 0 || !defaults->m_BoolValues.IsNull());
        if (!present)
            return "the default values lack their arrays";
    }
    return nullptr;
}
}  // namespace

template<class TransferFunction>
void HumanPoseMask::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(word0, "word0");
    transfer.Transfer(word1, "word1");
    transfer.Transfer(word2, "word2");
}

template<class TransferFunction>
void SkeletonMaskElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_PathHash, "m_PathHash");
    transfer.Transfer(m_Weight, "m_Weight");
}

template<class TransferFunction>
void SkeletonMask::Transfer(TransferFunction& transfer)
{
    TransferControllerArray(transfer, m_Count, m_Data, "m_Data");
}

template<class TransferFunction>
void LayerConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
    transfer.Transfer(m_StateMachineSynchronizedLayerIndex, "m_StateMachineSynchronizedLayerIndex");
    transfer.Transfer(m_BodyMask, "m_BodyMask");
    TransferControllerPointer(transfer, m_SkeletonMask, "m_SkeletonMask");
    transfer.Transfer(m_Binding, "m_Binding");
    // The enum travels as a 32-bit integer through a local: a writer takes the value from the
    // field, a reader puts it back. The odd node name, cast included, is part of the stored layout
    // and has to stay as it is.
    int32_t mode = m_LayerBlendingMode;
    transfer.Transfer(mode, "(int&)m_LayerBlendingMode");
    m_LayerBlendingMode = static_cast<LayerBlendingMode>(mode);
    transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
    transfer.Transfer(m_IKPass, "m_IKPass");
    transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
    // Pads the stream after the flags. Reader and writer must both do this at the same place, or
    // every later field would be read from the wrong offset.
    transfer.Align();
}

template<class TransferFunction>
void ConditionConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ConditionMode, "m_ConditionMode");
    transfer.Transfer(m_EventID, "m_EventID");
    transfer.Transfer(m_EventThreshold, "m_EventThreshold");
    transfer.Transfer(m_ExitTime, "m_ExitTime");
}

template<class TransferFunction>
void TransitionConstant::Transfer(TransferFunction& transfer)
{
    TransferControllerRecordArray(transfer, m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray");
    transfer.Transfer(m_DestinationState, "m_DestinationState");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_ID, "m_ID");
    transfer.Transfer(m_UserID, "m_UserID");
    transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
    transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
    transfer.Transfer(m_ExitTime, "m_ExitTime");
    transfer.Transfer(m_HasExitTime, "m_HasExitTime");
    transfer.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
    // The flags above are narrower than the integer that follows, so the stream is brought back to
    // a boundary between them.
    transfer.Align();
    int32_t source = m_InterruptionSource;
    transfer.Transfer(source, "m_InterruptionSource");
    // An unknown number is kept here and refused later by FindTransitionFault.
    m_InterruptionSource = static_cast<TransitionInterruptionSource>(source);
    transfer.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
    transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
    transfer.Align();
}

template<class TransferFunction>
void SelectorTransitionConstant::Transfer(TransferFunction& transfer)
{
    // The destination comes before the conditions here, the reverse of TransitionConstant. The
    // order is the stored format, so the two cannot be made alike.
    transfer.Transfer(m_Destination, "m_Destination");
    TransferControllerRecordArray(transfer, m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray");
}

template<class TransferFunction>
void SelectorStateConstant::Transfer(TransferFunction& transfer)
{
    TransferControllerRecordArray(transfer, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_IsEntry, "m_IsEntry");
    transfer.Align();
}

// Read only while upgrading older states. The id at position l of the list stands for clip index l
// + m_IndexOffset.
template<class TransferFunction>
void LeafInfoConstant::Transfer(TransferFunction& transfer)
{
    TransferControllerArray(transfer, m_Count, m_IDArray, "m_IDArray");
    transfer.Transfer(m_IndexOffset, "m_IndexOffset");
}

template<class TransferFunction>
void StateConstant::Transfer(TransferFunction& transfer)
{
    // Must come before the version questions below. Data of version 1 has no cycle offset of its
    // own, data up to version 2 names clips by id, and version 3 stores clip indices.
    transfer.SetVersion(3);
    TransferControllerRecordArray(transfer, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray");
    TransferControllerArray(transfer, m_BlendTreeConstantIndexCount, m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray");
    TransferControllerRecordArray(transfer, m_BlendTreeCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
    transfer.Transfer(m_NameID, "m_NameID");
    transfer.Transfer(m_PathID, "m_PathID");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_TagID, "m_TagID");
    transfer.Transfer(m_SpeedParamID, "m_SpeedParamID");
    transfer.Transfer(m_MirrorParamID, "m_MirrorParamID");
    transfer.Transfer(m_CycleOffsetParamID, "m_CycleOffsetParamID");
    transfer.Transfer(m_TimeParamID, "m_TimeParamID");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
    transfer.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
    transfer.Transfer(m_Loop, "m_Loop");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Align();
    // Early states had no cycle offset of their own.
    if (transfer.IsVersionSmallerOrEqual(1))
        m_CycleOffset = 0.0f;
    // This has to follow the transfer of the blend trees, because it rewrites the clip ids in
    // their nodes.
    if constexpr (kIsSafeControllerRead<TransferFunction>)
    {
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            // Older trees named their clips by id: the leaf lists give each
            // id its index; the last list that holds the id decides.
            std::vector<LeafInfoConstant> leafInfo;
            transfer.Transfer(leafInfo, "m_LeafInfoArray");
            for (uint32_t t = 0; t < m_BlendTreeCount; ++t)
            {
                BlendTreeConstant* tree = m_BlendTreeConstantArray[t].Get();
                // The null tests are needed because this runs during the read, before
                // AcceptControllerConstant has checked any record.
                for (uint32_t n = 0; tree != nullptr && !tree->m_NodeArray.IsNull() && n < tree->m_NodeCount; ++n)
                {
                    BlendTreeNodeConstant* node = tree->m_NodeArray[n].Get();
                    if (node == nullptr)
                        continue;
                    // The id is copied first because the loop overwrites the node's field;
                    // comparing with the field could match an index already assigned. With the
                    // list 70, 71 and an offset of 4, id 71 becomes 5. An id found in no list
                    // keeps its value.
                    const uint32_t id = node->m_ClipID;
                    for (const LeafInfoConstant& info : leafInfo)
                        for (uint32_t l = 0; l < info.m_Count; ++l)
                            if (info.m_IDArray[l] == id)
                                node->m_ClipID = l + info.m_IndexOffset;
                }
            }
        }
    }
}

template<class TransferFunction>
void StateMachineConstant::Transfer(TransferFunction& transfer)
{
    TransferControllerRecordArray(transfer, m_StateConstantCount, m_StateConstantArray, "m_StateConstantArray");
    TransferControllerRecordArray(transfer, m_AnyStateTransitionConstantCount, m_AnyStateTransitionConstantArray,
                                  "m_AnyStateTransitionConstantArray");
    TransferControllerRecordArray(transfer, m_SelectorStateConstantCount, m_SelectorStateConstantArray, "m_SelectorStateConstantArray");
    transfer.Transfer(m_DefaultState, "m_DefaultState");
    // This also sets how many blend tree slots each state must have, which FindStateFault checks.
    transfer.Transfer(m_SynchronizedLayerCount, "m_SynchronizedLayerCount");
}

template<class TransferFunction>
void ValueConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ID, "m_ID");
    transfer.Transfer(m_Type, "m_Type");
    // The position within the array of the value's own kind, not within the declaration: the
    // second float has index 1 even if three bools stand before it.
    transfer.Transfer(m_Index, "m_Index");
}

template<class TransferFunction>
void ValueArrayConstant::Transfer(TransferFunction& transfer)
{
    TransferControllerArray(transfer, m_Count, m_ValueArray, "m_ValueArray");
}

// Positions and scales are stored with three floats and rotations with four, although all are held
// as float4.
template<class TransferFunction>
void ValueArray::Transfer(TransferFunction& transfer)
{
    TransferControllerVectorArray<3>(transfer, m_PositionCount, m_PositionValues, "m_PositionValues");
    TransferControllerVectorArray<4>(transfer, m_QuaternionCount, m_QuaternionValues, "m_QuaternionValues");
    TransferControllerVectorArray<3>(transfer, m_ScaleCount, m_ScaleValues, "m_ScaleValues");
    TransferControllerArray(transfer, m_FloatCount, m_FloatValues, "m_FloatValues");
    TransferControllerArray(transfer, m_IntCount, m_IntValues, "m_IntValues");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // One byte per bool in the stream, as the bools are held.
        dynamic_array<bool> bools(kMemAnimation);
        if constexpr (!TransferFunction::IsReading())
        {
            // Any non-zero byte is written as true and comes back as exactly 1.
            if (!m_BoolValues.IsNull())
                for (uint32_t i = 0; i < m_BoolCount; ++i)
                    bools.push_back(m_BoolValues[i] != 0);
        }
        transfer.Transfer(bools, "m_BoolValues");
        if constexpr (TransferFunction::IsReading())
        {
            AllocateBlobArray(m_BoolCount, m_BoolValues, static_cast<uint32_t>(bools.size()), GetTransferAllocator());
            for (uint32_t i = 0; i < m_BoolCount; ++i)
                m_BoolValues[i] = bools[i] ? 1 : 0;
        }
    }
    // The bools are single bytes, so five of them leave the stream one byte past a four-byte
    // boundary and three bytes of padding follow.
    transfer.Align();
}

// The check waits until all four members are read, because layers refer to state machines that
// come after them in the stream.
template<class TransferFunction>
void ControllerConstant::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        TransferControllerRecordArray(transfer, m_LayerCount, m_LayerArray, "m_LayerArray");
        TransferControllerRecordArray(transfer, m_StateMachineCount, m_StateMachineArray, "m_StateMachineArray");
        TransferControllerPointer(transfer, m_Values, "m_Values");
        TransferControllerPointer(transfer, m_DefaultValues, "m_DefaultValues");
        if constexpr (TransferFunction::IsReading())
        {
            bool complete = true;
            // A stream that ended early may still leave records that pass the structural checks
            // with wrong contents, so the reader's own bounds state is asked first.
            if constexpr (std::is_same_v<TransferFunction, StreamedBinaryReader>)
                complete = !transfer.GetCachedReader().IsOutOfBounds();
            if (!complete)
            {
                ErrorStringMsg("Animator controller constant refused: the stored constant ends early");
                ResetControllerConstant(*this, GetTransferAllocator());
            }
            else
                AcceptControllerConstant(*this, kBlendTreeNoIndex, GetTransferAllocator());
        }
    }
}

// Lists every pointer member for the block copy. A pointer member added to the record has to be
// added here too, or the copy would not carry its target.
void ControllerConstant::Transfer(BlobCopy& t)
{
    t.Array(m_LayerCount, m_LayerArray);
    t.Array(m_StateMachineCount, m_StateMachineArray);
    t.Pointer(m_Values);
    t.Pointer(m_DefaultValues);
}

// Returns the first fault found, or null. State machines are checked before layers, because the
// layer loop reads the synchronized layer count of the machine each layer names.
const char* FindControllerConstantFault(const ControllerConstant& c, uint32_t clipCount)
{
    if (!RecordsPresent(c.m_LayerCount, c.m_LayerArray) || !RecordsPresent(c.m_StateMachineCount, c.m_StateMachineArray))
        return "a layer or state machine record is missing";
    for (uint32_t i = 0; i < c.m_StateMachineCount; ++i)
        if (const char* fault = FindStateMachineFault(*c.m_StateMachineArray[i], clipCount))
            return fault;
    for (uint32_t i = 0; i < c.m_LayerCount; ++i)
    {
        const LayerConstant& layer = *c.m_LayerArray[i];
        // This bound must hold before the next test uses the index. With two synchronized layers a
        // layer may name 0 or 1, and a machine with none cannot serve any layer.
        if (layer.m_StateMachineIndex >= c.m_StateMachineCount)
            return "a layer names a state machine the controller does not have";
        if (layer.m_StateMachineSynchronizedLayerIndex >= c.m_StateMachineArray[layer.m_StateMachineIndex]->m_SynchronizedLayerCount)
            return "a layer names a synchronized layer its state machine does not have";
        // The mask is optional, so a null pointer passes.
        const SkeletonMask* mask = layer.m_SkeletonMask.Get();
        if (mask != nullptr && mask->m_Count != 0 && mask->m_Data.IsNull())
            return "a skeleton mask lacks its elements";
    }
    return FindValueFault(c.m_Values.Get(), c.m_DefaultValues.Get());
}

// The empty constant still has a value declaration and default values, both without entries, so
// code that dereferences those two records keeps working. Counts of layers and state machines are
// zero, so loops over them do nothing.
void ResetControllerConstant(ControllerConstant& c, RuntimeBaseAllocator& alloc)
{
    c = ControllerConstant();
    c.m_Values = CreateControllerRecord<ValueArrayConstant>(alloc);
    c.m_DefaultValues = CreateControllerRecord<ValueArray>(alloc);
}

// On false the constant has already been replaced by the empty one, so pointers taken from its
// earlier contents no longer belong to it.
bool AcceptControllerConstant(ControllerConstant& c, uint32_t clipCount, RuntimeBaseAllocator& alloc)
{
    const char* fault = FindControllerConstantFault(c, clipCount);
    if (fault == nullptr)
        return true;
    ErrorStringMsg("Animator controller constant refused: %s", fault);
    ResetControllerConstant(c, alloc);
    return false;
}

// The Transfer bodies are templates defined in this source file, so other sources can link only
// against what is instantiated here. Records not listed, such as conditions and masks, are
// instantiated through the listed ones that hold them.
ZERUZ_INSTANTIATE_TRANSFER(ControllerConstant)
ZERUZ_INSTANTIATE_TRANSFER(LayerConstant)
ZERUZ_INSTANTIATE_TRANSFER(StateMachineConstant)
ZERUZ_INSTANTIATE_TRANSFER(StateConstant)
ZERUZ_INSTANTIATE_TRANSFER(TransitionConstant)
ZERUZ_INSTANTIATE_TRANSFER(SelectorStateConstant)
ZERUZ_INSTANTIATE_TRANSFER(ValueArrayConstant)
ZERUZ_INSTANTIATE_TRANSFER(ValueArray)
}  // namespace kinema

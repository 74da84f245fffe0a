// The read-only constant of an animator controller: its layers with their
// masks, the state machines with their states, transitions, conditions and
// entry and exit nodes, the blend trees the states play and the declaration
// and defaults of the controller's values, with their stored form in every
// transfer kind.  A read constant is checked whole; a faulty one is refused
// with one error and becomes the empty constant.
#pragma once
#include <cstdint>

#include "Runtime/Animation/kinema/blendtree.h"
#include "Runtime/Animation/kinema/memory.h"

namespace kinema
{
struct ValueArrayConstant;
struct ValueArray;

// Destinations from this code on name a selector state (minus the code);
// all bits set names none.
constexpr uint32_t kSelectorStateEncoding = 30000;
constexpr uint32_t kNoDestination = 0xFFFFFFFFu;

struct HumanPoseMask
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    static const char* GetTypeString() { return "HumanPoseMask"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy&) {}
};

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;
    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy&) {}
};

struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;
    static const char* GetTypeString() { return "SkeletonMask"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy& t) { t.Array(m_Count, m_Data); }
};

enum LayerBlendingMode : int32_t
{
    kLayerBlendingOverride = 0,
    kLayerBlendingAdditive = 1,
};

struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineSynchronizedLayerIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    LayerBlendingMode m_LayerBlendingMode = kLayerBlendingOverride;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;
    static const char* GetTypeString() { return "LayerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy& t) { t.Pointer(m_SkeletonMask); }
};

struct ConditionConstant
{
    uint32_t m_ConditionMode = 1;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;
    static const char* GetTypeString() { return "ConditionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy&) {}
};

enum TransitionInterruptionSource : int32_t
{
    kInterruptionSourceNone = 0,
    kInterruptionSourceSource = 1,
    kInterruptionSourceDestination = 2,
    kInterruptionSourceSourceThenDestination = 3,
    kInterruptionSourceDestinationThenSource = 4,
};

struct TransitionConstant
{
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    TransitionInterruptionSource m_InterruptionSource = kInterruptionSourceNone;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;
    static const char* GetTypeString() { return "TransitionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy& t) { t.Array(m_ConditionConstantCount, m_ConditionConstantArray); }
};

struct SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    static const char* GetTypeString() { return "SelectorTransitionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy& t) { t.Array(m_ConditionConstantCount, m_ConditionConstantArray); }
};

struct SelectorStateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;
    static const char* GetTypeString() { return "SelectorStateConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy& t) { t.Array(m_TransitionConstantCount, m_TransitionConstantArray); }
};

// Old data named a blend tree node's clip by its id; these lists turned the
// ids into clip indices.  Only met while such data is read.
struct LeafInfoConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;
    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy& t) { t.Array(m_Count, m_IDArray); }
};

struct StateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    // One entry per synchronized layer: the blend tree it plays, -1 none.
    uint32_t m_BlendTreeConstantIndexCount = 0;
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    uint32_t m_TimeParamID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;
    static const char* GetTypeString() { return "StateConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy& t)
    {
        t.Array(m_TransitionConstantCount, m_TransitionConstantArray);
        t.Array(m_BlendTreeConstantIndexCount, m_BlendTreeConstantIndexArray);
        t.Array(m_BlendTreeCount, m_BlendTreeConstantArray);
    }
};

struct StateMachineConstant
{
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_SynchronizedLayerCount = 0;
    static const char* GetTypeString() { return "StateMachineConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy& t)
    {
        t.Array(m_StateConstantCount, m_StateConstantArray);
        t.Array(m_AnyStateTransitionConstantCount, m_AnyStateTransitionConstantArray);
        t.Array(m_SelectorStateConstantCount, m_SelectorStateConstantArray);
    }
};

struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;
    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Defined beside the value records, whose layout the copy needs.
    void Transfer(BlobCopy& t);
};

// Why a constant cannot be evaluated: a count without its array, a missing
// record, or a layer, state, transition, selector, blend tree or value index
// outside its array; null when it can.  Leaf clip indices are checked
// against clipCount (kBlendTreeNoIndex leaves them unchecked).
const char* FindControllerConstantFault(const ControllerConstant& constant, uint32_t clipCount = kBlendTreeNoIndex);
// The empty constant: no layers, no state machines, no values.
void ResetControllerConstant(ControllerConstant& constant, RuntimeBaseAllocator& alloc);
// Checks a constant read from data; a faulty one is logged once (with the
// reason) and reset.  False when it was refused.
bool AcceptControllerConstant(ControllerConstant& constant, uint32_t clipCount, RuntimeBaseAllocator& alloc);
}  // namespace kinema

// The per-animator mutable records of a controller: its memory (layer
// weights, parameter values, state-machine progress), the per-frame input
// from scripts and the clip binding table; saving and restoring the memory.
#pragma once
#include <cstdint>

#include "Runtime/Animation/kinema/controllerconstant.h"
#include "Runtime/Animation/kinema/memory.h"
#include "Runtime/Animation/kinema/valuearray.h"

namespace kinema
{
struct StateMachineMemory
{
    uint32_t m_SynchronizedLayerCount;
    OffsetPtr<float> m_SynchronizedLayerAutoWeightArray;
    uint32_t m_CurrentStateIndex;
    uint32_t m_NextStateIndex;
    uint32_t m_ExitStateIndex;
    uint32_t m_InterruptedStateIndex;
    int32_t m_TransitionIndex;
    int32_t m_TransitionSourceStateIndex;
    uint32_t m_TransitionType;
    float m_CurrentStatePreviousTime;
    float m_NextStatePreviousTime;
    float m_InterruptedStatePreviousTime;
    float m_ExitStatePreviousTime;
    float m_CurrentStateDuration;
    float m_NextStateDuration;
    float m_NextStateBaseDuration;
    float m_ExitStateDuration;
    float m_InterruptedStateDuration;
    float m_CurrentStateSpeedModifier;
    float m_NextStateSpeedModifier;
    float m_ExitStateSpeedModifier;
    float m_InterruptedStateSpeedModifier;
    float m_TransitionStartTime;
    float m_TransitionTime;
    float m_TransitionDuration;
    float m_TransitionOffset;
    bool m_InterruptionSnapshot;
    bool m_TransitionActive;
    bool m_GotoTransitionActive;
    bool m_GotoRequested;
    bool m_FixedDurationTransition;
    bool m_TransitionCompleted;
    bool m_RebindRequested;
    void Transfer(BlobCopy& t) { t.Array(m_SynchronizedLayerCount, m_SynchronizedLayerAutoWeightArray); }
};

struct ControllerMemory
{
    uint32_t m_StateMachineCount;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    int32_t m_FirstEval;
    bool m_StateMachinesPaused;
    void Transfer(BlobCopy& t)
    {
        t.Array(m_StateMachineCount, m_StateMachineMemory);
        t.Array(m_LayerCount, m_LayerWeights);
        t.Pointer(m_Values);
    }
};

struct GotoStateInfo
{
    int32_t m_StateID;
    float m_NormalizedTime;
    float m_DenormalizedTimeOffset;
    float m_TransitionDuration;
    float m_TransitionTime;
    int32_t m_FixedTime;
};

struct ControllerInput
{
    float m_Speed;
    uint64_t m_Reserved0;
    uint64_t m_Reserved1;
    uint32_t m_LayerCount;
    OffsetPtr<GotoStateInfo> m_GotoStateInfos;
};

struct AnimationSetBindings
{
    uint32_t m_ClipCount;
    void* m_Clips;
    ValueArrayConstant* m_GenericBindingsValues;
    int32_t m_FirstIndex;
    int32_t m_SecondIndex;
    uint8_t m_Flags;
};

// The state-machine evaluation's per-frame records; their contents belong to
// that evaluation, which also creates and releases them.
struct StateMachineOutput;
struct StateMachineWorkspace;

// What the controller workspace needs of the state machines and blend trees:
// the number of leaf motions of a state's blend tree on a synchronized layer,
// and the records sized for a number of leaves.
class StateMachineRecords
{
public:
    virtual uint32_t StateCount(const StateMachineConstant& stateMachine) const = 0;
    virtual uint32_t LeafCount(const StateMachineConstant& stateMachine, uint32_t state, uint32_t synchronizedLayer) const = 0;
    virtual StateMachineWorkspace* CreateWorkspace(const StateMachineConstant& stateMachine, uint32_t leafCount,
                                                   RuntimeBaseAllocator& alloc) const = 0;
    virtual void DestroyWorkspace(StateMachineWorkspace* workspace, RuntimeBaseAllocator& alloc) const = 0;
    virtual StateMachineOutput* CreateOutput(const StateMachineConstant& stateMachine, uint32_t leafCount,
                                             RuntimeBaseAllocator& alloc) const = 0;
    virtual void DestroyOutput(StateMachineOutput* output, RuntimeBaseAllocator& alloc) const = 0;

protected:
    ~StateMachineRecords() = default;
};

// Scratch of one controller evaluation; never saved.
struct ControllerWorkspace
{
    StateMachineOutput** m_StateMachineOutput;
    StateMachineWorkspace** m_StateMachineWorkspace;
    // One flag per bool or trigger value of the controller; null when none.
    uint8_t* m_ConsumedTriggers;
    uint32_t m_StateMachineCount;
    // One integer per synchronized layer of the widest state machine.
    int32_t* m_SynchronizedLayerScratch;
    uint32_t m_ConsumedTriggerCount;
    uint32_t m_SynchronizedLayerScratchCount;
};

// Leaf counts and the per-state-machine records come from records.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, const StateMachineRecords& records,
                                               RuntimeBaseAllocator& alloc);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, const StateMachineRecords& records, RuntimeBaseAllocator& alloc);

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, RuntimeBaseAllocator& alloc);
void DestroyStateMachineMemory(StateMachineMemory* memory, RuntimeBaseAllocator& alloc);
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, RuntimeBaseAllocator& alloc);
void DestroyControllerMemory(ControllerMemory* memory, RuntimeBaseAllocator& alloc);
ControllerInput* CreateControllerInput(const ControllerConstant& constant, RuntimeBaseAllocator& alloc);
void DestroyControllerInput(ControllerInput* input, RuntimeBaseAllocator& alloc);
// clipEntrySize bytes per clip, zeroed.
AnimationSetBindings* CreateAnimationSetBindings(uint32_t clipCount, size_t clipEntrySize, RuntimeBaseAllocator& alloc);
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, RuntimeBaseAllocator& alloc);

// One contiguous block (freed with one Deallocate on alloc).
ControllerMemory* SaveControllerMemory(const ControllerMemory& memory, RuntimeBaseAllocator& alloc, size_t& size);
// Copies a saved memory of the same controller back into memory, value by
// value (counts that differ copy their common part), and pauses its state
// machines.
void RestoreControllerMemory(const ControllerMemory& saved, ControllerMemory& memory);
}  // namespace kinema

// The state machine runtime: the tests that decide whether a transition
// fires (conditions against the controller's parameters, exit times, the
// walk through entry and exit nodes), the lookups of states and of the
// running transition, and the step that advances one state machine per
// frame.  The step writes its own output record: per synchronized layer the
// states its two slots play, their leaf weights, times and durations, the
// mix between them and the snapshot of an interrupted transition, which the
// mixer playables read.
#pragma once
#include <cstdint>

#include "Runtime/Animation/kinema/blendtree.h"
#include "Runtime/Animation/kinema/controller.h"

namespace kinema
{
// Behaviour message bits.
enum StateMachineMessage : uint32_t
{
    kStateMessageEnter = 1,
    kStateMessageExit = 2,
    kStateMessageUpdate = 4,
    kStateMessageMove = 8,
    kStateMessageIK = 16,
    kStateMachineMessageEnter = 32,
    kStateMachineMessageExit = 64,
    kStateMessageNone = 128,
    // What the step reports for a state: entered, left or updated, each
    // with its move and IK passes.
    kStateMessagesEntered = kStateMessageEnter | kStateMessageMove | kStateMessageIK,
    kStateMessagesLeft = kStateMessageExit | kStateMessageMove | kStateMessageIK,
    kStateMessagesUpdated = kStateMessageUpdate | kStateMessageMove | kStateMessageIK,
};

// Bits the step ORs into a memory's transition type.
enum StateMachineTransitionType : uint32_t
{
    kTransitionTypeTested = 1,
    kTransitionTypeEntryNode = 2,
    kTransitionTypeExitNode = 4,
};

// The owner of a state machine as the step sees it: whether it still lives
// (a behaviour may destroy it during a message), whether it has behaviours
// and whether its messages are held back, and where entry and exit node
// messages go.
class StateMachineBehaviourContext
{
public:
    virtual bool IsOwnerGone() const = 0;
    virtual bool HasBehaviours() const = 0;
    virtual bool MessagesSuppressed() const = 0;
    virtual void SendStateMachineMessage(uint32_t fullPathID, bool isEntry, uint32_t layerIndex, uint32_t message) = 0;

protected:
    ~StateMachineBehaviourContext() = default;
};

// Times of the state whose transitions are tested.  The sign of the speed
// multiplier gives the direction of play.
struct TransitionTiming
{
    const ValueArray* m_Values = nullptr;
    float m_CurrentTime = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_SpeedMultiplier = 1.0f;
};

struct TransitionTestResult
{
    bool m_Fired = false;
    // Normalized time past the exit time.
    float m_Overshoot = 0.0f;
};

// What one slot (current or next) of a synchronized layer plays.
struct StateMachineSlot
{
    const StateConstant* m_State;
    // The state's tree on this layer; null when it has no motion there.
    const BlendTreeConstant* m_BlendTree;
    // Raised by every bind, so a reader sees a new binding of the same state.
    uint32_t m_BindCount;
    // The leaves weighted by the last evaluation, ended by an empty slot,
    // and how many of them carry weight.
    BlendTreeOutput* m_Leaves;
    uint32_t m_WeightedLeafCount;
    bool m_Mirror;
    float m_CycleOffset;
    // Seconds per loop at the present speed (+infinity at speed 0).
    float m_Duration;
    float m_SpeedMultiplier;
    bool m_HasTimeParameter;
    // The time parameter's value, or the normalized time without one.
    float m_TimeValue;
    float m_NormalizedTime;
    float m_PreviousTime;
    // The slot shows its pose input: it writes no defaults and has no
    // weighted clip.
    bool m_PoseInput;
};

// What the state-machine mixer of one synchronized layer shows.
struct StateMachineMixerRecord
{
    StateMachineSlot m_Current;
    StateMachineSlot m_Next;
    // Weights of the current and the next slot.
    float m_CurrentWeight;
    float m_NextWeight;
    // The current slot shows the pose captured from an interrupted
    // transition in place of its state.
    bool m_Snapshot;
    // The snapshot was taken while the current slot showed nothing.
    bool m_SnapshotClear;
    bool m_SnapshotFootIK;
    // The pose being shown is to be captured; the reader clears it.
    bool m_CaptureRequested;
};

struct StateMachineOutput
{
    uint32_t m_CurrentStateMessage;
    uint32_t m_NextStateMessage;
    uint32_t m_InterruptedStateMessage;
    uint32_t m_MixerCount;
    StateMachineMixerRecord* m_Mixers;
    bool m_IKOnFeet;
    bool m_DefaultValues;
    bool m_Interrupted;
    bool m_Completed;
};

struct StateMachineWorkspace
{
    // Scratch of the blend tree evaluations, sized by the largest tree.
    BlendTreeWorkspace* m_BlendTreeWorkspace;
    // The controller's parameter declarations and its consumed-trigger
    // flags (one byte per bool or trigger value); set by
    // AttachStateMachineWorkspaces.
    const ValueArrayConstant* m_Values;
    uint8_t* m_ConsumedTriggers;
    uint32_t m_ConsumedTriggerCount;
    uint32_t m_LeafCount;
    // Carries a transition's start offset when the input has no record.
    GotoStateInfo m_OwnGoto;
    // The blend trees' parameter indices, resolved against
    // m_BlendValueIndexFor for the trees of m_BlendValueIndexMachine when the
    // workspace is attached: per state and
    // synchronized layer the start of its tree's entries in
    // m_BlendValueIndex (kBlendTreeNoIndex without a tree).
    uint32_t* m_BlendValueIndex;
    uint32_t* m_BlendValueIndexStart;
    uint32_t m_BlendValueIndexStateCount;
    uint32_t m_BlendValueIndexLayerCount;
    const ValueArrayConstant* m_BlendValueIndexFor;
    const StateMachineConstant* m_BlendValueIndexMachine;
};

struct StateMachineInput
{
    float m_DeltaTime = 0.0f;
    // The controller's clips, for the lengths of the blend trees' leaves.
    const AnimationSetBindings* m_Clips = nullptr;
    BlendTreeClipLength m_ClipLength = nullptr;
    float m_Speed = 1.0f;
    const ValueArray* m_Values = nullptr;
    // One per synchronized layer; null gives 1 to the owning layer and 0 to
    // the others.
    const float* m_TimingWeights = nullptr;
    // The layer's cross-fade record; null uses the workspace's own.
    GotoStateInfo* m_Goto = nullptr;
    int32_t m_FirstEval = 0;
    // Null counts as an owner that lives and has no behaviours.
    StateMachineBehaviourContext* m_Behaviours = nullptr;
    uint32_t m_LayerIndex = 0;
};

// Transition tests.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* parameters, const ValueArray& values);
void TestTransition(const TransitionConstant& transition, const TransitionTiming& timing, TransitionTestResult& result,
                    const ValueArrayConstant* parameters);
bool TestSelectorTransition(const SelectorTransitionConstant& transition, const ValueArrayConstant* parameters, const ValueArray& values);
void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant* parameters,
                     StateMachineWorkspace& workspace);
// Follows entry and exit nodes to a state; a walk that finds no way on, or
// meets a node a second time, ends in state 0.
uint32_t ResolveDestination(const StateMachineConstant& constant, const ValueArrayConstant* parameters, const ValueArray& values,
                            uint32_t destination, const StateMachineInput& input, StateMachineMemory& memory, StateMachineWorkspace& workspace);

// Lookups.
int32_t FindStateIndex(const StateMachineConstant& constant, uint32_t id);
const TransitionConstant* GetActiveTransition(const StateMachineConstant& constant, const StateMachineMemory& memory);
// Source kind: 0 any-state list, 1 the current state's, 2 another state's.
int32_t GetInterruptionPass(int32_t interruptionSource, int32_t sourceKind);
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t synchronizedLayer);
bool IsAnyStateTransition(const StateMachineMemory& memory);

// Release state and state machine constants built in a heap allocator: the
// three arrays in reverse order, then the record (the records the arrays
// point to are the caller's).
void DestroyStateConstant(StateConstant* state, RuntimeBaseAllocator& alloc);
void DestroyStateMachineConstant(StateMachineConstant* constant, RuntimeBaseAllocator& alloc);

// Records of the step.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t leafCount, RuntimeBaseAllocator& alloc);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, RuntimeBaseAllocator& alloc);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, uint32_t leafCount, RuntimeBaseAllocator& alloc);
void DestroyStateMachineOutput(StateMachineOutput* output, RuntimeBaseAllocator& alloc);
// The records above, for the controller workspace.
const StateMachineRecords& GetStateMachineRecords();
// Hands every state machine workspace the controller's parameter
// declarations and consumed-trigger flags.
void AttachStateMachineWorkspaces(const ControllerConstant& constant, ControllerWorkspace& workspace);

// When the controller's graph is built: binds and times the current state.
void PrepareStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                         StateMachineMemory& memory, StateMachineWorkspace& workspace);
// One step.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace);
bool IsStateMachineAborted(const StateMachineInput& input);
// Non-zero weighted inputs of a layer's slot; 1 for the current slot of a
// mixer in snapshot form.
uint32_t CountActiveStateInputs(const StateMachineMixerRecord& mixer, bool current);
}  // namespace kinema

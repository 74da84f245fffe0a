// Delivery of state machine messages to the behaviour scripts attached to a
// controller's states and state machines: the context a controller playable
// hands its state machines, the lookup of a state's behaviours through the
// playable's sender operations, and the script call.
#pragma once
#include <cstdint>

#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/kinema/statemachine.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class AnimatorControllerPlayable;
struct StateMachineBehaviourVectorDescription;

// What the dispatch asks of the controller playable; IsValid turns false
// once the playable's controller memory is gone.
class IStateMachineBehaviourSender
{
public:
    virtual bool IsValid() const = 0;
    virtual bool HasBehaviours() const = 0;
    virtual const dynamic_array<int32_t>& GetBehaviourInstances() const = 0;
    virtual const StateMachineBehaviourVectorDescription* GetBehaviourDescription() const = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

// Method slots of the messages in the script method cache.
enum StateMachineBehaviourMethodSlot : int
{
    kOnStateEnterSlot = 21,
    kOnStateExitSlot = 22,
    kOnStateUpdateSlot = 23,
    kOnStateMoveSlot = 24,
    kOnStateIKSlot = 25,
    kOnStateMachineEnterSlot = 26,
    kOnStateMachineExitSlot = 27,
};
// The slot of a one-bit message; -1 for anything else.
int StateMachineMessageSlot(uint32_t message);
// Registers the seven methods with their signature checks.
void RegisterStateMachineBehaviourMethods();

struct StateMachineBehaviourDispatchContext : kinema::StateMachineBehaviourContext
{
    explicit StateMachineBehaviourDispatchContext(IStateMachineBehaviourSender* s) : sender(s) {}

    Object* owner = nullptr;
    void* animatorData = nullptr;
    AnimatorControllerPlayable* controllerPlayable = nullptr;
    IStateMachineBehaviourSender* sender = nullptr;
    // Set while the animator holds messages back (the step still runs).
    bool suppressed = false;

    bool IsOwnerGone() const override { return sender == nullptr || !sender->IsValid(); }
    bool HasBehaviours() const override { return sender != nullptr && sender->HasBehaviours(); }
    bool MessagesSuppressed() const override { return suppressed; }
    void SendStateMachineMessage(uint32_t fullPathID, bool isEntry, uint32_t layerIndex, uint32_t message) override;
};

// True when at least one call completed without an exception.
bool SendStateMessage(StateMachineBehaviourDispatchContext& context, const AnimationStateInfo& state, int layerIndex, uint32_t message);
bool SendStateMachineMessage(StateMachineBehaviourDispatchContext& context, uint32_t pathHash, int layerIndex, uint32_t message);
bool IsSenderActive(const StateMachineBehaviourDispatchContext& context);

/*
 * Delivers a state or state machine message to the behaviours attached under one path hash and
 * layer. A send function packs the arguments that the receivers share. The common dispatch then
 * finds the key's range in the controller's description, follows it through an index list to
 * instance IDs, and invokes each enabled script that has a method for the message. Scripts run
 * inside that loop and can end the controller's life, so the sender is asked again before each
 * receiver. Methods are found by slot number, so registration and the message-to-slot mapping must
 * agree.
 */
#include "Runtime/Animation/Director/StateMachineBehaviourDispatch.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// State messages take (animator, state info, layer[, controller]); state
// machine messages (animator, path hash[, controller]).
ScriptingMethodPtr CheckStateMessageMethod(ScriptingMethodPtr method, ScriptingClassPtr, int)
{
    // Only the number of parameters is tested, not their types. The dispatch reads the same count
    // again to decide whether to append the playable, so both places must change together.
    const int count = ScriptingMethodGetParamCount(method);
    return count == 3 || count == 4 ? method : nullptr;
}

ScriptingMethodPtr CheckStateMachineMessageMethod(ScriptingMethodPtr method, ScriptingClassPtr, int)
{
    const int count = ScriptingMethodGetParamCount(method);
    return count == 2 || count == 3 ? method : nullptr;
}

// An ID of 0 stands for "no owner" in the log call.
int OwnerInstanceID(const StateMachineBehaviourDispatchContext& context)
{
    return context.owner != nullptr ? context.owner->GetInstanceID() : 0;
}

// The range of the key pair in the description, as (first, count).
bool FindBehaviourRange(const StateMachineBehaviourVectorDescription& description, uint32_t first, int32_t second, StateRange& range)
{
    const dynamic_array<StateBehaviourRange>& entries = description.m_StateMachineBehaviourRanges;
    const StateBehaviourRange* begin = entries.data();
    const StateBehaviourRange* end = begin + entries.size();
    // The binary search needs the ranges sorted by state ID first and layer index second; unsorted
    // entries would make behaviours silently unreachable.
    const StateBehaviourRange* it = std::lower_bound(begin, end, std::make_pair(first, second), [](const StateBehaviourRange& e, const std::pair<uint32_t, int32_t>& key) {
        return e.first.m_StateID < key.first || (e.first.m_StateID == key.first && e.first.m_LayerIndex < key.second);
    });
    // The search yields the first entry not below the key, which may be another key. With entries
    // (5,0), (5,1), (9,0), the key (5,1) matches, while (7,0) lands on (9,0) and is refused here.
    if (it == end || it->first.m_StateID != first || it->first.m_LayerIndex != second)
        return false;
    range = it->second;
    return true;
}

bool DispatchBehaviourMessage(StateMachineBehaviourDispatchContext& context, uint32_t first, int32_t second, const ScriptingInvocation& prepared,
                              uint32_t message, bool stateMessage)
{
    IStateMachineBehaviourSender* sender = context.sender;
    if (sender == nullptr || !sender->IsValid())
        return false;
    const StateMachineBehaviourVectorDescription* description = sender->GetBehaviourDescription();
    if (description == nullptr)
        return false;
    StateRange range;
    if (!FindBehaviourRange(*description, first, second, range))
        return false;
    bool any = false;
    const dynamic_array<uint32_t>& indices = description->m_StateMachineBehaviourIndices;
    // A script called in one pass may destroy the controller's memory, so validity is part of the
    // loop condition and not just an entry check.
    for (uint32_t n = 0; n < range.m_Count && sender->IsValid(); ++n)
    {
        // The sum is made in 64 bits so that a large start index cannot wrap to a small position.
        // A range with start 4 and count 3 reads index entries 4, 5 and 6.
        const uint64_t position = uint64_t(range.m_StartIndex) + n;
        if (position >= indices.size())
            break;
        // Fetched anew in each pass, since the previous script call may have changed the instance
        // list.
        const dynamic_array<int32_t>& instances = sender->GetBehaviourInstances();
        const uint32_t index = indices[size_t(position)];
        if (index >= instances.size())
            continue;
        // The list holds IDs, not pointers, so an instance that no longer resolves to a behaviour
        // is skipped instead of being dereferenced.
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(instances[index]));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || !behaviour->GetEnabled())
            continue;
        const int slot = StateMachineMessageSlot(message);
        if (slot < 0)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "Unknow Message ID: %x", message);
            DebugStringToFile(text, 0, __FILE__, __LINE__, kScriptingWarning, OwnerInstanceID(context));
            continue;
        }
        ScriptingMethodPtr method = behaviour->GetScriptReference().GetMethod(slot);
        if (method == nullptr)
            continue;
        // Each receiver gets its own invocation with the prepared arguments copied in, so a
        // playable appended for one script does not show up in the next one's arguments.
        ScriptingInvocation call(behaviour->GetInstance(), method);
        ScriptingInvocation::CopyArguments(call, prepared);
        call.method = method;
        call.object = behaviour->GetInstance();
        call.contextInstanceID = behaviour->GetInstanceID();
        call.logException = true;
        const int parameters = ScriptingMethodGetParamCount(method);
        // Declared outside the block because the invocation is given its address and runs after
        // the block ends.
        HPlayable handle;
        // The playable is the optional last parameter: the fourth of a state message, the third of
        // a state machine message. A state method with three parameters therefore gets none.
        if ((stateMessage && parameters == 4) || (!stateMessage && parameters == 3))
        {
            handle = context.controllerPlayable != nullptr ? context.controllerPlayable->GetHandle() : HPlayable();
            call.AddStruct(&handle);
        }
        ScriptingExceptionPtr exception = nullptr;
        ScriptingInvocation::InvokeChecked(call, &exception);
        // An exception in one script does not stop the remaining receivers; it only keeps that
        // call from counting as a success.
        any = any || exception == nullptr;
    }
    return any;
}

ScriptingObjectPtr OwnerWrapper(const StateMachineBehaviourDispatchContext& context)
{
    return context.owner != nullptr ? GetOrCreateScriptingWrapper(context.owner) : nullptr;
}
}  // namespace

int StateMachineMessageSlot(uint32_t message)
{
    // Matches single message values, so a mask that combines several messages falls to the
    // default.
    switch (message)
    {
        case kinema::kStateMessageEnter: return kOnStateEnterSlot;
        case kinema::kStateMessageExit: return kOnStateExitSlot;
        case kinema::kStateMessageUpdate: return kOnStateUpdateSlot;
        case kinema::kStateMessageMove: return kOnStateMoveSlot;
        case kinema::kStateMessageIK: return kOnStateIKSlot;
        case kinema::kStateMachineMessageEnter: return kOnStateMachineEnterSlot;
        case kinema::kStateMachineMessageExit: return kOnStateMachineExitSlot;
        default: return -1;
    }
}

void RegisterStateMachineBehaviourMethods()
{
    RegisterBuiltinScriptMethod(kOnStateEnterSlot, &CheckStateMessageMethod, "OnStateEnter");
    RegisterBuiltinScriptMethod(kOnStateExitSlot, &CheckStateMessageMethod, "OnStateExit");
    RegisterBuiltinScriptMethod(kOnStateUpdateSlot, &CheckStateMessageMethod, "OnStateUpdate");
    RegisterBuiltinScriptMethod(kOnStateMoveSlot, &CheckStateMessageMethod, "OnStateMove");
    RegisterBuiltinScriptMethod(kOnStateIKSlot, &CheckStateMessageMethod, "OnStateIK");
    RegisterBuiltinScriptMethod(kOnStateMachineEnterSlot, &CheckStateMachineMessageMethod, "OnStateMachineEnter");
    RegisterBuiltinScriptMethod(kOnStateMachineExitSlot, &CheckStateMachineMessageMethod, "OnStateMachineExit");
}

// The unnamed flag plays no part, as the message itself tells enter from exit. The leading ::
// selects the free function, because the plain name would find this member.
void StateMachineBehaviourDispatchContext::SendStateMachineMessage(uint32_t fullPathID, bool, uint32_t layerIndex, uint32_t message)
{
    ::SendStateMachineMessage(*this, fullPathID, static_cast<int>(layerIndex), message);
}

bool SendStateMessage(StateMachineBehaviourDispatchContext& context, const AnimationStateInfo& state, int layerIndex, uint32_t message)
{
    ScriptingInvocation prepared;
    prepared.AddObject(OwnerWrapper(context));
    // The cast only satisfies the parameter type of AddStruct; the state info must stay alive
    // until the dispatch returns.
    prepared.AddStruct(const_cast<AnimationStateInfo*>(&state));
    prepared.AddInt(layerIndex);
    return DispatchBehaviourMessage(context, state.fullPathHash, layerIndex, prepared, message, true);
}

bool SendStateMachineMessage(StateMachineBehaviourDispatchContext& context, uint32_t pathHash, int layerIndex, uint32_t message)
{
    ScriptingInvocation prepared;
    prepared.AddObject(OwnerWrapper(context));
    // The hash is passed as a signed integer, so scripts see hashes from 0x80000000 upwards as
    // negative numbers.
    prepared.AddInt(static_cast<int32_t>(pathHash));
    return DispatchBehaviourMessage(context, pathHash, layerIndex, prepared, message, false);
}

bool IsSenderActive(const StateMachineBehaviourDispatchContext& context)
{
    return context.sender != nullptr && context.sender->IsValid();
}

/*
 * Steps a state machine: it advances the current state's time, tests transitions, blends towards
 * the next state and promotes that state when the blend ends. Progress persists in the memory
 * record, while leaves, weights and messages go to the output, which has one mixer per
 * synchronized layer. AttachStateMachineWorkspaces has to run before a step, since it supplies the
 * parameter declarations. A finished transition raises a flag and the mixers swap their slots at
 * the start of the following step, so the finishing step still outputs both states. Used triggers
 * are marked in the workspace and their values left alone.
 */
#include "Runtime/Animation/kinema/statemachine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "Runtime/Animation/kinema/valuearray.h"

namespace kinema
{
namespace
{
// The duration of a state at zero speed. Dividing a time by it gives 0, and the places that would
// multiply by it test for infinity first.
constexpr float kStateMachineInfinity = std::numeric_limits<float>::infinity();

// The first declaration with the id, as FindValueIndex finds it; kept here
// so the per-condition lookups of the step stay inline.
inline const ValueConstant* FindStateMachineParameter(const ValueArrayConstant* parameters, uint32_t id)
{
    // Id 0 means that no parameter is bound, so the callers fall back to the state's constant.
    if (id == 0 || parameters == nullptr)
        return nullptr;
    const ValueConstant* v = parameters->m_ValueArray.Get();
    for (uint32_t i = 0, n = parameters->m_Count; i < n; ++i)
        if (v[i].m_ID == id)
            return &v[i];
    return nullptr;
}

// On failure the value is left untouched, so a caller's default survives. The declared type must
// match exactly; an int parameter is not converted.
bool ReadStateMachineFloat(const ValueArrayConstant* parameters, const ValueArray* values, uint32_t id, float& value)
{
    const ValueConstant* p = values != nullptr ? FindStateMachineParameter(parameters, id) : nullptr;
    if (p == nullptr || p->m_Type != kFloatType || p->m_Index >= values->m_FloatCount)
        return false;
    value = values->m_FloatValues[p->m_Index];
    return true;
}

// Triggers are refused here, although their values share the bool array.
bool ReadStateMachineBool(const ValueArrayConstant* parameters, const ValueArray* values, uint32_t id, bool& value)
{
    const ValueConstant* p = values != nullptr ? FindStateMachineParameter(parameters, id) : nullptr;
    if (p == nullptr || p->m_Type != kBoolType || p->m_Index >= values->m_BoolCount)
        return false;
    value = values->m_BoolValues[p->m_Index] != 0;
    return true;
}

bool StateMachineExitTimeCrossed(float previous, float current, float exitTime, bool forward)
{
    return forward ? (previous < exitTime && exitTime <= current) : (previous > exitTime && exitTime >= current);
}

// All conditions must hold, and an empty list counts as holding.
bool StateMachineConditionsHold(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant* parameters,
                       const ValueArray& values)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!EvaluateCondition(*conditions[i], parameters, values))
            return false;
    return true;
}

// Every record of one step, passed along together.
struct StateMachineStep
{
    // References only: the bundle lives on the stack for one call and owns nothing.
    const StateMachineConstant& c;
    const StateMachineInput& in;
    StateMachineOutput& out;
    StateMachineMemory& m;
    StateMachineWorkspace& ws;
    GotoStateInfo& go;
    uint32_t layers;

    const StateConstant& State(uint32_t index) const { return *c.m_StateConstantArray[index]; }
    StateMachineSlot& Slot(uint32_t layer, bool current) const
    {
        StateMachineMixerRecord& mixer = out.m_Mixers[layer];
        return current ? mixer.m_Current : mixer.m_Next;
    }
    // Without weights from the caller, layer 0 alone sets the duration of a state.
    float TimingWeight(uint32_t layer) const
    {
        if (in.m_TimingWeights != nullptr)
            return in.m_TimingWeights[layer];
        return layer == 0 ? 1.0f : 0.0f;
    }
};

// The workspace's own record stands in when the caller passes none, because a fired transition
// also uses it to hand its start offset to UpdateStateSlots.
GotoStateInfo& StateMachineGoto(const StateMachineInput& in, StateMachineWorkspace& ws)
{
    return in.m_Goto != nullptr ? *in.m_Goto : ws.m_OwnGoto;
}

// A snapshot counts as one input, whatever leaves its slot still holds. The next slot has no
// snapshot form.
inline uint32_t ActiveSlotInputs(const StateMachineMixerRecord& mixer, bool current)
{
    if (current && mixer.m_Snapshot)
        return 1;
    return (current ? mixer.m_Current : mixer.m_Next).m_WeightedLeafCount;
}

// The smallest of the three counts, so that a layer below it can index the constant, the memory
// and the output alike.
uint32_t StepLayerCount(const StateMachineConstant& c, const StateMachineOutput& out, const StateMachineMemory& m)
{
    return std::min(std::min(c.m_SynchronizedLayerCount, m.m_SynchronizedLayerCount), out.m_MixerCount);
}

// One end marker in the first entry empties the whole list, because readers stop at the first leaf
// without a clip.
void ClearSlotLeaves(StateMachineSlot& slot)
{
    slot.m_WeightedLeafCount = 0;
    if (slot.m_Leaves != nullptr && slot.m_Leaves->m_MaxLeafCount != 0)
        slot.m_Leaves->m_LeafInfoArray[0].m_ClipIndex = kBlendTreeNoIndex;
}

// Counts leaves up to the end marker that have a non-zero weight. A slot with a count of 0 is
// treated as playing nothing.
uint32_t WeightedLeaves(const StateMachineSlot& slot)
{
    if (slot.m_Leaves == nullptr)
        return 0;
    uint32_t n = 0;
    for (uint32_t i = 0; i < slot.m_Leaves->m_MaxLeafCount; ++i)
    {
        const BlendTreeLeafInfo& leaf = slot.m_Leaves->m_LeafInfoArray[i];
        if (leaf.m_ClipIndex == kBlendTreeNoIndex)
            break;
        if (leaf.m_Weight != 0.0f)
            ++n;
    }
    return n;
}

// Points each layer's slot at the state and at that layer's tree. The leaves stay empty until
// UpdateStateSlots evaluates the tree, and the bind count rises even if the same state is bound
// again.
void BindStateSlots(StateMachineStep& s, bool current)
{
    const StateConstant& state = s.State(current ? s.m.m_CurrentStateIndex : s.m.m_NextStateIndex);
    for (uint32_t layer = 0; layer < s.layers; ++layer)
    {
        StateMachineSlot& slot = s.Slot(layer, current);
        slot.m_State = &state;
        slot.m_BlendTree = GetStateBlendTree(state, layer);
        ++slot.m_BindCount;
        ClearSlotLeaves(slot);
    }
}

// The direction comes from the input speed and the parameter, while the state's own speed gives
// its magnitude: 1 * -2 * |-1.5| is -3. The modifier receives the parameter alone, or 1 without
// one, and later tells TestTransition which way time runs.
float ComputeStateSpeed(StateMachineStep& s, const StateConstant& state, float& modifier)
{
    float multiplier = 1.0f;
    if (!ReadStateMachineFloat(s.ws.m_Values, s.in.m_Values, state.m_SpeedParamID, multiplier))
        multiplier = 1.0f;
    modifier = multiplier;
    return s.in.m_Speed * multiplier * std::fabs(state.m_Speed);
}

// The tree's resolved parameter indices while the workspace's declarations
// are those they were resolved against; null has the tree search by id.
const uint32_t* StateBlendValueIndices(const StateMachineStep& s, uint32_t stateIndex, uint32_t layer)
{
    const StateMachineWorkspace& ws = s.ws;
    if (ws.m_BlendValueIndexFor == nullptr || ws.m_BlendValueIndexFor != ws.m_Values || ws.m_BlendValueIndexMachine != &s.c ||
        stateIndex >= ws.m_BlendValueIndexStateCount || layer >= ws.m_BlendValueIndexLayerCount)
        return nullptr;
    // One row per state with one entry per layer, in the order in which the workspace was laid
    // out.
    const uint32_t start = ws.m_BlendValueIndexStart[stateIndex * ws.m_BlendValueIndexLayerCount + layer];
    return start == kBlendTreeNoIndex ? nullptr : ws.m_BlendValueIndex + start;
}

// Besides returning the duration, this evaluates each layer's tree into its slot, so it must run
// before anything reads the leaf counts. A result of 0 means no layer contributed a duration.
float ComputeStateBaseDuration(StateMachineStep& s, uint32_t stateIndex, bool current)
{
    const StateConstant& state = s.State(stateIndex);
    // A readable parameter replaces the constant; the cycle offset below follows the same rule and
    // is then clamped to 0..1.
    bool mirror = state.m_Mirror;
    bool mirrorParameter = false;
    if (ReadStateMachineBool(s.ws.m_Values, s.in.m_Values, state.m_MirrorParamID, mirrorParameter))
        mirror = mirrorParameter;
    float cycleOffset = state.m_CycleOffset;
    float cycleParameter = 0.0f;
    if (ReadStateMachineFloat(s.ws.m_Values, s.in.m_Values, state.m_CycleOffsetParamID, cycleParameter))
        cycleOffset = cycleParameter;
    cycleOffset = std::clamp(cycleOffset, 0.0f, 1.0f);
    if (state.m_BlendTreeConstantIndexCount == 0)
        return 0.0f;

    float total = 0.0f;
    for (uint32_t layer = 0; layer < s.layers; ++layer)
    {
        StateMachineSlot& slot = s.Slot(layer, current);
        slot.m_Mirror = mirror;
        slot.m_CycleOffset = cycleOffset;
        const BlendTreeConstant* tree = GetStateBlendTree(state, layer);
        if (tree == nullptr || slot.m_Leaves == nullptr || s.ws.m_BlendTreeWorkspace == nullptr)
        {
            ClearSlotLeaves(slot);
            continue;
        }
        const BlendTreeInput treeInput{s.ws.m_Values, s.in.m_Values, StateBlendValueIndices(s, stateIndex, layer)};
        EvaluateBlendTree(*tree, treeInput, *slot.m_Leaves, *s.ws.m_BlendTreeWorkspace, s.in.m_Clips, s.in.m_ClipLength);
        slot.m_WeightedLeafCount = WeightedLeaves(slot);
        // A higher synchronized layer that plays motion here and affects the
        // timing takes its share of the duration first.
        float w = 1.0f;
        // With two layers, timing weights 1 and 0.25, and durations 2 and 4, layer 0 keeps 1 -
        // 0.25 = 0.75 and the total is 0.75 * 2 + 0.25 * 4 = 2.5. A higher layer without a tree
        // takes no share.
        for (uint32_t k = s.layers; k-- > layer + 1;)
            if (GetStateBlendTree(state, k) != nullptr)
                w -= w * s.TimingWeight(k);
        total += w * slot.m_Leaves->m_Duration * s.TimingWeight(layer);
    }
    return total;
}

// Evaluates one side's trees, works out its speed and duration, and moves its time forward in one
// of three ways: from a transition fired in this step, from a goto, or by plain advance. The
// request flag and the goto offset are used up here, so a start offset is applied once.
void UpdateStateSlots(StateMachineStep& s, bool current, bool applyGotoOffset, uint32_t& message)
{
    StateMachineMemory& m = s.m;
    const uint32_t stateIndex = current ? m.m_CurrentStateIndex : m.m_NextStateIndex;
    const StateConstant& state = s.State(stateIndex);
    float base = ComputeStateBaseDuration(s, stateIndex, current);
    // A state without motion gets a duration of 1, which keeps the divisions below finite and lets
    // its time run on.
    if (base == 0.0f)
        base = 1.0f;
    if (!current)
        m.m_NextStateBaseDuration = base;
    float& modifier = current ? m.m_CurrentStateSpeedModifier : m.m_NextStateSpeedModifier;
    const float speed = ComputeStateSpeed(s, state, modifier);
    float& duration = current ? m.m_CurrentStateDuration : m.m_NextStateDuration;
    // The duration is positive whichever way time runs: base 2 at speed -0.5 lasts 4. The
    // normalized step keeps the sign, so a delta of 1 then moves the time by -0.25.
    duration = speed == 0.0f ? kStateMachineInfinity : base / std::fabs(speed);
    const float dt = speed * s.in.m_DeltaTime / base;

    // Holds the time reached by the last step until the end of this function, where the new time
    // replaces it.
    float& time = current ? m.m_CurrentStatePreviousTime : m.m_NextStatePreviousTime;
    float t = 0.0f;
    // State id 0 marks a request made by EvaluateTransitionList; a goto from outside carries the
    // id of its target.
    if (m.m_GotoRequested && s.go.m_StateID == 0)
    {
        // A transition started in this step: its destination starts at its
        // offset plus the part of the step that ran past the exit time.
        const float fixed = speed < 0.0f ? -s.go.m_DenormalizedTimeOffset : s.go.m_DenormalizedTimeOffset;
        // A transition offset of 0.25 with 0.1 of the step left over and a duration of 2 starts at
        // 0.25 + 0.1 / 2 = 0.3.
        t = s.go.m_NormalizedTime + fixed / duration;
        // Sets the previous time one step back, so the slot reports a full step even though the
        // state has just started.
        time = t - dt;
        m.m_GotoRequested = false;
        s.go.m_DenormalizedTimeOffset = 0.0f;
    }
    else if (applyGotoOffset)
    {
        // EvaluateStateMachine has already put the goto's normalized time into the next state's
        // time, so only the fixed part is added here.
        t = m.m_NextStatePreviousTime + s.go.m_DenormalizedTimeOffset / duration;
        time = t - dt;
        s.go.m_DenormalizedTimeOffset = 0.0f;
    }
    else
    {
        // The time is not wrapped: its whole part counts finished loops, which TestTransition
        // relies on.
        t = time + dt;
    }

    float timeParameter = 0.0f;
    const bool hasTimeParameter = ReadStateMachineFloat(s.ws.m_Values, s.in.m_Values, state.m_TimeParamID, timeParameter);
    for (uint32_t layer = 0; layer < s.layers; ++layer)
    {
        StateMachineSlot& slot = s.Slot(layer, current);
        slot.m_Duration = duration;
        slot.m_SpeedMultiplier = modifier;
        slot.m_HasTimeParameter = hasTimeParameter;
        // A time parameter replaces the value the motion is sampled at, while the normalized time
        // keeps running, so exit times still follow the clock.
        slot.m_TimeValue = hasTimeParameter ? timeParameter : t;
        slot.m_NormalizedTime = t;
        slot.m_PreviousTime = time;
        const bool weighted = slot.m_WeightedLeafCount != 0;
        // A state that plays nothing and does not write defaults takes its pose from the input.
        slot.m_PoseInput = !state.m_WriteDefaultValues && !weighted;
        s.out.m_DefaultValues = slot.m_PoseInput;
    }
    // A message set earlier in the step, such as the one for entering a state, is kept.
    if (message == kStateMessageNone && s.layers != 0)
        message = s.in.m_FirstEval == 1 ? kStateMessagesEntered : kStateMessagesUpdated;
    // Stored last, since the slots above still needed the previous time.
    time = t;
    s.out.m_IKOnFeet = s.out.m_IKOnFeet || state.m_IKOnFeet;
}

// A layer whose current state plays nothing gets weight 0. During a transition the end of
// EvaluateStateMachine adjusts these values.
void SetAutomaticWeightsFromCurrent(StateMachineStep& s)
{
    for (uint32_t layer = 0; layer < s.layers; ++layer)
        s.m.m_SynchronizedLayerAutoWeightArray[layer] = ActiveSlotInputs(s.out.m_Mixers[layer], true) != 0 ? 1.0f : 0.0f;
}

// The next slot becomes the current one (its records swap with the old
// current's, which the next bind reuses), and snapshot form ends.
void ClearMixerSnapshot(StateMachineMixerRecord& mixer)
{
    std::swap(mixer.m_Current, mixer.m_Next);
    mixer.m_Snapshot = false;
    mixer.m_SnapshotClear = false;
    mixer.m_CaptureRequested = false;
}

// Aborted means the owner went away while a destination was being resolved, and the step has to
// stop at once.
enum StateMachineListResult
{
    kStateMachineListNone,
    kStateMachineListFired,
    kStateMachineListAborted,
};

// List order is priority: the first transition that fires is taken and the rest are not tested.
// Taking it fills the memory's transition fields and leaves the start offset in the goto record
// for UpdateStateSlots.
StateMachineListResult EvaluateTransitionList(StateMachineStep& s, const OffsetPtr<TransitionConstant>* list, uint32_t count,
                                              const TransitionTiming& timing, TransitionTestResult& result, int32_t sourceIndex)
{
    StateMachineMemory& m = s.m;
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant& t = *list[i];
        TestTransition(t, timing, result, s.ws.m_Values);
        if (!result.m_Fired)
            continue;
        // The self check applies outside a transition. The result is reset so that a rejected
        // transition does not count as fired.
        if (!t.m_CanTransitionToSelf && !m.m_TransitionActive && t.m_DestinationState == m.m_CurrentStateIndex)
        {
            result.m_Fired = false;
            continue;
        }
        // This marks the triggers without clearing their values, so the entry and exit nodes
        // passed on the way can still test them.
        ConsumeTriggers(t.m_ConditionConstantArray.Get(), t.m_ConditionConstantCount, s.ws.m_Values, s.ws);
        m.m_TransitionActive = true;
        // Has to be set before the destination is resolved, because ResolveDestination adds its
        // entry and exit bits to it.
        m.m_TransitionType = kTransitionTypeTested;
        m.m_NextStateIndex = ResolveDestination(s.c, s.ws.m_Values, *s.in.m_Values, t.m_DestinationState, s.in, m, s.ws);
        if (IsStateMachineAborted(s.in))
            return kStateMachineListAborted;
        m.m_TransitionIndex = static_cast<int32_t>(i);
        m.m_TransitionSourceStateIndex = sourceIndex;
        m.m_TransitionDuration = t.m_TransitionDuration;
        m.m_TransitionOffset = t.m_TransitionOffset;
        m.m_TransitionTime = 0.0f;
        // With an exit time the transition counts from that moment, even if the step ran past it.
        m.m_TransitionStartTime = t.m_HasExitTime ? t.m_ExitTime : timing.m_CurrentTime;
        // Together with state id 0 this makes UpdateStateSlots start the destination at the offset
        // stored below.
        m.m_GotoRequested = true;
        m.m_FixedDurationTransition = t.m_HasFixedDuration;
        s.go.m_StateID = 0;
        s.go.m_NormalizedTime = t.m_TransitionOffset;
        // Turns the overshoot from a fraction of the source state into time: 0.05 of a duration of
        // 2 is 0.1. An infinite duration has to give 0 here, since 0 times infinity is not a
        // number.
        s.go.m_DenormalizedTimeOffset = std::isinf(m.m_CurrentStateDuration) ? 0.0f : result.m_Overshoot * m.m_CurrentStateDuration;
        s.out.m_NextStateMessage = kStateMessagesEntered;
        return kStateMachineListFired;
    }
    return kStateMachineListNone;
}

// A view of one transition list; the constant keeps ownership of the items.
struct StateMachineList
{
    const OffsetPtr<TransitionConstant>* items = nullptr;
    uint32_t count = 0;
    // Decides whose times the list is tested against and which source index a fired transition
    // records. The any-state list uses the current state's times.
    enum Kind
    {
        kAny,
        kCurrent,
        kNext
    } kind = kAny;
};

// Pass 0 is the any-state list. Later passes use the current state's list or, during a transition,
// the lists its interruption source names, in that order.
StateMachineList StateMachineListForPass(StateMachineStep& s, int32_t pass, const TransitionConstant* active)
{
    StateMachineList list;
    if (pass == 0)
    {
        list.items = s.c.m_AnyStateTransitionConstantArray.Get();
        list.count = s.c.m_AnyStateTransitionConstantCount;
        return list;
    }
    bool next = false;
    if (active != nullptr)
    {
        switch (active->m_InterruptionSource)
        {
            case kInterruptionSourceSource: next = false; break;
            case kInterruptionSourceDestination: next = true; break;
            // Pass 1 reads the current state's list and pass 2 the next state's; the case below
            // swaps the two.
            case kInterruptionSourceSourceThenDestination: next = pass == 2; break;
            case kInterruptionSourceDestinationThenSource: next = pass == 1; break;
            default: return list;
        }
    }
    const StateConstant& state = s.State(next ? s.m.m_NextStateIndex : s.m.m_CurrentStateIndex);
    list.items = state.m_TransitionConstantArray.Get();
    list.count = state.m_TransitionConstantCount;
    list.kind = next ? StateMachineList::kNext : StateMachineList::kCurrent;
    return list;
}

// The any-state pass is counted in. A transition that permits no interruption gives 0, which rules
// out any-state transitions as well.
int32_t StateMachinePassCount(const TransitionConstant* active)
{
    if (active == nullptr)
        return 2;
    switch (active->m_InterruptionSource)
    {
        case kInterruptionSourceSource:
        case kInterruptionSourceDestination: return 2;
        case kInterruptionSourceSourceThenDestination:
        case kInterruptionSourceDestinationThenSource: return 3;
        default: return 0;
    }
}

void SetStateMachineMixerWeights(StateMachineMixerRecord& mixer, float current, float next)
{
    mixer.m_CurrentWeight = current;
    mixer.m_NextWeight = next;
}
}  // namespace

// An unknown parameter, an index out of range or a mode that does not fit the type gives false, so
// the transition stays shut.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* parameters, const ValueArray& values)
{
    const uint32_t mode = condition.m_ConditionMode;
    // These modes have no test in any of the cases below.
    if (mode == 0 || mode == 5 || mode > 7)
        return false;
    const ValueConstant* p = FindStateMachineParameter(parameters, condition.m_EventID);
    if (p == nullptr)
        return false;
    const float threshold = condition.m_EventThreshold;
    switch (p->m_Type)
    {
        case kIntType:
        {
            if (p->m_Index >= values.m_IntCount)
                return false;
            // The comparison is made in float, so whole numbers beyond 16777216 may be rounded
            // first.
            const float v = static_cast<float>(values.m_IntValues[p->m_Index]);
            switch (mode)
            {
                case 3: return v > threshold;
                case 4: return v < threshold;
                case 6: return v == threshold;
                case 7: return v != threshold;
                default: return false;
            }
        }
        case kFloatType:
        {
            if (p->m_Index >= values.m_FloatCount)
                return false;
            const float v = values.m_FloatValues[p->m_Index];
            // Floats have the two ordering tests only; equality modes fail.
            if (mode == 3)
                return v > threshold;
            if (mode == 4)
                return v < threshold;
            return false;
        }
        case kBoolType:
            if (p->m_Index >= values.m_BoolCount)
                return false;
            if (mode == 1)
                return values.m_BoolValues[p->m_Index] != 0;
            if (mode == 2)
                return values.m_BoolValues[p->m_Index] == 0;
            return false;
        case kTriggerType:
            // Triggers are stored in the bool array, and the one mode they answer is 1, being set.
            return mode == 1 && p->m_Index < values.m_BoolCount && values.m_BoolValues[p->m_Index] != 0;
        default: return false;
    }
}

// The exit time, if there is one, must be crossed and all conditions must hold. A transition with
// neither does not fire. The overshoot says how far past the exit time the step ran, as a fraction
// of the state.
void TestTransition(const TransitionConstant& t, const TransitionTiming& timing, TransitionTestResult& result, const ValueArrayConstant* parameters)
{
    result.m_Fired = t.m_ConditionConstantCount != 0;
    result.m_Overshoot = 0.0f;
    if (t.m_HasExitTime)
    {
        result.m_Fired = false;
        const float e = t.m_ExitTime;
        const float prev = timing.m_PreviousTime;
        const float cur = timing.m_CurrentTime;
        const bool forward = timing.m_SpeedMultiplier >= 0.0f;
        // Compared with the unwrapped time: exit time 2.5 fires on the step from 2.4 to 2.6, with
        // an overshoot of about 0.1.
        if (e > 1.0f)
        {
            // Absolute: crossed once only.
            if (StateMachineExitTimeCrossed(prev, cur, e, forward))
            {
                result.m_Fired = true;
                result.m_Overshoot = cur - e;
            }
        }
        else
        {
            // Repeats every loop: tested in the loop the step started in,
            // then in the one it ended in.
            const float lp = std::trunc(prev);
            const float lc = std::trunc(cur);
            // With exit time 0.25 and a step from 0.9 to 1.3, the first loop fails since 0.9 is
            // already past it. Seen from the second loop the step runs from -0.1 to 0.3, so it
            // fires with overshoot 0.05.
            if (StateMachineExitTimeCrossed(prev - lp, cur - lp, e, forward))
            {
                result.m_Fired = true;
                result.m_Overshoot = (cur - lp) - e;
            }
            else if (lp != lc && StateMachineExitTimeCrossed(prev - lc, cur - lc, e, forward))
            {
                result.m_Fired = true;
                result.m_Overshoot = (cur - lc) - e;
            }
        }
    }
    // An exit time not crossed, or neither an exit time nor a condition.
    if (!result.m_Fired)
        return;
    // Conditions cannot be tested without values, so only a transition that relies on its exit
    // time alone fires.
    if (timing.m_Values == nullptr)
    {
        result.m_Fired = t.m_ConditionConstantCount == 0;
        return;
    }
    for (uint32_t i = 0; i < t.m_ConditionConstantCount; ++i)
    {
        result.m_Fired = EvaluateCondition(*t.m_ConditionConstantArray[i], parameters, *timing.m_Values);
        if (!result.m_Fired)
            return;
    }
}

// Conditions alone decide here, so a selector transition without any is taken whenever it is
// reached, unlike in TestTransition.
bool TestSelectorTransition(const SelectorTransitionConstant& t, const ValueArrayConstant* parameters, const ValueArray& values)
{
    return StateMachineConditionsHold(t.m_ConditionConstantArray.Get(), t.m_ConditionConstantCount, parameters, values);
}

// Considers conditions that need a trigger to be set; bool parameters under the same mode are
// skipped. The marks go to an array that the controller's machines share.
void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant* parameters, StateMachineWorkspace& ws)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant& c = *conditions[i];
        if (c.m_ConditionMode != 1)
            continue;
        const ValueConstant* p = FindStateMachineParameter(parameters, c.m_EventID);
        if (p != nullptr && p->m_Type == kTriggerType && p->m_Index < ws.m_ConsumedTriggerCount && ws.m_ConsumedTriggers != nullptr)
            ws.m_ConsumedTriggers[p->m_Index] = 1;
    }
}

// Follows entry and exit nodes until an ordinary state is reached. Dead ends, cycles, bad indices
// and a vanished owner all resolve to state 0, so the result can index a machine that has at least
// one state.
uint32_t ResolveDestination(const StateMachineConstant& c, const ValueArrayConstant* parameters, const ValueArray& values, uint32_t destination,
                            const StateMachineInput& input, StateMachineMemory& memory, StateMachineWorkspace& ws)
{
    // A node met twice means the entry and exit nodes form a cycle.
    constexpr uint32_t kInlineWords = 8;
    uint64_t inlineVisited[kInlineWords] = {};
    std::vector<uint64_t> heapVisited;
    uint64_t* visited = inlineVisited;
    // Rounds up to whole 64-bit words: 65 nodes need 2. Up to 512 nodes fit in the array on the
    // stack, and larger machines use the vector.
    const uint32_t words = (c.m_SelectorStateConstantCount + 63) / 64;
    if (words > kInlineWords)
    {
        heapVisited.assign(words, 0);
        visited = heapVisited.data();
    }
    StateMachineBehaviourContext* context = input.m_Behaviours;
    for (;;)
    {
        const bool aborted = context != nullptr && context->IsOwnerGone();
        if (destination == kNoDestination || aborted)
            return 0;
        // Values below the encoding base are plain state indices; above it, the difference is the
        // index of an entry or exit node.
        if (destination < kSelectorStateEncoding)
            return destination < c.m_StateConstantCount ? destination : 0;
        const uint32_t index = destination - kSelectorStateEncoding;
        if (index >= c.m_SelectorStateConstantCount || (visited[index / 64] >> (index % 64) & 1u) != 0)
            return 0;
        // One bit per node: index 70 is bit 6 of word 1.
        visited[index / 64] |= uint64_t(1) << (index % 64);
        const SelectorStateConstant& node = *c.m_SelectorStateConstantArray[index];
        // The bits add up, so the type records each kind of node passed on the way.
        memory.m_TransitionType |= node.m_IsEntry ? kTransitionTypeEntryNode : kTransitionTypeExitNode;
        if (context != nullptr && context->HasBehaviours() && !context->MessagesSuppressed())
        {
            context->SendStateMachineMessage(node.m_FullPathID, node.m_IsEntry, input.m_LayerIndex,
                                             node.m_IsEntry ? kStateMachineMessageEnter : kStateMachineMessageExit);
            // Sending the message may have ended the owner, so the walk stops before it does
            // anything more.
            if (context->IsOwnerGone())
                return 0;
        }
        // The first transition in list order whose conditions hold is taken.
        const SelectorTransitionConstant* taken = nullptr;
        for (uint32_t i = 0; i < node.m_TransitionConstantCount && taken == nullptr; ++i)
            if (TestSelectorTransition(*node.m_TransitionConstantArray[i], parameters, values))
                taken = node.m_TransitionConstantArray[i].Get();
        if (taken == nullptr)
            return 0;
        // Triggers are consumed at each node passed, not just for the transition that led here.
        ConsumeTriggers(taken->m_ConditionConstantArray.Get(), taken->m_ConditionConstantCount, parameters, ws);
        destination = taken->m_Destination;
    }
}

// An id may match the full path, the path or the name. States are searched in order, so an earlier
// state matching by name wins over a later one matching by full path.
int32_t FindStateIndex(const StateMachineConstant& c, uint32_t id)
{
    for (uint32_t i = 0; i < c.m_StateConstantCount; ++i)
    {
        const StateConstant& s = *c.m_StateConstantArray[i];
        if (s.m_FullPathID == id || s.m_PathID == id || s.m_NameID == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Gives null outside a transition and for a goto, since both leave the index at -1. The bounds are
// checked because the memory may not have been written for this machine.
const TransitionConstant* GetActiveTransition(const StateMachineConstant& c, const StateMachineMemory& m)
{
    if (m.m_TransitionIndex < 0)
        return nullptr;
    const uint32_t index = static_cast<uint32_t>(m.m_TransitionIndex);
    if (m.m_TransitionSourceStateIndex == -1)
        return index < c.m_AnyStateTransitionConstantCount ? c.m_AnyStateTransitionConstantArray[index].Get() : nullptr;
    const uint32_t source = static_cast<uint32_t>(m.m_TransitionSourceStateIndex);
    if (source >= c.m_StateConstantCount)
        return nullptr;
    const StateConstant& s = *c.m_StateConstantArray[source];
    return index < s.m_TransitionConstantCount ? s.m_TransitionConstantArray[index].Get() : nullptr;
}

// The pass in which the running transition's own list is visited, or -1 if it is not visited. Kind
// 0 is any state, 1 the current state, 2 another state. It has to agree with
// StateMachineListForPass: destination then source with kind 1 gives 2 in both.
int32_t GetInterruptionPass(int32_t source, int32_t kind)
{
    if (kind == 0)
        return 0;
    switch (source)
    {
        case kInterruptionSourceSource: return kind == 1 ? 1 : -1;
        case kInterruptionSourceDestination: return kind == 2 ? 1 : -1;
        case kInterruptionSourceSourceThenDestination: return kind == 1 ? 1 : (kind == 2 ? 2 : -1);
        case kInterruptionSourceDestinationThenSource: return kind == 2 ? 1 : (kind == 1 ? 2 : -1);
        default: return -1;
    }
}

// A layer leads to a tree through an index, and a negative index means the state has no motion on
// that layer. Callers have to handle the null.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t layer)
{
    if (layer >= state.m_BlendTreeConstantIndexCount)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[layer];
    if (index < 0 || static_cast<uint32_t>(index) >= state.m_BlendTreeCount)
        return nullptr;
    return state.m_BlendTreeConstantArray[static_cast<uint32_t>(index)].Get();
}

// Also true for a goto and when no transition is running, since both leave the source at -1.
bool IsAnyStateTransition(const StateMachineMemory& m) { return m.m_TransitionSourceStateIndex == -1; }

// Frees the pointer arrays and the record; the trees and transitions they point to are left alone.
void DestroyStateConstant(StateConstant* state, RuntimeBaseAllocator& alloc)
{
    if (state == nullptr)
        return;
    alloc.Deallocate(state->m_BlendTreeConstantArray.Get());
    alloc.Deallocate(state->m_BlendTreeConstantIndexArray.Get());
    alloc.Deallocate(state->m_TransitionConstantArray.Get());
    alloc.Deallocate(state);
}

// As with a state, the records behind the arrays are not freed, so they have to be dealt with
// before their pointers are lost here.
void DestroyStateMachineConstant(StateMachineConstant* c, RuntimeBaseAllocator& alloc)
{
    if (c == nullptr)
        return;
    alloc.Deallocate(c->m_SelectorStateConstantArray.Get());
    alloc.Deallocate(c->m_AnyStateTransitionConstantArray.Get());
    alloc.Deallocate(c->m_StateConstantArray.Get());
    alloc.Deallocate(c);
}

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& c, uint32_t leafCount, RuntimeBaseAllocator& alloc)
{
    // Trees are evaluated one at a time, so a single workspace sized for the largest one serves
    // them all.
    uint32_t nodes = 0;
    for (uint32_t s = 0; s < c.m_StateConstantCount; ++s)
    {
        const StateConstant& state = *c.m_StateConstantArray[s];
        for (uint32_t layer = 0; layer < c.m_SynchronizedLayerCount; ++layer)
            if (const BlendTreeConstant* tree = GetStateBlendTree(state, layer))
                nodes = std::max(nodes, tree->m_NodeCount);
    }
    void* p = alloc.Allocate(sizeof(StateMachineWorkspace), alignof(StateMachineWorkspace));
    StateMachineWorkspace* ws = new (p) StateMachineWorkspace();
    ws->m_BlendTreeWorkspace = CreateBlendTreeWorkspace(nodes, alloc);
    ws->m_LeafCount = leafCount;

    // Room for every tree's parameter indices; filled once the parameter
    // declarations are known.
    const uint32_t states = c.m_StateConstantCount, layers = c.m_SynchronizedLayerCount;
    // Two entries per node, summed in 64 bits so that the limit test below cannot be fooled by a
    // wrapped total.
    uint64_t entries = 0;
    for (uint32_t s = 0; s < states; ++s)
        for (uint32_t layer = 0; layer < layers; ++layer)
            if (const BlendTreeConstant* tree = GetStateBlendTree(*c.m_StateConstantArray[s], layer))
                entries += 2 * uint64_t(tree->m_NodeCount);
    const uint64_t slots = uint64_t(states) * layers;
    // If there is nothing to resolve or the totals do not fit, the tables stay unallocated and the
    // trees look parameters up by id.
    if (slots != 0 && entries != 0 && entries <= 0xFFFFFFFFu && slots <= 0xFFFFFFFFu)
    {
        ws->m_BlendValueIndexStart = static_cast<uint32_t*>(alloc.Allocate(sizeof(uint32_t) * size_t(slots), 4));
        ws->m_BlendValueIndex = static_cast<uint32_t*>(alloc.Allocate(sizeof(uint32_t) * size_t(entries), 4));
        uint32_t at = 0;
        for (uint32_t s = 0; s < states; ++s)
            for (uint32_t layer = 0; layer < layers; ++layer)
            {
                const BlendTreeConstant* tree = GetStateBlendTree(*c.m_StateConstantArray[s], layer);
                // Trees of 3 and 5 nodes start at 0 and 6 and fill 16 entries.
                // ResolveStateMachineBlendValues repeats this walk and must keep the same order.
                ws->m_BlendValueIndexStart[s * layers + layer] = tree != nullptr ? at : kBlendTreeNoIndex;
                if (tree != nullptr)
                    at += 2 * tree->m_NodeCount;
            }
        ws->m_BlendValueIndexStateCount = states;
        ws->m_BlendValueIndexLayerCount = layers;
    }
    return ws;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* ws, RuntimeBaseAllocator& alloc)
{
    if (ws == nullptr)
        return;
    DestroyBlendTreeWorkspace(ws->m_BlendTreeWorkspace, alloc);
    alloc.Deallocate(ws->m_BlendValueIndex);
    alloc.Deallocate(ws->m_BlendValueIndexStart);
    alloc.Deallocate(ws);
}

// Each mixer gets two leaf outputs, because both sides of a transition are evaluated in the same
// step.
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& c, uint32_t leafCount, RuntimeBaseAllocator& alloc)
{
    void* p = alloc.Allocate(sizeof(StateMachineOutput), alignof(StateMachineOutput));
    StateMachineOutput* out = new (p) StateMachineOutput();
    out->m_CurrentStateMessage = out->m_NextStateMessage = out->m_InterruptedStateMessage = kStateMessageNone;
    out->m_MixerCount = c.m_SynchronizedLayerCount;
    if (out->m_MixerCount != 0)
    {
        void* mixers = alloc.Allocate(sizeof(StateMachineMixerRecord) * out->m_MixerCount, alignof(StateMachineMixerRecord));
        out->m_Mixers = static_cast<StateMachineMixerRecord*>(mixers);
        for (uint32_t i = 0; i < out->m_MixerCount; ++i)
        {
            StateMachineMixerRecord& mixer = *new (&out->m_Mixers[i]) StateMachineMixerRecord();
            // Before the first step the mixer shows its current side in full.
            mixer.m_CurrentWeight = 1.0f;
            mixer.m_Current.m_Leaves = CreateBlendTreeOutput(leafCount, alloc);
            mixer.m_Next.m_Leaves = CreateBlendTreeOutput(leafCount, alloc);
            mixer.m_Current.m_SpeedMultiplier = mixer.m_Next.m_SpeedMultiplier = 1.0f;
        }
    }
    return out;
}

void DestroyStateMachineOutput(StateMachineOutput* out, RuntimeBaseAllocator& alloc)
{
    if (out == nullptr)
        return;
    // The leaf outputs go before the mixer array that holds their pointers.
    for (uint32_t i = out->m_MixerCount; i-- > 0;)
    {
        DestroyBlendTreeOutput(out->m_Mixers[i].m_Next.m_Leaves, alloc);
        DestroyBlendTreeOutput(out->m_Mixers[i].m_Current.m_Leaves, alloc);
    }
    alloc.Deallocate(out->m_Mixers);
    alloc.Deallocate(out);
}

namespace
{
// Forwards to the free functions and holds no data, so one shared instance can serve all callers.
class StateMachineStepRecords final : public StateMachineRecords
{
public:
    uint32_t StateCount(const StateMachineConstant& c) const override { return c.m_StateConstantCount; }
    uint32_t LeafCount(const StateMachineConstant& c, uint32_t state, uint32_t layer) const override
    {
        // A state out of range or a layer without a tree has 0 leaves, which spares the caller its
        // own checks.
        if (state >= c.m_StateConstantCount)
            return 0;
        const BlendTreeConstant* tree = GetStateBlendTree(*c.m_StateConstantArray[state], layer);
        return tree != nullptr ? GetBlendTreeLeafCount(*tree) : 0;
    }
    StateMachineWorkspace* CreateWorkspace(const StateMachineConstant& c, uint32_t leafCount, RuntimeBaseAllocator& alloc) const override
    {
        return CreateStateMachineWorkspace(c, leafCount, alloc);
    }
    void DestroyWorkspace(StateMachineWorkspace* ws, RuntimeBaseAllocator& alloc) const override { DestroyStateMachineWorkspace(ws, alloc); }
    StateMachineOutput* CreateOutput(const StateMachineConstant& c, uint32_t leafCount, RuntimeBaseAllocator& alloc) const override
    {
        return CreateStateMachineOutput(c, leafCount, alloc);
    }
    void DestroyOutput(StateMachineOutput* out, RuntimeBaseAllocator& alloc) const override { DestroyStateMachineOutput(out, alloc); }
};
}  // namespace

const StateMachineRecords& GetStateMachineRecords()
{
    // Built on the first call; the language makes that initialisation thread-safe.
    static const StateMachineStepRecords records;
    return records;
}

namespace
{
// Every tree of the machine resolved against the workspace's parameter
// declarations; a machine other than the one the workspace was made for
// leaves the trees to search by id.
void ResolveStateMachineBlendValues(const StateMachineConstant* c, StateMachineWorkspace& ws)
{
    // Cleared first, so an early return below leaves the lookups on the search by id instead of on
    // stale indices.
    ws.m_BlendValueIndexFor = nullptr;
    ws.m_BlendValueIndexMachine = nullptr;
    if (c == nullptr || ws.m_BlendValueIndex == nullptr || c->m_StateConstantCount != ws.m_BlendValueIndexStateCount ||
        c->m_SynchronizedLayerCount != ws.m_BlendValueIndexLayerCount)
        return;
    const uint32_t layers = ws.m_BlendValueIndexLayerCount;
    uint32_t at = 0;
    for (uint32_t s = 0; s < c->m_StateConstantCount; ++s)
        for (uint32_t layer = 0; layer < layers; ++layer)
        {
            const BlendTreeConstant* tree = GetStateBlendTree(*c->m_StateConstantArray[s], layer);
            const uint32_t start = ws.m_BlendValueIndexStart[s * layers + layer];
            // The recorded starts must match a fresh walk over the machine. A tree that appeared,
            // vanished or changed size shifts them, and then the table is not used.
            if ((tree == nullptr) != (start == kBlendTreeNoIndex) || (tree != nullptr && start != at))
                return;
            if (tree == nullptr)
                continue;
            ResolveBlendTreeValueIndices(*tree, ws.m_Values, ws.m_BlendValueIndex + start);
            at += 2 * tree->m_NodeCount;
        }
    // Set once all trees are resolved; StateBlendValueIndices compares both pointers before it
    // uses the table.
    ws.m_BlendValueIndexFor = ws.m_Values;
    ws.m_BlendValueIndexMachine = c;
}
}  // namespace

// Gives each machine's workspace the controller's parameter declarations and shared trigger marks,
// then resolves its trees. It has to run again if the declarations change, since the resolved
// indices refer to them. A workspace without a matching machine is left unresolved.
void AttachStateMachineWorkspaces(const ControllerConstant& constant, ControllerWorkspace& w)
{
    for (uint32_t i = 0; i < w.m_StateMachineCount; ++i)
    {
        StateMachineWorkspace* ws = w.m_StateMachineWorkspace[i];
        if (ws == nullptr)
            continue;
        ws->m_Values = constant.m_Values.Get();
        ws->m_ConsumedTriggers = w.m_ConsumedTriggers;
        ws->m_ConsumedTriggerCount = w.m_ConsumedTriggerCount;
        ResolveStateMachineBlendValues(i < constant.m_StateMachineCount ? constant.m_StateMachineArray[i].Get() : nullptr, *ws);
    }
}

bool IsStateMachineAborted(const StateMachineInput& input) { return input.m_Behaviours != nullptr && input.m_Behaviours->IsOwnerGone(); }

uint32_t CountActiveStateInputs(const StateMachineMixerRecord& mixer, bool current) { return ActiveSlotInputs(mixer, current); }

// Binds and evaluates the current state alone, without testing transitions. It still moves the
// time by the input's delta.
void PrepareStateMachine(const StateMachineConstant& c, const StateMachineInput& in, StateMachineOutput& out, StateMachineMemory& m,
                         StateMachineWorkspace& ws)
{
    if (c.m_StateConstantCount == 0)
        return;
    if (m.m_CurrentStateIndex >= c.m_StateConstantCount)
        m.m_CurrentStateIndex = 0;
    StateMachineStep s{c, in, out, m, ws, StateMachineGoto(in, ws), StepLayerCount(c, out, m)};
    BindStateSlots(s, true);
    UpdateStateSlots(s, true, false, out.m_CurrentStateMessage);
    SetAutomaticWeightsFromCurrent(s);
}

// The order matters. The mixers first catch up with a transition that finished last step, then the
// current state advances, because exit times are tested against the time it reaches. A goto comes
// before the transition lists and blocks them. An interruption freezes the current side before the
// new destination is bound, and completion comes last, when the final weights are set.
void EvaluateStateMachine(const StateMachineConstant& c, const StateMachineInput& in, StateMachineOutput& out, StateMachineMemory& m,
                          StateMachineWorkspace& ws)
{
    out.m_Interrupted = false;
    if (c.m_StateConstantCount == 0)
    {
        // A machine without states contributes nothing, so its layers get weight 0.
        const uint32_t n = std::min(c.m_SynchronizedLayerCount, m.m_SynchronizedLayerCount);
        for (uint32_t i = 0; i < n; ++i)
            m.m_SynchronizedLayerAutoWeightArray[i] = 0.0f;
        return;
    }
    // A memory restored from another controller may name states this one
    // lacks.
    if (m.m_CurrentStateIndex >= c.m_StateConstantCount)
        m.m_CurrentStateIndex = 0;
    if (m.m_NextStateIndex >= c.m_StateConstantCount)
        m.m_NextStateIndex = 0;
    StateMachineStep s{c, in, out, m, ws, StateMachineGoto(in, ws), StepLayerCount(c, out, m)};

    out.m_Completed = false;
    out.m_CurrentStateMessage = out.m_NextStateMessage = out.m_InterruptedStateMessage = kStateMessageNone;
    // Read before UpdateStateSlots overwrites it; it is the start of the interval in which exit
    // times are looked for.
    const float previous = m.m_CurrentStatePreviousTime;
    // The time step without the state's own speed, which drives the progress of transitions.
    const float step = in.m_DeltaTime * in.m_Speed;

    // The memory changed states at the end of the last step. The mixers follow now, ahead of any
    // update of the current slot.
    if (m.m_TransitionCompleted)
    {
        for (uint32_t i = 0; i < s.layers; ++i)
            ClearMixerSnapshot(out.m_Mixers[i]);
        m.m_TransitionCompleted = false;
        m.m_InterruptionSnapshot = false;
    }
    // A snapshot is not bound again, even on request, because its slot stands for a captured pose
    // and not for a state.
    if (s.layers != 0 && (ActiveSlotInputs(out.m_Mixers[0], true) == 0 || (m.m_RebindRequested && !m.m_InterruptionSnapshot)))
        BindStateSlots(s, true);
    // The weights for a step without a transition; the transition part below replaces them.
    for (uint32_t i = 0; i < s.layers; ++i)
        SetStateMachineMixerWeights(out.m_Mixers[i], 1.0f, 0.0f);

    if (m.m_InterruptionSnapshot)
    {
        // The captured pose stands still; only its duration follows the
        // speed.
        float modifier = m.m_CurrentStateSpeedModifier;
        // The modifier goes to a local, so the stored one keeps its value while the snapshot
        // stands.
        const float speed = std::fabs(ComputeStateSpeed(s, s.State(m.m_CurrentStateIndex), modifier));
        m.m_CurrentStateDuration = speed == 0.0f ? kStateMachineInfinity : m.m_NextStateBaseDuration / speed;
        out.m_CurrentStateMessage = kStateMessagesUpdated;
    }
    else
    {
        UpdateStateSlots(s, true, false, out.m_CurrentStateMessage);
    }

    // Taken before a goto or a fired transition can set the flag, so that an interruption can be
    // told from a fresh start.
    const bool wasInTransition = m.m_TransitionActive;
    if (wasInTransition)
    {
        // Saved in each step of a transition, since a goto or a fired transition below may
        // overwrite the next state's fields.
        m.m_InterruptedStateIndex = m.m_NextStateIndex;
        m.m_InterruptedStatePreviousTime = m.m_NextStatePreviousTime;
        m.m_InterruptedStateDuration = m.m_NextStateDuration;
        m.m_InterruptedStateSpeedModifier = m.m_NextStateSpeedModifier;
    }
    SetAutomaticWeightsFromCurrent(s);

    bool gotoStarted = false;
    if (m.m_GotoRequested)
    {
        // An id that no state has starts nothing and leaves the request set.
        const int32_t target = FindStateIndex(c, static_cast<uint32_t>(s.go.m_StateID));
        if (target != -1)
        {
            m.m_GotoRequested = false;
            m.m_TransitionActive = true;
            // Keeps the transition lists from being tested until this transition completes.
            m.m_GotoTransitionActive = true;
            m.m_NextStateIndex = static_cast<uint32_t>(target);
            // With an index of -1 GetActiveTransition returns null, so the goto's own fields
            // govern the transition.
            m.m_TransitionIndex = -1;
            m.m_TransitionSourceStateIndex = -1;
            m.m_TransitionDuration = s.go.m_TransitionDuration;
            m.m_TransitionOffset = s.go.m_NormalizedTime;
            // The goto may start part way through its transition.
            m.m_TransitionTime = s.go.m_TransitionTime;
            m.m_TransitionStartTime = m.m_CurrentStatePreviousTime;
            m.m_FixedDurationTransition = s.go.m_FixedTime != 0;
            m.m_NextStatePreviousTime = s.go.m_NormalizedTime;
            out.m_Interrupted = wasInTransition;
            out.m_NextStateMessage = kStateMessagesEntered;
            gotoStarted = true;
        }
    }

    const TransitionConstant* active = GetActiveTransition(c, m);
    const int32_t passes = StateMachinePassCount(active);
    // 0 is any state or a goto, 1 the current state. 2 is a transition that came from the list of
    // an earlier next state, which happens when it interrupted another one.
    int32_t sourceKind = 0;
    if (m.m_TransitionSourceStateIndex == -1)
        sourceKind = 0;
    else if (static_cast<uint32_t>(m.m_TransitionSourceStateIndex) == m.m_CurrentStateIndex)
        sourceKind = 1;
    else
        sourceKind = 2;
    const int32_t interruptionPass = active != nullptr ? GetInterruptionPass(active->m_InterruptionSource, sourceKind) : 0;

    bool fired = false;
    TransitionTestResult result;
    if (passes != 0 && !m.m_GotoTransitionActive && !gotoStarted && in.m_Values != nullptr)
    {
        for (int32_t pass = 0; pass < passes; ++pass)
        {
            const StateMachineList list = StateMachineListForPass(s, pass, active);
            uint32_t count = list.count;
            if (wasInTransition && active != nullptr && active->m_OrderedInterruption)
            {
                // Ordered interruption lets only higher priorities through. Passes after the
                // running transition's own are emptied, and its own list is cut off just before
                // it: index 2 leaves entries 0 and 1. For kind 2 the index belongs to another
                // state's list, so no cut is made.
                if (pass > interruptionPass)
                    count = 0;
                else if (pass == interruptionPass && sourceKind != 2)
                    count = std::min(count, static_cast<uint32_t>(m.m_TransitionIndex));
            }
            TransitionTiming timing;
            timing.m_Values = in.m_Values;
            int32_t sourceIndex = -1;
            if (list.kind == StateMachineList::kNext)
            {
                timing.m_CurrentTime = m.m_NextStatePreviousTime;
                // The next state has not been advanced yet in this step, so its last interval is
                // worked out backwards: time 0.5, step 0.1 and duration 2 give a start of 0.45.
                timing.m_PreviousTime = m.m_NextStatePreviousTime - step / m.m_NextStateDuration;
                timing.m_SpeedMultiplier = m.m_NextStateSpeedModifier;
                sourceIndex = static_cast<int32_t>(m.m_NextStateIndex);
            }
            else
            {
                timing.m_CurrentTime = m.m_CurrentStatePreviousTime;
                timing.m_PreviousTime = previous;
                timing.m_SpeedMultiplier = m.m_CurrentStateSpeedModifier;
                sourceIndex = list.kind == StateMachineList::kCurrent ? static_cast<int32_t>(m.m_CurrentStateIndex) : -1;
            }
            const StateMachineListResult r = EvaluateTransitionList(s, list.items, count, timing, result, sourceIndex);
            if (r == kStateMachineListAborted)
                return;
            fired = r == kStateMachineListFired;
            // Firing outside a transition is a plain start, not an interruption.
            out.m_Interrupted = wasInTransition && fired;
            if (fired || m.m_GotoTransitionActive)
                break;
        }
    }

    if (out.m_Interrupted)
    {
        out.m_InterruptedStateMessage = kStateMessagesLeft;
        // The first interruption turns the current side into a snapshot. Later ones keep that form
        // and just ask for a new capture.
        if (!m.m_InterruptionSnapshot)
        {
            for (uint32_t i = 0; i < s.layers; ++i)
            {
                StateMachineMixerRecord& mixer = out.m_Mixers[i];
                // Must be read before the snapshot flag is set, since from then on the slot counts
                // as one input.
                const bool clear = ActiveSlotInputs(mixer, true) == 0;
                mixer.m_Snapshot = true;
                mixer.m_SnapshotClear = clear;
                mixer.m_SnapshotFootIK = out.m_IKOnFeet;
            }
            m.m_InterruptionSnapshot = true;
        }
        for (uint32_t i = 0; i < s.layers; ++i)
            out.m_Mixers[i].m_CaptureRequested = true;
    }

    // Without a transition the weights of 1 and 0 set above stand.
    if (!m.m_TransitionActive)
        return;
    // An unchanged destination keeps its slot, so its leaves are not cleared in each step of the
    // blend.
    if (fired || gotoStarted || m.m_RebindRequested)
        BindStateSlots(s, false);

    const bool fixed = m.m_FixedDurationTransition || (active != nullptr && active->m_HasFixedDuration);
    // Turns the step into the unit of the transition duration. With step 0.1 and duration 0.25, a
    // fixed transition advances by 0.4; a relative one from a state of duration 2 advances by 0.05
    // / 0.25 = 0.2.
    float base = fixed ? 1.0f : m.m_CurrentStateDuration;
    if (base == 0.0f)
        base = 1.0f;
    // A transition fired in this step is credited with the overshoot alone, because the rest of
    // the step came before it started.
    const float advance = fired ? 0.0f : step / base;
    float scale = 1.0f;
    // The overshoot is a fraction of the source state, so a fixed transition needs it as time:
    // 0.05 of a duration of 2 is 0.1, or 0.2 of a transition lasting 0.5.
    if (fixed)
        scale = std::isinf(m.m_CurrentStateDuration) ? 1.0f : m.m_CurrentStateDuration;
    const float overshoot = fired ? result.m_Overshoot : 0.0f;
    // A transition of zero length finishes in this step, without a division by zero.
    if (m.m_TransitionDuration == 0.0f)
        m.m_TransitionTime += 1.0f;
    else
        m.m_TransitionTime += (advance + overshoot * scale) / m.m_TransitionDuration;

    // Evaluates the next state's trees, which has to happen before the weights below ask whether
    // it plays anything.
    UpdateStateSlots(s, false, gotoStarted, out.m_NextStateMessage);

    const float w = std::clamp(m.m_TransitionTime, 0.0f, 1.0f);
    for (uint32_t i = 0; i < s.layers; ++i)
    {
        StateMachineMixerRecord& mixer = out.m_Mixers[i];
        const bool nextActive = ActiveSlotInputs(mixer, false) != 0;
        // A snapshot taken of an empty slot still counts as one input, so its clear flag is needed
        // to treat it as playing nothing.
        const bool currentActive = !mixer.m_SnapshotClear && ActiveSlotInputs(mixer, true) != 0;
        // When both sides play, the value of 1 from SetAutomaticWeightsFromCurrent stays.
        float& autoWeight = m.m_SynchronizedLayerAutoWeightArray[i];
        float mix = w;
        // With one side empty there is nothing to mix with, so the fade moves to the layer's
        // weight. At w = 0.3 a lone current side is shown in full with layer weight 0.7, and a
        // lone next side in full with 0.3.
        if (currentActive && !nextActive)
        {
            autoWeight = 1.0f - w;
            mix = 0.0f;
        }
        else if (!currentActive && nextActive)
        {
            autoWeight = w;
            mix = 1.0f;
        }
        else if (!currentActive && !nextActive)
        {
            autoWeight = 0.0f;
        }
        SetStateMachineMixerWeights(mixer, 1.0f - mix, mix);
    }

    if (m.m_TransitionTime >= 1.0f)
    {
        // The exit fields are copied before the next state's values overwrite the current ones.
        out.m_Completed = true;
        m.m_ExitStatePreviousTime = m.m_CurrentStatePreviousTime;
        m.m_ExitStateIndex = m.m_CurrentStateIndex;
        m.m_ExitStateDuration = m.m_CurrentStateDuration;
        m.m_ExitStateSpeedModifier = m.m_CurrentStateSpeedModifier;
        out.m_CurrentStateMessage = kStateMessagesLeft;
        m.m_TransitionActive = false;
        m.m_TransitionTime = 0.0f;
        m.m_TransitionIndex = -1;
        m.m_TransitionSourceStateIndex = -1;
        m.m_TransitionOffset = 0.0f;
        m.m_GotoTransitionActive = false;
        m.m_CurrentStateIndex = m.m_NextStateIndex;
        m.m_CurrentStatePreviousTime = m.m_NextStatePreviousTime;
        m.m_CurrentStateDuration = m.m_NextStateDuration;
        m.m_CurrentStateSpeedModifier = m.m_NextStateSpeedModifier;
        // Tells the following step to swap the mixer slots; until then they still hold the old
        // state as current and the new one as next.
        m.m_TransitionCompleted = true;
    }
}
}  // namespace kinema

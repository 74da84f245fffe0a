// The transition tests, the walk through entry and exit nodes, the lookups
// and the step of one state machine, on controllers compiled by the data
// builder.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/kinema/statemachine.h"
#include "Runtime/Animation/kinema/valuearray.h"
#include "tools/databuilder/ControllerAssets.h"

using namespace kinema;
using databuilder::ControllerCondition;
using databuilder::ControllerDescription;
using databuilder::ControllerNameID;
using databuilder::ControllerState;
using databuilder::ControllerStateMachine;
using databuilder::ControllerTransition;

namespace
{
// The binding's clip pointer is untyped. Here it points at a plain array of lengths in seconds, so
// this callback and the rig must agree on float. The index isn't checked against the clip count.
float StateMachineTestClipLength(const AnimationSetBindings& b, uint32_t i) { return static_cast<const float*>(b.m_Clips)[i]; }

struct SentMessage
{
    uint32_t fullPath;
    bool entry;
    uint32_t message;
};

// Stands in for the behaviours of a controller and keeps each message in the order it was sent,
// which lets a test check the sequence as well as the content.
struct RecordingBehaviours final : StateMachineBehaviourContext
{
    std::vector<SentMessage> sent;
    // Set by a test to make the context report its owner as destroyed.
    bool gone = false;
    bool IsOwnerGone() const override { return gone; }
    bool HasBehaviours() const override { return true; }
    bool MessagesSuppressed() const override { return false; }
    void SendStateMachineMessage(uint32_t fullPath, bool entry, uint32_t, uint32_t message) override
    {
        sent.push_back({fullPath, entry, message});
    }
};

// The clip loops, so a state's normalized time can run on past 1.
ControllerState ClipState(const std::string& name, const std::string& clip)
{
    ControllerState s;
    s.name = name;
    s.clip = clip;
    s.loop = true;
    return s;
}

ControllerTransition On(const std::string& destination, const std::string& parameter, float duration = 0.25f)
{
    ControllerTransition t;
    t.destination = destination;
    // Mode 1 holds while a bool or trigger is set, so the transition fires in the step that first
    // sees the parameter true. The threshold plays no part in that.
    t.conditions = {{1, parameter, 0.0f}};
    t.duration = duration;
    return t;
}

// One layer over a state machine built from the given one; every parameter
// named in it must be declared by the caller.
struct MachineRig
{
    memory::ChainedAllocator constantAlloc{4096, kMemAnimation};
    // The destructor body runs before the members are destroyed, so the heap is still there when
    // the workspace and memory are given back to it.
    memory::HeapAllocator heap{kMemAnimation};
    databuilder::CompiledController compiled;
    ControllerMemory* memory = nullptr;
    ControllerWorkspace* workspace = nullptr;
    // The clip bindings point straight into this vector, so it must not grow once the constructor
    // has stored its data pointer.
    std::vector<float> lengths;
    AnimationSetBindings clips{};
    GotoStateInfo go{};
    RecordingBehaviours behaviours;
    StateMachineInput input;

    MachineRig(const std::vector<databuilder::ControllerParameter>& parameters, const ControllerStateMachine& sm,
               const std::map<std::string, float>& clipLengths)
    {
        ControllerDescription d;
        d.parameters = parameters;
        d.stateMachines = {sm};
        databuilder::ControllerLayer layer;
        layer.name = "Base Layer";
        layer.weight = 1.0f;
        d.layers = {layer};
        compiled = databuilder::CompileController(d, constantAlloc);
        EXPECT_NE(compiled.constant, nullptr);
        EXPECT_EQ(FindControllerConstantFault(*compiled.constant), nullptr);
        memory = CreateControllerMemory(*compiled.constant, heap);
        workspace = CreateControllerWorkspace(*compiled.constant, GetStateMachineRecords(), heap);
        AttachStateMachineWorkspaces(*compiled.constant, *workspace);
        // Lengths follow the compiled clip order, because the callback looks them up by that
        // index. A clip without a given length lasts 1 second, which makes seconds and normalized
        // time the same number in most tests.
        for (const std::string& clip : compiled.clips)
            lengths.push_back(clipLengths.count(clip) != 0 ? clipLengths.at(clip) : 1.0f);
        clips.m_ClipCount = static_cast<uint32_t>(lengths.size());
        clips.m_Clips = lengths.data();
        input.m_Clips = &clips;
        input.m_ClipLength = &StateMachineTestClipLength;
        // The input shares the memory's own value array, so whatever the setters write is seen by
        // the next step without a copy.
        input.m_Values = memory->m_Values.Get();
        input.m_Goto = &go;
        input.m_Behaviours = &behaviours;
        // Stays set until the first step has run; Step clears it.
        input.m_FirstEval = 1;
    }
    ~MachineRig()
    {
        DestroyControllerWorkspace(workspace, GetStateMachineRecords(), heap);
        DestroyControllerMemory(memory, heap);
    }

    const StateMachineConstant& C() const { return *compiled.constant->m_StateMachineArray[0]; }
    StateMachineMemory& M() const { return *memory->m_StateMachineMemory[0]; }
    StateMachineOutput& O() const { return *workspace->m_StateMachineOutput[0]; }
    StateMachineWorkspace& W() const { return *workspace->m_StateMachineWorkspace[0]; }
    // Finds a parameter by the id of its name. The index in the returned record counts within the
    // array of the parameter's own type, not among all parameters.
    const ValueConstant& Parameter(const std::string& name) const
    {
        const int32_t i = FindValueIndex(compiled.constant->m_Values.Get(), ControllerNameID(name));
        EXPECT_GE(i, 0) << name;
        return compiled.constant->m_Values->m_ValueArray[static_cast<uint32_t>(i)];
    }
    // Serves triggers too, since they are stored among the bool values.
    void Set(const std::string& name, bool v) const { memory->m_Values->m_BoolValues[Parameter(name).m_Index] = v ? 1 : 0; }
    void SetFloat(const std::string& name, float v) const { memory->m_Values->m_FloatValues[Parameter(name).m_Index] = v; }
    void SetInt(const std::string& name, int32_t v) const { memory->m_Values->m_IntValues[Parameter(name).m_Index] = v; }
    int32_t State(const std::string& name) const { return FindStateIndex(C(), ControllerNameID(name)); }
    // Advances the machine once. Parameters keep their values between steps, so a test that wants
    // a condition to hold for one step has to clear it again.
    void Step(float dt)
    {
        input.m_DeltaTime = dt;
        EvaluateStateMachine(C(), input, O(), M(), W());
        input.m_FirstEval = 0;
    }
};

databuilder::ControllerParameter Bool(const std::string& name) { return {name, databuilder::kControllerBool, 0.0f, 0, false}; }
}  // namespace

TEST(StateMachineConditions, EachModeAgainstEachParameterType)
{
    ControllerStateMachine sm;
    sm.name = "Base";
    sm.states = {ClipState("A", "a")};
    MachineRig rig({{"F", databuilder::kControllerFloat, 0.5f, 0, false},
                    {"I", databuilder::kControllerInt, 0.0f, 3, false},
                    {"B", databuilder::kControllerBool, 0.0f, 0, true},
                    {"T", databuilder::kControllerTrigger, 0.0f, 0, true},
                    {"U", databuilder::kControllerTrigger, 0.0f, 0, false}},
                   sm, {});
    struct Case
    {
        uint32_t mode;
        const char* parameter;
        float threshold;
        bool holds;
    };
    // For an int, 6 is equal, 7 not equal, 3 greater and 4 less, so 3 > 2.5 holds. A float takes
    // only 3 and 4: mode 6 fails even at exactly 0.5. A bool takes 1 for set and 2 for clear. A
    // trigger takes 1 alone, so mode 2 fails on U although U is clear. Modes 0, 5 and 8 and an
    // unknown parameter give false.
    const Case cases[] = {
        {6, "I", 3.0f, true},  {7, "I", 3.0f, false}, {1, "I", 0.0f, false}, {2, "I", 0.0f, false}, {3, "I", 2.5f, true},
        {4, "I", 2.5f, false}, {3, "F", 0.4f, true},  {4, "F", 0.4f, false}, {6, "F", 0.5f, false}, {7, "F", 0.1f, false},
        {1, "B", 0.0f, true},  {2, "B", 0.0f, false}, {3, "B", -1.0f, false}, {1, "T", 0.0f, true}, {2, "T", 0.0f, false},
        {2, "U", 0.0f, false}, {1, "U", 0.0f, false}, {0, "B", 0.0f, false}, {5, "I", 3.0f, false}, {8, "I", 3.0f, false},
        {1, "Missing", 0.0f, false},
    };
    for (const Case& c : cases)
    {
        ConditionConstant condition;
        condition.m_ConditionMode = c.mode;
        condition.m_EventID = ControllerNameID(c.parameter);
        condition.m_EventThreshold = c.threshold;
        EXPECT_EQ(EvaluateCondition(condition, rig.compiled.constant->m_Values.Get(), *rig.memory->m_Values), c.holds)
            << "mode " << c.mode << " on " << c.parameter;
    }
}

TEST(StateMachineTransitions, ExitTimesConditionsAndOvershoot)
{
    ControllerStateMachine sm;
    sm.name = "Base";
    sm.states = {ClipState("A", "a")};
    MachineRig rig({Bool("On"), Bool("Off")}, sm, {});
    // On is true and Off keeps its default of false, which gives the cases one condition that
    // holds and one that doesn't.
    rig.Set("On", true);
    struct Case
    {
        bool hasExitTime;
        float exitTime;
        float previous, current, speed;
        std::vector<const char*> conditions;
        bool fired;
        float overshoot;
    };
    // An exit time below 1 recurs every loop, and the first crossing after the previous time
    // counts. From 0.7 to 1.8 that is 0.75, leaving 1.05; from 0.9 it is 1.75, leaving 0.05; from
    // 1.8 it would be 2.75, which 2.1 doesn't reach. An exit time of 2.5 is crossed only once.
    // With negative speed the crossing runs downwards and the overshoot is negative: 0.2 - 0.25 =
    // -0.05. Without an exit time and without conditions nothing fires.
    const Case cases[] = {
        {true, 0.75f, 0.7f, 1.8f, 1.0f, {}, true, 1.05f},
        {true, 0.75f, 1.7f, 1.8f, 1.0f, {}, true, 0.05f},
        {true, 0.75f, 0.9f, 1.8f, 1.0f, {}, true, 0.05f},
        {true, 0.75f, 1.8f, 2.1f, 1.0f, {}, false, 0.0f},
        {true, 2.5f, 2.4f, 2.6f, 1.0f, {}, true, 0.1f},
        {true, 2.5f, 2.6f, 2.7f, 1.0f, {}, false, 0.0f},
        {true, 0.25f, 0.3f, 0.2f, -1.0f, {}, true, -0.05f},
        {true, 0.25f, 0.2f, 0.3f, -1.0f, {}, false, 0.0f},
        {false, 0.0f, 0.0f, 0.5f, 1.0f, {}, false, 0.0f},
        {false, 0.0f, 0.0f, 0.5f, 1.0f, {"On"}, true, 0.0f},
        {false, 0.0f, 0.0f, 0.5f, 1.0f, {"On", "Off"}, false, 0.0f},
        {false, 0.0f, 0.0f, 0.5f, 1.0f, {"On", "Missing"}, false, 0.0f},
        {true, 0.75f, 0.7f, 0.8f, 1.0f, {"On"}, true, 0.05f},
        {true, 0.75f, 0.7f, 0.8f, 1.0f, {"Off"}, false, 0.0f},
        {true, 0.75f, 0.5f, 0.6f, 1.0f, {"On"}, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        std::vector<ConditionConstant> conditions(c.conditions.size());
        // Both vectors have their final size before any address is taken, because the transition
        // refers to the elements where they lie.
        std::vector<OffsetPtr<ConditionConstant>> pointers(c.conditions.size());
        for (size_t i = 0; i < conditions.size(); ++i)
        {
            conditions[i].m_ConditionMode = 1;
            conditions[i].m_EventID = ControllerNameID(c.conditions[i]);
            pointers[i] = &conditions[i];
        }
        TransitionConstant t;
        t.m_ConditionConstantCount = static_cast<uint32_t>(pointers.size());
        // A transition without conditions gets a null array together with a count of 0.
        t.m_ConditionConstantArray = pointers.empty() ? nullptr : pointers.data();
        t.m_HasExitTime = c.hasExitTime;
        t.m_ExitTime = c.exitTime;
        TransitionTiming timing;
        timing.m_Values = rig.memory->m_Values.Get();
        timing.m_PreviousTime = c.previous;
        timing.m_CurrentTime = c.current;
        // The sign of the speed tells the test in which direction the exit time has to be crossed.
        timing.m_SpeedMultiplier = c.speed;
        TransitionTestResult result;
        // A value no case expects. A transition that fires without an exit time must overwrite it
        // with 0.
        result.m_Overshoot = 9.0f;
        TestTransition(t, timing, result, rig.compiled.constant->m_Values.Get());
        EXPECT_EQ(result.m_Fired, c.fired) << "exit " << c.exitTime << " from " << c.previous << " to " << c.current;
        // The overshoot is checked only for a transition that fired.
        if (c.fired)
        {
            EXPECT_NEAR(result.m_Overshoot, c.overshoot, 1e-5f) << "exit " << c.exitTime << " from " << c.previous << " to " << c.current;
        }
    }
}

TEST(StateMachineDestinations, EntryAndExitNodesLeadToAState)
{
    ControllerStateMachine sm;
    sm.name = "Base";
    sm.states = {ClipState("S0", "a"), ClipState("S1", "a"), ClipState("S2", "a"), ClipState("S3", "a"), ClipState("S4", "a")};
    // The position in this list is the number added to kSelectorStateEncoding below: In is 0, Out
    // 1, Closed 2, Loop 3, Back 4 and Pulled 5. The flag after the name is true for an entry node
    // and false for an exit node.
    sm.selectors = {{"In", true, {{"Out", {}}}},
                    {"Out", false, {{"S4", {}}}},
                    {"Closed", true, {{"S2", {{1, "Never", 0.0f}}}, {"S3", {{2, "Held", 0.0f}}}}},
                    {"Loop", true, {{"Back", {}}}},
                    {"Back", false, {{"Loop", {}}}},
                    {"Pulled", true, {{"S1", {{1, "Pull", 0.0f}}}}}};
    // Never is false, so mode 1 on it fails, and Held is true, so mode 2 on it fails. Both ways
    // out of Closed are shut.
    MachineRig rig({Bool("Never"), {"Pull", databuilder::kControllerTrigger, 0.0f, 0, true}, {"Held", databuilder::kControllerBool, 0.0f, 0, true}},
                   sm, {});
    const ValueArrayConstant* parameters = rig.compiled.constant->m_Values.Get();
    const ValueArray& values = *rig.memory->m_Values;
    StateMachineMemory& m = rig.M();

    // The walk goes from In to Out and on to S4, whose state index is 4.
    EXPECT_EQ(ResolveDestination(rig.C(), parameters, values, kSelectorStateEncoding + 0, rig.input, m, rig.W()), 4u);
    EXPECT_EQ(m.m_TransitionType, 1u | 2u | 4u);
    ASSERT_EQ(rig.behaviours.sent.size(), 2u);
    // Messages come in the order of the walk and carry the id of the node's path, the machine's
    // name and the node's joined by a dot. The entry node sends 32 and the exit node 64.
    EXPECT_EQ(rig.behaviours.sent[0].fullPath, ControllerNameID("Base.In"));
    EXPECT_TRUE(rig.behaviours.sent[0].entry);
    EXPECT_EQ(rig.behaviours.sent[0].message, 32u);
    EXPECT_EQ(rig.behaviours.sent[1].fullPath, ControllerNameID("Base.Out"));
    EXPECT_EQ(rig.behaviours.sent[1].message, 64u);

    // Every selector transition of the node fails: state 0.
    EXPECT_EQ(ResolveDestination(rig.C(), parameters, values, kSelectorStateEncoding + 2, rig.input, m, rig.W()), 0u);
    // A cycle of entry and exit nodes visits each once and ends in state 0.
    rig.behaviours.sent.clear();
    EXPECT_EQ(ResolveDestination(rig.C(), parameters, values, kSelectorStateEncoding + 3, rig.input, m, rig.W()), 0u);
    // One message from Loop and one from Back. Going round once more would add a third.
    EXPECT_EQ(rig.behaviours.sent.size(), 2u);
    // A trigger that opened the way is consumed.
    const uint32_t pull = rig.Parameter("Pull").m_Index;
    EXPECT_EQ(ResolveDestination(rig.C(), parameters, values, kSelectorStateEncoding + 5, rig.input, m, rig.W()), 1u);
    // The consumed marks live in the workspace and use the same index as the trigger's bool value.
    EXPECT_EQ(rig.workspace->m_ConsumedTriggers[pull], 1);
    // No destination, or an owner destroyed by a message: state 0.
    EXPECT_EQ(ResolveDestination(rig.C(), parameters, values, kNoDestination, rig.input, m, rig.W()), 0u);
    rig.behaviours.gone = true;
    // Destination 3 is an ordinary state and would be returned as it is if the owner were still
    // there.
    EXPECT_EQ(ResolveDestination(rig.C(), parameters, values, 3, rig.input, m, rig.W()), 0u);
}

TEST(StateMachineLookups, StatesTransitionsAndInterruptionPasses)
{
    ControllerStateMachine sm;
    sm.name = "Base";
    sm.states = {ClipState("S0", "a"), ClipState("S1", "a"), ClipState("S2", "a"), ClipState("S3", "a")};
    sm.states[2].transitions = {On("S0", "Go"), On("S1", "Go")};
    sm.anyStateTransitions = {On("S3", "Go")};
    MachineRig rig({Bool("Go")}, sm, {});
    // The ids are changed in the compiled constant itself, to make two states answer to the same
    // number.
    StateConstant& s1 = *rig.C().m_StateConstantArray[1];
    StateConstant& s3 = *rig.C().m_StateConstantArray[3];
    // Each state is tested for all three ids before the next one.
    s1.m_NameID = 777;
    s3.m_FullPathID = 777;
    // State 1 matches by its name and state 3 by its full path. A search through all full paths
    // first would have returned 3.
    EXPECT_EQ(FindStateIndex(rig.C(), 777), 1);
    EXPECT_EQ(FindStateIndex(rig.C(), ControllerNameID("Base.S2")), 2);
    EXPECT_EQ(FindStateIndex(rig.C(), 778), -1);

    StateMachineMemory& m = rig.M();
    // Fresh memory has no running transition, so the result is null.
    EXPECT_EQ(GetActiveTransition(rig.C(), m), nullptr);
    m.m_TransitionIndex = 1;
    m.m_TransitionSourceStateIndex = 2;
    // With a source state of 2 the index counts within that state's own transitions, so 1 is the
    // second of the two.
    EXPECT_EQ(GetActiveTransition(rig.C(), m), rig.C().m_StateConstantArray[2]->m_TransitionConstantArray[1].Get());
    m.m_TransitionIndex = 0;
    m.m_TransitionSourceStateIndex = -1;
    // A source of -1 switches the same index over to the any-state list.
    EXPECT_EQ(GetActiveTransition(rig.C(), m), rig.C().m_AnyStateTransitionConstantArray[0].Get());
    EXPECT_TRUE(IsAnyStateTransition(m));

    // The row is the interruption source and the column the kind of transition. The entry is the
    // pass in which that kind is tested, or -1 when it isn't. Kind 0 goes first in every row.
    // Sources 3 and 4 both admit kinds 1 and 2 but in opposite order.
    const int32_t passes[5][3] = {{0, -1, -1}, {0, 1, -1}, {0, -1, 1}, {0, 1, 2}, {0, 2, 1}};
    for (int32_t source = 0; source < 5; ++source)
        for (int32_t kind = 0; kind < 3; ++kind)
            EXPECT_EQ(GetInterruptionPass(source, kind), passes[source][kind]) << source << " " << kind;
    // A source outside the table admits nothing.
    EXPECT_EQ(GetInterruptionPass(7, 1), -1);
}

TEST(StateMachineStep, MessagesAcrossATransition)
{
    ControllerStateMachine sm;
    sm.name = "Base";
    sm.states = {ClipState("A", "a"), ClipState("B", "b")};
    sm.states[0].transitions = {On("B", "Go", 0.25f)};
    MachineRig rig({Bool("Go")}, sm, {});
    rig.Step(0.1f);
    // A state reports 25 in its first step and 28 while it simply goes on. A slot without a state
    // reports 128.
    EXPECT_EQ(rig.O().m_CurrentStateMessage, 25u);
    EXPECT_EQ(rig.O().m_NextStateMessage, 128u);
    rig.Step(0.1f);
    EXPECT_EQ(rig.O().m_CurrentStateMessage, 28u);
    // Two steps of 0.1 s on a 1 s clip.
    EXPECT_NEAR(rig.M().m_CurrentStatePreviousTime, 0.2f, 1e-6f);

    rig.Set("Go", true);
    rig.Step(0.1f);
    EXPECT_TRUE(rig.M().m_TransitionActive);
    // The destination sends its first-step message already in the step that fires the transition,
    // while the source is still the current state.
    EXPECT_EQ(rig.O().m_NextStateMessage, 25u);
    EXPECT_EQ(rig.M().m_NextStateIndex, 1u);
    EXPECT_EQ(rig.O().m_Mixers[0].m_Next.m_State, rig.C().m_StateConstantArray[1].Get());
    rig.Set("Go", false);
    int steps = 0;
    // The limit of ten steps ends the loop if the transition never completes.
    while (!rig.O().m_Completed && steps < 10)
    {
        rig.Step(0.1f);
        ++steps;
        if (!rig.O().m_Completed)
        {
            EXPECT_EQ(rig.O().m_CurrentStateMessage, 28u);
            EXPECT_EQ(rig.O().m_NextStateMessage, 28u);
            // The destination's weight follows the transition's progress directly, without an
            // easing curve.
            EXPECT_NEAR(rig.O().m_Mixers[0].m_NextWeight, rig.M().m_TransitionTime, 1e-6f);
        }
    }
    // The blend takes 0.25 s, so each step adds 0.1 / 0.25 = 0.4. The progress goes 0.4, 0.8 and
    // then past 1 in the third step. The firing step itself added nothing.
    EXPECT_EQ(steps, 3);
    // In the completing step the output still speaks of the state being left, with 26, while the
    // memory already names B as current and A as the exit state.
    EXPECT_EQ(rig.O().m_CurrentStateMessage, 26u);
    EXPECT_EQ(rig.M().m_CurrentStateIndex, 1u);
    EXPECT_EQ(rig.M().m_ExitStateIndex, 0u);
    EXPECT_TRUE(rig.M().m_TransitionCompleted);
    rig.Step(0.1f);
    // The completed flag lasts for one step.
    EXPECT_FALSE(rig.M().m_TransitionCompleted);
    // Only the step after completion moves B from the next slot into the current one, at full
    // weight.
    EXPECT_EQ(rig.O().m_Mixers[0].m_Current.m_State, rig.C().m_StateConstantArray[1].Get());
    EXPECT_EQ(rig.O().m_Mixers[0].m_CurrentWeight, 1.0f);
    EXPECT_EQ(rig.O().m_CurrentStateMessage, 28u);
}

TEST(StateMachineStep, ZeroDurationCompletesInTheStepItStarts)
{
    ControllerStateMachine sm;
    sm.name = "Base";
    sm.states = {ClipState("A", "a"), ClipState("B", "b")};
    sm.states[0].transitions = {On("B", "Go", 0.0f)};
    MachineRig rig({Bool("Go")}, sm, {});
    rig.Step(0.1f);
    rig.Set("Go", true);
    rig.Step(0.1f);
    EXPECT_TRUE(rig.O().m_Completed);
    // The transition started and ended within the step, so it never shows as active from outside.
    EXPECT_FALSE(rig.M().m_TransitionActive);
    EXPECT_EQ(rig.M().m_CurrentStateIndex, 1u);
    EXPECT_TRUE(rig.M().m_TransitionCompleted);
    // Both ends report at once: A its last message, 26, and B its first, 25.
    EXPECT_EQ(rig.O().m_CurrentStateMessage, 26u);
    EXPECT_EQ(rig.O().m_NextStateMessage, 25u);
    // The mixer shows B alone through its next slot. B takes over the current slot one step later.
    EXPECT_EQ(rig.O().m_Mixers[0].m_NextWeight, 1.0f);
    rig.Set("Go", false);
    rig.Step(0.1f);
    EXPECT_FALSE(rig.M().m_TransitionCompleted);
    EXPECT_EQ(rig.O().m_Mixers[0].m_Current.m_State, rig.C().m_StateConstantArray[1].Get());
}

TEST(StateMachineStep, FixedAndNormalizedDurationsGrowTheProgress)
{
    // A fixed duration of 0.5 is in seconds, so a 0.1 s step adds 0.2. A normalized one is a share
    // of the source state: half of 2 s is 1 s, so the step adds 0.1.
    const struct
    {
        bool fixed;
        float perStep;
    } cases[] = {{true, 0.2f}, {false, 0.1f}};
    for (const auto& c : cases)
    {
        ControllerStateMachine sm;
        sm.name = "Base";
        sm.states = {ClipState("A", "long"), ClipState("B", "b")};
        ControllerTransition t = On("B", "Go", 0.5f);
        t.fixedDuration = c.fixed;
        sm.states[0].transitions = {t};
        MachineRig rig({Bool("Go")}, sm, {{"long", 2.0f}});
        rig.Step(0.1f);
        EXPECT_FLOAT_EQ(rig.M().m_CurrentStateDuration, 2.0f);
        rig.Set("Go", true);
        rig.Step(0.1f);
        rig.Set("Go", false);
        ASSERT_TRUE(rig.M().m_TransitionActive);
        // The step that fires leaves the progress at 0, since a transition without an exit time
        // has no overshoot to carry over.
        EXPECT_EQ(rig.M().m_TransitionTime, 0.0f);
        // Three steps reach 0.6 at the most, so the transition is still running at each check.
        for (int i = 1; i <= 3; ++i)
        {
            rig.Step(0.1f);
            EXPECT_NEAR(rig.M().m_TransitionTime, c.perStep * float(i), 1e-5f) << (c.fixed ? "fixed" : "normalized");
        }
    }
}

TEST(StateMachineStep, OrderedInterruptionTestsOnlyHigherPriorities)
{
    // Source state A: four transitions in priority order; any-state list
    // of five.  The running one is A's index 2 or the any-state index 3.
    ControllerStateMachine sm;
    sm.name = "Base";
    sm.states = {ClipState("A", "a"), ClipState("B", "a"), ClipState("C", "a"), ClipState("D", "a"), ClipState("E", "a"),
                 ClipState("F", "a"), ClipState("G", "a"), ClipState("H", "a"), ClipState("I", "a"), ClipState("J", "a")};
    std::vector<databuilder::ControllerParameter> parameters;
    // The p parameters drive A's own transitions and the q parameters the any-state list, the
    // digit being the place in the list.
    for (const char* p : {"p0", "p1", "p2", "p3", "q0", "q1", "q2", "q3", "q4"})
        parameters.push_back(Bool(p));
    const char* local[] = {"B", "C", "D", "E"};
    for (int i = 0; i < 4; ++i)
    {
        // A blend of 5 s is still running when the interrupting parameter is set one step later.
        ControllerTransition t = On(local[i], "p" + std::to_string(i), 5.0f);
        // Source 1 admits the transitions of the state being left.
        t.interruptionSource = 1;
        sm.states[0].transitions.push_back(t);
    }
    const char* any[] = {"F", "G", "H", "I", "J"};
    for (int i = 0; i < 5; ++i)
    {
        ControllerTransition t = On(any[i], "q" + std::to_string(i), 5.0f);
        t.interruptionSource = 1;
        sm.anyStateTransitions.push_back(t);
    }
    struct Case
    {
        const char* start;
        const char* interrupter;
        const char* expected;  // null: not interrupted
    };
    // Only entries ahead of the running transition may replace it, and the whole any-state list
    // ranks ahead of A's own. Against p2, p1 and p0 get through and p3 doesn't, while q4 does
    // despite being last in its list. Against q3, q2 gets through, but q4 and all of A's
    // transitions rank behind it.
    const Case cases[] = {
        {"p2", "p3", nullptr}, {"p2", "p1", "C"}, {"p2", "p0", "B"}, {"p2", "q4", "J"},
        {"q3", "q4", nullptr}, {"q3", "q2", "H"}, {"q3", "p0", nullptr},
    };
    for (const Case& c : cases)
    {
        // Each case gets a rig of its own, as an interruption leaves state behind in the memory.
        MachineRig rig(parameters, sm, {});
        rig.Step(0.1f);
        rig.Set(c.start, true);
        rig.Step(0.1f);
        // With the starting parameter cleared, the interrupter's is the only one set in the step
        // under test.
        rig.Set(c.start, false);
        ASSERT_TRUE(rig.M().m_TransitionActive);
        // Kept because it is the expected target when nothing interrupts, and the expected
        // interrupted state when something does.
        const uint32_t started = rig.M().m_NextStateIndex;
        rig.Set(c.interrupter, true);
        rig.Step(0.1f);
        const std::string what = std::string(c.start) + " then " + c.interrupter;
        if (c.expected == nullptr)
        {
            EXPECT_FALSE(rig.O().m_Interrupted) << what;
            EXPECT_EQ(rig.M().m_NextStateIndex, started) << what;
            EXPECT_FALSE(rig.M().m_InterruptionSnapshot) << what;
        }
        else
        {
            EXPECT_TRUE(rig.O().m_Interrupted) << what;
            EXPECT_EQ(rig.M().m_NextStateIndex, uint32_t(rig.State(c.expected))) << what;
            // The state that was being entered gets its last message, 26, although it never became
            // the current one.
            EXPECT_EQ(rig.O().m_InterruptedStateMessage, 26u) << what;
            EXPECT_EQ(rig.M().m_InterruptedStateIndex, started) << what;
            EXPECT_TRUE(rig.M().m_InterruptionSnapshot) << what;
            // The mixer is told to blend from a snapshot, and to capture it in this same step.
            EXPECT_TRUE(rig.O().m_Mixers[0].m_Snapshot) << what;
            EXPECT_TRUE(rig.O().m_Mixers[0].m_CaptureRequested) << what;
        }
    }
}

TEST(StateMachineStep, InterruptionSourceNoneAndSelfTransitions)
{
    ControllerStateMachine sm;
    sm.name = "Base";
    sm.states = {ClipState("A", "a"), ClipState("B", "a"), ClipState("C", "a")};
    sm.states[0].transitions = {On("B", "Go", 5.0f)};
    // This transition has its condition met while A to B is running, and must still not fire.
    sm.anyStateTransitions = {On("C", "Any", 0.2f)};
    MachineRig rig({Bool("Go"), Bool("Any")}, sm, {});
    rig.Step(0.1f);
    rig.Set("Go", true);
    rig.Step(0.1f);
    rig.Set("Any", true);
    rig.Step(0.1f);
    // The running transition was built without an interruption source, so not even the any-state
    // list can replace it.
    EXPECT_FALSE(rig.O().m_Interrupted);
    EXPECT_EQ(rig.M().m_NextStateIndex, 1u);

    // Interruption by the destination's list: the new transition's source
    // is the state being entered.
    {
        ControllerStateMachine byDestination;
        byDestination.name = "Base";
        byDestination.states = {ClipState("A", "a"), ClipState("B", "a"), ClipState("C", "a")};
        ControllerTransition toB = On("B", "Go", 5.0f);
        toB.interruptionSource = 2;
        // Ordering is switched off, so the priority rule of the previous test doesn't apply.
        toB.orderedInterruption = false;
        byDestination.states[0].transitions = {toB};
        byDestination.states[1].transitions = {On("C", "Any", 5.0f)};
        // A and B both have a transition to C on the same parameter. The target is 2 either way,
        // so only the recorded source state tells which list fired.
        byDestination.states[0].transitions.push_back(On("C", "Any", 5.0f));
        MachineRig destinationRig({Bool("Go"), Bool("Any")}, byDestination, {});
        destinationRig.Step(0.1f);
        destinationRig.Set("Go", true);
        destinationRig.Step(0.1f);
        destinationRig.Set("Go", false);
        destinationRig.Set("Any", true);
        destinationRig.Step(0.1f);
        EXPECT_TRUE(destinationRig.O().m_Interrupted);
        EXPECT_EQ(destinationRig.M().m_NextStateIndex, 2u);
        EXPECT_EQ(destinationRig.M().m_TransitionSourceStateIndex, 1);
        // The interruption changes the target and the source of the transition, but A stays the
        // current state.
        EXPECT_EQ(destinationRig.M().m_CurrentStateIndex, 0u);
    }

    for (bool allowed : {false, true})
    {
        ControllerStateMachine self;
        self.name = "Base";
        self.states = {ClipState("A", "a")};
        ControllerTransition t = On("A", "Go");
        t.canTransitionToSelf = allowed;
        // The destination is the state that owns the transition. With its condition met, the flag
        // alone decides whether it starts.
        self.states[0].transitions = {t};
        MachineRig selfRig({Bool("Go")}, self, {});
        selfRig.Step(0.1f);
        selfRig.Set("Go", true);
        selfRig.Step(0.1f);
        EXPECT_EQ(selfRig.M().m_TransitionActive, allowed);
    }
}

TEST(StateMachineStep, SpeedZeroFreezesTheStateAndItsExitTimes)
{
    ControllerStateMachine sm;
    sm.name = "Base";
    sm.states = {ClipState("A", "a"), ClipState("B", "a")};
    // The state's speed is read from this parameter, so the test can stop and restart it between
    // steps.
    sm.states[0].speedParameter = "Pace";
    ControllerTransition t;
    t.destination = "B";
    t.hasExitTime = true;
    t.exitTime = 0.5f;
    t.duration = 0.5f;
    sm.states[0].transitions = {t};
    MachineRig rig({{"Pace", databuilder::kControllerFloat, 1.0f, 0, false}}, sm, {});
    rig.Step(0.1f);
    rig.SetFloat("Pace", 0.0f);
    // After one step at speed 1 this is 0.1, well short of the exit time of 0.5.
    const float frozen = rig.M().m_CurrentStatePreviousTime;
    for (int i = 0; i < 10; ++i)
        rig.Step(0.1f);
    // The duration is the clip's length divided by the speed, which is infinite at speed 0.
    EXPECT_TRUE(std::isinf(rig.M().m_CurrentStateDuration));
    // Exact equality: ten frozen steps must add nothing at all, not even rounding.
    EXPECT_EQ(rig.M().m_CurrentStatePreviousTime, frozen);
    EXPECT_EQ(rig.O().m_Mixers[0].m_Current.m_NormalizedTime, frozen);
    EXPECT_FALSE(rig.M().m_TransitionActive);
    // At triple speed a step adds 0.3, so the time goes from 0.1 to 0.4 and then to 0.7. The exit
    // time of 0.5 is crossed in the second step.
    rig.SetFloat("Pace", 3.0f);
    rig.Step(0.1f);
    rig.Step(0.1f);
    EXPECT_TRUE(rig.M().m_TransitionActive);
}

TEST(StateMachineStep, CrossFadeDuringATransitionSnapshotsLikeAnInterruption)
{
    ControllerStateMachine sm;
    sm.name = "Base";
    sm.states = {ClipState("A", "a"), ClipState("B", "a"), ClipState("C", "a")};
    sm.states[0].transitions = {On("B", "Go", 5.0f)};
    MachineRig rig({Bool("Go")}, sm, {});
    rig.Step(0.1f);
    rig.Set("Go", true);
    rig.Step(0.1f);
    rig.Set("Go", false);
    ASSERT_TRUE(rig.M().m_TransitionActive);
    rig.go.m_StateID = static_cast<int32_t>(ControllerNameID("C"));
    rig.go.m_TransitionDuration = 0.3f;
    rig.go.m_NormalizedTime = 0.25f;
    // The request is a flag in the machine's memory, while its target and timing are in the goto
    // record. Both have to be set.
    rig.M().m_GotoRequested = true;
    rig.Step(0.1f);
    EXPECT_TRUE(rig.O().m_Interrupted);
    EXPECT_EQ(rig.O().m_InterruptedStateMessage, 26u);
    EXPECT_EQ(rig.O().m_NextStateMessage, 25u);
    EXPECT_TRUE(rig.M().m_InterruptionSnapshot);
    EXPECT_TRUE(rig.M().m_GotoTransitionActive);
    EXPECT_EQ(rig.M().m_NextStateIndex, 2u);
    // B was being entered when the request came, so it counts as the interrupted state and gets
    // the message 26 checked above.
    EXPECT_EQ(rig.M().m_InterruptedStateIndex, 1u);
    // A cross-fade is no transition of the controller, so there is no index to name, and its own
    // flag marks it as running.
    EXPECT_EQ(rig.M().m_TransitionIndex, -1);
    EXPECT_TRUE(rig.O().m_Mixers[0].m_Snapshot);
    EXPECT_TRUE(rig.O().m_Mixers[0].m_CaptureRequested);
    EXPECT_EQ(rig.O().m_Mixers[0].m_Next.m_State, rig.C().m_StateConstantArray[2].Get());

    // A cross-fade to a name no state has stays pending.
    MachineRig pending({Bool("Go")}, sm, {});
    pending.Step(0.1f);
    pending.go.m_StateID = 12345;
    pending.M().m_GotoRequested = true;
    pending.Step(0.1f);
    // The request isn't dropped when its id matches no state, and no transition starts from it.
    EXPECT_TRUE(pending.M().m_GotoRequested);
    EXPECT_FALSE(pending.M().m_TransitionActive);
}

TEST(StateMachineStep, SynchronizedLayerWithoutMotionFadesWithTheTransition)
{
    ControllerDescription d;
    d.parameters = {Bool("Go")};
    ControllerStateMachine sm;
    sm.name = "Base";
    sm.states = {ClipState("A", "a"), ClipState("B", "b")};
    sm.states[0].transitions = {On("B", "Go", 0.5f)};
    sm.states[1].transitions = {On("A", "Go", 0.5f)};
    d.stateMachines = {sm};
    databuilder::ControllerLayer base, upper;
    base.name = "Base Layer";
    base.weight = 1.0f;
    upper.name = "Upper";
    upper.syncedLayer = 0;
    upper.weight = 1.0f;
    // The upper layer follows the base layer's machine but replaces B's clip with none, so it has
    // motion in A only.
    upper.stateClips["B"] = "";
    d.layers = {base, upper};
    memory::ChainedAllocator constantAlloc{4096, kMemAnimation};
    memory::HeapAllocator heap{kMemAnimation};
    const databuilder::CompiledController compiled = databuilder::CompileController(d, constantAlloc);
    ASSERT_NE(compiled.constant, nullptr);
    const StateMachineConstant& c = *compiled.constant->m_StateMachineArray[0];
    // One machine drives both layers, so its outputs and weights have an entry for each.
    ASSERT_EQ(c.m_SynchronizedLayerCount, 2u);
    ControllerMemory* memory = CreateControllerMemory(*compiled.constant, heap);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*compiled.constant, GetStateMachineRecords(), heap);
    AttachStateMachineWorkspaces(*compiled.constant, *workspace);
    StateMachineMemory& m = *memory->m_StateMachineMemory[0];
    StateMachineOutput& out = *workspace->m_StateMachineOutput[0];
    StateMachineWorkspace& ws = *workspace->m_StateMachineWorkspace[0];
    // All clips last 1 s here, so a transition of 0.5 takes 0.5 s and a step of 0.1 s adds 0.2.
    std::vector<float> lengths(compiled.clips.size(), 1.0f);
    AnimationSetBindings clips{};
    clips.m_ClipCount = static_cast<uint32_t>(lengths.size());
    clips.m_Clips = lengths.data();
    GotoStateInfo go{};
    StateMachineInput in;
    in.m_Clips = &clips;
    in.m_ClipLength = &StateMachineTestClipLength;
    in.m_Values = memory->m_Values.Get();
    in.m_Goto = &go;

    PrepareStateMachine(c, in, out, m, ws);
    // Preparation puts both layers at full weight, since both have motion in the starting state A.
    EXPECT_EQ(m.m_SynchronizedLayerAutoWeightArray[0], 1.0f);
    EXPECT_EQ(m.m_SynchronizedLayerAutoWeightArray[1], 1.0f);
    EXPECT_EQ(CountActiveStateInputs(out.m_Mixers[1], true), 1u);

    in.m_DeltaTime = 0.1f;
    EvaluateStateMachine(c, in, out, m, ws);
    // Go is the only bool parameter, so it has index 0.
    in.m_Values->m_BoolValues[0] = 1;
    // This step only fires the transition. The next one brings the progress to 0.2.
    EvaluateStateMachine(c, in, out, m, ws);
    in.m_Values->m_BoolValues[0] = 0;
    ASSERT_TRUE(m.m_TransitionActive);
    EvaluateStateMachine(c, in, out, m, ws);
    EXPECT_NEAR(m.m_TransitionTime, 0.2f, 1e-5f);
    // The layer with motion in both states mixes; the other keeps showing
    // the current state and fades as a whole.
    EXPECT_NEAR(out.m_Mixers[0].m_NextWeight, 0.2f, 1e-5f);
    EXPECT_NEAR(m.m_SynchronizedLayerAutoWeightArray[0], 1.0f, 1e-6f);
    // Mixing towards a state without motion is left out: the upper mixer stays on A in full, and
    // the layer's own weight drops to 1 - 0.2 = 0.8 instead.
    EXPECT_EQ(out.m_Mixers[1].m_NextWeight, 0.0f);
    EXPECT_EQ(out.m_Mixers[1].m_CurrentWeight, 1.0f);
    EXPECT_NEAR(m.m_SynchronizedLayerAutoWeightArray[1], 0.8f, 1e-5f);
    // Four more steps take the progress from 0.2 through 0.4, 0.6 and 0.8 to the end.
    for (int i = 0; i < 4; ++i)
        EvaluateStateMachine(c, in, out, m, ws);
    EXPECT_EQ(m.m_CurrentStateIndex, 1u);
    EvaluateStateMachine(c, in, out, m, ws);
    // In B alone the upper layer has nothing to show, so its weight is 0.
    EXPECT_EQ(m.m_SynchronizedLayerAutoWeightArray[1], 0.0f);

    // Back to A: the motionless layer now fades in while its next slot
    // shows A alone.
    in.m_Values->m_BoolValues[0] = 1;
    EvaluateStateMachine(c, in, out, m, ws);
    in.m_Values->m_BoolValues[0] = 0;
    EvaluateStateMachine(c, in, out, m, ws);
    // The mirror image of the way out: the layer's weight grows with the progress, 0.2 after one
    // step.
    EXPECT_NEAR(m.m_SynchronizedLayerAutoWeightArray[1], 0.2f, 1e-5f);
    EXPECT_EQ(out.m_Mixers[1].m_NextWeight, 1.0f);

    // There is no rig here, so the test itself returns the workspace and the memory to the heap.
    DestroyControllerWorkspace(workspace, GetStateMachineRecords(), heap);
    DestroyControllerMemory(memory, heap);
}

TEST(StateMachineStep, ExitOvershootCarriesIntoTheDestinationInItsDirection)
{
    const struct
    {
        float direction;
        float start;
    } cases[] = {{1.0f, 0.6f}, {-1.0f, 0.4f}};
    for (const auto& c : cases)
    {
        ControllerStateMachine sm;
        sm.name = "Base";
        sm.states = {ClipState("A", "a"), ClipState("B", "b")};
        // The destination's speed comes from the parameter, so -1 makes B run backwards.
        sm.states[1].speedParameter = "Direction";
        ControllerTransition t;
        t.destination = "B";
        t.hasExitTime = true;
        t.exitTime = 0.5f;
        t.offset = 0.5f;
        t.duration = 0.5f;
        sm.states[0].transitions = {t};
        MachineRig rig({{"Direction", databuilder::kControllerFloat, c.direction, 0, false}}, sm, {});
        rig.Step(0.2f);
        rig.Step(0.2f);
        // Two steps bring A to 0.4, still below the exit time of 0.5. The third reaches 0.6 and
        // crosses it with 0.1 to spare.
        EXPECT_FALSE(rig.M().m_TransitionActive);
        rig.Step(0.2f);
        ASSERT_TRUE(rig.M().m_TransitionActive);
        EXPECT_NEAR(rig.M().m_TransitionStartTime, 0.5f, 1e-6f);
        // B starts at its offset of 0.5, moved by the overshoot of 0.1 in the direction it plays:
        // 0.6 forwards and 0.4 backwards.
        EXPECT_NEAR(rig.M().m_NextStatePreviousTime, c.start, 1e-5f) << "direction " << c.direction;
        // The overshoot (0.1 of A's 1 s loop) also advances the blend.
        EXPECT_NEAR(rig.M().m_TransitionTime, 0.2f, 1e-5f);
        EXPECT_EQ(rig.go.m_DenormalizedTimeOffset, 0.0f);
    }
}

TEST(StateMachineStep, FiringConsumesTriggersAndEmptyMachinesOnlyZeroWeights)
{
    ControllerStateMachine sm;
    sm.name = "Base";
    sm.states = {ClipState("A", "a"), ClipState("B", "b")};
    ControllerTransition t;
    t.destination = "B";
    // Both conditions must hold, so the trigger alone can't fire the transition.
    t.conditions = {{1, "Fire", 0.0f}, {1, "Armed", 0.0f}};
    t.duration = 0.5f;
    sm.states[0].transitions = {t};
    MachineRig rig({{"Fire", databuilder::kControllerTrigger, 0.0f, 0, false}, Bool("Armed")}, sm, {});
    rig.Step(0.1f);
    rig.Set("Fire", true);
    rig.Step(0.1f);
    EXPECT_FALSE(rig.M().m_TransitionActive);
    // A trigger whose transition didn't fire must stay unconsumed, or it would be lost before
    // Armed is set.
    EXPECT_EQ(rig.workspace->m_ConsumedTriggers[rig.Parameter("Fire").m_Index], 0);
    rig.Set("Armed", true);
    rig.Step(0.1f);
    EXPECT_TRUE(rig.M().m_TransitionActive);
    EXPECT_EQ(rig.workspace->m_ConsumedTriggers[rig.Parameter("Fire").m_Index], 1);
    // Armed had a share in firing the transition too, but it is a bool, and only triggers are
    // consumed.
    EXPECT_EQ(rig.workspace->m_ConsumedTriggers[rig.Parameter("Armed").m_Index], 0);

    memory::HeapAllocator heap{kMemAnimation};
    // A constant with its defaults has no states. Two layers are declared so that there are
    // weights to reset.
    StateMachineConstant empty;
    empty.m_SynchronizedLayerCount = 2;
    StateMachineMemory* m = CreateStateMachineMemory(empty, heap);
    StateMachineOutput* out = CreateStateMachineOutput(empty, 0, heap);
    StateMachineWorkspace* ws = CreateStateMachineWorkspace(empty, 0, heap);
    // The weights start at 1 so that the zeros below can only come from the step.
    m->m_SynchronizedLayerAutoWeightArray[0] = m->m_SynchronizedLayerAutoWeightArray[1] = 1.0f;
    StateMachineInput in;
    in.m_DeltaTime = 0.1f;
    in.m_FirstEval = 1;
    EvaluateStateMachine(empty, in, *out, *m, *ws);
    EXPECT_EQ(m->m_SynchronizedLayerAutoWeightArray[0], 0.0f);
    EXPECT_EQ(m->m_SynchronizedLayerAutoWeightArray[1], 0.0f);
    // Without states both slots report 128, the same as an unused next slot elsewhere.
    EXPECT_EQ(out->m_CurrentStateMessage, 128u);
    EXPECT_EQ(out->m_NextStateMessage, 128u);
    DestroyStateMachineWorkspace(ws, heap);
    DestroyStateMachineOutput(out, heap);
    DestroyStateMachineMemory(m, heap);
}

TEST(StateMachineStep, MirrorCycleOffsetAndTimeParametersReachTheSlot)
{
    ControllerStateMachine sm;
    sm.name = "Base";
    ControllerState driven = ClipState("Driven", "a");
    driven.mirrorParameter = "Flip";
    driven.cycleOffsetParameter = "Phase";
    driven.timeParameter = "Clock";
    driven.cycleOffset = 0.25f;
    ControllerState plain = ClipState("Plain", "a");
    plain.mirror = true;
    plain.cycleOffset = 0.5f;
    // This state has no clip and writes no defaults, the combination that makes a slot show its
    // pose input.
    ControllerState still;
    still.name = "Still";
    still.writeDefaults = false;
    sm.states = {driven, plain, still};
    // Zero durations let each change complete in the step that fires it. One more step then puts
    // the new state into the current slot.
    sm.states[0].transitions = {On("Plain", "ToPlain", 0.0f)};
    sm.states[1].transitions = {On("Still", "ToStill", 0.0f)};
    MachineRig rig({Bool("Flip"), {"Phase", databuilder::kControllerFloat, 1.5f, 0, false}, {"Clock", databuilder::kControllerFloat, 0.3f, 0, false},
                    Bool("ToPlain"), Bool("ToStill")},
                   sm, {});
    rig.Set("Flip", true);
    PrepareStateMachine(rig.C(), rig.input, rig.O(), rig.M(), rig.W());
    rig.Step(0.1f);
    // A reference into the workspace. Later steps overwrite the slot, so everything about the
    // first state is checked before the next step.
    const StateMachineSlot& current = rig.O().m_Mixers[0].m_Current;
    EXPECT_TRUE(current.m_Mirror);
    // The parameter holds 1.5, and the slot's offset is capped at 1.
    EXPECT_EQ(current.m_CycleOffset, 1.0f);
    EXPECT_TRUE(current.m_HasTimeParameter);
    // The time parameter supplies the value to sample at, while the state's own normalized time
    // keeps running, as the next check shows.
    EXPECT_FLOAT_EQ(current.m_TimeValue, 0.3f);
    EXPECT_NEAR(current.m_NormalizedTime, 0.1f, 1e-6f);
    EXPECT_FALSE(current.m_PoseInput);

    rig.Set("ToPlain", true);
    rig.Step(0.1f);
    rig.Set("ToPlain", false);
    rig.Step(0.1f);
    ASSERT_EQ(rig.M().m_CurrentStateIndex, 1u);
    const StateMachineSlot& plainSlot = rig.O().m_Mixers[0].m_Current;
    EXPECT_TRUE(plainSlot.m_Mirror);
    EXPECT_EQ(plainSlot.m_CycleOffset, 0.5f);
    EXPECT_FALSE(plainSlot.m_HasTimeParameter);
    // Without a time parameter the two times are the same.
    EXPECT_EQ(plainSlot.m_TimeValue, plainSlot.m_NormalizedTime);

    // A state without motion that writes no defaults shows its pose input.
    rig.Set("ToStill", true);
    rig.Step(0.1f);
    rig.Set("ToStill", false);
    rig.Step(0.1f);
    ASSERT_EQ(rig.M().m_CurrentStateIndex, 2u);
    EXPECT_TRUE(rig.O().m_Mixers[0].m_Current.m_PoseInput);
    EXPECT_TRUE(rig.O().m_DefaultValues);
    // A layer whose current state has no motion has no weight, as with the synchronized layer
    // above.
    EXPECT_EQ(rig.M().m_SynchronizedLayerAutoWeightArray[0], 0.0f);
}

TEST(StateMachineStep, BlendTreeStatesWeighTheirClipsByTheParameter)
{
    // Two float parameters so the tree's parameter is not the first one.
    ControllerStateMachine sm;
    ControllerState walk;
    walk.name = "Walk";
    walk.loop = true;
    walk.blendParameter = "Speed";
    // The second number of each child is its place on the Speed axis. At 0.25 the value lies
    // halfway between slow at 0 and mid at 0.5, so each weighs 0.5 and the duration is 0.5 * 2 +
    // 0.5 * 1 = 1.5. At 0.75 mid and fast give 0.5 * 1 + 0.5 * 0.5 = 0.75.
    walk.blendChildren = {{"slow", 0.0f, 1.0f}, {"mid", 0.5f, 1.0f}, {"fast", 1.0f, 1.0f}};
    sm.states = {walk};
    sm.defaultState = "Walk";
    MachineRig rig({{"Lean", databuilder::kControllerFloat, 0.0f, 0, false}, {"Speed", databuilder::kControllerFloat, 0.0f, 0, false}}, sm,
                   {{"slow", 2.0f}, {"mid", 1.0f}, {"fast", 0.5f}});
    struct Case
    {
        float speed;
        // Differs from the speed in every case, so a tree that read Lean by mistake would give
        // other weights.
        float lean;
        std::map<std::string, float> weights;
        float duration;
    } cases[] = {
        {0.25f, 0.9f, {{"slow", 0.5f}, {"mid", 0.5f}}, 1.5f},
        {0.75f, 0.1f, {{"mid", 0.5f}, {"fast", 0.5f}}, 0.75f},
        {1.0f, 0.0f, {{"fast", 1.0f}}, 0.5f},
    };
    for (const Case& c : cases)
    {
        rig.SetFloat("Speed", c.speed);
        rig.SetFloat("Lean", c.lean);
        rig.Step(0.1f);
        const StateMachineSlot& slot = rig.O().m_Mixers[0].m_Current;
        ASSERT_NE(slot.m_Leaves, nullptr);
        std::map<std::string, float> got;
        // Only leaves with weight are counted. At speed 1 that is fast alone, without entries of 0
        // for the other two.
        for (uint32_t i = 0; i < slot.m_WeightedLeafCount; ++i)
        {
            const BlendTreeLeafInfo& leaf = slot.m_Leaves->m_LeafInfoArray[i];
            // Stops the test before the index is used on the clip names below.
            ASSERT_LT(leaf.m_ClipIndex, rig.compiled.clips.size());
            got[rig.compiled.clips[leaf.m_ClipIndex]] = leaf.m_Weight;
        }
        // Compared before the lookups, because reading a missing clip through the map's operator
        // would add it with a weight of 0.
        EXPECT_EQ(got.size(), c.weights.size()) << c.speed;
        for (const auto& [clip, weight] : c.weights)
            EXPECT_NEAR(got[clip], weight, 1e-6f) << c.speed << " " << clip;
        EXPECT_NEAR(slot.m_Duration, c.duration, 1e-5f) << c.speed;
    }
}

// The controller playable evaluated on the playable rig: its state machine
// step positions the clip playables, and the passes sample them.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/kinema/controller.h"
#include "tests/Runtime/Animation/Director/AnimationPlayableTestSupport.h"
#include "tools/databuilder/ControllerAssets.h"

namespace animplaytest
{
namespace
{
// A plays f0 from 0 to 1 over a second, B holds it at 10; the trigger "Go"
// crosses from A to B in half a second.
databuilder::ControllerDescription CrossingController()
{
    using namespace databuilder;
    ControllerDescription d;
    // Each entry gives a name, a type and then the float, integer and boolean defaults, of which
    // the type picks one. "Speed" controls no transition; one of the tests below drives it from a
    // clip curve.
    d.parameters = {{"Go", kControllerTrigger, 0.0f, 0, false}, {"Speed", kControllerFloat, 0.0f, 0, false}};
    ControllerStateMachine sm;
    sm.name = "Base";
    ControllerState a;
    a.name = "A";
    a.clip = "a";
    a.loop = true;
    ControllerTransition go;
    go.destination = "B";
    go.conditions = {{1, "Go", 0.0f}};
    go.duration = 0.5f;
    go.fixedDuration = true;
    a.transitions = {go};
    ControllerState b;
    b.name = "B";
    b.clip = "b";
    b.loop = true;
    // The states are copied into the machine, and the machine into the description, so each must
    // be complete by then. Later changes have to go through the description, as
    // InterruptedController does.
    sm.states = {a, b};
    sm.defaultState = "A";
    d.stateMachines = {sm};
    ControllerLayer layer;
    layer.name = "Base Layer";
    layer.weight = 1.0f;
    d.layers = {layer};
    return d;
}

// A to B as above but over a second, B to C on "Again" interrupting A to B
// from B's side.
databuilder::ControllerDescription InterruptedController()
{
    using namespace databuilder;
    ControllerDescription d = CrossingController();
    d.parameters.push_back({"Again", kControllerTrigger, 0.0f, 0, false});
    ControllerStateMachine& sm = d.stateMachines[0];
    // While A to B runs, B's own transitions may interrupt it. That lets "Again" start B to C
    // before B has become the current state.
    sm.states[0].transitions[0].interruptionSource = kinema::kInterruptionSourceDestination;
    sm.states[0].transitions[0].duration = 1.0f;
    sm.states[0].transitions[0].orderedInterruption = false;
    ControllerTransition again;
    again.destination = "C";
    again.conditions = {{1, "Again", 0.0f}};
    again.duration = 0.5f;
    again.fixedDuration = true;
    sm.states[1].transitions = {again};
    ControllerState c;
    c.name = "C";
    c.clip = "c";
    c.loop = true;
    // C goes last so that indices 0 and 1 still mean A and B. The transition can name C earlier
    // because destinations are plain names until the description is compiled.
    sm.states.push_back(c);
    return d;
}

// Compiles the description with the controller's own allocator and hands the result over. Each
// clip name it uses must be a key of the map, since a missing one would be looked up as a null
// pointer. The caller owns the controller and destroys it after the rig.
AnimatorController* MakeRigController(Rig& rig, const databuilder::ControllerDescription& description, std::map<std::string, AnimationClip*>& clips)
{
    AnimatorController* c =
        static_cast<AnimatorController*>(Object::Produce(TypeOf<AnimatorController>(), TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
    databuilder::CompiledController compiled = databuilder::CompileController(description, c->GetAllocator());
    c->SetController(compiled.constant, 4096);
    // The references are added in the compiled list's order, as the compiled constant knows the
    // clips by their place in it. Waking the controller comes last, when the constant and the
    // clips are both in place.
    for (const std::string& name : compiled.clips)
    {
        PPtr<AnimationClip> ref;
        ref.m_InstanceID = clips[name]->GetInstanceID();
        c->GetAnimationClipsForWrite().push_back(ref);
    }
    c->AwakeFromLoad(0);
    (void)rig;
    return c;
}

// One animator frame on the rig: the step, the pose captures it asked for,
// then both passes.
void StepAndEvaluate(Rig& rig, AnimatorControllerPlayable& p, float delta)
{
    p.UpdateControllerStateMachines(delta);
    // The rig's result still holds the previous frame's pose at this point, which is what a
    // snapshot has to capture. After the evaluation below it would hold the new frame instead.
    if (p.IsStateChanged())
        p.InitializePose(rig.constant, rig.result);
    rig.Evaluate(p);
}
}  // namespace

TEST(AnimatorControllerEvaluation, AnInterruptedTransitionBlendsFromItsCapturedPose)
{
    // Declared outside the inner block so that the rig, whose graph holds the playable using the
    // controller, is gone before the controller is destroyed.
    AnimatorController* c = nullptr;
    {
        Rig rig(2, 0);
        std::map<std::string, AnimationClip*> clips = {{"a", rig.MakeClip({{0, {0.0f, 1.0f}}}, 1.0f, true)},
                                                       {"b", rig.MakeClip({{0, {10.0f, 10.0f}}}, 1.0f, true)},
                                                       {"c", rig.MakeClip({{0, {20.0f, 20.0f}}}, 1.0f, true)}};
        c = MakeRigController(rig, InterruptedController(), clips);
        AnimatorControllerPlayable* p = CreateAnimationPlayable<AnimatorControllerPlayable>(*rig.graph);
        p->SetController(c);
        StepAndEvaluate(rig, *p, 0.25f);
        p->SetTrigger(databuilder::ControllerNameID("Go"));
        // The step that sees the trigger starts the crossing at progress 0, and the following one
        // brings it to 0.25 of a second. A stands at 0.75 by then, so the blend is 0.5625 + 2.5 =
        // 3.0625.
        StepAndEvaluate(rig, *p, 0.25f);
        StepAndEvaluate(rig, *p, 0.25f);
        // A quarter into the crossing: A at 0.75 s, B at 10.
        const float quarter = 0.75f * 0.75f + 0.25f * 10.0f;
        EXPECT_NEAR(rig.Float(0), quarter, 1e-3f);

        p->SetTrigger(databuilder::ControllerNameID("Again"));
        // The interruption also starts at progress 0, so the output is the captured 3.0625 in
        // full. The next quarter second is half of the new transition: 1.53125 + 10 = 11.53125.
        StepAndEvaluate(rig, *p, 0.25f);
        AnimationStateMachineMixerPlayable* mixer = p->GetStateMachineMixer(0, 0);
        ASSERT_TRUE(p->GetControllerMemory()->m_StateMachineMemory[0]->m_InterruptionSnapshot);
        EXPECT_EQ(mixer->m_SnapshotPort, 0) << "the mixer shows the captured pose";
        EXPECT_NEAR(rig.Float(0), quarter, 1e-3f) << "the blend is frozen where it was";
        StepAndEvaluate(rig, *p, 0.25f);
        EXPECT_NEAR(rig.Float(0), 0.5f * quarter + 0.5f * 20.0f, 1e-3f);
        StepAndEvaluate(rig, *p, 0.5f);
        StepAndEvaluate(rig, *p, 0.1f);
        EXPECT_FALSE(p->IsInTransition(0));
        EXPECT_NE(mixer->m_SnapshotPort, 0) << "completion leaves snapshot form";
        EXPECT_NEAR(rig.Float(0), 20.0f, 1e-4f);
    }
    DestroySingleObject(c);
}

TEST(AnimatorControllerEvaluation, TheCurrentStateIsSampledAndATransitionBlendsBothStates)
{
    AnimatorController* c =
        static_cast<AnimatorController*>(Object::Produce(TypeOf<AnimatorController>(), TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
    {
        Rig rig(3, 0);
        // A also drives the parameter "Speed" through f1.
        std::map<std::string, AnimationClip*> clips = {{"a", rig.MakeClip({{0, {0.0f, 1.0f}}, {1, {0.0f, 2.0f}}}, 1.0f, true)},
                                                       {"b", rig.MakeClip({{0, {10.0f, 10.0f}}}, 1.0f, true)}};
        // Ties the parameter's id to value index 1, the f1 curve of clip A. The rig's constant
        // keeps a bare pointer to this entry, and it is filled in before the first evaluation so
        // that the playable's memory is built with it.
        const AnimationGenericBindingEntry speedCurve = {databuilder::ControllerNameID("Speed"), kAnimationFloatValue, 1};
        rig.constant.parameterCurveBindings = &speedCurve;
        rig.constant.parameterCurveBindingCount = 1;
        rig.AddEvent(clips["a"], 0.9f, "LateInA");
        rig.AddEvent(clips["b"], 0.1f, "EarlyInB");
        databuilder::CompiledController compiled = databuilder::CompileController(CrossingController(), c->GetAllocator());
        c->SetController(compiled.constant, 4096);
        for (const std::string& name : compiled.clips)
        {
            PPtr<AnimationClip> ref;
            ref.m_InstanceID = clips[name]->GetInstanceID();
            c->GetAnimationClipsForWrite().push_back(ref);
        }
        c->AwakeFromLoad(0);

        AnimatorControllerPlayable* p = CreateAnimationPlayable<AnimatorControllerPlayable>(*rig.graph);
        p->SetController(c);
        // At 0.25 s clip A gives f0 = 0.25 and f1 = 0.5. The second number has to show up in
        // "Speed", and from then on the setter is refused.
        p->UpdateControllerStateMachines(0.25f);
        rig.Evaluate(*p);
        EXPECT_NEAR(rig.Float(0), 0.25f, 1e-4f);
        EXPECT_EQ(rig.Float(2), 102.0f) << "an unanimated value keeps its default";
        float speed = 0.0f;
        EXPECT_EQ(p->GetFloat(databuilder::ControllerNameID("Speed"), speed), kParameterOK);
        EXPECT_NEAR(speed, 0.5f, 1e-4f) << "the curve's value reaches the parameter";
        EXPECT_EQ(p->SetFloat(databuilder::ControllerNameID("Speed"), 3.0f), kParameterIsControlledByCurve);

        p->SetTrigger(databuilder::ControllerNameID("Go"));
        // The first step fires the transition and the second moves it 0.25 s into its 0.5 s. A has
        // reached 0.75 and B holds 10, which gives 0.375 + 5 = 5.375.
        p->UpdateControllerStateMachines(0.25f);
        p->UpdateControllerStateMachines(0.25f);
        ASSERT_TRUE(p->IsInTransition(0));
        rig.Evaluate(*p);
        // Halfway: A at 0.75 s and B at 10, half each.
        EXPECT_NEAR(rig.Float(0), 0.5f * 0.75f + 0.5f * 10.0f, 1e-3f);

        // Events come from both states' clips at the states' weights.
        dynamic_array<AnimationEventRecord> events(kMemTempAlloc);
        p->CollectAnimationEvents(events, 1.0f);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].clip, clips["a"]);
        EXPECT_NEAR(events[0].weight, 0.5f, 1e-4f);
        // The full path is made of the state machine's name and the state's name; the layer's
        // name, "Base Layer", has no part in it.
        EXPECT_EQ(events[0].state.fullPathHash, databuilder::ControllerNameID("Base.A"));
        EXPECT_EQ(events[1].clip, clips["b"]);
        EXPECT_NEAR(events[1].weight, 0.5f, 1e-4f);
        EXPECT_EQ(events[1].state.fullPathHash, databuilder::ControllerNameID("Base.B"));
        events.clear();
        p->CollectAnimationEvents(events, 0.0f);
        EXPECT_TRUE(events.empty()) << "at no weight, states that only update collect nothing";

        // More than the quarter second still left, so the transition completes within this step
        // and B alone is sampled.
        p->UpdateControllerStateMachines(0.5f);
        ASSERT_FALSE(p->IsInTransition(0));
        rig.Evaluate(*p);
        EXPECT_NEAR(rig.Float(0), 10.0f, 1e-4f);
    }
    DestroySingleObject(c);
}
}  // namespace animplaytest

// The controller playable on a real graph over a compiled controller asset
// with real clips, and its behaviours as real scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/kinema/controller.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tools/databuilder/ControllerAssets.h"

namespace ctrlplaytest
{
// The controller whose behaviour list ResettingBehaviour empties. While it is null that script's
// Awake has no effect, which lets a test add the script to a game object first and arm it later.
AnimatorController* g_ResetOnAwake = nullptr;
// The calls of every test script in the order they happened. The scripts share this one list, so
// it is cleared between the parts of a test as well as in SetUp.
std::vector<std::string> g_StateCalls;

// The managed layouts of the state information and the playable handle.
struct StateInfoValue
{
    int32_t m_Name;
    int32_t m_Path;
    // Ids are signed in this layout but unsigned in the C++ tests, so the scripts cast them back
    // before recording. Otherwise an id of 3000000000 would be recorded as -1294967296 and match
    // nothing.
    int32_t m_FullPath;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_Tag;
    int32_t m_Loop;
    ZERUZ_STRUCT(StateInfoValue, "Game.dll", "Game", "TestStateInfo", false)
    {
        b.Field("m_Name", &StateInfoValue::m_Name, rt::kFieldPrivate)
            .Field("m_Path", &StateInfoValue::m_Path, rt::kFieldPrivate)
            .Field("m_FullPath", &StateInfoValue::m_FullPath, rt::kFieldPrivate)
            .Field("m_NormalizedTime", &StateInfoValue::m_NormalizedTime, rt::kFieldPrivate)
            .Field("m_Length", &StateInfoValue::m_Length, rt::kFieldPrivate)
            .Field("m_Speed", &StateInfoValue::m_Speed, rt::kFieldPrivate)
            .Field("m_SpeedMultiplier", &StateInfoValue::m_SpeedMultiplier, rt::kFieldPrivate)
            .Field("m_Tag", &StateInfoValue::m_Tag, rt::kFieldPrivate)
            .Field("m_Loop", &StateInfoValue::m_Loop, rt::kFieldPrivate);
    }
};

// Mirrors the pair inside a playable's handle: the node's address and its version. The recorded
// text "node:version" is compared with the handle of the playable that sent the message.
struct HandleValue
{
    void* m_Handle;
    uint32_t m_Version;
    ZERUZ_STRUCT(HandleValue, "Game.dll", "Game", "TestControllerHandle", false)
    {
        b.Field("m_Handle", &HandleValue::m_Handle, rt::kFieldPrivate).Field("m_Version", &HandleValue::m_Version, rt::kFieldPrivate);
    }
};

// Takes the controller handle as a fourth parameter.
struct FourParameterBehaviour : ZeruzEngine::MonoBehaviour
{
    // Records each argument it is given, so one string comparison shows whether the animator, the
    // state, the layer and the handle arrived in their proper places.
    void OnStateEnter(rt::Ref<ZeruzEngine::Object> animator, StateInfoValue info, int32_t layer, HandleValue handle)
    {
        g_StateCalls.push_back("four(" + std::string(animator.Get() != nullptr ? "animator" : "null") + "," + std::to_string(uint32_t(info.m_FullPath)) +
                               "," + std::to_string(layer) + "," + std::to_string(reinterpret_cast<uintptr_t>(handle.m_Handle)) + ":" +
                               std::to_string(handle.m_Version) + ")");
    }
    ZERUZ_CLASS(FourParameterBehaviour, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "FourParameterBehaviour")
    {
        b.Method<&FourParameterBehaviour::OnStateEnter>("OnStateEnter");
    }
};

struct ThreeParameterBehaviour : ZeruzEngine::MonoBehaviour
{
    // Takes the same message as the four-parameter script but without the handle. Having both on
    // one state shows that the sender adapts the argument list to each method.
    void OnStateEnter(rt::Ref<ZeruzEngine::Object>, StateInfoValue info, int32_t layer)
    {
        g_StateCalls.push_back("three(" + std::to_string(uint32_t(info.m_FullPath)) + "," + std::to_string(layer) + ")");
    }
    // A state machine message carries the path id of the machine in place of the state
    // information.
    void OnStateMachineEnter(rt::Ref<ZeruzEngine::Object>, int32_t path) { g_StateCalls.push_back("machine(" + std::to_string(uint32_t(path)) + ")"); }
    ZERUZ_CLASS(ThreeParameterBehaviour, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "ThreeParameterBehaviour")
    {
        b.Method<&ThreeParameterBehaviour::OnStateEnter>("OnStateEnter").Method<&ThreeParameterBehaviour::OnStateMachineEnter>("OnStateMachineEnter");
    }
};

// Runs the test's action on "OnStateUpdate", then records.
std::function<void()> g_OnStateUpdate;
struct UpdatingBehaviour : ZeruzEngine::MonoBehaviour
{
    void OnStateUpdate(rt::Ref<ZeruzEngine::Object>, StateInfoValue, int32_t)
    {
        // The action runs before the record is made, so the call that ends the animator still
        // appears in the list, and what is missing afterwards is the next script's call.
        if (g_OnStateUpdate)
            g_OnStateUpdate();
        g_StateCalls.push_back("update");
    }
    ZERUZ_CLASS(UpdatingBehaviour, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "UpdatingBehaviour")
    {
        b.Method<&UpdatingBehaviour::OnStateUpdate>("OnStateUpdate");
    }
};

// Its Awake empties the controller's behaviour list, as a reset does.
struct ResettingBehaviour : ZeruzEngine::MonoBehaviour
{
    void Awake()
    {
        if (g_ResetOnAwake != nullptr)
            g_ResetOnAwake->GetStateMachineBehavioursForWrite().clear();
    }
    ZERUZ_CLASS(ResettingBehaviour, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "ResettingBehaviour") { b.Method<&ResettingBehaviour::Awake>("Awake"); }
};

// The object belongs to the caller. The fixture collects what it makes in its objects list and
// destroys it in TearDown.
template<class T>
T* ProduceTestObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

AnimationClip* MakeLinearClip(const char* path, float length, float from, float to)
{
    AnimationClip* clip = ProduceTestObject<AnimationClip>();
    // When both tangents equal the slope between the keys, the curve is a straight line, so a
    // value can be read off the time: from 0 to 1 over one second, time 0.3 gives 0.3. The length
    // must not be zero.
    const float slope = (to - from) / length;
    Keyframe a(0.0f, from), b(length, to);
    a.inSlope = a.outSlope = b.inSlope = b.outSlope = slope;
    Keyframe keys[2] = {a, b};
    AnimationCurve curve;
    curve.Assign(keys, 2);
    clip->AddFloatCurve(curve, path, TypeOf<NamedObject>(), "m_Value");
    // The loop and stop time settings are made before BuildRuntimeClip, which is the last step and
    // produces the clip data used for playing.
    clip->GetSettings().loopTime = true;
    clip->GetSettings().stopTime = length;
    clip->BuildRuntimeClip();
    return clip;
}

// Idle and Run on the base layer (Run after the trigger "Go", over a
// quarter of a second), Wave alone on the "Upper" layer at weight 0.5.
databuilder::ControllerDescription TwoLayerController()
{
    using namespace databuilder;
    ControllerDescription d;
    // The defaults differ from zero and false where a test reads them back: 0.5, 3 and true sit in
    // the float, integer and boolean places of their entries. A read that missed its parameter
    // would therefore be noticed.
    d.parameters = {{"Speed", kControllerFloat, 0.5f, 0, false},
                    {"Count", kControllerInt, 0.0f, 3, false},
                    {"Flag", kControllerBool, 0.0f, 0, true},
                    {"Go", kControllerTrigger, 0.0f, 0, false}};
    ControllerStateMachine base;
    base.name = "Base";
    ControllerState idle;
    idle.name = "Idle";
    idle.clip = "idle";
    idle.loop = true;
    ControllerTransition go;
    go.destination = "Run";
    go.conditions = {{1, "Go", 0.0f}};
    go.duration = 0.25f;
    go.fixedDuration = true;
    idle.transitions = {go};
    ControllerState run;
    run.name = "Run";
    run.clip = "run";
    run.loop = true;
    base.states = {idle, run};
    base.defaultState = "Idle";
    ControllerStateMachine upper;
    upper.name = "Upper";
    ControllerState wave;
    wave.name = "Wave";
    // Unlike the two base states, this one is not marked as looping. The clips made by
    // MakeLinearClip have looping switched on in their own settings regardless.
    wave.clip = "wave";
    upper.states = {wave};
    upper.defaultState = "Wave";
    d.stateMachines = {base, upper};
    ControllerLayer baseLayer;
    baseLayer.name = "Base Layer";
    // Deliberately not 1: the tests expect layer 0 to weigh 1 whatever is stored, and a stored 1
    // could not show that.
    baseLayer.weight = 0.25f;
    ControllerLayer upperLayer;
    upperLayer.name = "Upper";
    // An index into the description's state machines. The base layer leaves it at its default and
    // gets the first one.
    upperLayer.stateMachine = 1;
    upperLayer.weight = 0.5f;
    d.layers = {baseLayer, upperLayer};
    return d;
}

// The same naming function as the builder's, so the ids match those in the compiled controller. A
// state is addressed by machine and state name together, as in "Base.Idle".
uint32_t ID(const char* name)
{
    return databuilder::ControllerNameID(name);
}

class ControllerPlayable : public testing::Test
{
protected:
    // The globals outlive a single test and are reset here, before a graph exists whose scripts
    // could use them. The world is reset first, so the graph is made in a fresh one.
    void SetUp() override
    {
        behaviourtest::ResetWorld();
        RegisterStateMachineBehaviourMethods();
        g_StateCalls.clear();
        g_ResetOnAwake = nullptr;
        g_OnStateUpdate = nullptr;
        graph = CreateGraph("Tester.Animator");
    }
    // The graph is destroyed and the director's commands are processed before any object goes,
    // because the playables refer to the controllers and clips in the list. Resetting the world
    // comes last.
    void TearDown() override
    {
        DestroyGraph(graph->GetHandle());
        GetDirectorManager().ProcessCommands();
        for (Object* o : objects)
            behaviourtest::Destroy(o);
        behaviourtest::ResetWorld();
    }

    // Makes a fresh one-second clip from 0 to 1 for every clip name in the compiled controller. A
    // second controller with the same names replaces the entries in the clips map, but the earlier
    // clips stay in the objects list and are still destroyed.
    AnimatorController* MakeController(const databuilder::ControllerDescription& description)
    {
        AnimatorController* c = ProduceTestObject<AnimatorController>();
        c->SetName("Hero");
        databuilder::CompiledController compiled = databuilder::CompileController(description, c->GetAllocator());
        c->SetController(compiled.constant, 4096);
        for (const auto& entry : compiled.tos)
            c->GetTOS()[entry.first] = core::string(entry.second.c_str());
        // The references follow the compiled order, as the compiled constant finds a clip by its
        // place in this list. AwakeFromLoad runs once the list, the names and the constant are
        // complete.
        for (const std::string& name : compiled.clips)
        {
            AnimationClip* clip = MakeLinearClip(("f_" + name).c_str(), 1.0f, 0.0f, 1.0f);
            clip->SetName(name.c_str());
            clips[name] = clip;
            objects.push_back(clip);
            PPtr<AnimationClip> ref;
            ref.m_InstanceID = clip->GetInstanceID();
            c->GetAnimationClipsForWrite().push_back(ref);
        }
        c->AwakeFromLoad(0);
        objects.push_back(c);
        return c;
    }

    // Setting the controller builds the mixers below the playable, so a test can inspect them
    // without a step. The graph owns the playable, which is why it is not put on the objects list.
    AnimatorControllerPlayable* MakePlayable(AnimatorController* c)
    {
        AnimatorControllerPlayable* p = CreateAnimationPlayable<AnimatorControllerPlayable>(*graph);
        p->SetController(c);
        return p;
    }

    // The clip the blend-tree playable of a slot plays on its first input.
    AnimationClip* SlotClip(AnimatorControllerPlayable& p, uint32_t stateMachine, bool current)
    {
        // Follows the chain from state machine to mixer, state tree and first clip input, and
        // gives null where a link is missing. The fixed 0 selects the state machine's own mixer
        // and not that of a synchronized layer.
        AnimationStateMachineMixerPlayable* mixer = p.GetStateMachineMixer(stateMachine, 0);
        AnimationPlayable* tree = mixer != nullptr ? GetStatePlayable(*mixer, current) : nullptr;
        AnimationClipPlayable* clip = tree != nullptr ? dynamic_cast<AnimationClipPlayable*>(FindAnimationInput(*tree, 0)) : nullptr;
        return clip != nullptr ? clip->GetClip() : nullptr;
    }

    PlayableGraph* graph = nullptr;
    std::map<std::string, AnimationClip*> clips;
    // Everything TearDown has to destroy, apart from the playables. The clips of a controller
    // stand before the controller itself.
    std::vector<Object*> objects;
};

TEST_F(ControllerPlayable, BuildsOneMixerPerLayerAndLayerZeroWeighsOne)
{
    AnimatorControllerPlayable* p = MakePlayable(MakeController(TwoLayerController()));
    ASSERT_TRUE(p->IsValid());
    EXPECT_EQ(p->GetExtraWord(), 3);
    AnimationLayerMixerPlayable* layers = p->GetLayerMixer();
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(FindAnimationInput(*p, 0), layers);
    ASSERT_EQ(layers->GetInputCount(), 2);
    EXPECT_EQ(FindAnimationInput(*layers, 0), p->GetStateMachineMixer(0, 0));
    EXPECT_EQ(FindAnimationInput(*layers, 1), p->GetStateMachineMixer(1, 0));
    // The default state is bound when the graph is built.
    EXPECT_EQ(SlotClip(*p, 0, true), clips["idle"]);
    EXPECT_EQ(SlotClip(*p, 1, true), clips["wave"]);

    // Whatever is stored for layer 0 it weighs 1; the others their weight.
    EXPECT_EQ(layers->GetInputWeight(0), 1.0f);
    EXPECT_EQ(layers->GetInputWeight(1), 0.5f);
    p->SetLayerWeight(0, 0.1f);
    p->SetLayerWeight(1, 0.75f);
    // New weights are read from the mixer after a step, since the step is what carries them there.
    // For layer 0 the stored 0.1 is ignored both on the mixer and by the getter.
    p->UpdateControllerStateMachines(0.1f);
    EXPECT_EQ(layers->GetInputWeight(0), 1.0f);
    EXPECT_EQ(p->GetLayerWeight(0), 1.0f);
    EXPECT_EQ(layers->GetInputWeight(1), 0.75f);
    EXPECT_EQ(p->GetLayerWeight(1), 0.75f);
    EXPECT_EQ(p->GetLayerIndexByName("Upper"), 1);
    EXPECT_EQ(p->GetLayerIndexByName("Lower"), -1);
    EXPECT_EQ(p->GetLayerCount(), 2);
}

TEST_F(ControllerPlayable, ASynchronizedLayerHasItsOwnMixerAndFadesWhereItsStateHasNoMotion)
{
    databuilder::ControllerDescription d = TwoLayerController();
    databuilder::ControllerLayer synced;
    synced.name = "Synced";
    synced.stateMachine = 0;
    // Following layer 0 means sharing its state machine, so this layer has no current state of its
    // own and can differ in its weight and clips alone.
    synced.syncedLayer = 0;
    synced.weight = 0.8f;
    // Gives the synchronized layer its own clip for Idle and an empty name for Run. Run thus has
    // no motion on this layer, and that is what makes the layer fade.
    synced.stateClips = {{"Idle", "idleSynced"}, {"Run", ""}};
    d.layers.push_back(synced);
    AnimatorControllerPlayable* p = MakePlayable(MakeController(d));
    ASSERT_TRUE(p->IsValid());
    // The second index picks the set of motions: 0 is the machine's own layer, and 1 is the layer
    // synchronized with it. Both are driven by state machine 0.
    AnimationStateMachineMixerPlayable* own = p->GetStateMachineMixer(0, 1);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, p->GetStateMachineMixer(0, 0));
    EXPECT_EQ(FindAnimationInput(*p->GetLayerMixer(), 2), own);
    EXPECT_EQ(SlotClip(*p, 0, true), clips["idle"]);
    // SlotClip looks at the first motion set, so the clip of the synchronized layer has to be
    // found by hand through its own mixer.
    AnimationPlayable* tree = GetStatePlayable(*own, true);
    AnimationClipPlayable* clip = dynamic_cast<AnimationClipPlayable*>(FindAnimationInput(*tree, 0));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetClip(), clips["idleSynced"]);

    p->UpdateControllerStateMachines(0.1f);
    EXPECT_FLOAT_EQ(p->GetLayerMixer()->GetInputWeight(2), 0.8f);
    EXPECT_FALSE(p->RequestGotoState(2, ID("Base.Run"), false, 0.0f, 0.0f, 0.0f)) << "a synchronized layer takes no goto";

    p->SetTrigger(ID("Go"));
    // The first step fires the transition and the second takes it 0.1 s into its 0.25 s. The
    // weight is then somewhere between 0.8 and 0, and the checks bound it without fixing the shape
    // of the fade.
    p->UpdateControllerStateMachines(0.1f);
    p->UpdateControllerStateMachines(0.1f);
    const float during = p->GetLayerMixer()->GetInputWeight(2);
    EXPECT_LT(during, 0.8f) << "the layer fades towards a state without motion on it";
    EXPECT_GT(during, 0.0f);
    for (int i = 0; i < 5; ++i)
        p->UpdateControllerStateMachines(0.1f);
    EXPECT_EQ(p->GetLayerMixer()->GetInputWeight(2), 0.0f);
}

TEST_F(ControllerPlayable, ParameterAccessReportsItsStatus)
{
    AnimatorControllerPlayable* p = MakePlayable(MakeController(TwoLayerController()));
    float f = -1.0f;
    int32_t n = -1;
    bool b = true;
    EXPECT_EQ(p->GetFloat(ID("Speed"), f), kParameterOK);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(p->SetInteger(ID("Count"), 9), kParameterOK);
    EXPECT_EQ(p->GetInteger(ID("Count"), n), kParameterOK);
    EXPECT_EQ(n, 9);
    EXPECT_EQ(p->GetBool(ID("Flag"), b), kParameterOK);
    EXPECT_TRUE(b);
    EXPECT_EQ(p->SetTrigger(ID("Go")), kParameterOK);
    EXPECT_EQ(p->GetBool(ID("Go"), b), kParameterOK) << "a trigger reads as a bool";
    EXPECT_TRUE(b);
    EXPECT_EQ(p->ResetTrigger(ID("Go")), kParameterOK);
    EXPECT_EQ(p->GetBool(ID("Go"), b), kParameterOK);
    EXPECT_FALSE(b);

    struct Case
    {
        const char* name;
        int status;
    };
    for (const Case& c : {Case{"Missing", kParameterDoesNotExist}, Case{"Count", kParameterTypeMismatch}})
    {
        // Preset to a value a failed read should not leave behind: both the missing parameter and
        // the one of the wrong type must set the output to 0, not leave it untouched.
        f = -1.0f;
        EXPECT_EQ(p->GetFloat(ID(c.name), f), c.status) << c.name;
        EXPECT_EQ(f, 0.0f) << c.name;
        EXPECT_EQ(p->SetFloat(ID(c.name), 2.0f), c.status) << c.name;
    }
    EXPECT_EQ(p->SetBool(ID("Speed"), true), kParameterTypeMismatch);

    // A parameter a clip curve animates refuses setters and keeps its value.
    std::vector<AnimationGenericBindingEntry> bindings = {{ID("Count"), kAnimationFloatValue, 0}, {ID("Speed"), kAnimationFloatValue, 1}};
    AnimationEvaluationConstant constant;
    constant.parameterCurveBindings = bindings.data();
    constant.parameterCurveBindingCount = uint32_t(bindings.size());
    // Allocation is the moment the curve bindings are taken in. From here "Speed" refuses its
    // setter, while "Count" is bound as well but stays writable because it is an integer.
    p->AllocateMemory(constant);
    ASSERT_TRUE(p->IsMemoryAllocated());
    EXPECT_EQ(p->SetFloat(ID("Speed"), 4.0f), kParameterIsControlledByCurve);
    EXPECT_EQ(p->GetFloat(ID("Speed"), f), kParameterOK);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(p->SetInteger(ID("Count"), 1), kParameterOK) << "only float parameters follow curves";
    // The hold of a curve over its parameter lasts as long as this memory, so after the free the
    // same setter succeeds.
    p->DeallocateMemory();
    EXPECT_EQ(p->SetFloat(ID("Speed"), 4.0f), kParameterOK);
}

TEST_F(ControllerPlayable, AControllerWithoutConstantIsInvalid)
{
    // No constant is ever set on this controller, which is what makes it invalid. Its name matters
    // because the logged message quotes it.
    AnimatorController* empty = ProduceTestObject<AnimatorController>();
    empty->SetName("Broken");
    objects.push_back(empty);
    // Has to be in place before the playable is made, as the message is logged while the
    // controller is being set.
    behaviourtest::LogCapture log;
    AnimatorControllerPlayable* p = MakePlayable(empty);
    EXPECT_EQ(log.Count("The Animator Controller (Broken) you have used is not valid. Animations will not play"), 1u);
    EXPECT_FALSE(p->IsValid());
    EXPECT_EQ(p->GetLayerMixer(), nullptr);
    float f = 3.0f;
    EXPECT_EQ(p->GetFloat(ID("Speed"), f), kParameterControllerInvalid);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(p->SetTrigger(ID("Go")), kParameterControllerInvalid);
    EXPECT_EQ(p->GetLayerCount(), 0);
    EXPECT_FALSE(p->RequestGotoState(0, ID("Idle"), false, 0.0f, 0.0f, 0.0f));

    // Switching from a valid controller to it drops the old records.
    AnimatorControllerPlayable* switched = MakePlayable(MakeController(TwoLayerController()));
    ASSERT_TRUE(switched->IsValid());
    // Switching to the broken controller must take the mixers and the parameters of the valid one
    // away. The message count rises from 1 to 2: one for each time the broken controller is set
    // and none for the valid one.
    switched->SetController(empty);
    EXPECT_FALSE(switched->IsValid());
    EXPECT_EQ(switched->GetLayerMixer(), nullptr);
    EXPECT_EQ(switched->GetFloat(ID("Speed"), f), kParameterControllerInvalid);
    EXPECT_EQ(log.Count("The Animator Controller (Broken) you have used is not valid. Animations will not play"), 2u);
}

TEST_F(ControllerPlayable, TheStepDrivesTheMixersThroughATransition)
{
    AnimatorControllerPlayable* p = MakePlayable(MakeController(TwoLayerController()));
    AnimationStateMachineMixerPlayable* mixer = p->GetStateMachineMixer(0, 0);
    p->UpdateControllerStateMachines(0.1f);
    EXPECT_FALSE(p->IsInTransition(0));
    AnimationStateInfo info;
    EXPECT_FALSE(p->GetAnimatorStateInfo(0, kNextStateInfo, info)) << "no next state outside a transition";
    ASSERT_TRUE(p->GetAnimatorStateInfo(0, kCurrentStateInfo, info));
    EXPECT_EQ(info.fullPathHash, ID("Base.Idle"));
    EXPECT_EQ(mixer->GetInputWeight(0), 1.0f);
    EXPECT_EQ(mixer->GetInputWeight(1), 0.0f);

    ASSERT_EQ(p->SetTrigger(ID("Go")), kParameterOK);
    // This step consumes the trigger and starts the transition without moving it, so Run is
    // already bound to the next slot while its weight is still 0. The step after it gives 0.1 /
    // 0.25 = 0.4.
    p->UpdateControllerStateMachines(0.1f);
    bool go = true;
    p->GetBool(ID("Go"), go);
    EXPECT_FALSE(go) << "the transition consumed the trigger";
    ASSERT_TRUE(p->IsInTransition(0));
    EXPECT_EQ(SlotClip(*p, 0, false), clips["run"]);
    EXPECT_EQ(SlotClip(*p, 0, true), clips["idle"]);
    ASSERT_TRUE(p->GetAnimatorStateInfo(0, kNextStateInfo, info));
    EXPECT_EQ(info.fullPathHash, ID("Base.Run"));
    AnimatorTransitionInfo transition;
    ASSERT_TRUE(p->GetAnimatorTransitionInfo(0, transition));
    EXPECT_TRUE(transition.hasFixedDuration);
    EXPECT_FLOAT_EQ(transition.duration, 0.25f);
    EXPECT_EQ(mixer->GetInputWeight(1), 0.0f) << "the step that fires starts the transition";
    p->UpdateControllerStateMachines(0.1f);
    const float next = mixer->GetInputWeight(1);
    EXPECT_NEAR(next, 0.4f, 1e-4f) << "0.1 s into a fixed 0.25 s transition";
    EXPECT_LT(next, 1.0f);
    EXPECT_NEAR(mixer->GetInputWeight(0) + next, 1.0f, 1e-5f);

    // Half a second in all, well past the 0.15 s still to go. On completion Run takes over the
    // current slot, and the mixer's weights return to 1 and 0 for the new pair.
    for (int i = 0; i < 5; ++i)
        p->UpdateControllerStateMachines(0.1f);
    EXPECT_FALSE(p->IsInTransition(0));
    ASSERT_TRUE(p->GetAnimatorStateInfo(0, kCurrentStateInfo, info));
    EXPECT_EQ(info.fullPathHash, ID("Base.Run"));
    EXPECT_EQ(SlotClip(*p, 0, true), clips["run"]);
    EXPECT_EQ(GetStatePlayable(*mixer, true)->GetInputWeight(0), 1.0f);
    EXPECT_EQ(mixer->GetInputWeight(0), 1.0f);
    EXPECT_EQ(mixer->GetInputWeight(1), 0.0f);
}

TEST_F(ControllerPlayable, GotoRequestsResolveLayersAndSkipTheStateAlreadyPlaying)
{
    AnimatorControllerPlayable* p = MakePlayable(MakeController(TwoLayerController()));
    // Negative infinity stands for "no time given". It cannot be mistaken for a real start time,
    // which 0 could be.
    const float none = -std::numeric_limits<float>::infinity();
    kinema::StateMachineMemory& base = *p->GetControllerMemory()->m_StateMachineMemory[0];

    // The call reports success although it leaves no request behind: being in the wanted state
    // already counts as done. The flag in the memory is what tells the two outcomes apart.
    EXPECT_TRUE(p->RequestGotoState(0, ID("Base.Idle"), false, none, 0.0f, 0.0f));
    EXPECT_FALSE(base.m_GotoRequested) << "the current state with no time given changes nothing";

    // Layer -1 asks for the layer to be found from the state's id. The request waits in the
    // memory, and the short step below turns it into a transition.
    EXPECT_TRUE(p->CrossFadeInFixedTime(-1, ID("Base.Run"), 0.5f, 0.2f, 0.0f));
    EXPECT_TRUE(base.m_GotoRequested);
    p->UpdateControllerStateMachines(0.01f);
    EXPECT_TRUE(p->IsInTransition(0));
    EXPECT_EQ(SlotClip(*p, 0, false), clips["run"]);

    behaviourtest::LogCapture log;
    EXPECT_FALSE(p->RequestGotoState(-1, ID("Nowhere"), false, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(log.Count("Animator.GotoState: State could not be found"), 1u);
    EXPECT_FALSE(p->RequestGotoState(7, ID("Base.Idle"), false, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(log.Count("Invalid Layer Index '7'"), 1u);
    // A layer found by the state's id is the layer of its state machine.
    kinema::StateMachineMemory& upper = *p->GetControllerMemory()->m_StateMachineMemory[1];
    // Wave is already the current state of its layer, yet a request is recorded. Unlike the call
    // for Idle above, this one carries finite times and so asks for more than being in the state.
    EXPECT_TRUE(p->CrossFade(-1, ID("Upper.Wave"), 0.25f, 0.0f, 0.0f));
    EXPECT_TRUE(upper.m_GotoRequested);
}

TEST_F(ControllerPlayable, KeptMemoryComesBackWithItsState)
{
    AnimatorControllerPlayable* p = MakePlayable(MakeController(TwoLayerController()));
    p->SetTrigger(ID("Go"));
    p->SetInteger(ID("Count"), 12);
    // The first step fires the transition and the other three add 0.3 s to it, more than its 0.25
    // s. Run is therefore the current state by the time the memory is saved.
    for (int i = 0; i < 4; ++i)
        p->UpdateControllerStateMachines(0.1f);
    p->SaveControllerMemory();
    EXPECT_TRUE(p->HasSavedControllerMemory());
    ASSERT_TRUE(p->IsValid()) << "a parked memory stays readable";
    // The write goes to the parked memory itself, so the value has to be there after the restore
    // along with the state and the count of 12 set earlier.
    EXPECT_EQ(p->SetFloat(ID("Speed"), 2.5f), kParameterOK);
    p->RestoreControllerMemory();
    EXPECT_FALSE(p->HasSavedControllerMemory());
    float speed = 0.0f;
    EXPECT_EQ(p->GetFloat(ID("Speed"), speed), kParameterOK);
    EXPECT_EQ(speed, 2.5f) << "what was set while parked survives";
    ASSERT_TRUE(p->IsValid());
    int32_t n = 0;
    EXPECT_EQ(p->GetInteger(ID("Count"), n), kParameterOK);
    EXPECT_EQ(n, 12);
    AnimationStateInfo info;
    ASSERT_TRUE(p->GetAnimatorStateInfo(0, kCurrentStateInfo, info));
    EXPECT_EQ(info.fullPathHash, ID("Base.Run"));
    EXPECT_TRUE(p->GetControllerMemory()->m_StateMachinesPaused) << "a restored memory is driven by its animator";
}

TEST_F(ControllerPlayable, ThePrepareStepsUnlessTheAnimatorDrivesTheMemory)
{
    AnimatorControllerPlayable* p = MakePlayable(MakeController(TwoLayerController()));
    kinema::ControllerMemory& memory = *p->GetControllerMemory();
    const kinema::StateMachineMemory& base = *memory.m_StateMachineMemory[0];
    FrameInfo frame;
    PlayableVisit visit;
    visit.playable = p;
    // The visit points at the frame and does not copy it, so changing the evaluation kind near the
    // end affects the next PrepareFrame without filling in the visit again.
    visit.info = &frame;

    visit.localDelta = 0.0;
    p->PrepareFrame(visit);
    EXPECT_EQ(memory.m_FirstEval, 0) << "a step without time leaves the start-up stage";
    // The stage moves from 0 to 1 through a step that has time in it, and from 1 to 2 through this
    // call. Calling it while the stage is still 0 must do nothing.
    p->AdvanceStartUpStage();
    EXPECT_EQ(memory.m_FirstEval, 0);
    visit.localDelta = 0.1;
    p->PrepareFrame(visit);
    EXPECT_EQ(memory.m_FirstEval, 1);
    const float time = base.m_CurrentStatePreviousTime;
    EXPECT_GT(time, 0.0f);
    p->AdvanceStartUpStage();
    EXPECT_EQ(memory.m_FirstEval, 2);

    // Marks the memory as driven by its animator. An ordinary prepare then leaves the state's time
    // where it was, whereas a manual evaluation steps it in spite of the mark.
    memory.m_StateMachinesPaused = true;
    p->PrepareFrame(visit);
    EXPECT_EQ(base.m_CurrentStatePreviousTime, time) << "a driven memory is stepped by its animator only";
    frame.evaluationKind = kEvaluateManual;
    p->PrepareFrame(visit);
    EXPECT_GT(base.m_CurrentStatePreviousTime, time) << "a forced step runs";
}

// Behaviours on the base layer's Idle state: a four-parameter one, then a
// three-parameter one; the state machine "Base" carries the second too.
void AttachBehaviours(AnimatorController& c, const std::vector<int32_t>& ids)
{
    // The behaviours are appended in the order of the ids, and the index list below refers to them
    // by that position.
    for (int32_t id : ids)
        c.GetStateMachineBehavioursForWrite().push_back(StateMachineBehaviourRef{id});
    StateMachineBehaviourVectorDescription& d = c.GetStateMachineBehaviourVectorDescriptionForWrite();
    d.m_StateMachineBehaviourRanges.clear();
    d.m_StateMachineBehaviourIndices.clear();
    // Each range is a start and a count in the index list 0, 1, 1. "Base.Idle" takes entries 0 and
    // 1, the first and the second behaviour, while "Base" takes entry 2, the second behaviour
    // again.
    std::vector<StateBehaviourRange> ranges = {{StateKey{ID("Base"), 0}, StateRange{2, 1}}, {StateKey{ID("Base.Idle"), 0}, StateRange{0, 2}}};
    // The ranges are put in order of state id and then layer. The ids are hashes, so the order in
    // which they are written above says nothing about the order of their values.
    std::sort(ranges.begin(), ranges.end(), [](const StateBehaviourRange& a, const StateBehaviourRange& b) {
        return a.first.m_StateID < b.first.m_StateID || (a.first.m_StateID == b.first.m_StateID && a.first.m_LayerIndex < b.first.m_LayerIndex);
    });
    for (const StateBehaviourRange& r : ranges)
        d.m_StateMachineBehaviourRanges.push_back(r);
    for (uint32_t i : {0u, 1u, 1u})
        d.m_StateMachineBehaviourIndices.push_back(i);
}

TEST_F(ControllerPlayable, BehaviourMessagesReachTheStateScriptsWithTheHandleLast)
{
    GameObject* holder = behaviourtest::MakeGameObject("Behaviours");
    MonoBehaviour* four = behaviourtest::AddScript(*holder, behaviourtest::ClassOf<FourParameterBehaviour>());
    MonoBehaviour* three = behaviourtest::AddScript(*holder, behaviourtest::ClassOf<ThreeParameterBehaviour>());
    AnimatorController* c = MakeController(TwoLayerController());
    AttachBehaviours(*c, {four->GetInstanceID(), three->GetInstanceID()});
    AnimatorControllerPlayable* p = MakePlayable(c);
    GameObject* owner = behaviourtest::MakeGameObject("Owner");
    p->SetOwner(owner);
    ASSERT_EQ(p->GetBehaviourInstances().size(), 2u);
    EXPECT_TRUE(p->HasBehaviours());
    EXPECT_NE(p->GetBehaviourInstances()[0], four->GetInstanceID()) << "unshared behaviours are copied per playable";
    // The playable works with copies made for it, so the instance ids differ from those on the
    // holder. The id is resolved here to show that the copy is a live object.
    Object* copy = Object::IDToPointer(p->GetBehaviourInstances()[0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetHideFlags(), 61u);

    AnimationStateInfo idle;
    ASSERT_TRUE(p->GetAnimatorStateInfo(0, kCurrentStateInfo, idle));
    // The message goes to the behaviours in the state's range in turn, so the four-parameter
    // script is recorded before the three-parameter one. The result tells whether any script
    // received it.
    EXPECT_TRUE(SendStateMessage(p->GetBehaviourContext(), idle, 0, kinema::kStateMessageEnter));
    const HPlayable handle = p->GetHandle();
    const std::string id = std::to_string(ID("Base.Idle"));
    EXPECT_EQ(g_StateCalls, (std::vector<std::string>{"four(animator," + id + ",0," + std::to_string(reinterpret_cast<uintptr_t>(handle.node)) + ":" +
                                                          std::to_string(handle.version) + ")",
                                                      "three(" + id + ",0)"}));
    g_StateCalls.clear();
    EXPECT_TRUE(SendStateMachineMessage(p->GetBehaviourContext(), ID("Base"), 0, kinema::kStateMachineMessageEnter));
    EXPECT_EQ(g_StateCalls, (std::vector<std::string>{"machine(" + std::to_string(ID("Base")) + ")"}));

    // Not in the map, a method no script defines, and a two-bit message.
    g_StateCalls.clear();
    behaviourtest::LogCapture log;
    // The map has entries for layer 0 alone, so the same state on layer 1 finds no range. The exit
    // message finds the range, but neither script has a method for it.
    EXPECT_FALSE(SendStateMessage(p->GetBehaviourContext(), idle, 1, kinema::kStateMessageEnter));
    EXPECT_FALSE(SendStateMessage(p->GetBehaviourContext(), idle, 0, kinema::kStateMessageExit));
    // 3 has two bits set and so names no single message. It is looked up for each of Idle's two
    // behaviours, hence two log lines.
    EXPECT_FALSE(SendStateMessage(p->GetBehaviourContext(), idle, 0, 3u));
    EXPECT_TRUE(g_StateCalls.empty());
    EXPECT_EQ(log.Count("Unknow Message ID: 3"), 2u) << "once per behaviour";

    // Once the memory is gone nothing is delivered.
    EXPECT_TRUE(IsSenderActive(p->GetBehaviourContext()));
    // Removing the controller ends delivery but leaves the copies in the instance list, where
    // their ids can still be read below. They go with the separate DestroyBehaviourInstances call.
    p->SetController(nullptr);
    EXPECT_FALSE(IsSenderActive(p->GetBehaviourContext()));
    EXPECT_FALSE(SendStateMessage(p->GetBehaviourContext(), idle, 0, kinema::kStateMessageEnter));
    EXPECT_TRUE(g_StateCalls.empty());

    // The copies go with the instances; the originals stay.
    const int32_t copyID = p->GetBehaviourInstances()[0];
    p->DestroyBehaviourInstances();
    EXPECT_EQ(Object::IDToPointer(copyID), nullptr);
    EXPECT_NE(Object::IDToPointer(four->GetInstanceID()), nullptr);
    EXPECT_TRUE(p->GetBehaviourInstances().empty());
}

TEST_F(ControllerPlayable, ABehaviourThatEndsTheAnimatorStopsTheDelivery)
{
    GameObject* holder = behaviourtest::MakeGameObject("Updaters");
    MonoBehaviour* first = behaviourtest::AddScript(*holder, behaviourtest::ClassOf<UpdatingBehaviour>());
    // Two instances of one class record the same text, so the number of entries shows how far the
    // delivery got.
    MonoBehaviour* second = behaviourtest::AddScript(*holder, behaviourtest::ClassOf<UpdatingBehaviour>());
    AnimatorController* c = MakeController(TwoLayerController());
    AttachBehaviours(*c, {first->GetInstanceID(), second->GetInstanceID()});
    AnimatorControllerPlayable* p = MakePlayable(c);
    AnimationStateInfo idle;
    ASSERT_TRUE(p->GetAnimatorStateInfo(0, kCurrentStateInfo, idle));
    EXPECT_TRUE(SendStateMessage(p->GetBehaviourContext(), idle, 0, kinema::kStateMessageUpdate));
    EXPECT_EQ(g_StateCalls, (std::vector<std::string>{"update", "update"})) << "in the order of the range";

    // The first behaviour's call takes the playable's memory away.
    g_StateCalls.clear();
    // The first script takes the memory away in the middle of the delivery. The second must not be
    // called, but the send still reports true because one call was made.
    g_OnStateUpdate = [p]() { p->SetController(nullptr); };
    EXPECT_TRUE(SendStateMessage(p->GetBehaviourContext(), idle, 0, kinema::kStateMessageUpdate));
    EXPECT_EQ(g_StateCalls, (std::vector<std::string>{"update"}));
    EXPECT_TRUE(p->GetBehaviourContext().IsOwnerGone());
    // The action holds the playable's pointer, so it is dropped before the graph is torn down.
    g_OnStateUpdate = nullptr;
}

TEST_F(ControllerPlayable, AResetDuringABehavioursAwakeLeavesNoInstances)
{
    GameObject* holder = behaviourtest::MakeGameObject("Resetter");
    MonoBehaviour* resetting = behaviourtest::AddScript(*holder, behaviourtest::ClassOf<ResettingBehaviour>());
    AnimatorController* c = MakeController(TwoLayerController());
    AttachBehaviours(*c, {resetting->GetInstanceID()});
    // Armed just for the making of the playable, so that the Awake which empties the list is that
    // of the behaviour copied for it.
    g_ResetOnAwake = c;
    behaviourtest::LogCapture log;
    // The list is emptied while the playable is still creating its behaviours from it. The
    // playable must end up with no instances and no usable controller, and must log the class
    // whose Awake caused it.
    AnimatorControllerPlayable* p = MakePlayable(c);
    g_ResetOnAwake = nullptr;
    EXPECT_TRUE(p->GetBehaviourInstances().empty());
    EXPECT_FALSE(p->IsValid());
    EXPECT_EQ(log.Count("An animator Reset was caused during ResettingBehaviour::Awake. This will lead to undefined behaviour"), 1u);
}
}  // namespace ctrlplaytest

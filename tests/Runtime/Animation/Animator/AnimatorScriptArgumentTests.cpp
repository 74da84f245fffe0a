// What real scripts receive from an animator: a clip event taken whole (the
// firing state's record, the clip's instance ID and weight), and the
// controller playable handed to a state message that asks for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/StateMachineBehaviourDispatch.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tools/databuilder/ControllerAssets.h"

namespace animsendertest
{
// Plain copies of the values the tests check, taken while the event is being delivered, so the
// assertions after the step need not hold on to the event object itself.
struct HeardEvent
{
    int32_t source;
    bool hasSender;
    int32_t stateName;
    float length;
    int32_t clip;
    float weight;
};
// Filled by StepListener and read by the test body. It is shared by all listeners and outlives a
// test, so a test clears it before it starts.
std::vector<HeardEvent> g_Heard;

struct StepListener : ZeruzEngine::MonoBehaviour
{
    void OnStep(rt::Ref<ZeruzEngine::AnimationEvent> e)
    {
        // The braces fill HeardEvent by position. Three of its fields are int32_t and two are
        // float, so a reordered field would still compile and quietly swap values.
        g_Heard.push_back({e->m_Source, e->m_StateSender.Get() != nullptr, e->m_AnimatorStateInfo.m_Name, e->m_AnimatorStateInfo.m_Length,
            e->m_AnimatorClipInfo.m_ClipInstanceID, e->m_AnimatorClipInfo.m_Weight});
    }
    // The bound name "OnStep" has to equal the functionName that SenderTestClip gives its event,
    // because the event names its receiver by string.
    ZERUZ_CLASS(StepListener, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "AnimatorStepListener") { b.Method<&StepListener::OnStep>("OnStep"); }
};

// Enters states with the controller playable that runs them.
std::vector<ZeruzEngine::Animations::AnimatorControllerPlayable> g_EnteredWith;
struct PlayableEnterBehaviour : ZeruzEngine::MonoBehaviour
{
    // The fourth parameter is the point of this class: declaring it is how the behaviour asks for
    // the controller playable. The first three complete the signature and are ignored.
    void OnStateEnter(rt::Ref<ZeruzEngine::Object>, ZeruzEngine::AnimatorStateInfo, int32_t, ZeruzEngine::Animations::AnimatorControllerPlayable playable)
    {
        g_EnteredWith.push_back(playable);
    }
    ZERUZ_CLASS(PlayableEnterBehaviour, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "AnimatorPlayableEnterBehaviour")
    {
        b.Method<&PlayableEnterBehaviour::OnStateEnter>("OnStateEnter");
    }
};
}  // namespace animsendertest

ZERUZ_REGISTER(animsendertest::StepListener)
ZERUZ_REGISTER(animsendertest::PlayableEnterBehaviour)

namespace
{
using namespace animsendertest;

// A 2 s clip with its "OnStep" event half a second in.
AnimationClip* SenderTestClip()
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName("walk");
    KeyframeTpl<Vector3f> keys[2];
    keys[0].time = 0.0f;
    keys[0].value = Vector3f(0, 0, 0);
    keys[1].time = 2.0f;
    keys[1].value = Vector3f(0, 0, 2);
    // The curve covers 2 units in 2 s, so a slope of 1 at both ends makes it a straight line.
    for (auto& k : keys)
        k.inSlope = k.outSlope = Vector3f(0, 0, 1);
    AnimationCurveVec3 curve;
    curve.Assign(keys, 2);
    clip->AddPositionCurve(curve, "");
    clip->GetSettings().stopTime = 2.0f;
    AnimationEvent step;
    step.time = 0.5f;
    step.functionName = "OnStep";
    clip->AddEvent(step);
    // Built last, once the curve, the 2 s stop time and the event are all in place.
    clip->BuildRuntimeClip();
    return clip;
}

// One layer, one state "Walk" playing the clip; with a behaviour instance
// ID, the state carries that behaviour.
AnimatorController* SenderTestController(AnimationClip* clip, int32_t behaviour = 0)
{
    using namespace databuilder;
    ControllerDescription d;
    ControllerStateMachine base;
    base.name = "Base";
    ControllerState walk;
    walk.name = "Walk";
    // The clip's name in lower case, distinct from the state's name "Walk". The event test looks
    // for the hash of the state's name, so the two must not be mixed up.
    walk.clip = "walk";
    base.states = {walk};
    base.defaultState = "Walk";
    d.stateMachines = {base};
    ControllerLayer layer;
    layer.name = "Base Layer";
    layer.weight = 1.0f;
    d.layers = {layer};
    AnimatorController* c = static_cast<AnimatorController*>(Object::Produce(TypeOf<AnimatorController>(), TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
    CompiledController compiled = CompileController(d, c->GetAllocator());
    c->SetController(compiled.constant, 4096);
    for (const auto& entry : compiled.tos)
        c->GetTOS()[entry.first] = core::string(entry.second.c_str());
    PPtr<AnimationClip> ref;
    // The clip is referred to by instance ID. It is the one entry in the list, matching the single
    // clip the description names.
    ref.m_InstanceID = clip->GetInstanceID();
    c->GetAnimationClipsForWrite().push_back(ref);
    if (behaviour != 0)
    {
        c->GetStateMachineBehavioursForWrite().push_back(StateMachineBehaviourRef{behaviour});
        StateMachineBehaviourVectorDescription& v = c->GetStateMachineBehaviourVectorDescriptionForWrite();
        // The lookup runs from state to range to index to behaviour. The key hashes the state
        // machine's name joined to the state's, "Base.Walk", not the layer's name; its range {0,
        // 1} covers one entry of the index list, and that entry, 0, picks the one behaviour pushed
        // above.
        v.m_StateMachineBehaviourRanges.push_back({StateKey{ControllerNameID("Base.Walk"), 0}, StateRange{0, 1}});
        v.m_StateMachineBehaviourIndices.push_back(0);
    }
    c->AwakeFromLoad(0);
    return c;
}
}  // namespace

// The time source holds function pointers rather than values, so the fixed scale and step have to
// be functions.
float ScriptArgumentScale() { return 1.0f; }
float ScriptArgumentDelta() { return 0.1f; }

TEST(AnimatorScriptArguments, AStateMessageAskingForItGetsTheControllerPlayable)
{
    behaviourtest::ResetWorld();
    RegisterStateMachineBehaviourMethods();
    g_EnteredWith.clear();
    GameObject* holder = behaviourtest::MakeGameObject("Behaviours");
    MonoBehaviour* behaviour = behaviourtest::AddScript(*holder, behaviourtest::ClassOf<PlayableEnterBehaviour>());
    AnimationClip* clip = SenderTestClip();
    // A non-zero instance ID makes the controller builder attach the behaviour to "Walk".
    AnimatorController* controller = SenderTestController(clip, behaviour->GetInstanceID());

    DirectorManager& director = GetDirectorManager();
    const DirectorManager::TimeSource saved = director.GetTimeSource();
    DirectorManager::TimeSource source = saved;
    source.timeScale = &ScriptArgumentScale;
    source.delta = &ScriptArgumentDelta;
    source.unscaledDelta = &ScriptArgumentDelta;
    director.SetTimeSource(source);
    GameObject* go = CreateGameObjectWithHideFlags("Walker", true, 0, {"Transform", "Animator"});
    Animator* a = go->QueryComponent<Animator>();
    ASSERT_NE(a, nullptr);
    // Held disabled while the controller is assigned; enabling it afterwards gives the animator
    // the graph that the next assertion expects.
    a->SetEnabled(false);
    a->SetRuntimeAnimatorController(controller);
    a->SetEnabled(true);
    ASSERT_NE(a->GetGraph(), nullptr);
    a->GetGraph()->Play();
    director.ProcessCommands();
    // Two frames of 0.1 s each. One recorded entry after both shows that the enter message came
    // once and was not repeated in the second frame.
    for (int i = 0; i < 2; ++i)
    {
        director.SampleTime();
        director.RunPhase(kAnimationPhaseBegin);
        director.RunPhase(kAnimationPhaseEnd);
    }
    ASSERT_EQ(g_EnteredWith.size(), 1u);
    ASSERT_NE(a->GetControllerPlayable(), nullptr);
    const HPlayable native = a->GetControllerPlayable()->GetHandle();
    // The script side sees a handle of its own type, so the expected one is rebuilt from the
    // native node and version; both have to match for the handles to be equal.
    const ZeruzEngine::Playables::PlayableHandle expected{native.node, native.version};
    EXPECT_TRUE(ZeruzEngine::Playables::PlayableHandle::op_Equality(g_EnteredWith[0].GetHandle(), expected));

    director.SetTimeSource(saved);
    // The objects go first, then the director's pending commands, and the controller and clip they
    // used go last.
    behaviourtest::ResetWorld();
    director.ProcessCommands();
    behaviourtest::Destroy(controller);
    behaviourtest::Destroy(clip);
}

TEST(AnimatorScriptArguments, AScriptTakingTheEventSeesTheFiringStateAndClip)
{
    behaviourtest::ResetWorld();
    g_Heard.clear();
    AnimationClip* clip = SenderTestClip();
    AnimatorController* controller = SenderTestController(clip);
    GameObject* go = CreateGameObjectWithHideFlags("Walker", true, 0, {"Transform", "Animator"});
    behaviourtest::AddScript(*go, behaviourtest::ClassOf<StepListener>());
    Animator* a = go->QueryComponent<Animator>();
    ASSERT_NE(a, nullptr);
    // Disabled, so time moves by the manual steps below alone.
    a->SetEnabled(false);
    a->SetRuntimeAnimatorController(controller);
    a->Update(0.0f);
    // The clock is now at 0.4 s, short of the event at 0.5 s. The next step ends at 0.6 s and
    // crosses it, which must deliver the event exactly once.
    a->Update(0.4f);
    EXPECT_TRUE(g_Heard.empty());
    a->Update(0.2f);
    ASSERT_EQ(g_Heard.size(), 1u);
    const HeardEvent& e = g_Heard[0];
    EXPECT_EQ(e.source, 2) << "fired by an animator state";
    // An event fired by an animator state carries no state sender; the state is described by the
    // info record instead.
    EXPECT_FALSE(e.hasSender);
    EXPECT_EQ(e.stateName, Animator::StringToHash("Walk"));
    EXPECT_FLOAT_EQ(e.length, 2.0f);
    EXPECT_EQ(e.clip, clip->GetInstanceID());
    // The only clip in the only state of a layer of weight 1, so it counts in full.
    EXPECT_FLOAT_EQ(e.weight, 1.0f);

    behaviourtest::ResetWorld();
    GetDirectorManager().ProcessCommands();
    behaviourtest::Destroy(controller);
    behaviourtest::Destroy(clip);
}

// State machine behaviours of animators stepped by the director's batch:
// their messages arrive on the main thread between the job waves, animator
// by animator, and a behaviour that disables its own animator ends that
// animator's part of the step only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "Runtime/Animation/Avatar.h"
#include "tools/databuilder/AvatarRigs.h"
#include "tools/databuilder/ControllerAssets.h"

namespace animbehtest
{
// The managed layout of the state information.
struct AnimBehStateInfo
{
    int32_t m_Name;
    int32_t m_Path;
    int32_t m_FullPath;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_Tag;
    int32_t m_Loop;
    // Lists the members in the order they are declared. The struct is passed by value as the
    // second argument of each state message below.
    ZERUZ_STRUCT(AnimBehStateInfo, "Game.dll", "Game", "AnimBehStateInfo", false)
    {
        b.Field("m_Name", &AnimBehStateInfo::m_Name, rt::kFieldPrivate)
            .Field("m_Path", &AnimBehStateInfo::m_Path, rt::kFieldPrivate)
            .Field("m_FullPath", &AnimBehStateInfo::m_FullPath, rt::kFieldPrivate)
            .Field("m_NormalizedTime", &AnimBehStateInfo::m_NormalizedTime, rt::kFieldPrivate)
            .Field("m_Length", &AnimBehStateInfo::m_Length, rt::kFieldPrivate)
            .Field("m_Speed", &AnimBehStateInfo::m_Speed, rt::kFieldPrivate)
            .Field("m_SpeedMultiplier", &AnimBehStateInfo::m_SpeedMultiplier, rt::kFieldPrivate)
            .Field("m_Tag", &AnimBehStateInfo::m_Tag, rt::kFieldPrivate)
            .Field("m_Loop", &AnimBehStateInfo::m_Loop, rt::kFieldPrivate);
    }
};

// What each call saw: the animator's game object and the layer.
std::vector<std::string> g_Entered;
// The animator the first call disables.
Animator* g_DisableOnFirstEnter = nullptr;

std::string AnimBehOwnerName(rt::Ref<ZeruzEngine::Object> animator)
{
    // A null reference, an object without a native side and a native object that is no animator
    // all end in "?". The type is checked before the downcast, so a wrong argument shows up in the
    // recorded text.
    Object* native = animator ? static_cast<Object*>(animator->GetCachedPtr()) : nullptr;
    Animator* a = native != nullptr && native->IsDerivedFromType(TypeOf<Animator>()) ? static_cast<Animator*>(native) : nullptr;
    return a != nullptr ? a->GetGameObjectPtr()->GetName() : "?";
}

struct EnterRecordingBehaviour : ZeruzEngine::MonoBehaviour
{
    void OnStateEnter(rt::Ref<ZeruzEngine::Object> animator, AnimBehStateInfo, int32_t layer)
    {
        // Records before disabling anything, so the call that switches its animator off is still
        // in the list. An entry reads like "A:0" for layer 0 of the object named A.
        g_Entered.push_back(AnimBehOwnerName(animator) + ":" + std::to_string(layer));
        if (Animator* a = g_DisableOnFirstEnter)
        {
            // Cleared before SetEnabled, so only one call disables an animator, even if disabling
            // were to bring further messages.
            g_DisableOnFirstEnter = nullptr;
            a->SetEnabled(false);
        }
    }
    ZERUZ_CLASS(EnterRecordingBehaviour, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "EnterRecordingBehaviour")
    {
        b.Method<&EnterRecordingBehaviour::OnStateEnter>("OnStateEnter");
    }
};

// Hears the clip's animation event; records the level time it came at.
std::vector<std::string> g_Beats;
struct BeatListener : ZeruzEngine::MonoBehaviour
{
    // Each call adds one entry, so the size of g_Beats is the number of events heard and its
    // growth over a step is that step's count.
    void OnBeat() { g_Beats.push_back("beat"); }
    ZERUZ_CLASS(BeatListener, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "BeatListener") { b.Method<&BeatListener::OnBeat>("OnBeat"); }
};
// Every root-motion and IK message in the order it came.
std::vector<std::string> g_MoveAndIK;
struct MoveAndIKBehaviour : ZeruzEngine::MonoBehaviour
{
    // Writes to the same list as AnimatorMessageListener, so a test can check how the messages of
    // behaviours and scripts interleave, not just that each arrived.
    void OnStateMove(rt::Ref<ZeruzEngine::Object>, AnimBehStateInfo, int32_t layer) { g_MoveAndIK.push_back("OnStateMove:" + std::to_string(layer)); }
    void OnStateIK(rt::Ref<ZeruzEngine::Object>, AnimBehStateInfo, int32_t layer) { g_MoveAndIK.push_back("OnStateIK:" + std::to_string(layer)); }
    ZERUZ_CLASS(MoveAndIKBehaviour, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "MoveAndIKBehaviour")
    {
        b.Method<&MoveAndIKBehaviour::OnStateMove>("OnStateMove").Method<&MoveAndIKBehaviour::OnStateIK>("OnStateIK");
    }
};
// A script beside the animator.
struct AnimatorMessageListener : ZeruzEngine::MonoBehaviour
{
    // The move message carries no layer, so its entry has no number, whereas the IK message comes
    // with the layer whose pass it belongs to.
    void OnAnimatorMove() { g_MoveAndIK.push_back("OnAnimatorMove"); }
    void OnAnimatorIK(int32_t layer) { g_MoveAndIK.push_back("OnAnimatorIK:" + std::to_string(layer)); }
    ZERUZ_CLASS(AnimatorMessageListener, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "AnimatorMessageListener")
    {
        b.Method<&AnimatorMessageListener::OnAnimatorMove>("OnAnimatorMove").Method<&AnimatorMessageListener::OnAnimatorIK>("OnAnimatorIK");
    }
};
}  // namespace animbehtest

ZERUZ_REGISTER(animbehtest::MoveAndIKBehaviour)
ZERUZ_REGISTER(animbehtest::AnimatorMessageListener)
ZERUZ_REGISTER(animbehtest::AnimBehStateInfo)
ZERUZ_REGISTER(animbehtest::EnterRecordingBehaviour)
ZERUZ_REGISTER(animbehtest::BeatListener)

namespace
{
using namespace animbehtest;

// Plain functions, since the time source stores their addresses. With a scale of 1, scaled and
// unscaled time both advance by 0.1 s per step.
float AnimBehScale() { return 1.0f; }
float AnimBehDelta() { return 0.1f; }

// The director on the tests' clock of 0.1 s steps while it lives; each step
// runs the animation phases as a frame does.
struct AnimBehClock
{
    DirectorManager& director = GetDirectorManager();
    // Members are initialized in the order they are declared, so the director has to stay above
    // this line. The copy is taken before the constructor body replaces the source.
    const DirectorManager::TimeSource saved = director.GetTimeSource();
    AnimBehClock()
    {
        // Starts from a copy of the saved source, so whatever the three assignments below do not
        // replace stays as it was.
        DirectorManager::TimeSource source = saved;
        source.timeScale = &AnimBehScale;
        source.delta = &AnimBehDelta;
        source.unscaledDelta = &AnimBehDelta;
        director.SetTimeSource(source);
    }
    ~AnimBehClock() { director.SetTimeSource(saved); }
    void Step()
    {
        // Time is sampled first, so both phases of the step work with the same new sample.
        director.SampleTime();
        director.RunPhase(kAnimationPhaseBegin);
        director.RunPhase(kAnimationPhaseEnd);
    }
};

AnimationClip* AnimBehClip(const char* name, float eventTime = -1.0f, bool movesRoot = false)
{
    // The clip is one second long, which makes normalized time equal to seconds in the tests. A
    // negative eventTime, the default, leaves the event out; 0 would place one at the very start.
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
    AnimationCurve curve;
    curve.Assign(keys, 2);
    // The tests here create no object called "nothing", so the curve gives the clip keys from 0 to
    // 1 s without moving anything they look at.
    clip->AddFloatCurve(curve, "nothing", TypeOf<Transform>(), "m_Value");
    if (movesRoot)
    {
        // The root walks along z and keeps its rotation.
        KeyframeTpl<Vector3f> walk[2];
        // Only the second key is filled in; the first keeps its default time and value. The path
        // covers one unit of z per second, or 0.1 per test step.
        walk[1].time = 1.0f;
        walk[1].value = Vector3f(0.0f, 0.0f, 1.0f);
        AnimationCurveVec3 path;
        path.Assign(walk, 2);
        clip->AddPositionCurve(path, "");
        KeyframeTpl<Quaternionf> hold[2];
        hold[1].time = 1.0f;
        AnimationCurveQuat still;
        still.Assign(hold, 2);
        clip->AddRotationCurve(still, "");
    }
    clip->GetSettings().stopTime = 1.0f;
    if (eventTime >= 0.0f)
    {
        AnimationEvent beat;
        beat.time = eventTime;
        beat.functionName = "OnBeat";
        clip->AddEvent(beat);
    }
    // Built last, once the curves, the stop time and the event are in place.
    clip->BuildRuntimeClip();
    return clip;
}

// Two layers, one state each, both states carrying the recording behaviour.
AnimatorController* AnimBehController(std::vector<Object*>& objects, int32_t behaviour, float eventTime = -1.0f)
{
    using namespace databuilder;
    // The clips and the controller made here are appended to objects and belong to the caller, who
    // destroys them at the end of the test.
    ControllerDescription d;
    ControllerStateMachine base;
    base.name = "Base";
    ControllerState idle;
    idle.name = "Idle";
    idle.clip = "idle";
    base.states = {idle};
    base.defaultState = "Idle";
    ControllerStateMachine upper;
    upper.name = "Upper";
    ControllerState wave;
    wave.name = "Wave";
    wave.clip = "wave";
    upper.states = {wave};
    upper.defaultState = "Wave";
    d.stateMachines = {base, upper};
    ControllerLayer baseLayer;
    baseLayer.name = "Base Layer";
    baseLayer.weight = 1.0f;
    ControllerLayer upperLayer;
    upperLayer.name = "Upper";
    // An index into d.stateMachines, where "Upper" is the second entry. The base layer leaves the
    // field at its default.
    upperLayer.stateMachine = 1;
    upperLayer.weight = 1.0f;
    d.layers = {baseLayer, upperLayer};

    AnimatorController* c = static_cast<AnimatorController*>(Object::Produce(TypeOf<AnimatorController>(), TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
    CompiledController compiled = CompileController(d, c->GetAllocator());
    c->SetController(compiled.constant, 4096);
    // Copies the compiled table from IDs to strings into the controller, entry by entry.
    for (const auto& entry : compiled.tos)
        c->GetTOS()[entry.first] = core::string(entry.second.c_str());
    for (const std::string& name : compiled.clips)
    {
        // Only the clip named "idle", played by the base layer, can get the event. The upper
        // layer's clip always gets -1, so one crossing cannot be reported by both layers.
        AnimationClip* clip = AnimBehClip(name.c_str(), name == "idle" ? eventTime : -1.0f);
        objects.push_back(clip);
        PPtr<AnimationClip> ref;
        ref.m_InstanceID = clip->GetInstanceID();
        // Clips are appended in the order of compiled.clips, one entry for each name.
        c->GetAnimationClipsForWrite().push_back(ref);
    }
    c->GetStateMachineBehavioursForWrite().push_back(StateMachineBehaviourRef{behaviour});
    StateMachineBehaviourVectorDescription& v = c->GetStateMachineBehaviourVectorDescriptionForWrite();
    // Each entry maps a state and its layer to a start and a count in the index list filled below.
    // "Base.Idle" on layer 0 has one index at position 0, "Upper.Wave" on layer 1 has one at
    // position 1.
    std::vector<StateBehaviourRange> ranges = {{StateKey{ControllerNameID("Base.Idle"), 0}, StateRange{0, 1}},
        {StateKey{ControllerNameID("Upper.Wave"), 1}, StateRange{1, 1}}};
    // The IDs are computed from names, so their order cannot be read off the list above. Sorting
    // goes by state ID, then by layer; each range moves with its key and still points at its own
    // index.
    std::sort(ranges.begin(), ranges.end(), [](const StateBehaviourRange& a, const StateBehaviourRange& b) {
        return a.first.m_StateID < b.first.m_StateID || (a.first.m_StateID == b.first.m_StateID && a.first.m_LayerIndex < b.first.m_LayerIndex);
    });
    for (const StateBehaviourRange& r : ranges)
        v.m_StateMachineBehaviourRanges.push_back(r);
    // Both positions hold 0, the first and only entry of the behaviour list, so the two states
    // share one behaviour instance.
    v.m_StateMachineBehaviourIndices.push_back(0);
    v.m_StateMachineBehaviourIndices.push_back(0);
    // Called only after the constant, the names, the clips and the behaviour lists have all been
    // filled in.
    c->AwakeFromLoad(0);
    objects.push_back(c);
    return c;
}

TEST(AnimatorBehaviours, DisablingFromOnStateEnterEndsOnlyThatAnimatorsStep)
{
    behaviourtest::ResetWorld();
    RegisterStateMachineBehaviourMethods();
    g_Entered.clear();
    std::vector<Object*> objects;
    GameObject* holder = behaviourtest::MakeGameObject("Behaviours");
    // The recorder sits on an object of its own and serves all three animators. It can tell them
    // apart only by the animator argument of each message.
    MonoBehaviour* recorder = behaviourtest::AddScript(*holder, behaviourtest::ClassOf<EnterRecordingBehaviour>());
    AnimatorController* controller = AnimBehController(objects, recorder->GetInstanceID());

    DirectorManager& director = GetDirectorManager();
    const DirectorManager::TimeSource saved = director.GetTimeSource();
    DirectorManager::TimeSource source = saved;
    source.timeScale = &AnimBehScale;
    source.delta = &AnimBehDelta;
    source.unscaledDelta = &AnimBehDelta;
    director.SetTimeSource(source);

    std::vector<Animator*> animators;
    for (const char* name : {"A", "B", "C"})
    {
        GameObject* go = CreateGameObjectWithHideFlags(name, true, 0, {"Transform", "Animator"});
        Animator* a = go->QueryComponent<Animator>();
        ASSERT_NE(a, nullptr);
        // The controller is put in while the animator is disabled. The graph is asked for only
        // after enabling, and Play needs it to be there.
        a->SetEnabled(false);
        a->SetRuntimeAnimatorController(controller);
        a->SetEnabled(true);
        ASSERT_NE(a->GetGraph(), nullptr) << name;
        // Tests run outside play mode: the graphs are started by hand.
        a->GetGraph()->Play();
        animators.push_back(a);
    }
    director.ProcessCommands();
    auto step = [&director]() {
        director.SampleTime();
        director.RunPhase(kAnimationPhaseBegin);
        director.RunPhase(kAnimationPhaseEnd);
    };
    // A's first message, on its base layer, disables A.  The states are
    // entered by the first step that moves time (a started graph's first
    // frame does not).
    g_DisableOnFirstEnter = animators[0];
    step();
    step();
    // A's message on layer 0 disables it, so "A:1" never comes, while B and C get both of their
    // layers. The list covers both steps, so a state entered twice would fail here too.
    EXPECT_EQ(g_Entered, (std::vector<std::string>{"A:0", "B:0", "B:1", "C:0", "C:1"}));
    // Disabling unbinds A; the other two stay bound although they were part of the same step.
    EXPECT_FALSE(animators[0]->IsBound());
    EXPECT_TRUE(animators[1]->IsBound());
    EXPECT_TRUE(animators[2]->IsBound());

    // The next step has nothing new to enter.
    g_Entered.clear();
    step();
    EXPECT_TRUE(g_Entered.empty());

    director.SetTimeSource(saved);
    behaviourtest::ResetWorld();
    // The director's commands are processed after the world is reset and before the clips and the
    // controller are destroyed.
    director.ProcessCommands();
    for (Object* o : objects)
        behaviourtest::Destroy(o);
}
}  // namespace

namespace
{
TEST(AnimatorBehaviours, TheStepsAnimationEventsReachTheObjectsScriptsOnce)
{
    behaviourtest::ResetWorld();
    RegisterStateMachineBehaviourMethods();
    g_Entered.clear();
    g_Beats.clear();
    std::vector<Object*> objects;
    GameObject* holder = behaviourtest::MakeGameObject("Behaviours");
    // While g_DisableOnFirstEnter is null the recorder only fills g_Entered, which this test does
    // not look at.
    MonoBehaviour* recorder = behaviourtest::AddScript(*holder, behaviourtest::ClassOf<EnterRecordingBehaviour>());
    // The base layer's clip has its event a quarter of a second in.
    AnimatorController* controller = AnimBehController(objects, recorder->GetInstanceID(), 0.25f);

    DirectorManager& director = GetDirectorManager();
    const DirectorManager::TimeSource saved = director.GetTimeSource();
    DirectorManager::TimeSource source = saved;
    source.timeScale = &AnimBehScale;
    source.delta = &AnimBehDelta;
    source.unscaledDelta = &AnimBehDelta;
    director.SetTimeSource(source);
    GameObject* go = CreateGameObjectWithHideFlags("Drummer", true, 0, {"Transform", "Animator"});
    // The listener sits on the animator's own game object, which is where the clip's event is
    // expected to be heard.
    behaviourtest::AddScript(*go, behaviourtest::ClassOf<BeatListener>());
    Animator* a = go->QueryComponent<Animator>();
    ASSERT_NE(a, nullptr);
    a->SetEnabled(false);
    a->SetRuntimeAnimatorController(controller);
    a->SetEnabled(true);
    ASSERT_NE(a->GetGraph(), nullptr);
    a->GetGraph()->Play();
    director.ProcessCommands();
    // Steps of 0.1 s: the event's time is crossed once, by one step.
    float before = 0.0f;
    // Six steps take the clip to at most 0.6 s, past the event at 0.25 s but short of its end, so
    // there is exactly one crossing.
    for (int i = 0; i < 6; ++i)
    {
        const size_t heard = g_Beats.size();
        director.SampleTime();
        director.RunPhase(kAnimationPhaseBegin);
        director.RunPhase(kAnimationPhaseEnd);
        AnimationStateInfo state;
        ASSERT_NE(a->GetControllerPlayable(), nullptr);
        ASSERT_TRUE(a->GetControllerPlayable()->GetAnimatorStateInfo(0, kCurrentStateInfo, state));
        // The clip lasts 1 s: the state's normalized time is its time.
        const float after = state.normalizedTime;
        // The lower end is strict and the upper end is not, so an event lying exactly on a step's
        // end counts for that step and not again for the next. Going from about 0.2 to 0.3 is the
        // crossing step.
        const bool crossed = before < 0.25f && after >= 0.25f;
        // Compared at every step, so an event that comes a step early, a step late or twice fails
        // at once, even where the total would be right.
        EXPECT_EQ(g_Beats.size() - heard, crossed ? 1u : 0u) << "step " << i << " from " << before << " to " << after;
        before = after;
    }
    EXPECT_EQ(g_Beats.size(), 1u);

    // With firing off, a later crossing fires nothing.
    a->SetFireEvents(false);
    // Ten steps add 1 s, the whole length of the clip, which takes a looping clip past the event's
    // place once more.
    for (int i = 0; i < 10; ++i)
    {
        director.SampleTime();
        director.RunPhase(kAnimationPhaseBegin);
        director.RunPhase(kAnimationPhaseEnd);
    }
    EXPECT_EQ(g_Beats.size(), 1u);

    director.SetTimeSource(saved);
    behaviourtest::ResetWorld();
    director.ProcessCommands();
    for (Object* o : objects)
        behaviourtest::Destroy(o);
}
}  // namespace

namespace
{
// Three layers of one state each, the behaviour on every state; only the
// layers named have their IK pass.
AnimatorController* AnimBehLayeredController(std::vector<Object*>& objects, int32_t behaviour, std::vector<bool> ikPasses, bool movesRoot = false)
{
    using namespace databuilder;
    ControllerDescription d;
    std::vector<StateBehaviourRange> ranges;
    // The number of flags decides the number of layers. Layer l gets its own state machine "L" + l
    // with one state "S", so {false, false, true} gives L0.S, L1.S and L2.S, with an IK pass on
    // the last.
    for (size_t l = 0; l < ikPasses.size(); ++l)
    {
        const std::string name = "L" + std::to_string(l);
        ControllerStateMachine machine;
        machine.name = name;
        ControllerState state;
        state.name = "S";
        state.clip = "idle";
        machine.states = {state};
        machine.defaultState = "S";
        d.stateMachines.push_back(machine);
        ControllerLayer layer;
        layer.name = name;
        layer.stateMachine = uint32_t(l);
        layer.weight = 1.0f;
        layer.ikPass = ikPasses[l];
        d.layers.push_back(layer);
        // Layer l owns the single index at position l. The ranges are built for every layer, even
        // if the controller ends up without a behaviour.
        ranges.push_back({StateKey{ControllerNameID((name + ".S").c_str()), int32_t(l)}, StateRange{uint32_t(l), 1}});
    }
    AnimatorController* c = static_cast<AnimatorController*>(Object::Produce(TypeOf<AnimatorController>(), TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
    CompiledController compiled = CompileController(d, c->GetAllocator());
    c->SetController(compiled.constant, 4096);
    for (const auto& entry : compiled.tos)
        c->GetTOS()[entry.first] = core::string(entry.second.c_str());
    for (const std::string& name : compiled.clips)
    {
        AnimationClip* clip = AnimBehClip(name.c_str(), -1.0f, movesRoot);
        objects.push_back(clip);
        PPtr<AnimationClip> ref;
        ref.m_InstanceID = clip->GetInstanceID();
        c->GetAnimationClipsForWrite().push_back(ref);
    }
    // An instance ID of 0 asks for a controller without behaviours: the behaviour lists stay
    // untouched, and the collected ranges are dropped. The controller is still awakened and handed
    // to the caller's list.
    if (behaviour == 0)
    {
        c->AwakeFromLoad(0);
        objects.push_back(c);
        return c;
    }
    c->GetStateMachineBehavioursForWrite().push_back(StateMachineBehaviourRef{behaviour});
    StateMachineBehaviourVectorDescription& v = c->GetStateMachineBehaviourVectorDescriptionForWrite();
    std::sort(ranges.begin(), ranges.end(), [](const StateBehaviourRange& a, const StateBehaviourRange& b) {
        return a.first.m_StateID < b.first.m_StateID || (a.first.m_StateID == b.first.m_StateID && a.first.m_LayerIndex < b.first.m_LayerIndex);
    });
    for (const StateBehaviourRange& r : ranges)
    {
        v.m_StateMachineBehaviourRanges.push_back(r);
        // One index per range, so every start from 0 to the last layer is covered. All of them are
        // 0, the only behaviour, so it makes no difference that the ranges were sorted first.
        v.m_StateMachineBehaviourIndices.push_back(0);
    }
    c->AwakeFromLoad(0);
    objects.push_back(c);
    return c;
}

TEST(AnimatorBehaviours, RootMotionAndIKMessagesReachScriptsAndBehaviours)
{
    behaviourtest::ResetWorld();
    RegisterStateMachineBehaviourMethods();
    g_MoveAndIK.clear();
    std::vector<Object*> objects;
    GameObject* holder = behaviourtest::MakeGameObject("Behaviours");
    MonoBehaviour* behaviour = behaviourtest::AddScript(*holder, behaviourtest::ClassOf<MoveAndIKBehaviour>());
    AnimatorController* controller = AnimBehLayeredController(objects, behaviour->GetInstanceID(), {false, false, true});
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(TypeOf<Avatar>(), TypeOf<Avatar>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The humanoid avatar is what makes the animator human, which is asserted before the IK
    // messages are checked.
    BuildHumanoidTestAvatar(*avatar);
    objects.push_back(avatar);
    // Puts the old time source back when the test returns, also when an ASSERT leaves it early.
    AnimBehClock clock;
    GameObject* go = CreateGameObjectWithHideFlags("Walker", true, 0, {"Transform", "Animator"});
    // Two receivers are at work: this script hears the OnAnimator messages, the behaviour on the
    // holder the OnState ones.
    behaviourtest::AddScript(*go, behaviourtest::ClassOf<AnimatorMessageListener>());
    Animator* a = go->QueryComponent<Animator>();
    ASSERT_NE(a, nullptr);
    a->SetEnabled(false);
    a->SetAvatar(avatar);
    a->SetRuntimeAnimatorController(controller);
    a->SetApplyRootMotion(true);
    a->SetEnabled(true);
    ASSERT_NE(a->GetGraph(), nullptr);
    a->GetGraph()->Play();
    clock.director.ProcessCommands();
    // These two steps bring the animator to a bound, running state. What they record is cleared
    // below, so the comparison covers a single step.
    clock.Step();
    clock.Step();
    ASSERT_TRUE(a->IsBound());
    ASSERT_TRUE(a->IsHuman());
    // A step: the script's move, then each layer's behaviour; after the
    // pose, one IK pass, for the one layer that has it.
    g_MoveAndIK.clear();
    clock.Step();
    EXPECT_EQ(g_MoveAndIK, (std::vector<std::string>{"OnAnimatorMove", "OnStateMove:0", "OnStateMove:1", "OnStateMove:2", "OnAnimatorIK:2",
                               "OnStateIK:2"}));

    // Clip playables that ask for IK add pass 0 from the next pose pass on,
    // for the script alone: layer 0 has no IK pass for its behaviours.  The
    // flag is the pose pass's own: when they stop asking, pass 0 goes.
    auto askForIK = [&](bool on) {
        // The playables are collected anew on every call, and the temporary array lives only as
        // long as the call.
        dynamic_array<AnimationClipPlayable*> clips(kMemTempAlloc);
        a->GetControllerPlayable()->CollectClipPlayables(clips);
        // Returns from the lambda only; the test itself goes on to its next check.
        ASSERT_FALSE(clips.empty());
        for (AnimationClipPlayable* clip : clips)
            clip->SetApplyPlayableIK(on);
    };
    const std::vector<std::string> withoutPass0{"OnAnimatorMove", "OnStateMove:0", "OnStateMove:1", "OnStateMove:2", "OnAnimatorIK:2", "OnStateIK:2"};
    // Pass 0 comes before pass 2, and in each pass the script's message precedes the behaviour's.
    // The move messages are the same as without it.
    const std::vector<std::string> withPass0{"OnAnimatorMove", "OnStateMove:0", "OnStateMove:1", "OnStateMove:2", "OnAnimatorIK:0",
        "OnStateIK:0", "OnAnimatorIK:2", "OnStateIK:2"};
    // Switched between two steps, so the very next step has to show the change, here and when it
    // is switched off again.
    askForIK(true);
    g_MoveAndIK.clear();
    clock.Step();
    EXPECT_EQ(g_MoveAndIK, withPass0);
    askForIK(false);
    g_MoveAndIK.clear();
    clock.Step();
    EXPECT_EQ(g_MoveAndIK, withoutPass0);

    behaviourtest::ResetWorld();
    clock.director.ProcessCommands();
    for (Object* o : objects)
        behaviourtest::Destroy(o);
}

// An animator culled as a whole (mode 2) with no renderer in sight runs its
// state machine pass until a step has moved time, and then no more: its
// scripts hear no further "OnAnimatorMove" while it stays unseen.
TEST(AnimatorBehaviours, AnUnseenAnimatorCulledAsAWholeStopsStepping)
{
    behaviourtest::ResetWorld();
    RegisterStateMachineBehaviourMethods();
    g_MoveAndIK.clear();
    std::vector<Object*> objects;
    // Without a behaviour, only the listener on the animator's own object writes to g_MoveAndIK.
    AnimatorController* controller = AnimBehLayeredController(objects, 0, {false, false, true});
    AnimBehClock clock;
    GameObject* go = CreateGameObjectWithHideFlags("Offstage", true, 0, {"Transform", "Animator"});
    behaviourtest::AddScript(*go, behaviourtest::ClassOf<AnimatorMessageListener>());
    Animator* a = go->QueryComponent<Animator>();
    ASSERT_NE(a, nullptr);
    a->SetEnabled(false);
    a->SetCullingMode(2);
    a->SetRuntimeAnimatorController(controller);
    a->SetEnabled(true);
    ASSERT_NE(a->GetGraph(), nullptr);
    a->GetGraph()->Play();
    clock.director.ProcessCommands();
    // A started graph's first frame may move no time; the second does.
    clock.Step();
    clock.Step();
    ASSERT_TRUE(a->IsBound());
    ASSERT_FALSE(a->IsVisible());
    // A copy, since the list itself may still grow during the steps that follow.
    const std::vector<std::string> first = g_MoveAndIK;
    ASSERT_FALSE(first.empty()) << "its first steps run the pass";
    // Two steps with at most one move message each. A third entry would mean a second message
    // within a step, or an IK message from an animator nobody sees.
    EXPECT_LE(first.size(), 2u);
    for (int i = 0; i < 3; ++i)
        clock.Step();
    EXPECT_EQ(g_MoveAndIK, first) << "unseen, its state machines wait";

    behaviourtest::ResetWorld();
    clock.director.ProcessCommands();
    for (Object* o : objects)
        behaviourtest::Destroy(o);
}
}  // namespace

namespace
{
TEST(AnimatorBehaviours, ABehaviourThatHandlesOnStateMoveTakesTheRootMotionOver)
{
    behaviourtest::ResetWorld();
    RegisterStateMachineBehaviourMethods();
    g_MoveAndIK.clear();
    std::vector<Object*> objects;
    GameObject* holder = behaviourtest::MakeGameObject("Behaviours");
    MonoBehaviour* behaviour = behaviourtest::AddScript(*holder, behaviourtest::ClassOf<MoveAndIKBehaviour>());
    // The two controllers differ only in the behaviour: same single layer, same IK flag, same
    // walking clip. Any difference in position therefore comes from the behaviour.
    AnimatorController* handled = AnimBehLayeredController(objects, behaviour->GetInstanceID(), {true}, true);
    AnimatorController* plain = AnimBehLayeredController(objects, 0, {true}, true);

    DirectorManager& director = GetDirectorManager();
    const DirectorManager::TimeSource saved = director.GetTimeSource();
    DirectorManager::TimeSource source = saved;
    source.timeScale = &AnimBehScale;
    source.delta = &AnimBehDelta;
    source.unscaledDelta = &AnimBehDelta;
    director.SetTimeSource(source);
    std::vector<Animator*> animators;
    // The order fixes the indices used below: animators[0] is the handled one, animators[1] the
    // plain one.
    for (AnimatorController* controller : {handled, plain})
    {
        GameObject* go = CreateGameObjectWithHideFlags(controller == handled ? "Handled" : "Plain", true, 0, {"Transform", "Animator"});
        Animator* a = go->QueryComponent<Animator>();
        ASSERT_NE(a, nullptr);
        a->SetEnabled(false);
        a->SetRuntimeAnimatorController(controller);
        a->SetApplyRootMotion(true);
        a->SetEnabled(true);
        ASSERT_NE(a->GetGraph(), nullptr);
        a->GetGraph()->Play();
        animators.push_back(a);
    }
    director.ProcessCommands();
    // Five steps are at most 0.5 s, so the plain walker covers up to half a unit. The bound of
    // 0.05 below leaves room for a first frame that moves no time.
    for (int i = 0; i < 5; ++i)
    {
        director.SampleTime();
        director.RunPhase(kAnimationPhaseBegin);
        director.RunPhase(kAnimationPhaseEnd);
    }
    Transform* handledTransform = animators[0]->GetGameObjectPtr()->QueryComponent<Transform>();
    Transform* plainTransform = animators[1]->GetGameObjectPtr()->QueryComponent<Transform>();
    // The built-in motion walks the plain one; the behaviour's one stays,
    // its animated root neither moved by the motion nor set by its curve.
    EXPECT_GT(plainTransform->GetPosition().z, 0.05f);
    // An exact comparison: the root has to keep the position it was created with, not merely stay
    // close to it.
    EXPECT_EQ(handledTransform->GetPosition().z, 0.0f);
    EXPECT_FALSE(g_MoveAndIK.empty());
    // Neither object carries a listener script, so the first entry has to be the behaviour's own
    // move message on layer 0, ahead of any IK message.
    EXPECT_EQ(g_MoveAndIK.front(), "OnStateMove:0");

    director.SetTimeSource(saved);
    behaviourtest::ResetWorld();
    director.ProcessCommands();
    for (Object* o : objects)
        behaviourtest::Destroy(o);
}
}  // namespace

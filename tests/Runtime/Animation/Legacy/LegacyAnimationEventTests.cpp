// The legacy player inside the real player loop: a playing state's event
// reaches the script method on its game object.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationEvent.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"

namespace legacyeventtest
{
// Written by StepWith and read after the frames have run; the test compares it by identity with
// the wrapper of the state that played.
System::Object* g_LegacyEventSender = nullptr;

struct LegacyStepReceiver : ZeruzEngine::MonoBehaviour
{
    void Step() { behaviourtest::Record("Step"); }
    void StepWith(rt::Ref<ZeruzEngine::AnimationEvent> e)
    {
        g_LegacyEventSender = e->m_StateSender.Get();
        behaviourtest::Record("StepWith(" + std::to_string(e->m_Source) + ")");
    }
    ZERUZ_CLASS(LegacyStepReceiver, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "LegacyStepReceiver")
    {
        // The strings registered here have to equal the functionName of the clip's events, "Step"
        // and "StepWith", since an event names its method by text alone.
        b.Method<&LegacyStepReceiver::Step>("Step").Method<&LegacyStepReceiver::StepWith>("StepWith");
    }
};

TEST(LegacyAnimationEvents, PlayerLoopAdvancesStatesAndCallsTheScripts)
{
    behaviourtest::ResetWorld();
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName("Stomp");
    clip->SetLegacy(true);
    clip->SetWrapMode(2);
    KeyframeTpl<Vector3f> keys[2];
    keys[0].time = 0.0f;
    keys[0].value = Vector3f(0, 0, 0);
    keys[1].time = 1.0f;
    keys[1].value = Vector3f(0, 0, 10);
    // Both slopes equal the rise between the keys, (10 - 0) / (1 - 0), so the curve is a straight
    // line and z is ten times the played time. The bounds on z at the end rely on this.
    for (auto& k : keys)
        k.inSlope = k.outSlope = Vector3f(0, 0, 10);
    AnimationCurveVec3 curve;
    curve.Assign(keys, 2);
    clip->AddPositionCurve(curve, "");
    AnimationEvent e;
    e.time = 0.05f;
    e.functionName = "Step";
    clip->AddEvent(e);
    e.time = 0.06f;
    e.functionName = "StepWith";
    clip->AddEvent(e);

    GameObject* go = behaviourtest::MakeGameObject("Stomper");
    behaviourtest::AddScript(*go, behaviourtest::ClassOf<LegacyStepReceiver>());
    Animation* animation = static_cast<Animation*>(AddComponentChecked(*go, TypeOf<Animation>(), nullptr));
    ASSERT_NE(animation, nullptr);
    PPtr<AnimationClip> ref;
    ref.m_InstanceID = clip->GetInstanceID();
    animation->m_Animations.push_back(ref);
    animation->CrossFade("Stomp", 0.0f, kStopSameLayer);
    // Checked before any frame runs, so that a state that never started playing fails here and not
    // later as a missing event.
    ASSERT_TRUE(animation->GetListNode().IsLinked());

    // Drops what the setup recorded, so the counts below cover the five frames alone.
    behaviourtest::ClearEvents();
    // Together the frames have to play past 0.06, or StepWith is not reached, and stay well inside
    // the clip's length of 1, or a second pass could fire the events again and break the counts of
    // one.
    behaviourtest::Frames(5);
    const std::vector<std::string>& events = behaviourtest::Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), std::string("Step")), 1) << behaviourtest::Joined();
    // The whole event names the state that fired it by its script wrapper.
    EXPECT_EQ(std::count(events.begin(), events.end(), std::string("StepWith(1)")), 1) << behaviourtest::Joined();
    // Without this check the comparison below could also pass with null on both sides.
    ASSERT_TRUE(g_LegacyEventSender != nullptr);
    EXPECT_EQ(g_LegacyEventSender, ScriptingGCHandleOps::GetTarget(animation->GetState(core::string("Stomp"))->GetScriptingHandle()));
    // The pose follows the played time.
    const float z = go->QueryComponent<Transform>()->GetLocalPosition().z;
    // With z at ten times the time, 0.5 to 1.5 means a played time between 0.05 and 0.15.
    EXPECT_GT(z, 0.5f);
    EXPECT_LT(z, 1.5f);
    behaviourtest::ResetWorld();
    DestroySingleObject(clip);
}
}  // namespace legacyeventtest

/*
 * Fires animation events at game objects and checks which script methods run and with what
 * argument. The receiver scripts append a line to one shared list for each call, and the tests
 * compare that list as a whole, so the order of calls counts as much as their content. The fixture
 * resets the world around each test and empties the list before it. Other tests follow what goes
 * on around the call: logged errors, coroutines started by an event, the ban on immediate
 * destruction, and the sender details placed in the event object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationEventDispatch.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "platform/managed/Coroutine.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"

namespace animeventtest
{
enum class Mood : int32_t
{
    // Angry shares its value with the int parameter set by MakeEvent, so an event aimed at an enum
    // method arrives as a named member.
    Calm = 0,
    Angry = 3
};
}  // namespace animeventtest
ZERUZ_ENUM(animeventtest::Mood, "Game.dll", "Game", "EventMood")

namespace animeventtest
{
// Shared by both receivers and the tests. A test with a second stage clears it again by hand.
std::vector<std::string> g_EventCalls;

struct EventReceiver : ZeruzEngine::MonoBehaviour
{
    void Plain() { g_EventCalls.push_back("A.Plain"); }
    void TakeInt(int32_t v) { g_EventCalls.push_back("A.TakeInt(" + std::to_string(v) + ")"); }
    // std::to_string prints six decimals, so 0.5 is logged as 0.500000; the expected strings rely
    // on that.
    void TakeFloat(float v) { g_EventCalls.push_back("A.TakeFloat(" + std::to_string(v) + ")"); }
    void TakeString(rt::Ref<System::String> v) { g_EventCalls.push_back("A.TakeString(" + rt::ToUtf8(v.Get()) + ")"); }
    void TakeMood(Mood v) { g_EventCalls.push_back("A.TakeMood(" + std::to_string(int(v)) + ")"); }
    void TakeObject(rt::Ref<ZeruzEngine::Object> v) { g_EventCalls.push_back(std::string("A.TakeObject(") + (v.Get() ? "set" : "null") + ")"); }
    // Double is not among the supported parameter types, so this line must stay out of the list.
    void TakeDouble(double) { g_EventCalls.push_back("A.TakeDouble"); }
    void TakeEvent(rt::Ref<ZeruzEngine::AnimationEvent> e)
    {
        // The order of the parts is time, function, string, float, int, options, source, object.
        // The expected strings follow it, so a part added here has to be added there too.
        g_EventCalls.push_back("A.TakeEvent(" + std::to_string(e->m_Time) + "," + rt::ToUtf8(e->m_FunctionName.Get()) + "," +
            rt::ToUtf8(e->m_StringParameter.Get()) + "," + std::to_string(e->m_FloatParameter) + "," + std::to_string(e->m_IntParameter) + "," +
            std::to_string(e->m_MessageOptions) + "," + std::to_string(e->m_Source) + "," + (e->m_ObjectReferenceParameter.Get() ? "set" : "null") +
            ")");
    }
    void TakeSender(rt::Ref<ZeruzEngine::AnimationEvent> e)
    {
        // Kept as a bare pointer to compare identity between two events. It does not hold the
        // object alive, and the fixture does not reset it.
        g_LastSender = e->m_StateSender.Get();
        g_EventCalls.push_back("A.TakeSender(" + std::to_string(e->m_Source) + "," + (e->m_StateSender.Get() ? "state" : "null") + "," +
            std::to_string(e->m_AnimatorStateInfo.m_Name) + "," + std::to_string(e->m_AnimatorStateInfo.m_NormalizedTime) + "," +
            std::to_string(e->m_AnimatorClipInfo.m_ClipInstanceID) + "," + std::to_string(e->m_AnimatorClipInfo.m_Weight) + ")");
    }
    // Runs on for two frames after the event.
    rt::Ref<System::Collections::IEnumerator> Counting()
    {
        struct Frame
        {
            // Static, so the coroutine's frame holds no pointer to the receiver. It takes three
            // steps to finish: two that log and yield, and a third that leaves the loop and logs
            // the end.
            static rt::Coroutine Run()
            {
                for (int i = 0; i < 2; ++i)
                {
                    g_EventCalls.push_back("A.Counting");
                    co_yield nullptr;
                }
                g_EventCalls.push_back("A.CountingEnd");
            }
        };
        return Frame::Run();
    }
    void DestroyAtOnce()
    {
        ZeruzEngine::Object::DestroyImmediate(get_gameObject().Get());
        // Logged after the destroy call, so the line also shows that the method ran on to its end.
        g_EventCalls.push_back("A.DestroyAtOnce");
    }
    static inline System::Object* g_LastSender = nullptr;
    // Events find methods by the names bound here. A method left out would be treated like the
    // "Missing" event in the tests, which calls nothing.
    ZERUZ_CLASS(EventReceiver, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "EventReceiver")
    {
        b.Method<&EventReceiver::TakeSender>("TakeSender");
        b.Method<&EventReceiver::Counting>("Counting").Method<&EventReceiver::DestroyAtOnce>("DestroyAtOnce");
        b.Method<&EventReceiver::Plain>("Plain")
            .Method<&EventReceiver::TakeInt>("TakeInt")
            .Method<&EventReceiver::TakeFloat>("TakeFloat")
            .Method<&EventReceiver::TakeString>("TakeString")
            .Method<&EventReceiver::TakeMood>("TakeMood")
            .Method<&EventReceiver::TakeObject>("TakeObject")
            .Method<&EventReceiver::TakeDouble>("TakeDouble")
            .Method<&EventReceiver::TakeEvent>("TakeEvent");
    }
};

struct SecondReceiver : ZeruzEngine::MonoBehaviour
{
    void Plain() { g_EventCalls.push_back("B.Plain"); }
    ZERUZ_CLASS(SecondReceiver, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "SecondEventReceiver") { b.Method<&SecondReceiver::Plain>("Plain"); }
};

class AnimationEvents : public testing::Test
{
protected:
    void SetUp() override
    {
        behaviourtest::ResetWorld();
        g_EventCalls.clear();
    }
    void TearDown() override { behaviourtest::ResetWorld(); }
};

// Fills the int, float and string parameters together, so one event can serve a method of any of
// those types and the parameter type decides which value is passed. Time, options and object
// reference keep their defaults, which a test overrides where it needs them.
AnimationEvent MakeEvent(const char* name)
{
    AnimationEvent e;
    e.functionName = name;
    e.intParameter = 3;
    e.floatParameter = 0.5f;
    e.data = "go";
    return e;
}

TEST_F(AnimationEvents, EveryScriptDefiningTheMethodReceivesItsArgument)
{
    GameObject* go = behaviourtest::MakeGameObject("Dancer");
    // The scripts are added in the order in which they are expected to answer: A.Plain comes
    // before B.Plain.
    behaviourtest::AddScript(*go, behaviourtest::ClassOf<EventReceiver>());
    behaviourtest::AddScript(*go, behaviourtest::ClassOf<SecondReceiver>());

    AnimationEvent withObject = MakeEvent("TakeObject");
    withObject.objectReferenceParameter.m_InstanceID = go->GetInstanceID();
    AnimationEvent whole = MakeEvent("TakeEvent");
    whole.time = 1.25f;
    whole.messageOptions = 1;
    whole.objectReferenceParameter.m_InstanceID = go->GetInstanceID();
    // Ten events give ten lines: Plain is heard by two scripts and Missing by none. Firing returns
    // true even for Missing, so the result does not say that a method was found.
    for (const AnimationEvent& e : {MakeEvent("Plain"), MakeEvent("TakeInt"), MakeEvent("TakeFloat"), MakeEvent("TakeString"),
             MakeEvent("TakeMood"), withObject, MakeEvent("TakeObject"), whole, MakeEvent("TakeEvent"), MakeEvent("Missing")})
        EXPECT_TRUE(FireAnimationEvent(e, *go));
    EXPECT_EQ(g_EventCalls, (std::vector<std::string>{"A.Plain", "B.Plain", "A.TakeInt(3)", "A.TakeFloat(0.500000)", "A.TakeString(go)",
                                "A.TakeMood(3)", "A.TakeObject(set)", "A.TakeObject(null)",
                                "A.TakeEvent(1.250000,TakeEvent,go,0.500000,3,1,0,set)",
                                "A.TakeEvent(0.000000,TakeEvent,go,0.500000,3,0,0,null)"}));
}

TEST_F(AnimationEvents, AnUnsupportedParameterIsLoggedAndAnInactiveObjectHearsNothing)
{
    GameObject* go = behaviourtest::MakeGameObject("Dancer");
    behaviourtest::AddScript(*go, behaviourtest::ClassOf<EventReceiver>());
    {
        behaviourtest::LogCapture log;
        // The result is still true although the method could not be called; the failure shows up
        // in the log alone, as a single entry.
        EXPECT_TRUE(FireAnimationEvent(MakeEvent("TakeDouble"), *go));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.CountContaining("Failed to call AnimationEvent TakeDouble of class EventReceiver.\nThe function must have either 0 or 1 "
                                        "parameters and the parameter can only be: string, float, int, enum, Object and AnimationEvent."),
            1u);
    }
    EXPECT_TRUE(g_EventCalls.empty());

    GameObject* idle = behaviourtest::MakeGameObject("Idle", false);
    behaviourtest::AddScript(*idle, behaviourtest::ClassOf<EventReceiver>());
    // Here the result is false, because the object was made inactive, and the script that does
    // define Plain is not called.
    EXPECT_FALSE(FireAnimationEvent(MakeEvent("Plain"), *idle));
    EXPECT_TRUE(g_EventCalls.empty());
}

// A method returning an enumerator goes on as the behaviour's coroutine; an
// event's method may not destroy objects at once, only for later.
TEST_F(AnimationEvents, AnEnumeratorRunsOnAndDestroyingAtOnceIsRefused)
{
    GameObject* go = behaviourtest::MakeGameObject("Dancer");
    MonoBehaviour* receiver = behaviourtest::AddScript(*go, behaviourtest::ClassOf<EventReceiver>());
    EXPECT_TRUE(FireAnimationEvent(MakeEvent("Counting"), *go));
    EXPECT_EQ(receiver->GetCoroutineCount(), 1u);
    // Three frames cover the three steps of Counting, after which the behaviour has dropped the
    // finished coroutine.
    behaviourtest::Frames(3);
    EXPECT_EQ(g_EventCalls, (std::vector<std::string>{"A.Counting", "A.Counting", "A.CountingEnd"}));
    EXPECT_EQ(receiver->GetCoroutineCount(), 0u);

    g_EventCalls.clear();
    // Taken before the event, so that the later lookup goes by ID and does not depend on the
    // object still being there.
    const int32_t id = go->GetInstanceID();
    {
        behaviourtest::LogCapture log;
        EXPECT_TRUE(FireAnimationEvent(MakeEvent("DestroyAtOnce"), *go));
        EXPECT_EQ(log.CountContaining("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event "
                                        "callbacks or OnValidate. You must use Destroy instead."),
            1u);
    }
    EXPECT_EQ(g_EventCalls, (std::vector<std::string>{"A.DestroyAtOnce"}));
    EXPECT_EQ(Object::IDToPointer(id), go);
    // The guard flag must hold during the callback only; left set, it would go on refusing
    // immediate destruction in later code.
    EXPECT_EQ(GetObjectCallbackGuardFlags() & kGuardNoImmediateDestroy, 0u) << "the guard is put back";
}

TEST_F(AnimationEvents, TheWholeEventNamesWhatFiredIt)
{
    GameObject* go = behaviourtest::MakeGameObject("Dancer");
    behaviourtest::AddScript(*go, behaviourtest::ClassOf<EventReceiver>());
    const AnimationEvent e = MakeEvent("TakeSender");

    // A legacy state's wrapper is made on first use and kept by its record.
    ScriptingGCHandle legacyRecord;
    AnimationEventSender legacy;
    // The sender points at the handle, so both events work on the same record and the second finds
    // the wrapper the first one stored there.
    legacy.legacyState = &legacyRecord;
    EXPECT_TRUE(FireAnimationEvent(e, *go, legacy));
    System::Object* first = EventReceiver::g_LastSender;
    ASSERT_TRUE(first != nullptr);
    EXPECT_EQ(RuntimeObjectGetClass(first), rt::ClassOf<ZeruzEngine::AnimationState>());
    EXPECT_TRUE(FireAnimationEvent(e, *go, legacy));
    EXPECT_EQ(EventReceiver::g_LastSender, first) << "one wrapper per state";
    // The test owns this handle and releases it once the identity check is done; the wrapper
    // pointer is not used after this.
    ScriptingGCHandleOps::Release(legacyRecord);

    ZeruzEngine::AnimatorStateInfo stateInfo{};
    stateInfo.m_Name = 77;
    stateInfo.m_NormalizedTime = 0.25f;
    ZeruzEngine::AnimatorClipInfo clipInfo{41, 0.5f};
    AnimationEventSender animator;
    // The infos are passed by address, so they have to live until the event has been fired.
    animator.animatorStateInfo = &stateInfo;
    animator.animatorClipInfo = &clipInfo;
    EXPECT_TRUE(FireAnimationEvent(e, *go, animator));
    EXPECT_TRUE(FireAnimationEvent(e, *go));
    // The first number is the source: 1 for a legacy state, 2 for an animator, 0 when no sender is
    // given. Parts that do not belong to the source stay zero or null, so nothing carries over
    // from the event before.
    EXPECT_EQ(g_EventCalls, (std::vector<std::string>{"A.TakeSender(1,state,0,0.000000,0,0.000000)", "A.TakeSender(1,state,0,0.000000,0,0.000000)",
                                "A.TakeSender(2,null,77,0.250000,41,0.500000)", "A.TakeSender(0,null,0,0.000000,0,0.000000)"}));
}
}  // namespace animeventtest

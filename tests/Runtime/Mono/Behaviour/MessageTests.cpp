// Calls by handle with one argument (numeric conversions, the by-name
// fallback, argument count errors), calls by name, and the native messages
// a behaviour's script receives: argument kinds, disabled receivers, a
// receiver that destroys its own game object, coroutine handlers.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"

namespace behaviourtest
{
namespace
{
// Gives the tests one game object "R" with a Receiver script on it. Handlers record their name and
// argument, as in "R.TakeInt(2)", and a second script on the same game object records under the
// same "R".
class Messages : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetWorld();
        Frame();
        m_Go = MakeGameObject("R");
        m_Receiver = AddScript(*m_Go, ClassOf<Receiver>());
        ClearEvents();
        // A static member, so text left by an earlier test would still be there.
        Receiver::s_Last.clear();
    }
    void TearDown() override { ResetWorld(); }

    // Looks the method up by name in the receiver's script, giving the handle that the calls by
    // handle need.
    ScriptingMethodPtr Method(const char* name) { return m_Receiver->GetScriptReference().FindMethod(m_Receiver, name); }

    GameObject* m_Go = nullptr;
    MonoBehaviour* m_Receiver = nullptr;
};

TEST_F(Messages, OneArgumentIsConvertedOrHandedToTheByNameCall)
{
    struct Case
    {
        const char* method;
        // A function instead of a value, because some arguments are derived from the receiver and
        // boxed objects are best made when their row runs.
        ScriptingObjectPtr (*argument)(MonoBehaviour& receiver);
        const char* received;  // empty: not called
        const char* logged;    // a fragment of the one logged entry, or null
    };
    // Numbers convert among int, float and double. Going to int cuts toward zero, so 2.9 gives 2
    // and -2.9 gives -2; the double 2.7 narrowed to float prints as 2.70000005. A bool is not
    // taken as a number. A surplus argument is dropped for a method without parameters, while a
    // null argument counts as no argument at all.
    const Case cases[] = {
        {"TakeFloat", [](MonoBehaviour&) -> ScriptingObjectPtr { return rt::Box<float>(1.25f); }, "R.TakeFloat(1.25)", nullptr},
        {"TakeFloat", [](MonoBehaviour&) -> ScriptingObjectPtr { return rt::Box<int32_t>(3); }, "R.TakeFloat(3)", nullptr},
        {"TakeFloat", [](MonoBehaviour&) -> ScriptingObjectPtr { return rt::Box<double>(2.7); }, "R.TakeFloat(2.70000005)", nullptr},
        {"TakeInt", [](MonoBehaviour&) -> ScriptingObjectPtr { return rt::Box<float>(2.9f); }, "R.TakeInt(2)", nullptr},
        {"TakeInt", [](MonoBehaviour&) -> ScriptingObjectPtr { return rt::Box<double>(-2.9); }, "R.TakeInt(-2)", nullptr},
        {"TakeInt", [](MonoBehaviour&) -> ScriptingObjectPtr { return rt::Box<int32_t>(-7); }, "R.TakeInt(-7)", nullptr},
        {"TakeDouble", [](MonoBehaviour&) -> ScriptingObjectPtr { return rt::Box<float>(1.5f); }, "R.TakeDouble(1.5)", nullptr},
        {"TakeDouble", [](MonoBehaviour&) -> ScriptingObjectPtr { return rt::Box<int32_t>(7); }, "R.TakeDouble(7)", nullptr},
        {"TakeString", [](MonoBehaviour&) -> ScriptingObjectPtr { return rt::NewString("hi"); }, "R.TakeString(hi)", nullptr},
        {"TakeObject", [](MonoBehaviour&) -> ScriptingObjectPtr { return rt::Box<int32_t>(1); }, "R.TakeObject(Int32)", nullptr},
        {"TakeComponent", [](MonoBehaviour& r) -> ScriptingObjectPtr { return r.GetInstance(); }, "R.TakeComponent(Receiver)", nullptr},
        {"TakeTransform",
         [](MonoBehaviour& r) -> ScriptingObjectPtr { return GetOrCreateScriptingWrapper(r.GetGameObject().QueryComponent<Transform>()); },
         "R.TakeTransform(transform)", nullptr},
        // No conversion fits: the managed by-name call finds no method for it.
        {"TakeString", [](MonoBehaviour&) -> ScriptingObjectPtr { return rt::Box<int32_t>(5); }, "", "MissingMethodException"},
        {"TakeTransform", [](MonoBehaviour& r) -> ScriptingObjectPtr { return r.GetInstance(); }, "", "MissingMethodException"},
        {"TakeInt", [](MonoBehaviour&) -> ScriptingObjectPtr { return rt::Box<bool>(true); }, "", "MissingMethodException"},
        // Argument counts.
        {"NoArguments", [](MonoBehaviour&) -> ScriptingObjectPtr { return rt::Box<int32_t>(1); }, "R.NoArguments()", nullptr},
        {"TakeInt", [](MonoBehaviour&) -> ScriptingObjectPtr { return nullptr; }, "",
         "Failed to call function TakeInt of class Receiver\nCalling function TakeInt with no parameters but the function requires 1."},
        {"TakeTwo", [](MonoBehaviour&) -> ScriptingObjectPtr { return rt::Box<int32_t>(1); }, "",
         "Failed to call function TakeTwo of class Receiver\nCalling function TakeTwo with 1 parameter but the function requires 2."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        ClearEvents();
        // A new capture per row keeps the entry count below to this row's call.
        LogCapture log;
        ScriptingMethodPtr method = Method(c.method);
        ASSERT_NE(method, nullptr);
        // The result is a coroutine record, and none of these methods starts a coroutine, so it is
        // null whether the call succeeded or failed.
        EXPECT_EQ(m_Receiver->CallMethodOrCoroutine(method, c.argument(*m_Receiver)), nullptr);
        EXPECT_EQ(Joined(), c.received);
        if (c.logged == nullptr)
            EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().message;
        else
        {
            // Must stop the test on failure, because the next lines index the first entry.
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_NE(log.Entries()[0].message.find(c.logged), std::string::npos) << log.Entries()[0].message;
            EXPECT_EQ(log.Entries()[0].instanceID, m_Receiver->GetInstanceID());
        }
    }
}

TEST_F(Messages, AMethodThatReturnsAnEnumeratorRunsAsACoroutine)
{
    // The enumerator returned by the method is run as a coroutine owned by the receiver. Both of
    // its entries come before the first "--", so it is finished within the first frame and the
    // second adds nothing.
    CoroutineRecord* record = m_Receiver->CallMethodOrCoroutine(Method("Routine"), rt::Box<int32_t>(1));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->owner, m_Receiver);
    Frames(2);
    EXPECT_EQ(Joined(), "R.routine R.routineEnd -- --");
}

TEST_F(Messages, CallByNameTakesOnlyMethodsWithoutParameters)
{
    // The result tells whether a call was made. TakeInt exists but needs an argument, so it is
    // refused just like an unknown or a null name, and nothing is recorded for it.
    EXPECT_TRUE(m_Receiver->CallMethodByName("NoArguments"));
    EXPECT_FALSE(m_Receiver->CallMethodByName("TakeInt"));
    EXPECT_FALSE(m_Receiver->CallMethodByName("NoSuchMethod"));
    EXPECT_FALSE(m_Receiver->CallMethodByName(nullptr));
    EXPECT_EQ(Joined(), "R.NoArguments()");
}

// Turns the native pointer of a collision message into a managed object. The pointer must lead to
// an int32_t, which is what the test below puts in its message; the number is copied, so the
// object does not depend on it afterwards.
ScriptingObjectPtr MakeCollision(void* native)
{
    TestCollision* c = rt::New<TestCollision>();
    c->id = *static_cast<int32_t*>(native);
    return c;
}
// Filled by a lambda that is called on the spot, so that the collision converter alone is set. The
// table has static storage, which keeps the pointer handed to the setter valid.
const NativeMessageArgumentConverters kConverters = [] {
    NativeMessageArgumentConverters c;
    c.collision = &MakeCollision;
    return c;
}();

// The functions that fill the messages are plain pointers and cannot capture, so the one that
// needs this game object finds it here.
GameObject* g_Other = nullptr;

TEST_F(Messages, NativeMessagesCarryTheirArgumentKinds)
{
    g_Other = MakeGameObject("Other");
    SetNativeMessageArgumentConverters(&kConverters);
    // A second script on the same game object whose handlers take no parameter. Where it
    // implements the message, the expected string has two entries: one with the argument, one with
    // empty brackets.
    AddScript(*m_Go, ClassOf<BareReceiver>());
    ClearEvents();
    int32_t collisionID = 42;
    struct Case
    {
        const MessageIdentifier* message;
        void (*fill)(MessageData& data, int32_t* collision);
        const char* expected;
    };
    // The type given with the data decides how the handler sees it: an int32_t marked as bool
    // arrives as true for 2 and as false for 0, while one marked as int arrives as the number 4.
    const Case cases[] = {
        {&kOnApplicationPause, [](MessageData& d, int32_t*) { d.SetData<int32_t>(2, &GetMessageParameterTypes().boolType); },
         "R.OnApplicationPause(true) R.OnApplicationPause()"},
        {&kOnApplicationPause, [](MessageData& d, int32_t*) { d.SetData<int32_t>(0, &GetMessageParameterTypes().boolType); },
         "R.OnApplicationPause(false) R.OnApplicationPause()"},
        {&kOnLevelWasLoaded, [](MessageData& d, int32_t*) { d.SetData<int32_t>(4, &GetMessageParameterTypes().intType); }, "R.OnLevelWasLoaded(4)"},
        {&kOnJointBreak, [](MessageData& d, int32_t*) { d.SetData<float>(2.5f, &GetMessageParameterTypes().floatType); }, "R.OnJointBreak(2.5)"},
        {&kOnCollisionEnter, [](MessageData& d, int32_t* c) { d.SetData<void*>(c, &GetMessageParameterTypes().collisionType); },
         "R.OnCollisionEnter(42) R.OnCollisionEnter()"},
        {&kOnBecameVisible, [](MessageData&, int32_t*) {}, "R.OnBecameVisible()"},
        // Engine objects arrive as their managed wrappers.
        {&kOnParticleCollision, [](MessageData& d, int32_t*) { d.SetData<Object*>(g_Other, TypeOf<GameObject>()); },
         "R.OnParticleCollision(Other)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message->name);
        ClearEvents();
        MessageData data;
        c.fill(data, &collisionID);
        m_Go->SendMessageAny(*c.message, data);
        EXPECT_EQ(Joined(), c.expected);
    }
    // The converter table is shared by the whole process, so it is taken out again at the end.
    SetNativeMessageArgumentConverters(nullptr);
}

TEST_F(Messages, DisabledReceiversGetOnlyMessagesThatAllowIt)
{
    // The message carries no collision record, so no converter may read it:
    // the physics module's, installed at start-up, is taken out here as the
    // converter case takes it out after it.
    SetNativeMessageArgumentConverters(nullptr);
    m_Receiver->SetEnabled(false);
    MessageData collision;
    int32_t id = 7;
    collision.SetData<void*>(&id, &GetMessageParameterTypes().collisionType);
    // The collision message gets through to a disabled receiver, whereas the pre-cull message does
    // not. The same pre-cull message is delivered once the receiver is enabled again.
    m_Go->SendMessageAny(kOnCollisionEnter, collision);
    MessageData none;
    m_Go->SendMessageAny(kOnPreCull, none);
    EXPECT_EQ(Joined(), "R.OnCollisionEnter(null)") << "no converter installed: the handler gets null";
    m_Receiver->SetEnabled(true);
    ClearEvents();
    m_Go->SendMessageAny(kOnPreCull, none);
    EXPECT_EQ(Joined(), "R.OnPreCull()");
}

TEST_F(Messages, AReceiverThatDestroysItsGameObjectEndsTheDelivery)
{
    // Two receivers on one game object: the first destroys it, and delivery has to stop instead of
    // going on to a receiver that no longer exists.
    AddScript(*m_Go, ClassOf<Receiver>());
    ClearEvents();
    SetAction("R.OnBecameVisible()", [](MonoBehaviour& b) {
        ClearActions();
        Destroy(b.GetGameObjectPtr());
    });
    // Taken beforehand, since the game object is gone when the send returns and m_Go must not be
    // used after that.
    const int32_t id = m_Go->GetInstanceID();
    MessageData none;
    m_Go->SendMessageAny(kOnBecameVisible, none);
    EXPECT_EQ(Joined(), "R.OnBecameVisible()") << "the second receiver is not called";
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST_F(Messages, AReceiverThatDestroysItsOwnBehaviourLetsTheOthersReceive)
{
    AddScript(*m_Go, ClassOf<Receiver>());
    ClearEvents();
    SetAction("R.OnBecameVisible()", [](MonoBehaviour& b) {
        ClearActions();
        // Just the behaviour goes, not its game object, so delivery carries on to the second
        // receiver. Clearing the actions first keeps that one from destroying itself as well.
        Destroy(&b);
    });
    MessageData none;
    m_Go->SendMessageAny(kOnBecameVisible, none);
    EXPECT_EQ(Joined(), "R.OnBecameVisible() R.OnBecameVisible()");
}

TEST_F(Messages, AThrowingHandlerIsLoggedAndTheNextReceiverStillRuns)
{
    MonoBehaviour* second = AddScript(*m_Go, ClassOf<Receiver>());
    (void)second;
    ClearEvents();
    SetAction("R.OnBecameVisible()", [](MonoBehaviour&) {
        // Has to come before the raise, as nothing after it runs. Both receivers record as "R", so
        // with the action still set the second would throw too and the log would hold two entries.
        ClearActions();
        rt::RaiseObject(rt::New<System::InvalidOperationException>(rt::NewString("handler failed")));
    });
    LogCapture log;
    MessageData none;
    m_Go->SendMessageAny(kOnBecameVisible, none);
    EXPECT_EQ(Joined(), "R.OnBecameVisible() R.OnBecameVisible()");
    ASSERT_EQ(log.CountContaining("handler failed"), 1u);
    for (const LoggedEntry& e : log.Entries())
    {
        if (e.message.find("handler failed") != std::string::npos)
        {
            // The scripts share a name in the event list, so the instance ID is what shows that
            // the first receiver threw.
            EXPECT_EQ(e.instanceID, m_Receiver->GetInstanceID());
        }
    }
}

TEST_F(Messages, AHandlerThatReturnsAnEnumeratorRunsAsACoroutine)
{
    MessageData none;
    m_Go->SendMessageAny(kOnTransformParentChanged, none);
    // The coroutine is registered as soon as the send returns; its two entries then follow within
    // the first frame.
    EXPECT_EQ(m_Receiver->GetCoroutineCount(), 1u);
    Frames(2);
    EXPECT_EQ(Joined(), "R.OnTransformParentChanged() R.routine R.routineEnd -- --");
}

TEST_F(Messages, SupportedMessagesAndWhoCanHandleThem)
{
    // The handler can only say yes for messages the script implements.
    EXPECT_TRUE(m_Go->AnyComponentHandles(kOnCollisionEnter));
    EXPECT_FALSE(m_Go->AnyComponentHandles(kOnCollisionExit));
    const uint32_t mask = m_Receiver->GetSupportedMessages();
    // A message owns the bit at its index modulo 32, so an index of 35 would use bit 3. The script
    // implements the enter message and not the exit message, and its mask shows just that.
    EXPECT_NE(mask & (1u << (kOnCollisionEnter.messageIndex % 32)), 0u) << "tracked messages it implements";
    EXPECT_EQ(mask & (1u << (kOnCollisionExit.messageIndex % 32)), 0u);
    EXPECT_NE(m_Go->GetMessageMask() & mask, 0u) << "the game object's mask includes it";
}
}  // namespace
}  // namespace behaviourtest

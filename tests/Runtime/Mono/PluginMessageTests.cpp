// Messages from native code to named script objects, delivered by the real
// "PostLateUpdate/ProcessWebSendMessages" player-loop step.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Mono/PluginMessageQueue.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/Runtime/Mono/ScriptFixtures.h"

using namespace monotest;

namespace receiver
{
// Filled by the managed receivers in the order they hear messages. It is shared by all tests in
// the fixture, and SetUp clears it.
std::vector<std::string> g_Received;

std::string Describe(System::Object* o)
{
    // Null and the empty string must stay apart in the log: null becomes the word null and an
    // empty string becomes a pair of quotes. An object of another type is shown by its class name.
    if (o == nullptr)
        return "null";
    if (auto* s = dynamic_cast<System::String*>(o))
        return "'" + rt::ToUtf8(s) + "'";
    return o->rt_class->name;
}

struct Receiver : ZeruzEngine::MonoBehaviour
{
    // Set by MakeReceiver before the instance is connected. Each log entry begins with it, so
    // tests can tell which component heard a message.
    rt::Ref<System::String> m_Label;
    void OnPing(rt::Ref<System::Object> argument) { g_Received.push_back(rt::ToUtf8(m_Label.Get()) + ":" + Describe(argument.Get())); }
    void Requeue(rt::Ref<System::Object>)
    {
        g_Received.push_back(rt::ToUtf8(m_Label.Get()) + ":requeue");
        // Adds to the queue while the queue is being delivered, which is the situation that the
        // same-pass test checks.
        QueueScriptMessage("B", "OnPing", "late");
    }
    void SelfDestruct()
    {
        // The label is read before the destruction, since the native component and its game object
        // are gone after the next line.
        g_Received.push_back(rt::ToUtf8(m_Label.Get()) + ":destruct");
        DestroyGameObject(static_cast<Zeruz::Component*>(GetCachedPtrFromScriptingWrapper(this))->GetGameObjectPtr());
    }
    ZERUZ_CLASS(Receiver, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Receiver")
    {
        b.Method<&Receiver::OnPing>("OnPing").Method<&Receiver::Requeue>("Requeue").Method<&Receiver::SelfDestruct>("SelfDestruct");
    }
};
}  // namespace receiver

ZERUZ_REGISTER(receiver::Receiver)

namespace
{
using receiver::g_Received;

// Points at the running test's own list, and is null between tests so that late output is not
// written into a destroyed fixture.
std::vector<std::string>* g_Console = nullptr;

bool CaptureConsole(int, const char* format, va_list args)
{
    if (g_Console == nullptr)
        return true;
    // vsnprintf cuts longer text to 1023 characters and always ends it with a zero, so an
    // oversized line is shortened instead of overrunning the buffer.
    char buffer[1024];
    vsnprintf(buffer, sizeof buffer, format, args);
    g_Console->push_back(buffer);
    return false;
}

class PluginMessages : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Received.clear();
        // The target list is set before the callback is installed, and TearDown undoes the two in
        // the opposite order. The callback therefore has a list to write to for as long as it is
        // installed.
        g_Console = &m_Console;
        SetConsolePrintCallback(&CaptureConsole);
        RegisterPlayerFrameSteps();
    }
    void TearDown() override
    {
        SetConsolePrintCallback(nullptr);
        g_Console = nullptr;
        // Objects that destroyed themselves during a test are skipped by looking up the saved ID,
        // since their stored pointers can no longer be used.
        for (size_t i = 0; i < m_Objects.size(); ++i)
            if (Object::IDToPointer(m_IDs[i]) != nullptr)
                DestroyGameObject(m_Objects[i]);
    }

    // A game object with `scripts` script components labelled name#i.
    GameObject* MakeReceiver(const char* name, int scripts = 1)
    {
        GameObject* go = MakeGameObject(name);
        for (int i = 0; i < scripts; ++i)
        {
            MonoBehaviour* script = Make<MonoBehaviour>();
            go->AppendComponentNoAwake(script);
            // The managed instance is made here and connected by hand, where SetScriptClass would
            // leave its creation to the engine. That gives the test access to the instance so it
            // can set the label.
            auto* managed = rt::New<receiver::Receiver>();
            // A single script is labelled with the plain name, such as "A". With two scripts the
            // labels become "Doomed#0" and "Doomed#1", in the order the components were added.
            managed->m_Label = rt::NewString((std::string(name) + (scripts > 1 ? "#" + std::to_string(i) : "")).c_str());
            ConnectScriptingWrapperToObject(script, managed);
        }
        m_Objects.push_back(go);
        m_IDs.push_back(go->GetInstanceID());
        return go;
    }

    // The player loop's own step for the system.
    static void RunDeliveryStep()
    {
        const int index = FindPlayerLoopSystem("PostLateUpdate/ProcessWebSendMessages");
        // A failed assertion leaves only this helper, not the calling test, which then goes on
        // without a delivery and fails on its own checks. The helper must return void for these
        // macros to compile.
        ASSERT_GE(index, 0);
        ASSERT_NE(PlayerLoopSlot(index), nullptr);
        PlayerLoopSlot(index)();
    }

    std::vector<std::string> m_Console;
    std::vector<GameObject*> m_Objects;
    std::vector<int32_t> m_IDs;
};

TEST_F(PluginMessages, DeliveredInQueueOrderWithMisdirectedOnesReported)
{
    MakeReceiver("A");
    MakeReceiver("B");
    QueueScriptMessage("A", "OnPing", "1");
    QueueScriptMessage("B", "OnPing", "2");
    QueueScriptMessage("Missing", "OnPing", "x");
    QueueScriptMessage("A", "OnPing", "3");
    QueueScriptMessage("A", "NoSuchMethod", "y");
    QueueScriptMessage("", "OnPing", "z");
    QueueScriptMessage("B", "OnPing", "");
    // A null text is accepted and reaches the receiver as an empty string, just like the message
    // before it. This is why the expected list ends with two equal entries.
    QueueScriptMessage("B", "OnPing", nullptr);
    EXPECT_EQ(GetQueuedScriptMessageCount(), 8u);
    EXPECT_TRUE(g_Received.empty()) << "nothing is delivered before the step";

    RunDeliveryStep();
    const std::vector<std::string> expected = {"A:'1'", "B:'2'", "A:'3'", "B:''", "B:''"};
    EXPECT_EQ(g_Received, expected);
    // Messages that cannot be delivered are reported in queue order and do not stop the ones
    // behind them. An empty target name prints as nothing, which leaves two spaces in the last
    // line.
    const std::vector<std::string> console = {
        "SendMessage: object Missing not found!\n",
        "SendMessage: object A does not have receiver for function NoSuchMethod!\n",
        "SendMessage: object  not found!\n",
    };
    EXPECT_EQ(m_Console, console);
    EXPECT_EQ(GetQueuedScriptMessageCount(), 0u);

    g_Received.clear();
    RunDeliveryStep();
    EXPECT_TRUE(g_Received.empty()) << "each message is delivered once";
}

TEST_F(PluginMessages, MessageQueuedDuringThePassIsDeliveredInTheSamePass)
{
    MakeReceiver("A");
    MakeReceiver("B");
    QueueScriptMessage("A", "Requeue", "");
    // This is already in the queue when "Requeue" runs, so the new message lands behind it and B
    // hears "first" before "late".
    QueueScriptMessage("B", "OnPing", "first");
    RunDeliveryStep();
    const std::vector<std::string> expected = {"A:requeue", "B:'first'", "B:'late'"};
    EXPECT_EQ(g_Received, expected);
    EXPECT_EQ(GetQueuedScriptMessageCount(), 0u);
}

TEST_F(PluginMessages, PathsAnchorAtRootsAndOnlyActiveObjectsAreFound)
{
    TestTransform* parentTransform = nullptr;
    GameObject* parent = MakeGameObject("Root", &parentTransform);
    // Registered by hand because the root carries no receiver and so did not come from
    // MakeReceiver.
    m_Objects.push_back(parent);
    m_IDs.push_back(parent->GetInstanceID());
    GameObject* child = MakeReceiver("Child");
    child->QueryComponent<TestTransform>()->SetParent(parentTransform);
    GameObject* hidden = MakeReceiver("Hidden");
    hidden->SetActive(false);

    EXPECT_EQ(FindActiveGameObjectByPath("Root/Child"), child);
    EXPECT_EQ(FindActiveGameObjectByPath("/Root/Child"), child);
    // Without a leading slash the path may start at any level, so the child is found by its bare
    // name. With the slash it must start at a root, so "/Child" finds nothing while "/Root/Child"
    // works.
    EXPECT_EQ(FindActiveGameObjectByPath("Child"), child);
    EXPECT_EQ(FindActiveGameObjectByPath("/Child"), nullptr) << "not a root";
    EXPECT_EQ(FindActiveGameObjectByPath("Hidden"), nullptr);
    EXPECT_EQ(FindActiveGameObjectByPath(""), nullptr);
    EXPECT_FALSE(GameObjectSendMessage(*hidden, "OnPing", nullptr)) << "an inactive object receives nothing";
    EXPECT_TRUE(g_Received.empty());

    QueueScriptMessage("/Root/Child", "OnPing", "deep");
    RunDeliveryStep();
    EXPECT_EQ(g_Received, std::vector<std::string>{"Child:'deep'"});
    // Detached again so that teardown destroys the two objects separately.
    child->QueryComponent<TestTransform>()->SetParent(nullptr);
}

TEST_F(PluginMessages, ReceiverThatDestroysItsObjectEndsTheSend)
{
    GameObject* go = MakeReceiver("Doomed", 2);
    // The first script destroys the game object in the middle of the send. The second must not be
    // called, yet the result is true because one script did receive the message.
    EXPECT_TRUE(GameObjectSendMessage(*go, "SelfDestruct", nullptr));
    EXPECT_EQ(g_Received, std::vector<std::string>{"Doomed#0:destruct"});
}

TEST_F(PluginMessages, TypedArgumentsConvertWithTheNestingLimit)
{
    ScriptMessageArgument i;
    i.kind = kScriptMessageInt;
    i.intValue = -7;
    ScriptingObjectPtr boxedInt = ScriptMessageArgumentToManaged(i);
    ASSERT_NE(boxedInt, nullptr);
    EXPECT_EQ(rt::Unbox<int32_t>(static_cast<System::Object*>(boxedInt)), -7);

    ScriptMessageArgument f;
    f.kind = kScriptMessageFloat;
    f.floatValue = 2.5f;
    EXPECT_EQ(rt::Unbox<float>(static_cast<System::Object*>(ScriptMessageArgumentToManaged(f))), 2.5f);

    // These kind numbers, a negative one among them, convert to null and raise no error.
    for (int32_t kind : {0, 1, 6, -3})
    {
        ScriptMessageArgument other;
        other.kind = kind;
        EXPECT_EQ(ScriptMessageArgumentToManaged(other), nullptr) << kind;
    }

    // Eleven levels of arrays: the tenth converts, the eleventh is null.
    ScriptMessageArgument nested;
    nested.kind = kScriptMessageText;
    nested.text = ScriptMessageText("leaf", 4);
    // Each round wraps the previous value in an array of one element, so afterwards nested is the
    // outermost of eleven arrays with the text inside the innermost.
    for (int level = 0; level < 11; ++level)
    {
        ScriptMessageArgument outer;
        outer.kind = kScriptMessageArray;
        outer.elements.push_back(nested);
        nested = outer;
    }
    ScriptingObjectPtr current = ScriptMessageArgumentToManaged(nested);
    // Each step checks one converted array and moves to its only element. After ten steps current
    // is the content of the tenth array, where the eleventh array would be, and the limit has
    // turned that into null.
    for (int depth = 1; depth <= 10; ++depth)
    {
        ASSERT_NE(current, nullptr) << depth;
        auto* array = reinterpret_cast<rt::Array<System::Object*>*>(current);
        ASSERT_EQ(array->get_Length(), 1) << depth;
        current = array->data()[0];
    }
    EXPECT_EQ(current, nullptr) << "the eleventh level";

    // Copies are deep.
    ScriptMessageArgument copy = nested;
    // Emptying the source must leave the copy with its one element. The wrapping loop above relies
    // on the same independence when it assigns outer to nested.
    nested.elements.clear();
    EXPECT_EQ(copy.elements.size(), 1u);
}
}  // namespace

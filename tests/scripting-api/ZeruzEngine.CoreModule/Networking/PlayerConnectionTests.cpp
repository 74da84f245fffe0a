// The managed player connection with the scripting host up: the hidden
// singleton, message and connection handlers, sends and waiting for a
// message, with the engine's three calls made by name.  A recording
// connection stands in for the native side where a test must see what
// reaches it (the player's own connection never connects).
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "scripting-api/ZeruzEngine.CoreModule/Networking/PlayerConnection.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace connectiontest
{
namespace C = ZeruzEngine::Networking::PlayerConnection;
using rt::Ref;

std::vector<std::string>& Seen()
{
    static std::vector<std::string> seen;
    return seen;
}

// Records every operation; its poll can deliver a message after a number
// of polls, as the engine's would.
struct RecordingConnection : System::Object, virtual ZeruzEngine::IPlayerConnectionNative
{
    int32_t polls;
    int32_t deliverOnPoll;
    System::Guid deliverId;

    void Ctor()
    {
        polls = 0;
        deliverOnPoll = -1;
    }
    static std::string Id(const System::Guid& id) { return ZeruzEngine::PlayerConnectionInternal::GuidText(id); }
    void Initialize() override { Seen().push_back("Initialize"); }
    void DisconnectAll() override { Seen().push_back("DisconnectAll"); }
    void SendMessage(System::Guid id, Ref<rt::Array<uint8_t>> data, int32_t player) override
    {
        Seen().push_back("Send " + Id(id) + " " + std::to_string(data.Get() ? data->get_Length() : -1) + " to " + std::to_string(player));
    }
    bool TrySendMessage(System::Guid id, Ref<rt::Array<uint8_t>>, int32_t player) override
    {
        Seen().push_back("TrySend " + Id(id) + " to " + std::to_string(player));
        return true;
    }
    void Poll() override
    {
        ++polls;
        if (polls != deliverOnPoll)
            return;
        const std::string text = Id(deliverId);
        uint8_t byte = 9;
        ScriptingInvocation invocation(GetCoreScriptingClasses().PlayerConnection_MessageCallbackInternal);
        invocation.AddIntPtr(&byte);
        invocation.AddUInt64(1);
        invocation.AddUInt64(3);
        invocation.AddString(text.c_str());
        ScriptingInvocation::InvokeChecked(invocation, nullptr);
    }
    void Register(System::Guid id) override { Seen().push_back("Register " + Id(id)); }
    void Unregister(System::Guid id) override { Seen().push_back("Unregister " + Id(id)); }
    bool IsConnected() override { return true; }

    ZERUZ_CLASS(RecordingConnection, System::Object, "Game.dll", "Game", "RecordingConnection")
    {
        b.Ctor<&RecordingConnection::Ctor>().Implements<ZeruzEngine::IPlayerConnectionNative>();
    }
};

// Message and player-id handlers that record what they are given.
struct Handlers : System::Object
{
    Ref<System::String> tag;
    void Ctor(const char* t) { tag = rt::NewString(t); }
    std::string Tag() { return rt::ToUtf8(tag.Get()); }
    void OnMessage(Ref<C::PlayerMessageArgs> args)
    {
        std::string bytes = args->data.Get() == nullptr ? "null" : "";
        for (int64_t i = 0; args->data.Get() != nullptr && i < args->data->get_Length(); ++i)
            bytes += (i ? "," : "") + std::to_string((*args->data)[i]);
        Seen().push_back(Tag() + " got [" + bytes + "] from " + std::to_string(args->playerId));
    }
    void OnPlayer(int32_t id) { Seen().push_back(Tag() + " player " + std::to_string(id)); }
    ZERUZ_CLASS(Handlers, System::Object, "Game.dll", "Game", "ConnectionHandlers")
    {
        b.Field("tag", &Handlers::tag).Method<&Handlers::OnMessage>("OnMessage").Method<&Handlers::OnPlayer>("OnPlayer");
    }
};
}  // namespace connectiontest

ZERUZ_REGISTER(connectiontest::RecordingConnection)
ZERUZ_REGISTER(connectiontest::Handlers)

namespace
{
namespace Z = ZeruzEngine;
namespace C = ZeruzEngine::Networking::PlayerConnection;
using apitest::Thrown;
using connectiontest::Handlers;
using connectiontest::RecordingConnection;
using connectiontest::Seen;
using rt::Ref;
typedef std::vector<std::string> Lines;

System::Guid MakeId(uint8_t last)
{
    System::Guid id{};
    id._a = 0x01234567;
    id._b = static_cast<int16_t>(0x89ab);
    id._c = 0x0cde;
    id._k = last;
    return id;
}

std::string IdText(uint8_t last)
{
    return Z::PlayerConnectionInternal::GuidText(MakeId(last));
}

// The engine's calls, by name as it makes them.
ScriptingExceptionPtr EngineConnected(ScriptingMethodPtr method, int32_t player)
{
    ScriptingInvocation invocation(method);
    invocation.AddInt(player);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation::InvokeChecked(invocation, &exception);
    return exception;
}

ScriptingExceptionPtr EngineMessage(const void* data, uint64_t size, uint64_t player, const std::string& id)
{
    ScriptingInvocation invocation(GetCoreScriptingClasses().PlayerConnection_MessageCallbackInternal);
    invocation.AddIntPtr(const_cast<void*>(data));
    invocation.AddUInt64(size);
    invocation.AddUInt64(player);
    invocation.AddString(id.c_str());
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation::InvokeChecked(invocation, &exception);
    return exception;
}

class PlayerConnectionApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        behaviourtest::ResetWorld();
        Forget();
        recording = rt::New<RecordingConnection>();
        C::PlayerConnection::connectionNative = Ref<Z::IPlayerConnectionNative>(recording.Get());
        Seen().clear();
    }
    void TearDown() override
    {
        Forget();
        C::PlayerConnection::connectionNative = nullptr;
        recording = nullptr;
        behaviourtest::ResetWorld();
    }
    static void Forget()
    {
        if (C::PlayerConnection::s_Instance)
            Z::Object::DestroyImmediate(C::PlayerConnection::s_Instance.Get());
        C::PlayerConnection::s_Instance = nullptr;
    }
    static Ref<C::MessageHandler> Message(Ref<Handlers> h) { return C::MessageHandler::Bind<&Handlers::OnMessage>(h); }
    static Ref<C::PlayerHandler> Player(Ref<Handlers> h) { return C::PlayerHandler::Bind<&Handlers::OnPlayer>(h); }

    Ref<RecordingConnection> recording;
};

TEST_F(PlayerConnectionApi, TheHiddenSingletonInitializesTheConnectionOncePerObject)
{
    Ref<C::PlayerConnection> first = C::PlayerConnection::get_instance();
    ASSERT_TRUE(first);
    EXPECT_EQ(C::PlayerConnection::get_instance().Get(), first.Get());
    EXPECT_EQ(static_cast<::Object*>(first->m_CachedPtr)->GetHideFlags(), 61u);
    EXPECT_EQ(Seen(), (Lines{"Initialize"}));
    EXPECT_TRUE(first->get_isConnected());

    Z::Object::DestroyImmediate(first.Get());
    Ref<C::PlayerConnection> second = C::PlayerConnection::get_instance();
    ASSERT_TRUE(second);
    EXPECT_NE(second.Get(), first.Get()) << "a destroyed singleton is made again";
    EXPECT_EQ(Seen(), (Lines{"Initialize", "Initialize"}));
    second->DisconnectAll();
    EXPECT_EQ(Seen().back(), "DisconnectAll");

    // Without an override, the player's own connection: never connected.
    C::PlayerConnection::connectionNative = nullptr;
    EXPECT_FALSE(second->get_isConnected());
    EXPECT_FALSE(second->TrySend(MakeId(1), rt::NewArray<uint8_t>(2)));
}

TEST_F(PlayerConnectionApi, ConnectionHandlersHearOfPlayersAlreadyConnected)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    ASSERT_EQ(EngineConnected(core.PlayerConnection_ConnectedCallbackInternal, 7), nullptr);
    ASSERT_EQ(EngineConnected(core.PlayerConnection_ConnectedCallbackInternal, 9), nullptr);
    Ref<C::PlayerConnection> connection = C::PlayerConnection::get_instance();
    Seen().clear();

    connection->RegisterConnection(Player(rt::New<Handlers>("A")));
    EXPECT_EQ(Seen(), (Lines{"A player 7", "A player 9"})) << "at once, in connection order";
    connection->RegisterDisconnection(Player(rt::New<Handlers>("D")));
    Seen().clear();

    ASSERT_EQ(EngineConnected(core.PlayerConnection_ConnectedCallbackInternal, 11), nullptr);
    ASSERT_EQ(EngineConnected(core.PlayerConnection_DisconnectedCallback, 7), nullptr);
    EXPECT_EQ(Seen(), (Lines{"A player 11", "D player 7"}));
    Seen().clear();
    connection->RegisterConnection(Player(rt::New<Handlers>("B")));
    EXPECT_EQ(Seen(), (Lines{"B player 9", "B player 11"})) << "the disconnected player is gone";

    // A repeated id is dropped once per disconnection, from the front; an
    // unknown one is still reported.
    ASSERT_EQ(EngineConnected(core.PlayerConnection_ConnectedCallbackInternal, 9), nullptr);
    ASSERT_EQ(EngineConnected(core.PlayerConnection_DisconnectedCallback, 9), nullptr);
    ASSERT_EQ(EngineConnected(core.PlayerConnection_DisconnectedCallback, 40), nullptr);
    Seen().clear();
    connection->RegisterConnection(Player(rt::New<Handlers>("C")));
    EXPECT_EQ(Seen(), (Lines{"C player 11", "C player 9"}));
    Seen().clear();
    ASSERT_EQ(EngineConnected(core.PlayerConnection_DisconnectedCallback, 40), nullptr);
    EXPECT_EQ(Seen(), (Lines{"D player 40"}));
}

TEST_F(PlayerConnectionApi, HandlersForOneIdShareOneRegistration)
{
    Ref<C::PlayerConnection> connection = C::PlayerConnection::get_instance();
    Seen().clear();
    Ref<C::MessageHandler> first = Message(rt::New<Handlers>("first"));
    Ref<C::MessageHandler> second = Message(rt::New<Handlers>("second"));
    connection->Register(MakeId(1), first);
    connection->Register(MakeId(1), second);
    EXPECT_EQ(Seen(), (Lines{"Register " + IdText(1)}));
    Seen().clear();

    // The player id is cut to 32 bits.
    const uint8_t bytes[] = {4, 5, 6};
    ASSERT_EQ(EngineMessage(bytes, 3, 0x100000005ull, IdText(1)), nullptr);
    EXPECT_EQ(Seen(), (Lines{"first got [4,5,6] from 5", "second got [4,5,6] from 5"}));
    Seen().clear();
    ASSERT_EQ(EngineMessage(nullptr, 0, 2, IdText(1)), nullptr);
    EXPECT_EQ(Seen(), (Lines{"first got [null] from 2", "second got [null] from 2"})) << "an empty message has no data";
    Seen().clear();

    connection->Unregister(MakeId(1), first);
    EXPECT_EQ(Seen(), Lines{}) << "one handler is left";
    ASSERT_EQ(EngineMessage(bytes, 1, 3, IdText(1)), nullptr);
    EXPECT_EQ(Seen(), (Lines{"second got [4] from 3"}));
    Seen().clear();
    connection->Unregister(MakeId(1), second);
    EXPECT_EQ(Seen(), (Lines{"Unregister " + IdText(1)}));
    Seen().clear();
    connection->Unregister(MakeId(4), second);
    EXPECT_EQ(Seen(), (Lines{"Unregister " + IdText(4)})) << "an id nobody subscribed is still unregistered";
    Seen().clear();

    behaviourtest::LogCapture log;
    ASSERT_EQ(EngineMessage(bytes, 1, 3, IdText(1)), nullptr);
    EXPECT_EQ(Seen(), Lines{}) << "nobody is subscribed any more";
    EXPECT_EQ(log.CountContaining(IdText(1)), 1u) << "the error names the id";
    ScriptingExceptionPtr huge = EngineMessage(bytes, 0x8000000000000000ull, 3, IdText(1));
    ASSERT_NE(huge, nullptr) << "a size beyond the largest array is refused before any copy";
    EXPECT_EQ(static_cast<System::Object*>(huge)->rt_class->name, "OverflowException");
    ScriptingExceptionPtr malformed = EngineMessage(bytes, 1, 3, "not a message id");
    ASSERT_NE(malformed, nullptr) << "handed back to the engine";
    EXPECT_EQ(static_cast<System::Object*>(malformed)->rt_class->name, "FormatException");
    EXPECT_EQ(log.CountContaining(IdText(1)), 1u);
}

TEST_F(PlayerConnectionApi, EmptyIdsAreRefusedAndSendsGoToPlayerZero)
{
    Ref<C::PlayerConnection> connection = C::PlayerConnection::get_instance();
    Seen().clear();
    const System::Guid empty{};
    Ref<C::MessageHandler> handler = Message(rt::New<Handlers>("h"));
    for (auto call : {+[](C::PlayerConnection* c, System::Guid id, Ref<C::MessageHandler> h) { c->Register(id, h); },
                      +[](C::PlayerConnection* c, System::Guid id, Ref<C::MessageHandler>) { c->Send(id, nullptr); },
                      +[](C::PlayerConnection* c, System::Guid id, Ref<C::MessageHandler>) { c->TrySend(id, nullptr); }})
    {
        try
        {
            call(connection.Get(), empty, handler);
            ADD_FAILURE() << "the empty id was taken";
        }
        catch (System::ArgumentException* e)
        {
            EXPECT_EQ(rt::ToUtf8(e->m_paramName.Get()), "messageId");
        }
    }
    EXPECT_EQ(Seen(), Lines{}) << "nothing reached the connection";

    connection->Send(MakeId(2), rt::NewArray<uint8_t>(4));
    EXPECT_TRUE(connection->TrySend(MakeId(3), nullptr));
    EXPECT_EQ(Seen(), (Lines{"Send " + IdText(2) + " 4 to 0", "TrySend " + IdText(3) + " to 0"}));
}

TEST_F(PlayerConnectionApi, MessageIdTextsParseInTheirCommonForms)
{
    const std::string canonical = IdText(0x5f);
    std::string upper = canonical;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string bare;
    for (char c : canonical)
        if (c != '-')
            bare += c;
    for (const std::string& text : {canonical, upper, "{" + canonical + "}", bare})
        EXPECT_EQ(Z::PlayerConnectionInternal::GuidText(C::PlayerConnection::ParseGuid(text)), canonical) << text;
    for (const std::string& text : std::vector<std::string>{"", "0123", canonical + "0", canonical.substr(0, 35) + "g", "{" + canonical, bare + "-"})
        EXPECT_EQ(Thrown([&] { C::PlayerConnection::ParseGuid(text); }), "FormatException") << text;
}

TEST_F(PlayerConnectionApi, WaitingForAMessagePollsUntilItArrivesOrTheTimeIsUp)
{
    Ref<C::PlayerConnection> connection = C::PlayerConnection::get_instance();
    Seen().clear();
    EXPECT_FALSE(connection->BlockUntilRecvMsg(MakeId(5), 0));
    EXPECT_EQ(recording->polls, 0) << "a timeout of 0 never polls";
    EXPECT_EQ(Seen(), (Lines{"Register " + IdText(5), "Unregister " + IdText(5)}));
    Seen().clear();

    recording->deliverOnPoll = 3;
    recording->deliverId = MakeId(5);
    EXPECT_TRUE(connection->BlockUntilRecvMsg(MakeId(5), 60000));
    EXPECT_EQ(recording->polls, 3) << "the wait ends with the message";
    EXPECT_EQ(Seen(), (Lines{"Register " + IdText(5), "Unregister " + IdText(5)}));

    // A message for another id does not end the wait.
    recording->polls = 0;
    recording->deliverId = MakeId(6);
    behaviourtest::LogCapture log;
    EXPECT_FALSE(connection->BlockUntilRecvMsg(MakeId(5), 30));
    EXPECT_GE(recording->polls, 3);
    EXPECT_EQ(log.CountContaining(IdText(6)), 1u);
}
}  // namespace

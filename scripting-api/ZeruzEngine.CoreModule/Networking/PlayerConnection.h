// The managed end of the channel between a running player and a tool
// connected to it: message handlers by message id, sends, connection and
// disconnection handlers and waiting for a message, over the native
// connection interface.  The engine delivers messages and connection
// changes through three statics it calls by name.  Main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Application/PlayerConnectionInternal.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/ZeruzEvent.h"

namespace ZeruzEngine::Networking::PlayerConnection
{
struct PlayerMessageEvents;

// What a message handler receives: the sender and the bytes (null for an
// empty message).
struct PlayerMessageArgs : System::Object
{
    int32_t playerId;
    Ref<rt::Array<uint8_t>> data;

    void Ctor() {}
    ZERUZ_CLASS(PlayerMessageArgs, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Networking.PlayerConnection", "PlayerMessageArgs")
    {
        b.Ctor<&PlayerMessageArgs::Ctor>()
            .Field("playerId", &PlayerMessageArgs::playerId, rt::kFieldPublic)
            .Field("data", &PlayerMessageArgs::data, rt::kFieldPublic);
    }
};

typedef Events::ZeruzAction<Ref<PlayerMessageArgs>> MessageHandler;
typedef Events::ZeruzAction<int32_t> PlayerHandler;

// The handlers of one message id.
struct MessageEvent : Events::ZeruzEvent<Ref<PlayerMessageArgs>>
{
    ZERUZ_NESTED_CLASS(MessageEvent, Events::ZeruzEvent<Ref<PlayerMessageArgs>>, PlayerMessageEvents, ZERUZ_CORE_MODULE,
                       "MessageEvent")
    {
    }
};

// The handlers of connections or of disconnections, given the player id.
struct ConnectionChangeEvent : Events::ZeruzEvent<int32_t>
{
    ZERUZ_NESTED_CLASS(ConnectionChangeEvent, Events::ZeruzEvent<int32_t>, PlayerMessageEvents, ZERUZ_CORE_MODULE, "ConnectionChangeEvent") {}
};

// One subscribed message id: how many handlers were added for it and their
// event.
struct MessageSubscription : System::Object
{
    System::Guid m_messageTypeId;
    int32_t subscriberCount;
    Ref<MessageEvent> messageCallback;

    void Ctor(System::Guid messageId);
    ZERUZ_NESTED_CLASS(MessageSubscription, System::Object, PlayerMessageEvents, ZERUZ_CORE_MODULE, "MessageSubscription")
    {
        b.Field("m_messageTypeId", &MessageSubscription::m_messageTypeId, rt::kFieldPrivate)
            .Field("subscriberCount", &MessageSubscription::subscriberCount, rt::kFieldPublic)
            .Field("messageCallback", &MessageSubscription::messageCallback, rt::kFieldPublic);
    }
};

// The subscription tables of the connection.
struct PlayerMessageEvents : System::Object
{
    Ref<System::Collections::Generic::List<Ref<MessageSubscription>>> messageTypeSubscribers;
    Ref<ConnectionChangeEvent> connectionEvent;
    Ref<ConnectionChangeEvent> disconnectionEvent;

    void Ctor();
    // One PlayerMessageArgs raised on every subscription of the id, in list
    // order; an error naming the id when there is none.
    void InvokeMessageIdSubscribers(System::Guid messageId, Ref<rt::Array<uint8_t>> data, int32_t playerId);
    // The subscription's event, made (count 0) when the id has none.
    Ref<MessageEvent> AddAndCreate(System::Guid messageId);
    void UnregisterManagedCallback(System::Guid messageId, Ref<MessageHandler> callback);
    bool HasSubscription(System::Guid messageId);

    ZERUZ_CLASS(PlayerMessageEvents, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Networking.PlayerConnection", "PlayerMessageEvents")
    {
        b.Ctor<&PlayerMessageEvents::Ctor>()
            .Field("messageTypeSubscribers", &PlayerMessageEvents::messageTypeSubscribers, rt::kFieldPublic)
            .Field("connectionEvent", &PlayerMessageEvents::connectionEvent, rt::kFieldPublic)
            .Field("disconnectionEvent", &PlayerMessageEvents::disconnectionEvent, rt::kFieldPublic);
    }
};

// The hidden process-wide connection object.
struct PlayerConnection : ScriptableObject
{
    Ref<PlayerMessageEvents> m_PlayerMessageEvents;
    Ref<System::Collections::Generic::List<int32_t>> m_connectedPlayers;
    bool m_IsInitilized;

    // Set by tests and tools to stand in for the engine's connection.
    static Ref<IPlayerConnectionNative> connectionNative;
    static Ref<PlayerConnection> s_Instance;

    void Ctor();
    // The live singleton, else a new hidden one (hide flags 61).
    static Ref<PlayerConnection> get_instance();
    bool get_isConnected();
    void OnEnable();

    // ArgumentException naming messageId for the empty id.
    void Register(System::Guid messageId, Ref<MessageHandler> callback);
    void Unregister(System::Guid messageId, Ref<MessageHandler> callback);
    // Called at once with every player connected so far, then on each new
    // connection.
    void RegisterConnection(Ref<PlayerHandler> callback);
    void RegisterDisconnection(Ref<PlayerHandler> callback);
    void Send(System::Guid messageId, Ref<rt::Array<uint8_t>> data);
    bool TrySend(System::Guid messageId, Ref<rt::Array<uint8_t>> data);
    // Polls the native side until a message of the id arrives or timeout
    // milliseconds have passed; whether one arrived.
    bool BlockUntilRecvMsg(System::Guid messageId, int32_t timeout);
    void DisconnectAll();

    // Engine-called.
    static void MessageCallbackInternal(System::IntPtr data, uint64_t size, uint64_t guid, Ref<System::String> messageId);
    static void ConnectedCallbackInternal(int32_t playerId);
    static void DisconnectedCallback(int32_t playerId);

    // The override, else a fresh stateless native connection.
    static Ref<IPlayerConnectionNative> GetConnectionNativeApi();
    // A message id text of 32 hex digits, optionally grouped 8-4-4-4-12
    // and braced; FormatException otherwise.
    static System::Guid ParseGuid(const std::string& text);

    ZERUZ_CLASS(PlayerConnection, ScriptableObject, ZERUZ_CORE_MODULE, "ZeruzEngine.Networking.PlayerConnection", "PlayerConnection")
    {
        b.Ctor<&PlayerConnection::Ctor>()
            .Field("m_PlayerMessageEvents", &PlayerConnection::m_PlayerMessageEvents, rt::kFieldPrivate)
            .Field("m_connectedPlayers", &PlayerConnection::m_connectedPlayers, rt::kFieldPrivate)
            .Field("m_IsInitilized", &PlayerConnection::m_IsInitilized, rt::kFieldPrivate)
            .Method<&PlayerConnection::get_instance>("get_instance")
            .Method<&PlayerConnection::get_isConnected>("get_isConnected")
            .Method<&PlayerConnection::OnEnable>("OnEnable")
            .Method<&PlayerConnection::Register>("Register")
            .Method<&PlayerConnection::Unregister>("Unregister")
            .Method<&PlayerConnection::RegisterConnection>("RegisterConnection")
            .Method<&PlayerConnection::RegisterDisconnection>("RegisterDisconnection")
            .Method<&PlayerConnection::Send>("Send")
            .Method<&PlayerConnection::TrySend>("TrySend")
            .Method<&PlayerConnection::BlockUntilRecvMsg>("BlockUntilRecvMsg")
            .Method<&PlayerConnection::DisconnectAll>("DisconnectAll")
            .Method<&PlayerConnection::MessageCallbackInternal>("MessageCallbackInternal")
            .Method<&PlayerConnection::ConnectedCallbackInternal>("ConnectedCallbackInternal")
            .Method<&PlayerConnection::DisconnectedCallback>("DisconnectedCallback");
    }
};
}  // namespace ZeruzEngine::Networking::PlayerConnection

/*
 * Keeps one counted subscription per message id, whose event passes a message to the handlers, and
 * tells the native connection only when an id gains its first subscription or is left without one.
 * Incoming data runs from MessageCallbackInternal through ParseGuid to InvokeMessageIdSubscribers,
 * while outgoing data goes straight to the native interface. The engine's callbacks reach the
 * tables through the singleton of get_instance, and connection changes update the player list
 * before their event is raised. BlockUntilRecvMsg is built on the same Register and Unregister,
 * with polling in between.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Networking/PlayerConnection.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>

#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace ZeruzEngine::Networking::PlayerConnection
{
namespace
{
// Comparing raw bytes works because the fields of a Guid, 4 + 2 + 2 + 8 bytes, fill its 16 bytes
// without padding.
bool PlayerConnectionGuidIsEmpty(const System::Guid& id)
{
    static const System::Guid kEmpty{};
    return std::memcmp(&id, &kEmpty, sizeof id) == 0;
}

bool PlayerConnectionGuidsEqual(const System::Guid& a, const System::Guid& b)
{
    return a._a == b._a && a._b == b._b && a._c == b._c && a._d == b._d && a._e == b._e && a._f == b._f && a._g == b._g &&
           a._h == b._h && a._i == b._i && a._j == b._j && a._k == b._k;
}

// Register, Send and TrySend call this before anything else, so a refused id leaves the
// subscriptions and the native side unchanged.
void PlayerConnectionRefuseEmptyId(const System::Guid& id)
{
    if (!PlayerConnectionGuidIsEmpty(id))
        return;
    auto* e = static_cast<System::ArgumentException*>(rt::NewObject(rt::ClassOf<System::ArgumentException>()));
    e->_message = rt::NewString("Cannot use a message id that is empty.");
    e->m_paramName = rt::NewString("messageId");
    rt::RaiseObject(e);
}

// Gives 0 to 15, or -1 for any other character, which ParseGuid uses as its validity test. For 'b'
// the result is 1 + 10 = 11.
int PlayerConnectionHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Sets the flag of the wait for one message.
struct MessageWaitFlag : System::Object
{
    // Never reset once set, so several messages arriving within one poll count the same as one.
    bool received;
    void Ctor() { received = false; }
    void OnMessage(Ref<PlayerMessageArgs>) { received = true; }
    ZERUZ_NESTED_CLASS(MessageWaitFlag, System::Object, PlayerConnection, ZERUZ_CORE_MODULE, "MessageWaitFlag")
    {
        b.Ctor<&MessageWaitFlag::Ctor>()
            .Field("received", &MessageWaitFlag::received, rt::kFieldPrivate)
            .Method<&MessageWaitFlag::OnMessage>("OnMessage");
    }
};
}  // namespace

// Read again on each call of GetConnectionNativeApi, so a replacement takes effect with the next
// operation.
Ref<IPlayerConnectionNative> PlayerConnection::connectionNative;
Ref<PlayerConnection> PlayerConnection::s_Instance;

void MessageSubscription::Ctor(System::Guid messageId)
{
    m_messageTypeId = messageId;
    // Starts at 0 because AddAndCreate adds one for new and existing subscriptions alike.
    subscriberCount = 0;
    messageCallback = rt::New<MessageEvent>();
}

void PlayerMessageEvents::Ctor()
{
    messageTypeSubscribers = rt::New<System::Collections::Generic::List<Ref<MessageSubscription>>>();
    connectionEvent = rt::New<ConnectionChangeEvent>();
    disconnectionEvent = rt::New<ConnectionChangeEvent>();
}

void PlayerMessageEvents::InvokeMessageIdSubscribers(System::Guid messageId, Ref<rt::Array<uint8_t>> data, int32_t playerId)
{
    // Selected first: a handler may change the subscriptions.
    Ref<System::Collections::Generic::List<Ref<MessageSubscription>>> selected =
        rt::New<System::Collections::Generic::List<Ref<MessageSubscription>>>();
    for (int32_t i = 0; i < messageTypeSubscribers->get_Count(); ++i)
    {
        Ref<MessageSubscription> s = messageTypeSubscribers->get_Item(i);
        if (PlayerConnectionGuidsEqual(s->m_messageTypeId, messageId))
            selected->Add(s);
    }
    // A message without a subscription is logged and dropped; nothing is raised to the engine.
    if (selected->get_Count() == 0)
    {
        Debug::LogError(Api::Str("No actions found for messageId: " + PlayerConnectionInternal::GuidText(messageId)).Get());
        return;
    }
    // The handlers all get this same object and array, so bytes changed by one handler are seen by
    // those after it.
    Ref<PlayerMessageArgs> args = rt::New<PlayerMessageArgs>();
    args->playerId = playerId;
    args->data = data;
    // The selection holds its own references, so a subscription that a handler removes from the
    // table during this loop is still valid here.
    for (int32_t i = 0; i < selected->get_Count(); ++i)
        selected->get_Item(i)->messageCallback->Invoke(args);
}

bool PlayerMessageEvents::HasSubscription(System::Guid messageId)
{
    for (int32_t i = 0; i < messageTypeSubscribers->get_Count(); ++i)
        if (PlayerConnectionGuidsEqual(messageTypeSubscribers->get_Item(i)->m_messageTypeId, messageId))
            return true;
    return false;
}

// Finds the id's subscription or appends one, then counts the handler that the caller is about to
// add to the returned event. Registering twice for one id leaves a single entry with count 2,
// which keeps ids unique in the list.
Ref<MessageEvent> PlayerMessageEvents::AddAndCreate(System::Guid messageId)
{
    Ref<MessageSubscription> found;
    for (int32_t i = 0; i < messageTypeSubscribers->get_Count() && found.Get() == nullptr; ++i)
        if (PlayerConnectionGuidsEqual(messageTypeSubscribers->get_Item(i)->m_messageTypeId, messageId))
            found = messageTypeSubscribers->get_Item(i);
    if (found.Get() == nullptr)
    {
        found = rt::New<MessageSubscription>(messageId);
        messageTypeSubscribers->Add(found);
    }
    found->subscriberCount += 1;
    return found->messageCallback;
}

// Undoes one AddAndCreate: a count of 2 drops to 1 and the entry stays, the next call drops it to
// 0 and the entry goes. An id that is not in the list changes nothing.
void PlayerMessageEvents::UnregisterManagedCallback(System::Guid messageId, Ref<MessageHandler> callback)
{
    for (int32_t i = 0; i < messageTypeSubscribers->get_Count(); ++i)
    {
        Ref<MessageSubscription> s = messageTypeSubscribers->get_Item(i);
        if (!PlayerConnectionGuidsEqual(s->m_messageTypeId, messageId))
            continue;
        s->subscriberCount -= 1;
        s->messageCallback->RemoveListener(callback);
        // Removing inside the loop is harmless because the method returns right after it and the
        // shifted indices are not used.
        if (s->subscriberCount <= 0)
            messageTypeSubscribers->RemoveAt(i);
        return;
    }
}

void PlayerConnection::Ctor()
{
    m_PlayerMessageEvents = rt::New<PlayerMessageEvents>();
    m_connectedPlayers = rt::New<System::Collections::Generic::List<int32_t>>();
    m_IsInitilized = false;
    // Runs last, so anything the base constructor sets off finds the tables already made.
    ScriptableObject::Ctor();
}

Ref<PlayerConnection> PlayerConnection::get_instance()
{
    if (s_Instance)
        return s_Instance;
    Ref<PlayerConnection> made = ScriptableObject::CreateInstance<PlayerConnection>();
    s_Instance = made;
    made->set_hideFlags(static_cast<HideFlags>(61));
    return made;
}

Ref<IPlayerConnectionNative> PlayerConnection::GetConnectionNativeApi()
{
    if (connectionNative.Get() != nullptr)
        return connectionNative;
    return Ref<IPlayerConnectionNative>(rt::New<PlayerConnectionInternal>());
}

bool PlayerConnection::get_isConnected()
{
    return GetConnectionNativeApi()->IsConnected();
}

// Works on this object and not through get_instance, so it may run while s_Instance is still
// empty.
void PlayerConnection::OnEnable()
{
    if (m_IsInitilized)
        return;
    // Set before the call, so a nested OnEnable during Initialize returns at once.
    m_IsInitilized = true;
    GetConnectionNativeApi()->Initialize();
}

void PlayerConnection::Register(System::Guid messageId, Ref<MessageHandler> callback)
{
    PlayerConnectionRefuseEmptyId(messageId);
    // Has to be asked before AddAndCreate, which creates the subscription: afterwards the answer
    // would be true every time and the native side would never hear of the id.
    if (!m_PlayerMessageEvents->HasSubscription(messageId))
        GetConnectionNativeApi()->Register(messageId);
    m_PlayerMessageEvents->AddAndCreate(messageId)->AddListener(callback);
}

// The mirror image of Register: the handler is removed first, and only if no subscription is left
// does the native side stop the id. With two handlers the first call leaves the native
// registration in place.
void PlayerConnection::Unregister(System::Guid messageId, Ref<MessageHandler> callback)
{
    m_PlayerMessageEvents->UnregisterManagedCallback(messageId, callback);
    if (!m_PlayerMessageEvents->HasSubscription(messageId))
        GetConnectionNativeApi()->Unregister(messageId);
}

void PlayerConnection::RegisterConnection(Ref<PlayerHandler> callback)
{
    // Players connected before the handler was added are reported first.
    for (int32_t i = 0; i < m_connectedPlayers->get_Count(); ++i)
        callback->Invoke(m_connectedPlayers->get_Item(i));
    // Added after the loop so that no player is reported twice. One who connects while the
    // callback runs joins the end of the list, and the loop reaches it because it rereads the
    // count.
    m_PlayerMessageEvents->connectionEvent->AddListener(callback);
}

void PlayerConnection::RegisterDisconnection(Ref<PlayerHandler> callback)
{
    m_PlayerMessageEvents->disconnectionEvent->AddListener(callback);
}

// The data is not examined here; a null array goes on to the native side as it is.
void PlayerConnection::Send(System::Guid messageId, Ref<rt::Array<uint8_t>> data)
{
    PlayerConnectionRefuseEmptyId(messageId);
    GetConnectionNativeApi()->SendMessage(messageId, data, 0);
}

bool PlayerConnection::TrySend(System::Guid messageId, Ref<rt::Array<uint8_t>> data)
{
    PlayerConnectionRefuseEmptyId(messageId);
    return GetConnectionNativeApi()->TrySendMessage(messageId, data, 0);
}

bool PlayerConnection::BlockUntilRecvMsg(System::Guid messageId, int32_t timeout)
{
    Ref<MessageWaitFlag> flag = rt::New<MessageWaitFlag>();
    // Kept in a variable because Unregister needs the same handler that Register added.
    Ref<MessageHandler> handler = MessageHandler::Bind<&MessageWaitFlag::OnMessage>(flag);
    Register(messageId, handler);
    // A steady clock, so setting the system time neither shortens nor prolongs the wait.
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Tested before each poll, so a timeout of 0 or less never polls.
        if (!(elapsed < static_cast<double>(timeout)) || flag->received)
            break;
        GetConnectionNativeApi()->Poll();
    }
    Unregister(messageId, handler);
    // Returns the flag and not the reason for leaving the loop, so a message delivered by a last
    // poll that overran the timeout still counts.
    return flag->received;
}

void PlayerConnection::DisconnectAll()
{
    GetConnectionNativeApi()->DisconnectAll();
}

void PlayerConnection::MessageCallbackInternal(System::IntPtr data, uint64_t size, uint64_t guid, Ref<System::String> messageId)
{
    Ref<rt::Array<uint8_t>> bytes;
    if (size > 0)
    {
        // A larger size would turn negative in the cast to the signed array length below.
        if (size > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            rt::RaiseNamed("System", "OverflowException", "Arithmetic operation resulted in an overflow.");
        bytes = rt::NewArray<uint8_t>(static_cast<int64_t>(size));
        // Handlers get a managed copy, so they may keep the array after the engine has released
        // its buffer.
        std::memcpy(bytes->data(), data.m_value, static_cast<size_t>(size));
    }
    const System::Guid id = ParseGuid(Api::Text(messageId.Get()));
    // The guid parameter is passed on as the player id, and narrowing keeps its low 32 bits.
    get_instance()->m_PlayerMessageEvents->InvokeMessageIdSubscribers(id, bytes, static_cast<int32_t>(guid));
}

void PlayerConnection::ConnectedCallbackInternal(int32_t playerId)
{
    Ref<PlayerConnection> connection = get_instance();
    // Listed before the event is raised, so a handler that calls RegisterConnection from inside it
    // has the new player reported to its callback as well.
    connection->m_connectedPlayers->Add(playerId);
    connection->m_PlayerMessageEvents->connectionEvent->Invoke(playerId);
}

void PlayerConnection::DisconnectedCallback(int32_t playerId)
{
    Ref<PlayerConnection> connection = get_instance();
    Ref<System::Collections::Generic::List<int32_t>> players = connection->m_connectedPlayers;
    // Removes the first match only. For a player who is not in the list nothing is removed, but
    // the event is still raised.
    for (int32_t i = 0; i < players->get_Count(); ++i)
    {
        if (players->get_Item(i) == playerId)
        {
            players->RemoveAt(i);
            break;
        }
    }
    connection->m_PlayerMessageEvents->disconnectionEvent->Invoke(playerId);
}

// Strips one pair of braces, then accepts a length of 36 with dashes or 32 without. A braced,
// grouped text has 38 characters, and 36 remain to be checked.
System::Guid PlayerConnection::ParseGuid(const std::string& text)
{
    std::string digits;
    size_t begin = 0;
    size_t end = text.size();
    if (end >= 2 && text.front() == '{' && text.back() == '}')
    {
        ++begin;
        --end;
    }
    const size_t length = end - begin;
    const bool grouped = length == 36;
    bool ok = grouped || length == 32;
    for (size_t i = begin; ok && i < end; ++i)
    {
        const size_t at = i - begin;
        // The dashes follow 8, 4, 4 and 4 digits, which puts them at 8, 13, 18 and 23. Anywhere
        // else a dash fails the hex test.
        if (grouped && (at == 8 || at == 13 || at == 18 || at == 23))
            ok = text[i] == '-';
        else if (PlayerConnectionHexDigit(text[i]) < 0)
            ok = false;
        else
            digits.push_back(text[i]);
    }
    if (!ok || digits.size() != 32)
        rt::RaiseNamed("System", "FormatException", "Guid should contain 32 digits with 4 dashes (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx).");
    uint8_t b[16];
    for (int i = 0; i < 16; ++i)
        b[i] = static_cast<uint8_t>(PlayerConnectionHexDigit(digits[2 * i]) * 16 + PlayerConnectionHexDigit(digits[2 * i + 1]));
    System::Guid id{};
    // The first three fields are read with the most significant byte first: text starting 01020304
    // gives _a = 0x01020304. Copying the 16 bytes over the struct would reverse these fields on a
    // little-endian machine. The unsigned casts keep the shift by 24 out of the sign bit.
    id._a = static_cast<int32_t>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]);
    id._b = static_cast<int16_t>((b[4] << 8) | b[5]);
    id._c = static_cast<int16_t>((b[6] << 8) | b[7]);
    id._d = b[8];
    id._e = b[9];
    id._f = b[10];
    id._g = b[11];
    id._h = b[12];
    id._i = b[13];
    id._j = b[14];
    id._k = b[15];
    return id;
}
}  // namespace ZeruzEngine::Networking::PlayerConnection

// MessageWaitFlag is in this file's unnamed namespace, so it can be registered only from here.
ZERUZ_REGISTER(ZeruzEngine::Networking::PlayerConnection::PlayerMessageArgs)
ZERUZ_REGISTER(ZeruzEngine::Networking::PlayerConnection::MessageEvent)
ZERUZ_REGISTER(ZeruzEngine::Networking::PlayerConnection::ConnectionChangeEvent)
ZERUZ_REGISTER(ZeruzEngine::Networking::PlayerConnection::MessageSubscription)
ZERUZ_REGISTER(ZeruzEngine::Networking::PlayerConnection::PlayerMessageEvents)
ZERUZ_REGISTER(ZeruzEngine::Networking::PlayerConnection::PlayerConnection)
ZERUZ_REGISTER(ZeruzEngine::Networking::PlayerConnection::MessageWaitFlag)

#include "scripting-api/ZeruzEngine.CoreModule/Application/PlayerConnectionInternal.h"

#include <cstdio>

namespace ZeruzEngine
{
namespace
{
typedef void SendFn(System::String*, System::Array*, int32_t);
typedef bool TrySendFn(System::String*, System::Array*, int32_t);
typedef void IdFn(System::String*);
typedef void VoidFn();
typedef bool BoolFn();

bool IsEmpty(const System::Guid& id)
{
    return id._a == 0 && id._b == 0 && id._c == 0 && id._d == 0 && id._e == 0 && id._f == 0 && id._g == 0 && id._h == 0 && id._i == 0 &&
           id._j == 0 && id._k == 0;
}

void RefuseEmpty(const System::Guid& id)
{
    if (IsEmpty(id))
        Api::RaiseArgument("Cannot send a message with an empty message id.");
}

Ref<System::String> IdString(const System::Guid& id)
{
    return Api::Str(PlayerConnectionInternal::GuidText(id));
}
}  // namespace

std::string PlayerConnectionInternal::GuidText(const System::Guid& id)
{
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", static_cast<uint32_t>(id._a),
                  static_cast<uint16_t>(id._b), static_cast<uint16_t>(id._c), id._d, id._e, id._f, id._g, id._h, id._i, id._j, id._k);
    return text;
}

void PlayerConnectionInternal::SendMessage(System::Guid messageId, Ref<rt::Array<uint8_t>> data, int32_t playerId)
{
    RefuseEmpty(messageId);
    ZERUZ_INTERNAL_CALL(SendFn, "ZeruzEngine.PlayerConnectionInternal::SendMessage(System.String,System.Byte[],System.Int32)")(
        IdString(messageId).Get(), reinterpret_cast<System::Array*>(data.Get()), playerId);
}

bool PlayerConnectionInternal::TrySendMessage(System::Guid messageId, Ref<rt::Array<uint8_t>> data, int32_t playerId)
{
    RefuseEmpty(messageId);
    return ZERUZ_INTERNAL_CALL(TrySendFn, "ZeruzEngine.PlayerConnectionInternal::TrySendMessage(System.String,System.Byte[],System.Int32)")(
        IdString(messageId).Get(), reinterpret_cast<System::Array*>(data.Get()), playerId);
}

void PlayerConnectionInternal::Register(System::Guid messageId)
{
    ZERUZ_INTERNAL_CALL(IdFn, "ZeruzEngine.PlayerConnectionInternal::RegisterInternal(System.String)")(IdString(messageId).Get());
}

void PlayerConnectionInternal::Unregister(System::Guid messageId)
{
    ZERUZ_INTERNAL_CALL(IdFn, "ZeruzEngine.PlayerConnectionInternal::UnregisterInternal(System.String)")(IdString(messageId).Get());
}

void PlayerConnectionInternal::Poll() { ZERUZ_INTERNAL_CALL(VoidFn, "ZeruzEngine.PlayerConnectionInternal::PollInternal()")(); }
void PlayerConnectionInternal::Initialize() { ZERUZ_INTERNAL_CALL(VoidFn, "ZeruzEngine.PlayerConnectionInternal::Initialize()")(); }
bool PlayerConnectionInternal::IsConnected() { return ZERUZ_INTERNAL_CALL(BoolFn, "ZeruzEngine.PlayerConnectionInternal::IsConnected()")(); }
void PlayerConnectionInternal::DisconnectAll() { ZERUZ_INTERNAL_CALL(VoidFn, "ZeruzEngine.PlayerConnectionInternal::DisconnectAll()")(); }
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::IPlayerConnectionNative)
ZERUZ_REGISTER(ZeruzEngine::PlayerConnectionInternal)

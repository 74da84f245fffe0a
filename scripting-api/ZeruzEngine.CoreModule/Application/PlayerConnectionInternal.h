// The native side of the player connection: messages identified by a GUID
// to a connected editor or tool.  The player has no transport, so nothing
// is ever connected and nothing is sent.  Main thread.
#pragma once
#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace ZeruzEngine
{
struct PlayerConnectionInternal : System::Object
{
    // An empty (all-zero) message id raises ArgumentException before the
    // engine is asked.
    void SendMessage(System::Guid messageId, Ref<rt::Array<uint8_t>> data, int32_t playerId);
    bool TrySendMessage(System::Guid messageId, Ref<rt::Array<uint8_t>> data, int32_t playerId);
    void Register(System::Guid messageId);
    void Unregister(System::Guid messageId);
    void Poll();
    void Initialize();
    bool IsConnected();
    void DisconnectAll();

    // The id text the engine receives: 32 lower-case hex digits in groups
    // of 8-4-4-4-12.
    static std::string GuidText(const System::Guid& id);

    ZERUZ_CLASS(PlayerConnectionInternal, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "PlayerConnectionInternal") {}
};
}  // namespace ZeruzEngine

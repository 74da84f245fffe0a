// The native side of the player connection: messages identified by a GUID
// to a connected editor or tool.  The player has no transport, so nothing
// is ever connected and nothing is sent.  Main thread.
#pragma once
#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace ZeruzEngine
{
// The connection the managed player connection talks through.
struct IPlayerConnectionNative
{
    virtual void Initialize() = 0;
    virtual void DisconnectAll() = 0;
    virtual void SendMessage(System::Guid messageId, Ref<rt::Array<uint8_t>> data, int32_t playerId) = 0;
    virtual bool TrySendMessage(System::Guid messageId, Ref<rt::Array<uint8_t>> data, int32_t playerId) = 0;
    virtual void Poll() = 0;
    virtual void Register(System::Guid messageId) = 0;
    virtual void Unregister(System::Guid messageId) = 0;
    virtual bool IsConnected() = 0;
    ZERUZ_INTERFACE(IPlayerConnectionNative, ZERUZ_CORE_MODULE, "ZeruzEngine", "IPlayerConnectionNative")
    {
        b.Method<&IPlayerConnectionNative::Initialize>("Initialize")
            .Method<&IPlayerConnectionNative::DisconnectAll>("DisconnectAll")
            .Method<&IPlayerConnectionNative::SendMessage>("SendMessage")
            .Method<&IPlayerConnectionNative::TrySendMessage>("TrySendMessage")
            .Method<&IPlayerConnectionNative::Poll>("Poll")
            .Method<&IPlayerConnectionNative::Register>("Register")
            .Method<&IPlayerConnectionNative::Unregister>("Unregister")
            .Method<&IPlayerConnectionNative::IsConnected>("IsConnected");
    }
};

struct PlayerConnectionInternal : System::Object, virtual IPlayerConnectionNative
{
    // An empty (all-zero) message id raises ArgumentException before the
    // engine is asked.
    void SendMessage(System::Guid messageId, Ref<rt::Array<uint8_t>> data, int32_t playerId) override;
    bool TrySendMessage(System::Guid messageId, Ref<rt::Array<uint8_t>> data, int32_t playerId) override;
    void Register(System::Guid messageId) override;
    void Unregister(System::Guid messageId) override;
    void Poll() override;
    void Initialize() override;
    bool IsConnected() override;
    void DisconnectAll() override;

    // The id text the engine receives: 32 lower-case hex digits in groups
    // of 8-4-4-4-12.
    static std::string GuidText(const System::Guid& id);

    ZERUZ_CLASS(PlayerConnectionInternal, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "PlayerConnectionInternal")
    {
        b.Implements<IPlayerConnectionNative>();
    }
};
}  // namespace ZeruzEngine

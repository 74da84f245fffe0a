/*
 * Awake subscribes OnVideoError to the player's errorReceived event through runtime reflection,
 * and each message that arrives later is logged behind the prefix. With no player, or no field of
 * that name, Awake returns without subscribing or logging.
 */
#include "game/demo/DemoVideoErrorLog.h"

#include <string>

#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace Game
{
namespace Z = ZeruzEngine;

// The player's error event, found on its own class: the game's scripts do
// not link the video module's classes.
void DemoVideoErrorLog::Awake()
{
    System::Object* player = m_hVideoPlayer.GetObject();
    if (player == nullptr)
        return;
    RuntimeField* field = RuntimeClassGetFieldFromName(RuntimeObjectGetClass(player), "errorReceived");
    if (field == nullptr)
        return;
    // The delegate has to be of the field's own type, so its class is read from the field rather
    // than named here.
    RuntimeClass* handlerClass = RuntimeClassFromType(RuntimeFieldGetType(field));
    System::MulticastDelegate* handler = Z::Delegates::Create(handlerClass, {rt::TypeOf<rt::Ref<Z::Component>>(), rt::TypeOf<rt::Ref<System::String>>()},
                                                           this, Z::Delegates::MethodOf<&DemoVideoErrorLog::OnVideoError>());
    // The field's offset counts in bytes from the start of the object, hence the char pointer.
    // Combine keeps the handlers already subscribed.
    auto* slot = reinterpret_cast<System::Delegate**>(reinterpret_cast<char*>(player) + RuntimeFieldGetOffset(field));
    *slot = Z::Delegates::Combine(*slot, handler);
}

void DemoVideoErrorLog::OnVideoError(rt::Ref<Z::Component>, rt::Ref<System::String> message)
{
    std::string text = kDemoVideoErrorPrefix;
    if (message != nullptr)
        text += rt::ToUtf8(message.Get());
    Z::Debug::Log(rt::NewString(text.c_str()));
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoVideoErrorLog)

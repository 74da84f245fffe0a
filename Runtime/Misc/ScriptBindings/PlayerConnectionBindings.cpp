// The player connection's internal calls.  The player has no editor or tool
// connection: nothing is ever connected or sent, and the string arguments
// are converted and dropped.
#include <cstdint>

#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
void DropString(ScriptingStringPtr text)
{
    (void)ScriptingStringToCoreString(text);
}

bool IsConnected() { return false; }
void Initialize() {}
void PollInternal() {}
void DisconnectAll() {}
void RegisterInternal(ScriptingStringPtr messageId) { DropString(messageId); }
void UnregisterInternal(ScriptingStringPtr messageId) { DropString(messageId); }
void SendMessage(ScriptingStringPtr messageId, ScriptingArrayPtr, int32_t) { DropString(messageId); }
bool TrySendMessage(ScriptingStringPtr messageId, ScriptingArrayPtr, int32_t)
{
    DropString(messageId);
    return false;
}
}  // namespace

// Filed in the program's internal-call table.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PlayerConnectionInternal::IsConnected", IsConnected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PlayerConnectionInternal::Initialize", Initialize)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PlayerConnectionInternal::PollInternal", PollInternal)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PlayerConnectionInternal::DisconnectAll", DisconnectAll)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PlayerConnectionInternal::RegisterInternal", RegisterInternal)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PlayerConnectionInternal::UnregisterInternal", UnregisterInternal)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PlayerConnectionInternal::SendMessage", SendMessage)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PlayerConnectionInternal::TrySendMessage", TrySendMessage)

// The internal calls behind the managed preferences class, over the shell's
// preferences store.
#include "Classes/Services/PlayerPrefs.h"
#include "Classes/Services/PlayerPrefsCallbacks.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
// Null keys and values pass as empty engine strings.
core::string Text(RuntimeString* s)
{
    return s != nullptr ? ScriptingStringToCoreString(s) : core::string();
}

bool TrySetInt(RuntimeString* key, int32_t value) { return PlayerPrefs::SetInt(Text(key), value); }
bool TrySetFloat(RuntimeString* key, float value) { return PlayerPrefs::SetFloat(Text(key), value); }
bool TrySetSetString(RuntimeString* key, RuntimeString* value) { return PlayerPrefs::SetString(Text(key), Text(value)); }
int32_t GetInt(RuntimeString* key, int32_t defaultValue) { return PlayerPrefs::GetInt(Text(key), defaultValue); }
float GetFloat(RuntimeString* key, float defaultValue) { return PlayerPrefs::GetFloat(Text(key), defaultValue); }
RuntimeString* GetString(RuntimeString* key, RuntimeString* defaultValue)
{
    core::string value = PlayerPrefs::GetString(Text(key), Text(defaultValue));
    return ScriptingStringNew(value.c_str(), value.size());
}
bool HasKey(RuntimeString* key) { return PlayerPrefs::HasKey(Text(key)); }
void DeleteKey(RuntimeString* key) { PlayerPrefs::DeleteKey(Text(key)); }
void DeleteAll()
{
    CallbackArray1<int>& callbacks = GetPlayerPrefsDeleteAllCallbacks();
    callbacks.Invoke(0);
    PlayerPrefs::DeleteAll();
    callbacks.Invoke(1);
    // What the callbacks wrote back is stored too.
    PlayerPrefs::Sync();
}
void Save() { PlayerPrefs::Sync(); }
}  // namespace

// Filed in the program's internal-call table.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PlayerPrefs::TrySetInt", TrySetInt)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PlayerPrefs::TrySetFloat", TrySetFloat)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PlayerPrefs::TrySetSetString", TrySetSetString)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PlayerPrefs::GetInt", GetInt)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PlayerPrefs::GetFloat", GetFloat)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PlayerPrefs::GetString", GetString)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PlayerPrefs::HasKey", HasKey)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PlayerPrefs::DeleteKey", DeleteKey)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PlayerPrefs::DeleteAll", DeleteAll)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.PlayerPrefs::Save", Save)

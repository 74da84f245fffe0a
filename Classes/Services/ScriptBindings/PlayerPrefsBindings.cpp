#include "Classes/Services/ScriptBindings/PlayerPrefsBindings.h"

#include "Classes/Services/PlayerPrefs.h"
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
void DeleteAll() { PlayerPrefs::DeleteAll(); }
void Save() { PlayerPrefs::Sync(); }
}  // namespace

void RegisterPlayerPrefsBindings()
{
    RegisterInternalCall("ZeruzEngine.PlayerPrefs::TrySetInt", reinterpret_cast<const void*>(&TrySetInt));
    RegisterInternalCall("ZeruzEngine.PlayerPrefs::TrySetFloat", reinterpret_cast<const void*>(&TrySetFloat));
    RegisterInternalCall("ZeruzEngine.PlayerPrefs::TrySetSetString", reinterpret_cast<const void*>(&TrySetSetString));
    RegisterInternalCall("ZeruzEngine.PlayerPrefs::GetInt", reinterpret_cast<const void*>(&GetInt));
    RegisterInternalCall("ZeruzEngine.PlayerPrefs::GetFloat", reinterpret_cast<const void*>(&GetFloat));
    RegisterInternalCall("ZeruzEngine.PlayerPrefs::GetString", reinterpret_cast<const void*>(&GetString));
    RegisterInternalCall("ZeruzEngine.PlayerPrefs::HasKey", reinterpret_cast<const void*>(&HasKey));
    RegisterInternalCall("ZeruzEngine.PlayerPrefs::DeleteKey", reinterpret_cast<const void*>(&DeleteKey));
    RegisterInternalCall("ZeruzEngine.PlayerPrefs::DeleteAll", reinterpret_cast<const void*>(&DeleteAll));
    RegisterInternalCall("ZeruzEngine.PlayerPrefs::Save", reinterpret_cast<const void*>(&Save));
}

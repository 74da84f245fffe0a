#include "scripting-api/ZeruzEngine.CoreModule/Application/PlayerPrefs.h"

namespace ZeruzEngine
{
namespace
{
typedef bool TrySetIntFn(System::String*, int32_t);
typedef bool TrySetFloatFn(System::String*, float);
typedef bool TrySetStringFn(System::String*, System::String*);
typedef int32_t GetIntFn(System::String*, int32_t);
typedef float GetFloatFn(System::String*, float);
typedef System::String* GetStringFn(System::String*, System::String*);
typedef bool HasKeyFn(System::String*);
typedef void KeyFn(System::String*);
typedef void NoArgFn();

[[noreturn]] void Refused()
{
    rt::RaiseObject(rt::New<PlayerPrefsException>(Api::Str("Could not store preference value")));
}
}  // namespace

void PlayerPrefs::SetInt(Ref<System::String> key, int32_t value)
{
    if (!ZERUZ_INTERNAL_CALL(TrySetIntFn, "ZeruzEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)")(key.Get(), value))
        Refused();
}

void PlayerPrefs::SetFloat(Ref<System::String> key, float value)
{
    if (!ZERUZ_INTERNAL_CALL(TrySetFloatFn, "ZeruzEngine.PlayerPrefs::TrySetFloat(System.String,System.Single)")(key.Get(), value))
        Refused();
}

void PlayerPrefs::SetString(Ref<System::String> key, Ref<System::String> value)
{
    if (!ZERUZ_INTERNAL_CALL(TrySetStringFn, "ZeruzEngine.PlayerPrefs::TrySetSetString(System.String,System.String)")(key.Get(), value.Get()))
        Refused();
}

int32_t PlayerPrefs::GetInt(Ref<System::String> key, int32_t defaultValue)
{
    return ZERUZ_INTERNAL_CALL(GetIntFn, "ZeruzEngine.PlayerPrefs::GetInt(System.String,System.Int32)")(key.Get(), defaultValue);
}

float PlayerPrefs::GetFloat(Ref<System::String> key, float defaultValue)
{
    return ZERUZ_INTERNAL_CALL(GetFloatFn, "ZeruzEngine.PlayerPrefs::GetFloat(System.String,System.Single)")(key.Get(), defaultValue);
}

Ref<System::String> PlayerPrefs::GetString(Ref<System::String> key, Ref<System::String> defaultValue)
{
    return ZERUZ_INTERNAL_CALL(GetStringFn, "ZeruzEngine.PlayerPrefs::GetString(System.String,System.String)")(key.Get(), defaultValue.Get());
}

Ref<System::String> PlayerPrefs::GetString(Ref<System::String> key)
{
    return GetString(key, Api::Str(""));
}

bool PlayerPrefs::HasKey(Ref<System::String> key)
{
    return ZERUZ_INTERNAL_CALL(HasKeyFn, "ZeruzEngine.PlayerPrefs::HasKey(System.String)")(key.Get());
}

void PlayerPrefs::DeleteKey(Ref<System::String> key)
{
    ZERUZ_INTERNAL_CALL(KeyFn, "ZeruzEngine.PlayerPrefs::DeleteKey(System.String)")(key.Get());
}

void PlayerPrefs::DeleteAll()
{
    ZERUZ_INTERNAL_CALL(NoArgFn, "ZeruzEngine.PlayerPrefs::DeleteAll()")();
}

void PlayerPrefs::Save()
{
    ZERUZ_INTERNAL_CALL(NoArgFn, "ZeruzEngine.PlayerPrefs::Save()")();
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::PlayerPrefsException)
ZERUZ_REGISTER(ZeruzEngine::PlayerPrefs)

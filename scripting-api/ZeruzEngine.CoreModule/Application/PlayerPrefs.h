// Small typed values under string keys that survive the process, kept in the
// platform's preferences store.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace ZeruzEngine
{
struct PlayerPrefsException : System::Exception
{
    void Ctor(Ref<System::String> error) { _message = error; }
    ZERUZ_CLASS(PlayerPrefsException, System::Exception, ZERUZ_CORE_MODULE, "ZeruzEngine", "PlayerPrefsException") {}
};

struct PlayerPrefs : System::Object
{
    static void SetInt(Ref<System::String> key, int32_t value);
    static void SetFloat(Ref<System::String> key, float value);
    static void SetString(Ref<System::String> key, Ref<System::String> value);
    static int32_t GetInt(Ref<System::String> key, int32_t defaultValue);
    static int32_t GetInt(Ref<System::String> key) { return GetInt(key, 0); }
    static float GetFloat(Ref<System::String> key, float defaultValue);
    static float GetFloat(Ref<System::String> key) { return GetFloat(key, 0.0f); }
    static Ref<System::String> GetString(Ref<System::String> key, Ref<System::String> defaultValue);
    static Ref<System::String> GetString(Ref<System::String> key);
    static bool HasKey(Ref<System::String> key);
    static void DeleteKey(Ref<System::String> key);
    static void DeleteAll();
    static void Save();
    ZERUZ_CLASS(PlayerPrefs, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "PlayerPrefs")
    {
        b.Method<&PlayerPrefs::SetInt>("SetInt")
            .Method<&PlayerPrefs::SetFloat>("SetFloat")
            .Method<&PlayerPrefs::SetString>("SetString")
            .Method<&PlayerPrefs::HasKey>("HasKey")
            .Method<&PlayerPrefs::DeleteKey>("DeleteKey")
            .Method<&PlayerPrefs::DeleteAll>("DeleteAll")
            .Method<&PlayerPrefs::Save>("Save");
    }
};
}  // namespace ZeruzEngine

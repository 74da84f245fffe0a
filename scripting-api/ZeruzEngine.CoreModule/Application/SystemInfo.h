// Device identity and the active colour space as scripts read them.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace ZeruzEngine
{
struct SystemInfo : System::Object
{
    static int32_t get_operatingSystemFamily();
    static Ref<System::String> get_deviceName();
    static Ref<System::String> get_deviceModel();
    static bool get_supportsImageEffects();
    // Every device this player runs on renders to textures, so image effects
    // test this beside supportsImageEffects without asking the engine.
    static bool get_supportsRenderTextures() { return true; }
    static bool SupportsRenderTextureFormat(int32_t format);
    static bool SupportsTextureFormat(int32_t format);
    static bool IsFormatSupported(int32_t format, int32_t usage);
    ZERUZ_CLASS(SystemInfo, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "SystemInfo")
    {
        b.Method<&SystemInfo::get_operatingSystemFamily>("get_operatingSystemFamily")
            .Method<&SystemInfo::get_deviceName>("get_deviceName")
            .Method<&SystemInfo::get_deviceModel>("get_deviceModel")
            .Method<&SystemInfo::get_supportsImageEffects>("get_supportsImageEffects")
            .Method<&SystemInfo::get_supportsRenderTextures>("get_supportsRenderTextures")
            .Method<&SystemInfo::SupportsRenderTextureFormat>("SupportsRenderTextureFormat")
            .Method<&SystemInfo::SupportsTextureFormat>("SupportsTextureFormat")
            .Method<&SystemInfo::IsFormatSupported>("IsFormatSupported");
    }
};

struct QualitySettings : System::Object
{
    // 1 means linear.
    static int32_t get_activeColorSpace();
    ZERUZ_CLASS(QualitySettings, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "QualitySettings")
    {
        b.Method<&QualitySettings::get_activeColorSpace>("get_activeColorSpace");
    }
};
}  // namespace ZeruzEngine

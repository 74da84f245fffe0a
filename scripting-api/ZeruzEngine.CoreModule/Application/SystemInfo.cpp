/*
 * Answers device, format and colour-space queries by forwarding them to the engine through
 * ZERUZ_INTERNAL_CALL. Nothing is cached, so each call asks again. The two texture format queries
 * check the enum value before the engine sees it.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Application/SystemInfo.h"

#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"

namespace ZeruzEngine
{
namespace
{
// These types must agree with the native functions they are used for. Yes/no answers also arrive
// as int32_t, so IntFn serves both numbers and flags.
typedef int32_t IntFn();
typedef System::String* StringFn();
typedef int32_t FormatFn(int32_t);
typedef int32_t FormatUsageFn(int32_t, int32_t);
}  // namespace

int32_t SystemInfo::get_operatingSystemFamily()
{
    return ZERUZ_INTERNAL_CALL(IntFn, "ZeruzEngine.SystemInfo::GetOperatingSystemFamily()")();
}
Ref<System::String> SystemInfo::get_deviceName() { return ZERUZ_INTERNAL_CALL(StringFn, "ZeruzEngine.SystemInfo::GetDeviceName()")(); }
Ref<System::String> SystemInfo::get_deviceModel() { return ZERUZ_INTERNAL_CALL(StringFn, "ZeruzEngine.SystemInfo::GetDeviceModel()")(); }

bool SystemInfo::get_supportsImageEffects()
{
    return ZERUZ_INTERNAL_CALL(IntFn, "ZeruzEngine.SystemInfo::SupportsImageEffects()")() != 0;
}
bool SystemInfo::SupportsRenderTextureFormat(int32_t format)
{
    // An undefined value raises instead of returning false, so false means a valid format that the
    // device lacks.
    if (!IsDefinedRenderTextureFormat(format))
        Api::RaiseArgument("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    return ZERUZ_INTERNAL_CALL(FormatFn, "ZeruzEngine.SystemInfo::HasRenderTextureNative(ZeruzEngine.RenderTextureFormat)")(format) != 0;
}
bool SystemInfo::SupportsTextureFormat(int32_t format)
{
    // Same rule as for render textures, tested against the texture format enum.
    if (!IsDefinedTextureFormat(format))
        Api::RaiseArgument("Failed SupportsTextureFormat; format is not a valid TextureFormat");
    return ZERUZ_INTERNAL_CALL(FormatFn, "ZeruzEngine.SystemInfo::SupportsTextureFormatNative(ZeruzEngine.TextureFormat)")(format) != 0;
}
bool SystemInfo::IsFormatSupported(int32_t format, int32_t usage)
{
    // Neither value is checked here; both reach the engine as given.
    return ZERUZ_INTERNAL_CALL(FormatUsageFn,
               "ZeruzEngine.SystemInfo::IsFormatSupported(ZeruzEngine.Experimental.Rendering.GraphicsFormat,ZeruzEngine.Experimental.Rendering.FormatUsage)")(
               format, usage) != 0;
}

int32_t QualitySettings::get_activeColorSpace()
{
    return ZERUZ_INTERNAL_CALL(IntFn, "ZeruzEngine.QualitySettings::get_activeColorSpace()")();
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::SystemInfo)
ZERUZ_REGISTER(ZeruzEngine::QualitySettings)

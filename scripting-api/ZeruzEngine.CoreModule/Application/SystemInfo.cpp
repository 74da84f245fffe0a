#include "scripting-api/ZeruzEngine.CoreModule/Application/SystemInfo.h"

namespace ZeruzEngine
{
namespace
{
typedef int32_t IntFn();
typedef System::String* StringFn();
}  // namespace

int32_t SystemInfo::get_operatingSystemFamily()
{
    return ZERUZ_INTERNAL_CALL(IntFn, "ZeruzEngine.SystemInfo::GetOperatingSystemFamily()")();
}
Ref<System::String> SystemInfo::get_deviceName() { return ZERUZ_INTERNAL_CALL(StringFn, "ZeruzEngine.SystemInfo::GetDeviceName()")(); }
Ref<System::String> SystemInfo::get_deviceModel() { return ZERUZ_INTERNAL_CALL(StringFn, "ZeruzEngine.SystemInfo::GetDeviceModel()")(); }

int32_t QualitySettings::get_activeColorSpace()
{
    return ZERUZ_INTERNAL_CALL(IntFn, "ZeruzEngine.QualitySettings::get_activeColorSpace()")();
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::SystemInfo)
ZERUZ_REGISTER(ZeruzEngine::QualitySettings)

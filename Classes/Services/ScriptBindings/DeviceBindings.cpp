// The device-identity internal calls of the managed system-information class.
#include "Classes/Services/DeviceInfo.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
// A device that reports no name gives null.
RuntimeString* GetDeviceNameBinding()
{
    const char* name = ::GetDeviceName();
    return name != nullptr ? ScriptingStringNewFromCString(name) : nullptr;
}

RuntimeString* GetDeviceModelBinding()
{
    const char* model = ::GetDeviceModelString();
    return ScriptingStringNewFromCString(model != nullptr ? model : "");
}
}  // namespace

// Filed in the program's internal-call table.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SystemInfo::GetDeviceName", GetDeviceNameBinding)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SystemInfo::GetDeviceModel", GetDeviceModelBinding)

// The platform-identity and colour-space internal calls of the managed
// system-information and quality classes.
#include <cstdint>

#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
int32_t GetOperatingSystemFamilyBinding() { return ::GetOperatingSystemFamily(); }
int32_t get_activeColorSpace() { return GetActiveColorSpace(); }
}  // namespace

// Filed in the program's internal-call table.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SystemInfo::GetOperatingSystemFamily", GetOperatingSystemFamilyBinding)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.QualitySettings::get_activeColorSpace", get_activeColorSpace)

// The application internal calls the shell answers: the bundle's version and
// opening a web address.
#include "Classes/Services/ApplicationInfo.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
RuntimeString* get_version()
{
    // The cache reads the bundle once and keeps the text.
    core::string version = GetApplicationInfoCache().GetShortVersion();
    return ScriptingStringNew(version.c_str(), version.size());
}

// Only http and https addresses reach the system's opener, never through a
// shell (EngineEntryPoints' OpenURL checks and logs a refusal).
void OpenURLBinding(RuntimeString* url)
{
    core::string text = url != nullptr ? ScriptingStringToCoreString(url) : core::string();
    ::OpenURL(text.c_str());
}
}  // namespace

// Filed in the program's internal-call table.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Application::get_version", get_version)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Application::OpenURL", OpenURLBinding)

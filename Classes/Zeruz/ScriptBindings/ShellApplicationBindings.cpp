#include "Classes/Zeruz/ScriptBindings/ShellApplicationBindings.h"

#include "Classes/Services/ApplicationInfo.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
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
void OpenURL(RuntimeString* url)
{
    core::string text = url != nullptr ? ScriptingStringToCoreString(url) : core::string();
    ::OpenURL(text.c_str());
}
}  // namespace

void RegisterShellApplicationBindings()
{
    RegisterInternalCall("ZeruzEngine.Application::get_version", reinterpret_cast<const void*>(&get_version));
    RegisterInternalCall("ZeruzEngine.Application::OpenURL", reinterpret_cast<const void*>(&OpenURL));
}

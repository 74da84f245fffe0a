#include "Runtime/Mono/ScriptingRuntime.h"

#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "platform/managed/ManagedRuntime.h"

namespace
{
bool g_Started = false;
ManagedCallListener g_Listener;
}

bool InitializeScriptingRuntime(const char* monoPaths, const char* dataPath, int argc, const char* const* argv)
{
    if (monoPaths == nullptr || dataPath == nullptr)
        return false;
    struct stat st;
    if (stat(monoPaths, &st) != 0 || !S_ISDIR(st.st_mode) || access(monoPaths, R_OK | X_OK) != 0)
        return false;
    if (g_Started)
        return true;
    RuntimeSetUnhandledExceptionPolicy(0);
    RuntimeSetCommandLine(argc, argv);
    RuntimeSetConfigDir(monoPaths);
    RuntimeSetDataDir(dataPath);
    RuntimeSetDebuggerAgentOptions("");
    RuntimeInit("DA2VOV Root Domain");
    RuntimeSetConfig("unused_application_configuration");
    InstallScriptingObjectHooks();
    g_Started = true;
    return true;
}

bool IsScriptingRuntimeStarted()
{
    return g_Started;
}

void CleanupScriptingRuntime()
{
    if (!g_Started)
        return;
    SetScriptingObjectHooks(nullptr);
    RuntimeShutdown();
    g_Started = false;
}

const char* GetScriptingRootDomainName()
{
    return g_Started ? "DA2VOV Root Domain" : nullptr;
}

void SetManagedCallListener(const ManagedCallListener& listener)
{
    g_Listener = listener;
}

void ScriptingDisplayRecreateDisplayList(const intptr_t* displays, size_t count)
{
    if (g_Started && g_Listener.recreateDisplayList != nullptr)
        g_Listener.recreateDisplayList(displays, count);
}

void ScriptingDisplayFireDisplaysUpdated()
{
    if (g_Started && g_Listener.fireDisplaysUpdated != nullptr)
        g_Listener.fireDisplaysUpdated();
}

void ScriptingApplicationCallLowMemory()
{
    if (g_Started && g_Listener.callLowMemory != nullptr)
        g_Listener.callLowMemory();
}

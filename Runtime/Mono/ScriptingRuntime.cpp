#include "Runtime/Mono/ScriptingRuntime.h"

#include "Runtime/Utilities/EngineCallbackRegistry.h"

#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/Logging/LogStackTrace.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/UnloadManagedWalk.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "platform/managed/ManagedRuntime.h"

struct ScriptProfilingRecord
{
    Semaphore first;
    Semaphore second;
    dynamic_array<uint8_t> buffer{kMemProfiler};
    bool deepProfiling = false;
};

namespace
{
ScriptProfilingRecord* g_Profiling = nullptr;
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
    // Every internal call is bound before the root domain exists, so no
    // managed code can run against a missing binding that the program has.
    RegisterAllInternalCalls();
    g_Profiling = ZERUZ_NEW(ScriptProfilingRecord, kMemProfiler);
    g_Profiling->deepProfiling = HasCommandLineArgument("deepprofiling");
    RuntimeInit("DA2VOV Root Domain");
    RuntimeSetConfig("unused_application_configuration");
    InstallScriptingObjectHooks();
    InstallUnloadManagedHeapWalk();
    g_Started = true;
    return true;
}

const ScriptProfilingRecord* GetScriptProfilingRecord()
{
    return g_Profiling;
}

bool ScriptProfilingRecordIsDeep(const ScriptProfilingRecord* record)
{
    return record != nullptr && record->deepProfiling;
}

bool IsScriptingRuntimeStarted()
{
    return g_Started;
}

void CleanupScriptingRuntime()
{
    if (!g_Started)
        return;
    // Managed handles native code still holds are released while they mean
    // something.
    GetEngineCallbackRegistry().beforeDomainUnload.Invoke();
    SetLogStackTraceCallback(nullptr);
    SetScriptingObjectHooks(nullptr);
    RemoveUnloadManagedHeapWalk();
    RuntimeShutdown();
    ZERUZ_DELETE(g_Profiling, kMemProfiler);
    g_Profiling = nullptr;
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

namespace
{
// Whether the managed side is up: the core class table is built when the
// scripting manager starts its domain, and asking for it before would only
// report every class as missing.
bool CoreStaticsAvailable()
{
    return g_Started && IsCoreScriptingClassesBuilt();
}

// The core class table's static, when the managed side has it; an exception
// is logged and does not reach the caller.
void InvokeCoreStatic(ScriptingInvocation& call)
{
    if (call.method != nullptr)
        InvokeClassTableMethod(call, nullptr);
}
}

void ScriptingDisplayRecreateDisplayList(const intptr_t* displays, size_t count)
{
    if (!g_Started)
        return;
    if (g_Listener.recreateDisplayList != nullptr)
    {
        g_Listener.recreateDisplayList(displays, count);
        return;
    }
    if (!CoreStaticsAvailable())
        return;
    ScriptingInvocation call(GetCoreScriptingClasses().Display_RecreateDisplayList);
    if (call.method == nullptr)
        return;
    ScriptingClassPtr intPtr = RequireCorlibClass("System", "IntPtr");
    if (intPtr == nullptr)
        return;
    ScriptingArrayPtr array = ScriptingArrayNew(intPtr, sizeof(intptr_t), count);
    for (size_t i = 0; i < count; ++i)
        *static_cast<intptr_t*>(ScriptingArrayElementPtr(array, i, sizeof(intptr_t))) = displays[i];
    call.AddArray(array);
    InvokeCoreStatic(call);
}

void ScriptingDisplayFireDisplaysUpdated()
{
    if (!g_Started)
        return;
    if (g_Listener.fireDisplaysUpdated != nullptr)
    {
        g_Listener.fireDisplaysUpdated();
        return;
    }
    if (!CoreStaticsAvailable())
        return;
    ScriptingInvocation call(GetCoreScriptingClasses().Display_FireDisplaysUpdated);
    InvokeCoreStatic(call);
}

void ScriptingApplicationCallLowMemory()
{
    if (!g_Started)
        return;
    if (g_Listener.callLowMemory != nullptr)
    {
        g_Listener.callLowMemory();
        return;
    }
    if (!CoreStaticsAvailable())
        return;
    ScriptingInvocation call(GetCoreScriptingClasses().Application_CallLowMemory);
    InvokeCoreStatic(call);
}

void ScriptingApplicationInvokeFocusChanged(bool focused)
{
    if (!g_Started)
        return;
    if (g_Listener.invokeFocusChanged != nullptr)
    {
        g_Listener.invokeFocusChanged(focused);
        return;
    }
    if (!CoreStaticsAvailable())
        return;
    ScriptingInvocation call(GetCoreScriptingClasses().Application_InvokeFocusChanged);
    call.AddBoolean(focused);
    InvokeCoreStatic(call);
}

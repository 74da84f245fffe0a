/*
 * Carries the script side's log, console and crash calls into native code; the registrations at
 * the end bind each managed name to its function here. A log call has its text converted to UTF-8
 * and its log type turned into a mode before it goes to DebugStringToFile, while an exception goes
 * to LogScriptingException. The unhandled-exception hook keeps its texts in one record behind a
 * mutex, which GetManagedCrashInfo copies and ClearManagedCrashInfo empties.
 */
#include "Runtime/Logging/ScriptBindings/LogBindings.h"

#include <mutex>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Threads/Thread.h"
#include "platform/managed/Corlib.h"

namespace
{
const char kBindingsFile[] = "Runtime/Export/Debug.bindings";
const int kBindingsLine = 45;

// Held for every access to g_Crash, so that a reader never sees a record with some of its fields
// written and others still old.
std::mutex g_CrashLock;
ManagedCrashInfo g_Crash;

std::string Utf8(RuntimeString* s)
{
    // A null managed string becomes an empty text, so the callers need no null test.
    return s != nullptr ? rt::ToUtf8(s) : std::string();
}

// The context contributes its instance id only on the main thread, and only
// while its native object exists.
int ContextInstanceID(RuntimeObject* context)
{
    if (context == nullptr || !CurrentThreadIsMainThread())
        return 0;
    auto* native = static_cast<Object*>(GetCachedPtrFromScriptingWrapper(context));
    return native != nullptr ? native->GetInstanceID() : 0;
}

void Internal_Log(int32_t logType, RuntimeString* message, RuntimeObject* context)
{
    const std::string text = Utf8(message);
    DebugStringToFile(text.c_str(), 0, kBindingsFile, kBindingsLine, ScriptLogModeFromLogType(logType), ContextInstanceID(context));
}

void Internal_LogException(RuntimeObject* exception, RuntimeObject* context)
{
    LogScriptingException(exception, ContextInstanceID(context), nullptr, true);
}

void WriteStringToZeruzLogImpl(RuntimeString* text)
{
    // The text is passed as an argument, not as the format, so a percent sign in it is printed as
    // it stands.
    PrintConsole("%s", Utf8(text).c_str());
}

void NativeUnhandledExceptionHandler(RuntimeString* type, RuntimeString* message, RuntimeString* stackTrace)
{
    // An exception on another thread leaves the record as it was; a later one on the main thread
    // overwrites it.
    if (!CurrentThreadIsMainThread())
        return;
    std::lock_guard<std::mutex> guard(g_CrashLock);
    g_Crash.recorded = true;
    g_Crash.type = Utf8(type);
    g_Crash.message = Utf8(message);
    g_Crash.stackTrace = Utf8(stackTrace);
}

struct Vec3
{
    float x, y, z;
};
struct Col
{
    float r, g, b, a;
};
// The player draws no debug lines and has no debugger break.
void DrawLine_Injected(const Vec3*, const Vec3*, const Col*, float, bool) {}
void Break() {}

bool get_isDebugBuild()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr && settings->isDebugBuild;
}
}  // namespace

int ScriptLogModeFromLogType(int32_t logType)
{
    int mode;
    // The cast turns a negative type into a large number: -1 becomes 4294967295 and takes the
    // default. Type 1 has no case of its own and takes it too.
    switch (static_cast<uint32_t>(logType))
    {
        case 0: mode = kScriptingError; break;
        case 2: mode = kScriptingWarning; break;
        case 3: mode = kScriptingLog; break;
        case 4: mode = kScriptingException; break;
        default: mode = kScriptingAssertion; break;
    }
    return mode | kMayIgnoreLineNumber;
}

ManagedCrashInfo GetManagedCrashInfo()
{
    std::lock_guard<std::mutex> guard(g_CrashLock);
    // The copy is made before the guard is released.
    return g_Crash;
}

void ClearManagedCrashInfo()
{
    std::lock_guard<std::mutex> guard(g_CrashLock);
    g_Crash = ManagedCrashInfo();
}

// Filed in the program's internal-call table.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.DebugLogHandler::Internal_Log", Internal_Log)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.DebugLogHandler::Internal_LogException", Internal_LogException)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ZeruzLogWriter::WriteStringToZeruzLogImpl", WriteStringToZeruzLogImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.UnhandledExceptionHandler::iOSNativeUnhandledExceptionHandler", NativeUnhandledExceptionHandler)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Debug::DrawLine_Injected", DrawLine_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Debug::Break", Break)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Debug::get_isDebugBuild", get_isDebugBuild)

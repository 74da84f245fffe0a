// The internal calls behind the managed log handler, the console writer,
// the unhandled-exception hook and the debug facade.
#pragma once
#include <cstdint>
#include <string>

// The log mode of a script log call by its log type (0 Error, 1 Assert,
// 2 Warning, 3 Log, 4 Exception; any other value as Assert).
int ScriptLogModeFromLogType(int32_t logType);

// The texts kept for the crash report after an unhandled managed exception
// on the main thread.
struct ManagedCrashInfo
{
    bool recorded = false;
    std::string type;
    std::string message;
    std::string stackTrace;
};
ManagedCrashInfo GetManagedCrashInfo();
void ClearManagedCrashInfo();


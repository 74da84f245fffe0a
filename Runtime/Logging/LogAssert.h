// The engine's one logging sink and the console print path.
#pragma once
#include <cstdarg>

// Mode flags of a log entry.  The kind of a message follows from its flags:
// exception bits first, then error, assertion, warning, else plain log.
enum LogMessageFlags : int
{
    kError = 1 << 0,
    kAssert = 1 << 1,
    kLog = 1 << 2,
    kFatal = 1 << 4,               // stop the process after the message
    kAssetImportError = 1 << 6,
    kAssetImportWarning = 1 << 7,
    kScriptingError = 1 << 8,
    kScriptingWarning = 1 << 9,
    kScriptingLog = 1 << 10,
    kScriptCompileError = 1 << 11,
    kScriptCompileWarning = 1 << 12,
    kStickyError = 1 << 13,
    kMayIgnoreLineNumber = 1 << 14,
    kReportBug = 1 << 15,
    kDisplayPreviousErrorInStatusBar = 1 << 16,
    kScriptingException = 1 << 17,
    kDontExtractStacktrace = 1 << 18,
    kShouldClearOnPlay = 1 << 19,
    kGraphCompileError = 1 << 20,
    kScriptingAssertion = 1 << 21,
    kStackTraceSupplied = 1 << 22,  // the entry's own stack traces are used as they are
};

// Kind of a logged message, the log types of the scripting API.
enum LogType : int
{
    LogType_Error = 0,
    LogType_Assert = 1,
    LogType_Warning = 2,
    LogType_Log = 3,
    LogType_Exception = 4,
    LogType_Debug = 5,
};

struct LogEntry
{
    const char* message = "";
    const char* strippedStacktrace = "";
    const char* stacktrace = "";
    const char* file = "";
    int line = 0;
    int column = -1;
    int errorNum = 0;
    int mode = 0;
    int instanceID = 0;
    int identifier = 0;
    bool toConsole = true;
};

LogType LogTypeFromMode(int mode);

// Prints the entry (unless a log callback swallowed it) and, for kFatal,
// stops the process afterwards.  Errors, assertions, warnings and exceptions
// get their stack traces from the installed provider (LogStackTrace.h).
void LogMessageEntry(const LogEntry& entry);

// Convenience: builds an entry from a message, file and line.
void DebugStringToFile(const char* message, int errorNum, const char* file, int line, int mode, int instanceID = 0, int identifier = 0);

// printf-style formatting of a log message (a 10,241-byte stack buffer).
void DebugStringToFileFormat(const char* file, int line, int mode, const char* format, ...) __attribute__((format(printf, 4, 5)));

// Console output without a log entry.
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleV(int mode, const char* format, va_list args);
typedef bool (*ConsolePrintCallback)(int mode, const char* format, va_list args);
void SetConsolePrintCallback(ConsolePrintCallback callback);

// Installed log callback: sees each entry before it is printed; returning
// false stops the default printing.  Used by the shell and by tests.
typedef bool (*LogEntryCallback)(const LogEntry& entry);
void SetLogEntryCallback(LogEntryCallback callback);

// The log callback list: every callback sees each entry (after the entry
// callback above, before printing) on the thread that logs.  At most 128;
// registering more logs "Callback registration failed. Increase
// kMaxCallback." and fails.  Callbacks must not register or unregister.
typedef void (*LogCallbackFunc)(const LogEntry& entry, void* userData);
bool RegisterLogCallback(LogCallbackFunc callback, void* userData);
bool IsLogCallbackRegistered(LogCallbackFunc callback, void* userData);
void UnregisterLogCallback(LogCallbackFunc callback, void* userData);

// The one hook every fatal stop goes through: after the message has been
// printed, the hook runs; the default raises SIGTRAP.  Tests check fatal paths
// with death tests.
typedef void (*FatalStopHook)();
void SetFatalStopHook(FatalStopHook hook);
[[noreturn]] void FatalStop();

#define ErrorString(msg) DebugStringToFile((msg), 0, __FILE__, __LINE__, kError)
#define WarningString(msg) DebugStringToFile((msg), 0, __FILE__, __LINE__, kScriptingWarning)
#define LogString(msg) DebugStringToFile((msg), 0, __FILE__, __LINE__, kLog)
#define FatalErrorString(msg) DebugStringToFile((msg), 0, __FILE__, __LINE__, kError | kFatal)
#define ErrorStringMsg(...) DebugStringToFileFormat(__FILE__, __LINE__, kError, __VA_ARGS__)
#define WarningStringMsg(...) DebugStringToFileFormat(__FILE__, __LINE__, kScriptingWarning, __VA_ARGS__)
#define LogStringMsg(...) DebugStringToFileFormat(__FILE__, __LINE__, kLog, __VA_ARGS__)
#define FatalErrorMsg(...) DebugStringToFileFormat(__FILE__, __LINE__, kError | kFatal, __VA_ARGS__)

// Assertion that stays in release builds: logs and carries on.
#define AssertMsg(cond, ...)                                                   \
    do                                                                         \
    {                                                                          \
        if (!(cond))                                                           \
            DebugStringToFileFormat(__FILE__, __LINE__, kAssert, __VA_ARGS__); \
    } while (0)
#define Assert(cond) AssertMsg(cond, "Assertion failed on expression: '%s'", #cond)

// The engine's one logging sink and the console print path.  Every report
// goes through LogMessageEntry, from any thread.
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
enum : int { kLogTypeCount = 6 };

// How much stack trace a log type gets.
enum StackTraceLogType : int
{
    kStackTraceNone = 0,
    kStackTraceScriptOnly = 1,
    kStackTraceFull = 2,
};

// Built on the caller's stack and never kept by the sink.  Callers leave the
// stack traces empty: the sink fills them by the log type's stack-trace type.
// A null stack-trace field means the entry has none; the sink always hands
// on entries with both present.
struct LogEntry
{
    const char* message = "";
    const char* exceptionClassName = "";
    const char* strippedStacktrace = "";  // the short form the log callbacks read
    const char* stacktrace = "";          // the form printed on the console
    int errorNum = 0;
    const char* file = "";
    int line = 0;
    int mode = 0;
    int instanceID = 0;
    bool notifyCallbacks = true;  // the log callbacks see this entry
    // Which cache or manager reported the entry (0 when none).
    int identifier = 0;
};

LogType LogTypeFromMode(int mode);

// The sink: attaches stack traces as the log type's stack-trace type says,
// notifies the log callbacks and prints the console line.  A kFatal entry
// stops the process after it is printed.
void LogMessageEntry(const LogEntry& entry);

// Convenience: builds an entry from a message, file and line.
void DebugStringToFile(const char* message, int errorNum, const char* file, int line, int mode, int instanceID = 0, int identifier = 0);

// printf-style formatting of a log message (a 10,241-byte stack buffer).
void DebugStringToFileFormat(const char* file, int line, int mode, const char* format, ...) __attribute__((format(printf, 4, 5)));

// Stack-trace types per log type.  Forcing (from the command line) wins over
// the defaults the player settings set; -1 lifts a force and keeps the current
// type.  Indices outside 0..5 and types outside -1..2 change nothing.
void SetStackTraceTypeDefault(int logType, int stackTraceType);
void ForceStackTraceType(int logType, int stackTraceType);
void ForceStackTraceTypeForAll(int stackTraceType);
// The type in effect (None for an index outside 0..5), and the forced one (-1
// when not forced).
int GetStackTraceType(int logType);
int GetForcedStackTraceType(int logType);

// Console output without a log entry, at level 5.
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Console output at a level: 3 messages, 2 warnings, 1 assertions, 0 errors,
// 5 plain prints.  The print hook sees the text first; bit 0 of its result
// lets the text through to standard output as well.
void PrintConsoleV(int level, const char* format, va_list args);
typedef int (*PrintConsoleCallback)(int level, const char* format, va_list args);
void SetPrintConsoleCallback(PrintConsoleCallback callback);
// The same hook in the form that answers whether standard output is written.
typedef bool (*ConsolePrintCallback)(int level, const char* format, va_list args);
void SetConsolePrintCallback(ConsolePrintCallback callback);
// Prints each line of a text through PrintConsole ("%s\n"), cutting lines
// longer than maxLineLength (-1: 1023) into pieces; runs of line breaks and
// leading line breaks print nothing.
void PrintConsoleLines(const char* text, int maxLineLength);

// Installed log callback: sees each entry before it is printed; returning
// false stops the default printing.  Used by the shell and by tests.  Answers
// the callback it replaces, so a hook set for a while can put that one back.
typedef bool (*LogEntryCallback)(const LogEntry& entry);
LogEntryCallback SetLogEntryCallback(LogEntryCallback callback);

// The log callbacks: each sees every entry whose notifyCallbacks is set,
// before it is printed, on the thread that logs, with its log type and
// whether that thread is the main thread.  At most 128; registering more logs
// "Callback registration failed. Increase kMaxCallback." and fails.  A
// callback may log: that entry is printed, one more level deeper is dropped.
typedef void (*LogMessageCallback)(const LogEntry& entry, LogType type, bool onMainThread, void* userData);
bool RegisterLogCallback(LogMessageCallback callback, void* userData);
bool IsLogCallbackRegistered(LogMessageCallback callback, void* userData);
void UnregisterLogCallback(LogMessageCallback callback, void* userData);
// The same for callbacks that only read the entry.
typedef void (*LogCallbackFunc)(const LogEntry& entry, void* userData);
bool RegisterLogCallback(LogCallbackFunc callback, void* userData);
bool IsLogCallbackRegistered(LogCallbackFunc callback, void* userData);
void UnregisterLogCallback(LogCallbackFunc callback, void* userData);

// The threads library tells the sink how to recognise the main thread.
typedef bool (*IsMainThreadFunc)();
void SetLogMainThreadQuery(IsMainThreadFunc query);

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

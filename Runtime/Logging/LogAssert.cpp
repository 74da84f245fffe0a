/*
 * Takes log entries from any thread, attaches stack traces, passes them to the callbacks and
 * prints them on the console. LogMessageEntry picks the traces by log type and calls
 * FormatAndPrintLogEntry, which asks the entry callback whether to print, notifies the registered
 * log callbacks, prints through PrintConsoleV and stops the process for a fatal entry. Hooks and
 * stack-trace types are atomics; the table of log callbacks has a mutex. Callbacks may log
 * themselves, so two thread-local variables bound that recursion.
 */
#include "Runtime/Logging/LogAssert.h"

#include "Runtime/Logging/ConsoleRefusal.h"
#include "Runtime/Logging/LogStackTrace.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
// This hook and the next are two forms of one: each setter clears the other slot, and
// PrintConsoleV prefers this one if it finds both.
std::atomic<PrintConsoleCallback> g_PrintConsoleCallback{nullptr};
std::atomic<ConsolePrintCallback> g_ConsolePrintCallback{nullptr};
std::atomic<LogEntryCallback> g_LogEntryCallback{nullptr};
std::atomic<FatalStopHook> g_FatalStopHook{nullptr};
std::atomic<LogStackTraceCallback> g_StackTraceCallback{nullptr};
std::atomic<IsMainThreadFunc> g_IsMainThread{nullptr};

// Stack-trace types by log type: the forced ones (-1 = not forced) and the
// ones in effect.  Written at start-up, read by every thread that logs.
std::atomic<int> g_ForcedStackTraceType[kLogTypeCount] = {-1, -1, -1, -1, -1, -1};
// Plain log messages start with no stack trace; every other type starts with the script-only one.
std::atomic<int> g_StackTraceType[kLogTypeCount] = {kStackTraceScriptOnly, kStackTraceScriptOnly, kStackTraceScriptOnly,
                                                    kStackTraceNone,       kStackTraceScriptOnly, kStackTraceScriptOnly};

// How deep this thread is inside FormatAndPrintLogEntry.
thread_local int t_LogNesting = 0;
// Set while this thread's stack-trace callback runs: what the callback logs
// itself gets no stack trace (it would ask the callback again, without end).
thread_local bool t_InStackTraceCallback = false;

const char kNoStackTraceText[] = "Stacktrace is not supported on this platform.";

bool ValidLogType(int logType) { return logType >= 0 && logType < kLogTypeCount; }
// Accepts -1, which is meaningful for forcing alone; SetStackTraceTypeDefault does its own check
// to keep it out.
bool ValidStackTraceType(int type) { return type >= -1 && type <= kStackTraceFull; }

// The log bits are tested first here, while LogTypeFromMode tests them last by falling through. A
// mode of kLog | kError (5) therefore prints at level 3 but has the type LogType_Error.
int ConsoleLevelFromMode(int mode)
{
    if (mode & 0x404)
        return 3;
    if (mode & 0x280)
        return 2;
    if (mode & 0x200002)
        return 1;
    return 0;
}

void PrintConsoleAtLevel(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintConsoleAtLevel(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintConsoleV(level, format, args);
    va_end(args);
}
}

// The first matching group wins, so the order of the tests is the priority. For example kAssert |
// kScriptingWarning is 0x202: it misses the exception and error masks, meets 0x200002 and is an
// assertion. The error mask includes kFatal, so a fatal entry with no exception bit is an error.
LogType LogTypeFromMode(int mode)
{
    if (mode & 0x20000)
        return LogType_Exception;
    if (mode & 0x2951)
        return LogType_Error;
    if (mode & 0x200002)
        return LogType_Assert;
    if (mode & 0x1280)
        return LogType_Warning;
    return LogType_Log;
}

// --- stack-trace types -----------------------------------------------------------------------

void SetStackTraceTypeDefault(int logType, int stackTraceType)
{
    if (!ValidLogType(logType) || stackTraceType < kStackTraceNone || stackTraceType > kStackTraceFull)
        return;
    // A forced type stays in effect; the default offered here is dropped, not remembered for when
    // the force is lifted.
    if (g_ForcedStackTraceType[logType].load(std::memory_order_relaxed) != -1)
        return;
    g_StackTraceType[logType].store(stackTraceType, std::memory_order_relaxed);
}

void ForceStackTraceType(int logType, int stackTraceType)
{
    if (!ValidLogType(logType) || !ValidStackTraceType(stackTraceType))
        return;
    g_ForcedStackTraceType[logType].store(stackTraceType, std::memory_order_relaxed);
    // With -1 the type in effect is left alone, so lifting a force keeps the forced type until a
    // new default is set.
    if (stackTraceType != -1)
        g_StackTraceType[logType].store(stackTraceType, std::memory_order_relaxed);
}

void ForceStackTraceTypeForAll(int stackTraceType)
{
    for (int i = 0; i < kLogTypeCount; ++i)
        ForceStackTraceType(i, stackTraceType);
}

int GetStackTraceType(int logType)
{
    return ValidLogType(logType) ? g_StackTraceType[logType].load(std::memory_order_relaxed) : kStackTraceNone;
}

int GetForcedStackTraceType(int logType)
{
    return ValidLogType(logType) ? g_ForcedStackTraceType[logType].load(std::memory_order_relaxed) : -1;
}

// --- console ---------------------------------------------------------------------------------

void PrintConsoleV(int level, const char* format, va_list args)
{
    PrintConsoleCallback hook = g_PrintConsoleCallback.load(std::memory_order_acquire);
    ConsolePrintCallback boolHook = g_ConsolePrintCallback.load(std::memory_order_acquire);
    if (hook != nullptr || boolHook != nullptr)
    {
        // The hook uses up the argument list it is given, and vfprintf below may need the
        // arguments again, so the hook gets a copy.
        va_list copy;
        va_copy(copy, args);
        const int result = hook != nullptr ? hook(level, format, copy) : (boolHook(level, format, copy) ? 1 : 0);
        va_end(copy);
        // Just bit 0 decides: a result of 2 keeps the text from the terminal, 3 lets it through.
        if ((result & 1) == 0)
            return;
    }
    FILE* const out = level == kConsoleRefusalLevel ? stderr : stdout;
    if (out == nullptr)
        return;
    vfprintf(out, format, args);
    // Flushed at each print, so the text is out even if the process stops right after.
    fflush(out);
}

void PrintConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintConsoleV(5, format, args);
    va_end(args);
}

void PrintConsoleRefusal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintConsoleV(kConsoleRefusalLevel, format, args);
    va_end(args);
}

void SetPrintConsoleCallback(PrintConsoleCallback callback)
{
    // The other form is cleared first, so the old hook cannot linger beside the new one. A null
    // callback leaves both slots empty and text goes straight to the stream.
    g_ConsolePrintCallback.store(nullptr, std::memory_order_release);
    g_PrintConsoleCallback.store(callback, std::memory_order_release);
}

void SetConsolePrintCallback(ConsolePrintCallback callback)
{
    g_PrintConsoleCallback.store(nullptr, std::memory_order_release);
    g_ConsolePrintCallback.store(callback, std::memory_order_release);
}

void PrintConsoleLines(const char* text, int maxLineLength)
{
    if (text == nullptr)
        return;
    // Any other limit below one would never move on.
    const size_t limit = maxLineLength < 1 ? 1023 : static_cast<size_t>(maxLineLength);
    const char* p = text;
    // Leading breaks are skipped here and later runs after each piece, so no empty line is
    // printed. With a limit of 4, "abcdef\r\n\ngh" prints "abcd", "ef" and "gh".
    while (*p == '\r' || *p == '\n')
        ++p;
    while (*p != '\0')
    {
        size_t length = strcspn(p, "\r\n");
        if (length > limit)
            length = limit;
        // The piece is copied because it usually ends in the middle of the text, where there is no
        // terminator for %s.
        const std::string piece(p, length);
        PrintConsole("%s\n", piece.c_str());
        p += length;
        if (*p == '\r' || *p == '\n')
            while (*p == '\r' || *p == '\n')
                ++p;
    }
}

LogEntryCallback SetLogEntryCallback(LogEntryCallback callback)
{
    return g_LogEntryCallback.exchange(callback, std::memory_order_acq_rel);
}

void SetLogMainThreadQuery(IsMainThreadFunc query)
{
    g_IsMainThread.store(query, std::memory_order_release);
}

// --- log callbacks ---------------------------------------------------------------------------

namespace
{
// One registered callback in either of two forms: the Slot overloads set full or simple and leave
// the other null. Matches compares userData too, so one function with two different userData
// values makes two separate registrations.
struct LogCallbackSlot
{
    LogMessageCallback full = nullptr;
    LogCallbackFunc simple = nullptr;
    void* userData = nullptr;

    bool Matches(const LogCallbackSlot& o) const { return full == o.full && simple == o.simple && userData == o.userData; }
};

constexpr int kMaxLogCallbacks = 128;
// Guards the table and its count. It is not recursive, so nothing that may log can run while it is
// held.
std::mutex g_LogCallbackLock;
LogCallbackSlot g_LogCallbacks[kMaxLogCallbacks];
int g_LogCallbackCount = 0;
// Lets a logging thread skip the mutex when no callback is registered. It is written under the
// lock, together with the count.
std::atomic<bool> g_HaveLogCallbacks{false};

void CallLogCallbacks(const LogEntry& entry, LogType type)
{
    if (!g_HaveLogCallbacks.load(std::memory_order_acquire))
        return;
    // The table is copied under the lock and called from the copy. A callback unregistered after
    // the copy was made still receives this entry.
    LogCallbackSlot callbacks[kMaxLogCallbacks];
    int count;
    {
        std::lock_guard<std::mutex> guard(g_LogCallbackLock);
        count = g_LogCallbackCount;
        for (int i = 0; i < count; ++i)
            callbacks[i] = g_LogCallbacks[i];
    }
    IsMainThreadFunc isMain = g_IsMainThread.load(std::memory_order_acquire);
    // Without a query installed, every thread is reported as not the main one.
    const bool onMainThread = isMain != nullptr && isMain();
    // Called outside the lock: a callback may log.
    for (int i = 0; i < count; ++i)
    {
        if (callbacks[i].full != nullptr)
            callbacks[i].full(entry, type, onMainThread, callbacks[i].userData);
        else
            callbacks[i].simple(entry, callbacks[i].userData);
    }
}

// Duplicates are not looked for: a slot registered twice is called twice per entry and needs two
// unregister calls.
bool RegisterSlot(const LogCallbackSlot& slot)
{
    {
        // The inner scope ends the lock before ErrorString below, which comes back to
        // CallLogCallbacks and takes the same mutex.
        std::lock_guard<std::mutex> guard(g_LogCallbackLock);
        if (g_LogCallbackCount < kMaxLogCallbacks)
        {
            g_LogCallbacks[g_LogCallbackCount++] = slot;
            g_HaveLogCallbacks.store(true, std::memory_order_release);
            return true;
        }
    }
    ErrorString("Callback registration failed. Increase kMaxCallback.");
    return false;
}

bool IsSlotRegistered(const LogCallbackSlot& slot)
{
    std::lock_guard<std::mutex> guard(g_LogCallbackLock);
    for (int i = 0; i < g_LogCallbackCount; ++i)
        if (g_LogCallbacks[i].Matches(slot))
            return true;
    return false;
}

void UnregisterSlot(const LogCallbackSlot& slot)
{
    std::lock_guard<std::mutex> guard(g_LogCallbackLock);
    for (int i = 0; i < g_LogCallbackCount; ++i)
        if (g_LogCallbacks[i].Matches(slot))
        {
            // Later slots move down by one, which keeps the calling order: removing B from A, B, C
            // leaves A, C with a count of 2. Only the first match is removed, and an unknown slot
            // changes nothing.
            for (int j = i + 1; j < g_LogCallbackCount; ++j)
                g_LogCallbacks[j - 1] = g_LogCallbacks[j];
            --g_LogCallbackCount;
            break;
        }
    g_HaveLogCallbacks.store(g_LogCallbackCount != 0, std::memory_order_release);
}

LogCallbackSlot Slot(LogMessageCallback callback, void* userData)
{
    LogCallbackSlot s;
    s.full = callback;
    s.userData = userData;
    return s;
}

LogCallbackSlot Slot(LogCallbackFunc callback, void* userData)
{
    LogCallbackSlot s;
    s.simple = callback;
    s.userData = userData;
    return s;
}
}

// Null is refused here because CallLogCallbacks calls simple without a check whenever full is
// null.
bool RegisterLogCallback(LogMessageCallback callback, void* userData) { return callback != nullptr && RegisterSlot(Slot(callback, userData)); }
bool IsLogCallbackRegistered(LogMessageCallback callback, void* userData) { return IsSlotRegistered(Slot(callback, userData)); }
void UnregisterLogCallback(LogMessageCallback callback, void* userData) { UnregisterSlot(Slot(callback, userData)); }
bool RegisterLogCallback(LogCallbackFunc callback, void* userData) { return callback != nullptr && RegisterSlot(Slot(callback, userData)); }
bool IsLogCallbackRegistered(LogCallbackFunc callback, void* userData) { return IsSlotRegistered(Slot(callback, userData)); }
void UnregisterLogCallback(LogCallbackFunc callback, void* userData) { UnregisterSlot(Slot(callback, userData)); }

// --- fatal stop ------------------------------------------------------------------------------

void SetFatalStopHook(FatalStopHook hook)
{
    g_FatalStopHook.store(hook, std::memory_order_release);
}

void FatalStop()
{
    FatalStopHook hook = g_FatalStopHook.load(std::memory_order_acquire);
    if (hook != nullptr)
        hook();
    // Buffered output is flushed before the signal, which would otherwise end the process with the
    // text unwritten.
    fflush(stdout);
    fflush(stderr);
    raise(SIGTRAP);
    // Reached when SIGTRAP is handled or ignored; the function is declared noreturn and must not
    // come back.
    abort();
}

void SetLogStackTraceCallback(LogStackTraceCallback callback)
{
    g_StackTraceCallback.store(callback, std::memory_order_release);
}

LogStackTraceCallback GetLogStackTraceCallback()
{
    return g_StackTraceCallback.load(std::memory_order_acquire);
}

// --- the sink --------------------------------------------------------------------------------

namespace
{
// Notification and console output of an entry whose stack traces are final.
void FormatAndPrintLogEntry(const LogEntry& entry)
{
    const LogType type = LogTypeFromMode(entry.mode);
    // The destructor lowers the depth on every way out, the early return included. A first entry
    // runs at depth 1, one logged from its callback at 2, and a third level is dropped.
    struct Nesting
    {
        Nesting() { ++t_LogNesting; }
        ~Nesting() { --t_LogNesting; }
    } nesting;
    // An entry logged while handling one logged from a callback is dropped.
    if (t_LogNesting > 2)
        return;

    LogEntryCallback entryCallback = g_LogEntryCallback.load(std::memory_order_acquire);
    // The answer governs printing alone: the log callbacks and the fatal stop below take effect
    // even when it is false.
    const bool print = entryCallback == nullptr || entryCallback(entry);
    if (entry.notifyCallbacks)
        CallLogCallbacks(entry, type);

    if (print)
    {
        const char* message = entry.message != nullptr ? entry.message : "";
        const char* file = entry.file != nullptr ? entry.file : "";
        const int level = ConsoleLevelFromMode(entry.mode);
        // Script errors and warnings show their file and line even when their log type has stack
        // traces turned off.
        const bool withPlace = GetStackTraceType(type) != kStackTraceNone || (entry.mode & (kScriptingError | kScriptingWarning)) != 0;
        if (withPlace)
        {
            std::string text = message;
            if (entry.stacktrace != nullptr)
            {
                text += '\n';
                text += entry.stacktrace;
            }
            const bool multiLine = entry.stacktrace != nullptr || strchr(message, '\n') != nullptr;
            char errorText[32] = "";
            if (entry.errorNum != 0)
                snprintf(errorText, sizeof(errorText), "Error: %i ", entry.errorNum);
            PrintConsoleAtLevel(level, "%s %s(%sFilename: %s Line: %i)%s", text.c_str(), multiLine ? "\n" : "", errorText, file,
                                entry.line, multiLine ? "\n\n" : "\n");
        }
        else
        {
            // The message is passed as an argument and not as the format, so a percent sign in it
            // is printed as it stands.
            PrintConsoleAtLevel(level, "%s\n", message);
        }
    }
    if (entry.mode & kFatal)
        FatalStop();
}
}

void LogMessageEntry(const LogEntry& entry)
{
    const LogType type = LogTypeFromMode(entry.mode);
    // kDontExtractStacktrace counts as type None, so it also overrides kStackTraceSupplied: the
    // entry goes on with empty traces, whatever it carried.
    const int stackTraceType = (entry.mode & kDontExtractStacktrace) ? kStackTraceNone : GetStackTraceType(type);
    if (stackTraceType != kStackTraceNone && (entry.mode & kStackTraceSupplied))
    {
        FormatAndPrintLogEntry(entry);
        return;
    }

    // The caller's entry is const, so the traces go into a copy. Its pointers refer to the strings
    // below, which must outlive the FormatAndPrintLogEntry call.
    LogEntry copy = entry;
    std::string script, full;
    std::string file;
    if (stackTraceType == kStackTraceFull)
    {
        full = kNoStackTraceText;
        script = full;
    }
    else if (stackTraceType == kStackTraceScriptOnly)
    {
        LogStackTraceCallback callback = g_StackTraceCallback.load(std::memory_order_acquire);
        // With no callback installed, or when this entry was logged from inside it, both traces
        // stay empty and the entry is still printed.
        if (callback != nullptr && !t_InStackTraceCallback)
        {
            file = entry.file != nullptr ? entry.file : "";
            const std::string message = entry.message != nullptr ? entry.message : "";
            // Clears the flag when the block is left, even by an exception; a flag left set would
            // cost this thread all later script traces.
            struct Guard
            {
                Guard() { t_InStackTraceCallback = true; }
                ~Guard() { t_InStackTraceCallback = false; }
            } guard;
            callback(message, script, full, entry.errorNum, file, copy.line, entry.mode, entry.instanceID);
            // Taken from the string after the call, so a file name put there by the callback
            // replaces the entry's own.
            copy.file = file.c_str();
        }
    }
    // The pointers are fetched after the callback has filled the strings, since growing a string
    // can move its buffer.
    copy.strippedStacktrace = script.c_str();
    copy.stacktrace = full.c_str();
    FormatAndPrintLogEntry(copy);
}

void DebugStringToFile(const char* message, int errorNum, const char* file, int line, int mode, int instanceID, int identifier)
{
    LogEntry entry;
    // Null text becomes an empty string, so callbacks get a readable message and file. Fields not
    // set here keep their defaults, so the log callbacks are notified.
    entry.message = message != nullptr ? message : "";
    entry.file = file != nullptr ? file : "";
    entry.line = line;
    entry.errorNum = errorNum;
    entry.mode = mode;
    entry.instanceID = instanceID;
    entry.identifier = identifier;
    LogMessageEntry(entry);
}

void DebugStringToFileFormat(const char* file, int line, int mode, const char* format, ...)
{
    char buffer[10241];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 10,240 characters plus the terminator. The entry may point into this
    // stack buffer because the whole logging path runs before the function returns.
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    DebugStringToFile(buffer, 0, file, line, mode);
}

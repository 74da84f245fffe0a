#include "Runtime/Logging/LogAssert.h"

#include "Runtime/Logging/LogStackTrace.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{
std::atomic<ConsolePrintCallback> g_ConsolePrintCallback{nullptr};
std::atomic<LogEntryCallback> g_LogEntryCallback{nullptr};
std::atomic<FatalStopHook> g_FatalStopHook{nullptr};
std::atomic<LogStackTraceProviderFunc> g_StackTraceProvider{nullptr};
// Set while this thread's provider runs: what the provider logs itself gets
// no stack trace (it would ask the provider again).
thread_local bool t_InStackTraceProvider = false;

const char* KindPrefix(LogType type)
{
    switch (type)
    {
        case LogType_Error: return "Error";
        case LogType_Assert: return "Assertion";
        case LogType_Warning: return "Warning";
        case LogType_Exception: return "Exception";
        default: return nullptr;
    }
}

void PrintConsoleMode(int mode, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintConsoleV(mode, format, args);
    va_end(args);
}
}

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

void PrintConsoleV(int mode, const char* format, va_list args)
{
    ConsolePrintCallback cb = g_ConsolePrintCallback.load(std::memory_order_acquire);
    if (cb != nullptr)
    {
        va_list copy;
        va_copy(copy, args);
        bool goOn = cb(mode, format, copy);
        va_end(copy);
        if (!goOn)
            return;
    }
    vfprintf(stdout, format, args);
    fflush(stdout);
}

void PrintConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintConsoleV(5, format, args);
    va_end(args);
}

void SetConsolePrintCallback(ConsolePrintCallback callback)
{
    g_ConsolePrintCallback.store(callback, std::memory_order_release);
}

void SetLogEntryCallback(LogEntryCallback callback)
{
    g_LogEntryCallback.store(callback, std::memory_order_release);
}

namespace
{
constexpr size_t kMaxCallback = 128;
std::mutex g_LogCallbackLock;
std::vector<std::pair<LogCallbackFunc, void*>> g_LogCallbacks;
std::atomic<bool> g_HaveLogCallbacks{false};

void CallLogCallbacks(const LogEntry& entry)
{
    if (!g_HaveLogCallbacks.load(std::memory_order_acquire))
        return;
    std::vector<std::pair<LogCallbackFunc, void*>> callbacks;
    {
        std::lock_guard<std::mutex> guard(g_LogCallbackLock);
        callbacks = g_LogCallbacks;
    }
    // Called outside the lock: a callback may log.
    for (const auto& c : callbacks)
        c.first(entry, c.second);
}
}

bool RegisterLogCallback(LogCallbackFunc callback, void* userData)
{
    {
        std::lock_guard<std::mutex> guard(g_LogCallbackLock);
        if (g_LogCallbacks.size() < kMaxCallback)
        {
            g_LogCallbacks.emplace_back(callback, userData);
            g_HaveLogCallbacks.store(true, std::memory_order_release);
            return true;
        }
    }
    ErrorString("Callback registration failed. Increase kMaxCallback.");
    return false;
}

bool IsLogCallbackRegistered(LogCallbackFunc callback, void* userData)
{
    std::lock_guard<std::mutex> guard(g_LogCallbackLock);
    for (const auto& c : g_LogCallbacks)
        if (c.first == callback && c.second == userData)
            return true;
    return false;
}

void UnregisterLogCallback(LogCallbackFunc callback, void* userData)
{
    std::lock_guard<std::mutex> guard(g_LogCallbackLock);
    for (size_t i = 0; i < g_LogCallbacks.size(); ++i)
        if (g_LogCallbacks[i].first == callback && g_LogCallbacks[i].second == userData)
        {
            g_LogCallbacks.erase(g_LogCallbacks.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    g_HaveLogCallbacks.store(!g_LogCallbacks.empty(), std::memory_order_release);
}

void SetFatalStopHook(FatalStopHook hook)
{
    g_FatalStopHook.store(hook, std::memory_order_release);
}

void FatalStop()
{
    FatalStopHook hook = g_FatalStopHook.load(std::memory_order_acquire);
    if (hook != nullptr)
        hook();
    fflush(stdout);
    fflush(stderr);
    raise(SIGTRAP);
    abort();
}

void SetLogStackTraceProvider(LogStackTraceProviderFunc provider)
{
    g_StackTraceProvider.store(provider, std::memory_order_release);
}

LogStackTraceProviderFunc GetLogStackTraceProvider()
{
    return g_StackTraceProvider.load(std::memory_order_acquire);
}

namespace
{
void PrintLogEntry(const LogEntry& entry);

// Every log type but plain messages asks for script stack traces; an entry
// may refuse them, or bring its own.
bool WantsScriptStackTrace(int mode)
{
    if ((mode & kDontExtractStacktrace) || (mode & kStackTraceSupplied))
        return false;
    return LogTypeFromMode(mode) != LogType_Log;
}
}

void LogMessageEntry(const LogEntry& entry)
{
    LogStackTraceProviderFunc provider = g_StackTraceProvider.load(std::memory_order_acquire);
    if (provider == nullptr || t_InStackTraceProvider || !WantsScriptStackTrace(entry.mode))
    {
        PrintLogEntry(entry);
        return;
    }
    std::string stripped, trace;
    {
        struct Guard
        {
            Guard() { t_InStackTraceProvider = true; }
            ~Guard() { t_InStackTraceProvider = false; }
        } guard;
        provider(entry.message != nullptr ? entry.message : "", stripped, trace, entry.errorNum,
                 entry.file != nullptr ? entry.file : "", entry.line, entry.mode);
    }
    LogEntry copy = entry;
    copy.strippedStacktrace = stripped.c_str();
    copy.stacktrace = trace.c_str();
    PrintLogEntry(copy);
}

namespace
{
void PrintLogEntry(const LogEntry& entry)
{
    LogEntryCallback cb = g_LogEntryCallback.load(std::memory_order_acquire);
    bool print = cb == nullptr || cb(entry);
    CallLogCallbacks(entry);
    if (print && entry.toConsole)
    {
        const char* message = entry.message != nullptr ? entry.message : "";
        const char* prefix = KindPrefix(LogTypeFromMode(entry.mode));
        if (prefix != nullptr)
            PrintConsoleMode(entry.mode, "%s: %s\n", prefix, message);
        else
            PrintConsoleMode(entry.mode, "%s\n", message);
        const bool wantsTrace = (entry.mode & kDontExtractStacktrace) == 0;
        if (wantsTrace && entry.stacktrace != nullptr && entry.stacktrace[0] != '\0')
            PrintConsoleMode(entry.mode, "%s\n", entry.stacktrace);
        if (entry.file != nullptr && entry.file[0] != '\0')
            PrintConsoleMode(entry.mode, "(Filename: %s Line: %d)\n\n", entry.file, entry.line);
    }
    if (entry.mode & kFatal)
        FatalStop();
}
}

void DebugStringToFile(const char* message, int errorNum, const char* file, int line, int mode, int instanceID, int identifier)
{
    LogEntry entry;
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
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    DebugStringToFile(buffer, 0, file, line, mode);
}

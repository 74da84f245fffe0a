// Shared by the web request tests: text of engine strings and capture of
// log entries.
#pragma once
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Strings/String.h"

namespace web_test
{
inline std::string S(const core::string& s) { return std::string(s.c_str(), s.size()); }
inline std::string S(const core::string* s) { return s ? S(*s) : std::string("<none>"); }

struct LogCapture
{
    std::mutex lock;
    std::vector<std::string> lines;
};
inline LogCapture& Logs()
{
    static LogCapture capture;
    return capture;
}
inline bool CaptureLog(const LogEntry& entry)
{
    std::lock_guard<std::mutex> guard(Logs().lock);
    Logs().lines.push_back(entry.message);
    return false;
}
inline void ClearLogs()
{
    std::lock_guard<std::mutex> guard(Logs().lock);
    Logs().lines.clear();
}
inline bool Logged(const std::string& text)
{
    std::lock_guard<std::mutex> guard(Logs().lock);
    for (const std::string& line : Logs().lines)
    {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Polls the request to its end (at most maxMs), running the main thread's
// jobs meanwhile as the player's frame does: without scripting a redirect
// resolves there, and completion objects are notified there.
inline bool PumpUntilFinished(const ZeruzWebRequest& request, int maxMs)
{
    for (int i = 0; i < maxMs && !request.IsFinished(); ++i)
    {
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    GetBackgroundJobQueue()->ExecuteMainThreadJobs();
    return request.IsFinished();
}
}

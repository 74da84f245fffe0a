// Collects log entries while in scope instead of printing them (graphics tests).
#pragma once
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"

struct CapturedLog
{
    std::string message;
    int mode;
    int instanceID;
};

class LogCapture
{
public:
    LogCapture()
    {
        Entries().clear();
        SetLogEntryCallback(&Capture);
    }
    ~LogCapture() { SetLogEntryCallback(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::vector<CapturedLog>& Entries()
    {
        static std::vector<CapturedLog> entries;
        return entries;
    }

private:
    static bool Capture(const LogEntry& entry)
    {
        Entries().push_back(CapturedLog{entry.message, entry.mode, entry.instanceID});
        return false;
    }
};

// The last captured message, or "" when none was logged.
inline std::string LogLast()
{
    return LogCapture::Entries().empty() ? std::string() : LogCapture::Entries().back().message;
}
inline size_t LogCount() { return LogCapture::Entries().size(); }

// Collects log entries while in scope instead of printing them, then puts
// back the callback it found (a program's own capture stays in place).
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
        m_Previous = SetLogEntryCallback(&Capture);
    }
    ~LogCapture() { SetLogEntryCallback(m_Previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::vector<CapturedLog>& Entries()
    {
        static std::vector<CapturedLog> entries;
        return entries;
    }

private:
    LogEntryCallback m_Previous;

    static bool Capture(const LogEntry& entry)
    {
        Entries().push_back(CapturedLog{entry.message, entry.mode, entry.instanceID});
        return false;
    }
};

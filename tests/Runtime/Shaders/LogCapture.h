// Collects the log entries made while it lives, and keeps them off the console.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"

// One capture may live at a time: the constructor takes over s_Active and the destructor clears it
// without restoring an earlier one.
class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        int mode;
    };

    LogCapture()
    {
        s_Active = this;
        SetLogEntryCallback(&OnEntry);
    }
    ~LogCapture()
    {
        // The callback is removed first, so that later entries do not arrive here after s_Active
        // is cleared.
        SetLogEntryCallback(nullptr);
        s_Active = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Returns a copy made under the lock, so callers can walk it while other threads add entries.
    std::vector<Entry> Entries()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries;
    }
    int Count(const std::string& message)
    {
        int count = 0;
        for (const Entry& entry : Entries())
            count += entry.message == message ? 1 : 0;
        return count;
    }
    size_t Size() { return Entries().size(); }

private:
    // Static, as the callback carries no object; s_Active supplies it. False means the entry was
    // taken.
    static bool OnEntry(const LogEntry& entry)
    {
        if (s_Active == nullptr)
            return true;
        std::lock_guard<std::mutex> lock(s_Active->m_Mutex);
        s_Active->m_Entries.push_back({entry.message, entry.mode});
        return false;
    }

    static inline LogCapture* s_Active = nullptr;
    std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
};

// Shared fixture of the file tests: a file system, a temporary folder, and
// capture of log entries and console lines.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Strings/String.h"
#include "tests/support/TempDir.h"

namespace file_test
{
// Engine strings and standard strings, for comparisons and paths.
inline std::string S(const core::string& s) { return std::string(s.c_str(), s.size()); }
inline core::string C(const std::string& s) { return core::string(s.c_str(), s.size()); }

// One lock guards both lists, as messages may arrive from threads other than the test's.
struct Captured
{
    std::mutex lock;
    std::vector<std::string> logs;
    std::vector<std::string> console;
};

// The callbacks get no context pointer, so they find their storage here. Being inline, the
// function shares one instance among the files that include it.
inline Captured& Capture()
{
    static Captured captured;
    return captured;
}

inline bool CaptureLog(const LogEntry& entry)
{
    std::lock_guard<std::mutex> guard(Capture().lock);
    Capture().logs.push_back(entry.message);
    return false;
}

inline bool CaptureConsole(int, const char* format, va_list args)
{
    // A line longer than 4095 characters is cut. The text is formatted before the lock is taken.
    char buffer[4096];
    vsnprintf(buffer, sizeof(buffer), format, args);
    std::lock_guard<std::mutex> guard(Capture().lock);
    Capture().console.push_back(buffer);
    return false;
}

class FileTest : public ::testing::Test
{
protected:
    // Callbacks are installed before the file system is created, so what it reports on creation is
    // captured too.
    void SetUp() override
    {
        Capture().logs.clear();
        Capture().console.clear();
        SetLogEntryCallback(CaptureLog);
        SetConsolePrintCallback(CaptureConsole);
        CreateFileSystem();
    }

    // A test may have destroyed the file system itself, hence the check. The callbacks go last so
    // that messages from the destruction are still captured.
    void TearDown() override
    {
        if (FileSystem* fs = GetFileSystem())
            fs->SetCurrentDirectory("");
        DestroyFileSystem();
        SetLogEntryCallback(nullptr);
        SetConsolePrintCallback(nullptr);
    }

    // Returns a copy, so that callers can go through the messages without holding the lock.
    static std::vector<std::string> Logs()
    {
        std::lock_guard<std::mutex> guard(Capture().lock);
        return Capture().logs;
    }

    static std::vector<std::string> Console()
    {
        std::lock_guard<std::mutex> guard(Capture().lock);
        return Capture().console;
    }

    static void ClearCaptured()
    {
        std::lock_guard<std::mutex> guard(Capture().lock);
        Capture().logs.clear();
        Capture().console.clear();
    }

    // Whether some log entry contains the text.
    static bool Logged(const std::string& text)
    {
        for (const std::string& message : Logs())
        {
            if (message.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    // googletest builds a new fixture object for each test, so each gets its own folder.
    zeruz_test::TempDir m_Dir;
};
}

/*
 * Sends crash reports to a Python server on the loopback address and compares what the server
 * logged with what was meant to be sent. Set-up starts the server, hooks the console and creates
 * the job queue, but leaves the web-request manager to each test, because one of them needs it
 * stopped. The other tests start the manager, build a URL, upload, and then poll the server's log
 * while running the queue's main-thread jobs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>

#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"
#include "Runtime/CrashReporting/CrashReportUpload.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServers.h"

namespace
{
std::string g_Console;
bool CaptureConsole(int, const char* format, va_list args)
{
    // A message longer than 1023 characters is cut here; vsnprintf still ends it with a null.
    char buffer[1024];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_Console += buffer;
    return false;
}

// The loopback server records every report it is sent in "reports.log".
class CrashReportUpload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed start leaves SetUp at once and skips the test body, but TearDown still runs.
        ASSERT_TRUE(m_Server.StartPython(m_Dir.Path()));
        g_Console.clear();
        SetConsolePrintCallback(CaptureConsole);
        CreateBackgroundJobQueue();
    }
    void TearDown() override
    {
        // Teardown goes against the order of set-up, and the console hook comes off last, so what
        // the shutdowns print is still captured.
        GetZeruzWebRequestManager().Shutdown();
        BackgroundJobQueue::Destroy();
        SetConsolePrintCallback(nullptr);
    }
    core::string Base() const { return core::string(("http://127.0.0.1:" + std::to_string(m_Server.Port())).c_str()); }
    // The recorded lines once `count` have arrived (at most 10 s).
    std::string WaitForReports(size_t count) const
    {
        std::string log;
        for (int i = 0; i < 1000; ++i)
        {
            log = zeruz_test::ReadFile(m_Dir.File("reports.log"));
            size_t lines = 0;
            // Counting line ends rather than lines means a record still being written is not taken
            // as arrived.
            for (char c : log)
                lines += c == '\n';
            if (lines >= count)
                break;
            // No frame loop runs in a test, so this thread has to run the main-thread jobs itself
            // between polls. On a timeout the log comes back as it stands and the caller's checks
            // fail on it.
            GetBackgroundJobQueue()->ExecuteMainThreadJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return log;
    }
    static std::string JsonQuoted(const std::string& text)
    {
        // Only quotes and backslashes are escaped, so {"a":1} becomes "{\"a\":1}". Text with
        // control characters would not match the server's quoting.
        std::string out = "\"";
        for (char c : text)
        {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        return out + "\"";
    }
    // Members are destroyed in reverse order, so the server goes before the directory it writes
    // to.
    zeruz_test::TempDir m_Dir;
    services_test::ServerProcess m_Server;
};

TEST_F(CrashReportUpload, PostsTheDocumentAsJsonToTheProjectsReportPath)
{
    GetZeruzWebRequestManager().Initialize();
    CrashReport report;
    report.SetManagedException("System.Exception", "boom", "at A.B ()");
    report.counter = 2;
    const core::string url = MakeCrashReportUploadUrl(Base(), "proj-1");
    EXPECT_EQ(std::string(url.c_str()), std::string(Base().c_str()) + "/api/v2/projects/proj-1/reports");

    UploadCrashReport(report, url);
    EXPECT_EQ(g_Console, "Uploading Crash Report\n");
    const std::string log = WaitForReports(1);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.find("\"method\": \"POST\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"path\": \"/api/v2/projects/proj-1/reports\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"content_type\": \"application/json\""), std::string::npos) << log;
    // The body arrives byte for byte (the server re-quotes it).
    const std::string body(report.ToJson().c_str());
    EXPECT_NE(log.find("\"body\": " + JsonQuoted(body) + "}"), std::string::npos) << log;
}

TEST_F(CrashReportUpload, TheProjectIdIsEscapedInTheUrl)
{
    GetZeruzWebRequestManager().Initialize();
    const core::string url = MakeCrashReportUploadUrl(Base(), "a/../b c?d");
    // The slash, space and question mark become %2F, %20 and %3F while the dots stay, which keeps
    // the whole id inside one path segment.
    EXPECT_EQ(std::string(url.c_str()), std::string(Base().c_str()) + "/api/v2/projects/a%2F..%2Fb%20c%3Fd/reports");
    UploadCrashReport(CrashReport(), url);
    const std::string log = WaitForReports(1);
    EXPECT_NE(log.find("\"path\": \"/api/v2/projects/a%2F..%2Fb%20c%3Fd/reports\""), std::string::npos) << log;
}

TEST_F(CrashReportUpload, WithoutARequestTheReportIsDroppedQuietly)
{
    // The web-request manager is not running, so no request can be made.
    ASSERT_FALSE(GetZeruzWebRequestManager().IsInitialized());
    UploadCrashReport(CrashReport(), MakeCrashReportUploadUrl(Base(), "p"));
    EXPECT_EQ(g_Console, "Uploading Crash Report\n");
    // There is no arrival to wait for, so a fixed pause gives a wrongly sent report time to show
    // up.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(zeruz_test::ReadFile(m_Dir.File("reports.log")), "");
}
}

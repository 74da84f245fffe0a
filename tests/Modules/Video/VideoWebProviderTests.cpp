// The web data provider over the engine's web request against a loopback
// server: ranges of a whole download, the failures it answers false to, its
// time-out and its body cap, and no request at all without the manager.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "Modules/Video/Platform/VideoDataProvider.h"
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServers.h"

namespace
{
std::vector<std::string>* g_WebLog = nullptr;
bool CaptureWebLog(const LogEntry& entry)
{
    if (g_WebLog != nullptr)
        g_WebLog->push_back(entry.message ? entry.message : "");
    return true;
}

class VideoWebProvider : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Dir = new zeruz_test::TempDir();
        std::string bytes(100000, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7 + i / 256);
        s_Bytes = new std::string(bytes);
        std::ofstream(s_Dir->File("clip.bin"), std::ios::binary) << bytes;
        s_Server = new services_test::ServerProcess();
        s_Server->StartPython(s_Dir->Path());
    }
    static void TearDownTestSuite()
    {
        delete s_Server;
        delete s_Bytes;
        delete s_Dir;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_Server->Running());
        g_WebLog = &m_Log;
        SetLogEntryCallback(CaptureWebLog);
        CreateBackgroundJobQueue();
        GetZeruzWebRequestManager().Initialize();
    }
    void TearDown() override
    {
        GetZeruzWebRequestManager().Shutdown();
        BackgroundJobQueue::Destroy();
        SetLogEntryCallback(nullptr);
        g_WebLog = nullptr;
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(s_Server->Port()) + path; }
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : m_Log)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    static zeruz_test::TempDir* s_Dir;
    static services_test::ServerProcess* s_Server;
    static std::string* s_Bytes;
    std::vector<std::string> m_Log;
};
zeruz_test::TempDir* VideoWebProvider::s_Dir = nullptr;
services_test::ServerProcess* VideoWebProvider::s_Server = nullptr;
std::string* VideoWebProvider::s_Bytes = nullptr;

TEST_F(VideoWebProvider, KeepsTheRangeOfTheWholeDownload)
{
    struct Case
    {
        uint64_t offset, size, expectedSize;
    };
    // Size 0 and sizes past the end take the rest of the body.
    const Case cases[] = {{0, 0, 100000}, {1000, 0, 99000}, {1000, 500, 500}, {99990, 500, 10}};
    for (const Case& c : cases)
    {
        VideoDataWebProvider web;
        ASSERT_TRUE(web.Init(Url("/file/clip.bin").c_str(), c.offset, c.size)) << c.offset << " " << c.size;
        ASSERT_EQ(web.GetSize(), c.expectedSize) << c.offset << " " << c.size;
        std::string got(static_cast<size_t>(c.expectedSize), '\0');
        EXPECT_EQ(web.Read(c.expectedSize + 10, &got[0]), c.expectedSize);
        EXPECT_EQ(got, s_Bytes->substr(static_cast<size_t>(c.offset), static_cast<size_t>(c.expectedSize)));
        EXPECT_TRUE(web.Seek(c.expectedSize + 1));
        EXPECT_EQ(web.GetPosition(), c.expectedSize);
    }
    // An offset at or past the end leaves no bytes: nothing to play.
    VideoDataWebProvider pastEnd;
    EXPECT_FALSE(pastEnd.Init(Url("/file/clip.bin").c_str(), 100000, 0));
    EXPECT_EQ(pastEnd.GetSize(), 0u);
}

TEST_F(VideoWebProvider, AnswersFalseForFailedDownloadsTimeOutsAndBodiesPastTheCap)
{
    VideoDataWebProvider missing;
    EXPECT_FALSE(missing.Init(Url("/file/none.bin").c_str(), 0, 0));
    VideoDataWebProvider refused;
    EXPECT_FALSE(refused.Init(("http://127.0.0.1:" + std::to_string(services_test::FreePort()) + "/x").c_str(), 0, 0));
    EXPECT_EQ(refused.GetSize(), 0u);

    // The server answers after 3 s; the provider stops waiting at its 0.5 s.
    VideoDataWebProvider slow;
    EXPECT_EQ(slow.GetTimeoutMs(), 60000u);
    slow.SetTimeoutMs(500);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(slow.Init(Url("/slow?delay=3").c_str(), 0, 0));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 0.45);
    EXPECT_LT(waited, 2.5);

    VideoDataWebProvider capped;
    EXPECT_EQ(capped.GetBodyCap(), uint64_t(1) << 30);
    capped.SetBodyCap(4096);
    EXPECT_FALSE(capped.Init(Url("/file/clip.bin").c_str(), 0, 0));
    EXPECT_EQ(capped.GetSize(), 0u);
    EXPECT_TRUE(Logged("body too large")) << (m_Log.empty() ? "" : m_Log.back());
    // A cap the body fits under keeps it.
    VideoDataWebProvider fits;
    fits.SetBodyCap(100000);
    EXPECT_TRUE(fits.Init(Url("/file/clip.bin").c_str(), 0, 0));
}

TEST_F(VideoWebProvider, WithoutTheRequestManagerNoRequestIsMadeAndInitAnswersFalse)
{
    GetZeruzWebRequestManager().Shutdown();
    VideoDataWebProvider web;
    EXPECT_FALSE(web.Init(Url("/file/clip.bin").c_str(), 0, 0));
    EXPECT_EQ(web.GetSize(), 0u);
    EXPECT_TRUE(Logged("no web request can be made"));
}
}  // namespace

// The web data provider over the engine's web request against a loopback
// server: ranges of a whole download, the failures it answers false to, its
// time-out and its body cap, and no request at all without the manager; and
// the platform loader playing an http clip that the server throttles.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Modules/Video/Platform/AVFoundationMediaLoader.h"
#include "Modules/Video/Platform/VideoDataProvider.h"
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/app/Clock.h"
#include "tests/platform/video/VideoClips.h"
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

namespace
{
struct StreamErrors
{
    std::vector<std::string> messages;
    static void OnError(void* target, const std::string& message) { static_cast<StreamErrors*>(target)->messages.push_back(message); }
};
PlayerPriv* StreamOwner()
{
    static int token;
    return reinterpret_cast<PlayerPriv*>(&token);
}
}  // namespace

// An http clip (20 frames at 10 fps, its index first) whose server sends
// the first half, waits 3 s, then the rest, played on the manual clock:
// the frames of the first half show; past them the output has nothing new,
// the item's stall notification logs the time and resumes there, and 5 s
// without a frame report the streaming difficulty once.  Once the rest
// arrives the last frame shows, and the next 5 s without a new one report
// it again.
TEST_F(VideoWebProvider, AThrottledHttpClipReportsItsStallAndStreamingDifficultyOnceUntilTheNextFrame)
{
    video_test::ClipOptions options;
    options.faststart = true;
    // Every frame a key frame of some size, so half the file is half the frames.
    options.keyInterval = 1;
    options.width = 320, options.height = 240;
    const std::string path = video_test::MakeClip(*s_Dir, "stream.mp4", options);
    std::ifstream in(path, std::ios::binary);
    const std::string clip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(clip.size(), 2000u);
    app::ManualClock clock{10.0};
    app::SetClock(&clock);
    {
        const std::string url = Url("/file/stream.mp4?after=" + std::to_string(clip.size() / 2) + "&pause=3");
        AVFoundationMediaLoader loader(StreamOwner(), false);
        StreamErrors errors;
        loader.SetErrorCallback(&StreamErrors::OnError, &errors);
        ASSERT_TRUE(loader.OpenWithURL(url));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!loader.IsReady() && loader.GetStatus() == 0 && std::chrono::steady_clock::now() < deadline)
        {
            loader.UpdateQueueFlush();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(loader.IsReady()) << (errors.messages.empty() ? "" : errors.messages[0]);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - (deadline - std::chrono::seconds(10))).count(), 2.0)
            << "ready from the first half";
        EXPECT_EQ(loader.GetReadChunkSize(), 131072u);
        auto frameAt = [&](double seconds) {
            CVPixelBufferRef buffer = loader.copyPixelBufferForItemTime(CMTimeMakeWithSeconds(seconds, 1000));
            const int index = buffer != nullptr ? video_test::FrameIndexOf(buffer) : -1;
            CFRelease(buffer);
            return index;
        };
        loader.Play();
        loader.UpdateQueueFlush();
        EXPECT_EQ(frameAt(0.05), 0);
        EXPECT_EQ(frameAt(0.25), 2);
        clock.Advance(1.9);
        m_Log.clear();
        EXPECT_EQ(frameAt(1.95), -1) << "the second half has not arrived";
        loader.UpdateQueueFlush();
        ASSERT_EQ(m_Log.size(), 1u);
        EXPECT_EQ(m_Log[0], "Video playback stalled at 1.90s. Forcing resume.\n\nUnable to maintain real-time playback of clip.");
        loader.UpdateQueueFlush();  // the resuming seek completes
        EXPECT_TRUE(errors.messages.empty());
        clock.Advance(4.0);
        EXPECT_EQ(frameAt(1.95), -1);
        EXPECT_TRUE(errors.messages.empty()) << "under 5 s without a frame";
        clock.Advance(1.5);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(frameAt(1.95), -1);
        ASSERT_EQ(errors.messages.size(), 1u);
        EXPECT_EQ(errors.messages[0], "Player having difficulty streaming video \"" + url + "\"");

        int last = -1;
        while (last < 0 && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(5))
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            last = frameAt(1.95);
        }
        EXPECT_EQ(last, 19) << "the rest arrived";
        EXPECT_EQ(errors.messages.size(), 1u);
        clock.Advance(5.5);
        EXPECT_EQ(frameAt(1.95), -1);
        EXPECT_EQ(errors.messages.size(), 2u) << "a delivered frame re-arms the report";
        loader.Stop();
    }
    app::SetClock(nullptr);
}

// The platform back end over the media stand-in without a graphics device:
// the data providers' ranges, source classification, the loader's chunk
// and rate arithmetic, and the loader itself on clips made by ffmpeg:
// readiness, frames by time, play before ready, failed loads retried and
// reported, and the manager's refusal of what it cannot play.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Modules/Video/Platform/AVFoundationMediaLoader.h"
#include "Modules/Video/Platform/AVFoundationVideoPlayback.h"
#include "Modules/Video/Platform/ReadBufferPool.h"
#include "Modules/Video/Platform/VideoTextureCache.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Modules/Video/Platform/VideoDataProvider.h"
#include "Modules/Video/Platform/VideoPlaybackMgr.h"
#include "Modules/Video/Public/VideoPlaybackFactory.h"
#include "Runtime/File/FileSystem.h"
#include "platform/app/Clock.h"
#include "platform/app/Foundation.h"
#include "platform/app/RunLoop.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESCallRecorder.h"
#include "platform/gl/GLESFunctions.h"
#include "Runtime/Logging/LogAssert.h"
#include "tests/platform/video/VideoClips.h"
#include "tests/support/TempDir.h"

namespace
{
class FileSystemEnvironment : public testing::Environment
{
public:
    void SetUp() override { CreateFileSystem(); }
    void TearDown() override { DestroyFileSystem(); }
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new FileSystemEnvironment);

std::vector<std::string>* g_Log = nullptr;
bool CaptureLog(const LogEntry& entry)
{
    if (g_Log != nullptr)
        g_Log->push_back(entry.message ? entry.message : "");
    return g_Log == nullptr;
}

struct LogCapture
{
    std::vector<std::string> lines;
    LogCapture() { g_Log = &lines, SetLogEntryCallback(&CaptureLog); }
    ~LogCapture() { SetLogEntryCallback(nullptr), g_Log = nullptr; }
};

std::string WriteBytes(const zeruz_test::TempDir& dir, const std::string& name, const std::string& bytes)
{
    const std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(VideoDataProviders, UrlToLocalPathKeepsSchemesAndMakesPathsAbsolute)
{
    EXPECT_EQ(UrlToLocalPath("file:///tmp/a.mp4"), "/tmp/a.mp4");
    EXPECT_EQ(UrlToLocalPath("FiLe:///tmp/a.mp4"), "/tmp/a.mp4");
    EXPECT_EQ(UrlToLocalPath("https://host/v.mp4"), "https://host/v.mp4");
    EXPECT_EQ(UrlToLocalPath("abc://x"), "abc://x");
    zeruz_test::TempDir dir;
    const core::string previous = GetFileSystem()->SetCurrentDirectory(dir.Path().c_str());
    EXPECT_EQ(UrlToLocalPath("clip.mp4"), dir.File("clip.mp4"));
    EXPECT_EQ(UrlToLocalPath("file://clip.mp4"), dir.File("clip.mp4"));
    GetFileSystem()->SetCurrentDirectory(previous.c_str());
}

TEST(VideoDataProviders, RangesReadsAndSeeksOfFileAndMemoryProviders)
{
    zeruz_test::TempDir dir;
    std::string bytes(100, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i);
    const std::string path = WriteBytes(dir, "bytes.bin", bytes);
    struct Case
    {
        uint64_t offset, size, expectedSize;
    };
    // Size 0 and sizes past the end take the rest; an offset past the end
    // gives an empty range.
    const Case cases[] = {{10, 20, 20}, {10, 0, 90}, {10, 500, 90}, {100, 5, 0}, {250, 0, 0}, {0, 100, 100}};
    for (const Case& c : cases)
    {
        VideoDataFileProvider file;
        VideoDataMemProvider memory;
        for (VideoDataProvider* p : {static_cast<VideoDataProvider*>(&file), static_cast<VideoDataProvider*>(&memory)})
        {
            ASSERT_TRUE(p->Init(path.c_str(), c.offset, c.size)) << c.offset << " " << c.size;
            EXPECT_EQ(p->GetSize(), c.expectedSize) << c.offset << " " << c.size;
            uint8_t buffer[200] = {};
            const uint64_t n = p->ReadAt(5, sizeof(buffer), buffer);
            EXPECT_EQ(n, c.expectedSize > 5 ? c.expectedSize - 5 : 0);
            if (n > 0)
            {
                EXPECT_EQ(buffer[0], static_cast<uint8_t>(c.offset + 5));
            }
            // A seek past the end stops at it: nothing more to read.
            EXPECT_TRUE(p->Seek(c.expectedSize + 50));
            EXPECT_EQ(p->Read(10, buffer), 0u);
            EXPECT_TRUE(p->Seek(0));
            EXPECT_EQ(p->Read(3, buffer), std::min<uint64_t>(3, c.expectedSize));
            EXPECT_EQ(p->GetPosition(), std::min<uint64_t>(3, c.expectedSize));
        }
    }
    VideoDataFileProvider missing;
    EXPECT_FALSE(missing.Init(dir.File("none.bin").c_str(), 0, 0));
    EXPECT_EQ(missing.Read(4, nullptr), 0u);
    EXPECT_FALSE(missing.Seek(0));
    VideoDataMemProvider missingMemory;
    EXPECT_FALSE(missingMemory.Init(dir.File("none.bin").c_str(), 0, 0));
}

TEST(VideoSourceSelection, ClassifiesPathsAndUrls)
{
    const std::pair<const char*, int> cases[] = {
        {"movie.MP4", 0}, {"clip.ogv", 3}, {"https://host/video.webm?v=1", 4}, {"clip.avi", 6},
        {"file:///data/clip.avi", 6}, {"dir.old/file", 6}, {"https://host/stream", 0}, {"a.mov", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyMediaSource(c.first), c.second) << c.first;
}

TEST(VideoMediaLoader, ChunkSizesRatesAndTimeDivision)
{
    EXPECT_EQ(AVFoundationMediaLoader::ChunkSizeFor(10000000, 24), 524288u);
    EXPECT_EQ(AVFoundationMediaLoader::ChunkSizeFor(4000000, 25), 131072u);
    EXPECT_EQ(AVFoundationMediaLoader::ChunkSizeFor(1e12, 1), 16777216u);
    // Rates a frame's bytes cannot be held in: the largest chunk, or the
    // least when the rate is no number.
    EXPECT_EQ(AVFoundationMediaLoader::ChunkSizeFor(std::numeric_limits<double>::infinity(), 30), 16777216u);
    EXPECT_EQ(AVFoundationMediaLoader::ChunkSizeFor(std::nan(""), 30), 131072u);
    int32_t multiplier = 0;
    float rate = 0;
    AVFoundationMediaLoader::RateSplit(3.0f, 1, multiplier, rate);
    EXPECT_EQ(multiplier, 4);
    EXPECT_FLOAT_EQ(rate, 0.75f);
    AVFoundationMediaLoader::RateSplit(0.4f, 1, multiplier, rate);
    EXPECT_EQ(multiplier, 1);
    EXPECT_FLOAT_EQ(rate, 0.4f);
    const CMTime t = AVFoundationMediaLoader::DivideTime(CMTimeMake(300, 100), 4);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(t), 0.75);
    EXPECT_TRUE(AVFoundationMediaLoader::IsNetworkURL("HTTPS://x/y"));
    EXPECT_FALSE(AVFoundationMediaLoader::IsNetworkURL("rorodaruvi:///a"));
}

struct ErrorSink
{
    std::vector<std::string> messages;
    int ends = 0;
    static void OnError(void* target, const std::string& message) { static_cast<ErrorSink*>(target)->messages.push_back(message); }
    static void OnEnd(void* target) { ++static_cast<ErrorSink*>(target)->ends; }
};

// The loader only asks whether it still has an owner; the owner record
// itself is the playback's, which needs a graphics device.
PlayerPriv* StandInOwner()
{
    static int token;
    return reinterpret_cast<PlayerPriv*>(&token);
}

// Flushes the loader's queue until `done` holds (or 10 s pass).
template<class Done>
bool FlushUntil(AVFoundationMediaLoader& loader, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        loader.UpdateQueueFlush();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(VideoMediaLoader, DataRequestsServeChunksUpToEightAndStopAtTheRangesEnd)
{
    zeruz_test::TempDir dir;
    std::string bytes(3 * 1048576 + 100, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 13 + i / 4096);
    const std::string path = WriteBytes(dir, "bytes.bin", bytes);
    VideoDataFileProvider provider;
    ASSERT_TRUE(provider.Init(path.c_str(), 50, 0));
    std::mutex lock;
    std::vector<uint8_t> out(bytes.size());
    struct Case
    {
        uint64_t chunk, offset, length, served;
    };
    const Case cases[] = {
        {131072, 0, 10 * 131072, 8 * 131072},          // longer than eight chunks: finished after eight
        {131072, 1000, 3 * 131072 + 7, 3 * 131072 + 7}, // shorter: all of it
        {0, 0, 3 * 1048576, 3 * 1048576},               // before the tracks are read: 4 MiB chunks, 8 MiB a call
        {524288, 3 * 1048576 - 10, 1000, 60},           // the range's end
        {131072, 3 * 1048576 + 50, 10, 0},              // past it
    };
    for (const Case& c : cases)
    {
        std::fill(out.begin(), out.end(), 0);
        const uint64_t served = AVFoundationMediaLoader::ServeDataRequest(provider, lock, c.chunk, c.offset, c.length, out.data());
        EXPECT_EQ(served, c.served) << c.chunk << " " << c.offset << " " << c.length;
        EXPECT_EQ(std::memcmp(out.data(), bytes.data() + 50 + c.offset, static_cast<size_t>(served)), 0) << c.offset;
    }
}

// A 20-frame, 10 fps clip between other bytes, as clips lie in a resource
// file.
struct ResourceClip
{
    std::string clip;
    size_t offset = 4096;
    std::string path;
};
ResourceClip MakeResourceClip(const zeruz_test::TempDir& dir)
{
    video_test::ClipOptions options;
    options.frames = 20;
    options.fps = 10;
    ResourceClip r;
    r.clip = ReadAll(video_test::MakeClip(dir, "clip.mp4", options));
    const std::string padding(r.offset, 'x');
    r.path = WriteBytes(dir, "level.resource", padding + r.clip + padding);
    return r;
}

// Frees what earlier cases of this process left pooled; the trim that
// empties the pool stops its timer.
void DrainReadBufferPool()
{
    for (int trim = 0; trim < 64 && (GetPooledReadBufferCount() > 0 || IsReadBufferTrimTimerRunning()); ++trim)
        TrimReadBufferPool();
}

// The platform reads a clip through data requests, each chunk into a pooled
// buffer given back once the bytes are taken, so the next request reuses
// it; idle buffers go at the trims.
TEST(VideoMediaLoader, DataRequestsReadThroughPooledBuffersThatIdleTrimsFree)
{
    SetReadBufferTrimInterval(3600 * 1000);
    DrainReadBufferPool();
    ASSERT_EQ(GetPooledReadBufferCount(), 0);
    zeruz_test::TempDir dir;
    const ResourceClip resource = MakeResourceClip(dir);
    const std::string& clip = resource.clip;
    {
        AVFoundationMediaLoader loader(StandInOwner(), false);
        ASSERT_TRUE(loader.OpenWithFile(resource.path, resource.offset, clip.size()));
        ASSERT_TRUE(FlushUntil(loader, [&] { return loader.IsReady(); }));
        EXPECT_GE(GetPooledReadBufferCount(), 1) << "the clip's reads went through the pool";
        EXPECT_TRUE(IsReadBufferTrimTimerRunning());
    }
    for (int trim = 0; trim < 11; ++trim)
        TrimReadBufferPool();
    EXPECT_EQ(GetPooledReadBufferCount(), 0);
    EXPECT_FALSE(IsReadBufferTrimTimerRunning());

    // Four chunks of one class reuse one buffer, and the bytes arrive whole.
    VideoDataFileProvider provider;
    ASSERT_TRUE(provider.Init(resource.path.c_str(), resource.offset, clip.size()));
    std::mutex lock;
    std::vector<uint8_t> out(clip.size());
    const uint64_t length = std::min<uint64_t>(clip.size(), 3 * 131072 + 7);
    EXPECT_EQ(AVFoundationMediaLoader::ServeDataRequest(provider, lock, 131072, 0, length, out.data()), length);
    EXPECT_EQ(std::memcmp(out.data(), clip.data(), static_cast<size_t>(length)), 0);
    EXPECT_EQ(GetPooledReadBufferCount(), 1);
    DrainReadBufferPool();
    SetReadBufferTrimInterval(1000);
}

TEST(VideoMediaLoader, PlaysAByteRangeOfAFileAndHandsOutTheFrameForEachTime)
{
    zeruz_test::TempDir dir;
    const ResourceClip resource = MakeResourceClip(dir);
    AVFoundationMediaLoader loader(StandInOwner(), false);
    ErrorSink sink;
    loader.SetErrorCallback(&ErrorSink::OnError, &sink);
    ASSERT_TRUE(loader.OpenWithFile(resource.path, resource.offset, resource.clip.size()));
    // Play before ready waits for the output, then starts.
    loader.Play();
    EXPECT_TRUE(loader.IsPlaying());
    loader.SetLoop(true);  // no effect before ready
    ASSERT_TRUE(FlushUntil(loader, [&] { return loader.IsReady(); })) << (sink.messages.empty() ? "" : sink.messages[0]);
    EXPECT_FALSE(loader.GetLoop());
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(loader.GetWidth(), 64u);
    EXPECT_EQ(loader.GetHeight(), 48u);
    EXPECT_DOUBLE_EQ(loader.GetFrameRate(), 10.0);
    EXPECT_NEAR(loader.GetDuration(), 2.0, 1e-6);
    EXPECT_EQ(loader.GetStatus(), 0);
    EXPECT_EQ(loader.GetReadChunkSize(), 131072u);
    EXPECT_EQ(loader.GetAudioTrackCount(), 0);
    for (int frame : {0, 3, 7, 19})
    {
        CVPixelBufferRef buffer = loader.copyPixelBufferForItemTime(CMTimeMakeWithSeconds((frame + 0.5) / 10.0, 1000));
        ASSERT_NE(buffer, nullptr) << frame;
        EXPECT_EQ(video_test::FrameIndexOf(buffer), frame);
        CFRelease(buffer);
    }
    // The same frame again is nothing new.
    EXPECT_EQ(loader.copyPixelBufferForItemTime(CMTimeMakeWithSeconds(1.95, 1000)), nullptr);
}

// Rates past the player's own range play a time-scaled composition: the
// clip's frames advance at the requested rate on the manual clock, whatever
// part the multiplier and the player's rate take.  A stall notification of
// the item logs its time and resumes there.
TEST(VideoMediaLoader, RatesAdvanceTheClipsFramesThroughTheCompositionAndAStallResumes)
{
    zeruz_test::TempDir dir;
    const std::string path = video_test::MakeClip(dir, "clip.mp4", video_test::ClipOptions());  // 20 frames at 10 fps
    app::ManualClock clock{100.0};
    app::SetClock(&clock);
    {
        AVFoundationMediaLoader loader(StandInOwner(), false);
        ErrorSink sink;
        loader.SetErrorCallback(&ErrorSink::OnError, &sink);
        ASSERT_TRUE(loader.OpenWithFile(path, 0, ReadAll(path).size()));
        ASSERT_TRUE(FlushUntil(loader, [&] { return loader.IsReady(); }));
        ASSERT_NE(loader.GetPlayerItem(), nullptr);
        ASSERT_NE(loader.GetPlayerItem()->composition(), nullptr);
        EXPECT_EQ(loader.GetCompositionRateMultiplier(), 1);
        EXPECT_NEAR(CMTimeGetSeconds(loader.GetPlayerItem()->duration()), 2.0, 1e-4) << "scaled back to the clip's length";
        auto frameNow = [&] {
            const CMTime t = loader.GetCurrentTime();
            CVPixelBufferRef buffer = loader.copyPixelBufferForItemTime(t);
            const int index = buffer != nullptr ? video_test::FrameIndexOf(buffer) : -1;
            CFRelease(buffer);
            return index;
        };
        auto step = [&](double seconds) {
            clock.Advance(seconds);
            loader.UpdateQueueFlush();
        };
        loader.Play();
        loader.UpdateQueueFlush();
        EXPECT_EQ(frameNow(), 0);

        struct Case
        {
            float rate;
            int multiplier;
            float playerRate;
            double advance;  // wall seconds
            double seconds;  // the clip time reached
        };
        const Case cases[] = {
            {3.0f, 4, 0.75f, 0.25, 0.75},  // 3 frames a tenth of a second
            {3.0f, 4, 0.75f, 0.1, 1.05},
            {0.4f, 1, 0.4f, 0.5, 1.25},    // back down: the composition at its length again
            {1.0f, 1, 1.0f, 0.2, 1.45},
            {8.5f, 8, 8.5f / 8, 0.04, 1.79},
        };
        for (const Case& c : cases)
        {
            loader.SetPlaybackRate(c.rate);
            EXPECT_EQ(loader.GetCompositionRateMultiplier(), c.multiplier) << c.rate;
            loader.UpdateQueueFlush();  // the seek after a re-scale completes
            step(c.advance);
            EXPECT_FLOAT_EQ(loader.GetPlaybackRate(), c.rate);
            EXPECT_NEAR(CMTimeGetSeconds(loader.GetCurrentTime()), c.seconds, 1e-3) << c.rate;
            EXPECT_NEAR(CMTimeGetSeconds(loader.GetPlayerItem()->duration()), 2.0 / c.multiplier, 1e-4) << c.rate;
            EXPECT_EQ(frameNow(), static_cast<int>(c.seconds * 10 + 1e-6)) << c.rate;
        }

        LogCapture log;
        app::PostNotification(AVPlayerItemPlaybackStalledNotification, loader.GetPlayerItem());
        loader.UpdateQueueFlush();
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "Video playback stalled at 1.79s. Forcing resume.\n\nUnable to maintain real-time playback of clip.");
        step(0.01);
        EXPECT_NEAR(CMTimeGetSeconds(loader.GetCurrentTime()), 1.875, 1e-3) << "resumed where it stalled";
        // Without looping the time stays within the clip at the fast rate.
        step(1.0);
        EXPECT_LE(CMTimeGetSeconds(loader.GetCurrentTime()), 2.0 + 1e-6);
        EXPECT_TRUE(sink.messages.empty()) << sink.messages[0];
    }
    app::SetClock(nullptr);
}

TEST(VideoMediaLoader, UnreadableSourcesEndInStatusTwoWithTheLoadFailure)
{
    zeruz_test::TempDir dir;
    video_test::ClipOptions options;
    const std::string clipPath = video_test::MakeClip(dir, "clip.mp4", options);
    const std::string clip = ReadAll(clipPath);
    const std::string garbage = WriteBytes(dir, "garbage.mp4", std::string(5000, '\x5a'));
    const std::string truncated = WriteBytes(dir, "truncated.mp4", clip.substr(0, clip.size() / 3));
    for (const std::string& path : {garbage, truncated})
    {
        LogCapture log;
        AVFoundationMediaLoader loader(StandInOwner(), false);
        ErrorSink sink;
        loader.SetErrorCallback(&ErrorSink::OnError, &sink);
        ASSERT_TRUE(loader.OpenWithFile(path, 0, ReadAll(path).size())) << path;
        ASSERT_TRUE(FlushUntil(loader, [&] { return loader.GetStatus() != 0 || loader.IsReady(); })) << path;
        EXPECT_EQ(loader.GetStatus(), 2) << path;
        EXPECT_FALSE(loader.IsReady());
        EXPECT_EQ(loader.GetFailedLoadTracksAttempts(), 5) << path;
        // Four re-opens, then the fifth failure is reported once.
        ASSERT_EQ(sink.messages.size(), 1u) << path;
        EXPECT_EQ(sink.messages[0].rfind("Player failed to load \"rorodaruvi://", 0), 0u) << sink.messages[0];
    }
    // An empty range cannot be opened at all.
    const std::string empty = WriteBytes(dir, "empty.mp4", "");
    AVFoundationMediaLoader loader(StandInOwner(), false);
    EXPECT_FALSE(loader.OpenWithFile(empty, 0, 0));
    EXPECT_EQ(loader.GetStatus(), 2);
}

TEST(VideoMediaLoader, BackslashUrlWarnsAndSplitAlphaHalvesTheWidth)
{
    zeruz_test::TempDir dir;
    video_test::ClipOptions options;
    options.width = 128;
    const std::string path = video_test::MakeClip(dir, "clip.mp4", options);
    LogCapture log;
    AVFoundationMediaLoader loader(StandInOwner(), true);
    ASSERT_TRUE(loader.OpenWithURL("file://" + path));
    ASSERT_TRUE(FlushUntil(loader, [&] { return loader.IsReady() || loader.GetStatus() != 0; }));
    EXPECT_EQ(loader.GetWidth(), 64u);
    EXPECT_EQ(loader.GetPixelFormat(), 1);

    AVFoundationMediaLoader network(StandInOwner(), false);
    ASSERT_TRUE(network.OpenWithURL("https:\\\\host\\clip.mp4"));
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines[0].find("URL passed to VideoPlayer contains '\\' which is explicitly forbidden by RFC 2396"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("https:\\\\host\\clip.mp4"), std::string::npos);
}

TEST(VideoReadBuffers, ClassesReuseTrimsAndTheTimer)
{
    SetReadBufferTrimInterval(3600 * 1000);
    DrainReadBufferPool();
    const std::pair<uint32_t, size_t> classes[] = {
        {0, 131072}, {1, 131072}, {131072, 131072}, {131073, 262144}, {1048576, 1048576}, {16777216, 16777216}};
    for (const auto& c : classes)
        EXPECT_EQ(ReadBufferClassSize(c.first), c.second) << c.first;
    EXPECT_EQ(AcquireReadBuffer(16777217), nullptr);

    // Newest first: the buffer given back last is handed out again.
    void* a = AcquireReadBuffer(131073);
    void* b = AcquireReadBuffer(200000);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::memset(a, 1, 262144);
    EXPECT_FALSE(IsReadBufferTrimTimerRunning());
    ReleaseReadBuffer(a, 131073);
    EXPECT_TRUE(IsReadBufferTrimTimerRunning());
    ReleaseReadBuffer(b, 200000);
    EXPECT_EQ(AcquireReadBuffer(140000), b);
    EXPECT_EQ(GetPooledReadBufferCount(), 1);
    std::free(b);

    // A lone idle buffer survives ten trims and goes at the eleventh, which
    // also stops the timer.
    for (int trim = 1; trim <= 10; ++trim)
    {
        TrimReadBufferPool();
        EXPECT_EQ(GetPooledReadBufferCount(), 1) << trim;
    }
    TrimReadBufferPool();
    EXPECT_EQ(GetPooledReadBufferCount(), 0);
    EXPECT_FALSE(IsReadBufferTrimTimerRunning());

    // Twelve idle buffers: the oldest go once their age passes 1.
    std::vector<void*> many;
    for (int i = 0; i < 12; ++i)
        many.push_back(AcquireReadBuffer(131072));
    for (void* p : many)
        ReleaseReadBuffer(p, 131072);
    TrimReadBufferPool();
    TrimReadBufferPool();
    EXPECT_EQ(GetPooledReadBufferCount(), 12);
    TrimReadBufferPool();
    // j starts at -2: buffers of age 2 go while 2 > max(j, 1), j counting up
    // from -2, so the walk stops once j reaches 2 (four freed).
    EXPECT_EQ(GetPooledReadBufferCount(), 8);
    for (int i = 0; i < 20; ++i)
        TrimReadBufferPool();
    EXPECT_EQ(GetPooledReadBufferCount(), 0);
    EXPECT_FALSE(IsReadBufferTrimTimerRunning());

    // Releases racing the trim that empties the pool: whenever a buffer is
    // left pooled, a timer runs to trim it.
    for (int round = 0; round < 200; ++round)
    {
        void* held = AcquireReadBuffer(131072);
        ReleaseReadBuffer(held, 131072);
        for (int trim = 0; trim < 10; ++trim)
            TrimReadBufferPool();
        void* late = AcquireReadBuffer(524288);
        std::thread releaser([late] { ReleaseReadBuffer(late, 524288); });
        TrimReadBufferPool();  // frees the lone 128 KiB buffer: the pool may look empty
        releaser.join();
        ASSERT_EQ(GetPooledReadBufferCount(), 1) << round;
        ASSERT_TRUE(IsReadBufferTrimTimerRunning()) << round;
        std::free(AcquireReadBuffer(524288));
        TrimReadBufferPool();
        ASSERT_FALSE(IsReadBufferTrimTimerRunning()) << round;
    }
    SetReadBufferTrimInterval(1000);
}

// Records what the cache asks of the device; render-thread callbacks wait
// until the test runs them, as a render thread would, in order.
class RecordingDevice : public GfxDeviceNull
{
public:
    void FlushCommands() override { ++flushes; }
    void FinishCommands() override { ++finishes; }
    void RunRenderThreadCallback(RenderThreadCallback callback, int eventID, void* data) override
    {
        if (immediate)
            callback(eventID, data);
        else
            queued.push_back({callback, eventID, data});
    }
    void RunQueued()
    {
        for (size_t i = 0; i < queued.size(); ++i)
            queued[i].callback(queued[i].eventID, queued[i].data);
        queued.clear();
    }
    struct Call
    {
        RenderThreadCallback callback;
        int eventID;
        void* data;
    };
    int flushes = 0, finishes = 0;
    // Runs callbacks as they come, as a device without a render thread does.
    bool immediate = false;
    std::vector<Call> queued;
};

// A GL ES cache whose textures stand in for uploads (no GL here): each
// frame's buffer goes in flight as the real cache's would.
class InFlightCache : public TextureCacheGLES
{
public:
    void* CreateTexture(CVPixelBufferRef buffer, uint32_t, uint32_t) override
    {
        AddInFlight(reinterpret_cast<void*>(++m_Next), buffer, nullptr);
        return reinterpret_cast<void*>(m_Next);
    }

private:
    uintptr_t m_Next = 0;
};

TEST(VideoTextureCache, ReleasesAfterTheRenderThreadInOrderWithFlushAndFinishThresholds)
{
    RecordingDevice device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    InFlightCache* cache = new InFlightCache();
    for (int n = 1; n <= 65; ++n)
    {
        void* native = cache->CreateTexture(CVPixelBuffer::Create(2, 2, kCVPixelFormatType_32BGRA), 2, 2);
        cache->ReleaseLatestTexture(native);
        // From the 33rd outstanding release the device submits its work,
        // at the 65th it also waits for it.
        EXPECT_EQ(device.flushes, std::min(std::max(n - 32, 0), 32)) << n;
        EXPECT_EQ(device.finishes, n > 64 ? 1 : 0) << n;
    }
    EXPECT_EQ(cache->PendingCount(), 65);
    EXPECT_EQ(cache->InFlightCount(), 65u);
    // Each callback the render thread runs releases one entry, oldest first.
    RecordingDevice::Call first = device.queued.front();
    first.callback(first.eventID, first.data);
    device.queued.erase(device.queued.begin());
    EXPECT_EQ(cache->InFlightCount(), 64u);
    EXPECT_EQ(cache->PendingCount(), 64);
    // Letting go of the cache queues its deletion behind the releases still
    // outstanding: they run first, then the cache goes.
    for (int i = 0; i < 3; ++i)
        cache->ReleaseLatestTexture(cache->CreateTexture(CVPixelBuffer::Create(2, 2, kCVPixelFormatType_32BGRA), 2, 2));
    DeleteTextureCacheAfterGPU(cache);
    EXPECT_EQ(device.queued.size(), 64u + 3u + 1u);
    device.RunQueued();
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
}

size_t CountCalls(const std::vector<std::string>& calls, const std::string& call)
{
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

// An in-flight cache that notes how many entries were left when it went.
class NotingCache : public InFlightCache
{
public:
    explicit NotingCache(size_t* leftAtDeletion) : m_Left(leftAtDeletion) {}
    ~NotingCache() override { *m_Left = InFlightCount(); }

private:
    size_t* m_Left;
};

// The GL ES cache on llvmpipe: each release waits for a fence put on the
// render thread's context after the frame's use, tested without waiting by
// polls the main run loop runs 10 ms later, oldest item first.
TEST(VideoTextureCache, GlesReleasesWaitForTheirFencesPolledFromTheMainRunLoop)
{
    const std::shared_ptr<EAGLContext> context = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(context, nullptr) << "EGL with Mesa's surfaceless platform is needed";
    ASSERT_TRUE(SetCurrentEAGLContext(context));
    EXPECT_TRUE(context->HasExtension("GL_APPLE_sync"));
    const GLESFunctions* gl = context->GL();
    ASSERT_NE(gl->glFenceSyncAPPLE, nullptr);
    app::ManualClock clock(100.0);
    app::RunLoop loop(clock);
    app::SetMainRunLoop(&loop);
    RecordingDevice device;
    device.immediate = true;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);

    size_t left = 999;
    NotingCache* cache = new NotingCache(&left);
    StartGLESCallRecording();
    for (int n = 1; n <= 65; ++n)
    {
        void* native = cache->CreateTexture(CVPixelBuffer::Create(2, 2, kCVPixelFormatType_32BGRA), 2, 2);
        cache->ReleaseLatestTexture(native);
        EXPECT_EQ(device.flushes, std::min(std::max(n - 32, 0), 32)) << n;
        EXPECT_EQ(device.finishes, n > 64 ? 1 : 0) << n;
    }
    std::vector<std::string> calls = StopGLESCallRecording();
    EXPECT_EQ(CountCalls(calls, "glFenceSyncAPPLE(37143, 0)"), 65u);
    // Fenced work is not yet known to be done: nothing goes before a poll.
    EXPECT_EQ(cache->InFlightCount(), 65u);
    EXPECT_EQ(cache->QueuedCount(), 65u);
    EXPECT_EQ(cache->PendingCount(), 65);
    EXPECT_EQ(loop.PendingTaskCount(), 65u);
    EXPECT_DOUBLE_EQ(loop.NextDeadline(), 100.01);

    // Once the GPU has passed the fences, the polls of the next turn release
    // every entry, each after its own fence tested and deleted.
    gl->glFinish();
    StartGLESCallRecording();
    ASSERT_TRUE(loop.RunOnce(true));
    calls = StopGLESCallRecording();
    EXPECT_DOUBLE_EQ(clock.Now(), 100.01);
    EXPECT_EQ(CountCalls(calls, "glClientWaitSyncAPPLE(p, 0, 0)"), 65u);
    EXPECT_EQ(CountCalls(calls, "glDeleteSyncAPPLE(p)"), 65u);
    EXPECT_EQ(cache->InFlightCount(), 0u);
    EXPECT_EQ(cache->QueuedCount(), 0u);
    EXPECT_EQ(cache->PendingCount(), 0);
    EXPECT_EQ(loop.PendingTaskCount(), 0u);

    // Letting go of the cache with frames still on the GPU: their entries
    // are released first, the cache deleted by the last poll.
    for (int i = 0; i < 3; ++i)
        cache->ReleaseLatestTexture(cache->CreateTexture(CVPixelBuffer::Create(2, 2, kCVPixelFormatType_32BGRA), 2, 2));
    DeleteTextureCacheAfterGPU(cache);
    EXPECT_EQ(cache->QueuedCount(), 4u);
    gl->glFinish();
    for (int turn = 0; turn < 100 && left == 999; ++turn)
        loop.RunOnce(true);
    EXPECT_EQ(left, 0u);

    // A cache deleted outright with fences pending: its polls find it gone
    // and only delete their fences.
    NotingCache* dropped = new NotingCache(&left);
    for (int i = 0; i < 2; ++i)
        dropped->ReleaseLatestTexture(dropped->CreateTexture(CVPixelBuffer::Create(2, 2, kCVPixelFormatType_32BGRA), 2, 2));
    delete dropped;
    StartGLESCallRecording();
    loop.RunOnce(true);
    calls = StopGLESCallRecording();
    EXPECT_EQ(CountCalls(calls, "glDeleteSyncAPPLE(p)"), 2u);
    EXPECT_EQ(CountCalls(calls, "glClientWaitSyncAPPLE(p, 0, 0)"), 0u);
    EXPECT_EQ(loop.PendingTaskCount(), 0u);

    // At shutdown no poll runs again: the device finishes and the queued
    // releases and the cache's deletion run at once, in order.
    left = 999;
    NotingCache* closing = new NotingCache(&left);
    for (int i = 0; i < 3; ++i)
        closing->ReleaseLatestTexture(closing->CreateTexture(CVPixelBuffer::Create(2, 2, kCVPixelFormatType_32BGRA), 2, 2));
    DeleteTextureCacheAfterGPU(closing);
    const int finishes = device.finishes;
    TextureCacheGLES::FinishAllQueuedReleases();
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(device.finishes, finishes + 1);
    loop.RunOnce(true);

    app::SetMainRunLoop(nullptr);
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    SetCurrentEAGLContext(nullptr);
}

// A Metal cache without a Metal device: textures stand in for the uploads,
// and the completed handlers it adds are recorded for the test to run in
// the order command buffers complete.
class RecordedMetalCache : public TextureCacheMetal
{
public:
    void* CreateTexture(CVPixelBufferRef buffer, uint32_t, uint32_t) override
    {
        AddInFlight(reinterpret_cast<void*>(++m_Next), buffer, nullptr);
        return reinterpret_cast<void*>(m_Next);
    }
    std::vector<uint64_t> handlers;
    int submits = 0, ensures = 0;

protected:
    void AddCompletedHandler(uint64_t item) override { handlers.push_back(item); }
    void SubmitAndWait() override { ++submits; }
    void EnsureCommandBuffer() override { ++ensures; }

private:
    uintptr_t m_Next = 0;
};

TEST(VideoTextureCache, MetalHandlersCompletingOutOfOrderReleaseEntriesInOrder)
{
    RecordingDevice device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    TextureCache* gles = CreateTextureCache(17);
    EXPECT_FALSE(gles->IsMetal());
    delete gles;
    RecordedMetalCache* cache = new RecordedMetalCache();
    for (int i = 0; i < 3; ++i)
        cache->ReleaseLatestTexture(cache->CreateTexture(CVPixelBuffer::Create(2, 2, kCVPixelFormatType_32BGRA), 2, 2));
    device.RunQueued();
    ASSERT_EQ(cache->handlers.size(), 3u);
    EXPECT_EQ(cache->InFlightCount(), 3u);
    // The third command buffer completes first: its item is only marked.
    cache->OnCompleted(cache->handlers[2]);
    EXPECT_EQ(cache->InFlightCount(), 3u);
    EXPECT_EQ(cache->PendingCount(), 3);
    // The first releases entry one; the second entries two and three.
    cache->OnCompleted(cache->handlers[0]);
    EXPECT_EQ(cache->InFlightCount(), 2u);
    EXPECT_EQ(cache->PendingCount(), 2);
    cache->OnCompleted(cache->handlers[1]);
    EXPECT_EQ(cache->InFlightCount(), 0u);
    EXPECT_EQ(cache->PendingCount(), 0);
    EXPECT_EQ(cache->QueuedCount(), 0u);
    // A handler for an item already run changes nothing.
    cache->OnCompleted(cache->handlers[1]);
    EXPECT_EQ(cache->PendingCount(), 0);

    // From the 33rd outstanding release the device submits its work and a
    // command buffer is opened again; past 64 the render thread submits and
    // waits and the main thread waits for it.
    cache->handlers.clear();
    for (int n = 1; n <= 65; ++n)
    {
        cache->ReleaseLatestTexture(cache->CreateTexture(CVPixelBuffer::Create(2, 2, kCVPixelFormatType_32BGRA), 2, 2));
        EXPECT_EQ(device.flushes, std::min(std::max(n - 32, 0), 32)) << n;
        EXPECT_EQ(device.finishes, n > 64 ? 1 : 0) << n;
    }
    device.RunQueued();
    EXPECT_EQ(cache->ensures, 32);
    EXPECT_EQ(cache->submits, 1);
    ASSERT_EQ(cache->handlers.size(), 65u);
    // Letting go of the cache queues its deletion behind every release: the
    // releases' handlers completing last to first run them all, then the
    // deletion, whose own handler completes last.
    DeleteTextureCacheAfterGPU(cache);
    device.RunQueued();
    ASSERT_EQ(cache->handlers.size(), 66u);
    const std::vector<uint64_t> handlers = cache->handlers;
    for (size_t i = 65; i-- > 1;)
        cache->OnCompleted(handlers[i]);
    EXPECT_EQ(cache->InFlightCount(), 65u);
    cache->OnCompleted(handlers[0]);
    EXPECT_EQ(cache->InFlightCount(), 0u);
    EXPECT_EQ(cache->QueuedCount(), 1u);
    cache->OnCompleted(handlers[65]);  // deletes the cache
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
}

TEST(VideoPlaybackManager, RefusesWhatItCannotPlayAndPlaybacksWithoutTheDecodePass)
{
    InstallPlatformVideoBackend();
    zeruz_test::TempDir dir;
    const std::string path = video_test::MakeClip(dir, "clip.mp4", video_test::ClipOptions());
    VideoPlaybackCallbacks callbacks;
    VideoClipSourceDesc source;
    source.path = path;
    source.size = ReadAll(path).size();
    // Kind 4 gets no clip playback without a background queue to prepare it
    // on, nor kind 6 of an MP4 file; kind 0 without GPU conversion is
    // not the platform's; without the decode material the platform
    // playback's status is 8 and it is destroyed at once.
    for (int kind : {4, 6, 0})
    {
        source.containerKind = kind;
        source.gpuConversion = kind == 0;
        EXPECT_EQ(CreatePlaybackForClip(source, callbacks), nullptr) << kind;
    }
    source.gpuConversion = false;
    EXPECT_EQ(CreatePlaybackForClip(source, callbacks), nullptr);
    source.path.clear();
    EXPECT_EQ(CreatePlaybackForClip(source, callbacks), nullptr);
    ASSERT_NE(GetVideoPlaybackMgrIfExists(), nullptr);
    EXPECT_EQ(GetVideoPlaybackMgrIfExists()->GetNativePlaybackCount(), 0u);
    DestroyVideoPlaybackMgr();
    EXPECT_EQ(GetVideoPlaybackMgrIfExists(), nullptr);
    SetVideoPlaybackBackend(nullptr);
}
}  // namespace

// The memory output over the VP8 media of clips made by ffmpeg: the pool
// and its plane layouts, decode jobs filling frames in order, the frame
// lookup for a time, release, the catch-up test with decode jobs held back,
// loop offsets and turning looping off.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Modules/Video/Clip/VideoMediaMemoryOutput.h"
#include "Modules/Video/Public/MediaAttributes.h"
#include "Modules/Video/WebM/VP8VideoMedia.h"
#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/support/TempDir.h"
#include "tests/support/video/TestVideoPlayback.h"

namespace
{
class JobEnvironment : public testing::Environment
{
public:
    void SetUp() override { CreateJobSystem(); }
    void TearDown() override { DestroyJobSystem(); }
};
const testing::Environment* const g_Jobs = testing::AddGlobalTestEnvironment(new JobEnvironment);

// Luma 16 + 6 i over frame i.
std::string MakeIndexClip(const zeruz_test::TempDir& dir, const std::string& name, int frames)
{
    const std::string path = dir.File(name);
    std::ostringstream cmd;
    cmd << "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i 'color=c=black:s=64x48:r=10:d=" << frames / 10.0
        << ",format=yuv420p,geq=lum=16+6*N:cb=128:cr=128' -frames:v " << frames << " -c:v libvpx -b:v 2M -crf 4 -g 5 -auto-alt-ref 0 -f webm '" << path << "'";
    EXPECT_EQ(std::system(cmd.str().c_str()), 0) << cmd.str();
    return path;
}

int IndexOf(const Image& luma)
{
    double sum = 0.0;
    for (int r = 0; r < luma.GetHeight(); ++r)
        for (int x = 0; x < 64; ++x)
            sum += luma.GetRowPtr(r)[x];
    return static_cast<int>(std::lround((sum / (64.0 * luma.GetHeight()) - 16.0) / 6.0));
}

class CatchUpPlayback : public TestVideoPlayback, public VideoCatchUpSeeker
{
public:
    bool CanRequestCatchUpSeek() const override { return true; }
    void RequestCatchUpSeek(double target) override { seekTargets.push_back(target); }
    std::vector<double> seekTargets;
};

struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    static void Wait(void* userData)
    {
        Gate* g = static_cast<Gate*>(userData);
        std::unique_lock<std::mutex> lock(g->mutex);
        g->changed.wait(lock, [g] { return g->open; });
    }
    void Set(bool value)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = value;
        }
        changed.notify_all();
    }
};

void Decode(VideoMediaMemoryOutput& output, VideoClipMedia& media, bool loop, std::atomic<int32_t>& generation, bool wait = true)
{
    JobBatcher batch(0, -1);
    JobWaitHandle handle;
    output.ScheduleDecode(handle, {}, &media, loop, &generation, batch, JobWaitHandle(), 1.0f);
    batch.Kick();
    if (wait)
        WaitForJobAndClear(handle);
}

std::vector<double> ReadyTimes(VideoMediaMemoryOutput& output)
{
    std::vector<double> times;
    for (const VideoClipImage* f : output.GetQueue().frames)
        if (f->ready)
            times.push_back(f->time + f->loopOffset);
    return times;
}

TEST(VideoMediaMemoryOutput, ThePoolHoldsAtMostSixteenFramesInThePlanesLayout)
{
    zeruz_test::TempDir dir;
    VP8VideoMedia ten, thirty;
    ASSERT_TRUE(ten.OpenPath(MakeIndexClip(dir, "ten.webm", 10).c_str(), 0, 0, 'r', nullptr));
    ASSERT_TRUE(thirty.OpenPath(MakeIndexClip(dir, "thirty.webm", 30).c_str(), 0, 0, 'r', nullptr));
    VideoMediaMemoryOutput planar(&ten, true, 16);
    EXPECT_EQ(planar.GetPoolSize(), 10u);
    EXPECT_TRUE(planar.IsPlanar());
    EXPECT_FALSE(planar.HasSplitAlpha());
    const VideoClipImage* f = planar.GetQueue().frames.front();
    EXPECT_EQ(f->image.GetWidth(), 64);
    EXPECT_EQ(f->image.GetFormat(), kTexFormatAlpha8);
    ASSERT_NE(f->uPlane, nullptr);
    ASSERT_NE(f->vPlane, nullptr);
    EXPECT_EQ(f->uPlane->GetWidth(), 32);
    EXPECT_EQ(f->uPlane->GetHeight(), 24);
    VideoMediaMemoryOutput rgba(&thirty, false, 16);
    EXPECT_EQ(rgba.GetPoolSize(), 16u);
    EXPECT_EQ(rgba.GetQueue().frames.front()->image.GetFormat(), kTexFormatRGBA32);
    EXPECT_EQ(rgba.GetQueue().frames.front()->uPlane, nullptr);
    EXPECT_EQ(rgba.GetFreeFrameCount(), 16);
    EXPECT_FALSE(rgba.IsBuffered());
}

// A 30-frame clip at 10 fps with its planar output, decoded full.
class ThirtyFrames : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(media.OpenPath(MakeIndexClip(dir, "clip.webm", 30).c_str(), 0, 0, 'r', nullptr));
        owned = std::make_unique<VideoMediaMemoryOutput>(&media, true, 16);
        Decode(*owned, media, false, generation);
        playback.frameRate = 10.0f, playback.frameCount = 30, playback.duration = 3.0f, playback.playing = true;
    }
    zeruz_test::TempDir dir;
    VP8VideoMedia media;
    std::unique_ptr<VideoMediaMemoryOutput> owned;
    std::atomic<int32_t> generation{0};
    CatchUpPlayback playback;
};

TEST_F(ThirtyFrames, DecodeJobsFillFramesInOrderAndTheLookupTakesTheLatestDue)
{
    VideoMediaMemoryOutput& output = *owned;
    EXPECT_EQ(output.GetReadyFrameCount(), 16u);
    EXPECT_TRUE(output.IsBuffered());
    EXPECT_EQ(output.GetFreeFrameCount(), 0);
    int i = 0;
    for (const VideoClipImage* f : output.GetQueue().frames)
    {
        EXPECT_EQ(f->frameIndex, static_cast<uint64_t>(i));
        EXPECT_EQ(IndexOf(f->image), i);
        ++i;
    }
    VideoMediaOutputFrame* found = nullptr;
    ASSERT_TRUE(output.FindFrame(0.35, &playback, found));
    VideoClipImage* frame = static_cast<VideoClipImage*>(found);
    EXPECT_EQ(frame->frameIndex, 3u);
    // Just short of frame 4's time still counts as frame 4 (1% of a frame).
    ASSERT_TRUE(output.FindFrame(0.3995, &playback, found));
    EXPECT_EQ(static_cast<VideoClipImage*>(found)->frameIndex, 4u);
    output.ReleaseUpTo(frame, false);
    EXPECT_EQ(output.GetReadyFrameCount(), 12u);
    EXPECT_EQ(output.GetFreeFrameCount(), 4);
    double first = 0.0;
    ASSERT_TRUE(output.GetFirstReadyFrameTime(first));
    EXPECT_NEAR(first, 0.4, 1e-9);
    // An uploaded frame waits until the device is done with it.
    ASSERT_TRUE(output.FindFrame(0.5, &playback, found));
    VideoClipImage* uploaded = static_cast<VideoClipImage*>(found);
    output.ReleaseUpTo(uploaded, true);
    EXPECT_EQ(output.GetQueue().uploading.size(), 1u);
    EXPECT_EQ(output.GetQueue().frames.size(), 15u);
    // Frame 4 is free again; frame 5, which the device still reads, is not.
    EXPECT_EQ(output.GetFreeFrameCount(), 5);
    output.FinishUpload(uploaded);
    ASSERT_TRUE(output.FindFrame(0.6, &playback, found));
    EXPECT_EQ(output.GetQueue().uploading.size(), 0u);
    EXPECT_EQ(output.GetQueue().frames.size(), 16u);
    Decode(output, media, false, generation);
    EXPECT_EQ(ReadyTimes(output).size(), 16u);
    EXPECT_NEAR(ReadyTimes(output).back(), 2.1, 1e-9);
    // Jobs of an older generation do nothing.
    output.ReleaseUpTo(static_cast<VideoClipImage*>(found), false);
    JobBatcher batch(0, -1);
    JobWaitHandle handle;
    output.ScheduleDecode(handle, {}, &media, false, &generation, batch, JobWaitHandle(), 1.0f);
    generation.fetch_add(1);
    batch.Kick();
    WaitForJobAndClear(handle);
    EXPECT_EQ(output.GetReadyFrameCount(), 15u);
    // A flush frees every frame.
    JobWaitHandle flush;
    output.ScheduleFlush(flush, batch, JobWaitHandle());
    batch.Kick();
    WaitForJobAndClear(flush);
    EXPECT_EQ(output.GetReadyFrameCount(), 0u);
    EXPECT_FALSE(output.FindFrame(0.9, &playback, found));
}

TEST_F(ThirtyFrames, ALaggingLookupSeeksAheadAndEachFailureWidensTheWindowUpToFiftyFrames)
{
    VideoMediaMemoryOutput& output = *owned;
    VideoMediaOutputFrame* found = nullptr;
    ASSERT_TRUE(output.FindFrame(1.5, &playback, found));
    output.ReleaseUpTo(static_cast<VideoClipImage*>(found), false);
    ASSERT_TRUE(playback.seekTargets.empty());
    ASSERT_TRUE(media.SeekToTime(2.0, 0.0));

    // Decoding is held back while the clock runs on.
    Gate gate;
    gate.Set(false);
    VideoMediaMemoryOutput::SetDecodeGate(&Gate::Wait, &gate);
    JobBatcher batch(0, -1);
    JobWaitHandle held;
    output.ScheduleDecode(held, {}, &media, false, &generation, batch, JobWaitHandle(), 1.0f);
    batch.Kick();
    // No ready frame: the lookup fails without a seek (nothing to measure).
    EXPECT_FALSE(output.FindFrame(1.6, &playback, found));
    EXPECT_TRUE(playback.seekTargets.empty());
    gate.Set(true);
    WaitForJobAndClear(held);
    VideoMediaMemoryOutput::SetDecodeGate(nullptr, nullptr);
    ASSERT_EQ(output.GetReadyFrameCount(), 10u);
    // A decode time of 0.1 s a frame (set after the real decodes fed it): the window is 16 x 0.1 x 10 = 16 frames.
    media.GetDecodeTimeAverage().Initialise(0.9f);
    media.GetDecodeTimeAverage().AddSeconds(0.1f);
    EXPECT_NEAR(output.GetCatchUpWindow(), 16.0, 1e-3);
    // Frames from 2.0 s on are ready; a clock at 0.2 s finds none due and
    // is more than the window (16 frames = 16 / 30 s, up to 50 / 30 s) before
    // them.
    const double lag = 5.0 * 0.1 * 10.0 / 30.0;
    double expectedWindow = 16.0;
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_FALSE(output.FindFrame(0.2, &playback, found));
        ASSERT_EQ(playback.seekTargets.size(), static_cast<size_t>(k + 1));
        // The seek goes past the time by the window as it was then, plus
        // the seek average (0 here).
        EXPECT_NEAR(playback.seekTargets.back(), 0.2 + expectedWindow / 30.0, 1e-4) << k;
        expectedWindow = std::min(50.0, expectedWindow * 1.25);
        EXPECT_NEAR(output.GetCatchUpWindow(), expectedWindow, 1e-3) << k;
    }
    EXPECT_NEAR(output.GetCatchUpWindow(), 50.0, 1e-9);
    // A frame more than the lag behind the clock also seeks; a found frame
    // resets the factor.
    playback.seekTargets.clear();
    ASSERT_TRUE(output.FindFrame(3.2, &playback, found));
    EXPECT_GT(3.2 - static_cast<VideoClipImage*>(found)->time, lag);
    EXPECT_EQ(playback.seekTargets.size(), 1u);
    EXPECT_NEAR(output.GetCatchUpFactor(), 1.0, 1e-12);
    // Twenty frames or fewer never catch up, nor a paused playback.
    playback.seekTargets.clear();
    playback.frameCount = 20;
    EXPECT_FALSE(output.FindFrame(0.2, &playback, found));
    EXPECT_TRUE(output.FindFrame(3.2, &playback, found));
    playback.frameCount = 30;
    playback.playing = false;
    EXPECT_FALSE(output.FindFrame(0.2, &playback, found));
    EXPECT_TRUE(playback.seekTargets.empty());
}

TEST(VideoMediaMemoryOutput, LoopedFramesCarryTheDurationAndTurningLoopingOffKeepsTheEarliestPass)
{
    zeruz_test::TempDir dir;
    VP8VideoMedia media;
    ASSERT_TRUE(media.OpenPath(MakeIndexClip(dir, "ten.webm", 10).c_str(), 0, 0, 'r', nullptr));
    VideoMediaMemoryOutput output(&media, true, 16);
    ASSERT_EQ(output.GetPoolSize(), 10u);
    std::atomic<int32_t> generation{0};
    Decode(output, media, true, generation);
    ASSERT_EQ(output.GetReadyFrameCount(), 10u);
    EXPECT_NEAR(output.GetQueue().loopOffset.load(), 1.0f, 1e-6);
    CatchUpPlayback playback;
    playback.frameRate = 10.0f, playback.frameCount = 10, playback.duration = 1.0f, playback.playing = true, playback.loop = true;
    VideoMediaOutputFrame* found = nullptr;
    ASSERT_TRUE(output.FindFrame(0.45, &playback, found));
    output.ReleaseUpTo(static_cast<VideoClipImage*>(found), false);
    Decode(output, media, true, generation);
    const std::vector<double> times = ReadyTimes(output);
    ASSERT_EQ(times.size(), 10u);
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], 0.5 + 0.1 * static_cast<double>(i), 1e-6) << i;
    // The second pass shows the clip's first frames again.
    int i = 0;
    for (const VideoClipImage* f : output.GetQueue().frames)
        EXPECT_EQ(IndexOf(f->image), (5 + i++) % 10);
    output.OnLoopDisabled();
    const std::vector<double> kept = ReadyTimes(output);
    ASSERT_EQ(kept.size(), 5u);
    for (size_t k = 0; k < kept.size(); ++k)
        EXPECT_NEAR(kept[k], 0.5 + 0.1 * static_cast<double>(k), 1e-6);
    for (const VideoClipImage* f : output.GetQueue().frames)
        EXPECT_EQ(f->ready ? f->loopOffset : 0.0, 0.0);
    // Without looping, nothing more is decoded once the decoder wrapped.
    Decode(output, media, false, generation);
    EXPECT_EQ(output.GetReadyFrameCount(), 5u);
}
}

namespace
{
TEST_F(ThirtyFrames, AStepDropsTheFramesBeforeTheNextTime)
{
    VideoMediaMemoryOutput& output = *owned;
    // At 0.35 s the due frame is 3 (0.3 s); stepping to 0.45 s passes it.
    output.Step(0.35, 0.45, &playback);
    double first = 0.0;
    ASSERT_TRUE(output.GetFirstReadyFrameTime(first));
    EXPECT_NEAR(first, 0.4, 1e-9);
    EXPECT_EQ(output.GetReadyFrameCount(), 12u);
    // A step that stays before the due frame's time keeps it.
    output.Step(0.45, 0.4, &playback);
    EXPECT_EQ(output.GetReadyFrameCount(), 12u);
}
}

namespace
{
// The media base's timing from its attributes alone, and the averages the
// decode and seek jobs feed.
class RateOnlyMedia : public VideoMedia
{
public:
    SimpleMediaAttributes attributes;
    MediaAttributes* GetAttributes() override { return &attributes; }
    void EnableAudioTrack(uint16_t, bool) override {}
    bool ReadAudioSamples(uint16_t, std::vector<float>&) override { return false; }
    bool SeekToTime(double, double) override { return false; }
    uint64_t GetFrameCount() override { return attributes.GetFrameCount(); }
    std::string GetPath() const override { return std::string(); }
};

TEST(VideoMediaBase, TimesMapToFramesByTheRateAndAveragesStartAtTheirFirstSample)
{
    RateOnlyMedia media;
    media.attributes.SetFrameCount(90);
    media.attributes.SetFrameRate(30.0f);
    EXPECT_DOUBLE_EQ(media.GetDuration(), 3.0);
    EXPECT_EQ(media.TimeToFrame(1.0), 30);
    EXPECT_EQ(media.TimeToFrame(0.98), 29) << "29.4 + 0.5, truncated";
    EXPECT_DOUBLE_EQ(media.FrameToTime(45), 1.5);
    EXPECT_EQ(media.GetStatus(), 0);
    media.attributes.SetFrameRate(0.0f);
    EXPECT_EQ(media.GetDuration(), 0.0);
    for (double t : {0.0, 0.98, 5.0})
        EXPECT_EQ(media.TimeToFrame(t), 0) << t;

    VideoMovingAverage average;
    EXPECT_EQ(average.Get(), 0.0f);
    average.AddSeconds(0.020f);
    EXPECT_NEAR(average.Get(), 0.020f, 1e-9f);
    average.AddSeconds(0.010f);
    EXPECT_NEAR(average.Get(), 0.011f, 1e-8f) << "0.9 x 10 ms + 0.1 x 20 ms";
    average.Initialise(1.5f);
    EXPECT_EQ(average.GetWeight(), 1.0f);
    EXPECT_EQ(average.Get(), 0.0f);
    average.Initialise(-2.0f);
    EXPECT_EQ(average.GetWeight(), 0.0f);
}
}

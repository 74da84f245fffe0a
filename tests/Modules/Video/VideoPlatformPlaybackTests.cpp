// The platform playback over the media stand-in on the null device, with
// the engine's decode shader packed from data/shaders (so the playback
// opens): seeks by frame, the time past the end without looping, split
// alpha honoured only for byte ranges, and the manager destroying a
// released platform playback at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Video/Platform/AVFoundationMediaLoader.h"
#include "Modules/Video/Platform/AVFoundationVideoPlayback.h"
#include "Modules/Video/Platform/VideoPlaybackMgr.h"
#include "Modules/Video/Public/VideoDecode.h"
#include "Modules/Video/Public/VideoPlaybackFactory.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "tests/support/video/TestVideoPlayback.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Modules/Video/VideoNullDeviceSetup.h"
#include "tests/platform/video/VideoClips.h"
#include "platform/app/Clock.h"
#include "tests/support/TempDir.h"
#include "tools/shaderpacker/ShaderPacker.h"

namespace
{
class PlaybackEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        m_Device = StartVideoNullDevice();
        CreateFileSystem();
        std::string error;
        ASSERT_TRUE(m_Decode.Pack(error)) << error;
    }
    void TearDown() override
    {
        m_Decode.Unpack();
        DestroyFileSystem();
        StopVideoNullDevice(m_Device);
    }

private:
    GfxDevice* m_Device = nullptr;
    PackedVideoDecodeShader m_Decode;
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new PlaybackEnvironment);

// A 4 s clip at 30 fps, 64 x 32.
std::string MakeLongClip(const zeruz_test::TempDir& dir)
{
    const std::string path = dir.File("long.mp4");
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=size=64x32:rate=30:duration=4 -c:v libx264 "
                                "-pix_fmt yuv420p -g 30 '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return path;
}

uint64_t FileSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return static_cast<uint64_t>(in.tellg());
}

template<class Done>
bool UpdateUntil(VideoPlayback& playback, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        playback.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct SeekFlag
{
    bool done = false;
    static void OnDone(void* self) { static_cast<SeekFlag*>(self)->done = true; }
};

TEST(VideoPlatformPlayback, SeeksByFrameAndStaysBelowTheDurationWithoutLooping)
{
    ASSERT_TRUE(IsVideoDecodeAvailable());
    zeruz_test::TempDir dir;
    const std::string path = MakeLongClip(dir);
    AVFoundationVideoPlayback playback(path, 0, FileSize(path), false, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(playback.GetStatus(), 0);
    ASSERT_TRUE(UpdateUntil(playback, [&] { return playback.IsReady(); }));
    EXPECT_FLOAT_EQ(playback.GetFrameRate(), 30.0f);
    EXPECT_NEAR(playback.GetDuration(), 4.0f, 1e-4f);
    EXPECT_EQ(playback.GetFrameCount(), 120u);
    EXPECT_EQ(playback.GetPresentationClock(), static_cast<VideoPresentationClock*>(&playback));

    SeekFlag flag;
    playback.SeekToFrameImpl(90, &SeekFlag::OnDone, &flag);
    ASSERT_TRUE(UpdateUntil(playback, [&] { return flag.done; }));
    EXPECT_DOUBLE_EQ(playback.GetTime(), 3.0);
    EXPECT_DOUBLE_EQ(playback.GetPresentationClock()->GetMediaTime(), 3.0);

    // Past the end the time reads just below the duration (4 - 2^-52 is 4
    // itself in a double: the next double below it is taken).
    SeekFlag end;
    playback.SeekImpl(10.0, &SeekFlag::OnDone, &end);
    ASSERT_TRUE(UpdateUntil(playback, [&] { return end.done; }));
    const double duration = playback.GetDuration();
    EXPECT_LT(playback.GetTime(), duration);
    EXPECT_EQ(playback.GetTime(), std::nextafter(duration, 0.0));
}

TEST(VideoPlatformPlayback, SplitAlphaOnlyForByteRanges)
{
    zeruz_test::TempDir dir;
    const std::string path = MakeLongClip(dir);
    AVFoundationVideoPlayback range(path, 0, FileSize(path), true, nullptr, nullptr, nullptr, nullptr);
    AVFoundationVideoPlayback url("file://" + path, 0, 0, true, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(UpdateUntil(range, [&] { return range.IsReady(); }));
    ASSERT_TRUE(UpdateUntil(url, [&] { return url.IsReady(); }));
    EXPECT_EQ(range.GetWidth(), 32u);
    EXPECT_EQ(range.GetPixelFormat(), 1);
    EXPECT_TRUE(range.GetPriv()->splitAlpha);
    EXPECT_FALSE(url.GetPriv()->splitAlpha);
}

TEST(VideoPlatformPlayback, ManagerDestroysAReleasedPlatformPlaybackAtOnce)
{
    InstallPlatformVideoBackend();
    zeruz_test::TempDir dir;
    const std::string path = MakeLongClip(dir);
    VideoClipSourceDesc source;
    source.path = path;
    source.size = FileSize(path);
    source.containerKind = 0;
    VideoPlaybackCallbacks callbacks;
    VideoPlayback* playback = CreatePlaybackForClip(source, callbacks);
    ASSERT_NE(playback, nullptr);
    EXPECT_EQ(GetVideoPlaybackMgrIfExists()->GetNativePlaybackCount(), 1u);
    ReleaseVideoPlayback(playback);
    EXPECT_EQ(GetVideoPlaybackMgrIfExists()->GetNativePlaybackCount(), 0u);
    DestroyVideoPlaybackMgr();
    SetVideoPlaybackBackend(nullptr);
}

namespace
{
// A release job held until the test opens its gate.
struct GatedRelease
{
    PendingPlaybackDestruction* pending;
    VideoPlayback* playback;
    std::atomic<bool> open{false};
    static void Run(void* self)
    {
        GatedRelease* r = static_cast<GatedRelease*>(self);
        while (!r->open.load())
            std::this_thread::yield();
        r->pending->OnReleaseJobDone(r->playback);
    }
};

void WaitFor(BackgroundJobQueue* queue, const JobWaitHandle& h)
{
    while (!queue->GetQueue().IsGroupComplete(h.group, h.version))
        std::this_thread::yield();
}
}  // namespace

TEST(VideoPlatformPlayback, ReleasedPlaybacksAreDestroyedOnTheMainThreadOnlyAfterTheirReleaseJob)
{
    const bool ownJobs = GetBackgroundJobQueue() == nullptr;
    if (ownJobs)
        CreateJobSystem();
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    ASSERT_NE(queue, nullptr);
    {
        SCOPED_TRACE("the main thread destroys it in the pass after the job finished");
        PendingPlaybackDestruction* pending = new PendingPlaybackDestruction();
        bool destroyed = false;
        TestVideoPlayback* playback = new TestVideoPlayback();
        playback->destroyed = &destroyed;
        pending->AddPending();
        GatedRelease job{pending, playback};
        const JobWaitHandle h = queue->ScheduleJob(&GatedRelease::Run, &job, JobWaitHandle(), 0);
        EXPECT_FALSE(pending->DestroyReady());
        EXPECT_FALSE(destroyed);
        job.open.store(true);
        WaitFor(queue, h);
        EXPECT_FALSE(destroyed);  // the worker hands it back, never deletes it
        EXPECT_EQ(pending->GetOutstanding(), 0);
        EXPECT_TRUE(pending->DestroyReady());
        EXPECT_TRUE(destroyed);
        PendingPlaybackDestruction::Destroy(pending);
    }
    {
        SCOPED_TRACE("destroyed while a job runs: the record outlives the job");
        PendingPlaybackDestruction* pending = new PendingPlaybackDestruction();
        bool first = false, second = false;
        TestVideoPlayback* done = new TestVideoPlayback();
        done->destroyed = &first;
        TestVideoPlayback* running = new TestVideoPlayback();
        running->destroyed = &second;
        pending->AddPending();
        pending->AddPending();
        pending->OnReleaseJobDone(done);
        GatedRelease job{pending, running};
        const JobWaitHandle h = queue->ScheduleJob(&GatedRelease::Run, &job, JobWaitHandle(), 0);
        PendingPlaybackDestruction::Destroy(pending);
        EXPECT_TRUE(first);  // what was ready goes at once
        EXPECT_FALSE(second);
        queue->ExecuteMainThreadJobs();
        EXPECT_FALSE(second);
        job.open.store(true);  // the job calls back into the record: it must be alive
        WaitFor(queue, h);
        EXPECT_FALSE(second);
        queue->ExecuteMainThreadJobs();
        EXPECT_TRUE(second);  // and the record is freed (the leak check sees it)
    }
    if (ownJobs)
    {
        ShutdownJobQueues();
        DestroyJobSystem();
    }
}

// A clip of two 48 kHz mono tones (440 Hz, then 660 Hz; amplitude 1/8) on
// the manual clock.
struct TwoToneClip
{
    explicit TwoToneClip(const zeruz_test::TempDir& dir) : path(dir.File("tones.mp4"))
    {
        const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=size=64x32:rate=30:duration=2 "
                                    "-f lavfi -i 'sine=frequency=440:sample_rate=48000:duration=2' -f lavfi -i 'sine=frequency=660:sample_rate=48000:duration=2' "
                                    "-map 0:v -map 1:a -map 2:a -c:v libx264 -pix_fmt yuv420p -c:a aac -metadata:s:a:0 language=fra '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        app::SetClock(&clock);
    }
    ~TwoToneClip() { app::SetClock(nullptr); }
    std::string path;
    app::ManualClock clock{50.0};
};

float Peak(const std::vector<float>& samples)
{
    float peak = 0;
    for (float v : samples)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// The largest difference between `got` and `gain` times the reference from
// sample `from` on.
float Mismatch(const std::vector<float>& got, const std::vector<float>& reference, size_t from, float gain)
{
    float worst = got.empty() || from + got.size() > reference.size() ? 1.0f : 0.0f;
    for (size_t i = 0; i < got.size() && from + i < reference.size(); ++i)
        worst = std::max(worst, std::fabs(got[i] - gain * reference[from + i]));
    return worst;
}

// The first track targets the engine (API only: a provider, no channel),
// the second has no target: the first gets a tap that feeds its provider
// and keeps the platform output silent, the second plays on the direct
// output, whose infos start at {1, 0}.  Muting it plays zeros; a volume set
// while muted is only stored; unmuting applies it, and the first track's
// tap stays in the mix throughout.  After StopOutput the tap still
// silences and queues nothing.
TEST(VideoPlatformPlayback, AudioTracksRouteToTheirProviderOrTheDirectOutput)
{
    zeruz_test::TempDir dir;
    TwoToneClip clip(dir);
    AVDirectAudioOutputClear();
    AVFoundationVideoPlayback playback(clip.path, 0, FileSize(clip.path), false, nullptr, nullptr, nullptr, nullptr);
    playback.SetAudioTrackConfig(0, true, true, nullptr);
    playback.SetAudioTrackConfig(1, true, false, nullptr);
    ASSERT_TRUE(UpdateUntil(playback, [&] { return playback.IsReady(); }));
    AVFoundationMediaLoader* loader = playback.GetLoader();
    ASSERT_EQ(loader->GetAudioTrackCount(), 2u);
    EXPECT_NE(loader->GetAudioTap(0), nullptr);
    EXPECT_EQ(loader->GetAudioTap(1), nullptr);
    EXPECT_EQ(loader->GetAudioChannelCount(0), 1u);
    EXPECT_EQ(loader->GetAudioSampleRate(1), 48000u);
    EXPECT_EQ(loader->GetAudioChannelCount(2), 0u);
    // The language comes from the container; a track past the last has none.
    std::string language;
    playback.GetAudioLanguageCode(0, language);
    EXPECT_EQ(language, "fra");
    playback.GetAudioLanguageCode(2, language);
    EXPECT_EQ(language, "");
    for (uint16_t track : {0, 1})
    {
        EXPECT_EQ(loader->GetDirectAudioVolume(track), 1.0f);
        EXPECT_FALSE(loader->GetDirectAudioMute(track));
    }
    EXPECT_EQ(loader->GetDirectAudioVolume(2), 0.0f);
    AudioSampleProvider* provider = AudioSampleProvider::Acquire(playback.GetAudioSampleProviderId(0));
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->GetChannelCount(), 1u);

    auto render = [&](double seconds) {
        clip.clock.Advance(seconds);
        loader->GetCurrentTime();
    };
    auto played = [&](int ordinal) {
        // Track ids count every track of the file: the video is 1.
        return AVDirectAudioOutputTake(2 + ordinal).samples;
    };
    const std::vector<float> first = video_test::DecodeAudioWithTool(dir, clip.path, 0), reference = video_test::DecodeAudioWithTool(dir, clip.path, 1);
    loader->Play();
    render(0.25);
    ASSERT_NEAR(provider->GetAvailableSampleFrameCount(), 12000.0, 1.0);
    // The provider hands on the first track at its level (its own fades
    // and grains shape the edges, so the level is compared, past the first
    // block); the exact samples are checked at the tap itself.
    std::vector<float> queued(provider->GetAvailableSampleFrameCount());
    provider->SetOutputEnabled(true);
    provider->ConsumeSampleFrames(queued.data(), static_cast<uint32_t>(queued.size()));
    auto rms = [](const std::vector<float>& v, size_t from, size_t to) {
        double sum = 0;
        for (size_t i = from; i < to; ++i)
            sum += double(v[i]) * v[i];
        return std::sqrt(sum / double(to - from));
    };
    EXPECT_NEAR(rms(queued, 2048, 10000), rms(first, 2048, 10000), 0.05 * rms(first, 2048, 10000));
    provider->SetOutputEnabled(false);
    const double kept = provider->GetAvailableSampleFrameCount();
    EXPECT_TRUE(played(0).empty()) << "the routed track is silent on the platform output";
    std::vector<float> second = played(1);
    EXPECT_NEAR(static_cast<double>(second.size()), 12000.0, 1.0);
    EXPECT_LT(Mismatch(second, reference, 0, 1.0f), 1e-6f);
    size_t at = second.size();

    loader->SetDirectAudioMute(true, 1);
    EXPECT_TRUE(loader->GetDirectAudioMute(1));
    render(0.1);
    second = played(1);
    EXPECT_NEAR(static_cast<double>(second.size()), 4800.0, 1.0);
    EXPECT_EQ(Peak(second), 0.0f);
    at += second.size();
    loader->SetDirectAudioVolume(0.25f, 1);
    EXPECT_EQ(loader->GetDirectAudioVolume(1), 0.25f);
    render(0.1);
    second = played(1);
    EXPECT_EQ(Peak(second), 0.0f) << "a volume set while muted is only stored";
    at += second.size();
    loader->SetDirectAudioMute(false, 1);
    render(0.1);
    second = played(1);
    EXPECT_GT(Peak(second), 0.02f);
    EXPECT_LT(Mismatch(second, reference, at, 0.25f), 1e-6f);
    EXPECT_NEAR(provider->GetAvailableSampleFrameCount(), kept + 0.3 * 48000, 1.0) << "the routed track kept its tap";
    EXPECT_TRUE(played(0).empty());

    loader->StopOutput();
    render(0.1);
    EXPECT_NEAR(provider->GetAvailableSampleFrameCount(), kept + 0.3 * 48000, 1.0);
    EXPECT_TRUE(played(0).empty());
    provider->Release();
}

// A disabled track is disabled on the item: no tap, no direct output.
TEST(VideoPlatformPlayback, ADisabledAudioTrackPlaysNowhere)
{
    zeruz_test::TempDir dir;
    TwoToneClip clip(dir);
    AVDirectAudioOutputClear();
    AVFoundationVideoPlayback playback(clip.path, 0, FileSize(clip.path), false, nullptr, nullptr, nullptr, nullptr);
    playback.SetAudioTrackConfig(0, false, false, nullptr);
    playback.SetAudioTrackConfig(1, true, false, nullptr);
    ASSERT_TRUE(UpdateUntil(playback, [&] { return playback.IsReady(); }));
    AVFoundationMediaLoader* loader = playback.GetLoader();
    EXPECT_EQ(loader->GetAudioTap(0), nullptr);
    EXPECT_EQ(playback.GetAudioSampleProviderId(0), 0u);
    loader->Play();
    clip.clock.Advance(0.2);
    loader->GetCurrentTime();
    EXPECT_TRUE(AVDirectAudioOutputTake(2).samples.empty());
    EXPECT_NEAR(static_cast<double>(AVDirectAudioOutputTake(3).samples.size()), 9600.0, 1.0);
}
}  // namespace

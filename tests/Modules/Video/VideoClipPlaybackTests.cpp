// The engine's own clip playback made by the playback manager over WebM
// clips made by ffmpeg, on the null device with the packed decode shader:
// seeks, stepping, looping, the end of the clip, in-order fetches, releases
// during preparation and with jobs queued, and the manager's scheduler.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Modules/Video/Clip/VideoClipPlayback.h"
#include "Modules/Video/Clip/VideoMediaMemoryOutput.h"
#include "Modules/Video/Platform/VideoPlaybackMgr.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/Modules/Video/VideoNullDeviceSetup.h"
#include "platform/app/Clock.h"
#include "tests/support/TempDir.h"

namespace
{
class ClipPlaybackEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        m_Device = StartVideoNullDevice();
        CreateFileSystem();
        // The job system brings the background queue with it.
        CreateJobSystem();
        std::string error;
        ASSERT_TRUE(m_Decode.Pack(error)) << error;
    }
    void TearDown() override
    {
        m_Decode.Unpack();
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        DestroyJobSystem();
        DestroyFileSystem();
        StopVideoNullDevice(m_Device);
    }

private:
    GfxDevice* m_Device = nullptr;
    PackedVideoDecodeShader m_Decode;
};
[[maybe_unused]] testing::Environment* const s_ClipEnvironment = testing::AddGlobalTestEnvironment(new ClipPlaybackEnvironment);

// 30 frames at 10 fps, 64 x 48; frame i has luma 16 + 6 i.
std::string MakeClip(const zeruz_test::TempDir& dir, const std::string& name, int rate = 10)
{
    const std::string path = dir.File(name);
    std::ostringstream cmd;
    cmd << "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i 'color=c=black:s=64x48:r=" << rate << ":d=" << 30.0 / rate
        << ",format=yuv420p,geq=lum=16+6*N:cb=128:cr=128' -frames:v 30 -c:v libvpx -b:v 2M -crf 4 -g 5 -auto-alt-ref 0 -f webm '" << path << "'";
    EXPECT_EQ(std::system(cmd.str().c_str()), 0) << cmd.str();
    return path;
}

struct ManualSourceClock : VideoSourceClock
{
    double now = 0.0;
    double GetCurrentTime() const override { return now; }
};

template<class Done>
bool Within10s(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct Calls
{
    std::vector<int> order;
    int loops = 0;
};
struct SeekMark
{
    Calls* calls;
    int id;
    static void Done(void* self)
    {
        SeekMark* m = static_cast<SeekMark*>(self);
        m->calls->order.push_back(m->id);
    }
};
void OnLoopPoint(void* calls) { ++static_cast<Calls*>(calls)->loops; }

// Holds every background worker until opened, so preparation jobs wait.
struct BackgroundBlock
{
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::atomic<int> started{0};
    std::vector<JobWaitHandle> jobs;
    static void Hold(void* self)
    {
        BackgroundBlock* b = static_cast<BackgroundBlock*>(self);
        ++b->started;
        std::unique_lock<std::mutex> lock(b->mutex);
        b->changed.wait(lock, [b] { return b->open; });
    }
    void Close()
    {
        const unsigned workers = GetBackgroundJobQueue()->GetWorkerCount();
        for (unsigned i = 0; i < workers; ++i)
            jobs.push_back(GetBackgroundJobQueue()->ScheduleJob(&Hold, this, JobWaitHandle(), 0));
        EXPECT_TRUE(Within10s([&] { return started.load() == static_cast<int>(workers); }));
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        changed.notify_all();
        for (const JobWaitHandle& j : jobs)
            GetBackgroundJobQueue()->GetQueue().WaitForJobGroup(j.group, j.version);
        jobs.clear();
    }
};

class ClipPlayback : public testing::Test
{
protected:
    VideoClipPlayback* Make(const std::string& path, bool skipOnDrop = true)
    {
        VideoPlaybackCallbacks callbacks;
        callbacks.loopPoint = &OnLoopPoint;
        callbacks.userData = &calls;
        VideoClipPlayback* p = static_cast<VideoClipPlayback*>(manager->CreatePlayback(path, path, 0, 0, 4, true, false, callbacks));
        EXPECT_NE(p, nullptr);
        if (p == nullptr)
            return nullptr;
        p->GetPresentationClock()->AttachSourceClock(&source);
        p->SetSkipOnDrop(skipOnDrop);
        return p;
    }
    bool Prepare(VideoClipPlayback* p)
    {
        return Within10s([&] {
            p->Update();
            return p->IsPrepared() || p->GetStatus() != 0;
        }) && p->IsPrepared();
    }
    // One scheduler pass and its jobs.
    void Fill(VideoClipPlayback* p)
    {
        manager->Update();
        WaitForJob(p->GetLastJob());
    }
    void TearDown() override
    {
        delete manager;
        // Release jobs still running when the manager went hand their
        // playbacks to the main thread, which destroys them here (the leak
        // check sees them otherwise).
        for (int i = 0; i < 100; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        }
    }

    zeruz_test::TempDir dir;
    ManualSourceClock source;
    Calls calls;
    VideoPlaybackMgr* manager = new VideoPlaybackMgr();
};

TEST_F(ClipPlayback, OnlyWebMSourcesGetAClipPlayback)
{
    const std::string path = MakeClip(dir, "clip.webm");
    VideoPlaybackCallbacks callbacks;
    // Ogg video has no decoder here: the playback is dropped at once.
    EXPECT_EQ(manager->CreatePlayback(path, path, 0, 0, 3, true, false, callbacks), nullptr);
    EXPECT_EQ(manager->CreatePlayback("", "", 0, 0, 4, true, false, callbacks), nullptr);
    EXPECT_EQ(manager->GetClipPlaybackCount(), 0u);
    // Kind 6 is derived from the path's extension.
    VideoPlayback* derived = manager->CreatePlayback(path, path, 0, 0, 6, true, false, callbacks);
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(manager->GetClipPlaybackCount(), 1u);
    // A file that does not open fails its preparation with status 2, also
    // when the worker has failed it before creation returns: many in a row,
    // some of which a worker fails that fast.
    const std::string broken = dir.Write("broken.webm", "not a movie");
    for (int i = 0; i < 40; ++i)
    {
        SCOPED_TRACE(i);
        VideoClipPlayback* failed = static_cast<VideoClipPlayback*>(manager->CreatePlayback(broken, broken, 0, 0, 4, true, false, callbacks));
        ASSERT_NE(failed, nullptr);
        EXPECT_FALSE(Prepare(failed));
        EXPECT_EQ(failed->GetStatus(), 2);
        EXPECT_TRUE(failed->CanBeReleased());
        manager->ReleasePlayback(failed);
        EXPECT_EQ(manager->GetClipPlaybackCount(), 1u);
    }
}

TEST_F(ClipPlayback, ANearSeekCompletesAtOnceTheNextFrameStepsAndOthersCompleteAfterTheirJobsInOrder)
{
    VideoClipPlayback* p = Make(MakeClip(dir, "clip.webm"));
    ASSERT_TRUE(Prepare(p));
    EXPECT_EQ(p->GetFrameCount(), 30u);
    EXPECT_FLOAT_EQ(p->GetDuration(), 3.0f);
    p->Play();
    Fill(p);
    source.now = 0.41;
    SeekMark same{&calls, 1}, next{&calls, 2}, far{&calls, 3}, back{&calls, 4};
    // Same frame (4): the clock is set and the callback runs at once.
    p->SeekImpl(0.38, &SeekMark::Done, &same);
    EXPECT_EQ(calls.order, std::vector<int>({1}));
    EXPECT_NEAR(p->GetTime(), 0.38, 1e-9);
    EXPECT_LT(p->GetPendingSeekTime(), 0.0);
    // Next frame (5): a step from 0.38 to 0.48 drops the frames shown before
    // it, no seek job.
    const int32_t generation = p->GetGeneration();
    p->SeekImpl(0.5, &SeekMark::Done, &next);
    EXPECT_EQ(calls.order, std::vector<int>({1, 2}));
    EXPECT_NEAR(p->GetTime(), 0.5, 1e-9);
    EXPECT_EQ(p->GetGeneration(), generation);
    double first = -1.0;
    ASSERT_TRUE(p->GetOutput()->GetFirstReadyFrameTime(first));
    EXPECT_NEAR(first, 0.4, 1e-9);
    // Two far seeks: reported only once their jobs completed, in order.
    p->SeekImpl(2.0, &SeekMark::Done, &far);
    EXPECT_NEAR(p->GetPendingSeekTime(), 2.0, 1e-9);
    manager->Update();
    p->SeekImpl(1.0, &SeekMark::Done, &back);
    EXPECT_EQ(calls.order, std::vector<int>({1, 2}));
    EXPECT_FALSE(p->IsReady());
    int64_t index = -1;
    EXPECT_FALSE(p->FetchFrame(nullptr, index));
    manager->Update();
    EXPECT_EQ(p->GetSeekRequestCount(), 2u);
    WaitForJob(p->GetLastJob());
    p->Update();
    EXPECT_EQ(calls.order, std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(p->GetSeekRequestCount(), 0u);
    EXPECT_NEAR(p->GetTime(), 1.0, 1e-9);
    // The seek's pass refilled the whole queue from the frame it landed on,
    // not just the one frame that was free before its flush ran.
    VideoMediaMemoryOutput* memory = dynamic_cast<VideoMediaMemoryOutput*>(p->GetOutput());
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->GetReadyFrameCount(), memory->GetPoolSize());
    EXPECT_EQ(memory->GetQueue().frames.front()->frameIndex, 10u);
    ASSERT_TRUE(p->UpdateFrame(nullptr, &index));
    EXPECT_EQ(index, 10);
    // A seek past the end lands on the last frame.
    p->SeekImpl(7.0, nullptr, nullptr);
    EXPECT_NEAR(p->GetPendingSeekTime(), 2.9, 1e-6);
}

TEST_F(ClipPlayback, LoopingOffDuringTheSecondPassMapsTheTimeBackAndTheRateKeepsItContinuous)
{
    VideoClipPlayback* p = Make(MakeClip(dir, "clip.webm"));
    ASSERT_TRUE(Prepare(p));
    p->SetLoop(true);
    p->Play();
    source.now = 4.5;
    EXPECT_NEAR(p->GetTime(), 1.5, 1e-9);
    p->SetLoop(false);
    EXPECT_NEAR(p->GetTime(), 1.5, 1e-9);
    source.now = 5.0;
    EXPECT_NEAR(p->GetTime(), 2.0, 1e-9);
    p->SetPlaybackSpeed(2.0f);
    EXPECT_NEAR(p->GetTime(), 2.0, 1e-9);
    source.now = 5.25;
    EXPECT_NEAR(p->GetTime(), 2.5, 1e-9);
}

TEST_F(ClipPlayback, ANonLoopingClipPausesAndNotifiesOnceAtItsLastFrame)
{
    VideoClipPlayback* p = Make(MakeClip(dir, "clip.webm"));
    ASSERT_TRUE(Prepare(p));
    p->Play();
    source.now = 2.5;
    p->Update();
    EXPECT_EQ(calls.loops, 0);
    EXPECT_TRUE(p->IsPlaying());
    source.now = 3.5;
    p->Update();
    EXPECT_EQ(calls.loops, 1);
    EXPECT_FALSE(p->IsPlaying());
    source.now = 4.0;
    p->Update();
    p->Update();
    EXPECT_EQ(calls.loops, 1);
    EXPECT_NEAR(p->GetTime(), 3.0, 1e-6);
}

TEST_F(ClipPlayback, FetchingInOrderGivesTheSameFrameWhilePausedAndTheNextOnesWhilePlaying)
{
    VideoClipPlayback* p = Make(MakeClip(dir, "clip.webm"), false);
    ASSERT_TRUE(Prepare(p));
    p->Pause();
    Fill(p);
    const auto fetch = [&] {
        int64_t index = -1;
        EXPECT_TRUE(p->UpdateFrame(nullptr, &index));
        return index;
    };
    EXPECT_EQ(std::vector<int64_t>({fetch(), fetch(), fetch()}), std::vector<int64_t>({0, 0, 0}));
    // After a seek the first ready frame is shown, then kept.  The seek's
    // pass refills the whole pool its flush emptied, though the pool was
    // full when the pass was scheduled.
    p->Seek(1.0, nullptr, nullptr);
    Fill(p);
    p->Update();
    EXPECT_EQ(p->GetOutput()->GetReadyFrameCount(), 16u);
    EXPECT_EQ(std::vector<int64_t>({fetch(), fetch()}), std::vector<int64_t>({10, 10}));
    // Playing, every frame in turn however far the clock ran.
    p->Play();
    source.now = 0.5;
    EXPECT_EQ(std::vector<int64_t>({fetch(), fetch(), fetch()}), std::vector<int64_t>({10, 11, 12}));
}

TEST_F(ClipPlayback, AReleaseDuringPreparationDestroysAfterPreparationAndOneMoreUpdate)
{
    const std::string path = MakeClip(dir, "clip.webm");
    BackgroundBlock block;
    block.Close();
    VideoClipPlayback* p = Make(path);
    ASSERT_FALSE(p->CanBeReleased());
    manager->ReleasePlayback(p);
    manager->Update();
    manager->Update();
    EXPECT_EQ(manager->GetClipPlaybackCount(), 1u);
    EXPECT_EQ(manager->GetPendingDestruction().GetOutstanding(), 0);
    block.Open();
    p->WaitForPreparation();
    EXPECT_EQ(manager->GetClipPlaybackCount(), 1u);
    // This Update completes the preparation and hands it to the release job.
    manager->Update();
    EXPECT_EQ(manager->GetClipPlaybackCount(), 0u);
    ASSERT_TRUE(Within10s([&] { return manager->GetPendingDestruction().GetOutstanding() == 0; }));
    manager->Update();
    EXPECT_TRUE(manager->GetPendingDestruction().DestroyReady());
}

TEST_F(ClipPlayback, JobsQueuedBeforeAReleaseDoNothing)
{
    VideoClipPlayback* p = Make(MakeClip(dir, "clip.webm"));
    ASSERT_TRUE(Prepare(p));
    p->Play();
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    struct Gate
    {
        std::mutex* mutex;
        std::condition_variable* changed;
        bool* open;
    } gate{&mutex, &changed, &open};
    VideoMediaMemoryOutput::SetDecodeGate(
        [](void* g) {
            Gate* gate = static_cast<Gate*>(g);
            std::unique_lock<std::mutex> lock(*gate->mutex);
            gate->changed->wait(lock, [gate] { return *gate->open; });
        },
        &gate);
    manager->Update();
    VideoMediaOutput* output = p->GetOutput();
    EXPECT_EQ(output->GetFreeFrameCount(), 0);
    manager->ReleasePlayback(p);
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
    }
    changed.notify_all();
    ASSERT_TRUE(Within10s([&] { return manager->GetPendingDestruction().GetOutstanding() == 0; }));
    VideoMediaMemoryOutput::SetDecodeGate(nullptr, nullptr);
    // The release job ran after every queued decode, and none decoded.
    EXPECT_EQ(output->GetReadyFrameCount(), 0u);
    manager->Update();
    EXPECT_TRUE(manager->GetPendingDestruction().DestroyReady());
}

// Game time on a manual clock runs as fast as the frames do: a decoder
// slower than the frames must not fall behind the clock, skip ahead and drop
// the skipped frames' sound.  Each frame finishes the decodes it scheduled,
// so every clip frame shows in turn with no catch-up seek.
TEST_F(ClipPlayback, OnAManualClockASlowDecoderKeepsUpFrameByFrameAndSkipsNothing)
{
    VideoClipPlayback* p = Make(MakeClip(dir, "clip.webm"));
    ASSERT_TRUE(Prepare(p));
    app::ManualClock clock;
    app::SetClock(&clock);
    // 30 ms a frame: on the old manager a frame loop that does not wait
    // runs ahead of it by several frames at once.
    VideoMediaMemoryOutput::SetDecodeGate([](void*) { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }, nullptr);
    p->Play();
    const int32_t generation = p->GetGeneration();
    // The clip has 10 frames a second: one clip frame per loop frame.
    for (int frame = 0; frame < 25; ++frame)
    {
        source.now = 0.1 * frame;
        manager->Update();
        int64_t index = -1;
        EXPECT_TRUE(p->UpdateFrame(nullptr, &index)) << frame;
        EXPECT_EQ(index, frame);
    }
    EXPECT_EQ(p->GetGeneration(), generation) << "a catch-up seek skipped frames";
    VideoMediaMemoryOutput::SetDecodeGate(nullptr, nullptr);
    app::SetClock(nullptr);
}

TEST_F(ClipPlayback, DestroyingTheManagerDuringPreparationEnds)
{
    const std::string path = MakeClip(dir, "clip.webm");
    BackgroundBlock block;
    block.Close();
    VideoClipPlayback* p = Make(path);
    ASSERT_FALSE(p->CanBeReleased());
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        block.Open();
    });
    delete manager;
    manager = nullptr;
    opener.join();
}

TEST_F(ClipPlayback, TheSchedulerAlternatesFavoursTheLessBufferedAndServesPausedOnesWhenPlayingOnesAreFull)
{
    // A lone playback is picked whenever it has work and keeps no history.
    VideoClipPlayback* lone = Make(MakeClip(dir, "a.webm"));
    ASSERT_TRUE(Prepare(lone));
    lone->Play();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(manager->PickPlaybackToService(), lone);
    EXPECT_EQ(manager->GetPickHistorySize(), 0u);
    EXPECT_EQ(lone->GetRecentPickCount(), 0);

    VideoClipPlayback* other = Make(MakeClip(dir, "b.webm"));
    ASSERT_TRUE(Prepare(other));
    other->Play();
    std::vector<VideoClipPlayback*> picks;
    for (int i = 0; i < 6; ++i)
        picks.push_back(manager->PickPlaybackToService());
    EXPECT_EQ(picks, std::vector<VideoClipPlayback*>({lone, other, lone, other, lone, other}));
    EXPECT_EQ(manager->GetPickHistorySize(), 6u);

    // Both full: neither has work.
    Fill(lone);
    WaitForJob(other->GetLastJob());
    EXPECT_EQ(manager->PickPlaybackToService(), nullptr);
    // lone shows frame 8 (7 of 16 left), other frame 2 (13 left).
    source.now = 0.85;
    int64_t index = -1;
    ASSERT_TRUE(lone->FetchFrame(nullptr, index));
    EXPECT_EQ(index, 8);
    source.now = 0.25;
    ASSERT_TRUE(other->FetchFrame(nullptr, index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(lone->GetOutput()->GetReadyFrameCount(), 7u);
    EXPECT_EQ(other->GetOutput()->GetReadyFrameCount(), 13u);
    int lonePicks = 0, otherPicks = 0;
    for (int i = 0; i < 40; ++i)
    {
        VideoClipPlayback* pick = manager->PickPlaybackToService();
        lonePicks += pick == lone;
        otherPicks += pick == other;
    }
    EXPECT_EQ(lonePicks + otherPicks, 40);
    EXPECT_GT(lonePicks, otherPicks + 4);

    // Paused playbacks are served once the playing ones are full.  The
    // lookups also hand the uploaded frames back to the pools.
    source.now = 0.85;
    other->Pause();
    EXPECT_FALSE(lone->FetchFrame(nullptr, index));
    ASSERT_TRUE(other->FetchFrame(nullptr, index));
    EXPECT_EQ(index, 8);
    EXPECT_EQ(other->GetOutput()->GetFreeFrameCount(), 3);
    EXPECT_EQ(manager->PickPlaybackToService(), lone);
    {
        JobBatcher batch(0, -1);
        manager->ServicePlayback(lone, batch);
    }
    EXPECT_EQ(lone->GetOutput()->GetFreeFrameCount(), 0);
    EXPECT_EQ(manager->PickPlaybackToService(), other);
    manager->Update();
    WaitForJob(lone->GetLastJob());
    WaitForJob(other->GetLastJob());
    EXPECT_EQ(manager->PickPlaybackToService(), nullptr);
    EXPECT_EQ(other->GetOutput()->GetReadyFrameCount(), 16u);
}
}  // namespace

// The kit's threads: the real-time mixer, END delivery to the updating
// thread, background opens, and the host changing things while it mixes.
#include "tests/platform/audiokit/KitTestUtil.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace
{
using namespace kittest;
using Clock = std::chrono::steady_clock;

uint64_t DspClock(FMOD::System* s)
{
    unsigned hi = 0, lo = 0;
    s->getDSPClock(&hi, &lo);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // A high half of 1 and a low half of 0 give 4294967296.
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

SystemPtr StartRealTime(unsigned block = 256)
{
    SystemOptions o;
    // This output mixes on its own thread in real time, so the tests below wait for results
    // instead of stepping to them.
    o.output = FMOD_OUTPUTTYPE_NOSOUND;
    o.block = block;
    return StartSystem(o);
}

FMOD::Sound* Clip(FMOD::System* s, int frames, FMOD_MODE mode)
{
    // The bytes die when this function returns, while the sound lives on. That works because
    // FMOD_OPENMEMORY makes the library keep its own copy.
    const std::string wav = WavBytes(1, 1, 48000, 16, Pcm16(std::vector<float>(static_cast<size_t>(frames), 0.3f)));
    FMOD_CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    ex.length = static_cast<unsigned>(wav.size());
    FMOD::Sound* sound = nullptr;
    // An ASSERT cannot be used in a function that returns a value, so after a failed open the
    // caller still gets the pointer.
    EXPECT_EQ(FMOD_OK, s->createSound(wav.data(), mode | FMOD_OPENMEMORY, &ex, &sound));
    return sound;
}

TEST(AudioKitThreads, RealTimeOutputPacesTheClockByTheMonotonicClock)
{
    SystemPtr sys = StartRealTime();
    ASSERT_NE(nullptr, sys);
    EXPECT_EQ(FMOD_ERR_OUTPUT_STEPPED, sys->stepOutput(1));
    // The time is taken before the first reading and after the last, so the
    // measured span covers the clock's; a starved mixer only delays the loop.
    const auto t0 = Clock::now();
    const uint64_t c0 = DspClock(sys.get());
    uint64_t c1 = c0;
    // 9600 frames are 0.2 seconds at 48000. The 20-second limit only stops a stuck clock from
    // hanging the test; the check after the loop then fails.
    while (c1 - c0 < 9600 && Clock::now() - t0 < std::chrono::seconds(20))
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c1 = DspClock(sys.get());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // It advances, in block-sized steps, and never faster than real time.
    EXPECT_GE(c1 - c0, 9600u);
    // Two blocks of slack allow for readings that fall on block edges: 0.25 seconds permits 12000
    // + 512 = 12512 frames.
    EXPECT_LE(static_cast<double>(c1 - c0), seconds * 48000.0 + 2 * 256);
    EXPECT_EQ(0u, (c1 - c0) % 256);
}

// The thread ids are plain fields, so each needs the right order around it: endThread is written
// before ends is raised, and dspThread is read only after the mixer has been joined.
struct ThreadLog
{
    std::atomic<int> ends{0};
    std::thread::id endThread;
    std::atomic<int> dspBlocks{0};
    std::thread::id dspThread;
};

FMOD_RESULT LogEnd(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE, void*, void*)
{
    void* ud = nullptr;
    channel->getUserData(&ud);
    auto* log = static_cast<ThreadLog*>(ud);
    // Stored before the count goes up, so whoever sees the new count also sees this id.
    log->endThread = std::this_thread::get_id();
    log->ends.fetch_add(1);
    return FMOD_OK;
}

FMOD_RESULT LogBlock(FMOD_DSP_STATE* state, float* in, float* out, unsigned length, int inch, int)
{
    void* ud = nullptr;
    state->instance->getUserData(&ud);
    auto* log = static_cast<ThreadLog*>(ud);
    // The id is taken on the first block only, so later blocks never write it again.
    if (log->dspBlocks.load() == 0)
        log->dspThread = std::this_thread::get_id();
    log->dspBlocks.fetch_add(1);
    // Passes the sound through unchanged. length counts frames, so it is multiplied by the
    // channels: 256 frames of 2 channels are 2048 bytes.
    std::memcpy(out, in, sizeof(float) * length * static_cast<unsigned>(inch));
    return FMOD_OK;
}

TEST(AudioKitThreads, EndIsQueuedByTheMixerAndRunOnTheUpdatingThread)
{
    SystemPtr sys = StartRealTime();
    ASSERT_NE(nullptr, sys);
    ThreadLog log;
    FMOD_DSP_DESCRIPTION desc{};
    std::strcpy(desc.name, "log");
    desc.read = LogBlock;
    desc.userdata = &log;
    FMOD::DSP* dsp = nullptr;
    KIT_OK(sys->createDSP(&desc, &dsp));
    FMOD::ChannelGroup* master = nullptr;
    KIT_OK(sys->getMasterChannelGroup(&master));
    KIT_OK(master->addDSP(dsp, nullptr));
    FMOD::Sound* clip = Clip(sys.get(), 600, FMOD_CREATESAMPLE);
    FMOD::Channel* c = nullptr;
    // Started paused so that the user data and the callback are in place before the clip can end;
    // at 48000 its 600 frames last only 12.5 ms.
    KIT_OK(sys->playSound(FMOD_CHANNEL_FREE, clip, true, &c));
    KIT_OK(c->setUserData(&log));
    KIT_OK(c->setCallback(LogEnd));
    KIT_OK(c->setPaused(false));
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (log.ends.load() == 0 && Clock::now() < deadline)
    {
        // The queued END callback runs inside this call. Without it the count would stay at 0
        // until the deadline.
        KIT_OK(sys->update());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(1, log.ends.load());
    EXPECT_EQ(std::this_thread::get_id(), log.endThread);
    KIT_OK(sys->close()); // joins the mixer: its writes are visible from here
    EXPECT_GT(log.dspBlocks.load(), 0);
    EXPECT_NE(std::this_thread::get_id(), log.dspThread);
}

TEST(AudioKitThreads, BackgroundOpensReportTheirState)
{
    zeruz_test::TempDir dir;
    // 88200 samples shared by two channels make 44100 frames, the length checked below.
    const std::string good = dir.Write("good.wav", WavBytes(1, 2, 44100, 16, Pcm16(std::vector<float>(44100 * 2, 0.1f))));
    // The RIFF and WAVE tags are present, but the four bytes after them are too short for a chunk
    // header, so there is no format or data to find.
    const std::string bad = dir.Write("bad.wav", "RIFF....WAVEjunk");
    SystemPtr sys = StartRealTime();
    ASSERT_NE(nullptr, sys);
    FMOD::Sound *a = nullptr, *b = nullptr, *dropped = nullptr;
    KIT_OK(sys->createSound(good.c_str(), FMOD_CREATESAMPLE | FMOD_NONBLOCKING, nullptr, &a));
    // Opening the bad file still returns OK here, because the failure is reported later through
    // the open state.
    KIT_OK(sys->createSound(bad.c_str(), FMOD_CREATESAMPLE | FMOD_NONBLOCKING, nullptr, &b));
    KIT_OK(sys->createSound(good.c_str(), FMOD_CREATESTREAM | FMOD_NONBLOCKING, nullptr, &dropped));
    KIT_OK(dropped->release()); // released while it may still be opening
    // Polls until the open leaves the loading state. After five seconds it returns LOADING, which
    // matches neither expected state, so a hang shows up as a failed check.
    auto waitFor = [](FMOD::Sound* s) {
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline)
        {
            EXPECT_EQ(FMOD_OK, s->getOpenState(&state, nullptr, nullptr, nullptr));
            if (state != FMOD_OPENSTATE_LOADING)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return state;
    };
    EXPECT_EQ(FMOD_OPENSTATE_READY, waitFor(a));
    EXPECT_EQ(FMOD_OPENSTATE_ERROR, waitFor(b));
    unsigned length = 0;
    KIT_OK(a->getLength(&length, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(44100u, length);
    FMOD::Channel* c = nullptr;
    KIT_OK(sys->playSound(FMOD_CHANNEL_FREE, a, false, &c));
    // A sound whose open failed still has a pointer, but playing it is refused.
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, sys->playSound(FMOD_CHANNEL_FREE, b, false, &c));
}

TEST(AudioKitThreads, HostChangesWhileTheMixerRuns)
{
    // Blocks of 64 frames last about 1.3 ms at 48000, so the mixer runs often between and during
    // the calls below.
    SystemPtr sys = StartRealTime(64);
    ASSERT_NE(nullptr, sys);
    FMOD::System* s = sys.get();
    FMOD::Sound* sample = Clip(s, 2000, FMOD_CREATESAMPLE);
    FMOD::Sound* stream = Clip(s, 20000, FMOD_CREATESTREAM);
    FMOD::ChannelGroup *g1, *g2;
    KIT_OK(s->createChannelGroup("g1", &g1));
    KIT_OK(s->createChannelGroup("g2", &g2));
    std::atomic<int> ended{0};
    const auto until = Clock::now() + std::chrono::milliseconds(300);
    int round = 0;
    while (Clock::now() < until)
    {
        FMOD::Channel* c = nullptr;
        // Every third round plays the stream and the others the sample. Odd rounds start unpaused,
        // so the mixer may already be playing the voice while its group, volume and frequency
        // change.
        KIT_OK(s->playSound(FMOD_CHANNEL_FREE, round % 3 ? sample : stream, round % 2 == 0, &c));
        c->setChannelGroup(round % 2 ? g1 : g2);
        c->setVolume(0.5f);
        // Runs from 30000 up to 34900 and starts again every 50 rounds.
        c->setFrequency(30000.0f + 100.0f * static_cast<float>(round % 50));
        c->setPaused(false);
        // After a stop, the position call further down uses a handle whose voice is gone, so its
        // result is not checked.
        if (round % 4 == 0)
            c->stop();
        // Rounds 0, 14 and 28 put g1 under g2; rounds 7 and 21 try the reverse.
        if (round % 7 == 0)
            (void)(round % 14 ? g1 : g2)->addGroup(round % 14 ? g2 : g1); // one of the two directions is a refused cycle
        g1->setVolume(static_cast<float>(round % 10) / 10.0f);
        unsigned position = 0;
        c->getPosition(&position, FMOD_TIMEUNIT_PCM);
        KIT_OK(s->update());
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        ++round;
        // Counts completed rounds, not voices that ended.
        ended.fetch_add(1);
    }
    EXPECT_GT(ended.load(), 10);
    EXPECT_GT(DspClock(s), 0u);
}
}

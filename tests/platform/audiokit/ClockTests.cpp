// The DSP clock, sample-exact delays and the END callback's threads.
#include "tests/platform/audiokit/KitTestUtil.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace kittest;

// Joins the clock's two 32-bit halves. The high half is widened before the shift, because shifting
// a 32-bit value by 32 is undefined.
uint64_t Clock(FMOD::System* s)
{
    unsigned hi = 0, lo = 0;
    s->getDSPClock(&hi, &lo);
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

// Opens a WAV image held in memory as a decoded sample. The length must be passed, since a bare
// pointer doesn't tell where the data ends. Callers hand in temporaries that die with the call, so
// this relies on the sound being fully decoded at creation. A failure is recorded and leaves the
// null pointer to return.
FMOD::Sound* MemorySound(FMOD::System* s, const std::string& wav, FMOD_MODE mode = FMOD_LOOP_OFF | FMOD_2D)
{
    FMOD_CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    ex.length = static_cast<unsigned>(wav.size());
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(FMOD_OK, s->createSound(wav.data(), mode | FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &ex, &sound));
    return sound;
}

// A mono clip holding one value throughout.
std::string Dc(int rate, int frames, float value)
{
    // A constant level makes the first non-zero output sample the first frame played. A sine would
    // start at zero and blur that edge.
    return WavBytes(1, 1, rate, 16, Pcm16(std::vector<float>(static_cast<size_t>(frames), value)));
}

// Splits the 64-bit clock into the two halves setDelay takes. A failing ASSERT returns from this
// helper only; the calling test goes on.
void SetStart(FMOD::Channel* c, uint64_t clock)
{
    ASSERT_EQ(FMOD_OK, c->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, static_cast<unsigned>(clock >> 32), static_cast<unsigned>(clock)));
}

// Counts END callbacks for the channel whose user data points here. The callback is static to fit
// the C signature, so the object is reached through user data; other callback types, and channels
// without user data, are ignored.
struct Ends
{
    int count = 0;
    static FMOD_RESULT Callback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
    {
        void* ud = nullptr;
        if (type == FMOD_CHANNEL_CALLBACKTYPE_END && channel->getUserData(&ud) == FMOD_OK && ud)
            ++static_cast<Ends*>(ud)->count;
        return FMOD_OK;
    }
};

TEST(AudioKitClock, ScheduledStartsLandOnTheirSample)
{
    struct Case
    {
        const char* name;
        unsigned blocksBefore; // clock when the start is computed
        double seconds;        // the start as a DSP time offset, as scripts compute it
        unsigned rate;
        unsigned block;
    };
    const Case cases[] = {
        {"1/120 s at 48 kHz", 3, 1.0 / 120, 48000, 1024},
        {"same block", 0, 100.0 / 48000, 48000, 1024},
        {"across a block edge", 2, 1023.0 / 48000, 48000, 1024},
        {"exactly one block", 1, 1024.0 / 48000, 48000, 1024},
        {"several blocks, 44.1 kHz, 256-frame blocks", 5, 0.25, 44100, 256},
        {"no delay", 2, 0.0, 48000, 1024},
        {"a start already past plays at once", 3, -500.0 / 48000, 48000, 1024},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        SystemOptions o;
        o.rate = static_cast<int>(k.rate);
        o.block = k.block;
        SystemPtr sys = StartSystem(o);
        FMOD::System* s = sys.get();
        ASSERT_NE(nullptr, s);
        Capture cap;
        // Attached before the first block is mixed, so a frame's index in the capture equals its
        // DSP clock value.
        cap.Attach(s);
        FMOD::Sound* clip = MemorySound(s, Dc(o.rate, o.rate, 0.5f));
        ASSERT_NE(nullptr, clip);
        KIT_OK(s->stepOutput(k.blocksBefore));
        const uint64_t now = Clock(s);
        ASSERT_EQ(static_cast<uint64_t>(k.blocksBefore) * k.block, now);
        const double dspTime = static_cast<double>(now) / k.rate;
        // The cast drops any fraction. For the first case now is 3 * 1024 = 3072, or 0.064 s, and
        // adding 1/120 s gives about 3472, which may truncate to 3471. The checks below use this
        // truncated start, so rounding here can't fail them.
        const uint64_t start = static_cast<uint64_t>((dspTime + k.seconds) * k.rate);
        FMOD::Channel* ch = nullptr;
        // Started paused so that the delay is in place before the mixer can render any of the
        // channel.
        KIT_OK(s->playSound(FMOD_CHANNEL_FREE, clip, true, &ch));
        SetStart(ch, start);
        KIT_OK(ch->setPaused(false));
        // A start in the past is heard from the current clock: with now at 3072 and a start 500
        // frames earlier, the first sound is at 3072.
        const uint64_t heard = std::max(start, now);
        // Renders up to the block holding the start, with blocks to spare. A quarter second at
        // 44.1 kHz is 11025 frames, so 11025 / 256 + 3 = 46 blocks, or 11776 frames.
        KIT_OK(s->stepOutput(static_cast<unsigned>((heard - now) / k.block + 3)));
        EXPECT_EQ(static_cast<long>(heard), FirstNonZero(cap.samples, 2, 0));
        EXPECT_EQ(static_cast<long>(heard), FirstNonZero(cap.samples, 2, 1));
        if (k.seconds == 1.0 / 120)
        {
            EXPECT_NEAR(400.0, static_cast<double>(start - now), 1.0); // 400 less the truncated fraction
        }
    }
}

TEST(AudioKitClock, PausingHoldsAScheduledStartBackByThePausedSpan)
{
    SystemPtr sys = StartSystem();
    FMOD::System* s = sys.get();
    ASSERT_NE(nullptr, s);
    Capture cap;
    cap.Attach(s);
    FMOD::Sound* clip = MemorySound(s, Dc(48000, 48000, 0.25f));
    FMOD::Channel* ch = nullptr;
    KIT_OK(s->playSound(FMOD_CHANNEL_FREE, clip, true, &ch));
    // The clock runs from 0 to 1024 before the pause and to 5120 during it, so the start at 3000
    // goes by in silence. The span is 4096, the start moves to 7096, and the last four blocks
    // reach 9216, enough to hear it.
    const uint64_t start = Clock(s) + 3000;
    SetStart(ch, start);
    KIT_OK(ch->setPaused(false));
    KIT_OK(s->stepOutput(1));
    // The host pauses: the kit's clock keeps counting while the channel is silent.
    const uint64_t pausedAt = Clock(s);
    KIT_OK(ch->setPaused(true));
    KIT_OK(s->stepOutput(4));
    EXPECT_EQ(pausedAt + 4 * 1024, Clock(s));
    EXPECT_EQ(-1, FirstNonZero(cap.samples, 2, 0));
    // On resume the host moves the start by the span it was paused.
    const uint64_t span = Clock(s) - pausedAt;
    unsigned hi = 0, lo = 0;
    KIT_OK(ch->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo));
    EXPECT_EQ(start, (static_cast<uint64_t>(hi) << 32) | lo);
    // Without this move the start would lie in the past on resume, and the clip would play at once
    // instead of after the wait it still had left.
    SetStart(ch, ((static_cast<uint64_t>(hi) << 32) | lo) + span);
    KIT_OK(ch->setPaused(false));
    KIT_OK(s->stepOutput(4));
    EXPECT_EQ(static_cast<long>(start + span), FirstNonZero(cap.samples, 2, 0));
}

TEST(AudioKitClock, EndAndPauseDelaysCutAtTheirSample)
{
    SystemPtr sys = StartSystem();
    FMOD::System* s = sys.get();
    ASSERT_NE(nullptr, s);
    Capture cap;
    cap.Attach(s);
    // The clip loops because 5 blocks are 5120 frames and it has only 4800: silence can then come
    // from the delays alone, not from running out of data.
    FMOD::Sound* clip = MemorySound(s, Dc(48000, 4800, 0.5f), FMOD_LOOP_NORMAL | FMOD_2D);
    FMOD::Channel* ending = nullptr;
    FMOD::Channel* pausing = nullptr;
    Ends ends;
    KIT_OK(s->playSound(FMOD_CHANNEL_FREE, clip, true, &ending));
    KIT_OK(ending->setPan(-1.0f)); // left only
    KIT_OK(ending->setUserData(&ends));
    KIT_OK(ending->setCallback(Ends::Callback));
    KIT_OK(ending->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, 0, 2500));
    KIT_OK(ending->setPaused(false));
    KIT_OK(s->playSound(FMOD_CHANNEL_FREE, clip, true, &pausing));
    KIT_OK(pausing->setPan(1.0f)); // right only
    KIT_OK(pausing->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, 0, 3100));
    KIT_OK(pausing->setPaused(false));
    KIT_OK(s->stepOutput(5));
    // The expected level is read back from the clip, since 0.5 goes through 16-bit samples. The
    // check after it keeps the loop from comparing silence with silence.
    const float v = ReadAll(clip).at(0);
    ASSERT_GT(v, 0.4f);
    // The cut is exact to the frame: on the left, frame 2499 is the last one heard and 2500 is
    // already zero. The hard pans keep the two voices apart, so each side shows one delay.
    for (size_t f = 0; f < cap.samples.size() / 2; ++f)
    {
        ASSERT_EQ(f < 2500 ? v : 0.0f, cap.samples[2 * f]) << "left at " << f;
        ASSERT_EQ(f < 3100 ? v : 0.0f, cap.samples[2 * f + 1]) << "right at " << f;
    }
    EXPECT_EQ(0, ends.count); // the mixer only queues the end
    KIT_OK(s->update());
    EXPECT_EQ(1, ends.count);
    // The two delays leave different states behind: a pause delay leaves the channel paused, while
    // an end delay finishes it.
    bool paused = false;
    KIT_OK(pausing->getPaused(&paused));
    EXPECT_TRUE(paused);
    bool playing = true;
    KIT_OK(ending->isPlaying(&playing));
    EXPECT_FALSE(playing);
}

TEST(AudioKitClock, EndCallbackRunsInUpdateOrInStopExactlyOnce)
{
    enum class How { NaturalEndThenUpdate, StopWhilePlaying, StopAfterEndBeforeUpdate };
    const How hows[] = {How::NaturalEndThenUpdate, How::StopWhilePlaying, How::StopAfterEndBeforeUpdate};
    for (How how : hows)
    {
        SCOPED_TRACE(static_cast<int>(how));
        SystemPtr sys = StartSystem();
    FMOD::System* s = sys.get();
        ASSERT_NE(nullptr, s);
        // At 300 frames the clip ends inside the first block, so two steps are certain to pass its
        // end.
        FMOD::Sound* clip = MemorySound(s, Dc(48000, 300, 0.5f));
        FMOD::Channel* ch = nullptr;
        Ends ends;
        KIT_OK(s->playSound(FMOD_CHANNEL_FREE, clip, false, &ch));
        KIT_OK(ch->setUserData(&ends));
        KIT_OK(ch->setCallback(Ends::Callback));
        switch (how)
        {
            case How::NaturalEndThenUpdate:
                KIT_OK(s->stepOutput(2));
                EXPECT_EQ(0, ends.count);
                KIT_OK(s->update());
                EXPECT_EQ(1, ends.count);
                break;
            case How::StopWhilePlaying:
                KIT_OK(ch->stop());
                EXPECT_EQ(1, ends.count);
                break;
            case How::StopAfterEndBeforeUpdate:
                KIT_OK(s->stepOutput(2));
                // The end has been queued but not delivered. Stop has to deliver it now, and the
                // update below must not deliver it a second time.
                KIT_OK(ch->stop());
                EXPECT_EQ(1, ends.count);
                break;
        }
        // More updates and another block give a leftover queued event the chance to show up as a
        // second count.
        KIT_OK(s->update());
        KIT_OK(s->stepOutput(1));
        KIT_OK(s->update());
        EXPECT_EQ(1, ends.count);
        // Once the channel has ended its handle is stale, and calls through it report an error
        // instead of reaching a reused channel.
        EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, ch->setVolume(0.5f));
    }
}

TEST(AudioKitClock, VoicesReproduceAndResampleTheirClip)
{
    // A ramp, so every frame is distinct.
    std::vector<float> ramp(2000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i % 1000) / 1000.0f;
    struct Case
    {
        int clipRate;
        float pitch; // group pitch on top of the clip's own rate
    };
    const Case cases[] = {{48000, 1.0f}, {24000, 1.0f}, {48000, 0.5f}, {96000, 1.0f}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.clipRate);
        SystemPtr sys = StartSystem();
    FMOD::System* s = sys.get();
        ASSERT_NE(nullptr, s);
        Capture cap;
        cap.Attach(s);
        FMOD::Sound* clip = MemorySound(s, WavBytes(1, 1, k.clipRate, 16, Pcm16(ramp)));
        FMOD::ChannelGroup* group = nullptr;
        KIT_OK(s->createChannelGroup("pitched", &group));
        KIT_OK(group->setPitch(k.pitch));
        FMOD::Channel* ch = nullptr;
        KIT_OK(s->playSound(FMOD_CHANNEL_FREE, clip, true, &ch));
        KIT_OK(ch->setChannelGroup(group));
        KIT_OK(ch->setPaused(false));
        KIT_OK(s->stepOutput(2));
        // Clip frames consumed per output frame: 24000 Hz gives 0.5, 48000 Hz at pitch 0.5 also
        // gives 0.5, and 96000 Hz gives 2.
        const double step = k.clipRate * k.pitch / 48000.0;
        const std::vector<float> decoded = ReadAll(clip);
        for (size_t f = 0; f < 1500; ++f)
        {
            // Output is expected to be a linear blend of the two nearest clip frames. At step 0.5,
            // output frame 3 sits at 1.5, halfway between decoded frames 1 and 2.
            const double at = f * step;
            const size_t i = static_cast<size_t>(at);
            // The last clip frame has no right neighbour to blend with. At step 2 this ends the
            // loop at output frame 1000.
            if (i + 1 >= decoded.size())
                break;
            const double expected = decoded[i] + (decoded[i + 1] - decoded[i]) * (at - i);
            ASSERT_NEAR(expected, cap.samples[2 * f], 1e-5) << "frame " << f;
        }
    }
}
}

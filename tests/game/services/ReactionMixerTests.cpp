// The vibration mixer with its real worker thread: channel choice, periods
// and end overrides, layers, the hum and its fade, combining, reset and
// stop, against a stopwatch the test moves, so every worker step sees the
// time the test chose.  One case drives the worker on the real clock while
// the main thread plays, resets and reads, for ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "Runtime/BaseClasses/BaseObject.h"
#include "game/services/ReactionMixer.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/CollectorBytes.h"

namespace reactionmixertest
{
using namespace Game;
namespace Z = ZeruzEngine;

std::atomic<int64_t> g_NowMs{0};
// Threads that read the clock and have not ended: a thread-local's
// destructor runs as its thread ends, before a join of it returns, so a
// worker that was joined is no longer counted.
std::atomic<int> g_LiveClockThreads{0};
struct ClockThreadMark
{
    ClockThreadMark() { g_LiveClockThreads.fetch_add(1); }
    ~ClockThreadMark() { g_LiveClockThreads.fetch_sub(1); }
};
const std::thread::id g_MainThread = std::this_thread::get_id();
bool IsMainThread()
{
    return std::this_thread::get_id() == g_MainThread;
}
int64_t TestClock()
{
    if (!IsMainThread())
    {
        thread_local ClockThreadMark mark;
        (void)mark;
    }
    return g_NowMs.load(std::memory_order_acquire);
}

struct CountingDevice : ReactionOutputDevice
{
    std::atomic<int32_t> resets{0};
    std::atomic<int32_t> sends{0};
    std::atomic<int32_t> previews{0};
    std::atomic<bool> restart{false};
    void Reset() override { resets.fetch_add(1); }
    void Send() override { sends.fetch_add(1); }
    void SendPreview() override { previews.fetch_add(1); }
    bool WantsPreviewRestart() override { return restart.exchange(false); }
    ZERUZ_CLASS(CountingDevice, ReactionOutputDevice, "Game.dll", "Game", "CountingDevice") {}
};

// A curve through (0, a) and (frames, b) with straight tangents.
Ref<Z::AnimationCurve> Line(float frames, float a, float b)
{
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    float slope = (b - a) / frames;
    c->AddKey(Z::Keyframe(0.0f, a, slope, slope));
    c->AddKey(Z::Keyframe(frames, b, slope, slope));
    return c;
}

Ref<ReactionEntry> Entry(int32_t duration, float amp1, float freq1, float amp2 = 0.0f, float freq2 = 0.0f)
{
    Ref<ReactionEntry> e = rt::New<ReactionEntry>();
    e->m_iDuration = duration;
    e->m_hAmplitude1 = Line(float(duration), amp1, amp1);
    e->m_hFrequency1 = Line(float(duration), freq1, freq1);
    e->m_hAmplitude2 = Line(float(duration), amp2, amp2);
    e->m_hFrequency2 = Line(float(duration), freq2, freq2);
    return e;
}

// Waits until the outputs hold the channels evaluated at the time set
// before the call.  A step publishes what the step before it evaluated, and
// a step already running at the call may have read the old time: the second
// completed step from now read the new time, and the third published it.
void WaitForFreshStep()
{
    int64_t from = ReactionMixer::GetStepCount();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ReactionMixer::GetStepCount() < from + 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(ReactionMixer::GetStepCount(), from + 3) << "the worker stopped stepping";
}

void AdvanceTo(int64_t ms)
{
    g_NowMs.store(ms, std::memory_order_release);
    WaitForFreshStep();
}

Z::Vector4 Mix()
{
    Z::Vector4 m;
    ReactionMixer::GetOutputs(&m, nullptr, nullptr);
    return m;
}

class ReactionMixerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_NowMs.store(0);
        ReactionMixer::SetClock(&TestClock);
        ReactionMixer::SetHum(Z::Vector4());
    }
    void TearDown() override
    {
        ReactionMixer::Stop();
        ReactionMixer::Reset();
        for (int32_t code : ReactionMixer::kLayerCodes)
            ReactionMixer::SetLayerEntry(code, nullptr);
        ReactionMixer::SetHum(Z::Vector4());
        ReactionMixer::s_hDevice = nullptr;
        ReactionMixer::SetClock(nullptr);
        SetIsWorldPlaying(false);
    }
    Ref<CountingDevice> Start(bool preview = false)
    {
        Ref<CountingDevice> d = rt::New<CountingDevice>();
        rt::New<ReactionMixer>(d, preview);
        return d;
    }
};

TEST(ReactionMixerCombine, TheStrongerBandOneLeadsBothBands)
{
    struct Case
    {
        Z::Vector4 p, q, want;
    } cases[] = {
        // Equal amplitudes: the tie goes to the second, the sum is clamped.
        {{1, 100, 0, 0}, {1, 200, 0, 0}, {1, 150, 0, 0}},
        // A silent weak input does not move the strong one's frequency.
        {{0.5f, 100, 0, 0}, {0, 300, 0, 0}, {0.5f, 100, 0, 0}},
        // Half as strong: v is halfway, the frequency a quarter of the way.
        {{0.2f, 100, 0, 0}, {0.4f, 200, 0, 0}, {0.6f, 175, 0, 0}},
        // Band 2 follows band 1's choice: p is weak there though louder in
        // band 2, so the ratio 0.6 / 0.2 clamps to 1 and v is p's frequency.
        {{0.1f, 0, 0.6f, 80}, {0.3f, 0, 0.2f, 40}, {0.4f, 0, 0.8f, 60}},
    };
    for (const Case& c : cases)
    {
        Z::Vector4 got = ReactionMixer::Combine(c.p, c.q);
        EXPECT_NEAR(got.x, c.want.x, 1e-6f);
        EXPECT_NEAR(got.y, c.want.y, 1e-4f);
        EXPECT_NEAR(got.z, c.want.z, 1e-6f);
        EXPECT_NEAR(got.w, c.want.w, 1e-4f);
    }
    EXPECT_EQ(ReactionMixer::AmplitudeRatio(1.0f, 0.0f), 1.0f);
    EXPECT_EQ(ReactionMixer::AmplitudeRatio(0.0f, 0.0f), 0.0f);
}

TEST_F(ReactionMixerTest, NineReactionsInOneFrameDropTheNinth)
{
    Start();
    Ref<ReactionEntry> e[9];
    for (int32_t i = 0; i < 9; ++i)
    {
        e[i] = Entry(30, 0.1f, 100.0f + float(i));
        ReactionMixer::Play(e[i], nullptr, false, 0.0f, 1.0f);
    }
    for (int32_t i = 0; i < ReactionMixer::kChannels; ++i)
    {
        ReactionMixer::ChannelState s = ReactionMixer::GetChannelState(i);
        EXPECT_TRUE(s.active) << i;
        EXPECT_EQ(s.entry, e[i].Get()) << i;
        EXPECT_NE(s.entry, e[8].Get()) << i;
    }
    // Eight channels of 0.1 each, clamped per combination.
    EXPECT_NEAR(Mix().x, 0.8f, 1e-5f);
}

TEST_F(ReactionMixerTest, AnEndOverrideRepeatsThePeriodUntilItsEnd)
{
    Start();
    Ref<ReactionEntry> e = Entry(30, 0.0f, 120.0f);
    e->m_hAmplitude1 = Line(30.0f, 0.0f, 1.0f);
    Ref<ReactionModifier> m = rt::New<ReactionModifier>();
    m->m_iEndOverride = 90;
    ReactionMixer::Play(e, m, false, 0.0f, 0.5f);
    ReactionMixer::ChannelState s = ReactionMixer::GetChannelState(0);
    EXPECT_NEAR(s.end, 1.5f, 1e-6f);
    // 6 frames into each of the three periods: 6 / 30 of the ramp, halved.
    for (int64_t ms : {100, 600, 1100})
    {
        AdvanceTo(ms);
        s = ReactionMixer::GetChannelState(0);
        EXPECT_TRUE(s.active) << ms;
        EXPECT_NEAR(s.output.x, 0.5f * 0.2f, 1e-4f) << ms;
        EXPECT_NEAR(Mix().x, 0.5f * 0.2f, 1e-4f) << ms;
    }
    AdvanceTo(1450);
    EXPECT_NEAR(ReactionMixer::GetChannelState(0).output.x, 0.5f * 0.9f, 1e-4f);
    AdvanceTo(1520);
    s = ReactionMixer::GetChannelState(0);
    EXPECT_FALSE(s.active);
    EXPECT_EQ(s.output.x, 0.0f);
    EXPECT_EQ(Mix().x, 0.0f);

    // Without the override the same reaction ends after one period.
    ReactionMixer::Play(e, nullptr, false, 0.0f, 1.0f);
    AdvanceTo(1520 + 510);
    EXPECT_FALSE(ReactionMixer::GetChannelState(0).active);
}

TEST_F(ReactionMixerTest, TheHumRampsBackInOverAFifteenthOfASecond)
{
    Ref<CountingDevice> d = Start();
    ReactionMixer::SetHum(Z::Vector4(9.0f, 0.4f, 0.2f, 0.3f));
    AdvanceTo(10);
    Z::Vector4 m, a, b;
    ReactionMixer::GetOutputs(&m, &a, &b);
    EXPECT_EQ(m.x, 0.0f);
    EXPECT_EQ(m.y, 0.0f);
    EXPECT_NEAR(m.z, 0.4f, 1e-6f);
    EXPECT_EQ(m.w, 50.0f);
    EXPECT_NEAR(a.z, 0.2f * 0.1f + 0.4f, 1e-6f);
    EXPECT_NEAR(a.w, 52.0f, 1e-5f);
    EXPECT_NEAR(b.z, 0.3f * 0.1f + 0.4f, 1e-6f);
    EXPECT_NEAR(b.w, 53.0f, 1e-5f);
    EXPECT_GT(d->sends.load(), 0);

    // A reaction at band-2 frequency 60 silences the hum while it plays.
    ReactionMixer::Play(Entry(6, 0.0f, 0.0f, 0.5f, 60.0f), nullptr, false, 0.0f, 1.0f);
    AdvanceTo(50);
    ReactionMixer::GetOutputs(&m, &a, &b);
    EXPECT_NEAR(m.z, 0.5f, 1e-6f);
    EXPECT_NEAR(m.w, 60.0f, 1e-4f);
    EXPECT_NEAR(a.z, 0.5f, 1e-6f);
    // It ends after 0.1 s: the step that ends it still mixed it.
    AdvanceTo(120);
    ASSERT_FALSE(ReactionMixer::GetChannelState(0).active);
    // 30 ms of steps bring the ramp to 0.45; 40 ms more to full.
    AdvanceTo(150);
    ReactionMixer::GetOutputs(&m, &a, &b);
    EXPECT_NEAR(m.z, 0.4f * 0.45f, 1e-4f);
    EXPECT_EQ(m.w, 50.0f);
    EXPECT_NEAR(a.z, 0.2f * 0.1f * 0.45f + m.z, 1e-4f);
    AdvanceTo(190);
    EXPECT_NEAR(Mix().z, 0.4f, 1e-6f);
}

TEST_F(ReactionMixerTest, LayerTwentyWinsAndTheLevelPicksThePoint)
{
    Start();
    Ref<ReactionEntry> l20 = Entry(40, 0.0f, 70.0f);
    l20->m_hAmplitude1 = Line(40.0f, 0.0f, 1.0f);
    Ref<ReactionEntry> l18 = Entry(20, 0.7f, 0.0f);
    l18->m_hFrequency1 = Line(20.0f, 0.0f, 20.0f);
    l18->m_fGain1 = 0.5f;
    ReactionMixer::SetLayerEntry(20, l20);
    ReactionMixer::SetLayerEntry(18, l18);
    ReactionMixer::SetLayerEntry(7, l20);
    ReactionMixer::SetLayerLevel(18, 0.5f);
    EXPECT_NEAR(Mix().x, 0.35f, 1e-6f);
    // Layer 18's frequency runs with its time: 0.25 s is 15 of 20 frames.
    AdvanceTo(250);
    EXPECT_NEAR(Mix().y, 15.0f, 1e-3f);
    ReactionMixer::SetLayerLevel(20, 0.25f);
    EXPECT_NEAR(Mix().x, 0.25f, 1e-6f);
    EXPECT_NEAR(Mix().y, 70.0f, 1e-4f);
    ReactionMixer::ClearLayer(20);
    EXPECT_NEAR(Mix().x, 0.35f, 1e-6f);
    // A code without a layer changes nothing.
    ReactionMixer::SetLayerLevel(7, 1.0f);
    EXPECT_NEAR(Mix().x, 0.35f, 1e-6f);
    // Reset turns the layers off but keeps their entries bound.
    ReactionMixer::Reset();
    EXPECT_EQ(Mix().x, 0.0f);
    ReactionMixer::SetLayerLevel(20, 1.0f);
    EXPECT_NEAR(Mix().x, 1.0f, 1e-6f);
}

TEST_F(ReactionMixerTest, ResetSilencesEveryChannelAndStopEndsTheWorkerWithinAStep)
{
    Ref<CountingDevice> d = Start();
    ReactionMixer::Play(Entry(30, 0.5f, 100.0f), nullptr, false, 0.0f, 1.0f);
    ReactionMixer::Play(Entry(30, 0.5f, 100.0f), nullptr, true, 0.0f, 1.0f);
    EXPECT_TRUE(ReactionMixer::GetChannelState(0).active);
    // Started inactive: it holds its entry and stays out of the mix.
    EXPECT_FALSE(ReactionMixer::GetChannelState(1).active);
    EXPECT_NE(ReactionMixer::GetChannelState(1).entry, nullptr);
    ReactionMixer::Reset();
    EXPECT_EQ(d->resets.load(), 1);
    for (int32_t i = 0; i < ReactionMixer::kChannels; ++i)
    {
        ReactionMixer::ChannelState s = ReactionMixer::GetChannelState(i);
        EXPECT_FALSE(s.active);
        EXPECT_EQ(s.entry, nullptr);
        EXPECT_EQ(s.end, 0.0f);
    }
    // Silent: no amplitude in any output.  A worker step may already have
    // published after the reset, with the hum band's fixed frequency beside
    // its zero amplitude, so the frequencies are not asked.
    Z::Vector4 m, a, b;
    ReactionMixer::GetOutputs(&m, &a, &b);
    EXPECT_EQ(m.x + m.z + a.x + a.z + b.x + b.z, 0.0f);

    WaitForFreshStep();
    EXPECT_EQ(g_LiveClockThreads.load(), 1) << "the worker reads the clock";
    int64_t steps = ReactionMixer::GetStepCount();
    ReactionMixer::Stop();
    EXPECT_FALSE(ReactionMixer::IsRunning());
    EXPECT_LE(ReactionMixer::GetStepCount(), steps + 1);
    EXPECT_EQ(d->resets.load(), 2);
    // The worker read the clock while stepping; Stop returned after it ended.
    EXPECT_EQ(g_LiveClockThreads.load(), 0) << "the worker still runs after Stop";
}

TEST_F(ReactionMixerTest, PreviewModePlaysOnChannelZeroAndRestartsOnRequest)
{
    Ref<CountingDevice> d = Start(true);
    Ref<ReactionEntry> a = Entry(6, 0.3f, 100.0f);
    Ref<ReactionEntry> b = Entry(6, 0.6f, 100.0f);
    ReactionMixer::Play(a, nullptr, false, 0.0f, 1.0f);
    ReactionMixer::Play(b, nullptr, false, 0.0f, 1.0f);
    EXPECT_EQ(ReactionMixer::GetChannelState(0).entry, b.Get());
    EXPECT_EQ(ReactionMixer::GetChannelState(1).entry, nullptr);
    AdvanceTo(50);
    EXPECT_NEAR(Mix().x, 0.6f, 1e-6f);
    // No hum in preview mode and no layers.
    ReactionMixer::SetHum(Z::Vector4(0, 0.5f, 0, 0));
    ReactionMixer::SetLayerEntry(20, a);
    ReactionMixer::SetLayerLevel(20, 1.0f);
    AdvanceTo(150);
    EXPECT_FALSE(ReactionMixer::GetChannelState(0).active);
    EXPECT_EQ(Mix().z, 0.0f);
    EXPECT_EQ(Mix().x, 0.0f);
    EXPECT_GT(d->previews.load(), 0);
    d->restart.store(true);
    WaitForFreshStep();
    EXPECT_TRUE(ReactionMixer::GetChannelState(0).active);
}

TEST_F(ReactionMixerTest, AWorkerStepAllocatesNothing)
{
    Start();
    ReactionMixer::SetHum(Z::Vector4(0, 0.2f, 0.1f, 0.1f));
    Ref<ReactionModifier> m = rt::New<ReactionModifier>();
    m->m_iEndOverride = 6000;
    m->m_hEnvelope = Line(60.0f, 1.0f, 0.5f);
    Ref<ReactionEntry> e = Entry(30, 0.5f, 100.0f);
    ReactionMixer::Play(e, m, false, 0.0f, 1.0f);
    ReactionMixer::Play(Entry(30, 0.2f, 300.0f, 0.1f, 40.0f), m, false, 0.0f, 1.0f);
    ReactionMixer::SetLayerEntry(18, Entry(20, 0.1f, 10.0f));
    ReactionMixer::SetLayerLevel(18, 0.5f);
    AdvanceTo(5);
    size_t before = zeruz_test::CollectorAllocatedBytes();
    int64_t steps = ReactionMixer::GetStepCount();
    for (int64_t ms = 10; ms <= 200; ms += 5)
        g_NowMs.store(ms), std::this_thread::sleep_for(std::chrono::milliseconds(2));
    while (ReactionMixer::GetStepCount() < steps + 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    size_t after = zeruz_test::CollectorAllocatedBytes();
    EXPECT_EQ(after, before);
    EXPECT_TRUE(ReactionMixer::GetChannelState(0).active);
}

TEST_F(ReactionMixerTest, MainThreadCallsRaceTheWorkerCleanly)
{
    ReactionMixer::SetClock(nullptr);
    Start();
    Ref<ReactionEntry> e[3] = {Entry(3, 0.4f, 100.0f, 0.2f, 30.0f), Entry(2, 0.9f, 250.0f), Entry(4, 0.1f, 60.0f, 0.3f, 70.0f)};
    ReactionMixer::SetLayerEntry(19, e[2]);
    Ref<ReactionModifier> m = rt::New<ReactionModifier>();
    m->m_iEndOverride = 5;
    int64_t steps = ReactionMixer::GetStepCount();
    for (int32_t i = 0; i < 3000 || ReactionMixer::GetStepCount() < steps + 20; ++i)
    {
        ReactionMixer::Play(e[i % 3], i % 4 == 0 ? m : nullptr, false, 0.0f, 1.0f);
        if (i % 7 == 0)
            ReactionMixer::SetLayerLevel(19, float(i % 5) * 0.25f);
        if (i % 50 == 0)
            ReactionMixer::Reset();
        if (i % 11 == 0)
            ReactionMixer::SetHum(Z::Vector4(0, float(i % 3) * 0.1f, 0.1f, 0.2f));
        Z::Vector4 mix, a, b;
        ReactionMixer::GetOutputs(&mix, &a, &b);
        ASSERT_TRUE(mix.x >= 0.0f && mix.x <= 1.0f) << mix.x;
        ASSERT_TRUE(std::isfinite(mix.y) && std::isfinite(a.w) && std::isfinite(b.z));
        if (i % 100 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ReactionMixer::Stop();
    EXPECT_FALSE(ReactionMixer::IsRunning());
}

TEST_F(ReactionMixerTest, TheTableStartsTriggersAndStopsTheMixer)
{
    Ref<ReactionTable> t = rt::New<ReactionTable>();
    Ref<ReactionEntry> first = Entry(30, 0.25f, 90.0f);
    first->m_iId = 1, first->m_hName = rt::NewString("first"), first->m_iTriggerCode = 5;
    Ref<ReactionEntry> second = Entry(30, 0.75f, 90.0f);
    second->m_iId = 2, second->m_hName = rt::NewString("second"), second->m_iTriggerCode = 5;
    Ref<ReactionEntry> layer = Entry(10, 0.5f, 20.0f);
    layer->m_iId = 3, layer->m_hName = rt::NewString("layer"), layer->m_iTriggerCode = 18;
    for (const Ref<ReactionEntry>& e : {first, second, layer})
        t->m_hEntries->Add(e);
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    t->WriteTable(rt::New<System::IO::BinaryWriter>(out));
    t = rt::New<ReactionTable>();
    t->ReadTable(out->ToArray());
    ASSERT_EQ(t->GetCount(), 3);

    // Before a mixer: nothing to play on, nothing to forward to.
    t->Trigger(5);
    t->SetLayerLevel(18, 1.0f);
    SetIsWorldPlaying(true);
    t->StartMixer(rt::New<ReactionOutputDevice>());
    ASSERT_NE(t->GetMixer().Get(), nullptr);
    // Rumble duration 0: no rumble request, but the first entry of code 5
    // plays on the mixer.
    t->Trigger(5);
    ReactionMixer::ChannelState s = ReactionMixer::GetChannelState(0);
    EXPECT_TRUE(s.active);
    EXPECT_EQ(s.entry, t->GetById(1).Get());
    t->PlayByName(rt::NewString("second"), 0.1f, 0.5f);
    s = ReactionMixer::GetChannelState(1);
    EXPECT_EQ(s.entry, t->GetById(2).Get());
    EXPECT_NEAR(s.output.x, 0.375f, 1e-6f);
    t->PlayByName(rt::NewString("absent"), 0.0f, 1.0f);
    EXPECT_EQ(ReactionMixer::GetChannelState(2).entry, nullptr);
    // The code 18 entry was bound to its layer.
    t->ResetMixer();
    t->SetLayerLevel(18, 0.5f);
    EXPECT_NEAR(Mix().x, 0.5f, 1e-6f);
    t->ClearLayer(18);
    EXPECT_EQ(Mix().x, 0.0f);
    t->StopMixer();
    EXPECT_EQ(t->GetMixer().Get(), nullptr);
    EXPECT_FALSE(ReactionMixer::IsRunning());

    // Not playing: preview mode, no layer bound.
    SetIsWorldPlaying(false);
    for (int32_t code : ReactionMixer::kLayerCodes)
        ReactionMixer::SetLayerEntry(code, nullptr);
    t->StartMixer(nullptr);
    t->Trigger(5);
    t->Trigger(5);
    EXPECT_EQ(ReactionMixer::GetChannelState(1).entry, nullptr);
    t->SetLayerLevel(18, 0.5f);
    EXPECT_EQ(Mix().x, 0.25f);
    t->StopMixer();
}
}  // namespace reactionmixertest

ZERUZ_REGISTER(reactionmixertest::CountingDevice)

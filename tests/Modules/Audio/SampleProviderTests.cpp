// Sample providers: the ring's capacity and overflow, ids, underruns and
// their fades, skipping, speed changes, and a provider played through the
// kit by its channel.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "tests/Modules/Audio/AudioTestSupport.h"
#include "tests/platform/audiokit/KitTestUtil.h"

namespace
{
// The fade table read at a position, computed here from its definition.
float ProviderTestGain(float position)
{
    // Half a cosine wave in 64 steps: 0 at index 0, 0.5 at 32, and 1 from 64 onwards.
    auto t = [](int i) { return i >= 64 ? 1.0f : static_cast<float>(0.5 - 0.5 * std::cos(M_PI * i / 64.0)); };
    // Capped at 63 so that i + 1 stays within the table's end. Position 64 gives i = 63 with a
    // fraction of 1, which is t(64) = 1.
    const int i = std::min(static_cast<int>(position), 63);
    return t(i) + (t(i + 1) - t(i)) * (position - static_cast<float>(i));
}

// Ties a provider's registration and one acquired reference to a scope, so a test that returns
// early through a failed ASSERT still gives both back.
struct ProviderRef
{
    uint32_t id;
    AudioSampleProvider* p;
    // The id member is declared before p and so is initialised first; Acquire depends on that
    // order.
    ProviderRef(uint16_t channels, uint32_t rate) : id(AudioSampleProvider::Create(channels, rate)), p(AudioSampleProvider::Acquire(id)) {}
    ~ProviderRef()
    {
        // The reference goes back before the id is destroyed, while p can still be used.
        p->Release();
        AudioSampleProvider::Destroy(id);
    }
    AudioSampleProvider* operator->() const { return p; }
};

// Each sample's value is its own stream position, so an output sample shows which input frame it
// came from. The counts used here are small enough for a float to hold exactly.
std::vector<float> Counting(size_t from, size_t count)
{
    std::vector<float> v(count);
    for (size_t i = 0; i < count; ++i)
        v[i] = static_cast<float>(from + i);
    return v;
}

// The handlers are plain functions and report through these globals, so a test has to clear them
// before it queues anything.
uint32_t g_ProviderOverflow = 0, g_ProviderAvailableCalls = 0;
void ProviderOverflowHandler(void*, uint32_t, uint32_t frames) { g_ProviderOverflow = frames; }
void ProviderAvailableHandler(void*, uint32_t, uint32_t) { ++g_ProviderAvailableCalls; }
}  // namespace

TEST(AudioSampleProvider, CapacityOverflowNotificationsAndIds)
{
    ProviderRef provider(2, 48000);
    EXPECT_EQ(provider->GetCapacityFrames(), 48000u);
    provider->SetHandlers(&ProviderAvailableHandler, nullptr, &ProviderOverflowHandler, nullptr);
    g_ProviderOverflow = g_ProviderAvailableCalls = 0;
    // Two interleaved channels: 100000 floats make 50000 frames. The queue calls below count
    // frames, not floats.
    const std::vector<float> frames(50000 * 2, 0.25f);
    AudioLogCapture log;
    EXPECT_EQ(provider->QueueSampleFrames(frames.data(), 25000), 25000u);
    EXPECT_EQ(g_ProviderAvailableCalls, 0u);
    // 48000 - 25000 leaves room for 23000 frames. The other 2000 are dropped and reported to the
    // overflow handler; the return value counts only what was accepted.
    EXPECT_EQ(provider->QueueSampleFrames(frames.data(), 25000), 23000u);
    EXPECT_EQ(g_ProviderOverflow, 2000u);
    EXPECT_EQ(g_ProviderAvailableCalls, 1u); // threshold 0: the write that fills the ring
    EXPECT_EQ(log.CountContaining("AudioSampleProvider buffer overflow. 2000 sample frames discarded."), 1u);
    EXPECT_EQ(provider->GetFreeSampleFrameCount(), 0u);
    provider->SetInputEnabled(false);
    EXPECT_EQ(provider->QueueSampleFrames(frames.data(), 10), 0u);
    EXPECT_EQ(provider->QueueSampleFrames(nullptr, 10), 0u);

    // Puts the counter on its last value, so the second Create below has to wrap.
    AudioSampleProvider::SetNextId(0xFFFFFFFFu);
    const uint32_t last = AudioSampleProvider::Create(1, 8000);
    const uint32_t wrapped = AudioSampleProvider::Create(1, 8000);
    EXPECT_EQ(last, 0xFFFFFFFFu);
    // Past 0; an id still in use is passed over.
    EXPECT_EQ(wrapped, provider.id == 1 ? 2u : 1u);
    EXPECT_TRUE(AudioSampleProvider::Destroy(last));
    EXPECT_TRUE(AudioSampleProvider::Destroy(wrapped));
    EXPECT_FALSE(AudioSampleProvider::Destroy(wrapped));
    EXPECT_EQ(AudioSampleProvider::Acquire(wrapped), nullptr);
}

TEST(AudioSampleProvider, UnderrunsFadesAndSkips)
{
    ProviderRef provider(1, 48000);
    // Filled with 7 so that padded silence can be told from samples that were never written.
    std::vector<float> out(512, 7.0f);
    // Without padding an empty ring answers 0 frames; with padding the same request is answered in
    // full with zeros.
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), 512), 0u);
    provider->SetPadWithSilence(true);
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), 512), 512u);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
    provider->SetPadWithSilence(false);

    // First audible block: 64 frames of silence, then a 64-frame fade-in.
    const std::vector<float> ones(1000, 1.0f);
    provider->QueueSampleFrames(ones.data(), 1000);
    // The 64 silent frames are not taken from the ring: 512 - 64 = 448 are, which leaves 1000 -
    // 448 = 552.
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), 512), 512u);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], 0.0f) << i;
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(out[static_cast<size_t>(64 + i)], ProviderTestGain(1.0f + static_cast<float>(i)), 1e-6f) << i;
    EXPECT_EQ(out[200], 1.0f);
    // 552 left: a block that drains the ring fades out its last 64 frames.
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), 512), 512u);
    // 552 - 512 = 40 frames remain, fewer than a full fade. The fade is squeezed into them with
    // steps of 64 / 40 = 1.6 table positions, from 63 down to 63 - 39 * 1.6 = 0.6.
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), 40), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_NEAR(out[static_cast<size_t>(i)], ProviderTestGain(63.0f - static_cast<float>(i) * 64.0f / 40.0f), 1e-6f) << i;

    // Skip: the next block fades out up to 64 frames and drops the rest.
    provider->QueueSampleFrames(ones.data(), 1000);
    provider->ConsumeSampleFrames(out.data(), 512);
    provider->QueueSampleFrames(ones.data(), 300);
    provider->SkipAllQueued();
    // Marks the whole block, so out[64] still being 7 proves that nothing was written after the 64
    // faded frames.
    std::fill(out.begin(), out.end(), 7.0f);
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), 512), 64u);
    EXPECT_NEAR(out[0], ProviderTestGain(63.0f), 1e-6f);
    EXPECT_EQ(out[64], 7.0f);
    EXPECT_EQ(provider->GetAvailableSampleFrameCount(), 0u);
}

TEST(AudioSampleProvider, SpeedZeroTwoAndSlower)
{
    ProviderRef provider(1, 48000);
    std::vector<float> out(1024, 0.0f);
    // A negative speed must not take hold: the warm-up below still reads the ring at speed 1.
    provider->SetSpeed(-1.0f);
    // Warm-up at speed 1 so the speed block is neither faded in nor out.
    const std::vector<float> stream = Counting(0, 136 + 2048 + 100);
    provider->QueueSampleFrames(stream.data(), static_cast<uint32_t>(stream.size()));
    // 64 frames of leading silence plus 136 from the ring, so the next unread sample has the value
    // 136.
    provider->ConsumeSampleFrames(out.data(), 200);
    provider->SetSpeed(0.0f);
    const uint32_t before = provider->GetAvailableSampleFrameCount();
    // Speed 0 takes nothing from the ring, whatever the size of the request.
    provider->ConsumeSampleFrames(out.data(), 1024);
    EXPECT_EQ(provider->GetAvailableSampleFrameCount(), before);

    provider->SetSpeed(2.0f);
    std::fill(out.begin(), out.end(), -1.0f);
    // 1024 frames at speed 2 use up 2048 input frames.
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), 1024), 1024u);
    EXPECT_EQ(provider->GetAvailableSampleFrameCount(), before - 2048);
    // The first draw from state 0 is 12345: joined at 12345 mod (1024 - 96) = 281
    // with a crossfade of 96 frames onto the block's last 743 frames.
    const float h0 = 136.0f;
    EXPECT_EQ(out[0], h0);
    EXPECT_EQ(out[280], h0 + 280);
    const float pos = 63.0f;
    // Frame 281 mixes input 281 with input 281 + 1024 = 1305, the shift that makes the block end
    // on input 2047. The outgoing side is at table position 63 and the incoming one at 1. The
    // tolerance is wider because the samples are in the hundreds and above.
    EXPECT_NEAR(out[281], ProviderTestGain(pos) * (h0 + 281) + ProviderTestGain(64.0f - pos) * (h0 + 1305), 1e-2f);
    EXPECT_EQ(out[281 + 96], h0 + 1305 + 96);
    EXPECT_EQ(out[1023], h0 + 2047);

    // Slower: every sample produced, fewer taken from the ring.
    provider->SetSpeed(0.5f);
    // Joins the 100 spare frames, far more than the 512 that 1024 frames at half speed take.
    const std::vector<float> more = Counting(0, 4000);
    provider->QueueSampleFrames(more.data(), 4000);
    const uint32_t queued = provider->GetAvailableSampleFrameCount();
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), 1024), 1024u);
    EXPECT_EQ(queued - provider->GetAvailableSampleFrameCount(), 512u);
}

TEST(AudioSampleProvider, ChannelPlaysTheProviderThroughTheKit)
{
    AudioManagerFixture fixture(FMOD_OUTPUTTYPE_NOSOUND_STEPPED, false);
    // The rate and block size are set before AwakeFromLoad, ahead of any use of the system.
    fixture.manager->m_SampleRate = 48000;
    fixture.manager->m_DSPBufferSize = 1024;
    fixture.manager->AwakeFromLoad(0);
    kittest::Capture capture;
    capture.Attach(fixture.manager->GetFMODSystem());
    const uint32_t id = AudioSampleProvider::Create(1, 48000);
    // No provider has this id, so no channel is made.
    EXPECT_EQ(AudioSampleProviderChannel::Create(id + 1000), nullptr);
    AudioSampleProviderChannel* channel = AudioSampleProviderChannel::Create(id);
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(channel->GetDSP(), nullptr);
    const std::vector<float> half(4096, 0.5f);
    // Queued before the output is stepped, so the mixed blocks find data in the ring.
    channel->GetProvider()->QueueSampleFrames(half.data(), 4096);
    fixture.manager->Update(0.02f, 0.02f);
    ASSERT_EQ(fixture.manager->GetFMODSystem()->stepOutput(3), FMOD_OK);
    float peak = 0.0f;
    for (float v : capture.samples)
        peak = std::max(peak, std::fabs(v));
    // Well below the queued 0.5, because this checks that sound arrives, not its exact level.
    EXPECT_GT(peak, 0.2f);
    // Closing the kit takes the DSP away but leaves the channel object, which still has to be
    // destroyed, and the provider's id, which is destroyed last.
    fixture.manager->CloseFMOD();
    EXPECT_EQ(channel->GetDSP(), nullptr);
    AudioSampleProviderChannel::Destroy(channel);
    EXPECT_TRUE(AudioSampleProvider::Destroy(id));
}

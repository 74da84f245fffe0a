// The audio manager: its stored settings, their clamps, start-up over the
// host-stepped output, the output fallbacks, restarts and notifications.
#include <gtest/gtest.h>

#include <cstring>

#include "Modules/Audio/Public/AudioErrors.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/Thread.h"
#include "tests/Modules/Audio/AudioTestSupport.h"

TEST(AudioManagerSettings, StreamedRoundTripIsByteExact)
{
    AudioManagerFixture f(FMOD_OUTPUTTYPE_NOSOUND_STEPPED, false);
    AudioManager& m = *f.manager;
    m.m_Volume = 0.25f;
    m.m_RolloffScale = 2.5f;
    m.m_DopplerFactor = 3.0f;
    m.m_DefaultSpeakerMode = 5;
    m.m_SampleRate = 44100;
    m.m_DSPBufferSize = 512;
    m.m_VirtualVoiceCount = 100;
    m.m_RealVoiceCount = 16;
    m.m_SpatializerPlugin = "Spat";
    m.m_AmbisonicDecoderPlugin = "Decoder1";
    m.m_DisableAudio = true;
    m.m_VirtualizeEffects = false;
    m.m_RequestedDSPBufferSize = 256;
    std::vector<uint8_t> bytes;
    WriteObjectToVector(m, bytes, kReadWriteFromSerializedFile);
    // 8 fields of 4 bytes, "Spat" (4+4), "Decoder1" (4+8), two bools aligned to 4, one int.
    ASSERT_EQ(bytes.size(), 32u + 8u + 12u + 4u + 4u);
    float volume = 0;
    std::memcpy(&volume, bytes.data(), 4);
    EXPECT_EQ(volume, 0.25f);
    int32_t requested = 0;
    std::memcpy(&requested, bytes.data() + bytes.size() - 4, 4);
    EXPECT_EQ(requested, 256);

    AudioManager* back = MakeAudioManager();
    ReadObjectFromVector(*back, bytes, kReadWriteFromSerializedFile);
    EXPECT_EQ(back->m_DefaultSpeakerMode, 5);
    EXPECT_STREQ(back->m_AmbisonicDecoderPlugin.c_str(), "Decoder1");
    EXPECT_TRUE(back->m_DisableAudio);
    EXPECT_FALSE(back->m_VirtualizeEffects);
    EXPECT_EQ(back->m_RequestedDSPBufferSize, 256);
    std::vector<uint8_t> again;
    WriteObjectToVector(*back, again, kReadWriteFromSerializedFile);
    EXPECT_EQ(again, bytes);
    DestroySingleObject(back);
}

TEST(AudioManagerSettings, CheckConsistencyClamps)
{
    AudioManagerFixture f(FMOD_OUTPUTTYPE_NOSOUND_STEPPED, false);
    AudioManager& m = *f.manager;
    const struct
    {
        int speaker, rate, real, virt;
        float volume;
        int wantSpeaker, wantRate, wantReal, wantVirt;
        float wantVolume;
    } cases[] = {
        {0, 100000, 0, 5000, -1.0f, 1, 96000, 1, 4095, 0.0f},
        {9, -5, 300, 0, 2.0f, 7, 0, 255, 1, 1.0f},
        {3, 48000, 32, 512, 0.5f, 3, 48000, 32, 512, 0.5f},
    };
    for (const auto& c : cases)
    {
        m.m_DefaultSpeakerMode = c.speaker;
        m.m_SampleRate = c.rate;
        m.m_RealVoiceCount = c.real;
        m.m_VirtualVoiceCount = c.virt;
        m.m_Volume = c.volume;
        m.CheckConsistency();
        EXPECT_EQ(m.m_DefaultSpeakerMode, c.wantSpeaker);
        EXPECT_EQ(m.m_SampleRate, c.wantRate);
        EXPECT_EQ(m.m_RealVoiceCount, c.wantReal);
        EXPECT_EQ(m.m_VirtualVoiceCount, c.wantVirt);
        EXPECT_EQ(m.m_Volume, c.wantVolume);
    }
}

namespace
{
std::string GroupName(FMOD::ChannelGroup* g)
{
    char name[64] = {};
    g->getName(name, sizeof(name));
    return name;
}
FMOD::ChannelGroup* Parent(FMOD::ChannelGroup* g)
{
    FMOD::ChannelGroup* p = nullptr;
    g->getParentGroup(&p);
    return p;
}
uint64_t Clock(FMOD::System* s)
{
    unsigned hi = 0, lo = 0;
    s->getDSPClock(&hi, &lo);
    return (uint64_t(hi) << 32) | lo;
}
}

TEST(AudioManagerStartup, SteppedOutputBuildsTheGroupTreeAndTicks)
{
    AudioManagerFixture f;
    AudioManager& m = *f.manager;
    FMOD::System* system = m.GetFMODSystem();
    ASSERT_NE(system, nullptr);
    ASSERT_NE(m.GetSoundManager(), nullptr);
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_MAX;
    system->getOutput(&output);
    EXPECT_EQ(output, FMOD_OUTPUTTYPE_AUTODETECT);
    EXPECT_EQ(GroupName(m.GetChannelGroup_FX_IgnoreVolume()), "FX_IgnoreVol");
    EXPECT_EQ(GroupName(m.GetChannelGroup_FX_UseVolume()), "FX_UseVol");
    EXPECT_EQ(GroupName(m.GetChannelGroup_NoFX_IgnoreVolume()), "NoFX_IgnoreVol");
    EXPECT_EQ(GroupName(m.GetChannelGroup_NoFX_UseVolume()), "NoFX_UseVol");
    EXPECT_EQ(Parent(m.GetChannelGroup_FX_IgnoreVolume()), m.GetChannelGroup_FMODMaster());
    EXPECT_EQ(Parent(m.GetChannelGroup_FX_UseVolume()), m.GetChannelGroup_FX_IgnoreVolume());
    EXPECT_EQ(Parent(m.GetChannelGroup_NoFX_IgnoreVolume()), m.GetChannelGroup_FMODMaster());
    EXPECT_EQ(Parent(m.GetChannelGroup_NoFX_UseVolume()), m.GetChannelGroup_NoFX_IgnoreVolume());
    FMOD::DSP* head = nullptr;
    ASSERT_EQ(m.GetChannelGroup_FMODMaster()->getDSPHead(&head), FMOD_OK);
    char name[33] = {};
    head->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "MasterDSP");
    EXPECT_EQ(m.m_DSPBufferSize, 1024);

    const uint64_t start = GetHostTimingRecord().dspTick.load();
    ASSERT_EQ(system->stepOutput(5), FMOD_OK);
    EXPECT_EQ(GetHostTimingRecord().dspTick.load(), start + 5120);

    // Only the volume changed: no restart, the clock keeps running.
    const uint64_t clockBefore = Clock(system);
    m.m_Volume = 0.5f;
    m.AwakeFromLoad(0);
    float volume = 0;
    m.GetChannelGroup_FX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 0.5f);
    m.GetChannelGroup_NoFX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 0.5f);
    EXPECT_EQ(Clock(system), clockBefore);
    system->stepOutput(1);
    EXPECT_EQ(Clock(system), clockBefore + 1024);

    // A new voice count restarts the system: the clock starts again.
    m.m_RealVoiceCount = 20;
    m.AwakeFromLoad(0);
    EXPECT_EQ(m.GetActiveConfig().realVoiceCount, 20);
    EXPECT_EQ(Clock(m.GetFMODSystem()), 0u);
    m.GetChannelGroup_FX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 0.5f);
}

// Sounds and channels over the real kit: sharing, streams, loading in the
// background, failed opens, buffered channel parameters and channel ends.
#include <gtest/gtest.h>

#include <limits>

#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Runtime/Threads/Thread.h"
#include "tests/Modules/Audio/AudioTestSupport.h"
#include "tests/support/TempDir.h"

namespace
{
// Gives each test a temporary directory for generated WAV files and a running audio manager whose
// SoundManager is driven by hand. A test makes a StreamedResource, gets a SoundHandle for it and
// creates SoundChannels from that handle. Both are handles to shared instances, which can be
// destroyed while handles remain, leaving those empty. Loading and disposal move on in
// SoundManager's Update, so tests call it, or poll with it, before they check the outcome.
class SoundTest : public ::testing::Test
{
protected:
    zeruz_test::TempDir dir;
    // Declared after dir, so the audio system is torn down first, before the directory that holds
    // its files.
    AudioManagerFixture audio;
    SoundManager& sounds() { return *audio.manager->GetSoundManager(); }

    StreamedResource Resource(const std::string& name, int rate = 22050, int frames = 22050)
    {
        StreamedResource r;
        const std::string bytes = MakeWav(rate, frames);
        r.m_Source = dir.Write(name, bytes).c_str();
        r.m_Size = bytes.size();
        return r;
    }
    // Polls until the sound leaves the loading states.
    void UpdateUntilLoaded(const SoundHandle& h)
    {
        // Validity is tested first in each round, since an update can destroy the instance. The
        // limit of 500 rounds ends the wait without an error, so callers check the load state
        // themselves.
        for (int i = 0; i < 500 && h.IsValid() && (h->GetLoadState() == SoundHandle::kLoadStateLoading || h->GetLoadState() == SoundHandle::kLoadStateLoadingSubSound); ++i)
        {
            sounds().Update();
            Thread::Sleep(0.002);
        }
    }
};
}

TEST_F(SoundTest, SameResourceSharesOneInstanceUntilTheLastHandleGoes)
{
    const StreamedResource r = Resource("a.wav");
    SoundHandle first = sounds().GetHandle(r, -1, FMOD_DEFAULT, 0, 0, false);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(first->GetFrequency(), 22050.0f);
    EXPECT_EQ(first->GetLengthPCM(), 22050u);
    // 22050 frames at 22050 Hz last 1000 ms.
    EXPECT_EQ(first->GetLengthMS(), 1000.0f);
    SoundHandle second = sounds().GetHandle(r, -1, FMOD_DEFAULT, 0, 0, false);
    EXPECT_EQ(second.GetInstance(), first.GetInstance());
    // The mode is part of what makes two requests equal: the same file with another mode gets its
    // own instance.
    SoundHandle otherMode = sounds().GetHandle(r, -1, FMOD_LOOP_NORMAL, 0, 0, false);
    EXPECT_NE(otherMode.GetInstance(), first.GetInstance());
    // Released here so that the update below clears it and the disposed list counts only the
    // shared instance later.
    otherMode.Release();

    first.Release();
    sounds().Update();
    EXPECT_EQ(second->GetLoadState(), SoundHandle::kLoadStateLoaded) << "still held by the second clip";
    EXPECT_TRUE(sounds().m_DisposedSounds.empty());
    second.Release();
    // The last release only queues the instance for disposal; the next update destroys it.
    EXPECT_EQ(sounds().m_DisposedSounds.size(), 1u);
    sounds().Update();
    EXPECT_TRUE(sounds().m_DisposedSounds.empty());
    EXPECT_TRUE(sounds().m_LoadedSounds.empty());
}

TEST_F(SoundTest, StreamsNeverShareAndEachChannelGetsItsOwnSound)
{
    const StreamedResource r = Resource("s.wav");
    SoundHandle a = sounds().GetHandle(r, -1, FMOD_CREATESTREAM, kSoundFlagOnePerChannel, 0, false);
    SoundHandle b = sounds().GetHandle(r, -1, FMOD_CREATESTREAM, kSoundFlagOnePerChannel, 0, false);
    ASSERT_TRUE(a.IsValid() && b.IsValid());
    EXPECT_NE(a.GetInstance(), b.GetInstance());
    // A raw pointer, kept only for comparison, because the handle itself is about to move to
    // another instance.
    SoundHandle::Instance* original = a.GetInstance();
    // The first channel uses the sound the handle already has; only the second needs a new one.
    SoundChannel c1 = a.CreateChannel(true);
    ASSERT_TRUE(c1.IsValid());
    EXPECT_EQ(a.GetInstance(), original);
    SoundChannel c2 = a.CreateChannel(true);
    ASSERT_TRUE(c2.IsValid());
    EXPECT_NE(a.GetInstance(), original) << "the clip's handle moves to the newest sound";
    EXPECT_NE(c1->GetFMODChannel(), c2->GetFMODChannel());
    c1->Stop();
    c2->Stop();
    EXPECT_FALSE(c1.IsValid());
    EXPECT_FALSE(c2.IsValid());
}

TEST_F(SoundTest, ChannelOfALoadingSoundStartsWithItsBufferedValues)
{
    // 44100 frames, two seconds, so the position 1000 set below lies well inside the sound.
    const StreamedResource r = Resource("n.wav", 22050, 44100);
    SoundHandle h = sounds().GetHandle(r, -1, FMOD_NONBLOCKING, 0, 0, false);
    ASSERT_TRUE(h.IsValid());
    // No update has run yet, so the sound still counts as loading, and its length and frequency
    // read as 0.
    EXPECT_EQ(h->GetLoadState(), SoundHandle::kLoadStateLoading);
    EXPECT_EQ(h->GetLengthPCM(), 0u);
    EXPECT_EQ(h->GetLengthMS(), 0.0f);
    EXPECT_EQ(h->GetFrequency(), 0.0f);
    // The channel exists before its sound is ready. It has no kit channel, so setters fill
    // m_Buffer and getters answer from the channel's own state.
    SoundChannel c = h.CreateChannel(true);
    ASSERT_TRUE(c.IsValid());
    EXPECT_EQ(c->GetFMODChannel(), nullptr);
    bool playing = true, isVirtual = false;
    c->isPlaying(&playing);
    c->isVirtual(&isVirtual);
    EXPECT_FALSE(playing);
    EXPECT_TRUE(isVirtual);
    c->SetPositionPCM(1000);
    unsigned position = 0;
    c->GetPositionPCM(&position);
    EXPECT_EQ(position, 1000u);
    c->setPan(-0.5f);
    c->setChannelGroup(audio.manager->GetChannelGroup_FX_UseVolume());
    c->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 4096);
    c->set3DMinMaxDistance(-1.0f, 5.0f);
    EXPECT_EQ(c->m_Buffer.minDist, -1.0f) << "buffered unchanged";
    // Volume and distance attenuation multiply: 0.5 * 0.5 = 0.25 is what the kit must receive.
    c->m_Volume = 0.5f;
    c->m_DistanceAttenuation = 0.5f;
    c->m_Pitch = 2.0f;
    c->UpdateVolume();
    c->UpdatePitch();

    // Finishing the load binds the waiting channel and sends the buffered values to it.
    UpdateUntilLoaded(h);
    ASSERT_EQ(h->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(h->GetLengthPCM(), 44100u);
    FMOD::Channel* fc = c->GetFMODChannel();
    ASSERT_NE(fc, nullptr);
    EXPECT_TRUE(sounds().m_LoadingSounds.empty());
    EXPECT_TRUE(h.GetInstance()->m_PendingChannels.empty());
    // Several of these start at values that differ from the expected ones, so a getter that writes
    // nothing is noticed.
    float pan = 0, volume = 0, frequency = 0, minDist = -2, maxDist = 0;
    bool paused = false;
    unsigned hi = 1, lo = 0;
    FMOD::ChannelGroup* group = nullptr;
    fc->getPan(&pan);
    fc->getVolume(&volume);
    fc->getFrequency(&frequency);
    fc->getPaused(&paused);
    fc->getPosition(&position, FMOD_TIMEUNIT_PCM);
    fc->getChannelGroup(&group);
    fc->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    fc->get3DMinMaxDistance(&minDist, &maxDist);
    EXPECT_EQ(pan, -0.5f);
    EXPECT_EQ(volume, 0.25f);
    EXPECT_EQ(frequency, 44100.0f) << "pitch 2 on a 22050 Hz sound";
    EXPECT_TRUE(paused);
    EXPECT_EQ(position, 1000u);
    EXPECT_EQ(group, audio.manager->GetChannelGroup_FX_UseVolume());
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 4096u);
    // The buffered -1 was raised to 0 on its way to the kit.
    EXPECT_EQ(minDist, 0.0f);
    EXPECT_EQ(maxDist, 5.0f);
    EXPECT_FALSE(c->m_Buffer.anyDirty);

    // Bound: the distances are made usable before they are sent.
    AudioLogCapture log;
    EXPECT_EQ(c->set3DMinMaxDistance(-1.0f, 5.0f), FMOD_OK);
    EXPECT_TRUE(log.lines.empty());
    c->Stop();
    EXPECT_FALSE(c.IsValid()) << "deleted by the end callback the stop raises";
    // The end callback also takes the channel off the sound's list of playing channels.
    EXPECT_TRUE(h.GetInstance()->m_PlayingChannels.empty());
}

TEST_F(SoundTest, AVoiceThatEndedBuffersItsSettersAndALiveOneReportsWhatTheKitRefuses)
{
    const StreamedResource r = Resource("short.wav", 22050, 1500);
    SoundHandle h = sounds().GetHandle(r, -1, FMOD_DEFAULT, 0, 0, false);
    ASSERT_TRUE(h.IsValid());
    SoundChannel c = h.CreateChannel(false);
    ASSERT_TRUE(c.IsValid());
    // Kept to read the kit's own value, not the wrapper's.
    FMOD::Channel* voice = c->GetFMODChannel();
    ASSERT_NE(voice, nullptr);
    {
        // Live: sent at once, nothing left dirty; a value the kit refuses is
        // answered and logged, and not kept for later either.
        AudioLogCapture log;
        EXPECT_EQ(c->setPan(0.25f), FMOD_OK);
        EXPECT_FALSE(c->m_Buffer.panDirty);
        float pan = 0.0f;
        voice->getPan(&pan);
        EXPECT_EQ(pan, 0.25f);
        EXPECT_TRUE(log.lines.empty());
        // NaN passes through to the kit, which refuses it. The error is returned and logged once,
        // and the dirty flag stays clear so the value is not sent again.
        EXPECT_EQ(c->setPan(std::numeric_limits<float>::quiet_NaN()), FMOD_ERR_INVALID_FLOAT);
        EXPECT_FALSE(c->m_Buffer.panDirty);
        EXPECT_EQ(log.lines.size(), 1u);
        // UpdateVolume returns nothing that is checked here, so the second log line is the
        // evidence of the refusal.
        c->m_Volume = std::numeric_limits<float>::infinity();
        c->UpdateVolume();
        EXPECT_EQ(log.lines.size(), 2u);
        // Restored so that the refused infinity does not linger in the channel.
        c->m_Volume = 1.0f;
    }
    // 1500 frames end inside the first blocks; the end event waits for the
    // next update, so the instance still holds its voice.
    ASSERT_EQ(FMOD_OK, audio.manager->GetFMODSystem()->stepOutput(4));
    ASSERT_TRUE(c.IsValid());
    ASSERT_TRUE(c->HasEnded());
    AudioLogCapture log;
    EXPECT_EQ(c->setPan(-0.75f), FMOD_OK);
    EXPECT_TRUE(c->m_Buffer.panDirty);
    EXPECT_TRUE(c->m_Buffer.anyDirty);
    EXPECT_EQ(c->m_Buffer.pan, -0.75f);
    EXPECT_EQ(c->setPan(std::numeric_limits<float>::quiet_NaN()), FMOD_OK) << "buffered, as for an unbound channel";
    c->m_Volume = std::numeric_limits<float>::infinity();
    c->UpdateVolume();
    c->m_Pitch = 2.0f;
    c->UpdatePitch();
    // After the voice has ended nothing reaches the kit, so neither the NaN nor the infinity is
    // refused or logged.
    EXPECT_TRUE(log.lines.empty());
    c->Stop();
}

TEST_F(SoundTest, FailedOpens)
{
    {
        AudioLogCapture log;
        StreamedResource missing;
        missing.m_Source = dir.File("missing.wav").c_str();
        SoundHandle h = sounds().GetHandle(missing, -1, FMOD_DEFAULT, 0, 0, false);
        EXPECT_FALSE(h.IsValid());
        // Stops the test here if there is no line, since the next check indexes the first one.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "Error: Cannot create FMOD::Sound instance for resource " + dir.File("missing.wav") + ", (The file was not found.)");
    }
    // Opened in the background, failing there: no message, disposed at state 4.
    StreamedResource broken;
    const std::string bytes = "RIFF\x10\x00\x00\x00WAVEjunkjunkjunk";
    broken.m_Source = dir.Write("broken.wav", bytes).c_str();
    broken.m_Size = bytes.size();
    AudioLogCapture log;
    SoundHandle h = sounds().GetHandle(broken, -1, FMOD_NONBLOCKING, 0, 0, false);
    ASSERT_TRUE(h.IsValid());
    // Valid only until the update below destroys the instance; after that only the handle may be
    // asked.
    SoundHandle::Instance* instance = h.GetInstance();
    for (int i = 0; i < 500 && instance->m_LoadState == SoundHandle::kLoadStateLoading; ++i)
    {
        // Polls the instance directly. SoundManager's Update would destroy it on failure, and the
        // failed state could no longer be read.
        instance->UpdateLoadState();
        Thread::Sleep(0.002);
    }
    EXPECT_EQ(instance->m_LoadState, SoundHandle::kLoadStateFailed);
    sounds().Update(); // disposes it (already failed: destroyed in the same pass)
    EXPECT_TRUE(sounds().m_LoadingSounds.empty());
    EXPECT_TRUE(sounds().m_DisposedSounds.empty());
    EXPECT_FALSE(h.IsValid()) << "every handle is empty once destroyed";
    // An empty handle yields an empty channel, without a log line.
    EXPECT_FALSE(h.CreateChannel(false).IsValid());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SoundTest, StopOnAnUnboundChannelEmptiesEveryHandle)
{
    // An empty sound handle gives a channel that has nothing to bind to, yet it is still listed by
    // the manager.
    SoundChannel c = SoundChannel::Create(SoundHandle(), false);
    SoundChannel copy = c;
    ASSERT_TRUE(copy.IsValid());
    // The copy shares the instance, so there is one entry and not two.
    EXPECT_EQ(sounds().m_AllChannels.size(), 1u);
    // With no kit channel there is no end callback to wait for: the stop itself deletes the
    // instance and clears both handles.
    c->Stop();
    EXPECT_FALSE(c.IsValid());
    EXPECT_FALSE(copy.IsValid());
    EXPECT_TRUE(sounds().m_AllChannels.empty());
}

TEST_F(SoundTest, DisposingAPlayingSoundStopsItsChannels)
{
    SoundHandle h = sounds().GetHandle(Resource("d.wav"), -1, FMOD_DEFAULT, 0, 0, false);
    SoundChannel c = h.CreateChannel(false);
    ASSERT_TRUE(c.IsValid());
    // Needed because Dispose empties the handle at once.
    SoundHandle::Instance* instance = h.GetInstance();
    // Disposes the sound directly while a handle and a playing channel still refer to it.
    instance->Dispose();
    EXPECT_FALSE(h.IsValid());
    // The channel's handle is checked after a system update, once the end of its voice has been
    // handled.
    audio.manager->GetFMODSystem()->update();
    EXPECT_FALSE(c.IsValid());
    // Destroys what is queued now, without a full SoundManager update.
    sounds().FlushDisposedSounds();
    EXPECT_TRUE(sounds().m_DisposedSounds.empty());
    AudioLogCapture log;
    EXPECT_FALSE(h.CreateChannel(false).IsValid());
}

// Clips, sources, the music clock and listeners over a real kit system on
// the host-stepped output at 48 kHz, with the mix captured at the master.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioClipLegacy.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/NativePlugins/NativePluginCallbacks.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Audio/AudioTestSupport.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"
#include "tests/platform/audiokit/KitTestUtil.h"
#include "tests/support/TempDir.h"

namespace
{
// Sample positions in the tests follow from this rate and the block size: a DSP time in seconds
// times 48000 is a clock value, so half a second is clock 24000. Changing either constant
// invalidates the literal positions expected further down, such as 3472 or 2048.
constexpr int kRate = 48000;
// One Step(1) mixes this many frames, about 21.3 ms at 48 kHz, and moves the DSP clock by the same
// amount. Clock values reached by stepping from 0 are therefore multiples of 1024.
constexpr unsigned kBlock = 1024;

// A started manager at 48 kHz, a capture of the mix, clips in a temporary
// folder that is the file system's current folder.
struct SourceRig
{
    // Declared first so that it is destroyed last: members go in reverse order, and the destructor
    // body has put the previous current folder back and deleted the clips by the time the
    // temporary folder goes.
    zeruz_test::TempDir dir;
    AudioManagerFixture fixture{FMOD_OUTPUTTYPE_NOSOUND_STEPPED, false};
    kittest::Capture capture;
    std::vector<GameObject*> objects;
    std::vector<AudioClip*> clips;
    core::string previousFolder;

    // The order matters. The current folder is switched before clips are written under relative
    // names, the rate and block size are set before AwakeFromLoad starts the output with them, and
    // the capture needs the FMOD system that exists only after that. The capture is attached
    // before a single block is stepped, so frame 0 of the capture is DSP clock 0.
    SourceRig()
    {
        previousFolder = GetFileSystem()->SetCurrentDirectory(dir.Path().c_str());
        fixture.manager->m_SampleRate = kRate;
        fixture.manager->m_DSPBufferSize = kBlock;
        fixture.manager->AwakeFromLoad(0);
        capture.Attach(fixture.manager->GetFMODSystem());
    }
    // Tears down from users to owners: game objects with their sources, then the sources on no
    // object, then the clips those sources refer to, and the manager last, since the earlier steps
    // still need its sound system. A test that destroys a clip itself must take it out of the
    // clips list first, or it would be destroyed twice here.
    ~SourceRig()
    {
        for (GameObject* go : objects)
            DestroyObject(go);
        for (AudioSource* s : detached)
            DestroySingleObject(s);
        for (AudioClip* clip : clips)
            DestroySingleObject(clip);
        fixture.Destroy();
        GetFileSystem()->SetCurrentDirectory(previousFolder.c_str());
    }
    AudioManager& Manager() { return *fixture.manager; }
    // The assertion returns from this helper only, not from the calling test; it still marks the
    // test as failed.
    void Step(unsigned blocks) { ASSERT_EQ(FMOD_OK, Manager().GetFMODSystem()->stepOutput(blocks)); }
    // Play and PlayScheduled leave the source queued in m_ScheduledSources, and the manager's
    // update takes that queue. Tests therefore call this between starting a source and stepping
    // the output; a step alone would mix silence.
    void Update() { Manager().Update(0.02f, 0.02f); }
    // A mono 16-bit clip whose samples are given; written as NAME.
    AudioClip* Clip(const std::string& name, const std::vector<float>& samples, int rate = kRate)
    {
        // Encodes the samples as a mono 16-bit WAV in the rig's folder and then builds an
        // AudioClip by hand around it. The fields an import would have filled must agree with the
        // file: 4800 samples at 48000 Hz give a length of 0.1 s. Writing the same name twice
        // replaces the file with the new bytes.
        dir.Write(name, kittest::WavBytes(1, 1, rate, 16, kittest::Pcm16(samples)));
        // The file is read back only for its byte count, which becomes the size of the clip's
        // resource window. That count includes the WAV header, not just the sample data.
        const std::string bytes = zeruz_test::ReadFile(dir.File(name));
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        clip->m_Resource.m_Source = name.c_str();
        clip->m_Resource.m_Size = bytes.size();
        clip->m_Frequency = rate;
        clip->m_Channels = 1;
        clip->m_BitsPerSample = 16;
        clip->m_Length = static_cast<float>(samples.size()) / static_cast<float>(rate);
        clips.push_back(clip);
        return clip;
    }
    // Only the very first sample is non-zero, so the first non-zero frame in the capture is
    // exactly the frame at which the voice started. The 4799 zeros after it keep the voice alive
    // for 0.1 s.
    AudioClip* Impulse() { return Clip("impulse.wav", [] { std::vector<float> v(4800, 0.0f); v[0] = 0.9f; return v; }()); }
    // The game object owns the source component and the rig owns the game object, so callers must
    // not destroy the returned source.
    AudioSource* Source(AudioClip* clip, const char* name = "Source")
    {
        GameObject* go = CreateGameObjectWithComponents(name, {"Transform", "AudioSource"});
        objects.push_back(go);
        AudioSource* source = go->QueryComponent<AudioSource>();
        source->SetClip(clip);
        return source;
    }
    // Steps until the clock reads at least the given value (whole blocks).
    void StepToClock(uint64_t clock)
    {
        while (Manager().GetDSPClock() < clock)
            Step(1);
    }
    // Looks at the left channel of the interleaved stereo capture and gives a frame index, or -1
    // when nothing was heard. While the capture has not been cleared and the output has not
    // restarted, that index is also the DSP clock at which the sound began.
    long FirstSound() const { return kittest::FirstNonZero(capture.samples, 2, 0); }
    // A source on no game object: what reading stored data fills in.
    AudioSource* Detached()
    {
        // Produced directly and not through a game object, so no object's destruction reaches it;
        // the detached list exists for the rig's destructor to free it.
        auto* s = static_cast<AudioSource*>(Object::Produce(TypeOf<AudioSource>(), TypeOf<AudioSource>(), 0, kMemBaseObject, kCreateObjectDefault));
        detached.push_back(s);
        return s;
    }
    std::vector<AudioSource*> detached;
};
}

TEST(AudioDSPClock, ScheduledStartsLandOnTheComputedSample)
{
    // Clock value when the DSP time is read, and the first mixed sample.
    struct Case { uint64_t clock; long first; } cases[] = {{3072, 3472}, {26624, 26624 + 399}};
    for (const Case& c : cases)
    {
        // A fresh rig for each case starts the clock and the capture at 0 again, so a sound from
        // an earlier case cannot be taken for the first one of this case.
        SourceRig rig;
        AudioSource* source = rig.Source(rig.Impulse());
        rig.StepToClock(c.clock);
        ASSERT_EQ(rig.Manager().GetDSPClock(), c.clock);
        // 1/120 s is 400 samples. From clock 3072 the sum times the rate gives 3472. From 26624
        // the double arithmetic lands just under 27024 and is truncated, so the start is 27023,
        // which is 399 samples on. The expected values pin this truncation, and rounding to
        // nearest would break the second case.
        source->PlayScheduled(rig.Manager().GetDSPTime() + 1.0 / 120.0);
        EXPECT_TRUE(source->IsPlaying());
        rig.Update();
        rig.Step(2);
        EXPECT_EQ(rig.FirstSound(), c.first) << "clock " << c.clock;
    }
}

TEST(AudioDSPClock, ImmediateDelayedRepeatedAndCancelledStarts)
{
    {
        // 0 and a time in the past both start at the next audio update.
        for (double t : {0.0, -5.0})
        {
            SourceRig rig;
            AudioSource* source = rig.Source(rig.Impulse());
            // Moves the clock to 2048 before the request, so a start at the next mixed block shows
            // up as frame 2048 and differs from a start at clock 0.
            rig.Step(2);
            source->PlayScheduled(t);
            rig.Update();
            rig.Step(1);
            EXPECT_EQ(rig.FirstSound(), 2048) << t;
        }
    }
    {
        SourceRig rig;
        AudioLogCapture log;
        AudioSource* source = rig.Source(rig.Impulse());
        rig.Step(1);
        // The delay is counted at a fixed 44100 Hz whatever the output rate is: 44100 samples are
        // one second, which is 48000 output frames. With the clock at 1024 the sound begins at
        // 49024, well inside the 50 blocks (51200 frames) stepped afterwards.
        source->PlayWithSampleDelay(44100);
        EXPECT_EQ(log.CountContaining("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!"), 1u);
        rig.Update();
        rig.Step(50);
        EXPECT_EQ(rig.FirstSound(), 1024 + 48000);
    }
    {
        SourceRig rig;
        AudioSource* source = rig.Source(rig.Impulse());
        source->PlayScheduled(1.0);
        // The second request replaces the first while both are still waiting for an update: the
        // sound comes at 0.5 s, frame 24000.
        source->PlayScheduled(0.5);
        rig.Update();
        rig.Step(50);
        EXPECT_EQ(rig.FirstSound(), 24000);
    }
    {
        SourceRig rig;
        AudioSource* source = rig.Source(rig.Impulse());
        source->Play();
        // Stopping before any update has to take the source out of the queue again. Otherwise the
        // next update would start a source that the caller has already stopped.
        source->Stop(true);
        rig.Update();
        rig.Step(10);
        EXPECT_EQ(rig.FirstSound(), -1);
        EXPECT_FALSE(source->IsPlaying());
        EXPECT_TRUE(rig.Manager().m_ScheduledSources.empty());
    }
}

TEST(AudioDSPClock, PausesAreLeftOutOfTheDSPTime)
{
    SourceRig rig;
    AudioManager& m = rig.Manager();
    AudioSource* source = rig.Source(rig.Impulse());
    // Ten blocks put the clock at 10240, so the start asked for half a second later lies near
    // clock 34240, well beyond the moment at which the pause begins.
    rig.Step(10);
    // Scheduled before the pause for 0.5 s after the clock it was read at.
    const double readAt = m.GetDSPTime();
    source->PlayScheduled(readAt + 0.5);
    rig.Update();
    // Repeats the conversion a scheduled start goes through, truncation included, so that the
    // comparison below can be exact to the sample.
    const uint64_t scheduledClock = static_cast<uint64_t>((readAt + 0.5) * kRate);
    m.SetPaused(true);
    const double frozen = m.GetDSPTime();
    const uint64_t pauseStart = m.GetDSPClock();
    rig.Step(47); // about 1 s
    EXPECT_EQ(m.GetDSPTime(), frozen);
    // The DSP clock runs on during a pause while the DSP time stands still. This span, 47 blocks
    // or 48128 frames, is what the waiting start has to be moved by; the sound then comes at
    // scheduledClock plus the span.
    const uint64_t firstSpan = m.GetDSPClock() - pauseStart;
    m.SetPaused(false);
    EXPECT_EQ(m.GetDSPTime(), frozen);
    rig.Step(60);
    EXPECT_EQ(rig.FirstSound(), static_cast<long>(scheduledClock + firstSpan));

    // Two whole pauses of exactly 1 s and 2 s (the block divides neither, so
    // the clock is compared, not the block count).
    SourceRig exact;
    AudioManager& e = exact.Manager();
    // A clock of 0 marks "no pause" in the bookkeeping: start after it.
    exact.Step(1);
    for (uint64_t seconds : {1, 2})
    {
        e.SetApplicationPaused(true);
        const uint64_t start = e.GetDSPClock();
        // One second is 46.875 blocks and two seconds are 93.75, so the pauses really last 47
        // blocks (48128 frames) and 94 blocks (96256 frames). Hence the bounds below: at least the
        // asked span, and less than one block more.
        exact.StepToClock(start + seconds * kRate);
        const uint64_t spanned = e.GetDSPClock() - start;
        e.SetApplicationPaused(false);
        EXPECT_GE(spanned, seconds * kRate);
        EXPECT_LT(spanned, seconds * kRate + kBlock);
    }
    // The time is the clock minus all the ticks spent paused, divided by the rate. Both pauses
    // must have been added up in m_PausedDSPTicks; if the second replaced the first, the value
    // would be about one second too high.
    const double expected = static_cast<double>(e.GetDSPClock() - e.m_PausedDSPTicks) / kRate;
    EXPECT_DOUBLE_EQ(e.GetDSPTime(), expected);
    // The two pauses overshoot 3 s by 128 + 256 = 384 frames, or 8 ms, which is inside the two
    // blocks (about 43 ms) allowed here.
    EXPECT_NEAR(e.GetDSPTime(), static_cast<double>(e.GetDSPClock()) / kRate - 3.0, static_cast<double>(2 * kBlock) / kRate);
}

TEST(AudioDSPClock, ScheduledEndsStopTheVoiceInsideABlock)
{
    // A looping constant clip started at clock 2048 and ended by DSP time:
    // the voice sounds to the sample before the end's clock (the time times
    // the rate, truncated as for a start), also when a pause moves the end
    // by the paused span: the manager's, the source's own, or the source's
    // own inside the manager's, counted once; a time of 0 clears the end.
    enum Pause { kNone, kManager, kOwn, kBoth };
    // An end 1500 samples after clock 2048 is clock 3548, which is 476 samples into the second
    // block of sound, so stopping on a block boundary would not pass. The 1500.5 case shows that
    // the half sample is dropped, and the 0.0 case stands for a cleared end.
    struct Case { double after; int pauseBlocks; Pause by; } cases[] = {
        {1500.0 / kRate, 0, kNone},
        {1500.0 / kRate, 5, kManager},
        {1500.0 / kRate, 5, kOwn},
        {1500.0 / kRate, 5, kBoth},
        {1500.5 / kRate, 0, kNone},
        {0.0, 0, kNone},
    };
    for (const Case& c : cases)
    {
        SourceRig rig;
        // The clip is shorter than the 1500 samples to be heard and is looped, so only the
        // scheduled end can stop the voice. Each sample is non-zero, which makes counting audible
        // frames the same as counting played ones.
        AudioSource* source = rig.Source(rig.Clip("flat.wav", std::vector<float>(700, 0.25f)));
        source->SetLoop(true);
        rig.Step(2);
        const double now = rig.Manager().GetDSPTime();
        source->PlayScheduled(now);
        source->SetScheduledEndTime(c.after > 0.0 ? now + c.after : 0.0);
        rig.Update();
        // One block plays before any pause, so the pause cuts into a voice that is already
        // sounding, with 476 of the 1500 samples still to come.
        rig.Step(1);
        uint64_t paused = 0;
        if (c.pauseBlocks > 0)
        {
            // Each pause spans the same blocks; the manager's inside the
            // source's own leaves a block of the own pause at either side.
            const uint64_t from = rig.Manager().GetDSPClock();
            const unsigned blocks = static_cast<unsigned>(c.pauseBlocks);
            // The update after each change lets the manager's pause state and the source meet as
            // they would in a running frame before further blocks are mixed.
            auto manager = [&](bool on) {
                rig.Manager().SetPaused(on);
                rig.Update();
            };
            if (c.by == kManager)
            {
                manager(true);
                rig.Step(blocks);
                manager(false);
            }
            else
            {
                source->Pause();
                if (c.by == kBoth)
                {
                    // One block of the source's own pause, then three with the manager paused as
                    // well, then one more of the own pause: five in all. If the overlapping blocks
                    // were counted twice, the end would be 3072 samples late.
                    rig.Step(1);
                    manager(true);
                    rig.Step(blocks - 2);
                    manager(false);
                    rig.Step(1);
                }
                else
                    rig.Step(blocks);
                source->UnPause();
            }
            // Measured on the clock, which counts the paused blocks too: five blocks give 5120
            // frames, whichever side did the pausing.
            paused = rig.Manager().GetDSPClock() - from;
            rig.Update();
        }
        rig.Step(4);
        // Two measures are taken because either alone could mislead. The count shows how much was
        // heard with the silent gap left out, while the last position shows where on the clock the
        // voice stopped.
        long sounding = 0, last = -1;
        for (size_t i = 0; i < rig.capture.samples.size() / 2; ++i)
            if (rig.capture.samples[i * 2] != 0.0f)
                ++sounding, last = static_cast<long>(i);
        EXPECT_EQ(rig.FirstSound(), 2048) << c.pauseBlocks;
        if (c.after == 0.0)
        {
            EXPECT_TRUE(source->IsPlaying());
            EXPECT_EQ(last + 1, static_cast<long>(rig.capture.samples.size() / 2)) << "no end: still sounding";
            continue;
        }
        // The end clock is truncated after the sum is formed, so rounding in the double can cost
        // one sample; that is why 1499 and 1500 are both accepted, while the capture must match
        // the computed value exactly.
        const long heard = static_cast<long>(static_cast<uint64_t>((now + c.after) * kRate)) - 2048;
        EXPECT_GE(heard, 1499);
        EXPECT_LE(heard, 1500);
        EXPECT_EQ(sounding, heard) << c.pauseBlocks << " by " << c.by;
        // With 1500 samples heard and a pause of 5120 frames, the sound ends at frame 2048 + 1500
        // + 5120 = 8668.
        EXPECT_EQ(last + 1, 2048 + heard + static_cast<long>(paused)) << c.pauseBlocks << " by " << c.by;
        EXPECT_FALSE(source->IsPlaying());
    }
}

TEST(AudioDSPClock, RestartWhilePausedKeepsTheTimeContinuous)
{
    SourceRig rig;
    AudioManager& m = rig.Manager();
    // Thirty blocks give clock 30720 and time 0.64 s. The clock must be well above zero here, so
    // that its restart on resume can be told from a clock that simply went on.
    rig.Step(30);
    m.SetApplicationPaused(true);
    const double paused = m.GetDSPTime();
    rig.Step(5);
    // The no-sound fallback is restarted on resume: its clock starts again at 0.
    m.m_IsEmulatedOutput = true;
    m.SetApplicationPaused(false);
    EXPECT_FALSE(m.m_IsEmulatedOutput);
    // The clock has fallen back while the time reads as it did when paused, so the bookkeeping has
    // to make up for the ticks lost in the restart. Without that, the DSP time would jump
    // backwards and scheduled times would lie too far ahead.
    EXPECT_LT(m.GetDSPClock(), 30u * kBlock);
    EXPECT_DOUBLE_EQ(m.GetDSPTime(), paused);
    ASSERT_EQ(FMOD_OK, m.GetFMODSystem()->stepOutput(4));
    // Four blocks after the resume the time has moved by 4096 / 48000 s, about 0.085 s, so the
    // correction holds while the new clock runs and not just at the moment of resuming.
    EXPECT_DOUBLE_EQ(m.GetDSPTime(), paused + 4.0 * kBlock / kRate);
}

TEST(AudioSourcePlayback, TimeFollowsTheChannelAndEdgeCasesHold)
{
    SourceRig rig;
    AudioClip* clip = rig.Clip("tone.wav", std::vector<float>(kRate * 2, 0.25f));
    AudioSource* source = rig.Source(clip);
    // Five seconds lie past the end of this two-second clip. With no voice yet, the time in
    // seconds reads 0, while the sample position keeps the 240000 that was asked for. It is set
    // back to 0 below so that playback starts at the beginning.
    source->SetTime(5.0f);
    EXPECT_EQ(source->GetTime(), 0.0f);
    EXPECT_EQ(source->GetTimeSamples(), 5u * kRate);
    source->SetTimeSamples(0);
    source->Play();
    rig.Update();
    // Ten blocks in total are 10240 samples of a 96000-sample clip, so the voice cannot reach its
    // end during these reads.
    for (unsigned n : {3u, 7u})
    {
        rig.Step(n);
        unsigned position = 0;
        ASSERT_EQ(FMOD_OK, source->m_Channel->GetPositionPCM(&position));
        EXPECT_GT(position, 0u);
        EXPECT_EQ(source->GetTime(), static_cast<float>(position) / kRate);
    }
    // Play on a paused channel resumes it where it was.
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    const unsigned before = source->GetTimeSamples();
    rig.Step(3);
    EXPECT_EQ(source->GetTimeSamples(), before);
    // The instance is kept to show that Play on a paused source goes on with the same voice. A new
    // voice would have another instance and would start again instead of being exactly one block
    // further.
    SoundChannelInstance* channel = source->m_Channel.GetInstance();
    source->Play();
    EXPECT_EQ(source->m_Channel.GetInstance(), channel);
    rig.Step(1);
    EXPECT_EQ(source->GetTimeSamples(), before + kBlock);

    AudioLogCapture log;
    source->SetPitch(-1.0f);
    EXPECT_EQ(source->m_Pitch, -1.0f);
    // Non-finite values are refused with a message and the previous pitch stays, so -1 has to
    // survive both calls.
    source->SetPitch(std::numeric_limits<float>::infinity());
    source->SetPitch(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(source->m_Pitch, -1.0f);
    EXPECT_TRUE(log.Contains("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"));
    EXPECT_TRUE(log.Contains("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"));
    // The same negative pitch that was taken above is refused once the clip is compressed and
    // streamed. The pitch is first set to 1, so that the kept value can be told from the refused
    // one.
    clip->m_CompressionFormat = 1;
    clip->m_LoadType = SampleClip::kLoadTypeStreaming;
    source->SetPitch(1.0f);
    source->SetPitch(-1.0f);
    EXPECT_EQ(source->m_Pitch, 1.0f);
    EXPECT_TRUE(log.Contains("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored!"));
}

TEST(AudioSourcePlayback, AClipPlayedToItsEndIsLeftAloneUntilItsEndEvent)
{
    // The mixer ends the voice inside a block; its end event only runs at the
    // next kit update, after the sources' frame update has already run.
    for (bool spatial : {false, true})
    {
        SourceRig rig;
        AudioSource* source = rig.Source(rig.Clip("short.wav", std::vector<float>(1500, 0.25f)));
        if (spatial)
        {
            // A single key of value 1 makes the source fully 3D at any distance. It is set as a
            // curve, so the update has to evaluate it each frame, even in the frames after the
            // voice has ended.
            AnimationCurve blend;
            blend.AddKey(Keyframe(0.0f, 1.0f));
            source->SetCustomCurve(AudioSource::kCurveSpatialBlend, blend);
        }
        source->Play();
        rig.Update();
        rig.Step(1);
        ASSERT_TRUE(source->IsPlaying());
        AudioLogCapture log;
        // The first block took 1024 of the 1500 samples, which leaves 476 for this one. The voice
        // has ended, but no manager update has run since, so the channel instance is still
        // attached.
        rig.Step(1); // 1500 samples end inside the second block
        EXPECT_FALSE(source->IsPlaying());
        ASSERT_NE(source->m_Channel.GetInstance(), nullptr) << "end event not yet delivered";
        // Script calls in that window read and act as on a stopped source.
        auto touch = [&] {
            // Returns the two positions so that the reads before the end event can be compared
            // with those after it. The setters must find the ended voice and leave it alone, since
            // a call on its dead FMOD channel would fail and be logged.
            source->SetPitch(0.5f);
            source->SetLoop(false);
            source->Pause();
            source->UnPause();
            return std::make_pair(source->GetTime(), source->GetTimeSamples());
        };
        const auto beforeEvent = touch();
        for (int frame = 0; frame < 3; ++frame)
        {
            // The source is updated before the manager on purpose: in the first round it still
            // holds the ended voice, and only the manager's update that follows delivers the end
            // event. The empty log below shows that no step touched the dead channel.
            source->Update();
            rig.Update();
            rig.Step(1);
        }
        EXPECT_EQ(log.lines, std::vector<std::string>{}) << "spatial " << spatial;
        EXPECT_EQ(source->m_Channel.GetInstance(), nullptr) << "the end event released the channel";
        EXPECT_FALSE(source->IsPlaying());
        EXPECT_EQ(beforeEvent, touch());
        source->SetPitch(1.0f);
        // The whole clip was heard, then silence.
        EXPECT_EQ(kittest::FirstNonZero(rig.capture.samples, 2, 0), 0);
        long last = -1;
        for (size_t i = 0; i < rig.capture.samples.size() / 2; ++i)
            if (rig.capture.samples[i * 2] != 0.0f)
                last = static_cast<long>(i);
        // Frames count from 0, so a last audible frame of 1499 means that all 1500 samples were
        // played, with neither a cut at the block boundary nor a repeat.
        EXPECT_EQ(last, 1499) << "spatial " << spatial;
    }
}

// A clip streamed from its resource lets its stream go when the voice that
// played it ends, and opens a fresh one at its next play; a clip held in
// memory keeps its sound for every play.
TEST(AudioSourcePlayback, AStreamedClipGivesItsStreamBackWhenItsVoiceEnds)
{
    for (int loadType : {SampleClip::kLoadTypeStreaming, SampleClip::kLoadTypeCompressedInMemory})
    {
        SCOPED_TRACE(loadType);
        const bool streamed = loadType == SampleClip::kLoadTypeStreaming;
        SourceRig rig;
        // 0.6 s: long enough to stay a stream (a shorter one is held in memory).
        AudioClip* clip = rig.Clip("stream.wav", std::vector<float>(28800, 0.25f));
        clip->m_LoadType = loadType;
        // Checks that the premise of the case holds before playing. If the streaming clip were
        // opened as a sample in memory, the expectations about giving the stream back would say
        // nothing.
        ASSERT_EQ((clip->GetSoundMode() & FMOD_CREATESTREAM) != 0, streamed);
        AudioSource* source = rig.Source(clip);
        auto playToTheEnd = [&] {
            // Clearing the capture makes frame 0 the first frame mixed after this call, so both
            // plays can be checked with the same numbers.
            rig.capture.samples.clear();
            source->Play();
            rig.Update();
            // 28800 samples end inside the 29th block; the end event follows.
            for (int frame = 0; frame < 32; ++frame)
            {
                // Follows the order of a real frame: mix, update the source, then update the
                // manager, which delivers end events. 28800 / 1024 is 28.125, so 32 rounds leave a
                // few spare for the event to arrive.
                rig.Step(1);
                source->Update();
                rig.Update();
            }
        };
        auto heardFrames = [&] {
            size_t n = 0;
            for (size_t i = 0; i < rig.capture.samples.size() / 2; ++i)
                n += rig.capture.samples[i * 2] != 0.0f;
            return n;
        };
        playToTheEnd();
        ASSERT_EQ(source->m_Channel.GetInstance(), nullptr) << "the voice ended";
        EXPECT_EQ(heardFrames(), 28800u) << "the whole clip was heard";
        EXPECT_EQ(clip->m_Sound.IsValid(), !streamed);
        // An invalid handle on the clip alone would not show that the sound was closed. The
        // manager's list of loaded sounds must shrink as well, or each play would leave one more
        // open stream behind.
        EXPECT_EQ(rig.Manager().GetSoundManager()->m_LoadedSounds.size(), streamed ? 0u : 1u) << "a given-back stream is closed";

        // The next play opens the stream again and is heard from its start.
        playToTheEnd();
        EXPECT_EQ(kittest::FirstNonZero(rig.capture.samples, 2, 0), 0);
        EXPECT_EQ(heardFrames(), 28800u);
        EXPECT_EQ(clip->m_Sound.IsValid(), !streamed);
    }
}

TEST(AudioSource3D, CacheValuesFollowTheirTables)
{
    SourceRig rig;
    AudioSource* source = rig.Source(rig.Impulse());
    // The levels are in hundredths of a decibel. A mix of 0.5 gives 20 * log10(0.5) = -6.02 dB, or
    // -602; 1.1 reaches +10 dB, or 1000; and 0 gives the floor of -10000, since a logarithm of
    // zero has no value.
    struct Mix { float mix; int level; } mixes[] = {{1.1f, 1000}, {0.5f, -602}, {0.0f, -10000}};
    for (const Mix& m : mixes)
    {
        source->SetReverbZoneMix(m.mix);
        source->UpdateCache();
        EXPECT_EQ(source->cache.reverbLevel, m.level) << m.mix;
    }
    AnimationCurve spread;
    spread.AddKey(Keyframe(0.0f, 0.25f));
    source->SetCustomCurve(AudioSource::kCurveSpread, spread);
    source->UpdateCache();
    // The spread curve holds a fraction of a full circle, and the cache holds degrees: 0.25 * 360
    // = 90.
    EXPECT_FLOAT_EQ(source->cache.spread, 90.0f);

    // Moving away from the listener at 34 units/s, fully 3D.
    GameObject* ears = CreateGameObjectWithComponents("Ears", {"Transform", "AudioListener"});
    rig.objects.push_back(ears);
    source->SetSpatialBlend(1.0f);
    Transform* t = source->GetGameObject().QueryComponent<Transform>();
    t->SetLocalPosition(Vector3f(0, 0, 10));
    // An inverse delta of 2 means that half a second lies between two cache updates. The first
    // update records z = 10 and the second sees z = 27, so 17 units in 0.5 s are 34 units/s. The
    // expected pitch fits a sound speed of 340: 1 - 34 / 340 = 0.9.
    rig.Manager().SetInvDeltaTime(1.0f / 0.5f);
    source->UpdateCache();
    t->SetLocalPosition(Vector3f(0, 0, 27));
    source->UpdateCache();
    EXPECT_FLOAT_EQ(source->cache.dopplerPitch, 0.9f);
    EXPECT_FLOAT_EQ(source->cache.distance, 27.0f);
}

// Each update sends what changed to the playing voice, and a new voice gets
// everything, unchanged values included.
TEST(AudioSource3D, UpdatesReachThePlayingVoice)
{
    SourceRig rig;
    AudioSource* source = rig.Source(rig.Impulse());
    source->SetLoop(true);
    // The instance is tested before it is used, so the lambda gives null for a source with no
    // voice instead of going through an empty channel.
    auto voice = [&] { return source->m_Channel.GetInstance() ? source->m_Channel->GetFMODChannel() : nullptr; };
    auto expectVoice = [&](float spread, float minDistance, bool mute) {
        FMOD::Channel* c = voice();
        ASSERT_NE(c, nullptr);
        // The starting values are ones the voice should not report, and muted starts as the
        // opposite of what is expected, so a getter that wrote nothing would make the checks fail.
        float angle = -1, lo = -1, hi = -1;
        bool muted = !mute;
        ASSERT_EQ(FMOD_OK, c->get3DSpread(&angle));
        ASSERT_EQ(FMOD_OK, c->get3DMinMaxDistance(&lo, &hi));
        ASSERT_EQ(FMOD_OK, c->getMute(&muted));
        EXPECT_FLOAT_EQ(angle, spread);
        EXPECT_FLOAT_EQ(lo, minDistance);
        EXPECT_EQ(muted, mute);
    };
    AnimationCurve spread;
    spread.AddKey(Keyframe(0.0f, 0.25f));
    source->SetCustomCurve(AudioSource::kCurveSpread, spread);
    source->m_MinDistance = 2.0f;
    source->Play();
    rig.Update();
    rig.Step(1);
    expectVoice(90.0f, 2.0f, false);

    // The old key is removed first because the new one has the same time. With one key left the
    // curve is constant again, now 0.5 * 360 = 180 degrees.
    spread.RemoveKey(0);
    spread.AddKey(Keyframe(0.0f, 0.5f));
    source->SetCustomCurve(AudioSource::kCurveSpread, spread);
    source->m_MinDistance = 3.0f;
    source->m_Mute = true;
    rig.Update();
    expectVoice(180.0f, 3.0f, true);

    // The new voice differs from the old one's last state only in its mute flag. If just the
    // changes since the last update were sent, spread and minimum distance would stay at FMOD's
    // defaults, so the 180 and 3 expected below show that a new voice gets the full set.
    source->Stop(true);
    source->m_Mute = false;
    source->Play();
    rig.Update();
    rig.Step(1);
    expectVoice(180.0f, 3.0f, false);
}

TEST(AudioListener, VelocityActiveListenerAndLowPassCutoff)
{
    SourceRig rig;
    GameObject* first = CreateGameObjectWithComponents("First", {"Transform", "AudioListener"});
    GameObject* second = CreateGameObjectWithComponents("Second", {"Transform", "AudioListener", "AudioLowPassFilter"});
    rig.objects.push_back(first);
    rig.objects.push_back(second);
    AudioListener* a = first->QueryComponent<AudioListener>();
    AudioListener* b = second->QueryComponent<AudioListener>();
    // Both listeners are enabled and the one created last is active. The end of the test depends
    // on the first one still being registered behind it.
    EXPECT_EQ(rig.Manager().GetActiveListener(), static_cast<AudioRegisteredObject*>(b));
    rig.Manager().SetInvDeltaTime(1.0f / 0.02f);
    // One unit in 0.02 s is a speed of 50, worked out from the position at the previous attribute
    // update.
    second->QueryComponent<Transform>()->SetLocalPosition(Vector3f(1, 0, 0));
    b->UpdateAttributes();
    EXPECT_FLOAT_EQ(Magnitude(b->m_Velocity), 50.0f);
    // Effects wanting listener data without their own get the active listener's.
    EXPECT_FLOAT_EQ(rig.Manager().m_DefaultSpatializerData.listenermatrix[12], -1.0f);

    AudioLowPassFilter* filter = second->QueryComponent<AudioLowPassFilter>();
    filter->m_LowpassLevelCustomCurve.m_Curve.clear();
    // The listener's filter reads this curve at its start, where the value is 0.5. The curve is
    // mapped onto a cutoff between 10 and 22000 Hz: 10 + 0.5 * 21990 = 11005.
    filter->m_LowpassLevelCustomCurve.AddKey(Keyframe(0.0f, 0.5f));
    filter->m_LowpassLevelCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
    b->UpdateAttributes();
    ASSERT_NE(filter->GetDSP(), nullptr);
    float cutoff = 0;
    ASSERT_EQ(FMOD_OK, filter->GetDSP()->getParameter(0, &cutoff, nullptr, 0));
    EXPECT_FLOAT_EQ(cutoff, 11005.0f);

    // With the active listener disabled, the other registered one has to take over at once,
    // without waiting for an update.
    b->SetEnabled(false);
    EXPECT_EQ(rig.Manager().GetActiveListener(), static_cast<AudioRegisteredObject*>(a));
}

// A listener or source on a body (or under one) follows the fixed steps from
// the first one, even when it comes before any frame; one on no body follows
// the frames, and a mode once decided stays.
TEST(AudioListener, OnABodyTheFirstFixedStepAlreadyMovesTheListener)
{
    SourceRig rig;
    GameObject* body = CreateGameObjectWithComponents("Body", {"Transform", "Rigidbody"});
    GameObject* ears = CreateGameObjectWithComponents("Ears", {"Transform", "AudioListener"});
    GameObject* free = CreateGameObjectWithComponents("Free", {"Transform", "AudioSource"});
    GameObject* carried = CreateGameObjectWithComponents("Carried", {"Transform", "Rigidbody", "AudioSource"});
    // The child stands before its parent, so the rig destroys the ears while the body still
    // exists.
    for (GameObject* go : {ears, free, carried, body})
        rig.objects.push_back(go);
    ears->QueryComponent<Transform>()->SetParent(body->QueryComponent<Transform>());
    AudioListener* listener = ears->QueryComponent<AudioListener>();
    AudioSource* freeSource = free->QueryComponent<AudioSource>();
    AudioSource* carriedSource = carried->QueryComponent<AudioSource>();
    freeSource->SetClip(rig.Impulse());
    carriedSource->SetClip(rig.Impulse());
    freeSource->Play();
    carriedSource->Play();
    ASSERT_EQ(rig.Manager().GetActiveListener(), static_cast<AudioRegisteredObject*>(listener));
    Transform* t = body->QueryComponent<Transform>();

    t->SetLocalPosition(Vector3f(2, 0, 0));
    // The first call of any kind for these objects, so this is where their mode is decided: 1
    // follows the fixed steps and 2 follows the frames. The listener has no Rigidbody of its own
    // and gets mode 1 through its parent.
    rig.Manager().FixedUpdate();
    EXPECT_FLOAT_EQ(listener->m_Position.x, 2.0f);
    EXPECT_EQ(listener->m_UpdateMode, 1u);
    EXPECT_EQ(carriedSource->m_UpdateMode, 1u);
    EXPECT_EQ(freeSource->m_UpdateMode, 2u);

    // Frames leave the listener on the body alone; the next fixed step moves it.
    t->SetLocalPosition(Vector3f(5, 0, 0));
    // Besides leaving the listener alone, this is the free source's first frame. It caches a
    // distance of 2, from the origin to the listener's last known position, which the check
    // further down relies on.
    rig.Update();
    EXPECT_FLOAT_EQ(listener->m_Position.x, 2.0f);
    rig.Manager().FixedUpdate();
    EXPECT_FLOAT_EQ(listener->m_Position.x, 5.0f);

    // The playing source on no body is placed by frames only (its first frame
    // saw the listener at 2).
    rig.Step(1);
    free->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, 7));
    rig.Manager().FixedUpdate();
    EXPECT_FLOAT_EQ(freeSource->cache.distance, 2.0f);
    rig.Update();
    // The listener now stands at x = 5 and the source at z = 7, so the distance is sqrt(25 + 49) =
    // sqrt(74). Until this frame the cache still held 2, though both had moved.
    EXPECT_FLOAT_EQ(freeSource->cache.distance, std::sqrt(74.0f));
}

TEST(AudioLowPassFilter, CutoffReadsBackThroughTheMapping)
{
    SourceRig rig;
    GameObject* go = CreateGameObjectWithComponents("Filter", {"Transform", "AudioLowPassFilter"});
    rig.objects.push_back(go);
    AudioLowPassFilter* f = go->QueryComponent<AudioLowPassFilter>();
    f->Reset();
    // The curve stores a fraction and the cutoff is 10 + fraction * 21990. The default reads as
    // 5007.73 because it corresponds to 5000 / 22000 = 0.22727 under that mapping.
    // SetCutoffFrequency inverts the mapping exactly, so 5000 set below reads back as 5000.
    EXPECT_NEAR(f->GetCutoffFrequency(), 5007.73f, 0.01f);
    struct Case { float set, read; } cases[] = {{5, 10}, {30000, 22000}, {5000, 5000}};
    for (const Case& c : cases)
    {
        // Values outside 10 to 22000 are brought to the nearest limit before they are stored, so 5
        // reads back as 10 and 30000 as 22000.
        f->SetCutoffFrequency(c.set);
        EXPECT_NEAR(f->GetCutoffFrequency(), c.read, 0.01f) << c.set;
    }
    f->SetCutoffFrequency(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(f->m_LowpassLevelCustomCurve.GetKeyCount(), 0) << "a key that is not a number is removed";
    // The NaN left the curve without keys, so a valid cutoff is stored again before the resonance
    // and bypass checks go on.
    f->SetCutoffFrequency(5000);
    f->m_LowpassResonanceQ = 20;
    f->CheckConsistency();
    EXPECT_EQ(f->m_LowpassResonanceQ, 10.0f);
    // Disabled: the unit stays, bypassed.
    ASSERT_NE(f->GetDSP(), nullptr);
    f->SetEnabled(false);
    bool bypass = false;
    ASSERT_EQ(FMOD_OK, f->GetDSP()->getBypass(&bypass));
    EXPECT_TRUE(bypass);
}

TEST(AudioClipModes, ModesAndSampleCounts)
{
    SourceRig rig;
    AudioClip* clip = rig.Clip("mode.wav", std::vector<float>(16, 0.0f));
    // The cases show which settings override others. A six-channel compressed clip gets the mode
    // of a streamed one although it asks for memory, and a 0.3 s clip set to streaming gets the
    // mode of one held in memory. Loading in the background adds a single flag, the difference
    // between 0x252 and 0x10252.
    struct Case { int channels; float length; int loadType; int format; bool background; unsigned mode; } cases[] = {
        {2, 10.0f, SampleClip::kLoadTypeStreaming, 1, false, 0xD2},
        {2, 10.0f, SampleClip::kLoadTypeCompressedInMemory, 1, true, 0x10252},
        {1, 0.3f, SampleClip::kLoadTypeStreaming, 0, false, 0x252},
        {6, 10.0f, SampleClip::kLoadTypeCompressedInMemory, 1, false, 0xD2},
        {6, 10.0f, SampleClip::kLoadTypeCompressedInMemory, 0, false, 0x252},
    };
    for (const Case& c : cases)
    {
        clip->m_Channels = c.channels;
        clip->m_Length = c.length;
        clip->m_LoadType = c.loadType;
        clip->m_CompressionFormat = c.format;
        clip->m_LoadInBackground = c.background;
        EXPECT_EQ(clip->GetSoundMode(), c.mode) << c.channels << " " << c.length;
    }
    // The count is length times frequency. One third has no exact float, and the product still has
    // to come out as 16000 and not 15999.
    struct Count { float length; int rate; unsigned samples; } counts[] = {{2.5f, 44100, 110250}, {1.0f / 3.0f, 48000, 16000}};
    for (const Count& c : counts)
    {
        clip->m_Length = c.length;
        clip->m_Frequency = c.rate;
        EXPECT_EQ(clip->GetSampleCount(), c.samples);
    }
}

TEST(AudioClipLoading, ModifiedClipsFollowLoadAndUnload)
{
    SourceRig rig;
    AudioClip* clip = rig.Impulse();
    SoundManager& sounds = *rig.Manager().GetSoundManager();
    // The list of modified clips holds those whose load state differs from what their preload
    // setting gives. Loading a clip that is not preloaded puts it on the list, and unloading it
    // takes it off again.
    clip->m_PreloadAudioData = false;
    clip->LoadAudioData();
    EXPECT_EQ(clip->GetScriptLoadState(), 2);
    EXPECT_TRUE(clip->m_ModifiedNode.GetList() == &sounds.m_ModifiedClips);
    clip->UnloadAudioData();
    EXPECT_FALSE(clip->m_ModifiedNode.IsInList());
    EXPECT_EQ(clip->GetScriptLoadState(), 0);
    // The clip is already unloaded here. With preloading now on, being unloaded is itself the
    // deviation, so the same call that took it off the list before now puts it on.
    clip->m_PreloadAudioData = true;
    clip->UnloadAudioData();
    EXPECT_TRUE(clip->m_ModifiedNode.IsInList());
}

TEST(AudioClipLoading, BadResourcesAreRefusedAndPlayNothing)
{
    SourceRig rig;
    rig.dir.Write("outside.wav", kittest::WavBytes(1, 1, kRate, 16, kittest::Pcm16(std::vector<float>(480, 0.5f))));
    // Paths that leave the bundle, a window past the file's end, a truncated file.
    struct Case { const char* path; uint64_t offset, size; } cases[] = {
        {"../outside.wav", 0, 0}, {"", 0, 0}, {"impulse.wav", 64, 1 << 20}, {"short.wav", 0, 0}};
    // Called for its side effect: impulse.wav has to exist before its bytes can be read and cut
    // down to the 30 that make up short.wav, too few to hold a whole WAV header.
    rig.Impulse();
    const std::string full = zeruz_test::ReadFile(rig.dir.File("impulse.wav"));
    rig.dir.Write("short.wav", full.substr(0, 30));
    const std::string absolute = rig.dir.File("outside.wav");
    // The absolute path is known only at run time, so it replaces the placeholder of the second
    // case here. The string must outlive the loop, because the case keeps just a pointer to it.
    cases[1].path = absolute.c_str();
    for (const Case& c : cases)
    {
        AudioLogCapture log;
        AudioClip* clip = rig.Impulse();
        clip->m_Resource.m_Source = c.path;
        // The third case names a valid file but a window of 1 MiB from byte 64, far more than the
        // roughly 9.6 KB file holds. Only the window's check against the file size can refuse it.
        clip->m_Resource.m_Offset = c.offset;
        if (c.size)
            clip->m_Resource.m_Size = c.size;
        else
            clip->m_Resource.m_Size = 0;
        AudioSource* source = rig.Source(clip);
        source->Play();
        rig.Update();
        EXPECT_TRUE(log.Contains(std::string("Error: Cannot create FMOD::Sound instance for resource ") + c.path)) << c.path;
        EXPECT_FALSE(source->m_Channel.IsValid()) << c.path;
    }
    // Steps once after all the cases, with the four sources still alive, so the silence checked
    // below covers each of them.
    rig.Step(4);
    EXPECT_EQ(rig.FirstSound(), -1);
}

TEST(AudioSourceData, VersionFourRoundTripsAndOldVersionsConvert)
{
    SourceRig rig;
    AudioSource* source = rig.Source(rig.Impulse());
    source->Reset();
    source->m_Volume = 0.5f;
    source->m_MaxDistance = 50.0f;
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*source, bytes, kReadWriteFromSerializedFile);
    // Behaviour (12 + 4), two references, the flags and numbers to offset 84,
    // then four curves of 4 + 28 x keys + 12 bytes (2, 1, 1, 1 keys).
    EXPECT_EQ(bytes.size(), 84u + (16 + 56) + 3 * (16 + 28));
    // Read from the raw bytes and not through the reader, so that a change of field order is
    // noticed even if writer and reader change together. The whole object is 84 + 72 + 3 * 44 =
    // 288 bytes.
    float volume = 0;
    std::memcpy(&volume, bytes.data() + 44, 4);
    EXPECT_EQ(volume, 0.5f);
    // Reads into a source on no game object and writes it out again. Equal bytes mean that the
    // stored references and curves survived as well, including a clip and a game object that this
    // source was not set up with directly.
    AudioSource* back = rig.Detached();
    ReadObjectFromVector(*back, bytes, kReadWriteFromSerializedFile);
    std::vector<uint8_t> again;
    WriteObjectToVector(*back, again, kReadWriteFromSerializedFile);
    EXPECT_EQ(again, bytes);
}

namespace
{
// Old sources stored only the clip, play-on-awake, volume bounds and a
// rolloff factor.
struct VersionOneSource
{
    PPtr<AudioClip> clip;
    bool playOnAwake = true;
    float volume = 1, pitch = 1, minVolume = 0, maxVolume = 1, rolloff = 1;
    bool loop = false;
    // The same function yields both the type tree and the written bytes, so the two cannot
    // disagree about order or names. The alignment after each bool pads the stream, so the field
    // that follows starts on an aligned offset.
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(clip, "m_audioClip");
        t.Transfer(playOnAwake, "m_PlayOnAwake");
        t.Align();
        t.Transfer(volume, "m_Volume");
        t.Transfer(pitch, "m_Pitch");
        t.Transfer(minVolume, "m_MinVolume");
        t.Transfer(maxVolume, "m_MaxVolume");
        t.Transfer(rolloff, "m_RolloffFactor");
        t.Transfer(loop, "Loop");
        t.Align();
    }
};

// Reads a source the tolerant way: the tree describes how the bytes are laid out, and the reader
// fits them to what the source's transfer asks for. The cache works on the given vector, so bytes
// and tree must both live until the call returns.
void SafeReadSource(AudioSource& source, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemBaseObject);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    source.VirtualRedirectTransfer(reader);
}
}

TEST(AudioSourceData, OlderVersionsConvertOnRead)
{
    SourceRig rig;
    // Version 2: custom curves over absolute distances.
    AudioSource* old = rig.Detached();
    old->Reset();
    old->m_MaxDistance = 50.0f;
    old->rolloffCustomCurve.m_Curve.clear();
    // The keys are at distances 25 and 50 with a maximum of 50. The conversion divides by that
    // maximum, so the first key must come back at 25 / 50 = 0.5.
    old->rolloffCustomCurve.AddKey(Keyframe(25.0f, 0.5f));
    old->rolloffCustomCurve.AddKey(Keyframe(50.0f, 0.0f));
    TypeTree tree;
    GenerateTypeTree(*old, tree, 0);
    // The bytes are written by the current code, and only the version on the tree's root node is
    // set back. That is enough to send the reader through the conversion for version 2.
    tree.Nodes()[0].m_Version = 2;
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*old, bytes);
    AudioSource* read = rig.Detached();
    SafeReadSource(*read, tree, bytes);
    ASSERT_EQ(read->rolloffCustomCurve.GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(read->rolloffCustomCurve.GetKey(0).time, 0.5f);
    EXPECT_TRUE(read->m_LoadedFromOldVersion);

    // Version 1: a rolloff curve built from the volume bounds.
    VersionOneSource v1;
    TypeTree tree1;
    serializetest::GenerateStructTree(v1, tree1, "AudioSource");
    tree1.Nodes()[0].m_Version = 1;
    const std::vector<uint8_t> bytes1 = serializetest::WriteStruct(v1);
    AudioSource* first = rig.Detached();
    // With volume bounds 0 and 1 and a rolloff factor of 1, the curve falls as one over the
    // distance: it starts at 1, the maximum volume, and the key at 409.6 has the value 1 / 409.6,
    // about 0.0024. The key times here are distances up to 500, not fractions of the maximum.
    SafeReadSource(*first, tree1, bytes1);
    EXPECT_EQ(first->rolloffMode, AudioSource::kRolloffCustom);
    const AnimationCurve& c = first->rolloffCustomCurve;
    ASSERT_GE(c.GetKeyCount(), 3);
    EXPECT_EQ(c.GetKey(0).time, 0.0f);
    EXPECT_EQ(c.GetKey(0).value, 1.0f);
    EXPECT_EQ(c.GetKey(c.GetKeyCount() - 1).time, 500.0f);
    EXPECT_NEAR(c.GetKey(c.GetKeyCount() - 2).time, 409.6f, 1e-3f);
    EXPECT_NEAR(c.GetKey(c.GetKeyCount() - 2).value, 1.0f / 409.6f, 1e-6f);
}

TEST(AudioModuleInterface, CreatedOnceFillsAndClearsItsLoopSteps)
{
    AudioLoopStepFunction fixed = nullptr, update = nullptr, video = nullptr;
    AudioModuleHost host;
    // The host hands over the addresses of its own function pointers. Creating the module writes
    // the loop steps into them and destroying it sets them back to null, so these locals must
    // outlive the module.
    host.fixedUpdateSlot = &fixed;
    host.updateSlot = &update;
    host.videoTexturesSlot = &video;
    bool playing = false;
    // The host's callback is a lambda without captures, so the flag is reached through a static
    // pointer. It points at a local and is valid only while this test runs.
    static bool* s_Playing = nullptr;
    s_Playing = &playing;
    host.isWorldPlaying = [] { return *s_Playing; };
    host.deltaTime = [] { return 0.02f; };
    SetAudioModuleHost(host);
    DestroyAudioModule(); // before creation: nothing
    EXPECT_EQ(GetAudioModuleInterface(), nullptr);
    CreateAudioModule();
    IAudio* audio = GetAudioModuleInterface();
    ASSERT_NE(audio, nullptr);
    // A second creation must keep the existing instance, since callers may already hold its
    // pointer.
    CreateAudioModule();
    EXPECT_EQ(GetAudioModuleInterface(), audio);
    ASSERT_TRUE(fixed && update && video);
    // Without a manager the forwards answer their neutral values.
    EXPECT_EQ(audio->GetDSPClock(), 0u);
    EXPECT_TRUE(audio->IsAudioDisabled());
    EXPECT_EQ(audio->GetNumOutputDrivers(), 0);
    {
        SourceRig rig;
        EXPECT_EQ(audio->GetOutputSampleRate(), kRate);
        EXPECT_EQ(audio->GetDSPBufferSize(), kBlock);
        AudioSource* source = rig.Source(rig.Impulse());
        source->Play();
        // Not playing: the fixed step does nothing, the frame's update runs
        // (and takes the queued start).
        fixed();
        EXPECT_FALSE(rig.Manager().m_ScheduledSources.empty());
        update();
        EXPECT_TRUE(rig.Manager().m_ScheduledSources.empty());
        // The inverse of the host's delta time: 1 / 0.02 = 50. It shows that the update step
        // really asked the host for the time.
        EXPECT_FLOAT_EQ(rig.Manager().GetInvDeltaTime(), 50.0f);
        audio->SetApplicationPaused(true);
        EXPECT_TRUE(rig.Manager().m_IsApplicationPaused);
        audio->SetApplicationPaused(false);
        FMOD_GUID guid = {};
        guid.Data1 = 7;
        audio->SetPreferredOutputDevice(&guid);
        EXPECT_EQ(rig.Manager().m_PreferredDeviceGUID.Data1, 7u);
        // A null pointer clears the preferred device, which resets the stored GUID to zeros
        // instead of keeping the last choice.
        audio->SetPreferredOutputDevice(nullptr);
        EXPECT_EQ(rig.Manager().m_PreferredDeviceGUID.Data1, 0u);
        EXPECT_TRUE(audio->IsSupportedAudioFileType("OGG"));
        EXPECT_FALSE(audio->IsSupportedAudioFileType("mp3"));
    }
    DestroyAudioModule();
    EXPECT_EQ(GetAudioModuleInterface(), nullptr);
    EXPECT_TRUE(!fixed && !update && !video);
    // Puts an empty host in place, so the module code keeps no pointers to this test's locals
    // after it returns.
    SetAudioModuleHost(AudioModuleHost());
}

namespace
{
// A download held in memory; the test moves its progress by hand and counts
// every call the clip code makes on it.
class MemoryStream final : public IWWWStream
{
public:
    explicit MemoryStream(std::string data) : bytes(std::move(data)) {}
    // Only the count changes; reaching zero frees nothing, because the tests keep the stream on
    // the stack. A clip or open file must therefore let go of it before it leaves scope.
    void Retain() override { ++calls, ++refs; }
    void Release() override { ++calls, --refs; }
    // The comma operator counts the call and then yields the value, here and in the getters below.
    bool IsDownloadStopped() const override { return ++calls, stopped; }
    // A download whose size is unknown is not done, even if all its bytes have arrived. Tests can
    // thus hold a clip in the waiting state just by not calling Complete.
    bool IsDone() const override { return ++calls, sizeKnown && downloaded == bytes.size(); }
    void Lock() override { ++calls, mutex.lock(); }
    void Unlock() override { ++calls, mutex.unlock(); }
    const uint8_t* GetData() const override { return ++calls, reinterpret_cast<const uint8_t*>(bytes.data()); }
    size_t GetDownloadedBytes() const override { return ++calls, downloaded; }
    float GetProgress() const override { return ++calls, bytes.empty() ? 0.0f : static_cast<float>(downloaded) / bytes.size(); }
    bool HasTotalSize() const override { return ++calls, sizeKnown; }
    size_t GetTotalSize() const override { return ++calls, sizeKnown ? bytes.size() : 0; }
    bool HeadersDone() const override { return ++calls, sizeKnown; }
    // Sets the fields directly and takes neither the lock nor a count, so using it does not
    // disturb tests that check for zero calls.
    void Complete() { sizeKnown = true, downloaded = bytes.size(); }

    std::string bytes;
    size_t downloaded = 0;
    bool sizeKnown = false, stopped = false;
    // Starts at 1 for the test's own reference. Tests check for 1 again at the end to show that
    // the clip and the sound gave back what they took.
    int refs = 1;
    mutable int calls = 0;
    std::mutex mutex;
};

// The sine starts at exactly 0, so the first audible frame of a tone comes after its start. Tests
// that play it therefore check only that something was heard, not at which frame.
std::string ToneBytes(int rate, int frames)
{
    std::vector<float> v(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        v[static_cast<size_t>(i)] = 0.5f * std::sin(i * 0.05f);
    return kittest::WavBytes(1, 1, rate, 16, kittest::Pcm16(v));
}
}

TEST(AudioClipLegacy, TypesFromExtensionsAndURLs)
{
    // The pairs cover upper case, a dot in the host name that must not count as an extension, and
    // an unknown extension, which gives 0. Having a type does not mean that a clip can be made:
    // mp3 maps to 13 and is still reported as unsupported.
    struct Url { const char* url; int type; } urls[] = {
        {"http://host/music/Song.OGG", 14}, {"http://host/a/b.mp3", 13}, {"http://host.name/path", 0}, {"x.xm", 21}, {"x.aac", 0}};
    for (const Url& u : urls)
        EXPECT_EQ(GetAudioTypeFromExtension(AudioURLExtension(u.url).c_str()), u.type) << u.url;
    EXPECT_FALSE(IsSupportedAudioExtension("mp3"));
    EXPECT_TRUE(IsSupportedAudioExtension("OGG"));

    SourceRig rig;
    AudioLogCapture log;
    MemoryStream stream(ToneBytes(kRate, 4800));
    IAudio* audio = nullptr;
    CreateAudioModule();
    audio = GetAudioModuleInterface();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->CreateAudioClipFromStream(&stream, "http://host.name/path", false, false, 0), nullptr);
    EXPECT_TRUE(log.Contains("Unable to determine the audio type from the URL (http://host.name/path). Please specify the type."));
    EXPECT_EQ(audio->CreateAudioClipFromStream(&stream, "http://host/song.xm", true, false, 0), nullptr);
    EXPECT_TRUE(log.Contains("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play."));
    EXPECT_EQ(stream.refs, 1); // refused clips keep no reference

    // Without playing while downloading: accepted, ready once the download is.
    AudioClip* clip = audio->CreateAudioClipFromStream(&stream, "http://host/tone.wav", false, false, 0);
    ASSERT_NE(clip, nullptr);
    rig.clips.push_back(clip);
    EXPECT_EQ(stream.refs, 2);
    // Nothing has been downloaded yet, so the clip exists but cannot play. Its sample count and
    // frequency are asked for only after the download is complete.
    EXPECT_FALSE(clip->IsReadyToPlay());
    stream.Complete();
    EXPECT_TRUE(clip->IsReadyToPlay());
    EXPECT_EQ(clip->GetSampleCount(), 4800u);
    EXPECT_EQ(clip->GetFrequency(), static_cast<unsigned>(kRate));
    AudioSource* source = rig.Source(clip);
    source->Play();
    rig.Update();
    rig.Step(2);
    EXPECT_GE(rig.FirstSound(), 0);
    source->Stop(true);
    // Destroyed by hand so that the reference count can be checked while the stream is still in
    // scope. Taking it off the rig's list afterwards keeps the rig from destroying it a second
    // time.
    DestroySingleObject(clip);
    rig.clips.pop_back();
    EXPECT_EQ(stream.refs, 1);

    // Played while downloading: a stream read through the download as it plays.
    MemoryStream live(ToneBytes(kRate, 4800));
    live.Complete();
    clip = audio->CreateAudioClipFromStream(&live, "http://host/live.wav", true, false, 0);
    ASSERT_NE(clip, nullptr);
    rig.clips.push_back(clip);
    EXPECT_TRUE(clip->IsReadyToPlay());
    // The capture still holds the sound of the first clip, which would satisfy the check below
    // even if this one stayed silent.
    rig.capture.samples.clear();
    source->SetClip(clip);
    source->Play();
    rig.Update();
    rig.Step(2);
    EXPECT_GE(rig.FirstSound(), 0);
    source->Stop(true);
    DestroySingleObject(clip); // before the download it holds goes
    rig.clips.pop_back();
    rig.Manager().GetSoundManager()->FlushDisposedSounds(); // the sound, whose open file holds the download, goes
    EXPECT_EQ(live.refs, 1);
    DestroyAudioModule();
}

// Scripts poll the load state of a downloaded clip until it reads loaded:
// asking is what makes a finished download's clip ready.
TEST(AudioClipLegacy, ScriptLoadStateFollowsTheDownload)
{
    SourceRig rig;
    CreateAudioModule();
    IAudio* audio = GetAudioModuleInterface();
    ASSERT_NE(audio, nullptr);
    struct Case { const char* name; bool whileDownloading; int beforeDone, afterDone; } cases[] = {
        {"after the download", false, 0, 2},
        {"while downloading", true, 2, 2},
    };
    for (const Case& c : cases)
    {
        MemoryStream stream(ToneBytes(kRate, 4800));
        // The clip played while downloading gets its data up front and so reads as loaded from the
        // first question. The other case starts with an empty download and has to read 0 until it
        // is completed below.
        if (c.whileDownloading)
            stream.Complete();
        AudioClip* clip = audio->CreateAudioClipFromStream(&stream, "http://host/tone.wav", c.whileDownloading, false, 0);
        ASSERT_NE(clip, nullptr) << c.name;
        EXPECT_EQ(clip->GetScriptLoadState(), c.beforeDone) << c.name;
        // Asked twice on purpose: the question itself can change the clip's state, and asking
        // early must neither mark the clip as loaded nor spoil the later change to 2.
        EXPECT_EQ(clip->GetScriptLoadState(), c.beforeDone) << c.name;
        stream.Complete();
        EXPECT_EQ(clip->GetScriptLoadState(), c.afterDone) << c.name;
        EXPECT_EQ(clip->GetSampleCount(), 4800u) << c.name;
        // This clip is not on the rig's list, so it is destroyed here, and the disposed sound is
        // flushed as well. Both must be gone before the local stream leaves scope, since either
        // could hold a reference to it.
        DestroySingleObject(clip);
        rig.Manager().GetSoundManager()->FlushDisposedSounds();
        EXPECT_EQ(stream.refs, 1) << c.name;
    }
    int movie = 0;
    AudioClip* clip = rig.Clip("unused.wav", std::vector<float>(16, 0.0f));
    // The address of a plain int stands in for the movie: a non-null pointer makes this a movie
    // clip, which needs no stream and counts as loaded straight away.
    ASSERT_TRUE(clip->InitWWWStream(nullptr, "", &movie, false, false, 0));
    EXPECT_EQ(clip->GetScriptLoadState(), 2);
    DestroyAudioModule();
}

TEST(AudioClipLegacy, OpenCallbackTakesOnlyRegisteredStreams)
{
    AudioLogCapture log;
    MemoryStream stranger("RIFF");
    stranger.Complete();
    // The name is the stream's address written as text. The open callback has to turn such a name
    // back into a pointer, so it may accept only streams that were registered; a stale or invented
    // address would otherwise be used as an object.
    const std::string name = stranger.GetName().c_str();
    ASSERT_EQ(name.rfind("0x", 0), 0u);
    unsigned size = 0;
    void* handle = nullptr;
    void* state = nullptr;
    for (const std::string& n : {name, std::string("0x"), std::string("0x0"), std::string("stream")})
    {
        EXPECT_EQ(WWWStreamOpen(n.c_str(), 0, &size, &handle, &state), FMOD_ERR_INVALID_PARAM) << n;
        EXPECT_TRUE(log.Contains("Error obtaining IWWWStream from formatted string: " + n)) << n;
    }
    EXPECT_EQ(stranger.calls, 0); // never reached through its address
    EXPECT_EQ(handle, nullptr);

    RegisterWWWStream(&stranger);
    // The same name that was refused above is now accepted, so registration alone makes the
    // difference. The size reported is the four bytes of the stream's content.
    ASSERT_EQ(WWWStreamOpen(name.c_str(), 0, &size, &handle, &state), FMOD_OK);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(handle, &stranger);
    EXPECT_EQ(WWWStreamClose(handle, state), FMOD_OK);
    UnregisterWWWStream(&stranger);
    EXPECT_EQ(WWWStreamOpen(name.c_str(), 0, &size, &handle, &state), FMOD_ERR_INVALID_PARAM);
    // Opening and closing must balance: whatever reference the open file held has been returned.
    EXPECT_EQ(stranger.refs, 1);
}

TEST(AudioClipLegacy, ReadAndSeekFollowTheDownload)
{
    MemoryStream stream(std::string(2000, 'a'));
    stream.Complete();
    RegisterWWWStream(&stream);
    unsigned size = 0, got = 7;
    void* handle = nullptr;
    void* state = nullptr;
    ASSERT_EQ(WWWStreamOpen(stream.GetName().c_str(), 0, &size, &handle, &state), FMOD_OK);
    // The position stays at 1000 through all the refused calls that follow. The final read shows
    // this, since it delivers exactly the bytes from 1000 to 1010.
    ASSERT_EQ(WWWStreamSeek(handle, 1000, state), FMOD_OK);
    char buffer[64];
    stream.downloaded = 800; // behind the position again, still downloading
    EXPECT_EQ(WWWStreamSeek(handle, 0, state), FMOD_ERR_FILE_COULDNOTSEEK);
    EXPECT_EQ(WWWStreamRead(handle, buffer, sizeof(buffer), &got, state), FMOD_ERR_NOTREADY);
    // The same read has two different answers. While the download runs, missing data means try
    // again later; once it has stopped, no more can come and the read reports the end of the file.
    stream.stopped = true;
    EXPECT_EQ(WWWStreamRead(handle, buffer, sizeof(buffer), &got, state), FMOD_ERR_FILE_EOF);
    stream.stopped = false;
    // Ten bytes now lie past the position, fewer than the 64 asked for. The read hands over what
    // there is and succeeds instead of waiting for a full buffer.
    stream.downloaded = 1010;
    EXPECT_EQ(WWWStreamRead(handle, buffer, sizeof(buffer), &got, state), FMOD_OK);
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(WWWStreamClose(handle, state), FMOD_OK);
    EXPECT_EQ(WWWStreamClose(nullptr, nullptr), FMOD_ERR_INVALID_PARAM);
    UnregisterWWWStream(&stream);
}

TEST(AudioClipLegacy, MovieClipsDrainTheirQueue)
{
    SourceRig rig;
    AudioClip* clip = rig.Clip("unused.wav", std::vector<float>(16, 0.0f));
    int movie = 0;
    ASSERT_TRUE(clip->InitWWWStream(nullptr, "", &movie, false, false, 0));
    EXPECT_EQ(clip->GetFrequency(), 22050u);
    EXPECT_EQ(clip->m_Channels, 1);
    EXPECT_EQ(clip->GetLength(), 0.0f);
    EXPECT_EQ(clip->GetSampleCount(), 0u);
    EXPECT_TRUE(clip->IsReadyToPlay());

    std::vector<uint8_t> out(4096);
    void* to = out.data();
    // A request is served whole or not at all. With 4000 bytes queued, asking for 4096 fails and
    // takes nothing. After 200 more the request succeeds and spans both pieces, which leaves 4200
    // - 4096 = 104 bytes. That is why 105 fails and 104 works.
    clip->QueueAudioData(std::string(4000, '\x11').data(), 4000);
    EXPECT_FALSE(clip->GetQueuedAudioData(&to, 4096));
    clip->QueueAudioData(std::string(200, '\x22').data(), 200);
    EXPECT_TRUE(clip->GetQueuedAudioData(&to, 4096));
    EXPECT_EQ(out[3999], 0x11);
    EXPECT_EQ(out[4000], 0x22);
    EXPECT_FALSE(clip->GetQueuedAudioData(&to, 105));
    EXPECT_TRUE(clip->GetQueuedAudioData(&to, 104));

    // The decoder's samples reach the mix through the kit's read callback.
    std::vector<int16_t> pcm(22050, 8000);
    clip->QueueAudioData(pcm.data(), static_cast<unsigned>(pcm.size() * sizeof(int16_t)));
    AudioSource* source = rig.Source(clip);
    source->Play();
    rig.Update();
    rig.Step(8);
    EXPECT_GE(rig.FirstSound(), 0);
    // The queue is fed as the movie plays: its voice runs forwards, at most
    // three times as fast.
    const std::pair<float, float> pitches[] = {{5.0f, 3.0f}, {-1.0f, 0.0f}, {1.5f, 1.5f}};
    for (const auto& [asked, kept] : pitches)
    {
        source->SetPitch(asked);
        EXPECT_EQ(source->m_Pitch, kept) << asked;
        float frequency = 0.0f;
        ASSERT_EQ(FMOD_OK, source->m_Channel->GetFMODChannel()->getFrequency(&frequency));
        // The limited pitch must also reach the FMOD voice: 3 gives 66150 Hz, 0 gives 0 Hz and 1.5
        // gives 33075 Hz.
        EXPECT_EQ(frequency, kept * 22050.0f) << asked;
    }
    source->Stop(true);
}

// A fully 3D source whose custom rolloff is a flat 0.5, ten units in front
// of the listener: the mix carries the clip at half level, panned to the
// centre at equal power, whatever the source's min and max distances; the
// kit must not attenuate by distance a second time.
TEST(AudioSource3D, ACustomRolloffIsTheOnlyDistanceAttenuation)
{
    // The source stands ten units away in each case. The last case puts it beyond its own maximum
    // distance of 8, where the curve still has to give 0.5.
    struct Case { float minDistance, maxDistance; } cases[] = {{1.0f, 500.0f}, {0.5f, 20.0f}, {2.0f, 8.0f}};
    for (const Case& c : cases)
    {
        SourceRig rig;
        AudioSource* source = rig.Source(rig.Clip("level.wav", std::vector<float>(9600, 0.5f)));
        GameObject* ears = CreateGameObjectWithComponents("Ears", {"Transform", "AudioListener"});
        rig.objects.push_back(ears);
        source->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, 10));
        source->SetSpatialBlend(1.0f);
        source->rolloffMode = AudioSource::kRolloffCustom;
        AnimationCurve flat;
        flat.AddKey(Keyframe(0.0f, 0.5f));
        flat.AddKey(Keyframe(1.0f, 0.5f));
        source->SetCustomCurve(AudioSource::kCurveRolloff, flat);
        source->m_MinDistance = c.minDistance;
        source->m_MaxDistance = c.maxDistance;
        source->Play();
        rig.Update();
        rig.Step(4);
        // Frame 3000 lies in the third of the four mixed blocks, far from the start of the voice
        // and well inside the 9600-sample clip, so it shows the settled level.
        const size_t frame = 3000;
        ASSERT_GT(rig.capture.samples.size(), frame * 2 + 1);
        // Clip level 0.5 times rolloff 0.5 times sqrt(0.5) for equal power in the centre, about
        // 0.177. A second attenuation by distance would lower it and make it vary with the minimum
        // distances of the cases.
        const float expected = 0.5f * 0.5f * std::sqrt(0.5f);
        EXPECT_NEAR(rig.capture.samples[frame * 2], expected, 2e-3f) << c.minDistance << " " << c.maxDistance;
        EXPECT_NEAR(rig.capture.samples[frame * 2 + 1], expected, 2e-3f) << c.minDistance << " " << c.maxDistance;
    }
}

namespace
{
// A library offering a decoder and a spatializer only while a test wants them.
int g_DecoderOffered = 0;
int g_SpatializerCalls = 0;
std::vector<std::pair<int, float>> g_DecoderSets;
// Passes the sound through unchanged. It copies length times the input channel count and ignores
// the output count, so it relies on both sides having equally many channels.
int DecoderProcess(EffectState*, float* in, float* out, unsigned length, int channels, int)
{
    std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(channels));
    return 0;
}
// Records each parameter the host sets, in order, so that a test can tell values sent to the
// decoder from values merely read out of it.
int DecoderSet(EffectState*, int index, float value) { return g_DecoderSets.emplace_back(index, value), 0; }
// Gives 0.5 for index 0 and 1.0 for index 1, the values a source without stored parameters is
// expected to pick up.
int DecoderGet(EffectState*, int index, float* value, char*) { return *value = 0.5f * static_cast<float>(index + 1), 0; }
int SpatializerProcess(EffectState* state, float* in, float* out, unsigned length, int channels, int outchannels)
{
    ++g_SpatializerCalls;
    return DecoderProcess(state, in, out, length, channels, outchannels);
}
int QuarterAttenuation(EffectState*, float, float, float* out) { return *out = 0.25f, 0; }
EffectParameterDefinition g_DecoderParams[2] = {
    {"Order", "", nullptr, 0.0f, 4.0f, 0.5f, 1.0f, 1.0f},
    {"Width", "", nullptr, 0.0f, 4.0f, 1.0f, 1.0f, 1.0f},
};
EffectDefinition g_Decoder;
EffectDefinition g_Spatializer;
EffectDefinition* g_DecoderList[2] = {&g_Decoder, &g_Spatializer};
// Hands out the list and returns how many entries count. With 0 offered the library stays
// registered but shows no effects, so the tests that want none are not affected by it.
int DecoderQuery(void* out) { return *static_cast<EffectDefinition***>(out) = g_DecoderList, g_DecoderOffered; }
struct DecoderOffer
{
    DecoderOffer()
    {
        // The library is registered once for the whole process and later offers reuse it. The flag
        // takes the result of the registration, so a failed attempt is repeated by the next offer.
        static bool registered = false;
        if (!registered)
        {
            g_Decoder = {};
            g_Decoder.structsize = sizeof(EffectDefinition);
            g_Decoder.paramstructsize = sizeof(EffectParameterDefinition);
            g_Decoder.flags = kEffectFlagIsAmbisonicDecoder;
            // Copies at most one character less than the array holds. The structure was zeroed
            // just before, so the name stays terminated. A manager selects the effect by this very
            // name.
            std::strncpy(g_Decoder.name, "Decoder", sizeof(g_Decoder.name) - 1);
            g_Decoder.numparameters = 2;
            g_Decoder.paramdefs = g_DecoderParams;
            g_Decoder.process = DecoderProcess;
            g_Decoder.setfloatparameter = DecoderSet;
            g_Decoder.getfloatparameter = DecoderGet;
            g_Spatializer = {};
            g_Spatializer.structsize = sizeof(EffectDefinition);
            g_Spatializer.paramstructsize = sizeof(EffectParameterDefinition);
            g_Spatializer.flags = kEffectFlagIsSpatializer;
            std::strncpy(g_Spatializer.name, "Spatializer", sizeof(g_Spatializer.name) - 1);
            g_Spatializer.process = SpatializerProcess;
            NativePluginEntry entry;
            entry.audioEffectDefinitions = DecoderQuery;
            registered = RegisterNativePlugin(entry);
        }
        g_DecoderOffered = 2;
        g_DecoderSets.clear();
        g_SpatializerCalls = 0;
    }
    // Withdraws the effects without unregistering the library. Tests declare the offer before
    // their rig, so the rig and its voices are gone by the time this runs.
    ~DecoderOffer() { g_DecoderOffered = 0; }
};
}

TEST(AudioSource3D, AmbisonicClipsPlayThroughTheSelectedDecoder)
{
    {
        // No decoder selected: the clip plays undecoded, with the warning.
        SourceRig rig;
        AudioClip* clip = rig.Impulse();
        clip->m_Ambisonic = true;
        AudioSource* source = rig.Source(clip);
        AudioLogCapture log;
        source->Play();
        ASSERT_NE(source->m_Channel.GetInstance(), nullptr);
        // A missing decoder must not stop playback: the voice exists, has no plugin unit, and the
        // warning is logged once for the single Play.
        EXPECT_EQ(source->m_Channel->m_PluginDSP, nullptr);
        EXPECT_EQ(log.CountContaining("an ambisonic decoder could not be created successfully. Make sure an ambisonic decoder is selected in the audio settings."), 1u);
    }
    DecoderOffer offer;
    SourceRig rig;
    rig.Manager().m_AmbisonicDecoderPlugin = "Decoder";
    AudioClip* clip = rig.Impulse();
    clip->m_Ambisonic = true;
    AudioSource* source = rig.Source(clip);
    source->SetLoop(true);
    source->SetSpatialBlend(1.0f);
    source->m_Volume = 0.8f;
    AudioLogCapture log;
    source->Play();
    EXPECT_EQ(log.CountContaining("ambisonic decoder could not"), 0u);
    SoundChannelInstance* channel = source->m_Channel.GetInstance();
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(channel->m_PluginDSP, nullptr);
    ASSERT_NE(source->m_AmbisonicData, nullptr);
    void* userData = nullptr;
    // The unit's user data is the effect state passed to the decoder's callbacks. Comparing
    // pointers shows that both sides share one block, so values the test writes into the source's
    // data are seen by the decoder.
    ASSERT_EQ(FMOD_OK, channel->m_PluginDSP->getUserData(&userData));
    EXPECT_EQ(static_cast<EffectState*>(userData)->ambisonicdata, source->m_AmbisonicData) << "the decoder reads the source's block";
    // Parameters not set yet take the decoder's own values.
    EXPECT_EQ(source->m_AmbisonicData->parameters, (std::vector<float>{0.5f, 1.0f}));
    // The initial parameters were read from the decoder and not written to it; a needless set here
    // would also spoil the exact list checked at the end.
    EXPECT_TRUE(g_DecoderSets.empty());

    // The decoder pans and attenuates: the voice is neither 3D-panned nor
    // distance-attenuated by the source, and its volume follows the decoder's
    // attenuation weighted by the spatial blend.
    source->m_AmbisonicData->distanceattenuationcallback = QuarterAttenuation;
    rig.Update();
    rig.Update();
    rig.Step(1);
    FMOD::Channel* voice = channel->GetFMODChannel();
    ASSERT_NE(voice, nullptr);
    float panLevel = -1.0f, volume = -1.0f;
    ASSERT_EQ(FMOD_OK, voice->get3DPanLevel(&panLevel));
    ASSERT_EQ(FMOD_OK, voice->getVolume(&volume));
    EXPECT_FLOAT_EQ(panLevel, 0.0f);
    EXPECT_FLOAT_EQ(channel->m_DistanceAttenuation, 1.0f);
    EXPECT_FLOAT_EQ(source->m_AmbisonicData->spatialblend, 1.0f);
    EXPECT_FLOAT_EQ(channel->m_DecoderAttenuation, 0.25f);
    // The source's 0.8 times the decoder's attenuation of 0.25 at full spatial blend gives 0.2.
    // The decoder's own block keeps the plain 0.8, so the attenuation is not applied twice.
    EXPECT_FLOAT_EQ(volume, 0.8f * 0.25f);
    EXPECT_FLOAT_EQ(source->m_AmbisonicData->volume, 0.8f);
    source->m_Mute = true;
    rig.Update();
    EXPECT_FLOAT_EQ(source->m_AmbisonicData->volume, 0.0f) << "a muted source silences the decoder";

    // The stored values (the one read back and the one set) reach the next decoder.
    source->m_AmbisonicData->parameters[1] = 3.0f;
    // Stopping ends the first decoder, and Play creates another. The recorded calls list both
    // parameters in index order: 0.5, which was read from the first decoder, and 3.0, which was
    // written by the test.
    source->Stop(true);
    source->Play();
    ASSERT_NE(source->m_Channel.GetInstance(), nullptr);
    ASSERT_NE(source->m_Channel->m_PluginDSP, nullptr);
    EXPECT_EQ(g_DecoderSets, (std::vector<std::pair<int, float>>{{0, 0.5f}, {1, 3.0f}}));
}

TEST(AudioSource3D, ASpatializedSourceHandsItsPlacementToTheSelectedSpatializer)
{
    DecoderOffer offer;
    SourceRig rig;
    rig.Manager().m_SpatializerPlugin = "Spatializer";
    AudioSource* source = rig.Source(rig.Impulse());
    source->SetLoop(true);
    source->SetSpatialize(true);
    source->SetSpatialBlend(1.0f);
    source->m_MinDistance = 2.0f;
    source->m_MaxDistance = 40.0f;
    source->m_Volume = 0.5f;
    source->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 0.0f, 20.0f));
    AudioLogCapture log;
    source->Play();
    EXPECT_EQ(log.CountContaining("failed to initialize audio spatializer"), 0u);
    ASSERT_NE(source->m_SpatializerDSP, nullptr);
    ASSERT_NE(source->m_SpatializerData, nullptr);
    rig.Update();
    rig.Step(2);
    EXPECT_GT(g_SpatializerCalls, 0) << "the spatializer sits in the source's mix";
    SoundChannelInstance* channel = source->m_Channel.GetInstance();
    ASSERT_NE(channel, nullptr);
    FMOD::Channel* voice = channel->GetFMODChannel();
    ASSERT_NE(voice, nullptr);
    float panLevel = -1.0f, volume = -1.0f;
    FMOD_REVERB_CHANNELPROPERTIES reverb = {};
    ASSERT_EQ(FMOD_OK, voice->get3DPanLevel(&panLevel));
    ASSERT_EQ(FMOD_OK, voice->getVolume(&volume));
    ASSERT_EQ(FMOD_OK, voice->getReverbProperties(&reverb));
    EXPECT_FLOAT_EQ(panLevel, 0.0f);
    EXPECT_FLOAT_EQ(volume, 0.5f) << "no distance attenuation of the source's own";
    // -10000 is the floor of the reverb level, so the voice sends nothing to the reverb by itself
    // while the plugin does the placing.
    EXPECT_EQ(reverb.Room, -10000);
    const SpatializerData& data = *source->m_SpatializerData;
    EXPECT_FLOAT_EQ(data.spatialblend, 1.0f);
    EXPECT_FLOAT_EQ(data.mindistance, 2.0f);
    EXPECT_FLOAT_EQ(data.maxdistance, 40.0f);
    // Element 14 is the z translation of a column-major matrix, which matches the source's
    // position at z = 20.
    EXPECT_FLOAT_EQ(data.sourcematrix[14], 20.0f) << "the source's world matrix";
    // Resumed, the source hands the plugin where it stands now.
    source->Pause();
    source->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 0.0f, 30.0f));
    // No manager update runs between the move and the check, so Play itself has to refresh the
    // plugin's block. Otherwise the first block mixed after a resume would still use the old
    // position.
    source->Play();
    EXPECT_EQ(source->m_Channel.GetInstance(), channel) << "a resume keeps the voice";
    EXPECT_FLOAT_EQ(data.sourcematrix[14], 30.0f) << "before the next update";

    // The plugin's own attenuation goes to the voice, or before effects to
    // the plugin's input and the source's audibility.
    source->m_SpatializerData->distanceattenuationcallback = QuarterAttenuation;
    rig.Update();
    ASSERT_EQ(FMOD_OK, voice->getVolume(&volume));
    EXPECT_FLOAT_EQ(volume, 0.5f * 0.25f);
    // Moves the spatializer behind the source's effects. The voice goes back to its plain 0.5, and
    // the attenuation of 0.25 appears as the mix of the spatializer's input instead, so it is
    // still applied just once.
    source->m_SpatializePostEffects = true;
    rig.Update();
    ASSERT_EQ(FMOD_OK, voice->getVolume(&volume));
    EXPECT_FLOAT_EQ(volume, 0.5f);
    FMOD::DSPConnection* input = nullptr;
    float mix = -1.0f;
    ASSERT_EQ(FMOD_OK, source->m_SpatializerDSP->getInput(0, nullptr, &input));
    ASSERT_EQ(FMOD_OK, input->getMix(&mix));
    EXPECT_FLOAT_EQ(mix, 0.25f);
    EXPECT_EQ(log.CountContaining("FMOD"), 0u) << "no failed kit call on the way";

    // Switched off, the source places its voice itself again.
    source->SetSpatialize(false);
    EXPECT_EQ(source->m_SpatializerDSP, nullptr);
    EXPECT_EQ(source->m_SpatializerData, nullptr);
    rig.Update();
    ASSERT_EQ(FMOD_OK, voice->get3DPanLevel(&panLevel));
    EXPECT_FLOAT_EQ(panLevel, 1.0f);
}

// The game's sound channels over a real audio manager on the host-stepped
// output: real voices (one engine source each), real clips of known
// lengths, and the frame updates the game flow drives.  The level runner's
// music resynchronisation runs over the same manager and clips, and so do
// the character's loop sources.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Modules/Audio/AudioScriptingClasses.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "platform/controller/GameController.h"
#include "platform/inputkit/InputKit.h"
#include "game/character/Character.h"
#include "game/flow/AnimatorStateActions.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/SoundChannelManager.h"
#include "game/input/GameInput.h"
#include "game/input/InputKitManager.h"
#include "game/frontend/FrontEndController.h"
#include "game/frontend/MenuSongSettings.h"
#include "game/scene/SceneNode.h"
#include "game/services/ObjectFactory.h"
#include "game/services/SaveData.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "platform/audiokit/HostSettings.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/platform/audiokit/KitTestUtil.h"
#include "tests/scripting-api/ZeruzEngine.AudioModule/AudioScriptingDomain.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/AudioMixerAssets.h"

namespace ZE = ZeruzEngine;
using Game::SoundChannelManager;
using Game::SoundDefinition;
using Game::SoundVoice;
using rt::Ref;

namespace
{
MonoManager* g_SoundMono = nullptr;

bool QuietLog(const LogEntry&)
{
    return false;
}

template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

class SoundEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        g_SoundMono = audiotest::StartAudioScripting(&QuietLog);
        g_SoundMono->AwakeFromLoad(0);
    }
    void TearDown() override { audiotest::EndAudioScripting(g_SoundMono); }
};
[[maybe_unused]] testing::Environment* const s_SoundEnvironment = testing::AddGlobalTestEnvironment(new SoundEnvironment);

constexpr int kRate = 48000;
constexpr float kFrame = 1.0f / 60.0f;

// A started manager, the channel manager's 96 voices and sounds 1 (0.5 s),
// 2 (3 s) defined over real clips.
struct SoundRig
{
    zeruz_test::TempDir dir;
    AudioManager* manager = nullptr;
    std::vector<AudioClip*> clips;
    core::string previousFolder;
    Ref<SoundChannelManager> channels;

    SoundRig()
    {
        previousFolder = GetFileSystem()->SetCurrentDirectory(dir.Path().c_str());
        audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_NOSOUND_STEPPED);
        manager = Produce<AudioManager>();
        manager->Reset();
        SetManagerPtrInContext(kAudioManager, manager);
        manager->m_SampleRate = kRate;
        manager->m_DSPBufferSize = 1024;
        manager->AwakeFromLoad(0);
        std::string message;
        const std::string thrown = apitest::Thrown([&] { channels = rt::New<SoundChannelManager>(96, 50.0f, Ref<ZE::AnimationCurve>()); }, &message);
        EXPECT_EQ(thrown, "") << message;
        Define(1, "half", 0.5f);
        Define(2, "three", 3.0f);
    }
    ~SoundRig()
    {
        channels->StopAll();
        channels = nullptr;
        for (AudioClip* c : clips)
            DestroySingleObject(c);
        DestroySingleObject(manager);
        SetManagerPtrInContext(kAudioManager, nullptr);
        audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_SDL);
        GetFileSystem()->SetCurrentDirectory(previousFolder.c_str());
    }
    // A 440 Hz tone of the given length, defined under the id as the
    // audio service defines its sounds (the clip loaded at once).
    void Define(int32_t id, const char* name, float seconds)
    {
        const int frames = static_cast<int>(seconds * kRate);
        std::vector<float> tone(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i)
            tone[static_cast<size_t>(i)] = 0.5f * std::sin(2.0 * M_PI * 440.0 * i / kRate);
        const std::string file = std::string(name) + ".wav";
        dir.Write(file, kittest::WavBytes(1, 1, kRate, 16, kittest::Pcm16(tone)));
        AudioClip* clip = Produce<AudioClip>();
        clip->Reset();
        clip->m_Resource.m_Source = file.c_str();
        clip->m_Resource.m_Size = zeruz_test::ReadFile(dir.File(file)).size();
        clip->m_Frequency = kRate;
        clip->m_Channels = 1;
        clip->m_BitsPerSample = 16;
        clip->m_Length = seconds;
        clips.push_back(clip);
        Ref<SoundDefinition> d = rt::New<SoundDefinition>();
        d->m_iId = id;
        d->m_hClip = rt::FromObject<ZE::AudioClip>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(clip)));
        d->m_fDopplerLevel = 0.75f;
        channels->m_hDefinitions->Add(id, d);
    }
    SoundVoice* Voice(int32_t i) { return channels->m_hVoices->get_Item(i).Get(); }
    AudioSource* Native(SoundVoice* v) { return static_cast<AudioSource*>(v->m_hSource->GetCachedPtr()); }
    int32_t Active()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < channels->m_hVoices->get_Count(); ++i)
            n += Voice(i)->m_bActive;
        return n;
    }
    void Frames(int n, float dt = kFrame)
    {
        for (int i = 0; i < n; ++i)
            channels->Update(dt);
    }
};
}  // namespace

TEST(SoundChannels, AFullPoolDropsThePlayAndLeavesThePlayingVoicesAlone)
{
    SoundRig rig;
    ASSERT_EQ(rig.channels->m_hVoices->get_Count(), 96);
    for (int i = 0; i < 96; ++i)
        rig.channels->PlaySound(2, false, nullptr, false, 0.0f, 0.0f);
    EXPECT_EQ(rig.Active(), 96);
    rig.Frames(6);
    const float elapsed = rig.Voice(0)->m_fElapsed;
    rig.channels->PlaySound(1, false, nullptr, false, 0.0f, 0.0f);
    for (int i = 0; i < 96; ++i)
    {
        EXPECT_EQ(rig.Voice(i)->m_iSoundId, 2) << i;
        EXPECT_EQ(rig.Voice(i)->m_fElapsed, elapsed) << i;
    }
    EXPECT_FALSE(rig.channels->IsSoundPlaying(1, nullptr));
    EXPECT_EQ(rig.channels->m_hDefinitions->get_Item(2)->m_hVoices->get_Count(), 96);
}

TEST(SoundChannels, ALoopingReplayReusesItsOneVoice)
{
    SoundRig rig;
    rig.channels->PlaySound(1, true, nullptr, false, 0.0f, 0.0f);
    rig.channels->PlaySound(1, true, nullptr, false, 0.25f, 0.0f);
    EXPECT_EQ(rig.Active(), 1);
    EXPECT_EQ(rig.Voice(0)->m_fElapsed, 0.25f);
    EXPECT_EQ(rig.Voice(0)->m_fDuration, SoundChannelManager::kForever);
    // Surplus voices of the sound (from a duration play) go on the replay.
    rig.channels->PlaySoundEx(1, false, nullptr, false, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 2.0f, ZE::Vector3(0, 0, 0), 0.0f);
    EXPECT_EQ(rig.Active(), 2);
    rig.channels->PlaySound(1, true, nullptr, false, 0.0f, 0.0f);
    EXPECT_EQ(rig.Active(), 1);
    EXPECT_TRUE(rig.Voice(0)->m_bActive);
}

TEST(SoundChannels, StartTimesPastTheLength)
{
    struct Case { bool loop; float start, duration; bool plays; float elapsed; } cases[] = {
        {false, 0.5f, 0.0f, false, 0.0f},   // at the length
        {false, 0.75f, 0.0f, false, 0.0f},  // past it
        {true, 1.25f, 0.0f, true, 0.25f},   // 2.5 x length wraps to 0.5 x length
        {true, 0.5f, 0.0f, true, 0.5f},     // exactly the length is not wrapped
        {false, 2.0f, 2.0f, false, 0.0f},   // start at the duration
        {false, 1.25f, 2.0f, true, 0.25f},
    };
    for (const Case& c : cases)
    {
        SoundRig rig;
        rig.channels->PlaySoundEx(1, c.loop, nullptr, false, c.start, 1.0f, 1.0f, 0.0f, 0.0f, c.duration, ZE::Vector3(0, 0, 0), 0.0f);
        EXPECT_EQ(rig.Active(), c.plays ? 1 : 0) << c.start;
        if (c.plays)
        {
            EXPECT_EQ(rig.Voice(0)->m_fElapsed, c.elapsed) << c.start;
        }
    }
}

TEST(SoundChannels, ADurationLoopsTheClipAndEndsOnTime)
{
    SoundRig rig;
    rig.channels->PlaySoundEx(1, false, nullptr, false, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 2.0f, ZE::Vector3(0, 0, 0), 0.0f);
    ASSERT_EQ(rig.Active(), 1);
    EXPECT_TRUE(rig.Native(rig.Voice(0))->m_Loop);
    // Steps of 1/8 s sum exactly: 15 leave it at 1.875 s. The output here
    // never advances, so the source never reaches its scheduled end: the
    // voice holds on while it plays, to the grace past its duration (2.5 s,
    // the 20th step) and no further.
    rig.Frames(15, 0.125f);
    EXPECT_TRUE(rig.channels->IsSoundPlaying(1, nullptr));
    rig.Frames(4, 0.125f);
    EXPECT_EQ(rig.Active(), 1) << "its source still plays";
    rig.Frames(1, 0.125f);
    EXPECT_EQ(rig.Active(), 0);
    EXPECT_EQ(rig.Voice(0)->m_iSoundId, 0);
    EXPECT_EQ(rig.channels->m_hDefinitions->get_Item(1)->m_hVoices->get_Count(), 0);
}

TEST(SoundChannels, ADurationSoundsToTheSampleWhateverTheFrames)
{
    // Sound 1 is a 0.5 s tone; a duration play loops it from its start
    // wrapped into the clip and is heard for the duration less that start,
    // to the sample, with a pause in between leaving its remaining time
    // intact; also when the frame step runs ahead of the mix, which then
    // still has the voice's last block to play.
    struct Case { float start, duration; int pauseFrame, pauseFrames; bool stepFirst; } cases[] = {
        {0.0f, 2.0f, -1, 0, false},
        {1.25f, 2.0f, -1, 0, false},
        {0.0f, 1.0f, 10, 7, false},
        {0.0f, 2.0f, -1, 0, true},
        {1.25f, 2.0f, -1, 0, true},
        {0.0f, 1.0f, 10, 7, true},
    };
    for (const Case& c : cases)
    {
        SoundRig rig;
        kittest::Capture capture;
        capture.Attach(rig.manager->GetFMODSystem());
        // Frame deltas of one mix block each, their float sum landing past
        // the duration.
        const float dt = 1024.0f / kRate;
        auto frame = [&](bool game) {
            if (game && c.stepFirst)
                rig.channels->Update(dt);
            rig.manager->Update(dt, dt);
            ASSERT_EQ(FMOD_OK, rig.manager->GetFMODSystem()->stepOutput(1));
            if (game && !c.stepFirst)
                rig.channels->Update(dt);
        };
        frame(true);  // the output runs before the play
        rig.channels->PlaySoundEx(1, false, nullptr, false, c.start, 1.0f, 1.0f, 0.0f, 0.0f, c.duration, ZE::Vector3(0, 0, 0), 0.0f);
        ASSERT_EQ(rig.Active(), 1);
        for (int i = 0; i < 150; ++i)
        {
            if (i == c.pauseFrame)
            {
                rig.channels->PauseAll();
                for (int p = 0; p < c.pauseFrames; ++p)
                    frame(false);
                rig.channels->ResumeAll();
            }
            frame(true);
        }
        EXPECT_EQ(rig.Active(), 0) << "the frame step freed the voice";
        // The heard samples: left channel, sounding where the tone is not at a zero.
        const size_t frames = capture.samples.size() / 2;
        std::vector<size_t> sounding;
        for (size_t i = 0; i < frames; ++i)
            if (std::fabs(capture.samples[i * 2]) > 1e-4f)
                sounding.push_back(i);
        ASSERT_FALSE(sounding.empty());
        const size_t onset = 1024;  // the first block after the play
        const size_t clip = kRate / 2;
        const size_t first = static_cast<size_t>(std::lround(std::fmod(c.start, 0.5f) * kRate));
        const size_t paused = c.pauseFrame < 0 ? 0 : static_cast<size_t>(c.pauseFrames) * 1024;
        // The voice's elapsed time starts at the start wrapped into the clip.
        const size_t heard = static_cast<size_t>(std::lround(c.duration * kRate)) - first;
        EXPECT_LE(onset, sounding.front()) << c.start;
        EXPECT_EQ(sounding.back() + 1 - onset - paused, heard) << "start " << c.start << " duration " << c.duration << " step first " << c.stepFirst;
        // Every sample is the clip's, looping without a seam; silence in the
        // pause and after the end.
        size_t played = 0;
        const size_t pauseAt = onset + (c.pauseFrame < 0 ? frames : static_cast<size_t>(c.pauseFrame) * 1024);
        for (size_t i = onset; i < frames; ++i)
        {
            const bool inPause = i >= pauseAt && i < pauseAt + paused;
            const bool on = !inPause && played < heard;
            const size_t k = (first + played) % clip;
            const float want = on ? static_cast<float>(std::round(0.5 * std::sin(2.0 * M_PI * 440.0 * double(k) / kRate) * 32767.0) / 32768.0) : 0.0f;
            ASSERT_NEAR(capture.samples[i * 2], want, 2.0f / 32768.0f) << "sample " << i << " start " << c.start;
            played += on ? 1 : 0;
        }
    }
}

TEST(SoundChannels, FadesAndPitch)
{
    SoundRig rig;
    // Fade-out 1 s on a 3 s voice: full until 2 s, half at 2.5 s.
    rig.channels->PlaySoundEx(2, false, nullptr, false, 0.0f, 0.8f, 1.0f, 0.0f, 1.0f, 0.0f, ZE::Vector3(0, 0, 0), 0.0f);
    SoundVoice* v = rig.Voice(0);
    EXPECT_EQ(v->m_hFadeOut->m_fStart, 2.0f);
    rig.Frames(15, 0.125f);
    EXPECT_FLOAT_EQ(v->m_hSource->get_volume(), 0.8f);
    rig.Frames(5, 0.125f);
    EXPECT_FLOAT_EQ(v->m_hSource->get_volume(), 0.8f * 0.5f);
    // Fade-in longer than the start fades from 0; one starting past it or
    // shorter than a frame is ignored.
    struct Case { float start, fadeIn; bool enabled; } fades[] = {{0.0f, 0.5f, true}, {0.6f, 0.5f, false}, {0.0f, 0.01f, false}};
    for (const Case& c : fades)
    {
        rig.channels->StopAll();
        rig.channels->PlaySoundEx(2, false, nullptr, false, c.start, 1.0f, 1.0f, c.fadeIn, 0.0f, 0.0f, ZE::Vector3(0, 0, 0), 0.0f);
        EXPECT_EQ(v->m_hFadeIn->m_bEnabled, c.enabled) << c.start << " " << c.fadeIn;
        EXPECT_EQ(v->m_hSource->get_volume(), c.enabled ? 0.0f : 1.0f);
    }
    rig.Frames(2, 0.125f);
    // Pitch 0 is the lowest pitch; pitch 2 halves a one-shot's duration.
    rig.channels->StopAll();
    rig.channels->PlaySoundEx(2, false, nullptr, false, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, ZE::Vector3(0, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(v->m_hSource->get_pitch(), 0.01f);
    rig.channels->StopAll();
    rig.channels->PlaySoundEx(2, false, nullptr, false, 0.0f, 1.0f, 2.0f, 0.0f, 0.0f, 0.0f, ZE::Vector3(0, 0, 0), 0.0f);
    EXPECT_EQ(v->m_fDuration, 1.5f);
}

TEST(SoundChannels, AOneShotIsHeardToItsLastSampleAndFreedOnceItsSourceStops)
{
    // Sound 1 is a 0.5 s tone.  The output starts it on the block after the
    // play, so on the frame clock it ends a block before the output does;
    // frames of varying length (one mix block each on the output, summing
    // past the length before the output is through) must not cut the tail.
    for (const float dt : {1024.0f / kRate, 1.0f / 30.0f})
    {
        SoundRig rig;
        kittest::Capture capture;
        capture.Attach(rig.manager->GetFMODSystem());
        int frames = 0;
        auto frame = [&] {
            rig.manager->Update(dt, dt);
            ASSERT_EQ(FMOD_OK, rig.manager->GetFMODSystem()->stepOutput(1));
            rig.channels->Update(dt);
            ++frames;
        };
        frame();
        rig.channels->PlaySound(1, false, nullptr, false, 0.0f, 0.0f);
        SoundVoice* v = rig.Voice(0);
        int freedAt = -1;
        for (int i = 0; i < 60 && freedAt < 0; ++i)
        {
            frame();
            if (!v->m_bActive)
                freedAt = frames;
        }
        // Freed within two frames of the output's end: the frame before
        // the play, 1 block of onset and 24000 samples of tone (24.4 blocks)
        // end in the 25th block.
        ASSERT_GT(freedAt, 0) << dt;
        EXPECT_GE(freedAt, 25) << dt;
        EXPECT_LE(freedAt, 27) << dt;
        size_t first = SIZE_MAX, last = 0;
        for (size_t i = 0; i < capture.samples.size() / 2; ++i)
            if (std::fabs(capture.samples[i * 2]) > 1e-4f)
                first = std::min(first, i), last = i;
        ASSERT_NE(first, SIZE_MAX);
        // The tone's last non-zero sample is 23999 (sin of 440 Hz at sample
        // 24000 would be the next).
        EXPECT_EQ(last - 1024 + 1, size_t(kRate / 2)) << "heard to its end at frames of " << dt;
    }
    // An output that never advances still gives the voice back, a little
    // after its length on the frame clock.
    SoundRig rig;
    rig.channels->PlaySound(1, false, nullptr, false, 0.0f, 0.0f);
    rig.Frames(7, 0.125f);
    EXPECT_EQ(rig.Active(), 1) << "its source still plays";
    rig.Frames(1, 0.125f);
    EXPECT_EQ(rig.Active(), 0);
}

TEST(SoundChannels, AFollowedSoundGetsItsDopplerOnTheSecondFollowUpdate)
{
    SoundRig rig;
    Ref<ZE::GameObject> target = rt::New<ZE::GameObject>(rt::NewString("Target"));
    Ref<ZE::Transform> t = target->get_transform();
    t->set_position(ZE::Vector3(1.0f, 2.0f, 3.0f));
    rig.channels->PlaySoundEx(2, false, t, false, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, ZE::Vector3(0.0f, 0.0f, 1.0f), 0.0f);
    SoundVoice* v = rig.Voice(0);
    AudioSource* native = rig.Native(v);
    EXPECT_EQ(native->m_DopplerLevel, 0.0f);
    t->set_position(ZE::Vector3(4.0f, 0.0f, 0.0f));
    rig.channels->UpdateFollow();
    EXPECT_EQ(native->m_DopplerLevel, 0.0f);
    EXPECT_EQ(v->m_hTransform->get_position(), ZE::Vector3(4.0f, 0.0f, 1.0f));
    rig.channels->UpdateFollow();
    EXPECT_EQ(native->m_DopplerLevel, 0.75f);
    // Pan leaves followed voices alone; volume is clamped.
    EXPECT_FALSE(rig.channels->SetSoundPan(2, 0.5f));
    EXPECT_TRUE(rig.channels->SetSoundVolume(2, t, 2.0f));
    EXPECT_EQ(v->m_fVolume, 1.0f);
    // Only voices following the object answer for it; a paused one is not
    // playing until everything resumes.
    EXPECT_TRUE(rig.channels->PauseSound(2, t));
    EXPECT_FALSE(rig.channels->IsSoundPlaying(2, t));
    rig.channels->ResumeAll();
    EXPECT_TRUE(rig.channels->IsSoundPlaying(2, t));
    Ref<ZE::GameObject> other = rt::New<ZE::GameObject>(rt::NewString("Other"));
    EXPECT_FALSE(rig.channels->StopSound(2, other->get_transform()));
    EXPECT_TRUE(rig.channels->StopSound(2, t));
    EXPECT_EQ(v->m_hFollow.Get(), nullptr);
    ZE::Object::DestroyImmediate(target.Get());
    ZE::Object::DestroyImmediate(other.Get());
}

TEST(SoundChannels, AStuckLoopRestartsAfterHalfASecond)
{
    SoundRig rig;
    rig.channels->PlaySound(1, true, nullptr, false, 0.0f, 0.0f);
    SoundVoice* v = rig.Voice(0);
    // The stepped output never advances here, so the position stands
    // still; the first update only records it.
    rig.Frames(1, 0.125f);
    EXPECT_EQ(v->m_fStallTime, 0.0f);
    rig.Frames(4, 0.125f);
    EXPECT_EQ(v->m_fStallTime, 0.5f);
    rig.Frames(1, 0.125f);
    EXPECT_EQ(v->m_fStallTime, 0.0f);
    EXPECT_TRUE(v->m_hSource->get_isPlaying());
}

TEST(SoundChannels, AStuckDurationRestartsWithWhatIsLeftOfItsDurationAsItsEnd)
{
    auto end = [](AudioSource* native) {
        unsigned hi = 0, lo = 0;
        SoundChannelInstance* channel = native->m_Channel.GetInstance();
        EXPECT_NE(channel, nullptr);
        if (channel)
            channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_END, &hi, &lo);
        return (static_cast<uint64_t>(hi) << 32) | lo;
    };
    SoundRig rig;
    rig.channels->PlaySoundEx(1, false, nullptr, false, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 2.0f, ZE::Vector3(0, 0, 0), 0.0f);
    SoundVoice* v = rig.Voice(0);
    AudioSource* native = rig.Native(v);
    // Scheduled at DSP time 0 for 2 s (plus the millionth that keeps the sum
    // from rounding short).
    EXPECT_EQ(end(native), uint64_t(2 * kRate));
    // The output starts the voice and plays one block, then stands still:
    // from there on the position does not move.
    rig.manager->Update(0.0f, 0.0f);
    ASSERT_EQ(FMOD_OK, rig.manager->GetFMODSystem()->stepOutput(1));
    ASSERT_TRUE(native->IsPlaying());
    // As the loop above: the sixth step of 1/8 s restarts it at 0.75 s, on
    // a new channel that ends 1.25 s after the DSP time of the restart.
    rig.Frames(5, 0.125f);
    EXPECT_EQ(v->m_fStallTime, 0.5f);
    rig.Frames(1, 0.125f);
    EXPECT_EQ(v->m_fStallTime, 0.0f) << "restarted";
    EXPECT_EQ(v->m_fElapsed, 0.75f);
    EXPECT_EQ(end(native), uint64_t(1024 + 1.25 * kRate));
    EXPECT_TRUE(rig.channels->IsSoundPlaying(1, nullptr));
}

TEST(SoundChannels, ChannelsSeekClampAndAnUndefinedSoundLeavesAnEmptyChannel)
{
    SoundRig rig;
    EXPECT_EQ(rig.channels->AddChannelForSound(7), -1);
    EXPECT_EQ(rig.channels->m_hChannels->get_Count(), 1);
    EXPECT_EQ(rig.channels->GetChannelLength(0), -1.0f);
    const int32_t c = rig.channels->AddChannelForSound(2);
    ASSERT_EQ(c, 1);
    EXPECT_FALSE(rig.channels->SetChannelTime(c, 1.0f));
    ASSERT_TRUE(rig.channels->PlayChannel(c, false, false));
    EXPECT_TRUE(rig.channels->SetChannelTime(c, 5.0f));
    EXPECT_FLOAT_EQ(rig.channels->GetChannelTime(c), 2.99f);
    EXPECT_FLOAT_EQ(rig.channels->GetChannel(c)->m_fElapsed, 2.99f);
    EXPECT_TRUE(rig.channels->PauseChannel(c));
    EXPECT_FALSE(rig.channels->SetChannelTime(c, 1.0f));
    EXPECT_TRUE(rig.channels->IsChannelPaused(c));
    rig.channels->ResumeAll();
    EXPECT_TRUE(rig.channels->IsChannelPlaying(c));
    EXPECT_TRUE(rig.channels->SetChannelPitch(c, 0.0f));
    EXPECT_FLOAT_EQ(rig.channels->GetChannelPitch(c), 0.01f);
    EXPECT_FALSE(rig.channels->PlayChannel(5, false, false));
    EXPECT_EQ(rig.channels->GetChannel(-1).Get(), nullptr);
}

TEST(SoundChannels, AOneShotChannelStopsInTheUpdateAfterItsClipRunsOut)
{
    SoundRig rig;
    const int32_t c = rig.channels->AddChannelForSound(1);
    ASSERT_TRUE(rig.channels->PlayChannel(c, false, false));
    // Blocks of 1024 frames: 12 are 0.256 s into the 0.5 s clip, 30 past it.
    rig.manager->Update(kFrame, kFrame);
    rig.manager->GetFMODSystem()->stepOutput(12);
    rig.manager->Update(kFrame, kFrame);
    rig.channels->Update(kFrame);
    const int32_t midway = rig.channels->GetChannel(c)->m_iLastSamples;
    EXPECT_GT(midway, 0);
    EXPECT_TRUE(rig.channels->IsChannelPlaying(c));
    rig.manager->GetFMODSystem()->stepOutput(18);
    rig.manager->Update(kFrame, kFrame);
    rig.channels->Update(kFrame);
    EXPECT_FALSE(rig.channels->IsChannelPlaying(c));
    EXPECT_EQ(rig.channels->GetChannel(c)->m_fElapsed, -1.0f);
    // Pause and resume of everything leave a stopped channel stopped.
    rig.channels->PauseAll();
    rig.channels->ResumeAll();
    EXPECT_FALSE(rig.channels->IsChannelPlaying(c));
}

// The output mixes on its own clock: the whole 0.5 s clip (30 blocks of
// 1024 frames) can play out before the game looks at the channel once, so
// no position lower than the last one seen is ever read.  The channel ends
// all the same, whether the next look is the frame's update or a question
// asked before it; a channel paused by the game stays paused, not ended.
TEST(SoundChannels, AOneShotChannelWhoseClipRanOutBetweenTwoLooksIsNoLongerPlaying)
{
    struct Case
    {
        const char* name;
        bool updateFirst;
        bool paused;
    };
    for (const Case& k : {Case{"asked before the update", false, false}, Case{"seen by the update", true, false}, Case{"paused by the game", true, true}})
    {
        SCOPED_TRACE(k.name);
        SoundRig rig;
        const int32_t c = rig.channels->AddChannelForSound(1);
        ASSERT_TRUE(rig.channels->PlayChannel(c, false, false));
        rig.manager->Update(kFrame, kFrame);
        EXPECT_TRUE(rig.channels->IsChannelPlaying(c));
        if (k.paused)
            ASSERT_TRUE(rig.channels->PauseChannel(c));
        rig.manager->GetFMODSystem()->stepOutput(31);
        rig.manager->Update(kFrame, kFrame);
        if (k.updateFirst)
            rig.channels->Update(kFrame);
        EXPECT_EQ(rig.channels->IsChannelPlaying(c), false);
        EXPECT_EQ(rig.channels->IsChannelPaused(c), k.paused);
        EXPECT_EQ(rig.channels->GetChannel(c)->m_bActive, k.paused);
        EXPECT_EQ(rig.channels->GetChannel(c)->m_fElapsed, k.paused ? 0.0f : -1.0f);
    }
}

TEST(SoundChannels, StoppingByGroupReleasesOnlyTheVoicesAndChannelsOfThoseGroups)
{
    SoundRig rig;
    MixerDescription d = audiotest::MasterWithChildren({"Effects", "Menu"});
    std::vector<Object*> objects;
    for (auto& g : d.groups)
        objects.push_back(g.object = Produce<AudioMixerGroup>());
    AudioMixer* mixer = Produce<AudioMixer>();
    objects.push_back(mixer);
    WriteMixerObjects(d, *mixer);
    mixer->AwakeFromLoad(0);
    auto wrap = [](Object* o) { return rt::FromObject<ZE::Audio::AudioMixerGroup>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(o))); };
    rig.channels->m_hDefinitions->get_Item(1)->m_hGroup = wrap(d.groups[1].object);
    rig.channels->m_hDefinitions->get_Item(2)->m_hGroup = wrap(d.groups[2].object);
    rig.channels->PlaySound(1, true, nullptr, false, 0.0f, 0.0f);
    rig.channels->PlaySound(2, true, nullptr, false, 0.0f, 0.0f);
    const int32_t effects = rig.channels->AddChannelForSound(1), menu = rig.channels->AddChannelForSound(2);
    ASSERT_TRUE(rig.channels->PlayChannel(effects, true, false));
    ASSERT_TRUE(rig.channels->PlayChannel(menu, true, false));
    Ref<Game::List<Ref<ZE::Audio::AudioMixerGroup>>> groups = rt::New<Game::List<Ref<ZE::Audio::AudioMixerGroup>>>();
    groups->Add(wrap(d.groups[1].object));

    rig.channels->StopVoicesInGroups(groups);
    EXPECT_FALSE(rig.channels->IsSoundPlaying(1, nullptr));
    EXPECT_TRUE(rig.channels->IsSoundPlaying(2, nullptr));
    EXPECT_TRUE(rig.channels->IsChannelPlaying(effects));
    rig.channels->StopAllInGroups(groups);
    EXPECT_FALSE(rig.channels->IsChannelPlaying(effects));
    EXPECT_TRUE(rig.channels->IsChannelPlaying(menu));
    rig.channels->StopAllVoices();
    EXPECT_FALSE(rig.channels->IsSoundPlaying(2, nullptr));
    EXPECT_TRUE(rig.channels->IsChannelPlaying(menu));

    rig.channels->StopAll();
    for (size_t i = objects.size(); i-- > 0;)
        DestroySingleObject(objects[i]);
}

TEST(SoundChannels, DefinitionsOfMissingRepeatedAndDeferredSounds)
{
    SoundRig rig;
    std::string message;
    int32_t missing = -5, repeated = -5, deferred = -5, zero = -5, zeroAsync = -5;
    EXPECT_EQ(apitest::Thrown(
                  [&] {
                      missing = rig.channels->DefineSound(8, nullptr, rt::NewString("nothing"), false, 1.0f, 1.0f);
                      repeated = rig.channels->DefineSound(2, nullptr, rt::NewString("nothing"), false, 1.0f, 1.0f);
                      deferred = rig.channels->DefineSound(9, nullptr, rt::NewString("later"), true, 1.0f, 1.0f);
                      // Id 0, a free voice's and an unknown name's, is never defined.
                      zero = rig.channels->DefineSound(0, nullptr, rt::NewString("spare"), true, 1.0f, 1.0f);
                      zeroAsync = rig.channels->DefineSoundAsync(0, nullptr, rt::NewString("spare"), 1.0f, 1.0f);
                  },
                  &message),
              "")
        << message;
    EXPECT_EQ(missing, 1);
    EXPECT_FALSE(rig.channels->m_hDefinitions->ContainsKey(8));
    EXPECT_EQ(repeated, 2);
    EXPECT_EQ(zero, 2);
    EXPECT_EQ(zeroAsync, 2);
    EXPECT_FALSE(rig.channels->m_hDefinitions->ContainsKey(0));
    rig.channels->PlaySound(0, false, nullptr, false, 0.0f, 0.0f);
    EXPECT_EQ(rig.Active(), 0);
    EXPECT_EQ(deferred, 0);
    EXPECT_TRUE(rig.channels->IsLoading());
    EXPECT_EQ(rt::ToUtf8(rig.channels->m_hDefinitions->get_Item(9)->m_hPath.Get()), "Sounds/later");
    // Without a clip a play does nothing and lengths answer -1.
    rig.channels->PlaySound(9, false, nullptr, false, 0.0f, 0.0f);
    EXPECT_EQ(rig.Active(), 0);
    EXPECT_EQ(rig.channels->GetSoundLength(9), -1.0f);
    EXPECT_EQ(rig.channels->GetSoundSamples(9), -1);
    EXPECT_EQ(rig.channels->GetSoundSamples(2), 3 * kRate);
    // Nothing is loading once no load is pending and no clip loads.
    rig.channels->Update(kFrame);
    EXPECT_FALSE(rig.channels->IsLoading());
}

namespace
{
// A level runner whose main and layer music play a 3 s clip, and the
// sample each source stands on (the stepped output does not advance
// without host steps, so only a re-seek moves it).
struct MusicRig : SoundRig
{
    Ref<Game::LevelRunner> runner;
    Ref<ZE::AudioSource> main;
    Ref<ZE::AudioSource> layer;
    explicit MusicRig(bool withLayer)
    {
        Define(3, "song", 3.0f);
        Ref<ZE::AudioClip> song = rt::FromObject<ZE::AudioClip>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(clips.back())));
        Ref<ZE::GameObject> go = rt::New<ZE::GameObject>(rt::NewString("Level"));
        runner = go->AddComponent<Game::LevelRunner>();
        main = go->AddComponent<ZE::AudioSource>();
        main->set_clip(song);
        runner->m_hMusicSource = main;
        if (withLayer)
        {
            layer = go->AddComponent<ZE::AudioSource>();
            layer->set_clip(song);
            runner->m_hLayerSource = layer;
        }
    }
    ~MusicRig()
    {
        for (ZE::AudioSource* s : {main.Get(), layer.Get()})
            if (Ref<ZE::AudioSource>(s) != nullptr)
                s->Stop();
    }
    void Frame(float levelTime, float slowMotion = 0.0f, float dt = kFrame)
    {
        runner->m_fLevelTime = levelTime;
        runner->ResyncMusic(dt, slowMotion);
    }
    static int32_t SampleOf(float seconds) { return static_cast<int32_t>(static_cast<float>(kRate) * seconds); }
};
}  // namespace

TEST(LevelMusic, ADriftOverATenthReSeeksClampedToTheClip)
{
    MusicRig rig(false);
    const struct
    {
        int32_t beatOffsetFrames;
        float levelTime;
        int32_t sample;
    } cases[] = {
        {0, 0.1f, 0},  // a drift of exactly 0.1 s is kept
        {0, 0.1001f, MusicRig::SampleOf(0.1001f)},
        {0, 0.2f, MusicRig::SampleOf(0.1001f)},
        {0, 5.0f, MusicRig::SampleOf(3.0f - 0.01f)},  // past the end: 10 ms before it
        {0, -0.5f, 0},
        {30, 1.0f, MusicRig::SampleOf(1.0f + 30.0f * 0.016666668f)},  // the beat offset leads the level time
        {30, 1.05f, MusicRig::SampleOf(1.0f + 30.0f * 0.016666668f)},
    };
    for (const auto& c : cases)
    {
        rig.runner->m_iBeatOffsetFrames = c.beatOffsetFrames;
        rig.Frame(c.levelTime);
        EXPECT_TRUE(rig.main->get_isPlaying()) << c.levelTime;
        EXPECT_EQ(rig.main->get_timeSamples(), c.sample) << c.levelTime;
        EXPECT_EQ(rig.main->get_volume(), 1.0f);
    }
}

TEST(LevelMusic, ASongThatPlayedOutStaysOverWhileTheLevelRunsPastItsEnd)
{
    MusicRig rig(true);
    // Level time runs past the 3 s song while it plays: the seek lands
    // 10 ms before its end and two blocks of 1024 frames play it out.
    rig.Frame(2.5f);
    ASSERT_TRUE(rig.main->get_isPlaying());
    rig.Frame(3.5f);
    ASSERT_EQ(rig.main->get_timeSamples(), MusicRig::SampleOf(3.0f - 0.01f));
    rig.manager->Update(kFrame, kFrame);
    rig.manager->GetFMODSystem()->stepOutput(2);
    rig.manager->Update(kFrame, kFrame);
    ASSERT_FALSE(rig.main->get_isPlaying());
    ASSERT_FALSE(rig.layer->get_isPlaying());
    // Neither the running level nor the end of a slow-motion move starts
    // the song again.
    const struct
    {
        float levelTime, weight;
    } frames[] = {{3.52f, 0.0f}, {3.54f, 0.5f}, {3.56f, 1.0f}, {3.0f - 0.01f, 0.0f}};
    // (A level that starts past its song's end stays silent the same way:
    // the last frame above finds the song stopped exactly at its end.)
    for (const auto& f : frames)
    {
        rig.Frame(f.levelTime, f.weight);
        rig.manager->Update(kFrame, kFrame);
        EXPECT_FALSE(rig.main->get_isPlaying()) << f.levelTime;
        EXPECT_FALSE(rig.layer->get_isPlaying()) << f.levelTime;
    }
    // A level time back inside the song (a seek or restart) plays it there.
    rig.Frame(1.0f);
    EXPECT_TRUE(rig.main->get_isPlaying());
    EXPECT_TRUE(rig.layer->get_isPlaying());
    EXPECT_EQ(rig.main->get_timeSamples(), MusicRig::SampleOf(1.0f));
    EXPECT_EQ(rig.layer->get_timeSamples(), MusicRig::SampleOf(1.0f));
}

TEST(LevelMusic, TheFrameTheDelayRunsOutStartsAndReSeeksWithoutDrift)
{
    MusicRig rig(false);
    rig.runner->m_fMusicDelay = 0.04f;
    rig.Frame(0.05f);
    rig.Frame(0.05f);
    EXPECT_FALSE(rig.main->get_isPlaying()) << "0.04 - 2/60 is still ahead";
    rig.Frame(0.05f);
    EXPECT_TRUE(rig.main->get_isPlaying());
    EXPECT_EQ(rig.main->get_timeSamples(), MusicRig::SampleOf(0.05f)) << "forced although 0.05 s is within the drift";
    rig.Frame(0.08f);
    EXPECT_EQ(rig.main->get_timeSamples(), MusicRig::SampleOf(0.05f));
    // Without a music source only the delay counts down.
    rig.runner->m_hMusicSource = nullptr;
    rig.runner->m_fMusicDelay = 0.01f;
    rig.Frame(0.5f);
    EXPECT_EQ(rig.runner->m_fMusicDelay, 0.01f - kFrame);
}

TEST(LevelMusic, ASlowMotionMoveReSeeksOnceAtEitherEndAndCrossFadesTheLayer)
{
    MusicRig rig(true);
    rig.Frame(0.0f);
    ASSERT_TRUE(rig.layer->get_isPlaying());
    // Level time creeps on so that each re-seek shows as a new sample
    // while the drift stays under a tenth.
    const struct
    {
        float weight;
        float levelTime;
        bool seeks;
    } frames[] = {
        {0.0f, 0.02f, false}, {0.5f, 0.04f, false}, {1.0f, 0.06f, true},    // 0, 0.5, 1: one re-seek at the end
        {1.0f, 0.08f, false}, {0.0f, 0.10f, false},                        // a jump from 1 to 0 never moves
        {0.99f, 0.12f, false}, {0.01f, 0.14f, false}, {0.0f, 0.15f, false},  // the ends themselves are no move
        {0.3f, 0.13f, false}, {0.005f, 0.14f, true},                        // back to below 0.01 ends a move too
    };
    int32_t expected = 0;
    for (const auto& f : frames)
    {
        rig.Frame(f.levelTime, f.weight);
        if (f.seeks)
            expected = MusicRig::SampleOf(f.levelTime);
        EXPECT_EQ(rig.main->get_timeSamples(), expected) << f.weight << " at " << f.levelTime;
        EXPECT_EQ(rig.layer->get_timeSamples(), expected) << "the layer follows the main source";
        EXPECT_FLOAT_EQ(rig.main->get_volume(), 1.0f - f.weight);
        EXPECT_FLOAT_EQ(rig.layer->get_volume(), f.weight);
        EXPECT_EQ(rig.runner->m_bMixChanging, f.weight > 0.01f && f.weight < 0.99f);
    }
}

namespace
{
// A character's loop sources over real clips of one second: five engine
// sources (sound sets 2 and 5 both take the fifth) and two wind sources,
// all looping, on a character of field values only.
struct LoopRig : SoundRig
{
    Ref<Game::Character> rider;
    std::vector<Ref<ZE::AudioSource>> sources;
    LoopRig()
    {
        Define(3, "loop", 1.0f);
        Ref<ZE::AudioClip> clip = rt::FromObject<ZE::AudioClip>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(clips.back())));
        rider = rt::New<Game::Character>();
        for (int i = 0; i < 7; ++i)
        {
            Ref<ZE::GameObject> go = rt::New<ZE::GameObject>(rt::NewString(("Loop" + std::to_string(i)).c_str()));
            Ref<ZE::AudioSource> s = go->AddComponent<ZE::AudioSource>();
            s->set_clip(clip);
            s->set_loop(true);
            sources.push_back(s);
            (i < 5 ? rider->m_hEngineLoops : rider->m_hWindLoops)->Add(s);
        }
    }
    ~LoopRig()
    {
        for (Ref<ZE::AudioSource>& s : sources)
            s->Stop();
    }
    std::string Playing()
    {
        std::string out;
        for (Ref<ZE::AudioSource>& s : sources)
            out += s->get_isPlaying() ? '1' : '0';
        return out;
    }
};
}  // namespace

TEST(CharacterLoops, ALoopStopsAtAHundredthStartsAboveItAndStoresAtMostOne)
{
    LoopRig rig;
    Ref<ZE::AudioSource> s = rig.sources[0];
    const struct
    {
        bool playing;
        float volume;
        bool plays;
        float stored;
    } cases[] = {
        {false, 0.011f, true, 0.011f}, {true, 0.01f, false, 0.01f}, {false, 0.01f, false, 0.01f},
        {true, 2.0f, true, 1.0f},      {false, 0.0f, false, 0.0f},  {true, 0.5f, true, 0.5f},
    };
    for (const auto& c : cases)
    {
        if (c.playing)
            s->Play();
        else
            s->Stop();
        ASSERT_EQ(s->get_isPlaying(), c.playing);
        Game::Character::SetLoopVolume(s, c.volume);
        EXPECT_EQ(s->get_isPlaying(), c.plays) << c.volume;
        EXPECT_FLOAT_EQ(s->get_volume(), c.stored) << c.volume;
    }
}

TEST(CharacterLoops, TheSoundSetChoosesWhichEngineSourcesPlay)
{
    LoopRig rig;
    // Each set from every engine source playing: -1 stops them all, 0 keeps
    // the first two, 2 and 5 keep the fifth alone (one shared source).
    const struct
    {
        int32_t set;
        const char* engines;
    } cases[] = {{-1, "00000"}, {0, "11000"}, {1, "00110"}, {2, "00001"}, {5, "00001"}};
    for (const auto& c : cases)
    {
        for (int i = 0; i < 5; ++i)
            rig.sources[size_t(i)]->Play();
        rig.rider->m_iSoundSet = c.set;
        rig.rider->UpdateLoopAudio(kFrame, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(rig.Playing().substr(0, 5), c.engines) << c.set;
    }
}

// Sound set 4's second engine loop follows how far the pad's stick pushes
// the input service's raw horizontal axis, times the doubled engine level.
TEST(CharacterLoops, SetFoursSecondLoopFollowsTheRawHorizontalAxis)
{
    gc::SetControllerSource(gc::ControllerSource::kAttached);
    ASSERT_TRUE(Game::InputKitManager::StartKit("action 0 Horizontal axis\nbind 0 pad left-stick-x\naction 11 Duck.Play\nbind 11 pad b\n"));
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    Game::Services::m_hInput = input;
    input->WireKit(inputkit::Kit::Instance());
    auto pad = std::make_shared<gc::GCController>(gc::GCProfileKind::kExtended, "Pad", true, false);
    gc::AttachController(pad);
    auto frame = [] { inputkit::Kit::Instance()->Update(1.0f / 60.0f); };
    frame();
    pad->profile()->buttonB().SetValue(1.0f);
    frame();
    pad->profile()->buttonB().SetValue(0.0f);
    frame();

    // Ten engine sources: set 4 plays the ninth and the tenth.
    LoopRig rig;
    Ref<Game::Character> rider = rig.rider;
    for (int i = 5; i < 10; ++i)
    {
        Ref<ZE::AudioSource> s = rt::New<ZE::GameObject>(rt::NewString("Loop"))->AddComponent<ZE::AudioSource>();
        rig.sources.push_back(s);
        rider->m_hEngineLoops->Add(s);
    }
    rider->m_iSoundSet = 4;
    const struct
    {
        float stick, dx, level;
    } cases[] = {{0.0f, 0.12f, 0.0f}, {0.5f, 0.12f, 0.5f}, {-0.75f, 0.12f, 0.75f}, {-0.75f, 0.03f, 0.375f}, {1.0f, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        pad->extendedGamepad()->leftThumbstick().SetValues(c.stick, 0.0f);
        frame();
        ASSERT_FLOAT_EQ(input->GetHorizontal(true), c.stick);
        rider->UpdateLoopAudio(1.0f / 60.0f, c.dx, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(rider->m_fSecondLoopLevel, c.level) << c.stick << " " << c.dx;
    }

    Game::Services::m_hInput = nullptr;
    gc::DetachController(pad);
    inputkit::Kit::Stop();
    gc::SetControllerSource(gc::ControllerSource::kNone);
}

TEST(CharacterLoops, TheWindChangesAQuarterSecondBeforeItsClipEndsAndNeverToItself)
{
    LoopRig rig;
    rig.rider->m_iSoundSet = -1;
    // The first frame starts a wind source; playing far from its end it
    // stays; within the last quarter second the other one takes over while
    // the old one fades out over a quarter second, then stops.
    rig.rider->UpdateLoopAudio(kFrame, 0.0f, 0.0f, 0.0f);
    const int32_t first = rig.rider->m_iWindLoop;
    ASSERT_GE(first, 0);
    ASSERT_LT(first, 2);
    EXPECT_TRUE(rig.sources[size_t(5 + first)]->get_isPlaying());
    const struct
    {
        float time;
        bool changes;
    } cases[] = {{0.5f, false}, {0.75f, false}, {0.76f, true}, {0.95f, true}};
    for (const auto& c : cases)
    {
        const int32_t before = rig.rider->m_iWindLoop;
        rig.sources[size_t(5 + before)]->set_time(c.time);
        rig.rider->UpdateLoopAudio(kFrame, 0.0f, 0.0f, 0.0f);
        const int32_t after = rig.rider->m_iWindLoop;
        EXPECT_EQ(after != before, c.changes) << c.time;
        if (!c.changes)
            continue;
        EXPECT_EQ(after, 1 - before) << c.time;
        EXPECT_EQ(rig.rider->m_iPrevWindLoop, before);
        EXPECT_TRUE(rig.sources[size_t(5 + after)]->get_isPlaying());
        EXPECT_TRUE(rig.sources[size_t(5 + before)]->get_isPlaying()) << "fading out";
        for (int f = 0; f < 16; ++f)
            rig.rider->UpdateLoopAudio(kFrame, 0.0f, 0.0f, 0.0f);
        EXPECT_FALSE(rig.sources[size_t(5 + before)]->get_isPlaying()) << c.time;
        EXPECT_EQ(rig.rider->m_iPrevWindLoop, -1);
        // Both from their starts again: a source plays on from where it
        // stood.
        rig.sources[5]->set_time(0.0f);
        rig.sources[6]->set_time(0.0f);
    }
}

namespace
{
// A front end over the rig's channels: the title page and song pages 1 to
// 3 at 120 beats a minute, each on its own active object with its music
// (sound 3's 8 s clip, looping) and a low-pass filter; the locked layer is
// sound 4 (2 s).  Song 1 is finished, so page 3 alone is locked.
struct CarouselMusicRig
{
    SoundRig sound;
    zeruz_test::TempDir saveDir;
    std::string oldRoot;
    Ref<Game::ObjectFactory> oldFactory;
    Ref<Game::SaveData> oldSave;
    Ref<ZE::GameObject> root;
    Ref<Game::FrontEndController> fe;

    CarouselMusicRig()
    {
        const char* old = std::getenv("ZERUZ_SANDBOX_ROOT");
        oldRoot = old != nullptr ? old : "";
        setenv("ZERUZ_SANDBOX_ROOT", saveDir.File("sandbox").c_str(), 1);
        oldSave = Game::Services::m_hSaveData;
        Game::Services::m_hSaveData = rt::New<Game::SaveData>(true);
        Game::Services::m_hSaveData->SetValue(16, 1);
        oldFactory = Game::Services::m_hObjectFactory;
        Game::Services::m_hObjectFactory = rt::New<Game::ObjectFactory>();
        Game::Services::m_hObjectFactory->SetSoundChannels(sound.channels);
        sound.Define(3, "music", 8.0f);
        sound.Define(4, "layer", 2.0f);
        root = rt::New<ZE::GameObject>(rt::NewString("FrontEnd"));
        fe = root->AddComponent<Game::FrontEndController>();
        (*fe->m_Sounds)[Game::FrontEndController::kLockedLayerChannel] = sound.channels->AddChannelForSound(4);
        for (int32_t p = 0; p <= 3; ++p)
        {
            Ref<Game::MenuPage> page = rt::New<Game::MenuPage>();
            Ref<ZE::GameObject> go = rt::New<ZE::GameObject>(rt::NewString("Page"));
            go->get_transform()->SetParent(root->get_transform(), false);
            page->m_hNode = rt::New<Game::SceneNode>();
            page->m_hNode->m_hGameObject = go;
            page->m_hNode->m_hTransform = go->get_transform();
            if (p > 0)
            {
                page->m_hSettings = go->AddComponent<Game::MenuSongSettings>();
                page->m_hSettings->m_tempo = 120;
                page->m_hSettings->m_levelNumber = p;
                go->AddComponent<ZE::AudioLowPassFilter>();
                page->m_hPreviewSource = go->AddComponent<ZE::AudioSource>();
                page->m_hPreviewSource->set_clip(sound.channels->m_hDefinitions->get_Item(3)->m_hClip);
                page->m_hPreviewSource->set_loop(true);
            }
            fe->m_hPages->Add(page);
        }
        fe->m_CurrentPage = fe->m_TargetPage = 1;
    }
    ~CarouselMusicRig()
    {
        for (int32_t p = 1; p <= 3; ++p)
            Page(p)->m_hPreviewSource->Stop();
        ZE::Object::DestroyImmediate(root.Get());
        Game::Services::m_hObjectFactory = oldFactory;
        Game::Services::m_hSaveData = oldSave;
        if (oldRoot.empty())
            unsetenv("ZERUZ_SANDBOX_ROOT");
        else
            setenv("ZERUZ_SANDBOX_ROOT", oldRoot.c_str(), 1);
    }
    Game::MenuPage* Page(int32_t p) { return fe->m_hPages->get_Item(p).Get(); }
    ZE::AudioSource* Music(int32_t p) { return Page(p)->m_hPreviewSource.Get(); }
    bool FilterOn(int32_t p) { return Page(p)->m_hLowPass->get_enabled(); }
    Ref<SoundVoice> Layer() { return sound.channels->GetChannel(fe->m_ChLockedLayer); }
};
}  // namespace

TEST(CarouselPageMusic, NothingPlaysWhileTheMusicDelayRunsThenThePageMusicStartsAtItsTempo)
{
    CarouselMusicRig rig;
    rig.fe->m_fMusicDelay = 0.05f;
    rig.fe->m_fStateTime = 3.0f;
    for (int32_t i = 0; i < 3; ++i)
        rig.fe->UpdateDefaultState(0.01f);
    for (int32_t p = 1; p <= 3; ++p)
        EXPECT_FALSE(rig.Music(p)->get_isPlaying()) << p;
    // The beat on the state clock at 100 a minute: a 2.4 s bar.
    EXPECT_FLOAT_EQ(rig.fe->m_Beat.bar, 2.4f);
    EXPECT_NEAR(rig.fe->m_Beat.phase4, 0.25f, 1e-5f);
    for (int32_t i = 0; i < 3; ++i)
        rig.fe->UpdateDefaultState(0.01f);
    EXPECT_TRUE(rig.Music(1)->get_isPlaying());
    EXPECT_FLOAT_EQ(rig.Music(1)->get_volume(), 1.0f);
    EXPECT_FALSE(rig.Music(2)->get_isPlaying());
    EXPECT_FLOAT_EQ(rig.fe->m_Beat.bar, 2.0f) << "the song's tempo";
    EXPECT_FALSE(rig.FilterOn(1));
    EXPECT_EQ(rig.fe->m_ChLockedLayer >= 0 && rig.sound.channels->IsChannelPlaying(rig.fe->m_ChLockedLayer), false) << "no layer on an open page";

    // Music that exists but is silent keeps its tempo on the state clock;
    // an inactive page gives the fallback.
    rig.Music(2)->Stop();
    const Game::FrontEndController::BeatSource silent = rig.fe->PageBeatSource(2);
    EXPECT_FLOAT_EQ(silent.tempo, 120.0f);
    EXPECT_FLOAT_EQ(silent.musicTime, 0.0f);
    EXPECT_FLOAT_EQ(silent.clockTime, rig.fe->m_fStateTime);
    rig.Page(1)->m_hNode->m_hGameObject->SetActive(false);
    EXPECT_FLOAT_EQ(rig.fe->StepPageMusic().tempo, 100.0f);
}

TEST(CarouselPageMusic, TheLockedLayerJoinsAtTheMusicTimeWithinItsClipAndFadesOutTowardsAnOpenPage)
{
    CarouselMusicRig rig;
    rig.fe->m_fMusicDelay = -1.0f;
    // On locked page 3 with its music at 7.5 s: the 2 s layer starts at 1.5 s.
    rig.fe->m_CurrentPage = rig.fe->m_TargetPage = 3;
    rig.Music(3)->Play();
    rig.Music(3)->set_time(7.5f);
    rig.fe->StepPageMusic();
    ASSERT_GE(rig.fe->m_ChLockedLayer, 0);
    EXPECT_TRUE(rig.sound.channels->IsChannelPlaying(rig.fe->m_ChLockedLayer));
    EXPECT_NEAR(rig.sound.channels->GetChannelTime(rig.fe->m_ChLockedLayer), 1.5f, 1e-3f);
    EXPECT_FLOAT_EQ(rig.Layer()->m_hSource->get_volume(), 1.0f);
    EXPECT_TRUE(rig.FilterOn(3)) << "a locked page's music is muffled";

    // Towards open page 2: the layer at 1 - 2p over the first half, gone in
    // the second; the two pages' music crossfades; page 2's filter stays open.
    rig.fe->m_TargetPage = 2;
    rig.fe->m_IsMoving = true;
    rig.fe->m_fMusicVolume = 1.0f;
    for (const float p : {0.1f, 0.25f, 0.5f})
    {
        rig.fe->m_fMoveProgress = p;
        rig.fe->StepPageMusic();
        EXPECT_NEAR(rig.Layer()->m_hSource->get_volume(), 1.0f - 2.0f * p, 1e-5f) << p;
        EXPECT_NEAR(rig.Music(3)->get_volume(), 1.0f - p, 1e-5f) << p;
        EXPECT_NEAR(rig.Music(2)->get_volume(), p, 1e-5f) << p;
        EXPECT_TRUE(rig.Music(2)->get_isPlaying());
    }
    rig.fe->m_fMoveProgress = 0.75f;
    rig.fe->StepPageMusic();
    EXPECT_FALSE(rig.sound.channels->IsChannelPlaying(rig.fe->m_ChLockedLayer));
    EXPECT_FALSE(rig.FilterOn(2));

    // Back towards locked page 3: its filter closes, and the layer joins the
    // target's music once in the second half, fading in.
    rig.fe->m_CurrentPage = 2;
    rig.fe->m_TargetPage = 3;
    rig.fe->m_fMoveProgress = 0.3f;
    rig.fe->StepPageMusic();
    EXPECT_TRUE(rig.fe->m_LockedSyncPending);
    EXPECT_TRUE(rig.FilterOn(3));
    rig.fe->m_fMoveProgress = 0.75f;
    rig.fe->StepPageMusic();
    EXPECT_FALSE(rig.fe->m_LockedSyncPending);
    EXPECT_TRUE(rig.sound.channels->IsChannelPlaying(rig.fe->m_ChLockedLayer));
    EXPECT_NEAR(rig.Layer()->m_hSource->get_volume(), 0.5f, 1e-5f);

    // In a campaign the page music is silent and no layer plays.
    rig.sound.channels->StopChannel(rig.fe->m_ChLockedLayer);
    rig.fe->m_IsMoving = false;
    rig.fe->m_CurrentPage = rig.fe->m_TargetPage = 3;
    rig.fe->m_CampaignMode = true;
    rig.fe->StepPageMusic();
    EXPECT_FLOAT_EQ(rig.Music(3)->get_volume(), 0.0f);
    EXPECT_FALSE(rig.sound.channels->IsChannelPlaying(rig.fe->m_ChLockedLayer));
}

// The carousel's own sounds are sound ids of the front end's table: a
// move's whoosh (entries 12 and 13), the bump at the set's first page (14),
// the level start (47) and the refusal on a locked page (48).  The fixed
// channels of entries 8 to 11 (the locked layer, the unlock jingle, the
// unlock sound, the results music) are not the carousel's and stay silent.
TEST(CarouselPageMusic, TheCarouselsInputPlaysItsOwnSoundsAndLeavesTheFixedChannelsAlone)
{
    CarouselMusicRig rig;
    Game::FrontEndController* fe = rig.fe.Get();
    const struct
    {
        int32_t entry, id;
    } sounds[] = {{12, 20}, {13, 21}, {14, 22}, {47, 23}, {48, 24}};
    for (const auto& s : sounds)
    {
        rig.sound.Define(s.id, ("sound" + std::to_string(s.entry)).c_str(), 0.5f);
        (*fe->m_Sounds)[s.entry] = s.id;
    }
    std::vector<int32_t> fixed = {(*fe->m_Sounds)[Game::FrontEndController::kLockedLayerChannel]};
    for (int32_t entry = 9; entry <= 11; ++entry)
    {
        rig.sound.Define(30 + entry, ("channel" + std::to_string(entry)).c_str(), 1.0f);
        fixed.push_back((*fe->m_Sounds)[entry] = rig.sound.channels->AddChannelForSound(30 + entry));
    }
    using Readings = Game::FrontEndController::CarouselReadings;
    Readings next, previous, confirm;
    next.axis = 1.0f;
    previous.axis = -1.0f;
    confirm.confirm = true;
    // Page 3 is locked (save value 16 is 1); page 1 is the set's first.
    const struct
    {
        const char* what;
        int32_t page;
        Readings in;
        int32_t id;
    } cases[] = {{"next", 1, next, 20}, {"previous", 2, previous, 21}, {"the bump at the first page", 1, previous, 22},
                 {"the level start", 2, confirm, 23}, {"the refusal", 3, confirm, 24}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        fe->m_CurrentPage = fe->m_TargetPage = c.page;
        fe->m_LastBeatPair = 0;
        fe->StepCarouselInput(1.0f / 60.0f, c.in, 0);
        for (const auto& s : sounds)
        {
            EXPECT_EQ(rig.sound.channels->IsSoundPlaying(s.id, nullptr), s.id == c.id) << "entry " << s.entry;
            rig.sound.channels->StopSound(s.id, nullptr);
        }
        for (int32_t channel : fixed)
        {
            EXPECT_FALSE(rig.sound.channels->IsChannelPlaying(channel)) << "channel " << channel;
            rig.sound.channels->StopChannel(channel);
        }
        if (fe->m_IsMoving)
            fe->CancelPageMove();
        fe->m_TransitionKind = 0;
        fe->m_EdgeNudge = fe->m_RefusalShake = false;
    }
}

// The pause menu's sounds: its music (entry 1, a fixed channel, the 3 s
// clip, looping) and its opening sound (entry 16, a sound id, the 0.5 s
// clip).  Going from the pause menu to submenu 7 leaves the music playing
// and coming back plays no opening sound; every other way out of the pause
// menu stops the music, and entering it from anywhere but 7 plays the
// opening sound.
TEST(PauseMenuSounds, TheMusicOutlivesOnlyTheSubmenuAndTheOpeningSoundMarksEveryOtherEntry)
{
    CarouselMusicRig rig;
    Game::FrontEndController& fe = *rig.fe;
    SoundChannelManager& ch = *rig.sound.channels;
    const int32_t music = ch.AddChannelForSound(2), opening = 1;
    ASSERT_GE(music, 0);
    (*fe.m_Sounds)[1] = music;
    (*fe.m_Sounds)[16] = opening;

    fe.m_State = 1;
    fe.SetState(2);
    EXPECT_EQ(fe.m_Selection, 9);
    EXPECT_TRUE(ch.IsSoundPlaying(opening, nullptr)) << "entered from the carousel";
    ASSERT_TRUE(ch.PlayChannel(music, true, false));
    ch.StopSound(opening, nullptr);

    fe.SetState(7);
    EXPECT_TRUE(ch.IsChannelPlaying(music)) << "the submenu keeps the pause music";
    fe.SetState(2);
    EXPECT_EQ(fe.m_Selection, 10);
    EXPECT_FALSE(ch.IsSoundPlaying(opening, nullptr)) << "back from the submenu silently";
    EXPECT_TRUE(ch.IsChannelPlaying(music));

    for (const int32_t next : {1, 3, 4, 6, 8, 9})
    {
        SCOPED_TRACE("to state " + std::to_string(next));
        fe.SetState(0);
        fe.SetState(2);
        EXPECT_EQ(fe.m_Selection, 9);
        EXPECT_TRUE(ch.IsSoundPlaying(opening, nullptr));
        ch.StopSound(opening, nullptr);
        ASSERT_TRUE(ch.PlayChannel(music, true, false));
        fe.SetState(next);
        EXPECT_FALSE(ch.IsChannelPlaying(music));
    }
}

// The states' sounds of the front end's table that are sound ids, not
// fixed channels: the pause menu's opening (entry 16), the skip dialog's
// first showing (22) and every later one (23).  Each plays its own sound
// and no fixed channel: neither the locked layer's channel, the first
// the rig makes, nor any when the entry names no sound (id 0).
TEST(PauseMenuSounds, TheStatesSoundIdsPlayTheirSoundsAndNoFixedChannel)
{
    CarouselMusicRig rig;
    Game::FrontEndController& fe = *rig.fe;
    SoundChannelManager& ch = *rig.sound.channels;
    const int32_t layer = (*fe.m_Sounds)[Game::FrontEndController::kLockedLayerChannel];
    ASSERT_EQ(layer, 0);
    const struct
    {
        const char* what;
        int32_t state, entry;
    } cases[] = {{"the pause menu", 2, 16}, {"the skip dialog's first", 6, 22}, {"the skip dialog again", 6, 23}};
    for (bool named : {true, false})
    {
        Game::Services::m_hSaveData->SetValue(10, 0);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (named ? "" : " without a sound"));
            for (const auto& d : cases)
                (*fe.m_Sounds)[d.entry] = named ? 10 + d.entry : 0;
            if (named)
                rig.sound.Define(10 + c.entry, ("entry" + std::to_string(c.entry)).c_str(), 0.5f);
            fe.m_State = 1;
            fe.SetState(c.state);
            for (const auto& d : cases)
                EXPECT_EQ(ch.IsSoundPlaying(10 + d.entry, nullptr), named && d.entry == c.entry) << "entry " << d.entry;
            EXPECT_FALSE(ch.IsChannelPlaying(layer)) << "the first fixed channel";
            ch.StopAll();
            fe.SetState(0);
        }
        EXPECT_EQ(Game::Services::m_hSaveData->GetValue(10), 1) << "the skip dialog seen";
    }
}

// A state's sound action (29) on the object factory's channels: late
// seconds into the clip at its settings' level, or at full level when it
// follows a transform; fades and length from frames at 60 a second.
TEST(SoundChannels, AStateSoundActionStartsLateAtItsLevelOrFullWhenFollowed)
{
    SoundRig rig;
    Ref<Game::ObjectFactory> saved = Game::Services::m_hObjectFactory;
    Game::Services::m_hObjectFactory = static_cast<Game::ObjectFactory*>(rt::NewObject(rt::ClassOf<Game::ObjectFactory>()));
    Game::Services::m_hObjectFactory->m_hSoundChannels = rig.channels;
    Ref<Game::GenericStateActions> actions = ZE::ScriptableObject::CreateInstance<Game::GenericStateActions>();
    Ref<Game::StateActionEntry> e = rt::New<Game::StateActionEntry>();
    e->m_iActionType = Game::AnimatorStateActions::kSoundAction;
    e->m_iId = 2;
    e->m_hSoundSettings->m_fVolume = 0.4f;
    e->m_hSoundSettings->m_fPitch = 1.0f;
    e->m_hSoundSettings->m_iFadeOutFrames = 30;
    actions->m_hEntries->Add(e);

    actions->Fire(nullptr, 0, 0.25f);
    ASSERT_EQ(rig.Active(), 1);
    SoundVoice* v = rig.Voice(0);
    EXPECT_EQ(v->m_fElapsed, 0.25f);
    EXPECT_FLOAT_EQ(v->m_hSource->get_volume(), 0.4f);
    // A 3 s clip fading out over its last 0.5 s.
    EXPECT_FLOAT_EQ(v->m_hFadeOut->m_fStart, 2.5f);

    rig.channels->StopAll();
    e->m_hFollow = rt::New<ZE::GameObject>(rt::NewString("Followed"))->get_transform();
    actions->Fire(nullptr, 0, 0.0f);
    ASSERT_EQ(rig.Active(), 1);
    EXPECT_FLOAT_EQ(rig.Voice(0)->m_hSource->get_volume(), 1.0f);

    // A disabled entry plays nothing.
    rig.channels->StopAll();
    e->m_bEnabled = false;
    actions->Fire(nullptr, 0, 0.0f);
    EXPECT_EQ(rig.Active(), 0);
    Game::Services::m_hObjectFactory = saved;
}

// The transitions' cues sit in the sound table's id entries: each is heard
// as its own sound, whatever channels exist.
TEST(FrontEndTransitionSounds, EachWipeCuePlaysItsSoundById)
{
    CarouselMusicRig rig;
    Game::FrontEndController& fe = *rig.fe;
    SoundChannelManager& ch = *rig.sound.channels;
    struct Case
    {
        const char* what;
        int32_t kind, submenu, entry;
        bool special;
    };
    const Case cases[] = {{"back to the title", 2, 0, 28, false},      {"into a submenu", 3, 9, 31, false},
                          {"into the wheel", 3, 13, 33, false},        {"into the wheel's twin", 3, 18, 33, false},
                          {"out of a submenu", 4, 9, 30, false},       {"back to the pages", 8, 0, 49, false},
                          {"back to the pages, unlock shown", 8, 0, 51, true}};
    const int32_t entries[] = {28, 30, 31, 33, 49, 51};
    for (int32_t i = 0; i < 6; ++i)
    {
        rig.sound.Define(40 + i, "cue", 1.0f);
        (*fe.m_Sounds)[entries[i]] = 40 + i;
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ch.StopAll();
        fe.m_Submenu = fe.m_OpenSubmenu = c.submenu;
        fe.m_ShowUnlock = c.special;
        fe.m_CampaignMode = fe.m_UnlockQueuePending = false;
        fe.RunTransition(c.kind);
        for (int32_t e : entries)
            EXPECT_EQ(ch.IsSoundPlaying((*fe.m_Sounds)[e], nullptr), e == c.entry) << "entry " << e;
    }
    // Leaving the wheel is silent here: the wheel plays its own way out.
    ch.StopAll();
    fe.m_OpenSubmenu = 13;
    fe.RunTransition(4);
    for (int32_t e : entries)
        EXPECT_FALSE(ch.IsSoundPlaying((*fe.m_Sounds)[e], nullptr)) << "entry " << e;
}

// The opening's ready cue is an id entry too: a start at the logo sounds it.
TEST(FrontEndTransitionSounds, AStartAtTheLogoPlaysTheReadyCueById)
{
    CarouselMusicRig rig;
    Game::FrontEndController& fe = *rig.fe;
    rig.sound.Define(46, "ready", 1.0f);
    (*fe.m_Sounds)[5] = 46;
    fe.m_AwaitSession = false;
    fe.StartTitleIntro(true, false);
    EXPECT_TRUE(rig.sound.channels->IsSoundPlaying(46, nullptr));
}

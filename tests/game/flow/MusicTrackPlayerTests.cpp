// The music track player over a real audio manager on the host-stepped
// output: its sources seek by samples, start on the DSP clock, correct
// drift and walk the launch handshake with a main session that records
// what it is asked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/MusicTrackPlayer.h"
#include "game/frontend/FrontEndController.h"
#include "game/frontend/TitleDriver.h"
#include "game/services/GameTunables.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "platform/audiokit/HostSettings.h"
#include "tests/game/flow/FixedScreen.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "tests/platform/audiokit/KitTestUtil.h"
#include "tests/support/TempDir.h"

namespace ZE = ZeruzEngine;
using Game::LevelSectionEntry;
using Game::MusicTrackPlayer;
using rt::Ref;
using Game::List;

namespace musictest
{
// A main session that answers the launch handshake as the test says and
// records each call.
struct LaunchSession : Game::GameFlowController
{
    int32_t begun = 0;
    int32_t polls = 0;
    int32_t finished = 0;
    bool busy = true;
    bool lastAllow = false;
    int32_t finishFrame = 0;
    bool finishReset = false;
    bool finishChanged = false;
    int32_t sectionsSeen = -1;
    bool levelPaused = false;
    bool IsLevelPaused() override { return levelPaused; }
    void BeginLevelLaunch(Ref<MusicTrackPlayer>, Ref<List<Ref<LevelSectionEntry>>>* sections) override
    {
        ++begun;
        sectionsSeen = *sections != nullptr ? (*sections)->get_Count() : -1;
    }
    bool PollLevelLaunch(bool allowPoll, float) override
    {
        ++polls;
        lastAllow = allowPoll;
        return !allowPoll || busy;
    }
    void FinishLevelLaunch(int32_t frame, bool reset, bool changed) override
    {
        ++finished;
        finishFrame = frame;
        finishReset = reset;
        finishChanged = changed;
    }
    ZERUZ_CLASS(LaunchSession, Game::GameFlowController, "Game.dll", "GameTests", "LaunchSession") {}
};

template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

constexpr int kMusicRate = 48000;

// A started manager on the stepped output, a main session of the test's
// and a player on its own game object; clips are mono 16-bit files of
// samples the test gives.
struct MusicPlayerRig
{
    zeruz_test::TempDir dir;
    AudioManager* manager = nullptr;
    std::vector<AudioClip*> clips;
    core::string previousFolder;
    Ref<LaunchSession> session;
    Ref<Game::GameFlowController> previousSession;
    Ref<ZE::GameObject> go;
    Ref<MusicTrackPlayer> player;
    void* previousScreen = nullptr;

    MusicPlayerRig()
    {
        previousScreen = gametest::InstallFixedScreen();
        previousFolder = GetFileSystem()->SetCurrentDirectory(dir.Path().c_str());
        audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_NOSOUND_STEPPED);
        manager = Produce<AudioManager>();
        manager->Reset();
        SetManagerPtrInContext(kAudioManager, manager);
        manager->m_SampleRate = kMusicRate;
        manager->m_DSPBufferSize = 1024;
        manager->AwakeFromLoad(0);
        previousSession = Game::Services::m_hSession;
        session = rt::New<LaunchSession>();
        Game::Services::m_hSession = session;
        go = rt::New<ZE::GameObject>(rt::NewString("Music"));
        player = go->AddComponent<MusicTrackPlayer>();
    }
    ~MusicPlayerRig()
    {
        for (ZE::AudioSource* s : {player->m_hMusicSource.Get(), player->m_hLayerSource.Get()})
            if (Ref<ZE::AudioSource>(s) != nullptr)
                s->Stop();
        ZE::Object::DestroyImmediate(go.Get());
        for (AudioClip* c : clips)
            DestroySingleObject(c);
        DestroySingleObject(manager);
        SetManagerPtrInContext(kAudioManager, nullptr);
        audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_SDL);
        GetFileSystem()->SetCurrentDirectory(previousFolder.c_str());
        Game::Services::m_hSession = previousSession;
        gametest::RestoreScreen(previousScreen);
    }
    Ref<ZE::AudioClip> Clip(const std::string& name, const std::vector<float>& samples, int rate)
    {
        const std::string file = name + ".wav";
        dir.Write(file, kittest::WavBytes(1, 1, rate, 16, kittest::Pcm16(samples)));
        AudioClip* clip = Produce<AudioClip>();
        clip->Reset();
        clip->m_Resource.m_Source = file.c_str();
        clip->m_Resource.m_Size = zeruz_test::ReadFile(dir.File(file)).size();
        clip->m_Frequency = rate;
        clip->m_Channels = 1;
        clip->m_BitsPerSample = 16;
        clip->m_Length = static_cast<float>(samples.size()) / static_cast<float>(rate);
        clips.push_back(clip);
        return rt::FromObject<ZE::AudioClip>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(clip)));
    }
    static std::vector<float> Constant(int count, float value) { return std::vector<float>(static_cast<size_t>(count), value); }
    // The player's sources made from its clips, as the launcher does.
    void Prepare(Ref<ZE::AudioClip> music, Ref<ZE::AudioClip> layer = nullptr)
    {
        player->m_hMusicClip = music;
        player->m_hLayerClip = layer;
        Ref<List<Ref<LevelSectionEntry>>> sections = rt::New<List<Ref<LevelSectionEntry>>>();
        sections->Add(rt::New<LevelSectionEntry>());
        player->Prepare(&sections);
    }
    ZE::AudioSource* Music() { return player->m_hMusicSource.Get(); }
    ZE::AudioSource* Layer() { return player->m_hLayerSource.Get(); }
    // The sample a seek to the seconds writes: the rate times the seconds
    // in single precision, halves to even.
    static int32_t SampleOf(int rate, float seconds) { return static_cast<int32_t>(std::nearbyint(static_cast<float>(rate) * seconds)); }
};

// The seconds whose single-precision product with the rate is exactly
// the wanted sample count.
float SecondsForProduct(int rate, float product)
{
    float s = product / static_cast<float>(rate);
    for (int i = 0; i < 64 && static_cast<float>(rate) * s != product; ++i)
        s = std::nextafter(s, static_cast<float>(rate) * s < product ? 1.0f : 0.0f);
    EXPECT_EQ(static_cast<float>(rate) * s, product);
    return s;
}
}  // namespace musictest
using musictest::LaunchSession;
using musictest::MusicPlayerRig;
using musictest::SecondsForProduct;
using musictest::kMusicRate;

TEST(MusicTrackPlayer, SeeksBySamplesRoundingHalvesToEven)
{
    // No single-precision time makes exactly 3.5 samples at 44100 Hz, so
    // the half rounding up is seen at 32000 Hz.
    MusicPlayerRig rig;
    rig.Prepare(rig.Clip("song44", MusicPlayerRig::Constant(44100 * 3, 0.25f), 44100));
    Ref<ZE::AudioSource> other = rig.go->AddComponent<ZE::AudioSource>();
    other->set_clip(rig.Clip("song32", MusicPlayerRig::Constant(32000, 0.25f), 32000));
    struct Case { Ref<ZE::AudioSource> source; int rate; float seconds; int32_t samples; } cases[] = {
        {rig.player->m_hMusicSource, 44100, 1.5f, 66150},
        {rig.player->m_hMusicSource, 44100, SecondsForProduct(44100, 2.5f), 2},
        {other, 32000, SecondsForProduct(32000, 3.5f), 4},
        {other, 32000, SecondsForProduct(32000, 4.5f), 4},
    };
    for (const Case& c : cases)
    {
        MusicTrackPlayer::SetTime(c.source, c.seconds);
        EXPECT_EQ(c.source->get_timeSamples(), c.samples) << c.rate << " Hz " << c.seconds << " s";
        EXPECT_EQ(MusicTrackPlayer::GetTime(c.source), static_cast<float>(c.samples) / static_cast<float>(c.rate));
    }
}

TEST(MusicTrackPlayer, TimesThatStartNothingChangeOnlyTheVolume)
{
    MusicPlayerRig rig;
    rig.Prepare(rig.Clip("song", MusicPlayerRig::Constant(kMusicRate * 2, 0.25f), kMusicRate));
    const float length = rig.Music()->get_clip()->get_length();
    struct Case { bool resync; float t; } cases[] = {
        {true, length - 0.01f},  // at the very end
        {true, length + 1.0f},
        {false, -0.5f},  // negative without a resync
    };
    for (const Case& c : cases)
    {
        rig.Music()->set_volume(0.25f);
        MusicTrackPlayer::SetTime(rig.player->m_hMusicSource, 0.5f);
        rig.player->Play(c.resync, false, c.t);
        EXPECT_FALSE(rig.Music()->get_isPlaying()) << c.t;
        EXPECT_EQ(rig.Music()->get_timeSamples(), MusicPlayerRig::SampleOf(kMusicRate, 0.5f)) << c.t;
        EXPECT_EQ(rig.player->m_fStartDelay, -1.0f) << c.t;
        EXPECT_EQ(rig.Music()->get_volume(), 1.0f) << "without a layer the music plays whole";
    }
}

TEST(MusicTrackPlayer, APendingDelayBlocksPlayAndRestartCancelsIt)
{
    MusicPlayerRig rig;
    rig.Prepare(rig.Clip("song", MusicPlayerRig::Constant(kMusicRate * 2, 0.25f), kMusicRate), rig.Clip("layer", MusicPlayerRig::Constant(kMusicRate * 2, 0.25f), kMusicRate));
    MusicTrackPlayer::SetTime(rig.player->m_hMusicSource, 0.75f);
    MusicTrackPlayer::SetTime(rig.player->m_hLayerSource, 0.75f);
    rig.player->Play(true, false, -0.5f);
    EXPECT_EQ(rig.player->m_fStartDelay, 0.5f);
    for (ZE::AudioSource* s : {rig.Music(), rig.Layer()})
    {
        EXPECT_FALSE(s->get_isPlaying());
        EXPECT_EQ(s->get_timeSamples(), 0) << "rewound";
    }
    // Pending: nothing at all happens, not even the volumes.
    rig.Music()->set_volume(0.25f);
    rig.player->Play(true, false, 1.0f);
    EXPECT_FALSE(rig.Music()->get_isPlaying());
    EXPECT_EQ(rig.Music()->get_volume(), 0.25f);
    EXPECT_FALSE(rig.player->NeedsResync(1.0f)) << "a pending start never asks for a resync";
    rig.player->Restart(1.0f);
    EXPECT_EQ(rig.player->m_fStartDelay, -1.0f);
    for (ZE::AudioSource* s : {rig.Music(), rig.Layer()})
    {
        EXPECT_TRUE(s->get_isPlaying());
        EXPECT_EQ(s->get_timeSamples(), MusicPlayerRig::SampleOf(kMusicRate, 1.0f));
    }
    // Slow-motion weight 0: main whole, layer silent; the two always sum to 1.
    EXPECT_EQ(rig.Music()->get_volume(), 1.0f);
    EXPECT_EQ(rig.Layer()->get_volume(), 0.0f);
    struct Weight { float w, music; } weights[] = {{1.0f, 0.0f}, {0.25f, 0.75f}, {-2.0f, 1.0f}, {3.0f, 0.0f}};
    for (const Weight& w : weights)
    {
        rig.session->m_fSlowMotion = w.w;
        rig.player->Play(false, false, 1.0f);
        EXPECT_EQ(rig.Music()->get_volume(), w.music) << w.w;
        EXPECT_EQ(rig.Layer()->get_volume(), 1.0f - w.music) << w.w;
    }
}

TEST(MusicTrackPlayer, ACountdownLandingOnZeroStartsTheMusicAndEndsThePending)
{
    MusicPlayerRig rig;
    rig.Prepare(rig.Clip("song", MusicPlayerRig::Constant(kMusicRate * 2, 0.25f), kMusicRate));
    rig.player->Play(true, false, -0.5f);
    rig.player->Tick(0.25f);
    EXPECT_EQ(rig.player->m_fStartDelay, 0.25f);
    EXPECT_FALSE(rig.Music()->get_isPlaying());
    rig.player->Tick(0.25f);  // exactly 0
    EXPECT_TRUE(rig.Music()->get_isPlaying());
    EXPECT_LT(rig.player->m_fStartDelay, 0.0f) << "not read as pending";
    // So a later resync still corrects the drift.
    rig.player->Play(true, false, 0.5f);
    EXPECT_EQ(rig.Music()->get_timeSamples(), MusicPlayerRig::SampleOf(kMusicRate, 0.5f));
    EXPECT_TRUE(rig.player->NeedsResync(0.75f));
}

TEST(MusicTrackPlayer, DriftOfAThirtiethIsCorrectedAndATenthIsNoResync)
{
    MusicPlayerRig rig;
    rig.Prepare(rig.Clip("song", MusicPlayerRig::Constant(kMusicRate * 2, 0.25f), kMusicRate), rig.Clip("layer", MusicPlayerRig::Constant(kMusicRate * 2, 0.25f), kMusicRate));
    rig.player->Play(false, false, 0.0f);
    ASSERT_TRUE(rig.Music()->get_isPlaying());
    ASSERT_EQ(rig.Music()->get_timeSamples(), 0);
    // The stepped output stands still, so the position stays at 0 until a seek.
    const float below = std::nextafter(MusicTrackPlayer::kCorrectDrift, 0.0f);
    rig.player->Play(true, false, below);
    EXPECT_EQ(rig.Music()->get_timeSamples(), 0) << "just under a thirtieth";
    EXPECT_EQ(rig.Layer()->get_timeSamples(), 0);
    rig.player->Play(true, false, MusicTrackPlayer::kCorrectDrift);
    EXPECT_EQ(rig.Music()->get_timeSamples(), MusicPlayerRig::SampleOf(kMusicRate, MusicTrackPlayer::kCorrectDrift));
    EXPECT_EQ(rig.Layer()->get_timeSamples(), MusicPlayerRig::SampleOf(kMusicRate, MusicTrackPlayer::kCorrectDrift)) << "the layer on its own test";
    // Without a resync the layer follows the main source's time.
    MusicTrackPlayer::SetTime(rig.player->m_hMusicSource, 0.5f);
    rig.player->Play(false, true, 0.0f);
    EXPECT_EQ(rig.Layer()->get_timeSamples(), MusicPlayerRig::SampleOf(kMusicRate, rig.Music()->get_time()));
    MusicTrackPlayer::SetTime(rig.player->m_hMusicSource, 0.0f);
    EXPECT_FALSE(rig.player->NeedsResync(0.1f)) << "exactly a tenth";
    EXPECT_TRUE(rig.player->NeedsResync(std::nextafter(0.1f, 1.0f)));
    rig.player->m_hMusicSource = nullptr;
    EXPECT_FALSE(rig.player->NeedsResync(5.0f)) << "no source";
}

TEST(MusicTrackPlayer, BothSourcesStartOnTheScheduledSampleAndACorrectionLandsOnTheWrittenOne)
{
    MusicPlayerRig rig;
    kittest::Capture capture;
    capture.Attach(rig.manager->GetFMODSystem());
    // Main: a rising ramp, so each heard sample names its clip position;
    // layer: a constant, so a late layer would show as a step.
    const int count = kMusicRate * 2;
    std::vector<float> ramp(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        ramp[static_cast<size_t>(i)] = 0.25f + 0.5f * static_cast<float>(i) / static_cast<float>(count);
    rig.Prepare(rig.Clip("ramp", ramp, kMusicRate), rig.Clip("flat", MusicPlayerRig::Constant(count, 0.25f), kMusicRate));
    rig.session->m_fSlowMotion = 0.5f;
    ASSERT_EQ(FMOD_OK, rig.manager->GetFMODSystem()->stepOutput(3));
    capture.samples.clear();
    const uint64_t clock = rig.manager->GetDSPClock();
    const double dsp = ZE::AudioSettings::get_dspTime();
    rig.player->Play(false, false, 0.0f);
    rig.manager->Update(0.02f, 0.02f);
    ASSERT_EQ(FMOD_OK, rig.manager->GetFMODSystem()->stepOutput(2));
    const long expected = std::lround((dsp + MusicTrackPlayer::kScheduleLead) * kMusicRate) - static_cast<long>(clock);
    ASSERT_EQ(kittest::FirstNonZero(capture.samples, 2, 0), expected);
    // Both sound from the first sample: heard = g (ramp(k) + flat) with one
    // gain g for both at volumes 0.5, so the first sample already holds the layer.
    const float g = capture.samples[static_cast<size_t>(expected) * 2] / (ramp[0] + 0.25f);
    for (int k = 0; k < 200; ++k)
        ASSERT_NEAR(capture.samples[static_cast<size_t>(expected + k) * 2], g * (ramp[static_cast<size_t>(k)] + 0.25f), 4.0f / 32768.0f) << k;
    // A drift correction: the next block is heard from the written sample.
    const float songTime = 1.25f;
    const int32_t written = MusicPlayerRig::SampleOf(kMusicRate, songTime);
    rig.player->Play(true, false, songTime);
    ASSERT_EQ(rig.Music()->get_timeSamples(), written);
    const size_t before = capture.samples.size() / 2;
    rig.manager->Update(0.02f, 0.02f);
    ASSERT_EQ(FMOD_OK, rig.manager->GetFMODSystem()->stepOutput(1));
    for (int k = 0; k < 200; ++k)
        ASSERT_NEAR(capture.samples[(before + static_cast<size_t>(k)) * 2], g * (ramp[static_cast<size_t>(written + k)] + 0.25f), 4.0f / 32768.0f) << k;
}

TEST(MusicTrackPlayer, TheLaunchHandshakeBeginsPollsAndFinishesOnce)
{
    MusicPlayerRig rig;
    rig.Prepare(rig.Clip("song", MusicPlayerRig::Constant(kMusicRate, 0.25f), kMusicRate));
    Ref<Game::ScreenMetrics> screen = Game::Services::GetScreenMetrics();
    struct Case { bool allowPoll, allowFinish, busy, rotate; bool ready, finished; } cases[] = {
        {false, true, false, false, false, false},  // never polls ready
        {true, false, false, false, true, false},  // ready, never finishes
        {true, true, true, false, false, false},  // the session is still loading
        {true, true, false, false, true, true},
        {true, true, false, true, true, true},
    };
    for (const Case& c : cases)
    {
        Ref<ZE::GameObject> go = rt::New<ZE::GameObject>(rt::NewString("Launch"));
        Ref<MusicTrackPlayer> p = go->AddComponent<MusicTrackPlayer>();
        p->m_hSections = rig.player->m_hSections;
        rig.session->begun = rig.session->polls = rig.session->finished = 0;
        rig.session->busy = c.busy;
        p->UpdateLaunch(c.allowPoll, c.allowFinish, 0.02f);
        EXPECT_EQ(rig.session->begun, 1);
        EXPECT_EQ(rig.session->sectionsSeen, 1);
        EXPECT_EQ(rig.session->polls, 0) << "the first call only begins";
        if (c.rotate)
        {
            std::swap(screen->m_iScreenWidth, screen->m_iScreenHeight);
            screen->m_iScreenWidth += 1;  // never square
        }
        for (int i = 0; i < 3; ++i)
            p->UpdateLaunch(c.allowPoll, c.allowFinish, 0.02f);
        EXPECT_EQ(rig.session->begun, 1);
        EXPECT_EQ(p->IsLaunchReady(), c.ready);
        EXPECT_EQ(p->IsLaunchFinished(), c.finished);
        EXPECT_EQ(rig.session->finished, c.finished ? 1 : 0);
        EXPECT_EQ(rig.session->polls, c.finished ? 1 : 3) << "a finished launch stops polling";
        if (c.finished)
        {
            EXPECT_EQ(rig.session->finishFrame, -1);
            EXPECT_TRUE(rig.session->finishReset);
            EXPECT_EQ(rig.session->finishChanged, c.rotate);
        }
        ZE::Object::DestroyImmediate(go.Get());
    }
}

// The front end's level music on a real source: the intro fading out early
// in the level, a restarted level's fade-in, a campaign outro's lead and the
// pause's mute.
TEST(FrontEndLevelMusic, TheIntroFadesOutTheOutroLeadsInAndAPauseMutesBoth)
{
    struct Blend
    {
        float a, b, c;
        float want;
    };
    // Intro length 8 s, factor 0.8: (time since start, fade-in) -> volume.
    for (const Blend& k : std::vector<Blend>{{2.0f, 0.0f, 0.0f, 0.6f},
                                             {8.0f, 0.0f, 0.0f, 0.0f},
                                             {0.4f, 1.0f, 0.0f, 0.0f},
                                             {1.0f, 1.0f, 0.0f, 0.35f},
                                             {1.5f, 1.0f, 0.0f, 0.65f}})
        EXPECT_NEAR(Game::FrontEndController::IntroVolume(k.a, 8.0f, 0.8f, k.b > 0.0f), k.want, 1e-5f) << k.a;
    // Outro lead 2.1 s, end 100 s: (level time) -> blend; a lead of 0.1 s
    // or less is at full volume at once.
    for (const Blend& k : std::vector<Blend>{{97.9f, 100.0f, 2.1f, 0.0f},
                                             {98.9f, 100.0f, 2.1f, 0.5f},
                                             {99.9f, 100.0f, 2.1f, 1.0f},
                                             {99.95f, 100.0f, 0.1f, 1.0f},
                                             {100.01f, 100.0f, 0.0f, 1.0f}})
        EXPECT_NEAR(Game::FrontEndController::OutroBlend(k.a, k.b, k.c), k.want, 1e-4f) << k.a << " lead " << k.c;
    // A zero intro length divides by nothing.
    EXPECT_FLOAT_EQ(Game::FrontEndController::IntroVolume(0.5f, 0.0f, 0.8f, false), 0.0f);
    // The backdrop's pulse rises over 1.7910448 s and starts again.
    const float period = Game::FrontEndController::kBackdropPulsePeriod;
    EXPECT_NEAR(Game::FrontEndController::BackdropPulse(0.5f * period), 0.5f, 1e-5f);
    EXPECT_NEAR(Game::FrontEndController::BackdropPulse(1.25f * period), 0.25f, 1e-4f);
    EXPECT_LT(Game::FrontEndController::BackdropPulse(2.0f * period + 0.001f), 0.01f);

    musictest::MusicPlayerRig rig;
    Ref<Game::FrontEndController> fe = rig.go->AddComponent<Game::FrontEndController>();
    fe->m_hSession = rig.session;
    Ref<ZE::AudioSource> source = fe->m_hMusicSource = rig.go->AddComponent<ZE::AudioSource>();
    Ref<ZE::AudioClip> intro = rig.Clip("intro", musictest::MusicPlayerRig::Constant(kMusicRate * 2, 0.25f), kMusicRate);
    Ref<ZE::AudioClip> outro = rig.Clip("outro", musictest::MusicPlayerRig::Constant(kMusicRate * 2, 0.5f), kMusicRate);
    fe->m_hPreviewClip = intro;
    fe->m_fPreviewLength = 8.0f;
    fe->m_fPreviewVolume = 0.8f;
    source->set_clip(intro);
    source->Play();
    fe->m_PreviewActive = true;
    fe->UpdateLevelMusic(true, false, 2.0f, 2.0f, 100.0f);
    EXPECT_NEAR(source->get_volume(), 0.6f, 1e-5f);
    rig.session->levelPaused = true;
    fe->UpdateLevelMusic(true, false, 2.1f, 2.1f, 100.0f);
    EXPECT_EQ(source->get_volume(), 0.0f) << "muted while paused";
    rig.session->levelPaused = false;
    fe->UpdateLevelMusic(true, false, 2.0f, 2.0f, 100.0f);
    EXPECT_NEAR(source->get_volume(), 0.6f, 1e-5f) << "back at its volume after the pause";
    fe->UpdateLevelMusic(true, false, 8.0f, 8.0f, 100.0f);
    EXPECT_NEAR(source->get_volume(), 0.0f, 1e-6f);
    EXPECT_TRUE(fe->m_PreviewActive);
    fe->UpdateLevelMusic(true, false, 8.02f, 8.02f, 100.0f);
    EXPECT_FALSE(fe->m_PreviewActive);
    EXPECT_FALSE(source->get_isPlaying());

    // A restart plays the intro from silence and fades it in after 0.5 s.
    fe->RestartLevelIntro();
    EXPECT_TRUE(fe->m_PreviewActive);
    EXPECT_TRUE(fe->m_PreviewFadeIn);
    EXPECT_TRUE(source->get_isPlaying());
    EXPECT_EQ(source->get_volume(), 0.0f);
    for (const Blend& k : std::vector<Blend>{{0.4f, 0, 0, 0.0f}, {1.0f, 0, 0, 0.35f}, {1.5f, 0, 0, 0.65f}})
    {
        fe->UpdateLevelMusic(true, false, k.a, k.a, 100.0f);
        EXPECT_NEAR(source->get_volume(), k.want, 1e-5f) << k.a;
    }
    // Leaving the first part ends the intro.
    fe->UpdateLevelMusic(false, false, 3.0f, 3.0f, 100.0f);
    EXPECT_FALSE(fe->m_PreviewActive);
    EXPECT_FALSE(fe->m_PreviewFadeIn);

    // The outro takes the source 2.1 s before the end of the last part.
    fe->m_hOutroClip = outro;
    fe->m_fOutroLead = 2.1f;
    fe->m_fOutroVolume = 0.9f;
    fe->UpdateLevelMusic(false, true, 97.8f, 97.8f, 100.0f);
    EXPECT_FALSE(source->get_isPlaying());
    EXPECT_TRUE(source->get_clip() == intro);
    fe->UpdateLevelMusic(false, true, 97.9f, 97.9f, 100.0f);
    EXPECT_TRUE(source->get_clip() == outro);
    EXPECT_TRUE(source->get_isPlaying());
    EXPECT_NEAR(source->get_volume(), 0.0f, 1e-4f);
    fe->UpdateLevelMusic(false, true, 98.9f, 98.9f, 100.0f);
    EXPECT_NEAR(source->get_volume(), 0.45f, 1e-4f);
    EXPECT_FLOAT_EQ(fe->m_fPreviewVolume, 0.9f);
    fe->UpdateLevelMusic(false, true, 99.9f, 99.9f, 100.0f);
    EXPECT_NEAR(source->get_volume(), 0.9f, 1e-4f);
    rig.session->levelPaused = true;
    fe->UpdateLevelMusic(false, true, 99.95f, 99.95f, 100.0f);
    EXPECT_EQ(source->get_volume(), 0.0f);
    EXPECT_TRUE(source->get_isPlaying()) << "a pause mutes, it does not stop";
    rig.session->levelPaused = false;
    // Without an outro clip the last part ends the music.
    fe->m_hOutroClip = nullptr;
    fe->UpdateLevelMusic(false, true, 99.0f, 99.0f, 100.0f);
    EXPECT_FALSE(source->get_isPlaying());
    EXPECT_TRUE(source->get_clip() == nullptr);
    source->Stop();
}

// The special last page's level starts under the level-select record's
// random track, silent, with its own backgrounds; its intro and the outro
// into the next level follow the record's pitch and volume curves (the
// volume clamped to 0..1, the page's volume factor not applied); any other
// page keeps its plain fades with the record present.
TEST(FrontEndLevelMusic, TheSpecialPageFollowsTheLevelSelectCurvesAndStartsUnderItsRandomTrack)
{
    musictest::MusicPlayerRig rig;
    Ref<Game::FrontEndController> fe = rig.go->AddComponent<Game::FrontEndController>();
    fe->m_hSession = rig.session;
    Ref<ZE::AudioSource> source = fe->m_hMusicSource = rig.go->AddComponent<ZE::AudioSource>();
    Ref<ZE::AudioClip> track = rig.Clip("track", musictest::MusicPlayerRig::Constant(kMusicRate * 2, 0.25f), kMusicRate);
    Ref<ZE::AudioClip> next = rig.Clip("next", musictest::MusicPlayerRig::Constant(kMusicRate * 2, 0.5f), kMusicRate);
    const auto line = [](float from, float to) {
        Ref<rt::Array<ZE::Keyframe>> keys = rt::NewArray<ZE::Keyframe>(2);
        (*keys)[0] = ZE::Keyframe(0.0f, from, to - from, to - from);
        (*keys)[1] = ZE::Keyframe(1.0f, to, to - from, to - from);
        return rt::New<ZE::AnimationCurve>(keys);
    };
    Ref<Game::LevelSelectTunables> special = rt::New<Game::LevelSelectTunables>();
    special->m_hIntroPitch = line(0.5f, 1.5f);
    special->m_hIntroVolume = line(1.4f, 0.0f);
    special->m_hOutroPitch = line(2.0f, 1.0f);
    special->m_hOutroVolume = line(0.0f, 0.6f);
    special->m_hRandomTrackClip = track;
    special->m_fRandomTrackLength = 8.0f;
    special->m_hNextClip = next;
    special->m_fNextVolume = 0.9f;
    special->m_levelColor = ZE::Color(0.1f, 0.2f, 0.3f, 1.0f);
    special->m_hMenuColours = rt::NewArray<ZE::Color>(2);
    (*special->m_hMenuColours)[0] = ZE::Color(0.4f, 0.5f, 0.6f, 1.0f);
    (*special->m_hMenuColours)[1] = ZE::Color(0.7f, 0.8f, 0.9f, 1.0f);
    // A tuning set of its own without prefabs, the record on it.
    Ref<Game::GameTunables> previousTunables = Game::Services::m_hTunables;
    Game::Services::m_hTunables = static_cast<Game::GameTunables*>(rt::NewObject(rt::ClassOf<Game::GameTunables>()));
    Game::Services::m_hTunables->m_hLevelSelectTunables = special;

    fe->m_ReturnPage = Game::FrontEndController::kSpecialPage;
    fe->m_fPreviewVolume = 0.8f;
    fe->PrepareLevelStartMusic();
    EXPECT_TRUE(fe->m_PreviewActive);
    EXPECT_TRUE(source->get_clip() == track);
    EXPECT_TRUE(source->get_isPlaying());
    EXPECT_EQ(source->get_volume(), 0.0f) << "silent until the start brings it up";
    // Half way through the level start the record's intro curves at 0.5.
    fe->m_TransitionKind = 7;
    fe->LevelStart.Duration = 1.0f;
    fe->m_fTransitionTime = 0.5f;
    fe->StepTransition(0.0f);
    EXPECT_NEAR(source->get_pitch(), 1.0f, 1e-4f);
    EXPECT_NEAR(source->get_volume(), 0.7f, 1e-4f);
    EXPECT_FLOAT_EQ(fe->m_fPreviewLength, 8.0f);
    EXPECT_FLOAT_EQ(fe->m_fPreviewVolume, 1.0f);
    EXPECT_TRUE(fe->m_hOutroClip == next);
    EXPECT_FLOAT_EQ(fe->m_fOutroVolume, 0.9f);
    EXPECT_FLOAT_EQ(fe->GetColourA().b, 0.3f) << "the level's background";
    EXPECT_FLOAT_EQ(fe->GetColourB().b, 0.6f) << "the menu's: the first of the list";

    struct Step
    {
        bool firstPart, lastPart;
        float time, pitch, volume;
        const char* what;
    } steps[] = {
        {true, false, 2.0f, 0.75f, 1.0f, "a quarter into the intro: the volume curve's 1.05 clamped"},
        {true, false, 4.0f, 1.0f, 0.7f, "half way"},
        {false, true, 98.9f, 1.5f, 0.3f, "half way into the outro's lead of 2.1 s"},
        {false, true, 99.9f, 1.0f, 0.6f, "the outro's end"},
    };
    fe->m_fOutroLead = 2.1f;
    for (const Step& k : steps)
    {
        fe->UpdateLevelMusic(k.firstPart, k.lastPart, k.time, k.time, 100.0f);
        EXPECT_NEAR(source->get_pitch(), k.pitch, 1e-4f) << k.what;
        EXPECT_NEAR(source->get_volume(), k.volume, 1e-4f) << k.what;
    }
    EXPECT_TRUE(source->get_clip() == next);
    EXPECT_FLOAT_EQ(fe->m_fPreviewVolume, 1.0f) << "the outro's own factor is not taken";
    rig.session->levelPaused = true;
    fe->UpdateLevelMusic(false, true, 99.95f, 99.95f, 100.0f);
    EXPECT_EQ(source->get_volume(), 0.0f) << "a pause mutes it as any other";
    rig.session->levelPaused = false;

    // Another page with the record present: the plain intro, pitch kept.
    source->set_pitch(1.0f);
    fe->m_ReturnPage = 3;
    fe->m_hOutroClip = nullptr;
    source->set_clip(track);
    source->Play();
    fe->m_PreviewActive = true, fe->m_PreviewFadeIn = false;
    fe->m_fPreviewVolume = 0.8f;
    fe->UpdateLevelMusic(true, false, 2.0f, 2.0f, 100.0f);
    EXPECT_NEAR(source->get_volume(), 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(source->get_pitch(), 1.0f);
    source->Stop();
    Game::Services::m_hTunables = previousTunables;
}

namespace musictest
{
// A level-select record on a tuning set of its own, put in place for one
// test and taken away after it.
struct SpecialPageRecord
{
    Ref<Game::GameTunables> previous = Game::Services::m_hTunables;
    Ref<Game::LevelSelectTunables> record = rt::New<Game::LevelSelectTunables>();
    SpecialPageRecord()
    {
        Game::Services::m_hTunables = static_cast<Game::GameTunables*>(rt::NewObject(rt::ClassOf<Game::GameTunables>()));
        Game::Services::m_hTunables->m_hLevelSelectTunables = record;
    }
    ~SpecialPageRecord() { Game::Services::m_hTunables = previous; }
};
}  // namespace musictest

// A run through the special last page counts its levels: every second
// level it plays faster by the record's step up to its maximum, each level
// takes the menu colour of the one before and the menu the next colour of
// the list, and the outro already playing runs on.  A first level on the
// page outside a run starts the count and the speed afresh.  The flow
// reads the factor as its special item's time scale.
TEST(FrontEndLevelMusic, TheSpecialPagesRunSpeedsUpEverySecondLevelAndTurnsItsMenuColours)
{
    musictest::MusicPlayerRig rig;
    musictest::SpecialPageRecord tunables;
    Ref<Game::FrontEndController> fe = rig.go->AddComponent<Game::FrontEndController>();
    fe->m_hSession = rig.session;
    Ref<ZE::AudioSource> source = fe->m_hMusicSource = rig.go->AddComponent<ZE::AudioSource>();
    Ref<ZE::AudioClip> track = rig.Clip("track", musictest::MusicPlayerRig::Constant(kMusicRate * 2, 0.25f), kMusicRate);
    Ref<ZE::AudioClip> outro = rig.Clip("outro", musictest::MusicPlayerRig::Constant(kMusicRate * 2, 0.5f), kMusicRate);
    Ref<Game::LevelSelectTunables> special = tunables.record;
    special->m_hRandomTrackClip = track;
    special->m_fRandomTrackLength = 8.0f;
    special->m_iSpeedUpInterval = 2;
    special->m_fSpeedUpStep = 0.25f;
    special->m_fMaxTimeScale = 1.4f;
    special->m_levelColor = ZE::Color(0.9f, 0.0f, 0.0f, 1.0f);
    special->m_hMenuColours = rt::NewArray<ZE::Color>(3);
    for (int32_t i = 0; i < 3; ++i)
        (*special->m_hMenuColours)[i] = ZE::Color(0.1f * static_cast<float>(i + 1), 0.0f, 0.0f, 1.0f);

    fe->m_ReturnPage = Game::FrontEndController::kSpecialPage;
    fe->m_CampaignLevelCount = 5, fe->m_fTimeScaleFactor = 1.3f;
    fe->PrepareLevelStartMusic();
    EXPECT_EQ(fe->m_CampaignLevelCount, 0);
    EXPECT_FLOAT_EQ(fe->m_fTimeScaleFactor, 1.0f);
    EXPECT_FLOAT_EQ(fe->GetColourA().r, 0.9f) << "the record's level colour";
    EXPECT_FLOAT_EQ(fe->GetColourB().r, 0.1f) << "the list's first colour";
    EXPECT_TRUE(source->get_clip() == track && source->get_isPlaying());
    ASSERT_TRUE(fe->IsItem26Selected()) << "the flow's special item is the page's level";

    // The run: the outro of the level before plays on the source.
    fe->m_CampaignMode = true;
    source->set_clip(outro);
    source->Play();
    struct Level
    {
        int32_t count;
        float factor, levelRed, menuRed;
    } levels[] = {
        {1, 1.0f, 0.1f, 0.2f},
        {2, 1.25f, 0.2f, 0.3f},
        {3, 1.25f, 0.3f, 0.1f},
        {4, 1.4f, 0.1f, 0.2f},  // 1.5 held at the maximum
        {5, 1.4f, 0.2f, 0.3f},
        {6, 1.4f, 0.3f, 0.1f},
    };
    for (const Level& l : levels)
    {
        fe->PrepareLevelStartMusic();
        EXPECT_EQ(fe->m_CampaignLevelCount, l.count);
        EXPECT_FLOAT_EQ(fe->m_fTimeScaleFactor, l.factor) << "level " << l.count;
        EXPECT_FLOAT_EQ(fe->GetItem26TimeScale(), l.factor) << "level " << l.count;
        EXPECT_NEAR(fe->GetColourA().r, l.levelRed, 1e-6f) << "level " << l.count;
        EXPECT_NEAR(fe->GetColourB().r, l.menuRed, 1e-6f) << "level " << l.count;
        EXPECT_TRUE(fe->m_PreviewActive);
        EXPECT_FLOAT_EQ(fe->m_fPreviewLength, 8.0f);
        EXPECT_TRUE(source->get_clip() == outro && source->get_isPlaying()) << "the run's music runs on";
    }
    // A record that never speeds up keeps the factor.
    special->m_iSpeedUpInterval = 0;
    fe->PrepareLevelStartMusic();
    EXPECT_FLOAT_EQ(fe->m_fTimeScaleFactor, 1.4f);
    // Another page's level is no special item: the flow applies nothing.
    fe->m_ReturnPage = 3;
    EXPECT_FALSE(fe->IsItem26Selected());
    source->Stop();
}

// The special last page's hand-over to its level draws the level's track
// from the record's list: never the one just played, and every track once
// before any plays again.  The player it makes waits for the launch to
// take it; a single track plays every time, and no list or another page
// makes none.
TEST(FrontEndLevelMusic, TheSpecialPagesHandOverPlaysEveryTrackOnceBeforeAnyAgain)
{
    musictest::MusicPlayerRig rig;
    musictest::SpecialPageRecord tunables;
    Ref<Game::FrontEndController> fe = rig.go->AddComponent<Game::FrontEndController>();
    fe->m_hSession = rig.session;
    rig.session->busy = false;
    Ref<ZE::AudioSource> source = fe->m_hMusicSource = rig.go->AddComponent<ZE::AudioSource>();
    constexpr int32_t kTracks = 3;
    Ref<Game::LevelSelectTunables> special = tunables.record;
    special->m_hRandomTracks = rt::NewArray<Ref<ZE::AudioClip>>(kTracks);
    for (int32_t i = 0; i < kTracks; ++i)
        (*special->m_hRandomTracks)[i] = rig.Clip("track" + std::to_string(i), musictest::MusicPlayerRig::Constant(kMusicRate / 4, 0.1f), kMusicRate);
    special->m_hRandomTrackClip = (*special->m_hRandomTracks)[0];
    fe->LevelStart.Duration = 0.1f;
    fe->m_ReturnPage = Game::FrontEndController::kSpecialPage;

    // One level start through its hand-over; the clip of the player it
    // made (null for none) and that player destroyed.
    const auto handOver = [&]() -> Ref<ZE::AudioClip> {
        fe->m_TransitionKind = 7;
        fe->m_LevelStarted = false;
        fe->m_LevelStartInit = fe->m_LevelStartPending = true;
        fe->m_fTransitionTime = 0.2f;
        fe->StepTransition(0.0f);
        EXPECT_TRUE(fe->m_LevelStarted);
        Ref<MusicTrackPlayer> player = fe->TakeLevelMusicPlayer();
        if (player == nullptr)
            return nullptr;
        EXPECT_TRUE(fe->TakeLevelMusicPlayer() == nullptr) << "the launch takes it once";
        Ref<ZE::AudioClip> clip = player->m_hMusicClip;
        ZE::Object::DestroyImmediate(player->get_gameObject().Get());
        return clip;
    };
    const auto indexOf = [&](Ref<ZE::AudioClip> clip) {
        for (int32_t i = 0; i < kTracks; ++i)
            if ((*special->m_hRandomTracks)[i] == clip)
                return i;
        return -1;
    };
    int32_t last = -1;
    for (int32_t round = 0; round < 6; ++round)
    {
        bool heard[kTracks] = {};
        for (int32_t n = 0; n < kTracks; ++n)
        {
            const int32_t track = indexOf(handOver());
            ASSERT_GE(track, 0) << "round " << round << " level " << n;
            EXPECT_NE(track, last) << "round " << round << " level " << n;
            EXPECT_FALSE(heard[track]) << "round " << round << ": track " << track << " again before the others";
            heard[track] = true;
            last = track;
        }
    }
    // One track: it is the last one and plays again.
    special->m_hRandomTracks = rt::NewArray<Ref<ZE::AudioClip>>(1);
    (*special->m_hRandomTracks)[0] = rig.Clip("only", musictest::MusicPlayerRig::Constant(kMusicRate / 4, 0.1f), kMusicRate);
    for (int32_t n = 0; n < 3; ++n)
        EXPECT_TRUE(handOver() == (*special->m_hRandomTracks)[0]);
    // The title's launch plays the level on the player the hand-over made.
    {
        Ref<Game::TitleDriver> driver = rig.go->AddComponent<Game::TitleDriver>();
        driver->m_hFrontEnd = fe;
        fe->m_TransitionKind = 7;
        fe->m_LevelStarted = false;
        fe->m_LevelStartInit = fe->m_LevelStartPending = true;
        fe->m_fTransitionTime = 0.2f;
        fe->StepTransition(0.0f);
        Ref<MusicTrackPlayer> made = fe->m_hLevelMusicPlayer;
        ASSERT_TRUE(made != nullptr);
        const int32_t begun = rig.session->begun;
        driver->Update();
        EXPECT_EQ(driver->m_iPhase, Game::TitleDriver::kLaunching);
        EXPECT_TRUE(driver->m_hPlayer == made);
        EXPECT_TRUE(fe->m_hLevelMusicPlayer == nullptr);
        ASSERT_TRUE(made->m_hMusicSource != nullptr);
        EXPECT_TRUE(made->m_hMusicSource->get_clip() == (*special->m_hRandomTracks)[0]) << "the drawn track is the level's music";
        // Its first launch step hands the driver's one section to the session.
        made->UpdateLaunch(true, true, 0.0f);
        EXPECT_EQ(rig.session->begun, begun + 1);
        EXPECT_EQ(rig.session->sectionsSeen, 1);
        driver->m_hPlayer = nullptr;
        ZE::Object::DestroyImmediate(made->get_gameObject().Get());
        ZE::Object::DestroyImmediate(driver.Get());
    }
    special->m_hRandomTracks = nullptr;
    EXPECT_TRUE(handOver() == nullptr) << "no list, no player";
    special->m_hRandomTracks = rt::NewArray<Ref<ZE::AudioClip>>(1);
    (*special->m_hRandomTracks)[0] = rig.Clip("other", musictest::MusicPlayerRig::Constant(kMusicRate / 4, 0.1f), kMusicRate);
    fe->m_ReturnPage = 3;
    EXPECT_TRUE(handOver() == nullptr) << "another page's launch plays its song";
    source->Stop();
}

ZERUZ_REGISTER(musictest::LaunchSession)

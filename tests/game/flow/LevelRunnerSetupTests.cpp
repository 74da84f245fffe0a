// The level runner's set-up over a level built from engine objects: the
// tempo from the authored value or the music clip's name, the session
// owning the music, the per-slot curves grown to the 18 slots, the actors
// set up once each in search order, the track mode, and a level missing a
// named child or its track data reported by one error and not registered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "game/actors/LevelActor.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/SceneUtil.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"

namespace runnersetuptest
{
using namespace Game;
namespace Z = ZeruzEngine;

std::vector<std::string> g_Calls;

struct SetupRecordingActor : LevelActor
{
    void OnSetup() override { g_Calls.push_back(rt::ToUtf8(get_gameObject()->get_name().Get())); }
    ZERUZ_CLASS(SetupRecordingActor, LevelActor, "Game.dll", "GameTests", "SetupRecordingActor") {}
};

// Records the per-frame hooks with their arguments.
struct FrameRecordingActor : LevelActor
{
    void Note(const char* hook, float dt, float t)
    {
        g_Calls.push_back(std::string(hook) + " " + std::to_string(dt) + " " + std::to_string(t));
    }
    void TickEarly(float dt, float t) override { Note("TickEarly", dt, t); }
    void Tick(float dt, float t) override { Note("Tick", dt, t); }
    void TickAfterPlayers(float dt, float t) override { Note("TickAfterPlayers", dt, t); }
    void TickLate(float dt, float t) override { Note("TickLate", dt, t); }
    void TickLast(float dt, float t) override { Note("TickLast", dt, t); }
    void OnPause(bool paused) override { g_Calls.push_back(paused ? "OnPause true" : "OnPause false"); }
    ZERUZ_CLASS(FrameRecordingActor, LevelActor, "Game.dll", "GameTests", "FrameRecordingActor") {}
};

// The main session as the game flow will answer: music ownership and the
// alternate start frame as set, registrations counted.
struct SetupTestSession : GameFlowController
{
    bool m_bOwnsMusic;
    bool m_bAltStart;
    bool m_bSuspended;
    int32_t m_iRegistered;
    bool IsLevelSuspended() override { return m_bSuspended; }
    bool OwnsMusic() override { return m_bOwnsMusic; }
    bool UsesAltStartFrame() override { return m_bAltStart; }
    void RegisterLevelRunner(Ref<LevelRunner>) override { ++m_iRegistered; }
    ZERUZ_CLASS(SetupTestSession, GameFlowController, "Game.dll", "GameTests", "SetupTestSession") {}
};

Ref<System::String> Str(const char* text)
{
    return rt::NewString(text);
}

Ref<Z::GameObject> Child(Ref<Z::GameObject> parent, const char* name)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str(name));
    go->get_transform()->set_parent(parent->get_transform());
    return go;
}

class LevelRunnerSetup : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        m_Previous = Services::m_hSession;
        m_Session = rt::New<SetupTestSession>();
        Services::m_hSession = m_Session;
    }
    void TearDown() override
    {
        Services::m_hSession = m_Previous;
        for (::Object* clip : m_Clips)
            DestroySingleObject(clip);
        behaviourtest::ResetWorld();
        m_Session = nullptr;
        m_Previous = nullptr;
        // The curves the runners made hand their engine curves back.
        gametest::CollectManagedHeap();
    }

    // Root "Level" with the runner, "Timeline" holding
    // "CameraAnchor", "LevelData" (the main actor), "Anchor" and a second
    // actor under an inactive child; without the named one.
    Ref<LevelRunner> Level(const char* without = "")
    {
        Ref<Z::GameObject> root = rt::New<Z::GameObject>(Str("Level"));
        Ref<LevelRunner> runner = Child(root, "Runner")->AddComponent<LevelRunner>();
        runner->m_iTrackMode = 1;
        if (std::string(without) != LevelRunner::kTimelineName)
        {
            // The Animator's scripting class is not loaded in this world.
            Ref<Z::GameObject> timeline = Child(root, LevelRunner::kTimelineName);
            if (std::string(without) != LevelRunner::kAnchorBName)
                Child(timeline, LevelRunner::kAnchorBName);
        }
        Ref<Z::GameObject> data = Child(root, LevelRunner::kLevelDataName);
        data->AddComponent<SetupRecordingActor>();
        Child(root, LevelRunner::kAnchorAName);
        Ref<Z::GameObject> hidden = Child(root, "Hidden");
        Child(hidden, "Extra")->AddComponent<SetupRecordingActor>();
        hidden->SetActive(false);
        return runner;
    }

    Ref<Z::AudioClip> Clip(const char* name)
    {
        ::Object* clip = ::Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault);
        clip->SetName(name);
        m_Clips.push_back(clip);
        // This world's scripting manager loads no audio assembly, so the
        // clip's wrapper is made here.
        Ref<Z::AudioClip> wrapper = rt::New<Z::AudioClip>();
        SetCachedPtrOnScriptingWrapper(static_cast<System::Object*>(wrapper.Get()), clip);
        return wrapper;
    }

    Ref<GameFlowController> m_Previous;
    Ref<SetupTestSession> m_Session;
    std::vector<::Object*> m_Clips;
};

TEST_F(LevelRunnerSetup, TheTempoComesFromTheAuthoredValueOrTheClipsName)
{
    const struct
    {
        int32_t authored;
        const char* clip;
        int32_t bpm;
        float beat;
    } cases[] = {
        {150, "Overdrive", 150, 0.4f},
        {-1, "Lullaby", 80, 0.75f},
        {-1, "Overdrive", 170, 0.35294119f},
        {-1, "Clicktrack", 120, 0.5f},
        {-1, "Unheard", -1, 0.5f},
        {-1, nullptr, -1, 0.5f},
    };
    for (const auto& c : cases)
    {
        Ref<LevelRunner> runner = Level();
        runner->m_iBpm = c.authored;
        if (c.clip != nullptr)
            runner->m_hMusicClip = Clip(c.clip);
        m_Session->m_bOwnsMusic = true;
        runner->Setup();
        EXPECT_EQ(runner->GetBpm(), c.bpm) << c.authored << " " << (c.clip ? c.clip : "no clip");
        EXPECT_EQ(runner->m_iBpm, c.bpm == -1 ? -1 : c.bpm);
        EXPECT_EQ(runner->m_fBeatLength, c.beat) << (c.clip ? c.clip : "no clip");
    }
}

// Sources for a session that does not own the music need the audio
// module's scripting classes, which this world does not load.
TEST_F(LevelRunnerSetup, ASessionOwningTheMusicGetsNoSourcesAndTheLevelBehaviourIsOff)
{
    Ref<LevelRunner> runner = Level();
    Ref<LevelBehaviour> behaviour = runner->get_transform()->get_root()->get_gameObject()->AddComponent<LevelBehaviour>();
    runner->m_hMusicClip = Clip("Clicktrack");
    runner->m_hLayerClip = Clip("Layer");
    m_Session->m_bOwnsMusic = true;
    runner->Setup();
    EXPECT_FALSE(behaviour->get_enabled());
    EXPECT_TRUE(runner->m_hMusicSource == nullptr);
    EXPECT_TRUE(runner->m_hLayerSource == nullptr);
    EXPECT_EQ(m_Session->m_iRegistered, 1);

    // Not owning it, the level behaviour is switched on (and no clip, no
    // source).
    Ref<LevelRunner> second = Level();
    Ref<LevelBehaviour> on = second->get_transform()->get_root()->get_gameObject()->AddComponent<LevelBehaviour>();
    on->set_enabled(false);
    m_Session->m_bOwnsMusic = false;
    second->Setup();
    EXPECT_TRUE(on->get_enabled());
    EXPECT_TRUE(second->m_hMusicSource == nullptr);
}

TEST_F(LevelRunnerSetup, ActorsAreSetUpOnceInSearchOrderAndSlotCurvesGrowTo18)
{
    Ref<LevelRunner> runner = Level();
    Ref<rt::Array<Ref<Z::AnimationCurve>>> authored = rt::NewArray<Ref<Z::AnimationCurve>>(3);
    for (int i = 0; i < 3; ++i)
        authored->data()[i] = rt::New<Z::AnimationCurve>();
    runner->m_hSlotCurvesA = authored;
    m_Session->m_bOwnsMusic = true;
    runner->Setup();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"LevelData", "Extra"})) << "inactive actors too, once each";
    ASSERT_EQ(runner->m_hActors->get_Count(), 2);
    EXPECT_EQ(runner->GetLevelComponent().Get(), runner->m_hActors->get_Item(0).Get());
    ASSERT_EQ(runner->m_hSlotCurvesA->get_Length(), LevelRunner::kPlayerSlots);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(runner->m_hSlotCurvesA->data()[i].Get(), authored->data()[i].Get());
    for (int i = 0; i < LevelRunner::kPlayerSlots; ++i)
    {
        EXPECT_NE(runner->m_hSlotCurvesA->data()[i].Get(), nullptr) << i;
        EXPECT_NE(runner->m_hSlotCurvesB->data()[i].Get(), nullptr) << i;
    }
    EXPECT_EQ(runner->m_hAnchorB->get_transform()->get_parent().Get(), runner->m_hTimelineObject->get_transform().Get());
    // Track mode 1 runs to the end and registers.
    EXPECT_EQ(runner->m_hTrack.Get(), nullptr);
    EXPECT_EQ(m_Session->m_iRegistered, 1);
}

TEST_F(LevelRunnerSetup, AMissingPartIsReportedOnceAndTheRunnerIsNotRegistered)
{
    m_Session->m_bOwnsMusic = true;
    const struct
    {
        const char* without;
        int32_t trackMode;
        const char* says;
    } cases[] = {
        {LevelRunner::kTimelineName, 1, "child \"Timeline\" is missing"},
        {LevelRunner::kAnchorBName, 1, "child \"Timeline/CameraAnchor\" is missing"},
        {"", 0, "its track data is missing or unusable"},
    };
    for (const auto& c : cases)
    {
        g_Calls.clear();
        Ref<LevelRunner> runner = Level(c.without);
        runner->m_iTrackMode = c.trackMode;
        behaviourtest::LogCapture log;
        runner->Setup();
        EXPECT_EQ(log.Entries().size(), 1u) << c.says;
        EXPECT_EQ(log.Count(std::string("Level \"Level\" cannot be set up: ") + c.says), 1u) << c.says;
        EXPECT_EQ(m_Session->m_iRegistered, 0) << c.says;
    }
}
typedef LevelRunnerSetup LevelRunnerQueries;

TEST_F(LevelRunnerQueries, LevelTimeBeatPulsesAndSlots)
{
    Ref<LevelRunner> runner = Level();
    m_Session->m_bOwnsMusic = true;
    runner->Setup();
    runner->m_iStartFrame = 120;
    runner->m_fLevelTime = 5.0f;
    EXPECT_EQ(runner->GetLevelTime(false), 5.0f);
    EXPECT_EQ(runner->GetLevelTime(true), 5.0f + 120.0f * -0.016666668f);
    EXPECT_NEAR(runner->GetLevelTime(true), 3.0f, 1e-6f);
    // The alternate start frame only when the session asks and there is one.
    runner->m_iAltStartFrame = 60;
    EXPECT_NEAR(runner->GetLevelTime(true), 3.0f, 1e-6f);
    m_Session->m_bAltStart = true;
    EXPECT_NEAR(runner->GetLevelTime(true), 4.0f, 1e-6f);
    runner->m_iAltStartFrame = -1;
    EXPECT_NEAR(runner->GetLevelTime(true), 3.0f, 1e-6f);

    // Beat length 0.5, music time 1.25: a quarter beat past, half way
    // through a two-beat span; exactly on a beat the pulse is 1.
    ASSERT_EQ(runner->m_fBeatLength, 0.5f);
    runner->m_fLevelTime = 1.25f;
    EXPECT_EQ(runner->GetBeatPulse(1.0f), 0.5f);
    EXPECT_EQ(runner->GetBeatPulse(2.0f), 0.75f);
    EXPECT_EQ(runner->GetBeatPulseAt(-0.25f), 1.0f);
    EXPECT_EQ(runner->GetBeatPulseSpanAt(2.0f, -0.25f), 1.0f);
    runner->m_fLevelTime = 1.0f;
    EXPECT_EQ(runner->GetBeatPulse(1.0f), 1.0f);
    // The beat offset moves the music time by whole frames.
    runner->m_iBeatOffsetFrames = 15;
    EXPECT_NEAR(runner->GetMusicTime(), 1.25f, 1e-6f);
    EXPECT_EQ(runner->BeatsToSeconds(3.0f), 1.5f);

    runner->m_iPlayerMask = 0b10;
    EXPECT_TRUE(runner->HasSlot(33)) << "bit 33 & 31 = 1";
    EXPECT_TRUE(runner->HasSlot(1));
    EXPECT_FALSE(runner->HasSlot(0));
    EXPECT_TRUE(runner->HasOtherSlots());
    runner->m_iPlayerMask = 1;
    EXPECT_FALSE(runner->HasOtherSlots());
    runner->m_iPlayerMask = 1 << 18;
    EXPECT_FALSE(runner->HasOtherSlots()) << "only the 18 slots count";

    EXPECT_EQ(runner->GetAnchorTransform(false).Get(), runner->m_hAnchorA->get_transform().Get());
    EXPECT_EQ(runner->GetAnchorTransform(true).Get(), runner->m_hAnchorB->get_transform().Get());
    runner->m_fResumeTime = 2.0f;
    runner->m_fLevelTime = 2.5f;
    EXPECT_TRUE(runner->HasReachedResumeTime(0.5f));
    EXPECT_FALSE(runner->HasReachedResumeTime(0.5001f));
    EXPECT_FALSE(runner->IsTimelineRunning()) << "not playing: the Animator is not asked";
    runner->StopMusicSources();
}
TEST_F(LevelRunnerQueries, EachRunningFrameCallsTheFivePassesAndSuspensionHandsOverOnce)
{
    Ref<LevelRunner> runner = Level();
    Ref<Z::GameObject> root = runner->get_transform()->get_root()->get_gameObject();
    // The main actor on a new level-data object, and one under an inactive
    // object: both are ticked, the set-up recorder too (silently).
    Ref<Z::GameObject> data = SceneUtil::FindChildByName(root, Str(LevelRunner::kLevelDataName), true);
    Z::Object::DestroyImmediate(data.Get());
    Ref<Z::GameObject> levelData = Child(root, LevelRunner::kLevelDataName);
    levelData->AddComponent<FrameRecordingActor>();
    Ref<Z::GameObject> off = Child(root, "Off");
    Child(off, "Inactive")->AddComponent<FrameRecordingActor>();
    off->SetActive(false);
    m_Session->m_bOwnsMusic = true;
    runner->Setup();
    ASSERT_EQ(runner->m_hActors->get_Count(), 3);
    // Only the frame-recording actors say anything; the timeline Animator's
    // scripting class is not loaded here, so it is made by hand.
    Ref<Z::GameObject> timeline = runner->m_hTimelineObject;
    ::GameObject* native = static_cast<::GameObject*>(timeline->m_CachedPtr);
    std::string error;
    ::Object* animator = AddComponentByName(*native, "Animator", &error);
    ASSERT_NE(animator, nullptr) << error;
    Ref<Z::Animator> wrapper = rt::New<Z::Animator>();
    SetCachedPtrOnScriptingWrapper(static_cast<System::Object*>(wrapper.Get()), animator);
    runner->m_hTimelineAnimator = wrapper;
    wrapper->set_enabled(true);
    GameSessionState::ComputeFrameTimes(1.0f, 0.02f, 0.1f, 1.0f, false);
    const float dt = GameSessionState::GetDeltaTime();
    auto frame = [&](const std::string& t) {
        std::vector<std::string> out;
        for (const char* hook : {"TickEarly", "Tick", "TickAfterPlayers", "TickLate", "TickLast"})
            for (int actor = 0; actor < 2; ++actor)
                out.push_back(std::string(hook) + " " + std::to_string(dt) + " " + t);
        return out;
    };

    g_Calls.clear();
    runner->Update();
    EXPECT_TRUE(g_Calls.empty()) << "not playing";
    runner->m_bPlaying = true;
    // A pending restart with key 0 holds level time; without one it
    // follows the Animator (at its start here).
    runner->m_fLevelTime = 2.0f;
    m_Session->OfferRestart(1, 0.0f);
    ASSERT_TRUE(m_Session->HasPendingRestart());
    runner->Update();
    EXPECT_EQ(g_Calls, frame(std::to_string(2.0f)));
    m_Session->ClearPendingRestart();
    g_Calls.clear();
    runner->Update();
    EXPECT_EQ(g_Calls, frame(std::to_string(0.0f)));

    // Suspended: one OnPause (true) and no pass, then none; back: OnPause
    // (false) and all five.
    m_Session->m_bSuspended = true;
    g_Calls.clear();
    runner->Update();
    runner->Update();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"OnPause true"}));
    m_Session->m_bSuspended = false;
    g_Calls.clear();
    runner->Update();
    std::vector<std::string> back = frame(std::to_string(0.0f));
    back.insert(back.begin(), "OnPause false");
    EXPECT_EQ(g_Calls, back);

    // Paused: nothing at all.
    m_Session->m_bPaused = true;
    g_Calls.clear();
    runner->Update();
    EXPECT_TRUE(g_Calls.empty());
    m_Session->m_bPaused = false;

    // The alternate session's run ends at exactly its resume time.
    runner->m_bAltSession = true;
    runner->m_fResumeTime = 0.0f;
    runner->Update();
    EXPECT_FALSE(runner->m_bPlaying);
    EXPECT_FALSE(runner->get_enabled());
    EXPECT_FALSE(wrapper->get_enabled());
    EXPECT_EQ(runner->m_fLevelTime, 0.0f);
}
}  // namespace runnersetuptest

ZERUZ_REGISTER(runnersetuptest::SetupRecordingActor)
ZERUZ_REGISTER(runnersetuptest::FrameRecordingActor)
ZERUZ_REGISTER(runnersetuptest::SetupTestSession)

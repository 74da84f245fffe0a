// The level runner's set-up over a level built from engine objects: the
// tempo from the authored value or the music clip's name, the session
// owning the music, the per-slot curves grown to the 18 slots, the actors
// set up once each in search order, the track mode, and a level missing a
// named child or its track data reported by one error and not registered.
#include "game/flow/FrameTime.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "game/level2d/Level2DController.h"
#include "game/actors/LevelActor.h"
#include "game/actors/LevelLightCycle.h"
#include "game/actors/SceneryObjects.h"
#include "game/flow/CheckpointRecord.h"
#include "game/actors/TrackRider.h"
#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/SoundChannelManager.h"
#include "tests/game/actors/ActorSoundStage.h"
#include "game/encounters/TrackEncounterSet.h"
#include "game/flow/RunnerLists.h"
#include "game/flow/RunRecords.h"
#include "game/input/ActionJudge.h"
#include "game/levelobjects/ClipTimeline.h"
#include "game/menu/Spinner.h"
#include "game/levelobjects/FrameWindow.h"
#include "game/scene/Curves.h"
#include "game/camera/GameCamera.h"
#include "game/input/GameInput.h"
#include "game/input/HintTracker.h"
#include "game/services/Effect2D.h"
#include "game/camera/RenderFxSettings.h"
#include "game/scene/BeatLightSettings.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/levelobjects/LevelElement.h"
#include "game/levelobjects/LevelEvent.h"
#include "game/levelobjects/LevelEventParams.h"
#include "game/levelobjects/LevelProp.h"
#include "game/levelobjects/SceneTargetProp.h"
#include "game/probes/TriggerZone.h"
#include "game/levelobjects/SpawnedEffect.h"
#include "game/scoring/TimedHudSet.h"
#include "game/services/PrefabPool.h"
#include "game/services/LevelCue.h"
#include "game/services/LevelTrigger.h"
#include "game/scene/SceneUtil.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "game/services/DataRegistry.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ReactionMixer.h"
#include "game/services/ReactionTable.h"
#include "game/services/GameTunables.h"
#include "game/services/Services.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/TextLabel.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Light.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/CollectorBytes.h"
#include "tests/game/flow/NullDevice.h"
#include "tests/game/levelobjects/StraightTrack.h"

namespace runnersetuptest
{
using namespace Game;
namespace Z = ZeruzEngine;

std::vector<std::string> g_Calls;
std::vector<std::string> g_Reports;

// A 2D screen effect the level asked the session for.
struct SetupEffectAsk
{
    int32_t index;
    std::string name;
    bool anchored;
    Z::Vector2 anchor;
    bool flag;
    float x, y, timeScale, loopLength, elapsed, size, sizeB;
};
std::vector<SetupEffectAsk> g_EffectAsks;

// Every hint pending; the hints queued are reported.
struct SetupHintHost : HintHost
{
    bool IsHintPending(int32_t) override { return true; }
    void QueueHint(int32_t hint) override { g_Reports.push_back("Hint " + std::to_string(hint)); }
};

struct SetupRecordingActor : LevelActor
{
    void OnSetup() override { g_Calls.push_back(rt::ToUtf8(get_gameObject()->get_name().Get())); }
    ZERUZ_CLASS(SetupRecordingActor, LevelActor, "Game.dll", "GameTests", "SetupRecordingActor") {}
};

// Records the per-frame hooks with their arguments.
// Counts its passes without allocating.
struct CountingActor : LevelActor
{
    int32_t m_iPasses;
    void TickEarly(float, float) override { ++m_iPasses; }
    void Tick(float, float) override { ++m_iPasses; }
    void TickAfterPlayers(float, float) override { ++m_iPasses; }
    void TickLate(float, float) override { ++m_iPasses; }
    void TickLast(float, float) override { ++m_iPasses; }
    ZERUZ_CLASS(CountingActor, LevelActor, "Game.dll", "GameTests", "CountingActor") {}
};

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

// Notes the colour of the level's "Lamp" light as the first pass sees it.
struct LightReadingActor : LevelActor
{
    Ref<Z::Light> m_hLamp;
    Z::Color m_cSeen;
    void TickEarly(float, float) override
    {
        if (m_hLamp != nullptr)
            m_cSeen = m_hLamp->get_color();
    }
    ZERUZ_CLASS(LightReadingActor, LevelActor, "Game.dll", "GameTests", "LightReadingActor") {}
};

// A plain level object (no actor) and a main actor that note their list
// hooks by object name.
struct HookRecordingObject : LevelObject
{
    void Note(const char* hook) { g_Calls.push_back(std::string(hook) + " " + rt::ToUtf8(get_gameObject()->get_name().Get())); }
    void OnSetup() override { Note("OnSetup"); }
    void Init(Ref<LevelRunner> runner) override
    {
        LevelObject::Init(runner);
        Note("Init");
    }
    void OnSeek() override { Note("OnSeek"); }
    void OnSeekCompleted() override { Note("OnSeekCompleted"); }
    void TickEarly(float, float) override { Note("TickEarly"); }
    void Tick(float, float) override { Note("Tick"); }
    void TickAfterPlayers(float, float) override { Note("TickAfterPlayers"); }
    void TickLate(float, float) override { Note("TickLate"); }
    void OnApplyPropertyBlocks() override { Note("OnApplyPropertyBlocks"); }
    void TickLast(float, float) override { Note("TickLast"); }
    ZERUZ_CLASS(HookRecordingObject, LevelObject, "Game.dll", "GameTests", "HookRecordingObject") {}
};
struct InitRecordingActor : LevelActor
{
    void Note(const char* hook) { g_Calls.push_back(std::string(hook) + " " + rt::ToUtf8(get_gameObject()->get_name().Get())); }
    void OnSetup() override { Note("OnSetup"); }
    void Init(Ref<LevelRunner> runner) override
    {
        LevelActor::Init(runner);
        Note("Init");
    }
    void TickEarly(float, float) override { Note("TickEarly"); }
    void OnApplyPropertyBlocks() override { Note("OnApplyPropertyBlocks"); }
    ZERUZ_CLASS(InitRecordingActor, LevelActor, "Game.dll", "GameTests", "InitRecordingActor") {}
};

// A character that notes its move and frame steps.
struct StepRecordingCharacter : Character
{
    void MoveAlongTrack(bool placement, bool hasTilt, Z::Vector3, int32_t zone, float dt, float distance, float forwardBlend, float upBlend) override
    {
        g_Calls.push_back("Move " + std::to_string(m_iIndex) + " " + std::to_string(placement) + std::to_string(hasTilt) + " " + std::to_string(zone) + " " +
                          std::to_string(dt) + " " + std::to_string(distance) + " " + std::to_string(forwardBlend) + " " + std::to_string(upBlend));
    }
    void Tick(float dt, float t) override { g_Calls.push_back("Step " + std::to_string(m_iIndex) + " " + std::to_string(dt) + " " + std::to_string(t)); }
    void LateFrameStep(float dt, float t) override { g_Calls.push_back("Late " + std::to_string(m_iIndex) + " " + std::to_string(dt) + " " + std::to_string(t)); }
    ZERUZ_CLASS(StepRecordingCharacter, Character, "Game.dll", "GameTests", "StepRecordingCharacter") {}
};

// The main session as the game flow will answer: music ownership and the
// alternate start frame as set, registrations counted.
struct SetupTestSession : GameFlowController
{
    bool m_bOwnsMusic;
    bool m_bAltStart;
    bool m_bSuspended;
    bool m_bRestricted;
    bool m_bCuesEnabled;
    int32_t m_iRegistered;
    int32_t m_iUnregistered;
    int32_t m_iIdleTicks;
    void UnregisterLevelRunner(Ref<LevelRunner>) override { ++m_iUnregistered; }
    void LevelIdleTick(float) override { ++m_iIdleTicks; }
    bool IncludesRestrictedEvents() override { return m_bRestricted; }
    bool CuesEnabled() override { return m_bCuesEnabled; }
    bool IsLevelSuspended() override { return m_bSuspended; }
    bool OwnsMusic() override { return m_bOwnsMusic; }
    bool UsesAltStartFrame() override { return m_bAltStart; }
    void RegisterLevelRunner(Ref<LevelRunner>) override { ++m_iRegistered; }
    // Busy with a cue for as many questions as set; how many cues it ran
    // and the last one's frames and ids.
    int32_t m_iBusyAnswers;
    int32_t m_iCueRuns;
    int32_t m_iCueFrames;
    int32_t m_iCueIdA;
    int32_t m_iCueIdB;
    bool IsCueBusy() override { return m_iBusyAnswers > 0 && m_iBusyAnswers-- > 0; }
    void RunCue(Ref<SessionCueParams>, int32_t frames, int32_t idA, int32_t idB) override
    {
        ++m_iCueRuns;
        m_iCueFrames = frames;
        m_iCueIdA = idA;
        m_iCueIdB = idB;
    }
    // The level's signals and hits on the player, noted in order.
    void Signal() override { g_Reports.push_back("Signal"); }
    void DamagePlayer(bool flag, int32_t value) override { g_Reports.push_back("Damage " + std::to_string(flag) + " " + std::to_string(value)); }
    void DamagePlayerByValue(bool flag, float value) override
    {
        g_Reports.push_back("DamageByValue " + std::to_string(flag) + " " + std::to_string(value));
    }
    void RunTimedCue(bool flag, float elapsed) override
    {
        g_Reports.push_back("TimedCue " + std::to_string(flag) + " " + std::to_string(elapsed));
    }
    Effect2DHandle SpawnEffect2DAt(int32_t index, const Z::Vector2* anchor, bool flag, float, float x, float y, float, float timeScale,
                                   float loopLength, float elapsed, float size, float sizeB, Z::Vector2, Z::Vector2) override
    {
        g_EffectAsks.push_back({index, "", anchor != nullptr, anchor != nullptr ? *anchor : Z::Vector2(-9.0f, -9.0f), flag, x, y, timeScale,
                                loopLength, elapsed, size, sizeB});
        return Effect2DHandle();
    }
    Effect2DHandle SpawnEffect2DNamed(Ref<System::String> name, const Z::Vector2* anchor, bool flag, float rotation, float x, float y,
                                      float delay, float timeScale, float loopLength, float elapsed, float size, float sizeB, Z::Vector2 scale,
                                      Z::Vector2 extra) override
    {
        SpawnEffect2DAt(-1, anchor, flag, rotation, x, y, delay, timeScale, loopLength, elapsed, size, sizeB, scale, extra);
        g_EffectAsks.back().name = rt::ToUtf8(name.Get());
        return Effect2DHandle();
    }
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
        g_Reports.clear();
        g_EffectAsks.clear();
        m_Previous = Services::m_hSession;
        m_Session = rt::New<SetupTestSession>();
        Services::m_hSession = m_Session;
        // The front end has set the audio up and loaded the tunables before
        // any level starts; this world has neither resource, so the
        // tunables are a bare record holding the authored defaults.
        m_hAudio = rt::New<GameAudioManager>();
        m_hAudio->m_bInitialised = true;
        Services::m_hAudio = m_hAudio;
        m_PreviousRegistry = Services::m_hRegistry;
        m_PreviousReactions = Services::m_hReactions;
        m_PreviousTunables = Services::m_hTunables;
        m_Tunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
        m_Tunables->m_ActionBasicsA = 20;
        m_Tunables->m_ActionBasicsB = 20;
        m_Tunables->m_PreTime = 1.0f;
        m_Tunables->m_PreTimeFast = 1.0f;
        Services::m_hTunables = m_Tunables;
    }
    void TearDown() override
    {
        // The services set-up starts hand their curves back before the heap check.
        // The audio manager there before is, like the session below, held
        // only by this fixture while the test runs: once the collector has
        // run it may be gone, so the next user makes a new one.
        Services::m_hAudio = nullptr;
        Services::m_hRegistry = m_PreviousRegistry;
        Services::m_hReactions = m_PreviousReactions;
        m_PreviousRegistry = nullptr;
        m_PreviousReactions = nullptr;
        m_hAudio = nullptr;
        Services::m_hTunables = m_PreviousTunables;
        m_PreviousTunables = nullptr;
        m_Tunables = nullptr;
        // The session there before is held only by this fixture while the
        // test runs, so the collector may have freed it: the next user of
        // the main session makes a new one.
        Services::m_hSession = nullptr;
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

    // The timeline Animator's scripting class is not loaded here, so it is
    // made by hand, enabled.
    static Ref<Z::Animator> RunningTimeline(Ref<LevelRunner> runner)
    {
        ::GameObject* native = static_cast<::GameObject*>(runner->m_hTimelineObject->m_CachedPtr);
        std::string error;
        ::Object* animator = AddComponentByName(*native, "Animator", &error);
        EXPECT_NE(animator, nullptr) << error;
        if (animator == nullptr)
            return nullptr;
        Ref<Z::Animator> wrapper = rt::New<Z::Animator>();
        SetCachedPtrOnScriptingWrapper(static_cast<System::Object*>(wrapper.Get()), animator);
        runner->m_hTimelineAnimator = wrapper;
        wrapper->set_enabled(true);
        return wrapper;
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
    Ref<DataRegistry> m_PreviousRegistry;
    Ref<ReactionTable> m_PreviousReactions;
    Ref<GameAudioManager> m_hAudio;
    Ref<GameTunables> m_PreviousTunables;
    Ref<GameTunables> m_Tunables;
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

// Only a rider level makes its rider at set-up, on its first anchor.
TEST_F(LevelRunnerSetup, ARiderLevelMakesItsRiderOnItsFirstAnchor)
{
    for (bool rider : {false, true})
    {
        Ref<LevelRunner> runner = Level();
        runner->m_bRiderCamera = rider;
        m_Session->m_bOwnsMusic = true;
        runner->Setup();
        ASSERT_EQ(runner->GetTrackRider() != nullptr, rider);
        if (rider)
        {
            EXPECT_EQ(runner->GetTrackRider()->m_hAnchor, runner->m_hAnchorA);
            EXPECT_EQ(runner->GetTrackRider()->m_hRiderTrack, runner->m_hAltTrack);
        }
    }
}

// The level's encounter entries become its encounter set at set-up, under
// the first anchor's object and placed at the level time; the runner's
// release takes their root down.
TEST_F(LevelRunnerSetup, TheEncounterEntriesBecomeTheSetUnderTheFirstAnchorAndGoWithTheRelease)
{
    // The object factory without its set-up (no sound channels here): the
    // scene utilities the encounters make their nodes with.
    Ref<ObjectFactory> previousFactory = Services::m_hObjectFactory;
    Ref<ObjectFactory> factory = static_cast<ObjectFactory*>(rt::NewObject(rt::ClassOf<ObjectFactory>()));
    factory->SetSceneUtil(rt::New<SceneUtil>());
    Services::m_hObjectFactory = factory;
    Ref<LevelRunner> runner = Level();
    runner->m_hTrackEncounterEntries = rt::New<List<Ref<TrackEncounterEntry>>>();
    for (int32_t frame : {30, 600})
    {
        Ref<TrackEncounterEntry> e = rt::New<TrackEncounterEntry>();
        e->m_iFrame = frame;
        e->m_hValues->m_hObject = rt::New<Z::GameObject>(Str("Creature"));
        runner->m_hTrackEncounterEntries->Add(e);
    }
    runner->m_hTrackEncounterEntries->Add(nullptr);
    runner->m_fLevelTime = 1.0f;
    m_Session->m_bOwnsMusic = true;
    runner->Setup();
    Ref<TrackEncounterSet> set = runner->m_hTrackEncounters;
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetCount(), 2) << "an empty entry makes none";
    ASSERT_NE(set->root, nullptr);
    EXPECT_EQ(set->root->m_hTransform->get_parent(), runner->GetAnchorTransform(false));
    EXPECT_TRUE(set->Get(0)->IsVisible()) << "the first one has appeared by the level time";
    EXPECT_FALSE(set->Get(1)->IsVisible());
    runner->Release();
    EXPECT_EQ(set->root, nullptr);

    // A level without entries gets an empty set that makes no root.
    Ref<LevelRunner> bare = Level();
    bare->Setup();
    ASSERT_NE(bare->m_hTrackEncounters, nullptr);
    EXPECT_EQ(bare->m_hTrackEncounters->GetCount(), 0);
    EXPECT_EQ(bare->m_hTrackEncounters->root, nullptr);
    Services::m_hObjectFactory = previousFactory;
}

TEST_F(LevelRunnerSetup, CameraSamplesAreMadeAnewAndSpawnedEffectRecordsResetThroughThePool)
{
    Ref<LevelRunner> runner = Level();
    m_Session->m_bOwnsMusic = true;
    runner->Setup();
    ASSERT_EQ(runner->m_hCameraSamples->get_Length(), LevelRunner::kPlayerSlots);
    for (int32_t i = 0; i < LevelRunner::kPlayerSlots; ++i)
    {
        CameraTargetSample* c = runner->m_hCameraSamples->data()[i].Get();
        ASSERT_NE(c, nullptr) << i;
        EXPECT_TRUE(c->forward == Z::Vector3(0, 0, 1) && c->up == Z::Vector3(0, 1, 0)) << i;
        EXPECT_TRUE(c->right == Z::Vector3(0, 0, 0) && c->position == Z::Vector3(0, 0, 0) && c->sideOffset == Z::Vector3(0, 0, 0) &&
                    c->upOffset == Z::Vector3(0, 0, 0))
            << i;
        if (i > 0)
        {
            EXPECT_NE(c, runner->m_hCameraSamples->data()[i - 1].Get());
        }
    }

    // The records' pool is registered with 32 and releases through the
    // runner: an instance made for the effect is destroyed, a pooled one
    // parked in its prefab pool, and every field starts over.
    int32_t free = 0, total = 0;
    ObjectPools::GetCounts<SpawnedEffect>(&free, &total);
    EXPECT_GE(total, LevelRunner::kSpawnedEffectRecords);
    Ref<SpawnedEffect> made = ObjectPools::Get<SpawnedEffect>();
    EXPECT_EQ(made->poolSlot, -1);
    made->instance = rt::New<Z::GameObject>(Str("Spark"));
    made->elapsed = 1.0f;
    made->remaining = 2.0f;
    made->pinned = made->pendingDetach = made->hasFlipbook = true;
    made->detachTime = 0.5f;
    made->pinnedPosition = Z::Vector3(1, 2, 3);
    made->pinnedRotation = Z::Quaternion(0, 1, 0, 0);
    made->flipbookDuration = 4.0f;
    Ref<Z::GameObject> madeInstance = made->instance;
    ObjectPools::Release(made);
    // Destruction lands at the end of the frame; the runner sits it out.
    runner->set_enabled(false);
    behaviourtest::Frame();
    EXPECT_TRUE(madeInstance == nullptr) << "destroyed";
    EXPECT_EQ(made->instance.Get(), nullptr);
    EXPECT_EQ(made->poolSlot, -1);
    EXPECT_TRUE(made->elapsed == 0 && made->remaining == 0 && made->detachTime == 0 && made->flipbookDuration == 0);
    EXPECT_FALSE(made->pinned || made->pendingDetach || made->hasFlipbook);
    EXPECT_TRUE(made->pinnedPosition == Z::Vector3(0, 0, 0));
    EXPECT_TRUE(made->pinnedRotation == Z::Quaternion::get_identity());

    Ref<Z::GameObject> prefab = rt::New<Z::GameObject>(Str("PooledSpark"));
    // A pool of its own in every run: one an earlier run registered parks
    // its copies under roots that went with that run's scene.
    static int32_t run = 0;
    const std::string name = "Assets/Resources/PooledSpark" + std::to_string(++run) + ".prefab";
    const int32_t pool = PrefabPool::GetOrRegister(Str(name.c_str()), prefab, 0);
    const int32_t parked = PrefabPool::GetPool(pool)->GetFreeCount();
    Ref<SpawnedEffect> pooled = ObjectPools::Get<SpawnedEffect>();
    Ref<Z::GameObject> copy = rt::New<Z::GameObject>(Str("PooledSpark(Clone)"));
    pooled->instance = copy;
    pooled->poolSlot = pool;
    ObjectPools::Release(pooled);
    EXPECT_TRUE(copy != nullptr) << "kept for the pool";
    EXPECT_FALSE(copy->get_activeInHierarchy()) << "parked under the hidden root";
    EXPECT_EQ(PrefabPool::GetPool(pool)->GetFreeCount(), parked + 1);
    EXPECT_EQ(pooled->poolSlot, -1);
    EXPECT_EQ(pooled->instance.Get(), nullptr);
    EXPECT_EQ(gametest::Thrown([] { LevelRunner::ReleaseSpawnedEffect(nullptr); }), "NullReferenceException");
}

TEST_F(LevelRunnerSetup, TheLevelsClipsJoinTheAudioServicesCollectionInOrderOnce)
{
    Ref<LevelRunner> runner = Level();
    m_Session->m_bOwnsMusic = true;
    Ref<Z::AudioClip> a = Clip("Hit");
    Ref<Z::AudioClip> b = Clip("Whoosh");
    m_hAudio->AddPreloadClip(b);
    for (Ref<Z::AudioClip> clip : {a, b, a})
        runner->m_hLevelClips->Add(clip);
    runner->Setup();
    ASSERT_EQ(m_hAudio->m_hPreloadClips->get_Count(), 2);
    EXPECT_EQ(m_hAudio->m_hPreloadClips->get_Item(0).Get(), b.Get());
    EXPECT_EQ(m_hAudio->m_hPreloadClips->get_Item(1).Get(), a.Get());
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
    EXPECT_FALSE(runner->Is2DLevel());
    ASSERT_NE(runner->m_hCamera.Get(), nullptr);
    EXPECT_EQ(runner->m_hCamera->m_hRunner.Get(), runner.Get());

    // A 2D controller as the level component makes a 2D level; a class
    // derived from a level class would not.
    Ref<LevelRunner> flat = Level();
    Ref<Z::GameObject> data = SceneUtil::FindChildByName(flat->get_transform()->get_root()->get_gameObject(), Str(LevelRunner::kLevelDataName), true);
    Z::Object::DestroyImmediate(data->GetComponent<LevelActor>().Get());
    data->AddComponent<Level2DController>();
    flat->Setup();
    EXPECT_TRUE(flat->Is2DLevel());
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
// Set-up hands the level's markers of each kind to their attacher, hidden
// ones too: without the kinds' prefabs in this world each kind found is
// reported by its prefab's path, and the level still runs.
TEST_F(LevelRunnerSetup, SetupAttachesEachMarkerKindTheLevelHolds)
{
    m_Session->m_bOwnsMusic = true;
    Ref<LevelRunner> runner = Level();
    Ref<Z::GameObject> root = runner->get_transform()->get_parent()->get_gameObject();
    Child(root, "Bumper")->AddComponent<TriggerMarkerA>();
    Ref<Z::GameObject> hidden = Child(root, "Off");
    Child(hidden, "Flag")->AddComponent<TriggerMarkerC>();
    hidden->SetActive(false);
    behaviourtest::LogCapture log;
    runner->Setup();
    EXPECT_EQ(log.Count("Marker prefab \"prefabs/markers/bumper\" is missing"), 1u);
    EXPECT_EQ(log.Count("Marker prefab \"prefabs/markers/ring\" is missing"), 0u) << "the level holds no ring marker";
    EXPECT_EQ(log.Count("Marker prefab \"prefabs/markers/flag\" is missing"), 1u);
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(m_Session->m_iRegistered, 1);
}

TEST_F(LevelRunnerSetup, SetupStartsTheAudioAndALevelWithoutTheMixerStillRuns)
{
    // This world has no mixer resource: the audio service says so once,
    // stays unstarted, and the level runs on without its mixer groups.
    m_hAudio->m_bInitialised = false;
    m_Session->m_bOwnsMusic = true;
    Ref<LevelRunner> runner = Level();
    behaviourtest::LogCapture log;
    runner->Setup();
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Count("Game audio cannot start: the mixer \"Audio/GameMixer\" is missing"), 1u);
    EXPECT_FALSE(m_hAudio->IsInitialised());
    EXPECT_EQ(m_Session->m_iRegistered, 1);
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
TEST_F(LevelRunnerQueries, SlotTintsStartFromTheLevelSettingsAndTheSlotsFades)
{
    Ref<LevelRunner> runner = Level();
    m_Session->m_bOwnsMusic = true;
    // The settings on an active descendant of the timeline object are the
    // level's; an inactive one before it is passed over.
    Ref<Z::GameObject> timeline = SceneUtil::FindChildByName(runner->get_transform()->get_root()->get_gameObject(), Str(LevelRunner::kTimelineName), true);
    ASSERT_NE(timeline.Get(), nullptr);
    Ref<Z::GameObject> hidden = Child(timeline, "HiddenSettings");
    hidden->AddComponent<RenderFxSettings>()->m_lightColor2 = Z::Color(0, 1, 0, 1);
    hidden->SetActive(false);
    Ref<RenderFxSettings> settings = Child(timeline, "Settings")->AddComponent<RenderFxSettings>();
    settings->m_lightColor2 = Z::Color(0.2f, 0.4f, 0.6f, 0.8f);
    runner->Setup();
    ASSERT_EQ(runner->m_hFxSettings.Get(), settings.Get());

    auto same = [](Z::Color got, Z::Color want) { return got.r == want.r && got.g == want.g && got.b == want.b && got.a == want.a; };
    const Z::Color white(1, 1, 1, 1);
    // Outside the 18 slots (slot 18 too, and negative ones) white; a slot
    // without fades its settings colour.
    for (int32_t slot : {18, 19, -1})
        EXPECT_TRUE(same(runner->GetSlotTint(slot), white)) << slot;
    EXPECT_TRUE(same(runner->GetSlotTint(2), Z::Color(0.2f, 0.4f, 0.6f, 0.8f)));
    EXPECT_TRUE(same(runner->GetSlotTint(0), white));

    // Fades: a curve from black to (1, 0, 0, 0.5) half way through, then a
    // flat (0, 0, 1, 0.25); one of another slot between them.
    auto fade = [&](int32_t slot, Z::Color from, Z::Color to, float elapsed, float duration) {
        Ref<ColorFade> f = runner->m_hColorFades->Add();
        f->curve = rt::New<CurveRGBA>();
        Ref<rt::Array<Z::Color>> colors = rt::NewArray<Z::Color>(2);
        colors->data()[0] = from;
        colors->data()[1] = to;
        f->curve->SetFromColors(colors, 1.0f);
        f->targetSlot = slot;
        f->elapsed = elapsed;
        f->duration = duration;
    };
    fade(2, Z::Color(0, 0, 0, 0), Z::Color(1, 0, 0, 0.5f), 1.0f, 2.0f);
    // The first replaces the colour, alpha included.
    const Z::Color first = runner->GetSlotTint(2);
    EXPECT_NEAR(first.r, 0.5f, 1e-6f);
    EXPECT_NEAR(first.g, 0.0f, 1e-6f);
    EXPECT_NEAR(first.b, 0.0f, 1e-6f);
    EXPECT_NEAR(first.a, 0.25f, 1e-6f);
    fade(3, Z::Color(0, 1, 0, 1), Z::Color(0, 1, 0, 1), 0.0f, 1.0f);
    fade(2, Z::Color(0, 0, 1, 0.25f), Z::Color(0, 0, 1, 0.25f), 0.5f, 1.0f);
    // A later one moves the colour part towards its own by its alpha and
    // keeps the alpha so far.
    const Z::Color both = runner->GetSlotTint(2);
    EXPECT_NEAR(both.r, 0.5f * 0.75f, 1e-6f);
    EXPECT_NEAR(both.g, 0.0f, 1e-6f);
    EXPECT_NEAR(both.b, 0.25f, 1e-6f);
    EXPECT_NEAR(both.a, 0.25f, 1e-6f);
    EXPECT_TRUE(same(runner->GetSlotTint(3), Z::Color(0, 1, 0, 1)));
    // A fade handed back leaves nothing behind for the next request.
    runner->m_hColorFades->Clear();
    EXPECT_TRUE(same(runner->GetSlotTint(2), Z::Color(0.2f, 0.4f, 0.6f, 0.8f)));
    EXPECT_EQ(runner->m_hColorFades->Add()->curve.Get(), nullptr);
}

TEST_F(LevelRunnerQueries, ALevelPlayedWithoutTheFlowStepsAndFollowsItsSoundVoices)
{
    // A level from its own scene: no section of the flow is loaded, so the
    // runner's frames step the voices; a full pool of half-second shots is
    // free again once they have played, and the next shot sounds.
    actortest::ActorSoundStage sound;
    sound.Define(1, "shot", 0.5f);
    Ref<LevelRunner> runner = Level();
    ASSERT_FALSE(m_Session->IsLevelLoaded());
    Ref<SoundChannelManager> channels = sound.Channels();
    const auto active = [&] {
        int32_t n = 0;
        for (int32_t i = 0; i < channels->m_hVoices->get_Count(); ++i)
            n += channels->m_hVoices->get_Item(i)->m_bActive ? 1 : 0;
        return n;
    };
    const int32_t pool = channels->m_hVoices->get_Count();
    for (int32_t i = 0; i < pool; ++i)
        channels->PlaySound(1, false, nullptr, false, 0.0f, 0.0f);
    ASSERT_EQ(active(), pool);
    GameSessionState::SetDeltaTime(0.125f);
    for (int i = 0; i < 7; ++i)
        runner->Update();
    EXPECT_EQ(active(), pool) << "their sources still play";
    EXPECT_EQ(channels->m_hVoices->get_Item(0)->m_fElapsed, 0.875f);
    runner->Update();
    EXPECT_EQ(active(), 0);
    channels->PlaySound(1, false, nullptr, false, 0.0f, 0.0f);
    EXPECT_EQ(active(), 1) << "a shot after a full pool sounds";

    // A sound that follows an object moves with it in the runner's late step.
    Ref<Z::GameObject> target = rt::New<Z::GameObject>(rt::NewString("Target"));
    channels->PlaySoundEx(1, false, target->get_transform(), false, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, Z::Vector3(0.0f, 0.0f, 1.0f), 0.0f);
    SoundVoice* followed = nullptr;
    for (int32_t i = 0; i < pool; ++i)
        if (channels->m_hVoices->get_Item(i)->m_bActive && channels->m_hVoices->get_Item(i)->m_hFollow.Get() != nullptr)
            followed = channels->m_hVoices->get_Item(i).Get();
    ASSERT_NE(followed, nullptr);
    target->get_transform()->set_position(Z::Vector3(4.0f, 0.0f, 0.0f));
    runner->LateUpdate();
    EXPECT_EQ(followed->m_hTransform->get_position(), Z::Vector3(4.0f, 0.0f, 1.0f));
    channels->StopAll();
    Z::Object::DestroyImmediate(target.Get());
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
    // Only the frame-recording actors say anything.
    Ref<Z::Animator> wrapper = RunningTimeline(runner);
    ASSERT_NE(wrapper.Get(), nullptr);
    GameSessionState::ComputeFrameTimes(1.0f, 1.0f, 0.02f, 0.1f, 1.0f, false);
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

    // A frame without game time runs its passes but steps no physics, which
    // would warn on every such frame.
    GameSessionState::SetDeltaTime(0.0f);
    {
        behaviourtest::LogCapture log;
        g_Calls.clear();
        runner->Update();
        EXPECT_EQ(log.Entries().size(), 0u);
        EXPECT_EQ(g_Calls.size(), 10u);
    }
    GameSessionState::SetDeltaTime(dt);

    // The alternate session's run ends at exactly its resume time.
    runner->m_bAltSession = true;
    runner->m_fResumeTime = 0.0f;
    runner->Update();
    EXPECT_FALSE(runner->m_bPlaying);
    EXPECT_FALSE(runner->get_enabled());
    EXPECT_FALSE(wrapper->get_enabled());
    EXPECT_EQ(runner->m_fLevelTime, 0.0f);
}

TEST_F(LevelRunnerQueries, TheStartSetsUpEveryLightCycleAndEachRunningFrameTintsItsLightBeforeTheFirstPass)
{
    // The ramp textures need a device to exist.
    struct Device
    {
        Device() { gametest::InstallNullDevice(); }
        ~Device() { gametest::RemoveNullDevice(); }
    } device;
    Ref<LevelRunner> runner = Level();
    Ref<Z::GameObject> root = runner->get_transform()->get_root()->get_gameObject();
    Ref<LightReadingActor> reader = Child(root, "Reader")->AddComponent<LightReadingActor>();
    // A ramp of red then blue over a two-second period; one cycle on an
    // active light, one on a light under an inactive object, one on an
    // object that has no light.
    auto cycle = [&](Ref<Z::GameObject> go, bool light) {
        if (light)
            go->AddComponent<Z::Light>()->set_color(Z::Color(0.5f, 1.0f, 1.0f, 1.0f));
        Ref<LevelLightCycle> c = go->AddComponent<LevelLightCycle>();
        c->m_hRamp = rt::New<Z::Texture2D>(2, 1);
        Ref<rt::Array<Z::Color>> colours = rt::NewArray<Z::Color>(2);
        colours->data()[0] = Z::Color(1.0f, 0.0f, 0.0f, 1.0f);
        colours->data()[1] = Z::Color(0.0f, 0.0f, 1.0f, 1.0f);
        c->m_hRampColors = rt::New<CurveRGBA>();
        c->m_hRampColors->SetFromColors(colours, 1.0f);
        c->m_fPeriod = 2.0f;
        return c;
    };
    Ref<LevelLightCycle> lamp = cycle(Child(root, "Lamp"), true);
    Ref<Z::GameObject> off = Child(root, "Off");
    Ref<LevelLightCycle> asleep = cycle(Child(off, "Asleep"), true);
    off->SetActive(false);
    Ref<LevelLightCycle> bare = cycle(Child(root, "Bare"), false);
    reader->m_hLamp = lamp->GetComponent<Z::Light>();
    m_Session->m_bOwnsMusic = true;
    runner->Setup();

    // Before the start nothing is set up; the start sets up all three, the
    // one without a light as a cycle that does nothing.
    EXPECT_EQ(lamp->m_hLight.Get(), nullptr);
    runner->BeginLevel(false, false, false, false);
    ASSERT_NE(runner->m_hLightCycles.Get(), nullptr);
    ASSERT_EQ(runner->m_hLightCycles->get_Count(), 3);
    EXPECT_EQ(runner->m_hLightCycles->get_Item(0).Get(), lamp.Get());
    EXPECT_EQ(runner->m_hLightCycles->get_Item(1).Get(), asleep.Get());
    EXPECT_EQ(runner->m_hLightCycles->get_Item(2).Get(), bare.Get());
    EXPECT_EQ(lamp->m_hLight.Get(), reader->m_hLamp.Get());
    EXPECT_NE(asleep->m_hLight.Get(), nullptr);
    EXPECT_EQ(lamp->m_fEnd, FrameTime::ToSeconds(LevelLightCycle::kLastFrame));
    EXPECT_EQ(lamp->m_cBaseColor, Z::Color(0.5f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(bare->m_hLight.Get(), nullptr);

    // Running frames at level time 0 (the hand-made timeline has no clip),
    // the lamp's window moved to have begun a second before so that its
    // fade-in is over: each frame steps the phase by dt / 2 and tints the
    // light by base x ramp before the first pass reads it, red falling and
    // blue rising by the phase.
    lamp->m_fStart = -1.0f;
    Ref<Z::Animator> wrapper = RunningTimeline(runner);
    ASSERT_NE(wrapper.Get(), nullptr);
    GameSessionState::ComputeFrameTimes(1.0f, 1.0f, 0.02f, 0.1f, 1.0f, false);
    const float dt = GameSessionState::GetDeltaTime();
    ASSERT_GT(dt, 0.0f);
    runner->m_bPlaying = true;
    for (int frame = 1; frame <= 3; ++frame)
    {
        runner->Update();
        ASSERT_EQ(runner->m_fLevelTime, 0.0f);
        const float phase = static_cast<float>(frame) * dt / 2.0f;
        EXPECT_NEAR(lamp->m_fPhase, phase, 1e-5f) << frame;
        EXPECT_NEAR(reader->m_cSeen.r, 0.5f * (1.0f - phase), 1e-5f) << frame;
        EXPECT_NEAR(reader->m_cSeen.g, 0.0f, 1e-5f) << frame;
        EXPECT_NEAR(reader->m_cSeen.b, phase, 1e-5f) << frame;
    }
    EXPECT_EQ(reader->m_cSeen, reader->m_hLamp->get_color());
    // The light under the inactive object is stepped too; at its window's
    // start its fade is 0 and it keeps its own colour.
    EXPECT_NEAR(asleep->m_fPhase, 3.0f * dt / 2.0f, 1e-5f);
    EXPECT_EQ(asleep->m_hLight->get_color(), Z::Color(0.5f, 1.0f, 1.0f, 1.0f));
}

TEST_F(LevelRunnerQueries, PlainLevelObjectsJoinTheListAndGetEveryListHook)
{
    Ref<LevelRunner> runner = Level();
    Ref<Z::GameObject> root = runner->get_transform()->get_root()->get_gameObject();
    Ref<Z::GameObject> data = SceneUtil::FindChildByName(root, Str(LevelRunner::kLevelDataName), true);
    Z::Object::DestroyImmediate(data.Get());
    // In hierarchy order after the level's hidden actor (set-up noted by
    // name alone): a plain object, the main actor, a plain object under an
    // inactive parent, and a pose restorer.
    Child(root, "Scenery")->AddComponent<HookRecordingObject>();
    Child(root, LevelRunner::kLevelDataName)->AddComponent<InitRecordingActor>();
    Ref<Z::GameObject> off = Child(root, "Off");
    Child(off, "Asleep")->AddComponent<HookRecordingObject>();
    off->SetActive(false);
    Ref<LocalPoseRestorer> pose = Child(root, "Posed")->AddComponent<LocalPoseRestorer>();
    pose->m_vLocalPosition = Z::Vector3(1.0f, 2.0f, 3.0f);
    pose->m_vLocalScale = Z::Vector3(2.0f, 2.0f, 2.0f);
    m_Session->m_bOwnsMusic = true;

    runner->Setup();
    ASSERT_EQ(runner->m_hActors->get_Count(), 5);
    EXPECT_EQ(runner->m_hActors->get_Item(4).Get(), static_cast<LevelObject*>(pose.Get()));
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Extra", "OnSetup Scenery", "OnSetup LevelData", "OnSetup Asleep"}));

    // Every plain object is initialised before the main actor, once each.
    g_Calls.clear();
    runner->BeginLevel(false, false, false, false);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Init Scenery", "Init Asleep", "Init LevelData"}));
    EXPECT_EQ(pose->GetRunner().Get(), runner.Get());
    EXPECT_EQ(pose->get_transform()->get_localPosition(), Z::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(pose->get_transform()->get_localScale(), Z::Vector3(2.0f, 2.0f, 2.0f));

    // A running frame gives the plain objects all five passes in list order.
    Ref<Z::Animator> wrapper = RunningTimeline(runner);
    ASSERT_NE(wrapper.Get(), nullptr);
    GameSessionState::ComputeFrameTimes(1.0f, 1.0f, 0.02f, 0.1f, 1.0f, false);
    runner->m_bPlaying = true;
    g_Calls.clear();
    runner->Update();
    std::vector<std::string> frame{"TickEarly Scenery", "TickEarly LevelData", "TickEarly Asleep"};
    for (const char* hook : {"Tick", "TickAfterPlayers", "TickLate", "TickLast"})
        for (const char* name : {"Scenery", "Asleep"})
            frame.push_back(std::string(hook) + " " + name);
    EXPECT_EQ(g_Calls, frame);

    // A seek reaches them too, and the moved pose is put back.
    pose->get_transform()->set_localPosition(Z::Vector3(9.0f, 9.0f, 9.0f));
    Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
    runner->BuildCheckpoint(record, 0, -1, false, false);
    g_Calls.clear();
    runner->SeekTo(record);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"OnSeek Scenery", "OnSeek Asleep", "OnSeekCompleted Scenery", "OnSeekCompleted Asleep"}));
    EXPECT_EQ(pose->get_transform()->get_localPosition(), Z::Vector3(1.0f, 2.0f, 3.0f));

    // The session's level refresh reaches the main actor's hook alone (the
    // fixture's session only counts registrations, so it is handed the runner).
    m_Session->m_hRunner = runner;
    g_Calls.clear();
    m_Session->RefreshLevel();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"OnApplyPropertyBlocks LevelData"}));
}

TEST_F(LevelRunnerQueries, BeatLightsAndTheAmbientAlphaFollowTheMusicTimeEachRunningFrame)
{
    Ref<LevelRunner> runner = Level();
    m_Session->m_bOwnsMusic = true;
    runner->m_iBpm = 150;
    // The settings on an active descendant of the timeline object are the
    // level's; an inactive one before it is passed over.
    Ref<Z::GameObject> timeline = SceneUtil::FindChildByName(runner->get_transform()->get_root()->get_gameObject(), Str(LevelRunner::kTimelineName), true);
    ASSERT_NE(timeline.Get(), nullptr);
    Ref<Z::GameObject> hidden = Child(timeline, "HiddenLights");
    hidden->AddComponent<BeatLightSettings>();
    hidden->SetActive(false);
    Ref<BeatLightSettings> lights = Child(timeline, "Lights")->AddComponent<BeatLightSettings>();
    lights->m_fOffsetA = 0.25f;
    lights->m_fRateA = 2.0f;
    lights->m_fWidthA = 0.5f;
    lights->m_fGainA = 0.8f;
    lights->m_fOffsetB = -0.5f;
    lights->m_fRateB = 1.0f;
    lights->m_fWidthB = 0.25f;
    lights->m_fGainB = 1.0f;
    lights->m_fBaseB = 0.2f;
    lights->m_fValueC = 0.7f;
    lights->m_fAmbientAlpha = 0.6f;
    runner->Setup();
    ASSERT_EQ(runner->m_hBeatLightSettings.Get(), lights.Get());
    ASSERT_NE(RunningTimeline(runner).Get(), nullptr);
    runner->m_bPlaying = true;
    Ref<RendererPropertyBlock> block = rt::New<RendererPropertyBlock>();
    runner->m_hTintBlock = block;
    GameSessionState::ComputeFrameTimes(1.0f, 1.0f, 0.02f, 0.1f, 1.0f, false);

    // The pulse squeezed into the first share w of each period p: 1 at the
    // period's start falling to 0 at w (rising for times before zero).
    auto pulse = [](float x, float p, float w) {
        const float phase = std::min(1.0f, std::max(0.0f, std::fmod(std::fabs(x), p) / p / w));
        return x >= 0.0f ? 1.0f - phase : phase;
    };
    const float L = 60.0f / 150.0f;
    // Level time stays at the timeline's start, so the beat offset alone
    // moves the music time: 0, a quarter and three quarters of a beat
    // (inside and past pulse A's lit share), and before the song's start.
    for (int32_t frames : {0, 6, 18, 30, -9})
    {
        runner->m_iBeatOffsetFrames = frames;
        runner->Update();
        const float m = static_cast<float>(frames) * 0.016666668f;
        EXPECT_NEAR(lights->m_fOutputA, pulse(m + 0.25f * L, L / 2.0f, 2.0f * 0.5f) * 0.8f, 1e-5f) << frames;
        EXPECT_NEAR(lights->m_fOutputB, 0.2f + pulse(m - 0.5f * L, L, 0.25f) * (1.0f - 0.2f), 1e-5f) << frames;
        EXPECT_EQ(lights->m_fOutputC, 0.7f);
        const Z::Color ambient = block->GetColor(ShaderPropertyIds::Get(LevelRunner::kTintColorProperty));
        EXPECT_EQ(ambient.r, 0.5f);
        EXPECT_EQ(ambient.g, 0.5f);
        EXPECT_EQ(ambient.b, 0.5f);
        EXPECT_FLOAT_EQ(ambient.a, 0.3f);
    }
    // Nothing moves on a frame that does not run.
    lights->m_fOutputA = -1.0f;
    runner->m_bPlaying = false;
    runner->Update();
    EXPECT_EQ(lights->m_fOutputA, -1.0f);
}

// A runner over authored events: 600 timeline frames, slots 0 and 2, the
// session owning no music.
class TimelineCompile : public LevelRunnerSetup
{
protected:
    void SetUp() override
    {
        LevelRunnerSetup::SetUp();
        m_Runner = Level();
        m_Runner->m_iTimelineFrames = 600;
        m_Runner->m_iPlayerMask = 0b101;
    }
    void TearDown() override
    {
        m_Runner = nullptr;
        LevelRunnerSetup::TearDown();
    }
    Ref<LevelEvent> Event(int32_t id, int32_t kind, int32_t frame)
    {
        // The kind's own slots, topped up so that a case may set any of
        // the first seven.
        Ref<LevelEvent> event = rt::New<LevelEvent>(id, kind, frame, 0);
        while (event->m_aParams->get_Count() < 7)
            event->m_aParams->Add(rt::New<LevelEventParam>());
        m_Runner->m_hTimelineEvents->Add(event);
        return event;
    }
    static void Link(Ref<LevelEvent> event, int32_t id, bool flag = false) { event->m_aTags->Add(rt::New<LevelEventTag>(id, flag)); }
    int32_t Elements()
    {
        m_Runner->CompileTimeline();
        return m_Runner->m_hElements->get_Length();
    }
    LevelElement* Element(int32_t i) { return m_Runner->m_hElements->data()[i].Get(); }
    Ref<LevelRunner> m_Runner;
};

TEST_F(TimelineCompile, EventsCompileByFrameThenKindPriorityThenAuthoredOrder)
{
    ASSERT_LT(LevelEvent::GetPriority(6), LevelEvent::GetPriority(23));
    ASSERT_LT(LevelEvent::GetPriority(23), LevelEvent::GetPriority(24));
    Event(1, 24, 60);
    Event(2, 23, 60)->Param(0)->m_iValue = 6;
    Event(3, 6, 60);
    Event(4, 23, 60)->Param(0)->m_iValue = 12;
    Event(5, 7, 30);
    ASSERT_EQ(Elements(), 5);
    const int32_t modes[] = {LevelElement::kSlotPulse, LevelElement::kBoost, LevelElement::kTimedFlag31, LevelElement::kTimedFlag31,
                             LevelElement::kMarker};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(Element(i)->GetMode(), modes[i]) << i;
    EXPECT_EQ(Element(2)->m_fDuration, 6.0f * 0.016666668f) << "equal priority: the authored order";
    EXPECT_EQ(Element(3)->m_fDuration, 12.0f * 0.016666668f);
    EXPECT_EQ(Element(0)->GetActivationTime(), 30.0f * 0.016666668f);
}

TEST_F(TimelineCompile, SlotsFlagsRestrictionAndTheTimelineLengthDecideWhatCompiles)
{
    const struct
    {
        const char* what;
        int32_t kind;
        int32_t frame;
        int32_t slot;  // p0.i
        float value;   // p0.f
        bool disabled;
        bool restricted;
        bool ownsMusic;
        bool includesRestricted;
        int32_t elements;
    } cases[] = {
        {"slot 3 under 0b101", 4, 60, 3, 0.0f, false, false, false, false, 0},
        {"slot 2 under 0b101", 4, 60, 2, 0.0f, false, false, false, false, 1},
        {"disabled", 4, 60, 2, 0.0f, true, false, false, false, 0},
        {"at the timeline's length", 4, 600, 2, 0.0f, false, false, false, false, 1},
        {"a frame later", 4, 601, 2, 0.0f, false, false, false, false, 0},
        {"restricted, the music the level's own", 4, 60, 2, 0.0f, false, true, false, false, 1},
        {"restricted, the session's music", 4, 60, 2, 0.0f, false, true, true, false, 0},
        {"restricted, the session's music, asked for", 4, 60, 2, 0.0f, false, true, true, true, 1},
        {"time warp 0.01 s, no reaction", 17, 60, 0, 0.01f, false, false, false, false, 0},
        {"time warp 1/60 s", 17, 60, 0, 0.016666668f, false, false, false, false, 1},
        {"time warp and reaction 3", 17, 60, 3, -0.5f, false, false, false, false, 2},
    };
    for (const auto& c : cases)
    {
        m_Runner->m_hTimelineEvents->Clear();
        Ref<LevelEvent> e = Event(1, c.kind, c.frame);
        e->Param(0)->m_iValue = c.slot;
        e->Param(0)->m_fValue = c.value;
        e->m_bDisabled = c.disabled;
        e->m_bEditorOnly = c.restricted;
        m_Session->m_bOwnsMusic = c.ownsMusic;
        m_Session->m_bRestricted = c.includesRestricted;
        EXPECT_EQ(Elements(), c.elements) << c.what;
    }
    // The reverse shake starts its length before the event.
    ASSERT_EQ(Element(0)->GetMode(), LevelElement::kCameraShake);
    EXPECT_TRUE(Element(0)->m_bShakeReverse);
    EXPECT_EQ(Element(0)->m_fDuration, 0.5f);
    EXPECT_EQ(Element(0)->GetActivationTime(), 1.0f - 0.5f) << "unlinked: active from its time";
    EXPECT_EQ(Element(1)->GetMode(), LevelElement::kReaction);
    EXPECT_EQ(Element(1)->m_iValueA, 3);
    EXPECT_EQ(Element(1)->m_iValueB, -1);
}

TEST_F(TimelineCompile, LinksHoldElementsUntilTheirTriggersAndTheLeadInOnlyWithoutLinks)
{
    Ref<LevelEvent> free5 = Event(1, 5, 120);
    free5->Param(0)->m_fValue = 0.75f;
    free5->Param(0)->m_iValue = 30;
    Ref<LevelEvent> held5 = Event(2, 5, 240);
    Link(held5, 50, true);
    Ref<LevelEvent> orphan6 = Event(3, 6, 240);
    Link(orphan6, 99);  // no trigger has this id
    Event(50, 16, 60);  // a time trigger (p0.i 0)
    ASSERT_EQ(Elements(), 4);
    EXPECT_EQ(Element(0)->GetMode(), LevelElement::kLeadIn);
    EXPECT_EQ(Element(0)->GetActivationTime(), 2.0f - 0.2f);
    EXPECT_EQ(Element(0)->m_fDuration, 0.2f);
    EXPECT_EQ(Element(1)->GetMode(), LevelElement::kHold);
    EXPECT_EQ(Element(1)->GetActivationTime(), 2.0f);
    EXPECT_EQ(Element(1)->m_fDuration, 30.0f * 0.016666668f);
    EXPECT_EQ(Element(1)->m_fValue, 0.75f);
    // Linked with the link's flag: a timed element for good, at its own
    // time since its trigger is not an input one.
    EXPECT_EQ(Element(2)->GetMode(), LevelElement::kHold);
    EXPECT_TRUE(Element(2)->IsConverted());
    EXPECT_EQ(Element(2)->GetActivationTime(), 4.0f);
    EXPECT_EQ(Element(3)->GetMode(), LevelElement::kBoost);
    EXPECT_EQ(Element(3)->GetActivationTime(), LevelElement::kNever);
    ASSERT_EQ(m_Runner->m_hTriggers->get_Count(), 1);
    LevelTrigger* trigger = m_Runner->m_hTriggers->get_Item(0).Get();
    EXPECT_EQ(trigger->m_iKind, LevelTrigger::kTime);
    EXPECT_EQ(trigger->m_fStartTime, 1.0f);
    ASSERT_EQ(trigger->m_hElements->get_Count(), 1) << "the orphan's link holds it nowhere";
    EXPECT_EQ(trigger->m_hElements->get_Item(0).Get(), Element(2));
    EXPECT_TRUE(trigger->m_hElementFlags->get_Item(0));
}

TEST_F(TimelineCompile, ZoneTriggersCountAndWaitOnOtherTriggersAndHudItems)
{
    Ref<Z::GameObject> zone = Child(m_Runner->get_gameObject(), "Zone");
    Ref<LevelEvent> counted = Event(30, 16, 120);
    counted->Param(0)->m_iValue = LevelTrigger::kZone;
    counted->Param(0)->m_hObject = zone;
    counted->Param(0)->m_fValue = 0.75f;  // resumes on seek
    counted->Param(1)->m_bFlag = true;
    counted->Param(2)->m_bFlag = true;
    counted->Param(2)->m_iValue = 3;
    counted->Param(3)->m_iValue = 1;
    Link(counted, 31, true);
    Link(counted, 40);
    Link(counted, 77);  // neither a trigger nor a HUD item
    Event(31, 16, 60);  // a time trigger
    Event(40, 35, 60);  // a HUD item
    Event(32, 16, 60)->Param(0)->m_iValue = LevelTrigger::kZone;  // a zone without its object
    Event(33, 16, 60)->Param(0)->m_iValue = 5;                    // no such trigger kind
    Elements();
    ASSERT_EQ(m_Runner->m_hTriggers->get_Count(), 2);
    EXPECT_EQ(m_Runner->GetTrigger(31).Get(), m_Runner->m_hTriggers->get_Item(0).Get()) << "frame 60 compiles first";
    EXPECT_EQ(m_Runner->GetTrigger(32).Get(), nullptr);
    EXPECT_EQ(m_Runner->GetTrigger(33).Get(), nullptr);
    Ref<LevelTrigger> trigger = m_Runner->GetTrigger(30);
    ASSERT_NE(trigger.Get(), nullptr);
    EXPECT_EQ(trigger->m_hTriggerObject.Get(), zone.Get());
    EXPECT_EQ(trigger->m_iTriggerCount, 3);
    EXPECT_TRUE(trigger->m_bNoRestartOnSeek);
    EXPECT_TRUE(trigger->m_bWaitForTriggers);
    EXPECT_TRUE(trigger->m_bResumeOnSeek);
    EXPECT_EQ(trigger->m_fStartTime, 2.0f);
    ASSERT_EQ(trigger->m_hTriggerConditions->get_Count(), 1);
    EXPECT_EQ(trigger->m_hTriggerConditions->get_Item(0), 31);
    EXPECT_TRUE(trigger->m_hTriggerConditionFlags->get_Item(0));
    ASSERT_EQ(trigger->m_hHudConditions->get_Count(), 1);
    EXPECT_EQ(trigger->m_hHudConditions->get_Item(0), 40);
    // A time trigger neither keeps its object nor its seek flags.
    Ref<LevelTrigger> timed = m_Runner->GetTrigger(31);
    EXPECT_FALSE(timed->m_bNoRestartOnSeek);
    EXPECT_FALSE(timed->m_bResumeOnSeek);
}

// Event triggers listen to the prop on their object: an event trigger to
// the target placed there (its toggle set) or to a trigger prop it makes
// of the object, a zone-or-event trigger to the pickup placed there or,
// without one, to the object's own zone.
TEST_F(TimelineCompile, EventTriggersListenToThePropOnTheirObjectOrMakeOne)
{
    Ref<Z::GameObject> root = m_Runner->get_gameObject();
    auto placed = [&](const char* name, int32_t kind) {
        Ref<LevelProp> prop = rt::New<LevelProp>();
        prop->m_iKind = kind;
        prop->m_hPlaceholder = NodePool::WrapObject(Child(root, name));
        m_Runner->m_hProps->Add(prop);
        return prop;
    };
    m_Runner->m_hProps = rt::New<List<Ref<LevelProp>>>();
    Ref<LevelProp> target = placed("Target", 0);
    Ref<LevelProp> pickup = placed("Pickup", 1);
    Ref<LevelProp> coin = placed("Coin", 4);
    Ref<Z::GameObject> plain = Child(root, "Plain"), bare = Child(root, "Bare");
    struct
    {
        int32_t id, kind, frame;
        Ref<Z::GameObject> object;
        bool toggle, second;
    } events[] = {
        {50, LevelTrigger::kEvent, 60, target->m_hPlaceholder->m_hGameObject, true, false},
        {51, LevelTrigger::kEvent, 120, plain, false, true},
        {52, LevelTrigger::kZoneOrEvent, 60, pickup->m_hPlaceholder->m_hGameObject, false, false},
        {53, LevelTrigger::kZoneOrEvent, 60, bare, false, false},
        {54, LevelTrigger::kZoneOrEvent, 60, coin->m_hPlaceholder->m_hGameObject, false, false},  // not a pickup
        {55, LevelTrigger::kEvent, 60, nullptr, false, false},                                   // no object
    };
    for (const auto& e : events)
    {
        Ref<LevelEvent> event = Event(e.id, 16, e.frame);
        event->Param(0)->m_iValue = e.kind;
        event->Param(0)->m_hObject = e.object;
        event->Param(0)->m_bFlag = e.toggle;
        event->Param(3)->m_bFlag = e.second;
    }
    Elements();
    ASSERT_EQ(m_Runner->m_hTriggers->get_Count(), 5);
    EXPECT_EQ(m_Runner->GetTrigger(55).Get(), nullptr);
    // The target keeps its place and takes the toggle; the plain object
    // became a trigger prop after the placed ones, showing from 2 s.
    EXPECT_EQ(m_Runner->GetTrigger(50)->m_hEventSource.Get(), target.Get());
    EXPECT_TRUE(target->GetTargetFlagA());
    ASSERT_EQ(m_Runner->m_hProps->get_Count(), 4);
    Ref<SceneTargetProp> made = rt::Cast<SceneTargetProp>(m_Runner->m_hProps->get_Item(3));
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(m_Runner->GetTrigger(51)->m_hEventSource.Get(), made.Get());
    EXPECT_EQ(made->GetTransform().Get(), plain->get_transform().Get());
    EXPECT_FALSE(made->GetTargetFlagA());
    EXPECT_TRUE(made->GetTargetFlagB());
    EXPECT_EQ(made->m_fActivateTime, 2.0f);
    EXPECT_EQ(made->GetKind(), 2) << "picked on screen";
    // The pickup is the source and its object gets no zone; the bare
    // object and the coin's listen to a zone of their own.
    EXPECT_EQ(m_Runner->GetTrigger(52)->m_hEventSource.Get(), pickup.Get());
    EXPECT_EQ(pickup->m_hPlaceholder->m_hGameObject->GetComponent<TriggerZone>().Get(), nullptr);
    EXPECT_EQ(m_Runner->GetTrigger(53)->m_hEventSource.Get(), nullptr);
    EXPECT_NE(bare->GetComponent<TriggerZone>().Get(), nullptr);
    EXPECT_EQ(m_Runner->GetTrigger(54)->m_hEventSource.Get(), nullptr);
    EXPECT_NE(coin->m_hPlaceholder->m_hGameObject->GetComponent<TriggerZone>().Get(), nullptr);

    // The events start runs at the level time: each pick of a target,
    // the first collection of the pickup only.
    auto runs = [&](int32_t id) { return m_Runner->GetTrigger(id)->m_hRuns->m_hItems->get_Count(); };
    m_Runner->m_fLevelTime = 3.0f;
    target->Collect();
    made->Collect();
    pickup->Collected->Invoke();
    m_Runner->m_fLevelTime = 4.0f;
    pickup->Collected->Invoke();
    made->m_bCollected = false;
    made->Collect();
    EXPECT_EQ(runs(50), 1);
    EXPECT_EQ(m_Runner->GetTrigger(50)->m_hRuns->m_hItems->get_Item(0)->start, 3.0f);
    ASSERT_EQ(runs(51), 2);
    EXPECT_EQ(m_Runner->GetTrigger(51)->m_hRuns->m_hItems->get_Item(1)->start, 4.0f);
    EXPECT_EQ(runs(52), 1);
    EXPECT_EQ(m_Runner->GetTrigger(52)->m_hRuns->m_hItems->get_Item(0)->start, 3.0f);
    EXPECT_EQ(runs(53), 0);
}

// A generated level: thousands of elements, hundreds of cues (half with a
// window), triggers and checkpoints, and a hundred actors.
TEST_F(TimelineCompile, ASteadyFrameOfAGeneratedLevelAllocatesNothing)
{
    const int32_t kinds[] = {4, 5, 6, 7, 9, 17, 20, 23, 24, 26, 33, 34};
    int32_t id = 1000;
    for (int32_t i = 0; i < 3000; ++i)
    {
        Ref<LevelEvent> e = Event(id++, kinds[i % 12], (i * 7) % 600);
        e->Param(0)->m_iValue = i % 3 == 1 ? 2 : 0;
        e->Param(0)->m_fValue = 0.5f;
        e->Param(1)->m_iValue = 30;
        if (i % 5 == 0)
            Link(e, 1 + i % 200);
    }
    for (int32_t i = 0; i < 400; ++i)
    {
        Ref<LevelEvent> cue = Event(id++, i % 2 ? 2 : 13, (i * 3) % 600);
        cue->Param(0)->m_iValue = i;
        cue->Param(1)->m_iValue = 20;
        cue->m_hTimedAction->m_bEnabled = i % 2 == 0;
    }
    for (int32_t i = 1; i <= 200; ++i)
        Event(i, 16, (i * 3) % 600);
    for (int32_t i = 0; i < 100; ++i)
        Event(id++, 14, i * 6);
    Ref<Z::GameObject> root = m_Runner->get_transform()->get_root()->get_gameObject();
    for (int32_t i = 0; i < 100; ++i)
        Child(root, "Actor")->AddComponent<CountingActor>();
    m_Runner->Setup();
    ASSERT_GE(m_Runner->m_hElements->get_Length(), 2500);
    ASSERT_EQ(m_Runner->m_hCues->get_Length(), 400);
    ASSERT_EQ(m_Runner->m_hTriggers->get_Count(), 200);
    ASSERT_NE(RunningTimeline(m_Runner).Get(), nullptr);
    m_Runner->m_bPlaying = true;
    GameSessionState::ComputeFrameTimes(1.0f, 1.0f, 1.0f / 60.0f, 0.1f, 1.0f, false);

    auto frames = [&](int32_t n) {
        for (int32_t i = 0; i < n; ++i)
        {
            m_Runner->Update();
            m_Runner->LateUpdate();
        }
    };
    frames(1);
    const size_t before = zeruz_test::CollectorAllocatedBytes();
    frames(600);
    EXPECT_EQ(zeruz_test::CollectorAllocatedBytes(), before);
    Ref<CountingActor> actor = root->GetComponentInChildren<CountingActor>(true);
    EXPECT_EQ(actor->m_iPasses, 601 * 5);
}

TEST_F(TimelineCompile, ASlotsNextCurveEventEndsTheOneBefore)
{
    Ref<LevelEvent> first = Event(1, 9, 100);
    first->Param(0)->m_iValue = 2;
    first->Param(1)->m_iValue = 200;
    Ref<LevelEvent> other = Event(2, 9, 130);
    other->Param(0)->m_iValue = 0;  // another slot's does not count
    other->Param(1)->m_iValue = 500;
    Ref<LevelEvent> second = Event(3, 9, 160);
    second->Param(0)->m_iValue = 2;
    second->Param(1)->m_iValue = 60;
    ASSERT_EQ(Elements(), 3);
    EXPECT_EQ(first->Param(1)->m_iValue, 160) << "written into the event";
    EXPECT_EQ(Element(0)->m_fEnd, 160.0f * 0.016666668f);
    EXPECT_EQ(Element(1)->m_fEnd, 500.0f * 0.016666668f);
    EXPECT_EQ(Element(2)->m_fEnd, 60.0f * 0.016666668f);
    EXPECT_EQ(Element(2)->m_iSlot, 2);
}

TEST_F(TimelineCompile, CueWindowsPromptsInputTriggersAndThe2DSwitch)
{
    m_Tunables->m_ActionBasicsA = 12;
    m_Tunables->m_ActionBasicsB = 18;
    m_Tunables->m_PreTime = 0.5f;
    m_Tunables->m_PreTimeFast = 0.25f;
    m_Tunables->m_ActionUiTimeOffset = 0.125f;
    Ref<LevelEvent> cue = Event(10, 13, 120);
    cue->Param(0)->m_iValue = 7;
    cue->Param(0)->m_sName = Str("jump");
    cue->Param(1)->m_iValue = 30;
    cue->m_hTimedAction->m_bEnabled = true;
    cue->m_bFlagC = true;
    Ref<LevelEvent> open = Event(11, 2, 300);  // no window: open from its frame on
    open->Param(0)->m_iValue = 8;
    Ref<LevelEvent> watcher = Event(20, 16, 60);
    Link(watcher, 10);
    watcher->Param(1)->m_iValue = 6;
    // Prompt serials are the judge's, counted over the process.
    const int32_t serial = ActionJudge::s_iNextPromptSerial;
    ASSERT_EQ(Elements(), 1);
    ASSERT_EQ(m_Runner->m_hCues->get_Length(), 2);
    LevelCue* c = m_Runner->m_hCues->data()[0].Get();
    const float lead = 12.0f * 0.016666668f;
    EXPECT_EQ(c->GetId(), 7);
    EXPECT_EQ(rt::ToUtf8(c->m_hName.Get()), "jump");
    EXPECT_EQ(c->GetStart(), 2.0f - lead);
    EXPECT_EQ(c->m_fWindow, lead + 18.0f * 0.016666668f);
    EXPECT_EQ(c->m_fCueDuration, 30.0f * 0.016666668f);
    EXPECT_TRUE(c->m_bRunnerFlag);
    EXPECT_EQ(cue->m_hTimedAction->m_iFramesB, 12);
    EXPECT_EQ(cue->m_hTimedAction->m_iFramesC, 18);
    EXPECT_EQ(m_Runner->m_hCues->data()[1]->GetStart(), 300.0f * 0.016666668f);
    EXPECT_EQ(m_Runner->m_hCues->data()[1]->m_fWindow, LevelElement::kNever);
    EXPECT_EQ(Element(0)->GetMode(), LevelElement::kPrompt);
    EXPECT_EQ(Element(0)->GetActivationTime(), 2.0f - 0.5f + 0.125f);
    EXPECT_EQ(Element(0)->m_iValueB, serial) << "the judge's next prompt serial";
    EXPECT_EQ(cue->m_hTimedAction->m_iPromptId, serial);
    EXPECT_EQ(c->m_iHandle, -1) << "the serial is the prompt's, not a session action's handle";
    // Another level's runner compiling its own prompt goes on from there.
    {
        Ref<LevelRunner> other = Level();
        other->m_iTimelineFrames = 600;
        Ref<LevelEvent> own = rt::New<LevelEvent>(10, 13, 120, 0);
        while (own->m_aParams->get_Count() < 2)
            own->m_aParams->Add(rt::New<LevelEventParam>());
        own->m_hTimedAction->m_bEnabled = true;
        other->m_hTimelineEvents->Add(own);
        other->CompileTimeline();
        ASSERT_EQ(other->m_hElements->get_Length(), 1);
        EXPECT_EQ(other->m_hElements->data()[0]->m_iValueB, serial + 1) << "no two runners share a serial";
    }
    // The count starts again from 0 below the ids drawn for prompts shown
    // without one, so the two never meet.
    ActionJudge::s_iNextPromptSerial = ActionPrompt::kFirstDrawnId - 1;
    EXPECT_EQ(ActionJudge::NextPromptSerial(), ActionPrompt::kFirstDrawnId - 1);
    EXPECT_EQ(ActionJudge::NextPromptSerial(), 0);
    EXPECT_EQ(ActionJudge::NextPromptSerial(), 1);
    // The watcher waits on the cue: it opens at the cue's start plus the lead.
    ASSERT_EQ(m_Runner->m_hTriggers->get_Count(), 1);
    LevelTrigger* input = m_Runner->m_hTriggers->get_Item(0).Get();
    EXPECT_EQ(input->m_iKind, LevelTrigger::kInput);
    EXPECT_EQ(input->m_fStartTime, c->GetStart() + lead);
    EXPECT_EQ(input->m_fDelay, 6.0f * 0.016666668f);
    ASSERT_EQ(input->m_hInputs->get_Count(), 1);
    EXPECT_EQ(input->m_hInputs->get_Item(0).Get(), c);

    // A 2D level with the switch on hands the kind-13 event to its
    // controller: no cue, no prompt, and the watcher is a plain time trigger.
    Ref<Level2DController> controller = Child(m_Runner->m_hRoot != nullptr ? m_Runner->m_hRoot : m_Runner->get_gameObject(), "2D")
                                             ->AddComponent<Level2DController>();
    m_Runner->m_hLevelComponent = controller;
    m_Runner->m_b2DLevel = true;
    m_Runner->m_b2DCues = true;
    EXPECT_EQ(Elements(), 0);
    ASSERT_EQ(m_Runner->m_hCues->get_Length(), 1);
    EXPECT_EQ(m_Runner->m_hCues->data()[0]->GetId(), 8);
    ASSERT_EQ(controller->m_hShotCues->get_Count(), 1);
    EXPECT_EQ(controller->m_hShotCues->get_Item(0)->m_fTime, FrameTime::ToSeconds(cue->m_iFrame));
    EXPECT_EQ(controller->m_hShotCues->get_Item(0)->m_fAngle, static_cast<float>(cue->m_hTimedAction->m_iValue));
    ASSERT_EQ(m_Runner->m_hTriggers->get_Count(), 1);
    EXPECT_EQ(m_Runner->m_hTriggers->get_Item(0)->m_iKind, LevelTrigger::kTime);
}

// The input trigger hears each firing of the cue it watches: its run
// shows its gate and releases the element it holds; an element its link
// converted waits at the trigger's start until that run switches it off.
TEST_F(TimelineCompile, AnInputTriggerRunsOnEachFiringOfItsCueAndFiresTheElementsItHolds)
{
    m_Tunables->m_ActionBasicsA = 12;  // the trigger's start 0.2 s after its cue's
    // A plain cue: no timed action, its window open from 0 s on.
    Ref<LevelEvent> cue = Event(10, 13, 0);
    cue->m_hTimedAction->m_bEnabled = false;
    cue->Param(0)->m_iValue = 7;
    cue->Param(1)->m_iValue = 1;
    Ref<LevelEvent> watcher = Event(20, 16, 0);
    Link(watcher, 10);
    Ref<Z::GameObject> gate = Child(m_Runner->m_hRoot != nullptr ? m_Runner->m_hRoot : m_Runner->get_gameObject(), "Gate");
    gate->SetActive(false);
    Ref<LevelEventCurve> show = rt::New<LevelEventCurve>();
    show->m_iA = 0;
    show->m_hObject = gate;
    watcher->m_aCurves->Add(show);
    Ref<LevelEvent> held = Event(30, 5, 0);
    Link(held, 20);
    Ref<LevelEvent> converted = Event(31, 5, 300);
    Link(converted, 20, true);
    m_Runner->Setup();
    ASSERT_NE(RunningTimeline(m_Runner).Get(), nullptr);
    ASSERT_EQ(m_Runner->m_hTriggers->get_Count(), 1);
    LevelTrigger* input = m_Runner->m_hTriggers->get_Item(0).Get();
    ASSERT_EQ(input->m_iKind, LevelTrigger::kInput);
    const float lead = 12.0f * 0.016666668f;
    ASSERT_EQ(input->m_fStartTime, lead);
    ASSERT_EQ(m_Runner->m_hElements->get_Length(), 2);
    LevelElement* released = Element(0);
    LevelElement* timed = Element(1);
    ASSERT_NE(released, nullptr);
    ASSERT_NE(timed, nullptr);
    EXPECT_EQ(released->GetActivationTime(), LevelElement::kNever);
    EXPECT_TRUE(timed->IsConverted());
    EXPECT_EQ(timed->GetActivationTime(), lead) << "the input trigger's start, not its own 5 s";

    m_Runner->BeginLevel(true, false, false, false);
    EXPECT_EQ(input->m_hRuns->m_hItems->get_Count(), 0) << "the seek to 0 s is before the trigger's start";
    m_Runner->m_bPlaying = true;
    GameSessionState::ComputeFrameTimes(1.0f, 1.0f, 1.0f / 60.0f, 0.1f, 1.0f, false);
    auto frame = [&]() {
        m_Runner->Update();
        m_Runner->LateUpdate();
    };
    // The level time stays 0 (the timeline has no clip): the cue's window
    // fires it in the first frame, after the triggers' pass; the run starts
    // in the next, and the element it released acts in the one after.
    frame();
    EXPECT_EQ(m_Runner->m_hCues->data()[0]->GetCount(), 1);
    ASSERT_EQ(input->m_hRuns->m_hItems->get_Count(), 1);
    EXPECT_FALSE(gate->get_activeSelf());
    frame();
    EXPECT_TRUE(gate->get_activeSelf());
    EXPECT_EQ(timed->GetActivationTime(), LevelElement::kNever) << "the run switches the converted element off";
    frame();
    EXPECT_EQ(released->GetFireCount(), 1);
    EXPECT_EQ(timed->GetFireCount(), 0);
    // The cue fires again only through its trigger: each firing is a run.
    m_Runner->m_hCues->data()[0]->Fire();
    EXPECT_EQ(input->m_hRuns->m_hItems->get_Count(), 2);
    frame();
    frame();
    EXPECT_EQ(released->GetFireCount(), 2);
}

TEST_F(TimelineCompile, PromptAndCameraLeadsComeFromTheGameTunables)
{
    // The fast prompt (style flag) leads by the fast pre-time, the other
    // by the plain one; the camera offset leads by the runner tunables'
    // first entry and lasts that much longer.
    m_Tunables->m_PreTime = 0.5f;
    m_Tunables->m_PreTimeFast = 0.25f;
    m_Tunables->m_ActionUiTimeOffset = 0.125f;
    m_Tunables->m_RunnerFirstEntryValue = 0.375f;
    for (bool fast : {false, true})
    {
        Ref<LevelEvent> cue = Event(10, 13, 120);
        cue->Param(0)->m_iValue = 7;
        cue->m_hTimedAction->m_bEnabled = true;
        cue->m_hTimedAction->m_bAltLead = fast;
        ASSERT_EQ(Elements(), 1) << fast;
        EXPECT_EQ(Element(0)->GetMode(), LevelElement::kPrompt);
        EXPECT_EQ(Element(0)->GetActivationTime(), 2.0f - (fast ? 0.25f : 0.5f) + 0.125f) << fast;
        m_Runner->m_hTimelineEvents->Clear();
    }
    Ref<LevelEvent> camera = Event(1, 20, 60);
    camera->Param(0)->m_iValue = 30;
    ASSERT_EQ(Elements(), 1);
    EXPECT_EQ(Element(0)->GetMode(), LevelElement::kCameraOffset);
    EXPECT_EQ(Element(0)->GetActivationTime(), 60.0f * 0.016666668f - 0.375f);
    EXPECT_EQ(Element(0)->m_fDuration, 30.0f * 0.016666668f + 0.375f);
}

TEST_F(TimelineCompile, CheckpointsAndTimedSections)
{
    Ref<LevelEvent> byTime = Event(1, 14, 60);
    byTime->Param(1)->m_bFlag = true;
    byTime->Param(1)->m_sName = Str("Run");
    byTime->Param(1)->m_vVector = Z::Vector3(1.0f, 2.0f, 3.0f);
    Ref<LevelEvent> byDistance = Event(2, 14, 90);
    byDistance->Param(2)->m_bFlag = true;
    byDistance->Param(0)->m_fValue = 42.0f;
    byDistance->Param(2)->m_iValue = 1;
    Event(3, 27, 120)->Param(0)->m_iValue = 60;
    EXPECT_EQ(Elements(), 0);
    ASSERT_EQ(m_Runner->m_hCheckpoints->get_Count(), 2);
    CheckpointMarker* a = m_Runner->m_hCheckpoints->get_Item(0).Get();
    CheckpointMarker* b = m_Runner->m_hCheckpoints->get_Item(1).Get();
    EXPECT_EQ(a->eventId, 0);
    EXPECT_EQ(a->time, 1.0f);
    EXPECT_EQ(a->trackPosition, LevelElement::kNever);
    EXPECT_EQ(a->modelState, Z::Animator::StringToHash(Str("Run").Get()));
    EXPECT_EQ(a->rigState, -1) << "an empty name";
    EXPECT_EQ(a->savedSectionAngle, 3.0f);
    EXPECT_EQ(b->eventId, 1);
    EXPECT_EQ(b->trackPosition, 42.0f);
    EXPECT_TRUE(b->hasSpeedOverride);
    EXPECT_EQ(b->modelState, -1) << "no animation states";
    EXPECT_EQ(b->sectionForward.z, 1.0f);
    ASSERT_EQ(m_Runner->m_hTimedSections->get_Count(), 1);
    EXPECT_EQ(m_Runner->m_hTimedSections->get_Item(0)->GetStart(), 2.0f);
    EXPECT_EQ(m_Runner->m_hTimedSections->get_Item(0)->GetEnd(), 180.0f * 0.016666668f);
}

TEST_F(TimelineCompile, EffectsNeedARegistryEntryWithItsPrefabAndSegmentsGoTo2DLevelsOnly)
{
    // The registry's effects: 4 with a prefab living 90 frames, 5 without
    // its prefab.
    Ref<DataRegistry> registry = rt::New<DataRegistry>();
    auto define = [&](int32_t id, bool prefab, int32_t frames) {
        Ref<SpawnDefinition> d = rt::New<SpawnDefinition>();
        d->m_iId = id;
        d->m_iStartFrame = frames;
        if (prefab)
            d->m_hPrefab = rt::New<Z::GameObject>(Str("Spark"));
        registry->m_hIndexByKey->set_Item(id, registry->m_hRecords->get_Count());
        registry->m_hRecords->Add(d);
    };
    define(4, true, 90);
    define(5, false, 90);
    Services::m_hRegistry = registry;
    const struct
    {
        int32_t effect;
        bool linked;
        bool compiles;
    } cases[] = {{4, false, true}, {4, true, true}, {5, false, false}, {6, false, false}};
    int32_t id = 1;
    for (const auto& c : cases)
    {
        m_Runner->m_hTimelineEvents->Clear();
        Ref<LevelEvent> e = Event(id++, 19, 120);
        e->Param(0)->m_iValue = 7;
        e->Param(1)->m_iValue = c.effect;
        if (c.linked)
            Link(e, 99);
        ASSERT_EQ(Elements(), c.compiles ? 1 : 0) << c.effect;
        if (!c.compiles)
            continue;
        LevelElement* effect = Element(0);
        EXPECT_EQ(effect->GetMode(), LevelElement::kEffect);
        EXPECT_EQ(effect->m_iValueA, c.effect);
        EXPECT_EQ(effect->m_iValueB, 7);
        EXPECT_EQ(effect->m_fDuration, 90.0f * 0.016666668f);
        EXPECT_EQ(effect->GetActivationTime(), c.linked ? LevelElement::kNever : 2.0f);
    }

    // Segment events make nothing in a 3D level; a 2D level's controller
    // gets them in compile order.
    m_Runner->m_hTimelineEvents->Clear();
    Event(10, 28, 300);
    Event(11, 28, 60);
    Ref<Level2DController> controller = Child(m_Runner->get_gameObject(), "2D")->AddComponent<Level2DController>();
    m_Runner->m_hLevelComponent = controller;
    EXPECT_EQ(Elements(), 0);
    EXPECT_EQ(controller->m_hSpawnRecords->get_Count(), 0);
    m_Runner->m_b2DLevel = true;
    EXPECT_EQ(Elements(), 0);
    ASSERT_EQ(controller->m_hSpawnRecords->get_Count(), 2);
    EXPECT_EQ(controller->m_hSpawnRecords->get_Item(0)->m_fHitTime, FrameTime::ToSeconds(60));
    EXPECT_EQ(controller->m_hSpawnRecords->get_Item(1)->m_fHitTime, FrameTime::ToSeconds(300));
}

TEST_F(TimelineCompile, OverlaysPadTheirParametersMarkTheirSectionAndCarryTheirValues)
{
    // Two authored parameters only: padded to seven defaults, p3.f (0)
    // becomes 1, no names, no size flag, the first screen point for all
    // three, and an end mark 90 frames on.
    Ref<LevelEvent> bare = rt::New<LevelEvent>(1, 15, 60, 2);
    m_Runner->m_hTimelineEvents->Add(bare);
    bare->Param(0)->m_iValue = 90;
    bare->Param(1)->m_iValue = 960;
    // All seven: names, the size, both point switches, no end mark.
    Ref<LevelEvent> full = Event(2, 15, 300);
    full->Param(0)->m_iValue = 30;
    full->Param(0)->m_sName = Str("In");
    full->Param(0)->m_bFlag = true;
    full->Param(0)->m_vVector = Z::Vector3(3.0f, 4.0f, 0.0f);
    full->Param(0)->m_fValue = 0.5f;
    full->Param(1)->m_sName = Str("Loop");
    full->Param(1)->m_bFlag = true;
    full->Param(1)->m_fValue = 1.5f;
    full->Param(1)->m_vVector = Z::Vector3(1.0f, 2.0f, 0.0f);
    full->Param(1)->m_iValue = 480;
    full->Param(2)->m_iValue = 270;
    full->Param(2)->m_bFlag = true;
    full->Param(2)->m_fValue = 2.5f;
    full->Param(2)->m_vVector = Z::Vector3(5.0f, 6.0f, 0.0f);
    full->Param(3)->m_sName = Str("Out");
    full->Param(3)->m_bFlag = true;
    full->Param(3)->m_fValue = 0.25f;
    full->Param(3)->m_iValue = 1440;
    full->Param(4)->m_iValue = 540;
    full->Param(4)->m_bFlag = true;
    full->Param(5)->m_bFlag = true;
    full->Param(5)->m_iValue = 192;
    full->Param(6)->m_iValue = 108;
    // Without the main player's slot an overlay makes nothing.
    m_Runner->m_iPlayerMask = 0b100;
    EXPECT_EQ(Elements(), 0);
    EXPECT_EQ(m_Runner->m_hSectionMarks->get_Count(), 0);
    m_Runner->m_iPlayerMask = 0b101;
    ASSERT_EQ(Elements(), 2);

    ASSERT_EQ(bare->m_aParams->get_Count(), 7);
    EXPECT_EQ(bare->Param(3)->m_fValue, 1.0f);
    EXPECT_EQ(full->Param(3)->m_fValue, 0.25f) << "a value of 0.1 or more is kept";
    ASSERT_EQ(m_Runner->m_hSectionMarks->get_Count(), 3);
    const struct
    {
        int32_t frame;
        bool flag;
    } marks[] = {{60, true}, {150, false}, {300, true}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_Runner->m_hSectionMarks->get_Item(i)->m_iFrame, marks[i].frame) << i;
        EXPECT_EQ(m_Runner->m_hSectionMarks->get_Item(i)->m_bFlag, marks[i].flag) << i;
    }

    auto hash = [](const char* name) { return Z::Animator::StringToHash(Str(name).Get()); };
    auto same = [](Z::Vector2 a, Z::Vector2 b) { return a.x == b.x && a.y == b.y; };
    LevelElement* a = Element(0);
    EXPECT_EQ(a->GetMode(), LevelElement::kOverlay);
    EXPECT_EQ(a->GetActivationTime(), 60.0f * 0.016666668f);
    EXPECT_EQ(a->m_fDuration, 90.0f * 0.016666668f);
    ElementOverlay* oa = a->m_hOverlay.Get();
    ASSERT_NE(oa, nullptr);
    for (int32_t state : {oa->m_iStateA, oa->m_iStateB, oa->m_iStateC, oa->m_iStateD})
        EXPECT_EQ(state, -1);
    EXPECT_TRUE(same(oa->m_vSize, Z::Vector2(6.0f, 16.0f)));
    EXPECT_EQ(oa->m_fValueB, 1.0f);
    const Z::Vector2 first(960.0f / 1920.0f, 0.0f);
    EXPECT_TRUE(same(oa->m_vScreenA, first));
    EXPECT_TRUE(same(oa->m_vScreenB, first));
    EXPECT_TRUE(same(oa->m_vScreenC, first));

    LevelElement* b = Element(1);
    EXPECT_EQ(b->GetActivationTime(), 300.0f * 0.016666668f);
    EXPECT_EQ(b->m_fDuration, 30.0f * 0.016666668f);
    ElementOverlay* ob = b->m_hOverlay.Get();
    ASSERT_NE(ob, nullptr);
    EXPECT_EQ(ob->m_iStateA, hash("Loop"));
    EXPECT_EQ(ob->m_iStateB, hash("In"));
    EXPECT_EQ(ob->m_iStateC, -1);
    EXPECT_EQ(ob->m_iStateD, hash("Out"));
    EXPECT_TRUE(ob->m_bFlagA);
    EXPECT_TRUE(ob->m_bFlagB);
    EXPECT_EQ(ob->m_fValueA, 0.5f);
    EXPECT_EQ(ob->m_fValueB, 0.25f);
    EXPECT_EQ(ob->m_fValueC, 1.5f);
    EXPECT_EQ(ob->m_fValueD, 2.5f);
    EXPECT_TRUE(same(ob->m_vSize, Z::Vector2(3.0f, 4.0f)));
    EXPECT_TRUE(same(ob->m_vPointA, Z::Vector2(1.0f, 2.0f)));
    EXPECT_TRUE(same(ob->m_vPointB, Z::Vector2(5.0f, 6.0f)));
    EXPECT_TRUE(same(ob->m_vScreenA, Z::Vector2(480.0f / 1920.0f, 270.0f / 1080.0f)));
    EXPECT_TRUE(same(ob->m_vScreenB, Z::Vector2(192.0f / 1920.0f, 108.0f / 1080.0f))) << "the third point";
    EXPECT_TRUE(same(ob->m_vScreenC, Z::Vector2(1440.0f / 1920.0f, 540.0f / 1080.0f))) << "the second point";
}

// The elements' actions on the scene and the controlled player, stepped
// as the runner steps them: the early pass, then the late pass.
TEST_F(TimelineCompile, SwitchesLateralMovesAndSoundsActOnTheSceneAndThePlayer)
{
    Ref<Z::GameObject> root = rt::New<Z::GameObject>(Str("Scene"));
    Ref<Z::GameObject> shown = Child(root, "Shown"), hidden = Child(root, "Hidden"), anchor = Child(root, "Anchor");
    shown->SetActive(false);
    Ref<LevelEvent> on = Event(1, 11, 60);
    on->Param(0)->m_hObject = shown;
    on->Param(0)->m_bFlag = true;
    Event(2, 11, 60)->Param(0)->m_hObject = hidden->get_transform();  // switched off; a component names its object
    Event(3, 11, 60);                                                  // no object: nothing
    // A move that is over by the first frame that reaches it puts the
    // player there at once; one still in its window eases over what is left.
    Ref<LevelEvent> past = Event(4, 6, 30);
    past->Param(0)->m_fValue = 0.75f;
    past->Param(0)->m_iValue = 10;
    Ref<LevelEvent> open = Event(5, 6, 90);
    open->Param(0)->m_fValue = 1.5f;
    open->Param(0)->m_iValue = 60;
    // Sounds by anchor: nothing to follow, the controlled player, the
    // player after slot 0 (slot 1, outside the level's mask: none), the one
    // after slot 1 (slot 2, in it), an object, and no object (none); then
    // an anchor of no kind (an element that does nothing) and sound 0 (none).
    const struct
    {
        int32_t anchor, player, lengthFrames, sound;
        bool object;
    } sounds[] = {{0, -1, 0, 7, true}, {1, 0, 30, 7, true}, {2, 0, 0, 7, true}, {2, 1, 0, 7, true},
                  {3, -1, 12, 7, true}, {3, -1, 12, 7, false}, {5, -1, 0, 7, true}, {0, -1, 0, 0, true}};
    int32_t id = 10;
    for (const auto& c : sounds)
    {
        Ref<LevelEvent> e = Event(id++, 12, 300);
        e->Param(0)->m_iValue = c.sound;
        if (c.object)
            e->Param(0)->m_hObject = anchor;
        e->Param(1)->m_iValue = c.anchor;
        e->Param(2)->m_iValue = c.player;
        e->m_hSoundCue->m_iLengthFrames = c.lengthFrames;
    }
    Ref<Character> player = rt::New<StepRecordingCharacter>();
    // Lateral bounds wide enough for the moves: set offsets are clamped to them.
    player->m_vBounds = Z::Vector4(-3.0f, 3.0f, 0.0f, 4.0f);
    m_Session->SetPlayer(player, false);
    // A factory whose sound channels are not made: this world defines no
    // sounds.
    Ref<ObjectFactory> previousFactory = Services::m_hObjectFactory;
    Services::m_hObjectFactory = static_cast<ObjectFactory*>(rt::NewObject(rt::ClassOf<ObjectFactory>()));

    ASSERT_EQ(Elements(), 2 + 2 + 4 + 1);
    Services::m_hObjectFactory = previousFactory;
    EXPECT_EQ(Element(8)->GetMode(), LevelElement::kNoMode);
    // Frame order: the moves (0.5 s and 1.5 s), the switches (1 s), the sounds.
    EXPECT_EQ(Element(0)->GetMode(), 7);
    EXPECT_EQ(Element(1)->GetMode(), 23);
    EXPECT_EQ(Element(2)->GetMode(), 23);
    EXPECT_EQ(Element(3)->GetMode(), 7);
    const int32_t targets[] = {-1, 0, 2, -1};
    const float lengths[] = {0.0f, 30 * 0.016666668f, 0.0f, 12 * 0.016666668f};
    for (int32_t i = 0; i < 4; ++i)
    {
        LevelElement* sound = Element(4 + i);
        EXPECT_EQ(sound->GetMode(), 21) << i;
        EXPECT_TRUE(sound->IsLatePass()) << i;
        EXPECT_EQ(sound->m_iSoundId, 7) << i;
        EXPECT_EQ(sound->m_iTargetIndex, targets[i]) << i;
        EXPECT_EQ(sound->m_hSoundAnchor.Get(), i == 3 ? anchor->get_transform().Get() : nullptr) << i;
        // Without a length of its own the cue lasts the clip's, and no
        // sound is defined, so such a sound never plays.
        EXPECT_EQ(sound->m_fDuration, lengths[i]) << i;
    }

    auto frame = [&](float t) {
        for (int32_t i = 0; i < m_Runner->m_hElements->get_Length(); ++i)
            Element(i)->StepEarly(t);
        for (int32_t i = 0; i < m_Runner->m_hElements->get_Length(); ++i)
            Element(i)->StepLate(false, t);
    };
    frame(0.9f);
    EXPECT_FALSE(shown->get_activeSelf());
    EXPECT_TRUE(hidden->get_activeSelf());
    EXPECT_EQ(player->GetLateralOffset(false), 0.75f) << "the first move was over before this frame";
    EXPECT_FALSE(player->m_bShifting);
    frame(1.0f);
    EXPECT_TRUE(shown->get_activeSelf());
    EXPECT_FALSE(hidden->get_activeSelf());
    frame(1.6f);
    EXPECT_TRUE(player->m_bShifting);
    EXPECT_EQ(player->m_fShiftFrom, 0.75f);
    EXPECT_EQ(player->m_fShiftTo, 1.5f);
    EXPECT_NEAR(player->m_fShiftDuration, 1.0f - (1.6f - 1.5f), 1e-5f);
    // A seek back before the switches leaves the objects as they are; one
    // onto their frame puts them in their state at once, before the apply.
    shown->SetActive(false);
    for (int32_t i = 0; i < m_Runner->m_hElements->get_Length(); ++i)
        Element(i)->SeekTo(0.5f);
    EXPECT_FALSE(shown->get_activeSelf());
    for (int32_t i = 0; i < m_Runner->m_hElements->get_Length(); ++i)
        Element(i)->SeekTo(1.0f);
    EXPECT_TRUE(shown->get_activeSelf());
    EXPECT_FALSE(hidden->get_activeSelf());
}

typedef LevelRunnerSetup LevelRunnerLateStep;

TEST_F(LevelRunnerLateStep, TheCountdownIsSilentAndHandsTheLevelOverOnItsLastFrame)
{
    Ref<GameAudioManager> audio = Services::GetAudio();
    Ref<rt::Array<float>> scales = audio->m_hGroupScale;
    const int32_t silenced[] = {0, 1, 8, 9};
    const struct
    {
        int32_t runState;
        bool ownsMusic;
        bool startMode;
    } cases[] = {{2, false, false}, {1, false, true}, {2, true, false}};
    for (const auto& c : cases)
    {
        for (int32_t i = 0; i < scales->get_Length(); ++i)
            scales->data()[i] = 0.5f;
        m_Session->m_iUnregistered = 0;
        m_Session->m_iIdleTicks = 0;
        m_Session->m_bOwnsMusic = c.ownsMusic;
        Ref<LevelRunner> runner = Level();
        runner->Setup();
        Ref<Z::GameObject> root = runner->m_hRoot;
        auto entry = [&](const char* name, bool destroy, bool deactivate) {
            Ref<WarmUpEntry> e = rt::New<WarmUpEntry>();
            e->m_bDestroy = destroy;
            e->m_bDeactivate = deactivate;
            e->m_hObject = Child(root, name);
            runner->m_hWarmUp->Add(e);
            return e->m_hObject;
        };
        entry("Gone", true, false);
        Ref<Z::GameObject> off = entry("Off", false, true);
        Ref<Z::GameObject> kept = entry("Kept", false, false);
        runner->m_hIntroObject = Child(root, "Intro");
        runner->m_iRunState = c.runState;
        runner->m_iStartMode = c.startMode;
        for (int32_t frame = 1; frame <= c.runState; ++frame)
        {
            runner->LateUpdate();
            const bool last = frame == c.runState;
            EXPECT_EQ(m_Session->m_iUnregistered, last ? 1 : 0) << c.runState << " frame " << frame;
            EXPECT_EQ(runner->m_hWarmUp->get_Count(), last ? 0 : 3);
            for (int32_t group : silenced)
                EXPECT_EQ(scales->data()[group], c.ownsMusic ? 0.5f : 0.0f) << "group " << group;
            EXPECT_EQ(scales->data()[2], 0.5f);
        }
        EXPECT_FALSE(off->get_activeSelf());
        EXPECT_TRUE(kept->get_activeSelf());
        EXPECT_TRUE(runner->m_hIntroObject == nullptr);
        EXPECT_EQ(runner->get_enabled(), !c.startMode);
        EXPECT_EQ(root->get_activeSelf(), !c.startMode);
        EXPECT_EQ(m_Session->m_iIdleTicks, 0) << "the countdown frames are not idle ticks";
        // After it, every late step is an idle tick.
        runner->LateUpdate();
        EXPECT_EQ(m_Session->m_iIdleTicks, 1);
        EXPECT_EQ(m_Session->m_iUnregistered, 1);
    }
    // The service made here hands its curves back before the heap check.
    Services::m_hAudio = nullptr;
}

// The runner set up over one cue event of id 4 at 1 s, its fade half a
// second, in a 10 s timeline.
static void SetUpWithOneCue(Ref<LevelRunner> runner)
{
    Ref<LevelEvent> event = rt::New<LevelEvent>(1, 2, 60, 2);
    event->Param(0)->m_iValue = 4;
    event->Param(1)->m_iValue = 30;  // a fade of half a second
    runner->m_hTimelineEvents->Add(event);
    runner->m_iTimelineFrames = 600;
    runner->Setup();
}

// An event linked to a timed action stands satisfied only while the
// session opens its level's cues and that action stands completed (its
// cue fired and its fade running), not merely once completed; a link to
// no action always does, one to an action the level lacks never.
TEST_F(LevelRunnerLateStep, AnActionLinkIsSatisfiedWhileItsActionStandsCompletedInASessionThatOpensCues)
{
    Ref<LevelRunner> runner = Level();
    SetUpWithOneCue(runner);
    m_Session->m_hRunner = runner;
    ASSERT_EQ(runner->m_hCues->get_Length(), 1);
    LevelCue* cue = runner->m_hCues->data()[0].Get();
    Ref<ActionLink> link = rt::New<ActionLink>(), none = rt::New<ActionLink>(), missing = rt::New<ActionLink>();
    link->m_iActionId = 4;
    missing->m_iActionId = 9;
    m_Session->m_bCuesEnabled = true;
    EXPECT_TRUE(none->IsSatisfied(m_Session));
    EXPECT_FALSE(link->IsSatisfied(m_Session)) << "not yet completed";
    runner->FireCue(4, false);
    runner->FireCue(9, false);
    EXPECT_TRUE(link->IsSatisfied(m_Session));
    EXPECT_FALSE(missing->IsSatisfied(m_Session));
    EXPECT_TRUE(m_Session->IsActionDone(4, false));
    m_Session->m_bCuesEnabled = false;
    EXPECT_FALSE(link->IsSatisfied(m_Session)) << "the session keeps its cues closed";
    EXPECT_FALSE(m_Session->IsActionDone(4, false));
    m_Session->m_bCuesEnabled = true;
    cue->m_iLastFrame = -1;  // the next rendered frame
    cue->Update(0.6f, 0.0f);
    EXPECT_FALSE(link->IsSatisfied(m_Session)) << "completed earlier, no longer standing";
    EXPECT_TRUE(m_Session->IsActionDone(4, false)) << "not strict: completed once";
    EXPECT_FALSE(runner->IsActionDone(9, false));
    m_Session->m_hRunner = nullptr;
}

TEST_F(LevelRunnerLateStep, CueAccessRailSegmentsAndSlotKeys)
{
    Ref<LevelRunner> runner = Level();
    m_Session->m_bOwnsMusic = true;
    SetUpWithOneCue(runner);
    ASSERT_EQ(runner->m_hCues->get_Length(), 1);
    LevelCue* cue = runner->m_hCues->data()[0].Get();
    runner->FireCue(9, false);
    EXPECT_EQ(runner->GetCueCount(9), 0);
    EXPECT_FALSE(runner->IsCueActive(9, false));
    runner->FireCue(4, true);
    EXPECT_EQ(runner->GetCueCount(4), 0) << "idle: only-while-fading does not fire";
    runner->FireCue(4, false);
    EXPECT_EQ(runner->GetCueCount(4), 1);
    EXPECT_TRUE(runner->IsCueActive(4, true));
    runner->FireCue(4, true);
    EXPECT_EQ(runner->GetCueCount(4), 2);
    cue->m_iLastFrame = -1;  // the next rendered frame
    cue->Update(0.6f, 0.0f);
    EXPECT_FALSE(runner->IsCueActive(4, true)) << "fired earlier, the fade over";
    EXPECT_TRUE(runner->IsCueActive(4, false));
    runner->ResetCue(9);
    runner->ResetCue(4);
    EXPECT_EQ(runner->GetCueCount(4), 0);
    EXPECT_FALSE(runner->IsCueActive(4, false));
    runner->FireCue(4, false);
    runner->ResetAllCues();
    EXPECT_EQ(runner->GetCueCount(4), 0);

    runner->m_hRailSegments->Add(rt::New<RailSegment>(1.0f, 2.0f));
    runner->m_hRailSegments->Add(rt::New<RailSegment>(2.0f, 3.0f));
    EXPECT_TRUE(runner->FindRailSegment(1.0f) == nullptr);
    EXPECT_TRUE(runner->FindRailSegment(3.0f) == nullptr);
    EXPECT_TRUE(runner->FindRailSegment(2.0f) == nullptr) << "the end of one and the start of the next";
    EXPECT_EQ(runner->FindRailSegment(2.5f).Get(), runner->m_hRailSegments->get_Item(1).Get());
    EXPECT_EQ(LevelRunner::CompareSlotKeys({1, 2, 3}, {0, 2, 5}), -2);
    EXPECT_EQ(LevelRunner::CompareSlotKeys({4, 2, 3}, {1, 2, 3}), 3);
    EXPECT_EQ(LevelRunner::CompareSlotKeys({0, 1, 9}, {0, 4, 0}), -3);
}

TEST_F(LevelRunnerQueries, TheSlotsCharactersFollowTheirSlotCurvesAfterTheActorsTickThenStepAndStepLateAfterTheFourthPass)
{
    Ref<LevelRunner> runner = Level();
    Ref<Z::GameObject> root = runner->get_transform()->get_root()->get_gameObject();
    Z::Object::DestroyImmediate(SceneUtil::FindChildByName(root, Str(LevelRunner::kLevelDataName), true).Get());
    Child(root, LevelRunner::kLevelDataName)->AddComponent<FrameRecordingActor>();
    m_Session->m_bOwnsMusic = true;
    runner->Setup();
    ASSERT_NE(RunningTimeline(runner).Get(), nullptr);
    runner->m_bPlaying = true;
    // Characters in slots 0, 2 and 3; the mask takes 0 and 2.  Slot 0
    // rides 0 to 1 in 20 s, slot 2 stands at 0.25.
    auto rider = [](int32_t index) {
        Ref<Character> c = rt::New<StepRecordingCharacter>();
        c->m_iIndex = index;
        return c;
    };
    m_Session->SetPlayer(rider(0), false);
    m_Session->SetExtraCharacter(2, rider(2));
    m_Session->SetExtraCharacter(3, rider(3));
    runner->m_iPlayerMask = 0b101;
    runner->m_hSlotCurvesA->data()[0] = Z::AnimationCurve::Linear(0.0f, 0.0f, 20.0f, 1.0f);
    runner->m_hSlotCurvesA->data()[2] = Z::AnimationCurve::Linear(0.0f, 0.25f, 20.0f, 0.25f);
    GameSessionState::ComputeFrameTimes(1.0f, 1.0f, 0.02f, 0.1f, 1.0f, false);
    const std::string dt = std::to_string(GameSessionState::GetDeltaTime());
    // Level time held at 5 s by a pending restart's key 0.
    runner->m_fLevelTime = 5.0f;
    m_Session->OfferRestart(1, 0.0f);
    const std::string t = std::to_string(5.0f);
    const struct
    {
        int32_t trackMode;
        std::vector<std::string> steps;
    } cases[] = {
        {0,
         {"Move 0 00 -1 " + dt + " " + std::to_string(0.25f) + " " + std::to_string(1.0f) + " " + std::to_string(1.0f),
          "Move 2 00 -1 " + dt + " " + std::to_string(0.25f) + " " + std::to_string(1.0f) + " " + std::to_string(1.0f), "Step 0 " + dt + " " + t,
          "Step 2 " + dt + " " + t}},
        // Off the track the characters only step.
        {1, {"Step 0 " + dt + " " + t, "Step 2 " + dt + " " + t}},
    };
    for (const auto& c : cases)
    {
        runner->m_iTrackMode = c.trackMode;
        // Each frame requests the pending restart, so each case offers it
        // anew once the last request has been taken.
        runner->m_fLevelTime = 5.0f;
        m_Session->m_bRestarting = false;
        m_Session->OfferRestart(1, 0.0f);
        g_Calls.clear();
        runner->Update();
        std::vector<std::string> expected = {"TickEarly " + dt + " " + t, "Tick " + dt + " " + t};
        expected.insert(expected.end(), c.steps.begin(), c.steps.end());
        // The masked slots' late steps come after the actors' fourth pass
        // and before their last.
        for (const char* hook : {"TickAfterPlayers", "TickLate", "Late 0", "Late 2", "TickLast"})
            expected.push_back(std::string(hook) + " " + dt + " " + t);
        EXPECT_EQ(g_Calls, expected) << c.trackMode;
    }
    m_Session->ClearPendingRestart();
    m_Session->SetExtraCharacter(2, nullptr);
    m_Session->SetExtraCharacter(3, nullptr);
}

}  // namespace runnersetuptest

ZERUZ_REGISTER(runnersetuptest::SetupRecordingActor)
ZERUZ_REGISTER(runnersetuptest::FrameRecordingActor)
ZERUZ_REGISTER(runnersetuptest::StepRecordingCharacter)
ZERUZ_REGISTER(runnersetuptest::CountingActor)
ZERUZ_REGISTER(runnersetuptest::SetupTestSession)

namespace runnersetuptest
{
// The runner's frames step its elements: level time stays 0 here (the
// timeline Animator has no controller), so what starts at or before 0
// fires on the first frame, once, in its pass, and what starts later waits.
TEST_F(TimelineCompile, TheRunnersFramesFireWhatHasStartedOnceInItsPass)
{
    Event(1, 5, 6)->Param(0)->m_fValue = 0.5f;  // a lead-in from -0.1 s and a hold from 0.1 s
    Event(2, 23, 0)->Param(0)->m_iValue = 30;   // a late-pass timed flag from 0
    Event(3, 6, 120);                           // a lateral move from 2 s
    m_Runner->Setup();
    ASSERT_NE(RunningTimeline(m_Runner).Get(), nullptr);
    ASSERT_EQ(m_Runner->m_hElements->get_Length(), 4);
    m_Runner->m_bPlaying = true;
    GameSessionState::ComputeFrameTimes(1.0f, 1.0f, 1.0f / 60.0f, 0.1f, 1.0f, false);
    auto byKind = [&](int32_t kind) {
        for (int32_t i = 0; i < m_Runner->m_hElements->get_Length(); ++i)
            if (Element(i)->GetMode() == kind)
                return Element(i);
        return static_cast<LevelElement*>(nullptr);
    };
    ASSERT_NE(byKind(5), nullptr);
    ASSERT_NE(byKind(31), nullptr);
    EXPECT_TRUE(byKind(31)->IsLatePass());
    for (int32_t frame = 0; frame < 5; ++frame)
    {
        m_Runner->Update();
        m_Runner->LateUpdate();
    }
    EXPECT_EQ(byKind(5)->GetFireCount(), 1) << "started before the first frame";
    EXPECT_EQ(byKind(31)->GetFireCount(), 1);
    EXPECT_EQ(byKind(6)->GetFireCount(), 0);
    EXPECT_EQ(byKind(7)->GetFireCount(), 0);
}
TEST_F(TimelineCompile, TheRunnersPassesFollowEachElementsStartAsItIsFiredConvertedAndSought)
{
    m_Runner->Setup();
    ASSERT_NE(RunningTimeline(m_Runner).Get(), nullptr);
    m_Runner->m_bPlaying = true;
    GameSessionState::ComputeFrameTimes(1.0f, 1.0f, 1.0f / 60.0f, 0.1f, 1.0f, false);
    // The timeline has no clip, so level time stays 0: the starts move
    // about it.  Mode 0 steps in the early pass, 34 in the late one.
    auto make = [&](Ref<LevelRunner> runner, bool linked, float time, int32_t mode) {
        Ref<LevelElement> e = rt::New<LevelElement>(runner, linked, time);
        e->SetMode(mode);
        return e;
    };
    Ref<LevelElement> released = make(m_Runner, true, 0.0f, 0);
    Ref<LevelElement> converted = make(m_Runner, true, 0.0f, 34);
    Ref<LevelElement> later = make(m_Runner, false, 1.0f, 0);
    Ref<LevelElement> foreign = make(nullptr, false, 0.0f, 34);
    m_Runner->m_hElements = rt::NewArray<Ref<LevelElement>>(4);
    const Ref<LevelElement> all[] = {released, converted, later, foreign};
    for (int32_t i = 0; i < 4; ++i)
        m_Runner->m_hElements->data()[i] = all[i];
    auto frame = [&]() {
        m_Runner->Update();
        m_Runner->LateUpdate();
    };
    auto counts = [&]() {
        std::vector<int32_t> out;
        for (const Ref<LevelElement>& e : all)
            out.push_back(e->GetFireCount());
        return out;
    };
    frame();
    EXPECT_EQ(counts(), (std::vector<int32_t>{0, 0, 0, 1})) << "the manual ones wait; one the runner does not own still runs";
    released->Fire(0.0f);
    converted->Convert(true, 0.0f);
    frame();
    frame();
    EXPECT_EQ(counts(), (std::vector<int32_t>{1, 1, 0, 1})) << "released once; converted into a timed one";
    // A section's firing switches the converted one off; a seek puts it
    // back on its time and the replay's frame fires it again.
    converted->Fire(0.0f);
    frame();
    EXPECT_EQ(converted->GetFireCount(), 1);
    converted->SeekTo(0.0f);
    frame();
    EXPECT_EQ(counts(), (std::vector<int32_t>{1, 2, 0, 1}));

    // A new element array (a new compilation): an element of the old one
    // still holding its index there changes nothing of the new one's.
    Ref<LevelElement> fresh = make(m_Runner, true, 0.0f, 34);
    m_Runner->m_hElements = rt::NewArray<Ref<LevelElement>>(2);
    m_Runner->m_hElements->data()[0] = later;
    m_Runner->m_hElements->data()[1] = fresh;
    frame();
    fresh->Fire(0.0f);
    converted->Fire(0.0f);
    frame();
    EXPECT_EQ(fresh->GetFireCount(), 1);
    EXPECT_EQ(converted->GetFireCount(), 2);
}

// A timed element that has fired leaves the runner's passes until a seek
// re-arms it; one gated by a cue stays in them to see the cue's next
// completion, and a manual one to be released again.
TEST_F(TimelineCompile, SpentElementsLeaveTheRunnersPassesUntilASeek)
{
    m_Runner->Setup();
    ASSERT_NE(RunningTimeline(m_Runner).Get(), nullptr);
    m_Runner->m_bPlaying = true;
    GameSessionState::ComputeFrameTimes(1.0f, 1.0f, 1.0f / 60.0f, 0.1f, 1.0f, false);
    Ref<LevelElement> early = rt::New<LevelElement>(m_Runner, false, 0.0f);
    early->SetMode(0);
    Ref<LevelElement> late = rt::New<LevelElement>(m_Runner, false, 0.0f);
    late->SetMode(34);
    Ref<LevelElement> gated = rt::New<LevelElement>(m_Runner, false, 0.0f);
    gated->SetMode(0);
    Ref<LevelCue> cue = rt::New<LevelCue>(nullptr, 3, Str("gate"), 0.5f, true, 0.0f, 0.0f);
    gated->AttachToCue(cue);
    Ref<LevelElement> manual = rt::New<LevelElement>(m_Runner, true, 0.0f);
    manual->SetMode(0);
    const Ref<LevelElement> all[] = {early, late, gated, manual};
    m_Runner->m_hElements = rt::NewArray<Ref<LevelElement>>(4);
    for (int32_t i = 0; i < 4; ++i)
        m_Runner->m_hElements->data()[i] = all[i];
    auto frame = [&]() {
        m_Runner->Update();
        m_Runner->LateUpdate();
    };
    auto starts = [&]() {
        std::vector<float> out;
        for (int32_t i = 0; i < 4; ++i)
            out.push_back(all[i]->IsLatePass() ? m_Runner->m_hLateStarts->data()[i] : m_Runner->m_hEarlyStarts->data()[i]);
        return out;
    };
    frame();
    const float never = LevelElement::kNever;
    EXPECT_EQ(early->GetFireCount(), 1);
    EXPECT_EQ(late->GetFireCount(), 1);
    EXPECT_EQ(gated->GetFireCount(), 0) << "its cue has not completed";
    EXPECT_EQ(starts(), (std::vector<float>{never, never, 0.0f, never})) << "the manual one waits unreleased";
    // The cue completes: the gated element fires and keeps watching it.
    cue->Trigger();
    frame();
    EXPECT_EQ(gated->GetFireCount(), 1);
    EXPECT_EQ(starts()[2], 0.0f);
    // Released, the manual one runs once and waits again.
    manual->Fire(0.0f);
    frame();
    EXPECT_EQ(manual->GetFireCount(), 1);
    EXPECT_EQ(starts()[3], never);
    for (int32_t i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(early->GetFireCount(), 1);
    EXPECT_EQ(late->GetFireCount(), 1);
    // A seek onto the start re-arms what must run again: a value at its
    // frame waits for the apply, a shown one stays shown and spent.
    for (const Ref<LevelElement>& e : all)
        e->SeekTo(0.0f);
    EXPECT_EQ(starts()[0], never);
    EXPECT_EQ(starts()[1], 0.0f);
    frame();
    EXPECT_EQ(late->GetFireCount(), 2);
    EXPECT_EQ(starts()[1], never);
}

// The runner's two passes over 2,000 of its own elements, all waiting: 600
// frames allocate nothing and fire none; a frame reaching the 41st start
// fires the first 41 once each, the early kind in the early pass and the
// late kind only in the late one, the due starts lying inside one block of
// the scan and across the next.
TEST_F(TimelineCompile, TheRunnersPassesOverWaitingElementsAllocateNothingAndFireOnlyTheDueOnes)
{
    constexpr int32_t count = 2000;
    auto start = [](int32_t i) { return 100.0f + 0.01f * static_cast<float>(i); };
    m_Runner->m_hElements = rt::NewArray<Ref<LevelElement>>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<LevelElement> e = rt::New<LevelElement>(m_Runner, false, start(i));
        e->SetMode(i % 2 == 0 ? 0 : 34);
        m_Runner->m_hElements->data()[i] = e;
    }
    auto fired = [&](int32_t i) { return m_Runner->m_hElements->data()[i]->GetFireCount(); };
    m_Runner->StepElements(false, 0.0f);
    m_Runner->StepElements(true, 0.0f);
    const size_t before = zeruz_test::CollectorAllocatedBytes();
    for (int32_t f = 1; f <= 600; ++f)
    {
        m_Runner->StepElements(false, FrameTime::ToSeconds(f));
        m_Runner->StepElements(true, FrameTime::ToSeconds(f));
    }
    EXPECT_EQ(zeruz_test::CollectorAllocatedBytes(), before);
    for (int32_t i = 0; i < count; ++i)
    {
        ASSERT_EQ(fired(i), 0) << i;
    }

    const float t = start(40);
    m_Runner->StepElements(false, t);
    for (int32_t i = 0; i < count; ++i)
    {
        ASSERT_EQ(fired(i), i <= 40 && i % 2 == 0 ? 1 : 0) << "early pass, element " << i;
    }
    m_Runner->StepElements(true, t);
    m_Runner->StepElements(false, t);
    m_Runner->StepElements(true, t);
    for (int32_t i = 0; i < count; ++i)
    {
        ASSERT_EQ(fired(i), i <= 40 ? 1 : 0) << "both passes twice, element " << i;
    }
}

TEST_F(LevelRunnerSetup, SetUpMakesTheCaptionAndHudSetsAndCaptionEventsBecomeStylesUnderTheRoot)
{
    Ref<LevelRunner> runner = Level();
    m_Session->m_bOwnsMusic = true;
    runner->m_iTimelineFrames = 600;
    // A caption inside the timeline and one past its end.
    for (int32_t frame : {60, 601})
    {
        Ref<LevelEvent> e = rt::New<LevelEvent>(frame, 37, frame, 0);
        e->m_hStyle->m_sText = rt::NewString("Go");
        e->m_hStyle->m_iA = 240;
        e->m_hStyle->m_iB = 48;
        runner->m_hTimelineEvents->Add(e);
    }
    runner->Setup();
    ASSERT_NE(runner->m_hTextLabels, nullptr);
    ASSERT_NE(runner->m_hHudRecords, nullptr);
    EXPECT_EQ(runner->m_hHudRecords->GetItemCount(), 0);
    Ref<List<Ref<Game::TextLabelStyle>>> styles = runner->m_hTextLabels->GetStyles();
    ASSERT_EQ(styles->get_Count(), 1);
    Game::TextLabelStyle* s = styles->get_Item(0).Get();
    EXPECT_EQ(rt::ToUtf8(s->m_text.Get()), "Go");
    EXPECT_EQ(s->m_iStartFrame, 60);
    EXPECT_EQ(s->m_iEndFrame, 300);
    EXPECT_EQ(s->m_iFontSize, 48);
    EXPECT_EQ(s->m_hParent, runner->m_hRoot);
    EXPECT_NE(s->m_hRampTexture, nullptr) << "no ramp of its own: the white texture";

    runner->Release();
    EXPECT_EQ(styles->get_Count(), 0);
}

// The session's own effects from the level's elements, stepped as the
// runner steps them: camera shakes (a negative length ends at the event),
// screen cues by the session's definitions (none found: nothing; no curve:
// 1 s) and session cues, which wait while the session is busy.
// Screen-effect events (kind 30): the effect by number (1-based) or by
// name, lasting the event's frames when it loops and otherwise its speed
// factor (0 read as 1, written back) times the effect's length, a
// beat-synced one's that many parts of a beat; an unknown name or number
// gives no window.  Within the window the session is asked for the effect
// at the point (x widened with the screen when asked) or at player 0's
// point, with the event's values; past it, nothing; a name holding the
// hint marker shows the effects' hint.
TEST_F(TimelineCompile, ScreenEffectsLastTheirLoopOrTheirEffectsLengthAndAreAskedOfTheSession)
{
    Ref<Z::GameObject> tunables = rt::New<Z::GameObject>(Str("Tunables"));
    Ref<RampSetTunables> defs = tunables->AddComponent<RampSetTunables>();
    defs->m_hIndexed = rt::NewArray<Ref<Effect2DDefinition>>(Effect2DSystem::kIndexedCount);
    for (int32_t i = 0; i < Effect2DSystem::kIndexedCount; ++i)
        (*defs->m_hIndexed)[i] = rt::New<Effect2DDefinition>();
    (*defs->m_hIndexed)[6]->m_fPeriod = 2.0f;
    auto named = [&](const char* name, float period, bool beats) {
        Ref<Effect2DDefinition> d = rt::New<Effect2DDefinition>();
        d->m_hName = Str(name);
        d->m_fPeriod = period;
        d->m_bBeatSynced = beats;
        defs->m_hNamed->Add(d);
    };
    named("Burst", 4.0f, true);
    named("ShowHint", 1.0f, false);
    m_Tunables->m_hRampSetTunables = defs;
    m_Runner->m_fBeatLength = 0.5f;
    Ref<HintTracker> previousHints = Services::m_hHints;
    SetupHintHost host;
    Services::m_hHints = rt::New<HintTracker>();
    Services::m_hHints->SetHost(&host);
    Services::m_hHints->m_fPressTime = 0.0f;

    Ref<LevelEvent> numbered = Event(1, 30, 60);
    numbered->Param(0)->m_iValue = 7;
    numbered->Param(0)->m_bFlag = true;  // x widens with the screen
    numbered->Param(0)->m_fValue = 1.5f;
    numbered->Param(1)->m_iValue = 300;
    numbered->Param(1)->m_fValue = 0.75f;
    numbered->Param(2)->m_iValue = -120;
    numbered->Param(3)->m_iValue = 90;
    Ref<LevelEvent> atPlayer = Event(2, 30, 120);
    atPlayer->Param(0)->m_sName = Str("Burst");
    atPlayer->Param(1)->m_iValue = 500;
    atPlayer->Param(2)->m_fValue = 3.0f;
    atPlayer->Param(3)->m_bFlag = true;
    atPlayer->Param(3)->m_fValue = 0.9f;  // ends at once
    Ref<LevelEvent> looping = Event(3, 30, 180);
    looping->Param(0)->m_sName = Str("Burst");
    looping->Param(1)->m_bFlag = true;
    looping->Param(3)->m_iValue = 30;
    Event(4, 30, 180)->Param(0)->m_sName = Str("Missing");
    Event(5, 30, 180)->Param(0)->m_iValue = 40;
    Event(6, 30, 240)->Param(0)->m_sName = Str("ShowHint");

    ASSERT_EQ(Elements(), 6);
    for (int32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(Element(i)->GetMode(), 32) << i;
        EXPECT_TRUE(Element(i)->IsLatePass()) << i;
    }
    EXPECT_EQ(numbered->Param(2)->m_fValue, 1.0f) << "the speed factor 0 is written back as 1";
    EXPECT_EQ(Element(0)->m_hScreenEffect->m_iIndex, 6);
    EXPECT_EQ(Element(0)->m_fDuration, 2.0f) << "once its 2 s length";
    EXPECT_EQ(Element(1)->m_hScreenEffect->m_iIndex, -1);
    EXPECT_FLOAT_EQ(Element(1)->m_fDuration, 3.0f * 0.5f / 4.0f) << "three times a quarter beat";
    EXPECT_TRUE(Element(1)->m_hScreenEffect->m_bEndAtOnce);
    EXPECT_EQ(Element(1)->m_hScreenEffect->m_vPoint, Z::Vector2(0.0f, 0.0f)) << "at the player: no point of its own";
    EXPECT_FLOAT_EQ(Element(2)->m_fDuration, 0.5f) << "a loop lasts its frames";
    EXPECT_EQ(Element(3)->m_fDuration, 0.0f) << "no effect of that name";
    EXPECT_EQ(Element(4)->m_fDuration, 0.0f) << "no effect of that number";
    EXPECT_FALSE(Element(2)->m_hScreenEffect->m_bShowsHint);
    EXPECT_TRUE(Element(5)->m_hScreenEffect->m_bShowsHint);

    auto frame = [&](float t) {
        for (int32_t i = 0; i < m_Runner->m_hElements->get_Length(); ++i)
            Element(i)->StepEarly(t);
        for (int32_t i = 0; i < m_Runner->m_hElements->get_Length(); ++i)
            Element(i)->StepLate(false, t);
    };
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const float previousAspect = metrics->GetAspectFactor();
    metrics->SetAspectFactor(1.25f);
    frame(0.9f);
    EXPECT_TRUE(g_EffectAsks.empty());
    frame(1.2f);
    ASSERT_EQ(g_EffectAsks.size(), 1u);
    const SetupEffectAsk& a = g_EffectAsks[0];
    EXPECT_EQ(a.index, 6);
    EXPECT_FALSE(a.anchored);
    EXPECT_FALSE(a.flag);
    EXPECT_EQ(a.x, 300.0f * 1.25f);
    EXPECT_EQ(a.y, -120.0f);
    EXPECT_EQ(a.timeScale, 1.0f);
    EXPECT_FLOAT_EQ(a.loopLength, 1.5f) << "the event's frames";
    EXPECT_NEAR(a.elapsed, 0.2f, 1e-5f);
    EXPECT_EQ(a.size, 1.5f);
    EXPECT_EQ(a.sizeB, 0.75f);
    frame(2.1f);
    ASSERT_EQ(g_EffectAsks.size(), 2u);
    const SetupEffectAsk& b = g_EffectAsks[1];
    EXPECT_EQ(b.name, "Burst");
    EXPECT_TRUE(b.anchored);
    EXPECT_EQ(b.anchor, Z::Vector2(0.0f, 0.0f)) << "no camera: the player's point is the centre";
    EXPECT_EQ(b.x, 0.0f) << "not widened at the player";
    EXPECT_EQ(b.timeScale, 3.0f);
    // The loop's window has passed when its first frame comes: nothing.
    frame(3.6f);
    EXPECT_EQ(g_EffectAsks.size(), 2u);
    // A seek into its window starts it there (rule C).
    for (int32_t i = 0; i < m_Runner->m_hElements->get_Length(); ++i)
        Element(i)->SeekTo(3.2f);
    EXPECT_FALSE(Element(2)->IsFired());
    EXPECT_TRUE(Element(0)->IsFired()) << "past its window";
    for (int32_t i = 0; i < m_Runner->m_hElements->get_Length(); ++i)
        Element(i)->Apply(true, 3.2f);
    ASSERT_EQ(g_EffectAsks.size(), 3u);
    EXPECT_TRUE(g_EffectAsks[2].flag);
    EXPECT_FLOAT_EQ(g_EffectAsks[2].loopLength, 0.5f);
    EXPECT_NEAR(g_EffectAsks[2].elapsed, 0.2f, 1e-5f);
    EXPECT_TRUE(g_Reports.empty());
    frame(4.0f);
    ASSERT_EQ(g_EffectAsks.size(), 4u);
    EXPECT_EQ(g_EffectAsks[3].name, "ShowHint");
    EXPECT_EQ(g_Reports, std::vector<std::string>{"Hint 5"});
    metrics->SetAspectFactor(previousAspect);
    Services::m_hHints = previousHints;
    m_Tunables->m_hRampSetTunables = nullptr;
}

// HUD events (kind 35) compile to timed HUD items, not elements: each in
// its settings' list (an unknown one in the nearest), standing from its
// frame for its frames, found by its event's id.
TEST_F(TimelineCompile, HudEventsCompileToTimedItemsFoundByTheirId)
{
    Ref<LevelEvent> first = Event(40, 35, 60);
    first->m_hHudSettings->m_iFrames = 30;
    first->m_hHudSettings->m_iItemKind = 2;
    Ref<LevelEvent> second = Event(41, 35, 120);
    second->m_hHudSettings->m_iItemKind = 9;
    second->m_hHudSettings->m_iFrames = -5;
    EXPECT_EQ(Elements(), 0);
    ASSERT_EQ(m_Runner->m_hHudItems->get_Count(), 2);
    Ref<TimedHudItem> a = m_Runner->GetHudItem(40), b = m_Runner->GetHudItem(41);
    ASSERT_NE(a.Get(), nullptr);
    ASSERT_NE(b.Get(), nullptr);
    EXPECT_EQ(m_Runner->GetHudItem(42).Get(), nullptr);
    EXPECT_EQ(a->m_fStart, 1.0f);
    EXPECT_FLOAT_EQ(a->m_fEnd, 1.5f);
    EXPECT_EQ(a->m_iKind, 2);
    EXPECT_EQ(b->m_iKind, 3);
    EXPECT_EQ(b->m_fEnd, b->m_fStart) << "no frames below none";
    EXPECT_EQ(m_Runner->m_hHudRecords->m_hItems->data()[2]->get_Item(0).Get(), a.Get());
    EXPECT_EQ(m_Runner->m_hHudRecords->GetItemCount(), 2);
    m_Runner->m_hHudRecords->Update(0.1f, 1.4f);
    EXPECT_FALSE(a->IsDone());
    m_Runner->m_hHudRecords->Update(0.1f, 1.5f);
    EXPECT_TRUE(a->IsDone());
    EXPECT_FALSE(b->IsDone());
}

TEST_F(TimelineCompile, SessionCueIdsComeFromTheRunnersNamedEntries)
{
    // Two named entries and no timeline Animator at all: the ids are the
    // entries', for names whose curve has keys.
    m_Runner->m_hTimelineAnimator = nullptr;
    m_Runner->m_hTimelineLayers = rt::New<List<Ref<TimelineLayerEntry>>>();
    for (const auto& [name, index] : {std::pair<const char*, int32_t>{"Lyrics", 4}, {"Chorus", 2}, {"Lyrics", 9}})
    {
        Ref<TimelineLayerEntry> entry = rt::New<TimelineLayerEntry>();
        entry->m_sName = Str(name);
        entry->m_iIndex = index;
        m_Runner->m_hTimelineLayers->Add(entry);
    }
    auto keyed = [] {
        Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
        c->AddKey(Z::Keyframe(0.0f, 1.0f));
        return c;
    };
    struct Case
    {
        const char *nameB, *nameC;
        bool keysB, keysC;
        int32_t idA, idB;
    } cases[] = {
        {"Lyrics", "Chorus", true, true, 4, 2},  // the first entry of a name
        {"Chorus", "Missing", true, true, 2, -1},
        {"Lyrics", "Chorus", false, true, -1, 2},  // a keyless curve: no id
        {"", "Chorus", true, true, -1, 2},
    };
    int32_t id = 1;
    for (const Case& c : cases)
    {
        Ref<LevelEvent> cue = Event(id++, 8, 420);
        cue->m_hSessionCue->m_sNameB = Str(c.nameB);
        cue->m_hSessionCue->m_sNameC = Str(c.nameC);
        cue->m_hSessionCue->m_hCurveA = c.keysB ? keyed() : rt::New<Z::AnimationCurve>();
        cue->m_hSessionCue->m_hCurveB = c.keysC ? keyed() : rt::New<Z::AnimationCurve>();
    }
    ASSERT_EQ(Elements(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Element(i)->m_iSessionIdA, cases[i].idA) << i;
        EXPECT_EQ(Element(i)->m_iSessionIdB, cases[i].idB) << i;
    }
}

TEST_F(TimelineCompile, ShakesScreenCuesAndSessionCuesReachTheSession)
{
    Ref<LevelEvent> after = Event(1, 17, 120);  // 0.5 s from 2 s, amplitude 2
    after->Param(0)->m_fValue = 0.5f;
    after->Param(1)->m_fValue = 2.0f;
    Ref<LevelEvent> before = Event(2, 17, 240);  // 1 s up to 4 s, amplitude 3
    before->Param(0)->m_fValue = -1.0f;
    before->Param(1)->m_fValue = 3.0f;
    // Screen cues: definition 1 (no curve), one by a name no definition has,
    // one by name whose curve ends at 0.75 s; points in reference pixels.
    Ref<ScreenWaveLibrary> previousLibrary = GameSessionState::GetWaveLibrary();
    Ref<ScreenWaveLibrary> library = rt::New<Z::GameObject>(Str("Screen Waves"))->AddComponent<ScreenWaveLibrary>();
    Ref<ScreenWavePreset> plainWave = rt::New<ScreenWavePreset>(), burst = rt::New<ScreenWavePreset>();
    burst->m_hName = Str("Burst");
    burst->m_hCurveA = rt::New<Z::AnimationCurve>();
    for (float key : {0.0f, 0.25f, 0.75f})
        burst->m_hCurveA->AddKey(Z::Keyframe(key, 1.0f));
    library->m_hPresets->Add(plainWave);
    library->m_hPresets->Add(burst);
    ASSERT_EQ(GameSessionState::GetWaveLibrary().Get(), library.Get()) << "the library is the session's as it wakes";
    Ref<LevelEvent> numbered = Event(3, 22, 300);
    numbered->Param(0)->m_iValue = 1;
    numbered->Param(1)->m_iValue = 480;
    numbered->Param(2)->m_iValue = -270;
    Ref<LevelEvent> missing = Event(4, 22, 300);
    missing->Param(0)->m_sName = Str("Missing");
    Ref<LevelEvent> named = Event(5, 22, 360);
    named->Param(0)->m_sName = Str("Burst");
    named->Param(0)->m_bFlag = true;  // in viewport units already
    named->Param(1)->m_iValue = 960;
    // A session cue at 7 s while the session is busy for two frames.
    Ref<LevelEvent> cue = Event(6, 8, 420);
    cue->m_hSessionCue->m_iFrames = 90;

    ASSERT_EQ(Elements(), 6);
    LevelElement* shakeAfter = Element(0);
    LevelElement* shakeBefore = Element(1);
    EXPECT_EQ(shakeAfter->GetMode(), LevelElement::kCameraShake);
    EXPECT_FALSE(shakeAfter->m_bShakeReverse);
    EXPECT_EQ(shakeAfter->GetActivationTime(), 2.0f);
    EXPECT_EQ(shakeAfter->m_fDuration, 0.5f);
    EXPECT_TRUE(shakeBefore->m_bShakeReverse);
    EXPECT_EQ(shakeBefore->GetActivationTime(), 240 * 0.016666668f - 1.0f) << "it ends at the event";
    EXPECT_EQ(shakeBefore->m_fDuration, 1.0f);
    EXPECT_EQ(Element(2)->GetMode(), 29);
    EXPECT_EQ(Element(2)->m_iScreenCueIndex, 0);
    EXPECT_EQ(Element(2)->m_fDuration, 1.0f) << "no curve: 1 s";
    EXPECT_EQ(Element(2)->m_fScreenX, 480.0f / 1920.0f + 0.5f);
    EXPECT_EQ(Element(2)->m_fScreenY, -270.0f / 1080.0f + 0.5f);
    EXPECT_EQ(Element(3)->m_iScreenCueIndex, -1);
    EXPECT_EQ(Element(3)->m_fDuration, 0.0f) << "no definition of that name";
    EXPECT_EQ(Element(4)->m_fDuration, 0.75f) << "its curve's last key";
    EXPECT_EQ(Element(5)->GetMode(), 11);
    const float cueStart = 420 * 0.016666668f;
    EXPECT_EQ(Element(5)->GetActivationTime(), cueStart);
    EXPECT_EQ(Element(5)->m_iSessionIdA, -1) << "no curve: no id";

    auto frame = [&](float t) {
        for (int32_t i = 0; i < m_Runner->m_hElements->get_Length(); ++i)
            Element(i)->StepEarly(t);
        for (int32_t i = 0; i < m_Runner->m_hElements->get_Length(); ++i)
            Element(i)->StepLate(false, t);
    };
    auto shake = [&](int32_t i) { return m_Session->m_hCameraShakes->get_Item(i).Get(); };
    // The early shake's first frame: 2 s, then 0.2 s into it (none more).
    frame(1.9f);
    EXPECT_EQ(m_Session->GetCameraShakeCount(), 0);
    frame(2.2f);
    ASSERT_EQ(m_Session->GetCameraShakeCount(), 1);
    EXPECT_FALSE(shake(0)->reverse);
    EXPECT_EQ(shake(0)->amplitude, 2.0f);
    EXPECT_NEAR(shake(0)->duration, 0.5f - 0.2f, 1e-6f) << "what is left of its window";
    frame(2.3f);
    EXPECT_EQ(m_Session->GetCameraShakeCount(), 1);
    // The reverse one starts a second before its event and grows into it.
    frame(3.0f);
    ASSERT_EQ(m_Session->GetCameraShakeCount(), 2);
    EXPECT_TRUE(shake(1)->reverse);
    EXPECT_EQ(shake(1)->amplitude, 3.0f);
    EXPECT_NEAR(shake(1)->duration, 4.0f - 3.0f, 1e-5f);

    // Screen cues 0.1 s into their windows: the numbered one at its point, narrowed to this
    // screen's aspect about the centre; the unnamed one shows nothing.
    // A screen a quarter narrower than the reference one.
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const float previousAspect = metrics->GetAspectFactor();
    const float aspect = 0.75f;
    metrics->SetAspectFactor(aspect);
    frame(5.1f);
    metrics->SetAspectFactor(previousAspect);
    int32_t shown = 0;
    for (int32_t i = 0; i < 4; ++i)
    {
        ScreenWaveSlot* slot = m_Session->GetScreenWaveSlot(i).Get();
        if (slot->tag == -1)
            continue;
        ++shown;
        EXPECT_EQ(slot->targetSlot, -1);
        EXPECT_FLOAT_EQ(slot->screenPosition.x, (480.0f / 1920.0f) / aspect + 0.5f);
        EXPECT_FLOAT_EQ(slot->screenPosition.y, 0.25f);
    }
    EXPECT_EQ(shown, 1);
    frame(6.1f);
    shown = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (ScreenWaveSlot* slot = m_Session->GetScreenWaveSlot(i).Get(); slot->curveAZ == burst->m_hCurveA)
        {
            ++shown;
            EXPECT_FLOAT_EQ(slot->screenPosition.x, 960.0f / 1920.0f + 0.5f) << "in viewport units: kept";
        }
    EXPECT_EQ(shown, 1);

    // The session cue waits out two busy frames, then runs once with the
    // frames it is late by.
    m_Session->m_iBusyAnswers = 2;
    frame(cueStart);
    frame(cueStart + 1.0f / 60.0f);
    EXPECT_EQ(m_Session->m_iCueRuns, 0);
    EXPECT_EQ(Element(5)->GetFireCount(), 0);
    frame(cueStart + 2.0f / 60.0f);
    frame(cueStart + 3.0f / 60.0f);
    EXPECT_EQ(m_Session->m_iCueRuns, 1);
    EXPECT_EQ(m_Session->m_iCueFrames, 2);
    EXPECT_EQ(m_Session->m_iCueIdA, -1);
    EXPECT_EQ(m_Session->m_iCueIdB, -1);
    EXPECT_EQ(Element(5)->GetFireCount(), 1);
    // A seek inside the cue's 1.5 s leaves it to run again; past it, fired.
    Element(5)->SeekTo(8.0f);
    EXPECT_FALSE(Element(5)->IsFired());
    Element(5)->SeekTo(8.6f);
    EXPECT_TRUE(Element(5)->IsFired());
    GameSessionState::SetWaveLibrary(previousLibrary);
}

TEST_F(TimelineCompile, SignalsHitsAudioListsMixerRampsAndMeshSequencesReachTheirServices)
{
    Event(1, 24, 60);  // the session's signal at 1 s
    Ref<LevelEvent> byValue = Event(2, 23, 60);  // a hit of 30 frames' worth
    byValue->Param(0)->m_iValue = 30;
    byValue->Param(0)->m_bFlag = true;
    Event(3, 23, 60);  // a hit without a value
    Ref<LevelEvent> list = Event(4, 21, 120);
    for (int32_t v : {3, 1, 4})
        list->m_aInts->Add(v);
    Ref<LevelEvent> ramp = Event(5, 34, 120);  // group 2 to 1 over 0.5 s
    ramp->Param(0)->m_iValue = 2;
    ramp->Param(1)->m_iValue = 1;
    ramp->Param(0)->m_fValue = 0.5f;
    // Two mesh sequences of 60 frames over three meshes from 3 s: one
    // first stepped inside its window, one only after it.
    auto sequence = [&](int32_t id, Ref<Z::Mesh> base, Ref<List<Ref<Z::Mesh>>> meshes) {
        Ref<Z::MeshFilter> filter = rt::New<Z::GameObject>(Str("Sequenced"))->AddComponent<Z::MeshFilter>();
        filter->set_sharedMesh(base);
        Ref<LevelEvent> e = Event(id, 31, 180);
        e->m_hMeshSequence->m_hObject = filter->get_gameObject();
        e->m_hMeshSequence->m_iFrames = 60;
        e->m_hMeshSequence->m_hBaseMesh = base;
        for (int32_t i = 0; i < meshes->get_Count(); ++i)
            e->m_hMeshSequence->m_aMeshes->Add(meshes->get_Item(i));
        return filter;
    };
    Ref<List<Ref<Z::Mesh>>> meshes = rt::New<List<Ref<Z::Mesh>>>();
    for (int32_t i = 0; i < 3; ++i)
        meshes->Add(rt::New<Z::Mesh>());
    Ref<Z::Mesh> base = rt::New<Z::Mesh>();
    Ref<Z::MeshFilter> early = sequence(6, base, meshes);
    Ref<Z::MeshFilter> late = sequence(7, base, meshes);
    ASSERT_EQ(Elements(), 7);
    // By frame, then the kinds' priorities: hits before the signal, the
    // group ramp before the list.
    const int32_t modes[] = {31, 31, 30, 18, 14, 33, 33};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(Element(i)->GetMode(), modes[i]) << i;
    EXPECT_EQ(Element(5)->m_fDuration, 60 * 0.016666668f);

    auto early_pass = [&](int32_t i, float t) { Element(i)->StepEarly(t); };
    auto late_pass = [&](int32_t i, float t) { Element(i)->StepLate(false, t); };
    auto frame = [&](float t, std::initializer_list<int32_t> which) {
        for (int32_t i : which)
            early_pass(i, t);
        for (int32_t i : which)
            late_pass(i, t);
    };
    frame(0.99f, {0, 1, 2});
    EXPECT_TRUE(g_Reports.empty());
    frame(1.0f, {0, 1, 2});
    frame(1.5f, {0, 1, 2});
    const std::vector<std::string> reports = {"DamageByValue 1 " + std::to_string(30 * 0.016666668f), "Damage 0 0", "Signal"};
    EXPECT_EQ(g_Reports, reports) << "each once, in array order";

    // The audio service's list becomes the event's; the group ramp is
    // queued from the element's start over its length.
    m_hAudio->SetSoundSequence(rt::NewArray<int32_t>(5));
    frame(2.1f, {3, 4});
    ASSERT_EQ(m_hAudio->GetSoundSequenceCount(), 3);
    const int32_t listed[] = {3, 1, 4};
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(m_hAudio->GetSoundSequenceItem(i), listed[i]);
    ASSERT_EQ(m_Runner->m_hAudioRamps->Count(), 1);
    AudioRamp* a = m_Runner->m_hAudioRamps->get_Item(0).Get();
    EXPECT_EQ(a->groupId, 2);
    EXPECT_EQ(a->targetValue, 1.0f);
    EXPECT_EQ(a->startTime, 120 * 0.016666668f);
    EXPECT_EQ(a->duration, 0.5f);

    // Inside its window the sequence is queued with the time into it; a
    // first frame past the window shows the last mesh at once.
    frame(3.25f, {5});
    ASSERT_EQ(m_Runner->m_hMeshSequences->Count(), 1);
    MeshSequence* q = m_Runner->m_hMeshSequences->get_Item(0).Get();
    EXPECT_NEAR(q->elapsed, 3.25f - 180 * 0.016666668f, 1e-6f);
    EXPECT_EQ(q->duration, 1.0f * 60 * 0.016666668f);
    EXPECT_EQ(q->meshFilter, early);
    EXPECT_EQ(late->get_sharedMesh(), base);
    frame(4.5f, {6});
    EXPECT_EQ(m_Runner->m_hMeshSequences->Count(), 1) << "nothing queued past the window";
    EXPECT_EQ(late->get_sharedMesh(), meshes->get_Item(2));
    // A seek puts the base mesh back, fired or not, and leaves both to
    // fire again in the apply that follows.
    Element(6)->SeekTo(4.5f);
    EXPECT_EQ(late->get_sharedMesh(), base);
    EXPECT_FALSE(Element(6)->IsFired());
    Element(6)->Apply(true, 4.5f);
    EXPECT_EQ(late->get_sharedMesh(), meshes->get_Item(2));
    // The signal is not kept fired by a seek either; the hit is by its frame.
    Element(2)->SeekTo(2.0f);
    EXPECT_FALSE(Element(2)->IsFired());
    Element(0)->SeekTo(1.0f);
    EXPECT_FALSE(Element(0)->IsFired()) << "a seek onto its frame waits for the apply";
    Element(0)->SeekTo(2.0f);
    EXPECT_TRUE(Element(0)->IsFired());
}

TEST_F(TimelineCompile, TimedCuesRunOverTheHoldLengthAndASeekInsideTheWindowRunsThemAgain)
{
    // The game's hold record gives every timed cue a window of 0.5 s.
    Ref<HoldTunables> hold = rt::New<Z::GameObject>(Str("Elements"))->AddComponent<HoldTunables>();
    hold->m_fDuration = 0.5f;
    m_Tunables->m_hHoldTunables = hold;
    Event(1, 25, 60)->Param(0)->m_bFlag = true;  // at 1 s
    Event(2, 25, 120);  // at 2 s, first stepped past its window
    Ref<LevelEvent> held = Event(3, 25, 240);  // held by a trigger that never fires
    Link(held, 99);
    ASSERT_EQ(Elements(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Element(i)->GetMode(), 15) << i;
        EXPECT_EQ(Element(i)->m_fDuration, 0.5f) << i;
        EXPECT_FALSE(Element(i)->IsLatePass()) << i;
    }
    EXPECT_EQ(Element(0)->GetActivationTime(), 60 * 0.016666668f);
    EXPECT_EQ(Element(2)->GetActivationTime(), LevelElement::kNever);

    auto frame = [&](float t) {
        for (int32_t i = 0; i < 3; ++i)
            Element(i)->StepEarly(t);
        for (int32_t i = 0; i < 3; ++i)
            Element(i)->StepLate(false, t);
    };
    frame(0.99f);
    EXPECT_TRUE(g_Reports.empty());
    frame(1.25f);
    frame(1.3f);
    frame(2.75f);
    frame(5.0f);
    const float at = 1.25f - 60 * 0.016666668f;
    std::vector<std::string> expected = {"TimedCue 1 " + std::to_string(at)};
    EXPECT_EQ(g_Reports, expected) << "once, with the time into its window; nothing past it";
    EXPECT_TRUE(Element(1)->IsFired());

    // A seek inside the window leaves it waiting, so the apply runs it
    // again from the seek point; one past the window keeps it fired.
    g_Reports.clear();
    Element(0)->SeekTo(1.25f);
    EXPECT_FALSE(Element(0)->IsFired());
    Element(0)->Apply(true, 1.25f);
    Element(0)->SeekTo(1.6f);
    EXPECT_TRUE(Element(0)->IsFired());
    Element(0)->Apply(true, 1.6f);
    EXPECT_EQ(g_Reports, expected);

    // Without the record a timed cue has no window and never runs.
    m_Tunables->m_hHoldTunables = nullptr;
    Ref<LevelElement> bare = rt::New<LevelElement>(m_Runner, false, 0.0f);
    bare->SetUpTimedCue(true);
    EXPECT_EQ(bare->m_fDuration, 0.0f);
    bare->StepEarly(0.0f);
    EXPECT_TRUE(bare->IsFired());
    EXPECT_EQ(g_Reports, expected);
}

TEST_F(TimelineCompile, SpawnsFollowTheirAnchorAndActionLinksGateTheirElements)
{
    m_Runner->m_hAnchorA = rt::New<Z::GameObject>(Str("Anchor"));
    Ref<Z::GameObject> prefab = rt::New<Z::GameObject>(Str("Crate"));
    Ref<Z::Transform> post = rt::New<Z::GameObject>(Str("Post"))->get_transform();
    post->set_position(Z::Vector3(5.0f, 0.0f, 0.0f));
    post->set_rotation(Z::Quaternion::AngleAxis(90.0f, Z::Vector3(0.0f, 1.0f, 0.0f)));
    struct Case
    {
        int32_t anchor;
        int32_t slotAfter;  // the third value: the player one past it
        bool atPoint;
        int32_t mode;       // -1: not compiled
    } cases[] = {{2, 0, false, 26}, {3, 0, true, 26}, {0, 0, false, 25}, {1, 1, false, 25}, {1, 0, false, -1}, {4, 0, false, LevelElement::kNoMode}};
    int32_t id = 1;
    for (const Case& c : cases)
    {
        Ref<LevelEvent> e = Event(id, 3, 60 * id);
        ++id;
        e->Param(0)->m_hObject = prefab;
        e->Param(0)->m_iValue = c.anchor;
        e->Param(0)->m_bFlag = c.atPoint;
        e->Param(0)->m_vVector = Z::Vector3(0.0f, 1.0f, 2.0f);
        e->Param(1)->m_iValue = 40 + id;
        e->Param(1)->m_hObject = post->get_gameObject();
        e->Param(2)->m_iValue = c.slotAfter;
    }
    // A cue at 8 s and an object's spawn waiting on its action.
    Ref<LevelEvent> cue = Event(20, 13, 480);
    cue->Param(0)->m_iValue = 77;
    Ref<LevelEvent> gated = Event(21, 3, 60);
    gated->Param(0)->m_hObject = prefab;
    gated->Param(0)->m_iValue = 2;
    gated->m_hActionLink->m_bEnabled = true;
    gated->m_hActionLink->m_iActionId = 77;
    // The mask 0b101 has slot 2 but not slot 1: of the two other-player
    // cases only the one past slot 1 compiles.  The cue's own prompt
    // (its timed action) compiles first.
    ASSERT_EQ(Elements(), 7);
    std::vector<int32_t> modes;
    for (int32_t i = 0; i < 7; ++i)
        modes.push_back(Element(i)->GetMode());
    EXPECT_EQ(modes, (std::vector<int32_t>{LevelElement::kPrompt, 26, 26, 26, 25, 25, LevelElement::kNoMode})) << "the gated one second on its frame, by authored order";
    EXPECT_EQ(Element(2)->m_hCue, m_Runner->m_hCues->data()[0]) << "the action's cue gates it";
    EXPECT_EQ(Element(1)->m_hCue, nullptr);
    EXPECT_EQ(Element(4)->m_iTargetIndex, 0);
    EXPECT_EQ(Element(5)->m_iTargetIndex, 2);
    EXPECT_FALSE(Element(1)->m_bPooled) << "no pool of that name";

    auto frame = [&](float t) {
        for (int32_t i = 0; i < m_Runner->m_hElements->get_Length(); ++i)
            Element(i)->StepLate(false, t);
    };
    auto spawned = [&]() { return m_Runner->m_hRuntimeObjects != nullptr ? m_Runner->m_hRuntimeObjects->get_Count() : 0; };
    frame(1.5f);
    ASSERT_EQ(spawned(), 1) << "under the anchor at 1 s; the gated one waits for its action";
    Ref<Z::Transform> first = m_Runner->m_hRuntimeObjects->get_Item(0)->get_transform();
    EXPECT_EQ(first->get_parent(), m_Runner->m_hAnchorA->get_transform());
    EXPECT_EQ(first->get_localPosition(), Z::Vector3(0.0f, 1.0f, 2.0f));
    EXPECT_NE(first->get_gameObject(), prefab) << "a copy";
    frame(2.5f);
    ASSERT_EQ(spawned(), 2);
    // At the post, unparented: its position plus its quarter turn of the
    // offset, (0, 1, 2) -> (2, 1, 0).
    Ref<Z::Transform> second = m_Runner->m_hRuntimeObjects->get_Item(1)->get_transform();
    EXPECT_EQ(second->get_parent(), nullptr);
    const Z::Vector3 at = second->get_position();
    EXPECT_NEAR(at.x, 7.0f, 1e-5f);
    EXPECT_NEAR(at.y, 1.0f, 1e-5f);
    EXPECT_NEAR(at.z, 0.0f, 1e-5f);
    // The players' spawns find no player in this session: nothing.
    frame(5.0f);
    EXPECT_EQ(spawned(), 2);
    // A seek onto the first one's frame leaves it to spawn in the apply.
    Element(1)->SeekTo(1.0f);
    EXPECT_FALSE(Element(1)->IsFired());
    Element(1)->Apply(false, 1.0f);
    EXPECT_EQ(spawned(), 3);
}

TEST_F(LevelRunnerSetup, PropsAreBuiltBeforeTheTimelineCountedAndThePickableOnesTakePartInPicking)
{
    auto level = [&](bool altSession) {
        Ref<LevelRunner> runner = Level();
        runner->m_bAltSession = altSession;
        // Ready-made props of kinds 0 (picked on screen), 1, 2 (made from
        // the level's pointer events instead) and 3.
        for (int32_t kind : {0, 1, 2, 3})
        {
            Ref<KQPickupInstance> record = rt::New<KQPickupInstance>();
            record->m_iKind = kind;
            record->m_hParent = Child(runner->get_gameObject(), ("Prop" + std::to_string(kind)).c_str());
            record->m_hInstance = Child(record->m_hParent, "Instance");
            record->m_hTrigger = Child(record->m_hParent, KQPickupInstance::kTriggerName);
            record->m_hTrigger->AddComponent<TriggerZone>();
            runner->m_hPickupInstances->Add(record);
        }
        runner->Setup();
        return runner;
    };
    Ref<LevelRunner> runner = level(false);
    ASSERT_EQ(m_Session->m_iRegistered, 1);
    ASSERT_EQ(runner->m_hProps->get_Count(), 3);
    EXPECT_EQ(runner->m_iBaseProps, 3);
    ASSERT_EQ(runner->m_hRuntimeProps->get_Count(), 1);
    EXPECT_EQ(runner->m_hRuntimeProps->get_Item(0), runner->m_hProps->get_Item(0));
    EXPECT_TRUE(runner->m_hRuntimeProps->get_Item(0)->IsKind0());
    // The alternate session's runner builds none.
    Ref<LevelRunner> alternate = level(true);
    EXPECT_EQ(alternate->m_hProps->get_Count(), 0);
    EXPECT_EQ(alternate->m_iBaseProps, 0);
    EXPECT_EQ(alternate->m_hRuntimeProps->get_Count(), 0);
}

TEST_F(TimelineCompile, ColourRampsPlayOnASlotOrOnAnObjectsRenderersForWhatIsLeftOfThem)
{
    m_Runner->m_hColorFades = rt::New<PooledList<ColorFade>>(8, nullptr);
    // The ramp's colours, registered for its texture as the factory reads
    // them once.
    // A native texture behind the wrapper, so that the ramp is there.
    ::Object* texture = ::Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault);
    m_Clips.push_back(texture);
    Ref<Z::Texture2D> ramp = rt::New<Z::Texture2D>(2, 1);
    SetCachedPtrOnScriptingWrapper(static_cast<System::Object*>(ramp.Get()), texture);
    Ref<CurveRGBA> colours = rt::New<CurveRGBA>();
    // A factory holding only its ramp table: this world has no audio for
    // its sound channels.
    Ref<ObjectFactory> previousFactory = Services::m_hObjectFactory;
    Ref<ObjectFactory> factory = static_cast<ObjectFactory*>(rt::NewObject(rt::ClassOf<ObjectFactory>()));
    factory->m_hRampCurves = rt::New<RampCurveCache>();
    Services::m_hObjectFactory = factory;
    factory->SetRampCurve(ramp, colours);
    Ref<Z::GameObject> lamp = rt::New<Z::GameObject>(Str("Lamp"));
    Child(lamp, "Bulb")->AddComponent<Z::MeshRenderer>();
    Ref<Z::GameObject> off = Child(lamp, "Spare");
    off->AddComponent<Z::MeshRenderer>();
    off->SetActive(false);
    struct Case
    {
        bool onObject;
        int32_t slot;
        bool withTexture;
        bool withObject;
        int32_t mode;  // -1: nothing compiled
    } cases[] = {{false, 2, true, false, 2}, {true, 0, true, true, 4}, {false, 1, true, false, -1}, {false, 0, false, false, -1}, {true, 0, true, false, -1}};
    int32_t id = 1, expected = 0;
    for (const Case& c : cases)
    {
        Ref<LevelEvent> e = Event(id++, 10, 60);
        e->Param(0)->m_bFlag = c.onObject;
        e->Param(0)->m_iValue = c.slot;
        e->Param(0)->m_hObject2 = c.withTexture ? ramp : nullptr;
        e->Param(0)->m_hObject = c.withObject ? lamp : nullptr;
        e->Param(1)->m_iValue = 30;
        expected += c.mode != -1;
    }
    ASSERT_EQ(Elements(), expected) << "slot 1 is not in the mask; a ramp needs its texture, the object form its object";
    EXPECT_EQ(Element(0)->GetMode(), 2);
    EXPECT_EQ(Element(0)->m_iTargetIndex, 2);
    EXPECT_EQ(Element(0)->m_hRampCurve, colours);
    EXPECT_EQ(Element(0)->m_fDuration, 30 * 0.016666668f);
    EXPECT_EQ(Element(1)->GetMode(), 4);
    EXPECT_EQ(Element(1)->m_aEffectTargets->get_Count(), 2) << "inactive renderers too";

    // 0.2 s in: each starts what is left of it; 0.6 s in (past the 0.5 s)
    // the slot's still ends at once.
    Element(0)->StepEarly(1.2f);
    Element(1)->StepEarly(1.2f);
    ASSERT_EQ(m_Runner->m_hColorFades->Count(), 2);
    ColorFade* slot = m_Runner->m_hColorFades->get_Item(0).Get();
    EXPECT_FALSE(slot->isTint);
    EXPECT_EQ(slot->targetSlot, 2);
    EXPECT_EQ(slot->curve, colours);
    EXPECT_NEAR(slot->elapsed, 0.2f, 1e-5f);
    EXPECT_NEAR(slot->duration, 0.5f - 0.2f, 1e-5f);
    ColorFade* tint = m_Runner->m_hColorFades->get_Item(1).Get();
    EXPECT_TRUE(tint->isTint);
    EXPECT_NE(tint->tintBlock, nullptr);
    Element(0)->SeekTo(0.0f);
    Element(0)->StepEarly(1.6f);
    ASSERT_EQ(m_Runner->m_hColorFades->Count(), 3);
    EXPECT_EQ(m_Runner->m_hColorFades->get_Item(2)->duration, Z::Mathf::Epsilon) << "never nothing";
    // A seek past the ramp leaves it done; inside it, to play again.
    Element(0)->SeekTo(1.6f);
    EXPECT_TRUE(Element(0)->IsFired());
    Element(0)->SeekTo(1.3f);
    EXPECT_FALSE(Element(0)->IsFired());
    // The compile registered the ramp once: a request by its texture plays
    // that curve on a slot or on renderers; a ramp the level never named
    // plays nothing, even when the factory knows it.
    Ref<Z::Texture2D> stranger = rt::New<Z::Texture2D>(2, 1);
    factory->SetRampCurve(stranger, rt::New<CurveRGBA>());
    ASSERT_EQ(m_Runner->m_hRendererGroups->get_Count(), 1);
    EXPECT_EQ(m_Runner->FindRampCurve(ramp), colours);
    const int32_t fades = m_Runner->m_hColorFades->Count();
    m_Runner->PlaySlotColorByKey(3, ramp, 0.1f, 0.4f);
    m_Runner->PlayRendererTintByKey(Element(1)->m_aEffectTargets, ramp, 0.0f, 0.0f);
    m_Runner->PlaySlotColorByKey(3, stranger, 0.0f, 1.0f);
    m_Runner->PlayRendererTintByKey(Element(1)->m_aEffectTargets, nullptr, 0.0f, 1.0f);
    ASSERT_EQ(m_Runner->m_hColorFades->Count(), fades + 2);
    ColorFade* keyed = m_Runner->m_hColorFades->get_Item(fades).Get();
    EXPECT_EQ(keyed->curve, colours);
    EXPECT_EQ(keyed->targetSlot, 3);
    EXPECT_FALSE(keyed->isTint);
    EXPECT_FLOAT_EQ(keyed->elapsed, 0.1f);
    EXPECT_FLOAT_EQ(keyed->duration, 0.4f);
    ColorFade* keyedTint = m_Runner->m_hColorFades->get_Item(fades + 1).Get();
    EXPECT_EQ(keyedTint->curve, colours);
    EXPECT_TRUE(keyedTint->isTint);
    EXPECT_EQ(keyedTint->duration, Z::Mathf::Epsilon);
    Services::m_hObjectFactory = previousFactory;
}

TEST_F(TimelineCompile, ReactionsLastTheirOverrideOrTheirOwnFramesAndRumblesTheirLength)
{
    Ref<ReactionTable> reactions = Services::GetReactions();
    Ref<ReactionEntry> entry = rt::New<ReactionEntry>();
    entry->m_iId = 5;
    entry->m_iDuration = 45;
    reactions->m_hIndexById->set_Item(5, reactions->m_hEntries->get_Count());
    reactions->m_hEntries->Add(entry);
    Ref<LevelEvent> overridden = Event(1, 17, 60);
    overridden->Param(0)->m_iValue = 5;
    overridden->Param(0)->m_bFlag = true;
    overridden->Param(1)->m_iValue = 30;
    overridden->Param(1)->m_bFlag = true;
    overridden->m_hCurve = rt::New<Z::AnimationCurve>();
    Ref<LevelEvent> own = Event(2, 17, 60);
    own->Param(0)->m_iValue = 5;
    Ref<LevelEvent> rumble = Event(3, 17, 60);
    rumble->Param(0)->m_iValue = 99;  // no such reaction
    rumble->Param(0)->m_vVector = Z::Vector3(0.4f, 0.8f, 0.6f);
    Event(4, 17, 60)->Param(0)->m_vVector = Z::Vector3(0.01f, 1.0f, 1.0f);  // neither: nothing
    ASSERT_EQ(Elements(), 3);
    EXPECT_EQ(Element(0)->m_hReaction, entry);
    EXPECT_EQ(Element(0)->m_hReactionRequest->m_iEndOverride, 30);
    EXPECT_EQ(Element(0)->m_hReactionRequest->m_hEnvelope, overridden->m_hCurve);
    EXPECT_EQ(Element(0)->m_fDuration, 30 * 0.016666668f);
    EXPECT_EQ(Element(1)->m_hReactionRequest->m_iEndOverride, -1);
    EXPECT_EQ(Element(1)->m_hReactionRequest->m_hEnvelope, nullptr);
    EXPECT_EQ(Element(1)->m_fDuration, 45 * 0.016666668f);
    EXPECT_EQ(Element(2)->m_hReaction, nullptr);
    EXPECT_EQ(Element(2)->m_fDuration, 0.4f);
    EXPECT_EQ(Element(2)->m_fRumbleA, 0.8f);
    EXPECT_EQ(Element(2)->m_fRumbleB, 0.6f);
    // Played inside their windows (no mixer or pad here to hear them);
    // each fires once and a seek past them leaves them done.
    for (float t : {1.1f, 1.2f})
        for (int32_t i = 0; i < 3; ++i)
            Element(i)->StepLate(false, t);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Element(i)->GetFireCount(), 1) << i;
    Element(2)->SeekTo(1.5f);
    EXPECT_TRUE(Element(2)->IsFired());
    Element(1)->SeekTo(1.5f);
    EXPECT_FALSE(Element(1)->IsFired()) << "0.5 s into its 0.75 s";
    reactions->m_hEntries->RemoveAt(reactions->m_hEntries->get_Count() - 1);
    reactions->m_hIndexById->Remove(5);
}

// The input prompts: an overlay (event 15) configures the input service's
// aim window with its values in order and the time left, and gives the
// camera its value, only with a main player; a hint (event 20) shows the
// ring at its point over its whole window, lead included.  Neither acts
// once its window has passed.
TEST_F(TimelineCompile, OverlaysAndHintsShowTheirPromptsInsideTheirWindows)
{
    Ref<GameInput> previousInput = Services::m_hInput;
    Ref<GameInput> input = rt::New<GameInput>();
    Services::m_hInput = input;
    m_Tunables->m_RunnerFirstEntryValue = 0.5f;  // the hint's lead
    Ref<LevelEvent> overlay = Event(1, 15, 60);
    overlay->Param(0)->m_iValue = 60;  // 1 s
    overlay->Param(0)->m_fValue = 0.75f;
    overlay->Param(0)->m_sName = Str("In");
    overlay->Param(1)->m_fValue = 0.3f;
    overlay->Param(1)->m_vVector = Z::Vector3(1.0f, 2.0f, 0.0f);
    overlay->Param(2)->m_fValue = 0.4f;
    overlay->Param(2)->m_vVector = Z::Vector3(5.0f, 6.0f, 0.0f);
    overlay->Param(3)->m_fValue = 2.0f;
    overlay->Param(4)->m_bFlag = true;
    overlay->Param(1)->m_iValue = 960;
    overlay->Param(2)->m_iValue = 540;
    Ref<LevelEvent> hint = Event(2, 20, 120);
    hint->Param(0)->m_iValue = 30;  // half a second after its lead
    hint->Param(0)->m_vVector = Z::Vector3(0.25f, -0.5f, 0.0f);
    hint->Param(1)->m_iValue = 15;
    ASSERT_EQ(Elements(), 2);
    LevelElement* aim = Element(0);
    LevelElement* ring = Element(1);
    ASSERT_EQ(aim->GetMode(), LevelElement::kOverlay);
    ASSERT_EQ(ring->GetMode(), LevelElement::kCameraOffset);

    // Without a main player the overlay fires and shows nothing.
    aim->StepEarly(1.25f);
    EXPECT_EQ(aim->GetFireCount(), 1);
    EXPECT_EQ(input->GetAimStateB(), 0);
    aim->SeekTo(1.25f);
    EXPECT_FALSE(aim->IsFired()) << "a quarter into its second";
    m_Session->SetPlayerRaw(rt::New<Character>());
    m_Runner->m_hCamera = rt::New<GameCamera>(m_Runner, rt::New<Z::GameObject>(Str("Timeline")));
    aim->Apply(false, 1.25f);
    EXPECT_EQ(input->GetAimStateA(), -1) << "no name";
    EXPECT_EQ(input->GetAimStateB(), Z::Animator::StringToHash(Str("In").Get()));
    EXPECT_EQ(input->GetAimStateC(), -1);
    EXPECT_EQ(input->GetAimStateD(), -1);
    EXPECT_FALSE(input->IsAimFlagAClear());
    EXPECT_TRUE(input->IsAimFlagBClear());
    EXPECT_NEAR(input->GetAimTimeLeft(), 1.0f - 0.25f, 1e-6f);
    EXPECT_EQ(input->m_fAimSpeed, 2.0f);
    EXPECT_TRUE(input->m_vAimRangeA == Z::Vector2(6.0f, 16.0f)) << "the default size";
    EXPECT_TRUE(input->m_vAimRangeB == Z::Vector2(1.0f, 2.0f));
    EXPECT_TRUE(input->m_vPoseWeightsX == Z::Vector2(0.5f, 0.5f)) << "the first screen point";
    EXPECT_TRUE(input->m_vPoseWeightsY == Z::Vector2(0.5f, 0.5f));
    EXPECT_EQ(m_Runner->m_hCamera->m_fPromptValue, 0.75f);
    // Past its window it fires and shows nothing new.
    input->ConfigureAim(0, 0, 0, 0, false, false, 0.0f, 1.0f, 0, 0, 0, 0, 0, 0, {}, {}, {}, {});
    aim->SeekTo(2.5f);
    aim->Apply(false, 2.5f);
    EXPECT_EQ(input->GetAimStateB(), 0);

    // The hint from 1.5 s (its 0.5 s lead) for 1 s: a quarter in, the ring
    // has 0.75 s of its 1 s left, at the event's point, with the second
    // frame count as its lead.
    ring->StepEarly(1.75f);
    EXPECT_EQ(input->m_fRingDuration, 0.5f + 30 * 0.016666668f);
    EXPECT_NEAR(input->m_fRingTimeLeft, 0.75f, 1e-6f);
    EXPECT_TRUE(input->m_vRingPosition == Z::Vector2(0.25f, -0.5f));
    EXPECT_EQ(input->m_fRingLead, 15 * 0.016666668f);
    EXPECT_TRUE(input->m_bRingPending);
    input->m_bRingPending = false;
    ring->SeekTo(3.0f);
    EXPECT_TRUE(ring->IsFired()) << "its window has passed";
    ring->Apply(false, 3.0f);
    EXPECT_FALSE(input->m_bRingPending);
    m_Session->SetPlayerRaw(nullptr);
    Services::m_hInput = previousInput;
}

// A player's attachment points are its model's named parts: a spawn at the
// player (event 3) and a sound following it (event 12) that name one find
// its index when the timeline compiles and go there; an unknown name, or
// a slot without a player then, leaves the index -1 and the player's own
// transform in use.
TEST_F(TimelineCompile, NamedAttachmentPointsOfThePlayersModelAnchorSpawnsAndSounds)
{
    // The sounds' set-up asks the factory for its channels, which this
    // world cannot make: a bare factory has none.
    Ref<ObjectFactory> previousFactory = Services::m_hObjectFactory;
    Services::m_hObjectFactory = static_cast<ObjectFactory*>(rt::NewObject(rt::ClassOf<ObjectFactory>()));
    Ref<Character> player = rt::New<Character>();
    Ref<CharacterModel> model = rt::New<Z::GameObject>(Str("Model"))->AddComponent<CharacterModel>();
    ASSERT_TRUE(model != nullptr);
    for (const char* name : {"Head", "Hand"})
        model->m_hNamedChildren->Add(rt::New<Z::GameObject>(Str(name)));
    Ref<Z::Transform> hand = model->m_hNamedChildren->get_Item(1)->get_transform();
    hand->set_position(Z::Vector3(1.0f, 2.0f, 3.0f));
    player->SetModel(model);
    m_Session->SetPlayerRaw(player);
    Ref<Z::GameObject> prefab = rt::New<Z::GameObject>(Str("Spark"));
    const struct
    {
        int32_t kind;
        const char* point;
        int32_t index;
    } cases[] = {{3, "Hand", 1}, {3, "Foot", -1}, {3, "", -1}, {12, "Hand", 1}, {12, "Head", 0}, {12, "Foot", -1}};
    int32_t id = 1;
    for (const auto& c : cases)
    {
        Ref<LevelEvent> e = Event(id, c.kind, 60 * id);
        ++id;
        e->Param(0)->m_sName = Str(c.point);
        if (c.kind == 3)
        {
            e->Param(0)->m_hObject = prefab;  // at the main player (anchor 0)
            e->Param(0)->m_vVector = Z::Vector3(0.0f, 0.5f, 0.0f);
        }
        else
        {
            e->Param(0)->m_iValue = 7;  // a sound following the main player
            e->Param(1)->m_iValue = 1;
        }
    }
    ASSERT_EQ(Elements(), 6);
    for (int32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(Element(i)->GetMode(), cases[i].kind == 3 ? 25 : 21) << i;
        EXPECT_EQ(Element(i)->m_iTargetIndex, 0) << i;
        EXPECT_EQ(Element(i)->m_iSubIndex, cases[i].index) << cases[i].point;
    }
    EXPECT_EQ(m_Runner->GetModelAttachment(0, 1), hand);
    EXPECT_EQ(m_Runner->GetModelAttachment(0, 2), nullptr);
    EXPECT_EQ(m_Runner->GetModelAttachment(2, 0), nullptr) << "slot 2 has no player";
    // The spawn goes under the hand at its offset.
    Element(0)->StepLate(false, 1.0f);
    ASSERT_TRUE(m_Runner->m_hRuntimeObjects != nullptr && m_Runner->m_hRuntimeObjects->get_Count() == 1);
    Ref<Z::Transform> spark = m_Runner->m_hRuntimeObjects->get_Item(0)->get_transform();
    EXPECT_EQ(spark->get_parent(), hand);
    EXPECT_NEAR((spark->get_position() - Z::Vector3(1.0f, 2.5f, 3.0f)).get_magnitude(), 0.0f, 1e-5f);

    // Without a player for the slot when it compiles, nothing is found.
    m_Session->SetPlayerRaw(nullptr);
    m_Runner->m_hTimelineEvents->Clear();
    Ref<LevelEvent> e = Event(1, 3, 60);
    e->Param(0)->m_hObject = prefab;
    e->Param(0)->m_sName = Str("Hand");
    ASSERT_EQ(Elements(), 1);
    EXPECT_EQ(Element(0)->m_iSubIndex, -1);
    EXPECT_EQ(m_Runner->GetModelAttachment(0, 1), nullptr);
    Services::m_hObjectFactory = previousFactory;
}

// Players' animator states by name: kind 1's player form and the records
// of a cue event (kind 13) find each name in the slot's model table (the
// first) or rig table (the second); what no table knows with a length, or
// a slot the level does not have, makes nothing.
TEST_F(TimelineCompile, PlayerStatesComeFromTheSlotsTablesAndCueRecordsWaitOnTheirAction)
{
    const int32_t wave = Z::Animator::StringToHash(Str("Wave").Get()), lean = Z::Animator::StringToHash(Str("Lean").Get());
    auto table = [](std::initializer_list<std::tuple<int32_t, bool, float>> states) {
        Ref<SlotStateTable> t = rt::New<SlotStateTable>();
        for (const auto& s : states)
            t->Add(std::get<0>(s), std::get<1>(s), std::get<2>(s));
        return t;
    };
    m_Runner->m_hSlotStatesA->data()[0] = table({{lean, false, 9.0f}, {wave, true, 2.0f}});
    m_Runner->m_hSlotStatesB->data()[0] = table({{lean, false, 1.5f}});
    m_Runner->m_hSlotStatesA->data()[1] = table({{wave, true, 2.0f}});   // slot 1 is not in the mask
    m_Runner->m_hSlotStatesA->data()[2] = table({{wave, false, 0.0f}});  // no length
    const struct
    {
        const char* what;
        int32_t slot;
        int32_t form;
        const char* model;
        const char* rig;
        std::vector<int32_t> modes;
    } cases[] = {
        {"both names known", 0, 0, "Wave", "Lean", {19, 20}},
        {"the rig's name only in the model's table", 0, 0, "", "Wave", {}},
        {"the model's name only", 0, 0, "Lean", "", {19}},
        {"a slot the level lacks", 1, 0, "Wave", "", {}},
        {"a state without length", 2, 0, "Wave", "", {}},
        {"neither form", 0, 2, "Wave", "Lean", {}},
    };
    int32_t frame = 60;
    for (const auto& c : cases)
    {
        m_Runner->m_hTimelineEvents->Clear();
        Ref<LevelEvent> e = Event(1, 1, frame);
        e->Param(0)->m_iValue = c.slot;
        e->Param(1)->m_iValue = c.form;
        e->Param(1)->m_sName = Str(c.model);
        e->Param(1)->m_fValue = 0.25f;
        e->Param(2)->m_sName = Str(c.rig);
        e->Param(2)->m_fValue = 0.5f;
        ASSERT_EQ(Elements(), static_cast<int32_t>(c.modes.size())) << c.what;
        for (size_t i = 0; i < c.modes.size(); ++i)
        {
            EXPECT_EQ(Element(i)->GetMode(), c.modes[i]) << c.what;
            EXPECT_TRUE(Element(i)->IsLatePass()) << c.what;
            EXPECT_EQ(Element(i)->m_iTargetIndex, c.slot) << c.what;
            EXPECT_EQ(Element(i)->GetActivationTime(), frame * 0.016666668f) << c.what;
        }
    }
    // The named states' values: the model's loops over 2 s with the first
    // cross-fade, the rig's holds 1.5 s with the second.
    m_Runner->m_hTimelineEvents->Clear();
    Ref<LevelEvent> both = Event(1, 1, 60);
    both->Param(1)->m_sName = Str("Wave");
    both->Param(1)->m_fValue = 0.25f;
    both->Param(2)->m_sName = Str("Lean");
    both->Param(2)->m_fValue = 0.5f;
    // Linked to a trigger the player form waits for it; a cue event's
    // records wait on the cue's action instead.
    Ref<LevelEvent> linked = Event(2, 1, 90);
    linked->Param(1)->m_sName = Str("Wave");
    Link(linked, 50);
    Ref<LevelEvent> cue = Event(3, 13, 120);
    cue->Param(0)->m_iValue = 77;
    auto record = [&](int32_t slot, const char* model, const char* rig, float a, float b) {
        Ref<LevelEventText> r = rt::New<LevelEventText>();
        r->m_iValue = slot;
        r->m_sTextA = Str(model);
        r->m_sTextB = Str(rig);
        r->m_fA = a;
        r->m_fB = b;
        cue->m_aTexts->Add(r);
    };
    record(0, "Lean", "Lean", 0.1f, 0.2f);
    record(1, "Wave", "", 0.0f, 0.0f);   // a slot the level lacks
    record(2, "", "Wave", 0.0f, 0.0f);   // the rig's table of slot 2 is empty
    ASSERT_EQ(Elements(), 6);
    // The cue's prompt comes first: cues compile before the other events.
    struct Expected
    {
        int32_t mode;
        int32_t hash;
        bool loop;
        float length;
        float crossFade;
        bool waiting;  // linked: until a trigger fires it
        bool gated;
    } expected[] = {
        {LevelElement::kPrompt, 0, false, 0.0f, 0.0f, false, false},
        {19, wave, true, 2.0f, 0.25f, false, false},  {20, lean, false, 1.5f, 0.5f, false, false},
        {19, wave, true, 2.0f, 0.0f, true, false},
        {19, lean, false, 9.0f, 0.1f, false, true},   {20, lean, false, 1.5f, 0.2f, false, true},
    };
    for (int32_t i = 0; i < 6; ++i)
    {
        const Expected& x = expected[i];
        LevelElement* el = Element(i);
        EXPECT_EQ(el->GetMode(), x.mode) << i;
        if (x.mode == LevelElement::kPrompt)
            continue;
        EXPECT_EQ(el->m_iStateHash, x.hash) << i;
        EXPECT_EQ(el->m_iLayer, 0) << i;
        EXPECT_EQ(el->m_bLoop, x.loop) << i;
        EXPECT_EQ(el->m_fStateLength, x.length) << i;
        EXPECT_EQ(el->m_fCrossFade, x.crossFade) << i;
        EXPECT_EQ(el->GetActivationTime() == LevelElement::kNever, x.waiting) << i;
        EXPECT_EQ(el->m_hCue != nullptr, x.gated) << i;
        if (x.gated)
        {
            EXPECT_EQ(el->m_hCue->GetId(), 77) << i;
        }
    }
}

}  // namespace runnersetuptest

namespace runnersetuptest
{
// Notes the watched spinner's turn about y (degrees) in the fourth and
// fifth passes, so the chain's step shows where it falls in the frame.
struct SpinWatchActor : LevelActor
{
    static inline Spinner* s_pWatched = nullptr;
    static inline std::vector<std::pair<std::string, float>> s_Notes;
    static float Yaw(Spinner* s)
    {
        const Z::Quaternion q = s->get_transform()->get_localRotation();
        return 2.0f * std::atan2(q.y, q.w) * 57.29578f;
    }
    void TickLate(float, float) override { s_Notes.emplace_back("TickLate", Yaw(s_pWatched)); }
    void TickLast(float, float) override { s_Notes.emplace_back("TickLast", Yaw(s_pWatched)); }
    ZERUZ_CLASS(SpinWatchActor, LevelActor, "Game.dll", "GameTests", "SpinWatchActor") {}
};

// Every spinner under the root joins the chain at set-up; the enabled ones
// turn by the frame's delta between the fourth and the fifth pass, one
// enabled later joins at the head and one disabled drops out.
TEST_F(LevelRunnerQueries, TheLevelsEnabledSpinnersTurnAlongTheChainAfterTheFourthPass)
{
    Ref<LevelRunner> runner = Level();
    Ref<Z::GameObject> root = runner->get_transform()->get_root()->get_gameObject();
    auto make = [&](Ref<Z::GameObject> parent, const char* name) { return Child(parent, name)->AddComponent<Spinner>(); };
    Ref<Spinner> fan = make(root, "Fan Spin(y_90_90)");
    Ref<Spinner> still = make(root, "Still");
    Ref<Spinner> off = make(root, "Off Spin(y_45_45)");
    Ref<Z::GameObject> hidden = SceneUtil::FindChildByName(root, Str("Hidden"), true);
    Ref<Spinner> later = make(hidden, "Later Spin(y_30_30)");
    // The engine's messages, as the scene would send them before the
    // runner starts.
    for (Ref<Spinner> s : {fan, still, off})
    {
        s->Awake();
        s->Start();
        s->OnEnable();
    }
    off->set_enabled(false);
    off->OnDisable();
    Child(root, "Watch")->AddComponent<SpinWatchActor>();
    SpinWatchActor::s_pWatched = fan.Get();
    SpinWatchActor::s_Notes.clear();
    m_Session->m_bOwnsMusic = true;
    runner->Setup();

    ASSERT_NE(runner->m_hChainItems.Get(), nullptr);
    std::vector<Spinner*> items;
    for (int32_t i = 0; i < runner->m_hChainItems->get_Count(); ++i)
        items.push_back(runner->m_hChainItems->get_Item(i).Get());
    std::sort(items.begin(), items.end());
    std::vector<Spinner*> all = {fan.Get(), still.Get(), off.Get(), later.Get()};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(items, all) << "every spinner under the root, inactive ones too";
    ASSERT_NE(runner->m_hItemChain.Get(), nullptr);
    auto chain = [&] {
        std::vector<Spinner*> order;
        for (Ref<Spinner> s = runner->m_hItemChain->GetHead(); s != nullptr; s = s->m_hNext)
            order.push_back(s.Get());
        return order;
    };
    EXPECT_EQ(chain(), (std::vector<Spinner*>{still.Get(), fan.Get()}));
    EXPECT_EQ(runner->m_hItemChain->GetCount(), 2);

    ASSERT_NE(RunningTimeline(runner).Get(), nullptr);
    runner->m_bPlaying = true;
    GameSessionState::ComputeFrameTimes(1.0f, 1.0f, 0.05f, 0.1f, 1.0f, false);
    const float dt = GameSessionState::GetDeltaTime();
    ASSERT_GT(dt, 0.0f);
    runner->Update();
    ASSERT_EQ(SpinWatchActor::s_Notes.size(), 2u);
    EXPECT_EQ(SpinWatchActor::s_Notes[0].first, "TickLate");
    EXPECT_NEAR(SpinWatchActor::s_Notes[0].second, 0.0f, 1e-4f) << "not yet turned in the fourth pass";
    EXPECT_EQ(SpinWatchActor::s_Notes[1].first, "TickLast");
    EXPECT_NEAR(SpinWatchActor::s_Notes[1].second, 90.0f * dt, 1e-3f);
    EXPECT_NEAR(SpinWatchActor::Yaw(still.Get()), 0.0f, 1e-4f);
    EXPECT_NEAR(SpinWatchActor::Yaw(off.Get()), 0.0f, 1e-4f) << "a disabled spinner stays";

    // Enabled during the level, before the engine has started it: it leads
    // the chain and turns from the rotation it had; the fan, disabled,
    // keeps the angle it had.
    later->get_transform()->set_localRotation(Z::Quaternion::Euler(0.0f, 10.0f, 0.0f));
    hidden->SetActive(true);
    later->Awake();
    later->OnEnable();
    fan->OnDisable();
    EXPECT_EQ(chain(), (std::vector<Spinner*>{later.Get(), still.Get()}));
    EXPECT_EQ(runner->m_hItemChain->GetCount(), 2);
    runner->Update();
    runner->Update();
    EXPECT_NEAR(SpinWatchActor::Yaw(later.Get()), 10.0f + 2.0f * 30.0f * dt, 1e-3f);
    EXPECT_NEAR(SpinWatchActor::Yaw(fan.Get()), 90.0f * dt, 1e-3f);
    SpinWatchActor::s_pWatched = nullptr;
}

}  // namespace runnersetuptest

ZERUZ_REGISTER(runnersetuptest::SpinWatchActor)

namespace runnersetuptest
{
// The character's side of the level's player elements on a bare character:
// a held pose takes the anchor, else the pose, else where it stands; only
// another player follows an anchor a level object drives; the two holds
// only grow; the cue value is the height offset.
TEST_F(LevelRunnerSetup, HeldPosesTakeTheAnchorThePoseOrTheStandingPlaceAndTheHoldsOnlyGrow)
{
    Ref<Z::GameObject> root = rt::New<Z::GameObject>(Str("Scene"));
    Ref<Z::GameObject> plain = Child(root, "Plain"), driven = Child(root, "Driven");
    plain->get_transform()->set_position(Z::Vector3(5.0f, 0.0f, 0.0f));
    driven->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 7.0f));
    Ref<HookRecordingObject> driver = driven->AddComponent<HookRecordingObject>();
    Ref<TrackPose> pose = rt::New<TrackPose>();
    pose->position = Z::Vector3(1.0f, 2.0f, 3.0f);
    pose->up = Z::Vector3(1.0f, 0.0f, 0.0f);
    pose->offset = Z::Vector3(0.0f, 0.5f, 0.0f);
    const struct
    {
        int32_t index;
        bool keepOffset;
        Ref<Z::GameObject> anchor;
        bool withPose;
        Z::Vector3 held, up, offset;
        bool follows;
    } cases[] = {
        {0, false, plain, true, {5.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {}, false},
        {0, false, driven, false, {0.0f, 0.0f, 7.0f}, {0.0f, 1.0f, 0.0f}, {}, false},
        {1, false, driven, false, {0.0f, 0.0f, 7.0f}, {0.0f, 1.0f, 0.0f}, {}, true},
        {0, true, nullptr, true, {1.0f, 2.0f, 3.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, false},
        {0, false, nullptr, true, {1.0f, 2.0f, 3.0f}, {1.0f, 0.0f, 0.0f}, {}, false},
        {0, true, nullptr, false, {4.0f, 4.0f, 4.0f}, {0.0f, 1.0f, 0.0f}, {}, false},
    };
    int32_t n = 0;
    for (const auto& c : cases)
    {
        Ref<Character> ch = rt::New<ExtraCharacter>();
        ch->m_iIndex = c.index;
        ch->m_vTrackPosition = Z::Vector3(4.0f, 4.0f, 4.0f);
        ch->Attach(c.keepOffset, c.anchor ? c.anchor->get_transform() : nullptr, c.withPose ? pose : nullptr, false, 0.75f);
        EXPECT_TRUE(ch->IsPoseHeld()) << n;
        EXPECT_EQ(ch->m_fHoldTime, 0.75f) << n;
        EXPECT_EQ(ch->m_vHoldPosition, c.held) << n;
        EXPECT_EQ(ch->m_vHoldUp, c.up) << n;
        EXPECT_EQ(ch->m_vHoldOffset, c.offset) << n;
        EXPECT_EQ(ch->m_bHoldFollowsAnchor, c.follows) << n;
        EXPECT_EQ(ch->m_hHoldDriver.Get() != nullptr, c.anchor == driven) << n;
        // With its offset kept, the track position the pose is read at
        // carries it while held.
        EXPECT_EQ(ch->GetTrackPosition(), c.keepOffset ? ch->m_vTrackPosition + c.offset : ch->m_vTrackPosition) << n;
        ++n;
    }
    EXPECT_NE(driver.Get(), nullptr);

    Ref<Character> ch = rt::New<ExtraCharacter>();
    ch->m_vTrackPosition = Z::Vector3(2.0f, 0.0f, 9.0f);
    ch->m_vBounds = Z::Vector4(-3.0f, 3.0f, 0.0f, 4.0f);
    // The second hold holds a pose not held yet where it stands, then only grows.
    ch->ExtendHoldB(0.5f);
    EXPECT_EQ(ch->m_fHoldTime, 0.5f);
    EXPECT_EQ(ch->m_vHoldPosition, Z::Vector3(2.0f, 0.0f, 9.0f));
    ch->m_vTrackPosition = Z::Vector3();
    ch->ExtendHoldB(0.25f);
    EXPECT_EQ(ch->m_fHoldTime, 0.5f);
    ch->ExtendHoldB(0.8f);
    EXPECT_EQ(ch->m_fHoldTime, 0.8f);
    EXPECT_EQ(ch->m_vHoldPosition, Z::Vector3(2.0f, 0.0f, 9.0f)) << "a longer hold keeps its frame";
    ch->ExtendHoldA(0.3f);
    EXPECT_EQ(ch->m_fZoneSuspendTime, 0.3f);
    ch->ExtendHoldA(0.1f);
    EXPECT_EQ(ch->m_fZoneSuspendTime, 0.3f);
    // A hold cue holds where the character stands for its time.
    ch->m_vTrackPosition = Z::Vector3(0.0f, 1.0f, 0.0f);
    ch->HoldCue(0.2f);
    EXPECT_EQ(ch->m_fHoldTime, 0.2f);
    EXPECT_EQ(ch->m_vHoldPosition, Z::Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(ch->m_hHoldAnchor.Get(), nullptr);
    // Cue values: applied as the height target, blended over a time from
    // the present height, or set at once; all inside the height bounds.
    ch->ApplyCueValue(2.0f);
    EXPECT_EQ(ch->m_fTargetHeightOffset, 2.0f);
    EXPECT_EQ(ch->m_fHeightOffset, 0.0f);
    ch->m_fHeightOffset = 0.5f;
    ch->BlendCueValue(false, 3.0f, 0.4f);
    EXPECT_TRUE(ch->m_bRising);
    EXPECT_EQ(ch->m_fRiseFrom, 0.5f);
    EXPECT_EQ(ch->m_fRiseTo, 3.0f);
    EXPECT_EQ(ch->m_fRiseDuration, 0.4f);
    EXPECT_EQ(ch->m_fRiseTime, 0.0f);
    ch->SetCueValue(true, 9.0f);
    EXPECT_NEAR(ch->m_fHeightOffset, 4.0f - ch->m_fRadius, 1e-6f);
    EXPECT_EQ(ch->m_fTargetHeightOffset, ch->m_fHeightOffset);
    ch->BlendCueValue(true, 1.0f, 0.4f);
    EXPECT_EQ(ch->m_fHeightOffset, 1.0f);
    // Presence is the visibility pair: hidden takes the rig along.
    ch->SetPresence(false, true);
    EXPECT_FALSE(ch->IsActive());
    EXPECT_FALSE(ch->IsRigVisible());
    ch->SetPresence(true, true);
    EXPECT_TRUE(ch->IsActive());
    EXPECT_TRUE(ch->IsRigVisible());
}

// Player events compile into their player elements, which act on the
// slot's or the controlled player inside their windows: fade and show,
// the cue value applied ahead, eased or set, a hold cue, a hold on an
// object (taken up again by a seek inside it), and the two holds.
TEST_F(TimelineCompile, PlayerElementsShowFadeHoldAndMoveTheirPlayer)
{
    Ref<Z::GameObject> root = rt::New<Z::GameObject>(Str("Scene"));
    Ref<Z::GameObject> anchor = Child(root, "Anchor");
    anchor->get_transform()->set_position(Z::Vector3(5.0f, 0.0f, 0.0f));
    Ref<LevelEvent> fade = Event(1, 4, 60);  // the rig fades in at 1 s
    fade->Param(0)->m_bFlag = true;
    Ref<LevelEvent> fadeOut = Event(2, 4, 90);  // and out at 1.5 s
    fadeOut->Param(0)->m_bFlag = true;
    fadeOut->Param(1)->m_bFlag = true;
    Event(3, 4, 120);                           // hidden at 2 s
    Event(4, 4, 150)->Param(1)->m_bFlag = true;  // shown at 2.5 s
    Ref<LevelEvent> value = Event(5, 5, 240);   // a value of 2 ahead of 4 s, then eased over 0.5 s
    value->Param(0)->m_fValue = 2.0f;
    value->Param(0)->m_iValue = 30;
    Ref<LevelEvent> quick = Event(6, 5, 300);  // a value of 1 over 0.1 s from 5 s
    quick->Param(0)->m_fValue = 1.0f;
    quick->Param(0)->m_iValue = 6;
    Event(7, 7, 360)->Param(1)->m_iValue = 60;  // held where it stands for 1 s from 6 s
    Ref<LevelEvent> attach = Event(8, 9, 420);  // held on the anchor from 7 s to 8 s
    attach->Param(0)->m_hObject = anchor;
    attach->Param(1)->m_iValue = 480;
    Event(9, 26, 540)->Param(0)->m_iValue = 60;  // the zones hold from 9 s for 1 s
    Event(10, 33, 570)->Param(0)->m_iValue = 60;  // the pose hold from 9.5 s for 1 s
    Event(11, 7, 60)->Param(0)->m_iValue = 1;    // a slot outside the level: nothing

    Ref<Character> player = rt::New<StepRecordingCharacter>();
    player->m_vBounds = Z::Vector4(-3.0f, 3.0f, 0.0f, 4.0f);
    Ref<Z::GameObject> rigObject = Child(root, "Rig");
    Ref<CharacterRig> rig = rigObject->AddComponent<CharacterRig>();
    rig->m_hFx = rigObject->AddComponent<CharacterFx>();
    player->SetRig(rig);
    m_Session->SetPlayer(player, false);

    // Four presence elements, two for each value, one for each hold.
    ASSERT_EQ(Elements(), 4 + 2 * 2 + 4);
    auto mode = [&](int32_t m, int32_t nth = 0) {
        for (int32_t i = 0; i < m_Runner->m_hElements->get_Length(); ++i)
            if (Element(i)->GetMode() == m && nth-- == 0)
                return Element(i);
        return static_cast<LevelElement*>(nullptr);
    };
    for (int32_t m : {0, 1, 5, 6, 8, 9, 16, 17})
        ASSERT_NE(mode(m), nullptr) << m;
    EXPECT_NEAR(mode(5)->GetActivationTime(), 4.0f - 0.2f, 1e-5f);
    EXPECT_EQ(mode(5)->m_fDuration, 0.2f);
    EXPECT_NEAR(mode(6)->m_fDuration, 0.5f, 1e-6f);
    EXPECT_NEAR(mode(8)->m_fDuration, 1.0f, 1e-5f) << "the hold ends on its second value's frame";
    EXPECT_NEAR(mode(9)->m_fDuration, 1.0f, 1e-6f);

    // Frames a little after the events' own (whose frames in seconds lie
    // just above the round times).
    auto frame = [&](float t) {
        for (int32_t i = 0; i < m_Runner->m_hElements->get_Length(); ++i)
            Element(i)->StepEarly(t);
        for (int32_t i = 0; i < m_Runner->m_hElements->get_Length(); ++i)
            Element(i)->StepLate(false, t);
    };
    frame(1.01f);
    EXPECT_TRUE(player->IsActive());
    EXPECT_TRUE(player->IsRigVisible());
    EXPECT_TRUE(rig->m_hFx->IsFadingIn());
    frame(1.51f);
    EXPECT_TRUE(player->IsActive());
    EXPECT_FALSE(player->IsRigVisible());
    EXPECT_EQ(rig->m_hFx->m_iTarget, 0) << "faded out";
    frame(2.01f);
    EXPECT_FALSE(player->IsActive());
    frame(2.51f);
    EXPECT_TRUE(player->IsActive());
    EXPECT_FALSE(player->IsRigVisible()) << "shown, its rig left to its effect";

    frame(3.9f);
    EXPECT_EQ(player->m_fTargetHeightOffset, 2.0f);
    EXPECT_FALSE(player->m_bRising);
    frame(4.1f);
    EXPECT_TRUE(player->m_bRising);
    EXPECT_EQ(player->m_fRiseTo, 2.0f);
    EXPECT_NEAR(player->m_fRiseDuration, 0.5f - 0.1f, 1e-5f);
    // The next value's lead-in is past its window on this frame and its
    // blend past its own: the value is set at once.
    player->m_bRising = false;
    frame(5.5f);
    EXPECT_EQ(player->m_fHeightOffset, 1.0f);
    EXPECT_FALSE(player->m_bRising);

    player->m_vTrackPosition = Z::Vector3(1.0f, 2.0f, 3.0f);
    frame(6.25f);
    EXPECT_NEAR(player->m_fHoldTime, 0.75f, 1e-5f);
    EXPECT_EQ(player->m_vHoldPosition, Z::Vector3(1.0f, 2.0f, 3.0f));
    frame(7.5f);
    EXPECT_EQ(player->m_hHoldAnchor.Get(), anchor->get_transform().Get());
    EXPECT_EQ(player->m_vHoldPosition, Z::Vector3(5.0f, 0.0f, 0.0f));
    EXPECT_NEAR(player->m_fHoldTime, 0.5f, 1e-5f);
    player->m_fHoldTime = -1.0f;
    frame(9.25f);
    EXPECT_NEAR(player->m_fZoneSuspendTime, 0.75f, 1e-5f);
    frame(9.75f);
    EXPECT_NEAR(player->m_fHoldTime, 0.75f, 1e-5f) << "a pose not held is held for the time left";

    // A seek inside the object hold takes it up again at once with what is
    // left of it; one past it or before it does not.
    for (float t : {6.5f, 8.5f, 7.25f})
    {
        player->m_fHoldTime = -1.0f;
        player->m_hHoldAnchor = nullptr;
        mode(8)->SeekTo(t);
        const bool inside = t == 7.25f;
        EXPECT_EQ(mode(8)->IsFired(), t > 7.0f) << t;
        EXPECT_EQ(player->IsPoseHeld(), inside) << t;
        if (inside)
        {
            EXPECT_NEAR(player->m_fHoldTime, 0.75f, 1e-5f);
            EXPECT_EQ(player->m_hHoldAnchor.Get(), anchor->get_transform().Get());
        }
    }
}
}  // namespace runnersetuptest

namespace runnersetuptest
{
// A cue event naming one of the timeline's named layers drives that
// layer's weight by its curve (one with keys), and without frames of its
// own lasts to the curve's last key; a name no entry has, or a curve of one
// key, changes nothing of the length.
TEST_F(TimelineCompile, CuesNamingATimelineLayerDriveItAndLastTheirCurveWithoutFramesOfTheirOwn)
{
    Ref<TimelineLayerEntry> glow = rt::New<TimelineLayerEntry>();
    glow->m_sName = Str("Glow");
    glow->m_iIndex = 2;
    Ref<TimelineLayerEntry> other = rt::New<TimelineLayerEntry>();
    other->m_sName = Str("Glow");
    other->m_iIndex = 5;  // a second entry of the name is never found
    m_Runner->m_hTimelineLayers->Add(glow);
    m_Runner->m_hTimelineLayers->Add(other);
    Ref<Z::AnimationCurve> ramp = rt::New<Z::AnimationCurve>();
    ramp->AddKey(Z::Keyframe(0.0f, 0.0f));
    ramp->AddKey(Z::Keyframe(1.5f, 1.0f));
    Ref<Z::AnimationCurve> single = rt::New<Z::AnimationCurve>();
    single->AddKey(Z::Keyframe(0.75f, 1.0f));
    const struct
    {
        const char* layer;
        int32_t frames;
        Ref<Z::AnimationCurve> curve;
        float duration;
        int32_t linked;
    } cases[] = {
        {"Glow", 0, ramp, 1.5f, 2}, {"Glow", 30, ramp, 0.5f, 2}, {"Glow", 0, single, 1.0f / 60.0f, 2},
        {"Missing", 0, ramp, 1.0f / 60.0f, -1}, {"", 0, ramp, 1.0f / 60.0f, -1}, {"glow", 0, ramp, 1.0f / 60.0f, -1},
    };
    int32_t id = 1;
    for (const auto& c : cases)
    {
        Ref<LevelEvent> e = Event(id, 13, 60 * id);
        e->Param(0)->m_iValue = id++;
        e->Param(1)->m_sName = Str(c.layer);
        e->Param(1)->m_iValue = c.frames;
        e->m_hCurve = c.curve;
    }
    // The set-up finds the timeline object; its Animator is made by hand
    // before the timeline is compiled again.
    m_Runner->Setup();
    Ref<Z::Animator> timeline = RunningTimeline(m_Runner);
    ASSERT_NE(timeline.Get(), nullptr);
    Elements();
    ASSERT_EQ(m_Runner->m_hCues->get_Length(), 6);
    for (int32_t i = 0; i < 6; ++i)
    {
        LevelCue* cue = m_Runner->m_hCues->data()[i].Get();
        EXPECT_NEAR(cue->m_fCueDuration, cases[i].duration, 1e-6f) << i;
        EXPECT_EQ(cue->m_iLayer, cases[i].linked) << i;
        EXPECT_EQ(cue->m_hAnimator.Get(), cases[i].linked == -1 ? nullptr : timeline.Get()) << i;
        if (cases[i].linked != -1)
        {
            EXPECT_EQ(cue->m_hWeightCurve.Get(), cases[i].curve.Get()) << i;
        }
    }
}
}  // namespace runnersetuptest

namespace runnersetuptest
{
// A seek inside a hold with nothing to hold to takes it up at the slot's
// track point at the hold's start (its distance and lateral curves there),
// moved along the track's forward by the event's curve at the time gone
// when its flag is set, for what is left of the hold.
// Shape-weight events need their slot's rig prefab with a shaped model
// (none in this world) and a curve; the element queues the slot's shape on
// the runner from its start over its curve's length, once, and again after
// a seek.
TEST_F(TimelineCompile, ShapeWeightsNeedTheirRigPrefabAndQueueTheirCurveOnceFromTheirStart)
{
    Ref<Z::AnimationCurve> curve = Z::AnimationCurve::Linear(0.0f, 0.0f, 0.5f, 1.0f);
    Ref<LevelEvent> shaped = Event(1, 36, 60);
    shaped->Param(0)->m_sName = Str("Smile");
    shaped->m_hCurve = curve;
    Event(2, 36, 60)->Param(0)->m_iValue = 2;
    EXPECT_EQ(Elements(), 0) << "no rig prefab under " << LevelRunner::kRigPrefabPrefix;
    EXPECT_EQ(LevelRunner::FindRigBlendShape(0, Str("Smile")), -1);

    Ref<LevelElement> e = rt::New<LevelElement>(m_Runner, false, 2.0f);
    e->SetUpBlendShapeCurve(2, 1, curve);
    EXPECT_EQ(e->GetMode(), 3);
    EXPECT_FALSE(e->IsLatePass());
    EXPECT_EQ(e->m_fDuration, 0.5f);
    auto queued = [&] { return m_Runner->m_hModelWeightRequests != nullptr ? m_Runner->m_hModelWeightRequests->Count() : 0; };
    e->StepEarly(1.99f);
    EXPECT_EQ(queued(), 0);
    e->StepEarly(2.1f);
    e->StepEarly(2.2f);
    ASSERT_EQ(queued(), 1);
    ModelWeightRequest* r = m_Runner->m_hModelWeightRequests->get_Item(0).Get();
    EXPECT_EQ(r->playerSlot, 2);
    EXPECT_EQ(r->weightIndex, 1);
    EXPECT_EQ(r->curve.Get(), curve.Get());
    EXPECT_EQ(r->startTime, 2.0f);
    EXPECT_EQ(r->endTime, 2.5f);
    // Whatever the seek point, the apply that follows queues it again.
    e->SeekTo(3.0f);
    EXPECT_FALSE(e->IsFired());
    e->Apply(true, 3.0f);
    EXPECT_EQ(queued(), 2);

    Ref<LevelElement> bare = rt::New<LevelElement>(m_Runner, false, 0.0f);
    bare->SetUpBlendShapeCurve(0, 0, rt::New<Z::AnimationCurve>());
    EXPECT_EQ(bare->m_fDuration, 0.0f);
}

TEST_F(TimelineCompile, ASeekInsideATrackHoldHoldsAtTheSlotsTrackPointAtItsStart)
{
    m_Runner->m_hTrack = gametest::StraightTrack(100.0f);
    Ref<Z::AnimationCurve> distance = rt::New<Z::AnimationCurve>(), lateral = rt::New<Z::AnimationCurve>(), push = rt::New<Z::AnimationCurve>();
    gametest::TrackLine(distance.Get(), 10.0f, 0.0f, 0.5f);  // 5 units of the 100 a second
    gametest::TrackLine(lateral.Get(), 10.0f, 1.0f, 1.0f);
    gametest::TrackLine(push.Get(), 1.0f, 0.0f, 4.0f);  // 4 units a second along the forward
    m_Runner->m_hSlotCurvesA->data()[0] = distance;
    m_Runner->m_hSlotCurvesB->data()[0] = lateral;
    // From 2 s to 3 s, and flagged from 4 s to 5 s (a later hold of the
    // slot would end the first at its own start).
    for (bool flag : {false, true})
    {
        Ref<LevelEvent> hold = Event(flag ? 2 : 1, 9, flag ? 240 : 120);
        hold->Param(0)->m_bFlag = flag;
        hold->Param(1)->m_iValue = flag ? 300 : 180;
        hold->m_hCurve = push;
    }
    Ref<Character> player = rt::New<StepRecordingCharacter>();
    m_Session->SetPlayer(player, false);
    ASSERT_EQ(Elements(), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        const bool flag = Element(i)->m_bFlag;
        player->m_fHoldTime = -1.0f;
        const float seek = Element(i)->GetActivationTime() + 0.25f;
        Element(i)->SeekTo(seek);
        const float u = distance->Evaluate(Element(i)->GetActivationTime());
        const Z::Vector3 at = m_Runner->m_hTrack->EvaluatePathPosition(1, -1, false, u, 1.0f);
        const Z::Vector3 forward = m_Runner->m_hTrack->EvaluatePathForward(1, -1, false, u, 1.0f);
        const Z::Vector3 expected = flag ? at + forward * push->Evaluate(seek - Element(i)->GetActivationTime()) : at;
        EXPECT_TRUE(player->IsPoseHeld()) << flag;
        EXPECT_NEAR(player->m_fHoldTime, 0.75f, 1e-5f) << flag;
        EXPECT_NEAR(player->m_vHoldPosition.x, expected.x, 1e-4f) << flag;
        EXPECT_NEAR(player->m_vHoldPosition.y, expected.y, 1e-4f) << flag;
        EXPECT_NEAR(player->m_vHoldPosition.z, expected.z, 1e-4f) << flag;
        EXPECT_EQ(player->m_bHoldKeepsOffset, flag);
        EXPECT_EQ(player->m_hHoldAnchor.Get(), nullptr);
    }
    // Straight along z at 5 units a second from 0: the flagged hold's point
    // at 4 s is 20 along, then a further unit (0.25 s of the push).
    EXPECT_NEAR(player->m_vHoldPosition.z, 21.0f, 0.05f);
}
}  // namespace runnersetuptest

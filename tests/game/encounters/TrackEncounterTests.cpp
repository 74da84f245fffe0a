// The track encounters over real game objects: the entry's conversion, the
// beat snapping, the set's empty and filled frames, the phases by level
// time and by seek, hits through the contact child's zone with the
// session's scoring events, the touch window and the pulse.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "game/actors/ThrowTargetZone.h"
#include "game/encounters/ContactProp.h"
#include "game/encounters/TrackEncounterSet.h"
#include "game/flow/FrameTime.h"
#include "game/camera/GameCamera.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/input/ActionJudge.h"
#include "game/services/GameTunables.h"
#include "game/services/HitTunables.h"
#include "game/input/GameInput.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/actors/ScreenSize.h"
#include "tests/game/levelobjects/StraightTrack.h"

namespace encountertest
{
using namespace Game;
namespace Z = ZeruzEngine;
using Z::Vector3;

struct EncounterSession : GameFlowController
{
    // The scoring events raised, and where: (1, x, y) at a view place,
    // (0, 0, 0) without one.
    std::vector<int32_t> m_Events;
    std::vector<std::vector<float>> m_Places;
    void RaiseScoreEventAt(int32_t kind, int32_t, float x, float y, float) override
    {
        m_Events.push_back(kind);
        m_Places.push_back({1.0f, x, y});
    }
    void OnLevelEvent(int32_t kind, int32_t) override
    {
        m_Events.push_back(kind);
        m_Places.push_back({0.0f, 0.0f, 0.0f});
    }
    // The screen effects asked for: index, rotation and place.
    std::vector<std::vector<float>> m_Spawns;
    Effect2DHandle SpawnEffect2DAt(int32_t index, const Z::Vector2*, bool, float rotation, float x, float y, float, float, float, float, float, float,
                                   Z::Vector2, Z::Vector2) override
    {
        m_Spawns.push_back({static_cast<float>(index), rotation, x, y});
        return Effect2DHandle();
    }
    ZERUZ_CLASS(EncounterSession, GameFlowController, "Game.dll", "TrackEncounterTests", "EncounterSession") {}
};

constexpr float kEncounterFrame = 1.0f / 60.0f;

class TrackEncounterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_PreviousFactory = Services::m_hObjectFactory;
        Ref<ObjectFactory> factory = static_cast<ObjectFactory*>(rt::NewObject(rt::ClassOf<ObjectFactory>()));
        factory->SetSceneUtil(rt::New<SceneUtil>());
        Services::m_hObjectFactory = factory;
        m_PreviousSession = Services::m_hSession;
        m_Session = rt::New<EncounterSession>();
        Services::m_hSession = m_Session;
        m_Set = rt::New<TrackEncounterSet>();
    }
    void TearDown() override
    {
        if (m_Set != nullptr)
            m_Set->DestroyRoot();
        m_Set = nullptr;
        std::vector<int32_t>().swap(m_Session->m_Events);
        std::vector<std::vector<float>>().swap(m_Session->m_Places);
        std::vector<std::vector<float>>().swap(m_Session->m_Spawns);
        Services::m_hSession = m_PreviousSession;
        Services::m_hObjectFactory = m_PreviousFactory;
        m_PreviousSession = nullptr;
        m_Session = nullptr;
        m_PreviousFactory = nullptr;
        physicstest::ResetWorld();
        gametest::CollectManagedHeap();
        for (::Object* o : m_Natives)
            DestroySingleObject(o);
        m_Natives.clear();
    }
    // An entry at frame 120 (2 s) with its own creature object, whose
    // contact child carries a box.
    static Ref<TrackEncounterEntry> Entry(bool exit)
    {
        Ref<TrackEncounterEntry> e = rt::New<TrackEncounterEntry>();
        e->m_iFrame = 120;
        Ref<TrackEncounterValues> v = e->m_hValues;
        v->m_bExit = exit;
        v->m_iExitFrame = 60;
        v->m_iActiveFrame = 60;
        v->m_offset = Vector3(2, 1, 10);
        v->m_exitOffset = Vector3(8, 1, 10);
        Ref<Z::GameObject> body = rt::New<Z::GameObject>(rt::NewString("Creature"));
        Ref<Z::GameObject> contact = rt::New<Z::GameObject>(rt::NewString(TrackEncounter::kContactName));
        contact->get_transform()->SetParent(body->get_transform(), false);
        contact->AddComponent<Z::BoxCollider>();
        v->m_hObject = body;
        return e;
    }
    // A runner whose game camera is a camera of its own, at the origin.
    static Ref<LevelRunner> RunnerWithCamera(Ref<Z::Camera>* camera)
    {
        Ref<Z::GameObject> timeline = rt::New<Z::GameObject>(rt::NewString("Timeline"));
        Ref<Z::GameObject> cameraObject = rt::New<Z::GameObject>(rt::NewString(GameCamera::kCameraObjectName));
        cameraObject->get_transform()->SetParent(timeline->get_transform(), false);
        *camera = cameraObject->AddComponent<Z::Camera>();
        Ref<LevelRunner> runner = rt::New<Z::GameObject>(rt::NewString("Runner"))->AddComponent<LevelRunner>();
        runner->m_hCamera = rt::New<GameCamera>(runner, timeline);
        return runner;
    }
    Ref<TrackEncounter> Add(bool exit)
    {
        m_Set->Add(nullptr, Entry(exit), nullptr);
        return m_Set->Get(m_Set->GetCount() - 1);
    }
    // Level frames from..to (inclusive) at 60 a second.
    void Run(int32_t from, int32_t to, bool hold = true)
    {
        for (int32_t f = from; f <= to; ++f)
            m_Set->Update(kEncounterFrame, kEncounterFrame, FrameTime::ToSeconds(f), 1.0f, hold);
    }

    Ref<ObjectFactory> m_PreviousFactory;
    Ref<GameFlowController> m_PreviousSession;
    Ref<EncounterSession> m_Session;
    Ref<TrackEncounterSet> m_Set;
    std::vector<::Object*> m_Natives;
};

TEST_F(TrackEncounterTest, TheExitSwitchGivesAnExitTimeAndNoActiveTime)
{
    const struct
    {
        bool exit;
        float exitTime, activeTime;
    } cases[] = {{true, 3.0f, -1.0f}, {false, -1.0f, 3.0f}};
    for (const auto& c : cases)
    {
        Ref<TrackEncounterConfig> config = TrackEncounterConfig::FromEntry(Entry(c.exit));
        EXPECT_FLOAT_EQ(config->startTime, 2.0f) << c.exit;
        EXPECT_FLOAT_EQ(config->exitTime, c.exitTime) << c.exit;
        EXPECT_FLOAT_EQ(config->activeTime, c.activeTime) << c.exit;
        EXPECT_FLOAT_EQ(config->activeDuration, 80.0f / 60.0f) << c.exit;
        EXPECT_FLOAT_EQ(config->appearDuration, 0.5f) << c.exit;
    }
}

TEST_F(TrackEncounterTest, AnEncounterWithTheExitSwitchNeverActivatesAndLeavesAtItsExitTime)
{
    Ref<TrackEncounter> e = Add(true);
    EXPECT_FLOAT_EQ(e->appearTime, 1.5f);
    Run(0, 89);
    EXPECT_FALSE(e->IsVisible()) << "before its appearance";
    Run(90, 179);
    EXPECT_TRUE(e->IsVisible());
    EXPECT_TRUE(e->propShown) << "resting after the appearance";
    EXPECT_FALSE(e->exiting);
    Run(180, 195);
    EXPECT_TRUE(e->exiting);
    EXPECT_FALSE(e->active);
    EXPECT_FALSE(e->preActiveStarted);
    EXPECT_TRUE(e->IsVisible()) << "still on its way out";
    Run(196, 240);
    EXPECT_FALSE(e->IsVisible()) << "gone after the exit's 30 frames";
    EXPECT_FALSE(e->active);
    // It left along its exit path: at its exit offset.
    EXPECT_NEAR(e->anchor->m_hTransform->get_localPosition().x, 8.0f, 1e-3f);
}

// Each phase takes its sound by its own name from the game's sound table;
// a name the table lacks leaves that phase silent (id 0), as does a game
// without audio.
TEST_F(TrackEncounterTest, EachPhaseTakesItsSoundIdByNameFromTheSoundTable)
{
    Ref<GameAudioManager> previous = Services::m_hAudio;
    Ref<GameAudioManager> audio = rt::New<GameAudioManager>();
    const struct
    {
        const char* name;
        int32_t phase, id;
    } named[] = {{"encounter exit", TrackEncounter::kExitSound, 71},       {"encounter finish", TrackEncounter::kFinishSound, 72},
                 {"encounter appear", TrackEncounter::kAppearSound, 73},   {"encounter hit", TrackEncounter::kHitSound, 74},
                 {"encounter active", TrackEncounter::kActiveSound, 76},   {"encounter pre-active", TrackEncounter::kPreActiveSound, 77},
                 // Only the other kind of creature has a near sound here.
                 {"encounter b near", TrackEncounter::kNearSound, 0}};
    for (const auto& n : named)
        audio->m_hIdByName->Add(rt::NewString(n.name), n.id == 0 ? 99 : n.id);
    Services::m_hAudio = audio;
    Ref<TrackEncounter> e = Add(false);
    Services::m_hAudio = nullptr;
    Ref<TrackEncounter> silent = Add(false);
    Services::m_hAudio = previous;
    for (const auto& n : named)
    {
        EXPECT_EQ(e->sounds[n.phase], n.id) << n.name;
        EXPECT_EQ(silent->sounds[n.phase], 0) << n.name;
    }
    // A silent encounter still runs through its phases.
    Run(0, 300, false);
    EXPECT_TRUE(silent->IsFinishedShown());
}

TEST_F(TrackEncounterTest, SnappingMovesAFrameToTheNearestBeatBoundary)
{
    const struct
    {
        int32_t bpm, offset, frame;
        float cycles;
        int32_t want;
    } cases[] = {{-1, 7, 35, 1.0f, 35}, {120, 0, 35, 1.0f, 30}, {120, 0, 30, 1.0f, 30}, {120, 0, 44, 1.0f, 30},
                 {120, 0, 46, 1.0f, 60},  {120, 5, 30, 1.0f, 25}, {120, 0, 50, 2.0f, 60}, {60, 0, 95, 1.0f, 120}};
    for (const auto& c : cases)
        EXPECT_EQ(TrackEncounterSet::SnapFrameToBeat(c.bpm, c.offset, c.frame, c.cycles), c.want)
            << c.bpm << " bpm, offset " << c.offset << ", frame " << c.frame << ", " << c.cycles << " beats";
}

TEST_F(TrackEncounterTest, AnEmptySetDoesNothingAndPreloadsNothing)
{
    Run(0, 10);
    m_Set->Seek(5.0f);
    m_Set->ApplyPropertyBlocks();
    m_Set->Preload();
    EXPECT_EQ(m_Set->preloadedNames->get_Count(), 0);
    EXPECT_TRUE(m_Set->root == nullptr) << "no root before the first entry";
    Add(false);
    ASSERT_TRUE(m_Set->root != nullptr);
    m_Set->Preload();
    ASSERT_EQ(m_Set->preloadedNames->get_Count(), 4);
    EXPECT_EQ(rt::ToUtf8(m_Set->preloadedNames->get_Item(1).Get()), TrackEncounterSet::kEffectNames[1]);
    // A second preload registers nothing again.
    m_Set->Preload();
    EXPECT_EQ(m_Set->preloadedNames->get_Count(), 4);
}

TEST_F(TrackEncounterTest, HitsThroughTheZoneFlashAndScoreAndTheLastBlowFinishes)
{
    Ref<TrackEncounter> e = Add(false);
    Run(0, 150);
    ASSERT_TRUE(e->hitZone != nullptr);
    EXPECT_TRUE(e->hitZone->m_bRearm);
    ASSERT_EQ(e->health, 3);
    e->hitZone->m_iHitValue = 1;
    e->hitZone->Fire();
    EXPECT_EQ(e->health, 2);
    EXPECT_EQ(m_Session->m_Events, std::vector<int32_t>({TrackEncounter::kHitScoreEvent}));
    EXPECT_EQ(e->GetFlash(), 1.0f);
    Run(151, 155);
    EXPECT_EQ(e->GetFlash(), 1.0f) << "within 0.1 s";
    Run(156, 157);
    EXPECT_EQ(e->GetFlash(), 0.0f) << "past 0.1 s";
    EXPECT_FALSE(e->finished);
    // Damage equal to what is left finishes it.
    e->hitZone->m_iHitValue = 2;
    e->hitZone->Fire();
    EXPECT_TRUE(e->finished);
    EXPECT_TRUE(e->IsFinishedShown());
    EXPECT_EQ(m_Session->m_Events, std::vector<int32_t>({TrackEncounter::kHitScoreEvent, TrackEncounter::kFinishScoreEvent}));
    EXPECT_FALSE(e->hitZone->get_gameObject()->get_activeSelf()) << "the zone is hidden";
}

// Through the flow's own scoring with the runner's camera: a hit or the
// kill of a creature in view scores at its place in the view (pixels from
// the view's centre), one out of view without a place.
TEST_F(TrackEncounterTest, HitsAndTheKillScoreAtTheCreaturesViewPlaceInViewAndWithoutOneOutOfIt)
{
    Ref<Z::Camera> camera;
    Ref<LevelRunner> runner = RunnerWithCamera(&camera);
    Ref<Z::GameObject> cameraObject = camera->get_gameObject();
    m_Session->m_hRunner = runner;
    const int previousWidth = GetScreenManagerIPhone().GetWidth(), previousHeight = GetScreenManagerIPhone().GetHeight();
    gametest::SetScreenSize(1024, 512);
    Ref<ScreenMetrics> previousMetrics = Services::m_hScreenMetrics;
    Services::m_hScreenMetrics = rt::New<ScreenMetrics>();
    const float w = static_cast<float>(Services::m_hScreenMetrics->GetViewWidth()), h = static_cast<float>(Services::m_hScreenMetrics->GetViewHeight());

    m_Set->Add(runner, Entry(false), nullptr);
    m_Set->Add(runner, Entry(false), nullptr);
    Ref<TrackEncounter> seen = m_Set->Get(0), unseen = m_Set->Get(1);
    Run(0, 150);
    ASSERT_TRUE(seen->IsVisible());
    const Vector3 at = seen->creature->m_hTransform->get_position();
    // The camera looks a little beside it: the creature stands left of
    // the view's centre.
    cameraObject->get_transform()->LookAt(at + Vector3(1, 0.5f, 0), Vector3(0, 1, 0));
    const Vector3 vp = camera->WorldToViewportPoint(at);
    ASSERT_LT(vp.x, 0.45f);
    const std::vector<float> place = {1.0f, (vp.x - 0.5f) * w, (vp.y - 0.5f) * h};
    seen->hitZone->m_iHitValue = 1;
    seen->hitZone->Fire();
    // Looking away, the next hit scores without a place.
    cameraObject->get_transform()->LookAt(at * -1.0f, Vector3(0, 1, 0));
    seen->hitZone->Fire();
    unseen->hitZone->m_iHitValue = 3;
    unseen->hitZone->Fire();
    EXPECT_TRUE(unseen->finished);
    cameraObject->get_transform()->LookAt(at + Vector3(1, 0.5f, 0), Vector3(0, 1, 0));
    seen->hitZone->Fire();
    EXPECT_TRUE(seen->finished);
    EXPECT_EQ(m_Session->m_Events, std::vector<int32_t>({TrackEncounter::kHitScoreEvent, TrackEncounter::kHitScoreEvent,
                                                         TrackEncounter::kFinishScoreEvent, TrackEncounter::kFinishScoreEvent}));
    ASSERT_EQ(m_Session->m_Places.size(), 4u);
    const std::vector<float> none = {0.0f, 0.0f, 0.0f};
    for (size_t i : {0u, 3u})
    {
        for (size_t k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(m_Session->m_Places[i][k], place[k], 1e-2f) << i << " " << k;
        }
    }
    EXPECT_EQ(m_Session->m_Places[1], none);
    EXPECT_EQ(m_Session->m_Places[2], none);

    m_Session->m_hRunner = nullptr;
    Services::m_hScreenMetrics = previousMetrics;
    gametest::SetScreenSize(previousWidth, previousHeight);
}

// In a level at 100 a minute (a beat of 0.6 s): the pre-active stage of
// rate 2 lasts half a beat, the finish of rate 0.5 two beats; the pulse
// motion over two beats runs on the runner's music clock and starts its
// cycle at the end of the appearance (2.0 s snapped to the cycle's
// nearest boundary, 2.4 s); the tunables' curves ease the appearance's and
// the active phase's paths.
TEST_F(TrackEncounterTest, StagesLastTheLevelsBeatOverTheirRateAndThePathsFollowTheTunablesCurves)
{
    Ref<LevelRunner> runner = rt::New<Z::GameObject>(rt::NewString("Runner"))->AddComponent<LevelRunner>();
    runner->m_iBpm = 100;
    runner->m_fBeatLength = 0.6f;
    Ref<TrackEncounterTunables> tunables = rt::New<TrackEncounterTunables>();
    tunables->stages = rt::New<List<Ref<TrackEncounterStage>>>();
    for (int32_t i = 0; i < TrackEncounter::kStageCount; ++i)
        tunables->stages->Add(rt::New<TrackEncounterStage>());
    tunables->stages->get_Item(TrackEncounter::kPreActiveStage)->rate = 2.0f;
    tunables->stages->get_Item(TrackEncounter::kFinishStage)->rate = 0.5f;
    tunables->appearCurve = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.5f);
    tunables->activeCurve = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.5f);
    TrackEncounter::s_hTunables = tunables;
    Ref<TrackEncounterEntry> entry = Entry(false);
    entry->m_hValues->m_fPulseRate = 0.5f;
    entry->m_hValues->m_hPulseCurveX = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    m_Set->Add(runner, entry, nullptr);
    TrackEncounter::s_hTunables = nullptr;
    Ref<TrackEncounter> e = m_Set->Get(0);
    EXPECT_NEAR(e->GetPreActiveSpan(), 0.3f, 1e-6f);
    EXPECT_NEAR(e->GetFinishSpan(), 1.2f, 1e-6f);
    EXPECT_NEAR(e->pulsePhase, -0.4f, 1e-5f);
    Ref<Z::Transform> anchor = e->anchor->m_hTransform;
    auto frames = [&](int32_t from, int32_t to) {
        for (int32_t f = from; f <= to; ++f)
        {
            runner->m_fLevelTime = FrameTime::ToSeconds(f);
            m_Set->Update(kEncounterFrame, kEncounterFrame, FrameTime::ToSeconds(f), 1.0f, true);
        }
    };
    // Appearing from 1.5 s: at 1.75 s half way, which the curve makes a
    // quarter of the way from the start offset (0) to the offset.
    frames(0, 105);
    EXPECT_NEAR((anchor->get_localPosition() - Vector3(2, 1, 10) * 0.25f).get_magnitude(), 0.0f, 1e-4f);
    // Resting at 2.5 s: the pulse motion's x is the cycle's progress,
    // (2.5 + 0.4) / 1.2 less whole cycles.
    frames(106, 150);
    EXPECT_NEAR(anchor->get_localPosition().x, 2.0f + (2.9f / 1.2f - 2.0f), 1e-3f);
    // Pre-active from 3.0 - 0.3 s, over 0.3 s.
    int32_t first = 151;
    while (FrameTime::ToSeconds(first) <= e->activeTime - e->GetPreActiveSpan())
        ++first;
    ASSERT_LT(first, 171);
    frames(151, 171);
    EXPECT_NEAR(e->preActiveProgress, static_cast<float>(171 - first + 1) / 60.0f / 0.3f, 1e-4f);
    // Active from 3.0 s over 80 frames: 20 in, the curve keeps 7/8 of the
    // authored offset.
    frames(172, 200);
    ASSERT_TRUE(e->active);
    EXPECT_NEAR(anchor->get_localPosition().z, 10.0f * 0.875f, 1e-3f);
    // Killed: it sinks from where it stood to the track's height over the
    // two-beat finish, along 1 - cos, keeping its place by the player.
    const Vector3 before = anchor->get_localPosition();
    e->TakeDamage(3);
    ASSERT_TRUE(e->finished);
    frames(201, 236);
    EXPECT_NEAR(anchor->get_localPosition().z, before.z, 1e-4f);
    EXPECT_NEAR(anchor->get_localPosition().y, before.y * std::cos(0.5f * 1.5707963f), 1e-3f);
}

// An encounter with a target zone: it moves from its place towards its
// target offset as the active path runs out and is gone at the path's
// end; its target box is the creature's own box beside its contact, shown
// until it finishes.
TEST_F(TrackEncounterTest, ATargetZonesEncounterMovesToItsTargetAndGoesAtTheActivePathsEnd)
{
    Ref<TrackEncounterEntry> entry = Entry(false);
    entry->m_hValues->m_bUseTargetZone = true;
    entry->m_hValues->m_targetOffset = Vector3(0, 0, 4);
    Ref<Z::GameObject> box = rt::New<Z::GameObject>(rt::NewString("Box"));
    box->get_transform()->SetParent(entry->m_hValues->m_hObject->get_transform(), false);
    box->AddComponent<Z::BoxCollider>();
    m_Set->Add(nullptr, entry, nullptr);
    Ref<TrackEncounter> e = m_Set->Get(0);
    ASSERT_EQ(e->targetZone.Get(), box.Get());
    Run(0, 200);
    ASSERT_TRUE(e->active);
    EXPECT_TRUE(box->get_activeSelf());
    // 20 of 80 frames: a quarter of the way from (2, 1, 10) to (0, 0, 4).
    EXPECT_NEAR((e->anchor->m_hTransform->get_localPosition() - Vector3(1.5f, 0.75f, 8.5f)).get_magnitude(), 0.0f, 1e-3f);
    Run(201, 262);
    EXPECT_TRUE(e->finished);
    EXPECT_TRUE(e->IsFinishedShown());
    EXPECT_FALSE(e->IsVisible()) << "gone at the path's end";
    // A kill hides the box too; a seek back shows it again.
    e->Seek(2.5f);
    EXPECT_TRUE(box->get_activeSelf());
    e->TakeDamage(3);
    EXPECT_FALSE(box->get_activeSelf());
}

TEST_F(TrackEncounterTest, ATouchInTheLastNoTouchWindowDoesNotEngage)
{
    // Both active from 3 s (frame 180) for 80 frames; the window is the
    // last 0.25 s (15 frames).
    Ref<TrackEncounter> early = Add(false);
    Ref<TrackEncounter> late = Add(false);
    Run(0, 200);
    ASSERT_TRUE(early->active);
    // 60 frames of active time left: the touch engages and its bump runs.
    early->SetTouched(true);
    Run(201, 205);
    EXPECT_TRUE(early->engaged);
    EXPECT_GT(early->touchProgress, 0.0f);
    // The other one is touched with 13 frames left.
    Run(206, 247);
    ASSERT_FALSE(late->finished);
    ASSERT_LT(late->activeDuration - late->activeElapsed, late->GetTunables()->noTouchWindow);
    late->SetTouched(true);
    Run(248, 250);
    EXPECT_FALSE(late->engaged);
    EXPECT_EQ(late->touchProgress, 0.0f);
    EXPECT_EQ(late->hitElapsed, 0.0f);
    // Releasing the hold while touched finishes it.
    Run(251, 251, false);
    EXPECT_TRUE(late->finished);
}

TEST_F(TrackEncounterTest, TheContactPropsPickTouchesItUntilTheHoldEndsAndAStrikeOnItStartsTheLinger)
{
    Ref<TrackEncounter> e = Add(false);
    Ref<GameInput> previousInput = Services::m_hInput;
    Ref<GameInput> input = rt::New<GameInput>();
    Services::m_hInput = input;
    Run(0, 60);
    ASSERT_TRUE(e->contactProp != nullptr);
    ContactProp* prop = e->contactProp.Get();
    EXPECT_EQ(prop->GetTransform().Get(), e->contact->get_transform().Get());
    EXPECT_FALSE(prop->IsTargetable()) << "hidden before the creature has come in";
    prop->SetHighlight(true);
    EXPECT_FALSE(e->touched);
    Run(61, 200);
    ASSERT_TRUE(e->active);
    ASSERT_TRUE(prop->IsTargetable());
    // The runner's pick is the touch; the aim point slipping off is not a
    // release.
    prop->SetHighlight(false);
    EXPECT_FALSE(e->touched);
    prop->SetHighlight(true);
    EXPECT_TRUE(e->touched);
    prop->SetHighlight(false);
    EXPECT_TRUE(e->touched);
    // Held while the aim window is open, its hold time counting; the
    // window's close is the hold's end, which the encounter sees.
    input->m_fAimTimeLeft = 1.0f, input->m_fAimCharge = 1.0f;
    GameSessionState::SetUnscaledDeltaTime(kEncounterFrame);
    for (int32_t i = 0; i < 3; ++i)
        prop->Update(kEncounterFrame, 3.4f);
    EXPECT_NEAR(prop->GetHoldTime(), 3.0f * kEncounterFrame, 1e-6f);
    Run(201, 205, input->IsHoldPromptActive(true));
    EXPECT_TRUE(e->engaged) << "a touch with time left engages";
    input->m_fAimTimeLeft = -kEncounterFrame;
    EXPECT_FALSE(input->IsHoldPromptActive(true)) << "a closed window's charge holds nothing";
    prop->Update(kEncounterFrame, 3.5f);
    EXPECT_TRUE(e->touched);
    EXPECT_FALSE(e->finished);
    Run(206, 206, input->IsHoldPromptActive(true));
    EXPECT_TRUE(e->finished) << "the hold ended while touched";
    EXPECT_FALSE(prop->IsTargetable()) << "hidden with the creature's finish";
    e->Seek(3.4f);
    // A strike on the contact collects it once and starts the linger.
    prop->Collect();
    EXPECT_EQ(e->lingerCountdown, e->GetTunables()->lingerTime);
    EXPECT_FALSE(prop->IsTargetable());
    e->lingerCountdown = -1.0f;
    prop->Collect();
    EXPECT_EQ(e->lingerCountdown, -1.0f) << "collected once";
    // A seek resets it with the encounter, quietly.
    prop->SetHighlight(true);
    e->Seek(3.5f);
    EXPECT_FALSE(e->touched);
    EXPECT_FALSE(prop->m_bHeld);
    EXPECT_EQ(prop->m_fResetDuration, e->GetPreActiveSpan());
    EXPECT_TRUE(prop->IsTargetable());
    prop->Collect();
    const float linger = e->GetTunables()->lingerTime;
    const int32_t from = FrameTime::ToFrames(3.5f) + 1;
    const int32_t frames = static_cast<int32_t>(std::ceil(linger / kEncounterFrame));
    Run(from, from + frames - 2);
    EXPECT_FALSE(e->finished);
    Run(from + frames - 1, from + frames + 1);
    EXPECT_TRUE(e->finished) << "the linger ran out";
    Services::m_hInput = previousInput;
}

// Through the running level: the contact registers with the runner, the
// aim finds it where the game camera sees it, which touches the creature,
// and the strike on the found target starts the linger.
TEST_F(TrackEncounterTest, TheAimFindsTheContactThroughTheRunnersCameraAndItsStrikeStartsTheLinger)
{
    Ref<Z::Camera> camera;
    Ref<LevelRunner> runner = RunnerWithCamera(&camera);
    Ref<Z::GameObject> cameraObject = camera->get_gameObject();
    ASSERT_EQ(runner->GetGameCamera()->GetCamera().Get(), camera.Get());
    Ref<Z::GameObject> radii = rt::New<Z::GameObject>(rt::NewString("Radii"));
    Ref<TargetingTunables> targeting = radii->AddComponent<TargetingTunables>();
    targeting->m_fAcceptRadius = targeting->m_fLockedAcceptRadius = 200.0f;
    targeting->m_fFarRadius = targeting->m_fLockedFarRadius = 100.0f;
    // Tunables holding only the radii (no game prefab to load here).
    Ref<GameTunables> previousTunables = Services::m_hTunables;
    Services::m_hTunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
    Services::m_hTunables->m_hTargetingTunables = targeting;
    Ref<GameInput> previousInput = Services::m_hInput;
    Services::m_hInput = rt::New<GameInput>();
    m_Session->m_hRunner = runner;
    // A 1024 x 512 screen, the view it gives and the camera's pixels.
    const int previousWidth = GetScreenManagerIPhone().GetWidth(), previousHeight = GetScreenManagerIPhone().GetHeight();
    gametest::SetScreenSize(1024, 512);
    Ref<ScreenMetrics> previousMetrics = Services::m_hScreenMetrics;
    Services::m_hScreenMetrics = rt::New<ScreenMetrics>();

    m_Set->Add(runner, Entry(false), nullptr);
    Ref<TrackEncounter> e = m_Set->Get(0);
    ASSERT_EQ(runner->GetRuntimePropCount(), 1) << "the contact registered with the runner";
    ActionJudgeHost host;
    AimTargetQuery q;
    Run(0, 60);
    EXPECT_FALSE(host.FindAimTarget(&q)) << "nothing to find before it has come in";
    EXPECT_EQ(q.targetId, -1);
    Run(61, 200);
    ASSERT_TRUE(e->active);
    // The camera looks away: the creature is off screen.
    const Vector3 at = e->contact->get_transform()->get_position();
    cameraObject->get_transform()->LookAt(at * -1.0f, Vector3(0, 1, 0));
    EXPECT_FALSE(host.FindAimTarget(&q));
    EXPECT_FALSE(e->touched);
    // Seen at the view's centre, where the aim point rests.
    cameraObject->get_transform()->LookAt(at, Vector3(0, 1, 0));
    ASSERT_TRUE(host.FindAimTarget(&q));
    EXPECT_EQ(q.targetId, 0);
    EXPECT_NEAR(q.value, 0.0f, 0.5f) << "pixels from the aim point";
    EXPECT_NEAR(q.point.x, 0.0f, 1e-3f);
    EXPECT_FALSE(q.lockOnly) << "within the far radius";
    EXPECT_TRUE(e->touched);
    // The strike on it: its place on screen, and the linger.
    Z::Vector2 point(5.0f, 5.0f);
    bool bonus = true;
    Ref<Z::Transform> struck;
    ASSERT_TRUE(host.StrikeAimTarget(q.targetId, &point, &struck, &bonus));
    EXPECT_NE(struck, nullptr) << "the struck contact's object";
    EXPECT_NEAR(point.x, 0.0f, 0.5f);
    EXPECT_NEAR(point.y, 0.0f, 0.5f);
    EXPECT_FALSE(bonus);
    EXPECT_EQ(e->lingerCountdown, e->GetTunables()->lingerTime);
    EXPECT_FALSE(host.FindAimTarget(&q)) << "a struck contact is no target";
    EXPECT_FALSE(host.StrikeAimTarget(1, &point, &struck, &bonus)) << "no such target";

    m_Session->m_hRunner = nullptr;
    Services::m_hInput = previousInput;
    Services::m_hTunables = previousTunables;
    Services::m_hScreenMetrics = previousMetrics;
    gametest::SetScreenSize(previousWidth, previousHeight);
}

TEST_F(TrackEncounterTest, ASeekRebuildsThePhaseFromTheLevelTime)
{
    Ref<TrackEncounter> e = Add(false);
    const struct
    {
        float t;
        bool visible, active, finished, prop;
    } cases[] = {{1.0f, false, false, false, false}, {1.8f, true, false, false, true},  {2.6f, true, false, false, true},
                 {3.5f, true, true, false, true},    {3.0f + 80.0f / 60.0f + 0.01f, false, true, true, false}, {1.6f, true, false, false, false}};
    for (const auto& c : cases)
    {
        e->Seek(c.t);
        EXPECT_EQ(e->IsVisible(), c.visible) << c.t;
        EXPECT_EQ(e->active, c.active) << c.t;
        EXPECT_EQ(e->finished, c.finished) << c.t;
        EXPECT_EQ(e->propShown, c.prop) << c.t;
    }
    // Seeking back before its appearance gives it its health again.
    e->TakeDamage(1);
    e->Seek(0.0f);
    EXPECT_EQ(e->health, 3);
    EXPECT_FALSE(e->finished);
}

TEST_F(TrackEncounterTest, PulseRateZeroGivesNoPulseOffset)
{
    Ref<TrackEncounter> e = Add(false);
    e->pulseCurveY = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 2.0f);
    e->UpdatePulseOffset(0.25f);
    EXPECT_FLOAT_EQ(e->pulseOffset.y, 1.5f);
    e->pulseRate = 0.0f;
    e->UpdatePulseOffset(0.25f);
    EXPECT_EQ(e->pulseOffset.y, 0.0f);
    e->pulseRate = 0.00005f;
    e->UpdatePulseOffset(0.25f);
    EXPECT_EQ(e->pulseOffset.y, 0.0f);
}
// On a straight track 100 long with the player a tenth along it (10 units)
// and off the centre by its lateral offset: resting, the anchor stands 10
// ahead, 1 up and 2 to the player's left (its right faces back) and looks
// at the player; active, it closes in on the player's own place.
TEST_F(TrackEncounterTest, OnTheTrackItStandsAheadOfThePlayerAndClosesInOnThem)
{
    Ref<LevelTrack> track = gametest::StraightTrack(100.0f);
    for (float lateral : {0.0f, 1.5f})
    {
        Ref<TrackEncounter> e = Add(false);
        const Vector3 player(lateral, 0.0f, 10.0f);
        e->SetTrackFrame(track, 0.1f, lateral, Vector3(0, 0, 0), Z::Quaternion::get_identity());
        Run(0, 150);
        ASSERT_TRUE(e->propShown);
        Ref<Z::Transform> anchor = e->anchor->m_hTransform;
        const Vector3 at = anchor->get_position();
        EXPECT_NEAR((at - Vector3(-2.0f, 1.0f, 20.0f)).get_magnitude(), 0.0f, 1e-3f) << lateral;
        const Vector3 towards = (player - at).get_normalized();
        EXPECT_NEAR((anchor->get_forward() - towards).get_magnitude(), 0.0f, 1e-3f) << lateral;

        Run(151, 220);
        ASSERT_TRUE(e->active);
        ASSERT_FALSE(e->finished);
        const float a = e->activeElapsed / e->activeDuration;
        ASSERT_GT(a, 0.3f);
        const Vector3 expected(lateral * a - 2.0f * (1.0f - a), 1.0f - a, 10.0f + 10.0f * (1.0f - a));
        EXPECT_NEAR((anchor->get_position() - expected).get_magnitude(), 0.0f, 1e-3f) << lateral;
        m_Set->DestroyRoot();
        m_Set = rt::New<TrackEncounterSet>();
    }
}
// The stages' curves pose the creature phase by phase over its rest pose
// and their ramps colour it; a frame with no ramp leaves it uncoloured.
// Stages here: appear rises 1 and reddens over its progress; idle doubles
// the scale; exit turns it up to 90 degrees about y; active scales it down
// with the closing-in (k); the touch bump adds up to half the scale over
// its progress; finish greens it over its span.
TEST_F(TrackEncounterTest, TheStagesPoseAndColourTheCreaturePhaseByPhase)
{
    auto line = [](float a, float b) { return Z::AnimationCurve::Linear(0.0f, a, 1.0f, b); };
    auto ramp = [&](bool red) {
        // A wrapper with a native texture behind it, its colours cached as
        // the factory's ramp of it.
        ::Object* native = ::Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Natives.push_back(native);
        Ref<Z::Texture2D> texture = rt::New<Z::Texture2D>(2, 1);
        SetCachedPtrOnScriptingWrapper(static_cast<System::Object*>(texture.Get()), native);
        Ref<CurveRGBA> colours = rt::New<CurveRGBA>();
        colours->m_hR = red ? line(0, 1) : line(0, 0);
        colours->m_hG = red ? line(0, 0) : line(0, 1);
        colours->m_hB = line(0, 0);
        colours->m_hA = line(1, 1);
        Services::m_hObjectFactory->SetRampCurve(texture, colours);
        return texture;
    };
    Services::m_hObjectFactory->m_hRampCurves = rt::New<RampCurveCache>();
    Ref<TrackEncounterTunables> tunables = rt::New<TrackEncounterTunables>();
    tunables->stages = rt::New<List<Ref<TrackEncounterStage>>>();
    for (int32_t i = 0; i < TrackEncounter::kStageCount; ++i)
        tunables->stages->Add(rt::New<TrackEncounterStage>());
    tunables->stages->get_Item(TrackEncounter::kAppearStage)->positionCurveY = line(0, 1);
    tunables->stages->get_Item(TrackEncounter::kAppearStage)->colourRamp = ramp(true);
    tunables->stages->get_Item(TrackEncounter::kIdleStage)->scaleCurve = line(2, 2);
    tunables->stages->get_Item(TrackEncounter::kExitStage)->rotationCurveY = line(0, 90);
    tunables->stages->get_Item(TrackEncounter::kActiveStage)->scaleCurve = line(0, 1);
    tunables->stages->get_Item(TrackEncounter::kTouchStage)->scaleCurve = line(0, 0.5f);
    tunables->stages->get_Item(TrackEncounter::kTouchStage)->rate = 0.25f;
    tunables->stages->get_Item(TrackEncounter::kFinishStage)->colourRamp = ramp(false);
    TrackEncounter::s_hTunables = tunables;
    Ref<TrackEncounter> leaving = Add(true);
    Ref<TrackEncounter> closing = Add(false);
    Ref<TrackEncounter> touched = Add(false);
    TrackEncounter::s_hTunables = nullptr;
    Ref<Z::Transform> c = leaving->creature->m_hTransform;

    // Appearing from frame 90 over 30 frames: at 104 the progress is 7/15.
    Run(0, 104);
    const float a0 = (104.0f / 60.0f - 1.5f) / 0.5f;
    EXPECT_NEAR(c->get_localPosition().y, a0, 1e-4f);
    EXPECT_NEAR(leaving->GetColour().r, a0, 1e-4f);
    EXPECT_EQ(leaving->GetColour().a, 1.0f);
    // Resting: twice the scale, back at its rest place, uncoloured.
    Run(105, 150);
    EXPECT_EQ(c->get_localScale(), Vector3(2, 2, 2));
    EXPECT_NEAR(c->get_localPosition().y, 0.0f, 1e-6f);
    EXPECT_EQ(leaving->GetColour(), Z::Color(0, 0, 0, 0));
    // Leaving from frame 180: 21 of its 30 frames turn it 63 degrees, at
    // its own scale.
    Run(151, 200);
    EXPECT_NEAR(c->get_localEulerAngles().y, 63.0f, 1e-2f);
    EXPECT_NEAR((c->get_localScale() - Vector3(1, 1, 1)).get_magnitude(), 0.0f, 1e-6f);

    // Active from frame 181: at 200, 20 of 80 frames leave k = 0.75.
    EXPECT_NEAR(closing->creature->m_hTransform->get_localScale().x, 0.75f, 1e-4f);
    // A touch engages; a frame of the quarter-second bump adds a fifteenth
    // of its half.
    touched->SetTouched(true);
    Run(201, 201);
    ASSERT_TRUE(touched->engaged);
    ASSERT_NEAR(touched->touchProgress, 1.0f / 15.0f, 1e-4f);
    EXPECT_NEAR(touched->creature->m_hTransform->get_localScale().x, (1.0f - 21.0f / 80.0f) * (1.0f + 0.5f / 15.0f), 1e-4f);
    // Released: it finishes and greens over the finish span from the scale
    // the active stage left, the bump of its last touch on it.
    const float left = touched->creature->m_hTransform->get_localScale().x;
    Run(202, 202, false);
    ASSERT_TRUE(touched->finished);
    Run(203, 203, false);
    EXPECT_NEAR(touched->GetColour().g, (2.0f / 60.0f) / touched->GetFinishSpan(), 1e-4f);
    EXPECT_NEAR(touched->creature->m_hTransform->get_localScale().x, left * (1.0f + 0.5f * touched->touchProgress), 1e-4f);
    EXPECT_GT(touched->touchProgress, 0.1f);
    Run(204, 240, false);
    EXPECT_EQ(touched->GetColour(), Z::Color(0, 0, 0, 0)) << "past the finish span";
    EXPECT_FALSE(closing->finished) << "the hold only ends a touched one";
}

// Stages read from data carry keyless curves where nothing was authored:
// those leave the creature at its rest scale through every phase, as
// missing ones do.  A finished creature's body is hidden; a seek shows it
// again.
TEST_F(TrackEncounterTest, KeylessStageCurvesLeaveTheRestScaleAndAFinishHidesTheBody)
{
    Ref<TrackEncounterTunables> tunables = rt::New<TrackEncounterTunables>();
    tunables->stages = rt::New<List<Ref<TrackEncounterStage>>>();
    for (int32_t i = 0; i < TrackEncounter::kStageCount; ++i)
    {
        Ref<TrackEncounterStage> stage = rt::New<TrackEncounterStage>();
        stage->scaleCurve = rt::New<Z::AnimationCurve>();
        tunables->stages->Add(stage);
    }
    TrackEncounter::s_hTunables = tunables;
    Ref<TrackEncounter> leaving = Add(true);
    Ref<TrackEncounterEntry> drawn = Entry(false);
    drawn->m_hValues->m_hObject->AddComponent<Z::MeshRenderer>();
    m_Set->Add(nullptr, drawn, nullptr);
    Ref<TrackEncounter> closing = m_Set->Get(m_Set->GetCount() - 1);
    TrackEncounter::s_hTunables = nullptr;
    // Appearing at 104, resting at 150, leaving at 200 and active at 200.
    for (int32_t frame : {104, 150, 200})
    {
        Run(frame == 104 ? 0 : frame - 45, frame);
        EXPECT_EQ(leaving->creature->m_hTransform->get_localScale(), Vector3(1, 1, 1)) << frame;
    }
    EXPECT_NEAR(closing->creature->m_hTransform->get_localScale().x, 1.0f, 1e-6f);
    ASSERT_TRUE(closing->creature->m_hRenderer->get_enabled());
    closing->Finish();
    EXPECT_FALSE(closing->creature->m_hRenderer->get_enabled());
    m_Set->Seek(FrameTime::ToSeconds(150));
    EXPECT_TRUE(closing->creature->m_hRenderer->get_enabled());
}

// The creature's skin and marker: the skin's first shape is full at rest
// and once pre-active and loses it at 300 a second once active; the marker
// shows while active until a touch or the finish.  The variant's marker
// instead is hidden small once pre-active, grows in a tenth of a second
// and spins at 2000 degrees a second.
TEST_F(TrackEncounterTest, TheSkinLosesItsShapeOnceActiveAndTheMarkerShowsWhileActive)
{
    auto creature = [&](Ref<Z::SkinnedMeshRenderer>* skin, Ref<Z::Renderer>* marker) {
        Ref<TrackEncounterEntry> entry = Entry(false);
        Ref<Z::GameObject> body = entry->m_hValues->m_hObject;
        body->AddComponent<Z::MeshRenderer>();
        Ref<Z::GameObject> skinObject = rt::New<Z::GameObject>(rt::NewString("Skin"));
        skinObject->get_transform()->SetParent(body->get_transform(), false);
        *skin = skinObject->AddComponent<Z::SkinnedMeshRenderer>();
        // One shape channel on a native mesh, so weights stick.
        Ref<Z::Mesh> mesh = rt::New<Z::Mesh>();
        const int32_t id = GetInstanceIDFromScriptingWrapper(static_cast<System::Object*>(mesh.Get()));
        BlendShapeData& shapes = static_cast<::Mesh*>(InstanceIDToObject(&id))->GetWritableBlendShapeData();
        shapes.vertices.push_back(BlendShapeVertex());
        shapes.shapes.push_back(MeshBlendShape());
        shapes.shapes.back().vertexCount = 1;
        MeshBlendShapeChannel channel;
        channel.name = core::string("Shape");
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
        shapes.fullWeights.push_back(100.0f);
        (*skin)->set_sharedMesh(mesh);
        Ref<Z::GameObject> markerObject = rt::New<Z::GameObject>(rt::NewString(TrackEncounter::kActiveMarkerName));
        markerObject->get_transform()->SetParent(body->get_transform(), false);
        *marker = markerObject->AddComponent<Z::MeshRenderer>();
        m_Set->Add(nullptr, entry, nullptr);
        return m_Set->Get(m_Set->GetCount() - 1);
    };
    Ref<Z::SkinnedMeshRenderer> skin, variantSkin;
    Ref<Z::Renderer> marker, variantMarker;
    Ref<TrackEncounter> plain = creature(&skin, &marker);
    Ref<TrackEncounter> variant = creature(&variantSkin, &variantMarker);
    ASSERT_EQ(plain->morphRenderer.Get(), skin.Get()) << "the skin, not the creature's own renderer";
    ASSERT_EQ(plain->activeMarker.Get(), marker.Get());
    variant->variant = true;
    m_Set->Seek(0.0f);
    EXPECT_EQ(variantMarker->get_transform()->get_localScale(), Vector3(1, 1, 1));
    skin->SetBlendShapeWeight(0, 0.0f);
    m_Set->Seek(0.0f);
    EXPECT_EQ(skin->GetBlendShapeWeight(0), 100.0f) << "a reset fills the shape";
    variantSkin->SetBlendShapeWeight(0, 40.0f);

    // Active from frame 181 (3 s), a frame's time on at once.
    const float preActive = FrameTime::ToSeconds(180) - plain->GetPreActiveSpan();
    Run(0, 178);
    EXPECT_EQ(skin->GetBlendShapeWeight(0), 100.0f);
    EXPECT_FALSE(marker->get_enabled());
    EXPECT_FALSE(variantMarker->get_enabled());
    ASSERT_TRUE(variant->preActiveStarted) << preActive;
    EXPECT_EQ(variantMarker->get_transform()->get_localScale(), Vector3(0, 0, 1)) << "pre-active";
    Run(179, 183);
    ASSERT_TRUE(plain->active);
    EXPECT_NEAR(skin->GetBlendShapeWeight(0), 100.0f - 300.0f * 3.0f / 60.0f, 1e-3f);
    EXPECT_TRUE(marker->get_enabled());
    EXPECT_TRUE(variantMarker->get_enabled());
    EXPECT_NEAR(variantMarker->get_transform()->get_localScale().x, 0.5f, 1e-5f);
    EXPECT_NEAR(variantMarker->get_transform()->get_localScale().y, 0.5f, 1e-5f);
    EXPECT_NEAR(variantMarker->get_transform()->get_localEulerAngles().z, 2000.0f * 3.0f / 60.0f, 0.01f);
    EXPECT_EQ(variantSkin->GetBlendShapeWeight(0), 40.0f) << "the variant leaves its skin alone";
    Run(184, 210);
    EXPECT_EQ(skin->GetBlendShapeWeight(0), 0.0f) << "none left after a third of a second";
    EXPECT_EQ(variantMarker->get_transform()->get_localScale(), Vector3(1, 1, 1));
    EXPECT_NEAR(variantMarker->get_transform()->get_localEulerAngles().z, std::fmod(2000.0f * 30.0f / 60.0f, 360.0f), 0.05f);
    plain->SetTouched(true);
    EXPECT_FALSE(marker->get_enabled()) << "a touch hides it";
    variant->Finish();
    EXPECT_FALSE(variantMarker->get_enabled()) << "so does the finish";
    m_Set->Seek(FrameTime::ToSeconds(150));
    EXPECT_EQ(skin->GetBlendShapeWeight(0), 100.0f);
    EXPECT_FALSE(marker->get_enabled());
}

// The indicator of a creature out of view, on a 1000 x 500 view with a
// margin of 40 x 20 and corner bands of 100 x 50: at the edge the
// creature lies beyond, left and right before top and bottom, and within a
// band moved away from the corner and turned towards it.
TEST_F(TrackEncounterTest, TheIndicatorStandsAtTheEdgeTheCreatureLiesBeyondAndTurnsIntoCorners)
{
    const struct
    {
        float vx, vy, px, py;
        float x, y, degrees;
    } cases[] = {
        {-0.2f, 0.5f, -700.0f, 0.0f, -460.0f, 0.0f, 180.0f},     // left
        {1.3f, 0.7f, 800.0f, 100.0f, 460.0f, 100.0f, 0.0f},      // right
        {0.4f, 1.2f, -100.0f, 300.0f, -100.0f, 230.0f, 90.0f},   // top
        {0.7f, -0.1f, 200.0f, -300.0f, 200.0f, -230.0f, -90.0f}, // bottom
        {-0.1f, 0.95f, -600.0f, 225.0f, -460.0f, 215.0f, 157.5f}, // left, halfway into the top band
        {1.1f, -0.2f, 600.0f, -260.0f, 460.0f, -230.0f, -45.0f}, // right, past the bottom: the whole band
        {0.98f, 1.1f, 480.0f, 280.0f, 448.0f, 230.0f, 54.0f},    // top, 0.8 into the right band
        {0.05f, -0.1f, -450.0f, -280.0f, -430.0f, -230.0f, -112.5f}, // bottom, halfway into the left band
        {-0.1f, 1.5f, -600.0f, 400.0f, -460.0f, 230.0f, 135.0f}, // beyond two edges: the left one, its top corner
    };
    for (const auto& c : cases)
    {
        Z::Vector2 at;
        float degrees = 0.0f;
        TrackEncounter::PlaceIndicator(c.vx, c.vy, c.px, c.py, Z::Vector2(40, 20), Z::Vector2(100, 50), 1000.0f, 500.0f, &at, &degrees);
        EXPECT_NEAR(at.x, c.x, 1e-3f) << c.vx << " " << c.vy;
        EXPECT_NEAR(at.y, c.y, 1e-3f) << c.vx << " " << c.vy;
        EXPECT_NEAR(degrees, c.degrees, 1e-3f) << c.vx << " " << c.vy;
    }
    // Without an effect still shown, the update asks the session for the
    // indicator effect at its target, turned: on a 1000 x 500 view the
    // tunables' margin (a twenty-fifth) puts it 40 in from the right edge,
    // and a band of a tenth (50 high) turns it a quarter of the way to the
    // top corner 212.5 up.
    Ref<TrackEncounter> e = Add(false);
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    const int32_t w = screen->GetViewWidth(), h = screen->GetViewHeight();
    screen->SetViewWidth(1000);
    screen->SetViewHeight(500);
    ASSERT_EQ(e->GetTunables()->indicatorMargin, 0.04f);
    ASSERT_EQ(e->GetTunables()->indicatorSize, 0.1f);
    e->UpdateIndicator(kEncounterFrame, 1.5f, 0.9f, 2000.0f, 212.5f);
    screen->SetViewWidth(w);
    screen->SetViewHeight(h);
    ASSERT_EQ(m_Session->m_Spawns.size(), 1u);
    const std::vector<float>& spawn = m_Session->m_Spawns[0];
    EXPECT_EQ(spawn[0], 25.0f);
    EXPECT_NEAR(spawn[1], 11.25f, 1e-3f);
    EXPECT_NEAR(spawn[2], 460.0f, 1e-3f);
    EXPECT_NEAR(spawn[3], 212.5f - 20.0f * 0.25f, 1e-3f);
    EXPECT_EQ(e->indicatorSmoothing, 0.0f);
}

// The active effect shows at the creature while it is active and
// untouched; the finish effect shows where it finished and goes back to
// the pool 2 s later; a seek gives both back.
TEST_F(TrackEncounterTest, ActiveAndFinishEffectsComeFromThePoolAndGoBack)
{
    Ref<Z::GameObject> copies[TrackEncounterEffects::kKinds];
    for (int32_t kind = 0; kind < TrackEncounterEffects::kKinds; ++kind)
    {
        copies[kind] = rt::New<Z::GameObject>(rt::NewString(TrackEncounterSet::kEffectNames[kind]));
        m_Set->effects->Add(kind, copies[kind]);
    }
    Ref<TrackEncounter> e = Add(false);
    Run(0, 180);
    EXPECT_EQ(e->activeEffect.Get(), nullptr) << "not before it is active";
    // It shows where the creature stands as it turns active, before that
    // frame moves it on.
    const Vector3 resting = e->creature->m_hTransform->get_position();
    Run(181, 181);
    ASSERT_EQ(e->activeEffect.Get(), copies[TrackEncounterEffects::kActive].Get());
    EXPECT_TRUE(e->activeEffect->get_activeSelf());
    EXPECT_EQ(e->activeEffect->get_transform()->get_position(), resting);
    EXPECT_EQ(resting, Vector3(2, 1, 10));
    // A touch takes it away; the release of the hold finishes the creature
    // and shows the finish effect where the creature stands.
    e->SetTouched(true);
    EXPECT_FALSE(copies[TrackEncounterEffects::kActive]->get_activeSelf());
    EXPECT_EQ(e->activeEffect.Get(), nullptr);
    Run(182, 190);
    const Vector3 at = e->creature->m_hTransform->get_position();
    Run(191, 191, false);
    ASSERT_TRUE(e->finished);
    ASSERT_EQ(e->finishEffect.Get(), copies[TrackEncounterEffects::kFinish].Get());
    EXPECT_TRUE(copies[TrackEncounterEffects::kFinish]->get_activeSelf());
    EXPECT_EQ(copies[TrackEncounterEffects::kFinish]->get_transform()->get_position(), at) << "no player, so no drift";
    // 2 s of finish, 120 frames: it goes back round frame 311.
    Run(192, 305, false);
    EXPECT_TRUE(copies[TrackEncounterEffects::kFinish]->get_activeSelf());
    Run(306, 312, false);
    EXPECT_FALSE(copies[TrackEncounterEffects::kFinish]->get_activeSelf());
    // The variant's copies are never taken here; a seek back into the
    // active time shows nothing until the next activation.
    EXPECT_FALSE(copies[TrackEncounterEffects::kActiveB]->get_activeSelf());
    Run(313, 313, false);
    e->Seek(3.5f);
    EXPECT_EQ(e->activeEffect.Get(), nullptr);
    EXPECT_EQ(e->finishEffect.Get(), nullptr);
    for (const Ref<Z::GameObject>& c : copies)
        EXPECT_FALSE(c->get_activeSelf());
}

// The closing-in creature's near sound comes once, on the frame its
// authored part shrinks below the near distance, unless it was engaged.
TEST_F(TrackEncounterTest, TheNearSoundComesOnceWhenTheClosingInCreatureIsNear)
{
    Ref<TrackEncounter> e = Add(false);
    Ref<TrackEncounter> engaged = Add(false);
    // The offset (2, 1, 10) times k = 1 - (f - 180) / 80 falls below 1.5 at
    // frame 249.
    Run(0, 200);
    engaged->SetTouched(true);
    Run(201, 248);
    EXPECT_FALSE(e->nearReported);
    Run(249, 249);
    EXPECT_TRUE(e->nearReported);
    EXPECT_FALSE(engaged->nearReported);
    // A seek back gives it its near sound again.
    e->Seek(2.0f);
    EXPECT_FALSE(e->nearReported);
}
}  // namespace encountertest

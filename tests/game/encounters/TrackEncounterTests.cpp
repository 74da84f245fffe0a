// The track encounters over real game objects: the entry's conversion, the
// beat snapping, the set's empty and filled frames, the phases by level
// time and by seek, hits through the contact child's zone with the
// session's scoring events, the touch window and the pulse.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Dynamics/BoxCollider.h"
#include "game/actors/ThrowTargetZone.h"
#include "game/encounters/TrackEncounterSet.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/levelobjects/StraightTrack.h"

namespace encountertest
{
using namespace Game;
namespace Z = ZeruzEngine;
using Z::Vector3;

struct EncounterSession : GameFlowController
{
    std::vector<int32_t> m_Events;
    void RaiseScoreEventAt(int32_t kind, int32_t, float, float, float) override { m_Events.push_back(kind); }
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
        Services::m_hSession = m_PreviousSession;
        Services::m_hObjectFactory = m_PreviousFactory;
        m_PreviousSession = nullptr;
        m_Session = nullptr;
        m_PreviousFactory = nullptr;
        physicstest::ResetWorld();
        gametest::CollectManagedHeap();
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
}  // namespace encountertest

// The hits of switches, pads and boosts over a real runner, session,
// trigger zones and tuning records; the player is a recording rider.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "game/character/Player.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/RunRecords.h"
#include "game/flow/RunnerLists.h"
#include "game/levelobjects/TrackHitObjects.h"
#include "game/levelobjects/TwinZone.h"
#include "game/probes/TriggerZone.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameTunables.h"
#include "game/services/HitTunables.h"
#include "game/services/LevelTrigger.h"
#include "game/services/ObjectFactory.h"
#include "game/services/PrefabPool.h"
#include "game/services/Services.h"
#include "tests/game/levelobjects/StraightTrack.h"
#include "tests/support/CollectorBytes.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"

namespace runnertrackhitstest
{
using namespace Game;
namespace Z = ZeruzEngine;

// What the hits tell the session (plain fields: the managed object runs
// no destructor).
struct RecordingFlow : GameFlowController
{
    // Holds the first eight (kind, value) pairs, while eventCount goes on counting past them. No
    // field has an initialiser: the pad test compares eventCount with 1 directly and so relies on
    // a new object starting at zero.
    int32_t events[8][2];
    int32_t eventCount;
    int32_t events3[8][3];
    int32_t event3Count;
    int32_t boosts;
    void OnLevelEvent(int32_t kind, int32_t value) override
    {
        // A ninth event is counted but not stored, so a test may index the array only below 8.
        if (eventCount < 8)
            events[eventCount][0] = kind, events[eventCount][1] = value;
        ++eventCount;
    }
    void OnLevelEvent3(int32_t a, int32_t b, int32_t c) override
    {
        if (event3Count < 8)
            events3[event3Count][0] = a, events3[event3Count][1] = b, events3[event3Count][2] = c;
        ++event3Count;
    }
    void OnBoost() override { ++boosts; }
    ZERUZ_CLASS(RecordingFlow, GameFlowController, "Game.dll", "GameTests", "RecordingFlow") {}
};

// What the hits ask of the player.
struct RecordingRider : Player
{
    // Set by a test to make the runner see a player that cannot take hits.
    bool busy;
    int32_t padValues;
    float padValue;
    float padFactor;
    int32_t speedEffects;
    float speedValue;
    float lateral;
    float secondary;
    int32_t hits;
    // UsesAltSounds answers false on its first call (1 > 1) and true from the second on, and the
    // count doubles as the number of speed sounds played.
    int32_t soundChoices;
    bool IsBusy() override { return busy; }
    // Asked once for each speed sound played.
    bool UsesAltSounds(int32_t) override { return ++soundChoices > 1; }
    // The conditional takes in the whole && expression: a call of kind 1 with a record adds 1, and
    // a call of another kind or without a record adds 100. An unexpected call thus stands out in
    // the total.
    void Hit(int32_t kind, Ref<System::Object>, Ref<HitInfo> info, int32_t, int32_t, float) override { hits += kind == 1 && info != nullptr ? 1 : 100; }
    // Counts the calls but keeps just the last value and factor, so a test over several hits sees
    // the numbers of the latest one that had an impulse.
    void ApplyPadValue(int32_t, float value, float factor) override { ++padValues, padValue = value, padFactor = factor; }
    void StartSpeedEffect(float value) override { ++speedEffects, speedValue = value; }
    void SetTargetLateralOffset(float v, bool) override { lateral = v; }
    void SetTargetHeightOffset(float v, bool) override { secondary = v; }
    ZERUZ_CLASS(RecordingRider, Player, "Game.dll", "GameTests", "RecordingRider") {}
};

// Gives the zone a game object of its own, so marking one zone as fired leaves its neighbour
// untouched.
Ref<TriggerZone> Zone()
{
    return rt::New<Z::GameObject>(rt::NewString("gate"))->AddComponent<TriggerZone>();
}

// Puts a recording session, a bare factory and bare tunables in the place of the global services,
// with a runner on top. Tests call the runner or a hit object's handler and read the outcome from
// the recorders, the runner's lists and its snapshots.
class TrackHits : public testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before anything is replaced: gtest calls TearDown even when SetUp stops at a fatal
        // check, and TearDown puts these three back.
        m_PreviousSession = Services::m_hSession;
        m_PreviousTunables = Services::m_hTunables;
        m_PreviousFactory = Services::m_hObjectFactory;
        m_Session = rt::New<RecordingFlow>();
        m_Rider = rt::New<RecordingRider>();
        // The session is how the runner's hits find the player, so the recording rider has to be
        // in it before a hit is tried.
        m_Session->m_hPlayer = m_Rider;
        Services::m_hSession = m_Session;
        // A bare factory (no sound channels) and bare tunables with the
        // hit records on a prefab of their own.
        Ref<ObjectFactory> factory = static_cast<ObjectFactory*>(rt::NewObject(rt::ClassOf<ObjectFactory>()));
        factory->SetSceneUtil(rt::New<SceneUtil>());
        Services::m_hObjectFactory = factory;
        m_Tunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
        Ref<Z::GameObject> records = rt::New<Z::GameObject>(rt::NewString("hit records"));
        m_Tunables->m_hSwitchEffects = records->AddComponent<SwitchEffectTunables>();
        m_Tunables->m_hSpeedEffects = records->AddComponent<SpeedEffectTunables>();
        m_Tunables->m_hHitTunables = records->AddComponent<HitTunables>();
        // This duration differs from those of the curve sets (1 and 2), so a check can tell which
        // record an effect took its duration from. The two impulse factors differ for the same
        // reason.
        m_Tunables->m_hHitTunables->m_fSwitchDuration1 = 0.75f;
        m_Tunables->m_hHitTunables->m_fSwitchImpulseFactor = 2.5f;
        m_Tunables->m_hHitTunables->m_fPadImpulseFactor = 4.0f;
        // Two sets for each: switches of kind 2 or 3 and pads of set 2
        // have none.
        for (int i = 0; i < 2; ++i)
        {
            // The values tell both the list and the index apart: switch sets have speed values 10
            // and 11, speed sets 20 and 21. A speed value of 21 can therefore come only from speed
            // set 1.
            m_Tunables->m_hSwitchEffects->m_hSets->Add(Set(0.5f + i, 1.0f + i, 10.0f + i));
            m_Tunables->m_hSpeedEffects->m_hSets->Add(Set(2.0f + i, 3.0f + i, 20.0f + i));
        }
        Services::m_hTunables = m_Tunables;
        m_Runner = rt::New<Z::GameObject>(rt::NewString("runner"))->AddComponent<LevelRunner>();
        // A fatal failure here keeps gtest from running the test body, which uses the runner
        // without checking it.
        ASSERT_NE(m_Runner.Get(), nullptr);
    }

    void TearDown() override
    {
        // The services are static and outlive the fixture; left in place, this test's session and
        // tunables would be seen by the next test.
        Services::m_hSession = m_PreviousSession;
        Services::m_hTunables = m_PreviousTunables;
        Services::m_hObjectFactory = m_PreviousFactory;
    }

    // Fills in the shake and speed values and leaves the curves alone; tests that step the effects
    // put their own keys on the curves they need.
    static Ref<EffectCurveSet> Set(float amplitude, float duration, float speed)
    {
        Ref<EffectCurveSet> c = rt::New<EffectCurveSet>();
        c->m_fShakeAmplitude = amplitude;
        c->m_fShakeDuration = duration;
        c->m_fSpeedValue = speed;
        return c;
    }

    // Makes a switch that has not been hit, at the given position, with two zones of which one has
    // fired. The kind picks the curve set, and the fired zone decides the side: zone 0 is the
    // first side, zone 1 the second.
    Ref<TwinZoneProp> Switch(float position, int32_t kind, int32_t firedZone)
    {
        Ref<TwinZoneProp> s = rt::New<TwinZoneProp>();
        s->m_hRunner = m_Runner;
        s->m_fPosition = position;
        s->m_iType = kind;
        // The first side has its flag on and the value 0.25. The second gets the value 0.5 but no
        // flag, so a pad value of 0.5 reaching the rider would mean the wrong side was used.
        s->m_bSideA = true;
        s->m_fSideA = 0.25f;
        s->m_fSideB = 0.5f;
        for (int z = 0; z < 2; ++z)
            (*s->m_aZones)[z] = Zone();
        (*s->m_aZones)[firedZone]->MarkFired();
        return s;
    }

    Ref<GameFlowController> m_PreviousSession;
    Ref<GameTunables> m_PreviousTunables;
    Ref<ObjectFactory> m_PreviousFactory;
    Ref<RecordingFlow> m_Session;
    Ref<RecordingRider> m_Rider;
    Ref<GameTunables> m_Tunables;
    Ref<LevelRunner> m_Runner;
};

TEST_F(TrackHits, ASwitchSideGivesItsScaleReactionAndEventWithTheEffectsOfItsKindsCurveSet)
{
    // Zone 1 gives the mirrored side: scale -1, reaction 23 and event 12. Zone 0 gives scale 1,
    // reaction 22 and event 11.
    const struct
    {
        int32_t firedZone;
        bool side;
        float scale;
        int32_t reaction;
        int32_t event;
    } cases[] = {{1, false, -1.0f, 23, 12}, {0, true, 1.0f, 22, 11}};
    // The switches stand at 15 and 20. They have to be well apart, because a switch close to the
    // last one hit is refused.
    float position = 10.0f;
    for (const auto& c : cases)
    {
        // Both cases run on the same session, so the counts are compared with those from before
        // the hit and not with fixed numbers.
        const int32_t shakes = m_Session->GetCameraShakeCount();
        const int32_t events = m_Session->eventCount, events3 = m_Session->event3Count;
        Ref<TwinZoneProp> s = Switch(position += 5.0f, 1, c.firedZone);
        ASSERT_TRUE(m_Runner->OnSwitchHit(s)) << c.firedZone;
        EXPECT_TRUE(s->m_bHit);
        // A new effect goes to the end of the list, and the first case's effect is still there
        // during the second, since nothing steps the effects here.
        Ref<SwitchEffect> e = m_Runner->m_hSwitches->get_Item(m_Runner->m_hSwitches->get_Count() - 1);
        EXPECT_EQ(e->side, c.side);
        EXPECT_EQ(e->scale, c.scale);
        // Kind 1 selects set 1; the duration below is still the 0.75 of the hit tunables, not the
        // set's 2.
        EXPECT_EQ(e->curveSet, 1);
        EXPECT_EQ(e->duration, 0.75f) << "the kind's duration";
        EXPECT_EQ(LevelRunnerHits::SwitchReaction(e->side), c.reaction);
        ASSERT_EQ(m_Session->eventCount, events + 1);
        // This event is the same for both sides; the side shows in the three-value event, 12 or
        // 11.
        EXPECT_EQ(m_Session->events[events][0], 14);
        ASSERT_EQ(m_Session->event3Count, events3 + 1);
        EXPECT_EQ(m_Session->events3[events3][0], c.event);
        EXPECT_EQ(m_Session->events3[events3][1], -1);
        EXPECT_EQ(m_Session->GetCameraShakeCount(), shakes + 1);
        EXPECT_EQ(m_Rider->speedValue, 11.0f) << "set 1's speed value";
        // An accepted hit restarts the time and stores the position, which the next switch is
        // measured against.
        EXPECT_EQ(m_Runner->m_fSwitchTime, 0.0f);
        EXPECT_EQ(m_Runner->m_fSwitchPosition, position);
    }
    // Only the first side has its impulse switched on here.
    EXPECT_EQ(m_Rider->padValues, 1);
    // The value comes from the switch's first side, the factor from the hit tunables. The speed
    // effect below does not depend on the side's flag, so it started twice.
    EXPECT_EQ(m_Rider->padValue, 0.25f);
    EXPECT_EQ(m_Rider->padFactor, 2.5f);
    EXPECT_EQ(m_Rider->speedEffects, 2);
}

TEST_F(TrackHits, ASwitchWithoutACurveSetOnlyMarksAndABusyPlayerOrARepeatChangesNothing)
{
    // Kind 3 lies past the two curve sets. The hit is still accepted and its position stored, but
    // no effect, event or shake follows.
    Ref<TwinZoneProp> plain = Switch(30.0f, 3, 0);
    ASSERT_TRUE(m_Runner->OnSwitchHit(plain));
    EXPECT_TRUE(plain->m_bHit);
    EXPECT_EQ(m_Runner->m_hSwitches->get_Count(), 0);
    EXPECT_EQ(m_Session->eventCount + m_Session->event3Count, 0);
    EXPECT_EQ(m_Session->GetCameraShakeCount(), 0);

    // Kind 0 has a curve set, so the refusal can't come from a missing set: 30.5 is just too close
    // to 30.
    Ref<TwinZoneProp> near = Switch(30.5f, 0, 0);
    EXPECT_FALSE(m_Runner->OnSwitchHit(near)) << "half a unit from the last";
    EXPECT_FALSE(near->m_bHit);
    m_Rider->busy = true;
    // Ten units on, distance no longer stands in the way and the busy player is the sole reason
    // for the refusal.
    Ref<TwinZoneProp> later = Switch(40.0f, 0, 0);
    EXPECT_FALSE(m_Runner->OnSwitchHit(later));
    EXPECT_FALSE(later->m_bHit);
    // Still the position of the first switch: a refused hit must not move it, or it would block
    // switches near a place where nothing was hit.
    EXPECT_EQ(m_Runner->m_fSwitchPosition, 30.0f);
    // The zone's handler is the same hit.
    m_Rider->busy = false;
    // The same switch that was refused now counts, so the refusal left no trace on it or on the
    // runner.
    later->OnZoneTriggered();
    EXPECT_TRUE(later->m_bHit);
    EXPECT_EQ(m_Runner->m_hSwitches->get_Count(), 1);
}

TEST_F(TrackHits, APadHalfASecondAfterTheLastCountsWithASpeedOverrideOfItsValues)
{
    // The pad's three values, curve set and impulse are all different from defaults, so each can
    // be followed into the speed override or to the rider.
    Ref<PadObject> pad = rt::New<PadObject>();
    pad->m_hRunner = m_Runner;
    pad->m_vValue = Z::Vector2(1.5f, -2.0f);
    pad->m_fValueC = 3.0f;
    pad->m_iCurveSet = 1;
    pad->m_bImpulse = true;
    pad->m_fImpulseValue = 0.125f;
    pad->m_hZone = Zone();
    m_Runner->m_fLevelTime = 12.0f;
    // Taken before the hit, so that the new override's index is known whatever the list already
    // holds.
    const int32_t overrides = m_Runner->m_hSpeedOverrides->get_Count();
    pad->OnZoneTriggered();
    ASSERT_TRUE(pad->m_bHit) << "the first pad counts";
    ASSERT_EQ(m_Runner->m_hSpeedOverrides->get_Count(), overrides + 1);
    Ref<SpeedOverride> o = m_Runner->m_hSpeedOverrides->get_Item(overrides);
    EXPECT_FALSE(o->fromSeek);
    // The hit itself plays no speed sound; it leaves that to the effect step, which waits for the
    // weight of the curve set.
    EXPECT_TRUE(o->soundPending);
    EXPECT_EQ(o->startTime, 12.0f);
    EXPECT_EQ(o->valueA, 1.5f);
    EXPECT_EQ(o->valueB, -2.0f);
    EXPECT_EQ(o->valueC, 3.0f);
    EXPECT_EQ(o->curveSet, 1);
    EXPECT_EQ(m_Rider->padValue, 0.125f);
    EXPECT_EQ(m_Rider->padFactor, 4.0f);
    // Speed set 1 holds 20 + 1, which shows that pads read the speed sets and not the switch sets,
    // where it would be 11.
    EXPECT_EQ(m_Rider->speedValue, 21.0f);
    EXPECT_EQ(m_Session->GetCameraShakeCount(), 1);
    ASSERT_EQ(m_Session->eventCount, 1);
    EXPECT_EQ(m_Session->events[0][0], 18);
    ASSERT_EQ(m_Session->event3Count, 1);
    EXPECT_EQ(m_Session->events3[0][0], 15);

    // The limit of half a second is inclusive: 0.49 is refused and 0.5 counts.
    const struct
    {
        float since;
        bool counts;
    } cases[] = {{0.49f, false}, {0.5f, true}};
    for (const auto& c : cases)
    {
        // Clears the mark of the previous hit; without it the check of m_bHit would find the old
        // mark in the refused case.
        pad->Reset();
        m_Runner->m_fPadTime = c.since;
        EXPECT_EQ(m_Runner->OnPadHit(pad), c.counts) << c.since;
        EXPECT_EQ(pad->m_bHit, c.counts);
    }
    // One from the first hit and one from the 0.5 case; the refused hit added none.
    EXPECT_EQ(m_Runner->m_hSpeedOverrides->get_Count(), overrides + 2);
}

TEST_F(TrackHits, ABoostStartsTheFlashAndPlacesThePlayerOnTheFiredSide)
{
    // The two sides have different offsets, -1 and 0.5 against 1 and 0.75, and the second zone is
    // the fired one, so the rider must end up at 1 and 0.75.
    Ref<BoostObject> boost = rt::New<BoostObject>();
    boost->m_hRunner = m_Runner;
    for (int k = 0; k < 2; ++k)
    {
        (*boost->m_aZones)[k] = Zone();
        (*boost->m_aLateral)[k] = k == 0 ? -1.0f : 1.0f;
        (*boost->m_aSecondary)[k] = k == 0 ? 0.5f : 0.75f;
    }
    (*boost->m_aZones)[1]->MarkFired();
    // Any value but 0 will do: it makes the restart of the flash's time visible.
    m_Runner->m_fBoostTime = 3.0f;
    boost->OnZoneTriggered();
    EXPECT_TRUE(m_Runner->m_bBoostActive);
    // OnBoost is called at once, but the level event stays pending until the effect step has run
    // the flash for long enough.
    EXPECT_TRUE(m_Runner->m_bBoostEventPending);
    EXPECT_EQ(m_Runner->m_fBoostTime, 0.0f);
    EXPECT_EQ(m_Rider->lateral, 1.0f);
    EXPECT_EQ(m_Rider->secondary, 0.75f);
    EXPECT_EQ(m_Session->boosts, 1);
}

TEST_F(TrackHits, ThePlayersGuardDropsAPendingRestartInTheRealRunner)
{
    m_Runner->m_iPlayerMask = 1;
    m_Session->OfferRestart(5, 0.0f);
    // Without this check the last one would also pass if no restart had ever been offered.
    ASSERT_TRUE(m_Session->HasPendingRestart());
    m_Rider->ExtendHitTimer(0.5f);
    EXPECT_TRUE(m_Rider->HasRestartGuard());
    // The call both answers false and drops the offer, so the offer is looked at again only after
    // it.
    EXPECT_FALSE(m_Runner->StepRestartDecision()) << "the second zone list waits";
    EXPECT_FALSE(m_Session->HasPendingRestart()) << "dropped";
}
TEST_F(TrackHits, ASteadyFrameOfTheSwitchAndPadStepsAllocatesNothingButAMissedSwitchsHitRecord)
{
    m_Runner->m_iPlayerMask = 1;
    // The lists are made up front, so their memory is not counted among the frames' allocations.
    m_Runner->EnsureTimedLists();
    m_Rider->m_hRootNode = NodePool::WrapObject(rt::New<Z::GameObject>(rt::NewString("rider root")));
    auto placed = [&](float position) {
        Ref<TwinZoneProp> s = Switch(position, 0, 0);
        s->m_hPlaceholder = NodePool::WrapObject(rt::New<Z::GameObject>(rt::NewString("switch")));
        m_Runner->m_hSwitchObjects->Add(s);
        return s;
    };
    placed(100.0f);  // ahead of the rider
    Ref<PadObject> pad = rt::New<PadObject>();
    m_Runner->m_hPadObjects->Add(pad);
    const float dt = 1.0f / 60.0f, x = 50.0f;
    // One step runs before the first reading, so anything made on first use already exists when
    // counting starts.
    m_Runner->StepSwitchesAndPads(dt, x);
    const size_t before = zeruz_test::CollectorAllocatedBytes();
    // The collector counts whole blocks, so the frames are many.
    const int frames = 600;
    for (int i = 0; i < frames; ++i)
        m_Runner->StepSwitchesAndPads(dt, x);
    EXPECT_EQ(zeruz_test::CollectorAllocatedBytes(), before) << "a steady frame";
    EXPECT_EQ(m_Rider->hits, 0);

    // A switch left behind is missed (each frame while it stays missed):
    // every such frame makes its hit record.
    placed(40.0f);
    // Read after the switch at 40 was placed, since building it allocates too.
    const size_t beforeMiss = zeruz_test::CollectorAllocatedBytes();
    for (int i = 0; i < frames; ++i)
        m_Runner->StepSwitchesAndPads(dt, x);
    // Half the records' size is asked for, not all of it, because a count in whole blocks can lag
    // behind what was really handed out.
    EXPECT_GE(zeruz_test::CollectorAllocatedBytes() - beforeMiss, frames * sizeof(HitInfo) / 2);
    // A single switch gives 600 hits in 600 frames: a missed switch is reported again on each step
    // and not marked as done.
    EXPECT_EQ(m_Rider->hits, frames);
    // A busy rider is not told of it.
    m_Rider->busy = true;
    m_Runner->StepSwitchesAndPads(dt, x);
    EXPECT_EQ(m_Rider->hits, frames);
}

// The rider's distance runs 0..1 along the main track, the switches'
// and checkpoints' positions in track units: the runner's track position
// is the distance times the track's length (0 without track following).
TEST_F(TrackHits, TheSwitchStepSeesTheRidersTrackPositionInTrackUnits)
{
    m_Runner->m_iPlayerMask = 1;
    m_Runner->EnsureTimedLists();
    m_Runner->m_hTrack = gametest::StraightTrack(100.0f);
    m_Rider->m_hRootNode = NodePool::WrapObject(rt::New<Z::GameObject>(rt::NewString("rider root")));
    // Half of a track of length 100 gives position 50. Passing the bare 0.5 to the step would put
    // both switches ahead and no miss would be seen.
    m_Rider->m_fTrackTime = 0.5f;
    EXPECT_FLOAT_EQ(m_Runner->GetMainTrackPosition(), 50.0f);
    // Switches at 40 (behind) and 60 (ahead), none hit yet: the one left
    // behind is missed, the one ahead is not yet looked at.
    for (float position : {40.0f, 60.0f})
    {
        Ref<TwinZoneProp> s = Switch(position, 0, 0);
        s->m_hPlaceholder = NodePool::WrapObject(rt::New<Z::GameObject>(rt::NewString("switch")));
        m_Runner->m_hSwitchObjects->Add(s);
    }
    m_Runner->StepSwitchesAndPads(1.0f / 60.0f, m_Runner->GetMainTrackPosition());
    EXPECT_EQ(m_Rider->hits, 1) << "the switch at 40 was passed at 50";
    m_Runner->m_iTrackMode = 1;
    EXPECT_EQ(m_Runner->GetMainTrackPosition(), 0.0f) << "no track following";
}

// A curve through (time, value) keys.
Ref<Z::AnimationCurve> Keys(std::initializer_list<std::pair<float, float>> keys)
{
    // Both tangents are 0, so the curve is flat at its keys. Tests take values between keys from
    // Evaluate instead of working out a straight line, and a single key makes a constant.
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    for (const auto& k : keys)
        c->AddKey(Z::Keyframe(k.first, k.second, 0.0f, 0.0f));
    return c;
}

TEST_F(TrackHits, ASwitchEffectPastItsDurationStillAddsItsCurvesThatFrameThenGoes)
{
    // Switch set 0: camera lift c1 = 0.25 at rest, 0.75 from 0.5 s; turn
    // c4 = 2; push c8 = 4; total c0 = 1 and scale c7 = 0.5.
    EffectCurveSet* c = m_Tunables->m_hSwitchEffects->m_hSets->get_Item(0).Get();
    c->c1 = Keys({{0.0f, 0.25f}, {0.5f, 0.75f}});
    c->c4 = Keys({{0.0f, 2.0f}});
    c->c8 = Keys({{0.0f, 4.0f}});
    c->c0 = Keys({{0.0f, 1.0f}});
    c->c7 = Keys({{0.0f, 0.5f}});
    m_Runner->EnsureTimedLists();
    m_Runner->m_hCameraSnapshot = rt::New<ObjectSnapshot>();
    m_Runner->m_hPlayerSnapshot = rt::New<ObjectSnapshot>();
    // Adds an effect straight to the runner's list with a chosen elapsed time, which skips the
    // events, shake and sound of a real hit.
    auto effect = [&](float duration, float elapsed, float scale) {
        Ref<SwitchEffect> e = rt::New<SwitchEffect>();
        e->duration = duration, e->elapsed = elapsed, e->scale = scale, e->curveSet = 0;
        m_Runner->m_hSwitches->Add(e);
        return e;
    };
    // Stepped by 0.2 s it reaches 0.6 s, past its 0.5 s, so it must add its curves once more and
    // then leave the list.
    effect(0.5f, 0.4f, -1.0f);
    Ref<SwitchEffect> lasting = effect(2.0f, 0.0f, 1.0f);
    m_Runner->StepHitEffects(0.2f, 3.0f);
    ObjectSnapshot* camera = m_Runner->m_hCameraSnapshot.Get();
    // The ending one at 0.6 s (past its 0.5 s), the other at 0.2 s.
    EXPECT_FLOAT_EQ(camera->positionOffset.y, 0.75f + c->c1->Evaluate(0.2f));
    // The scale mirrors the turn, -1 * 2 + 1 * 2 = 0, but not the lift above or the push below,
    // where both effects add with the same sign: 4 + 4 = 8.
    EXPECT_FLOAT_EQ(camera->eulerOffset.y, -2.0f + 2.0f) << "the two turns mirror";
    EXPECT_EQ(camera->positionChanged, 2);
    EXPECT_EQ(camera->rotationChanged, 2);
    EXPECT_EQ(m_Runner->m_hPlayerSnapshot->secondaryOffset.z, 8.0f);
    // Totals are added, 1 + 1 = 2, and scales multiplied, 0.5 * 0.5 = 0.25.
    EXPECT_EQ(m_Runner->m_fEffectSum, 2.0f);
    EXPECT_EQ(m_Runner->m_fEffectProduct, 0.25f);
    ASSERT_EQ(m_Runner->m_hSwitches->get_Count(), 1);
    EXPECT_EQ(m_Runner->m_hSwitches->get_Item(0).Get(), lasting.Get());

    // Next frame only the lasting one adds; once none is left the sum
    // stays and the product is back at 1.
    camera->ClearOffsets();
    m_Runner->StepHitEffects(0.2f, 3.2f);
    EXPECT_FLOAT_EQ(camera->positionOffset.y, c->c1->Evaluate(0.4f));
    EXPECT_EQ(camera->eulerOffset.y, 2.0f);
    EXPECT_EQ(m_Runner->m_fEffectSum, 1.0f);
    m_Runner->m_hSwitches->Clear();
    m_Runner->StepHitEffects(0.2f, 3.4f);
    EXPECT_EQ(m_Runner->m_fEffectSum, 1.0f);
    EXPECT_EQ(m_Runner->m_fEffectProduct, 1.0f);
}

TEST_F(TrackHits, ASpeedEffectPlaysItsSoundOnceItsWeightPassesEightTenths)
{
    // Speed set 0 weighs exactly 0.8, set 1 0.8001; both push along c9 = 1.
    EffectCurveSet* sets[2] = {m_Tunables->m_hSpeedEffects->m_hSets->get_Item(0).Get(), m_Tunables->m_hSpeedEffects->m_hSets->get_Item(1).Get()};
    // A weight of exactly 0.8 is not enough for the sound, which needs more than that; 0.8001 is.
    sets[0]->c10 = Keys({{0.0f, 0.8f}});
    sets[1]->c10 = Keys({{0.0f, 0.8001f}});
    for (EffectCurveSet* c : sets)
        c->c9 = Keys({{0.0f, 1.0f}});
    m_Runner->EnsureTimedLists();
    m_Runner->m_hPlayerSnapshot = rt::New<ObjectSnapshot>();
    Ref<SpeedOverride> o[2];
    for (int32_t i = 0; i < 2; ++i)
    {
        o[i] = rt::New<SpeedOverride>();
        o[i]->soundPending = true;
        o[i]->startTime = 1.0f;
        o[i]->curveSet = i;
        o[i]->valueA = 2.0f;
        // Only the first override has a second value, so the y of the push comes from it alone.
        o[i]->valueB = i == 0 ? 1.0f : 0.0f;
        o[i]->valueC = 3.0f;
        m_Runner->m_hSpeedOverrides->Add(o[i]);
    }
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        // Cleared in each frame, so the push checked at the end is that of the last frame and not
        // the sum of three.
        m_Runner->m_hPlayerSnapshot->ClearOffsets();
        m_Runner->StepHitEffects(0.1f, 1.5f + 0.1f * static_cast<float>(frame));
    }
    EXPECT_TRUE(o[0]->soundPending);
    EXPECT_FALSE(o[1]->soundPending);
    // The second override's pending flag goes off with its sound, which keeps the next two frames
    // from playing it again.
    EXPECT_EQ(m_Rider->soundChoices, 1) << "one sound, on the first frame";
    EXPECT_EQ(m_Runner->m_hSpeedOverrides->get_Count(), 2) << "speed effects stay";
    const Z::Vector3 push = m_Runner->m_hPlayerSnapshot->placementOffset;
    // The weight scales x and y but not z: x is 1.6 + 1.6002 = 3.2002, while z is the plain 3 + 3
    // = 6.
    EXPECT_FLOAT_EQ(push.x, 0.8f * 2.0f + 0.8001f * 2.0f);
    EXPECT_FLOAT_EQ(push.y, 0.8f);
    EXPECT_FLOAT_EQ(push.z, 6.0f);
}

TEST_F(TrackHits, TheBoostFlashRaisesItsEventOnceAfterFourHundredthsAndEndsAfterItsDuration)
{
    m_Tunables->m_hHitTunables->m_hBoostCameraCurve = Keys({{0.0f, 3.0f}});
    m_Tunables->m_hHitTunables->m_hBoostPlayerCurve = Keys({{0.0f, 0.0f}, {1.0f, 1.0f}});
    m_Tunables->m_hHitTunables->m_fBoostDuration = 0.1f;
    m_Runner->EnsureTimedLists();
    m_Runner->m_hCameraSnapshot = rt::New<ObjectSnapshot>();
    m_Runner->m_hPlayerSnapshot = rt::New<ObjectSnapshot>();
    m_Runner->m_fBoostTime = 0.0f;
    // Sets by hand the state a boost hit leaves, so the flash runs without a boost object.
    m_Runner->m_bBoostActive = m_Runner->m_bBoostEventPending = true;
    const int32_t events = m_Session->event3Count;
    // 0.03 s: no event yet; 0.06: the event; 0.09 and 0.12 (past 0.1): none.
    const bool active[] = {true, true, true, false};
    for (int32_t frame = 0; frame < 4; ++frame)
    {
        m_Runner->m_hCameraSnapshot->ClearOffsets();
        m_Runner->m_hPlayerSnapshot->ClearOffsets();
        // The time moves first and the curves are read after it, so the player's offset matches
        // the curve at the new m_fBoostTime.
        m_Runner->StepHitEffects(0.03f, 0.0f);
        EXPECT_EQ(m_Session->event3Count - events, frame == 0 ? 0 : 1) << frame;
        // Holds in the last frame as well: at 0.12 s the flash is past its 0.1 s, yet it adds its
        // offset before it is switched off.
        EXPECT_EQ(m_Runner->m_hCameraSnapshot->positionOffset.z, 3.0f) << frame;
        EXPECT_FLOAT_EQ(m_Runner->m_hPlayerSnapshot->positionOffset.z, m_Tunables->m_hHitTunables->m_hBoostPlayerCurve->Evaluate(m_Runner->m_fBoostTime));
        EXPECT_EQ(m_Runner->m_bBoostActive, active[frame]) << frame;
    }
    EXPECT_EQ(m_Session->events3[events][0], 13);
    EXPECT_EQ(m_Session->events3[events][1], -1);
    m_Runner->m_hCameraSnapshot->ClearOffsets();
    // One more step after the end; with the snapshot cleared, an offset of 0 shows that an
    // inactive flash adds nothing.
    m_Runner->StepHitEffects(0.03f, 0.0f);
    EXPECT_EQ(m_Runner->m_hCameraSnapshot->positionOffset.z, 0.0f) << "the flash is over";
}

}  // namespace runnertrackhitstest

// The fixture creates both recorders as managed objects through rt::New; they are registered at
// global scope under their full names.
ZERUZ_REGISTER(runnertrackhitstest::RecordingFlow)
ZERUZ_REGISTER(runnertrackhitstest::RecordingRider)

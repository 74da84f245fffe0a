// The runner's self-stepping timed lists over real objects: spawned
// effects, colour fades, mesh sequences and audio ramps; the delayed
// props, the restart decision, checkpoints, the switch scan and the
// switch and pad gates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/flow/GameSessionState.h"
#include "game/flow/RunnerLists.h"
#include "game/levelobjects/LevelElement.h"
#include "game/levelobjects/LevelProp.h"
#include "game/levelobjects/TwinZone.h"
#include "game/services/PrefabPool.h"
#include "game/scene/Curves.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/services/GameAudioManager.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"

namespace runnerliststest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Builds n distinct meshes, so the tests can tell which one is shown by comparing pointers; the
// meshes themselves carry no data.
Ref<List<Ref<Z::Mesh>>> Meshes(int n)
{
    Ref<List<Ref<Z::Mesh>>> list = rt::New<List<Ref<Z::Mesh>>>();
    for (int i = 0; i < n; ++i)
        list->Add(rt::New<Z::Mesh>());
    return list;
}

// A mesh filter is a component and needs an owner, so a game object is made for it and only the
// filter is returned. The tests read the shown mesh back through get_sharedMesh.
Ref<Z::MeshFilter> Filter()
{
    return rt::New<Z::GameObject>(rt::NewString("filtered"))->AddComponent<Z::MeshFilter>();
}

// The table is stepped at two times, 2.0 and then 1.5. Going back in time works because the
// offsets are worked out afresh from the time passed in, with nothing carried over from the step
// before.
TEST(RunnerLists, AudioRampsAddUpPerGroupAndOneShorterThanAFrameJumpsToItsTarget)
{
    // Group 4 is given a leftover 9 on the next line and has no ramp in the table, so it can only
    // reach 0 if the step clears the offsets before adding the ramps.
    Ref<GameAudioManager> audio = rt::New<GameAudioManager>();
    (*audio->m_hGroupOffset)[4] = 9.0f;
    Ref<PooledList<AudioRamp>> ramps = rt::New<PooledList<AudioRamp>>(8, nullptr);
    struct Ramp
    {
        float target;
        int32_t group;
        float start, duration;
    };
    // Two ramps share group 2 to show the sum, the third starts after the first step time, and the
    // last has a duration of exactly kOneFrame. That last one pins the boundary: only a duration
    // below one frame jumps, an equal one is still divided out.
    const Ramp table[] = {{6.0f, 2, 1.0f, 2.0f}, {-3.0f, 2, 1.5f, 0.01f}, {5.0f, 3, 2.5f, 1.0f}, {2.0f, 5, 0.0f, RunnerLists::kOneFrame}};
    for (const Ramp& r : table)
    {
        Ref<AudioRamp> a = ramps->Add();
        a->targetValue = r.target;
        a->groupId = r.group;
        a->startTime = r.start;
        a->duration = r.duration;
    }
    const float t = 2.0f;
    RunnerLists::StepAudioRamps(ramps.Get(), audio.Get(), t);
    // At 2.0 the first ramp is half way, 6 * (1 / 2) = 3, and the short one is already at -3, so
    // the group ends at 3 - 3 = 0.
    EXPECT_EQ((*audio->m_hGroupOffset)[2], 6.0f * ((t - 1.0f) / 2.0f) + -3.0f);
    EXPECT_EQ((*audio->m_hGroupOffset)[3], 0.0f) << "not started";
    EXPECT_EQ((*audio->m_hGroupOffset)[4], 0.0f) << "cleared every frame";
    EXPECT_EQ((*audio->m_hGroupOffset)[5], 2.0f * Z::Mathf::Clamp01(t / RunnerLists::kOneFrame)) << "one frame still ramps";
    EXPECT_EQ(ramps->Count(), 4) << "ramps stay";
    // At 1.5 the first ramp is a quarter through and gives 1.5, while the short one has run for no
    // time at all and still adds its full -3, for a total of -1.5. A start time equal to the
    // current time therefore counts as started.
    RunnerLists::StepAudioRamps(ramps.Get(), audio.Get(), 1.5f);
    EXPECT_EQ((*audio->m_hGroupOffset)[2], 6.0f * (0.5f / 2.0f) + -3.0f) << "the short ramp at its target at its start";
}

// The second argument is a frame's length, which each sequence adds up for itself. The mesh index
// is the elapsed share of the duration times the mesh count, rounded down.
TEST(RunnerLists, AOneMeshSequenceShowsItAndEndsAfterItsDurationAndLongerOnesStepThrough)
{
    Ref<PooledList<MeshSequence>> sequences = rt::New<PooledList<MeshSequence>>(8, nullptr);
    Ref<MeshSequence> one = sequences->Add();
    one->duration = 0.5f;
    one->meshFilter = Filter();
    one->meshes = Meshes(1);
    Ref<MeshSequence> three = sequences->Add();
    three->duration = 1.0f;
    three->meshFilter = Filter();
    three->meshes = Meshes(3);

    // After 0.25 s the three-mesh sequence is at 0.25 * 3 = 0.75, which rounds down to mesh 0.
    RunnerLists::StepMeshSequences(sequences.Get(), 0.25f);
    EXPECT_EQ(one->meshFilter->get_sharedMesh().Get(), one->meshes->get_Item(0).Get());
    EXPECT_EQ(three->meshFilter->get_sharedMesh().Get(), three->meshes->get_Item(static_cast<int>(0.25f * 3)).Get());
    EXPECT_EQ(sequences->Count(), 2);
    // The total is now 0.55 s: the single mesh leaves its list, and the other is at 0.55 * 3 =
    // 1.65, so mesh 1. The removed entry's filter and meshes are still read below, so leaving the
    // list must not clear them.
    RunnerLists::StepMeshSequences(sequences.Get(), 0.3f);
    EXPECT_EQ(sequences->Count(), 1) << "0.55 s is past 0.5 s";
    EXPECT_EQ(one->meshFilter->get_sharedMesh().Get(), one->meshes->get_Item(0).Get());
    EXPECT_EQ(three->meshFilter->get_sharedMesh().Get(), three->meshes->get_Item(static_cast<int>(0.55f * 3)).Get());
    // At 1.05 s the formula gives 3.15, one past the last index of 2. The index has to be held at
    // 2, and that mesh is still set in the step that removes the sequence.
    RunnerLists::StepMeshSequences(sequences.Get(), 0.5f);
    EXPECT_EQ(sequences->Count(), 0);
    EXPECT_EQ(three->meshFilter->get_sharedMesh().Get(), three->meshes->get_Item(2).Get()) << "the last mesh as it leaves";
}

// Two fades share one curve but differ in kind and length, so each step shows what ends the slot
// fade and what merely finishes the tint.
TEST(RunnerLists, AFinishedTintKeepsItsColourAndANonTintFadeLeavesAfterItsDuration)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("tinted"));
    go->AddComponent<Z::MeshFilter>();
    Ref<Z::Renderer> renderer = go->AddComponent<Z::MeshRenderer>();
    Ref<RendererPropertyBlock> block = rt::New<RendererPropertyBlock>(renderer);
    // Red rises from 0 to 1 while green falls from 1 to 0, so the two together show how far along
    // the curve a colour was taken. Blue and alpha stay constant.
    Ref<CurveRGBA> curve = rt::New<CurveRGBA>();
    curve->m_hR = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    curve->m_hG = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    curve->m_hB = Z::AnimationCurve::Linear(0.0f, 0.5f, 1.0f, 0.5f);
    curve->m_hA = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
    Ref<PooledList<ColorFade>> fades = rt::New<PooledList<ColorFade>>(8, nullptr);
    // This fade comes first in the list on purpose: when it leaves, the tint behind it must move
    // up to index 0 and still be stepped in that same frame or the next.
    Ref<ColorFade> slot = fades->Add();
    slot->curve = curve;
    slot->duration = 0.5f;
    slot->targetSlot = 1;
    Ref<ColorFade> tint = fades->Add();
    tint->isTint = true;
    tint->curve = curve;
    tint->tintBlock = block;
    tint->duration = 1.0f;
    const int32_t id = 77;

    // The tint lasts 1 s, so after 0.25 s red is 0.25 and green is 1 - 0.25 = 0.75.
    RunnerLists::StepColorFades(fades.Get(), id, 0.25f);
    EXPECT_EQ(fades->Count(), 2);
    Z::Color c = block->GetColor(id);
    EXPECT_FLOAT_EQ(c.r, 0.25f);
    EXPECT_FLOAT_EQ(c.g, 0.75f);
    RunnerLists::StepColorFades(fades.Get(), id, 0.5f);
    EXPECT_EQ(fades->Count(), 1) << "0.75 s is past the slot fade's 0.5 s";
    EXPECT_EQ(fades->get_Item(0).Get(), tint.Get());
    // The frame that passes the end still applies the end colour, then the
    // tint is done and keeps it.
    RunnerLists::StepColorFades(fades.Get(), id, 0.5f);
    // The elapsed time is 0.25 + 0.5 + 0.5 = 1.25 s, beyond the last key at 1, so the colour
    // written is the one at the end of the curve: red 1, green 0.
    EXPECT_TRUE(tint->done);
    c = block->GetColor(id);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    // A colour the curve never yields is put in by hand. If the finished tint still wrote, the
    // next step would turn red back to 1.
    block->SetColor(id, Z::Color(0.1f, 0.2f, 0.3f, 1.0f));
    RunnerLists::StepColorFades(fades.Get(), id, 0.5f);
    EXPECT_EQ(fades->Count(), 1) << "a tint stays";
    EXPECT_FLOAT_EQ(block->GetColor(id).r, 0.1f) << "a done tint writes nothing";
}

// Every step is a quarter second, which floats hold exactly, so the detach time and the end of the
// effect are hit at equality and not by rounding.
TEST(RunnerLists, SpawnedEffectsDetachUnderTheAnchorStayPinnedFlipAndLeaveWhenSpent)
{
    Ref<Z::GameObject> anchor = rt::New<Z::GameObject>(rt::NewString("anchor"));
    anchor->get_transform()->set_position(Z::Vector3(10.0f, 0.0f, 0.0f));
    Ref<Z::GameObject> carrier = rt::New<Z::GameObject>(rt::NewString("carrier"));
    Ref<SharedPooledList<SpawnedEffect>> effects = rt::New<SharedPooledList<SpawnedEffect>>(4);
    Ref<SpawnedEffect> e = effects->AddNew();
    e->instance = rt::New<Z::GameObject>(rt::NewString("effect"));
    // The effect starts under a carrier at another place in the hierarchy than the anchor, so the
    // change of parent can be seen when it detaches.
    e->instance->get_transform()->SetParent(carrier->get_transform(), false);
    e->instance->get_transform()->set_position(Z::Vector3(1.0f, 2.0f, 3.0f));
    e->remaining = 1.0f;
    e->pendingDetach = true;
    e->detachTime = 0.5f;
    e->pinned = true;
    e->hasFlipbook = true;
    e->meshFilter = e->instance->AddComponent<Z::MeshFilter>();
    e->meshes = Meshes(4);
    e->flipbookDuration = 1.0f;
    // This effect gets no instance, pin or flipbook here, only a lifetime. One step takes 0.25 to
    // exactly 0, which already counts as spent.
    Ref<SpawnedEffect> brief = effects->AddNew();
    brief->remaining = 0.25f;

    // A quarter of the one-second flipbook has run: 0.25 * 4 = 1, so mesh 1 is shown.
    RunnerLists::StepSpawnedEffects(effects.Get(), anchor, 0.25f);
    EXPECT_EQ(effects->Count(), 1) << "a spent effect leaves";
    EXPECT_EQ(e->instance->get_transform()->get_parent().Get(), carrier->get_transform().Get()) << "not yet detached";
    EXPECT_EQ(e->meshFilter->get_sharedMesh().Get(), e->meshes->get_Item(static_cast<int>(0.25f * 4)).Get());

    // The total reaches 0.5, equal to the detach time, and that is enough to detach.
    RunnerLists::StepSpawnedEffects(effects.Get(), anchor, 0.25f);
    Ref<Z::Transform> t = e->instance->get_transform();
    EXPECT_EQ(t->get_parent().Get(), anchor->get_transform().Get());
    EXPECT_TRUE(t->get_position() == Z::Vector3(1.0f, 2.0f, 3.0f)) << "the world pose kept";
    // The pin is stored in the anchor's space: world x 1 under an anchor at x 10 gives 1 - 10 =
    // -9, with y and z unchanged.
    EXPECT_TRUE(e->pinnedPosition == Z::Vector3(-9.0f, 2.0f, 3.0f));
    // Pinned: whatever moved it, the next step puts it back.
    t->set_localPosition(Z::Vector3(5.0f, 5.0f, 5.0f));
    RunnerLists::StepSpawnedEffects(effects.Get(), anchor, 0.25f);
    EXPECT_TRUE(t->get_localPosition() == Z::Vector3(-9.0f, 2.0f, 3.0f));
    EXPECT_EQ(e->meshFilter->get_sharedMesh().Get(), e->meshes->get_Item(3).Get());
    // The fourth quarter uses up the remaining second, so the effect leaves at exactly 0, as the
    // brief one did.
    RunnerLists::StepSpawnedEffects(effects.Get(), anchor, 0.25f);
    EXPECT_EQ(effects->Count(), 0);
}

// A prop that keeps the overshoots its delayed trigger reports.
struct TimedProp : LevelProp
{
    // The class creates no list itself; Timed sets it right after construction, and OnTimerExpired
    // needs it to be there.
    Ref<List<float>> m_hOvershoots;
    void OnTimerExpired(float overshoot) override { m_hOvershoots->Add(overshoot); }
    ZERUZ_CLASS(TimedProp, LevelProp, "Game.dll", "GameTests", "TimedProp") {}
};

// A session that counts the restarts asked of it.
struct RestartSession : GameSessionState
{
    // The fields have no initialisers. The test expects 0 requests straight after rt::New, so it
    // relies on the new object starting zeroed.
    int32_t m_iRequests;
    int32_t m_iLastValue;
    bool m_bLastSoft;
    // Records the call first and then passes it on to the base, so the session still goes through
    // its own restart handling while being watched.
    void RequestRestart(bool soft, int32_t value) override
    {
        ++m_iRequests, m_iLastValue = value, m_bLastSoft = soft;
        GameSessionState::RequestRestart(soft, value);
    }
    ZERUZ_CLASS(RestartSession, GameSessionState, "Game.dll", "GameTests", "RestartSession") {}
};

Ref<TimedProp> Timed(int32_t kind)
{
    Ref<TimedProp> p = rt::New<TimedProp>();
    p->m_iKind = kind;
    p->m_hOvershoots = rt::New<List<float>>();
    return p;
}

// Six kinds run with the same delay, so any difference in the outcome comes from the kind alone.
TEST(RunnerLists, ADelayedPropAtExactlyZeroWaitsAndFiresWithItsNegativeTimeOnlyForCoinsAndTimedKinds)
{
    Ref<PooledList<DelayedPropTrigger>> items = rt::New<PooledList<DelayedPropTrigger>>(8, nullptr);
    // Quarter seconds are exact, so 0.5 - 0.25 - 0.25 is exactly 0.
    const int32_t kinds[] = {4, 1, 3, 5, 0, 2};
    Ref<TimedProp> props[6];
    for (int i = 0; i < 6; ++i)
    {
        props[i] = Timed(kinds[i]);
        Ref<DelayedPropTrigger> e = items->Add();
        e->time = 0.5f;
        e->prop = props[i];
    }
    RunnerLists::StepDelayedProps(items.Get(), 0.25f);
    RunnerLists::StepDelayedProps(items.Get(), 0.25f);
    // Only a time below 0 is due. Had the test been "not above 0", all six would have left here
    // with an overshoot of 0.
    EXPECT_EQ(items->Count(), 6) << "a time of exactly 0 is not yet due";
    for (const Ref<TimedProp>& p : props)
        EXPECT_EQ(p->m_hOvershoots->get_Count(), 0);
    const float dt = 0.1f;
    // Uses the same subtractions in the same order as the steps, so the float result, about -0.1,
    // can be compared for exact equality.
    const float expected = (0.5f - 0.25f - 0.25f) - dt;
    RunnerLists::StepDelayedProps(items.Get(), dt);
    EXPECT_EQ(items->Count(), 0) << "every kind leaves";
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(kinds[i]);
        const bool timed = kinds[i] == 4 || kinds[i] == 1 || kinds[i] == 3 || kinds[i] == 5;
        // Kinds 0 and 2 leave the list without a call. The check is an ASSERT because reading item
        // 0 below needs the list to hold one.
        ASSERT_EQ(props[i]->m_hOvershoots->get_Count(), timed ? 1 : 0);
        if (timed)
        {
            EXPECT_EQ(props[i]->m_hOvershoots->get_Item(0), expected);
        }
    }
}

// The first argument to DecideRestart is the guard, and the result says whether the second zone
// list may tick this frame.
TEST(RunnerLists, APendingRestartIsDroppedUnderTheGuardElseRequestedHardAndEitherWaySkipsTheSecondZoneList)
{
    Ref<RestartSession> s = rt::New<RestartSession>();
    // The guard is on here and the answer is still true: it matters only when a restart is
    // pending.
    EXPECT_TRUE(RunnerLists::DecideRestart(true, s.Get())) << "nothing pending: the second list ticks";
    EXPECT_EQ(s->m_iRequests, 0);

    s->OfferRestart(7, 0.0f);
    ASSERT_TRUE(s->HasPendingRestart());
    EXPECT_FALSE(RunnerLists::DecideRestart(true, s.Get())) << "guarded: no second list this frame";
    EXPECT_FALSE(s->HasPendingRestart()) << "dropped";
    EXPECT_EQ(s->m_iRequests, 0);

    // A second offer with a new value, 9, makes sure that the request carries this one and not the
    // dropped 7.
    s->OfferRestart(9, 0.0f);
    EXPECT_FALSE(RunnerLists::DecideRestart(false, s.Get()));
    EXPECT_EQ(s->m_iRequests, 1);
    EXPECT_EQ(s->m_iLastValue, 9);
    EXPECT_FALSE(s->m_bLastSoft);
}

// Leaves reached, passed and restartTime alone; TakeCheckpoint sets them on the marker it takes.
Ref<CheckpointMarker> Marker(float time, bool byDistance, float position, int32_t id)
{
    Ref<CheckpointMarker> m = rt::New<CheckpointMarker>();
    m->time = time;
    m->byDistance = byDistance;
    m->trackPosition = position;
    m->eventId = id;
    return m;
}

// After the seek time come the track position and the clock. The calls build on each other, since
// a taken marker is flagged as passed and not offered again.
TEST(RunnerLists, ACheckpointAtTheSeekTimeIsNeverTakenAByDistanceOneOnItsPositionAndOneAFrameAtMost)
{
    Ref<List<Ref<CheckpointMarker>>> markers = rt::New<List<Ref<CheckpointMarker>>>();
    const float seek = 2.0f;
    markers->Add(Marker(seek, false, 0.0f, 1));
    markers->Add(Marker(3.0f, true, 50.0f, 2));
    markers->Add(Marker(3.5f, false, 0.0f, 3));
    markers->Add(Marker(3.6f, false, 0.0f, 4));
    // Time is past all of them; the one at the seek time still stays.
    EXPECT_EQ(RunnerLists::TakeCheckpoint(markers.Get(), seek, 49.9f, 10.0f), markers->get_Item(2).Get()) << "the by-distance one not reached yet";
    // Marker 1 sits at time 2.0, equal to the seek time, and only later ones qualify. Marker 2
    // fails on position, 49.9 against 50, yet does not hold up marker 3 behind it.
    EXPECT_FALSE(markers->get_Item(0)->passed);
    EXPECT_FALSE(markers->get_Item(3)->passed) << "at most one a frame";
    CheckpointMarker* taken = RunnerLists::TakeCheckpoint(markers.Get(), seek, 50.0f, 10.0f);
    ASSERT_EQ(taken, markers->get_Item(1).Get()) << "taken on the frame the position is reached";
    EXPECT_TRUE(taken->reached && taken->passed);
    // The restart time is the marker's own 3.0, not the clock's 10 at which it was taken.
    EXPECT_EQ(taken->restartTime, 3.0f);
    EXPECT_EQ(RunnerLists::TakeCheckpoint(markers.Get(), seek, 50.0f, 3.59f), nullptr) << "the last one is due at 3.6";
    // The clock equal to the marker's time is enough, unlike the seek time, which has to be
    // strictly before it.
    EXPECT_EQ(RunnerLists::TakeCheckpoint(markers.Get(), seek, 50.0f, 3.6f), markers->get_Item(3).Get());
    EXPECT_EQ(RunnerLists::TakeCheckpoint(markers.Get(), seek, 1000.0f, 1000.0f), nullptr);
    EXPECT_FALSE(markers->get_Item(0)->passed) << "never taken after that seek";
}

// An inactive object behind the prop makes the switch count as not present to the scan.
Ref<TwinZoneProp> Switch(float position, bool active)
{
    Ref<TwinZoneProp> g = rt::New<TwinZoneProp>();
    g->m_fPosition = position;
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("switch"));
    go->SetActive(active);
    g->m_hPlaceholder = NodePool::WrapObject(go);
    return g;
}

// ScanSwitches answers the index of the first missed switch, or -1 for none, and marks those close
// to the last hit as it goes by.
TEST(RunnerLists, TheSwitchScanWaitsATenthBehindCountsOnesNearTheLastHitAndStopsAtTheFirstMiss)
{
    Ref<List<Ref<TwinZoneProp>>> switches = rt::New<List<Ref<TwinZoneProp>>>();
    const float lastHit = 20.0f;
    switches->Add(Switch(5.0f, false));            // not present
    switches->Add(Switch(lastHit + 0.9f, true));   // within 1 of the last hit
    switches->Add(Switch(30.0f, true));            // missed
    switches->Add(Switch(31.0f, true));            // missed too, next frame
    switches->Add(Switch(40.0f, true));            // ahead
    // 30.05 is less than 0.1 past 30: nothing there is examined yet.
    EXPECT_EQ(RunnerLists::ScanSwitches(switches.Get(), 30.05f, lastHit), -1);
    // 20.9 lies 0.9 from the last hit at 20, so it is marked and never reported as a miss. The
    // absent switch at 5 is passed over unmarked and does not stop the scan.
    EXPECT_TRUE(switches->get_Item(1)->m_bHit) << "counted as reached without a hit";
    EXPECT_FALSE(switches->get_Item(0)->m_bHit);
    const float x = 35.0f;
    // From 35 the switches at 30 and 31 are both more than 0.1 behind, but the scan ends at index
    // 2 and leaves index 3 untouched.
    EXPECT_EQ(RunnerLists::ScanSwitches(switches.Get(), x, lastHit), 2) << "the first miss stops the scan";
    EXPECT_FALSE(switches->get_Item(3)->m_bHit);
    // Once the reported switch is marked, the scan goes past it; that is what lets index 3 come up
    // next.
    switches->get_Item(2)->m_bHit = true;
    EXPECT_EQ(RunnerLists::ScanSwitches(switches.Get(), x, lastHit), 3) << "the later miss on a later frame";
}

// AcceptSwitchHit updates the position and clock through its pointers only when it accepts, so the
// values left by one call decide the next.
TEST(RunnerLists, SwitchesHalfAUnitApartCountOnceAUnitApartTwicePadsNeedHalfASecond)
{
    // The largest float stands for no hit so far: any real position is far from it, so the first
    // hit is accepted.
    float position = std::numeric_limits<float>::max();
    float clock = 9.0f;
    EXPECT_TRUE(RunnerLists::AcceptSwitchHit(&position, &clock, 10.0f));
    EXPECT_EQ(position, 10.0f);
    EXPECT_EQ(clock, 0.0f);
    clock = 0.25f;
    EXPECT_FALSE(RunnerLists::AcceptSwitchHit(&position, &clock, 10.5f));
    EXPECT_EQ(clock, 0.25f) << "a refused hit changes nothing";
    // The gap is measured from the last accepted hit, 11 - 10 = 1. Had the refused hit stored
    // 10.5, this one would be only 0.5 away and refused as well.
    EXPECT_TRUE(RunnerLists::AcceptSwitchHit(&position, &clock, 11.0f));

    const struct
    {
        float since;
        bool counts;
    } pads[] = {{0.5f, true}, {0.49f, false}, {std::numeric_limits<float>::max(), true}};
    // Exactly 0.5 s is enough and 0.49 s is not. An accepted hit sets the time back to 0, a
    // refused one leaves it running.
    for (const auto& c : pads)
    {
        float padTime = c.since;
        EXPECT_EQ(RunnerLists::AcceptPadHit(&padTime), c.counts) << c.since;
        EXPECT_EQ(padTime, c.counts ? 0.0f : c.since);
    }

}

// The first two requests drive the same weight of the same model, the third another weight, and
// the fourth has no model to write to.
TEST(RunnerLists, AWeightRequestHoldsZeroBeforeItsStartAndItsCurvesLastValueAfterItsEndAndTheLaterStartedOfTwoWins)
{
    // The step's view of a model: its blend-shape weights by index.
    struct Weights
    {
        float w[3] = {};
        void SetBlendShapeWeight(int32_t i, float v) { w[i] = v; }
        float GetBlendShapeWeight(int32_t i) { return w[i]; }
    } weights;
    Weights* model = &weights;
    Ref<PooledList<ModelWeightRequest>> requests = rt::New<PooledList<ModelWeightRequest>>(8, nullptr);
    // Each curve runs one second from its start, and so does the end the
    // level elements store with it (end = start + the last key's time).
    auto request = [&](int32_t slot, int32_t index, float start, float from, float to) {
        Ref<ModelWeightRequest> r = requests->Add();
        r->playerSlot = slot;
        r->weightIndex = index;
        r->startTime = start;
        r->endTime = start + 1.0f;
        r->curve = Z::AnimationCurve::Linear(0.0f, from, 1.0f, to);
    };
    request(0, 0, 1.0f, 0.2f, 0.6f);
    // This request holds a constant 0.1. Until it starts at 2.5, its waiting 0 must not overwrite
    // what the first request gives the same weight, although it comes later in the list.
    request(0, 0, 2.5f, 0.1f, 0.1f);
    request(0, 1, 3.0f, 0.5f, 0.8f);
    request(4, 2, 0.0f, 1.0f, 1.0f);  // a slot without a model
    // A leftover 70 on weight 1 shows that a request before its start really writes 0 and does not
    // just leave the weight as it was.
    model->SetBlendShapeWeight(1, 70.0f);
    // Only slot 0 has a model. For slot 4 the step gets a null pointer and has to pass that
    // request over.
    auto modelOf = [&](int32_t slot) { return slot == 0 ? model : nullptr; };
    // Curves run from 0 to 1 and blend-shape weights from 0 to 100, hence the factor. At 1.5 this
    // gives (0.2 + 0.4 * 0.5) * 100 = 40, and the third at 3.5 gives 65.
    auto first = [](float t) { return (0.2f + (0.6f - 0.2f) * (t - 1.0f)) * 100.0f; };
    auto third = [](float t) { return (0.5f + (0.8f - 0.5f) * (t - 3.0f)) * 100.0f; };

    // Time, weight 0 and weight 1 after the step.
    const struct
    {
        float t, weight0, weight1;
        const char* why;
    } steps[] = {
        {0.75f, 0.0f, 0.0f, "before their starts both hold 0"},
        {1.5f, first(1.5f), 0.0f, "the first within its curve"},
        {2.0f, 60.0f, 0.0f, "the first at its end, its last key"},
        {2.25f, 60.0f, 0.0f, "past its end the first keeps its curve's last value"},
        {2.5f, 10.0f, 0.0f, "the later in the list, now started, wins"},
        {3.5f, 10.0f, third(3.5f), "the third within its curve"},
        {4.25f, 10.0f, 80.0f, "and its last value after it"},
        {1.8f, first(1.8f), 0.0f, "a seek back before the later starts shows the first again and the third's weight goes back to 0"},
    };
    // The rows run in order on one model. The last jumps from 4.25 back to 1.8 and expects 52 and
    // 0, so the result may depend only on the time and not on earlier steps.
    for (const auto& s : steps)
    {
        RunnerLists::StepModelWeights(requests.Get(), modelOf, s.t);
        EXPECT_NEAR(model->GetBlendShapeWeight(0), s.weight0, 1e-4f) << s.t << ": " << s.why;
        EXPECT_NEAR(model->GetBlendShapeWeight(1), s.weight1, 1e-4f) << s.t << ": " << s.why;
    }
    // A request whose end has passed must stay in the list, since it still supplies its last value
    // and a seek back may need its curve again.
    EXPECT_EQ(requests->Count(), 4) << "requests stay until the reset";
}
}  // namespace runnerliststest

ZERUZ_REGISTER(runnerliststest::TimedProp)
ZERUZ_REGISTER(runnerliststest::RestartSession)

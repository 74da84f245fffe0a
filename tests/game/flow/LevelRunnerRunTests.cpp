// A level's runs over a runner built from engine objects: the checkpoint
// record for a wanted frame (plain, exact and next-checkpoint starts), the
// slot schedules and fades it samples, the restart and checkpoint
// queries, the start's hooks, stop and resume, the seek's order, its
// speed overrides and player slots, and the session's run start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "game/actors/LevelActor.h"
#include "game/actors/TrackRider.h"
#include "game/camera/CameraInput.h"
#include "game/camera/GameCamera.h"
#include "game/camera/RenderFxSettings.h"
#include "game/flow/CameraPath.h"
#include "game/character/Character.h"
#include "game/character/Player.h"
#include "game/flow/CheckpointRecord.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/PlacedObjectRecord.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/RunRecords.h"
#include "game/flow/RunnerLists.h"
#include "game/levelobjects/ClipTimeline.h"
#include "game/levelobjects/FrameWindow.h"
#include "game/levelobjects/LevelElement.h"
#include "game/levelobjects/LevelEvent.h"
#include "game/levelobjects/LevelProp.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/levelobjects/TrackHitObjects.h"
#include "game/levelobjects/TwinZone.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/probes/TriggerZone.h"
#include "game/levelobjects/DetourObstacleSource.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameTunables.h"
#include "game/services/LevelTrigger.h"
#include "game/services/ObjectFactory.h"
#include "game/services/TunableRecords.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/flow/NullDevice.h"
#include "tests/scripting-api/ZeruzEngine.AnimationModule/AnimationApiSupport.h"

namespace runnerruntest
{
using namespace Game;
namespace Z = ZeruzEngine;

std::vector<std::string> g_Calls;

// The runtime frees a managed object without running its C++ destructor, so
// what a test object records lives in a store the process frees at exit,
// emptied when an object is made at an address a freed one had.
template<class T>
T& FreshRecordsOf(const void* owner)
{
    static std::map<const void*, T> s_records;
    T& records = s_records[owner];
    records = T();
    return records;
}

// Notes its start, seek and reset hooks, with the session it then sees.
struct HookActor : LevelActor
{
    void Note(const std::string& what) { g_Calls.push_back(what + " " + rt::ToUtf8(get_gameObject()->get_name().Get())); }
    void Init(Ref<LevelRunner> runner) override
    {
        LevelActor::Init(runner);
        Note(GetSession()->IsAlternateSession() ? "Init(alt)" : "Init");
    }
    void OnSeek() override { Note("OnSeek"); }
    void OnSeekCompleted() override { Note("OnSeekCompleted"); }
    void OnLevelReset(bool keep) override { Note(keep ? "OnLevelReset(keep)" : "OnLevelReset"); }
    void OnPlayersReset() override { Note("OnPlayersReset"); }
    void OnZoneChanged(int32_t hash, bool inside) override { Note("Zone " + std::to_string(hash) + (inside ? " in" : " out")); }
    ZERUZ_CLASS(HookActor, LevelActor, "Game.dll", "RunTests", "HookActor") {}
};

// A character that notes where it is placed and tinted.
struct PlacedCharacter : Character
{
    void MoveAlongTrack(bool placement, bool, Z::Vector3, int32_t pose, float, float distance, float, float) override
    {
        g_Calls.push_back("Place " + std::to_string(m_iIndex) + " " + std::to_string(placement) + " " + std::to_string(pose) + " " +
                          std::to_string(distance));
        m_fTrackTime = distance;
    }
    void SetTint(Z::Color) override { g_Calls.push_back("Tint " + std::to_string(m_iIndex)); }
    void SetTargetLateralOffset(float v, bool immediate) override
    {
        g_Calls.push_back("Lateral " + std::to_string(v) + " " + std::to_string(immediate));
    }
    void SetTargetHeightOffset(float v, bool immediate) override
    {
        g_Calls.push_back("Secondary " + std::to_string(v) + " " + std::to_string(immediate));
    }
    void BeginRun(Ref<CheckpointRecord>, bool keep) override { g_Calls.push_back("BeginRun " + std::to_string(keep)); }
    void StartLateralShift(CharacterTypes::Curve, float to, float duration) override
    {
        g_Calls.push_back("Shift " + std::to_string(to) + " " + std::to_string(duration));
    }
    ZERUZ_CLASS(PlacedCharacter, Character, "Game.dll", "RunTests", "PlacedCharacter") {}
};

struct RunTestSession : GameFlowController
{
    bool m_bAllowsNext;
    float m_fMusicTime;
    bool AllowsNextCheckpointStart() override { return m_bAllowsNext; }
    bool OwnsMusic() override { return true; }
    float GetMusicTime() override { return m_fMusicTime; }
    void RegisterLevelRunner(Ref<LevelRunner>) override {}
    void OnLevelEvent3(int32_t a, int32_t b, int32_t c) override
    {
        g_Calls.push_back("Event3 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    }
    ZERUZ_CLASS(RunTestSession, GameFlowController, "Game.dll", "RunTests", "RunTestSession") {}
};

Ref<Z::GameObject> Child(Ref<Z::GameObject> parent, const char* name)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString(name));
    go->get_transform()->set_parent(parent->get_transform());
    return go;
}

// A curve through (time, value) keys, flat at each.
Ref<Z::AnimationCurve> Curve(std::initializer_list<std::pair<float, float>> keys)
{
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    for (const auto& k : keys)
        c->AddKey(Z::Keyframe(k.first, k.second));
    return c;
}

class LevelRun : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        m_Previous = Services::m_hSession;
        m_Session = rt::New<RunTestSession>();
        Services::m_hSession = m_Session;
        m_PreviousAudio = Services::m_hAudio;
        Services::m_hAudio = rt::New<GameAudioManager>();
        Services::m_hAudio->m_bInitialised = true;
    }
    void TearDown() override
    {
        PlayerProximity::s_hSession = nullptr;
        PlayerProximity::s_hPlayer = nullptr;
        Services::m_hAudio = m_PreviousAudio;
        m_PreviousAudio = nullptr;
        Services::m_hSession = m_Previous;
        m_Previous = nullptr;
        m_Session = nullptr;
        behaviourtest::ResetWorld();
        gametest::CollectManagedHeap();
    }

    // "Level" with the runner, two actors ("First", "Second") and the
    // main actor ("Main") in that order; checkpoints at the times given,
    // slot 0 riding its curve from 0 at 0 s to 1 at 20 s.
    Ref<LevelRunner> Runner(std::initializer_list<float> checkpoints = {10.0f, 20.0f})
    {
        Ref<Z::GameObject> root = rt::New<Z::GameObject>(rt::NewString("Level"));
        Ref<LevelRunner> r = Child(root, "Runner")->AddComponent<LevelRunner>();
        r->m_hRoot = root;
        r->m_iTrackMode = 0;
        r->m_iPlayerMask = 1;
        Ref<LevelActor> main = Child(root, "Main")->AddComponent<HookActor>();
        for (const char* name : {"First", "Second"})
            r->m_hActors->Add(Child(root, name)->AddComponent<HookActor>());
        r->m_hActors->Add(main);
        r->m_hLevelComponent = main;
        r->m_hCheckpoints = rt::New<List<Ref<CheckpointMarker>>>();
        for (float t : checkpoints)
        {
            Ref<CheckpointMarker> m = rt::New<CheckpointMarker>();
            m->eventId = r->m_hCheckpoints->get_Count();
            m->time = t;
            r->m_hCheckpoints->Add(m);
        }
        r->m_hTimedSections = rt::New<List<Ref<FrameWindow>>>();
        r->m_hSectionMarks = rt::New<List<Ref<SectionMark>>>();
        for (int32_t i = 0; i < LevelRunner::kPlayerSlots; ++i)
            r->m_hSlotCurvesA->data()[i] = rt::New<Z::AnimationCurve>();
        r->m_hSlotCurvesA->data()[0] = Curve({{0.0f, 0.0f}, {20.0f, 1.0f}});
        AddPlayer(r, 0, false);
        return r;
    }
    static Ref<LevelPlayerEntry> AddPlayer(Ref<LevelRunner> r, int32_t slot, bool follows, int32_t value = 0)
    {
        Ref<LevelPlayerEntry> e = rt::New<LevelPlayerEntry>();
        e->m_iSlot = slot;
        e->m_bFollowsMainPlayer = follows;
        e->m_iValue = value;
        e->m_vStartOffset = Z::Vector3(1.0f, 2.0f, 3.0f);
        r->m_hPlayers->Add(e);
        r->BuildPlayerRecords();
        return e;
    }
    static CheckpointMarker* Marker(Ref<LevelRunner> r, int32_t i) { return r->m_hCheckpoints->get_Item(i).Get(); }

    Ref<GameFlowController> m_Previous;
    Ref<RunTestSession> m_Session;
    Ref<GameAudioManager> m_PreviousAudio;
};

TEST_F(LevelRun, ARecordStartsAtTheWantedFrameOrAtACheckpointByItsMode)
{
    // No special mode: 900 frames is 15 s; the first checkpoint is passed
    // with its own time to restart at, the second not.
    {
        Ref<LevelRunner> r = Runner();
        Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
        r->BuildCheckpoint(record, 900, 1200, false, false);
        EXPECT_EQ(record->time, 900.0f * 0.016666668f);
        EXPECT_EQ(record->stopTime, 1200.0f * 0.016666668f);
        EXPECT_TRUE(Marker(r, 0)->passed);
        EXPECT_EQ(Marker(r, 0)->restartTime, 10.0f);
        EXPECT_FALSE(Marker(r, 1)->passed);
        EXPECT_TRUE(record->marker == nullptr);
        EXPECT_FALSE(record->atCheckpoint || record->fromNextCheckpoint);
    }
    // Exact mode at 600 (10 s): at the first checkpoint, and a second one
    // passed in an earlier run is cleared.
    {
        Ref<LevelRunner> r = Runner();
        Marker(r, 1)->passed = true;
        Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
        r->BuildCheckpoint(record, 600, -1, false, true);
        EXPECT_TRUE(record->atCheckpoint);
        EXPECT_EQ(record->marker.Get(), Marker(r, 0));
        EXPECT_TRUE(Marker(r, 0)->passed);
        EXPECT_EQ(Marker(r, 0)->restartTime, 10.0f);
        EXPECT_FALSE(Marker(r, 1)->passed);
        EXPECT_EQ(record->time, 600.0f * 0.016666668f);
    }
    // Next-checkpoint mode after the first: the session allowing it starts
    // at the second one.
    {
        Ref<LevelRunner> r = Runner();
        m_Session->m_bAllowsNext = true;
        Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
        r->BuildCheckpoint(record, 900, -1, true, false);
        EXPECT_TRUE(record->fromNextCheckpoint);
        EXPECT_EQ(record->marker.Get(), Marker(r, 1));
        EXPECT_EQ(record->time, 1200.0f * 0.016666668f);
        EXPECT_TRUE(Marker(r, 1)->passed);
        EXPECT_EQ(Marker(r, 1)->restartTime, 20.0f);
    }
    // Refused: the start moves on to the first's restart time only from
    // before it.
    for (int32_t wanted : {300, 900})
    {
        Ref<LevelRunner> r = Runner();
        m_Session->m_bAllowsNext = false;
        Marker(r, 0)->passed = true;
        Marker(r, 0)->restartTime = 10.0f;
        Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
        r->BuildCheckpoint(record, wanted, -1, true, false);
        EXPECT_FALSE(record->fromNextCheckpoint) << wanted;
        const int32_t expected = wanted < 600 ? 600 : wanted;
        EXPECT_EQ(record->time, static_cast<float>(expected) * 0.016666668f) << wanted;
        EXPECT_EQ(record->marker.Get(), wanted < 600 ? Marker(r, 0) : nullptr) << wanted;
    }
    // -1 is the level's start frame and default stop frame.
    {
        Ref<LevelRunner> r = Runner();
        r->m_iStartFrame = 120;
        r->m_iStopFrame = 1500;
        Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
        r->BuildCheckpoint(record, -1, -1, false, false);
        EXPECT_EQ(record->time, 120.0f * 0.016666668f);
        EXPECT_EQ(record->stopTime, 1500.0f * 0.016666668f);
    }
}

TEST_F(LevelRun, EverySlotIsRecordedOnItsCurveAndTheRecordsAreReused)
{
    Ref<LevelRunner> r = Runner();
    r->m_iLevelId = 7;
    r->m_hSlotCurvesA->data()[2] = Curve({{0.0f, 0.5f}, {20.0f, 0.5f}});
    AddPlayer(r, 2, false, 3);
    AddPlayer(r, 5, true, 4);
    r->m_hRiderDistanceCurve = Curve({{0.0f, 0.0f}, {30.0f, 3.0f}});
    Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
    r->BuildCheckpoint(record, 300, -1, false, false);
    const float t = 300.0f * 0.016666668f;
    Z::AnimationCurve* main = r->m_hSlotCurvesA->data()[0].Get();
    EXPECT_EQ(record->levelId, 7);
    EXPECT_EQ(record->riderDistance, r->m_hRiderDistanceCurve->Evaluate(t));
    ASSERT_EQ(record->playerSlots->get_Count(), 3);
    EXPECT_EQ(record->playerSlots->get_Item(2), 5);
    const struct
    {
        int32_t slot;
        float distance, rate;
        int32_t value;
    } cases[] = {
        {0, main->Evaluate(t), main->Evaluate(t + 1.0f) - main->Evaluate(t), 0},
        {2, 0.5f, 0.0f, 3},
        // A follower rides the main player's curve.
        {5, main->Evaluate(t), main->Evaluate(t + 1.0f) - main->Evaluate(t), 4},
    };
    for (const auto& c : cases)
    {
        Ref<PlayerCheckpointState> s;
        ASSERT_TRUE(record->playerStates->TryGetValue(c.slot, &s)) << c.slot;
        EXPECT_EQ(s->distance, c.distance) << c.slot;
        EXPECT_EQ(s->distanceRate, c.rate) << c.slot;
        EXPECT_EQ(s->slotValue, c.value) << c.slot;
        EXPECT_TRUE(s->startOffset == Z::Vector3(1.0f, 2.0f, 3.0f)) << c.slot;
        EXPECT_FALSE(s->shown) << "no visibility steps";
        EXPECT_EQ(s->baseStateHash, -1);
        EXPECT_EQ(s->secondStateHash, -1);
    }
    // The next record reuses the runner's slot states, and a slot no
    // longer listed is gone from it.
    Ref<PlayerCheckpointState> first;
    ASSERT_TRUE(record->playerStates->TryGetValue(0, &first));
    r->m_hPlayers->RemoveAt(2);
    r->BuildCheckpoint(record, 600, -1, false, false);
    Ref<PlayerCheckpointState> again;
    ASSERT_TRUE(record->playerStates->TryGetValue(0, &again));
    EXPECT_EQ(again.Get(), first.Get());
    EXPECT_EQ(again->distance, main->Evaluate(600.0f * 0.016666668f));
    EXPECT_FALSE(record->playerStates->ContainsKey(5));
    EXPECT_EQ(record->playerSlots->get_Count(), 2);
    // A repeated slot id is a level data error.
    AddPlayer(r, 2, false);
    EXPECT_EQ(gametest::Thrown([&] { r->BuildCheckpoint(record, 600, -1, false, false); }), "ArgumentException");
}

TEST_F(LevelRun, SlotSchedulesGiveTheStateTimeAndTheShownAndFadeSteps)
{
    // A 2 s state entered 5 s before the frame: looping it is half way
    // through its third pass, else 2.5 lengths in.
    Ref<AnimatorScheduleEntry> entry = rt::New<AnimatorScheduleEntry>();
    entry->m_iStartFrame = 100;
    entry->m_iStateHash = 42;
    for (const auto& [repeat, expected] : {std::pair<int32_t, float>{-1, 0.5f}, {0, 2.5f}})
    {
        entry->m_iRepeat = repeat;
        int32_t hash = -1;
        float time = 0.0f;
        LevelRunner::SampleScheduledState(entry.Get(), 400, 2.0f, &hash, &time);
        EXPECT_EQ(hash, 42);
        EXPECT_NEAR(time, expected, 1e-5f) << repeat;
        // Without a clip's length (none, or an empty clip) the state is at
        // its start rather than a division by nothing.
        time = -1.0f;
        LevelRunner::SampleScheduledState(entry.Get(), 400, 0.0f, &hash, &time);
        EXPECT_EQ(hash, 42);
        EXPECT_EQ(time, 0.0f) << repeat;
    }
    // The entry in effect is the last one started.
    Ref<SlotAnimationSchedules> schedules = rt::New<SlotAnimationSchedules>();
    Ref<AnimatorScheduleEntry> later = rt::New<AnimatorScheduleEntry>();
    later->m_iStartFrame = 200;
    schedules->m_hBase->Add(entry);
    schedules->m_hBase->Add(later);
    EXPECT_EQ(SlotAnimationSchedules::EntryAt(schedules->m_hBase.Get(), 99), nullptr);
    EXPECT_EQ(SlotAnimationSchedules::EntryAt(schedules->m_hBase.Get(), 199), entry.Get());
    EXPECT_EQ(SlotAnimationSchedules::EntryAt(schedules->m_hBase.Get(), 200), later.Get());

    Ref<LevelRunner> r = Runner();
    Ref<SlotVisibility> v = rt::New<SlotVisibility>();
    for (const auto& [frame, shown] : {std::pair<int32_t, bool>{10, true}, {50, false}})
    {
        Ref<VisibilityStep> s = rt::New<VisibilityStep>();
        s->m_iFrame = frame;
        s->m_bShown = shown;
        v->m_hSteps->Add(s);
    }
    Ref<SlotFade> fade = rt::New<SlotFade>();
    fade->m_iStartFrame = 100;
    fade->m_iEndFrame = 160;
    fade->m_bTarget = false;
    v->m_hFades->Add(fade);
    r->m_hSlotVisibility->data()[3] = v;
    EXPECT_FALSE(r->IsSlotShownAt(3, 9));
    EXPECT_TRUE(r->IsSlotShownAt(3, 10));
    EXPECT_TRUE(r->IsSlotShownAt(3, 49));
    EXPECT_FALSE(r->IsSlotShownAt(3, 50));
    EXPECT_FALSE(r->IsSlotShownAt(4, 20)) << "an absent slot";

    const struct
    {
        int32_t frame;
        bool visible, fading, target;
        float progress;
    } fades[] = {{99, false, false, false, 0.0f}, {130, true, true, false, 1.0f - 30.0f / 60.0f}, {145, true, true, false, 1.0f - 45.0f / 60.0f},
                 {160, false, false, false, 0.0f}};
    for (const auto& k : fades)
    {
        PlayerCheckpointState s;
        s.Reset();
        r->GetSlotFadeAt(3, k.frame, &s);
        EXPECT_EQ(s.fadeVisible, k.visible) << k.frame;
        EXPECT_EQ(s.fading, k.fading) << k.frame;
        EXPECT_EQ(s.fadeTarget, k.target) << k.frame;
        EXPECT_FLOAT_EQ(s.fadeProgress, k.progress) << k.frame;
    }
}

// Until the first placed-object sequence reaches its second key (8 s) the
// main player's slot is recorded hidden with no states, whatever its own
// steps say; from that key on, its steps and schedule count again.  Other
// slots keep theirs throughout.
TEST_F(LevelRun, TheMainSlotIsHiddenBeforeTheFirstSequencesSecondKey)
{
    Ref<LevelRunner> r = Runner();
    AddPlayer(r, 2, false);
    Ref<AnimatorScheduleEntry> entry = rt::New<AnimatorScheduleEntry>();
    entry->m_iStartFrame = 0;
    entry->m_iStateHash = 42;
    if (r->m_hSlotAnimations == nullptr)
        r->m_hSlotAnimations = rt::NewArray<Ref<SlotAnimationSchedules>>(LevelRunner::kPlayerSlots);
    for (const int32_t slot : {0, 2})
    {
        Ref<SlotVisibility> v = rt::New<SlotVisibility>();
        Ref<VisibilityStep> step = rt::New<VisibilityStep>();
        step->m_iFrame = 0;
        step->m_bShown = true;
        v->m_hSteps->Add(step);
        r->m_hSlotVisibility->data()[slot] = v;
        Ref<SlotAnimationSchedules> schedules = rt::New<SlotAnimationSchedules>();
        schedules->m_hBase->Add(entry);
        r->m_hSlotAnimations->data()[slot] = schedules;
    }
    Ref<PlacedObjectRecord> first = rt::New<PlacedObjectRecord>();
    first->keyTimes->set_Item(1, 8.0f);
    r->m_hTrackObjectB = first;
    const struct
    {
        int32_t frame;
        bool mainShown;
    } cases[] = {{0, false}, {479, false}, {480, true}, {900, true}};
    Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
    for (const auto& c : cases)
    {
        r->BuildCheckpoint(record, c.frame, -1, false, false);
        Ref<PlayerCheckpointState> main, other;
        ASSERT_TRUE(record->playerStates->TryGetValue(0, &main)) << c.frame;
        ASSERT_TRUE(record->playerStates->TryGetValue(2, &other)) << c.frame;
        EXPECT_EQ(main->shown, c.mainShown) << c.frame;
        EXPECT_EQ(main->baseStateHash, c.mainShown ? 42 : -1) << c.frame;
        EXPECT_TRUE(other->shown) << c.frame;
        EXPECT_EQ(other->baseStateHash, 42) << c.frame;
    }
}

TEST_F(LevelRun, TheRestartAndCheckpointQueriesReadTheCheckpointsAndSections)
{
    Ref<LevelRunner> r = Runner({10.0f, 20.0f});
    r->m_iStartFrame = 120;
    Ref<FrameWindow> section = rt::New<FrameWindow>();
    section->start = 12.0f;
    section->end = 14.0f;
    r->m_hTimedSections->Add(section);
    const struct
    {
        float t, next, restart;
    } cases[] = {{1.0f, 10.0f, 2.0f}, {10.0f, 20.0f, 10.0f}, {13.0f, 20.0f, 10.0f}, {14.0f, 20.0f, 14.0f}, {19.9f, 20.0f, 14.0f}, {20.0f, -1.0f, 20.0f},
                 {25.0f, -1.0f, 20.0f}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(r->GetNextCheckpointTime(c.t), c.next) << c.t;
        EXPECT_EQ(r->GetRestartTime(c.t), c.restart) << c.t;
    }
    // The start time wins over an earlier candidate.
    r->m_iStartFrame = 660;
    EXPECT_EQ(r->GetRestartTime(10.5f), 660.0f * 0.016666668f);

    EXPECT_EQ(r->GetCheckpointCount(), 2);
    EXPECT_FALSE(r->AreCheckpointsDone());
    Marker(r, 1)->passed = true;
    EXPECT_TRUE(r->AreCheckpointsDone());
    EXPECT_TRUE(Runner({})->AreCheckpointsDone());

    for (const auto& [t, inside, end] : {std::tuple<float, bool, float>{11.9f, false, -1.0f}, {12.0f, true, 14.0f}, {14.0f, true, 14.0f}, {14.1f, false, -1.0f}})
    {
        r->m_fLevelTime = t;
        EXPECT_EQ(r->IsInTimedWindow(), inside) << t;
        EXPECT_EQ(r->GetTimedWindowEnd(), end) << t;
    }
    r->m_hSectionMarks->Add(rt::New<SectionMark>(100, true));
    r->m_hSectionMarks->Add(rt::New<SectionMark>(200, false));
    EXPECT_FALSE(r->GetModelPartsFlagAt(99));
    EXPECT_TRUE(r->GetModelPartsFlagAt(100));
    EXPECT_TRUE(r->GetModelPartsFlagAt(199));
    EXPECT_FALSE(r->GetModelPartsFlagAt(200));
}

TEST_F(LevelRun, TheStartInitialisesTheMainActorLastAndTheResetsFollowStopAndResume)
{
    Ref<LevelRunner> r = Runner();
    Marker(r, 0)->passed = Marker(r, 0)->reached = true;
    r->BeginLevel(true, false, false, false);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Init First", "Init Second", "Init Main"}));
    EXPECT_FALSE(Marker(r, 0)->passed || Marker(r, 0)->reached);
    EXPECT_EQ(r->m_iRunState, 1);
    EXPECT_TRUE(r->m_iStartMode);

    // A runner of the alternate session hands it to its actors.
    Ref<LevelRunner> alt = Runner();
    g_Calls.clear();
    alt->BeginLevel(false, true, true, true);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Init(alt) First", "Init(alt) Second", "Init(alt) Main"}));
    EXPECT_TRUE(alt->m_hLevelComponent->GetSession()->IsAlternateSession());

    // Pausing without a passed checkpoint: nothing to count to a beat,
    // nothing reset yet; the next resume resets without keeping actors.
    r->m_fResumeTime = 3.0f;
    r->m_fLevelTime = 5.0f;
    g_Calls.clear();
    EXPECT_EQ(r->Stop(true, true), 0.0f);
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_TRUE(r->m_bPaused);
    EXPECT_EQ(r->m_fLevelTime, 3.0f);
    r->Resume();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"OnLevelReset First", "OnLevelReset Second", "OnLevelReset Main"}));
    EXPECT_FALSE(r->m_bPaused);
    EXPECT_TRUE(r->m_bResumed);

    // A plain stop resets at once (keeping actors only when it keeps the
    // level active) and clears the checkpoints; its resume does not reset
    // again.
    for (bool keepActive : {true, false})
    {
        Marker(r, 0)->passed = true;
        g_Calls.clear();
        EXPECT_EQ(r->Stop(keepActive, false), 0.0f);
        const char* reset = keepActive ? "OnLevelReset First" : "OnLevelReset(keep) First";
        ASSERT_EQ(g_Calls.size(), 3u);
        EXPECT_EQ(g_Calls[0], reset);
        EXPECT_FALSE(Marker(r, 0)->passed);
        EXPECT_EQ(r->get_enabled(), keepActive);
        EXPECT_EQ(r->m_hRoot->get_activeSelf(), keepActive);
        g_Calls.clear();
        r->Resume();
        EXPECT_TRUE(g_Calls.empty());
        EXPECT_TRUE(r->get_enabled());
        EXPECT_TRUE(r->m_hRoot->get_activeSelf());
    }
}

// Notes its reset and remove hooks by its score value.
struct NotedProp : LevelProp
{
    void Reset() override
    {
        g_Calls.push_back("Reset " + std::to_string(m_iScoreValue));
        LevelProp::Reset();
    }
    void Release() override
    {
        g_Calls.push_back("Release " + std::to_string(m_iScoreValue));
        LevelProp::Release();
    }
    ZERUZ_CLASS(NotedProp, LevelProp, "Game.dll", "RunTests", "NotedProp") {}
};

// A stop throws away what the run made: the props it added leave from the
// end with their remove hook, down to the level's own, every one of which
// starts over (a prop the stopped run took can be taken again), before the
// actors reset; the run's delayed prop triggers, weight requests, audio
// ramps and group offsets, objects and pooled copies go with them.  A
// pausing stop keeps them all.  The next seek keeps taken what the last
// run took before its time.
TEST_F(LevelRun, AStopRemovesTheRunsPropsResetsTheLevelsOwnAndDropsWhatTheRunMade)
{
    Ref<LevelRunner> r = Runner();
    r->BeginLevel(true, false, false, false);
    r->m_hProps = rt::New<List<Ref<LevelProp>>>();
    const auto prop = [&](int32_t id) {
        Ref<NotedProp> p = rt::New<NotedProp>();
        p->m_iScoreValue = id;
        return p;
    };
    Ref<NotedProp> own[2] = {prop(1), prop(2)};
    for (const Ref<NotedProp>& p : own)
        r->m_hProps->Add(p);
    r->m_iBaseProps = 2;
    own[1]->m_bCollected = own[1]->m_bRetired = true;
    r->AddRuntimeProp(prop(3));
    r->AddRuntimeProp(prop(4));
    const int32_t picked = r->GetRuntimePropCount();
    r->m_hPooledItems->Add();
    r->m_hModelWeightRequests->Add()->playerSlot = 5;
    r->m_hAudioRamps->Add();
    Services::m_hAudio->SetGroupOffset(1, false, -6.0f);
    r->AddRuntimeObject(rt::New<Z::GameObject>(rt::NewString("made")));
    const auto propCalls = [] {
        std::vector<std::string> calls;
        for (const std::string& c : g_Calls)
            calls.push_back(c.rfind("OnLevelReset", 0) == 0 ? "OnLevelReset" : c);
        calls.erase(std::unique(calls.begin(), calls.end()), calls.end());
        return calls;
    };

    g_Calls.clear();
    r->Stop(true, true);
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_EQ(r->m_hProps->get_Count(), 4);
    EXPECT_EQ(r->m_hPooledItems->Count(), 1);
    EXPECT_EQ((*Services::m_hAudio->m_hGroupOffset)[1], -6.0f);

    r->Resume();
    EXPECT_EQ(propCalls(), (std::vector<std::string>{"Release 4", "Release 3", "Reset 1", "Reset 2", "OnLevelReset"}));
    ASSERT_EQ(r->m_hProps->get_Count(), 2);
    EXPECT_EQ(r->m_hProps->get_Item(0).Get(), own[0].Get());
    EXPECT_EQ(r->m_hProps->get_Item(1).Get(), own[1].Get());
    EXPECT_EQ(r->GetRuntimePropCount(), picked - 2);
    EXPECT_FALSE(own[1]->m_bCollected || own[1]->m_bRetired);
    EXPECT_EQ(r->m_hPooledItems->Count(), 0);
    EXPECT_EQ(r->m_hModelWeightRequests->Count(), 0);
    EXPECT_EQ(r->m_hAudioRamps->Count(), 0);
    EXPECT_EQ((*Services::m_hAudio->m_hGroupOffset)[1], 0.0f);
    EXPECT_EQ(r->m_hRuntimeObjects->get_Count(), 0);

    // A plain stop resets the level's own props again, removing none.
    g_Calls.clear();
    r->Stop(false, false);
    EXPECT_EQ(propCalls(), (std::vector<std::string>{"Reset 1", "Reset 2", "OnLevelReset"}));
    EXPECT_EQ(r->m_hProps->get_Count(), 2);

    // The next run's seek to 5 s keeps taken a prop the last run took at
    // 3 s (its collect clock run on since), and leaves the one it took at
    // 7 s reset.
    own[0]->m_bTaken = own[1]->m_bTaken = true;
    own[0]->m_fTakenAt = 3.0f, own[1]->m_fTakenAt = 7.0f;
    for (const Ref<NotedProp>& p : own)
        p->SeekTaken(5.0f);
    EXPECT_TRUE(own[0]->m_bCollected && own[0]->m_bRetired && own[0]->m_bTaken);
    EXPECT_FALSE(own[0]->m_bVisible);
    EXPECT_EQ(own[0]->m_fCollectTime, 2.0f);
    EXPECT_FALSE(own[1]->m_bCollected || own[1]->m_bRetired || own[1]->m_bTaken);
}

// The start gathers the level's obstacle sources into the segment table
// the session hands the player: each source's bands (copies, in order) and
// its active limits under the detour of player 0's group onto its platform;
// sources naming no platform, or one without such a detour, add nothing.
TEST_F(LevelRun, TheStartGathersTheObstacleSourcesIntoTheSegmentTableByTheirPlatformsDetour)
{
    Ref<LevelRunner> r = Runner();
    r->m_hTrack = rt::New<LevelTrack>();
    for (int32_t platform : {7, 3})
    {
        Ref<TrackDetour> d = rt::New<TrackDetour>();
        d->m_iPlatformIndex = platform;
        r->m_hTrack->GetDetourGroup(1)->Add(d);
    }
    // Platform 9 has a detour in the shared group only, not player 0's.
    Ref<TrackDetour> shared = rt::New<TrackDetour>();
    shared->m_iPlatformIndex = 9;
    r->m_hTrack->GetDetourGroup(0)->Add(shared);
    auto source = [&](const char* name, int32_t platform, std::initializer_list<float> centres, int32_t kind) {
        Ref<DetourObstacleSource> s = Child(r->m_hRoot, name)->AddComponent<DetourObstacleSource>();
        s->m_iPlatformIndex = platform;
        for (float c : centres)
        {
            Ref<LateralBand> b = rt::New<LateralBand>();
            b->Set(c, 1.0f, false);
            s->m_hBands->Add(b);
        }
        s->m_hLimits->active = kind;
        s->m_hLimits->range = Z::Vector2(-1.0f, 2.0f);
        r->m_hActors->Add(s);
        return s;
    };
    Ref<DetourObstacleSource> first = source("A", 3, {1.0f, -1.0f}, 0);
    source("B", 7, {}, 2);
    source("C", 3, {4.0f}, 0);
    source("D", -1, {5.0f}, 1);
    source("E", 9, {6.0f}, 1);
    EXPECT_EQ(m_Session->GetSegmentTable().Get(), nullptr) << "no runner yet";
    m_Session->m_hRunner = r;
    r->BeginLevel(false, false, false, false);
    Ref<DetourObstacleRegistry> table = m_Session->GetSegmentTable();
    ASSERT_NE(table.Get(), nullptr);
    EXPECT_EQ(table->entries->get_Count(), 2);
    Ref<LateralBandList> bands = table->GetBlockers(1);
    ASSERT_NE(bands.Get(), nullptr);
    std::vector<float> centres;
    for (int32_t i = 0; i < bands->get_Count(); ++i)
        centres.push_back(bands->get_Item(i)->centre);
    EXPECT_EQ(centres, (std::vector<float>{1.0f, -1.0f, 4.0f}));
    EXPECT_NE(bands->get_Item(0).Get(), first->m_hBands->get_Item(0).Get()) << "a copy";
    EXPECT_EQ(table->GetOverride(1)->active, 0);
    // Limits alone make an entry of their own.
    ASSERT_NE(table->GetOverride(0).Get(), nullptr);
    EXPECT_EQ(table->GetOverride(0)->active, 2);
    EXPECT_EQ(table->GetOverride(0)->range, Z::Vector2(-1.0f, 2.0f));
    EXPECT_EQ(table->GetBlockers(0)->get_Count(), 0);
    // A second start gathers afresh rather than adding again.
    r->BeginLevel(false, false, false, false);
    EXPECT_EQ(m_Session->GetSegmentTable()->GetBlockers(1)->get_Count(), 3);
    m_Session->m_hRunner = nullptr;
}

TEST_F(LevelRun, TheStartShowsTheWholeLevelAndTheSeekSnapsTheGameCameraBackToItsView)
{
    // The camera's shader values need a device's projection.
    struct Device
    {
        Device() { gametest::InstallNullDevice(); }
        ~Device() { gametest::RemoveNullDevice(); }
    } device;
    Ref<LevelRunner> r = Runner();
    Ref<Z::GameObject> timeline = Child(r->m_hRoot, "Timeline");
    Ref<Z::Camera> own = Child(timeline, GameCamera::kCameraObjectName)->AddComponent<Z::Camera>();
    own->set_fieldOfView(50.0f);
    own->set_nearClipPlane(0.5f);
    r->m_hCamera = rt::New<GameCamera>(r, timeline);
    m_Session->SetPlayerRaw(rt::New<PlacedCharacter>());
    // The level start: the whole-level view, above the level's other
    // cameras (the main session's level is not warmed up).
    r->BeginLevel(false, false, false, false);
    EXPECT_EQ(own->get_fieldOfView(), 170.0f);
    EXPECT_EQ(own->get_nearClipPlane(), 0.01f);
    EXPECT_EQ(own->get_depth(), 1.0f);
    // The run's seek: the camera snaps to the path with its own view back.
    Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
    r->BuildCheckpoint(record, 120, -1, false, false);
    r->SeekTo(record);
    EXPECT_EQ(own->get_fieldOfView(), 50.0f);
    EXPECT_EQ(own->get_nearClipPlane(), 0.5f);
    EXPECT_EQ(r->m_hCamera->m_mode, r->m_hCameraState->mode);
    EXPECT_EQ(r->m_hCamera->GetInput()->m_position, r->m_hCameraState->position);
}

TEST_F(LevelRun, TheCamerasSnapshotIsWornByItsOffsetMarkerAndReadIntoTheCamerasOffset)
{
    struct Device
    {
        Device() { gametest::InstallNullDevice(); }
        ~Device() { gametest::RemoveNullDevice(); }
    } device;
    Ref<LevelRunner> r = Runner();
    Ref<Z::GameObject> timeline = Child(r->m_hRoot, "Timeline");
    Child(timeline, GameCamera::kCameraObjectName)->AddComponent<Z::Camera>();
    r->m_hCamera = rt::New<GameCamera>(r, timeline);
    m_Session->SetPlayerRaw(rt::New<PlacedCharacter>());
    r->BeginLevel(false, false, false, false);
    ASSERT_NE(r->m_hCameraSnapshot.Get(), nullptr);
    Ref<Z::Transform> marker = r->m_hCamera->GetOffsetMarkerObject()->get_transform();
    EXPECT_EQ(r->m_hCameraSnapshot->target.Get(), marker.Get());
    // At rest the marker adds nothing: origin, no turn, zero scale.
    EXPECT_EQ(marker->get_localPosition(), Z::Vector3());
    EXPECT_EQ(marker->get_localScale(), Z::Vector3());
    r->m_hCamera->UpdateFrame(r->m_hCameraState, 1.0f / 60.0f);
    const Z::Vector3 rest = r->m_hCamera->GetCameraOffset();

    // A frame's sums, as the hit effects write them, applied this frame and
    // the next, then left where they were.
    ObjectSnapshot* c = r->m_hCameraSnapshot.Get();
    c->positionOffset = Z::Vector3(0.0f, 1.0f, -3.0f);
    c->scaleOffset = Z::Vector3(0.0f, 0.0f, 0.5f);
    c->positionChanged = c->scaleChanged = 2;
    r->ApplySnapshots();
    EXPECT_EQ(marker->get_localPosition(), Z::Vector3(0.0f, 1.0f, -3.0f));
    EXPECT_EQ(marker->get_localScale(), Z::Vector3(0.0f, 0.0f, 0.5f));
    r->m_hCamera->UpdateFrame(r->m_hCameraState, 1.0f / 60.0f);
    EXPECT_EQ(r->m_hCamera->GetCameraOffset(), rest + Z::Vector3(0.0f, 1.0f, -3.0f));
    c->ClearOffsets();
    r->ApplySnapshots();
    EXPECT_EQ(marker->get_localPosition(), Z::Vector3()) << "the second frame of a counter of 2";
    c->positionOffset = Z::Vector3(0.0f, 5.0f, 0.0f);
    r->ApplySnapshots();
    EXPECT_EQ(marker->get_localPosition(), Z::Vector3()) << "no counter left: nothing applied";
    // A seek puts the marker back at rest.
    c->positionChanged = 1;
    r->ApplySnapshots();
    Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
    r->BuildCheckpoint(record, 120, -1, false, false);
    r->SeekTo(record);
    EXPECT_EQ(marker->get_localPosition(), Z::Vector3());
}

TEST_F(LevelRun, ASeekHooksEveryActorOnceAndPlacesOnlyTheSlotsInTheMask)
{
    Ref<LevelRunner> r = Runner();
    r->m_iPlayerMask = 0b101;
    r->m_hSlotCurvesA->data()[2] = Curve({{0.0f, 0.25f}, {20.0f, 0.75f}});
    AddPlayer(r, 2, false);
    AddPlayer(r, 1, false);
    auto character = [](int32_t slot) {
        Ref<PlacedCharacter> c = rt::New<PlacedCharacter>();
        c->m_iIndex = slot;
        return c;
    };
    m_Session->SetPlayerRaw(character(0));
    m_Session->SetExtraCharacter(1, character(1));
    m_Session->SetExtraCharacter(2, character(2));
    Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
    r->BuildCheckpoint(record, 450, -1, false, false);
    const float t = 450.0f * 0.016666668f;
    r->SeekTo(record);
    const std::vector<std::string> expected = {
        "OnSeek First", "OnSeek Second", "OnSeek Main", "Tint 0", "Lateral " + std::to_string(0.0f) + " 1", "Secondary " + std::to_string(0.0f) + " 1",
        "Place 0 1 -1 " + std::to_string(r->m_hSlotCurvesA->data()[0]->Evaluate(t)), "Tint 2",
        // An extra slot takes the settings' offsets at once (0 without settings).
        "Lateral " + std::to_string(0.0f) + " 1", "Secondary " + std::to_string(0.0f) + " 1",
        "Place 2 1 -1 " + std::to_string(r->m_hSlotCurvesA->data()[2]->Evaluate(t)), "OnSeekCompleted First", "OnSeekCompleted Second",
        "OnSeekCompleted Main"};
    EXPECT_EQ(g_Calls, expected);
    EXPECT_TRUE(r->IsLevelPlaying());
    EXPECT_EQ(r->m_fLevelTime, t);
    EXPECT_EQ(r->m_fSeekTime, t);

    // The elements are sought before the players are placed and replayed
    // after: a lateral move starting on the seek's own frame eases over its
    // whole second once the player stands at the new place.
    Ref<LevelElement> move = rt::New<LevelElement>(r, false, t);
    move->SetMode(7);
    move->m_fValue = 1.5f;
    move->m_fDuration = 1.0f;
    r->m_hElements = rt::NewArray<Ref<LevelElement>>(1);
    r->m_hElements->data()[0] = move;
    g_Calls.clear();
    r->SeekTo(record);
    const auto place = std::find(g_Calls.begin(), g_Calls.end(), expected[6]);
    const auto shift = std::find(g_Calls.begin(), g_Calls.end(), "Shift " + std::to_string(1.5f) + " " + std::to_string(1.0f));
    ASSERT_NE(shift, g_Calls.end());
    EXPECT_LT(place, shift);
    EXPECT_LT(shift, std::find(g_Calls.begin(), g_Calls.end(), "OnSeekCompleted First"));
}

TEST_F(LevelRun, ASeekKeepsOnlyOverridesStartedByTheTimeAndRestoresTheMarkersOwn)
{
    Ref<LevelRunner> r = Runner();
    auto add = [&](bool fromSeek, float start) {
        Ref<SpeedOverride> o = rt::New<SpeedOverride>();
        o->fromSeek = fromSeek;
        o->startTime = start;
        r->m_hSpeedOverrides->Add(o);
        return o;
    };
    const float t = 600.0f * 0.016666668f;
    Ref<SpeedOverride> early = add(false, 2.0f), at = add(false, t);
    add(false, t + 0.001f);
    add(true, -std::numeric_limits<float>::max());
    Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
    r->BuildCheckpoint(record, 600, -1, false, false);
    r->SeekTo(record);
    ASSERT_EQ(r->m_hSpeedOverrides->get_Count(), 2);
    EXPECT_EQ(r->m_hSpeedOverrides->get_Item(0).Get(), early.Get());
    EXPECT_EQ(r->m_hSpeedOverrides->get_Item(1).Get(), at.Get());

    // A start at a checkpoint that restarts a speed override replaces
    // them all with its own; the next seek removes it whatever its time.
    Marker(r, 0)->hasSpeedOverride = true;
    Marker(r, 0)->overrideA = 0.5f;
    Marker(r, 0)->overrideC = 2.0f;
    Marker(r, 0)->savedLateral = 1.25f;
    m_Session->SetPlayerRaw(rt::New<PlacedCharacter>());
    r->BuildCheckpoint(record, 600, -1, false, true);
    ASSERT_TRUE(record->atCheckpoint);
    g_Calls.clear();
    r->SeekTo(record);
    ASSERT_EQ(r->m_hSpeedOverrides->get_Count(), 1);
    SpeedOverride* o = r->m_hSpeedOverrides->get_Item(0).Get();
    EXPECT_TRUE(o->fromSeek);
    EXPECT_EQ(o->startTime, -std::numeric_limits<float>::max());
    EXPECT_EQ(o->valueA, 0.5f);
    EXPECT_EQ(o->valueC, 2.0f);
    EXPECT_EQ(Marker(r, 0)->lateral, 1.25f);
    EXPECT_NE(std::find(g_Calls.begin(), g_Calls.end(), "Lateral " + std::to_string(1.25f) + " 1"), g_Calls.end());
    r->BuildCheckpoint(record, 900, -1, false, false);
    r->SeekTo(record);
    EXPECT_EQ(r->m_hSpeedOverrides->get_Count(), 0);
}

TEST_F(LevelRun, ASeekAheadOfTheMusicOnlySetsTheDelayAndTheBeatClockTruncatesTowardZero)
{
    Ref<LevelRunner> r = Runner();
    r->m_fBeatLength = 0.5f;
    r->m_iBeatOffsetFrames = -90;
    Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
    // Level 0.5 s with 1.5 s of offset: the music is 1 s ahead of its
    // start; -1 / 0.5 truncates to -2, -0.5 s to -1.
    for (const auto& [frame, beat] : {std::pair<int32_t, int32_t>{30, -2}, {60, -1}})
    {
        r->BuildCheckpoint(record, frame, -1, false, false);
        r->SeekTo(record);
        const float m = static_cast<float>(frame) * 0.016666668f + static_cast<float>(-90) / 60.0f;
        EXPECT_EQ(r->m_fMusicDelay, -m) << frame;
        EXPECT_EQ(r->GetBeatIndex(), beat) << frame;
    }
}

TEST_F(LevelRun, TheSessionsRunStartFillsTheRecordResumesAndSeeks)
{
    Ref<LevelRunner> r = Runner();
    r->m_iBeatOffsetFrames = 30;
    Ref<PlacedCharacter> player = rt::New<PlacedCharacter>();
    m_Session->SetPlayerRaw(player);
    r->Stop(true, true);
    // From the music's place (3 s, 30 frames of offset): frame 150,
    // whatever frame is asked for.
    m_Session->m_fMusicTime = 3.0f;
    g_Calls.clear();
    m_Session->BeginRun(r, 900, -1, true, false, 0);
    EXPECT_EQ(m_Session->m_hRunner.Get(), r.Get());
    EXPECT_EQ(m_Session->m_hCheckpoint->time, 150.0f * 0.016666668f);
    EXPECT_EQ(r->m_fLevelTime, 150.0f * 0.016666668f);
    EXPECT_TRUE(r->IsLevelPlaying());
    EXPECT_FALSE(r->m_bResumed) << "the seek ends the resumed state";
    // The pausing stop's reset runs at the resume, before the character
    // hears of the run; only the main actor hears that the players were
    // set up again, and then the seek places them.
    ASSERT_GE(g_Calls.size(), 6u);
    EXPECT_EQ(g_Calls[0], "OnLevelReset First");
    EXPECT_EQ(g_Calls[3], "BeginRun 1");
    EXPECT_EQ(g_Calls[4], "OnPlayersReset Main");
    EXPECT_EQ(g_Calls[5], "OnSeek First");
    EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "OnPlayersReset Main"), 1);
    EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "OnPlayersReset First"), 0);

    // A restart that may not start at the next checkpoint starts from the
    // last passed one's restart time.
    Marker(r, 0)->passed = true;
    Marker(r, 0)->restartTime = 10.0f;
    m_Session->m_bRestarting = true;
    m_Session->BeginRun(r, 300, -1, false, false, 0);
    EXPECT_EQ(m_Session->m_hCheckpoint->time, 600.0f * 0.016666668f);
    EXPECT_FALSE(m_Session->m_bRestarting);
    EXPECT_EQ(m_Session->m_hCheckpoint->marker.Get(), Marker(r, 0));

    // A run that ended in a crash starts again at that checkpoint too,
    // though no restart was asked for; a fresh start (neither) does not.
    struct Case
    {
        const char* name;
        bool restarting, crashed;
        float wantFrame;
    };
    const Case cases[] = {
        {"crashed", false, true, 600.0f},
        {"crashed while restarting", true, true, 600.0f},
        {"fresh start", false, false, 300.0f},
    };
    for (const Case& c : cases)
    {
        m_Session->m_bRestarting = c.restarting;
        m_Session->BeginRun(r, 300, -1, false, c.crashed, 0);
        EXPECT_EQ(m_Session->m_hCheckpoint->time, c.wantFrame * 0.016666668f) << c.name;
        EXPECT_FALSE(m_Session->m_bRestarting) << c.name;
    }
}
// A straight track of 100 along +z, level, its up +y.
Ref<LevelTrack> StraightTrack()
{
    Ref<LevelTrack> track = rt::New<LevelTrack>();
    track->m_fLength = 100.0f;
    auto line = [](CurveXYZ* c, Z::Vector3 a, Z::Vector3 b) {
        c->m_hX->AddKey(Z::Keyframe(0.0f, a.x, 0.0f, 0.0f));
        c->m_hY->AddKey(Z::Keyframe(0.0f, a.y, 0.0f, 0.0f));
        c->m_hZ->AddKey(Z::Keyframe(0.0f, a.z, (b.z - a.z) / 100.0f, (b.z - a.z) / 100.0f));
        c->m_hX->AddKey(Z::Keyframe(100.0f, b.x, 0.0f, 0.0f));
        c->m_hY->AddKey(Z::Keyframe(100.0f, b.y, 0.0f, 0.0f));
        c->m_hZ->AddKey(Z::Keyframe(100.0f, b.z, (b.z - a.z) / 100.0f, (b.z - a.z) / 100.0f));
    };
    line(track->m_hPositionCurve.Get(), Z::Vector3(0, 0, 0), Z::Vector3(0, 0, 100));
    line(track->m_hForwardCurve.Get(), Z::Vector3(0, 0, 1), Z::Vector3(0, 0, 1));
    line(track->m_hUpCurve.Get(), Z::Vector3(0, 1, 0), Z::Vector3(0, 1, 0));
    return track;
}

Ref<TrackSection> Section(float start, float end, float radius, bool reverse, float speed = 1.0f)
{
    Ref<TrackSection> s = rt::New<TrackSection>();
    s->m_fStart = start;
    s->m_fEnd = end;
    s->m_fRadius = radius;
    s->m_bReverse = reverse;
    s->m_fSpeedFactor = speed;
    return s;
}

TEST_F(LevelRun, ASpinSectionFixesItsCentreAndScaleAndTheFirstHoldsUntilReset)
{
    Ref<LevelRunner> r = Runner();
    r->m_hTrack = StraightTrack();
    const struct
    {
        float radius, speed;
        bool reverse;
    } cases[] = {{1.0f, 1.0f, false}, {0.0f, 1.0f, false}, {2.0f, 0.5f, true}};
    for (const auto& c : cases)
    {
        r->ResetSectionState();
        r->m_hTrackSections->Clear();
        r->m_hTrackSections->Add(Section(10.0f, 30.0f, c.radius, c.reverse, c.speed));
        r->UpdateSection(12.0f);
        ASSERT_TRUE(r->IsInTimedSection()) << c.radius;
        const float radius = c.radius + Z::Mathf::Epsilon;
        EXPECT_EQ(r->GetSectionRadius(), radius);
        EXPECT_GT(radius, 0.0f);
        EXPECT_EQ(r->GetSectionCircumference(), radius * 6.2831855f);
        // 720 over the circumference, held at the largest finite float
        // where that overflows (a radius of 0).
        const float scale = (c.reverse ? -720.0f : 720.0f) / (radius * 6.2831855f) * c.speed;
        EXPECT_EQ(r->GetSpinScale(), std::isfinite(scale) ? scale : std::numeric_limits<float>::max()) << c.radius;
        EXPECT_TRUE(std::isfinite(r->GetSpinScale()));
        // The centre at the section's start, a radius below the track (above
        // for a reversed one), its axis the track's forward.
        EXPECT_NEAR(r->m_vSectionOffset.y, c.reverse ? radius : -radius, 1e-5f);
        EXPECT_NEAR(r->m_vSectionOffset.z, 10.0f, 1e-4f);
        EXPECT_TRUE(r->m_vSectionForward == Z::Vector3(0.0f, 0.0f, 1.0f));
    }
    EXPECT_FLOAT_EQ(720.0f / 6.2831855f, 114.59156f);

    // Overlapping sections: the first holds, following the track, until a
    // reset lets the second in.
    r->ResetSectionState();
    r->m_hTrackSections->Clear();
    r->m_hTrackSections->Add(Section(10.0f, 30.0f, 1.0f, false));
    r->m_hTrackSections->Add(Section(20.0f, 40.0f, 3.0f, false));
    r->UpdateSection(25.0f);
    EXPECT_EQ(r->m_iActiveSection, 0);
    r->UpdateSection(35.0f);
    EXPECT_EQ(r->m_iActiveSection, 0);
    EXPECT_NEAR(r->m_vSectionOffset.z, 35.0f, 1e-4f) << "the active one follows the position";
    r->ResetSectionState();
    EXPECT_FALSE(r->IsInTimedSection());
    EXPECT_TRUE(r->m_vSectionOffset == Z::Vector3(0.0f, 0.0f, 0.0f));
    r->UpdateSection(35.0f);
    EXPECT_EQ(r->m_iActiveSection, 1);
    EXPECT_EQ(r->GetSectionRadius(), 3.0f + Z::Mathf::Epsilon);
    r->ResetSectionState();
    r->UpdateSection(45.0f);
    EXPECT_FALSE(r->IsInTimedSection()) << "past every section";
}

// The main player's placement offset moves a section's centre across the
// track (x sideways, y up in the track's frame), its z never, both when the
// section starts and while it follows the track.
TEST_F(LevelRun, ASpinSectionsCentreFollowsTheMainPlayersPlacementAcrossTheTrack)
{
    Ref<LevelRunner> r = Runner();
    r->m_hTrack = StraightTrack();
    r->m_hPlayerSnapshot = rt::New<ObjectSnapshot>();
    r->m_hTrackSections->Add(Section(10.0f, 30.0f, 1.0f, false));
    r->m_hPlayerSnapshot->placementOffset = Z::Vector3(0.5f, 0.25f, 7.0f);
    for (float p : {12.0f, 20.0f})
    {
        r->UpdateSection(p);
        ASSERT_TRUE(r->IsInTimedSection());
        EXPECT_NEAR(r->m_vSectionOffset.x, 0.5f, 1e-5f) << p;
        EXPECT_NEAR(r->m_vSectionOffset.y, 0.25f - 1.0f - Z::Mathf::Epsilon, 1e-5f) << p;
        EXPECT_NEAR(r->m_vSectionOffset.z, p == 12.0f ? 10.0f : 20.0f, 1e-4f) << p;
    }
}

// A rider level's rider: a seek makes it on the level's first anchor and
// the alternate track and puts it at the record's distance; each frame of
// a track level takes it to its distance curve's value, otherwise it goes
// on by its speed; its pose carries the anchor and becomes the camera's
// rider sample.  On a track without curves it stays unplaced.
TEST_F(LevelRun, ARiderLevelsRiderStartsAtTheRecordsDistanceAndFollowsItsCurveOrItsSpeed)
{
    Ref<LevelRunner> r = Runner();
    r->m_bRiderCamera = true;
    r->m_hAnchorA = rt::New<Z::GameObject>(rt::NewString("Anchor"));
    r->m_hAltTrack = StraightTrack();
    r->m_hRiderDistanceCurve = Curve({{0.0f, 0.0f}, {20.0f, 0.5f}});
    Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
    r->BuildCheckpoint(record, 600, -1, false, false);
    EXPECT_NEAR(record->riderDistance, 0.25f, 1e-6f);
    r->SeekTo(record);
    Ref<TrackRider> rider = r->GetTrackRider();
    ASSERT_TRUE(rider != nullptr);
    EXPECT_EQ(rider->m_hAnchor, r->m_hAnchorA);
    EXPECT_TRUE(rider->IsPlaced());
    auto near = [](Z::Vector3 a, Z::Vector3 b) { return (a - b).get_magnitude() < 1e-3f; };
    EXPECT_TRUE(near(r->m_hAnchorA->get_transform()->get_position(), Z::Vector3(0.0f, 0.0f, 25.0f)));

    // 12 s on the curve (its keys are flat: 0.648 of the way from 0 to
    // 0.5), of the 100 long track.
    const float d = r->m_hRiderDistanceCurve->Evaluate(12.0f);
    ASSERT_NEAR(d, 0.324f, 1e-5f);
    r->StepRider(1.0f / 30.0f, 12.0f);
    EXPECT_NEAR(rider->GetDistance(), d, 1e-6f);
    CameraTargetSample* sample = r->m_hRiderSample.Get();
    EXPECT_TRUE(near(sample->position, Z::Vector3(0.0f, 0.0f, d * 100.0f)));
    EXPECT_TRUE(near(sample->forward, Z::Vector3(0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(near(sample->up, Z::Vector3(0.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(near(sample->right, Z::Vector3(1.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(near(rider->GetDown(), Z::Vector3(0.0f, -1.0f, 0.0f)));
    EXPECT_TRUE(near(r->m_hAnchorA->get_transform()->get_position(), Z::Vector3(0.0f, 0.0f, d * 100.0f)));
    // Offsets hold it beside the track point.
    rider->m_fLateralOffset = 2.0f;
    rider->m_fVerticalOffset = 1.0f;
    EXPECT_TRUE(near(rider->GetPosition(), Z::Vector3(2.0f, 1.0f, d * 100.0f)));
    rider->m_fLateralOffset = rider->m_fVerticalOffset = 0.0f;

    // Outside a track level the curve does not drive it: its speed does.
    r->m_iTrackMode = 1;
    rider->SetSpeed(0.01f);
    r->StepRider(0.5f, 13.0f);
    EXPECT_NEAR(rider->GetDistance(), d + 0.005f, 1e-6f);
    EXPECT_TRUE(near(sample->position, Z::Vector3(0.0f, 0.0f, (d + 0.005f) * 100.0f)));
    // The next seek starts it again at the record's distance, at rest.
    r->m_iTrackMode = 0;
    r->SeekTo(record);
    EXPECT_EQ(r->GetTrackRider(), rider) << "made once";
    EXPECT_NEAR(rider->GetDistance(), 0.25f, 1e-6f);
    EXPECT_EQ(rider->m_fSpeed, 0.0f);

    // A track without curves leaves a new rider unplaced where it is.
    Ref<TrackRider> bare = TrackRider::Make(rt::New<Z::GameObject>(rt::NewString("Bare")), rt::New<LevelTrack>());
    bare->SetDistance(true, 0.5f);
    bare->Tick(0.1f, 1.0f);
    EXPECT_FALSE(bare->IsPlaced());
    EXPECT_TRUE(near(bare->GetPosition(), Z::Vector3(0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(near(bare->GetForward(), Z::Vector3(0.0f, 0.0f, 1.0f)));
}

TEST_F(LevelRun, RailsTakeTheMainRiderOnAheadOfASegmentAndTheSlotsOnTheirEntrysSide)
{
    Ref<LevelRunner> r = Runner();
    Ref<LevelTrack> track = StraightTrack();
    r->m_hRailSegments->Add(rt::New<RailSegment>(40.0f, 60.0f));
    Ref<Character> c = rt::New<Character>();
    c->m_hTrack = track;
    const Z::Vector3 start = track->EvaluatePosition(0.4f), direction = track->EvaluateDirection(0.4f);
    // Ten units before the start: on the side of the lateral offset, at
    // the segment's start.
    for (float lateral : {-1.0f, 0.0f, 1.0f})
    {
        c->LeaveRail(0);
        c->m_fLateralOffset = lateral;
        r->UpdateMainRail(c, 30.0f);
        EXPECT_TRUE(c->m_bOnRail) << lateral;
        EXPECT_EQ(c->m_iRailSide, lateral > 0.0f ? 1 : 0) << lateral;
        EXPECT_TRUE(c->m_vRailPosition == start);
        EXPECT_TRUE(c->m_vRailDirection == direction);
    }
    // On the segment the side stays what it was, whatever the offset now.
    c->m_fLateralOffset = -2.0f;
    r->UpdateMainRail(c, 45.0f);
    EXPECT_TRUE(c->m_bOnRail);
    EXPECT_EQ(c->m_iRailSide, 1);
    // Further than 20 before it, or past its end: off the rail.
    for (float p : {19.9f, 60.1f})
    {
        r->UpdateMainRail(c, 30.0f);
        r->UpdateMainRail(c, p);
        EXPECT_FALSE(c->m_bOnRail) << p;
        EXPECT_EQ(c->m_iRailSide, 0) << p;
    }

    // An extra slot by its distance (track units over the time scale) and
    // its entry's side value; slot 0 is never touched here.
    Ref<LevelPlayerEntry> entry = AddPlayer(r, 1, false, 2);
    const struct
    {
        int32_t slot, side;
        float distance;
        bool on;
    } cases[] = {{1, 2, 0.5f, true}, {1, 2, 0.39f, false}, {1, 0, 0.5f, false}, {3, 2, 0.5f, false}};
    for (const auto& k : cases)
    {
        entry->m_iValue = k.side;
        c->EnterRail(7, Z::Vector3(), Z::Vector3());
        r->UpdateSlotRail(k.slot, c, k.distance);
        EXPECT_EQ(c->m_bOnRail, k.on) << k.slot << " " << k.side << " " << k.distance;
        EXPECT_EQ(c->m_iRailSide, k.on ? 2 : 0);
        if (k.on)
        {
            EXPECT_TRUE(c->m_vRailPosition == start);
        }
    }
    c->EnterRail(7, Z::Vector3(), Z::Vector3());
    r->UpdateSlotRail(0, c, 0.5f);
    EXPECT_EQ(c->m_iRailSide, 7);
}

TEST_F(LevelRun, TheMainRiderFadesTheSectionAngleOverItsLastStretchAndEndsIt)
{
    Ref<LevelRunner> r = Runner();
    r->m_hTrack = StraightTrack();
    Ref<TrackSection> section = Section(10.0f, 30.0f, 1.0f, false);
    section->m_fFadeLength = 10.0f;
    r->m_hTrackSections->Add(section);
    Ref<Character> c = rt::New<Character>();
    r->FollowMainTrack(c, 0.1f, 15.0f);
    ASSERT_TRUE(r->IsInTimedSection());
    r->m_fSectionAngle = 90.0f;
    r->FollowMainTrack(c, 0.1f, 19.0f);
    EXPECT_FALSE(r->IsSectionEnding());
    EXPECT_EQ(r->GetSectionAngle(), 90.0f);
    // 5 into the 10 of fading: the angle shown eases from the whole angle
    // at the fade's start to none at the end.
    r->FollowMainTrack(c, 0.1f, 25.0f);
    EXPECT_TRUE(r->IsSectionEnding());
    EXPECT_FLOAT_EQ(r->GetSectionAngle(), 90.0f * ObjectFactory::SineEase(0.5f));
    EXPECT_EQ(r->m_fSectionAngle, 90.0f) << "the spin angle itself is kept";
    r->FollowMainTrack(c, 0.1f, 30.0f);
    EXPECT_FALSE(r->IsInTimedSection());
    EXPECT_FALSE(r->IsSectionEnding());
}

TEST_F(LevelRun, ASectionRotationUsesTheExtraAngleOnlyWhenAsked)
{
    Ref<LevelRunner> r = Runner();
    r->m_hTrack = StraightTrack();
    r->m_hTrackSections->Add(Section(10.0f, 30.0f, 1.0f, false));
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Turned"));
    // No section: nothing turns.
    go->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 10.0f));
    r->ApplySectionRotation(go->get_transform(), false, false, 0.0f);
    EXPECT_TRUE(go->get_transform()->get_position() == Z::Vector3(0.0f, 0.0f, 10.0f));
    r->UpdateSection(10.0f);
    r->m_fSectionAngle = 180.0f;
    const struct
    {
        bool useExtra, addExtra;
        float angle;
    } cases[] = {{false, true, 180.0f}, {false, false, 180.0f}, {true, false, 90.0f}, {true, true, 270.0f}};
    for (const auto& c : cases)
    {
        go->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 10.0f));
        go->get_transform()->set_rotation(Z::Quaternion::get_identity());
        r->ApplySectionRotation(go->get_transform(), c.useExtra, c.addExtra, 90.0f);
        const Z::Vector3 o = r->m_vSectionOffset;
        const Z::Vector3 expected = o + Z::Quaternion::AngleAxis(c.angle, r->m_vSectionForward) * (Z::Vector3(0.0f, 0.0f, 10.0f) - o);
        const Z::Vector3 got = go->get_transform()->get_position();
        EXPECT_NEAR(got.x, expected.x, 1e-4f) << c.useExtra << c.addExtra;
        EXPECT_NEAR(got.y, expected.y, 1e-4f) << c.useExtra << c.addExtra;
    }
}

TEST_F(LevelRun, TriggerZonesWeighInOverAQuarterSecondAndNamedOnesAnnounceThemselves)
{
    Ref<LevelRunner> r = Runner();
    auto zone = [&](const char* name, float factor) {
        Ref<TriggerZoneRecord> z = rt::New<TriggerZoneRecord>();
        z->m_fStart = 10.0f;
        z->m_fEnd = 20.0f;
        z->m_fLateralMin = -1.0f;
        z->m_fLateralMax = 1.0f;
        z->m_fFactor = factor;
        z->m_sName = rt::NewString(name);
        r->m_hTriggerZones->Add(z);
        return z;
    };
    Ref<TriggerZoneRecord> named = zone("Gate", 0.5f), unnamed = zone("", 0.25f);
    r->ResetTriggerZones();
    const int32_t hash = Z::Animator::StringToHash(rt::NewString("Gate"));
    EXPECT_EQ(named->m_iNameHash, hash);
    EXPECT_EQ(unnamed->m_iNameHash, -1);
    g_Calls.clear();
    Ref<PlacedCharacter> c = rt::New<PlacedCharacter>();
    for (float w : {0.4f, 0.8f, 1.0f})
    {
        const float factor = r->UpdateTriggerZones(c, 0, 0.1f, 15.0f, 0.0f);
        EXPECT_FLOAT_EQ(named->m_fWeight, w);
        EXPECT_FLOAT_EQ(factor, Z::Mathf::Lerp(1.0f, 0.5f, w) * Z::Mathf::Lerp(1.0f, 0.25f, w));
    }
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Zone " + std::to_string(hash) + " in Main"}));
    // Outside on the lateral offset: one notice, weights falling back.
    g_Calls.clear();
    r->UpdateTriggerZones(c, 0, 0.1f, 15.0f, 1.5f);
    r->UpdateTriggerZones(c, 0, 0.1f, 15.0f, 1.5f);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Zone " + std::to_string(hash) + " out Main"}));
    EXPECT_FLOAT_EQ(named->m_fWeight, 0.2f);
    EXPECT_FALSE(named->m_bInside || unnamed->m_bInside);
    // The seek's reset zeroes them.
    r->ResetTriggerZones();
    EXPECT_EQ(named->m_fWeight, 0.0f);
}
// A character that notes the zone values it is handed.
struct ZoneCharacter : Character
{
    void ApplyZoneValues(int32_t k, float dt, float a, float b) override
    {
        g_Calls.push_back("Zone values " + std::to_string(k) + " " + std::to_string(dt) + " " + std::to_string(a) + " " + std::to_string(b));
    }
    ZERUZ_CLASS(ZoneCharacter, Character, "Game.dll", "RunTests", "ZoneCharacter") {}
};

// Two overlapping zones: their product becomes the player's shake scale,
// set each frame (a zone left fades it back to 1, never below what the
// zones give), the player learns whether it is inside any, and the
// character is handed the summed values of the zones it is inside.
TEST_F(LevelRun, TriggerZonesSetThePlayersShakeScaleAndInZoneFlagAndHandTheirSumsToTheCharacter)
{
    Ref<LevelRunner> r = Runner();
    auto zone = [&](float start, float end, float factor, float a, float b) {
        Ref<TriggerZoneRecord> z = rt::New<TriggerZoneRecord>();
        z->m_fStart = start, z->m_fEnd = end, z->m_fLateralMin = -1.0f, z->m_fLateralMax = 1.0f;
        z->m_fFactor = factor, z->m_fAddA = a, z->m_fAddB = b;
        z->m_sName = rt::NewString("");
        r->m_hTriggerZones->Add(z);
    };
    zone(10.0f, 20.0f, 0.5f, 1.0f, 2.0f);
    zone(15.0f, 30.0f, 0.2f, 0.25f, 0.5f);
    r->ResetTriggerZones();
    Ref<Player> player = rt::New<Player>();
    player->SetShakeScale(false, 3.0f);
    struct Frame
    {
        float position, lateral, shake;
        bool inZone;
    } frames[] = {
        {5.0f, 0.0f, 1.0f, false},                                     // outside both: set, not kept at 3
        {12.0f, 0.0f, Z::Mathf::Lerp(1.0f, 0.5f, 0.4f), true},         // the first, a frame in
        {16.0f, 0.0f, Z::Mathf::Lerp(1.0f, 0.5f, 0.8f) * Z::Mathf::Lerp(1.0f, 0.2f, 0.4f), true},
        {16.0f, 2.0f, Z::Mathf::Lerp(1.0f, 0.5f, 0.4f), false},        // beside both: fading out
        {40.0f, 0.0f, 1.0f, false},
    };
    for (const Frame& f : frames)
    {
        const float factor = r->UpdateTriggerZones(player, 0, 0.1f, f.position, f.lateral);
        EXPECT_NEAR(player->GetShakeScale(), f.shake, 1e-6f) << f.position << " " << f.lateral;
        EXPECT_FLOAT_EQ(player->GetShakeScale(), factor);
        EXPECT_EQ(player->IsInTriggerZone(), f.inZone) << f.position << " " << f.lateral;
    }
    g_Calls.clear();
    Ref<ZoneCharacter> c = rt::New<ZoneCharacter>();
    r->UpdateTriggerZones(c, 7, 0.1f, 16.0f, 0.0f);
    r->UpdateTriggerZones(c, 7, 0.1f, 25.0f, 0.0f);
    r->UpdateTriggerZones(c, 7, 0.1f, 50.0f, 0.0f);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Zone values 7 0.100000 1.250000 2.500000", "Zone values 7 0.100000 0.250000 0.500000",
                                                 "Zone values 7 0.100000 0.000000 0.000000"}));
}
// The tints given, by character index (the characters are managed
// objects, which keep no container of their own).
std::vector<std::pair<int32_t, Z::Color>> g_Tints;
std::vector<Z::Color> TintsOf(int32_t index)
{
    std::vector<Z::Color> out;
    for (const auto& [i, c] : g_Tints)
        if (i == index)
            out.push_back(c);
    return out;
}

// A character that notes the tints it is given.
struct TintedCharacter : Character
{
    void SetTint(Z::Color c) override { g_Tints.emplace_back(m_iIndex, c); }
    std::vector<std::pair<float, Z::Color>>& glows = FreshRecordsOf<std::vector<std::pair<float, Z::Color>>>(this);
    void SetGlow(float intensity, Z::Color c) override { glows.emplace_back(intensity, c); }
    ZERUZ_CLASS(TintedCharacter, Character, "Game.dll", "RunTests", "TintedCharacter") {}
};

// Each frame every present slot's character takes its slot's tint, so a
// colour fade on a slot colours its character while the fade runs, not
// only at a seek; absent slots are left alone.
TEST_F(LevelRun, EveryFramePresentSlotsTakeTheirSlotsTintWithItsColourFadesAndTheirSlotsGlow)
{
    Ref<LevelRunner> r = Runner();
    r->m_iPlayerMask = 0b1001;
    Ref<TintedCharacter> main = rt::New<TintedCharacter>(), third = rt::New<TintedCharacter>(), second = rt::New<TintedCharacter>();
    main->m_iIndex = 0, second->m_iIndex = 2, third->m_iIndex = 3;
    g_Tints.clear();
    m_Session->SetPlayerRaw(main);
    m_Session->SetExtraCharacter(2, second);
    m_Session->SetExtraCharacter(3, third);
    // The list the set-up makes.
    r->m_hColorFades = rt::New<PooledList<ColorFade>>(4, nullptr);
    Ref<ColorFade> fade = r->m_hColorFades->Add();
    fade->curve = rt::New<CurveRGBA>();
    Ref<rt::Array<Z::Color>> colours = rt::NewArray<Z::Color>(2);
    colours->data()[0] = Z::Color(0, 0, 0, 0);
    colours->data()[1] = Z::Color(1, 0, 0, 1);
    fade->curve->SetFromColors(colours, 1.0f);
    fade->targetSlot = 3;
    fade->duration = 2.0f;
    for (float elapsed : {0.5f, 1.5f})
    {
        fade->elapsed = elapsed;
        r->ApplySlotTints(m_Session);
    }
    const std::vector<Z::Color> thirds = TintsOf(3), mains = TintsOf(0);
    ASSERT_EQ(thirds.size(), 2u);
    EXPECT_NEAR(thirds[0].r, 0.25f, 1e-5f);
    EXPECT_NEAR(thirds[1].r, 0.75f, 1e-5f);
    EXPECT_NEAR(thirds[1].a, 0.75f, 1e-5f);
    ASSERT_EQ(mains.size(), 2u);
    EXPECT_EQ(mains[1], r->GetSlotTint(0));
    EXPECT_TRUE(TintsOf(2).empty()) << "slot 2 takes no part";
    g_Tints.clear();

    // Their glow lights take the level settings' light of their slot; a
    // level without settings leaves them alone.
    EXPECT_TRUE(main->glows.empty());
    Ref<RenderFxSettings> fx = Child(r->m_hRoot, "Settings")->AddComponent<RenderFxSettings>();
    r->m_hFxSettings = fx;
    fx->m_fLightIntensity3 = 2.5f, fx->m_lightColor3 = Z::Color(1, 0, 0, 1);
    r->ApplySlotTints(m_Session);
    ASSERT_EQ(main->glows.size(), 1u);
    EXPECT_EQ(main->glows[0], std::make_pair(1.0f, Z::Color(1, 1, 1, 1)));
    ASSERT_EQ(third->glows.size(), 1u);
    EXPECT_EQ(third->glows[0], std::make_pair(2.5f, Z::Color(1, 0, 0, 1)));
    EXPECT_TRUE(second->glows.empty());
    g_Tints.clear();
}
// A character that notes each track placement's values and offset targets,
// and takes no frame step of its own.
struct RidingCharacter : PlacedCharacter
{
    struct Placed
    {
        bool hasOffset;
        Z::Vector3 offset;
        float distance, ride, blend;
    };
    std::vector<Placed>& placed = FreshRecordsOf<std::vector<Placed>>(this);
    std::vector<std::pair<float, float>>& offsets = FreshRecordsOf<std::vector<std::pair<float, float>>>(this);  // lateral, secondary targets
    float lateral = 0.0f;
    void MoveAlongTrack(bool, bool hasOffset, Z::Vector3 offset, int32_t, float, float distance, float ride, float blend) override
    {
        placed.push_back({hasOffset, offset, distance, ride, blend});
        m_fTrackTime = distance;
    }
    void SetTargetLateralOffset(float v, bool) override { lateral = v; }
    void SetTargetHeightOffset(float v, bool) override { offsets.emplace_back(lateral, v); }
    void Tick(float, float) override {}
    void SetTint(Z::Color) override {}
    ZERUZ_CLASS(RidingCharacter, PlacedCharacter, "Game.dll", "RunTests", "RidingCharacter") {}
};

// Each frame the slots ride with their level settings: the main player at
// its curve's distance with its slot's ride value and blend (the blend plus
// its snapshot's distance offset, clamped); an extra slot takes its lateral
// and secondary offsets from the settings plus its pivot's snapshot, and a
// follower keeps the settings' distance (over the track's time scale) to the
// main player instead of riding its own curve. A seek places them the same
// way from the record.
TEST_F(LevelRun, EachFrameTheSlotsRideWithTheirSettingsValuesAndTheirPivotsSnapshots)
{
    Ref<LevelRunner> r = Runner();
    r->m_iPlayerMask = 0b1101;
    AddPlayer(r, 2, false);
    AddPlayer(r, 3, true);
    r->m_hSlotCurvesA->data()[2] = Curve({{0.0f, 0.25f}, {20.0f, 0.25f}});
    r->m_hTrack = rt::New<LevelTrack>();
    r->m_hTrack->m_fLength = 4.0f;
    Ref<RenderFxSettings> fx = Child(r->m_hRoot, "Settings")->AddComponent<RenderFxSettings>();
    r->m_hFxSettings = fx;
    fx->m_fTrackScale0 = 0.5f, fx->m_fTrackBlend0 = 0.75f;
    fx->m_fLateralOffset2 = 1.5f, fx->m_fSecondaryOffset2 = -0.5f, fx->m_fTrackBlend2 = 0.6f, fx->m_fTrackScale2 = 2.0f;
    fx->m_fLateralOffset3 = -1.0f, fx->m_fTrackOffset3 = 2.0f, fx->m_fTrackBlend3 = 0.8f;
    Ref<RidingCharacter> main = rt::New<RidingCharacter>(), second = rt::New<RidingCharacter>(), third = rt::New<RidingCharacter>();
    main->m_iIndex = 0, second->m_iIndex = 2, third->m_iIndex = 3;
    m_Session->SetPlayerRaw(main);
    m_Session->SetExtraCharacter(2, second);
    m_Session->SetExtraCharacter(3, third);
    auto pivot = [&](Ref<RidingCharacter> c, const char* name) {
        Ref<Z::GameObject> go = Child(r->m_hRoot, name);
        c->m_hPivotNode = rt::New<SceneNode>();
        c->m_hPivotNode->m_hGameObject = go;
        c->m_hPivotNode->m_hTransform = go->get_transform();
        return go->get_transform();
    };
    // The main player's snapshot (on its pivot), and one on the follower's.
    r->m_hSnapshots = rt::New<List<Ref<ObjectSnapshot>>>();
    r->m_hSnapshotIndex = rt::New<Dictionary<Ref<Z::Transform>, int32_t>>();
    r->m_hPlayerSnapshot = rt::New<ObjectSnapshot>();
    r->m_hPlayerSnapshot->target = pivot(main, "MainPivot");
    Ref<ObjectSnapshot> follower = rt::New<ObjectSnapshot>();
    follower->target = pivot(third, "Pivot");
    for (Ref<ObjectSnapshot> snapshot : {r->m_hPlayerSnapshot, follower})
    {
        r->m_hSnapshotIndex->set_Item(snapshot->target, r->m_hSnapshots->get_Count());
        r->m_hSnapshots->Add(snapshot);
    }
    r->m_hPlayerSnapshot->secondaryOffset = Z::Vector3(0.0f, 0.0f, 2.0f);
    r->m_hPlayerSnapshot->distanceOffset = 0.5f;
    follower->secondaryOffset = Z::Vector3(0.25f, 0.5f, 4.0f);
    follower->distanceOffset = 0.5f;
    follower->placementOffset = Z::Vector3(0.0f, 1.0f, 0.0f);

    const float t = 10.0f;
    r->StepCharacters(m_Session, 0.02f, t);
    const float d0 = r->m_hSlotCurvesA->data()[0]->Evaluate(t) + 2.0f / 4.0f;
    ASSERT_EQ(main->placed.size(), 1u);
    EXPECT_FLOAT_EQ(main->placed[0].distance, d0);
    EXPECT_EQ(main->placed[0].ride, 0.5f);
    EXPECT_EQ(main->placed[0].blend, 1.0f) << "0.75 + 0.5, clamped";
    EXPECT_TRUE(main->offsets.empty()) << "the main player's offsets are its own";

    ASSERT_EQ(second->placed.size(), 1u);
    EXPECT_EQ(second->placed[0].distance, 0.25f) << "its own curve";
    EXPECT_FALSE(second->placed[0].hasOffset);
    EXPECT_EQ(second->placed[0].ride, 2.0f);
    EXPECT_FLOAT_EQ(second->placed[0].blend, 0.6f);
    ASSERT_EQ(second->offsets.size(), 1u);
    EXPECT_EQ(second->offsets[0], std::make_pair(1.5f, -0.5f));

    ASSERT_EQ(third->placed.size(), 1u);
    EXPECT_FLOAT_EQ(third->placed[0].distance, d0 + 2.0f / 4.0f + 4.0f / 4.0f);
    EXPECT_TRUE(third->placed[0].hasOffset);
    EXPECT_EQ(third->placed[0].offset, Z::Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(third->placed[0].ride, 1.0f);
    EXPECT_FLOAT_EQ(third->placed[0].blend, 1.0f) << "0.8 + 0.5, clamped";
    ASSERT_EQ(third->offsets.size(), 1u);
    EXPECT_FLOAT_EQ(third->offsets[0].first, -0.75f);
    EXPECT_FLOAT_EQ(third->offsets[0].second, 0.5f);

    // Without settings the slots ride whole: ride value and blend 1.
    r->m_hFxSettings = nullptr;
    r->m_hPlayerSnapshot->distanceOffset = -2.0f;
    r->StepCharacters(m_Session, 0.02f, t);
    EXPECT_EQ(main->placed[1].ride, 1.0f);
    EXPECT_EQ(main->placed[1].blend, 0.0f) << "1 - 2, clamped";
    EXPECT_EQ(second->placed[1].blend, 1.0f);
    EXPECT_EQ(second->offsets[1], std::make_pair(0.0f, 0.0f));

    // The seek's replay of the triggers leaves the snapshots at rest (no
    // trigger here); without a marker the main player takes the settings'
    // offsets of slot 0.
    r->m_hFxSettings = fx;
    fx->m_fLateralOffset0 = 0.25f;
    Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
    r->BuildCheckpoint(record, 300, -1, false, false);
    for (RidingCharacter* c : {main.Get(), second.Get(), third.Get()})
        c->placed.clear(), c->offsets.clear();
    r->SeekTo(record);
    const float seekMain = r->m_hSlotCurvesA->data()[0]->Evaluate(5.0f);
    ASSERT_EQ(main->placed.size(), 1u);
    EXPECT_FLOAT_EQ(main->placed[0].distance, seekMain);
    EXPECT_TRUE(main->placed[0].hasOffset);
    EXPECT_EQ(main->placed[0].ride, 0.5f);
    EXPECT_EQ(main->placed[0].blend, 0.75f);
    ASSERT_EQ(main->offsets.size(), 1u);
    EXPECT_EQ(main->offsets[0], std::make_pair(0.25f, 0.0f));
    ASSERT_EQ(third->placed.size(), 1u);
    EXPECT_FLOAT_EQ(third->placed[0].distance, seekMain + 2.0f / 4.0f);
    EXPECT_FLOAT_EQ(third->placed[0].blend, 0.8f);
    ASSERT_EQ(third->offsets.size(), 1u);
    EXPECT_EQ(third->offsets[0].first, -1.0f);
    ASSERT_EQ(second->placed.size(), 1u);
    EXPECT_EQ(second->placed[0].distance, 0.25f);
    EXPECT_EQ(second->offsets[0], std::make_pair(1.5f, -0.5f));
}

TEST_F(LevelRun, WithoutARunnerTheGuardedFacadesAnswerTheirDefaultsAndThePlainOnesRaise)
{
    m_Session->m_hRunner = nullptr;
    EXPECT_FALSE(m_Session->IsLevelPlaying());
    EXPECT_FALSE(m_Session->IsInTimedSection());
    EXPECT_TRUE(m_Session->GetAnchorTransform(false) == nullptr);
    const std::vector<std::function<void()>> plain = {
        [&] { m_Session->GetResumeTime(); }, [&] { m_Session->GetBpm(); }, [&] { m_Session->GetBeatOffsetFrames(); },
        [&] { m_Session->GetBeatIndex(); }, [&] { m_Session->GetBeatPulseValue(); }, [&] { m_Session->GetBeatPulseAt(0.1f); },
        [&] { m_Session->GetBeatPulse(2.0f); }, [&] { m_Session->GetBeatPulseSpanAt(2.0f, 0.1f); }, [&] { m_Session->BeatsToSeconds(2.0f); },
        [&] { m_Session->BeatsPerSecondFraction(2.0f); }, [&] { m_Session->GetTrack(); }, [&] { m_Session->GetFxSettings(); }};
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(gametest::Thrown(plain[i]), "NullReferenceException") << i;

    // With one they forward: a seek has it playing in its section.
    Ref<LevelRunner> r = Runner();
    r->m_fBeatLength = 0.4f;
    r->m_iBeatOffsetFrames = 12;
    r->m_hTrack = StraightTrack();
    r->m_hTrackSections->Add(Section(0.0f, 100.0f, 1.0f, false));
    m_Session->m_hRunner = r;
    m_Session->SetPlayerRaw(rt::New<PlacedCharacter>());
    EXPECT_FALSE(m_Session->IsLevelPlaying());
    Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
    r->BuildCheckpoint(record, 60, 600, false, false);
    r->SeekTo(record);
    EXPECT_TRUE(m_Session->IsLevelPlaying());
    EXPECT_EQ(m_Session->GetResumeTime(), 600.0f * 0.016666668f);
    EXPECT_EQ(m_Session->GetBeatOffsetFrames(), 12);
    EXPECT_EQ(m_Session->BeatsToSeconds(2.0f), 0.8f);
    EXPECT_EQ(m_Session->BeatsPerSecondFraction(4.0f), 0.4f * (1.0f / 4.0f));
    EXPECT_EQ(m_Session->GetTrack().Get(), r->m_hTrack.Get());
    r->m_hAnchorB = rt::New<Z::GameObject>(rt::NewString("AnchorB"));
    EXPECT_EQ(m_Session->GetAnchorTransform(true).Get(), r->m_hAnchorB->get_transform().Get());
    EXPECT_TRUE(m_Session->IsInTimedSection()) << "the seek placed the player in the section";
}


// The seek puts the timeline Animator's clip and each of its named layers
// at the record's time over the timeline's length; the later play of one
// layer wins.
// A rig's animator is wrapped by the animation module's own class.
void LoadAnimationModule()
{
    MonoManager& scripts = GetMonoManager();
    if (std::find(scripts.m_AssemblyNames.begin(), scripts.m_AssemblyNames.end(), core::string("ZeruzEngine.AnimationModule.dll", kMemString)) ==
        scripts.m_AssemblyNames.end())
    {
        scripts.m_AssemblyNames.push_back(core::string("ZeruzEngine.AnimationModule.dll", kMemString));
        scripts.m_AssemblyTypes.push_back(2);
        scripts.AwakeFromLoad(0);
    }
}

TEST_F(LevelRun, ASeekPlaysTheTimelineAndEachNamedLayerAtTheSameNormalisedTime)
{
    LoadAnimationModule();
    const struct
    {
        std::vector<const char*> layers;
        const char* state;
    } cases[] = {
        {{}, "Timeline"},
        {{"Glow"}, "Glow"},
        {{"Glow", "Timeline"}, "Timeline"},
    };
    for (const auto& c : cases)
    {
        animationapitest::AnimatorApiRig rig{false, 4.0f, {"Glow"}};
        rig.UseController();
        Ref<LevelRunner> r = Runner();
        m_Session->SetPlayerRaw(rt::New<PlacedCharacter>());
        r->m_hTimelineAnimator = Ref<Z::Animator>(rig.Script());
        r->m_hTimelineClipName = rt::NewString("Timeline");
        r->m_fTimelineLength = 8.0f;
        r->m_hTimelineLayers = rt::New<List<Ref<TimelineLayerEntry>>>();
        for (const char* name : c.layers)
        {
            Ref<TimelineLayerEntry> entry = rt::New<TimelineLayerEntry>();
            entry->m_sName = rt::NewString(name);
            entry->m_iIndex = 0;
            r->m_hTimelineLayers->Add(entry);
        }
        rig.animator->SetEnabled(false);
        Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
        r->BuildCheckpoint(record, 180, -1, false, false);
        r->SeekTo(record);
        EXPECT_TRUE(rig.animator->GetEnabled());
        const Z::AnimatorStateInfo info = rig.Script()->GetCurrentAnimatorStateInfo(0);
        EXPECT_EQ(info.get_shortNameHash(), Z::Animator::StringToHash(rt::NewString(c.state))) << c.layers.size();
        // 3 s into a timeline 8 s long.
        EXPECT_NEAR(info.get_normalizedTime(), record->time / 8.0f, 1e-3f) << c.layers.size();
        EXPECT_NEAR(record->time, 3.0f, 1e-3f);
    }
}

// The animators under the second anchor are the level clock's: the start
// stops each one a prop does not own, a seek poses the one with a clip
// table at the table's state and time (the default state before its first
// segment) and starts the rest, a stop that leaves the level resets them;
// the flag query tells which one a seek posed.
TEST_F(LevelRun, TheAnimatorsUnderTheSecondAnchorArePosedBySeeksAndResetByStops)
{
    LoadAnimationModule();
    using animationapitest::AnimatorApiRig;
    // Each a 2 s clip moving its object 1 a second along z.
    AnimatorApiRig tabled{false, 2.0f, {AnimatorTimelineSampler::kDefaultState}}, bare{false, 2.0f}, propOwned{false, 2.0f},
        outside{false, 2.0f};
    Ref<LevelRunner> r = Runner();
    m_Session->SetPlayerRaw(rt::New<PlacedCharacter>());
    r->m_hAnchorB = Child(r->m_hRoot, LevelRunner::kAnchorBName);
    Ref<Z::GameObject> deep = Child(r->m_hAnchorB, "Deep");
    for (AnimatorApiRig* rig : {&tabled, &bare, &propOwned, &outside})
    {
        rig->UseController();
        rig->animator->SetEnabled(true);
    }
    tabled.Script()->get_transform()->set_parent(deep->get_transform());
    bare.Script()->get_transform()->set_parent(r->m_hAnchorB->get_transform());
    propOwned.Script()->get_transform()->set_parent(r->m_hAnchorB->get_transform());
    outside.Script()->get_transform()->set_parent(r->m_hRoot->get_transform());
    // The "Timeline" state from frame 100 on.
    Ref<AnimatorClipTable> table = rt::New<AnimatorClipTable>();
    table->m_hAnimator = Ref<Z::Animator>(tabled.Script());
    table->m_hTimeline = rt::New<ClipTimeline>();
    Ref<ClipSegment> segment = rt::New<ClipSegment>();
    segment->m_iStartFrame = 100;
    segment->m_iEndFrame = -1;
    segment->m_iStateHash = Z::Animator::StringToHash(rt::NewString("Timeline"));
    segment->m_hClip = animationapitest::AnimationApiWrap<Z::AnimationClip>(tabled.clip);
    table->m_hTimeline->Add(segment, false);
    r->m_hAnimatorClipTables->Add(table);
    r->m_hProps = rt::New<List<Ref<LevelProp>>>();
    Ref<NotedProp> prop = rt::New<NotedProp>();
    prop->m_hAnimator = Ref<Z::Animator>(propOwned.Script());
    r->m_hProps->Add(prop);
    r->m_iBaseProps = 1;
    r->BeginLevel(true, false, false, false);

    struct Expect
    {
        bool tabledOn, tabledPosed, bareOn;
    };
    const auto check = [&](const char* step, Expect e) {
        EXPECT_EQ(tabled.animator->GetEnabled(), e.tabledOn) << step;
        EXPECT_EQ(r->GetClipSamplerFlag(Ref<Z::Object>(tabled.Script())), e.tabledPosed) << step;
        EXPECT_EQ(bare.animator->GetEnabled(), e.bareOn) << step;
        EXPECT_FALSE(r->GetClipSamplerFlag(Ref<Z::Object>(bare.Script()))) << step;
        // What lies outside the anchor is left running; a prop's animator
        // too, until the prop's own reset.
        EXPECT_TRUE(propOwned.animator->GetEnabled() || std::string(step).rfind("stop", 0) == 0) << step;
        EXPECT_TRUE(outside.animator->GetEnabled()) << step;
        EXPECT_FALSE(r->GetClipSamplerFlag(Ref<Z::Object>(outside.Script()))) << step;
        EXPECT_FALSE(r->GetClipSamplerFlag(Ref<Z::Object>())) << step;
    };
    ASSERT_EQ(r->m_hClipSamplers->get_Count(), 2);
    check("start", {false, false, false});

    const struct
    {
        int32_t frame;
        const char* state;
        float normalized, z;
        bool posed;
    } seeks[] = {
        {160, "Timeline", 0.5f, 1.0f, true},
        {50, AnimatorTimelineSampler::kDefaultState, 0.0f, 0.0f, false},
        {130, "Timeline", 0.25f, 0.5f, true},
    };
    for (const auto& c : seeks)
    {
        Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
        r->BuildCheckpoint(record, c.frame, -1, false, false);
        r->SeekTo(record);
        check("seek", {true, c.posed, true});
        const Z::AnimatorStateInfo info = tabled.Script()->GetCurrentAnimatorStateInfo(0);
        EXPECT_EQ(info.get_shortNameHash(), Z::Animator::StringToHash(rt::NewString(c.state))) << c.frame;
        EXPECT_NEAR(info.get_normalizedTime(), c.normalized, 1e-3f) << c.frame;
        EXPECT_NEAR(tabled.go->QueryComponent<Transform>()->GetLocalPosition().z, c.z, 2e-3f) << c.frame;
    }

    // Pausing and stopping in place keep them; a stop that leaves resets.
    r->Stop(false, true);
    check("pause", {true, true, true});
    r->Resume();
    r->Stop(true, false);
    check("stop in place", {true, true, true});
    r->Stop(false, false);
    check("stop", {false, false, false});
}
}  // namespace runnerruntest

ZERUZ_REGISTER(runnerruntest::HookActor)
ZERUZ_REGISTER(runnerruntest::PlacedCharacter)
ZERUZ_REGISTER(runnerruntest::ZoneCharacter)
ZERUZ_REGISTER(runnerruntest::TintedCharacter)
ZERUZ_REGISTER(runnerruntest::RunTestSession)

namespace runnerruntest
{
TEST_F(LevelRun, TheSpinWrapsItsAngleAndCountsAFullTurnOneWayOnce)
{
    Ref<LevelRunner> r = Runner();
    Ref<GameTunables> previous = Services::m_hTunables;
    Services::m_hTunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
    Ref<PresentationTunables> presentation = rt::New<Z::GameObject>(rt::NewString("Presentation"))->AddComponent<PresentationTunables>();
    presentation->m_bSpinEvents = true;
    Services::m_hTunables->m_hPresentationTunables = presentation;
    const float dt = 1.0f / 60.0f;
    auto inSection = [&](float scale) {
        r->ResetSectionState();
        r->m_iActiveSection = 0;
        r->m_fSpinScale = scale;
    };
    // 179 degrees on by 3 wraps to -178.
    inSection(1.0f);
    r->m_fSectionAngle = 179.0f;
    r->UpdateSpin(3.0f, dt);
    EXPECT_FLOAT_EQ(r->m_fSectionAngle, 179.0f + 3.0f - 360.0f);
    EXPECT_FLOAT_EQ(r->m_fSectionAngleShown, r->m_fSectionAngle);

    // 100 degrees a frame one way: the fourth frame passes 360, one event,
    // and the count starts again from 0.
    inSection(10.0f);
    g_Calls.clear();
    float accum = 0.0f;
    int32_t events = 0;
    for (int32_t frame = 0; frame < 4; ++frame)
    {
        r->UpdateSpin(10.0f, dt);
        accum += 100.0f;
        if (accum > 360.0f)
            accum = 0.0f, ++events;
        EXPECT_FLOAT_EQ(r->m_fSpinAccum, accum) << frame;
    }
    EXPECT_EQ(events, 1);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Event3 7 1 0"}));
    // Reversing clears the count before the new input is added.
    r->UpdateSpin(10.0f, dt);
    ASSERT_GT(r->m_fSpinAccum, 0.0f);
    r->UpdateSpin(-5.0f, dt);
    EXPECT_FLOAT_EQ(r->m_fSpinAccum, -50.0f);
    // The velocity threshold is the scale's 0.3: a velocity under it
    // clears the count too.
    inSection(10.0f);
    r->m_fSpinAccum = 200.0f;
    r->UpdateSpin(0.25f, dt);
    const float v = 2.5f + 0.0f;
    EXPECT_FLOAT_EQ(r->m_fSpinVelocity, v + dt * v * -16.0f);
    EXPECT_FLOAT_EQ(r->m_fSpinAccum, 2.5f);
    // A fading section does not spin.
    r->m_bSectionEnding = true;
    const float angle = r->m_fSectionAngle;
    r->UpdateSpin(10.0f, dt);
    EXPECT_EQ(r->m_fSectionAngle, angle);
    Services::m_hTunables = previous;
}

TEST_F(LevelRun, ASeekRearmsTheSwitchesAndPadsAndMarksTheSwitchesBehindThePlayerAsPassed)
{
    // A run that passed both switches and the pad, with the hit clocks,
    // a camera effect and a boost flash running, restarts at 10 s: the
    // main rider stands at half the track, between the two switches.
    Ref<LevelRunner> r = Runner();
    r->EnsureTimedLists();
    r->m_hTrack = StraightTrack();
    m_Session->SetPlayerRaw(rt::New<PlacedCharacter>());
    auto gate = [] {
        Ref<TriggerZone> z = rt::New<Z::GameObject>(rt::NewString("gate"))->AddComponent<TriggerZone>();
        z->MarkFired();
        return z;
    };
    const float x = r->m_hSlotCurvesA->data()[0]->Evaluate(10.0f) * r->m_hTrack->GetTimeScale();
    Ref<TwinZoneProp> behind = rt::New<TwinZoneProp>(), ahead = rt::New<TwinZoneProp>(), at = rt::New<TwinZoneProp>();
    behind->m_fPosition = x - 5.0f, ahead->m_fPosition = x + 5.0f, at->m_fPosition = x;
    for (TwinZoneProp* s : {behind.Get(), ahead.Get(), at.Get()})
    {
        s->m_bHit = true;
        s->m_fHitTime = 0.5f;
        (*s->m_aZones)[0] = gate(), (*s->m_aZones)[1] = gate();
        r->m_hSwitchObjects->Add(Ref<TwinZoneProp>(s));
    }
    Ref<PadObject> pad = rt::New<PadObject>();
    pad->m_bHit = true;
    pad->m_hZone = gate();
    r->m_hPadObjects->Add(pad);
    r->m_hSwitches->Add(rt::New<SwitchEffect>());
    r->m_fSwitchTime = 0.25f, r->m_fSwitchPosition = behind->m_fPosition, r->m_fPadTime = 0.1f;
    r->m_fBoostTime = 0.02f, r->m_bBoostActive = true, r->m_bBoostEventPending = true;

    Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
    r->BuildCheckpoint(record, 600, -1, false, false);
    r->SeekTo(record);
    EXPECT_EQ(r->m_hSwitches->get_Count(), 0);
    const float largest = std::numeric_limits<float>::max();
    EXPECT_EQ(r->m_fSwitchTime, largest);
    EXPECT_EQ(r->m_fSwitchPosition, largest);
    EXPECT_EQ(r->m_fPadTime, largest) << "the first pad after the restart counts";
    EXPECT_EQ(r->m_fBoostTime, 0.0f);
    EXPECT_FALSE(r->m_bBoostActive);
    EXPECT_FALSE(r->m_bBoostEventPending);
    // Passed switches count as hit so the miss scan leaves them; the one
    // ahead waits for its hit again; every gate is armed anew.
    EXPECT_TRUE(behind->m_bHit);
    EXPECT_TRUE(at->m_bHit);
    EXPECT_FALSE(ahead->m_bHit);
    EXPECT_FALSE(pad->m_bHit);
    for (TwinZoneProp* s : {behind.Get(), ahead.Get(), at.Get()})
    {
        EXPECT_EQ(s->m_fHitTime, 0.0f);
        for (int32_t k = 0; k < 2; ++k)
            EXPECT_TRUE((*s->m_aZones)[k]->m_bArmed && !(*s->m_aZones)[k]->HasFired()) << s->m_fPosition << " " << k;
    }
    EXPECT_TRUE(pad->m_hZone->m_bArmed && !pad->m_hZone->HasFired());
}

TEST_F(LevelRun, TheStartWarmsUpWhatTheTimelineUsesOnceAndASeekLeavesTheLevelsOwnActivations)
{
    Ref<LevelRunner> r = Runner();
    r->m_iTimelineFrames = 600;
    auto object = [](const char* name) {
        Ref<Z::GameObject> o = rt::New<Z::GameObject>(rt::NewString(name));
        o->SetActive(false);
        return o;
    };
    auto event = [&](int32_t kind, int32_t frame, bool disabled, Ref<Z::GameObject> o, bool flag) {
        Ref<LevelEvent> e = rt::New<LevelEvent>();
        e->m_iKind = kind, e->m_iFrame = frame, e->m_bDisabled = disabled;
        Ref<LevelEventParam> p = rt::New<LevelEventParam>();
        p->m_hObject = o, p->m_bFlag = flag;
        e->m_aParams->Add(p);
        r->m_hTimelineEvents->Add(e);
    };
    Ref<Z::GameObject> shown = object("Shown"), late = object("Late"), disabled = object("Disabled"), hiding = object("Hiding"), placed = object("Placed");
    event(11, 100, false, shown, true);
    event(11, 600, false, shown, true);
    event(11, 601, false, late, true);
    event(11, 100, true, disabled, true);
    event(11, 100, false, hiding, false);
    event(3, 300, false, placed, false);
    r->BeginLevel(false, false, false, false);
    r->BeginLevel(false, false, false, false);
    ASSERT_EQ(r->m_hWarmUp->get_Count(), 2) << "one activation and one copy, each once";
    WarmUpEntry* activation = r->m_hWarmUp->get_Item(0).Get();
    WarmUpEntry* copy = r->m_hWarmUp->get_Item(1).Get();
    EXPECT_EQ(activation->m_hObject.Get(), shown.Get());
    EXPECT_TRUE(activation->m_bDeactivate && !activation->m_bDestroy);
    EXPECT_TRUE(shown->get_activeSelf());
    EXPECT_EQ(copy->m_hSource.Get(), placed.Get());
    EXPECT_TRUE(copy->m_bDestroy);
    EXPECT_NE(copy->m_hObject.Get(), placed.Get());
    for (Z::GameObject* o : {late.Get(), disabled.Get(), hiding.Get(), placed.Get()})
        EXPECT_FALSE(o->get_activeSelf()) << rt::ToUtf8(o->get_name().Get());

    // A seek in the warm-up frames: an object the level leaves inactive
    // is shown until the warm-up ends, then hidden with it...
    Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
    r->BuildCheckpoint(record, 0, -1, false, false);
    r->SeekTo(record);
    EXPECT_TRUE(shown->get_activeSelf());
    EXPECT_TRUE(activation->m_bDeactivate);
    // ...one the level's replay switches on stays the level's.
    Ref<LevelElement> on = rt::New<LevelElement>(r, false, 1.0f);
    on->SetUpActivation(shown, true);
    r->m_hElements = rt::NewArray<Ref<LevelElement>>(1);
    r->m_hElements->data()[0] = on;
    r->BuildCheckpoint(record, 120, -1, false, false);
    r->SeekTo(record);
    EXPECT_TRUE(shown->get_activeSelf());
    EXPECT_FALSE(activation->m_bDeactivate) << "the warm-up's end leaves it on";
}
}  // namespace runnerruntest

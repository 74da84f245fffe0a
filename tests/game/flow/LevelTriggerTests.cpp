// Level triggers over engine objects: zone entries counted to the wanted
// one, delayed actions, two triggers adding on one channel with the
// earlier loop's phase held at the later start, conditions retried or
// left blocked, seeks restarting at the start frame, and the snapshots'
// application and restoring; then the runner's table, frame pass and seek.
#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "game/actors/LevelActor.h"
#include "game/flow/CheckpointRecord.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/RunnerLists.h"
#include "game/levelobjects/LevelEvent.h"
#include "game/levelobjects/LevelProp.h"
#include "game/services/PrefabPool.h"
#include "game/scoring/TimedHudSet.h"
#include "game/services/LevelCue.h"
#include "game/services/LevelTrigger.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"

namespace leveltriggertest
{
using namespace Game;
namespace Z = ZeruzEngine;

struct TriggerTestSession : GameFlowController
{
    bool OwnsMusic() override { return true; }
    void RegisterLevelRunner(Ref<LevelRunner>) override {}
    ZERUZ_CLASS(TriggerTestSession, GameFlowController, "Game.dll", "TriggerTests", "TriggerTestSession") {}
};

// Straight lines between the keys (each key's tangents point at its
// neighbours).
Ref<Z::AnimationCurve> Line(std::initializer_list<std::pair<float, float>> keys)
{
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    const std::pair<float, float>* k = keys.begin();
    const int32_t n = static_cast<int32_t>(keys.size());
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t a = i > 0 ? i - 1 : i, b = i + 1 < n ? i + 1 : i;
        const float slope = a == b ? 0.0f : (k[b].second - k[a].second) / (k[b].first - k[a].first);
        c->AddKey(Z::Keyframe(k[i].first, k[i].second, slope, slope));
    }
    return c;
}

class LevelTriggers : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = Services::m_hSession;
        Services::m_hSession = rt::New<TriggerTestSession>();
        m_Runner = rt::New<Z::GameObject>(rt::NewString("Runner"))->AddComponent<LevelRunner>();
        m_Snapshots = rt::New<SnapshotList>();
        m_Index = rt::New<SnapshotIndex>();
    }
    void TearDown() override
    {
        Services::m_hSession = m_Previous;
        m_Previous = nullptr;
        m_Runner = nullptr;
        m_Snapshots = nullptr;
        m_Index = nullptr;
        behaviourtest::ResetWorld();
        gametest::CollectManagedHeap();
    }

    // A trigger of the kind starting at the time, with one channel entry
    // per (type, frames, loop, object, curve), built and registered with
    // the runner under its id.
    struct Entry
    {
        int32_t type;
        int32_t frames;
        bool loop;
        Ref<Z::GameObject> object;
        Ref<Z::AnimationCurve> curve;
    };
    Ref<LevelTrigger> Trigger(int32_t id, int32_t kind, float start, std::initializer_list<Entry> entries, bool waitForTriggers = false,
                              Ref<Z::GameObject> zone = nullptr, bool noRestartOnSeek = false)
    {
        Ref<LevelEvent> event = rt::New<LevelEvent>();
        for (const Entry& e : entries)
        {
            Ref<LevelEventCurve> c = rt::New<LevelEventCurve>();
            c->m_iA = e.type;
            c->m_iB = e.frames;
            c->m_bA = e.loop;
            c->m_hObject = e.object;
            if (e.curve != nullptr)
                c->m_hCurve = e.curve;
            event->m_aCurves->Add(c);
        }
        Ref<LevelTrigger> t = rt::New<LevelTrigger>(id, kind, noRestartOnSeek, waitForTriggers, false, m_Runner, zone, start, 0.0f, nullptr, nullptr,
                                                    rt::New<List<Ref<LevelCue>>>(), event);
        m_Runner->m_hTriggerIndex->set_Item(id, m_Runner->m_hTriggers->get_Count());
        m_Runner->m_hTriggers->Add(t);
        return t;
    }
    // Builds the triggers and gives every target a snapshot from its pose.
    void BuildAll(Ref<List<Ref<Z::GameObject>>> hidden = rt::New<List<Ref<Z::GameObject>>>())
    {
        Ref<List<Ref<Z::Transform>>> targets = rt::New<List<Ref<Z::Transform>>>();
        for (int32_t i = 0; i < m_Runner->m_hTriggers->get_Count(); ++i)
        {
            if (m_Runner->m_hTriggers->get_Item(i)->m_bBuilt)
                continue;
            m_Runner->m_hTriggers->get_Item(i)->Build(hidden);
            m_Runner->m_hTriggers->get_Item(i)->GetTargets(targets.Get());
        }
        for (int32_t i = 0; i < targets->get_Count(); ++i)
            if (!m_Index->ContainsKey(targets->get_Item(i)))
            {
                Ref<ObjectSnapshot> s = rt::New<ObjectSnapshot>();
                s->target = targets->get_Item(i);
                s->basePosition = s->target->get_localPosition();
                s->active = s->target->get_gameObject()->get_activeSelf();
                m_Index->set_Item(s->target, m_Snapshots->get_Count());
                m_Snapshots->Add(s);
            }
    }
    void SeekAll(float t)
    {
        for (int32_t i = 0; i < m_Runner->m_hTriggers->get_Count(); ++i)
            m_Runner->m_hTriggers->get_Item(i)->Seek(m_Snapshots.Get(), m_Index.Get(), t);
    }
    // One frame: offsets at rest, every trigger in order.
    void Frame(float t)
    {
        m_Runner->m_fLevelTime = t;
        for (int32_t i = 0; i < m_Snapshots->get_Count(); ++i)
            m_Snapshots->get_Item(i)->ClearOffsets();
        for (int32_t i = 0; i < m_Runner->m_hTriggers->get_Count(); ++i)
            m_Runner->m_hTriggers->get_Item(i)->Update(m_Snapshots.Get(), m_Index.Get(), false, t);
    }
    ObjectSnapshot* SnapshotOf(Ref<Z::GameObject> go) { return m_Snapshots->get_Item(m_Index->get_Item(go->get_transform())).Get(); }
    static int32_t Runs(Ref<LevelTrigger> t) { return t->m_hRuns->m_hItems->get_Count(); }

    Ref<GameFlowController> m_Previous;
    Ref<LevelRunner> m_Runner;
    Ref<SnapshotList> m_Snapshots;
    Ref<SnapshotIndex> m_Index;
};

TEST_F(LevelTriggers, ACountedZoneFiresOnTheThirdEntryOnlyUntilTheNextSeek)
{
    Ref<Z::GameObject> zone = rt::New<Z::GameObject>(rt::NewString("Zone"));
    // Authored at 10 s: a seek before that leaves it to its entries.
    Ref<LevelTrigger> t = Trigger(1, LevelTrigger::kZone, 10.0f, {}, false, zone);
    t->SetTriggerCount(3);
    BuildAll();
    SeekAll(0.0f);
    ASSERT_EQ(Runs(t), 0) << "a zone trigger waits for its entries";
    m_Runner->m_fLevelTime = 4.0f;
    t->OnZoneTriggered();
    t->OnZoneTriggered();
    EXPECT_EQ(Runs(t), 0);
    t->OnZoneTriggered();
    ASSERT_EQ(Runs(t), 1);
    EXPECT_EQ(t->m_hRuns->m_hItems->get_Item(0)->start, 4.0f);
    // Further entries neither count up to it again nor fire a second run.
    for (int32_t i = 0; i < 5; ++i)
        t->OnZoneTriggered();
    EXPECT_EQ(Runs(t), 1);
    // A seek before the trigger's time drops the run and the count.
    SeekAll(1.0f);
    EXPECT_EQ(Runs(t), 0);
    t->OnZoneTriggered();
    t->OnZoneTriggered();
    EXPECT_EQ(Runs(t), 0);
    t->OnZoneTriggered();
    EXPECT_EQ(Runs(t), 1);
}

// Type 12 on an untagged group staggers its children's props: child i's
// prop is handed to the runner i x 30 frames after the firing; a child the
// runner has no prop for is skipped.
TEST_F(LevelTriggers, TypeTwelveStaggersTheChildPropsTheRunnerFinds)
{
    Ref<Z::GameObject> group = rt::New<Z::GameObject>(rt::NewString("Group"));
    Ref<List<Ref<LevelProp>>> props = rt::New<List<Ref<LevelProp>>>();
    m_Runner->m_hProps = props;
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<Z::GameObject> child = rt::New<Z::GameObject>(rt::NewString("Child"));
        child->get_transform()->SetParent(group->get_transform());
        if (i == 1)
            continue;
        Ref<LevelProp> prop = rt::New<LevelProp>();
        prop->m_hPlaceholder = NodePool::WrapObject(child);
        props->Add(prop);
    }
    m_Runner->m_iBaseProps = props->get_Count();
    Trigger(1, LevelTrigger::kTime, 1.0f, {{12, 30, false, group, nullptr}});
    BuildAll();
    SeekAll(0.0f);
    m_Runner->EnsureTimedLists();
    Frame(0.5f);
    EXPECT_EQ(m_Runner->m_hPooledItems->Count(), 0);
    Frame(1.0f);
    ASSERT_EQ(m_Runner->m_hPooledItems->Count(), 2);
    EXPECT_EQ(m_Runner->m_hPooledItems->get_Item(0)->prop.Get(), props->get_Item(0).Get());
    EXPECT_EQ(m_Runner->m_hPooledItems->get_Item(0)->time, 0.0f);
    EXPECT_EQ(m_Runner->m_hPooledItems->get_Item(1)->prop.Get(), props->get_Item(1).Get());
    EXPECT_FLOAT_EQ(m_Runner->m_hPooledItems->get_Item(1)->time, 2.0f * 30.0f / 60.0f);
    // Fired once.
    Frame(1.5f);
    EXPECT_EQ(m_Runner->m_hPooledItems->Count(), 2);
}

TEST_F(LevelTriggers, ADelayedActivationComesHalfASecondAfterTheStartOnce)
{
    Ref<Z::GameObject> target = rt::New<Z::GameObject>(rt::NewString("Target"));
    target->SetActive(false);
    Ref<List<Ref<Z::GameObject>>> hidden = rt::New<List<Ref<Z::GameObject>>>();
    Trigger(1, LevelTrigger::kTime, 1.0f, {{0, 30, false, target, nullptr}});
    BuildAll(hidden);
    ASSERT_EQ(hidden->get_Count(), 1) << "a type-0 target is hidden at the start";
    EXPECT_EQ(hidden->get_Item(0), target);
    SeekAll(0.0f);
    for (float time : {1.0f, 1.25f, 1.49f})
    {
        Frame(time);
        EXPECT_FALSE(target->get_activeSelf()) << time;
    }
    Frame(1.5f);
    EXPECT_TRUE(target->get_activeSelf());
    // Fired once: switched off by something else, it stays off.
    target->SetActive(false);
    Frame(1.6f);
    Frame(3.0f);
    EXPECT_FALSE(target->get_activeSelf());
}

TEST_F(LevelTriggers, TwoTriggersOnOneChannelAddAndTheLaterStartHoldsTheEarlierLoop)
{
    Ref<Z::GameObject> target = rt::New<Z::GameObject>(rt::NewString("Target"));
    // A loops x from 0 to 1 each second from 0 s; B holds 10 from 0.25 s.
    Ref<LevelTrigger> a = Trigger(1, LevelTrigger::kTime, 0.0f, {{2, 0, true, target, Line({{0.0f, 0.0f}, {1.0f, 1.0f}})}});
    Trigger(2, LevelTrigger::kTime, 0.25f, {{2, 0, false, target, Line({{0.0f, 10.0f}, {1.0f, 10.0f}})}});
    BuildAll();
    SeekAll(0.0f);
    EXPECT_EQ(a->m_fEndTime, std::numeric_limits<float>::max()) << "a looping channel never ends";
    ObjectSnapshot* s = SnapshotOf(target);
    Frame(0.1f);
    EXPECT_NEAR(s->positionOffset.x, 0.1f, 1e-5f);
    EXPECT_EQ(s->positionChanged, 2);
    Frame(0.2f);
    EXPECT_NEAR(s->positionOffset.x, 0.2f, 1e-5f);
    // B's first frame: its claim comes after A has played, so A's phase
    // runs on this once.
    Frame(0.3f);
    EXPECT_NEAR(s->positionOffset.x, 10.3f, 1e-4f);
    // From then on A's phase stays at B's start while both add.
    for (float time : {0.5f, 0.9f, 1.7f})
    {
        Frame(time);
        EXPECT_NEAR(s->positionOffset.x, 10.25f, 1e-4f) << time;
    }
    ASSERT_EQ(s->claims->get_Item(2)->get_Count(), 2);
    EXPECT_EQ(s->claims->get_Item(2)->get_Item(1)->start, 0.25f);
}

// Hears the triggers whose runs go ahead, by id.
struct HearingTriggers : LevelActor
{
    std::vector<int32_t> heard;
    bool OnTriggerFired(Ref<LevelTrigger> trigger) override
    {
        heard.push_back(trigger->m_iId);
        return false;
    }
    ZERUZ_CLASS(HearingTriggers, LevelActor, "Game.dll", "GameTests", "HearingTriggers") {}
};

TEST_F(LevelTriggers, ABlockedRunRetriesEachFrameOnlyWhenItWaitsForItsTriggers)
{
    for (bool wait : {true, false})
    {
        // Each case its own pair of triggers on a runner of its own.
        m_Runner = rt::New<Z::GameObject>(rt::NewString("Runner"))->AddComponent<LevelRunner>();
        Ref<HearingTriggers> level = rt::New<Z::GameObject>(rt::NewString("Level"))->AddComponent<HearingTriggers>();
        m_Runner->m_hLevelComponent = level;
        Ref<LevelTrigger> condition = Trigger(1, LevelTrigger::kTime, 0.5f, {});
        Ref<LevelTrigger> t = Trigger(2, LevelTrigger::kTime, 0.0f, {}, wait);
        t->AddTriggerCondition(1, false);
        BuildAll();
        SeekAll(0.0f);
        Frame(0.1f);
        EXPECT_FALSE(t->IsRunning()) << wait;
        Frame(0.3f);
        EXPECT_FALSE(t->IsRunning()) << wait;
        Frame(0.5f);
        EXPECT_TRUE(condition->IsRunning());
        EXPECT_EQ(t->IsRunning(), wait);
        if (wait)
        {
            EXPECT_EQ(t->m_hRuns->m_hItems->get_Item(0)->start, 0.5f) << "the run starts on the frame it is let through";
        }
        Frame(1.0f);
        EXPECT_EQ(t->IsRunning(), wait);
        // A seek lets the blocked one try again, now that its condition
        // runs from the first frame on.
        SeekAll(0.6f);
        Frame(0.6f);
        EXPECT_TRUE(t->IsRunning()) << wait;
        // The level heard each run that went ahead, in frame order, and
        // never the blocked one.
        const std::vector<int32_t> heard = wait ? std::vector<int32_t>{1, 2, 1, 2} : std::vector<int32_t>{1, 1, 2};
        EXPECT_EQ(level->heard, heard) << wait;
        // The collector frees the level without its destructor: its list goes now.
        std::vector<int32_t>().swap(level->heard);
        m_Runner->m_hLevelComponent = nullptr;
    }
}

// HUD conditions: a run waits, retried each frame, until every HUD item it
// names is done (one standing a second from 1 s, one done on its own 2 s
// frame; an id without an item is passed over), then starts on that
// frame; a block of its trigger conditions stands even once the items are
// done; a seek past the items' ends finds them done at once.
TEST_F(LevelTriggers, ARunNamingHudItemsWaitsUntilEachIsDoneAndStartsOnThatFrame)
{
    Ref<TimedHudSet> hud = rt::New<TimedHudSet>();
    auto item = [&](int32_t id, int32_t frame, int32_t frames) {
        Ref<LevelEvent> event = rt::New<LevelEvent>(id, 35, frame, 0);
        event->m_hHudSettings->m_iFrames = frames;
        m_Runner->m_hHudItemIndex->set_Item(id, m_Runner->m_hHudItems->get_Count());
        m_Runner->m_hHudItems->Add(hud->AddFromEvent(m_Runner.Get(), event));
    };
    item(40, 60, 60);
    item(41, 120, 0);
    Ref<Z::GameObject> gate = rt::New<Z::GameObject>(rt::NewString("Gate")), held = rt::New<Z::GameObject>(rt::NewString("Held"));
    gate->SetActive(false);
    held->SetActive(false);
    Trigger(1, LevelTrigger::kTime, 100.0f, {});
    Ref<LevelTrigger> t = Trigger(2, LevelTrigger::kTime, 0.5f, {{0, 0, false, gate, nullptr}});
    t->AddHudCondition(40, false);
    t->AddHudCondition(41, true);
    t->AddHudCondition(99, false);
    // Blocked by a trigger that does not run (and not waiting for it).
    Ref<LevelTrigger> blocked = Trigger(3, LevelTrigger::kTime, 0.5f, {{0, 0, false, held, nullptr}});
    blocked->AddTriggerCondition(1, false);
    blocked->AddHudCondition(40, false);
    BuildAll();
    ASSERT_EQ(t->m_hHudConditionItems->get_Count(), 2) << "the unknown id has no item";
    SeekAll(0.0f);
    for (float time : {0.5f, 1.0f, 1.5f, 1.9833f})
    {
        hud->Update(1.0f / 60.0f, time);
        Frame(time);
        EXPECT_FALSE(t->IsRunning()) << time;
        EXPECT_FALSE(gate->get_activeSelf()) << time;
        EXPECT_FALSE(t->m_hRuns->m_hItems->get_Item(0)->started) << "tried again next frame";
    }
    hud->Update(1.0f / 60.0f, 2.0f);
    EXPECT_TRUE(m_Runner->GetHudItem(40)->IsDone());
    EXPECT_TRUE(m_Runner->GetHudItem(41)->IsDone()) << "done on its own frame";
    Frame(2.0f);
    EXPECT_TRUE(t->IsRunning());
    EXPECT_TRUE(gate->get_activeSelf());
    EXPECT_EQ(t->m_hRuns->m_hItems->get_Item(0)->start, 2.0f) << "started on the frame it was let through";
    EXPECT_FALSE(blocked->IsRunning());
    EXPECT_FALSE(held->get_activeSelf()) << "its trigger condition still blocks it";

    // Sought back before the items' ends they stand again; past them they
    // are done at once.
    hud->Seek(1.0f);
    EXPECT_FALSE(m_Runner->GetHudItem(40)->IsDone());
    gate->SetActive(false);
    SeekAll(3.0f);
    hud->Seek(3.0f);
    Frame(3.0f);
    EXPECT_TRUE(gate->get_activeSelf());
    EXPECT_EQ(t->m_hRuns->m_hItems->get_Item(0)->start, 3.0f);
    hud->Release();
}

TEST_F(LevelTriggers, ASeekRestartsAnEventTriggerFromItsOwnFrameOn)
{
    Ref<LevelTrigger> t = Trigger(1, LevelTrigger::kEvent, 2.0f, {});
    Ref<LevelTrigger> fixed = Trigger(2, LevelTrigger::kEvent, 2.0f, {}, false, nullptr, true);
    BuildAll();
    const struct
    {
        float time;
        int32_t runs;
    } cases[] = {{1.9f, 0}, {2.0f - 1.0f / 240.0f, 1}, {2.0f, 1}, {2.0f + 1.0f / 240.0f, 1}, {5.0f, 1}};
    for (const auto& c : cases)
    {
        SeekAll(c.time);
        EXPECT_EQ(Runs(t), c.runs) << c.time;
        EXPECT_EQ(Runs(fixed), 0) << "never restarted by a seek";
        if (c.runs > 0)
        {
            EXPECT_EQ(t->m_hRuns->m_hItems->get_Item(0)->start, 2.0f);
        }
    }
}

TEST_F(LevelTriggers, ASnapshotAppliesTwiceForOneWriteAndRestoresItsObject)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Object"));
    Ref<ObjectSnapshot> s = rt::New<ObjectSnapshot>();
    EXPECT_EQ(s->blendOffset, 1.0f);
    EXPECT_EQ(s->positionChanged, -1);
    s->target = go->get_transform();
    s->active = false;
    s->basePosition = Z::Vector3(1.0f, 0.0f, 0.0f);
    s->positionOffset = Z::Vector3(0.0f, 2.0f, 0.0f);
    s->positionChanged = 2;
    s->Apply(false);
    EXPECT_EQ(go->get_transform()->get_localPosition(), Z::Vector3(1.0f, 2.0f, 0.0f));
    // The next frame nothing writes: the base alone, once more.
    go->get_transform()->set_localPosition(Z::Vector3(5.0f, 5.0f, 5.0f));
    s->ClearOffsets();
    s->Apply(false);
    EXPECT_EQ(go->get_transform()->get_localPosition(), Z::Vector3(1.0f, 0.0f, 0.0f));
    // From the third frame on the object is left where it is.
    go->get_transform()->set_localPosition(Z::Vector3(5.0f, 5.0f, 5.0f));
    s->Apply(false);
    EXPECT_EQ(go->get_transform()->get_localPosition(), Z::Vector3(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(s->positionChanged, 0);
    // A live one moves on from where it stands.
    s->live = true;
    s->positionOffset = Z::Vector3(0.0f, 0.0f, 1.0f);
    s->positionChanged = 1;
    s->Apply(false);
    EXPECT_EQ(go->get_transform()->get_localPosition(), Z::Vector3(5.0f, 5.0f, 6.0f));
    // Restoring puts back the saved pose and active state and rests the
    // offsets.
    s->blendOffset = 0.25f;
    s->claims->set_Item(2, rt::New<List<Ref<ChannelClaim>>>());
    s->claims->get_Item(2)->Add(rt::New<ChannelClaim>(1, 0.0f));
    s->Restore();
    EXPECT_EQ(go->get_transform()->get_localPosition(), Z::Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(go->get_activeSelf());
    EXPECT_EQ(s->positionOffset, Z::Vector3());
    EXPECT_EQ(s->blendOffset, 1.0f);
    EXPECT_EQ(s->claims->get_Item(2)->get_Count(), 0);
}

TEST_F(LevelTriggers, TheRunnerBuildsItsTableOnceSeeksItsTriggersAndAppliesTheirSums)
{
    Ref<Z::GameObject> gate = rt::New<Z::GameObject>(rt::NewString("Gate"));
    gate->get_transform()->set_localPosition(Z::Vector3(4.0f, 0.5f, 40.0f));
    gate->SetActive(false);
    Ref<Z::GameObject> baked = rt::New<Z::GameObject>(rt::NewString("Baked"));
    baked->get_transform()->set_localPosition(Z::Vector3(9.0f, 9.0f, 9.0f));
    // Shown at 3 s, lifted 3 over the next second; the baked object is
    // turned by a second trigger from 1 s to 4 s.
    Trigger(1, LevelTrigger::kTime, 3.0f, {{0, 0, false, gate, nullptr}, {3, 0, false, gate, Line({{0.0f, 0.0f}, {1.0f, 3.0f}})}});
    Trigger(2, LevelTrigger::kTime, 1.0f, {{6, 0, false, baked, Line({{0.0f, 90.0f}, {3.0f, 90.0f}})}});
    Ref<ObjectSnapshot> stored = rt::New<ObjectSnapshot>();
    stored->target = baked->get_transform();
    stored->basePosition = Z::Vector3(1.0f, 2.0f, 3.0f);
    stored->active = true;
    m_Runner->m_hBakedSnapshots->Add(stored);
    m_Runner->m_iPlayerMask = 0;
    m_Runner->m_fBeatLength = 0.5f;

    m_Runner->BeginLevel(true, false, false, false);
    ASSERT_EQ(m_Runner->m_hSnapshots->get_Count(), 2);
    ObjectSnapshot* g = m_Runner->m_hSnapshots->get_Item(0).Get();
    EXPECT_EQ(g->basePosition, Z::Vector3(4.0f, 0.5f, 40.0f));
    EXPECT_FALSE(g->active);
    // The stored pose wins over where the object stood, and is put on it.
    EXPECT_EQ(m_Runner->m_hSnapshots->get_Item(1)->basePosition, Z::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(baked->get_transform()->get_localPosition(), Z::Vector3(1.0f, 2.0f, 3.0f));
    // A second start keeps the table (and the triggers' start times).
    Ref<ObjectSnapshot> first = m_Runner->m_hSnapshots->get_Item(0);
    m_Runner->BeginLevel(true, false, false, false);
    EXPECT_EQ(m_Runner->m_hSnapshots->get_Count(), 2);
    EXPECT_EQ(m_Runner->m_hSnapshots->get_Item(0), first);
    EXPECT_EQ(m_Runner->m_hTriggers->get_Item(0)->m_fStartTime, 3.0f);

    // Sought into the lift: the replay shows the gate once and puts it at
    // its height then.
    Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
    record->time = 3.5f;
    m_Runner->SeekTo(record);
    EXPECT_TRUE(gate->get_activeSelf());
    EXPECT_NEAR(gate->get_transform()->get_localPosition().y, 0.5f + 1.5f, 1e-5f);
    EXPECT_NEAR(baked->get_transform()->get_localEulerAngles().y, 90.0f, 1e-3f);
    // The frame pass: reset, triggers, then the sums worn.
    m_Runner->StepTriggers(3.75f);
    m_Runner->ApplySnapshots();
    EXPECT_NEAR(gate->get_transform()->get_localPosition().y, 0.5f + 2.25f, 1e-5f);
    // The frame past the lift's end still adds its last value; then the run
    // stops adding, the next frame puts the gate on its base once more and
    // after that it is left where it is.
    m_Runner->StepTriggers(4.5f);
    m_Runner->ApplySnapshots();
    EXPECT_NEAR(gate->get_transform()->get_localPosition().y, 0.5f + 3.0f, 1e-5f);
    m_Runner->StepTriggers(4.6f);
    m_Runner->ApplySnapshots();
    EXPECT_EQ(gate->get_transform()->get_localPosition(), Z::Vector3(4.0f, 0.5f, 40.0f));
    gate->get_transform()->set_localPosition(Z::Vector3(4.0f, 7.0f, 40.0f));
    m_Runner->StepTriggers(4.7f);
    m_Runner->ApplySnapshots();
    EXPECT_EQ(gate->get_transform()->get_localPosition(), Z::Vector3(4.0f, 7.0f, 40.0f));
    // A reset puts the gate back hidden on the ground.
    m_Runner->ClearRuntimeState(false);
    EXPECT_FALSE(gate->get_activeSelf());
    EXPECT_EQ(gate->get_transform()->get_localPosition(), Z::Vector3(4.0f, 0.5f, 40.0f));
}

// The level's triggers played straight through against the same level
// sought to a time and played on: every frame from the seek on, the
// targets stand and show alike.
TEST_F(LevelTriggers, ASoughtRunMatchesTheStraightRunFromTheSeekOn)
{
    auto build = [&](Ref<Z::GameObject>* gate, Ref<Z::GameObject>* lamp) {
        m_Runner = rt::New<Z::GameObject>(rt::NewString("Runner"))->AddComponent<LevelRunner>();
        m_Runner->m_iPlayerMask = 0;
        m_Runner->m_fBeatLength = 0.5f;
        *gate = rt::New<Z::GameObject>(rt::NewString("Gate"));
        (*gate)->get_transform()->set_localPosition(Z::Vector3(4.5f, 0.5f, 40.0f));
        (*gate)->SetActive(false);
        *lamp = rt::New<Z::GameObject>(rt::NewString("Lamp"));
        // The gate as the song level has it; a lamp switched off 2 s after
        // 2 s; a sideways push on the gate from 6 s to 7 s, over by then.
        Trigger(1, LevelTrigger::kTime, 3.0f,
                {{0, 0, false, *gate, nullptr},
                 {3, 0, false, *gate, Line({{0.0f, 0.0f}, {1.0f, 3.0f}})},
                 {6, 0, true, *gate, Line({{0.0f, 0.0f}, {2.0f, 360.0f}})}});
        Trigger(2, LevelTrigger::kTime, 2.0f, {{1, 120, false, *lamp, nullptr}});
        Trigger(3, LevelTrigger::kTime, 6.0f, {{2, 0, false, *gate, Line({{0.0f, 0.0f}, {1.0f, 1.0f}})}});
        m_Runner->BeginLevel(true, false, false, false);
    };
    auto pose = [](Ref<Z::GameObject> gate, Ref<Z::GameObject> lamp) {
        const Z::Vector3 p = gate->get_transform()->get_localPosition();
        const Z::Quaternion q = gate->get_transform()->get_localRotation();
        return std::vector<float>{p.x, p.y, p.z, q.x, q.y, q.z, q.w, gate->get_activeSelf() ? 1.0f : 0.0f, lamp->get_activeSelf() ? 1.0f : 0.0f};
    };
    auto seek = [&](float t) {
        Ref<CheckpointRecord> record = rt::New<CheckpointRecord>();
        record->time = t;
        m_Runner->SeekTo(record);
    };
    auto frame = [&](float t) {
        m_Runner->m_fLevelTime = t;
        m_Runner->StepTriggers(t);
        m_Runner->ApplySnapshots();
    };
    const int32_t frames = 30 * 16;
    Ref<Z::GameObject> gate, lamp;
    build(&gate, &lamp);
    seek(0.0f);
    std::vector<std::vector<float>> straight;
    for (int32_t k = 0; k <= frames; ++k)
    {
        if (k > 0)
            frame(k / 30.0f);
        straight.push_back(pose(gate, lamp));
    }
    // Sought from before the gate shows, into its lift, past the lamp's
    // switch and past the push's end; each time from a run played on to
    // 12 s first, as a restart comes.
    for (int32_t at : {60, 105, 135, 150, 240})
    {
        build(&gate, &lamp);
        seek(0.0f);
        for (int32_t k = 1; k <= 360; ++k)
            frame(k / 30.0f);
        seek(at / 30.0f);
        for (int32_t k = at; k <= frames; ++k)
        {
            if (k > at)
                frame(k / 30.0f);
            const std::vector<float> got = pose(gate, lamp);
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_NEAR(got[i], straight[k][i], 1e-4f) << "sought to frame " << at << ", frame " << k << ", value " << i;
        }
    }
}
}  // namespace leveltriggertest

ZERUZ_REGISTER(leveltriggertest::TriggerTestSession)
ZERUZ_REGISTER(leveltriggertest::HearingTriggers)

// The runner's registries of what a run makes, over a real runner, level
// script, pool and scene nodes.
#include <gtest/gtest.h>

#include <string>

#include "game/actors/LevelActor.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/services/LevelTrigger.h"
#include "game/levelobjects/LevelProp.h"
#include "game/scene/SceneNode.h"
#include "game/services/PrefabPool.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"

namespace runnerregistrytest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Records what the runner tells the level's script (plain fields: the
// managed object runs no destructor).
struct RecordingLevel : LevelActor
{
    // None of these fields has an initialiser. The tests count up from what a new object holds, so
    // they rely on a managed object starting out zeroed.
    int32_t spawnedCount;
    int32_t lastId;
    bool lastPooled;
    int32_t releasedCount;
    // A bare pointer, used only to compare identity with an object the test itself still holds.
    Z::GameObject* lastReleased;
    // The true returned here comes back as the answer of the registering call, which is how the
    // test tells a script that answered from no script at all.
    bool OnObjectSpawned(int32_t id, Ref<Z::GameObject>, bool isPooled) override
    {
        ++spawnedCount;
        lastId = id;
        lastPooled = isPooled;
        return true;
    }
    // Counting the calls lets the test show that a refused release is not reported either: the
    // count stays at 1.
    void OnObjectReleased(Ref<Z::GameObject> object) override
    {
        ++releasedCount;
        lastReleased = object.Get();
    }
    ZERUZ_CLASS(RecordingLevel, LevelActor, "Game.dll", "GameTests", "RecordingLevel") {}
};

TEST(RunnerRegistries, APooledObjectGoesBackOnceAndOneNeverAddedIsLeftAlone)
{
    Ref<LevelRunner> runner = rt::New<Z::GameObject>(rt::NewString("runner"))->AddComponent<LevelRunner>();
    ASSERT_NE(runner.Get(), nullptr);
    Ref<Z::GameObject> prefab = rt::New<Z::GameObject>(rt::NewString("Registered"));
    prefab->AddComponent<Z::MeshFilter>();
    // A pool of its own in every run: one an earlier run registered hands
    // back copies that went with that run's objects.
    static int32_t run = 0;
    // The string must outlive the pointer taken from it on the next line. The first run gives
    // registry-pool.1, and a repeat in the same process gives registry-pool.2.
    const std::string named = "registry-pool." + std::to_string(++run);
    const char* name = named.c_str();
    Ref<PrefabPool> pool = PrefabPool::GetPool(PrefabPool::EnsurePool(rt::NewString(name), prefab, 2));
    // Both objects come from the same pool and only this one is registered at first, so a
    // different outcome on release can only come from the runner's registry, not from where the
    // object was made.
    Ref<Z::GameObject> copy = PrefabPool::TakeTracked(rt::NewString(name));
    Ref<Z::GameObject> stray = PrefabPool::TakeTracked(rt::NewString(name));

    // Without a level script the answer is false, but the object is held.
    EXPECT_FALSE(runner->RegisterPooledObject(3, copy));
    Ref<RecordingLevel> level = rt::New<Z::GameObject>(rt::NewString("level"))->AddComponent<RecordingLevel>();
    // Set only after the copy was registered, so the single spawn counted below is the runtime
    // object's. The copy is not announced afterwards.
    runner->m_hLevelComponent = level;
    EXPECT_TRUE(runner->RegisterRuntimeObject(7, rt::New<Z::GameObject>(rt::NewString("made"))));
    ASSERT_EQ(level->spawnedCount, 1);
    EXPECT_EQ(level->lastId, 7);
    EXPECT_FALSE(level->lastPooled);

    // Read after both takes, so the later checks are relative and do not depend on how many
    // objects the pool made ahead.
    const int32_t free = pool->GetFreeCount();
    // Succeeds although registering the copy answered false: that answer is the script's, and does
    // not say whether the object was stored.
    EXPECT_TRUE(runner->ReleasePooledObject(copy));
    EXPECT_EQ(pool->GetFreeCount(), free + 1);
    ASSERT_EQ(level->releasedCount, 1);
    EXPECT_EQ(level->lastReleased, copy.Get());
    // The first release removed the entry. If the copy were accepted again, the free count checked
    // below would be free + 2 instead of free + 1.
    EXPECT_FALSE(runner->ReleasePooledObject(copy)) << "once";
    EXPECT_FALSE(runner->ReleasePooledObject(stray)) << "never added";
    EXPECT_EQ(pool->GetFreeCount(), free + 1) << "nothing returned";
    EXPECT_EQ(stray->get_transform()->get_parent().Get(), nullptr);
    EXPECT_EQ(level->releasedCount, 1);

    // Being registered is all the stray lacked. The same object refused above is now taken back,
    // and the count ends at free + 2, one for each object taken.
    runner->AddPooledObject(stray);
    EXPECT_TRUE(runner->ReleasePooledObject(stray));
    EXPECT_EQ(pool->GetFreeCount(), free + 2);
}

// Hears only of attached props, as the set-piece actors do.
struct PropLevel : LevelActor
{
    int32_t calls;
    int32_t lastId;
    Z::GameObject* lastProp;
    bool lastListed;
    // Unlike RecordingLevel, this class leaves OnObjectSpawned as inherited, so the test covers a
    // registration that meets a script without its own override of it.
    void OnPropAttached(int32_t id, Ref<Z::GameObject> prop, bool listed) override
    {
        ++calls, lastId = id, lastProp = prop.Get(), lastListed = listed;
    }
    ZERUZ_CLASS(PropLevel, LevelActor, "Game.dll", "GameTests", "PropLevel") {}
};

TEST(RunnerRegistries, ARegisteredObjectReachesAnActorAsItsAttachedPropListedWhenPooled)
{
    Ref<LevelRunner> runner = rt::New<Z::GameObject>(rt::NewString("runner"))->AddComponent<LevelRunner>();
    Ref<PropLevel> level = rt::New<Z::GameObject>(rt::NewString("level"))->AddComponent<PropLevel>();
    runner->m_hLevelComponent = level;
    Ref<Z::GameObject> made = rt::New<Z::GameObject>(rt::NewString("made"));
    Ref<Z::GameObject> pooled = rt::New<Z::GameObject>(rt::NewString("pooled"));
    // The flag picks the registering call and is also the value expected in lastListed. The ids
    // and objects differ between the cases, so values left from the first cannot pass for the
    // second.
    struct Case { bool pooled; int32_t id; Ref<Z::GameObject> object; } cases[] = {{false, 1006, made}, {true, 1009, pooled}};
    for (const Case& c : cases)
    {
        // The hook's owner answers nothing of its own.
        EXPECT_FALSE(c.pooled ? runner->RegisterPooledObject(c.id, c.object) : runner->RegisterRuntimeObject(c.id, c.object));
        EXPECT_EQ(level->lastId, c.id);
        EXPECT_EQ(level->lastProp, c.object.Get());
        EXPECT_EQ(level->lastListed, c.pooled);
    }
    // One call for each of the two registrations, so neither was reported twice.
    EXPECT_EQ(level->calls, 2);
}

// Answers what the test says and keeps what it was told.
struct AnsweringLevel : LevelActor
{
    // Set by the test before the calls; all three hooks return it through Note.
    bool answer;
    int32_t calls;
    int32_t lastValue;
    // Typed as the common base so that a game object and a trigger can be kept in the same field.
    System::Object* lastObject;
    bool OnLevelEvent(int32_t id, Ref<System::Object> object) override { return Note(id, object.Get()); }
    // A trigger arrives without a number, so -1 is noted and lastValue does not keep the one from
    // the call before.
    bool OnTriggerFired(Ref<LevelTrigger> trigger) override { return Note(-1, trigger.Get()); }
    bool OnObjectEvent(Ref<System::Object> object, int32_t value) override { return Note(value, object.Get()); }
    bool Note(int32_t value, System::Object* object)
    {
        ++calls, lastValue = value, lastObject = object;
        return answer;
    }
    ZERUZ_CLASS(AnsweringLevel, LevelActor, "Game.dll", "GameTests", "AnsweringLevel") {}
};

TEST(RunnerRegistries, TheForwardersAnswerWhatTheLevelScriptAnswersAndTheSessionsNeedItsRunner)
{
    Ref<LevelRunner> runner = rt::New<Z::GameObject>(rt::NewString("runner"))->AddComponent<LevelRunner>();
    Ref<System::Object> payload = rt::New<Z::GameObject>(rt::NewString("payload"));
    // Only the trigger's identity matters here: the test compares the pointer that reaches the
    // script.
    Ref<LevelTrigger> trigger = rt::New<LevelTrigger>(7, static_cast<int32_t>(LevelTrigger::kTime), false, false, false, runner, Ref<Z::Object>(), 0.0f, 0.0f,
                                                      Ref<System::Object>(), Ref<System::Object>(), Ref<List<Ref<LevelCue>>>(), Ref<LevelEvent>());
    // No level script: nobody to answer.
    EXPECT_FALSE(runner->ForwardLevelEvent(3, payload));
    EXPECT_FALSE(runner->ForwardTriggerFired(trigger));
    EXPECT_FALSE(runner->ForwardObjectEvent(payload, 4));
    Ref<AnsweringLevel> level = rt::New<Z::GameObject>(rt::NewString("level"))->AddComponent<AnsweringLevel>();
    runner->m_hLevelComponent = level;
    // Trying both answers shows that the forwarders pass the script's result through. A constant
    // true or false would fail one of the two rounds.
    for (bool answer : {true, false})
    {
        level->answer = answer;
        EXPECT_EQ(runner->ForwardLevelEvent(3, payload), answer);
        EXPECT_EQ(level->lastValue, 3);
        EXPECT_EQ(level->lastObject, payload.Get());
        EXPECT_EQ(runner->ForwardTriggerFired(trigger), answer);
        EXPECT_EQ(level->lastObject, static_cast<System::Object*>(trigger.Get()));
        EXPECT_EQ(runner->ForwardObjectEvent(payload, 4), answer);
        EXPECT_EQ(level->lastValue, 4);
    }
    // Three forwards in each of two rounds. The calls made before the script was attached are not
    // in it, and the checks on the session start from this number.
    EXPECT_EQ(level->calls, 6);

    // The session's: the object event only while the level plays, the
    // level event plainly, so not without a runner.
    Ref<GameSessionState> session = rt::New<GameSessionState>();
    // The loop left the answer at false. With true, a false from the session below can only mean
    // that it did not ask the script.
    level->answer = true;
    EXPECT_EQ(gametest::Thrown([&] { session->ForwardLevelEvent(1, payload); }), "NullReferenceException");
    EXPECT_FALSE(session->ForwardObjectEvent(payload, 5));
    session->m_hRunner = runner;
    EXPECT_FALSE(session->ForwardObjectEvent(payload, 5));
    EXPECT_EQ(level->calls, 6) << "not while the level stands";
    // The only change between the refusal above and the acceptance below.
    runner->m_bPlaying = true;
    EXPECT_TRUE(session->ForwardObjectEvent(payload, 5));
    EXPECT_EQ(level->lastValue, 5);
    EXPECT_TRUE(session->ForwardLevelEvent(8, payload));
    EXPECT_EQ(level->lastValue, 8);
    session->m_hRunner = nullptr;
}

TEST(RunnerRegistries, ARegisteredNodeIsDestroyedOnReleaseOnce)
{
    Ref<LevelRunner> runner = rt::New<Z::GameObject>(rt::NewString("runner"))->AddComponent<LevelRunner>();
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("noded"));
    Ref<SceneNode> node = NodePool::WrapObject(go);
    // Taken after the wrap, so it already includes this node and must fall by exactly one when the
    // node is released.
    const int32_t used = NodePool::GetUsedCount();
    // Wrapping an object does not register its node with the runner, so there is nothing to
    // release yet.
    EXPECT_FALSE(runner->ReleaseRuntimeNode(node));
    runner->AddRuntimeNode(node);
    EXPECT_TRUE(runner->ReleaseRuntimeNode(node));
    EXPECT_EQ(NodePool::GetUsedCount(), used - 1) << "the node went back to the node pool";
    EXPECT_EQ(node->m_hGameObject.Get(), nullptr);
    // The test still holds the node itself, so this refusal shows that the registry entry is gone.
    EXPECT_FALSE(runner->ReleaseRuntimeNode(node));
}

// Counts how often it is disposed of.
struct CountedDisposable : System::Object, virtual System::IDisposable
{
    int32_t m_iDisposed;
    void Dispose() override { ++m_iDisposed; }
    // The interface is named here for the runtime's class description, besides being a C++ base
    // for the override.
    ZERUZ_CLASS(CountedDisposable, System::Object, "Game.dll", "GameTests", "CountedDisposable") { b.Implements<System::IDisposable>(); }
};

// A registered disposable is disposed of once: on its release, or when the
// run's content is reset, which empties the registry; one never added is
// left alone.
TEST(RunnerRegistries, ADisposableIsDisposedOnceOnReleaseOrWhenTheRunIsReset)
{
    Ref<LevelRunner> runner = rt::New<Z::GameObject>(rt::NewString("runner"))->AddComponent<LevelRunner>();
    // One is released by hand, one is left for the reset, and one is never added.
    Ref<CountedDisposable> released = rt::New<CountedDisposable>(), kept = rt::New<CountedDisposable>(),
                           stranger = rt::New<CountedDisposable>();
    EXPECT_FALSE(runner->ReleaseDisposable(stranger));
    runner->AddDisposable(released);
    runner->AddDisposable(kept);
    // Asked again now that the registry has entries, so the refusal does not rest on the registry
    // being empty.
    EXPECT_FALSE(runner->ReleaseDisposable(stranger));
    EXPECT_EQ(stranger->m_iDisposed, 0);
    EXPECT_TRUE(runner->ReleaseDisposable(released));
    EXPECT_EQ(released->m_iDisposed, 1);
    EXPECT_EQ(kept->m_iDisposed, 0);
    EXPECT_FALSE(runner->ReleaseDisposable(released)) << "released once";
    EXPECT_EQ(released->m_iDisposed, 1);

    // Only kept is still registered here, so its count goes from 0 to 1 while the one released
    // earlier stays at 1.
    runner->ClearRuntimeState(false);
    EXPECT_EQ(kept->m_iDisposed, 1);
    EXPECT_EQ(released->m_iDisposed, 1) << "a released one is not disposed of again";
    EXPECT_FALSE(runner->ReleaseDisposable(kept)) << "the reset emptied the registry";
    runner->ClearRuntimeState(false);
    EXPECT_EQ(kept->m_iDisposed, 1);
}

// A prop that counts its steps and releases and asks to be dropped once.
struct DroppingProp : LevelProp
{
    int32_t m_iSteps;
    int32_t m_iReleases;
    bool m_bDrop;
    // Returning false asks the runner to drop the prop. The base class's own step is not run, so
    // the counts depend on the runner alone.
    bool Update(float, float) override
    {
        ++m_iSteps;
        return !m_bDrop;
    }
    void Release() override { ++m_iReleases; }
    ZERUZ_CLASS(DroppingProp, LevelProp, "Game.dll", "GameTests", "DroppingProp") {}
};

TEST(RunnerRegistries, ADroppedRuntimePropLeavesBothListsAndIsReleasedInTheFrameAndTheNextStillSteps)
{
    Ref<LevelRunner> runner = rt::New<Z::GameObject>(rt::NewString("runner"))->AddComponent<LevelRunner>();
    // The dropped prop has to be the middle one. Removing it during the walk moves the next from
    // place 2 to place 1, and a walk that still went on to place 2 would miss it.
    Ref<DroppingProp> first = rt::New<DroppingProp>(), dropped = rt::New<DroppingProp>(), next = rt::New<DroppingProp>();
    dropped->m_bDrop = true;
    for (const Ref<DroppingProp>& p : {first, dropped, next})
        runner->AddRuntimeProp(p);
    runner->UpdateProps(0.1f, 1.0f);
    EXPECT_EQ(dropped->m_iReleases, 1);
    EXPECT_EQ(next->m_iSteps, 1) << "the prop after it still stepped";
    ASSERT_EQ(runner->m_hProps->get_Count(), 2);
    EXPECT_EQ(runner->m_hProps->get_Item(1).Get(), next.Get());
    ASSERT_EQ(runner->m_hRuntimeProps->get_Count(), 2);
    EXPECT_EQ(runner->m_hRuntimeProps->get_Item(0).Get(), first.Get());
    EXPECT_EQ(runner->m_hRuntimeProps->get_Item(1).Get(), next.Get());
    // Neither count can go below zero, so a sum of zero means that neither remaining prop was
    // released.
    EXPECT_EQ(first->m_iReleases + next->m_iReleases, 0);
}

TEST(RunnerRegistries, APlacedPropSitsUnderTheAnchorLiftedAlongItsOwnUpAxis)
{
    Ref<LevelRunner> runner = rt::New<Z::GameObject>(rt::NewString("runner"))->AddComponent<LevelRunner>();
    runner->m_hAnchorA = rt::New<Z::GameObject>(rt::NewString("anchor"));
    // Off the origin so that local and world space cannot be confused: the prop's local x should
    // be 0.4, but would be -9.6 if the position were taken as a world point.
    runner->m_hAnchorA->get_transform()->set_position(Z::Vector3(10.0f, 0.0f, 0.0f));
    const Z::Vector3 position(1.0f, 2.0f, 3.0f);
    // A quarter turn about z lays the up axis along -x.
    const Z::Quaternion rotation = Z::Quaternion::Euler(0.0f, 0.0f, 90.0f);
    // The lift is 0.6 along the turned up axis, so (1, 2, 3) becomes (0.4, 2, 3). Lifted along the
    // anchor's up axis it would be (1, 2.6, 3).
    Ref<LevelProp> prop = runner->PlaceProp(position, rotation);
    Ref<Z::Transform> t = prop->m_hPlaceholder->m_hTransform;
    EXPECT_EQ(t->get_parent().Get(), runner->m_hAnchorA->get_transform().Get());
    const Z::Vector3 local = t->get_localPosition();
    EXPECT_NEAR(local.x, position.x - 0.6f, 1e-5f);
    EXPECT_NEAR(local.y, position.y, 1e-5f);
    EXPECT_NEAR(local.z, position.z, 1e-5f);
    ASSERT_EQ(runner->m_hProps->get_Count(), 1);
    EXPECT_EQ(runner->m_hProps->get_Item(0).Get(), prop.Get());
    // AddRuntimeProp enters a prop in both lists, while PlaceProp enters it only in m_hProps.
    EXPECT_EQ(runner->m_hRuntimeProps->get_Count(), 0) << "not a runtime prop";
}
}  // namespace runnerregistrytest

// Stands outside the namespace, so the class is named in full.
ZERUZ_REGISTER(runnerregistrytest::RecordingLevel)
ZERUZ_REGISTER(runnerregistrytest::AnsweringLevel)
ZERUZ_REGISTER(runnerregistrytest::DroppingProp)
ZERUZ_REGISTER(runnerregistrytest::CountedDisposable)

// The runner's spawned effects started from the game's spawn definitions,
// over a real runner, level script, prefab pool and anchor.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "game/actors/LevelActor.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/RunnerLists.h"
#include "game/probes/TriggerZone.h"
#include "game/scoring/PoolPreloadList.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "game/services/DataRegistry.h"
#include "game/services/PrefabPool.h"
#include "game/services/Services.h"
#include "game/services/SmallComponents.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"

namespace runnereffectstest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Keeps what the runner tells the level's script of each effect.
struct EffectLevel : LevelActor
{
    int32_t count;
    int32_t lastId;
    bool lastFlag;
    float lastOffset;
    SpawnedEffect* lastEffect;
    bool OnEffectSpawned(Ref<SpawnDefinition> definition, Ref<SpawnedEffect> effect, bool flag, float offset) override
    {
        ++count;
        lastId = definition->m_iId;
        lastFlag = flag;
        lastOffset = offset;
        lastEffect = effect.Get();
        return true;
    }
    ZERUZ_CLASS(EffectLevel, LevelActor, "Game.dll", "GameTests", "EffectLevel") {}
};

// The service's table swapped for one the test fills, and put back.
class RunnerEffects : public testing::Test
{
protected:
    void SetUp() override
    {
        Ref<DataRegistry> registry = Services::GetRegistry();
        m_hOldRecords = registry->m_hRecords;
        m_hOldIndex = registry->m_hIndexByKey;
        registry->m_hRecords = rt::New<List<Ref<SpawnDefinition>>>();
        registry->m_hIndexByKey = rt::New<Dictionary<int32_t, int32_t>>();
        // The records go back through the runner's release action, as the
        // level's set-up registers it (a pool another test made without it
        // is replaced).
        ObjectPools::Pools()->Remove(Z::TypeObjectOf(rt::ClassOf<SpawnedEffect>()));
        ObjectPools::CreatePool<SpawnedEffect>(LevelRunner::kSpawnedEffectRecords, nullptr, &LevelRunner::ReleaseSpawnedEffect);
        m_hRunner = rt::New<Z::GameObject>(rt::NewString("runner"))->AddComponent<LevelRunner>();
        m_hAnchor = rt::New<Z::GameObject>(rt::NewString("anchor"));
        m_hAnchor->get_transform()->set_position(Z::Vector3(10.0f, 0.0f, 0.0f));
        m_hRunner->m_hAnchorA = m_hAnchor;
        m_hLevel = rt::New<Z::GameObject>(rt::NewString("level"))->AddComponent<EffectLevel>();
        m_hRunner->m_hLevelComponent = m_hLevel;
    }
    void TearDown() override
    {
        Ref<DataRegistry> registry = Services::GetRegistry();
        registry->m_hRecords = m_hOldRecords;
        registry->m_hIndexByKey = m_hOldIndex;
        m_hRunner = nullptr;
        m_hLevel = nullptr;
        m_hAnchor = nullptr;
        behaviourtest::ResetWorld();
    }
    Ref<SpawnDefinition> Define(int32_t id, int32_t lifeFrames, int32_t detachFrames, Ref<Z::GameObject> prefab)
    {
        Ref<SpawnDefinition> d = rt::New<SpawnDefinition>();
        d->m_iId = id;
        d->m_iStartFrame = lifeFrames;
        d->m_iDetachFrame = detachFrames;
        d->m_hPrefab = prefab;
        Ref<DataRegistry> registry = Services::GetRegistry();
        registry->m_hIndexByKey->Add(id, registry->m_hRecords->get_Count());
        registry->m_hRecords->Add(d);
        return d;
    }
    // The same from a pool of two copies of its own, new in every run: one
    // an earlier run registered parks copies of that run's prefab, gone
    // with its objects.
    Ref<SpawnDefinition> DefinePooled(int32_t id, int32_t lifeFrames, Ref<Z::GameObject> prefab)
    {
        static int32_t run = 0;
        Ref<SpawnDefinition> d = Define(id, lifeFrames, -1, prefab);
        d->m_hPrefabPath = rt::NewString(("Assets/Resources/Prefabs/Spawn/" + rt::ToUtf8(prefab->get_name().Get()) + std::to_string(++run) + ".prefab").c_str());
        d->m_iPoolIndex = PrefabPool::EnsurePool(d->m_hPrefabPath, prefab, 2);
        return d;
    }
    SpawnedEffect* Last() { return m_hRunner->m_hEffects->get_Item(m_hRunner->m_hEffects->Count() - 1).Get(); }

    Ref<List<Ref<SpawnDefinition>>> m_hOldRecords;
    Ref<Dictionary<int32_t, int32_t>> m_hOldIndex;
    Ref<LevelRunner> m_hRunner;
    Ref<Z::GameObject> m_hAnchor;
    Ref<EffectLevel> m_hLevel;
};

TEST_F(RunnerEffects, LatenessShortensTheLifeAndChoosesBetweenFollowingPinnedPhaseAndDetachingAtSpawn)
{
    Ref<Z::GameObject> prefab = rt::New<Z::GameObject>(rt::NewString("Spark"));
    struct Case
    {
        int32_t lifeFrames, detachFrames;
        float offset;
        float remaining;
        bool pinned, pendingDetach;
        float detachTime;
        bool underAnchor;
    };
    const Case cases[] = {
        // -1 never pins: it follows where it was attached.
        {30, -1, 0.1f, 30 * 0.016666668f - 0.1f, false, false, 0.0f, true},
        // 0 leaves it on the anchor at once.
        {30, 0, 0.0f, 30 * 0.016666668f, true, false, 0.0f, true},
        // Late past its detach moment (12 frames = 0.2 s): detached at spawn.
        {30, 12, 0.25f, 30 * 0.016666668f - 0.25f, true, false, 0.0f, true},
        {30, 12, 12 * 0.016666668f, 30 * 0.016666668f - 12 * 0.016666668f, true, false, 0.0f, true},
        // Just before it: a short pinned phase.
        {30, 12, 0.05f, 30 * 0.016666668f - 0.05f, true, true, 12 * 0.016666668f - 0.05f, true},
    };
    int32_t id = 500;
    for (const Case& c : cases)
    {
        Define(id, c.lifeFrames, c.detachFrames, prefab);
        m_hRunner->SpawnEffect(id, id % 2 == 0, c.offset);
        SCOPED_TRACE(id);
        ASSERT_EQ(m_hLevel->count, id - 499);
        SpawnedEffect* e = Last();
        EXPECT_EQ(m_hLevel->lastEffect, e);
        EXPECT_EQ(m_hLevel->lastId, id);
        EXPECT_EQ(m_hLevel->lastFlag, id % 2 == 0);
        EXPECT_EQ(m_hLevel->lastOffset, c.offset);
        ASSERT_TRUE(e->instance != nullptr);
        EXPECT_NE(e->instance.Get(), prefab.Get()) << "a copy of its own";
        EXPECT_EQ(e->poolSlot, -1);
        EXPECT_FLOAT_EQ(e->remaining, c.remaining);
        EXPECT_EQ(e->pinned, c.pinned);
        EXPECT_EQ(e->pendingDetach, c.pendingDetach);
        EXPECT_FLOAT_EQ(e->detachTime, c.detachTime);
        Ref<Z::Transform> t = e->instance->get_transform();
        EXPECT_EQ(t->get_parent().Get(), m_hAnchor->get_transform().Get());
        EXPECT_TRUE(t->get_position() == Z::Vector3(10.0f, 0.0f, 0.0f)) << "at its target's place";
        EXPECT_TRUE(e->pinnedPosition == Z::Vector3(0.0f, 0.0f, 0.0f));
        ++id;
    }

    // A definition that is not there, or whose prefab is not, spawns
    // nothing and tells the level nothing.
    Define(600, 30, -1, nullptr);
    const int32_t live = m_hRunner->m_hEffects->Count();
    m_hRunner->SpawnEffect(600, false, 0.0f);
    m_hRunner->SpawnEffect(601, false, 0.0f);
    EXPECT_EQ(m_hRunner->m_hEffects->Count(), live);
    EXPECT_EQ(m_hLevel->count, 5);
}

TEST_F(RunnerEffects, AnEffectLaterThanItsLifeGoesOnTheNextUpdateAndAPooledOneReturnsToItsPoolWithItsZonesReset)
{
    Ref<Z::GameObject> prefab = rt::New<Z::GameObject>(rt::NewString("Burst"));
    Ref<Z::GameObject> child = rt::New<Z::GameObject>(rt::NewString("Zone"));
    child->get_transform()->SetParent(prefab->get_transform(), false);
    child->AddComponent<Z::BoxCollider>();
    child->AddComponent<TriggerZone>();
    Ref<SpawnDefinition> pooled = DefinePooled(700, 6, prefab);
    Ref<PrefabPool> pool = PrefabPool::GetPool(pooled->m_iPoolIndex);
    Ref<System::String> path = pooled->m_hPrefabPath;
    const int32_t poolIndex = pooled->m_iPoolIndex;
    Define(701, 6, -1, prefab);

    // A parked copy whose zone fired in an earlier life.
    const int32_t free = pool->GetFreeCount();
    int32_t slot = -1;
    Ref<Z::GameObject> earlier = PrefabPool::TakeByName(path, &slot);
    ASSERT_TRUE(earlier != nullptr);
    earlier->GetComponentInChildren<TriggerZone>(true)->MarkFired();
    PrefabPool::ReturnInstance(earlier, slot);
    ASSERT_EQ(pool->GetFreeCount(), free);

    // Six frames of life, a fifth of a second late: spent before it shows.
    m_hRunner->SpawnEffect(700, false, 0.2f);
    m_hRunner->SpawnEffect(701, false, 0.2f);
    ASSERT_EQ(m_hRunner->m_hEffects->Count(), 2);
    SpawnedEffect* fromPool = m_hRunner->m_hEffects->get_Item(0).Get();
    Ref<Z::GameObject> pooledCopy = fromPool->instance;
    Ref<Z::GameObject> madeCopy = Last()->instance;
    EXPECT_EQ(fromPool->poolSlot, poolIndex);
    EXPECT_EQ(pool->GetFreeCount(), free - 1);
    EXPECT_LT(fromPool->remaining, 0.0f);
    Ref<TriggerZone> zone = pooledCopy->GetComponentInChildren<TriggerZone>(true);
    EXPECT_TRUE(zone->m_bArmed);
    EXPECT_FALSE(zone->m_bFired);

    RunnerLists::StepSpawnedEffects(m_hRunner->m_hEffects.Get(), m_hAnchor, 0.016666668f);
    EXPECT_EQ(m_hRunner->m_hEffects->Count(), 0);
    EXPECT_EQ(pool->GetFreeCount(), free) << "the pooled copy is back";
    EXPECT_TRUE(pooledCopy != nullptr) << "parked, not destroyed";
    behaviourtest::Frame();
    EXPECT_TRUE(madeCopy == nullptr) << "the copy made for it is destroyed";
}
// A stop that ends the run takes its spawned effects away at once (a
// pooled copy back to its pool, a made one destroyed) rather than leaving
// them listed until they run out; the zones registered with the anchors
// are armed again and nothing waits to be restored.  A pausing stop keeps
// all of it until the resume, which clears it.
TEST_F(RunnerEffects, AStopEndsTheRunsSpawnedEffectsAndRearmsTheAnchorsZones)
{
    Ref<Z::GameObject> prefab = rt::New<Z::GameObject>(rt::NewString("Glow"));
    Ref<PrefabPool> pool = PrefabPool::GetPool(DefinePooled(900, 600, prefab)->m_iPoolIndex);
    Define(901, 600, -1, prefab);
    const int32_t free = pool->GetFreeCount();

    auto zone = [](const char* name) {
        Ref<Z::GameObject> gate = rt::New<Z::GameObject>(rt::NewString(name));
        gate->AddComponent<Z::BoxCollider>();
        Ref<TriggerZone> z = gate->AddComponent<TriggerZone>();
        z->Arm();
        z->MarkFired();
        return z;
    };
    Ref<TriggerZone> gates[2] = {zone("GateA"), zone("GateB")};
    m_hRunner->RegisterAnchorComponent(gates[0], true);
    m_hRunner->RegisterAnchorComponent(gates[1], true);
    m_hRunner->RegisterAnchorComponent(gates[0], true);
    Ref<Z::GameObject> waiting = rt::New<Z::GameObject>(rt::NewString("Waiting"));
    m_hRunner->RegisterAnchorComponent(waiting->get_transform(), false);
    ASSERT_EQ(m_hRunner->m_hAnchorComponents->get_Count(), 2) << "registered once each";

    auto spawn = [&] {
        m_hRunner->SpawnEffect(900, false, 0.0f);
        m_hRunner->SpawnEffect(901, false, 0.0f);
        EXPECT_EQ(pool->GetFreeCount(), free - 1);
        return std::pair<Ref<Z::GameObject>, Ref<Z::GameObject>>(m_hRunner->m_hEffects->get_Item(0)->instance, Last()->instance);
    };
    auto [pooledCopy, madeCopy] = spawn();
    ASSERT_EQ(m_hRunner->m_hEffects->Count(), 2);

    m_hRunner->Stop(true, true);
    EXPECT_EQ(m_hRunner->m_hEffects->Count(), 2) << "a pause keeps the run";
    EXPECT_TRUE(gates[0]->HasFired());
    EXPECT_EQ(m_hRunner->m_hPendingRestore->get_Count(), 1);

    m_hRunner->Resume();
    EXPECT_EQ(m_hRunner->m_hEffects->Count(), 0);
    EXPECT_EQ(pool->GetFreeCount(), free) << "the pooled copy is back";
    EXPECT_TRUE(pooledCopy != nullptr) << "parked, not destroyed";
    for (const Ref<TriggerZone>& g : gates)
    {
        EXPECT_TRUE(g->m_bArmed) << rt::ToUtf8(g->get_gameObject()->get_name().Get());
        EXPECT_FALSE(g->HasFired()) << rt::ToUtf8(g->get_gameObject()->get_name().Get());
    }
    EXPECT_EQ(m_hRunner->m_hPendingRestore->get_Count(), 0);
    behaviourtest::Frame();
    EXPECT_TRUE(madeCopy == nullptr) << "the copy made for it is destroyed";

    // A plain stop ends the next run's effects the same way.
    std::tie(pooledCopy, madeCopy) = spawn();
    gates[1]->MarkFired();
    m_hRunner->Stop(false, false);
    EXPECT_EQ(m_hRunner->m_hEffects->Count(), 0);
    EXPECT_EQ(pool->GetFreeCount(), free);
    EXPECT_FALSE(gates[1]->HasFired());
    behaviourtest::Frame();
    EXPECT_TRUE(madeCopy == nullptr);
}

// An effect with a mesh sequence flips through the sequence's meshes over
// the sequence's own length, whatever its life; its mesh filter is the
// first one under the spawned copy.  A sequence without meshes runs none.
TEST_F(RunnerEffects, AMeshSequenceFlipsOverItsOwnLengthNotTheEffectsLife)
{
    Ref<Z::GameObject> prefab = rt::New<Z::GameObject>(rt::NewString("Flip"));
    Ref<Z::GameObject> child = rt::New<Z::GameObject>(rt::NewString("Mesh"));
    child->get_transform()->SetParent(prefab->get_transform(), false);
    child->AddComponent<Z::MeshFilter>();
    Ref<SpawnDefinition> d = Define(800, 60, -1, prefab);
    d->m_bUseState = true;
    d->m_hState = rt::New<SpawnState>();
    d->m_hState->m_iFrames = 12;
    for (int i = 0; i < 2; ++i)
        d->m_hState->m_hEntries->Add(rt::New<Z::Mesh>());
    m_hRunner->SpawnEffect(800, false, 0.0f);
    SpawnedEffect* e = Last();
    ASSERT_TRUE(e->hasFlipbook);
    EXPECT_FLOAT_EQ(e->flipbookDuration, 12 * 0.016666668f);
    EXPECT_FLOAT_EQ(e->remaining, 60 * 0.016666668f);
    ASSERT_TRUE(e->meshFilter != nullptr);
    EXPECT_EQ(rt::ToUtf8(e->meshFilter->get_gameObject()->get_name().Get()), "Mesh");
    ASSERT_EQ(e->meshes->get_Count(), 2);
    // 0.15 s in: the second of two meshes over 0.2 s.
    RunnerLists::StepSpawnedEffects(m_hRunner->m_hEffects.Get(), m_hAnchor, 0.15f);
    EXPECT_EQ(e->meshFilter->get_sharedMesh().Get(), e->meshes->get_Item(1).Get());
    Ref<SpawnDefinition> empty = Define(801, 60, -1, prefab);
    empty->m_bUseState = true;
    empty->m_hState = rt::New<SpawnState>();
    empty->m_hState->m_iFrames = 12;
    m_hRunner->SpawnEffect(801, false, 0.0f);
    EXPECT_FALSE(Last()->hasFlipbook);
}

TEST_F(RunnerEffects, TheRunnersObjectDeclaresLevelPoolsByPrefabNameSkippingEntriesWithoutPrefabOrCount)
{
    Ref<PoolPreloadList> declared = m_hRunner->get_gameObject()->AddComponent<PoolPreloadList>();
    declared->m_entries = rt::New<List<Ref<PoolPreloadEntry>>>();
    auto entry = [&](const char* name, int32_t count) {
        Ref<PoolPreloadEntry> e = rt::New<PoolPreloadEntry>();
        e->m_hPrefab = name != nullptr ? rt::New<Z::GameObject>(rt::NewString(name)) : nullptr;
        e->m_count = count;
        declared->m_entries->Add(e);
    };
    entry("DeclaredHit", 3);
    entry(nullptr, 2);
    entry("DeclaredNone", 0);
    declared->m_entries->Add(nullptr);
    RunnerLists::CreateDeclaredPools(m_hRunner->get_gameObject().Get());
    const int32_t index = PrefabPool::IndexOf(rt::NewString("DeclaredHit"));
    ASSERT_GE(index, 0);
    EXPECT_EQ(PrefabPool::GetPool(index)->GetFreeCount(), 3);
    EXPECT_FALSE(PrefabPool::HasPool(rt::NewString("DeclaredNone")));
    // Declared again (a second set-up): the same pool.
    RunnerLists::CreateDeclaredPools(m_hRunner->get_gameObject().Get());
    EXPECT_EQ(PrefabPool::IndexOf(rt::NewString("DeclaredHit")), index);
    // Level-scoped: gone with the level.
    PoolRegistry::ClearLevelPools();
    EXPECT_FALSE(PrefabPool::HasPool(rt::NewString("DeclaredHit")));
}
}  // namespace runnereffectstest

ZERUZ_REGISTER(runnereffectstest::EffectLevel)

// The level runner's small records and the pooled components of spawned
// objects, over real game objects, audio sources, particle systems and the
// prefab pools of the scene utilities' world.
#include <gtest/gtest.h>

#include <string>

#include <vector>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "game/actors/LevelActor.h"
#include "game/actors/PooledBehaviour.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/RunnerRecords.h"
#include "game/services/PrefabPool.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.ParticleSystemModule/ParticleSystemModule.h"
#include "tests/game/scene/SceneFixture.h"

namespace runnerrecordstest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Both overrides only count and do not call the base, so a release leaves the component where it
// is and a test can go on ticking it.
struct CountingPooled : PooledBehaviour
{
    int32_t releases;
    int32_t resets;
    void Release() override { ++releases; }
    void OnReset() override { ++resets; }
    ZERUZ_CLASS(CountingPooled, PooledBehaviour, "Game.dll", "GameTests", "CountingPooled") {}
};

// Stands in for the level's main actor. It keeps the last prop it was told about, so a test can
// compare that with the one released.
struct DetachRecordingActor : LevelActor
{
    Ref<Z::GameObject> detached;
    void OnPropDetached(Ref<Z::GameObject> prop) override { detached = prop; }
    ZERUZ_CLASS(DetachRecordingActor, LevelActor, "Game.dll", "GameTests", "DetachRecordingActor") {}
};

// The listener the released components report to.
struct ReleaseLog : System::Object
{
    // Static, so it outlives a single test and is emptied in SetUp. The pointers are raw and don't
    // keep their components alive; use them only to compare identity.
    static inline std::vector<RunnerPooledObject*> s_Released;
    static void Heard(Ref<RunnerPooledObject> source) { s_Released.push_back(source.Get()); }
    ZERUZ_CLASS(ReleaseLog, System::Object, "Game.dll", "GameTests", "ReleaseLog") { b.Method<&ReleaseLog::Heard>("Heard"); }
};
}  // namespace runnerrecordstest
// Registration stands at global scope with qualified names, which is why the namespace closes
// above and opens again for the fixture.
ZERUZ_REGISTER(runnerrecordstest::CountingPooled)
ZERUZ_REGISTER(runnerrecordstest::DetachRecordingActor)
ZERUZ_REGISTER(runnerrecordstest::ReleaseLog)

namespace runnerrecordstest
{
class RunnerRecords : public scenefixture::SceneUtilFixture
{
protected:
    void SetUp() override
    {
        scenefixture::JoinModuleAssemblies();
        scenefixture::SceneUtilFixture::SetUp();
        // The release test counts entries from zero, so nothing from an earlier test may remain.
        ReleaseLog::s_Released.clear();
    }
    static Ref<Z::GameObject> Object(const char* name) { return rt::New<Z::GameObject>(Str(name)); }
    // What a frame's end does with the destroys scripts asked for.
    static void EndFrame()
    {
        // A scripted destroy waits as a delayed call. Until this has run, a destroyed object does
        // not yet compare equal to null, so call it before checking that one is gone.
        static_cast<DelayedCallManager*>(GetManagerPtrFromContext(kDelayedCallManager))
            ->Update(kRunFixedFrameRate | kRunDynamicFrameRate | kRunStartupFrame | kWaitForNextFrame | kAfterLoadingCompleted | kEndOfFrame);
    }
};

TEST_F(RunnerRecords, ALifetimeCountsDownAndReleasesOnTheUpdateAfterItRunsOut)
{
    Ref<CountingPooled> p = Object("Effect")->AddComponent<CountingPooled>();
    p->m_fLifetime = 0.5f;
    p->Begin();
    // Begin keeps the starting lifetime here, and RestartTimer later restores it from this copy.
    EXPECT_EQ(p->m_fInitialLifetime, 0.5f);
    // Each update first looks at what is left, then counts.
    const float after[] = {0.5f - 0.2f, 0.5f - 0.2f - 0.2f, 0.5f - 0.2f - 0.2f - 0.2f};
    // With 0.5 s and steps of 0.2 s the rest goes 0.3, 0.1, -0.1. The third tick runs out but does
    // not release, because it still found 0.1 when it looked.
    for (float left : after)
    {
        p->Tick(0.2f);
        EXPECT_FLOAT_EQ(p->m_fLifetime, left);
        EXPECT_EQ(p->releases, 0);
    }
    // This tick finds -0.1 and releases without counting further, so the value stays as the third
    // tick left it.
    p->Tick(0.2f);
    EXPECT_EQ(p->releases, 1);
    EXPECT_FLOAT_EQ(p->m_fLifetime, after[2]);
    p->Tick(0.2f);
    EXPECT_EQ(p->releases, 2) << "released again while it stays out of time";
    p->RestartTimer();
    EXPECT_EQ(p->m_fLifetime, 0.5f);

    // A lifetime left at its default of -1 never runs out: 100 ticks of 0.5 s neither change it
    // nor release. Being negative is thus not enough for a release, since the -0.1 counted down
    // above does cause one.
    Ref<CountingPooled> forever = Object("Forever")->AddComponent<CountingPooled>();
    EXPECT_EQ(forever->m_fLifetime, -1.0f);
    forever->Begin();
    for (int32_t i = 0; i < 100; ++i)
        forever->Tick(0.5f);
    EXPECT_EQ(forever->releases, 0);
    EXPECT_EQ(forever->m_fLifetime, -1.0f);
}

TEST_F(RunnerRecords, AReleasedObjectTellsItsListenerOnceAndGoesWhereItsRunnerSays)
{
    // Without a runner the object is destroyed.
    Ref<Z::GameObject> loose = Object("Loose");
    Ref<RunnerPooledObject> free = loose->AddComponent<RunnerPooledObject>();
    free->Attach(nullptr, nullptr, PooledObjectReleased::Bind<&ReleaseLog::Heard>());
    free->Release();
    ASSERT_EQ(ReleaseLog::s_Released.size(), 1u);
    EXPECT_EQ(ReleaseLog::s_Released[0], free.Get());
    // The listener is dropped once told, which is what keeps a second release silent.
    EXPECT_EQ(free->m_hOnReleased.Get(), nullptr);
    EndFrame();
    // The local reference still holds the scripting object; the engine's own equality is what
    // reports a destroyed one as null.
    EXPECT_TRUE(Z::Object::op_Equality(loose.Get(), nullptr)) << "destroyed";

    // With a runner and no node it is detached: the main actor hears of it
    // and it is parked inactive.
    Ref<LevelRunner> runner = Object("Runner")->AddComponent<LevelRunner>();
    Ref<DetachRecordingActor> actor = Object("LevelData")->AddComponent<DetachRecordingActor>();
    // The release reaches the main actor through this field of the runner, so it has to be set
    // before the prop is released.
    runner->m_hLevelComponent = actor;
    Ref<Z::GameObject> prop = Object("Prop");
    Ref<RunnerPooledObject> held = prop->AddComponent<RunnerPooledObject>();
    held->Attach(runner, nullptr, PooledObjectReleased::Bind<&ReleaseLog::Heard>());
    held->Release();
    // Two in total: the loose object's release and this one.
    EXPECT_EQ(ReleaseLog::s_Released.size(), 2u);
    EXPECT_EQ(actor->detached.Get(), prop.Get());
    EXPECT_FALSE(prop->get_activeSelf());
    EXPECT_FALSE(Z::Object::op_Equality(prop.Get(), nullptr));
    EXPECT_EQ(held->m_hRunner.Get(), nullptr);
    // A second release tells no one.
    held->Release();
    EXPECT_EQ(ReleaseLog::s_Released.size(), 2u);
}

TEST_F(RunnerRecords, AnAudioSourceIsAudibleOnlyStrictlyInsideItsMaximumDistance)
{
    Ref<Z::GameObject> go = Object("Speaker");
    go->get_transform()->set_position(Z::Vector3(1.0f, 2.0f, 3.0f));
    Ref<Z::AudioSource> source = go->AddComponent<Z::AudioSource>();
    source->set_maxDistance(10.0f);
    // A new culler starts silent and switches its source off at once, until an update finds the
    // listener in range.
    Ref<AudioSourceCuller> culler = rt::New<AudioSourceCuller>(source);
    EXPECT_FALSE(culler->audible);
    EXPECT_FALSE(source->get_enabled());
    // The range is kept squared: 10 * 10.
    EXPECT_EQ(culler->rangeSquared, 100.0f);
    const struct
    {
        Z::Vector3 listener;
        bool audible;
    } cases[] = {
        {Z::Vector3(1.0f, 2.0f, 13.0f), false},  // exactly at the distance
        {Z::Vector3(1.0f, 2.0f, 12.9f), true},
        {Z::Vector3(7.0f, 10.0f, 3.0f), false},  // 6, 8: 10 away
        {Z::Vector3(1.0f, 2.0f, 3.0f), true},
        {Z::Vector3(1.0f, 20.0f, 3.0f), false},
    };
    // One culler takes the cases in turn, and from the second on each flips the state the last one
    // left. Offsets are from the source at (1, 2, 3): 13 - 3 is exactly 10 and silent, 12.9 - 3 is
    // 9.9 and audible.
    for (const auto& c : cases)
    {
        culler->Update(c.listener);
        EXPECT_EQ(culler->audible, c.audible) << c.listener.x << " " << c.listener.y << " " << c.listener.z;
        EXPECT_EQ(source->get_enabled(), c.audible);
    }
    // The last case left it silent, so it is made audible again to give Release something to
    // switch off.
    culler->Update(Z::Vector3(1.0f, 2.0f, 3.0f));
    culler->Release();
    EXPECT_FALSE(culler->audible);
    EXPECT_FALSE(source->get_enabled());
    // Releasing a silent one leaves a source someone else enabled alone.
    source->set_enabled(true);
    // Release goes by the culler's own audible flag, not by whether the source is enabled.
    culler->Release();
    EXPECT_TRUE(source->get_enabled());
}

TEST_F(RunnerRecords, AParticleHandleStepsOnlyAnActiveSystemAndRestartsItAfterAMark)
{
    Ref<Z::GameObject> go = Object("Sparks");
    Ref<Z::ParticleSystem> system = go->AddComponent<Z::ParticleSystem>();
    system->get_emission().set_rateOverTime(20.0f);
    // Counts on the engine's native system behind the scripting wrapper.
    auto count = [&] { return static_cast<::ParticleSystem*>(system->GetCachedPtr())->GetParticleCount(); };
    Ref<ParticleHandle> handle = rt::New<ParticleHandle>(system);
    EXPECT_EQ(handle->owner.Get(), go.Get());
    EXPECT_TRUE(handle->restart);
    go->SetActive(false);
    handle->Step(0.5f);
    EXPECT_TRUE(handle->restart) << "an inactive system keeps its mark";
    go->SetActive(true);
    // Activating the object emits nothing by itself, so the counts below come from Step alone.
    EXPECT_EQ(count(), 0u);
    handle->Step(0.5f);
    EXPECT_FALSE(handle->restart);
    // 20 a second for half a second.
    EXPECT_EQ(count(), 10u);
    // No mark is set now, so 0.25 s adds 5 to the 10 already there.
    handle->Step(0.25f);
    EXPECT_EQ(count(), 15u);
    handle->MarkRestart();
    handle->Step(0.25f);
    // The 15 old particles are gone and 0.25 s at 20 a second gives 5; without the restart there
    // would be 20.
    EXPECT_EQ(count(), 5u) << "restarted before it advanced";
    handle->StopAndClear();
    EXPECT_EQ(count(), 0u);
}

TEST_F(RunnerRecords, ASlotResetDestroysAMadeObjectAndReturnsAPooledOne)
{
    Ref<Z::GameObject> prefab = Z::Resources::Load<Z::GameObject>(Str("Prefabs/Quad"));
    // A pool of its own in every run: one registered by an earlier run
    // hands back parked copies that went with that run's scene.
    static int32_t run = 0;
    const int32_t slot = PrefabPool::GetOrRegister(Str(("slot-test." + std::to_string(++run)).c_str()), prefab, 0);
    const int32_t before = PrefabPool::GetPool(slot)->GetFreeCount();
    Ref<Z::GameObject> made = Instance("Prefabs/Quad"), pooled = Instance("Prefabs/Quad");
    for (Ref<Z::GameObject> object : {made, pooled})
    {
        Ref<PooledObjectSlot> s = rt::New<PooledObjectSlot>();
        s->instance = object;
        // A slot of -1 means the instance belongs to no pool and is destroyed on reset; any other
        // goes back to that pool.
        s->poolSlot = object == pooled ? slot : -1;
        // A quarter turn about y, so that the return to identity shows.
        s->pinnedRotation = Z::Quaternion(0.0f, 0.7071068f, 0.0f, 0.7071068f);
        s->elapsed = 3.0f;
        s->Reset();
        EXPECT_EQ(s->poolSlot, -1);
        EXPECT_EQ(s->instance.Get(), nullptr);
        EXPECT_EQ(s->elapsed, 0.0f);
        EXPECT_EQ(s->pinnedRotation.w, 1.0f);
        EXPECT_EQ(s->pinnedRotation.y, 0.0f);
    }
    EndFrame();
    EXPECT_TRUE(Z::Object::op_Equality(made.Get(), nullptr));
    // Only the pooled instance may raise the count. This must hold before the next line, which
    // reads the entry at index `before`, the one just added.
    ASSERT_EQ(PrefabPool::GetPool(slot)->GetFreeCount(), before + 1);
    EXPECT_EQ(PrefabPool::GetPool(slot)->m_hFree->get_Item(before).Get(), pooled.Get());
    EXPECT_FALSE(pooled->get_activeInHierarchy());

    // A new pose sits at the origin with y up and z forward.
    Ref<TrackPose> pose = rt::New<TrackPose>();
    EXPECT_EQ(pose->up.y, 1.0f);
    EXPECT_EQ(pose->up.x + pose->up.z, 0.0f);
    EXPECT_EQ(pose->forward.z, 1.0f);
    EXPECT_EQ(pose->forward.x + pose->forward.y, 0.0f);
    EXPECT_EQ(pose->position.x + pose->position.y + pose->position.z, 0.0f);
}
}  // namespace runnerrecordstest

// The managed particle API through its internal calls, over real particle
// systems and renderers: the hierarchy calls and their options, the emit
// forms, the module values' setters with their ranges and messages, the
// curve value both ways, and the renderer's mesh count.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/ModuleGlue/ClassRegistrationList.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Transform/Transform.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.ParticleSystemModule/ParticleSystemModule.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace Z = ZeruzEngine;
using apitest::Thrown;
using rt::Ref;

namespace
{
// Made once in the environment's SetUp and destroyed at the start of its TearDown, so it is there
// for every test in between.
MonoManager* g_ParticleApiMono = nullptr;

// Brings up the engine parts the tests need, once for the whole program: static initializers,
// jobs, classes and the object model first, then the scripting runtime, and last the manager that
// stands on both. The tests share all of this and so must clean up their own objects.
class ParticleApiEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        CreateJobQueue("Job", "Worker", 1);
        // The classes are registered before the object model is initialised. Mesh has a
        // registration of its own and is needed because the renderer test produces real meshes.
        RegisterAllClasses();
        RegisterMeshClass();
        InitializeObjectModel();
        const char* const args[] = {""};
        // A failure leaves SetUp at this point, so the manager below is never produced without a
        // scripting runtime.
        ASSERT_TRUE(InitializeScriptingRuntime(".", ".", 1, args));
        CreateManagedAttributeManager();
        g_ParticleApiMono = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "ZeruzEngine.ParticleSystemModule.dll", "Game.dll"})
            g_ParticleApiMono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
        // One entry for each assembly name added above, in the same order: the three engine
        // assemblies get 2 and Game.dll gets 1. Both lists are filled before the manager awakes.
        g_ParticleApiMono->m_AssemblyTypes = {2, 2, 2, 1};
        g_ParticleApiMono->AwakeFromLoad(0);
        InstallParticleSystemModuleHost();
    }
    void TearDown() override
    {
        // The manager is an engine object that works with the scripting runtime, so it goes before
        // the runtime and the object model do.
        DestroySingleObject(g_ParticleApiMono);
        DestroyManagedAttributeManager();
        CleanupScriptingRuntime();
        ShutdownObjectModel();
        DestroyJobQueue();
        ExecuteStaticCleanups();
    }
};
// Registered while the program's statics are initialised, which is before the tests run. Google
// Test takes ownership of the environment and deletes it, and the variable exists only to make the
// call happen.
[[maybe_unused]] testing::Environment* const s_ParticleApiEnvironment = testing::AddGlobalTestEnvironment(new ParticleApiEnvironment);

// Gives each test systems that do nothing by themselves, so every particle and every change of
// state comes from the call under test.
class ParticleApi : public testing::Test
{
protected:
    void TearDown() override
    {
        // Instance IDs are kept instead of pointers because some tests destroy their objects
        // themselves. Such an ID no longer leads to an object and is skipped.
        for (int32_t id : m_Objects)
            if (Object* o = Object::IDToPointer(id))
                DestroyObjectChecked(o, true);
    }

    // A still system: no emission of its own, particles at rest living 100
    // seconds, not looping over 5 seconds, not playing on awake.
    ParticleSystem* MakeSystem(const char* name, Transform* parent = nullptr)
    {
        GameObject* go = CreateGameObjectWithComponents(name, {"Transform", "ParticleSystem", "ParticleSystemRenderer"});
        // Only a root is recorded for TearDown. A child hangs below its parent's transform and
        // goes when the parent's hierarchy is destroyed.
        if (parent != nullptr)
            go->QueryComponent<Transform>()->SetParent(parent, false);
        else
            m_Objects.push_back(go->GetInstanceID());
        ParticleSystem* system = go->QueryComponent<ParticleSystem>();
        ParticleSystemReadOnlyState& ro = system->GetReadOnlyState();
        ro.playOnAwake = false;
        ro.looping = false;
        ro.lengthInSec = 5.0f;
        ParticleSystemModules& m = system->GetModules();
        // At speed 0 a particle stays where it was emitted, and its 100 seconds outlast the short
        // times simulated here. Particle counts therefore depend only on what a test emits and
        // clears.
        m.m_InitialModule.startSpeed.Reset(kMinMaxCurveConstant, 0.0f);
        m.m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 100.0f);
        m.m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
        // Emitted at the emitter, not somewhere on a shape.
        m.m_ShapeModule.enabled = false;
        return system;
    }

    // The casts are not checked, so T has to be the managed class that matches the object: the
    // default fits a system, and renderers and transforms must name theirs.
    template<class T = Z::ParticleSystem>
    static T* Managed(Object* o)
    {
        return static_cast<T*>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(o)));
    }

    std::vector<int32_t> m_Objects;
};

// Dereferences the transform without a check, which holds for systems from MakeSystem because it
// always adds one.
Transform& TransformOf(ParticleSystem* s)
{
    return *s->GetGameObject().QueryComponent<Transform>();
}

// --- the component calls ------------------------------------------------------------------

TEST_F(ParticleApi, ComponentCallsOnADestroyedSystemRaiseNullReference)
{
    ParticleSystem* system = MakeSystem("Gone");
    // The wrapper has to be fetched while the system is alive. The reference then keeps the
    // managed half after the native half is gone, which is the state these calls must notice.
    Ref<Z::ParticleSystem> managed = Managed(system);
    ASSERT_NE(managed.Get(), nullptr);
    DestroyObjectChecked(&system->GetGameObject(), true);
    // The calls are stored and run only in the loop below. They capture by reference, which works
    // because the wrapper outlives the list.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"Play", [&] { managed->Play(); }},
        {"Stop", [&] { managed->Stop(); }},
        {"Clear", [&] { managed->Clear(); }},
        {"Simulate", [&] { managed->Simulate(1.0f); }},
        {"Emit(count)", [&] { managed->Emit(1); }},
        {"Emit(params)", [&] { managed->Emit(Z::ParticleSystem::EmitParams{}, 1); }},
        {"legacy Emit", [&] { managed->Emit(Z::Vector3(0, 0, 0), Z::Vector3(0, 0, 0), 1.0f, 1.0f, Z::Color32(255, 255, 255, 255)); }},
    };
    for (const auto& [what, call] : calls)
        EXPECT_EQ(Thrown(call), "NullReferenceException") << what;
}

TEST_F(ParticleApi, StopReachesTheChildrenUnlessAskedNotTo)
{
    // The three kinds of stop run from weakest to strongest on the same pair of systems, so each
    // check relies on the state the previous stop left.
    ParticleSystem* parent = MakeSystem("Parent");
    ParticleSystem* child = MakeSystem("Child", &TransformOf(parent));
    Ref<Z::ParticleSystem> managed = Managed(parent);
    managed->Play();
    ASSERT_TRUE(parent->IsPlaying());
    ASSERT_TRUE(child->IsPlaying()) << "Play() reaches the children";
    // The system emits nothing by itself, so these two particles are what shows whether a stop
    // keeps or clears.
    managed->Emit(2);
    ASSERT_EQ(parent->GetParticleCount(), 2u);

    managed->Stop(false);
    EXPECT_TRUE(parent->GetPlayback().stopEmitting);
    // The child has to be still emitting here, or the next stop could not show that it reaches the
    // children.
    EXPECT_FALSE(child->GetPlayback().stopEmitting) << "Stop(false) leaves the children alone";
    EXPECT_EQ(parent->GetParticleCount(), 2u) << "the default behaviour keeps the particles";

    managed->Stop();
    EXPECT_TRUE(child->GetPlayback().stopEmitting) << "Stop() stops the children";
    EXPECT_EQ(parent->GetParticleCount(), 2u);

    managed->Stop(true, Z::ParticleSystemStopBehavior::StopEmittingAndClear);
    // The count goes from 2 to 0 only now, because the earlier stops ended the emission and left
    // the particles.
    EXPECT_EQ(parent->GetParticleCount(), 0u);
    EXPECT_TRUE(parent->IsStopped());
}

TEST_F(ParticleApi, ClearEmptiesTheHierarchyOrOnlyTheSystem)
{
    ParticleSystem* parent = MakeSystem("Parent");
    ParticleSystem* child = MakeSystem("Child", &TransformOf(parent));
    Ref<Z::ParticleSystem> managed = Managed(parent);
    // Different counts, 3 and 4, make it plain whose particles are left after each clear.
    managed->Emit(3);
    Managed(child)->Emit(4);
    managed->Clear(false);
    EXPECT_EQ(parent->GetParticleCount(), 0u);
    EXPECT_EQ(child->GetParticleCount(), 4u);
    managed->Clear();
    // The parent was already empty, and the call still goes on to the child.
    EXPECT_EQ(child->GetParticleCount(), 0u);
}

// Restart is option bit 1: without it the time runs on from where it was
// and the particles stay; with it the system starts again from nothing.
TEST_F(ParticleApi, SimulateRestartsOnlyWhenAsked)
{
    ParticleSystem* system = MakeSystem("Runner");
    Ref<Z::ParticleSystem> managed = Managed(system);
    managed->Emit(3);
    // The third argument asks for a restart and the fourth for fixed steps. Here only the fixed
    // steps are on.
    managed->Simulate(0.5f, true, false, true);
    EXPECT_NEAR(system->GetPlayback().t, 0.5f, 1e-5f);
    managed->Simulate(0.5f, true, false, true);
    // The second half second is added to the first, 0.5 + 0.5 = 1.0. The tolerance leaves room for
    // rounding while many small steps are summed.
    EXPECT_NEAR(system->GetPlayback().t, 1.0f, 1e-5f) << "no restart: the time runs on";
    EXPECT_EQ(system->GetParticleCount(), 3u);
    EXPECT_EQ(system->GetPlayback().playState, 2) << "a simulated system is left paused";

    managed->Simulate(0.25f, true, true, false);
    // Without a restart the time would read 1.25, so 0.25 shows that it was reset before the
    // simulation ran.
    EXPECT_NEAR(system->GetPlayback().t, 0.25f, 1e-6f) << "restart: from the start";
    EXPECT_EQ(system->GetParticleCount(), 0u) << "restart: the script's particles are gone";
}

// The fixed time step is option bit 0: a falling particle simulated for
// 0.1 s in the engine's fixed steps of 0.02 s ends elsewhere than one
// simulated in one step.  The managed call must land where the native call
// with the same option does.
TEST_F(ParticleApi, SimulateTakesFixedStepsOnlyWhenAsked)
{
    // Builds a new system for each run, lets one particle fall from rest and returns its height.
    // The runs differ only in the simulate call passed in.
    auto fall = [&](const char* name, const std::function<void(ParticleSystem*)>& simulate) {
        ParticleSystem* system = MakeSystem(name);
        system->GetModules().m_InitialModule.gravityModifier.Reset(kMinMaxCurveConstant, 1.0f);
        Managed(system)->Emit(1);
        simulate(system);
        EXPECT_EQ(system->GetParticleCount(), 1u) << name;
        // Positions are stored by axis and then by particle, so this is the y of the first one. If
        // the particle is missing, NaN makes every later comparison fail instead of reading an
        // empty array.
        return system->GetParticleCount() == 1 ? system->GetParticles().position[1][0] : NAN;
    };
    // The managed call has one argument more than the native one. After the time it takes the
    // children flag, then restart and fixed step, which are the two the native call takes.
    const float managedFixed = fall("A", [&](ParticleSystem* s) { Managed(s)->Simulate(0.1f, false, false, true); });
    const float nativeFixed = fall("B", [&](ParticleSystem* s) { s->Simulate(0.1f, false, true); });
    const float managedFree = fall("C", [&](ParticleSystem* s) { Managed(s)->Simulate(0.1f, false, false, false); });
    const float nativeFree = fall("D", [&](ParticleSystem* s) { s->Simulate(0.1f, false, false); });
    EXPECT_LT(nativeFixed, 0.0f) << "the particle fell";
    // This gives the two equalities below their meaning: if both step choices ended at the same
    // height, a lost option bit would not be noticed.
    EXPECT_GT(std::fabs(nativeFixed - nativeFree), 1e-4f) << "the two step choices end apart";
    // Exact equality is right here, since both runs should do the same arithmetic in the same
    // order.
    EXPECT_EQ(managedFixed, nativeFixed);
    EXPECT_EQ(managedFree, nativeFree);
}

// --- the emit forms -----------------------------------------------------------------------

TEST_F(ParticleApi, TheLegacyEmitUsesSeedFiveAndSetsTheRotationFlag)
{
    ParticleSystem* system = MakeSystem("Legacy");
    Ref<Z::ParticleSystem> managed = Managed(system);
    // The arguments are position, velocity, size, lifetime and colour, so 0.5 is the size and 2
    // the lifetime.
    managed->Emit(Z::Vector3(1, 2, 3), Z::Vector3(0, 4, 0), 0.5f, 2.0f, Z::Color32(10, 20, 30, 40));
    ASSERT_EQ(system->GetParticleCount(), 1u);
    // The particles are stored as one array for each property, and the index is the particle's
    // place in it. The reference is used again after the later emits.
    ParticleSystemParticles& ps = system->GetParticles();
    EXPECT_EQ(ps.randomSeed[0], 5u);
    EXPECT_EQ(ps.position[0][0], 1.0f);
    EXPECT_EQ(ps.position[1][0], 2.0f);
    EXPECT_EQ(ps.position[2][0], 3.0f);
    EXPECT_EQ(ps.velocity[1][0], 4.0f);
    EXPECT_EQ(ps.startSize[0][0], 0.5f) << "one size for every axis";
    // The inverse of the start lifetime is stored, 1 / 2 = 0.5. That it equals the size above is
    // chance.
    EXPECT_EQ(ps.invStartLifetime[0], 0.5f) << "start lifetime 2";
    EXPECT_EQ(ps.agePercent[0], 0.0f) << "remaining lifetime 2 of 2";
    EXPECT_EQ(ps.color[0].r, 10);
    EXPECT_EQ(ps.color[0].a, 40);
    EXPECT_TRUE(ps.uses3DRotation) << "the zero rotation is still given per axis";

    managed->Emit(Z::Vector3(0, 0, 0), Z::Vector3(0, 0, 0), 1.0f, 0.0f, Z::Color32(255, 255, 255, 255));
    EXPECT_EQ(system->GetParticleCount(), 1u) << "a particle with no lifetime is not emitted";

    // The one-record form passes the record as it is.
    Z::ParticleSystem::Particle record{};
    // The fields set here differ from those of the first particle, so values taken from the wrong
    // record would show.
    record.set_position(Z::Vector3(-1, 0, 0));
    record.set_randomSeed(77);
    record.set_startLifetime(4.0f);
    record.set_remainingLifetime(1.0f);
    managed->Emit(record);
    ASSERT_EQ(system->GetParticleCount(), 2u);
    // The new particle is at index 1 because the one with no lifetime took up no place.
    EXPECT_EQ(ps.randomSeed[1], 77u);
    EXPECT_EQ(ps.position[0][1], -1.0f);
    EXPECT_EQ(ps.invStartLifetime[1], 0.25f);
    // The age is kept as a percentage of the start lifetime: 100 * (1 - 1 / 4) = 75.
    EXPECT_EQ(ps.agePercent[1], 75.0f) << "1 of 4 seconds left: three quarters of its life gone";
}

// A field that was set on the parameters wins over the system's own value, and a field left alone
// falls back to it. Position and colour are set here, while the size is not.
TEST_F(ParticleApi, EmitParamsOverrideOnlyWhatTheySet)
{
    ParticleSystem* system = MakeSystem("Params");
    // The size is given to the system and not to the parameters, so the 3 read back can only have
    // come from the system.
    system->GetModules().m_InitialModule.startSize.Reset(kMinMaxCurveConstant, 3.0f);
    Z::ParticleSystem::EmitParams params;
    params.set_position(Z::Vector3(0, -2, 0));
    params.set_startColor(Z::Color32(255, 0, 0, 255));
    Managed(system)->Emit(params, 2);
    ASSERT_EQ(system->GetParticleCount(), 2u);
    ParticleSystemParticles& ps = system->GetParticles();
    // Two particles are emitted with one set of parameters, and the overrides must reach both.
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(ps.position[1][i], -2.0f) << i;
        EXPECT_EQ(ps.color[i].g, 0) << i;
        EXPECT_EQ(ps.startSize[0][i], 3.0f) << i << ": the size comes from the system";
    }
}

// --- the module values --------------------------------------------------------------------

TEST_F(ParticleApi, ModuleSettersKeepTheirRanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One row of the table: a setter called on the managed value and a reader that looks straight
    // at the engine's field. Reading past the managed getters shows what was really stored.
    struct Case
    {
        const char* what;
        std::function<void(Z::ParticleSystem*)> set;
        std::function<float(ParticleSystem*)> read;
        float expected;
    };
    // The readers return the curve's scalar, which is where both the plain setters and the
    // multiplier setters end up.
    auto lifetime = [](ParticleSystem* s) { return s->GetModules().m_InitialModule.startLifetime.GetScalar(); };
    auto rate = [](ParticleSystem* s) { return s->GetModules().m_EmissionModule.rateOverTime.GetScalar(); };
    auto distance = [](ParticleSystem* s) { return s->GetModules().m_EmissionModule.rateOverDistance.GetScalar(); };
    // Converted to float only so that the space fits the same column as the other values.
    auto space = [](ParticleSystem* s) { return float(s->GetReadOnlyState().moveWithTransform); };
    // The rows pin each range from both sides where it has two. Start lifetimes stop at 0.0001, so
    // 0 and -2 both become that. Rates stay within 0 and 1e7, so -5 gives 0 and 2e7 gives 1e7. The
    // space stays within 0 and 2, so 7 gives 2 and -1 gives 0. NaN ends at the lower bound and is
    // not stored.
    const Case cases[] = {
        {"start lifetime 0", [](Z::ParticleSystem* m) { m->get_main().set_startLifetime(0.0f); }, lifetime, 0.0001f},
        {"start lifetime 3", [](Z::ParticleSystem* m) { m->get_main().set_startLifetime(3.0f); }, lifetime, 3.0f},
        {"start lifetime NaN", [nan](Z::ParticleSystem* m) { m->get_main().set_startLifetime(nan); }, lifetime, 0.0001f},
        {"start lifetime multiplier 0", [](Z::ParticleSystem* m) { m->get_main().set_startLifetimeMultiplier(0.0f); }, lifetime, 0.0001f},
        {"start lifetime multiplier -2", [](Z::ParticleSystem* m) { m->get_main().set_startLifetimeMultiplier(-2.0f); }, lifetime, 0.0001f},
        {"rate -5", [](Z::ParticleSystem* m) { m->get_emission().set_rateOverTime(-5.0f); }, rate, 0.0f},
        {"rate 2e7", [](Z::ParticleSystem* m) { m->get_emission().set_rateOverTime(2e7f); }, rate, 1e7f},
        {"rate multiplier -5", [](Z::ParticleSystem* m) { m->get_emission().set_rateOverTimeMultiplier(-5.0f); }, rate, 0.0f},
        {"rate multiplier 2e7", [](Z::ParticleSystem* m) { m->get_emission().set_rateOverTimeMultiplier(2e7f); }, rate, 1e7f},
        {"rate multiplier 10,000,000", [](Z::ParticleSystem* m) { m->get_emission().set_rateOverTimeMultiplier(1e7f); }, rate, 1e7f},
        {"rate multiplier NaN", [nan](Z::ParticleSystem* m) { m->get_emission().set_rateOverTimeMultiplier(nan); }, rate, 0.0f},
        {"distance rate -1", [](Z::ParticleSystem* m) { m->get_emission().set_rateOverDistance(-1.0f); }, distance, 0.0f},
        {"distance rate 2e7", [](Z::ParticleSystem* m) { m->get_emission().set_rateOverDistance(2e7f); }, distance, 1e7f},
        {"space 7", [](Z::ParticleSystem* m) { m->get_main().set_simulationSpace(Z::ParticleSystemSimulationSpace(7)); }, space, 2.0f},
        {"space -1", [](Z::ParticleSystem* m) { m->get_main().set_simulationSpace(Z::ParticleSystemSimulationSpace(-1)); }, space, 0.0f},
        {"space world", [](Z::ParticleSystem* m) { m->get_main().set_simulationSpace(Z::ParticleSystemSimulationSpace::World); }, space, 1.0f},
    };
    for (const Case& c : cases)
    {
        // A new system for each row, because the flag checked below stays set after the first
        // setter and would hide a later one that fails to set it.
        ParticleSystem* system = MakeSystem(c.what);
        Ref<Z::ParticleSystem> managed = Managed(system);
        EXPECT_FALSE(system->GetPlayback().invalidateProcedural) << c.what;
        // An empty string means that nothing was raised: a value out of range is clamped, not
        // refused.
        EXPECT_EQ(Thrown([&] { c.set(managed.Get()); }), "") << c.what;
        EXPECT_EQ(c.read(system), c.expected) << c.what;
        EXPECT_TRUE(system->GetPlayback().invalidateProcedural) << c.what << ": the closed-form run is ruled out";
    }
}

// The space and play-on-awake setters write settings the update job reads
// while it runs: each waits for the job first, as the curve setters do.
TEST_F(ParticleApi, SpaceAndPlayOnAwakeSettersWaitForThePendingUpdate)
{
    ParticleSystem* system = MakeSystem("Busy");
    ParticleSystem* child = MakeSystem("BusyChild", &TransformOf(system));
    for (ParticleSystem* s : {system, child})
    {
        // Systems from MakeSystem neither emit nor play. Without this change the update might have
        // no job to start, and the setters would have nothing to wait for.
        s->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 100.0f);
        s->Play();
    }
    Ref<Z::ParticleSystem> managed = Managed(system);
    // The child's transform serves as the custom space, as the setter needs some live transform.
    Ref<Z::Transform> space = Managed<Z::Transform>(&TransformOf(child));
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"simulation space", [&] { managed->get_main().set_simulationSpace(Z::ParticleSystemSimulationSpace::World); }},
        {"custom space", [&] { managed->get_main().set_customSimulationSpace(space); }},
        {"play on awake", [&] { managed->get_main().set_playOnAwake(true); }},
    };
    for (const auto& [what, call] : calls)
    {
        // Each setter gets an update round of its own, since waiting for the job uses up the
        // pending state. Ending the round lets the next one start afresh.
        ParticleSystemManager::BeginUpdateAll();
        // If no job were pending, the check after the call would pass without proving anything.
        ASSERT_TRUE(system->m_JobPending) << what;
        EXPECT_EQ(Thrown(call), "") << what;
        // Checked before EndUpdateAll, so it is the setter that must have finished the job.
        EXPECT_FALSE(system->m_JobPending) << what;
        ParticleSystemManager::EndUpdateAll();
    }
    // Play on awake reaches the child too, whose job it also waits for.
    ParticleSystemManager::BeginUpdateAll();
    ASSERT_TRUE(child->m_JobPending);
    // The last call in the loop had turned play on awake on, so turning it off is a real change
    // that the child has to receive as well.
    EXPECT_EQ(Thrown([&] { managed->get_main().set_playOnAwake(false); }), "");
    EXPECT_FALSE(child->m_JobPending);
    EXPECT_FALSE(child->GetReadOnlyState().playOnAwake);
    ParticleSystemManager::EndUpdateAll();
}

TEST_F(ParticleApi, ModuleValuesWithoutALiveSystemRaiseTheModuleMessage)
{
    ParticleSystem* system = MakeSystem("Doomed");
    Ref<Z::ParticleSystem> managed = Managed(system);
    // Taken while the system is alive. The value only refers to its system, so it goes stale when
    // the system is destroyed, whereas the one below never had a system at all.
    const Z::ParticleSystem::MainModule liveMain = managed->get_main();
    DestroyObjectChecked(&system->GetGameObject(), true);
    const Z::ParticleSystem::MainModule handMade{};
    // The setters are called on temporary copies, because the two named values are const. A copy
    // refers to the same system, or to none, as its source does.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"hand-made main", [&] { Z::ParticleSystem::MainModule(handMade).set_startLifetime(1.0f); }},
        {"hand-made emission", [&] { Z::ParticleSystem::EmissionModule{}.set_rateOverTime(1.0f); }},
        {"hand-made velocity get", [&] { Z::ParticleSystem::VelocityOverLifetimeModule{}.get_z(); }},
        {"hand-made velocity set", [&] { Z::ParticleSystem::VelocityOverLifetimeModule{}.set_z(1.0f); }},
        {"hand-made force", [&] { Z::ParticleSystem::ForceOverLifetimeModule{}.set_xMultiplier(1.0f); }},
        {"destroyed system's main", [&] { Z::ParticleSystem::MainModule(liveMain).set_playOnAwake(true); }},
        {"destroyed system's space", [&] { Z::ParticleSystem::MainModule(liveMain).set_simulationSpace(Z::ParticleSystemSimulationSpace::World); }},
    };
    for (const auto& [what, call] : calls)
    {
        std::string message;
        EXPECT_EQ(Thrown(call, &message), "NullReferenceException") << what;
        // The text is checked as well as the type, because a destroyed system's component calls
        // raise the same exception type. Hand-made and stale values share this one message, and so
        // do getters and setters.
        EXPECT_EQ(message, "Do not create your own module instances, get them from a ParticleSystem instance") << what;
    }
}

// --- the curve value both ways -------------------------------------------------------------

Ref<Z::AnimationCurve> Ramp(float from, float to)
{
    // Two keys, at times 0 and 1, joined by a straight line. Ramp(2, 6) therefore gives 4 at time
    // 0.5.
    return Z::AnimationCurve::Linear(0.0f, from, 1.0f, to);
}

TEST_F(ParticleApi, ACurveModeValueWithoutItsCurveGetsTheOneKeyCurve)
{
    ParticleSystem* system = MakeSystem("Curves");
    Ref<Z::ParticleSystem> managed = Managed(system);
    managed->get_main().set_startLifetime(Z::ParticleSystem::MinMaxCurve(3.0f, nullptr));
    // A reference to the engine's own value, so these checks do not pass through the managed
    // getter.
    const MinMaxCurve& lifetime = system->GetModules().m_InitialModule.startLifetime;
    EXPECT_EQ(lifetime.GetState(), kMinMaxCurveCurve);
    EXPECT_EQ(lifetime.GetScalar(), 3.0f) << "the multiplier";
    ASSERT_NE(lifetime.GetMaxCurve(), nullptr);
    // Asserted, not just expected, because the key is read by index on the next lines.
    ASSERT_EQ(lifetime.GetMaxCurve()->GetKeyCount(), 1);
    EXPECT_EQ(lifetime.GetMaxCurve()->GetKey(0).time, 0.0f);
    EXPECT_EQ(lifetime.GetMaxCurve()->GetKey(0).value, 1.0f);

    // Two curves, the lower one missing: only that one is replaced.
    managed->get_velocityOverLifetime().set_z(Z::ParticleSystem::MinMaxCurve(2.0f, nullptr, Ramp(0.0f, 4.0f)));
    const MinMaxCurve& z = system->GetModules().m_VelocityModule.z;
    EXPECT_EQ(z.GetState(), kMinMaxCurveTwoCurves);
    ASSERT_NE(z.GetMinCurve(), nullptr);
    ASSERT_EQ(z.GetMinCurve()->GetKeyCount(), 1);
    EXPECT_EQ(z.GetMinCurve()->GetKey(0).value, 1.0f);
    // The upper curve is still the ramp that was passed, with both its keys.
    ASSERT_EQ(z.GetMaxCurve()->GetKeyCount(), 2);
    // The key keeps its raw value of 4, and the multiplier of 2 is held beside the curve and not
    // multiplied in.
    EXPECT_EQ(z.GetMaxCurve()->GetKey(1).value, 4.0f);
}

// One module value is used all the way through. It holds no curve data itself: each set_z writes
// to the engine and each get_z builds a fresh value from what the engine has.
TEST_F(ParticleApi, GetZHandsOutNewCurvesHoldingCopies)
{
    ParticleSystem* system = MakeSystem("Copies");
    Ref<Z::ParticleSystem> managed = Managed(system);
    Z::ParticleSystem::VelocityOverLifetimeModule velocity = managed->get_velocityOverLifetime();

    velocity.set_z(5.0f);
    Z::ParticleSystem::MinMaxCurve constant = velocity.get_z();
    // The modes are compared as numbers: 0 is the single constant here, 3 the two constants
    // further down and 2 the two curves.
    EXPECT_EQ(constant.get_mode(), 0);
    EXPECT_EQ(constant.get_constantMax(), 5.0f);
    // A single constant fills only the maximum, so the minimum reads 0.
    EXPECT_EQ(constant.get_constantMin(), 0.0f);
    velocity.set_z(Z::ParticleSystem::MinMaxCurve(-1.0f, 2.0f));
    Z::ParticleSystem::MinMaxCurve range = velocity.get_z();
    EXPECT_EQ(range.get_mode(), 3);
    EXPECT_EQ(range.get_constantMin(), -1.0f);
    EXPECT_EQ(range.get_constantMax(), 2.0f);

    // The two ramps share no end value, so mixing up the lower and the upper curve would change
    // the results below.
    Ref<Z::AnimationCurve> low = Ramp(0.0f, 1.0f), high = Ramp(2.0f, 6.0f);
    velocity.set_z(Z::ParticleSystem::MinMaxCurve(0.5f, low, high));
    // The same value is read twice, so that the two results can be compared for shared curve
    // objects.
    Z::ParticleSystem::MinMaxCurve first = velocity.get_z(), second = velocity.get_z();
    EXPECT_EQ(first.get_mode(), 2);
    EXPECT_EQ(first.get_curveMultiplier(), 0.5f);
    ASSERT_NE(first.get_curveMin().Get(), nullptr);
    ASSERT_NE(first.get_curveMax().Get(), nullptr);
    // Neither curve handed out may be one of the objects the script passed in, or the script could
    // change engine data through the curves it kept.
    for (Z::AnimationCurve* handed : {first.get_curveMin().Get(), first.get_curveMax().Get()})
    {
        EXPECT_NE(handed, low.Get());
        EXPECT_NE(handed, high.Get());
    }
    EXPECT_NE(first.get_curveMin().Get(), second.get_curveMin().Get()) << "each read makes new curves";
    EXPECT_NE(first.get_curveMin().Get(), first.get_curveMax().Get());
    EXPECT_EQ(first.get_curveMax()->get_length(), 2);
    // Halfway from 2 to 6 is 4. With the multiplier of 0.5 applied it would be 2, so the curves
    // come back unscaled.
    EXPECT_EQ(first.get_curveMax()->Evaluate(0.5f), 4.0f);
    EXPECT_EQ(first.get_curveMin()->Evaluate(1.0f), 1.0f);

    // A handed-out curve is the script's own: editing it leaves the engine's.
    first.get_curveMax()->AddKey(Z::Keyframe(0.5f, 100.0f));
    // The edited copy has three keys while the engine's curve keeps two. A new read still gives 4
    // at time 0.5 and not the 100 added here.
    EXPECT_EQ(first.get_curveMax()->get_length(), 3);
    EXPECT_EQ(system->GetModules().m_VelocityModule.z.GetMaxCurve()->GetKeyCount(), 2);
    EXPECT_EQ(velocity.get_z().get_curveMax()->Evaluate(0.5f), 4.0f);
}

// --- the renderer -------------------------------------------------------------------------

TEST_F(ParticleApi, TheMeshCountCountsLiveMeshesInAnySlot)
{
    ParticleSystem* system = MakeSystem("Meshes");
    ParticleSystemRenderer* renderer = system->GetGameObject().QueryComponent<ParticleSystemRenderer>();
    ASSERT_NE(renderer, nullptr);
    Ref<Z::ParticleSystemRenderer> managed = Managed<Z::ParticleSystemRenderer>(renderer);
    // Only the IDs are kept, as the renderer's slots are set by instance ID.
    std::vector<int32_t> meshes;
    for (int i = 0; i < 5; ++i)
    {
        Object* mesh = Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault);
        meshes.push_back(mesh->GetInstanceID());
    }
    // Produced and destroyed at once to get an ID that belonged to a mesh but leads to no live
    // object.
    Object* gone = Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault);
    const int32_t goneID = gone->GetInstanceID();
    DestroySingleObject(gone);

    struct Case
    {
        std::vector<int32_t> slots;
        int expected;
    };
    // The count goes by slots, not by distinct meshes. A mesh behind empty slots still counts, and
    // the last row gives 2 because the same mesh fills two slots, while the destroyed one and the
    // 0 add nothing.
    const Case cases[] = {
        {{0, 0, 0, 0}, 0},
        {{meshes[0], 0, 0, 0}, 1},
        {{0, 0, meshes[1], 0}, 1},
        {{0, meshes[2], 0, meshes[3]}, 2},
        {{meshes[0], meshes[1], meshes[2], meshes[3]}, 4},
        {{meshes[4], goneID, 0, meshes[4]}, 2},
    };
    for (const Case& c : cases)
    {
        // All four slots are written for every row, zeros included, so no mesh is left over from
        // the row before.
        for (int slot = 0; slot < 4; ++slot)
            renderer->SetMesh(slot, c.slots[slot]);
        EXPECT_EQ(managed->get_meshCount(), c.expected) << c.slots[0] << " " << c.slots[1] << " " << c.slots[2] << " " << c.slots[3];
    }
    // The meshes were never added to m_Objects, so TearDown would not destroy them.
    for (int32_t id : meshes)
        DestroySingleObject(Object::IDToPointer(id));
}
}  // namespace

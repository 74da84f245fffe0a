// Particles per second of one system's update (rate emission, start values,
// gravity, integration, ageing, removal) with the four-lane integration and
// with its one-lane twin; and frames of 32 such systems through the two
// player-loop steps with 1, 2, 4 and 8 workers.  Compare within one run.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/ModuleGlue/ClassRegistrationList.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// The clock given to the time manager. BM_PlayerLoopSystems moves it by a sixtieth of a second per
// iteration; BM_ParticleUpdate leaves it alone and passes its step to Simulate.
double g_BenchNow = 0.0;
double BenchNow() { return g_BenchNow; }

// Safe to call from each benchmark, since the static flag lets the global set-up run once. The
// clock is installed before the TimeManager is created, and the manager is in its slot before
// PlayerLoop runs. The queue made here has one worker, which BM_PlayerLoopSystems replaces.
void StartEngineOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    ExecuteStaticInitializers();
    CreateJobQueue("Job", "Worker", 1);
    RegisterAllClasses();
    InitializeObjectModel();
    SetTimeManagerClock(&BenchNow);
    TimeManager* time = new TimeManager();
    time->Reset();
    time->CheckConsistency();
    time->AwakeFromLoad();
    time->ResetTime(true);
    time->SetCaptureFramerate(60);
    time->SetMaximumParticleTimestep(1.0f);
    SetGlobalManagerSlot(kTimeManagerManager, time);
    RegisterPlayerFrameSteps();
    InstallParticleSystemModuleHost();
    PlayerLoop();
}

// About 10,000 particles alive: 5,000 a second living 2 s, falling.
ParticleSystem* MakeBenchSystem(uint32_t seed)
{
    GameObject* go = CreateGameObjectWithHideFlags("Bench", true, 0, {"Transform"});
    ParticleSystem* system = static_cast<ParticleSystem*>(Object::Produce(nullptr, TypeOf<ParticleSystem>(), 0, kMemBaseObject, kCreateObjectDefault));
    system->Reset();
    system->GetReadOnlyState().playOnAwake = false;
    // With automatic seeding off, the seed passed in decides the random values, so runs are
    // repeatable and systems can be given different ones.
    system->GetReadOnlyState().autoRandomSeed = false;
    system->GetReadOnlyState().randomSeed = seed;
    go->AppendComponent(system);
    InitialModule& initial = system->GetModules().m_InitialModule;
    initial.startLifetime.Reset(kMinMaxCurveConstant, 2.0f);
    initial.startSpeed.Reset(kMinMaxCurveConstant, 3.0f);
    initial.gravityModifier.Reset(kMinMaxCurveConstant, 1.0f);
    // Twice the expected 5,000 * 2 = 10,000 live particles, so the cap does not hold back
    // emission.
    initial.maxNumParticles = 20000;
    system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 5000.0f);
    system->Play();
    system->Pause();  // updated by hand below, not by the player loop
    // 3 s is longer than the 2 s lifetime, so emission and removal are already in balance when
    // timing starts.
    system->Simulate(3.0f, false, false);
    return system;
}

void BM_ParticleUpdate(benchmark::State& state)
{
    StartEngineOnce();
    const bool oneLane = state.range(0) != 0;
    ParticleSystem* system = MakeBenchSystem(17);
    // The switch is global, not per system. It is set after the warm-up and cleared once the loop
    // ends, so later benchmarks get the four-lane path again.
    SetParticleUpdateUsesOneLane(oneLane);
    size_t particles = 0;
    for (auto _ : state)
    {
        system->Simulate(1.0f / 60.0f, false, false);
        // The live count can change from step to step, so the items are summed per iteration and
        // not computed from a constant.
        particles += system->GetParticleCount();
    }
    SetParticleUpdateUsesOneLane(false);
    state.SetItemsProcessed(static_cast<int64_t>(particles));
    state.SetLabel(oneLane ? "one-lane twin" : "four-lane");
    DestroyObject(system->GetGameObjectPtr());
}
BENCHMARK(BM_ParticleUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PlayerLoopSystems(benchmark::State& state)
{
    StartEngineOnce();
    const int workers = static_cast<int>(state.range(0));
    // The queue in place comes from StartEngineOnce or from the previous worker count, so it is
    // replaced before the systems are made.
    DestroyJobQueue();
    CreateJobQueue("Job", "Worker", workers);
    std::vector<ParticleSystem*> systems;
    for (uint32_t i = 0; i < 32; ++i)
    {
        systems.push_back(MakeBenchSystem(100 + i));
        // MakeBenchSystem returns its system paused; Play hands it to the player-loop steps. 32
        // systems of about 10,000 particles make some 320,000 a frame.
        systems.back()->Play();
    }
    size_t particles = 0;
    for (auto _ : state)
    {
        g_BenchNow += 1.0 / 60.0;
        // The two steps form a pair: updates are begun for all systems and then ended, so both
        // belong inside the timed part.
        ParticleSystemManager::BeginUpdateAll();
        ParticleSystemManager::EndUpdateAll();
        // Counting the particles is bookkeeping and is kept out of the measured time.
        state.PauseTiming();
        for (ParticleSystem* s : systems)
            particles += s->GetParticleCount();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(particles));
    // The label shows the count the queue itself reports, not the argument that was asked for.
    state.SetLabel(std::to_string(GetJobQueueThreadCount()) + " worker threads");
    for (ParticleSystem* s : systems)
        DestroyObject(s->GetGameObjectPtr());
}
// Wall time is measured because the workers' CPU time does not appear in that of the calling
// thread.
BENCHMARK(BM_PlayerLoopSystems)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();

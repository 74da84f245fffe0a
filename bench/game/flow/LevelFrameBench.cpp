// The level runner's per-frame update and late step over a generated level
// (3,000 events compiled to about 3,400 elements, 400 cues, 200 triggers,
// 100 checkpoints, 100 actors and 50 spinners) against a plain C++ loop over arrays of
// the same counts making the same time tests and virtual calls, in one
// run (the spinners' turns, each a rotation composed and written, stand
// against the same composition stored to an array).  Each prints ms per frame and its share of a 16.6 ms frame;
// the program then prints the runner's time over the plain loop's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "bench/game/ScriptWorld.h"
#include "bench/support/BenchMedianReporter.h"
#include "game/actors/LevelActor.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelElement.h"
#include "game/levelobjects/LevelEvent.h"
#include "game/menu/Spinner.h"
#include "game/services/GameTunables.h"
#include "game/services/Services.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace
{
namespace Z = ZeruzEngine;
using Game::Ref;

constexpr int kEvents = 3000;
constexpr int kCues = 400;
constexpr int kTriggers = 200;
constexpr int kCheckpoints = 100;
constexpr int kActors = 100;
constexpr int kSpinners = 50;
constexpr double kFrameMs = 16.6;

Ref<Z::GameObject> Child(Ref<Z::GameObject> parent, const char* name)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString(name));
    if (parent != nullptr)
        go->get_transform()->set_parent(parent->get_transform());
    return go;
}

struct LevelWorld
{
    Game::LevelRunner* runner = nullptr;
    int32_t elements = 0;

    LevelWorld()
    {
        gamebench::StartScriptWorld({&RegisterAnimatorClass, &RegisterPhysicsClasses});
        // The runner steps physics itself, so a physics manager is needed.
        Object* physics = Object::Produce(nullptr, TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault);
        physics->Reset();
        physics->AwakeFromLoad(0);
        SetManagerPtrInContext(kPhysicsManager, physics);

        Ref<Z::GameObject> root = Child(nullptr, "Level");
        Ref<Game::LevelRunner> r = Child(root, "Runner")->AddComponent<Game::LevelRunner>();
        Ref<Z::GameObject> timeline = Child(root, Game::LevelRunner::kTimelineName);
        Child(timeline, Game::LevelRunner::kAnchorBName);
        Child(root, Game::LevelRunner::kLevelDataName);
        Child(root, Game::LevelRunner::kAnchorAName);
        for (int i = 0; i < kActors; ++i)
            Child(root, "Actor")->AddComponent<Game::LevelActor>();
        // Spinners get the engine's messages by hand in this world.
        for (int i = 0; i < kSpinners; ++i)
        {
            Ref<Game::Spinner> s = Child(root, "Fan Spin(y_30_60;z_5_10)")->AddComponent<Game::Spinner>();
            s->Awake();
            s->Start();
            s->OnEnable();
        }
        r->m_iTrackMode = 1;
        r->m_iTimelineFrames = 1200;
        r->m_iPlayerMask = 0b101;
        const int32_t kinds[] = {4, 5, 6, 7, 9, 17, 20, 23, 24, 26, 33, 34};
        int32_t id = 1000;
        auto add = [&](int32_t eventId, int32_t kind, int32_t frame) {
            Ref<Game::LevelEvent> e = rt::New<Game::LevelEvent>(eventId, kind, frame, 7);
            r->m_hTimelineEvents->Add(e);
            return e;
        };
        for (int32_t i = 0; i < kEvents; ++i)
        {
            Ref<Game::LevelEvent> e = add(id++, kinds[i % 12], (i * 7) % 1200);
            // Events come with their kind's parameter slots; the two values
            // set here need two.
            while (e->m_aParams->get_Count() < 2)
                e->m_aParams->Add(rt::New<Game::LevelEventParam>());
            e->Param(0)->m_iValue = i % 3 == 1 ? 2 : 0;
            e->Param(0)->m_fValue = 0.5f;
            e->Param(1)->m_iValue = 30;
            if (i % 5 == 0)
                e->m_aTags->Add(rt::New<Game::LevelEventTag>(1 + i % kTriggers, false));
        }
        for (int32_t i = 0; i < kCues; ++i)
        {
            Ref<Game::LevelEvent> cue = add(id++, i % 2 ? 2 : 13, (i * 3) % 1200);
            while (cue->m_aParams->get_Count() < 2)
                cue->m_aParams->Add(rt::New<Game::LevelEventParam>());
            cue->Param(0)->m_iValue = i;
            cue->Param(1)->m_iValue = 20;
            cue->m_hTimedAction->m_bEnabled = i % 2 == 0;
        }
        for (int32_t i = 1; i <= kTriggers; ++i)
            add(i, 16, (i * 3) % 1200);
        for (int32_t i = 0; i < kCheckpoints; ++i)
            add(id++, 14, i * 12);
        // The compilation reads the tunables the front end loads; this world
        // has no tuning prefabs, so a bare record holds the authored defaults.
        Ref<Game::GameTunables> tunables = static_cast<Game::GameTunables*>(rt::NewObject(rt::ClassOf<Game::GameTunables>()));
        tunables->m_ActionBasicsA = tunables->m_ActionBasicsB = 20;
        tunables->m_PreTime = tunables->m_PreTimeFast = 1.0f;
        Game::Services::m_hTunables = tunables;
        r->Setup();
        std::string error;
        Zeruz::Component* animator = AddComponentByName(*static_cast<::GameObject*>(timeline->m_CachedPtr), "Animator", &error);
        Ref<Z::Animator> wrapper = rt::New<Z::Animator>();
        SetCachedPtrOnScriptingWrapper(static_cast<System::Object*>(wrapper.Get()), animator);
        r->m_hTimelineAnimator = wrapper;
        wrapper->set_enabled(true);
        r->m_bPlaying = true;
        Game::GameSessionState::ComputeFrameTimes(1.0f, 1.0f, 1.0f / 60.0f, 0.1f, 1.0f, false);
        runner = r.Get();
        elements = r->m_hElements->get_Length();
        // Kept alive for the process.
        RuntimeGCHandleNew(root.Get(), false);
        RuntimeGCHandleNew(runner, false);
    }
};

LevelWorld& World()
{
    static LevelWorld world;
    return world;
}

// The share of a 16.6 ms frame one iteration takes: elapsed seconds over
// iterations times the frame's seconds.
void Report(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations());
    state.counters["share_of_16.6ms"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrameMs * 1e-3,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LevelRunnerFrame(benchmark::State& state)
{
    Game::LevelRunner* runner = World().runner;
    for (auto _ : state)
    {
        runner->Update();
        runner->LateUpdate();
    }
    Report(state);
}

// The same counts as plain C++: elements with three calls a frame and a
// time test, cues with a window test, actors with five calls.
struct PlainElement
{
    float activation = 0.0f;
    float duration = 0.5f;
    virtual ~PlainElement() = default;
    virtual void Tick(float t, bool) { benchmark::DoNotOptimize(t >= activation && t <= activation + duration); }
    virtual void LateTick(float t, bool) { benchmark::DoNotOptimize(t >= activation); }
    virtual void PostTick(float t, bool) { benchmark::DoNotOptimize(t >= activation); }
};
struct PlainActor
{
    int32_t passes = 0;
    virtual ~PlainActor() = default;
    virtual void Pass(float, float) { ++passes; }
};

void BM_PlainArraysFrame(benchmark::State& state)
{
    const int32_t elementCount = World().elements;
    std::vector<std::unique_ptr<PlainElement>> elements;
    for (int32_t i = 0; i < elementCount; ++i)
    {
        elements.push_back(std::make_unique<PlainElement>());
        elements.back()->activation = static_cast<float>(i % 1200) / 60.0f;
    }
    std::vector<float> cueStarts(kCues), cueWindows(kCues, 0.66f);
    for (int i = 0; i < kCues; ++i)
        cueStarts[static_cast<size_t>(i)] = static_cast<float>((i * 3) % 1200) / 60.0f;
    std::vector<std::unique_ptr<PlainActor>> actors;
    for (int i = 0; i < kActors; ++i)
        actors.push_back(std::make_unique<PlainActor>());
    std::vector<Z::Quaternion> spins(kSpinners, Z::Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    std::vector<Z::Vector3> speeds(kSpinners, Z::Vector3(45.0f, 0.0f, 7.5f));
    const float t = 0.0f, dt = 1.0f / 60.0f;
    for (auto _ : state)
    {
        for (int pass = 0; pass < 2; ++pass)
            for (auto& a : actors)
                a->Pass(dt, t);
        for (auto& e : elements)
            e->Tick(t, false);
        for (int pass = 0; pass < 2; ++pass)
            for (auto& a : actors)
                a->Pass(dt, t);
        for (int i = 0; i < kCues; ++i)
            benchmark::DoNotOptimize(cueStarts[static_cast<size_t>(i)] <= t && t <= cueStarts[static_cast<size_t>(i)] + cueWindows[static_cast<size_t>(i)]);
        for (auto& e : elements)
            e->LateTick(t, false);
        for (auto& a : actors)
            a->Pass(dt, t);
        for (int i = 0; i < kSpinners; ++i)
            spins[static_cast<size_t>(i)] = spins[static_cast<size_t>(i)] * Z::Quaternion::Euler(speeds[static_cast<size_t>(i)] * dt);
        benchmark::DoNotOptimize(spins.data());
        for (auto& e : elements)
            e->PostTick(t, false);
    }
    Report(state);
}

}  // namespace

BENCHMARK(BM_LevelRunnerFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainArraysFrame)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // One item is one frame.
    const double runner = reporter.rates["BM_LevelRunnerFrame"], plain = reporter.rates["BM_PlainArraysFrame"];
    if (runner > 0 && plain > 0)
        std::printf("level runner frame %.4f ms (%.2f %% of 16.6 ms), plain arrays %.4f ms: time ratio %.2f\n", 1e3 / runner,
                    1e5 / runner / kFrameMs, 1e3 / plain, plain / runner);
    benchmark::Shutdown();
    return 0;
}

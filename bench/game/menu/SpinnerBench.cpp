// The spinner list's walk over 1,000 spinners (each turned by the frame's
// delta through the engine's transforms) against a plain C++ loop making
// the same rotations through the same engine transforms, in one run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/game/ScriptWorld.h"
#include "game/menu/Spinner.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace
{
namespace Z = ZeruzEngine;
using Game::Ref;

constexpr int kSpinners = 1000;
constexpr float kFrame = 1.0f / 60.0f;

struct Turned
{
    Z::Transform* transform;
    Z::Vector3 speed;
    // Carried on here from frame to frame, so the loop writes the transform but never reads it
    // back.
    Z::Quaternion rotation;
};

struct SpinnerWorld
{
    Game::SpinnerList* list = nullptr;
    std::vector<Turned> plain;

    SpinnerWorld()
    {
        gamebench::StartScriptWorld();
        list = rt::New<Game::SpinnerList>();
        // The list is held by a plain pointer in native memory, so the handle is what keeps it
        // alive; the objects below get handles for the same reason.
        RuntimeGCHandleNew(list, false);
        for (int i = 0; i < kSpinners; ++i)
        {
            Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Fan Spin(y_30_90;z_-10_10)"));
            RuntimeGCHandleNew(go.Get(), false);
            Ref<Game::Spinner> s = go->AddComponent<Game::Spinner>();
            // The script messages are called by hand in their usual order, and the spinner joins
            // the list after them. Its speed is copied to the twin only once these calls are done.
            s->Awake();
            s->Start();
            s->OnEnable();
            s->SetList(list);
            // The peer turns its own objects at the same speeds.
            Ref<Z::GameObject> twin = rt::New<Z::GameObject>(rt::NewString("Twin"));
            RuntimeGCHandleNew(twin.Get(), false);
            Z::Transform* t = twin->get_transform().Get();
            RuntimeGCHandleNew(t, false);
            plain.push_back({t, s->m_speed, t->get_localRotation()});
        }
    }
};

// Both benchmarks share this world, built on the first call and outside the timed loops.
SpinnerWorld& World()
{
    static SpinnerWorld world;
    return world;
}

void BM_SpinnerListWalk(benchmark::State& state)
{
    SpinnerWorld& w = World();
    for (auto _ : state)
        w.list->TurnAll(kFrame);
    state.SetItemsProcessed(state.iterations() * kSpinners);
}

void BM_PlainRotationLoop(benchmark::State& state)
{
    SpinnerWorld& w = World();
    for (auto _ : state)
    {
        for (Turned& t : w.plain)
        {
            // The speed is in degrees a second, so 60 turns by one degree a frame. Multiplying on
            // the right applies the turn about the object's own axes.
            t.rotation = t.rotation * Z::Quaternion::Euler(t.speed * kFrame);
            t.transform->set_localRotation(t.rotation);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSpinners);
}
}  // namespace

BENCHMARK(BM_SpinnerListWalk);
BENCHMARK(BM_PlainRotationLoop);
BENCHMARK_MAIN();

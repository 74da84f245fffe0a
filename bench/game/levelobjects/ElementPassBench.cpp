// The level elements' early and late passes over 2,000 elements in a frame
// where none fires (every start lies ahead), as the level runner runs them
// over its packed starts, against a plain C++ loop over the same start
// times and pass flags making the same tests, in one run: structs reached
// by pointer, as the elements are, and (beside it) held by value.  Each
// element's own pass calls, made element by element, are measured too.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/game/ScriptWorld.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelElement.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace
{
namespace Z = ZeruzEngine;
using namespace Game;

constexpr int32_t kElements = 2000;

float StartOf(int32_t i)
{
    return 100.0f + 0.01f * static_cast<float>(i);
}

struct World
{
    World() { gamebench::StartScriptWorld(); }
};

void Start()
{
    static World world;
}

Ref<rt::Array<Ref<LevelElement>>> MakeElements(Ref<LevelRunner> runner)
{
    Ref<rt::Array<Ref<LevelElement>>> elements = rt::NewArray<Ref<LevelElement>>(kElements);
    for (int32_t i = 0; i < kElements; ++i)
    {
        Ref<LevelElement> e = rt::New<LevelElement>(runner, false, StartOf(i));
        e->SetMode(i % 35);
        elements->data()[i] = e;
    }
    return elements;
}

// The runner's two passes of a frame, the elements being its own.
void BM_ElementPasses(benchmark::State& state)
{
    Start();
    Ref<Z::GameObject> runnerObject = rt::New<Z::GameObject>(rt::NewString("Runner"));
    Ref<LevelRunner> runner = runnerObject->AddComponent<LevelRunner>();
    runner->m_hElements = MakeElements(runner);
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 0.016666668f;
        runner->StepElements(false, t);
        runner->StepElements(true, t);
        benchmark::DoNotOptimize(runner->m_hElements->data());
        if (t > 50.0f)
            t = 0.0f;
    }
    for (int32_t i = 0; i < kElements; ++i)
        if (runner->m_hElements->data()[i]->GetFireCount() != 0)
            state.SkipWithError("an element fired");
    Z::Object::DestroyImmediate(runnerObject.Get());
}

void BM_ElementStepCalls(benchmark::State& state)
{
    Start();
    Ref<rt::Array<Ref<LevelElement>>> elements = MakeElements(Ref<LevelRunner>());
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 0.016666668f;
        // As the runner steps them: through plain pointers, the array
        // holding no null.
        for (int32_t i = 0; i < kElements; ++i)
            elements->data()[i].Get()->StepEarly(t);
        for (int32_t i = 0; i < kElements; ++i)
            elements->data()[i].Get()->StepLate(false, t);
        benchmark::DoNotOptimize(elements->data());
        if (t > 50.0f)
            t = 0.0f;
    }
}

// The same starts, pass flags and fired flags in plain arrays of structs.
struct PlainElement
{
    float start;
    bool late;
    bool fired;
    int32_t count;
};

void BM_PlainStartLoop(benchmark::State& state)
{
    std::vector<PlainElement*> elements;
    for (int32_t i = 0; i < kElements; ++i)
        elements.push_back(new PlainElement{StartOf(i), static_cast<uint32_t>(i % 35 - 19) < 16u, false, 0});
    auto step = [](PlainElement* e, bool late, float t) {
        if (e->late != late || e->fired || t < e->start)
            return;
        e->fired = true;
        ++e->count;
    };
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 0.016666668f;
        for (PlainElement* e : elements)
            step(e, false, t);
        for (PlainElement* e : elements)
            step(e, true, t);
        benchmark::DoNotOptimize(elements.data());
        if (t > 50.0f)
            t = 0.0f;
    }
    for (PlainElement* e : elements)
        delete e;
}

// The same loop over the structs held by value in one array.
void BM_PlainPackedStartLoop(benchmark::State& state)
{
    std::vector<PlainElement> elements;
    for (int32_t i = 0; i < kElements; ++i)
        elements.push_back(PlainElement{StartOf(i), static_cast<uint32_t>(i % 35 - 19) < 16u, false, 0});
    auto step = [](PlainElement& e, bool late, float t) {
        if (e.late != late || e.fired || t < e.start)
            return;
        e.fired = true;
        ++e.count;
    };
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 0.016666668f;
        for (PlainElement& e : elements)
            step(e, false, t);
        for (PlainElement& e : elements)
            step(e, true, t);
        benchmark::DoNotOptimize(elements.data());
        if (t > 50.0f)
            t = 0.0f;
    }
}
}  // namespace

BENCHMARK(BM_ElementPasses);
BENCHMARK(BM_ElementStepCalls);
BENCHMARK(BM_PlainStartLoop);
BENCHMARK(BM_PlainPackedStartLoop);
BENCHMARK_MAIN();

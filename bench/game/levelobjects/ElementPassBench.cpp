// The level elements' early and late passes over 2,000 elements in a frame
// where none fires (every start lies ahead), against a plain C++ loop over
// the same start times and pass flags making the same tests, in one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/game/ScriptWorld.h"
#include "game/levelobjects/LevelElement.h"

namespace
{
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

void BM_ElementPasses(benchmark::State& state)
{
    Start();
    Ref<rt::Array<Ref<LevelElement>>> elements = rt::NewArray<Ref<LevelElement>>(kElements);
    for (int32_t i = 0; i < kElements; ++i)
    {
        Ref<LevelElement> e = rt::New<LevelElement>(Ref<LevelRunner>(), false, StartOf(i));
        e->SetMode(i % 35);
        elements->data()[i] = e;
    }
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
}  // namespace

BENCHMARK(BM_ElementPasses);
BENCHMARK(BM_PlainStartLoop);
BENCHMARK_MAIN();

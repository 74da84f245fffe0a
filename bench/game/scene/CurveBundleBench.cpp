// A vector curve bundle's evaluation against the same three engine curves
// evaluated one by one: the bundle should add next to nothing.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRuntime.h"
#include "game/scene/Curves.h"
#include "platform/managed/ManagedRuntime.h"

namespace
{
namespace Z = ZeruzEngine;
using Game::List;
using Game::Ref;

using zeruz_bench::StartRuntime;

// A path of 32 points a tenth of a second apart.
Ref<Game::CurveXYZ> Path()
{
    StartRuntime();
    Ref<List<Z::Vector3>> points = rt::New<List<Z::Vector3>>();
    for (int i = 0; i < 32; ++i)
        points->Add(Z::Vector3(float(i), float(i % 5), float(i * i) * 0.01f));
    Ref<Game::CurveXYZ> c = rt::New<Game::CurveXYZ>();
    c->BuildFromPoints(points, 0.1f);
    return c;
}

void BM_CurveXYZEvaluate(benchmark::State& state)
{
    Ref<Game::CurveXYZ> c = Path();
    float t = 0.0f;
    Z::Vector3 v;
    for (auto _ : state)
    {
        c->EvaluateInto(t, &v);
        benchmark::DoNotOptimize(v);
        t = t < 3.0f ? t + 0.013f : 0.0f;
    }
}

void BM_ThreeEngineCurves(benchmark::State& state)
{
    Ref<Game::CurveXYZ> c = Path();
    Z::AnimationCurve* x = c->m_hX.Get();
    Z::AnimationCurve* y = c->m_hY.Get();
    Z::AnimationCurve* z = c->m_hZ.Get();
    float t = 0.0f;
    for (auto _ : state)
    {
        Z::Vector3 v(x->Evaluate(t), y->Evaluate(t), z->Evaluate(t));
        benchmark::DoNotOptimize(v);
        t = t < 3.0f ? t + 0.013f : 0.0f;
    }
}
}  // namespace

BENCHMARK(BM_CurveXYZEvaluate);
BENCHMARK(BM_ThreeEngineCurves);
BENCHMARK_MAIN();

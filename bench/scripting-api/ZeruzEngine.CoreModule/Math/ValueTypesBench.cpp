// Hot operations of the scripting API's value types beside the engine's own
// math kernels (Runtime/Math) doing the same work, measured in the same run:
// the pairs show what the managed rules (thresholds, evaluation order) and
// the internal-call hop cost.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Math/AnimationCurveEvaluate.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Math/Vector3.h"
#include "bench/support/BenchRuntime.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"

namespace
{
// Each operation is timed in an Api and an Engine form over the same numbers, held once in each
// side's own types. Vector and quaternion benchmarks sweep the whole shared data set in one
// iteration and count its elements or neighbouring pairs as items. Curve benchmarks instead take
// one sample per iteration while time moves forward. Work that goes through the managed runtime
// starts it before its loop, so start-up is not timed.
constexpr int kCount = 1024;

// Index i holds the same value in v and vf, and in q and qf. The fixed seed repeats the data from
// run to run, so results can be compared.
struct Data
{
    std::vector<ZeruzEngine::Vector3> v;
    std::vector<Vector3f> vf;
    std::vector<ZeruzEngine::Quaternion> q;
    std::vector<Quaternionf> qf;
    Data()
    {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (int i = 0; i < kCount; ++i)
        {
            float x = u(rng), y = u(rng), z = u(rng);
            v.emplace_back(x, y, z);
            vf.emplace_back(x, y, z);
            // Normalized once and then copied to both sides, so the two quaternions are equal bit
            // for bit and have unit length, as the rotation formulas expect.
            Quaternionf n = Normalize(Quaternionf(u(rng), u(rng), u(rng), u(rng)));
            q.emplace_back(n.x, n.y, n.z, n.w);
            qf.push_back(n);
        }
    }
};
const Data& D()
{
    // Built on the first call and shared by all benchmarks after that. Each one calls D() before
    // its loop, which keeps the construction out of the measured time.
    static Data d;
    return d;
}

using zeruz_bench::StartRuntime;

// --- Vector3 ----------------------------------------------------------------------

void BM_Vector3_Normalize_Api(benchmark::State& state)
{
    const Data& d = D();
    for (auto _ : state)
        for (const ZeruzEngine::Vector3& v : d.v)
            benchmark::DoNotOptimize(ZeruzEngine::Vector3::Normalize(v));
    // One iteration handles all 1,024 vectors, so the item rate is per operation while the printed
    // time is per sweep.
    state.SetItemsProcessed(state.iterations() * kCount);
}
void BM_Vector3_Normalize_Engine(benchmark::State& state)
{
    const Data& d = D();
    for (auto _ : state)
        for (const Vector3f& v : d.vf)
            benchmark::DoNotOptimize(Normalize(v));
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Vector3_CrossDot_Api(benchmark::State& state)
{
    const Data& d = D();
    // Works on neighbours, so the loop stops one short: 1,024 vectors give 1,023 pairs, the number
    // used in the item count below.
    for (auto _ : state)
        for (int i = 0; i + 1 < kCount; ++i)
            benchmark::DoNotOptimize(ZeruzEngine::Vector3::Dot(ZeruzEngine::Vector3::Cross(d.v[i], d.v[i + 1]), d.v[i]));
    state.SetItemsProcessed(state.iterations() * (kCount - 1));
}
// The same triple product as the Api form, with the operands in the same order, so that only the
// implementation differs.
void BM_Vector3_CrossDot_Engine(benchmark::State& state)
{
    const Data& d = D();
    for (auto _ : state)
        for (int i = 0; i + 1 < kCount; ++i)
            benchmark::DoNotOptimize(Dot(Cross(d.vf[i], d.vf[i + 1]), d.vf[i]));
    state.SetItemsProcessed(state.iterations() * (kCount - 1));
}

void BM_Vector3_Distance_Api(benchmark::State& state)
{
    const Data& d = D();
    for (auto _ : state)
        for (int i = 0; i + 1 < kCount; ++i)
            benchmark::DoNotOptimize(ZeruzEngine::Vector3::Distance(d.v[i], d.v[i + 1]));
    state.SetItemsProcessed(state.iterations() * (kCount - 1));
}
void BM_Vector3_Distance_Engine(benchmark::State& state)
{
    const Data& d = D();
    // The engine side spells the distance out as a subtraction and a length.
    for (auto _ : state)
        for (int i = 0; i + 1 < kCount; ++i)
            benchmark::DoNotOptimize(Magnitude(d.vf[i] - d.vf[i + 1]));
    state.SetItemsProcessed(state.iterations() * (kCount - 1));
}

// --- Quaternion -------------------------------------------------------------------

void BM_Quaternion_Multiply_Api(benchmark::State& state)
{
    const Data& d = D();
    // Each product takes two inputs from the data set and never the previous result, so rounding
    // error cannot build up and the values stay near unit length.
    for (auto _ : state)
        for (int i = 0; i + 1 < kCount; ++i)
            benchmark::DoNotOptimize(d.q[i] * d.q[i + 1]);
    state.SetItemsProcessed(state.iterations() * (kCount - 1));
}
void BM_Quaternion_Multiply_Engine(benchmark::State& state)
{
    const Data& d = D();
    for (auto _ : state)
        for (int i = 0; i + 1 < kCount; ++i)
            benchmark::DoNotOptimize(d.qf[i] * d.qf[i + 1]);
    state.SetItemsProcessed(state.iterations() * (kCount - 1));
}

void BM_Quaternion_RotateVector_Api(benchmark::State& state)
{
    const Data& d = D();
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i)
            benchmark::DoNotOptimize(d.q[i] * d.v[i]);
    state.SetItemsProcessed(state.iterations() * kCount);
}
// Engine baseline: the rotation matrix of q, then the matrix product.
void BM_Quaternion_RotateVector_Engine(benchmark::State& state)
{
    const Data& d = D();
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i)
        {
            // The matrix is rebuilt for every vector, so the conversion is part of each item's
            // cost. Keeping one matrix for many vectors would measure something else, as each
            // vector has its own quaternion here.
            Matrix3x3f m;
            QuaternionToMatrix(d.qf[i], m);
            benchmark::DoNotOptimize(m.MultiplyVector3(d.vf[i]));
        }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Quaternion_Euler_Api(benchmark::State& state)
{
    // Comes before the loop because this call needs the managed runtime; the vector benchmarks
    // above do without it.
    StartRuntime();
    const Data& d = D();
    for (auto _ : state)
        for (const ZeruzEngine::Vector3& v : d.v)
            benchmark::DoNotOptimize(ZeruzEngine::Quaternion::Euler(v * 90.0f));
    state.SetItemsProcessed(state.iterations() * kCount);
}
void BM_Quaternion_Euler_Engine(benchmark::State& state)
{
    const Data& d = D();
    for (auto _ : state)
        for (const Vector3f& v : d.vf)
            benchmark::DoNotOptimize(EulerToQuaternion(v * (90.0f * 0.0174532924f), kRotationOrderZXY));
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Quaternion_Slerp_Api(benchmark::State& state)
{
    StartRuntime();
    const Data& d = D();
    for (auto _ : state)
        for (int i = 0; i + 1 < kCount; ++i)
            benchmark::DoNotOptimize(ZeruzEngine::Quaternion::Slerp(d.q[i], d.q[i + 1], 0.3f));
    state.SetItemsProcessed(state.iterations() * (kCount - 1));
}
void BM_Quaternion_Slerp_Engine(benchmark::State& state)
{
    const Data& d = D();
    for (auto _ : state)
        for (int i = 0; i + 1 < kCount; ++i)
            benchmark::DoNotOptimize(QuaternionSlerp(d.qf[i], d.qf[i + 1], 0.3f));
    state.SetItemsProcessed(state.iterations() * (kCount - 1));
}

// --- curves -----------------------------------------------------------------------

std::vector<Keyframe> CurveKeys()
{
    // Sixteen keys at times 0 to 15, one unit apart, with random values and slopes from a fixed
    // seed. The last time, 15, is also the wrap limit in the three benchmarks below, so changing
    // the number of keys means changing that limit.
    std::vector<Keyframe> keys;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 16; ++i)
    {
        Keyframe k(static_cast<float>(i), u(rng));
        k.inSlope = u(rng);
        k.outSlope = u(rng);
        keys.push_back(k);
    }
    return keys;
}

// Frame-by-frame sampling: times advance slowly, mostly inside one segment.
void BM_Curve_Evaluate_Api(benchmark::State& state)
{
    StartRuntime();
    std::vector<Keyframe> keys = CurveKeys();
    rt::Ref<rt::Array<ZeruzEngine::Keyframe>> managed = rt::NewArray<ZeruzEngine::Keyframe>(static_cast<int64_t>(keys.size()));
    // A raw byte copy, so the managed and the engine key types must have the same size and field
    // layout. The array was created with keys.size() elements, which is exactly what the copy
    // fills.
    std::memcpy(static_cast<void*>(managed->data()), keys.data(), keys.size() * sizeof(Keyframe));
    rt::Ref<ZeruzEngine::AnimationCurve> curve = rt::New<ZeruzEngine::AnimationCurve>(managed);
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve->Evaluate(t));
        // Steps of a sixtieth put about 60 samples in each one-unit segment, and a full pass over
        // the curve takes about 900 iterations before t returns to 0. The jump back is the one
        // large step in time.
        t += 1.0f / 60.0f;
        if (t > 15.0f)
            t = 0.0f;
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_Curve_Evaluate_EngineCached(benchmark::State& state)
{
    std::vector<Keyframe> keys = CurveKeys();
    // One curve object lives through the whole loop, so whatever the evaluator caches in it
    // carries over from one sample to the next.
    AnimationCurve curve;
    curve.Assign(keys.data(), keys.size());
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(EvaluateCurve(curve, t));
        t += 1.0f / 60.0f;
        if (t > 15.0f)
            t = 0.0f;
    }
    state.SetItemsProcessed(state.iterations());
}
// Baseline: the plain Hermite segment with a fresh key search every call.
void BM_Curve_Evaluate_EngineUncached(benchmark::State& state)
{
    std::vector<Keyframe> keys = CurveKeys();
    AnimationCurve curve;
    curve.Assign(keys.data(), keys.size());
    float t = 0.0f;
    for (auto _ : state)
    {
        // Keys and sample times are the same as in the cached benchmark, so the gap between the
        // two results comes from the evaluator alone.
        benchmark::DoNotOptimize(EvaluateCurveWithoutCache(curve, t));
        t += 1.0f / 60.0f;
        if (t > 15.0f)
            t = 0.0f;
    }
    state.SetItemsProcessed(state.iterations());
}
}  // namespace

// Registration order is also print order, so each Api row stands directly above its Engine row. No
// ratio is computed here; it is read off the neighbouring rows.
BENCHMARK(BM_Vector3_Normalize_Api);
BENCHMARK(BM_Vector3_Normalize_Engine);
BENCHMARK(BM_Vector3_CrossDot_Api);
BENCHMARK(BM_Vector3_CrossDot_Engine);
BENCHMARK(BM_Vector3_Distance_Api);
BENCHMARK(BM_Vector3_Distance_Engine);
BENCHMARK(BM_Quaternion_Multiply_Api);
BENCHMARK(BM_Quaternion_Multiply_Engine);
BENCHMARK(BM_Quaternion_RotateVector_Api);
BENCHMARK(BM_Quaternion_RotateVector_Engine);
BENCHMARK(BM_Quaternion_Euler_Api);
BENCHMARK(BM_Quaternion_Euler_Engine);
BENCHMARK(BM_Quaternion_Slerp_Api);
BENCHMARK(BM_Quaternion_Slerp_Engine);
BENCHMARK(BM_Curve_Evaluate_Api);
BENCHMARK(BM_Curve_Evaluate_EngineCached);
BENCHMARK(BM_Curve_Evaluate_EngineUncached);
BENCHMARK_MAIN();

// The runtime build of a long generic clip (100 float curves of unevenly
// spaced keys, sparse enough that every curve is streamed) at 100,000 and
// 1,000,000 keys, against a plain stable sort of the same keys by time (the
// least a streamed build must do), measured in the same run.  Time per key
// is printed for both sizes: a build linear in its keys keeps it level, or
// grows no faster than the sort's own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "bench/support/BenchRateReporter.h"

namespace
{
constexpr int kCurves = 100;

struct ClipBuildBenchWorld
{
    ClipBuildBenchWorld()
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterAnimationClipClass();
        InitializeObjectModel();
        BuildMuscleBindingTable();
    }
};

void StartClipBuildBenchWorld()
{
    static ClipBuildBenchWorld s_World;
}

// kCurves curves sharing the key count, keys 0.2 to 0.6 s apart: sparse
// enough that sampling them densely would cost more than streaming them.
std::vector<AnimationCurve> ClipBuildBenchCurves(int64_t keys)
{
    std::mt19937 rng{uint32_t(keys)};
    std::uniform_real_distribution<float> v(-1.0f, 1.0f);
    std::vector<AnimationCurve> curves(kCurves);
    for (AnimationCurve& c : curves)
    {
        std::vector<Keyframe> k;
        float t = 0.0f;
        for (int64_t i = 0; i < keys / kCurves; ++i)
        {
            Keyframe key(t, v(rng));
            key.inSlope = v(rng);
            key.outSlope = v(rng);
            k.push_back(key);
            t += (2.0f + v(rng)) / 5.0f;
        }
        c.Assign(k.data(), k.size());
    }
    return curves;
}

void BM_ClipBuild(benchmark::State& state)
{
    StartClipBuildBenchWorld();
    const std::vector<AnimationCurve> curves = ClipBuildBenchCurves(state.range(0));
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    for (int i = 0; i < kCurves; ++i)
        clip->AddFloatCurve(curves[size_t(i)], core::string(("Prop" + std::to_string(i)).c_str()), TypeOf<NamedObject>(), "m_Value");
    for (auto _ : state)
    {
        clip->BuildRuntimeClip();
        benchmark::DoNotOptimize(clip->GetRuntimeConstantSize());
    }
    if (clip->GetRuntimeConstant() == nullptr || clip->GetRuntimeConstant()->m_Clip->m_StreamedClip.curveCount != uint32_t(kCurves))
        state.SkipWithError("the clip did not build into streamed curves");
    DestroySingleObject(clip);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// The peer: the same keys as (time, curve, value) records, stable-sorted by
// time and curve.
void BM_KeySortPeer(benchmark::State& state)
{
    const std::vector<AnimationCurve> curves = ClipBuildBenchCurves(state.range(0));
    struct Key
    {
        float time;
        int curve;
        float value[4];
    };
    std::vector<Key> source;
    for (int i = 0; i < kCurves; ++i)
        for (int k = 0; k < curves[size_t(i)].GetKeyCount(); ++k)
            source.push_back(Key{curves[size_t(i)].GetKey(k).time, i, {curves[size_t(i)].GetKey(k).value, 0, 0, 0}});
    for (auto _ : state)
    {
        std::vector<Key> keys = source;
        std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time != b.time ? a.time < b.time : a.curve < b.curve; });
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_ClipBuild)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeySortPeer)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double build[2] = {}, peer[2] = {};
    int size = 0;
    for (const char* keys : {"100000", "1000000"})
    {
        const double b = reporter.rates[std::string("BM_ClipBuild/") + keys];
        const double p = reporter.rates[std::string("BM_KeySortPeer/") + keys];
        if (b > 0 && p > 0)
        {
            build[size] = 1e9 / b;
            peer[size] = 1e9 / p;
            std::printf("%s keys: build %.1f ns per key, sort peer %.1f ns per key, build / peer %.2f\n", keys, build[size], peer[size],
                build[size] / peer[size]);
        }
        ++size;
    }
    if (build[0] > 0 && build[1] > 0)
        std::printf("Time per key from 100,000 to 1,000,000 keys: build x%.2f, sort peer x%.2f (linear: about 1; quadratic: 10)\n",
            build[1] / build[0], peer[1] / peer[0]);
    benchmark::Shutdown();
    return 0;
}

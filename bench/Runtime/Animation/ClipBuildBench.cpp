// The runtime build of a long generic clip (100 float curves of unevenly
// spaced keys, so every curve is streamed) at 100,000 and 1,000,000 keys,
// against a plain stable sort of the same keys by time (the least a streamed
// build must do), measured in the same run.  Time per key is printed for
// both sizes: a build linear in its keys keeps it level.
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

// kCurves curves sharing the key count, keys 1/60 to 1/20 s apart.
std::vector<AnimationCurve> ClipBuildBenchCurves(int64_t keys)
{
    std::mt19937 rng(uint32_t(keys));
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
            t += (2.0f + v(rng)) / 60.0f;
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
        clip->AddFloatCurve(curves[size_t(i)], "Prop" + std::to_string(i), TypeOf<NamedObject>(), "m_Value");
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
    double perKey[2] = {};
    int size = 0;
    for (const char* keys : {"100000", "1000000"})
    {
        const double build = reporter.rates[std::string("BM_ClipBuild/") + keys];
        const double peer = reporter.rates[std::string("BM_KeySortPeer/") + keys];
        if (build > 0 && peer > 0)
        {
            perKey[size] = 1e9 / build;
            std::printf("%s keys: build %.1f ns per key, sort peer %.1f ns per key, build / peer %.2f\n", keys, 1e9 / build, 1e9 / peer,
                peer / build);
        }
        ++size;
    }
    if (perKey[0] > 0 && perKey[1] > 0)
        std::printf("Time per key at 1,000,000 over 100,000 keys: %.2f (linear: about 1, the sort's log factor allows up to 1.3)\n",
            perKey[1] / perKey[0]);
    benchmark::Shutdown();
    return 0;
}

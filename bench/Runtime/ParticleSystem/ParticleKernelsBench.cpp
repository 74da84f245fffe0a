// The four-wide particle kernels against their one-particle twins, over the
// same particles in one run: the five curve kinds, the direct gradient
// evaluation, the optimised-table colour kernels and the random streams.
// Prints the compiler and, per kernel, the particles-per-second ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/ParticleCurveKernels.h"
#include "Runtime/ParticleSystem/ParticleGradientKernels.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

#include "bench/Runtime/ParticleSystem/ParticleBenchSupport.h"
namespace
{
// Each benchmark template is built twice, once calling the four-wide kernel and once its
// one-particle twin, over a single shared set of ages, seeds and output arrays. Curves, gradients
// and tables are prepared before the timed loop, so only evaluation is measured. The benchmark's
// argument picks the case and becomes part of its name, and main rebuilds those names from a table
// to pair the rates. The particle count must remain a multiple of four, because one loop steps by
// four with no remainder pass.
constexpr size_t kParticles = 4096;

Keyframe BenchKey(float t, float v, float in, float out)
{
    Keyframe k(t, v);
    k.inSlope = in;
    k.outSlope = out;
    return k;
}

// Ages run from 0 to 100 percent and seeds use the generator's full 32 bits. The out and colors
// arrays are overwritten by whichever benchmark is running.
struct BenchParticles
{
    std::vector<float> agePercent;
    std::vector<uint32_t> seeds;
    std::vector<float> out;
    std::vector<ColorRGBA32> colors;
    BenchParticles() : agePercent(kParticles), seeds(kParticles), out(kParticles), colors(kParticles)
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> age(0.0f, 100.0f);
        for (size_t i = 0; i < kParticles; ++i)
        {
            agePercent[i] = age(rng);
            seeds[i] = rng();
            colors[i] = ColorRGBA32(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 255);
        }
    }
};

BenchParticles& Particles()
{
    static BenchParticles p;
    return p;
}

// The index is the numeric value of ParticleCurveKind, which BM_CurveKind also passes to the
// kernel, so the order of this array must match that enum. The curves are built on the first call;
// the plain flag is enough because no benchmark here is registered with several threads.
MinMaxCurve& KindCurve(int kind)
{
    static MinMaxCurve curves[5] = {MinMaxCurve(kMemDefault), MinMaxCurve(kMemDefault), MinMaxCurve(kMemDefault), MinMaxCurve(kMemDefault),
                                    MinMaxCurve(kMemDefault)};
    static bool made = false;
    if (!made)
    {
        made = true;
        // Constants from -1 to 3: Reset sets the upper one and SetMinScalar the lower.
        curves[0].Reset(kMinMaxCurveTwoConstants, 3.0f);
        curves[0].SetMinScalar(-1.0f);
        curves[1].Reset(kMinMaxCurveConstant, 2.0f);
        const Keyframe three[3] = {BenchKey(0, 0, 0, 2), BenchKey(0.4f, 1, 0.5f, 0.5f), BenchKey(1, 0.2f, -1, 0)};
        curves[2].Reset(kMinMaxCurveTwoCurves, 1.5f);
        curves[2].EditMaxCurve().Assign(three, 3);
        // The build reads the keys, so it has to come after Assign; its result goes straight to
        // SetOptimized.
        curves[2].SetOptimized(curves[2].BuildCurves());
        curves[3].Reset(kMinMaxCurveCurve, 1.5f);
        curves[3].EditMaxCurve().Assign(three, 3);
        curves[3].SetOptimized(curves[3].BuildCurves());
        // Four keys instead of three set this curve apart from curve 2, which has the same mode
        // and the same 1.5 scalar; main prints it as the generic case.
        const Keyframe four[4] = {BenchKey(0, 0, 0, 2), BenchKey(0.3f, 1, 0, 0), BenchKey(0.6f, 0.5f, 0, 0), BenchKey(1, 0.2f, -1, 0)};
        curves[4].Reset(kMinMaxCurveTwoCurves, 1.5f);
        curves[4].EditMaxCurve().Assign(four, 4);
        curves[4].SetOptimized(curves[4].BuildCurves());
    }
    return curves[kind];
}

template<bool Four>
void BM_CurveKind(benchmark::State& state)
{
    BenchParticles& p = Particles();
    const ParticleCurveKind kind = static_cast<ParticleCurveKind>(state.range(0));
    const MinMaxCurve& curve = KindCurve(kind);
    const ParticleCurveInput in{p.agePercent.data(), p.seeds.data(), ParticleStream::kVelocitySpeedModifier};
    for (auto _ : state)
    {
        // Four is a compile-time constant, so the choice of kernel can be settled when the
        // template is compiled and need not cost a branch per iteration.
        if (Four)
            EvaluateCurveOverParticles4(curve, kind, in, p.out.data(), 0, kParticles);
        else
            EvaluateCurveOverParticles1(curve, kind, in, p.out.data(), 0, kParticles);
        benchmark::DoNotOptimize(p.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

template<bool Four>
void BM_Random(benchmark::State& state)
{
    BenchParticles& p = Particles();
    for (auto _ : state)
    {
        if (Four)
            ParticleRandomFill4(p.seeds.data(), ParticleStream::kNoiseStrength, p.out.data(), 0, kParticles);
        else
            ParticleRandomFill1(p.seeds.data(), ParticleStream::kNoiseStrength, p.out.data(), 0, kParticles);
        benchmark::DoNotOptimize(p.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

// Colour keys and alpha keys have separate times and counts but share m_Keys. Both sets start at 0
// and end at 65535, the full range of the 16-bit times, and both ascend.
Gradient BenchGradient(int mode)
{
    Gradient g;
    g.m_Mode = mode;
    g.m_NumColorKeys = 5;
    g.m_NumAlphaKeys = 4;
    const uint16_t ct[5] = {0, 9000, 30000, 47000, 65535};
    const uint16_t at[4] = {0, 20000, 52000, 65535};
    for (int k = 0; k < 5; ++k)
    {
        g.m_ColorTimes[k] = ct[k];
        g.m_Keys[k] = ColorRGBAf(k * 0.2f, 1.0f - k * 0.2f, (k % 2) * 0.7f, 1.0f);
    }
    for (int k = 0; k < 4; ++k)
    {
        g.m_AlphaTimes[k] = at[k];
        // Runs after the colour loop because that loop writes whole keys with alpha 1. The alphas
        // become 1, 0.7, 0.4 and 0.1; the fifth key keeps its 1 but lies beyond the four alpha
        // keys counted.
        g.m_Keys[k].a = 1.0f - k * 0.3f;
    }
    return g;
}

// range(0): the gradient state (1 one gradient, 3 two gradients).
MinMaxGradient& BenchMinMaxGradient(int state)
{
    static MinMaxGradient one(kMemDefault), two(kMemDefault);
    static bool made = false;
    if (!made)
    {
        made = true;
        one.Reset(kMinMaxGradientGradient);
        one.EditMaxGradient() = BenchGradient(kGradientModeBlend);
        two.Reset(kMinMaxGradientTwoGradients);
        two.EditMaxGradient() = BenchGradient(kGradientModeBlend);
        two.EditMinGradient() = BenchGradient(kGradientModeBlend);
        // Makes the lower gradient differ from the upper one: key 2 goes from (0.4, 0.6, 0, 0.4)
        // to (0.9, 0.1, 0.4, 0.5). With equal gradients, blending between them would give the same
        // colour whatever the random number.
        two.EditMinGradient().m_Keys[2] = ColorRGBAf(0.9f, 0.1f, 0.4f, 0.5f);
    }
    return state == 1 ? one : two;
}

template<bool Four>
void BM_EvaluateMinMaxGradient(benchmark::State& state)
{
    BenchParticles& p = Particles();
    const MinMaxGradient& g = BenchMinMaxGradient(int(state.range(0)));
    // Times and random numbers are worked out beforehand, so the timed loop holds neither the
    // percent conversion nor the hashing of seeds. An age of 25 becomes a time of 0.25.
    std::vector<float> times(kParticles), randoms(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
    {
        times[i] = p.agePercent[i] * 0.01f;
        randoms[i] = ParticleRandom01(p.seeds[i], ParticleStream::kColorOverLifetime);
    }
    for (auto _ : state)
    {
        // Each call takes four times and four randoms and writes four colours, so 4096 particles
        // need 1024 calls and the last one ends exactly at the end of the arrays.
        if (Four)
            for (size_t i = 0; i < kParticles; i += 4)
                EvaluateMinMaxGradient4<false, false>(g, &times[i], &randoms[i], &p.colors[i]);
        else
            for (size_t i = 0; i < kParticles; ++i)
                p.colors[i] = EvaluateMinMaxGradient1<false, false>(g, times[i], randoms[i]);
        benchmark::DoNotOptimize(p.colors.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

// range(0): the colour kernel kind over optimised tables.
template<bool Four>
void BM_ColorKernel(benchmark::State& state)
{
    BenchParticles& p = Particles();
    const ColorKernelKind kind = static_cast<ColorKernelKind>(state.range(0));
    // The single-gradient kernel gets the one-gradient object; any other kind gets the pair.
    const MinMaxGradient& g = BenchMinMaxGradient(kind == kColorKernelMaxBlend ? 1 : 3);
    OptimizedGradient tables[2];
    g.BuildOptimized(tables);
    const ParticleColorInput in{p.agePercent.data(), p.seeds.data(), kParticles};
    for (auto _ : state)
    {
        if (Four)
            ColorModule::UpdateKernel(kind, g, tables, in, p.colors.data());
        else
            ColorModule::UpdateKernel1(kind, g, tables, in, p.colors.data());
        benchmark::DoNotOptimize(p.colors.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

void ApplyRepetitions(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
}
}  // namespace

BENCHMARK(BM_CurveKind<true>)->DenseRange(0, 4)->Apply(ApplyRepetitions);
BENCHMARK(BM_CurveKind<false>)->DenseRange(0, 4)->Apply(ApplyRepetitions);
// The body ignores this argument. It is there to give the name a "/0" suffix, which main's table
// expects for every row.
BENCHMARK(BM_Random<true>)->Arg(0)->Apply(ApplyRepetitions);
BENCHMARK(BM_Random<false>)->Arg(0)->Apply(ApplyRepetitions);
// The arguments are the states BenchMinMaxGradient understands: 1 for one gradient, 3 for two.
BENCHMARK(BM_EvaluateMinMaxGradient<true>)->Arg(1)->Arg(3)->Apply(ApplyRepetitions);
BENCHMARK(BM_EvaluateMinMaxGradient<false>)->Arg(1)->Arg(3)->Apply(ApplyRepetitions);
// The enum values end up in the benchmark names, and main looks for them as "0" and "2".
// Renumbering the enum means changing those two rows as well.
BENCHMARK(BM_ColorKernel<true>)->Arg(kColorKernelMaxBlend)->Arg(kColorKernelPairBlendBlend)->Apply(ApplyRepetitions);
BENCHMARK(BM_ColorKernel<false>)->Arg(kColorKernelMaxBlend)->Arg(kColorKernelPairBlendBlend)->Apply(ApplyRepetitions);

int main(int argc, char** argv)
{
    std::printf("compiler: %s %s\n",
#if defined(__clang__)
                "clang",
#else
                "g++",
#endif
                __VERSION__);
    benchmark::Initialize(&argc, argv);
    particlebench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A row's label, its two benchmark names and the argument they share. The strings must match
    // the registered names exactly, template argument included.
    struct Line
    {
        const char* name;
        const char* four;
        const char* one;
        const char* arg;
    } lines[] = {
        {"curve: two constants", "BM_CurveKind<true>", "BM_CurveKind<false>", "0"},
        {"curve: constant", "BM_CurveKind<true>", "BM_CurveKind<false>", "1"},
        {"curve: two curves, optimised", "BM_CurveKind<true>", "BM_CurveKind<false>", "2"},
        {"curve: curve, optimised", "BM_CurveKind<true>", "BM_CurveKind<false>", "3"},
        {"curve: generic (one editable-curve evaluation per particle)", "BM_CurveKind<true>", "BM_CurveKind<false>", "4"},
        {"ParticleRandom", "BM_Random<true>", "BM_Random<false>", "0"},
        {"EvaluateMinMaxGradient4, one gradient", "BM_EvaluateMinMaxGradient<true>", "BM_EvaluateMinMaxGradient<false>", "1"},
        {"EvaluateMinMaxGradient4, two gradients", "BM_EvaluateMinMaxGradient<true>", "BM_EvaluateMinMaxGradient<false>", "3"},
        {"optimised table, colour kernel max blend", "BM_ColorKernel<true>", "BM_ColorKernel<false>", "0"},
        {"optimised table pair, colour kernel blend/blend", "BM_ColorKernel<true>", "BM_ColorKernel<false>", "2"},
    };
    for (const Line& l : lines)
    {
        // Joins name and argument, for example "BM_CurveKind<true>/2".
        const double four = reporter.rates[std::string(l.four) + "/" + l.arg];
        const double one = reporter.rates[std::string(l.one) + "/" + l.arg];
        // Skips a row when either side has no rate, for instance after a command-line filter, and
        // so avoids dividing by zero.
        if (four <= 0 || one <= 0)
            continue;
        std::printf("%-62s %8.1f M/s vs twin %8.1f M/s: %.2fx\n", l.name, four / 1e6, one / 1e6, four / one);
    }
    benchmark::Shutdown();
    return 0;
}

// The texture-sheet sheet positions of 100,000 particles, four lanes against
// the one-lane twin, in the lifetime mode (optimised curve over two-constant
// start frames, random row), the speed mode and the FPS mode.  Prints the
// ratios measured in this run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "bench/support/BenchRateReporter.h"

namespace
{
constexpr size_t kParticles = 100000;

// Holds the module settings, the particles and the output buffer for one template variant. The
// seed is fixed, so the four-lane and one-lane variants start from equal data.
struct SheetBench
{
    UVModule module{kMemDefault};
    ParticleSystemParticles ps{kMemDefault};
    // Update receives a bare pointer with no length, so the buffer must hold one float per
    // particle. The parentheses matter: braces around kParticles would make a vector with a single
    // element.
    std::vector<float> out = std::vector<float>(kParticles);

    SheetBench()
    {
        module.enabled = true;
        module.tilesX = 4;
        module.tilesY = 4;
        module.animationType = UVModule::kSingleRow;
        module.cycles = 2.0f;
        module.startFrame.Reset(kMinMaxCurveTwoConstants, 0.5f);
        // Velocity components lie between -3 and 3, so speeds reach about 5.2 and a few particles
        // fall beyond an upper bound of 5.
        module.speedRange.y = 5.0f;
        ps.Reserve(kParticles);
        ps.Resize(kParticles);
        std::mt19937 random(9);
        std::uniform_real_distribution<float> value(-3.0f, 3.0f), age(0.0f, 100.0f);
        for (size_t i = 0; i < kParticles; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                ps.velocity[a][i] = value(random);
                ps.animatedVelocity[a][i] = 0.0f;
            }
            ps.agePercent[i] = age(random);
            ps.invStartLifetime[i] = 0.5f;
            ps.randomSeed[i] = random();
        }
    }
};

// range(0): the time mode.
template<bool Four>
void BM_SheetPositions(benchmark::State& state)
{
    // Shared by the three time modes of this variant; timeMode is the one module setting that
    // changes between them, and it is set before timing starts.
    static SheetBench bench;
    bench.module.timeMode = int32_t(state.range(0));
    for (auto _ : state)
    {
        // The last argument selects the one-lane twin, so it is the negation of Four.
        bench.module.Update(bench.ps, bench.out.data(), !Four);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
}  // namespace

// Arguments 0, 1 and 2 are the time modes, in the order of the names table in main.
BENCHMARK(BM_SheetPositions<true>)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SheetPositions<false>)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* const names[3] = {"lifetime", "speed", "FPS"};
    for (int mode = 0; mode < 3; ++mode)
    {
        // The suffix repeats the registration: mode 1 gives /1/repeats:5_median. A different
        // repetition count there needs the same change here, or no line is printed.
        const std::string arg = "/" + std::to_string(mode) + "/repeats:5_median";
        const auto four = reporter.rates.find("BM_SheetPositions<true>" + arg), one = reporter.rates.find("BM_SheetPositions<false>" + arg);
        // The twin's rate is the divisor, so it has to be above zero. Rates are in particles per
        // second, which makes four lanes over twin the speed-up.
        if (four != reporter.rates.end() && one != reporter.rates.end() && one->second > 0.0)
            std::printf("sheet positions, %s mode: four lanes %.1f M/s, twin %.1f M/s: %.2fx\n", names[mode], four->second * 1e-6,
                        one->second * 1e-6, four->second / one->second);
    }
    return 0;
}

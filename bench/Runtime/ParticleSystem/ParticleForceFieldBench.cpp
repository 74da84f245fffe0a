// The force-field kernel over 100,000 particles spread over the cube of
// half-size 2 around a field of range 0.5 to 3 (its upper half for the
// hemisphere, whose box that is), four lanes against the
// one-lane twin, per shape, with a directional force, gravity, circulation,
// a vector field and drag switched on and a random tilt.  Prints the ratios
// measured in this run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Runtime/ParticleSystem/ForceFieldSettingsBlock.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "bench/support/BenchRateReporter.h"

namespace
{
// Times one force-field kernel in two forms over identical particles, once per shape. Each form
// has its own fixture, built from the same seed, so nothing one kernel writes reaches the other.
// Before timing, the heights are set to suit the shape; after the runs, main finds the median
// rates by their full benchmark names and prints the quotient.
constexpr size_t kParticles = 100000;

struct ForceFieldBench
{
    ParticleSystemParticles ps{kMemDefault};
    // Created here and owned by this struct; the destructor gives it back through Release.
    ForceFieldSettingsBlock* field = ForceFieldSettingsBlock::Create(kMemDefault);
    ParticleModuleMatrix fieldFromSim, simFromField;
    // Keeps the heights as first drawn, since BM_ForceField rewrites position[1] for each shape.
    std::vector<float> y = std::vector<float>(kParticles);

    ForceFieldBench()
    {
        // With both matrices identity, field space and simulation space coincide, so particle
        // positions are already relative to the field's centre.
        fieldFromSim.SetIdentity();
        simFromField.SetIdentity();
        field->settings.startRange = 0.5f;
        field->settings.endRange = 3.0f;
        field->settings.length = Vector3f(0.0f, 4.0f, 0.0f);
        field->settings.gravityFocus = 0.3f;
        field->settings.rotationRandomnessX = 0.1f;
        field->settings.rotationRandomnessY = 0.05f;
        const float scalars[ForceFieldSettingsBlock::kCurveCount] = {0.5f, 0.0f, 0.2f, 1.0f, 2.0f, 0.3f, 0.1f, 1.0f, 0.2f};
        for (int c = 0; c < ForceFieldSettingsBlock::kCurveCount; ++c)
            field->curves[c].Reset(kMinMaxCurveConstant, scalars[c]);
        // Must follow the loop above, which gives every curve a single constant. Curve 3 then
        // spans 0.5 to 1.0 instead of staying at 1.0.
        field->curves[3].Reset(kMinMaxCurveTwoConstants, 1.0f);
        field->curves[3].SetMinScalar(0.5f);
        std::mt19937 random(5);
        std::uniform_real_distribution<float> value(-3.0f, 3.0f);
        // Pushes 64 vectors; the count has to equal the product of the three vectorFieldSize
        // entries, 4 * 4 * 4.
        for (int i = 0; i < 4 * 4 * 4; ++i)
            field->vectorField.push_back(ForceFieldVector4{value(random), value(random), value(random), 0.0f});
        field->vectorFieldSize[0] = field->vectorFieldSize[1] = field->vectorFieldSize[2] = 4;
        ps.Reserve(kParticles);
        ps.Resize(kParticles);
        std::uniform_real_distribution<float> place(-2.0f, 2.0f);
        for (size_t i = 0; i < kParticles; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                ps.position[a][i] = place(random);
                ps.velocity[a][i] = value(random);
                ps.animatedVelocity[a][i] = 0.0f;
            }
            y[i] = ps.position[1][i];
            ps.startSize[0][i] = 1.0f;
            ps.randomSeed[i] = random();
        }
    }
    ~ForceFieldBench() { field->Release(); }
};

// range(0): the shape.
template<bool Four>
void BM_ForceField(benchmark::State& state)
{
    static ForceFieldBench bench;
    const int shape = int(state.range(0));
    const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    // Shape 1 folds the lower half up, so a height of -1.5 becomes 1.5. Starting from the saved y
    // each time lets the shapes that follow have the whole cube again.
    for (size_t i = 0; i < kParticles; ++i)
        bench.ps.position[1][i] = shape == 1 ? std::fabs(bench.y[i]) : bench.y[i];
    for (auto _ : state)
    {
        if (Four)
            ApplyForceField(shape, bench.ps, 0, kParticles, bench.fieldFromSim, bench.simFromField, *bench.field, dt, 1.0f);
        else
            ApplyForceField1(shape, bench.ps, 0, kParticles, bench.fieldFromSim, bench.simFromField, *bench.field, dt, 1.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
}  // namespace

// The range 0 to 3 gives the shape argument and must stay in step with the names array in main.
BENCHMARK(BM_ForceField<true>)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ForceField<false>)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* const names[4] = {"sphere", "hemisphere", "cylinder", "box"};
    for (int shape = 0; shape < 4; ++shape)
    {
        // Repetitions(5) adds "/repeats:5" to the name and the median aggregate adds "_median".
        // With another repetition count the lookups below would find nothing and the lines would
        // silently not print.
        const std::string arg = "/" + std::to_string(shape) + "/repeats:5_median";
        const auto four = reporter.rates.find("BM_ForceField<true>" + arg), one = reporter.rates.find("BM_ForceField<false>" + arg);
        if (four != reporter.rates.end() && one != reporter.rates.end() && one->second > 0.0)
            std::printf("force field, %s: four lanes %.1f M/s, twin %.1f M/s: %.2fx\n", names[shape], four->second * 1e-6,
                        one->second * 1e-6, four->second / one->second);
    }
    return 0;
}

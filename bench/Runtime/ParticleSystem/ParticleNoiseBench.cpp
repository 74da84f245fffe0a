// The noise module's three-dimensional two-octave kernel over 10,000
// particles against its one-lane twin, and its dispatch over 100,000
// particles with 1, 2, 4 and 8 threads sampling (the calling thread and a job
// queue of one fewer workers).  Prints the ratios measured in this run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "bench/support/BenchRateReporter.h"

namespace
{
// Holds a noise module and n particles with repeatable random positions, ages and seeds. The
// benchmarks keep it in a static, so filling it stays outside the timed loop and is not repeated
// for each repetition.
struct NoiseBench
{
    NoiseModule module{kMemDefault};
    ParticleSystemParticles ps{kMemDefault};

    explicit NoiseBench(size_t n)
    {
        module.enabled = true;
        module.octaves = 2;
        module.quality = 2;
        ps.Reserve(n);
        ps.Resize(n);
        std::mt19937 random(5);
        std::uniform_real_distribution<float> value(-10.0f, 10.0f), age(0.0f, 100.0f);
        for (size_t i = 0; i < n; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                ps.position[a][i] = value(random);
                ps.animatedVelocity[a][i] = 0.0f;
            }
            ps.agePercent[i] = age(random);
            ps.randomSeed[i] = random();
        }
    }
};

constexpr size_t kKernelParticles = 10000;
constexpr size_t kDispatchParticles = 100000;
// Four equal steps of 0.02, the same values that BM_NoiseKernel writes into its job record.
const float kStep[4] = {0.02f, 0.02f, 0.02f, 0.02f};

// One record over all particles, run on this thread.
template<bool Four>
void BM_NoiseKernel(benchmark::State& state)
{
    // Each template variant has its own static bench, but the fixed seed gives both the same
    // starting particles.
    static NoiseBench bench(kKernelParticles);
    // The last flag asks for the one-lane twin, hence the negation of Four; the other arguments
    // are the same for both variants.
    const NoiseBatchFunc kernel = GetNoiseBatchKernel(2, true, false, !Four);
    // The record points into the static bench and covers particles 0 up to 10,000. It is
    // initialised by position, so the values must follow the member order of NoiseJobData.
    NoiseJobData job{&bench.module, &bench.ps, 0, kKernelParticles, {0.1f, 0.2f, 0.3f, 0.0f}, {0.02f, 0.02f, 0.02f, 0.02f}};
    for (auto _ : state)
    {
        kernel(&job);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kKernelParticles));
}

// range(0): the threads that sample.
void BM_NoiseDispatch(benchmark::State& state)
{
    static NoiseBench bench(kDispatchParticles);
    const int threads = int(state.range(0));
    // One thread: no queue, the dispatch runs every batch itself.
    if (threads > 1)
        CreateJobQueue("Job", "Worker", threads - 1);
    const NoiseBatchFunc kernel = GetNoiseBatchKernel(2, true, false, false);
    for (auto _ : state)
    {
        DispatchNoiseJobs(kernel, bench.module, bench.ps, 7, 0, kDispatchParticles, kStep);
        benchmark::ClobberMemory();
    }
    // Must match the condition that created the queue. Destroying it lets the next argument or
    // repetition start one of its own size.
    if (threads > 1)
        DestroyJobQueue();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kDispatchParticles));
}
}  // namespace

BENCHMARK(BM_NoiseKernel<true>)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_NoiseKernel<false>)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
// Wall time is used because the work is spread over several threads; the calling thread's CPU time
// would leave out the workers' share. It also adds /real_time to the benchmark's name.
BENCHMARK(BM_NoiseDispatch)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Returns 0 for a benchmark that did not run, which the tests below take as a reason to print
    // nothing.
    auto rate = [&](const std::string& name) {
        const auto it = reporter.rates.find(name + "_median");
        return it != reporter.rates.end() ? it->second : 0.0;
    };
    // The names include repeats:5, so changing Repetitions in a registration means changing these
    // strings too, or the lookup fails and the ratio is left out.
    const double four = rate("BM_NoiseKernel<true>/repeats:5"), one = rate("BM_NoiseKernel<false>/repeats:5");
    if (four > 0.0 && one > 0.0)
        std::printf("3D two-octave noise, 10,000 particles: four lanes %.1f M/s, twin %.1f M/s: %.2fx\n", four * 1e-6, one * 1e-6, four / one);
    const double single = rate("BM_NoiseDispatch/1/repeats:5/real_time");
    for (int threads : {2, 4, 8})
    {
        // For 4 threads the key is BM_NoiseDispatch/4/repeats:5/real_time with _median added.
        // Rates are compared, so 2.00x means twice the particles per second of one thread.
        const double r = rate("BM_NoiseDispatch/" + std::to_string(threads) + "/repeats:5/real_time");
        if (single > 0.0 && r > 0.0)
            std::printf("dispatch with %d threads: %.2fx one thread's rate\n", threads, r / single);
    }
    return 0;
}

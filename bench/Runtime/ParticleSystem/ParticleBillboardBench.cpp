// The billboard writer over 100,000 particles against a plain loop that
// reads the same streams (position, size, rotation, age, colour) and writes
// the same bytes (four 36-byte vertices a particle) with fixed offsets.
// Prints the compiler and the writer's time as a multiple of the loop's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

#include "bench/Runtime/ParticleSystem/ParticleBenchSupport.h"

namespace
{
constexpr size_t kParticles = 100000;

struct BenchStore
{
    ParticleSystemParticles ps{kMemDefault};
    std::vector<ColorRGBA32> colors;
    std::vector<ParticleBillboardVertex> out;
    BenchStore() : colors(kParticles), out(kParticles * 4)
    {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(-10.0f, 10.0f);
        for (auto* s : {&ps.position[0], &ps.position[1], &ps.position[2], &ps.rotation[0], &ps.rotation[1], &ps.rotation[2], &ps.startSize[0],
                        &ps.startSize[1], &ps.startSize[2], &ps.agePercent})
        {
            s->reserve(kParticles);
            s->resize_initialized(kParticles, 0.0f);
            for (float& v : *s)
                v = u(rng);
        }
        for (size_t i = 0; i < kParticles; ++i)
        {
            ps.startSize[0][i] = 0.5f + 0.05f * std::abs(ps.startSize[0][i]);
            ps.agePercent[i] = 5.0f * std::abs(ps.agePercent[i]);
            colors[i] = ColorRGBA32(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 255);
        }
    }
};

BenchStore& Store()
{
    static BenchStore s;
    return s;
}

void BM_BillboardWriter(benchmark::State& state)
{
    BenchStore& s = Store();
    ParticleBillboardParams p;
    p.particleToWorld.SetIdentity();
    for (auto _ : state)
    {
        WriteBillboardQuads(s.out.data(), p, s.ps, s.colors.data(), nullptr, kParticles);
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

// The same reads and writes without the quad arithmetic.
void BM_PlainLoop(benchmark::State& state)
{
    BenchStore& s = Store();
    const ParticleSystemParticles& ps = s.ps;
    static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    static const float kOffset[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (auto _ : state)
    {
        ParticleBillboardVertex* v = s.out.data();
        for (size_t i = 0; i < kParticles; ++i)
        {
            const float h = ps.agePercent[i] < 100.0f ? ps.startSize[0][i] * 0.5f + ps.rotation[2][i] * 0.0f : 0.0f;
            for (int j = 0; j < 4; ++j, ++v)
            {
                v->position = Vector3f(ps.position[0][i] + kOffset[j][0] * h, ps.position[1][i] + kOffset[j][1] * h, ps.position[2][i]);
                v->normal = Vector3f(0, 0, -1);
                v->color = s.colors[i];
                v->uv[0] = kUV[j][0];
                v->uv[1] = kUV[j][1];
            }
        }
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
}  // namespace

BENCHMARK(BM_BillboardWriter)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    particlebench::PrintCompiler();
    benchmark::Initialize(&argc, argv);
    particlebench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double writer = reporter.rates["BM_BillboardWriter/"], plain = reporter.rates["BM_PlainLoop/"];
    if (writer > 0 && plain > 0)
        std::printf("square View billboards %8.1f M/s vs plain loop %8.1f M/s: %.2fx the loop's time (target at most 1.5x)\n", writer / 1e6,
                    plain / 1e6, plain / writer);
    benchmark::Shutdown();
    return 0;
}

// The billboard writer over 100,000 particles against a plain loop that
// reads the same streams (position, size, rotation, age, colour) and writes
// the same bytes (four 36-byte vertices a particle) with fixed offsets; and
// the general writer with custom streams (a pivot; position, normal,
// colour, uv, centre, size, age and rotation: 60 bytes a vertex) against a
// plain loop writing those 60 bytes.  Prints the compiler and each
// writer's time as a multiple of its loop's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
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
constexpr uint8_t kCustomList[] = {kParticleStreamPosition, kParticleStreamNormal,  kParticleStreamColor,         kParticleStreamTexCoord0,
                                   kParticleStreamCenter,   kParticleStreamSize1,   kParticleStreamNormalizedAge, kParticleStreamRotation1,
                                   kParticleStreamListEnd};
constexpr uint32_t kCustomRecord = 8 + 12 + 4 + 4 + 4;
constexpr uint32_t kCustomStride = 12 + 12 + 4 + kCustomRecord;

std::vector<uint8_t>& CustomOut()
{
    static std::vector<uint8_t> out(size_t(kParticles) * 4 * kCustomStride);
    return out;
}

void BM_CustomStreamWriter(benchmark::State& state)
{
    BenchStore& s = Store();
    ParticleBillboardParams p;
    p.particleToWorld.SetIdentity();
    p.pivot = Vector3f(0.1f, 0.2f, 0.0f);
    p.customStreams = kCustomList;
    p.customStreamStride = kCustomRecord;
    std::vector<uint8_t>& out = CustomOut();
    for (auto _ : state)
    {
        WriteBillboardQuads(out.data(), p, s.ps, s.colors.data(), nullptr, kParticles);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

// The same streams read and the same 60 bytes a vertex written.
void BM_CustomPlainLoop(benchmark::State& state)
{
    BenchStore& s = Store();
    const ParticleSystemParticles& ps = s.ps;
    static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    static const float kOffset[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    std::vector<uint8_t>& out = CustomOut();
    for (auto _ : state)
    {
        uint8_t* v = out.data();
        for (size_t i = 0; i < kParticles; ++i)
        {
            const float x = ps.position[0][i], y = ps.position[1][i], z = ps.position[2][i], size = ps.startSize[0][i];
            const float h = ps.agePercent[i] < 100.0f ? size * 0.5f : 0.0f;
            for (int j = 0; j < 4; ++j, v += kCustomStride)
            {
                const float f[15] = {x + kOffset[j][0] * h, y + kOffset[j][1] * h, z, 0, 0, -1, 0, kUV[j][0], kUV[j][1], x, y, z, size,
                                     ps.agePercent[i] * 0.01f, ps.rotation[2][i]};
                std::memcpy(v, f, 24);
                std::memcpy(v + 24, &s.colors[i], 4);
                std::memcpy(v + 28, f + 7, 8 * 4);
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
}  // namespace

BENCHMARK(BM_CustomStreamWriter)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CustomPlainLoop)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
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
    const double custom = reporter.rates["BM_CustomStreamWriter/"], customPlain = reporter.rates["BM_CustomPlainLoop/"];
    if (custom > 0 && customPlain > 0)
        std::printf("general writer, custom streams %8.1f M/s vs plain loop %8.1f M/s: %.2fx the loop's time (target at most 2.5x)\n", custom / 1e6,
                    customPlain / 1e6, customPlain / custom);
    benchmark::Shutdown();
    return 0;
}

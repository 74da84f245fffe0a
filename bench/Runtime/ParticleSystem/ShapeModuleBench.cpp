// The shape module placing 100,000 new particles per shape, four at a time
// against its one-lane twin over the same store in one run.  Prints the
// compiler and, per shape, the particles-per-second ratio with its target.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

#include "bench/Runtime/ParticleSystem/ParticleBenchSupport.h"
namespace
{
constexpr size_t kParticles = 100000;

struct BenchShape
{
    const char* name;
    int32_t type;
};
const BenchShape kShapes[] = {
    {"sphere", kShapeSphere}, {"hemisphere", kShapeHemisphere}, {"cone", kShapeCone}, {"box shell", kShapeBoxShell},
    {"circle", kShapeCircle}, {"edge", kShapeEdge},
};

ParticleSystemParticles& Store()
{
    static ParticleSystemParticles* ps = [] {
        ParticleSystemParticles* p = new ParticleSystemParticles(kMemDefault);
        p->Resize(kParticles);
        for (size_t i = 0; i < kParticles; ++i)
        {
            for (int a = 0; a < 3; ++a)
                p->position[a][i] = p->velocity[a][i] = 0.0f;
            p->color[i] = ColorRGBA32(255, 255, 255, 255);
            p->agePercent[i] = 0.0f;
        }
        return p;
    }();
    return *ps;
}

template<bool FourLanes>
void BM_ShapePlace(benchmark::State& state)
{
    ShapeModule shape(kMemDefault);
    shape.type = kShapes[state.range(0)].type;
    shape.radiusThickness = 0.5f;
    shape.boxThickness = Vector3f(0.25f, 0.25f, 0.25f);
    shape.m_Rotation = Vector3f(10.0f, 20.0f, 30.0f);
    shape.random.Seed(42u);
    ParticleSystemPlayback playback;
    Matrix4x4f emitter;
    emitter.SetIdentity();
    ParticleSystemParticles& ps = Store();
    for (auto _ : state)
    {
        if (FourLanes)
            shape.PlaceNewParticles(playback, ps, 0.0f, 0.0f, emitter, 0, true, kParticles);
        else
            shape.PlaceNewParticles1(playback, ps, 0.0f, 0.0f, emitter, 0, true, kParticles);
        benchmark::DoNotOptimize(ps.position[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

void ApplyShapes(benchmark::internal::Benchmark* b)
{
    b->DenseRange(0, int(sizeof(kShapes) / sizeof(kShapes[0])) - 1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}
}  // namespace

BENCHMARK(BM_ShapePlace<true>)->Apply(ApplyShapes);
BENCHMARK(BM_ShapePlace<false>)->Apply(ApplyShapes);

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
    for (size_t i = 0; i < sizeof(kShapes) / sizeof(kShapes[0]); ++i)
    {
        const double four = reporter.rates["BM_ShapePlace<true>/" + std::to_string(i)];
        const double one = reporter.rates["BM_ShapePlace<false>/" + std::to_string(i)];
        if (four > 0 && one > 0)
            std::printf("%-12s %8.1f M/s vs twin %8.1f M/s: %.2fx (target 2.5x)\n", kShapes[i].name, four / 1e6, one / 1e6, four / one);
    }
    benchmark::Shutdown();
    return 0;
}

// The collision module's plane test, four particles at a time, against its
// one-lane twin: 100,000 particles against six planes, about one in sixty
// within reach of one (the rest in free space), in one run, with the ratio
// printed.  The world
// collision leg runs beside the raycast service's own sweeps, on their
// scene (bench/Runtime/Dynamics/QueryBench.cpp).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr size_t kPlaneParticles = 100000;

struct PlaneScene
{
    ParticleSystemParticles ps{kMemDefault};
    CollisionModule module{kMemDefault};
    std::vector<ParticleCollisionHit> hits;
    PlaneScene()
    {
        // A box of six planes 10 units from the centre, facing in; the
        // particles fill the box to 9.55 from the centre, those within 0.5
        // of a wall within its reach.
        module.enabled = true;
        std::vector<CollisionPlane> planes;
        for (int axis = 0; axis < 3; ++axis)
            for (float sign : {1.0f, -1.0f})
            {
                Vector3f n(0.0f, 0.0f, 0.0f);
                (&n.x)[axis] = sign;
                planes.push_back(NormalizeCollisionPlane(n, 10.0f, axis * 2 + (sign > 0 ? 0 : 1)));
            }
        module.PrepareFrame(planes);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> inside(-9.55f, 9.55f), speed(-3.0f, 3.0f);
        ps.Resize(kPlaneParticles);
        for (size_t i = 0; i < kPlaneParticles; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                ps.position[a][i] = inside(random);
                ps.velocity[a][i] = speed(random);
                ps.animatedVelocity[a][i] = 0.0f;
            }
            ps.startSize[0][i] = 1.0f;
        }
        hits.reserve(kPlaneParticles);
    }
};

PlaneScene& GetPlaneScene()
{
    static PlaneScene* scene = new PlaneScene();
    return *scene;
}

typedef void (CollisionModule::*PlaneTest)(ParticleSystemParticles&, size_t, size_t, std::vector<ParticleCollisionHit>&) const;

void RunPlaneTest(benchmark::State& state, PlaneTest test)
{
    PlaneScene& s = GetPlaneScene();
    for (auto _ : state)
    {
        s.hits.clear();
        (s.module.*test)(s.ps, 0, kPlaneParticles, s.hits);
        benchmark::DoNotOptimize(s.hits.data());
    }
    state.counters["hits"] = double(s.hits.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPlaneParticles));
}

void BM_PlanesFourLanes(benchmark::State& state)
{
    RunPlaneTest(state, &CollisionModule::CollidePlanes4);
}

void BM_PlanesOneLane(benchmark::State& state)
{
    RunPlaneTest(state, &CollisionModule::CollidePlanes);
}

class PlaneRatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (auto it = r.counters.find("items_per_second"); it != r.counters.end())
                rates[r.benchmark_name()] = it->second;
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
}  // namespace

BENCHMARK(BM_PlanesFourLanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanesOneLane)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    PlaneRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double four = reporter.rates["BM_PlanesFourLanes"], one = reporter.rates["BM_PlanesOneLane"];
    if (four > 0 && one > 0)
        std::printf("Plane collision, six planes, %zu particles: four lanes %.0f/s, one lane %.0f/s, speed-up %.2f\n", kPlaneParticles, four,
            one, four / one);
    return 0;
}

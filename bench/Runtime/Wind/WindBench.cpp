// WindManager::ComputeWindForce for 10,000 bounds under 8 zones, against a
// plain loop of the same maths over flat zone values, in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "Runtime/Wind/WindManager.h"
#include "bench/support/BenchMedianReporter.h"

namespace
{
// Measures the wind force on many boxes twice over one shared scene: through the manager, and
// through a hand-written loop that serves as the yardstick. The fixture builds the boxes and zones
// once from a fixed seed, and both benchmarks read it without changing it. The plain loop first
// copies the zones into flat arrays, outside the timed part. main then reads both rates from the
// reporter and prints their ratio.
constexpr int kBounds = 10000;
constexpr int kZones = 8;

struct Fixture
{
    std::vector<AABB> bounds;
    std::vector<WindZoneRecord> zones;
    WindManager manager;

    Fixture()
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(-50.0f, 50.0f), ext(0.5f, 3.0f);
        bounds.resize(kBounds);
        for (AABB& b : bounds)
        {
            // Heights are squeezed to a fifth, so the boxes fill a flat slab: 100 units wide and
            // deep but only 20 high.
            b.center = Vector3f(pos(rng), pos(rng) * 0.2f, pos(rng));
            b.extent = Vector3f(ext(rng), ext(rng), ext(rng));
        }
        zones.resize(kZones);
        for (int i = 0; i < kZones; ++i)
        {
            WindZoneRecord& z = zones[i];
            // Even zones are directional and odd ones spherical, four of each, so both branches of
            // the maths are exercised.
            z.mode = i % 2 == 0 ? kWindZoneDirectional : kWindZoneSpherical;
            z.radius = 30.0f;
            z.windMain = 1.0f + 0.1f * i;
            z.windTurbulence = 0.5f;
            z.windPulseMagnitude = 0.5f;
            z.windPulseFrequency = 0.01f * (i + 1);
            float* m = z.localToWorld.GetPtr();
            // Elements 12 to 14 hold the translation. The rest of the matrix stays as the record
            // initialises it.
            m[12] = pos(rng), m[13] = 0.0f, m[14] = pos(rng);
        }
        // AddZone receives the address of a vector element, so the vector has its final size and
        // the values are filled in before this loop.
        for (WindZoneRecord& z : zones)
            manager.AddZone(&z);
    }
};

const Fixture& Get()
{
    // Built on the first call, which both benchmarks make before their timed loop.
    static const Fixture f;
    return f;
}

void BM_ComputeWindForce(benchmark::State& state)
{
    const Fixture& f = Get();
    std::vector<WindForce> out(kBounds);
    float t = 1.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kBounds; ++i)
            out[i] = f.manager.ComputeWindForce(f.bounds[i], t);
        // Moving time on changes the pulse phase, so no two passes in a row repeat the same sums.
        t += 0.016f;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBounds);
}

// The same sums written out over arrays of the zones' values.
void BM_PlainScalarLoop(benchmark::State& state)
{
    const Fixture& f = Get();
    float px[kZones], py[kZones], pz[kZones], fx[kZones], fy[kZones], fz[kZones];
    float radius2[kZones], mainStrength[kZones], turbulence[kZones], magnitude[kZones], frequency[kZones];
    bool directional[kZones];
    for (int z = 0; z < kZones; ++z)
    {
        const WindZoneRecord& r = f.zones[z];
        const float* m = r.localToWorld.GetPtr();
        px[z] = m[12], py[z] = m[13], pz[z] = m[14];
        // Elements 8 to 10 are the matrix's third axis, used as the wind direction; dividing by
        // the length removes any scale.
        const float len = std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]);
        fx[z] = m[8] / len, fy[z] = m[9] / len, fz[z] = m[10] / len;
        radius2[z] = r.radius * r.radius;
        mainStrength[z] = r.windMain;
        turbulence[z] = r.windTurbulence;
        magnitude[z] = r.windPulseMagnitude;
        frequency[z] = r.windPulseFrequency;
        directional[z] = r.mode == kWindZoneDirectional;
    }
    std::vector<WindForce> out(kBounds);
    float t = 1.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kBounds; ++i)
        {
            const AABB& b = f.bounds[i];
            WindForce sum;
            for (int z = 0; z < kZones; ++z)
            {
                float dx = fx[z], dy = fy[z], dz = fz[z], falloff = 1.0f;
                if (!directional[z])
                {
                    // Gap between the zone's centre and the box along this axis, zero when the
                    // centre lies within the box's span.
                    const float ox = std::max(std::fabs(px[z] - b.center.x) - b.extent.x, 0.0f);
                    const float oy = std::max(std::fabs(py[z] - b.center.y) - b.extent.y, 0.0f);
                    const float oz = std::max(std::fabs(pz[z] - b.center.z) - b.extent.z, 0.0f);
                    // With radius 30 and a gap of 15 on one axis, this gives 1 - 225 / 900 = 0.75.
                    falloff = 1.0f - (ox * ox + oy * oy + oz * oz) / radius2[z];
                    if (!(falloff > 0.0f))
                        continue;
                    // Spherical wind blows away from the zone's centre, towards a point half an
                    // extent above the box's centre.
                    dx = b.center.x - px[z], dy = b.center.y + 0.5f * b.extent.y - py[z], dz = b.center.z - pz[z];
                    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
                    dx /= len, dy /= len, dz /= len;
                }
                // The position terms shift the phase, so boxes in different places do not pulse in
                // step.
                const float angle = t * 3.1415927f * frequency[z] + 0.1f * b.center.x + 0.1f * b.center.z;
                // The averaged cosines lie between about -1 and 1, so a magnitude of 0.5 keeps the
                // pulse between about 0.5 and 1.5.
                float pulse = magnitude[z] * ((std::cos(angle) + std::cos(0.375f * angle) + std::cos(0.05f * angle)) * 0.333f) + 1.0f;
                if (!directional[z])
                    pulse *= falloff;
                sum.x += pulse * mainStrength[z] * dx;
                sum.y += pulse * mainStrength[z] * dy;
                sum.z += pulse * mainStrength[z] * dz;
                sum.w += pulse * turbulence[z];
            }
            out[i] = sum;
        }
        t += 0.016f;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBounds);
}
}  // namespace

BENCHMARK(BM_ComputeWindForce)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainScalarLoop)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.rates["BM_ComputeWindForce"];
    const double peer = reporter.rates["BM_PlainScalarLoop"];
    // A benchmark left out by a filter has no rate, and the check avoids dividing by zero. Rates
    // run opposite to time, hence peer over ours: 50 against 100 million a second prints 2.00.
    if (ours > 0 && peer > 0)
        std::printf("ComputeWindForce vs the plain scalar loop: %.2f times the time\n", peer / ours);
    benchmark::Shutdown();
    return 0;
}

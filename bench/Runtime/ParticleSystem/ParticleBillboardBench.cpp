// The billboard writer over 100,000 particles against a plain loop that
// reads the same streams (position, size, rotation, age, colour) and writes
// the same bytes (four 36-byte vertices a particle) with fixed offsets; and
// the general writer with custom streams (a pivot; position, normal,
// colour, uv, centre, size, age and rotation: 60 bytes a vertex) against a
// plain loop writing those 60 bytes; stretched quads against their scalar
// twin; and the sort of 10,000 particles' distance keys against std::sort
// of the same keys.  Prints the compiler and each ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

#include "bench/Runtime/ParticleSystem/ParticleBenchSupport.h"

namespace
{
// Pairs of benchmarks run over shared input, and main turns their rates into printed ratios. The
// particle benchmarks draw on one store that is built at first use, while the sort pair has its
// own key list. Every benchmark fetches its data before the timed loop, so setup stays out of the
// figures, and then overwrites the same output on each iteration. SetItemsProcessed turns the
// iteration count into particles or keys per second; the reporter keeps those rates, and main
// reads them once all runs are over.
constexpr size_t kParticles = 100000;

// Holds one array per particle property. The constructor sizes only the streams in its list;
// velocity is left to BM_Stretched, which must size it before indexing. The output has room for
// four vertices a particle, 400,000 in all.
struct BenchStore
{
    ParticleSystemParticles ps{kMemDefault};
    std::vector<ColorRGBA32> colors;
    std::vector<ParticleBillboardVertex> out;
    BenchStore() : colors(kParticles), out(kParticles * 4)
    {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(-10.0f, 10.0f);
        // Every listed stream first gets values from -10 to 10. Positions and rotations keep them,
        // while the first size axis and the age are remapped in the next loop.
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
            // The absolute value is at most 10, so the size ends between 0.5 and 1.0; a raw -6
            // gives 0.5 + 0.05 * 6 = 0.8.
            ps.startSize[0][i] = 0.5f + 0.05f * std::abs(ps.startSize[0][i]);
            // Ages end between 0 and 50 percent, so each particle passes the plain loops' test for
            // an age below 100 and none collapses to a point.
            ps.agePercent[i] = 5.0f * std::abs(ps.agePercent[i]);
            colors[i] = ColorRGBA32(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 255);
        }
    }
};

// The function-local static is built by the first benchmark that asks and then reused, so the
// writers and their plain loops read identical particles.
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
        // These two calls make the compiler treat the buffer as read by someone else; without them
        // it could drop writes whose results are never used.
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
    // The corners run top left, top right, bottom right, bottom left, in step with kUV, where v is
    // 1 along the top edge.
    static const float kOffset[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (auto _ : state)
    {
        ParticleBillboardVertex* v = s.out.data();
        for (size_t i = 0; i < kParticles; ++i)
        {
            // The rotation times zero adds nothing to the half-size, but it makes the loop load
            // that stream as well; under strict float rules the product can't be folded away,
            // because NaN and infinity would not give zero. A size of 0.8 gives h = 0.4, so corner
            // 0 lies at x - 0.4, y + 0.4.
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
// The list is handed over as a bare pointer with no length, so the end marker has to stay last.
// Its order is also the byte order that BM_CustomPlainLoop writes by hand; change both together.
constexpr uint8_t kCustomList[] = {kParticleStreamPosition, kParticleStreamNormal,  kParticleStreamColor,         kParticleStreamTexCoord0,
                                   kParticleStreamCenter,   kParticleStreamSize1,   kParticleStreamNormalizedAge, kParticleStreamRotation1,
                                   kParticleStreamListEnd};
// Counts only what follows position, normal and colour: uv 8, centre 12, then size, age and
// rotation at 4 each, 32 bytes in all. This part alone, not the whole vertex, is passed as
// customStreamStride.
constexpr uint32_t kCustomRecord = 8 + 12 + 4 + 4 + 4;
// 12 for position, 12 for normal, 4 for colour and the 32-byte record make 60.
constexpr uint32_t kCustomStride = 12 + 12 + 4 + kCustomRecord;

// Both custom benchmarks write into this one buffer of 100,000 * 4 * 60 = 24,000,000 bytes, so
// they touch the same memory.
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
    // The plain loop applies no pivot, so this offset is extra work on the writer's side only.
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
                // Slot 6 is a filler that is never copied; the colour is not a float and comes
                // from its own array. Slots 0 to 5 hold position and normal, and slots 7 to 14 the
                // 32-byte record.
                const float f[15] = {x + kOffset[j][0] * h, y + kOffset[j][1] * h, z, 0, 0, -1, 0, kUV[j][0], kUV[j][1], x, y, z, size,
                                     ps.agePercent[i] * 0.01f, ps.rotation[2][i]};
                std::memcpy(v, f, 24);
                std::memcpy(v + 24, &s.colors[i], 4);
                // Starts after the 24 bytes of position and normal and the 4 of colour; 28 + 32
                // ends exactly at the 60-byte stride.
                std::memcpy(v + 28, f + 7, 8 * 4);
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
// Stretched quads moving in every direction, four lanes and one.
template<bool kFourLanes>
void BM_Stretched(benchmark::State& state)
{
    BenchStore& s = Store();
    // Each instantiation of the template has its own flag, so the velocities are filled once for
    // four lanes and once for the scalar run. Both fills start from the same seed and give the
    // same values.
    static bool moving = false;
    if (!moving)
    {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> u(-4.0f, 4.0f);
        for (int axis = 0; axis < 3; ++axis)
        {
            s.ps.velocity[axis].resize_initialized(kParticles, 0.0f);
            for (size_t i = 0; i < kParticles; ++i)
                s.ps.velocity[axis][i] = u(rng);
        }
        moving = true;
    }
    ParticleBillboardParams p;
    p.axesMode = kParticleQuadStretched;
    p.velocityScale = 0.1f;
    // The two camera matrices carry opposite translations, which puts the camera at z = 20; moving
    // it means changing both.
    p.cameraMatrix.SetTranslate(Vector3f(0, 0, -20));
    p.cameraToWorld.SetTranslate(Vector3f(0, 0, 20));
    for (auto _ : state)
    {
        if (kFourLanes)
            WriteBillboardQuads(s.out.data(), p, s.ps, s.colors.data(), nullptr, kParticles);
        else
            WriteBillboardQuadsScalar(s.out.data(), p, s.ps, s.colors.data(), nullptr, kParticles);
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

// 10,000 distance keys (negative, with repeats), sorted from the same
// unsorted copy each time.
constexpr size_t kSorted = 10000;
const std::vector<ParticleSortEntry>& SortKeys()
{
    static std::vector<ParticleSortEntry> keys = [] {
        std::vector<ParticleSortEntry> k(kSorted);
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> d(0.0f, 400.0f);
        // Each entry pairs the particle's index with a negated distance, so keys lie between -400
        // and 0 and the farthest particle has the lowest key.
        for (size_t i = 0; i < kSorted; ++i)
            k[i] = {uint32_t(i), -d(rng)};
        return k;
    }();
    return keys;
}

template<bool kIntroSort>
void BM_Sort(benchmark::State& state)
{
    const std::vector<ParticleSortEntry>& keys = SortKeys();
    std::vector<ParticleSortEntry> work(kSorted);
    for (auto _ : state)
    {
        // The copy has to be inside the loop, or later iterations would sort data already in
        // order. Its cost therefore counts in both rates. The sizes match, so the assignment needs
        // no new allocation.
        work = keys;
        if (kIntroSort)
            SortParticleEntriesDescending(work.data(), kSorted);
        else
            std::sort(work.begin(), work.end(), [](const ParticleSortEntry& a, const ParticleSortEntry& b) {
                // The keys are compared by their bits as unsigned integers. Among negative floats
                // a larger magnitude has larger bits, so descending bits put the farthest first:
                // -4 is 0xC0800000 and -2 is 0xC0000000, so -4 leads. memcpy reads the bits
                // without breaking aliasing rules.
                uint32_t x, y;
                std::memcpy(&x, &a.key, 4);
                std::memcpy(&y, &b.key, 4);
                return x > y;
            });
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSorted));
}
}  // namespace

// Name replaces the template spelling with the one main looks up, so a rename has to be made in
// both places.
BENCHMARK(BM_Stretched<true>)->Name("BM_StretchedFourLanes")->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Stretched<false>)->Name("BM_StretchedScalar")->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Sort<true>)->Name("BM_SortByDistance")->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Sort<false>)->Name("BM_StdSort")->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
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
    // Rates are per second, so a ratio of times is the inverse ratio of rates: a writer at 50 M/s
    // against a loop at 100 M/s prints 2.00x the time. The test for positive rates also keeps the
    // division from meeting a zero.
    const double writer = reporter.rates["BM_BillboardWriter/"], plain = reporter.rates["BM_PlainLoop/"];
    if (writer > 0 && plain > 0)
        std::printf("square View billboards %8.1f M/s vs plain loop %8.1f M/s: %.2fx the loop's time\n", writer / 1e6,
                    plain / 1e6, plain / writer);
    const double custom = reporter.rates["BM_CustomStreamWriter/"], customPlain = reporter.rates["BM_CustomPlainLoop/"];
    if (custom > 0 && customPlain > 0)
        std::printf("general writer, custom streams %8.1f M/s vs plain loop %8.1f M/s: %.2fx the loop's time\n", custom / 1e6,
                    customPlain / 1e6, customPlain / custom);
    // This ratio is a speed, not a time: the four-lane rate is on top, so above 1 means four lanes
    // win, the opposite sense to the other three lines.
    const double four = reporter.rates["BM_StretchedFourLanes/"], one = reporter.rates["BM_StretchedScalar/"];
    if (four > 0 && one > 0)
        std::printf("stretched quads, four lanes %8.1f M/s vs scalar twin %8.1f M/s: %.2fx as fast\n", four / 1e6, one / 1e6,
                    four / one);
    const double intro = reporter.rates["BM_SortByDistance/"], library = reporter.rates["BM_StdSort/"];
    if (intro > 0 && library > 0)
        std::printf("sorting 10000 distance keys %8.1f M/s vs std::sort %8.1f M/s: %.2fx std::sort's time\n", intro / 1e6,
                    library / 1e6, library / intro);
    benchmark::Shutdown();
    return 0;
}

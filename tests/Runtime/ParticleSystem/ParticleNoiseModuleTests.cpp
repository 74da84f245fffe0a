// The noise module: its gradient-noise cores against a plain double
// reference of the same noise (derivatives by central differences), the
// twelve kernels against their one-lane twins, the batch split of the
// dispatch on real job workers, the settings' clamps and the size pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "tests/Runtime/ParticleSystem/ParticleTestSupport.h"

namespace
{
using namespace serializetest;
using particletest::FloatBits;
using particletest::StreamRead;

std::vector<std::string> g_NoiseLog;
bool CaptureNoiseLog(const LogEntry& entry)
{
    g_NoiseLog.push_back(entry.message);
    return false;
}

// The reference permutation's published first and last entries; the rest
// is checked to be a permutation.
const int kPermutationHead[10] = {151, 160, 137, 91, 90, 15, 131, 13, 201, 95};

// The noise value itself, in double, built from the description: fade
// 6t^5 - 15t^4 + 10t^3, hashed corners, the gradient sets of each dimension.
struct ReferenceNoise
{
    std::vector<int> p;
    explicit ReferenceNoise(const int* permutation) : p(permutation, permutation + 512) {}

    static double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
    static void Lattice(double c, int& index, double& t)
    {
        const double fl = std::floor(c);
        index = static_cast<int>(static_cast<long long>(fl) & 255);
        t = c - fl;
    }
    double Value1(double x) const
    {
        int X;
        double t;
        Lattice(x, X, t);
        const double a = (p[X] & 1) ? -1.0 : 1.0, b = (p[X + 1] & 1) ? -1.0 : 1.0;
        return a * t + Fade(t) * (b * (t - 1) - a * t);
    }
    double Value2(double x, double y) const
    {
        static const double s = 0.70710677;
        static const double g[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {s, s}, {-s, s}, {s, -s}, {-s, -s}};
        int X, Y;
        double tx, ty;
        Lattice(x, X, tx);
        Lattice(y, Y, ty);
        const int A = p[X], B = p[X + 1];
        auto dot = [&](int h, double dx, double dy) { return g[h & 7][0] * dx + g[h & 7][1] * dy; };
        const double v00 = dot(p[A + Y], tx, ty), v10 = dot(p[B + Y], tx - 1, ty);
        const double v01 = dot(p[A + Y + 1], tx, ty - 1), v11 = dot(p[B + Y + 1], tx - 1, ty - 1);
        const double u = Fade(tx), v = Fade(ty);
        return (v00 + u * (v10 - v00)) + v * ((v01 + u * (v11 - v01)) - (v00 + u * (v10 - v00)));
    }
    double Value3(double x, double y, double z) const
    {
        static const double g[16][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},  {1, 0, -1}, {-1, 0, -1},
                                        {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1}};
        int X, Y, Z;
        double tx, ty, tz;
        Lattice(x, X, tx);
        Lattice(y, Y, ty);
        Lattice(z, Z, tz);
        const int A = p[X] + Y, B = p[X + 1] + Y;
        const int AA = p[A] + Z, AB = p[A + 1] + Z, BA = p[B] + Z, BB = p[B + 1] + Z;
        auto dot = [&](int h, double dx, double dy, double dz) { return g[h & 15][0] * dx + g[h & 15][1] * dy + g[h & 15][2] * dz; };
        const double u = Fade(tx), v = Fade(ty), w = Fade(tz);
        auto lerp = [](double a, double b, double t) { return a + t * (b - a); };
        return lerp(lerp(lerp(dot(p[AA], tx, ty, tz), dot(p[BA], tx - 1, ty, tz), u), lerp(dot(p[AB], tx, ty - 1, tz), dot(p[BB], tx - 1, ty - 1, tz), u), v),
                    lerp(lerp(dot(p[AA + 1], tx, ty, tz - 1), dot(p[BA + 1], tx - 1, ty, tz - 1), u),
                         lerp(dot(p[AB + 1], tx, ty - 1, tz - 1), dot(p[BB + 1], tx - 1, ty - 1, tz - 1), u), v),
                    w);
    }
    double Value(int d, double x, double y, double z) const { return d == 1 ? Value1(x) : d == 2 ? Value2(x, y) : Value3(x, y, z); }
};

// The scale each core puts on its derivatives besides the frequency.
double CoreScale(int d) { return d == 1 ? 2.0 : d == 2 ? 1.4142135 : 1.0; }

template<int D>
NoiseDerivatives4 Core(const float x[4], const float y[4], const float z[4], float f, int lanes = 4)
{
    NoiseDerivatives4 out;
    PerlinDerivatives<D>(x, y, z, f, out, lanes);
    return out;
}

// n particles at random positions with random ages and seeds.
void FillNoiseStore(ParticleSystemParticles& ps, size_t n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-20.0f, 20.0f), age(0.0f, 100.0f);
    ps.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            ps.position[a][i] = value(random);
            ps.velocity[a][i] = 0.0f;
            ps.animatedVelocity[a][i] = 0.0f;
        }
        ps.rotation[2][i] = 0.0f;
        ps.startSize[0][i] = 1.0f;
        ps.agePercent[i] = age(random);
        ps.invStartLifetime[i] = 1.0f;
        ps.randomSeed[i] = random();
    }
}

std::string FirstDifference(const ParticleSystemParticles& a, const ParticleSystemParticles& b, size_t n)
{
    for (int k = 0; k < 3; ++k)
        for (size_t i = 0; i < n; ++i)
        {
            if (FloatBits(a.animatedVelocity[k][i]) != FloatBits(b.animatedVelocity[k][i]))
                return "velocity " + std::to_string(k) + " of " + std::to_string(i);
            if (a.uses3DRotation && FloatBits(a.rotation[k][i]) != FloatBits(b.rotation[k][i]))
                return "rotation " + std::to_string(k) + " of " + std::to_string(i);
            if (a.usesNoiseSum && FloatBits(a.noiseSum[k][i]) != FloatBits(b.noiseSum[k][i]))
                return "sum " + std::to_string(k) + " of " + std::to_string(i);
            if (a.usesNoiseSample && FloatBits(a.noiseSample[k][i]) != FloatBits(b.noiseSample[k][i]))
                return "sample " + std::to_string(k) + " of " + std::to_string(i);
        }
    return "";
}

void SetTwoCurves(MinMaxCurve& c, float scale)
{
    c.Reset(kMinMaxCurveTwoCurves, scale);
    Keyframe keys[3] = {Keyframe(0.0f, 0.0f), Keyframe(0.5f, 1.0f), Keyframe(1.0f, 0.25f)};
    c.EditMaxCurve().Assign(keys, 3);
    Keyframe low[3] = {Keyframe(0.0f, -1.0f), Keyframe(0.5f, 0.0f), Keyframe(1.0f, 0.5f)};
    c.EditMinCurve().Assign(low, 3);
    c.SetOptimized(c.BuildCurves());
}

// Runs the module's kernel for its settings over [0, n) of a store.
void RunKernel(const NoiseModule& m, ParticleSystemParticles& ps, size_t n, bool oneLane, uint32_t systemSeed = 11)
{
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    DispatchNoiseJobs(GetNoiseBatchKernel(m.quality, m.octaves >= 2, m.separateAxes, oneLane), m, ps, systemSeed, 0, n, dt);
}
}

TEST(ParticleNoiseCores, PermutationLatticeAndPeriod)
{
    const int* P = GetNoisePermutation();
    std::vector<int> seen(256, 0);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_GE(P[i], 0);
        ASSERT_LT(P[i], 256);
        ++seen[P[i]];
        EXPECT_EQ(P[i + 256], P[i]);
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int c) { return c == 1; }));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(P[i], kPermutationHead[i]);
    EXPECT_EQ(P[254], 156);
    EXPECT_EQ(P[255], 180);

    // On lattice points fades and slopes are 0: 1D gives +-(f + f) by the
    // parity of the hashed corner, 2D and 3D the scaled corner gradient.
    const float lattice[4] = {0.0f, 1.0f, 2.0f, 3.0f}, zeros[4] = {};
    const NoiseDerivatives4 one = Core<1>(lattice, zeros, zeros, 1.0f);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(one.g0[k], (P[k] & 1) ? -2.0f : 2.0f) << k;
        EXPECT_EQ(one.g1[k], 0.0f);
    }
    // At frequency 2 the points 0.5 apart are lattice points too.
    const float halves[4] = {0.0f, 0.5f, 1.0f, 1.5f};
    const NoiseDerivatives4 twice = Core<1>(halves, zeros, zeros, 2.0f);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(twice.g0[k], (P[k] & 1) ? -4.0f : 4.0f) << k;

    // -0.5 floors to -1, index 255, fraction 0.5: corners P[255] and P[256].
    const ReferenceNoise reference(P);
    const float negative[4] = {-0.5f, -0.5f, -0.5f, -0.5f};
    const NoiseDerivatives4 neg = Core<1>(negative, zeros, zeros, 1.0f);
    const double a = (P[255] & 1) ? -1.0 : 1.0, b = (P[0] & 1) ? -1.0 : 1.0;
    // dN/dt at t = 0.5: w = 0.5, w' = 1.875.
    const double expected = 2.0 * (0.5 * (b - a) + (a + 1.875 * (b * -0.5 - a * 0.5)));
    EXPECT_NEAR(neg.g0[0], expected, 1e-6);

    // The lattice repeats every 256 units, whatever the dimension.
    const float x[4] = {0.25f, -3.75f, 17.5f, 100.125f}, y[4] = {1.5f, -0.25f, 7.75f, 3.0f}, z[4] = {-9.5f, 2.25f, 0.75f, 40.5f};
    float x2[4], y2[4], z2[4];
    for (int k = 0; k < 4; ++k)
    {
        x2[k] = x[k] + 256.0f;
        y2[k] = y[k] - 256.0f;
        z2[k] = z[k] + 512.0f;
    }
    const NoiseDerivatives4 pairs[3][2] = {{Core<1>(x, y, z, 1.0f), Core<1>(x2, y2, z2, 1.0f)},
                                           {Core<2>(x, y, z, 1.0f), Core<2>(x2, y2, z2, 1.0f)},
                                           {Core<3>(x, y, z, 1.0f), Core<3>(x2, y2, z2, 1.0f)}};
    for (int d = 0; d < 3; ++d)
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(FloatBits(pairs[d][0].g0[k]), FloatBits(pairs[d][1].g0[k])) << d + 1 << "D lane " << k;
            EXPECT_EQ(FloatBits(pairs[d][0].g1[k]), FloatBits(pairs[d][1].g1[k])) << d + 1 << "D lane " << k;
        }
}

// The cores' derivatives are those of the noise they describe: central
// differences of the double reference, at random points and frequencies.
TEST(ParticleNoiseCores, DerivativesOfTheNoise)
{
    const ReferenceNoise reference(GetNoisePermutation());
    const uint32_t seed = particletest::KernelTestSeed();
    SCOPED_TRACE("ZERUZ_TEST_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f), frequency(0.1f, 3.0f);
    for (int round = 0; round < 64; ++round)
    {
        float x[4], y[4], z[4];
        for (int k = 0; k < 4; ++k)
            x[k] = coordinate(random), y[k] = coordinate(random), z[k] = coordinate(random);
        const float f = frequency(random);
        const NoiseDerivatives4 got[3] = {Core<1>(x, y, z, f), Core<2>(x, y, z, f), Core<3>(x, y, z, f)};
        for (int d = 1; d <= 3; ++d)
            for (int k = 0; k < 4; ++k)
            {
                const double h = 1e-5, X = static_cast<double>(f) * x[k], Y = static_cast<double>(f) * y[k], Z = static_cast<double>(f) * z[k];
                const double dx = (reference.Value(d, X + h, Y, Z) - reference.Value(d, X - h, Y, Z)) / (2 * h);
                const double dy = (reference.Value(d, X, Y + h, Z) - reference.Value(d, X, Y - h, Z)) / (2 * h);
                const double scale = CoreScale(d) * f;
                EXPECT_NEAR(got[d - 1].g0[k], scale * dx, 2e-3 * scale) << d << "D at " << x[k] << " " << y[k] << " " << z[k] << " f " << f;
                EXPECT_NEAR(got[d - 1].g1[k], d == 1 ? 0.0 : scale * dy, 2e-3 * scale) << d << "D";
            }
    }
}

TEST(ParticleNoiseCores, OctaveSums)
{
    const float x[4] = {0.3f, -7.1f, 12.9f, 3.3f}, y[4] = {5.5f, 0.1f, -2.2f, 9.0f}, z[4] = {1.0f, 2.0f, -3.0f, 4.5f};
    NoiseDerivatives4 core, sum;
    // Count 1: the loop does not run; multiplier 0: higher layers add
    // nothing and the total stays 1.
    for (auto [count, multiplier] : {std::pair<int, float>(1, 0.5f), std::pair<int, float>(4, 0.0f)})
    {
        PerlinDerivatives<3>(x, y, z, 0.7f, core, 4);
        OctavePerlinDerivatives<3>(x, y, z, 0.7f, count, 2.0f, multiplier, sum, 4);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(FloatBits(core.g0[k]), FloatBits(sum.g0[k])) << count;
            EXPECT_EQ(FloatBits(core.g1[k]), FloatBits(sum.g1[k])) << count;
        }
    }
    // Multiplier 1 and four octaves: the mean of the four layers.
    OctavePerlinDerivatives<2>(x, y, z, 0.5f, 4, 2.0f, 1.0f, sum, 4);
    double mean0[4] = {}, mean1[4] = {};
    for (float f : {0.5f, 1.0f, 2.0f, 4.0f})
    {
        PerlinDerivatives<2>(x, y, z, f, core, 4);
        for (int k = 0; k < 4; ++k)
            mean0[k] += core.g0[k] / 4.0, mean1[k] += core.g1[k] / 4.0;
    }
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(sum.g0[k], mean0[k], 1e-5);
        EXPECT_NEAR(sum.g1[k], mean1[k], 1e-5);
    }
}

// Non-finite and huge coordinates land inside the tables (under the
// address sanitizer a read outside would stop the test) and leave the
// other lanes as they are.
TEST(ParticleNoiseCores, BadCoordinatesStayInTheirLane)
{
    const float good[4] = {1.3f, 2.7f, -4.1f, 8.8f};
    for (float bad : {NAN, INFINITY, -INFINITY, 3e9f, -3e38f})
    {
        float x[4] = {good[0], bad, good[2], good[3]};
        NoiseDerivatives4 clean[3], dirty[3];
        for (int lanes : {4, 1})
        {
            clean[0] = Core<1>(good, good, good, 1.0f, lanes);
            clean[1] = Core<2>(good, good, good, 1.0f, lanes);
            clean[2] = Core<3>(good, good, good, 1.0f, lanes);
            dirty[0] = Core<1>(x, x, x, 1.0f, lanes);
            dirty[1] = Core<2>(x, x, x, 1.0f, lanes);
            dirty[2] = Core<3>(x, x, x, 1.0f, lanes);
            for (int d = 0; d < 3; ++d)
                for (int k : {0, 2, 3})
                {
                    EXPECT_EQ(FloatBits(clean[d].g0[k]), FloatBits(dirty[d].g0[k])) << bad << " " << d + 1 << "D";
                    EXPECT_EQ(FloatBits(clean[d].g1[k]), FloatBits(dirty[d].g1[k])) << bad << " " << d + 1 << "D";
                }
        }
    }
}

TEST(ParticleNoiseDispatch, BatchSplits)
{
    struct Case
    {
        size_t n;
        int count;
        int step;
        size_t last;  // particles of the last batch
        bool heap;
    };
    const Case cases[] = {{0, 0, 0, 0, false},       {1, 1, 4, 1, false},         {500, 1, 500, 500, false},   {501, 2, 252, 249, false},
                          {1000, 2, 500, 500, false}, {1001, 3, 336, 329, false}, {15500, 31, 500, 500, false}, {15501, 32, 488, 373, true},
                          {62501, 126, 500, 1, true}};
    for (const Case& c : cases)
    {
        const NoiseBatchPlan plan = PlanNoiseBatches(100, 100 + c.n);
        EXPECT_EQ(plan.count, c.count) << c.n;
        EXPECT_EQ(plan.step, c.step) << c.n;
        EXPECT_EQ(plan.recordsOnHeap, c.heap) << c.n;
        if (c.count > 0)
        {
            EXPECT_EQ(plan.step % 4, 0);
            EXPECT_LE(plan.step, kNoiseBatchSize);
            EXPECT_EQ(c.n - static_cast<size_t>(plan.step) * (plan.count - 1), c.last) << c.n;
        }
    }
}

namespace
{
// What a recording kernel saw: each batch's range and thread.
std::mutex g_BatchMutex;
std::vector<std::pair<uint64_t, uint64_t>> g_Batches;
void RecordBatch(void* data)
{
    const NoiseJobData& job = *static_cast<const NoiseJobData*>(data);
    std::lock_guard<std::mutex> lock(g_BatchMutex);
    g_Batches.emplace_back(job.first, job.end);
}
}

// The batches cover the range once, in blocks starting at multiples of four
// from first, through the job workers.
TEST(ParticleNoiseDispatch, BatchesCoverTheRangeOnWorkers)
{
    CreateJobQueue("Job", "Worker", 3);
    NoiseModule module(kMemDefault);
    ParticleSystemParticles ps(kMemDefault);
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    for (size_t n : {size_t(0), size_t(1), size_t(500), size_t(501), size_t(1001), size_t(15501), size_t(62501)})
    {
        g_Batches.clear();
        DispatchNoiseJobs(&RecordBatch, module, ps, 1, 40, 40 + n, dt);
        std::sort(g_Batches.begin(), g_Batches.end());
        const NoiseBatchPlan plan = PlanNoiseBatches(40, 40 + n);
        ASSERT_EQ(g_Batches.size(), static_cast<size_t>(plan.count)) << n;
        uint64_t next = 40;
        for (const auto& [first, end] : g_Batches)
        {
            EXPECT_EQ(first, next) << n;
            EXPECT_EQ((first - 40) % 4, 0u);
            EXPECT_GT(end, first);
            next = end;
        }
        EXPECT_EQ(next, 40 + n);
    }
    DestroyJobQueue();
}

// Every kernel variant over every curve kind equals its one-lane twin bit
// for bit, and the same results come with one worker and with eight.
TEST(ParticleNoiseModule, EveryKernelEqualsItsTwinAndTheWorkerCountChangesNothing)
{
    const uint32_t seed = particletest::KernelTestSeed();
    SCOPED_TRACE("ZERUZ_TEST_SEED=" + std::to_string(seed));
    const size_t n = 1203;
    for (int quality = 0; quality < 3; ++quality)
        for (int octaves : {1, 3})
            for (bool separate : {false, true})
                for (int kind = 0; kind < 3; ++kind)
                {
                    NoiseModule m(kMemDefault);
                    m.quality = quality;
                    m.octaves = octaves;
                    m.separateAxes = separate;
                    m.frequency = 0.8f;
                    m.scrollOffset = 0.5f;
                    if (kind == 1)
                    {
                        m.strength.Reset(kMinMaxCurveTwoConstants, 2.0f);
                        m.strength.SetMinScalar(-1.0f);
                        SetTwoCurves(m.strengthY, 1.5f);
                        m.remapEnabled = true;
                        m.rotationAmount.Reset(kMinMaxCurveTwoConstants, 3.0f);
                        m.rotationAmount.SetMinScalar(1.0f);
                        m.damping = false;
                    }
                    else if (kind == 2)
                    {
                        SetTwoCurves(m.strength, 0.5f);
                        m.strengthZ.Reset(kMinMaxCurveTwoConstants, 1.0f);
                        // Five keys: the generic evaluation.
                        Keyframe keys[5] = {Keyframe(0.0f, 0.0f), Keyframe(0.2f, 1.0f), Keyframe(0.4f, -0.5f), Keyframe(0.7f, 0.3f), Keyframe(1.0f, 1.0f)};
                        m.positionAmount.Reset(kMinMaxCurveCurve, 1.0f);
                        m.positionAmount.EditMaxCurve().Assign(keys, 5);
                        m.positionAmount.SetOptimized(m.positionAmount.BuildCurves());
                        m.remapEnabled = true;
                        SetTwoCurves(m.remap, 1.0f);
                        m.rotationAmount.Reset(kMinMaxCurveConstant, 2.0f);
                    }
                    ParticleSystemParticles a(kMemDefault), b(kMemDefault);
                    for (ParticleSystemParticles* ps : {&a, &b})
                    {
                        FillNoiseStore(*ps, n + 1, seed);
                        ps->Enable3DRotation();
                        ps->EnableNoiseSum();
                        ps->EnableNoiseSample();
                    }
                    RunKernel(m, a, n, false);
                    RunKernel(m, b, n, true);
                    const std::string where = FirstDifference(a, b, n);
                    EXPECT_EQ(where, "") << "quality " << quality << " octaves " << octaves << " separate " << separate << " kind " << kind;
                }
    // One worker and eight: the batches are pure functions of their input.
    NoiseModule m(kMemDefault);
    m.octaves = 2;
    std::vector<ParticleSystemParticles*> stores;
    ParticleSystemParticles one(kMemDefault), eight(kMemDefault);
    for (auto [store, workers] : {std::pair<ParticleSystemParticles*, int>(&one, 1), std::pair<ParticleSystemParticles*, int>(&eight, 8)})
    {
        CreateJobQueue("Job", "Worker", workers);
        FillNoiseStore(*store, 20000, seed);
        RunKernel(m, *store, 20000, false);
        DestroyJobQueue();
    }
    EXPECT_EQ(FirstDifference(one, eight, 20000), "");
}

// The kernels' rules: damping, remap, rotation amount, position amount 0,
// two-dimensional rotation, the seed's offsets.
TEST(ParticleNoiseModule, KernelRules)
{
    const size_t n = 64;
    auto run = [&](const NoiseModule& m, ParticleSystemParticles& ps, uint32_t systemSeed = 11) {
        FillNoiseStore(ps, n, 5);
        if (!ps.usesNoiseSum)
            ps.EnableNoiseSum();
        if (!ps.usesNoiseSample)
            ps.EnableNoiseSample();
        RunKernel(m, ps, n, false, systemSeed);
    };
    NoiseModule base(kMemDefault);
    base.frequency = 2.0f;
    ParticleSystemParticles plain(kMemDefault);
    run(base, plain);
    // Damping off: the strength is not divided by the frequency.
    NoiseModule undamped = base;
    undamped.damping = false;
    ParticleSystemParticles loud(kMemDefault);
    run(undamped, loud);
    for (size_t i = 0; i < n; ++i)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(loud.animatedVelocity[a][i], 2.0f * plain.animatedVelocity[a][i], 1e-5f);
    // The noise sample holds the noise vector; the sum, dt times it.
    for (size_t i = 0; i < n; ++i)
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_EQ(plain.noiseSample[a][i], plain.animatedVelocity[a][i]);
            EXPECT_FLOAT_EQ(plain.noiseSum[a][i], 0.1f * plain.noiseSample[a][i]);
        }
    // A constant remap makes every component that constant times 2f, here
    // divided by f again: 2 x 0.25.
    NoiseModule flat = base;
    flat.remapEnabled = true;
    flat.remap.Reset(kMinMaxCurveConstant, 0.25f);
    ParticleSystemParticles remapped(kMemDefault);
    run(flat, remapped);
    for (size_t i = 0; i < n; ++i)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(remapped.animatedVelocity[a][i], 0.5f, 1e-6f);
    // The remap's two constants give the upper bound, never a blend.
    flat.remap.Reset(kMinMaxCurveTwoConstants, 0.25f);
    flat.remap.SetMinScalar(-3.0f);
    run(flat, remapped);
    for (size_t i = 0; i < n; ++i)
        EXPECT_NEAR(remapped.animatedVelocity[1][i], 0.5f, 1e-6f);
    // Rotation: scalar 0 skips it whatever minScalar says; with a 2D store
    // only z turns (the store has no x and y rotation to write), by dt x
    // pi / 360 x amount x noise.
    NoiseModule turning = base;
    turning.rotationAmount.Reset(kMinMaxCurveTwoConstants, 0.0f);
    turning.rotationAmount.SetMinScalar(5.0f);
    ParticleSystemParticles still(kMemDefault);
    run(turning, still);
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(still.rotation[2][i], 0.0f);
    turning.rotationAmount.Reset(kMinMaxCurveConstant, 4.0f);
    turning.separateAxes = true;
    ParticleSystemParticles turned(kMemDefault);
    run(turning, turned);
    for (size_t i = 0; i < n; ++i)
    {
        EXPECT_NEAR(turned.rotation[2][i], 0.1f * 0.008726646f * 4.0f * turned.noiseSample[2][i], 1e-7f);
    }
    // Position amount 0: no push, yet the sample and the sum are written.
    NoiseModule noPush = base;
    noPush.positionAmount.Reset(kMinMaxCurveConstant, 0.0f);
    ParticleSystemParticles unmoved(kMemDefault);
    run(noPush, unmoved);
    for (size_t i = 0; i < n; ++i)
    {
        EXPECT_EQ(unmoved.animatedVelocity[0][i], 0.0f);
        EXPECT_EQ(FloatBits(unmoved.noiseSample[0][i]), FloatBits(plain.noiseSample[0][i]));
    }
    // The system seed places the field: the same seed the same bits, another
    // seed other values.
    ParticleSystemParticles same(kMemDefault), other(kMemDefault);
    run(base, same);
    run(base, other, 12);
    EXPECT_EQ(FirstDifference(plain, same, n), "");
    EXPECT_NE(FirstDifference(plain, other, n), "");
    float offsets[3];
    NoiseSeedOffsets(11, offsets);
    XorShiftRandom expected(11);
    for (float o : offsets)
    {
        EXPECT_EQ(o, expected.NextFloat());
        EXPECT_GE(o, 0.0f);
        EXPECT_LE(o, 1.0f);
    }
    // 1D noise: cx reads only PY (and the scroll), so particles that differ
    // only in x and z share it.
    NoiseModule lineNoise = base;
    lineNoise.quality = 0;
    ParticleSystemParticles line(kMemDefault);
    FillNoiseStore(line, 8, 3);
    for (size_t i = 0; i < 8; ++i)
    {
        line.position[1][i] = 1.25f;
        line.position[0][i] = static_cast<float>(i);
        line.position[2][i] = -static_cast<float>(i);
        line.agePercent[i] = 0.0f;
    }
    RunKernel(lineNoise, line, 8, false);
    for (size_t i = 1; i < 8; ++i)
        EXPECT_EQ(line.animatedVelocity[0][i], line.animatedVelocity[0][0]);
}

// A bad lane leaves the other lanes of its block as they would be.
TEST(ParticleNoiseModule, ABadLaneLeavesItsBlockAlone)
{
    NoiseModule m(kMemDefault);
    m.octaves = 2;
    ParticleSystemParticles clean(kMemDefault), dirty(kMemDefault);
    FillNoiseStore(clean, 8, 9);
    FillNoiseStore(dirty, 8, 9);
    dirty.position[0][5] = NAN;
    dirty.position[1][5] = INFINITY;
    dirty.position[2][6] = -1e38f;
    RunKernel(m, clean, 8, false);
    RunKernel(m, dirty, 8, false);
    for (size_t i : {0, 1, 2, 3, 4, 7})
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(FloatBits(clean.animatedVelocity[a][i]), FloatBits(dirty.animatedVelocity[a][i])) << i;
}

TEST(ParticleNoiseModule, SettingsScrollAndQuality)
{
    NoiseModule m(kMemDefault);
    EXPECT_FALSE(m.enabled);
    EXPECT_EQ(m.frequency, 0.5f);
    EXPECT_TRUE(m.damping);
    EXPECT_EQ(m.quality, 2);
    // The straight remap line through (0, -1) and (1, 1).
    for (const MinMaxCurve* c : {&m.remap, &m.remapY, &m.remapZ})
    {
        ASSERT_EQ(c->GetState(), kMinMaxCurveCurve);
        ASSERT_NE(c->GetMaxCurve(), nullptr);
        EXPECT_NEAR(c->GetMaxCurve()->EvaluateWithoutCache(0.0f), -1.0f, 1e-6f);
        EXPECT_NEAR(c->GetMaxCurve()->EvaluateWithoutCache(0.5f), 0.0f, 1e-6f);
        EXPECT_NEAR(c->GetMaxCurve()->EvaluateWithoutCache(1.0f), 1.0f, 1e-6f);
    }
    // Stored values outside the ranges load clamped.
    m.frequency = 0.0f;
    m.octaves = 9;
    m.octaveMultiplier = 1.5f;
    m.octaveScale = 0.5f;
    m.quality = 7;
    m.strength.Reset(kMinMaxCurveConstant, 1e9f);
    m.separateAxes = true;
    const std::vector<uint8_t> bytes = WriteStruct(m);
    NoiseModule read(kMemDefault);
    size_t end = 0;
    ASSERT_TRUE(StreamRead(read, bytes, &end));
    EXPECT_EQ(end, bytes.size());
    EXPECT_EQ(read.frequency, 0.0001f);
    EXPECT_EQ(read.octaves, 4);
    EXPECT_EQ(read.octaveMultiplier, 1.0f);
    EXPECT_EQ(read.octaveScale, 1.0f);
    EXPECT_EQ(read.quality, 2);
    EXPECT_EQ(read.strength.GetScalar(), 100000.0f);
    EXPECT_TRUE(read.separateAxes);
    m.octaves = 0;
    ASSERT_TRUE(StreamRead(read, WriteStruct(m)));
    EXPECT_EQ(read.octaves, 1);

    // The scroll speed's upper value, on the regular pass only.
    NoiseModule scroll(kMemDefault);
    scroll.scrollSpeed.Reset(kMinMaxCurveTwoConstants, 3.0f);
    scroll.scrollSpeed.SetMinScalar(1.0f);
    ParticleSystemParticles ps(kMemDefault);
    FillNoiseStore(ps, 4, 1);
    const float dt[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    scroll.Update(ps, 3, 5.0f, 0, 4, dt, true, 1.0f, false);
    EXPECT_FLOAT_EQ(scroll.scrollOffset, 1.5f);
    scroll.Update(ps, 3, 5.0f, 0, 4, dt, false, 1.0f, false);
    EXPECT_FLOAT_EQ(scroll.scrollOffset, 1.5f);
    scroll.ResetScrollOffset();
    EXPECT_EQ(scroll.scrollOffset, 0.0f);

    // A quality outside 0..2 says so and touches nothing.
    g_NoiseLog.clear();
    SetLogEntryCallback(&CaptureNoiseLog);
    scroll.quality = 7;
    const float before = ps.animatedVelocity[0][0];
    scroll.Update(ps, 3, 5.0f, 0, 4, dt, true, 1.0f, false);
    SetLogEntryCallback(nullptr);
    ASSERT_EQ(g_NoiseLog.size(), 1u);
    EXPECT_EQ(g_NoiseLog[0], "Unexpected number of dimensions passed to particle noise");
    EXPECT_EQ(ps.animatedVelocity[0][0], before);

    // The module's form ends where the block's next begins.
    ParticleSystemModules a(kMemDefault), b(kMemDefault);
    a.m_NoiseModule.enabled = true;
    a.m_NoiseModule.octaves = 3;
    ASSERT_TRUE(StreamRead(b, WriteStruct(a)));
    EXPECT_TRUE(b.m_NoiseModule.enabled);
    EXPECT_EQ(b.m_NoiseModule.octaves, 3);
    EXPECT_TRUE(b.m_CustomDataModule.enabled == a.m_CustomDataModule.enabled);
}

TEST(ParticleNoiseModule, SizePass)
{
    NoiseModule m(kMemDefault);
    m.enabled = true;
    ParticleSystemParticles ps(kMemDefault);
    FillNoiseStore(ps, 8, 2);
    ps.EnableSize();
    ps.EnableNoiseSample();
    const float samples[8] = {0.5f, -0.5f, 1.0f, -1.0f, 0.0f, 2.0f, -4.0f, 0.25f};
    for (size_t i = 0; i < 8; ++i)
    {
        ps.noiseSample[0][i] = samples[i];
        ps.startSize[0][i] = 2.0f;
        ps.size[0][i] = 3.0f;
    }
    // Amount 0: nothing, even with samples.
    m.UpdateSize(ps, false, 0, 8, false);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(ps.size[0][i], 3.0f);
    // Amount 1 from the start size: 2 (1 + n / 2), never below 0.
    m.sizeAmount.Reset(kMinMaxCurveConstant, 1.0f);
    for (bool oneLane : {false, true})
    {
        m.UpdateSize(ps, false, 0, 8, oneLane);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(ps.size[0][i], 2.0f * std::max(0.0f, 1.0f + 0.5f * samples[i])) << i;
    }
    // With the sizes written, on top of them.
    for (size_t i = 0; i < 8; ++i)
        ps.size[0][i] = 3.0f;
    m.UpdateSize(ps, true, 0, 8, false);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(ps.size[0][i], 3.0f * std::max(0.0f, 1.0f + 0.5f * samples[i])) << i;
    EXPECT_TRUE(m.NeedsNoiseSamples());
}

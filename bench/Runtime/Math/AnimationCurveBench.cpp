// Curve evaluation against a plain cubic Hermite loop over the same keys with
// the segment already known, and a value-array blend against a plain
// weighted sum over as many floats, measured in the same run; ratios printed
// at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Animation/kinema/valuearray.h"
#include "Runtime/Math/AnimationCurveEvaluate.h"

namespace
{
// Times AnimationCurve::Evaluate and the kinema blend calls, each beside a hand-written loop that
// does a similar amount of arithmetic. Two fixtures, built on first use and kept for the whole
// process, hold the input, so random generation and segment lookup stay outside the timed loops.
// Every benchmark reports its items per second; RatioReporter stores these rates by benchmark
// name, and main divides them once all benchmarks have run. The names given at registration must
// therefore match the strings main looks up.
constexpr int kKeys = 64;
constexpr int kSamples = 4096;

struct Fixture
{
    AnimationCurve curve;
    std::vector<float> forward;
    std::vector<float> random;
    std::vector<int> forwardSegment;
    std::vector<int> randomSegment;

    Fixture()
    {
        // The fixed seed gives the same keys and sample times on each run.
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        std::vector<Keyframe> keys;
        float t = 0.0f;
        for (int i = 0; i < kKeys; ++i)
        {
            Keyframe k(t, d(rng));
            k.inSlope = d(rng);
            k.outSlope = d(rng);
            keys.push_back(k);
            // The gap to the next key lies between 0.5 and 1.5: a draw of 0 gives 0.5 + 0.5 * 1 =
            // 1. Key times thus strictly increase, and PlainHermite never divides by zero.
            t += 0.5f + 0.5f * (d(rng) + 1.0f);
        }
        curve.Assign(keys.data(), keys.size());
        const float end = curve.m_Curve[kKeys - 1].time;
        std::uniform_real_distribution<float> anywhere(0.0f, end);
        for (int i = 0; i < kSamples; ++i)
        {
            // The last sample is 4095/4096 of the end time, so the forward times stay within the
            // keys.
            forward.push_back(end * static_cast<float>(i) / kSamples);
            random.push_back(anywhere(rng));
        }
        // Segments are looked up here, after the curve has its keys, so that the plain loop pays
        // nothing for the search.
        for (float s : forward)
            forwardSegment.push_back(Segment(s));
        for (float s : random)
            randomSegment.push_back(Segment(s));
    }
    // Returns the index of the key that starts the segment holding t. A time equal to a key's time
    // belongs to the segment starting there: with keys at 0, 1 and 2, t = 1 gives 1. The bound i +
    // 2 < kKeys stops at 62, so index + 1 is still a valid key even at the end of the curve.
    int Segment(float t) const
    {
        int i = 0;
        while (i + 2 < kKeys && curve.m_Curve[i + 1].time <= t)
            ++i;
        return i;
    }
};

Fixture& Data()
{
    static Fixture f;
    return f;
}

// Evaluates the cubic on s, which runs from 0 at l to 1 at r. Slopes are per unit of time, hence
// the factor dx. At s = 0.5 both values weigh 0.5, outSlope weighs 0.125 * dx and inSlope -0.125 *
// dx. Needs r.time greater than l.time.
float PlainHermite(const Keyframe& l, const Keyframe& r, float t)
{
    const float dx = r.time - l.time;
    const float s = (t - l.time) / dx;
    const float s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * l.value + (s3 - 2 * s2 + s) * dx * l.outSlope + (s3 - s2) * dx * r.inSlope + (3 * s2 - 2 * s3) * r.value;
}

void BM_Curve(benchmark::State& state, bool randomTimes)
{
    Fixture& f = Data();
    const std::vector<float>& times = randomTimes ? f.random : f.forward;
    // One cache serves the whole run, so what it holds carries over from sample to sample and from
    // one pass to the next.
    AnimationCurve::Cache cache;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float t : times)
            sum += f.curve.Evaluate(t, &cache);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}

void BM_PlainHermite(benchmark::State& state, bool randomTimes)
{
    Fixture& f = Data();
    const std::vector<float>& times = randomTimes ? f.random : f.forward;
    const std::vector<int>& segments = randomTimes ? f.randomSegment : f.forwardSegment;
    const Keyframe* keys = f.curve.m_Curve.data();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kSamples; ++i)
        {
            // Times and segments are parallel arrays; both must come from the same order, forward
            // or random.
            const int s = segments[size_t(i)];
            sum += PlainHermite(keys[s], keys[s + 1], times[size_t(i)]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}

// Four inputs of 200 transforms (position, rotation, scale) and 100 floats.
constexpr int kTransforms = 200;
constexpr int kFloats = 100;
constexpr int kInputs = 4;
// Each transform counts as three vectors of four floats, fourth components included: 200 * 12 +
// 100 = 2500.
constexpr int kBlendFloats = kTransforms * 12 + kFloats;

struct BlendFixture
{
    kinema::memory::HeapAllocator heap{kMemAnimation};
    kinema::ValueArrayConstant* constant;
    kinema::ValueArray* in[kInputs];
    kinema::ValueArray* out;
    kinema::ValueArrayMask* inMask;
    kinema::ValueArrayMask* outMask;
    kinema::ValueArrayWeight* weights;
    std::vector<float> plainIn[kInputs];
    std::vector<float> plainOut;

    BlendFixture()
    {
        // All 700 entries start as floats; the loop below retypes the first 600. Entries 0 to 199
        // become positions, 200 to 399 rotations and 400 to 599 scales, which leaves the last 100
        // as floats. This happens before any array is created from the constant.
        constant = kinema::CreateUniformValueArrayConstant(kinema::kFloatType, kTransforms * 3 + kFloats, heap);
        for (int i = 0; i < kTransforms; ++i)
        {
            constant->m_ValueArray[i].m_Type = kinema::kPositionType;
            constant->m_ValueArray[kTransforms + i].m_Type = kinema::kQuaternionType;
            constant->m_ValueArray[2 * kTransforms + i].m_Type = kinema::kScaleType;
        }
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (int k = 0; k < kInputs; ++k)
        {
            in[k] = kinema::CreateValueArray(constant, heap);
            for (int i = 0; i < kTransforms; ++i)
            {
                in[k]->m_PositionValues[i] = {d(rng), d(rng), d(rng), 0};
                in[k]->m_QuaternionValues[i] = kinema::NormalizeQuaternion({d(rng), d(rng), d(rng), d(rng)});
                // Scales are spread around 1, from 0 to 2.
                in[k]->m_ScaleValues[i] = {1 + d(rng), 1 + d(rng), 1 + d(rng), 0};
            }
            for (int i = 0; i < kFloats; ++i)
                in[k]->m_FloatValues[i] = d(rng);
            plainIn[k].resize(kBlendFloats);
            // The plain inputs are separate draws; they match the value arrays in float count, not
            // in content.
            for (int j = 0; j < kBlendFloats; ++j)
                plainIn[k][size_t(j)] = d(rng);
        }
        out = kinema::CreateValueArray(constant, heap);
        inMask = kinema::CreateValueArrayMask(constant, heap);
        outMask = kinema::CreateValueArrayMask(constant, heap);
        weights = kinema::CreateValueArrayWeight(constant, heap);
        kinema::FillMask(*inMask, 1);
        plainOut.resize(kBlendFloats);
    }
};

BlendFixture& Blend()
{
    static BlendFixture f;
    return f;
}

// The weights add up to 1, and both blend benchmarks use them.
const float kBlendWeights[kInputs] = {0.1f, 0.2f, 0.3f, 0.4f};

void BM_ValueArrayBlend(benchmark::State& state)
{
    BlendFixture& f = Blend();
    for (auto _ : state)
    {
        // The output mask is handed to all four accumulate calls, so each iteration clears it
        // first; otherwise it would start from the mask the previous iteration left.
        kinema::ClearMask(*f.outMask);
        for (int k = 0; k < kInputs; ++k)
            kinema::AccumulateValues(*f.in[k], *f.inMask, *f.out, *f.outMask, *f.weights, kBlendWeights[k]);
        // Runs once per iteration, after all inputs are accumulated.
        kinema::CompleteValues(nullptr, *f.outMask, *f.weights, *f.out);
        benchmark::DoNotOptimize(f.out->m_FloatValues[0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlendFloats * kInputs);
}

void BM_PlainWeightedSum(benchmark::State& state)
{
    BlendFixture& f = Blend();
    float* out = f.plainOut.data();
    for (auto _ : state)
    {
        // The loop below adds into the output, so it has to restart from zero; the fill is part of
        // the measured time.
        std::fill(f.plainOut.begin(), f.plainOut.end(), 0.0f);
        for (int k = 0; k < kInputs; ++k)
        {
            const float* in = f.plainIn[k].data();
            const float w = kBlendWeights[k];
            for (int j = 0; j < kBlendFloats; ++j)
                out[j] += w * in[j];
        }
        benchmark::DoNotOptimize(out[0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlendFloats * kInputs);
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // The items_per_second counter exists because each benchmark calls SetItemsProcessed. A later
    // run of the same name replaces the earlier rate. The base class call keeps the usual console
    // table.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
}  // namespace

// The captured name becomes a suffix, giving BM_Curve/Forward, the key main reads.
BENCHMARK_CAPTURE(BM_Curve, Forward, false);
BENCHMARK_CAPTURE(BM_PlainHermite, Forward, false);
BENCHMARK_CAPTURE(BM_Curve, Random, true);
BENCHMARK_CAPTURE(BM_PlainHermite, Random, true);
BENCHMARK(BM_ValueArrayBlend);
BENCHMARK(BM_PlainWeightedSum);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* const names[] = {"Forward", "Random"};
    for (const char* name : names)
    {
        // A benchmark left out by a command-line filter has no entry, and operator[] then yields
        // 0, so the check below drops the ratio. These are rates, so a result above 1 means the
        // curve is faster: 50 million against 100 million items per second prints 0.500.
        const double ours = reporter.rates[std::string("BM_Curve/") + name];
        const double loop = reporter.rates[std::string("BM_PlainHermite/") + name];
        if (ours > 0 && loop > 0)
            std::printf("%s: curve / plain Hermite loop %.3f\n", name, ours / loop);
    }
    const double blend = reporter.rates["BM_ValueArrayBlend"];
    const double plain = reporter.rates["BM_PlainWeightedSum"];
    if (blend > 0 && plain > 0)
        std::printf("Blend: value array / plain weighted sum %.3f\n", blend / plain);
    benchmark::Shutdown();
    return 0;
}

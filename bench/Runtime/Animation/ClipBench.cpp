// Forward playback of a 100-curve streamed clip and a 100-curve dense clip
// at 60 Hz, against a plain loop evaluating the same cubic segments with the
// segment already known and a plain lerp over the same rows, measured in
// the same run; ratios printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Animation/kinema/clipbuilder.h"
#include "Runtime/Animation/kinema/clipsampling.h"
#include "Runtime/Math/AnimationCurveEvaluate.h"

namespace
{
// Measures sampling of streamed and dense animation clips against loops that do just the
// arithmetic. ClipBenchFixture makes one set of random curves, builds both clips from it, then
// decodes the streamed data into per-curve segments and works out in advance which segment each
// sample falls in. The four benchmarks share that fixture and walk the same ascending sample
// times, so their rates can be compared. Each counts one curve at one time as an item, and main
// prints clip over peer for each format.
constexpr int kCurves = 100;
constexpr float kLength = 10.0f;
constexpr float kRate = 60.0f;
// Half the playback rate, so about every second sample falls between two stored rows and needs
// real interpolation.
constexpr float kDenseRate = 30.0f;

struct ClipBenchFixture
{
    // Backs both clips and the streamed benchmark's working memory. As the first member it is
    // destroyed last.
    kinema::memory::ChainedAllocator alloc{1 << 20, kMemAnimation};
    kinema::Clip* streamed = nullptr;
    kinema::Clip* dense = nullptr;
    std::vector<float> times;
    // Per curve its segments as (time, c0, c1, c2, c3), and per sample and
    // curve the segment that holds the sample.
    std::vector<std::vector<float>> segments;
    std::vector<int> segmentAt;

    ClipBenchFixture()
    {
        // A fixed seed, so repeated runs of the same build measure the same curves.
        std::mt19937 rng(60);
        std::uniform_real_distribution<float> v(-1.0f, 1.0f);
        std::vector<AnimationCurve> curves(kCurves);
        for (AnimationCurve& c : curves)
        {
            std::vector<Keyframe> keys;
            // v gives -1 to 1, so keys lie 0.25 to 0.75 s apart; a draw of 0 gives 0.5 s. Each
            // curve gets its own key times, and its last key may come a little before kLength.
            for (float t = 0.0f; t <= kLength + 1e-3f; t += 0.25f + 0.25f * (v(rng) + 1.0f))
            {
                Keyframe k(t, v(rng));
                k.inSlope = v(rng);
                k.outSlope = v(rng);
                keys.push_back(k);
            }
            c.Assign(keys.data(), keys.size());
        }
        streamed = kinema::CreateClip(alloc);
        kinema::StreamedClipBuilder* b = kinema::StreamedClipBuilder::Create(kCurves, 0);
        for (int i = 0; i < kCurves; ++i)
            b->AddFloatCurve(i, curves[size_t(i)]);
        // Writes the finished stream into the clip with the fixture's allocator. The builder is
        // destroyed only after this.
        kinema::StreamedClipBuilder::Finish(*b, streamed->m_StreamedClip, alloc);
        kinema::StreamedClipBuilder::Destroy(b);
        dense = kinema::CreateClip(alloc);
        // Sets the start, length and rate first; the AddFloatCurve calls below then fill in one
        // curve each.
        kinema::DenseClipBuilder::Init(dense->m_DenseClip, kCurves, alloc, 0.0f, kLength, kDenseRate);
        for (int i = 0; i < kCurves; ++i)
            kinema::DenseClipBuilder::AddFloatCurve(dense->m_DenseClip, uint32_t(i), curves[size_t(i)]);

        for (float t = 0.0f; t < kLength; t += 1.0f / kRate)
            times.push_back(t);
        // The same cubics the builder stored, read back from the stream.
        segments.resize(kCurves);
        const uint32_t* w = streamed->m_StreamedClip.data.Get();
        // The stream is a run of frames: a time, a key count, then five words per key, namely the
        // curve index and four coefficients. A frame with 3 keys takes 2 + 5 * 3 = 17 words. A
        // count of 0 ends the walk.
        for (uint32_t at = 0; w[at + 1] != 0;)
        {
            float ft;
            // Times and coefficients are floats stored in 32-bit words; memcpy reads their bits
            // without breaking the aliasing rules.
            std::memcpy(&ft, &w[at], 4);
            for (uint32_t k = 0; k < w[at + 1]; ++k)
            {
                const uint32_t* key = w + at + 2 + 5 * k;
                // Each key adds five floats to its curve's list, the frame's time and then the
                // coefficients, so segment i of a curve starts at element 5 * i.
                std::vector<float>& s = segments[key[0]];
                s.push_back(ft);
                for (int j = 1; j <= 4; ++j)
                {
                    float c;
                    std::memcpy(&c, &key[j], 4);
                    s.push_back(c);
                }
            }
            at += 2 + 5 * w[at + 1];
        }
        // Samples on the outside, curves on the inside: the entry for sample n and curve c is at n
        // * 100 + c. BM_PlainSegments steps through in just this order.
        for (float t : times)
            for (int c = 0; c < kCurves; ++c)
            {
                const std::vector<float>& s = segments[size_t(c)];
                int i = 0;
                // Finds the last segment that starts at or before t. With starts 0, 0.5 and 1.1
                // and t = 0.6 it stops at 1. The size test comes first, so times after the last
                // start stay on the last segment.
                while (size_t(i + 1) * 5 < s.size() && s[size_t(i + 1) * 5] <= t)
                    ++i;
                segmentAt.push_back(i);
            }
    }
};

// Built on the first call, which each benchmark makes before its timed loop, and shared from then
// on.
ClipBenchFixture& ClipData()
{
    static ClipBenchFixture f;
    return f;
}

void BM_StreamedClip(benchmark::State& state)
{
    ClipBenchFixture& f = ClipData();
    kinema::ClipMemory* mem = kinema::CreateClipMemory(*f.streamed, f.alloc);
    kinema::ClipOutput* out = kinema::CreateClipOutput(*f.streamed, f.alloc);
    for (auto _ : state)
    {
        for (float t : f.times)
        {
            // mem is carried from one sample to the next and is not reset between passes, so each
            // new pass begins with a jump from the end of the clip back to 0.
            kinema::EvaluateClip(*f.streamed, t, *mem, *out);
            benchmark::DoNotOptimize(out->m_Values[kCurves - 1]);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.times.size()) * kCurves);
}

void BM_PlainSegments(benchmark::State& state)
{
    ClipBenchFixture& f = ClipData();
    std::vector<float> out(kCurves);
    for (auto _ : state)
    {
        // Rewinds for every pass; seg then moves one entry per curve and stays in step with the
        // two loops.
        const int* seg = f.segmentAt.data();
        for (float t : f.times)
        {
            for (int c = 0; c < kCurves; ++c, ++seg)
            {
                const float* s = f.segments[size_t(c)].data() + size_t(*seg) * 5;
                const float d = t - s[0];
                // The cubic in nested form, with d the time since the segment began. Coefficients
                // 0, 0, 2, 1 at d = 0.5 give 2 * 0.5 + 1 = 2; at d = 0 the result is the last
                // coefficient.
                out[size_t(c)] = ((s[1] * d + s[2]) * d + s[3]) * d + s[4];
            }
            benchmark::DoNotOptimize(out[kCurves - 1]);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.times.size()) * kCurves);
}

void BM_DenseClip(benchmark::State& state)
{
    ClipBenchFixture& f = ClipData();
    // The sampler's records live apart from the clip, as an animator's do.
    kinema::memory::HeapAllocator heap(kMemAnimation);
    kinema::ClipMemory* mem = kinema::CreateClipMemory(*f.dense, heap);
    kinema::ClipOutput* out = kinema::CreateClipOutput(*f.dense, heap);
    for (auto _ : state)
    {
        for (float t : f.times)
        {
            kinema::EvaluateClip(*f.dense, t, *mem, *out);
            benchmark::DoNotOptimize(out->m_Values[kCurves - 1]);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.times.size()) * kCurves);
    // Both records came from heap, so they go back to that same allocator before it leaves scope.
    kinema::DestroyClipOutput(out, heap);
    kinema::DestroyClipMemory(mem, heap);
}

void BM_PlainLerp(benchmark::State& state)
{
    ClipBenchFixture& f = ClipData();
    const kinema::DenseClip& d = f.dense->m_DenseClip;
    const float* rows = d.m_SampleArray.Get();
    std::vector<float> out(kCurves);
    for (auto _ : state)
    {
        for (float t : f.times)
        {
            // Turns time into a row position; the clip begins at 0, so no offset is needed. t =
            // 1.05 at 30 rows per second gives 31.5, so i = 31, u = 0.5 and the result lies
            // halfway between rows 31 and 32.
            const float x = t * d.m_SampleRate;
            const int i = int(x);
            const float u = x - float(i);
            const float* a = rows + size_t(i) * kCurves;
            // A row holds one float per curve, so the next row begins kCurves floats further on.
            const float* b = a + kCurves;
            for (int c = 0; c < kCurves; ++c)
                out[size_t(c)] = a[c] + u * (b[c] - a[c]);
            benchmark::DoNotOptimize(out[kCurves - 1]);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.times.size()) * kCurves);
}

class ClipRatioReporter : public benchmark::ConsoleReporter
{
public:
    // Takes the rate that the library computes from SetItemsProcessed, then forwards the runs so
    // that the table is still printed.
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

BENCHMARK(BM_StreamedClip);
BENCHMARK(BM_PlainSegments);
BENCHMARK(BM_DenseClip);
BENCHMARK(BM_PlainLerp);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ClipRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Rates, so a ratio under 1 means that the clip sampler is slower than its peer: 200 over 400
    // prints 0.500. A benchmark that did not run reads as 0, and the checks below skip its line.
    const double s = reporter.rates["BM_StreamedClip"], ps = reporter.rates["BM_PlainSegments"];
    const double d = reporter.rates["BM_DenseClip"], pd = reporter.rates["BM_PlainLerp"];
    if (s > 0 && ps > 0)
        std::printf("Streamed: clip / plain segment loop %.3f\n", s / ps);
    if (d > 0 && pd > 0)
        std::printf("Dense: clip / plain lerp %.3f\n", d / pd);
    benchmark::Shutdown();
    return 0;
}

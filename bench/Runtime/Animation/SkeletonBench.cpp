// Local to global of a 100-node pose, and a four-input human pose blend
// (clear, accumulate, finish), each against a plain scalar loop doing the
// same quaternion and float arithmetic over flat arrays, in one run; ratios
// printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Animation/kinema/humanpose.h"
#include "Runtime/Animation/kinema/skeleton.h"
#include "Runtime/Animation/kinema/xformmath.h"

namespace
{
// Times the engine's pose code and hand-written scalar loops on identical numbers. One fixture,
// built on first use, fills the engine structures with random values and copies every value into
// flat float arrays, so each engine benchmark has a plain twin that reads the same data in another
// layout. Each benchmark rewrites its own output from the start in every iteration and leaves the
// inputs alone, so they can run in any order or be filtered. The reporter keeps each benchmark's
// items per second by name, and main divides the pairs once all runs are over.
constexpr uint32_t kNodes = 100;
constexpr int kInputs = 4;

struct SkeletonBenchFixture
{
    kinema::memory::ChainedAllocator alloc{1 << 20, kMemAnimation};
    kinema::skeleton::Skeleton* skeleton = nullptr;
    kinema::skeleton::SkeletonPose* local = nullptr;
    kinema::skeleton::SkeletonPose* global = nullptr;
    std::vector<int> parents;
    // Per node t (3), q (4), s (3).
    std::vector<float> flatLocal, flatGlobal;
    kinema::HumanPose inputs[kInputs];
    kinema::HumanPose output;
    // The weights add up to one, so the identity fill at the end of the plain blend comes out at
    // about zero.
    float weights[kInputs] = {0.1f, 0.2f, 0.3f, 0.4f};
    // Per input: 5 frames of t (3) and q (4), then 55 + 40 muscles and 63 translation floats.
    static constexpr int kFrameFloats = 5 * 7;
    // With the 35 frame floats this makes 193 floats per input, so the four inputs take 772 floats
    // in flatInputs.
    static constexpr int kValueFloats = 55 + 40 + 63;
    std::vector<float> flatInputs, flatOutput;

    SkeletonBenchFixture()
    {
        // The fixed seed repeats the data from run to run. The flat arrays are copied from the
        // stored values, not drawn again, so both sides agree whatever order the arguments are
        // evaluated in.
        std::mt19937 rng(100);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        skeleton = kinema::skeleton::CreateSkeleton(kNodes, 0, alloc);
        local = kinema::skeleton::CreateSkeletonPose(skeleton, alloc);
        global = kinema::skeleton::CreateSkeletonPose(skeleton, alloc);
        for (uint32_t i = 0; i < kNodes; ++i)
        {
            // A parent index is below its child's: node 1 gets 0, node 5 gets one of 0 to 4. The
            // plain loop relies on this to finish in one forward pass.
            const int p = i == 0 ? -1 : int(rng() % i);
            skeleton->m_Node[i].m_ParentId = p;
            parents.push_back(p);
            kinema::xform& x = local->m_X[i];
            x.t = kinema::float3(u(rng), u(rng), u(rng));
            x.q = kinema::math::quatNormalize(kinema::float4(u(rng), u(rng), u(rng), u(rng)));
            // Scales stay between 0.8 and 1.2, so no node collapses or mirrors.
            x.s = kinema::float3(1.0f + 0.2f * u(rng), 1.0f + 0.2f * u(rng), 1.0f + 0.2f * u(rng));
            // The plain loop indexes this order directly: translation at 0 to 2, rotation at 3 to
            // 6 with w last, scale at 7 to 9.
            const float f[10] = {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w, x.s.x, x.s.y, x.s.z};
            flatLocal.insert(flatLocal.end(), f, f + 10);
        }
        flatGlobal.resize(flatLocal.size());
        for (kinema::HumanPose& p : inputs)
        {
            kinema::human::HumanPoseReset(p);
            // Writes one frame into the pose and appends the same seven floats. The calls below
            // must keep root, goals, body, left hand, right hand, translations, because the plain
            // blend finds its values by offset alone.
            auto frame = [&](kinema::xform& x) {
                x.t = kinema::float3(u(rng), u(rng), u(rng));
                x.q = kinema::math::quatNormalize(kinema::float4(u(rng), u(rng), u(rng), u(rng)));
                const float f[7] = {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w};
                flatInputs.insert(flatInputs.end(), f, f + 7);
            };
            frame(p.m_RootX);
            for (kinema::HumanGoal& g : p.m_GoalArray)
                frame(g.m_X);
            // The assignment inside the call stores the value in the pose and pushes that same
            // value, so a single draw feeds both layouts.
            for (float& v : p.m_DoFArray)
                flatInputs.push_back(v = u(rng));
            for (float& v : p.m_LeftHandPose.m_DoFArray)
                flatInputs.push_back(v = u(rng));
            for (float& v : p.m_RightHandPose.m_DoFArray)
                flatInputs.push_back(v = u(rng));
            for (kinema::float3& t : p.m_TDoFArray)
            {
                t = kinema::float3(u(rng), u(rng), u(rng));
                flatInputs.push_back(t.x);
                flatInputs.push_back(t.y);
                flatInputs.push_back(t.z);
            }
        }
        flatOutput.resize(kFrameFloats + kValueFloats);
    }
};

SkeletonBenchFixture& SkeletonData()
{
    // Built by the first benchmark that asks for it, before its timed loop starts, and shared by
    // the others.
    static SkeletonBenchFixture f;
    return f;
}

void BM_SkeletonLocalToGlobal(benchmark::State& state)
{
    SkeletonBenchFixture& f = SkeletonData();
    for (auto _ : state)
    {
        kinema::skeleton::SkeletonPoseComputeGlobal(f.skeleton, f.local, f.global);
        // Reading one result and clobbering memory keeps the compiler from dropping the stores of
        // an iteration.
        benchmark::DoNotOptimize(f.global->m_X[kNodes - 1].t.x);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}

void BM_PlainLocalToGlobal(benchmark::State& state)
{
    SkeletonBenchFixture& f = SkeletonData();
    for (auto _ : state)
    {
        const float* l = f.flatLocal.data();
        float* g = f.flatGlobal.data();
        // Node 0 has parent -1, which would index before the array, so its global is copied from
        // its local and the loop starts at 1.
        for (int k = 0; k < 10; ++k)
            g[k] = l[k];
        for (uint32_t i = 1; i < kNodes; ++i)
        {
            const float* p = g + 10 * f.parents[i];
            const float* c = l + 10 * i;
            float* o = g + 10 * i;
            // The child's translation is scaled by the parent before it is rotated; the other
            // order would give a different position under uneven scale.
            const float vx = p[7] * c[0], vy = p[8] * c[1], vz = p[9] * c[2];
            const float qx = p[3], qy = p[4], qz = p[5], qw = p[6];
            const float cx = qy * vz - qz * vy, cy = qz * vx - qx * vz, cz = qx * vy - qy * vx;
            const float ccx = qy * cz - qz * cy, ccy = qz * cx - qx * cz, ccz = qx * cy - qy * cx;
            // Rotates v by the unit quaternion q as v + 2(w(q x v) + q x (q x v)). For a quarter
            // turn about z, q = (0, 0, 0.707, 0.707) and v = (1, 0, 0): the first cross is (0,
            // 0.707, 0), the second (-0.5, 0, 0), and the result (0, 1, 0).
            o[0] = p[0] + vx + 2.0f * (qw * cx + ccx);
            o[1] = p[1] + vy + 2.0f * (qw * cy + ccy);
            o[2] = p[2] + vz + 2.0f * (qw * cz + ccz);
            const float bx = c[3], by = c[4], bz = c[5], bw = c[6];
            // Quaternion product with the parent on the left; swapping the operands would apply
            // the rotations in the wrong order.
            o[3] = qw * bx + qx * bw + qy * bz - qz * by;
            o[4] = qw * by + qy * bw + qz * bx - qx * bz;
            o[5] = qw * bz + qz * bw + qx * by - qy * bx;
            o[6] = qw * bw - qx * bx - qy * by - qz * bz;
            o[7] = p[7] * c[7];
            o[8] = p[8] * c[8];
            o[9] = p[9] * c[9];
        }
        benchmark::DoNotOptimize(g[10 * kNodes - 1]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}

void BM_HumanPoseBlend(benchmark::State& state)
{
    SkeletonBenchFixture& f = SkeletonData();
    for (auto _ : state)
    {
        // The output outlives the iteration, so without this each blend would add onto the last
        // one.
        kinema::human::HumanPoseClear(f.output);
        float total = 0.0f;
        for (int i = 0; i < kInputs; ++i)
        {
            kinema::human::HumanPoseAccumulate(f.output, f.inputs[i], f.weights[i]);
            total += f.weights[i];
        }
        kinema::human::HumanPoseBlendFinish(f.output, total);
        benchmark::DoNotOptimize(f.output.m_DoFArray[54]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kInputs);
}

void BM_PlainPoseBlend(benchmark::State& state)
{
    SkeletonBenchFixture& f = SkeletonData();
    constexpr int kF = SkeletonBenchFixture::kFrameFloats, kV = SkeletonBenchFixture::kValueFloats;
    for (auto _ : state)
    {
        float* o = f.flatOutput.data();
        for (int k = 0; k < kF + kV; ++k)
            o[k] = 0.0f;
        float total = 0.0f;
        for (int i = 0; i < kInputs; ++i)
        {
            // Inputs lie end to end, 193 floats apart: input 2 starts at float 386.
            const float* in = f.flatInputs.data() + size_t(i) * (kF + kV);
            const float w = f.weights[i];
            for (int k = kF; k < kF + kV; ++k)
                o[k] += w * in[k];
            for (int fr = 0; fr < 5; ++fr)
            {
                float* of = o + 7 * fr;
                const float* sf = in + 7 * fr;
                of[0] += w * sf[0];
                of[1] += w * sf[1];
                of[2] += w * sf[2];
                const float d = of[3] * sf[3] + of[4] * sf[4] + of[5] * sf[5] + of[6] * sf[6];
                // q and -q are the same rotation, so an input pointing away from the sum is added
                // negated; otherwise the two would cancel. The first input meets a zero sum, where
                // signbit may also see a negative zero, and either sign is then right.
                const float ws = std::signbit(d) ? -w : w;
                for (int c = 3; c < 7; ++c)
                    of[c] += ws * sf[c];
            }
            total += w;
        }
        // Weight short of one goes to the identity rotation through w: a total of 0.7 would add
        // 0.3. A total above one adds nothing.
        const float fill = std::fmin(std::fmax(1.0f - total, 0.0f), 1.0f);
        for (int fr = 0; fr < 5; ++fr)
        {
            float* of = o + 7 * fr;
            of[6] += fill;
            // A weighted sum of unit quaternions is generally shorter than one, so it is scaled
            // back to unit length.
            const float len2 = of[3] * of[3] + of[4] * of[4] + of[5] * of[5] + of[6] * of[6];
            const float r = 1.0f / std::sqrt(len2);
            for (int c = 3; c < 7; ++c)
                of[c] *= r;
        }
        benchmark::DoNotOptimize(o[kF + kV - 1]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kInputs);
}

class SkeletonRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            auto it = r.counters.find("items_per_second");
            // A run without the counter leaves no entry, which main then reads as zero.
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
}  // namespace

BENCHMARK(BM_SkeletonLocalToGlobal);
BENCHMARK(BM_PlainLocalToGlobal);
BENCHMARK(BM_HumanPoseBlend);
BENCHMARK(BM_PlainPoseBlend);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SkeletonRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Indexing the map yields 0 for a benchmark that was filtered out, and the checks below then
    // skip the division. Rates are compared, so a ratio above 1 means the engine code is faster.
    const double s = reporter.rates["BM_SkeletonLocalToGlobal"], ps = reporter.rates["BM_PlainLocalToGlobal"];
    const double h = reporter.rates["BM_HumanPoseBlend"], ph = reporter.rates["BM_PlainPoseBlend"];
    if (s > 0 && ps > 0)
        std::printf("Local to global: pose / plain loop %.3f\n", s / ps);
    if (h > 0 && ph > 0)
        std::printf("Human pose blend: pose / plain loop %.3f\n", h / ph);
    benchmark::Shutdown();
    return 0;
}

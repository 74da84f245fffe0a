// One humanoid evaluation (muscles to skeleton, four-limb IK with look-at,
// twist) on the data builder's humanoid rig, against a plain loop doing the
// same bone rotations and two-bone solves with the C library's sine,
// cosine, acos and atan2, in one run; the ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/kinema/humanoid.h"
#include "Runtime/Animation/kinema/humanpose.h"
#include "Runtime/Animation/kinema/xformmath.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tools/databuilder/AvatarRigs.h"

namespace
{
using namespace kinema;

struct HumanoidBenchFixture
{
    Avatar* avatar = nullptr;
    const Human* human = nullptr;
    skeleton::SkeletonPose* local = nullptr;
    skeleton::SkeletonPose* global = nullptr;
    skeleton::SkeletonPose* scratch = nullptr;
    HumanPose pose, out;
    // Plain loop: per node parent, local t (3), angles (3); globals t (3), q (4).
    std::vector<int> parents;
    std::vector<float> offsets, angles, gt, gq;

    HumanoidBenchFixture()
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterAvatarClass();
        InitializeObjectModel();
        avatar = static_cast<Avatar*>(Object::Produce(TypeOf<Avatar>(), TypeOf<Avatar>(), 0, kMemBaseObject, kCreateObjectDefault));
        BuildHumanoidTestAvatar(*avatar);
        human = avatar->GetAsset()->m_Human.Get();
        local = skeleton::CreateSkeletonPose(human->m_Skeleton.Get(), avatar->GetAllocator());
        global = skeleton::CreateSkeletonPose(human->m_Skeleton.Get(), avatar->GetAllocator());
        scratch = skeleton::CreateSkeletonPose(human->m_Skeleton.Get(), avatar->GetAllocator());
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u(-0.5f, 0.5f);
        human::HumanPoseReset(pose);
        for (float& m : pose.m_DoFArray)
            m = u(rng);
        for (int g = 0; g < 4; ++g)
        {
            pose.m_GoalArray[g].m_X.t = float3(g % 2 ? 0.2f : -0.2f, g < 2 ? 0.9f : 1.6f, 0.2f);
            pose.m_GoalArray[g].m_WeightT = 1.0f;
            pose.m_GoalArray[g].m_WeightR = 0.5f;
        }
        pose.m_LookAtPosition = float3(0.5f, 2.0f, 2.0f);
        pose.m_LookAtWeight = float4(0.5f, 0.3f, 1.0f, 0.0f);
        const skeleton::Skeleton* sk = human->m_Skeleton.Get();
        for (uint32_t i = 0; i < sk->m_Count; ++i)
        {
            parents.push_back(sk->m_Node[i].m_ParentId);
            const float3& t = human->m_SkeletonPose->m_X[i].t;
            offsets.insert(offsets.end(), {t.x, t.y, t.z});
            angles.insert(angles.end(), {u(rng), u(rng), u(rng)});
        }
        gt.resize(sk->m_Count * 3);
        gq.resize(sk->m_Count * 4);
    }
};

HumanoidBenchFixture& Fixture()
{
    static HumanoidBenchFixture f;
    return f;
}

void BM_HumanoidEvaluation(benchmark::State& state)
{
    HumanoidBenchFixture& f = Fixture();
    for (auto _ : state)
    {
        human::HumanPoseToSkeletonPose(*f.human, f.pose, nullptr, math::identityX(), f.out, f.local, f.global);
        skeleton::SkeletonPoseComputeGlobal(f.human->m_Skeleton.Get(), f.local, f.global);
        human::HumanIKSolve(*f.human, f.out, f.local, f.global, f.scratch);
        human::HumanTwistSolve(*f.human, f.local, f.global);
        benchmark::DoNotOptimize(f.local->m_X[5].q);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void PlainQuatMul(const float* a, const float* b, float* r)
{
    r[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    r[1] = a[3] * b[1] + a[1] * b[3] + a[2] * b[0] - a[0] * b[2];
    r[2] = a[3] * b[2] + a[2] * b[3] + a[0] * b[1] - a[1] * b[0];
    r[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

void PlainRotate(const float* q, const float* v, float* r)
{
    const float cx = q[1] * v[2] - q[2] * v[1], cy = q[2] * v[0] - q[0] * v[2], cz = q[0] * v[1] - q[1] * v[0];
    r[0] = v[0] + 2.0f * (q[3] * cx + q[1] * cz - q[2] * cy);
    r[1] = v[1] + 2.0f * (q[3] * cy + q[2] * cx - q[0] * cz);
    r[2] = v[2] + 2.0f * (q[3] * cz + q[0] * cy - q[1] * cx);
}

void BM_PlainHumanoid(benchmark::State& state)
{
    HumanoidBenchFixture& f = Fixture();
    const size_t n = f.parents.size();
    static const int kLimbs[4][3] = {{2, 4, 6}, {3, 5, 7}, {15, 17, 19}, {16, 18, 20}};
    for (auto _ : state)
    {
        // Bone rotations from three angles each, then local to global.
        for (size_t i = 0; i < n; ++i)
        {
            const float* a = &f.angles[i * 3];
            const float sx = std::sin(a[0] * 0.5f), cx = std::cos(a[0] * 0.5f), sy = std::sin(a[1] * 0.5f), cy = std::cos(a[1] * 0.5f);
            const float sz = std::sin(a[2] * 0.5f), cz = std::cos(a[2] * 0.5f);
            const float q[4] = {cy * cz * sx - sy * cx * sz, cy * sx * sz + sy * cx * cz, cy * cx * sz - sy * cz * sx, cy * cx * cz + sy * sx * sz};
            const int p = f.parents[i];
            if (p < 0)
            {
                std::copy(q, q + 4, &f.gq[i * 4]);
                std::copy(&f.offsets[i * 3], &f.offsets[i * 3] + 3, &f.gt[i * 3]);
                continue;
            }
            float r[3];
            PlainRotate(&f.gq[size_t(p) * 4], &f.offsets[i * 3], r);
            for (int k = 0; k < 3; ++k)
                f.gt[i * 3 + k] = f.gt[size_t(p) * 3 + k] + r[k];
            PlainQuatMul(&f.gq[size_t(p) * 4], q, &f.gq[i * 4]);
        }
        // Two-bone solves: interior angle by acos, the aim turn by atan2.
        for (int l = 0; l < 4; ++l)
        {
            const float* T = &f.gt[size_t(kLimbs[l][0]) * 3];
            const float* M = &f.gt[size_t(kLimbs[l][1]) * 3];
            const float* E = &f.gt[size_t(kLimbs[l][2]) * 3];
            const float* G = &f.pose.m_GoalArray[l].m_X.t.x;
            auto dist = [](const float* a, const float* b) { return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2])); };
            const float a = dist(T, M), b = dist(M, E), c = dist(T, E), g = dist(T, G);
            const float cur = std::acos(std::fmax(-1.0f, std::fmin(1.0f, (a * a + b * b - c * c) / (2 * a * b))));
            const float want = std::acos(std::fmax(-1.0f, std::fmin(1.0f, (a * a + b * b - g * g) / (2 * a * b))));
            const float half = 0.5f * (cur - want);
            const float bend[4] = {std::sin(half), 0.0f, 0.0f, std::cos(half)};
            float q[4];
            PlainQuatMul(bend, &f.gq[size_t(kLimbs[l][1]) * 4], q);
            std::copy(q, q + 4, &f.gq[size_t(kLimbs[l][1]) * 4]);
            const float u[3] = {E[0] - T[0], E[1] - T[1], E[2] - T[2]}, v[3] = {G[0] - T[0], G[1] - T[1], G[2] - T[2]};
            const float cr[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const float sn = std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]);
            const float ang = std::atan2(sn, u[0] * v[0] + u[1] * v[1] + u[2] * v[2]);
            const float k = sn > 0.0f ? std::sin(0.5f * ang) / sn : 0.0f;
            const float aim[4] = {cr[0] * k, cr[1] * k, cr[2] * k, std::cos(0.5f * ang)};
            PlainQuatMul(aim, &f.gq[size_t(kLimbs[l][0]) * 4], q);
            std::copy(q, q + 4, &f.gq[size_t(kLimbs[l][0]) * 4]);
        }
        benchmark::DoNotOptimize(f.gq.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

class HumanoidRatioReporter : public benchmark::ConsoleReporter
{
public:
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

BENCHMARK(BM_HumanoidEvaluation);
BENCHMARK(BM_PlainHumanoid);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    HumanoidRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double h = reporter.rates["BM_HumanoidEvaluation"], p = reporter.rates["BM_PlainHumanoid"];
    if (h > 0 && p > 0)
        std::printf("Humanoid evaluation: %.0f per second; engine / plain loop %.3f (targets at least 20000 and 1.00)\n", h, h / p);
    benchmark::Shutdown();
    return 0;
}

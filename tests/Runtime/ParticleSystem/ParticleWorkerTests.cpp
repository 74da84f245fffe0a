/*
 * Evaluates one two-constant curve over the same 64 particles in a scheduled job and again by a
 * direct call, then compares denormal mode bits and outputs exactly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Simd4.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleCurveKernels.h"

namespace
{
struct WorkerRun
{
    const MinMaxCurve* curve;
    const float* age;
    const uint32_t* seeds;
    std::vector<float> out;
    // Run overwrites this; the all-ones start marks a run that has not happened.
    uint32_t denormalBits = 0xffffffffu;

    static void Run(void* data)
    {
        WorkerRun* r = static_cast<WorkerRun*>(data);
        r->denormalBits = GetDenormalModeBits();
        const ParticleCurveInput in{r->age, r->seeds, 7u};
        EvaluateCurveOverParticles4(*r->curve, kParticleCurveTwoConstants, in, r->out.data(), 0, r->out.size());
    }
};
}

TEST(ParticleKernelsOnWorkers, WorkersKeepTheMainThreadsDenormalModes)
{
    CreateJobQueue("Job", "Worker", 2);
    // Two constants a few steps above the smallest subnormal: flushing would
    // change the blended results.
    MinMaxCurve curve(kMemDefault);
    // As floats, 3e-45 rounds to two steps of the smallest subnormal and 1e-45 to one.
    curve.Reset(kMinMaxCurveTwoConstants, 3e-45f);
    curve.SetMinScalar(1e-45f);
    std::vector<float> age(64, 50.0f);
    std::vector<uint32_t> seeds(64);
    for (uint32_t i = 0; i < 64; ++i)
        seeds[i] = i * 2654435761u;
    WorkerRun onWorker{&curve, age.data(), seeds.data(), std::vector<float>(64)};
    JobWaitHandle handle;
    ScheduleJob(handle, &WorkerRun::Run, &onWorker);
    // The job writes into onWorker through a raw pointer, so its results may be read only after
    // this wait.
    WaitForJobAndClear(handle);
    WorkerRun onMain{&curve, age.data(), seeds.data(), std::vector<float>(64)};
    WorkerRun::Run(&onMain);
    DestroyJobQueue();

    EXPECT_EQ(onWorker.denormalBits, GetDenormalModeBits());
    EXPECT_EQ(onMain.out, onWorker.out);
    // Two fully flushed runs would also compare equal; a nonzero output rules that out.
    bool anySubnormal = false;
    for (float v : onMain.out)
        anySubnormal |= v != 0.0f;
    EXPECT_TRUE(anySubnormal);
}

// 1,000 position and aim constraints evaluated as one group by the job at
// 1, 2 and 4 workers; the speed-up over one worker is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/Constraints/ConstraintJob.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
constexpr int kConstraintCount = 1000;

TransformHierarchy* MakeBenchTransform(float x, float y, float z)
{
    TransformHierarchy* h = CreateTransformHierarchy(1, kMemTransform);
    int32_t first = 0, last = 0;
    TakeFreeSlots(h, 1, &first, &last);
    h->parentIndex[0] = -1;
    h->localTRS[0].t = Vector3f(x, y, z);
    h->localTRS[0].q = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    h->localTRS[0].s = Vector3f(1.0f, 1.0f, 1.0f);
    return h;
}

// Each constraint gets three hierarchies of its own, so 1,000 constraints make 3,000 and no two
// records share a target or a source. The fixture owns them; the records only refer to them.
struct ConstraintBenchFixture
{
    std::vector<TransformHierarchy*> hierarchies;
    std::vector<ConstraintJobData> records;
    std::vector<ConstraintResultPose> poses;
    std::vector<int32_t> flags;
    ConstraintBenchFixture()
    {
        for (int i = 0; i < kConstraintCount; ++i)
        {
            TransformHierarchy* target = MakeBenchTransform(float(i % 17), float(i % 5), float(i % 3));
            TransformHierarchy* a = MakeBenchTransform(float(i), 1.0f, 2.0f);
            TransformHierarchy* b = MakeBenchTransform(-1.0f, float(i % 7), 3.0f);
            hierarchies.insert(hierarchies.end(), {target, a, b});
            ConstraintJobData r;
            // Even indices are position constraints and odd ones aim, 500 of each, so both kinds
            // are mixed along the whole array.
            r.kind = i % 2 ? kConstraintAim : kConstraintPosition;
            r.target = TransformAccess{target, 0};
            r.sources.push_back(TransformAccess{a, 0});
            r.sources.push_back(TransformAccess{b, 0});
            r.sourceWeights.push_back(0.4f);
            r.sourceWeights.push_back(0.6f);
            r.weight = 0.8f;
            records.push_back(r);
        }
        // One pose and one flag per record, sized before the benchmark takes the raw data
        // pointers; resizing any of the three vectors later would leave the context dangling.
        poses.resize(records.size());
        flags.resize(records.size());
    }
    ~ConstraintBenchFixture()
    {
        for (TransformHierarchy* h : hierarchies)
            DestroyTransformHierarchy(h);
    }
};

void BM_ConstraintGroup(benchmark::State& state)
{
    const int workers = int(state.range(0));
    CreateJobQueue("Job", "Worker", workers);
    {
        // The inner scope destroys the fixture and the context while the job queue still exists,
        // after the last wait.
        ConstraintBenchFixture f;
        ConstraintJobContext context;
        context.records = f.records.data();
        context.poses = f.poses.data();
        context.flags = f.flags.data();
        for (auto _ : state)
        {
            // The split is inside the timed loop, so its cost counts. The number of ranges it
            // returns is the number of job indices scheduled.
            const int ranges = SplitIntoBlockRanges(context.ranges, kConstraintCount, 1);
            JobWaitHandle fence;
            ScheduleJobForEach(fence, &EvaluateConstraintsJob, &context, unsigned(ranges), nullptr);
            // The next iteration rewrites context.ranges and the same poses, so the jobs must have
            // finished before the loop goes round.
            WaitForJobAndClear(fence);
            benchmark::DoNotOptimize(f.poses.data());
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * kConstraintCount);
    }
    DestroyJobQueue();
}

class ConstraintRateReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            auto it = r.counters.find("items_per_second");
            // A run without the counter leaves no entry, and a later run of the same name
            // overwrites the earlier rate.
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
}  // namespace

// Wall time is needed because the work is spread over worker threads. It also adds "/real_time" to
// the run names that main looks up.
BENCHMARK(BM_ConstraintGroup)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ConstraintRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Looking up a run that was filtered out inserts 0, which the test below uses to skip the
    // ratio.
    const double one = reporter.rates["BM_ConstraintGroup/1/real_time"], four = reporter.rates["BM_ConstraintGroup/4/real_time"];
    if (one > 0 && four > 0)
        std::printf("Constraints: 4 workers / 1 worker %.2f\n", four / one);
    benchmark::Shutdown();
    return 0;
}

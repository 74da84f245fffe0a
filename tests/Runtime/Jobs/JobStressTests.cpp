// Randomised job graphs: chains, combines, for-each groups with completion
// functions, batches and jobs that schedule and wait, checked for exactly-once
// execution, completion order and dependency order.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <string>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// The decimal value of ZERUZ_TEST_SEED when it is set, so a failing graph can be built again,
// otherwise the low bits of the steady clock. Text that does not start with a number gives seed 0.
unsigned TestSeed()
{
    if (const char* s = getenv("ZERUZ_TEST_SEED"))
        return static_cast<unsigned>(strtoul(s, nullptr, 10));
    return static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// RunRound draws a kind as rng() % kKindCount, so the values must stay contiguous from 0 with the
// count last.
enum TaskKind
{
    kSingle,
    kForEach,
    kDifferent,
    kBatchedSingle,
    kBatchedForEach,
    kKindCount
};

struct Task;

// A job function gets a single pointer, so jobs scheduled as separate functions need this pair to
// learn both their group and their index.
struct JobSlot
{
    Task* task;
    unsigned index;
};

struct Task
{
    TaskKind kind = kSingle;
    unsigned jobCount = 1;
    bool hasCompletion = false;
    bool nested = false;
    unsigned spin = 0;
    std::vector<Task*> dependencies;
    // One counter per job index, each expected to be exactly 1 after the round. It is a plain
    // array because atomics can be neither copied nor moved, which growing a vector would need.
    std::unique_ptr<std::atomic<int>[]> runs;
    // Jobs hold pointers to these elements, so the vector must not grow once the group is
    // scheduled.
    std::vector<JobSlot> slots;
    // Starts at jobCount and drops by one as each job ends; the job that takes it to 0 is the last
    // of the group.
    std::atomic<int> remaining { 0 };
    std::atomic<int> completions { 0 };
    std::atomic<int> nestedRuns { 0 };
    // Set by the last job, or by the completion function when the group has one. Dependents and
    // waiters test this flag rather than the counters.
    std::atomic<bool> done { false };
    std::atomic<int>* violations = nullptr;
    JobWaitHandle handle;
};

// The volatile variable keeps the compiler from removing a loop whose result is never used, so
// jobs really differ in length.
void Burn(unsigned n)
{
    volatile unsigned x = 0;
    for (unsigned i = 0; i < n; ++i)
        x = x + i;
}

void NestedChild(void* data)
{
    static_cast<Task*>(data)->nestedRuns.fetch_add(1);
}

// Common body of all job kinds. It counts the run, checks the dependencies, does the optional
// nested work and only then counts itself out, so remaining cannot reach 0 while a job of the
// group is still busy.
void RunBody(Task* t, unsigned index)
{
    t->runs[index].fetch_add(1);
    // Dependents never start early: every group this one depends on has
    // finished all of its jobs (and its completion) before.
    for (Task* d : t->dependencies)
        if (!d->done.load(std::memory_order_acquire))
            t->violations->fetch_add(1);
    // Only index 0 nests, so a group of 12 jobs still ends with nestedRuns at 1, the value checked
    // here and again by the test.
    if (t->nested && index == 0)
    {
        // A job that schedules more work and waits for it from inside.
        JobWaitHandle child;
        ScheduleJob(child, &NestedChild, t, t->spin & 1);
        WaitForJobAndClear(child);
        if (t->nestedRuns.load() != 1)
            t->violations->fetch_add(1);
    }
    Burn(t->spin);
    // fetch_sub returns the value before the subtraction: three jobs see 3, 2 and 1, and only the
    // one that sees 1 may publish done. With a completion function the flag is left to that
    // function, otherwise dependents could not tell whether it had run.
    if (t->remaining.fetch_sub(1, std::memory_order_acq_rel) == 1 && !t->hasCompletion)
        t->done.store(true, std::memory_order_release);
}

void SingleBody(void* data)
{
    RunBody(static_cast<Task*>(data), 0);
}

void SlotBody(void* data)
{
    JobSlot* s = static_cast<JobSlot*>(data);
    RunBody(s->task, s->index);
}

void EachBody(void* data, unsigned index)
{
    RunBody(static_cast<Task*>(data), index);
}

void Completion(void* data)
{
    Task* t = static_cast<Task*>(data);
    // Runs once, after all jobs of its group.
    if (t->remaining.load(std::memory_order_acquire) != 0)
        t->violations->fetch_add(1);
    // Raised before done is stored with release order, so a thread that sees done also sees this
    // count.
    t->completions.fetch_add(1);
    t->done.store(true, std::memory_order_release);
}

// The legacy resolver logs when a job runs before its dependency finished;
// in a sound schedule nothing is ever logged.
std::atomic<int> g_LoggedErrors { 0 };
// Counts each entry it is given whatever its mode, so even a plain log line during the run fails
// the final check.
bool CountLogged(const LogEntry&)
{
    g_LoggedErrors.fetch_add(1);
    return false;
}

struct Config
{
    int workers;
    int maxIdleLoops;
};

class JobGraphStress : public ::testing::TestWithParam<Config>
{
};

// Schedules each task as soon as it is built, so early jobs may finish while later ones are still
// being added. Dependencies point only to lower indices, which rules out cycles. The old tasks can
// be dropped at the start because the previous round waited for every one of them before it
// returned.
void RunRound(std::mt19937& rng, std::vector<std::unique_ptr<Task>>& tasks, std::vector<JobWaitHandle>& staleHandles,
    std::atomic<int>& violations, int taskCount)
{
    JobQueue* queue = GetJobQueue();
    JobBatcher batcher(0, (rng() % 3 == 0) ? 8 : -1);
    tasks.clear();
    for (int i = 0; i < taskCount; ++i)
    {
        tasks.push_back(std::make_unique<Task>());
        Task* t = tasks.back().get();
        t->violations = &violations;
        t->kind = static_cast<TaskKind>(rng() % kKindCount);
        // Single kinds have one job, the others 1 to 12.
        t->jobCount = (t->kind == kSingle || t->kind == kBatchedSingle) ? 1 : 1 + rng() % 12;
        // Only the two for-each calls below take a completion function; about three in four of
        // those groups get one. The right-hand draw is skipped for other kinds, so reordering
        // these conditions changes the graph a given seed builds.
        t->hasCompletion = (t->kind == kForEach || t->kind == kBatchedForEach) && (rng() % 4 != 0);
        t->nested = rng() % 10 == 0 && t->kind != kBatchedSingle && t->kind != kBatchedForEach;
        t->spin = rng() % 4 == 0 ? rng() % 3000 : 0;
        t->runs.reset(new std::atomic<int>[t->jobCount]);
        for (unsigned j = 0; j < t->jobCount; ++j)
            t->runs[j].store(0);
        // Must be set before the scheduling call below, since a worker may run the job at once and
        // count down from this value.
        t->remaining.store(static_cast<int>(t->jobCount));
        // Chains (the previous task), and random earlier tasks.
        if (i > 0 && rng() % 3 != 0)
            t->dependencies.push_back(tasks[i - 1].get());
        // Up to two more edges. For i = 5 the index is 0 to 4, so the same task can be picked
        // twice, or again after the chain edge, and the combine calls then get duplicate handles.
        unsigned extra = rng() % 3;
        for (unsigned e = 0; e < extra && i > 1; ++e)
            t->dependencies.push_back(tasks[rng() % i].get());

        JobWaitHandle dependency;
        if (t->dependencies.size() == 1)
            dependency = t->dependencies[0]->handle;
        else if (t->dependencies.size() > 1)
        {
            std::vector<JobWaitHandle> handles;
            for (Task* d : t->dependencies)
                handles.push_back(d->handle);
            if (rng() & 1)
                batcher.CombineDependencies(dependency, handles.data(), static_cast<unsigned>(handles.size()));
            else
                dependency = queue->CombineDependencies(nullptr, nullptr, handles.data(), static_cast<unsigned>(handles.size()));
        }
        const int mode = rng() & 1;
        switch (t->kind)
        {
            case kSingle:
                ScheduleJobDepends(t->handle, &SingleBody, t, dependency, mode);
                break;
            case kForEach:
                ScheduleJobForEachDepends(t->handle, &EachBody, t, t->jobCount, dependency, t->hasCompletion ? &Completion : nullptr, mode);
                break;
            case kDifferent:
            {
                std::vector<JobFunctionAndData> jobs;
                for (unsigned j = 0; j < t->jobCount; ++j)
                    t->slots.push_back(JobSlot { t, j });
                // A second loop, because the push_back calls above may move the slots; their
                // addresses are stable only once all are in place.
                for (unsigned j = 0; j < t->jobCount; ++j)
                    jobs.push_back(JobFunctionAndData { &SlotBody, &t->slots[j] });
                ScheduleDifferentJobs(t->handle, jobs.data(), t->jobCount, dependency, mode);
                break;
            }
            case kBatchedSingle:
                batcher.ScheduleJob(t->handle, &SingleBody, t, dependency);
                break;
            case kBatchedForEach:
                batcher.ScheduleJobForEach(t->handle, &EachBody, t, t->jobCount, t->hasCompletion ? &Completion : nullptr, dependency);
                break;
            default:
                break;
        }
        if (rng() % 16 == 0)
            batcher.Kick();
        // Handles of the previous round stay complete while their records
        // are reused by this one.
        if (!staleHandles.empty())
        {
            const JobWaitHandle& stale = staleHandles[rng() % staleHandles.size()];
            if (!IsJobComplete(stale))
                violations.fetch_add(1);
        }
        // Wait on something now and then, in the middle of the graph.
        if (rng() % 10 == 0)
        {
            Task* w = tasks[rng() % tasks.size()].get();
            // The wait works on a copy, so the task's own handle, which later tasks may still take
            // as a dependency, is left alone.
            JobWaitHandle h = w->handle;
            WaitForJob(h);
            if (!w->done.load(std::memory_order_acquire))
                violations.fetch_add(1);
        }
    }
    // Jobs batched since the last random kick may still be held by the batcher, so they are handed
    // on before the waits.
    batcher.Kick();
    // Wait in random order, some through one combined wait.
    std::vector<JobWaitHandle> some;
    for (auto& t : tasks)
        if (rng() % 4 == 0)
            some.push_back(t->handle);
    WaitForJobs(some.data(), static_cast<unsigned>(some.size()));
    std::vector<Task*> order;
    for (auto& t : tasks)
        order.push_back(t.get());
    std::shuffle(order.begin(), order.end(), rng);
    staleHandles.clear();
    for (Task* t : order)
    {
        // Copied before the wait below clears the handle; the next round probes these copies.
        if (!t->handle.IsNull())
            staleHandles.push_back(t->handle);
        WaitForJobAndClear(t->handle);
        // The completion has run before the waiter returns.
        if (!t->done.load(std::memory_order_acquire))
            violations.fetch_add(1);
    }
}
}

TEST_P(JobGraphStress, EveryJobOnceInDependencyOrder)
{
    const Config config = GetParam();
    const unsigned seed = TestSeed();
    SCOPED_TRACE(::testing::Message() << "seed " << seed << " (ZERUZ_TEST_SEED), workers " << config.workers << ", idle loops "
                                      << config.maxIdleLoops);
    // Set before the queue creates its workers; the value 10 is put back at the end of the test.
    SetMaxLoopsWithoutJobBeforeIdle(config.maxIdleLoops);
    g_LoggedErrors = 0;
    SetLogEntryCallback(&CountLogged);
    CreateJobQueue("Job", "Worker", config.workers);
    std::mt19937 rng(seed);
    std::atomic<int> violations { 0 };
    std::vector<std::unique_ptr<Task>> tasks;
    std::vector<JobWaitHandle> stale;
    const int kRounds = 3;
    const int kTasks = 400;
    for (int round = 0; round < kRounds; ++round)
    {
        RunRound(rng, tasks, stale, violations, kTasks);
        // Every task has been waited for by now, so the counters are final.
        for (auto& t : tasks)
        {
            for (unsigned j = 0; j < t->jobCount; ++j)
                EXPECT_EQ(1, t->runs[j].load()) << "round " << round << " job " << j;
            EXPECT_EQ(t->hasCompletion ? 1 : 0, t->completions.load());
            if (t->nested)
            {
                EXPECT_EQ(1, t->nestedRuns.load());
            }
        }
        for (const JobWaitHandle& h : stale)
            EXPECT_TRUE(IsJobComplete(h));
    }
    EXPECT_EQ(0, violations.load());
    // Goes before the callback is removed, so anything logged while the queue shuts down is
    // counted too.
    DestroyJobQueue();
    SetLogEntryCallback(nullptr);
    EXPECT_EQ(0, g_LoggedErrors.load());
    SetMaxLoopsWithoutJobBeforeIdle(10);
}

// Each worker count runs with idle loops and with none. The generated names must differ from each
// other: { 7, 0 } becomes w7_nospin.
INSTANTIATE_TEST_SUITE_P(Workers, JobGraphStress,
    ::testing::Values(Config { 1, 10 }, Config { 2, 10 }, Config { 7, 10 }, Config { 1, 0 }, Config { 2, 0 }, Config { 7, 0 }),
    [](const ::testing::TestParamInfo<Config>& info) {
        return "w" + std::to_string(info.param.workers) + (info.param.maxIdleLoops == 0 ? "_nospin" : "_spin");
    });

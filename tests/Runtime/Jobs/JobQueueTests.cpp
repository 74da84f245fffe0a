#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ProcessorCount.h"
#include "Runtime/Threads/Thread.h"

namespace
{
struct QueueScope
{
    explicit QueueScope(int workers, int maxIdleLoops = 10)
    {
        SetMaxLoopsWithoutJobBeforeIdle(maxIdleLoops);
        CreateJobQueue("Job", "Worker", workers);
    }
    ~QueueScope()
    {
        DestroyJobQueue();
        SetMaxLoopsWithoutJobBeforeIdle(10);
    }
};

// A job that holds its worker until released, so tests can make sure the
// only worker is busy.
struct Gate
{
    std::atomic<bool> started { false };
    std::atomic<bool> open { false };

    static void Run(void* data)
    {
        Gate* g = static_cast<Gate*>(data);
        g->started.store(true);
        while (!g->open.load())
            Thread::Sleep(0.0002);
    }
    void WaitStarted()
    {
        while (!started.load())
            Thread::Sleep(0.0002);
    }
};

struct Recorder
{
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<bool> onMain;

    void Add(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(e);
        onMain.push_back(CurrentThreadIsMainThread());
    }
};

struct Step
{
    Recorder* recorder;
    const char* name;
    static void Run(void* data)
    {
        Step* s = static_cast<Step*>(data);
        s->recorder->Add(s->name);
    }
};

void CountUp(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

void CountUpEach(void* data, unsigned)
{
    CountUp(data);
}

void NameOfWorker(void* data)
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    *static_cast<std::string*>(data) = name;
}
}

TEST(JobQueue, WorkersAreNamedAndJobsRunOnce)
{
    QueueScope scope(2);
    EXPECT_EQ(2u, GetJobQueueThreadCount());
    std::string name;
    JobWaitHandle handle;
    ScheduleJob(handle, &NameOfWorker, &name, kJobScheduleImmediate);
    // Wait without helping, so that a worker runs it.
    while (!IsJobComplete(handle))
        Thread::Sleep(0.0005);
    EXPECT_TRUE(name == "Job.Worker 0" || name == "Job.Worker 1") << name;

    std::atomic<int> count { 0 };
    for (int i = 0; i < 50; ++i)
        ScheduleJob(handle, &CountUp, &count, i % 2);  // each waits for the previous
    WaitForJobAndClear(handle);
    EXPECT_EQ(50, count.load());
    EXPECT_TRUE(handle.IsNull());
}

// With the only worker held, waiting on queued work makes the waiting thread
// claim and run it; the chain C <- B <- A is started from C, and A, B, C run
// in dependency order on the main thread.  The queue entries that workers
// later dequeue only drop their holds.
TEST(JobQueue, WaiterClaimsQueuedChainAndRunsItInOrder)
{
    QueueScope scope(1);
    Gate gate;
    JobWaitHandle gateHandle;
    ScheduleJob(gateHandle, &Gate::Run, &gate);
    gate.WaitStarted();

    Recorder recorder;
    Step a { &recorder, "A" }, b { &recorder, "B" }, c { &recorder, "C" }, single { &recorder, "single" };
    JobWaitHandle ha, hb, hc, hs;
    ScheduleJob(hs, &Step::Run, &single);
    WaitForJob(hs);
    ASSERT_EQ(1u, recorder.events.size());
    EXPECT_TRUE(recorder.onMain[0]);

    ScheduleJob(ha, &Step::Run, &a);
    ScheduleJobDepends(hb, &Step::Run, &b, ha);
    ScheduleJobDepends(hc, &Step::Run, &c, hb);
    EXPECT_FALSE(IsJobComplete(ha));
    WaitForJob(hc);
    EXPECT_TRUE(IsJobComplete(ha));
    EXPECT_TRUE(IsJobComplete(hb));
    ASSERT_EQ(4u, recorder.events.size());
    EXPECT_EQ("A", recorder.events[1]);
    EXPECT_EQ("B", recorder.events[2]);
    EXPECT_EQ("C", recorder.events[3]);
    for (bool main : recorder.onMain)
        EXPECT_TRUE(main);

    gate.open.store(true);
    WaitForJobAndClear(gateHandle);
    // The worker now drains the stale queue entries; new work still flows.
    std::atomic<int> count { 0 };
    JobWaitHandle after;
    ScheduleJobForEach(after, [](void* d, unsigned) { static_cast<std::atomic<int>*>(d)->fetch_add(1); }, &count, 40, nullptr);
    WaitForJobAndClear(after);
    EXPECT_EQ(40, count.load());
}

namespace
{
struct ForEachProbe
{
    std::atomic<int> runs[64];
    std::atomic<int> combines { 0 };
    std::atomic<int> finishedBeforeCombine { -1 };
    std::atomic<int> finished { 0 };
    ForEachProbe()
    {
        for (auto& r : runs)
            r.store(0);
    }
    static void Each(void* d, unsigned i)
    {
        ForEachProbe* p = static_cast<ForEachProbe*>(d);
        p->runs[i].fetch_add(1);
        p->finished.fetch_add(1);
    }
    static void Combine(void* d)
    {
        ForEachProbe* p = static_cast<ForEachProbe*>(d);
        p->finishedBeforeCombine.store(p->finished.load());
        p->combines.fetch_add(1);
    }
};
}

TEST(JobQueue, ForEachCombineDifferentJobsAndEmptyCases)
{
    QueueScope scope(3);
    ForEachProbe probe;
    JobWaitHandle handle;
    ScheduleJobForEach(handle, &ForEachProbe::Each, &probe, 64, &ForEachProbe::Combine);
    WaitForJobAndClear(handle);
    EXPECT_EQ(1, probe.combines.load());
    EXPECT_EQ(64, probe.finishedBeforeCombine.load());
    for (auto& r : probe.runs)
        EXPECT_EQ(1, r.load());

    // No iterations: a null handle at once and no combine call.
    ForEachProbe empty;
    ScheduleJobForEach(handle, &ForEachProbe::Each, &empty, 0, &ForEachProbe::Combine);
    EXPECT_TRUE(handle.IsNull());
    EXPECT_EQ(0, empty.combines.load());

    // Different jobs; count 0 leaves the handle as it was.
    std::atomic<int> x { 0 }, y { 0 };
    JobFunctionAndData jobs[] = { { &CountUp, &x }, { &CountUp, &y }, { &CountUp, &y } };
    ScheduleDifferentJobsNoDependency(handle, jobs, 3);
    JobWaitHandle kept = handle;
    ScheduleDifferentJobs(handle, jobs, 0, JobWaitHandle());
    EXPECT_TRUE(handle == kept);
    WaitForJobAndClear(handle);
    EXPECT_EQ(1, x.load());
    EXPECT_EQ(2, y.load());

    // Dependencies on the default group, or none at all, run at once.
    JobWaitHandle defaults[2];
    ScheduleJobDepends(defaults[0], &CountUp, &x, GetJobQueue()->GetDefaultDependency(), kJobScheduleImmediate);
    ScheduleJob(defaults[1], &CountUp, &x, kJobScheduleImmediate | kJobScheduleNoDefaultDependency);
    WaitForJobs(defaults, 2);
    EXPECT_EQ(3, x.load());
    WaitForJobs(nullptr, 0);

    // Combining null and finished handles with a running one.
    Gate gate;
    JobWaitHandle running;
    ScheduleJob(running, &Gate::Run, &gate, kJobScheduleImmediate);
    gate.WaitStarted();
    JobWaitHandle mixed[3] = { JobWaitHandle(), defaults[0], running };
    JobWaitHandle combined = GetJobQueue()->CombineDependencies(nullptr, nullptr, mixed, 3);
    Thread::Sleep(0.005);
    EXPECT_FALSE(IsJobComplete(combined));
    gate.open.store(true);
    WaitForJob(combined);
    EXPECT_TRUE(IsJobComplete(running));
}

// A record recycled for new work: the handle of its previous use reads
// complete while the record is busy again.
TEST(JobQueue, StaleHandleOfRecycledGroupReadsComplete)
{
    QueueScope scope(2);
    std::atomic<int> count { 0 };
    JobWaitHandle old;
    ScheduleJob(old, &CountUp, &count, kJobScheduleImmediate);
    WaitForJob(old);
    JobQueue* queue = GetJobQueue();
    JobGroup* reused = nullptr;
    std::vector<JobGroup*> others;
    // The record returns to a free list when its last job finishes: the
    // main thread's own when it ran the job, else the worker's, which reaches
    // the shared list once the worker goes idle.  Records taken before it are
    // all held until it comes up: handing them back would put them on the
    // main thread's list again, ahead of the shared one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (reused == nullptr && std::chrono::steady_clock::now() < deadline)
    {
        JobGroup* g = queue->CreateJobGroup(1, JobWaitHandle());
        if (g == old.group)
            reused = g;
        else
        {
            others.push_back(g);
            if (others.size() % 8 == 0)
                Thread::Sleep(0.0005);
        }
    }
    for (JobGroup* o : others)
        queue->RecycleGroup(o);
    ASSERT_NE(nullptr, reused);
    EXPECT_TRUE(IsJobComplete(old));  // built, not started
    Gate gate;
    JobInfo* job = reinterpret_cast<JobInfo*>(reused->taggedList.Word());
    job->function = &Gate::Run;
    job->userData = &gate;
    JobWaitHandle fresh = queue->ScheduleGroup(reused, kJobScheduleImmediate);
    gate.WaitStarted();
    EXPECT_FALSE(IsJobComplete(fresh));
    EXPECT_TRUE(IsJobComplete(old));  // running
    gate.open.store(true);
    WaitForJob(fresh);
    EXPECT_TRUE(IsJobComplete(old));
    EXPECT_TRUE(IsJobComplete(fresh));
}

// Version comparison works in 32 bits: a record whose tag passed 2^32 still
// reports a running use as running.
TEST(JobQueue, TagsBeyond32BitsStillCompare)
{
    const uint64_t tag = (uint64_t(1) << 32) + 6;
    const uint32_t version = static_cast<uint32_t>(tag + 2);
    EXPECT_TRUE(TagMatches(tag, version, 2));
    EXPECT_TRUE(TagMatches(tag + 1, version, 1));
    EXPECT_FALSE(TagMatches(tag + 2, version, 2));
    EXPECT_FALSE(TagMatches(tag + 2, version, 1));

    QueueScope scope(1);
    JobQueue* queue = GetJobQueue();
    JobGroup* g = queue->CreateJobGroup(1, JobWaitHandle());
    JobInfo* job = reinterpret_cast<JobInfo*>(g->taggedList.Word());
    g->taggedList.StorePrivate(TaggedValue { reinterpret_cast<uint64_t>(job), tag });
    Gate gate;
    job->function = &Gate::Run;
    job->userData = &gate;
    JobWaitHandle h = queue->ScheduleGroup(g, kJobScheduleImmediate);
    EXPECT_EQ(version, h.version);
    gate.WaitStarted();
    EXPECT_FALSE(IsJobComplete(h));
    gate.open.store(true);
    WaitForJob(h);
    EXPECT_TRUE(IsJobComplete(h));
}

namespace
{
// The main thread's scheduling state ('S' while it sleeps), read from its
// task's stat file.
char ThreadState(pid_t tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(tid));
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr)
        return '?';
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* close = read ? std::strrchr(line, ')') : nullptr;
    return close != nullptr && close[1] == ' ' ? close[2] : '?';
}

// A job that runs until it has seen the waiting main thread asleep for a
// while (or a second has passed).
struct MainWaitProbe
{
    pid_t mainThread = 0;
    std::atomic<bool> started { false };
    std::atomic<bool> sawSleep { false };
    std::atomic<bool> done { false };
    static void Slow(void* d)
    {
        MainWaitProbe* p = static_cast<MainWaitProbe*>(d);
        p->started.store(true);
        int asleep = 0;
        for (int i = 0; i < 1000 && asleep < 20; ++i)
        {
            Thread::Sleep(0.001);
            asleep = ThreadState(p->mainThread) == 'S' ? asleep + 1 : 0;
        }
        p->sawSleep.store(asleep >= 20);
        p->done.store(true);
    }
};

std::atomic<int> g_LogEntries { 0 };
bool CountLogEntry(const LogEntry&)
{
    g_LogEntries.fetch_add(1);
    return false;
}
}

// The pending count holds jobs scheduled and not yet started, for single
// jobs and for-each groups alike, and drops to zero as they run.
TEST(JobQueue, PendingJobsCountScheduledJobsUntilTheyStart)
{
    QueueScope scope(1);
    JobQueue* queue = GetJobQueue();
    Gate gate;
    JobWaitHandle held;
    ScheduleJob(held, &Gate::Run, &gate, kJobScheduleImmediate);
    gate.WaitStarted();
    EXPECT_EQ(0, queue->GetPendingJobs());

    std::atomic<int> count { 0 };
    std::vector<JobWaitHandle> singles(5);
    for (auto& h : singles)
        ScheduleJob(h, &CountUp, &count, kJobScheduleImmediate);
    EXPECT_EQ(5, queue->GetPendingJobs());
    JobWaitHandle each;
    ScheduleJobForEach(each, &CountUpEach, &count, 7, nullptr, kJobScheduleImmediate);
    EXPECT_EQ(12, queue->GetPendingJobs());

    gate.open.store(true);
    WaitForJobAndClear(held);
    for (auto& h : singles)
        WaitForJobAndClear(h);
    WaitForJobAndClear(each);
    EXPECT_EQ(12, count.load());
    EXPECT_EQ(0, queue->GetPendingJobs());
}

// The main thread finds nothing to run and sleeps until the worker's
// completion wakes it, with or without empty rounds allowed, and logs
// nothing while it waits.
TEST(JobQueue, MainThreadSleepsUntilCompletion)
{
    ASSERT_TRUE(CurrentThreadIsMainThread());
    for (int maxIdle : { 10, 0 })
    {
        QueueScope scope(1, maxIdle);
        MainWaitProbe probe;
        probe.mainThread = static_cast<pid_t>(syscall(SYS_gettid));
        JobWaitHandle h;
        ScheduleJob(h, &MainWaitProbe::Slow, &probe, kJobScheduleImmediate);
        while (!probe.started.load())
            Thread::Sleep(0.0002);
        g_LogEntries.store(0);
        SetLogEntryCallback(&CountLogEntry);
        WaitForJobAndClear(h);
        SetLogEntryCallback(nullptr);
        EXPECT_TRUE(probe.done.load()) << maxIdle;
        EXPECT_TRUE(probe.sawSleep.load()) << "the main thread did not sleep while it waited; idle loops " << maxIdle;
        EXPECT_EQ(g_LogEntries.load(), 0) << maxIdle;
    }
}

// A lone job scheduled just as the only worker goes idle must still wake
// it and run with no thread waiting (the gaps sweep across the worker's
// way from its last job to its sleep).
TEST(JobQueue, JobsScheduledAsTheWorkerGoesIdleRunWithoutAWaiter)
{
    QueueScope scope(1);
    std::atomic<int> count { 0 };
    const int gapsMicroseconds[] = {0, 20, 80, 140, 160, 180, 220, 400};
    for (int round = 0; round < 800; ++round)
    {
        const auto gapEnd = std::chrono::steady_clock::now() + std::chrono::microseconds(gapsMicroseconds[round % 8]);
        while (std::chrono::steady_clock::now() < gapEnd)
        {
        }
        JobWaitHandle h;
        ScheduleJob(h, &CountUp, &count, kJobScheduleImmediate);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (count.load() != round + 1 && std::chrono::steady_clock::now() < deadline)
        {
        }
        ASSERT_EQ(count.load(), round + 1) << "round " << round << ": the job was left in the queue";
        WaitForJobAndClear(h);
    }
}

namespace
{
// Jobs that each wait (up to two seconds) until all of them have started.
struct Rendezvous
{
    int parties = 0;
    std::atomic<int> arrived { 0 };
    std::atomic<int> met { 0 };
    std::atomic<int> finished { 0 };

    static void Run(void* data, unsigned)
    {
        Rendezvous* r = static_cast<Rendezvous*>(data);
        r->arrived.fetch_add(1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (r->arrived.load() < r->parties && std::chrono::steady_clock::now() < deadline)
            Thread::Sleep(0.0001);
        if (r->arrived.load() >= r->parties)
            r->met.fetch_add(1);
        r->finished.fetch_add(1);
    }
};

bool WaitUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        Thread::Sleep(0.0002);
    return done();
}
}

// Jobs scheduled while every worker sleeps wake as many workers as there
// are jobs (the scheduling thread posts one, the woken pass the wake on):
// four jobs that each wait for the other three all run at once on the four
// workers, round after round with the workers asleep in between.  The jobs
// go straight to the ready stack: a queued group's jobs are pushed by the
// worker that takes the group, and a worker woken before that push may
// find nothing and sleep again.  The main thread only watches, so it runs
// none of them.
TEST(JobQueue, AWakeReachesAsManySleepingWorkersAsThereAreJobs)
{
    const int workers = 4;
    QueueScope scope(workers, 0);
    JobQueue* queue = GetJobQueue();
    for (int round = 0; round < 20; ++round)
    {
        ASSERT_TRUE(WaitUntil([&] { return queue->GetActiveWorkers() == 0; })) << "round " << round << ": the workers did not go to sleep";
        Rendezvous r;
        r.parties = workers;
        JobWaitHandle h;
        ScheduleJobForEach(h, &Rendezvous::Run, &r, workers, nullptr, kJobScheduleImmediate);
        ASSERT_TRUE(WaitUntil([&] { return r.finished.load() == workers; })) << "round " << round;
        ASSERT_EQ(r.met.load(), workers) << "round " << round << ": fewer workers woke than jobs were scheduled";
        WaitForJobAndClear(h);
    }
}

// A pinned process (taskset, a container's quota) may run on fewer
// processors than are online: the default worker count follows the mask it
// may run on, so workers do not outnumber the processors they share.
TEST(JobQueue, DefaultWorkerCountFollowsTheAffinityMask)
{
    cpu_set_t original;
    CPU_ZERO(&original);
    ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &original))
            allowed.push_back(cpu);
    ASSERT_EQ(UsableProcessorCount(), static_cast<int>(allowed.size()));
    for (size_t count : { size_t(1), size_t(2), size_t(3) })
    {
        if (count > allowed.size())
            break;
        SCOPED_TRACE(count);
        cpu_set_t mask;
        CPU_ZERO(&mask);
        for (size_t i = 0; i < count; ++i)
            CPU_SET(allowed[i], &mask);
        ASSERT_EQ(sched_setaffinity(0, sizeof(mask), &mask), 0);
        EXPECT_EQ(UsableProcessorCount(), static_cast<int>(count));
        {
            QueueScope scope(-1);
            // One processor is the main thread's; a single one still gets a worker.
            EXPECT_EQ(GetJobQueueThreadCount(), count > 1 ? static_cast<unsigned>(count - 1) : 1u);
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);
    }
}

TEST(JobBatcher, HoldsGroupsUntilKickedAndKicksAtItsLimit)
{
    QueueScope scope(2);
    std::atomic<int> count { 0 };
    {
        JobBatcher batcher(0, -1);
        JobWaitHandle handles[3];
        for (auto& h : handles)
            batcher.ScheduleJob(h, &CountUp, &count);
        EXPECT_EQ(3, batcher.GetPendingJobCount());
        Thread::Sleep(0.01);
        EXPECT_EQ(0, count.load());  // not visible to workers yet
        JobWaitHandle same;
        JobWaitHandle three[3] = { handles[0], handles[0], handles[0] };
        batcher.CombineDependencies(same, three, 3);
        EXPECT_TRUE(same == handles[0]);
        EXPECT_FALSE(batcher.IsEmpty());  // not kicked by that
        // Waiting on an unkicked group runs it here.
        WaitForJob(handles[1]);
        EXPECT_EQ(1, count.load());
        JobWaitHandle all;
        batcher.CombineDependencies(all, handles, 3);
        EXPECT_TRUE(batcher.IsEmpty());
        WaitForJob(all);
        EXPECT_EQ(3, count.load());
    }
    {
        JobBatcher limited(0, 64);
        JobWaitHandle a, b;
        ForEachProbe probe;
        limited.ScheduleJob(a, &CountUp, &count);
        EXPECT_EQ(1, limited.GetPendingJobCount());
        limited.ScheduleJobForEach(b, &ForEachProbe::Each, &probe, 64, &ForEachProbe::Combine);
        EXPECT_TRUE(limited.IsEmpty());  // 65 >= 64 kicked it
        while (!IsJobComplete(b) || !IsJobComplete(a))
            Thread::Sleep(0.0005);
        EXPECT_EQ(1, probe.combines.load());
        JobWaitHandle none;
        limited.ScheduleJobForEach(none, &ForEachProbe::Each, &probe, 0, &ForEachProbe::Combine);
        EXPECT_TRUE(none.IsNull());
    }
    {
        JobBatcher byWorkers(kJobScheduleNoDefaultDependency, -2);
        EXPECT_EQ(2, byWorkers.GetBatchLimit());
        JobWaitHandle h;
        byWorkers.ScheduleJob(h, &CountUp, &count);
        // Destroying the batcher kicks what it holds.
    }
    while (count.load() < 5)
        Thread::Sleep(0.0005);
    EXPECT_EQ(5, count.load());
}

namespace
{
struct MainThreadChain
{
    BackgroundJobQueue* queue;
    std::vector<int> order;
    static void Second(void* d) { static_cast<MainThreadChain*>(d)->order.push_back(2); }
    static void First(void* d)
    {
        MainThreadChain* c = static_cast<MainThreadChain*>(d);
        c->order.push_back(1);
        c->queue->ScheduleMainThreadJob(&Second, c);
    }
    static void PostFromWorker(void* d)
    {
        MainThreadChain* c = static_cast<MainThreadChain*>(d);
        c->queue->ScheduleMainThreadJob(&First, c);
    }
};
}

TEST(BackgroundJobQueue, RunsJobsAndMainThreadCallbacks)
{
    SetMaxLoopsWithoutJobBeforeIdle(10);
    CreateJobSystem();
    BackgroundJobQueue* background = GetBackgroundJobQueue();
    ASSERT_NE(nullptr, background);
    EXPECT_EQ(16u, background->GetWorkerCount());
    ASSERT_NE(nullptr, GetGlobalJobBatcher());
    background->ExecuteMainThreadJobs();  // empty: returns at once

    MainThreadChain chain { background, {} };
    JobWaitHandle h = background->ScheduleJob(&MainThreadChain::PostFromWorker, &chain, JobWaitHandle(), 0);
    while (!background->GetQueue().IsGroupComplete(h.group, h.version))
        Thread::Sleep(0.0005);
    EXPECT_TRUE(chain.order.empty());
    background->ExecuteMainThreadJobs();
    ASSERT_EQ(2u, chain.order.size());  // the callback's own post ran in the same pass
    EXPECT_EQ(1, chain.order[0]);
    EXPECT_EQ(2, chain.order[1]);

    std::string name;
    h = background->ScheduleJob(&NameOfWorker, &name, JobWaitHandle(), 0);
    while (!background->GetQueue().IsGroupComplete(h.group, h.version))
        Thread::Sleep(0.0005);
    EXPECT_EQ("Background Job.", name);  // "Background Job.Worker N" cut to 15 bytes

    // Callbacks still queued at destruction are dropped, not called.
    background->ScheduleMainThreadJob(&MainThreadChain::First, &chain);
    ShutdownJobQueues();
    DestroyJobSystem();
    EXPECT_EQ(2u, chain.order.size());
    EXPECT_EQ(nullptr, GetBackgroundJobQueue());
    EXPECT_FALSE(JobQueueExists());
}

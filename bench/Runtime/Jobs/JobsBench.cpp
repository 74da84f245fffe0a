// The job system against TBB with the same number of threads, the calling
// thread helping in both: independent jobs, a 16-range parallel-for, a
// dependency chain of 64 and a 64-way combine, with bodies of 0, 1 and 10
// microseconds.  Run with --benchmark_repetitions=N for medians.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <tbb/flow_graph.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/ProcessorCount.h"

namespace
{
const int kIndependentJobs = 1000;
const int kRanges = 16;
const int kChainDepth = 64;
const int kCombineWidth = 64;

// Workers: usable processors - 1 as at start-up, or ZERUZ_BENCH_WORKERS.
unsigned WorkerCount()
{
    // Text that is not a number reads as 0 through atoi. Without the variable, -1 is passed along
    // with the real processor count and the choice is left to JobWorkerCountFor.
    if (const char* env = getenv("ZERUZ_BENCH_WORKERS"))
        return JobWorkerCountFor(atoi(env), 1);
    return JobWorkerCountFor(-1, UsableProcessorCount());
}

// Threads in both systems: the workers plus the calling thread.
int TotalThreads()
{
    // The waiting thread runs jobs too, so 7 workers count as 8 threads. TBB is given this total
    // to keep the comparison even.
    return static_cast<int>(WorkerCount()) + 1;
}

// Spins rather than sleeps, so a body occupies its core like real work. With 0 it returns before
// reading the clock, which leaves the bare cost of scheduling.
void Body(int micros)
{
    if (micros == 0)
        return;
    auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
    while (std::chrono::steady_clock::now() < end)
    {
    }
}

// Plain int: each benchmark sets it before it schedules anything and waits for its jobs before it
// returns, so no job runs during a write.
int g_Micros = 0;
// Gives each body a visible side effect. Nothing depends on the order of the increments, so
// relaxed is enough.
std::atomic<int> g_Sink { 0 };

// The TBB benchmarks call this same function, so both sides do equal work per job and differ in
// the scheduling.
void EngineBody(void*)
{
    Body(g_Micros);
    g_Sink.fetch_add(1, std::memory_order_relaxed);
}

void EngineEachBody(void*, unsigned)
{
    Body(g_Micros);
    g_Sink.fetch_add(1, std::memory_order_relaxed);
}

// Ties the job queue to the lifetime of one object, so that it is torn down at exit without an
// explicit call.
struct EngineSystem
{
    EngineSystem() { CreateJobQueue("Job", "Worker", static_cast<int>(WorkerCount())); }
    ~EngineSystem() { DestroyJobQueue(); }
};

// The queue is created on the first call. Engine benchmarks call this ahead of their timed loop,
// which keeps thread start-up out of the figures.
EngineSystem& Engine()
{
    static EngineSystem s;
    return s;
}

// The control is declared first, so the cap on threads is in force before the arena exists and
// lasts until after it is gone. The 1 reserves a slot for the calling thread, so a total of 8
// means the caller and up to 7 workers.
tbb::task_arena& Arena()
{
    static tbb::global_control control(tbb::global_control::max_allowed_parallelism, TotalThreads());
    static tbb::task_arena arena(TotalThreads(), 1);
    return arena;
}

void SetCounters(benchmark::State& state, int jobsPerIteration)
{
    // The rate counter divides by the measured time: 100 iterations of 1,000 jobs in half a second
    // show as 200,000 jobs/s.
    state.counters["jobs/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * jobsPerIteration, benchmark::Counter::kIsRate);
    state.counters["threads"] = TotalThreads();
}

// Independent jobs, each scheduled on its own, then waited for together.
void BM_Engine_IndependentJobs(benchmark::State& state)
{
    Engine();
    g_Micros = static_cast<int>(state.range(0));
    std::vector<JobWaitHandle> handles(kIndependentJobs);
    for (auto _ : state)
    {
        for (auto& h : handles)
            ScheduleJob(h, &EngineBody, nullptr, kJobScheduleImmediate);
        // The waits start after the last job is scheduled, so the jobs can overlap. Each handle is
        // cleared and ready for the next iteration.
        for (auto& h : handles)
            WaitForJobAndClear(h);
    }
    SetCounters(state, kIndependentJobs);
}

void BM_Tbb_IndependentJobs(benchmark::State& state)
{
    g_Micros = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        // Runs the lambda inside the arena, where the calling thread takes part in the tasks while
        // it waits.
        Arena().execute([] {
            tbb::task_group group;
            for (int i = 0; i < kIndependentJobs; ++i)
                group.run([] { EngineBody(nullptr); });
            // A task_group must be waited for before it is destroyed.
            group.wait();
        });
    }
    SetCounters(state, kIndependentJobs);
}

// The 16 bodies in a plain loop with no scheduler, as a baseline for both parallel-for versions.
// With 10 microseconds an iteration takes at least 160.
void BM_Serial_Ranges(benchmark::State& state)
{
    g_Micros = static_cast<int>(state.range(0));
    for (auto _ : state)
        for (int i = 0; i < kRanges; ++i)
            EngineEachBody(nullptr, i);
    SetCounters(state, kRanges);
}

void BM_Engine_ParallelFor16(benchmark::State& state)
{
    Engine();
    g_Micros = static_cast<int>(state.range(0));
    JobWaitHandle handle;
    for (auto _ : state)
    {
        // One handle covers all 16 calls, so a single wait ends the iteration.
        ScheduleJobForEach(handle, &EngineEachBody, nullptr, kRanges, nullptr);
        WaitForJobAndClear(handle);
    }
    SetCounters(state, kRanges);
}

void BM_Tbb_ParallelFor16(benchmark::State& state)
{
    g_Micros = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        Arena().execute([] {
            // A grain of 1 with the simple partitioner splits down to single indices, giving 16
            // tasks like the engine's 16 calls. The default partitioner could merge some of them.
            tbb::parallel_for(tbb::blocked_range<int>(0, kRanges, 1),
                [](const tbb::blocked_range<int>& r) {
                    for (int i = r.begin(); i != r.end(); ++i)
                        EngineEachBody(nullptr, i);
                },
                tbb::simple_partitioner());
        });
    }
    SetCounters(state, kRanges);
}

void BM_Engine_Chain64(benchmark::State& state)
{
    Engine();
    g_Micros = static_cast<int>(state.range(0));
    std::vector<JobWaitHandle> handles(kChainDepth);
    for (auto _ : state)
    {
        ScheduleJob(handles[0], &EngineBody, nullptr);
        // Each job depends on the one before, so at most one can run at a time and the figure
        // shows the cost of passing work on.
        for (int i = 1; i < kChainDepth; ++i)
            ScheduleJobDepends(handles[i], &EngineBody, nullptr, handles[i - 1]);
        // The last job cannot run before the other 63, so this one wait covers the chain. The
        // other handles then just need clearing.
        WaitForJob(handles[kChainDepth - 1]);
        for (auto& h : handles)
            h.Clear();
    }
    SetCounters(state, kChainDepth);
}

void BM_Tbb_Chain64(benchmark::State& state)
{
    g_Micros = static_cast<int>(state.range(0));
    // The graph is built inside the arena so that its tasks run there, and the timed loop sits in
    // the same lambda. Nodes and edges are made once and reused, while the engine version
    // schedules its jobs anew in each iteration.
    Arena().execute([&] {
        tbb::flow::graph graph;
        // Edges refer to nodes by address, so the nodes are held by pointer and stay put when the
        // vector grows.
        std::vector<std::unique_ptr<tbb::flow::continue_node<tbb::flow::continue_msg>>> nodes;
        for (int i = 0; i < kChainDepth; ++i)
        {
            nodes.push_back(std::make_unique<tbb::flow::continue_node<tbb::flow::continue_msg>>(
                graph, [](const tbb::flow::continue_msg&) { EngineBody(nullptr); }));
            if (i > 0)
                tbb::flow::make_edge(*nodes[i - 1], *nodes[i]);
        }
        for (auto _ : state)
        {
            nodes[0]->try_put(tbb::flow::continue_msg());
            graph.wait_for_all();
        }
    });
    SetCounters(state, kChainDepth);
}

void BM_Engine_Combine64(benchmark::State& state)
{
    Engine();
    g_Micros = static_cast<int>(state.range(0));
    std::vector<JobWaitHandle> handles(kCombineWidth);
    JobWaitHandle last;
    for (auto _ : state)
    {
        for (auto& h : handles)
            ScheduleJob(h, &EngineBody, nullptr);
        // Merges the 64 handles into one, since ScheduleJobDepends takes a single dependency.
        JobWaitHandle combined = GetJobQueue()->CombineDependencies(nullptr, nullptr, handles.data(), kCombineWidth);
        ScheduleJobDepends(last, &EngineBody, nullptr, combined);
        // The last job runs after all 64 others, so waiting for it is enough before their handles
        // are cleared.
        WaitForJobAndClear(last);
        for (auto& h : handles)
            h.Clear();
    }
    // The 64 jobs and the one that follows them make 65.
    SetCounters(state, kCombineWidth + 1);
}

void BM_Tbb_Combine64(benchmark::State& state)
{
    g_Micros = static_cast<int>(state.range(0));
    Arena().execute([&] {
        tbb::flow::graph graph;
        // Has no body of its own; it passes one message on to all 64 nodes and so starts them
        // together.
        tbb::flow::broadcast_node<tbb::flow::continue_msg> start(graph);
        // A continue_node fires once it has a message from each predecessor. Every edge made below
        // raises that number, so the body runs after all 64, and the count starts over for the
        // next iteration.
        tbb::flow::continue_node<tbb::flow::continue_msg> join(graph, [](const tbb::flow::continue_msg&) { EngineBody(nullptr); });
        std::vector<std::unique_ptr<tbb::flow::continue_node<tbb::flow::continue_msg>>> nodes;
        for (int i = 0; i < kCombineWidth; ++i)
        {
            nodes.push_back(std::make_unique<tbb::flow::continue_node<tbb::flow::continue_msg>>(
                graph, [](const tbb::flow::continue_msg&) { EngineBody(nullptr); }));
            tbb::flow::make_edge(start, *nodes.back());
            tbb::flow::make_edge(*nodes.back(), join);
        }
        for (auto _ : state)
        {
            start.try_put(tbb::flow::continue_msg());
            graph.wait_for_all();
        }
    });
    SetCounters(state, kCombineWidth + 1);
}

// Runs each benchmark with bodies of 0, 1 and 10 microseconds. Most of the work is on other
// threads, so wall time sets the rates, and CPU time is taken for the whole process instead of the
// calling thread.
#define ZERUZ_JOBS_BENCH(name) BENCHMARK(name)->Arg(0)->Arg(1)->Arg(10)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)
ZERUZ_JOBS_BENCH(BM_Engine_IndependentJobs);
ZERUZ_JOBS_BENCH(BM_Tbb_IndependentJobs);
ZERUZ_JOBS_BENCH(BM_Serial_Ranges);
ZERUZ_JOBS_BENCH(BM_Engine_ParallelFor16);
ZERUZ_JOBS_BENCH(BM_Tbb_ParallelFor16);
ZERUZ_JOBS_BENCH(BM_Engine_Chain64);
ZERUZ_JOBS_BENCH(BM_Tbb_Chain64);
ZERUZ_JOBS_BENCH(BM_Engine_Combine64);
ZERUZ_JOBS_BENCH(BM_Tbb_Combine64);
}

BENCHMARK_MAIN();

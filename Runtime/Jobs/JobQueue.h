// The job queue: worker threads, the ready stack of runnable jobs, the queue
// of scheduled groups, and the execution, chaining and waiting of groups.
#pragma once
#include <atomic>
#include <cstdint>

#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Threads/Semaphore.h"

class Thread;
struct JobWaitRecord;

class JobQueue
{
public:
    JobQueue(unsigned workerCount, uint64_t tempAllocatorSize, int firstCore, const char* groupName, const char* threadName);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // 1: stop at the next check; 2: stop once a round finds no work.
    void Shutdown(unsigned mode);
    void SetWorkerPriority(int priority);
    unsigned GetWorkerCount() const { return m_WorkerCount; }
    const char* GetGroupName() const { return m_GroupName; }
    const char* GetThreadName() const { return m_ThreadName; }
    JobWaitHandle GetDefaultDependency() const { return JobWaitHandle { m_DefaultGroup, m_DefaultGroupVersion }; }
    int32_t GetPendingJobs() const { return m_ReadyStack != nullptr ? PendingJobs().load(std::memory_order_relaxed) : 0; }
    int32_t GetActiveWorkers() const { return m_ActiveWorkers.load(std::memory_order_relaxed); }

    // Building groups; the caller fills each record's function, data and flags.
    JobGroup* CreateJobGroup(unsigned jobCount, const JobWaitHandle& dependency);
    JobGroup* CreateForEachJobGroup(JobForEachFunc function, void* userData, unsigned count, JobFunc combine, const JobWaitHandle& dependency);
    JobGroup* CreateCombineGroup(JobFunc completion, void* completionData, const JobWaitHandle* handles, unsigned count);
    JobGroup* CreateSingleJobGroup(JobFunc function, void* userData, const JobWaitHandle& dependency, JobGroup* previous);
    JobGroup* CreateBatchedForEachJobGroup(JobForEachFunc function, void* userData, unsigned count, JobFunc combine,
        const JobWaitHandle& dependency, JobGroup* previous);

    JobWaitHandle ScheduleGroup(JobGroup* group, int mode);
    JobWaitHandle ScheduleJobInternal(JobFunc function, void* userData, const JobWaitHandle& dependency, int mode);
    JobWaitHandle ScheduleJobForEachInternal(JobForEachFunc function, void* userData, unsigned count, JobFunc combine,
        const JobWaitHandle& dependency, int mode);
    void ChainAfterDependency(JobWaitHandle dependency, JobInfo* first, JobInfo* last);
    JobWaitHandle CombineDependencies(JobFunc completion, void* completionData, const JobWaitHandle* handles, unsigned count);
    void KickGroups(JobGroup* first, JobGroup* last);

    void WaitForJobGroup(JobGroup* group, uint32_t version);
    bool AddWaiter(JobGroup* group, uint32_t version, JobWaitRecord* record);
    bool IsGroupComplete(JobGroup* group, uint32_t version) const;
    void ResolveDependency(const JobWaitHandle& dependency);

    // With `next` given, one job that this job's completion released is
    // handed back to the caller to run next instead of going through the
    // ready stack (null when there is none).
    int ExecuteJob(JobInfo* job, uint64_t completionTag, uint32_t decrement, JobInfo** next = nullptr);
    int ExecuteGroup(JobGroup* group, JobInfo* list, uint64_t tag, uint32_t decrement, bool runFirstHere, JobInfo** next = nullptr);
    int ExecuteOneJob();
    // Runs a popped job and then the jobs its completions release, on this
    // thread, until none is released.
    void ExecuteJobAndContinuations(JobInfo* job);
    int ExecuteQueuedGroup(JobInfo** next = nullptr);
    int ExecuteJobOrQueuedGroup() { return ExecuteOneJob() || ExecuteQueuedGroup(); }

    void ReleaseDependents(JobInfo* list, JobInfo** keep = nullptr);
    void RecycleGroup(JobGroup* group);

    // The function of waiter records; never called.
    static void SignalWaiterMarker(void* record);

private:
    static void* WorkerThreadEntry(void* queue);
    void WorkerLoop();
    // Jobs scheduled and not yet started.  Kept on the ready stack's head
    // line: a job is counted just before it is pushed and uncounted just
    // after it is popped, by the thread that then owns that line.
    std::atomic<int32_t>& PendingJobs() { return m_ReadyStack->SideCounter(); }
    const std::atomic<int32_t>& PendingJobs() const { return m_ReadyStack->SideCounter(); }
    bool IsRealDependency(const JobWaitHandle& h) const { return h.group != nullptr && h.group != m_DefaultGroup; }
    void PushRun(JobInfo* first, JobInfo* last);
    void DropHold(JobGroup* group);
    void Wake(unsigned jobs);
    void PassWakeOn();
    static constexpr int32_t kWakeFanOut = 2;
    void RunWhileAwaited(JobInfo* job, JobGroup* group, uint32_t version);

    AtomicStack* m_ReadyStack;
    AtomicQueue* m_GroupQueue;
    JobGroup* m_DefaultGroup;
    uint32_t m_DefaultGroupVersion;
    unsigned m_WorkerCount;
    Thread* m_Workers;
    CappedSemaphore m_IdleSemaphore;
    alignas(64) std::atomic<int32_t> m_ActiveWorkers;
    // Wakes the scheduling threads left for woken workers to post, at most
    // one less than the workers.
    std::atomic<int32_t> m_OwedWakes;
    std::atomic<uint32_t> m_QuitMode;
    const char* m_GroupName;
    const char* m_ThreadName;
};

// One per thread that blocks in a wait (only ever the main thread).
struct JobWaitRecord
{
    Semaphore semaphore;
};

// The worker count for a request (-1: processors - 1), kept within 1..128.
unsigned JobWorkerCountFor(int requested, int processors);

// The global queue and its free lists.
JobQueue* CreateJobQueue(const char* groupName, const char* threadName, int workerCount);
void DestroyJobQueue();
JobQueue* GetJobQueue();
bool JobQueueExists();
unsigned GetJobQueueThreadCount();
// Lets a thread outside the workers run one job or queued group.
int ExecuteOneJobQueueJob();

// The boot setting "max-num-loops-no-job-before-going-idle" (default 10),
// read by each worker when it starts.  Start-up passes the boot setting in.
int MaxLoopsWithoutJobBeforeIdle();
void SetMaxLoopsWithoutJobBeforeIdle(int loops);

// Engine start-up and shutdown.
void CreateJobSystem();
void ShutdownJobQueues();
void DestroyJobSystem();

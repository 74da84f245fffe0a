#include <algorithm>
#include <cstdio>
#include <new>
#include <sys/prctl.h>
#include <unistd.h>

#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Threads/ProcessorCount.h"
#include "Runtime/Threads/Thread.h"

namespace
{
JobQueue* s_JobQueue = nullptr;
AtomicStack* s_GroupFreeList = nullptr;
AtomicStack* s_JobFreeList = nullptr;
thread_local JobWaitRecord* t_WaitRecord = nullptr;

void EnsureFreeLists()
{
    if (s_GroupFreeList == nullptr)
        s_GroupFreeList = CreateAtomicStack();
    if (s_JobFreeList == nullptr)
        s_JobFreeList = CreateAtomicStack();
}

// Records freed on a worker go to a short local list first and reach the
// shared free lists a batch at a time: the shared heads are what the
// scheduling thread pops from, and one push per record would make every
// finished job fight it for that cache line.
struct LocalFreeLists
{
    static const unsigned kBatch = 32;
    AtomicStackLink* jobsFirst = nullptr;
    AtomicStackLink* jobsLast = nullptr;
    unsigned jobCount = 0;
    AtomicStackLink* groupsFirst = nullptr;
    AtomicStackLink* groupsLast = nullptr;
    unsigned groupCount = 0;
    // Records taken from a shared list in one exchange when the local list
    // ran dry; used before the shared list is touched again.  Kept apart
    // from the batches above, so freed records still leave a batch at a time.
    AtomicStackLink* spareJobs = nullptr;
    AtomicStackLink* spareGroups = nullptr;
};
thread_local LocalFreeLists* t_LocalFree = nullptr;
// The main thread's list: it schedules most jobs and, while it waits, runs
// many of them, so its records are taken from and returned to its own list
// first and the shared heads see it only a batch at a time.  Flushed when
// the job queue is destroyed.
LocalFreeLists s_MainThreadFree;

LocalFreeLists* CurrentLocalFreeLists()
{
    if (LocalFreeLists* local = t_LocalFree)
        return local;
    return CurrentThreadIsMainThread() ? &s_MainThreadFree : nullptr;
}

// Takes the first record of a local list, or null when it is empty.
AtomicStackLink* PopLocal(AtomicStackLink*& first, AtomicStackLink*& last, unsigned& count)
{
    AtomicStackLink* link = first;
    if (link == nullptr)
        return nullptr;
    first = link->next.load(std::memory_order_relaxed);
    if (first == nullptr)
        last = nullptr;
    --count;
    return link;
}

void FlushLocalJobs(LocalFreeLists& local)
{
    if (local.jobsFirst != nullptr)
        s_JobFreeList->PushAll(local.jobsFirst, local.jobsLast);
    local.jobsFirst = local.jobsLast = nullptr;
    local.jobCount = 0;
}

void FlushLocalGroups(LocalFreeLists& local)
{
    if (local.groupsFirst != nullptr)
        s_GroupFreeList->PushAll(local.groupsFirst, local.groupsLast);
    local.groupsFirst = local.groupsLast = nullptr;
    local.groupCount = 0;
}

// Takes a spare record, refilling the spares with everything on the shared
// list (one exchange instead of one contended pop per record).
AtomicStackLink* TakeSpare(AtomicStack* shared, AtomicStackLink*& spare)
{
    if (spare == nullptr)
        spare = shared->PopAll();
    AtomicStackLink* link = spare;
    if (link != nullptr)
        spare = link->next.load(std::memory_order_relaxed);
    return link;
}

void ReturnSpares(AtomicStack* shared, AtomicStackLink*& spare)
{
    if (spare == nullptr)
        return;
    AtomicStackLink* last = spare;
    while (AtomicStackLink* next = last->next.load(std::memory_order_relaxed))
        last = next;
    shared->PushAll(spare, last);
    spare = nullptr;
}

void FlushAllLocal(LocalFreeLists& local)
{
    FlushLocalJobs(local);
    FlushLocalGroups(local);
    ReturnSpares(s_JobFreeList, local.spareJobs);
    ReturnSpares(s_GroupFreeList, local.spareGroups);
}

void FlushLocalFreeLists()
{
    if (LocalFreeLists* local = t_LocalFree)
        FlushAllLocal(*local);
}

// Links a record in front of a local list.  Release, as in the stacks'
// pushes: a group node may be the old dummy of the group queue, and a stale
// consumer there follows this link before its exchange fails.
void LinkLocal(AtomicStackLink*& first, AtomicStackLink*& last, AtomicStackLink* link)
{
    link->next.store(first, std::memory_order_release);
    if (first == nullptr)
        last = link;
    first = link;
}

void FreeGroupNode(AtomicNode* node)
{
    LocalFreeLists* local = CurrentLocalFreeLists();
    if (local == nullptr)
    {
        s_GroupFreeList->Push(node);
        return;
    }
    LinkLocal(local->groupsFirst, local->groupsLast, node);
    if (++local->groupCount == LocalFreeLists::kBatch)
        FlushLocalGroups(*local);
}

AtomicNode* AcquireGroupNode()
{
    if (LocalFreeLists* local = CurrentLocalFreeLists())
    {
        if (AtomicStackLink* link = PopLocal(local->groupsFirst, local->groupsLast, local->groupCount))
            return static_cast<AtomicNode*>(link);
        return static_cast<AtomicNode*>(TakeSpare(s_GroupFreeList, local->spareGroups));
    }
    return static_cast<AtomicNode*>(s_GroupFreeList->Pop());
}

JobInfo* AcquireJobInfo()
{
    if (LocalFreeLists* local = CurrentLocalFreeLists())
    {
        if (AtomicStackLink* link = PopLocal(local->jobsFirst, local->jobsLast, local->jobCount))
            return static_cast<JobInfo*>(link);
        if (AtomicStackLink* link = TakeSpare(s_JobFreeList, local->spareJobs))
            return static_cast<JobInfo*>(link);
    }
    else if (AtomicStackLink* link = s_JobFreeList->Pop())
        return static_cast<JobInfo*>(link);
    void* mem = ZERUZ_MALLOC_ALIGNED(kMemThread, sizeof(JobInfo), 16);
    return new (mem) JobInfo();
}

void ReleaseJobInfo(JobInfo* job)
{
    LocalFreeLists* local = CurrentLocalFreeLists();
    if (local == nullptr)
    {
        s_JobFreeList->Push(job);
        return;
    }
    LinkLocal(local->jobsFirst, local->jobsLast, job);
    if (++local->jobCount == LocalFreeLists::kBatch)
        FlushLocalJobs(*local);
}

void RunCombineNoOp(void*, unsigned)
{
}

// Engine thread names: group, a point, thread name, a blank and the index.
void FormatWorkerName(char* out, size_t size, const char* group, const char* thread, unsigned index)
{
    snprintf(out, size, "%s.%s %u", group, thread, index);
}

void LogResolveError(const char* text)
{
    LogEntry entry;
    entry.message = text;
    entry.file = "";
    entry.mode = kError;
    LogMessageEntry(entry);
}

int s_MaxLoopsWithoutJob = 10;

}

// Until the boot settings are read by the job module, the value lives here;
// start-up and tests set it through SetMaxLoopsWithoutJobBeforeIdle.
int MaxLoopsWithoutJobBeforeIdle()
{
    return __atomic_load_n(&s_MaxLoopsWithoutJob, __ATOMIC_RELAXED);
}

void SetMaxLoopsWithoutJobBeforeIdle(int loops)
{
    __atomic_store_n(&s_MaxLoopsWithoutJob, loops, __ATOMIC_RELAXED);
}

void JobQueue::SignalWaiterMarker(void*)
{
}

JobQueue::JobQueue(unsigned workerCount, uint64_t tempAllocatorSize, int firstCore, const char* groupName, const char* threadName)
    : m_ReadyStack(nullptr), m_GroupQueue(nullptr), m_DefaultGroup(nullptr), m_DefaultGroupVersion(0), m_WorkerCount(workerCount), m_Workers(nullptr),
      m_IdleSemaphore(static_cast<int32_t>(workerCount)), m_ActiveWorkers(0), m_OwedWakes(0), m_QuitMode(0),
      m_GroupName(groupName), m_ThreadName(threadName)
{
    EnsureFreeLists();
    m_ReadyStack = CreateAtomicStack();
    m_GroupQueue = CreateAtomicQueue(kMemThread);
    m_DefaultGroup = CreateJobGroup(0, JobWaitHandle());
    m_DefaultGroupVersion = static_cast<uint32_t>(m_DefaultGroup->taggedList.Tag() + 2);
    m_Workers = new Thread[workerCount];
    for (unsigned i = 0; i < workerCount; ++i)
    {
        char name[128];
        FormatWorkerName(name, sizeof(name), groupName, threadName, i);
        m_Workers[i].SetName(name);
        m_Workers[i].SetTempAllocatorSize(tempAllocatorSize);
        int mask = firstCore < 0 ? -1 : static_cast<int>(1u << ((i + static_cast<unsigned>(firstCore)) & 31));
        m_Workers[i].Run(&JobQueue::WorkerThreadEntry, this, 0, mask);
    }
}

JobQueue::~JobQueue()
{
    Shutdown(1);
}

void JobQueue::Shutdown(unsigned mode)
{
    uint32_t expected = 0;
    if (!m_QuitMode.compare_exchange_strong(expected, mode, std::memory_order_seq_cst))
        return;
    m_IdleSemaphore.Signal(static_cast<int32_t>(m_WorkerCount));
    for (unsigned i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].WaitForExit(true);
    delete[] m_Workers;
    m_Workers = nullptr;
    // Entries of groups that waiting threads already ran only hold their
    // records: release those holds so the records return to the free list.
    // Groups that never started stay unfinished, as their waiters expect.
    while (AtomicNode* node = m_GroupQueue->Dequeue())
    {
        JobGroup* group = static_cast<JobGroup*>(node->GetData(0));
        group->node = node;
        DropHold(group);
    }
    s_GroupFreeList->Push(m_DefaultGroup->node);
    DestroyAtomicQueue(m_GroupQueue, kMemThread);
    m_GroupQueue = nullptr;
    DestroyAtomicStack(m_ReadyStack);
    m_ReadyStack = nullptr;
}

void JobQueue::SetWorkerPriority(int priority)
{
    for (unsigned i = 0; m_Workers != nullptr && i < m_WorkerCount; ++i)
        m_Workers[i].SetPriority(priority);
}

void* JobQueue::WorkerThreadEntry(void* queue)
{
    static_cast<JobQueue*>(queue)->WorkerLoop();
    return nullptr;
}

void JobQueue::WorkerLoop()
{
    // The zero-length sleep between empty rounds is meant as a short
    // back-off; with Linux's default 50 us timer slack it would be a long
    // one, so workers ask for the smallest slack.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const int maxIdleLoops = MaxLoopsWithoutJobBeforeIdle();
    m_ActiveWorkers.fetch_add(1, std::memory_order_seq_cst);
    int idleLoops = 0;
    LocalFreeLists localFree;
    t_LocalFree = &localFree;
    while (m_QuitMode.load(std::memory_order_acquire) != 1)
    {
        if (JobInfo* job = static_cast<JobInfo*>(m_ReadyStack->Pop()))
        {
            ExecuteJobAndContinuations(job);
            idleLoops = 0;
            continue;
        }
        JobInfo* next;
        if (ExecuteQueuedGroup(&next))
        {
            ExecuteJobAndContinuations(next);
            idleLoops = 0;
            continue;
        }
        // Nothing to run: the records freed so far go back before this
        // thread spins or sleeps.
        FlushLocalFreeLists();
        if (m_QuitMode.load(std::memory_order_acquire) == 2)
            break;
        if (idleLoops != maxIdleLoops && PendingJobs().load(std::memory_order_seq_cst) >= m_ActiveWorkers.load(std::memory_order_seq_cst))
        {
            Thread::Sleep(0);
            ++idleLoops;
            continue;
        }
        // Fewer jobs pending than workers awake, or the empty rounds used
        // up: the awake threads take what comes, so this one sleeps until
        // work is signalled instead of spinning.
        m_ActiveWorkers.fetch_sub(1, std::memory_order_seq_cst);
        m_IdleSemaphore.WaitForSignal();
        m_ActiveWorkers.fetch_add(1, std::memory_order_seq_cst);
        PassWakeOn();
        idleLoops = 0;
    }
    FlushLocalFreeLists();
    t_LocalFree = nullptr;
    m_ActiveWorkers.fetch_sub(1, std::memory_order_seq_cst);
}

void JobQueue::Wake(unsigned jobs)
{
    // Each kernel post costs the posting thread several microseconds (and,
    // with the woken worker on its core, its place), so the scheduling
    // thread posts one sleeping worker and gets on with its own work (often
    // running the first of these jobs itself); the other wakes it owes are
    // left for the woken workers to pass on.  As many workers wake as
    // before, only the posts are spread over them.
    if (jobs == 0)
        return;
    const int32_t more = static_cast<int32_t>(std::min(m_WorkerCount, jobs)) - 1;
    const int32_t cap = static_cast<int32_t>(m_WorkerCount) - 1;
    if (more > 0)
    {
        int32_t owed = m_OwedWakes.load(std::memory_order_relaxed);
        while (owed < cap && !m_OwedWakes.compare_exchange_weak(owed, std::min(owed + more, cap), std::memory_order_seq_cst))
        {
        }
    }
    m_IdleSemaphore.Signal(1);
}

void JobQueue::PassWakeOn()
{
    // A woken worker posts before it takes a job, so the next ones wake
    // while this one runs; two at a time keeps a wake of many workers a few
    // posts deep.
    int32_t owed = m_OwedWakes.load(std::memory_order_seq_cst);
    int32_t take;
    do
    {
        if (owed <= 0)
            return;
        take = std::min(owed, kWakeFanOut);
    } while (!m_OwedWakes.compare_exchange_weak(owed, owed - take, std::memory_order_seq_cst));
    m_IdleSemaphore.Signal(take);
}

JobGroup* JobQueue::CreateJobGroup(unsigned jobCount, const JobWaitHandle& dependency)
{
    AtomicNode* node = AcquireGroupNode();
    JobGroup* group;
    if (node != nullptr)
    {
        group = static_cast<JobGroup*>(node->GetData(0));
        node->SetData(1, nullptr);
        node->SetData(2, nullptr);
    }
    else
    {
        node = NewAtomicNode(kMemThread);
        group = new (ZERUZ_MALLOC_ALIGNED(kMemThread, sizeof(JobGroup), 16)) JobGroup();
        node->SetData(0, group);
    }
    group->node = node;
    node->next.store(nullptr, std::memory_order_relaxed);
    if (jobCount > 0)
    {
        JobInfo* first = nullptr;
        JobInfo* last = nullptr;
        for (unsigned i = 0; i < jobCount; ++i)
        {
            JobInfo* job = AcquireJobInfo();
            job->group = group;
            job->flags = 0;
            job->SetNextJob(nullptr);
            if (last != nullptr)
                last->SetNextJob(job);
            else
                first = job;
            last = job;
        }
        group->lastJob = last;
        group->jobCount.store(jobCount, std::memory_order_relaxed);
        uint64_t tag = group->taggedList.Tag();
        group->taggedList.StorePrivate(TaggedValue { reinterpret_cast<uint64_t>(first), tag });
    }
    else
    {
        group->lastJob = nullptr;
        group->jobCount.store(0, std::memory_order_relaxed);
    }
    group->completionFunction = nullptr;
    group->completionData = nullptr;
    group->dependency = dependency;
    group->scheduleMode = 0;
    if (group->dependencyArray != nullptr)
        ZERUZ_FREE(kMemTempJobAlloc, group->dependencyArray);
    group->dependencyArray = nullptr;
    group->dependencyCount = 0;
    return group;
}

JobGroup* JobQueue::CreateForEachJobGroup(JobForEachFunc function, void* userData, unsigned count, JobFunc combine, const JobWaitHandle& dependency)
{
    JobGroup* group = CreateJobGroup(count, dependency);
    JobInfo* job = reinterpret_cast<JobInfo*>(group->taggedList.Word());
    for (unsigned i = 0; i < count; ++i, job = job->NextJob())
    {
        job->function = StoreForEachFunc(function);
        job->userData = userData;
        job->flags = i | kJobFlagCallWithIndex;
    }
    group->completionFunction = combine;
    group->completionData = userData;
    if (combine != nullptr)
        group->jobCount.fetch_add(1, std::memory_order_relaxed);
    return group;
}

JobGroup* JobQueue::CreateCombineGroup(JobFunc completion, void* completionData, const JobWaitHandle* handles, unsigned count)
{
    JobGroup* group = CreateJobGroup(count, JobWaitHandle());
    group->completionFunction = completion;
    group->completionData = completionData;
    group->dependencyCount = static_cast<int32_t>(count);
    group->dependencyArray = static_cast<JobWaitHandle*>(ZERUZ_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(JobWaitHandle) * count, 16));
    for (unsigned i = 0; i < count; ++i)
        group->dependencyArray[i] = handles[i];
    if (completion != nullptr)
        group->jobCount.fetch_add(1, std::memory_order_relaxed);
    JobInfo* job = reinterpret_cast<JobInfo*>(group->taggedList.Word());
    for (unsigned i = 0; i < count; ++i, job = job->NextJob())
    {
        job->function = StoreForEachFunc(&RunCombineNoOp);
        job->userData = group;
        job->flags = i | kJobFlagCallWithIndex | kJobFlagDependencyFromArray;
    }
    return group;
}

JobGroup* JobQueue::CreateSingleJobGroup(JobFunc function, void* userData, const JobWaitHandle& dependency, JobGroup* previous)
{
    JobGroup* group = CreateJobGroup(1, dependency);
    JobInfo* job = reinterpret_cast<JobInfo*>(group->taggedList.Word());
    job->function = function;
    job->userData = userData;
    job->flags = 0;
    if (previous != nullptr)
        previous->node->next.store(group->node, std::memory_order_release);
    group->jobCount.fetch_or(kJobCountHeld, std::memory_order_relaxed);
    return group;
}

JobGroup* JobQueue::CreateBatchedForEachJobGroup(JobForEachFunc function, void* userData, unsigned count, JobFunc combine,
    const JobWaitHandle& dependency, JobGroup* previous)
{
    JobGroup* group = CreateForEachJobGroup(function, userData, count, combine, dependency);
    if (previous != nullptr)
        previous->node->next.store(group->node, std::memory_order_release);
    group->jobCount.fetch_or(kJobCountHeld, std::memory_order_relaxed);
    return group;
}

void JobQueue::PushRun(JobInfo* first, JobInfo* last)
{
    m_ReadyStack->PushAll(first, last);
}

JobWaitHandle JobQueue::ScheduleGroup(JobGroup* group, int mode)
{
    TaggedValue listAndTag = group->taggedList.Load();
    JobInfo* list = reinterpret_cast<JobInfo*>(listAndTag.word);
    if (list == nullptr)
    {
        // Nothing will ever reference this record again.
        RecycleGroup(group);
        return JobWaitHandle();
    }
    JobWaitHandle handle { group, static_cast<uint32_t>(listAndTag.tag + 2) };
    unsigned jobs = (group->jobCount.load(std::memory_order_relaxed) & kJobCountMask) - (group->completionFunction ? 1 : 0);
    PendingJobs().fetch_add(static_cast<int32_t>(jobs), std::memory_order_seq_cst);
    group->scheduleMode = static_cast<uint8_t>(mode);
    if (mode == 1)
    {
        JobInfo* last = group->lastJob;
        JobWaitHandle dependency = group->dependency;
        group->taggedList.StorePrivate(TaggedValue { 0, listAndTag.tag + 1 });
        if (IsRealDependency(dependency))
            ChainAfterDependency(dependency, list, last);
        else
            PushRun(list, last);
    }
    else
    {
        group->jobCount.fetch_or(kJobCountHeld, std::memory_order_relaxed);
        m_GroupQueue->Enqueue(group->node);
    }
    Wake(jobs);
    return handle;
}

JobWaitHandle JobQueue::ScheduleJobInternal(JobFunc function, void* userData, const JobWaitHandle& dependency, int mode)
{
    JobGroup* group = CreateJobGroup(1, dependency);
    JobInfo* job = reinterpret_cast<JobInfo*>(group->taggedList.Word());
    job->function = function;
    job->userData = userData;
    job->flags = 0;
    return ScheduleGroup(group, mode);
}

JobWaitHandle JobQueue::ScheduleJobForEachInternal(JobForEachFunc function, void* userData, unsigned count, JobFunc combine,
    const JobWaitHandle& dependency, int mode)
{
    return ScheduleGroup(CreateForEachJobGroup(function, userData, count, combine, dependency), mode);
}

namespace
{
// {list, tag} → {null, tag + 1} when both words still match.
bool ClaimList(JobGroup* group, TaggedValue seen)
{
    return group->taggedList.CompareExchange(seen, TaggedValue { 0, seen.tag + 1 });
}

// Links first..last in front of the list while the tag is the given one.
bool AppendIfTag(JobGroup* group, JobInfo* first, JobInfo* last, uint64_t tag)
{
    TaggedValue seen = group->taggedList.Load();
    for (;;)
    {
        // The tag only grows, and it is read before the list: a different
        // tag means the group has moved past that state.
        if (seen.tag != tag)
            return false;
        last->SetNextJob(reinterpret_cast<JobInfo*>(seen.word));
        if (group->taggedList.CompareExchange(seen, TaggedValue { reinterpret_cast<uint64_t>(first), tag }))
            return true;
    }
}
}

void JobQueue::ChainAfterDependency(JobWaitHandle dependency, JobInfo* first, JobInfo* last)
{
    for (;;)
    {
        if (!IsRealDependency(dependency))
        {
            PushRun(first, last);
            return;
        }
        JobGroup* d = dependency.group;
        TaggedValue seen = d->taggedList.Load();
        if (TagMatches(seen.tag, dependency.version, 2))
        {
            JobInfo* ownJobs = reinterpret_cast<JobInfo*>(seen.word);
            if (ownJobs != nullptr && ClaimList(d, seen))
            {
                // d is ours to start: its fields are stable until its jobs run.
                JobInfo* ownLast = d->lastJob;
                JobWaitHandle next = d->dependency;
                bool attached = AppendIfTag(d, first, last, seen.tag + 1);
                AssertMsg(attached, "A claimed job group refused its dependents");
                first = ownJobs;
                last = ownLast;
                dependency = next;
            }
            // Otherwise someone else started it: look again.
            continue;
        }
        if (TagMatches(seen.tag, dependency.version, 1))
        {
            if (AppendIfTag(d, first, last, seen.tag))
                return;
            continue;
        }
        PushRun(first, last);
        return;
    }
}

JobWaitHandle JobQueue::CombineDependencies(JobFunc completion, void* completionData, const JobWaitHandle* handles, unsigned count)
{
    if (count == 0)
        return JobWaitHandle();
    JobGroup* group = CreateCombineGroup(completion, completionData, handles, count);
    TaggedValue listAndTag = group->taggedList.Load();
    JobWaitHandle handle { group, static_cast<uint32_t>(listAndTag.tag + 2) };
    PendingJobs().fetch_add(static_cast<int32_t>(count), std::memory_order_seq_cst);
    group->taggedList.StorePrivate(TaggedValue { 0, listAndTag.tag + 1 });
    // Once the last job is released the group may complete and be recycled:
    // read each next link first and use the caller's handles, not the group's.
    JobInfo* job = reinterpret_cast<JobInfo*>(listAndTag.word);
    for (unsigned i = 0; job != nullptr; ++i)
    {
        JobInfo* next = job->NextJob();
        job->SetNextJob(nullptr);
        if (IsRealDependency(handles[i]))
            ChainAfterDependency(handles[i], job, job);
        else
            PushRun(job, job);
        job = next;
    }
    Wake(count);
    return handle;
}

void JobQueue::KickGroups(JobGroup* first, JobGroup* last)
{
    unsigned sum = 0;
    for (JobGroup* group = first;; group = static_cast<JobGroup*>(group->node->Next()->GetData(0)))
    {
        sum += (group->jobCount.load(std::memory_order_relaxed) & kJobCountMask) - (group->completionFunction ? 1 : 0);
        if (group == last)
            break;
    }
    PendingJobs().fetch_add(static_cast<int32_t>(sum), std::memory_order_seq_cst);
    m_GroupQueue->EnqueueAll(first->node, last->node);
    Wake(sum);
}

int JobQueue::ExecuteJob(JobInfo* job, uint64_t completionTag, uint32_t decrement, JobInfo** next)
{
    if (next != nullptr)
        *next = nullptr;
    PendingJobs().fetch_sub(1, std::memory_order_seq_cst);
    JobGroup* group = job->group;
    JobFunc completion = group->completionFunction;
    void* completionData = group->completionData;
    const uint32_t flags = job->flags;
    const JobWaitHandle& dependency = (flags & kJobFlagDependencyFromArray) ? group->dependencyArray[flags & kJobIndexMask] : group->dependency;
    if (IsRealDependency(dependency))
        ResolveDependency(dependency);
    if (flags & kJobFlagCallWithIndex)
        LoadForEachFunc(job->function)(job->userData, flags & kJobIndexMask);
    else
        job->function(job->userData);

    uint32_t n = group->jobCount.fetch_sub(decrement, std::memory_order_acq_rel) - decrement;
    if (completion != nullptr && (n & kJobCountMask) == 1)
    {
        completion(completionData);
        n = group->jobCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    }
    else if ((n & kJobCountMask) != 0)
    {
        ReleaseJobInfo(job);
        return 0;
    }
    JobInfo* dependents = reinterpret_cast<JobInfo*>(group->taggedList.Exchange(TaggedValue { 0, completionTag }).word);
    ReleaseDependents(dependents, next);
    if (n == 0)
        RecycleGroup(group);
    ReleaseJobInfo(job);
    return 1;
}

void JobQueue::ReleaseDependents(JobInfo* list, JobInfo** keep)
{
    JobInfo* runFirst = nullptr;
    JobInfo* runLast = nullptr;
    unsigned count = 0;
    JobInfo* waiters = nullptr;
    JobInfo* waitersLast = nullptr;
    for (JobInfo* job = list; job != nullptr;)
    {
        JobInfo* next = job->NextJob();
        if (job->function == &JobQueue::SignalWaiterMarker)
        {
            static_cast<JobWaitRecord*>(job->userData)->semaphore.Signal();
            job->SetNextJob(waiters);
            if (waiters == nullptr)
                waitersLast = job;
            waiters = job;
        }
        else
        {
            job->SetNextJob(nullptr);
            if (runLast != nullptr)
                runLast->SetNextJob(job);
            else
                runFirst = job;
            runLast = job;
            ++count;
        }
        job = next;
    }
    // A released job that the caller runs next needs neither the shared
    // stack nor a woken worker: a chain of dependent jobs stays on one thread.
    if (keep != nullptr && runFirst != nullptr)
    {
        *keep = runFirst;
        runFirst = runFirst->NextJob();
        (*keep)->SetNextJob(nullptr);
        --count;
        if (runFirst == nullptr)
            runLast = nullptr;
    }
    if (runFirst != nullptr)
    {
        PushRun(runFirst, runLast);
        Wake(count);
    }
    if (waiters != nullptr)
        s_JobFreeList->PushAll(waiters, waitersLast);
}

void JobQueue::RecycleGroup(JobGroup* group)
{
    if (group->dependencyArray != nullptr)
    {
        ZERUZ_FREE(kMemTempJobAlloc, group->dependencyArray);
        group->dependencyArray = nullptr;
    }
    FreeGroupNode(group->node);
}

void JobQueue::DropHold(JobGroup* group)
{
    uint32_t n = group->jobCount.fetch_add(kJobCountHeld, std::memory_order_acq_rel) + kJobCountHeld;
    if (n != 0)
        return;
    // Finished while held: wait for the completing thread's last step.
    while ((group->taggedList.Tag() & 1) != 0)
        Thread::YieldProcessor();
    RecycleGroup(group);
}

int JobQueue::ExecuteGroup(JobGroup* group, JobInfo* list, uint64_t tag, uint32_t decrement, bool runFirstHere, JobInfo** next)
{
    if (next != nullptr)
        *next = nullptr;
    if (list != nullptr && ClaimList(group, TaggedValue { reinterpret_cast<uint64_t>(list), tag }))
    {
        JobInfo* last = group->lastJob;
        JobWaitHandle dependency = group->dependency;
        if (IsRealDependency(dependency))
        {
            ChainAfterDependency(dependency, list, last);
        }
        else if (runFirstHere)
        {
            if (list == last)
            {
                ExecuteJob(list, tag + 2, decrement, next);
                return 1;
            }
            PushRun(list->NextJob(), last);
            ExecuteJob(list, tag + 2, decrement, next);
            return -1;
        }
        else
        {
            PushRun(list, last);
            if (decrement & kJobCountHeld)
                DropHold(group);
            return -1;
        }
    }
    if (decrement & kJobCountHeld)
        DropHold(group);
    return 0;
}

int JobQueue::ExecuteOneJob()
{
    JobInfo* job = static_cast<JobInfo*>(m_ReadyStack->Pop());
    if (job == nullptr)
        return 0;
    ExecuteJob(job, job->group->taggedList.Tag() + 1, 1);
    return 1;
}

void JobQueue::ExecuteJobAndContinuations(JobInfo* job)
{
    while (job != nullptr)
    {
        // A stopping queue runs nothing more; the job stays where any
        // other pending job would.
        if (m_QuitMode.load(std::memory_order_acquire) == 1)
        {
            PushRun(job, job);
            return;
        }
        JobInfo* next;
        ExecuteJob(job, job->group->taggedList.Tag() + 1, 1, &next);
        job = next;
    }
}

void JobQueue::RunWhileAwaited(JobInfo* job, JobGroup* group, uint32_t version)
{
    // Jobs that the ones run here release are run here too, as long as the
    // awaited group is still running; a job left over when it completes
    // goes back to the ready stack.
    while (job != nullptr)
    {
        JobInfo* next;
        JobGroup* owner = job->group;
        const int completed = ExecuteJob(job, owner->taggedList.Tag() + 1, 1, &next);
        job = next;
        if ((completed == 1 && owner == group) || !TagMatches(group->taggedList.Tag(), version, 1))
            break;
    }
    if (job != nullptr)
    {
        PushRun(job, job);
        Wake(1);
    }
}

int JobQueue::ExecuteQueuedGroup(JobInfo** next)
{
    if (next != nullptr)
        *next = nullptr;
    AtomicNode* node = m_GroupQueue->Dequeue();
    if (node == nullptr)
        return 0;
    JobGroup* group = static_cast<JobGroup*>(node->GetData(0));
    group->node = node;
    TaggedValue seen = group->taggedList.Load();
    if (seen.word != 0 && (seen.tag & 1) == 0)
        ExecuteGroup(group, reinterpret_cast<JobInfo*>(seen.word), seen.tag, kJobCountHeld | 1, true, next);
    else
        DropHold(group);
    return 1;
}

void JobQueue::WaitForJobGroup(JobGroup* group, uint32_t version)
{
    if (group == nullptr)
        return;
    for (;;)
    {
        TaggedValue seen = group->taggedList.Load();
        if (TagMatches(seen.tag, version, 2))
        {
            JobInfo* next;
            if (ExecuteGroup(group, reinterpret_cast<JobInfo*>(seen.word), seen.tag, 1, true, &next) == 1)
            {
                if (next != nullptr)
                {
                    PushRun(next, next);
                    Wake(1);
                }
                return;
            }
            RunWhileAwaited(next, group, version);
            continue;
        }
        if (!TagMatches(seen.tag, version, 1))
            return;
        if (JobInfo* job = static_cast<JobInfo*>(m_ReadyStack->Pop()))
        {
            RunWhileAwaited(job, group, version);
            continue;
        }
        if (CurrentThreadIsMainThread())
        {
            if (t_WaitRecord == nullptr)
                t_WaitRecord = ZERUZ_NEW(JobWaitRecord, kMemThread);
            if (AddWaiter(group, version, t_WaitRecord))
                t_WaitRecord->semaphore.WaitForSignal();
        }
    }
}

bool JobQueue::AddWaiter(JobGroup* group, uint32_t version, JobWaitRecord* record)
{
    if (group == nullptr)
        return false;
    TaggedValue seen = group->taggedList.Load();
    if (TagMatches(seen.tag, version, 2))
    {
        ExecuteGroup(group, reinterpret_cast<JobInfo*>(seen.word), seen.tag, 1, false);
        seen = group->taggedList.Load();
    }
    if (!TagMatches(seen.tag, version, 1))
        return false;
    JobInfo* waiter = AcquireJobInfo();
    waiter->function = &JobQueue::SignalWaiterMarker;
    waiter->userData = record;
    waiter->flags = 0;
    waiter->group = nullptr;
    if (AppendIfTag(group, waiter, waiter, seen.tag))
        return true;
    ReleaseJobInfo(waiter);
    return false;
}

bool JobQueue::IsGroupComplete(JobGroup* group, uint32_t version) const
{
    if (group == nullptr)
        return true;
    uint64_t tag = group->taggedList.Tag();
    return !TagMatches(tag, version, 2) && !TagMatches(tag, version, 1);
}

void JobQueue::ResolveDependency(const JobWaitHandle& dependency)
{
    JobGroup* group = dependency.group;
    for (;;)
    {
        TaggedValue seen = group->taggedList.Load();
        if (TagMatches(seen.tag, dependency.version, 2))
        {
            LogResolveError("JobQueue::ResolveDependency should no longer be used. (-2)");
            if (ExecuteGroup(group, reinterpret_cast<JobInfo*>(seen.word), seen.tag, 1, true) == 1)
                return;
            continue;
        }
        if (!TagMatches(seen.tag, dependency.version, 1))
            return;
        LogResolveError("JobQueue::ResolveDependency should no longer be used. (-1)");
        if (JobInfo* job = static_cast<JobInfo*>(m_ReadyStack->Pop()))
        {
            JobGroup* owner = job->group;
            if (ExecuteJob(job, owner->taggedList.Tag() + 1, 1) == 1 && owner == group)
                return;
        }
    }
}

unsigned JobWorkerCountFor(int requested, int processors)
{
    long count = requested == -1 ? static_cast<long>(processors) - 1 : requested;
    count = std::clamp<long>(count, 0, 128);
    return count == 0 ? 1u : static_cast<unsigned>(count);
}

JobQueue* CreateJobQueue(const char* groupName, const char* threadName, int workerCount)
{
    EnsureFreeLists();
    unsigned count = JobWorkerCountFor(workerCount, UsableProcessorCount());
    s_JobQueue = new JobQueue(count, 0x40000, -1, groupName, threadName);
    return s_JobQueue;
}

void DestroyJobQueue()
{
    delete s_JobQueue;
    s_JobQueue = nullptr;
    // The main thread's records go back before the shared lists are emptied.
    if (s_JobFreeList != nullptr && s_GroupFreeList != nullptr)
        FlushAllLocal(s_MainThreadFree);
    if (s_GroupFreeList != nullptr)
    {
        while (AtomicNode* node = static_cast<AtomicNode*>(s_GroupFreeList->Pop()))
        {
            JobGroup* group = static_cast<JobGroup*>(node->GetData(0));
            if (group->dependencyArray != nullptr)
                ZERUZ_FREE(kMemTempJobAlloc, group->dependencyArray);
            group->~JobGroup();
            ZERUZ_FREE(kMemThread, group);
            DeleteAtomicNode(node, kMemThread);
        }
        DestroyAtomicStack(s_GroupFreeList);
        s_GroupFreeList = nullptr;
    }
    if (s_JobFreeList != nullptr)
    {
        while (AtomicStackLink* link = s_JobFreeList->Pop())
        {
            JobInfo* job = static_cast<JobInfo*>(link);
            job->~JobInfo();
            ZERUZ_FREE(kMemThread, job);
        }
        DestroyAtomicStack(s_JobFreeList);
        s_JobFreeList = nullptr;
    }
}

JobQueue* GetJobQueue()
{
    return s_JobQueue;
}

bool JobQueueExists()
{
    return s_JobQueue != nullptr;
}

unsigned GetJobQueueThreadCount()
{
    return s_JobQueue ? s_JobQueue->GetWorkerCount() : 0;
}

int ExecuteOneJobQueueJob()
{
    return s_JobQueue ? s_JobQueue->ExecuteJobOrQueuedGroup() : 0;
}

void CreateJobSystem()
{
    CreateJobQueue("Job", "Worker", -1);
    CreateBackgroundJobQueue();
    CreateGlobalJobBatcher();
}

void ShutdownJobQueues()
{
    if (JobBatcher* batcher = GetGlobalJobBatcher())
        batcher->Kick();
    if (s_JobQueue)
        s_JobQueue->Shutdown(1);
    if (BackgroundJobQueue* background = GetBackgroundJobQueue())
        background->GetQueue().Shutdown(2);
}

void DestroyJobSystem()
{
    DestroyGlobalJobBatcher();
    BackgroundJobQueue::Destroy();
    DestroyJobQueue();
}

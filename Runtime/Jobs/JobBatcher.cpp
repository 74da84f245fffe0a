/*
 * Links job groups into a chain and hands the whole chain to the job queue in one kick. The queue
 * links each new group behind the last one passed to it, while Add records the chain's ends and
 * counts jobs. The caller, the batch limit, a combine of differing handles or the destructor sets
 * off the kick.
 */
#include <algorithm>

#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
JobBatcher* s_GlobalJobBatcher = nullptr;
}

JobBatcher::JobBatcher(int flags, int batchLimit) : m_FirstGroup(nullptr), m_LastGroup(nullptr), m_BatchLimit(batchLimit), m_PendingJobCount(0)
{
    if ((flags & kJobScheduleNoDefaultDependency) == 0)
        m_DefaultDependency = GetJobQueue()->GetDefaultDependency();
    if (m_BatchLimit == -2)
        m_BatchLimit = std::max<int>(static_cast<int>(GetJobQueueThreadCount()), 1);
}

JobBatcher::~JobBatcher()
{
    if (!IsEmpty())
        Kick();
}

void JobBatcher::Add(JobWaitHandle& handle, JobGroup* group, unsigned jobs)
{
    if (m_FirstGroup == nullptr)
        m_FirstGroup = group;
    m_LastGroup = group;
    // The version is the tag the group will carry once complete: starting adds one and finishing
    // another, so tag 4 gives version 6. It is taken before the kick below, after which workers
    // may move the tag on.
    handle = JobWaitHandle { group, static_cast<uint32_t>(group->taggedList.Tag() + 2) };
    m_PendingJobCount += static_cast<int>(jobs);
    if (m_BatchLimit != -1 && m_PendingJobCount >= m_BatchLimit)
        Kick();
}

void JobBatcher::ScheduleJob(JobWaitHandle& handle, JobFunc function, void* userData, const JobWaitHandle& dependency)
{
    WaitForJobAndClear(handle);
    const JobWaitHandle& dep = dependency.group != nullptr ? dependency : m_DefaultDependency;
    Add(handle, GetJobQueue()->CreateSingleJobGroup(function, userData, dep, m_LastGroup), 1);
}

void JobBatcher::ScheduleJobForEach(JobWaitHandle& handle, JobForEachFunc function, void* userData, unsigned count, JobFunc combine,
    const JobWaitHandle& dependency)
{
    WaitForJobAndClear(handle);
    // No iterations: nothing to run, and a group without jobs would never
    // complete; the handle stays null as for an unbatched loop.
    if (count == 0)
        return;
    const JobWaitHandle& dep = dependency.group != nullptr ? dependency : m_DefaultDependency;
    Add(handle, GetJobQueue()->CreateBatchedForEachJobGroup(function, userData, count, combine, dep, m_LastGroup), count);
}

void JobBatcher::Kick()
{
    if (m_FirstGroup != nullptr && m_PendingJobCount >= 1)
        GetJobQueue()->KickGroups(m_FirstGroup, m_LastGroup);
    m_PendingJobCount = 0;
    // The next group must start a new chain: linking it behind a kicked group would write to a
    // node that may already be recycled.
    m_FirstGroup = m_LastGroup = nullptr;
}

void JobBatcher::CombineDependencies(JobWaitHandle& out, const JobWaitHandle* handles, unsigned count)
{
    if (count == 0)
    {
        out.Clear();
        return;
    }
    bool allEqual = true;
    for (unsigned i = 1; i < count && allEqual; ++i)
        allEqual = handles[i] == handles[0];
    if (allEqual)
    {
        out = handles[0];
        return;
    }
    // Combining can start groups still waiting in this batch, so they are queued and counted as
    // pending first.
    Kick();
    out = GetJobQueue()->CombineDependencies(nullptr, nullptr, handles, count);
}

void CreateGlobalJobBatcher()
{
    s_GlobalJobBatcher = ZERUZ_NEW(JobBatcher, kMemJobScheduler, 0, -1);
}

void DestroyGlobalJobBatcher()
{
    // The destructor may kick, so the job queue must still exist here.
    ZERUZ_DELETE(s_GlobalJobBatcher, kMemJobScheduler);
    s_GlobalJobBatcher = nullptr;
}

JobBatcher* GetGlobalJobBatcher()
{
    return s_GlobalJobBatcher;
}

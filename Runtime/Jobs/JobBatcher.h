// Collects groups scheduled in a burst and hands them to the workers in one
// queue operation and one wake-up.  One thread at a time; no lock.
#pragma once
#include "Runtime/Jobs/JobTypes.h"

class JobBatcher
{
public:
    // flags: kJobScheduleNoDefaultDependency; limit: -1 none, -2 the worker
    // count, otherwise the pending job count at which the batch kicks itself.
    JobBatcher(int flags, int batchLimit);
    ~JobBatcher();
    JobBatcher(const JobBatcher&) = delete;
    JobBatcher& operator=(const JobBatcher&) = delete;

    void ScheduleJob(JobWaitHandle& handle, JobFunc function, void* userData, const JobWaitHandle& dependency = JobWaitHandle());
    void ScheduleJobForEach(JobWaitHandle& handle, JobForEachFunc function, void* userData, unsigned count, JobFunc combine,
        const JobWaitHandle& dependency = JobWaitHandle());
    void Kick();
    void CombineDependencies(JobWaitHandle& out, const JobWaitHandle* handles, unsigned count);

    bool IsEmpty() const { return m_FirstGroup == nullptr; }
    int GetPendingJobCount() const { return m_PendingJobCount; }
    int GetBatchLimit() const { return m_BatchLimit; }

private:
    void Add(JobWaitHandle& handle, JobGroup* group, unsigned jobs);

    JobGroup* m_FirstGroup;
    JobGroup* m_LastGroup;
    JobWaitHandle m_DefaultDependency;
    int m_BatchLimit;
    int m_PendingJobCount;
};

void CreateGlobalJobBatcher();
void DestroyGlobalJobBatcher();
JobBatcher* GetGlobalJobBatcher();

// Scheduling and waiting on the global job queue.  Every operation that
// schedules into a caller's handle first waits for what the handle names.
#pragma once
#include "Runtime/Jobs/JobTypes.h"

// One entry of the array given to ScheduleDifferentJobs. Both fields are copied into the group's
// jobs, so the array itself may go once the call returns.
struct JobFunctionAndData
{
    JobFunc function;
    void* userData;
};

void ScheduleJob(JobWaitHandle& handle, JobFunc function, void* userData, int flags = 0);
void ScheduleJobDepends(JobWaitHandle& handle, JobFunc function, void* userData, const JobWaitHandle& dependency, int flags = 0);
void ScheduleJobForEach(JobWaitHandle& handle, JobForEachFunc function, void* userData, unsigned count, JobFunc combine, int flags = 0);
void ScheduleJobForEachDepends(JobWaitHandle& handle, JobForEachFunc function, void* userData, unsigned count,
    const JobWaitHandle& dependency, JobFunc combine, int flags = 0);
void ScheduleDifferentJobs(JobWaitHandle& handle, const JobFunctionAndData* jobs, unsigned count, const JobWaitHandle& dependency, int flags = 0);
void ScheduleDifferentJobsNoDependency(JobWaitHandle& handle, const JobFunctionAndData* jobs, unsigned count, int flags = 0);
// Waits for no earlier work, since there is no caller's handle to overwrite.
JobWaitHandle ScheduleJobWithoutHandle(JobFunc function, void* userData, int flags = 0);

void WaitForJobAndClear(JobWaitHandle& handle);
// Leaves the handle as it is, unlike WaitForJobAndClear.
void WaitForJob(const JobWaitHandle& handle);
void WaitForJobs(const JobWaitHandle* handles, unsigned count);
// A handle with a null group counts as complete, without asking the queue.
bool IsJobComplete(const JobWaitHandle& handle);

/*
 * Thin free functions over the global job queue: each schedule call settles its dependency, waits
 * for the work the caller's handle already names, then stores the handle of the new work in it.
 * Flags are split on the way: the no-default-dependency bit is used up here to choose the
 * dependency, and the remaining bits go to the queue as its mode. The wait functions hand a
 * handle's group and version to the queue together.
 */
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
int ModeOf(int flags)
{
    return flags & ~kJobScheduleNoDefaultDependency;
}

// An explicit dependency wins whatever the flags say. The flag matters for a handle with a null
// group: with it the job depends on nothing, without it on the queue's default dependency.
JobWaitHandle DependencyOr(const JobWaitHandle& dependency, int flags)
{
    if (dependency.group != nullptr)
        return dependency;
    if (flags & kJobScheduleNoDefaultDependency)
        return JobWaitHandle();
    return GetJobQueue()->GetDefaultDependency();
}
}

void WaitForJobAndClear(JobWaitHandle& handle)
{
    if (handle.group != nullptr)
        GetJobQueue()->WaitForJobGroup(handle.group, handle.version);
    handle.Clear();
}

void WaitForJob(const JobWaitHandle& handle)
{
    GetJobQueue()->WaitForJobGroup(handle.group, handle.version);
}

void WaitForJobs(const JobWaitHandle* handles, unsigned count)
{
    // An empty array has nothing to combine, so the queue is not touched. Otherwise all handles
    // are merged into one and a single wait covers them.
    if (count == 0)
        return;
    JobWaitHandle combined = GetJobQueue()->CombineDependencies(nullptr, nullptr, handles, count);
    GetJobQueue()->WaitForJobGroup(combined.group, combined.version);
}

bool IsJobComplete(const JobWaitHandle& handle)
{
    return handle.group == nullptr || GetJobQueue()->IsGroupComplete(handle.group, handle.version);
}

void ScheduleJob(JobWaitHandle& handle, JobFunc function, void* userData, int flags)
{
    WaitForJobAndClear(handle);
    handle = GetJobQueue()->ScheduleJobInternal(function, userData, DependencyOr(JobWaitHandle(), flags), ModeOf(flags));
}

void ScheduleJobDepends(JobWaitHandle& handle, JobFunc function, void* userData, const JobWaitHandle& dependency, int flags)
{
    // Copied first: the dependency may be the very handle that is cleared.
    JobWaitHandle dep = DependencyOr(dependency, flags);
    WaitForJobAndClear(handle);
    handle = GetJobQueue()->ScheduleJobInternal(function, userData, dep, ModeOf(flags));
}

void ScheduleJobForEach(JobWaitHandle& handle, JobForEachFunc function, void* userData, unsigned count, JobFunc combine, int flags)
{
    WaitForJobAndClear(handle);
    handle = GetJobQueue()->ScheduleJobForEachInternal(function, userData, count, combine, DependencyOr(JobWaitHandle(), flags), ModeOf(flags));
}

void ScheduleJobForEachDepends(JobWaitHandle& handle, JobForEachFunc function, void* userData, unsigned count,
    const JobWaitHandle& dependency, JobFunc combine, int flags)
{
    JobWaitHandle dep = DependencyOr(dependency, flags);
    WaitForJobAndClear(handle);
    handle = GetJobQueue()->ScheduleJobForEachInternal(function, userData, count, combine, dep, ModeOf(flags));
}

void ScheduleDifferentJobs(JobWaitHandle& handle, const JobFunctionAndData* jobs, unsigned count, const JobWaitHandle& dependency, int flags)
{
    // Returns before the wait, so with no jobs the handle still names its earlier work.
    if (count == 0)
        return;
    JobWaitHandle dep = DependencyOr(dependency, flags);
    WaitForJobAndClear(handle);
    JobQueue* queue = GetJobQueue();
    JobGroup* group = queue->CreateJobGroup(count, dep);
    // The group's list word is read as the address of its first job, and NextJob leads to the
    // others. All of them must be filled in before ScheduleGroup hands the group over to run.
    JobInfo* job = reinterpret_cast<JobInfo*>(group->taggedList.Word());
    for (unsigned i = 0; i < count; ++i, job = job->NextJob())
    {
        job->function = jobs[i].function;
        job->userData = jobs[i].userData;
        job->flags = 0;
    }
    handle = queue->ScheduleGroup(group, ModeOf(flags));
}

void ScheduleDifferentJobsNoDependency(JobWaitHandle& handle, const JobFunctionAndData* jobs, unsigned count, int flags)
{
    // The empty handle still goes through DependencyOr, so the default dependency applies unless
    // the flags switch it off.
    ScheduleDifferentJobs(handle, jobs, count, JobWaitHandle(), flags);
}

JobWaitHandle ScheduleJobWithoutHandle(JobFunc function, void* userData, int flags)
{
    return GetJobQueue()->ScheduleJobInternal(function, userData, DependencyOr(JobWaitHandle(), flags), ModeOf(flags));
}

// Records of the job system: jobs, groups and the handles that name a use of
// a group.
#pragma once
#include <atomic>
#include <cstdint>

#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/TaggedAtomic.h"

struct JobGroup;

typedef void (*JobFunc)(void* userData);
typedef void (*JobForEachFunc)(void* userData, unsigned index);

enum JobScheduleFlags : int
{
    kJobScheduleImmediate = 1 << 0,
    kJobScheduleNoDefaultDependency = 1 << 1,
};

struct JobWaitHandle
{
    JobGroup* group = nullptr;
    uint32_t version = 0;

    void Clear()
    {
        group = nullptr;
        version = 0;
    }
    bool IsNull() const { return group == nullptr; }
    bool operator==(const JobWaitHandle& o) const { return group == o.group && version == o.version; }
};

enum : uint32_t
{
    kJobIndexMask = 0x1FFFFFFF,
    kJobFlagCallWithIndex = 1u << 29,
    kJobFlagDependencyFromArray = 1u << 31,
    kJobCountHeld = 0x80000000u,
    kJobCountMask = 0x7FFFFFFFu,
};

// A record holds either kind of body; the flag word tells which one.
inline JobFunc StoreForEachFunc(JobForEachFunc f)
{
    return reinterpret_cast<JobFunc>(reinterpret_cast<void (*)()>(f));
}
inline JobForEachFunc LoadForEachFunc(JobFunc f)
{
    return reinterpret_cast<JobForEachFunc>(reinterpret_cast<void (*)()>(f));
}

struct JobInfo : AtomicStackLink
{
    JobFunc function;
    void* userData;
    uint32_t flags;
    JobGroup* group;

    JobInfo* NextJob() const { return static_cast<JobInfo*>(next.load(std::memory_order_relaxed)); }
    void SetNextJob(JobInfo* j) { next.store(j, std::memory_order_relaxed); }
};

struct alignas(16) JobGroup
{
    // {first JobInfo, tag}: T not started (own jobs), T + 1 running
    // (continuation list), T + 2 complete (empty).
    TaggedAtomic taggedList;
    // Unfinished jobs, plus 1 for a completion function; kJobCountHeld while
    // a queue entry or an unkicked batch references the group.
    std::atomic<uint32_t> jobCount { 0 };
    JobInfo* lastJob = nullptr;
    JobFunc completionFunction = nullptr;
    void* completionData = nullptr;
    AtomicNode* node = nullptr;
    JobWaitHandle* dependencyArray = nullptr;
    JobWaitHandle dependency;
    int32_t dependencyCount = 0;
    uint8_t scheduleMode = 0;
};

// Handle versions are 32 bits: tags compare in 32 bits so that a group
// record used more than 2^32 times still reads correctly.
inline bool TagMatches(uint64_t tag, uint32_t version, uint32_t back)
{
    return static_cast<uint32_t>(tag) == version - back;
}

// The queue of the 16 low-priority "Background Job" workers and the callbacks
// that background work posts for the main thread.
#pragma once
#include <atomic>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Memory/MemLabel.h"

class BackgroundJobQueue
{
public:
    typedef void (*MainThreadFunc)(void* userData);

    explicit BackgroundJobQueue(MemLabelId label);
    ~BackgroundJobQueue();
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    // Exactly the given dependency; flags give the schedule mode.
    JobWaitHandle ScheduleJob(JobFunc function, void* userData, const JobWaitHandle& dependency, int flags);
    // Any thread: function(user data) runs on the main thread in
    // ExecuteMainThreadJobs.
    void ScheduleMainThreadJob(MainThreadFunc function, void* userData);
    // Main thread, once per frame; callbacks posted meanwhile run in the same pass.
    void ExecuteMainThreadJobs();
    // Callbacks posted and not yet run.
    unsigned GetWaitingMainThreadJobCount() const { return m_WaitingMainThreadJobs.load(std::memory_order_acquire); }

    unsigned GetWorkerCount() const { return m_Queue->GetWorkerCount(); }
    JobQueue& GetQueue() { return *m_Queue; }
    MemLabelId GetLabel() const { return m_Label; }

    static void Destroy();

private:
    struct Payload
    {
        MainThreadFunc function;
        void* userData;
    };
    AtomicNode* AcquireMainThreadJobNode();

    JobQueue* m_Queue;
    AtomicQueue* m_MainThreadJobs;
    AtomicStack* m_FreeNodes;
    std::atomic<unsigned> m_WaitingMainThreadJobs{0};
    MemLabelId m_Label;
};

void CreateBackgroundJobQueue();
BackgroundJobQueue* GetBackgroundJobQueue();

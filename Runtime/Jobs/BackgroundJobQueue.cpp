/*
 * Runs background jobs on workers of its own and carries callbacks back to the main thread. A
 * posted callback travels in a pooled node through a queue to the per-frame drain, after which the
 * node returns to a free stack. The single global instance exists between CreateBackgroundJobQueue
 * and Destroy, and the accessor answers null outside that span.
 */
#include <new>

#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Threads/Thread.h"

namespace
{
BackgroundJobQueue* s_BackgroundJobQueue = nullptr;
}

BackgroundJobQueue::BackgroundJobQueue(MemLabelId label) : m_Label(label)
{
    m_Queue = ZERUZ_NEW(JobQueue, kMemJobScheduler, 16u, uint64_t(0x8000), -1, "Background Job", "Worker");
    m_Queue->SetWorkerPriority(kThreadPriorityLowest);
    m_MainThreadJobs = CreateAtomicQueue(kMemThread);
    m_FreeNodes = CreateAtomicStack();
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    // The job queue goes first because its jobs may still post callbacks, which needs the node
    // queue and the free stack.
    m_Queue->Shutdown(2);
    ZERUZ_DELETE(m_Queue, kMemJobScheduler);
    // Callbacks still queued are dropped, not run, and their user data is not freed. Moving the
    // nodes to the free stack lets one loop release every payload.
    while (AtomicNode* node = m_MainThreadJobs->Dequeue())
        m_FreeNodes->Push(node);
    while (AtomicNode* node = static_cast<AtomicNode*>(m_FreeNodes->Pop()))
    {
        ZERUZ_FREE(kMemThread, node->GetData(0));
        DeleteAtomicNode(node, kMemThread);
    }
    DestroyAtomicQueue(m_MainThreadJobs, kMemThread);
    DestroyAtomicStack(m_FreeNodes);
}

JobWaitHandle BackgroundJobQueue::ScheduleJob(JobFunc function, void* userData, const JobWaitHandle& dependency, int flags)
{
    return m_Queue->ScheduleJobInternal(function, userData, dependency, flags & ~kJobScheduleNoDefaultDependency);
}

// Allocates only when the free stack is empty. A payload buffer is reused with its node and freed
// only in the destructor.
AtomicNode* BackgroundJobQueue::AcquireMainThreadJobNode()
{
    if (AtomicNode* node = static_cast<AtomicNode*>(m_FreeNodes->Pop()))
        return node;
    AtomicNode* node = NewAtomicNode(kMemThread);
    node->SetData(0, ZERUZ_MALLOC_ALIGNED(kMemThread, sizeof(Payload), 16));
    return node;
}

void BackgroundJobQueue::ScheduleMainThreadJob(MainThreadFunc function, void* userData)
{
    AtomicNode* node = AcquireMainThreadJobNode();
    // The payload travels with the data word through the queue: dequeue
    // hands back another node carrying this payload pointer.
    Payload* payload = static_cast<Payload*>(node->GetData(0));
    payload->function = function;
    payload->userData = userData;
    // Counted before the enqueue: otherwise the main thread could run the callback and subtract
    // first, wrapping the unsigned count below zero.
    m_WaitingMainThreadJobs.fetch_add(1, std::memory_order_acq_rel);
    m_MainThreadJobs->Enqueue(node);
}

void BackgroundJobQueue::ExecuteMainThreadJobs()
{
    while (AtomicNode* node = m_MainThreadJobs->Dequeue())
    {
        Payload* payload = static_cast<Payload*>(node->GetData(0));
        payload->function(payload->userData);
        // The node is recycled only after the callback returns, so a post made inside it cannot
        // overwrite this payload. The callback still counts as waiting while it runs.
        m_FreeNodes->Push(node);
        m_WaitingMainThreadJobs.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void BackgroundJobQueue::Destroy()
{
    ZERUZ_DELETE(s_BackgroundJobQueue, kMemThread);
    s_BackgroundJobQueue = nullptr;
}

void CreateBackgroundJobQueue()
{
    s_BackgroundJobQueue = ZERUZ_NEW(BackgroundJobQueue, kMemThread, kMemThread);
}

BackgroundJobQueue* GetBackgroundJobQueue()
{
    return s_BackgroundJobQueue;
}

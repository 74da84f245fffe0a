/*
 * Keeps one synchronization context per thread and implements the queued one that the engine
 * drains. Post, and Send from another thread, append requests to m_AsyncWorkQueue under
 * m_QueueLock; Exec moves them to m_CurrentFrameWork and runs them there.
 * InitializeSynchronizationContext has to run on the thread that will execute the work, because it
 * installs the context for the calling thread and records that thread's id.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Application/SynchronizationContext.h"

#include <chrono>
#include <thread>

#include "platform/managed/ManagedRuntime.h"

#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace System::Threading
{
namespace
{
std::atomic<int32_t> g_NextThreadId{1};
thread_local int32_t t_ThreadId = 0;
thread_local SynchronizationContext* t_Current = nullptr;
thread_local RuntimeGCHandle t_CurrentHandle = 0;  // keeps the context alive: thread storage is not scanned
}  // namespace

int32_t CurrentManagedThreadId()
{
    // Zero means no id yet, which is why the counter starts at 1. Relaxed order is enough: the
    // atomic add alone makes the ids distinct, and no other data depends on it.
    if (t_ThreadId == 0)
        t_ThreadId = g_NextThreadId.fetch_add(1, std::memory_order_relaxed);
    return t_ThreadId;
}

bool ManualResetEvent::Set()
{
    std::atomic_ref<int32_t> state(m_State);
    // The release store pairs with the acquire load in WaitOne, so a woken thread sees what the
    // setter wrote before. It must precede the notify, or waiters would wake to the old value.
    state.store(1, std::memory_order_release);
    state.notify_all();
    return true;
}

bool ManualResetEvent::Reset()
{
    std::atomic_ref<int32_t>(m_State).store(0, std::memory_order_release);
    return true;
}

bool ManualResetEvent::WaitOne()
{
    std::atomic_ref<int32_t> state(m_State);
    // The wait blocks only while the value is still 0, so a Set between the load and the wait is
    // not missed.
    while (state.load(std::memory_order_acquire) == 0)
        state.wait(0, std::memory_order_acquire);
    return true;
}

void SynchronizationContext::Post(Ref<SendOrPostCallback> d, Ref<Object> state)
{
    // The base context has no queue of its own: the work runs at once.
    d->Invoke(state);
}

void SynchronizationContext::Send(Ref<SendOrPostCallback> d, Ref<Object> state)
{
    d->Invoke(state);
}

Ref<SynchronizationContext> SynchronizationContext::get_Current()
{
    return t_Current;
}

void SynchronizationContext::SetSynchronizationContext(Ref<SynchronizationContext> context)
{
    // Without this the replaced context would be kept alive for good. Passing null clears the
    // context and leaves the handle at 0.
    if (t_CurrentHandle != 0)
        RuntimeGCHandleFree(t_CurrentHandle);
    t_Current = context.Get();
    t_CurrentHandle = t_Current != nullptr ? RuntimeGCHandleNew(t_Current, false) : 0;
}
}  // namespace System::Threading

namespace ZeruzEngine
{
void WorkRequest::Invoke()
{
    try
    {
        // Raised inside the try, so a null callback is logged like any failure of the work and the
        // remaining requests still run.
        if (m_DelagateCallback == nullptr)
            Api::RaiseNullReference();
        m_DelagateCallback->Invoke(m_DelagateState);
    }
    catch (System::Exception* e)
    {
        Debug::LogException(e);
    }
    // Reached after a logged exception too; otherwise the thread blocked in Send would never wake.
    // That thread is not told of the failure.
    if (m_WaitHandle != nullptr)
        m_WaitHandle->Set();
}

void ZeruzSynchronizationContext::Ctor(int32_t mainThreadID)
{
    m_CurrentFrameWork = rt::New<RequestList>(20);
    m_TrackedCount = 0;
    SynchronizationContext::Ctor();
    m_AsyncWorkQueue = rt::New<RequestList>(20);
    m_MainThreadID = mainThreadID;
}

void ZeruzSynchronizationContext::Post(Ref<System::Threading::SendOrPostCallback> callback, Ref<System::Object> state)
{
    std::lock_guard<std::mutex> guard(m_QueueLock);
    // No wait handle, since nobody waits for posted work.
    m_AsyncWorkQueue->Add(WorkRequest{callback.Get(), state.GetObject(), nullptr});
}

void ZeruzSynchronizationContext::Send(Ref<System::Threading::SendOrPostCallback> callback, Ref<System::Object> state)
{
    if (System::Threading::CurrentManagedThreadId() == m_MainThreadID)
    {
        // Queuing here would deadlock, as this thread is the one that drains the queue. The call
        // overtakes work already posted, and its exceptions reach the caller instead of the log.
        callback->Invoke(state);
        return;
    }
    Ref<System::Threading::ManualResetEvent> done = rt::New<System::Threading::ManualResetEvent>(false);
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        m_AsyncWorkQueue->Add(WorkRequest{callback.Get(), state.GetObject(), done.Get()});
    }
    // Waits after the lock is released; Exec needs that lock to fetch the request.
    done->WaitOne();
}

void ZeruzSynchronizationContext::Exec()
{
    {
        // One bulk move under the lock; the work runs outside it.
        std::lock_guard<std::mutex> guard(m_QueueLock);
        for (int32_t i = 0; i < m_AsyncWorkQueue->get_Count(); ++i)
            m_CurrentFrameWork->Add(m_AsyncWorkQueue->get_Item(i));
        m_AsyncWorkQueue->Clear();
    }
    // Work may Post without deadlocking because the lock is free. What it posts lands in the other
    // list and runs at the next Exec, so a callback that reposts itself cannot loop here.
    for (int32_t i = 0; i < m_CurrentFrameWork->get_Count(); ++i)
        m_CurrentFrameWork->get_Item(i).Invoke();
    m_CurrentFrameWork->Clear();
}

bool ZeruzSynchronizationContext::HasPendingTasks()
{
    // Producers append under the lock; the count is read under it too, so
    // the answer is a snapshot without a data race.
    int32_t pending;
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        pending = m_AsyncWorkQueue->get_Count();
    }
    return pending != 0 || m_TrackedCount != 0;
}

namespace
{
ZeruzSynchronizationContext* CurrentZeruzContext()
{
    System::Threading::SynchronizationContext* c = System::Threading::SynchronizationContext::get_Current().Get();
    // Tested by exact class: no subclass takes part.
    if (c == nullptr || c->rt_class != rt::ClassOf<ZeruzSynchronizationContext>())
        return nullptr;
    return static_cast<ZeruzSynchronizationContext*>(c);
}
}  // namespace

void ZeruzSynchronizationContext::InitializeSynchronizationContext()
{
    // Any context already set is kept, so a second call changes nothing.
    if (System::Threading::SynchronizationContext::get_Current().Get() != nullptr)
        return;
    System::Threading::SynchronizationContext::SetSynchronizationContext(
        rt::New<ZeruzSynchronizationContext>(System::Threading::CurrentManagedThreadId()));
}

void ZeruzSynchronizationContext::ExecuteTasks()
{
    if (ZeruzSynchronizationContext* c = CurrentZeruzContext())
        c->Exec();
}

bool ZeruzSynchronizationContext::ExecutePendingTasks(int64_t millisecondsTimeout)
{
    ZeruzSynchronizationContext* c = CurrentZeruzContext();
    if (c == nullptr)
        return true;
    const auto start = std::chrono::steady_clock::now();
    // The timeout is tested between rounds only, so one long callback can overrun it. A negative
    // timeout runs nothing.
    while (c->HasPendingTasks())
    {
        const int64_t elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > millisecondsTimeout)
            break;
        c->Exec();
        // Gives other threads a moment to post follow-up work before the queue is looked at again.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked afresh, so leaving on the timeout with work still queued returns false.
    return !c->HasPendingTasks();
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(System::Threading::SendOrPostCallback)
ZERUZ_REGISTER(System::Threading::ManualResetEvent)
ZERUZ_REGISTER(System::Threading::SynchronizationContext)
ZERUZ_REGISTER(ZeruzEngine::WorkRequest)
ZERUZ_REGISTER(ZeruzEngine::ZeruzSynchronizationContext)

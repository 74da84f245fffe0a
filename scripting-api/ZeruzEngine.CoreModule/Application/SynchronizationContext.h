// The main thread's synchronization context: work handed to it from any
// thread runs on the main thread inside the engine's frame, in the order it
// was posted.
#pragma once
#include <atomic>
#include <mutex>

#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"

namespace System::Threading
{
struct SendOrPostCallback : MulticastDelegate
{
    void Invoke(Ref<Object> state)
    {
        void* slots[1] = {state.GetObject()};
        ZeruzEngine::Delegates::Invoke(this, slots);
    }
    template<auto F>
    static SendOrPostCallback* Bind(Ref<Object> target = nullptr)
    {
        return static_cast<SendOrPostCallback*>(ZeruzEngine::Delegates::Create(
            rt::ClassOf<SendOrPostCallback>(), {rt::TypeOf<Ref<Object>>()}, target.GetObject(), ZeruzEngine::Delegates::MethodOf<F>()));
    }
    ZERUZ_CLASS(SendOrPostCallback, MulticastDelegate, "mscorlib.dll", "System.Threading", "SendOrPostCallback") {}
};

// A manual-reset wait handle.
struct ManualResetEvent : Object
{
    int32_t m_State;  // 1 once set

    void Ctor(bool initialState) { std::atomic_ref<int32_t>(m_State).store(initialState ? 1 : 0, std::memory_order_release); }
    bool Set();
    bool Reset();
    bool WaitOne();
    bool IsSet() { return std::atomic_ref<int32_t>(m_State).load(std::memory_order_acquire) != 0; }
    ZERUZ_CLASS(ManualResetEvent, Object, "mscorlib.dll", "System.Threading", "ManualResetEvent")
    {
        b.Field("m_State", &ManualResetEvent::m_State, rt::kFieldPrivate);
    }
};

struct SynchronizationContext : Object
{
    void Ctor() {}
    virtual void Post(Ref<SendOrPostCallback> d, Ref<Object> state);
    virtual void Send(Ref<SendOrPostCallback> d, Ref<Object> state);
    // The calling thread's context, or null.
    static Ref<SynchronizationContext> get_Current();
    static void SetSynchronizationContext(Ref<SynchronizationContext> context);
    ZERUZ_CLASS(SynchronizationContext, Object, "mscorlib.dll", "System.Threading", "SynchronizationContext")
    {
        b.Method<&SynchronizationContext::get_Current>("get_Current")
            .Method<&SynchronizationContext::SetSynchronizationContext>("SetSynchronizationContext");
    }
};

// The calling thread's managed id (1 for the first thread that asks).
int32_t CurrentManagedThreadId();
}  // namespace System::Threading

namespace ZeruzEngine
{
struct WorkRequest
{
    System::Threading::SendOrPostCallback* m_DelagateCallback;
    System::Object* m_DelagateState;
    System::Threading::ManualResetEvent* m_WaitHandle;

    void Invoke();
    ZERUZ_STRUCT(WorkRequest, ZERUZ_CORE_MODULE, "ZeruzEngine", "WorkRequest", true)
    {
        b.Field("m_DelagateCallback", &WorkRequest::m_DelagateCallback, rt::kFieldPrivate)
            .Field("m_DelagateState", &WorkRequest::m_DelagateState, rt::kFieldPrivate)
            .Field("m_WaitHandle", &WorkRequest::m_WaitHandle, rt::kFieldPrivate);
    }
};

struct ZeruzSynchronizationContext : System::Threading::SynchronizationContext
{
    typedef System::Collections::Generic::List<WorkRequest> RequestList;

    Ref<RequestList> m_AsyncWorkQueue;
    Ref<RequestList> m_CurrentFrameWork;
    int32_t m_MainThreadID;
    int32_t m_TrackedCount;
    std::mutex m_QueueLock;  // the pending queue's lock (zeroed memory is an unlocked mutex)

    void Ctor(int32_t mainThreadID);
    // Appends under the queue's lock; runs at the next Exec.
    void Post(Ref<System::Threading::SendOrPostCallback> callback, Ref<System::Object> state) override;
    // On the main thread: runs now; elsewhere posts and waits until it ran.
    void Send(Ref<System::Threading::SendOrPostCallback> callback, Ref<System::Object> state) override;
    void Exec();
    bool HasPendingTasks();

    // Called by the engine by name.
    static void InitializeSynchronizationContext();
    static void ExecuteTasks();
    static bool ExecutePendingTasks(int64_t millisecondsTimeout);

    ZERUZ_CLASS(ZeruzSynchronizationContext, System::Threading::SynchronizationContext, ZERUZ_CORE_MODULE, "ZeruzEngine",
                "ZeruzSynchronizationContext")
    {
        b.Field("m_AsyncWorkQueue", &ZeruzSynchronizationContext::m_AsyncWorkQueue, rt::kFieldPrivate)
            .Field("m_CurrentFrameWork", &ZeruzSynchronizationContext::m_CurrentFrameWork, rt::kFieldPrivate)
            .Field("m_MainThreadID", &ZeruzSynchronizationContext::m_MainThreadID, rt::kFieldPrivate)
            .Field("m_TrackedCount", &ZeruzSynchronizationContext::m_TrackedCount, rt::kFieldPrivate)
            .Method<&ZeruzSynchronizationContext::InitializeSynchronizationContext>("InitializeSynchronizationContext")
            .Method<&ZeruzSynchronizationContext::ExecuteTasks>("ExecuteTasks")
            .Method<&ZeruzSynchronizationContext::ExecutePendingTasks>("ExecutePendingTasks");
    }
};
}  // namespace ZeruzEngine

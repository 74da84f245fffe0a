// A reference-counted unit of asynchronous work run in two halves by the
// preload manager: Perform on the loading thread, then integration on the
// main thread (time-sliced steps, then one final step).  Scripts hold
// operations through managed wrappers; coroutines waiting on an operation
// resume through its completion callback.
//
// Threads: Perform runs on the loading thread, every other slot on the main
// thread.  The reference count, the state, the priority and the progress are
// atomic; the state becomes Performed with a release store after Perform, so
// the main thread sees everything Perform wrote once it reads Performed.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

class Object;

class AsyncOperation : public ThreadSharedObject<AsyncOperation>
{
public:
    enum State : int
    {
        kQueued = 0,
        kPerformed = 1,
        kDone = 2,
    };
    typedef void (*CompletionCallback)(Object* object, void* userData);
    typedef void (*CleanupCallback)(void* userData);

    explicit AsyncOperation(MemLabelId label);
    ~AsyncOperation() override;

    virtual bool IsDone() const { return GetState() == kDone; }
    virtual float GetProgress() const { return m_Progress.load(std::memory_order_relaxed); }
    virtual int GetPriority() const { return m_Priority.load(std::memory_order_relaxed); }
    virtual void SetPriority(int priority) { m_Priority.store(priority, std::memory_order_relaxed); }
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool) {}
    virtual void InvokeCoroutine();
    // Milliseconds: perform, final main-thread step, time-sliced steps, total.
    virtual void ReportTimes(double, double, double, double) {}
    virtual void Perform() {}
    // Budget in milliseconds; true when the sliced part is finished.
    virtual bool IntegrateTimeSliced(int budgetMs)
    {
        (void)budgetMs;
        return true;
    }
    virtual void IntegrateMainThread() {}
    virtual bool MustCompleteNextFrame() const { return false; }
    // False: the loading thread waits until this one is integrated before it
    // performs the next operation.
    virtual bool AllowsLoadingAhead() const { return true; }
    virtual std::string GetDebugName() const { return std::string(); }

    // The coroutine link: the behaviour's instance ID (0 without one) is the
    // callback object.  All-null arguments clear it.
    void SetCoroutineCallback(CompletionCallback completion, Object* behaviour, void* userData, CleanupCallback cleanup);
    // Whether a coroutine already waits on this operation.
    bool HasCoroutineCallback() const { return m_Completion != nullptr; }
    bool HasCoroutineCallbackFor(const void* userData) const { return m_Completion != nullptr && m_UserData == userData; }
    // Drops the link when it is the given waiter's, without its cleanup: the
    // waiter let go of it itself.
    void ClearCoroutineCallbackFor(const void* userData);
    // Shutdown: the cleanup runs instead of the completion.
    void CancelCallbacks();
    // A strong handle on the managed wrapper; InternalDestroy drops it again
    // with one reference.
    void SetManagedWrapper(ScriptingObjectPtr wrapper);
    bool HasManagedWrapper() const { return m_ManagedWrapper.HasTarget(); }
    void InternalDestroy();

    int GetState() const { return m_State.load(std::memory_order_acquire); }
    void SetState(int state) { m_State.store(state, std::memory_order_release); }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }

    // Timing in steady-clock nanoseconds.
    static int64_t NowTicks();
    void SetPerformStart(int64_t ticks) { m_PerformStart.store(ticks, std::memory_order_relaxed); }
    void SetPerformDuration(int64_t ticks) { m_PerformDuration.store(ticks, std::memory_order_relaxed); }
    int64_t GetPerformStart() const { return m_PerformStart.load(std::memory_order_relaxed); }
    int64_t GetPerformDuration() const { return m_PerformDuration.load(std::memory_order_relaxed); }
    void AddTimeSlicedTime(int64_t ticks) { m_TimeSliced += ticks; }
    int64_t GetTimeSlicedTime() const { return m_TimeSliced; }

private:
    CompletionCallback m_Completion = nullptr;
    CleanupCallback m_Cleanup = nullptr;
    void* m_UserData = nullptr;
    int32_t m_CallbackObject = 0;
    ScriptingGCHandle m_ManagedWrapper;
    std::atomic<int> m_State{kQueued};
    std::atomic<int64_t> m_PerformStart{0};
    std::atomic<int64_t> m_PerformDuration{0};
    int64_t m_TimeSliced = 0;
    std::atomic<int> m_Priority{0};
    std::atomic<float> m_Progress{0.0f};
};

// The managed completion method, installed by the scripting layer; without
// one a wrapper's completion is skipped (its handle is still released).
typedef void (*AsyncOperationManagedCompletion)(ScriptingObjectPtr wrapper);
void SetAsyncOperationManagedCompletion(AsyncOperationManagedCompletion completion);

/*
 * Moves queued operations through a loading thread and finishes them on the main thread. The
 * thread takes the queued operation with the highest priority, puts it in the integration list and
 * runs Perform; the main thread steps the front of that list until it is done. One mutex guards
 * both lists, one semaphore announces work, and another holds the thread back after operations
 * that forbid loading ahead. Each queued operation carries a reference that the final step or Stop
 * releases.
 */
#include "Runtime/PreloadManager/PreloadManager.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/AsyncOperation/AsyncOperation.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
PreloadManager* s_Manager = nullptr;

// A tick is a nanosecond here: 2500000 ticks give 2.5 ms.
double TicksToMs(int64_t ticks)
{
    return static_cast<double>(ticks) / 1.0e6;
}

BootConfig::Parameter<int>& StackSizeParameter()
{
    static BootConfig::Parameter<int> parameter("preload-manager-thread-stack-size", 0);
    return parameter;
}
std::atomic<bool> s_PreloadCompletesEachFrame{false};
std::atomic<void (*)()> s_StepSettingsHook{nullptr};
} // namespace

PreloadManager& GetPreloadManager()
{
    if (s_Manager == nullptr)
        s_Manager = ZERUZ_NEW(PreloadManager, kMemManager);
    return *s_Manager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return s_Manager;
}

void DestroyPreloadManager()
{
    if (s_Manager == nullptr)
        return;
    // Called even if the thread never ran, because Stop also releases what is still queued; the
    // destructor stops just a running thread.
    s_Manager->Stop();
    ZERUZ_DELETE(s_Manager, kMemManager);
    s_Manager = nullptr;
}

PreloadManager::PreloadManager()
{
    m_Thread.SetName("ZeruzPreload");
    m_Thread.SetPriority(kThreadPriorityLow);
}

PreloadManager::~PreloadManager()
{
    if (m_Thread.IsRunning())
        Stop();
}

// Main-thread time per update, chosen by the loading thread's priority: 2 gives 10 ms and 4 gives
// 50 ms. A value outside the table gets 4 ms.
int PreloadManager::GetIntegrationBudgetMs(int priority)
{
    switch (priority)
    {
        case 0: return 2;
        case 1: return 4;
        case 2: return 10;
        case 3: return 4;
        case 4: return 50;
        default: return 4;
    }
}

void PreloadManager::AddToQueue(AsyncOperation* operation)
{
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        // The reference is taken before the operation becomes visible to the loading thread, so
        // the caller may drop its own at any time after this call.
        operation->AddRef();
        m_Queue.push_back(operation);
    }
    m_WorkSemaphore.Signal();
}

void PreloadManager::SetThreadPriority(int priority)
{
    m_Thread.SetPriority(priority);
}

size_t PreloadManager::GetQueuedCount()
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return m_Queue.size();
}

size_t PreloadManager::GetIntegrationListCount()
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return m_IntegrationList.size();
}

bool PreloadManager::IsLoadingOrQueued()
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return !m_Queue.empty() || !m_IntegrationList.empty();
}

// Starts the thread lazily, when there is work for it. The scripting domain is stored first, as
// the new thread picks it up on entry.
void PreloadManager::StartThreadIfNeeded()
{
    if (m_Thread.IsRunning())
        return;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        if (m_Queue.empty())
            return;
        m_Domain = ScriptingGetDomain();
    }
    m_Thread.SetTempAllocatorSize(0x40000);
    const int stack = StackSizeParameter().Get();
    m_Thread.Run(&PreloadManager::LoadingThreadEntry, this, stack > 0 ? static_cast<uint32_t>(stack) : 0u, 1);
}

void* PreloadManager::LoadingThreadEntry(void* userData)
{
    static_cast<PreloadManager*>(userData)->LoadingThreadLoop();
    return nullptr;
}

void PreloadManager::LoadingThreadLoop()
{
    // Loading may make managed objects: the collector must know this thread.
    // Without a managed runtime there is nothing to attach to.
    ScriptingDomainPtr domain = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        domain = m_Domain;
        m_Domain = nullptr;
    }
    const bool attached = domain != nullptr && !ScriptingIsThreadAttached();
    if (attached)
        ScriptingAttachThread();
    for (;;)
    {
        m_WorkSemaphore.WaitForSignal();
        {
            // Locking and unlocking at once makes a gate: while another holder has this mutex, the
            // thread waits here and takes no new operation.
            std::lock_guard<std::mutex> gate(m_GateMutex);
        }
        GetEngineCallbackRegistry().preloadThreadTick.Invoke();
        if (m_Thread.IsQuitRequested())
            break;

        AsyncOperation* operation = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            // A stop that began before this take sees the operation in the
            // integration list; one that began after it finds it still queued.
            if (!m_Thread.IsQuitRequested() && !m_Queue.empty())
            {
                size_t best = 0;
                // The strict comparison keeps the queueing order among equals: priorities 1, 3, 3
                // pick the second entry.
                for (size_t i = 1; i < m_Queue.size(); ++i)
                    if (m_Queue[i]->GetPriority() > m_Queue[best]->GetPriority())
                        best = i;
                operation = m_Queue[best];
                m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(best));
                // Moved under the same lock that removed it, so a busy check finds the operation
                // in one list or the other. It is listed before Perform starts, which lets the
                // main thread integrate objects while others still load.
                m_IntegrationList.push_back(operation);
            }
        }
        if (operation != nullptr)
        {
            const int64_t start = AsyncOperation::NowTicks();
            operation->SetPerformStart(start);
            operation->Perform();
            operation->SetPerformDuration(AsyncOperation::NowTicks() - start);
            // Read before the state is published: from then on the main thread may finish and
            // release the operation, so it must not be touched again here.
            const bool loadAhead = operation->AllowsLoadingAhead();
            // Everything Perform wrote is published with the state.
            operation->SetState(AsyncOperation::kPerformed);
            if (!loadAhead)
                m_IntegratedSemaphore.WaitForSignal();
        }
        // The thread's temporary stack returns to its first size once empty.
        GetMemoryManager().ThreadFrameMaintenance();
    }
    if (attached)
        ScriptingDetachThread();
}

void PreloadManager::RemoveFront(AsyncOperation* operation)
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    if (!m_IntegrationList.empty() && m_IntegrationList.front() == operation)
        m_IntegrationList.erase(m_IntegrationList.begin());
}

void PreloadManager::SetStepSettingsHook(void (*hook)())
{
    s_StepSettingsHook.store(hook, std::memory_order_relaxed);
}

// Advances the front operation by one step and returns true if that completed it. False covers an
// empty list, unfinished work and activation that is held back, so callers cannot tell these apart
// from the result.
bool PreloadManager::UpdatePreloadingSingleStep(int flags, int budgetMs)
{
    if ((flags & kStepStopping) == 0)
        StartThreadIfNeeded();
    if (void (*hook)() = s_StepSettingsHook.load(std::memory_order_relaxed))
        hook();
    AsyncOperation* operation = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        if (m_IntegrationList.empty())
            return false;
        operation = m_IntegrationList.front();
    }
    // Must be read before the time slice. If Perform published its last objects and finished
    // during the slice, a later read would say performed although those objects may not be
    // integrated yet.
    const int remembered = operation->GetState();
    const int64_t slicedStart = AsyncOperation::NowTicks();
    const bool finished = operation->IntegrateTimeSliced(budgetMs);
    operation->AddTimeSlicedTime(AsyncOperation::NowTicks() - slicedStart);
    if (!finished)
        return false;
    if (remembered != AsyncOperation::kPerformed)
        return false;
    // Since just the front is looked at, an operation held back here also holds back those behind
    // it. Stopping and forced steps ignore the hold.
    if ((flags & (kStepStopping | kStepForced)) == 0 && !operation->GetAllowSceneActivation())
        return false;

    // Taken off the list first, so a nested step started from its own integration cannot pick it
    // again.
    RemoveFront(operation);
    const int64_t mainStart = AsyncOperation::NowTicks();
    operation->IntegrateMainThread();
    const int64_t mainEnd = AsyncOperation::NowTicks();
    // Pairs with the wait in the thread loop and lets it take the next operation.
    if (!operation->AllowsLoadingAhead())
        m_IntegratedSemaphore.Signal();
    operation->ReportTimes(TicksToMs(operation->GetPerformDuration()), TicksToMs(mainEnd - mainStart), TicksToMs(operation->GetTimeSlicedTime()),
        TicksToMs(mainEnd - operation->GetPerformStart()));
    // The done state is set before the coroutine resumes, so the resumed code sees a finished
    // operation. The release drops the queue's reference and may destroy the operation, so it
    // comes last.
    operation->SetState(AsyncOperation::kDone);
    operation->InvokeCoroutine();
    operation->Release();
    return true;
}

void PreloadManager::UpdatePreloading()
{
    // One such operation, queued or already being loaded, makes this update finish everything.
    bool mustComplete = false;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        for (AsyncOperation* op : m_Queue)
            mustComplete = mustComplete || op->MustCompleteNextFrame();
        for (AsyncOperation* op : m_IntegrationList)
            mustComplete = mustComplete || op->MustCompleteNextFrame();
    }
    if (mustComplete)
    {
        WaitForAllAsyncOperationsToComplete();
        return;
    }
    if (s_PreloadCompletesEachFrame.load(std::memory_order_relaxed))
    {
        CompleteQueuedInOrder();
        GetEngineCallbackRegistry().loadingBusy.Invoke(false);
        return;
    }
    const int budget = GetIntegrationBudgetMs(m_Thread.GetPriority());
    const int64_t start = AsyncOperation::NowTicks();
    for (;;)
    {
        // The elapsed time is truncated to whole milliseconds: 3.7 ms spent of 10 leaves 7.
        // Completed operations let the loop go on with what remains; the first unfinished one ends
        // it.
        const int remaining = budget - static_cast<int>(TicksToMs(AsyncOperation::NowTicks() - start));
        if (remaining <= 0 || !UpdatePreloadingSingleStep(0, remaining))
            break;
    }
    GetEngineCallbackRegistry().loadingBusy.Invoke(false);
}

void PreloadManager::SetCompletesEachFrame(bool completes)
{
    s_PreloadCompletesEachFrame.store(completes, std::memory_order_relaxed);
}

void PreloadManager::CompleteQueuedInOrder()
{
    for (;;)
    {
        AsyncOperation* front = nullptr;
        bool queued = false;
        {
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            queued = !m_Queue.empty();
            if (!m_IntegrationList.empty())
                front = m_IntegrationList.front();
        }
        if (front == nullptr && !queued)
            return;
        if (front == nullptr || front->GetState() < AsyncOperation::kPerformed)
        {
            // The thread has not taken or finished it yet.
            StartThreadIfNeeded();
            Thread::Sleep(0.0005);
            continue;
        }
        // The step has no time limit, but it can still come back unfinished, as with held
        // activation or the extra step of a scene load. The rest then waits for the next update
        // instead of blocking this one.
        if (!UpdatePreloadingSingleStep(0, INT_MAX))
            return;
    }
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    const int previous = m_Thread.GetPriority();
    m_Thread.SetPriority(kThreadPriorityHigh);
    while (IsLoadingOrQueued())
    {
        // Forced, because an operation whose activation is held back would otherwise keep this
        // loop running forever.
        UpdatePreloadingSingleStep(kStepForced, 16);
        Thread::Sleep(0.010);
        Thread::Sleep(0.001);
        GetEngineCallbackRegistry().loadingBusy.Invoke(IsLoadingOrQueued());
    }
    // Restored because this priority also selects the integration budget of later updates.
    m_Thread.SetPriority(previous);
}

// Ends the thread, integrates what it had already taken and cancels what was still queued. The
// manager can be used again afterwards, since queued work starts a new thread.
void PreloadManager::Stop()
{
    const bool started = m_Thread.IsRunning();
    if (started)
    {
        // The thread takes nothing more once the quit request is seen; what
        // it already took is in the integration list and is drained below.
        // (Waiting for the running flag instead would never end: it clears
        // only when the thread is joined.)
        m_Thread.SignalQuit();
        m_WorkSemaphore.Signal();
    }
    if (!m_SkipDrain)
    {
        // Stopping steps do not start the thread again. When a step completes nothing, the pause
        // gives a running Perform time to finish.
        while (GetIntegrationListCount() != 0)
            if (!UpdatePreloadingSingleStep(kStepStopping, INT_MAX))
                Thread::Sleep(0.010);
    }
    if (started)
    {
        m_WorkSemaphore.Signal();
        // Without the drain the thread may be waiting for a sweep that will
        // never be integrated now.
        if (m_SkipDrain)
            m_IntegratedSemaphore.Signal();
        m_Thread.WaitForExit(true);
    }
    // Signals left over from the shutdown would otherwise wake a later thread without work, or let
    // it pass the wait for integration too early.
    m_WorkSemaphore.Reset();
    m_IntegratedSemaphore.Reset();

    std::vector<AsyncOperation*> cancelled;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        cancelled.swap(m_Queue);
        m_Domain = nullptr;
        // Left unintegrated only when the drain was skipped.
        cancelled.insert(cancelled.end(), m_IntegrationList.begin(), m_IntegrationList.end());
        m_IntegrationList.clear();
    }
    // Callbacks run outside the queue mutex.
    for (AsyncOperation* op : cancelled)
    {
        // Callbacks are cancelled before the queue's reference goes, because the caller may hold
        // its own and keep the operation alive.
        op->CancelCallbacks();
        op->Release();
    }
}

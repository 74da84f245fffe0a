// The preload manager runs every asynchronous load and unload: the loading
// thread "ZeruzPreload" performs queued operations one at a time, highest
// priority first; the main thread integrates them in the order taken,
// within a per-frame budget chosen by the background loading priority.
//
// Threads: AddToQueue, the single steps, the waits and Stop are main-thread
// calls; the loading thread only takes operations and performs them.  The
// queue mutex guards both lists and is never held while an operation runs.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

class AsyncOperation;

class PreloadManager
{
public:
    enum StepFlags : int
    {
        kStepStopping = 1,  // do not start the thread; integrate even when activation is held
        kStepForced = 2,    // integrate even when activation is held
    };

    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes a reference on the operation.
    void AddToQueue(AsyncOperation* operation);
    void SetThreadPriority(int priority);
    int GetThreadPriority() const { return m_Thread.GetPriority(); }
    // The integration budget of a background priority, in milliseconds.
    static int GetIntegrationBudgetMs(int priority);

    void UpdatePreloading();
    void WaitForAllAsyncOperationsToComplete();
    // Each frame's update waits for what the loading thread has, integrating
    // it whole, instead of taking what real time finished: a run whose clock
    // is virtual then loads in the same frames every time.  Process-wide.
    static void SetCompletesEachFrame(bool completes);
    // Run at the start of every preloading step: the graphics side hands the
    // quality level's upload settings to the device there (null: nothing).
    static void SetStepSettingsHook(void (*hook)());
    // True when an operation was completed.
    bool UpdatePreloadingSingleStep(int flags, int budgetMs);
    bool IsLoadingOrQueued();
    // Integrates every queued operation in order, waiting for the thread's
    // work, until none is left or the front one holds its activation.
    void CompleteQueuedInOrder();
    // Integrates what was performed, stops the thread and cancels what is
    // still queued (their cleanup callbacks run, never their completions).
    void Stop();
    void SetSkipDrain(bool skip) { m_SkipDrain = skip; }

    bool IsThreadRunning() const { return m_Thread.IsRunning(); }
    size_t GetQueuedCount();
    size_t GetIntegrationListCount();
    // Whoever holds the gate holds the loading thread back when it wakes.
    std::mutex& GetGateMutex() { return m_GateMutex; }

private:
    static void* LoadingThreadEntry(void* userData);
    void LoadingThreadLoop();
    void StartThreadIfNeeded();
    void RemoveFront(AsyncOperation* operation);

    Thread m_Thread;
    Semaphore m_WorkSemaphore;
    Semaphore m_IntegratedSemaphore;
    std::mutex m_QueueMutex;
    std::mutex m_GateMutex;
    std::vector<AsyncOperation*> m_Queue;
    std::vector<AsyncOperation*> m_IntegrationList;
    bool m_SkipDrain = false;
    // The managed domain the loading thread attaches to when it starts;
    // cleared once it has attached, and at stop.
    ScriptingDomainPtr m_Domain = nullptr;
};

// The singleton, created on first use.
PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerPtr();
// Stop, then delete (shutdown).
void DestroyPreloadManager();

// Engine-started threads: name, priority, per-thread temporary allocator size
// and cooperative shutdown (quit request, then join).
#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <string>

enum ThreadPriority : int32_t
{
    kThreadPriorityLowest = 0,
    kThreadPriorityLow = 1,
    kThreadPriorityNormal = 2,
    kThreadPriorityHigh = 4,
    kThreadPriorityHighest = 5,
};

typedef pthread_t ThreadId;
class Thread;

struct PlatformThread
{
    // Written by the creator after pthread_create and by the new thread
    // itself when it starts (the same value), so that a thread always sees
    // its own handle.
    std::atomic<pthread_t> handle { 0 };
    // Known before the thread starts (the priority it inherits), so a thread
    // that sets its own priority at once finds it.
    std::atomic<int32_t> defaultSchedulerPriority { 0 };
    int32_t affinityMask = 0;
    // The creator and the thread itself may both apply a priority just
    // after creation: one applies at a time, the last one stored.
    std::mutex priorityLock;
};

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void Run(EntryFunction entry, void* userData, uint32_t stackSize = 0, int affinityMask = -1);
    void WaitForExit(bool signalQuit = true);
    void SignalQuit();
    void SetPriority(int32_t priority);
    int32_t GetPriority() const { return m_Priority.load(std::memory_order_acquire); }

    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }
    bool IsQuitRequested() const { return m_QuitRequested.load(std::memory_order_acquire); }

    // Written before Run.  Linux keeps at most 15 bytes of a thread name.
    void SetName(const char* name) { m_Name = name ? name : ""; }
    const char* GetName() const { return m_Name.c_str(); }
    void SetTempAllocatorSize(uint64_t size) { m_TempAllocatorSize = size; }
    uint64_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }

    static void Sleep(double seconds);
    static void YieldProcessor();
    static ThreadId GetCurrentThreadID();
    static bool EqualsCurrentThreadID(ThreadId id) { return pthread_equal(id, pthread_self()) != 0; }

    static void* RunThreadWrapper(void* thread);

    const PlatformThread& GetPlatformThread() const { return m_Thread; }

private:
    friend void PlatformThreadCreate(PlatformThread&, Thread&, uint32_t, int);
    friend void PlatformThreadUpdatePriority(PlatformThread&, Thread&);
    friend void PlatformThreadJoin(PlatformThread&, Thread&);

    PlatformThread m_Thread;
    void* m_UserData;
    EntryFunction m_Entry;
    std::atomic<bool> m_Running;
    std::atomic<bool> m_QuitRequested;
    std::atomic<int32_t> m_Priority;
    uint64_t m_TempAllocatorSize;
    std::string m_Name;
};

// The pieces of the platform layer that do not need a thread, for tests and
// for the platform code itself.
namespace ThreadPlatform
{
// The service class chosen at creation for a priority.
int QosClassForPriority(int32_t priority);
// The scheduler priority a running thread is given for a priority.
int SchedulerPriorityFor(int32_t priority, int minimum, int maximum, int defaultPriority);
// What the stored priority becomes when the platform granted `granted`
// instead of the target; returns `current` when nothing matches.
int32_t PriorityFromGranted(int granted, int minimum, int maximum, int defaultPriority, int32_t current);
// The request nanosleep gets for a duration in seconds.
timespec SleepRequest(double seconds);
// The name as the OS keeps it: cut to 15 bytes.
std::string OsThreadName(const char* name);
}

// Records the calling thread as the main thread (start-up does this).
void RecordMainThreadID();
void SetMainThreadID(ThreadId id);
ThreadId GetMainThreadID();
bool CurrentThreadIsMainThread();

/*
 * Runs engine threads on pthreads and maps engine priorities to scheduler ones. Thread::Run fills
 * in the entry and flags, then PlatformThreadCreate starts RunThreadWrapper, which sets up the
 * thread's memory and name, calls the entry and clears the running flag. The creator, the new
 * thread and priority setters share the atomic handle, where 0 means there is no thread to adjust
 * or join. The main thread's id is also kept here, recorded during static initialisation and
 * replaceable later.
 */
#include <cerrno>
#include <cmath>
#include <dlfcn.h>
#include <sched.h>
#include <unistd.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/MainThreadID.h"
#include "Runtime/Threads/ProcessorCount.h"
#include "Runtime/Threads/Thread.h"

// Main thread id: pthread_t is an integer on Linux, so it can be atomic.
std::atomic<pthread_t> MainThread::g_ID{0};

namespace
{
typedef int (*QosSetter)(pthread_attr_t*, int, int);
typedef int (*NameSetter)(pthread_t, const char*);

std::atomic<QosSetter> s_QosSetter { nullptr };

int NoQosClass(pthread_attr_t*, int, int)
{
    return 0;
}

QosSetter GetQosSetter()
{
    QosSetter setter = s_QosSetter.load(std::memory_order_acquire);
    if (setter == nullptr)
    {
        setter = reinterpret_cast<QosSetter>(dlsym(RTLD_DEFAULT, "pthread_attr_set_qos_class_np"));
        if (setter == nullptr)
            setter = &NoQosClass;
        s_QosSetter.store(setter, std::memory_order_release);
    }
    return setter;
}

struct MainThreadRecorder
{
    // Runs during static initialisation, so the thread that loads the program counts as the main
    // one until another id is set.
    MainThreadRecorder() { RecordMainThreadID(); }
} s_MainThreadRecorder;

void LogError(const char* text)
{
    LogEntry entry;
    entry.message = text;
    entry.file = "";
    entry.line = 0;
    entry.mode = kError;
    LogMessageEntry(entry);
}
}

namespace ThreadPlatform
{
int QosClassForPriority(int32_t priority)
{
    switch (priority)
    {
        case 0: return 0x09;
        case 1: return 0x11;
        case 4: return 0x19;
        case 5: return 0x21;
        default: return 0x15;
    }
}

// Maps an engine priority into the policy's range. With minimum 1, maximum 99 and default 50,
// priority 1 gives 1 + 49 / 2 = 25, priority 2 gives 50, and 4 and 5 both give 99. Values without
// a case, 3 among them, give the minimum.
int SchedulerPriorityFor(int32_t priority, int minimum, int maximum, int defaultPriority)
{
    switch (priority)
    {
        case 4:
        case 5: return maximum;
        case 2: return defaultPriority;
        case 1: return minimum + (defaultPriority - minimum) / 2;
        default: return minimum;
    }
}

// The reverse of SchedulerPriorityFor. The first match wins where levels coincide, the maximum
// reads back as 4 though 5 maps there too, and a value between the levels leaves the current
// priority.
int32_t PriorityFromGranted(int granted, int minimum, int maximum, int defaultPriority, int32_t current)
{
    if (granted == minimum)
        return 0;
    if (granted == minimum + (defaultPriority - minimum) / 2)
        return 1;
    if (granted == defaultPriority)
        return 2;
    if (granted == maximum)
        return 4;
    return current;
}

timespec SleepRequest(double seconds)
{
    float value = static_cast<float>(seconds);
    // Rounds towards minus infinity so that the fraction is not negative. 1.25 gives 1 s and
    // 250000000 ns; -0.5 becomes trunc(-1.49999994) = -1 with a fraction of 0.5.
    float whole = value >= 0.0f ? std::trunc(value) : std::trunc(value - 0.99999994f);
    timespec request;
    request.tv_sec = static_cast<time_t>(whole);
    // The inner cast drops anything below a microsecond before scaling to nanoseconds.
    request.tv_nsec = static_cast<long>(static_cast<long>((value - whole) * 1000000.0f) * 1000);
    return request;
}

std::string OsThreadName(const char* name)
{
    std::string s = name ? name : "";
    // Linux allows 16 bytes with the terminating null and rejects a longer name outright, so it is
    // cut to 15 characters.
    if (s.size() > 15)
        s.resize(15);
    return s;
}
}

void PlatformThreadUpdatePriority(PlatformThread& platform, Thread& thread)
{
    // Serialises the creator and concurrent setters. The priority is read under the lock, so
    // whichever update comes last applies the newest value.
    std::lock_guard<std::mutex> lock(platform.priorityLock);
    int policy = 0;
    sched_param param {};
    pthread_t handle = platform.handle.load(std::memory_order_acquire);
    if (handle == 0 || pthread_getschedparam(handle, &policy, &param) != 0)
        return;
    int minimum = sched_get_priority_min(policy);
    int maximum = sched_get_priority_max(policy);
    const int32_t priority = thread.m_Priority.load(std::memory_order_acquire);
    const int defaultPriority = platform.defaultSchedulerPriority.load(std::memory_order_acquire);
    int target = ThreadPlatform::SchedulerPriorityFor(priority, minimum, maximum, defaultPriority);
    // Also the usual way out under the default Linux policy, whose minimum and maximum are both 0.
    if (target == param.sched_priority)
        return;
    sched_param wanted = param;
    wanted.sched_priority = target;
    pthread_setschedparam(handle, policy, &wanted);
    // The system may refuse the request, so the priority is read back, and m_Priority is changed
    // to the level actually granted when it differs from the target.
    if (pthread_getschedparam(handle, &policy, &param) != 0)
        return;
    if (param.sched_priority != target)
        thread.m_Priority.store(ThreadPlatform::PriorityFromGranted(param.sched_priority, minimum, maximum, defaultPriority, priority),
                                std::memory_order_release);
}

namespace
{
// The scheduler priority a thread made from these attributes starts with:
// the creator's own unless the attributes give their own.
int InitialSchedulerPriority(const pthread_attr_t& attr)
{
    // Starts as inherit, so a failed query falls through to the creator's priority. The result is
    // 0 when the priority cannot be read.
    int inherit = PTHREAD_INHERIT_SCHED;
    sched_param param {};
    if (pthread_attr_getinheritsched(&attr, &inherit) == 0 && inherit == PTHREAD_EXPLICIT_SCHED)
        return pthread_attr_getschedparam(&attr, &param) == 0 ? param.sched_priority : 0;
    int policy = 0;
    return pthread_getschedparam(pthread_self(), &policy, &param) == 0 ? param.sched_priority : 0;
}
}

void PlatformThreadCreate(PlatformThread& platform, Thread& thread, uint32_t stackSize, int affinityMask)
{
    platform.defaultSchedulerPriority.store(0, std::memory_order_relaxed);
    platform.affinityMask = affinityMask;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A quality-of-service class is requested only when no stack size is given; the stack then
    // keeps the system's default size.
    if (stackSize != 0)
        pthread_attr_setstacksize(&attr, stackSize);
    else
        GetQosSetter()(&attr, ThreadPlatform::QosClassForPriority(thread.m_Priority.load(std::memory_order_acquire)), 0);
    // Stored before the thread exists: the new thread may set its own
    // priority before pthread_create has returned here.
    platform.defaultSchedulerPriority.store(InitialSchedulerPriority(attr), std::memory_order_release);
    pthread_t handle = 0;
    if (pthread_create(&handle, &attr, &Thread::RunThreadWrapper, &thread) != 0)
    {
        // The entry function will never run: say so and leave the thread
        // not running, so a join returns at once and callers see the failure.
        handle = 0;
        thread.m_Running.store(false, std::memory_order_release);
        ErrorStringMsg("Failed to create thread '%s'", thread.GetName());
    }
    pthread_attr_destroy(&attr);
    // Sequentially consistent with SetPriority's exchange and load: either
    // this side sees the new priority or the setter sees the handle.
    platform.handle.store(handle, std::memory_order_seq_cst);
    if (handle == 0)
        return;
    // Also applies a priority chosen before Run, which SetPriority could only store as there was
    // no handle yet.
    if (thread.m_Priority.load(std::memory_order_seq_cst) != kThreadPriorityNormal)
        PlatformThreadUpdatePriority(platform, thread);
}

void PlatformThreadJoin(PlatformThread& platform, Thread& thread)
{
    pthread_t handle = platform.handle.load(std::memory_order_acquire);
    bool self = handle != 0 && Thread::EqualsCurrentThreadID(handle);
    if (self)
    {
        char text[512];
        snprintf(text, sizeof(text), "***Thread '%s' tried to join itself!***", thread.GetName());
        LogError(text);
    }
    if (handle == 0)
        return;
    // A self-join is not passed to pthread_join; it is reported as EDEADLK, so both messages are
    // logged.
    int result = self ? EDEADLK : pthread_join(handle, nullptr);
    if (result != 0)
    {
        char text[64];
        snprintf(text, sizeof(text), "Error joining threads: %d", result);
        LogError(text);
    }
    // Makes a repeated join return at once; joining the same pthread twice is undefined.
    platform.handle.store(0, std::memory_order_release);
}

Thread::Thread()
    : m_UserData(nullptr), m_Entry(nullptr), m_Running(false), m_QuitRequested(false), m_Priority(kThreadPriorityNormal),
      m_TempAllocatorSize(0x10000)
{
}

Thread::~Thread() = default;

void Thread::Run(EntryFunction entry, void* userData, uint32_t stackSize, int affinityMask)
{
    // Clears a request left from an earlier run. These fields are set before creation because the
    // new thread reads them at once, and m_Running because a short entry could finish and clear it
    // before PlatformThreadCreate returns.
    m_QuitRequested.store(false, std::memory_order_relaxed);
    m_UserData = userData;
    m_Entry = entry;
    m_Running.store(true, std::memory_order_release);
    PlatformThreadCreate(m_Thread, *this, stackSize, affinityMask);
}

void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        m_QuitRequested.store(true, std::memory_order_seq_cst);
    // Joins even when the entry has already returned, since the pthread's resources are held until
    // then.
    PlatformThreadJoin(m_Thread, *this);
    m_Running.store(false, std::memory_order_release);
}

void Thread::SignalQuit()
{
    m_QuitRequested.store(true, std::memory_order_seq_cst);
}

void Thread::SetPriority(int32_t priority)
{
    // The exchange makes a repeated value cost no system call, and its order pairs with the handle
    // store in PlatformThreadCreate.
    if (m_Priority.exchange(priority, std::memory_order_seq_cst) == priority)
        return;
    if (IsRunning() && m_Thread.handle.load(std::memory_order_seq_cst) != 0)
        PlatformThreadUpdatePriority(m_Thread, *this);
}

void Thread::Sleep(double seconds)
{
    timespec request = ThreadPlatform::SleepRequest(seconds);
    nanosleep(&request, nullptr);
}

int UsableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call fails when the kernel's CPU mask is larger than cpu_set_t; the online count is used
    // then, and the result is at least 1.
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

void Thread::YieldProcessor()
{
    sched_yield();
}

ThreadId Thread::GetCurrentThreadID()
{
    return pthread_self();
}

void* Thread::RunThreadWrapper(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    // Stored here as well as by the creator, because the entry may run and change its own priority
    // before pthread_create has returned.
    thread->m_Thread.handle.store(pthread_self(), std::memory_order_release);
    // Comes before the entry, and ThreadCleanup after it, so the entry runs wholly between the
    // two.
    GetMemoryManager().ThreadInitialize(static_cast<size_t>(thread->m_TempAllocatorSize));
    if (!thread->m_Name.empty())
    {
        if (NameSetter setName = reinterpret_cast<NameSetter>(dlsym(RTLD_DEFAULT, "pthread_setname_np")))
            setName(pthread_self(), ThreadPlatform::OsThreadName(thread->m_Name.c_str()).c_str());
    }
    void* result = thread->m_Entry(thread->m_UserData);
    // Cleared before the memory cleanup, so a false running flag means the entry has returned, not
    // that the thread has ended; only a join tells that.
    thread->m_Running.store(false, std::memory_order_seq_cst);
    GetMemoryManager().ThreadCleanup();
    return result;
}

void RecordMainThreadID()
{
    MainThread::g_ID.store(pthread_self(), std::memory_order_release);
    // Hands the logging code a function that compares against g_ID on each call, so a later change
    // of the id needs no further notice to it.
    SetLogMainThreadQuery(&CurrentThreadIsMainThread);
}

void SetMainThreadID(ThreadId id)
{
    MainThread::g_ID.store(id, std::memory_order_release);
    SetLogMainThreadQuery(&CurrentThreadIsMainThread);
}

ThreadId GetMainThreadID()
{
    return MainThread::g_ID.load(std::memory_order_acquire);
}

bool CurrentThreadIsMainThread()
{
    return pthread_equal(pthread_self(), MainThread::g_ID.load(std::memory_order_acquire)) != 0;
}

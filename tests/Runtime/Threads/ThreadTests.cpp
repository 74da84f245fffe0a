/*
 * Exercises the platform helpers, the Thread wrapper and the Mutex on real operating system
 * threads. Each threaded test hands its entry function a record on the test's own stack; the two
 * sides talk through the record's atomics, and the test joins before the record goes out of scope.
 * Entry functions that loop end on a quit request or a go flag, so a test has to send that signal
 * before or with its join. Log output is caught in one shared vector while a LogCapture lives.
 */
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// Has no lock: the test whose thread logs reads this only after pthread_join on that thread.
std::vector<std::string> g_Logged;
bool CaptureLog(const LogEntry& entry)
{
    g_Logged.push_back(entry.message);
    return false;
}

// Installs the callback for its scope. The destructor removes it but keeps the messages, which the
// next capture clears.
struct LogCapture
{
    LogCapture()
    {
        g_Logged.clear();
        SetLogEntryCallback(&CaptureLog);
    }
    ~LogCapture() { SetLogEntryCallback(nullptr); }
};
}

TEST(ThreadPlatform, PriorityTables)
{
    struct Case
    {
        int32_t priority;
        int qos;
        int scheduler;  // with minimum 1, maximum 99, default 50
    };
    // Priority 1 lands halfway between minimum and default: 1 + (50 - 1) / 2 = 25, the division
    // dropping the half. The values 6 and -1, outside the run 0 to 5, give the same results as 3.
    const Case cases[] = {
        { 0, 0x09, 1 }, { 1, 0x11, 25 }, { 2, 0x15, 50 }, { 3, 0x15, 1 },
        { 4, 0x19, 99 }, { 5, 0x21, 99 }, { 6, 0x15, 1 }, { -1, 0x15, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.priority);
        EXPECT_EQ(c.qos, ThreadPlatform::QosClassForPriority(c.priority));
        EXPECT_EQ(c.scheduler, ThreadPlatform::SchedulerPriorityFor(c.priority, 1, 99, 50));
    }
    // Halfway rounds toward zero with a negative minimum.
    EXPECT_EQ(-10 + (5 - -10) / 2, ThreadPlatform::SchedulerPriorityFor(1, -10, 20, 5));

    struct Granted
    {
        int granted;
        int32_t expected;
    };
    // 70 matches none of the scheduler values above, so the last argument, 5, comes back. Where
    // two priorities share a value one is picked: 1 gives 0 rather than 3, and 99 gives 4 even
    // with 5 passed in.
    const Granted granted[] = { { 1, 0 }, { 25, 1 }, { 50, 2 }, { 99, 4 }, { 70, 5 } };
    for (const Granted& g : granted)
        EXPECT_EQ(g.expected, ThreadPlatform::PriorityFromGranted(g.granted, 1, 99, 50, 5)) << g.granted;
}

TEST(ThreadPlatform, SleepRequestsAndNames)
{
    struct Case
    {
        double seconds;
        time_t sec;
        long nsec;
    };
    // Seconds round down so that the nanoseconds stay non-negative: -0.5 becomes -1 s plus
    // 500000000 ns.
    const Case cases[] = { { 1.7, 1, 700000000 }, { 0.0, 0, 0 }, { 0.000001, 0, 1000 }, { 2.5, 2, 500000000 }, { -0.5, -1, 500000000 } };
    for (const Case& c : cases)
    {
        timespec t = ThreadPlatform::SleepRequest(c.seconds);
        EXPECT_EQ(c.sec, t.tv_sec) << c.seconds;
        EXPECT_EQ(c.nsec, t.tv_nsec) << c.seconds;
    }
    // Names are cut after 15 characters, the most a Linux thread name holds besides its
    // terminator.
    EXPECT_EQ("Background Job.", ThreadPlatform::OsThreadName("Background Job.Worker 15"));
    EXPECT_EQ("Job.Worker 3", ThreadPlatform::OsThreadName("Job.Worker 3"));
    EXPECT_EQ("", ThreadPlatform::OsThreadName(nullptr));

    auto start = std::chrono::steady_clock::now();
    Thread::Sleep(0.02);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    Thread::Sleep(-1.0);  // refused by the platform: returns at once
}

namespace
{
// Shared by a test and its thread. The plain fields rely on order: self is set before Run, osName
// is read after the join, and handle is written before the increment of runs that the test waits
// for.
struct RunRecord
{
    std::atomic<int> runs { 0 };
    // Starts as true so that the expected false can only come from the entry's own store.
    std::atomic<bool> sawMain { true };
    char osName[32] = {};
    Thread* self = nullptr;
    pthread_t handle = 0;
    std::atomic<bool> go { false };
};

void* RecordingEntry(void* data)
{
    RunRecord* r = static_cast<RunRecord*>(data);
    r->runs.fetch_add(1);
    r->sawMain.store(CurrentThreadIsMainThread());
    pthread_getname_np(pthread_self(), r->osName, sizeof(r->osName));
    return nullptr;
}

// Counts its run only after seeing the quit request, so a count of 1 proves the request arrived.
void* PollQuitEntry(void* data)
{
    RunRecord* r = static_cast<RunRecord*>(data);
    while (!r->self->IsQuitRequested())
        Thread::Sleep(0.0005);
    r->runs.fetch_add(1);
    return nullptr;
}

// Holds back until go is set, which the test does after Run has returned, so the self-join cannot
// overlap with the creator still starting the thread.
void* SelfJoinEntry(void* data)
{
    RunRecord* r = static_cast<RunRecord*>(data);
    r->handle = pthread_self();
    while (!r->go.load())
        Thread::Sleep(0.0005);
    r->self->WaitForExit(false);
    r->runs.fetch_add(1);
    return nullptr;
}
}

TEST(Thread, RunsEntryNamedAndOffTheMainThread)
{
    EXPECT_TRUE(CurrentThreadIsMainThread());
    RunRecord record;
    Thread thread;
    thread.SetName("Background Job.Worker 15");
    thread.SetTempAllocatorSize(0x8000);
    thread.Run(&RecordingEntry, &record);
    thread.WaitForExit();
    EXPECT_EQ(1, record.runs.load());
    EXPECT_FALSE(record.sawMain.load());
    EXPECT_STREQ("Background Job.", record.osName);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(0x8000u, thread.GetTempAllocatorSize());
    EXPECT_EQ(0u, thread.GetPlatformThread().handle.load());

    // The object can run again after the join.
    thread.Run(&RecordingEntry, &record);
    thread.WaitForExit();
    EXPECT_EQ(2, record.runs.load());
}

TEST(Thread, QuitRequestAndIdleJoin)
{
    RunRecord record;
    Thread thread;
    record.self = &thread;
    thread.Run(&PollQuitEntry, &record);
    EXPECT_TRUE(thread.IsRunning());
    thread.WaitForExit(true);
    EXPECT_EQ(1, record.runs.load());
    EXPECT_FALSE(thread.IsRunning());

    // Installed after the first thread has been joined, so the empty log speaks for the idle one
    // alone: joining a thread that never ran reports nothing and leaves no quit request behind.
    LogCapture capture;
    Thread idle;
    idle.WaitForExit(true);
    EXPECT_FALSE(idle.IsRunning());
    EXPECT_FALSE(idle.IsQuitRequested());
    EXPECT_TRUE(g_Logged.empty());
}

TEST(Thread, SelfJoinIsReportedAndDoesNotBlock)
{
    LogCapture capture;
    RunRecord record;
    Thread thread;
    thread.SetName("Selfish");
    record.self = &thread;
    // The thread joins itself and clears its own handle; the owner's join
    // then finds nothing left to join.
    thread.Run(&SelfJoinEntry, &record);
    record.go.store(true);
    while (record.runs.load() == 0)
        Thread::Sleep(0.001);
    thread.WaitForExit();
    pthread_join(record.handle, nullptr);  // nobody else can any more
    ASSERT_EQ(2u, g_Logged.size());
    EXPECT_EQ("***Thread 'Selfish' tried to join itself!***", g_Logged[0]);
    EXPECT_EQ("Error joining threads: " + std::to_string(EDEADLK), g_Logged[1]);
}

TEST(Thread, SetPriorityStoresAndSkipsEqualValues)
{
    Thread thread;
    thread.SetPriority(kThreadPriorityLow);
    EXPECT_EQ(kThreadPriorityLow, thread.GetPriority());
    RunRecord record;
    record.self = &thread;
    thread.Run(&PollQuitEntry, &record);
    // SCHED_OTHER has one priority: every target equals the current value,
    // so nothing is applied and the stored value stays what was asked.
    thread.SetPriority(kThreadPriorityHigh);
    EXPECT_EQ(kThreadPriorityHigh, thread.GetPriority());
    thread.SetPriority(kThreadPriorityHigh);
    EXPECT_EQ(kThreadPriorityHigh, thread.GetPriority());
    thread.WaitForExit(true);
}

namespace
{
struct SelfPriorityRecord
{
    Thread* self = nullptr;
    // Starts at -1 for "not reported yet"; the test polls until the value reaches the policy's
    // minimum, which is 0 for SCHED_OTHER on Linux.
    std::atomic<int> appliedLow { -1 };
};

// Lowers its own priority as its very first act, before its creator has
// returned from Run, then reports the scheduler priority it runs at.
void* LowerOwnPriorityEntry(void* data)
{
    SelfPriorityRecord* r = static_cast<SelfPriorityRecord*>(data);
    r->self->SetPriority(kThreadPriorityLow);
    int policy = 0;
    sched_param param {};
    pthread_getschedparam(pthread_self(), &policy, &param);
    r->appliedLow.store(param.sched_priority);
    // Stays alive until told to quit, so the creator checks the priority fields of a thread that
    // is still running.
    while (!r->self->IsQuitRequested())
        Thread::Sleep(0.0002);
    return nullptr;
}
}

// The creator starts threads at a raised priority while each lowers its own
// at once: the last priority stored is the one applied, from the default the
// thread was created with, however the two interleave.
TEST(Thread, AThreadSettingItsOwnPriorityAtStartRacesNotWithItsCreator)
{
    int policy = 0;
    sched_param own {};
    ASSERT_EQ(pthread_getschedparam(pthread_self(), &policy, &own), 0);
    const int minimum = sched_get_priority_min(policy), maximum = sched_get_priority_max(policy);
    const int low = ThreadPlatform::SchedulerPriorityFor(kThreadPriorityLow, minimum, maximum, own.sched_priority);
    // The interleaving varies from run to run, so the race is repeated with a fresh Thread each
    // time.
    for (int round = 0; round < 100; ++round)
    {
        SCOPED_TRACE(round);
        Thread thread;
        thread.SetPriority(kThreadPriorityHigh);
        SelfPriorityRecord record;
        record.self = &thread;
        thread.Run(&LowerOwnPriorityEntry, &record);
        while (record.appliedLow.load() < minimum)
            Thread::Sleep(0.0002);
        EXPECT_EQ(thread.GetPriority(), kThreadPriorityLow);
        EXPECT_EQ(record.appliedLow.load(), low);
        // Under a policy with several priorities, a default read after the thread had lowered
        // itself would show the lowered value here.
        EXPECT_EQ(thread.GetPlatformThread().defaultSchedulerPriority.load(), own.sched_priority);
        thread.WaitForExit(true);
    }
}

namespace
{
struct MutexProbe
{
    Mutex mutex;
    std::atomic<int> tried { 0 };
    std::atomic<bool> gotIt { false };
    int counter = 0;
};

void* TryLockEntry(void* data)
{
    MutexProbe* p = static_cast<MutexProbe*>(data);
    p->gotIt.store(p->mutex.TryLock());
    if (p->gotIt.load())
        p->mutex.Unlock();
    // Stored after gotIt, since the test reads gotIt as soon as this becomes nonzero.
    p->tried.store(1);
    p->mutex.BlockUntilUnlocked();
    for (int i = 0; i < 1000; ++i)
    {
        Mutex::AutoLock lock(p->mutex);
        ++p->counter;
    }
    return nullptr;
}
}

TEST(Mutex, RecursiveAndExclusive)
{
    MutexProbe probe;
    probe.mutex.Lock();
    EXPECT_TRUE(probe.mutex.TryLock());  // same thread again
    Thread thread;
    thread.Run(&TryLockEntry, &probe);
    while (probe.tried.load() == 0)
        Thread::Sleep(0.0005);
    EXPECT_FALSE(probe.gotIt.load());
    // Drops one of the two levels taken above, so the mutex is still held and the other thread
    // stays out until the second Unlock. Each AutoLock in the loop nests one level deeper and
    // back.
    probe.mutex.Unlock();
    for (int i = 0; i < 1000; ++i)
    {
        Mutex::AutoLock lock(probe.mutex);
        ++probe.counter;
    }
    probe.mutex.Unlock();
    thread.WaitForExit();
    // 1000 from each side; counter is a plain int, so increments lost to missing exclusion would
    // leave less.
    EXPECT_EQ(2000, probe.counter);
}

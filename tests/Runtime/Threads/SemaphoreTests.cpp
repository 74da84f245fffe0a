/*
 * Tests the semaphores and locks with real threads. Waiters starts threads that block on a
 * semaphore and counts those that get through; tests poll that count for expected wake-ups and
 * sleep a fixed time to show that nobody else passes. The lock tests change plain integers from
 * several threads and compare the totals after joining.
 */
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Memory/ReadWriteSpinLock.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// Starts `waiters` threads that each wait once; returns how many passed
// within the grace period.
template<class Sem>
struct Waiters
{
    std::vector<std::thread> threads;
    std::atomic<int> passed { 0 };

    Waiters(Sem& sem, int count)
    {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this, &sem] {
                sem.WaitForSignal();
                passed.fetch_add(1);
            });
    }
    int PassedAfter(int milliseconds)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return passed.load();
    }
    // Polls for roughly five seconds at least before giving up, so a slow machine delays the test
    // instead of failing it.
    int WaitFor(int expected)
    {
        for (int i = 0; i < 5000 && passed.load() < expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return passed.load();
    }
    void Join()
    {
        for (auto& t : threads)
            t.join();
    }
};
}

TEST(Semaphore, SignalsCountAndResetDropsThem)
{
    Semaphore sem;
    sem.Signal();
    sem.WaitForSignal();  // a signal before the wait lets it pass

    sem.Signal();
    sem.Signal();
    // Two signals are stored, so two of the three threads pass and the last needs the Signal
    // below.
    Waiters<Semaphore> waiters(sem, 3);
    EXPECT_EQ(2, waiters.WaitFor(2));
    EXPECT_EQ(2, waiters.PassedAfter(30));
    sem.Signal();
    EXPECT_EQ(3, waiters.WaitFor(3));
    waiters.Join();

    sem.Signal();
    sem.Signal();
    sem.Reset();
    Waiters<Semaphore> afterReset(sem, 1);
    EXPECT_EQ(0, afterReset.PassedAfter(30));
    sem.Signal();
    EXPECT_EQ(1, afterReset.WaitFor(1));
    afterReset.Join();
}

TEST(CappedSemaphore, DropsSignalsBeyondTheCapAndWakesWaiters)
{
    CappedSemaphore sem(2);
    sem.Signal(5);
    EXPECT_EQ(2, sem.GetCount());
    Waiters<CappedSemaphore> waiters(sem, 3);
    EXPECT_EQ(2, waiters.WaitFor(2));
    // The count goes below zero by one per blocked thread: 2 - 3 = -1. Polling is needed as the
    // third thread may not have reached its wait yet.
    for (int i = 0; i < 5000 && sem.GetCount() != -1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(-1, sem.GetCount());
    EXPECT_EQ(2, waiters.PassedAfter(10));
    sem.Signal(1);
    EXPECT_EQ(3, waiters.WaitFor(3));
    waiters.Join();
    EXPECT_EQ(0, sem.GetCount());

    Waiters<CappedSemaphore> blocked(sem, 2);
    // Both threads must be counted before the signal. If it came at count 0, it would stop at 2
    // and the late waiters would bring that back to 0, failing the last check.
    for (int i = 0; i < 5000 && sem.GetCount() != -2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(-2, sem.GetCount());
    // From -2, four of the ten signals count: two wake threads and two raise the count to the cap.
    sem.Signal(10);  // wakes both, then stops at the cap
    EXPECT_EQ(2, blocked.WaitFor(2));
    blocked.Join();
    EXPECT_EQ(2, sem.GetCount());
}

TEST(SimpleLock, ExcludesAndHandsOver)
{
    SimpleLock lock;
    int counter = 0;  // plain: only touched under the lock
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                SimpleLock::AutoLock hold(lock);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(6000, counter);

    // No owner: another thread may unlock.
    lock.Lock();
    std::thread other([&] { lock.Unlock(); });
    other.join();
    // Hangs here if the unlock from the other thread did not release the lock.
    lock.Lock();
    lock.Unlock();
}

TEST(ReadWriteSpinLock, WritersExcludeReaders)
{
    ReadWriteSpinLock lock;
    int a = 0, b = 0;  // written together under the write lock
    std::atomic<int> torn { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                lock.WriteLock();
                // Between these increments a is one ahead of b, which a reader let in too early
                // would count as torn.
                ++a;
                ++b;
                lock.WriteUnlock();
            }
        });
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                lock.ReadLock();
                if (a != b)
                    torn.fetch_add(1);
                lock.ReadUnlock();
            }
        });
    for (auto& t : threads)
        t.join();
    // Two writers times 2000 rounds; a lower total would mean that writers overlapped.
    EXPECT_EQ(4000, a);
    EXPECT_EQ(4000, b);
    EXPECT_EQ(0, torn.load());
}

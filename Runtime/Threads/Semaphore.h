// Counting semaphores on sem_t, the contention-only lock and the capped
// semaphore the job workers sleep on.
#pragma once
#include <atomic>
#include <cstdint>
#include <semaphore.h>

class PlatformSemaphore
{
public:
    void Create();
    void Destroy();
    void WaitForSignal();
    // Takes a pending signal if there is one; never blocks.
    bool TryWaitForSignal();
    void Signal();
    // A fresh semaphore with count 0: pending signals are dropped.  Only
    // while nobody waits on it.
    void Reset();
    bool IsCreated() const { return m_Semaphore != nullptr; }

private:
    sem_t* m_Semaphore = nullptr;
};

class Semaphore
{
public:
    Semaphore() { m_Semaphore.Create(); }
    ~Semaphore() { m_Semaphore.Destroy(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void WaitForSignal() { m_Semaphore.WaitForSignal(); }
    bool TryWaitForSignal() { return m_Semaphore.TryWaitForSignal(); }
    void Signal() { m_Semaphore.Signal(); }
    void Reset() { m_Semaphore.Reset(); }

private:
    PlatformSemaphore m_Semaphore;
};

// Touches the semaphore only when a second thread wants the lock.  It has no
// owner: any thread may unlock it.
class SimpleLock
{
public:
    void Lock()
    {
        if (m_Count.fetch_add(1, std::memory_order_seq_cst) > 0)
            m_Semaphore.WaitForSignal();
    }
    void Unlock()
    {
        if (m_Count.fetch_sub(1, std::memory_order_seq_cst) > 1)
            m_Semaphore.Signal();
    }

    class AutoLock
    {
    public:
        explicit AutoLock(SimpleLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
        ~AutoLock() { m_Lock.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        SimpleLock& m_Lock;
    };

private:
    std::atomic<int32_t> m_Count { 0 };
    Semaphore m_Semaphore;
};

// Count (negative: number of blocked waiters) bounded above by the cap, so
// surplus signals are dropped; the semaphore is touched only for waiters.
class CappedSemaphore
{
public:
    explicit CappedSemaphore(int32_t cap) : m_Count(0), m_Cap(cap) {}
    CappedSemaphore(const CappedSemaphore&) = delete;
    CappedSemaphore& operator=(const CappedSemaphore&) = delete;

    void Signal(int32_t n = 1);
    void WaitForSignal();
    int32_t GetCount() const { return m_Count.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_Count;
    int32_t m_Cap;
    Semaphore m_Semaphore;
};

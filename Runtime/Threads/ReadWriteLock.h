// A reader/writer lock on one 64-bit state word and two semaphores.  The
// word packs three 21-bit counters: active readers (bits 0-20), waiting
// readers (21-41) and writers, the active one plus those waiting (42-62).
// Readers that arrive while a writer is counted wait and are admitted in one
// batch by the write unlock, ahead of further writers; a writer waits for
// the active readers to drain.
#pragma once
#include <atomic>
#include <cstdint>

#include "Runtime/Threads/Semaphore.h"

class ReadWriteLock
{
public:
    static constexpr uint64_t kCounterBits = 21;
    static constexpr uint64_t kCounterMask = (uint64_t(1) << kCounterBits) - 1;
    static constexpr uint64_t kWaitingReaderShift = kCounterBits;
    static constexpr uint64_t kWriterShift = 2 * kCounterBits;

    ReadWriteLock() = default;
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // The three counters as they are now (for tests and reports).
    uint64_t GetState() const { return m_State.load(std::memory_order_seq_cst); }
    static uint32_t ActiveReaders(uint64_t state) { return static_cast<uint32_t>(state & kCounterMask); }
    static uint32_t WaitingReaders(uint64_t state) { return static_cast<uint32_t>((state >> kWaitingReaderShift) & kCounterMask); }
    static uint32_t Writers(uint64_t state) { return static_cast<uint32_t>((state >> kWriterShift) & kCounterMask); }

    class AutoReadLock
    {
    public:
        explicit AutoReadLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoReadLock() { m_Lock.ReadUnlock(); }
        AutoReadLock(const AutoReadLock&) = delete;
        AutoReadLock& operator=(const AutoReadLock&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

    class AutoWriteLock
    {
    public:
        explicit AutoWriteLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWriteLock() { m_Lock.WriteUnlock(); }
        AutoWriteLock(const AutoWriteLock&) = delete;
        AutoWriteLock& operator=(const AutoWriteLock&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

private:
    std::atomic<uint64_t> m_State{0};
    Semaphore m_ReaderSemaphore;
    Semaphore m_WriterSemaphore;
};

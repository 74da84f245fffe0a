/*
 * Moves callers between the three counters with atomic updates of one word, and uses the
 * semaphores only to sleep and wake. A thread that must wait is counted first, and the unlocking
 * thread sends one signal per thread it admits, so a signal sent before the wait begins is kept by
 * the semaphore.
 */
#include "Runtime/Threads/ReadWriteLock.h"

namespace
{
constexpr uint64_t kReadWriteLockOneReader = 1;
constexpr uint64_t kReadWriteLockOneWaitingReader = uint64_t(1) << ReadWriteLock::kWaitingReaderShift;
constexpr uint64_t kReadWriteLockOneWriter = uint64_t(1) << ReadWriteLock::kWriterShift;
}

void ReadWriteLock::ReadLock()
{
    uint64_t state = m_State.load(std::memory_order_seq_cst);
    for (;;)
    {
        const bool writerCounted = Writers(state) != 0;
        const uint64_t next = state + (writerCounted ? kReadWriteLockOneWaitingReader : kReadWriteLockOneReader);
        // A failed exchange reloads state, so the choice between active and waiting is made
        // afresh.
        if (m_State.compare_exchange_weak(state, next, std::memory_order_seq_cst))
        {
            // The write unlock moved this reader to the active ones before
            // signalling.
            if (writerCounted)
                m_ReaderSemaphore.WaitForSignal();
            return;
        }
    }
}

void ReadWriteLock::ReadUnlock()
{
    uint64_t state = m_State.load(std::memory_order_seq_cst);
    for (;;)
    {
        const uint64_t next = state - kReadWriteLockOneReader;
        if (m_State.compare_exchange_weak(state, next, std::memory_order_seq_cst))
        {
            // state is the value before the decrement, so 1 means this was the last active reader,
            // which hands the lock to one writer.
            if (ActiveReaders(state) == 1 && Writers(state) != 0)
                m_WriterSemaphore.Signal();
            return;
        }
    }
}

void ReadWriteLock::WriteLock()
{
    const uint64_t before = m_State.fetch_add(kReadWriteLockOneWriter, std::memory_order_seq_cst);
    // The writer is already counted here, so later readers queue behind it even while it waits.
    if (ActiveReaders(before) != 0 || Writers(before) != 0)
        m_WriterSemaphore.WaitForSignal();
}

void ReadWriteLock::WriteUnlock()
{
    uint64_t state = m_State.load(std::memory_order_seq_cst);
    uint32_t admitted = 0;
    for (;;)
    {
        uint64_t next = state - kReadWriteLockOneWriter;
        admitted = WaitingReaders(state);
        if (admitted != 0)
        {
            // Turns waiting readers into active ones in the same step that removes the writer.
            // With 3 waiting readers and 2 writers, the counters go from 0, 3, 2 to 3, 0, 1; the
            // last of those readers then wakes the remaining writer.
            next &= ~(kCounterMask << kWaitingReaderShift);
            next += admitted;
        }
        if (m_State.compare_exchange_weak(state, next, std::memory_order_seq_cst))
            break;
    }
    if (admitted != 0)
    {
        for (uint32_t i = 0; i < admitted; ++i)
            m_ReaderSemaphore.Signal();
    }
    else if (Writers(state) > 1)
    {
        m_WriterSemaphore.Signal();
    }
}

// A reader/writer spin lock in one 64-bit word: 0 free, the writer marker
// while a writer holds it, otherwise the number of readers.  Held only for a
// handful of instructions (allocator statistics), so spinning beats sleeping.
#pragma once
#include <atomic>
#include <cstdint>

#include <sched.h>

class ReadWriteSpinLock
{
public:
    static constexpr uint64_t kWriterMarker = 0xFFFFFFF1u;

    constexpr ReadWriteSpinLock() = default;
    ReadWriteSpinLock(const ReadWriteSpinLock&) = delete;
    ReadWriteSpinLock& operator=(const ReadWriteSpinLock&) = delete;

    void ReadLock()
    {
        uint64_t expected = 0;
        int rounds = 0;
        for (;;)
        {
            if (expected == kWriterMarker)
            {
                if (++rounds >= 100)
                {
                    rounds = 0;
                    sched_yield();
                }
                expected = 0;
            }
            if (m_Counter.compare_exchange_weak(expected, expected + 1, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        }
    }
    void ReadUnlock() { m_Counter.fetch_sub(1, std::memory_order_release); }

    void WriteLock()
    {
        int failures = 0;
        for (;;)
        {
            uint64_t expected = 0;
            if (m_Counter.compare_exchange_weak(expected, kWriterMarker, std::memory_order_acquire, std::memory_order_relaxed))
                return;
            if (++failures >= 100)
            {
                failures = 0;
                sched_yield();
            }
        }
    }
    void WriteUnlock() { m_Counter.store(0, std::memory_order_release); }

    uint64_t RawValue() const { return m_Counter.load(std::memory_order_relaxed); }

    // Held for a scope.
    struct ReadScope
    {
        explicit ReadScope(ReadWriteSpinLock& l) : lock(l) { lock.ReadLock(); }
        ~ReadScope() { lock.ReadUnlock(); }
        ReadWriteSpinLock& lock;
    };
    struct WriteScope
    {
        explicit WriteScope(ReadWriteSpinLock& l) : lock(l) { lock.WriteLock(); }
        ~WriteScope() { lock.WriteUnlock(); }
        ReadWriteSpinLock& lock;
    };

private:
    std::atomic<uint64_t> m_Counter{0};
};

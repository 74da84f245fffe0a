// Readers share, one writer excludes; both spin and yield every 100 rounds.
#pragma once
#include <atomic>
#include <cstdint>

class ReadWriteSpinLock
{
public:
    static constexpr uint64_t kWriterMarker = 0xFFFFFFF1u;

    void ReadLock();
    void ReadUnlock() { m_Counter.fetch_sub(1, std::memory_order_release); }
    void WriteLock();
    void WriteUnlock() { m_Counter.store(0, std::memory_order_release); }

private:
    std::atomic<uint64_t> m_Counter { 0 };
};

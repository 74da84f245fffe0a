// The interface every allocator behind a memory label implements, with the
// statistics they share.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/ReadWriteSpinLock.h"

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, int alignment) = 0;
    virtual void* Reallocate(void* p, size_t size, int alignment) = 0;
    virtual void Deallocate(void* p) = 0;
    // Frees the block when this allocator owns it; false leaves it alone.
    virtual bool TryDeallocate(void* p);
    // Exact membership: true only for live blocks this allocator handed out.
    virtual bool Contains(const void* p) const = 0;
    virtual size_t GetPtrSize(const void* p) const = 0;
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }
    virtual uint64_t GetAllocatedMemorySize() const { return m_UsedBytes.load(std::memory_order_relaxed); }
    virtual uint64_t GetReservedMemorySize() const { return m_ReservedBytes.load(std::memory_order_relaxed); }
    virtual uint64_t GetPeakAllocatedMemorySize() const { return m_PeakUsedBytes.load(std::memory_order_relaxed); }
    virtual uint64_t GetAllocatorOverheadSize() const { return m_OverheadBytes.load(std::memory_order_relaxed); }
    virtual int32_t GetNumberOfAllocations() const { return m_AllocationCount.load(std::memory_order_relaxed); }
    virtual void ReservedHookA() {}
    virtual void ReservedHookB() {}
    virtual void ThreadInitialize(BaseAllocator* allocator) { (void)allocator; }
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool cleanup) { (void)cleanup; }
    virtual void ReservedHookC(void* argument) { (void)argument; }
    virtual uint64_t ReservedQueryZero() const { return 0; }
    virtual bool ReservedQueryOne() const { return true; }

    const char* GetName() const { return m_Name; }
    int32_t GetAllocatorIdentifier() const { return m_Identifier; }

protected:
    // All counters change together under the statistics lock; readers read
    // them without it.  Deltas are signed so one call can add and remove.
    void UpdateStatistics(int64_t used, int64_t overhead, int64_t reserved, int32_t count)
    {
        m_StatisticsLock.WriteLock();
        ApplyStatisticsLocked(used, overhead, reserved, count);
        m_StatisticsLock.WriteUnlock();
    }
    void ApplyStatisticsLocked(int64_t used, int64_t overhead, int64_t reserved, int32_t count)
    {
        const uint64_t newUsed = m_UsedBytes.load(std::memory_order_relaxed) + static_cast<uint64_t>(used);
        m_UsedBytes.store(newUsed, std::memory_order_relaxed);
        if (newUsed > m_PeakUsedBytes.load(std::memory_order_relaxed))
            m_PeakUsedBytes.store(newUsed, std::memory_order_relaxed);
        m_OverheadBytes.store(m_OverheadBytes.load(std::memory_order_relaxed) + static_cast<uint64_t>(overhead), std::memory_order_relaxed);
        m_ReservedBytes.store(m_ReservedBytes.load(std::memory_order_relaxed) + static_cast<uint64_t>(reserved), std::memory_order_relaxed);
        m_AllocationCount.store(m_AllocationCount.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
    }
    ReadWriteSpinLock& StatisticsLock() { return m_StatisticsLock; }

private:
    const char* m_Name;
    int32_t m_Identifier;
    alignas(64) ReadWriteSpinLock m_StatisticsLock;
    alignas(64) std::atomic<int32_t> m_AllocationCount{0};
    std::atomic<uint64_t> m_UsedBytes{0};
    std::atomic<uint64_t> m_ReservedBytes{0};
    std::atomic<uint64_t> m_PeakUsedBytes{0};
    std::atomic<uint64_t> m_OverheadBytes{0};
};

// ((a - 1) | 15) + 1: the next multiple of 16 at or above a, never below 16.
constexpr size_t AlignTo16Multiple(size_t a) { return a == 0 ? 16 : (((a - 1) | 15) + 1); }

// The interface every allocator behind a memory label implements, with the
// statistics they share.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/ReadWriteSpinLock.h"

namespace memory_detail
{
constexpr int kStatisticsSlots = 64;

// One thread's share of every slotted allocator's counters.  Only the owning
// thread writes a block; readers on any thread load the fields.  Blocks are
// never freed, so the contribution of a thread that ended stays counted.
struct ThreadStatistics
{
    // One allocator's counters share a cache line.
    struct Counters
    {
        std::atomic<int64_t> used, overhead, reserved, count;
    };
    Counters slots[kStatisticsSlots];
    ThreadStatistics* next;
};

// Initial-exec: the engine links this library into its executables, and the
// allocation fast path reads the pointer on every call.
extern constinit thread_local ThreadStatistics* t_ThreadStatistics __attribute__((tls_model("initial-exec")));
ThreadStatistics* RegisterThreadStatistics();

inline void Bump(std::atomic<int64_t>& field, int64_t delta)
{
    field.store(field.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}
}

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
    // Membership without guessing: heap-backed allocators answer from a
    // registry of the blocks they handed out; block-based ones (stacks, job
    // blocks) for any address inside their own blocks.  Never reads memory
    // the allocator does not own.
    virtual bool Contains(const void* p) const = 0;
    virtual size_t GetPtrSize(const void* p) const = 0;
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }
    virtual uint64_t GetAllocatedMemorySize() const;
    virtual uint64_t GetReservedMemorySize() const;
    // With per-thread counters the peak is the largest total seen when the
    // statistics were read (the memory manager reads them every frame).
    virtual uint64_t GetPeakAllocatedMemorySize() const;
    virtual uint64_t GetAllocatorOverheadSize() const;
    virtual int32_t GetNumberOfAllocations() const;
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
    // All counters of one change move together.  Allocators whose counters
    // live in per-thread slots (the common case) update them with plain
    // stores on the calling thread, so the hot paths take no lock and no
    // atomic read-modify-write; readers add the threads' slots up.  Past
    // the slot limit the counters are changed under the statistics lock.
    void UpdateStatistics(int64_t used, int64_t overhead, int64_t reserved, int32_t count)
    {
        using namespace memory_detail;
        if (__builtin_expect(m_StatisticsSlot >= 0, 1))
        {
            ThreadStatistics* t = t_ThreadStatistics;
            if (__builtin_expect(t != nullptr, 1) || (t = RegisterThreadStatistics()) != nullptr)
            {
                ThreadStatistics::Counters& c = t->slots[m_StatisticsSlot];
                Bump(c.used, used);
                Bump(c.overhead, overhead);
                Bump(c.reserved, reserved);
                Bump(c.count, count);
                return;
            }
        }
        UpdateStatisticsLocked(used, overhead, reserved, count);
    }
    void UpdateStatisticsLocked(int64_t used, int64_t overhead, int64_t reserved, int32_t count);
    // For allocators whose every block costs the same fixed overhead and
    // reserves exactly its size plus that overhead: blocks then change one
    // per-thread word, used bytes + count x 2^kBlockCountShift, and the
    // readers derive the rest.  The sum over the threads decodes exactly
    // while the used bytes stay within +-64 GiB and the count within +-2^26
    // (67 million blocks), far beyond what one process's heap holds.
    static constexpr int kBlockCountShift = 37;
    void DeriveBlockStatistics(int64_t overheadPerBlock) { m_OverheadPerBlock = overheadPerBlock; }
    void UpdateBlockStatistics(int64_t used, int32_t count)
    {
        using namespace memory_detail;
        if (__builtin_expect(m_StatisticsSlot >= 0, 1))
        {
            ThreadStatistics* t = t_ThreadStatistics;
            if (__builtin_expect(t != nullptr, 1) || (t = RegisterThreadStatistics()) != nullptr)
            {
                Bump(t->slots[m_StatisticsSlot].used, static_cast<int64_t>(static_cast<uint64_t>(used) + (static_cast<uint64_t>(static_cast<int64_t>(count)) << kBlockCountShift)));
                return;
            }
        }
        UpdateStatisticsLocked(used, 0, 0, count);
    }
    ReadWriteSpinLock& StatisticsLock() { return m_StatisticsLock; }

private:
    struct Totals
    {
        int64_t used, overhead, reserved, count;
    };
    Totals ReadTotals() const;
    void NotePeak(uint64_t used) const;

    const char* m_Name;
    // Negative: blocks report their overhead and reservation themselves.
    int64_t m_OverheadPerBlock = -1;
    int32_t m_Identifier;
    int32_t m_StatisticsSlot;
    alignas(64) ReadWriteSpinLock m_StatisticsLock;
    alignas(64) std::atomic<int32_t> m_AllocationCount{0};
    std::atomic<uint64_t> m_UsedBytes{0};
    std::atomic<uint64_t> m_ReservedBytes{0};
    mutable std::atomic<uint64_t> m_PeakUsedBytes{0};
    std::atomic<uint64_t> m_OverheadBytes{0};
};

// ((a - 1) | 15) + 1: the next multiple of 16 at or above a, never below 16.
constexpr size_t AlignTo16Multiple(size_t a) { return a == 0 ? 16 : (((a - 1) | 15) + 1); }

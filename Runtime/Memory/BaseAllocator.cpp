/*
 * Counts memory for allocators, without a lock on the usual path. A constructor claims one of 64
 * slots, and a thread that changes a slotted counter gets a block with its share for every slot,
 * linked into a global list that only grows. Reads go through ReadTotals, which adds those shares
 * to the allocator's own locked counters and raises the peak. Totals taken while other threads
 * allocate are only momentary.
 */
#include "Runtime/Memory/BaseAllocator.h"

#include <cstdlib>

using memory_detail::ThreadStatistics;

namespace
{
// Allocator ids come from one process-wide counter; the first allocator gets 17.
constinit std::atomic<int32_t> g_NextAllocatorIdentifier{16};

constinit std::atomic<ThreadStatistics*> g_ThreadStatistics{nullptr};
constinit std::atomic<uint64_t> g_UsedSlots{0};
}

namespace memory_detail
{
constinit thread_local ThreadStatistics* t_ThreadStatistics __attribute__((tls_model("initial-exec"))) = nullptr;

// The system heap, not the memory manager: statistics are kept for it.
ThreadStatistics* RegisterThreadStatistics()
{
    // Zeroed memory makes every counter start at 0. On failure the caller counts the change in the
    // locked counters instead, and the thread's next change tries again.
    auto* block = static_cast<ThreadStatistics*>(calloc(1, sizeof(ThreadStatistics)));
    if (block == nullptr)
        return nullptr;
    // A failed exchange reloads head, so next is set again on each try. The release order
    // publishes next and the zeroed counters to readers that load the list with acquire.
    ThreadStatistics* head = g_ThreadStatistics.load(std::memory_order_relaxed);
    do
        block->next = head;
    while (!g_ThreadStatistics.compare_exchange_weak(head, block, std::memory_order_release, std::memory_order_relaxed));
    t_ThreadStatistics = block;
    return block;
}
}

namespace
{
using memory_detail::kStatisticsSlots;

template<class F>
void ForEachThread(F f)
{
    for (ThreadStatistics* t = g_ThreadStatistics.load(std::memory_order_acquire); t != nullptr; t = t->next)
        f(*t);
}

int TakeStatisticsSlot()
{
    uint64_t used = g_UsedSlots.load(std::memory_order_relaxed);
    for (;;)
    {
        // With all 64 slots taken, the allocator uses the locked counters for its whole life.
        if (used == ~uint64_t(0))
            return -1;
        // The lowest clear bit is taken: with used = 0b1011 the slot is 2. If another thread
        // changes the mask first, the exchange reloads it and the search repeats.
        const int slot = __builtin_ctzll(~used);
        if (g_UsedSlots.compare_exchange_weak(used, used | (uint64_t(1) << slot), std::memory_order_acq_rel))
        {
            // Whatever a previous owner of the slot left behind is cleared.
            ForEachThread([slot](ThreadStatistics& t) {
                ThreadStatistics::Counters& c = t.slots[slot];
                c.used.store(0, std::memory_order_relaxed);
                c.overhead.store(0, std::memory_order_relaxed);
                c.reserved.store(0, std::memory_order_relaxed);
                c.count.store(0, std::memory_order_relaxed);
            });
            return slot;
        }
    }
}

}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name)
    , m_Identifier(g_NextAllocatorIdentifier.fetch_add(1, std::memory_order_relaxed) + 1)
    , m_StatisticsSlot(TakeStatisticsSlot())
{
}

BaseAllocator::~BaseAllocator()
{
    // Only the bit is given back; the counts stay in the thread blocks until the slot's next owner
    // clears them.
    if (m_StatisticsSlot >= 0)
        g_UsedSlots.fetch_and(~(uint64_t(1) << m_StatisticsSlot), std::memory_order_acq_rel);
}

bool BaseAllocator::TryDeallocate(void* p)
{
    if (!Contains(p))
        return false;
    Deallocate(p);
    return true;
}

void BaseAllocator::UpdateStatisticsLocked(int64_t used, int64_t overhead, int64_t reserved, int32_t count)
{
    m_StatisticsLock.WriteLock();
    // Negative deltas wrap modulo 2^64, so adding them subtracts. Separate loads and stores are
    // enough for the running counters because the lock keeps other writers out.
    const uint64_t newUsed = m_UsedBytes.load(std::memory_order_relaxed) + static_cast<uint64_t>(used);
    m_UsedBytes.store(newUsed, std::memory_order_relaxed);
    if (newUsed > m_PeakUsedBytes.load(std::memory_order_relaxed))
        m_PeakUsedBytes.store(newUsed, std::memory_order_relaxed);
    m_OverheadBytes.store(m_OverheadBytes.load(std::memory_order_relaxed) + static_cast<uint64_t>(overhead), std::memory_order_relaxed);
    m_ReservedBytes.store(m_ReservedBytes.load(std::memory_order_relaxed) + static_cast<uint64_t>(reserved), std::memory_order_relaxed);
    m_AllocationCount.store(m_AllocationCount.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
    m_StatisticsLock.WriteUnlock();
}

BaseAllocator::Totals BaseAllocator::ReadTotals() const
{
    Totals totals{static_cast<int64_t>(m_UsedBytes.load(std::memory_order_relaxed)), static_cast<int64_t>(m_OverheadBytes.load(std::memory_order_relaxed)),
                  static_cast<int64_t>(m_ReservedBytes.load(std::memory_order_relaxed)), m_AllocationCount.load(std::memory_order_relaxed)};
    if (m_StatisticsSlot >= 0)
    {
        const int s = m_StatisticsSlot;
        // Summed modulo 2^64: the per-thread words of block statistics are
        // packed and individually may be negative.
        uint64_t used = 0;
        ForEachThread([&](const ThreadStatistics& t) {
            const ThreadStatistics::Counters& c = t.slots[s];
            used += static_cast<uint64_t>(c.used.load(std::memory_order_relaxed));
            totals.overhead += c.overhead.load(std::memory_order_relaxed);
            totals.reserved += c.reserved.load(std::memory_order_relaxed);
            totals.count += c.count.load(std::memory_order_relaxed);
        });
        if (m_OverheadPerBlock >= 0)
        {
            // The low bits are the used bytes, signed (a free seen before
            // the allocation it undoes makes them briefly negative).
            constexpr int kSpare = 64 - kBlockCountShift;
            // Shifting up and back sign-extends the low 37 bits. One block counted with -16 bytes
            // gives the word 2^37 - 16, which decodes to -16.
            const int64_t usedBytes = static_cast<int64_t>(used << kSpare) >> kSpare;
            totals.used += usedBytes;
            // Taking the signed bytes out first undoes their borrow: 2^37 - 16 + 16 shifts down to
            // a count of 1, where a bare shift would give 0.
            totals.count += static_cast<int64_t>(used - static_cast<uint64_t>(usedBytes)) >> kBlockCountShift;
        }
        else
            totals.used += static_cast<int64_t>(used);
    }
    if (m_OverheadPerBlock >= 0)
    {
        totals.overhead += totals.count * m_OverheadPerBlock;
        totals.reserved += totals.used + totals.count * m_OverheadPerBlock;
    }
    NotePeak(totals.used > 0 ? static_cast<uint64_t>(totals.used) : 0);
    return totals;
}

void BaseAllocator::NotePeak(uint64_t used) const
{
    uint64_t peak = m_PeakUsedBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this value is stored or another thread
    // has stored one at least as large.
    while (used > peak && !m_PeakUsedBytes.compare_exchange_weak(peak, used, std::memory_order_relaxed))
    {
    }
}

uint64_t BaseAllocator::GetAllocatedMemorySize() const
{
    const Totals t = ReadTotals();
    // A sum taken in the middle of updates can be negative; cast unchecked, it would become a huge
    // size.
    return t.used > 0 ? static_cast<uint64_t>(t.used) : 0;
}

uint64_t BaseAllocator::GetReservedMemorySize() const
{
    const Totals t = ReadTotals();
    return t.reserved > 0 ? static_cast<uint64_t>(t.reserved) : 0;
}

uint64_t BaseAllocator::GetPeakAllocatedMemorySize() const
{
    // Called for its effect on the peak; the totals themselves are not needed.
    ReadTotals();
    return m_PeakUsedBytes.load(std::memory_order_relaxed);
}

uint64_t BaseAllocator::GetAllocatorOverheadSize() const
{
    const Totals t = ReadTotals();
    return t.overhead > 0 ? static_cast<uint64_t>(t.overhead) : 0;
}

int32_t BaseAllocator::GetNumberOfAllocations() const
{
    return static_cast<int32_t>(ReadTotals().count);
}

/*
 * Finds, and on request builds, the byte that marks a block start, by walking a top table, a
 * middle table and a leaf. Tables are mapped on first need and published by compare-exchange, so
 * threads can build the tree together without a lock. A published table stays mapped until the
 * destructor, which lets the header's cached lookup follow a remembered leaf pointer; each
 * successful walk refreshes that cache. Destruction requires that all other use has ended.
 */
#include "Runtime/Memory/AddressRegistry.h"

#include <sys/mman.h>

struct AddressRegistry::Leaf
{
    // A leaf spans 65536 units of 16 bytes, which is 1 MiB of addresses.
    std::atomic<uint8_t> marks[size_t(1) << kLeafBits];
};

struct AddressRegistry::Middle
{
    std::atomic<Leaf*> leaves[size_t(1) << kMiddleBits];
};

namespace
{
// Tables come straight from the kernel: zero-filled, never from the heap the
// registry describes.
void* MapZeroed(size_t bytes)
{
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// Installs a freshly mapped table into an empty slot, or adopts the one a
// racing thread installed first.
template<class T>
T* GetOrCreate(std::atomic<T*>& slot, bool create, std::atomic<uint64_t>& tableBytes, uint64_t* mappedBytes)
{
    T* table = slot.load(std::memory_order_acquire);
    if (table != nullptr || !create)
        return table;
    T* fresh = static_cast<T*>(MapZeroed(sizeof(T)));
    if (fresh == nullptr)
        return nullptr;
    // On failure the exchange loads the winner's pointer into table, so the loser unmaps its own
    // copy and returns the shared one.
    if (slot.compare_exchange_strong(table, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
    {
        tableBytes.fetch_add(sizeof(T), std::memory_order_relaxed);
        if (mappedBytes != nullptr)
            *mappedBytes += sizeof(T);
        return fresh;
    }
    munmap(fresh, sizeof(T));
    return table;
}
}

AddressRegistry::~AddressRegistry()
{
    std::atomic<Middle*>* top = m_Top.load(std::memory_order_acquire);
    if (top == nullptr)
        return;
    for (size_t t = 0; t < (size_t(1) << kTopBits); ++t)
    {
        Middle* middle = top[t].load(std::memory_order_relaxed);
        if (middle == nullptr)
            continue;
        for (size_t m = 0; m < (size_t(1) << kMiddleBits); ++m)
            if (Leaf* leaf = middle->leaves[m].load(std::memory_order_relaxed))
                munmap(leaf, sizeof(Leaf));
        munmap(middle, sizeof(Middle));
    }
    munmap(top, sizeof(std::atomic<Middle*>) << kTopBits);
}

std::atomic<uint8_t>* AddressRegistry::MarkFor(const void* p, bool create, uint64_t* mappedBytes) const
{
    const uint64_t address = reinterpret_cast<uintptr_t>(p);
    if (address == 0 || (address >> kAddressBits) != 0 || (address & ((1u << kUnitShift) - 1)) != 0)
        return nullptr;
    // For example, 0x12345670 is unit 0x1234567, so leafIndex is 0x4567, region and middleIndex
    // are 0x123 and topIndex is 0.
    const uint64_t unit = address >> kUnitShift;
    const uint64_t leafIndex = unit & ((uint64_t(1) << kLeafBits) - 1);
    const uint64_t region = unit >> kLeafBits;
    const uint64_t middleIndex = region & ((uint64_t(1) << kMiddleBits) - 1);
    const uint64_t topIndex = region >> kMiddleBits;

    std::atomic<Middle*>* top = m_Top.load(std::memory_order_acquire);
    if (top == nullptr)
    {
        if (!create)
            return nullptr;
        const size_t bytes = sizeof(std::atomic<Middle*>) << kTopBits;
        auto* fresh = static_cast<std::atomic<Middle*>*>(MapZeroed(bytes));
        if (fresh == nullptr)
            return nullptr;
        if (m_Top.compare_exchange_strong(top, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
        {
            top = fresh;
            m_TableBytes.fetch_add(bytes, std::memory_order_relaxed);
            if (mappedBytes != nullptr)
                *mappedBytes += bytes;
        }
        else
            munmap(fresh, bytes);
    }
    Middle* middle = GetOrCreate(top[topIndex], create, m_TableBytes, mappedBytes);
    if (middle == nullptr)
        return nullptr;
    Leaf* leaf = GetOrCreate(middle->leaves[middleIndex], create, m_TableBytes, mappedBytes);
    if (leaf == nullptr)
        return nullptr;
    static_assert(kRegionBits + (kAddressBits - 12) <= 64, "leaf pointer and region fit one word");
    // The leaf is page aligned, so its low 12 bits can be dropped; 35 bits of address and 27 of
    // region use 62 of the 64.
    const uint64_t packed = ((reinterpret_cast<uintptr_t>(leaf) >> 12) << kRegionBits) | region;
    const uint64_t recent = m_RecentLeaves[0].load(std::memory_order_acquire);
    if (recent != packed)
    {
        // Racing threads may lose or duplicate an entry here, which costs only a slower lookup, as
        // each word carries its own leaf and region.
        m_RecentLeaves[1].store(recent, std::memory_order_release);
        m_RecentLeaves[0].store(packed, std::memory_order_release);
    }
    return &leaf->marks[leafIndex];
}


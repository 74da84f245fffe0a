// Exact block membership for heap-backed allocators: one bit per 8-byte unit
// of the 47-bit user address space, in a three-level tree of tables mapped on
// demand.  Set, test and clear are single atomic operations, so membership
// checks take no lock and never touch memory the owner did not hand out.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

class AddressRegistry
{
public:
    static constexpr int kAddressBits = 47;

    constexpr AddressRegistry() = default;
    ~AddressRegistry();
    AddressRegistry(const AddressRegistry&) = delete;
    AddressRegistry& operator=(const AddressRegistry&) = delete;

    // Marks p as a live block start.  Returns false (and marks nothing) when
    // p lies outside the covered address space or a table could not be
    // mapped.  *mappedBytes grows by the bytes of tables mapped for it.
    bool Add(const void* p, uint64_t* mappedBytes);
    // Clears the mark; answers whether it was set (the one owner check of a free).
    bool Remove(const void* p);
    bool Contains(const void* p) const;
    // Bytes of all tables mapped so far.
    uint64_t TableBytes() const { return m_TableBytes.load(std::memory_order_relaxed); }

private:
    struct Leaf;
    struct Middle;
    static constexpr int kUnitShift = 3;
    static constexpr int kLeafBits = 15;
    static constexpr int kMiddleBits = 12;
    static constexpr int kTopBits = kAddressBits - kUnitShift - kLeafBits - kMiddleBits;

    std::atomic<uint64_t>* WordFor(const void* p, bool create, uint64_t* bit, uint64_t* mappedBytes) const;

    mutable std::atomic<std::atomic<Middle*>*> m_Top{nullptr};
    mutable std::atomic<uint64_t> m_TableBytes{0};
};

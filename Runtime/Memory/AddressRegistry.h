// Exact block membership for heap-backed allocators: one byte per 16-byte
// unit of the 47-bit user address space, in a three-level tree of tables
// mapped on demand.  A unit can start at most one live block, so marking and
// clearing are plain atomic stores (no lock, no read-modify-write), and
// membership checks never touch memory the owner did not hand out.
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
    // p is not 16-byte aligned, lies outside the covered address space or a
    // table could not be mapped.  *mappedBytes grows by the bytes of tables
    // mapped for it.
    bool Add(const void* p, uint64_t* mappedBytes)
    {
        std::atomic<uint8_t>* mark = nullptr;
        if (!CachedMark(p, &mark) && (mark = MarkFor(p, true, mappedBytes)) == nullptr)
            return false;
        mark->store(1, std::memory_order_release);
        return true;
    }
    // Add for the common case of p in the region of the last leaf looked
    // up; false means nothing was marked and Add must be asked.
    bool AddCached(const void* p)
    {
        std::atomic<uint8_t>* mark = nullptr;
        if (!CachedMark(p, &mark))
            return false;
        mark->store(1, std::memory_order_release);
        return true;
    }
    // AddCached for a p the caller knows to be 16-byte aligned.
    bool AddCachedAligned(const void* p)
    {
        std::atomic<uint8_t>* mark = nullptr;
        if (!CachedMark<false>(p, &mark))
            return false;
        mark->store(1, std::memory_order_release);
        return true;
    }
    // Clears the mark; answers whether it was set (the one owner check of a free).
    bool Remove(const void* p)
    {
        std::atomic<uint8_t>* mark = nullptr;
        if (!CachedMark(p, &mark) && (mark = MarkFor(p, false, nullptr)) == nullptr)
            return false;
        if (mark->load(std::memory_order_acquire) == 0)
            return false;
        mark->store(0, std::memory_order_release);
        return true;
    }
    bool Contains(const void* p) const
    {
        std::atomic<uint8_t>* mark = nullptr;
        if (!CachedMark(p, &mark) && (mark = MarkFor(p, false, nullptr)) == nullptr)
            return false;
        return mark->load(std::memory_order_acquire) != 0;
    }
    // Bytes of all tables mapped so far.
    uint64_t TableBytes() const { return m_TableBytes.load(std::memory_order_relaxed); }

private:
    struct Leaf;
    struct Middle;
    static constexpr int kUnitShift = 4;
    static constexpr int kLeafBits = 16;
    static constexpr int kMiddleBits = 12;
    static constexpr int kTopBits = kAddressBits - kUnitShift - kLeafBits - kMiddleBits;

    static constexpr int kRegionBits = kAddressBits - kUnitShift - kLeafBits;

    static constexpr uint64_t kRegionMask = (uint64_t(1) << kRegionBits) - 1;

    // The mark of p when p lies in the region of one of the two leaves
    // looked up last (a heap often spans a region boundary).
    template<bool kCheckAlignment = true>
    bool CachedMark(const void* p, std::atomic<uint8_t>** mark) const
    {
        const uint64_t address = reinterpret_cast<uintptr_t>(p);
        const uint64_t region = address >> (kUnitShift + kLeafBits);
        // Region 0 (the lowest megabyte, never heap) is left to MarkFor, so
        // an empty cache word (region 0) can never match.
        if ((kCheckAlignment && (address & ((1u << kUnitShift) - 1)) != 0) || region == 0)
            return false;
        uint64_t cached = m_RecentLeaves[0].load(std::memory_order_acquire);
        if ((cached & kRegionMask) != region)
        {
            cached = m_RecentLeaves[1].load(std::memory_order_acquire);
            if ((cached & kRegionMask) != region)
                return false;
        }
        auto* marks = reinterpret_cast<std::atomic<uint8_t>*>((cached >> kRegionBits) << 12);
        *mark = &marks[(address >> kUnitShift) & ((uint64_t(1) << kLeafBits) - 1)];
        return true;
    }
    std::atomic<uint8_t>* MarkFor(const void* p, bool create, uint64_t* mappedBytes) const;

    mutable std::atomic<std::atomic<Middle*>*> m_Top{nullptr};
    // The two leaves looked up last, most recent first, each packed with its
    // region number into one word (leaves are page aligned) so that a reader
    // never pairs one leaf with another's region.
    mutable std::atomic<uint64_t> m_RecentLeaves[2] = {};
    mutable std::atomic<uint64_t> m_TableBytes{0};
};

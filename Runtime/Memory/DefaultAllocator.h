// The default allocator behind most labels: system heap blocks with a small
// header in front of the user's bytes and an exact registry of the blocks it
// handed out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Memory/AddressRegistry.h"
#include "Runtime/Memory/AsanPoison.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/LowLevelAllocator.h"

namespace default_allocator_detail
{
// Block layout: [padding (0xAB) | padding length x 2 + 1 (32 bits)] [size x 2 | has-padding (64 bits)] [user bytes]
inline size_t PaddingFor(uintptr_t blockStart, size_t alignment)
{
    if ((alignment & (alignment - 1)) == 0)
        return (0 - (blockStart + 8)) & (alignment - 1);
    return (alignment - ((blockStart + 8) % alignment)) % alignment;
}

// Bytes to ask the heap for so that the header and the aligned user bytes
// fit whatever the heap's own alignment.  When the heap aligns to 16, as
// the C library does for every block here, the padding before a 16-multiple
// alignment is at most alignment - 8, so the request is size + alignment.
inline bool BlockRequest(size_t size, size_t alignment, size_t* total)
{
    constexpr size_t kSlack = alignof(std::max_align_t) % 16 == 0 ? 0 : 7;
    return !__builtin_add_overflow(size, alignment + kSlack, total);
}

inline void WriteHeader(uint8_t* block, size_t padding, size_t size)
{
    uint8_t* p = block + padding + 8;
    if (padding == 8)
    {
        // The common case (16-byte alignment from a 16-aligned heap block):
        // fill and padding word in one store.
        const uint64_t head = 0xABABABABu | (uint64_t(8 * 2 + 1) << 32);
        memcpy(block, &head, sizeof(head));
        PoisonMemory(block, 4);
    }
    else if (padding != 0)
    {
        if (padding >= 5)
            memset(block, 0xAB, padding - 4);
        const uint32_t word = static_cast<uint32_t>(padding * 2 + 1);
        memcpy(p - 12, &word, sizeof(word));
        // The fill is never read again; touching it is a bug in the caller.
        if (padding > 4)
            PoisonMemory(block, padding - 4);
    }
    const uint64_t sizeWord = (static_cast<uint64_t>(size) << 1) | (padding != 0 ? 1u : 0u);
    memcpy(p - 8, &sizeWord, sizeof(sizeWord));
}

inline uint64_t SizeWord(const void* p)
{
    uint64_t word;
    memcpy(&word, static_cast<const uint8_t*>(p) - 8, sizeof(word));
    return word;
}

inline size_t PaddingOf(const void* p)
{
    if ((SizeWord(p) & 1) == 0)
        return 0;
    uint32_t word;
    memcpy(&word, static_cast<const uint8_t*>(p) - 12, sizeof(word));
    return word >> 1;
}

inline uint8_t* BlockStart(void* p, size_t padding)
{
    uint8_t* block = static_cast<uint8_t*>(p) - 8 - padding;
    UnpoisonMemory(block, padding);
    return block;
}
}

template<class LLAlloc>
class ZeruzDefaultAllocator final : public BaseAllocator
{
public:
    explicit ZeruzDefaultAllocator(const char* name);

    void* Allocate(size_t size, int alignment) override { return AllocateBlock(size, AlignTo16Multiple(static_cast<size_t>(alignment))); }
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override { return TryDeallocateBlock(p); }
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    // The bodies of Allocate and TryDeallocate, visible to the memory
    // manager's entry points so that the default label needs no virtual
    // call.  alignment is a multiple of 16.
    void* AllocateBlock(size_t size, size_t alignment)
    {
        using namespace default_allocator_detail;
        size_t total = 0;
        if (!BlockRequest(size, alignment, &total))
            return nullptr;
        uint8_t* block = static_cast<uint8_t*>(LLAlloc::Malloc(total));
        if (__builtin_expect(block == nullptr, 0))
            return nullptr;
        const size_t padding = PaddingFor(reinterpret_cast<uintptr_t>(block), alignment);
        if (__builtin_expect(padding + 8 > total - size, 0))
            return AllocateMisaligned(block, size, alignment);
        WriteHeader(block, padding, size);
        void* p = block + padding + 8;
        // A block the registry cannot describe could never be freed again,
        // so it is given back at once and the request fails.
        if (__builtin_expect(!Register(p), 0))
        {
            UnpoisonMemory(block, padding);
            LLAlloc::Free(block);
            return nullptr;
        }
        UpdateBlockStatistics(static_cast<int64_t>(size), 1);
        return p;
    }
    // AllocateBlock for 16-byte alignment, what nearly every request asks.
    // size must be below 2^46 (the caller checks), so the request cannot
    // overflow.
    void* AllocateBlock16(size_t size)
    {
        uint8_t* block = static_cast<uint8_t*>(LLAlloc::Malloc(size + 16));
        if (__builtin_expect(block == nullptr || (reinterpret_cast<uintptr_t>(block) & 15) != 0, 0))
            return block == nullptr ? nullptr : AllocateMisaligned(block, size, 16);
        default_allocator_detail::WriteHeader(block, 8, size);
        void* p = block + 16;
        if (__builtin_expect(!m_Registry.AddCachedAligned(p), 0))
            return FinishRegistration(block, size);
        UpdateBlockStatistics(static_cast<int64_t>(size), 1);
        return p;
    }
    bool TryDeallocateBlock(void* p)
    {
        // Null is never registered: the registry answers false for it.
        if (!m_Registry.Remove(p))
            return false;
        Release(p);
        return true;
    }

    // Fixed per-block overhead counted into the statistics.
    static constexpr uint64_t kBlockOverhead = 23;

private:
    void Release(void* p)
    {
        using namespace default_allocator_detail;
        const uint64_t sizeWord = SizeWord(p);
        const size_t size = static_cast<size_t>(sizeWord >> 1);
        // The common header (8 bytes of padding) is recognised by tests
        // rather than computed from the words, so the heap's free does not
        // wait on those loads.
        uint8_t* block = nullptr;
        if (__builtin_expect((sizeWord & 1) != 0, 1))
        {
            uint32_t paddingWord;
            memcpy(&paddingWord, static_cast<const uint8_t*>(p) - 12, sizeof(paddingWord));
            block = BlockStart(p, __builtin_expect(paddingWord == 8 * 2 + 1, 1) ? 8 : paddingWord >> 1);
        }
        else
            block = BlockStart(p, 0);
        UpdateBlockStatistics(-static_cast<int64_t>(size), -1);
        LLAlloc::Free(block);
    }
    bool Register(void* p)
    {
        if (__builtin_expect(m_Registry.AddCached(p), 1))
            return true;
        return RegisterSlow(p);
    }
    bool RegisterSlow(void* p);
    void* FinishRegistration(uint8_t* block, size_t size);
    void* AllocateMisaligned(uint8_t* block, size_t size, size_t alignment);

    AddressRegistry m_Registry;
};

extern template class ZeruzDefaultAllocator<LowLevelAllocator>;
using DefaultAllocator = ZeruzDefaultAllocator<LowLevelAllocator>;

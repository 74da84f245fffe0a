/*
 * Holds the resize, the free entry point and the rarer allocation paths of the heap-backed
 * allocator. Each path writes the header before it registers the user pointer, and resizing and
 * freeing ask the registry before they trust a header. Padding poisoned by the header write is
 * unpoisoned before the block goes back to the heap.
 */
#include "Runtime/Memory/DefaultAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/AsanPoison.h"

void* LowLevelAllocator::Calloc(size_t count, size_t size)
{
    // The product is only computed to detect overflow, for example 2^33 elements of 2^31 bytes;
    // calloc receives both factors.
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total))
    {
        LogEntry entry;
        entry.message = "Overflow in memory allocator.";
        entry.mode = kError | kFatal;
        LogMessageEntry(entry);
        return nullptr;
    }
    return calloc(count, size);
}

using namespace default_allocator_detail;

template<class LLAlloc>
ZeruzDefaultAllocator<LLAlloc>::ZeruzDefaultAllocator(const char* name)
    : BaseAllocator(name)
{
    DeriveBlockStatistics(kBlockOverhead);
}

template<class LLAlloc>
bool ZeruzDefaultAllocator<LLAlloc>::RegisterSlow(void* p)
{
    uint64_t mapped = 0;
    const bool added = m_Registry.Add(p, &mapped);
    // Memory the registry mapped for itself counts as overhead, even when the add failed.
    if (mapped != 0)
        UpdateStatistics(0, static_cast<int64_t>(mapped), 0, 0);
    if (!added && (reinterpret_cast<uintptr_t>(p) >> AddressRegistry::kAddressBits) != 0)
        ErrorString("Using memoryadresses from more that 16GB of memory");
    return added;
}

// The rest of AllocateBlock16 when the block is outside the cached leaves.
template<class LLAlloc>
void* ZeruzDefaultAllocator<LLAlloc>::FinishRegistration(uint8_t* block, size_t size)
{
    void* p = block + 16;
    if (!RegisterSlow(p))
    {
        // AllocateBlock16 wrote a header with exactly 8 bytes of padding, so 8 bytes are opened up
        // again.
        UnpoisonMemory(block, 8);
        LLAlloc::Free(block);
        return nullptr;
    }
    UpdateBlockStatistics(static_cast<int64_t>(size), 1);
    return p;
}

// A heap block less aligned than the request assumed: ask again with room
// for the worst padding.
template<class LLAlloc>
void* ZeruzDefaultAllocator<LLAlloc>::AllocateMisaligned(uint8_t* block, size_t size, size_t alignment)
{
    LLAlloc::Free(block);
    size_t total = 0;
    // The worst padding is alignment - 1, and the header word needs 8 more. At alignment 16, a
    // block address ending in 9 needs 15 + 8 = 23 = 16 + 7 bytes.
    if (__builtin_add_overflow(size, alignment + 7, &total))
        return nullptr;
    block = static_cast<uint8_t*>(LLAlloc::Malloc(total));
    if (block == nullptr)
        return nullptr;
    const size_t padding = PaddingFor(reinterpret_cast<uintptr_t>(block), alignment);
    WriteHeader(block, padding, size);
    void* p = block + padding + 8;
    if (!Register(p))
    {
        UnpoisonMemory(block, padding);
        LLAlloc::Free(block);
        return nullptr;
    }
    UpdateBlockStatistics(static_cast<int64_t>(size), 1);
    return p;
}

template<class LLAlloc>
void* ZeruzDefaultAllocator<LLAlloc>::Reallocate(void* p, size_t size, int alignment)
{
    if (p == nullptr)
        return Allocate(size, alignment);
    if (!m_Registry.Contains(p))
        return nullptr;
    const size_t a = AlignTo16Multiple(static_cast<size_t>(alignment));
    size_t total = 0;
    // The heap keeps the block's alignment on a resize no better than on a
    // fresh block, so the worst padding is always allowed for here.
    if (__builtin_add_overflow(size, a + 7, &total))
        return nullptr;
    const size_t oldSize = static_cast<size_t>(SizeWord(p) >> 1);
    const size_t oldPadding = PaddingOf(p);
    // Going from padding 56 to alignment 16 with 100 bytes kept, the new layout needs 123 bytes
    // but the old offset needs 56 + 8 + 100 = 164, so 164 are requested.
    const size_t keep = oldSize < size ? oldSize : size;
    // The kept bytes must survive the resize at their old offset before they
    // can be moved to the new one.
    if (total < oldPadding + 8 + keep)
        total = oldPadding + 8 + keep;
    uint8_t* oldBlock = BlockStart(p, oldPadding);
    // The entry goes before the resize. Once the heap has released the old address, another thread
    // may receive and register it, and a later removal would drop that thread's entry.
    m_Registry.Remove(p);
    uint8_t* block = static_cast<uint8_t*>(LLAlloc::Realloc(oldBlock, total));
    if (block == nullptr)
    {
        // The old block is unchanged and stays registered.
        WriteHeader(oldBlock, oldPadding, oldSize);
        Register(p);
        return nullptr;
    }
    // The heap carried the user's bytes over at the old padding, which may not align them at the
    // new address. They move before the header is written: if padding grows from 8 to 24, the new
    // size word lands on bytes 24 to 31, which still hold user data. The ranges can overlap, hence
    // memmove.
    const size_t padding = PaddingFor(reinterpret_cast<uintptr_t>(block), a);
    if (padding != oldPadding)
        memmove(block + padding + 8, block + oldPadding + 8, keep);
    WriteHeader(block, padding, size);
    void* result = block + padding + 8;
    if (!Register(result))
    {
        // The old block no longer exists at this point, so its bytes and its count are taken out,
        // and the caller's old pointer is dead despite the null result.
        UnpoisonMemory(block, padding);
        LLAlloc::Free(block);
        UpdateBlockStatistics(-static_cast<int64_t>(oldSize), -1);
        return nullptr;
    }
    UpdateBlockStatistics(static_cast<int64_t>(size) - static_cast<int64_t>(oldSize), 0);
    return result;
}

template<class LLAlloc>
void ZeruzDefaultAllocator<LLAlloc>::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    if (!m_Registry.Remove(p))
    {
        AssertMsg(false, "%s: freeing a pointer it does not own", GetName());
        return;
    }
    Release(p);
}

template<class LLAlloc>
bool ZeruzDefaultAllocator<LLAlloc>::Contains(const void* p) const
{
    return m_Registry.Contains(p);
}

template<class LLAlloc>
size_t ZeruzDefaultAllocator<LLAlloc>::GetPtrSize(const void* p) const
{
    // The shift drops the has-padding bit: 100 bytes with padding are stored as 201. There is no
    // registry check, so p must be a live block of this allocator.
    return static_cast<size_t>(SizeWord(p) >> 1);
}

// The header declares this instantiation extern, so the members defined here are emitted only by
// this line; without it their users would not link.
template class ZeruzDefaultAllocator<LowLevelAllocator>;

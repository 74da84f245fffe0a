#include "Runtime/Memory/DefaultAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/AsanPoison.h"

void* LowLevelAllocator::Malloc(size_t size) { return malloc(size); }

void* LowLevelAllocator::Realloc(void* p, size_t size) { return realloc(p, size); }

void LowLevelAllocator::Free(void* p)
{
    if (p != nullptr)
        free(p);
}

void* LowLevelAllocator::Calloc(size_t count, size_t size)
{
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

namespace
{
// Block layout: [padding (0xAB) | padding length x 2 + 1 (32 bits)] [size x 2 | has-padding (64 bits)] [user bytes]
size_t PaddingFor(uintptr_t blockStart, size_t alignment)
{
    if ((alignment & (alignment - 1)) == 0)
        return (0 - (blockStart + 8)) & (alignment - 1);
    return (alignment - ((blockStart + 8) % alignment)) % alignment;
}

void WriteHeader(uint8_t* block, size_t padding, size_t size)
{
    uint8_t* p = block + padding + 8;
    if (padding != 0)
    {
        if (padding == 8)
        {
            const uint32_t fill = 0xABABABABu;
            memcpy(block, &fill, sizeof(fill));
        }
        else if (padding >= 5)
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

uint64_t SizeWord(const void* p)
{
    uint64_t word;
    memcpy(&word, static_cast<const uint8_t*>(p) - 8, sizeof(word));
    return word;
}

size_t PaddingOf(const void* p)
{
    if ((SizeWord(p) & 1) == 0)
        return 0;
    uint32_t word;
    memcpy(&word, static_cast<const uint8_t*>(p) - 12, sizeof(word));
    return word >> 1;
}

uint8_t* BlockStart(void* p, size_t padding)
{
    uint8_t* block = static_cast<uint8_t*>(p) - 8 - padding;
    UnpoisonMemory(block, padding);
    return block;
}
}

template<class LLAlloc>
ZeruzDefaultAllocator<LLAlloc>::ZeruzDefaultAllocator(const char* name)
    : BaseAllocator(name)
{
}

template<class LLAlloc>
bool ZeruzDefaultAllocator<LLAlloc>::Register(void* p)
{
    uint64_t mapped = 0;
    const bool added = m_Registry.Add(p, &mapped);
    if (__builtin_expect(added && mapped == 0, 1))
        return true;
    if (mapped != 0)
        UpdateStatistics(0, static_cast<int64_t>(mapped), 0, 0);
    if (!added && (reinterpret_cast<uintptr_t>(p) >> AddressRegistry::kAddressBits) != 0)
        ErrorString("Using memoryadresses from more that 16GB of memory");
    return added;
}

template<class LLAlloc>
void ZeruzDefaultAllocator<LLAlloc>::Release(void* p)
{
    const size_t size = static_cast<size_t>(SizeWord(p) >> 1);
    uint8_t* block = BlockStart(p, PaddingOf(p));
    UpdateStatistics(-static_cast<int64_t>(size), -static_cast<int64_t>(kBlockOverhead), -static_cast<int64_t>(size + kBlockOverhead), -1);
    LLAlloc::Free(block);
}

template<class LLAlloc>
void* ZeruzDefaultAllocator<LLAlloc>::Allocate(size_t size, int alignment)
{
    const size_t a = AlignTo16Multiple(static_cast<size_t>(alignment));
    size_t total = 0;
    if (__builtin_add_overflow(size, a + 7, &total))
        return nullptr;
    uint8_t* block = static_cast<uint8_t*>(LLAlloc::Malloc(total));
    if (block == nullptr)
        return nullptr;
    const size_t padding = PaddingFor(reinterpret_cast<uintptr_t>(block), a);
    WriteHeader(block, padding, size);
    void* p = block + padding + 8;
    // A block the registry cannot describe could never be freed again, so it
    // is given back at once and the request fails.
    if (!Register(p))
    {
        UnpoisonMemory(block, padding);
        LLAlloc::Free(block);
        return nullptr;
    }
    UpdateStatistics(static_cast<int64_t>(size), kBlockOverhead, static_cast<int64_t>(size + kBlockOverhead), 1);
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
    if (__builtin_add_overflow(size, a + 7, &total))
        return nullptr;
    const size_t oldSize = static_cast<size_t>(SizeWord(p) >> 1);
    const size_t oldPadding = PaddingOf(p);
    const size_t keep = oldSize < size ? oldSize : size;
    // The kept bytes must survive the resize at their old offset before they
    // can be moved to the new one.
    if (total < oldPadding + 8 + keep)
        total = oldPadding + 8 + keep;
    uint8_t* oldBlock = BlockStart(p, oldPadding);
    m_Registry.Remove(p);
    uint8_t* block = static_cast<uint8_t*>(LLAlloc::Realloc(oldBlock, total));
    if (block == nullptr)
    {
        // The old block is unchanged and stays registered.
        WriteHeader(oldBlock, oldPadding, oldSize);
        Register(p);
        return nullptr;
    }
    const size_t padding = PaddingFor(reinterpret_cast<uintptr_t>(block), a);
    if (padding != oldPadding)
        memmove(block + padding + 8, block + oldPadding + 8, keep);
    WriteHeader(block, padding, size);
    void* result = block + padding + 8;
    if (!Register(result))
    {
        UnpoisonMemory(block, padding);
        LLAlloc::Free(block);
        UpdateStatistics(-static_cast<int64_t>(oldSize), -static_cast<int64_t>(kBlockOverhead), -static_cast<int64_t>(oldSize + kBlockOverhead), -1);
        return nullptr;
    }
    UpdateStatistics(static_cast<int64_t>(size) - static_cast<int64_t>(oldSize), 0, static_cast<int64_t>(size) - static_cast<int64_t>(oldSize), 0);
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
bool ZeruzDefaultAllocator<LLAlloc>::TryDeallocate(void* p)
{
    if (p == nullptr || !m_Registry.Remove(p))
        return false;
    Release(p);
    return true;
}

template<class LLAlloc>
bool ZeruzDefaultAllocator<LLAlloc>::Contains(const void* p) const
{
    return m_Registry.Contains(p);
}

template<class LLAlloc>
size_t ZeruzDefaultAllocator<LLAlloc>::GetPtrSize(const void* p) const
{
    return static_cast<size_t>(SizeWord(p) >> 1);
}

template class ZeruzDefaultAllocator<LowLevelAllocator>;

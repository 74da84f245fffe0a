/*
 * Serves blocks from the system heap and records each start address in m_Registry, so that frees
 * and size queries act only on blocks handed out here. Allocate and Reallocate enter an address
 * before returning it; Deallocate and TryDeallocate take it out before calling free, because the
 * heap may hand the same address out again at once. A block that cannot be registered is freed,
 * since a later free would not recognise it.
 */
#include "Runtime/Memory/IphoneNewLabelAllocator.h"

#include <cstdlib>
#include <cstring>

#include <malloc.h>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// For alignment 48 the highest set bit is bit 5, __builtin_clzll gives 58, and 1 << (64 - 58) is
// 64. A size of 0 becomes 1 so that success still yields a real block.
void* AlignedBlock(size_t size, size_t alignment)
{
    // The heap takes powers of two only; a multiple of 16 that is none
    // (48, 80, ...) gets the next power of two.
    if ((alignment & (alignment - 1)) != 0)
        alignment = size_t(1) << (64 - __builtin_clzll(alignment));
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size == 0 ? 1 : size) != 0)
        return nullptr;
    return p;
}
}

void* IphoneNewLabelAllocator::Allocate(size_t size, int alignment)
{
    // The registry needs 16-byte aligned starts; the system heap gives them
    // for plain requests, sanitizer heaps need not.
    void* p = alignment > 16 ? AlignedBlock(size, static_cast<size_t>(alignment)) : malloc(size == 0 ? 1 : size);
    if (p != nullptr && (reinterpret_cast<uintptr_t>(p) & 15) != 0)
    {
        free(p);
        p = AlignedBlock(size, 16);
    }
    if (p == nullptr)
        return nullptr;
    if (!m_Registry.Add(p, nullptr))
    {
        free(p);
        return nullptr;
    }
    return p;
}

void* IphoneNewLabelAllocator::Reallocate(void* p, size_t size, int alignment)
{
    if (p != nullptr && !m_Registry.Contains(p))
        return nullptr;
    if (size != 0 && (alignment > 16 || (p != nullptr && (reinterpret_cast<uintptr_t>(p) & 15) != 0)))
    {
        void* n = AlignedBlock(size, alignment > 16 ? static_cast<size_t>(alignment) : 16);
        if (n == nullptr)
            return nullptr;
        // The new block is registered before the old one is touched, so a failure up to here
        // leaves p valid and still registered.
        if (!m_Registry.Add(n, nullptr))
        {
            free(n);
            return nullptr;
        }
        if (p != nullptr)
        {
            const size_t old = malloc_usable_size(p);
            memcpy(n, p, old < size ? old : size);
            m_Registry.Remove(p);
            free(p);
        }
        return n;
    }
    if (p == nullptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }
    // The entry goes before realloc, which may release the old address for reuse by another
    // request. If realloc fails, the old block still exists and is entered again.
    m_Registry.Remove(p);
    void* n = realloc(p, size);
    if (n == nullptr)
    {
        m_Registry.Add(p, nullptr);
        return nullptr;
    }
    if ((reinterpret_cast<uintptr_t>(n) & 15) != 0)
    {
        void* aligned = AlignedBlock(size, 16);
        if (aligned != nullptr)
            memcpy(aligned, n, size);
        free(n);
        n = aligned;
        if (n == nullptr)
            return nullptr;
    }
    if (!m_Registry.Add(n, nullptr))
    {
        free(n);
        return nullptr;
    }
    return n;
}

void IphoneNewLabelAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    if (!m_Registry.Remove(p))
    {
        AssertMsg(false, "%s: freeing a pointer it does not own", GetName());
        return;
    }
    free(p);
}

bool IphoneNewLabelAllocator::TryDeallocate(void* p)
{
    // Testing ownership and giving it up is one registry call, so a caller can probe with a
    // foreign pointer and get false.
    if (p == nullptr || !m_Registry.Remove(p))
        return false;
    free(p);
    return true;
}

bool IphoneNewLabelAllocator::Contains(const void* p) const
{
    return m_Registry.Contains(p);
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* p) const
{
    return Contains(p) ? malloc_usable_size(const_cast<void*>(p)) : 0;
}

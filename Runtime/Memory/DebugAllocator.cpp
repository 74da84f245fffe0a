/*
 * Gives each block its own anonymous mapping, with the user's bytes pushed up against a guard page
 * and a header just before them. Address hints keep rising, so that a freed range is not soon
 * handed out again and stale pointers keep faulting. The registry settles ownership before a
 * header is read, because the header of a freed block is no longer mapped.
 */
#include "Runtime/Memory/DebugAllocator.h"

#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Header in the 16 bytes before p: requested size (64 bits), distance from
// the mapping start to p (32 bits), magic (32 bits).  The mapping always ends
// one guard page after the page holding the user's last byte.
struct DebugHeader
{
    uint64_t size;
    uint32_t distance;
    uint32_t magic;
};
static_assert(sizeof(DebugHeader) == 16);

DebugHeader ReadHeader(const void* p)
{
    DebugHeader h;
    memcpy(&h, static_cast<const uint8_t*>(p) - sizeof(h), sizeof(h));
    return h;
}

uintptr_t RoundUpToPage(uintptr_t v, uintptr_t m) { return (v + m - 1) / m * m; }
uintptr_t RoundDown(uintptr_t v, uintptr_t m) { return v / m * m; }
}

DebugAllocator::DebugAllocator(const char* name)
    : BaseAllocator(name)
    , m_PageSize(static_cast<size_t>(getpagesize()))
    , m_Granularity(m_PageSize)
{
    // The probe finds where the kernel currently places mappings; hints start one page above it.
    // If it fails, they start at 0.
    void* probe = mmap(nullptr, m_PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe != MAP_FAILED)
    {
        munmap(probe, m_PageSize);
        m_NextAddress.store(reinterpret_cast<uintptr_t>(probe) + m_PageSize, std::memory_order_relaxed);
    }
}

void* DebugAllocator::Allocate(size_t size, int alignment)
{
    const size_t a = AlignTo16Multiple(static_cast<size_t>(alignment));
    const size_t page = m_PageSize;
    if (size > (uint64_t(1) << 46))
        return nullptr;
    // The length leaves room for the guard page, the header and the worst alignment loss. With
    // 4096-byte pages, 100 bytes at alignment 16 take 8192: p is start + 3984 and the guard is at
    // start + 4096, which leaves 12 unguarded bytes behind the user's end.
    const size_t length = RoundDown(size + a + 2 * page + 15, page);

    uint8_t* mapping = nullptr;
    for (int attempt = 0; attempt <= 32 && mapping == nullptr; ++attempt)
    {
        // The step grows with each failed attempt to jump past occupied ranges: length, then
        // length + 1 page, then length + 3 pages.
        const uint64_t step = RoundDown(length - 1 - page + (uint64_t(page) << attempt) + m_Granularity, m_Granularity);
        const uint64_t hint = m_NextAddress.fetch_add(step, std::memory_order_relaxed);
        void* m = mmap(reinterpret_cast<void*>(hint), length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            continue;
        // A mapping placed more than a page below the hint is given back, since it could reuse a
        // recently freed range. After 33 attempts the request fails.
        if (reinterpret_cast<uintptr_t>(m) + m_Granularity >= hint)
            mapping = static_cast<uint8_t*>(m);
        else
            munmap(m, length);
    }
    if (mapping == nullptr)
        return nullptr;

    const uintptr_t start = reinterpret_cast<uintptr_t>(mapping);
    const uintptr_t end = start + length;
    uintptr_t p = RoundDown(end - page - size, a);
    // With alignments above a page the user's end can lie pages below the
    // guard: move the guard down and give the pages behind it back, so the
    // mapping is always [start, page after the user's end + guard page).
    uintptr_t guard = RoundUpToPage(p + size, page);
    if (guard < end - page)
    {
        munmap(reinterpret_cast<void*>(guard + page), end - page - guard);
    }
    const size_t mappedLength = guard + page - start;
    if (m_ProtectionMode == kProtectNoAccess)
    {
        mprotect(reinterpret_cast<void*>(guard), page, PROT_NONE);
        madvise(reinterpret_cast<void*>(guard), page, MADV_DONTNEED);
    }
    else if (m_ProtectionMode == kProtectReadOnly)
        mprotect(reinterpret_cast<void*>(guard), page, PROT_READ);

    const DebugHeader h{size, static_cast<uint32_t>(p - start), kMagic};
    memcpy(reinterpret_cast<void*>(p - sizeof(h)), &h, sizeof(h));
    // A block missing from the registry could never be freed, so the request fails. Only
    // mappedLength is unmapped here, as the tail behind the guard may already be gone.
    if (!m_Registry.Add(reinterpret_cast<void*>(p), nullptr))
    {
        munmap(mapping, mappedLength);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        UpdateStatistics(static_cast<int64_t>(size), static_cast<int64_t>(mappedLength - size), static_cast<int64_t>(mappedLength), 1);
    }
    return reinterpret_cast<void*>(p);
}

void* DebugAllocator::Reallocate(void* p, size_t size, int alignment)
{
    if (p != nullptr && !Contains(p))
        return nullptr;
    // Resizing always moves the block. If the new mapping fails, the old block stays valid and
    // owned by the caller.
    void* n = Allocate(size, alignment);
    if (p == nullptr || n == nullptr)
        return n;
    const size_t old = GetPtrSize(p);
    memcpy(n, p, old < size ? old : size);
    Deallocate(p);
    return n;
}

void DebugAllocator::Deallocate(void* p)
{
    // Removal comes before the header is read: a pointer freed twice or never handed out stops
    // here instead of faulting.
    if (p == nullptr || !m_Registry.Remove(p))
        return;
    const DebugHeader h = ReadHeader(p);
    const uintptr_t user = reinterpret_cast<uintptr_t>(p);
    const uintptr_t start = user - h.distance;
    // This must repeat the length Allocate ended with. For 100 bytes at distance 3984 the user's
    // end rounds up to start + 4096, and the guard page makes it 8192.
    const size_t mappedLength = RoundUpToPage(user + h.size, m_PageSize) + m_PageSize - start;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        UpdateStatistics(-static_cast<int64_t>(h.size), -static_cast<int64_t>(mappedLength - h.size), -static_cast<int64_t>(mappedLength), -1);
    }
    munmap(reinterpret_cast<void*>(start), mappedLength);
}

bool DebugAllocator::Contains(const void* p) const
{
    // The order matters: only a registered pointer is known to have a readable header.
    return m_Registry.Contains(p) && ReadHeader(p).magic == kMagic;
}

size_t DebugAllocator::GetPtrSize(const void* p) const
{
    return static_cast<size_t>(ReadHeader(p).size);
}

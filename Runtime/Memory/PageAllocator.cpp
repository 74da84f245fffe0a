/*
 * Pages come from the memory manager, are recorded in a fixed table and go back together through
 * ReleaseAll or the destructor. An atomic counter gives each successful AllocatePage call its own
 * table slot, so callers need no lock. PageAllocatedList borrows one page at a time and frees
 * none, so its page is valid only until the allocator releases it.
 */
#include "Runtime/Memory/PageAllocator.h"

#include <cstdio>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// The byte-count text of the engine's size formatting, for this one message
// (the formatting library sits above the memory library).
void FormatByteCount(long long n, char* out, size_t size)
{
    // Each unit takes over at half its size, so 512 bytes print as 0.5 KB. The page limit, 8192 x
    // 0x8000 = 268435456 bytes, prints as 256.0 MB.
    if (n < 0)
        snprintf(out, size, "Unknown");
    else if (n < 512)
        snprintf(out, size, "%lld B", n);
    else if (n < 0x80000)
        snprintf(out, size, "%01.1f KB", static_cast<double>(n) / 1024.0);
    else if (n < 0x20000000)
        snprintf(out, size, "%01.1f MB", static_cast<double>(n / 1024) / 1024.0);
    else
        snprintf(out, size, "%01.2f GB", static_cast<double>(n / 1048576) / 1024.0);
}
}

PageAllocator::PageAllocator(const char* name, MemLabelId label)
    : m_Label(label)
    , m_Name(name)
{
}

PageAllocator::~PageAllocator()
{
    ReleaseAll();
}

int PageAllocator::GetPageCount() const
{
    const int count = m_PageCount.load(std::memory_order_acquire);
    return count < kMaxPages ? count : kMaxPages;
}

void* PageAllocator::AllocatePage(size_t size)
{
    const int i = m_PageCount.fetch_add(1, std::memory_order_acq_rel);
    if (i >= kMaxPages)
    {
        // Keep the count at the limit so it reads as the pages really held.
        int expected = i + 1;
        // A failed exchange reloads expected. With two callers over the limit, the count goes from
        // 8194 through 8193 to 8192.
        while (expected > kMaxPages && !m_PageCount.compare_exchange_weak(expected, expected - 1, std::memory_order_acq_rel))
        {
        }
        char limit[32];
        FormatByteCount(static_cast<long long>(kMaxPages) * static_cast<long long>(kDefaultPageSize), limit, sizeof(limit));
        DebugStringToFileFormat(__FILE__, __LINE__, kError | kFatal, "%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name, limit);
        return nullptr;
    }
    void* page = GetMemoryManager().Allocate(size, 64, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
    // The counter rises before the slot is filled, which is why ReleaseAll must wait until no
    // allocation is under way.
    m_Pages[i] = page;
    return page;
}

void PageAllocator::ReleaseAll()
{
    const int count = GetPageCount();
    for (int i = 0; i < count; ++i)
        GetMemoryManager().Deallocate(m_Pages[i], m_Label);
    m_PageCount.store(0, std::memory_order_release);
}

void PageAllocatedList::Clear()
{
    currentPage = nullptr;
    usedCount = 0;
    capacity = 0;
    owner = nullptr;
}

void PageAllocatedList::Init(PageAllocator& allocator)
{
    owner = &allocator;
    usedCount = 0;
    currentPage = allocator.AllocatePage(PageAllocator::kDefaultPageSize);
    capacity = static_cast<int>(PageAllocator::kDefaultPageSize);
}

// Needs the owner set by Init. The previous page stays in the owner's table until ReleaseAll.
void PageAllocatedList::Reset(size_t size)
{
    usedCount = 0;
    currentPage = owner->AllocatePage(size);
    capacity = static_cast<int>(size);
}

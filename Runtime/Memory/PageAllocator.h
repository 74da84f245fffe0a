// Large pages under one label, handed out by an atomic index and all freed
// at once; PageAllocatedList fills one page at a time.
#pragma once
#include <atomic>
#include <cstddef>

#include "Runtime/Memory/MemLabel.h"

class PageAllocator
{
public:
    static constexpr int kMaxPages = 8192;
    static constexpr size_t kDefaultPageSize = 0x8000;

    PageAllocator(const char* name, MemLabelId label);
    ~PageAllocator();
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    // Safe from several threads at once.
    void* AllocatePage(size_t size);
    // Only while no thread allocates.
    void ReleaseAll();

    int GetPageCount() const;
    MemLabelId GetLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
    const char* m_Name;
    void* m_Pages[kMaxPages];
    std::atomic<int> m_PageCount{0};
};

struct PageAllocatedList
{
    void* currentPage;
    int usedCount;
    int capacity;
    PageAllocator* owner;

    void Clear();
    void Init(PageAllocator& allocator);
    void Reset(size_t size);
};

// The table through which the graphics devices resolve resource ids: 1024
// pages of 1024 entries, a page made on its first write.  Writers take the
// lock; readers do not (pages and entries are published atomically).  Ids run
// from 0 to 1048575; 0 means no resource.
#pragma once
#include "Runtime/Threads/Semaphore.h"

#include <atomic>
#include <cstdint>

class ResourceIdMap
{
public:
    static constexpr uint32_t kPageSize = 1024;
    static constexpr uint32_t kPageCount = 1024;
    static constexpr uint32_t kMaxId = kPageSize * kPageCount - 1;

    ResourceIdMap() = default;
    ~ResourceIdMap();
    ResourceIdMap(const ResourceIdMap&) = delete;
    ResourceIdMap& operator=(const ResourceIdMap&) = delete;

    // An id past the range logs the error and stores nothing.
    void UpdateResource(uint32_t id, void* resource);
    // Null for a missing page or entry; an id past the range logs the error.
    void* GetResource(uint32_t id) const;
    // Frees every page (device shutdown); later writes make pages anew.
    void FreePages();
    bool HasPage(uint32_t page) const { return page < kPageCount && m_Pages[page].load(std::memory_order_acquire) != nullptr; }

private:
    using Page = std::atomic<void*>[kPageSize];
    std::atomic<Page*> m_Pages[kPageCount] = {};
    SimpleLock m_Lock;
};

// The engine-wide table.
ResourceIdMap& GetResourceIdMap();

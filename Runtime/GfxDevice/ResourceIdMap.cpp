/*
 * Splits an id into a page index and an entry index: id 5000 lands in page 4, entry 904. Updates
 * and FreePages share one lock, while lookups rely on acquire loads paired with the writers'
 * release stores.
 */
#include "Runtime/GfxDevice/ResourceIdMap.h"

#include "Runtime/Logging/LogAssert.h"

ResourceIdMap::~ResourceIdMap()
{
    for (auto& page : m_Pages)
        delete[] page.load(std::memory_order_relaxed);
}

void ResourceIdMap::FreePages()
{
    SimpleLock::AutoLock lock(m_Lock);
    // Lookups must have ended by now, since they hold no lock that would keep a page alive.
    for (auto& page : m_Pages)
        delete[] page.exchange(nullptr, std::memory_order_acq_rel);
}

void ResourceIdMap::UpdateResource(uint32_t id, void* resource)
{
    if (id > kMaxId)
    {
        ErrorStringMsg("Resource ID out of range in %s: %u (max is %u)", "UpdateResource", id, kMaxId);
        return;
    }
    SimpleLock::AutoLock lock(m_Lock);
    std::atomic<Page*>& slot = m_Pages[id / kPageSize];
    Page* page = slot.load(std::memory_order_relaxed);
    if (page == nullptr)
    {
        page = reinterpret_cast<Page*>(new std::atomic<void*>[kPageSize]());
        // Stored only after the entries are zeroed, so a reader that sees the page finds null for
        // ids not yet written.
        slot.store(page, std::memory_order_release);
    }
    (*page)[id % kPageSize].store(resource, std::memory_order_release);
}

void* ResourceIdMap::GetResource(uint32_t id) const
{
    if (id > kMaxId)
    {
        ErrorStringMsg("Resource ID out of range in %s: %u (max is %u)", "GetResource", id, kMaxId);
        return nullptr;
    }
    Page* page = m_Pages[id / kPageSize].load(std::memory_order_acquire);
    return page != nullptr ? (*page)[id % kPageSize].load(std::memory_order_acquire) : nullptr;
}

ResourceIdMap& GetResourceIdMap()
{
    static ResourceIdMap* map = new ResourceIdMap();
    return *map;
}

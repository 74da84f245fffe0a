/*
 * Tracks GPU fences in reference-counted records that move between lock-free stacks. CreateFence
 * takes a free record and pushes it on the current pending stack, Update drains that stack and
 * drops the pending reference of fences that have passed, and the last ReleaseFence returns the
 * record to the free stack.
 */
#include "Runtime/Graphics/GPUFenceManager.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
GPUFenceManager* g_FenceManager = nullptr;
}

GPUFenceManager* GetGPUFenceManager()
{
    return g_FenceManager;
}

void CreateGPUFenceManager(GfxDevice& device)
{
    if (g_FenceManager == nullptr)
        g_FenceManager = ZERUZ_NEW(GPUFenceManager, kMemGfxDevice, device);
}

void DestroyGPUFenceManager()
{
    ZERUZ_DELETE(g_FenceManager, kMemGfxDevice);
    g_FenceManager = nullptr;
}

void GPUFenceRecordStack::Push(GPUFenceRecord* record)
{
    uint64_t top = m_Top.load(std::memory_order_acquire);
    // A failed exchange reloads top, so next must be set again on each round.
    do
        record->next = RecordOf(top);
    while (!m_Top.compare_exchange_weak(top, Pack(record, top), std::memory_order_acq_rel, std::memory_order_acquire));
}

GPUFenceRecord* GPUFenceRecordStack::Pop()
{
    uint64_t top = m_Top.load(std::memory_order_acquire);
    GPUFenceRecord* record = nullptr;
    do
    {
        // Another thread may pop this record before next is read; the memory stays valid because
        // records are deleted only with the manager.
        record = RecordOf(top);
        if (record == nullptr)
            return nullptr;
    } while (!m_Top.compare_exchange_weak(top, Pack(record->next, top), std::memory_order_acq_rel, std::memory_order_acquire));
    return record;
}

GPUFenceManager::GPUFenceManager(GfxDevice& device) : m_Device(device), m_CurrentPending(&m_Pending[0])
{
    for (int i = 0; i < kInitialRecords; ++i)
    {
        GPUFenceRecord* r = ZERUZ_NEW(GPUFenceRecord, kMemGfxDevice);
        m_Owned.push_back(r);
        m_Free.Push(r);
    }
}

GPUFenceManager::~GPUFenceManager()
{
    for (GPUFenceRecord* r : m_Owned)
        ZERUZ_DELETE(r, kMemGfxDevice);
}

GPUFenceRecord* GPUFenceManager::CreateFence()
{
    GPUFenceRecord* r = m_Free.Pop();
    if (r == nullptr)
    {
        r = ZERUZ_NEW(GPUFenceRecord, kMemGfxDevice);
        int expected = 0;
        // A failed exchange stores the observed 1 in expected; without the reset the next try
        // would match a held lock.
        while (!m_OwnedLock.compare_exchange_weak(expected, 1, std::memory_order_acquire))
            expected = 0;
        m_Owned.push_back(r);
        m_OwnedLock.store(0, std::memory_order_release);
    }
    // The pending stack holds one reference until the fence is seen passed.
    r->refCount.fetch_add(1, std::memory_order_acq_rel);
    m_CurrentPending.load(std::memory_order_acquire)->Push(r);
    return r;
}

void GPUFenceManager::ReleaseFence(GPUFenceRecord* record)
{
    // fetch_sub returns the old count, so 1 means this was the last reference.
    if (record == nullptr || record->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (record->deviceFence != nullptr)
        m_Device.ReleaseGPUFence(record->deviceFence);
    // Cleared before the push, since another thread can reuse the record right after it.
    record->deviceFence = nullptr;
    m_Free.Push(record);
}

void GPUFenceManager::Update()
{
    GPUFenceRecordStack* current = m_CurrentPending.load(std::memory_order_acquire);
    GPUFenceRecordStack* other = current == &m_Pending[0] ? &m_Pending[1] : &m_Pending[0];
    // New fences go to the other stack while this one is drained.
    m_CurrentPending.store(other, std::memory_order_release);
    // Unfinished fences go to the other stack, otherwise this loop would keep popping them.
    while (GPUFenceRecord* r = current->Pop())
    {
        if (r->deviceFence == nullptr || m_Device.HasGPUFencePassed(r->deviceFence))
        {
            // Bumped while the pending reference still keeps the record from being reused.
            ++r->version;
            ReleaseFence(r);
        }
        else
            other->Push(r);
    }
}

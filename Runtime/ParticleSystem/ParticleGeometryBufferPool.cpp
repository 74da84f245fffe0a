/*
 * Hands out mapped vertex and index buffers and recycles them through the device's two-phase
 * end-of-frame callback. The first Acquire registers the pool and creates one buffer of each kind;
 * a request that cannot be met gets an empty record and only leaves a note of the size or count
 * wanted. Phase 0 moves the main thread to the other used-flag slot and raises m_Busy; phase 1
 * deletes retired buffers, grows the pools from those notes, maps again what was used and lowers
 * m_Busy. Acquire waits while m_Busy is set. Shutdown must run while the device still exists.
 */
#include "Runtime/ParticleSystem/ParticleGeometryBufferPool.h"

#include <cmath>
#include <thread>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// The device calls plain functions: this is the pool that registered.
std::atomic<ParticleGeometryBufferPool*> g_RegisteredPool{nullptr};

void PoolEndOfFrame(GfxDevice* device, int phase)
{
    // With no pool registered the callback does nothing, so a late call after the pool has gone is
    // harmless to the device.
    if (ParticleGeometryBufferPool* pool = g_RegisteredPool.load(std::memory_order_acquire))
        pool->EndOfFrame(*device, phase);
}

GfxBuffer* NewPoolBuffer(GfxDevice& device, uint32_t kind, uint64_t bytes)
{
    GfxBufferDesc desc;
    desc.size = bytes;
    desc.target = kind == ParticleGeometryBufferPool::kIndexKind ? kGfxBufferTargetIndex : kGfxBufferTargetVertex;
    desc.usage = kGfxBufferUsageDynamic;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer != nullptr)
        device.InitializeBuffer(buffer, nullptr, size_t(bytes));
    return buffer;
}

typedef ReadWriteSpinLock::ReadScope ReadGuard;
typedef ReadWriteSpinLock::WriteScope WriteGuard;
}

ParticleGeometryBufferPool::~ParticleGeometryBufferPool()
{
    // A pool dropped without its shut-down stops answering the callback.
    ParticleGeometryBufferPool* self = this;
    // Clears the registration only if it names this pool; another pool's stays. The exchange
    // overwrites its first argument on failure, hence the local copy of this.
    g_RegisteredPool.compare_exchange_strong(self, nullptr);
}

bool ParticleGeometryBufferPool::DeviceServes(const GfxDevice& device)
{
    if (GetGfxThreadingMode() < kGfxThreadingModeThreaded)
        return false;
    switch (device.GetRenderer())
    {
        case 13: case 16: case 18: case 21: case 22: case 23: return false;
        // GLES cannot draw from a buffer that is still mapped (it has no
        // persistent mapping), and pooled buffers stay mapped until the
        // device's end of frame: those devices take the per-frame buffers.
        case 8: case 11: return false;
        default: return true;
    }
}

uint64_t ParticleGeometryBufferPool::GrownSize(uint64_t request)
{
    if (request <= 1)
        return 1;
    // The divisor is the natural logarithm of 1.5. A request of 40000 gives 26.13, rounded up to
    // 27 steps, and 1.5 to the 27th is 56815 after truncation, which still covers the request.
    const double steps = std::ceil(std::log(double(request)) / 0.4054651);
    return uint64_t(std::pow(1.5, steps));
}

void ParticleGeometryBufferPool::ResetSizes()
{
    m_Pools[0].targetSize = kInitialVertexBytes;
    m_Pools[1].targetSize = kInitialIndexBytes;
    m_Pools[0].wanted = 1;
    m_Pools[1].wanted = 1;
    m_SizesSet = true;
}

void ParticleGeometryBufferPool::CreatePools(GfxDevice& device)
{
    WriteGuard guard(m_Lock);
    for (uint32_t k = 0; k < 2; ++k)
    {
        Entry e;
        // Pool 0 holds kind 1 (vertex) and pool 1 holds kind 2 (index), so the kind is the pool's
        // index plus one.
        e.buffer = NewPoolBuffer(device, k + 1, m_Pools[k].targetSize);
        m_Pools[k].entries.push_back(e);
    }
}

GeometryBufferRecord ParticleGeometryBufferPool::Acquire(GfxDevice& device, uint32_t kind, uint64_t bytes)
{
    if (m_RegisteredWith == nullptr)
    {
        // One pool at a time owns the callback.
        ParticleGeometryBufferPool* none = nullptr;
        if (!g_RegisteredPool.compare_exchange_strong(none, this))
            return GeometryBufferRecord();
        device.AddEndOfFrameCallback(&PoolEndOfFrame);
        m_RegisteredWith = &device;
    }
    if (!m_SizesSet)
        ResetSizes();
    // A pool stays with the device it first registered with until Shutdown; requests for another
    // device get an empty record.
    if (m_RegisteredWith != &device || !DeviceServes(device) || (kind != kVertexKind && kind != kIndexKind))
        return GeometryBufferRecord();
    // Between the end of the main thread's frame and the device's, the
    // entries are being replaced and remapped.
    while (m_Busy.load(std::memory_order_acquire) != 0)
        std::this_thread::yield();
    // CreatePools takes the writer side of m_Lock, so it has to run before the read scope below
    // opens.
    if (m_Pools[0].entries.empty())
        CreatePools(device);

    ReadGuard guard(m_Lock);
    Pool& pool = m_Pools[kind - 1];
    const int s = m_MainSlot;
    bool allUsed = true;
    for (Entry& e : pool.entries)
    {
        if (e.used[s])
            continue;
        allUsed = false;
        // Entries fresh from CreatePools are not mapped until the next phase 1, so the first
        // requests come back empty.
        if (e.mapped == nullptr || e.buffer == nullptr || e.buffer->GetSize() < bytes)
            continue;
        e.used[s] = 1;
        GeometryBufferRecord r;
        r.buffer = e.buffer;
        r.flags = 1;
        r.kind = kind;
        r.offset = 0;
        r.mapped = e.mapped;
        return r;
    }
    // Each request that finds every entry taken asks for one more. With one entry and three
    // fitting requests in a frame, wanted goes from 1 to 3 and phase 1 adds two entries. An entry
    // that is free but too small raises the target size instead.
    if (allUsed)
        pool.wanted.fetch_add(1);
    // Only the device side reads the target size while it holds the
    // writer lock, so raising it under the reader lock on the one main
    // thread races with nothing.
    if (!pool.entries.empty() && pool.entries[0].buffer != nullptr && pool.entries[0].buffer->GetSize() < bytes)
        pool.targetSize = std::max(pool.targetSize, GrownSize(bytes));
    return GeometryBufferRecord();
}

void ParticleGeometryBufferPool::EndOfFrame(GfxDevice& device, int phase)
{
    if (phase == 0)
    {
        // Later requests mark the other slot, leaving this frame's flags for phase 1 to read and
        // clear.
        m_MainSlot ^= 1;
        m_Busy.store(1, std::memory_order_release);
        return;
    }
    // These were retired by an earlier phase 1. They are deleted before this pass adds its own, so
    // a replaced buffer outlives its last frame by one.
    for (GfxBuffer* b : m_Retired)
        device.DeleteBuffer(b);
    m_Retired.clear();
    // Both slots start at 0 and each flips once per frame, the main thread's in phase 0 and this
    // one at the end of phase 1, so t names the flags of the frame now ending.
    const int t = m_DeviceSlot;
    for (uint32_t k = 0; k < 2; ++k)
    {
        Pool& pool = m_Pools[k];
        // The first entry answers for the whole pool, because growth replaces every entry with one
        // of the target size.
        if (pool.entries.empty() || pool.entries[0].buffer == nullptr || pool.entries[0].buffer->GetSize() >= pool.targetSize)
            continue;
        WriteGuard guard(m_Lock);
        for (Entry& e : pool.entries)
        {
            if (e.buffer != nullptr)
            {
                if (!e.used[t] && e.mapped != nullptr)
                    device.EndBufferWrite(e.buffer, size_t(e.buffer->GetSize()));
                m_Retired.push_back(e.buffer);
            }
            e.buffer = NewPoolBuffer(device, k + 1, pool.targetSize);
            e.mapped = nullptr;
        }
    }
    // Runs after the growth above so that added entries get the new target size. They start
    // unmapped, and the mapping loop below picks them up in the same pass.
    for (uint32_t k = 0; k < 2; ++k)
    {
        Pool& pool = m_Pools[k];
        if (pool.entries.empty() || pool.entries.size() >= pool.wanted.load())
            continue;
        WriteGuard guard(m_Lock);
        while (pool.entries.size() < pool.wanted.load())
        {
            Entry e;
            e.buffer = NewPoolBuffer(device, k + 1, pool.targetSize);
            pool.entries.push_back(e);
        }
    }
    {
        ReadGuard guard(m_Lock);
        for (Pool& pool : m_Pools)
            for (Entry& e : pool.entries)
            {
                if (m_ShuttingDown)
                {
                    if (!e.used[t] && e.mapped != nullptr)
                        device.EndBufferWrite(e.buffer, size_t(e.buffer->GetSize()));
                    e.mapped = nullptr;
                }
                else if ((e.used[t] || e.mapped == nullptr) && e.buffer != nullptr)
                {
                    // A buffer handed out last frame was written and drawn;
                    // it is mapped anew for the next.
                    if (e.mapped != nullptr)
                        device.EndBufferWrite(e.buffer, size_t(e.buffer->GetSize()));
                    e.mapped = device.BeginBufferWrite(e.buffer, 0, size_t(e.buffer->GetSize()));
                    e.used[t] = 0;
                }
            }
    }
    m_DeviceSlot ^= 1;
    m_ShuttingDown = 0;
    // Lowered last: the release store makes the new buffers, pointers and cleared flags visible to
    // the Acquire that was waiting.
    m_Busy.store(0, std::memory_order_release);
}

void ParticleGeometryBufferPool::Shutdown(GfxDevice& device)
{
    if (m_RegisteredWith == nullptr)
        return;
    {
        WriteGuard guard(m_Lock);
        // Set before the callback is removed, so that a phase 1 already on its way does not map
        // the buffers again.
        m_ShuttingDown = 1;
    }
    m_RegisteredWith->RemoveEndOfFrameCallback(&PoolEndOfFrame);
    // The render thread may still be in this pool's end of frame.
    device.FinishCommands();
    m_RegisteredWith = nullptr;
    g_RegisteredPool.store(nullptr, std::memory_order_release);
    for (GfxBuffer* b : m_Retired)
        device.DeleteBuffer(b);
    m_Retired.clear();
    for (Pool& pool : m_Pools)
    {
        for (Entry& e : pool.entries)
        {
            if (e.mapped != nullptr)
                device.EndBufferWrite(e.buffer, size_t(e.buffer->GetSize()));
            if (e.buffer != nullptr)
                device.DeleteBuffer(e.buffer);
        }
        pool.entries.clear();
    }
    // The slots must restart equal, or phase 1 would read the flags of the wrong frame if the pool
    // is used again.
    m_MainSlot = m_DeviceSlot = 0;
    m_Busy = 0;
    m_ShuttingDown = 0;
    // Makes the next Acquire start again from the initial sizes and counts.
    m_SizesSet = false;
}

ParticleGeometryBufferPool& GetParticleGeometryBufferPool()
{
    static ParticleGeometryBufferPool pool;
    return pool;
}

GeometryBufferRecord AcquireGeometryBuffer(GfxDevice& device, uint32_t kind, uint64_t bytes)
{
    return GetParticleGeometryBufferPool().Acquire(device, kind, bytes);
}

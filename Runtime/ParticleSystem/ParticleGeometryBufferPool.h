// Persistently mapped vertex and index buffers that particle geometry is
// written into straight from the jobs, reused frame after frame.  Requests
// are answered on the main thread; growth and remapping happen one frame
// later at the device's end of frame, on the render thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Memory/ReadWriteSpinLock.h"

class GfxDevice;
class GfxBuffer;

// A pooled buffer given out for one frame; an empty record has no buffer.
struct GeometryBufferRecord
{
    GfxBuffer* buffer = nullptr;
    uint32_t flags = 0;
    uint32_t kind = 0;
    uint32_t offset = 0;
    void* mapped = nullptr;
};

class ParticleGeometryBufferPool
{
public:
    static constexpr uint32_t kVertexKind = 1;
    static constexpr uint32_t kIndexKind = 2;
    static constexpr uint64_t kInitialVertexBytes = 32768;
    static constexpr uint64_t kInitialIndexBytes = 8192;

    ParticleGeometryBufferPool() = default;
    ~ParticleGeometryBufferPool();
    ParticleGeometryBufferPool(const ParticleGeometryBufferPool&) = delete;
    ParticleGeometryBufferPool& operator=(const ParticleGeometryBufferPool&) = delete;

    // Main thread: a mapped buffer of at least `bytes`, or an empty record
    // (the caller takes the device's per-frame buffers this frame).
    GeometryBufferRecord Acquire(GfxDevice& device, uint32_t kind, uint64_t bytes);
    // Phase 0 on the main thread, phase 1 where the device executes.
    void EndOfFrame(GfxDevice& device, int phase);
    // Before the device goes: every buffer back to it, the callback removed.
    void Shutdown(GfxDevice& device);

    // Only a device with a render thread is served, and never Metal, GLES
    // and the other kinds that cannot draw from buffers kept mapped.
    static bool DeviceServes(const GfxDevice& device);
    // 1.5 to the power ceil(log base 1.5 of the request), truncated.
    static uint64_t GrownSize(uint64_t request);

    // Observed by tests.
    size_t GetEntryCount(uint32_t kind) const { return m_Pools[kind == kIndexKind].entries.size(); }
    uint64_t GetTargetSize(uint32_t kind) const { return m_Pools[kind == kIndexKind].targetSize; }
    uint32_t GetWantedCount(uint32_t kind) const { return m_Pools[kind == kIndexKind].wanted.load(); }
    GfxBuffer* GetEntryBuffer(uint32_t kind, size_t i) const { return m_Pools[kind == kIndexKind].entries[i].buffer; }
    size_t GetRetiredCount() const { return m_Retired.size(); }

private:
    struct Entry
    {
        GfxBuffer* buffer = nullptr;
        void* mapped = nullptr;
        uint8_t used[2] = {0, 0};
    };
    struct Pool
    {
        std::vector<Entry> entries;
        uint64_t targetSize = 0;
        std::atomic<uint32_t> wanted{1};
    };
    void CreatePools(GfxDevice& device);
    void ResetSizes();

    Pool m_Pools[2];
    std::vector<GfxBuffer*> m_Retired;
    int m_MainSlot = 0;
    int m_DeviceSlot = 0;
    std::atomic<uint8_t> m_Busy{0};
    uint8_t m_ShuttingDown = 0;
    ReadWriteSpinLock m_Lock;
    GfxDevice* m_RegisteredWith = nullptr;
    bool m_SizesSet = false;
};

ParticleGeometryBufferPool& GetParticleGeometryBufferPool();
GeometryBufferRecord AcquireGeometryBuffer(GfxDevice& device, uint32_t kind, uint64_t bytes);

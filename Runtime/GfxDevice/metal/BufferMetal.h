// The Metal form of the engine's GPU buffer.  Each buffer owns a private
// scratch buffer and keeps its bytes in one allocation from it; a dynamic
// buffer rewritten while the GPU may still read it moves to a fresh
// allocation (renaming), so frames in flight keep their old bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

class MetalCommandContext;

constexpr uint32_t kMetalComputeTargetBits = 0x1F0;
constexpr uint32_t kMetalCounterTargetBits = 0xC0;
constexpr uint32_t kMetalGPUOnlyUsage = 4;

class BufferMetal : public GfxBuffer
{
public:
    explicit BufferMetal(const GfxBufferDesc& desc) : GfxBuffer(desc) {}
    ~BufferMetal() override;

    bool IsCompute() const { return (GetDesc().target & kMetalComputeTargetBits) != 0; }

    void Initialize(const void* data, bool wrap);
    uint8_t* BeginWrite(uint64_t offset, uint64_t size);
    void Update(const void* data, size_t size);
    void EndWrite();
    void SetName(const char* name);
    void UpdateLabel();
    void ReleaseStorage();
    // A GPU write recorded in the device's current command buffer.
    void RecordGPUWrite(MTLCommandBuffer* commandBuffer);
    void RecordGPUCounterUse(MTLCommandBuffer* commandBuffer);
    void WaitForGPUWriter(MetalCommandContext& context);
    void WaitForGPUCounterWriter(MetalCommandContext& context);

    // A wrapping buffer (no storage of its own) points at someone else's
    // allocation; its data size becomes that allocation's size.
    void PointAt(const MetalScratchAllocation& allocation);
    // The scratch memory a wrapping buffer takes its chunks from, when it
    // was made with one.
    DynamicVBOScratchMemory* GetScratchMemory() const { return m_ScratchMemory.get(); }
    void AdoptScratchMemory(std::unique_ptr<DynamicVBOScratchMemory> memory) { m_ScratchMemory = std::move(memory); }

    const MetalScratchAllocation& GetAllocation() const { return m_Allocation; }
    MetalScratchAllocation& GetAllocation() { return m_Allocation; }
    MetalScratchBuffer* GetScratchBuffer() const { return m_Scratch.get(); }
    uint64_t GetDataOffset() const { return m_DataOffset; }
    bool IsDynamic() const { return m_Dynamic; }
    bool OwnsStorage() const { return m_OwnsStorage; }
    bool IsCounterBuffer() const { return m_CounterBuffer; }
    bool HasPendingGPUWrite() const { return m_PendingGPUWrite; }
    // The write BeginWrite opened: (-1, -1) when none is open.
    int64_t GetWriteOffset() const { return m_WriteOffset; }
    int64_t GetWriteSize() const { return m_WriteSize; }
    const std::string& GetName() const { return m_Name; }
    // Bytes of data the buffer holds (its description's size, or 1 for 0).
    uint64_t GetDataSize() const { return m_DataSize; }
    uint8_t* DataAddress() const
    {
        return m_Allocation.contents != nullptr ? m_Allocation.contents + m_Allocation.offset + m_DataOffset : nullptr;
    }

private:
    void WaitForCommandBuffer(MTLRef<MTLCommandBuffer>& commandBuffer, MetalCommandContext& context);

    MetalScratchAllocation m_Allocation;
    std::unique_ptr<MetalScratchBuffer> m_Scratch;
    std::unique_ptr<DynamicVBOScratchMemory> m_ScratchMemory;
    int64_t m_WriteOffset = -1;
    int64_t m_WriteSize = -1;
    std::string m_Name;
    bool m_Dynamic = false;
    bool m_OwnsStorage = true;
    uint64_t m_DataOffset = 0;
    uint64_t m_DataSize = 0;
    MTLRef<MTLCommandBuffer> m_GPUWriter;
    MTLRef<MTLCommandBuffer> m_GPUCounterUser;
    bool m_PendingGPUWrite = false;
    bool m_CounterBuffer = false;
};

// The dynamic geometry's chunks, taken from the device's constant scratch
// buffer with alignment 64.  It keeps its own reference to the last chunk's
// Metal buffer until the next request, so the range outlives a wrapper that
// drops its view early.
class MetalDynamicVBOScratchMemory : public DynamicVBOScratchMemory
{
public:
    explicit MetalDynamicVBOScratchMemory(MetalScratchBuffer& scratch) : m_Scratch(scratch) {}
    void GetChunk(GfxBuffer* buffer, uint32_t size) override;

    const MetalScratchAllocation& GetCurrent() const { return m_Current; }
    uint32_t GetRequestedSize() const { return m_RequestedSize; }

private:
    MetalScratchBuffer& m_Scratch;
    MetalScratchAllocation m_Current;
    uint32_t m_RequestedSize = 0;
};

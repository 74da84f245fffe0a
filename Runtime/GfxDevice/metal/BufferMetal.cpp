/*
 * Gives a buffer its storage, opens and closes CPU writes into it, and remembers the command
 * buffers in which the GPU uses it. Initialize settles the layout and the scratch buffer; later
 * CPU data goes through BeginWrite, a copy and EndWrite, which stamps the allocation with the
 * current frame. BeginWrite compares that stamp with the last completed frame to choose between
 * overwriting in place and moving. The Record methods note GPU use, and the matching Wait method
 * has to run before the CPU touches what the GPU produced.
 */
#include "Runtime/GfxDevice/metal/BufferMetal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/Logging/LogAssert.h"

BufferMetal::~BufferMetal()
{
    ReleaseStorage();
}

void BufferMetal::ReleaseStorage()
{
    m_Allocation = MetalScratchAllocation();
    m_WriteOffset = m_WriteSize = -1;
    m_GPUWriter.reset();
    m_GPUCounterUser.reset();
    m_DataOffset = 0;
    m_Scratch.reset();
    // The id mapping goes with the storage, and Initialize puts it back at its end. Once the
    // device is gone the lookup gives null and there is nothing to unmap.
    if (IsCompute())
        if (GfxDeviceMetal* device = GetMetalDeviceObject())
            device->UnmapComputeBuffer(GetDesc().id, this);
}

void BufferMetal::Initialize(const void* data, bool wrap)
{
    ReleaseStorage();
    m_OwnsStorage = !wrap;
    const GfxBufferDesc& desc = GetDesc();
    uint64_t n = desc.size;
    if (!wrap && n == 0)
    {
        PrintConsole("Metal: buffer with 0 size was requested\n");
        n = 1;
    }
    m_DataSize = n;
    const bool compute = IsCompute();
    m_CounterBuffer = (desc.target & kMetalCounterTargetBits) != 0;
    m_Dynamic = !wrap && (compute || (desc.usage != kGfxBufferUsageStatic && desc.usage != kMetalGPUOnlyUsage));
    if (compute)
    {
        // A compute buffer keeps four counter bytes ahead of its data: a description of 256 bytes
        // takes 260, and data byte 0 lies at storage byte 4. m_DataSize was set earlier and stays
        // 256.
        m_DataOffset = 4;
        n += 4;
    }
    if (!wrap)
    {
        const int kind = compute ? 4 : desc.usage == kMetalGPUOnlyUsage ? 6 : 1;
        m_Scratch = std::make_unique<MetalScratchBuffer>(kind, static_cast<uint32_t>(n), m_Dynamic ? 16u : 1u, m_Dynamic ? 4u : 1u);
        // A dynamic buffer that comes with data leaves the allocation to BeginWrite, which finds
        // no Metal buffer and takes a chunk itself.
        if (!(data != nullptr && m_Dynamic && desc.usage != kMetalGPUOnlyUsage))
            m_Scratch->Allocate(static_cast<uint32_t>(n), &m_Allocation, 1);
        if (data != nullptr)
        {
            if (uint8_t* p = BeginWrite(0, n))
            {
                if (compute)
                    std::memset(p, 0, 4);
                std::memcpy(p + m_DataOffset, data, static_cast<size_t>(desc.size));
            }
            EndWrite();
        }
    }
    if (!compute)
        return;
    char name[32];
    std::snprintf(name, sizeof(name), "Compute_%d", static_cast<int>(desc.id));
    SetName(name);
    if (!m_OwnsStorage && m_Allocation.contents != nullptr && m_Allocation.storageMode != MTLStorageModePrivate)
        std::memset(m_Allocation.contents + m_Allocation.offset, 0, m_Allocation.size);
    if (GfxDeviceMetal* device = GetMetalDeviceObject())
        device->MapComputeBuffer(desc.id, this);
}

void BufferMetal::PointAt(const MetalScratchAllocation& allocation)
{
    m_Allocation = allocation;
    m_DataSize = allocation.size;
}

void MetalDynamicVBOScratchMemory::GetChunk(GfxBuffer* buffer, uint32_t size)
{
    m_RequestedSize = size;
    // Dropping the old chunk first means nothing of it can remain if Allocate leaves the result
    // untouched.
    m_Current = MetalScratchAllocation();
    m_Scratch.Allocate(size, &m_Current, 64);
    if (buffer != nullptr)
        static_cast<BufferMetal*>(buffer)->PointAt(m_Current);
}

uint8_t* BufferMetal::BeginWrite(uint64_t offset, uint64_t size)
{
    if (size == 0)
    {
        const uint64_t whole = m_OwnsStorage && m_Scratch ? m_Scratch->GetMinimumChunkSize() : m_Allocation.size;
        size = whole - offset;
    }
    // A stamp equal to the last completed frame still counts as busy. Written in frame 10 with
    // frame 9 completed, the buffer moves; once frame 11 has completed, it is rewritten in place.
    // Static and wrapping buffers do not move here.
    if (m_Dynamic && m_OwnsStorage && m_Scratch &&
        (!m_Allocation.buffer || m_Allocation.frame >= MetalLastCompletedFrameNumber()))
    {
        m_Scratch->FrameUpdate();
        MetalScratchAllocation previous = m_Allocation;
        m_Scratch->Allocate(m_Scratch->GetMinimumChunkSize(), &m_Allocation, 1);
        // A partial write keeps the rest of the contents.
        if (m_Allocation.contents != nullptr && previous.contents != nullptr && m_Allocation.storageMode != MTLStorageModePrivate)
            std::memcpy(m_Allocation.contents + m_Allocation.offset, previous.contents + previous.offset,
                        std::min(previous.size, m_Allocation.size));
        // The label sits on the Metal buffer, and the move may have brought in a different one.
        UpdateLabel();
    }
    m_WriteOffset = static_cast<int64_t>(offset);
    m_WriteSize = static_cast<int64_t>(size);
    if (m_Allocation.contents == nullptr)
        return nullptr;
    return m_Allocation.contents + m_Allocation.offset + offset;
}

void BufferMetal::EndWrite()
{
    m_Allocation.frame = MetalCurrentFrameNumber();
    m_WriteOffset = m_WriteSize = -1;
}

void BufferMetal::Update(const void* data, size_t size)
{
    if (data == nullptr || !m_Scratch)
        return;
    // Input longer than the description is cut: 300 bytes given to a 256-byte buffer copy 256.
    const size_t bytes = static_cast<size_t>(std::min<uint64_t>(size, GetDesc().size));
    if (uint8_t* p = BeginWrite(m_DataOffset, bytes))
        std::memcpy(p, data, bytes);
    EndWrite();
}

void BufferMetal::SetName(const char* name)
{
    if (name != nullptr)
        m_Name = name;
    UpdateLabel();
}

void BufferMetal::UpdateLabel()
{
    if (m_Allocation.buffer && !m_Name.empty())
        m_Allocation.buffer->setLabel(m_Name);
}

void BufferMetal::RecordGPUWrite(MTLCommandBuffer* commandBuffer)
{
    m_PendingGPUWrite = true;
    m_GPUWriter = MTLRef<MTLCommandBuffer>(commandBuffer);
    m_Allocation.frame = MetalCurrentFrameNumber();
}

void BufferMetal::RecordGPUCounterUse(MTLCommandBuffer* commandBuffer)
{
    m_PendingGPUWrite = true;
    m_GPUCounterUser = MTLRef<MTLCommandBuffer>(commandBuffer);
    m_Allocation.frame = MetalCurrentFrameNumber();
}

void BufferMetal::WaitForGPUWriter(MetalCommandContext& context)
{
    if (m_GPUWriter)
        WaitForCommandBuffer(m_GPUWriter, context);
}

void BufferMetal::WaitForGPUCounterWriter(MetalCommandContext& context)
{
    if (m_GPUCounterUser)
        WaitForCommandBuffer(m_GPUCounterUser, context);
}

void BufferMetal::WaitForCommandBuffer(MTLRef<MTLCommandBuffer>& commandBuffer, MetalCommandContext& context)
{
    // This second reference keeps the command buffer alive up to the last status check, whatever
    // happens to the member passed by reference.
    MTLRef<MTLCommandBuffer> waited = commandBuffer;
    // Only a committed command buffer can complete, so one that is still open is committed first
    // and replaced by a fresh one for later work.
    if (waited->status() < MTLCommandBufferStatusCommitted)
    {
        // The write is in the open command buffer: send it on its way.
        if (context.InRenderPass())
            context.EndRenderEncoder();
        m_PendingGPUWrite = false;
        context.Commit(MetalCommandContext::kCommitNoWait);
        context.EnsureCommandBuffer();
    }
    // The status is read again because the commit above may have changed it; a command buffer that
    // has finished needs no wait.
    const MTLCommandBufferStatus status = waited->status();
    if (status == MTLCommandBufferStatusCommitted || status == MTLCommandBufferStatusScheduled)
        waited->waitUntilCompleted();
    if (m_PendingGPUWrite)
    {
        if (context.InRenderPass())
            context.EndRenderEncoder();
        context.Commit(MetalCommandContext::kCommitWaitCompleted);
        context.EnsureCommandBuffer();
        m_PendingGPUWrite = false;
    }
    commandBuffer.reset();
}

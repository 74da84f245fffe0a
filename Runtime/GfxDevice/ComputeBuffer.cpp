/*
 * Owns the device side of compute buffers and keeps every live ComputeBuffer in one doubly linked
 * list, so that an id can be turned back into its object. Constructors link the object and, where
 * supported, obtain an id and a device buffer; the destructor gives these back and unlinks it. The
 * transfer and counter calls silently do nothing when the device buffer they need does not exist.
 * A mutex guards each access to the list, but not the buffers' contents.
 */
#include "Runtime/GfxDevice/ComputeBuffer.h"

#include <mutex>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// Buffers are made and released on the main thread and on job threads
// (particle instance buffers); the list is guarded.
std::mutex s_ComputeBufferListMutex;
ComputeBuffer* s_ComputeBufferList = nullptr;
}

// Flags add up: append alone gives 0x40 | 0x10 = 0x50, and no flags give 0x10. Raw or indirect
// arguments suppress the 0x10 bit, so the two together give 0x120.
uint32_t ComputeBuffer::DeviceTargetBits(uint32_t typeFlags)
{
    uint32_t bits = 0;
    if (typeFlags & kComputeBufferIndirectArgs)
        bits |= 0x100;
    if (typeFlags & kComputeBufferRaw)
        bits |= 0x20;
    if (typeFlags & kComputeBufferAppend)
        bits |= 0x40;
    if (typeFlags & kComputeBufferCounter)
        bits |= 0x80;
    if ((typeFlags & (kComputeBufferRaw | kComputeBufferIndirectArgs)) == 0)
        bits |= 0x10;
    return bits;
}

ComputeBuffer::ComputeBuffer(uint64_t count, uint64_t stride, uint32_t typeFlags) : m_Count(count), m_Stride(stride), m_TypeFlags(typeFlags)
{
    // Comes before the capability check because the destructor unlinks unconditionally. An object
    // without compute support is still in the list, just with no id or device buffer.
    Link();
    if (!GetGraphicsCaps().hasComputeShaders)
        return;
    GfxDevice& device = GetGfxDevice();
    m_BufferID = device.CreateComputeBufferID();
    GfxBufferDesc desc;
    desc.size = count * stride;
    // The stride is narrowed to 32 bits here, so it has to fit; the size is multiplied from the
    // 64-bit values.
    desc.stride = static_cast<uint32_t>(stride);
    desc.id = m_BufferID;
    desc.target = DeviceTargetBits(typeFlags);
    m_DeviceBuffer = device.CreateBuffer(desc);
    if (m_DeviceBuffer != nullptr)
        device.InitializeBuffer(m_DeviceBuffer, nullptr, 0);
}

// Takes at most an id and creates no device buffer, so uploads, reads and counter calls on such an
// object do nothing.
ComputeBuffer::ComputeBuffer(IdOnly, uint32_t count, uint32_t stride, bool deviceBacked) : m_Count(count), m_Stride(stride), m_TypeFlags(0)
{
    Link();
    if (deviceBacked)
        m_BufferID = GetGfxDevice().CreateComputeBufferID();
}

void ComputeBuffer::Link()
{
    std::lock_guard<std::mutex> lock(s_ComputeBufferListMutex);
    // New buffers go in at the head, so the list runs from newest to oldest.
    m_Next = s_ComputeBufferList;
    if (m_Next != nullptr)
        m_Next->m_Previous = this;
    s_ComputeBufferList = this;
}

ComputeBuffer::~ComputeBuffer()
{
    if (m_DeviceBuffer != nullptr)
        GetGfxDevice().DeleteBuffer(m_DeviceBuffer);
    if (m_BufferID != 0)
        GetGfxDevice().FreeComputeBufferID(m_BufferID);
    std::lock_guard<std::mutex> lock(s_ComputeBufferListMutex);
    // No previous element means this buffer is the head, so the head itself moves on to the next
    // one.
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        s_ComputeBufferList = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
}

void ComputeBuffer::SetData(const void* data, size_t size, size_t offset)
{
    ComputeBufferUpload(this, GetGfxDevice(), data, size, offset);
}

void ComputeBuffer::GetData(void* destination, size_t size, size_t offset) const
{
    if (destination != nullptr && size != 0 && m_DeviceBuffer != nullptr && m_BufferID != 0)
        GetGfxDevice().GetComputeBufferData(m_DeviceBuffer, destination, size, offset);
}

void ComputeBuffer::SetCounterValue(uint32_t value)
{
    // Only append and counter buffers have a counter to set; for other types the call is ignored.
    if ((m_TypeFlags & (kComputeBufferAppend | kComputeBufferCounter)) != 0 && m_DeviceBuffer != nullptr)
        GetGfxDevice().SetComputeBufferCounterValue(m_DeviceBuffer, value);
}

void ComputeBuffer::CopyCount(const ComputeBuffer* source, const ComputeBuffer* destination, uint32_t destinationOffset)
{
    if (source == nullptr || destination == nullptr || source->m_DeviceBuffer == nullptr || destination->m_DeviceBuffer == nullptr ||
        source->m_BufferID == 0 || destination->m_BufferID == 0)
        return;
    // Checked before the source's type, so a bad offset such as 6 warns even when the source has
    // no counter to copy.
    if (destinationOffset % 4 != 0)
    {
        WarningString("dstOffsetBytes must be a multiple of 4");
        return;
    }
    if ((source->m_TypeFlags & (kComputeBufferAppend | kComputeBufferCounter)) != 0)
        GetGfxDevice().CopyComputeBufferCount(source->m_DeviceBuffer, destination->m_DeviceBuffer, destinationOffset);
}

ComputeBuffer* ComputeBuffer::FindByID(ComputeBufferID id)
{
    // Buffers without an id hold 0, so a search for 0 would otherwise return one of them.
    if (id == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(s_ComputeBufferListMutex);
    for (ComputeBuffer* b = s_ComputeBufferList; b != nullptr; b = b->m_Next)
        if (b->m_BufferID == id)
            return b;
    return nullptr;
}

GfxBuffer* ComputeBuffer::FindDeviceBuffer(ComputeBufferID id)
{
    ComputeBuffer* b = FindByID(id);
    // Null has two causes here: no buffer has the id, or the buffer has an id but no device
    // buffer.
    return b != nullptr ? b->m_DeviceBuffer : nullptr;
}

ComputeBuffer* ComputeBuffer::First()
{
    // The lock covers only the read of the head; the caller must make sure the returned buffer
    // stays alive while it uses it.
    std::lock_guard<std::mutex> lock(s_ComputeBufferListMutex);
    return s_ComputeBufferList;
}

void ComputeBufferUpload(ComputeBuffer* buffer, GfxDevice& device, const void* data, size_t size, size_t offset)
{
    // Takes the device as a parameter so that a caller can upload through a device other than the
    // one SetData passes. A null buffer is accepted and ignored.
    if (buffer != nullptr && data != nullptr && size != 0 && buffer->GetDeviceBuffer() != nullptr && buffer->GetBufferHandle() != 0)
        device.SetComputeBufferData(buffer->GetDeviceBuffer(), data, size, offset);
}

// The GPU buffer that compute kernels read and write, with the list of all
// such buffers so that a buffer id found in a command or a property sheet
// leads back to its device buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

enum ComputeBufferTypeFlags : uint32_t
{
    kComputeBufferRaw = 1u << 0,
    kComputeBufferAppend = 1u << 1,
    kComputeBufferCounter = 1u << 2,
    kComputeBufferIndirectArgs = 1u << 8,
};

class ComputeBuffer
{
public:
    // Links the buffer into the global list; on a device with compute
    // support takes a buffer id and creates and initialises the device
    // buffer of count x stride bytes.
    ComputeBuffer(uint64_t count, uint64_t stride, uint32_t typeFlags);
    // A buffer that only carries its sizes and, when deviceBacked, a buffer
    // id (the particle instance buffers, which the device fills itself).
    struct IdOnly
    {
    };
    ComputeBuffer(IdOnly, uint32_t count, uint32_t stride, bool deviceBacked);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    uint64_t GetCount() const { return m_Count; }
    uint64_t GetStride() const { return m_Stride; }
    uint32_t GetTypeFlags() const { return m_TypeFlags; }
    ComputeBufferID GetBufferHandle() const { return m_BufferID; }
    GfxBuffer* GetDeviceBuffer() const { return m_DeviceBuffer; }

    // Writes bytes at the offset; nothing without data, bytes or device buffer.
    void SetData(const void* data, size_t size, size_t offset);
    // Reads bytes from the offset into destination (what the device holds).
    void GetData(void* destination, size_t size, size_t offset) const;
    // The append or counter buffer's counter word.
    void SetCounterValue(uint32_t value);
    // The source's counter into the destination at a 4-byte aligned offset.
    static void CopyCount(const ComputeBuffer* source, const ComputeBuffer* destination, uint32_t destinationOffset);

    // The live buffer of an id, or null; the device buffer of an id, or null.
    static ComputeBuffer* FindByID(ComputeBufferID id);
    static GfxBuffer* FindDeviceBuffer(ComputeBufferID id);
    // The first buffer of the global list and the one after this.
    static ComputeBuffer* First();
    ComputeBuffer* Next() const { return m_Next; }

    // The device usage bits a buffer of these type flags is created with.
    static uint32_t DeviceTargetBits(uint32_t typeFlags);

private:
    void Link();

    uint64_t m_Count;
    uint64_t m_Stride;
    ComputeBufferID m_BufferID = 0;
    uint32_t m_TypeFlags;
    GfxBuffer* m_DeviceBuffer = nullptr;
    ComputeBuffer* m_Previous = nullptr;
    ComputeBuffer* m_Next = nullptr;
};

// Bytes into a compute buffer's device buffer
// when data, size and the device buffer are all there.
void ComputeBufferUpload(ComputeBuffer* buffer, GfxDevice& device, const void* data, size_t size, size_t offset);

#include "Runtime/GfxDevice/SharedGeometryBuffers.h"

#include "Runtime/GfxDevice/GfxDevice.h"

// The device is being torn down when this runs: its buffers were released
// through it (DestroyGfxDevice) or die with it.
SharedGeometryBuffers::~SharedGeometryBuffers() = default;

GfxGeometryChunk SharedGeometryBuffers::Reserve(int kind, uint32_t count, uint32_t stride)
{
    Piece& piece = m_Pieces[kind == 1 ? 0 : 1];
    const uint64_t size = uint64_t(count) * stride;
    // Pieces start at a multiple of their stride so draws can address them
    // in whole elements.
    uint64_t start = stride != 0 ? (piece.used + stride - 1) / stride * stride : piece.used;
    if (piece.buffer == nullptr || start + size > piece.capacity)
    {
        if (piece.buffer != nullptr)
            m_Retired.push_back(piece.buffer);
        // A frame that outgrew the buffer gets one twice as large, so the
        // next frame fits in one.
        uint64_t capacity = piece.capacity != 0 ? piece.capacity * 2 : 64 * 1024;
        while (capacity < size)
            capacity *= 2;
        GfxBufferDesc desc;
        desc.size = capacity;
        desc.target = kind == 1 ? kGfxBufferTargetVertex : kGfxBufferTargetIndex;
        desc.usage = kGfxBufferUsageDynamic;
        piece.buffer = m_Device.CreateBuffer(desc);
        // Devices give a buffer its storage at initialisation.
        if (piece.buffer != nullptr)
            m_Device.InitializeBuffer(piece.buffer, nullptr, size_t(capacity));
        piece.capacity = piece.buffer != nullptr ? capacity : 0;
        piece.used = 0;
        start = 0;
        if (piece.buffer == nullptr)
            return GfxGeometryChunk();
    }
    GfxGeometryChunk chunk;
    chunk.buffer = piece.buffer;
    chunk.offset = start;
    chunk.size = size;
    piece.used = start + size;
    return chunk;
}

void SharedGeometryBuffers::ReleasePerFrame()
{
    for (GfxBuffer* buffer : m_Retired)
        m_Device.DeleteBuffer(buffer);
    m_Retired.clear();
    for (Piece& piece : m_Pieces)
        piece.used = 0;
}

void SharedGeometryBuffers::ReleaseAll()
{
    ReleasePerFrame();
    for (Piece& piece : m_Pieces)
    {
        if (piece.buffer != nullptr)
            m_Device.DeleteBuffer(piece.buffer);
        piece = Piece();
    }
}

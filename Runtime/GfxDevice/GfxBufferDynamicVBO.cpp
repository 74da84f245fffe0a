/*
 * Hands out per-frame geometry memory, takes it back and draws it. GetChunk reserves transient
 * vertex and index ranges and maps them, the caller fills the pointers, ReleaseChunk unmaps what
 * was really written, and DrawChunk turns the reservations into draws. The handles, the mapped
 * flags and m_Chunk carry one chunk between these calls, so they must come in that order and a new
 * GetChunk replaces the previous chunk. Where quads are not native, the conversion to triangles
 * happens in ReleaseChunk, because only then are the quad indices complete.
 */
#include "Runtime/GfxDevice/GfxBufferDynamicVBO.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <cstdint>

GfxBufferDynamicVBO::~GfxBufferDynamicVBO()
{
    // Only the device may free its buffers, and it is being destroyed when
    // this runs: owners call ReleaseBuffers first.
}

// Only forgets the reservations and unmaps nothing, so a range still mapped must go through
// ReleaseChunk first. The quad scratch memory is left alone.
void GfxBufferDynamicVBO::ClearChunk()
{
    m_VertexHandle = GfxBufferHandle();
    m_IndexHandle = GfxBufferHandle();
    m_VertexMapped = m_IndexMapped = m_ConvertQuads = false;
    m_Chunk = DynamicVBOChunkState();
}

// Returns false with both pointers null if a mapping fails or the quad indices to convert are not
// 16-bit. A zero-sized vertex or index request is no failure: its pointer just stays null.
bool GfxBufferDynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount, int renderMode,
                                   void** vertexData, void** indexData)
{
    *vertexData = nullptr;
    *indexData = nullptr;
    ClearChunk();
    m_Chunk.vertexStride = vertexStride;
    m_Chunk.indexStride = indexStride;
    m_Chunk.vertexCount = vertexCount;
    m_Chunk.indexCount = indexCount;
    m_Chunk.renderMode = renderMode;
    m_Chunk.hasIndices = indexCount > 0 ? 1 : 0;
    bool ok = true;
    if (renderMode == 2 && !GetGraphicsCaps().hasNativeQuads)
    {
        // The caller's quad indices wait on the CPU for their conversion.
        m_ConvertQuads = true;
        // Quads given as vertices alone are converted from their count.
        if (indexCount > 0 && indexStride != 2)
            ok = false;
        else if (indexCount > 0)
        {
            // The caller writes its indices here instead of into device memory. A non-empty
            // scratch array is also how ReleaseChunk knows that the quads came with indices.
            m_QuadScratch.resize_uninitialized(indexCount);
            *indexData = m_QuadScratch.data();
        }
    }
    // Widened before multiplying, so large strides and counts cannot wrap in 32 bits.
    const uint64_t vertexBytes = uint64_t(vertexStride) * vertexCount;
    if (ok && vertexBytes != 0)
    {
        m_VertexHandle = ReserveTransientGeometry(m_Device, kTransientVertices, vertexCount, vertexStride);
        *vertexData = m_Device.BeginBufferWrite(ResolveTransientHandle(m_VertexHandle), size_t(GetTransientOffset(m_VertexHandle)),
                                                size_t(vertexBytes));
        m_VertexMapped = *vertexData != nullptr;
        ok = m_VertexMapped;
    }
    const uint64_t indexBytes = uint64_t(indexStride) * indexCount;
    if (ok && !m_ConvertQuads && indexBytes != 0)
    {
        m_IndexHandle = ReserveTransientGeometry(m_Device, kTransientIndices, indexCount, indexStride);
        *indexData = m_Device.BeginBufferWrite(ResolveTransientHandle(m_IndexHandle), size_t(GetTransientOffset(m_IndexHandle)),
                                               size_t(indexBytes));
        m_IndexMapped = *indexData != nullptr;
        ok = m_IndexMapped;
    }
    if (ok)
        return true;
    // A vertex range may already be mapped when the index mapping fails; releasing with zero
    // counts ends that write before ClearChunk drops the handle.
    ReleaseChunk(0, 0);
    ClearChunk();
    m_Chunk.renderMode = -1;
    *vertexData = nullptr;
    *indexData = nullptr;
    return false;
}

// The written counts replace the reserved ones and set both the bytes committed and what is drawn,
// so they must not exceed what GetChunk was asked for.
void GfxBufferDynamicVBO::ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten)
{
    m_Chunk.vertexCount = verticesWritten;
    m_Chunk.indexCount = indicesWritten;
    if (m_ConvertQuads)
    {
        const bool fromIndices = !m_QuadScratch.empty();
        uint32_t n = fromIndices ? (indicesWritten < kMaxQuadIndices ? indicesWritten : kMaxQuadIndices) : verticesWritten;
        // Drops an incomplete last quad: 10 becomes 8, which gives 2 quads, 12 indices and 24
        // bytes.
        n &= ~3u;
        uint32_t converted = 0;
        if (n >= 4)
        {
            m_IndexHandle = ReserveTransientGeometry(m_Device, kTransientIndices, n / 4 * 6, 2);
            void* out = m_Device.BeginBufferWrite(ResolveTransientHandle(m_IndexHandle), size_t(GetTransientOffset(m_IndexHandle)),
                                                  size_t(n / 4 * 12));
            if (out != nullptr)
            {
                QuadsToTriangles(static_cast<uint16_t*>(out), fromIndices ? m_QuadScratch.data() : nullptr, n);
                m_IndexMapped = true;
                converted = n / 4 * 6;
            }
            else
                m_IndexHandle = GfxBufferHandle();
        }
        // From here the chunk describes 16-bit triangle indices, so the commit below and DrawChunk
        // need not know that it began as quads.
        m_Chunk.indexCount = converted;
        m_Chunk.indexStride = 2;
        m_Chunk.renderMode = 0;
        m_QuadScratch.clear();
        m_QuadScratch.shrink_to_fit();
        m_ConvertQuads = false;
    }
    if (m_VertexMapped)
        m_Device.EndBufferWrite(ResolveTransientHandle(m_VertexHandle), size_t(m_Chunk.vertexCount) * m_Chunk.vertexStride);
    if (m_IndexMapped)
        m_Device.EndBufferWrite(ResolveTransientHandle(m_IndexHandle), size_t(m_Chunk.indexCount) * m_Chunk.indexStride);
    m_VertexMapped = m_IndexMapped = false;
}

void GfxBufferDynamicVBO::DrawChunk(VertexDeclaration* declaration)
{
    const bool indexed = m_IndexHandle.kind != 0;
    if (m_Chunk.vertexCount == 0 || m_VertexHandle.kind == 0 || (indexed && m_Chunk.indexCount == 0))
        return;
    const uint32_t stride = m_Chunk.vertexStride;
    const uint64_t offset = GetTransientOffset(m_VertexHandle);
    // The draw addresses the chunk by vertex number rather than by byte: an offset of 240 with
    // stride 24 gives first vertex 10. This relies on reservations starting at a multiple of their
    // stride.
    const uint32_t first = stride != 0 ? uint32_t((offset + stride - 1) / stride) : 0u;
    DrawBuffersRange range;
    range.topology = m_Chunk.renderMode;
    range.vertexCount = m_Chunk.vertexCount;
    if (indexed)
    {
        range.firstIndexByte = uint32_t(GetTransientOffset(m_IndexHandle));
        range.indexCount = m_Chunk.indexCount;
        range.baseVertex = first;
    }
    else
        range.firstVertex = first;
    VertexStreamSource streams[2];
    streams[0].buffer = ResolveTransientHandle(m_VertexHandle);
    streams[0].stride = stride;
    int streamCount = 1;
    // Channels the chunk lacks read their default values from a second
    // stream that reaches every vertex the draws address.
    if (declaration != nullptr && declaration->UsesStream(1))
    {
        // Counted from vertex 0 of the buffer, because both streams are read with the same vertex
        // numbers: first 10 with 100 vertices needs 110 default entries. The clamp keeps the value
        // within the int parameter.
        const uint64_t reach = uint64_t(first) + m_Chunk.vertexCount;
        uint32_t defaultStride = 0;
        streams[1].buffer = m_Device.GetDefaultVertexBuffer(0, int(reach < uint64_t(INT32_MAX) ? reach : uint64_t(INT32_MAX)), &defaultStride);
        streams[1].stride = defaultStride;
        if (streams[1].buffer != nullptr)
            streamCount = 2;
    }
    GfxBuffer* indices = indexed ? ResolveTransientHandle(m_IndexHandle) : nullptr;
    const int format = indexed ? kIndexFormat16 : kIndexFormatNone;
    // Chunks with the caller's own indices, or with none, fit one draw. What remains is quads that
    // were given as vertices alone.
    if (m_Chunk.hasIndices || !indexed)
    {
        m_Device.DrawBuffers(indices, format, streams, streamCount, &range, 1, declaration);
        return;
    }
    // Consecutive quads converted to triangles: pieces small enough for the
    // 16-bit indices, each reading the start of the generated indices.
    for (uint32_t done = 0; done < m_Chunk.vertexCount; done += kMaxQuadPieceVertices)
    {
        const uint32_t left = m_Chunk.vertexCount - done;
        const uint32_t piece = left < kMaxQuadPieceVertices ? left : kMaxQuadPieceVertices;
        DrawBuffersRange part = range;
        // With 20000 vertices the pieces are 16384 and 3616, drawing 24576 and 5424 indices at
        // base vertices first and first + 16384.
        part.indexCount = piece / 4 * 6;
        part.baseVertex = first + done;
        part.vertexCount = piece;
        if (part.indexCount != 0)
            m_Device.DrawBuffers(indices, format, streams, streamCount, &part, 1, declaration);
    }
}

void GfxBufferDynamicVBO::ReleaseTransientBuffers()
{
    ReleaseAllTransientBuffers(&m_Device);
}

size_t GfxBufferDynamicVBO::GetBufferCount() const
{
    const TransientGeometryBuffers& r = GetTransientGeometryBuffers();
    // The calling thread's buffers may belong to another device, and those do not count here.
    if (r.device != &m_Device)
        return 0;
    return (r.vertices.buffer != nullptr ? 1 : 0) + (r.indices.buffer != nullptr ? 1 : 0);
}

/*
 * Hands out CPU memory for geometry built on the fly and draws it through the device. The calls go
 * in order: GetChunk resets m_Chunk and sizes the two byte vectors, ReleaseChunk records how much
 * was really written, and DrawChunk issues one draw from those counts. The next GetChunk resizes
 * the same vectors, so pointers from an earlier chunk must not be kept.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
uint64_t HashReleasedBytes(uint64_t hash, const uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}
}

bool DynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount, int renderMode,
                          void** vertexData, void** indexData)
{
    *vertexData = nullptr;
    *indexData = nullptr;
    // Counts go back to zero here, so a DrawChunk before ReleaseChunk draws nothing.
    m_Chunk = DynamicVBOChunkState();
    m_Chunk.vertexStride = vertexStride;
    m_Chunk.indexStride = indexStride;
    m_Chunk.renderMode = renderMode;
    m_Chunk.hasIndices = indexCount != 0 ? 1 : 0;
    m_Vertices.resize(size_t(vertexStride) * vertexCount);
    m_Indices.resize(size_t(indexStride) * indexCount);
    if (vertexCount != 0)
        *vertexData = m_Vertices.data();
    if (indexCount != 0)
        *indexData = m_Indices.data();
    return true;
}

void DynamicVBO::ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten)
{
    // Widened before the multiplication, so with a 64-bit size_t a large count cannot wrap and
    // slip under the size check.
    size_t vertexBytes = size_t(verticesWritten) * m_Chunk.vertexStride;
    size_t indexBytes = size_t(indicesWritten) * m_Chunk.indexStride;
    if (vertexBytes > m_Vertices.size() || indexBytes > m_Indices.size())
    {
        // More than was handed out: nothing of the chunk is drawn.
        m_Chunk.vertexCount = 0;
        m_Chunk.indexCount = 0;
        return;
    }
    m_Chunk.vertexCount = verticesWritten;
    m_Chunk.indexCount = indicesWritten;
    // One hash runs on through all accepted chunks, vertex bytes before index bytes, so the order
    // of releases changes the result.
    m_ReleasedHash = HashReleasedBytes(m_ReleasedHash, m_Vertices.data(), vertexBytes);
    m_ReleasedHash = HashReleasedBytes(m_ReleasedHash, m_Indices.data(), indexBytes);
    ++m_ReleasedChunks;
}

void DynamicVBO::DrawChunk(VertexDeclaration* declaration)
{
    if (m_Chunk.vertexCount == 0)
        return;
    VertexStreamSource stream;
    stream.stride = m_Chunk.vertexStride;
    DrawBuffersRange range;
    range.topology = m_Chunk.renderMode;
    range.indexCount = m_Chunk.indexCount;
    range.vertexCount = m_Chunk.vertexCount;
    range.instanceCount = 1;
    m_Device.DrawBuffers(nullptr, m_Chunk.indexCount != 0 ? kIndexFormat16 : kIndexFormatNone, &stream, 1, &range, 1, declaration);
}

void DynamicVBO::ReleaseRetiredBuffers()
{
    ++m_Retires;
}

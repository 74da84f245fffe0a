#include "Runtime/GfxDevice/GfxBufferDynamicVBO.h"

#include "Runtime/GfxDevice/GfxDevice.h"

GfxBufferDynamicVBO::~GfxBufferDynamicVBO()
{
    // Only the device may free its buffers, and it is being destroyed when
    // this runs: owners call ReleaseBuffers first.
}

GfxBuffer* GfxBufferDynamicVBO::TakeBuffer(int kind, uint64_t size)
{
    std::vector<GfxBuffer*>& free = m_Free[kind];
    for (size_t i = 0; i < free.size(); ++i)
    {
        if (free[i]->GetSize() >= size)
        {
            GfxBuffer* buffer = free[i];
            free.erase(free.begin() + long(i));
            return buffer;
        }
    }
    uint64_t capacity = 64 * 1024;
    while (capacity < size)
        capacity *= 2;
    GfxBufferDesc desc;
    desc.size = capacity;
    desc.target = kind == 0 ? kGfxBufferTargetVertex : kGfxBufferTargetIndex;
    desc.usage = kGfxBufferUsageDynamic;
    desc.stride = kind == 0 ? 0 : 2;
    return m_Device.CreateBuffer(desc);
}

bool GfxBufferDynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount, int renderMode,
                                   void** vertexData, void** indexData)
{
    *vertexData = nullptr;
    *indexData = nullptr;
    m_Chunk = DynamicVBOChunkState();
    m_Chunk.vertexStride = vertexStride;
    m_Chunk.indexStride = indexStride;
    m_Chunk.renderMode = renderMode;
    m_Chunk.hasIndices = indexCount != 0 ? 1 : 0;
    m_Drawable = false;
    const uint64_t sizes[2] = {uint64_t(vertexStride) * vertexCount, uint64_t(indexStride) * indexCount};
    void* mapped[2] = {};
    for (int kind = 0; kind < 2; ++kind)
    {
        m_Mapped[kind] = false;
        if (sizes[kind] == 0)
            continue;
        const uint64_t stride = kind == 0 ? vertexStride : indexStride;
        uint64_t start = stride != 0 ? (m_Offset[kind] + stride - 1) / stride * stride : m_Offset[kind];
        if (m_Current[kind] == nullptr || start + sizes[kind] > m_Current[kind]->GetSize())
        {
            if (m_Current[kind] != nullptr)
                (m_Offset[kind] != 0 ? m_Retired[kind] : m_Free[kind]).push_back(m_Current[kind]);
            m_Current[kind] = TakeBuffer(kind, sizes[kind]);
            m_Offset[kind] = 0;
            start = 0;
        }
        m_Start[kind] = start;
        if (m_Current[kind] != nullptr)
            mapped[kind] = m_Device.BeginBufferWrite(m_Current[kind], size_t(start), size_t(sizes[kind]));
        if (mapped[kind] == nullptr)
        {
            // Nothing is handed out unless every part got memory.
            for (int k = 0; k < kind; ++k)
                if (m_Mapped[k])
                    m_Device.EndBufferWrite(m_Current[k], 0);
            m_Mapped[0] = m_Mapped[1] = false;
            m_Chunk.renderMode = -1;
            return false;
        }
        m_Mapped[kind] = true;
    }
    *vertexData = mapped[0];
    *indexData = mapped[1];
    return true;
}

void GfxBufferDynamicVBO::ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten)
{
    const bool fits = (verticesWritten == 0 || m_Mapped[0]) && (indicesWritten == 0 || m_Mapped[1]);
    if (m_Mapped[0])
        m_Device.EndBufferWrite(m_Current[0], fits ? size_t(verticesWritten) * m_Chunk.vertexStride : 0u);
    if (m_Mapped[1])
        m_Device.EndBufferWrite(m_Current[1], fits ? size_t(indicesWritten) * m_Chunk.indexStride : 0u);
    m_Mapped[0] = m_Mapped[1] = false;
    m_Chunk.vertexCount = fits ? verticesWritten : 0;
    m_Chunk.indexCount = fits ? indicesWritten : 0;
    // The written part is used up whether or not it is drawn.
    m_Offset[0] = m_Start[0] + uint64_t(m_Chunk.vertexCount) * m_Chunk.vertexStride;
    m_Offset[1] = m_Start[1] + uint64_t(m_Chunk.indexCount) * m_Chunk.indexStride;
    m_Drawable = fits && verticesWritten != 0;
}

void GfxBufferDynamicVBO::DrawChunk(VertexDeclaration* declaration)
{
    if (!m_Drawable || m_Current[0] == nullptr)
        return;
    m_Drawable = false;
    VertexStreamSource stream;
    stream.buffer = m_Current[0];
    stream.stride = m_Chunk.vertexStride;
    DrawBuffersRange range;
    range.topology = m_Chunk.renderMode;
    range.indexCount = m_Chunk.indexCount;
    range.vertexCount = m_Chunk.vertexCount;
    range.instanceCount = 1;
    const uint32_t firstVertex = m_Chunk.vertexStride != 0 ? uint32_t(m_Start[0] / m_Chunk.vertexStride) : 0u;
    if (m_Chunk.indexCount != 0)
    {
        range.baseVertex = firstVertex;
        range.firstIndexByte = uint32_t(m_Start[1]);
    }
    else
        range.firstVertex = firstVertex;
    GfxBuffer* indices = m_Chunk.indexCount != 0 ? m_Current[1] : nullptr;
    int format = indices != nullptr ? kIndexFormat16 : kIndexFormatNone;
    if (m_Chunk.renderMode == 2 && indices == nullptr)
    {
        // Quads through the shared quad index buffer, as triangles.
        const int quads = int(m_Chunk.vertexCount / 4);
        if (quads == 0)
            return;
        indices = m_Device.GetQuadIndexBuffer(quads);
        if (indices == nullptr)
            return;
        format = indices->GetStride() == 4 ? kIndexFormat32 : kIndexFormat16;
        range.topology = 0;
        range.indexCount = uint32_t(quads) * 6;
        range.baseVertex = firstVertex;
        range.firstVertex = 0;
    }
    m_Device.DrawBuffers(indices, format, &stream, 1, &range, 1, declaration);
}

void GfxBufferDynamicVBO::ReleaseRetiredBuffers()
{
    for (int kind = 0; kind < 2; ++kind)
    {
        // The current buffer starts over too: its chunks were drawn.
        if (m_Current[kind] != nullptr && m_Offset[kind] != 0)
        {
            m_Retired[kind].push_back(m_Current[kind]);
            m_Current[kind] = nullptr;
            m_Offset[kind] = 0;
        }
        m_Free[kind].insert(m_Free[kind].end(), m_Retired[kind].begin(), m_Retired[kind].end());
        m_Retired[kind].clear();
    }
}

void GfxBufferDynamicVBO::ReleaseBuffers()
{
    ReleaseRetiredBuffers();
    for (int kind = 0; kind < 2; ++kind)
    {
        if (m_Current[kind] != nullptr)
            m_Free[kind].push_back(m_Current[kind]);
        m_Current[kind] = nullptr;
        for (GfxBuffer* buffer : m_Free[kind])
            m_Device.DeleteBuffer(buffer);
        m_Free[kind].clear();
    }
}

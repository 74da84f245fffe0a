/*
 * Presents a dynamic vertex buffer to the recording thread and replays its use on the real device.
 * While the client is serializing, GetChunk hands out staging memory, ReleaseChunk clamps the
 * written counts and sends the chunk with its bytes as command 10133, and DrawChunk and
 * ReleaseRetiredBuffers send 10134 and 10135. RunCommand reads those commands in the same field
 * order and repeats the calls on the device's own buffer. When the client is not serializing, the
 * calls go straight to the real device. m_Chunk links the steps, so the order is GetChunk,
 * ReleaseChunk, DrawChunk.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"

#include <cstring>

#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
// The swap hands the old block to the local array, whose destructor frees it on return; the
// staging member is left empty.
void FreeDynamicStaging(dynamic_array<uint8_t, 32>& staging)
{
    dynamic_array<uint8_t, 32> empty(kMemTempAlloc);
    staging.swap(empty);
}
}

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client)
    : DynamicVBO(client), m_Client(client), m_VertexStaging(kMemTempAlloc), m_IndexStaging(kMemTempAlloc), m_OwnerThread(GetCurrentGfxThreadID())
{
}

ThreadedDynamicVBO::~ThreadedDynamicVBO()
{
    FreeDynamicStaging(m_VertexStaging);
    FreeDynamicStaging(m_IndexStaging);
}

bool ThreadedDynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount, int renderMode,
                                  void** vertexData, void** indexData)
{
    // GetChunk and ReleaseChunk each make this test on their own, so the serializing state must
    // not change between the two, or a chunk taken on one path would be released on the other.
    if (!m_Client.IsSerializing())
        return GetRealGfxDevice().GetDynamicVBO().GetChunk(vertexStride, vertexCount, indexStride, indexCount, renderMode, vertexData, indexData);
    *vertexData = nullptr;
    *indexData = nullptr;
    m_Chunk = DynamicVBOChunkState();
    m_Chunk.vertexStride = vertexStride;
    m_Chunk.indexStride = indexStride;
    m_Chunk.renderMode = renderMode;
    m_Chunk.hasIndices = indexCount != 0 ? 1 : 0;
    // Cleared for each chunk, so that ReleaseChunk does not judge a chunk without indices by the
    // previous one.
    m_IndicesHandedOut = false;
    bool ok = true;
    if (vertexCount != 0)
    {
        // The product is taken in size_t: stride 32 and 100 vertices stage 3200 bytes. The
        // contents start out uninitialized, so the caller must write every vertex it later
        // reports.
        m_VertexStaging.resize_uninitialized(size_t(vertexStride) * vertexCount);
        *vertexData = m_VertexStaging.data();
        ok = ok && *vertexData != nullptr;
    }
    if (indexCount != 0)
    {
        m_IndexStaging.resize_uninitialized(size_t(indexStride) * indexCount);
        *indexData = m_IndexStaging.data();
        m_IndicesHandedOut = *indexData != nullptr;
        ok = ok && *indexData != nullptr;
    }
    if (!ok)
    {
        // A refused chunk keeps none of the strides or flags set above.
        m_Chunk = DynamicVBOChunkState();
        m_Chunk.renderMode = -1;
    }
    return ok;
}

void ThreadedDynamicVBO::ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten)
{
    if (!m_Client.IsSerializing())
    {
        GetRealGfxDevice().GetDynamicVBO().ReleaseChunk(verticesWritten, indicesWritten);
        return;
    }
    // Never more than was staged.
    uint32_t vertexRoom = m_Chunk.vertexStride != 0 ? static_cast<uint32_t>(m_VertexStaging.size() / m_Chunk.vertexStride) : 0;
    uint32_t indexRoom = m_Chunk.indexStride != 0 ? static_cast<uint32_t>(m_IndexStaging.size() / m_Chunk.indexStride) : 0;
    // With 3200 bytes staged at stride 32 there is room for 100 vertices, so a report of 120 is
    // cut to 100 and the stream write below cannot read past the staging array.
    m_Chunk.vertexCount = verticesWritten < vertexRoom ? verticesWritten : vertexRoom;
    m_Chunk.indexCount = indicesWritten < indexRoom ? indicesWritten : indexRoom;
    // A chunk that was given index memory but got no indices is not sent; one requested without
    // indices needs only vertices.
    if (m_Chunk.vertexCount != 0 && (m_Chunk.indexCount != 0 || !m_IndicesHandedOut))
    {
        GfxCommandWriter& writer = m_Client.GetWriter();
        ThreadedStreamBuffer& stream = writer.GetStream();
        writer.WriteCommandId(10133);
        // RunCommand reads in this order: state, vertex bytes, then index bytes only if indexCount
        // is not 0. Any change here has to be made there too.
        writer.WriteValue(m_Chunk);
        stream.WriteStreamingData(m_VertexStaging.data(), m_Chunk.vertexCount * m_Chunk.vertexStride, 0, 4, kGfxCommandChunkSize);
        if (m_Chunk.indexCount != 0)
            stream.WriteStreamingData(m_IndexStaging.data(), m_Chunk.indexCount * m_Chunk.indexStride, 0, 4, kGfxCommandChunkSize);
        writer.Publish();
        writer.Wake();
    }
    // Staging lives for one chunk only; m_Chunk stays, because DrawChunk looks at its vertexCount.
    FreeDynamicStaging(m_VertexStaging);
    FreeDynamicStaging(m_IndexStaging);
    m_IndicesHandedOut = false;
}

void ThreadedDynamicVBO::DrawChunk(VertexDeclaration* declaration)
{
    if (!m_Client.IsSerializing())
    {
        GetRealGfxDevice().GetDynamicVBO().DrawChunk(declaration);
        return;
    }
    m_Client.BeforeDrawCall();
    if (m_Chunk.vertexCount == 0)
        return;
    GfxCommandWriter& writer = m_Client.GetWriter();
    writer.WriteCommandId(10134);
    // Only the pointer travels, so the declaration must still exist when the render thread runs
    // the command.
    writer.WriteAddr(declaration);
    writer.Publish();
    writer.Wake();
}

void ThreadedDynamicVBO::ReleaseRetiredBuffers()
{
    if (!m_Client.IsSerializing())
    {
        GetRealGfxDevice().GetDynamicVBO().ReleaseRetiredBuffers();
        return;
    }
    GfxCommandWriter& writer = m_Client.GetWriter();
    writer.WriteCommandId(10135);
    writer.Publish();
    writer.Wake();
}

// Any id other than 10135 and 10134 is taken to be a chunk, so a new command needs its own branch
// before the chunk read.
void ThreadedDynamicVBO::RunCommand(uint32_t id, GfxDevice& device, ThreadedStreamBuffer& stream)
{
    if (id == 10135)
    {
        device.GetDynamicVBO().ReleaseRetiredBuffers();
        return;
    }
    if (id == 10134)
    {
        // Read before the state test, since a skipped draw must still consume its payload.
        VertexDeclaration* declaration = GfxStreamReadAddr<VertexDeclaration>(stream);
        if (device.IsValidState())
            device.GetDynamicVBO().DrawChunk(declaration);
        return;
    }
    DynamicVBOChunkState chunk = GfxStreamReadValue<DynamicVBOChunkState>(stream);
    // These are the same products ReleaseChunk used for its writes, built from the clamped counts.
    uint32_t vertexBytes = chunk.vertexCount * chunk.vertexStride;
    uint32_t indexBytes = chunk.indexCount * chunk.indexStride;
    void* vertices = nullptr;
    void* indices = nullptr;
    bool granted = false;
    DynamicVBO& real = device.GetDynamicVBO();
    if (device.IsValidState())
        granted = real.GetChunk(chunk.vertexStride, chunk.vertexCount, chunk.indexStride, chunk.indexCount, chunk.renderMode, &vertices, &indices);
    // Read whatever happens, so that the stream stays in step; a part
    // without memory is read and dropped.
    stream.ReadStreamingData(vertices, vertexBytes, 0, 4, kGfxCommandChunkSize);
    if (chunk.indexCount != 0)
        stream.ReadStreamingData(indices, indexBytes, 0, 4, kGfxCommandChunkSize);
    // Only a granted chunk is released, and only after its bytes have been copied in.
    if (granted)
        real.ReleaseChunk(chunk.vertexCount, chunk.indexCount);
}

// The per-device dynamic vertex buffer: code that builds geometry on the fly
// takes a chunk of vertex and index memory, fills it, releases it and draws
// it.  This base hands out CPU memory and draws the released chunk through
// the device's DrawBuffers; back ends with GPU memory derive from it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxBuffer;
class GfxDevice;
class VertexDeclaration;

// Where a back end with per-frame GPU memory takes the dynamic geometry's
// chunks from: GetChunk points the buffer object at size bytes that stay
// valid for the current frame.
class DynamicVBOScratchMemory
{
public:
    virtual ~DynamicVBOScratchMemory() = default;
    virtual void GetChunk(GfxBuffer* buffer, uint32_t size) = 0;
};

// The chunk as the buffer tracks it (and as the command stream carries it):
// the buffer handles, then strides, counts, render mode (-1 no chunk) and
// whether indices were asked for.
struct DynamicVBOChunkState
{
    uint64_t handles[8] = {};
    uint32_t vertexStride = 0;
    uint32_t indexStride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int32_t renderMode = -1;
    uint8_t hasIndices = 0;
    uint8_t pad[3] = {};
};
static_assert(sizeof(DynamicVBOChunkState) == 88, "the chunk state travels as an 88-byte record");

class DynamicVBO
{
public:
    explicit DynamicVBO(GfxDevice& device) : m_Device(device) {}
    virtual ~DynamicVBO() = default;
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // True when every requested part got memory; with 0 vertices and 0
    // indices both pointers are null and the chunk is still granted.
    virtual bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount, int renderMode,
                          void** vertexData, void** indexData);
    virtual void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten);
    virtual void DrawChunk(VertexDeclaration* declaration);
    virtual void ReleaseRetiredBuffers();

    const DynamicVBOChunkState& GetChunkState() const { return m_Chunk; }
    // A running hash of every released chunk's bytes, and how often retired
    // buffers were reclaimed: what the base lets callers check of its use.
    uint64_t GetReleasedBytesHash() const { return m_ReleasedHash; }
    uint64_t GetReleasedChunkCount() const { return m_ReleasedChunks; }
    uint64_t GetRetireCount() const { return m_Retires; }

protected:
    GfxDevice& m_Device;
    DynamicVBOChunkState m_Chunk;

private:
    std::vector<uint8_t> m_Vertices;
    std::vector<uint8_t> m_Indices;
    uint64_t m_ReleasedHash = 1469598103934665603ull;
    uint64_t m_ReleasedChunks = 0;
    uint64_t m_Retires = 0;
};

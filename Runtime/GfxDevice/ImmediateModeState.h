// Vertex-by-vertex drawing: vertices go straight into a chunk of the
// device's dynamic vertex buffer, which is drawn at the end of the
// primitive and flushed (and continued) whenever it fills.
#pragma once
#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

struct ImmediateVertex
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertex) == 88, "immediate vertices are 88 bytes");

enum ImmediatePrimitive : int
{
    kImmediateTriangles = 0,
    kImmediateTriangleStrip = 1,
    kImmediateQuads = 2,
    kImmediateLines = 3,
    kImmediateLineStrip = 4,
    kImmediatePoints = 5,
};

// The channels an immediate vertex carries: position, normal, colour and
// four texture coordinate sets.
constexpr uint32_t kImmediateChannelMask = 0xFBu;
constexpr int kImmediateChunkVertices = 768;

// Primitives drawn for n vertices of a kind.
int ImmediatePrimitiveCount(int kind, int vertices);
// The layout of the immediate vertex as a device channel table.
const VertexChannelsInfo& GetImmediateVertexChannels();

class ImmediateModeState
{
public:
    explicit ImmediateModeState(GfxDevice& device);
    ImmediateModeState(const ImmediateModeState&) = delete;
    ImmediateModeState& operator=(const ImmediateModeState&) = delete;

    void Begin(int kind, uint32_t channelMask, bool passSet);
    // Inline: one copy per vertex, the chunk's last two slots take the
    // out-of-line path.
    void Vertex(float x, float y, float z)
    {
        if (m_Write == nullptr)
            return;
        m_Current.position[0] = x;
        m_Current.position[1] = y;
        m_Current.position[2] = z;
        std::memcpy(m_Write, &m_Current, sizeof(ImmediateVertex));
        m_Write += sizeof(ImmediateVertex);
        if (++m_VertexCount >= kImmediateChunkVertices - 1)
            ChunkEdge();
    }
    void Normal(float x, float y, float z)
    {
        m_Current.normal[0] = x;
        m_Current.normal[1] = y;
        m_Current.normal[2] = z;
    }
    void Color(float r, float g, float b, float a)
    {
        m_Current.color[0] = r;
        m_Current.color[1] = g;
        m_Current.color[2] = b;
        m_Current.color[3] = a;
    }
    void TexCoordAll(float s, float t, float r);
    void TexCoord(int unit, float s, float t, float r);
    void End();
    void Reset();

    bool IsOpen() const { return m_Write != nullptr; }
    int GetVertexCount() const { return m_VertexCount; }
    const ImmediateVertex& GetCurrentVertex() const { return m_Current; }

private:
    bool AcquireChunk();
    void ChunkEdge();

    GfxDevice& m_Device;
    uint32_t m_ChannelMask = 0;
    uint8_t* m_Write = nullptr;
    void* m_ChunkVertices = nullptr;
    void* m_ChunkIndices = nullptr;
    ImmediateVertex m_Current;
    ImmediateVertex m_Held;
    int m_Kind = 0;
    int m_VertexCount = 0;
    bool m_PassSet = false;
};

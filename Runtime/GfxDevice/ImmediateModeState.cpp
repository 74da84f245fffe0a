/*
 * Gathers immediate-mode vertices in chunks of the device's dynamic vertex buffer and draws them.
 * Begin stores the run's settings and takes a chunk, ChunkEdge swaps a full chunk for a new one by
 * way of End, and End releases the chunk and draws it. A non-null m_Write marks an open chunk:
 * Begin does nothing while one is open, and End does nothing without one.
 */
#include "Runtime/GfxDevice/ImmediateModeState.h"

#include <cstring>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
void ResetImmediateVertex(ImmediateVertex& v)
{
    std::memset(&v, 0, sizeof(v));
    v.color[0] = v.color[1] = v.color[2] = v.color[3] = 1.0f;
}

// Offsets are running byte sums of floats: channel 1 starts at 12 after three floats, channel 3 at
// 24, and its four floats end at 40. The four units follow 12 bytes apart, the last at 76. They
// must match the layout of ImmediateVertex.
VertexChannelsInfo MakeImmediateVertexChannels()
{
    VertexChannelsInfo info;
    auto set = [&](int channel, uint8_t offset, uint8_t dimension) {
        info.channels[channel].stream = 0;
        info.channels[channel].offset = offset;
        info.channels[channel].format = 0;  // float
        info.channels[channel].dimension = dimension;
    };
    set(0, 0, 3);
    set(1, 12, 3);
    set(3, 24, 4);
    for (int unit = 0; unit < 4; ++unit)
        set(4 + unit, uint8_t(40 + unit * 12), 3);
    return info;
}
}

// Incomplete primitives are not counted: 7 vertices give 2 triangles, 5 strip triangles, 1 quad, 3
// lines or 6 line-strip segments.
int ImmediatePrimitiveCount(int kind, int n)
{
    switch (kind)
    {
        case kImmediateTriangles: return n / 3;
        case kImmediateTriangleStrip: return n < 2 ? 0 : n - 2;
        case kImmediateQuads: return n / 4;
        case kImmediateLines: return n / 2;
        case kImmediateLineStrip: return n == 0 ? 0 : n - 1;
        case kImmediatePoints: return n;
        default: return 0;
    }
}

const VertexChannelsInfo& GetImmediateVertexChannels()
{
    static const VertexChannelsInfo info = MakeImmediateVertexChannels();
    return info;
}

ImmediateModeState::ImmediateModeState(GfxDevice& device) : m_Device(device)
{
    ResetImmediateVertex(m_Current);
    ResetImmediateVertex(m_Held);
}

bool ImmediateModeState::AcquireChunk()
{
    m_ChunkVertices = nullptr;
    m_ChunkIndices = nullptr;
    if (m_Device.GetDynamicVBO().GetChunk(sizeof(ImmediateVertex), kImmediateChunkVertices, 2, 0, m_Kind, &m_ChunkVertices,
                                          &m_ChunkIndices) &&
        m_ChunkVertices != nullptr)
    {
        m_Write = static_cast<uint8_t*>(m_ChunkVertices);
        return true;
    }
    m_Write = nullptr;
    return false;
}

void ImmediateModeState::Begin(int kind, uint32_t channelMask, bool passSet)
{
    if (m_Write != nullptr)
        return;
    m_ChannelMask = channelMask;
    m_Kind = kind;
    m_PassSet = passSet;
    m_VertexCount = 0;
    // If no chunk is available, m_Write stays null and the matching End returns without drawing.
    AcquireChunk();
    ResetImmediateVertex(m_Current);
}

void ImmediateModeState::ChunkEdge()
{
    // The next-to-last vertex is saved here because m_Current will hold the last one by the time
    // the chunk is full.
    if (m_VertexCount == kImmediateChunkVertices - 1 && m_Kind == kImmediateTriangleStrip)
        m_Held = m_Current;
    if (m_VertexCount == kImmediateChunkVertices)
    {
        End();
        if (AcquireChunk() && m_Kind == kImmediateTriangleStrip)
        {
            // The strip's last two vertices open the next chunk, so no
            // triangle is lost at the seam.
            std::memcpy(m_Write, &m_Held, sizeof(ImmediateVertex));
            std::memcpy(m_Write + sizeof(ImmediateVertex), &m_Current, sizeof(ImmediateVertex));
            m_Write += 2 * sizeof(ImmediateVertex);
            m_VertexCount = 2;
        }
    }
}

void ImmediateModeState::TexCoordAll(float s, float t, float r)
{
    for (auto& unit : m_Current.texCoords)
    {
        unit[0] = s;
        unit[1] = t;
        unit[2] = r;
    }
}

void ImmediateModeState::TexCoord(int unit, float s, float t, float r)
{
    // Other units are ignored, as they would index outside the four texCoords entries.
    if (unit < 0 || unit > 3)
        return;
    m_Current.texCoords[unit][0] = s;
    m_Current.texCoords[unit][1] = t;
    m_Current.texCoords[unit][2] = r;
}

void ImmediateModeState::End()
{
    if (m_Write == nullptr)
        return;
    const int primitives = ImmediatePrimitiveCount(m_Kind, m_VertexCount);
    bool failed = false;
    if (!m_PassSet && !m_Device.IsShaderActive(1))
    {
        ErrorString("GL.End requires material.SetPass before!");
        failed = true;
    }
    // Only the channels the shader reads and the vertex carries.
    VertexChannelsInfo channels = GetImmediateVertexChannels();
    // Bit c of the mask keeps channel c, so mask 0x9 leaves channels 0 and 3. The offsets of kept
    // channels do not change.
    for (int c = 0; c < kVertexChannelCount; ++c)
        if ((m_ChannelMask & (1u << c)) == 0)
            channels.channels[c] = ChannelInfo();
    VertexDeclaration* declaration = m_Device.FindVertexDeclaration(channels, 1);
    DynamicVBO& vbo = m_Device.GetDynamicVBO();
    // The chunk is released even when nothing will be drawn, so an error or an incomplete
    // primitive does not leave it held.
    vbo.ReleaseChunk(uint32_t(m_VertexCount), 0);
    if (primitives > 0 && !failed)
        vbo.DrawChunk(declaration);
    // Kind, channel mask and pass flag are kept, since ChunkEdge continues the same run after this
    // call.
    m_VertexCount = 0;
    m_ChunkVertices = nullptr;
    m_ChunkIndices = nullptr;
    m_Write = nullptr;
}

// Only the current vertex returns to zeros with a white colour; an open chunk and its count are
// left alone.
void ImmediateModeState::Reset()
{
    ResetImmediateVertex(m_Current);
}

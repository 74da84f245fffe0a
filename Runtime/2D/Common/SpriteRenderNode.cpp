/*
 * Draws one sprite render node by copying its mesh into the device's dynamic vertex buffer for
 * each draw. The mesh is checked first, then a layout is worked out from the channels the source
 * has and the channels the pass asks for, and the vertices are written in that layout with flips
 * and tint folded in. The layout and the writer's flags are built together, since the writer gets
 * the flags but not the layout. Node properties, an optional mask stencil state and neutral shader
 * values are then applied before the draw. The stencil helpers also stand alone, for callers
 * outside this draw path.
 */
#include "Runtime/2D/Common/SpriteRenderNode.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshRenderNodes.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/TransformVertices.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Colour and flip are baked into the vertices: the shader's own copies stay
// neutral.
const FastPropertyName kSpriteRendererColorName("_RendererColor");
const FastPropertyName kSpriteFlipName("_Flip");

// Taken out of the source mask first, so skinning data is neither copied nor able to break the
// packed-block test.
constexpr uint32_t kSpriteBlendChannels = (1u << kVertexChannelBlendWeight) | (1u << kVertexChannelBlendIndices);
constexpr uint32_t kSpriteTexCoordChannels = 0xFF0u;  // channels 4-11

uint32_t SpriteChannelBytes(const ChannelInfo& c) { return ChannelByteSize(c); }

// What the vertex writer reads of the source and writes of each vertex.
struct SpriteDrawLayout
{
    // Describes the vertices written, not the source: each channel sits in stream 0 whatever
    // stream it came from.
    VertexChannelsInfo output;
    uint32_t outputStride = 0;
    // Points into the source mesh's vertex data and owns nothing, so it holds only while that data
    // is not resized. Null, with zero stride and bytes, when the source has no channel from colour
    // up.
    const uint8_t* extra = nullptr;
    uint32_t extraStride = 0;
    uint32_t extraBytes = 0;
    // Options for TransformVertices. The builder leaves the upper 32 bits clear; the draw puts the
    // packed colour there.
    uint64_t flags = 0;
};

// False when the geometry cannot be written safely: positions other than
// three floats at the start of stream 0, normals or tangents away from where
// the writer reads them, or extra channels that are not one packed block of
// whole words.
bool SpriteBuildDrawLayout(const VertexData& vd, uint32_t channelsNeeded, SpriteDrawLayout& out)
{
    const uint32_t source = vd.GetChannelMask() & ~kSpriteBlendChannels;
    if ((source & 1u) == 0 || vd.GetDataPtr() == nullptr)
        return false;
    const ChannelInfo& pos = vd.GetChannel(kVertexChannelPosition);
    // The low four bits of dimension are what is compared as the component count, here and for
    // normals and tangents.
    if (pos.format != kVertexFormatFloat || (pos.dimension & 15) != 3 || pos.offset != 0)
        return false;
    const StreamInfo& stream0 = vd.GetStream(pos.stream);
    const bool hasNormal = (source & (1u << kVertexChannelNormal)) != 0;
    const bool hasTangent = (source & (1u << kVertexChannelTangent)) != 0;
    if (hasNormal)
    {
        const ChannelInfo& n = vd.GetChannel(kVertexChannelNormal);
        // Three position floats take 12 bytes, so a normal has to start at 12 in the same stream.
        if (n.stream != pos.stream || n.offset != 12 || n.format != kVertexFormatFloat || (n.dimension & 15) != 3)
            return false;
        out.flags |= kTransformVerticesNormal;
    }
    if (hasTangent)
    {
        const ChannelInfo& t = vd.GetChannel(kVertexChannelTangent);
        // A tangent follows the normal at 12 + 12 = 24, or takes the normal's place at 12 when
        // there is none.
        const uint32_t at = hasNormal ? 24u : 12u;
        if (t.stream != pos.stream || t.offset != at || t.format != kVertexFormatFloat || (t.dimension & 15) != 4)
            return false;
        out.flags |= kTransformVerticesTangent | (hasNormal ? uint64_t(kTransformVerticesTangentAfterNormal) : uint64_t(0));
    }

    // The source's channels from colour up, copied as one block.
    const uint32_t extraMask = source & ~7u;
    int extraStream = -1;
    uint32_t blockStart = 0xFFFFFFFFu, blockEnd = 0, blockSum = 0;
    for (int c = kVertexChannelColor; c < kVertexChannelCount; ++c)
    {
        if ((extraMask & (1u << c)) == 0)
            continue;
        const ChannelInfo& info = vd.GetChannel(c);
        // The extra block is described by one pointer and one stride, so its channels must share a
        // stream. That stream may differ from the one holding positions.
        if (extraStream >= 0 && info.stream != extraStream)
            return false;
        extraStream = info.stream;
        blockStart = std::min<uint32_t>(blockStart, info.offset);
        blockEnd = std::max<uint32_t>(blockEnd, info.offset + SpriteChannelBytes(info));
        blockSum += SpriteChannelBytes(info);
    }
    if (extraStream >= 0)
    {
        const StreamInfo& s = vd.GetStream(extraStream);
        // Span equal to sum means no gaps: colour at 12 to 16 and a two-float coordinate at 16 to
        // 24 give a span of 12 and a sum of 12. With the coordinate moved to 20 the span is 16 and
        // the mesh is refused. The stride test keeps the block inside its own vertex.
        if (blockEnd - blockStart != blockSum || blockSum % 4 != 0 || blockEnd > s.stride)
            return false;
        out.extra = vd.GetDataPtr() + s.offset + blockStart;
        out.extraStride = s.stride;
        out.extraBytes = blockSum;
    }

    // What the pass needs and the source lacks.
    const bool addNormal = !hasNormal && (channelsNeeded & (1u << kVertexChannelNormal)) != 0;
    const bool addTangent = !hasTangent && (channelsNeeded & (1u << kVertexChannelTangent)) != 0;
    const bool addColor = (source & (1u << kVertexChannelColor)) == 0 && (channelsNeeded & (1u << kVertexChannelColor)) != 0;
    // One coordinate channel of any number in the source is enough to stop this, even when the
    // pass asks for a different one.
    const bool addTexCoord = (source & kSpriteTexCoordChannels) == 0 && (channelsNeeded & kSpriteTexCoordChannels) != 0;
    if (addNormal)
        out.flags |= kTransformVerticesGenerateNormal | kTransformVerticesNegateGenerated;
    if (addTangent)
        out.flags |= kTransformVerticesGenerateTangent | kTransformVerticesNegateGenerated;
    if (addColor)
        out.flags |= kTransformVerticesColor;
    if (addTexCoord)
        out.flags |= kTransformVerticesZeroTexCoord;

    // The output layout, in channel order, all in stream 0.
    ChannelInfo* ch = out.output.channels;
    // Order is position, normal, tangent, added colour, copied block, added coordinate. It has to
    // agree with the flags set above. For a source of position and a two-float coordinate, with
    // colour needed by the pass, colour goes to 12, the coordinate to 16, and the stride is 24.
    uint32_t offset = 0;
    ch[kVertexChannelPosition] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    offset = 12;
    if (hasNormal || addNormal)
    {
        ch[kVertexChannelNormal] = ChannelInfo{0, uint8_t(offset), kVertexFormatFloat, 3};
        offset += 12;
    }
    if (hasTangent || addTangent)
    {
        ch[kVertexChannelTangent] = ChannelInfo{0, uint8_t(offset), kVertexFormatFloat, 4};
        offset += 16;
    }
    if (addColor)
    {
        ch[kVertexChannelColor] = ChannelInfo{0, uint8_t(offset), kVertexFormatUNorm8, 4};
        offset += 4;
    }
    for (int c = kVertexChannelColor; c < kVertexChannelCount; ++c)
        if ((extraMask & (1u << c)) != 0)
        {
            ChannelInfo info = vd.GetChannel(c);
            info.stream = 0;
            // Channels keep their places relative to the block's start, because the block is
            // copied whole. Format and dimension carry over unchanged.
            info.offset = uint8_t(offset + (info.offset - blockStart));
            ch[c] = info;
        }
    offset += out.extraBytes;
    if (addTexCoord)
    {
        ch[kVertexChannelTexCoord0] = ChannelInfo{0, uint8_t(offset), kVertexFormatFloat, 2};
        offset += 8;
    }
    out.outputStride = offset;
    (void)stream0;
    // Offsets were narrowed to 8 bits above. Each lies below the final stride, so a stride under
    // 256 proves that none was cut short; a larger one makes the caller drop the layout.
    return offset < 256;
}
}

// Returns null for an interaction outside 0 to 2. For 0 it still returns a real state, built from
// the default description.
const DeviceStencilState* GetSpriteMaskStencilState(GfxDevice& device, int interaction)
{
    if (interaction < 0 || interaction > 2)
        return nullptr;
    GfxStencilState state;
    if (interaction != 0)
    {
        // Inside a mask: the mask wrote 1 where it covers; outside: where it
        // did not. The test never writes.
        state.enabled = true;
        state.writeMask = 0;
        // Both faces get the same comparison, so a sprite mirrored on one axis, whose winding is
        // reversed, is tested the same way.
        state.frontCompare = state.backCompare = interaction == 1 ? 4 : 5;
    }
    // The device interns equal descriptions: the same state every time.
    return device.CreateStencilState(state);
}

void ApplySpriteMaskStencilState(GfxDevice& device, const DeviceStencilState* state)
{
    device.SetStencilState(state, 1);
}

// Returns without drawing when the node, its sprite data or its mesh cannot be used. Those checks
// come before a chunk is requested, so a rejected sprite takes no space in the dynamic buffer.
void DrawSpriteRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelsNeeded, int materialSlot)
{
    if (nodeIndex >= queue.nodes.size())
        return;
    const RenderNode& node = queue.nodes[nodeIndex];
    if (node.sprite == nullptr || node.sprite->geometry == nullptr)
        return;
    const RenderNodeSpriteData& data = *node.sprite;
    const SharedMeshData& geometry = *data.geometry;
    const VertexData& vd = geometry.vertexData;
    const uint32_t vertexCount = vd.GetVertexCount();
    const size_t indexBytes = geometry.indexBuffer.size();
    // Never read past the mesh: whole 16-bit indices naming its vertices.
    if (vertexCount == 0 || indexBytes == 0 || (indexBytes & 1u) != 0)
        return;
    const uint32_t indexCount = uint32_t(indexBytes / 2);
    // Runs over the whole index buffer on each draw; a single index out of range drops the entire
    // sprite. With 4 vertices, index 3 passes and 4 does not.
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        uint16_t index;
        std::memcpy(&index, geometry.indexBuffer.data() + 2 * size_t(i), 2);
        if (index >= vertexCount)
            return;
    }
    SpriteDrawLayout layout;
    if (!SpriteBuildDrawLayout(vd, channelsNeeded, layout))
        return;

    GfxDevice& device = GetGfxDevice();
    VertexDeclaration* declaration = device.FindVertexDeclaration(layout.output, 0);
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(layout.outputStride, vertexCount, 2, indexCount, kPrimitiveTriangles, &vertices, &indices) || vertices == nullptr ||
        indices == nullptr)
        return;
    // Indices go over unchanged and are drawn as one triangle list. Submesh records are not
    // consulted here.
    std::memcpy(indices, geometry.indexBuffer.data(), size_t(indexCount) * 2);

    ColorRGBAf color(data.color[0], data.color[1], data.color[2], data.color[3]);
    // Conversion happens before rounding to 8 bits and leaves alpha as it is.
    if (IsShaderColorSpaceLinear())
        color = ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
    const ColorRGBA32 bytes = ColorRGBA32::FromColorRGBAf(color);
    uint32_t packed;
    std::memcpy(&packed, &bytes, 4);
    uint64_t flags = layout.flags;
    // The colour fills bits 32 to 63, so flags have to stay below bit 32 to keep clear of it.
    if ((flags & kTransformVerticesColor) != 0)
        flags |= uint64_t(packed) << 32;
    if (data.flipX != 0)
        flags |= kTransformVerticesMirrorX;
    if (data.flipY != 0)
        flags |= kTransformVerticesMirrorY;
    // With an identity matrix the vertices stay in the mesh's own space; the flips come from the
    // flags.
    Matrix4x4f identity;
    identity.SetIdentity();
    const StreamInfo& stream0 = vd.GetStream(vd.GetChannel(kVertexChannelPosition).stream);
    TransformVertices(vertices, identity, vertexCount, vd.GetDataPtr() + stream0.offset, stream0.stride, layout.extra, layout.extraStride,
                      layout.extraBytes, flags);
    // Both buffers are completely written by now. The release comes before DrawChunk and states
    // the same counts that were requested.
    vbo.ReleaseChunk(vertexCount, indexCount);

    ApplyRendererCustomProperties(device, node, materialSlot);
    // For 0 the stencil state already on the device is left alone; the test is not switched off
    // here.
    if (data.maskInteraction != 0)
        ApplySpriteMaskStencilState(device, GetSpriteMaskStencilState(device, data.maskInteraction));

    // Applied after the node's own properties and just before the draw. A real flip here would
    // mirror a second time and undo the baked one, and a real colour would tint twice.
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetVector(kSpriteRendererColorName, ShaderVector4f{1, 1, 1, 1}, 0);
    sheet.SetVector(kSpriteFlipName, ShaderVector4f{1, 1, 0, 0}, 0);
    device.ApplyShaderProperties(sheet);
    vbo.DrawChunk(declaration);
}

/*
 * Computes a sprite's texture coordinates from its vertex positions and keeps a device copy of its
 * mesh. Changes to the mapping or mesh set dirty flags; GenerateUVs must run before UploadToGPU,
 * because it rewrites the vertices and flags the device copy as stale. Geometry and device buffers
 * live in two reference-counted blocks that are made unique before they are written, so other
 * holders keep what they had. Readers hold a reference while they copy data out.
 */
#include "Runtime/2D/Common/SpriteRenderData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
Texture2D* SpriteResolveTexture(PPtr<Texture2D> p)
{
    Object* o = Object::IDToPointer(p.m_InstanceID);
    return o != nullptr && o->Is<Texture2D>() ? static_cast<Texture2D*>(o) : nullptr;
}

// Where a channel's bytes start and how far apart they are.
struct SpriteChannelSpan
{
    uint8_t* data = nullptr;
    uint32_t stride = 0;
};

SpriteChannelSpan SpriteChannelOf(VertexData& vd, int channel)
{
    // An absent channel or an empty vertex buffer gives a null data pointer, which callers test
    // before reading.
    if (!vd.HasChannel(channel) || vd.GetDataPtr() == nullptr)
        return {};
    const ChannelInfo& c = vd.GetChannel(channel);
    const StreamInfo& s = vd.GetStream(c.stream);
    return {vd.GetDataPtr() + s.offset + c.offset, s.stride};
}

void SpriteDeleteDeviceBuffers(MeshBuffers& block)
{
    // The device is peeked at because it may be absent; the pointers are cleared either way, so
    // the block never keeps stale handles.
    GfxDevice* device = PeekGfxDevice();
    if (block.indexBuffer != nullptr && device != nullptr)
        device->DeleteBuffer(block.indexBuffer);
    block.indexBuffer = nullptr;
    for (MeshBuffers::Stream& s : block.vertexStreams)
    {
        if (s.buffer != nullptr && device != nullptr)
            device->DeleteBuffer(s.buffer);
        s = MeshBuffers::Stream();
    }
    block.vertexFormat = nullptr;
}
}

void GenerateSpriteUVs(uint8_t* uvBegin, uint8_t* uvEnd, uint32_t uvStride, const uint8_t* positions, uint32_t positionStride, int textureWidth,
                       int textureHeight, SpriteVector2f pivot, const SpriteRectf& rect, const SpriteVector4f& uvTransform,
                       const SpriteRectf& textureRect, float downscaleMultiplier, SpriteVector2f textureRectOffset, uint32_t rotation)
{
    // The rotation field is four bits wide and can hold up to 15, but only 0 to 3 are handled;
    // other values leave the coordinates untouched.
    if (rotation > 3 || uvStride == 0 || textureWidth <= 0 || textureHeight <= 0)
        return;
    const float w = float(textureWidth), h = float(textureHeight);
    // These are the edges of the packed rectangle in texture space, needed only for mirroring.
    // With offset 0, packed width 100, uvTransform.y 50, rect width 100 and pivot 0.5, a = 0 + 100
    // + 50 - 50 = 100; on a 200-pixel texture uMax is 0.5 and uMin is 0.
    const float a = textureRectOffset.x + textureRect.width + uvTransform.y - rect.width * pivot.x;
    const float uMax = a / w, uMin = (a - textureRect.width) / w;
    const float b = textureRectOffset.y + textureRect.height + uvTransform.w - rect.height * pivot.y;
    const float vMax = b / h, vMin = (b - textureRect.height) / h;
    for (uint8_t* uv = uvBegin; uv + 8 <= uvEnd; uv += uvStride, positions += positionStride)
    {
        float p[2];
        // Only x and y are read, and memcpy is used because the byte streams promise no float
        // alignment.
        std::memcpy(p, positions, sizeof(p));
        // Scale and offset take a position to texture pixels, and the division makes it a
        // fraction. With scale 100 and offset 50 on a 200-pixel texture, x = 0.5 gives (50 + 50) /
        // 200 = 0.5.
        float u = (p[0] * uvTransform.x + uvTransform.y) / w;
        float v = (p[1] * uvTransform.z + uvTransform.w) / h;
        // Bit 0 mirrors u and bit 1 mirrors v, so 3 is a half turn. With edges 0 and 0.5, a u of
        // 0.5 becomes 0 + (0.5 - 0.5) = 0.
        if ((rotation & 1u) != 0)
            u = uMin + (uMax - u);
        if ((rotation & 2u) != 0)
            v = vMin + (vMax - v);
        const float out[2] = {u * downscaleMultiplier, v * downscaleMultiplier};
        std::memcpy(uv, out, sizeof(out));
    }
}

SpriteRenderData::SpriteRenderData()
    : m_Geometry(ZERUZ_NEW(SharedMeshData, kMemSprites, kMemSprites)), m_GPUBuffers(ZERUZ_NEW(MeshBuffers, kMemSprites, kMemSprites))
{
}

SpriteRenderData::~SpriteRenderData() { Release(); }

void SpriteRenderData::Release()
{
    // Device buffers go first, while the block that names them is still held. Both pointers end up
    // null, so the destructor can run this again after an explicit cleanup.
    if (m_GPUBuffers != nullptr)
        SpriteDeleteDeviceBuffers(*m_GPUBuffers);
    if (m_Geometry != nullptr)
        m_Geometry->Release();
    m_Geometry = nullptr;
    if (m_GPUBuffers != nullptr)
        m_GPUBuffers->Release();
    m_GPUBuffers = nullptr;
}

void SpriteRenderData::UnshareGeometry()
{
    // Afterwards the record has a geometry block of its own: a new empty one if there was none,
    // the same one if nobody shares it, otherwise a copy. Pointers taken from the old block before
    // the call must be fetched again.
    if (m_Geometry == nullptr)
    {
        m_Geometry = ZERUZ_NEW(SharedMeshData, kMemSprites, kMemSprites);
        return;
    }
    if (m_Geometry->GetRefCount() == 1)
        return;
    SharedMeshData* copy = ZERUZ_NEW(SharedMeshData, kMemSprites, kMemSprites, *m_Geometry);
    m_Geometry->Release();
    m_Geometry = copy;
}

void SpriteRenderData::UnshareGPUBuffers()
{
    if (m_GPUBuffers != nullptr && m_GPUBuffers->GetRefCount() == 1)
        return;
    if (m_GPUBuffers != nullptr)
        m_GPUBuffers->Release();
    // Unlike the geometry, nothing is copied: the new block is empty and the caller has to fill
    // it, as UploadToGPU does.
    m_GPUBuffers = ZERUZ_NEW(MeshBuffers, kMemVertexData, kMemVertexData);
}

void SpriteRenderData::GenerateUVs(bool force, SpriteVector2f pivot, const SpriteRectf& rect)
{
    // Force overrides the dirty check here and the final flag below, but not the need for a
    // texture.
    if (m_UVsDirty == 0 && !force)
        return;
    Texture2D* tex = SpriteResolveTexture(texture);
    // The dirty flag stays set, so a later call tries again once the texture can be resolved.
    if (tex == nullptr)
        return;
    if ((settingsRaw & kSpriteUVsFinal) != 0 && !force)
        return;
    // Coordinates recomputed here no longer count as final, so later dirty calls may recompute
    // them too.
    settingsRaw &= ~uint32_t(kSpriteUVsFinal);
    UnshareGeometry();
    VertexData& vd = m_Geometry->vertexData;
    const SpriteChannelSpan uv = SpriteChannelOf(vd, kVertexChannelTexCoord0);
    const SpriteChannelSpan pos = SpriteChannelOf(vd, kVertexChannelPosition);
    // The generator reads and writes raw pairs of floats, so other formats or a channel with fewer
    // than two components are skipped.
    if (uv.data != nullptr && pos.data != nullptr && vd.GetChannel(kVertexChannelTexCoord0).format == kVertexFormatFloat &&
        (vd.GetChannel(kVertexChannelTexCoord0).dimension & 15) >= 2 && vd.GetChannel(kVertexChannelPosition).format == kVertexFormatFloat)
    {
        // The end lies 8 bytes into the last vertex, not a whole stride on. Four vertices with
        // stride 20 give 3 * 20 + 8 = 68, and the loop's last write covers bytes 60 to 67.
        uint8_t* uvEnd = uv.data + size_t(vd.GetVertexCount() - 1) * uv.stride + 8;
        if (vd.GetVertexCount() > 0)
            GenerateSpriteUVs(uv.data, uvEnd, uv.stride, pos.data, pos.stride, tex->GetGPUWidth(), tex->GetGPUHeight(), pivot, rect, uvTransform,
                              textureRect, downscaleMultiplier, textureRectOffset, GetRotation());
    }
    m_UVsDirty = 0;
    // The new coordinates exist only in memory until the next upload.
    m_GPUDirty = 1;
}

void SpriteRenderData::UploadToGPU(GfxDevice& device)
{
    if (m_GPUDirty == 0 || m_Geometry == nullptr)
        return;
    // A shared block is swapped for an empty one first, so the deletion that follows hits only
    // buffers this record alone uses.
    UnshareGPUBuffers();
    SpriteDeleteDeviceBuffers(*m_GPUBuffers);
    SharedMeshData* geometry = m_Geometry;
    MeshBuffers* block = m_GPUBuffers;
    // The extra references keep both blocks alive until the upload has finished reading and
    // filling them.
    geometry->AddRef();
    block->AddRef();
    const VertexData& vd = geometry->vertexData;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = vd.GetStream(s);
        // Unused streams get no buffer; their slots stay as the deletion above reset them.
        if (vd.GetVertexCount() == 0 || stream.channelMask == 0 || vd.GetDataPtr() == nullptr)
            continue;
        GfxBufferDesc desc;
        // Vertex data is uploaded one stream at a time: stride 20 with 4 vertices makes an 80-byte
        // buffer.
        desc.size = uint64_t(stream.stride) * vd.GetVertexCount();
        desc.target = kGfxBufferTargetVertex;
        desc.stride = stream.stride;
        GfxBuffer* buffer = device.CreateBuffer(desc);
        if (buffer != nullptr)
        {
            device.InitializeBuffer(buffer, vd.GetDataPtr() + stream.offset, size_t(desc.size));
            device.SetBufferDebugName(buffer, "Sprite-Mesh-VB");
        }
        block->vertexStreams[s].buffer = buffer;
        block->vertexStreams[s].stride = stream.stride;
    }
    block->vertexFormat = GetMeshVertexFormatManager().GetVertexFormat(vd.GetChannels());
    // The index buffer is stored as bytes, two per index, so 12 bytes are 6 indices.
    const size_t indexCount = geometry->indexBuffer.size() / 2;
    if (indexCount > 0)
    {
        GfxBufferDesc desc;
        desc.size = uint64_t(indexCount) * 2;
        desc.target = kGfxBufferTargetIndex;
        desc.stride = 2;
        block->indexBuffer = device.CreateBuffer(desc);
        if (block->indexBuffer != nullptr)
        {
            device.InitializeBuffer(block->indexBuffer, geometry->indexBuffer.data(), size_t(desc.size));
            device.SetBufferDebugName(block->indexBuffer, "Sprite-Mesh-IB");
        }
    }
    m_GPUDirty = 0;
    block->Release();
    geometry->Release();
}

void SpriteRenderData::SetSourceSkin(const BoneWeights4* weights, int32_t count)
{
    UnshareGeometry();
    VertexData& vd = m_Geometry->vertexData;
    constexpr uint32_t kBlend = (1u << kVertexChannelBlendWeight) | (1u << kVertexChannelBlendIndices);
    ChannelFormat formats[kVertexChannelCount];
    vd.GetChannelFormats(formats);
    if (count <= 0)
    {
        // Removing the blend channels keeps the vertex count, the stream layout and the other
        // formats.
        vd.Resize(vd.GetVertexCount(), 0, kBlend, vd.GetStreamsLayout(), formats);
        m_GPUDirty = 1;
        return;
    }
    // Stream 0: position, normal, tangent; the other attributes next (in
    // stream 0 when there are none); the blend channels after that.
    constexpr uint32_t kMiddle = 0xFF8u;  // channels 3-11
    // The blend channels need a stream to themselves so that the records can be copied in as one
    // block; its number depends on whether stream 1 is taken.
    const bool middle = (vd.GetChannelMask() & kMiddle) != 0;
    const uint8_t blendStream = middle ? 2 : 1;
    StreamsLayout layout;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        uint8_t stream = 0;
        if (c >= kVertexChannelBlendWeight)
            stream = blendStream;
        else if (c >= kVertexChannelColor && middle)
            stream = 1;
        // The stream goes in the high four bits and the channel in the low four, so channel 4 in
        // stream 1 is 0x14.
        layout.entries[c] = uint8_t((stream << 4) | c);
    }
    formats[kVertexChannelBlendWeight] = {kVertexFormatFloat, 4};
    formats[kVertexChannelBlendIndices] = {kVertexFormatSInt32, 4};
    // The vertex count can grow to fit the weights but never shrinks: 6 weights on 4 vertices give
    // 6 vertices, 3 weights leave 4.
    vd.Resize(std::max<uint32_t>(uint32_t(count), vd.GetVertexCount()), kBlend, 0, layout, formats);
    const StreamInfo& stream = vd.GetStream(blendStream);
    if (vd.GetDataPtr() != nullptr)
        std::memcpy(vd.GetDataPtr() + stream.offset, weights, size_t(count) * sizeof(BoneWeights4));
    m_GPUDirty = 1;
}

void SpriteRenderData::CopyAtlasData(const SpriteAtlasData& data)
{
    texture = data.texture;
    alphaTexture = data.alphaTexture;
    textureRect = data.textureRect;
    textureRectOffset = data.textureRectOffset;
    atlasRectOffset = data.atlasRectOffset;
    // The whole settings word is replaced, so the atlas entry also decides the rotation and
    // whether GenerateUVs may touch the coordinates. The mesh itself is not changed.
    settingsRaw = data.settingsRaw;
    uvTransform = data.uvTransform;
    downscaleMultiplier = data.downscaleMultiplier;
    MarkDirty();
}

bool SpriteRenderData::HasSoundGeometry() const
{
    // With no mesh there is nothing to draw, so this counts as sound.
    if (m_Geometry == nullptr)
        return true;
    const dynamic_array<uint8_t>& ib = m_Geometry->indexBuffer;
    if ((ib.size() & 1u) != 0)
        return false;
    const uint32_t vertexCount = m_Geometry->vertexData.GetVertexCount();
    for (size_t i = 0; i + 2 <= ib.size(); i += 2)
    {
        uint16_t index;
        std::memcpy(&index, ib.data() + i, 2);
        // Indices start at 0, so with 4 vertices 3 passes and 4 fails. In a mesh without vertices
        // any index fails.
        if (index >= vertexCount)
            return false;
    }
    return true;
}

void SpriteRenderData::GetVertices(dynamic_array<SpriteVector2f>& out) const
{
    out.clear();
    if (m_Geometry == nullptr)
        return;
    SharedMeshData* g = m_Geometry;
    // The reference keeps the block alive while its vertices are read.
    g->AddRef();
    const SpriteChannelSpan pos = SpriteChannelOf(g->vertexData, kVertexChannelPosition);
    if (pos.data != nullptr)
        for (uint32_t v = 0; v < g->vertexData.GetVertexCount(); ++v)
        {
            SpriteVector2f p;
            // Copies the first two floats of each position; a z component is left out.
            std::memcpy(&p, pos.data + size_t(v) * pos.stride, sizeof(p));
            out.push_back(p);
        }
    g->Release();
}

void SpriteRenderData::GetUVs(dynamic_array<SpriteVector2f>& out) const
{
    out.clear();
    if (m_Geometry == nullptr)
        return;
    SharedMeshData* g = m_Geometry;
    g->AddRef();
    const SpriteChannelSpan uv = SpriteChannelOf(g->vertexData, kVertexChannelTexCoord0);
    // Without a texture coordinate channel the result stays empty, so it can be shorter than the
    // list from GetVertices.
    if (uv.data != nullptr)
        for (uint32_t v = 0; v < g->vertexData.GetVertexCount(); ++v)
        {
            SpriteVector2f p;
            std::memcpy(&p, uv.data + size_t(v) * uv.stride, sizeof(p));
            out.push_back(p);
        }
    g->Release();
}

void SpriteRenderData::GetTriangles(dynamic_array<uint16_t>& out) const
{
    out.clear();
    if (m_Geometry == nullptr)
        return;
    SharedMeshData* g = m_Geometry;
    g->AddRef();
    // The size is halved because the source counts bytes and the result counts 16-bit indices; the
    // copy then fills every element left uninitialised here.
    out.resize_uninitialized(g->indexBuffer.size() / 2);
    if (!out.empty())
        std::memcpy(out.data(), g->indexBuffer.data(), out.size() * 2);
    g->Release();
}

// The stored forms of sprites and their render data in the five transfer
// kinds.
#include "Runtime/2D/Common/SpriteTransfer.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"

#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/Serialize/TransferImplementation.h"

namespace
{
// Old render data kept each vertex as a record of position and coordinate.
struct SpriteStoredVertex
{
    Vector3f pos;
    SpriteVector2f uv;
};
}

// Version 2 of this record holds the position alone. The coordinate is read just for version 1
// data, and only by the safe reader, the one transfer here that handles older layouts.
template<>
struct SerializeTraits<SpriteStoredVertex>
{
    static const char* GetTypeString() { return "SpriteVertex"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(SpriteStoredVertex& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.pos, "pos");
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
        {
            if (transfer.IsOldVersion(1))
                transfer.Transfer(data.uv, "uv");
        }
    }
};

// Field order and names are the stored format. The Align after the name is needed because a string
// can end off the alignment boundary, which would shift the fields behind it.
template<>
struct SerializeTraits<SpriteBone>
{
    static const char* GetTypeString() { return "SpriteBone"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(SpriteBone& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.name, "name");
        transfer.Align();
        transfer.Transfer(data.position, "position");
        transfer.Transfer(data.rotation, "rotation");
        transfer.Transfer(data.length, "length");
        transfer.Transfer(data.parentId, "parentId");
    }
};

template<class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    // Version 3 is the current form. Version 2 and below keep skin weights in a separate array,
    // and version 1 may hold plain vertex and index lists instead of mesh data.
    transfer.SetVersion(3);
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    // A remap pass deals with object references, so it stops after the two textures and leaves the
    // geometry untouched.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        constexpr bool kSafe = std::is_same_v<TransferFunction, SafeBinaryReader>;
        constexpr uint32_t kHide = kHideInEditorMask;
        // Reading overwrites the geometry in place. Without this step, other render data sharing
        // the same mesh would change too, so the reference below is taken after it.
        if (TransferFunction::IsReading())
            UnshareGeometry();
        SharedMeshData& g = *m_Geometry;
        transfer.Transfer(g.subMeshes, "m_SubMeshes", kHide);
        transfer.Align();
        bool currentForm = true;
        // Version 1 data counts as current if m_SubMeshes was really found. DidReadLastProperty
        // speaks of the latest property, so no other Transfer may be put between that one and this
        // test.
        if constexpr (kSafe)
            currentForm = !transfer.IsVersionSmallerOrEqual(1) || transfer.DidReadLastProperty();
        if (currentForm)
        {
            transfer.Transfer(g.indexBuffer, "m_IndexBuffer", kHide);
            transfer.Align();
            transfer.Transfer(g.vertexData, "m_VertexData", kHide);
            transfer.Transfer(g.bindPoses, "m_Bindpose", kHide);
            transfer.Align();
            if constexpr (kSafe)
            {
                // Older skin weights are handed to SetSourceSkin after the vertex data and bind
                // poses have been read, so a later read cannot overwrite its result.
                if (transfer.IsVersionSmallerOrEqual(2))
                {
                    std::vector<BoneWeights4> skin;
                    transfer.Transfer(skin, "m_SourceSkin");
                    SetSourceSkin(skin.data(), int32_t(skin.size()));
                }
            }
        }
        else if constexpr (kSafe)
        {
            // Rebuilds mesh data from the old lists. If either list is empty, the geometry is left
            // as it stood.
            std::vector<SpriteStoredVertex> vertices;
            std::vector<uint16_t> indices;
            transfer.Transfer(vertices, "vertices");
            transfer.Transfer(indices, "indices");
            if (!vertices.empty() && !indices.empty())
            {
                // The index buffer is counted in bytes, two per index: 6 indices take 12 bytes.
                g.indexBuffer.resize_uninitialized(indices.size() * 2);
                std::memcpy(g.indexBuffer.data(), indices.data(), indices.size() * 2);
                const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0);
                g.vertexData.Clear();
                g.vertexData.Resize(uint32_t(vertices.size()), mask, 0, DefaultStreamsLayout(), kDefaultChannelFormats);
                const ChannelInfo& pc = g.vertexData.GetChannel(kVertexChannelPosition);
                const ChannelInfo& uc = g.vertexData.GetChannel(kVertexChannelTexCoord0);
                uint8_t* base = g.vertexData.GetDataPtr();
                for (size_t v = 0; v < vertices.size(); ++v)
                {
                    const float p[3] = {vertices[v].pos.x, vertices[v].pos.y, vertices[v].pos.z};
                    const float t[2] = {vertices[v].uv.x, vertices[v].uv.y};
                    // Places come from the resized buffer's own streams, so this works whether or
                    // not both channels share one. If they share a stride of 20 with the
                    // coordinate at 12, vertex 2 has its coordinate at 2 * 20 + 12 = 52 from the
                    // stream's start. The copies are raw floats: 12 bytes of position, 8 of
                    // coordinate.
                    std::memcpy(base + g.vertexData.GetStream(pc.stream).offset + v * g.vertexData.GetStream(pc.stream).stride + pc.offset, p, 12);
                    std::memcpy(base + g.vertexData.GetStream(uc.stream).offset + v * g.vertexData.GetStream(uc.stream).stride + uc.offset, t, 8);
                }
                // One submesh covers everything: a quad of 4 vertices and 6 indices gives
                // vertexCount 4 and indexCount 6. Members not set here keep their defaults.
                SubMesh sub;
                sub.firstByte = 0;
                sub.indexCount = uint32_t(indices.size());
                sub.topology = kPrimitiveTriangles;
                sub.vertexCount = uint32_t(vertices.size());
                g.subMeshes.clear();
                g.subMeshes.push_back(sub);
            }
        }
        // Stored the same way in both forms, so these are read whichever branch ran.
        transfer.Transfer(textureRect, "textureRect");
        transfer.Transfer(textureRectOffset, "textureRectOffset");
        transfer.Transfer(atlasRectOffset, "atlasRectOffset");
        transfer.Transfer(settingsRaw, "settingsRaw");
        transfer.Transfer(uvTransform, "uvTransform");
        transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");
    }
}

ZERUZ_INSTANTIATE_TRANSFER(SpriteRenderData)

template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // Visits just the members that lead to object references: the atlas, and the textures inside
    // the render data. It returns before AfterRead.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_SpriteAtlas, "m_SpriteAtlas");
        transfer.Transfer(m_RD, "m_RD");
        return;
    }
    else
    {
        transfer.Transfer(m_Rect, "m_Rect");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Border, "m_Border");
        transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
        transfer.Transfer(m_Pivot, "m_Pivot");
        transfer.Transfer(m_Extrude, "m_Extrude");
        transfer.Transfer(m_IsPolygon, "m_IsPolygon");
        transfer.Align();
        // The key passes through its stored form in both directions. It starts from the present
        // key, so on a write the conversion back gives the same value.
        SpriteStoredKey key = SpriteKeyToStored(m_RenderDataKey);
        transfer.Transfer(key, "m_RenderDataKey");
        m_RenderDataKey = SpriteKeyFromStored(key);
        transfer.Transfer(m_AtlasTags, "m_AtlasTags");
        transfer.Align();
        transfer.Transfer(m_SpriteAtlas, "m_SpriteAtlas");
        transfer.Align();
        transfer.Transfer(m_RD, "m_RD");
        transfer.Align();
        transfer.Transfer(m_PhysicsShape, "m_PhysicsShape");
        transfer.Align();
        transfer.Transfer(m_Bones, "m_Bones");
        transfer.Align();
        // Runs last, once every member has been read, because it works on the completed sprite.
        // Writing skips it.
        if (TransferFunction::IsReading())
            AfterRead(transfer.GetFlags());
    }
}

ZERUZ_IMPLEMENT_TRANSFER(Sprite)

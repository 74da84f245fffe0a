// How the sprite records' value types are stored.  Included only by the
// .cpp files that instantiate transfers.
#pragma once
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"

#include <type_traits>
#include <utility>

// The type string is the name used in stored data and differs from the C++ name; changing it
// changes the format. The same holds for the vector types below.
template<>
struct SerializeTraits<SpriteRectf>
{
    static const char* GetTypeString() { return "Rectf"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(SpriteRectf& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};

// Two named floats. Sprite vertices, offsets and similar values go through this form, so a change
// here reaches every record that contains one.
template<>
struct SerializeTraits<SpriteVector2f>
{
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(SpriteVector2f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

// Components are stored in x, y, z, w order, each under its own name.
template<>
struct SerializeTraits<SpriteVector4f>
{
    static const char* GetTypeString() { return "Vector4f"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(SpriteVector4f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

// Resembles the tail of SpriteRenderData, but settingsRaw comes last here, while render data
// stores it before uvTransform. The two orders are separate formats and cannot be swapped for one
// another.
template<>
struct SerializeTraits<SpriteAtlasData>
{
    static const char* GetTypeString() { return "SpriteAtlasData"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(SpriteAtlasData& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.texture, "texture");
        transfer.Transfer(data.alphaTexture, "alphaTexture");
        transfer.Transfer(data.textureRect, "textureRect");
        transfer.Transfer(data.textureRectOffset, "textureRectOffset");
        transfer.Transfer(data.atlasRectOffset, "atlasRectOffset");
        transfer.Transfer(data.uvTransform, "uvTransform");
        transfer.Transfer(data.downscaleMultiplier, "downscaleMultiplier");
        transfer.Transfer(data.settingsRaw, "settingsRaw");
    }
};

// The mesh's own stored records, the same on disk as the mesh writes them
// (one definition, token for token, with the mesh's).
template<>
struct SerializeTraits<AABB>
{
    static const char* GetTypeString() { return "AABB"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(AABB& data, TransferFunction& transfer)
    {
        // Stored names carry the m_ prefix although the members do not. A reader that matches by
        // name depends on these strings.
        transfer.Transfer(data.center, "m_Center");
        transfer.Transfer(data.extent, "m_Extent");
    }
};

// Version 2 stores the topology directly; version 1 had a strip flag instead, which is turned into
// a topology after the common fields.
template<>
struct SerializeTraits<SubMesh>
{
    static const char* GetTypeString() { return "SubMesh"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(SubMesh& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.firstByte, "firstByte");
        transfer.Transfer(data.indexCount, "indexCount");
        transfer.Transfer(data.topology, "topology");
        transfer.Transfer(data.baseVertex, "baseVertex");
        transfer.Transfer(data.firstVertex, "firstVertex");
        transfer.Transfer(data.vertexCount, "vertexCount");
        transfer.Transfer(data.localAABB, "localAABB");
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
        {
            // Comes after the topology transfer above, so the value derived from the flag is the
            // one that stays.
            if (transfer.IsOldVersion(1))
            {
                // Starts at 0 and is believed only if the property was found: a stored 1 gives a
                // triangle strip, while 0 or a missing flag gives a plain triangle list.
                uint32_t isTriStrip = 0;
                transfer.Transfer(isTriStrip, "isTriStrip");
                data.topology = transfer.DidReadLastProperty() && isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
            }
        }
    }
};

template<>
struct SerializeTraits<Matrix4x4f>
{
    static const char* GetTypeString() { return "Matrix4x4f"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(Matrix4x4f& data, TransferFunction& transfer)
    {
        // Names follow row then column. Row 1, column 2 picks entry 1 * 4 + 2 = 6, which is "e12".
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23", "e30",
            "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.Get(row, column), kNames[row * 4 + column]);
    }
};

// Each element is a separate named field rather than part of an array, with the brackets belonging
// to the name. All four weights come before the four bone indices, so weight i pairs with index i
// by number and not by neighbouring position.
template<>
struct SerializeTraits<BoneWeights4>
{
    static const char* GetTypeString() { return "BoneWeights4"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(BoneWeights4& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.weight[0], "weight[0]");
        transfer.Transfer(data.weight[1], "weight[1]");
        transfer.Transfer(data.weight[2], "weight[2]");
        transfer.Transfer(data.weight[3], "weight[3]");
        transfer.Transfer(data.boneIndex[0], "boneIndex[0]");
        transfer.Transfer(data.boneIndex[1], "boneIndex[1]");
        transfer.Transfer(data.boneIndex[2], "boneIndex[2]");
        transfer.Transfer(data.boneIndex[3], "boneIndex[3]");
    }
};

// The render-data key as stored: a pair of the GUID and a 64-bit number.
typedef std::pair<GUID, int64_t> SpriteStoredKey;

// Copies the four GUID words in order and then the id. SpriteKeyFromStored is its exact inverse; a
// field added to the key has to be carried in both or it is lost when a sprite is transferred.
inline SpriteStoredKey SpriteKeyToStored(const SpriteRenderDataKey& key)
{
    SpriteStoredKey s;
    for (int i = 0; i < 4; ++i)
        s.first.data[i] = key.guid[i];
    s.second = key.id;
    return s;
}

// Sprite::Transfer calls this after writes as well as reads, so it must give back exactly the key
// that went in.
inline SpriteRenderDataKey SpriteKeyFromStored(const SpriteStoredKey& s)
{
    SpriteRenderDataKey key;
    for (int i = 0; i < 4; ++i)
        key.guid[i] = s.first.data[i];
    key.id = s.second;
    return key;
}

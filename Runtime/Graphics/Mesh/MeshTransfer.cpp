// The stored form of a mesh in the five transfer kinds.
#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferImplementation.h"

template<>
struct SerializeTraits<AABB>
{
    static const char* GetTypeString() { return "AABB"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(AABB& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.center, "m_Center");
        transfer.Transfer(data.extent, "m_Extent");
    }
};

template<>
struct SerializeTraits<SubMesh>
{
    static const char* GetTypeString() { return "SubMesh"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(SubMesh& data, TransferFunction& transfer)
    {
        // Version 2 stores topology; version 1 stored an isTriStrip flag instead, which the block
        // at the end translates.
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
            // For version 1 data the topology is always set here, whatever the topology transfer
            // above left in it: isTriStrip = 1 gives a strip, while 0 or a flag that was not found
            // gives a plain triangle list.
            if (transfer.IsOldVersion(1))
            {
                uint32_t isTriStrip = 0;
                transfer.Transfer(isTriStrip, "isTriStrip");
                data.topology = transfer.DidReadLastProperty() && isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
            }
        }
    }
};

// Row by row on disk; the matrix is column-major in memory.
template<>
struct SerializeTraits<Matrix4x4f>
{
    static const char* GetTypeString() { return "Matrix4x4f"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(Matrix4x4f& data, TransferFunction& transfer)
    {
        // Row-major names, so the index is row * 4 + column: row 1, column 2 takes kNames[6],
        // "e12". The loops must keep rows outermost, or the stored order of the sixteen floats
        // changes.
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23", "e30",
            "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.Get(row, column), kNames[row * 4 + column]);
    }
};

template<>
struct SerializeTraits<BlendShapeVertex>
{
    static const char* GetTypeString() { return "BlendShapeVertex"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(BlendShapeVertex& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.vertex, "vertex");
        transfer.Transfer(data.normal, "normal");
        transfer.Transfer(data.tangent, "tangent");
        transfer.Transfer(data.index, "index");
    }
};

template<>
struct SerializeTraits<MeshBlendShape>
{
    static const char* GetTypeString() { return "MeshBlendShape"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(MeshBlendShape& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.firstVertex, "firstVertex");
        transfer.Transfer(data.vertexCount, "vertexCount");
        transfer.Transfer(data.hasNormals, "hasNormals");
        transfer.Transfer(data.hasTangents, "hasTangents");
        // The two flags are smaller than the fields before them, so the position is realigned to
        // let the next record in an array start on a boundary.
        transfer.Align();
    }
};

template<>
struct SerializeTraits<MeshBlendShapeChannel>
{
    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(MeshBlendShapeChannel& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.name, "name");
        // The name has variable length; without this the hash after it would start at an unaligned
        // position.
        transfer.Align();
        transfer.Transfer(data.nameHash, "nameHash");
        transfer.Transfer(data.frameIndex, "frameIndex");
        transfer.Transfer(data.frameCount, "frameCount");
    }
};

template<>
struct SerializeTraits<BlendShapeData>
{
    static const char* GetTypeString() { return "BlendShapeData"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(BlendShapeData& data, TransferFunction& transfer)
    {
        // The four arrays are stored one after the other, each followed by an alignment. Both
        // order and alignments are part of the stored form, so a reader that goes through the
        // bytes in sequence loses its place if either changes.
        transfer.Transfer(data.vertices, "vertices");
        transfer.Align();
        transfer.Transfer(data.shapes, "shapes");
        transfer.Align();
        transfer.Transfer(data.channels, "channels");
        transfer.Align();
        transfer.Transfer(data.fullWeights, "fullWeights");
        transfer.Align();
    }
};

template<>
struct SerializeTraits<BoneWeights4>
{
    static const char* GetTypeString() { return "BoneWeights4"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(BoneWeights4& data, TransferFunction& transfer)
    {
        // Each array element is stored as a field of its own, with the brackets as part of its
        // name; all four weights precede all four indices.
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

namespace
{
// The per-vertex arrays of the oldest stored meshes.
struct MeshLegacyVector2
{
    // MeshLegacyCopy copies this struct byte for byte into a two-float channel, so it must stay
    // exactly two packed floats in x, y order.
    float x = 0, y = 0;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};
struct MeshLegacyVector4
{
    float x = 0, y = 0, z = 0, w = 0;
    static const char* GetTypeString() { return "Vector4f"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};
struct MeshLegacyColor
{
    // Four bytes in r, g, b, a order, copied unchanged into a four-component 8-bit colour channel.
    uint8_t r = 0, g = 0, b = 0, a = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

// Copies one stored array into a vertex channel, sizeof(T) bytes a vertex. The format and
// dimension passed in must describe exactly the bytes of T, since nothing is converted: a Vector3f
// goes with float and 3.
template<class T>
void MeshLegacyCopy(Mesh& mesh, int channel, uint8_t format, uint8_t dimension, const std::vector<T>& source)
{
    // The iterator steps by the stride of the vertex layout, so interleaved channels are left
    // alone. When the mesh has no such channel it tests false and the source is ignored.
    StrideIterator<uint8_t> it = mesh.GetChannelBegin<uint8_t>(channel, format, dimension);
    if (!it)
        return;
    // The shorter side decides: with 100 vertices and 80 normals, vertices 80 to 99 keep what the
    // channel already held; surplus source entries are dropped.
    const size_t count = std::min<size_t>(mesh.GetVertexCount(), source.size());
    for (size_t v = 0; v < count; ++v, ++it)
        std::memcpy(&*it, &source[v], sizeof(T));
}

// Reverses the byte order of each index in place; the buffer is transferred as plain bytes, so its
// element width is known only from the format. In 32-bit form, bytes 1 2 3 4 become 4 3 2 1; in
// 16-bit form, 1 2 becomes 2 1. An incomplete index at the end is left as it is, and so is the
// whole buffer for another format value.
void MeshSwapIndexBytes(dynamic_array<uint8_t>& bytes, int32_t format)
{
    if (format == kMeshIndexFormat32)
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
            std::swap(bytes[i], bytes[i + 3]), std::swap(bytes[i + 1], bytes[i + 2]);
    else if (format == kMeshIndexFormat16)
        for (size_t i = 0; i + 2 <= bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
}
} // namespace

// One body serves reading, writing and the other transfer kinds, so the order of the Transfer and
// Align calls is the stored layout. The writing and reading branches must go through the same
// fields in the same order, apart from fields that only older versions hold.
template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    // The reading branch depends on this number: data up to version 8 has a separate m_Skin array,
    // and data up to version 5 has one array per vertex attribute instead of m_VertexData.
    transfer.SetVersion(9);
    // The reference-remapping kind returns before UnshareMeshData, so it works on the shared block
    // as it stands. The rest sits in the else of an if constexpr and is not even instantiated for
    // that kind.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_SharedData->vertexData, "m_VertexData");
        return;
    }
    else
    {
        constexpr bool kSafe = std::is_same_v<TransferFunction, SafeBinaryReader>;
        constexpr bool kReading = TransferFunction::IsReading();
        constexpr uint32_t kHide = kHideInEditorMask;
        // Must come before the reference is taken: a read writes through shared, and a reference
        // bound earlier could name a block this mesh no longer uses.
        UnshareMeshData();
        SharedMeshData& shared = *m_SharedData;
        NamedObject::Transfer(transfer);
        transfer.Transfer(shared.subMeshes, "m_SubMeshes", kHide);
        transfer.Align();
        transfer.Transfer(shared.blendShapes, "m_Shapes", kHide);
        transfer.Transfer(shared.bindPoses, "m_BindPose", kHide);
        transfer.Align();
        transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kHide);
        transfer.Align();
        transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kHide);
        transfer.Transfer(m_MeshCompression, "m_MeshCompression", kHide);
        transfer.Transfer(m_IsReadable, "m_IsReadable", kHide);
        transfer.Transfer(m_KeepVertices, "m_KeepVertices", kHide);
        transfer.Transfer(m_KeepIndices, "m_KeepIndices", kHide);
        transfer.Align();

        // Evaluated after m_MeshCompression has been transferred, so a read decides by the stored
        // value and not by the one the object had before. The flag overrides it: compression 2
        // with kDontCompressMesh set counts as uncompressed.
        const bool compressed = m_MeshCompression != 0 && (transfer.GetFlags() & kDontCompressMesh) == 0;
        // Stays empty unless Compress or a read fills it, yet it is transferred in every case so
        // that the field is present in both forms.
        CompressedMesh packed;
        if constexpr (!kReading)
        {
            transfer.Transfer(shared.indexFormat, "m_IndexFormat", kHide);
            if (compressed)
            {
                dynamic_array<uint8_t> noIndices;
                transfer.Transfer(noIndices, "m_IndexBuffer", kHide);
                transfer.Align();
                VertexData noVertices;
                transfer.Transfer(noVertices, "m_VertexData", kHide);
                transfer.Align();
                // This branch also runs for kinds that do not read but are not writing either;
                // those need only the fields, so the costly packing is skipped. Compression levels
                // above 3 are treated as 3.
                if (TransferFunction::IsWriting())
                    packed.Compress(*this, GetMeshCompressionBits(std::min<int>(m_MeshCompression, 3)));
            }
            else
            {
                transfer.Transfer(shared.indexBuffer, "m_IndexBuffer", kHide);
                transfer.Align();
                transfer.Transfer(shared.vertexData, "m_VertexData", kHide);
                transfer.Align();
            }
            transfer.Transfer(packed, "m_CompressedMesh", kHide);
        }
        else
        {
            // Skin data kept from before the read belongs to the old vertices and is dropped
            // before new ones arrive.
            InvalidateBoneCaches();
            shared.skin4.clear();
            // Index and vertex buffers are raw bytes to the transfer, so data of the other byte
            // order has to be swapped by hand below. Only the safe reader can meet such data.
            const bool swap = kSafe && transfer.ConvertEndianess();
            transfer.Transfer(shared.indexFormat, "m_IndexFormat", kHide);
            std::vector<BoneWeights4> legacySkin;
            if (compressed)
            {
                // The stored arrays are read into locals only to move past them; the geometry
                // comes from the packed form further down. The old m_Skin array is likewise read
                // and then thrown away.
                dynamic_array<uint8_t> ignoredIndices;
                transfer.Transfer(ignoredIndices, "m_IndexBuffer", kHide);
                transfer.Align();
                if (transfer.IsVersionSmallerOrEqual(8))
                    transfer.Transfer(legacySkin, "m_Skin");
                VertexData ignoredVertices;
                transfer.Transfer(ignoredVertices, "m_VertexData", kHide);
                transfer.Align();
                legacySkin.clear();
            }
            else
            {
                transfer.Transfer(shared.indexBuffer, "m_IndexBuffer", kHide);
                transfer.Align();
                // Relies on the index format having been transferred already, since it gives the
                // width to swap.
                if (swap)
                    MeshSwapIndexBytes(shared.indexBuffer, shared.indexFormat);
                // In old data m_Skin lies between the index buffer and the vertex data, so it has
                // to be read here even though it can be applied only once the vertices exist.
                if (transfer.IsVersionSmallerOrEqual(8))
                    transfer.Transfer(legacySkin, "m_Skin");
                // An ordinary if, not if constexpr: TransferLegacyVertexArrays is never called for
                // the other reading kinds but must still compile for them.
                if (kSafe && transfer.IsVersionSmallerOrEqual(5))
                    TransferLegacyVertexArrays(transfer);
                else
                {
                    transfer.Transfer(shared.vertexData, "m_VertexData", kHide);
                    transfer.Align();
                    if (swap)
                        shared.vertexData.ByteSwapFloatChannels();
                }
                if (transfer.IsVersionSmallerOrEqual(8))
                {
                    // Weights are applied after the vertex data because their number is checked
                    // against the new vertex count. 80 weights for 100 vertices are reported and
                    // dropped, leaving the geometry in place; an empty array just means there is
                    // nothing to apply.
                    if (legacySkin.size() == GetVertexCount() && !legacySkin.empty())
                        SetBoneWeights(legacySkin.data(), legacySkin.size());
                    else if (!legacySkin.empty())
                        MESH_ERROR("Serialized bone weights have unexpected size");
                }
            }
            transfer.Transfer(packed, "m_CompressedMesh", kHide);
            // Only the safe reader can find a field absent; for the other kinds it counts as read.
            // If it is absent, Decompress is skipped, so an empty packed mesh is not unpacked over
            // this one.
            bool present = true;
            if constexpr (kSafe)
                present = transfer.DidReadLastProperty();
            if (compressed && present)
            {
                if (transfer.IsVersionSmallerOrEqual(10) && shared.indexFormat >= 2)
                    shared.indexFormat = kMeshIndexFormat16;
                packed.Decompress(*this);
            }
            // Set after every read, whichever branch supplied the geometry.
            m_DirtyFlags |= kMeshVerticesDirty | kMeshIndicesDirty;
        }

        // Comes after Decompress, so the stored bounds replace whatever unpacking left in
        // m_LocalAABB.
        transfer.Transfer(m_LocalAABB, "m_LocalAABB", kHide);
        transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kHide);
        // These locals are filled only by a read, which then hands them on; the other kinds
        // transfer both arrays empty.
        dynamic_array<uint8_t> bakedConvex;
        dynamic_array<uint8_t> bakedTriangles;
        transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh", kHide);
        transfer.Align();
        transfer.Transfer(bakedTriangles, "m_BakedTriangleCollisionMesh", kHide);
        transfer.Align();
        if constexpr (kReading)
            InstallBakedCollisionMeshes(bakedConvex, bakedTriangles);
        transfer.Transfer(m_MeshMetrics[0], "m_MeshMetrics[0]");
        transfer.Transfer(m_MeshMetrics[1], "m_MeshMetrics[1]");
        transfer.Align();
        transfer.TransferStreamingInfo("m_StreamData", m_StreamData);
    }
}

// The last argument tells the two shapes apart: true for the convex one, false for the triangle
// one. An empty array means nothing was stored, and that shape is not installed.
void Mesh::InstallBakedCollisionMeshes(const dynamic_array<uint8_t>& convex, const dynamic_array<uint8_t>& triangles)
{
    // Bytes the running kit refuses leave the mesh to be cooked on first use.
    if (!convex.empty())
        m_PhysicsCache.InstallCooked(convex.data(), convex.size(), true);
    if (!triangles.empty())
        m_PhysicsCache.InstallCooked(triangles.data(), triangles.size(), false);
}

// Rebuilds interleavable vertex data from separate per-attribute arrays: read them all, derive the
// channel mask from those that are not empty, size the mesh, then copy each array into its
// channel. The copies must follow the resize, as they write into the storage it lays out.
template<class TransferFunction>
void Mesh::TransferLegacyVertexArrays(TransferFunction& transfer)
{
    std::vector<Vector3f> vertices;
    std::vector<MeshLegacyVector2> uv0;
    std::vector<MeshLegacyVector2> uv1;
    std::vector<MeshLegacyVector4> tangents;
    std::vector<Vector3f> normals;
    std::vector<MeshLegacyColor> colors;
    transfer.Transfer(vertices, "m_Vertices");
    transfer.Transfer(uv0, "m_UV");
    transfer.Transfer(uv1, "m_UV1");
    transfer.Transfer(tangents, "m_Tangents");
    transfer.Transfer(normals, "m_Normals");
    transfer.Transfer(colors, "m_Colors");

    // An attribute gets a channel only if its array has entries: positions, normals and the first
    // UV set alone give a mask of exactly those three bits.
    uint32_t mask = 0;
    if (!vertices.empty())
        mask |= 1u << kVertexChannelPosition;
    if (!normals.empty())
        mask |= 1u << kVertexChannelNormal;
    if (!tangents.empty())
        mask |= 1u << kVertexChannelTangent;
    if (!uv0.empty())
        mask |= 1u << kVertexChannelTexCoord0;
    if (!uv1.empty())
        mask |= 1u << kVertexChannelTexCoord1;
    if (!colors.empty())
        mask |= 1u << kVertexChannelColor;
    // The positions alone set the vertex count; the other arrays are cut to it or leave their tail
    // unwritten.
    const uint32_t count = static_cast<uint32_t>(vertices.size());
    // Skipped when count and channels already match, in which case the copies below overwrite the
    // existing storage.
    if (count != GetVertexCount() || mask != GetChannelMask())
        ResizeVertices(count, mask, mask);
    // Absent attributes need no test here, because an empty array copies zero vertices.
    MeshLegacyCopy(*this, kVertexChannelPosition, kVertexFormatFloat, 3, vertices);
    MeshLegacyCopy(*this, kVertexChannelNormal, kVertexFormatFloat, 3, normals);
    MeshLegacyCopy(*this, kVertexChannelTexCoord0, kVertexFormatFloat, 2, uv0);
    MeshLegacyCopy(*this, kVertexChannelTexCoord1, kVertexFormatFloat, 2, uv1);
    MeshLegacyCopy(*this, kVertexChannelTangent, kVertexFormatFloat, 4, tangents);
    MeshLegacyCopy(*this, kVertexChannelColor, kVertexFormatUNorm8Color, 4, colors);
}

// Stays at the end: the template bodies and the SerializeTraits specialisations have to be visible
// before Mesh::Transfer is instantiated.
ZERUZ_IMPLEMENT_TRANSFER(Mesh)

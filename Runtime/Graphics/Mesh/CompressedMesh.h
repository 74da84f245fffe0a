#pragma once
// The quantised stored form of a mesh's vertices, indices and skin.

#include "Runtime/Graphics/Mesh/PackedBitVector.h"

class Mesh;

// Bit counts of one compression level; -1 for level 0 (off).
struct MeshCompressionBits
{
    int position;
    int normal;
    int uv;
    int color;
};
MeshCompressionBits GetMeshCompressionBits(int level);

class CompressedMesh
{
public:
    // Packs the mesh's vertices, indices and skin with a level's bit counts.
    void Compress(Mesh& mesh, const MeshCompressionBits& bits);
    // Rebuilds the mesh's vertices, indices and skin; refuses an
    // inconsistent record ("Corrupt compressed mesh") and leaves the mesh
    // as it was.
    void Decompress(Mesh& mesh) const;
    // Per-vertex counts agree and every packed vector fits its bytes with a
    // width of at most 32 bits; beyond 65,536 vertices or indices the
    // stored bits must be able to hold them (no zero-width flood).
    bool IsConsistent() const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedIntVector m_NormalSigns;
    PackedFloatVector m_Tangents;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_Weights;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    uint32_t m_UVInfo = 0;
};

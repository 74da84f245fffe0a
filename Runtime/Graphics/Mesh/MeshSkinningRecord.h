// A skinned renderer's current pose as code that reads a few vertices at a
// time sees it (the particle shape emitting from a skinned mesh): the skin
// matrices of the pose, computed with the caller's root matrix, the
// vertices' bone weights and the active blend-shape frames.  Vertices are
// deformed one by one, never the whole mesh.
//
// Thread rule: made and released on the main thread; read on any thread
// while it lives.
#pragma once
#include <cstdint>

#include "Runtime/Graphics/Mesh/BlendShapeDeform.h"
#include "Runtime/Math/Matrix4x4.h"

struct SkinPoseRecord;

struct MeshSkinningRecord
{
    // Takes over the pose (which holds the mesh's geometry and the skin
    // matrices); null for a null pose.
    static MeshSkinningRecord* Create(SkinPoseRecord* pose);
    // Frees the record and its pose (null allowed).
    static void Release(MeshSkinningRecord* record);

    bool HasBones() const { return bonesPerVertex != 0; }
    bool HasBlendShapes() const { return blendShapes != nullptr && !frames.empty(); }

    // Adds each active frame's weighted position and normal offsets to the
    // four vertices (positions and normals as four x, four y, four z).
    void ApplyBlendShapes(const uint32_t vertices[4], float positions[12], float normals[12]) const;
    // One vertex in the pose: its blend-shape offsets, then M (p, 1) and
    // M (n, 0) with M the weighted sum of its bones' skin matrices, the
    // normal not renormalised.  A vertex past the mesh's count is left as
    // it is.
    void SkinVertex(uint32_t vertex, float position[3], float normal[3]) const;

    SkinPoseRecord* pose = nullptr;
    // 1, 2 or 4; 0 when the pose does no bone skinning.
    int32_t bonesPerVertex = 0;
    int32_t boneCount = 0;
    uint32_t vertexCount = 0;
    // One record a vertex: a bone index (1), or the weights then the
    // indices (2 and 4).
    const uint8_t* boneWeights = nullptr;
    const Matrix4x4f* skinMatrices = nullptr;
    const BlendShapeData* blendShapes = nullptr;
    bool blendNormals = false;
    dynamic_array<BlendShapeFrameWeight> frames{kMemDefault};
};

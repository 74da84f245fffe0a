/*
 * Turns a skin pose into a record from which vertices can be deformed one at a time on the CPU,
 * blend shapes first and bones second. Create does the work shared by all vertices and holds on to
 * the pose; the record points into the pose's data, so Release has to give back both together.
 */
#include "Runtime/Graphics/Mesh/MeshSkinningRecord.h"

#include <cstring>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshSkinning.h"
#include "Runtime/Memory/MemoryMacros.h"

MeshSkinningRecord* MeshSkinningRecord::Create(SkinPoseRecord* pose)
{
    if (pose == nullptr)
        return nullptr;
    MeshSkinningRecord* r = ZERUZ_NEW(MeshSkinningRecord, kMemDefault);
    r->pose = pose;
    // A negative count becomes 0, which makes SkinVertex refuse every vertex.
    r->vertexCount = pose->vertexCount > 0 ? uint32_t(pose->vertexCount) : 0u;
    // Other influence counts have no record layout in SkinVertex, so the bone fields then keep
    // their defaults.
    if (pose->skinBoneCount > 0 && pose->boneWeights != nullptr &&
        (pose->bonesPerVertex == 1 || pose->bonesPerVertex == 2 || pose->bonesPerVertex == 4))
    {
        r->bonesPerVertex = pose->bonesPerVertex;
        r->boneCount = pose->skinBoneCount;
        r->boneWeights = static_cast<const uint8_t*>(pose->boneWeights);
        r->skinMatrices = pose->skinMatrices;
    }
    if (pose->activeBlendShapeCount > 0 && pose->blendShapeData != nullptr)
    {
        // The frames and their weights are the same for every vertex of
        // the pose: found once here.
        ComputeBlendShapeFrameWeights(r->frames, *pose->blendShapeData, pose->activeBlendShapeCount, pose->blendShapeWeights,
            pose->blendShapeWeightRange[0], pose->blendShapeWeightRange[1]);
        r->blendShapes = pose->blendShapeData;
        r->blendNormals = pose->hasNormals != 0;
    }
    return r;
}

void MeshSkinningRecord::Release(MeshSkinningRecord* record)
{
    if (record == nullptr)
        return;
    // The pose is given back through the record, so it must go before the record is deleted.
    skinning::ReleaseSkinPose(record->pose);
    ZERUZ_DELETE(record, kMemDefault);
}

void MeshSkinningRecord::ApplyBlendShapes(const uint32_t vertices[4], float positions[12], float normals[12]) const
{
    if (HasBlendShapes())
        ApplyBlendShapeFramesToVertexBlock(*blendShapes, frames.data(), frames.size(), blendNormals, vertices, positions, normals);
}

void MeshSkinningRecord::SkinVertex(uint32_t vertex, float position[3], float normal[3]) const
{
    if (vertex >= vertexCount)
        return;
    if (HasBlendShapes())
    {
        // The blend shape code works on four vertices at once, with all x values first, then y,
        // then z. The vertex is repeated to fill the block, and just the first lane is used:
        // elements 0, 4 and 8.
        const uint32_t four[4] = {vertex, vertex, vertex, vertex};
        float p[12] = {position[0], 0, 0, 0, position[1], 0, 0, 0, position[2], 0, 0, 0};
        float n[12] = {normal[0], 0, 0, 0, normal[1], 0, 0, 0, normal[2], 0, 0, 0};
        ApplyBlendShapes(four, p, n);
        position[0] = p[0], position[1] = p[4], position[2] = p[8];
        normal[0] = n[0], normal[1] = n[4], normal[2] = n[8];
    }
    if (!HasBones())
        return;
    const int b = bonesPerVertex;
    // One bone is a lone 4-byte index with an implied weight of 1. Two or four bones store their
    // float weights first, then as many indices, giving 16 or 32 bytes; vertex 3 with two bones
    // starts at byte 48.
    const uint8_t* record = boneWeights + size_t(vertex) * (b == 1 ? 4u : b == 2 ? 16u : 32u);
    float weight[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    int32_t index[4] = {0, 0, 0, 0};
    if (b == 1)
        std::memcpy(index, record, 4);
    else
    {
        std::memcpy(weight, record, size_t(b) * 4);
        std::memcpy(index, record + size_t(b) * 4, size_t(b) * 4);
    }
    float m[16] = {};
    for (int k = 0; k < b; ++k)
    {
        // Indices were checked against the bones when the pose was made;
        // a bad one still reads no matrix past the pose's.
        if (index[k] < 0 || index[k] >= boneCount)
            continue;
        const float* bone = skinMatrices[index[k]].m_Data;
        for (int e = 0; e < 16; ++e)
            m[e] += weight[k] * bone[e];
    }
    // Copied because each row needs all three inputs, while the outputs overwrite them.
    const float p[3] = {position[0], position[1], position[2]};
    const float n[3] = {normal[0], normal[1], normal[2]};
    for (int row = 0; row < 3; ++row)
    {
        // Matrices are stored by column, so elements 12 to 14 are the translation. It is added to
        // positions but not to normals, which are not rescaled to unit length here.
        position[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
        normal[row] = m[row] * n[0] + m[4 + row] * n[1] + m[8 + row] * n[2];
    }
}

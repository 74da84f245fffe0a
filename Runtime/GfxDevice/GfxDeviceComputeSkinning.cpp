// The base device's skinning and blend shapes by compute: each internal
// shader is found once (retried while missing), its property names interned
// once, and one kernel dispatched per call in groups of 64 vertices.
#include <cstring>

#include "Runtime/GfxDevice/ComputeSkinning.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
const ComputeSkinningShaderOps* s_ComputeSkinningOps = nullptr;
// Driven by one thread only (the one that drives the device).
ComputeShader* s_SkinningShader = nullptr;
ComputeShader* s_BlendShapeShader = nullptr;

constexpr int kComputeSkinningGroupSize = 64;

// Positions, optionally normals and tangents, nothing else.
bool IsComputeSkinningMask(uint32_t mask)
{
    return (mask & 1u) != 0 && (mask & ~7u) == 0;
}

int ComputeSkinningGroups(uint32_t vertexCount)
{
    return static_cast<int>((uint64_t(vertexCount) + kComputeSkinningGroupSize - 1) / kComputeSkinningGroupSize);
}

// The vertex fields the kernels read for the mask: position (12 bytes),
// normal (12), tangent (16), packed in that order.
uint32_t ComputeSkinningLayoutBytes(uint32_t mask)
{
    return 12u + ((mask & 2u) != 0 ? 12u : 0u) + ((mask & 4u) != 0 ? 16u : 0u);
}

ComputeShader* FindInternalShader(ComputeShader*& slot, const char* name)
{
    if (slot == nullptr && s_ComputeSkinningOps != nullptr && s_ComputeSkinningOps->find != nullptr)
        slot = s_ComputeSkinningOps->find(name);
    return slot;
}

struct SkinningNames
{
    FastPropertyName bones{"g_mBones"};
    FastPropertyName sourceVertices{"g_SourceVBO"};
    FastPropertyName sourceSkin{"g_SourceSkin"};
    FastPropertyName output{"g_MeshVertsOut"};
    FastPropertyName vertexCount{"g_VertCount"};
    FastPropertyName vertexStride{"g_VertStride"};
};

struct BlendShapeNames
{
    FastPropertyName vertices{"inOutMeshVertices"};
    FastPropertyName shapeVertices{"inBlendShapeVertices"};
    FastPropertyName firstVertex{"g_FirstVert"};
    FastPropertyName vertexCount{"g_VertCount"};
    FastPropertyName weight{"g_Weight"};
    FastPropertyName vertexStride{"g_VertStride"};
    FastPropertyName meshVertexCount{"g_MeshVertCount"};
};

void SetInt(ComputeShader& shader, FastPropertyName name, int value)
{
    s_ComputeSkinningOps->setValue(shader, name, 4, &value);
}
} // namespace

void SetComputeSkinningShaderOps(const ComputeSkinningShaderOps* ops)
{
    s_ComputeSkinningOps = ops;
    s_SkinningShader = nullptr;
    s_BlendShapeShader = nullptr;
}

void ForgetComputeSkinningShader(const ComputeShader* shader)
{
    if (shader == nullptr)
        return;
    for (ComputeShader** slot : {&s_SkinningShader, &s_BlendShapeShader})
        if (*slot == shader)
            *slot = nullptr;
}

void ReleaseBoneUploadRecord(BoneUploadRecord* record)
{
    if (record == nullptr || record->referenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (!record->matrixFence.IsNull())
        WaitForJobAndClear(record->matrixFence);
    const MemLabelId label = record->label;
    record->~BoneUploadRecord();
    ZERUZ_FREE(label, record);
}

void GfxDevice::SkinOnGPUCompute(GfxBuffer* source, uint32_t sourceStride, GfxBuffer* skinWeights, GfxBuffer* poseBuffer, GfxBuffer* destination,
                                 int vertexCount, int bonesPerVertex, uint32_t channelMask)
{
    ComputeShader* shader = FindInternalShader(s_SkinningShader, kInternalSkinningShaderName);
    if (shader == nullptr)
        return;
    static const SkinningNames names;
    if (!IsComputeSkinningMask(channelMask))
        return;
    // The kernels know records of 1, 2 and 4 bones, and read whole 32-bit
    // words of vertices at least as large as the mask's fields.
    if ((bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4) || vertexCount <= 0 || (sourceStride & 3u) != 0 ||
        sourceStride < ComputeSkinningLayoutBytes(channelMask))
        return;
    SetInt(*shader, names.vertexCount, vertexCount);
    SetInt(*shader, names.vertexStride, static_cast<int>(sourceStride));
    const int kernel = (bonesPerVertex / 2) * 4 + static_cast<int>((channelMask / 2) % 4);
    s_ComputeSkinningOps->setBuffer(*shader, kernel, names.bones, poseBuffer);
    s_ComputeSkinningOps->setBuffer(*shader, kernel, names.sourceVertices, source);
    s_ComputeSkinningOps->setBuffer(*shader, kernel, names.sourceSkin, skinWeights);
    s_ComputeSkinningOps->setBuffer(*shader, kernel, names.output, destination);
    s_ComputeSkinningOps->dispatch(*shader, kernel, ComputeSkinningGroups(static_cast<uint32_t>(vertexCount)), 1, 1);
}

void GfxDevice::ApplyBlendShapesCompute(GfxBuffer* target, GfxBuffer* shapes, uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask,
                                        float weight)
{
    ComputeShader* shader = FindInternalShader(s_BlendShapeShader, kInternalBlendShapeShaderName);
    if (shader == nullptr)
        return;
    static const BlendShapeNames names;
    if (!IsComputeSkinningMask(channelMask) || vertexCount == 0 || target == nullptr || shapes == nullptr)
        return;
    const GfxBufferDesc& vertices = target->GetDesc();
    const GfxBufferDesc& records = shapes->GetDesc();
    // The range comes from the mesh's file: only shape records the buffer
    // holds are read, and the kernel writes only vertices the target holds.
    if (records.stride == 0 || firstVertex > records.size / records.stride || vertexCount > records.size / records.stride - firstVertex ||
        vertexCount > 0x7FFFFFFFu || vertices.stride == 0 || (vertices.stride & 3u) != 0 || vertices.stride < ComputeSkinningLayoutBytes(channelMask))
        return;
    SetInt(*shader, names.firstVertex, static_cast<int>(firstVertex));
    SetInt(*shader, names.vertexCount, static_cast<int>(vertexCount));
    s_ComputeSkinningOps->setValue(*shader, names.weight, 4, &weight);
    SetInt(*shader, names.vertexStride, static_cast<int>(vertices.stride));
    SetInt(*shader, names.meshVertexCount, static_cast<int>(vertices.size / vertices.stride));
    const bool normals = (channelMask & 2u) != 0;
    const bool tangents = (channelMask & 4u) != 0;
    const int kernel = normals && tangents ? 2 : normals ? 1 : 0;
    s_ComputeSkinningOps->setBuffer(*shader, kernel, names.vertices, target);
    s_ComputeSkinningOps->setBuffer(*shader, kernel, names.shapeVertices, shapes);
    s_ComputeSkinningOps->dispatch(*shader, kernel, ComputeSkinningGroups(vertexCount), 1, 1);
}

void GfxDevice::UploadBonesCompute(GfxBuffer* boneBuffer, BoneUploadRecord* record)
{
    if (record == nullptr)
        return;
    if (!record->matrixFence.IsNull())
        WaitForJobAndClear(record->matrixFence);
    if (boneBuffer != nullptr && record->matrices != nullptr && record->count > 0)
        SetComputeBufferData(boneBuffer, record->matrices, size_t(record->count) * 64u, 0);
    ReleaseBoneUploadRecord(record);
}

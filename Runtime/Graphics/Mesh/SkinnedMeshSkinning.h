// CPU skinning of skinned meshes: the per-renderer pose record, its
// preparation from a mesh, the geometry jobs that skin into mapped device
// buffers, and the kernels for 1, 2 and 4 bones per vertex over the three
// vertex layouts (position; position + normal; position + normal + tangent).
//
// Thread rule: preparation and scheduling on the main thread; SkinMesh and
// the kernels on any thread (a geometry-job worker).
#pragma once
#include <atomic>
#include <cstdint>
#include <limits>

#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"

class GfxBuffer;
class GfxDevice;
class JobBatcher;
class Mesh;
class SharedMeshData;
struct BlendShapeData;

// One renderer's skinning: a single 64-byte-aligned block from
// "TempJobAlloc" holding this header, then the skin matrices, then the
// active blend-shape weights.  The geometry record comes first because the
// device fills it when it maps the output: its vertex pointer is the
// destination override, its user pointer names the record.
struct alignas(64) SkinPoseRecord
{
    GeometryJobData geometry;
    const uint8_t* inputVertices = nullptr;
    uint8_t* outputVertices = nullptr;
    uint32_t stride = 0;
    const void* boneWeights = nullptr;
    // 1, 2 or 4; 0 when the record does no bone skinning.
    int32_t bonesPerVertex = 0;
    // Bind poses used; 0 = no bone skinning.
    int32_t skinBoneCount = 0;
    int32_t vertexCount = 0;
    uint8_t hasNormals = 0;
    uint8_t hasTangents = 0;
    // Column-major 4x4 matrices inside the block.
    Matrix4x4f* skinMatrices = nullptr;
    // Inside the block, after the matrices.
    float* blendShapeWeights = nullptr;
    int32_t activeBlendShapeCount = 0;
    const BlendShapeData* blendShapeData = nullptr;
    float blendShapeWeightRange[2] = {0.0f, 0.0f};
    // The job that writes the skin matrices, waited on before skinning.
    JobWaitHandle matrixJobFence;
    uint8_t releaseAfterJob = 0;
    // Keeps the mesh's geometry alive while a job reads it.
    SharedMeshData* sharedMeshData = nullptr;
    std::atomic<int32_t> referenceCount{0};

    uint8_t* GetOutput() const { return geometry.vertexData != nullptr ? static_cast<uint8_t*>(geometry.vertexData) : outputVertices; }
};

// Fills count skin matrices (base x bone world matrix x bind pose).  With a
// base the matrices are computed at once and no fence is set; without, the
// work may go to a job (into the batch when one is given) whose handle is
// stored in fence.  False when the matrices cannot be computed.
typedef bool (*SkinMatrixFunc)(void* user, Matrix4x4f* matrices, int count, JobBatcher* batch, const Matrix4x4f* base, JobWaitHandle& fence);

// What the preparation needs of a renderer: its mesh and instance id, the
// bones per vertex chosen for it, its active blend-shape weights, the weight
// clamp range and the skin-matrix computation.
struct SkinPoseSource
{
    Mesh* mesh = nullptr;
    int32_t instanceID = 0;
    int bonesPerVertex = 0;
    const float* blendShapeWeights = nullptr;
    int activeBlendShapeCount = 0;
    float blendShapeWeightRange[2] = {-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    SkinMatrixFunc computeSkinMatrices = nullptr;
    void* user = nullptr;
};

// Where one renderer's skinning goes: its skinned vertex buffer (already
// made for CPU skinning), the bytes written, and the renderer's slot for the
// job's fence.  The mesh gives the record its reference on the geometry.
struct SkinJobTarget
{
    Mesh* mesh = nullptr;
    GfxBuffer* buffer = nullptr;
    uint32_t bytes = 0;
    GeometryJobFence* fence = nullptr;
};

namespace skinning
{
// The vertex layouts the kernels know.
enum SkinLayout : int
{
    kSkinLayoutPosition = 0,
    kSkinLayoutPositionNormal = 1,
    kSkinLayoutPositionNormalTangent = 2,
};
// 12, 24 or 40.
uint32_t SkinLayoutBytes(SkinLayout layout);

// The generic kernels: position' = M (x, y, z, 1), normal' and tangent xyz'
// = upper 3x3 of M times them, tangent w copied, with M the weighted sum of
// the vertex's bone matrices.  Each vertex steps stride bytes in input and
// output (at least the layout's size); bytes of a vertex past the layout's
// fields are copied unchanged.  Only the count * stride output bytes are
// written.  The sums are rounded exactly as the vectorised routines round
// them, so both give the same bytes.
void SkinVerticesGeneric(int bonesPerVertex, SkinLayout layout, const Matrix4x4f* matrices, const uint8_t* input, uint8_t* output,
    uint32_t stride, int vertexCount, const void* boneWeights);

// The vectorised routines for packed vertices (stride = the layout's size):
// input from first to end vertex, bone-weight records, packed output.
// Other bones-per-vertex values skin nothing.
void SkinVerticesOptimized(int bonesPerVertex, SkinLayout layout, const Matrix4x4f* matrices, const uint8_t* inputBegin,
    const uint8_t* inputEnd, const void* boneWeights, uint8_t* output);
}  // namespace skinning

// The record's operations (Runtime/Graphics/Mesh/SkinnedMeshSkinning.cpp).
// They are static members of SkinnedMeshRenderer; these free forms serve code
// that does not include the renderer.
namespace skinning
{
SkinPoseRecord* AllocateSkinPose(int boneCount, int blendShapeCount);
void ReleaseSkinPose(SkinPoseRecord* record);
SkinPoseRecord* PrepareCPUSkinning(const SkinPoseSource& source, JobBatcher* batch);
SkinPoseRecord* PrepareSkinPoseWithBase(const SkinPoseSource& source, const Matrix4x4f& base);
void ScheduleCPUSkinningJobs(GfxDevice& device, SkinPoseRecord* const* records, const SkinJobTarget* targets, int count);
void RunSkinningGeometryJob(void* geometryJobData);
void SkinMesh(SkinPoseRecord& record);
void SkinVertices(const SkinPoseRecord& record, const uint8_t* input, uint8_t* output);
}  // namespace skinning

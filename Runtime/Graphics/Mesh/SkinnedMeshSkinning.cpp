/*
 * Turns a mesh's vertex stream 0 into skinned vertices on the CPU, going through one
 * reference-counted pose record per renderer. Preparation checks the mesh, allocates the record,
 * has the source's callback fill the bone matrices, copies the blend-shape weights and takes a
 * reference on the shared geometry. Scheduling then wraps each record in a geometry job. The job
 * waits for the matrices, blends shapes into scratch memory, skins into the output and by default
 * drops the record's reference. Vertices packed exactly to a known layout go to the vectorised
 * routines, and other strides go to the generic kernels in the anonymous namespace.
 */
#include "Runtime/Graphics/Mesh/SkinnedMeshSkinning.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/BlendShapeDeform.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/VectorMathKernels.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// --- generic kernels -----------------------------------------------------------
// One scalar step at a time, in the order the vectorised routines round:
// blend M = fma(w3, B3, fma(w2, B2, fma(w1, B1, w0 * B0))),
// point  fma(m2, z, fma(m1, y, m0 * x)) + m3, direction without the m3.

struct SkinGenericMatrix
{
    // Column-major: elements 0-2, 4-6 and 8-10 are the axes and 12-14 the translation. The bottom
    // row (3, 7, 11, 15) is blended too, but the point and direction kernels do not read it.
    float m[16];
};

// A weight record stores all its weights first, then all its bone indices: two bones take 8 + 8
// bytes, four take 16 + 16. A one-bone record is a bare index with an implied weight of 1. Weights
// are used as stored and not renormalised, so a record summing to 0.5 gives half a matrix. Indices
// are not range-checked here.
inline void SkinGenericBlend(const Matrix4x4f* matrices, const uint8_t* record, int bones, SkinGenericMatrix& out)
{
    if (bones == 1)
    {
        int32_t index;
        std::memcpy(&index, record, 4);
        std::memcpy(out.m, matrices[index].m_Data, 64);
        return;
    }
    float weight[4];
    int32_t index[4];
    std::memcpy(weight, record, size_t(bones) * 4);
    std::memcpy(index, record + size_t(bones) * 4, size_t(bones) * 4);
    const float* b0 = matrices[index[0]].m_Data;
    for (int e = 0; e < 16; ++e)
        out.m[e] = weight[0] * b0[e];
    // Bones must be added in record order. Floating-point sums depend on order, and a different
    // one would break byte equality with the vectorised routines.
    for (int k = 1; k < bones; ++k)
    {
        const float* bk = matrices[index[k]].m_Data;
        for (int e = 0; e < 16; ++e)
            out.m[e] = std::fma(weight[k], bk[e], out.m[e]);
    }
}

// Multiplies by the upper 3x3 only, so translation has no effect. The result is not renormalised:
// a bone matrix that scales by 2 gives a normal of length 2.
inline void SkinGenericDirection(const SkinGenericMatrix& M, const uint8_t* source, uint8_t* destination)
{
    float v[3], r[3];
    std::memcpy(v, source, 12);
    for (int row = 0; row < 3; ++row)
        r[row] = std::fma(M.m[8 + row], v[2], std::fma(M.m[4 + row], v[1], M.m[row] * v[0]));
    std::memcpy(destination, r, 12);
}

// The translation is added as a separate, separately rounded step after the two fused ones;
// folding it into an fma could change the last bit. With an identity 3x3 and translation (5, 0,
// 0), the point (1, 2, 3) becomes (6, 2, 3).
inline void SkinGenericPoint(const SkinGenericMatrix& M, const uint8_t* source, uint8_t* destination)
{
    float v[3], r[3];
    std::memcpy(v, source, 12);
    for (int row = 0; row < 3; ++row)
        r[row] = std::fma(M.m[8 + row], v[2], std::fma(M.m[4 + row], v[1], M.m[row] * v[0])) + M.m[12 + row];
    std::memcpy(destination, r, 12);
}

// Bones and Layout are compile-time constants, so the field choices inside the loop cost nothing
// per vertex. Input, output and weight pointers advance together, which means weight record i must
// belong to vertex i.
template<int Bones, int Layout>
void SkinGenericLoop(const Matrix4x4f* matrices, const uint8_t* input, uint8_t* output, uint32_t stride, int count, const uint8_t* weights)
{
    // With normals (24 bytes) and a stride of 32, bytes 24 to 31 of each vertex are copied through
    // as they are.
    constexpr uint32_t kLayoutBytes = Layout == 0 ? 12 : Layout == 1 ? 24 : 40;
    constexpr size_t kRecordBytes = Bones == 1 ? 4 : Bones == 2 ? 16 : 32;
    SkinGenericMatrix M;
    for (int i = 0; i < count; ++i, input += stride, output += stride, weights += kRecordBytes)
    {
        // Bytes of the vertex that no field covers travel unchanged.
        if (stride > kLayoutBytes)
            std::memcpy(output + kLayoutBytes, input + kLayoutBytes, stride - kLayoutBytes);
        SkinGenericBlend(matrices, weights, Bones, M);
        SkinGenericPoint(M, input, output);
        if constexpr (Layout >= 1)
            SkinGenericDirection(M, input + 12, output + 12);
        if constexpr (Layout == 2)
        {
            // A tangent is xyz at byte 24 plus w at byte 36. Only xyz is a direction to transform;
            // w is copied bit for bit.
            SkinGenericDirection(M, input + 24, output + 24);
            std::memcpy(output + 36, input + 36, 4);
        }
    }
}

// Maps the runtime layout onto a compiled loop. A layout value outside the three known ones writes
// nothing.
template<int Bones>
void SkinGenericForLayout(int layout, const Matrix4x4f* matrices, const uint8_t* input, uint8_t* output, uint32_t stride, int count,
    const uint8_t* weights)
{
    if (layout == skinning::kSkinLayoutPosition)
        SkinGenericLoop<Bones, 0>(matrices, input, output, stride, count, weights);
    else if (layout == skinning::kSkinLayoutPositionNormal)
        SkinGenericLoop<Bones, 1>(matrices, input, output, stride, count, weights);
    else if (layout == skinning::kSkinLayoutPositionNormalTangent)
        SkinGenericLoop<Bones, 2>(matrices, input, output, stride, count, weights);
}

// Rounds the header up to a multiple of 64 so that the matrices behind it start on a 64-byte
// boundary: 200 would become 256, while 256 stays 256.
size_t SkinPoseHeaderBytes()
{
    return (sizeof(SkinPoseRecord) + 63) & ~size_t(63);
}

// The record was built with placement new, so its destructor has to be called by hand before the
// block goes back to the same allocator label it came from.
void FreeSkinPoseBlock(SkinPoseRecord* record)
{
    record->~SkinPoseRecord();
    ZERUZ_FREE(kMemTempJobAlloc, record);
}

// Whether stream 0 starts with a float position, and where normals and
// tangents sit: the kernels read position at 0, normal at 12 and tangent
// after the normal.
struct SkinStreamLayout
{
    bool usable = false;
    bool hasNormals = false;
    bool hasTangents = false;
    uint32_t stride = 0;
    const uint8_t* data = nullptr;
};

// A channel counts only if it lies in stream 0 at exactly the offset the kernels read, as floats.
// Just the low four bits of the dimension are compared, so a stored 0x13 matches 3.
bool SkinChannelIs(const VertexData& vd, int channel, uint32_t offset, uint32_t dimension)
{
    if (!vd.HasChannel(channel))
        return false;
    const ChannelInfo& c = vd.GetChannel(channel);
    return c.stream == 0 && c.offset == offset && c.format == kVertexFormatFloat && (c.dimension & 15u) == dimension;
}

// A normal in another format, stream or offset is reported as absent and then travels as plain
// bytes. Tangents must follow directly: at 24 with normals (24 + 16 = 40 bytes of stride), at 12
// without (12 + 16 = 28). A stream without a float position at 0 is unusable.
SkinStreamLayout DescribeSkinStream(const VertexData& vd)
{
    SkinStreamLayout out;
    const StreamInfo& s = vd.GetStream(0);
    if (vd.GetDataPtr() == nullptr || !SkinChannelIs(vd, kVertexChannelPosition, 0, 3) || s.stride < 12)
        return out;
    out.usable = true;
    out.stride = s.stride;
    out.data = vd.GetDataPtr() + s.offset;
    out.hasNormals = SkinChannelIs(vd, kVertexChannelNormal, 12, 3) && s.stride >= 24;
    out.hasTangents = SkinChannelIs(vd, kVertexChannelTangent, out.hasNormals ? 24 : 12, 4) && s.stride >= (out.hasNormals ? 40u : 28u);
    return out;
}

// Shared by both prepare functions. A base makes the matrices complete on return; without one they
// may still be pending behind the record's fence. Null means there is nothing usable to skin or
// the matrices failed. A mesh with neither bones nor active shapes still gets a record, and its
// vertices are simply copied later.
SkinPoseRecord* PrepareSkinPoseCommon(const SkinPoseSource& source, JobBatcher* batch, const Matrix4x4f* base)
{
    Mesh* mesh = source.mesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return nullptr;
    const VertexData& vd = mesh->GetVertexData();
    if (vd.GetDataPtr() == nullptr || vd.GetVertexCount() == 0)
        return nullptr;
    const SkinStreamLayout layout = DescribeSkinStream(vd);
    if (!layout.usable)
        return nullptr;

    const int b = static_cast<int>(mesh->GetSharedData().bindPoses.size());
    const int s = source.activeBlendShapeCount > 0 && source.blendShapeWeights != nullptr ? source.activeBlendShapeCount : 0;
    // The kernels index the matrix array without bounds checks, so a mesh whose indices do not fit
    // its b bind poses has to be turned away here.
    if (b > 0 && !mesh->ValidateBoneIndices(b))
    {
        DebugStringToFile("Bone weights do not match bones.", 0, __FILE__, __LINE__, kError, source.instanceID);
        return nullptr;
    }
    bool skinned = b > 0 && vd.HasChannel(kVertexChannelBlendIndices);
    const void* boneWeights = nullptr;
    int bonesPerVertex = 0;
    if (skinned)
    {
        // Rounds down to a count that has a kernel: 3 becomes 2, 8 becomes 4, and 0 or less turns
        // bone skinning off.
        bonesPerVertex = source.bonesPerVertex >= 4 ? 4 : source.bonesPerVertex >= 2 ? 2 : source.bonesPerVertex >= 1 ? 1 : 0;
        boneWeights = bonesPerVertex != 0 ? mesh->GetBoneWeights(bonesPerVertex) : nullptr;
        // Without weight records there is nothing to skin with.
        if (boneWeights == nullptr)
            skinned = false;
    }
    SkinPoseRecord* record = skinning::AllocateSkinPose(skinned ? b : 0, s);
    record->skinBoneCount = skinned ? b : 0;
    record->vertexCount = static_cast<int32_t>(vd.GetVertexCount());
    if (skinned)
    {
        record->bonesPerVertex = bonesPerVertex;
        record->boneWeights = boneWeights;
        // With a base no batch is passed on, since the caller expects finished matrices. A missing
        // callback counts as failure, even if blend shapes alone could have been applied.
        const bool computed = source.computeSkinMatrices != nullptr &&
            source.computeSkinMatrices(source.user, record->skinMatrices, b, base != nullptr ? nullptr : batch, base, record->matrixJobFence);
        if (base != nullptr)
            record->matrixJobFence.Clear();
        if (!computed)
        {
            // The geometry reference has not been taken yet, so this release only waits for a
            // matrix job, if one was set, and frees the block.
            skinning::ReleaseSkinPose(record);
            return nullptr;
        }
    }
    if (s > 0)
    {
        std::memcpy(record->blendShapeWeights, source.blendShapeWeights, size_t(s) * sizeof(float));
        record->activeBlendShapeCount = s;
        record->blendShapeWeightRange[0] = source.blendShapeWeightRange[0];
        record->blendShapeWeightRange[1] = source.blendShapeWeightRange[1];
    }
    // The record reads the mesh's geometry wherever it goes (a job, or the
    // particle code that keeps it): it holds the geometry from here on, so
    // edits of the mesh work on a copy.
    record->sharedMeshData = mesh->AcquireSharedMeshData();
    // The shape data is taken from the shared geometry the record now holds, not from the mesh, so
    // it lives as long as that reference.
    if (s > 0)
        record->blendShapeData = &record->sharedMeshData->blendShapes;
    record->inputVertices = layout.data;
    record->stride = layout.stride;
    record->hasNormals = layout.hasNormals ? 1 : 0;
    record->hasTangents = layout.hasTangents ? 1 : 0;
    return record;
}
}  // namespace

namespace skinning
{
uint32_t SkinLayoutBytes(SkinLayout layout)
{
    return layout == kSkinLayoutPosition ? 12u : layout == kSkinLayoutPositionNormal ? 24u : 40u;
}

// A stride below the layout's size is refused, because each vertex's fields would run into the
// next vertex. Bone counts other than 1, 2 and 4 write nothing.
void SkinVerticesGeneric(int bonesPerVertex, SkinLayout layout, const Matrix4x4f* matrices, const uint8_t* input, uint8_t* output,
    uint32_t stride, int vertexCount, const void* boneWeights)
{
    if (vertexCount < 1 || stride < SkinLayoutBytes(layout))
        return;
    const uint8_t* weights = static_cast<const uint8_t*>(boneWeights);
    if (bonesPerVertex == 1)
        SkinGenericForLayout<1>(layout, matrices, input, output, stride, vertexCount, weights);
    else if (bonesPerVertex == 2)
        SkinGenericForLayout<2>(layout, matrices, input, output, stride, vertexCount, weights);
    else if (bonesPerVertex == 4)
        SkinGenericForLayout<4>(layout, matrices, input, output, stride, vertexCount, weights);
}

// There is no stride or count parameter: the routines run from begin to end, so the caller must
// have checked that the vertices are packed.
void SkinVerticesOptimized(int bonesPerVertex, SkinLayout layout, const Matrix4x4f* matrices, const uint8_t* inputBegin,
    const uint8_t* inputEnd, const void* boneWeights, uint8_t* output)
{
    const float* b = reinterpret_cast<const float*>(inputBegin);
    const float* e = reinterpret_cast<const float*>(inputEnd);
    float* d = reinterpret_cast<float*>(output);
    if (bonesPerVertex == 1)
    {
        const BoneInfluence1* w = static_cast<const BoneInfluence1*>(boneWeights);
        if (layout == kSkinLayoutPosition)
            SkinPosition1Bone(matrices, b, e, w, d);
        else if (layout == kSkinLayoutPositionNormal)
            SkinPositionNormal1Bone(matrices, b, e, w, d);
        else
            SkinPositionNormalTangent1Bone(matrices, b, e, w, d);
    }
    else if (bonesPerVertex == 2)
    {
        const BoneInfluence2* w = static_cast<const BoneInfluence2*>(boneWeights);
        if (layout == kSkinLayoutPosition)
            SkinPosition2Bones(matrices, b, e, w, d);
        else if (layout == kSkinLayoutPositionNormal)
            SkinPositionNormal2Bones(matrices, b, e, w, d);
        else
            SkinPositionNormalTangent2Bones(matrices, b, e, w, d);
    }
    else if (bonesPerVertex == 4)
    {
        const BoneInfluence4* w = static_cast<const BoneInfluence4*>(boneWeights);
        if (layout == kSkinLayoutPosition)
            SkinPosition4Bones(matrices, b, e, w, d);
        else if (layout == kSkinLayoutPositionNormal)
            SkinPositionNormal4Bones(matrices, b, e, w, d);
        else
            SkinPositionNormalTangent4Bones(matrices, b, e, w, d);
    }
}

// One block holds header, matrices and weights, so a single free releases all three. There is room
// for at least one matrix: 0 bones and 3 shapes take the header + 64 + 12 bytes. The weight
// pointer stays null without shapes, and the caller starts with the only reference.
SkinPoseRecord* AllocateSkinPose(int boneCount, int blendShapeCount)
{
    const size_t matrices = size_t(boneCount > 1 ? boneCount : 1);
    const size_t weights = size_t(blendShapeCount > 0 ? blendShapeCount : 0);
    const size_t header = SkinPoseHeaderBytes();
    void* block = ZERUZ_MALLOC_ALIGNED(kMemTempJobAlloc, header + matrices * sizeof(Matrix4x4f) + weights * sizeof(float), 64);
    if ((reinterpret_cast<uintptr_t>(block) & 63u) != 0)
        DebugStringToFile("cachedPose should be cache line aligned", 0, __FILE__, __LINE__, kError | kFatal);
    std::memset(block, 0, header);
    SkinPoseRecord* record = new (block) SkinPoseRecord();
    // The job receives only the geometry data, and this pointer is its way back to the record.
    record->geometry.userData = record;
    // The job will consume the initial reference. Code that keeps using the record after the job
    // must clear this flag or hold a reference of its own.
    record->releaseAfterJob = 1;
    record->referenceCount.store(1, std::memory_order_relaxed);
    record->skinMatrices = reinterpret_cast<Matrix4x4f*>(static_cast<uint8_t*>(block) + header);
    // Gives a record without bones a valid first matrix; with bones, the matrix callback is
    // expected to overwrite it.
    record->skinMatrices[0].SetIdentity();
    if (weights > 0)
        record->blendShapeWeights = reinterpret_cast<float*>(record->skinMatrices + matrices);
    return record;
}

// Null is accepted. fetch_sub returns the count before the decrement, so only the holder that sees
// 1 goes on to free, and acquire-release ordering makes the other holders' writes visible to it
// first.
void ReleaseSkinPose(SkinPoseRecord* record)
{
    if (record == nullptr || record->referenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The matrix job writes into this very block, so it has to finish before the memory is freed.
    if (!record->matrixJobFence.IsNull())
        WaitForJobAndClear(record->matrixJobFence);
    if (record->sharedMeshData != nullptr)
        record->sharedMeshData->Release();
    record->sharedMeshData = nullptr;
    FreeSkinPoseBlock(record);
}

SkinPoseRecord* PrepareCPUSkinning(const SkinPoseSource& source, JobBatcher* batch)
{
    return PrepareSkinPoseCommon(source, batch, nullptr);
}

SkinPoseRecord* PrepareSkinPoseWithBase(const SkinPoseSource& source, const Matrix4x4f& base)
{
    return PrepareSkinPoseCommon(source, nullptr, &base);
}

// Records and targets are parallel arrays of count entries, and the records must not be null. By
// default each job releases its record, so the caller should not touch one after scheduling unless
// it holds another reference.
void ScheduleCPUSkinningJobs(GfxDevice& device, SkinPoseRecord* const* records, const SkinJobTarget* targets, int count)
{
    if (count <= 0)
        return;
    constexpr size_t kStackBytes = 2000;
    GeometryJobTask stackTasks[kStackBytes / sizeof(GeometryJobTask)];
    GeometryJobTask* tasks = stackTasks;
    // Small batches use the stack table and larger ones a temporary allocation. Both are gone when
    // this function returns, so the tasks cannot be referred to later.
    const bool onStack = size_t(count) * sizeof(GeometryJobTask) < kStackBytes;
    if (!onStack)
        tasks = static_cast<GeometryJobTask*>(ZERUZ_MALLOC(kMemTempAlloc, size_t(count) * sizeof(GeometryJobTask)));
    GeometryJobTasks& table = GetGeometryJobTasks();
    for (int i = 0; i < count; ++i)
    {
        SkinPoseRecord* record = records[i];
        const SkinJobTarget& target = targets[i];
        // Prepared records already hold the geometry; only one without it acquires a reference
        // here, which avoids taking a second that nobody would release.
        if (target.mesh != nullptr && record->sharedMeshData == nullptr)
            record->sharedMeshData = target.mesh->AcquireSharedMeshData();
        const GeometryJobFence fence = table.CreateFence(true);
        if (target.fence != nullptr)
            *target.fence = fence;
        // The heap table is raw memory, so each task is constructed in place before its fields are
        // set.
        GeometryJobTask& task = *new (&tasks[i]) GeometryJobTask();
        task.fence = fence;
        task.output = &record->geometry;
        task.vertexBuffer = target.buffer;
        task.vertexOffset = 0;
        task.vertexBytes = target.bytes;
    }
    device.ScheduleGeometryJobs(&RunSkinningGeometryJob, tasks, count);
    if (!onStack)
        ZERUZ_FREE(kMemTempAlloc, tasks);
}

void RunSkinningGeometryJob(void* geometryJobData)
{
    GeometryJobData* data = static_cast<GeometryJobData*>(geometryJobData);
    SkinPoseRecord* record = static_cast<SkinPoseRecord*>(data->userData);
    SkinMesh(*record);
    // Must come last: this may free the record, including the geometry data the job was called
    // with.
    if (record->releaseAfterJob != 0)
        ReleaseSkinPose(record);
}

// Writes vertexCount x stride bytes to the output: a plain copy, blended shapes, skinned bones, or
// shapes followed by bones. Shapes come first because they deform the unposed mesh that the bone
// matrices expect.
void SkinMesh(SkinPoseRecord& record)
{
    // Waits before any other work, since the matrices may still be being written by another job.
    if (!record.matrixJobFence.IsNull())
        WaitForJobAndClear(record.matrixJobFence);
    uint8_t* output = record.GetOutput();
    if (output == nullptr || record.vertexCount < 1 || record.inputVertices == nullptr)
        return;
    const size_t bytes = size_t(record.vertexCount) * record.stride;
    const bool bones = record.skinBoneCount > 0 && record.bonesPerVertex > 0 && record.boneWeights != nullptr;
    const bool shapes = record.activeBlendShapeCount > 0 && record.blendShapeData != nullptr;
    if (!shapes && !bones)
    {
        std::memcpy(output, record.inputVertices, bytes);
        return;
    }
    const uint8_t* input = record.inputVertices;
    uint8_t* blended = nullptr;
    if (shapes)
    {
        // The source vertices belong to shared geometry and must stay unchanged, so blending goes
        // to scratch memory of the same size, which then serves as the bone pass's input.
        blended = static_cast<uint8_t*>(ZERUZ_MALLOC(kMemTempAlloc, bytes));
        BlendShapeDeformInput deform;
        deform.source = record.inputVertices;
        deform.destination = blended;
        deform.stride = record.stride;
        deform.vertexCount = uint32_t(record.vertexCount);
        deform.hasNormals = record.hasNormals != 0;
        deform.hasTangents = record.hasTangents != 0;
        deform.weights = record.blendShapeWeights;
        deform.weightCount = record.activeBlendShapeCount;
        deform.data = record.blendShapeData;
        deform.lower = record.blendShapeWeightRange[0];
        deform.upper = record.blendShapeWeightRange[1];
        ApplyBlendShapes(deform, blended);
        if (bones)
            input = blended;
        else
            std::memcpy(output, blended, bytes);
    }
    if (bones)
        SkinVertices(record, input, output);
    if (blended != nullptr)
        ZERUZ_FREE(kMemTempAlloc, blended);
}

// Chooses between the vectorised and the generic kernels. Position plus tangent at stride 28 is
// skinned as bare positions, with bytes 12 to 27 copied. Position plus normal at stride 32 also
// goes generic, because 32 is not 24.
void SkinVertices(const SkinPoseRecord& record, const uint8_t* input, uint8_t* output)
{
    const int bones = record.bonesPerVertex;
    if ((bones != 1 && bones != 2 && bones != 4) || record.vertexCount < 1)
        return;
    const bool normals = record.hasNormals != 0;
    const bool tangents = record.hasTangents != 0;
    const SkinLayout layout = normals ? (tangents ? kSkinLayoutPositionNormalTangent : kSkinLayoutPositionNormal) : kSkinLayoutPosition;
    // The vectorised routines step the layout's size: other strides, and
    // tangents without normals (skinned as positions, the rest copied), take
    // the generic kernels, which step the record's stride.
    if ((normals || !tangents) && record.stride == SkinLayoutBytes(layout))
    {
        const uint8_t* end = input + size_t(record.vertexCount) * record.stride;
        SkinVerticesOptimized(bones, layout, record.skinMatrices, input, end, record.boneWeights, output);
        return;
    }
    SkinVerticesGeneric(bones, layout, record.skinMatrices, input, output, record.stride, record.vertexCount, record.boneWeights);
}
}  // namespace skinning

// The skinning kernels and the pieces around them that need no mesh: the
// vectorised routines against the generic kernels, the generic kernels
// against a double-precision reference, blend-shape frame weights and
// frame application, and the job ranges by key.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/BlendShapeDeform.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshSkinning.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Utilities/SortIndices.h"

using skinning::SkinLayout;

namespace
{
// One combination under test: how many bones influence each vertex, which also fixes the weight
// record's size, and which fields are skinned.
struct KernelCase
{
    int bones;
    SkinLayout layout;
};
const KernelCase kKernelCases[] = {
    {1, skinning::kSkinLayoutPosition}, {1, skinning::kSkinLayoutPositionNormal}, {1, skinning::kSkinLayoutPositionNormalTangent},
    {2, skinning::kSkinLayoutPosition}, {2, skinning::kSkinLayoutPositionNormal}, {2, skinning::kSkinLayoutPositionNormalTangent},
    {4, skinning::kSkinLayoutPosition}, {4, skinning::kSkinLayoutPositionNormal}, {4, skinning::kSkinLayoutPositionNormalTangent},
};

// The layout is named by its size, which tells the three apart: 12 bytes for position, 24 with a
// normal, 40 with a tangent as well.
std::string KernelCaseName(const KernelCase& c)
{
    return std::to_string(c.bones) + " bones, " + std::to_string(skinning::SkinLayoutBytes(c.layout)) + "-byte layout";
}

// Random bones, vertices and weight records for one case; a seed that a
// failure prints replays it.
struct KernelFixture
{
    // Weights are kept as raw bytes because the record depends on the bone count: a bare index for
    // one bone, weights followed by indices for two or four.
    std::vector<Matrix4x4f> matrices;
    std::vector<float> vertices;
    std::vector<uint8_t> weights;
};

// The same arguments give the same data with a given standard library. Distributions may differ
// between libraries, so a printed seed replays a failure on the same toolchain.
KernelFixture MakeKernelFixture(const KernelCase& c, int vertexCount, int boneCount, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    std::uniform_int_distribution<int> bone(0, boneCount - 1);
    KernelFixture f;
    f.matrices.resize(size_t(boneCount));
    for (Matrix4x4f& m : f.matrices)
    {
        for (int e = 0; e < 16; ++e)
            m.m_Data[e] = value(rng);
        // Matrices are stored by column, so elements 3, 7, 11 and 15 are the bottom row. Setting
        // it to 0, 0, 0, 1 makes each matrix affine, which the kernels' three-component results
        // assume.
        m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
        m.m_Data[15] = 1.0f;
    }
    const uint32_t floats = skinning::SkinLayoutBytes(c.layout) / 4;
    f.vertices.resize(size_t(vertexCount) * floats);
    for (float& v : f.vertices)
        v = value(rng);
    // One bone takes a 4-byte index; two bones take 2 floats and 2 indices, 16 bytes; four bones
    // take 4 floats and 4 indices, 32 bytes.
    const size_t record = c.bones == 1 ? 4 : c.bones == 2 ? 16 : 32;
    f.weights.resize(size_t(vertexCount) * record);
    for (int i = 0; i < vertexCount; ++i)
    {
        uint8_t* r = f.weights.data() + size_t(i) * record;
        if (c.bones == 1)
        {
            // A single bone has full influence, so its record carries no weight. Indices stay
            // between 0 and boneCount - 1, inside the matrix array.
            const int32_t b = bone(rng);
            std::memcpy(r, &b, 4);
            continue;
        }
        float w[4];
        float sum = 0.0f;
        for (int k = 0; k < c.bones; ++k)
            sum += (w[k] = weight(rng));
        int32_t b[4];
        for (int k = 0; k < c.bones; ++k)
        {
            // Dividing by the sum makes the weights add up to 1, so the blended matrix stays
            // affine. Weights of 0.2 and 0.6, for example, become 0.25 and 0.75.
            w[k] /= sum;
            b[k] = bone(rng);
        }
        // All weights come first, then all indices: for two bones the indices start at byte 8, for
        // four at byte 16. SkinReferenceVertex reads the record with the same offsets.
        std::memcpy(r, w, size_t(c.bones) * 4);
        std::memcpy(r + size_t(c.bones) * 4, b, size_t(c.bones) * 4);
    }
    return f;
}

// The blended matrix and transformed fields in double precision.
void SkinReferenceVertex(const KernelCase& c, const KernelFixture& f, int vertex, double* out)
{
    const size_t record = c.bones == 1 ? 4 : c.bones == 2 ? 16 : 32;
    const uint8_t* r = f.weights.data() + size_t(vertex) * record;
    // The matrices are blended first and the vertex is transformed once by the result. Summing in
    // double keeps the reference's rounding error far below the tolerance used on the float
    // kernels.
    double M[16] = {};
    for (int k = 0; k < c.bones; ++k)
    {
        // Stays 1 for a single bone, whose record holds nothing but the index.
        float w = 1.0f;
        int32_t b;
        if (c.bones == 1)
            std::memcpy(&b, r, 4);
        else
        {
            std::memcpy(&w, r + size_t(k) * 4, 4);
            std::memcpy(&b, r + size_t(c.bones) * 4 + size_t(k) * 4, 4);
        }
        for (int e = 0; e < 16; ++e)
            M[e] += double(w) * double(f.matrices[size_t(b)].m_Data[e]);
    }
    const uint32_t floats = skinning::SkinLayoutBytes(c.layout) / 4;
    const float* v = f.vertices.data() + size_t(vertex) * floats;
    // A position also takes the translation from elements 12 to 14.
    for (int row = 0; row < 3; ++row)
        out[row] = M[row] * v[0] + M[4 + row] * v[1] + M[8 + row] * v[2] + M[12 + row];
    // Visits the three-float fields after the position. With 10 floats the bound is 9, so normal
    // and tangent are done and the last float is left over; with 6 the normal alone is done, and
    // with 3 the loop does not run.
    for (int field = 1; field * 3 < int(floats) - (floats == 10 ? 1 : 0); ++field)
    {
        // Normals and tangents are directions, so the translation is left out. They are
        // transformed by the blended matrix itself and not normalised.
        const float* d = v + field * 3;
        for (int row = 0; row < 3; ++row)
            out[field * 3 + row] = M[row] * d[0] + M[4 + row] * d[1] + M[8 + row] * d[2];
    }
    // The tangent's fourth component is copied as it is, since no matrix applies to it.
    if (floats == 10)
        out[9] = v[9];
}

TEST(SkinningKernels, VectorisedRoutinesGiveTheGenericKernelsBytes)
{
    for (const KernelCase& c : kKernelCases)
    {
        // The odd counts leave a remainder for a routine that works on vertices in groups, and a
        // count of 1 is nothing but such a remainder.
        for (int count : {1, 2, 7, 257})
        {
            // The seed is built from the case and the count, so a run repeats the same data, and
            // the failure message prints it.
            const uint32_t seed = uint32_t(c.bones * 1000 + int(c.layout) * 100 + count);
            const KernelFixture f = MakeKernelFixture(c, count, 12, seed);
            const uint32_t bytes = skinning::SkinLayoutBytes(c.layout);
            // The two buffers start with different fill bytes. A byte that either kernel fails to
            // write then shows up as a difference instead of matching by chance.
            std::vector<uint8_t> generic(size_t(count) * bytes, 0xCD), vectorised(size_t(count) * bytes, 0xAB);
            const uint8_t* in = reinterpret_cast<const uint8_t*>(f.vertices.data());
            skinning::SkinVerticesGeneric(c.bones, c.layout, f.matrices.data(), in, generic.data(), bytes, count, f.weights.data());
            // The vectorised routine takes the end of the input in place of a stride and a count,
            // so its vertices must be packed at exactly the layout's size.
            skinning::SkinVerticesOptimized(c.bones, c.layout, f.matrices.data(), in, in + size_t(count) * bytes, f.weights.data(),
                vectorised.data());
            // The comparison is bitwise with no tolerance, so a change in the order of operations
            // or in rounding in one kernel alone will fail here.
            EXPECT_EQ(std::memcmp(generic.data(), vectorised.data(), generic.size()), 0)
                << KernelCaseName(c) << ", " << count << " vertices, seed " << seed;
        }
    }
}

TEST(SkinningKernels, GenericKernelsFollowTheDoublePrecisionFormula)
{
    const int count = 64;
    for (const KernelCase& c : kKernelCases)
    {
        const uint32_t seed = uint32_t(77 + c.bones * 10 + int(c.layout));
        const KernelFixture f = MakeKernelFixture(c, count, 9, seed);
        const uint32_t bytes = skinning::SkinLayoutBytes(c.layout);
        // Sized like the input, because the skinned output keeps the input's layout.
        std::vector<float> out(f.vertices.size());
        skinning::SkinVerticesGeneric(c.bones, c.layout, f.matrices.data(), reinterpret_cast<const uint8_t*>(f.vertices.data()),
            reinterpret_cast<uint8_t*>(out.data()), bytes, count, f.weights.data());
        const uint32_t floats = bytes / 4;
        for (int i = 0; i < count; ++i)
        {
            double expected[10];
            SkinReferenceVertex(c, f, i, expected);
            // The tolerance grows with the value: about 0.0001 near zero and 0.0009 for an
            // expected 8. A purely absolute limit would be too tight for large results, a purely
            // relative one for results near zero.
            for (uint32_t k = 0; k < floats; ++k)
                ASSERT_NEAR(out[size_t(i) * floats + k], expected[k], 1e-4 * (1.0 + std::fabs(expected[k])))
                    << KernelCaseName(c) << ", vertex " << i << ", float " << k << ", seed " << seed;
        }
    }
}

// A single vertex with the largest record and layout is where a wide store can most easily run
// past the output.
TEST(SkinningKernels, OneFourBoneVertexWritesExactlyItsFortyBytes)
{
    const KernelCase c{4, skinning::kSkinLayoutPositionNormalTangent};
    const KernelFixture f = MakeKernelFixture(c, 1, 4, 4040);
    double expected[10];
    SkinReferenceVertex(c, f, 0, expected);
    const uint8_t* in = reinterpret_cast<const uint8_t*>(f.vertices.data());
    for (int vectorised = 0; vectorised < 2; ++vectorised)
    {
        // The 32 bytes after the vertex are a guard. A 16-byte store starting at float 8, for
        // instance, would cover bytes 32 to 47 and change the first 8 of them.
        std::vector<uint8_t> out(40 + 32, 0x5A);
        if (vectorised != 0)
            skinning::SkinVerticesOptimized(4, c.layout, f.matrices.data(), in, in + 40, f.weights.data(), out.data());
        else
            skinning::SkinVerticesGeneric(4, c.layout, f.matrices.data(), in, out.data(), 40, 1, f.weights.data());
        for (size_t i = 40; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0x5A) << "byte " << i << (vectorised != 0 ? " (vectorised)" : " (generic)");
        // The bytes are copied into a float array before comparing, so the byte buffer is not read
        // through a float pointer.
        float result[10];
        std::memcpy(result, out.data(), 40);
        for (int k = 0; k < 10; ++k)
            EXPECT_NEAR(result[k], expected[k], 1e-4 * (1.0 + std::fabs(expected[k]))) << k;
    }
}

TEST(SkinningKernels, TwoBoneWeightsBlendTheMatricesInTheirRatio)
{
    // Bone 0 moves by +4 in x, bone 1 by -4: weights (0.25, 0.75) give -2;
    // bone 0 scales y by 2, bone 1 by 6: 0.25 * 2 + 0.75 * 6 = 5.
    Matrix4x4f bones[2];
    bones[0].SetIdentity();
    bones[1].SetIdentity();
    // Element 12 is the x translation and element 5 the y scale of a matrix stored by column.
    bones[0].m_Data[12] = 4.0f;
    bones[1].m_Data[12] = -4.0f;
    bones[0].m_Data[5] = 2.0f;
    bones[1].m_Data[5] = 6.0f;
    const BoneWeights2 record{{0.25f, 0.75f}, {0, 1}};
    // Position (1, 1, 1) followed by normal (0, 1, 0).
    const float vertex[6] = {1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    const uint8_t* in = reinterpret_cast<const uint8_t*>(vertex);
    float generic[6], vectorised[6];
    skinning::SkinVerticesGeneric(2, skinning::kSkinLayoutPositionNormal, bones, in, reinterpret_cast<uint8_t*>(generic), 24, 1, &record);
    skinning::SkinVerticesOptimized(2, skinning::kSkinLayoutPositionNormal, bones, in, in + 24, &record, reinterpret_cast<uint8_t*>(vectorised));
    // Position x is 1 - 2 = -1 and y is 1 * 5 = 5. The normal's y also becomes 5, and its x stays
    // 0: it is neither moved by the translation nor brought back to unit length.
    const float expected[6] = {-1.0f, 5.0f, 1.0f, 0.0f, 5.0f, 0.0f};
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_FLOAT_EQ(generic[k], expected[k]) << k;
        EXPECT_FLOAT_EQ(vectorised[k], expected[k]) << k;
    }
}

// A pose record over caller-owned bytes, for the dispatch.
SkinPoseRecord* MakeDispatchRecord(const Matrix4x4f* bones, const void* weights, int bonesPerVertex, uint32_t stride, int count, bool normals,
    bool tangents)
{
    // The caller owns the returned record and gives it back with ReleaseSkinPose. It has room for
    // two matrices and no blend-shape weights.
    SkinPoseRecord* record = skinning::AllocateSkinPose(2, 0);
    std::memcpy(record->skinMatrices, bones, 2 * sizeof(Matrix4x4f));
    // Unlike the matrices, which are copied into the record, the weights are referenced, so the
    // caller's array must outlive the skinning call.
    record->boneWeights = weights;
    record->bonesPerVertex = bonesPerVertex;
    record->skinBoneCount = 2;
    record->stride = stride;
    record->vertexCount = count;
    record->hasNormals = normals ? 1 : 0;
    record->hasTangents = tangents ? 1 : 0;
    return record;
}

TEST(SkinningKernels, StridesBeyondTheLayoutSkinTheFieldsAndCopyTheRest)
{
    // (stride, has normals, has tangents, skinned floats): tangents without
    // normals are skinned as positions; a 48-byte vertex carries 8 bytes of
    // texture coordinates after its 40 skinned bytes.
    struct Case
    {
        // The stride covers the whole vertex; skinnedFloats is how many of its leading floats the
        // kernels transform. The floats after those must arrive unchanged.
        uint32_t stride;
        bool normals, tangents;
        int skinnedFloats;
    };
    // 28 bytes are a position and a 16-byte tangent, 48 are the full 40-byte layout and 8 more, 32
    // are position and normal and 8 more.
    const Case cases[] = {{28, false, true, 3}, {48, true, true, 10}, {32, true, false, 6}};
    Matrix4x4f bones[2];
    bones[0].SetIdentity();
    bones[1].SetIdentity();
    bones[0].m_Data[0] = 3.0f;   // x scaled by 3
    bones[0].m_Data[13] = 1.0f;  // y moved by 1
    const int count = 3;
    // Every vertex uses bone 0, the one matrix that differs from identity.
    const int32_t weights[count] = {0, 0, 0};
    for (const Case& c : cases)
    {
        const uint32_t floats = c.stride / 4;
        std::vector<float> in(size_t(count) * floats);
        // Values differ within a vertex and none is zero, so a float copied from the wrong place
        // or left unscaled is noticed. The first vertex reads 0.5, 1.5, 2.5 and so on.
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = float(i % floats) + 0.5f;
        // Four extra floats hold a marker no result can equal, since the inputs and the transform
        // give positive values.
        std::vector<float> out(in.size() + 4, -7.0f);
        SkinPoseRecord* record = MakeDispatchRecord(bones, weights, 1, c.stride, count, c.normals, c.tangents);
        skinning::SkinVertices(*record, reinterpret_cast<const uint8_t*>(in.data()), reinterpret_cast<uint8_t*>(out.data()));
        // The record can go before the checks, because input and output belong to the test.
        skinning::ReleaseSkinPose(record);
        for (int v = 0; v < count; ++v)
        {
            const float* src = in.data() + size_t(v) * floats;
            const float* dst = out.data() + size_t(v) * floats;
            EXPECT_FLOAT_EQ(dst[0], 3.0f * src[0]) << "stride " << c.stride;
            EXPECT_FLOAT_EQ(dst[1], src[1] + 1.0f) << "stride " << c.stride;
            EXPECT_FLOAT_EQ(dst[2], src[2]) << "stride " << c.stride;
            if (c.skinnedFloats > 3)
            {
                // 3.5 becomes 10.5 when there is a normal. In the 28-byte case the same float is
                // the tangent's x, which the loop below expects to stay 3.5.
                EXPECT_FLOAT_EQ(dst[3], 3.0f * src[3]) << "normal x, stride " << c.stride;
            }
            // Compared for exact equality because these floats are copied, not calculated.
            for (uint32_t k = uint32_t(c.skinnedFloats); k < floats; ++k)
                EXPECT_EQ(dst[k], src[k]) << "copied float " << k << ", stride " << c.stride;
        }
        for (size_t k = in.size(); k < out.size(); ++k)
            EXPECT_EQ(out[k], -7.0f) << "past the output, stride " << c.stride;
    }
}

TEST(SkinningKernels, PoseBlockIsAlignedWithMatricesThenWeights)
{
    // Zero bones is the edge case: the block still holds one matrix, so the sizes below use at
    // least 1.
    for (int bones : {0, 1, 5})
    {
        SkinPoseRecord* record = skinning::AllocateSkinPose(bones, 3);
        // The low six bits are zero when an address is a multiple of 64. Both the record and its
        // matrix array must start on such an address.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(record) & 63u, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(record->skinMatrices) & 63u, 0u);
        // The new record starts with one reference, held by the caller, which the last release
        // below gives up.
        EXPECT_EQ(record->referenceCount.load(), 1);
        EXPECT_EQ(record->releaseAfterJob, 1);
        EXPECT_EQ(record->bonesPerVertex, 0);
        EXPECT_TRUE(record->matrixJobFence.IsNull());
        Matrix4x4f identity;
        identity.SetIdentity();
        // The first matrix is set to identity even when no bones were asked for, so skinning with
        // index 0 leaves vertices in place.
        EXPECT_EQ(std::memcmp(record->skinMatrices[0].m_Data, identity.m_Data, 64), 0);
        // The blend-shape weights follow the matrices with no gap: at byte 320 of the array for 5
        // bones, and at byte 64 for both 0 and 1.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(record->blendShapeWeights),
            reinterpret_cast<uint8_t*>(record->skinMatrices) + 64 * (bones > 1 ? bones : 1));
        // Every byte of the block is writable (ASan checks the extent).
        std::memset(record->skinMatrices, 0, 64 * size_t(bones > 1 ? bones : 1));
        std::memset(record->blendShapeWeights, 0, 3 * sizeof(float));
        // A second reference is added so that the first release merely lowers the count to 1. The
        // record may still be read then; the second release drops the last reference.
        record->referenceCount.fetch_add(1);
        skinning::ReleaseSkinPose(record);
        EXPECT_EQ(record->referenceCount.load(), 1);
        skinning::ReleaseSkinPose(record);
    }
    SkinPoseRecord* noWeights = skinning::AllocateSkinPose(2, 0);
    // Without weights the pointer is null, not an address just past the matrices, so it can be
    // tested for presence.
    EXPECT_EQ(noWeights->blendShapeWeights, nullptr);
    skinning::ReleaseSkinPose(noWeights);
}

// --- blend shapes ------------------------------------------------------------

// Channels over frames with the given full weights; each frame moves
// vertex 0 by (frame + 1) in x.
BlendShapeData MakeBlendShapeChannels(const std::vector<std::vector<float>>& channels, bool normals)
{
    // Builds one channel per list and one frame per full weight, with a single vertex entry in
    // each frame.
    BlendShapeData data;
    for (const std::vector<float>& full : channels)
    {
        MeshBlendShapeChannel channel;
        // Read before the channel's frames are added, so it is the index of its first frame in the
        // array shared by all channels.
        channel.frameIndex = int32_t(data.shapes.size());
        channel.frameCount = int32_t(full.size());
        for (float w : full)
        {
            MeshBlendShape shape;
            // Must be read before the entry is appended below, otherwise the frame would point
            // past its own vertex.
            shape.firstVertex = uint32_t(data.vertices.size());
            shape.vertexCount = 1;
            shape.hasNormals = normals;
            BlendShapeVertex v;
            v.index = 0;
            // The frame number counts over all channels, not within one: the first frame of a
            // second channel after a one-frame channel moves by 2.
            v.vertex = Vector3f(float(data.shapes.size() + 1), 0.0f, 0.0f);
            v.normal = Vector3f(0.0f, 1.0f, 0.0f);
            data.vertices.push_back(v);
            data.shapes.push_back(shape);
            // Shapes and full weights run in parallel, so one of each is added per frame.
            data.fullWeights.push_back(w);
        }
        data.channels.push_back(channel);
    }
    return data;
}

TEST(BlendShapeFrames, ChannelWeightsBecomeFrameWeights)
{
    struct Case
    {
        std::vector<float> fullWeights;
        float weight;
        std::vector<BlendShapeFrameWeight> expected;
    };
    // Between two frames both get a share: 80 lies halfway between 60 and 100, giving 0.5 each.
    // Below the first frame the weight fades from nothing, 10 / 20 = 0.5. Exactly on a frame, that
    // frame alone is listed with 1, and a weight of 0 lists nothing.
    const Case cases[] = {
        {{100.0f}, 50.0f, {{0, 0.5f}}},
        {{100.0f}, 0.0f, {}},
        {{20.0f, 60.0f, 100.0f}, 80.0f, {{1, 0.5f}, {2, 0.5f}}},
        {{20.0f, 60.0f, 100.0f}, 60.0f, {{1, 1.0f}}},
        {{20.0f, 60.0f, 100.0f}, 10.0f, {{0, 0.5f}}},
        {{20.0f, 60.0f, 100.0f}, 100.0f, {{2, 1.0f}}},
    };
    for (const Case& c : cases)
    {
        const BlendShapeData data = MakeBlendShapeChannels({c.fullWeights}, false);
        dynamic_array<BlendShapeFrameWeight> out(kMemTempAlloc);
        // Infinite limits switch the clamping off, so the plain interpolation is tested.
        ComputeBlendShapeFrameWeights(out, data, 1, &c.weight, -std::numeric_limits<float>::infinity(),
            std::numeric_limits<float>::infinity());
        // The size must match before the loop indexes the expected entries.
        ASSERT_EQ(out.size(), c.expected.size()) << "weight " << c.weight << " over " << c.fullWeights.size() << " frames";
        for (size_t i = 0; i < out.size(); ++i)
        {
            EXPECT_EQ(out[i].frame, c.expected[i].frame) << "weight " << c.weight;
            EXPECT_FLOAT_EQ(out[i].weight, c.expected[i].weight) << "weight " << c.weight;
        }
    }
}

TEST(BlendShapeFrames, ClampRangeLimitsFrameWeights)
{
    // [0, 1]: weight 150 of full weight 100 gives 1, weight -50 gives nothing.
    const BlendShapeData data = MakeBlendShapeChannels({{100.0f}, {100.0f}}, false);
    const float weights[2] = {150.0f, -50.0f};
    dynamic_array<BlendShapeFrameWeight> out(kMemTempAlloc);
    // The limits apply to frame weights, not channel weights: 150 / 100 = 1.5 is cut to 1, and -50
    // / 100 = -0.5 is cut to 0 and dropped.
    ComputeBlendShapeFrameWeights(out, data, 2, weights, 0.0f, 1.0f);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame, 0);
    EXPECT_FLOAT_EQ(out[0].weight, 1.0f);
    ComputeBlendShapeFrameWeights(out, data, 2, weights, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());
    // The array is used again without being emptied, and the size is 2, not 3, so the function
    // replaces earlier contents instead of appending. Without limits the weights keep their values
    // of 1.5 and -0.5.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(out[0].weight, 1.5f);
    EXPECT_FLOAT_EQ(out[1].weight, -0.5f);
}

TEST(BlendShapeFrames, FramesAddTheirOffsetsAndLeaveNormalsTheyLack)
{
    // Two vertices of position, normal, tangent (40 bytes).
    for (bool frameNormals : {false, true})
    {
        BlendShapeData data = MakeBlendShapeChannels({{100.0f}}, frameNormals);
        // The frame has tangent offsets in both passes, while normals vary with the loop.
        data.shapes[0].hasTangents = true;
        data.vertices[0].tangent = Vector3f(0.0f, 0.0f, 2.0f);
        std::vector<float> source(20, 0.0f);
        // Each float holds its own index, so vertex 0 is 0 to 9 and vertex 1 is 10 to 19, and a
        // misplaced offset is easy to spot.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = float(i);
        // Filled with a value absent from the source, which shows that vertices no frame touches
        // are still copied to the output.
        std::vector<float> destination(20, -1.0f);
        const float weight = 50.0f;
        BlendShapeDeformInput input;
        input.source = reinterpret_cast<const uint8_t*>(source.data());
        input.destination = reinterpret_cast<uint8_t*>(destination.data());
        input.stride = 40;
        input.vertexCount = 2;
        input.hasNormals = true;
        input.hasTangents = true;
        input.weights = &weight;
        input.weightCount = 1;
        input.data = &data;
        ApplyBlendShapes(input, input.destination);
        std::vector<float> expected = source;
        // The frame weight is 50 / 100 = 0.5 and the frame moves x by 1.
        expected[0] += 0.5f;
        // The frame's normals govern its tangents too: without them the tangent offset is left out
        // even though the frame has one. With them, normal y gains 0.5 * 1 and tangent z, the
        // ninth float, 0.5 * 2.
        if (frameNormals)
        {
            expected[4] += 0.5f;   // normal y
            expected[8] += 1.0f;   // tangent z
        }
        EXPECT_EQ(destination, expected) << (frameNormals ? "frame with normals" : "frame without normals");
    }
}

TEST(BlendShapeFrames, VertexBlockAddsOffsetsToTheVerticesItFinds)
{
    // One frame moving vertices 2 and 5 (sorted by index).
    BlendShapeData data = MakeBlendShapeChannels({{100.0f}}, true);
    data.vertices[0].index = 2;
    data.vertices[0].vertex = Vector3f(1.0f, 2.0f, 3.0f);
    BlendShapeVertex second;
    second.index = 5;
    second.vertex = Vector3f(-4.0f, 0.0f, 8.0f);
    second.normal = Vector3f(0.0f, 0.0f, 2.0f);
    data.vertices.push_back(second);
    // The frame must claim the appended entry as well, since its count still says 1.
    data.shapes[0].vertexCount = 2;
    const float weight = 50.0f;
    // No source or stride is set, because this call works on the block's own arrays and adds
    // offsets to them.
    BlendShapeDeformInput input;
    input.vertexCount = 8;
    input.hasNormals = true;
    input.weights = &weight;
    input.weightCount = 1;
    input.data = &data;
    // The block names its vertices in any order, while the frame's entries are sorted. Vertices 0
    // and 7 have no entry and must stay unchanged.
    const uint32_t indices[4] = {5, 0, 2, 7};
    // The blocks hold four x values, then four y, then four z. Starting from zero leaves nothing
    // but the added offsets in them.
    float positions[12] = {};
    float normals[12] = {};
    ApplyBlendShapesToVertexBlock(input, indices, positions, normals);
    // Vertex 5 is the first in the block, so its halved offset (-2, 0, 4) lands at indices 0, 4
    // and 8. Vertex 2 is the third, so (0.5, 1, 1.5) lands at 2, 6 and 10.
    const float expectedPositions[12] = {-2.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 4.0f, 0.0f, 1.5f, 0.0f};
    const float expectedNormals[12] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 12; ++k)
    {
        EXPECT_FLOAT_EQ(positions[k], expectedPositions[k]) << k;
        EXPECT_FLOAT_EQ(normals[k], expectedNormals[k]) << k;
    }
}

TEST(BlendShapeFrames, EntriesOutsideTheMeshAreSkipped)
{
    // A frame claiming more entries than stored, and an entry naming a
    // vertex past the mesh: neither touches memory outside.
    BlendShapeData data = MakeBlendShapeChannels({{100.0f}, {100.0f}}, false);
    // The frame claims 50 entries where two are stored in all. It is skipped as a whole: even its
    // valid first entry, which would move x by 1, has no effect.
    data.shapes[0].vertexCount = 50;
    // The second frame's only entry names vertex 9 of a mesh with one vertex.
    data.vertices[1].index = 9;
    std::vector<float> source(3, 1.0f), destination(3, 0.0f);
    const float weights[2] = {100.0f, 100.0f};
    BlendShapeDeformInput input;
    input.source = reinterpret_cast<const uint8_t*>(source.data());
    input.stride = 12;
    input.vertexCount = 1;
    input.weights = weights;
    input.weightCount = 2;
    input.data = &data;
    ApplyBlendShapes(input, reinterpret_cast<uint8_t*>(destination.data()));
    // Equal to the source, not to the zeros it started with: the copy still happens when every
    // offset is skipped.
    EXPECT_EQ(destination, source);
}

// --- job ranges ----------------------------------------------------------------

TEST(SkinningJobRanges, ChunksKeepRunsOfEqualKeysTogether)
{
    // The elements supply three distinct addresses in rising order; the values are not read.
    // Pointers into one array have a defined order, unlike pointers to separate variables.
    int h[4];
    const void* A = &h[0];
    const void* B = &h[1];
    const void* C = &h[2];
    struct Case
    {
        std::vector<const void*> keys;
        int jobs;
        std::vector<std::pair<int, int>> ranges;
    };
    // Leading null keys belong to no range, so the first case starts at index 2 and keeps its
    // three As together. In the second, the four Cs stay in one range, so three jobs yield two
    // ranges. Sixteen jobs over one run yield one, and null keys alone yield none.
    const Case cases[] = {
        {{nullptr, nullptr, A, A, A, B, C, C}, 4, {{2, 3}, {5, 3}}},
        {{A, B, C, C, C, C}, 3, {{0, 2}, {2, 4}}},
        {{nullptr, nullptr}, 2, {}},
        {{A, A, A, A}, 16, {{0, 4}}},
        {{A, B, C}, 1, {{0, 3}}},
    };
    for (const Case& c : cases)
    {
        // Sixteen entries match the largest job count among the cases.
        BlockRange ranges[16];
        const int n = SplitIntoJobRanges(c.keys.data(), int(c.keys.size()), c.jobs, ranges);
        ASSERT_EQ(n, int(c.ranges.size())) << c.keys.size() << " keys over " << c.jobs << " jobs";
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ(ranges[i].startIndex, uint64_t(c.ranges[size_t(i)].first)) << i;
            EXPECT_EQ(ranges[i].rangeSize, uint64_t(c.ranges[size_t(i)].second)) << i;
            // Every range also carries the total number of ranges, so it must be the final count
            // and not the count at the time that range was made.
            EXPECT_EQ(ranges[i].rangesTotal, uint64_t(n));
        }
    }
}

TEST(SkinningJobRanges, SortingByKeyPermutesEveryArrayAlike)
{
    const uint32_t keys[6] = {30, 10, 20, 10, 30, 0};
    int32_t order[6];
    SortIndicesByKey(keys, 6, order);
    // Each position holds the index of the element that belongs there. Equal keys keep their
    // original order: 1 comes before 3 for key 10, and 0 before 4 for key 30.
    const int32_t expectedOrder[6] = {5, 1, 3, 2, 0, 4};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(order[i], expectedOrder[i]) << i;
    uint32_t sorted[6];
    // The permutation works in place, so the constant keys are copied first.
    std::memcpy(sorted, keys, sizeof(keys));
    std::string names[6] = {"a", "b", "c", "d", "e", "f"};
    PermuteByIndices(sorted, order, 6);
    // The same order array is used a second time, so the first call must leave it unchanged.
    PermuteByIndices(names, order, 6);
    const uint32_t expectedKeys[6] = {0, 10, 10, 20, 30, 30};
    // Reading the order the other way round, as the place each element goes to, would give e, b,
    // d, c, f, a, so these names also pin down the direction.
    const std::string expectedNames[6] = {"f", "b", "d", "c", "a", "e"};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(sorted[i], expectedKeys[i]) << i;
        EXPECT_EQ(names[i], expectedNames[i]) << i;
    }
}
}  // namespace

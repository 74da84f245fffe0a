#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"
#include "tests/Runtime/Graphics/Mesh/MeshTestSupport.h"

namespace
{
[[maybe_unused]] testing::Environment* const s_CompressedMeshEnvironment = testing::AddGlobalTestEnvironment(new MeshTestEnvironment);

std::vector<float> UnpackAll(const PackedFloatVector& v)
{
    std::vector<float> out(v.m_NumItems);
    v.UnpackFloats(out.data(), 1, 4);
    return out;
}

std::vector<uint32_t> UnpackAll(const PackedIntVector& v)
{
    std::vector<uint32_t> out(v.m_NumItems);
    v.UnpackInts(out.data());
    return out;
}

TEST(PackedVectors, FloatsQuantiseOverTheirRangeAndEqualValuesStoreNothing)
{
    PackedFloatVector v;
    const float three[3] = {0.0f, 0.5f, 1.0f};
    v.PackFloats(three, 1, 4, 3, 2, false);
    EXPECT_EQ(v.m_NumItems, 3u);
    EXPECT_EQ(v.m_Start, 0.0f);
    EXPECT_EQ(v.m_Range, 1.0f);
    EXPECT_EQ(v.m_BitSize, 2u);
    ASSERT_EQ(v.m_Data.size(), 1u);
    // Items 0, 2, 3 at two bits each.
    EXPECT_EQ(v.m_Data[0], 0x00 | (2 << 2) | (3 << 4));
    const std::vector<float> back = UnpackAll(v);
    EXPECT_FLOAT_EQ(back[0], 0.0f);
    EXPECT_NEAR(back[1], 0.6667f, 1e-4f);
    EXPECT_FLOAT_EQ(back[2], 1.0f);

    const float same[4] = {2.5f, 2.5f, 2.5f, 2.5f};
    v.PackFloats(same, 2, 8, 2, 16, true);
    EXPECT_EQ(v.m_BitSize, 0u);
    EXPECT_TRUE(v.m_Data.empty());
    EXPECT_EQ(UnpackAll(v), std::vector<float>(4, 2.5f));

    // Chunks with a stride: only the first two floats of every three count.
    const float strided[6] = {1.0f, 3.0f, 100.0f, 2.0f, 1.0f, -100.0f};
    v.PackFloats(strided, 2, 12, 2, 8, false);
    EXPECT_EQ(v.m_Start, 1.0f);
    EXPECT_EQ(v.m_Range, 2.0f);
    float out[6] = {9, 9, 9, 9, 9, 9};
    v.UnpackFloats(out, 2, 12);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 3.0f);
    EXPECT_EQ(out[2], 9.0f);
    EXPECT_NEAR(out[3], 2.0f, 2.0f / 255);
    // From item 1 on, one chunk.
    v.UnpackFloats(out, 2, 8, 1, 1);
    EXPECT_FLOAT_EQ(out[0], 3.0f);
    EXPECT_NEAR(out[1], 2.0f, 2.0f / 255);
}

TEST(PackedVectors, RangeAdjustmentGrowsTheWidthUpToTwentyFour)
{
    PackedFloatVector v;
    const float uv[2] = {0.0f, 5.0f};
    v.PackFloats(uv, 2, 8, 1, GetMeshCompressionBits(2).uv, true);
    EXPECT_EQ(v.m_BitSize, 13u);
    v.PackFloats(uv, 2, 8, 1, GetMeshCompressionBits(2).uv, false);
    EXPECT_EQ(v.m_BitSize, 10u);
    v.PackFloats(uv, 2, 8, 1, 30, false);
    EXPECT_EQ(v.m_BitSize, 24u);
    EXPECT_EQ(v.m_Data.size(), 6u);
    EXPECT_EQ(UnpackAll(v), (std::vector<float>{0.0f, 5.0f}));
}

TEST(PackedVectors, IntsUseTheWidthOfTheLargestValue)
{
    PackedIntVector v;
    const uint32_t values[3] = {0, 5, 2};
    v.PackInts(values, 3);
    EXPECT_EQ(v.m_BitSize, 3u);
    ASSERT_EQ(v.m_Data.size(), 2u);
    EXPECT_EQ(v.m_Data[0], 0xA8);
    EXPECT_EQ(v.m_Data[1], 0x00);
    EXPECT_EQ(UnpackAll(v), (std::vector<uint32_t>{0, 5, 2}));

    const uint32_t wide[3] = {0xFFFFFFFFu, 1, 0x80000000u};
    v.PackInts(wide, 3);
    EXPECT_EQ(v.m_BitSize, 32u);
    EXPECT_EQ(UnpackAll(v), (std::vector<uint32_t>{0xFFFFFFFFu, 1, 0x80000000u}));

    const uint16_t shorts[4] = {0, 0, 0, 0};
    v.PackInts(shorts, 4);
    EXPECT_EQ(v.m_BitSize, 0u);
    EXPECT_TRUE(v.m_Data.empty());
    uint16_t back[4] = {7, 7, 7, 7};
    v.UnpackInts(back);
    EXPECT_EQ(back[3], 0u);
}

// A width above 32 or fewer bytes than the items need is never read past its
// bytes nor shifted by more than 31.
TEST(PackedVectors, HostileWidthsAndShortDataStayInsideTheBytes)
{
    PackedIntVector v;
    v.m_NumItems = 4;
    v.m_BitSize = 200;
    v.m_Data.resize_initialized(3, 0xFF);
    EXPECT_FALSE(v.IsSound());
    std::vector<uint32_t> out(4, 7);
    v.UnpackInts(out.data());
    EXPECT_EQ(out[0], 0x00FFFFFFu);
    EXPECT_EQ(out[3], 0u);
    v.m_BitSize = 8;
    EXPECT_FALSE(v.IsSound());
    v.m_Data.resize_initialized(4, 0xFF);
    EXPECT_TRUE(v.IsSound());
}

TEST(PackedVectors, QuaternionsRoundTripWithinTheirQuantisation)
{
    std::vector<float> q;
    const float raw[][4] = {{0, 0, 0, 1}, {0, 0, 0, -1}, {1, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}, {-0.1f, 0.7f, 0.2f, -0.3f},
        {0.3f, -0.2f, -0.9f, 0.1f}, {0.6f, 0.6f, 0.0f, 0.0f}};
    for (const auto& r : raw)
    {
        const float len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
        for (float c : r)
            q.push_back(c / len);
    }
    const uint32_t count = static_cast<uint32_t>(q.size() / 4);
    PackedQuatVector v;
    v.PackQuats(q.data(), count);
    EXPECT_EQ(v.m_Data.size(), size_t(count) * 4);
    std::vector<float> back(q.size());
    v.UnpackQuats(back.data());
    for (uint32_t i = 0; i < count; ++i)
    {
        float dot = 0;
        for (int c = 0; c < 4; ++c)
        {
            // A 9-bit step is 2/511; truncation loses up to one step, and the
            // rebuilt largest component carries the error of the others.
            EXPECT_NEAR(back[i * 4 + c], q[i * 4 + c], 0.02f) << i << " " << c;
            dot += back[i * 4 + c] * q[i * 4 + c];
        }
        EXPECT_GT(dot, 0.999f) << i;
    }
}

class CompressedMeshTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (Mesh* m : m_Meshes)
            DestroySingleObject(m);
    }
    Mesh* Make(const char* name)
    {
        m_Meshes.push_back(NewTestMesh(name));
        return m_Meshes.back();
    }
    // A UV sphere with normals, tangents, two UV sets (2D and 3D), colours
    // and a 32-bit index buffer.
    Mesh* Sphere(int rings, int sectors)
    {
        Mesh* mesh = Make("Sphere");
        std::vector<Vector3f> p, nrm;
        std::vector<float> tan, uv0, uv1, col;
        for (int r = 0; r <= rings; ++r)
        {
            const float phi = 3.14159265f * float(r) / float(rings);
            for (int s = 0; s <= sectors; ++s)
            {
                const float theta = 6.2831853f * float(s) / float(sectors);
                const Vector3f n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
                p.emplace_back(n.x * 2.5f, n.y * 2.5f, n.z * 2.5f);
                nrm.push_back(n);
                tan.insert(tan.end(), {-std::sin(theta), 0.0f, std::cos(theta), s % 2 ? 1.0f : -1.0f});
                uv0.insert(uv0.end(), {float(s) / float(sectors), float(r) / float(rings)});
                uv1.insert(uv1.end(), {n.x * 4.0f, n.y, float(s)});
                col.insert(col.end(), {float(r) / float(rings), 0.25f, 1.0f, 0.5f});
            }
        }
        std::vector<uint32_t> idx;
        for (int r = 0; r < rings; ++r)
            for (int s = 0; s < sectors; ++s)
            {
                const uint32_t a = uint32_t(r * (sectors + 1) + s), b = a + uint32_t(sectors + 1);
                idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
            }
        mesh->SetIndexFormat(kMeshIndexFormat32);
        mesh->SetVertices(p.data(), p.size());
        mesh->SetNormals(nrm.data(), nrm.size());
        mesh->SetTangents(tan.data(), p.size());
        mesh->SetUVs(0, uv0.data(), 2, p.size());
        mesh->SetUVs(1, uv1.data(), 3, p.size());
        mesh->SetColors(col.data(), p.size());
        EXPECT_TRUE(mesh->SetIndices(idx.data(), static_cast<uint32_t>(idx.size()), 0, kPrimitiveTriangles, 0));
        return mesh;
    }
    std::vector<Mesh*> m_Meshes;
};

std::vector<float> MeshChannelFloats(Mesh& mesh, int channel, int dim)
{
    std::vector<float> out;
    StrideIterator<float> it = mesh.GetChannelBegin<float>(channel, kVertexFormatFloat, static_cast<uint8_t>(dim));
    if (!it)
        return out;
    for (uint32_t v = 0; v < mesh.GetVertexCount(); ++v, ++it)
        for (int c = 0; c < dim; ++c)
            out.push_back((&*it)[c]);
    return out;
}

TEST_F(CompressedMeshTest, EveryLevelKeepsPositionsWithinItsStepAndIndicesExactly)
{
    Mesh* source = Sphere(8, 12);
    const std::vector<float> pos = MeshChannelFloats(*source, kVertexChannelPosition, 3);
    const std::vector<float> nrm = MeshChannelFloats(*source, kVertexChannelNormal, 3);
    dynamic_array<uint32_t> indices;
    source->GetIndices(indices, 0, false);
    for (int level = 1; level <= 3; ++level)
    {
        const MeshCompressionBits bits = GetMeshCompressionBits(level);
        CompressedMesh packed;
        packed.Compress(*source, bits);
        ASSERT_TRUE(packed.IsConsistent());
        EXPECT_EQ(packed.m_UVInfo, 0x65u);

        Mesh* copy = Make("Copy");
        copy->SetIndexFormat(kMeshIndexFormat32);
        copy->SetSubMeshCount(1, false);
        packed.Decompress(*copy);
        ASSERT_EQ(copy->GetVertexCount(), source->GetVertexCount());
        EXPECT_EQ(copy->GetChannelMask(), source->GetChannelMask());
        EXPECT_EQ(copy->GetVertexData().GetChannel(kVertexChannelTexCoord1).dimension & 15u, 3u);
        EXPECT_EQ(copy->GetVertexData().GetChannel(kVertexChannelColor).format, kVertexFormatUNorm8Color);

        const float step = 5.0f / float((1u << bits.position) - 1u);
        const std::vector<float> got = MeshChannelFloats(*copy, kVertexChannelPosition, 3);
        ASSERT_EQ(got.size(), pos.size());
        for (size_t i = 0; i < pos.size(); ++i)
            ASSERT_NEAR(got[i], pos[i], step) << "level " << level << " item " << i;
        const std::vector<float> gotNormals = MeshChannelFloats(*copy, kVertexChannelNormal, 3);
        for (size_t i = 0; i < nrm.size(); ++i)
            ASSERT_NEAR(gotNormals[i], nrm[i], 0.2f) << "level " << level << " item " << i;
        // Tangent w comes back from its sign alone.
        const std::vector<float> gotTangents = MeshChannelFloats(*copy, kVertexChannelTangent, 4);
        EXPECT_EQ(gotTangents[3], -1.0f);
        EXPECT_EQ(gotTangents[7], 1.0f);

        const std::vector<uint8_t> raw(copy->GetSharedData().indexBuffer.begin(), copy->GetSharedData().indexBuffer.end());
        ASSERT_EQ(raw.size(), indices.size() * 4);
        EXPECT_EQ(std::memcmp(raw.data(), indices.data(), raw.size()), 0);
    }
}

TEST_F(CompressedMeshTest, SkinWeightsPackInThirtyFirstsAndWalkBack)
{
    Mesh* mesh = Make("Skinned");
    const Vector3f p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(p, 3);
    const BoneWeights4 skin[3] = {{{1, 0, 0, 0}, {7, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}},
        {{0.25f, 0.25f, 0.25f, 0.25f}, {3, 4, 5, 6}}};
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 3));
    CompressedMesh packed;
    packed.Compress(*mesh, GetMeshCompressionBits(1));
    EXPECT_EQ(UnpackAll(packed.m_Weights), (std::vector<uint32_t>{31, 15, 16, 7, 7, 7}));
    EXPECT_EQ(UnpackAll(packed.m_BoneIndices), (std::vector<uint32_t>{7, 1, 2, 3, 4, 5, 6}));

    Mesh* copy = Make("SkinnedCopy");
    packed.Decompress(*copy);
    const BoneWeights4* back = static_cast<const BoneWeights4*>(copy->GetBoneWeights(4));
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back[0].weight[0], 1.0f);
    EXPECT_EQ(back[0].boneIndex[0], 7);
    EXPECT_EQ(back[0].weight[1], 0.0f);
    EXPECT_FLOAT_EQ(back[1].weight[0], 15.0f / 31);
    EXPECT_FLOAT_EQ(back[1].weight[1], 16.0f / 31);
    EXPECT_EQ(back[1].boneIndex[1], 2);
    EXPECT_FLOAT_EQ(back[2].weight[3], 10.0f / 31);
    EXPECT_EQ(back[2].boneIndex[3], 6);
}

TEST_F(CompressedMeshTest, ColourRangeChoosesTheChannelFormat)
{
    struct Case
    {
        float lo, hi;
        uint8_t format;
    };
    const Case cases[] = {{-0.5f, 1.0f, kVertexFormatFloat}, {0.0f, 1.0f, kVertexFormatUNorm8Color}, {0.0f, 2.0f, kVertexFormatFloat}};
    for (const Case& c : cases)
    {
        Mesh* mesh = Make("Colours");
        const Vector3f p[2] = {{0, 0, 0}, {1, 0, 0}};
        mesh->SetVertices(p, 2);
        const float col[8] = {c.lo, c.lo, c.lo, c.lo, c.hi, c.hi, c.hi, c.hi};
        mesh->SetColors(col, 2);
        CompressedMesh packed;
        packed.Compress(*mesh, GetMeshCompressionBits(1));
        Mesh* copy = Make("ColoursCopy");
        packed.Decompress(*copy);
        ASSERT_TRUE(copy->GetVertexData().HasChannel(kVertexChannelColor));
        EXPECT_EQ(copy->GetVertexData().GetChannel(kVertexChannelColor).format, c.format) << c.lo << " " << c.hi;
        float back[8];
        copy->GetColors(back);
        EXPECT_NEAR(back[0], std::max(c.lo, c.format == kVertexFormatFloat ? c.lo : 0.0f), 0.01f);
        EXPECT_NEAR(back[7], c.hi, 0.01f);
    }
}

TEST_F(CompressedMeshTest, RecordsWithoutUVInfoGiveOneOrTwoSets)
{
    CompressedMesh packed;
    const float pos[6] = {0, 0, 0, 1, 1, 1};
    packed.m_Vertices.PackFloats(pos, 3, 12, 2, 16, false);
    const float uv[8] = {0, 0.25f, 0.5f, 1, 0.75f, 0.5f, 0.25f, 0};
    packed.m_UV.PackFloats(uv, 8, 0, 1, 16, false);
    Mesh* two = Make("TwoSets");
    packed.Decompress(*two);
    EXPECT_TRUE(two->GetVertexData().HasChannel(kVertexChannelTexCoord0));
    EXPECT_TRUE(two->GetVertexData().HasChannel(kVertexChannelTexCoord1));
    const std::vector<float> second = MeshChannelFloats(*two, kVertexChannelTexCoord1, 2);
    ASSERT_EQ(second.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(second[i], uv[4 + i], 1.0f / 65535) << i;

    packed.m_UV.PackFloats(uv, 4, 0, 1, 16, false);
    Mesh* one = Make("OneSet");
    packed.Decompress(*one);
    EXPECT_TRUE(one->GetVertexData().HasChannel(kVertexChannelTexCoord0));
    EXPECT_FALSE(one->GetVertexData().HasChannel(kVertexChannelTexCoord1));
}

TEST_F(CompressedMeshTest, CorruptRecordsLeaveTheMeshAsItWas)
{
    Mesh* mesh = Sphere(2, 3);
    const uint32_t vertices = mesh->GetVertexCount();
    const size_t indexBytes = mesh->GetSharedData().indexBuffer.size();

    CompressedMesh base;
    const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    base.m_Vertices.PackFloats(pos, 3, 12, 3, 16, false);
    ASSERT_TRUE(base.IsConsistent());

    std::vector<CompressedMesh> corrupt(5, base);
    // Three vertices, three normal pairs, two signs.
    const float xy[6] = {0, 0, 0, 0, 0, 1};
    const uint32_t two[2] = {1, 1};
    corrupt[0].m_Normals.PackFloats(xy, 2, 8, 3, 8, false);
    corrupt[0].m_NormalSigns.PackInts(two, 2);
    corrupt[1].m_Triangles.m_NumItems = 3;
    corrupt[1].m_Triangles.m_BitSize = 33;
    corrupt[1].m_Triangles.m_Data.resize_initialized(16, 0);
    corrupt[2].m_Triangles.m_NumItems = 1000;
    corrupt[2].m_Triangles.m_BitSize = 16;
    corrupt[2].m_Triangles.m_Data.resize_initialized(4, 0);
    corrupt[3].m_Vertices.m_NumItems = 10;
    corrupt[4].m_Vertices.m_Data.resize_uninitialized(2);
    for (size_t i = 0; i < corrupt.size(); ++i)
    {
        EXPECT_FALSE(corrupt[i].IsConsistent()) << i;
        LogCapture log;
        corrupt[i].Decompress(*mesh);
        EXPECT_EQ(LogLast(), "Corrupt compressed mesh") << i;
        EXPECT_EQ(mesh->GetVertexCount(), vertices);
        EXPECT_EQ(mesh->GetSharedData().indexBuffer.size(), indexBytes);
    }
}
} // namespace

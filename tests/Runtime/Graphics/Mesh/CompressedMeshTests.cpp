/*
 * Packs mesh data into bit-quantised vectors and checks that it comes back within the precision
 * its bit width allows, and that malformed data is refused. The tests build up in layers: single
 * packed vectors, then whole CompressedMesh records through Compress and Decompress, then the
 * mesh's stored forms through the streamed and type-tree readers. Fixtures own the meshes they
 * make and destroy them after the test. Refusals are observed in two ways, by the captured log
 * message and by the mesh keeping its former contents, so a LogCapture has to be open before the
 * call under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"
#include "tests/Runtime/Graphics/Mesh/MeshSerializeTestSupport.h"
#include "tests/Runtime/Graphics/Mesh/MeshTestSupport.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"
#include "tools/serialize/SerializedFileWriter.h"

namespace
{
// Registration happens while statics are initialised, before the tests run, and googletest takes
// ownership of the environment. The pointer itself is not read again, hence the attribute.
[[maybe_unused]] testing::Environment* const s_CompressedMeshEnvironment = testing::AddGlobalTestEnvironment(new MeshTestEnvironment);

// One float per chunk with a 4-byte stride gives the items back tightly packed, whatever chunk
// size they were packed with.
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

TEST(PackedVectors, NonFiniteFloatsPackAsTheStartWithoutLeavingTheRange)
{
    // Stored meshes can carry NaN or infinite positions; packing them must
    // stay defined and keep the finite values where they were.
    PackedFloatVector v;
    // At 8 bits the range 0 to 1 has 255 steps. The NaN takes no part in finding the start and
    // range, and its slot is stored as step 0, which unpacks as the start. The value 0.5 falls
    // between steps 127 and 128, so it may be off by up to 1/255.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float withNan[4] = {0.0f, nan, 1.0f, 0.5f};
    v.PackFloats(withNan, 1, 4, 4, 8, false);
    EXPECT_EQ(v.m_Start, 0.0f);
    EXPECT_EQ(v.m_Range, 1.0f);
    const std::vector<float> back = UnpackAll(v);
    EXPECT_FLOAT_EQ(back[0], 0.0f);
    EXPECT_FLOAT_EQ(back[1], 0.0f);
    EXPECT_FLOAT_EQ(back[2], 1.0f);
    EXPECT_NEAR(back[3], 0.5f, 1.0f / 255.0f);

    const float inf = std::numeric_limits<float>::infinity();
    // An infinite value can make the range meaningless, so the exact results are not checked here.
    // What must hold is that the range-adjusted width stays within 24 bits and that the item count
    // survives.
    const float withInf[3] = {0.0f, inf, 2.0f};
    v.PackFloats(withInf, 1, 4, 3, 8, true);
    EXPECT_LE(v.m_BitSize, 24u);
    EXPECT_EQ(UnpackAll(v).size(), 3u);
}

TEST(PackedVectors, FloatsQuantiseOverTheirRangeAndEqualValuesStoreNothing)
{
    PackedFloatVector v;
    // Two bits give three steps over the range, so 0.5 becomes 1.5 steps and is rounded up to 2.
    // It therefore comes back as 2/3, not as 0.5. The first item sits in the lowest bits of the
    // byte.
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

    // Two chunks of two floats, 8 bytes apart, make four items. Their range is zero, so the start
    // alone restores them and no bits are stored, although 16 were asked for.
    const float same[4] = {2.5f, 2.5f, 2.5f, 2.5f};
    v.PackFloats(same, 2, 8, 2, 16, true);
    EXPECT_EQ(v.m_BitSize, 0u);
    EXPECT_TRUE(v.m_Data.empty());
    EXPECT_EQ(UnpackAll(v), std::vector<float>(4, 2.5f));

    // Chunks with a stride: only the first two floats of every three count.
    const float strided[6] = {1.0f, 3.0f, 100.0f, 2.0f, 1.0f, -100.0f};
    // The stride of 12 bytes skips the third float of each chunk. Were it read, 100 and -100 would
    // stretch the range to 200 instead of the 2 between 1 and 3.
    v.PackFloats(strided, 2, 12, 2, 8, false);
    EXPECT_EQ(v.m_Start, 1.0f);
    EXPECT_EQ(v.m_Range, 2.0f);
    float out[6] = {9, 9, 9, 9, 9, 9};
    v.UnpackFloats(out, 2, 12);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 3.0f);
    // The gap between chunks must be left untouched when unpacking, so the 9 placed there
    // beforehand is still present.
    EXPECT_EQ(out[2], 9.0f);
    EXPECT_NEAR(out[3], 2.0f, 2.0f / 255);
    // From item 1 on, one chunk.
    v.UnpackFloats(out, 2, 8, 1, 1);
    // The start position counts single floats, not chunks. Item 1 is the second float of the first
    // packed chunk, so the chunk read here straddles two packed ones and holds 3 and 2.
    EXPECT_FLOAT_EQ(out[0], 3.0f);
    EXPECT_NEAR(out[1], 2.0f, 2.0f / 255);
}

TEST(PackedVectors, RangeAdjustmentGrowsTheWidthUpToTwentyFour)
{
    PackedFloatVector v;
    // A range of 5 needs three extra bits to keep the step about as fine as for a range of 1, so
    // the level's 10 bits grow to 13. Without adjustment the 10 bits stay as they are.
    const float uv[2] = {0.0f, 5.0f};
    v.PackFloats(uv, 2, 8, 1, GetMeshCompressionBits(2).uv, true);
    EXPECT_EQ(v.m_BitSize, 13u);
    v.PackFloats(uv, 2, 8, 1, GetMeshCompressionBits(2).uv, false);
    EXPECT_EQ(v.m_BitSize, 10u);
    // A request for 30 bits is cut to 24, the number of significant bits in a float. Two items of
    // 24 bits fill 48 bits, or 6 bytes.
    v.PackFloats(uv, 2, 8, 1, 30, false);
    EXPECT_EQ(v.m_BitSize, 24u);
    EXPECT_EQ(v.m_Data.size(), 6u);
    EXPECT_EQ(UnpackAll(v), (std::vector<float>{0.0f, 5.0f}));
}

TEST(PackedVectors, IntsUseTheWidthOfTheLargestValue)
{
    PackedIntVector v;
    // The largest value, 5, needs three bits. Packed from the lowest bit up, this gives 5 << 3
    // plus 2 << 6, which is 40 + 128 = 168, or 0xA8. Nine bits in total spill into a second byte,
    // whose one used bit is the zero top bit of the 2.
    const uint32_t values[3] = {0, 5, 2};
    v.PackInts(values, 3);
    EXPECT_EQ(v.m_BitSize, 3u);
    ASSERT_EQ(v.m_Data.size(), 2u);
    EXPECT_EQ(v.m_Data[0], 0xA8);
    EXPECT_EQ(v.m_Data[1], 0x00);
    EXPECT_EQ(UnpackAll(v), (std::vector<uint32_t>{0, 5, 2}));

    // Values that use bit 31 force the full width of 32, where a mask built as (1u << width) - 1
    // would be undefined.
    const uint32_t wide[3] = {0xFFFFFFFFu, 1, 0x80000000u};
    v.PackInts(wide, 3);
    EXPECT_EQ(v.m_BitSize, 32u);
    EXPECT_EQ(UnpackAll(v), (std::vector<uint32_t>{0xFFFFFFFFu, 1, 0x80000000u}));

    const uint16_t shorts[4] = {0, 0, 0, 0};
    v.PackInts(shorts, 4);
    EXPECT_EQ(v.m_BitSize, 0u);
    EXPECT_TRUE(v.m_Data.empty());
    // Filling the output with 7 first shows that unpacking at width zero still writes its zeros
    // and does not skip the items.
    uint16_t back[4] = {7, 7, 7, 7};
    v.UnpackInts(back);
    EXPECT_EQ(back[3], 0u);
}

// A width above 32 or fewer bytes than the items need is never read past its
// bytes nor shifted by more than 31.
TEST(PackedVectors, HostileWidthsAndShortDataStayInsideTheBytes)
{
    // Width 200 is far over the limit, and three bytes cannot fill even one 32-bit item. Unpacking
    // gives the first item the 24 bits that exist, 0x00FFFFFF, and the items after the data ran
    // out become 0.
    PackedIntVector v;
    v.m_NumItems = 4;
    v.m_BitSize = 200;
    v.m_Data.resize_initialized(3, 0xFF);
    EXPECT_FALSE(v.IsSound());
    std::vector<uint32_t> out(4, 7);
    v.UnpackInts(out.data());
    EXPECT_EQ(out[0], 0x00FFFFFFu);
    EXPECT_EQ(out[3], 0u);
    // With a legal width, the size of the data decides: four items of 8 bits need four bytes, so
    // three are unsound and four are sound.
    v.m_BitSize = 8;
    EXPECT_FALSE(v.IsSound());
    v.m_Data.resize_initialized(4, 0xFF);
    EXPECT_TRUE(v.IsSound());
}

TEST(PackedVectors, QuaternionsRoundTripWithinTheirQuantisation)
{
    std::vector<float> q;
    // The inputs cover both signs of w, a different component being the largest, and ties for the
    // largest, as in the all-0.5 and 0.6, 0.6 rows. Packing leaves out the largest component and
    // rebuilds it from unit length, so the rows are normalised first.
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
    // A quaternion takes 32 bits, a quarter of its four floats.
    EXPECT_EQ(v.m_Data.size(), size_t(count) * 4);
    std::vector<float> back(q.size());
    v.UnpackQuats(back.data());
    for (uint32_t i = 0; i < count; ++i)
    {
        // The dot product also guards the sign. A quaternion and its negation describe the same
        // rotation, but a flipped result would give a value near -1 here and fail.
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

// Owns the meshes a test asks for. Tests hold plain pointers to them and must not destroy them,
// because TearDown does so, also after a failed assertion has ended the test body early.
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
        meshserialize::BuildSphere(*mesh, rings, sectors);
        return mesh;
    }
    std::vector<Mesh*> m_Meshes;
};

// Collects a channel as plain floats, vertex after vertex, so that two meshes can be compared
// whatever their stream layouts. The result is empty when the iterator for a float channel of this
// dimension is not valid, which is why callers check the size before indexing.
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
        // Each UV set takes four bits, the first set the lowest: 4 marks the set as present and
        // the rest is its dimension less one. The 2D set gives 4 + 1 = 5 and the 3D set 4 + 2 = 6,
        // hence 0x65.
        EXPECT_EQ(packed.m_UVInfo, 0x65u);

        Mesh* copy = Make("Copy");
        // The index format and submesh count are taken from the receiving mesh and not from the
        // packed record, so both are set before decompressing. Left at its default, the index
        // buffer would hold 2 bytes per index and the byte comparison below would fail.
        copy->SetIndexFormat(kMeshIndexFormat32);
        copy->SetSubMeshCount(1, false);
        packed.Decompress(*copy);
        ASSERT_EQ(copy->GetVertexCount(), source->GetVertexCount());
        EXPECT_EQ(copy->GetChannelMask(), source->GetChannelMask());
        EXPECT_EQ(copy->GetVertexData().GetChannel(kVertexChannelTexCoord1).dimension & 15u, 3u);
        EXPECT_EQ(copy->GetVertexData().GetChannel(kVertexChannelColor).format, kVertexFormatUNorm8Color);

        // The size of one quantisation step for a range of 5 units. With 16 position bits that is
        // 5 / 65535, about 0.00008, and fewer bits widen the tolerance to match.
        const float step = 5.0f / float((1u << bits.position) - 1u);
        const std::vector<float> got = MeshChannelFloats(*copy, kVertexChannelPosition, 3);
        ASSERT_EQ(got.size(), pos.size());
        for (size_t i = 0; i < pos.size(); ++i)
            ASSERT_NEAR(got[i], pos[i], step) << "level " << level << " item " << i;
        // Normals are stored as x and y plus a sign, and z is rebuilt from unit length, so a small
        // error in x can become a large one in z. If an x of 1 came back as 0.996, z would be
        // about 0.09 instead of 0. That is why this tolerance is much looser than the one for
        // positions.
        const std::vector<float> gotNormals = MeshChannelFloats(*copy, kVertexChannelNormal, 3);
        for (size_t i = 0; i < nrm.size(); ++i)
            ASSERT_NEAR(gotNormals[i], nrm[i], 0.2f) << "level " << level << " item " << i;
        // Tangent w comes back from its sign alone.
        const std::vector<float> gotTangents = MeshChannelFloats(*copy, kVertexChannelTangent, 4);
        EXPECT_EQ(gotTangents[3], -1.0f);
        EXPECT_EQ(gotTangents[7], 1.0f);

        // Indices are packed as integers without quantisation, so they must match byte for byte at
        // each level.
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
    // The three vertices cover the ways a vertex can end: one full weight, two weights that reach
    // the total, and four weights of which the last is implied.
    const BoneWeights4 skin[3] = {{{1, 0, 0, 0}, {7, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}},
        {{0.25f, 0.25f, 0.25f, 0.25f}, {3, 4, 5, 6}}};
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 3));
    CompressedMesh packed;
    packed.Compress(*mesh, GetMeshCompressionBits(1));
    // Weights are counted in parts of 31. Vertex 0 stores 31 and is complete, vertex 1 stores 15
    // and 16, and vertex 2 stores 7 three times while its fourth weight is left out. That makes
    // six weights but seven bone indices, because the implied weight still needs its bone.
    EXPECT_EQ(UnpackAll(packed.m_Weights), (std::vector<uint32_t>{31, 15, 16, 7, 7, 7}));
    EXPECT_EQ(UnpackAll(packed.m_BoneIndices), (std::vector<uint32_t>{7, 1, 2, 3, 4, 5, 6}));

    Mesh* copy = Make("SkinnedCopy");
    packed.Decompress(*copy);
    const BoneWeights4* back = static_cast<const BoneWeights4*>(copy->GetBoneWeights(4));
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back[0].weight[0], 1.0f);
    EXPECT_EQ(back[0].boneIndex[0], 7);
    // Once the weights of a vertex reach 31, the rest are zero and nothing is read for them.
    EXPECT_EQ(back[0].weight[1], 0.0f);
    EXPECT_FLOAT_EQ(back[1].weight[0], 15.0f / 31);
    EXPECT_FLOAT_EQ(back[1].weight[1], 16.0f / 31);
    EXPECT_EQ(back[1].boneIndex[1], 2);
    // The fourth weight is what remains of the total: 31 - 7 - 7 - 7 = 10. It absorbs the rounding
    // of the other three, so an input of 0.25 comes back as about 0.32.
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
    // Colours that stay within 0 to 1 fit the byte format. A start below 0 or an end above 1 would
    // be clamped there, so either one alone is enough to select floats.
    const Case cases[] = {{-0.5f, 1.0f, kVertexFormatFloat}, {0.0f, 1.0f, kVertexFormatUNorm8Color}, {0.0f, 2.0f, kVertexFormatFloat}};
    for (const Case& c : cases)
    {
        Mesh* mesh = Make("Colours");
        const Vector3f p[2] = {{0, 0, 0}, {1, 0, 0}};
        mesh->SetVertices(p, 2);
        // The first vertex holds the low value in its four components and the second the high one,
        // so back[0] and back[7] below check the two ends of the range.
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

TEST_F(CompressedMeshTest, NaNColourRangesDecompressAsBlack)
{
    // Stored records can hold any start and range; the byte colour channel
    // must not be written from a NaN.
    for (const bool nanStart : {true, false})
    {
        // Ordinary colours are packed first and one field is then overwritten. A NaN in either
        // field spoils each value, because start + step * range is NaN even for step 0.
        Mesh* mesh = Make("NaNColours");
        const Vector3f p[2] = {{0, 0, 0}, {1, 0, 0}};
        mesh->SetVertices(p, 2);
        const float col[8] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f, 1.0f, 1.0f};
        mesh->SetColors(col, 2);
        CompressedMesh packed;
        packed.Compress(*mesh, GetMeshCompressionBits(1));
        (nanStart ? packed.m_FloatColors.m_Start : packed.m_FloatColors.m_Range) = std::numeric_limits<float>::quiet_NaN();
        Mesh* copy = Make("NaNColoursCopy");
        packed.Decompress(*copy);
        ASSERT_TRUE(copy->GetVertexData().HasChannel(kVertexChannelColor));
        EXPECT_EQ(copy->GetVertexData().GetChannel(kVertexChannelColor).format, kVertexFormatUNorm8Color);
        float back[8];
        copy->GetColors(back);
        // Converting a NaN to an integer is undefined in C++, so it has to become 0 before the
        // bytes are written. Alpha is zeroed along with the colour.
        for (float v : back)
            EXPECT_EQ(v, 0.0f) << nanStart;
    }
}

TEST_F(CompressedMeshTest, RecordsWithoutUVInfoGiveOneOrTwoSets)
{
    // The UV info field is left at its default here, so the number of sets has to come from the
    // item count. Two vertices with 2D coordinates need 4 floats per set: 8 floats make two sets
    // and 4 make one.
    CompressedMesh packed;
    const float pos[6] = {0, 0, 0, 1, 1, 1};
    packed.m_Vertices.PackFloats(pos, 3, 12, 2, 16, false);
    const float uv[8] = {0, 0.25f, 0.5f, 1, 0.75f, 0.5f, 0.25f, 0};
    // The eight floats form a single chunk, so the stride of 0 is not needed to reach a next one.
    packed.m_UV.PackFloats(uv, 8, 0, 1, 16, false);
    Mesh* two = Make("TwoSets");
    packed.Decompress(*two);
    EXPECT_TRUE(two->GetVertexData().HasChannel(kVertexChannelTexCoord0));
    EXPECT_TRUE(two->GetVertexData().HasChannel(kVertexChannelTexCoord1));
    // The sets are stored one after the other and not interleaved by vertex, so the second set
    // starts at float 4.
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
    // One populated mesh receives all ten records in turn. A refused record that still cleared or
    // resized something would show in the counts taken here.
    Mesh* mesh = Sphere(2, 3);
    const uint32_t vertices = mesh->GetVertexCount();
    const size_t indexBytes = mesh->GetSharedData().indexBuffer.size();

    CompressedMesh base;
    const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    base.m_Vertices.PackFloats(pos, 3, 12, 3, 16, false);
    ASSERT_TRUE(base.IsConsistent());

    // Ten copies of a sound record, damaged separately below, so that a refusal can be traced to
    // its own change.
    std::vector<CompressedMesh> corrupt(10, base);
    // Three vertices, three normal pairs, two signs.
    const float xy[6] = {0, 0, 0, 0, 0, 1};
    const uint32_t two[2] = {1, 1};
    corrupt[0].m_Normals.PackFloats(xy, 2, 8, 3, 8, false);
    corrupt[0].m_NormalSigns.PackInts(two, 2);
    // Three items of 33 bits need 13 bytes and 16 are given, so the data is long enough and the
    // width over 32 is what must be caught.
    corrupt[1].m_Triangles.m_NumItems = 3;
    corrupt[1].m_Triangles.m_BitSize = 33;
    corrupt[1].m_Triangles.m_Data.resize_initialized(16, 0);
    // A thousand 16-bit indices need 2000 bytes, but 4 are stored.
    corrupt[2].m_Triangles.m_NumItems = 1000;
    corrupt[2].m_Triangles.m_BitSize = 16;
    corrupt[2].m_Triangles.m_Data.resize_initialized(4, 0);
    // Ten floats do not divide into three per vertex, and at 16 bits they need 20 bytes where the
    // base holds 18.
    corrupt[3].m_Vertices.m_NumItems = 10;
    corrupt[4].m_Vertices.m_Data.resize_uninitialized(2);
    // Zero-width items need no bytes, but not without end.
    corrupt[5].m_Triangles.m_NumItems = 0xC0000000u;
    // One vertex past what zero-width positions may claim with nothing
    // stored, and zero-width indices past the same count.
    corrupt[6].m_Vertices = PackedFloatVector();
    corrupt[6].m_Vertices.m_NumItems = 3 * 65537;
    // The base has real positions for three vertices, so in the next three records it is the count
    // of zero-width items alone that goes too far.
    corrupt[7].m_Triangles.m_NumItems = 65537;
    corrupt[8].m_Weights.m_NumItems = 65537;
    corrupt[9].m_BoneIndices.m_NumItems = 0x3FFFFFFu;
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

TEST_F(CompressedMeshTest, ZeroWidthItemsAreKeptUpToTheCeilingOrWhenStoredBitsTellVerticesApart)
{
    // Every vertex at one position; what else the record stores decides.
    struct Case
    {
        uint32_t vertices;
        uint32_t uvBits;
        uint32_t triangles;
        bool kept;
    };
    // The rows step over the ceiling of 65536 for items without stored bits. At 65536 both counts
    // pass, and one more of either fails. A count of 100000 vertices passes with one UV bit per
    // vertex, since real bytes then back the claim, and fails without it.
    const Case cases[] = {
        {65536, 0, 65536, true},
        {65537, 0, 0, false},
        {100000, 1, 0, true},
        {100000, 0, 0, false},
        {3, 0, 65537, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.vertices << " vertices, uv bits " << c.uvBits << ", " << c.triangles << " indices");
        CompressedMesh packed;
        // With the width left at zero no position data exists, and each coordinate unpacks as the
        // start, 2.5.
        packed.m_Vertices.m_NumItems = 3 * c.vertices;
        packed.m_Vertices.m_Start = 2.5f;
        if (c.uvBits != 0)
        {
            packed.m_UV.m_NumItems = c.vertices;
            packed.m_UV.m_BitSize = static_cast<uint8_t>(c.uvBits);
            packed.m_UV.m_Range = 1.0f;
            // Rounded up to whole bytes: 100000 vertices at one bit each take 12500 bytes.
            packed.m_UV.m_Data.resize_initialized((size_t(c.vertices) * c.uvBits + 7) / 8, 0xA5);
            // The value 4 marks the first UV set as present with one float per vertex, which
            // matches the item count set above.
            packed.m_UVInfo = 4u;
        }
        packed.m_Triangles.m_NumItems = c.triangles;
        EXPECT_EQ(packed.IsConsistent(), c.kept);
        Mesh* mesh = Make("Flat");
        LogCapture log;
        packed.Decompress(*mesh);
        // The mesh is new, so a refused record leaves it at zero vertices.
        EXPECT_EQ(mesh->GetVertexCount(), c.kept ? c.vertices : 0u);
        if (!c.kept)
        {
            EXPECT_EQ(LogLast(), "Corrupt compressed mesh");
            continue;
        }
        const std::vector<float> pos = MeshChannelFloats(*mesh, kVertexChannelPosition, 3);
        ASSERT_EQ(pos.size(), size_t(c.vertices) * 3);
        EXPECT_EQ(pos.front(), 2.5f);
        EXPECT_EQ(pos.back(), 2.5f);
        // Two bytes per index, since the mesh was not switched to 32-bit indices.
        EXPECT_EQ(mesh->GetSharedData().indexBuffer.size(), size_t(c.triangles) * 2);
    }
}

TEST_F(CompressedMeshTest, SlowFuzzInputsAreRefusedAsCorrupt)
{
    // Mesh records whose zero-width positions claim about 16.7 million
    // vertices, or whose zero-width bone indices claim 64 million entries.
    // Byte 0 of a fuzz input picks the reader: 0 streamed, 1 and 2 the
    // type-tree reader (2 swapping bytes).
    const char* root = std::getenv("ZERUZ_SOURCE_DIR");
    // Without the environment variable the folder is looked up relative to the working directory.
    const std::string folder = std::string(root != nullptr ? root : ".") + "/tests/Runtime/Graphics/Mesh/regressions";
    size_t inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(file.size(), 1u);
        // The low two bits of the first byte select the reader and the record itself starts at
        // byte 1. A value of 3 would match no reader, so the test stops on it.
        const uint8_t reader = file[0] & 3;
        ASSERT_LE(reader, 2);
        ++inputs;
        const std::vector<uint8_t> record(file.begin() + 1, file.end());
        Mesh* mesh = Make("Slow");
        LogCapture log;
        if (reader == 0)
            meshserialize::StreamedRead(*mesh, record);
        else
        {
            TypeTree tree;
            // The tree describes the layout of a mesh in general, so an empty mesh is enough to
            // generate it, and the record's own contents play no part.
            meshserialize::GenerateTree(*Make("Shape"), tree);
            meshserialize::SafeRead(*mesh, tree, record, reader == 2 ? uint32_t(kSwapEndianess) : 0u);
        }
        // The whole log is searched rather than its last entry, because the reader may report
        // other things about such a record as well.
        bool corrupt = false;
        for (const auto& e : LogCapture::Entries())
            corrupt |= e.message == "Corrupt compressed mesh";
        EXPECT_TRUE(corrupt);
        EXPECT_EQ(mesh->GetVertexCount(), 0u);
    }
    // The count keeps the test from passing on an empty folder, where the loop body would not run
    // at all.
    EXPECT_EQ(inputs, 3u);
}

std::vector<uint8_t> WriteMeshBytes(Mesh& mesh, uint32_t flags = 0)
{
    return meshserialize::Write(mesh, flags);
}

bool ReadMeshBytes(Mesh& mesh, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    return meshserialize::StreamedRead(mesh, bytes, flags);
}

void MeshTypeTree(Mesh& mesh, TypeTree& tree, uint32_t flags = 0)
{
    meshserialize::GenerateTree(mesh, tree, flags);
}

// Reads a few stored fields of a mesh record by name.
struct MeshStoredProbe
{
    // Starts at -1, a value no index format check here expects, so a field that was not found in
    // the record would be noticed.
    int32_t indexFormat = -1;
    dynamic_array<uint8_t> indexBuffer;
    VertexData vertexData;
    uint8_t compression = 0;
    dynamic_array<uint8_t> bakedConvex;
    CompressedMesh packed;
    template<class T>
    void Transfer(T& transfer)
    {
        // Lists a few of the mesh's fields. The type-tree reader finds them by name, so the rest
        // of the record can be left out, but the names must match the stored ones exactly.
        transfer.Transfer(compression, "m_MeshCompression");
        transfer.Transfer(indexFormat, "m_IndexFormat");
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
        transfer.Transfer(vertexData, "m_VertexData");
        transfer.Transfer(packed, "m_CompressedMesh");
        transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh");
    }
};

// Writes the mesh, checks that walking its type tree uses up the written bytes exactly, and then
// reads the probe from them. The tree and the bytes must be made with the same flags, or the walk
// would end at the wrong place.
void ProbeStoredMesh(Mesh& mesh, uint32_t flags, MeshStoredProbe& probe)
{
    TypeTree tree;
    MeshTypeTree(mesh, tree, flags);
    const std::vector<uint8_t> bytes = WriteMeshBytes(mesh, flags);
    EXPECT_EQ(serializetest::WalkBytes(tree.Root(), bytes, 0), bytes.size());
    EXPECT_TRUE(serializetest::SafeReadStruct(probe, tree, bytes, "Mesh"));
}

class MeshTransferTest : public CompressedMeshTest
{
protected:
    // Fills a sphere with a second submesh, a blend shape, a skin, bone hashes, flags and stream
    // data, using values that differ from the defaults, so that a field lost between writing and
    // reading shows up.
    Mesh* Rich()
    {
        Mesh* mesh = Sphere(4, 6);
        mesh->SetSubMeshCount(2, false);
        const uint32_t strip[4] = {0, 1, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(strip, 4, 1, kPrimitiveTriangleStrip, 0));
        BlendShapeData& shapes = mesh->GetWritableBlendShapeData();
        BlendShapeVertex bv;
        bv.index = 3;
        bv.vertex = Vector3f(1, 2, 3);
        bv.normal = Vector3f(0, 1, 0);
        shapes.vertices.push_back(bv);
        shapes.shapes.push_back(MeshBlendShape{0, 1, true, false});
        shapes.channels.push_back(MeshBlendShapeChannel{"smile", 77, 0, 1});
        shapes.fullWeights.push_back(100.0f);
        // Sixteen different values make a transposed or shifted matrix visible, which an identity
        // matrix would hide.
        Matrix4x4f pose;
        for (int i = 0; i < 16; ++i)
            pose[i] = float(i) + 0.5f;
        mesh->SetBindPoses(&pose, 1);
        std::vector<BoneWeights4> skin(mesh->GetVertexCount());
        for (size_t v = 0; v < skin.size(); ++v)
            skin[v] = BoneWeights4{{0.75f, 0.25f, 0, 0}, {int32_t(v % 3), 1, 0, 0}};
        EXPECT_TRUE(mesh->SetBoneWeights(skin.data(), skin.size()));
        const uint32_t hashes[2] = {11, 22};
        mesh->SetBoneNameHashes(hashes, 2);
        mesh->SetRootBoneNameHash(22);
        mesh->SetReadable(false);
        mesh->SetKeepIndices(true);
        mesh->SetMeshUsageFlags(kMeshUsageCookConvex);
        mesh->SetMeshMetric(0, 2.5f);
        mesh->SetMeshMetric(1, 0.25f);
        mesh->GetStreamData().path = "archive:/res.resS";
        mesh->GetStreamData().offset = 64;
        mesh->GetStreamData().size = 1024;
        return mesh;
    }
};

TEST_F(MeshTransferTest, StreamedWriteAndReadReproduceAnUncompressedMesh)
{
    Mesh* source = Rich();
    const std::vector<uint8_t> bytes = WriteMeshBytes(*source);
    Mesh* copy = Make("Copy");
    ASSERT_TRUE(ReadMeshBytes(*copy, bytes));
    EXPECT_EQ(copy->GetName(), std::string("Sphere"));
    const SharedMeshData& a = source->GetSharedData();
    const SharedMeshData& b = copy->GetSharedData();
    // Sizes are asserted first, because the memcmp after them reads that many bytes from both
    // buffers.
    ASSERT_EQ(b.vertexData.GetDataSize(), a.vertexData.GetDataSize());
    EXPECT_EQ(std::memcmp(b.vertexData.GetDataPtr(), a.vertexData.GetDataPtr(), a.vertexData.GetDataSize()), 0);
    EXPECT_TRUE(b.vertexData.SameLayout(a.vertexData));
    EXPECT_EQ(std::vector<uint8_t>(b.indexBuffer.begin(), b.indexBuffer.end()), std::vector<uint8_t>(a.indexBuffer.begin(), a.indexBuffer.end()));
    EXPECT_EQ(b.indexFormat, kMeshIndexFormat32);
    ASSERT_EQ(copy->GetSubMeshCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(copy->GetSubMesh(i).firstByte, source->GetSubMesh(i).firstByte);
        EXPECT_EQ(copy->GetSubMesh(i).indexCount, source->GetSubMesh(i).indexCount);
        EXPECT_EQ(copy->GetSubMesh(i).topology, source->GetSubMesh(i).topology);
        EXPECT_EQ(copy->GetSubMesh(i).vertexCount, source->GetSubMesh(i).vertexCount);
        EXPECT_TRUE(copy->GetSubMesh(i).localAABB == source->GetSubMesh(i).localAABB);
    }
    const BlendShapeData& shapes = copy->GetBlendShapeData();
    ASSERT_EQ(shapes.vertices.size(), 1u);
    EXPECT_EQ(shapes.vertices[0].index, 3u);
    EXPECT_TRUE(shapes.vertices[0].vertex == Vector3f(1, 2, 3));
    ASSERT_EQ(shapes.shapes.size(), 1u);
    EXPECT_TRUE(shapes.shapes[0].hasNormals);
    EXPECT_FALSE(shapes.shapes[0].hasTangents);
    ASSERT_EQ(shapes.channels.size(), 1u);
    EXPECT_EQ(shapes.channels[0].name, core::string("smile"));
    EXPECT_EQ(shapes.channels[0].nameHash, 77u);
    EXPECT_EQ(shapes.fullWeights[0], 100.0f);
    ASSERT_EQ(b.bindPoses.size(), 1u);
    EXPECT_EQ(std::memcmp(&b.bindPoses[0], &a.bindPoses[0], sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(std::vector<uint32_t>(copy->GetBoneNameHashes().begin(), copy->GetBoneNameHashes().end()), (std::vector<uint32_t>{11, 22}));
    EXPECT_EQ(copy->GetRootBoneNameHash(), 22u);
    EXPECT_FALSE(copy->GetReadable());
    EXPECT_TRUE(copy->GetBounds() == source->GetBounds());
    EXPECT_EQ(copy->GetMeshUsageFlags(), uint32_t(kMeshUsageCookConvex));
    EXPECT_EQ(copy->GetMeshMetric(0), 2.5f);
    EXPECT_EQ(copy->GetMeshMetric(1), 0.25f);
    EXPECT_EQ(copy->GetStreamData().path, core::string("archive:/res.resS"));
    EXPECT_EQ(copy->GetStreamData().offset, 64u);
    EXPECT_EQ(copy->GetStreamData().size, 1024u);
    // Written again, the copy gives the same bytes.
    EXPECT_EQ(WriteMeshBytes(*copy), bytes);
}

// Row by row on disk: the second stored float is row 0, column 1.
TEST_F(MeshTransferTest, BindPosesAreStoredRowByRowAndBlendShapeIndicesLast)
{
    Mesh* mesh = Make("Poses");
    // In memory the matrix runs column by column, so row 0, column 1 is element 4. With element i
    // set to i, the stored form must begin 0, 4, while an untransposed one would begin 0, 1.
    Matrix4x4f pose;
    for (int i = 0; i < 16; ++i)
        pose[i] = float(i);
    mesh->SetBindPoses(&pose, 1);
    BlendShapeVertex bv;
    bv.index = 0xABCD;
    mesh->GetWritableBlendShapeData().vertices.push_back(bv);
    TypeTree tree;
    MeshTypeTree(*mesh, tree);
    // The dump lines are joined with a newline after each, so a search can require a match to
    // reach the end of its line, and comparing positions checks the order of fields.
    const std::vector<std::string> dump = serializetest::DumpTree(tree);
    std::string joined;
    for (const std::string& line : dump)
        joined += line + "\n";
    EXPECT_NE(joined.find(" e00:float 4 0x1 v1\n"), std::string::npos) << joined;
    EXPECT_NE(joined.find(" m_MeshMetrics[1]:float 4 0x4000 v1\n"), std::string::npos);
    const size_t e01 = joined.find(" e01:float");
    const size_t e10 = joined.find(" e10:float");
    ASSERT_NE(e01, std::string::npos);
    EXPECT_LT(e01, e10);
    EXPECT_LT(joined.find(" tangent:Vector3f"), joined.find(" index:unsigned int"));
    EXPECT_NE(joined.find("m_SubMeshes:vector -1 0x4001"), std::string::npos);

    const std::vector<uint8_t> bytes = WriteMeshBytes(*mesh);
    const float* poseOnDisk = nullptr;
    // The pose has no known offset, so the bytes are searched in steps of four for a 0 followed by
    // a 4. The bound leaves room for the 64 bytes copied afterwards.
    for (size_t at = 0; at + 64 <= bytes.size(); at += 4)
    {
        float first[2];
        std::memcpy(first, bytes.data() + at, 8);
        if (first[0] == 0.0f && first[1] == 4.0f)
        {
            poseOnDisk = reinterpret_cast<const float*>(bytes.data() + at);
            break;
        }
    }
    ASSERT_NE(poseOnDisk, nullptr);
    float stored[16];
    std::memcpy(stored, poseOnDisk, 64);
    // Entry 4 on disk is row 1, column 0, which is element 1 in memory. The last entry lies on the
    // diagonal and keeps its place.
    EXPECT_EQ(stored[4], 1.0f);
    EXPECT_EQ(stored[15], 15.0f);
}

TEST_F(MeshTransferTest, CompressionDecidesWhatTheIndexAndVertexFieldsHold)
{
    Mesh* mesh = Sphere(3, 4);
    // With compression on, geometry is written to the packed record while the plain index and
    // vertex fields stay empty. The index format is still stored, since the packed indices do not
    // tell it.
    mesh->SetMeshCompression(2);
    MeshStoredProbe compressed;
    ProbeStoredMesh(*mesh, 0, compressed);
    EXPECT_EQ(compressed.indexFormat, kMeshIndexFormat32);
    EXPECT_TRUE(compressed.indexBuffer.empty());
    EXPECT_EQ(compressed.vertexData.GetVertexCount(), 0u);
    EXPECT_EQ(compressed.vertexData.GetChannelMask(), 0u);
    EXPECT_EQ(compressed.packed.m_Vertices.m_NumItems, mesh->GetVertexCount() * 3);
    EXPECT_EQ(compressed.packed.m_Vertices.m_BitSize, 16u);
    EXPECT_TRUE(compressed.bakedConvex.empty());

    MeshStoredProbe plain;
    // The flag puts the geometry back into the plain fields and leaves the packed record empty.
    // The compression level is still written as 2, so the setting itself is not lost.
    ProbeStoredMesh(*mesh, kDontCompressMesh, plain);
    EXPECT_EQ(plain.compression, 2u);
    EXPECT_EQ(plain.indexBuffer.size(), mesh->GetSharedData().indexBuffer.size());
    EXPECT_EQ(plain.vertexData.GetVertexCount(), mesh->GetVertexCount());
    EXPECT_EQ(plain.packed.m_Vertices.m_NumItems, 0u);

    // A copy through the streamed forms is compressed and decompressed again.
    Mesh* copy = Make("Copy");
    // Cloning goes through the compressed form too, so the copy has exact indices but positions
    // that may differ by a quantisation step. The same flag is passed to both the write and the
    // read.
    ASSERT_TRUE(ReadMeshBytes(*copy, WriteMeshBytes(*mesh, kIsCloningObject), kIsCloningObject));
    EXPECT_EQ(copy->GetVertexCount(), mesh->GetVertexCount());
    EXPECT_EQ(std::vector<uint8_t>(copy->GetSharedData().indexBuffer.begin(), copy->GetSharedData().indexBuffer.end()),
        std::vector<uint8_t>(mesh->GetSharedData().indexBuffer.begin(), mesh->GetSharedData().indexBuffer.end()));
    const std::vector<float> a = MeshChannelFloats(*mesh, kVertexChannelPosition, 3);
    const std::vector<float> b = MeshChannelFloats(*copy, kVertexChannelPosition, 3);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 5.0f / 65535);
}

// A compressed mesh read from a record whose indices name vertices it does
// not have keeps them, and the upload refuses the geometry.
TEST_F(MeshTransferTest, DecompressedIndicesPastTheVerticesAreRefusedAtUpload)
{
    Mesh* source = Sphere(2, 3);
    // Index 500 lies far outside the 12 vertices. Validation and bounds are switched off for the
    // call, because otherwise the range check or the bounds pass would meet that index first.
    const uint32_t wild[6] = {0, 1, 2, 2, 1, 500};
    ASSERT_TRUE(source->SetIndices(wild, 6, 0, kPrimitiveTriangles, kSetIndicesDontValidate | kSetIndicesDontRecalculateBounds));
    source->SetMeshCompression(1);
    Mesh* copy = Make("Wild");
    // Reading succeeds in spite of the index, as the range is checked when the geometry is about
    // to be uploaded.
    ASSERT_TRUE(ReadMeshBytes(*copy, WriteMeshBytes(*source)));
    ASSERT_EQ(copy->GetVertexCount(), 12u);
    LogCapture log;
    EXPECT_FALSE(copy->ValidateGeometryForUpload());
    EXPECT_NE(LogLast().find("references vertex 500, but the mesh has 12 vertices"), std::string::npos) << LogLast();
}

// Records of older versions, written by their own layouts.
struct MeshOldSubMesh
{
    // The count of 4 is what the old-record test expects back, and the strip flag stays 0 unless a
    // case sets it.
    uint32_t firstByte = 0, indexCount = 4, isTriStrip = 0;
    // The tree is made from a default element: the layout is set for all.
    static inline bool withStripField = true;
    static const char* GetTypeString() { return "SubMesh"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        // Leaving the field out gives a layout in which the reader finds no strip flag and must
        // fall back to plain triangles.
        if (withStripField)
            transfer.Transfer(isTriStrip, "isTriStrip");
    }
};

// Writes a 2D vector under the type name Vector2f with fields x and y, so that the old UV array
// can be described in the tree.
struct MeshOldLegacyVector2
{
    float x = 0, y = 0;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

// Its elements are transferred as eight separate fields with the index as part of the name, and
// not as two arrays, so the strings below have to keep their brackets.
struct BoneWeights4Probe
{
    float weight[4] = {};
    int32_t boneIndex[4] = {};
    static const char* GetTypeString() { return "BoneWeights4"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(weight[0], "weight[0]");
        transfer.Transfer(weight[1], "weight[1]");
        transfer.Transfer(weight[2], "weight[2]");
        transfer.Transfer(weight[3], "weight[3]");
        transfer.Transfer(boneIndex[0], "boneIndex[0]");
        transfer.Transfer(boneIndex[1], "boneIndex[1]");
        transfer.Transfer(boneIndex[2], "boneIndex[2]");
        transfer.Transfer(boneIndex[3], "boneIndex[3]");
    }
};

// Stores vertices, UVs and skin as separate arrays, unlike the single vertex data field of the
// mesh records above. The version is a member so that a test can choose it, and the arrays a test
// leaves empty are written as empty.
struct MeshOldRecord
{
    int version = 5;
    std::vector<MeshOldSubMesh> subMeshes;
    std::vector<Vector3f> vertices;
    std::vector<MeshOldLegacyVector2> uv;
    std::vector<BoneWeights4Probe> skin;
    dynamic_array<uint8_t> bakedConvex;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(subMeshes, "m_SubMeshes");
        transfer.Transfer(skin, "m_Skin");
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(uv, "m_UV");
        transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh");
    }
};

// In either byte order: the big-endian bytes are the little-endian ones
// swapped value by value along the tree.
bool ReadOldMesh(Mesh& mesh, MeshOldRecord& record, bool bigEndian = false)
{
    // Tree and bytes come from the same record, so they agree on the layout, including the choice
    // made by the static strip switch.
    TypeTree tree;
    serializetest::GenerateStructTree(record, tree, "Mesh");
    std::vector<uint8_t> bytes = serializetest::WriteStruct(record);
    if (bigEndian)
        bytes = SwapObjectBytes(tree, bytes);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(bigEndian ? uint32_t(kSwapEndianess) : 0u);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    mesh.VirtualRedirectTransfer(reader);
    // Reports only that the reader stayed inside the bytes. A record whose contents were refused
    // can still return true, so callers check the mesh or the log as well.
    return !reader.GetCachedReader().IsOutOfBounds();
}

TEST_F(MeshTransferTest, OldRecordsReadTheirStripFlagAndVertexArrays)
{
    struct Case
    {
        bool withField;
        uint32_t isTriStrip;
        int topology;
    };
    const Case cases[] = {{true, 1, kPrimitiveTriangleStrip}, {true, 0, kPrimitiveTriangles}, {false, 0, kPrimitiveTriangles}};
    // Three layouts in two byte orders make six runs, and the byte order must make no difference
    // to the result.
    for (const bool bigEndian : {false, true})
    for (const Case& c : cases)
    {
        MeshOldRecord record;
        record.subMeshes.resize(1);
        // The switch is static and must be set before the tree is generated. It keeps its value
        // after the case, so each case sets it anew.
        MeshOldSubMesh::withStripField = c.withField;
        record.subMeshes[0].isTriStrip = c.isTriStrip;
        record.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
        record.uv.resize(2);
        record.uv[1].x = 0.5f;
        Mesh* mesh = Make("Old");
        mesh->SetSubMeshCount(1, false);
        ASSERT_TRUE(ReadOldMesh(*mesh, record, bigEndian)) << c.withField << " " << bigEndian;
        ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
        EXPECT_EQ(mesh->GetSubMesh(0).topology, c.topology);
        EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 4u);
        EXPECT_EQ(mesh->GetVertexCount(), 3u);
        // Just the two channels with stored data may appear; the empty skin array must not add
        // any.
        EXPECT_EQ(mesh->GetChannelMask(), (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0));
        EXPECT_EQ(MeshChannelFloats(*mesh, kVertexChannelPosition, 3), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        // Two UV entries for three vertices: the third keeps its default.
        EXPECT_EQ(MeshChannelFloats(*mesh, kVertexChannelTexCoord0, 2), (std::vector<float>{0, 0, 0.5f, 0, 0, 0}));
    }
}

TEST_F(MeshTransferTest, OldSkinOfTheWrongLengthIsRefusedAndBakedMeshesAreHandedOver)
{
    MeshOldRecord record;
    record.version = 8;
    // The record has no vertices of its own, so its two skin entries are measured against the
    // three vertices the mesh already has.
    record.skin.resize(2);
    record.bakedConvex.resize_initialized(5, 0x42);
    Mesh* mesh = Make("OldSkin");
    const Vector3f p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(p, 3);

    LogCapture log;
    ReadOldMesh(*mesh, record);
    // Both complaints are expected in reading order: the skin is refused for its length first,
    // then the five bytes that are not a cooked mesh.
    ASSERT_EQ(LogCount(), 2u);
    EXPECT_EQ(LogCapture::Entries()[0].message, "Serialized bone weights have unexpected size");
    EXPECT_EQ(LogLast(), "[Physics.PhysX] Convex mesh data is malformed.");
    EXPECT_EQ(mesh->GetBoneWeights(4), nullptr);
    EXPECT_EQ(mesh->GetPhysicsCache().PeekConvexMesh(), nullptr) << "bytes the kit refuses make no mesh";
    EXPECT_EQ(mesh->GetPhysicsCache().PeekTriangleMesh(), nullptr);

    // The kit's own cooking of a hull, stored with the mesh, is the mesh's
    // convex shape as it loads.
    Mesh* hull = Make("Hull");
    MakeTetrahedron(*hull, 2.0f);
    std::vector<uint8_t> cooked;
    // The true asks for the convex form, which is the one the record's field is read as.
    ASSERT_TRUE(CookMeshToBytes(hull->GetCollisionSource(), true, cooked));
    record.bakedConvex.assign(cooked.begin(), cooked.end());
    ReadOldMesh(*mesh, record);
    ASSERT_NE(mesh->GetPhysicsCache().PeekConvexMesh(), nullptr);
    // The tetrahedron was made with size 2, so an upper bound of 2 along y shows that the stored
    // hull was loaded and not some other shape.
    EXPECT_FLOAT_EQ(mesh->GetPhysicsCache().PeekConvexMesh()->getLocalBounds().maximum.y, 2.0f);
    EXPECT_EQ(mesh->GetPhysicsCache().PeekTriangleMesh(), nullptr);

    // Now the skin has one entry per vertex and is accepted. Entry 1 alone gets a weight and bone
    // 4, which shows that the entries stay matched to their vertices.
    record.skin.resize(3);
    record.skin[1].weight[0] = 1.0f;
    record.skin[1].boneIndex[0] = 4;
    record.bakedConvex.clear();
    ReadOldMesh(*mesh, record);
    const BoneWeights4* skin = static_cast<const BoneWeights4*>(mesh->GetBoneWeights(4));
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin[1].boneIndex[0], 4);
}
} // namespace

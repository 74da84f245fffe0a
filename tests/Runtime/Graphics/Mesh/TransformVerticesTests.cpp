/*
 * Checks the vertex transform against hand-computed results and against its own reference loops.
 * Each test packs floats into a source array and passes it through TvRun, which calls
 * TransformVertices and TransformVerticesGeneric with the same arguments and compares the two
 * buffers. The first two tests then read words back through TvOut and compare them with fixed
 * numbers, which catches a mistake that both routines share. The last test uses random input and
 * relies on the agreement alone.
 */
#include "Runtime/Graphics/Mesh/TransformVertices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// Output bytes of one run, read back as 32-bit words. The accessors copy with memcpy because a
// byte array may not be viewed through a float pointer. The offset is in bytes and is not checked,
// so offset + 4 must not exceed the size.
struct TvOut
{
    std::vector<uint8_t> bytes;
    float F(size_t offset) const
    {
        float f;
        std::memcpy(&f, &bytes[offset], 4);
        return f;
    }
    uint32_t U(size_t offset) const
    {
        uint32_t u;
        std::memcpy(&u, &bytes[offset], 4);
        return u;
    }
};

// Runs both the dispatching entry and the reference loops into buffers with
// guard bytes behind the expected output, and checks they agree.
TvOut TvRun(const Matrix4x4f& m, const std::vector<float>& source, uint32_t stride, uint32_t count, const void* extra, uint32_t extraStride,
            uint32_t extraBytes, uint64_t flags)
{
    const size_t size = size_t(TransformVerticesOutputStride(flags, extraBytes)) * count;
    std::vector<uint8_t> fast(size + 16, 0xCD), generic(size + 16, 0xCD);
    TransformVertices(fast.data(), m, count, source.data(), stride, extra, extraStride, extraBytes, flags);
    TransformVerticesGeneric(generic.data(), m, count, source.data(), stride, extra, extraStride, extraBytes, flags);
    // The comparison is on bits, guard bytes included, so a 0 against a -0 counts as a difference
    // here although the two are equal as floats.
    EXPECT_EQ(0, std::memcmp(fast.data(), generic.data(), fast.size()));
    for (size_t i = size; i < fast.size(); ++i)
        EXPECT_EQ(fast[i], 0xCD) << "written past the output at " << i;
    // With the guard bytes cut off, bytes.size() is the exact output size that the tests assert.
    fast.resize(size);
    return {fast};
}

// Takes whole columns one after another, so the translation is the last group of four. The copy is
// unchecked: the list must hold exactly as many floats as m_Data.
Matrix4x4f TvMatrix(std::initializer_list<float> columnMajor)
{
    Matrix4x4f m;
    std::copy(columnMajor.begin(), columnMajor.end(), m.m_Data);
    return m;
}

Matrix4x4f TvIdentity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}
}

TEST(TransformVertices, SpriteVertexGetsPositionNegatedNormalColourAndTexCoord)
{
    const Matrix4x4f m = TvMatrix({2, 0, 0, 0, 0, 3, 0, 0, 0.5f, 0.25f, 4, 0, 10, 20, 30, 1});
    const std::vector<float> v = {1, 2, 3, 0.25f, 0.75f};
    const uint64_t flags = kTransformVerticesNegateGenerated | kTransformVerticesGenerateNormal | TransformVerticesColorFlags(0xA0B0C0D0u);
    const TvOut out = TvRun(m, v, 20, 1, nullptr, 0, 8, flags);
    ASSERT_EQ(out.bytes.size(), 36u);
    // Position x is 2*1 + 0.5*3 + 10 = 13.5. The generated normal is the matrix's third column
    // (0.5, 0.25, 4) with its signs flipped.
    const float expected[6] = {12.0f + 1.5f, 26.0f + 0.75f, 42.0f, -0.5f, -0.25f, -4.0f};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(out.F(4 * k), expected[k]) << k;
    EXPECT_EQ(out.U(24), 0xA0B0C0D0u);
    // No extra pointer was passed, so the 8 extra bytes come from the source vertex just behind
    // its position.
    EXPECT_EQ(out.F(28), 0.25f);
    EXPECT_EQ(out.F(32), 0.75f);
}

// One vertex goes through one flag combination per row. The matrices are diagonal, so a row can be
// checked by eye: the scale (2, 4, 8) turns normal (1, 1, 1) into (2, 4, 8), and into (0.5, 0.25,
// 0.125) by the inverse transpose. The tangent's w passes through unscaled.
TEST(TransformVertices, FlagTable)
{
    const Matrix4x4f identity = TvIdentity();
    const Matrix4x4f scale = TvMatrix({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 1});
    // Source: position, normal, tangent, one word of extra bytes; stride 44.
    const std::vector<float> v = {1, 2, 3, 1, 1, 1, 5, 6, 7, -1, 42};
    const float z = 0.0f;
    struct Case
    {
        const char* name;
        const Matrix4x4f* m;
        uint64_t flags;
        uint32_t extraBytes;
        std::vector<float> expected;  // every output word as a float
    };
    float extraWord = 42;
    const Case cases[] = {
        {"mirror X leaves the normal", &identity, kTransformVerticesMirrorX | kTransformVerticesNormal, 0, {-1, 2, 3, 1, 1, 1}},
        {"mirror Y", &identity, kTransformVerticesMirrorY, 0, {1, -2, 3}},
        {"tangent after a normal that is not written", &identity, kTransformVerticesTangent | kTransformVerticesTangentAfterNormal, 0,
         {1, 2, 3, 5, 6, 7, -1}},
        {"tangent straight after the position", &identity, kTransformVerticesTangent, 0, {1, 2, 3, 1, 1, 1, 5}},
        {"normal by the 3x3", &scale, kTransformVerticesNormal, 0, {2, 8, 24, 2, 4, 8}},
        {"normal by the inverse transpose, not normalised", &scale, kTransformVerticesNormal | kTransformVerticesInverseTranspose, 0,
         {2, 8, 24, 0.5f, 0.25f, 0.125f}},
        {"tangent by the 3x3 ignores the inverse transpose", &scale,
         kTransformVerticesTangent | kTransformVerticesTangentAfterNormal | kTransformVerticesInverseTranspose, 0, {2, 8, 24, 10, 24, 56, -1}},
        {"source normal wins over a generated one", &identity, kTransformVerticesNormal | kTransformVerticesGenerateNormal, 0,
         {1, 2, 3, 1, 1, 1}},
        {"generated normal and tangent", &scale, kTransformVerticesGenerateNormal | kTransformVerticesGenerateTangent, 0,
         {2, 8, 24, 0, 0, 8, 2, 0, 0, 1}},
        {"generated normal and tangent w negated", &scale,
         kTransformVerticesGenerateNormal | kTransformVerticesGenerateTangent | kTransformVerticesNegateGenerated, 0,
         {2, 8, 24, z, z, -8, 2, 0, 0, -1}},
        {"extra word then 8 zero bytes", &identity, kTransformVerticesZeroTexCoord, 4, {1, 2, 3, extraWord, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TvOut out = TvRun(*c.m, v, 44, 1, v.data() + 10, 44, c.extraBytes, c.flags);
        ASSERT_EQ(out.bytes.size(), c.expected.size() * 4);
        for (size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_EQ(out.F(4 * k), c.expected[k]) << k;
    }
    // Generated normal -0 entries: a sign flip, in both paths.
    const std::vector<float> sprite = {1, 2, 3, 0.5f, 0.5f};
    // The table compares floats, where -0 equals 0, so it cannot see the sign of a zero. This run
    // looks at the raw bits instead.
    const TvOut negated = TvRun(identity, sprite, 20, 1, nullptr, 0, 8,
                                kTransformVerticesNegateGenerated | kTransformVerticesGenerateNormal | TransformVerticesColorFlags(1));
    EXPECT_EQ(negated.U(12), 0x80000000u);
}

TEST(TransformVertices, VectorRoutinesMatchGenericLoopsByteForByte)
{
    const uint32_t seed = std::random_device{}();
    SCOPED_TRACE(seed);
    std::mt19937 rnd(seed);
    std::uniform_real_distribution<float> value(-8.0f, 8.0f);
    const uint64_t color = TransformVerticesColorFlags(0x11223344u);
    const uint64_t spriteBase = kTransformVerticesNegateGenerated | color;
    const uint64_t spriteFlags[] = {spriteBase,
                                    spriteBase | kTransformVerticesGenerateNormal,
                                    spriteBase | kTransformVerticesGenerateNormal | kTransformVerticesGenerateTangent,
                                    spriteBase | kTransformVerticesGenerateNormal | kTransformVerticesMirrorX,
                                    spriteBase | kTransformVerticesGenerateNormal | kTransformVerticesGenerateTangent | kTransformVerticesMirrorY,
                                    spriteBase | kTransformVerticesMirrorX | kTransformVerticesMirrorY};
    for (int round = 0; round < 20; ++round)
    {
        Matrix4x4f m;
        // About one element in five is exactly zero, which brings signed zeros into the byte
        // comparison.
        for (float& f : m.m_Data)
            f = (rnd() % 5 == 0) ? 0.0f : value(rnd);
        const uint32_t count = 1 + rnd() % 37;
        for (uint64_t flags : spriteFlags)
        {
            SCOPED_TRACE(flags);
            std::vector<float> v(5 * count);
            for (float& f : v)
                f = value(rnd);
            const uint32_t extraBytes = 8 + rnd() % 4;
            TvRun(m, v, 20, count, nullptr, 0, extraBytes, flags);
            // Names the words behind the position explicitly, where the call above leaves the
            // pointer null. Each call is checked only against its own reference run.
            TvRun(m, v, 20, count, v.data() + 3, 20, extraBytes, flags);
        }
        for (uint32_t extraBytes = 0; extraBytes < 24; extraBytes += 4)
        {
            // Adds 0, 1 or 2 padding words, and the stride stays a multiple of 4 so that the
            // vertices fill a float array evenly.
            const uint32_t stride = 12 + extraBytes + 4 * (rnd() % 3);
            std::vector<float> v(stride / 4 * count);
            for (float& f : v)
                f = value(rnd);
            SCOPED_TRACE(extraBytes);
            TvRun(m, v, stride, count, nullptr, 0, extraBytes, 0);
            // The extra bytes sit at the end of each vertex here. With stride 24 and 8 extra bytes
            // they start at word 4, past the padding word 3.
            TvRun(m, v, stride, count, v.data() + (stride - extraBytes) / 4, stride, extraBytes, 0);
        }
    }
}

/*
 * Holds the skinning, strided transform, sprite and matrix kernels to scalar reference formulas,
 * mostly bit for bit. The references use std::fma in a fixed order, because a different grouping
 * or an extra rounding changes the last bits. The emulated fused multiply-add is first tested
 * alone against std::fma; the parameterised tests then run each kernel on the emulated and
 * hardware paths, which the fixture selects before a test and resets after it. Outputs mostly go
 * to a GuardedBuffer, whose trailing bytes reveal writes past the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Math/SimdFma.h"
#include "Runtime/Math/VectorMathKernels.h"
#include "tests/Runtime/Math/MathTestSupport.h"

using math_test::Random;
using math_test::SameFloat;

namespace
{
// Reference formulas, one scalar step at a time in the kernels' order.
float F(float a, float b, float c) { return std::fma(a, b, c); }

// Matrices are column-major, so m[4 + r] is column 1, row r. The x product is rounded first, y and
// z are fused onto it, and the translation is added last with a rounding of its own.
void RefSkinPoint(const float* m, const float* v, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = F(m[8 + r], v[2], F(m[4 + r], v[1], m[r] * v[0])) + m[12 + r];
}
// Same order as RefSkinPoint but without the translation, as normals and tangents must not move
// with the origin.
void RefDirection(const float* m, const float* v, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = F(m[8 + r], v[2], F(m[4 + r], v[1], m[r] * v[0]));
}
// Only x is fused, onto the translation; the y and z products are rounded before they are added.
// The last bits can therefore differ from RefStridedPN for the same input.
void RefStridedP(const float* m, const float* v, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = (F(m[r], v[0], m[12 + r]) + m[4 + r] * v[1]) + m[8 + r] * v[2];
}
// Starts from the translation and fuses x, y and z onto it in turn, so there are three roundings
// in all, against five in RefStridedP.
void RefStridedPN(const float* m, const float* v, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = F(m[8 + r], v[2], F(m[4 + r], v[1], F(m[r], v[0], m[12 + r])));
}
// Computes a * b, with column c of the result built from column c of b. The output is written
// while the inputs are still being read, so it must not overlap a or b.
void RefProduct(const float* a, const float* b, float* out)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[c * 4 + r] = F(a[12 + r], b[c * 4 + 3], F(a[8 + r], b[c * 4 + 2], F(a[4 + r], b[c * 4 + 1], a[r] * b[c * 4])));
}

// A single bone carries no weight, so its 16 floats are taken over unchanged.
void RefBlend(const Matrix4x4f* bones, const BoneInfluence1& inf, float* m) { std::memcpy(m, bones[inf.boneIndex].m_Data, 64); }
// The first weighted element is rounded and the second is fused onto it. Swapping the two bones
// could change the last bit.
void RefBlend(const Matrix4x4f* bones, const BoneInfluence2& inf, float* m)
{
    for (int e = 0; e < 16; ++e)
        m[e] = F(inf.weight[1], bones[inf.boneIndex[1]][e], inf.weight[0] * bones[inf.boneIndex[0]][e]);
}
// Bones are accumulated strictly from 0 to 3, one rounding per step; summing in pairs would not
// give the same bits.
void RefBlend(const Matrix4x4f* bones, const BoneInfluence4& inf, float* m)
{
    for (int e = 0; e < 16; ++e)
    {
        float s = inf.weight[0] * bones[inf.boneIndex[0]][e];
        for (int k = 1; k < 4; ++k)
            s = F(inf.weight[k], bones[inf.boneIndex[k]][e], s);
        m[e] = s;
    }
}

Matrix4x4f RandomKernelMatrix(Random& rnd)
{
    Matrix4x4f m;
    for (float& f : m.m_Data)
        f = rnd.Uniform(-3.0f, 3.0f);
    return m;
}

// Bone indices are drawn up to kBoneCount - 1, and CheckSkin builds exactly this many bones, so
// the two must change together.
constexpr int kBoneCount = 9;

void FillInfluence(Random& rnd, BoneInfluence1& inf) { inf.boneIndex = rnd.Int(0, kBoneCount - 1); }
// The weights are drawn independently and need not add up to 1. The references use them as given,
// so a kernel that normalised them would fail.
void FillInfluence(Random& rnd, BoneInfluence2& inf)
{
    for (int k = 0; k < 2; ++k)
    {
        inf.weight[k] = rnd.Uniform(0.0f, 1.0f);
        inf.boneIndex[k] = rnd.Int(0, kBoneCount - 1);
    }
}
void FillInfluence(Random& rnd, BoneInfluence4& inf)
{
    for (int k = 0; k < 4; ++k)
    {
        inf.weight[k] = rnd.Uniform(0.0f, 1.0f);
        inf.boneIndex[k] = rnd.Int(0, kBoneCount - 1);
    }
}

constexpr unsigned char kGuard = 0xCD;
// An overrun of up to 32 bytes lands inside the vector's own storage, where GuardIntact can report
// it.
constexpr size_t kGuardBytes = 32;

// Destination with guard bytes behind it.
struct GuardedBuffer
{
    std::vector<unsigned char> bytes;
    // Payload length in bytes, without the guard; GuardIntact starts checking here.
    size_t size;
    // The payload is filled with the guard value too. With n = 0 the whole buffer is guard, so
    // data() is still a usable pointer and a write there shows up.
    explicit GuardedBuffer(size_t n) : bytes(n + kGuardBytes, kGuard), size(n) {}
    void* data() { return bytes.data(); }
    // Takes a byte offset, not a float index. The copy avoids reading the byte storage through a
    // float pointer.
    float Float(size_t byteOffset) const
    {
        float f;
        std::memcpy(&f, bytes.data() + byteOffset, 4);
        return f;
    }
    bool GuardIntact() const
    {
        for (size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != kGuard)
                return false;
        return true;
    }
};

// Arguments in order: bones, source begin, source end, influences, destination. The vertex count
// is implied by the source range.
template<class Influence>
using SkinFunc = void (*)(const Matrix4x4f*, const float*, const float*, const Influence*, float*);

// Skins count random vertices and checks every output float bit for bit.
// Source and influences are exact-size heap blocks, so a read past either
// end is caught by the address sanitizer.
template<class Influence>
void CheckSkin(SkinFunc<Influence> kernel, int channels, int count, uint32_t seed)
{
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    // Position takes 3 floats, a normal adds 3 and a tangent adds 4 (xyz and w), which gives 3, 6
    // or 10 floats per vertex.
    const int floats = channels == 1 ? 3 : channels == 2 ? 6 : 10;
    std::vector<Matrix4x4f> bones;
    for (int i = 0; i < kBoneCount; ++i)
        bones.push_back(RandomKernelMatrix(rnd));
    std::vector<float> src(static_cast<size_t>(count * floats));
    for (float& f : src)
        f = rnd.Uniform(-10.0f, 10.0f);
    std::vector<Influence> influences(static_cast<size_t>(count));
    for (Influence& inf : influences)
        FillInfluence(rnd, inf);

    // The size is in bytes. Five vertices of 10 floats make 50 floats, so the payload is 200 bytes
    // and the guard covers bytes 200 to 231.
    GuardedBuffer dst(src.size() * 4);
    kernel(bones.data(), src.data(), src.data() + src.size(), influences.data(), static_cast<float*>(dst.data()));

    for (int v = 0; v < count; ++v)
    {
        float m[16];
        RefBlend(bones.data(), influences[v], m);
        const float* s = &src[v * floats];
        // Sized for the largest layout; smaller ones use only the first 3 or 6 entries.
        float expected[10];
        RefSkinPoint(m, s, expected);
        if (channels >= 2)
            RefDirection(m, s + 3, expected + 3);
        if (channels == 3)
        {
            // The tangent's xyz turns like a direction, while its w is passed through untouched by
            // the bones.
            RefDirection(m, s + 6, expected + 6);
            expected[9] = s[9];
        }
        for (int k = 0; k < floats; ++k)
            ASSERT_TRUE(SameFloat(dst.Float((v * floats + k) * 4), expected[k])) << "vertex " << v << " float " << k;
    }
    EXPECT_TRUE(dst.GuardIntact());
}
}

TEST(VectorMathKernels, EmulatedFusedMultiplyAddMatchesStdFma)
{
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    // Parallel arrays: entry i of each forms one case, so values must be pushed in threes.
    std::vector<float> a, b, c;
    // Double rounding traps: a * b is exactly halfway between two floats and
    // c nudges the exact sum off the tie by far less than a double's ulp.
    const float nearOne = 1.0f + std::ldexp(1.0f, -12);
    // nearOne squared is 1 + 2^-11 + 2^-24, half a float step above 1 + 2^-11. With c = 2^-60 the
    // right answer is the next float up, but a double sum drops c and the tie then goes to even,
    // which is down.
    for (float tiny : {std::ldexp(1.0f, -60), -std::ldexp(1.0f, -60), 0.0f, std::ldexp(1.0f, -149)})
    {
        a.push_back(nearOne);
        b.push_back(nearOne);
        c.push_back(tiny);
        // Negating the product reverses which sign of c pushes the magnitude above the tie, so
        // both directions are covered for both signs.
        a.push_back(-nearOne);
        b.push_back(nearOne);
        c.push_back(tiny);
    }
    // Subnormal results whose double sum sits on a midpoint of the subnormal
    // grid: (2^e + 2^-149) + 2^-150 (1 - 2^-40) must round down, up to the
    // top of the subnormal range.
    for (int e : {-127, -130, -133})
        for (float sign : {1.0f, -1.0f})
        {
            // The factors multiply to 2^-150 (1 - 2^-40), just under half the smallest subnormal
            // step. c is an odd multiple of that step, so if the sum were taken for a tie it would
            // round to even, which is up in magnitude.
            a.push_back(sign * std::ldexp(1.0f + std::ldexp(1.0f, -20), -75));
            b.push_back(std::ldexp(1.0f - std::ldexp(1.0f, -20), -75));
            c.push_back(sign * (std::ldexp(1.0f, e) + std::ldexp(1.0f, -149)));
        }
    // (1 + i 2^-12)^2 with i odd is exactly a float midpoint; scaled by a
    // power of two (subnormal results included) and nudged by a small c.
    for (int n = 0; n < 2000; ++n)
    {
        // i must be odd for its square to reach the half step. For i = 3 the square is 1 + 3 *
        // 2^-11 + 9 * 2^-24, and 9 * 2^-24 is four and a half float steps.
        const int i = 2 * rnd.Int(0, 1023) + 1;
        const int e = rnd.Int(-75, 60);
        const float x = std::ldexp(1.0f + i * std::ldexp(1.0f, -12), e);
        a.push_back(x);
        b.push_back(n % 3 ? 1.0f + i * std::ldexp(1.0f, -12) : -(1.0f + i * std::ldexp(1.0f, -12)));
        // Every fourth case leaves the product without a nudge. Otherwise c is at most 2^(e - 26),
        // a quarter of the half step 2^(e - 24), so it can tip a tie but not move the result
        // further.
        c.push_back(n % 4 == 0 ? 0.0f : std::ldexp(rnd.Uniform(-1.0f, 1.0f), e - rnd.Int(26, 60)));
    }
    // Exact cancellation, signed zeros, infinities, NaN, subnormals, overflow.
    const float inf = INFINITY;
    // The sign of zero matters: -0 + 0 gives +0, but -0 + -0 stays -0. In {3e38, 3e38, -inf} the
    // exact product is finite, so the answer is -inf; a product overflowing to infinity first
    // would give NaN.
    const float specials[][3] = {{3.0f, 5.0f, -15.0f}, {-0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, -0.0f}, {-0.0f, 1.0f, -0.0f},
                                 {inf, 2.0f, 1.0f}, {inf, 0.0f, 1.0f}, {inf, 1.0f, -inf}, {NAN, 1.0f, 1.0f},
                                 {1e-40f, 1e-5f, 1e-45f}, {3e38f, 3e38f, -inf}, {3e38f, 10.0f, 0.0f}, {1e-30f, 1e-30f, -1e-45f}};
    for (const auto& s : specials)
    {
        a.push_back(s[0]);
        b.push_back(s[1]);
        c.push_back(s[2]);
    }
    // Random bit patterns cover every exponent; random near-cancelling
    // triples exercise the remainder sign.
    for (int i = 0; i < 40000; ++i)
    {
        // Raw bits also produce NaNs, infinities and subnormals, not only ordinary values.
        const float x = std::bit_cast<float>(rnd.Bits());
        const float y = std::bit_cast<float>(rnd.Bits());
        a.push_back(x);
        b.push_back(y);
        // Odd cases take an unrelated c. Even ones take c within about 0.1 percent of the negated
        // product, so the leading bits cancel and what the rounding of x * y lost becomes
        // significant.
        c.push_back(i % 2 ? std::bit_cast<float>(rnd.Bits()) : -(x * y) * rnd.Uniform(0.999f, 1.001f));
    }
    // Each case alone in its lane, the other lanes exact, so that no other
    // lane's need for the careful path hides a wrong fast result.
    for (size_t i = 0; i < a.size(); ++i)
    {
        float va[4] = {1, 1, 1, 1}, vb[4] = {1, 1, 1, 1}, vc[4] = {1, 1, 1, 1}, out[4];
        // The tested case moves through the four lanes in turn, so a mistake confined to one lane
        // is seen as well.
        const int lane = static_cast<int>(i % 4);
        va[lane] = a[i];
        vb[lane] = b[i];
        vc[lane] = c[i];
        _mm_storeu_ps(out, simd_detail::FusedMultiplyAddEmulated(_mm_loadu_ps(va), _mm_loadu_ps(vb), _mm_loadu_ps(vc)));
        ASSERT_TRUE(SameFloat(out[lane], std::fma(a[i], b[i], c[i]))) << a[i] << " * " << b[i] << " + " << c[i] << " gave " << out[lane];
        // The neighbouring lane holds 1 * 1 + 1 and must still give 2, whatever treatment the
        // tested lane needed.
        ASSERT_EQ(out[(lane + 1) % 4], 2.0f);
    }
}

// Every kernel test runs on both compiled copies of the kernels: the
// emulated fused multiply-add everywhere, the hardware one where the
// processor has it; both must give the references' bits.
class VectorMathKernelPaths : public ::testing::TestWithParam<VectorKernelPath>
{
protected:
    // A refused path means the processor can't run it, so the test is skipped instead of silently
    // repeating the other path. The assertion then confirms that the switch really took effect.
    void SetUp() override
    {
        if (!SetVectorKernelPath(GetParam()))
            GTEST_SKIP() << "the processor has no fused multiply-add";
        ASSERT_EQ(VectorKernelsUseHardwareFma(), GetParam() == kVectorKernelPathHardwareFma);
    }
    // The chosen path is global and outlives the test object. Without the reset, later tests in
    // the same process would keep running on it.
    void TearDown() override { SetVectorKernelPath(kVectorKernelPathAuto); }
};
INSTANTIATE_TEST_SUITE_P(Fma, VectorMathKernelPaths, ::testing::Values(kVectorKernelPathEmulatedFma, kVectorKernelPathHardwareFma),
                         [](const ::testing::TestParamInfo<VectorKernelPath>& info) {
                             // The returned text becomes the end of the test name, so it must be
                             // unique per parameter and purely alphanumeric, as the test library
                             // requires.
                             return std::string(info.param == kVectorKernelPathHardwareFma ? "Hardware" : "Emulated");
                         });

TEST_P(VectorMathKernelPaths, SkinningMatchesScalarFormulasBitExactly)
{
    const uint32_t seed = math_test::TestSeed();
    // Covers a lone vertex, even and odd counts, and a longer run. The count is also added to the
    // seed, so each length gets its own data.
    for (int count : {1, 2, 5, 64})
    {
        SCOPED_TRACE(count);
        // The channel number must fit the kernel, since CheckSkin sizes the source and destination
        // from it; too small a number would let the kernel run past both.
        CheckSkin<BoneInfluence1>(SkinPosition1Bone, 1, count, seed + count);
        CheckSkin<BoneInfluence1>(SkinPositionNormal1Bone, 2, count, seed + count);
        CheckSkin<BoneInfluence1>(SkinPositionNormalTangent1Bone, 3, count, seed + count);
        CheckSkin<BoneInfluence2>(SkinPosition2Bones, 1, count, seed + count);
        CheckSkin<BoneInfluence2>(SkinPositionNormal2Bones, 2, count, seed + count);
        CheckSkin<BoneInfluence2>(SkinPositionNormalTangent2Bones, 3, count, seed + count);
        CheckSkin<BoneInfluence4>(SkinPosition4Bones, 1, count, seed + count);
        CheckSkin<BoneInfluence4>(SkinPositionNormal4Bones, 2, count, seed + count);
        CheckSkin<BoneInfluence4>(SkinPositionNormalTangent4Bones, 3, count, seed + count);
    }
}

TEST_P(VectorMathKernelPaths, TwoBoneWeightsSelectOrAverageBones)
{
    Random rnd(math_test::TestSeed());
    // Eight bones make index 7, used below, the last valid one.
    std::vector<Matrix4x4f> bones(8);
    for (Matrix4x4f& m : bones)
        m = RandomKernelMatrix(rnd);
    const float src[6] = {1.5f, -2.0f, 0.25f, 0.0f, 1.0f, 0.0f};

    // Weights (1, 0): exactly bone 3.
    BoneInfluence2 only3 = {{1.0f, 0.0f}, {3, 7}};
    float out[6];
    SkinPositionNormal2Bones(bones.data(), src, src + 6, &only3, out);
    float expected[6];
    RefSkinPoint(bones[3].m_Data, src, expected);
    RefDirection(bones[3].m_Data, src + 3, expected + 3);
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(SameFloat(out[k], expected[k])) << k;

    // Weights (0.5, 0.5): the element-wise average (exact for halves).
    BoneInfluence2 half = {{0.5f, 0.5f}, {3, 7}};
    Matrix4x4f average;
    // Halving these values is exact, so the kernel's fused blend and this sum each round once and
    // agree. For elements 1 and 2 both give 1.5.
    for (int e = 0; e < 16; ++e)
        average[e] = (bones[3][e] + bones[7][e]) * 0.5f;
    SkinPositionNormal2Bones(bones.data(), src, src + 6, &half, out);
    RefSkinPoint(average.m_Data, src, expected);
    RefDirection(average.m_Data, src + 3, expected + 3);
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(SameFloat(out[k], expected[k])) << k;
}

TEST_P(VectorMathKernelPaths, EmptyRangesWriteNothing)
{
    Matrix4x4f bone;
    bone.SetIdentity();
    const float src[10] = {};
    BoneInfluence4 inf = {{1, 0, 0, 0}, {0, 0, 0, 0}};
    // No payload at all: the first byte written by any kernel below already breaks the guard.
    GuardedBuffer dst(0);
    SkinPositionNormalTangent4Bones(&bone, src, src, &inf, static_cast<float*>(dst.data()));
    // A partial vertex (fewer bytes than one) is not skinned either.
    SkinPositionNormal4Bones(&bone, src, src + 5, &inf, static_cast<float*>(dst.data()));
    StridedTransformTable[2][5](src, src, src, bone, dst.data(), 40);
    // The range holds nine floats but the stride is 0, so stepping through it would never reach
    // the end. The kernel has to treat this as empty.
    StridedTransformTable[0][0](src, src + 9, src, bone, dst.data(), 0);
    TransformSpriteVerticesWithNormalTangent(src, src, bone, dst.data(), 0xFFFFFFFFu);
    Matrix4x4f out;
    out.SetIdentity();
    const Matrix4x4f before = out;
    MultiplyMatrixArrays4x4(&bone, &bone, &out, 0);
    // A negative count must behave like zero, and not wrap round to a huge unsigned number.
    MultiplyMatrixArrayWithBase4x4(&bone, &bone, &bone, &out, -1);
    EXPECT_TRUE(dst.GuardIntact());
    EXPECT_EQ(0, std::memcmp(&out, &before, sizeof(out)));
}

TEST_P(VectorMathKernelPaths, StridedTableMatchesScalarFormulas)
{
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    const Matrix4x4f m = RandomKernelMatrix(rnd);
    // The row selects the channels (position, then normal, then tangent) and the column is the
    // number of extra 4-byte words copied behind them.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 6; ++col)
        {
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << col);
            const size_t channelBytes = row == 0 ? 12 : row == 1 ? 24 : 40;
            const size_t extraBytes = 4 * col;
            // For column 5 the stride is 64: floats in bytes 0 to 39, a gap up to 43, extra bytes
            // 44 to 63. In row 2 the packed output vertex is then 40 + 20 = 60 bytes.
            const int stride = 44 + 4 * col;  // source: channels, a gap, then the extra bytes
            for (int count : {1, 3})
            {
                std::vector<unsigned char> src(static_cast<size_t>(stride * count));
                // Random bytes fill the gap and the extra words, so the extras can hold any bit
                // pattern and must be copied as raw bytes. The ten floats are overwritten below
                // with ordinary numbers.
                for (unsigned char& b : src)
                    b = static_cast<unsigned char>(rnd.Bits());
                for (int v = 0; v < count; ++v)
                    for (size_t k = 0; k < 10; ++k)
                    {
                        const float f = rnd.Uniform(-5.0f, 5.0f);
                        std::memcpy(&src[v * stride + k * 4], &f, 4);
                    }
                const size_t dstStride = channelBytes + extraBytes;
                GuardedBuffer dst(dstStride * count);
                // Points at the extra bytes of the first vertex; the kernel advances it by the
                // same stride as the source.
                const unsigned char* extra = src.data() + 44;
                StridedTransformTable[row][col](src.data(), src.data() + src.size(), extra, m, dst.data(), stride);
                for (int v = 0; v < count; ++v)
                {
                    float in[10];
                    std::memcpy(in, &src[v * stride], 40);
                    float expected[10];
                    // Position-only kernels round differently from those with a normal, so row 0
                    // needs its own reference.
                    if (row == 0)
                        RefStridedP(m.m_Data, in, expected);
                    else
                        RefStridedPN(m.m_Data, in, expected);
                    if (row >= 1)
                        RefDirection(m.m_Data, in + 3, expected + 3);
                    if (row == 2)
                    {
                        RefDirection(m.m_Data, in + 6, expected + 6);
                        expected[9] = in[9];
                    }
                    for (size_t k = 0; k < channelBytes / 4; ++k)
                        ASSERT_TRUE(SameFloat(dst.Float(v * dstStride + k * 4), expected[k])) << "vertex " << v << " float " << k;
                    // The extras follow the channels directly, without the source's gap. In column
                    // 0 the length is zero and the comparison passes trivially.
                    EXPECT_EQ(0, std::memcmp(&dst.bytes[v * dstStride + channelBytes], extra + v * stride, extraBytes));
                }
                EXPECT_TRUE(dst.GuardIntact());
            }
        }
}

TEST_P(VectorMathKernelPaths, StridedIdentityPacksPositionsAndExtraBytes)
{
    // 32-byte source vertices: position, 12 unused bytes, 8 extra bytes.
    constexpr int kCount = 4;
    unsigned char src[32 * kCount];
    // Multiplying by an odd number gives 128 different byte values, so bytes taken from a wrong
    // offset can't match by chance.
    for (int i = 0; i < 32 * kCount; ++i)
        src[i] = static_cast<unsigned char>(i * 7 + 1);
    for (int v = 0; v < kCount; ++v)
    {
        // v is negated as an integer, so the first y is +0. A -0 would come out of the transform's
        // additions as +0 and fail the byte comparison.
        const float p[3] = {v + 0.5f, -v * 2.0f, 100.0f + v};
        std::memcpy(src + v * 32, p, 12);
    }
    Matrix4x4f identity;
    identity.SetIdentity();
    GuardedBuffer dst(20 * kCount);
    // Column 2 copies two words, the 8 bytes at offset 24, so each output vertex is 12 + 8 = 20
    // bytes.
    StridedTransformTable[0][2](src, src + sizeof(src), src + 24, identity, dst.data(), 32);
    for (int v = 0; v < kCount; ++v)
    {
        EXPECT_EQ(0, std::memcmp(&dst.bytes[v * 20], src + v * 32, 12)) << v;
        EXPECT_EQ(0, std::memcmp(&dst.bytes[v * 20 + 12], src + v * 32 + 24, 8)) << v;
    }
    EXPECT_TRUE(dst.GuardIntact());
}

TEST_P(VectorMathKernelPaths, SpriteVerticesCarryConstantNormalTangentColour)
{
    Random rnd(math_test::TestSeed());
    struct Case
    {
        void (*kernel)(const void*, const void*, const Matrix4x4f&, void*, uint32_t);
        int channels;
    };
    const Case cases[] = {{TransformSpriteVertices, 1}, {TransformSpriteVerticesWithNormal, 2}, {TransformSpriteVerticesWithNormalTangent, 3}};
    Matrix4x4f identity;
    identity.SetIdentity();
    const Matrix4x4f random = RandomKernelMatrix(rnd);
    const uint32_t color = 0x80FF4020u;
    for (const Case& c : cases)
        for (const Matrix4x4f* m : {static_cast<const Matrix4x4f*>(&identity), &random})
        {
            SCOPED_TRACE(c.channels);
            constexpr int kCount = 3;
            // A source vertex is five floats: a position and two values that are copied through
            // unchanged.
            float src[5 * kCount];
            for (float& f : src)
                f = rnd.Uniform(-4.0f, 4.0f);
            // Position 12, colour 4 and the two copied floats 8 make 24 bytes; a normal adds 12
            // and a tangent 16, hence 36 and 52.
            const size_t stride = c.channels == 1 ? 24 : c.channels == 2 ? 36 : 52;
            GuardedBuffer dst(stride * kCount);
            c.kernel(src, src + 5 * kCount, *m, dst.data(), color);
            for (int v = 0; v < kCount; ++v)
            {
                float p[3];
                RefStridedP(m->m_Data, src + v * 5, p);
                // Running byte offset into the output vertex, moved past each channel that is
                // present, so the colour check finds its place in every layout.
                size_t o = v * stride;
                for (int k = 0; k < 3; ++k)
                    EXPECT_TRUE(SameFloat(dst.Float(o + k * 4), p[k]));
                o += 12;
                if (c.channels >= 2)
                {
                    // The normal is the negated third matrix column, not normalised. EXPECT_EQ is
                    // used because it accepts -0 for 0, which negating the identity's zeros
                    // produces.
                    for (int k = 0; k < 3; ++k)
                        EXPECT_EQ(dst.Float(o + k * 4), -(*m)[8 + k]);
                    o += 12;
                }
                if (c.channels == 3)
                {
                    // The tangent is the first matrix column as it stands, with a fixed w of -1.
                    for (int k = 0; k < 3; ++k)
                        EXPECT_EQ(dst.Float(o + k * 4), (*m)[k]);
                    EXPECT_EQ(dst.Float(o + 12), -1.0f);
                    o += 16;
                }
                uint32_t got;
                std::memcpy(&got, &dst.bytes[o], 4);
                EXPECT_EQ(got, color);
                EXPECT_EQ(0, std::memcmp(&dst.bytes[o + 4], src + v * 5 + 3, 8));
            }
            EXPECT_TRUE(dst.GuardIntact());
        }
    // Identity: normal (0, 0, -1) and tangent (1, 0, 0, -1).
    const float one[5] = {1, 2, 3, 0.25f, 0.75f};
    // One full vertex is 52 bytes, or 13 floats; the last three hold the colour and the two copied
    // values and are not compared here.
    float out[13];
    TransformSpriteVerticesWithNormalTangent(one, one + 5, identity, out, 0);
    const float expected[10] = {1, 2, 3, 0, 0, -1, 1, 0, 0, -1};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(out[k], expected[k]) << k;
}

TEST_P(VectorMathKernelPaths, MatrixKernelsMatchScalarFormulasAndAllowAliasing)
{
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    const Matrix4x4f a = RandomKernelMatrix(rnd), b = RandomKernelMatrix(rnd), base = RandomKernelMatrix(rnd);

    float expected[16];
    RefProduct(a.m_Data, b.m_Data, expected);
    Matrix4x4f out;
    MultiplyMatrices4x4(&a, &b, &out);
    // The output may be the left or the right operand, so the kernel must not overwrite an element
    // it still has to read. Each copy tests one of the two overlaps.
    Matrix4x4f intoA = a, intoB = b;
    MultiplyMatrices4x4(&intoA, &b, &intoA);
    MultiplyMatrices4x4(&a, &intoB, &intoB);
    Matrix4x4f viaOperator = a;
    // Checks that the operator multiplies on the right, giving a * b and not b * a.
    viaOperator *= b;
    for (int e = 0; e < 16; ++e)
    {
        EXPECT_TRUE(SameFloat(out[e], expected[e])) << e;
        EXPECT_TRUE(SameFloat(intoA[e], expected[e])) << e;
        EXPECT_TRUE(SameFloat(intoB[e], expected[e])) << e;
        EXPECT_TRUE(SameFloat(viaOperator[e], expected[e])) << e;
    }

    constexpr int kCount = 7;
    std::vector<Matrix4x4f> as, bs;
    for (int i = 0; i < kCount; ++i)
    {
        as.push_back(RandomKernelMatrix(rnd));
        bs.push_back(RandomKernelMatrix(rnd));
    }
    std::vector<Matrix4x4f> products(kCount);
    MultiplyMatrixArrays4x4(as.data(), bs.data(), products.data(), kCount);
    std::vector<Matrix4x4f> inPlace = as;
    // The output overlaps the second input here, so as keeps the original values for the reference
    // below.
    MultiplyMatrixArrayWithBase4x4(&base, inPlace.data(), bs.data(), inPlace.data(), kCount);
    for (int i = 0; i < kCount; ++i)
    {
        RefProduct(as[i].m_Data, bs[i].m_Data, expected);
        float t[16], withBase[16];
        // The grouping is (base * a) * b. Computing base * (a * b) is equal on paper but rounds
        // differently and would fail the bit comparison.
        RefProduct(base.m_Data, as[i].m_Data, t);
        RefProduct(t, bs[i].m_Data, withBase);
        for (int e = 0; e < 16; ++e)
        {
            ASSERT_TRUE(SameFloat(products[i][e], expected[e])) << i << ":" << e;
            ASSERT_TRUE(SameFloat(inPlace[i][e], withBase[e])) << i << ":" << e;
        }
    }

    Matrix4x4f copy, transposed = a;
    CopyMatrix4x4(a.m_Data, copy.m_Data);
    // Source and destination are the same matrix, so the kernel must not read an element it has
    // already replaced.
    TransposeMatrix4x4(transposed.m_Data, transposed.m_Data);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_EQ(copy.Get(r, c), a.Get(r, c));
            EXPECT_EQ(transposed.Get(r, c), a.Get(c, r));
        }
}

// The kernels' bodies, compiled once per instruction set: each including
// file names the namespace they land in (ZERUZ_KERNEL_NAMESPACE) and the
// build gives it its own target flags, so the fused multiply-adds are the
// hardware instruction in one and emulated through doubles in the other.
// Included only by the VectorMathKernels*.cpp files.
#include <xmmintrin.h>
#if defined(__AVX__)
#include <immintrin.h>
#endif

#include <cstddef>
#include <cstring>

#include "Runtime/Math/SimdFma.h"
#include "Runtime/Math/VectorMathKernelVariants.h"

#ifndef ZERUZ_KERNEL_NAMESPACE
#error "ZERUZ_KERNEL_NAMESPACE names the namespace of this copy of the kernels"
#endif

namespace ZERUZ_KERNEL_NAMESPACE
{
// The per-vertex helpers must inline into the loops: their results are
// vector registers that would otherwise travel through memory.
#define KERNEL_INLINE __attribute__((always_inline)) inline

namespace
{
// A column-major 4x4 matrix, one register per four consecutive floats. SkinPoint adds c3 without
// scaling it, so c3 carries the translation.
struct Columns
{
    __m128 c0, c1, c2, c3;
};

KERNEL_INLINE Columns LoadColumns(const float* m)
{
    return {_mm_loadu_ps(m), _mm_loadu_ps(m + 4), _mm_loadu_ps(m + 8), _mm_loadu_ps(m + 12)};
}

KERNEL_INLINE float LoadFloat(const unsigned char* p)
{
    float f;
    // A copy rather than a cast read, so p needs no float alignment inside the packed vertex.
    std::memcpy(&f, p, sizeof(f));
    return f;
}

KERNEL_INLINE __m128 Splat(const unsigned char* p) { return _mm_set1_ps(LoadFloat(p)); }

// Three floats; wide stores write a spare fourth float that the next field
// overwrites, the last vertex's stores stay inside the destination.
template<bool Last>
KERNEL_INLINE void Store3(unsigned char* d, __m128 v)
{
    // The narrow form writes exactly 12 bytes: x and y as a pair, then z, which movehl brings down
    // to the lowest lane. The wide form touches 16 bytes and so needs four writable bytes after
    // the field.
    if constexpr (Last)
    {
        _mm_storel_pi(reinterpret_cast<__m64*>(d), v);
        _mm_store_ss(reinterpret_cast<float*>(d + 8), _mm_movehl_ps(v, v));
    }
    else
    {
        _mm_storeu_ps(reinterpret_cast<float*>(d), v);
    }
}

KERNEL_INLINE void Store4(unsigned char* d, __m128 v) { _mm_storeu_ps(reinterpret_cast<float*>(d), v); }

// (v.x, v.y, v.z, w)
KERNEL_INLINE __m128 WithW(__m128 v, float w)
{
    // hi becomes (v.z, w, v.w, w); movelh keeps v.x and v.y and takes the low half of hi, so
    // whatever v held in its fourth lane is dropped.
    const __m128 hi = _mm_unpackhi_ps(v, _mm_set1_ps(w));
    return _mm_movelh_ps(v, hi);
}

// A matrix about to transform several vectors: its float columns and the
// prepared multiplicands of columns 0 to 2.
struct TransformColumns
{
    Columns f;
    FmaOperand o0, o1, o2;
};

KERNEL_INLINE TransformColumns Prepare(const Columns& m)
{
    return {m, MakeFmaOperand(m.c0), MakeFmaOperand(m.c1), MakeFmaOperand(m.c2)};
}

KERNEL_INLINE FmaOperand SplatOperand(const unsigned char* p) { return SplatFmaOperand(LoadFloat(p)); }

// fma(c2, z, fma(c1, y, c0 * x)) + c3
KERNEL_INLINE __m128 SkinPoint(const TransformColumns& m, const unsigned char* v)
{
    // The translation is added in a separately rounded step, whereas StridedPointPN feeds it into
    // the innermost fused step. The two can differ in the last bit, so they are not
    // interchangeable.
    return _mm_add_ps(FusedMultiplyAdd4(m.o2, SplatOperand(v + 8), FusedMultiplyAdd4(m.o1, SplatOperand(v + 4), _mm_mul_ps(m.f.c0, Splat(v)))),
                      m.f.c3);
}

// fma(c2, z, fma(c1, y, c0 * x))
KERNEL_INLINE __m128 SkinDirection(const TransformColumns& m, const unsigned char* v)
{
    // Leaves c3 out, so translation does not affect a normal or tangent. The result is not
    // renormalised: a matrix that scales by 2 doubles the vector's length.
    return FusedMultiplyAdd4(m.o2, SplatOperand(v + 8), FusedMultiplyAdd4(m.o1, SplatOperand(v + 4), _mm_mul_ps(m.f.c0, Splat(v))));
}

// (fma(c0, x, c3) + c1 * y) + c2 * z
KERNEL_INLINE __m128 StridedPointP(const TransformColumns& m, const unsigned char* v)
{
    // Only the x term is fused; the y and z products are rounded before they are added. Regrouping
    // the sum or fusing more of it would change low-order bits.
    return _mm_add_ps(_mm_add_ps(FusedMultiplyAdd4(m.o0, SplatOperand(v), m.f.c3), _mm_mul_ps(m.f.c1, Splat(v + 4))),
                      _mm_mul_ps(m.f.c2, Splat(v + 8)));
}

// fma(c2, z, fma(c1, y, fma(c0, x, c3)))
KERNEL_INLINE __m128 StridedPointPN(const TransformColumns& m, const unsigned char* v)
{
    return FusedMultiplyAdd4(m.o2, SplatOperand(v + 8), FusedMultiplyAdd4(m.o1, SplatOperand(v + 4), FusedMultiplyAdd4(m.o0, SplatOperand(v), m.f.c3)));
}

// --- blend matrices -----------------------------------------------------------

KERNEL_INLINE Columns BlendMatrix(const Matrix4x4f* bones, const BoneInfluence1& inf)
{
    return LoadColumns(bones[inf.boneIndex].m_Data);
}

// acc + w * b per column, fused.
KERNEL_INLINE Columns AddWeighted(const Columns& acc, float weight, const Columns& b)
{
    const FmaOperand w = SplatFmaOperand(weight);
    return {FusedMultiplyAdd4(w, MakeFmaOperand(b.c0), acc.c0), FusedMultiplyAdd4(w, MakeFmaOperand(b.c1), acc.c1),
            FusedMultiplyAdd4(w, MakeFmaOperand(b.c2), acc.c2), FusedMultiplyAdd4(w, MakeFmaOperand(b.c3), acc.c3)};
}

KERNEL_INLINE Columns Weighted(float weight, const Columns& b)
{
    const __m128 w = _mm_set1_ps(weight);
    return {_mm_mul_ps(w, b.c0), _mm_mul_ps(w, b.c1), _mm_mul_ps(w, b.c2), _mm_mul_ps(w, b.c3)};
}

#if defined(__AVX__) && defined(__FMA__)
// Eight lanes blend two columns at once; each element takes the same
// multiply and fused adds, in the same order, as the four-lane form.
template<int Bones>
KERNEL_INLINE Columns BlendMatrixWide(const Matrix4x4f* bones, const float* weight, const int* boneIndex)
{
    // lo holds columns 0 and 1 and hi holds columns 2 and 3, so the first bone's plain product
    // covers floats 0 to 7 and 8 to 15 of its matrix.
    const float* b = bones[boneIndex[0]].m_Data;
    __m256 w = _mm256_set1_ps(weight[0]);
    __m256 lo = _mm256_mul_ps(w, _mm256_loadu_ps(b));
    __m256 hi = _mm256_mul_ps(w, _mm256_loadu_ps(b + 8));
    // Bones are added in influence order. Each fused step rounds the running sum, so another order
    // could give different low bits from the four-lane blend.
    for (int k = 1; k < Bones; ++k)
    {
        b = bones[boneIndex[k]].m_Data;
        w = _mm256_set1_ps(weight[k]);
        lo = _mm256_fmadd_ps(w, _mm256_loadu_ps(b), lo);
        hi = _mm256_fmadd_ps(w, _mm256_loadu_ps(b + 8), hi);
    }
    return {_mm256_castps256_ps128(lo), _mm256_extractf128_ps(lo, 1), _mm256_castps256_ps128(hi), _mm256_extractf128_ps(hi, 1)};
}

KERNEL_INLINE Columns BlendMatrix(const Matrix4x4f* bones, const BoneInfluence2& inf)
{
    // The weights are used as given, not normalised: entries 4 and 8 with weights 0.75 and 0.25
    // blend to 0.75 * 4 + 0.25 * 8 = 5.
    return BlendMatrixWide<2>(bones, inf.weight, inf.boneIndex);
}

KERNEL_INLINE Columns BlendMatrix(const Matrix4x4f* bones, const BoneInfluence4& inf)
{
    // All four matrices are read even where a weight is 0, so unused slots still need an index
    // that is valid in bones.
    return BlendMatrixWide<4>(bones, inf.weight, inf.boneIndex);
}
#else
KERNEL_INLINE Columns BlendMatrix(const Matrix4x4f* bones, const BoneInfluence2& inf)
{
    const Columns m = Weighted(inf.weight[0], LoadColumns(bones[inf.boneIndex[0]].m_Data));
    return AddWeighted(m, inf.weight[1], LoadColumns(bones[inf.boneIndex[1]].m_Data));
}

KERNEL_INLINE Columns BlendMatrix(const Matrix4x4f* bones, const BoneInfluence4& inf)
{
    Columns m = Weighted(inf.weight[0], LoadColumns(bones[inf.boneIndex[0]].m_Data));
    for (int k = 1; k < 4; ++k)
        m = AddWeighted(m, inf.weight[k], LoadColumns(bones[inf.boneIndex[k]].m_Data));
    return m;
}
#endif

// --- skinning -------------------------------------------------------------------

// Channels: 1 P, 2 PN, 3 PNT.
constexpr size_t ChannelBytes(int channels) { return channels == 1 ? 12 : channels == 2 ? 24 : 40; }

// Transforms one packed vertex, reading all source fields before the first store. With one or two
// channels, a vertex that is not last also writes four bytes into the next destination vertex, so
// those layouts need a destination that does not overlap the source.
template<int Channels, bool Last>
KERNEL_INLINE void SkinVertex(const Columns& blended, const unsigned char* s, unsigned char* d)
{
    const TransformColumns m = Prepare(blended);
    const __m128 p = SkinPoint(m, s);
    if constexpr (Channels == 1)
    {
        Store3<Last>(d, p);
    }
    else
    {
        const __m128 n = SkinDirection(m, s + 12);
        if constexpr (Channels == 2)
        {
            Store3<false>(d, p);
            Store3<Last>(d + 12, n);
        }
        else
        {
            const __m128 t = SkinDirection(m, s + 24);
            const float tw = LoadFloat(s + 36);
            // Stores must go in ascending order: the position's covers bytes 0 to 15, and the
            // normal's then replaces 12 to 15. The tangent fills all 16 of its bytes, so even the
            // last vertex ends exactly at byte 40.
            Store3<false>(d, p);
            Store3<false>(d + 12, n);
            Store4(d + 24, WithW(t, tw));
        }
    }
}

// Skins tightly packed vertices, with one influence entry per vertex. The count comes from the
// byte distance and rounds down: 60 bytes of 24-byte vertices make 2, and the remaining 12 bytes
// are ignored.
template<int Channels, class Influence>
void Skin(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const Influence* influences, float* dst)
{
    // Must come before the subtraction below, since a reversed range would turn into a huge count
    // when cast to size_t.
    if (srcBegin >= srcEnd)
        return;
    constexpr size_t kBytes = ChannelBytes(Channels);
    const size_t count = static_cast<size_t>(reinterpret_cast<const unsigned char*>(srcEnd) - reinterpret_cast<const unsigned char*>(srcBegin)) / kBytes;
    if (count == 0)
        return;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(srcBegin);
    unsigned char* d = reinterpret_cast<unsigned char*>(dst);
    // Stops one vertex early. For positions alone, vertex 0 writes bytes 0 to 15 and vertex 1 then
    // rewrites 12 to 15; the last vertex has no successor to do that.
    for (size_t i = 0; i + 1 < count; ++i, s += kBytes, d += kBytes)
        SkinVertex<Channels, false>(BlendMatrix(bones, influences[i]), s, d);
    SkinVertex<Channels, true>(BlendMatrix(bones, influences[count - 1]), s, d);
}

// --- strided transform -------------------------------------------------------

template<int Channels, int ExtraWords, bool Last>
KERNEL_INLINE void StridedVertex(const TransformColumns& m, const unsigned char* s, const unsigned char* e, unsigned char* d)
{
    constexpr size_t kBytes = ChannelBytes(Channels);
    // A wide store of the last channel may spill into the extra bytes, which
    // are written after it.
    constexpr bool kLastChannelNarrow = Last && ExtraWords == 0;
    if constexpr (Channels == 1)
    {
        Store3<kLastChannelNarrow>(d, StridedPointP(m, s));
    }
    else
    {
        const __m128 p = StridedPointPN(m, s);
        const __m128 n = SkinDirection(m, s + 12);
        if constexpr (Channels == 2)
        {
            Store3<false>(d, p);
            Store3<kLastChannelNarrow>(d + 12, n);
        }
        else
        {
            const __m128 t = SkinDirection(m, s + 24);
            const float tw = LoadFloat(s + 36);
            Store3<false>(d, p);
            Store3<false>(d + 12, n);
            Store4(d + 24, WithW(t, tw));
        }
    }
    // For two channels and one extra word, the normal's wide store covers bytes 12 to 27 and this
    // copy then fills 24 to 27. Done earlier, the copy would be overwritten. With no extra words e
    // is never read.
    if constexpr (ExtraWords > 0)
        std::memcpy(d + kBytes, e, 4 * ExtraWords);
}

// Transforms interleaved vertices and packs them without gaps. Source and extra words both advance
// by srcStride bytes, so extraSrc points at the first vertex's extra words in a stream of the same
// stride.
template<int Channels, int ExtraWords>
void StridedTransform(const void* srcBegin, const void* srcEnd, const void* extraSrc, const Matrix4x4f& matrix, void* dst, int srcStride)
{
    const unsigned char* s = static_cast<const unsigned char*>(srcBegin);
    const unsigned char* end = static_cast<const unsigned char*>(srcEnd);
    // A zero stride would divide by zero below, and a negative one would become a huge unsigned
    // divisor.
    if (srcStride <= 0 || s >= end)
        return;
    const size_t count = static_cast<size_t>(end - s) / static_cast<size_t>(srcStride);
    if (count == 0)
        return;
    // Two channels with three extra words give 24 + 12 = 36 bytes per output vertex.
    constexpr size_t kDstStride = ChannelBytes(Channels) + 4 * ExtraWords;
    const TransformColumns m = Prepare(LoadColumns(matrix.m_Data));
    const unsigned char* e = static_cast<const unsigned char*>(extraSrc);
    unsigned char* d = static_cast<unsigned char*>(dst);
    for (size_t i = 0; i + 1 < count; ++i, s += srcStride, e += srcStride, d += kDstStride)
        StridedVertex<Channels, ExtraWords, false>(m, s, e, d);
    StridedVertex<Channels, ExtraWords, true>(m, s, e, d);
}

// --- sprites --------------------------------------------------------------------

constexpr size_t kSpriteSourceBytes = 20;

// Writes position, optional normal and tangent, colour, then the 8 bytes that follow the source
// position. The order matters, as each three-float store spills four bytes that the next field
// overwrites.
template<int Channels>
KERNEL_INLINE void SpriteVertex(const TransformColumns& m, __m128 normal, __m128 tangent, uint32_t color, const unsigned char* s, unsigned char* d)
{
    const __m128 p = StridedPointP(m, s);
    Store3<false>(d, p);
    size_t off = 12;
    if constexpr (Channels >= 2)
    {
        Store3<false>(d + off, normal);
        off += 12;
    }
    if constexpr (Channels == 3)
    {
        Store4(d + off, tangent);
        off += 16;
    }
    std::memcpy(d + off, &color, 4);
    std::memcpy(d + off + 4, s + 12, 8);
}

template<int Channels>
void TransformSprite(const void* srcBegin, const void* srcEnd, const Matrix4x4f& matrix, void* dst, uint32_t color)
{
    const unsigned char* s = static_cast<const unsigned char*>(srcBegin);
    const unsigned char* end = static_cast<const unsigned char*>(srcEnd);
    if (s >= end)
        return;
    const size_t count = static_cast<size_t>(end - s) / kSpriteSourceBytes;
    if (count == 0)
        return;
    // The extra 12 bytes are the 4-byte colour and the 8 copied bytes, so the strides are 24, 36
    // and 52.
    constexpr size_t kDstStride = ChannelBytes(Channels) + 12;
    const TransformColumns m = Prepare(LoadColumns(matrix.m_Data));
    // A sign flip, not 0 - c: a zero entry becomes -0 as -1 * c would give.
    const __m128 normal = _mm_xor_ps(m.f.c2, _mm_set1_ps(-0.0f));
    // Normal and tangent depend on the matrix alone, so they are computed once for all vertices.
    // Neither is renormalised, so a scaled matrix yields scaled vectors.
    const __m128 tangent = WithW(m.f.c0, -1.0f);
    unsigned char* d = static_cast<unsigned char*>(dst);
    // The position is always followed by further fields, so every store can
    // be wide: the last field is the 8-byte texture coordinate copy.
    for (size_t i = 0; i < count; ++i, s += kSpriteSourceBytes, d += kDstStride)
        SpriteVertex<Channels>(m, normal, tangent, color, s, d);
}

// --- matrices -------------------------------------------------------------------

struct ProductColumns
{
    __m128 c0;
    FmaOperand o1, o2, o3;
};

// fma(a3, w, fma(a2, z, fma(a1, y, a0 * x))) for column (x, y, z, w) of b.
KERNEL_INLINE __m128 ColumnProduct(const ProductColumns& a, const float* bColumn)
{
    return FusedMultiplyAdd4(
        a.o3, SplatFmaOperand(bColumn[3]),
        FusedMultiplyAdd4(a.o2, SplatFmaOperand(bColumn[2]),
                          FusedMultiplyAdd4(a.o1, SplatFmaOperand(bColumn[1]), _mm_mul_ps(a.c0, _mm_set1_ps(bColumn[0])))));
}

// Computes a * b, so a vector transformed by the result meets b first and a second. Column i of
// the result needs only column i of b, and a's operands are prepared once for all four.
KERNEL_INLINE void Product(const Columns& ac, const float* b, float* out)
{
    const ProductColumns a = {ac.c0, MakeFmaOperand(ac.c1), MakeFmaOperand(ac.c2), MakeFmaOperand(ac.c3)};
    // Every input is read before the first store, so out may alias a or b.
    const __m128 r0 = ColumnProduct(a, b);
    const __m128 r1 = ColumnProduct(a, b + 4);
    const __m128 r2 = ColumnProduct(a, b + 8);
    const __m128 r3 = ColumnProduct(a, b + 12);
    _mm_storeu_ps(out, r0);
    _mm_storeu_ps(out + 4, r1);
    _mm_storeu_ps(out + 8, r2);
    _mm_storeu_ps(out + 12, r3);
}
}

// The channel count is given here; the influence type is deduced from the pointer and in turn
// selects the BlendMatrix overload.
void SkinPosition1Bone(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const BoneInfluence1* influences, float* dst)
{
    Skin<1>(bones, srcBegin, srcEnd, influences, dst);
}
void SkinPositionNormal1Bone(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const BoneInfluence1* influences, float* dst)
{
    Skin<2>(bones, srcBegin, srcEnd, influences, dst);
}
void SkinPositionNormalTangent1Bone(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const BoneInfluence1* influences, float* dst)
{
    Skin<3>(bones, srcBegin, srcEnd, influences, dst);
}
void SkinPosition2Bones(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const BoneInfluence2* influences, float* dst)
{
    Skin<1>(bones, srcBegin, srcEnd, influences, dst);
}
void SkinPositionNormal2Bones(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const BoneInfluence2* influences, float* dst)
{
    Skin<2>(bones, srcBegin, srcEnd, influences, dst);
}
void SkinPositionNormalTangent2Bones(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const BoneInfluence2* influences, float* dst)
{
    Skin<3>(bones, srcBegin, srcEnd, influences, dst);
}
void SkinPosition4Bones(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const BoneInfluence4* influences, float* dst)
{
    Skin<1>(bones, srcBegin, srcEnd, influences, dst);
}
void SkinPositionNormal4Bones(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const BoneInfluence4* influences, float* dst)
{
    Skin<2>(bones, srcBegin, srcEnd, influences, dst);
}
void SkinPositionNormalTangent4Bones(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const BoneInfluence4* influences, float* dst)
{
    Skin<3>(bones, srcBegin, srcEnd, influences, dst);
}

#define STRIDED_ROW(ch) \
    {StridedTransform<ch, 0>, StridedTransform<ch, 1>, StridedTransform<ch, 2>, StridedTransform<ch, 3>, StridedTransform<ch, 4>, StridedTransform<ch, 5>}
// Indexed by channel count minus one, then by extra words: [1][3] handles position and normal with
// three extra words. Store widths and copy sizes are thus settled at compile time.
const StridedTransformFunc StridedTransformTable[3][6] = {STRIDED_ROW(1), STRIDED_ROW(2), STRIDED_ROW(3)};
#undef STRIDED_ROW

void TransformSpriteVertices(const void* srcBegin, const void* srcEnd, const Matrix4x4f& matrix, void* dst, uint32_t color)
{
    TransformSprite<1>(srcBegin, srcEnd, matrix, dst, color);
}
void TransformSpriteVerticesWithNormal(const void* srcBegin, const void* srcEnd, const Matrix4x4f& matrix, void* dst, uint32_t color)
{
    TransformSprite<2>(srcBegin, srcEnd, matrix, dst, color);
}
void TransformSpriteVerticesWithNormalTangent(const void* srcBegin, const void* srcEnd, const Matrix4x4f& matrix, void* dst, uint32_t color)
{
    TransformSprite<3>(srcBegin, srcEnd, matrix, dst, color);
}

void CopyMatrix4x4(const float* source, float* destination)
{
    // All 16 floats are in registers before the first store, so the two pointers may overlap.
    const Columns m = LoadColumns(source);
    _mm_storeu_ps(destination, m.c0);
    _mm_storeu_ps(destination + 4, m.c1);
    _mm_storeu_ps(destination + 8, m.c2);
    _mm_storeu_ps(destination + 12, m.c3);
}

void TransposeMatrix4x4(const float* source, float* destination)
{
    Columns m = LoadColumns(source);
    // Swaps rows and columns within the registers, so the float at index 1 ends up at index 4. As
    // all loads come first, source and destination may be the same matrix.
    _MM_TRANSPOSE4_PS(m.c0, m.c1, m.c2, m.c3);
    _mm_storeu_ps(destination, m.c0);
    _mm_storeu_ps(destination + 4, m.c1);
    _mm_storeu_ps(destination + 8, m.c2);
    _mm_storeu_ps(destination + 12, m.c3);
}

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    Product(LoadColumns(a->m_Data), b->m_Data, out->m_Data);
}

// out may be the same array as a or b, but not a shifted overlap: with out equal to a + 1, result
// 0 would overwrite a[1] before it is read. A count of zero or less does nothing.
void MultiplyMatrixArrays4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
        Product(LoadColumns(a[i].m_Data), b[i].m_Data, out[i].m_Data);
}

// Computes out[i] = (m * a[i]) * b[i]. The grouping is part of the result, because products
// rounded in another order can differ.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* m, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    const Columns base = LoadColumns(m->m_Data);
    for (int i = 0; i < count; ++i)
    {
        alignas(16) float t[16];
        Product(base, a[i].m_Data, t);
        Product(LoadColumns(t), b[i].m_Data, out[i].m_Data);
    }
}
}  // namespace ZERUZ_KERNEL_NAMESPACE

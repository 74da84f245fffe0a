/*
 * Transforms interleaved vertices by a matrix and writes them out packed, through the vector
 * routines or through scalar loops that keep the same rounding order. TransformVertices picks the
 * route: flags, strides and extra bytes must fit what a sprite or positions-only routine handles,
 * otherwise TransformVerticesGeneric runs. The generic path prepares its matrices and constant
 * attributes once per call, then enters one of eight loop instantiations, so the source channels
 * are not tested per vertex. TransformVerticesOutputStride adds up the sizes those loops write, so
 * a new output attribute has to be added to both.
 */
#include "Runtime/Graphics/Mesh/TransformVertices.h"

#include <cmath>
#include <cstring>

#include "Runtime/Math/VectorMathKernels.h"

// Built with floating-point contraction off (see the folder's CMakeLists):
// every sum below rounds exactly where the vector routines round, so the
// two give the same bytes.

namespace
{
constexpr uint64_t kTvGeneratedBits =
    kTransformVerticesGenerateNormal | kTransformVerticesColor | kTransformVerticesZeroTexCoord | kTransformVerticesGenerateTangent;

// The matrices one call prepares: P for positions (mirrors applied), N for
// normals, T (M's own 3x3) for tangents, and the constant generated
// attributes.
struct TvMatrices
{
    // Column-major, four floats per column: p[0..2] is the X column and p[12..14] the translation.
    // The 3x3 arrays below are packed at three floats per column.
    float p[16];
    float n[9];
    float t[9];
    float generatedNormal[3];
    float generatedTangent[4];
};

TvMatrices TvPrepare(const Matrix4x4f& m, uint64_t flags)
{
    TvMatrices r;
    std::memcpy(r.p, m.m_Data, sizeof(r.p));
    // Negating a whole column equals negating the source x or y before the transform. Only p is
    // changed; n and t are taken from the unmirrored matrix.
    for (int i = 0; i < 4; ++i)
    {
        if ((flags & kTransformVerticesMirrorX) != 0)
            r.p[i] = -r.p[i];
        if ((flags & kTransformVerticesMirrorY) != 0)
            r.p[4 + i] = -r.p[4 + i];
    }
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.t[c * 3 + row] = m.m_Data[c * 4 + row];
    std::memcpy(r.n, r.t, sizeof(r.n));
    if ((flags & kTransformVerticesInverseTranspose) != 0)
    {
        // A singular 3x3 has no inverse: the engine's inverse is all zeros then.
        Matrix4x4f inverse;
        Matrix4x4f::Invert3DAffine(m, inverse);
        // Reading [row * 4 + c] into [c * 3 + row] swaps the indices, which transposes the
        // inverse. For a scale of (2, 1, 1) the normal's x is multiplied by 0.5, which keeps it
        // perpendicular to the stretched surface.
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row)
                r.n[c * 3 + row] = inverse.m_Data[row * 4 + c];
    }
    const bool negate = (flags & kTransformVerticesNegateGenerated) != 0;
    for (int k = 0; k < 3; ++k)
    {
        // The third column is the image of (0, 0, 1), so the generated normal is the object's +Z
        // or, when negated, its -Z. It comes from n and so follows the inverse transpose; the
        // tangent is the first column of t, the image of +X.
        r.generatedNormal[k] = negate ? -r.n[6 + k] : r.n[6 + k];
        r.generatedTangent[k] = r.t[k];
    }
    r.generatedTangent[3] = negate ? -1.0f : 1.0f;
    return r;
}

inline float TvLoad(const uint8_t* p)
{
    float f;
    // memcpy allows any byte address; a cast to float pointer would demand 4-byte alignment, which
    // an arbitrary stride does not give.
    std::memcpy(&f, p, sizeof(f));
    return f;
}

// (fma(c0, x, c3) + c1 * y) + c2 * z, the vector routines' position order.
inline uint8_t* TvPosition(const float* p, const uint8_t* s, uint8_t* d)
{
    const float x = TvLoad(s), y = TvLoad(s + 4), z = TvLoad(s + 8);
    float out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = (std::fma(p[r], x, p[12 + r]) + p[4 + r] * y) + p[8 + r] * z;
    std::memcpy(d, out, sizeof(out));
    return d + sizeof(out);
}

// fma(c2, z, fma(c1, y, c0 * x)) over a packed 3x3.
inline void TvDirection(const float* m, const uint8_t* s, float* out)
{
    const float x = TvLoad(s), y = TvLoad(s + 4), z = TvLoad(s + 8);
    // No translation is added and the result is not renormalized: a unit normal through a plain
    // matrix of scale 2 comes out with length 2.
    for (int r = 0; r < 3; ++r)
        out[r] = std::fma(m[6 + r], z, std::fma(m[3 + r], y, m[r] * x));
}

// One of the eight loops: Generated says whether any generated attribute is
// written, HasNormal and HasTangent which source channels are transformed.
template<bool Generated, bool HasNormal, bool HasTangent>
void TvLoop(uint8_t* d, const TvMatrices& m, uint32_t count, const uint8_t* s, uint32_t stride, const uint8_t* e, uint32_t extraStride,
            uint32_t extraWords, uint64_t flags)
{
    // The offset describes the source vertex, independent of HasNormal: a source that carries a
    // normal nobody asked for still has its tangent at 24.
    const uint32_t tangentOffset = (flags & kTransformVerticesTangentAfterNormal) != 0 ? 24u : 12u;
    // A source channel wins over a generated one, so a vertex gets at most one normal and one
    // tangent even when both flags are set.
    const bool genNormal = Generated && !HasNormal && (flags & kTransformVerticesGenerateNormal) != 0;
    const bool genTangent = Generated && !HasTangent && (flags & kTransformVerticesGenerateTangent) != 0;
    const bool color = Generated && (flags & kTransformVerticesColor) != 0;
    const bool zeros = Generated && (flags & kTransformVerticesZeroTexCoord) != 0;
    const uint32_t colorBytes = uint32_t(flags >> 32);
    // Only the sources advance by a stride. The destination moves by what each part writes, so
    // optional parts leave no gaps and the order of the blocks below is the output layout.
    for (uint32_t v = 0; v < count; ++v, s += stride, e += extraStride)
    {
        d = TvPosition(m.p, s, d);
        if constexpr (HasNormal)
        {
            float n[3];
            TvDirection(m.n, s + 12, n);
            std::memcpy(d, n, sizeof(n));
            d += sizeof(n);
        }
        else if (genNormal)
        {
            std::memcpy(d, m.generatedNormal, 12);
            d += 12;
        }
        if constexpr (HasTangent)
        {
            float t[4];
            TvDirection(m.t, s + tangentOffset, t);
            // The tangent's w is a sign, not a direction, so its four bytes are copied past the
            // matrix unchanged.
            std::memcpy(&t[3], s + tangentOffset + 12, 4);
            std::memcpy(d, t, sizeof(t));
            d += sizeof(t);
        }
        else if (genTangent)
        {
            std::memcpy(d, m.generatedTangent, 16);
            d += 16;
        }
        if (color)
        {
            std::memcpy(d, &colorBytes, 4);
            d += 4;
        }
        for (uint32_t w = 0; w < extraWords; ++w, d += 4)
            std::memcpy(d, e + 4 * w, 4);
        if (zeros)
        {
            std::memset(d, 0, 8);
            d += 8;
        }
    }
}

template<bool Generated>
void TvDispatch(uint8_t* d, const TvMatrices& m, uint32_t count, const uint8_t* s, uint32_t stride, const uint8_t* e, uint32_t extraStride,
                uint32_t extraWords, uint64_t flags)
{
    // Turns the run-time channel flags into template arguments, once per call.
    const bool n = (flags & kTransformVerticesNormal) != 0, t = (flags & kTransformVerticesTangent) != 0;
    if (n && t)
        TvLoop<Generated, true, true>(d, m, count, s, stride, e, extraStride, extraWords, flags);
    else if (n)
        TvLoop<Generated, true, false>(d, m, count, s, stride, e, extraStride, extraWords, flags);
    else if (t)
        TvLoop<Generated, false, true>(d, m, count, s, stride, e, extraStride, extraWords, flags);
    else
        TvLoop<Generated, false, false>(d, m, count, s, stride, e, extraStride, extraWords, flags);
}

// Where the extra bytes start when the caller gives no separate address.
uint32_t TvSourceChannelBytes(uint64_t flags)
{
    uint32_t bytes = 12;
    if ((flags & kTransformVerticesNormal) != 0)
        bytes += 12;
    // Assigns instead of adding, because the tangent's own offset already accounts for a normal:
    // 24 + 16 = 40 with one before it, 12 + 16 = 28 without.
    if ((flags & kTransformVerticesTangent) != 0)
        bytes = ((flags & kTransformVerticesTangentAfterNormal) != 0 ? 24u : 12u) + 16u;
    return bytes;
}
}

uint32_t TransformVerticesOutputStride(uint64_t flags, uint32_t extraBytes)
{
    // Extra bytes are rounded down to whole words, as the loops copy them: 10 bytes count as 8.
    // Position, normal, colour and 8 extra bytes give 12 + 12 + 4 + 8 = 36.
    uint32_t stride = 12 + extraBytes / 4 * 4;
    const bool n = (flags & kTransformVerticesNormal) != 0, t = (flags & kTransformVerticesTangent) != 0;
    if (n || (flags & kTransformVerticesGenerateNormal) != 0)
        stride += 12;
    if (t || (flags & kTransformVerticesGenerateTangent) != 0)
        stride += 16;
    if ((flags & kTransformVerticesColor) != 0)
        stride += 4;
    if ((flags & kTransformVerticesZeroTexCoord) != 0)
        stride += 8;
    return stride;
}

void TransformVerticesGeneric(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source, uint32_t sourceStride,
                              const void* extraSource, uint32_t extraStride, uint32_t extraBytes, uint64_t flags)
{
    if (vertexCount == 0)
        return;
    const TvMatrices m = TvPrepare(matrix, flags);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    const uint8_t* e = static_cast<const uint8_t*>(extraSource);
    // The extra bytes then sit inside the source vertex, so they must advance with it and the
    // caller's extraStride is ignored.
    if (e == nullptr)
    {
        e = s + TvSourceChannelBytes(flags);
        extraStride = sourceStride;
    }
    uint8_t* d = static_cast<uint8_t*>(destination);
    if ((flags & kTvGeneratedBits) != 0)
        TvDispatch<true>(d, m, vertexCount, s, sourceStride, e, extraStride, extraBytes / 4, flags);
    else
        TvDispatch<false>(d, m, vertexCount, s, sourceStride, e, extraStride, extraBytes / 4, flags);
}

void TransformVertices(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source, uint32_t sourceStride,
                       const void* extraSource, uint32_t extraStride, uint32_t extraBytes, uint64_t flags)
{
    if (vertexCount == 0)
        return;
    const uint8_t* s = static_cast<const uint8_t*>(source);
    const uint8_t* sourceEnd = s + size_t(vertexCount) * sourceStride;
    // Drops the colour in the upper half, so the test for no flags below looks at flags alone.
    const uint32_t low = uint32_t(flags);
    const bool sourceChannels = (low & (kTransformVerticesNormal | kTransformVerticesTangent)) != 0;

    // Sprites: position and 8 bytes of texture coordinate, stride 20.  The
    // routine reads those 8 bytes straight after the position, derives the
    // generated normal from the position matrix's third column (which the
    // mirrors leave alone) and the tangent from its first (which mirror X
    // negates), and appends no zero bytes.
    const bool spriteExtra = extraSource == nullptr || (extraSource == s + 12 && extraStride == sourceStride);
    const bool genNormal = (low & kTransformVerticesGenerateNormal) != 0, genTangent = (low & kTransformVerticesGenerateTangent) != 0;
    // An extraBytes of 8 to 11 means two copied words in the generic loop, the same 8 bytes the
    // sprite routine handles. A tangent without a normal is excluded because no sprite routine is
    // chosen for that pair; it goes to the generic loops.
    if ((low & kTransformVerticesNegateGenerated) != 0 && !sourceChannels && sourceStride == 20 && extraBytes >= 8 && extraBytes < 12 &&
        spriteExtra && (low & kTransformVerticesColor) != 0 && !(genTangent && !genNormal) &&
        (low & (kTransformVerticesZeroTexCoord | kTransformVerticesInverseTranspose)) == 0 &&
        !(genTangent && (low & kTransformVerticesMirrorX) != 0))
    {
        // The sprite routines get no mirror flags, so the mirrors are folded into a copy of the
        // matrix, the same way TvPrepare does it.
        Matrix4x4f p = matrix;
        for (int i = 0; i < 4; ++i)
        {
            if ((low & kTransformVerticesMirrorX) != 0)
                p.m_Data[i] = -p.m_Data[i];
            if ((low & kTransformVerticesMirrorY) != 0)
                p.m_Data[4 + i] = -p.m_Data[4 + i];
        }
        const uint32_t color = uint32_t(flags >> 32);
        if (genTangent)
            TransformSpriteVerticesWithNormalTangent(s, sourceEnd, p, destination, color);
        else if (genNormal)
            TransformSpriteVerticesWithNormal(s, sourceEnd, p, destination, color);
        else
            TransformSpriteVertices(s, sourceEnd, p, destination, color);
        return;
    }

    // Positions only, the extra bytes advancing with the source.
    if (low == 0 && extraBytes < 24 && sourceStride > 0 && (extraSource == nullptr || extraStride == sourceStride))
    {
        const void* extra = extraSource != nullptr ? extraSource : s + 12;
        // The condition limits extraBytes / 4 to 0 through 5 as the table's column. A stride of 0
        // is kept out because sourceEnd would equal s and no longer express the vertex count; the
        // generic loop counts vertices instead.
        StridedTransformTable[0][extraBytes / 4](s, sourceEnd, extra, matrix, destination, int(sourceStride));
        return;
    }

    TransformVerticesGeneric(destination, matrix, vertexCount, source, sourceStride, extraSource, extraStride, extraBytes, flags);
}

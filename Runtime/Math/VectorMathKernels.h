// Vector-math kernels for the hottest vertex and matrix loops: CPU skinning,
// strided vertex-stream transforms, sprite vertices and 4x4 matrix products.
//
// Every kernel evaluates its sums in a fixed order of rounding steps; fma(a,
// b, s) below is one fused multiply-add rounded once:
//   skinning:      blend   M = fma(w3, B3, fma(w2, B2, fma(w1, B1, w0 * B0)))
//                  point   fma(c2, z, fma(c1, y, c0 * x)) + c3
//                  dir     fma(c2, z, fma(c1, y, c0 * x))
//   strided P:     (fma(c0, x, c3) + c1 * y) + c2 * z
//   strided PN(T): fma(c2, z, fma(c1, y, fma(c0, x, c3))); directions as skinning
//   sprites:       positions as strided P
//   matrix product column j: fma(a3, b3j, fma(a2, b2j, fma(a1, b1j, a0 * b0j)))
// Results of different families may differ in the last bit.
//
// Each kernel is compiled twice, with the processor's fused multiply-add and
// with its emulation through doubles (the same results bit for bit); the
// hardware copy runs where the processor reports FMA.
//
// Vertex kernels take [begin, end) ranges holding whole vertices; an empty
// range (or a matrix count below 1) does nothing and a trailing partial vertex
// is ignored.  Nothing is written past the last destination byte.  Source and
// destination must not overlap.  Bone indices are not range-checked here: the
// caller validates them against its bone array.
#pragma once
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

struct BoneInfluence1
{
    int32_t boneIndex;
};
struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};
struct BoneInfluence4
{
    float weight[4];
    int32_t boneIndex[4];
};
static_assert(sizeof(BoneInfluence1) == 4 && sizeof(BoneInfluence2) == 16 && sizeof(BoneInfluence4) == 32, "influence records are packed");

// Layouts: P = position (3 floats), PN = position, normal (6 floats),
// PNT = position, normal, tangent xyzw (10 floats); destination as source.
void SkinPosition1Bone(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const BoneInfluence1* influences, float* dst);
void SkinPositionNormal1Bone(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const BoneInfluence1* influences, float* dst);
void SkinPositionNormalTangent1Bone(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const BoneInfluence1* influences, float* dst);
void SkinPosition2Bones(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const BoneInfluence2* influences, float* dst);
void SkinPositionNormal2Bones(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const BoneInfluence2* influences, float* dst);
void SkinPositionNormalTangent2Bones(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const BoneInfluence2* influences, float* dst);
void SkinPosition4Bones(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const BoneInfluence4* influences, float* dst);
void SkinPositionNormal4Bones(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const BoneInfluence4* influences, float* dst);
void SkinPositionNormalTangent4Bones(const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const BoneInfluence4* influences, float* dst);

// Strided transform: source channels at the source pointer (position, normal
// at byte 12, tangent at byte 24), 4 * column extra bytes at the extra-source
// pointer, both advancing by the stride; the destination is packed.
typedef void (*StridedTransformFunc)(const void* srcBegin, const void* srcEnd, const void* extraSrc, const Matrix4x4f& matrix, void* dst, int srcStride);
// Row: 0 P, 1 PN, 2 PNT.  Column k: 4 * k extra bytes (0 to 20).
extern const StridedTransformFunc StridedTransformTable[3][6];

// Sprite source vertex: position (3 floats), texture coordinate (2 floats).
// Destination: position, [normal], [tangent], colour (32 bits), texture coordinate.
void TransformSpriteVertices(const void* srcBegin, const void* srcEnd, const Matrix4x4f& matrix, void* dst, uint32_t color);
void TransformSpriteVerticesWithNormal(const void* srcBegin, const void* srcEnd, const Matrix4x4f& matrix, void* dst, uint32_t color);
void TransformSpriteVerticesWithNormalTangent(const void* srcBegin, const void* srcEnd, const Matrix4x4f& matrix, void* dst, uint32_t color);

void CopyMatrix4x4(const float* source, float* destination);
// In place allowed.
void TransposeMatrix4x4(const float* source, float* destination);
// out = a * b; out may be a or b.
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = a[i] * b[i]
void MultiplyMatrixArrays4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
// out[i] = (m * a[i]) * b[i]; out may be the same array as a.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* m, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
// The same under the name the skinning code uses: out[i] = base * a[i] * b[i].
inline void MultiplyMatrixArrayWithBase(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    MultiplyMatrixArrayWithBase4x4(&base, a, b, out, count);
}

// Which copy of the kernels runs: chosen from the processor (the default),
// or forced, so tests check both against the same references.  Forcing the
// hardware copy on a processor without FMA fails and changes nothing.
enum VectorKernelPath
{
    kVectorKernelPathAuto = 0,
    kVectorKernelPathEmulatedFma = 1,
    kVectorKernelPathHardwareFma = 2,
};
bool SetVectorKernelPath(VectorKernelPath path);
bool VectorKernelsUseHardwareFma();

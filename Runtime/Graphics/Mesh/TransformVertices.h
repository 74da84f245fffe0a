// Batching's CPU vertex transform: one object's interleaved vertices are
// transformed by its object-to-world matrix and written, packed, into the
// batch's shared vertex memory.
//
// Source vertex: position (3 floats) at 0, normal (3 floats) at 12, tangent
// (4 floats) at 24 after a normal or at 12 without one.  The remaining
// attribute bytes are read from a second address with its own stride and
// copied as 32-bit words; a null extra source means they follow the
// position, normal and tangent in the source vertex itself.
//
// Output vertex, only the parts that apply: position, normal, tangent,
// colour (4 bytes), the extra bytes, 8 zero bytes.
#pragma once
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

enum TransformVerticesFlags : uint64_t
{
    kTransformVerticesNormal = 0x1,              // source normals, transformed
    kTransformVerticesTangent = 0x2,             // source tangents, transformed
    kTransformVerticesTangentAfterNormal = 0x4,  // source tangent at 24
    kTransformVerticesGenerateNormal = 0x8,
    kTransformVerticesColor = 0x10,  // the upper 32 bits, as 4 bytes
    kTransformVerticesZeroTexCoord = 0x20,
    kTransformVerticesGenerateTangent = 0x40,
    kTransformVerticesInverseTranspose = 0x80,  // normals by the inverse transpose
    kTransformVerticesNegateGenerated = 0x100,  // generated normal and tangent w negated
    kTransformVerticesMirrorX = 0x200,
    kTransformVerticesMirrorY = 0x400,
};

constexpr uint64_t TransformVerticesColorFlags(uint32_t color)
{
    return (uint64_t(color) << 32) | kTransformVerticesColor;
}

// Bytes of one output vertex for these flags and extra byte count.
uint32_t TransformVerticesOutputStride(uint64_t flags, uint32_t extraBytes);

// Writes vertexCount output vertices to destination, which must not overlap
// either source.  Takes the vector routines where they give the same bytes.
void TransformVertices(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source, uint32_t sourceStride,
                       const void* extraSource, uint32_t extraStride, uint32_t extraBytes, uint64_t flags);
// The reference loops.
void TransformVerticesGeneric(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source, uint32_t sourceStride,
                              const void* extraSource, uint32_t extraStride, uint32_t extraBytes, uint64_t flags);

// Planes in groups of four, structure-of-arrays, so one SSE2 step tests a
// box against four planes.  A count that is not a multiple of four is padded
// by repeating the last plane, which changes no answer.  The scalar twins
// give the same answers and exist to check the vector forms.
#pragma once
#include "Runtime/Geometry/AABB.h"

struct alignas(16) OptimizedPlaneBlock
{
    float nx[4];
    float ny[4];
    float nz[4];
    float d[4];
};

// The padded count: the smallest multiple of four not below planeCount (0 for
// no planes).  out needs room for padded / 4 blocks.
int PrepareOptimizedPlanes(const Plane* planes, int planeCount, OptimizedPlaneBlock* out);

// False when any plane has n·c + d + |n|·e < 0.
bool IntersectAABBOptimizedPlanes(const AABB& box, const OptimizedPlaneBlock* blocks, int paddedCount);
// False when any plane has n·c + d < -radius.
bool IntersectSphereOptimizedPlanes(const Vector3f& center, float radius, const OptimizedPlaneBlock* blocks, int paddedCount);

bool IntersectAABBOptimizedPlanesScalar(const AABB& box, const OptimizedPlaneBlock* blocks, int paddedCount);
bool IntersectSphereOptimizedPlanesScalar(const Vector3f& center, float radius, const OptimizedPlaneBlock* blocks, int paddedCount);

/*
 * Tests boxes and spheres against sets of planes, four planes per step. PrepareOptimizedPlanes
 * must run first: it spreads the planes over blocks by lane and returns the padded count that the
 * tests take as paddedCount. The vector tests gather a mask of failed lanes over all blocks and
 * look at it once at the end, while the scalar twins walk the same blocks lane by lane and stop at
 * the first failing plane.
 */
#include "Runtime/Geometry/OptimizedPlanes.h"

#include <emmintrin.h>

#include <cmath>

int PrepareOptimizedPlanes(const Plane* planes, int planeCount, OptimizedPlaneBlock* out)
{
    if (planeCount <= 0)
        return 0;
    // Adding 3 and clearing the low two bits rounds up to a multiple of four: 5 becomes 8, and 8
    // stays 8.
    const int padded = (planeCount + 3) & ~3;
    for (int i = 0; i < padded; ++i)
    {
        // With 5 planes, i = 5, 6 and 7 all read plane 4, so the second block has no uninitialised
        // lane that could reject a volume by chance.
        const Plane& p = planes[i < planeCount ? i : planeCount - 1];
        OptimizedPlaneBlock& block = out[i >> 2];
        const int lane = i & 3;
        block.nx[lane] = p.normal.x;
        block.ny[lane] = p.normal.y;
        block.nz[lane] = p.normal.z;
        block.d[lane] = p.distance;
    }
    return padded;
}

// The sums run in the same order as the scalar twins, so both give the same
// bits (the library is built without contracted multiply-adds).
bool IntersectAABBOptimizedPlanes(const AABB& box, const OptimizedPlaneBlock* blocks, int paddedCount)
{
    const __m128 cx = _mm_set1_ps(box.center.x), cy = _mm_set1_ps(box.center.y), cz = _mm_set1_ps(box.center.z);
    const __m128 ex = _mm_set1_ps(box.extent.x), ey = _mm_set1_ps(box.extent.y), ez = _mm_set1_ps(box.extent.z);
    // Only the sign bit is set in -0.0f, so andnot with it clears the sign of each lane, which is
    // the absolute value.
    const __m128 signBits = _mm_set1_ps(-0.0f);
    const __m128 zero = _mm_setzero_ps();
    __m128 outside = zero;
    for (int i = 0; i < paddedCount; i += 4)
    {
        const OptimizedPlaneBlock& b = blocks[i >> 2];
        // These are aligned loads, so the blocks must sit on 16-byte boundaries; the struct's
        // alignas covers this unless the memory comes from an allocator that ignores it.
        const __m128 nx = _mm_load_ps(b.nx), ny = _mm_load_ps(b.ny), nz = _mm_load_ps(b.nz), d = _mm_load_ps(b.d);
        const __m128 dist = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)), _mm_mul_ps(nz, cz)), d);
        const __m128 radius = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_andnot_ps(signBits, nx), ex), _mm_mul_ps(_mm_andnot_ps(signBits, ny), ey)),
                                         _mm_mul_ps(_mm_andnot_ps(signBits, nz), ez));
        // The comparison is strict, so a box that just touches a plane still counts as inside. A
        // NaN sum compares false and rejects nothing, as in the scalar twin.
        outside = _mm_or_ps(outside, _mm_cmplt_ps(_mm_add_ps(dist, radius), zero));
    }
    return _mm_movemask_ps(outside) == 0;
}

bool IntersectSphereOptimizedPlanes(const Vector3f& center, float radius, const OptimizedPlaneBlock* blocks, int paddedCount)
{
    const __m128 cx = _mm_set1_ps(center.x), cy = _mm_set1_ps(center.y), cz = _mm_set1_ps(center.z);
    const __m128 negRadius = _mm_set1_ps(-radius);
    __m128 outside = _mm_setzero_ps();
    for (int i = 0; i < paddedCount; i += 4)
    {
        const OptimizedPlaneBlock& b = blocks[i >> 2];
        const __m128 nx = _mm_load_ps(b.nx), ny = _mm_load_ps(b.ny), nz = _mm_load_ps(b.nz), d = _mm_load_ps(b.d);
        const __m128 dist = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)), _mm_mul_ps(nz, cz)), d);
        outside = _mm_or_ps(outside, _mm_cmplt_ps(dist, negRadius));
    }
    // One bit per lane: zero means no plane rejected the sphere. A paddedCount of 0 skips the loop
    // and also answers true.
    return _mm_movemask_ps(outside) == 0;
}

bool IntersectAABBOptimizedPlanesScalar(const AABB& box, const OptimizedPlaneBlock* blocks, int paddedCount)
{
    for (int i = 0; i < paddedCount; ++i)
    {
        const OptimizedPlaneBlock& b = blocks[i >> 2];
        const int l = i & 3;
        const float dist = b.nx[l] * box.center.x + b.ny[l] * box.center.y + b.nz[l] * box.center.z + b.d[l];
        const float radius = std::fabs(b.nx[l]) * box.extent.x + std::fabs(b.ny[l]) * box.extent.y + std::fabs(b.nz[l]) * box.extent.z;
        if (dist + radius < 0.0f)
            return false;
    }
    return true;
}

bool IntersectSphereOptimizedPlanesScalar(const Vector3f& center, float radius, const OptimizedPlaneBlock* blocks, int paddedCount)
{
    for (int i = 0; i < paddedCount; ++i)
    {
        const OptimizedPlaneBlock& b = blocks[i >> 2];
        const int l = i & 3;
        const float dist = b.nx[l] * center.x + b.ny[l] * center.y + b.nz[l] * center.z + b.d[l];
        if (dist < -radius)
            return false;
    }
    return true;
}

// Small geometric routines for culling, shadow fitting and bounds.  None
// allocates (fixed arrays on the stack) and none fails: degenerate input
// gives a neutral result, documented per routine.
#pragma once
#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

struct Ray3f
{
    Vector3f origin;
    Vector3f direction;
};

// ---- frustums ---------------------------------------------------------------
// Corner order: 0 (-1,-1,-1), 1 (+1,-1,-1), 2 (+1,+1,-1), 3 (-1,+1,-1), then the
// same four with z = +1; corners 0-3 are the near face, 4-7 the far face.
// Each clip corner is taken through the matrix and divided by its w; a corner
// whose |w| is at most 1e-7 is (0, 0, 0).
void CalculateFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f outCorners[8]);
// Near corner i moves to lerp(i, i + 4, nearFraction), far corner i + 4 to
// lerp(i, i + 4, farFraction).  in and out may be the same array.
void SliceFrustumCorners(const Vector3f inCorners[8], float nearFraction, float farFraction, Vector3f outCorners[8]);
// The six planes of a view-projection, normals inward: left, right, bottom,
// top, near, far; normalised.
void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane outPlanes[6]);
// The circumsphere of the slice's corners 0, 3, 5 and 7 when the diameter of
// 5-7 or of 0-3 does not already hold the other two.
void FrustumSliceBoundingSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius);
// Circumscribed sphere by 4x4 determinants; coplanar points give a zero
// sphere at the origin.
void SphereThroughFourPoints(const Vector3f points[4], Vector3f& outCenter, float& outRadius);
// Apex, then the base corners (-,-), (+,-), (+,+), (-,+) at distance range.
void CalculateSpotLightPyramid(const Matrix4x4f& lightToWorld, float range, float cotangent, Vector3f outPoints[5]);

// ---- polygons ---------------------------------------------------------------
// Sutherland-Hodgman against one plane (negative distance is outside).  out
// needs room for 2 * inCount points, outEdgePoints for inCount; each crossing
// point lands in both.  Fewer than 3 input points give an empty result.
// Answers whether any point remains.
bool ClipPolygonByPlane(const Vector3f* in, int inCount, const Plane& plane, Vector3f* out, int& outCount,
                        Vector3f* outEdgePoints, int& outEdgeCount);
// The frustum slice clipped by the box, every surviving point written with
// the entry and exit points of its ray along -direction through the box.
// Answers the number of points written (at most outCapacity).
int ClipFrustumByBoxAndExtrude(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                               Vector3f* out, int outCapacity);
// Polygons as runs of points (sizes[i] points each) through the matrix into
// clip space, clipped to w >= 0 and z + w >= 0; the bounds of x/w, y/w, z/w
// clamped to [-1, 1], or the empty box when nothing is left in view.
MinMaxAABB ProjectedBoundsOfPolygons(const Vector3f* points, const int* sizes, int polygonCount, const Matrix4x4f& matrix);

// ---- boxes ------------------------------------------------------------------
// Corner order: x fastest, then y, then z.
void GetAABBCorners(const AABB& box, Vector3f outCorners[8]);
// centre through the matrix, extent_i = sum_j |M_ij| * extent_j.
AABB TransformAABBExtents(const AABB& box, const Matrix4x4f& matrix);
// The bounds of the eight transformed corners (no w divide).
AABB TransformAABBCorners(const AABB& box, const Matrix4x4f& matrix);
MinMaxAABB TransformAABB(const MinMaxAABB& box, const Matrix4x4f& matrix);
AABB TransformAABBByRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
AABB InverseTransformAABBByRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
bool IsAABBInside(const AABB& inner, const AABB& outer);
// Strict: boxes touching at a face do not intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
// Touching counts.
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& outOverlap);
float SqrDistancePointAABB(const Vector3f& point, const AABB& box);
bool IntersectAABBSphere(const AABB& box, const Vector3f& center, float radius);
// Flag bits of IntersectTransformedAABBSphere.
enum TransformedBoxFlags : uint32_t
{
    kTransformedBoxUniformScale = 1u << 0,
    kTransformedBoxNonUniformScale = 1u << 1,
};
bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& localToWorld, uint32_t flags,
                                    const Vector3f& center, float radius);

// A box is outside a plane when n·c + d + |n|·e < 0; touching is inside.
// Four boxes side by side, each array holding one component of the four.
struct FourAABBs
{
    float centerX[4], centerY[4], centerZ[4];
    float extentX[4], extentY[4], extentZ[4];
};
// Whether a box of the array (centre x, y, z then extent x, y, z, six floats
// a box) touches any of the four: on every axis the centres lie at most the
// sum of the extents apart.  False for count 0.
bool AnyBoxOverlapsFour(const FourAABBs& four, const float* boxes, int count);
bool IntersectAABBPlaneBounds(const AABB& box, const Plane& plane);
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int planeCount);
inline bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]) { return IntersectAABBPlanes(box, planes, 6); }
// Only the planes whose bit is set (bit i = plane i); mask 0 is true.
bool IntersectAABBPlanesMasked(const AABB& box, const Plane* planes, uint32_t planeMask);

// ---- rays and segments ------------------------------------------------------
// Only planes facing the ray (n·dir < -1e-6); true when t > 0.
bool IntersectRayPlane(const Ray3f& ray, const Plane& plane, float& outT);
// Smallest hit over the planes, or t -1 with index -1.
void IntersectRayPlanes(const Ray3f& ray, const Plane* planes, int planeCount, float& outT, int& outIndex);
// The violated plane closest to zero, as a positive depth; 0 when none is.
float DeepestPlaneViolation(const Vector3f& point, const Plane* planes, int planeCount);
// False for a segment parallel to (or lying in) the plane or not reaching it.
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint);
bool IntersectRayTriangle(const Ray3f& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& outT);
bool IntersectRayAABB(const Ray3f& ray, const AABB& box, float& outNear, float& outFar);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
bool SphereCoversCapsuleEnds(const Vector3f& p0, const Vector3f& p1, float capsuleRadius, const Vector3f& center, float radius);

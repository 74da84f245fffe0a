// The geometric routines on small hand-checked cases and their neutral
// answers for degenerate input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Rotations.h"

namespace
{
// Empty bounds are written with this value: the minimum is plus infinity and the maximum minus
// infinity.
constexpr float kGeomInf = std::numeric_limits<float>::infinity();

// Compares each component with an absolute tolerance, so callers pass a larger one for large
// coordinates.
void ExpectNear3(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Returns the inverse of a perspective projection. The camera has no transform of its own, so view
// space equals world space and the projection itself serves as the world-to-clip matrix, which is
// stored through the last argument unless it is null. The field of view is in degrees.
Matrix4x4f PerspectiveClipToWorld(float fov, float aspect, float zNear, float zFar, Matrix4x4f* outWorldToClip = nullptr)
{
    // Camera at the origin looking down -z, as the engine's view matrices do.
    Matrix4x4f projection;
    projection.SetPerspective(fov, aspect, zNear, zFar);
    Matrix4x4f inverse;
    InvertMatrix4x4Full(projection, inverse);
    if (outWorldToClip)
        *outWorldToClip = projection;
    return inverse;
}

TEST(FrustumCorners, PerspectiveCornersLieOnTheNearAndFarPlanesInOrder)
{
    const Matrix4x4f clipToWorld = PerspectiveClipToWorld(90.0f, 2.0f, 1.0f, 10.0f);
    Vector3f c[8];
    // Corners 0 to 3 are the near face, running from lower left to lower right, upper right and
    // upper left; 4 to 7 are the far face in the same order.
    CalculateFrustumCorners(clipToWorld, c);
    // tan(45) = 1: the near face spans y in [-1, 1] and x in [-2, 2].
    ExpectNear3(c[0], Vector3f(-2, -1, -1));
    ExpectNear3(c[1], Vector3f(2, -1, -1));
    ExpectNear3(c[2], Vector3f(2, 1, -1));
    ExpectNear3(c[3], Vector3f(-2, 1, -1));
    // The far plane is ten times as distant as the near one, so its corners are ten times as
    // large. The tolerance grows with them.
    ExpectNear3(c[4], Vector3f(-20, -10, -10), 1e-3f);
    ExpectNear3(c[6], Vector3f(20, 10, -10), 1e-3f);

    Vector3f s[8];
    // Both fractions run along the edge from a near corner to its far partner, the first for the
    // new near face, the second for the new far face. Corner 1 goes from (2, -1, -1) halfway to
    // (20, -10, -10), which is (11, -5.5, -5.5).
    SliceFrustumCorners(c, 0.5f, 0.25f, s);
    ExpectNear3(s[1], Lerp(c[1], c[5], 0.5f));
    ExpectNear3(s[7], Lerp(c[3], c[7], 0.25f));
}

TEST(FrustumCorners, ZeroWRowGivesEightZeroPoints)
{
    Matrix4x4f m;
    m.SetIdentity();
    // With the last row zero, w is 0 for every corner and the perspective divide has no answer.
    for (int c = 0; c < 4; ++c)
        m.Get(3, c) = 0.0f;
    // A translation makes x nonzero before the divide, so zero points cannot simply come from the
    // input.
    m.Get(0, 3) = 5.0f;
    Vector3f corners[8];
    // Filled with 7 to prove that the function writes all eight outputs even in this case.
    for (Vector3f& v : corners)
        v = Vector3f(7, 7, 7);
    CalculateFrustumCorners(m, corners);
    for (const Vector3f& v : corners)
        EXPECT_EQ(v, Vector3f(0, 0, 0));
}

TEST(FrustumCorners, ProjectionPlanesContainTheFrustumAndRejectWhatLiesOutside)
{
    Matrix4x4f worldToClip;
    PerspectiveClipToWorld(60.0f, 1.5f, 0.5f, 50.0f, &worldToClip);
    Plane planes[6];
    ExtractProjectionPlanes(worldToClip, planes);
    for (const Plane& p : planes)
        EXPECT_NEAR(Magnitude(p.normal), 1.0f, 1e-5f);
    // The near plane is at 0.5 and the far plane at 50, so depths 0.1 and 60 fall outside. At
    // depth 10 the half height is about 5.8 and the half width about 8.7, far less than 100.
    const struct
    {
        Vector3f point;
        bool inside;
    } cases[] = {
        {Vector3f(0, 0, -10), true}, {Vector3f(0, 0, 5), false}, {Vector3f(0, 0, -0.1f), false},
        {Vector3f(0, 0, -60), false}, {Vector3f(100, 0, -10), false}, {Vector3f(0, -100, -10), false},
    };
    for (const auto& c : cases)
    {
        bool inside = true;
        // The normals point inward, so a point is inside when no plane gives it a negative
        // distance.
        for (const Plane& p : planes)
            inside &= p.GetDistanceToPoint(c.point) >= 0.0f;
        EXPECT_EQ(inside, c.inside) << c.point.x << " " << c.point.y << " " << c.point.z;
    }
    // The far plane's normal points back toward the camera.
    EXPECT_GT(planes[5].normal.z, 0.99f);
}

TEST(BoxTests, FaceTouchingBoxesAreApartStrictlyAndTouchingInclusively)
{
    // A box is given by its centre and half sizes, so this one runs from -1 to 1 on each axis.
    const AABB a{Vector3f(0, 0, 0), Vector3f(1, 1, 1)};
    const struct
    {
        AABB b;
        bool strict, inclusive;
    } cases[] = {
        {{Vector3f(2, 0, 0), Vector3f(1, 1, 1)}, false, true},   // faces touch
        {{Vector3f(1.5f, 0.5f, 0), Vector3f(1, 1, 1)}, true, true},
        {{Vector3f(0, 3.5f, 0), Vector3f(1, 1, 1)}, false, false},
        {{Vector3f(0, 0, 0), Vector3f(0.1f, 0.1f, 0.1f)}, true, true},
    };
    for (const auto& c : cases)
    {
        // In the first case the centres are 2 apart and the extents add up to 2: not less, so the
        // strict test fails, but equal, so the inclusive one passes.
        EXPECT_EQ(IntersectAABBAABB(a, c.b), c.strict);
        EXPECT_EQ(IntersectAABBAABBInclusive(a, c.b), c.inclusive);
        EXPECT_EQ(IntersectMinMaxAABB(MinMaxAABB(a), MinMaxAABB(c.b)), c.inclusive);
    }
    MinMaxAABB overlap;
    // The overlap takes the larger minimum and the smaller maximum per axis: on x, max(-1, 0.5) =
    // 0.5 and min(1, 4) = 1.
    ASSERT_TRUE(IntersectionMinMaxAABB(MinMaxAABB(a), MinMaxAABB(Vector3f(0.5f, -3, 0), Vector3f(4, 0.25f, 0.5f)), overlap));
    ExpectNear3(overlap.min, Vector3f(0.5f, -1, 0));
    ExpectNear3(overlap.max, Vector3f(1, 0.25f, 0.5f));
    EXPECT_FALSE(IntersectionMinMaxAABB(MinMaxAABB(a), MinMaxAABB(Vector3f(5, 5, 5), Vector3f(6, 6, 6)), overlap));

    // A shared face still counts as inside: 0.5 + 0.5 reaches exactly 1. In the next check 0.6 +
    // 0.5 = 1.1 sticks out.
    EXPECT_TRUE(IsAABBInside(AABB{Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1, 1)}, a));
    EXPECT_FALSE(IsAABBInside(AABB{Vector3f(0.6f, 0, 0), Vector3f(0.5f, 1, 1)}, a));
}

TEST(BoxTests, SphereAndPointDistances)
{
    // Spans x from 0 to 2, y from -1 to 3 and z from -2 to 4.
    const AABB box{Vector3f(1, 1, 1), Vector3f(1, 2, 3)};
    EXPECT_FLOAT_EQ(SqrDistancePointAABB(Vector3f(1, 1, 1), box), 0.0f);
    EXPECT_FLOAT_EQ(SqrDistancePointAABB(Vector3f(5, 1, 1), box), 9.0f);
    // The point is 1 past the box on each axis, and the result is the sum of the squares, 1 + 1 +
    // 1.
    EXPECT_FLOAT_EQ(SqrDistancePointAABB(Vector3f(3, 4, 5), box), 3.0f);
    EXPECT_FLOAT_EQ(SqrDistancePointAABB(Vector3f(1, 3, 0), box), 0.0f);
    // The sphere's centre is 3 from the face x = 2, so these two radii lie just above the limit
    // and exactly on it.
    EXPECT_TRUE(IntersectAABBSphere(box, Vector3f(5, 1, 1), 3.01f));
    // Touching is not enough for a sphere (strict).
    EXPECT_FALSE(IntersectAABBSphere(box, Vector3f(5, 1, 1), 3.0f));
}

TEST(BoxTests, TransformsBoundTheirCornersAndRotationsInvert)
{
    const AABB box{Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2)};
    Matrix4x4f m;
    // Rotation and uneven scale together make the transformed box slanted, so its bounds depend on
    // every axis.
    m.SetTRS(Vector3f(3, -1, 2), EulerToQuaternion(Vector3f(0.3f, 1.1f, -0.4f), 0), Vector3f(2, 1, 0.5f));
    const AABB byExtents = TransformAABBExtents(box, m);
    const AABB byCorners = TransformAABBCorners(box, m);
    Vector3f corners[8];
    GetAABBCorners(box, corners);
    // Corner 1 has the largest x with the smallest y and z; corner 2 has the largest y with the
    // smallest x and z.
    ExpectNear3(corners[1], Vector3f(1.5f, 1, 1));
    ExpectNear3(corners[2], Vector3f(0.5f, 3, 1));
    for (const Vector3f& c : corners)
    {
        const Vector3f p = m.MultiplyPoint3(c);
        // The distance is squared, so 1e-8 allows a rounding error of 1e-4.
        EXPECT_LE(SqrDistancePointAABB(p, byCorners), 1e-8f);
    }
    // Both give the tight bounds of a transformed box.
    ExpectNear3(byExtents.center, byCorners.center);
    ExpectNear3(byExtents.extent, byCorners.extent);
    const MinMaxAABB mm = TransformAABB(MinMaxAABB(box), m);
    ExpectNear3(mm.GetCenter(), byCorners.center);
    // A default-built box is empty, and a transform must not turn it into a real one.
    EXPECT_TRUE(TransformAABB(MinMaxAABB(), m).IsEmpty());

    const Quaternionf q = EulerToQuaternion(Vector3f(0.2f, -0.7f, 1.3f), 0);
    const AABB rotated = TransformAABBByRotation(box, Vector3f(4, 5, 6), q);
    Matrix4x4f tr;
    tr.SetTR(Vector3f(4, 5, 6), q);
    // Rotating the box must agree with the general matrix route for the same translation and
    // rotation.
    ExpectNear3(rotated.center, tr.MultiplyPoint3(box.center));
    ExpectNear3(rotated.extent, TransformAABBExtents(box, tr).extent);
    // Only the centre is compared. Each rotation encloses the turned box in a new axis-aligned
    // one, so the extent grows and does not come back.
    ExpectNear3(InverseTransformAABBByRotation(rotated, Vector3f(4, 5, 6), q).center, box.center);
}

TEST(PlaneTests, TouchingIsInsideAndMaskZeroAcceptsAnything)
{
    // The inside is x >= 0 for the first plane and y <= 2 for the second.
    const Plane planes[2] = {{Vector3f(1, 0, 0), 0.0f}, {Vector3f(0, -1, 0), 2.0f}};
    const struct
    {
        AABB box;
        bool visible;
    } cases[] = {
        {{Vector3f(-1, 0, 0), Vector3f(1, 1, 1)}, true},   // n·c + d + r = 0 exactly
        {{Vector3f(-1.01f, 0, 0), Vector3f(1, 1, 1)}, false},
        {{Vector3f(0, 3, 0), Vector3f(1, 1, 1)}, true},    // touches the second plane
        {{Vector3f(0, 3.5f, 0), Vector3f(1, 1, 1)}, false},
    };
    // A box is rejected when its centre's plane distance plus its extent along the normal is
    // negative. At x = -1.01 that is -1.01 + 1 = -0.01; at y = 3.5 it is -3.5 + 2 + 1 = -0.5.
    for (const auto& c : cases)
        EXPECT_EQ(IntersectAABBPlanes(c.box, planes, 2), c.visible) << c.box.center.x << " " << c.box.center.y;
    // Outside both planes, so the result depends only on which planes the mask selects. Bit 0
    // stands for the first plane and bit 1 for the second.
    const AABB farAway{Vector3f(-100, 100, 0), Vector3f(1, 1, 1)};
    EXPECT_TRUE(IntersectAABBPlanesMasked(farAway, planes, 0));
    EXPECT_FALSE(IntersectAABBPlanesMasked(farAway, planes, 1u));
    EXPECT_FALSE(IntersectAABBPlanesMasked(farAway, planes, 2u));
    // This box fails the first plane, but mask 2 tests only the second, where it lies inside.
    EXPECT_TRUE(IntersectAABBPlanesMasked(AABB{Vector3f(-100, 0, 0), Vector3f(1, 1, 1)}, planes, 2u));
}

TEST(RayTests, PlanesSegmentsTrianglesAndBoxes)
{
    const Plane floor{Vector3f(0, 1, 0), 0.0f};
    float t = 0.0f;
    EXPECT_TRUE(IntersectRayPlane(Ray3f{Vector3f(0, 5, 0), Vector3f(0, -1, 0)}, floor, t));
    EXPECT_FLOAT_EQ(t, 5.0f);
    // A ray leaving the plane's front does not hit, nor a parallel one, nor
    // one that starts behind it.
    EXPECT_FALSE(IntersectRayPlane(Ray3f{Vector3f(0, 5, 0), Vector3f(0, 1, 0)}, floor, t));
    EXPECT_FALSE(IntersectRayPlane(Ray3f{Vector3f(0, 5, 0), Vector3f(1, 0, 0)}, floor, t));
    EXPECT_FALSE(IntersectRayPlane(Ray3f{Vector3f(0, -5, 0), Vector3f(0, -1, 0)}, floor, t));

    // These bound x at 10, at 4 and at -4, all with normals pointing toward the origin.
    const Plane walls[3] = {{Vector3f(-1, 0, 0), 10.0f}, {Vector3f(-1, 0, 0), 4.0f}, {Vector3f(1, 0, 0), 4.0f}};
    int index = 0;
    // Going along +x, the ray meets the wall at 4 before the one at 10 and moves away from the one
    // at -4, so the nearest hit is index 1.
    IntersectRayPlanes(Ray3f{Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, walls, 3, t, index);
    EXPECT_EQ(index, 1);
    EXPECT_FLOAT_EQ(t, 4.0f);
    // This ray is parallel to all three walls. A miss is reported through index -1 and distance
    // -1, as the call's result is not used.
    IntersectRayPlanes(Ray3f{Vector3f(0, 0, 0), Vector3f(0, 1, 0)}, walls, 3, t, index);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(t, -1.0f);

    EXPECT_FLOAT_EQ(DeepestPlaneViolation(Vector3f(12, 0, 0), walls, 3), 2.0f);
    EXPECT_FLOAT_EQ(DeepestPlaneViolation(Vector3f(0, 0, 0), walls, 3), 0.0f);

    Vector3f hit;
    // The height goes from -1 to 3, so the crossing lies a quarter of the way along, where y is 0
    // and x is still 1.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, -1, 0), Vector3f(1, 3, 0), floor, hit));
    ExpectNear3(hit, Vector3f(1, 0, 0));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(5, 0, 5), floor, hit));  // lies in it
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(0, 3, 0), floor, hit));  // stops short

    const Vector3f a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    // The triangle covers x >= 0, y >= 0 and x + y <= 2. The first ray lands where the sum is 1,
    // the second where it is 3, and the third runs parallel to the triangle.
    EXPECT_TRUE(IntersectRayTriangle(Ray3f{Vector3f(0.5f, 0.5f, 3), Vector3f(0, 0, -1)}, a, b, c, t));
    EXPECT_FLOAT_EQ(t, 3.0f);
    EXPECT_FALSE(IntersectRayTriangle(Ray3f{Vector3f(1.5f, 1.5f, 3), Vector3f(0, 0, -1)}, a, b, c, t));
    EXPECT_FALSE(IntersectRayTriangle(Ray3f{Vector3f(0.5f, 0.5f, 3), Vector3f(1, 0, 0)}, a, b, c, t));
    EXPECT_FLOAT_EQ(TriangleArea(a, b, c), 2.0f);

    float tn = 0, tf = 0;
    // Spans x from 4 to 6, so the ray from the origin enters at 4 and leaves at 6.
    const AABB box{Vector3f(5, 0, 0), Vector3f(1, 1, 1)};
    EXPECT_TRUE(IntersectRayAABB(Ray3f{Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, box, tn, tf));
    EXPECT_FLOAT_EQ(tn, 4.0f);
    EXPECT_FLOAT_EQ(tf, 6.0f);
    // The box lies behind this ray. The next ray runs at y = 3 and passes above the top at 1.
    EXPECT_FALSE(IntersectRayAABB(Ray3f{Vector3f(0, 0, 0), Vector3f(-1, 0, 0)}, box, tn, tf));
    EXPECT_FALSE(IntersectRayAABB(Ray3f{Vector3f(0, 3, 0), Vector3f(1, 0, 0)}, box, tn, tf));
}

TEST(SphereTests, CircumsphereSliceSphereAndCapsuleEnds)
{
    const Vector3f centre(1, -2, 3);
    const float r = 2.5f;
    // All four points are at distance r from the centre and do not share a plane, so exactly one
    // sphere passes through them.
    const Vector3f pts[4] = {centre + Vector3f(r, 0, 0), centre + Vector3f(0, r, 0), centre + Vector3f(0, 0, -r),
                             centre + Normalize(Vector3f(-1, -1, 1)) * r};
    Vector3f c;
    float radius = 0;
    SphereThroughFourPoints(pts, c, radius);
    ExpectNear3(c, centre, 1e-3f);
    EXPECT_NEAR(radius, r, 1e-3f);
    // Four points in one plane do not determine a sphere; the answer is then a radius of exactly
    // 0.
    const Vector3f flat[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    SphereThroughFourPoints(flat, c, radius);
    EXPECT_EQ(radius, 0.0f);

    Vector3f corners[8];
    CalculateFrustumCorners(PerspectiveClipToWorld(60.0f, 1.0f, 1.0f, 20.0f), corners);
    Vector3f slice[8];
    // Keeps the near face and moves the far one to a quarter of the depth.
    SliceFrustumCorners(corners, 0.0f, 0.25f, slice);
    FrustumSliceBoundingSphere(slice, c, radius);
    // Checks two corners of each face, with a small relative allowance for rounding.
    for (int i : {0, 3, 5, 7})
        EXPECT_LE(Magnitude(slice[i] - c), radius * 1.0001f) << i;

    // The radii 1.2 and 1.1 lie on either side of sqrt(1 + 0.25), about 1.118, the distance to the
    // rim of a disc of radius 0.5 at a segment end. The tip of a rounded cap would be 1.5 away, so
    // this test does not demand that the whole capsule be covered.
    EXPECT_TRUE(SphereCoversCapsuleEnds(Vector3f(-1, 0, 0), Vector3f(1, 0, 0), 0.5f, Vector3f(0, 0, 0), 1.2f));
    EXPECT_FALSE(SphereCoversCapsuleEnds(Vector3f(-1, 0, 0), Vector3f(1, 0, 0), 0.5f, Vector3f(0, 0, 0), 1.1f));

    Matrix4x4f light;
    light.SetIdentity();
    light.Get(0, 3) = 2.0f;
    Vector3f pyramid[5];
    // Point 0 is the apex at the light's position. The others form the base at depth 4, which
    // reaches 2 to each side: x runs from 0 to 4 around the light's x of 2.
    CalculateSpotLightPyramid(light, 4.0f, 2.0f, pyramid);
    ExpectNear3(pyramid[0], Vector3f(2, 0, 0));
    ExpectNear3(pyramid[1], Vector3f(0, -2, 4));
    ExpectNear3(pyramid[3], Vector3f(4, 2, 4));
}

TEST(SphereTests, TransformedBoxAgainstSphereForEachScaleKind)
{
    const AABB local{Vector3f(0, 0, 0), Vector3f(1, 1, 1)};
    const struct
    {
        Vector3f scale;
        Vector3f shear;  // added to the third column
        // The caller states the kind of scale, so each case passes the flag that fits its matrix.
        uint32_t flags;
        Vector3f sphere;
        float radius;
        bool expected;
    } cases[] = {
        {Vector3f(1, 1, 1), Vector3f(0, 0, 0), 0, Vector3f(13, 0, 0), 2.5f, true},
        {Vector3f(1, 1, 1), Vector3f(0, 0, 0), 0, Vector3f(14, 0, 0), 2.5f, false},
        {Vector3f(2, 2, 2), Vector3f(0, 0, 0), kTransformedBoxUniformScale, Vector3f(14.5f, 0, 0), 2.6f, true},
        {Vector3f(2, 2, 2), Vector3f(0, 0, 0), kTransformedBoxUniformScale, Vector3f(14.5f, 0, 0), 2.4f, false},
        {Vector3f(4, 1, 1), Vector3f(0, 0, 0), kTransformedBoxNonUniformScale, Vector3f(10, 3, 0), 2.1f, true},
        {Vector3f(4, 1, 1), Vector3f(0, 0, 0), kTransformedBoxNonUniformScale, Vector3f(10, 3, 0), 1.9f, false},
        // Sheared: the nearest face is z = 1, three units from the centre.
        {Vector3f(1, 1, 1), Vector3f(1, 0, 0), kTransformedBoxNonUniformScale, Vector3f(10, 0, 4), 3.1f, true},
        {Vector3f(1, 1, 1), Vector3f(1, 0, 0), kTransformedBoxNonUniformScale, Vector3f(10, 0, 4), 2.9f, false},
    };
    for (const auto& c : cases)
    {
        Matrix4x4f m;
        m.SetScale(c.scale);
        // Only the x part of the shear is applied, which shifts points along x in proportion to
        // their z.
        m.Get(0, 2) += c.shear.x;
        m.Get(0, 3) = 10.0f;
        EXPECT_EQ(IntersectTransformedAABBSphere(local, m, c.flags, c.sphere, c.radius), c.expected)
            << c.flags << " " << c.sphere.x << " " << c.radius;
    }
}

TEST(PolygonTests, ClippingKeepsTheInsideAndReportsTheNewEdge)
{
    const Vector3f square[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    Vector3f out[8], edge[4];
    int outCount = 0, edgeCount = 0;
    // The plane keeps x <= 0.5. The two right corners are replaced by two new points on the cut,
    // so there are still four corners, and those two points form the reported edge.
    ASSERT_TRUE(ClipPolygonByPlane(square, 4, Plane{Vector3f(-1, 0, 0), 0.5f}, out, outCount, edge, edgeCount));
    ASSERT_EQ(outCount, 4);
    ASSERT_EQ(edgeCount, 2);
    for (int i = 0; i < outCount; ++i)
        EXPECT_LE(out[i].x, 0.5f + 1e-6f);
    for (int i = 0; i < edgeCount; ++i)
        EXPECT_FLOAT_EQ(edge[i].x, 0.5f);
    // Keeps only x >= 5, so the whole square is cut away and the count must go back to 0.
    EXPECT_FALSE(ClipPolygonByPlane(square, 4, Plane{Vector3f(1, 0, 0), -5.0f}, out, outCount, edge, edgeCount));
    EXPECT_EQ(outCount, 0);
    // Two points are no polygon, so the call fails even though this plane would keep both.
    EXPECT_FALSE(ClipPolygonByPlane(square, 2, Plane{Vector3f(1, 0, 0), 5.0f}, out, outCount, edge, edgeCount));
}

TEST(PolygonTests, FrustumClippedByBoxStaysInTheBoxAndReachesItsFarSide)
{
    Vector3f corners[8];
    CalculateFrustumCorners(PerspectiveClipToWorld(60.0f, 1.0f, 1.0f, 10.0f), corners);
    // Lies between the near plane at 1 and the far plane at 10, so the clipping is done by the box
    // and the frustum's sides.
    const MinMaxAABB box(Vector3f(-2, -2, -6), Vector3f(2, 2, -3));
    Vector3f out[1024];
    // The last argument is the capacity of the output array and the result is the number of points
    // written.
    const int n = ClipFrustumByBoxAndExtrude(corners, Vector3f(0, -1, 0), box, out, 1024);
    ASSERT_GT(n, 0);
    // Becomes true when a point lies on the box's maximum y, here 2.
    bool reachesBottom = false;
    for (int i = 0; i < n; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            // Each point must stay within the box on all axes, with a little room for rounding.
            EXPECT_GE(out[i][a], box.min[a] - 1e-3f);
            EXPECT_LE(out[i][a], box.max[a] + 1e-3f);
        }
        // Extruding against -direction runs up to the box's top.
        reachesBottom |= std::fabs(out[i].y - box.max.y) < 1e-4f;
    }
    EXPECT_TRUE(reachesBottom);
    // A frustum wholly outside the box leaves nothing.
    EXPECT_EQ(ClipFrustumByBoxAndExtrude(corners, Vector3f(0, -1, 0), MinMaxAABB(Vector3f(50, 50, 50), Vector3f(60, 60, 60)), out, 1024), 0);
}

TEST(PolygonTests, ProjectedBoundsClipAtTheEyeAndEmptyBehindIt)
{
    Matrix4x4f worldToClip;
    // With 90 degrees and aspect 1, the projected x and y are simply x and y divided by the depth
    // -z.
    PerspectiveClipToWorld(90.0f, 1.0f, 1.0f, 100.0f, &worldToClip);
    // One entry per polygon, giving its number of points.
    const int four[1] = {4};
    const Vector3f behind[4] = {Vector3f(-1, -1, 5), Vector3f(1, -1, 5), Vector3f(1, 1, 5), Vector3f(-1, 1, 5)};
    // All the points have z = 5, behind the eye, so nothing is left and the bounds keep their
    // inverted, empty form.
    const MinMaxAABB none = ProjectedBoundsOfPolygons(behind, four, 1, worldToClip);
    EXPECT_EQ(none.min.x, kGeomInf);
    EXPECT_EQ(none.max.x, -kGeomInf);

    const Vector3f ahead[4] = {Vector3f(-1, -1, -4), Vector3f(1, -1, -4), Vector3f(1, 1, -4), Vector3f(-1, 1, -4)};
    const MinMaxAABB box = ProjectedBoundsOfPolygons(ahead, four, 1, worldToClip);
    // At depth 4 a coordinate of 1 projects to 1 / 4 = 0.25.
    EXPECT_NEAR(box.min.x, -0.25f, 1e-5f);
    EXPECT_NEAR(box.max.y, 0.25f, 1e-5f);

    // A polygon crossing the eye plane is clipped and its bounds clamped.
    const Vector3f crossing[4] = {Vector3f(-1, -1, -4), Vector3f(1, -1, -4), Vector3f(1, -1, 4), Vector3f(-1, -1, 4)};
    const MinMaxAABB clipped = ProjectedBoundsOfPolygons(crossing, four, 1, worldToClip);
    EXPECT_FALSE(clipped.IsEmpty());
    // All points have y = -1. At depth 4 that projects to -0.25, the maximum, and it falls without
    // limit as the depth nears 0, so the minimum is clamped at -1.
    EXPECT_GE(clipped.min.y, -1.0f);
    EXPECT_LE(clipped.max.y, -0.25f + 1e-5f);
}
// Four unit boxes at x = 0, 10, 20, 30; boxes of the array touch one when
// every axis's centres lie within the extents' sum, edges included.
TEST(Intersection, AnyBoxOverlapsFourTouchingCountsAndEmptyArraysDoNot)
{
    // The braces zero all fields, so the y and z centres stay 0 and the loop sets only the rest.
    FourAABBs four{};
    for (int i = 0; i < 4; ++i)
    {
        four.centerX[i] = 10.0f * static_cast<float>(i);
        four.extentX[i] = four.extentY[i] = four.extentZ[i] = 1.0f;
    }
    struct Case
    {
        const char* what;
        // Centre x, y, z, then the half sizes x, y, z.
        float box[6];
        bool overlaps;
    };
    // The second box is 32 - 30 = 2 from the last centre, equal to 1 + 1, so it touches. The third
    // is 5 from two centres but reaches only 2.9 + 1 = 3.9. On z the last is 3 away and reaches
    // 1.99.
    const Case cases[] = {
        {"inside the third", {20.5f, 0, 0, 0.1f, 0.1f, 0.1f}, true},
        {"touching the last's face", {32.0f, 0, 0, 1, 1, 1}, true},
        {"between two", {5.0f, 0, 0, 2.9f, 1, 1}, false},
        {"above the first", {0, 2.5f, 0, 1, 0.4f, 1}, false},
        {"beside on z only", {10.0f, 0, 3.0f, 1, 1, 0.99f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnyBoxOverlapsFour(four, c.box, 1), c.overlaps) << c.what;
    // The first box that touches decides; an empty array touches nothing.
    const float two[12] = {5.0f, 0, 0, 1, 1, 1, 30.0f, 0.5f, 0.5f, 0.2f, 0.2f, 0.2f};
    // Only the second box touches, at x = 30, so the answer changes to false when the count leaves
    // it out.
    EXPECT_TRUE(AnyBoxOverlapsFour(four, two, 2));
    EXPECT_FALSE(AnyBoxOverlapsFour(four, two, 1));
    EXPECT_FALSE(AnyBoxOverlapsFour(four, two, 0));
}
} // namespace

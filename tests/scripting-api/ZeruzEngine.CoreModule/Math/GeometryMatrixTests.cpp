/*
 * Checks boxes, planes, rays and 4x4 matrices against results worked out by hand. Exact Equals is
 * used where the arithmetic has no rounding to forgive, and a tolerance where rotations or
 * normalising bring some in. Several cases sit right on a boundary, such as touching boxes, a
 * point on a plane or a zero w, because those fix whether a comparison is strict. The last test
 * copies managed matrices into the engine's type to try its inverse.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Math/Matrix4x4.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/Math/MathTestSupport.h"

using ZeruzEngine::Bounds;
using ZeruzEngine::Matrix4x4;
using ZeruzEngine::Plane;
using ZeruzEngine::Quaternion;
using ZeruzEngine::Ray;
using ZeruzEngine::Vector3;
using ZeruzEngine::Vector4;

namespace
{
using mathtest::kNaN;

TEST(Bounds, CornersExpandAndEncapsulate)
{
    // The constructor takes a centre and a full size, so the extents are half of (2, 4, 6).
    Bounds b(Vector3(0, 0, 0), Vector3(2, 4, 6));
    EXPECT_TRUE(b.get_extents().Equals(Vector3(1, 2, 3)));
    EXPECT_TRUE(b.get_min().Equals(Vector3(-1, -2, -3)));
    EXPECT_TRUE(b.get_max().Equals(Vector3(1, 2, 3)));
    Bounds grown = b;
    // The amount is added to the full size, so each face moves out by 1, not 2.
    grown.Expand(2);
    EXPECT_TRUE(grown.get_size().Equals(Vector3(4, 6, 8)));
    // Only the x maximum grows, from 1 to 5; the centre therefore shifts to (-1 + 5) / 2 = 2.
    b.Encapsulate(Vector3(5, 0, 0));
    EXPECT_TRUE(b.get_min().Equals(Vector3(-1, -2, -3)));
    EXPECT_TRUE(b.get_max().Equals(Vector3(5, 2, 3)));
    EXPECT_TRUE(b.get_center().Equals(Vector3(2, 0, 0)));
    // A box of zero size still counts as the point at its centre: the minimum x stays 0 instead of
    // jumping to 9.
    Bounds c(Vector3(0, 0, 0), Vector3(0, 0, 0));
    c.Encapsulate(Bounds(Vector3(10, 0, 0), Vector3(2, 2, 2)));
    EXPECT_TRUE(c.get_min().Equals(Vector3(0, -1, -1)));
    EXPECT_TRUE(c.get_max().Equals(Vector3(11, 1, 1)));
}

TEST(Bounds, IntersectsIncludesTouchingFacesAndRejectsNaN)
{
    // The boxes span 0..1 and 1..2 on each axis and meet only at (1, 1, 1), which counts as
    // intersecting.
    Bounds a(Vector3(0.5f, 0.5f, 0.5f), Vector3(1, 1, 1));
    Bounds b(Vector3(1.5f, 1.5f, 1.5f), Vector3(1, 1, 1));
    EXPECT_TRUE(a.Intersects(b));
    EXPECT_FALSE(a.Intersects(Bounds(Vector3(3, 0.5f, 0.5f), Vector3(1, 1, 1))));
    // Comparisons with NaN are false, so the test has to be written so that a false comparison
    // means no hit.
    EXPECT_FALSE(a.Intersects(Bounds(Vector3(kNaN, 0.5f, 0.5f), Vector3(1, 1, 1))));
}

TEST(Bounds, EngineQueries)
{
    Bounds b(Vector3(0, 0, 0), Vector3(2, 2, 2));
    EXPECT_EQ(b.SqrDistance(Vector3(0.5f, 0, 0)), 0.0f);
    // The faces lie at 1, so the gaps are 4 - 1 = 3 and 5 - 1 = 4; z is within the box and adds
    // nothing.
    EXPECT_EQ(b.SqrDistance(Vector3(4, 5, 0)), 9.0f + 16.0f);
    float d = 0;
    // From x = -5 to the near face at x = -1 is 4.
    EXPECT_TRUE(Bounds::IntersectRayAABB(Ray(Vector3(-5, 0, 0), Vector3(1, 0, 0)), b, &d));
    EXPECT_FLOAT_EQ(d, 4.0f);
    EXPECT_TRUE(Bounds::IntersectRayAABB(Ray(Vector3(0, 0, 0), Vector3(0, 1, 0)), b, &d));
    EXPECT_FLOAT_EQ(d, -1.0f);  // from inside: the near distance is behind the origin
    EXPECT_TRUE(b.IntersectRay(Ray(Vector3(0.2f, 0.1f, 0), Vector3(0, 0, 1))));
    // Pointing away puts the whole box behind the origin, which is a miss, unlike starting inside
    // it.
    EXPECT_FALSE(b.IntersectRay(Ray(Vector3(-5, 0, 0), Vector3(-1, 0, 0))));
    // Runs parallel to the x axis at y = 3, above the top face at 1.
    EXPECT_FALSE(b.IntersectRay(Ray(Vector3(-5, 3, 0), Vector3(1, 0, 0))));
}

TEST(Bounds, TolerantAgainstExactEquality)
{
    Bounds a(Vector3(1, 2, 3), Vector3(2, 2, 2));
    Bounds b(Vector3(1, 2, 3.000001f), Vector3(2, 2, 2));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.Equals(b));
    // Hashing uses the stored centre and extents, not the size.
    EXPECT_EQ(a.GetHashCode(), a.get_center().GetHashCode() ^ (a.get_extents().GetHashCode() << 2));
    EXPECT_FALSE(a.Equals(rt::Box(a.get_center())));
    EXPECT_EQ(rt::ToUtf8(a.ToString().Get()), "Bounds(center (1.0, 2.0, 3.0), extents (1.0, 1.0, 1.0))");
}

TEST(Plane, NormalisesAndSetsDistance)
{
    // The normal is made unit length before the distance is taken: -(1 * 3) = -3.
    Plane p(Vector3(0, 2, 0), Vector3(0, 3, 0));
    EXPECT_TRUE(p.get_normal().Equals(Vector3(0, 1, 0)));
    EXPECT_EQ(p.get_distance(), -3.0f);
    Plane q;
    // Here the distance uses the normal as passed, -(2 * 3) = -6, although the stored normal is
    // unit length.
    q.SetNormalAndPosition(Vector3(0, 2, 0), Vector3(0, 3, 0));
    EXPECT_TRUE(q.get_normal().Equals(Vector3(0, 1, 0)));
    EXPECT_EQ(q.get_distance(), -6.0f);
    // The order of the points sets the facing: (0, 0, 1) cross (1, 0, 0) is (0, 1, 0), and
    // swapping the last two would flip it.
    Plane three(Vector3(0, 1, 0), Vector3(0, 1, 1), Vector3(1, 1, 0));
    EXPECT_TRUE(three.get_normal().Equals(Vector3(0, 1, 0)));
    EXPECT_EQ(three.get_distance(), -1.0f);
    EXPECT_EQ(three.GetDistanceToPoint(Vector3(7, 4, 2)), 3.0f);
    EXPECT_TRUE(three.GetSide(Vector3(0, 2, 0)));
    // A point on the plane has distance 0 and is not on the positive side.
    EXPECT_FALSE(three.GetSide(Vector3(0, 1, 0)));
}

TEST(Plane, Raycast)
{
    Plane ground(Vector3(0, 1, 0), 0.0f);
    float enter = -1;
    EXPECT_TRUE(ground.Raycast(Ray(Vector3(0, 5, 0), Vector3(0, -1, 0)), &enter));
    EXPECT_EQ(enter, 5.0f);
    // The distance is written even on a miss; its negative sign tells that the plane is behind.
    EXPECT_FALSE(ground.Raycast(Ray(Vector3(0, 5, 0), Vector3(0, 1, 0)), &enter));
    EXPECT_EQ(enter, -5.0f);
    // Reset so that the 0 written for a parallel ray can be told from a leftover value.
    enter = -1;
    EXPECT_FALSE(ground.Raycast(Ray(Vector3(0, 5, 0), Vector3(1, 0, 0)), &enter));
    EXPECT_EQ(enter, 0.0f);
    // Starting on the plane gives distance 0, which is not a hit: only positive distances are.
    EXPECT_FALSE(ground.Raycast(Ray(Vector3(0, 0, 0), Vector3(0, -1, 0)), &enter));
    EXPECT_EQ(enter, 0.0f);
}

TEST(Ray, DirectionIsNormalised)
{
    Ray r(Vector3(1, 1, 1), Vector3(0, 0, 10));
    EXPECT_TRUE(r.get_direction().Equals(Vector3(0, 0, 1)));
    // Distances are in world units; with the raw direction, z would be 1 + 3 * 10 = 31.
    EXPECT_TRUE(r.GetPoint(3).Equals(Vector3(1, 1, 4)));
    // A zero vector stays zero instead of turning into NaN, so every distance gives the origin.
    Ray zero(Vector3(1, 2, 3), Vector3(0, 0, 0));
    EXPECT_TRUE(zero.get_direction().Equals(Vector3(0, 0, 0)));
    EXPECT_TRUE(zero.GetPoint(100).Equals(Vector3(1, 2, 3)));
    r.set_direction(Vector3(0, 3, 4));
    EXPECT_TRUE(r.get_direction() == Vector3(0, 0.6f, 0.8f));
}

TEST(Matrix4x4, TranslatePointsAndProjectiveDivide)
{
    Matrix4x4 t = Matrix4x4::Translate(Vector3(1, 2, 3));
    EXPECT_TRUE(t.MultiplyPoint3x4(Vector3(1, 1, 1)).Equals(Vector3(2, 3, 4)));
    EXPECT_TRUE(t.MultiplyPoint(Vector3(1, 1, 1)).Equals(Vector3(2, 3, 4)));
    EXPECT_TRUE(t.GetColumn(3).Equals(Vector4(1, 2, 3, 1)));
    Matrix4x4 half = Matrix4x4::get_identity();
    half.set_Item(15, 2);  // row 3 = (0, 0, 0, 2)
    // MultiplyPoint divides by w = 2, while the 3x4 form below ignores the last row.
    EXPECT_TRUE(half.MultiplyPoint(Vector3(2, 4, 6)).Equals(Vector3(1, 2, 3)));
    EXPECT_TRUE(half.MultiplyPoint3x4(Vector3(2, 4, 6)).Equals(Vector3(2, 4, 6)));
    Matrix4x4 flat = Matrix4x4::get_identity();
    // Now w is 0 and its reciprocal infinite, so x is 1 * inf.
    flat.set_Item(15, 0);
    Vector3 p = flat.MultiplyPoint(Vector3(1, 0, 0));
    EXPECT_TRUE(std::isinf(p.x));
    EXPECT_TRUE(std::isnan(p.y));  // 0 * inf
}

TEST(Matrix4x4, ProductComposesTransforms)
{
    // The quarter turn about y takes +z to +x, so (0, 0, 1) is scaled to (0, 0, 2), turned to (2,
    // 0, 0) and moved to (3, 2, 3).
    Matrix4x4 a = Matrix4x4::TRS(Vector3(1, 2, 3), Quaternion::Euler(0, 90, 0), Vector3(2, 2, 2));
    Matrix4x4 b = Matrix4x4::TRS(Vector3(-4, 0, 1), Quaternion::Euler(30, 0, 10), Vector3(1, 3, 1));
    Vector3 p(0.5f, -1, 2);
    // The right-hand matrix acts first, so a * b equals applying b and then a.
    Vector3 both = (a * b).MultiplyPoint3x4(p);
    Vector3 stepwise = a.MultiplyPoint3x4(b.MultiplyPoint3x4(p));
    EXPECT_VEC3_NEAR(both, stepwise.x, stepwise.y, stepwise.z, 1e-5f);
    // TRS: scale, then rotation, then translation.
    EXPECT_VEC3_NEAR(a.MultiplyPoint3x4(Vector3(0, 0, 1)), 1 + 2, 2, 3, 1e-5f);
    EXPECT_TRUE((Matrix4x4::get_identity() * a).Equals(a));
}

TEST(Matrix4x4, IndicesAndExactEquality)
{
    Matrix4x4 m = Matrix4x4::get_identity();
    // Indices run down the columns: 12 = 0 + 3 * 4 is row 0, column 3. Valid ones are 0 to 15.
    m.set_Item(12, 7);
    EXPECT_EQ(m.m03, 7.0f);
    EXPECT_THROW(m.set_Item(16, 0), System::IndexOutOfRangeException*);
    EXPECT_THROW(m.set_Item(-1, 0), System::IndexOutOfRangeException*);
    EXPECT_THROW(m.GetColumn(4), System::IndexOutOfRangeException*);
    Matrix4x4 n = m;
    n.set_Item(5, kNaN);
    EXPECT_TRUE(n.Equals(n));
    EXPECT_FALSE(n.Equals(m));
    EXPECT_FALSE(m.Equals(rt::Box(Vector4(1, 0, 0, 0))));
    EXPECT_TRUE(m.Equals(rt::Box(m)));
}

TEST(Matrix4x4, SingularTransformsHaveNoEngineInverse)
{
    // The managed type has no inverse; the engine's inverse refuses a
    // matrix whose scale collapses an axis and leaves the output alone.
    Matrix4x4 flatScale = Matrix4x4::TRS(Vector3(1, 2, 3), Quaternion::Euler(10, 20, 30), Vector3(1, 0, 1));
    Matrix4x4f in;
    // The byte copy also needs the same element order in both types; this checks only the size.
    static_assert(sizeof(in) == sizeof(flatScale));
    std::memcpy(&in, &flatScale, sizeof in);
    Matrix4x4f out;
    // A marker value, so that a write by the failed inverse would show.
    for (float& f : out.m_Data)
        f = 42.0f;
    EXPECT_FALSE(InvertMatrix4x4Full(in, out));
    EXPECT_EQ(out.m_Data[0], 42.0f);
    // The same transform with y scaled by 2 instead of 0, which can be inverted.
    Matrix4x4 ok = Matrix4x4::TRS(Vector3(1, 2, 3), Quaternion::Euler(10, 20, 30), Vector3(1, 2, 1));
    std::memcpy(&in, &ok, sizeof in);
    ASSERT_TRUE(InvertMatrix4x4Full(in, out));
    // Transforming and then undoing it must return the starting point, within rounding.
    Vector3f q = out.MultiplyPoint3(in.MultiplyPoint3(Vector3f(4, 5, 6)));
    EXPECT_NEAR(q.x, 4, 1e-4f);
    EXPECT_NEAR(q.y, 5, 1e-4f);
    EXPECT_NEAR(q.z, 6, 1e-4f);
}
}  // namespace

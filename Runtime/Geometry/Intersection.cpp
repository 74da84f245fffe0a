/*
 * Computes frustum corners and planes, clips polygons, moves boxes between spaces and tests boxes,
 * spheres, rays and planes against each other. The routines keep no state between calls and answer
 * through return values and out parameters. The corner order written by CalculateFrustumCorners is
 * what the slicing, bounding sphere and extrusion routines index by, so it must change in all of
 * them together. Larger routines build on smaller ones: polygon clipping finds its crossings with
 * IntersectSegmentPlane, sphere tests rest on SqrDistancePointAABB, and tests against several
 * planes repeat IntersectAABBPlaneBounds.
 */
#include "Runtime/Geometry/Intersection.h"

#include <alloca.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Rotations.h"

namespace
{
struct GeomVec4
{
    float x, y, z, w;
};

// Leaves w undivided, so callers can test it or clip against it before dividing.
GeomVec4 GeomMultiply4(const Matrix4x4f& m, float x, float y, float z, float w)
{
    GeomVec4 r;
    r.x = m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 2) * z + m.Get(0, 3) * w;
    r.y = m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 2) * z + m.Get(1, 3) * w;
    r.z = m.Get(2, 0) * x + m.Get(2, 1) * y + m.Get(2, 2) * z + m.Get(2, 3) * w;
    r.w = m.Get(3, 0) * x + m.Get(3, 1) * y + m.Get(3, 2) * z + m.Get(3, 3) * w;
    return r;
}

Vector3f GeomAbs(const Vector3f& v) { return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

Vector3f GeomMinV(const Vector3f& a, const Vector3f& b) { return Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)); }
Vector3f GeomMaxV(const Vector3f& a, const Vector3f& b) { return Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)); }

// The 3x3 part times a vector, and |3x3| times a vector.
Vector3f GeomRotate(const Matrix3x3f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z, m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}
// Expects a non-negative vector such as a box extent. Summing magnitudes gives the furthest reach
// along each output axis over all eight sign combinations of that extent.
Vector3f GeomAbsRotate(const Matrix3x3f& m, const Vector3f& v)
{
    return Vector3f(std::fabs(m.Get(0, 0)) * v.x + std::fabs(m.Get(0, 1)) * v.y + std::fabs(m.Get(0, 2)) * v.z,
                    std::fabs(m.Get(1, 0)) * v.x + std::fabs(m.Get(1, 1)) * v.y + std::fabs(m.Get(1, 2)) * v.z,
                    std::fabs(m.Get(2, 0)) * v.x + std::fabs(m.Get(2, 1)) * v.y + std::fabs(m.Get(2, 2)) * v.z);
}

float GeomDet3(float a, float b, float c, float d, float e, float f, float g, float h, float i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Determinant of the 4x4 matrix whose rows are given.
float GeomDet4(const float r[4][4])
{
    float det = 0.0f;
    // Cofactor expansion along row 0: each entry is weighted by the 3x3 determinant left without
    // its row and column, with the signs running + - + -.
    for (int col = 0; col < 4; ++col)
    {
        float minor[9];
        int k = 0;
        for (int row = 1; row < 4; ++row)
            for (int c = 0; c < 4; ++c)
                if (c != col)
                    minor[k++] = r[row][c];
        const float m = GeomDet3(minor[0], minor[1], minor[2], minor[3], minor[4], minor[5], minor[6], minor[7], minor[8]);
        det += ((col & 1) ? -1.0f : 1.0f) * r[0][col] * m;
    }
    return det;
}

// Hands back the squared radius, a quarter of the squared diameter, so callers compare squared
// distances and take one root at the end.
void GeomSphereOnDiameter(const Vector3f& a, const Vector3f& b, Vector3f& center, float& sqrRadius)
{
    center = (a + b) * 0.5f;
    sqrRadius = SqrMagnitude(b - a) * 0.25f;
}
} // namespace

// ---- frustums ---------------------------------------------------------------

void CalculateFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f outCorners[8])
{
    static const float kClip[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    for (int i = 0; i < 8; ++i)
    {
        const GeomVec4 v = GeomMultiply4(clipToWorld, kClip[i][0], kClip[i][1], kClip[i][2], 1.0f);
        // Dividing by a w this close to zero would give huge values, infinities or NaNs.
        if (std::fabs(v.w) <= 1e-7f)
            outCorners[i] = Vector3f(0, 0, 0);
        else
            outCorners[i] = Vector3f(v.x / v.w, v.y / v.w, v.z / v.w);
    }
}

void SliceFrustumCorners(const Vector3f inCorners[8], float nearFraction, float farFraction, Vector3f outCorners[8])
{
    for (int i = 0; i < 4; ++i)
    {
        // These are copies because both arrays may be the same: the first write would otherwise
        // change the near corner that the second Lerp still needs.
        const Vector3f n = inCorners[i];
        const Vector3f f = inCorners[i + 4];
        outCorners[i] = Lerp(n, f, nearFraction);
        outCorners[i + 4] = Lerp(n, f, farFraction);
    }
}

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane outPlanes[6])
{
    auto row = [&m](int r) { return GeomVec4{m.Get(r, 0), m.Get(r, 1), m.Get(r, 2), m.Get(r, 3)}; };
    // A clip point is in view when -w <= x <= w, and likewise for y and z. The left test x + w >=
    // 0 equals the world point's dot product with row 3 plus row 0, so that sum of rows is the
    // plane itself; the right plane takes the difference instead.
    const GeomVec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto make = [](const GeomVec4& a, const GeomVec4& b, float sign) {
        Plane p;
        p.normal = Vector3f(a.x + sign * b.x, a.y + sign * b.y, a.z + sign * b.z);
        p.distance = a.w + sign * b.w;
        // Scales distance along with the normal, so GetDistanceToPoint answers in the units of the
        // input space.
        p.Normalize();
        return p;
    };
    outPlanes[0] = make(r3, r0, 1.0f);
    outPlanes[1] = make(r3, r0, -1.0f);
    outPlanes[2] = make(r3, r1, 1.0f);
    outPlanes[3] = make(r3, r1, -1.0f);
    outPlanes[4] = make(r3, r2, 1.0f);
    outPlanes[5] = make(r3, r2, -1.0f);
}

void SphereThroughFourPoints(const Vector3f points[4], Vector3f& outCenter, float& outRadius)
{
    // Cramer's rule on the sphere equation: mA holds the coordinates and a one, mX, mY and mZ
    // replace one coordinate column by the squared length, and mC drops the column of ones.
    float mA[4][4], mX[4][4], mY[4][4], mZ[4][4], mC[4][4];
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& p = points[i];
        const float sq = SqrMagnitude(p);
        const float a[4] = {p.x, p.y, p.z, 1.0f};
        const float x[4] = {sq, p.y, p.z, 1.0f};
        const float y[4] = {p.x, sq, p.z, 1.0f};
        const float z[4] = {p.x, p.y, sq, 1.0f};
        const float c[4] = {sq, p.x, p.y, p.z};
        for (int k = 0; k < 4; ++k)
        {
            mA[i][k] = a[k];
            mX[i][k] = x[k];
            mY[i][k] = y[k];
            mZ[i][k] = z[k];
            mC[i][k] = c[k];
        }
    }
    const float a = GeomDet4(mA);
    // Very large coordinates can overflow the determinant, so infinity and NaN are turned away
    // together with zero.
    if (a == 0.0f || !std::isfinite(a))
    {
        // Coplanar points have no circumsphere.
        outCenter = Vector3f(0, 0, 0);
        outRadius = 0.0f;
        return;
    }
    // For (0,0,0), (2,0,0), (0,2,0) and (0,0,2), a is -8 and each of the three determinants is
    // -16, which gives the centre (1,1,1). The determinant of mC is 0 there, so the squared radius
    // is 3.
    outCenter = Vector3f(GeomDet4(mX), GeomDet4(mY), GeomDet4(mZ)) / (2.0f * a);
    const float sqr = SqrMagnitude(outCenter) - GeomDet4(mC) / a;
    // Rounding can push the squared radius below zero, and its root would then be NaN.
    outRadius = sqr > 0.0f ? std::sqrt(sqr) : 0.0f;
}

// Looks at four corners only. In a slice symmetric about its view axis, both the far-face centre
// and the centre of the sphere through these four lie on that axis, so the other corners are no
// further away than the tested ones.
void FrustumSliceBoundingSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius)
{
    const Vector3f& c0 = corners[0];
    const Vector3f& c3 = corners[3];
    const Vector3f& c5 = corners[5];
    const Vector3f& c7 = corners[7];
    Vector3f center;
    float sqr;
    // Corners 5 and 7 are diagonal on the far face. A short, wide slice often fits the sphere on
    // that diagonal, which is smaller than the circumsphere or equal to it.
    GeomSphereOnDiameter(c5, c7, center, sqr);
    if (SqrMagnitude(c0 - center) <= sqr && SqrMagnitude(c3 - center) <= sqr)
    {
        outCenter = center;
        outRadius = std::sqrt(sqr);
        return;
    }
    GeomSphereOnDiameter(c0, c3, center, sqr);
    if (SqrMagnitude(c5 - center) <= sqr && SqrMagnitude(c7 - center) <= sqr)
    {
        outCenter = center;
        outRadius = std::sqrt(sqr);
        return;
    }
    const Vector3f four[4] = {c0, c3, c5, c7};
    SphereThroughFourPoints(four, outCenter, outRadius);
}

void CalculateSpotLightPyramid(const Matrix4x4f& lightToWorld, float range, float cotangent, Vector3f outPoints[5])
{
    const Vector3f t = lightToWorld.GetPosition();
    // Half the base width at full range: range 10 with cotangent 2 gives 5. The cotangent must not
    // be zero, and the matrix axes are used unnormalised, so any scale in them carries into the
    // points.
    const float s = range / cotangent;
    const Vector3f x = lightToWorld.GetAxisX() * s;
    const Vector3f y = lightToWorld.GetAxisY() * s;
    const Vector3f z = lightToWorld.GetAxisZ() * range;
    outPoints[0] = t;
    outPoints[1] = t - x - y + z;
    outPoints[2] = t + x - y + z;
    outPoints[3] = t + x + y + z;
    outPoints[4] = t - x + y + z;
}

// ---- polygons ---------------------------------------------------------------

bool ClipPolygonByPlane(const Vector3f* in, int inCount, const Plane& plane, Vector3f* out, int& outCount,
                        Vector3f* outEdgePoints, int& outEdgeCount)
{
    // The output arrays must not overlap the input, because input points are still read after
    // output has been written; the last edge even goes back to point 0.
    outCount = 0;
    outEdgeCount = 0;
    if (inCount < 3)
        return false;
    for (int i = 0; i < inCount; ++i)
    {
        const Vector3f& cur = in[i];
        const Vector3f& next = in[(i + 1) % inCount];
        // A point exactly on the plane counts as inside, so a polygon that merely touches the
        // plane can come out as one or two points.
        const bool curInside = plane.GetDistanceToPoint(cur) >= 0.0f;
        const bool nextInside = plane.GetDistanceToPoint(next) >= 0.0f;
        if (curInside)
            out[outCount++] = cur;
        if (curInside != nextInside)
        {
            Vector3f crossing;
            // An edge almost parallel to the plane can be refused here even though its ends lie on
            // different sides; the crossing is then left out of both lists.
            if (IntersectSegmentPlane(cur, next, plane, crossing))
            {
                out[outCount++] = crossing;
                outEdgePoints[outEdgeCount++] = crossing;
            }
        }
    }
    return outCount > 0;
}

namespace
{
// Polygons of one clipping pass; a polygon never grows beyond its capacity
// (inputs are cut to half of it, since one pass at most doubles them).
constexpr int kGeomClipPolygons = 12;
constexpr int kGeomClipPoints = 128;

// Only the first count polygons, and in each the first sizes[i] points, hold data.
struct GeomPolygonList
{
    Vector3f points[kGeomClipPolygons][kGeomClipPoints];
    int sizes[kGeomClipPolygons];
    int count = 0;
};
} // namespace

// Treats the slice as a closed surface of polygons, trims it with the six box planes in turn, then
// stretches each remaining point through the box. Up to three points are written per remaining
// polygon point, and repeats are not removed, since neighbouring polygons share corners.
int ClipFrustumByBoxAndExtrude(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box, Vector3f* out, int outCapacity)
{
    GeomPolygonList list;
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}, {0, 1, 5, 4}, {3, 2, 6, 7}};
    for (int f = 0; f < 6; ++f)
    {
        for (int k = 0; k < 4; ++k)
            list.points[f][k] = corners[kFaces[f][k]];
        list.sizes[f] = 4;
    }
    list.count = 6;

    // Normals point into the box. With box.min.y = 2 the first plane has distance -2, so a point
    // at y = 5 is 3 inside.
    Plane boxPlanes[6];
    boxPlanes[0] = Plane{Vector3f(0, 1, 0), -box.min.y};
    boxPlanes[1] = Plane{Vector3f(0, -1, 0), box.max.y};
    boxPlanes[2] = Plane{Vector3f(1, 0, 0), -box.min.x};
    boxPlanes[3] = Plane{Vector3f(-1, 0, 0), box.max.x};
    boxPlanes[4] = Plane{Vector3f(0, 0, 1), -box.min.z};
    boxPlanes[5] = Plane{Vector3f(0, 0, -1), box.max.z};

    Vector3f clipped[kGeomClipPoints];
    Vector3f edge[kGeomClipPoints];
    Vector3f cutPoints[kGeomClipPoints];
    for (int p = 0; p < 6; ++p)
    {
        int cutCount = 0;
        int kept = 0;
        for (int i = 0; i < list.count; ++i)
        {
            // Cutting to 64 points keeps the result within 128, as each input point yields at most
            // itself and one crossing.
            const int inCount = std::min(list.sizes[i], kGeomClipPoints / 2);
            int outCount = 0, edgeCount = 0;
            if (!ClipPolygonByPlane(list.points[i], inCount, boxPlanes[p], clipped, outCount, edge, edgeCount))
                continue;
            // Compacts in place: kept never passes i, so this overwrites polygons already handled.
            // The separate clipped buffer is needed because kept is often equal to i.
            std::copy(clipped, clipped + outCount, list.points[kept]);
            list.sizes[kept] = outCount;
            ++kept;
            for (int e = 0; e < edgeCount && cutCount < kGeomClipPoints; ++e)
                cutPoints[cutCount++] = edge[e];
        }
        list.count = kept;
        // The crossings become a new polygon that covers the hole this plane cut, so later planes
        // can trim it too. The last plane needs none, as its crossings are already in the trimmed
        // polygons. Six faces and at most five such covers make 11, within the 12 slots.
        if (p < 5 && cutCount > 0 && list.count < kGeomClipPolygons)
        {
            std::copy(cutPoints, cutPoints + cutCount, list.points[list.count]);
            list.sizes[list.count] = cutCount;
            ++list.count;
        }
    }

    // The stretch runs against the given direction.
    const Vector3f dir = -direction;
    int written = 0;
    auto push = [&](const Vector3f& v) {
        // Once out is full, further points are dropped and the returned count stays at
        // outCapacity.
        if (written < outCapacity)
            out[written++] = v;
    };
    for (int i = 0; i < list.count; ++i)
    {
        for (int k = 0; k < list.sizes[i]; ++k)
        {
            const Vector3f& pt = list.points[i][k];
            push(pt);
            // Slab test along dir. For a box from y = 0 to 10, a point at y = 4 and dir (0,1,0),
            // tEnter is -4 and tExit is 6, so only the exit at y = 10 is added to the point.
            float tEnter = -1e30f, tExit = 1e30f;
            for (int axis = 0; axis < 3; ++axis)
            {
                const float d = dir[axis];
                // A ray parallel to this slab never crosses its faces, and the point was already
                // clipped to lie between them, so the axis sets no limit.
                if (std::fabs(d) <= 1e-10f)
                    continue;
                float t0 = (box.min[axis] - pt[axis]) / d;
                float t1 = (box.max[axis] - pt[axis]) / d;
                if (t0 > t1)
                    std::swap(t0, t1);
                tEnter = std::max(tEnter, t0);
                tExit = std::min(tExit, t1);
            }
            if (tEnter >= 0.0f)
                push(pt + dir * tEnter);
            if (tExit >= 0.0f)
                push(pt + dir * tExit);
        }
    }
    return written;
}

// Clips before dividing by w, because points behind the eye would otherwise be mirrored into view.
// Runs of one or two points are accepted too, unlike in ClipPolygonByPlane.
MinMaxAABB ProjectedBoundsOfPolygons(const Vector3f* points, const int* sizes, int polygonCount, const Matrix4x4f& matrix)
{
    MinMaxAABB result;
    int offset = 0;
    for (int poly = 0; poly < polygonCount; ++poly)
    {
        const int n = sizes[poly];
        const Vector3f* src = points + offset;
        offset += n;
        if (n <= 0)
            continue;
        // Each of the two cuts adds at most one point per edge.
        const int capacity = 2 * n + 4;
        GeomVec4* a = static_cast<GeomVec4*>(alloca(sizeof(GeomVec4) * static_cast<size_t>(capacity)));
        GeomVec4* b = static_cast<GeomVec4*>(alloca(sizeof(GeomVec4) * static_cast<size_t>(capacity * 2)));
        for (int i = 0; i < n; ++i)
            a[i] = GeomMultiply4(matrix, src[i].x, src[i].y, src[i].z, 1.0f);
        int count = n;
        // Pass 0 keeps w >= 0, pass 1 keeps z + w >= 0.
        for (int pass = 0; pass < 2; ++pass)
        {
            auto dist = [pass](const GeomVec4& v) { return pass == 0 ? v.w : v.z + v.w; };
            int outCount = 0;
            for (int i = 0; i < count; ++i)
            {
                const GeomVec4& cur = a[i];
                const GeomVec4& next = a[(i + 1) % count];
                const float dc = dist(cur), dn = dist(next);
                if (dc >= 0.0f)
                    b[outCount++] = cur;
                if ((dc >= 0.0f) != (dn >= 0.0f) && count > 1)
                {
                    // The signs differ here, so dc - dn cannot be zero. Distances 3 and -1 give t
                    // = 0.75, three quarters of the way to next.
                    const float t = dc / (dc - dn);
                    b[outCount++] = GeomVec4{cur.x + (next.x - cur.x) * t, cur.y + (next.y - cur.y) * t, cur.z + (next.z - cur.z) * t,
                                             cur.w + (next.w - cur.w) * t};
                }
            }
            // The output of this pass becomes the input of the next, and the point loop after both
            // passes reads from a.
            std::swap(a, b);
            count = outCount;
            if (count == 0)
                break;
        }
        for (int i = 0; i < count; ++i)
        {
            // A point on the eye plane stands for one at infinity: clamping
            // below takes it to the edge of the view.
            const float w = std::max(a[i].w, 1e-7f);
            result.Encapsulate(Vector3f(a[i].x / w, a[i].y / w, a[i].z / w));
        }
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        // Without this reset, a result out of view in y or z would be inverted on that axis alone,
        // and IsEmpty looks only at x. A result that gathered no points also ends here, as its min
        // is +inf.
        if (result.min[axis] > 1.0f || result.max[axis] < -1.0f)
        {
            result = MinMaxAABB();
            break;
        }
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        // Clamping leaves the empty box empty: its min stays +inf and its max -inf.
        result.min[axis] = std::max(result.min[axis], -1.0f);
        result.max[axis] = std::min(result.max[axis], 1.0f);
    }
    return result;
}

// ---- boxes ------------------------------------------------------------------

void GetAABBCorners(const AABB& box, Vector3f outCorners[8])
{
    for (int i = 0; i < 8; ++i)
    {
        // The bits of i choose the signs: i = 5 is binary 101, giving +x, -y, +z.
        const Vector3f sign((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
        outCorners[i] = box.center + Scale(sign, box.extent);
    }
}

// Gets the bounds without visiting corners. A quarter turn about z takes extent (1,2,3) to
// (2,1,3); without the magnitudes, the negative matrix entry would give a negative extent.
AABB TransformAABBExtents(const AABB& box, const Matrix4x4f& matrix)
{
    AABB r;
    r.center = matrix.MultiplyPoint3(box.center);
    const Matrix3x3f m(matrix.m_Data);
    r.extent = GeomAbsRotate(m, box.extent);
    return r;
}

AABB TransformAABBCorners(const AABB& box, const Matrix4x4f& matrix)
{
    Vector3f corners[8];
    GetAABBCorners(box, corners);
    MinMaxAABB mm;
    for (const Vector3f& c : corners)
        mm.Encapsulate(matrix.MultiplyPoint3(c));
    return ToAABB(mm);
}

// Like TransformAABBCorners, but keeps the min and max form and passes an empty box through as
// empty.
MinMaxAABB TransformAABB(const MinMaxAABB& box, const Matrix4x4f& matrix)
{
    // The infinities of an empty box would turn into NaNs.
    if (box.IsEmpty())
        return MinMaxAABB();
    Vector3f corners[8];
    GetAABBCorners(ToAABB(box), corners);
    MinMaxAABB mm;
    for (const Vector3f& c : corners)
        mm.Encapsulate(matrix.MultiplyPoint3(c));
    return mm;
}

// The result encloses the turned box, so it usually grows unless the rotation maps axes onto axes.
AABB TransformAABBByRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f r;
    QuaternionToMatrix(rotation, r);
    return AABB{GeomRotate(r, box.center) + position, GeomAbsRotate(r, box.extent)};
}

// Undoes the steps in reverse order, position first and then rotation. The conjugate is the
// inverse only for a unit quaternion. Applying this after TransformAABBByRotation gives a box
// around the first one, not necessarily the same box.
AABB InverseTransformAABBByRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f r;
    QuaternionToMatrix(Conjugate(rotation), r);
    return AABB{GeomRotate(r, box.center - position), GeomAbsRotate(r, box.extent)};
}

// Boxes with equal faces count as inside.
bool IsAABBInside(const AABB& inner, const AABB& outer)
{
    const Vector3f imin = inner.GetMin(), imax = inner.GetMax();
    const Vector3f omin = outer.GetMin(), omax = outer.GetMax();
    for (int i = 0; i < 3; ++i)
        if (imin[i] < omin[i] || imax[i] > omax[i])
            return false;
    return true;
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    // Written as a negated comparison so that a NaN answers false. Being strict, two zero-extent
    // boxes at the same point do not intersect.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.center[i] - b.center[i]) < a.extent[i] + b.extent[i]))
            return false;
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.center[i] - b.center[i]) <= a.extent[i] + b.extent[i]))
            return false;
    return true;
}

bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    // An empty box misses any finite box, since its min of +inf lies above every finite max.
    for (int i = 0; i < 3; ++i)
        if (a.min[i] > b.max[i] || b.min[i] > a.max[i])
            return false;
    return true;
}

bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& outOverlap)
{
    if (!IntersectMinMaxAABB(a, b))
        return false;
    // On one axis, 0 to 4 and 3 to 6 overlap from 3 to 4; boxes that only touch give zero
    // thickness. When they miss, outOverlap is left as it was.
    outOverlap = MinMaxAABB(GeomMaxV(a.min, b.min), GeomMinV(a.max, b.max));
    return true;
}

float SqrDistancePointAABB(const Vector3f& point, const AABB& box)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // The gap is zero while the point lies within the box on this axis. For a box at the
        // origin with extent 1, the point (3,0,2) has gaps 2, 0 and 1, so the sum is 5.
        const float gap = std::max(std::fabs(point[i] - box.center[i]) - box.extent[i], 0.0f);
        sum += gap * gap;
    }
    return sum;
}

bool IntersectAABBSphere(const AABB& box, const Vector3f& center, float radius)
{
    // Strict, so a sphere that just touches misses, and radius 0 misses even from inside the box.
    return SqrDistancePointAABB(center, box) < radius * radius;
}

bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& localToWorld, uint32_t flags, const Vector3f& center,
                                    float radius)
{
    // Two routes: without the non-uniform flag the sphere is taken into box space, where it stays
    // a sphere. With that flag it would become an ellipsoid, so the box is measured in world space
    // instead.
    const Matrix3x3f m(localToWorld.m_Data);
    if (!(flags & kTransformedBoxNonUniformScale))
    {
        float s = 1.0f;
        if (flags & kTransformedBoxUniformScale)
        {
            const float len = localToWorld.GetAxisXLength();
            s = len > 0.0f ? 1.0f / len : 0.0f;
        }
        Matrix3x3f transposed = m;
        transposed.Transpose();
        // For a rotation scaled by k, the inverse is the transpose divided by k squared. With k =
        // 2, s is 0.5: the transpose doubles lengths and s * s quarters them, leaving the needed
        // half. An x axis of zero length makes s zero, and the strict sphere test then answers
        // false.
        const Vector3f local = GeomRotate(transposed, center - localToWorld.GetPosition()) * (s * s);
        return IntersectAABBSphere(localBox, local, radius * s);
    }

    const Vector3f d = center - localToWorld.MultiplyPoint3(localBox.center);
    const float sqrRadius = radius * radius;
    // The box centre belongs to the box, so a sphere holding it overlaps whatever the axes are.
    if (SqrMagnitude(d) < sqrRadius)
        return true;

    Vector3f axes[3] = {m.GetColumn(0), m.GetColumn(1), m.GetColumn(2)};
    float lengths[3];
    Vector3f unit[3];
    for (int i = 0; i < 3; ++i)
    {
        lengths[i] = Magnitude(axes[i]);
        unit[i] = lengths[i] > 0.0f ? axes[i] / lengths[i] : Vector3f(0, 0, 0);
    }
    // Scale combined with rotation can skew the axes, and a skewed box needs true face normals
    // instead of its edge directions.
    const float largestDot = std::max({std::fabs(Dot(unit[0], unit[1])), std::fabs(Dot(unit[0], unit[2])), std::fabs(Dot(unit[1], unit[2]))});
    const bool orthogonal = largestDot < 1e-4f;

    Vector3f normals[3];
    float projected[3];
    if (orthogonal)
    {
        for (int i = 0; i < 3; ++i)
        {
            normals[i] = unit[i];
            projected[i] = localBox.extent[i] * lengths[i];
        }
    }
    else
    {
        // Face normals are the rows of the inverse: each is orthogonal to the
        // other two axes.
        Matrix4x4f inv;
        Matrix4x4f m3;
        m3.SetFromMatrix3x3(m);
        // A flattened matrix has no inverse. Zero rows give zero normals and zero gaps, so the
        // answer is then true for any positive radius.
        if (!InvertMatrix4x4Full(m3, inv))
            inv.SetZero();
        for (int i = 0; i < 3; ++i)
        {
            Vector3f n(inv.Get(i, 0), inv.Get(i, 1), inv.Get(i, 2));
            const float len = Magnitude(n);
            normals[i] = len < 1e-5f ? Vector3f(0, 0, 0) : n / len;
            // The other two axes are orthogonal to this normal, so one axis alone gives the half
            // width along it.
            projected[i] = std::fabs(Dot(normals[i], axes[i] * localBox.extent[i]));
        }
    }
    float gaps[3];
    for (int i = 0; i < 3; ++i)
        gaps[i] = std::max(std::fabs(Dot(d, normals[i])) - std::fabs(projected[i]), 0.0f);
    // Gaps along perpendicular normals add up as squares to the real distance. Along skewed
    // normals they do not, so the largest gap is used; it never exceeds the real distance, so an
    // overlap is not missed, but a near miss by an edge or corner may count as a hit.
    if (orthogonal)
        return gaps[0] * gaps[0] + gaps[1] * gaps[1] + gaps[2] * gaps[2] < sqrRadius;
    return std::max({gaps[0], gaps[1], gaps[2]}) < radius;
}

bool IntersectAABBPlaneBounds(const AABB& box, const Plane& plane)
{
    const float dist = plane.GetDistanceToPoint(box.center);
    // Half the width of the box along the normal. With a centre distance of -3, a projection of 2
    // is outside and one of 3 touches. The normal need not have unit length, as both terms scale
    // alike.
    const float projected = Dot(GeomAbs(plane.normal), box.extent);
    return !(dist + projected < 0.0f);
}

// Conservative: a box beyond a corner of the frustum, yet not wholly behind any single plane,
// still answers true. No planes also gives true.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int planeCount)
{
    for (int i = 0; i < planeCount; ++i)
        if (!IntersectAABBPlaneBounds(box, planes[i]))
            return false;
    return true;
}

bool IntersectAABBPlanesMasked(const AABB& box, const Plane* planes, uint32_t planeMask)
{
    // Stops at the highest set bit, so mask 5 reads planes 0 and 2 and nothing after them.
    for (int i = 0; planeMask != 0; ++i, planeMask >>= 1)
        if ((planeMask & 1u) && !IntersectAABBPlaneBounds(box, planes[i]))
            return false;
    return true;
}

// ---- rays and segments ------------------------------------------------------

bool IntersectRayPlane(const Ray3f& ray, const Plane& plane, float& outT)
{
    const float dn = Dot(plane.normal, ray.direction);
    if (!(dn < 0.0f && std::fabs(dn) > 1e-6f))
        return false;
    // For a plane y = 0 facing up, an origin at y = 5 and direction (0,-1,0), this gives 5. outT
    // is also written when the hit lies behind the origin, so use it only after a true answer.
    outT = -(Dot(plane.normal, ray.origin) + plane.distance) / dn;
    return outT > 0.0f;
}

void IntersectRayPlanes(const Ray3f& ray, const Plane* planes, int planeCount, float& outT, int& outIndex)
{
    outT = -1.0f;
    outIndex = -1;
    for (int i = 0; i < planeCount; ++i)
    {
        // A local t keeps a rejected plane from overwriting the best hit. On equal hits the lower
        // index stays.
        float t;
        if (IntersectRayPlane(ray, planes[i], t) && (outIndex < 0 || t < outT))
        {
            outT = t;
            outIndex = i;
        }
    }
}

float DeepestPlaneViolation(const Vector3f& point, const Plane* planes, int planeCount)
{
    float best = 0.0f;
    bool found = false;
    for (int i = 0; i < planeCount; ++i)
    {
        const float dist = planes[i].GetDistanceToPoint(point);
        // Keeps the negative distance nearest zero: distances -3 and -1 give 1, not 3.
        if (dist < 0.0f && (!found || dist > best))
        {
            best = dist;
            found = true;
        }
    }
    return found ? -best : 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint)
{
    const Vector3f delta = p1 - p0;
    const float m = Dot(plane.normal, delta);
    // The limit applies to the normal times the segment, so a very short segment is refused as
    // well as a parallel one.
    if (std::fabs(m) <= 1e-6f)
        return false;
    const float t = -(Dot(plane.normal, p0) + plane.distance) / m;
    if (t < 0.0f || t > 1.0f)
        return false;
    outPoint = p0 + delta * t;
    return true;
}

// Möller-Trumbore: solves for the distance and the weights u of b and v of c together. Either side
// of the triangle can be hit, t = 0 counts, and outT is written only on a hit.
bool IntersectRayTriangle(const Ray3f& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& outT)
{
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f p = Cross(ray.direction, e2);
    const float det = Dot(e1, p);
    // A near-zero determinant means the ray runs along the triangle's plane or the triangle has
    // almost no area.
    if (std::fabs(det) < 1e-6f)
        return false;
    const float inv = 1.0f / det;
    const Vector3f s = ray.origin - a;
    const float u = Dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(s, e1);
    const float v = Dot(ray.direction, q) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float t = Dot(e2, q) * inv;
    if (t < 0.0f)
        return false;
    outT = t;
    return true;
}

bool IntersectRayAABB(const Ray3f& ray, const AABB& box, float& outNear, float& outFar)
{
    float tNear = -std::numeric_limits<float>::infinity();
    float tFar = std::numeric_limits<float>::infinity();
    const Vector3f mn = box.GetMin(), mx = box.GetMax();
    for (int i = 0; i < 3; ++i)
    {
        // A zero component gives an infinite inverse on purpose: an origin between the faces then
        // yields -inf and +inf, which limit nothing.
        const float inv = 1.0f / ray.direction[i];
        float t0 = (mn[i] - ray.origin[i]) * inv;
        float t1 = (mx[i] - ray.origin[i]) * inv;
        if (t0 > t1)
            std::swap(t0, t1);
        // 0 * inf (origin on a slab face of a parallel ray) counts as inside.
        if (t0 == t0)
            tNear = std::max(tNear, t0);
        if (t1 == t1)
            tFar = std::min(tFar, t1);
    }
    // The box is missed when the slabs' ranges do not overlap, or when it lies wholly behind the
    // origin. From inside the box, outNear is negative.
    if (tFar < tNear || tFar < 0.0f)
        return false;
    outNear = tNear;
    outFar = tFar;
    return true;
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c) { return Magnitude(Cross(b - a, c - a)) * 0.5f; }

bool SphereCoversCapsuleEnds(const Vector3f& p0, const Vector3f& p1, float capsuleRadius, const Vector3f& center, float radius)
{
    const float r2 = radius * radius;
    const float a2 = capsuleRadius * capsuleRadius;
    // Compares radius with the hypotenuse of capsuleRadius and the distance to each end: capsule
    // radius 4 at distance 3 needs a radius above 5.
    return r2 > a2 + SqrMagnitude(center - p0) && r2 > a2 + SqrMagnitude(center - p1);
}

bool AnyBoxOverlapsFour(const FourAABBs& four, const float* boxes, int count)
{
    for (int b = 0; b < count; ++b)
    {
        const float* box = boxes + size_t(b) * 6;
        for (int i = 0; i < 4; ++i)
            if (std::fabs(box[0] - four.centerX[i]) <= box[3] + four.extentX[i] && std::fabs(box[1] - four.centerY[i]) <= box[4] + four.extentY[i] &&
                std::fabs(box[2] - four.centerZ[i]) <= box[5] + four.extentZ[i])
                return true;
    }
    return false;
}

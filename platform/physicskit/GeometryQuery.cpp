/*
 * Answers ray, sweep and overlap queries between two shapes or a ray and a shape, and computes
 * world bounds. Rays are solved analytically per shape, and triangle meshes go through the Bullet
 * BVH. Sweeps and overlaps wrap a convex shape in a ConvexProxy, a core plus a rounding radius,
 * and rest on ConvexGap(), which returns a signed distance. For a mesh target, TrianglesInBox()
 * gathers candidate triangles, and each is then tested as a small convex in world space.
 * raycast(), sweep() and overlap() check their arguments first, and the helpers rely on that.
 */
#include "platform/physicskit/KitInternal.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <limits>

namespace physicskit
{
using namespace detail;

// Copies the geometry into the member that fits its type tag, so the tag must match the real
// class. An unknown type sets invalid and leaves a default sphere behind, which is why a later
// store clears the flag first.
void PxGeometryHolder::storeAny(const PxGeometry& g)
{
    invalid = false;
    switch (g.getType())
    {
    case PxGeometryType::eSPHERE: mSphere = static_cast<const PxSphereGeometry&>(g); break;
    case PxGeometryType::eCAPSULE: mCapsule = static_cast<const PxCapsuleGeometry&>(g); break;
    case PxGeometryType::eBOX: mBox = static_cast<const PxBoxGeometry&>(g); break;
    case PxGeometryType::eCONVEXMESH: mConvex = static_cast<const PxConvexMeshGeometry&>(g); break;
    case PxGeometryType::eTRIANGLEMESH: mMesh = static_cast<const PxTriangleMeshGeometry&>(g); break;
    default: invalid = true; mSphere = PxSphereGeometry(); break;
    }
}

namespace detail
{
// Builds the core shape and radius that ConvexGap() works with. shape points at an object the
// proxy itself holds, so the proxy must stay alive and in place while it is used. On false, shape
// and radius keep their earlier values.
bool ConvexProxy::set(const PxGeometry& g)
{
    switch (g.getType())
    {
    case PxGeometryType::eSPHERE:
    {
        const auto& s = static_cast<const PxSphereGeometry&>(g);
        // The radius is kept in the Bullet shape too: Distance() sees only the centre point, while
        // Penetration() is run with margins and sees the full ball.
        sphere = btSphereShape(s.radius);
        shape = &sphere;
        radius = s.radius;
        return true;
    }
    case PxGeometryType::eCAPSULE:
    {
        // The core segment as a two-point hull, rounded by the radius.
        const auto& c = static_cast<const PxCapsuleGeometry&>(g);
        hull = std::make_unique<btConvexHullShape>();
        hull->addPoint(btVector3(-c.halfHeight, 0, 0), false);
        hull->addPoint(btVector3(c.halfHeight, 0, 0), true);
        hull->setMargin(0);
        shape = hull.get();
        radius = c.radius;
        return true;
    }
    case PxGeometryType::eBOX:
    {
        const auto& b = static_cast<const PxBoxGeometry&>(g);
        box = btBoxShape(ToBt(b.halfExtents));
        // Bullet stores a box shrunk by its margin, and Distance() measures from that smaller
        // core, so the margin has to be zero for an exact gap.
        box.setMargin(0);
        shape = &box;
        radius = 0;
        return true;
    }
    case PxGeometryType::eCONVEXMESH:
    {
        const auto& c = static_cast<const PxConvexMeshGeometry&>(g);
        if (!c.convexMesh)
            return false;
        hull = std::make_unique<btConvexHullShape>();
        const PxVec3* v = c.convexMesh->getVertices();
        for (PxU32 i = 0; i < c.convexMesh->getNbVertices(); ++i)
            hull->addPoint(ToBt(c.scale.apply(v[i])), false);
        hull->recalcLocalAabb();
        hull->setMargin(0);
        shape = hull.get();
        radius = 0;
        return true;
    }
    default:
        return false;
    }
}

// Lets one proxy serve many triangles: the Bullet shape is allocated on the first call, and later
// calls only overwrite its vertices.
void ConvexProxy::setTriangle(const PxVec3& a, const PxVec3& b, const PxVec3& c)
{
    if (!tri)
        tri = std::make_unique<btTriangleShape>(ToBt(a), ToBt(b), ToBt(c));
    else
    {
        tri->m_vertices1[0] = ToBt(a);
        tri->m_vertices1[1] = ToBt(b);
        tri->m_vertices1[2] = ToBt(c);
    }
    tri->setMargin(0);
    shape = tri.get();
    radius = 0;
}

// Gives the signed distance between two rounded shapes: positive when apart, negative when they
// overlap. normal has unit length and points from b to a, and pointOnB is in world space. False
// means that the solver found no answer, which the callers treat as no contact.
bool ConvexGap(const ConvexProxy& a, const btTransform& ta, const ConvexProxy& b, const btTransform& tb, PxReal& gap,
               PxVec3& normal, PxVec3& pointOnB)
{
    btGjkEpaSolver2::sResults r;
    btVector3 guess = ta.getOrigin() - tb.getOrigin();
    // Coinciding origins give the solver no direction to start from, so an arbitrary axis stands
    // in.
    if (guess.fuzzyZero())
        guess = btVector3(1, 0, 0);
    const PxReal radii = a.radius + b.radius;
    if (btGjkEpaSolver2::Distance(a.shape, ta, b.shape, tb, guess, r) && r.distance > 1e-6f)
    {
        // The cores are measured without their radii: sphere centres 3 apart with radii 1 and 0.5
        // give a gap of 1.5. The gap can be negative here too, when only the rounding overlaps.
        gap = r.distance - radii;
        // Bullet gives the normal in a's frame: rotate it into the world.
        normal = ToPx(ta.getBasis() * r.normal).getNormalized();  // from b's core towards a's core
        pointOnB = ToPx(r.witnesses[1]) + normal * b.radius;
        return true;
    }
    // Cores overlap (or touch): penetration depth of the full shapes.
    if (!btGjkEpaSolver2::Penetration(a.shape, ta, b.shape, tb, guess, r, true))
        return false;
    gap = r.distance;  // negative depth
    PxVec3 n = ToPx(ta.getBasis() * r.normal);
    if (n.magnitudeSquared() < 1e-12f)
        n = PxVec3(0, 1, 0);
    n.normalize();
    // Pick the sign that separates a from b when moved by the depth.
    btTransform moved = ta;
    // The step is slightly longer than the depth so that rounding doesn't leave the shapes
    // touching: a gap of -0.5 moves a by 0.5051. If they still overlap there, the normal is turned
    // round.
    moved.setOrigin(ta.getOrigin() + ToBt(n * (-gap * 1.01f + 1e-4f)));
    btGjkEpaSolver2::sResults check;
    if (!(btGjkEpaSolver2::Distance(a.shape, moved, b.shape, tb, guess, check) && check.distance - radii > -1e-5f))
        n = -n;
    normal = n;
    pointOnB = ToPx(r.witnesses[1]);
    return true;
}
} // namespace detail

namespace
{
constexpr PxReal kContactTolerance = 1e-5f;

// Entry and exit of a ray (origin o, direction d) through an axis-aligned box.
bool RaySlab(const PxVec3& o, const PxVec3& d, const PxVec3& mn, const PxVec3& mx, PxReal& tEnter, PxReal& tExit,
             int& enterAxis)
{
    // The interval starts unbounded and each axis narrows it. With o.x = -5, d.x = 1 and a box
    // from -1 to 1, x gives entry 4 and exit 6. A box wholly behind the ray still returns true,
    // with a negative tExit, which callers must reject.
    tEnter = -PX_MAX_F32;
    tExit = PX_MAX_F32;
    enterAxis = -1;
    for (int i = 0; i < 3; ++i)
    {
        // A ray parallel to this pair of planes never crosses them, so it either starts between
        // them or misses. Dividing by the tiny component would give useless values.
        if (std::fabs(d[i]) < 1e-20f)
        {
            if (o[i] < mn[i] || o[i] > mx[i])
                return false;
            continue;
        }
        PxReal t0 = (mn[i] - o[i]) / d[i];
        PxReal t1 = (mx[i] - o[i]) / d[i];
        if (t0 > t1)
            std::swap(t0, t1);
        if (t0 > tEnter)
        {
            tEnter = t0;
            enterAxis = i;
        }
        tExit = std::min(tExit, t1);
        if (tEnter > tExit)
            return false;
    }
    return true;
}

// Result for a ray that starts inside a solid shape: no surface was crossed, so the normal simply
// faces back along the ray. The flags name only those of the three fields the caller asked for.
PxRaycastHit InitialOverlapHit(const PxVec3& origin, const PxVec3& dir, PxHitFlags flags)
{
    PxRaycastHit h;
    h.distance = 0;
    h.position = origin;
    h.normal = -dir;
    h.flags = flags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE);
    return h;
}

PxRaycastHit SurfaceHit(const PxVec3& origin, const PxVec3& dir, PxReal t, const PxVec3& worldNormal, PxHitFlags flags)
{
    PxRaycastHit h;
    h.distance = t;
    h.position = origin + dir * t;
    h.normal = worldNormal;
    h.flags = flags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE);
    return h;
}

// Solves the quadratic for a unit d, whose leading coefficient is 1. From (-5,0,0) along +x at a
// unit sphere around the origin, b = -5, cc = 24 and disc = 1, so t = 4. A start inside or on the
// sphere succeeds with t = 0 whatever maxDist is.
bool RaySphere(const PxVec3& o, const PxVec3& d, const PxVec3& c, PxReal r, PxReal maxDist, PxReal& t, bool& inside)
{
    PxVec3 m = o - c;
    PxReal b = m.dot(d);
    PxReal cc = m.magnitudeSquared() - r * r;
    inside = cc <= 0;
    if (inside)
    {
        t = 0;
        return true;
    }
    if (b > 0)
        return false;
    PxReal disc = b * b - cc;
    if (disc < 0)
        return false;
    t = -b - std::sqrt(disc);
    if (t < 0)
        t = 0;
    return t <= maxDist;
}

// Ray against a capsule whose axis is local X (segment from -h to +h).
bool RayCapsuleLocal(const PxVec3& o, const PxVec3& d, PxReal r, PxReal h, PxReal maxDist, PxReal& t, PxVec3& n, bool& inside)
{
    // Inside test: distance from the origin to the segment.
    PxReal cx = std::clamp(o.x, -h, h);
    // n is not written in this case, so callers must look at inside before using it.
    if ((o - PxVec3(cx, 0, 0)).magnitudeSquared() <= r * r)
    {
        inside = true;
        t = 0;
        return true;
    }
    inside = false;
    PxReal best = PX_MAX_F32;
    PxVec3 bestN;
    // Cylinder part: solve in the YZ plane.
    PxReal a = d.y * d.y + d.z * d.z;
    // A ray along the axis has no motion in YZ, can't cross the side wall and is left to the end
    // caps.
    if (a > 1e-12f)
    {
        PxReal b = o.y * d.y + o.z * d.z;
        PxReal c = o.y * o.y + o.z * o.z - r * r;
        PxReal disc = b * b - a * c;
        if (disc >= 0)
        {
            PxReal tc = (-b - std::sqrt(disc)) / a;
            PxReal x = o.x + d.x * tc;
            if (tc >= 0 && x >= -h && x <= h)
            {
                best = tc;
                PxVec3 p = o + d * tc;
                bestN = PxVec3(0, p.y, p.z).getNormalized();
            }
        }
    }
    for (PxReal end : {-h, h})
    {
        PxReal ts;
        bool in;
        if (RaySphere(o, d, PxVec3(end, 0, 0), r, PX_MAX_F32, ts, in) && !in && ts < best)
        {
            PxVec3 p = o + d * ts;
            // Only the outer half of each end sphere is surface. A hit on its inner half lies
            // within the cylinder part.
            if ((end < 0 && p.x <= -h) || (end > 0 && p.x >= h))
            {
                best = ts;
                bestN = (p - PxVec3(end, 0, 0)).getNormalized();
            }
        }
    }
    if (best > maxDist)
        return false;
    t = best;
    n = bestN;
    return true;
}

// Ray against a scaled convex hull in its local frame (planes clipped).
bool RayConvexLocal(const PxVec3& o, const PxVec3& d, const ConvexMeshImpl& mesh, const PxMeshScale& scale, PxReal maxDist,
                    PxReal& t, PxVec3& n, bool& inside)
{
    // Each plane cuts the ray: planes it faces raise tEnter, planes it leaves lower tExit. The ray
    // hits if it enters all of them before leaving one, and the last plane entered gives the
    // normal.
    PxReal tEnter = -PX_MAX_F32, tExit = PX_MAX_F32;
    PxVec3 enterN;
    bool allInside = true;
    const PxVec3* verts = mesh.getVertices();
    const PxU8* idx = mesh.getIndexBuffer();
    for (const HullPolygon& p : mesh.polygons())
    {
        // Points take the scale and normals its inverse, or a non-uniform scale would tilt them
        // off the face. With scale (2,1,1), edge (1,-1,0) becomes (2,-1,0) and normal (1,1,0)
        // becomes (0.5,1,0), and their dot product is still 0.
        PxVec3 pn = scale.isIdentity() ? p.normal : scale.applyInverse(p.normal).getNormalized();
        PxVec3 onPlane = scale.apply(verts[idx[p.indexBase]]);
        PxReal dist = pn.dot(o - onPlane);  // > 0 outside
        PxReal denom = pn.dot(d);
        if (dist > 0)
            allInside = false;
        if (std::fabs(denom) < 1e-20f)
        {
            if (dist > 0)
                return false;
            continue;
        }
        PxReal tp = -dist / denom;
        if (denom < 0)
        {
            if (tp > tEnter)
            {
                tEnter = tp;
                enterN = pn;
            }
        }
        else if (tp < tExit)
            tExit = tp;
    }
    if (allInside)
    {
        inside = true;
        t = 0;
        return true;
    }
    inside = false;
    if (tEnter > tExit || tExit < 0 || tEnter < 0 || tEnter > maxDist)
        return false;
    t = tEnter;
    n = enterN;
    return true;
}

// Tests each triangle the BVH offers with the Möller-Trumbore method. With multiple set, hits are
// appended until maxHits is reached; otherwise best keeps the nearest one, or the first one if any
// is set. best.t stays at PX_MAX_F32 when nothing was hit.
struct MeshRayCallback final : btTriangleCallback
{
    PxVec3 o, d;  // unscaled mesh space, same parameter as the world ray
    PxReal maxT;
    bool bothSides;
    bool flipWinding;
    bool multiple;
    bool any;
    PxU32 maxHits;
    struct Hit
    {
        PxReal t, u, v;
        PxU32 face;
        PxVec3 localNormal;  // geometric normal, unscaled space
        bool backFace;
    };
    std::vector<Hit>* hits;
    Hit best{PX_MAX_F32, 0, 0, PX_INVALID_FACE, PxVec3(), false};
    bool done = false;

    void processTriangle(btVector3* tri, int, int triangleIndex) override
    {
        // The callback can't stop the BVH traversal, so triangles that come after done is set are
        // turned away here.
        if (done)
            return;
        PxVec3 a = ToPx(tri[0]), b = ToPx(tri[1]), c = ToPx(tri[2]);
        PxVec3 e1 = b - a, e2 = c - a;
        PxVec3 pv = d.cross(e2);
        PxReal det = e1.dot(pv);
        if (std::fabs(det) < 1e-20f)
            return;
        PxVec3 gn = e1.cross(e2);
        if (flipWinding)
            gn = -gn;
        bool backFace = gn.dot(d) > 0;
        if (backFace && !bothSides)
            return;
        PxReal inv = 1.0f / det;
        PxVec3 tv = o - a;
        PxReal u = tv.dot(pv) * inv;
        if (u < 0 || u > 1)
            return;
        PxVec3 qv = tv.cross(e1);
        PxReal v = d.dot(qv) * inv;
        if (v < 0 || u + v > 1)
            return;
        PxReal t = e2.dot(qv) * inv;
        if (t < 0 || t > maxT)
            return;
        if (multiple)
        {
            // Hits are taken in traversal order, not by distance; RaycastTriangleMesh() sorts the
            // ones kept.
            if (hits->size() < maxHits)
                hits->emplace_back(Hit{t, u, v, PxU32(triangleIndex), gn, backFace});
            if (hits->size() >= maxHits)
                done = true;
            return;
        }
        if (t < best.t)
            best = Hit{t, u, v, PxU32(triangleIndex), gn, backFace};
        if (any)
            done = true;
    }
};

PxVec3 MeshNormalToWorld(const PxTransform& pose, const PxMeshScale& scale, const PxVec3& localNormal)
{
    PxVec3 n = scale.isIdentity() ? localNormal : scale.applyInverse(localNormal);
    return pose.rotate(n).getNormalized();
}

PxU32 RaycastTriangleMesh(const PxVec3& origin, const PxVec3& dir, const PxTriangleMeshGeometry& g, const PxTransform& pose,
                          PxReal maxDist, PxHitFlags hitFlags, PxU32 maxHits, PxRaycastHit* out)
{
    auto* mesh = static_cast<TriangleMeshImpl*>(g.triangleMesh);
    PxVec3 lo = pose.transformInv(origin);
    PxVec3 ld = pose.rotateInv(dir);
    if (!g.scale.isIdentity())
    {
        // ld is left unnormalised so that t keeps its world meaning: with a uniform scale of 2,
        // direction (1,0,0) becomes (0.5,0,0), and t = 4 covers 2 mesh units, which are 4 in the
        // world.
        lo = g.scale.applyInverse(lo);
        ld = g.scale.applyInverse(ld);
    }
    PxBounds3 b = mesh->getLocalBounds();
    // A flat mesh has bounds without thickness, which rounding could make the ray miss. For a
    // largest extent of 100 the pad is 0.002.
    PxVec3 pad(1e-3f + 1e-5f * b.getExtents().maxElement());
    PxReal tEnter, tExit;
    int axis;
    if (!RaySlab(lo, ld, b.minimum - pad, b.maximum + pad, tEnter, tExit, axis) || tExit < 0)
        return 0;
    // Clipping to the bounds keeps the segment given to Bullet short even when maxDist is huge.
    // The callback still checks t against maxDist, measured from the true origin.
    PxReal tEnd = std::min(maxDist, tExit);
    PxReal tStart = std::max(0.0f, tEnter);
    if (tStart > tEnd)
        return 0;
    std::vector<MeshRayCallback::Hit> multi;
    MeshRayCallback cb;
    cb.o = lo;
    cb.d = ld;
    cb.maxT = maxDist;
    cb.bothSides = (hitFlags & PxHitFlag::eMESH_BOTH_SIDES) || (g.meshFlags & PxMeshGeometryFlag::eDOUBLE_SIDED);
    // Facing is judged in unscaled mesh space, where a mirroring scale hasn't reversed the
    // winding.
    cb.flipWinding = false;
    cb.multiple = (hitFlags & PxHitFlag::eMESH_MULTIPLE) && maxHits > 1;
    cb.any = (hitFlags & PxHitFlag::eMESH_ANY) != 0;
    cb.maxHits = maxHits;
    cb.hits = &multi;
    mesh->bvh()->performRaycast(&cb, ToBt(lo + ld * tStart), ToBt(lo + ld * tEnd));
    if (!cb.multiple)
    {
        if (cb.best.t == PX_MAX_F32)
            return 0;
        multi.push_back(cb.best);
    }
    std::sort(multi.begin(), multi.end(), [](const auto& x, const auto& y) { return x.t < y.t; });
    PxU32 n = 0;
    for (const auto& h : multi)
    {
        PxVec3 wn = MeshNormalToWorld(pose, g.scale, h.localNormal);
        if (h.backFace)
            wn = -wn;
        PxRaycastHit r = SurfaceHit(origin, dir, h.t, wn, hitFlags);
        r.faceIndex = h.face;
        r.u = h.u;
        r.v = h.v;
        // u and v are filled in either way but flagged only on request, whereas the face index is
        // flagged for every mesh hit.
        if (hitFlags & PxHitFlag::eUV)
            r.flags |= PxHitFlag::eUV;
        r.flags |= PxHitFlag::eFACE_INDEX;
        out[n++] = r;
        if (n >= maxHits)
            break;
    }
    return n;
}

// Runs the check of the concrete class, chosen by type tag. A type with no case counts as invalid,
// so the queries refuse it before their own switches.
bool ValidGeometry(const PxGeometry& g)
{
    switch (g.getType())
    {
    case PxGeometryType::eSPHERE: return static_cast<const PxSphereGeometry&>(g).isValid();
    case PxGeometryType::eCAPSULE: return static_cast<const PxCapsuleGeometry&>(g).isValid();
    case PxGeometryType::eBOX: return static_cast<const PxBoxGeometry&>(g).isValid();
    case PxGeometryType::eCONVEXMESH: return static_cast<const PxConvexMeshGeometry&>(g).isValid();
    case PxGeometryType::eTRIANGLEMESH: return static_cast<const PxTriangleMeshGeometry&>(g).isValid();
    default: return false;
    }
}

// Conservative advancement of `a` along dir against convex `b`.
// Returns false when there is no contact within maxDist.
bool SweepConvexConvex(const ConvexProxy& a, const PxTransform& poseA, const PxVec3& dir, PxReal maxDist, const ConvexProxy& b,
                       const PxTransform& poseB, PxReal& t, PxVec3& normal, PxVec3& point, bool& initialOverlap,
                       PxReal& depth)
{
    // The overlap test comes before any motion, so an initial overlap is found even with maxDist 0
    // or a zero direction. depth is written only in that case.
    btTransform ta = ToBt(poseA), tb = ToBt(poseB);
    PxReal gap;
    PxVec3 n, p;
    initialOverlap = false;
    if (!ConvexGap(a, ta, b, tb, gap, n, p))
        return false;
    if (gap <= kContactTolerance * 0.1f)
    {
        initialOverlap = true;
        t = 0;
        depth = std::max(0.0f, -gap);
        normal = n;
        point = p;
        return true;
    }
    t = 0;
    for (int iter = 0; iter < 96; ++iter)
    {
        // A plane across n separates the two convex shapes, so a can travel gap / closing before
        // it could touch b. A gap of 2 with dir at 60 degrees to -n closes at 0.5 and allows a
        // step of 4. If a isn't moving towards that plane it never reaches b, which also ends a
        // sweep with a zero direction.
        PxReal closing = -dir.dot(n);
        if (closing <= 1e-7f)
            return false;
        t += gap / closing;
        if (t > maxDist)
            return false;
        ta.setOrigin(ToBt(poseA.p + dir * t));
        if (!ConvexGap(a, ta, b, tb, gap, n, p))
            return false;
        if (gap <= kContactTolerance)
        {
            // The step went slightly too deep, so t is moved back by the overlap. The floor of
            // 1e-3 on the speed stops a grazing approach from throwing it far back.
            if (gap < 0)
                t = std::max(0.0f, t + gap / std::max(closing, 1e-3f));
            normal = n;
            point = p;
            return true;
        }
    }
    // Running out of rounds is reported as contact at the distance reached so far.
    normal = n;
    point = p;
    return true;
}

struct MeshTriangleCollector final : btTriangleCallback
{
    std::vector<PxU32>* out;
    void processTriangle(btVector3*, int, int triangleIndex) override { out->push_back(PxU32(triangleIndex)); }
};

// World-space triangles of a mesh geometry whose bounds touch `box`.
void TrianglesInBox(const PxTriangleMeshGeometry& g, const PxTransform& pose, const PxBounds3& box, std::vector<PxU32>& out)
{
    auto* mesh = static_cast<TriangleMeshImpl*>(g.triangleMesh);
    // Local bounds of the world box (corners through the inverse transforms).
    PxBounds3 local;
    // The bits of i choose minimum or maximum per axis: i = 5 takes maximum x, minimum y and
    // maximum z. The box around the turned corners can be larger than the original, so some
    // triangles found may not touch it.
    for (int i = 0; i < 8; ++i)
    {
        PxVec3 c((i & 1) ? box.maximum.x : box.minimum.x, (i & 2) ? box.maximum.y : box.minimum.y,
                 (i & 4) ? box.maximum.z : box.minimum.z);
        PxVec3 l = pose.transformInv(c);
        if (!g.scale.isIdentity())
            l = g.scale.applyInverse(l);
        local.include(l);
    }
    MeshTriangleCollector cb;
    cb.out = &out;
    mesh->bvh()->processAllTriangles(&cb, ToBt(local.minimum), ToBt(local.maximum));
}

void WorldTriangle(const PxTriangleMeshGeometry& g, const PxTransform& pose, PxU32 i, PxVec3& a, PxVec3& b, PxVec3& c)
{
    // Scale comes before pose, the reverse of the way rays are taken into mesh space. Vertex order
    // is kept, so a mirroring scale reverses the winding, which sweep() corrects for.
    static_cast<TriangleMeshImpl*>(g.triangleMesh)->triangle(i, a, b, c);
    a = pose.transform(g.scale.apply(a));
    b = pose.transform(g.scale.apply(b));
    c = pose.transform(g.scale.apply(c));
}

bool IsSweepable(PxGeometryType::Enum t)
{
    return t == PxGeometryType::eSPHERE || t == PxGeometryType::eCAPSULE || t == PxGeometryType::eBOX ||
           t == PxGeometryType::eCONVEXMESH;
}
} // namespace

PxU32 PxGeometryQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geom, const PxTransform& pose,
                               PxReal maxDist, PxHitFlags hitFlags, PxU32 maxHits, PxRaycastHit* rayHits)
{
    if (maxHits == 0 || !rayHits)
        return 0;
    // The form !(maxDist >= 0) refuses NaN along with negative values.
    if (!origin.isFinite() || !unitDir.isNormalized() || !pose.isValid() || !(maxDist >= 0))
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxGeometryQuery::raycast(): invalid origin, direction, pose or distance.");
        return 0;
    }
    if (!ValidGeometry(geom))
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxGeometryQuery::raycast(): invalid geometry.");
        return 0;
    }
    PxReal t = 0;
    bool inside = false;
    PxVec3 n;
    switch (geom.getType())
    {
    case PxGeometryType::eSPHERE:
    {
        PxReal r = static_cast<const PxSphereGeometry&>(geom).radius;
        if (!RaySphere(origin, unitDir, pose.p, r, maxDist, t, inside))
            return 0;
        rayHits[0] = inside ? InitialOverlapHit(origin, unitDir, hitFlags)
                            : SurfaceHit(origin, unitDir, t, (origin + unitDir * t - pose.p).getNormalized(), hitFlags);
        return 1;
    }
    case PxGeometryType::eBOX:
    {
        const PxVec3& he = static_cast<const PxBoxGeometry&>(geom).halfExtents;
        PxVec3 lo = pose.transformInv(origin), ld = pose.rotateInv(unitDir);
        PxReal tEnter, tExit;
        int axis;
        if (!RaySlab(lo, ld, -he, he, tEnter, tExit, axis) || tExit < 0)
            return 0;
        // tExit is not negative here, so an entry at or before 0 means the origin is in or on the
        // box. This comes before the range check, so it counts at maxDist 0 as well.
        if (tEnter <= 0)
        {
            rayHits[0] = InitialOverlapHit(origin, unitDir, hitFlags);
            return 1;
        }
        if (tEnter > maxDist)
            return 0;
        PxVec3 ln;
        // The ray enters through the face that looks against its motion: moving along +x, it meets
        // the -x face.
        ln[axis] = ld[axis] > 0 ? -1.0f : 1.0f;
        rayHits[0] = SurfaceHit(origin, unitDir, tEnter, pose.rotate(ln), hitFlags);
        return 1;
    }
    case PxGeometryType::eCAPSULE:
    {
        const auto& c = static_cast<const PxCapsuleGeometry&>(geom);
        PxVec3 lo = pose.transformInv(origin), ld = pose.rotateInv(unitDir);
        if (!RayCapsuleLocal(lo, ld, c.radius, c.halfHeight, maxDist, t, n, inside))
            return 0;
        rayHits[0] = inside ? InitialOverlapHit(origin, unitDir, hitFlags) : SurfaceHit(origin, unitDir, t, pose.rotate(n), hitFlags);
        return 1;
    }
    case PxGeometryType::eCONVEXMESH:
    {
        const auto& c = static_cast<const PxConvexMeshGeometry&>(geom);
        PxVec3 lo = pose.transformInv(origin), ld = pose.rotateInv(unitDir);
        if (!RayConvexLocal(lo, ld, *static_cast<ConvexMeshImpl*>(c.convexMesh), c.scale, maxDist, t, n, inside))
            return 0;
        rayHits[0] = inside ? InitialOverlapHit(origin, unitDir, hitFlags) : SurfaceHit(origin, unitDir, t, pose.rotate(n), hitFlags);
        return 1;
    }
    case PxGeometryType::eTRIANGLEMESH:
        return RaycastTriangleMesh(origin, unitDir, static_cast<const PxTriangleMeshGeometry&>(geom), pose, maxDist, hitFlags,
                                   maxHits, rayHits);
    default:
        return 0;
    }
}

bool PxGeometryQuery::sweep(const PxVec3& unitDir, PxReal maxDist, const PxGeometry& geom0, const PxTransform& pose0,
                            const PxGeometry& geom1, const PxTransform& pose1, PxSweepHit& hit, PxHitFlags hitFlags, PxReal)
{
    // A zero direction is allowed: only an initial overlap can then be found.
    if (!(unitDir.isNormalized() || unitDir.isZero()) || !pose0.isValid() || !pose1.isValid() || !(maxDist >= 0) ||
        !IsSweepable(geom0.getType()) ||
        !ValidGeometry(geom0) || !ValidGeometry(geom1))
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxGeometryQuery::sweep(): invalid arguments.");
        return false;
    }
    // An infinite sweep only needs to pass the target.
    PxBounds3 b0 = getWorldBounds(geom0, pose0, 1.0f), b1 = getWorldBounds(geom1, pose1, 1.0f);
    // A centre distance of 10 with extents of length 1 and 2 gives a reach of 14. The cap also
    // keeps the swept bounds below from growing with a very large maxDist.
    PxReal reach = (b1.getCenter() - pose0.p).magnitude() + b0.getExtents().magnitude() + b1.getExtents().magnitude() + 1.0f;
    PxReal dist = std::min(maxDist, reach);
    const bool mtd = (hitFlags & PxHitFlag::eMTD) != 0;
    ConvexProxy a;
    a.set(geom0);
    hit = PxSweepHit();
    PxReal t, depth = 0;
    PxVec3 n, p;
    bool initial;
    if (geom1.getType() != PxGeometryType::eTRIANGLEMESH)
    {
        ConvexProxy b;
        if (!b.set(geom1) || !SweepConvexConvex(a, pose0, unitDir, dist, b, pose1, t, n, p, initial, depth))
            return false;
    }
    else
    {
        const auto& mg = static_cast<const PxTriangleMeshGeometry&>(geom1);
        const bool bothSides = (hitFlags & PxHitFlag::eMESH_BOTH_SIDES) || (mg.meshFlags & PxMeshGeometryFlag::eDOUBLE_SIDED);
        // The motion is a straight line without rotation, so the bounds of its start and end
        // together hold everything in between.
        PxBounds3 swept = b0;
        PxBounds3 end = getWorldBounds(geom0, PxTransform(pose0.p + unitDir * dist, pose0.q), 1.0f);
        swept.include(end);
        std::vector<PxU32> tris;
        TrianglesInBox(mg, pose1, swept, tris);
        ConvexProxy tri;
        bool found = false;
        initial = false;
        PxReal bestT = PX_MAX_F32;
        for (PxU32 ti : tris)
        {
            PxVec3 va, vb, vc;
            WorldTriangle(mg, pose1, ti, va, vb, vc);
            PxVec3 fn = (vb - va).cross(vc - va);
            // Mirroring reversed the vertex order of the world triangle, so the normal is turned
            // back before the facing test.
            if (mg.scale.hasNegativeDeterminant())
                fn = -fn;
            if (fn.magnitudeSquared() < 1e-30f)
                continue;
            bool back = fn.dot(unitDir) > 0;
            tri.setTriangle(va, vb, vc);
            PxReal tt, dd = 0;
            PxVec3 nn, pp;
            bool in;
            // The vertices are already in world space, hence the identity pose. Capping the range
            // at bestT lets triangles farther away than the current best drop out early.
            if (!SweepConvexConvex(a, pose0, unitDir, std::min(dist, bestT), tri, PxTransform(), tt, nn, pp, in, dd))
                continue;
            // An initial overlap counts from either side, and whether there is one is known only
            // after the sweep.
            if (back && !bothSides && !in)
                continue;
            if (in)
            {
                // Of several initial overlaps the deepest wins: depths 0.02 and then 0.05 leave
                // the second triangle's normal and index in place. Setting bestT to 0 limits the
                // triangles that follow to initial overlaps too.
                if (!initial || dd > depth)
                {
                    depth = dd;
                    n = nn;
                    p = pp;
                    hit.faceIndex = ti;
                }
                initial = true;
                found = true;
                bestT = 0;
                continue;
            }
            if (!initial && tt < bestT)
            {
                bestT = tt;
                n = nn;
                p = pp;
                hit.faceIndex = ti;
                found = true;
            }
        }
        if (!found)
            return false;
        t = initial ? 0 : bestT;
    }
    hit.flags = hitFlags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE);
    if (initial)
    {
        // With eMTD the depth is returned as a negative distance, together with the contact normal
        // and point. Otherwise the hit has the form of a ray that starts inside, and a zero
        // direction yields a zero normal.
        if (mtd)
        {
            hit.distance = -depth;
            hit.normal = n;
            hit.position = p;
        }
        else
        {
            hit.distance = 0;
            hit.normal = -unitDir;
            hit.position = pose0.p;
        }
        return true;
    }
    hit.distance = t;
    hit.normal = n;
    hit.position = p;
    return true;
}

bool PxGeometryQuery::overlap(const PxGeometry& geom0, const PxTransform& pose0, const PxGeometry& geom1, const PxTransform& pose1)
{
    if (!ValidGeometry(geom0) || !ValidGeometry(geom1) || !pose0.isValid() || !pose1.isValid())
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxGeometryQuery::overlap(): invalid arguments.");
        return false;
    }
    const bool mesh0 = geom0.getType() == PxGeometryType::eTRIANGLEMESH;
    const bool mesh1 = geom1.getType() == PxGeometryType::eTRIANGLEMESH;
    if (mesh0 && mesh1)
    {
        PXK_ERROR(PxErrorCode::eINVALID_OPERATION, "PxGeometryQuery::overlap(): triangle mesh against triangle mesh is not supported.");
        return false;
    }
    // Swapping puts the mesh second. The recursion goes one level deep, as geom1 is known not to
    // be a mesh here.
    if (mesh0)
        return overlap(geom1, pose1, geom0, pose0);
    if (geom0.getType() == PxGeometryType::eSPHERE && geom1.getType() == PxGeometryType::eSPHERE)
    {
        PxReal r = static_cast<const PxSphereGeometry&>(geom0).radius + static_cast<const PxSphereGeometry&>(geom1).radius;
        // Squared lengths avoid the root, and the small factor lets spheres that just touch count
        // as overlapping despite rounding.
        return (pose0.p - pose1.p).magnitudeSquared() <= r * r * (1.0f + 1e-6f);
    }
    ConvexProxy a;
    a.set(geom0);
    PxReal gap;
    PxVec3 n, p;
    if (!mesh1)
    {
        ConvexProxy b;
        b.set(geom1);
        // A gap within the tolerance counts as touching, and a failed solve as no overlap.
        return ConvexGap(a, ToBt(pose0), b, ToBt(pose1), gap, n, p) && gap <= kContactTolerance;
    }
    const auto& mg = static_cast<const PxTriangleMeshGeometry&>(geom1);
    std::vector<PxU32> tris;
    TrianglesInBox(mg, pose1, getWorldBounds(geom0, pose0, 1.0f), tris);
    ConvexProxy tri;
    btTransform ta = ToBt(pose0);
    for (PxU32 ti : tris)
    {
        PxVec3 va, vb, vc;
        WorldTriangle(mg, pose1, ti, va, vb, vc);
        if ((vb - va).cross(vc - va).magnitudeSquared() < 1e-30f)
            continue;
        tri.setTriangle(va, vb, vc);
        if (ConvexGap(a, ta, tri, btTransform::getIdentity(), gap, n, p) && gap <= kContactTolerance)
            return true;
    }
    return false;
}

// Returns the axis-aligned box of the posed shape. An unknown type or a null mesh returns the
// bounds as constructed, without inflation.
PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& geom, const PxTransform& pose, PxReal inflation)
{
    PxBounds3 b;
    switch (geom.getType())
    {
    case PxGeometryType::eSPHERE:
        b = PxBounds3::centerExtents(pose.p, PxVec3(static_cast<const PxSphereGeometry&>(geom).radius));
        break;
    case PxGeometryType::eCAPSULE:
    {
        const auto& c = static_cast<const PxCapsuleGeometry&>(geom);
        // With halfHeight 2, radius 0.5 and the axis turned to y, the half axis is (0,2,0) and the
        // extents are (0.5,2.5,0.5).
        PxVec3 axis = pose.rotate(PxVec3(c.halfHeight, 0, 0));
        b = PxBounds3::centerExtents(pose.p, axis.abs() + PxVec3(c.radius));
        break;
    }
    case PxGeometryType::eBOX:
    {
        const PxVec3& he = static_cast<const PxBoxGeometry&>(geom).halfExtents;
        // Each rotated half axis adds its absolute reach: half extents of 1 turned 45 degrees
        // about z reach 0.707 + 0.707 = 1.414 in x and y, and 1 in z.
        PxVec3 ext = pose.rotate(PxVec3(he.x, 0, 0)).abs() + pose.rotate(PxVec3(0, he.y, 0)).abs() +
                     pose.rotate(PxVec3(0, 0, he.z)).abs();
        b = PxBounds3::centerExtents(pose.p, ext);
        break;
    }
    case PxGeometryType::eCONVEXMESH:
    {
        const auto& c = static_cast<const PxConvexMeshGeometry&>(geom);
        if (!c.convexMesh)
            return b;
        for (PxU32 i = 0; i < c.convexMesh->getNbVertices(); ++i)
            b.include(pose.transform(c.scale.apply(c.convexMesh->getVertices()[i])));
        break;
    }
    case PxGeometryType::eTRIANGLEMESH:
    {
        const auto& m = static_cast<const PxTriangleMeshGeometry&>(geom);
        if (!m.triangleMesh)
            return b;
        PxBounds3 l = m.triangleMesh->getLocalBounds();
        // Eight corners stand for the whole mesh, so the cost doesn't grow with its size, but
        // after a rotation the box can be larger than the triangles need.
        for (int i = 0; i < 8; ++i)
        {
            PxVec3 c((i & 1) ? l.maximum.x : l.minimum.x, (i & 2) ? l.maximum.y : l.minimum.y, (i & 4) ? l.maximum.z : l.minimum.z);
            b.include(pose.transform(m.scale.apply(c)));
        }
        break;
    }
    default:
        return b;
    }
    // The factor scales the half extents about the centre: 1.1 turns 2 into 2.2. An empty box has
    // no meaningful centre and is left alone.
    if (inflation != 1.0f && !b.isEmpty())
        b = PxBounds3::centerExtents(b.getCenter(), b.getExtents() * inflation);
    return b;
}
} // namespace physicskit

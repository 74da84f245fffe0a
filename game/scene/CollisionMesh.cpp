/*
 * Casts rays against a triangle mesh held as plain arrays: corner positions, three corner indices
 * per triangle and one plane per triangle. The arrays come either from an engine mesh, with the
 * planes computed once at that point, or from a binary stream that already holds them; one of the
 * two has to happen before a member raycast or a write. The member raycast uses the stored planes
 * to discard triangles cheaply and runs the corner test only on hits nearer than the best so far.
 * The static helpers work on what the caller passes and share one barycentric test, so both
 * raycasts treat edges alike.
 */
#include "game/scene/CollisionMesh.h"

#include "game/services/GameUtil.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"

namespace Game
{
namespace Z = ZeruzEngine;

void CollisionMesh::Ctor(Ref<Z::Mesh> source)
{
    mesh = source;
    vertices = source->get_vertices();
    normals = source->get_normals();
    triangles = source->get_triangles();
    triangleCount = triangles->get_Length() / 3;
    // Comes last because it reads the vertices and triangles set above.
    ComputePlanes();
}

void CollisionMesh::ComputePlanes()
{
    const int32_t n = triangles->get_Length() / 3;
    planes = rt::NewArray<Z::Vector4>(n);
    for (int32_t t = 0; t < n; ++t)
    {
        // Triangle t owns the indices 3t to 3t+2, so triangle 2 uses 6, 7 and 8. The plane keeps
        // its normal in xyz and its distance in w, the layout Raycast unpacks.
        const Z::Plane p((*vertices)[(*triangles)[3 * t]], (*vertices)[(*triangles)[3 * t + 1]], (*vertices)[(*triangles)[3 * t + 2]]);
        (*planes)[t] = Z::Vector4(p.m_Normal.x, p.m_Normal.y, p.m_Normal.z, p.m_Distance);
    }
}

Ref<rt::Array<Z::Vector3>> CollisionMesh::GetTriangle(int32_t t)
{
    Ref<rt::Array<Z::Vector3>> corners = rt::NewArray<Z::Vector3>(3);
    GetTriangle(t, corners);
    return corners;
}

// Fills the caller's array, which needs room for three corners, so a loop over triangles can reuse
// one array.
void CollisionMesh::GetTriangle(int32_t t, Ref<rt::Array<Z::Vector3>> corners)
{
    for (int32_t i = 0; i < 3; ++i)
        (*corners)[i] = (*vertices)[(*triangles)[3 * t + i]];
}

// The order of the corners decides which way the normal points: swapping two of them flips it.
Z::Vector3 CollisionMesh::GetNormal(Ref<rt::Array<Z::Vector3>> c)
{
    return Z::Plane((*c)[0], (*c)[1], (*c)[2]).m_Normal;
}

int32_t CollisionMesh::IndexOfPoint(Ref<rt::Array<Z::Vector3>> points, Z::Vector3 p)
{
    const int32_t n = points->get_Length();
    // The limit is on the squared distance, so points closer than about 0.0316 count as the same:
    // a gap of 0.03 gives 0.0009 and matches, 0.04 gives 0.0016 and does not. The first match
    // wins.
    for (int32_t i = 0; i < n; ++i)
        if (((*points)[i] - p).get_sqrMagnitude() < 0.001f)
            return i;
    return -1;
}

// For two triangles that share an edge, gives the index in a of the corner opposite that edge; -1
// means b has all three corners.
int32_t CollisionMesh::FindUnsharedCorner(Ref<rt::Array<Z::Vector3>> a, Ref<rt::Array<Z::Vector3>> b)
{
    for (int32_t i = 0; i < 3; ++i)
        if (IndexOfPoint(b, (*a)[i]) == -1)
            return i;
    return -1;
}

namespace
{
// Solves p = u*a + v*b + w*c with u + v + w = 1 from dot products alone, which lets one body serve
// 2D and 3D. A 3D point off the plane gets the weights of its projection onto it.
template<class V>
void Weights(V p, V a, V b, V c, float* u, float* v, float* w)
{
    const V e0 = b - a, e1 = c - a, e2 = p - a;
    const float d00 = V::Dot(e0, e0), d01 = V::Dot(e0, e1), d11 = V::Dot(e1, e1);
    const float d20 = V::Dot(e2, e0), d21 = V::Dot(e2, e1);
    const float inv = 1.0f / (d11 * d00 - d01 * d01);
    *v = (d11 * d20 - d01 * d21) * inv;
    *w = (d00 * d21 - d01 * d20) * inv;
    *u = 1.0f - *v - *w;
}

template<class V>
bool Inside(V p, V a, V b, V c)
{
    float u, v, w;
    Weights(p, a, b, c, &u, &v, &w);
    // u + v < 1 is the same as w > 0, so a point on edge ab is outside while the other two edges
    // count as inside, except at a and b.
    return u >= 0.0f && v >= 0.0f && u + v < 1.0f;
}
}  // namespace

void CollisionMesh::Barycentric(Z::Vector3 p, Z::Vector3 a, Z::Vector3 b, Z::Vector3 c, float* u, float* v, float* w) { Weights(p, a, b, c, u, v, w); }
bool CollisionMesh::PointInTriangle(Z::Vector3 p, Z::Vector3 a, Z::Vector3 b, Z::Vector3 c) { return Inside(p, a, b, c); }
void CollisionMesh::Barycentric2D(Z::Vector2 p, Z::Vector2 a, Z::Vector2 b, Z::Vector2 c, float* u, float* v, float* w) { Weights(p, a, b, c, u, v, w); }
bool CollisionMesh::PointInTriangle2D(Z::Vector2 p, Z::Vector2 a, Z::Vector2 b, Z::Vector2 c) { return Inside(p, a, b, c); }

bool CollisionMesh::Raycast(Z::Vector3 o, Z::Vector3 d, float maxDistance, CollisionHit* hit)
{
    // These values are what the caller sees on a miss; the distance also has to start at the
    // largest float so that the first hit can beat it.
    hit->point = Z::Vector3(0.0f, 0.0f, 0.0f);
    hit->normal = Z::Vector3(0.0f, 1.0f, 0.0f);
    hit->distance = 3.4028235e38f;
    hit->triangle = -1;
    for (int32_t t = 0; t < triangleCount; ++t)
    {
        const Z::Vector4 pl = (*planes)[t];
        const Z::Vector3 n(pl.x, pl.y, pl.z);
        const float dn = Z::Vector3::Dot(d, n);
        // Only faces turned toward the ray.
        if (dn > -1.401298e-45f)
            continue;
        // Distance along d in units of its length. From (0,5,0) along (0,-1,0) to the plane y = 0
        // with normal (0,1,0), dn is -1 and s is 5. An origin behind the face gives a negative s.
        const float s = (Z::Vector3::Dot(o, n) + pl.w) / -dn;
        // Written as a negated range so that a NaN fails it too. The strict comparison keeps the
        // earlier triangle when two are equally near.
        if (!(0.0f <= s && s < maxDistance && s < hit->distance))
            continue;
        const Z::Vector3 p = o + d * s;
        if (PointInTriangle(p, (*vertices)[(*triangles)[3 * t]], (*vertices)[(*triangles)[3 * t + 1]], (*vertices)[(*triangles)[3 * t + 2]]))
        {
            hit->point = p;
            hit->normal = n;
            hit->distance = s;
            hit->triangle = t;
        }
    }
    return hit->triangle != -1;
}

bool CollisionMesh::RaycastTriangles(Ref<rt::Array<Z::Vector3>> v, Ref<rt::Array<int32_t>> tri, Z::Vector3 origin, Z::Vector3 direction,
                                     float maxDistance, int32_t* index)
{
    const Z::Ray ray(origin, direction);
    float best = 3.4028235e38f;
    *index = -1;
    const int32_t n = tri->get_Length() / 3;
    for (int32_t t = 0; t < n; ++t)
    {
        const Z::Vector3 a = (*v)[(*tri)[3 * t]], b = (*v)[(*tri)[3 * t + 1]], c = (*v)[(*tri)[3 * t + 2]];
        float e = 0.0f;
        // Builds each plane from the corners, so it needs no stored planes, and leaves the corner
        // test until the hit is known to be nearer than the best. The index returned counts
        // triangles, not entries of tri.
        if (Z::Plane(a, b, c).Raycast(ray, &e) && e < best && e < maxDistance && PointInTriangle(ray.GetPoint(e), a, b, c))
        {
            best = e;
            *index = t;
        }
    }
    return *index != -1;
}

// The order here has to match Read, which takes the arrays back one after another.
void CollisionMesh::Write(Ref<System::IO::BinaryWriter> w)
{
    w->WriteInt32(kMagic);
    w->WriteInt32(triangleCount);
    GameUtil::WriteVector3Array(w, vertices);
    GameUtil::WriteVector3Array(w, normals);
    GameUtil::WriteVector4Array(w, planes);
    GameUtil::WriteIntArray(w, triangles);
}

bool CollisionMesh::Read(Ref<System::IO::BinaryReader> r)
{
    if (r->ReadInt32() != kMagic)
        return false;
    const int32_t count = r->ReadInt32();
    // Read into locals first, so a refused file leaves the arrays already held untouched.
    Ref<rt::Array<Z::Vector3>> v = GameUtil::ReadVector3Array(r);
    Ref<rt::Array<Z::Vector3>> nrm = GameUtil::ReadVector3Array(r);
    Ref<rt::Array<Z::Vector4>> pl = GameUtil::ReadVector4Array(r);
    Ref<rt::Array<int32_t>> tri = GameUtil::ReadIntArray(r);
    // The raycast walks the count through planes and corners: a file whose
    // arrays disagree, or whose corners name missing vertices, is refused.
    if (count < 0 || pl->get_Length() != count || tri->get_Length() != 3 * static_cast<int64_t>(count))
        return false;
    for (int32_t i = 0; i < tri->get_Length(); ++i)
        if ((*tri)[i] < 0 || (*tri)[i] >= v->get_Length())
            return false;
    vertices = v;
    normals = nrm;
    planes = pl;
    triangles = tri;
    triangleCount = count;
    mesh = nullptr;
    return true;
}
}  // namespace Game

ZERUZ_REGISTER(Game::CollisionHit)
ZERUZ_REGISTER(Game::CollisionMesh)

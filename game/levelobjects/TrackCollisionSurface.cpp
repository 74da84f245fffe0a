#include "game/levelobjects/TrackCollisionSurface.h"

#include <cfloat>
#include <cmath>

#include "game/services/GameUtil.h"
#include "game/services/ObjectFactory.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
float Axis(Z::Vector3 v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
void SetAxis(Z::Vector3* v, int i, float f) { (i == 0 ? v->x : i == 1 ? v->y : v->z) = f; }
}  // namespace

TrackCollisionPart::TrackCollisionPart(Ref<rt::Array<Z::Vector3>> vertices, Ref<rt::Array<uint16_t>> ids)
{
    const int32_t idCount = ids == nullptr ? 0 : ids->get_Length();
    faceIds = rt::NewArray<uint16_t>(idCount);
    for (int32_t i = 0; i < idCount; ++i)
        (*faceIds)[i] = (*ids)[i];
    const int32_t n = vertices == nullptr ? 0 : vertices->get_Length() / 3;
    planes = rt::NewArray<Z::Vector4>(n);
    triangles = rt::NewArray<BarycentricTriangle>(n);
    if (vertices == nullptr || vertices->get_Length() == 0)
        return;
    Z::Vector3 lo = (*vertices)[0], hi = lo;
    for (int32_t t = 0; t < n; ++t)
    {
        const Z::Vector3 a = (*vertices)[3 * t], b = (*vertices)[3 * t + 1], c = (*vertices)[3 * t + 2];
        const Z::Vector3 normal = Z::Vector3::Cross(b - a, c - a).get_normalized();
        (*planes)[t] = Z::Vector4(normal.x, normal.y, normal.z, -Z::Vector3::Dot(normal, a));
        (*triangles)[t] = BarycentricTriangle(a, b, c);
        for (Z::Vector3 p : {a, b, c})
        {
            lo = Z::Vector3::Min(lo, p);
            hi = Z::Vector3::Max(hi, p);
        }
    }
    Z::Vector3 centre, extents;
    for (int i = 0; i < 3; ++i)
    {
        // Grown by one, then whole numbers (halves to even) ...
        const float c = Z::Mathf::Round((Axis(lo, i) + Axis(hi, i)) * 0.5f);
        float e = Z::Mathf::Round((Axis(hi, i) - Axis(lo, i)) * 0.5f + 0.5f);
        // ... but never cutting a triangle off at the box's edge.
        const float need = std::ceil(std::fmax(c - Axis(lo, i), Axis(hi, i) - c));
        if (e < need)
            e = need;
        SetAxis(&centre, i, c);
        SetAxis(&extents, i, e);
    }
    bounds.m_Center = centre;
    bounds.m_Extents = extents;
}

void TrackCollisionPart::Read(Ref<System::IO::BinaryReader> r)
{
    planes = GameUtil::ReadVector4Array(r);
    const int32_t n = r->ReadInt32();
    if (n < 0 || static_cast<int64_t>(n) * BarycentricTriangle::kFileBytes > BytesLeft(r.Get()))
        RaiseEndOfData();
    triangles = rt::NewArray<BarycentricTriangle>(n);
    for (int32_t i = 0; i < n; ++i)
        (*triangles)[i].Read(r);
    faceIds = GameUtil::ReadUInt16Array(r);
    if (n != planes->get_Length() || faceIds->get_Length() < (n + 1) / 2)
        RaiseEndOfData();
    const Z::Vector3 lo = GameUtil::ReadVector3(r);
    const Z::Vector3 hi = GameUtil::ReadVector3(r);
    bounds.SetMinMax(lo, hi);
}

void TrackCollisionPart::Write(Ref<System::IO::BinaryWriter> w) const
{
    GameUtil::WriteVector4Array(w, planes);
    w->WriteInt32(triangles->get_Length());
    for (int32_t i = 0; i < triangles->get_Length(); ++i)
        (*triangles)[i].Write(w);
    GameUtil::WriteUInt16Array(w, faceIds);
    GameUtil::WriteVector3(w, bounds.get_min());
    GameUtil::WriteVector3(w, bounds.get_max());
}

bool TrackCollisionPart::Raycast(Z::Ray ray, TrackHit* hit, float maxDistance) const
{
    if (bounds.SqrDistance(ray.m_Origin) > maxDistance * maxDistance)
        return false;
    float enter = 0.0f;
    if (!Z::Bounds::IntersectRayAABB(ray, bounds, &enter) || enter > maxDistance)
        return false;
    bool improved = false;
    // One pass over plain arrays: the counts were checked to agree when the
    // part was read or built.
    const int32_t n = planes->get_Length();
    const Z::Vector4* pl = planes->data();
    const BarycentricTriangle* tri = triangles->data();
    const Z::Vector3 o = ray.m_Origin, d = ray.m_Direction;
    for (int32_t i = 0; i < n; ++i)
    {
        const Z::Vector4 q = pl[i];
        const float facing = d.x * q.x + d.y * q.y + d.z * q.z;
        // Only triangles facing the ray count.
        if (!(facing <= -FLT_MIN))
            continue;
        const float t = (o.x * q.x + o.y * q.y + o.z * q.z + q.w) / -facing;
        if (!(t >= 0.0f && t < maxDistance && t < hit->distance))
            continue;
        const Z::Vector3 p = o + d * t;
        if (!tri[i].Contains(p))
            continue;
        hit->point = p;
        hit->distance = t;
        hit->normal = Z::Vector3(q.x, q.y, q.z);
        hit->faceId = (*faceIds)[i / 2];
        improved = true;
    }
    return improved;
}

bool TrackCollisionSurface::Read(Ref<System::IO::BinaryReader> r)
{
    if (r->ReadInt32() != kMagic)
    {
        m_hParts = nullptr;
        return false;
    }
    const int32_t n = r->ReadInt32();
    if (n < 0 || static_cast<int64_t>(n) * TrackCollisionPart::kLeastFileBytes > BytesLeft(r.Get()))
        RaiseEndOfData();
    Ref<rt::Array<TrackCollisionPart>> parts = rt::NewArray<TrackCollisionPart>(n);
    for (int32_t i = 0; i < n; ++i)
        (*parts)[i].Read(r);
    m_hParts = parts;
    return true;
}

void TrackCollisionSurface::Write(Ref<System::IO::BinaryWriter> w)
{
    w->WriteInt32(kMagic);
    const int32_t n = m_hParts == nullptr ? 0 : m_hParts->get_Length();
    w->WriteInt32(n);
    for (int32_t i = 0; i < n; ++i)
        (*m_hParts)[i].Write(w);
}

bool TrackCollisionSurface::Raycast(TrackHit* hit, Z::Vector3 origin, Z::Vector3 direction, float maxDistance)
{
    const Z::Ray ray(origin, direction);
    *hit = TrackHit();
    hit->normal = Z::Vector3(0.0f, 1.0f, 0.0f);
    hit->distance = FLT_MAX;
    const int32_t n = m_hParts == nullptr ? 0 : m_hParts->get_Length();
    for (int32_t i = 0; i < n; ++i)
        (*m_hParts)[i].Raycast(ray, hit, maxDistance);
    return hit->faceId != -1;
}
}  // namespace Game

ZERUZ_REGISTER(Game::TrackHit)
ZERUZ_REGISTER(Game::TrackCollisionPart)
ZERUZ_REGISTER(Game::TrackCollisionSurface)

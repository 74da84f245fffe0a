#include "game/levelobjects/TrackCollisionSurface.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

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

constexpr float kUnbounded = std::numeric_limits<float>::infinity();

void SetUnbounded(float* box)
{
    for (int k = 0; k < 3; ++k)
    {
        box[k] = -kUnbounded;
        box[3 + k] = kUnbounded;
    }
}

// Grows the box by every point the triangle test can accept for triangle
// i: the triangle's corners, widened by far more than the rounding of the
// test.  False, leaving the box alone, when the plane and the triangle's
// numbers are not those of one triangle whose shape keeps that rounding
// small (finite, agreeing to float precision, no sliver): the test's
// region is then not bounded by the corners.
bool GrowByTriangle(float* box, const Z::Vector4& q, const BarycentricTriangle& t)
{
    const double ab[3] = {t.ab.x, t.ab.y, t.ab.z}, ac[3] = {t.ac.x, t.ac.y, t.ac.z}, a[3] = {t.a.x, t.a.y, t.a.z};
    const double all[] = {ab[0], ab[1], ab[2], ac[0], ac[1], ac[2], a[0], a[1], a[2], t.abab, t.abac, t.acac, t.inv, q.x, q.y, q.z, q.w};
    for (double v : all)
        if (!std::isfinite(v))
            return false;
    const double e1 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    const double e2 = ac[0] * ac[0] + ac[1] * ac[1] + ac[2] * ac[2];
    const double e12 = ab[0] * ac[0] + ab[1] * ac[1] + ab[2] * ac[2];
    const double det = e1 * e2 - e12 * e12;
    if (!(e1 > 0.0 && e2 > 0.0 && det > 0.0))
        return false;
    // Shape: angle and side ratio bounded, so the barycentric rounding stays
    // well below the widening.
    if (e1 * e2 > 100.0 * det || e1 > 100.0 * e2 || e2 > 100.0 * e1)
        return false;
    if (std::fabs(t.abab - e1) > 1e-6 * e1 || std::fabs(t.acac - e2) > 1e-6 * e2 || std::fabs(t.abac - e12) > 1e-6 * std::sqrt(e1 * e2) ||
        std::fabs(t.inv * det - 1.0) > 1e-3)
        return false;
    double n[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    double lo[3], hi[3], extent = 0.0, far = 0.0;
    for (int k = 0; k < 3; ++k)
    {
        n[k] /= len;
        lo[k] = std::fmin(a[k], std::fmin(a[k] + ab[k], a[k] + ac[k]));
        hi[k] = std::fmax(a[k], std::fmax(a[k] + ab[k], a[k] + ac[k]));
        extent = std::fmax(extent, hi[k] - lo[k]);
        far = std::fmax(far, std::fmax(std::fabs(lo[k]), std::fabs(hi[k])));
    }
    const double w = -(n[0] * a[0] + n[1] * a[1] + n[2] * a[2]);
    if (std::fabs(q.x - n[0]) > 1e-6 || std::fabs(q.y - n[1]) > 1e-6 || std::fabs(q.z - n[2]) > 1e-6 ||
        std::fabs(q.w - w) > 1e-5 * (1.0 + far + extent))
        return false;
    const double widen = 0.01 * extent + 1e-3 * (1.0 + far);
    for (int k = 0; k < 3; ++k)
    {
        box[k] = std::fmin(box[k], static_cast<float>(lo[k] - widen));
        box[3 + k] = std::fmax(box[3 + k], static_cast<float>(hi[k] + widen));
    }
    return true;
}

}  // namespace

// The ray as box tests take it: false from Reaches only when the ray
// cannot pass through the box at a distance in [0, limit], limit at most
// the longest distance given here.  Boxes are widened by the rounding of
// the hit point; a ray the bound cannot be worked out for reaches every box.
struct TrackRayReach
{
    double origin[3], inverse[3];
    bool parallel[3];
    double slack;
    bool always;

    TrackRayReach(Z::Vector3 o, Z::Vector3 d, float longest)
    {
        const float from[3] = {o.x, o.y, o.z}, along[3] = {d.x, d.y, d.z};
        double reach = 0.0;
        always = false;
        for (int k = 0; k < 3; ++k)
        {
            origin[k] = from[k];
            parallel[k] = along[k] == 0.0f;
            inverse[k] = parallel[k] ? 0.0 : 1.0 / double(along[k]);
            reach = std::fmax(reach, std::fabs(origin[k]) + std::fabs(double(along[k])) * double(longest));
            always |= !std::isfinite(origin[k]) || !std::isfinite(along[k]);
        }
        slack = 1e-5 * (1.0 + reach);
        always |= !std::isfinite(slack);
    }

    bool Reaches(const float* box, float limit) const
    {
        if (always)
            return true;
        double t0 = 0.0, t1 = limit;
        for (int k = 0; k < 3; ++k)
        {
            const double lo = box[k] - slack, hi = box[3 + k] + slack;
            if (parallel[k])
            {
                if (origin[k] < lo || origin[k] > hi)
                    return false;
                continue;
            }
            double enter = (lo - origin[k]) * inverse[k], leave = (hi - origin[k]) * inverse[k];
            if (enter > leave)
                std::swap(enter, leave);
            t0 = std::fmax(t0, enter);
            t1 = std::fmin(t1, leave);
            if (!(t0 <= t1))
                return false;
        }
        return true;
    }
};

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
    return Raycast(ray, hit, maxDistance, nullptr, nullptr);
}

bool TrackCollisionPart::Raycast(Z::Ray ray, TrackHit* hit, float maxDistance, const float* clusterBoxes, const TrackRayReach* reach) const
{
    if (bounds.SqrDistance(ray.m_Origin) > maxDistance * maxDistance)
        return false;
    float enter = 0.0f;
    if (!Z::Bounds::IntersectRayAABB(ray, bounds, &enter) || enter > maxDistance)
        return false;
    bool improved = false;
    // One pass over plain arrays: the counts were checked to agree when the
    // part was read or built.  A skipped run holds no triangle the test
    // below could accept, so the pass finds what a pass over all would.
    const int32_t n = planes->get_Length();
    const Z::Vector4* pl = planes->data();
    const BarycentricTriangle* tri = triangles->data();
    const Z::Vector3 o = ray.m_Origin, d = ray.m_Direction;
    for (int32_t first = 0; first < n; first += kClusterSize)
    {
        if (clusterBoxes != nullptr &&
            !reach->Reaches(clusterBoxes + 6 * (first / kClusterSize), std::fmin(maxDistance, hit->distance)))
            continue;
        const int32_t end = n - first < kClusterSize ? n : first + kClusterSize;
        for (int32_t i = first; i < end; ++i)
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
    if (n == 0)
        return false;
    if (m_hIndexedParts.Get() != m_hParts.Get())
        BuildIndex();
    const TrackRayReach reach(ray.m_Origin, ray.m_Direction, maxDistance);
    const uint8_t* indexed = m_hPartIndexed->data();
    for (int32_t i = 0; i < n; ++i)
    {
        // A ray that misses every run of the part finds nothing in it, and
        // the part's own box test refuses every ray that misses its box
        // within the maximum distance, whatever its triangles hold.
        const float* runs = m_hPartBoxes->data() + 6 * i;
        if (indexed[i] != 0 && !reach.Reaches(runs, std::fmin(maxDistance, hit->distance)))
            continue;
        if (!reach.Reaches(m_hOwnBoxes->data() + 6 * i, maxDistance))
            continue;
        if (indexed[i] == 0)
        {
            IndexPart(i);
            if (!reach.Reaches(runs, std::fmin(maxDistance, hit->distance)))
                continue;
        }
        (*m_hParts)[i].Raycast(ray, hit, maxDistance, m_hClusterBoxes->data() + 6 * (*m_hFirstCluster)[i], &reach);
    }
    return hit->faceId != -1;
}

void TrackCollisionSurface::BuildIndex()
{
    const int32_t n = m_hParts == nullptr ? 0 : m_hParts->get_Length();
    Ref<rt::Array<int32_t>> first = rt::NewArray<int32_t>(n + 1);
    int32_t clusters = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        (*first)[i] = clusters;
        const TrackCollisionPart& part = (*m_hParts)[i];
        const int32_t triangles = part.planes == nullptr ? 0 : part.planes->get_Length();
        clusters += (triangles + TrackCollisionPart::kClusterSize - 1) / TrackCollisionPart::kClusterSize;
    }
    (*first)[n] = clusters;
    m_hFirstCluster = first;
    m_hClusterBoxes = rt::NewArray<float>(6 * clusters);
    m_hPartBoxes = rt::NewArray<float>(6 * n);
    // The parts' own boxes as corners; one with a number that is not finite
    // is left unbounded for the part's own test to decide.
    m_hOwnBoxes = rt::NewArray<float>(6 * n);
    for (int32_t i = 0; i < n; ++i)
    {
        const TrackCollisionPart& part = (*m_hParts)[i];
        float* own = m_hOwnBoxes->data() + 6 * i;
        bool finite = true;
        for (int k = 0; k < 3; ++k)
        {
            const float c = Axis(part.bounds.m_Center, k), e = Axis(part.bounds.m_Extents, k);
            own[k] = std::fmin(c - e, c + e);
            own[3 + k] = std::fmax(c - e, c + e);
            finite = finite && std::isfinite(c) && std::isfinite(e);
        }
        if (!finite)
            SetUnbounded(own);
    }
    m_hPartIndexed = rt::NewArray<uint8_t>(n);
    m_hIndexedParts = m_hParts;
}

void TrackCollisionSurface::IndexPart(int32_t i)
{
    const TrackCollisionPart& part = (*m_hParts)[i];
    const int32_t triangles = part.planes == nullptr ? 0 : part.planes->get_Length();
    for (int32_t t = 0; t < triangles; ++t)
    {
        float* box = m_hClusterBoxes->data() + 6 * ((*m_hFirstCluster)[i] + t / TrackCollisionPart::kClusterSize);
        if (t % TrackCollisionPart::kClusterSize == 0)
            for (int k = 0; k < 3; ++k)
            {
                box[k] = kUnbounded;
                box[3 + k] = -kUnbounded;
            }
        // Unbounded stays unbounded for the rest of the run.
        if (box[0] != -kUnbounded && !GrowByTriangle(box, (*part.planes)[t], (*part.triangles)[t]))
            SetUnbounded(box);
    }
    float* whole = m_hPartBoxes->data() + 6 * i;
    for (int k = 0; k < 3; ++k)
    {
        whole[k] = kUnbounded;
        whole[3 + k] = -kUnbounded;
    }
    for (int32_t c = (*m_hFirstCluster)[i]; c < (*m_hFirstCluster)[i + 1]; ++c)
        for (int k = 0; k < 3; ++k)
        {
            whole[k] = std::fmin(whole[k], (*m_hClusterBoxes)[6 * c + k]);
            whole[3 + k] = std::fmax(whole[3 + k], (*m_hClusterBoxes)[6 * c + 3 + k]);
        }
    (*m_hPartIndexed)[i] = 1;
}
}  // namespace Game

ZERUZ_REGISTER(Game::TrackHit)
ZERUZ_REGISTER(Game::TrackCollisionPart)
ZERUZ_REGISTER(Game::TrackCollisionSurface)

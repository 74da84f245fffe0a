#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"

#include "scripting-api/ZeruzEngine.CoreModule/Math/ApiStringFormat.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/InternalCall.h"

namespace ZeruzEngine
{
rt::Ref<System::String> Ray::ToString() const
{
    return ApiStringFormat::Format("Ray(origin {0}, direction {1})", {rt::Box(m_Origin), rt::Box(m_Direction)});
}

// --- Bounds ------------------------------------------------------------------------

void Bounds::SetMinMax(Vector3 min, Vector3 max)
{
    m_Extents = (max - min) * 0.5f;
    m_Center = min + m_Extents;
}

void Bounds::Encapsulate(Vector3 point)
{
    SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point));
}

void Bounds::Encapsulate(Bounds bounds)
{
    Encapsulate(bounds.m_Center - bounds.m_Extents);
    Encapsulate(bounds.m_Center + bounds.m_Extents);
}

void Bounds::Expand(float amount)
{
    amount *= 0.5f;
    m_Extents = m_Extents + Vector3(amount, amount, amount);
}

bool Bounds::Intersects(Bounds b) const
{
    Vector3 mn = get_min();
    Vector3 mx = get_max();
    Vector3 bmn = b.get_min();
    Vector3 bmx = b.get_max();
    return mn.x <= bmx.x && mx.x >= bmn.x && mn.y <= bmx.y && mx.y >= bmn.y && mn.z <= bmx.z && mx.z >= bmn.z;
}

bool Bounds::IntersectRay(Ray ray) const
{
    float dist;
    return IntersectRayAABB(ray, *this, &dist);
}

bool Bounds::IntersectRayAABB(Ray ray, Bounds bounds, float* dist)
{
    typedef int32_t (*Fn)(Ray*, Bounds*, float*);
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Bounds::IntersectRayAABB_Injected")(&ray, &bounds, dist) != 0;
}

float Bounds::SqrDistance(Vector3 point) const
{
    typedef float (*Fn)(Bounds*, Vector3*);
    Bounds self = *this;
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Bounds::SqrDistance_Injected")(&self, &point);
}

bool operator==(Bounds a, Bounds b) { return a.m_Center == b.m_Center && a.m_Extents == b.m_Extents; }
bool operator!=(Bounds a, Bounds b) { return !(a == b); }

bool Bounds::Equals(Bounds o) const { return m_Center.Equals(o.m_Center) && m_Extents.Equals(o.m_Extents); }
bool Bounds::Equals(const System::Object* o) const
{
    return IsBoxed(o, rt::ClassOf<Bounds>()) && Equals(rt::Unbox<Bounds>(const_cast<System::Object*>(o)));
}
int32_t Bounds::GetHashCode() const { return m_Center.GetHashCode() ^ (m_Extents.GetHashCode() << 2); }
rt::Ref<System::String> Bounds::ToString() const
{
    return ApiStringFormat::Format("Bounds(center {0}, extents {1})", {rt::Box(m_Center), rt::Box(m_Extents)});
}

// --- Plane -------------------------------------------------------------------------

Plane::Plane(Vector3 inNormal, Vector3 inPoint)
{
    m_Normal = Vector3::Normalize(inNormal);
    m_Distance = -Vector3::Dot(m_Normal, inPoint);
}

Plane::Plane(Vector3 inNormal, float d)
{
    m_Normal = Vector3::Normalize(inNormal);
    m_Distance = d;
}

Plane::Plane(Vector3 a, Vector3 b, Vector3 c)
{
    Set3Points(a, b, c);
}

void Plane::SetNormalAndPosition(Vector3 inNormal, Vector3 inPoint)
{
    m_Normal = Vector3::Normalize(inNormal);
    // The distance uses the normal as given, not the normalised one.
    m_Distance = -Vector3::Dot(inNormal, inPoint);
}

void Plane::Set3Points(Vector3 a, Vector3 b, Vector3 c)
{
    m_Normal = Vector3::Normalize(Vector3::Cross(b - a, c - a));
    m_Distance = -Vector3::Dot(m_Normal, a);
}

float Plane::GetDistanceToPoint(Vector3 point) const { return Vector3::Dot(m_Normal, point) + m_Distance; }
bool Plane::GetSide(Vector3 point) const { return Vector3::Dot(m_Normal, point) + m_Distance > 0.0f; }

bool Plane::Raycast(Ray ray, float* enter) const
{
    float vdot = Vector3::Dot(ray.get_direction(), m_Normal);
    float ndot = -Vector3::Dot(ray.get_origin(), m_Normal) - m_Distance;
    if (Mathf::Approximately(vdot, 0.0f))
    {
        *enter = 0.0f;
        return false;
    }
    *enter = ndot / vdot;
    return *enter > 0.0f;
}

rt::Ref<System::String> Plane::ToString() const
{
    return ApiStringFormat::Format("Plane(normal ({0:F1}, {1:F1}, {2:F1}), distance {3:F1})",
                                   {rt::Box(m_Normal.x), rt::Box(m_Normal.y), rt::Box(m_Normal.z), rt::Box(m_Distance)});
}
}  // namespace ZeruzEngine

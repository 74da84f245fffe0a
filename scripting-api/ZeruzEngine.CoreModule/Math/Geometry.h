// Axis-aligned box (centre and half size), infinite plane (unit normal and
// distance) and ray (origin and unit direction).
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
// Gives scripts three geometric value types that keep their state in plain members and compute
// every other property from them on request, so no cached value can go stale. Ray keeps its
// direction normalised on each route through its methods, which lets GetPoint treat its argument
// as a length. Bounds and Plane both take a Ray by value in their ray tests. Each type lists its
// stored members for the managed runtime in its ZERUZ_STRUCT block.
struct Ray
{
    Vector3 m_Origin;
    Vector3 m_Direction;

    Ray() {}
    // A direction of (0, 0, 5) is stored as (0, 0, 1), so GetPoint(2) from the origin gives (0, 0,
    // 2), not (0, 0, 10).
    Ray(Vector3 origin, Vector3 direction) : m_Origin(origin), m_Direction(direction.get_normalized()) {}

    Vector3 get_origin() const { return m_Origin; }
    void set_origin(Vector3 v) { m_Origin = v; }
    Vector3 get_direction() const { return m_Direction; }
    void set_direction(Vector3 v) { m_Direction = v.get_normalized(); }
    Vector3 GetPoint(float distance) const { return m_Origin + m_Direction * distance; }
    rt::Ref<System::String> ToString() const;

    ZERUZ_STRUCT(Ray, ZERUZ_CORE_MODULE, "ZeruzEngine", "Ray", false)
    {
        b.Field("m_Origin", &Ray::m_Origin, rt::kFieldPrivate).Field("m_Direction", &Ray::m_Direction, rt::kFieldPrivate);
    }
};

struct Bounds
{
    Vector3 m_Center;
    // Half the size on each axis; get_size and set_size convert by a factor of two.
    Vector3 m_Extents;

    Bounds() {}
    // A size of (2, 4, 6) around the zero centre gives extents (1, 2, 3), hence min (-1, -2, -3)
    // and max (1, 2, 3).
    Bounds(Vector3 center, Vector3 size) : m_Center(center), m_Extents(size * 0.5f) {}

    Vector3 get_center() const { return m_Center; }
    void set_center(Vector3 v) { m_Center = v; }
    Vector3 get_extents() const { return m_Extents; }
    void set_extents(Vector3 v) { m_Extents = v; }
    Vector3 get_size() const { return m_Extents * 2.0f; }
    void set_size(Vector3 v) { m_Extents = v * 0.5f; }
    Vector3 get_min() const { return m_Center - m_Extents; }
    Vector3 get_max() const { return m_Center + m_Extents; }
    // The opposite corner is read as a copy before SetMinMax runs, so moving one corner leaves the
    // other as the fixed input.
    void set_min(Vector3 v) { SetMinMax(v, get_max()); }
    void set_max(Vector3 v) { SetMinMax(get_min(), v); }
    void SetMinMax(Vector3 min, Vector3 max);
    void Encapsulate(Vector3 point);
    void Encapsulate(Bounds bounds);
    void Expand(float amount);
    bool Intersects(Bounds bounds) const;
    bool IntersectRay(Ray ray) const;
    static bool IntersectRayAABB(Ray ray, Bounds bounds, float* dist);
    float SqrDistance(Vector3 point) const;

    bool Equals(Bounds other) const;
    bool Equals(const System::Object* other) const;
    int32_t GetHashCode() const;
    rt::Ref<System::String> ToString() const;

    ZERUZ_STRUCT(Bounds, ZERUZ_CORE_MODULE, "ZeruzEngine", "Bounds", false)
    {
        // Of the three types here, only this one also carries the serializable flag.
        b.Field("m_Center", &Bounds::m_Center, rt::kFieldPrivate).Field("m_Extents", &Bounds::m_Extents, rt::kFieldPrivate).Flags(rt::kClassSerializable);
    }
};

// Both vectors with the tolerant vector equality.
bool operator==(Bounds a, Bounds b);
bool operator!=(Bounds a, Bounds b);

struct Plane
{
    Vector3 m_Normal;
    float m_Distance;

    Plane() : m_Distance(0.0f) {}
    Plane(Vector3 inNormal, Vector3 inPoint);
    Plane(Vector3 inNormal, float d);
    Plane(Vector3 a, Vector3 b, Vector3 c);

    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    void SetNormalAndPosition(Vector3 inNormal, Vector3 inPoint);
    void Set3Points(Vector3 a, Vector3 b, Vector3 c);
    float GetDistanceToPoint(Vector3 point) const;
    bool GetSide(Vector3 point) const;
    bool Raycast(Ray ray, float* enter) const;
    rt::Ref<System::String> ToString() const;

    ZERUZ_STRUCT(Plane, ZERUZ_CORE_MODULE, "ZeruzEngine", "Plane", false)
    {
        b.Field("m_Normal", &Plane::m_Normal, rt::kFieldPrivate).Field("m_Distance", &Plane::m_Distance, rt::kFieldPrivate);
    }
};
}  // namespace ZeruzEngine

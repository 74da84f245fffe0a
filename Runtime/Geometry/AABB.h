// Boxes and planes: the value types every culling, bounds and intersection
// routine shares.  Plain structs with no constructors beyond defaults, so
// arrays of them can be filled and read by jobs without any set-up.
#pragma once
#include <limits>

#include "Runtime/Math/Vector3.h"

// A box as centre and half extent.  The zero box (all zero) stands for "no
// bounds".
struct AABB
{
    Vector3f center;
    Vector3f extent;

    Vector3f GetMin() const { return center - extent; }
    Vector3f GetMax() const { return center + extent; }
    bool operator==(const AABB& o) const { return center == o.center && extent == o.extent; }
};

// A box as corners; empty when min is +inf and max -inf, so growing an empty
// box by a point or box gives exactly that point or box.
struct MinMaxAABB
{
    Vector3f min { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity() };
    Vector3f max { -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };

    MinMaxAABB() = default;
    MinMaxAABB(const Vector3f& mn, const Vector3f& mx) : min(mn), max(mx) {}
    explicit MinMaxAABB(const AABB& box) : min(box.GetMin()), max(box.GetMax()) {}

    void Encapsulate(const Vector3f& p)
    {
        min = Vector3f(p.x < min.x ? p.x : min.x, p.y < min.y ? p.y : min.y, p.z < min.z ? p.z : min.z);
        max = Vector3f(p.x > max.x ? p.x : max.x, p.y > max.y ? p.y : max.y, p.z > max.z ? p.z : max.z);
    }
    void Encapsulate(const MinMaxAABB& b)
    {
        Encapsulate(b.min);
        Encapsulate(b.max);
    }
    bool IsEmpty() const { return !(min.x <= max.x); }
    Vector3f GetCenter() const { return (min + max) * 0.5f; }
    Vector3f GetExtent() const { return (max - min) * 0.5f; }
};

inline AABB ToAABB(const MinMaxAABB& b) { return AABB{b.GetCenter(), b.GetExtent()}; }

// normal · p + distance is the signed distance of p; negative is outside.
struct Plane
{
    Vector3f normal;
    float distance;

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
    void SetNormalAndPosition(const Vector3f& n, const Vector3f& p)
    {
        normal = n;
        distance = -Dot(n, p);
    }
    // Scales the plane so its normal has unit length (a zero normal stays zero).
    void Normalize()
    {
        const float len = Magnitude(normal);
        if (len > 0.0f)
        {
            const float inv = 1.0f / len;
            normal *= inv;
            distance *= inv;
        }
    }
};

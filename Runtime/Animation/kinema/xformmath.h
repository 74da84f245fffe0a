// Quaternion and transform arithmetic of the pose code: Hamilton products in
// x, y, z, w order, rotation by unit quaternions and parent-then-child
// composition of translation, rotation and scale.
#pragma once
#include <cmath>

#include "Runtime/Animation/kinema/clipmuscle.h"

namespace kinema
{
namespace math
{
inline float4 quatMul(const float4& a, const float4& b)
{
    return float4(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
        a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

inline float4 quatConj(const float4& q) { return float4(-q.x, -q.y, -q.z, q.w); }

inline float dot4(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Reciprocal square root refined by two Newton steps, so that repeated
// normalisation does not drift.
inline float rsqrtRefined(float x)
{
    float r = 1.0f / std::sqrt(x);
    r = r * (1.5f - 0.5f * x * r * r);
    r = r * (1.5f - 0.5f * x * r * r);
    return r;
}

// A zero quaternion has no direction: it becomes the identity rather than
// four NaNs that would spread through every later product.
inline float4 quatNormalize(const float4& q)
{
    const float len2 = dot4(q, q);
    if (!(len2 > 0.0f) || !std::isfinite(len2))
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    const float r = rsqrtRefined(len2);
    return float4(q.x * r, q.y * r, q.z * r, q.w * r);
}

// v + 2w (u x v) + 2 u x (u x v), u = q.xyz; the fourth component is kept.
inline float3 quatRotate(const float4& q, const float3& v)
{
    const float cx = q.y * v.z - q.z * v.y, cy = q.z * v.x - q.x * v.z, cz = q.x * v.y - q.y * v.x;
    const float ccx = q.y * cz - q.z * cy, ccy = q.z * cx - q.x * cz, ccz = q.x * cy - q.y * cx;
    float3 r(v.x + 2.0f * (q.w * cx + ccx), v.y + 2.0f * (q.w * cy + ccy), v.z + 2.0f * (q.w * cz + ccz));
    r.pad = v.pad;
    return r;
}

inline float3 mul3(const float3& a, const float3& b)
{
    float3 r(a.x * b.x, a.y * b.y, a.z * b.z);
    r.pad = a.pad * b.pad;
    return r;
}
inline float3 add3(const float3& a, const float3& b)
{
    float3 r(a.x + b.x, a.y + b.y, a.z + b.z);
    r.pad = a.pad + b.pad;
    return r;
}
inline float3 sub3(const float3& a, const float3& b)
{
    float3 r(a.x - b.x, a.y - b.y, a.z - b.z);
    r.pad = a.pad - b.pad;
    return r;
}
inline float3 scale3(const float3& a, float k)
{
    float3 r(a.x * k, a.y * k, a.z * k);
    r.pad = a.pad * k;
    return r;
}

inline xform identityX()
{
    xform x;
    x.t = float3(0.0f, 0.0f, 0.0f);
    x.q = float4(0.0f, 0.0f, 0.0f, 1.0f);
    x.s = float3(1.0f, 1.0f, 1.0f);
    x.s.pad = 1.0f;
    return x;
}

// Parent a, then child b; the rotation is not renormalised.
inline xform xformMul(const xform& a, const xform& b)
{
    xform r;
    r.t = add3(a.t, quatRotate(a.q, mul3(a.s, b.t)));
    r.t.pad = a.t.pad;
    r.q = quatMul(a.q, b.q);
    r.s = mul3(a.s, b.s);
    return r;
}

// Per-component reciprocal of a parent scale; a component too small to
// divide by gives 0 instead of an infinity.
inline float safeReciprocal(float s) { return std::fabs(s) < 1e-9f ? 0.0f : 1.0f / s; }

// The child's local transform under a parent, both given globally.
inline xform xformLocalFromGlobals(const xform& parent, const xform& child)
{
    const float3 r(safeReciprocal(parent.s.x), safeReciprocal(parent.s.y), safeReciprocal(parent.s.z));
    const float4 ic = quatConj(parent.q);
    xform l;
    l.t = mul3(quatRotate(ic, sub3(child.t, parent.t)), r);
    l.t.pad = 0.0f;
    l.q = quatMul(ic, child.q);
    l.s = mul3(child.s, r);
    l.s.pad = child.s.pad;
    return l;
}
}  // namespace math
}  // namespace kinema

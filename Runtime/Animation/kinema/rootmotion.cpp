/*
 * Blends, copies and reads root motion records: the root's delta and blend transform, both feet
 * and a few scalar weights. A weighted blend clears a record to zero sums, accumulates each source
 * into it and then finishes once with the total weight, which turns the summed quaternions back
 * into rotations. A two-record lerp does its work in one call. These operations pick their fields
 * through the same group selection, and the velocity readers divide the resulting delta by the
 * record's own time step.
 */
#include "Runtime/Animation/kinema/rootmotion.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/kinema/xformmath.h"

namespace kinema
{
namespace
{
using human::HumanPoseMask;
using namespace kinema::math;

float4 ToFloat4(const float3& v) { return float4(v.x, v.y, v.z, v.pad); }
float3 ToFloat3(const float4& v)
{
    // The fourth component travels in pad, so a trip through float4 and back loses nothing.
    float3 r(v.x, v.y, v.z);
    r.pad = v.w;
    return r;
}

float4 Madd(const float4& a, const float4& b, float w) { return float4(a.x + w * b.x, a.y + w * b.y, a.z + w * b.z, a.w + w * b.w); }
float4 Lerp(const float4& a, const float4& b, float x) { return float4(a.x + x * (b.x - a.x), a.y + x * (b.y - a.y), a.z + x * (b.z - a.z), a.w + x * (b.w - a.w)); }
// q and -q are the same rotation but cancel when summed: (0,0,0,1) and (0,0,0,-1) at 0.5 each
// would give zero. Flipping q into the reference's hemisphere prevents that.
float4 Aligned(const float4& reference, const float4& q)
{
    return std::signbit(dot4(reference, q)) ? float4(-q.x, -q.y, -q.z, -q.w) : q;
}

// Starting value for a weighted sum, not a usable transform: the rotation has zero length until
// FinishQ runs. Scale is already 1 because accumulation does not touch it.
xform ZeroX()
{
    xform x;
    x.t = float3(0.0f, 0.0f, 0.0f);
    x.q = float4(0.0f, 0.0f, 0.0f, 0.0f);
    x.s = float3(1.0f, 1.0f, 1.0f);
    x.s.pad = 1.0f;
    return x;
}

// Which groups an operation touches: without a human only the root, and
// then whatever the mask says.
struct RootMotionGroups
{
    bool root, left, right;
    // Without a human the mask is ignored, so the root is processed even when its bit is clear.
    RootMotionGroups(bool human, const HumanPoseMask& mask)
        : root(!human || mask.test(human::kMaskRootBit)), left(human && human::MaskHasLeftFootGoal(mask)),
          right(human && human::MaskHasRightFootGoal(mask))
    {
    }
};

void AccumulateX(xform& acc, const xform& src, float w)
{
    acc.t = ToFloat3(Madd(ToFloat4(acc.t), ToFloat4(src.t), w));
    acc.q = Madd(acc.q, Aligned(acc.q, src.q), w);
}

// The weight missing from a full 1 goes to the identity rotation. A quarter turn about y summed at
// weight 0.5 is (0, 0.354, 0, 0.354); adding c = 0.5 to w and normalising gives (0, 0.383, 0,
// 0.924), an eighth turn. With nothing accumulated, c = 1 gives the identity.
void FinishQ(float4& q, float c) { q = quatNormalize(float4(q.x, q.y, q.z, q.w + c)); }

void LerpX(xform& a, const xform& b, float x)
{
    a.t = ToFloat3(Lerp(ToFloat4(a.t), ToFloat4(b.t), x));
    // A normalised lerp: the alignment picks the shorter arc, and the result has to be brought
    // back to unit length.
    a.q = quatNormalize(Lerp(a.q, Aligned(a.q, b.q), x));
    a.s = ToFloat3(Lerp(ToFloat4(a.s), ToFloat4(b.s), x));
}
}  // namespace

void ResetRootMotionRecord(RootMotionRecord& r)
{
    r.gravityWeight = 0.0f;
    r.unbakedXZ = 0.0f;
    ResetRootMotionDeltas(r);
}

// Leaves gravityWeight and unbakedXZ alone, unlike the full reset. The rotations become
// identities, so this is no starting point for accumulation, where an identity would count as an
// extra source of weight 1.
void ResetRootMotionDeltas(RootMotionRecord& r)
{
    r.deltaTime = 0.0f;
    r.deltaT = float4(0.0f, 0.0f, 0.0f, 0.0f);
    r.deltaQ = float4(0.0f, 0.0f, 0.0f, 1.0f);
    r.leftFootX = r.rightFootX = r.leftFootDeltaX = r.rightFootDeltaX = r.rootBlendX = identityX();
    r.leftFootSpeedT = r.leftFootSpeedQ = r.rightFootSpeedT = r.rightFootSpeedQ = 0.0f;
}

// Must run before the first AccumulateRootMotion. deltaTime keeps its value, and without a human
// the foot fields and unbakedXZ do too, since the later steps skip them as well.
void ClearRootMotionAccumulators(RootMotionRecord& r, bool human)
{
    r.gravityWeight = 0.0f;
    r.deltaT = float4(0.0f, 0.0f, 0.0f, 0.0f);
    r.deltaQ = float4(0.0f, 0.0f, 0.0f, 0.0f);
    r.rootBlendX = ZeroX();
    if (!human)
        return;
    r.leftFootX = r.rightFootX = r.leftFootDeltaX = r.rightFootDeltaX = ZeroX();
    r.unbakedXZ = 0.0f;
    r.leftFootSpeedT = r.leftFootSpeedQ = r.rightFootSpeedT = r.rightFootSpeedQ = 0.0f;
}

void CopyRootMotion(RootMotionRecord& dst, const RootMotionRecord& src, bool human, const HumanPoseMask& mask)
{
    const RootMotionGroups g(human, mask);
    if (g.root)
    {
        dst.deltaT = src.deltaT;
        dst.deltaQ = src.deltaQ;
        dst.gravityWeight = src.gravityWeight;
        dst.rootBlendX = src.rootBlendX;
    }
    if (g.left)
    {
        dst.leftFootX = src.leftFootX;
        dst.leftFootDeltaX = src.leftFootDeltaX;
        dst.leftFootSpeedT = src.leftFootSpeedT;
        dst.leftFootSpeedQ = src.leftFootSpeedQ;
    }
    if (g.right)
    {
        dst.rightFootX = src.rightFootX;
        dst.rightFootDeltaX = src.rightFootDeltaX;
        dst.rightFootSpeedT = src.rightFootSpeedT;
        dst.rightFootSpeedQ = src.rightFootSpeedQ;
    }
    // Follows the human flag alone; no mask bit governs it. deltaTime is not copied at all.
    if (human)
        dst.unbakedXZ = src.unbakedXZ;
}

void AccumulateRootMotion(RootMotionRecord& acc, const RootMotionRecord& src, bool human, const HumanPoseMask& mask, float w)
{
    const RootMotionGroups g(human, mask);
    if (g.root)
    {
        acc.deltaT = Madd(acc.deltaT, src.deltaT, w);
        acc.deltaQ = Madd(acc.deltaQ, Aligned(acc.deltaQ, src.deltaQ), w);
        acc.gravityWeight += w * src.gravityWeight;
        AccumulateX(acc.rootBlendX, src.rootBlendX, w);
    }
    if (g.left)
    {
        AccumulateX(acc.leftFootX, src.leftFootX, w);
        AccumulateX(acc.leftFootDeltaX, src.leftFootDeltaX, w);
        // Foot speeds take the largest source value regardless of weight, so the finishing step
        // has nothing to divide.
        acc.leftFootSpeedT = std::max(acc.leftFootSpeedT, src.leftFootSpeedT);
        acc.leftFootSpeedQ = std::max(acc.leftFootSpeedQ, src.leftFootSpeedQ);
    }
    if (g.right)
    {
        AccumulateX(acc.rightFootX, src.rightFootX, w);
        AccumulateX(acc.rightFootDeltaX, src.rightFootDeltaX, w);
        acc.rightFootSpeedT = std::max(acc.rightFootSpeedT, src.rightFootSpeedT);
        acc.rightFootSpeedQ = std::max(acc.rightFootSpeedQ, src.rightFootSpeedQ);
    }
    if (human)
        acc.unbakedXZ += w * src.unbakedXZ;
}

void FinishRootMotionBlend(RootMotionRecord& acc, bool human, const HumanPoseMask& mask, float totalWeight)
{
    const RootMotionGroups g(human, mask);
    const float c = std::clamp(1.0f - totalWeight, 0.0f, 1.0f);
    if (g.root)
    {
        FinishQ(acc.deltaQ, c);
        FinishQ(acc.rootBlendX.q, c);
        // Unlike the translations, this becomes a true average: one source of value 1 at weight
        // 0.5 sums to 0.5 and returns to 1. A total of 0 leaves the sum as it is.
        if (totalWeight > 0.0f)
            acc.gravityWeight /= totalWeight;
    }
    if (g.left)
    {
        FinishQ(acc.leftFootX.q, c);
        FinishQ(acc.leftFootDeltaX.q, c);
    }
    if (g.right)
    {
        FinishQ(acc.rightFootX.q, c);
        FinishQ(acc.rightFootDeltaX.q, c);
    }
    if (human && totalWeight > 0.0f)
        acc.unbakedXZ /= totalWeight;
}

void LerpRootMotion(RootMotionRecord& a, const RootMotionRecord& b, bool human, const HumanPoseMask& mask, float x)
{
    // The negated test sends a NaN factor here too. A copy takes b's foot speeds outright, whereas
    // any factor below 1 keeps the larger of the two, even at 0.
    if (!(x < 1.0f))
    {
        CopyRootMotion(a, b, human, mask);
        return;
    }
    const RootMotionGroups g(human, mask);
    if (g.root)
    {
        a.deltaT = Lerp(a.deltaT, b.deltaT, x);
        a.deltaQ = quatNormalize(Lerp(a.deltaQ, Aligned(a.deltaQ, b.deltaQ), x));
        a.gravityWeight = a.gravityWeight + (b.gravityWeight - a.gravityWeight) * x;
        LerpX(a.rootBlendX, b.rootBlendX, x);
    }
    if (g.left)
    {
        LerpX(a.leftFootX, b.leftFootX, x);
        LerpX(a.leftFootDeltaX, b.leftFootDeltaX, x);
        a.leftFootSpeedT = std::max(a.leftFootSpeedT, b.leftFootSpeedT);
        a.leftFootSpeedQ = std::max(a.leftFootSpeedQ, b.leftFootSpeedQ);
    }
    if (g.right)
    {
        LerpX(a.rightFootX, b.rightFootX, x);
        LerpX(a.rightFootDeltaX, b.rightFootDeltaX, x);
        a.rightFootSpeedT = std::max(a.rightFootSpeedT, b.rightFootSpeedT);
        a.rightFootSpeedQ = std::max(a.rightFootSpeedQ, b.rightFootSpeedQ);
    }
    if (human)
        a.unbakedXZ = a.unbakedXZ + (b.unbakedXZ - a.unbakedXZ) * x;
}

xform RootMotionDeltaX(const RootMotionRecord& r)
{
    xform x;
    x.t = ToFloat3(r.deltaT);
    x.q = r.deltaQ;
    x.s = float3(1.0f, 1.0f, 1.0f);
    x.s.pad = 1.0f;
    return x;
}

void SetRootMotionDeltaT(RootMotionRecord& r, const float4& t) { r.deltaT = t; }

// Scale is dropped, as the record holds only translation and rotation for the delta;
// RootMotionDeltaX puts a unit scale back.
void SetRootMotionDeltaX(RootMotionRecord& r, const xform& x)
{
    r.deltaT = ToFloat4(x.t);
    r.deltaQ = x.q;
}

float4 RootMotionVelocity(const RootMotionRecord& r)
{
    if (r.deltaTime == 0.0f)
        return float4(0.0f, 0.0f, 0.0f, 0.0f);
    // Only x, y and z are divided by the time step; w passes through unchanged.
    return float4(r.deltaT.x / r.deltaTime, r.deltaT.y / r.deltaTime, r.deltaT.z / r.deltaTime, r.deltaT.w);
}

float4 RootMotionAngularVelocity(const RootMotionRecord& r)
{
    if (r.deltaTime == 0.0f)
        return float4(0.0f, 0.0f, 0.0f, 0.0f);
    // The atan2 below takes the vector length and w as sine and cosine of the half angle, and the
    // zero-length test means no rotation, where an axis would need a division by zero.
    const float4 q = quatNormalize(r.deltaQ);
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (len == 0.0f)
        return float4(0.0f, 0.0f, 0.0f, 0.0f);
    // The angle from the vector part and |w|, so a rotation stored with a
    // negative w still turns the short way round.
    const float angle = 2.0f * std::atan2(len, std::fabs(q.w)) * (q.w < 0.0f ? -1.0f : 1.0f);
    // Dividing by len makes the vector part a unit axis, so the result is axis times radians per
    // second. A quarter turn about y in 0.5 s has len 0.707 and angle 1.571, so k is 4.443 and y
    // becomes 3.142. The negated quaternion flips both k and y and gives the same result.
    const float k = angle / len / r.deltaTime;
    return float4(q.x * k, q.y * k, q.z * k, 0.0f);
}
}  // namespace kinema

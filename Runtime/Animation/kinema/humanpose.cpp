/*
 * Arithmetic on human poses, done channel by channel: muscle values, the two hands, the
 * translation vectors, and the root and goal frames. Frames go through one shared visitor, because
 * rotations must be composed, sign-aligned or renormalised where the other channels simply add and
 * scale. A weighted mix is made by clearing a pose, accumulating each source into it and finishing
 * once with the total weight. Layering works on an existing pose instead, either overriding it or
 * adding a difference on top, and a mask picks the channels touched. The look-at target and weight
 * stay outside the masks and the blends.
 */
#include "Runtime/Animation/kinema/humanpose.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/Animation/kinema/xformmath.h"

namespace kinema
{
namespace human
{
// Indexed in human bone order. The eyes and jaw weigh nothing, and the whole table sums to 82.5,
// which is what the hips subtree yields.
const float kDefaultBoneMass[kBoneCount] = {12.0f, 10.0f, 10.0f, 4.0f, 4.0f, 0.8f, 0.8f, 2.5f, 12.0f, 12.0f, 1.0f, 4.0f, 0.5f,
    0.5f, 2.0f, 2.0f, 1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0.0f, 0.0f, 0.0f};

namespace
{
using namespace kinema::math;

// Children of bones 0..17 in human bone order; -1 ends a list.
const int8_t kHumanBoneChildren[kLastBoneWithChildren + 1][3] = {
    {1, 2, 7}, {3, -1, -1}, {4, -1, -1}, {5, -1, -1}, {6, -1, -1}, {20, -1, -1}, {21, -1, -1}, {8, -1, -1}, {9, -1, -1},
    {10, 12, 13}, {11, -1, -1}, {22, 23, 24}, {14, -1, -1}, {15, -1, -1}, {16, -1, -1}, {17, -1, -1}, {18, -1, -1}, {19, -1, -1}};

// The starting value for a weighted sum. Its quaternion is all zeros, which is no rotation at all,
// so that a sum begun from it carries no identity share. It becomes usable as a frame after
// HumanPoseBlendFinish normalises it.
xform ZeroAccumulatorX()
{
    xform x;
    x.t = float3(0.0f, 0.0f, 0.0f);
    x.q = float4(0.0f, 0.0f, 0.0f, 0.0f);
    x.s = float3(1.0f, 1.0f, 1.0f);
    x.s.pad = 1.0f;
    return x;
}

// q and -q are the same rotation, but summing or interpolating opposite signs cancels or takes the
// long way round. This returns whichever sign lies in the reference's half of the space.
float4 SignAligned(const float4& reference, const float4& q)
{
    return std::signbit(dot4(reference, q)) ? float4(-q.x, -q.y, -q.z, -q.w) : q;
}

float4 Lerp4(const float4& a, const float4& b, float x)
{
    return float4(a.x + (b.x - a.x) * x, a.y + (b.y - a.y) * x, a.z + (b.z - a.z) * x, a.w + (b.w - a.w) * x);
}
// The fourth lane is interpolated as well, so a scale whose pad is 1 on both sides keeps it at 1.
float3 Lerp3(const float3& a, const float3& b, float x)
{
    float3 r(a.x + (b.x - a.x) * x, a.y + (b.y - a.y) * x, a.z + (b.z - a.z) * x);
    r.pad = a.pad + (b.pad - a.pad) * x;
    return r;
}

// Visits the root as index -1, then the goals from 0. The index lets a callback find the matching
// frame in another pose through SourceFrame and its mask bit through FrameBit.
template<class F>
void ForEachX(HumanPose& pose, F f)
{
    f(pose.m_RootX, -1);
    for (int g = 0; g < HumanPose::kGoalCount; ++g)
        f(pose.m_GoalArray[g].m_X, g);
}

// Mask bit of the frame ForEachX hands over as index g (-1 the root).
int FrameBit(int g) { return g < 0 ? kMaskRootBit : kMaskFirstGoalBit + g; }

const xform& SourceFrame(const HumanPose& pose, int g) { return g < 0 ? pose.m_RootX : pose.m_GoalArray[g].m_X; }

// Expresses a relative to b: the inverse of b's rotation is applied on the left of both the offset
// and the rotation. Scale is dropped and set to one. Putting the result on b's right, as
// HumanPoseBlendAdditive does at weight 1, gives a back when b has unit scale.
xform DifferenceX(const xform& a, const xform& b)
{
    const float4 ib = quatConj(b.q);
    xform r;
    r.t = quatRotate(ib, sub3(a.t, b.t));
    r.t.pad = 0.0f;
    r.q = quatMul(ib, a.q);
    r.s = float3(1.0f, 1.0f, 1.0f);
    r.s.pad = 1.0f;
    return r;
}
}  // namespace

HumanPoseMask FullHumanPoseMask()
{
    HumanPoseMask m;
    m.word[0] = 0xFFFFFFFFu;
    m.word[1] = 0xFFFFFFFFu;
    // The mask spans 83 bits: two full words and the low 19 bits of the third.
    m.word[2] = 0x7FFFFu;
    return m;
}

// The comparison is exact, so a mask with stray bits above the 83rd does not count as full.
bool IsFullHumanPoseMask(const HumanPoseMask& mask)
{
    const HumanPoseMask full = FullHumanPoseMask();
    return mask.word[0] == full.word[0] && mask.word[1] == full.word[1] && mask.word[2] == full.word[2];
}

void HandPoseCopy(const HandPose& src, HandPose& dst)
{
    std::copy(src.m_DoFArray, src.m_DoFArray + HandPose::kDoFCount, dst.m_DoFArray);
}

void HumanPoseReset(HumanPose& pose)
{
    ForEachX(pose, [](xform& x, int) { x = identityX(); });
    pose.m_LookAtPosition = float3(0.0f, 0.0f, 0.0f);
    pose.m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
    std::fill(pose.m_DoFArray, pose.m_DoFArray + HumanPose::kDoFCount, 0.0f);
    std::fill(pose.m_LeftHandPose.m_DoFArray, pose.m_LeftHandPose.m_DoFArray + HandPose::kDoFCount, 0.0f);
    std::fill(pose.m_RightHandPose.m_DoFArray, pose.m_RightHandPose.m_DoFArray + HandPose::kDoFCount, 0.0f);
    std::fill(pose.m_TDoFArray, pose.m_TDoFArray + HumanPose::kTDoFCount, float3(0.0f, 0.0f, 0.0f));
}

// Unlike HumanPoseReset, this leaves zero quaternions in the frames and keeps the look-at fields.
// Call it before the first HumanPoseAccumulate; a reset pose would add an identity rotation to the
// sum.
void HumanPoseClear(HumanPose& pose)
{
    ForEachX(pose, [](xform& x, int) { x = ZeroAccumulatorX(); });
    std::fill(pose.m_DoFArray, pose.m_DoFArray + HumanPose::kDoFCount, 0.0f);
    std::fill(pose.m_LeftHandPose.m_DoFArray, pose.m_LeftHandPose.m_DoFArray + HandPose::kDoFCount, 0.0f);
    std::fill(pose.m_RightHandPose.m_DoFArray, pose.m_RightHandPose.m_DoFArray + HandPose::kDoFCount, 0.0f);
    std::fill(pose.m_TDoFArray, pose.m_TDoFArray + HumanPose::kTDoFCount, float3(0.0f, 0.0f, 0.0f));
}

// Skipping the root and goals also skips the look-at fields, so dst keeps its own values for all
// of them.
void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool skipRootAndGoals)
{
    if (!skipRootAndGoals)
    {
        dst.m_RootX = src.m_RootX;
        dst.m_LookAtPosition = src.m_LookAtPosition;
        dst.m_LookAtWeight = src.m_LookAtWeight;
        for (int g = 0; g < HumanPose::kGoalCount; ++g)
            dst.m_GoalArray[g] = src.m_GoalArray[g];
    }
    std::copy(src.m_DoFArray, src.m_DoFArray + HumanPose::kDoFCount, dst.m_DoFArray);
    HandPoseCopy(src.m_LeftHandPose, dst.m_LeftHandPose);
    HandPoseCopy(src.m_RightHandPose, dst.m_RightHandPose);
    std::copy(src.m_TDoFArray, src.m_TDoFArray + HumanPose::kTDoFCount, dst.m_TDoFArray);
}

// Channels outside the mask are set to neutral, not left as they were in dst. The full mask takes
// the plain copy, which also brings over the look-at fields and whole goal entries; a partial mask
// leaves the look-at alone and writes just the frame of each goal.
void HumanPoseCopyMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask)
{
    if (IsFullHumanPoseMask(mask))
    {
        HumanPoseCopy(dst, src, false);
        return;
    }
    for (int i = 0; i < HumanPose::kDoFCount; ++i)
        dst.m_DoFArray[i] = mask.test(kMaskFirstMuscleBit + i) ? src.m_DoFArray[i] : 0.0f;
    for (int i = 0; i < HandPose::kDoFCount; ++i)
    {
        // One bit governs a whole hand, so its values are kept or zeroed together.
        dst.m_LeftHandPose.m_DoFArray[i] = mask.test(kMaskLeftHandBit) ? src.m_LeftHandPose.m_DoFArray[i] : 0.0f;
        dst.m_RightHandPose.m_DoFArray[i] = mask.test(kMaskRightHandBit) ? src.m_RightHandPose.m_DoFArray[i] : 0.0f;
    }
    ForEachX(dst, [&](xform& x, int g) { x = mask.test(FrameBit(g)) ? SourceFrame(src, g) : identityX(); });
    for (int i = 0; i < HumanPose::kTDoFCount; ++i)
        dst.m_TDoFArray[i] = mask.test(kMaskFirstTDoFBit + i) ? src.m_TDoFArray[i] : float3(0.0f, 0.0f, 0.0f);
}

// The in-place counterpart of the masked copy: deselected values go to zero and deselected frames
// to identity, while selected ones are untouched.
void HumanPoseApplyMask(HumanPose& pose, const HumanPoseMask& mask)
{
    for (int i = 0; i < HumanPose::kDoFCount; ++i)
        if (!mask.test(kMaskFirstMuscleBit + i))
            pose.m_DoFArray[i] = 0.0f;
    if (!mask.test(kMaskLeftHandBit))
        std::fill(pose.m_LeftHandPose.m_DoFArray, pose.m_LeftHandPose.m_DoFArray + HandPose::kDoFCount, 0.0f);
    if (!mask.test(kMaskRightHandBit))
        std::fill(pose.m_RightHandPose.m_DoFArray, pose.m_RightHandPose.m_DoFArray + HandPose::kDoFCount, 0.0f);
    ForEachX(pose, [&](xform& x, int g) {
        if (!mask.test(FrameBit(g)))
            x = identityX();
    });
    for (int i = 0; i < HumanPose::kTDoFCount; ++i)
        if (!mask.test(kMaskFirstTDoFBit + i))
            pose.m_TDoFArray[i] = float3(0.0f, 0.0f, 0.0f);
}

// Frames are composed with a on the left, so swapping a and b changes them even though the scalar
// sums stay the same. dst may be either input, as each element is read before it is written.
void HumanPoseAdd(HumanPose& dst, const HumanPose& a, const HumanPose& b)
{
    ForEachX(dst, [&](xform& x, int g) { x = xformMul(SourceFrame(a, g), SourceFrame(b, g)); });
    for (int i = 0; i < HumanPose::kDoFCount; ++i)
        dst.m_DoFArray[i] = a.m_DoFArray[i] + b.m_DoFArray[i];
    for (int i = 0; i < HandPose::kDoFCount; ++i)
    {
        dst.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] + b.m_LeftHandPose.m_DoFArray[i];
        dst.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] + b.m_RightHandPose.m_DoFArray[i];
    }
    for (int i = 0; i < HumanPose::kTDoFCount; ++i)
        dst.m_TDoFArray[i] = add3(a.m_TDoFArray[i], b.m_TDoFArray[i]);
}

// Produces the difference that HumanPoseBlendAdditive can layer on a pose: plain subtraction for
// the values, and a seen from b for the frames.
void HumanPoseSub(HumanPose& dst, const HumanPose& a, const HumanPose& b)
{
    ForEachX(dst, [&](xform& x, int g) { x = DifferenceX(SourceFrame(a, g), SourceFrame(b, g)); });
    for (int i = 0; i < HumanPose::kDoFCount; ++i)
        dst.m_DoFArray[i] = a.m_DoFArray[i] - b.m_DoFArray[i];
    for (int i = 0; i < HandPose::kDoFCount; ++i)
    {
        dst.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] - b.m_LeftHandPose.m_DoFArray[i];
        dst.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] - b.m_RightHandPose.m_DoFArray[i];
    }
    for (int i = 0; i < HumanPose::kTDoFCount; ++i)
        dst.m_TDoFArray[i] = sub3(a.m_TDoFArray[i], b.m_TDoFArray[i]);
}

void HumanPoseWeight(HumanPose& dst, const HumanPose& src, float w)
{
    ForEachX(dst, [&](xform& x, int g) {
        const xform& s = SourceFrame(src, g);
        xform r;
        r.t = scale3(s.t, w);
        r.q = quatNormalize(float4(w * s.q.x, w * s.q.y, w * s.q.z, s.q.w));
        r.s = float3(1.0f, 1.0f, 1.0f);
        r.s.pad = 1.0f;
        x = r;
    });
    for (int i = 0; i < HumanPose::kDoFCount; ++i)
        dst.m_DoFArray[i] = src.m_DoFArray[i] * w;
    for (int i = 0; i < HandPose::kDoFCount; ++i)
    {
        dst.m_LeftHandPose.m_DoFArray[i] = src.m_LeftHandPose.m_DoFArray[i] * w;
        dst.m_RightHandPose.m_DoFArray[i] = src.m_RightHandPose.m_DoFArray[i] * w;
    }
    for (int i = 0; i < HumanPose::kTDoFCount; ++i)
        dst.m_TDoFArray[i] = scale3(src.m_TDoFArray[i], w);
}

// Adds one weighted source to a pose prepared by HumanPoseClear. Nothing is divided by the total,
// so weights that sum to less than 1 leave the values and translations pulled towards zero. Scales
// are not summed.
void HumanPoseAccumulate(HumanPose& acc, const HumanPose& src, float w)
{
    for (int i = 0; i < HumanPose::kDoFCount; ++i)
        acc.m_DoFArray[i] += w * src.m_DoFArray[i];
    for (int i = 0; i < HandPose::kDoFCount; ++i)
    {
        acc.m_LeftHandPose.m_DoFArray[i] += w * src.m_LeftHandPose.m_DoFArray[i];
        acc.m_RightHandPose.m_DoFArray[i] += w * src.m_RightHandPose.m_DoFArray[i];
    }
    for (int i = 0; i < HumanPose::kTDoFCount; ++i)
        acc.m_TDoFArray[i] = add3(acc.m_TDoFArray[i], scale3(src.m_TDoFArray[i], w));
    ForEachX(acc, [&](xform& x, int g) {
        const xform& s = SourceFrame(src, g);
        x.t = add3(x.t, scale3(s.t, w));
        // The running sum is the reference, so each source joins on the side of those already
        // added.
        const float4 q = SignAligned(x.q, s.q);
        x.q = float4(x.q.x + w * q.x, x.q.y + w * q.y, x.q.z + w * q.z, x.q.w + w * q.w);
    });
}

// Must run once after the last source, with the sum of the weights used. Until then the frame
// rotations are unnormalised sums.
void HumanPoseBlendFinish(HumanPose& acc, float totalWeight)
{
    // The weight missing from 1 goes to the identity rotation, whose only nonzero part is w. One
    // source at 0.25 is thus mixed with 0.75 of identity, and no sources at all give identity.
    // Totals above 1 add nothing.
    const float c = std::clamp(1.0f - totalWeight, 0.0f, 1.0f);
    ForEachX(acc, [c](xform& x, int) { x.q = quatNormalize(float4(x.q.x, x.q.y, x.q.z, x.q.w + c)); });
}

void HumanPoseBlendOverride(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float x)
{
    // Written as a negation so that a NaN weight also returns early.
    if (!(x > 0.0f))
        return;
    x = std::min(x, 1.0f);
    const float k = 1.0f - x;
    for (int i = 0; i < HumanPose::kDoFCount; ++i)
        if (mask.test(kMaskFirstMuscleBit + i))
            dst.m_DoFArray[i] = x >= 1.0f ? src.m_DoFArray[i] : k * dst.m_DoFArray[i] + x * src.m_DoFArray[i];
    for (int i = 0; i < HandPose::kDoFCount; ++i)
    {
        if (mask.test(kMaskLeftHandBit))
            dst.m_LeftHandPose.m_DoFArray[i] = x >= 1.0f ? src.m_LeftHandPose.m_DoFArray[i]
                                                         : k * dst.m_LeftHandPose.m_DoFArray[i] + x * src.m_LeftHandPose.m_DoFArray[i];
        if (mask.test(kMaskRightHandBit))
            dst.m_RightHandPose.m_DoFArray[i] = x >= 1.0f ? src.m_RightHandPose.m_DoFArray[i]
                                                          : k * dst.m_RightHandPose.m_DoFArray[i] + x * src.m_RightHandPose.m_DoFArray[i];
    }
    for (int i = 0; i < HumanPose::kTDoFCount; ++i)
        if (mask.test(kMaskFirstTDoFBit + i))
            dst.m_TDoFArray[i] = x >= 1.0f ? src.m_TDoFArray[i] : Lerp3(dst.m_TDoFArray[i], src.m_TDoFArray[i], x);
    ForEachX(dst, [&](xform& d, int g) {
        if (!mask.test(FrameBit(g)))
            return;
        const xform& s = SourceFrame(src, g);
        if (x >= 1.0f)
        {
            d = s;
            return;
        }
        d.t = Lerp3(d.t, s.t, x);
        // Normalised linear interpolation: the source is flipped to the nearer sign first, and the
        // result is brought back to unit length.
        d.q = quatNormalize(Lerp4(d.q, SignAligned(d.q, s.q), x));
        d.s = Lerp3(d.s, s.s, x);
    });
}

void HumanPoseBlendAdditive(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float x)
{
    if (!(x > 0.0f))
        return;
    for (int i = 0; i < HumanPose::kDoFCount; ++i)
        if (mask.test(kMaskFirstMuscleBit + i))
            dst.m_DoFArray[i] += x * src.m_DoFArray[i];
    for (int i = 0; i < HandPose::kDoFCount; ++i)
    {
        if (mask.test(kMaskLeftHandBit))
            dst.m_LeftHandPose.m_DoFArray[i] += x * src.m_LeftHandPose.m_DoFArray[i];
        if (mask.test(kMaskRightHandBit))
            dst.m_RightHandPose.m_DoFArray[i] += x * src.m_RightHandPose.m_DoFArray[i];
    }
    for (int i = 0; i < HumanPose::kTDoFCount; ++i)
        if (mask.test(kMaskFirstTDoFBit + i))
            dst.m_TDoFArray[i] = add3(dst.m_TDoFArray[i], scale3(src.m_TDoFArray[i], x));
    ForEachX(dst, [&](xform& d, int g) {
        if (!mask.test(FrameBit(g)))
            return;
        const xform& s = SourceFrame(src, g);
        // The offset is in the local space of d, so it is scaled and rotated by d first. This must
        // come before the next line, which changes d.q.
        d.t = add3(d.t, quatRotate(d.q, mul3(d.s, scale3(s.t, x))));
        d.q = quatMul(d.q, quatNormalize(float4(x * s.q.x, x * s.q.y, x * s.q.z, s.q.w)));
    });
}

// Reflects the pose across the plane x = 0 and exchanges left with right. Applying it twice
// restores the pose, up to rounding.
void HumanPoseMirror(HumanPose& pose)
{
    // Muscles 0 to 20 have no opposite number to swap with, so the ones marked -1 change sign
    // instead.
    static const float kBodySigns[21] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (int i = 0; i < 21; ++i)
        pose.m_DoFArray[i] *= kBodySigns[i];
    // Paired muscles trade places without a sign change: 37 to 45 with 46 to 54, then 21 to 28
    // with 29 to 36.
    for (int i = 0; i < 9; ++i)
        std::swap(pose.m_DoFArray[37 + i], pose.m_DoFArray[46 + i]);
    for (int i = 0; i < 8; ++i)
        std::swap(pose.m_DoFArray[21 + i], pose.m_DoFArray[29 + i]);
    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    ForEachX(pose, [](xform& x, int) {
        x.t = float3(-x.t.x, x.t.y, x.t.z);
        // Reflecting in x reverses turns about y and z and keeps those about x: 30 degrees about y
        // becomes -30.
        x.q = float4(x.q.x, -x.q.y, -x.q.z, x.q.w);
    });
    // Each goal then takes a half turn about its own axis, y for goals 0 and 1 and z for goals 2
    // and 3. The turn is multiplied on the right, so it acts in the goal's local space.
    for (int g = 0; g < 2; ++g)
        pose.m_GoalArray[g].m_X.q = quatNormalize(quatMul(pose.m_GoalArray[g].m_X.q, float4(0.0f, 1.0f, 0.0f, 0.0f)));
    for (int g = 2; g < 4; ++g)
        pose.m_GoalArray[g].m_X.q = quatNormalize(quatMul(pose.m_GoalArray[g].m_X.q, float4(0.0f, 0.0f, 1.0f, 0.0f)));
    std::swap(pose.m_LeftHandPose.m_DoFArray, pose.m_RightHandPose.m_DoFArray);
    for (int i = 0; i < HumanPose::kTDoFCount; ++i)
        pose.m_TDoFArray[i] = float3(-pose.m_TDoFArray[i].x, pose.m_TDoFArray[i].y, pose.m_TDoFArray[i].z);
    // Entries 0 to 4 have no partner and just have x negated; 5 to 8 trade with 9 to 12, and 13 to
    // 16 with 17 to 20.
    for (int i = 0; i < 4; ++i)
    {
        std::swap(pose.m_TDoFArray[13 + i], pose.m_TDoFArray[17 + i]);
        std::swap(pose.m_TDoFArray[5 + i], pose.m_TDoFArray[9 + i]);
    }
}

// Goals 0 and 1 share one offset while 2 and 3 differ: the first is a half turn about the x-z
// diagonal, the second a quarter turn about y. Other indices get identity.
float4 HumanGetGoalOrientationOffset(int goalIndex)
{
    const float h = 0.707107f;
    switch (goalIndex)
    {
    case 0:
    case 1:
        return float4(0.5f, -0.5f, 0.5f, 0.5f);
    case 2:
        return float4(h, 0.0f, h, 0.0f);
    case 3:
        return float4(0.0f, h, 0.0f, h);
    default:
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    }
}

// Walks the children depth first and stores a total for the bone and each descendant, so out needs
// room for kBoneCount floats; entries outside the subtree are not written. For the left upper leg,
// toes 0.2 make the foot 1.0, the lower leg 5.0 and the upper leg 15.0. An invalid bone returns 0
// and writes nothing.
float HumanBoneSubtreeMass(int bone, float* out)
{
    if (bone < 0 || bone >= kBoneCount)
        return 0.0f;
    out[bone] = kDefaultBoneMass[bone];
    // Bones past this index have no row in the child table, so the check also keeps the lookup in
    // bounds.
    if (bone <= kLastBoneWithChildren)
        for (int8_t child : kHumanBoneChildren[bone])
            if (child >= 0)
                out[bone] += HumanBoneSubtreeMass(child, out);
    return out[bone];
}
}  // namespace human
}  // namespace kinema

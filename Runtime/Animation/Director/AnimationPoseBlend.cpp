/*
 * Mixes the motion records and human poses of animation node results. Several sources are blended
 * as a weighted sum, with one Begin call, an Accumulate call per source and a Finish call that
 * takes the total weight; single layers are instead copied, lerped or added straight onto a
 * destination. Bit 0 of the body mask switches motion on or off as a whole, while the poses hand
 * the full mask on. The motion blend functions expect m_Motion to be set, whereas a pose that
 * either side lacks is skipped.
 */
#include "Runtime/Animation/Director/AnimationPoseBlend.h"

#include <cmath>

#include "Runtime/Animation/kinema/avatarevaluation.h"
#include "Runtime/Animation/kinema/humanpose.h"

namespace animationpose
{
namespace
{
// A null mask stands for the whole body. The words are copied as they are, so both mask types have
// to number their bits alike.
kinema::human::HumanPoseMask PoseBlendMask(const AnimationBodyMask* mask)
{
    if (mask == nullptr)
        return kinema::human::FullHumanPoseMask();
    kinema::human::HumanPoseMask m;
    for (int i = 0; i < 3; ++i)
        m.word[i] = mask->word[i];
    return m;
}

bool PoseBlendTouchesMotion(const AnimationBodyMask* mask)
{
    return mask == nullptr || mask->Test(0);
}

float PoseBlendDot(const kinema::float4& a, const kinema::float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

kinema::float4 PoseBlendNormalize(const kinema::float4& q)
{
    const float d = std::sqrt(PoseBlendDot(q, q));
    // Written as a negated comparison so that a NaN length also ends in the identity rotation. A
    // sum of zero, as when nothing was accumulated, takes the same way out instead of dividing by
    // zero.
    if (!(d > 1e-12f))
        return kinema::float4(0.0f, 0.0f, 0.0f, 1.0f);
    return kinema::float4(q.x / d, q.y / d, q.z / d, q.w / d);
}

void PoseBlendAdd(kinema::float4& acc, const kinema::float4& v, float w)
{
    acc.x += v.x * w;
    acc.y += v.y * w;
    acc.z += v.z * w;
    acc.w += v.w * w;
}

void PoseBlendAdd(kinema::float3& acc, const kinema::float3& v, float w)
{
    acc.x += v.x * w;
    acc.y += v.y * w;
    acc.z += v.z * w;
}
}  // namespace

// A result without a motion record reads as false, and SetPassOnePose leaves it alone.
bool PassOnePose(const AnimationNodeResult& result)
{
    return result.m_Motion != nullptr && result.m_Motion->m_PassOnePose;
}

void SetPassOnePose(AnimationNodeResult& result, bool on)
{
    if (result.m_Motion != nullptr)
        result.m_Motion->m_PassOnePose = on;
}

void BeginMotionBlend(AnimationNodeResult& result)
{
    for (kinema::xform& x : result.m_Motion->m_X)
    {
        x.t = kinema::float3(0.0f, 0.0f, 0.0f);
        // The rotation starts at zero and not at identity, because identity would count as one
        // more source in the sum.
        x.q = kinema::float4(0.0f, 0.0f, 0.0f, 0.0f);
        x.s = kinema::float3(0.0f, 0.0f, 0.0f);
    }
}

// Adds weighted values without dividing. Sources with t.x 2 at weight 0.5 and t.x 5 at weight 1
// leave 6, which FinishMotionBlend divides by 1.5 to get 4. The hemisphere test compares with the
// running sum, so the first source keeps its sign and sets the side for the later ones.
void AccumulateMotion(AnimationNodeResult& destination, const AnimationNodeResult& source, const AnimationBodyMask* mask, float weight)
{
    if (!PoseBlendTouchesMotion(mask))
        return;
    for (int i = 0; i < kinema::animation::MotionRecord::kFrameCount; ++i)
    {
        kinema::xform& acc = destination.m_Motion->m_X[i];
        const kinema::xform& x = source.m_Motion->m_X[i];
        PoseBlendAdd(acc.t, x.t, weight);
        // Shortest arc: a rotation on the other hemisphere is negated.
        PoseBlendAdd(acc.q, x.q, PoseBlendDot(acc.q, x.q) < 0.0f ? -weight : weight);
        PoseBlendAdd(acc.s, x.s, weight);
    }
}

void FinishMotionBlend(AnimationNodeResult& result, float totalWeight)
{
    for (kinema::xform& x : result.m_Motion->m_X)
    {
        // With no weight there is nothing to average, so the frame becomes a neutral transform
        // whose scale is 1 and not 0.
        if (totalWeight > 0.0f)
        {
            const float inv = 1.0f / totalWeight;
            x.t = kinema::float3(x.t.x * inv, x.t.y * inv, x.t.z * inv);
            x.s = kinema::float3(x.s.x * inv, x.s.y * inv, x.s.z * inv);
        }
        else
        {
            x.t = kinema::float3(0.0f, 0.0f, 0.0f);
            x.s = kinema::float3(1.0f, 1.0f, 1.0f);
        }
        // The rotation needs no division by the total weight, since normalizing removes any common
        // factor.
        x.q = PoseBlendNormalize(x.q);
    }
}

// Copies the frames only; the destination keeps its own m_PassOnePose.
void CopyMotion(AnimationNodeResult& destination, const AnimationNodeResult& source, const AnimationBodyMask* mask)
{
    if (!PoseBlendTouchesMotion(mask))
        return;
    for (int i = 0; i < kinema::animation::MotionRecord::kFrameCount; ++i)
        destination.m_Motion->m_X[i] = source.m_Motion->m_X[i];
}

void LerpMotion(AnimationNodeResult& destination, const AnimationNodeResult& source, const AnimationBodyMask* mask, float weight)
{
    if (!PoseBlendTouchesMotion(mask))
        return;
    // The two factors add up to 1, so no Finish call is needed: t.x 2 towards 6 at weight 0.25
    // gives 1.5 + 1.5 = 3. The weight is used as given, without a clamp.
    const float keep = 1.0f - weight;
    for (int i = 0; i < kinema::animation::MotionRecord::kFrameCount; ++i)
    {
        kinema::xform& d = destination.m_Motion->m_X[i];
        const kinema::xform& s = source.m_Motion->m_X[i];
        // Sums are built in locals because the destination is also an input and must stay
        // unchanged until all its parts have been read.
        kinema::float3 t(0.0f, 0.0f, 0.0f), sc(0.0f, 0.0f, 0.0f);
        kinema::float4 q(0.0f, 0.0f, 0.0f, 0.0f);
        PoseBlendAdd(t, d.t, keep);
        PoseBlendAdd(t, s.t, weight);
        PoseBlendAdd(q, d.q, keep);
        PoseBlendAdd(q, s.q, PoseBlendDot(d.q, s.q) < 0.0f ? -weight : weight);
        PoseBlendAdd(sc, d.s, keep);
        PoseBlendAdd(sc, s.s, weight);
        d.t = t;
        d.q = PoseBlendNormalize(q);
        d.s = sc;
    }
}

void BeginHumanPoseBlend(AnimationNodeResult& result)
{
    // The two poses are handled one by one, as a result may carry either without the other.
    for (kinema::HumanPose* p : {result.m_HumanPose, result.m_HumanPoseBase})
        if (p != nullptr)
            kinema::human::HumanPoseClear(*p);
}

void AccumulateHumanPoses(AnimationNodeResult& destination, const AnimationNodeResult& source, float weight)
{
    if (destination.m_HumanPose != nullptr && source.m_HumanPose != nullptr)
        kinema::human::HumanPoseAccumulate(*destination.m_HumanPose, *source.m_HumanPose, weight);
    if (destination.m_HumanPoseBase != nullptr && source.m_HumanPoseBase != nullptr)
        kinema::human::HumanPoseAccumulate(*destination.m_HumanPoseBase, *source.m_HumanPoseBase, weight);
}

void FinishHumanPoseBlend(AnimationNodeResult& result, float totalWeight)
{
    for (kinema::HumanPose* p : {result.m_HumanPose, result.m_HumanPoseBase})
        if (p != nullptr)
            kinema::human::HumanPoseBlendFinish(*p, totalWeight);
}

void CopyHumanPoses(AnimationNodeResult& destination, const AnimationNodeResult& source, const AnimationBodyMask* mask)
{
    const kinema::human::HumanPoseMask m = PoseBlendMask(mask);
    if (destination.m_HumanPose != nullptr && source.m_HumanPose != nullptr)
        kinema::human::HumanPoseCopyMasked(*destination.m_HumanPose, *source.m_HumanPose, m);
    if (destination.m_HumanPoseBase != nullptr && source.m_HumanPoseBase != nullptr)
        kinema::human::HumanPoseCopyMasked(*destination.m_HumanPoseBase, *source.m_HumanPoseBase, m);
}

void BlendHumanPoses(AnimationNodeResult& destination, const AnimationNodeResult& source, const AnimationBodyMask& mask, bool additive, float weight)
{
    const kinema::human::HumanPoseMask m = PoseBlendMask(&mask);
    // Each pair is checked by itself, so a missing base pose does not stop the main pose from
    // being blended. Mask, mode and weight are the same for both.
    auto blend = [&](kinema::HumanPose* d, const kinema::HumanPose* s) {
        if (d == nullptr || s == nullptr)
            return;
        if (additive)
            kinema::human::HumanPoseBlendAdditive(*d, *s, m, weight);
        else
            kinema::human::HumanPoseBlendOverride(*d, *s, m, weight);
    };
    blend(destination.m_HumanPose, source.m_HumanPose);
    blend(destination.m_HumanPoseBase, source.m_HumanPoseBase);
}
}  // namespace animationpose

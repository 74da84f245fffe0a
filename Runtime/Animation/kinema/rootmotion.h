// The root motion of one evaluation (translation and rotation deltas, clip
// time elapsed, gravity weight, the foot goals with their deltas and speeds)
// and how mixers and layers combine it.
#pragma once
#include "Runtime/Animation/kinema/clipmuscle.h"
#include "Runtime/Animation/kinema/humanpose.h"

namespace kinema
{
struct alignas(16) RootMotionRecord
{
    float deltaTime = 0.0f;
    float4 deltaT;
    float4 deltaQ{0.0f, 0.0f, 0.0f, 1.0f};
    float gravityWeight = 0.0f;
    xform leftFootX;
    xform rightFootX;
    xform leftFootDeltaX;
    xform rightFootDeltaX;
    float unbakedXZ = 0.0f;
    float leftFootSpeedT = 0.0f;
    float leftFootSpeedQ = 0.0f;
    float rightFootSpeedT = 0.0f;
    float rightFootSpeedQ = 0.0f;
    xform rootBlendX;
};

void ResetRootMotionRecord(RootMotionRecord& r);
// As the reset, but the gravity weight and unbakedXZ stay.
void ResetRootMotionDeltas(RootMotionRecord& r);
// Zero accumulators: quaternions become all zero, not the identity.
void ClearRootMotionAccumulators(RootMotionRecord& r, bool human);
void CopyRootMotion(RootMotionRecord& dst, const RootMotionRecord& src, bool human, const human::HumanPoseMask& mask);
void AccumulateRootMotion(RootMotionRecord& acc, const RootMotionRecord& src, bool human, const human::HumanPoseMask& mask, float weight);
void FinishRootMotionBlend(RootMotionRecord& acc, bool human, const human::HumanPoseMask& mask, float totalWeight);
void LerpRootMotion(RootMotionRecord& target, const RootMotionRecord& src, bool human, const human::HumanPoseMask& mask, float weight);

inline float4 RootMotionDeltaT(const RootMotionRecord& r) { return r.deltaT; }
inline float4 RootMotionDeltaQ(const RootMotionRecord& r) { return r.deltaQ; }
xform RootMotionDeltaX(const RootMotionRecord& r);
void SetRootMotionDeltaT(RootMotionRecord& r, const float4& t);
void SetRootMotionDeltaX(RootMotionRecord& r, const xform& x);
float4 RootMotionVelocity(const RootMotionRecord& r);
float4 RootMotionAngularVelocity(const RootMotionRecord& r);
}  // namespace kinema

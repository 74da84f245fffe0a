// The motion records and human poses of node results, mixed and layered
// behind forward-declared records (the clip-side vector types stay in the
// one file that implements these).
#pragma once
#include "Runtime/Animation/Director/AnimationPlayable.h"

namespace animationpose
{
bool PassOnePose(const AnimationNodeResult& result);
void SetPassOnePose(AnimationNodeResult& result, bool on);

// Accumulate-then-finish blend of the motion frames; a mask without its
// root bit leaves them alone.
void BeginMotionBlend(AnimationNodeResult& result);
void AccumulateMotion(AnimationNodeResult& destination, const AnimationNodeResult& source, const AnimationBodyMask* mask, float weight);
void FinishMotionBlend(AnimationNodeResult& result, float totalWeight);
void CopyMotion(AnimationNodeResult& destination, const AnimationNodeResult& source, const AnimationBodyMask* mask);
// destination = lerp(destination, source, weight) under the mask.
void LerpMotion(AnimationNodeResult& destination, const AnimationNodeResult& source, const AnimationBodyMask* mask, float weight);

void BeginHumanPoseBlend(AnimationNodeResult& result);
void AccumulateHumanPoses(AnimationNodeResult& destination, const AnimationNodeResult& source, float weight);
void FinishHumanPoseBlend(AnimationNodeResult& result, float totalWeight);
void CopyHumanPoses(AnimationNodeResult& destination, const AnimationNodeResult& source, const AnimationBodyMask* mask);
void BlendHumanPoses(AnimationNodeResult& destination, const AnimationNodeResult& source, const AnimationBodyMask& mask, bool additive, float weight);
}  // namespace animationpose

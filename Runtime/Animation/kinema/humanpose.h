// Operations on whole human poses in muscle space: reset, copies and masks,
// composition and difference, weighting, the accumulate-then-finish blend,
// override and additive layer blends, mirroring, the goal orientation
// offsets and the default bone masses.
#pragma once
#include <cstdint>

#include "Runtime/Animation/kinema/clipmuscle.h"

namespace kinema
{
namespace human
{
// Bit 0 the root, 1..55 the muscles, 56..59 the goal frames, 60 and 61 the
// hands, 62..82 the translation values.
struct HumanPoseMask
{
    uint32_t word[3] = {0, 0, 0};
    bool test(int bit) const { return (word[bit / 32] >> (bit % 32)) & 1u; }
    void set(int bit, bool on = true)
    {
        if (on)
            word[bit / 32] |= 1u << (bit % 32);
        else
            word[bit / 32] &= ~(1u << (bit % 32));
    }
};
constexpr int kMaskRootBit = 0;
constexpr int kMaskFirstMuscleBit = 1;
constexpr int kMaskFirstGoalBit = 56;
constexpr int kMaskLeftHandBit = 60;
constexpr int kMaskRightHandBit = 61;
constexpr int kMaskFirstTDoFBit = 62;

HumanPoseMask FullHumanPoseMask();
bool IsFullHumanPoseMask(const HumanPoseMask& mask);
inline bool MaskHasLeftFootGoal(const HumanPoseMask& m) { return m.test(kMaskFirstGoalBit); }
inline bool MaskHasRightFootGoal(const HumanPoseMask& m) { return m.test(kMaskFirstGoalBit + 1); }

constexpr int kBoneCount = 25;
constexpr int kLastBoneWithChildren = 17;
extern const float kDefaultBoneMass[kBoneCount];

void HandPoseCopy(const HandPose& src, HandPose& dst);

void HumanPoseReset(HumanPose& pose);
void HumanPoseClear(HumanPose& pose);
void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool skipRootAndGoals);
void HumanPoseCopyMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask);
void HumanPoseApplyMask(HumanPose& pose, const HumanPoseMask& mask);
void HumanPoseAdd(HumanPose& dst, const HumanPose& a, const HumanPose& b);
void HumanPoseSub(HumanPose& dst, const HumanPose& a, const HumanPose& b);
void HumanPoseWeight(HumanPose& dst, const HumanPose& src, float weight);
void HumanPoseAccumulate(HumanPose& accumulator, const HumanPose& src, float weight);
void HumanPoseBlendFinish(HumanPose& accumulator, float totalWeight);
void HumanPoseBlendOverride(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float weight);
void HumanPoseBlendAdditive(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float weight);
void HumanPoseMirror(HumanPose& pose);
// Out-of-range goal indices give the identity.
float4 HumanGetGoalOrientationOffset(int goalIndex);
// Fills out[bone] and the entries of its subtree; returns out[bone].
float HumanBoneSubtreeMass(int bone, float* out);
}  // namespace human
}  // namespace kinema

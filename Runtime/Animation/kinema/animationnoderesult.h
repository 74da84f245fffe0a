// What one playable node hands to the next: its values and their mask, its
// motion record and, for humanoids, its two human poses.  Only forward
// declarations here, so that value arrays and human poses, whose headers
// each bring their own vector types, meet in no single file.
#pragma once
#include <cstdint>

class RuntimeBaseAllocator;

namespace kinema
{
struct ValueArray;
struct ValueArrayMask;
struct ValueArrayConstant;
struct HumanPose;
namespace human
{
struct HumanPoseMask;
}
namespace animation
{
struct MotionRecord;

struct AnimationNodeResult
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValueMask = nullptr;
    MotionRecord* m_Motion = nullptr;
    HumanPose* m_HumanPose = nullptr;
    HumanPose* m_HumanPoseBase = nullptr;
    bool m_IsHumanoid = false;
    bool m_HumanPoseWritten = false;
};

// With humanPoses, the first human pose, and the second unless skipSecond.
AnimationNodeResult* CreateAnimationNodeResult(const ValueArrayConstant* constant, bool humanPoses, bool skipSecond, RuntimeBaseAllocator& alloc);
void DestroyAnimationNodeResult(AnimationNodeResult* result, RuntimeBaseAllocator& alloc);
// Values, mask and motion record into an existing holder, and their release.
void FillAnimationNodeResult(AnimationNodeResult& result, const ValueArrayConstant* constant, RuntimeBaseAllocator& alloc);
void ClearAnimationNodeResult(AnimationNodeResult& result, RuntimeBaseAllocator& alloc);
void ResetAnimationNodeMotion(AnimationNodeResult& result);
// Values and mask over the common prefix of each kind, the motion record
// with its pass-one-pose flag and, with humanPoses, both human poses (under
// the human-part mask when one is given; a missing pose on either side is
// skipped) and the human-pose-written flag.
void CopyAnimationNodeResult(AnimationNodeResult& destination, const AnimationNodeResult& source, bool humanPoses,
    const human::HumanPoseMask* humanMask);
void ResetAnimationNodeHumanPoses(AnimationNodeResult& result);

// The human pose and motion records, made where their types are complete.
HumanPose* CreateHumanPoseRecord(RuntimeBaseAllocator& alloc);
void ResetHumanPoseRecord(HumanPose& pose);
MotionRecord* CreateMotionRecord(RuntimeBaseAllocator& alloc);
void ResetMotionRecordAt(MotionRecord& motion);
void CopyMotionRecordAt(MotionRecord& destination, const MotionRecord& source);
void CopyHumanPoseRecord(HumanPose& destination, const HumanPose& source, const human::HumanPoseMask* mask);
}  // namespace animation
}  // namespace kinema

// A humanoid's muscle space and the passes that turn a human pose into its
// skeleton: muscles to joint rotations and back through each joint's axes,
// the body frame, the pose-to-skeleton conversion, the twist solve and the
// look-at and limb IK, on polynomial sine, arctangent and power.
#pragma once
#include <cstdint>

#include "Runtime/Animation/kinema/avatarconstant.h"

namespace kinema
{
namespace human
{
enum HumanBone
{
    kHips, kLeftUpperLeg, kRightUpperLeg, kLeftLowerLeg, kRightLowerLeg, kLeftFoot, kRightFoot, kSpine, kChest, kUpperChest,
    kNeck, kHead, kLeftShoulder, kRightShoulder, kLeftUpperArm, kRightUpperArm, kLeftLowerArm, kRightLowerArm, kLeftHand,
    kRightHand, kLeftToes, kRightToes, kLeftEye, kRightEye, kJaw
};

// Muscle index driving each bone's x, y and z (-1 for none).
extern const int8_t kHumanBoneMuscleTable[25][3];
extern const int8_t kHumanBoneParentTable[25];
extern const int8_t kHumanTranslationDoFBoneTable[21];

// Polynomial sine and cosine of h radians.
void FastSinCos(float h, float& s, float& c);
float FastArcTangent(float x);
// The angle of cosine b.
float FastArcCosine(float b);
// y to the fourth through polynomial log2 and exp2.
float FastPow4(float y);

// One axis's limit projection and its inverse.
float LimitProject(float m, float min, float max);
float LimitUnproject(float angle, float min, float max);

void NodeMusclesToRotation(const skeleton::Skeleton* sk, skeleton::SkeletonPose* local, const float3& muscles, int32_t node);
float3 NodeRotationToMuscles(const skeleton::Skeleton* sk, const skeleton::SkeletonPose* local, int32_t node);
float4 AxesMusclesToQuat(const skeleton::Axes& a, const float3& m);
float3 AxesQuatToMuscles(const skeleton::Axes& a, const float4& q);

void HumanBoneMusclesToRotation(const Human& h, const HumanPose& pose, skeleton::SkeletonPose* local, int bone);
void HumanMusclesToSkeleton(const Human& h, const HumanPose& pose, skeleton::SkeletonPose* local);
void HumanRedistributeMissingBoneMuscles(const Human& h, HumanPose& pose);
void HumanApplyTranslationDoF(const Human& h, const HumanPose& pose, const skeleton::SkeletonPose* defaults, skeleton::SkeletonPose* local,
    skeleton::SkeletonPose* global);

float3 HumanBoneMassCenter(const Human& h, const skeleton::SkeletonPose* global, int bone);
float4 HumanComputeBodyOrientation(const Human& h, const skeleton::SkeletonPose* global);
xform HumanComputeBodyX(const Human& h, const skeleton::SkeletonPose* global);
// B may be null; O and G are caller-owned scratch.
void HumanPoseToSkeletonPose(const Human& h, const HumanPose& a, const HumanPose* b, const xform& avatarX, HumanPose& out,
    skeleton::SkeletonPose* local, skeleton::SkeletonPose* global);

void NodeKeepAxisDirection(const skeleton::Skeleton* sk, const float4& oldQ, float4& newQ, int32_t node);
void HumanBoneTwistSolve(const Human& h, skeleton::SkeletonPose* local, skeleton::SkeletonPose* global, int bone, int child, float factor);
void HumanTwistSolve(const Human& h, skeleton::SkeletonPose* local, skeleton::SkeletonPose* global);

float4 HumanComputeLookRotation(const float3& pivot, const float3& origin, const float4& frame, const float3& axis, const float3& target,
    float weight);
float3 HumanGoalHintPosition(const Human& h, const skeleton::SkeletonPose* global, int goal);
void HumanLimbStretch(const skeleton::Skeleton* sk, int32_t top, int32_t mid, int32_t end, const float3& target, float stretch,
    skeleton::SkeletonPose* local, skeleton::SkeletonPose* global);
void HumanLimbSolve(const skeleton::Skeleton* sk, int32_t top, int32_t mid, int32_t end, const float3& goal, skeleton::SkeletonPose* local,
    skeleton::SkeletonPose* global, float weight);
void HumanLimbHintSolve(const skeleton::Skeleton* sk, int32_t top, int32_t mid, int32_t end, const float3& hint, skeleton::SkeletonPose* local,
    skeleton::SkeletonPose* global, float weight, float threshold);
void HumanLimbTwistFix(const Human& h, skeleton::SkeletonPose* local, skeleton::SkeletonPose* scratch, int midBone, int endBone);
void HumanSetGoalRotation(const Human& h, const float4& rotation, int goal, skeleton::SkeletonPose* local, skeleton::SkeletonPose* global,
    skeleton::SkeletonPose* scratch);
// The target of the look-at after the clamp phase (for callers and tests).
float3 HumanClampLookTarget(const Human& h, const skeleton::SkeletonPose* global, const float3& target, float clampWeight);
void HumanIKSolve(const Human& h, const HumanPose& pose, skeleton::SkeletonPose* local, skeleton::SkeletonPose* global,
    skeleton::SkeletonPose* scratch);
}  // namespace human
}  // namespace kinema

// Finger, phalanx and finger-muscle names and the hand pose operations.
#pragma once
#include "Runtime/Animation/kinema/clipmuscle.h"
#include "Runtime/Animation/kinema/skeleton.h"

namespace kinema
{
namespace hand
{
constexpr int kFingerCount = 5;
constexpr int kPhalanxCount = 3;
constexpr int kFingerMuscleCount = 4;

// Fingers 0..4, phalanges 0..2 and finger muscles 0..3; null outside.
const char* GetFingerName(int finger);
const char* GetPhalanxName(int phalanx);
const char* GetFingerMuscleName(int muscle);

// Muscle k belongs to finger k / 4; hand bone j is phalanx j % 3 of finger j / 3.
inline int MuscleFinger(int muscle) { return muscle / kFingerMuscleCount; }
inline int BoneFinger(int bone) { return bone / kPhalanxCount; }
inline int BonePhalanx(int bone) { return bone % kPhalanxCount; }

void ResetHandPose(HandPose& pose);
// The 20 muscles and the four floats after them; the grab transform stays.
void CopyHandPoseMuscles(const HandPose& src, HandPose& dst);
// Sets the local rotation of every mapped phalanx (bone index not negative)
// from its finger's muscles through the node's axes: the proximal phalanx
// from the spread and first stretch, the others from their own stretch;
// fingers never twist.
void ApplyHandPoseToSkeleton(const int32_t* handBoneIndex, const skeleton::Skeleton* sk, const HandPose& pose,
    skeleton::SkeletonPose* local);
}  // namespace hand
}  // namespace kinema

/*
 * Names fingers, phalanges and finger muscles, and resets, copies and applies hand poses. The name
 * getters share one flat table through FingerTableEntry, each with its own start and count.
 * ApplyHandPoseToSkeleton turns a finger's four muscles into one triple per phalanx and leaves the
 * rotation itself to human::NodeMusclesToRotation.
 */
#include "Runtime/Animation/kinema/hand.h"

#include <algorithm>

#include "Runtime/Animation/kinema/humanoid.h"
#include "Runtime/Animation/kinema/xformmath.h"

namespace kinema
{
namespace hand
{
namespace
{
// Three runs in one table: fingers from 0, phalanges from 5, muscles from 8. The getters hard-code
// these starts.
const char* const kFingerNameTable[12] = {"Thumb", "Index", "Middle", "Ring", "Little", "Proximal", "Intermediate", "Distal",
    "1 Stretched", "Spread", "2 Stretched", "3 Stretched"};

const char* FingerTableEntry(int first, int count, int i)
{
    return i >= 0 && i < count ? kFingerNameTable[first + i] : nullptr;
}
}  // namespace

const char* GetFingerName(int finger) { return FingerTableEntry(0, kFingerCount, finger); }
const char* GetPhalanxName(int phalanx) { return FingerTableEntry(5, kPhalanxCount, phalanx); }
const char* GetFingerMuscleName(int muscle) { return FingerTableEntry(8, kFingerMuscleCount, muscle); }

void ResetHandPose(HandPose& pose)
{
    pose.m_GrabX = math::identityX();
    std::fill(pose.m_DoFArray, pose.m_DoFArray + HandPose::kDoFCount, 0.0f);
    pose.m_Override = pose.m_CloseOpen = pose.m_InOut = pose.m_Grab = 0.0f;
}

void CopyHandPoseMuscles(const HandPose& src, HandPose& dst)
{
    std::copy(src.m_DoFArray, src.m_DoFArray + HandPose::kDoFCount, dst.m_DoFArray);
    dst.m_Override = src.m_Override;
    dst.m_CloseOpen = src.m_CloseOpen;
    dst.m_InOut = src.m_InOut;
    dst.m_Grab = src.m_Grab;
}

void ApplyHandPoseToSkeleton(const int32_t* handBoneIndex, const skeleton::Skeleton* sk, const HandPose& pose, skeleton::SkeletonPose* local)
{
    for (int f = 0; f < kFingerCount; ++f)
    {
        const float* m = pose.m_DoFArray + f * kFingerMuscleCount;  // 1 stretched, spread, 2 stretched, 3 stretched
        // For finger 1, m starts at muscle 4, so its proximal phalanx takes spread 5 on y and
        // stretch 4 on z.
        const float3 muscles[kPhalanxCount] = {float3(0.0f, m[1], m[0]), float3(0.0f, 0.0f, m[2]), float3(0.0f, 0.0f, m[3])};
        for (int p = 0; p < kPhalanxCount; ++p)
        {
            const int32_t node = handBoneIndex[f * kPhalanxCount + p];
            if (node >= 0)
                human::NodeMusclesToRotation(sk, local, muscles[p], node);
        }
    }
}
}  // namespace hand
}  // namespace kinema

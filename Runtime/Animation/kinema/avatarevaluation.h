// The mutable records an animator evaluates an avatar with (input, memory
// kept between frames, workspace and output), the default constant of an
// animator without avatar, and the humanoid stages: root motion with the
// feet pivot, IK with feet stabilisation and retargeting to the skeleton.
#pragma once
#include <cstdint>

#include "Runtime/Animation/kinema/avatarconstant.h"
#include "Runtime/Animation/kinema/valuearray.h"

namespace kinema
{
struct RootMotionRecord;

namespace animation
{
struct AvatarInput
{
    uint32_t m_GotoStateInfos = 0;
    int32_t m_TargetIndex = -1;
    float m_TargetTime = 1.0f;
    float m_DeltaTime = 1.0f;
    uint32_t m_IsInPlace = 0;
    uint32_t m_PlayableIK = 0;
};

struct alignas(16) AvatarMemory
{
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float3 m_Pivot;
    float m_PivotWeight = 0.5f;
    // No update with a non-zero delta time yet: the body frame stays.
    bool m_FirstEval = true;
    bool m_SkippedFrame = false;
};

struct alignas(16) AvatarWorkspace
{
    skeleton::SkeletonPose* m_BodySkeletonPoseWs = nullptr;
    skeleton::SkeletonPose* m_BodySkeletonPoseWsA = nullptr;
    skeleton::SkeletonPose* m_BodySkeletonPoseWsB = nullptr;
    xform m_AvatarX;
    uint8_t m_IKOnFeet = 0;
    uint8_t m_LeftFootIK = 0;
};

struct alignas(16) AvatarOutput
{
    HumanPose* m_HumanPoseOutput = nullptr;
    HumanPose* m_HumanPoseBaseOutput = nullptr;
    xform m_RootX;
    xform m_BodyX;
    xform m_BodyXPrevious;
    skeleton::SkeletonPose* m_SkeletonPoseOutput = nullptr;
};

// Seven frames of a playable's motion, each the identity at reset.  They hold
// a root-motion record: its delta (translation and rotation), its five
// transforms in field order, then its scalars in the last frame's
// translation (time, gravity weight, unbaked XZ), so that blending the frames
// as transforms blends the record's fields by weight.  The foot speeds are
// not kept: they follow from the foot deltas and the time.
struct alignas(16) MotionRecord
{
    static constexpr int kFrameCount = 7;
    enum Frame
    {
        kMotionDeltaFrame = 0,
        kMotionLeftFootFrame = 1,
        kMotionRightFootFrame = 2,
        kMotionLeftFootDeltaFrame = 3,
        kMotionRightFootDeltaFrame = 4,
        kMotionRootBlendFrame = 5,
        kMotionTermsFrame = 6,
    };
    xform m_X[kFrameCount];
    bool m_PassOnePose = false;
};

// Where the human record carries no field for them: pivot source (0 keeps
// the stored weight), feet pivot factor, feet speed and foot height terms.
struct HumanFeetTerms
{
    int32_t m_PivotSource = 1;
    float m_FeetPivot = 1.0f;
    float m_FeetSpeed = 0.0f;
    float m_AngularSpeed = 0.0f;
    float m_FootHeight = 0.0f;
};

AvatarConstant* CreateDefaultAvatarConstant(RuntimeBaseAllocator& alloc);
void DestroyDefaultAvatarConstant(AvatarConstant* constant, RuntimeBaseAllocator& alloc);
AvatarInput* CreateAvatarInput(RuntimeBaseAllocator& alloc);
AvatarMemory* CreateAvatarMemory(RuntimeBaseAllocator& alloc);
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& constant, RuntimeBaseAllocator& alloc);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, RuntimeBaseAllocator& alloc);
AvatarOutput* CreateAvatarOutput(const AvatarConstant& constant, bool humanPoseOnly, RuntimeBaseAllocator& alloc);
void DestroyAvatarOutput(AvatarOutput* output, RuntimeBaseAllocator& alloc);
void ResetMotionRecord(MotionRecord& motion);
// The record into the frames (the pass-one-pose flag stays) and back.
void MotionRecordFromRootMotion(MotionRecord& motion, const RootMotionRecord& record);
void RootMotionFromMotionRecord(RootMotionRecord& record, const MotionRecord& motion);
void ApplyRootDelta(xform& frame, const xform& delta, const Human* human);

// Root motion of the evaluated pose with the feet pivot.
void AvatarRootMotionWithPivot(const AvatarConstant& constant, const HumanPose& pose, AvatarMemory& memory, AvatarOutput& output,
    const HumanFeetTerms& terms);
// Moves goal 0 (left) or 1 (right) of the pose no faster than the root
// allows, from the memory's stored foot frame.
void AvatarFeetStabilisation(const Human& human, HumanPose& pose, AvatarMemory& memory, int goal, float deltaTime, const xform& rootDelta,
    bool stabilise, const HumanFeetTerms& terms);
// IK of the output's human pose onto the workspace's skeleton pose.
void AvatarIK(const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory, AvatarWorkspace& workspace, AvatarOutput& output,
    bool feetIK, bool stabilise, const xform& rootDelta, const HumanFeetTerms& terms);
// The output's human pose into the workspace's skeleton pose.
void AvatarRetarget(const AvatarConstant& constant, AvatarWorkspace& workspace, AvatarOutput& output, bool force);
// The end stage's pose: the workspace's human skeleton pose (local frames)
// carried onto the whole avatar skeleton in local frames.  A node the human
// drives takes the human node's global frame; any other keeps its default
// local frame below its parent, so it follows a moved parent.  The scratch
// pose is sized for the avatar skeleton and ends holding its global frames;
// the workspace's second pose ends holding the human's.  False, with the poses untouched,
// when the avatar has no human or a pose does not fit its skeleton.
bool AvatarSkeletonPoseFromHuman(const AvatarConstant& constant, AvatarWorkspace& workspace, skeleton::SkeletonPose& avatarLocal,
    skeleton::SkeletonPose& avatarGlobalScratch);
// The end stage: that pose written into the animator's values through the
// avatar skeleton's transform bindings (one per avatar node), the
// root-motion bone's chain first, then every other node.  False, with the
// values untouched, where the pose cannot be made.
bool AvatarEnd(const AvatarConstant& constant, AvatarWorkspace& workspace, const TransformIndex* bindings, ValueArray& values,
    skeleton::SkeletonPose& avatarLocal, skeleton::SkeletonPose& avatarGlobalScratch);
}  // namespace animation
}  // namespace kinema

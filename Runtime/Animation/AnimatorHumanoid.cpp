// A humanoid animator's retarget: the human pose its playables evaluated
// becomes the avatar skeleton's pose, which is written to the bones bound
// under the avatar root.
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorBindingSet.h"
#include "Runtime/Animation/AvatarBindings.h"
#include "Runtime/Animation/kinema/animationnoderesult.h"
#include "Runtime/Animation/kinema/avatarevaluation.h"
#include "Runtime/Animation/kinema/skeleton.h"
#include "Runtime/Animation/kinema/xformmath.h"

bool Animator::CreateHumanoidData(Transform& root)
{
    const kinema::AvatarConstant& avatar = *m_AvatarConstant;
    if (avatar.m_Human.IsNull() || avatar.m_AvatarSkeleton.IsNull() || avatar.m_AvatarSkeleton->m_Count == 0)
        return false;
    m_AvatarWorkspace = kinema::animation::CreateAvatarWorkspace(avatar, m_Allocator);
    m_AvatarOutput = kinema::animation::CreateAvatarOutput(avatar, true, m_Allocator);
    m_HumanBindings = animation::BindHumanSkeletonTransforms(root, avatar, m_Allocator);
    if (m_SkeletonLocalPose == nullptr)
        m_SkeletonLocalPose = kinema::skeleton::CreateSkeletonPose(avatar.m_AvatarSkeleton.Get(), m_Allocator);
    if (m_SkeletonGlobalPose == nullptr)
        m_SkeletonGlobalPose = kinema::skeleton::CreateSkeletonPose(avatar.m_AvatarSkeleton.Get(), m_Allocator);
    return true;
}

void Animator::FreeHumanoidData()
{
    if (m_AvatarWorkspace != nullptr)
        kinema::animation::DestroyAvatarWorkspace(m_AvatarWorkspace, m_Allocator);
    if (m_AvatarOutput != nullptr)
        kinema::animation::DestroyAvatarOutput(m_AvatarOutput, m_Allocator);
    if (m_HumanBindings != nullptr)
        animation::DestroyAvatarTransformBindings(m_HumanBindings, m_Allocator);
    m_AvatarWorkspace = nullptr;
    m_AvatarOutput = nullptr;
    m_HumanBindings = nullptr;
    m_HumanPosePending = false;
}

void Animator::RetargetHumanPose()
{
    m_HumanPosePending = false;
    m_IKFirstPass = m_IKEndPass = false;
    if (m_AvatarWorkspace == nullptr || m_AvatarOutput == nullptr || m_Result == nullptr || m_Result->m_HumanPose == nullptr ||
        m_AvatarOutput->m_HumanPoseOutput == nullptr || m_SkeletonLocalPose == nullptr)
        return;
    // Clips without muscle curves leave the bones where the scene has them.
    if (!m_Result->m_HumanPoseWritten)
        return;
    kinema::animation::CopyHumanPoseRecord(*m_AvatarOutput->m_HumanPoseOutput, *m_Result->m_HumanPose, nullptr);
    m_IKFirstPass = m_IKEndPass = true;
    EndHumanoidPass();
}

void Animator::EndHumanoidPass()
{
    m_HumanPosePending = false;
    if (!m_IKEndPass || m_AvatarWorkspace == nullptr || m_AvatarOutput == nullptr || m_SkeletonLocalPose == nullptr)
        return;
    // The skeleton is posed relative to the avatar root.
    m_AvatarWorkspace->m_AvatarX = kinema::math::identityX();
    kinema::animation::AvatarRetarget(*m_AvatarConstant, *m_AvatarWorkspace, *m_AvatarOutput, false);
    m_HumanPosePending = kinema::animation::AvatarSkeletonPoseFromHuman(*m_AvatarConstant, *m_AvatarWorkspace, *m_SkeletonLocalPose, *m_SkeletonGlobalPose);
}

void Animator::RunIKPassEnd(bool active, uint64_t interest)
{
    // Only a pose evaluated this step is ended again: without one the bones
    // stay where the scene has them.
    const bool posed = m_Result != nullptr && m_Result->m_HumanPoseWritten;
    m_IKFirstPass = false;
    m_IKEndPass = active && posed;
    EndHumanoidPass();
    WriteHumanBones(interest);
}

void Animator::WriteHumanBones(uint64_t interest)
{
    if (!m_HumanPosePending || m_HumanBindings == nullptr || m_HumanBindings->nodeTransforms == nullptr)
        return;
    m_HumanPosePending = false;
    // Node 0 is the avatar root itself: root motion and its curves move it.
    animation::WriteSkeletonTransforms(*m_HumanBindings, *m_SkeletonLocalPose, 1, interest);
}

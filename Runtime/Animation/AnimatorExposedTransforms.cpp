// An animator without a transform hierarchy: its curves bind to the avatar's
// skeleton, the step poses the skeleton from the evaluated values, and only
// the exposed transforms (children of the animator matched to skeleton
// nodes by name) are written.
#include <vector>

#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorBindingSet.h"
#include "Runtime/Animation/AvatarBindings.h"
#include "Runtime/Animation/kinema/clipvalues.h"
#include "Runtime/Animation/kinema/skeleton.h"
#include "Runtime/Animation/kinema/xformmath.h"

animation::AnimatorBindingSet* Animator::CreateSkeletonBindings(const AnimationSet& set, Transform& root)
{
    const kinema::AvatarConstant& avatar = *m_AvatarConstant;
    const kinema::skeleton::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    if (skeleton == nullptr || skeleton->m_Count == 0 || avatar.m_AvatarSkeletonPose.IsNull())
        return nullptr;
    // One entry per skeleton node, in node order: the binding set's node
    // mask follows them.
    std::vector<animation::TransformBindingEntry> entries(skeleton->m_Count);
    for (uint32_t n = 0; n < skeleton->m_Count; ++n)
        entries[n] = {skeleton->m_ID[n], nullptr, int32_t(n)};
    animation::AnimatorBindingSet* bindings = animation::CreateAnimatorBindingSetNoHierarchy(set, root, avatar, entries.data(), entries.size(),
        m_AllowConstantClipSamplingOptimization, m_Allocator);
    if (bindings == nullptr)
        return nullptr;
    m_ExposedBindings = animation::BindRootChildTransforms(root, avatar, m_Allocator);
    m_SkeletonLocalPose = kinema::skeleton::CreateSkeletonPose(skeleton, m_Allocator);
    m_SkeletonGlobalPose = kinema::skeleton::CreateSkeletonPose(skeleton, m_Allocator);
    return bindings;
}

void Animator::FreeSkeletonBindings()
{
    if (m_ExposedBindings != nullptr)
        animation::DestroyAvatarTransformBindings(m_ExposedBindings, m_Allocator);
    m_ExposedBindings = nullptr;
    if (m_SkeletonLocalPose != nullptr)
        kinema::skeleton::DestroySkeletonPose(m_SkeletonLocalPose, m_Allocator);
    if (m_SkeletonGlobalPose != nullptr)
        kinema::skeleton::DestroySkeletonPose(m_SkeletonGlobalPose, m_Allocator);
    m_SkeletonLocalPose = m_SkeletonGlobalPose = nullptr;
    m_SkeletonPoseEvaluated = false;
}

void Animator::WriteExposedTransforms(uint64_t interest)
{
    if (m_ExposedBindings == nullptr || m_SkeletonLocalPose == nullptr || m_AvatarConstant == nullptr || m_BindingSet == nullptr)
        return;
    const kinema::AvatarConstant& avatar = *m_AvatarConstant;
    const kinema::skeleton::Skeleton& skeleton = *avatar.m_AvatarSkeleton;
    const animation::SkeletonValueBinding* values = m_BindingSet->skeletonBinding;
    if (values == nullptr || values->nodeValueIndices == nullptr)
        return;
    kinema::SkeletonPoseFromValues(skeleton, *avatar.m_AvatarSkeletonPose, *m_Result->m_Values, values->nodeValueIndices, *m_SkeletonLocalPose, nullptr, 0);
    // Poses relative to the animator: its own node stands where it stands.
    m_SkeletonLocalPose->m_X[0] = kinema::math::identityX();
    kinema::skeleton::SkeletonPoseComputeGlobal(&skeleton, m_SkeletonLocalPose, m_SkeletonGlobalPose);
    m_SkeletonPoseEvaluated = true;
    animation::WriteExposedTransforms(*m_ExposedBindings, *m_SkeletonGlobalPose, m_BindingSet->nodeMask, interest);
}

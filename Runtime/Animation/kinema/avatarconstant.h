// The read-only constant of an avatar: the model's skeleton with its bind
// and default poses, the humanoid description (human skeleton, bone map,
// masses, twist and stretch settings, hands) and the root-motion skeleton,
// with their stored form in every transfer kind.
#pragma once
#include <cstdint>

#include "Runtime/Animation/kinema/clipmuscle.h"
#include "Runtime/Animation/kinema/skeleton.h"

namespace kinema
{
struct Hand
{
    static constexpr int kBoneCount = 15;
    int32_t m_HandBoneIndex[kBoneCount];
    Hand();
    static const char* GetTypeString() { return "Hand"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct Human
{
    static constexpr int kBoneCount = 25;
    xform m_RootX;
    OffsetPtr<skeleton::Skeleton> m_Skeleton;
    OffsetPtr<skeleton::SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    int32_t m_HumanBoneIndex[kBoneCount];
    float m_HumanBoneMass[kBoneCount];
    float m_Scale = 1.0f;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTDoF = false;
    // Unmapped bones and the default masses scaled to sum to one.
    Human();
    static const char* GetTypeString() { return "Human"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

void HumanConstruct(Human& human);

struct AvatarConstant
{
    OffsetPtr<skeleton::Skeleton> m_AvatarSkeleton;
    OffsetPtr<skeleton::SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<skeleton::SkeletonPose> m_DefaultPose;
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    OffsetPtr<skeleton::Skeleton> m_RootMotionSkeleton;
    OffsetPtr<skeleton::SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;

    static const char* GetTypeString() { return "AvatarConstant"; }
    // Reading checks the constant against its own counts; a refused one is
    // logged once and becomes the default constant.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Why a constant read from data cannot be used; null when it can.
const char* FindAvatarConstantFault(const AvatarConstant& constant);
// The default constant: an empty avatar skeleton with empty poses, no human
// and no root-motion bone.
void ResetAvatarConstant(AvatarConstant& constant, RuntimeBaseAllocator& alloc);
bool IsHumanAvatar(const AvatarConstant& constant);
}  // namespace kinema

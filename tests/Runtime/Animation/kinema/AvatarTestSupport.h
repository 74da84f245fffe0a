// A small avatar constant built in code, shared by the avatar tests, the
// fuzz seeds writer and the fuzz target.
#pragma once
#include <initializer_list>
#include <new>

#include "Runtime/Animation/kinema/avatarconstant.h"

namespace avatartest
{
using namespace kinema;
using namespace kinema::skeleton;

// Node i gets id 100 + i, so {-1, 0, 1, 1} yields ids 100 to 103. The list needs at least one
// parent: with none, i - 1 wraps around below.
inline Skeleton* AvatarTestSkeleton(std::initializer_list<int32_t> parents, RuntimeBaseAllocator& alloc)
{
    Skeleton* s = CreateSkeleton(uint32_t(parents.size()), 1, alloc);
    uint32_t i = 0;
    for (int32_t p : parents)
    {
        s->m_Node[i].m_ParentId = p;
        s->m_ID[i] = 100 + i;
        ++i;
    }
    s->m_Node[i - 1].m_AxesId = 0;
    s->m_AxesArray[0].m_Length = 0.25f;
    return s;
}

// Callers name T outright: literals such as {1, 2} would deduce int, which clashes with the
// uint32_t of the pointer.
template<class T>
void FillAvatarArray(uint32_t& count, OffsetPtr<T>& ptr, std::initializer_list<T> values, RuntimeBaseAllocator& alloc)
{
    AllocateBlobArray(count, ptr, uint32_t(values.size()), alloc);
    uint32_t i = 0;
    for (T v : values)
        ptr[i++] = v;
}

// A four-node model with a three-node human and a one-node root-motion
// skeleton.
inline AvatarConstant* BuildAvatarConstant(RuntimeBaseAllocator& alloc)
{
    AvatarConstant* c = new (alloc.Allocate(sizeof(AvatarConstant), 16)) AvatarConstant();
    Skeleton* s = AvatarTestSkeleton({-1, 0, 1, 1}, alloc);
    c->m_AvatarSkeleton = s;
    SkeletonPose* pose = CreateSkeletonPose(s, alloc);
    // Moved in this pose alone; the default pose below is a separate allocation and keeps what
    // CreateSkeletonPose gave it.
    pose->m_X[2].t = float3(0, 1, 0);
    c->m_AvatarSkeletonPose = pose;
    c->m_DefaultPose = CreateSkeletonPose(s, alloc);
    FillAvatarArray<uint32_t>(c->m_SkeletonNameIDCount, c->m_SkeletonNameIDArray, {1, 2, 3, 4}, alloc);
    Human* h = new (alloc.Allocate(sizeof(Human), 16)) Human();
    Skeleton* hs = AvatarTestSkeleton({-1, 0, 1}, alloc);
    h->m_Skeleton = hs;
    h->m_SkeletonPose = CreateSkeletonPose(hs, alloc);
    // The slots hold node indices of the three-node skeleton hs, so 0 to 2 is the whole range;
    // slots not named here keep their constructed value.
    h->m_HumanBoneIndex[0] = 0;
    h->m_HumanBoneIndex[7] = 1;
    h->m_HumanBoneIndex[10] = 2;
    Hand* left = new (alloc.Allocate(sizeof(Hand), 4)) Hand();
    left->m_HandBoneIndex[0] = 2;
    h->m_LeftHand = left;
    h->m_RightHand = new (alloc.Allocate(sizeof(Hand), 4)) Hand();
    h->m_ArmTwist = 0.25f;
    c->m_Human = h;
    FillAvatarArray<int32_t>(c->m_HumanSkeletonIndexCount, c->m_HumanSkeletonIndexArray, {0, 1, 2}, alloc);
    // The inverse of the array above, with one entry per avatar node: nodes 0 to 2 map back to
    // human nodes 0 to 2, and node 3, which the human lacks, gets -1.
    FillAvatarArray<int32_t>(c->m_HumanSkeletonReverseIndexCount, c->m_HumanSkeletonReverseIndexArray, {0, 1, 2, -1}, alloc);
    c->m_RootMotionBoneIndex = 0;
    Skeleton* rs = AvatarTestSkeleton({-1}, alloc);
    c->m_RootMotionSkeleton = rs;
    c->m_RootMotionSkeletonPose = CreateSkeletonPose(rs, alloc);
    FillAvatarArray<int32_t>(c->m_RootMotionSkeletonIndexCount, c->m_RootMotionSkeletonIndexArray, {0}, alloc);
    return c;
}

}  // namespace avatartest

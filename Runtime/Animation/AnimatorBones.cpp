// The human bone lookups of an animator: from an engine human bone to the
// avatar's skeleton node and on to the transform bound to that node.
#include <vector>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AvatarBindings.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/Animation/KinemaAnimation.h"
#include "Runtime/Animation/kinema/avatarconstant.h"
#include "Runtime/Animation/kinema/memory.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

// Gives the index of a human bone's node in the human skeleton, or -1 when there is none. Bone
// numbers run in three blocks: the body bones, then the left hand, then the right hand.
int32_t GetHumanBoneSkeletonIndex(const kinema::AvatarConstant* avatar, int32_t bone)
{
    if (avatar == nullptr || bone < 0 || bone >= HumanTrait::kLastBone || avatar->m_Human.IsNull())
        return -1;
    const kinema::Human* human = avatar->m_Human.Get();
    // An avatar can carry a human record with an empty skeleton; its bone table then has no nodes
    // to point at.
    if (human->m_Skeleton.IsNull() || human->m_Skeleton->m_Count == 0)
        return -1;
    if (bone < kinema::Human::kBoneCount)
        return human->m_HumanBoneIndex[bone];
    const bool left = bone < kinema::Human::kBoneCount + kinema::Hand::kBoneCount;
    const OffsetPtr<kinema::Hand>& hand = left ? human->m_LeftHand : human->m_RightHand;
    if (hand.IsNull())
        return -1;
    // Each hand table starts at 0, so the blocks in front are taken off. Bone Human::kBoneCount is
    // entry 0 of the left hand, and bone Human::kBoneCount + Hand::kBoneCount is entry 0 of the
    // right.
    return hand->m_HandBoneIndex[bone - kinema::Human::kBoneCount - (left ? 0 : kinema::Hand::kBoneCount)];
}

Transform* Animator::GetBoneTransform(int32_t humanBone)
{
    // The avatar data is made on demand, so a bone can be asked for before the animator has first
    // been evaluated.
    if (m_AvatarConstant == nullptr && !CreateAvatarData())
        return nullptr;
    const kinema::AvatarConstant* avatar = m_AvatarConstant;
    const int32_t humanNode = GetHumanBoneSkeletonIndex(avatar, humanBone);
    if (humanNode < 0)
        return nullptr;
    // The human skeleton's node as a node of the avatar's own skeleton.
    int32_t node = humanNode;
    // A count of 0 means there is no remapping table, and the human node number is used as it
    // stands. With a table of 3 entries, nodes 0 to 2 are mapped and node 3 gives no transform.
    if (avatar->m_HumanSkeletonIndexCount != 0)
    {
        if (uint32_t(humanNode) >= avatar->m_HumanSkeletonIndexCount)
            return nullptr;
        node = avatar->m_HumanSkeletonIndexArray[humanNode];
    }
    // The table itself may hold a negative entry for a node without a counterpart, so the mapped
    // number is tested again.
    if (node < 0 || GetGameObjectPtr() == nullptr)
        return nullptr;
    Transform* root = FindAvatarRootTransform();
    if (root == nullptr)
        return nullptr;
    if (m_HasTransformHierarchy)
    {
        std::vector<animation::TransformBindingEntry> walk;
        animation::CollectTransformBindings(*root, 0xFFFFFFFFu, walk, *avatar, false);
        for (const animation::TransformBindingEntry& e : walk)
            if (e.nodeIndex == node)
                return e.transform;
        return nullptr;
    }
    // Without a hierarchy only the exposed children are bound.
    kinema::memory::HeapAllocator scratch(kMemAnimation);
    animation::AvatarTransformBindings* exposed = animation::BindRootChildTransforms(*root, *avatar, scratch);
    Transform* found = nullptr;
    for (uint64_t i = 0; exposed != nullptr && i < exposed->childBindingCount && found == nullptr; ++i)
        if (exposed->childBindings[i].boneNodeIndex == node)
            found = exposed->childBindings[i].transform;
    // The bindings live only for this lookup; the transform pointer was copied out in the loop
    // before they are released.
    animation::DestroyAvatarTransformBindings(exposed, scratch);
    return found;
}

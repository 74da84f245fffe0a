// Matching an avatar's skeleton nodes with the transforms below an
// animator's root by path hash, and keeping the bound slots free of
// destroyed transforms.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Animation/kinema/avatarconstant.h"
#include "Runtime/Animation/kinema/valuearray.h"

class Transform;

namespace animation
{
struct TransformBindingEntry
{
    uint32_t pathHash;
    Transform* transform;
    int32_t nodeIndex;
};

struct ChildTransformBinding
{
    Transform* transform;
    int32_t pathNodeIndex;
    int32_t boneNodeIndex;
};

struct AvatarTransformBindings
{
    uint64_t nodeCount = 0;
    Transform** nodeTransforms = nullptr;
    int32_t rootObjectID = 0;
    uint64_t childBindingCount = 0;
    ChildTransformBinding* childBindings = nullptr;
    kinema::skeleton::SkeletonPose* defaultPose = nullptr;
};

// Appends the transform and, depth first, every descendant.  The register
// is the running CRC-32 (0xFFFFFFFF at the root, whose hash is 0).  The
// node index comes from the avatar skeleton's ids, or with nameList from
// the avatar's node name list.
void CollectTransformBindings(Transform& transform, uint32_t crcRegister, std::vector<TransformBindingEntry>& out,
    const kinema::AvatarConstant& avatar, bool nameList);

AvatarTransformBindings* BindHumanSkeletonTransforms(Transform& root, const kinema::AvatarConstant& avatar, RuntimeBaseAllocator& alloc);
AvatarTransformBindings* BindRootChildTransforms(Transform& root, const kinema::AvatarConstant& avatar, RuntimeBaseAllocator& alloc);
void DestroyAvatarTransformBindings(AvatarTransformBindings* bindings, RuntimeBaseAllocator& alloc);

// The values a binding set writes for one skeleton: a copy of the first
// declarations of the owner's value constant, storage for them and the
// position, rotation and scale value of every node (-1 until bound).
struct SkeletonValueBinding
{
    kinema::ValueArrayConstant* valueConstant = nullptr;
    kinema::ValueArray* values = nullptr;
    kinema::TransformIndex* nodeValueIndices = nullptr;
    void* owner = nullptr;
};
static_assert(sizeof(kinema::TransformIndex) == 3 * sizeof(int32_t), "three value indices per node");

// The skeleton's first word is its node count; a null skeleton or a count
// of 0 leaves the index array null.
SkeletonValueBinding* CreateSkeletonValueBinding(void* owner, const kinema::ValueArrayConstant* source, uint32_t valueCount,
    const OffsetPtr<kinema::skeleton::Skeleton>& skeleton, RuntimeBaseAllocator& alloc);
void DestroySkeletonValueBinding(SkeletonValueBinding* binding, RuntimeBaseAllocator& alloc);
}  // namespace animation

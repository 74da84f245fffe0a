/*
 * Checks how an avatar's hashed node paths are matched with the live transforms below a root. The
 * fixture builds a small hierarchy with two children of the same name, and the tests run the path
 * walk, the builder for human skeletons and the builder for direct children over it. Destroying a
 * transform afterwards must clear its place in a binding that is still held. The last test needs
 * no transforms: it covers the binding of a skeleton to a set of typed values. Blobs and bindings
 * come from the fixture's allocator, and each binding is given back to it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Animation/AvatarBindings.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/Crc32.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

namespace
{
using namespace kinema;

// The length leaves out the terminating zero, so the hash covers just the characters of the path,
// with '/' between names.
uint32_t PathHash(const char* path)
{
    return Crc32End(Crc32Feed(Crc32Begin(), path, std::strlen(path)));
}

class AvatarBindingsTest : public ::testing::Test
{
protected:
    // Declared before the avatar whose arrays it supplies, so it is destroyed after it.
    memory::ChainedAllocator alloc{1 << 14, kMemAnimation};
    AvatarConstant avatar;
    Transform* root = nullptr;
    Transform* a = nullptr;
    Transform* b = nullptr;
    Transform* twin = nullptr;

    // root -> A -> B, root -> A (a second A after the first).
    void SetUp() override
    {
        root = transformtest::MakeTransform("Root");
        a = transformtest::MakeTransform("A");
        b = transformtest::MakeTransform("B");
        twin = transformtest::MakeTransform("A");
        // The order of parenting sets the order of siblings. A goes in before its twin, and the
        // tests rely on this when they expect the first match.
        a->SetParent(root);
        b->SetParent(a);
        twin->SetParent(root);
        ResetAvatarConstant(avatar, alloc);
    }
    void TearDown() override
    {
        // Destroys the children along with the root, so tests need not clean up transforms they
        // leave in the tree.
        if (root != nullptr)
            transformtest::DestroyTree(root);
    }
    // An avatar of root, A and A/B, all three human nodes.
    void HumanAvatar()
    {
        skeleton::Skeleton* s = skeleton::CreateSkeleton(3, 0, alloc);
        // The root's id is 0, the hash the walk gives to the root's empty path.
        const uint32_t ids[3] = {0, PathHash("A"), PathHash("A/B")};
        for (int i = 0; i < 3; ++i)
        {
            // Gives the parents -1, 0 and 1: a chain from the root to A to A/B.
            s->m_Node[i].m_ParentId = i - 1;
            s->m_ID[i] = ids[i];
        }
        avatar.m_AvatarSkeleton = s;
        // One entry names node 2 (A/B), the other holds -1 for no node. The builder is still
        // expected to bind the ancestors, nodes 0 and 1.
        AllocateBlobArray(avatar.m_HumanSkeletonIndexCount, avatar.m_HumanSkeletonIndexArray, 2, alloc);
        avatar.m_HumanSkeletonIndexArray[0] = 2;
        avatar.m_HumanSkeletonIndexArray[1] = -1;
    }
};

TEST_F(AvatarBindingsTest, WalkHashesPathsDepthFirst)
{
    std::vector<animation::TransformBindingEntry> walk;
    animation::CollectTransformBindings(*root, 0xFFFFFFFFu, walk, avatar, false);
    // Root, A, A/B and the second A, in this order: the walk finishes the first A's subtree before
    // it moves on to the sibling.
    ASSERT_EQ(walk.size(), 4u);
    EXPECT_EQ(walk[0].pathHash, 0u);
    EXPECT_EQ(walk[0].transform, root);
    EXPECT_EQ(walk[1].pathHash, PathHash("A"));
    EXPECT_EQ(walk[2].transform, b);
    EXPECT_EQ(walk[2].pathHash, PathHash("A/B"));
    EXPECT_EQ(walk[3].pathHash, PathHash("A")) << "same-named siblings share a hash";
    EXPECT_EQ(walk[2].nodeIndex, -1) << "the default avatar has no nodes";
}

// Matches transforms to skeleton nodes by path hash. Both A transforms hash to the id of node 1,
// and the one met first takes the slot.
TEST_F(AvatarBindingsTest, HumanBuilderBindsFirstMatchAndFollowsDestruction)
{
    HumanAvatar();
    const Vector3f p(1, 2, 3);
    // Set before binding, so the position can be found again in the default pose: y = 2 at node 1,
    // beside the unit scale.
    a->SetLocalPosition(p);
    animation::AvatarTransformBindings* bind = animation::BindHumanSkeletonTransforms(*root, avatar, alloc);
    ASSERT_EQ(bind->nodeCount, 3u);
    EXPECT_EQ(bind->nodeTransforms[0], root);
    EXPECT_EQ(bind->nodeTransforms[1], a) << "the first A in depth-first order";
    EXPECT_EQ(bind->nodeTransforms[2], b);
    EXPECT_EQ(bind->rootObjectID, root->GetGameObjectPtr()->GetInstanceID());
    EXPECT_FLOAT_EQ(bind->defaultPose->m_X[1].t.y, 2.0f);
    EXPECT_EQ(bind->defaultPose->m_X[1].s.x, 1.0f);

    // Destroying B empties its slot and nothing else.
    transformtest::DestroyTree(b);
    // The binding is told of the destruction and clears the slot by itself, so a holder must
    // expect null entries at any time after binding.
    EXPECT_EQ(bind->nodeTransforms[2], nullptr);
    EXPECT_EQ(bind->nodeTransforms[1], a);
    animation::DestroyAvatarTransformBindings(bind, alloc);

    // Without human nodes nothing binds.
    avatar.m_HumanSkeletonIndexCount = 0;
    animation::AvatarTransformBindings* none = animation::BindHumanSkeletonTransforms(*root, avatar, alloc);
    // The count alone decides: the skeleton is still there with its three nodes, and the slots
    // exist but stay empty.
    EXPECT_EQ(none->nodeTransforms[1], nullptr);
    animation::DestroyAvatarTransformBindings(none, alloc);
}

// Looks at direct children only. "A/B" is in the name list at index 0, but it is the path of a
// grandchild; both children called "A" match index 1.
TEST_F(AvatarBindingsTest, RootChildBuilderKeepsNamedDirectChildren)
{
    AllocateBlobArray(avatar.m_SkeletonNameIDCount, avatar.m_SkeletonNameIDArray, 2, alloc);
    avatar.m_SkeletonNameIDArray[0] = PathHash("A/B");
    avatar.m_SkeletonNameIDArray[1] = PathHash("A");
    animation::AvatarTransformBindings* bind = animation::BindRootChildTransforms(*root, avatar, alloc);
    ASSERT_EQ(bind->childBindingCount, 2u) << "both A children, not the grandchild";
    EXPECT_EQ(bind->childBindings[0].transform, a);
    EXPECT_EQ(bind->childBindings[1].transform, twin);
    // The index points into the avatar's name id array, where the hash of "A" is the second entry.
    EXPECT_EQ(bind->childBindings[1].boneNodeIndex, 1);
    // This builder fills the list of child bindings and leaves the node table, which the human
    // builder uses, empty.
    EXPECT_EQ(bind->nodeCount, 0u);
    transformtest::DestroyTree(twin);
    EXPECT_EQ(bind->childBindings[1].transform, nullptr);
    EXPECT_EQ(bind->childBindings[0].transform, a);
    animation::DestroyAvatarTransformBindings(bind, alloc);
}
TEST_F(AvatarBindingsTest, SkeletonValueBindingCopiesFirstValuesAndUnboundNodes)
{
    // After the two changes below the four values are position, quaternion, float and position,
    // with ids 100 to 103. The mix lets the counts per type show which values were copied.
    ValueArrayConstant* source = CreateUniformValueArrayConstant(kPositionType, 4, alloc);
    source->m_ValueArray[1].m_Type = kQuaternionType;
    source->m_ValueArray[2].m_Type = kFloatType;
    for (uint32_t i = 0; i < 4; ++i)
        source->m_ValueArray[i].m_ID = 100 + i;
    skeleton::Skeleton* s = skeleton::CreateSkeleton(3, 0, alloc);
    OffsetPtr<skeleton::Skeleton> skeletonRef;
    skeletonRef = s;
    int owner = 0;

    // The 3 limits how many values are taken. It leaves out the fourth, a position, so each type
    // is counted once.
    animation::SkeletonValueBinding* b = animation::CreateSkeletonValueBinding(&owner, source, 3, skeletonRef, alloc);
    EXPECT_EQ(b->owner, &owner);
    ASSERT_EQ(b->valueConstant->m_Count, 3u) << "only the first three declarations";
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(b->valueConstant->m_ValueArray[i].m_ID, 100 + i);
        EXPECT_EQ(b->valueConstant->m_ValueArray[i].m_Type, source->m_ValueArray[i].m_Type);
    }
    EXPECT_EQ(b->values->m_PositionCount, 1u);
    EXPECT_EQ(b->values->m_QuaternionCount, 1u);
    EXPECT_EQ(b->values->m_FloatCount, 1u);
    ASSERT_NE(b->nodeValueIndices, nullptr);
    // A new binding has an index entry for each skeleton node, but no node is tied to a value yet,
    // hence -1 throughout.
    for (uint32_t n = 0; n < 3; ++n)
    {
        EXPECT_EQ(b->nodeValueIndices[n].position, -1);
        EXPECT_EQ(b->nodeValueIndices[n].rotation, -1);
        EXPECT_EQ(b->nodeValueIndices[n].scale, -1);
    }
    animation::DestroySkeletonValueBinding(b, alloc);

    // No skeleton, or one without nodes: no index array, values still made.
    skeleton::Skeleton* empty = skeleton::CreateSkeleton(0, 0, alloc);
    OffsetPtr<skeleton::Skeleton> emptyRef;
    emptyRef = empty;
    const OffsetPtr<skeleton::Skeleton> none;
    const OffsetPtr<skeleton::Skeleton>* refs[] = {&emptyRef, &none};
    for (const OffsetPtr<skeleton::Skeleton>* ref : refs)
    {
        // Asks for 9 values where the source has 4 and gets 4, two of them positions. A null owner
        // is accepted.
        animation::SkeletonValueBinding* e = animation::CreateSkeletonValueBinding(nullptr, source, 9, *ref, alloc);
        EXPECT_EQ(e->nodeValueIndices, nullptr);
        EXPECT_EQ(e->valueConstant->m_Count, 4u) << "never more than the source holds";
        EXPECT_EQ(e->values->m_PositionCount, 2u);
        animation::DestroySkeletonValueBinding(e, alloc);
    }
    // Destroying a null binding is allowed and does nothing.
    animation::DestroySkeletonValueBinding(nullptr, alloc);
    // The skeletons and the source still belong to the test: destroying a binding leaves them
    // alone, which is why the source could serve several bindings.
    skeleton::DestroySkeleton(empty, alloc);
    skeleton::DestroySkeleton(s, alloc);
    DestroyValueArrayConstant(source, alloc);
}
}  // namespace

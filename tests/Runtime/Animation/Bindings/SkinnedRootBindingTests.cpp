/*
 * Checks how direct children of a root are bound when some of them carry a skinned renderer. Such
 * a child can be bound by the root bone its mesh names, even if the avatar does not name the child
 * itself. The fixture sets up a child for each outcome: one bound by its bone, one by its own name
 * and one not at all. A test adds the avatar skeleton only when it needs it, because without a
 * skeleton the bone is not looked up.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Animation/AvatarBindings.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "tests/Runtime/Graphics/Renderer/RendererTestSupport.h"

namespace
{
using namespace kinema;

// Used for the avatar's name ids, the skeleton ids and the meshes' root bones alike, so that their
// hashes can be compared.
uint32_t SkinnedPathHash(const char* path)
{
    return Crc32End(Crc32Feed(Crc32Begin(), path, std::strlen(path)));
}

// Root with direct children "Body" (skinned, its mesh's root bone "Hips"),
// "Prop" (named in the avatar) and "Loose" (skinned, root bone unknown),
// and the grandchild "Body/Hips".
class SkinnedRootBindingTest : public ::testing::Test
{
protected:
    memory::ChainedAllocator alloc{1 << 14, kMemAnimation};
    AvatarConstant avatar;
    GameObject* root = nullptr;
    Transform* body = nullptr;
    Transform* prop = nullptr;
    Transform* loose = nullptr;
    Mesh* bodyMesh = nullptr;
    Mesh* looseMesh = nullptr;

    void SetUp() override
    {
        ResetAvatarConstant(avatar, alloc);
        root = renderertest::MakeObject("Root", {});
        GameObject* b = renderertest::MakeObject("Body", {"SkinnedMeshRenderer"});
        GameObject* p = renderertest::MakeObject("Prop", {});
        GameObject* l = renderertest::MakeObject("Loose", {"SkinnedMeshRenderer"});
        GameObject* hips = renderertest::MakeObject("Hips", {});
        body = b->QueryComponent<Transform>();
        prop = p->QueryComponent<Transform>();
        loose = l->QueryComponent<Transform>();
        // Parented in this order, the children are also visited in this order, so Body's binding
        // comes before Prop's.
        for (Transform* t : {body, prop, loose})
            t->SetParent(root->QueryComponent<Transform>());
        hips->QueryComponent<Transform>()->SetParent(body);
        bodyMesh = renderertest::MakeStripMesh("BodyMesh", {0});
        // The mesh stores the hash of the whole path below the root, not of the bone's name alone.
        bodyMesh->SetRootBoneNameHash(SkinnedPathHash("Body/Hips"));
        looseMesh = renderertest::MakeStripMesh("LooseMesh", {0});
        // No transform has this path and the avatar does not list it, so Loose has neither a name
        // nor a bone to match.
        looseMesh->SetRootBoneNameHash(SkinnedPathHash("Nowhere"));
        // Renderers refer to their mesh by instance ID, so destroying the objects does not destroy
        // the meshes. TearDown does that separately, after the tree.
        b->QueryComponent<SkinnedMeshRenderer>()->SetMeshID(bodyMesh->GetInstanceID());
        l->QueryComponent<SkinnedMeshRenderer>()->SetMeshID(looseMesh->GetInstanceID());

        // Names: "Prop" at 0, "Body/Hips" at 1; neither "Body" nor "Loose".
        AllocateBlobArray(avatar.m_SkeletonNameIDCount, avatar.m_SkeletonNameIDArray, 2, alloc);
        avatar.m_SkeletonNameIDArray[0] = SkinnedPathHash("Prop");
        avatar.m_SkeletonNameIDArray[1] = SkinnedPathHash("Body/Hips");
    }
    void TearDown() override
    {
        renderertest::DestroyObjectTree(root);
        DestroyObject(bodyMesh);
        DestroyObject(looseMesh);
    }
    // An avatar skeleton of the root, "Body/Hips" (node 1) and "Prop" (2).
    void AddSkeleton()
    {
        skeleton::Skeleton* s = skeleton::CreateSkeleton(3, 0, alloc);
        const uint32_t ids[3] = {0, SkinnedPathHash("Body/Hips"), SkinnedPathHash("Prop")};
        for (int i = 0; i < 3; ++i)
        {
            // Both other nodes hang directly from the root. Prop is node 2 here but entry 0 in the
            // name array, so a test can tell which of the two an index refers to.
            s->m_Node[i].m_ParentId = i == 0 ? -1 : 0;
            s->m_ID[i] = ids[i];
        }
        avatar.m_AvatarSkeleton = s;
    }
};

// Body fails by its own name (-1) but its mesh's bone is entry 1 of the names. Prop has no
// renderer, so its own entry 0 serves for both indices.
TEST_F(SkinnedRootBindingTest, SkinnedChildBindsItsMeshRootBone)
{
    AddSkeleton();
    animation::AvatarTransformBindings* bind = animation::BindRootChildTransforms(*root->QueryComponent<Transform>(), avatar, alloc);
    ASSERT_EQ(bind->childBindingCount, 2u) << "the unknown root bone leaves Loose unbound";
    EXPECT_EQ(bind->childBindings[0].transform, body);
    EXPECT_EQ(bind->childBindings[0].pathNodeIndex, -1) << "Body itself is not named";
    EXPECT_EQ(bind->childBindings[0].boneNodeIndex, 1);
    EXPECT_EQ(bind->childBindings[1].transform, prop);
    EXPECT_EQ(bind->childBindings[1].pathNodeIndex, 0);
    // It is 0, not 2: the index counts in the name array, not in the skeleton.
    EXPECT_EQ(bind->childBindings[1].boneNodeIndex, 0);
    animation::DestroyAvatarTransformBindings(bind, alloc);
}

// Takes away first the skeleton, then the mesh. In both cases Body falls back to its own name,
// which the avatar lacks, and just Prop remains.
TEST_F(SkinnedRootBindingTest, WithoutSkeletonOrMeshTheNameDecides)
{
    // No skeleton: the skinned body's root bone is never looked up.
    animation::AvatarTransformBindings* bind = animation::BindRootChildTransforms(*root->QueryComponent<Transform>(), avatar, alloc);
    ASSERT_EQ(bind->childBindingCount, 1u);
    EXPECT_EQ(bind->childBindings[0].transform, prop);
    animation::DestroyAvatarTransformBindings(bind, alloc);

    // A skeleton, but the renderer has lost its mesh.
    AddSkeleton();
    // Mesh ID 0 means no mesh, so there is no root bone hash to look up, although the renderer is
    // still present.
    body->GetGameObject().QueryComponent<SkinnedMeshRenderer>()->SetMeshID(0);
    bind = animation::BindRootChildTransforms(*root->QueryComponent<Transform>(), avatar, alloc);
    ASSERT_EQ(bind->childBindingCount, 1u);
    EXPECT_EQ(bind->childBindings[0].transform, prop);
    animation::DestroyAvatarTransformBindings(bind, alloc);
}
}  // namespace

// The physics module interface: its registration, colliders in children,
// collider descriptions, rigidbody state, scenes and kit meshes from bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/PhysxGlue.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Transform/Transform.h"
#include "platform/physicskit/PxFoundation.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"

namespace physicstest
{
namespace
{
class PhysicsModuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetWorld();
        CreatePhysicsModuleInterface();
        physics = GetPhysicsModuleInterface();
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // pointer without checking it.
        ASSERT_NE(physics, nullptr);
    }
    void TearDown() override
    {
        ResetWorld();
        // The world is emptied first, while the interface still exists. Destroying the interface
        // must also clear the global pointer.
        DestroyPhysicsModuleInterface();
        EXPECT_EQ(GetPhysicsModuleInterface(), nullptr);
    }
    IPhysics* physics = nullptr;
};

TEST_F(PhysicsModuleTest, CollidersInChildrenDropDisabledOnesByMovingTheLastInto)
{
    GameObject* root = MakeGameObject("Root");
    Add<BoxCollider>(*root);
    BoxCollider* disabled = Add<BoxCollider>(*root);
    disabled->SetEnabled(false);
    GameObject* child = MakeGameObject("Child");
    child->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
    SphereCollider* c = Add<SphereCollider>(*child);
    BoxCollider* d = Add<BoxCollider>(*child);
    GameObject* hidden = MakeGameObject("Hidden");
    hidden->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
    BoxCollider* e = Add<BoxCollider>(*hidden);
    hidden->SetActive(false);
    // The root holds two box colliders; this lookup returns the first one added, which is the
    // enabled one.
    Collider* a = root->QueryComponent<BoxCollider>();

    std::vector<Collider*> found;
    physics->GetCollidersInChildren(*root, true, true, found);
    // The root's own colliders come first, in the order they were added, then those of each child
    // in turn.
    EXPECT_EQ(found, (std::vector<Collider*>{a, disabled, c, d, e}));
    physics->GetCollidersInChildren(*root, false, false, found);
    // Leaving aside e, whose object is inactive, the list is a, disabled, c, d. The last entry d
    // overwrites the disabled one and the list shrinks to a, d, c, so callers can't rely on
    // hierarchy order. The vector is replaced, not appended to, since the five earlier entries are
    // gone.
    EXPECT_EQ(found, (std::vector<Collider*>{a, d, c})) << "the last one took the disabled one's place";
    EXPECT_EQ(physics->GetPhysicsSceneOf(*child), physics->GetDefaultPhysicsScene());
    EXPECT_TRUE(physics->IsDefaultPhysicsScene(physics->GetDefaultPhysicsScene()));
    EXPECT_EQ(physics->Self(), physics);
}

TEST_F(PhysicsModuleTest, DescriptionsAndRigidbodyState)
{
    GameObject* go = MakeGameObject("Crate", Vector3f(1, 2, 3));
    go->QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 1, 1));
    BoxCollider* box = Add<BoxCollider>(*go);
    box->SetSize(Vector3f(1, 2, 3));
    box->SetCenter(Vector3f(1, 0, 0));
    ColliderDescription d;
    ASSERT_TRUE(physics->DescribeCollider(box, d));
    EXPECT_EQ(d.kind, 1);
    // The local centre is scaled before the object's position is added: 1 + 1 * 2 = 3. The size
    // scales per axis: x is 1 * 2 = 2 and z stays 3 * 1 = 3.
    EXPECT_NEAR(d.position.x, 3.0f, 1e-5f) << "the centre in world space";
    EXPECT_NEAR(d.size.x, 2.0f, 1e-5f);
    EXPECT_NEAR(d.size.z, 3.0f, 1e-5f);
    GameObject* ball = MakeGameObject("Ball");
    ball->QueryComponent<Transform>()->SetLocalScale(Vector3f(1, -3, 2));
    SphereCollider* sphere = Add<SphereCollider>(*ball);
    sphere->SetRadius(0.5f);
    ASSERT_TRUE(physics->DescribeCollider(sphere, d));
    EXPECT_EQ(d.kind, 2);
    // The size of a sphere is its diameter, 2 * 0.5 = 1, times the largest scale without its sign,
    // |-3| = 3. A negative scale must not give a negative size.
    EXPECT_NEAR(d.size.y, 3.0f, 1e-5f) << "the largest absolute scale";
    EXPECT_FALSE(physics->DescribeCollider(nullptr, d));

    Rigidbody* body = Add<Rigidbody>(*go);
    body->SetUseGravity(false);
    body->SetConstraints(2 | 32);  // frozen X position, frozen Y rotation
    RigidbodyState state;
    state.position = Vector3f(4, 5, 6);
    state.velocity = Vector3f(1, 2, 3);
    state.angularVelocity = Vector3f(0.5f, 0.6f, 0.7f);
    physics->SetRigidbodyState(*body, state);
    RigidbodyState read;
    physics->GetRigidbodyState(*body, read);
    EXPECT_EQ(read.position.y, 5.0f);
    // The constraints were set before the state, so the 1 written to x reads back as 0, as does
    // the angular y. The free axes keep their values.
    EXPECT_EQ(read.velocity.x, 0.0f);
    EXPECT_EQ(read.velocity.y, 2.0f);
    EXPECT_EQ(read.angularVelocity.y, 0.0f);
    EXPECT_NEAR(read.angularVelocity.z, 0.7f, 1e-6f);
    EXPECT_EQ(physics->GetRigidbodyVelocity(*body).z, 3.0f);
    EXPECT_FALSE(physics->IsRigidbodyKinematic(*body));
    EXPECT_EQ(physics->GetGravity().y, GetPhysicsManager().GetGravity().y);
}

TEST_F(PhysicsModuleTest, KitMeshesFromCookedBytes)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f p[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh->SetVertices(p, 4);
    // Four triangles over four corners, a closed tetrahedron. That is why 4 is expected both for
    // the hull's vertices and for the triangle mesh's faces.
    const uint32_t faces[12] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    mesh->SetIndices(faces, 12, 0, kPrimitiveTriangles, 0);
    std::vector<uint8_t> hull, triangles;
    // The flag chooses the kind of mesh, and the same flag must be given again when the bytes are
    // loaded.
    ASSERT_TRUE(physics->CookToBytes(mesh->GetCollisionSource(), true, hull));
    ASSERT_TRUE(physics->CookToBytes(mesh->GetCollisionSource(), false, triangles));
    void* convex = physics->KitMeshFromBytes(true, hull.data(), hull.size());
    ASSERT_NE(convex, nullptr);
    EXPECT_EQ(static_cast<physicskit::PxConvexMesh*>(convex)->getNbVertices(), 4u);
    void* trimesh = physics->KitMeshFromBytes(false, triangles.data(), triangles.size());
    ASSERT_NE(trimesh, nullptr);
    EXPECT_EQ(static_cast<physicskit::PxTriangleMesh*>(trimesh)->getNbTriangles(), 4u);
    // The handles are void pointers and carry no type, so each must go to the release function of
    // its own kind.
    physics->ReleaseKitConvexMesh(convex);
    physics->ReleaseKitTriangleMesh(trimesh);
    LogCapture log;
    EXPECT_EQ(physics->KitMeshFromBytes(false, triangles.data(), triangles.size() / 2), nullptr) << "truncated bytes make no mesh";
    EXPECT_EQ(physics->KitMeshFromBytes(true, nullptr, 16), nullptr);
    EXPECT_EQ(physics->CreateHeightField(nullptr), nullptr) << "the kit has no height fields";
    physics->Free(nullptr);
    // The test produced this mesh itself and it belongs to no scene object, so it has to be
    // destroyed by hand.
    DestroySingleObject(mesh);
}
// Start-up when the kit refuses a foundation (the process holds one already):
// no physics object and no cooking, and both failures are logged.
TEST_F(PhysicsModuleTest, StartUpWithoutAFoundationLogsThatCookingCannotStart)
{
    // SetUp's module has to give up its foundation first, or the test could not create the one
    // that blocks the next start.
    CleanupPhysicsModule();
    PhysicsKitBlock& kit = GetPhysicsKitBlock();
    physicskit::PxFoundation* held = physicskit::PxCreateFoundation(physicskit::PX_FOUNDATION_VERSION, kit.allocator, kit.errorStream);
    ASSERT_NE(held, nullptr);
    {
        LogCapture log;
        InitializePhysicsModule();
        EXPECT_EQ(kit.foundation, nullptr);
        EXPECT_EQ(kit.physics, nullptr);
        EXPECT_EQ(kit.cooking, nullptr);
        EXPECT_EQ(log.CountContaining("Couldn't load physics"), 1u);
        EXPECT_EQ(log.CountContaining("Could not initialize FastCooker because PxFoundation is null."), 1u);
    }
    // Clean-up must also cope with a start that got nowhere, where all three pointers are null.
    CleanupPhysicsModule();
    // Released before the module starts again; while it is held, the second start would be refused
    // like the first. That restart also leaves a working module for the tests that follow.
    held->release();
    InitializePhysicsModule();
    EXPECT_NE(kit.physics, nullptr);
    EXPECT_NE(kit.cooking, nullptr);
}
}  // namespace
}  // namespace physicstest

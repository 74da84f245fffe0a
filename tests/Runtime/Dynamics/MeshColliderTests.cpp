// Mesh colliders over a test mesh source and a mesh asset: shared and private kit meshes,
// the convex rules, deferred errors and meshes that must not reach the kit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"

namespace physicstest
{
namespace
{
// A mesh held in plain vectors that tests can edit or spoil directly between cooks. It owns its
// kit mesh cache and records which colliders registered as users, but it doesn't tell them about
// edits: a test has to make the collider take the mesh or its options again.
class GridMesh : public CollisionMeshSource
{
public:
    explicit GridMesh(int32_t id) : m_ID(id) {}
    int32_t GetInstanceID() const override { return m_ID; }
    const char* GetName() const override { return name.c_str(); }
    bool IsReadable() const override { return readable; }
    uint32_t GetPhysicsFlags() const override { return flags; }
    size_t GetVertexCount() const override { return positions.size(); }
    void GetPositions(std::vector<Vector3f>& out) const override { out = positions; }
    size_t GetSubMeshCount() const override { return subMeshes.size(); }
    void GetTriangles(size_t s, std::vector<uint32_t>& out) const override { out = subMeshes[s]; }
    MeshPhysicsCache& GetPhysicsCache() override { return cache; }
    void AddCollisionUser(MeshCollider& c) override { users.push_back(&c); }
    // Removes the collider wherever it occurs in the list, and does nothing if it isn't there.
    void RemoveCollisionUser(MeshCollider& c) override { users.erase(std::remove(users.begin(), users.end(), &c), users.end()); }

    // A cube of eight corners and twelve triangles.
    void MakeCube()
    {
        // The bits of i choose the side on each axis: bit 0 for x, bit 1 for y, bit 2 for z.
        // Corner 5 is binary 101 and lies at (0.5, -0.5, 0.5). The triangle list below depends on
        // this numbering.
        positions.clear();
        for (int i = 0; i < 8; ++i)
            positions.push_back(Vector3f((i & 1) - 0.5f, ((i >> 1) & 1) - 0.5f, ((i >> 2) & 1) - 0.5f));
        subMeshes = {{0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5}};
    }

    std::string name = "Grid";
    bool readable = true;
    uint32_t flags = 0;
    std::vector<Vector3f> positions;
    std::vector<std::vector<uint32_t>> subMeshes;
    MeshPhysicsCache cache;
    std::vector<MeshCollider*> users;

private:
    int32_t m_ID;
};

// Instance ID to mesh, without ownership. Some entries point at locals of a test, so they must be
// erased before the mesh goes out of scope.
std::map<int32_t, GridMesh*> g_TestMeshes;

// Returns null for an ID that is not registered, which lets the caller go on to the mesh assets.
CollisionMeshSource* ResolveTestMesh(int32_t id)
{
    auto it = g_TestMeshes.find(id);
    return it != g_TestMeshes.end() ? it->second : nullptr;
}

// Test meshes first, then the mesh assets the object registry knows.
CollisionMeshSource* ResolveTestOrAssetMesh(int32_t id)
{
    if (CollisionMeshSource* test = ResolveTestMesh(id))
        return test;
    return ResolveMeshCollisionSource(id);
}

class MeshColliderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Clear the world before the test's resolver and mesh are in place, so nothing left from
        // an earlier test meets them.
        ResetWorld();
        SetCollisionMeshResolver(&ResolveTestOrAssetMesh);
        m_Mesh.MakeCube();
        g_TestMeshes[m_Mesh.GetInstanceID()] = &m_Mesh;
    }
    void TearDown() override
    {
        // The world goes first, while the meshes its colliders use are still registered and alive;
        // m_Mesh is destroyed after TearDown. The asset resolver is put back last so that later
        // tests don't look into the test map.
        ResetWorld();
        g_TestMeshes.clear();
        SetCollisionMeshResolver(&ResolveMeshCollisionSource);
    }
    // Sets the convex flag straight on the field before the mesh is assigned, because assigning
    // the mesh builds the shape. In the other order a concave shape would be built first, and
    // SetConvex would bring its own checks into play.
    MeshCollider* AddMeshCollider(GameObject& go, int32_t meshID, bool convex)
    {
        MeshCollider* c = Add<MeshCollider>(go);
        c->m_Convex = convex;
        c->SetSharedMesh(meshID);
        return c;
    }
    // The meshes that single tests register use other IDs, so they can't replace this entry in the
    // map.
    GridMesh m_Mesh{9001};
};

TEST_F(MeshColliderTest, UniformScaleSharesTheMeshesKitMeshAndOtherOptionsCookAPrivateOne)
{
    GameObject* go = MakeGameObject("Rock");
    // The same factor on all three axes can be carried by the geometry, so one cooked mesh serves
    // colliders of different sizes.
    go->QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 2, 2));
    MeshCollider* c = AddMeshCollider(*go, m_Mesh.GetInstanceID(), false);
    ASSERT_NE(c->GetShape(), nullptr);
    EXPECT_TRUE(c->UsesSharedKitMesh());
    physicskit::PxTriangleMeshGeometry g;
    ASSERT_TRUE(c->GetShape()->getTriangleMeshGeometry(g));
    // Sharing is checked by address: the shape must use the very object that the mesh's cache
    // hands out.
    EXPECT_EQ(g.triangleMesh, m_Mesh.cache.GetTriangleMesh(m_Mesh));
    EXPECT_EQ(g.scale.scale.x, 2.0f) << "the scale lives in the geometry";
    EXPECT_EQ(m_Mesh.users, std::vector<MeshCollider*>{c});
    EXPECT_EQ(c->GetShape()->getSimulationFilterData().word2 & 0x20u, 0x20u);

    // Options that differ from the ones the shared mesh was cooked with call for a cook of the
    // collider's own. That cook takes in the transform's scale, so the geometry's scale returns to
    // 1.
    c->SetCookingOptions(0);
    ASSERT_NE(c->GetShape(), nullptr);
    EXPECT_FALSE(c->UsesSharedKitMesh());
    ASSERT_TRUE(c->GetShape()->getTriangleMeshGeometry(g));
    EXPECT_NE(g.triangleMesh, m_Mesh.cache.GetTriangleMesh(m_Mesh));
    EXPECT_EQ(g.scale.scale.x, 1.0f) << "the scale is baked in";

    // Changing the field alone does nothing to the existing shape. The next change of options
    // needs the mesh data again, finds it unreadable, and the collider loses its shape and logs
    // the error.
    m_Mesh.readable = false;
    LogCapture log;
    c->SetCookingOptions(2);
    EXPECT_EQ(c->GetShape(), nullptr);
    EXPECT_EQ(log.CountContaining("This MeshCollider (GameObject: 'Rock' Mesh: 'Grid') requires the mesh to be marked as readable"), 1u);
}

// A mesh whose triangles each carry their own corners (split at every seam,
// as meshes with hard normals are): cooking option 8 welds the 36 corners
// back into the cube's 8 before the kit sees them, even with the kit's own
// clean-up (option 4) off; without option 8 the kit gets the split arrays.
TEST_F(MeshColliderTest, CookingOption8WeldsSplitCornersBeforeTheKitSeesThem)
{
    GridMesh split(9300);
    split.MakeCube();
    // Writes out the position behind each index, so the 8 shared corners become 36 separate ones
    // and the indices simply run from 0 to 35. The order is unchanged: triangle t still uses
    // entries 3t to 3t + 2.
    std::vector<Vector3f> corners;
    for (uint32_t index : split.subMeshes[0])
        corners.push_back(split.positions[index]);
    split.positions = corners;
    for (uint32_t i = 0; i < split.subMeshes[0].size(); ++i)
        split.subMeshes[0][i] = i;
    g_TestMeshes[split.GetInstanceID()] = &split;

    // Pairs of options and expected vertex counts. Option 2 is tried with and without option 8 to
    // show that it doesn't change the count: 8 vertices with welding, 36 without.
    const struct
    {
        int options;
        uint32_t vertices;
    } cases[] = {{8, 8}, {8 | 2, 8}, {0, 36}, {2, 36}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.options);
        GameObject* go = MakeGameObject("Crate");
        MeshCollider* collider = AddMeshCollider(*go, split.GetInstanceID(), false);
        // The collider already has a shape from its default options at this point; setting new
        // ones cooks again, and the checks below look at that second mesh.
        collider->SetCookingOptions(c.options);
        ASSERT_NE(collider->GetShape(), nullptr);
        EXPECT_FALSE(collider->UsesSharedKitMesh());
        physicskit::PxTriangleMeshGeometry g;
        ASSERT_TRUE(collider->GetShape()->getTriangleMeshGeometry(g));
        EXPECT_EQ(g.triangleMesh->getNbVertices(), c.vertices);
        ASSERT_EQ(g.triangleMesh->getNbTriangles(), 12u) << "welding keeps every triangle";
        // Every corner still sits where the mesh put it.
        const physicskit::PxU32* triangles = g.triangleMesh->getTriangles();
        const physicskit::PxVec3* kept = g.triangleMesh->getVertices();
        // Compares by position in the index list, so it also fails if welding reorders triangles
        // or turns their winding, not just if a corner moves.
        for (size_t k = 0; k < corners.size(); ++k)
        {
            const physicskit::PxVec3& v = kept[triangles[k]];
            EXPECT_EQ(Vector3f(v.x, v.y, v.z), corners[k]) << "corner " << k;
        }
        // Removes this round's collider, so the next one starts in an empty world and none is left
        // using the mesh when it is unregistered.
        ResetWorld();
    }
    g_TestMeshes.erase(split.GetInstanceID());
}

// A mesh asset as the collider's mesh: the collider shares the asset's hull,
// sees its edits when it takes the mesh again and loses its shape when the
// mesh goes.
TEST_F(MeshColliderTest, AMeshAssetFeedsItsColliders)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetName("Ramp");
    // Fills the mesh with a tetrahedron that has one corner at the origin and one at the given
    // size along each axis, so the largest x of the hull equals size. Calling it again replaces
    // the data in the same mesh object.
    auto shapeTetrahedron = [&](float size) {
        const Vector3f p[4] = {{0, 0, 0}, {size, 0, 0}, {0, size, 0}, {0, 0, size}};
        mesh->SetVertices(p, 4);
        const uint32_t faces[12] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
        mesh->SetIndices(faces, 12, 0, kPrimitiveTriangles, 0);
    };
    shapeTetrahedron(1);
    GameObject* go = MakeGameObject("Ramp");
    MeshCollider* c = AddMeshCollider(*go, mesh->GetInstanceID(), true);
    ASSERT_NE(c->GetShape(), nullptr);
    EXPECT_TRUE(c->UsesSharedKitMesh());
    physicskit::PxConvexMeshGeometry g;
    ASSERT_TRUE(c->GetShape()->getConvexMeshGeometry(g));
    EXPECT_EQ(g.convexMesh, mesh->GetConvexCollisionMesh());
    EXPECT_FLOAT_EQ(g.convexMesh->getLocalBounds().maximum.x, 1.0f);

    shapeTetrahedron(3);
    // Assigns the ID the collider already has. This must not be skipped as no change, since it is
    // how the collider picks up the edited vertices: the bound goes from 1 to 3.
    c->SetSharedMesh(mesh->GetInstanceID());
    ASSERT_NE(c->GetShape(), nullptr);
    ASSERT_TRUE(c->GetShape()->getConvexMeshGeometry(g));
    EXPECT_FLOAT_EQ(g.convexMesh->getLocalBounds().maximum.x, 3.0f) << "the edit reached the collider";

    // The mesh goes before its collider. The shape must be gone right away, without a frame in
    // between, since it would otherwise refer to a hull whose mesh no longer exists.
    DestroySingleObject(mesh);
    EXPECT_EQ(c->GetShape(), nullptr);
}

TEST_F(MeshColliderTest, ConvexRulesAndNegativeScale)
{
    GameObject* go = MakeGameObject("Hull");
    // One negative axis mirrors the mesh.
    go->QueryComponent<Transform>()->SetLocalScale(Vector3f(1, -1, 1));
    MeshCollider* c = AddMeshCollider(*go, m_Mesh.GetInstanceID(), true);
    ASSERT_NE(c->GetShape(), nullptr);
    EXPECT_EQ(c->GetShape()->getGeometryType(), physicskit::PxGeometryType::eCONVEXMESH);
    EXPECT_FALSE(c->UsesSharedKitMesh()) << "a convex hull under a negative scale is cooked for the collider";

    c->SetIsTrigger(true);
    LogCapture log;
    // A convex collider may be a trigger, a concave one may not. Since the trigger is set already,
    // it is the change to concave that is refused, and the collider keeps its flag and its convex
    // shape.
    c->SetConvex(false);
    EXPECT_EQ(log.CountContaining("Triggers on concave MeshColliders are not supported"), 1u);
    EXPECT_TRUE(c->GetConvex());
    EXPECT_EQ(c->GetShape()->getGeometryType(), physicskit::PxGeometryType::eCONVEXMESH);

    GameObject* concave = MakeGameObject("Floor");
    MeshCollider* floor = AddMeshCollider(*concave, m_Mesh.GetInstanceID(), false);
    // The same rule from the other side: the collider is concave already, so now the trigger is
    // refused. The log is still the one from above, which makes the count 2.
    floor->SetIsTrigger(true);
    EXPECT_EQ(log.CountContaining("Triggers on concave MeshColliders are not supported"), 2u);
    EXPECT_FALSE(floor->GetIsTrigger());
}

TEST_F(MeshColliderTest, AConcaveMeshOnADynamicBodyGetsNoShapeAndADeferredError)
{
    GameObject* go = MakeGameObject("Mover");
    Add<Rigidbody>(*go);
    MeshCollider* c = AddMeshCollider(*go, m_Mesh.GetInstanceID(), false);
    // The shape is refused as soon as the mesh is assigned, but the error waits for the next
    // frame. The capture can therefore start after the collider was added and still see it.
    EXPECT_EQ(c->GetShape(), nullptr);
    LogCapture log;
    Frame();
    EXPECT_EQ(log.CountContaining("Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported"), 1u);
    // The location names the scene path and the mesh, whose asset path is empty.
    EXPECT_EQ(log.CountContaining(" Scene hierarchy path \"Mover\", Mesh asset path \"\" Mesh name \"Grid\""), 1u);
    // A second frame must not repeat the error for the same collider.
    Frame();
    EXPECT_EQ(log.CountContaining("Non-convex MeshCollider with non-kinematic Rigidbody"), 1u);

    go->QueryComponent<Rigidbody>()->SetIsKinematic(true);
    // Clearing the mesh and assigning it again forces a new attempt at the shape, so the check
    // doesn't depend on SetIsKinematic rebuilding it.
    c->SetSharedMesh(0);
    c->SetSharedMesh(m_Mesh.GetInstanceID());
    ASSERT_NE(c->GetShape(), nullptr) << "a kinematic body takes a concave mesh";
    EXPECT_EQ(c->GetRigidbody(), go->QueryComponent<Rigidbody>());
}

TEST_F(MeshColliderTest, BadMeshesGetNoShapeAndAClearError)
{
    // Each case damages a good cube in one way and names the error it must cause. The cube has
    // vertices 0 to 7, so index 8 is the first one out of range. In the last case all three
    // triangles repeat an index: (0, 0, 1), (2, 2, 2) and (0, 1, 1).
    struct Case
    {
        const char* name;
        void (*spoil)(GridMesh&);
        const char* error;
    } cases[] = {
        {"a vertex that is not a number", [](GridMesh& m) { m.positions[3].y = std::nanf(""); }, "vertices that are not finite numbers"},
        {"an index beyond the vertices", [](GridMesh& m) { m.subMeshes[0][5] = 8; }, "triangle indices beyond its vertex count"},
        {"only degenerate triangles", [](GridMesh& m) { m.subMeshes = {{0, 0, 1, 2, 2, 2, 0, 1, 1}}; }, "no triangles that are not degenerate"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GridMesh bad(9100);
        bad.MakeCube();
        c.spoil(bad);
        g_TestMeshes[bad.GetInstanceID()] = &bad;
        GameObject* go = MakeGameObject("Bad");
        // Starts before the collider is added, because these errors are logged while the mesh is
        // assigned and not in a later frame.
        LogCapture log;
        MeshCollider* collider = AddMeshCollider(*go, bad.GetInstanceID(), false);
        EXPECT_EQ(collider->GetShape(), nullptr);
        EXPECT_EQ(log.CountContaining(c.error), 1u);
        EXPECT_EQ(log.CountContaining("\"Grid\""), 1u) << "the error names the mesh";
        // The mesh is local to the loop body, so the collider and then the map entry have to go
        // before the round ends.
        ResetWorld();
        g_TestMeshes.erase(bad.GetInstanceID());
    }

    // Degenerate triangles among good ones are dropped; face indices still
    // name the mesh's own triangles.
    GridMesh mixed(9200);
    mixed.MakeCube();
    // Puts two degenerate triangles in front, which moves the cube's own triangles to positions 2
    // to 13 of the mesh.
    mixed.subMeshes[0].insert(mixed.subMeshes[0].begin(), {0, 0, 1, 3, 3, 3});
    g_TestMeshes[mixed.GetInstanceID()] = &mixed;
    physicskit::PxTriangleMesh* kit = mixed.cache.GetTriangleMesh(mixed);
    ASSERT_NE(kit, nullptr);
    ASSERT_EQ(kit->getNbTriangles(), 12u);
    // The kit numbers its 12 triangles from 0, and the remap table leads back to the mesh's
    // numbering. Without it a hit on kit triangle 0 would be reported as mesh triangle 0, one of
    // the dropped ones.
    const physicskit::PxU32* remap = kit->getTrianglesRemap();
    ASSERT_NE(remap, nullptr);
    for (physicskit::PxU32 i = 0; i < 12; ++i)
        EXPECT_GE(remap[i], 2u) << "kit triangle " << i << " maps past the two dropped ones";
    g_TestMeshes.erase(mixed.GetInstanceID());
}
}  // namespace
}  // namespace physicstest

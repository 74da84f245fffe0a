// Scene queries against analytic answers: boxes, spheres, a trigger, a
// collider on layer 5 and a mesh asset whose first triangle is degenerate.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsQuery.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"

namespace physicstest
{
namespace
{
// Along +Z from the origin: a trigger box whose near face is at z = 4, a
// solid box (faces at z = 9 and 11), a box on layer 5 (faces at 19 and 21);
// a sphere of radius 1 at (5, 0, 10); a body with a box at (-5, 0, 10).
class PhysicsQueryTest : public testing::Test
{
protected:
    // The world is emptied before the objects are built, and the trigger switch is written
    // explicitly because a test may leave it at either value.
    void SetUp() override
    {
        ResetWorld();
        GetPhysicsManager().m_QueriesHitTriggers = true;
        // Box gives an edge of 2, so the half extent is 1 and the trigger spans z = 4 to 6, in
        // front of the wall on the same ray.
        Box("Trigger", Vector3f(0, 0, 5))->SetIsTrigger(true);
        Box("Wall", Vector3f(0, 0, 10));
        GameObject* far = MakeGameObject("Layer5", Vector3f(0, 0, 20));
        // The layer is set before the collider is added, so the shape is built with layer 5 and
        // needs no later update.
        far->SetLayer(5);
        Add<BoxCollider>(*far)->SetSize(Vector3f(2, 2, 2));
        GameObject* ball = MakeGameObject("Ball", Vector3f(5, 0, 10));
        Add<SphereCollider>(*ball)->SetRadius(1);
        GameObject* body = MakeGameObject("Body", Vector3f(-5, 0, 10));
        Add<BoxCollider>(*body)->SetSize(Vector3f(2, 2, 2));
        Rigidbody* rb = Add<Rigidbody>(*body);
        // Kinematic, so gravity cannot carry the box away from its place.
        rb->SetIsKinematic(true);
    }
    void TearDown() override
    {
        ResetWorld();
        GetPhysicsManager().m_QueriesHitTriggers = true;
    }
    BoxCollider* Box(const char* name, const Vector3f& at)
    {
        GameObject* go = MakeGameObject(name, at);
        BoxCollider* box = Add<BoxCollider>(*go);
        box->SetSize(Vector3f(2, 2, 2));
        return box;
    }
    // A hit carries the collider's instance ID, not a pointer, so the ID is resolved and its type
    // checked here. An ID that leads to no collider gives "none", the same word the tables use for
    // a miss.
    static std::string NameOf(const RaycastHit& hit)
    {
        Collider* c = dynamic_cast<Collider*>(Object::IDToPointer(hit.collider));
        return c != nullptr ? c->GetGameObject().GetName() : "none";
    }
    PhysicsSceneHandle Scene() const { return GetPhysicsManager().GetDefaultPhysicsScene(); }
    const PhysicsQuery& query = GetPhysicsQuery();
};

TEST_F(PhysicsQueryTest, ClosestRaycastsFollowTheFilterRules)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        Vector3f origin;
        float maxDistance;
        // One bit per layer: 1 << 5 admits layer 5 alone, 1 admits layer 0, and -1 admits all of
        // them.
        int32_t mask;
        // 2 includes triggers, 1 leaves them out and 0 follows the manager's switch. The rows for
        // 1 and 2 set the switch the opposite way, which proves that the argument wins over it.
        int trigger;
        bool globalTriggers;
        const char* expected;
        // Not read in rows that expect "none", since the loop moves on before the distance checks.
        float distance;
    } cases[] = {
        {"a trigger with interaction 2", Vector3f(0, 0, 0), inf, -1, 2, false, "Trigger", 4},
        {"no trigger with interaction 1", Vector3f(0, 0, 0), inf, -1, 1, true, "Wall", 9},
        {"the global setting on", Vector3f(0, 0, 0), inf, -1, 0, true, "Trigger", 4},
        {"the global setting off", Vector3f(0, 0, 0), inf, -1, 0, false, "Wall", 9},
        {"an unknown interaction ignores triggers", Vector3f(0, 0, 0), inf, -1, 7, true, "Wall", 9},
        {"too short", Vector3f(0, 0, 0), 3, -1, 2, true, "none", 0},
        {"from inside the wall, layer 5 in the mask", Vector3f(0, 0, 10), inf, 1 << 5, 1, true, "Layer5", 9},
        {"from inside the wall, every layer", Vector3f(0, 0, 10), inf, -1, 1, true, "Layer5", 9},
        {"from inside the wall, layer 5 left out", Vector3f(0, 0, 10), inf, ~(1 << 5), 1, true, "none", 0},
        {"the default layer only", Vector3f(0, 0, 0), inf, 1, 1, true, "Wall", 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GetPhysicsManager().m_QueriesHitTriggers = c.globalTriggers;
        // A ray that starts inside a solid box does not report that box. From z = 10 inside the
        // wall the first hit is the near face of the layer 5 box at 19, so the distance is 19 - 10
        // = 9.
        RaycastHit hit;
        const QueryRay ray{c.origin, Vector3f(0, 0, 1)};
        const bool found = query.Raycast(Scene(), ray, hit, c.maxDistance, c.mask, c.trigger);
        EXPECT_EQ(found ? NameOf(hit) : std::string("none"), c.expected);
        // The form without a hit record must agree with the full one for identical arguments,
        // misses included.
        EXPECT_EQ(query.RaycastTest(Scene(), ray, c.maxDistance, c.mask, c.trigger), found);
        if (!found)
            continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        EXPECT_NEAR(hit.point.z, c.origin.z + c.distance, 1e-4f);
        EXPECT_NEAR(hit.normal.z, -1, 1e-4f);
        // The value is 0xFFFFFFFF, all bits set, so it cannot be confused with triangle 0 of a
        // mesh.
        EXPECT_EQ(hit.faceID, 4294967295u) << "primitives have no faces";
    }
}

TEST_F(PhysicsQueryTest, AllHitsNonAllocatingTruncationAndBodiesThatDetectNothing)
{
    const QueryRay ray{Vector3f(0, 0, 0), Vector3f(0, 0, 1)};
    std::vector<RaycastHit> all = query.RaycastAll(Scene(), ray, std::numeric_limits<float>::infinity(), -1, 2);
    std::vector<std::string> names;
    for (const RaycastHit& h : all)
        names.push_back(NameOf(h));
    // The test relies on no order among the hits, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Layer5", "Trigger", "Wall"}));

    RaycastHit slots[3];
    // No real hit has a negative distance, so a write past the returned count would replace this
    // marker and show up below.
    slots[1].distance = -7;
    // Three colliders lie on the ray, but the result is the number of records written and not the
    // number of hits found.
    EXPECT_EQ(query.RaycastNonAlloc(Scene(), ray, slots, 1, FLT_MAX, -1, 2), 1);
    EXPECT_EQ(NameOf(slots[0]), NameOf(all[0])) << "the first hit in kit order";
    EXPECT_EQ(slots[1].distance, -7) << "records past the count keep their content";
    EXPECT_EQ(query.RaycastNonAlloc(Scene(), ray, slots, 3, FLT_MAX, -1, 2), 3);
    EXPECT_EQ(query.RaycastNonAlloc(Scene(), ray, slots, 0, FLT_MAX, -1, 2), 0);
    // A null buffer gives 0 even though the capacity says 4.
    EXPECT_EQ(query.RaycastNonAlloc(Scene(), ray, nullptr, 4, FLT_MAX, -1, 2), 0);

    // This ray runs along x = -5, where the body's box is the only collider.
    const QueryRay toBody{Vector3f(-5, 0, 0), Vector3f(0, 0, 1)};
    RaycastHit hit;
    ASSERT_TRUE(query.Raycast(Scene(), toBody, hit, FLT_MAX, -1, 1));
    EXPECT_EQ(NameOf(hit), "Body");
    GameObject& body = static_cast<Collider*>(Object::IDToPointer(hit.collider))->GetGameObject();
    body.QueryComponent<Rigidbody>()->SetDetectCollisions(false);
    EXPECT_FALSE(query.Raycast(Scene(), toBody, hit, FLT_MAX, -1, 1)) << "a body that detects no collisions is hidden";
    // The sphere lies wholly inside the box, so an empty result can only come from the body's
    // setting and not from a geometric miss.
    Collider* found[2] = {};
    EXPECT_EQ(query.OverlapSphereNonAlloc(Scene(), Vector3f(-5, 0, 10), 0.5f, found, 2, -1, 1), 0);
}

TEST_F(PhysicsQueryTest, SweepsAndOverlaps)
{
    RaycastHit hit;
    ASSERT_TRUE(query.SphereCast(Scene(), Vector3f(5, 0, 0), 0.5f, Vector3f(0, 0, 1), hit, std::numeric_limits<float>::infinity(), -1, 1));
    EXPECT_EQ(NameOf(hit), "Ball");
    // The sweep stops when the centres are 1 + 0.5 = 1.5 apart, so the moving centre has gone 10 -
    // 1.5 = 8.5. The contact point lies on the ball's surface at z = 10 - 1 = 9.
    EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 9.0f, 1e-3f);
    EXPECT_EQ(hit.uv[0], 0);
    // A capsule lying across X, swept along +Z, meets the wall's near face.
    ASSERT_TRUE(query.CapsuleCast(Scene(), Vector3f(-0.5f, 0, 0), Vector3f(0.5f, 0, 0), 0.25f, Vector3f(0, 0, 1), hit, FLT_MAX, -1, 1));
    EXPECT_EQ(NameOf(hit), "Wall");
    // The capsule's side reaches the face at z = 9 when its axis is one radius short of it: 9 -
    // 0.25 = 8.75.
    EXPECT_NEAR(hit.distance, 8.75f, 1e-3f);

    Collider* found[4] = {};
    // The sphere lies fully inside the wall and still counts as overlapping, unlike a ray that
    // starts inside.
    EXPECT_EQ(query.OverlapSphereNonAlloc(Scene(), Vector3f(0, 0, 10), 0.1f, found, 4, -1, 1), 1);
    EXPECT_EQ(found[0]->GetGameObject().GetName(), std::string("Wall"));
    // A sphere over the trigger, the wall and the ball, one slot.
    EXPECT_EQ(query.OverlapSphereNonAlloc(Scene(), Vector3f(2, 0, 8), 4.5f, found, 4, -1, 2), 3);
    // The sphere's centre is about 1.4 from the wall, 2.2 from the trigger and 3.6 from the ball's
    // centre, all within reach. Body is 6 away and the layer 5 box 11, so both stay out. With one
    // slot the count stops at 1.
    EXPECT_EQ(query.OverlapSphereNonAlloc(Scene(), Vector3f(2, 0, 8), 4.5f, found, 1, -1, 2), 1);

    // Gathers the name of every collider handed to it. A null collider becomes "?", so it would
    // fail the comparison below instead of being dereferenced.
    struct Collect : OverlapBoxCallback
    {
        void OnOverlap(Collider* c, const physicskit::PxQueryHit&) override { names.push_back(c != nullptr ? c->GetGameObject().GetName() : "?"); }
        std::vector<std::string> names;
    } every;
    // Mask and trigger rule are not applied: every overlapping shape arrives.
    query.OverlapBoxWithCallback(Scene(), Vector3f(0, 0, 12), Vector3f(0.5f, 0.5f, 9), Quaternionf(), 0, 1, every);
    // The box is centred at z = 12 with a half extent of 9, so it spans 3 to 21 and touches all
    // three boxes on the axis. Mask 0 and interaction 1 would exclude every one of them if they
    // were applied. Arrival order is not relied on, hence the sort.
    std::sort(every.names.begin(), every.names.end());
    EXPECT_EQ(every.names, (std::vector<std::string>{"Layer5", "Trigger", "Wall"}));
}

// The hit's face index is the source triangle, counted with the degenerate
// one the cooking dropped.
TEST_F(PhysicsQueryTest, MeshHitsNameTheSourceTriangle)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f p[4] = {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}};
    mesh->SetVertices(p, 4);
    // Triangle 0 uses vertex 0 twice and has no area. Triangles 1 and 2 split the square along the
    // diagonal from vertex 1 to vertex 2.
    const uint32_t triangles[9] = {0, 0, 1, 0, 2, 1, 1, 2, 3};
    mesh->SetIndices(triangles, 9, 0, kPrimitiveTriangles, 0);
    GameObject* ground = MakeGameObject("Ground", Vector3f(30, 0, 0));
    MeshCollider* collider = Add<MeshCollider>(*ground);
    collider->SetSharedMesh(mesh->GetInstanceID());
    ASSERT_NE(collider->GetShape(), nullptr);
    // The point (-0.5, -0.5) lies on vertex 0's side of the diagonal, in source triangle 1, and
    // (0.5, 0.5) lies in triangle 2. Counted after the drop they would be 0 and 1.
    struct Case
    {
        float x, z;
        uint32_t triangle;
    } cases[] = {{-0.5f, -0.5f, 1}, {0.5f, 0.5f, 2}};
    for (const Case& c : cases)
    {
        RaycastHit hit;
        ASSERT_TRUE(query.Raycast(Scene(), QueryRay{Vector3f(30 + c.x, 5, c.z), Vector3f(0, -1, 0)}, hit, FLT_MAX, -1, 1));
        EXPECT_EQ(NameOf(hit), "Ground");
        EXPECT_EQ(hit.faceID, c.triangle);
        EXPECT_NEAR(hit.distance, 5, 1e-4f);
    }
    // The ground's collider refers to the mesh, so the world goes first and the mesh is destroyed
    // after its user.
    ResetWorld();
    DestroySingleObject(mesh);
}

TEST_F(PhysicsQueryTest, BadInputAndUnknownScenesGiveNothing)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    RaycastHit hit;
    // Each row spoils one value and keeps the others usable, so a failure points at a single
    // check.
    struct Case
    {
        const char* what;
        Vector3f origin, direction;
        float distance, radius;
    } cases[] = {
        {"a NaN origin", Vector3f(nan, 0, 0), Vector3f(0, 0, 1), FLT_MAX, 0.5f},
        {"an infinite origin", Vector3f(0, -inf, 0), Vector3f(0, 0, 1), FLT_MAX, 0.5f},
        {"a NaN direction", Vector3f(0, 0, 0), Vector3f(0, nan, 1), FLT_MAX, 0.5f},
        {"an infinite direction", Vector3f(0, 0, 0), Vector3f(0, 0, inf), FLT_MAX, 0.5f},
        {"a zero direction", Vector3f(0, 0, 0), Vector3f(0, 0, 0), FLT_MAX, 0.5f},
        {"a NaN distance", Vector3f(0, 0, 0), Vector3f(0, 0, 1), nan, 0.5f},
        {"a negative distance", Vector3f(0, 0, 0), Vector3f(0, 0, 1), -1, 0.5f},
        {"a NaN radius", Vector3f(0, 0, 0), Vector3f(0, 0, 1), FLT_MAX, nan},
        {"a negative radius", Vector3f(0, 0, 0), Vector3f(0, 0, 1), FLT_MAX, -1},
        {"an infinite radius", Vector3f(0, 0, 0), Vector3f(0, 0, 1), FLT_MAX, inf},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A bad radius means nothing to a plain ray, which would hit the wall, so those rows go
        // only to the sphere queries.
        const bool rayUsable = std::isfinite(c.radius) && c.radius >= 0;
        if (!rayUsable)
        {
            EXPECT_FALSE(query.SphereCast(Scene(), c.origin, c.radius, c.direction, hit, c.distance, -1, 1));
            Collider* found[1] = {};
            EXPECT_EQ(query.OverlapSphereNonAlloc(Scene(), c.origin, c.radius, found, 1, -1, 1), 0);
            continue;
        }
        const QueryRay ray{c.origin, c.direction};
        EXPECT_FALSE(query.Raycast(Scene(), ray, hit, c.distance, -1, 1));
        EXPECT_FALSE(query.RaycastTest(Scene(), ray, c.distance, -1, 1));
        EXPECT_TRUE(query.RaycastAll(Scene(), ray, c.distance, -1, 1).empty());
        EXPECT_FALSE(query.SphereCast(Scene(), c.origin, c.radius, c.direction, hit, c.distance, -1, 1));
        EXPECT_FALSE(query.CapsuleCast(Scene(), c.origin, c.origin + Vector3f(1, 0, 0), c.radius, c.direction, hit, c.distance, -1, 1));
    }
    const QueryRay ray{Vector3f(0, 0, 0), Vector3f(0, 0, 1)};
    // This control shows that the ray itself is good, so the empty results below come from the
    // scene handle alone.
    ASSERT_TRUE(query.Raycast(Scene(), ray, hit, FLT_MAX, -1, 1)) << "the same ray finds the wall in the default scene";
    const PhysicsSceneHandle none = 123456;
    EXPECT_FALSE(query.Raycast(none, ray, hit, FLT_MAX, -1, 1));
    EXPECT_TRUE(query.RaycastAll(none, ray, FLT_MAX, -1, 1).empty());
    Collider* found[2] = {};
    EXPECT_EQ(query.OverlapSphereNonAlloc(none, Vector3f(0, 0, 10), 1, found, 2, -1, 1), 0);
}
}  // namespace
}  // namespace physicstest

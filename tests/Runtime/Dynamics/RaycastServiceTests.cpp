// The raycast service the physics module registers: particle sweeps with
// their shrink rule, initial overlaps, triggers, forces on bodies, particle
// overlaps with colliders and message targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <vector>

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"

namespace physicstest
{
namespace
{
// Particle i of a chunk moving from a to b.
void SetParticle(ParticleCollisionChunk& chunk, int i, int32_t index, const Vector3f& a, const Vector3f& b, float radius)
{
    chunk.index[i] = index;
    for (int axis = 0; axis < 3; ++axis)
    {
        chunk.previous[axis][i] = a[axis];
        chunk.current[axis][i] = b[axis];
    }
    chunk.radius[i] = radius;
    chunk.result[i] = -1;
}

// A floor whose top is at 0 (x in -5..5), a trigger box at x = 10, a
// dynamic body at x = 20 and a kinematic one at x = 30 (boxes of 2 units
// centred at height 0, gravity off).
class RaycastServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetWorld();
        floor = MakeGameObject("Floor", Vector3f(0, -0.5f, 0));
        Add<BoxCollider>(*floor)->SetSize(Vector3f(10, 1, 10));
        GameObject* trigger = MakeGameObject("Trigger", Vector3f(10, 0, 0));
        BoxCollider* t = Add<BoxCollider>(*trigger);
        t->SetSize(Vector3f(2, 2, 2));
        t->SetIsTrigger(true);
        dynamicBody = Body("Pushed", Vector3f(20, 0, 0), false);
        kinematicBody = Body("Fixed", Vector3f(30, 0, 0), true);
    }
    void TearDown() override { ResetWorld(); }
    Rigidbody* Body(const char* name, const Vector3f& at, bool kinematic)
    {
        GameObject* go = MakeGameObject(name, at);
        Add<BoxCollider>(*go)->SetSize(Vector3f(2, 2, 2));
        Rigidbody* body = Add<Rigidbody>(*go);
        body->SetUseGravity(false);
        body->SetIsKinematic(kinematic);
        return body;
    }
    // One particle falling from a to b over a 0.02 s step.
    std::vector<ParticleCollisionHit> Sweep(const Vector3f& a, const Vector3f& b, float radius, std::vector<ParticleCollisionForce>* forcesOut = nullptr)
    {
        ParticleCollisionChunk chunk{};
        SetParticle(chunk, 0, 7, a, b, radius);
        std::vector<ParticleCollisionHit> hits;
        std::vector<ParticleCollisionForce> forces;
        const float step[1] = {0.02f};
        ParticleCollisionSettings settings;
        settings.colliderForce = 2;
        raycast->BatchSphereCastParticles(GetPhysicsManager().GetDefaultPhysicsScene(), step, &chunk, 1, settings, hits, forces);
        if (forcesOut != nullptr)
            *forcesOut = forces;
        return hits;
    }
    IRaycast* raycast = GetRaycastInterface();
    GameObject* floor = nullptr;
    Rigidbody* dynamicBody = nullptr;
    Rigidbody* kinematicBody = nullptr;
};

TEST_F(RaycastServiceTest, ParticleSweepsLandOnTheSurfaceOrLeaveWhatTheyStartIn)
{
    ASSERT_NE(raycast, nullptr) << "module start-up registers the service";
    // Sunk 0.02 into the floor and barely moving: the shrunken sphere is
    // clear of the floor and its sweep puts the particle on the surface.
    std::vector<ParticleCollisionHit> hits = Sweep(Vector3f(0, 0.48f, 0), Vector3f(0, 0.479f, 0), 0.5f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].particleIndex, 7);
    EXPECT_NEAR(hits[0].position.y, 0.5f, 1e-3f);
    EXPECT_NEAR(hits[0].normal.y, 1.0f, 1e-4f);
    EXPECT_EQ(hits[0].colliderInstanceID, floor->QueryComponent<BoxCollider>()->GetInstanceID());
    EXPECT_EQ(hits[0].rigidbodyOrColliderInstanceID, hits[0].colliderInstanceID) << "a static collider stands for itself";
    EXPECT_TRUE(Sweep(Vector3f(0, 2, 0), Vector3f(0, 1.9f, 0), 0.5f).empty()) << "far from the floor";

    // Starting deep inside: out by the minimum translation, normal negated.
    hits = Sweep(Vector3f(0, -0.3f, 0), Vector3f(0, -0.3f, 0), 0.1f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].position.y, 0.1f, 1e-3f) << "moved out until the whole particle sits on the top";
    EXPECT_NEAR(hits[0].normal.y, -1.0f, 1e-4f);

    EXPECT_TRUE(Sweep(Vector3f(10, 3, 0), Vector3f(10, -3, 0), 0.2f).empty()) << "triggers are never hit";
}

// Forty pillars of different heights stand on a wide slab, away from the
// fixture's bodies; 44 particles fall onto their tops and into the gaps
// between them, spread over the chunks so that the four of a chunk are far
// apart.  Each lands on what is under it, the slab that spans the whole
// field included.
TEST_F(RaycastServiceTest, ScatteredParticlesEachLandOnWhatIsUnderThem)
{
    GameObject* slab = MakeGameObject("Slab", Vector3f(0, -0.5f, 26));
    Add<BoxCollider>(*slab)->SetSize(Vector3f(100, 1, 20));
    const int32_t slabID = slab->QueryComponent<BoxCollider>()->GetInstanceID();
    struct Expected
    {
        Vector3f from, to;
        float landing;
        int32_t collider;
    };
    std::vector<Expected> expected;
    const float radius = 0.1f;
    for (int j = 0; j < 40; ++j)
    {
        const float x = -39.0f + 2.0f * float(j), z = 20.0f + 3.0f * float(j % 5), h = 1.0f + 0.5f * float(j % 7);
        GameObject* pillar = MakeGameObject("Pillar", Vector3f(x, h * 0.5f, z));
        BoxCollider* box = Add<BoxCollider>(*pillar);
        box->SetSize(Vector3f(1, h, 1));
        expected.push_back({Vector3f(x, h + 1.0f, z), Vector3f(x, h - 0.2f, z), h + radius, box->GetInstanceID()});
    }
    for (int j = 0; j < 4; ++j)
    {
        // Halfway between pillar 10j and the next one.
        const Vector3f gap = expected[size_t(10 * j)].from + Vector3f(1.0f, 0.0f, 0.0f);
        expected.push_back({Vector3f(gap.x, 1.0f, gap.z), Vector3f(gap.x, -0.2f, gap.z), radius, slabID});
    }
    const int count = int(expected.size());
    std::vector<ParticleCollisionChunk> chunks(size_t(count / 4));
    for (int k = 0; k < count / 4; ++k)
        for (int i = 0; i < 4; ++i)
        {
            const int index = k + 11 * i;
            SetParticle(chunks[size_t(k)], i, index, expected[size_t(index)].from, expected[size_t(index)].to, radius);
        }
    std::vector<ParticleCollisionHit> hits;
    std::vector<ParticleCollisionForce> forces;
    const float step[1] = {0.02f};
    ParticleCollisionSettings settings;
    raycast->BatchSphereCastParticles(GetPhysicsManager().GetDefaultPhysicsScene(), step, chunks.data(), size_t(count), settings, hits, forces);
    ASSERT_EQ(hits.size(), size_t(count));
    std::vector<int> seen(size_t(count), 0);
    for (const ParticleCollisionHit& hit : hits)
    {
        ASSERT_GE(hit.particleIndex, 0);
        ASSERT_LT(hit.particleIndex, count);
        const Expected& e = expected[size_t(hit.particleIndex)];
        ++seen[size_t(hit.particleIndex)];
        EXPECT_EQ(hit.colliderInstanceID, e.collider) << "particle " << hit.particleIndex;
        EXPECT_NEAR(hit.position.y, e.landing, 1e-3f) << "particle " << hit.particleIndex;
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f) << "particle " << hit.particleIndex;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), count) << "every particle hits once";
}

TEST_F(RaycastServiceTest, DynamicBodiesArePushedAndKinematicOnesAreNot)
{
    std::vector<ParticleCollisionForce> forces;
    std::vector<ParticleCollisionHit> hits = Sweep(Vector3f(20, 3, 0), Vector3f(20, 0.5f, 0), 0.1f, &forces);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].rigidbodyOrColliderInstanceID, dynamicBody->GetInstanceID());
    ASSERT_EQ(forces.size(), 1u);
    EXPECT_EQ(forces[0].rigidbody, dynamicBody);
    EXPECT_NEAR(forces[0].force.y, -2.0f, 1e-4f) << "the collider force along the particle's heading";
    EXPECT_NEAR(forces[0].position.y, 1.0f + 0.1f, 1e-3f);

    raycast->ApplyParticleCollisionForces(forces);
    GetPhysicsManager().Simulate(GetPhysicsManager().GetDefaultPhysicsScene(), 0.02f);
    EXPECT_LT(dynamicBody->GetVelocity().y, -0.01f);

    hits = Sweep(Vector3f(30, 3, 0), Vector3f(30, 0.5f, 0), 0.1f, &forces);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].rigidbodyOrColliderInstanceID, kinematicBody->GetInstanceID());
    EXPECT_TRUE(forces.empty()) << "a kinematic body gets no force";
    raycast->ApplyParticleCollisionForces({{Vector3f(0, -5, 0), Vector3f(30, 1, 0), kinematicBody}});
    GetPhysicsManager().Simulate(GetPhysicsManager().GetDefaultPhysicsScene(), 0.02f);
    EXPECT_EQ(kinematicBody->GetVelocity().y, 0.0f);
}

TEST_F(RaycastServiceTest, ParticleOverlapsRaycastsAndMessageTargets)
{
    ParticleCollisionChunk chunk{};
    SetParticle(chunk, 0, 0, Vector3f(20, 3, 0), Vector3f(20, -3, 0), 0.1f);  // through the body
    SetParticle(chunk, 1, 1, Vector3f(25, 3, 0), Vector3f(25, -3, 0), 0.1f);  // beside it
    SetParticle(chunk, 2, 2, Vector3f(20, 1.05f, 0), Vector3f(20, 1.05f, 0), 0.1f);  // resting on it
    SetParticle(chunk, 3, 3, Vector3f(0, 3, 0), Vector3f(0, -3, 0), 0.1f);  // through the floor, not asked for
    Object* colliders[1] = {dynamicBody->GetGameObject().QueryComponent<BoxCollider>()};
    raycast->OverlapParticlesWithColliders(&chunk, 4, colliders, 1);
    EXPECT_EQ(chunk.result[0], 1);
    EXPECT_EQ(chunk.result[1], 0);
    EXPECT_EQ(chunk.result[2], 1);
    EXPECT_EQ(chunk.result[3], 0);

    const QueryRay down{Vector3f(20, 5, 0), Vector3f(0, -1, 0)};
    RaycastHit hit;
    ASSERT_TRUE(raycast->Raycast(GetPhysicsManager().GetDefaultPhysicsScene(), down, -1, 1, hit, FLT_MAX));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
    std::vector<RaycastHit> all(1);
    raycast->RaycastAll(GetPhysicsManager().GetDefaultPhysicsScene(), down, -1, 1, all, FLT_MAX);
    EXPECT_EQ(all.size(), 2u) << "appended after what the caller had";

    // A collider on a child of a body answers for the body's object.
    GameObject* child = MakeGameObject("Handle", Vector3f(20, 3, 0));
    child->QueryComponent<Transform>()->SetParent(dynamicBody->GetGameObject().QueryComponent<Transform>());
    BoxCollider* handle = Add<BoxCollider>(*child);
    RaycastHit named;
    named.collider = handle->GetInstanceID();
    EXPECT_EQ(raycast->GetMessageTarget(named), &dynamicBody->GetGameObject());
    named.collider = floor->QueryComponent<BoxCollider>()->GetInstanceID();
    EXPECT_EQ(raycast->GetMessageTarget(named), floor);
    DestroyObject(floor);
    EXPECT_EQ(raycast->GetMessageTarget(named), nullptr) << "the collider is gone";
}
}  // namespace
}  // namespace physicstest

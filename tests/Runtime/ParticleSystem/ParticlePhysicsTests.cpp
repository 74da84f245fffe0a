// Particle systems in a world with the physics module: the emitter's
// velocity from the rigid body it rides on, and the physics gravity.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"

namespace physicstest
{
namespace
{
class ParticlePhysicsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetWorld();
        InstallParticleSystemModuleHost();
        CreatePhysicsModuleInterface();
        ASSERT_NE(GetPhysicsModuleInterface(), nullptr);
    }
    void TearDown() override
    {
        ResetWorld();
        DestroyPhysicsModuleInterface();
        GetPhysicsManager().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    }
};

ParticleSystem* AddParticles(GameObject& go)
{
    ParticleSystem* system = Add<ParticleSystem>(go);
    system->GetReadOnlyState().playOnAwake = false;
    system->GetReadOnlyState().moveWithTransform = 1;
    InitialModule& initial = system->GetModules().m_InitialModule;
    initial.startSpeed.Reset(kMinMaxCurveConstant, 0.0f);
    initial.startLifetime.Reset(kMinMaxCurveConstant, 100.0f);
    system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    return system;
}

// A body sliding along x at 2 units a second carries an emitter that
// creeps along z on it at 1 unit a second; then the body is teleported 10
// units up.  Taken from the body, the emitter's velocity ignores the jump
// and keeps the creep; without the body (kinematic, or the setting off) it
// is the displacement over the frame, jump included.
TEST_F(ParticlePhysicsTest, EmitterVelocityComesFromTheRigidbodyItRidesOn)
{
    struct Case
    {
        bool useRigidbody;
        bool kinematic;
        bool fromBody;
    };
    const Case cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "useRigidbody " << c.useRigidbody << " kinematic " << c.kinematic);
        GameObject* carrier = MakeGameObject("Carrier");
        Rigidbody* body = Add<Rigidbody>(*carrier);
        body->SetUseGravity(false);
        body->SetIsKinematic(c.kinematic);
        GameObject* nozzle = MakeGameObject("Nozzle");
        Transform* nozzleTransform = nozzle->QueryComponent<Transform>();
        nozzleTransform->SetParent(carrier->QueryComponent<Transform>());
        ParticleSystem* system = AddParticles(*nozzle);
        system->GetReadOnlyState().useRigidbodyForVelocity = c.useRigidbody;
        system->Play();
        Transform* carrierTransform = carrier->QueryComponent<Transform>();
        for (int f = 1; f <= 6; ++f)
        {
            if (!c.kinematic)
            {
                RigidbodyState state;
                GetPhysicsModuleInterface()->GetRigidbodyState(*body, state);
                state.velocity = Vector3f(2.0f, 0.0f, 0.0f);
                GetPhysicsModuleInterface()->SetRigidbodyState(*body, state);
            }
            else
                carrierTransform->SetPosition(carrierTransform->GetPosition() + Vector3f(0.04f, 0.0f, 0.0f));
            nozzleTransform->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.02f * static_cast<float>(f)));
            Frame();
        }
        const Vector3f steady = system->GetPlayback().emitterVelocity;
        EXPECT_NEAR(steady.x, 2.0f, 1e-2f);
        EXPECT_NEAR(steady.z, 1.0f, 1e-2f);
        carrierTransform->SetPosition(carrierTransform->GetPosition() + Vector3f(0.0f, 10.0f, 0.0f));
        Frame();
        const Vector3f jumped = system->GetPlayback().emitterVelocity;
        EXPECT_NEAR(jumped.y, c.fromBody ? 0.0f : 500.0f, c.fromBody ? 1e-2f : 1.0f);
        EXPECT_EQ(system->GetPlayback().rigidbodyVelocityValid, c.fromBody);
        ResetWorld();
    }
}

// Particles fall by the physics world's gravity, not the stand-in value.
TEST_F(ParticlePhysicsTest, GravityComesFromThePhysicsWorld)
{
    GetPhysicsManager().SetGravity(Vector3f(0.0f, -2.0f, 0.0f));
    GameObject* go = MakeGameObject("Fountain");
    ParticleSystem* system = AddParticles(*go);
    system->GetModules().m_InitialModule.gravityModifier.Reset(kMinMaxCurveConstant, 1.0f);
    system->Emit(1);
    Frames(10);
    ASSERT_EQ(system->GetParticleCount(), 1u);
    EXPECT_NEAR(system->GetParticles().velocity[1][0], -0.4f, 1e-4f);
    GetPhysicsManager().SetGravity(Vector3f(0.0f, 0.0f, 3.0f));
    Frames(10);
    EXPECT_NEAR(system->GetParticles().velocity[1][0], -0.4f, 1e-4f);
    EXPECT_NEAR(system->GetParticles().velocity[2][0], 0.6f, 1e-4f);
}

// One particle of size 0.2 (collision radius 0.1) emitted by script at p
// moving at v, from a world-collision system at High quality with messages.
ParticleSystem* WorldCollider(const Vector3f& p, const Vector3f& v)
{
    GameObject* go = MakeGameObject("Hail");
    ParticleSystem* system = AddParticles(*go);
    system->GetModules().m_InitialModule.startSize.Reset(kMinMaxCurveConstant, 0.2f);
    CollisionModule& collision = system->GetModules().m_CollisionModule;
    collision.enabled = true;
    collision.type = CollisionModule::kWorld;
    collision.collisionMessages = true;
    system->Play();
    ParticleEmitParams params;
    params.particle.position = p;
    params.particle.velocity = v;
    params.positionSet = params.velocitySet = true;
    system->Emit(params, 1);
    return system;
}

// A particle falls at 5 units a second onto a static box whose top is at
// y = 0.5: it meets it with its centre at 0.6 after 0.28 s (the 14th
// frame), leaves at 5 units a second upwards, and the event names the box.
TEST_F(ParticlePhysicsTest, WorldCollisionBouncesOffAStaticCollider)
{
    GameObject* ground = MakeGameObject("Ground");
    BoxCollider* box = Add<BoxCollider>(*ground);
    box->SetSize(Vector3f(10.0f, 1.0f, 10.0f));
    ParticleSystem* system = WorldCollider(Vector3f(0.0f, 2.0f, 0.0f), Vector3f(0.0f, -5.0f, 0.0f));
    int hitFrame = 0;
    ParticleCollisionEvent event{};
    for (int f = 1; f <= 20; ++f)
    {
        Frame();
        const ParticleSystemParticles& ps = system->GetParticles();
        if (hitFrame == 0 && !ps.collisionEvents.empty())
        {
            hitFrame = f;
            event = ps.collisionEvents[0];
        }
    }
    EXPECT_NEAR(static_cast<float>(hitFrame), 14.0f, 1.0f);
    EXPECT_NEAR(event.intersection.y, 0.6f, 1e-3f);
    EXPECT_NEAR(event.normal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(event.velocity.y, -5.0f, 1e-4f);
    EXPECT_EQ(event.colliderInstanceID, box->GetInstanceID());
    EXPECT_EQ(event.receiverInstanceID, box->GetInstanceID());
    const ParticleSystemParticles& ps = system->GetParticles();
    ASSERT_EQ(ps.GetParticleCount(), 1u);
    EXPECT_NEAR(ps.velocity[1][0], 5.0f, 1e-4f);
    EXPECT_GT(ps.position[1][0], 0.6f);
}

// The physics world is not stepped here, so only the particle frame's own
// synchronisation can bring a collider moved by its Transform into the
// scene, and only while the physics settings ask for it: a box moved under
// the falling particle stops it with automatic synchronisation, and stays
// where the scene last had it without.
TEST_F(ParticlePhysicsTest, WorldCollisionSeesCollidersMovedSinceTheLastStep)
{
    struct Case
    {
        bool autoSync;
        bool hits;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.autoSync);
        ResetWorld();
        GetPhysicsManager().SetAutoSimulation(false);
        GetPhysicsManager().SetAutoSyncTransforms(c.autoSync);
        GameObject* ground = MakeGameObject("Ground", Vector3f(100.0f, 0.0f, 0.0f));
        BoxCollider* box = Add<BoxCollider>(*ground);
        box->SetSize(Vector3f(10.0f, 1.0f, 10.0f));
        ParticleSystem* system = WorldCollider(Vector3f(0.0f, 2.0f, 0.0f), Vector3f(0.0f, -5.0f, 0.0f));
        Frame();
        ground->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        bool hit = false;
        for (int f = 2; f <= 20; ++f)
        {
            Frame();
            hit = hit || !system->GetParticles().collisionEvents.empty();
        }
        EXPECT_EQ(hit, c.hits);
        GetPhysicsManager().SetAutoSimulation(true);
        GetPhysicsManager().SetAutoSyncTransforms(false);
    }
}

// A system of the hail's kind that emits burst particles and nothing else
// when the hail's particles meet the event type.
ParticleSystem* BurstSubEmitter(ParticleSystem& parent, int32_t type, float burst)
{
    ParticleSystem* sub = AddParticles(*MakeGameObject("Splash"));
    // At the parent particle itself, not spread by a shape.
    sub->GetModules().m_ShapeModule.enabled = false;
    ParticleSystemEmissionBurst b;
    b.countCurve.Reset(kMinMaxCurveConstant, burst);
    sub->GetModules().m_EmissionModule.bursts.push_back(b);
    SubModule& module = parent.GetModules().m_SubModule;
    module.enabled = true;
    SubEmitterData entry;
    entry.emitter.m_InstanceID = sub->GetInstanceID();
    entry.type = type;
    module.subEmitters.push_back(entry);
    return sub;
}

// The particle of the bouncing case above, with collision (burst 3) and
// death (burst 2) sub-emitters: it bounces and fires the collision one; with
// energy loss 1 the hit kills it, and it fires both, the event recorded.
TEST_F(ParticlePhysicsTest, CollisionSubEmittersFireEvenWhenTheHitKills)
{
    for (float loss : {0.0f, 1.0f})
    {
        SCOPED_TRACE(testing::Message() << "energy loss " << loss);
        ResetWorld();
        BoxCollider* box = Add<BoxCollider>(*MakeGameObject("Ground"));
        box->SetSize(Vector3f(10.0f, 1.0f, 10.0f));
        ParticleSystem* system = WorldCollider(Vector3f(0.0f, 2.0f, 0.0f), Vector3f(0.0f, -5.0f, 0.0f));
        system->GetModules().m_CollisionModule.energyLossOnCollision.Reset(kMinMaxCurveConstant, loss);
        ParticleSystem* splash = BurstSubEmitter(*system, kSubEmitterCollision, 3.0f);
        ParticleSystem* dust = BurstSubEmitter(*system, kSubEmitterDeath, 2.0f);
        size_t events = 0;
        for (int f = 1; f <= 20; ++f)
        {
            Frame();
            events += system->GetParticles().collisionEvents.size();
        }
        EXPECT_EQ(events, 1u);
        EXPECT_EQ(system->GetParticleCount(), loss == 1.0f ? 0u : 1u);
        ASSERT_EQ(splash->GetParticleCount(), 3u);
        EXPECT_EQ(dust->GetParticleCount(), loss == 1.0f ? 2u : 0u);
        // Born where the hit left the particle: on the box's top (centre at
        // 0.6 for the sphere of radius 0.1), within one step of 0.1 units.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(splash->GetParticles().position[1][i], 0.6f, 0.1f) << i;
    }
}

// A particle running through a trigger volume with "enter" reported: its
// trigger sub-emitter (burst 2) fires once, on entry.
TEST_F(ParticlePhysicsTest, ATriggerSubEmitterFiresWhenTheParticleIsReported)
{
    BoxCollider* box = Add<BoxCollider>(*MakeGameObject("Volume"));
    ParticleSystem* system = WorldCollider(Vector3f(-2.0f, 0.0f, 0.0f), Vector3f(5.0f, 0.0f, 0.0f));
    system->GetModules().m_CollisionModule.enabled = false;
    TriggerModule& trigger = system->GetModules().m_TriggerModule;
    trigger.enabled = true;
    trigger.inside = TriggerModule::kIgnore;
    trigger.enter = TriggerModule::kCallback;
    trigger.collisionShape[0].m_InstanceID = box->GetInstanceID();
    ParticleSystem* sparks = BurstSubEmitter(*system, kSubEmitterTrigger, 2.0f);
    for (int f = 1; f <= 40; ++f)
        Frame();
    EXPECT_EQ(system->GetParticleCount(), 1u);
    ASSERT_EQ(sparks->GetParticleCount(), 2u);
    // At the entry: the sphere of radius 0.1 touches the face at x = -0.5.
    EXPECT_NEAR(sparks->GetParticles().position[0][0], -0.6f, 0.11f);
}

// Hitting a free body of mass 2 head-on with collider force 10 (scaled by
// the angle, 1 here) pushes it along the particle's path: one fixed step of
// 0.02 s gives it 10 / 2 x 0.02 = 0.1 units a second.  A kinematic body is
// not pushed.
TEST_F(ParticlePhysicsTest, ColliderForcePushesTheBodyAtTheNextUpdate)
{
    for (bool kinematic : {false, true})
    {
        SCOPED_TRACE(testing::Message() << "kinematic " << kinematic);
        GameObject* target = MakeGameObject("Target", Vector3f(0.0f, 0.0f, 3.0f));
        Add<BoxCollider>(*target);
        Rigidbody* body = Add<Rigidbody>(*target);
        body->SetUseGravity(false);
        body->SetMass(2.0f);
        body->SetIsKinematic(kinematic);
        ParticleSystem* system = WorldCollider(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 10.0f));
        system->GetModules().m_CollisionModule.colliderForce = 10.0f;
        int hitFrame = 0;
        for (int f = 1; f <= 30 && hitFrame == 0; ++f)
        {
            Frame();
            if (!system->GetParticles().collisionEvents.empty())
                hitFrame = f;
        }
        ASSERT_NE(hitFrame, 0);
        EXPECT_EQ(system->GetParticles().collisionEvents[0].receiverInstanceID, body->GetInstanceID());
        EXPECT_EQ(body->GetVelocity().z, 0.0f);
        Frames(2);
        EXPECT_NEAR(body->GetVelocity().z, kinematic ? 0.0f : 0.1f, 1e-4f);
        EXPECT_NEAR(body->GetVelocity().x, 0.0f, 1e-5f);
        ResetWorld();
    }
}

// The manager hands out the quality level's budget (4 here) each frame: a
// Medium system of 20 particles sweeps the next 4 every frame and starts
// again at the first once past the end; a Low one sweeps one frame in five,
// the first time on the fifth frame after its quality was set.
TEST_F(ParticlePhysicsTest, TheFrameBudgetWalksTheQueryWindow)
{
    struct Case
    {
        int32_t quality;
        std::vector<int32_t> nextIndex;  // after frames 1, 2, ...
    };
    const Case cases[] = {{CollisionModule::kQualityMedium, {4, 8, 12, 16, 20, 4, 8}},
                          {CollisionModule::kQualityLow, {0, 0, 0, 0, 4, 4, 4, 4, 4, 8}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "quality " << c.quality);
        ASSERT_EQ(GetParticleRaycastBudget(), 4);
        ParticleSystem* system = WorldCollider(Vector3f(0.0f, 50.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        system->Emit(19);
        CollisionModule& collision = system->GetModules().m_CollisionModule;
        collision.quality = c.quality;
        std::vector<int32_t> seen;
        for (size_t f = 0; f < c.nextIndex.size(); ++f)
        {
            Frame();
            seen.push_back(collision.GetNextQueryIndex());
        }
        EXPECT_EQ(system->GetParticleCount(), 20u);
        EXPECT_EQ(seen, c.nextIndex);
        EXPECT_NE(collision.GetCache(), nullptr);
        ResetWorld();
    }
}

// Through the player loop: a particle runs at 5 units a second from x = -2
// into a unit box named by the trigger module with its defaults (inside:
// kill).  It touches the box's face at -0.5 with its radius 0.1 after
// 1.4 / 5 = 0.28 s (the 14th frame), is given age 100 there and is gone at
// the next step; one running beside the box lives on.
TEST_F(ParticlePhysicsTest, ATriggerVolumeKillsWhatEntersItInTheUpdate)
{
    GameObject* volume = MakeGameObject("Volume");
    BoxCollider* box = Add<BoxCollider>(*volume);
    ParticleSystem* system = WorldCollider(Vector3f(-2.0f, 0.0f, 0.0f), Vector3f(5.0f, 0.0f, 0.0f));
    system->GetModules().m_CollisionModule.enabled = false;
    ParticleEmitParams params;
    params.particle.position = Vector3f(-2.0f, 3.0f, 0.0f);
    params.particle.velocity = Vector3f(5.0f, 0.0f, 0.0f);
    params.positionSet = params.velocitySet = true;
    system->Emit(params, 1);
    TriggerModule& trigger = system->GetModules().m_TriggerModule;
    trigger.enabled = true;
    trigger.collisionShape[0].m_InstanceID = box->GetInstanceID();
    std::vector<size_t> counts;
    for (int f = 1; f <= 16; ++f)
    {
        Frame();
        counts.push_back(system->GetParticleCount());
    }
    ASSERT_EQ(trigger.GetColliders().size(), 1u);
    EXPECT_EQ(trigger.GetColliders()[0], box);
    const size_t firstSingle = size_t(std::find(counts.begin(), counts.end(), 1u) - counts.begin()) + 1;
    EXPECT_NEAR(double(firstSingle), 15.0, 1.0) << "the frame after the one that touched";
    EXPECT_EQ(counts.back(), 1u);
    EXPECT_NEAR(system->GetParticles().position[1][0], 3.0f, 1e-5f);
}

// The trigger module's steps against a real box collider of size 1 at the
// origin, called directly with a store of particles of size 0.2 (radius
// 0.1) in world space; between steps the lists are emptied as the system's
// message does.
std::vector<uint32_t> List(const dynamic_array<uint32_t>& list)
{
    return std::vector<uint32_t>(list.begin(), list.end());
}

class ParticleTriggerTest : public ParticlePhysicsTest
{
protected:
    ParticleSystemReadOnlyState ro{kMemDefault};
    ParticleSystemState state{kMemDefault};
    ParticleSystemParticles ps{kMemDefault};
    TriggerModule trigger{kMemDefault};
    BoxCollider* box = nullptr;

    void SetUp() override
    {
        ParticlePhysicsTest::SetUp();
        ro.moveWithTransform = 1;
        state.localToWorld.SetIdentity();
        box = Add<BoxCollider>(*MakeGameObject("Volume"));
        Frame();
        trigger.enabled = true;
        trigger.PrepareFrame({box});
    }
    void Place(size_t i, float x, float vx = 0.0f)
    {
        if (ps.GetParticleCount() <= i)
            ps.Resize(i + 1);
        for (int a = 0; a < 3; ++a)
            ps.position[a][i] = ps.velocity[a][i] = ps.animatedVelocity[a][i] = 0.0f;
        ps.position[0][i] = x;
        ps.velocity[0][i] = vx;
        ps.startSize[0][i] = 0.2f;
        ps.agePercent[i] = 10.0f;
        ps.invStartLifetime[i] = 1.0f;
    }
    void Step(float dt = 0.1f)
    {
        ps.triggerEnter.clear();
        ps.triggerExit.clear();
        trigger.Update(TriggerUpdateInput{ro, state, GetRaycastInterface()}, ps, 0, ps.GetParticleCount(), dt);
    }
};

TEST_F(ParticleTriggerTest, DefaultsKillWhatTouchesTheVolume)
{
    Place(0, 0.0f);
    Place(1, 3.0f);
    Place(2, 0.55f);  // its sphere reaches the face at 0.5
    Place(3, 0.1f);
    ps.agePercent[3] = 100.00001f;  // aged past its end this step, still inside
    Step();
    EXPECT_EQ(ps.agePercent[0], 100.0f);
    EXPECT_EQ(ps.agePercent[1], 10.0f);
    EXPECT_EQ(ps.agePercent[2], 100.0f);
    EXPECT_EQ(ps.agePercent[3], 100.00001f) << "not set back to 100, or it would never die";
    EXPECT_FALSE(ps.usesInsideTrigger);
}

TEST_F(ParticleTriggerTest, EnterAndExitAreReportedOnce)
{
    trigger.inside = TriggerModule::kIgnore;
    trigger.enter = TriggerModule::kCallback;
    trigger.exit = TriggerModule::kCallback;
    Place(0, -3.0f);
    std::string enters, exits;
    const float path[] = {-3.0f, 0.0f, 0.1f, 0.2f, 3.0f, 3.0f};
    for (float x : path)
    {
        ps.position[0][0] = x;
        Step(0.0f);
        enters += ps.triggerEnter.empty() ? '.' : 'e';
        exits += ps.triggerExit.empty() ? '.' : 'x';
    }
    EXPECT_EQ(enters, ".e....");
    EXPECT_EQ(exits, "....x.");
    EXPECT_EQ(ps.agePercent[0], 10.0f);

    // A particle that ends inside, then a new one born inside in its place:
    // the newborn enters.
    ps.position[0][0] = 0.0f;
    Step(0.0f);
    ASSERT_EQ(ps.triggerEnter.size(), 1u);
    ps.Resize(0);
    Place(0, 0.0f);
    Step(0.0f);
    EXPECT_EQ(List(ps.triggerEnter), (std::vector<uint32_t>{0})) << "the newborn enters";
    EXPECT_TRUE(ps.triggerExit.empty());
}

TEST_F(ParticleTriggerTest, AThinVolumeCrossedInOneStepCountsAsInside)
{
    box->SetSize(Vector3f(0.05f, 1.0f, 1.0f));
    Frame();
    trigger.inside = TriggerModule::kCallback;
    trigger.outside = TriggerModule::kCallback;
    Place(0, 2.0f, 40.0f);  // from x = -2 to 2 in the step
    Place(1, 2.0f, 0.0f);
    Step();
    EXPECT_EQ(List(ps.triggerInside), (std::vector<uint32_t>{0}));
    EXPECT_EQ(List(ps.triggerOutside), (std::vector<uint32_t>{1}));
    EXPECT_EQ(ps.agePercent[0], 10.0f);
}

TEST_F(ParticleTriggerTest, NoCollidersReportEveryTrackedParticleAsLeaving)
{
    trigger.inside = TriggerModule::kIgnore;
    trigger.exit = TriggerModule::kCallback;
    Place(0, 0.0f);
    Place(1, 3.0f);
    Place(2, 0.2f);
    Step();
    ASSERT_TRUE(ps.usesInsideTrigger);
    trigger.PrepareFrame({});
    Step();
    EXPECT_EQ(List(ps.triggerExit), (std::vector<uint32_t>{0, 2}));
    EXPECT_FALSE(ps.insideTrigger.Test(0));
    EXPECT_FALSE(ps.insideTrigger.Test(2));
    Step();
    EXPECT_TRUE(ps.triggerExit.empty());
}

TEST_F(ParticleTriggerTest, AVolumeNamedTwiceReportsItsParticlesOnce)
{
    trigger.PrepareFrame({box, box});
    trigger.inside = TriggerModule::kCallback;
    Place(0, 0.0f);
    Place(1, 0.3f);
    Step();
    EXPECT_EQ(List(ps.triggerInside), (std::vector<uint32_t>{0, 1}));
}

TEST_F(ParticleTriggerTest, DroppingTheTrackedBitsStartsAfresh)
{
    trigger.inside = TriggerModule::kIgnore;
    trigger.exit = TriggerModule::kCallback;
    Place(0, 0.0f);
    Step();
    // Exit off (enter not 2): the bits go; the particle leaves meanwhile.
    trigger.exit = TriggerModule::kIgnore;
    trigger.outside = TriggerModule::kCallback;
    ps.position[0][0] = 3.0f;
    Step();
    EXPECT_FALSE(ps.usesInsideTrigger);
    trigger.exit = TriggerModule::kCallback;
    Step();
    EXPECT_TRUE(ps.usesInsideTrigger);
    EXPECT_TRUE(ps.triggerExit.empty());
}

TEST_F(ParticleTriggerTest, ExitKillAndAnInactiveVolume)
{
    trigger.inside = TriggerModule::kIgnore;
    trigger.exit = TriggerModule::kKill;
    Place(0, 0.0f);
    Step();
    EXPECT_EQ(ps.agePercent[0], 10.0f);
    box->GetGameObject().SetActive(false);
    Step();
    EXPECT_EQ(ps.agePercent[0], 100.0f);
}

// Every kill action fires the trigger sub-emitters of the particles it kills
// (with no list entry); ignore and the lists' own reports are not repeated.
TEST_F(ParticleTriggerTest, KillsFireTheTriggerSubEmitters)
{
    struct Case
    {
        const char* name;
        int32_t inside, outside, enter, exit;
        std::vector<uint32_t> fired;  // second step, particle 0 at 0, 1 at 3
    };
    const Case cases[] = {
        {"inside kill", TriggerModule::kKill, 0, 0, 0, {0}},
        {"enter kill", 0, 0, TriggerModule::kKill, 0, {0}},
        {"outside kill", 0, TriggerModule::kKill, 0, 0, {1}},
        {"exit kill", 0, 0, 0, TriggerModule::kKill, {1}},
        {"exit report", 0, 0, 0, TriggerModule::kCallback, {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ps.Resize(0);
        trigger.inside = c.inside;
        trigger.outside = c.outside;
        trigger.enter = c.enter;
        trigger.exit = c.exit;
        // Both start inside; particle 1 leaves before the second step.
        Place(0, 0.0f);
        Place(1, 0.2f);
        std::vector<uint32_t> fired;
        TriggerUpdateInput in{ro, state, GetRaycastInterface()};
        in.reportUser = &fired;
        in.onReport = [](void* user, ParticleSystemParticles&, size_t i) { static_cast<std::vector<uint32_t>*>(user)->push_back(uint32_t(i)); };
        trigger.Update(in, ps, 0, 2, 0.0f);
        ps.agePercent[0] = ps.agePercent[1] = 10.0f;
        ps.position[0][1] = 3.0f;
        fired.clear();
        // Particle 2 died this step inside the volume: no kill fires for it.
        Place(2, 0.1f);
        ps.agePercent[2] = 100.00001f;
        trigger.Update(in, ps, 0, 3, 0.0f);
        EXPECT_EQ(fired, c.fired);
        EXPECT_EQ(ps.triggerExit.size(), c.exit == TriggerModule::kCallback ? 1u : 0u) << "a kill adds no list entry";
    }
}

// Through the player loop with the defaults (inside: kill): the particle
// killed on touching the volume fires its trigger sub-emitter (burst 2) at
// the volume's face.
TEST_F(ParticlePhysicsTest, ATriggerKillFiresTheTriggerSubEmitter)
{
    BoxCollider* box = Add<BoxCollider>(*MakeGameObject("Volume"));
    ParticleSystem* system = WorldCollider(Vector3f(-2.0f, 0.0f, 0.0f), Vector3f(5.0f, 0.0f, 0.0f));
    system->GetModules().m_CollisionModule.enabled = false;
    TriggerModule& trigger = system->GetModules().m_TriggerModule;
    trigger.enabled = true;
    trigger.collisionShape[0].m_InstanceID = box->GetInstanceID();
    ParticleSystem* sparks = BurstSubEmitter(*system, kSubEmitterTrigger, 2.0f);
    for (int f = 1; f <= 40; ++f)
        Frame();
    EXPECT_EQ(system->GetParticleCount(), 0u);
    ASSERT_EQ(sparks->GetParticleCount(), 2u);
    EXPECT_NEAR(sparks->GetParticles().position[0][0], -0.6f, 0.11f);
}
}  // namespace
}  // namespace physicstest

// The collision module on stores the tests fill: plane hits and the
// response, the kill rules, events, the serialized form with its older data,
// and the budgeted world queries through a raycast service that records what
// it is asked.  Expected values come from the scene's maths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/Modules/TriggerModule.h"
#include "Runtime/ParticleSystem/ParticleCollisionCache.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "tests/Runtime/ParticleSystem/ParticleTestSupport.h"

namespace
{
using namespace serializetest;

// Smallest state that Update needs. With moveWithTransform at 1 and both matrices identity,
// particle positions are already world positions; a test for local space sets the flag to 0 and
// replaces both matrices.
struct CollisionWorld
{
    ParticleSystemReadOnlyState ro{kMemDefault};
    ParticleSystemState state{kMemDefault};
    CollisionWorld()
    {
        ro.moveWithTransform = 1;
        state.localToWorld.SetIdentity();
        state.worldToLocal.SetIdentity();
    }
    CollisionUpdateInput Input(const IRaycast* raycast = nullptr) const { return CollisionUpdateInput{ro, state, raycast, 0}; }
};

// n particles of size 1 (collision radius 0.5) at p moving at v, age 10 %.
void FillStore(ParticleSystemParticles& ps, size_t n, const Vector3f& p, const Vector3f& v)
{
    // The arrays must have their size before the loop writes to them. Speed modifiers and the
    // sizes on axes 1 and 2 are not filled here, so a test that enables them has to set them after
    // this call.
    ps.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            ps.position[a][i] = (&p.x)[a];
            ps.velocity[a][i] = (&v.x)[a];
            ps.animatedVelocity[a][i] = 0.0f;
        }
        ps.startSize[0][i] = 1.0f;
        // Age is a percentage of the lifetime, so 10 leaves room for a lifetime loss to be seen
        // without killing the particle.
        ps.agePercent[i] = 10.0f;
        ps.invStartLifetime[i] = 1.0f;
        ps.randomSeed[i] = static_cast<uint32_t>(i + 1);
    }
}

Vector3f Velocity(const ParticleSystemParticles& ps, size_t i)
{
    return Vector3f(ps.velocity[0][i], ps.velocity[1][i], ps.velocity[2][i]);
}

Vector3f Position(const ParticleSystemParticles& ps, size_t i)
{
    return Vector3f(ps.position[0][i], ps.position[1][i], ps.position[2][i]);
}

// A tolerance of 0 turns this into an exact comparison, which the plane normalisation test uses.
void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The signed distance of a point is dot(normal, p) + d, so this is the ground y = 0 facing up. The
// id 41 is what hits and events have to report.
const CollisionPlane kFloor{Vector3f(0.0f, 1.0f, 0.0f), 0.0f, 41};
}

// A hit needs two things: the centre is nearer to the plane than the radius 0.5, and the velocity
// has a part along the normal, of either sign. At height 0.6 the sphere ends 0.1 above the floor,
// so falling towards it is not enough.
TEST(ParticleCollisionPlanes, WhichParticlesHitAndWhichPlane)
{
    struct Case
    {
        const char* what;
        Vector3f position, velocity;
        std::vector<CollisionPlane> planes;
        int32_t expectedCollider;  // 0: no hit
    };
    // The plane x = 0 facing +x, with its own id so that the cases can tell which of two planes
    // was chosen.
    const CollisionPlane wall{Vector3f(1.0f, 0.0f, 0.0f), 0.0f, 42};
    const Case cases[] = {
        {"at rest within reach", Vector3f(0.0f, 0.3f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), {kFloor}, 0},
        {"moving parallel within reach", Vector3f(0.0f, 0.3f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), {kFloor}, 0},
        {"out of reach, falling", Vector3f(0.0f, 0.6f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), {kFloor}, 0},
        {"just within reach, moving away", Vector3f(0.0f, 0.49f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), {kFloor}, 41},
        {"behind the plane", Vector3f(0.0f, -3.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), {kFloor}, 41},
        {"both reach: the first slot wins", Vector3f(0.2f, 0.2f, 0.0f), Vector3f(-1.0f, -1.0f, 0.0f), {kFloor, wall}, 41},
        {"both reach, the other order", Vector3f(0.2f, 0.2f, 0.0f), Vector3f(-1.0f, -1.0f, 0.0f), {wall, kFloor}, 42},
        {"the first parallel, the second hit", Vector3f(0.2f, 0.2f, 0.0f), Vector3f(-1.0f, 0.0f, 0.0f), {kFloor, wall}, 42},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CollisionModule module(kMemDefault);
        module.enabled = true;
        // The planes have to be handed over before CollidePlanes runs, since that call takes no
        // planes of its own.
        module.PrepareFrame(c.planes);
        ParticleSystemParticles ps(kMemDefault);
        FillStore(ps, 1, c.position, c.velocity);
        std::vector<ParticleCollisionHit> hits;
        module.CollidePlanes(ps, 0, 1, hits);
        // One particle gives at most one hit, even when two planes are in reach. The assert also
        // guards the hits[0] reads below.
        ASSERT_EQ(hits.size(), c.expectedCollider != 0 ? 1u : 0u);
        if (c.expectedCollider != 0)
        {
            EXPECT_EQ(hits[0].colliderInstanceID, c.expectedCollider);
            // A plane has no separate rigidbody, so both ids carry the plane's id.
            EXPECT_EQ(hits[0].rigidbodyOrColliderInstanceID, c.expectedCollider);
        }
    }
}

TEST(ParticleCollisionPlanes, BounceDampenAndTheReboundPosition)
{
    // The sphere is 0.1 too deep and falls at 4, so the contact lies 0.1 / 4 = 0.025 s back, 0.075
    // along x. The expected position is the contact plus 0.025 s of the new velocity: with bounce
    // 2 that is 0.5 + 8 * 0.025 = 0.7, with dampen 0.5 it is 0.5 + 2 * 0.025 = 0.55.
    struct Case
    {
        const char* what;
        float bounce, dampen;
        Vector3f velocity, position;
    };
    // A particle at height 0.4 falling at (3, -4, 0) touches the floor with
    // its centre at (-0.075, 0.5, 0) (a quarter of a hundredth of its
    // step back): the rebound mirrors the 0.1 it went too far.
    const Case cases[] = {
        {"bounce 0 slides", 0.0f, 0.0f, Vector3f(3.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.5f, 0.0f)},
        {"bounce 1 reflects", 1.0f, 0.0f, Vector3f(3.0f, 4.0f, 0.0f), Vector3f(0.0f, 0.6f, 0.0f)},
        {"dampen 0.5 halves", 1.0f, 0.5f, Vector3f(1.5f, 2.0f, 0.0f), Vector3f(-0.0375f, 0.55f, 0.0f)},
        {"bounce 2 doubles the normal part", 2.0f, 0.0f, Vector3f(3.0f, 8.0f, 0.0f), Vector3f(0.0f, 0.7f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CollisionWorld world;
        CollisionModule module(kMemDefault);
        module.enabled = true;
        module.bounce.Reset(kMinMaxCurveConstant, c.bounce);
        module.dampen.Reset(kMinMaxCurveConstant, c.dampen);
        module.PrepareFrame({kFloor});
        ParticleSystemParticles ps(kMemDefault);
        FillStore(ps, 1, Vector3f(0.0f, 0.4f, 0.0f), Vector3f(3.0f, -4.0f, 0.0f));
        // The step of 0.02 s is shorter than the 0.025 s back to the contact, and the expected
        // positions still use the full 0.025 s.
        module.Update(world.Input(), ps, 0, 1, 0.02f);
        ExpectNear(Velocity(ps, 0), c.velocity);
        ExpectNear(Position(ps, 0), c.position);
        // Without a lifetime loss a collision must leave the age exactly as it was.
        EXPECT_EQ(ps.agePercent[0], 10.0f);
    }
}

TEST(ParticleCollisionPlanes, AnimatedVelocityAndTheSpeedModifierTakePartInTheRebound)
{
    // Stored (1, -3, 0) plus animated (2, -1, 0), modified by 2: moving at
    // (6, -8, 0), reflected to (6, 8, 0); stored back as (6, 8, 0) / 2 minus
    // the animated part.
    CollisionWorld world;
    CollisionModule module(kMemDefault);
    module.enabled = true;
    module.PrepareFrame({kFloor});
    ParticleSystemParticles ps(kMemDefault);
    // FillStore does not write the speed modifier, so it is set by hand further down, after the
    // fill. The animated velocity is too, because the fill resets it to 0.
    ps.EnableSpeedModifier();
    FillStore(ps, 1, Vector3f(0.0f, 0.4f, 0.0f), Vector3f(1.0f, -3.0f, 0.0f));
    ps.animatedVelocity[0][0] = 2.0f;
    ps.animatedVelocity[1][0] = -1.0f;
    ps.speedModifier[0] = 2.0f;
    module.Update(world.Input(), ps, 0, 1, 0.02f);
    // (6, 8, 0) / 2 is (3, 4, 0), and taking off the animated (2, -1, 0) leaves (1, 5, 0). Storing
    // the rebound without these two steps would apply modifier and animation twice in the next
    // move.
    ExpectNear(Velocity(ps, 0), Vector3f(1.0f, 5.0f, 0.0f));
}

// Covers the ways a hit can end a particle, and whether the hit is still reported. Loss is a
// fraction of the whole lifetime in percent points: 0.25 takes the age from 10 to 35, and 1 takes
// it to 110, past the end.
TEST(ParticleCollisionPlanes, LifetimeLossKillSpeedsAndEvents)
{
    struct Case
    {
        const char* what;
        float energyLoss, minKill, maxKill;
        float startAge;
        bool dies;
        bool recordsEvent;
    };
    // Hitting at speed 1.5.
    const Case cases[] = {
        {"no loss", 0.0f, 0.0f, 10000.0f, 10.0f, false, true},
        {"loss 0.25 takes a quarter of the life", 0.25f, 0.0f, 10000.0f, 10.0f, false, true},
        {"loss 1 kills, the event still recorded", 1.0f, 0.0f, 10000.0f, 10.0f, true, true},
        {"min kill speed 2", 0.0f, 2.0f, 10000.0f, 10.0f, true, true},
        {"max kill speed 1", 0.0f, 0.0f, 1.0f, 10.0f, true, true},
        {"min kill speed 1 lets it live", 0.0f, 1.0f, 10000.0f, 10.0f, false, true},
        {"dead before the hit: no event, the age settles at the kill value", 0.0f, 0.0f, 10000.0f, 100.5f, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CollisionWorld world;
        CollisionModule module(kMemDefault);
        module.enabled = true;
        // Events are recorded only with this flag on, so without it the event checks below would
        // find an empty list.
        module.collisionMessages = true;
        // Bounce and dampen stay at their defaults 1 and 0, so the speed is 1.5 before and after
        // the hit. The kill limits compare with that number: below a minimum of 2 or above a
        // maximum of 1 the particle dies.
        module.energyLossOnCollision.Reset(kMinMaxCurveConstant, c.energyLoss);
        module.minKillSpeed = c.minKill;
        module.maxKillSpeed = c.maxKill;
        module.PrepareFrame({kFloor});
        ParticleSystemParticles ps(kMemDefault);
        FillStore(ps, 1, Vector3f(0.0f, 0.4f, 0.0f), Vector3f(0.0f, -1.5f, 0.0f));
        // Replaces the 10 from FillStore. The value 100.5 stands for a particle that ended its
        // life before this update.
        ps.agePercent[0] = c.startAge;
        module.Update(world.Input(), ps, 0, 1, 0.02f);
        // Dead particles are brought to one exact value just above 100, whatever the sum was: both
        // 110 and 100.5 end there. The comparison is exact for that reason.
        if (c.dies)
            EXPECT_EQ(ps.agePercent[0], 100.00001f);
        else
            EXPECT_FLOAT_EQ(ps.agePercent[0], c.startAge + c.energyLoss * 100.0f);
        // The rebound is applied in each case, also to a particle that dies or was dead already.
        ExpectNear(Velocity(ps, 0), Vector3f(0.0f, 1.5f, 0.0f));
        ASSERT_EQ(ps.collisionEvents.size(), c.recordsEvent ? 1u : 0u);
        if (c.recordsEvent)
        {
            const ParticleCollisionEvent& e = ps.collisionEvents[0];
            ExpectNear(e.intersection, Vector3f(0.0f, 0.5f, 0.0f));
            ExpectNear(e.normal, Vector3f(0.0f, 1.0f, 0.0f));
            // The event carries the velocity from before the rebound, still pointing into the
            // floor.
            ExpectNear(e.velocity, Vector3f(0.0f, -1.5f, 0.0f));
            EXPECT_EQ(e.colliderInstanceID, 41);
            EXPECT_EQ(e.receiverInstanceID, 41);
        }
    }
}

TEST(ParticleCollisionPlanes, CurvesAreReadAtTheStartOfLifeAndMessagesOffEmptyTheEvents)
{
    // Bounce rising from 0 at time 0 to 1 at time 1: an old particle still
    // slides, since the curve is read at time 0.
    CollisionWorld world;
    CollisionModule module(kMemDefault);
    module.enabled = true;
    module.bounce.Reset(kMinMaxCurveCurve, 1.0f);
    Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
    // The keys are set first and the optimised curve is built from them afterwards. Building
    // before the edit would leave the module evaluating the old keys.
    module.bounce.EditMaxCurve().Assign(keys, 2);
    module.bounce.SetOptimized(module.bounce.BuildCurves());
    module.PrepareFrame({kFloor});
    ParticleSystemParticles ps(kMemDefault);
    FillStore(ps, 1, Vector3f(0.0f, 0.4f, 0.0f), Vector3f(3.0f, -4.0f, 0.0f));
    // Read at this age the bounce would be 0.9 and the particle would leave at 3.6 upwards. The
    // expected 0 shows that the age plays no part.
    ps.agePercent[0] = 90.0f;
    ps.SetCollisionMessages(1);
    // A leftover event in a store that has messages on. The module's own flag is off, so Update
    // has to switch the store's flag off and empty the list.
    ps.collisionEvents.push_back(ParticleCollisionEvent{});
    module.Update(world.Input(), ps, 0, 1, 0.02f);
    ExpectNear(Velocity(ps, 0), Vector3f(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(ps.collisionMessages, 0);
    EXPECT_TRUE(ps.collisionEvents.empty());
}

// Normalising divides both normal and distance by the length, here 2, so -4 becomes -2. A
// transform then has to keep the plane's id while it changes normal and distance.
TEST(ParticleCollisionPlanes, PlanesAreNormalisedAndMovedIntoLocalSpace)
{
    const CollisionPlane scaled = NormalizeCollisionPlane(Vector3f(0.0f, 2.0f, 0.000001f), -4.0f, 3);
    // The tolerance of 0 means that the tiny z part, 0.0000005 after the division, has to be
    // exactly 0.
    ExpectNear(scaled.normal, Vector3f(0.0f, 1.0f, 0.0f), 0.0f);
    EXPECT_EQ(scaled.d, -2.0f);
    // A normal this short gives no usable direction. The result is the plane y = 0 facing up, and
    // the given distance 5 is dropped with it.
    const CollisionPlane empty = NormalizeCollisionPlane(Vector3f(0.00001f, 0.0f, -0.00001f), 5.0f, 3);
    ExpectNear(empty.normal, Vector3f(0.0f, 1.0f, 0.0f), 0.0f);
    EXPECT_EQ(empty.d, 0.0f);
    // The floor y = 0 seen from a system at (0, 3, 0) turned 90 degrees
    // about z: its local x axis points up the world y axis, so the floor is
    // the local plane x = -3, facing +x.
    Matrix4x4f localToWorld;
    localToWorld.SetTRS(Vector3f(0.0f, 3.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.70710678f, 0.70710678f), Vector3f(1.0f, 1.0f, 1.0f));
    Matrix4x4f worldToLocal;
    ASSERT_TRUE(Matrix4x4f::Invert3DAffine(localToWorld, worldToLocal));
    CollisionModule module(kMemDefault);
    module.enabled = true;
    module.PrepareFrame({kFloor});
    ParticleSystemReadOnlyState ro(kMemDefault);
    // With the flag at 0 the particles live in local space, so the planes have to be brought there
    // before they can be compared with particle positions.
    ro.moveWithTransform = 0;
    // Changes the planes that PrepareFrame stored, which is why it has to come after that call and
    // why GetPlanes shows the result.
    module.TransformPlanes(ro, worldToLocal);
    ASSERT_EQ(module.GetPlanes().size(), 1u);
    ExpectNear(module.GetPlanes()[0].normal, Vector3f(1.0f, 0.0f, 0.0f));
    // Distance is dot(normal, p) + d, so a plane at local x = -3 facing +x needs d = 3.
    EXPECT_NEAR(module.GetPlanes()[0].d, 3.0f, 1e-5f);
    EXPECT_EQ(module.GetPlanes()[0].instanceID, 41);
}

// --- the serialized form -------------------------------------------------------------------

TEST(ParticleCollisionSettings, DefaultsClampsAndTheRoundTrip)
{
    CollisionModule module(kMemDefault);
    EXPECT_FALSE(module.enabled);
    EXPECT_EQ(module.bounce.GetScalar(), 1.0f);
    EXPECT_EQ(module.dampen.GetScalar(), 0.0f);
    EXPECT_EQ(module.maxKillSpeed, 10000.0f);
    EXPECT_EQ(module.collidesWith.m_Bits, 0xFFFFFFFFu);
    EXPECT_EQ(module.voxelSize, 0.5f);
    EXPECT_EQ(module.maxCollisionShapes, 256);
    EXPECT_TRUE(module.multiplyColliderForceByCollisionAngle);

    CollisionModule stored(kMemDefault);
    stored.enabled = true;
    // From here to the voxel size the values are out of range on purpose, to be pulled to the
    // nearest limit: quality 5 to 2, type -1 to 0, bounce 3 to 2 with its minimum -1 to 0, and a
    // negative shape count to 0.
    stored.quality = 5;
    stored.type = -1;
    stored.radiusScale = 0.0f;
    stored.maxCollisionShapes = -3;
    stored.bounce.Reset(kMinMaxCurveTwoConstants, 3.0f);
    stored.bounce.SetMinScalar(-1.0f);
    stored.colliderForce = -2.0f;
    // NaN compares false with both limits, so a careless clamp would let it through. It has to end
    // at the lower limit 0.0001.
    stored.voxelSize = std::nanf("");
    // A legal value among the bad ones: the clamping must leave it alone.
    stored.collidesWith.m_Bits = 0x5u;
    const std::vector<uint8_t> bytes = WriteStruct(stored);
    // The writer writes the values as held, then clamps them.
    EXPECT_EQ(stored.quality, 2);
    CollisionModule read(kMemDefault);
    // The bytes still hold the values from before the clamp, so the limits checked below are
    // applied by the reader itself.
    ASSERT_TRUE(particletest::StreamRead(read, bytes));
    EXPECT_EQ(read.quality, 2);
    EXPECT_EQ(read.type, 0);
    EXPECT_EQ(read.radiusScale, 0.0001f);
    EXPECT_EQ(read.maxCollisionShapes, 0);
    EXPECT_EQ(read.bounce.GetScalar(), 2.0f);
    EXPECT_EQ(read.bounce.GetMinScalar(), 0.0f);
    EXPECT_EQ(read.colliderForce, 0.0f);
    EXPECT_EQ(read.voxelSize, 0.0001f);
    EXPECT_EQ(read.collidesWith.m_Bits, 0x5u);
    // Write, read, write: the same bytes; the safe reader agrees.
    EXPECT_EQ(WriteStruct(read), WriteStruct(stored));
    // The safe reader finds fields through a description of the stored layout instead of a fixed
    // order. Here the layout is the current one, so it must give the same module as the stream
    // reader.
    TypeTree tree;
    GenerateStructTree(read, tree, "CollisionModule");
    CollisionModule safe(kMemDefault);
    ASSERT_TRUE(SafeReadStruct(safe, tree, WriteStruct(read), "CollisionModule"));
    EXPECT_EQ(WriteStruct(safe), WriteStruct(read));
}

namespace
{
// The module's node as versions 1 and 2 wrote it: the fields a case uses.
struct OldCollisionData
{
    int version = 1;
    int32_t type = 0;
    int32_t collisionMode = 0;
    float radiusScale = 0.5f;
    // When false, the field is left out of both tree and data, so the reader meets a node without
    // that name.
    bool withBounce = true;
    float bounce = 1.5f;
    // Must be the real module's type string, since the tree made from this struct is read as a
    // CollisionModule.
    static const char* GetTypeString() { return "CollisionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the tree, and the reader picks its conversions by it. The fields
        // below are the same for each version.
        transfer.SetVersion(version);
        bool enabled = true;
        transfer.Transfer(enabled, "enabled");
        // The bool takes one byte; padding after it brings the next 4-byte field back to its
        // boundary, as in the real module's data.
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(collisionMode, "collisionMode");
        transfer.Transfer(radiusScale, "radiusScale");
        if (withBounce)
            transfer.Transfer(bounce, "bounce");
    }
};
}

TEST(ParticleCollisionSettings, OlderDataIsConverted)
{
    struct Case
    {
        const char* what;
        int version;
        int32_t type, collisionMode;
        bool withBounce;
        float bounceScalar, radiusScale;
    };
    // Of these cases the radius scale is replaced in one: version 2 with type 1 and collision mode
    // 0. Changing one of version, type or mode keeps the stored 0.5.
    const Case cases[] = {
        {"version 1 bounce 1.5 replaces the curve's scalar", 1, 0, 0, true, 1.5f, 0.5f},
        {"version 1 without the old float keeps the scalar", 1, 0, 0, false, 0.75f, 0.5f},
        {"version 2 world 3D: radius scale 0.01", 2, 1, 0, false, 0.75f, 0.01f},
        {"version 2 world 2D keeps the radius scale", 2, 1, 1, false, 0.75f, 0.5f},
        {"version 2 planes keeps the radius scale", 2, 0, 0, false, 0.75f, 0.5f},
        {"version 3 world 3D keeps the radius scale", 3, 1, 0, false, 0.75f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OldCollisionData data;
        data.version = c.version;
        data.type = c.type;
        data.collisionMode = c.collisionMode;
        data.withBounce = c.withBounce;
        TypeTree tree;
        GenerateStructTree(data, tree, "CollisionModule");
        CollisionModule m(kMemDefault);
        // Differs from both the default 1 and the old float 1.5, so the result shows whether the
        // scalar was kept, reset or replaced.
        m.bounce.Reset(kMinMaxCurveConstant, 0.75f);
        ASSERT_TRUE(SafeReadStruct(m, tree, WriteStruct(data), "CollisionModule"));
        EXPECT_EQ(m.bounce.GetScalar(), c.bounceScalar);
        EXPECT_EQ(m.radiusScale, c.radiusScale);
        EXPECT_EQ(m.type, c.type);
    }
}

// Reset returns the settings to their defaults but must not drop what the module refers to or has
// allocated.
TEST(ParticleCollisionSettings, ResetKeepsThePlanesAndTheCache)
{
    CollisionModule m(kMemDefault);
    m.enabled = true;
    m.type = CollisionModule::kWorld;
    m.quality = CollisionModule::kQualityMedium;
    m.plane[2].m_InstanceID = 77;
    // World type at Medium quality makes this call allocate the cache. The quality has to be set
    // before it, as a High module gets none.
    m.PrepareFrame({});
    const ParticleCollisionCache* cache = m.GetCache();
    ASSERT_NE(cache, nullptr);
    m.Reset();
    EXPECT_EQ(m.plane[2].m_InstanceID, 77);
    // Compares addresses, so a cache that was freed and made anew is meant to fail here too.
    EXPECT_EQ(m.GetCache(), cache);
    EXPECT_EQ(m.quality, CollisionModule::kQualityHigh);
    // Back at High the cache stays allocated, and a fresh High module makes
    // none.
    m.type = CollisionModule::kWorld;
    // The type is set to world once more because Reset also covers it. Preparing at High does not
    // release a cache that exists.
    m.PrepareFrame({});
    EXPECT_EQ(m.GetCache(), cache);
    CollisionModule high(kMemDefault);
    high.type = CollisionModule::kWorld;
    high.PrepareFrame({});
    EXPECT_EQ(high.GetCache(), nullptr);
}

// --- world queries -------------------------------------------------------------------------

namespace
{
// Records every swept particle and answers a floor at world height 0 for
// each sweep that reaches it.
class RecordingRaycast : public IRaycast
{
public:
    // The interface methods are const, so the records have to be mutable. The three lists grow
    // together: entry n of each belongs to the same sweep.
    mutable std::vector<int32_t> swept;
    mutable std::vector<Vector3f> starts, ends;
    // Particles arrive in chunks of four lanes, while particleCount counts particles, not chunks.
    // The last chunk may be partly filled and its spare lanes must not be read.
    void BatchSphereCastParticles(int32_t, const float*, const ParticleCollisionChunk* chunks, size_t particleCount, const ParticleCollisionSettings&,
                                  std::vector<ParticleCollisionHit>& hits, std::vector<ParticleCollisionForce>&) const override
    {
        for (size_t k = 0; k < particleCount; ++k)
        {
            // Particle 5 of the batch is lane 1 of chunk 1.
            const ParticleCollisionChunk& c = chunks[k / 4];
            const int i = static_cast<int>(k % 4);
            const Vector3f start(c.previous[0][i], c.previous[1][i], c.previous[2][i]);
            const Vector3f end(c.current[0][i], c.current[1][i], c.current[2][i]);
            // The lane holds the particle's index in the store, which differs from k when the
            // batch does not begin at particle 0. Recording comes before the hit test, so sweeps
            // that miss are listed as well.
            swept.push_back(c.index[i]);
            starts.push_back(start);
            ends.push_back(end);
            // No hit when the sphere's lowest point ends above the floor or when the particle is
            // not moving down. The second test also keeps the divisor below above 0.
            if (end.y - c.radius[i] > 0.0f || start.y <= end.y)
                continue;
            const Vector3f d = end - start;
            // The fraction of the sweep at which the centre is one radius above the floor. From
            // 0.6 to 0.4 with radius 0.5 it is 0.1 / 0.2 = 0.5, which puts the contact at height
            // 0.5.
            const float t = (start.y - c.radius[i]) / (start.y - end.y);
            // Collider and receiver get different ids, so a test can notice if the two were
            // swapped.
            hits.push_back(ParticleCollisionHit{c.index[i], start, d / Magnitude(d), Vector3f(0.0f, 1.0f, 0.0f), start + d * t, 500, 501});
        }
    }
    // The remaining methods only satisfy the interface: they apply nothing and report no hit.
    void ApplyParticleCollisionForces(const std::vector<ParticleCollisionForce>&) const override {}
    void OverlapParticlesWithColliders(ParticleCollisionChunk*, size_t, Object* const*, int) const override {}
    bool Raycast(int32_t, const QueryRay&, int32_t, int, RaycastHit&, float) const override { return false; }
    void RaycastAll(int32_t, const QueryRay&, int32_t, int, std::vector<RaycastHit>&, float) const override {}
    GameObject* GetMessageTarget(const RaycastHit&) const override { return nullptr; }
};
}

TEST(ParticleCollisionWorld, MediumQualityWalksItsWindowThroughTheParticles)
{
    CollisionWorld world;
    CollisionModule module(kMemDefault);
    module.enabled = true;
    module.type = CollisionModule::kWorld;
    module.quality = CollisionModule::kQualityMedium;
    RecordingRaycast raycast;
    ParticleSystemParticles ps(kMemDefault);
    // At height 5 the sweeps do not reach the floor, so there are no hits and nothing gets cached.
    // What is swept then depends on the window alone.
    FillStore(ps, 20, Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    // With 8 queries a frame the window moves on from where it stopped. It ends at the last
    // particle instead of wrapping within a frame, so the third frame sweeps 4 and the fourth
    // starts again at 0.
    const std::vector<std::pair<int, int>> windows = {{0, 8}, {8, 16}, {16, 20}, {0, 8}};
    for (size_t frame = 0; frame < windows.size(); ++frame)
    {
        SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
        module.PrepareFrame({});
        // The budget is used up by an update, so it has to be granted again for each frame.
        module.SetQueryBudget(8);
        raycast.swept.clear();
        module.Update(world.Input(&raycast), ps, 0, 20, 0.02f);
        std::vector<int32_t> expected;
        for (int i = windows[frame].first; i < windows[frame].second; ++i)
            expected.push_back(i);
        EXPECT_EQ(raycast.swept, expected);
    }
    // The window ran out at 4 of the 8: the rest of the budget is left
    // (rounded down to a multiple of 4).
    module.SetQueryBudget(8);
    module.Update(world.Input(&raycast), ps, 0, 20, 0.02f);
    // The update before this one swept 8 to 16 and spent the budget. This one has none left and
    // must leave the window at 16, which is why the next one finds just 4 particles to sweep.
    module.Update(world.Input(&raycast), ps, 0, 20, 0.02f);
    module.SetQueryBudget(8);
    raycast.swept.clear();
    module.Update(world.Input(&raycast), ps, 0, 20, 0.02f);
    EXPECT_EQ(raycast.swept.size(), 4u);
    EXPECT_EQ(module.GetQueryBudget(), 4);
}

TEST(ParticleCollisionWorld, CachedProbesServeTheOthers)
{
    // Particle 0 is swept with a probe of 4 x voxel size down from where the
    // step began and finds the floor; particle 1, in the same cell moving
    // the same way, is not swept but takes the cached floor, and bounces.
    CollisionWorld world;
    CollisionModule module(kMemDefault);
    module.enabled = true;
    module.type = CollisionModule::kWorld;
    module.quality = CollisionModule::kQualityMedium;
    module.voxelSize = 0.5f;
    RecordingRaycast raycast;
    ParticleSystemParticles ps(kMemDefault);
    // Both particles get the same position and velocity, so they share cell and dominant direction
    // and therefore one cache key.
    FillStore(ps, 2, Vector3f(0.1f, 0.45f, 0.1f), Vector3f(0.0f, -5.0f, 0.0f));
    module.PrepareFrame({});
    module.SetQueryBudget(1);  // a multiple of 4: 4, still one sweep
    // Updates particle 0 alone, so the cache is filled before particle 1 asks it.
    module.Update(world.Input(&raycast), ps, 0, 1, 0.02f);
    ASSERT_EQ(raycast.swept, std::vector<int32_t>{0});
    // The step of 0.02 s at speed 5 covers 0.1, so it began at 0.45 + 0.1 = 0.55. The probe runs 4
    // * 0.5 = 2 down from there, much further than the step, so that its answer can serve other
    // particles in the cell.
    ExpectNear(raycast.starts[0], Vector3f(0.1f, 0.55f, 0.1f));
    ExpectNear(raycast.ends[0], Vector3f(0.1f, 0.55f - 2.0f, 0.1f));
    EXPECT_EQ(module.GetCache()->GetMap().size(), 1u);
    ExpectNear(Velocity(ps, 0), Vector3f(0.0f, 5.0f, 0.0f));
    raycast.swept.clear();
    // Without queries the rebound of particle 1 can come only from the cached floor.
    module.SetQueryBudget(0);
    module.Update(world.Input(&raycast), ps, 1, 2, 0.02f);
    EXPECT_TRUE(raycast.swept.empty());
    ExpectNear(Velocity(ps, 1), Vector3f(0.0f, 5.0f, 0.0f));
}

TEST(ParticleCollisionWorld, LocalSpaceContactsWithWorldSpaceEvents)
{
    // A system at (10, 2, 0) simulating in local space: the sweep runs in
    // world space, the rebound in local space, the event in world space.
    CollisionWorld world;
    world.ro.moveWithTransform = 0;
    // Both matrices have to change together: sweeps and events use the way to world space, while
    // contacts come back through the inverse.
    world.state.localToWorld.SetTranslate(Vector3f(10.0f, 2.0f, 0.0f));
    ASSERT_TRUE(Matrix4x4f::Invert3DAffine(world.state.localToWorld, world.state.worldToLocal));
    CollisionModule module(kMemDefault);
    module.enabled = true;
    module.type = CollisionModule::kWorld;
    module.collisionMessages = true;
    RecordingRaycast raycast;
    ParticleSystemParticles ps(kMemDefault);
    // Local height -1.6 is world height 0.4.
    FillStore(ps, 1, Vector3f(0.0f, -1.6f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f));
    module.PrepareFrame({});
    // The module is at its default High quality, so the sweep covers just the step itself: 10 *
    // 0.02 = 0.2, from world height 0.6 down to 0.4, with no longer probe.
    module.Update(world.Input(&raycast), ps, 0, 1, 0.02f);
    ASSERT_EQ(raycast.starts.size(), 1u);
    ExpectNear(raycast.starts[0], Vector3f(10.0f, 0.6f, 0.0f));
    ExpectNear(raycast.ends[0], Vector3f(10.0f, 0.4f, 0.0f));
    // The contact at world height 0.5 is local -1.5: the particle went 0.1
    // too far and is mirrored back to -1.4.
    ExpectNear(Position(ps, 0), Vector3f(0.0f, -1.4f, 0.0f));
    ExpectNear(Velocity(ps, 0), Vector3f(0.0f, 10.0f, 0.0f));
    ASSERT_EQ(ps.collisionEvents.size(), 1u);
    // The contact is reported in world space, although the particle's position and velocity remain
    // in local space.
    ExpectNear(ps.collisionEvents[0].intersection, Vector3f(10.0f, 0.5f, 0.0f));
    // The two ids are those given by the raycast service, each in its own field.
    EXPECT_EQ(ps.collisionEvents[0].colliderInstanceID, 500);
    EXPECT_EQ(ps.collisionEvents[0].receiverInstanceID, 501);
}

TEST(ParticleCollisionWorld, NoServiceNoHitsAndLowQualityTakesPartOneFrameInFive)
{
    CollisionWorld world;
    CollisionModule module(kMemDefault);
    module.enabled = true;
    module.type = CollisionModule::kWorld;
    ParticleSystemParticles ps(kMemDefault);
    FillStore(ps, 1, Vector3f(0.0f, 0.4f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f));
    module.PrepareFrame({});
    // A null service is allowed: world collision then finds nothing and the particle keeps falling
    // at the same velocity.
    module.Update(world.Input(nullptr), ps, 0, 1, 0.02f);
    ExpectNear(Velocity(ps, 0), Vector3f(0.0f, -10.0f, 0.0f));

    module.quality = CollisionModule::kQualityLow;
    std::string frames;
    // Each call counts as one frame at Low quality, and the fifth and tenth answer true. Calling
    // it twice in a frame would therefore shift the rhythm.
    for (int f = 0; f < 11; ++f)
        frames += module.TakesPartInBudget() ? 'x' : '.';
    EXPECT_EQ(frames, "....x....x.");
    // At Medium the answer does not depend on the count, so two calls in a row both say yes.
    module.quality = CollisionModule::kQualityMedium;
    EXPECT_TRUE(module.TakesPartInBudget());
    EXPECT_TRUE(module.TakesPartInBudget());
}

// --- the trigger module's settings ---------------------------------------------------------

TEST(ParticleTriggerSettings, DefaultsClampsAndTheRoundTrip)
{
    TriggerModule module(kMemDefault);
    EXPECT_FALSE(module.enabled);
    EXPECT_EQ(module.inside, TriggerModule::kKill);
    EXPECT_EQ(module.outside, TriggerModule::kIgnore);
    EXPECT_EQ(module.enter, TriggerModule::kIgnore);
    EXPECT_EQ(module.exit, TriggerModule::kIgnore);
    EXPECT_EQ(module.radiusScale, 1.0f);

    TriggerModule stored(kMemDefault);
    stored.enabled = true;
    // Actions are limited to 0 to 2: 7 becomes 2 and -1 becomes 0, while the 2 for enter is legal
    // and stays. The radius scale 0 is raised to 0.0001.
    stored.inside = 7;
    stored.outside = -1;
    stored.enter = 2;
    stored.radiusScale = 0.0f;
    const std::vector<uint8_t> bytes = WriteStruct(stored);
    TriggerModule read(kMemDefault);
    ASSERT_TRUE(particletest::StreamRead(read, bytes));
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.inside, 2);
    EXPECT_EQ(read.outside, 0);
    EXPECT_EQ(read.enter, 2);
    EXPECT_EQ(read.radiusScale, 0.0001f);
    // Writing clamps the stored module as well, so both sides hold the same limits by now and must
    // give the same bytes.
    EXPECT_EQ(WriteStruct(read), WriteStruct(stored));
    TypeTree tree;
    GenerateStructTree(read, tree, "TriggerModule");
    TriggerModule safe(kMemDefault);
    ASSERT_TRUE(SafeReadStruct(safe, tree, WriteStruct(read), "TriggerModule"));
    EXPECT_EQ(WriteStruct(safe), WriteStruct(read));
    // Reset keeps the references.
    safe.collisionShape[1].m_InstanceID = 12;
    safe.Reset();
    EXPECT_EQ(safe.collisionShape[1].m_InstanceID, 12);
    EXPECT_EQ(safe.inside, TriggerModule::kKill);
}

// Runs the four-lane search and the plain one on the same random store and demands identical hits
// in identical order. A change to one of the two has to be matched in the other.
TEST(ParticleCollisionPlanes, FourLanesFindTheHitsOfTheOneLaneTwin)
{
    const uint32_t seed = particletest::KernelTestSeed();
    // The seed is printed when a check fails, so that the same random run can be repeated.
    SCOPED_TRACE(testing::Message() << "ZERUZ_TEST_SEED=" << seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    CollisionModule module(kMemDefault);
    module.enabled = true;
    module.radiusScale = 0.7f;
    std::vector<CollisionPlane> planes;
    for (int k = 0; k < 6; ++k)
        planes.push_back(NormalizeCollisionPlane(Vector3f(value(random), value(random), value(random)), value(random), 100 + k));
    module.PrepareFrame(planes);
    // None of the counts is a multiple of 4: 1 and 7 leave 1 and 3 particles over, and 403 is 100
    // groups and 3 more. The partly filled last group is thus covered, both with and without the
    // optional arrays.
    for (bool modifiedAnd3D : {false, true})
        for (size_t count : {1u, 7u, 403u})
        {
            SCOPED_TRACE(testing::Message() << count << " particles, speed modifier and 3D sizes " << modifiedAnd3D);
            ParticleSystemParticles ps(kMemDefault);
            if (modifiedAnd3D)
            {
                ps.EnableSpeedModifier();
                ps.Enable3DSize();
            }
            // Sets size and the resized arrays first; positions, velocities and, where enabled,
            // sizes and modifiers are then overwritten with random values.
            FillStore(ps, count, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
            for (size_t i = 0; i < count; ++i)
            {
                for (int a = 0; a < 3; ++a)
                {
                    ps.position[a][i] = value(random) * 2.0f;
                    // Some at rest: their speed along every plane is 0.
                    ps.velocity[a][i] = i % 5 == 0 ? 0.0f : value(random);
                    ps.animatedVelocity[a][i] = i % 5 == 0 ? 0.0f : value(random) * 0.25f;
                    // Sizes are made non-negative, while the speed modifier below may be negative
                    // and so turn a particle's direction round.
                    if (modifiedAnd3D)
                        ps.startSize[a][i] = std::fabs(value(random));
                }
                if (modifiedAnd3D)
                    ps.speedModifier[i] = value(random);
            }
            // A NaN height in the last lane of the first group. Comparisons with it are false, and
            // both searches have to draw the same conclusion from that.
            if (count > 3)
                ps.position[1][3] = std::nanf("");
            std::vector<ParticleCollisionHit> four, one;
            module.CollidePlanes4(ps, 0, count, four);
            module.CollidePlanes(ps, 0, count, one);
            ASSERT_EQ(four.size(), one.size());
            if (count > 100)
            {
                // With 403 particles more than 50 have to hit. Two empty lists would be equal too
                // and prove nothing.
                EXPECT_GT(one.size(), count / 8);
            }
            // Compared bit for bit, which is stricter than comparing floats: 0 and -0 would count
            // as different, and so would the smallest rounding difference between the two
            // searches.
            for (size_t h = 0; h < one.size(); ++h)
                EXPECT_EQ(std::memcmp(&four[h], &one[h], sizeof(ParticleCollisionHit)), 0) << "hit " << h << " of particle " << one[h].particleIndex;
        }
}

// --- the sub-emitter list ------------------------------------------------------------------

namespace
{
// Leaves the emitter reference at its default, so the tests that use it need no other system.
SubEmitterData Entry(int32_t type, int32_t properties, float probability)
{
    SubEmitterData e;
    e.type = type;
    e.properties = properties;
    e.emitProbability = probability;
    return e;
}

// The module's node as version 1 wrote it: six single references.
struct OldSubModuleData
{
    // Decides whether the birth field exists in the data at all, which differs from a birth
    // reference stored as null.
    bool withBirth = false;
    ParticleModuleReference<kSubEmitterSystemTypeName> birth, death1;
    static const char* GetTypeString() { return "SubModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        bool enabled = true;
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        if (withBirth)
            transfer.Transfer(birth, "subEmitterBirth");
        // Two of the six names at most are written. The reader has to cope with the others being
        // absent from the tree.
        transfer.Transfer(death1, "subEmitterDeath1");
    }
};
}

TEST(ParticleSubEmitterList, ClampsRoundTripAndElementVersions)
{
    SubModule stored(kMemDefault);
    stored.enabled = true;
    // The first two entries are out of range: types 7 and -2 go to 4 and 0, probabilities 1.5 and
    // -0.5 to 1 and 0. The third is legal and has to come through as it is.
    stored.subEmitters = {Entry(7, 31, 1.5f), Entry(-2, 2, -0.5f), Entry(2, 5, 0.25f)};
    const std::vector<uint8_t> bytes = WriteStruct(stored);
    // Count, then 24 bytes an entry, after the enabled flag and its padding.
    EXPECT_EQ(bytes.size(), 4u + 4u + 3u * 24u);
    SubModule read(kMemDefault);
    ASSERT_TRUE(particletest::StreamRead(read, bytes));
    ASSERT_EQ(read.subEmitters.size(), 3u);
    EXPECT_EQ(read.subEmitters[0].type, 4);
    EXPECT_EQ(read.subEmitters[0].emitProbability, 1.0f);
    EXPECT_EQ(read.subEmitters[1].type, 0);
    EXPECT_EQ(read.subEmitters[1].emitProbability, 0.0f);
    EXPECT_EQ(read.subEmitters[2].properties, 5);
    EXPECT_EQ(WriteStruct(read), WriteStruct(stored));

    // Properties 31 read as 7, 15 and 31 for element versions 1 to 3.
    for (int version : {1, 2, 3})
    {
        SCOPED_TRACE(testing::Message() << "element version " << version);
        TypeTree tree;
        GenerateStructTree(read, tree, "SubModule");
        // Guards the test itself: if no node carried version 3, nothing would be changed and the
        // loop would test the current version three times.
        bool patched = false;
        for (TypeTreeNode& node : tree.Nodes())
            if (node.m_Version == 3)
                node.m_Version = static_cast<uint16_t>(version), patched = true;
        ASSERT_TRUE(patched);
        SubModule safe(kMemDefault);
        // The bytes are the same in each round; just the version in the tree differs, so a change
        // in the result comes from the conversion.
        ASSERT_TRUE(SafeReadStruct(safe, tree, WriteStruct(read), "SubModule"));
        ASSERT_EQ(safe.subEmitters.size(), 3u);
        // Older element versions keep fewer property bits: 31 & 7 = 7 and 31 & 15 = 15, while
        // version 3 keeps the whole 31.
        EXPECT_EQ(safe.subEmitters[0].properties, version == 1 ? 7 : (version == 2 ? 15 : 31));
        EXPECT_EQ(safe.subEmitters[0].type, 4);
        // The conversions of versions 1 and 2 drop bits, so the bytes can match just for version
        // 3.
        if (version == 3)
        {
            EXPECT_EQ(WriteStruct(safe), WriteStruct(read));
        }
    }
}

TEST(ParticleSubEmitterList, TheSixFieldFormAndAShortStream)
{
    struct Case
    {
        const char* what;
        bool withBirth;
        int32_t birth, death1;
        std::vector<std::pair<int32_t, int32_t>> entries;  // emitter, type
    };
    // (Without a file to resolve against, a reference keeps its id.)
    const Case cases[] = {
        {"birth set, the others null", true, 77, 0, {{77, 0}}},
        {"birth and the second death set", true, 77, 78, {{77, 0}, {78, 2}}},
        {"all stored null: one default entry", true, 0, 0, {{0, 0}}},
        {"birth absent, all else null", false, 0, 0, {{0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OldSubModuleData data;
        data.withBirth = c.withBirth;
        data.birth.m_InstanceID = c.birth;
        data.death1.m_InstanceID = c.death1;
        TypeTree tree;
        GenerateStructTree(data, tree, "SubModule");
        SubModule m(kMemDefault);
        // Two entries that are already there. The conversion has to replace them, since appending
        // would give a wrong count and leave type 3 in front.
        m.subEmitters = {Entry(3, 1, 0.5f), Entry(3, 1, 0.5f)};
        ASSERT_TRUE(SafeReadStruct(m, tree, WriteStruct(data), "SubModule"));
        ASSERT_EQ(m.subEmitters.size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i)
        {
            // Null references add no entry as long as one is set: birth 77 becomes type 0 and the
            // death reference 78 becomes type 2. With nothing set a single default entry remains.
            EXPECT_EQ(m.subEmitters[i].emitter.m_InstanceID, c.entries[i].first);
            EXPECT_EQ(m.subEmitters[i].type, c.entries[i].second);
            // The old form had neither properties nor probability, so converted entries get 0 and
            // 1.
            EXPECT_EQ(m.subEmitters[i].properties, 0);
            EXPECT_EQ(m.subEmitters[i].emitProbability, 1.0f);
        }
    }
    // A stored count far beyond the bytes that follow: the read stops at
    // the end of the data and allocates nothing for the claimed count.
    SubModule stored(kMemDefault);
    stored.subEmitters = {Entry(1, 0, 1.0f)};
    std::vector<uint8_t> bytes = WriteStruct(stored);
    const uint32_t huge = 0x7FFFFFFFu;
    // Overwrites the entry count, which follows the enabled flag and its 3 bytes of padding. At 24
    // bytes an entry the claimed count would need over 51 GB.
    std::memcpy(bytes.data() + 4, &huge, 4);
    SubModule read(kMemDefault);
    EXPECT_FALSE(particletest::StreamRead(read, bytes));
    // Data for one entry follows the count, so the list may hold that one at the most after the
    // failed read.
    EXPECT_LE(read.subEmitters.size(), 1u);
}

// --- the whole module block ----------------------------------------------------------------

TEST(ParticleModuleBlock, AllTwentyTwoModulesWriteReadAndWriteTheSameBytes)
{
    // The values set here differ from module to module and lie within their limits. Clamping on
    // write therefore changes nothing, and the results can be compared with the first bytes
    // directly, unlike in the tests with bad values.
    ParticleSystemModules stored(kMemDefault);
    stored.m_CollisionModule.enabled = true;
    stored.m_CollisionModule.type = CollisionModule::kWorld;
    stored.m_CollisionModule.quality = CollisionModule::kQualityLow;
    stored.m_CollisionModule.dampen.Reset(kMinMaxCurveTwoConstants, 0.75f);
    stored.m_CollisionModule.dampen.SetMinScalar(0.25f);
    stored.m_CollisionModule.collidesWith.m_Bits = 0x10u;
    stored.m_TriggerModule.enabled = true;
    stored.m_TriggerModule.exit = TriggerModule::kCallback;
    stored.m_TriggerModule.radiusScale = 3.0f;
    stored.m_SubModule.enabled = true;
    stored.m_SubModule.subEmitters = {Entry(2, 3, 0.5f), Entry(1, 16, 1.0f)};
    stored.m_NoiseModule.enabled = true;
    stored.m_ShapeModule.type = kShapeSphere;
    const std::vector<uint8_t> bytes = WriteStruct(stored);
    ParticleSystemModules streamed(kMemDefault);
    ASSERT_TRUE(particletest::StreamRead(streamed, bytes));
    // A field that is read in another order or width than it was written would shift those after
    // it and show up as a difference here.
    EXPECT_EQ(WriteStruct(streamed), bytes);
    TypeTree tree;
    GenerateStructTree(stored, tree, "ParticleSystemModules");
    ParticleSystemModules safe(kMemDefault);
    // Reads the same bytes by name through the tree, which catches fields whose names differ
    // between writing and reading.
    ASSERT_TRUE(SafeReadStruct(safe, tree, bytes, "ParticleSystemModules"));
    EXPECT_EQ(WriteStruct(safe), bytes);
    EXPECT_EQ(safe.m_SubModule.subEmitters.size(), 2u);
    EXPECT_EQ(safe.m_CollisionModule.quality, CollisionModule::kQualityLow);
    EXPECT_EQ(safe.m_TriggerModule.exit, TriggerModule::kCallback);
    // Every module is a node of its own name and type.
    size_t modulesFound = 0;
    for (uint32_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        // Level 1 holds the direct children of the root, so fields inside the modules are skipped.
        if (it.GetNode()->m_Level == 1)
        {
            EXPECT_STREQ(it.Name(), it.TypeName());
            ++modulesFound;
        }
    }
    // Without this count the loop would also pass if it met no module node, or if a module had
    // been left out of the block.
    EXPECT_EQ(modulesFound, size_t(kParticleModuleCount));
}

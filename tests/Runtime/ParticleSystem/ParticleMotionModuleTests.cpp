// The motion modules on stores the tests fill: velocity over lifetime with
// its orbital kernels and closed form, force, limit velocity, inherit
// velocity, size and rotation, and the helpers they share.  Expected values
// come from the scene's maths; the kernels are compared with their one-lane
// twins bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleCurveKernels.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "tests/Runtime/ParticleSystem/ParticleTestSupport.h"

namespace
{
using namespace serializetest;
using particletest::FloatBits;
using particletest::StreamRead;

constexpr float kPi = 3.14159265f;

// Shared by the tests that install the callback below. It is never emptied by the callback itself,
// so a test clears it before counting messages, and a leftover entry from an earlier block would
// spoil that count.
std::vector<std::string> g_MotionLog;
bool CaptureMotionLog(const LogEntry& entry)
{
    g_MotionLog.push_back(entry.message);
    return false;
}

// n particles at rest at the origin, age 50 %, lifetime 1 s, seeds 1..n.
void FillMotionStore(ParticleSystemParticles& ps, size_t n)
{
    // Resizing comes first because the loop writes the streams by index. Optional streams such as
    // the speed modifier, size and angular velocity are not touched here, so a test that needs one
    // enables it after this call.
    ps.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            ps.position[a][i] = 0.0f;
            ps.velocity[a][i] = 0.0f;
            ps.animatedVelocity[a][i] = 0.0f;
        }
        ps.startSize[0][i] = 1.0f;
        ps.rotation[2][i] = 0.0f;
        // The age in seconds follows from two streams: agePercent / 100 / invStartLifetime. With
        // the values set here that is 0.5 s; a test that lowers invStartLifetime to 0.25 gets a
        // lifetime of 4 s and an age of 2 s.
        ps.agePercent[i] = 50.0f;
        ps.invStartLifetime[i] = 1.0f;
        // The product wraps modulo 2^32. An odd factor keeps different indices on different seeds,
        // and i + 1 keeps particle 0 off seed 0. Tests that compare random values of two particles
        // rely on the seeds being distinct.
        ps.randomSeed[i] = static_cast<uint32_t>(i + 1) * 2654435761u;
    }
}

// Random positions, velocities, ages and seeds, the same for a given seed.
void FillRandomMotionStore(ParticleSystemParticles& ps, size_t n, uint32_t seed)
{
    // The generator is local and freshly seeded, so two calls with the same n and seed draw the
    // same sequence and fill two stores alike. Adding, removing or reordering a draw in the loop
    // changes the values of every later stream and particle.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-5.0f, 5.0f), age(0.0f, 100.0f);
    // Sets the streams the random loop leaves alone, such as the rotation, so that no compared
    // store starts with unset values.
    FillMotionStore(ps, n);
    for (size_t i = 0; i < n; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            ps.position[a][i] = value(random);
            ps.velocity[a][i] = value(random);
            ps.animatedVelocity[a][i] = value(random) * 0.1f;
        }
        // The absolute value keeps start sizes between 0 and 5, as the distribution also yields
        // negative numbers.
        ps.startSize[0][i] = std::fabs(value(random));
        ps.agePercent[i] = age(random);
        // Stays between 0.25 and 0.75, that is lifetimes from about 1.3 to 4 seconds. It never
        // reaches 0, so an age in seconds can be derived from it without dividing by zero.
        ps.invStartLifetime[i] = 0.25f + std::fabs(value(random)) * 0.1f;
        ps.randomSeed[i] = random();
    }
}

// The system state a module update reads, with both parts built from the default memory label.
// Tests edit ro and state directly and call Input() anew for each update, so that an edit made
// between two updates reaches the second one.
struct ModuleWorld
{
    ParticleSystemReadOnlyState ro{kMemDefault};
    ParticleSystemState state{kMemDefault};
    ParticleModuleUpdateInput Input(float randomizeDirection = 0.0f) const { return ParticleModuleUpdateInput{ro, state, randomizeDirection}; }
};

// A curve of three keys the two-segment form takes: 0 at 0, 1 at 0.5, 0.25
// at 1, scaled.
void SetBumpCurve(MinMaxCurve& c, float scale, uint16_t mode = kMinMaxCurveCurve)
{
    // Reset comes first, as it sets the mode and the scalar that multiplies the keys. With a scale
    // of 2 the upper curve peaks at 2 at half life and ends at 0.5.
    c.Reset(mode, scale);
    Keyframe keys[3] = {Keyframe(0.0f, 0.0f), Keyframe(0.5f, 1.0f), Keyframe(1.0f, 0.25f)};
    c.EditMaxCurve().Assign(keys, 3);
    // The lower curve differs from the upper one at all three keys, so the blend depends on the
    // particle's random value over the whole lifetime. At half life and scale 2 it lies between 0
    // and 2.
    if (mode == kMinMaxCurveTwoCurves)
    {
        Keyframe low[3] = {Keyframe(0.0f, -1.0f), Keyframe(0.5f, 0.0f), Keyframe(1.0f, 0.5f)};
        c.EditMinCurve().Assign(low, 3);
    }
    // The flag comes from what BuildCurves reports about the keys, so this has to follow the last
    // key assignment. Setting it earlier would describe the curve as it was before.
    c.SetOptimized(c.BuildCurves());
}
// Five keys: only the generic evaluation takes it.
void SetWigglyCurve(MinMaxCurve& c, float scale, uint16_t mode = kMinMaxCurveCurve)
{
    c.Reset(mode, scale);
    Keyframe keys[5] = {Keyframe(0.0f, 0.0f), Keyframe(0.2f, 1.0f), Keyframe(0.4f, -0.5f), Keyframe(0.7f, 0.3f), Keyframe(1.0f, 1.0f)};
    c.EditMaxCurve().Assign(keys, 5);
    // The lower curve takes the first three of the five keys, so it has fewer keys than the upper
    // one and its last key lies at 0.4.
    if (mode == kMinMaxCurveTwoCurves)
        c.EditMinCurve().Assign(keys, 3);
    c.SetOptimized(c.BuildCurves());
}
// A curve of the given kind for kernel comparisons.
void SetCurveOfKind(MinMaxCurve& c, int kind, float scale)
{
    // The kinds are the evaluation paths of the kernels, not the serialized modes: one mode, such
    // as a single curve, can be evaluated in more than one way depending on its keys. Callers loop
    // over 0 to 4, and a kind without a label of its own falls to the generic two-curve case.
    switch (kind)
    {
    case kParticleCurveTwoConstants:
        c.Reset(kMinMaxCurveTwoConstants, scale);
        // The two constants get opposite signs for a scale other than 0: a scale of 2 gives -1 and
        // 2. For a negative scale the minimum is the larger one: -3 gives 1.5 and -3, so the blend
        // is also tested downwards.
        c.SetMinScalar(-0.5f * scale);
        break;
    case kParticleCurveConstant:
        c.Reset(kMinMaxCurveConstant, scale);
        break;
    case kParticleCurveTwoCurvesOptimized:
        SetBumpCurve(c, scale, kMinMaxCurveTwoCurves);
        break;
    case kParticleCurveOptimized:
        SetBumpCurve(c, scale);
        break;
    default:
        SetWigglyCurve(c, scale, kMinMaxCurveTwoCurves);
        break;
    }
}

// Compares the first n particles of two stores and stops at the first difference, which it names
// in where; on success where is left as it was. The comparison starts at particle 0, so a kernel
// that writes ahead of its own range shows up when its twin does not.
bool StoresEqual(const ParticleSystemParticles& a, const ParticleSystemParticles& b, size_t n, std::string& where)
{
    // Compares bit patterns instead of values. Two NaNs with the same bits then count as equal,
    // while 0 and -0 count as different, which an ordinary float comparison would judge the other
    // way round.
    auto same = [&](const ParticleFloatStream& x, const ParticleFloatStream& y, const char* name) {
        for (size_t i = 0; i < n; ++i)
            if (FloatBits(x[i]) != FloatBits(y[i]))
            {
                where = std::string(name) + " of particle " + std::to_string(i);
                return false;
            }
        return true;
    };
    for (int k = 0; k < 3; ++k)
        if (!same(a.velocity[k], b.velocity[k], "velocity") || !same(a.animatedVelocity[k], b.animatedVelocity[k], "animated velocity") ||
            !same(a.position[k], b.position[k], "position"))
            return false;
    // The optional streams are compared only when the first store uses them. Both stores therefore
    // need the same streams enabled, which ExpectTwinsEqual sees to.
    if (a.usesSpeedModifier && !same(a.speedModifier, b.speedModifier, "speed modifier"))
        return false;
    if (a.usesSize && !same(a.size[0], b.size[0], "size"))
        return false;
    if (a.usesAngularVelocity && !same(a.angularVelocity[2], b.angularVelocity[2], "angular velocity"))
        return false;
    return true;
}

// A velocity module stored without "inWorldSpace".
struct VelocityWithoutFlag
{
    bool enabled = true;
    // Carries the real module's type name, so that a type tree generated from this struct can be
    // used to read a VelocityModule field by field.
    static const char* GetTypeString() { return "VelocityModule"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // The enabled flag is one byte; the alignment after it pads the stream to four, as the
        // module's own form has it.
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }
};

// Runs step on two equal stores, four lanes and one, and compares them.
void ExpectTwinsEqual(size_t n, uint32_t seed, const std::function<void(ParticleSystemParticles&, bool oneLane)>& step, const char* what)
{
    // Both stores are filled from the same seed and given the same optional streams before step
    // runs, so a difference afterwards can only come from step. The callback chooses the particle
    // range and picks the kernel by its second argument.
    ParticleSystemParticles a(kMemDefault), b(kMemDefault);
    for (ParticleSystemParticles* ps : {&a, &b})
    {
        FillRandomMotionStore(*ps, n, seed);
        // Enabled after the fill, which sets the store's size, and before the modifiers are
        // written by index below.
        ps->EnableSpeedModifier();
        ps->EnableSize();
        ps->EnableAngularVelocity();
        // A generator of its own, seeded anew inside the loop over the stores. Seeded once outside
        // it, the second store would continue the sequence and start with other modifiers.
        std::mt19937 modifiers(seed);
        // Particles 0, 5, 10 and so on get a modifier of 0, the others a value from 0.5 to 1.49.
        // Zero is the special case, since the orbital step divides by the modifier, and a stride
        // of five moves it through all the lanes of a block of four.
        for (size_t i = 0; i < n; ++i)
            ps->speedModifier[i] = i % 5 == 0 ? 0.0f : 0.5f + static_cast<float>(modifiers() % 100) * 0.01f;
    }
    step(a, false);
    step(b, true);
    std::string where;
    EXPECT_TRUE(StoresEqual(a, b, n, where)) << what << ": " << where;
}
}

// Checks the shared helpers against hand-worked values: the mapping of a speed range to scale and
// offset, the matrices between module and simulation space, and the ordering of collision events.
TEST(ParticleMotionHelpers, SpeedRangesAndSpaceMatrices)
{
    // Read as t = speed * scale + offset. For the range (0, 10) a speed of 5 gives 0.5; the
    // reversed range (10, 0) gives 0 at speed 10 and 1 at speed 0. An empty range must stay finite
    // instead of dividing by zero: (2, 2) maps 2 to 0 and 2.5 to 1, and (0, 0) maps any finite
    // speed to 0.
    struct
    {
        float x, y, scale, offset;
    } const ranges[] = {{2, 2, 2, -4}, {0, 10, 0.1f, 0}, {10, 0, -0.1f, 1}, {0, 0, 0, 0}};
    for (const auto& r : ranges)
    {
        const ParticleSpeedScaleOffset so = RangeToScaleOffset(r.x, r.y);
        EXPECT_FLOAT_EQ(so.scale, r.scale) << r.x << " " << r.y;
        EXPECT_FLOAT_EQ(so.offset, r.offset) << r.x << " " << r.y;
    }
    Matrix4x4f localToWorld, worldToLocal;
    localToWorld.SetIdentity();
    // With the shear, localToWorld takes the direction (0, 1, 0) to (3, 1, 0) and the inverse
    // takes it to (-3, 1, 0). A pure rotation or a scale along one axis could leave two of the
    // four cases below looking alike.
    localToWorld.Get(0, 1) = 3.0f;   // a shear, so every case is told apart
    localToWorld.Get(0, 3) = 7.0f;   // and a translation
    Matrix4x4f::Invert3DAffine(localToWorld, worldToLocal);
    const Vector3f scale(2.0f, 1.0f, 1.0f);
    // The first flag is the simulation space, the second the space the module's values are given
    // in. The scale applies only to values in world axes, and before the matrix: with world values
    // in a local simulation y becomes (-3, 1, 0), whereas scaling after the matrix would give (-6,
    // 1, 0). With both flags set, the scale alone remains.
    struct
    {
        bool world, module;
        Vector3f x, y;  // images of (1, 0, 0) and (0, 1, 0)
    } const cases[] = {
        {false, false, {1, 0, 0}, {0, 1, 0}},
        {true, false, {1, 0, 0}, {3, 1, 0}},
        {false, true, {2, 0, 0}, {-3, 1, 0}},
        {true, true, {2, 0, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases)
    {
        ParticleModuleMatrix m;
        ModuleToSimulationMatrix(m, c.world, c.module, localToWorld, worldToLocal, scale);
        const Vector3f x = m.Apply(Vector3f(1, 0, 0)), y = m.Apply(Vector3f(0, 1, 0));
        EXPECT_TRUE(x == c.x && y == c.y) << c.world << c.module << " x " << x.x << "," << x.y << " y " << y.x << "," << y.y;
        ParticleModuleMatrix to, from;
        // The affine form keeps the translation, for converting points: 7 from local to world, -7
        // the other way, and 0 when the spaces agree. Its result tells whether a conversion is
        // needed at all.
        const bool differ = GetModuleSpaceConversionAffine(to, from, c.world, c.module, localToWorld, worldToLocal);
        EXPECT_EQ(differ, c.world != c.module);
        EXPECT_EQ(to.translation.x, differ ? (c.world ? 7.0f : -7.0f) : 0.0f);
        // Reuses the matrices just filled, so a translation of 7 or -7 left over from the affine
        // call would show. This form is for directions and has to write a translation of 0.
        GetModuleSpaceConversion(to, from, c.world, c.module, localToWorld, worldToLocal);
        EXPECT_EQ(to.translation.x, 0.0f);
    }
    Matrix4x4f a, b;
    EXPECT_TRUE(OrbitalSpaceMatrices(a, b, true, false, localToWorld, worldToLocal));
    EXPECT_EQ(a.Get(0, 3), 7.0f);
    // The same two matrices are passed again, now with equal spaces. The result is false, but the
    // matrices still have to be overwritten, or the 7 from the previous call would remain.
    EXPECT_FALSE(OrbitalSpaceMatrices(a, b, true, true, localToWorld, worldToLocal));
    EXPECT_EQ(a.Get(0, 3), 0.0f);

    ParticleSystemParticles ps(kMemDefault);
    // The ids are unsorted, with one receiver twice and one negative. Sorting puts the two events
    // of receiver 7 side by side and compares the ids as signed numbers, so -3 comes first.
    for (int receiver : {9, 7, 12, 7, -3})
    {
        ParticleCollisionEvent e{};
        e.receiverInstanceID = receiver;
        ps.collisionEvents.push_back(e);
    }
    SortCollisionEvents(ps);
    std::vector<int> order;
    for (const ParticleCollisionEvent& e : ps.collisionEvents)
        order.push_back(e.receiverInstanceID);
    EXPECT_EQ(order, (std::vector<int>{-3, 7, 7, 9, 12}));
}

// Covers the linear part of the velocity module and its speed modifier. The log callback stays
// installed for the whole test: the first block expects messages, and the check at the end expects
// that none of the later blocks logged one.
TEST(ParticleVelocityModule, LinearSpeedModifierAndTheSameModeRule)
{
    SetLogEntryCallback(&CaptureMotionLog);
    ModuleWorld world;
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    // Mixed modes: logged on every call, nothing written even with an orbit.
    {
        // x is a constant and y two constants, which breaks the rule that the linear curves share
        // a mode. The orbit and the modifier of 4 are set so that either would leave a trace if
        // the update went on after the message.
        VelocityModule v(kMemDefault);
        v.x.Reset(kMinMaxCurveConstant, 1.0f);
        v.y.Reset(kMinMaxCurveTwoConstants, 1.0f);
        v.orbitalZ.Reset(kMinMaxCurveConstant, 3.0f);
        v.speedModifier.Reset(kMinMaxCurveConstant, 4.0f);
        ParticleSystemParticles ps(kMemDefault);
        FillMotionStore(ps, 8);
        // Particle 0 moves off the centre because an orbit does nothing at the centre; with all
        // particles at the origin a wrongly applied orbit would go unnoticed.
        ps.position[0][0] = 1.0f;
        ps.EnableSpeedModifier();
        g_MotionLog.clear();
        // Three calls must give three messages, so the message is not held back after the first
        // time.
        for (int call = 0; call < 3; ++call)
            v.Update(world.Input(), ps, 0, 8, dt);
        ASSERT_EQ(g_MotionLog.size(), 3u);
        EXPECT_EQ(g_MotionLog[0], "Particle Velocity curves must all be in the same mode");
        for (size_t i = 0; i < 8; ++i)
            EXPECT_TRUE(ps.animatedVelocity[0][i] == 0.0f && ps.animatedVelocity[1][i] == 0.0f && ps.speedModifier[i] == 1.0f) << i;
    }
    g_MotionLog.clear();
    struct
    {
        const char* what;
        uint16_t mode;
        float scalar, minScalar;
        bool world;         // simulated in world space
        bool inWorldSpace;  // x given in world axes
        bool linear;        // the linear step runs
    } const cases[] = {
        {"all scalars 0, constant", kMinMaxCurveConstant, 0, 0, false, false, false},
        {"all scalars 0, one curve", kMinMaxCurveCurve, 0, 0, false, false, false},
        {"two constants, only minScalar", kMinMaxCurveTwoConstants, 0, 2, false, false, true},
        {"constant 1, local", kMinMaxCurveConstant, 1, 1, false, false, true},
        {"constant 1, world axes in local simulation", kMinMaxCurveConstant, 1, 1, false, true, true},
        {"constant 1, world simulation", kMinMaxCurveConstant, 1, 1, true, false, true},
    };
    // The system turned 90 degrees about y and scaled 2 along x; the
    // emitter scale (2, 1, 1).
    world.state.localToWorld.SetIdentity();
    // The first column becomes (0, 0, -2) and the third (1, 0, 0): local x points along negative
    // world z at double length, and local z along world x. The inverse thus takes world x to local
    // z with length 1.
    world.state.localToWorld.Get(0, 0) = 0.0f;
    world.state.localToWorld.Get(2, 0) = -2.0f;
    world.state.localToWorld.Get(0, 2) = 1.0f;
    world.state.localToWorld.Get(2, 2) = 0.0f;
    Matrix4x4f::Invert3DAffine(world.state.localToWorld, world.state.worldToLocal);
    world.state.scales[1] = Vector3f(2.0f, 1.0f, 1.0f);
    for (const auto& c : cases)
    {
        VelocityModule v(kMemDefault);
        // All three curves get the case's mode, even though only x receives values, since mixed
        // modes would make the update log and return.
        for (MinMaxCurve* curve : {&v.x, &v.y, &v.z})
            curve->Reset(c.mode, 0.0f);
        v.x.SetScalar(c.scalar);
        v.x.SetMinScalar(c.minScalar);
        v.x.SetOptimized(v.x.BuildCurves());
        v.inWorldSpace = c.inWorldSpace;
        // A non-zero moveWithTransform stands for simulation in world space here, and 0 for local
        // space, which is easy to read the wrong way round.
        world.ro.moveWithTransform = c.world ? 1 : 0;
        // Two constants count as linear motion when just the minimum is non-zero, while a constant
        // or a single curve with scalar 0 does not, because there the scalar multiplies
        // everything.
        EXPECT_EQ(v.HasLinear(), c.linear) << c.what;
        ParticleSystemParticles ps(kMemDefault);
        FillMotionStore(ps, 4);
        v.Update(world.Input(), ps, 0, 4, dt);
        Vector3f expected(0.0f, 0.0f, 0.0f);
        if (c.linear)
        {
            // Two constants blend as min + r * (max - min), with r drawn from the particle's seed
            // and the stream for linear velocity. For scalar 0 and minimum 2 this is 2 - 2r.
            const float X = c.mode == kMinMaxCurveTwoConstants ? c.minScalar + ParticleRandom(ps.randomSeed[0], ParticleStream::kVelocityLinear) *
                                                                                    (c.scalar - c.minScalar)
                                                               : c.scalar;
            // World axes in a local simulation go through worldToLocal and take the emitter scale
            // of 2 along x, giving (0, 0, 2) for X = 1. Local values in a world simulation go
            // through localToWorld without that scale, as the matrix already holds the doubling,
            // giving (0, 0, -2).
            const Matrix4x4f& m = c.inWorldSpace ? world.state.worldToLocal : world.state.localToWorld;
            const float s = c.inWorldSpace ? 2.0f : 1.0f;
            expected = c.world || c.inWorldSpace ? Vector3f(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0)) * (X * s) : Vector3f(X, 0.0f, 0.0f);
        }
        EXPECT_FLOAT_EQ(ps.animatedVelocity[0][0], expected.x) << c.what;
        EXPECT_FLOAT_EQ(ps.animatedVelocity[1][0], expected.y) << c.what;
        EXPECT_FLOAT_EQ(ps.animatedVelocity[2][0], expected.z) << c.what;
    }
    // World axes in a local simulation with emitter scale (2, 1, 1): twice the
    // first column of worldToLocal (the inverse turn and shrink).
    {
        VelocityModule v(kMemDefault);
        v.x.Reset(kMinMaxCurveConstant, 1.0f);
        v.inWorldSpace = true;
        world.ro.moveWithTransform = 0;
        ParticleSystemParticles ps(kMemDefault);
        FillMotionStore(ps, 4);
        v.Update(world.Input(), ps, 0, 4, dt);
        EXPECT_FLOAT_EQ(ps.animatedVelocity[0][1], 2.0f * world.state.worldToLocal.Get(0, 0));
        EXPECT_FLOAT_EQ(ps.animatedVelocity[2][1], 2.0f * world.state.worldToLocal.Get(2, 0));
        // The two checks above take their expected values from the same inverse the module uses.
        // This one states the number itself, so a wrong inverse cannot satisfy both sides.
        EXPECT_NEAR(ps.animatedVelocity[2][1], 2.0f, 1e-6f);
    }
    // The speed modifier: a constant 1 rewrites every entry; two constants
    // differ per particle, follow the particle and not its block.
    {
        VelocityModule v(kMemDefault);
        ParticleSystemParticles ps(kMemDefault);
        FillMotionStore(ps, 8);
        ps.EnableSpeedModifier();
        // Starting from 3 shows that the update assigns the modifier: multiplying by the module's
        // constant 1 would leave 3 in place.
        for (size_t i = 0; i < 8; ++i)
            ps.speedModifier[i] = 3.0f;
        v.Update(world.Input(), ps, 0, 8, dt);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(ps.speedModifier[i], 1.0f);
        v.speedModifier.Reset(kMinMaxCurveTwoConstants, 2.0f);
        v.speedModifier.SetMinScalar(1.0f);
        v.Update(world.Input(), ps, 0, 8, dt);
        EXPECT_NE(ps.speedModifier[0], ps.speedModifier[1]);
        const float first = ps.speedModifier[1];
        // Particle 6 takes the seed of particle 1, though the two sit in different blocks and
        // different lanes. The update below starts at 4, so particle 1 is not evaluated again, and
        // equal values must come from the seed alone.
        ps.randomSeed[6] = ps.randomSeed[1];
        v.Update(world.Input(), ps, 4, 8, dt);
        EXPECT_EQ(ps.speedModifier[6], first);
        EXPECT_EQ(first, 1.0f + ParticleRandom(ps.randomSeed[1], ParticleStream::kVelocitySpeedModifier) * 1.0f);
    }
    EXPECT_TRUE(g_MotionLog.empty());
    SetLogEntryCallback(nullptr);
}

// Checks the orbital and radial parts against displacements worked out by hand, one update per
// case on four equal particles.
TEST(ParticleVelocityModule, OrbitAndRadialPush)
{
    ModuleWorld world;
    // The orbit is turned into a velocity as (turned position - position) / dt. Half a turn takes
    // (1, 0, 0) to (-1, 0, 0), which gives -2 in one second. With modifier 2 a quarter turn per
    // second becomes the same half turn, and dividing by the modifier gives -1. The radial speed
    // acts along the unit vector from the centre, so neither the distance of 3 nor the step of 0.5
    // changes its 2. Tiny steps and a zero modifier add nothing, which avoids the division.
    struct
    {
        const char* what;
        float orbitalZ, radial, dt, modifier;
        Vector3f position, offset;
        Vector3f expected;  // animated velocity
    } const cases[] = {
        {"half a turn in a second", kPi, 0, 1, 1, {1, 0, 0}, {0, 0, 0}, {-2, 0, 0}},
        {"about an offset centre", kPi, 0, 1, 1, {3, 1, 0}, {2, 1, 0}, {-2, 0, 0}},
        {"radial only", 0, 2, 0.5f, 1, {0, 3, 0}, {0, 0, 0}, {0, 2, 0}},
        {"at the centre nothing", kPi, 2, 1, 1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"a step of 1e-6 adds nothing", kPi, 2, 1e-6f, 1, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"a zero step adds nothing", kPi, 2, 0, 1, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"speed modifier 0 stops the orbit", kPi, 2, 1, 0, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"speed modifier 2 turns twice as far, divided by 2", kPi * 0.5f, 0, 1, 2, {1, 0, 0}, {0, 0, 0}, {-1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        VelocityModule v(kMemDefault);
        v.orbitalZ.Reset(kMinMaxCurveConstant, c.orbitalZ);
        v.radial.Reset(kMinMaxCurveConstant, c.radial);
        v.orbitalOffsetX.Reset(kMinMaxCurveConstant, c.offset.x);
        v.orbitalOffsetY.Reset(kMinMaxCurveConstant, c.offset.y);
        ParticleSystemParticles ps(kMemDefault);
        FillMotionStore(ps, 4);
        if (c.modifier != 1.0f)
        {
            ps.EnableSpeedModifier();
            // The modifier comes from the module's curve, and the single update below must already
            // use it. The modifier is therefore evaluated before the orbit, not one step later.
            v.speedModifier.Reset(kMinMaxCurveConstant, c.modifier);
        }
        // All four lanes get the same particle. The components are read through the address of x,
        // which relies on x, y and z lying next to each other in Vector3f.
        for (size_t i = 0; i < 4; ++i)
            for (int a = 0; a < 3; ++a)
                ps.position[a][i] = (&c.position.x)[a];
        const float dt[4] = {c.dt, c.dt, c.dt, c.dt};
        v.Update(world.Input(), ps, 0, 4, dt);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(ps.animatedVelocity[a][3], (&c.expected.x)[a], 2e-4f) << c.what << " axis " << a;
    }
    // The offsets alone never start the orbital work.
    VelocityModule v(kMemDefault);
    v.orbitalOffsetX.Reset(kMinMaxCurveConstant, 5.0f);
    // A curve whose scalar is 0 yields 0 at any age, so it does not count as an orbit either. Two
    // constants count by their mode, even when reset to 0.
    v.orbitalY.Reset(kMinMaxCurveCurve, 0.0f);
    EXPECT_FALSE(v.HasOrbital());
    v.orbitalX.Reset(kMinMaxCurveTwoConstants, 0.0f);
    EXPECT_TRUE(v.HasOrbital());
}

// Runs the combinations of curve kinds through the four-lane update and its one-lane twin and
// requires the same bits in all compared streams. The seed is attached to failures, so a failing
// run can be repeated.
TEST(ParticleVelocityModule, EveryKernelEqualsItsOneLaneTwin)
{
    const uint32_t seed = particletest::KernelTestSeed();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    ModuleWorld world;
    world.ro.moveWithTransform = 1;
    // A rotation about a tilted axis with unequal scales fills the whole 3x3 part of both
    // matrices, so a swapped row or column changes the result.
    world.state.localToWorld.SetTRS(Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.2f, 0.3f, 0.1f, 0.927f), Vector3f(1.5f, 0.5f, 2.0f));
    Matrix4x4f::Invert3DAffine(world.state.localToWorld, world.state.worldToLocal);
    // One step length per lane: an ordinary one, zero, a large one, and one so short that the
    // orbit adds nothing. The decision to skip therefore has to be taken per lane, not for the
    // block.
    const float dt[4] = {0.02f, 0.0f, 0.5f, 1e-7f};
    // 125 orbital combinations, each kind of the linear triple and the
    // speed modifier along the way.
    for (int ko = 0; ko < 5; ++ko)
        for (int kf = 0; kf < 5; ++kf)
            for (int kr = 0; kr < 5; ++kr)
            {
                VelocityModule v(kMemDefault);
                SetCurveOfKind(v.orbitalX, ko, 2.0f);
                SetCurveOfKind(v.orbitalY, ko, -1.0f);
                SetCurveOfKind(v.orbitalZ, ko, 3.0f);
                SetCurveOfKind(v.orbitalOffsetX, kf, 1.0f);
                SetCurveOfKind(v.orbitalOffsetY, kf, -2.0f);
                SetCurveOfKind(v.orbitalOffsetZ, kf, 0.5f);
                SetCurveOfKind(v.radial, kr, 1.5f);
                // Walks the linear triple through the five kinds without a further loop: orbital
                // 1, offset 2 and radial 4 give 7 % 5 = 2. x, y and z share the kind, because
                // mixed modes would end the update before any kernel ran.
                const int linear = (ko + kf + kr) % 5;
                SetCurveOfKind(v.x, linear, 1.0f);
                SetCurveOfKind(v.y, linear, 2.0f);
                SetCurveOfKind(v.z, linear, -3.0f);
                SetCurveOfKind(v.speedModifier, (ko * 5 + kf) % 5, 1.25f);
                v.inWorldSpace = (ko & 1) != 0;
                const std::string what = "orbital " + std::to_string(ko) + " offset " + std::to_string(kf) + " radial " + std::to_string(kr);
                // The index ko * 25 + kf * 5 + kr runs from 0 to 124 without repeats, so each
                // combination gets its own random store. The range from 2 to 22 holds twenty
                // particles and starts at an index that is not a multiple of four.
                ExpectTwinsEqual(
                    22, seed + static_cast<uint32_t>(ko * 25 + kf * 5 + kr),
                    [&](ParticleSystemParticles& ps, bool oneLane) {
                        oneLane ? v.Update1(world.Input(), ps, 2, 22, dt) : v.Update(world.Input(), ps, 2, 22, dt);
                    },
                    what.c_str());
            }
}

// A NaN in one lane may spoil that particle only. The same update runs on a store without the NaN,
// and the neighbours in the block must match it bit for bit.
TEST(ParticleVelocityModule, ABadLaneLeavesItsBlockAlone)
{
    ModuleWorld world;
    VelocityModule v(kMemDefault);
    v.x.Reset(kMinMaxCurveConstant, 1.0f);
    v.orbitalZ.Reset(kMinMaxCurveConstant, 1.0f);
    v.radial.Reset(kMinMaxCurveConstant, 1.0f);
    ParticleSystemParticles bad(kMemDefault), good(kMemDefault);
    FillRandomMotionStore(bad, 8, 5);
    FillRandomMotionStore(good, 8, 5);
    // Particle 5 shares the block of 4 to 7 with the particles checked below. The orbit and the
    // radial push both read the position, so the NaN reaches their results, and a decision taken
    // for the block as a whole would change its neighbours too.
    bad.position[1][5] = std::nanf("");
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    v.Update(world.Input(), bad, 0, 8, dt);
    v.Update(world.Input(), good, 0, 8, dt);
    EXPECT_TRUE(std::isnan(bad.animatedVelocity[0][5]));
    for (size_t i : {4u, 6u, 7u})
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(FloatBits(bad.animatedVelocity[a][i]), FloatBits(good.animatedVelocity[a][i])) << i;
}

// The closed form computes where a particle is from its age alone, without stepping. The test
// compares it with exact products, with the stepped update and with a numerical integral, then
// checks the box that bounds such displacements.
TEST(ParticleVelocityModule, ClosedFormAndBounds)
{
    ModuleWorld world;
    // x = 2 for a particle of lifetime 4 at half its life: 4 further along
    // x, 2 in the animated velocity.
    {
        VelocityModule v(kMemDefault);
        v.x.Reset(kMinMaxCurveConstant, 2.0f);
        ParticleSystemParticles ps(kMemDefault);
        FillMotionStore(ps, 3);
        for (size_t i = 0; i < 3; ++i)
            ps.invStartLifetime[i] = 0.25f;
        // Takes no time step and no range: it adds the displacement for the particle's whole age
        // to the position, and the current velocity to the animated velocity.
        v.UpdateClosedForm(world.Input(), ps);
        EXPECT_FLOAT_EQ(ps.position[0][2], 4.0f);
        EXPECT_FLOAT_EQ(ps.animatedVelocity[0][2], 2.0f);
        EXPECT_EQ(ps.position[1][2], 0.0f);
    }
    // Two constants: the same random value in the displacement, the current
    // velocity and the stepped update.
    {
        VelocityModule v(kMemDefault);
        for (MinMaxCurve* c : {&v.x, &v.y, &v.z})
        {
            c->Reset(kMinMaxCurveTwoConstants, 3.0f);
            c->SetMinScalar(1.0f);
        }
        ParticleSystemParticles closed(kMemDefault), stepped(kMemDefault);
        FillMotionStore(closed, 4);
        FillMotionStore(stepped, 4);
        v.UpdateClosedForm(world.Input(), closed);
        const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
        v.Update(world.Input(), stepped, 0, 4, dt);
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_FLOAT_EQ(closed.animatedVelocity[a][1], stepped.animatedVelocity[a][1]);
            // The age is half a second, so the displacement is half the velocity. This holds only
            // if both were blended with the same random value.
            EXPECT_FLOAT_EQ(closed.position[a][1], 0.5f * closed.animatedVelocity[a][1]);
        }
    }
    // A curve integrated: the bump's area up to t, times the lifetime.
    {
        VelocityModule v(kMemDefault);
        // All three axes carry the same curve to keep to one mode; only x is compared with the
        // integral.
        SetBumpCurve(v.x, 2.0f);
        SetBumpCurve(v.y, 2.0f);
        SetBumpCurve(v.z, 2.0f);
        ParticleSystemParticles ps(kMemDefault);
        FillMotionStore(ps, 1);
        ps.agePercent[0] = 100.0f;
        // With an age of 100 % this gives an age of 2 s, the second factor of two in the expected
        // value below.
        ps.invStartLifetime[0] = 0.5f;
        v.UpdateClosedForm(world.Input(), ps);
        // Numerical integral of the curve from 0 to 1 (times 2, times 2 s).
        double area = 0.0;
        // A midpoint sum over 1000 slices. The raw curve knows nothing of the scalar, so the
        // factor 2 is applied here; the two seconds of lifetime follow in the check.
        for (int k = 0; k < 1000; ++k)
            area += v.x.GetMaxCurve()->EvaluateWithoutCache((k + 0.5f) / 1000.0f) * 2.0 / 1000.0;
        EXPECT_NEAR(ps.position[0][0], area * 2.0, 1e-3);
    }
    // The box holds the minimum in entries 0 to 2 and the maximum in 3 to 5. A constant spans the
    // way from 0 to its full displacement: -3 over 5 s gives -15 to 0. Two constants span the two
    // end displacements instead: 1 and 3 over 2 s give 2 to 6, without the origin.
    struct
    {
        uint16_t mode;
        float scalar, minScalar, time;
        float lo, hi;
    } const bounds[] = {
        {kMinMaxCurveConstant, -3, -3, 5, -15, 0},
        {kMinMaxCurveConstant, 0, 0, 5, 0, 0},
        {kMinMaxCurveTwoConstants, 3, 1, 2, 2, 6},
    };
    Matrix4x4f identity;
    identity.SetIdentity();
    for (const auto& b : bounds)
    {
        VelocityModule v(kMemDefault);
        v.x.Reset(b.mode, b.scalar);
        v.x.SetMinScalar(b.minScalar);
        float box[6];
        v.GetDisplacementBounds(box, identity, b.time);
        EXPECT_FLOAT_EQ(box[0], b.lo);
        EXPECT_FLOAT_EQ(box[3], b.hi);
        EXPECT_EQ(box[1], 0.0f);
        EXPECT_EQ(box[4], 0.0f);
    }
    // In world axes the box turns and scales with the matrix, never moves.
    VelocityModule v(kMemDefault);
    v.x.Reset(kMinMaxCurveConstant, 1.0f);
    v.inWorldSpace = true;
    Matrix4x4f turn;
    turn.SetIdentity();
    turn.Get(0, 0) = 0.0f;
    // The matrix takes x to twice y, so 1 per second over 3 s becomes 6 along y and leaves x at 0.
    turn.Get(1, 0) = 2.0f;
    turn.Get(0, 1) = -1.0f;
    turn.Get(1, 1) = 0.0f;
    // A displacement is a direction, so this translation must not reach the box.
    turn.Get(0, 3) = 100.0f;
    float box[6];
    v.GetDisplacementBounds(box, turn, 3.0f);
    EXPECT_FLOAT_EQ(box[4], 6.0f);
    EXPECT_FLOAT_EQ(box[1], 0.0f);
    EXPECT_FLOAT_EQ(box[0], 0.0f);
    EXPECT_FLOAT_EQ(box[3], 0.0f);
}

// Checks the force module in its forms: stepped, scaled by the emitter, random per frame,
// integrated over the age, and bounded.
TEST(ParticleForceModule, StepsPerFrameRandomnessClosedFormAndBounds)
{
    ModuleWorld world;
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    {
        ForceModule f(kMemDefault);
        f.y.Reset(kMinMaxCurveConstant, -10.0f);
        ParticleSystemParticles ps(kMemDefault);
        FillMotionStore(ps, 4);
        // The force adds to the velocity itself, not to the animated velocity, so it builds up
        // from step to step: -1, -2, -3 for a force of -10 and steps of 0.1 s.
        for (int step = 1; step <= 3; ++step)
        {
            f.Update(world.Input(), ps, 0, 4, dt);
            EXPECT_NEAR(ps.velocity[1][2], -1.0f * step, 1e-5f);
        }
        EXPECT_EQ(ps.velocity[0][2], 0.0f);
    }
    // World simulation, world axes: the force scaled per axis by the
    // emitter scale (2, 1, 1).
    {
        ForceModule f(kMemDefault);
        f.x.Reset(kMinMaxCurveConstant, 1.0f);
        f.y.Reset(kMinMaxCurveConstant, 1.0f);
        f.inWorldSpace = true;
        // A world of its own, so that the world simulation and the scale do not carry over into
        // the later blocks, which share the outer one.
        ModuleWorld scaled;
        scaled.ro.moveWithTransform = 1;
        scaled.state.scales[1] = Vector3f(2.0f, 1.0f, 1.0f);
        ParticleSystemParticles ps(kMemDefault);
        FillMotionStore(ps, 4);
        f.Update(scaled.Input(), ps, 0, 4, dt);
        EXPECT_FLOAT_EQ(ps.velocity[0][0], 0.2f);
        EXPECT_FLOAT_EQ(ps.velocity[1][0], 0.1f);
    }
    // Per frame: three steps of the four generators per group, used or not.
    for (uint16_t mode : {kMinMaxCurveConstant, kMinMaxCurveTwoConstants})
    {
        ForceModule f(kMemDefault);
        f.x.Reset(mode, 10.0f);
        f.x.SetMinScalar(0.0f);
        f.randomizePerFrame = true;
        f.ResetSeeds(77);
        // A second generator with the module's seed, used to predict its state: after twelve
        // particles, that is three groups with three draws each, the tenth draw of both must
        // agree.
        XorShiftRandom4 expected;
        expected.Seed(77);
        ParticleSystemParticles ps(kMemDefault);
        FillMotionStore(ps, 12);
        f.Update(world.Input(), ps, 0, 12, dt);
        // Three groups: nine steps, whatever the mode.
        for (int draw = 0; draw < 9; ++draw)
            expected.NextFloat();
        float next[4], got[4];
        Store(next, expected.NextFloat());
        // Drawing here also advances the module's own generator by one step, so the second update
        // further down starts one draw later.
        Store(got, f.random.NextFloat());
        EXPECT_EQ(FloatBits(got[2]), FloatBits(next[2])) << mode;
        if (mode == kMinMaxCurveTwoConstants)
        {
            // The third group's x blend is the seventh draw.
            XorShiftRandom4 again;
            again.Seed(77);
            float draws[9][4];
            for (auto& d : draws)
                Store(d, again.NextFloat());
            // Group 2 holds particles 8 to 11 and begins at draw 2 * 3 = 6, where x comes first;
            // particle 9 is its lane 1. The blend runs from 0 to 10, and the step of 0.1 turns the
            // force into a velocity.
            EXPECT_FLOAT_EQ(ps.velocity[0][9], 0.1f * (10.0f * draws[6][1]));
            // Another frame gives another force.
            const float before = ps.velocity[0][9];
            f.Update(world.Input(), ps, 0, 12, dt);
            // Compares the gain of the second frame with that of the first, since the velocity
            // accumulates and would differ from its old value anyway.
            EXPECT_NE(ps.velocity[0][9] - before, before);
        }
    }
    // Closed form: f A and f A^2 / 2 for age A = 1.5 of a 3 s lifetime.
    {
        ForceModule f(kMemDefault);
        f.z.Reset(kMinMaxCurveConstant, 4.0f);
        ParticleSystemParticles ps(kMemDefault);
        FillMotionStore(ps, 2);
        for (size_t i = 0; i < 2; ++i)
            ps.invStartLifetime[i] = 1.0f / 3.0f;
        f.UpdateProcedural(world.Input(), ps);
        // The numbers are 4 * 1.5 = 6 for the velocity and 4 * 2.25 / 2 = 4.5 for the position.
        EXPECT_NEAR(ps.velocity[2][1], 4.0f * 1.5f, 1e-5f);
        EXPECT_NEAR(ps.position[2][1], 4.0f * 1.5f * 1.5f * 0.5f, 1e-5f);
    }
    // Displacements are f * t^2 / 2, and for t = 2 the factor is 2. A constant 4 gives 0 to 8, the
    // start included; two constants 2 and 4 give 4 to 8, between the two ends.
    struct
    {
        uint16_t mode;
        float scalar, minScalar, lo, hi;
    } const bounds[] = {{kMinMaxCurveConstant, 4, 4, 0, 8}, {kMinMaxCurveTwoConstants, 4, 2, 4, 8}, {kMinMaxCurveConstant, -2, -2, -4, 0}};
    Matrix4x4f identity;
    identity.SetIdentity();
    for (const auto& b : bounds)
    {
        ForceModule f(kMemDefault);
        f.x.Reset(b.mode, b.scalar);
        f.x.SetMinScalar(b.minScalar);
        Vector3f lo, hi;
        f.CalculateProceduralBounds(lo, hi, identity, 2.0f);
        EXPECT_FLOAT_EQ(lo.x, b.lo);
        EXPECT_FLOAT_EQ(hi.x, b.hi);
        EXPECT_EQ(lo.y, 0.0f);
        EXPECT_EQ(hi.z, 0.0f);
    }
}

// Checks the speed limit per axis and by magnitude, its independence from the frame rate, the
// drag, the limit's axes, and the values a load cuts.
TEST(ParticleClampVelocityModule, LimitsDampenAndDrag)
{
    ModuleWorld world;
    // Runs a number of steps on four equal particles and returns the velocity of the last lane.
    // The store is new on each call, so runs do not affect one another, while the module is passed
    // by reference and keeps the settings a block gives it.
    auto run = [&](ClampVelocityModule& c, Vector3f velocity, float dt, int steps, Vector3f animated = Vector3f(0, 0, 0), float size = 1.0f) {
        ParticleSystemParticles ps(kMemDefault);
        FillMotionStore(ps, 4);
        for (size_t i = 0; i < 4; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                ps.velocity[a][i] = (&velocity.x)[a];
                ps.animatedVelocity[a][i] = (&animated.x)[a];
            }
            ps.startSize[0][i] = size;
        }
        const float dts[4] = {dt, dt, dt, dt};
        for (int s = 0; s < steps; ++s)
            c.Update(world.Input(), ps, 0, 4, dts);
        return Vector3f(ps.velocity[0][3], ps.velocity[1][3], ps.velocity[2][3]);
    };
    {
        ClampVelocityModule c(kMemDefault);
        c.separateAxis = true;
        c.dampen = 1.0f;
        for (MinMaxCurve* l : {&c.x, &c.y, &c.z})
            l->Reset(kMinMaxCurveConstant, 2.0f);
        // Full dampening cuts each axis on its own and keeps its sign: -10 becomes -2 and 3
        // becomes 2, while 0 stays 0.
        const Vector3f v = run(c, Vector3f(-10, 0, 3), 0.02f, 1);
        EXPECT_TRUE(v == Vector3f(-2, 0, 2)) << v.x << " " << v.y << " " << v.z;
        // The limit acts on the total: the animated part stays out of it.
        const Vector3f w = run(c, Vector3f(-10, 0, 3), 0.02f, 1, Vector3f(1, 0, 0));
        EXPECT_FLOAT_EQ(w.x, -3.0f);
        // A zero step changes nothing; dampen 0 switches the limit off.
        EXPECT_TRUE(run(c, Vector3f(-10, 0, 3), 0.0f, 1) == Vector3f(-10, 0, 3));
        c.dampen = 0.0f;
        EXPECT_TRUE(run(c, Vector3f(-10, 0, 3), 0.02f, 1) == Vector3f(-10, 0, 3));
    }
    {
        // Two steps at 60 per second remove what one at 30 does.
        ClampVelocityModule c(kMemDefault);
        // Dampen is the share of the excess removed per thirtieth of a second. From speed 5 with
        // limit 1 the excess is 4, and half of it goes, leaving 3. A sixtieth keeps sqrt(0.5) of
        // the excess, about 3.83 after one step, and two such steps keep half, which is 3 again.
        c.dampen = 0.5f;
        c.magnitude.Reset(kMinMaxCurveConstant, 1.0f);
        const Vector3f thirty = run(c, Vector3f(0, 5, 0), 1.0f / 30.0f, 1);
        const Vector3f sixty = run(c, Vector3f(0, 5, 0), 1.0f / 60.0f, 2);
        EXPECT_NEAR(thirty.y, 3.0f, 1e-5f);
        EXPECT_NEAR(sixty.y, thirty.y, 1e-5f);
        EXPECT_NEAR(run(c, Vector3f(0, 5, 0), 1.0f / 60.0f, 1).y, 5.0f - 4.0f * (1.0f - std::sqrt(0.5f)), 1e-5f);
        // At or below the limit: unchanged, bit for bit.
        const Vector3f slow(0.3f, -0.4f, 0.5f);
        EXPECT_TRUE(run(c, slow, 0.02f, 1) == slow);
    }
    {
        ClampVelocityModule c(kMemDefault);
        c.drag.Reset(kMinMaxCurveConstant, 100.0f);
        // Drag stops a particle, never turns it round.
        const Vector3f stopped = run(c, Vector3f(3, 0, 4), 0.1f, 1);
        EXPECT_TRUE(stopped == Vector3f(0, 0, 0)) << stopped.x;
        // Gentle drag with both multipliers: s' = s - dt s^2 D pi (size/2)^2.
        c.drag.Reset(kMinMaxCurveConstant, 0.01f);
        const Vector3f slowed = run(c, Vector3f(3, 0, 4), 0.1f, 1, Vector3f(0, 0, 0), 2.0f);
        // With size 2 the factor (size / 2)^2 is 1 and drops out. The speed goes from 5 to about
        // 4.92, and the direction stays, so x and z shrink in the same ratio. The speed limit
        // plays no part, as the module's dampen is at its default.
        const float expected = 5.0f - 0.1f * 25.0f * 0.01f * kPi;
        EXPECT_NEAR(slowed.x, 3.0f * expected / 5.0f, 1e-5f);
        EXPECT_NEAR(slowed.z, 4.0f * expected / 5.0f, 1e-5f);
        // A drag of minScalar 3 and scalar 0 does nothing.
        c.drag.Reset(kMinMaxCurveTwoConstants, 0.0f);
        c.drag.SetMinScalar(3.0f);
        EXPECT_TRUE(run(c, Vector3f(3, 0, 4), 0.1f, 1) == Vector3f(3, 0, 4));
    }
    {
        // World simulation turned 90 degrees about y, limits in local axes
        // (1, 100, 100): along the local x it is limited, along local z not.
        ClampVelocityModule c(kMemDefault);
        c.separateAxis = true;
        c.dampen = 1.0f;
        c.x.Reset(kMinMaxCurveConstant, 1.0f);
        c.y.Reset(kMinMaxCurveConstant, 100.0f);
        c.z.Reset(kMinMaxCurveConstant, 100.0f);
        world.ro.moveWithTransform = 1;
        // Local x becomes negative world z and local z becomes world x. The velocity (0, 0, -5) is
        // therefore 5 along local x and is cut to 1, while (5, 0, 0) lies along local z, where the
        // limit is 100.
        world.state.localToWorld.SetIdentity();
        world.state.localToWorld.Get(0, 0) = 0.0f;
        world.state.localToWorld.Get(2, 0) = -1.0f;
        world.state.localToWorld.Get(0, 2) = 1.0f;
        world.state.localToWorld.Get(2, 2) = 0.0f;
        Matrix4x4f::Invert3DAffine(world.state.localToWorld, world.state.worldToLocal);
        const Vector3f alongLocalX = run(c, Vector3f(0, 0, -5), 0.02f, 1);
        EXPECT_NEAR(alongLocalX.z, -1.0f, 1e-6f);
        const Vector3f alongLocalZ = run(c, Vector3f(5, 0, 0), 0.02f, 1);
        EXPECT_NEAR(alongLocalZ.x, 5.0f, 1e-6f);
        // The lambda uses this same world, so the local simulation is restored for any run added
        // after this block.
        world.ro.moveWithTransform = 0;
    }
    // Loading clamps; Reset leaves the limits.
    ClampVelocityModule stored(kMemDefault);
    stored.dampen = 1.7f;
    stored.drag.Reset(kMinMaxCurveConstant, -2.0f);
    stored.magnitude.Reset(kMinMaxCurveConstant, 5.0f);
    // The bytes hold 1.7 and -2 as set, because the writer clamps its members only after writing
    // them. The checks below thus show what the reader does with values out of range.
    const std::vector<uint8_t> bytes = WriteStruct(stored);
    ClampVelocityModule loaded(kMemDefault);
    ASSERT_TRUE(StreamRead(loaded, bytes));
    EXPECT_EQ(loaded.dampen, 1.0f);
    EXPECT_EQ(loaded.drag.GetScalar(), 0.0f);
    EXPECT_EQ(loaded.magnitude.GetScalar(), 5.0f);
    // Drag has an upper bound as well as a lower one: 200000 is written as held and comes back as
    // 100000.
    loaded.drag.SetScalar(200000.0f);
    ClampVelocityModule big(kMemDefault);
    ASSERT_TRUE(StreamRead(big, WriteStruct(loaded)));
    EXPECT_EQ(big.drag.GetScalar(), 100000.0f);
    big.Reset();
    EXPECT_EQ(big.magnitude.GetScalar(), 5.0f);
    EXPECT_EQ(big.drag.GetScalar(), 0.0f);
}

TEST(ParticleClampVelocityModule, ABadLaneLeavesItsBlockAlone)
{
    ModuleWorld world;
    ClampVelocityModule c(kMemDefault);
    c.dampen = 0.5f;
    c.magnitude.Reset(kMinMaxCurveConstant, 1.0f);
    c.drag.Reset(kMinMaxCurveConstant, 0.5f);
    ParticleSystemParticles bad(kMemDefault), good(kMemDefault);
    FillRandomMotionStore(bad, 8, 9);
    FillRandomMotionStore(good, 8, 9);
    // Particle 6 shares its block with 4, 5 and 7. Both the limit and the drag work with the
    // speed, which becomes NaN here, and the neighbours must still match the store without it.
    bad.velocity[0][6] = std::nanf("");
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    c.Update(world.Input(), bad, 0, 8, dt);
    c.Update(world.Input(), good, 0, 8, dt);
    for (size_t i : {4u, 5u, 7u})
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(FloatBits(bad.velocity[a][i]), FloatBits(good.velocity[a][i])) << i;
}

TEST(ParticleInheritVelocityModule, Modes)
{
    ModuleWorld world;
    world.state.emitterVelocity = Vector3f(2.0f, 0.0f, -1.0f);
    // The emitter moves at 2 along x now, and at 6 when the particles are born. The ramp is 0.5 at
    // half life, so current mode gives 2 * 0.5 = 1 and initial mode 6 * 0.5 = 3. The different
    // speeds tell which velocity was used.
    struct
    {
        const char* what;
        int mode;
        bool worldSimulation;
        uint16_t curveMode;
        float value;
        float expectedX;  // animated velocity x of a particle at half its life
    } const cases[] = {
        {"local simulation: nothing", InheritVelocityModule::kCurrent, false, kMinMaxCurveConstant, 1, 0},
        {"current, constant 1", InheritVelocityModule::kCurrent, true, kMinMaxCurveConstant, 1, 2},
        {"current, constant 0", InheritVelocityModule::kCurrent, true, kMinMaxCurveConstant, 0, 0},
        {"current, ramp curve at half life", InheritVelocityModule::kCurrent, true, kMinMaxCurveCurve, 1, 1},
        {"initial, constant: done at birth", InheritVelocityModule::kInitial, true, kMinMaxCurveConstant, 1, 0},
        {"initial, ramp of the stored velocity", InheritVelocityModule::kInitial, true, kMinMaxCurveCurve, 1, 3},
    };
    for (const auto& c : cases)
    {
        InheritVelocityModule m(kMemDefault);
        m.enabled = true;
        m.m_Mode = c.mode;
        m.m_Curve.Reset(c.curveMode, c.value);
        world.ro.moveWithTransform = c.worldSimulation ? 1 : 0;
        ParticleSystemParticles ps(kMemDefault);
        FillMotionStore(ps, 4);
        // Only settings that need the birth velocity later keep it per particle. The stream has to
        // be enabled before ApplyAtBirth, which writes the 6 into it. Initial mode with a constant
        // skips this block, so its velocity stays 0 in the checks below.
        if (m.StoresEmitterVelocity())
        {
            ps.EnableEmitterVelocity();
            m.ApplyAtBirth(ps, 0, 4, Vector3f(6.0f, 0.0f, 0.0f));
            EXPECT_EQ(ps.emitterVelocity[0][1], 6.0f) << c.what;
        }
        m.Update(world.Input(), ps, 0, 4);
        EXPECT_NEAR(ps.animatedVelocity[0][2], c.expectedX, 1e-5f) << c.what;
        EXPECT_EQ(ps.velocity[0][2], 0.0f) << c.what;
    }
    // Initial mode with two constants 0 and 1: a share of its own, once, at
    // birth, into the velocity.
    InheritVelocityModule m(kMemDefault);
    m.enabled = true;
    m.m_Curve.Reset(kMinMaxCurveTwoConstants, 1.0f);
    m.m_Curve.SetMinScalar(0.0f);
    ParticleSystemParticles ps(kMemDefault);
    FillMotionStore(ps, 4);
    m.ApplyAtBirth(ps, 0, 4, Vector3f(4.0f, 0.0f, 0.0f));
    // The share is 0 + r * (1 - 0) = r, so the velocity is 4r. The emitter velocity stream is not
    // enabled here: two constants do not change with age, and the birth step settles them for
    // good.
    EXPECT_FLOAT_EQ(ps.velocity[0][1], 4.0f * ParticleRandom01(ps.randomSeed[1], ParticleStream::kInheritVelocity));
    EXPECT_NE(ps.velocity[0][1], ps.velocity[0][2]);
    // Stored modes come back into 0..1.
    for (int stored : {2, -1})
    {
        InheritVelocityModule s(kMemDefault);
        s.m_Mode = stored;
        InheritVelocityModule loaded(kMemDefault);
        ASSERT_TRUE(StreamRead(loaded, WriteStruct(s)));
        // Clamped to the nearest valid mode: 2 becomes 1 and -1 becomes 0.
        EXPECT_EQ(loaded.m_Mode, stored > 1 ? 1 : 0);
    }
}

TEST(ParticleSizeModules, OverLifetimeAndBySpeed)
{
    ParticleSystemParticles ps(kMemDefault);
    FillMotionStore(ps, 8);
    ps.EnableSize();
    // 100.00001 is just past the end of life. The curve has to give its end value there, so the
    // expected size uses the smaller of the age and 1.
    const float ages[8] = {0.0f, 25.0f, 50.0f, 100.0f, 100.00001f, 10.0f, 75.0f, 60.0f};
    for (size_t i = 0; i < 8; ++i)
    {
        ps.agePercent[i] = ages[i];
        ps.startSize[0][i] = 2.0f;
    }
    SizeModule size(kMemDefault);
    size.Update(ps, 0, 8);
    // The default ramp: 0 at birth, the start size at the end; a zero start
    // lifetime's particle sits at the core's cap.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(ps.size[0][i], 2.0f * std::min(ages[i] * 0.01f, 1.0f), 2e-5f) << i;
    // By speed over the default range (0, 1): at rest 0, at speed 1 or more
    // the full start size, a NaN speed at t = 0.
    SizeBySpeedModule bySpeed(kMemDefault);
    // Speeds are written to y alone, so the length is the absolute value: -0.6 counts as 0.6 and
    // gives a size of 1.2. The 3 lies beyond the range and is held at its end.
    const float speeds[8] = {0.0f, 0.5f, 1.0f, 3.0f, std::nanf(""), 0.25f, 0.75f, -0.6f};
    for (size_t i = 0; i < 8; ++i)
        ps.velocity[1][i] = speeds[i];
    // The last argument tells whether the size stream already holds this frame's size. With false
    // the result starts from the start size, so the values written by the size module above are
    // replaced.
    bySpeed.Update(ps, 0, 8, false);
    const float expected[8] = {0.0f, 1.0f, 2.0f, 2.0f, 0.0f, 0.5f, 1.5f, 1.2f};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(ps.size[0][i], expected[i], 1e-5f) << i;
    // Both: start size x factor 1 x factor 2.
    size.Update(ps, 0, 8);
    // With true the factor multiplies what the size module has just written, so the order of the
    // two calls matters. Particle 6 is at 75 % of its life with speed 0.75: 2 * 0.75 * 0.75 =
    // 1.125.
    bySpeed.Update(ps, 0, 8, true);
    EXPECT_NEAR(ps.size[0][6], 2.0f * 0.75f * 0.75f, 1e-5f);
    // Separate axes, two constants: each axis its own constants, one r.
    ParticleSystemParticles three(kMemDefault);
    FillMotionStore(three, 4);
    three.Enable3DSize();
    three.EnableSize();
    SizeModule separate(kMemDefault);
    separate.separateAxes = true;
    MinMaxCurve* curves[3] = {&separate.curve, &separate.y, &separate.z};
    for (int a = 0; a < 3; ++a)
    {
        curves[a]->Reset(kMinMaxCurveTwoConstants, 2.0f * (a + 1));
        curves[a]->SetMinScalar(0.5f);
    }
    separate.Update(three, 0, 4);
    // One random value serves all three axes, so a particle keeps its proportions between the
    // ranges. For r = 0.5 the sizes would be 1.25, 2.25 and 3.25.
    const float r = ParticleRandom01(three.randomSeed[0], 2368504881u);
    for (int a = 0; a < 3; ++a)
        EXPECT_FLOAT_EQ(three.size[a][0], 0.5f + r * (2.0f * (a + 1) - 0.5f));
    // One particle: a zero start lifetime evaluates at t = 0.
    ParticleScriptRecord record{};
    // A lifetime of 0 offers no age to divide by. The default ramp is 0 at t = 0, so the size of 3
    // passed in becomes 0.
    record.startLifetime = 0.0f;
    float sizes[3] = {3.0f, 3.0f, 3.0f};
    size.UpdateParticle(record, true, sizes);
    EXPECT_EQ(sizes[0], 0.0f);
    // Ranges are stored as 0 or more.
    SizeBySpeedModule stored(kMemDefault);
    stored.range.x = -4.0f;
    SizeBySpeedModule loaded(kMemDefault);
    ASSERT_TRUE(StreamRead(loaded, WriteStruct(stored)));
    EXPECT_EQ(loaded.range.x, 0.0f);
    EXPECT_EQ(loaded.range.y, 1.0f);
}

// A particle turns forwards when its draw is greater than the threshold and backwards otherwise,
// so an equal draw turns backwards. The test checks this for the four-lane and one-lane forms of
// both rotation modules.
TEST(ParticleRotationModules, ATurnsDirectionFollowsItsDrawAgainstTheThresholdAtEveryBoundary)
{
    // The direction's stream, as the start rotation draws it.
    constexpr uint32_t kDirection = 4281053604u;
    ParticleSystemParticles ps(kMemDefault);
    FillMotionStore(ps, 8);
    ps.EnableAngularVelocity();
    RotationModule rotation(kMemDefault);
    rotation.curve.Reset(kMinMaxCurveConstant, 2.0f);
    // A random curve value, always positive: its sign is the direction's.
    RotationBySpeedModule bySpeed(kMemDefault);
    bySpeed.curve.Reset(kMinMaxCurveTwoConstants, 1.5f);
    bySpeed.curve.SetMinScalar(0.5f);
    // A comparison with NaN is false, so a NaN threshold turns all particles backwards. -0.5 lies
    // below the draws and turns them all forwards.
    std::vector<float> thresholds = {std::numeric_limits<float>::quiet_NaN(), -0.5f, 0.0f, 1.0f};
    // Each particle's own draw, and one step either side of it.
    for (size_t i = 0; i < 8; ++i)
    {
        const float d = ParticleRandom01(ps.randomSeed[i], kDirection);
        // The draw itself must give backwards, the next float below it forwards, and the next one
        // above it backwards. A kernel that used >= would fail on the first of the three.
        thresholds.insert(thresholds.end(), {d, std::nextafter(d, -1.0f), std::nextafter(d, 2.0f)});
    }
    for (float threshold : thresholds)
        for (bool oneLane : {false, true})
        {
            // The modules add to the angular velocity, so it is cleared for each run; otherwise
            // the exact comparison with 2 or -2 would hold for the first run only.
            for (size_t i = 0; i < 8; ++i)
                ps.angularVelocity[2][i] = 0.0f;
            oneLane ? rotation.Update1(ps, threshold, 0, 8) : rotation.Update(ps, threshold, 0, 8);
            for (size_t i = 0; i < 8; ++i)
            {
                const float sign = ParticleRandom01(ps.randomSeed[i], kDirection) > threshold ? 1.0f : -1.0f;
                ASSERT_EQ(ps.angularVelocity[2][i], 2.0f * sign) << threshold << " " << i << " " << oneLane;
            }
            // The second module adds to what the first left, so its own contribution is the
            // difference. Its size is random between 0.5 and 1.5, which leaves only the sign to
            // compare.
            std::vector<float> before(ps.angularVelocity[2].begin(), ps.angularVelocity[2].begin() + 8);
            oneLane ? bySpeed.Update1(ps, threshold, 0, 8) : bySpeed.Update(ps, threshold, 0, 8);
            for (size_t i = 0; i < 8; ++i)
            {
                const float sign = ParticleRandom01(ps.randomSeed[i], kDirection) > threshold ? 1.0f : -1.0f;
                ASSERT_EQ(std::signbit(ps.angularVelocity[2][i] - before[i]), sign < 0.0f) << threshold << " " << i;
            }
        }
}

// Checks the angular velocity of both modules, its integration into the rotation, the closed form,
// and a store without the stream.
TEST(ParticleRotationModules, AngularVelocityAndItsIntegral)
{
    ParticleSystemParticles ps(kMemDefault);
    FillMotionStore(ps, 4);
    ps.EnableAngularVelocity();
    // Default: pi/4 rad/s about z; two seconds of steps turn by pi/2.
    RotationModule rotation(kMemDefault);
    // A hundred steps of 0.02 s make the two seconds. The angular velocity is cleared before each
    // update, as it would be per frame; without that the module's additions would pile up and the
    // turn would grow with the square of the steps.
    for (int step = 0; step < 100; ++step)
    {
        for (size_t i = 0; i < 4; ++i)
            ps.angularVelocity[2][i] = 0.0f;
        rotation.Update(ps, 0.0f, 0, 4);
        IntegrateChunk4(ps, 0, 4, 0.02f, 1e30f);
    }
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(ps.rotation[2][i], kPi / 2.0f, 1e-4f) << i;
    // randomizeRotationDirection 1: every particle turns backwards.
    for (size_t i = 0; i < 4; ++i)
        ps.angularVelocity[2][i] = 0.0f;
    rotation.Update(ps, 1.0f, 0, 4);
    EXPECT_FLOAT_EQ(ps.angularVelocity[2][0], -0.7853982f);
    // Both modules: the sum, with one sign per particle; by speed with a
    // constant curve whatever the speed.
    RotationBySpeedModule bySpeed(kMemDefault);
    bySpeed.curve.Reset(kMinMaxCurveConstant, 1.0f);
    // Not cleared beforehand, so the result is the sum -(0.7853982 + 1). Both modules must draw
    // the same direction for a particle, or one part would cancel some of the other.
    bySpeed.Update(ps, 1.0f, 0, 4);
    EXPECT_FLOAT_EQ(ps.angularVelocity[2][0], -1.7853982f);
    // By speed with a curve: at rest the curve at t = 0.
    SetBumpCurve(bySpeed.curve, 3.0f);
    for (size_t i = 0; i < 4; ++i)
        ps.angularVelocity[2][i] = 0.0f;
    bySpeed.Update(ps, 0.0f, 0, 4);
    EXPECT_NEAR(ps.angularVelocity[2][1], 0.0f, 1e-6f);
    // The closed form: half of a 4 s life at 2 rad/s adds 4 rad.
    RotationModule constant(kMemDefault);
    constant.curve.Reset(kMinMaxCurveConstant, 2.0f);
    ParticleSystemParticles born(kMemDefault);
    FillMotionStore(born, 3);
    for (size_t i = 0; i < 3; ++i)
        born.invStartLifetime[i] = 0.25f;
    // Works from the age, 2 s here, and writes the rotation directly. The store has no angular
    // velocity stream, and the closed form does not need one.
    constant.IntegrateAge(born, 0.0f);
    EXPECT_NEAR(born.rotation[2][2], 4.0f, 1e-5f);
    // Without the angular velocity stream nothing happens.
    ParticleSystemParticles still(kMemDefault);
    FillMotionStore(still, 4);
    rotation.Update(still, 0.0f, 0, 4);
    // The update must not enable the stream on its own account: that choice belongs to the owner
    // of the store.
    EXPECT_FALSE(still.usesAngularVelocity);
}

// The counterpart of the velocity twin test for the other motion modules. For each of the five
// curve kinds the four-lane and one-lane forms run on equal stores over particles 1 to 20, a range
// with an odd start.
TEST(ParticleMotionModules, EveryChunkKernelEqualsItsOneLaneTwin)
{
    const uint32_t seed = particletest::KernelTestSeed();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    ModuleWorld world;
    world.ro.moveWithTransform = 1;
    world.state.localToWorld.SetTRS(Vector3f(1.0f, 0.0f, 3.0f), Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f), Vector3f(2.0f, 1.0f, 0.5f));
    Matrix4x4f::Invert3DAffine(world.state.localToWorld, world.state.worldToLocal);
    world.state.emitterVelocity = Vector3f(1.0f, -2.0f, 0.5f);
    const float dt[4] = {0.02f, 0.0f, 0.3f, 0.05f};
    for (int kind = 0; kind < 5; ++kind)
    {
        const uint32_t s = seed + static_cast<uint32_t>(kind);
        const std::string k = " kind " + std::to_string(kind);
        for (bool perFrame : {false, true})
        {
            // Two modules with the same seed: the generators step alike.
            ForceModule four(kMemDefault), one(kMemDefault);
            for (ForceModule* f : {&four, &one})
            {
                // The axes share a kind but not a scale, so a mix-up between axes changes the
                // result.
                SetCurveOfKind(f->x, kind, 2.0f);
                SetCurveOfKind(f->y, kind, -3.0f);
                SetCurveOfKind(f->z, kind, 1.0f);
                f->randomizePerFrame = perFrame;
                f->ResetSeeds(seed);
                f->inWorldSpace = kind % 2 == 0;
            }
            // Each form uses its own module, since an update with per-frame randomness advances
            // the generator; with a shared module the second run would see other random numbers.
            ExpectTwinsEqual(
                21, s, [&](ParticleSystemParticles& ps, bool oneLane) { oneLane ? one.Update1(world.Input(), ps, 1, 21, dt) : four.Update(world.Input(), ps, 1, 21, dt); },
                ("force" + k).c_str());
        }
        for (bool separate : {false, true})
        {
            ClampVelocityModule c(kMemDefault);
            c.separateAxis = separate;
            c.inWorldSpace = true;
            c.dampen = 0.4f;
            SetCurveOfKind(c.x, kind, 1.0f);
            SetCurveOfKind(c.y, kind, 2.0f);
            SetCurveOfKind(c.z, kind, 0.5f);
            SetCurveOfKind(c.magnitude, kind, 2.0f);
            SetCurveOfKind(c.drag, kind, 0.3f);
            ExpectTwinsEqual(
                21, s, [&](ParticleSystemParticles& ps, bool oneLane) { oneLane ? c.Update1(world.Input(), ps, 1, 21, dt) : c.Update(world.Input(), ps, 1, 21, dt); },
                ("limit velocity" + k).c_str());
        }
        for (int mode : {0, 1})
        {
            InheritVelocityModule m(kMemDefault);
            m.enabled = true;
            m.m_Mode = mode;
            SetCurveOfKind(m.m_Curve, kind, 1.5f);
            ExpectTwinsEqual(
                21, s,
                [&](ParticleSystemParticles& ps, bool oneLane) {
                    // ExpectTwinsEqual does not enable this stream, so the step does it for each
                    // store and fills x with values that differ per particle. That way a kernel
                    // reading the wrong lane is noticed.
                    ps.EnableEmitterVelocity();
                    for (size_t i = 0; i < 21; ++i)
                        ps.emitterVelocity[0][i] = static_cast<float>(i);
                    oneLane ? m.Update1(world.Input(), ps, 1, 21) : m.Update(world.Input(), ps, 1, 21);
                },
                ("inherit velocity" + k).c_str());
        }
        SizeModule size(kMemDefault);
        SizeBySpeedModule sizeBySpeed(kMemDefault);
        RotationModule rotation(kMemDefault);
        RotationBySpeedModule rotationBySpeed(kMemDefault);
        SetCurveOfKind(size.curve, kind, 2.0f);
        SetCurveOfKind(sizeBySpeed.curve, kind, 1.5f);
        SetCurveOfKind(rotation.curve, kind, 3.0f);
        SetCurveOfKind(rotationBySpeed.curve, kind, -2.0f);
        // The random velocities reach speeds of more than 8, so with ranges ending at 6 and 4 both
        // the inside of the range and the clamped ends are reached.
        sizeBySpeed.range.x = 1.0f;
        sizeBySpeed.range.y = 6.0f;
        rotationBySpeed.range.y = 4.0f;
        ExpectTwinsEqual(
            21, s,
            [&](ParticleSystemParticles& ps, bool oneLane) {
                // Each branch runs the same chain: size, then size by speed multiplied onto it,
                // then the two rotation modules adding up, and the integration last, as it uses
                // the angular velocity. A threshold of 0.5 gives both directions of turn.
                if (oneLane)
                {
                    size.Update1(ps, 1, 21);
                    sizeBySpeed.Update1(ps, 1, 21, true);
                    rotation.Update1(ps, 0.5f, 1, 21);
                    rotationBySpeed.Update1(ps, 0.5f, 1, 21);
                    IntegrateChunk1(ps, 1, 21, 0.02f, 100.00001f);
                }
                else
                {
                    size.Update(ps, 1, 21);
                    sizeBySpeed.Update(ps, 1, 21, true);
                    rotation.Update(ps, 0.5f, 1, 21);
                    rotationBySpeed.Update(ps, 0.5f, 1, 21);
                    IntegrateChunk4(ps, 1, 21, 0.02f, 100.00001f);
                }
            },
            ("size, rotation and integration" + k).c_str());
    }
}

// Checks the settings after Reset, a write and read of the velocity module, a read by name with a
// field absent, and the fit of the module forms inside the whole block.
TEST(ParticleMotionModules, ResetsAndSerializedForms)
{
    ParticleSystemModules modules(kMemDefault);
    modules.Reset();
    EXPECT_FALSE(modules.m_VelocityModule.enabled);
    EXPECT_EQ(modules.m_VelocityModule.speedModifier.GetScalar(), 1.0f);
    EXPECT_EQ(modules.m_RotationModule.curve.GetScalar(), 0.7853982f);
    EXPECT_EQ(modules.m_SizeModule.curve.GetState(), kMinMaxCurveCurve);
    EXPECT_TRUE(modules.m_SizeModule.curve.IsOptimized());
    EXPECT_EQ(modules.m_ClampVelocityModule.magnitude.GetScalar(), 1.0f);
    EXPECT_TRUE(modules.m_ClampVelocityModule.multiplyDragByParticleSize);
    // Written and read back: the same settings, the optimised flags derived
    // again from the curves.
    VelocityModule v(kMemDefault);
    v.enabled = true;
    SetBumpCurve(v.x, 2.0f);
    // The linear curves have different modes here, which is fine for storing; the rule of one mode
    // is checked by the update, and this test never runs one.
    v.y.Reset(kMinMaxCurveTwoCurves, 1.0f);
    v.radial.Reset(kMinMaxCurveTwoConstants, 3.0f);
    v.inWorldSpace = true;
    const std::vector<uint8_t> bytes = WriteStruct(v);
    VelocityModule read(kMemDefault);
    size_t end = 0;
    ASSERT_TRUE(StreamRead(read, bytes, &end));
    // The reader must consume exactly what the writer produced. A field read with the wrong size
    // or order could still give plausible values, but it would end elsewhere.
    EXPECT_EQ(end, bytes.size());
    EXPECT_TRUE(read.enabled && read.inWorldSpace);
    EXPECT_TRUE(read.x.IsOptimized());
    EXPECT_EQ(read.y.GetState(), kMinMaxCurveTwoCurves);
    EXPECT_EQ(read.radial.GetScalar(), 3.0f);
    // Stored without "inWorldSpace", read by name: kept as it was.
    VelocityWithoutFlag stored;
    TypeTree tree;
    GenerateStructTree(stored, tree, "VelocityModule");
    VelocityModule safe(kMemDefault);
    // Fields are matched by name through the tree, so enabled is taken from the data and
    // inWorldSpace keeps the value the new module had.
    ASSERT_TRUE(SafeReadStruct(safe, tree, WriteStruct(stored), "VelocityModule"));
    EXPECT_TRUE(safe.enabled);
    EXPECT_FALSE(safe.inWorldSpace);
    // Every motion module's form ends where the module block's next begins.
    for (int index : {kParticleModuleSizeModule, kParticleModuleRotationModule, kParticleModuleForceModule, kParticleModuleInheritVelocityModule,
                      kParticleModuleSizeBySpeedModule, kParticleModuleRotationBySpeedModule, kParticleModuleClampVelocityModule})
    {
        ParticleSystemModules a(kMemDefault), b(kMemDefault);
        // One flag is set at a time. If a module ahead of it were read with a length other than
        // the one written, this flag would be looked for at the wrong byte.
        a.Get(index).enabled = true;
        ASSERT_TRUE(StreamRead(b, WriteStruct(a)));
        EXPECT_TRUE(b.Get(index).enabled) << kParticleModuleNames[index];
    }
}

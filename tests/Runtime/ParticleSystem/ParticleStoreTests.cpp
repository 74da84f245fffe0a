/*
 * Exercises the particle store, which keeps each attribute in arrays of its own and holds optional
 * streams only once they are enabled. The tests follow those streams through enabling, resizing,
 * copying and killing, and check that a stream which is switched off keeps its memory but no
 * longer follows the particle count. Script records, trail rings and the bitset behind the flag
 * streams are checked for the values they give new, missing or reused elements. FillStore sets up
 * the particles that the store tests start from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// n particles with position x = index and start size x = index + 1.
void FillStore(ParticleSystemParticles& p, size_t n)
{
    // Reserving more than is used lets the tests tell capacity from size: streams enabled later
    // must come up with capacity 32 and size n.
    p.Reserve(32);
    p.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            p.position[a][i] = float(i) + a * 0.1f;
            p.velocity[a][i] = 0.0f;
            p.animatedVelocity[a][i] = 0.0f;
        }
        // Only z rotation and x size are written, as the store starts without 3D rotation and 3D
        // size.
        p.rotation[2][i] = 0.5f;
        p.startSize[0][i] = float(i + 1);
        p.color[i] = ColorRGBA32(uint8_t(i), 0, 0, 255);
        p.randomSeed[i] = uint32_t(1000 + i);
        p.agePercent[i] = 10.0f * float(i);
        // An inverse of 0.5 is a start lifetime of 2 seconds.
        p.invStartLifetime[i] = 0.5f;
    }
}
}

TEST(ParticleSystemParticles, OptionalStreamsStartWithTheirValues)
{
    ParticleSystemParticles p(kMemDefault);
    FillStore(p, 5);
    // The y and z sizes are seeded from x, so switching to 3D size does not change how a particle
    // looks.
    p.Enable3DSize();
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(p.startSize[1][i], float(i + 1));
        EXPECT_EQ(p.startSize[2][i], float(i + 1));
    }
    ParticleScriptRecord record;
    p.CopyToScriptRecords(&record, 1, 2);
    // With no axis stream the record reports z, while a newly enabled stream is filled with y, so
    // enabling it changes what scripts read.
    EXPECT_EQ(record.axisOfRotation, Vector3f(0, 0, 1));
    p.EnableAxisOfRotation();
    p.EnableSpeedModifier();
    p.EnableCustomData(1);
    EXPECT_EQ(p.axisOfRotation[1].size(), 5u);
    EXPECT_EQ(p.axisOfRotation[1].capacity(), 32u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(Vector3f(p.axisOfRotation[0][i], p.axisOfRotation[1][i], p.axisOfRotation[2][i]), Vector3f(0, 1, 0));
        EXPECT_EQ(p.speedModifier[i], 1.0f);
        EXPECT_EQ(p.customData[1][3][i], 0.0f);
    }
    p.CopyToScriptRecords(&record, 1, 2);
    EXPECT_EQ(record.axisOfRotation, Vector3f(0, 1, 0));
    EXPECT_EQ(record.flags, 1u);

    // Three-dimensional rotation keeps the angular velocity about z.
    p.EnableAngularVelocity();
    p.angularVelocity[2][3] = 7.0f;
    p.Enable3DRotation();
    EXPECT_EQ(p.angularVelocity[2][3], 7.0f);
    EXPECT_EQ(p.angularVelocity[0].size(), 5u);

    // Lowering the count from 2 to 1 leaves the second array allocated at its old size, and the
    // Resize to 8 below grows the first one only.
    p.SetEmitAccumulatorCount(2);
    p.SetEmitAccumulatorCount(1);
    EXPECT_EQ(p.emitAccumulatorCount, 1);
    EXPECT_EQ(p.emitAccumulator[1].size(), 5u);
    p.Resize(8);
    EXPECT_EQ(p.emitAccumulator[0].size(), 8u);
    EXPECT_EQ(p.emitAccumulator[1].size(), 5u);  // kept, no longer reported
    EXPECT_EQ(p.customData[1][0][7], 0.0f);
    EXPECT_EQ(p.axisOfRotation[2].size(), 8u);
}

TEST(ParticleSystemParticles, KillMovesTheLastParticleIn)
{
    ParticleSystemParticles p(kMemDefault);
    FillStore(p, 6);
    p.EnableLightFlags();
    p.SetUsesInsideTrigger(true);
    p.hasLight.Set(5, true);
    p.insideTrigger.Set(5, true);
    size_t count = 6;
    // Particle 5 is copied into slot 1 and the caller's count drops from 6 to 5. The store itself
    // is brought to the new count by the Resize further down.
    p.KillParticle(nullptr, 1, count);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(p.position[0][1], 5.0f);
    EXPECT_EQ(p.randomSeed[1], 1005u);
    EXPECT_TRUE(p.hasLight.Test(1));
    EXPECT_TRUE(p.insideTrigger.Test(1));
    // The last particle is copied onto itself.
    p.KillParticle(nullptr, 4, count);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(p.position[0][4], 4.0f);
    p.Resize(count);
    EXPECT_EQ(p.GetParticleCount(), 4u);

    p.SetCollisionMessages(1);
    p.collisionEvents.push_back(ParticleCollisionEvent{});
    // Setting the same value again keeps the recorded events; changing it to 2 clears them.
    p.SetCollisionMessages(1);
    EXPECT_EQ(p.collisionEvents.size(), 1u);
    p.SetCollisionMessages(2);
    EXPECT_TRUE(p.collisionEvents.empty());
    p.SetUsesInsideTrigger(false);
    EXPECT_EQ(p.insideTrigger.WordCount(), 0u);
}

TEST(ParticleSystemParticles, ScriptRecordsRoundTripAndLifetimes)
{
    ParticleSystemParticles p(kMemDefault);
    FillStore(p, 4);
    p.agePercent[1] = 25.0f;
    ParticleScriptRecord records[4];
    records[1].angularVelocity = Vector3f(9, 9, 9);
    p.CopyToScriptRecords(records, 4, 0);
    // The inverse 0.5 gives 2 seconds, and an age of 25 percent leaves 1.5 of them.
    EXPECT_EQ(records[1].startLifetime, 2.0f);
    EXPECT_EQ(records[1].remainingLifetime, 1.5f);
    EXPECT_EQ(records[1].startSize, Vector3f(2, 2, 2));
    EXPECT_EQ(records[1].rotation, Vector3f(0, 0, 0.5f));
    EXPECT_EQ(records[1].angularVelocity, Vector3f(9, 9, 9));  // no stream: left as given
    // Red is the lowest byte and alpha the highest in the packed colour.
    EXPECT_EQ(records[3].color, 3u | 0xff000000u);

    // Remaining time is held at zero from below, so -1 of 2 seconds gives the same age as 0, the
    // next float above 100, and not 150. 0.5 of 2 seconds gives 75. Zero and infinite lifetimes
    // must give age 0 and an inverse of infinity or zero, without a NaN.
    const struct
    {
        float remaining, start, age, inverse;
    } cases[] = {
        {-1.0f, 2.0f, 100.00001f, 0.5f},
        {0.0f, 2.0f, 100.00001f, 0.5f},
        {0.5f, 2.0f, 75.0f, 0.5f},
        {3.0f, 0.0f, 0.0f, std::numeric_limits<float>::infinity()},
        {3.0f, std::numeric_limits<float>::infinity(), 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        records[0].remainingLifetime = c.remaining;
        records[0].startLifetime = c.start;
        p.CopyFromScriptRecords(records, 1, 0);
        EXPECT_EQ(p.agePercent[0], c.age) << c.remaining << " " << c.start;
        EXPECT_EQ(p.invStartLifetime[0], c.inverse);
    }
    records[2].position = Vector3f(-1, -2, -3);
    records[2].randomSeed = 77;
    // The last argument is the first particle to write, not an offset into the records, so the
    // record pointer is advanced separately.
    p.CopyFromScriptRecords(records + 2, 1, 2);
    EXPECT_EQ(p.position[1][2], -2.0f);
    EXPECT_EQ(p.randomSeed[2], 77u);
}

TEST(ParticleSystemParticles, TrailRingsKeepTheirOrder)
{
    ParticleSystemParticles p(kMemDefault);
    FillStore(p, 3);
    p.EnableTrailHistory();
    ParticleTrailHistory& h = p.trailHistory;
    ASSERT_EQ(h.entriesPerParticle, 4u);
    for (size_t i = 0; i < 3; ++i)
    {
        // The head of an empty ring stands on the last entry, so that the first append moves it to
        // entry 0.
        EXPECT_EQ(h.head[i], 3u);
        EXPECT_EQ(h.count[i], 0u);
    }
    // Particle 1's ring wraps: six appends, the two oldest dropped.
    for (int k = 0; k < 6; ++k)
    {
        // A full ring must give up its oldest entry before an append. Values 4 and 5 land in
        // entries 0 and 1, so the ring holds 2, 3, 4, 5 starting at entry 2.
        if (h.count[1] == 4)
            h.DropOldest(1);
        h.Append(1, ParticleTrailEntry{float(k), 0, 0, float(k)});
    }
    h.Append(2, ParticleTrailEntry{42, 0, 0, 0});
    // Changing the ring length rewrites a wrapped ring from entry 0, oldest first; otherwise the
    // old wrap point would fall in the middle of the longer ring.
    p.ResizeTrailHistory(p.GetCapacity(), 8);
    ASSERT_EQ(h.entriesPerParticle, 8u);
    ASSERT_EQ(h.count[1], 4u);
    EXPECT_EQ(h.start[1], 0u);
    EXPECT_EQ(h.head[1], 3u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(h.Ring(1)[k].x, float(k + 2)) << k;
    EXPECT_EQ(h.Ring(2)[0].x, 42.0f);
    EXPECT_EQ(h.head[0], 7u);

    // New particles get empty rings; the old ones keep theirs.
    p.Resize(5);
    EXPECT_EQ(h.count[1], 4u);
    EXPECT_EQ(h.count[4], 0u);
    EXPECT_EQ(h.head[4], 7u);
    // Copying a particle copies its ring.
    p.CopyParticle(0, 1);
    EXPECT_EQ(h.count[0], 4u);
    EXPECT_EQ(h.Ring(0)[3].x, 5.0f);
    // Growing past the capacity keeps the rings.
    p.Reserve(64);
    p.Resize(40);
    EXPECT_EQ(h.particleCapacity, 64u);
    EXPECT_EQ(h.Ring(1)[0].x, 2.0f);
    EXPECT_EQ(h.count[39], 0u);
}

TEST(ParticleSystemParticles, StreamRequestsSwitchOnInOrderAndClearOnlyTheirFlags)
{
    ParticleSystemParticles p(kMemDefault);
    FillStore(p, 6);
    ParticleStreamRequests r;
    r.rotation3D = r.angularVelocity = r.size3D = r.size = r.trailHistory = true;
    r.customData[0] = true;
    p.EnsureStreams(r, false, false);
    // Rotation first, so the angular velocity gets all three axes; 3D size
    // first, so the current size gets y and z.
    EXPECT_EQ(p.angularVelocity[0].size(), 6u);
    EXPECT_EQ(p.size[2].size(), 6u);
    // The z size comes from the x size of particle 5, which is 6.
    EXPECT_EQ(p.startSize[2][5], 6.0f);
    EXPECT_TRUE(p.usesTrailHistory);
    EXPECT_TRUE(p.usesCustomData[0]);
    EXPECT_FALSE(p.usesCustomData[1]);

    // A present stream is left alone.
    p.angularVelocity[2][0] = 3.0f;
    p.EnsureStreams(r, false, false);
    EXPECT_EQ(p.angularVelocity[2][0], 3.0f);

    // Without the requests the two 3D flags and the trail flag go, unless the
    // runtime state keeps 3D size; the streams stay allocated.
    ParticleStreamRequests none;
    p.EnsureStreams(none, false, true);
    EXPECT_FALSE(p.uses3DRotation);
    EXPECT_TRUE(p.uses3DSize);
    EXPECT_FALSE(p.usesTrailHistory);
    EXPECT_TRUE(p.usesAngularVelocity);
    EXPECT_EQ(p.rotation[0].size(), 6u);
    p.Resize(7);
    EXPECT_EQ(p.rotation[0].size(), 6u);  // no longer present: not resized
    EXPECT_EQ(p.rotation[2].size(), 7u);
}

TEST(DynamicBitset, GrowingAgainStartsNewBitsClear)
{
    DynamicBitset bits(kMemDefault);
    bits.Resize(64);
    for (size_t i = 0; i < 64; ++i)
        bits.Set(i, true);
    // Bits 40 to 63 were set and share the second word, which stays in use. Growing to 100 has to
    // clear them, or they would come back as set.
    bits.Resize(40);
    EXPECT_EQ(bits.WordCount(), 2u);
    bits.Resize(100);
    EXPECT_EQ(bits.WordCount(), 4u);
    for (size_t i = 0; i < 100; ++i)
        EXPECT_EQ(bits.Test(i), i < 40) << i;
}

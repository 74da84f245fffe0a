/*
 * Checks the store of built-in shader values and the per-frame statistics, mostly by writing
 * fields directly and reading back what a reset or copy leaves. Timing runs on a fake clock that
 * returns a shared variable, so elapsed times are exact. The clock hook and the active value store
 * are process-wide, so a test that sets one must clear it before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Shaders/GfxDeviceStats.h"

namespace
{
// Tests move time by assigning this. It keeps its value between tests, so a test sets it before
// BeginTiming.
double s_Now = 0.0;
double FakeClock() { return s_Now; }

// Installs the fake clock for one scope and clears the hook on exit, even when a fatal assertion
// returns early from the test.
struct FakeClockScope
{
    FakeClockScope() { SetFrameStatsClock(&FakeClock); }
    ~FakeClockScope() { SetFrameStatsClock(nullptr); }
};

TEST(BuiltinValueStore, InitialState)
{
    BuiltinValueStore store;
    EXPECT_EQ(store.changed, 0);
    for (int i = 0; i < kBuiltinVectorCount; ++i)
    {
        const ShaderVector4f& v = store.GetVector(i);
        // Vectors 8 to 15 start as (1, 0, 0, 0) and the others as zero.
        EXPECT_EQ(v.x, (i >= 8 && i <= 15) ? 1.0f : 0.0f) << i;
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.w, 0.0f);
    }
    for (int i = 0; i < kBuiltinMatrixCount; ++i)
        for (int e = 0; e < 16; ++e)
            EXPECT_EQ(store.GetMatrix(i)[e], 0.0f);
    // Each texture entry: a 64-bit 0, a 64-bit 1, a 32-bit 0, a 32-bit -1.
    for (int i = 0; i < kBuiltinTextureCount; ++i)
    {
        // Copying the raw bytes checks the 24-byte layout itself, whatever the members are called.
        unsigned char bytes[24];
        std::memcpy(bytes, &store.GetTexture(i), sizeof(bytes));
        uint64_t a, b;
        uint32_t c;
        int32_t d;
        std::memcpy(&a, bytes, 8);
        std::memcpy(&b, bytes + 8, 8);
        std::memcpy(&c, bytes + 16, 4);
        std::memcpy(&d, bytes + 20, 4);
        EXPECT_EQ(a, 0u);
        EXPECT_EQ(b, 1u);
        EXPECT_EQ(c, 0u);
        EXPECT_EQ(d, -1);
    }
    // Vector 9 has a non-zero default, so this tells a reset that restores defaults from one that
    // merely clears memory.
    store.GetVector(9).x = 5.0f;
    store.GetTexture(3).textureId = 7;
    store.changed = 1;
    store.Reset();
    EXPECT_EQ(store.GetVector(9).x, 1.0f);
    EXPECT_EQ(store.GetTexture(3).textureId, 0);
    EXPECT_EQ(store.changed, 0);
}

TEST(BuiltinValueStore, ActiveStoreFallsBackToTheProcessStore)
{
    // Taken while no device store is active; the address is compared again once the device store
    // is removed.
    BuiltinValueStore& fallback = GetBuiltinValueStore();
    BuiltinValueStore device;
    SetActiveBuiltinValueStore(&device);
    EXPECT_EQ(&GetBuiltinValueStore(), &device);
    // Has to happen before the local store is destroyed, or the active pointer would be left
    // pointing at a dead object.
    SetActiveBuiltinValueStore(nullptr);
    EXPECT_EQ(&GetBuiltinValueStore(), &fallback);
}

TEST(FrameStats, ConstructionSetsSettingsAndClearsCounters)
{
    FrameStats stats;
    EXPECT_EQ(stats.settings.values[0], 64u);
    EXPECT_EQ(stats.settings.values[1], 64u);
    EXPECT_EQ(stats.settings.values[2], 4u);
    EXPECT_EQ(stats.settings.values[3], 4u);
    EXPECT_EQ(stats.settings.extra, 4u);
    EXPECT_EQ(stats.settings.wide, 49152u);
    EXPECT_EQ(stats.memory, 0u);
    EXPECT_EQ(stats.draws.wide[0], 0u);
    EXPECT_EQ(stats.inFrame, 0);
    // Pins the record's size, so an added or resized field shows up here.
    EXPECT_EQ(sizeof(FrameStats), 320u);
}

TEST(FrameStats, ResetInsideAFrameKeepsTheFrameBeingTimed)
{
    FakeClockScope clock;
    FrameStats stats;
    s_Now = 10.0;
    stats.BeginTiming();
    // One value is dirtied in each counter group, along with the memory and settings that a reset
    // must leave alone.
    stats.draws.counters[4] = 9;
    stats.stateChanges.wide[1] = 3;
    stats.further[7] = 2;
    stats.memory = 1234;
    stats.settings.values[0] = 99;
    stats.Reset();
    EXPECT_EQ(stats.inFrame, 1);
    EXPECT_EQ(stats.frameStartTime, 10.0);
    EXPECT_EQ(stats.draws.counters[4], 0u);
    EXPECT_EQ(stats.stateChanges.wide[1], 0u);
    EXPECT_EQ(stats.further[7], 0u);
    EXPECT_EQ(stats.memory, 1234u);
    EXPECT_EQ(stats.settings.values[0], 99u);

    s_Now = 10.25;
    // 10.25 - 10.0 adds 0.25 and leaves the frame.
    stats.EndMainThreadTiming();
    EXPECT_EQ(stats.inFrame, 0);
    EXPECT_FLOAT_EQ(stats.mainThreadFrameTime, 0.25f);
    // Ending again without a begin adds the time since the last start again.
    s_Now = 10.5;
    // The start time is still 10.0, so this adds 0.5 to the earlier 0.25 and gives 0.75.
    stats.EndMainThreadTiming();
    EXPECT_FLOAT_EQ(stats.mainThreadFrameTime, 0.75f);
    // The render thread has its own total, which receives 10.5 - 10.0 once.
    stats.EndRenderThreadTiming();
    EXPECT_FLOAT_EQ(stats.renderThreadFrameTime, 0.5f);
}

TEST(FrameStats, SaveChangeRestoreGivesTheSavedCounters)
{
    FrameStats stats;
    stats.draws.wide[2] = 11;
    stats.draws.first = 12;
    stats.draws.last = 13;
    stats.stateChanges.count = 14;
    stats.further[0] = 15;
    stats.mainThreadFrameTime = 0.5f;
    stats.renderThreadFrameTime = 0.25f;

    FrameStats saved;
    saved.CopyCountersFrom(stats);
    stats.draws.wide[2] = 100;
    stats.draws.first = 100;
    stats.draws.last = 100;
    stats.stateChanges.count = 100;
    stats.further[0] = 100;
    stats.mainThreadFrameTime = 9.0f;
    stats.renderThreadFrameTime = 9.0f;
    // Changed after the save, so finding 7 after the restore proves that settings were not copied
    // back.
    stats.settings.values[1] = 7;
    stats.CopyCountersFrom(saved);
    EXPECT_EQ(stats.draws.wide[2], 11u);
    EXPECT_EQ(stats.draws.first, 12u);
    EXPECT_EQ(stats.draws.last, 13u);
    EXPECT_EQ(stats.stateChanges.count, 14u);
    EXPECT_EQ(stats.further[0], 15u);
    EXPECT_EQ(stats.mainThreadFrameTime, 0.5f);
    EXPECT_EQ(stats.renderThreadFrameTime, 0.25f);
    // Settings are not part of the copy.
    EXPECT_EQ(stats.settings.values[1], 7u);

    // The client's copy moves only the state-change group.
    FrameStats client;
    // The main-thread time travels with this group; the draw counters and the render-thread time
    // stay at zero.
    client.CopyStateGroupFrom(stats);
    EXPECT_EQ(client.stateChanges.count, 14u);
    EXPECT_EQ(client.mainThreadFrameTime, 0.5f);
    EXPECT_EQ(client.draws.first, 0u);
    EXPECT_EQ(client.renderThreadFrameTime, 0.0f);
}
} // namespace

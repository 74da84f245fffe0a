/*
 * Checks three lifetimes: how the per-system state starts and advances its clock, what the update
 * context gives back when its scope ends, and when the force field settings block is copied.
 * Reference counts tie the last two together, since the context gives up the reference held by an
 * external force entry, while Unshare trades a shared reference for a private copy.
 */
#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/ForceFieldSettingsBlock.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

TEST(ParticleSystemState, ConstructionAndTimeAdvance)
{
    ParticleSystemState state(kMemDefault);
    EXPECT_EQ(state.emissionAccumulator.random.x, 0u);
    EXPECT_EQ(state.emissionAccumulator.random.y, 1u);
    EXPECT_EQ(state.emissionAccumulator.random.z, 0x6c078966u);
    EXPECT_EQ(state.emissionAccumulator.random.w, 0x714acb3fu);
    EXPECT_TRUE(state.emitterPositionPending);
    EXPECT_TRUE(state.canSimulateProcedurally);
    EXPECT_EQ(state.localToWorld.Get(3, 3), 1.0f);
    EXPECT_EQ(state.rotation.w, 1.0f);

    // In the first row 4.9 + 0.2 = 5.1 passes 5, leaving 0.1 and one loop. In the second 0.5 + 3 =
    // 3.5 becomes 2.5: the duration is taken off once, even when the step spans several loops.
    // Without looping the time stops at the duration.
    const struct
    {
        bool looping;
        float duration, time, step, expectedTime;
        int expectedLoops;
    } cases[] = {
        {true, 5.0f, 4.9f, 0.2f, 0.1f, 1},
        {true, 1.0f, 0.5f, 3.0f, 2.5f, 1},
        {false, 5.0f, 4.9f, 0.2f, 5.0f, 0},
        {true, 5.0f, 1.0f, 4.0f, 5.0f, 0},  // exactly the duration is not past it
    };
    for (const auto& c : cases)
    {
        state.t = c.time;
        state.numLoops = 0;
        state.AdvanceTime(c.duration, c.looping, c.step);
        EXPECT_NEAR(state.t, c.expectedTime, 1e-6f) << c.duration << " " << c.time << " " << c.step;
        EXPECT_EQ(state.numLoops, c.expectedLoops);
    }
}

TEST(ParticleSystemUpdateContext, ReleasesEverythingItHolds)
{
    ParticleSystemState state(kMemDefault);
    ForceFieldSettingsBlock* shared = ForceFieldSettingsBlock::Create(kMemDefault);
    shared->AddRef();
    {
        ParticleSystemUpdateContext context(nullptr, nullptr, &state, 0.02f);
        EXPECT_EQ(context.deltaTime, 0.02f);
        EXPECT_EQ(context.externalForces.get_memory_label().identifier, kMemTempJobAlloc.identifier);
        SubEmitterEntry* entries = context.AllocateSubEmitters(3);
        ASSERT_NE(entries, nullptr);
        // Writing the last of the three entries touches the end of the first allocation before a
        // second one is made.
        entries[2] = SubEmitterEntry{1, 0.5f, nullptr, 0};
        context.AllocateSubEmitters(5);
        // The count is that of the latest request, 5, not the sum 8.
        EXPECT_EQ(context.subEmitterCount, 5u);
        EXPECT_NE(context.AllocateCollisionScratch(256), nullptr);
        ParticleExternalForceEntry entry{};
        entry.sharedSettings = shared;
        context.externalForces.push_back(entry);
    }
    // The context dropped its reference; the block lives on with ours.
    EXPECT_EQ(shared->GetRefCount(), 1);
    shared->Release();
}

TEST(ForceFieldSettingsBlock, UnshareCopiesOnlyWhenShared)
{
    ForceFieldSettingsBlock* block = ForceFieldSettingsBlock::Create(kMemDefault);
    EXPECT_EQ(ForceFieldSettingsBlock::Unshare(block), block);

    block->curves[3].Reset(kMinMaxCurveCurve, 2.0f);
    block->vectorField.push_back(ForceFieldVector4{1, 2, 3, 4});
    block->vectorFieldSize[0] = 1;
    block->settings.endRange = 7.0f;
    block->AddRef();  // a job still reads it
    // Unshare uses up the caller's reference to the shared block: its count goes from 2 to 1 and
    // the copy starts at 1, so each pointer needs one Release.
    ForceFieldSettingsBlock* mine = ForceFieldSettingsBlock::Unshare(block);
    ASSERT_NE(mine, block);
    EXPECT_EQ(block->GetRefCount(), 1);
    EXPECT_EQ(mine->GetRefCount(), 1);
    EXPECT_EQ(mine->settings.endRange, 7.0f);
    ASSERT_EQ(mine->vectorField.size(), 1u);
    EXPECT_EQ(mine->vectorField[0].z, 3.0f);
    EXPECT_EQ(mine->vectorFieldSize[0], 1);
    ASSERT_NE(mine->curves[3].GetMaxCurve(), nullptr);
    EXPECT_NE(mine->curves[3].GetMaxCurve(), block->curves[3].GetMaxCurve());  // deep copy
    EXPECT_TRUE(*mine->curves[3].GetMaxCurve() == *block->curves[3].GetMaxCurve());
    block->Release();
    mine->Release();
}

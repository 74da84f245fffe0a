/*
 * Checks how a clip's slot table turns a flat array of curve values into transforms and human
 * poses, and how clip time is computed. The fixture builds a clip with unmapped slots; a test then
 * writes value indices into m_IndexArray and reads the result back. Slots without a value must
 * fall back to a neutral one or leave the pose's field alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/kinema/musclevalues.h"
#include "tests/Runtime/Animation/kinema/ClipTestSupport.h"

namespace
{
using kinema::ClipMuscleConstant;

class MuscleValuesTest : public ::testing::Test
{
protected:
    kinema::memory::ChainedAllocator alloc{4096, kMemAnimation};
    ClipMuscleConstant c;
    // A clip of n constant curves, slots unmapped.
    void WithCurves(uint32_t n)
    {
        // The reset comes first: it leaves the slots unmapped, and the next line already writes
        // through c.m_Clip.
        kinema::ResetClipMuscleConstant(c, alloc);
        kinema::AllocateBlobArray(c.m_Clip->m_ConstantClip.curveCount, c.m_Clip->m_ConstantClip.data, n, alloc);
    }
};

TEST_F(MuscleValuesTest, MissingSlotsReadAsIdentityAndRotationsAreNormalised)
{
    WithCurves(4);
    const float values[4] = {2.0f, 5.0f, 6.0f, 7.0f};
    EXPECT_FALSE(kinema::HasMotionCurves(c));
    EXPECT_FALSE(kinema::HasRootCurves(c));
    // A transform starts at its first slot with three translation values followed by four for the
    // rotation, so 0 is the motion transform and 7 the root.
    for (int first : {0, 7})
    {
        const kinema::xform x = kinema::ClipXFromValues(c, values, first);
        EXPECT_TRUE(x.t == kinema::float3(0, 0, 0));
        EXPECT_TRUE(x.q == kinema::float4(0, 0, 0, 1));
        EXPECT_TRUE(x.s == kinema::float3(1, 1, 1));
        EXPECT_EQ(x.s.pad, 1.0f);
    }
    // Slot 13 is 7 + 6, the root's w. The rotation read is (0, 0, 0, 2), which normalises to
    // identity.
    c.m_IndexArray[13] = 0;  // RootQ.w of value 2
    EXPECT_TRUE(kinema::HasRootCurves(c));
    EXPECT_FALSE(kinema::HasMotionCurves(c));
    kinema::xform root = kinema::ClipXFromValues(c, values, 7);
    EXPECT_TRUE(root.q == kinema::float4(0, 0, 0, 1));
    c.m_IndexArray[0] = 1;  // MotionT.x
    c.m_IndexArray[3] = 2;  // MotionQ.x
    c.m_IndexArray[6] = 3;  // MotionQ.w
    EXPECT_TRUE(kinema::HasMotionCurves(c));
    const kinema::xform motion = kinema::ClipXFromValues(c, values, 0);
    EXPECT_EQ(motion.t.x, 5.0f);
    // The missing y and z read as 0, so the rotation is (6, 0, 0, 7) with length sqrt(36 + 49),
    // giving about 0.651 and 0.759.
    EXPECT_NEAR(motion.q.x, 6.0f / std::sqrt(85.0f), 1e-6f);
    EXPECT_NEAR(motion.q.w, 7.0f / std::sqrt(85.0f), 1e-6f);
}

TEST_F(MuscleValuesTest, DeltasAndPosesComeFromTheirSlots)
{
    WithCurves(6);
    kinema::AllocateBlobArray(c.m_ValueArrayCount, c.m_ValueArrayDelta, 6, alloc);
    for (uint32_t i = 0; i < 6; ++i)
        c.m_ValueArrayDelta[i] = kinema::ValueDelta{float(i) + 1.0f, -float(i) - 1.0f};
    // Goals start at slot 14 with seven slots each, so goal 3's y is 14 + 21 + 1 = 36. Body
    // muscles start at 42, the left hand at 97, the right hand at 117 and the translation values
    // at 137, which puts the last one, 20 * 3 + 2 further on, at 199.
    c.m_IndexArray[14] = 0;   // LeftFootT.x
    c.m_IndexArray[36] = 1;   // RightHandT.y
    c.m_IndexArray[96] = 2;   // last body muscle
    c.m_IndexArray[116] = 3;  // left little finger, last DoF
    c.m_IndexArray[117] = 4;  // right thumb, first DoF
    c.m_IndexArray[199] = 5;  // RightHandTDOF.z
    EXPECT_EQ(kinema::ClipStartXFromDeltas(c, 14).t.x, 1.0f);
    EXPECT_EQ(kinema::ClipStopXFromDeltas(c, 14).t.x, -1.0f);
    EXPECT_TRUE(kinema::IsHumanClip(c));

    const float values[6] = {10, 11, 12, 13, 14, 15};
    kinema::HumanPose pose;
    // Filled with unusual values beforehand to prove that the conversion does not reset what the
    // slots do not describe.
    pose.m_LookAtWeight = kinema::float4(1, 2, 3, 4);
    pose.m_GoalArray[0].m_X.s = kinema::float3(2, 2, 2);
    kinema::HumanPoseFromValues(c, values, pose);
    EXPECT_EQ(pose.m_GoalArray[0].m_X.t.x, 10.0f);
    EXPECT_EQ(pose.m_GoalArray[3].m_X.t.y, 11.0f);
    EXPECT_EQ(pose.m_DoFArray[54], 12.0f);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[19], 13.0f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[0], 14.0f);
    EXPECT_EQ(pose.m_TDoFArray[20].z, 15.0f);
    EXPECT_EQ(pose.m_TDoFArray[20].x, 0.0f);
    EXPECT_TRUE(pose.m_LookAtWeight == kinema::float4(1, 2, 3, 4)) << "fields without slots are left alone";
    EXPECT_TRUE(pose.m_GoalArray[0].m_X.s == kinema::float3(2, 2, 2));
    kinema::HumanPoseFromStartDeltas(c, c.m_ValueArrayDelta.Get(), pose);
    EXPECT_EQ(pose.m_TDoFArray[20].z, 6.0f);

    // A slot naming a value the deltas do not have reads as missing.
    c.m_ValueArrayCount = 1;
    // Slot 36 still names value 1, but with a count of 1 only value 0 exists, so the component
    // reads 0 where it would have been 2.
    EXPECT_EQ(kinema::ClipStartXFromDeltas(c, 35).t.y, 0.0f);
}

TEST(ComputeClipTimeTest, LoopsReversesAndClamps)
{
    struct Case
    {
        bool loop, negative;
        float time, speed, normalized, cycles;
    };
    // The clip runs from 1 to 3. Without looping, 1.7 clamps to 1; with looping, 1.25 becomes 0.25
    // after one cycle, at time 1.5. A speed of -1 mirrors 0.25 to 0.75, and so does -0.0, so the
    // sign bit decides and not a comparison with zero.
    for (const Case& k : {Case{false, false, 1.7f, 1.0f, 1.0f, 0.0f}, Case{true, false, 1.25f, 1.0f, 0.25f, 1.0f},
             Case{true, true, -0.25f, 1.0f, 0.75f, -0.0f}, Case{false, false, 0.25f, -1.0f, 0.75f, 0.0f},
             Case{false, false, 0.25f, -0.0f, 0.75f, 0.0f}})
    {
        // Starting values that no case expects, so an output left unwritten fails the checks.
        float n = -9, cycles = -9, duration = -9;
        const float t = kinema::ComputeClipTime(k.loop, k.negative, k.time, 1.0f, 3.0f, 0.0f, k.speed, n, cycles, duration);
        EXPECT_FLOAT_EQ(n, k.normalized) << k.time;
        EXPECT_EQ(cycles, k.cycles) << k.time;
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of the cycle count needs its own
        // check.
        EXPECT_EQ(std::signbit(cycles), std::signbit(k.cycles)) << k.time;
        EXPECT_EQ(duration, 2.0f);
        EXPECT_FLOAT_EQ(t, 1.0f + 2.0f * k.normalized);
    }
}
}  // namespace

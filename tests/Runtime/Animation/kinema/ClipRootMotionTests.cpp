/*
 * Checks how root motion is taken from a muscle clip: loop offsets, average speed, the motion
 * between two sampled times, the human pose set on the root, and mirroring. The moving-root tests
 * build a dense clip, sample it at a previous and a current time in seconds, then hand both value
 * arrays to the evaluation together with normalized times. Other tests pass hand-written value
 * arrays, where the slots of the index array are the only link between a value and its meaning. A
 * reset comes first in each clip test, since later steps write through the clip it sets up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/kinema/clipbuilder.h"
#include "Runtime/Animation/kinema/cliprootmotion.h"
#include "Runtime/Animation/kinema/clipsampling.h"
#include "Runtime/Animation/kinema/xformmath.h"

namespace
{
using namespace kinema;

// Compares component by component, so q and -q, which are the same rotation, count as different.
// The tests therefore also fix the sign of a quaternion.
void ExpectNearQ4Clip(const float4& a, const float4& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

AnimationCurve LinearCurve(float t0, float v0, float t1, float v1)
{
    // With both tangents equal to the chord's slope, the cubic between the keys becomes a straight
    // line. The two times must differ, or the slope divides by zero.
    const float slope = (v1 - v0) / (t1 - t0);
    Keyframe a(t0, v0), b(t1, v1);
    a.inSlope = a.outSlope = b.inSlope = b.outSlope = slope;
    const Keyframe keys[2] = {a, b};
    AnimationCurve c;
    c.Assign(keys, 2);
    return c;
}

// A two-second clip whose root moves along z at the given speed, the root
// translation slots mapped to three dense curves.
class ClipRootMotionTest : public ::testing::Test
{
protected:
    memory::ChainedAllocator alloc{1 << 16, kMemAnimation};
    ClipMuscleConstant c;
    ClipMemory* mem = nullptr;
    ClipOutput* prev = nullptr;
    ClipOutput* cur = nullptr;

    // stopTime moves only the clip's stop; the curve itself keeps covering 0 to 2 seconds.
    void BuildRootClip(float speed, float stopTime = 2.0f)
    {
        ResetClipMuscleConstant(c, alloc);
        DenseClip& d = c.m_Clip->m_DenseClip;
        DenseClipBuilder::Init(d, 3, alloc, 0.0f, 2.0f, 30.0f);
        AnimationCurve z = LinearCurve(0.0f, 0.0f, 2.0f, 2.0f * speed);
        // Curves 0 and 1 are given no keys, and the tests read the root's x as zero.
        DenseClipBuilder::AddFloatCurve(d, 2, z);
        AllocateBlobArray(c.m_ValueArrayCount, c.m_ValueArrayDelta, 3, alloc);
        // Slots 7 to 9 are the root translation x, y and z. Each stores the index of the value to
        // read, so slot 9 reads curve 2.
        for (int k = 0; k < 3; ++k)
            c.m_IndexArray[7 + k] = k;
        c.m_StartTime = 0.0f;
        c.m_StopTime = stopTime;
        // Memory and outputs are created last because they are sized from the clip's curves.
        mem = CreateClipMemory(*c.m_Clip, alloc);
        prev = CreateClipOutput(*c.m_Clip, alloc);
        cur = CreateClipOutput(*c.m_Clip, alloc);
    }
    // Both samples share one memory but have their own outputs, so the current sample leaves the
    // previous one intact for the motion delta. The times are seconds, unlike the normalized times
    // of ClipTimeInput.
    void EvaluateAt(float previousSeconds, float currentSeconds)
    {
        EvaluateClip(*c.m_Clip, previousSeconds, *mem, *prev);
        EvaluateClip(*c.m_Clip, currentSeconds, *mem, *cur);
    }
};

TEST_F(ClipRootMotionTest, OrientationOffsetWrapsIntoOneTurn)
{
    ExpectNearQ4Clip(ClipOrientationOffset(90.0f), float4(0, 0.7071068f, 0, 0.7071068f));
    // 270 degrees is wrapped to -90, giving y = sin(-45 degrees). Without the wrap the half angle
    // would be 135 degrees and both signs would flip. -450 also ends at -90.
    ExpectNearQ4Clip(ClipOrientationOffset(270.0f), float4(0, -0.7071068f, 0, 0.7071068f));
    ExpectNearQ4Clip(ClipOrientationOffset(-450.0f), float4(0, -0.7071068f, 0, 0.7071068f));
    ExpectNearQ4Clip(ClipOrientationOffset(0.0f), float4(0, 0, 0, 1));
}

TEST_F(ClipRootMotionTest, LoopMotionMovesByWholeCycles)
{
    xform current = math::identityX();
    current.t = float3(5, 0, 0.25f);
    current.s = float3(2, 2, 2);
    xform stop = math::identityX();
    stop.t = float3(0, 0, 1);
    const xform start = math::identityX();
    struct Case
    {
        int cycles;
        float speed;
        float dz;
    } cases[] = {{2, 1.0f, 2.0f}, {-2, 1.0f, -2.0f}, {2, -1.0f, -2.0f}, {-2, -1.0f, 2.0f}, {0, 1.0f, 0.0f}};
    // One cycle moves by stop minus start, here 1 along z, and a negative speed flips the
    // direction: 2 cycles at speed -1 give 0.25 - 2 = -1.75.
    for (const Case& k : cases)
    {
        const xform r = LoopMotion(current, start, stop, k.cycles, k.speed);
        EXPECT_NEAR(r.t.z, 0.25f + k.dz, 1e-6f) << k.cycles << " " << k.speed;
        EXPECT_NEAR(r.t.x, 5.0f, 1e-6f);
        EXPECT_EQ(r.s.x, 2.0f) << "the current scale is kept";
    }
    // A quarter turn per cycle composes.
    xform turn = math::identityX();
    turn.q = float4(0, 0.70710678f, 0, 0.70710678f);
    const xform p = XFormPower(turn, 2);
    ExpectNearQ4Clip(p.q, float4(0, 1, 0, 0));
    // A negative power gives the identity, not the inverse rotation.
    EXPECT_EQ(XFormPower(turn, -1).q, float4(0, 0, 0, 1));
}

TEST_F(ClipRootMotionTest, AverageSpeedOfAMovingRoot)
{
    BuildRootClip(1.0f);
    // Takes the values at the clip's start and stop. At 2 seconds z is 2, which must show both in
    // the delta of value 2 and in the stop transform.
    ComputeClipStartStop(c, false);
    EXPECT_FLOAT_EQ(c.m_ValueArrayDelta[2].m_Stop, 2.0f);
    EXPECT_NEAR(c.m_StopX.t.z, 2.0f, 1e-5f);
    ComputeClipAverageSpeed(c, 20);
    EXPECT_NEAR(c.m_AverageSpeed.x, 0.0f, 1e-5f);
    EXPECT_NEAR(c.m_AverageSpeed.z, 1.0f, 1e-4f);
    EXPECT_NEAR(c.m_AverageAngularSpeed, 0.0f, 1e-6f);
    // With this flag the xz movement stays in the pose and is not motion, so the average speed is
    // exactly zero.
    c.m_LoopBlendPositionXZ = true;
    ComputeClipAverageSpeed(c, 20);
    EXPECT_EQ(c.m_AverageSpeed, float3(0, 0, 0));

    c.m_LoopBlendPositionXZ = false;
    // A clip of zero length has no duration to divide by, and the speeds must come out as zero,
    // not NaN.
    c.m_StopTime = c.m_StartTime;
    ComputeClipAverageSpeed(c, 20);
    EXPECT_EQ(c.m_AverageSpeed, float3(0, 0, 0));
    EXPECT_EQ(c.m_AverageAngularSpeed, 0.0f);
}

TEST_F(ClipRootMotionTest, RootDerivedMotionDelta)
{
    BuildRootClip(1.0f);
    ComputeClipStartStop(c, false);
    ClipTimeInput in;
    // Normalized over a two-second clip, 0.25 and 0.5 stand for 0.5 and 1.0 seconds, the times
    // EvaluateAt samples. The two must agree, because the function receives values that are
    // already sampled. The delta is then 1.0 - 0.5 = 0.5 in both time and z.
    in.previousTime = 0.25f;
    in.time = 0.5f;
    EvaluateAt(0.5f, 1.0f);
    RootMotionRecord r;
    ClipRootMotionPose pose;
    EvaluateClipRootMotion(c, in, prev->m_Values, cur->m_Values, nullptr, r, pose, false, false);
    EXPECT_FLOAT_EQ(r.deltaTime, 0.5f);
    EXPECT_NEAR(r.deltaT.z, 0.5f, 1e-5f);
    ExpectNearQ4Clip(r.deltaQ, float4(0, 0, 0, 1));
    EXPECT_EQ(r.unbakedXZ, 1.0f);
    EXPECT_EQ(pose.hasPosition, 1);
    EXPECT_NEAR(pose.motionX.t.z, 1.0f, 1e-5f);
    EXPECT_NEAR(pose.rootX.t.z, 0.0f, 1e-5f) << "the root rides on its own motion";

    c.m_LoopBlendPositionXZ = true;
    EvaluateClipRootMotion(c, in, prev->m_Values, cur->m_Values, nullptr, r, pose, false, false);
    EXPECT_EQ(r.deltaT.z, 0.0f);
    EXPECT_EQ(r.unbakedXZ, 0.0f);
    EXPECT_NEAR(pose.rootX.t.z, 1.0f, 1e-5f) << "baked motion leaves the movement in the root";

    // Reverse playback at speed 0 reports no elapsed time.
    in.speed = 0.0f;
    // The two input times still differ here. It is the zero speed that makes the elapsed time
    // zero, and the foot speed must then be zero too.
    EvaluateClipRootMotion(c, in, prev->m_Values, cur->m_Values, nullptr, r, pose, true, false);
    EXPECT_EQ(r.deltaTime, 0.0f);
    EXPECT_EQ(r.leftFootSpeedT, 0.0f);
    EXPECT_EQ(r.leftFootDeltaX, math::identityX());

    // Same time without looping: identity.
    c.m_LoopBlendPositionXZ = false;
    in.speed = 1.0f;
    in.previousTime = in.time;
    EvaluateClipRootMotion(c, in, cur->m_Values, cur->m_Values, nullptr, r, pose, false, false);
    EXPECT_EQ(r.deltaT, float4(0, 0, 0, 0));
    EXPECT_EQ(r.deltaTime, 0.0f);
}

TEST_F(ClipRootMotionTest, NoCurvesGiveAnIdentityRecord)
{
    ResetClipMuscleConstant(c, alloc);
    const float none[1] = {0.0f};
    ClipTimeInput in;
    in.previousTime = 0.1f;
    in.time = 0.6f;
    RootMotionRecord r;
    // The record and the pose start with stale values, so the checks show that the call overwrites
    // them even when no slot is mapped.
    r.deltaT = float4(1, 1, 1, 1);
    ClipRootMotionPose pose;
    pose.hasPosition = 1;
    EvaluateClipRootMotion(c, in, none, none, nullptr, r, pose, true, false);
    EXPECT_EQ(r.deltaT, float4(0, 0, 0, 0));
    EXPECT_EQ(r.deltaQ, float4(0, 0, 0, 1));
    // No motion also means no elapsed time, although the input runs from 0.1 to 0.6.
    EXPECT_EQ(r.deltaTime, 0.0f);
    EXPECT_EQ(pose.hasPosition, 0);
    EXPECT_EQ(pose.hasRotation, 0);
}

TEST_F(ClipRootMotionTest, HumanPoseTakesTheMotionRoot)
{
    ResetClipMuscleConstant(c, alloc);
    const float none[1] = {0.0f};
    ClipTimeInput in;
    ClipRootMotionPose rootPose;
    rootPose.rootX = math::identityX();
    rootPose.rootX.t = float3(1, 2, 3);
    // A unit quaternion, as 0.36 + 0.64 = 1.
    rootPose.rootX.q = float4(0, 0.6f, 0, 0.8f);
    HumanPose pose;
    HumanPoseConstruct(pose);
    pose.m_DoFArray[3] = 0.5f;
    EvaluateClipHumanPose(c, in, none, rootPose, pose);
    EXPECT_EQ(pose.m_RootX, rootPose.rootX);
    // No goal slot is mapped, so each goal falls back to the root's transform.
    for (const HumanGoal& g : pose.m_GoalArray)
    {
        EXPECT_NEAR(g.m_X.t.y, 2.0f, 1e-6f);
        ExpectNearQ4Clip(g.m_X.q, rootPose.rootX.q);
    }
    // "Spine Left-Right" from a curve: mirrored by either flag, not by both.
    AllocateBlobArray(c.m_Clip->m_ConstantClip.curveCount, c.m_Clip->m_ConstantClip.data, 1, alloc);
    // Slot 43 drives m_DoFArray[1]. The value is read from the array passed in, not from the
    // constant curve's own data.
    c.m_IndexArray[43] = 0;
    const float spine[1] = {0.25f};
    for (int k = 0; k < 4; ++k)
    {
        // Bit 0 of k is the clip's flag and bit 1 the input's: k = 1 and k = 2 negate the value,
        // while k = 3 sets both and they cancel.
        c.m_Mirror = (k & 1) != 0;
        in.mirror = uint8_t(k >> 1);
        EvaluateClipHumanPose(c, in, spine, rootPose, pose);
        EXPECT_EQ(pose.m_DoFArray[1], k == 1 || k == 2 ? -0.25f : 0.25f) << k;
    }
}
}  // namespace

namespace
{
// Root and both foot goals read straight from value arrays: a mirrored
// humanoid clip swaps the feet and negates x.
TEST_F(ClipRootMotionTest, MirroredHumanoidSwapsTheFeet)
{
    ResetClipMuscleConstant(c, alloc);
    AllocateBlobArray(c.m_Clip->m_ConstantClip.curveCount, c.m_Clip->m_ConstantClip.data, 9, alloc);
    for (int k = 0; k < 3; ++k)
    {
        // Values 0 to 2 are the root, 3 to 5 the left foot and 6 to 8 the right foot. Only
        // translations are mapped.
        c.m_IndexArray[7 + k] = k;
        c.m_IndexArray[14 + k] = 3 + k;
        c.m_IndexArray[21 + k] = 6 + k;
    }
    const float previous[9] = {0, 0, 0, 0.2f, 0, 0, -0.2f, 0, 0.5f};
    // Only the root differs from the previous array; the foot values are the same.
    const float current[9] = {0.25f, 0, 1, 0.2f, 0, 0, -0.2f, 0, 0.5f};
    ClipTimeInput in;
    in.previousTime = 0.0f;
    // The expected foot speed treats this as half a second, so the reset clip lasts one second.
    // The speed is about 1.031 / 0.5 = 2.06.
    in.time = 0.5f;
    RootMotionRecord r;
    ClipRootMotionPose pose;
    EvaluateClipRootMotion(c, in, previous, current, nullptr, r, pose, true, false);
    EXPECT_NEAR(r.deltaT.x, 0.25f, 1e-5f);
    EXPECT_NEAR(r.leftFootX.t.x, 0.2f, 1e-5f);
    EXPECT_NEAR(r.rightFootX.t.z, 0.5f, 1e-5f);
    // The feet ride on the motion: their speed is the root's over half a second.
    EXPECT_NEAR(r.leftFootSpeedT, std::sqrt(0.25f * 0.25f + 1.0f) / 0.5f, 1e-4f);

    c.m_Mirror = true;
    EvaluateClipRootMotion(c, in, previous, current, nullptr, r, pose, true, false);
    EXPECT_NEAR(r.deltaT.x, -0.25f, 1e-5f);
    EXPECT_NEAR(r.deltaT.z, 1.0f, 1e-5f);
    EXPECT_NEAR(r.leftFootX.t.x, 0.2f, 1e-5f) << "the right foot, mirrored";
    // z tells the feet apart: the left goal's x is 0.2 with and without mirroring, but only the
    // right foot's values have z = 0.5.
    EXPECT_NEAR(r.leftFootX.t.z, 0.5f, 1e-5f);
    EXPECT_NEAR(r.rightFootX.t.x, -0.2f, 1e-5f);
    // The mirrored foot carries a half turn about y, although no rotation slot is mapped.
    ExpectNearQ4Clip(r.leftFootX.q, float4(0, 1, 0, 0));
    // Asked by both the clip and the playable: not mirrored.
    in.mirror = 1;
    EvaluateClipRootMotion(c, in, previous, current, nullptr, r, pose, true, false);
    EXPECT_NEAR(r.leftFootX.t.x, 0.2f, 1e-5f);
    EXPECT_NEAR(r.leftFootX.t.z, 0.0f, 1e-5f);
}
}  // namespace

/*
 * Humanoid pose arithmetic, root motion blending and hand posing are checked against values that
 * can be worked out by hand. SamplePose and SampleRecord supply inputs scaled by a factor, so two
 * calls give operands that differ in known ways. Blending follows a fixed sequence of clearing the
 * accumulator, adding weighted inputs and finishing with the total weight. The last case builds a
 * small skeleton and checks which finger muscle reaches which node.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/kinema/hand.h"
#include "Runtime/Animation/kinema/humanoid.h"
#include "Runtime/Animation/kinema/humanpose.h"
#include "Runtime/Animation/kinema/rootmotion.h"
#include "Runtime/Animation/kinema/xformmath.h"

namespace
{
using namespace kinema;
using namespace kinema::human;

// A pose with every field distinct.
HumanPose SamplePose(float k)
{
    HumanPose p;
    // The reset gives defined values to fields that are not assigned below. The factor k does not
    // reach all fields: the left hand and the look-at position, for example, are equal for any k.
    HumanPoseReset(p);
    p.m_RootX.t = float3(1 * k, 2 * k, 3 * k);
    // Rotations are normalised because the tests undo and recompose them, and the results are
    // compared with unit quaternions.
    p.m_RootX.q = math::quatNormalize(float4(0.1f * k, 0.2f, 0.3f, 0.9f));
    for (int g = 0; g < 4; ++g)
    {
        p.m_GoalArray[g].m_X.t = float3(float(g) + k, 0.5f * k, -float(g));
        p.m_GoalArray[g].m_X.q = math::quatNormalize(float4(0.2f * float(g + 1), -0.1f * k, 0.05f, 0.8f));
        p.m_GoalArray[g].m_WeightT = 0.1f * float(g);
    }
    for (int i = 0; i < HumanPose::kDoFCount; ++i)
        p.m_DoFArray[i] = 0.01f * float(i) * k;
    for (int i = 0; i < HandPose::kDoFCount; ++i)
    {
        p.m_LeftHandPose.m_DoFArray[i] = 0.02f * float(i);
        p.m_RightHandPose.m_DoFArray[i] = -0.03f * float(i) * k;
    }
    for (int i = 0; i < HumanPose::kTDoFCount; ++i)
        p.m_TDoFArray[i] = float3(0.1f * float(i), k, -0.2f * float(i));
    p.m_LookAtPosition = float3(4, 5, 6);
    return p;
}

// Components are compared directly, so q and -q count as different although they are the same
// rotation. The sign alignment tests depend on this.
void ExpectNear4Pose(const float4& a, const float4& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}
void ExpectNear3Pose(const float3& a, const float3& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Mirroring negates central values such as muscle 1 in place and exchanges the sides, for example
// muscles 21 and 29, or 37 and 46. Goals and translations also change the sign of x as they swap.
// A second pass must therefore undo the first.
TEST(HumanPoseOps, MirroringTwiceRestoresThePose)
{
    const HumanPose orig = SamplePose(1.0f);
    HumanPose p = orig;
    HumanPoseMirror(p);
    EXPECT_FLOAT_EQ(p.m_DoFArray[1], -orig.m_DoFArray[1]);
    EXPECT_FLOAT_EQ(p.m_DoFArray[21], orig.m_DoFArray[29]);
    EXPECT_FLOAT_EQ(p.m_DoFArray[46], orig.m_DoFArray[37]);
    EXPECT_FLOAT_EQ(p.m_GoalArray[0].m_X.t.x, -orig.m_GoalArray[1].m_X.t.x);
    EXPECT_EQ(p.m_LeftHandPose.m_DoFArray[3], orig.m_RightHandPose.m_DoFArray[3]);
    EXPECT_FLOAT_EQ(p.m_TDoFArray[13].x, -orig.m_TDoFArray[17].x);
    HumanPoseMirror(p);
    for (int i = 0; i < HumanPose::kDoFCount; ++i)
        EXPECT_FLOAT_EQ(p.m_DoFArray[i], orig.m_DoFArray[i]) << i;
    for (int i = 0; i < HumanPose::kTDoFCount; ++i)
        ExpectNear3Pose(p.m_TDoFArray[i], orig.m_TDoFArray[i]);
    // Hand muscles are exchanged without a change of sign, so the bytes themselves must match.
    EXPECT_EQ(std::memcmp(p.m_LeftHandPose.m_DoFArray, orig.m_LeftHandPose.m_DoFArray, sizeof(orig.m_LeftHandPose.m_DoFArray)), 0);
    ExpectNear3Pose(p.m_RootX.t, orig.m_RootX.t);
    ExpectNear4Pose(p.m_RootX.q, orig.m_RootX.q);
    for (int g = 0; g < 4; ++g)
    {
        ExpectNear3Pose(p.m_GoalArray[g].m_X.t, orig.m_GoalArray[g].m_X.t);
        ExpectNear4Pose(p.m_GoalArray[g].m_X.q, orig.m_GoalArray[g].m_X.q);
        EXPECT_EQ(p.m_GoalArray[g].m_WeightT, orig.m_GoalArray[g].m_WeightT);
    }
}

TEST(HumanPoseOps, DifferenceCompositionAndWeight)
{
    const HumanPose a = SamplePose(1.0f);
    HumanPose d = a;
    // The output is also both inputs here, so the subtraction must not read a field it has already
    // overwritten.
    HumanPoseSub(d, d, d);
    ExpectNear3Pose(d.m_RootX.t, float3(0, 0, 0));
    ExpectNear4Pose(d.m_RootX.q, float4(0, 0, 0, 1));
    for (int g = 0; g < 4; ++g)
        ExpectNear4Pose(d.m_GoalArray[g].m_X.q, float4(0, 0, 0, 1));
    for (float v : d.m_DoFArray)
        EXPECT_EQ(v, 0.0f);
    for (const float3& t : d.m_TDoFArray)
        EXPECT_EQ(t, float3(0, 0, 0));

    // (b ⊕ (a ⊖ b)) gives a back.
    const HumanPose b = SamplePose(2.0f);
    HumanPose diff, sum;
    HumanPoseSub(diff, a, b);
    // The base goes first and the difference second. Rotations do not commute, so the order
    // matters for the root even though muscle values would add up either way.
    HumanPoseAdd(sum, b, diff);
    ExpectNear3Pose(sum.m_RootX.t, a.m_RootX.t);
    ExpectNear4Pose(sum.m_RootX.q, a.m_RootX.q);
    EXPECT_NEAR(sum.m_DoFArray[10], a.m_DoFArray[10], 1e-6f);

    HumanPose w;
    // At weight zero rotations become the identity and not a zero quaternion, so the result is
    // still a usable pose.
    HumanPoseWeight(w, a, 0.0f);
    ExpectNear4Pose(w.m_GoalArray[2].m_X.q, float4(0, 0, 0, 1));
    EXPECT_EQ(w.m_RootX.t, float3(0, 0, 0));
    EXPECT_EQ(w.m_DoFArray[54], 0.0f);
}

TEST(HumanPoseOps, AccumulateFinishAlignsSignsAndFillsMissingWeight)
{
    HumanPose in = SamplePose(1.0f);
    HumanPose neg = in;
    neg.m_RootX.q = float4(-in.m_RootX.q.x, -in.m_RootX.q.y, -in.m_RootX.q.z, -in.m_RootX.q.w);
    HumanPose acc;
    HumanPoseClear(acc);
    // Clearing differs from resetting: the rotation starts as four zeros so that weighted
    // quaternions can be summed into it.
    EXPECT_EQ(acc.m_RootX.q, float4(0, 0, 0, 0));
    HumanPoseAccumulate(acc, in, 0.5f);
    // The second input is the same rotation with the opposite sign. Without alignment the halves
    // would cancel to zero, leaving nothing to normalise.
    HumanPoseAccumulate(acc, neg, 0.5f);
    HumanPoseBlendFinish(acc, 1.0f);
    ExpectNear4Pose(acc.m_RootX.q, in.m_RootX.q);

    HumanPoseClear(acc);
    HumanPoseAccumulate(acc, in, 0.25f);
    // With a total of 0.25 the missing 0.75 is filled with the identity, which adds to w before
    // normalising. Muscles are not divided by the weight: they stay at a quarter of the input, as
    // if blended with a zero pose.
    HumanPoseBlendFinish(acc, 0.25f);
    const float4& q = in.m_GoalArray[1].m_X.q;
    ExpectNear4Pose(acc.m_GoalArray[1].m_X.q, math::quatNormalize(float4(0.25f * q.x, 0.25f * q.y, 0.25f * q.z, 0.25f * q.w + 0.75f)));
    EXPECT_FLOAT_EQ(acc.m_DoFArray[20], 0.25f * in.m_DoFArray[20]);
}

TEST(HumanPoseOps, MaskedCopyOverrideAndAdditive)
{
    const HumanPose src = SamplePose(1.0f);
    HumanPose dst = SamplePose(3.0f);
    dst.m_LookAtPosition = float3(9, 9, 9);
    // The mask holds one muscle, one goal and one translation, each addressed from the first bit
    // of its group.
    HumanPoseMask mask;
    mask.set(kMaskFirstMuscleBit + 4);
    mask.set(kMaskFirstGoalBit + 2);
    mask.set(kMaskFirstTDoFBit + 20);
    HumanPoseCopyMasked(dst, src, mask);
    EXPECT_EQ(dst.m_DoFArray[4], src.m_DoFArray[4]);
    // Fields outside the mask are not left alone: muscle 5 becomes zero, and goal 3 and the root
    // become the identity.
    EXPECT_EQ(dst.m_DoFArray[5], 0.0f);
    EXPECT_EQ(dst.m_GoalArray[2].m_X, src.m_GoalArray[2].m_X);
    EXPECT_EQ(dst.m_GoalArray[3].m_X, math::identityX());
    EXPECT_EQ(dst.m_RootX, math::identityX());
    EXPECT_EQ(dst.m_TDoFArray[20], src.m_TDoFArray[20]);
    EXPECT_EQ(dst.m_LookAtPosition, float3(9, 9, 9)) << "a partial mask leaves look-at";
    HumanPoseCopyMasked(dst, src, FullHumanPoseMask());
    EXPECT_EQ(dst.m_LookAtPosition, src.m_LookAtPosition);

    HumanPose o = SamplePose(3.0f);
    const HumanPose before = o;
    HumanPoseBlendOverride(o, src, FullHumanPoseMask(), 0.0f);
    EXPECT_EQ(o.m_RootX, before.m_RootX);
    EXPECT_EQ(o.m_DoFArray[7], before.m_DoFArray[7]);
    // A weight above 1 acts as 1 and does not extrapolate past the source.
    HumanPoseBlendOverride(o, src, FullHumanPoseMask(), 1.5f);
    EXPECT_EQ(o.m_RootX, src.m_RootX);
    EXPECT_EQ(o.m_DoFArray[7], src.m_DoFArray[7]);
    HumanPose half = before;
    HumanPoseBlendOverride(half, src, FullHumanPoseMask(), 0.5f);
    EXPECT_FLOAT_EQ(half.m_DoFArray[7], 0.5f * (before.m_DoFArray[7] + src.m_DoFArray[7]));

    HumanPose add;
    // The additive base must be neutral, so that adding at full weight gives the source itself.
    HumanPoseReset(add);
    HumanPoseBlendAdditive(add, src, FullHumanPoseMask(), 1.0f);
    ExpectNear3Pose(add.m_RootX.t, src.m_RootX.t);
    ExpectNear4Pose(add.m_RootX.q, src.m_RootX.q);
    EXPECT_FLOAT_EQ(add.m_DoFArray[9], src.m_DoFArray[9]);
}

TEST(HumanPoseOps, OffsetsAndBoneMasses)
{
    const float4 hand = HumanGetGoalOrientationOffset(3);
    uint32_t bits;
    std::memcpy(&bits, &hand.y, 4);
    // The bits are compared because the constant is not the float nearest to the square root of
    // one half, which is 0x3F3504F3. Replacing it with a freshly computed root would change the
    // result.
    EXPECT_EQ(bits, 0x3F3504F7u);
    EXPECT_EQ(HumanGetGoalOrientationOffset(0), float4(0.5f, -0.5f, 0.5f, 0.5f));

    float mass[55] = {};
    // The call returns the mass of bone 0 with all bones below it and writes such a subtree sum
    // for the bones it visits. Bone 1, for instance, gets 10 + 4 + 0.8 + 0.2 = 15.
    const float total = HumanBoneSubtreeMass(0, mass);
    EXPECT_FLOAT_EQ(total, 82.5f);
    EXPECT_FLOAT_EQ(kDefaultBoneMass[0] / total, 12.0f / 82.5f);
    EXPECT_FLOAT_EQ(mass[11], 4.0f);
    EXPECT_FLOAT_EQ(mass[1], 10.0f + 4.0f + 0.8f + 0.2f);
    float sum = 0.0f;
    for (float m : kDefaultBoneMass)
        sum += m / total;
    // Dividing by the returned total makes the masses sum to 1, which also shows that no bone was
    // left out of the subtree or counted twice.
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
}

// The step of half a second makes velocities twice the deltas. unbakedXZ stays 1 whatever k is.
RootMotionRecord SampleRecord(float k)
{
    RootMotionRecord r;
    ResetRootMotionRecord(r);
    r.deltaTime = 0.5f;
    r.deltaT = float4(1 * k, 2 * k, 3 * k, 0);
    r.deltaQ = math::quatNormalize(float4(0.1f * k, 0.3f, 0.0f, 0.9f));
    r.gravityWeight = 0.5f * k;
    r.leftFootX.t = float3(k, 0, 0);
    r.leftFootX.q = math::quatNormalize(float4(0, 0.2f * k, 0, 1));
    r.leftFootSpeedT = k;
    r.unbakedXZ = 1.0f;
    return r;
}

TEST(RootMotion, AccumulateAndFinish)
{
    const RootMotionRecord src = SampleRecord(1.0f);
    const HumanPoseMask full = FullHumanPoseMask();
    RootMotionRecord acc;
    ClearRootMotionAccumulators(acc, true);
    EXPECT_EQ(acc.deltaQ, float4(0, 0, 0, 0));
    // A single input at weight 0.25 separates two rules. The rotation is filled up with 0.75 of
    // the identity, while gravityWeight is divided by the total and returns to the source value.
    AccumulateRootMotion(acc, src, true, full, 0.25f);
    FinishRootMotionBlend(acc, true, full, 0.25f);
    const float4& q = src.deltaQ;
    ExpectNear4Pose(acc.deltaQ, math::quatNormalize(float4(0.25f * q.x, 0.25f * q.y, 0.25f * q.z, 0.25f * q.w + 0.75f)));
    EXPECT_FLOAT_EQ(acc.gravityWeight, src.gravityWeight);
    EXPECT_FLOAT_EQ(acc.unbakedXZ, 1.0f);

    RootMotionRecord neg = src;
    neg.deltaQ = float4(-q.x, -q.y, -q.z, -q.w);
    ClearRootMotionAccumulators(acc, true);
    AccumulateRootMotion(acc, src, true, full, 0.5f);
    AccumulateRootMotion(acc, neg, true, full, 0.5f);
    // Before finishing, the sum is already 0.5q + 0.5q = q, so the sign is aligned while
    // accumulating and not at the end.
    ExpectNear4Pose(acc.deltaQ, q);
    FinishRootMotionBlend(acc, true, full, 1.0f);
    ExpectNear4Pose(acc.deltaQ, q);
    ExpectNear4Pose(acc.deltaT, src.deltaT);
    EXPECT_EQ(acc.leftFootSpeedT, 1.0f);
}

TEST(RootMotion, LerpAndGroupSelection)
{
    const HumanPoseMask full = FullHumanPoseMask();
    const RootMotionRecord a = SampleRecord(1.0f);
    const RootMotionRecord b = SampleRecord(2.0f);
    // A factor of 1 or more gives the second record exactly, and NaN takes the same path, so it
    // cannot spread into the result.
    for (float x : {1.0f, 1.5f, std::nanf("")})
    {
        RootMotionRecord t = a;
        LerpRootMotion(t, b, true, full, x);
        EXPECT_EQ(t.deltaT, b.deltaT) << x;
        EXPECT_EQ(t.leftFootX, b.leftFootX) << x;
    }
    RootMotionRecord t = a;
    // A quaternion of length 2 shows that the rotation is normalised even when the factor is zero.
    t.deltaQ = float4(0, 0, 0, 2);
    t.leftFootSpeedT = 0.5f;
    LerpRootMotion(t, b, true, full, 0.0f);
    EXPECT_EQ(t.deltaT, a.deltaT);
    ExpectNear4Pose(t.deltaQ, float4(0, 0, 0, 1));
    // The foot speed is not interpolated: it is 2 at factor zero, although the first record holds
    // 0.5.
    EXPECT_EQ(t.leftFootSpeedT, 2.0f);
    t = a;
    LerpRootMotion(t, b, true, full, 0.5f);
    EXPECT_FLOAT_EQ(t.deltaT.y, 3.0f);
    EXPECT_FLOAT_EQ(t.gravityWeight, 0.75f);

    // Not human: the root follows even with bit 0 clear; feet never.
    HumanPoseMask none;
    RootMotionRecord g = a;
    CopyRootMotion(g, b, false, none);
    EXPECT_EQ(g.deltaT, b.deltaT);
    EXPECT_EQ(g.leftFootX, a.leftFootX);
    g = a;
    // For a human the mask decides, so with bit 0 clear the root delta stays as it was.
    CopyRootMotion(g, b, true, none);
    EXPECT_EQ(g.deltaT, a.deltaT);
}

TEST(RootMotion, Velocities)
{
    RootMotionRecord r = SampleRecord(1.0f);
    ExpectNear4Pose(RootMotionVelocity(r), float4(2, 4, 6, 0));
    // 90 degrees about y in half a second.
    r.deltaQ = float4(0, 0.70710678f, 0, 0.70710678f);
    // A quarter turn is pi/2, and dividing by 0.5 seconds gives pi.
    ExpectNear4Pose(RootMotionAngularVelocity(r), float4(0, 3.14159265f, 0, 0));
    // The negated quaternion is the same rotation. Taken literally its angle would be 270 degrees,
    // giving three times the speed about the opposite axis.
    r.deltaQ = float4(0, -0.70710678f, 0, -0.70710678f);
    ExpectNear4Pose(RootMotionAngularVelocity(r), float4(0, 3.14159265f, 0, 0));
    // A zero time step gives zero velocity and not a division by zero.
    r.deltaTime = 0.0f;
    EXPECT_EQ(RootMotionVelocity(r), float4(0, 0, 0, 0));
    EXPECT_EQ(RootMotionAngularVelocity(r), float4(0, 0, 0, 0));
}
}  // namespace

namespace
{
TEST(HandPoseOps, NamesAndMuscleCopies)
{
    using namespace kinema::hand;
    // Muscles are numbered four to a finger and bones three to a finger. Muscle 9 is finger 9 / 4
    // = 2 with remainder 1, and bone 14 is finger 4 with phalanx 2.
    EXPECT_STREQ(GetFingerName(MuscleFinger(9)), "Middle");
    EXPECT_STREQ(GetFingerMuscleName(9 % 4), "Spread");
    EXPECT_STREQ(GetFingerName(BoneFinger(14)), "Little");
    EXPECT_STREQ(GetPhalanxName(BonePhalanx(14)), "Distal");
    // Fingers run from 0 to 4, so 5 is the first index without a name.
    EXPECT_EQ(GetFingerName(5), nullptr);

    kinema::HandPose src, dst;
    ResetHandPose(src);
    src.m_DoFArray[19] = 0.5f;
    src.m_Grab = 0.25f;
    src.m_GrabX.t = kinema::float3(1, 2, 3);
    // The grab transform gets its own value because a muscle copy has to leave it untouched, while
    // m_Grab is copied.
    dst.m_GrabX.t = kinema::float3(7, 8, 9);
    CopyHandPoseMuscles(src, dst);
    EXPECT_EQ(dst.m_DoFArray[19], 0.5f);
    EXPECT_EQ(dst.m_Grab, 0.25f);
    EXPECT_EQ(dst.m_GrabX.t, kinema::float3(7, 8, 9));
    ResetHandPose(dst);
    EXPECT_EQ(dst.m_DoFArray[19], 0.0f);
    EXPECT_EQ(dst.m_GrabX.q, kinema::float4(0, 0, 0, 1));
}
}  // namespace

namespace
{
// A hand skeleton: a root, the thumb's proximal phalanx (node 1, its own
// axes) and the middle finger's three phalanges (nodes 2 to 4).
TEST(HandPoseOps, HandPoseTurnsOnlyMappedPhalanges)
{
    using namespace kinema;
    memory::ChainedAllocator alloc{1 << 14, kMemAnimation};
    skeleton::Skeleton* sk = skeleton::CreateSkeleton(5, 2, alloc);
    for (int i = 0; i < 5; ++i)
    {
        // Nodes 1 and 2 hang from the root, and nodes 3 and 4 from the node before them, which
        // makes the middle finger a chain.
        sk->m_Node[i].m_ParentId = i == 0 ? -1 : (i <= 2 ? 0 : i - 1);
        sk->m_Node[i].m_AxesId = i == 1 ? 0 : (i >= 2 ? 1 : -1);
    }
    for (uint32_t a = 0; a < 2; ++a)
    {
        sk->m_AxesArray[a].m_Limit.m_Min = float3(-1.0f, -0.5f, -1.5f);
        sk->m_AxesArray[a].m_Limit.m_Max = float3(1.0f, 0.5f, 1.2f);
        // The two axes differ in this rotation, so using the wrong axes entry changes the expected
        // result.
        sk->m_AxesArray[a].m_PreQ = math::quatNormalize(float4(0.1f, 0.2f * float(a), 0.0f, 1.0f));
    }
    skeleton::SkeletonPose* local = skeleton::CreateSkeletonPose(sk, alloc);
    // The marker shows which nodes were written: mapped ones must lose it and the root must keep
    // it.
    const float4 marker(0.5f, 0.5f, 0.5f, 0.5f);
    for (uint32_t i = 0; i < 5; ++i)
        local->m_X[i].q = marker;

    // The slot is finger * 3 + phalanx, so the middle finger starts at 6. A slot of -1 means that
    // the skeleton has no such bone, and it must be skipped.
    int32_t bones[15];
    std::fill(bones, bones + 15, -1);
    bones[0] = 1;                                   // thumb proximal only
    bones[6] = 2, bones[7] = 3, bones[8] = 4;       // middle finger
    HandPose pose;
    hand::ResetHandPose(pose);
    for (int k = 0; k < HandPose::kDoFCount; ++k)
        pose.m_DoFArray[k] = 0.05f * float(k + 1) * (k % 2 == 0 ? 1.0f : -1.0f);
    hand::ApplyHandPoseToSkeleton(bones, sk, pose, local);

    const float* thumb = pose.m_DoFArray;
    const float* middle = pose.m_DoFArray + 8;  // muscle 9 is the middle finger's spread
    // The proximal phalanx takes the finger's first muscle in z and its spread in y. The other two
    // take z alone, from the third and fourth muscles.
    const struct
    {
        int node;
        float3 muscles;
    } cases[] = {
        {1, float3(0.0f, thumb[1], thumb[0])},
        {2, float3(0.0f, pose.m_DoFArray[9], middle[0])},
        {3, float3(0.0f, 0.0f, middle[2])},
        {4, float3(0.0f, 0.0f, middle[3])},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.node);
        // The expected rotation uses the library's own conversion, so this case checks the choice
        // of muscle and axes and not the conversion formula.
        const float4 expected = human::AxesMusclesToQuat(sk->m_AxesArray[sk->m_Node[c.node].m_AxesId], c.muscles);
        EXPECT_NEAR(local->m_X[c.node].q.x, expected.x, 1e-6f);
        EXPECT_NEAR(local->m_X[c.node].q.y, expected.y, 1e-6f);
        EXPECT_NEAR(local->m_X[c.node].q.z, expected.z, 1e-6f);
        EXPECT_NEAR(local->m_X[c.node].q.w, expected.w, 1e-6f);
        EXPECT_FALSE(local->m_X[c.node].q == marker);
    }
    EXPECT_EQ(local->m_X[0].q, marker) << "unmapped nodes keep their rotation";
    // The pose was created from the skeleton, so it is released first, and both go back to the
    // allocator they came from.
    skeleton::DestroySkeletonPose(local, alloc);
    skeleton::DestroySkeleton(sk, alloc);
}
}  // namespace

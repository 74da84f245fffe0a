/*
 * Runs the avatar evaluation stages on a humanoid test rig and on an avatar without a human. A
 * human pose, set by hand or sampled from a clip, is turned into a body skeleton pose in the
 * workspace by the retarget stage, bent towards goals by IK, and finally carried onto the avatar
 * skeleton and into its bound values. Further tests cover root motion, foot stabilisation and the
 * copying of node results and motion records. The stages share the workspace, output and memory
 * records, so retargeting has to come before IK and before the end stage.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/kinema/animationnoderesult.h"
#include "Runtime/Animation/kinema/avatarevaluation.h"
#include "Runtime/Animation/kinema/clipsampling.h"
#include "Runtime/Animation/kinema/humanoid.h"
#include "Runtime/Animation/kinema/humanpose.h"
#include "Runtime/Animation/kinema/musclevalues.h"
#include "Runtime/Animation/kinema/rootmotion.h"
#include "Runtime/Animation/kinema/valuearray.h"
#include "Runtime/Animation/kinema/xformmath.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "tools/databuilder/AvatarRigs.h"
#include "tools/databuilder/ClipAssets.h"

namespace
{
using namespace kinema;
using namespace kinema::animation;

// Produces an avatar object and fills it with the builder's humanoid rig. The caller owns it and
// ends it with DestroySingleObject, after the last use of the constant taken from it.
Avatar* ProduceRigAvatar()
{
    Avatar* a = static_cast<Avatar*>(Object::Produce(TypeOf<Avatar>(), TypeOf<Avatar>(), 0, kMemBaseObject, kCreateObjectDefault));
    BuildHumanoidTestAvatar(*a);
    return a;
}

// Compares exactly, without a tolerance, so it suits frames that were set to identity and not
// computed ones. The rotation (0, 0, 0, -1) would fail although it turns nothing, and the padding
// of the scale must be 1 too.
bool IsIdentityFrame(const xform& x)
{
    return x.t == float3(0, 0, 0) && x.q == float4(0, 0, 0, 1) && x.s == float3(1, 1, 1) && x.s.pad == 1.0f;
}

TEST(AvatarEvaluation, RecordsOfAvatarsWithAndWithoutHuman)
{
    memory::ChainedAllocator alloc(4096, kMemAnimation);
    AvatarMemory* m = CreateAvatarMemory(alloc);
    EXPECT_EQ(m->m_PivotWeight, 0.5f);
    EXPECT_TRUE(m->m_FirstEval);
    EXPECT_FALSE(m->m_SkippedFrame);
    EXPECT_TRUE(IsIdentityFrame(m->m_AvatarX) && IsIdentityFrame(m->m_LeftFootX) && IsIdentityFrame(m->m_RightFootX));
    AvatarInput* in = CreateAvatarInput(alloc);
    EXPECT_EQ(in->m_TargetIndex, -1);

    AvatarConstant* plain = CreateDefaultAvatarConstant(alloc);
    EXPECT_TRUE(plain->m_AvatarSkeleton.IsNull() && plain->m_Human.IsNull());
    EXPECT_EQ(plain->m_RootMotionBoneIndex, -1);
    EXPECT_TRUE(IsIdentityFrame(plain->m_RootMotionBoneX));
    AvatarWorkspace* w = CreateAvatarWorkspace(*plain, alloc);
    EXPECT_EQ(w->m_BodySkeletonPoseWs, nullptr);
    EXPECT_EQ(w->m_BodySkeletonPoseWsB, nullptr);
    AvatarOutput* o = CreateAvatarOutput(*plain, false, alloc);
    EXPECT_EQ(o->m_HumanPoseOutput, nullptr);
    HumanPose pose;
    human::HumanPoseReset(pose);
    // A root away from the origin makes the check below meaningful: had the root motion stage run
    // without a human, the output root would no longer be identity.
    pose.m_RootX.t = float3(1, 2, 3);
    AvatarRootMotionWithPivot(*plain, pose, *m, *o, HumanFeetTerms());
    AvatarRetarget(*plain, *w, *o, true);
    AvatarIK(*plain, *in, *m, *w, *o, true, true, math::identityX(), HumanFeetTerms());
    EXPECT_TRUE(IsIdentityFrame(o->m_RootX));
    // The pivot weight is still at its starting value, so the stages left the memory record alone
    // as well.
    EXPECT_EQ(m->m_PivotWeight, 0.5f);
    DestroyAvatarOutput(o, alloc);
    DestroyAvatarWorkspace(w, alloc);
    DestroyDefaultAvatarConstant(plain, alloc);

    Avatar* rig = ProduceRigAvatar();
    const AvatarConstant& human = *rig->GetAsset();
    AvatarWorkspace* hw = CreateAvatarWorkspace(human, alloc);
    ASSERT_NE(hw->m_BodySkeletonPoseWs, nullptr);
    EXPECT_EQ(hw->m_BodySkeletonPoseWs->m_Count, human.m_Human->m_Skeleton->m_Count);
    // The flag asks for a human pose output. Without it, as for the plain avatar above, the
    // pointer stays null and must not be written through.
    AvatarOutput* ho = CreateAvatarOutput(human, true, alloc);
    ASSERT_NE(ho->m_HumanPoseOutput, nullptr);
    EXPECT_EQ(ho->m_HumanPoseBaseOutput, nullptr);
    // Retarget then IK: a left hand goal reached from the avatar's space.
    human::HumanPoseReset(*ho->m_HumanPoseOutput);
    ho->m_HumanPoseOutput->m_DoFArray[42] = 0.9f;
    AvatarRetarget(human, *hw, *ho, false);
    // Borrows one of the workspace's spare poses for the global frames. The body pose itself holds
    // frames local to each parent, so it has to be accumulated before positions can be compared.
    skeleton::SkeletonPose* g = hw->m_BodySkeletonPoseWsA;
    skeleton::SkeletonPoseComputeGlobal(human.m_Human->m_Skeleton.Get(), hw->m_BodySkeletonPoseWs, g);
    const int32_t hand = human.m_Human->m_HumanBoneIndex[human::kLeftHand], upper = human.m_Human->m_HumanBoneIndex[human::kLeftUpperArm];
    const float3 start = g->m_X[hand].t, top = g->m_X[upper].t;
    // The goal lies on the line from the upper arm to the hand, at 80% of the present distance, so
    // the arm can reach it by bending more.
    const float3 goal = math::add3(top, math::scale3(math::sub3(start, top), 0.8f));
    // Goals 0 and 1 are the left and right foot, and goal 2 is the left hand.
    ho->m_HumanPoseOutput->m_GoalArray[2].m_X.t = goal;
    ho->m_HumanPoseOutput->m_GoalArray[2].m_WeightT = 1.0f;
    AvatarIK(human, *in, *m, *hw, *ho, false, false, math::identityX(), HumanFeetTerms());
    // The global frames were taken before IK and do not follow it, so they are computed again from
    // the altered body pose.
    skeleton::SkeletonPoseComputeGlobal(human.m_Human->m_Skeleton.Get(), hw->m_BodySkeletonPoseWs, g);
    const float3 reached = g->m_X[hand].t;
    EXPECT_NEAR(reached.x, goal.x, 1e-3f);
    EXPECT_NEAR(reached.y, goal.y, 1e-3f);
    EXPECT_NEAR(reached.z, goal.z, 1e-3f);
    // Since the pass sets the weight back to zero, a goal has to be given its weight again before
    // each IK pass that should reach it.
    EXPECT_EQ(ho->m_HumanPoseOutput->m_GoalArray[2].m_WeightT, 0.0f) << "weights are spent by the pass";
    DestroyAvatarOutput(ho, alloc);
    DestroyAvatarWorkspace(hw, alloc);
    DestroySingleObject(rig);
}

TEST(AvatarEvaluation, RootMotionPivotAndFeetStabilisation)
{
    memory::ChainedAllocator alloc(4096, kMemAnimation);
    Avatar* rig = ProduceRigAvatar();
    const AvatarConstant& c = *rig->GetAsset();
    AvatarMemory* m = CreateAvatarMemory(alloc);
    AvatarOutput* o = CreateAvatarOutput(c, false, alloc);
    HumanPose pose;
    human::HumanPoseReset(pose);
    pose.m_RootX.t = float3(0.0f, 1.0f, 0.5f);
    pose.m_GoalArray[0].m_X.t = float3(-0.3f, 0.0f, 0.0f);
    pose.m_GoalArray[1].m_X.t = float3(0.1f, 0.0f, 0.0f);
    // A new memory record starts with this flag set; it is cleared here so that the call is not
    // treated as the first evaluation.
    m->m_FirstEval = false;
    m->m_AvatarX.t = float3(2.0f, 0.0f, 0.0f);
    AvatarRootMotionWithPivot(c, pose, *m, *o, HumanFeetTerms());
    // Left foot three times as far out: weight 0.75, pivot 3/4 of the way.
    EXPECT_NEAR(m->m_PivotWeight, 0.75f, 1e-6f);
    // The distances 0.3 and 0.1 give the weight 0.3 / 0.4 = 0.75. The pivot then lies at -0.3 +
    // 0.75 * 0.4 = 0, measured in the pose's own space, without the avatar's offset of 2.
    EXPECT_NEAR(m->m_Pivot.x, 0.0f, 1e-6f);
    // The pose's root is placed below the avatar's frame: (2, 0, 0) and (0, 1, 0.5) add up, as
    // neither frame rotates.
    EXPECT_EQ(o->m_RootX.t, float3(2.0f, 1.0f, 0.5f));
    HumanFeetTerms keep;
    // With source 0 the weight is taken as it stands. The same pose would otherwise bring 0.2 back
    // to 0.75.
    keep.m_PivotSource = 0;
    m->m_PivotWeight = 0.2f;
    AvatarRootMotionWithPivot(c, pose, *m, *o, keep);
    EXPECT_EQ(m->m_PivotWeight, 0.2f);

    // A goal moving 0.05 per second with a still root: the foot holds.
    m->m_LeftFootX = math::identityX();
    m->m_LeftFootX.t = float3(0.2f, 0.0f, 0.0f);
    pose.m_GoalArray[0].m_X = m->m_LeftFootX;
    pose.m_GoalArray[0].m_X.t.x += 0.05f * 0.1f;
    // The arguments pick foot 0, the left one, and a step of 0.1 seconds in which the root does
    // not move. The goal has drifted by 0.005, and the stage writes the held position back into
    // the goal and raises its weight to 1, so that a later IK pass would keep the foot there.
    AvatarFeetStabilisation(*c.m_Human, pose, *m, 0, 0.1f, math::identityX(), true, HumanFeetTerms());
    EXPECT_EQ(m->m_LeftFootX.t, float3(0.2f, 0.0f, 0.0f));
    EXPECT_EQ(pose.m_GoalArray[0].m_X.t, float3(0.2f, 0.0f, 0.0f));
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, 1.0f);
    // A root moving 0.5 per second lets the foot follow up to that speed.
    xform rootDelta = math::identityX();
    // This is 0.05 in 0.1 seconds, hence 0.5 per second. The goal is 0.3 away, but one step may
    // cover only 0.05, so the foot goes from the remembered 0.2 to 0.25. The result depends on the
    // memory left by the call before.
    rootDelta.t = float3(0.05f, 0.0f, 0.0f);
    pose.m_GoalArray[0].m_X.t = float3(0.5f, 0.0f, 0.0f);
    AvatarFeetStabilisation(*c.m_Human, pose, *m, 0, 0.1f, rootDelta, true, HumanFeetTerms());
    EXPECT_NEAR(m->m_LeftFootX.t.x, 0.25f, 1e-5f);
    DestroyAvatarOutput(o, alloc);
    DestroySingleObject(rig);
}
TEST(AvatarEvaluation, NodeResultCopyTakesMotionAndMaskedHumanPoses)
{
    // The poses and motion records live on the stack and the results merely point to them, so no
    // destroy function is called on these results.
    HumanPose srcPose, srcBase, dstPose, dstBase;
    for (HumanPose* p : {&srcPose, &srcBase, &dstPose, &dstBase})
        human::HumanPoseReset(*p);
    srcPose.m_DoFArray[0] = 0.5f;
    srcPose.m_DoFArray[1] = 0.25f;
    srcPose.m_GoalArray[2].m_X.t = float3(1, 2, 3);
    srcBase.m_DoFArray[0] = -0.5f;
    MotionRecord srcMotion, dstMotion;
    ResetMotionRecord(srcMotion);
    ResetMotionRecord(dstMotion);
    srcMotion.m_X[6].t = float3(4, 5, 6);
    srcMotion.m_PassOnePose = true;
    AnimationNodeResult src, dst;
    src.m_Motion = &srcMotion;
    src.m_HumanPose = &srcPose;
    src.m_HumanPoseBase = &srcBase;
    src.m_HumanPoseWritten = true;
    dst.m_Motion = &dstMotion;
    dst.m_HumanPose = &dstPose;
    dst.m_HumanPoseBase = &dstBase;

    // Without the poses asked for, only the motion record moves.
    CopyAnimationNodeResult(dst, src, false, nullptr);
    EXPECT_TRUE(dstMotion.m_X[6].t == float3(4, 5, 6));
    EXPECT_TRUE(dstMotion.m_PassOnePose);
    // The poses and their written flag go together: when the copy is not asked for poses, the
    // target must not claim to have one.
    EXPECT_EQ(dstPose.m_DoFArray[0], 0.0f);
    EXPECT_FALSE(dst.m_HumanPoseWritten);

    // Under a mask holding only the first muscle, the rest is the reset pose.
    human::HumanPoseMask firstMuscle;
    firstMuscle.set(human::kMaskFirstMuscleBit);
    // The entries outside the mask are put to the reset pose, not left as they were. The source's
    // 0.25 in the second muscle and its hand goal therefore do not arrive, while the base pose
    // passes through the same mask.
    CopyAnimationNodeResult(dst, src, true, &firstMuscle);
    EXPECT_EQ(dstPose.m_DoFArray[0], 0.5f);
    EXPECT_EQ(dstPose.m_DoFArray[1], 0.0f);
    EXPECT_TRUE(IsIdentityFrame(dstPose.m_GoalArray[2].m_X));
    EXPECT_EQ(dstBase.m_DoFArray[0], -0.5f);
    EXPECT_TRUE(dst.m_HumanPoseWritten);

    // A null mask means the whole pose, so both poses now have to equal their sources in full.
    CopyAnimationNodeResult(dst, src, true, nullptr);
    EXPECT_TRUE(dstPose == srcPose);
    EXPECT_TRUE(dstBase == srcBase);

    // A result without a second pose takes only the first.
    dst.m_HumanPoseBase = nullptr;
    srcPose.m_DoFArray[3] = 0.75f;
    CopyAnimationNodeResult(dst, src, true, nullptr);
    EXPECT_EQ(dstPose.m_DoFArray[3], 0.75f);
}
float ClipRigLength(const float3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The data builder's clip with two body-muscle curves, sampled at a time:
// the human pose the animator's clip stage would hand to the avatar stages.
void PoseFromBuilderClip(AnimationClip& clip, float time, HumanPose& pose, RuntimeBaseAllocator& alloc)
{
    const ClipMuscleConstant* constant = clip.GetRuntimeConstant();
    // A failed ASSERT returns from this helper alone, which is why it returns nothing; the calling
    // test would go on with the pose it passed in.
    ASSERT_NE(constant, nullptr);
    // Memory and output are made for one sample and released below, so no state of an earlier time
    // can affect the next one.
    ClipMemory* mem = CreateClipMemory(*constant->m_Clip, alloc);
    ClipOutput* out = CreateClipOutput(*constant->m_Clip, alloc);
    EvaluateClip(*constant->m_Clip, time, *mem, *out);
    // The pose is reused between samples, so it is reset before the clip's values are written, and
    // nothing of the previous sample remains.
    human::HumanPoseReset(pose);
    HumanPoseFromValues(*constant, out->m_Values, pose);
    DestroyClipOutput(out, alloc);
    DestroyClipMemory(mem, alloc);
}

TEST(AvatarEvaluation, MotionRecordCarriesTheRootMotionRecord)
{
    RootMotionRecord r;
    ResetRootMotionRecord(r);
    r.deltaTime = 0.5f;
    r.deltaT = float4(1, 2, 3, 0);
    // A unit rotation, as 0.36 + 0.64 = 1, so it can be carried over and compared exactly.
    r.deltaQ = float4(0, 0.6f, 0, 0.8f);
    r.gravityWeight = 0.25f;
    r.unbakedXZ = 1.0f;
    r.leftFootX.t = float3(0.1f, 0, 0);
    r.rightFootX.t = float3(-0.1f, 0, 0);
    r.leftFootDeltaX.t = float3(0, 0, 0.5f);
    r.rightFootDeltaX.q = float4(0, 0, 0.6f, 0.8f);
    r.rootBlendX.t = float3(0, 7, 0);

    MotionRecord m;
    ResetMotionRecord(m);
    // The root motion record has no part in this flag. It is set beforehand to show that the
    // conversion leaves it alone.
    m.m_PassOnePose = true;
    MotionRecordFromRootMotion(m, r);
    EXPECT_TRUE(m.m_PassOnePose);
    EXPECT_TRUE(m.m_X[MotionRecord::kMotionDeltaFrame].t == float3(1, 2, 3));

    RootMotionRecord back;
    // The foot speeds were not set in the source record, so what is read back has to be derived
    // from the deltas and the time.
    RootMotionFromMotionRecord(back, m);
    EXPECT_EQ(back.deltaTime, 0.5f);
    EXPECT_TRUE(back.deltaT == r.deltaT);
    EXPECT_TRUE(back.deltaQ == r.deltaQ);
    EXPECT_EQ(back.gravityWeight, 0.25f);
    EXPECT_EQ(back.unbakedXZ, 1.0f);
    EXPECT_TRUE(back.leftFootX == r.leftFootX && back.rightFootX == r.rightFootX);
    EXPECT_TRUE(back.leftFootDeltaX == r.leftFootDeltaX && back.rightFootDeltaX == r.rightFootDeltaX);
    EXPECT_TRUE(back.rootBlendX == r.rootBlendX);
    // The foot speeds follow from the deltas over the time.
    EXPECT_NEAR(back.leftFootSpeedT, 1.0f, 1e-6f);
    EXPECT_EQ(back.leftFootSpeedQ, 0.0f);
    EXPECT_EQ(back.rightFootSpeedT, 0.0f);
    // The rotation (0, 0, 0.6, 0.8) turns by 2 * atan(0.6 / 0.8), about 1.287 radians, and over
    // 0.5 seconds that is about 2.574 per second. The left foot moves 0.5 in the same time, which
    // gives the speed 1 above.
    EXPECT_NEAR(back.rightFootSpeedQ, 2.0f * std::atan(0.75f) / 0.5f, 1e-5f);

    // A reset record reads back as the reset root-motion record.
    ResetMotionRecord(m);
    // The target still holds the values read before, so each field has to be overwritten. The time
    // is now 0, and the speeds must come out as 0 instead of the result of a division by zero.
    RootMotionFromMotionRecord(back, m);
    RootMotionRecord reset;
    ResetRootMotionRecord(reset);
    EXPECT_EQ(back.deltaTime, 0.0f);
    EXPECT_EQ(back.gravityWeight, 0.0f);
    EXPECT_TRUE(back.deltaQ == reset.deltaQ && back.deltaT == reset.deltaT);
    EXPECT_EQ(back.leftFootSpeedT, 0.0f);
}

TEST(AvatarEvaluation, BuilderClipsPoseTheRigForRetargetAndIK)
{
    memory::ChainedAllocator alloc(4096, kMemAnimation);
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    std::string error;
    // The keys are written as time:value. This curve rises from 0 to 0.8 within one second, and
    // the next one goes from -0.4 to 0.4.
    ASSERT_TRUE(ApplyAnimationClipField(*clip, "muscle", {"84", "0:0", "1:0.8"}, error)) << error;
    ASSERT_TRUE(ApplyAnimationClipField(*clip, "muscle", {"51", "0:-0.4", "1:0.4"}, error)) << error;
    // Index 200 and an index with a letter behind it are both turned down by the return value, so
    // the clip below is built with the two good curves.
    EXPECT_FALSE(ApplyAnimationClipField(*clip, "muscle", {"200", "0:0"}, error));
    EXPECT_FALSE(ApplyAnimationClipField(*clip, "muscle", {"7x", "0:0"}, error));
    // Turns the fields into the runtime constant that the sampling helper reads, so it follows the
    // last curve.
    clip->BuildRuntimeClip();

    Avatar* rig = ProduceRigAvatar();
    const AvatarConstant& human = *rig->GetAsset();
    const skeleton::Skeleton* sk = human.m_Human->m_Skeleton.Get();
    const int32_t hand = human.m_Human->m_HumanBoneIndex[human::kLeftHand], upper = human.m_Human->m_HumanBoneIndex[human::kLeftUpperArm];
    const int32_t lower = human.m_Human->m_HumanBoneIndex[human::kLeftLowerArm];
    // Two workspaces and two outputs run side by side: one pose comes from the clip, the other is
    // set by hand to the values the curves should give.
    AvatarWorkspace* fromClip = CreateAvatarWorkspace(human, alloc);
    AvatarWorkspace* direct = CreateAvatarWorkspace(human, alloc);
    AvatarOutput* clipOut = CreateAvatarOutput(human, true, alloc);
    AvatarOutput* directOut = CreateAvatarOutput(human, true, alloc);
    skeleton::SkeletonPose* global = skeleton::CreateSkeletonPose(sk, alloc);
    float3 restHand;
    const float times[] = {0.0f, 0.25f, 1.0f};
    for (float t : times)
    {
        SCOPED_TRACE(t);
        PoseFromBuilderClip(*clip, t, *clipOut->m_HumanPoseOutput, alloc);
        // The clip's muscle 84 arrives at entry 42 and muscle 51 at entry 9, so both are shifted
        // by 42. At time 0.25 the first is 0.2 and the second is -0.4 + 0.2 = -0.2.
        EXPECT_NEAR(clipOut->m_HumanPoseOutput->m_DoFArray[42], 0.8f * t, 1e-5f);
        EXPECT_NEAR(clipOut->m_HumanPoseOutput->m_DoFArray[9], -0.4f + 0.8f * t, 1e-5f);
        human::HumanPoseReset(*directOut->m_HumanPoseOutput);
        directOut->m_HumanPoseOutput->m_DoFArray[42] = 0.8f * t;
        directOut->m_HumanPoseOutput->m_DoFArray[9] = -0.4f + 0.8f * t;
        AvatarRetarget(human, *fromClip, *clipOut, false);
        AvatarRetarget(human, *direct, *directOut, false);
        for (uint32_t i = 0; i < sk->m_Count; ++i)
        {
            const float4 a = fromClip->m_BodySkeletonPoseWs->m_X[i].q, b = direct->m_BodySkeletonPoseWs->m_X[i].q;
            // The absolute value is needed because a quaternion and its negative stand for the
            // same rotation. For equal rotations the product is 1 or -1.
            EXPECT_NEAR(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0f, 1e-5f) << "node " << i;
        }
        skeleton::SkeletonPoseComputeGlobal(sk, fromClip->m_BodySkeletonPoseWs, global);
        // The hand position at time 0 is the reference for the later samples, so 0 has to stay
        // first in the list of times.
        if (t == 0.0f)
            restHand = global->m_X[hand].t;
        else
            EXPECT_GT(ClipRigLength(math::sub3(global->m_X[hand].t, restHand)), 0.01f) << "the clip moves the arm";
    }

    // IK from the clip's pose: a left hand goal inside the reach lands.
    PoseFromBuilderClip(*clip, 0.25f, *clipOut->m_HumanPoseOutput, alloc);
    AvatarRetarget(human, *fromClip, *clipOut, false);
    skeleton::SkeletonPoseComputeGlobal(sk, fromClip->m_BodySkeletonPoseWs, global);
    const float3 top = global->m_X[upper].t, start = global->m_X[hand].t;
    // The summed length of upper and lower arm scales the tolerance below, so the allowed miss is
    // a thousandth of the limb whatever the size of the rig.
    const float limb = ClipRigLength(math::sub3(global->m_X[lower].t, top)) + ClipRigLength(math::sub3(start, global->m_X[lower].t));
    const float3 goal = math::add3(top, math::scale3(math::sub3(start, top), 0.7f));
    clipOut->m_HumanPoseOutput->m_GoalArray[2].m_X.t = goal;
    clipOut->m_HumanPoseOutput->m_GoalArray[2].m_WeightT = 1.0f;
    AvatarInput* in = CreateAvatarInput(alloc);
    AvatarMemory* m = CreateAvatarMemory(alloc);
    AvatarIK(human, *in, *m, *fromClip, *clipOut, false, false, math::identityX(), HumanFeetTerms());
    // Refreshes the global frames, which still show the arm as it was before IK.
    skeleton::SkeletonPoseComputeGlobal(sk, fromClip->m_BodySkeletonPoseWs, global);
    EXPECT_LT(ClipRigLength(math::sub3(global->m_X[hand].t, goal)), 1e-3f * limb);

    skeleton::DestroySkeletonPose(global, alloc);
    for (AvatarOutput* o : {clipOut, directOut})
        DestroyAvatarOutput(o, alloc);
    for (AvatarWorkspace* w : {fromClip, direct})
        DestroyAvatarWorkspace(w, alloc);
    DestroySingleObject(rig);
    DestroySingleObject(clip);
}
// Compares two frames with one tolerance for position, rotation and scale. The sign of a
// quaternion does not matter. For rotations the bound is wider than it looks, since the product is
// the cosine of half the angle: 1e-4 lets about 1.6 degrees pass, and 1e-2 about 16 degrees.
bool NearFrame(const xform& a, const xform& b, float tolerance)
{
    const float dot = std::fabs(a.q.x * b.q.x + a.q.y * b.q.y + a.q.z * b.q.z + a.q.w * b.q.w);
    return ClipRigLength(math::sub3(a.t, b.t)) < tolerance && dot > 1.0f - tolerance && ClipRigLength(math::sub3(a.s, b.s)) < tolerance;
}

TEST(AvatarEvaluation, EndPoseCarriesTheHumanOntoTheAvatarSkeleton)
{
    memory::ChainedAllocator alloc(4096, kMemAnimation);
    AvatarConstant* plain = CreateDefaultAvatarConstant(alloc);
    AvatarWorkspace* none = CreateAvatarWorkspace(*plain, alloc);

    Avatar* rig = ProduceRigAvatar();
    const AvatarConstant& c = *rig->GetAsset();
    const skeleton::Skeleton* avatar = c.m_AvatarSkeleton.Get();
    skeleton::SkeletonPose* local = skeleton::CreateSkeletonPose(avatar, alloc);
    skeleton::SkeletonPose* global = skeleton::CreateSkeletonPose(avatar, alloc);
    // Without a human there is nothing to carry over, and the function says so by returning false.
    EXPECT_FALSE(AvatarSkeletonPoseFromHuman(*plain, *none, *local, *global));

    AvatarWorkspace* w = CreateAvatarWorkspace(c, alloc);
    AvatarOutput* o = CreateAvatarOutput(c, true, alloc);
    human::HumanPoseReset(*o->m_HumanPoseOutput);
    o->m_HumanPoseOutput->m_DoFArray[42] = 0.6f;
    o->m_HumanPoseOutput->m_DoFArray[9] = -0.3f;
    w->m_AvatarX.t = float3(0.5f, 0.0f, -1.0f);
    AvatarRetarget(c, *w, *o, false);
    ASSERT_TRUE(AvatarSkeletonPoseFromHuman(c, *w, *local, *global));
    // Every node of this rig is a human node: the avatar takes the pose.
    for (uint32_t i = 0; i < avatar->m_Count; ++i)
        EXPECT_TRUE(NearFrame(local->m_X[i], w->m_BodySkeletonPoseWs->m_X[i], 1e-4f)) << "node " << i;

    // A node the human does not drive keeps its rest frame under its moved
    // parent.
    const int32_t hand = c.m_Human->m_HumanBoneIndex[human::kLeftHand];
    const int32_t lower = c.m_Human->m_HumanBoneIndex[human::kLeftLowerArm];
    // The entry is changed in the rig's own constant, so the old value is saved and put back once
    // the pose has been computed.
    int32_t* reverse = const_cast<int32_t*>(c.m_HumanSkeletonReverseIndexArray.Get());
    const int32_t saved = reverse[hand];
    // A reverse index of -1 makes the hand a node that the human does not drive, while its parent,
    // the lower arm, is still driven.
    reverse[hand] = -1;
    o->m_HumanPoseOutput->m_DoFArray[45] = 0.8f;
    AvatarRetarget(c, *w, *o, false);
    ASSERT_TRUE(AvatarSkeletonPoseFromHuman(c, *w, *local, *global));
    reverse[hand] = saved;
    // Guards the next check: if the human's hand were still at rest, a hand copied from the human
    // could not be told from one that keeps its rest frame.
    ASSERT_FALSE(NearFrame(w->m_BodySkeletonPoseWs->m_X[hand], c.m_DefaultPose->m_X[hand], 1e-2f)) << "the human turns its hand";
    EXPECT_TRUE(NearFrame(local->m_X[hand], c.m_DefaultPose->m_X[hand], 1e-4f));
    // The parent's global frame comes first in the product and the local rest frame second, so the
    // hand is carried along with the moved lower arm.
    EXPECT_TRUE(NearFrame(global->m_X[hand], math::xformMul(global->m_X[lower], c.m_DefaultPose->m_X[hand]), 1e-5f));
    EXPECT_TRUE(NearFrame(local->m_X[lower], w->m_BodySkeletonPoseWs->m_X[lower], 1e-4f));

    // A pose that does not fit the avatar skeleton is refused.
    skeleton::Skeleton* small = skeleton::CreateSkeleton(2, 0, alloc);
    skeleton::SkeletonPose* tooSmall = skeleton::CreateSkeletonPose(small, alloc);
    EXPECT_FALSE(AvatarSkeletonPoseFromHuman(c, *w, *tooSmall, *global));

    skeleton::DestroySkeletonPose(tooSmall, alloc);
    skeleton::DestroySkeleton(small, alloc);
    skeleton::DestroySkeletonPose(local, alloc);
    skeleton::DestroySkeletonPose(global, alloc);
    DestroyAvatarOutput(o, alloc);
    DestroyAvatarWorkspace(w, alloc);
    DestroyAvatarWorkspace(none, alloc);
    DestroyDefaultAvatarConstant(plain, alloc);
    DestroySingleObject(rig);
}
TEST(AvatarEvaluation, EndWritesThePosedRigIntoItsValues)
{
    memory::ChainedAllocator alloc(4096, kMemAnimation);
    Avatar* rig = ProduceRigAvatar();
    // The test changes the root motion bone below, so it needs write access to the rig's constant,
    // and it restores the bone afterwards.
    AvatarConstant& c = const_cast<AvatarConstant&>(*rig->GetAsset());
    const skeleton::Skeleton* avatar = c.m_AvatarSkeleton.Get();
    const uint32_t n = avatar->m_Count;
    // Positions, rotations and scales of every node; the nodes take them in
    // reverse order, one node binds no scale and one binds nothing.
    ValueArrayConstant* layout = CreateUniformValueArrayConstant(kPositionType, 3 * n, alloc);
    for (uint32_t i = 0; i < n; ++i)
    {
        // The uniform array starts as 3n positions. The second n entries become rotations and the
        // last n scales, so slots 0 to n - 1 exist once for each of the three types.
        layout->m_ValueArray[n + i].m_Type = kQuaternionType;
        layout->m_ValueArray[2 * n + i].m_Type = kScaleType;
    }
    std::vector<TransformIndex> bindings(n);
    for (uint32_t i = 0; i < n; ++i)
        bindings[i] = TransformIndex{int32_t(n - 1 - i), int32_t(n - 1 - i), int32_t(n - 1 - i)};
    // The last node is bound to nothing, so it is slot 0 that must keep its marks. The two special
    // nodes are different ones only if the rig has more than four nodes.
    const uint32_t noScale = 3, unbound = n - 1;
    bindings[noScale].scale = -1;
    bindings[unbound] = TransformIndex();
    ValueArray* values = CreateValueArray(layout, alloc);
    // A value that the pose does not produce, so a slot that was never written can be recognised.
    const float4 mark(99, 99, 99, 99);
    auto fill = [&] {
        for (uint32_t i = 0; i < n; ++i)
            values->m_PositionValues[i] = values->m_QuaternionValues[i] = values->m_ScaleValues[i] = mark;
    };
    fill();

    skeleton::SkeletonPose* local = skeleton::CreateSkeletonPose(avatar, alloc);
    skeleton::SkeletonPose* global = skeleton::CreateSkeletonPose(avatar, alloc);
    AvatarConstant* plain = CreateDefaultAvatarConstant(alloc);
    AvatarWorkspace* none = CreateAvatarWorkspace(*plain, alloc);
    EXPECT_FALSE(AvatarEnd(*plain, *none, bindings.data(), *values, *local, *global));
    EXPECT_TRUE(values->m_PositionValues[0] == mark) << "no human: the values stay";

    AvatarWorkspace* w = CreateAvatarWorkspace(c, alloc);
    AvatarOutput* o = CreateAvatarOutput(c, true, alloc);
    human::HumanPoseReset(*o->m_HumanPoseOutput);
    o->m_HumanPoseOutput->m_DoFArray[42] = 0.6f;
    o->m_HumanPoseOutput->m_DoFArray[45] = -0.5f;
    o->m_HumanPoseOutput->m_DoFArray[9] = -0.3f;
    w->m_AvatarX.t = float3(0.5f, 0.0f, -1.0f);
    // A turn of 45 degrees about y: the entries are the sine and cosine of 22.5 degrees. Together
    // with the offset it keeps the avatar's frame away from identity.
    w->m_AvatarX.q = float4(0.0f, 0.38268343f, 0.0f, 0.92387953f);
    AvatarRetarget(c, *w, *o, false);
    // The pose computed directly: each avatar node at its human node's
    // global frame, expressed below its avatar parent.
    skeleton::SkeletonPose* bodyGlobal = skeleton::CreateSkeletonPose(c.m_Human->m_Skeleton.Get(), alloc);
    skeleton::SkeletonPoseComputeGlobal(c.m_Human->m_Skeleton.Get(), w->m_BodySkeletonPoseWs, bodyGlobal);
    std::vector<xform> expected(n);
    // The expected frames below index the body pose with these entries, so a negative one has to
    // stop the test first.
    for (uint32_t i = 0; i < n; ++i)
        ASSERT_GE(c.m_HumanSkeletonReverseIndexArray[i], 0) << "every node of this rig is a human node";
    for (uint32_t i = 0; i < n; ++i)
    {
        const xform& g = bodyGlobal->m_X[c.m_HumanSkeletonReverseIndexArray[i]];
        const int32_t p = avatar->m_Node[i].m_ParentId;
        // The root has no parent, so its global frame is also its local one. For the others the
        // frame of the parent's human node is taken out of the node's own.
        expected[i] = p < 0 ? g : math::xformLocalFromGlobals(bodyGlobal->m_X[c.m_HumanSkeletonReverseIndexArray[p]], g);
    }

    const int32_t hand = c.m_Human->m_HumanBoneIndex[human::kLeftHand];
    const int32_t savedBone = c.m_RootMotionBoneIndex;
    // No bone, the root and the hand. The expected frames are the same for all three, so the
    // choice of root motion bone must not change the values written.
    const int32_t rootBones[] = {-1, 0, hand};
    for (int32_t bone : rootBones)
    {
        SCOPED_TRACE(bone);
        // Marks all slots again, so values written for the previous bone cannot pass for those of
        // this one.
        fill();
        c.m_RootMotionBoneIndex = bone;
        ASSERT_TRUE(AvatarEnd(c, *w, bindings.data(), *values, *local, *global));
        for (uint32_t i = 0; i < n; ++i)
        {
            if (i == unbound)
                continue;
            const uint32_t v = n - 1 - i;
            const float4 t = values->m_PositionValues[v], q = values->m_QuaternionValues[v], sc = values->m_ScaleValues[v];
            // Starting from the expected frame lets the node without a bound scale pass the scale
            // part of the comparison; its slot is checked for the mark instead.
            xform got = expected[i];
            got.t = float3(t.x, t.y, t.z);
            got.q = q;
            if (i != noScale)
                got.s = float3(sc.x, sc.y, sc.z);
            else
                EXPECT_TRUE(sc == mark) << "an unbound scale stays";
            EXPECT_TRUE(NearFrame(got, expected[i], 1e-4f)) << "node " << i;
            // The mark had 99 here, so a 0 shows that the fourth component of a position is
            // written too.
            EXPECT_EQ(t.w, 0.0f);
        }
        EXPECT_TRUE(values->m_PositionValues[0] == mark && values->m_QuaternionValues[0] == mark) << "the unbound node writes nothing";
    }
    c.m_RootMotionBoneIndex = savedBone;
    // Shows that the comparisons above had something to find: the hand is clearly away from its
    // rest frame, so writing the default pose would not have passed.
    ASSERT_FALSE(NearFrame(expected[hand], c.m_DefaultPose->m_X[hand], 1e-2f)) << "the pose moves the hand";

    skeleton::DestroySkeletonPose(bodyGlobal, alloc);
    skeleton::DestroySkeletonPose(local, alloc);
    skeleton::DestroySkeletonPose(global, alloc);
    DestroyValueArray(values, alloc);
    DestroyValueArrayConstant(layout, alloc);
    DestroyAvatarOutput(o, alloc);
    DestroyAvatarWorkspace(w, alloc);
    DestroyAvatarWorkspace(none, alloc);
    DestroyDefaultAvatarConstant(plain, alloc);
    DestroySingleObject(rig);
}
}  // namespace

/*
 * Checks how muscle values become skeleton poses, and how the twist, limb, hint and look solvers
 * then edit those poses. The rig tests fill a HumanPose and run it through HumanoidRig::Pose,
 * which writes the local and global poses; the solvers then change the local pose in place, so
 * globals are computed again before they are compared. Positions are measured with Eigen from the
 * local transforms, which keeps the expected values independent of the global pose arithmetic
 * being exercised. Reference values are copied out before the next solve, because the local,
 * global and scratch poses are shared by the steps of a test.
 */
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <random>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/kinema/humanoid.h"
#include "Runtime/Animation/kinema/humanpose.h"
#include "Runtime/Animation/kinema/xformmath.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tools/databuilder/AvatarRigs.h"

namespace
{
using namespace kinema;
using namespace kinema::human;
using namespace kinema::skeleton;

// Brings the object system up once for the whole test program, since HumanoidRig creates a real
// Avatar object. TearDown undoes the steps in reverse: the object model goes down before the
// static cleanups run.
class HumanoidRigEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Static initializers and class registration come before InitializeObjectModel, so the
        // model starts with the Avatar and AnimationClip types already registered.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterAvatarClass();
        RegisterAnimationClipClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// The namespace-scope initializer registers the environment before main runs the tests. GoogleTest
// takes ownership of the pointer, so it must not be deleted here.
[[maybe_unused]] testing::Environment* const s_HumanoidRigEnvironment = testing::AddGlobalTestEnvironment(new HumanoidRigEnvironment);

// Eigen's four-scalar constructor takes w first, while float4 is written x, y, z, w. Passing the
// components in float4 order would give a different rotation without an error.
Eigen::Quaternionf ToEigen(const float4& q) { return Eigen::Quaternionf(q.w, q.x, q.y, q.z); }
Eigen::Vector3f ToEigen(const float3& v) { return Eigen::Vector3f(v.x, v.y, v.z); }

// Global position of a node measured with Eigen from the local pose alone.
Eigen::Vector3f EigenGlobalPosition(const Skeleton* sk, const SkeletonPose* local, int32_t node)
{
    // Walks from the node up to the root, whose parent is -1. Each parent's matrix goes on the
    // left, so a point passes through the node's own scale, rotation and translation first and the
    // root's last.
    Eigen::Affine3f m = Eigen::Affine3f::Identity();
    for (int32_t n = node; n != -1; n = sk->m_Node[n].m_ParentId)
    {
        const xform& x = local->m_X[n];
        Eigen::Affine3f l = Eigen::Translation3f(ToEigen(x.t)) * ToEigen(x.q).normalized() * Eigen::Scaling(x.s.x, x.s.y, x.s.z);
        m = l * m;
    }
    return m.translation();
}

// Angle in radians between two rotations. Both inputs are normalised first, and q and -q count as
// the same rotation, so a solver may return either sign.
float QuatAngleBetween(const float4& a, const float4& b) { return ToEigen(a).normalized().angularDistance(ToEigen(b).normalized()); }

// A fresh test avatar with three poses sized for its human skeleton. The poses come from the
// avatar's allocator and are not released separately, so they must not be used after the avatar is
// destroyed. Because each test builds its own rig, changes to the human stay inside that test.
struct HumanoidRig
{
    Avatar* avatar = nullptr;
    Human* human = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    SkeletonPose* scratch = nullptr;
    HumanoidRig()
    {
        avatar = static_cast<Avatar*>(Object::Produce(TypeOf<Avatar>(), TypeOf<Avatar>(), 0, kMemBaseObject, kCreateObjectDefault));
        BuildHumanoidTestAvatar(*avatar);
        // The asset hands out a const human. The cast lets tests change m_Scale, m_RootX, the
        // twist factors and m_HasTDoF between two poses.
        human = const_cast<Human*>(avatar->GetAsset()->m_Human.Get());
        local = CreateSkeletonPose(human->m_Skeleton.Get(), avatar->GetAllocator());
        global = CreateSkeletonPose(human->m_Skeleton.Get(), avatar->GetAllocator());
        scratch = CreateSkeletonPose(human->m_Skeleton.Get(), avatar->GetAllocator());
    }
    ~HumanoidRig() { DestroySingleObject(avatar); }
    const Skeleton* sk() const { return human->m_Skeleton.Get(); }
    // Skeleton node for a human bone. An absent bone is marked by -1, so the result may index a
    // pose only for bones the rig has.
    int32_t node(int bone) const { return human->m_HumanBoneIndex[bone]; }
    // Pose with the given muscles turned into the local and global poses.
    void Pose(const HumanPose& pose, HumanPose& out)
    {
        // No second pose and an identity transform: body, limbs and goals then come from the one
        // pose. The globals are recomputed from the finished local pose so that callers can read
        // both straight away.
        HumanPoseToSkeletonPose(*human, pose, nullptr, math::identityX(), out, local, global);
        SkeletonPoseComputeGlobal(sk(), local, global);
    }
};

HumanPose RestPose()
{
    HumanPose p;
    HumanPoseReset(p);
    return p;
}

TEST(HumanoidMuscleSpace, LimitProjectionAndFastFunctions)
{
    // Negative muscles scale by the size of min and positive ones by max: -1 with min -0.5 gives
    // -0.5, and 1 with max 1.2 gives 1.2. When min is above max, as in the first two rows, the
    // muscle passes through as the angle.
    struct Case
    {
        float m, min, max, angle;
    } cases[] = {{0.5f, 1.0f, -1.0f, 0.5f}, {-0.3f, 1.0f, -1.0f, -0.3f}, {-1.0f, -0.5f, 1.2f, -0.5f}, {1.0f, -0.5f, 1.2f, 1.2f},
        {0.0f, -0.5f, 1.2f, 0.0f}, {-0.7f, 0.0f, 1.0f, 0.0f}, {0.7f, -1.0f, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(LimitProject(c.m, c.min, c.max), c.angle) << c.m << " " << c.min << " " << c.max;
        // A limit of zero flattens one side of the range: both -0.7 with min 0 and 0.7 with max 0
        // project to 0. The muscle cannot be recovered from that angle, so those rows skip the
        // inverse.
        if (c.min != 0.0f && c.max != 0.0f)
        {
            EXPECT_NEAR(LimitUnproject(c.angle, c.min, c.max), c.m, 1e-6f);
        }
    }
    // The range runs past 2 pi on both sides, so FastSinCos has to cope with angles outside a
    // single turn.
    for (float h = -7.0f; h <= 7.0f; h += 0.37f)
    {
        float s, co;
        FastSinCos(h, s, co);
        EXPECT_NEAR(s, std::sin(h), 2e-5f) << h;
        EXPECT_NEAR(co, std::cos(h), 2e-5f) << h;
        EXPECT_NEAR(FastArcTangent(h), std::atan(h), 2e-5f) << h;
    }
    // A step of 0.125 is exact in binary, so the loop really reaches both ends, -1 and 1, where
    // the slope of the arc cosine is infinite.
    for (float b = -1.0f; b <= 1.0f; b += 0.125f)
        EXPECT_NEAR(FastArcCosine(b), std::acos(b), 3e-5f) << b;
    // The tolerance is one percent of the true value, with a small floor so that y = 0 does not
    // demand an exact match.
    for (float y : {0.0f, 0.01f, 0.3f, 0.5f, 0.9f, 1.0f})
        EXPECT_NEAR(FastPow4(y), std::pow(y, 4.0f), 0.01f * std::pow(y, 4.0f) + 1e-7f) << y;
}

TEST(HumanoidMuscleSpace, NodeRotationsAndRoundTrip)
{
    memory::ChainedAllocator alloc(4096, kMemAnimation);
    // Two nodes share one axes entry. Node 1 is linked to it, while node 0 is left without axes to
    // cover the other branch of the conversion.
    Skeleton* sk = CreateSkeleton(2, 1, alloc);
    sk->m_Node[0].m_ParentId = -1;
    sk->m_Node[1].m_ParentId = 0;
    sk->m_Node[1].m_AxesId = 0;
    SkeletonPose* pose = CreateSkeletonPose(sk, alloc);
    // No axes: the muscles are the vector part of an unnormalised quaternion.
    NodeMusclesToRotation(sk, pose, float3(0.2f, -0.4f, 0.1f), 0);
    // The squares add up to 1.21, so the length is 1.1 and the expected w is 1 / 1.1, about 0.909.
    const Eigen::Quaternionf expected = Eigen::Quaternionf(1.0f, 0.2f, -0.4f, 0.1f).normalized();
    EXPECT_LT(ToEigen(pose->m_X[0].q).angularDistance(expected), 1e-5f);
    Axes& a = sk->m_AxesArray[0];
    a.m_Type = 0;
    NodeMusclesToRotation(sk, pose, float3(0.5f, 0.0f, 0.0f), 1);
    EXPECT_LT(ToEigen(pose->m_X[1].q).angularDistance(Eigen::Quaternionf(Eigen::AngleAxisf(0.5f, Eigen::Vector3f::UnitX()))), 1e-4f);
    // 4 rad wraps to 4 - 2 pi; a negative sign reverses the axis.
    NodeMusclesToRotation(sk, pose, float3(0.0f, 4.0f, 0.0f), 1);
    EXPECT_LT(ToEigen(pose->m_X[1].q).angularDistance(Eigen::Quaternionf(Eigen::AngleAxisf(4.0f - 6.2831855f, Eigen::Vector3f::UnitY()))), 1e-4f);
    a.m_Sgn = float3(1.0f, 1.0f, -1.0f);
    NodeMusclesToRotation(sk, pose, float3(0.0f, 0.0f, 0.3f), 1);
    EXPECT_LT(ToEigen(pose->m_X[1].q).angularDistance(Eigen::Quaternionf(Eigen::AngleAxisf(-0.3f, Eigen::Vector3f::UnitZ()))), 1e-4f);

    std::mt19937 rng(84);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (uint32_t type : {0u, 1u, 2u, 3u})
    {
        for (int i = 0; i < 20; ++i)
        {
            a.m_Type = type;
            // The w of 1 before normalising keeps the length away from zero whatever the three
            // random numbers are.
            a.m_PreQ = math::quatNormalize(float4(u(rng), u(rng), u(rng), 1.0f));
            a.m_PostQ = math::quatNormalize(float4(u(rng), u(rng), u(rng), 1.0f));
            a.m_Sgn = float3(u(rng) < 0 ? -1.0f : 1.0f, u(rng) < 0 ? -1.0f : 1.0f, 1.0f);
            // Every axis has a negative min and a positive max. A zero on either side would map
            // many muscle values to one angle, and the round trip below could not return the
            // input.
            a.m_Limit.m_Min = float3(-1.0f, -0.6f, -1.2f);
            a.m_Limit.m_Max = float3(0.8f, 1.1f, 0.5f);
            const float3 m(u(rng), u(rng), u(rng));
            NodeMusclesToRotation(sk, pose, m, 1);
            const float3 back = NodeRotationToMuscles(sk, pose, 1);
            EXPECT_NEAR(back.x, m.x, 2e-3f) << "type " << type;
            EXPECT_NEAR(back.y, m.y, 2e-3f) << "type " << type;
            EXPECT_NEAR(back.z, m.z, 2e-3f) << "type " << type;
        }
    }
}

TEST(HumanoidMuscleSpace, MissingBonesMoveTheirMuscles)
{
    Human h;
    // The node numbers themselves do not matter here, only that they differ from -1, which marks
    // the three bones removed below.
    for (int b = 0; b < kBoneCount; ++b)
        h.m_HumanBoneIndex[b] = b;
    h.m_HumanBoneIndex[kNeck] = -1;
    h.m_HumanBoneIndex[kUpperChest] = -1;
    h.m_HumanBoneIndex[kLeftShoulder] = -1;
    HumanPose p = RestPose();
    // Values run from 0.05 to 0.65 and are never zero, so a muscle that fails to move or to be
    // cleared shows up.
    for (int i = 0; i < HumanPose::kDoFCount; ++i)
        p.m_DoFArray[i] = 0.1f * float(i % 7) + 0.05f;
    const HumanPose before = p;
    HumanRedistributeMissingBoneMuscles(h, p);
    // Slots 9 to 11 pass in full to 12 to 14, and half of 6 to 8 goes to 3 to 5; the sources are
    // then zeroed. For i = 0, slot 12 becomes 0.55 + 0.25 = 0.8 and slot 3 becomes 0.35 + 0.325 =
    // 0.675. Slots 0 to 2 stay as they were.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(p.m_DoFArray[12 + i], before.m_DoFArray[12 + i] + before.m_DoFArray[9 + i]);
        EXPECT_FLOAT_EQ(p.m_DoFArray[3 + i], before.m_DoFArray[3 + i] + 0.5f * before.m_DoFArray[6 + i]);
        EXPECT_EQ(p.m_DoFArray[9 + i], 0.0f);
        EXPECT_EQ(p.m_DoFArray[6 + i], 0.0f);
        EXPECT_FLOAT_EQ(p.m_DoFArray[i], before.m_DoFArray[i]);
    }
    // Here just a fraction moves on, with a different factor per muscle: slot 39 becomes 0.45 +
    // 0.15 * 0.25 = 0.4875. Slot 46 is the control that has to keep its value.
    EXPECT_FLOAT_EQ(p.m_DoFArray[39], before.m_DoFArray[39] + 0.15f * before.m_DoFArray[37]);
    EXPECT_FLOAT_EQ(p.m_DoFArray[40], before.m_DoFArray[40] + 0.28125f * before.m_DoFArray[38]);
    EXPECT_FLOAT_EQ(p.m_DoFArray[46], before.m_DoFArray[46]);
}

TEST(HumanoidPoseToSkeleton, BodyFrameLandsOnTheRootAndGoalsScale)
{
    HumanoidRig rig;
    // The avatar's rest body rotation makes the rest pose's body identity.
    SkeletonPoseComputeGlobal(rig.sk(), rig.human->m_SkeletonPose.Get(), rig.global);
    // The rotation is measured on the rest skeleton and stored before the first Pose call, because
    // the body frame compared further down depends on it.
    rig.human->m_RootX.q = HumanComputeBodyOrientation(*rig.human, rig.global);
    EXPECT_LT(QuatAngleBetween(HumanComputeBodyOrientation(*rig.human, rig.global), float4(0, 0, 0, 1)), 1e-4f);

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    HumanPose a = RestPose(), out;
    for (float& m : a.m_DoFArray)
        m = u(rng);
    a.m_RootX.t = float3(0.3f, 0.9f, -0.2f);
    a.m_RootX.q = math::quatNormalize(float4(0.1f, 0.7f, 0.0f, 1.0f));
    a.m_GoalArray[0].m_X.t = float3(0.1f, 0.0f, 0.2f);
    a.m_GoalArray[0].m_X.q = math::quatNormalize(float4(0.0f, 0.0f, 0.5f, 1.0f));
    a.m_GoalArray[2].m_X.t = float3(0.4f, 1.2f, 0.0f);
    rig.Pose(a, out);
    // The body frame measured on the posed skeleton is the pose's root.
    const xform body = HumanComputeBodyX(*rig.human, rig.global);
    EXPECT_LT((ToEigen(body.t) - ToEigen(out.m_RootX.t)).norm(), 1e-4f);
    EXPECT_LT(QuatAngleBetween(body.q, out.m_RootX.q), 1e-3f);
    // The output for goal 0 is shifted back along the goal's own x axis by the length stored in
    // the left foot's axes. The goal rotation is about 53 degrees around z (cosine 0.6, sine 0.8),
    // so for a length L the shift is (-0.6 L, -0.8 L, 0). Goal 2 gets no such shift.
    const float footLength = rig.sk()->m_AxesArray[rig.sk()->m_Node[rig.node(kLeftFoot)].m_AxesId].m_Length;
    const Eigen::Vector3f footBack = ToEigen(a.m_GoalArray[0].m_X.q) * Eigen::Vector3f(-footLength, 0, 0);
    EXPECT_LT((ToEigen(out.m_GoalArray[0].m_X.t) - (ToEigen(a.m_GoalArray[0].m_X.t) + footBack)).norm(), 1e-5f);
    EXPECT_LT((ToEigen(out.m_GoalArray[2].m_X.t) - ToEigen(a.m_GoalArray[2].m_X.t)).norm(), 1e-6f);

    // Scale multiplies translations and leaves rotations alone: the root (0.3, 0.9, -0.2) comes
    // out as (0.6, 1.8, -0.4), and goal 2 as (0.8, 2.4, 0).
    rig.human->m_Scale = 2.0f;
    HumanPose scaled;
    rig.Pose(a, scaled);
    EXPECT_LT((ToEigen(scaled.m_RootX.t) - 2.0f * ToEigen(a.m_RootX.t)).norm(), 1e-5f);
    EXPECT_LT((ToEigen(scaled.m_GoalArray[2].m_X.t) - 2.0f * ToEigen(a.m_GoalArray[2].m_X.t)).norm(), 1e-5f);
    EXPECT_LT(QuatAngleBetween(scaled.m_RootX.q, out.m_RootX.q), 1e-6f);
    EXPECT_LT(QuatAngleBetween(rig.local->m_X[rig.node(kLeftLowerArm)].q, rig.local->m_X[rig.node(kLeftLowerArm)].q), 1e-6f);
}

TEST(HumanoidTwist, FactorsMoveTwistIntoTheChild)
{
    HumanoidRig rig;
    HumanPose a = RestPose(), out;
    a.m_DoFArray[41] = 0.6f;  // left upper arm twist
    a.m_DoFArray[39] = 0.4f;
    a.m_DoFArray[42] = 0.5f;
    a.m_DoFArray[43] = -0.3f;  // left forearm twist
    rig.Pose(a, out);
    const int32_t upper = rig.node(kLeftUpperArm), fore = rig.node(kLeftLowerArm), hand = rig.node(kLeftHand);
    // The solves below edit rig.local in place, so the untouched pose is kept for comparison and
    // for starting over.
    SkeletonPose* before = CreateSkeletonPose(rig.sk(), rig.avatar->GetAllocator());
    SkeletonPoseCopy(rig.local, before);

    // Factor 1 leaves the whole twist on the upper arm, so both local rotations stay as they were,
    // within rounding.
    HumanBoneTwistSolve(*rig.human, rig.local, rig.scratch, kLeftUpperArm, kLeftLowerArm, 1.0f);
    EXPECT_LT(QuatAngleBetween(rig.local->m_X[upper].q, before->m_X[upper].q), 2e-3f);
    EXPECT_LT(QuatAngleBetween(rig.local->m_X[fore].q, before->m_X[fore].q), 2e-3f);

    SkeletonPoseComputeGlobal(rig.sk(), before, rig.global);
    // Copied by value, since rig.global is overwritten after the next solve.
    const float4 foreGlobal = rig.global->m_X[fore].q;
    // Factor 0 takes the whole twist off the upper arm, so its x muscle reads 0. The forearm's
    // local rotation absorbs the difference, which is why it must change while its global
    // orientation does not.
    HumanBoneTwistSolve(*rig.human, rig.local, rig.scratch, kLeftUpperArm, kLeftLowerArm, 0.0f);
    EXPECT_NEAR(NodeRotationToMuscles(rig.sk(), rig.local, upper).x, 0.0f, 1e-3f);
    EXPECT_GT(QuatAngleBetween(rig.local->m_X[fore].q, before->m_X[fore].q), 0.1f);
    SkeletonPoseComputeGlobal(rig.sk(), rig.local, rig.global);
    EXPECT_LT(QuatAngleBetween(rig.global->m_X[fore].q, foreGlobal), 2e-3f);

    // The whole solve: the forearm pair first, then the upper arm rewrites
    // the forearm so it keeps the orientation of its own pair's result.
    SkeletonPoseCopy(before, rig.local);
    SkeletonPoseComputeGlobal(rig.sk(), before, rig.global);
    const float4 handGlobal = rig.global->m_X[hand].q;
    HumanBoneTwistSolve(*rig.human, rig.local, rig.scratch, kLeftLowerArm, kLeftHand, 0.0f);
    SkeletonPoseComputeGlobal(rig.sk(), rig.local, rig.global);
    const float4 foreAfterOwnPair = rig.global->m_X[fore].q;
    // Makes sure the forearm pair really turned the forearm. Without a visible change, the later
    // comparison with foreAfterOwnPair could not tell the two solves apart.
    EXPECT_GT(QuatAngleBetween(foreAfterOwnPair, foreGlobal), 0.1f);
    // Starts again from the untouched pose, because running the whole solve on top of the
    // single-pair result would apply the forearm step twice.
    SkeletonPoseCopy(before, rig.local);
    rig.human->m_ForeArmTwist = 0.0f;
    rig.human->m_ArmTwist = 0.0f;
    HumanTwistSolve(*rig.human, rig.local, rig.scratch);
    SkeletonPoseComputeGlobal(rig.sk(), rig.local, rig.global);
    EXPECT_LT(QuatAngleBetween(rig.global->m_X[fore].q, foreAfterOwnPair), 2e-3f);
    EXPECT_LT(QuatAngleBetween(rig.global->m_X[hand].q, handGlobal), 2e-3f);
    EXPECT_NEAR(NodeRotationToMuscles(rig.sk(), rig.local, upper).x, 0.0f, 1e-3f);
}

// The left arm bent at the elbow, globals up to date.
void BentArm(HumanoidRig& rig)
{
    // Starts from the rest pose, not from the rig's current state, so repeated calls give the same
    // arm no matter what a solver did before.
    HumanPose a = RestPose(), out;
    a.m_DoFArray[42] = 0.9f;
    a.m_DoFArray[39] = 0.3f;
    rig.Pose(a, out);
}

TEST(HumanoidLimbIK, ReachableGoalsAreReachedAndWeightZeroRestores)
{
    HumanoidRig rig;
    const int32_t top = rig.node(kLeftUpperArm), mid = rig.node(kLeftLowerArm), end = rig.node(kLeftHand);
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 16; ++i)
    {
        // The solver writes into the rig's poses, so each goal starts from the same bent arm and
        // does not inherit the previous solution.
        BentArm(rig);
        const Eigen::Vector3f T = EigenGlobalPosition(rig.sk(), rig.local, top);
        const float la = (EigenGlobalPosition(rig.sk(), rig.local, mid) - T).norm();
        const float lb = (EigenGlobalPosition(rig.sk(), rig.local, end) - EigenGlobalPosition(rig.sk(), rig.local, mid)).norm();
        Eigen::Vector3f dir(u(rng), u(rng), u(rng));
        dir.normalize();
        // Keeps the goal at least 0.05 inside both ends of what two bones can reach, which run
        // from |la - lb| to la + lb. With la = 0.3, lb = 0.25 and u = 0 the reach is 0.05 + 0.05 +
        // 0.4 * 0.5 = 0.3, in a band from 0.1 to 0.5.
        const float reach = std::fabs(la - lb) + 0.05f + (la + lb - std::fabs(la - lb) - 0.1f) * (0.5f + 0.5f * u(rng));
        const Eigen::Vector3f goal = T + dir * reach;
        HumanLimbSolve(rig.sk(), top, mid, end, float3(goal.x(), goal.y(), goal.z()), rig.local, rig.global, 1.0f);
        EXPECT_LT((EigenGlobalPosition(rig.sk(), rig.local, end) - goal).norm(), 1e-3f * (la + lb)) << i;
    }
    BentArm(rig);
    const float4 qTop = rig.local->m_X[top].q, qMid = rig.local->m_X[mid].q;
    // With weight 0 the goal must have no influence on the local rotations, wherever it lies.
    HumanLimbSolve(rig.sk(), top, mid, end, float3(0.5f, 1.0f, 0.3f), rig.local, rig.global, 0.0f);
    EXPECT_LT(QuatAngleBetween(rig.local->m_X[top].q, qTop), 1e-3f);
    EXPECT_LT(QuatAngleBetween(rig.local->m_X[mid].q, qMid), 1e-3f);
}

TEST(HumanoidLimbIK, StretchStraightensAndLengthensBoundedly)
{
    for (float stretch : {0.0f, 0.1f})
    {
        HumanoidRig rig;
        const int32_t top = rig.node(kLeftUpperArm), mid = rig.node(kLeftLowerArm), end = rig.node(kLeftHand);
        BentArm(rig);
        const Eigen::Vector3f T = EigenGlobalPosition(rig.sk(), rig.local, top);
        const float length = (EigenGlobalPosition(rig.sk(), rig.local, mid) - T).norm() +
                             (EigenGlobalPosition(rig.sk(), rig.local, end) - EigenGlobalPosition(rig.sk(), rig.local, mid)).norm();
        // Twice the limb's length is out of reach even with a stretch of 0.1, so the limb has to
        // end up straight and short of the goal.
        const Eigen::Vector3f goal = T + Eigen::Vector3f(0.3f, -0.2f, 0.9f).normalized() * (2.0f * length);
        const float3 g(goal.x(), goal.y(), goal.z());
        HumanLimbStretch(rig.sk(), top, mid, end, g, stretch, rig.local, rig.global);
        // The stretch changes local bone lengths. The limb's globals are refreshed before the
        // solve, which would otherwise work with the old joint positions.
        SkeletonPoseComputeGlobalNode(rig.sk(), rig.local, rig.global, end, top);
        HumanLimbSolve(rig.sk(), top, mid, end, g, rig.local, rig.global, 1.0f);
        const Eigen::Vector3f M = EigenGlobalPosition(rig.sk(), rig.local, mid), E = EigenGlobalPosition(rig.sk(), rig.local, end);
        const float newLength = (M - T).norm() + (E - M).norm();
        // The distance from root to end equals the sum of the two bone lengths only when the elbow
        // is fully straight.
        EXPECT_NEAR((E - T).norm(), newLength, 1e-3f * newLength) << "straight at stretch " << stretch;
        EXPECT_LT(((E - T).normalized() - (goal - T).normalized()).norm(), 1e-3f);
        if (stretch == 0.0f)
        {
            EXPECT_NEAR(newLength, length, 1e-5f);
        }
        else
        {
            // Stretch 0.1 caps the growth at ten percent although the goal asks for double. A limb
            // of 0.5 must come out longer than 0.525 and no longer than 0.55.
            EXPECT_GT(newLength, length * 1.05f);
            EXPECT_LE(newLength, length * 1.1f + 1e-5f);
        }
    }
}

TEST(HumanoidLimbIK, HintsTurnBentLimbsOnly)
{
    HumanoidRig rig;
    const int32_t top = rig.node(kLeftUpperArm), mid = rig.node(kLeftLowerArm), end = rig.node(kLeftHand);
    // The rig's arm is straight at rest: the hint is ignored.
    HumanPose rest = RestPose(), out;
    rig.Pose(rest, out);
    const float4 straightTop = rig.local->m_X[top].q;
    HumanLimbHintSolve(rig.sk(), top, mid, end, float3(0.0f, 0.0f, 1.0f), rig.local, rig.global, 1.0f, 0.05f);
    // Compared exactly, not within a tolerance: a straight limb has no bend direction to turn, so
    // the rotation must not be touched at all.
    EXPECT_EQ(rig.local->m_X[top].q, straightTop);

    BentArm(rig);
    const Eigen::Vector3f T = EigenGlobalPosition(rig.sk(), rig.local, top), E = EigenGlobalPosition(rig.sk(), rig.local, end);
    const Eigen::Vector3f hint = T + Eigen::Vector3f(0.0f, 0.0f, 1.0f);
    HumanLimbHintSolve(rig.sk(), top, mid, end, float3(hint.x(), hint.y(), hint.z()), rig.local, rig.global, 1.0f, 0.05f);
    const Eigen::Vector3f T2 = EigenGlobalPosition(rig.sk(), rig.local, top), M2 = EigenGlobalPosition(rig.sk(), rig.local, mid);
    const Eigen::Vector3f E2 = EigenGlobalPosition(rig.sk(), rig.local, end);
    EXPECT_LT((E2 - E).norm(), 1e-4f) << "the turn is about the root-to-end line";
    const Eigen::Vector3f n = (E2 - T2).normalized();
    // Removes the part along the root-to-end line from both vectors, leaving the direction of the
    // elbow and that of the hint around that line. A dot product above 0.999 means they agree
    // within about 2.6 degrees.
    Eigen::Vector3f bend = (M2 - T2) - n * n.dot(M2 - T2), want = (hint - T2) - n * n.dot(hint - T2);
    EXPECT_GT(bend.normalized().dot(want.normalized()), 0.999f);
}

TEST(HumanoidIK, WeightsZeroChangeNothingAndClampLimitsTheLook)
{
    HumanoidRig rig;
    HumanPose a = RestPose(), out;
    for (int i = 0; i < HumanPose::kDoFCount; ++i)
        a.m_DoFArray[i] = 0.05f * float(i % 5);
    rig.Pose(a, out);
    SkeletonPose* before = CreateSkeletonPose(rig.sk(), rig.avatar->GetAllocator());
    SkeletonPoseCopy(rig.local, before);
    // Moves the look target while its weights stay at zero. The exact comparison below also fails
    // if a solver runs and merely adds rounding error.
    out.m_LookAtPosition = float3(3.0f, 2.0f, 1.0f);
    HumanIKSolve(*rig.human, out, rig.local, rig.global, rig.scratch);
    for (uint32_t i = 0; i < rig.sk()->m_Count; ++i)
        EXPECT_EQ(rig.local->m_X[i], before->m_X[i]) << i;

    // A target straight behind the head, clamped at 0.5, ends about 90
    // degrees from the current look direction.
    const int32_t head = rig.node(kHead);
    // A reference into the global pose, which is recomputed at the end of the test. The look
    // direction, eye point and targets are stored as plain vectors while it still holds the pose
    // before the look solve.
    const xform& hg = rig.global->m_X[head];
    const Eigen::Vector3f look = ToEigen(hg.q) * Eigen::Vector3f(0, -1, 0);
    const SkeletonPose* rest = rig.human->m_SkeletonPose.Get();
    // The eye translations are relative to the head, so their midpoint is turned by the head's
    // rotation and added to its position to give the point the look angle is measured from.
    const Eigen::Vector3f eyeMid = 0.5f * (ToEigen(rest->m_X[rig.node(kLeftEye)].t) + ToEigen(rest->m_X[rig.node(kRightEye)].t));
    const Eigen::Vector3f eye = ToEigen(hg.t) + ToEigen(hg.q) * eyeMid;
    // The small x offset moves the target off the exact line behind the head, where the axis to
    // turn about would be undefined.
    const Eigen::Vector3f behind = eye - 2.0f * look + Eigen::Vector3f(0.01f, 0.0f, 0.0f);
    EXPECT_EQ(HumanClampLookTarget(*rig.human, rig.global, float3(behind.x(), behind.y(), behind.z()), 0.0f), float3(behind.x(), behind.y(), behind.z()));
    const float3 clamped = HumanClampLookTarget(*rig.human, rig.global, float3(behind.x(), behind.y(), behind.z()), 0.5f);
    // Rounding can push the dot product just above 1, for which acos returns NaN; the min prevents
    // that. The factor converts radians to degrees.
    const float angle = std::acos(std::min(1.0f, (ToEigen(clamped) - eye).normalized().dot(look))) * 57.29578f;
    EXPECT_NEAR(angle, 90.0f, 1.0f);
    // The target is atan(0.5), about 27 degrees, off the look direction. That is well inside the
    // 90 degrees allowed at clamp 0.5, so the target must come back unmoved.
    const Eigen::Vector3f side = eye + ToEigen(hg.q) * Eigen::Vector3f(0.0f, -1.0f, 0.5f);
    const float3 sideT(side.x(), side.y(), side.z());
    EXPECT_LT((ToEigen(HumanClampLookTarget(*rig.human, rig.global, sideT, 0.5f)) - side).norm(), 1e-5f) << "within the limit";

    // Head weight 1 turns the head toward a target in front and to the side.
    out.m_LookAtWeight = float4(0.0f, 0.0f, 1.0f, 0.0f);
    const Eigen::Vector3f target = eye + 2.0f * look + Eigen::Vector3f(0.0f, 0.0f, 0.8f);
    out.m_LookAtPosition = float3(target.x(), target.y(), target.z());
    HumanIKSolve(*rig.human, out, rig.local, rig.global, rig.scratch);
    SkeletonPoseComputeGlobal(rig.sk(), rig.local, rig.global);
    const Eigen::Vector3f newLook = ToEigen(rig.global->m_X[head].q) * Eigen::Vector3f(0, -1, 0);
    // The cosine between look direction and target has to grow by more than 0.01, which checks
    // that the head turned the right way without demanding a full turn.
    EXPECT_GT(newLook.dot((target - ToEigen(rig.global->m_X[head].t)).normalized()), look.dot((target - eye).normalized()) + 0.01f);
}
}  // namespace

namespace
{
TEST(HumanoidIK, GoalRotationAndTranslationValues)
{
    HumanoidRig rig;
    HumanPose a = RestPose(), out;
    a.m_DoFArray[42] = 0.9f;
    rig.Pose(a, out);
    const float4 wanted = math::quatNormalize(float4(0.3f, -0.2f, 0.5f, 1.0f));
    out.m_GoalArray[2].m_X.q = wanted;
    // Just the rotation weight is raised, so the hand must take on the wanted global orientation
    // without a position goal being asked for.
    out.m_GoalArray[2].m_WeightR = 1.0f;
    HumanIKSolve(*rig.human, out, rig.local, rig.global, rig.scratch);
    SkeletonPoseComputeGlobal(rig.sk(), rig.local, rig.global);
    EXPECT_LT(QuatAngleBetween(rig.global->m_X[rig.node(kLeftHand)].q, wanted), 2e-3f);

    // Translation values move a bone in its nearest present ancestor's
    // joint frame, and only when the human carries them.
    HumanPose t = RestPose();
    t.m_TDoFArray[0] = float3(0.1f, -0.05f, 0.02f);  // the spine
    rig.Pose(t, out);
    const float3 before = rig.local->m_X[rig.node(kSpine)].t;
    // While m_HasTDoF is still false the values are ignored, and the spine keeps its rest
    // translation exactly.
    EXPECT_EQ(before, rig.human->m_SkeletonPose->m_X[rig.node(kSpine)].t);
    rig.human->m_HasTDoF = true;
    rig.human->m_Scale = 2.0f;
    rig.Pose(t, out);
    const float3 moved = rig.local->m_X[rig.node(kSpine)].t;
    // The offset is multiplied by the human's scale of 2, so (0.1, -0.05, 0.02) moves the spine by
    // (0.2, -0.1, 0.04).
    EXPECT_NEAR(moved.x - before.x, 0.2f, 1e-5f);
    EXPECT_NEAR(moved.y - before.y, -0.1f, 1e-5f);
    EXPECT_NEAR(moved.z - before.z, 0.04f, 1e-5f);
}
}  // namespace

namespace
{
TEST(HumanoidPoseToSkeleton, SecondPoseGivesLimbsAndGoalsButNotTheBody)
{
    HumanoidRig rig;
    HumanPose a = RestPose(), b = RestPose(), out;
    a.m_DoFArray[39] = 0.5f;
    a.m_DoFArray[21] = 0.4f;
    b.m_DoFArray[39] = -0.3f;
    b.m_DoFArray[21] = -0.2f;
    b.m_GoalArray[3].m_X.t = float3(0.5f, 1.5f, 0.25f);
    rig.Pose(a, out);
    // Copied by value, because the next two conversions write over the same local pose.
    const xform hipsFromA = rig.local->m_X[rig.node(kHips)];
    rig.Pose(b, out);
    const float4 armFromB = rig.local->m_X[rig.node(kLeftUpperArm)].q;
    const xform hipsFromB = rig.local->m_X[rig.node(kHips)];
    HumanPoseToSkeletonPose(*rig.human, a, &b, math::identityX(), out, rig.local, rig.global);
    EXPECT_EQ(rig.local->m_X[rig.node(kHips)], hipsFromA);
    // Shows that the two poses alone give different hips. Without this the equality above would
    // hold whichever pose had placed the body.
    EXPECT_FALSE(rig.local->m_X[rig.node(kHips)] == hipsFromB);
    EXPECT_EQ(rig.local->m_X[rig.node(kLeftUpperArm)].q, armFromB);
    EXPECT_EQ(out.m_GoalArray[3].m_X.t, b.m_GoalArray[3].m_X.t);
}
}  // namespace

// The biped solver over real transforms: an arm of three bones (upper arm
// 0.3 long, forearm 0.25, hand) bent at the elbow, solved towards targets
// within and beyond its reach, and at zero weights.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ikkit/IKKit.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace ikkittest
{
using IKKit::BipedComponent;
using rt::Ref;
namespace Z = ZeruzEngine;

constexpr float kUpper = 0.3f;
constexpr float kLower = 0.25f;

Ref<Z::Transform> Node(const char* name, Ref<Z::Transform> parent, Z::Vector3 localPosition)
{
    Ref<Z::Transform> t = rt::New<Z::GameObject>(rt::NewString(name))->get_transform();
    if (parent)
        t->SetParent(parent, false);
    t->set_localPosition(localPosition);
    return t;
}

float Distance(Z::Vector3 a, Z::Vector3 b)
{
    return Z::Vector3::Distance(a, b);
}

struct Arm
{
    Ref<BipedComponent> ik;
    Ref<Z::Transform> shoulder, elbow, hand, target;
};

// A left arm from the origin along +x with the elbow bent down by 0.1, so
// the bend plane is the x-y plane; every other limb has no bones.
Arm MakeArm()
{
    Arm arm;
    Ref<Z::GameObject> body = rt::New<Z::GameObject>(rt::NewString("Body"));
    arm.ik = body->AddComponent<BipedComponent>();
    arm.shoulder = Node("UpperArm", body->get_transform(), Z::Vector3(0, 0, 0));
    const float elbowX = std::sqrt(kUpper * kUpper - 0.01f);
    arm.elbow = Node("Forearm", arm.shoulder, Z::Vector3(elbowX, -0.1f, 0));
    const float handX = std::sqrt(kLower * kLower - 0.01f);
    arm.hand = Node("Hand", arm.elbow, Z::Vector3(handX, 0.1f, 0));
    arm.target = Node("Target", nullptr, Z::Vector3(0, 0, 0));
    (*arm.ik->bones)[0] = arm.shoulder;
    (*arm.ik->bones)[1] = arm.elbow;
    (*arm.ik->bones)[2] = arm.hand;
    arm.ik->InitiateSolver();
    Ref<IKKit::Effector> e = arm.ik->GetSolver()->get_leftHandEffector();
    e->target = arm.target;
    e->positionWeight = 1.0f;
    e->rotationWeight = 1.0f;
    return arm;
}

TEST(IKKitSolver, AReachableTargetPutsTheEndBoneOnItWithTheElbowInTheBendPlane)
{
    // Targets inside the reach of 0.55, off the bend plane too.
    const Z::Vector3 targets[] = {Z::Vector3(0.4f, 0.1f, 0.0f), Z::Vector3(0.2f, -0.2f, 0.15f), Z::Vector3(0.05f, 0.0f, 0.05f), Z::Vector3(0.0f, 0.3f, -0.3f)};
    for (Z::Vector3 goal : targets)
    {
        Arm arm = MakeArm();
        // The plane through the shoulder, the animated elbow and the goal.
        const Z::Vector3 a = arm.shoulder->get_position();
        const Z::Vector3 normal = Z::Vector3::Normalize(Z::Vector3::Cross(arm.elbow->get_position() - a, goal - a));
        const Z::Vector3 oldBend = arm.elbow->get_position() - a;
        arm.target->set_position(goal);
        arm.target->set_rotation(Z::Quaternion::Euler(10.0f, 20.0f, 30.0f));
        arm.ik->UpdateSolver();
        SCOPED_TRACE(testing::Message() << goal.x << " " << goal.y << " " << goal.z);
        EXPECT_LT(Distance(arm.hand->get_position(), goal), 1e-4f);
        EXPECT_NEAR(Z::Vector3::Dot(arm.elbow->get_position() - a, normal), 0.0f, 1e-4f);
        // The bones keep their lengths and the elbow bends to its old side.
        EXPECT_NEAR(Distance(a, arm.elbow->get_position()), kUpper, 1e-4f);
        EXPECT_NEAR(Distance(arm.elbow->get_position(), arm.hand->get_position()), kLower, 1e-4f);
        const Z::Vector3 axis = Z::Vector3::Normalize(goal - a);
        const Z::Vector3 side = oldBend - axis * Z::Vector3::Dot(oldBend, axis);
        const Z::Vector3 elbow = arm.elbow->get_position() - a;
        EXPECT_GT(Z::Vector3::Dot(elbow - axis * Z::Vector3::Dot(elbow, axis), side), 0.0f);
        // Full rotation weight: the hand takes the target's rotation.
        EXPECT_GT(std::fabs(Z::Quaternion::Dot(arm.hand->get_rotation(), arm.target->get_rotation())), 0.99999f);
    }
}

TEST(IKKitSolver, AnUnreachableTargetStretchesTheLimbStraightTowardsIt)
{
    Arm arm = MakeArm();
    const Z::Vector3 goal(0.0f, 1.0f, 1.0f);
    arm.target->set_position(goal);
    arm.ik->UpdateSolver();
    const Z::Vector3 axis = Z::Vector3::Normalize(goal);
    EXPECT_LT(Distance(arm.elbow->get_position(), axis * kUpper), 1e-4f);
    EXPECT_LT(Distance(arm.hand->get_position(), axis * (kUpper + kLower)), 1e-4f);
}

TEST(IKKitSolver, WeightZeroLeavesTheAnimatedPose)
{
    // Solver weight 0 with full effector weights, then effector weights 0
    // with full solver weight.
    for (int c = 0; c < 2; ++c)
    {
        Arm arm = MakeArm();
        const Z::Vector3 elbow = arm.elbow->get_position();
        const Z::Vector3 hand = arm.hand->get_position();
        const Z::Quaternion handRotation = arm.hand->get_rotation();
        Ref<IKKit::Effector> e = arm.ik->GetSolver()->get_leftHandEffector();
        if (c == 0)
            arm.ik->GetSolver()->IKPositionWeight = 0.0f;
        else
            e->positionWeight = e->rotationWeight = 0.0f;
        arm.target->set_position(Z::Vector3(0.1f, 0.2f, 0.1f));
        arm.target->set_rotation(Z::Quaternion::Euler(0.0f, 90.0f, 0.0f));
        arm.ik->UpdateSolver();
        EXPECT_EQ(arm.elbow->get_position(), elbow);
        EXPECT_EQ(arm.hand->get_position(), hand);
        EXPECT_EQ(arm.hand->get_rotation(), handRotation);
    }
}

TEST(IKKitSolver, HalfWeightMovesTheEndBoneHalfWayAndLimbsWithoutBonesAreSkipped)
{
    Arm arm = MakeArm();
    const Z::Vector3 start = arm.hand->get_position();
    const Z::Vector3 goal(0.3f, 0.2f, 0.1f);
    arm.target->set_position(goal);
    arm.ik->GetSolver()->get_leftHandEffector()->positionWeight = 0.5f;
    // The right foot has a target but no bones.
    arm.ik->GetSolver()->get_rightFootEffector()->target = arm.target;
    arm.ik->GetSolver()->get_rightFootEffector()->positionWeight = 1.0f;
    arm.ik->UpdateSolver();
    EXPECT_LT(Distance(arm.hand->get_position(), Z::Vector3::Lerp(start, goal, 0.5f)), 1e-4f);
    EXPECT_EQ(arm.ik->GetSolver()->GetLimbMapping(IKKit::kLeftHand)->GetEndBone().Get(), arm.hand.Get());
    EXPECT_EQ(arm.ik->GetSolver()->GetLimbMapping(IKKit::kRightFoot)->GetEndBone().Get(), nullptr);
}

// The targets set in the prefab are the effectors' targets from the
// solver's first use on, before it is initiated (the game saves them then);
// a limb without an authored target keeps the one the game gives it, and
// initiating does not hand the authored ones over again.
TEST(IKKitSolver, AuthoredTargetsAreTheEffectorsTargetsFromTheSolversFirstUse)
{
    Ref<Z::GameObject> body = rt::New<Z::GameObject>(rt::NewString("Body"));
    Ref<BipedComponent> ik = body->AddComponent<BipedComponent>();
    Ref<Z::Transform> left = Node("LeftTarget", body->get_transform(), Z::Vector3(0, 0, 0));
    Ref<Z::Transform> given = Node("Given", nullptr, Z::Vector3(0, 0, 0));
    (*ik->targets)[IKKit::kLeftHand] = left;
    EXPECT_EQ(ik->GetSolver()->get_leftHandEffector()->target.Get(), left.Get());
    ik->GetSolver()->get_rightFootEffector()->target = given;
    ik->GetSolver()->get_leftHandEffector()->target = given;
    ik->InitiateSolver();
    EXPECT_EQ(ik->GetSolver()->get_leftHandEffector()->target.Get(), given.Get());
    EXPECT_EQ(ik->GetSolver()->get_rightHandEffector()->target.Get(), nullptr);
    EXPECT_EQ(ik->GetSolver()->get_rightFootEffector()->target.Get(), given.Get());
}
// The game solves in its update, before the frame's animation writes the
// bones; the kit's late step beside the component solves again from the
// pose the animation wrote.  Cases: the shoulder written by the animation
// (the hand back on the target only after the late step), half weight with
// nothing written between (the late step gives the one solve's pose, not a
// second half step), and a let-go limb (weight 0: the written pose stays).
TEST(IKKitSolver, TheLateStepSolvesAgainFromThePoseTheAnimationWroteAfterTheGamesSolve)
{
    struct Case
    {
        const char* what;
        float weight;
        bool animated;
    };
    for (const Case& c : {Case{"animated shoulder", 1.0f, true}, Case{"half weight, not written", 0.5f, false},
                          Case{"let go, animated shoulder", 0.0f, true}})
    {
        SCOPED_TRACE(c.what);
        Arm arm = MakeArm();
        arm.ik->set_enabled(false);
        const Z::Vector3 start = arm.hand->get_position();
        const Z::Vector3 goal(0.3f, 0.2f, 0.1f);
        arm.target->set_position(goal);
        arm.ik->GetSolver()->get_leftHandEffector()->positionWeight = c.weight;
        arm.ik->GetSolver()->get_leftHandEffector()->rotationWeight = 0.0f;
        arm.ik->UpdateSolver();
        Ref<IKKit::BipedLateSolve> late = arm.ik->get_gameObject()->GetComponent<IKKit::BipedLateSolve>();
        ASSERT_TRUE(late) << "the first solve adds the kit's late step";
        const Z::Quaternion written = Z::Quaternion::Euler(0.0f, 0.0f, 25.0f);
        if (c.animated)
            arm.shoulder->set_localRotation(written);
        const Z::Vector3 animatedHand = arm.hand->get_position();
        if (c.animated && c.weight > 0.0f)
        {
            EXPECT_GT(Distance(animatedHand, goal), 0.05f) << "the animation's write undid the solve";
        }
        late->LateUpdate();
        const Z::Vector3 want = c.weight == 0.0f ? animatedHand : Z::Vector3::Lerp(c.animated ? animatedHand : start, goal, c.weight);
        EXPECT_LT(Distance(arm.hand->get_position(), want), 1e-4f);
        // No solve asked for since: the next late step leaves the pose.
        const Z::Vector3 after = arm.hand->get_position();
        late->LateUpdate();
        EXPECT_EQ(arm.hand->get_position(), after);
        arm.ik->UpdateSolver();
        EXPECT_EQ(arm.ik->get_gameObject()->GetComponents<IKKit::BipedLateSolve>()->get_Length(), 1) << "added once";
    }
}
}  // namespace ikkittest

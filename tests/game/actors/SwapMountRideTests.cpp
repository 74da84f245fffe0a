// The swap mount ride over a session with a player whose pivot is posed,
// the session's stand-in with a full-body IK component on its model's left
// leg (thigh, calf, foot), both models running a compiled controller with
// the mirrored parameters, and a mount with its own animator.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Director/Core/DirectorManager.h"
#include "game/actors/CerberusMountedEncounterActor.h"
#include "game/actors/SwapMountRideActor.h"
#include "game/flow/FrameTime.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/levelobjects/LevelObject.h"
#include "game/scene/Curves.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/scene/SceneNode.h"
#include "platform/ikkit/IKKit.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/MaterialPropertyBlock.h"
#include "tests/game/actors/ActorSessionFixture.h"
#include "tests/game/actors/ActorTestControllers.h"
#include "tests/game/actors/ScriptModuleJoin.h"

namespace swapmounttest
{
using namespace Game;
namespace Z = ZeruzEngine;

struct SwapMountSession : GameFlowController
{
    // Left empty so that announcing a runner to this session starts nothing by itself; the tests
    // decide which hooks run and when.
    void RegisterLevelRunner(Ref<LevelRunner>) override {}
    ZERUZ_CLASS(SwapMountSession, GameFlowController, "Game.dll", "SwapMountTests", "SwapMountSession") {}
};

Ref<Z::GameObject> SwapMountObject(const char* name)
{
    return rt::New<Z::GameObject>(rt::NewString(name));
}

// Object and transform are taken from the same new object, so the two handles agree. The parent
// link is made between the transforms with false as the second argument, so the child keeps its
// local pose under the parent. A null parent leaves the node a root.
Ref<SceneNode> SwapMountNode(const char* name, Ref<SceneNode> parent)
{
    Ref<SceneNode> n = rt::New<SceneNode>();
    n->m_hGameObject = SwapMountObject(name);
    n->m_hTransform = n->m_hGameObject->get_transform();
    if (parent != nullptr)
        n->m_hTransform->SetParent(parent->m_hTransform, false);
    return n;
}

// Uses the animator's own hash function, so the result can be compared with the short name hash in
// its state info.
int32_t SwapMountHash(const char* name)
{
    return Z::Animator::StringToHash(rt::NewString(name));
}

class SwapMount : public actortest::ActorSessionFixture<SwapMountSession>
{
protected:
    void SetUp() override
    {
        // The mount's Animator is found by its class, which the animation
        // module's assembly carries.
        actortest::JoinScriptModule("ZeruzEngine.AnimationModule.dll");
        ActorSessionFixture::SetUp();
        // The controller is compiled before the first rider because MakeRider hands it to that
        // rider's animator. Its parameter names come from the actor's own list, so a renamed
        // parameter is followed here without an edit.
        m_Controller = actortest::CompileTestController({{"Base", {"Ride", "Jump", "Land"}, 1.0f}},
                                                        std::vector<const char*>{SwapMountRideActor::kFloatParameters[0], SwapMountRideActor::kFloatParameters[1]});
        m_StandIn = rt::Cast<Player>(MakeRider(Z::Vector3(0.0f, 0.0f, 0.0f)));
        m_Session->m_hDefaultPlayer = m_StandIn;
        // The stand-in's left leg: thigh one unit above its body, calf and
        // foot half a unit below each, straight down.
        Ref<CharacterModel> model = m_StandIn->GetModel();
        Ref<Z::Transform> thigh = SwapMountObject("Thigh")->get_transform();
        thigh->SetParent(model->get_transform(), false);
        thigh->set_localPosition(Z::Vector3(0.0f, 1.0f, 0.0f));
        Ref<Z::Transform> calf = SwapMountObject("Calf")->get_transform();
        calf->SetParent(thigh, false);
        // The calf sits 0.05 forward and the foot takes that back, so the foot ends exactly 1
        // below the thigh while the knee stays slightly bent. A bent knee gives the leg a plane to
        // fold in. Each segment is about 0.5025 long, so the leg reaches about 1.005.
        calf->set_localPosition(Z::Vector3(0.0f, -0.5f, 0.05f));
        m_Foot = SwapMountObject("Foot")->get_transform();
        m_Foot->SetParent(calf, false);
        m_Foot->set_localPosition(Z::Vector3(0.0f, -0.5f, -0.05f));
        m_IK = model->get_gameObject()->AddComponent<IKKit::BipedComponent>();
        // Slots 6, 7 and 8 are filled with the leg from the hip down, and the other slots stay
        // null. The order matters: the foot test reads slot 6 as the hip.
        m_IK->bones = rt::NewArray<Ref<Z::Transform>>(12);
        (*m_IK->bones)[6] = thigh;
        (*m_IK->bones)[7] = calf;
        (*m_IK->bones)[8] = m_Foot;
        model->SetIKComponent(m_IK);
        // Both effectors start at full weight. For the foot this lets its target pull once the
        // solver's own weight is 1; for the hand it makes a later 0 proof that the restart let go.
        m_IK->GetSolver()->GetEffector(IKKit::kLeftFoot)->positionWeight = 1.0f;
        m_IK->GetSolver()->GetEffector(IKKit::kLeftHand)->positionWeight = 1.0f;

        m_Mount = SwapMountObject("Mount")->get_transform();
        // The mount runs the same controller as the riders, so a parameter name or state hash
        // taken from a rider also exists on the mount.
        m_MountAnimator = actortest::ControlledTestAnimator(m_Mount->get_gameObject(), m_Controller);
        m_Left = SwapMountObject("LeftFoot")->get_transform();
        // The foot targets are children of the mount and move with it, so feet held on them follow
        // the ride.
        m_Left->SetParent(m_Mount, false);
        m_Right = SwapMountObject("RightFoot")->get_transform();
        m_Right->SetParent(m_Mount, false);
        m_Actor = SwapMountObject("Actor")->AddComponent<SwapMountRideActor>();
        m_Actor->m_hMount = m_Mount;
        m_Actor->m_hLeftFootTarget = m_Left;
        m_Actor->m_hRightFootTarget = m_Right;
        // Init comes after the mount and foot targets are set, because it looks through the
        // mount's hierarchy for renderers.
        m_Actor->Init(m_Runner);
    }
    void TearDown() override
    {
        m_Actor = nullptr;
        m_StandIn = nullptr;
        m_IK = nullptr;
        m_MountAnimator = nullptr;
        m_Animators.clear();
        ActorSessionFixture::TearDown();
        GetDirectorManager().ProcessCommands();
        // The controller is destroyed last, after the base tear-down and the director's queued
        // commands, because the animators of riders and mounts play from it.
        DestroySingleObject(m_Controller);
    }
    // A rider rooted at root, its body one unit up and turned 30 degrees,
    // its model running the controller.
    Ref<Character> MakeRider(Z::Vector3 root)
    {
        // The chain is root, pivot, body, model, so a pivot pose reaches the body and the model
        // under it. With a pivot raised 0.5 and scaled 2 in height, the body's local height of 1
        // becomes 0.5 + 2 x 1 = 2.5 above the root.
        Ref<Character> c = rt::New<Player>();
        c->m_hRootNode = SwapMountNode("Root", nullptr);
        c->m_hRootNode->m_hTransform->set_position(root);
        c->m_hPivotNode = SwapMountNode("Pivot", c->m_hRootNode);
        c->m_hBodyNode = SwapMountNode("Body", c->m_hPivotNode);
        c->m_hBodyNode->m_hTransform->set_localPosition(Z::Vector3(0.0f, 1.0f, 0.0f));
        c->m_hBodyNode->m_hTransform->set_localRotation(Z::Quaternion::Euler(0.0f, 30.0f, 0.0f));
        Ref<CharacterModel> model = SwapMountObject("Model")->AddComponent<CharacterModel>();
        model->get_transform()->SetParent(c->m_hBodyNode->m_hTransform, false);
        m_Animators.push_back(actortest::ControlledTestAnimator(model->get_gameObject(), m_Controller));
        model->SetAnimator(m_Animators.back());
        c->SetModel(model);
        m_Characters.push_back(c);
        return c;
    }
    // Player 0 of the level: posed pivot, off centre, further along.
    Ref<Character> AddLevelPlayer()
    {
        Ref<Character> p = MakeRider(Z::Vector3(4.0f, 0.0f, 9.0f));
        p->m_fLateralOffset = p->m_fTargetLateralOffset = 1.5f;
        p->m_fExtraLateralOffset = 0.25f;
        p->m_fTrackTime = 0.37f;
        Ref<Z::Transform> pivot = p->GetPivotObject()->get_transform();
        // Position and scale both differ from a fresh pivot's, so a copied pose can be told from
        // an untouched one.
        pivot->set_localPosition(Z::Vector3(0.0f, 0.5f, 0.0f));
        pivot->set_localScale(Z::Vector3(1.0f, 2.0f, 1.0f));
        AddCharacter(0, p);
        return p;
    }
    AnimatorController* m_Controller = nullptr;
    std::vector<Ref<Z::Animator>> m_Animators;
    Ref<Player> m_StandIn;
    Ref<IKKit::BipedComponent> m_IK;
    Ref<Z::Transform> m_Foot, m_Mount, m_Left, m_Right;
    Ref<Z::Animator> m_MountAnimator;
    Ref<SwapMountRideActor> m_Actor;
};

// Both riders on straight tracks 100 long (position (0, 0, 100 d) at the
// share d), the player at 0.37 and the stand-in left at 0.8 by an earlier
// ride: the stand-in is placed at once at z = 37.
TEST_F(SwapMount, TheStandInRidesWhereThePlayerWasAndLeavingGivesThePlayerBack)
{
    Ref<Character> player = AddLevelPlayer();
    RideStraightTracks(player, m_StandIn);
    m_StandIn->m_fTrackTime = m_StandIn->m_fPrevTrackTime = 0.8f;
    m_Actor->OnSeek();
    EXPECT_EQ(m_Session->GetPlayerByIndex(0).Get(), Ref<Character>(m_StandIn).Get());
    EXPECT_EQ(m_Actor->m_hSavedPlayer.Get(), player.Get());
    EXPECT_EQ(m_StandIn->m_eRideMode, 3);
    EXPECT_EQ(m_StandIn->GetLateralOffset(false), 1.5f) << "the offset without its additional part";
    // The share of the track is copied, so it must match exactly. The position is calculated from
    // it, 100 x 0.37 = 37, and so gets a tolerance.
    EXPECT_EQ(m_StandIn->GetTrackDistance(), 0.37f) << "where the player it stands in for was";
    EXPECT_NEAR(m_StandIn->m_vTrackPosition.z, 37.0f, 1e-4f) << "placed there on its track";
    EXPECT_EQ(m_StandIn->m_vTrackPosition.y, 0.0f);
    EXPECT_EQ(m_StandIn->m_fPrevTrackTime, 0.37f) << "at once: no step from 0.8";
    // A second restart while swapped keeps the first saved player.
    m_Actor->OnSeek();
    EXPECT_EQ(m_Actor->m_hSavedPlayer.Get(), player.Get());
    // Each frame the stand-in takes the saved player's pivot pose.
    m_Actor->Tick(1.0f / 60.0f, 0.0f);
    Ref<Z::Transform> pivot = m_StandIn->GetPivotObject()->get_transform();
    EXPECT_EQ(pivot->get_localScale().y, 2.0f);
    EXPECT_EQ(pivot->get_localPosition().y, 0.5f);

    m_Actor->OnLevelReset(false);
    EXPECT_EQ(m_Session->GetPlayerByIndex(0).Get(), Ref<Character>(m_StandIn).Get()) << "a reset that does not leave changes nothing";
    m_Actor->OnLevelReset(true);
    EXPECT_EQ(m_Session->GetPlayerByIndex(0).Get(), player.Get());
    EXPECT_EQ(pivot->get_localScale().y, 1.0f);
    EXPECT_EQ(pivot->get_localPosition().y, 0.0f);
}

// With slot 0 empty there is nobody to save or to copy a place from, but the mode and the IK
// set-up must not depend on that.
TEST_F(SwapMount, WithoutAPlayerTheStandInStillGetsRideModeThreeAndTheFeetOnTheMount)
{
    ASSERT_EQ(m_Session->GetPlayerByIndex(0), nullptr);
    m_Actor->OnSeek();
    EXPECT_EQ(m_Actor->m_hSavedPlayer, nullptr);
    EXPECT_EQ(m_StandIn->m_eRideMode, 3);
    Ref<IKKit::BipedSolver> solver = m_IK->GetSolver();
    // The targets are compared as objects, not as positions: the effector has to refer to the
    // mount's own transform.
    EXPECT_EQ(solver->GetEffector(IKKit::kLeftFoot)->target.Get(), m_Left.Get());
    EXPECT_EQ(solver->GetEffector(IKKit::kRightFoot)->target.Get(), m_Right.Get());
    EXPECT_EQ(solver->GetEffector(IKKit::kLeftHand)->positionWeight, 0.0f) << "the hands are let go";
    EXPECT_EQ(solver->GetEffector(IKKit::kRightHand)->rotationWeight, 0.0f);
}

TEST_F(SwapMount, TheFeetAreHeldOnlyFromCommandTenUntilElevenAndTheSolvedFootReachesItsTarget)
{
    m_Actor->OnSeek();
    // The left target within the leg's reach, below and ahead of the hip.
    const Z::Vector3 hip = (*m_IK->bones)[6]->get_position();
    // The target is sqrt(0.7 x 0.7 + 0.3 x 0.3), about 0.76, from the hip and so within the leg's
    // 1.005. The resting foot is 1 below the hip, about 0.42 away from the target, so a leg that
    // did not move would fail the check below.
    m_Left->set_position(hip + Z::Vector3(0.0f, -0.7f, 0.3f));
    const Z::Vector3 rest = m_Foot->get_position();
    // The track update sets only the solver's weight; the bones move when UpdateSolver is called.
    // That is why weight and foot position are checked separately.
    m_Actor->OnTracksUpdated(nullptr, nullptr);
    EXPECT_EQ(m_IK->GetSolver()->IKPositionWeight, 0.0f) << "no command 10 yet";
    m_IK->UpdateSolver();
    EXPECT_LT((m_Foot->get_position() - rest).get_magnitude(), 1e-5f) << "weight 0 leaves the foot where it was";

    // Codes 9 and 12 lie directly beside the pair 10 and 11, so a range that is one too wide shows
    // up here.
    for (int32_t code : {9, 12, 20})
        m_Actor->OnScriptCommand(nullptr, code, 0.0f);
    m_Actor->OnTracksUpdated(nullptr, nullptr);
    EXPECT_EQ(m_IK->GetSolver()->IKPositionWeight, 0.0f) << "other codes are ignored";
    m_Actor->OnScriptCommand(nullptr, 10, 0.0f);
    m_Actor->OnTracksUpdated(nullptr, nullptr);
    EXPECT_EQ(m_IK->GetSolver()->IKPositionWeight, 1.0f);
    m_IK->UpdateSolver();
    EXPECT_LT((m_Foot->get_position() - m_Left->get_position()).get_magnitude(), 1e-3f) << "the solved foot stands on the mount's target";
    m_Actor->OnScriptCommand(nullptr, 11, 0.0f);
    m_Actor->OnTracksUpdated(nullptr, nullptr);
    EXPECT_EQ(m_IK->GetSolver()->IKPositionWeight, 0.0f);
}

// The hooks share the work. Tick mirrors the parameters and TickLate aligns the mount, both only
// with the mount's animator enabled, while TickAfterPlayers moves the mount to the body either
// way.
TEST_F(SwapMount, TheMountFollowsTheBodyAlwaysButMirrorsOnlyWhileItsAnimatorRuns)
{
    AddLevelPlayer();
    m_Actor->OnSeek();
    Ref<Z::Animator> rider = m_StandIn->GetModel()->GetAnimator();
    // The two values differ from each other and from the default 0, so a missing copy and a
    // swapped pair would both be noticed.
    rider->SetFloat(rt::NewString(SwapMountRideActor::kFloatParameters[0]), 0.75f);
    rider->SetFloat(rt::NewString(SwapMountRideActor::kFloatParameters[1]), 3.0f);
    m_MountAnimator->set_enabled(false);
    m_Actor->Tick(1.0f / 60.0f, 0.0f);
    m_Actor->TickLate(1.0f / 60.0f, 0.0f);
    // The body, moved by the pivot pose the stand-in took.
    const Z::Vector3 body = m_StandIn->GetBodyTransform()->get_position();
    // Guards the checks that follow. If the body were within 0.25 of the origin, where the mount
    // starts, the mount could look aligned without having moved.
    ASSERT_GT(body.get_magnitude(), 0.25f);
    EXPECT_EQ(m_MountAnimator->GetFloat(rt::NewString(SwapMountRideActor::kFloatParameters[0])), 0.0f) << "a stopped mount mirrors nothing";
    EXPECT_GT((m_Mount->get_position() - body).get_magnitude(), 0.25f) << "nor is it aligned late";
    m_Actor->TickAfterPlayers(1.0f / 60.0f, 0.0f);
    EXPECT_LT((m_Mount->get_position() - body).get_magnitude(), 1e-5f) << "but it still follows the body";
    // The body was built with a turn of 30 degrees, so this covers rotation as well as place.
    EXPECT_LT(Z::Quaternion::Angle(m_Mount->get_rotation(), m_StandIn->GetBodyTransform()->get_rotation()), 0.01f);

    m_MountAnimator->set_enabled(true);
    m_Actor->Tick(1.0f / 60.0f, 0.0f);
    EXPECT_EQ(m_MountAnimator->GetFloat(rt::NewString(SwapMountRideActor::kFloatParameters[0])), 0.75f);
    EXPECT_EQ(m_MountAnimator->GetFloat(rt::NewString(SwapMountRideActor::kFloatParameters[1])), 3.0f);
}

// No restart comes first, so repeating a rider's state does not depend on the swap having taken
// place.
TEST_F(SwapMount, TheMountRepeatsTheRidersStatesOfKindsZeroSixAndSevenOnly)
{
    struct Case
    {
        int32_t kind;
        const char* state;
        bool repeated;
    };
    // The order of the rows matters, because the mount's state carries over from one to the next.
    // Jump is refused under kind 2 and then taken under 0, Land is refused under 5 and then taken
    // under 6, and Ride follows from Land. Each row thus asks for a state the mount is not yet in.
    for (const Case& c : {Case{2, "Jump", false}, Case{0, "Jump", true}, Case{5, "Land", false}, Case{6, "Land", true}, Case{7, "Ride", true}})
    {
        m_Actor->OnCharacterAnimation(c.kind, SwapMountHash(c.state), 0, 0.0f);
        // An update of zero seconds lets the requested state become current without moving the
        // animation on.
        m_MountAnimator->Update(0.0f);
        const int32_t now = m_MountAnimator->GetCurrentAnimatorStateInfo(0).get_shortNameHash();
        EXPECT_EQ(now == SwapMountHash(c.state), c.repeated) << "kind " << c.kind;
    }
}

// The boss section ridden on two mounts: mount A is the swap fixture's
// mount with its feet, mount B rests behind; the boss (inside a side
// object) carries three heads, four anchors and a renderer; character 14
// is carried.
class CerberusMounted : public SwapMount
{
protected:
    void SetUp() override
    {
        SwapMount::SetUp();
        // The object factory the encounter's set-up reaches makes the sound
        // channels, whose voices the audio module's classes wrap.
        actortest::JoinScriptModule("ZeruzEngine.AudioModule.dll");
        Ref<Z::GameObject> side = SwapMountObject("SideObject_Boss");
        Ref<Z::GameObject> boss = SwapMountObject("Boss");
        // Heads and anchors are put under the boss, and the boss under the side object, so a
        // struck head has a side object among its ancestors. The side hit test rests on this.
        boss->get_transform()->SetParent(side->get_transform(), false);
        boss->AddComponent<Z::MeshRenderer>();
        for (const char* name : CerberusEncounterActor::kHeadNames)
        {
            Ref<Z::Transform> head = SwapMountObject(name)->get_transform();
            head->SetParent(boss->get_transform(), false);
            m_Heads.push_back(head);
        }
        for (int32_t k = 0; k < 4; ++k)
        {
            Ref<Z::Transform> anchor = SwapMountObject(CerberusEncounterActor::kRiderAnchorNames[k])->get_transform();
            anchor->SetParent(boss->get_transform(), false);
            // The anchors differ only in x, from 0 to 3, so the third is at x = 2 and a character
            // carried by the wrong one would be off by at least 1.
            anchor->set_localPosition(Z::Vector3(static_cast<float>(k), 8.0f, 30.0f));
        }
        m_MountB = SwapMountObject("MountB");
        m_MountBAnimator = actortest::ControlledTestAnimator(m_MountB, m_Controller);
        // A root node is enough for the carried character, since the tests read just its root
        // position and whether it is driven from outside.
        m_Carried = rt::New<Character>();
        m_Carried->m_hRootNode = SwapMountNode("Root", nullptr);
        AddCharacter(14, m_Carried);

        m_Mounted = SwapMountObject("Mounted")->AddComponent<CerberusMountedEncounterActor>();
        m_Mounted->m_hBoss = boss->get_transform();
        m_Mounted->m_hMountA = m_Mount;
        m_Mounted->m_hLeftFootTarget = m_Left;
        m_Mounted->m_hRightFootTarget = m_Right;
        m_Mounted->m_hMountB = m_MountB;
        m_Mounted->m_hMountBAnimator = m_MountBAnimator;
        m_Mounted->m_vMountBRestPosition = Z::Vector3(0.0f, 0.0f, -20.0f);
        m_Mounted->Init(m_Runner);
    }
    void TearDown() override
    {
        m_Mounted = nullptr;
        m_Carried = nullptr;
        // Mount B's animator plays from the controller that the base tear-down destroys, so its
        // handle is dropped before that call.
        m_MountBAnimator = nullptr;
        m_MountB = nullptr;
        m_Heads.clear();
        SwapMount::TearDown();
    }
    // Runs one frame's hooks in a fixed order: early, main, after the players, late, last. The
    // runner's clock and the time passed in come from the same frame number, so the actor sees one
    // time whichever it reads. Track updates are not part of it; tests that need them call
    // OnTracksUpdated themselves.
    void Frame(int32_t frame)
    {
        const float t = FrameTime::ToSeconds(frame);
        m_Runner->m_fLevelTime = t;
        m_Mounted->TickEarly(FrameTime::kFrameLength, t);
        m_Mounted->Tick(FrameTime::kFrameLength, t);
        m_Mounted->TickAfterPlayers(FrameTime::kFrameLength, t);
        m_Mounted->TickLate(FrameTime::kFrameLength, t);
        m_Mounted->TickLast(FrameTime::kFrameLength, t);
    }
    Z::Vector3 MountBAt() { return m_MountB->get_transform()->get_position(); }
    Ref<CerberusMountedEncounterActor> m_Mounted;
    Ref<Z::GameObject> m_MountB;
    Ref<Z::Animator> m_MountBAnimator;
    Ref<Character> m_Carried;
    std::vector<Ref<Z::Transform>> m_Heads;
};

// Frame 710 is the last on mount A and 711 the first on mount B. Mode and code change together,
// from 3 and 3 to 6 and 1, so both are checked on each side of the switch.
TEST_F(CerberusMounted, ARestartAt710RidesMountAInModeThreeWithMountBAtRestAndFrom711MountBInModeSix)
{
    Ref<Character> player = AddLevelPlayer();
    RideStraightTracks(player, m_StandIn);
    SeekTo(m_Mounted, 710);
    EXPECT_EQ(m_Session->GetPlayerByIndex(0).Get(), Ref<Character>(m_StandIn).Get());
    EXPECT_NEAR(m_StandIn->m_vTrackPosition.z, 37.0f, 1e-4f) << "placed where the player was, as the swap ride does";
    EXPECT_EQ(m_StandIn->m_eRideMode, 3);
    EXPECT_EQ(m_StandIn->m_iRideModeCode, 3);
    EXPECT_FALSE(m_Mounted->m_bMountBActive);
    Frame(710);
    EXPECT_EQ(MountBAt(), Z::Vector3(0.0f, 0.0f, -20.0f)) << "mount B rests before the switch";
    EXPECT_EQ(m_StandIn->m_eRideMode, 3);
    Frame(711);
    EXPECT_TRUE(m_Mounted->m_bMountBActive);
    EXPECT_EQ(m_StandIn->m_eRideMode, 6);
    EXPECT_EQ(m_StandIn->m_iRideModeCode, 1);
    EXPECT_LT((MountBAt() - m_StandIn->GetBodyTransform()->get_position()).get_magnitude(), 1e-5f) << "mount B rides under the body";
    Frame(712);
    EXPECT_EQ(m_StandIn->m_eRideMode, 6);

    // A restart past the switch starts on mount B at once; one before it
    // back on mount A, and the one saved player stays the level's.
    SeekTo(m_Mounted, 900);
    EXPECT_EQ(m_StandIn->m_eRideMode, 6);
    EXPECT_EQ(m_StandIn->m_iRideModeCode, 1);
    SeekTo(m_Mounted, 100);
    EXPECT_EQ(m_StandIn->m_eRideMode, 3);
    EXPECT_EQ(m_Mounted->m_hSavedPlayer.Get(), player.Get());
    m_Mounted->OnLevelReset(false);
    EXPECT_EQ(m_Session->GetPlayerByIndex(0).Get(), Ref<Character>(m_StandIn).Get());
    m_Mounted->OnLevelReset(true);
    EXPECT_EQ(m_Session->GetPlayerByIndex(0).Get(), player.Get());
}

TEST_F(CerberusMounted, WithoutAPlayerARestartStillRidesModeThreeWithTheFeetOnMountA)
{
    ASSERT_EQ(m_Session->GetPlayerByIndex(0), nullptr);
    SeekTo(m_Mounted, 0);
    EXPECT_EQ(m_StandIn->m_eRideMode, 3);
    EXPECT_EQ(m_IK->GetSolver()->GetEffector(IKKit::kLeftFoot)->target.Get(), m_Left.Get());
    EXPECT_EQ(m_IK->GetSolver()->GetEffector(IKKit::kRightFoot)->target.Get(), m_Right.Get());
}

TEST_F(CerberusMounted, HeadsTakeNoHitsAndAreTestedAsSideObjectsOnce)
{
    SeekTo(m_Mounted, 0);
    ASSERT_EQ(m_Mounted->m_hHeads->get_Count(), 3);
    // The same head is reported twice with the same value, to show that the second report adds no
    // second entry to the list of side hits.
    m_Mounted->OnTriggerVolume(m_Heads[1], 50);
    m_Mounted->OnTriggerVolume(m_Heads[1], 50);
    EXPECT_EQ(m_Mounted->m_hHeads->get_Item(1)->m_iHitPoints, 0) << "heads have no hit points here";
    EXPECT_EQ(m_Mounted->m_hHeads->get_Item(1)->m_fSinceHit, FLT_MAX);
    ASSERT_EQ(m_Mounted->m_hSideHits->get_Count(), 1) << "under a side object the head is one, once";
    EXPECT_EQ(m_Mounted->m_hSideHits->get_Item(0).Get(), m_Heads[1].Get());
}

// Here the feet hold straight after the restart, with no command 10 needed, unlike on the swap
// mount ride, where the weight stays 0 until that command.
TEST_F(CerberusMounted, TheFeetHoldFromTheStartLetGoOnElevenAndHoldAgainOnTen)
{
    AddLevelPlayer();
    SeekTo(m_Mounted, 0);
    m_Mounted->OnTracksUpdated(nullptr, nullptr);
    EXPECT_EQ(m_IK->GetSolver()->IKPositionWeight, 1.0f);
    m_Mounted->OnScriptCommand(nullptr, 11, 0.0f);
    EXPECT_EQ(m_IK->GetSolver()->IKPositionWeight, 1.0f) << "the weight changes at the next track update";
    m_Mounted->OnTracksUpdated(nullptr, nullptr);
    EXPECT_EQ(m_IK->GetSolver()->IKPositionWeight, 0.0f);
    m_Mounted->OnScriptCommand(nullptr, 10, 0.0f);
    m_Mounted->OnTracksUpdated(nullptr, nullptr);
    EXPECT_EQ(m_IK->GetSolver()->IKPositionWeight, 1.0f);
    // The impact cues shake the camera.
    for (int32_t code : {0, 1, 2})
        m_Mounted->OnScriptCommand(nullptr, code, 0.0f);
    // Codes 0, 1 and 2 add one shake each. A total of 3 also shows that the earlier commands 10
    // and 11 added none.
    EXPECT_EQ(m_Session->GetCameraShakeCount(), 3);
}

TEST_F(CerberusMounted, CharacterFourteenRidesTheThirdAnchorInTheCarryWindowsAndTheBossHidesFrom1143)
{
    AddLevelPlayer();
    Ref<Z::Renderer> bossRenderer = m_Mounted->m_hBoss->GetComponent<Z::Renderer>();
    ASSERT_EQ(m_Mounted->m_hBossRenderers->get_Count(), 1);
    SeekTo(m_Mounted, 3000);
    // The restart alone has to pick the character up, before a frame has run, so that it is not
    // seen at its old place.
    EXPECT_TRUE(m_Carried->IsExternallyDriven());
    const Z::Vector3 anchor = m_Mounted->m_hRiderAnchors->get_Item(2)->get_position();
    EXPECT_LT((m_Carried->GetRootPosition() - anchor).get_magnitude(), 1e-5f);
    Frame(3000);
    EXPECT_FALSE(bossRenderer->get_enabled()) << "past 1143 the boss is hidden";
    // The frame jumps from 3000 straight to 3961, outside the carry window, and the character must
    // be released although the frames between were not run.
    Frame(3961);
    EXPECT_FALSE(m_Carried->IsExternallyDriven());
    // Going back before the hiding frame has to show the boss again: it is visible at 1142 and
    // hidden from 1143 on.
    SeekTo(m_Mounted, 1142);
    EXPECT_TRUE(bossRenderer->get_enabled());
    Frame(1142);
    EXPECT_TRUE(bossRenderer->get_enabled());
    Frame(1143);
    EXPECT_FALSE(bossRenderer->get_enabled());
}

// Both actors that seat the stand-in on a mount give it every renderer
// under the mount, an inactive one included, in hierarchy order, each in
// an entry of its own with its shared material and a block over it, so
// the stand-in's renderer effects colour the mount: its dissolve colour
// reaches both mount renderers.
TEST_F(CerberusMounted, TheStandInTakesEveryRendererUnderTheMountSoItsEffectsColourTheMount)
{
    // One renderer is on the mount object itself and the other on an inactive object two levels
    // below. A search that skipped the mount itself, deeper levels or inactive objects would find
    // too few.
    Ref<Z::Renderer> saddle = m_Mount->get_gameObject()->AddComponent<Z::MeshRenderer>();
    Ref<Z::GameObject> strap = SwapMountObject("Strap");
    strap->get_transform()->SetParent(m_Left, false);
    Ref<Z::Renderer> hidden = strap->AddComponent<Z::MeshRenderer>();
    strap->SetActive(false);
    Ref<CurveRGBA> ramp = rt::New<CurveRGBA>();
    Ref<rt::Array<Z::Color>> colours = rt::NewArray<Z::Color>(2);
    // Both ends of the ramp have the same colour, so the result does not depend on where a
    // dissolve of 0.5 falls on it.
    colours->data()[0] = colours->data()[1] = Z::Color(0.25f, 0.5f, 0.75f, 1.0f);
    ramp->SetFromColors(colours, 1.0f);
    m_StandIn->m_hDissolveRamp = ramp;
    const struct
    {
        LevelActor* actor;
        const char* what;
    } actors[] = {{m_Actor.Get(), "the swap mount ride"}, {m_Mounted.Get(), "the mounted encounter"}};
    for (const auto& a : actors)
    {
        SCOPED_TRACE(a.what);
        const int32_t before = m_StandIn->m_hRendererEntries->get_Count();
        a.actor->Init(m_Runner);
        ASSERT_EQ(m_StandIn->m_hRendererEntries->get_Count(), before + 2);
        Z::Renderer* expected[] = {saddle.Get(), hidden.Get()};
        for (int32_t k = 0; k < 2; ++k)
        {
            Ref<PlayerRendererEntry> e = m_StandIn->m_hRendererEntries->get_Item(before + k);
            EXPECT_EQ(e->m_hRenderer.Get(), expected[k]) << k;
            EXPECT_TRUE(e->m_bAdded && e->m_bOwnBlock) << k;
            EXPECT_EQ(e->m_hMaterial.Get(), expected[k]->get_sharedMaterial().Get()) << k;
            ASSERT_TRUE(e->m_hBlock != nullptr && e->m_hBlock->ContainsRenderer(expected[k])) << k;
        }
        m_StandIn->ApplyDissolve(0.5f);
        for (Z::Renderer* r : expected)
        {
            Ref<Z::MaterialPropertyBlock> b = rt::New<Z::MaterialPropertyBlock>();
            // The colour is read back from the renderer into a fresh block, which proves that the
            // effect reached the renderer and not just the entry's own block.
            r->GetPropertyBlock(b);
            const Z::Color c = b->GetColor(ShaderPropertyIds::Get(5));
            EXPECT_NEAR(c.g, 0.5f, 1e-5f);
            EXPECT_NEAR(c.b, 0.75f, 1e-5f);
        }
    }
}
}  // namespace swapmounttest

// Registration stands at global scope, so the class needs its namespace here.
ZERUZ_REGISTER(swapmounttest::SwapMountSession)

// The companion, rival, handover and beat rider actors over a session with
// characters 0 to 11 whose models carry named anchors at known places, and
// root, pivot and body nodes of their own; a runner whose level time the
// tests set and a camera for the beat riders' effect.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"

#include "game/actors/RiderActors.h"
#include "game/camera/GameCamera.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/actors/ActorSessionFixture.h"
#include "tests/game/actors/ActorTestControllers.h"
#include "tests/game/flow/NullDevice.h"
#include "tools/databuilder/ControllerAssets.h"

namespace ridertest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Keeps the score events the actors raise.
struct RiderSession : GameFlowController
{
    // One raised score event with its arguments copied as plain numbers, so a test can still read
    // it after the actor has moved on.
    struct Event
    {
        int32_t kind, value;
        float x, y, z;
    };
    // Events stand in the order they were raised. The vector's buffer lies outside the collected
    // heap, so the fixture empties it by hand in TearDown.
    std::vector<Event> m_Events;
    // Takes the runner and keeps nothing of it.
    void RegisterLevelRunner(Ref<LevelRunner>) override {}
    void RaiseScoreEventAt(int32_t kind, int32_t value, float x, float y, float z) override { m_Events.push_back({kind, value, x, y, z}); }
    ZERUZ_CLASS(RiderSession, GameFlowController, "Game.dll", "RiderActorTests", "RiderSession") {}
};

// Each call makes a new object, and names repeat across a test ("Actor", "Model"), so objects are
// told apart by reference or by searching below one model, not by name alone.
Ref<Z::GameObject> RiderObject(const char* name)
{
    return rt::New<Z::GameObject>(rt::NewString(name));
}

// Fills a scene node by hand: a new game object plus its transform. The parent is set without
// keeping the world position, so a child starts exactly at its parent's origin; a null parent
// makes a root.
Ref<SceneNode> RiderNode(const char* name, Ref<SceneNode> parent)
{
    Ref<SceneNode> n = rt::New<SceneNode>();
    n->m_hGameObject = RiderObject(name);
    n->m_hTransform = n->m_hGameObject->get_transform();
    if (parent)
        n->m_hTransform->SetParent(parent->m_hTransform, false);
    return n;
}

// The animation module's scripting classes are not loaded in this world,
// so the native component gets its wrapper by hand.
Ref<Z::Animator> RiderAnimatorOn(Ref<Z::GameObject> go)
{
    std::string error;
    ::Object* native = AddComponentByName(*static_cast<::GameObject*>(go->m_CachedPtr), "Animator", &error);
    // An ASSERT cannot stand in a function that returns a value, so a failed add is only reported
    // here and the code runs on.
    EXPECT_NE(native, nullptr) << error;
    Ref<Z::Animator> wrapper = rt::New<Z::Animator>();
    // Ties the wrapper to the native component; the tests that reach the native animator cast this
    // same pointer back.
    SetCachedPtrOnScriptingWrapper(static_cast<System::Object*>(wrapper.Get()), native);
    return wrapper;
}

// Level frames to seconds at 60 frames a second: 30 gives 0.5, and 500 gives 8.33.
float RiderAt(int32_t frame)
{
    return FrameTime::ToSeconds(frame);
}

// Compares axis by axis with an absolute tolerance of 1e-4. A NaN on either side makes a
// comparison false, so a broken position fails instead of slipping through.
bool Near(Z::Vector3 a, Z::Vector3 b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

// Each test gets its own set of characters, built before the actor under test, so a test may move
// roots or swap models without touching the next one.
class RiderActors : public actortest::ActorSessionFixture<RiderSession>
{
protected:
    // Twelve is the least that works: the handover test reads character 11, the last slot.
    static constexpr int32_t kCharacters = 12;
    void SetUp() override
    {
        ActorSessionFixture::SetUp();
        for (int32_t i = 0; i < kCharacters; ++i)
        {
            // Slot 0 has to be a Player and not a plain Character, because the renderer test casts
            // it to Player to read its renderer entries.
            Ref<Character> c = i == 0 ? Ref<Character>(rt::New<Player>()) : rt::New<Character>();
            // Root at (10 i, 0, 0); the body one unit up; the model's
            // anchors at distinct heights under a nested child.
            c->m_hRootNode = RiderNode("Root", nullptr);
            // Ten units between roots make a pose taken from the wrong character show at once:
            // player 4 stands at x 40, player 5 at x 50.
            c->m_hRootNode->m_hTransform->set_position(Z::Vector3(10.0f * static_cast<float>(i), 0.0f, 0.0f));
            c->m_hPivotNode = RiderNode("Pivot", c->m_hRootNode);
            c->m_hBodyNode = RiderNode("Body", c->m_hPivotNode);
            // Lifts the body off the root and pivot, which share one place, so that "on the body"
            // and "on the pivot" are different positions.
            c->m_hBodyNode->m_hTransform->set_localPosition(Z::Vector3(0.0f, 1.0f, 0.0f));
            Ref<CharacterModel> model = RiderObject("Model")->AddComponent<CharacterModel>();
            model->get_transform()->SetParent(c->m_hBodyNode->m_hTransform, false);
            // The anchors hang under this extra level, so a search that looks only at the model's
            // direct children finds none of them.
            Ref<Z::Transform> hips = RiderObject("Hips")->get_transform();
            hips->SetParent(model->get_transform(), false);
            // Local heights run 2, 3, 4, 5, 6 in the order of the names, and the body adds 1. The
            // companion's first anchor on character 0 is thus at (0, 3, 0.5), and the rivals'
            // anchor on character 4 at (40, 7, 0.5).
            float h = 2.0f;
            for (const char* name : {RiderCompanionActor::kAnchorName, RiderCompanionActor::kAnchor5Name, PropHandoverActor::kAnchorName,
                                     BeatRidersActor::kAnchorName, RivalRidersActor::kAnchorName})
            {
                Ref<Z::Transform> a = RiderObject(name)->get_transform();
                a->SetParent(hips, false);
                a->set_localPosition(Z::Vector3(0.0f, h, 0.5f));
                h += 1.0f;
            }
            c->SetModel(model);
            // A middle value that no actor has written yet: a character still at 0.5 later was
            // left alone.
            c->SetRigLoopVolume(0.5f);
            AddCharacter(i, c);
        }
    }
    void TearDown() override
    {
        // The collector frees the session without running its destructor;
        // a controller goes once the animators running it are gone.
        std::vector<RiderSession::Event>().swap(m_Session->m_Events);
        ActorSessionFixture::TearDown();
        // Runs the director's queued commands after the fixture's own tear-down and before the
        // controller is destroyed; keep this order.
        GetDirectorManager().ProcessCommands();
        // Null in the tests that compile no controller.
        if (m_Controller != nullptr)
            DestroySingleObject(m_Controller);
    }
    // Owned by the fixture once a test sets it, and destroyed in TearDown even if that test stops
    // at a failed ASSERT.
    AnimatorController* m_Controller = nullptr;
    Ref<Character> C(int32_t i) { return m_Characters[static_cast<size_t>(i)]; }
    float Loop(int32_t i) { return C(i)->m_fRigLoopVolume; }
    // Searches the model anew on each call and returns the world position at that moment, so the
    // result follows a moved root or a swapped model. The name must exist in the model, as the
    // found object is used without a null check.
    Z::Vector3 AnchorOf(int32_t i, const char* name)
    {
        Ref<Z::GameObject> go = SceneUtil::FindChildByName(C(i)->GetModel()->get_gameObject(), rt::NewString(name), true);
        return go->get_transform()->get_position();
    }
    Z::Vector3 BodyOf(int32_t i) { return C(i)->GetBodyTransform()->get_position(); }
};

TEST_F(RiderActors, TheCompanionsPopupComesFourTenthsAfterTheLastEvent204)
{
    Ref<RiderCompanionActor> a = Actor<RiderCompanionActor>();
    SeekTo(a, 0);
    a->OnSessionEvent(1, 205, 0);
    // Half a second is longer than the 0.4 s delay, so a timer wrongly armed by 205 would have
    // fired within this one update.
    a->Tick(0.5f, 0.5f);
    EXPECT_TRUE(m_Session->m_Events.empty()) << "another event arms nothing";
    a->OnSessionEvent(1, 204, 0);
    // Steps of 0.125 s are exact in binary, so the sums carry no rounding. After the second 204
    // three steps make 0.375 s, still short of 0.4, and the fourth makes 0.5 and fires.
    a->Tick(0.125f, 0.625f);
    a->Tick(0.125f, 0.75f);
    // The second 204 restarts the timer: 0.625 s after the first, nothing.
    a->OnSessionEvent(2, 204, 7);
    for (int32_t i = 0; i < 3; ++i)
        a->Tick(0.125f, 0.875f + 0.125f * static_cast<float>(i));
    EXPECT_TRUE(m_Session->m_Events.empty());
    a->Tick(0.125f, 1.25f);
    // Fatal on purpose: the next line indexes the vector, which must not be empty.
    ASSERT_EQ(m_Session->m_Events.size(), 1u);
    const RiderSession::Event& e = m_Session->m_Events[0];
    EXPECT_EQ(e.kind, 11);
    EXPECT_EQ(e.value, -1);
    EXPECT_EQ(e.x, -24.0f);
    EXPECT_EQ(e.y, -60.0f);
    EXPECT_EQ(e.z, 0.0f);
    // Another 0.625 s of updates, enough for a repeating timer to fire again.
    for (int32_t i = 0; i < 5; ++i)
        a->Tick(0.125f, 1.5f);
    EXPECT_EQ(m_Session->m_Events.size(), 1u) << "once";
    // A restart drops a pending popup.
    a->OnSessionEvent(1, 204, 0);
    SeekTo(a, 100);
    // One update of a full second, from frame 100 to 160, would have fired the popup had the
    // restart kept it pending.
    a->Tick(1.0f, RiderAt(160));
    EXPECT_EQ(m_Session->m_Events.size(), 1u);
}

TEST_F(RiderActors, TheCompanionRidesTheBodyOnlyFromARestartAtFrame1200OrACommand)
{
    Ref<Z::Animator> companion = RiderAnimatorOn(RiderObject("Companion"));
    Ref<Z::Transform> park = RiderObject("Park")->get_transform();
    park->set_position(Z::Vector3(-5.0f, 0.0f, 3.0f));
    // Built step by step instead of through the fixture's Actor helper, so that the references are
    // in place when Init runs.
    Ref<RiderCompanionActor> a = RiderObject("Actor")->AddComponent<RiderCompanionActor>();
    a->m_hCompanion = companion;
    a->m_hParkSpot = park;
    a->Init(m_Runner);
    // Taken once, since character 0 does not move in this test: the anchor is at (0, 3, 0.5) and
    // the body at (0, 1, 0), far enough apart for Near to tell them.
    const Z::Vector3 anchor = AnchorOf(0, RiderCompanionActor::kAnchorName);
    // The frames just before and after 1200 show that the restart frame must match exactly; a
    // restart later than 1200 does not put the companion on the body.
    for (int32_t frame : {1199, 1200, 1201})
    {
        // Clears the mode by hand, otherwise the 2 set in the 1200 pass could still be there in
        // the 1201 pass, which expects 0.
        C(0)->m_eRideMode = 0;
        SeekTo(a, frame);
        a->Tick(FrameTime::kFrameLength, RiderAt(frame));
        const bool onBody = frame == 1200;
        EXPECT_EQ(a->m_bOnBody, onBody) << frame;
        EXPECT_TRUE(Near(companion->get_transform()->get_position(), onBody ? BodyOf(0) : anchor)) << frame;
        EXPECT_EQ(C(0)->m_eRideMode, onBody ? 2 : 0) << frame;
    }
    // Commands: 13 back to the anchor, 14 onto the body again, 12 on.
    SeekTo(a, 1200);
    // The pose is checked after the update that follows each command. Those updates run at frames
    // 1201 and 1202, so a command's effect does not depend on the frame being 1200.
    a->OnScriptCommand(nullptr, 13, 0.0f);
    a->Tick(FrameTime::kFrameLength, RiderAt(1201));
    EXPECT_TRUE(Near(companion->get_transform()->get_position(), anchor));
    a->OnScriptCommand(nullptr, 14, 0.0f);
    a->Tick(FrameTime::kFrameLength, RiderAt(1202));
    EXPECT_TRUE(Near(companion->get_transform()->get_position(), BodyOf(0)));
    // Where the last update left it is where a restore puts it back.
    companion->get_transform()->set_position(Z::Vector3(99.0f, 0.0f, 0.0f));
    // The 99 written above stands for anything that moved the transform between updates; the
    // restore returns the pose of the last update, not the place the object was created at.
    a->RestorePose();
    EXPECT_TRUE(Near(companion->get_transform()->get_position(), BodyOf(0)));
}

TEST_F(RiderActors, PlayersFourAndFiveAreParkedFromFrame1200AndTheirEffectsEndOnce)
{
    Ref<Z::Transform> park = RiderObject("Park")->get_transform();
    park->set_position(Z::Vector3(-5.0f, 0.0f, 3.0f));
    Ref<RiderCompanionActor> a = RiderObject("Actor")->AddComponent<RiderCompanionActor>();
    a->m_hParkSpot = park;
    Ref<Z::Transform> follower = RiderObject("Follower")->get_transform();
    a->m_hFollower5 = follower;
    a->Init(m_Runner);
    SeekTo(a, 1000);
    // Frame 1199 is the last one before the parking, so root 4 must still be at its start while
    // the follower already sits at player 5's anchor, (50, 4, 0.5).
    a->Tick(FrameTime::kFrameLength, RiderAt(1199));
    EXPECT_TRUE(Near(C(4)->m_hRootNode->m_hTransform->get_position(), Z::Vector3(40.0f, 0.0f, 0.0f))) << "not moved before 1200";
    EXPECT_TRUE(Near(follower->get_position(), AnchorOf(5, RiderCompanionActor::kAnchor5Name))) << "player 5 by its own anchor";
    a->Tick(FrameTime::kFrameLength, RiderAt(1200));
    for (int32_t i : {4, 5})
    {
        EXPECT_TRUE(Near(C(i)->m_hRootNode->m_hTransform->get_position(), park->get_position())) << i;
    }
    // The neighbour after the two parked players shows that the parking stops at 5.
    EXPECT_TRUE(Near(C(6)->m_hRootNode->m_hTransform->get_position(), Z::Vector3(60.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(a->m_bFxEnded);
    a->Tick(FrameTime::kFrameLength, RiderAt(2350));
    EXPECT_TRUE(a->m_bFxEnded);
    // The target frame lies after 2350 and the flag is still cleared: the restart itself re-arms
    // the effect end, wherever it lands.
    SeekTo(a, 2400);
    EXPECT_FALSE(a->m_bFxEnded) << "a restart re-arms the effect end";
}

TEST_F(RiderActors, TheRivalsLoopVolumesFollowTheirWindows)
{
    // The volumes expected at one frame, both right after a restart there and, for player 0, after
    // an update there.
    struct Case
    {
        int32_t frame;
        float player0, rivals;
    };
    // Player 0 out over 430..460, silent until 730, in over 730..760; the
    // rivals in over 740..770.
    const Case cases[] = {{0, 1.0f, 0.0f},      {430, 1.0f, 0.0f},    {445, 0.5f, 0.0f}, {460, 0.0f, 0.0f},
                          {461, 0.0f, 0.0f},    {729, 0.0f, 0.0f},    {730, 0.0f, 0.0f}, {745, 0.5f, 1.0f / 6.0f},
                          {760, 1.0f, 2.0f / 3.0f}, {770, 1.0f, 1.0f}, {4000, 1.0f, 1.0f}};
    Ref<RivalRidersActor> a = Actor<RivalRidersActor>();
    // The ramps are linear. At 445 player 0 is 15 of 30 frames into its fade-out, so 0.5. At 745
    // it is 15 of 30 into the fade-in, while the rivals are 5 of 30 into theirs, so 1/6; at 760
    // they are at 20 of 30, so 2/3.
    for (const Case& c : cases)
    {
        SeekTo(a, c.frame);
        EXPECT_NEAR(Loop(0), c.player0, 1e-5f) << c.frame;
        EXPECT_NEAR(Loop(5), c.rivals, 1e-5f) << c.frame;
        EXPECT_NEAR(Loop(4), c.rivals, 1e-5f) << c.frame;
        // 0.25 is not an expected value in any case, so the check after the update passes only if
        // the update wrote the volume itself.
        C(0)->SetRigLoopVolume(0.25f);
        a->Tick(FrameTime::kFrameLength, RiderAt(c.frame));
        EXPECT_NEAR(Loop(0), c.player0, 1e-5f) << "update " << c.frame;
    }
    EXPECT_EQ(Loop(1), 0.5f) << "only players 0, 4 and 5";
}

TEST_F(RiderActors, OfTwoOverlappingSwervesTheLastWins)
{
    Ref<RivalRidersActor> a = RiderObject("Actor")->AddComponent<RivalRidersActor>();
    // Two swerve starts 30 frames apart. Each lasts 60 frames, giving windows 100 to 160 and 130
    // to 190, which overlap from 130 to 160.
    a->m_aSwerve4Frames = rt::NewArray<int32_t>(2);
    (*a->m_aSwerve4Frames)[0] = 100;
    (*a->m_aSwerve4Frames)[1] = 130;
    a->Init(m_Runner);
    ASSERT_EQ(a->m_hSwerve4Windows->get_Count(), 2);
    EXPECT_EQ(a->m_hSwerve4Windows->get_Item(0)->GetEnd(), RiderAt(160)) << "a swerve lasts its curve's second";
    // The offsets differ by 3, and the swerve goes from player 4's towards player 0's: sideways by
    // (-2 - 1) times the curve, turned by (1 + 2) x 4 = 12 degrees.
    C(4)->m_fLateralOffset = 1.0f;
    C(0)->m_fLateralOffset = -2.0f;
    // At frame 140 both windows hold; the later one is 10 frames in.
    a->Tick(FrameTime::kFrameLength, RiderAt(140));
    // Ten frames give s = 1/6 and a share of about 0.074, so x is about -0.22. The earlier window,
    // 40 frames in, would give a share of about 0.741 and x of about -2.22, so the two cannot be
    // confused.
    const float s = RiderAt(140) - RiderAt(130);
    const float share = 3.0f * s * s - 2.0f * s * s * s;  // the flat-tangent line from 0 to 1
    Ref<Z::Transform> body = C(4)->GetBodyTransform();
    EXPECT_NEAR(body->get_localPosition().x, (-2.0f - 1.0f) * share, 1e-4f);
    // The body started at local height 1. The swerve writes the whole local position, not just x,
    // so the height becomes 0.
    EXPECT_NEAR(body->get_localPosition().y, 0.0f, 1e-6f);
    const Z::Vector3 euler = body->get_localRotation().get_eulerAngles();
    EXPECT_NEAR(euler.y, 12.0f, 1e-3f) << "(l4 - l0) x 4 x 1 degrees";
    // Player 5 has no swerves: its body stays where it was.
    EXPECT_TRUE(Near(C(5)->GetBodyTransform()->get_localPosition(), Z::Vector3(0.0f, 1.0f, 0.0f)));
}

TEST_F(RiderActors, RivalPropsFollowPivotsInsideTheirWindowAndAnchorsElsewhere)
{
    Ref<RivalRidersActor> a = RiderObject("Actor")->AddComponent<RivalRidersActor>();
    a->m_hProp0 = RiderObject("Prop0")->get_transform();
    a->m_hProp4 = RiderObject("Prop4")->get_transform();
    a->Init(m_Runner);
    // The props are placed in the late update. Frame 4059 is the last before the pivot window and
    // 4060 is its first, so the pair fixes the window's start.
    a->TickLate(FrameTime::kFrameLength, RiderAt(4059));
    EXPECT_TRUE(Near(a->m_hProp0->get_position(), AnchorOf(0, RivalRidersActor::kAnchorName)));
    EXPECT_TRUE(Near(a->m_hProp4->get_position(), AnchorOf(4, RivalRidersActor::kAnchorName)));
    a->TickLate(FrameTime::kFrameLength, RiderAt(4060));
    EXPECT_TRUE(Near(a->m_hProp4->get_position(), C(4)->m_hPivotNode->m_hTransform->get_position()));
    // Moves the prop away so that only RestorePoses can bring it back to the pose of the last late
    // update.
    a->m_hProp4->set_position(Z::Vector3(7.0f, 7.0f, 7.0f));
    a->RestorePoses();
    EXPECT_TRUE(Near(a->m_hProp4->get_position(), C(4)->m_hPivotNode->m_hTransform->get_position()));
}

// The rivals ride on two spans of a straight 200-unit track whose track
// time runs 0 to 1 over 100 s: span A (frames 0 to 500, 8.33 s) ends at
// z 16.67 and covers 16.67 units, span B (3550 to 3640) ends at z 121.33
// and covers 3.  Player 5 rides 1.5 right by its lateral curve.  Through
// A both rivals stand at its end; through B player 5 closes up from 3
// behind and player 4 stays; outside both nobody is moved.
TEST_F(RiderActors, TheRivalsRideAtTheirSpansEndsAndPlayerFiveClosesUpThroughTheSecond)
{
    // Track and curves must be set before the actor is made, because the span samples are checked
    // straight after its creation, with no update in between.
    m_Runner->m_hTrack = gametest::StraightTrack(200.0f);
    m_Runner->m_hSlotCurvesA->data()[0] = Z::AnimationCurve::Linear(0.0f, 0.0f, 100.0f, 1.0f);
    m_Runner->m_hSlotCurvesB->data()[5] = Z::AnimationCurve::Linear(0.0f, 1.5f, 100.0f, 1.5f);
    Ref<RivalRidersActor> a = Actor<RivalRidersActor>();
    // The track is covered at 2 units a second: frame 500 is 8.33 s and gives 16.67, frame 3640 is
    // 60.67 s and gives 121.33. Span B lasts 90 frames, or 1.5 s, hence its 3 units.
    const float endA = 200.0f * RiderAt(500) / 100.0f, endB = 200.0f * RiderAt(3640) / 100.0f;
    EXPECT_NEAR(a->m_hSampleA->m_fDistance, endA, 1e-3f);
    EXPECT_NEAR(a->m_hSampleB->m_fDistance, 3.0f, 1e-3f);
    const auto root = [&](int32_t i) { return C(i)->GetRootNode()->m_hTransform->get_position(); };
    struct Case
    {
        int32_t frame;
        Z::Vector3 player5, player4;
    };
    const Z::Vector3 start4(40.0f, 0.0f, 0.0f);
    // At 3595 half of span B is over, so half of the 3-unit gap is left: player 5 is 1.5 behind
    // the end.
    const Case cases[] = {{0, {1.5f, 0.0f, endA}, {0.0f, 0.0f, endA}},
                          {500, {1.5f, 0.0f, endA}, {0.0f, 0.0f, endA}},
                          {3550, {1.5f, 0.0f, endB - 3.0f}, start4},
                          {3595, {1.5f, 0.0f, endB - 1.5f}, start4},
                          {3640, {1.5f, 0.0f, endB}, start4}};
    for (const Case& c : cases)
    {
        // Put back before each case. Span A moves player 4 to the span's end, and without this
        // reset the span B cases could not show that the actor leaves it where it is.
        C(4)->GetRootNode()->m_hTransform->set_position(start4);
        a->Tick(FrameTime::kFrameLength, RiderAt(c.frame));
        EXPECT_TRUE(Near(root(5), c.player5)) << c.frame << ": " << root(5).x << " " << root(5).y << " " << root(5).z;
        EXPECT_TRUE(Near(root(4), c.player4)) << c.frame << ": " << root(4).x << " " << root(4).y << " " << root(4).z;
        EXPECT_NEAR(Z::Vector3::Dot(C(5)->GetRootNode()->m_hTransform->get_forward(), Z::Vector3(0.0f, 0.0f, 1.0f)), 1.0f, 1e-5f) << c.frame;
    }
    C(5)->GetRootNode()->m_hTransform->set_position(Z::Vector3(50.0f, 0.0f, 0.0f));
    // 501 and 3641 are the first frames past the two spans, so the end frames themselves still
    // belong to the spans and the next ones do not.
    a->Tick(FrameTime::kFrameLength, RiderAt(501));
    a->Tick(FrameTime::kFrameLength, RiderAt(3641));
    EXPECT_TRUE(Near(root(5), Z::Vector3(50.0f, 0.0f, 0.0f))) << "outside both spans";
}

// What rides along with player 0 joins its renderer entries as an added
// entry with a block of its own, so the player's effects reach it: the
// rivals' renderer object and the handed-over prop.
TEST_F(RiderActors, TheRivalsRendererAndTheHandedPropJoinPlayerZerosRendererEntries)
{
    Ref<Z::MeshRenderer> rivalMesh = RiderObject("RivalMesh")->AddComponent<Z::MeshRenderer>();
    Ref<Z::GameObject> prop = RiderObject("PropA");
    // The mesh sits on a child of the prop, so the actor has to look below the object it is given
    // to find the renderer.
    Ref<Z::MeshRenderer> propMesh = RiderObject("PropMesh")->AddComponent<Z::MeshRenderer>();
    propMesh->get_transform()->SetParent(prop->get_transform(), false);
    Ref<RivalRidersActor> rivals = RiderObject("Actor")->AddComponent<RivalRidersActor>();
    // Set before Init, since the entries are checked without any update or restart.
    rivals->m_hRenderer = rivalMesh->get_transform();
    rivals->Init(m_Runner);
    Ref<PropHandoverActor> handover = RiderObject("Actor")->AddComponent<PropHandoverActor>();
    handover->m_hPropA = prop->get_transform();
    handover->Init(m_Runner);
    // The cast holds only because SetUp puts a Player into slot 0.
    Ref<List<Ref<PlayerRendererEntry>>> entries = static_cast<Player*>(C(0).Get())->m_hRendererEntries;
    for (Z::Renderer* r : {static_cast<Z::Renderer*>(rivalMesh.Get()), static_cast<Z::Renderer*>(propMesh.Get())})
    {
        // Counts matches instead of stopping at the first, so a renderer entered twice fails as
        // well as a missing one.
        int32_t found = 0;
        for (int32_t i = 0; i < entries->get_Count(); ++i)
            if (Ref<PlayerRendererEntry> e = entries->get_Item(i); e->m_hRenderer.Get() == r)
            {
                ++found;
                EXPECT_TRUE(e->m_bAdded);
                EXPECT_TRUE(e->m_bOwnBlock);
                EXPECT_NE(e->m_hBlock, nullptr);
            }
        EXPECT_EQ(found, 1) << rt::ToUtf8(r->get_gameObject()->get_name().Get());
    }
    EXPECT_EQ(C(0)->m_hExtraBlocks->get_Count(), 0) << "not as a bare block of the character's";
}

TEST_F(RiderActors, AnchorsOfPlayersPlacedAfterTheStartAreFoundOnTheFirstUpdate)
{
    // The runner starts its level objects before it places the players.
    Ref<CharacterModel> model = C(0)->GetModel();
    // With no model at Init there is no anchor to find, as the null check below confirms; the
    // first late update must then look it up again. The local reference keeps the model for
    // putting it back.
    C(0)->SetModel(nullptr);
    Ref<RivalRidersActor> a = RiderObject("Actor")->AddComponent<RivalRidersActor>();
    a->m_hProp0 = RiderObject("Prop0")->get_transform();
    a->Init(m_Runner);
    EXPECT_EQ(a->m_hAnchor0, nullptr);
    C(0)->SetModel(model);
    a->TickLate(FrameTime::kFrameLength, RiderAt(10));
    EXPECT_TRUE(Near(a->m_hProp0->get_position(), AnchorOf(0, RivalRidersActor::kAnchorName)));

    // The same order for the companion, which places its object in Tick and not in TickLate.
    Ref<Z::Animator> companion = RiderAnimatorOn(RiderObject("Companion"));
    C(0)->SetModel(nullptr);
    Ref<RiderCompanionActor> c = RiderObject("Actor")->AddComponent<RiderCompanionActor>();
    c->m_hCompanion = companion;
    c->Init(m_Runner);
    C(0)->SetModel(model);
    c->Tick(FrameTime::kFrameLength, RiderAt(10));
    EXPECT_TRUE(Near(companion->get_transform()->get_position(), AnchorOf(0, RiderCompanionActor::kAnchorName)));
}

TEST_F(RiderActors, TheHandedPropMovesToPlayerZeroAndFindsARebuiltAnchorByName)
{
    Ref<Z::Transform> holder = RiderObject("Holder")->get_transform();
    holder->set_position(Z::Vector3(0.0f, 0.0f, -9.0f));
    Ref<Z::Transform> propA = RiderObject("PropA")->get_transform();
    propA->SetParent(holder, false);
    // Gives the prop an offset from its holder, so that the zero local position after the restart
    // is visibly the actor's doing.
    propA->set_localPosition(Z::Vector3(1.0f, 1.0f, 1.0f));
    Ref<Z::Transform> propB = RiderObject("PropB")->get_transform();
    Ref<PropHandoverActor> a = RiderObject("Actor")->AddComponent<PropHandoverActor>();
    a->m_hPropA = propA;
    a->m_hPropB = propB;
    a->Init(m_Runner);
    SeekTo(a, 0);
    EXPECT_EQ(Loop(11), 0.0f);
    // A restart has two steps here: the seek silences player 11, and the completion call puts the
    // props in their places. Both calls are needed before the positions are checked.
    a->OnSeekCompleted();
    EXPECT_TRUE(Near(propA->get_localPosition(), Z::Vector3(0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Near(propB->get_position(), AnchorOf(11, PropHandoverActor::kAnchorName)));
    a->OnZoneChanged(3, true);
    EXPECT_FALSE(a->m_bHandedOver) << "a non-zero argument changes nothing";
    a->OnZoneChanged(3, false);
    EXPECT_TRUE(a->m_bHandedOver);
    EXPECT_TRUE(Near(propA->get_position(), AnchorOf(0, PropHandoverActor::kAnchorName)));
    // Player 0's model is rebuilt: the old anchor is gone, a new one of
    // the same name stands elsewhere.
    Ref<Z::GameObject> old = SceneUtil::FindChildByName(C(0)->GetModel()->get_gameObject(), rt::NewString(PropHandoverActor::kAnchorName), true);
    Ref<CharacterModel> rebuilt = RiderObject("Model")->AddComponent<CharacterModel>();
    Ref<Z::Transform> fresh = RiderObject(PropHandoverActor::kAnchorName)->get_transform();
    fresh->SetParent(rebuilt->get_transform(), false);
    fresh->set_position(Z::Vector3(3.0f, 4.0f, 5.0f));
    // Destroyed at once rather than at the end of the frame, so a kept reference to the anchor is
    // already dead when the players are reset. The prop must outlive the anchor, as its position
    // is read right after.
    Z::Object::DestroyImmediate(old.Get());
    C(0)->SetModel(rebuilt);
    a->OnPlayersReset();
    EXPECT_TRUE(Near(propA->get_position(), Z::Vector3(3.0f, 4.0f, 5.0f)));
    // A restart takes the prop back to its holder.
    SeekTo(a, 10);
    a->OnSeekCompleted();
    // Back at the holder's origin, (0, 0, -9), and not at the offset of (1, 1, 1) it had before
    // the actor took it over.
    EXPECT_TRUE(Near(propA->get_position(), holder->get_position()));
}

TEST_F(RiderActors, TheBeatRidersLoopVolumeAndCyclePhase)
{
    struct Case
    {
        int32_t frame;
        float volume;
    };
    // Fades in over 520 to 600 and out over 4940 to 5000: 560 is 40 of 80 frames in and 4970 is 30
    // of 60 out, both 0.5. The frames next to each edge check that the volume holds outside the
    // ramps.
    const Case cases[] = {{519, 0.0f}, {520, 0.0f}, {560, 0.5f}, {600, 1.0f}, {601, 1.0f}, {4939, 1.0f},
                          {4940, 1.0f}, {4970, 0.5f}, {5000, 0.0f}, {5001, 0.0f}};
    Ref<BeatRidersActor> a = Actor<BeatRidersActor>();
    for (const Case& c : cases)
    {
        SeekTo(a, c.frame);
        EXPECT_NEAR(Loop(0), c.volume, 1e-5f) << c.frame;
        C(0)->SetRigLoopVolume(0.25f);
        a->Tick(FrameTime::kFrameLength, RiderAt(c.frame));
        EXPECT_NEAR(Loop(0), c.volume, 1e-5f) << "update " << c.frame;
    }
    // Every whole cycle of 80 frames starts the loop at its beginning, not
    // a hair before its end.
    for (int32_t k = 0; k < 400; ++k)
    {
        // 80 frames are 1.333... s, which a float cannot hold exactly, so a plain remainder may
        // land just under a whole cycle and give a phase near 1. The upper bound catches that for
        // each of the 400 cycles.
        const float phase = BeatRidersActor::CyclePhase(RiderAt(80 * k));
        EXPECT_GE(phase, 0.0f) << k;
        EXPECT_LT(phase, 1e-4f) << k;
    }
    EXPECT_NEAR(BeatRidersActor::CyclePhase(RiderAt(40)), 0.5f, 1e-5f);
    // Frame 580 is 7.25 cycles. The tolerance is wider than for frame 40 because float spacing
    // grows with the time.
    EXPECT_NEAR(BeatRidersActor::CyclePhase(RiderAt(80 * 7 + 20)), 0.25f, 1e-4f);
}

TEST_F(RiderActors, TheBeatEffectWaitsItsDelayAndAnAnchorBehindTheCameraDropsIt)
{
    Ref<Z::GameObject> view = RiderObject(GameCamera::kCameraObjectName);
    Ref<Z::Camera> camera = view->AddComponent<Z::Camera>();
    camera->set_farClipPlane(100.0f);
    // The runner needs a game camera here, as whether the effect is shown depends on where its
    // anchor lies in the view.
    m_Runner->m_hCamera = rt::New<GameCamera>(m_Runner, view);
    ASSERT_EQ(m_Runner->GetGameCamera()->GetCamera(), camera);
    // Player 0's anchor behind the camera, which looks down +z from 0.
    C(0)->m_hRootNode->m_hTransform->set_position(Z::Vector3(0.0f, 0.0f, -20.0f));
    Ref<BeatRidersActor> a = Actor<BeatRidersActor>();
    ASSERT_NE(a->m_hEffectAnchor, nullptr);
    // The anchor is at z -19.5, and a viewport z below 0 means behind the camera. Checking this
    // first makes sure the later drop happens for the reason under test.
    EXPECT_LT(camera->WorldToViewportPoint(a->m_hEffectAnchor->get_position()).z, 0.0f);
    SeekTo(a, 100);
    a->OnSessionEvent(1, 601, 0);
    EXPECT_FALSE(a->m_bEffectPending);
    a->OnSessionEvent(1, 600, 0);
    EXPECT_TRUE(a->m_bEffectPending);
    // Two late updates of 0.125 s make 0.25 s and pass the 0.2 s delay in the second; the effect
    // is then due, and with its anchor out of view it is dropped.
    a->TickLate(0.125f, 1.0f);
    EXPECT_TRUE(a->m_bEffectPending) << "0.125 s of 0.2";
    a->TickLate(0.125f, 1.125f);
    EXPECT_FALSE(a->m_bEffectPending) << "off screen: dropped, not kept for later";
    a->TickLate(0.125f, 1.25f);
    EXPECT_FALSE(a->m_bEffectPending);
    // A restart drops a pending effect.
    a->OnSessionEvent(1, 600, 0);
    SeekTo(a, 200);
    EXPECT_FALSE(a->m_bEffectPending);
}
// Three layers: the base's "Ride" (default) and "Rest", an empty layer 1,
// and the loop layer 2 (weight 0) with "Rest" and the riders' loop state.
AnimatorController* RiderLoopController()
{
    // Layer 2 also starts in "Rest", so finding the loop state there proves that the actor played
    // it.
    return actortest::CompileTestController(
        {{"Base", {"Ride", "Rest"}, 1.0f}, {"Upper", {"Rest"}, 0.0f}, {"Loop", {"Rest", BeatRidersActor::kLoopState}, 0.0f}});
}

TEST_F(RiderActors, TheRidersAreDrivenByTheSectionAndTheirLoopRestartsAtTheCyclesPhaseOnLayerTwo)
{
    // Stored in the fixture right away, so that TearDown destroys it even when an ASSERT below
    // ends the test early.
    AnimatorController* controller = m_Controller = RiderLoopController();
    for (int32_t i : {4, 5})
    {
        Ref<Z::Animator> a = RiderAnimatorOn(C(i)->GetModel()->get_gameObject());
        // Disabled so that only the test's own Update calls evaluate the animator; updates of 0 s
        // apply changes without moving the state's time on.
        static_cast<Animator*>(a->GetCachedPtr())->SetEnabled(false);
        static_cast<Animator*>(a->GetCachedPtr())->SetRuntimeAnimatorController(controller);
        a->Update(0.0f);
        C(i)->GetModel()->SetAnimator(a);
    }
    // Player 5 is in its ride state, player 4 rests: only 5's loop layer
    // is switched on; both restart the loop at the cycle's phase.
    C(4)->GetModel()->GetAnimator()->Play(Z::Animator::StringToHash(rt::NewString("Rest")), 0, 0.0f);
    // Play takes effect at the next evaluation, so this update makes player 4 really rest before
    // the actor looks at its state.
    C(4)->GetModel()->GetAnimator()->Update(0.0f);
    Ref<BeatRidersActor> a = Actor<BeatRidersActor>();
    // Frame 260 is 3.25 cycles of 80 frames, hence the normalized time of 0.25 expected below.
    SeekTo(a, 80 * 3 + 20);
    EXPECT_FALSE(C(0)->IsExternallyDriven());
    EXPECT_FALSE(C(6)->IsExternallyDriven());
    for (int32_t i : {4, 5})
    {
        EXPECT_TRUE(C(i)->IsExternallyDriven()) << "the restart drives rider " << i << " itself";
        Ref<Z::Animator> an = C(i)->GetModel()->GetAnimator();
        an->Update(0.0f);
        const Z::AnimatorStateInfo info = an->GetCurrentAnimatorStateInfo(2);
        EXPECT_EQ(info.get_shortNameHash(), Z::Animator::StringToHash(rt::NewString(BeatRidersActor::kLoopState))) << i;
        EXPECT_NEAR(info.get_normalizedTime(), 0.25f, 1e-4f) << i;
        const auto& playables = static_cast<Animator*>(an->GetCachedPtr())->GetControllerPlayables();
        // Fatal, because front() on an empty list is undefined.
        ASSERT_FALSE(playables.empty());
        // Both riders are in the loop state on layer 2, but only rider 5's layer has weight, so
        // only there does the loop reach the pose.
        EXPECT_EQ(playables.front()->GetLayerWeight(2), i == 5 ? 1.0f : 0.0f) << i;
    }
    // Frame 560 is exactly 7 cycles. The second restart must replay the state from its start
    // although the loop state is already playing on that layer.
    SeekTo(a, 80 * 7);
    Ref<Z::Animator> five = C(5)->GetModel()->GetAnimator();
    five->Update(0.0f);
    EXPECT_LT(five->GetCurrentAnimatorStateInfo(2).get_normalizedTime(), 1e-4f) << "a whole cycle starts the loop at 0";
}
}  // namespace ridertest
ZERUZ_REGISTER(ridertest::RiderSession)

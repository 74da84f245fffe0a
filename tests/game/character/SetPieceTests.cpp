// The follower and the track-anchored object on a straight track of 100
// along +z (up +y, so right is +x) beside a player whose track values the
// tests set, under a runner whose player curve reaches distance 1 at 100 s.
#include <gtest/gtest.h>

#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <string>

#include <cmath>
#include <utility>
#include <vector>

#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "game/camera/GameCamera.h"
#include "game/camera/RenderFxSettings.h"
#include "game/character/CharacterFollower.h"
#include "game/character/CharacterParts.h"
#include "game/character/PlayerAnimDriver.h"
#include "game/character/PlayerModelDriver.h"
#include "game/character/PlayerPathDriver.h"
#include "game/character/Player.h"
#include "game/character/TrackAnchoredObject.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/RunRecords.h"
#include "game/levelobjects/BreakableProp.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/scene/Curves.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "game/scene/SceneUtil.h"
#include "game/services/LevelTrigger.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"

namespace setpiecetest
{
using namespace Game;
namespace Z = ZeruzEngine;

// The session the tests drive by hand: the level clock and the freeze flag are plain fields, so a
// test sets the time and then ticks a component directly. The fixture never sets the flag, so the
// tests that expect motion rely on a new session starting unfrozen.
struct PieceSession : GameFlowController
{
    float m_fNow;
    bool m_bFrozen;
    float GetLevelTime() override { return m_fNow; }
    bool IsMotionFrozen() override { return m_bFrozen; }
    // Does nothing with the runner, so the session keeps no handle on it that the fixture would
    // have to clear.
    void RegisterLevelRunner(Ref<LevelRunner>) override {}
    ZERUZ_CLASS(PieceSession, GameFlowController, "Game.dll", "SetPieceTests", "PieceSession") {}
};

Ref<Z::GameObject> Object(const char* name)
{
    return rt::New<Z::GameObject>(rt::NewString(name));
}

// Builds the track with curves keyed from 0 to 100. Since the length is also 100, a track value of
// 0.3 lands at curve position 30 and so at z = 30, which lets every expected z below be read as a
// percentage of the track.
Ref<LevelTrack> StraightTrack()
{
    Ref<LevelTrack> track = rt::New<LevelTrack>();
    track->m_fLength = 100.0f;
    // Adds a first and a last key to each of the three axis curves. Only z gets a real slope; x
    // and y have flat tangents, which is a straight line only while a and b agree in x and y, as
    // they do in all three calls. Differing values there would ease in and out instead.
    auto line = [](CurveXYZ* c, Z::Vector3 a, Z::Vector3 b) {
        // The tangent must equal the rise between the keys, or the cubic between them would bend.
        // The position curve gives (100 - 0) / 100 = 1, and the constant forward and up curves
        // give 0.
        const float slope = (b.z - a.z) / 100.0f;
        c->m_hX->AddKey(Z::Keyframe(0.0f, a.x, 0.0f, 0.0f));
        c->m_hY->AddKey(Z::Keyframe(0.0f, a.y, 0.0f, 0.0f));
        c->m_hZ->AddKey(Z::Keyframe(0.0f, a.z, slope, slope));
        c->m_hX->AddKey(Z::Keyframe(100.0f, b.x, 0.0f, 0.0f));
        c->m_hY->AddKey(Z::Keyframe(100.0f, b.y, 0.0f, 0.0f));
        c->m_hZ->AddKey(Z::Keyframe(100.0f, b.z, slope, slope));
    };
    line(track->m_hPositionCurve.Get(), Z::Vector3(0, 0, 0), Z::Vector3(0, 0, 100));
    line(track->m_hForwardCurve.Get(), Z::Vector3(0, 0, 1), Z::Vector3(0, 0, 1));
    line(track->m_hUpCurve.Get(), Z::Vector3(0, 1, 0), Z::Vector3(0, 1, 0));
    return track;
}

// Compares axis by axis, so a failure names the axis that is off as well as the case.
void ExpectNear(Z::Vector3 got, Z::Vector3 want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}

// Base fixture: one session, one runner on the straight track and one player in slot 0. The player
// starts without rig or model, which is enough for the anchor tests; the follower tests add them
// through Rig. Components are not ticked by a running loop here, so a test calls Init, OnSetup and
// Tick itself, in that order.
class SetPieces : public testing::Test
{
protected:
    void SetUp() override
    {
        // The service slot is a static shared by all tests, so its former value is kept for
        // TearDown. The test session goes in before the runner component is added, so that code
        // running on creation already finds this session.
        m_Previous = Services::m_hSession;
        m_Session = rt::New<PieceSession>();
        Services::m_hSession = m_Session;
        m_Runner = Object("Runner")->AddComponent<LevelRunner>();
        m_Runner->m_hTrack = StraightTrack();
        Ref<Z::AnimationCurve> timeline = rt::New<Z::AnimationCurve>();
        // The tangent 0.01 is the rise 1 / 100, which keeps the timeline straight: at 10 s it
        // gives 0.1, and 0.1 of the track is z = 10. The timeline's z in units therefore equals
        // the level time in seconds.
        timeline->AddKey(Z::Keyframe(0.0f, 0.0f, 0.01f, 0.01f));
        timeline->AddKey(Z::Keyframe(100.0f, 1.0f, 0.01f, 0.01f));
        // Slot 0 of the runner's first curve set belongs to the player, whose index is set to 0
        // just below; the two numbers have to agree.
        m_Runner->m_hSlotCurvesA->data()[0] = timeline;
        m_Player = rt::New<Player>();
        m_Player->m_iIndex = 0;
        m_Session->SetPlayerRaw(m_Player);
    }
    void TearDown() override
    {
        // The order matters: the service slot is restored and the fixture's handles are dropped
        // first, so that the collection at the end no longer finds the session, runner or player
        // through them.
        Services::m_hSession = m_Previous;
        m_Previous = nullptr;
        m_Session = nullptr;
        m_Runner = nullptr;
        m_Player = nullptr;
        behaviourtest::ResetWorld();
        gametest::CollectManagedHeap();
    }
    // Returns an anchor that is not yet initialised. The tests set windows and offsets on it first
    // and then call Init.
    Ref<TrackAnchoredObject> Anchor()
    {
        Ref<TrackAnchoredObject> a = Object("Anchor")->AddComponent<TrackAnchoredObject>();
        a->m_bUseTrackCurves = true;
        return a;
    }
    // The anchor's frame at a level time with the player at `distance`.
    void TickAt(Ref<TrackAnchoredObject> a, float t, float distance)
    {
        // The clock is set on the session as well as passed to Tick, so both sources agree
        // whichever one the anchor reads. The distance argument is a fraction of the track, not
        // units: 0.25 means z = 25.
        m_Session->m_fNow = t;
        m_Player->m_fTrackTime = distance;
        a->Tick(FrameTime::kFrameLength, t);
    }
    // The helper has the same name as the namespace alias. Z::Vector3 still resolves inside the
    // class, because name lookup before :: passes over functions.
    static float Z(Ref<TrackAnchoredObject> a) { return a->get_transform()->get_position().z; }

    Ref<PieceSession> m_Session;
    Ref<GameFlowController> m_Previous;
    Ref<LevelRunner> m_Runner;
    Ref<Player> m_Player;
};

// Checks which of three things Tick does as the level time moves through the two windows: follow
// the player, wait on the timeline, or leave the position alone.
TEST_F(SetPieces, AnchorWindowsFollowWaitAndKeep)
{
    struct Case
    {
        const char* name;
        int32_t aStart, aEnd;
        bool useB;
        int32_t bStart, bEnd;
        float t, playerDistance;
        float wantZ;  // track z after the tick; the previous 7 when kept
    };
    // Window bounds are frames at 60 a second, so 600..1200 is 10..20 s and 2400..3000 is 40..50
    // s. Ends are inclusive: 20.0 s and 480.0 s still follow, 50.1 s and 480.1 s do not. At 30 s,
    // between the windows, the player's 0.9 is ignored and the anchor sits where the timeline will
    // be at B's start: 2400 / 60 = 40 s, so 0.4 of the track and z = 40. With B off there is
    // nothing to wait for, and the same time keeps the old position.
    const Case cases[] = {
        {"default window, start", 0, 28800, false, 0, 28800, 0.0f, 0.3f, 30.0f},
        {"default window, 480 s", 0, 28800, false, 0, 28800, 480.0f, 0.3f, 30.0f},
        {"default window, after 480 s", 0, 28800, false, 0, 28800, 480.1f, 0.3f, 7.0f},
        {"inside window A", 600, 1200, true, 2400, 3000, 15.0f, 0.25f, 25.0f},
        {"between A and B waits at B's start", 600, 1200, true, 2400, 3000, 30.0f, 0.9f, 40.0f},
        {"A's end is still A", 600, 1200, true, 2400, 3000, 20.0f, 0.5f, 50.0f},
        {"inside window B", 600, 1200, true, 2400, 3000, 45.0f, 0.6f, 60.0f},
        {"after B keeps", 600, 1200, true, 2400, 3000, 50.1f, 0.6f, 7.0f},
        {"before A keeps", 600, 1200, true, 2400, 3000, 5.0f, 0.6f, 7.0f},
        {"after A without B keeps", 600, 1200, false, 2400, 3000, 30.0f, 0.6f, 7.0f},
    };
    for (const Case& c : cases)
    {
        // A new anchor for each case, so no position or window carries over from the case before.
        Ref<TrackAnchoredObject> a = Anchor();
        a->m_iWindowAStart = c.aStart;
        a->m_iWindowAEnd = c.aEnd;
        a->m_bUseWindowB = c.useB;
        a->m_iWindowBStart = c.bStart;
        a->m_iWindowBEnd = c.bEnd;
        a->Init(m_Runner);
        // Written after Init, so a 7 read back later can only mean that the tick moved nothing.
        a->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 7.0f));
        TickAt(a, c.t, c.playerDistance);
        EXPECT_NEAR(Z(a), c.wantZ, 1e-3f) << c.name;
    }
}

// The default end of 28800 frames is 480 s at 60 frames a second. The tests that set no windows
// depend on these defaults: they tick at 1 s and expect window A to be open.
TEST_F(SetPieces, AnchorIsMadeWithEightMinuteWindows)
{
    Ref<TrackAnchoredObject> a = Anchor();
    EXPECT_EQ(a->m_iWindowAEnd, 28800);
    EXPECT_EQ(a->m_iWindowBEnd, 28800);
    EXPECT_EQ(a->m_iWindowAStart, 0);
    EXPECT_FALSE(a->m_bUseWindowB);
}

// The distance offset is given in units and divided by the track's scale before it joins the
// player's fraction, while the right and up offsets are used as they are.
TEST_F(SetPieces, AnchorScalesOnlyTheDistanceOffsetAndAddsTheRunnersOffsets)
{
    Ref<TrackAnchoredObject> a = Anchor();
    a->m_fDistanceOffset = 5.0f;
    a->m_fRightOffset = 2.0f;
    a->m_fUpOffset = 3.0f;
    a->Init(m_Runner);
    // The player at 0.25 plus 0.05 makes 0.30 of the track, hence z = 30. The player stays at 0.25
    // for the direct UpdatePlacement call further down.
    TickAt(a, 1.0f, 0.25f);
    // 5 / time scale 100 = 0.05 of the track = 5 units; 2 right, 3 up as given.
    ExpectNear(a->get_transform()->get_position(), Z::Vector3(2.0f, 3.0f, 30.0f), "tick");
    // The placement mixes its measures: x and y are units to the right and up, but z is the track
    // fraction 0.3 and not the world z of 30.
    ExpectNear(a->GetPlacement(), Z::Vector3(2.0f, 3.0f, 0.3f), "placement");
    ExpectNear(a->get_transform()->get_forward(), Z::Vector3(0.0f, 0.0f, 1.0f), "forward");
    // The call's offsets come on top of the anchor's own: right 2 + 1 = 3, up 3 - 1 = 2, and along
    // the track 0.25 + 0.15 = 0.40, which is z = 40.
    a->UpdatePlacement(1.0f, 1.0f, -1.0f, 10.0f);
    // (10 + 5) / 100 past the player; the offsets add unscaled.
    ExpectNear(a->get_transform()->get_position(), Z::Vector3(3.0f, 2.0f, 40.0f), "runner's element");
}

// Takes the reasons for standing still one at a time, undoing each before the next, so every check
// depends on a single cause. The time and the player's 0.5 stay the same throughout, and the last
// tick moves the anchor to 50, which shows that those values would have moved it before.
TEST_F(SetPieces, AnchorStaysStillWhenInactiveFrozenOrWithoutPlayer)
{
    Ref<TrackAnchoredObject> a = Anchor();
    a->Init(m_Runner);
    const Z::Vector3 start(0.0f, 0.0f, 7.0f);
    a->get_transform()->set_position(start);
    a->get_gameObject()->SetActive(false);
    TickAt(a, 1.0f, 0.5f);
    EXPECT_NEAR(Z(a), 7.0f, 1e-4f) << "inactive";
    a->get_gameObject()->SetActive(true);
    m_Session->m_bFrozen = true;
    TickAt(a, 1.0f, 0.5f);
    EXPECT_NEAR(Z(a), 7.0f, 1e-4f) << "frozen";
    m_Session->m_bFrozen = false;
    m_Session->SetPlayerRaw(nullptr);
    TickAt(a, 1.0f, 0.5f);
    EXPECT_NEAR(Z(a), 7.0f, 1e-4f) << "no player";
    m_Session->SetPlayerRaw(m_Player);
    TickAt(a, 1.0f, 0.5f);
    EXPECT_NEAR(Z(a), 50.0f, 1e-3f) << "active again";
}

// FollowTimeline ignores the player and clamps the clock into the windows. Between them it holds
// A's end, so 30 s gives 20, whereas Tick at the same time waits at B's start and gives 40. Before
// A it holds A's start (5 s gives 10) and after B it holds B's end (70 s gives 50).
TEST_F(SetPieces, AnchorFollowsTheTimelineClampedToItsWindows)
{
    struct Case
    {
        float now, wantZ;
    };
    // Window A 10..20 s, window B 40..50 s; the timeline reaches z = t.
    const Case cases[] = {{5.0f, 10.0f}, {15.0f, 15.0f}, {30.0f, 20.0f}, {45.0f, 45.0f}, {70.0f, 50.0f}};
    for (const Case& c : cases)
    {
        Ref<TrackAnchoredObject> a = Anchor();
        a->m_iWindowAStart = 600;
        a->m_iWindowAEnd = 1200;
        a->m_bUseWindowB = true;
        a->m_iWindowBStart = 2400;
        a->m_iWindowBEnd = 3000;
        // One unit of offset is 0.01 of this track, which comes out as the + 1 in the expected z.
        a->m_fDistanceOffset = 1.0f;
        a->Init(m_Runner);
        // FollowTimeline takes no time argument, so the session's clock is the input and has to be
        // set before the call.
        m_Session->m_fNow = c.now;
        a->FollowTimeline();
        EXPECT_NEAR(Z(a), c.wantZ + 1.0f, 1e-3f) << c.now;
    }
}

// A player whose rig and model are objects of their own, the model with
// two named children.
struct Rigged
{
    // Handles to the four objects, so a test can move or destroy a follower's target after the
    // follower has resolved it.
    Ref<Z::GameObject> rig, model, childA, childB;
};

Rigged Rig(Ref<Player> p)
{
    // The initialisers follow the member order of Rigged. Each object then gets a position of its
    // own, so a follower's position alone tells which one it chose.
    Rigged r{Object("Rig"), Object("Model"), Object("ChildA"), Object("ChildB")};
    r.rig->get_transform()->set_position(Z::Vector3(1.0f, 0.0f, 0.0f));
    r.model->get_transform()->set_position(Z::Vector3(0.0f, 2.0f, 0.0f));
    r.childA->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 3.0f));
    r.childB->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 4.0f));
    // Only the second child is turned. A quarter turn about y carries +z to +x, so an offset of
    // (0, 0, 1) from this child shows up as +1 in x, which proves that the offset is applied in
    // the target's space.
    r.childB->get_transform()->set_rotation(Z::Quaternion::Euler(0.0f, 90.0f, 0.0f));
    p->SetRig(r.rig->AddComponent<CharacterRig>());
    Ref<CharacterModel> model = r.model->AddComponent<CharacterModel>();
    model->m_hNamedChildren = rt::New<List<PartObject>>();
    // The order in this list is what the follower's attach index refers to: 1 picks the first
    // child and 2 the second.
    model->m_hNamedChildren->Add(r.childA);
    model->m_hNamedChildren->Add(r.childB);
    p->SetModel(model);
    return r;
}

// The attach index counts from 1, and 0 stands for no child, which leaves the model, or the rig
// when that is asked for.
TEST_F(SetPieces, FollowerTargetsRigModelOrNamedChild)
{
    struct Case
    {
        const char* name;
        bool useRig;
        int32_t attach;
        Z::Vector3 want;  // offset (0, 0, 1) in the target's space
    };
    // For the turned child at (0, 0, 4), the offset (0, 0, 1) becomes (1, 0, 0), so the follower
    // stands at (1, 0, 4). An index of 3 with two children is no error: the follower falls back to
    // the model at (0, 2, 0) and ends at (0, 2, 1).
    const Case cases[] = {
        {"model", false, 0, Z::Vector3(0.0f, 2.0f, 1.0f)},
        {"rig", true, 0, Z::Vector3(1.0f, 0.0f, 1.0f)},
        {"first named child", false, 1, Z::Vector3(0.0f, 0.0f, 4.0f)},
        {"second named child, turned", false, 2, Z::Vector3(1.0f, 0.0f, 4.0f)},
        {"index past the list keeps the model", false, 3, Z::Vector3(0.0f, 2.0f, 1.0f)},
    };
    Rig(m_Player);
    for (const Case& c : cases)
    {
        Ref<CharacterFollower> f = Object("Follower")->AddComponent<CharacterFollower>();
        f->m_bUseRig = c.useRig;
        f->m_iAttachIndex = c.attach;
        f->m_vOffset = Z::Vector3(0.0f, 0.0f, 1.0f);
        f->Init(m_Runner);
        // OnSetup alone must place the follower when the player is already there; no Tick runs in
        // this test.
        f->OnSetup();
        ExpectNear(f->get_transform()->get_position(), c.want, c.name);
        // A follower on the rig reports no model, so a caller of GetModel has to be ready for
        // null.
        EXPECT_EQ(f->GetModel().Get(), c.useRig ? nullptr : m_Player->GetModel().Get()) << c.name;
    }
}

// Covers pose mode, which uses the player's track position and forward in place of an object, then
// position-only mode, then the conditions that stop the per-frame step.
TEST_F(SetPieces, FollowerPoseModeRotationAndStops)
{
    Rigged r = Rig(m_Player);
    m_Player->m_vTrackPosition = Z::Vector3(5.0f, 0.0f, 0.0f);
    m_Player->m_vForward = Z::Vector3(1.0f, 0.0f, 0.0f);
    Ref<CharacterFollower> pose = Object("Pose")->AddComponent<CharacterFollower>();
    pose->m_bFollowPose = true;
    pose->m_vOffset = Z::Vector3(0.0f, 1.0f, 2.0f);
    // A roll about z turns right and up but leaves forward where it is, so the expected forward is
    // still +x.
    pose->m_vLocalEuler = Z::Vector3(0.0f, 0.0f, 30.0f);
    pose->Init(m_Runner);
    pose->OnSetup();
    // Facing +x, the offset's forward 2 goes along +x.
    ExpectNear(pose->get_transform()->get_position(), Z::Vector3(7.0f, 1.0f, 0.0f), "pose");
    ExpectNear(pose->get_transform()->get_forward(), Z::Vector3(1.0f, 0.0f, 0.0f), "pose rotation");

    Ref<CharacterFollower> still = Object("PositionOnly")->AddComponent<CharacterFollower>();
    still->m_bPositionOnly = true;
    // The turned child is chosen on purpose: a follower that copied rotation would end up facing
    // +x, while this one has to keep facing +z.
    still->m_iAttachIndex = 2;
    still->Init(m_Runner);
    still->OnSetup();
    ExpectNear(still->get_transform()->get_position(), Z::Vector3(0.0f, 0.0f, 4.0f), "position only");
    ExpectNear(still->get_transform()->get_forward(), Z::Vector3(0.0f, 0.0f, 1.0f), "rotation untouched");

    // The per-frame step follows the target it resolved, and stops quietly
    // once the target is gone or the component disabled.
    r.childB->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 9.0f));
    still->Tick(0.0f, 0.0f);
    ExpectNear(still->get_transform()->get_position(), Z::Vector3(0.0f, 0.0f, 9.0f), "followed");
    // While the component is disabled the child moves on to 11, but a direct call to Tick leaves
    // the follower at 9.
    still->set_enabled(false);
    r.childB->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 11.0f));
    still->Tick(0.0f, 0.0f);
    ExpectNear(still->get_transform()->get_position(), Z::Vector3(0.0f, 0.0f, 9.0f), "disabled");
    still->set_enabled(true);
    // The child stood at 11 when it was destroyed and the follower is enabled again, so remaining
    // at 9 shows that the tick takes nothing from a destroyed target. The handle in r still refers
    // to the managed wrapper, so the follower cannot go by a plain null reference.
    Z::Object::DestroyImmediate(r.childB.Get(), false);
    still->Tick(0.0f, 0.0f);
    ExpectNear(still->get_transform()->get_position(), Z::Vector3(0.0f, 0.0f, 9.0f), "target destroyed");
}

// The level runner sets its objects up before the flow makes the rider:
// a follower set up without a player finds it on the first frame after.
TEST_F(SetPieces, FollowerSetUpBeforeTheRiderExistsFollowsItOnceItDoes)
{
    // The player gets its rig and model first and is then taken out of the session, so only the
    // session's slot decides whether the follower can find it.
    Rigged r = Rig(m_Player);
    m_Session->SetPlayerRaw(nullptr);
    Ref<CharacterFollower> f = Object("Follower")->AddComponent<CharacterFollower>();
    f->m_iAttachIndex = 2;
    f->m_vOffset = Z::Vector3(0.0f, 0.0f, 1.0f);
    f->Init(m_Runner);
    f->OnSetup();
    // With no player the tick must neither fail nor move the follower, and it must not give up for
    // good: the next tick looks again.
    f->Tick(0.0f, 0.0f);
    ExpectNear(f->get_transform()->get_position(), Z::Vector3(), "no rider yet");

    m_Session->SetPlayerRaw(m_Player);
    f->Tick(0.0f, 0.0f);
    // The second named child at (0, 0, 4), turned a quarter about y.
    ExpectNear(f->get_transform()->get_position(), Z::Vector3(1.0f, 0.0f, 4.0f), "rider made");
    EXPECT_EQ(f->GetModel().Get(), m_Player->GetModel().Get());
    r.childB->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 9.0f));
    f->Tick(0.0f, 0.0f);
    ExpectNear(f->get_transform()->get_position(), Z::Vector3(1.0f, 0.0f, 9.0f), "followed after");
}

// When a target is already assigned, OnSetup does not go to it. It applies the local pose (1, 1,
// 1), and the first Tick replaces that with the target's position, without adding the two
// together.
TEST_F(SetPieces, FollowerWithAnAuthoredTargetWaitsForTheFirstFrame)
{
    Rig(m_Player);
    Ref<Z::GameObject> target = Object("Target");
    target->get_transform()->set_position(Z::Vector3(0.0f, 5.0f, 0.0f));
    Ref<CharacterFollower> f = Object("Follower")->AddComponent<CharacterFollower>();
    f->m_hTarget = target->get_transform();
    f->m_vLocalPosition = Z::Vector3(1.0f, 1.0f, 1.0f);
    f->Init(m_Runner);
    f->OnSetup();
    ExpectNear(f->get_transform()->get_position(), Z::Vector3(1.0f, 1.0f, 1.0f), "set-up only applies the local pose");
    f->Tick(0.0f, 0.0f);
    ExpectNear(f->get_transform()->get_position(), Z::Vector3(0.0f, 5.0f, 0.0f), "first frame");

    // Without the player slot filled the follower never moves.
    m_Session->SetPlayerRaw(nullptr);
    // This follower has no assigned target either, so neither OnSetup nor Tick has anything to
    // move it to, and it stays at the origin.
    Ref<CharacterFollower> lone = Object("Lone")->AddComponent<CharacterFollower>();
    lone->Init(m_Runner);
    lone->OnSetup();
    lone->Tick(0.0f, 0.0f);
    ExpectNear(lone->get_transform()->get_position(), Z::Vector3(), "no player");
}
// The Animator's scripting class is not loaded in this world, so the
// native component gets its wrapper by hand.
Ref<Z::Animator> AnimatorOn(Ref<Z::GameObject> go)
{
    // Names with a leading :: are the native engine classes, while those under Z are their
    // scripting wrappers. The game object passed in must still be alive, because its cached native
    // pointer is dereferenced.
    std::string error;
    ::Object* native = AddComponentByName(*static_cast<::GameObject*>(go->m_CachedPtr), "Animator", &error);
    // A fatal assertion needs a function that returns void, so this one only reports the failure
    // and execution goes on.
    EXPECT_NE(native, nullptr) << error;
    Ref<Z::Animator> wrapper = rt::New<Z::Animator>();
    // Ties the wrapper to the native component, so that calls made through the wrapper reach it.
    SetCachedPtrOnScriptingWrapper(static_cast<System::Object*>(wrapper.Get()), native);
    return wrapper;
}

// Players 0 and 6 with rigs holding an Animator, models with two pose
// parts, the partner's body node; the driver on the level's main actor.
class Drivers : public SetPieces
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because everything below uses its session and player.
        SetPieces::SetUp();
        // A factory without its sound channels (this world has no audio)
        // and with the scene helpers the morph replaces meshes through.
        m_PreviousFactory = Services::m_hObjectFactory;
        Services::m_hObjectFactory = static_cast<ObjectFactory*>(rt::NewObject(rt::ClassOf<ObjectFactory>()));
        Services::m_hObjectFactory->SetSceneUtil(rt::New<SceneUtil>());
        // The partner sits in slot 6. The same number has to be used for the session's extra
        // character, the slot's lateral curve and the bit in the runner's player mask.
        m_Partner = rt::New<Character>();
        m_Partner->m_iIndex = 6;
        m_Session->SetExtraCharacter(6, m_Partner);
        // The player is converted to Ref<Character> explicitly because a braced list in a
        // range-for needs all its elements to have one type.
        for (Ref<Character> c : {Ref<Character>(m_Player), m_Partner})
        {
            Ref<Z::GameObject> rig = Object("Rig");
            Ref<CharacterRig> r = rig->AddComponent<CharacterRig>();
            r->SetAnimator(AnimatorOn(rig));
            c->SetRig(r);
            Ref<Z::GameObject> model = Object("Model");
            Ref<CharacterModel> m = model->AddComponent<CharacterModel>();
            m->SetAnimator(AnimatorOn(model));
            m->m_hSecondAnimator = AnimatorOn(Object("Second"));
            m->m_hPosePartA = Object("PartA");
            m->m_hPosePartB = Object("PartB");
            // The pose parts start hidden, so a test that finds them active knows that the driver
            // showed them.
            m->m_hPosePartA->SetActive(false);
            m->m_hPosePartB->SetActive(false);
            c->SetModel(m);
            c->m_hBodyNode = rt::New<SceneNode>();
            c->m_hBodyNode->m_hGameObject = Object("Body");
            c->m_hBodyNode->m_hTransform = c->m_hBodyNode->m_hGameObject->get_transform();
        }
    }
    void TearDown() override
    {
        // The partner is dropped and the factory restored before the base tear-down, which resets
        // the world and runs the collection.
        m_Partner = nullptr;
        Services::m_hObjectFactory = m_PreviousFactory;
        m_PreviousFactory = nullptr;
        SetPieces::TearDown();
    }
    // Turns a frame number into level seconds at 60 frames a second, so At(210) is 3.5 s. The
    // tests can then name the exact frame at which a driver changes its behaviour.
    static float At(int32_t frame) { return FrameTime::ToSeconds(frame); }
    // For tests that need nothing set before Init. Tests whose fields must be in place when Init
    // runs add the component themselves.
    Ref<PlayerModelDriver> ModelDriver()
    {
        Ref<PlayerModelDriver> d = Object("Main")->AddComponent<PlayerModelDriver>();
        d->Init(m_Runner);
        return d;
    }
    Ref<Character> m_Partner;
    Ref<ObjectFactory> m_PreviousFactory;
};

TEST_F(Drivers, RigLoopsFadeInOverFrames210To230Only)
{
    Ref<PlayerModelDriver> d = ModelDriver();
    struct Case
    {
        int32_t frame;
        float want;
    };
    // 0.5 stands for the value before the tick: frames outside keep it.
    const Case cases[] = {{209, 0.5f}, {210, 0.0f}, {215, 0.25f}, {220, 0.5f}, {230, 1.0f}, {231, 0.5f}, {5000, 0.5f}};
    for (const Case& c : cases)
    {
        // Both volumes are put back before each tick, since a value left over from the previous
        // frame would hide a missing write.
        m_Player->SetRigLoopVolume(0.5f);
        m_Partner->SetRigLoopVolume(0.5f);
        d->TickA(FrameTime::kFrameLength, At(c.frame));
        EXPECT_NEAR(m_Player->m_fRigLoopVolume, c.want, 1e-5f) << c.frame;
        EXPECT_NEAR(m_Partner->m_fRigLoopVolume, c.want, 1e-5f) << c.frame;
    }
    // The reset sets the unclamped ramp wherever it lands.
    d->Reset(At(250));
    // (250 - 210) / 20 = 2, above the range Tick stays in. Frame 0 below gives -210 / 20 = -10.5
    // in the same way.
    EXPECT_NEAR(m_Partner->m_fRigLoopVolume, 2.0f, 1e-5f);
    d->Reset(At(0));
    EXPECT_NEAR(m_Player->m_fRigLoopVolume, -10.5f, 1e-4f);
}

// The toggle flag depends only on how many listed frames have passed. Reset counts those before
// its own time and recomputes both index and flag, so jumping to any time gives the same state as
// playing up to it.
TEST_F(Drivers, ToggleFramesReplayOnResetAndContinueFromTheNext)
{
    Ref<PlayerModelDriver> d = ModelDriver();
    d->m_hToggleFrames = rt::NewArray<int32_t>(4);
    const int32_t frames[4] = {100, 200, 300, 400};
    for (int32_t i = 0; i < 4; ++i)
        d->m_hToggleFrames->data()[i] = frames[i];
    // 100 and 200 lie before frame 250, so the index is 2 and the flag has flipped back to false.
    d->Reset(At(250));
    EXPECT_EQ(d->m_iToggleIndex, 2);
    EXPECT_FALSE(d->m_bToggle) << "flipped twice";
    d->TickA(FrameTime::kFrameLength, At(260));
    EXPECT_EQ(d->m_iToggleIndex, 2) << "the third is not due";
    // A toggle is due on its own frame, not one later: 300 flips the flag for the third time.
    d->TickA(FrameTime::kFrameLength, At(300));
    EXPECT_EQ(d->m_iToggleIndex, 3);
    EXPECT_TRUE(d->m_bToggle);
    // A reset exactly on a toggle frame leaves that toggle to the tick.
    d->Reset(At(200));
    EXPECT_EQ(d->m_iToggleIndex, 1);
    EXPECT_TRUE(d->m_bToggle);
    // Starting with the flag true and the index at 1, the ticks pass 200, 300 and 400. Three flips
    // end at false, and the index stops at 4, the length of the array, for the remaining 99
    // frames.
    for (int32_t f = 200; f < 500; ++f)
        d->TickA(FrameTime::kFrameLength, At(f));
    EXPECT_EQ(d->m_iToggleIndex, 4);
    EXPECT_FALSE(d->m_bToggle);
}

// Each piece plays its curves at its own speed, so the expected pose is worked out from the speed
// the driver chose and not from a fixed number.
TEST_F(Drivers, PiecesHideBeforeTheirStartAndFollowTheirCurvesAfter)
{
    Ref<PlayerModelDriver> d = Object("Main")->AddComponent<PlayerModelDriver>();
    d->m_iPiecesStartFrame = 600;
    d->m_hPieces = rt::New<List<Ref<Z::Transform>>>();
    Ref<Z::Transform> piece = Object("Piece")->get_transform();
    // The local position and scale authored here are the base that the curves multiply, so they
    // have to be set before the driver captures them.
    piece->set_localPosition(Z::Vector3(2.0f, 0.0f, 0.0f));
    piece->set_localScale(Z::Vector3(1.0f, 2.0f, 3.0f));
    d->m_hPieces->Add(piece);
    // A straight line from (0, 0) to (1, v1), so the curve's value at u is simply v1 * u.
    auto ramp = [](float v1) {
        Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
        c->AddKey(Z::Keyframe(0.0f, 0.0f, v1, v1));
        c->AddKey(Z::Keyframe(1.0f, v1, v1, v1));
        return c;
    };
    d->m_hPieceScaleCurve = ramp(1.0f);
    d->m_hPiecePosCurve = ramp(2.0f);
    // The value is 90 / 1920, and the yaw expected at the curve's end is 90 degrees, so the driver
    // multiplies this curve by 1920 before using it as an angle.
    d->m_hPieceYawCurve = ramp(0.25f / 1920.0f * 360.0f);
    d->Init(m_Runner);
    d->Reset(At(599));
    ExpectNear(piece->get_localScale(), Z::Vector3(), "hidden before the start");
    // The speed differs from piece to piece within 0.5..1.5, so the test reads it back and checks
    // only its range.
    const float speed = d->m_hPieceSpeeds->data()[0];
    EXPECT_GE(speed, 0.5f);
    EXPECT_LE(speed, 1.5f);
    // Half a second in at this piece's speed.
    const float u = FrameTime::ToSeconds(30) / speed;
    // The ramps end at 1, so u has to stay below that for the products below to hold. A speed of
    // 0.8, for example, gives u = 0.5 / 0.8 = 0.625, and with it a scale of (0.625, 1.25, 1.875),
    // x = 2 * 1.25 = 2.5 and a yaw of 56.25 degrees.
    ASSERT_LT(u, 1.0f);
    d->TickA(FrameTime::kFrameLength, At(630));
    ExpectNear(piece->get_localScale(), Z::Vector3(1.0f, 2.0f, 3.0f) * u, "scale");
    ExpectNear(piece->get_localPosition(), Z::Vector3(2.0f, 0.0f, 0.0f) * (2.0f * u), "position");
    EXPECT_NEAR(piece->get_localEulerAngles().y, 90.0f * u, 0.05f);
    // A later reset poses at its own frame from the first capture.
    d->Reset(At(630));
    ExpectNear(piece->get_localScale(), Z::Vector3(1.0f, 2.0f, 3.0f) * u, "reset pose");
    // A reset must not draw new speeds, or the same level time would show a different pose after
    // each restart.
    EXPECT_EQ(d->m_hPieceSpeeds->data()[0], speed);
}

// Ticks frame by frame over the whole series and notes the frames on which the burst counter
// changes.
TEST_F(Drivers, EightBurstsSixHundredthsApartFromFrame12606)
{
    Ref<PlayerModelDriver> d = ModelDriver();
    d->Reset(At(12500));
    // Taken after the reset and before the first burst, so the later comparison counts only the
    // shakes of this series.
    const int32_t shakes = m_Session->GetCameraShakeCount();
    std::vector<int32_t> fired;
    int32_t done = 0;
    for (int32_t f = 12600; f < 12700; ++f)
    {
        d->TickA(FrameTime::kFrameLength, At(f));
        // The driver's counter is the only trace of a burst read here; comparing it after each
        // tick yields the frame on which the burst came.
        if (d->m_iBurstsDone != done)
        {
            fired.push_back(f);
            done = d->m_iBurstsDone;
        }
    }
    // At 1/60 s a frame the timer passes 0.06 s on the fourth frame.
    const std::vector<int32_t> want = {12606, 12610, 12614, 12618, 12622, 12626, 12630, 12634};
    // Three frames make 0.05 s and four make 0.067 s. The gap stays at four throughout because the
    // timer starts again from zero after each burst; carrying the remainder over would shorten
    // some gaps to three. Eight bursts thus end at 12606 + 7 * 4 = 12634.
    EXPECT_EQ(fired, want);
    EXPECT_EQ(m_Session->GetCameraShakeCount(), shakes + 1) << "only the first burst shakes";
    // The reset restarts the series empty.
    d->Reset(At(12650));
    EXPECT_EQ(d->m_iBurstsDone, 0);
    // The reset landed past the series' first frame, yet the next tick fires one burst and does
    // not catch up on all eight.
    d->TickA(FrameTime::kFrameLength, At(12651));
    EXPECT_EQ(d->m_iBurstsDone, 1);
}

// The flag is worked out anew from the time on each tick. The last case goes back to frame 100 and
// has to clear what frame 12420 set.
TEST_F(Drivers, PoseForcedAfterFrame12419)
{
    Ref<PlayerModelDriver> d = ModelDriver();
    for (auto [frame, want] : {std::pair{12419, false}, std::pair{12420, true}, std::pair{100, false}})
    {
        d->TickA(FrameTime::kFrameLength, At(frame));
        EXPECT_EQ(m_Player->m_bPoseForced, want) << frame;
    }
}

// A partner whose rig has no Animator (as the game's bikes) gets no layer
// weight over the fade's frames, and the rest of the late step still runs:
// the pose copy takes the partner's body.
TEST_F(Drivers, APartnerRigWithoutAnAnimatorLeavesTheLateStepWhole)
{
    Ref<PlayerModelDriver> d = ModelDriver();
    m_Partner->GetRig()->SetAnimator(nullptr);
    m_Partner->GetBodyTransform()->set_position(Z::Vector3(1.0f, 2.0f, 3.0f));
    d->m_hPoseCopy = Object("Copy")->get_transform();
    // Frame 215 lies within the fade, where the driver would set the layer weight on the partner's
    // rig, and 600 lies well outside it. The pose copy has to arrive in both.
    for (int32_t frame : {215, 600})
    {
        // Cleared before each tick, so the second frame cannot pass on the position copied in the
        // first.
        d->m_hPoseCopy->set_position(Z::Vector3());
        d->TickB(FrameTime::kFrameLength, At(frame));
        EXPECT_EQ(d->m_hPoseCopy->get_position(), Z::Vector3(1.0f, 2.0f, 3.0f)) << frame;
    }
}

// Both effects depend on the frame alone but act on different characters: the pose parts belong to
// the player's model, the volume to the partner's rig.
TEST_F(Drivers, AnimDriverShowsPosePartsEarlyAndQuietsThePartnerLate)
{
    Ref<PlayerAnimDriver> d = Object("Main")->AddComponent<PlayerAnimDriver>();
    Ref<Z::GameObject> root = Object("Scenery");
    d->m_hAnimRoot = root->get_transform();
    d->Init(m_Runner);
    d->Reset(At(100));
    struct Case
    {
        int32_t frame;
        bool parts;
        float volume;
    };
    // The parts are switched on at 500 and still at 849, but not at 499 or 4199. The partner's
    // volume is written on every one of these frames: 1 up to 4199 and 0 from 4200 on.
    const Case cases[] = {{499, false, 1.0f}, {500, true, 1.0f}, {849, true, 1.0f}, {4199, false, 1.0f}, {4200, false, 0.0f}};
    for (const Case& c : cases)
    {
        Ref<CharacterModel> m = m_Player->GetModel();
        m->m_hPosePartA->SetActive(false);
        m->m_hPosePartB->SetActive(false);
        // 0.5 is neither of the two results, so reading back 1 or 0 proves that this tick wrote
        // the value.
        m_Partner->SetRigLoopVolume(0.5f);
        d->Tick(FrameTime::kFrameLength, At(c.frame));
        EXPECT_EQ(m->m_hPosePartA->get_activeSelf(), c.parts) << c.frame;
        EXPECT_EQ(m->m_hPosePartB->get_activeSelf(), c.parts) << c.frame;
        EXPECT_EQ(m_Partner->m_fRigLoopVolume, c.volume) << c.frame;
    }
}

// A straight line curve through (0, a) with slope k.
Ref<Z::AnimationCurve> Line(float a, float k)
{
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    // Both keys carry the slope k, which keeps the cubic straight between them. Line(2, 0.1) gives
    // 3 at 10, and beyond 100 the curve holds its last value.
    c->AddKey(Z::Keyframe(0.0f, a, k, k));
    c->AddKey(Z::Keyframe(100.0f, a + 100.0f * k, k, k));
    return c;
}

// Adds the partner's root node, the transform that the path driver moves; the drivers tested above
// manage without it.
class PathDriver : public Drivers
{
protected:
    void SetUp() override
    {
        Drivers::SetUp();
        m_Partner->m_hRootNode = rt::New<SceneNode>();
        m_Partner->m_hRootNode->m_hGameObject = Object("Root");
        m_Partner->m_hRootNode->m_hTransform = m_Partner->m_hRootNode->m_hGameObject->get_transform();
    }
    Ref<PlayerPathDriver> Driver()
    {
        Ref<PlayerPathDriver> d = Object("Main")->AddComponent<PlayerPathDriver>();
        // 600 frames are 10 s, where the timeline has covered a tenth of the track. Init stays
        // with the test, because it derives the pose from this value and from the runner's curves.
        d->m_iPoseEndFrame = 600;
        return d;
    }
    Ref<Z::Transform> Root() { return m_Partner->m_hRootNode->m_hTransform; }
};

TEST_F(PathDriver, ThePartnerRidesThePoseAtTheSegmentsEndOnItsLateralCurve)
{
    // Lateral curve of slot 6: 2 + 0.1 t.
    m_Runner->m_hSlotCurvesB->data()[6] = Line(2.0f, 0.1f);
    Ref<PlayerPathDriver> d = Driver();
    d->Init(m_Runner);
    // The timeline reaches 0.1 of the track at 10 s: 10 units along +z.
    EXPECT_NEAR(d->m_hPose->m_fStartTime, 0.0f, 1e-6f);
    EXPECT_NEAR(d->m_hPose->m_fEndTime, 10.0f, 1e-4f);
    EXPECT_NEAR(d->m_hPose->m_fLength, 10.0f, 1e-3f);
    ExpectNear(d->m_hPose->m_vPosition, Z::Vector3(0.0f, 0.0f, 10.0f), "pose position");
    struct Case
    {
        float t;
        Z::Vector3 want;
    };
    // A position no case can produce, written before each tick, so that finding it again means the
    // tick left the root alone.
    const Z::Vector3 untouched(9.0f, 9.0f, 9.0f);
    // While the segment runs, only the sideways place changes: 2 + 0.1 * 5 = 2.5 at 5 s. Along the
    // track the partner already stands at the segment's end, z = 10, from time 0 on. The end
    // itself still counts; at 10.1 s nothing is written.
    const Case cases[] = {{0.0f, Z::Vector3(2.0f, 0.0f, 10.0f)}, {5.0f, Z::Vector3(2.5f, 0.0f, 10.0f)},
                          {10.0f, Z::Vector3(3.0f, 0.0f, 10.0f)}, {10.1f, untouched}};
    for (const Case& c : cases)
    {
        Root()->set_localPosition(untouched);
        d->Tick(FrameTime::kFrameLength, c.t);
        ExpectNear(Root()->get_localPosition(), c.want, "tick");
    }
    // Half blended: half the segment's length behind the end.
    d->PlacePlayer(d->m_hPose, 6, 0.0f, 0.5f);
    // The blend shortens the way along the track: 10 - 0.5 * 10 = 5. The sideways value is read at
    // time 0 and stays 2.
    ExpectNear(Root()->get_localPosition(), Z::Vector3(2.0f, 0.0f, 5.0f), "blend 0.5");
    ExpectNear(Root()->get_forward(), Z::Vector3(0.0f, 0.0f, 1.0f), "faces along the track");
    // The level's settings move the slot's rider along by its own value.
    m_Runner->m_hFxSettings = Object("Settings")->AddComponent<RenderFxSettings>();
    m_Runner->m_hFxSettings->m_fTrackOffset6 = 1.5f;
    // Slot 5 gets a different value so that taking the wrong slot's setting would show: z would be
    // 17 instead of 10 + 1.5 = 11.5.
    m_Runner->m_hFxSettings->m_fTrackOffset5 = 7.0f;
    d->PlacePlayer(d->m_hPose, 6, 0.0f, 1.0f);
    ExpectNear(Root()->get_localPosition(), Z::Vector3(2.0f, 0.0f, 11.5f), "the slot's settings value ahead");
    // The runner's offsets for the slot: the snapshot of the partner's
    // pivot, lateral first and along the track third, only while the slot
    // is in the player mask.
    m_Partner->m_hPivotNode = rt::New<SceneNode>();
    m_Partner->m_hPivotNode->m_hGameObject = Object("Pivot");
    m_Partner->m_hPivotNode->m_hTransform = m_Partner->m_hPivotNode->m_hGameObject->get_transform();
    Ref<ObjectSnapshot> snapshot = rt::New<ObjectSnapshot>();
    snapshot->target = m_Partner->m_hPivotNode->m_hTransform;
    // x is added sideways, 2 + 0.5 = 2.5, and z along the track, 11.5 - 2 = 9.5. The large y is
    // there to show that it has no effect, as the expected height stays 0.
    snapshot->secondaryOffset = Z::Vector3(0.5f, 9.0f, -2.0f);
    struct OffsetCase
    {
        const char* what;
        int32_t mask;
        bool registered;
        Z::Vector3 want;
    };
    const OffsetCase offsets[] = {{"slot and snapshot", 1 << 6, true, Z::Vector3(2.5f, 0.0f, 9.5f)},
                                  {"slot out of the mask", 1 << 5, true, Z::Vector3(2.0f, 0.0f, 11.5f)},
                                  {"pivot without a snapshot", 1 << 6, false, Z::Vector3(2.0f, 0.0f, 11.5f)}};
    for (const OffsetCase& c : offsets)
    {
        m_Runner->m_iPlayerMask = c.mask;
        // The list and the index by transform are two views of the same snapshots and have to be
        // cleared and filled together, or a stale entry would point into an emptied list.
        m_Runner->m_hSnapshots->Clear();
        m_Runner->m_hSnapshotIndex->Remove(snapshot->target);
        if (c.registered)
        {
            // An empty snapshot takes place 0, so the wanted one sits at 1 and is found only by
            // going through the index.
            m_Runner->m_hSnapshots->Add(rt::New<ObjectSnapshot>());
            m_Runner->m_hSnapshotIndex->set_Item(snapshot->target, 1);
            m_Runner->m_hSnapshots->Add(snapshot);
        }
        EXPECT_EQ(m_Runner->GetPlayerOffset(6).Get(), c.registered && c.mask == 1 << 6 ? snapshot.Get() : nullptr) << c.what;
        d->PlacePlayer(d->m_hPose, 6, 0.0f, 1.0f);
        ExpectNear(Root()->get_localPosition(), c.want, c.what);
    }
}

// Both ends of 2480..2840 are silent, and outside the window the volume is written back to 1, not
// merely left alone. Reset and Tick follow the same rule, so a restart inside the window is silent
// at once.
TEST_F(PathDriver, ThePartnersRigLoopsAreSilentInTheHideWindowOnly)
{
    Ref<PlayerPathDriver> d = Driver();
    d->Init(m_Runner);
    for (auto [frame, want] : {std::pair{2479, 1.0f}, std::pair{2480, 0.0f}, std::pair{2840, 0.0f}, std::pair{2841, 1.0f}})
    {
        m_Partner->SetRigLoopVolume(0.5f);
        d->Reset(At(frame));
        EXPECT_EQ(m_Partner->m_fRigLoopVolume, want) << "reset " << frame;
        m_Partner->SetRigLoopVolume(0.5f);
        d->Tick(FrameTime::kFrameLength, At(frame));
        EXPECT_EQ(m_Partner->m_fRigLoopVolume, want) << "tick " << frame;
    }
}

// Child i starts at frame 100 + 5 * i and moves from a point beside the shown object to the place
// it was authored at, with its own frame count k as the input to all three curves.
TEST_F(PathDriver, ChildrenPopInTurnFromBesideTheShownObjectToTheirPlaces)
{
    Ref<PlayerPathDriver> d = Driver();
    Ref<Z::GameObject> shown = Object("Shown");
    shown->get_transform()->set_localPosition(Z::Vector3(1.0f, 0.0f, 0.0f));
    d->m_hShowAnimator = AnimatorOn(shown);
    Ref<Z::Transform> parent = Object("Pops")->get_transform();
    d->m_hPopParent = parent;
    for (float x : {4.0f, 6.0f, 8.0f})
    {
        Ref<Z::Transform> child = Object("Pop")->get_transform();
        child->SetParent(parent, false);
        // Set before Init, which records these places as the targets and then hides the children.
        child->set_localPosition(Z::Vector3(x, 2.0f, 0.0f));
    }
    // Over the frames since each child's start: blend k / 10, height
    // 1 - k / 10, scale k / 4 (clamped to 1).
    d->m_hPopBlendCurve = Line(0.0f, 0.1f);
    d->m_hPopHeightCurve = Line(1.0f, -0.1f);
    d->m_hPopScaleCurve = Line(0.0f, 0.25f);
    d->m_iPopStartFrame = 100;
    d->m_iPopInterval = 5;
    d->Init(m_Runner);
    EXPECT_EQ(d->m_hPopChildren->get_Count(), 3);
    // The curve end is the time of the last key, which Line puts at 100.
    EXPECT_NEAR(d->m_fPopCurveEnd, 100.0f, 1e-4f);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(parent->GetChild(i)->get_gameObject()->get_activeSelf()) << "recorded and hidden";
    d->Reset(At(90));
    d->Tick(FrameTime::kFrameLength, At(99));
    EXPECT_FALSE(parent->GetChild(0)->get_gameObject()->get_activeSelf()) << "before the first pop";
    // For child 1, k = 2: x = 1 + 0.2 * (6 - 1) = 2 and y = 0.5 + 0.2 * 1.5 = 0.8, plus a height
    // of 1 - 0.2 = 0.8. Its scale is 2 / 4 = 0.5, while child 0 with 7 / 4 is held at 1.
    d->Tick(FrameTime::kFrameLength, At(107));
    // Child 0 is 7 frames in, child 1 2 frames, child 2 not yet started.
    // From (1, 0.5, 0): Lerp to (4, 2, 0) by 0.7, height 0.3.
    ExpectNear(parent->GetChild(0)->get_localPosition(), Z::Vector3(3.1f, 1.55f + 0.3f, 0.0f), "first");
    ExpectNear(parent->GetChild(0)->get_localScale(), Z::Vector3(1.0f, 1.0f, 1.0f), "first scale clamped");
    ExpectNear(parent->GetChild(1)->get_localPosition(), Z::Vector3(2.0f, 0.8f + 0.8f, 0.0f), "second");
    ExpectNear(parent->GetChild(1)->get_localScale(), Z::Vector3(0.5f, 0.5f, 0.5f), "second scale");
    EXPECT_TRUE(parent->GetChild(1)->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(parent->GetChild(2)->get_gameObject()->get_activeSelf());
    // A reset hides them all again; the next tick pops every child due.
    d->Reset(At(200));
    EXPECT_FALSE(parent->GetChild(0)->get_gameObject()->get_activeSelf());
    // Now k is 100, 95 and 90. The blend is far above 1, but Lerp stops at the target, so x is 4,
    // 6 and 8. The height has no such limit: 1 - k / 10 gives -9, -8.5 and -8, which is the second
    // vector in the check below.
    d->Tick(FrameTime::kFrameLength, At(200));
    for (int32_t i = 0; i < 3; ++i)
        ExpectNear(parent->GetChild(i)->get_localPosition(), Z::Vector3(1.0f + (i * 2.0f + 3.0f), 2.0f, 0.0f) + Z::Vector3(0.0f, -9.0f + i * 0.5f, 0.0f),
                   "settled past the curves' ends");
}

// Two frame settings run independently: the tagged objects appear from frame 50, the shown object
// from frame 100 until 110. The background camera is switched on with the latter.
TEST_F(PathDriver, TheShownObjectRunsItsWindowAndTheTaggedObjectsShowFromTheirFrame)
{
    Ref<PlayerPathDriver> d = Driver();
    Ref<Z::GameObject> shown = Object("Shown");
    d->m_hShowAnimator = AnimatorOn(shown);
    Ref<Z::GameObject> anchor = Object("Anchor");
    m_Runner->m_hAnchorA = anchor;
    Ref<Z::GameObject> plain = Object("Plain");
    plain->get_transform()->SetParent(anchor->get_transform(), false);
    d->m_iShowFrame = 50;
    d->m_iShowStartFrame = 100;
    d->m_iShowEndFrame = 110;
    // The level camera's background camera is its extra behaviour.
    Ref<GameCamera> camera = static_cast<GameCamera*>(rt::NewObject(rt::ClassOf<GameCamera>()));
    camera->m_hCamera = Object("Camera")->AddComponent<Z::Camera>();
    camera->m_hBackgroundCamera = Object("Background")->AddComponent<Z::Camera>();
    m_Runner->m_hCamera = camera;
    // The two camera settings must change together. While the background camera draws, the main
    // one may clear only depth, or it would wipe the picture behind it; without the background
    // camera it has to clear the colour as well.
    auto extraOn = [&](bool on, const char* what) {
        EXPECT_EQ(camera->m_hBackgroundCamera->get_enabled(), on) << what;
        EXPECT_EQ(camera->m_hCamera->get_clearFlags(), on ? GameCamera::kClearDepth : GameCamera::kClearSolidColor) << what;
    };
    d->Init(m_Runner);
    EXPECT_EQ(d->m_hTagged->get_Count(), 0) << "untagged objects are not the set piece's";
    // The authored tag is a scene's; here the list is filled as the scene's would be.
    Ref<Z::GameObject> tagged = Object("Tagged");
    // Added after Init, which gathers the list, and before Reset, which applies the visibility to
    // it.
    d->m_hTagged->Add(tagged);
    d->Reset(At(10));
    EXPECT_FALSE(tagged->get_activeSelf());
    EXPECT_TRUE(plain->get_activeSelf());
    EXPECT_FALSE(shown->get_activeSelf()) << "the reset hides the shown object";
    extraOn(false, "after the first reset");
    d->Tick(FrameTime::kFrameLength, At(49));
    EXPECT_FALSE(tagged->get_activeSelf());
    d->Tick(FrameTime::kFrameLength, At(50));
    EXPECT_TRUE(tagged->get_activeSelf());
    d->Tick(FrameTime::kFrameLength, At(99));
    EXPECT_FALSE(shown->get_activeSelf());
    extraOn(false, "before the show window");
    d->Tick(FrameTime::kFrameLength, At(100));
    EXPECT_TRUE(shown->get_activeSelf());
    EXPECT_TRUE(d->m_bShowing);
    extraOn(true, "entering the show window");
    // At the end frame the showing flag is already off, so the window excludes frame 110.
    d->Tick(FrameTime::kFrameLength, At(110));
    EXPECT_FALSE(d->m_bShowing);
    extraOn(true, "the end of the window leaves it on");
    // Frame 60 is past the tagged objects' frame but before the shown object's window, so one
    // reset has to leave the first visible and turn the background camera off.
    d->Reset(At(60));
    EXPECT_TRUE(tagged->get_activeSelf()) << "a reset past the show frame keeps them shown";
    extraOn(false, "a reset switches it off");
}

// Follows the mesh through a forward and a backward morph, then checks which codes the driver
// claims: a true return means that the event was its own.
TEST_F(Drivers, ThePartnersModelMorphsByItsCodesAndOtherEventsAreNotTheDrivers)
{
    Ref<Z::GameObject> part = Object("Part");
    Ref<Z::MeshFilter> filter = part->AddComponent<Z::MeshFilter>();
    // The renderer sits on the same object as the filter, and that is how Init gets from the
    // model's main renderer to the filter whose mesh it replaces.
    m_Partner->GetModel()->m_hMainRenderer = part->AddComponent<Z::MeshRenderer>();
    Ref<PlayerModelDriver> d = Object("Main")->AddComponent<PlayerModelDriver>();
    d->m_hMorphMeshes = rt::NewArray<Ref<Z::Mesh>>(3);
    for (int32_t i = 0; i < 3; ++i)
        (*d->m_hMorphMeshes)[i] = rt::New<Z::Mesh>();
    d->Init(m_Runner);
    ASSERT_EQ(d->m_hMorphFilter.Get(), filter.Get());
    d->Reset(At(0));
    EXPECT_EQ(filter->get_sharedMesh().Get(), (*d->m_hMorphMeshes)[2].Get()) << "a reset shows the last mesh";
    // Code 1010 starts the forward morph and shows mesh 0 at once, before any time has passed.
    EXPECT_TRUE(d->OnObjectEvent(nullptr, 1010));
    EXPECT_EQ(filter->get_sharedMesh().Get(), (*d->m_hMorphMeshes)[0].Get());
    // 0.3 s over three meshes in steps of 0.08 s.
    const int32_t forward[] = {0, 1, 2, 2};
    // Each mesh lasts 0.1 s, so the steps at 0.08, 0.16 and 0.24 s show 0, 1 and 2. The fourth, at
    // 0.32 s, is past the end: the last mesh stays and the morph is over.
    for (int32_t want : forward)
    {
        d->TickB(0.08f, At(300));
        EXPECT_EQ(filter->get_sharedMesh().Get(), (*d->m_hMorphMeshes)[want].Get()) << want;
    }
    EXPECT_FALSE(d->m_bMorphing);
    EXPECT_TRUE(d->OnObjectEvent(nullptr, 1011));
    // Four steps add up to 0.32 s, just enough to run past the 0.3 s of the morph.
    for (int32_t step = 0; step < 4; ++step)
        d->TickB(0.08f, At(300));
    EXPECT_FALSE(part->get_activeSelf()) << "a backward morph ends hidden";
    EXPECT_TRUE(d->OnObjectEvent(nullptr, 1012));
    EXPECT_TRUE(part->get_activeSelf());
    for (int32_t code : {1000, 1013, 1022})
        EXPECT_FALSE(d->OnObjectEvent(nullptr, code)) << code;
    // Object events and level events have separate codes: 1010 is accepted by OnObjectEvent above
    // but refused here.
    for (auto [id, mine] : {std::pair{5625, true}, std::pair{5628, true}, std::pair{5626, false}, std::pair{1010, false}})
        EXPECT_EQ(d->OnLevelEvent(id, nullptr), mine) << id;
    // Back under the level's first anchor from the partner's body.
    d->m_hCarried = Object("Carried");
    m_Runner->m_hAnchorA = Object("Anchor");
    // The reset hangs the carried object on the partner's body. OnLevelReset has to undo this, so
    // that the object does not stay attached to the character.
    d->Reset(At(0));
    EXPECT_EQ(d->m_hCarried->get_transform()->get_parent().Get(), m_Partner->GetBodyTransform().Get());
    d->OnLevelReset(false);
    EXPECT_EQ(d->m_hCarried->get_transform()->get_parent().Get(), m_Runner->m_hAnchorA->get_transform().Get());
}

TEST_F(Drivers, TheFirstSectionInRangeWritesTheShaderGlobalsFromItsObject)
{
    // Reads back through the driver's own name table, so the index k has to match the order of the
    // names there.
    auto global = [](int32_t k) { return GetGlobalShaderProperties().GetVectorByName(FastPropertyName(PlayerModelDriver::kGlobalNames[k])); };
    auto near = [](ShaderVector4f v, float x, float y, float z, float w, const char* what) {
        EXPECT_NEAR(v.x, x, 1e-4f) << what;
        EXPECT_NEAR(v.y, y, 1e-4f) << what;
        EXPECT_NEAR(v.z, z, 1e-4f) << what;
        EXPECT_NEAR(v.w, w, 1e-4f) << what;
    };
    Ref<PlayerModelDriver> d = ModelDriver();
    // Given with a length of 2 on purpose: the globals are expected to hold the direction at
    // length 1.
    d->m_vGlobalsDir = Z::Vector3(2.0f, 0.0f, 0.0f);
    d->m_vGlobalsOffset = Z::Vector3(0.0f, 1.0f, 0.0f);
    // Turned by 90 degrees about z the direction is +y; the float is a
    // quarter turn past 0.75.
    d->ApplyShaderGlobals(Z::Vector3(1.0f, 2.0f, 3.0f), Z::Vector3(4.0f, 5.0f, 6.0f), Z::Vector3(7.0f, 8.0f, 9.0f), 90.0f, 0.5f);
    // The offset lifts y from 2 to 3, and w holds the passed 0.5 with its sign reversed.
    near(global(0), 1.0f, 3.0f, 3.0f, -0.5f, "attachment plus offset, minus the value");
    near(global(1), 4.0f, 5.0f, 6.0f, 0.0f, "player");
    near(global(2), 7.0f, 8.0f, 9.0f, 0.0f, "section");
    near(global(3), 0.0f, 1.0f, 0.0f, 0.5f, "turned direction");
    near(global(4), 1.0f, 0.0f, 0.0f, 0.5f, "direction");
    const ShaderPropertySheet& sheet = GetGlobalShaderProperties();
    const int turn = sheet.FindPropertyOfKind(FastPropertyName(PlayerModelDriver::kGlobalNames[5]), kShaderPropFloat);
    // A negative index means that the float was never written; the test has to stop here, because
    // the next line uses the index.
    ASSERT_GE(turn, 0);
    // 0.75 + 90 / 360 = 1.
    EXPECT_NEAR(sheet.GetFloat(turn), 1.0f, 1e-5f);

    // Sections 100..200 and 300..400 of track distance (the player's track
    // time times the track's scale of 100); each has its object, the
    // second at local (0, 0, 5).  The partner's fourth attachment is at
    // (0, 3, 0), the player's root at (1, 0, 0).
    for (float start : {100.0f, 300.0f})
    {
        Ref<TrackSection> s = rt::New<TrackSection>();
        s->m_fStart = start;
        s->m_fEnd = start + 100.0f;
        m_Runner->m_hTrackSections->Add(s);
    }
    // Objects and sections are matched by position in their lists, so SectionB belongs to the
    // range 300..400.
    d->m_hSectionObjects = rt::New<List<Ref<Z::Transform>>>();
    d->m_hSectionObjects->Add(Object("SectionA")->get_transform());
    d->m_hSectionObjects->Add(Object("SectionB")->get_transform());
    d->m_hSectionObjects->get_Item(1)->set_localPosition(Z::Vector3(0.0f, 0.0f, 5.0f));
    d->m_hSectionCheck = Object("Check");
    Ref<CharacterModel> model = m_Partner->GetModel();
    model->m_hNamedChildren = rt::New<List<PartObject>>();
    // The driver takes the attachment at index 3, so the list needs four entries; only the last is
    // given a position of its own.
    for (int32_t i = 0; i < 4; ++i)
        model->m_hNamedChildren->Add(Object("Attachment"));
    model->m_hNamedChildren->get_Item(3)->get_transform()->set_position(Z::Vector3(0.0f, 3.0f, 0.0f));
    m_Player->m_hRootNode = rt::New<SceneNode>();
    m_Player->m_hRootNode->m_hGameObject = Object("PlayerRoot");
    m_Player->m_hRootNode->m_hTransform = m_Player->m_hRootNode->m_hGameObject->get_transform();
    m_Player->m_hRootNode->m_hTransform->set_position(Z::Vector3(1.0f, 0.0f, 0.0f));
    struct Case
    {
        float distance;  // track distance, in units
        bool writes;
        float sectionZ;
    };
    // Each range reaches 500 before its start (the first from -400, the
    // second from -200, overlapping), where the first still decides.
    const Case cases[] = {{-450.0f, false, 0.0f}, {-300.0f, true, 0.0f}, {150.0f, true, 0.0f}, {250.0f, true, 5.0f}, {450.0f, false, 0.0f}};
    // With the lead of 500, the first range is -400..200 and the second -200..400. At 150 both
    // match and the first wins, giving z = 0; at 250 only the second is left, giving z = 5. -450
    // lies before both and 450 after both.
    for (const Case& c : cases)
    {
        // Shader globals outlive a tick, so they are overwritten with -1 before each case.
        // Otherwise the values of an earlier case would look like a fresh write.
        Z::Shader::SetGlobalVector(rt::NewString(PlayerModelDriver::kGlobalNames[2]), Z::Vector4(-1.0f, -1.0f, -1.0f, -1.0f));
        Z::Shader::SetGlobalVector(rt::NewString(PlayerModelDriver::kGlobalNames[0]), Z::Vector4(-1.0f, -1.0f, -1.0f, -1.0f));
        // The player stores a track fraction, so the distance is divided by the track's scale of
        // 100; -300 becomes -3.
        m_Player->m_fTrackTime = c.distance / 100.0f;
        d->TickB(FrameTime::kFrameLength, At(1000));
        if (c.writes)
        {
            near(global(2), 0.0f, 0.0f, c.sectionZ, 0.0f, "section object");
            near(global(0), 0.0f, 4.0f, 0.0f, 0.0f, "the partner's attachment lifted by the offset");
            near(global(1), 1.0f, 0.0f, 0.0f, 0.0f, "the player's root");
        }
        else
            near(global(2), -1.0f, -1.0f, -1.0f, -1.0f, "no section in range");
    }
}

// Init looks through the runner's props and marks for restart those whose placeholder hangs under
// the spawn parent. The test checks only this flag and does not run a restart.
TEST_F(Drivers, TheBreakablesUnderTheSpawnParentRestartWithTheLevel)
{
    Ref<Z::Transform> parent = Object("Spawns")->get_transform();
    std::vector<Ref<BreakableProp>> props;
    // Two props under the parent and one elsewhere, all set up by the runner.
    m_Runner->m_hProps = rt::New<List<Ref<LevelProp>>>();
    // The third prop is in the runner's list but outside the parent, so marking the whole list
    // would fail the last check.
    for (bool under : {true, true, false})
    {
        Ref<BreakableProp> p = rt::New<BreakableProp>();
        p->m_hPlaceholder = rt::New<SceneNode>();
        p->m_hPlaceholder->m_hGameObject = Object("Prop");
        p->m_hPlaceholder->m_hTransform = p->m_hPlaceholder->m_hGameObject->get_transform();
        if (under)
            p->m_hPlaceholder->m_hTransform->SetParent(parent, false);
        m_Runner->m_hProps->Add(p);
        props.push_back(p);
    }
    // Matches the number of props in the list; it has to be set before Init goes through them.
    m_Runner->m_iBaseProps = 3;
    Ref<PlayerModelDriver> d = Object("Main")->AddComponent<PlayerModelDriver>();
    d->m_hSpawnParent = parent;
    d->Init(m_Runner);
    EXPECT_TRUE(props[0]->m_bRestartOnReset);
    EXPECT_TRUE(props[1]->m_bRestartOnReset);
    EXPECT_FALSE(props[2]->m_bRestartOnReset);
}
}  // namespace setpiecetest

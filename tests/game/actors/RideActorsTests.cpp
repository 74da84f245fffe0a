// The duet, deer and mount ride actors over a session with player 0 and
// the second rider (character 7), whose models and rigs carry animators
// compiled in the test; a runner whose level time and beat the tests set,
// a screen-effect library that names the duet's beat effect, and a judge
// whose host keeps the feedback it is asked to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"

#include "game/actors/DuetDeerRideActors.h"
#include "game/character/InspectorAttributes.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"
#include "game/actors/EdgeWrapActor.h"
#include "game/actors/PlayerMountActors.h"
#include "game/actors/PlayerSwapRideActor.h"
#include "game/actors/WaveRideActor.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/CheckpointRecord.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/input/ActionJudge.h"
#include "game/input/GameInput.h"
#include "game/input/TouchInput.h"
#include "game/levelobjects/ClipTimeline.h"
#include "game/levelobjects/LevelProp.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/scene/Curves.h"
#include "platform/ikkit/IKKit.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "tests/game/actors/ActorSessionFixture.h"
#include "tests/game/actors/ActorTestControllers.h"
#include "tests/game/levelobjects/StraightTrack.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/MaterialPropertyBlock.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace glyphtest
{
// The swap fixture wraps the native object this returns as a managed material. It gives the
// creature's renderer a shared material, whose colour the creature test later reads back through
// the actor.
Object* NewNativeMaterial();
}

namespace duetdeertest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Keeps the score events, the screen effects by index and sets where the
// player stands on screen.
struct DuetDeerSession : GameFlowController
{
    // Holds both kinds of record. For a score event x and y are the screen point and z the depth.
    // For a level event x is the time the test stepped to, and y and z stay 0.
    struct Event
    {
        int32_t kind, value;
        float x, y, z;
    };
    std::vector<Event> m_Events;
    std::vector<int32_t> m_Effects;
    // x and y are shares of the screen size measured from its centre, and z is the depth in front
    // of the camera. A negative z puts the player behind the camera, which the feedback test uses
    // to reach the centred case.
    Z::Vector3 m_vViewport;
    void RegisterLevelRunner(Ref<LevelRunner>) override {}
    void RaiseScoreEventAt(int32_t kind, int32_t value, float x, float y, float z) override { m_Events.push_back({kind, value, x, y, z}); }
    // Notes the index and hands back an empty handle, so an effect started by index never runs
    // here. The beat effect is counted in another way, through the serial that ScreenSerial reads.
    ScreenEffectHandle StartScreenEffectAt(int32_t index, Ref<System::Object>) override
    {
        m_Effects.push_back(index);
        return ScreenEffectHandle();
    }
    // The argument is ignored: whatever point an actor asks about, it gets the offset the test
    // stored.
    Z::Vector3 GetPlayerViewportOffset(Z::Vector3) override { return m_vViewport; }
    void OnLevelEvent(int32_t kind, int32_t value) override { m_LevelEvents.push_back({kind, value, m_fNow, 0.0f, 0.0f}); }
    // The level events with the time the test stepped to (kept in x).
    std::vector<Event> m_LevelEvents;
    // Set by the edge wrap fixture's StepAt before it ticks the actor, so an event raised inside a
    // tick carries that tick's time.
    float m_fNow;
    ZERUZ_CLASS(DuetDeerSession, GameFlowController, "Game.dll", "DuetDeerRideTests", "DuetDeerSession") {}
};

// The level's settings component, whose drive value the test sets.
struct DuetDeerLevel : LevelActor
{
    float m_fDrive;
    // The deer measures its speed from the change of this value between frames, so a test sets the
    // speed by choosing the next value and the frame length.
    float GetDriveValue() override { return m_fDrive; }
    ZERUZ_CLASS(DuetDeerLevel, LevelActor, "Game.dll", "DuetDeerRideTests", "DuetDeerLevel") { b.Field("m_fDrive", &DuetDeerLevel::m_fDrive); }
};

// Takes the place of the judge's effect output. The point comes back unchanged, so a caller that
// goes on with the returned point works with the same numbers the test reads in m_Shown.
struct DuetDeerJudgeHost : ActionJudgeHost
{
    struct Shown
    {
        int32_t index;
        Z::Vector2 point;
    };
    std::vector<Shown> m_Shown;
    Z::Vector2 SpawnEffect2D(int32_t index, bool, Z::Vector2 point) override
    {
        m_Shown.push_back({index, point});
        return point;
    }
};

Ref<Z::GameObject> DuetDeerObject(const char* name) { return rt::New<Z::GameObject>(rt::NewString(name)); }

// Builds a node with its own object. With a parent, the transform is attached without keeping its
// world pose, so the child starts exactly on the parent; with a null parent it stays at the
// scene's root.
Ref<SceneNode> DuetDeerNode(const char* name, Ref<SceneNode> parent)
{
    Ref<SceneNode> n = rt::New<SceneNode>();
    n->m_hGameObject = DuetDeerObject(name);
    n->m_hTransform = n->m_hGameObject->get_transform();
    if (parent)
        n->m_hTransform->SetParent(parent->m_hTransform, false);
    return n;
}

// Tests name times by frame, at 60 frames a second, so frame 60 is 1 s. The windows are checked on
// their exact bounds, so the times must come from the same conversion and not from typed decimals.
float DuetDeerAt(int32_t frame) { return FrameTime::ToSeconds(frame); }

// State checks compare hashes because an animator's state info gives the short name as a hash, not
// as text.
int32_t DuetDeerHash(const char* name) { return Z::Animator::StringToHash(rt::NewString(name)); }

class DuetDeerRide : public actortest::ActorSessionFixture<DuetDeerSession>
{
protected:
    void SetUp() override
    {
        // Must come first, since the lines below already add characters and write into m_Session.
        ActorSessionFixture::SetUp();
        // Base layer, the duet's state layer 1 (weight 1) and the deer's
        // float parameter on every animator.
        m_Controller = actortest::CompileTestController({{"Base", {"Ride", "Idle", EdgeWrapActor::kWrapLeftState, EdgeWrapActor::kWrapRightState,
                                                                   EdgeWrapActor::kWrapLeftAltState, EdgeWrapActor::kWrapRightAltState,
                                                                   PlayerSwapRideActor::kReturnState}, 1.0f},
                                                         {"Duet", {"Rest", DuetRideActor::kInsideState, DuetRideActor::kOutsideState}, 1.0f}},
                                                        {DeerRideActor::kParameter, PlayerMountFadeActor::kParameters[0],
                                                         PlayerMountFadeActor::kParameters[1], PlayerMountFadeActor::kParameters[2]});
        // Character 0 is made as a Player and character 7 as a plain Character, in that order. C()
        // relies on the order: the first entry is the player and the second is the other rider.
        for (int32_t i : {0, 7})
            AddCharacter(i, MakeRider(i, i == 0));
        // The library is static state that the new component replaces as it wakes. The old one has
        // to be read before AddComponent runs, or TearDown would have nothing to put back for
        // later tests.
        m_PreviousLibrary = GameSessionState::GetWaveLibrary();
        Ref<ScreenWaveLibrary> library = DuetDeerObject("Screen Waves")->AddComponent<ScreenWaveLibrary>();
        Ref<ScreenWavePreset> beat = rt::New<ScreenWavePreset>();
        // The duet looks its beat effect up by name, so the preset must carry exactly this name
        // for the beat test to see anything start.
        beat->m_hName = rt::NewString(DuetRideActor::kBeatEffectName);
        library->m_hPresets->Add(beat);
        ASSERT_EQ(GameSessionState::GetWaveLibrary().Get(), library.Get()) << "the library is the session's as it wakes";
        m_Session->m_hActionJudge = rt::New<ActionJudge>();
        // A raw pointer to a member of this fixture. The judge does not own it, so TearDown clears
        // it before the fixture and the host inside it go away.
        m_Session->m_hActionJudge->m_pHost = &m_Host;
        m_PreviousScreen = Services::m_hScreenMetrics;
        Services::m_hScreenMetrics = rt::New<ScreenMetrics>();
        // Round sizes that make the pixel sums easy to follow: an offset of 0.25 across is 200
        // pixels, and one of -0.1 down is -60 pixels.
        Services::m_hScreenMetrics->m_iScreenWidth = 800;
        Services::m_hScreenMetrics->m_iScreenHeight = 600;
    }
    void TearDown() override
    {
        // The collector frees the session without running its destructor.
        std::vector<DuetDeerSession::Event>().swap(m_Session->m_Events);
        // Swapping with an empty vector gives the memory back at once; clear() would keep the
        // buffer allocated, and with no destructor run nobody would release it.
        std::vector<int32_t>().swap(m_Session->m_Effects);
        std::vector<DuetDeerSession::Event>().swap(m_Session->m_LevelEvents);
        m_Session->m_hActionJudge->m_pHost = nullptr;
        GameSessionState::SetWaveLibrary(m_PreviousLibrary);
        m_PreviousLibrary = nullptr;
        Services::m_hScreenMetrics = m_PreviousScreen;
        m_PreviousScreen = nullptr;
        // Drops the fixture's own references before the base tear-down. The controller at the end
        // can go only when no animator still runs it, so the order of these last steps matters.
        m_Animators.clear();
        ActorSessionFixture::TearDown();
        // A controller goes once the animators running it are gone.
        GetDirectorManager().ProcessCommands();
        DestroySingleObject(m_Controller);
    }
    // Every animator in these tests runs the one shared controller, so states and parameters have
    // the same names on players, rigs, mounts and props. The list keeps a reference to each until
    // TearDown releases them together.
    Ref<Z::Animator> AnimatorOn(Ref<Z::GameObject> go)
    {
        m_Animators.push_back(actortest::ControlledTestAnimator(go, m_Controller));
        return m_Animators.back();
    }
    // A rider whose root stands 3 i along x, its body one unit up and
    // turned 30 degrees, a model with an effects object and a rig, both
    // with animators.
    Ref<Character> MakeRider(int32_t i, bool player)
    {
        // Only a Player has the ride modes and pushes the tests read through P(), so the player
        // flag decides which class is made, while the rest of the build is the same for both.
        Ref<Character> c = player ? Ref<Character>(rt::New<Player>()) : rt::New<Character>();
        c->m_hRootNode = DuetDeerNode("Root", nullptr);
        // Keeps the riders apart: character 0 stands at x = 0, the swap tests' rider 3 at x = 9
        // and character 7 at x = 21. An actor that follows the wrong rider then misses by whole
        // units.
        c->m_hRootNode->m_hTransform->set_position(Z::Vector3(3.0f * static_cast<float>(i), 0.0f, 5.0f));
        c->m_hPivotNode = DuetDeerNode("Pivot", c->m_hRootNode);
        c->m_hBodyNode = DuetDeerNode("Body", c->m_hPivotNode);
        // The body is raised and turned against the root, so a prop that follows the root in place
        // of the body fails both the position and the rotation checks.
        c->m_hBodyNode->m_hTransform->set_localPosition(Z::Vector3(0.0f, 1.0f, 0.0f));
        c->m_hBodyNode->m_hTransform->set_localRotation(Z::Quaternion::Euler(0.0f, 30.0f, 0.0f));
        Ref<CharacterModel> model = DuetDeerObject("Model")->AddComponent<CharacterModel>();
        model->get_transform()->SetParent(c->m_hBodyNode->m_hTransform, false);
        // The object that screen effects are told to follow. The beat test looks for wave slots
        // with a target, which come from here.
        model->m_hEffectChild = DuetDeerObject("Effects");
        model->SetAnimator(AnimatorOn(model->get_gameObject()));
        Ref<CharacterRig> rig = DuetDeerObject("Rig")->AddComponent<CharacterRig>();
        rig->SetAnimator(AnimatorOn(rig->get_gameObject()));
        c->SetModel(model);
        c->SetRig(rig);
        // Neither 0 nor 1, so a test that later finds one of those values knows that the actor
        // wrote it and that it was not simply left over from here.
        c->SetRigLoopVolume(0.5f);
        return c;
    }
    // Turns a character number into a place in m_Characters: 0 gives the first entry and any other
    // number the second. The rider that SwapRide adds third cannot be reached this way; its tests
    // use m_StandIn.
    Ref<Character> C(int32_t i) { return m_Characters[i == 0 ? 0 : 1]; }
    Ref<Player> P() { return rt::Cast<Player>(C(0)); }
    // A Play request takes effect at the animator's next evaluation. The update of zero length
    // applies it without moving time on, so the hash read afterwards is the state just asked for.
    int32_t StateOnLayer1()
    {
        Ref<Z::Animator> a = C(0)->GetModel()->GetAnimator();
        a->Update(0.0f);
        return a->GetCurrentAnimatorStateInfo(1).get_shortNameHash();
    }
    // Reads the weight from the native animator's first controller playable. An animator with no
    // playable gives -1, which no test expects, so a missing controller cannot pass for a weight
    // of 0.
    static float LayerWeight(Ref<Z::Animator> a, int32_t layer)
    {
        const auto& playables = static_cast<Animator*>(a->GetCachedPtr())->GetControllerPlayables();
        return playables.empty() ? -1.0f : playables.front()->GetLayerWeight(layer);
    }
    // The counter is static and carries on from test to test, so a test reads it once before it
    // starts and compares the difference, never the value itself.
    static int32_t ScreenSerial() { return GameFlowController::s_iScreenEffectSerial; }

    // Owned by the fixture: compiled in SetUp and destroyed as the very last step of TearDown.
    AnimatorController* m_Controller = nullptr;
    std::vector<Ref<Z::Animator>> m_Animators;
    DuetDeerJudgeHost m_Host;
    Ref<ScreenWaveLibrary> m_PreviousLibrary;
    Ref<ScreenMetrics> m_PreviousScreen;
};

// Two windows are checked at once. The move override holds on frames 0 to 1499, and the ride mode
// is -1 with the trail factor at 0 on frames 1580 to 2224. On the frames between and after them
// the mode is 1 and the factor 1.
TEST_F(DuetDeerRide, TheSpeedOverrideHoldsUpToFrame1499AndTheDropWindowLeavesTheRide)
{
    Ref<DuetRideActor> a = Actor<DuetRideActor>();
    struct Case
    {
        int32_t frame;
        bool overridden, dropped;
    };
    // Each bound is paired with its neighbour: 1499 and 1500, 1579 and 1580, 2224 and 2225. A
    // bound that is off by one frame, or a comparison that leaves it out, fails on one side of a
    // pair.
    const Case cases[] = {{0, true, false}, {1499, true, false}, {1500, false, false}, {1579, false, false},
                          {1580, false, true}, {2224, false, true}, {2225, false, false}};
    for (const Case& c : cases)
    {
        // Through a restart and through the early tick alike.
        SeekTo(a, c.frame);
        EXPECT_EQ(C(0)->m_bMoveOverride, c.overridden) << c.frame;
        EXPECT_EQ(P()->m_eRideMode, c.dropped ? -1 : 1) << c.frame;
        EXPECT_EQ(C(0)->m_fFactorC, c.dropped ? 0.0f : 1.0f) << "trail " << c.frame;
        // Puts in the opposite override, a speed and lerp of 7 and an unused mode, so the checks
        // after the tick pass only if TickEarly sets the values itself and does not lean on what
        // the seek left.
        C(0)->SetMoveOverride(!c.overridden, 7.0f, 7.0f);
        P()->SetRideModeCode(5);
        a->TickEarly(FrameTime::kFrameLength, DuetDeerAt(c.frame));
        EXPECT_EQ(C(0)->m_bMoveOverride, c.overridden) << "tick " << c.frame;
        EXPECT_EQ(P()->m_eRideMode, c.dropped ? -1 : 1) << "tick " << c.frame;
        // The speed and lerp are compared only while the override is on. Outside the window the 7s
        // written above may still be there, and the test says nothing about them.
        if (c.overridden)
        {
            EXPECT_EQ(C(0)->m_fMoveSpeedOverride, 40.0f);
            EXPECT_EQ(C(0)->m_fMoveLerpOverride, 1.0f);
        }
    }
}

// The end bound depends on how it is reached. A seek to frame 2600 lands outside, while a tick on
// 2600 coming from inside keeps the inside state until 2601. Both paths are tested, since a change
// to one comparison can break the other.
TEST_F(DuetDeerRide, TheInsideStatePlaysFromFrame404NotAt403)
{
    Ref<DuetRideActor> a = Actor<DuetRideActor>();
    const int32_t inside = DuetDeerHash(DuetRideActor::kInsideState), outside = DuetDeerHash(DuetRideActor::kOutsideState);
    for (int32_t frame : {403, 404, 2599, 2600})
    {
        SeekTo(a, frame);
        const bool in = frame == 404 || frame == 2599;
        EXPECT_EQ(StateOnLayer1(), in ? inside : outside) << frame;
        // The flag and the animator must agree; checking both catches a flag that flips without
        // its state being played.
        EXPECT_EQ(a->m_bOutsideDuet, !in) << frame;
    }
    // Frame by frame from before the window: still outside on 403 exactly.
    SeekTo(a, 400);
    for (int32_t frame = 401; frame <= 403; ++frame)
        a->TickEarly(FrameTime::kFrameLength, DuetDeerAt(frame));
    EXPECT_EQ(StateOnLayer1(), outside);
    a->TickEarly(FrameTime::kFrameLength, DuetDeerAt(404));
    EXPECT_EQ(StateOnLayer1(), inside);
    // Exactly on the end bound it stays inside; past it, out.
    a->TickEarly(FrameTime::kFrameLength, DuetDeerAt(2600));
    EXPECT_FALSE(a->m_bOutsideDuet);
    a->TickEarly(FrameTime::kFrameLength, DuetDeerAt(2601));
    EXPECT_EQ(StateOnLayer1(), outside);
}

// The track's id alone decides. An accepted track makes three things happen together: the judge's
// host shows an effect, the session starts screen effect 4 and a score event is raised at the same
// screen point.
TEST_F(DuetDeerRide, OnlyTheFourFeedbackTracksShowTheFeedback)
{
    Ref<DuetRideActor> a = Actor<DuetRideActor>();
    m_Session->m_vViewport = Z::Vector3(0.25f, -0.1f, 4.0f);
    Ref<ObjectTrack> track = rt::New<ObjectTrack>();
    // 9275 and 9277 lie on either side of the accepted 9276, and 9286 follows the accepted 9285,
    // so a range check in place of the exact ids would be caught.
    for (int32_t id : {9277, 9275, 9286, 0})
    {
        track->m_iId = id;
        a->OnObjectTrackApplied(track);
    }
    // A null track must be passed over without a crash and without feedback.
    a->OnObjectTrackApplied(nullptr);
    EXPECT_TRUE(m_Host.m_Shown.empty());
    EXPECT_TRUE(m_Session->m_Effects.empty());
    EXPECT_TRUE(m_Session->m_Events.empty());
    for (int32_t id : {9276, 9279, 9282, 9285})
    {
        track->m_iId = id;
        a->OnObjectTrackApplied(track);
    }
    ASSERT_EQ(m_Host.m_Shown.size(), 4u);
    ASSERT_EQ(m_Session->m_Events.size(), 4u);
    EXPECT_EQ(m_Session->m_Effects, (std::vector<int32_t>{4, 4, 4, 4}));
    // On screen: the player's offset in pixels of the 800 x 600 screen.
    EXPECT_EQ(m_Host.m_Shown[0].index, 1) << "kind 1's entry";
    // 0.25 of the 800 pixel width is 200, and -0.1 of the 600 pixel height is -60. The offset is
    // measured from the centre, so negative values are valid.
    EXPECT_FLOAT_EQ(m_Host.m_Shown[0].point.x, 200.0f);
    EXPECT_FLOAT_EQ(m_Host.m_Shown[0].point.y, -60.0f);
    const DuetDeerSession::Event& e = m_Session->m_Events[0];
    EXPECT_EQ(e.kind, 2);
    EXPECT_EQ(e.value, -1);
    EXPECT_FLOAT_EQ(e.x, 200.0f);
    EXPECT_FLOAT_EQ(e.y, -60.0f);
    // Only x and y are turned into pixels; the depth of 4 goes through as it is.
    EXPECT_FLOAT_EQ(e.z, 4.0f);
    // Behind the camera: the centre, lowered while the model holds its
    // stored state.
    m_Session->m_vViewport = Z::Vector3(0.25f, -0.1f, -1.0f);
    // The track still has the id 9285 from the loop above, so this call and the next are accepted
    // and differ from the earlier ones only in what the session and the model report.
    a->OnObjectTrackApplied(track);
    EXPECT_FLOAT_EQ(m_Host.m_Shown.back().point.x, 0.0f);
    EXPECT_FLOAT_EQ(m_Host.m_Shown.back().point.y, 0.0f);
    // The stored hash is that of Ride, the state the model's animator starts in, so the model now
    // counts as holding its stored state. The point then drops by 0.15 of the height: -0.15 * 600
    // = -90 pixels.
    C(0)->GetModel()->m_hOwner = C(0);
    C(0)->GetModel()->m_iStoredStateHash = DuetDeerHash("Ride");
    a->OnObjectTrackApplied(track);
    EXPECT_FLOAT_EQ(m_Host.m_Shown.back().point.y, -0.15f * 600.0f);
}

// The effect is tied to a change of the runner's beat index and not to time, so neither many ticks
// within one beat nor a restart on the same beat may start it again.
TEST_F(DuetDeerRide, TheBeatEffectPlaysOncePerBeatAtAnyFrameRate)
{
    Ref<DuetRideActor> a = Actor<DuetRideActor>();
    SeekTo(a, 300);
    const int32_t before = ScreenSerial();
    // Before the window no beat plays.
    m_Runner->m_iBeatIndex = 3;
    a->Tick(FrameTime::kFrameLength, DuetDeerAt(402));
    EXPECT_EQ(ScreenSerial(), before);
    // At 1000 frames a second, three beats over 600 ticks play three times.
    float t = DuetDeerAt(403);
    // The integer division gives beat 4 for ticks 0 to 199, 5 for 200 to 399 and 6 for 400 to 599.
    // The ticks cover about 0.6 s from frame 403, so they end near frame 439, well inside the duet
    // window.
    for (int32_t i = 0; i < 600; ++i, t += 0.001f)
    {
        m_Runner->m_iBeatIndex = 4 + i / 200;
        a->Tick(0.001f, t);
    }
    EXPECT_EQ(ScreenSerial(), before + 3);
    EXPECT_EQ(a->m_iLastBeat, 6);
    // The effect follows the object the player's model keeps for effects.
    int32_t following = 0;
    // Counts the wave slots that have a target. One is enough, because the number of slots in use
    // at this moment depends on how long an effect lasts.
    for (int32_t i = 0; i < m_Session->m_hWaveSlots->get_Length(); ++i)
        following += (*m_Session->m_hWaveSlots)[i]->target != nullptr ? 1 : 0;
    EXPECT_GT(following, 0);
    // A restart keeps the last beat: the same beat does not play again.
    SeekTo(a, 500);
    // The runner still reports beat 6 and the actor still remembers 6, so this tick starts
    // nothing. Had the seek cleared m_iLastBeat, the serial would go up by one more here.
    a->Tick(FrameTime::kFrameLength, DuetDeerAt(500));
    EXPECT_EQ(ScreenSerial(), before + 3);
}

// In the tick both bounds belong to the window: 403 and 2600 give 1, 402 and 2601 give 0. The
// first check at 402 means something because the riders start with a loop volume of 0.5, so the 0
// has to be written.
TEST_F(DuetDeerRide, BothRidersLoopsAndRigLayersFollowTheDuetWindow)
{
    Ref<DuetRideActor> a = Actor<DuetRideActor>();
    for (int32_t frame : {402, 403, 2600, 2601})
    {
        a->Tick(FrameTime::kFrameLength, DuetDeerAt(frame));
        const float c = frame == 403 || frame == 2600 ? 1.0f : 0.0f;
        for (int32_t i : {0, 7})
        {
            EXPECT_EQ(C(i)->m_fRigLoopVolume, c) << i << " at " << frame;
            EXPECT_EQ(LayerWeight(C(i)->GetRig()->GetAnimator(), 1), c) << i << " at " << frame;
        }
    }
}

// The seek and the early tick agree on whether the deer is ridden but not on the ride mode. The
// seek leaves mode 1 on every frame, and the tick then sets 6 inside the window and 0 outside it.
TEST_F(DuetDeerRide, TheDeerRidesFromFrame1797To3750AndFollowsTheBody)
{
    Ref<Z::GameObject> deer = DuetDeerObject("Deer");
    // Added by hand, because the parent and the animator have to be in place before Init runs.
    Ref<DeerRideActor> a = DuetDeerObject("Actor")->AddComponent<DeerRideActor>();
    a->m_hParent = deer;
    a->m_hAnimator = AnimatorOn(deer);
    a->Init(m_Runner);
    // 0.625 is exact in binary, so the copied value can be compared with EXPECT_EQ and needs no
    // tolerance.
    C(0)->GetModel()->GetAnimator()->SetFloat(rt::NewString(DeerRideActor::kParameter), 0.625f);
    for (int32_t frame : {1796, 1797, 3750, 3751})
    {
        const bool riding = frame == 1797 || frame == 3750;
        SeekTo(a, frame);
        EXPECT_EQ(a->m_bRiding, riding) << frame;
        EXPECT_EQ(P()->m_eRideMode, 1) << "a restart rides in mode 1 " << frame;
        // Inside the window the seek copies the player's parameter to the deer; outside it the
        // deer's parameter is 0, even on frame 3751, right after a ride that had set it to 0.625.
        EXPECT_EQ(a->m_hAnimator->GetFloat(rt::NewString(DeerRideActor::kParameter)), riding ? 0.625f : 0.0f) << frame;
        a->TickEarly(FrameTime::kFrameLength, DuetDeerAt(frame));
        EXPECT_EQ(a->m_bRiding, riding) << frame;
        EXPECT_EQ(P()->m_eRideMode, riding ? 6 : 0) << frame;
    }
    a->TickEarly(FrameTime::kFrameLength, DuetDeerAt(2000));
    // Following the body belongs to the step after the players, so the deer gets the pose the body
    // has in this frame and not the one of the frame before.
    a->TickAfterPlayers(FrameTime::kFrameLength, DuetDeerAt(2000));
    Ref<Z::Transform> body = C(0)->GetBodyTransform();
    const Z::Vector3 d = deer->get_transform()->get_position() - body->get_position();
    EXPECT_LT(d.get_magnitude(), 1e-5f);
    // The dot product of two unit quaternions is 1 when they are the same rotation with the same
    // sign. The check therefore also asks for the body's own quaternion and not its negated twin.
    EXPECT_GT(Z::Quaternion::Dot(deer->get_transform()->get_rotation(), body->get_rotation()), 0.99999f);
}

TEST_F(DuetDeerRide, TheLoopFadesOutOverFrames4490To4510)
{
    Ref<DeerRideActor> a = Actor<DeerRideActor>();
    struct Case
    {
        int32_t frame;
        float volume;
    };
    // The volume falls in a straight line over 20 frames: at 4500 it is 1 - 10 / 20 = 0.5, and at
    // 4510 exactly 0.
    const Case cases[] = {{4490, 1.0f}, {4500, 0.5f}, {4510, 0.0f}};
    for (const Case& c : cases)
    {
        a->Tick(FrameTime::kFrameLength, DuetDeerAt(c.frame));
        EXPECT_NEAR(C(0)->m_fRigLoopVolume, c.volume, 1e-6f) << c.frame;
    }
    // Outside the fade a tick leaves the volume alone; a restart sets 1
    // before frame 4511 and 0 from it, and the second rider's to 0.
    C(0)->SetRigLoopVolume(0.3f);
    a->Tick(FrameTime::kFrameLength, DuetDeerAt(4511));
    a->Tick(FrameTime::kFrameLength, DuetDeerAt(4489));
    EXPECT_EQ(C(0)->m_fRigLoopVolume, 0.3f);
    SeekTo(a, 4510);
    // A tick on frame 4510 gives 0, but a seek to it gives 1: the seek does not work out the fade,
    // it only asks whether frame 4511 has been reached. The next tick brings the faded value back.
    EXPECT_EQ(C(0)->m_fRigLoopVolume, 1.0f);
    EXPECT_EQ(C(7)->m_fRigLoopVolume, 0.0f);
    SeekTo(a, 4511);
    EXPECT_EQ(C(0)->m_fRigLoopVolume, 0.0f);
}

// The chain under test is the drive's growth per second, scaled and clamped to 1, then eased by
// SmoothingFactor and written to the animator. A frame of 0.001 s takes a fifth of the new value
// and one of 0.01 s takes all of it.
TEST_F(DuetDeerRide, TheDeerMovesByTheDriveAndSmoothsItsSpeed)
{
    EXPECT_EQ(DeerRideActor::SmoothingFactor(0.01f), 1.0f);
    EXPECT_NEAR(DeerRideActor::SmoothingFactor(0.001f), 0.2f, 1e-6f);
    Ref<DuetDeerLevel> level = DuetDeerObject("Level")->AddComponent<DuetDeerLevel>();
    m_Runner->m_hLevelComponent = level;
    Ref<Z::GameObject> deer = DuetDeerObject("Deer");
    // The quarter turn makes the deer's own x differ from the world's x, so a move along the wrong
    // axis shows up in the position check.
    deer->get_transform()->set_rotation(Z::Quaternion::Euler(0.0f, 90.0f, 0.0f));
    Ref<DeerRideActor> a = DuetDeerObject("Actor")->AddComponent<DeerRideActor>();
    a->m_hParent = deer;
    a->m_hAnimator = AnimatorOn(deer);
    a->Init(m_Runner);
    SeekTo(a, 100);
    // dt 0.001: the drive grows 0.002 a frame, a rate of 2 → 0.16, of which
    // the first frame takes a fifth.
    level->m_fDrive = 0.002f;
    // The seek left the last drive at 0, so the growth is 0.002 in 0.001 s, a rate of 2, which
    // becomes a speed of 0.16. The smoothed speed starts at 0 and takes a fifth of it: 0.2 * 0.16
    // = 0.032.
    a->TickAfterPlayers(0.001f, 0.0f);
    EXPECT_NEAR(a->m_fSpeed, 0.16f, 1e-5f);
    EXPECT_NEAR(a->m_fSmoothedSpeed, 0.032f, 1e-6f);
    EXPECT_NEAR(a->m_hAnimator->GetFloat(rt::NewString(DeerRideActor::kParameter)), 0.032f, 1e-6f);
    // Moved along its own x, which the turn points down world -z.
    EXPECT_NEAR(deer->get_transform()->get_position().z, -0.002f, 1e-6f);
    // dt 0.01 takes the new measure whole; a fast drive clamps at 1.
    level->m_fDrive = 1.0f;
    // The drive goes from 0.002 to 1 in 0.01 s, a rate near 100. At the scale seen above that
    // would be about 8, so the clamp decides and the result is exactly 1.
    a->TickAfterPlayers(0.01f, 0.0f);
    EXPECT_EQ(a->m_fSpeed, 1.0f);
    EXPECT_EQ(a->m_fSmoothedSpeed, 1.0f);
    // A frame of no length measures no speed instead of dividing by zero.
    level->m_fDrive = 2.0f;
    // The drive did change here, by 1, so a plain division by the frame length would give infinity
    // or NaN, and the smoothed speed would carry that into every later frame.
    a->TickAfterPlayers(0.0f, 0.0f);
    EXPECT_FALSE(std::isnan(a->m_fSmoothedSpeed));
    // A restart clears the motion state.
    SeekTo(a, 100);
    // If the last drive of 2 outlived the seek, the first frame afterwards would measure a jump
    // between two unrelated places in the level.
    EXPECT_EQ(a->m_fLastDrive, 0.0f);
    EXPECT_EQ(a->m_fSmoothedSpeed, 0.0f);
}

// Frame 1000 lies before the ride window and frame 2000 inside it. The same commands are sent in
// both, so the riding state is what makes the difference.
TEST_F(DuetDeerRide, CommandsShakeTheCameraOnlyWhileRiding)
{
    Ref<DeerRideActor> a = Actor<DeerRideActor>();
    Ref<Z::Transform> target = DuetDeerObject("Target")->get_transform();
    SeekTo(a, 1000);
    a->TickEarly(FrameTime::kFrameLength, DuetDeerAt(1000));
    for (int32_t value : {0, 1, 2})
        a->OnScriptCommand(target, value, 0.0f);
    EXPECT_EQ(m_Session->GetCameraShakeCount(), 0) << "not riding";
    SeekTo(a, 2000);
    // 3 and -1 lie just outside the accepted range. The shake count adds up over the whole test,
    // so 3 means one shake each for commands 0, 1 and 2 and none from the first round.
    for (int32_t value : {0, 1, 2, 3, -1})
        a->OnScriptCommand(target, value, 0.0f);
    EXPECT_EQ(m_Session->GetCameraShakeCount(), 3) << "commands 0 to 2";
}

TEST_F(DuetDeerRide, APlayersResetClearsTheSecondRidersLayer)
{
    Ref<DeerRideActor> a = Actor<DeerRideActor>();
    Ref<Z::Animator> rig = C(7)->GetRig()->GetAnimator();
    // The weight is set and then asserted, so the 0 found after the reset is known to come from
    // the reset.
    rig->SetLayerWeight(1, 1.0f);
    ASSERT_EQ(LayerWeight(rig, 1), 1.0f);
    a->OnPlayersReset();
    EXPECT_EQ(LayerWeight(rig, 1), 0.0f);
}

// A mount with a renderer under a parent that rests at (0, 0, -4), and an
// animator of the test's controller.
class MountRide : public DuetDeerRide
{
protected:
    void SetUp() override
    {
        // The actors find the mount's Animator by its class, which the
        // animation module's assembly carries.
        MonoManager& scripts = GetMonoManager();
        // This has to be in place before the base set-up and before any actor's Init looks for the
        // mount's Animator.
        const core::string module("ZeruzEngine.AnimationModule.dll", kMemString);
        // The script manager outlives a single test, so the module is added only when its name is
        // not listed yet. Without the check each test of this fixture would append it again.
        if (std::find(scripts.m_AssemblyNames.begin(), scripts.m_AssemblyNames.end(), module) == scripts.m_AssemblyNames.end())
        {
            // Names and types are parallel arrays: both get an entry at the same index, or the
            // types of all later assemblies would be shifted.
            scripts.m_AssemblyNames.push_back(module);
            scripts.m_AssemblyTypes.push_back(2);
            scripts.AwakeFromLoad(0);
        }
        DuetDeerRide::SetUp();
        m_Parent = DuetDeerObject("MountParent")->get_transform();
        // The mount sits at the parent's origin, so at rest its world position is (0, 0, -4). That
        // is away from the player's body, and a mount that follows the body cannot be confused
        // with one at rest.
        m_Parent->set_position(Z::Vector3(0.0f, 0.0f, -4.0f));
        Ref<Z::GameObject> mount = DuetDeerObject("Mount");
        mount->get_transform()->SetParent(m_Parent, false);
        AnimatorOn(mount);
        m_MountRenderer = mount->AddComponent<Z::MeshRenderer>();
        m_Mount = mount->get_transform();
    }
    // Copies the renderer's property block and reads one float from it. A property that was never
    // written reads 0, so a 0 can also mean that nothing was set; the fade-in test relies on this.
    static float BlockFloat(Ref<Z::Renderer> r, int32_t id)
    {
        Ref<Z::MaterialPropertyBlock> block = rt::New<Z::MaterialPropertyBlock>();
        r->GetPropertyBlock(block);
        return block->GetFloat(id);
    }
    Ref<Z::Animator> MountAnimator() { return m_Mount->GetComponent<Z::Animator>(); }
    // The mount's counterpart of StateOnLayer1, read on the base layer. The update of zero length
    // makes a Play that was just mirrored visible.
    int32_t MountState()
    {
        MountAnimator()->Update(0.0f);
        return MountAnimator()->GetCurrentAnimatorStateInfo(0).get_shortNameHash();
    }
    Ref<Z::Transform> m_Parent, m_Mount;
    Ref<Z::MeshRenderer> m_MountRenderer;
};

// The start frame 300 counts as mounted, for the seek as for the early tick. Mounted means ride
// mode 2, a move override of 18 with a lerp of 12 and the mount on the body; one frame earlier all
// of it is undone.
TEST_F(MountRide, ASeekExactlyAtTheStartMountsThePlayerAndOneBeforeLeavesTheMountAtRest)
{
    Ref<PlayerMountFadeActor> a = DuetDeerObject("Actor")->AddComponent<PlayerMountFadeActor>();
    a->m_hMount = m_Mount;
    a->Init(m_Runner);
    // The test sets only the mount's transform, so the animator must have been found by Init.
    ASSERT_EQ(a->m_hMountAnimator, MountAnimator());
    SeekTo(a, 300);
    EXPECT_EQ(P()->m_eRideMode, 2);
    EXPECT_TRUE(C(0)->m_bMoveOverride);
    EXPECT_EQ(C(0)->m_fMoveSpeedOverride, 18.0f);
    EXPECT_EQ(C(0)->m_fMoveLerpOverride, 12.0f);
    const Z::Vector3 body = C(0)->GetBodyTransform()->get_position();
    EXPECT_LT((m_Mount->get_position() - body).get_magnitude(), 1e-5f);
    // A value that the seek to 299 has to clear. Without it the check for 0 below would pass even
    // if the seek left the parameters alone.
    MountAnimator()->SetFloat(rt::NewString(PlayerMountFadeActor::kParameters[1]), 0.5f);
    SeekTo(a, 299);
    EXPECT_EQ(P()->m_eRideMode, 0);
    EXPECT_FALSE(C(0)->m_bMoveOverride);
    EXPECT_LT((m_Mount->get_position() - Z::Vector3(0.0f, 0.0f, -4.0f)).get_magnitude(), 1e-6f) << "at rest under its parent";
    EXPECT_EQ(MountAnimator()->GetFloat(rt::NewString(PlayerMountFadeActor::kParameters[1])), 0.0f);
    // From the start frame the state step mounts again, every frame.
    a->TickEarly(FrameTime::kFrameLength, DuetDeerAt(299));
    EXPECT_EQ(P()->m_eRideMode, 0);
    // Sets the mode and the override again although no seek happened, so play that runs across
    // frame 300 ends in the same state as a seek to it.
    a->TickEarly(FrameTime::kFrameLength, DuetDeerAt(300));
    EXPECT_EQ(P()->m_eRideMode, 2);
    EXPECT_TRUE(C(0)->m_bMoveOverride);
}

// Two steps share the work: Tick copies the parameters and TickAfterPlayers moves the mount. Both
// are called on 299 and then on 300, to show that each waits for the start frame.
TEST_F(MountRide, TheMountCopiesThePlayersParametersAndFollowsTheBodyFromTheStart)
{
    Ref<PlayerMountFadeActor> a = DuetDeerObject("Actor")->AddComponent<PlayerMountFadeActor>();
    a->m_hMount = m_Mount;
    a->Init(m_Runner);
    SeekTo(a, 0);
    Ref<Z::Animator> player = C(0)->GetModel()->GetAnimator();
    // Gives the three parameters 0.25, 0.5 and 0.75. The values differ, so a copy that mixes up
    // two parameters is noticed.
    for (int32_t k = 0; k < 3; ++k)
        player->SetFloat(rt::NewString(PlayerMountFadeActor::kParameters[k]), 0.25f * static_cast<float>(k + 1));
    a->Tick(FrameTime::kFrameLength, DuetDeerAt(299));
    a->TickAfterPlayers(FrameTime::kFrameLength, DuetDeerAt(299));
    EXPECT_EQ(MountAnimator()->GetFloat(rt::NewString(PlayerMountFadeActor::kParameters[2])), 0.0f) << "not before the start";
    EXPECT_LT((m_Mount->get_position() - Z::Vector3(0.0f, 0.0f, -4.0f)).get_magnitude(), 1e-6f);
    a->Tick(FrameTime::kFrameLength, DuetDeerAt(300));
    a->TickAfterPlayers(FrameTime::kFrameLength, DuetDeerAt(300));
    for (int32_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(MountAnimator()->GetFloat(rt::NewString(PlayerMountFadeActor::kParameters[k])), 0.25f * static_cast<float>(k + 1)) << k;
    }
    Ref<Z::Transform> body = C(0)->GetBodyTransform();
    EXPECT_LT((m_Mount->get_position() - body->get_position()).get_magnitude(), 1e-5f);
    EXPECT_GT(Z::Quaternion::Dot(m_Mount->get_rotation(), body->get_rotation()), 0.99999f);
}

// The fade is driven by OnFlowTick's frame length and not by the level time. It is kept in
// m_fMountFade and written to the renderer's block, and the two are checked together so they
// cannot drift apart.
TEST_F(MountRide, TheMountFadeEndsAtExactlyZeroAndASeekRestoresOne)
{
    Ref<PlayerMountFadeActor> a = DuetDeerObject("Actor")->AddComponent<PlayerMountFadeActor>();
    a->m_hMount = m_Mount;
    a->Init(m_Runner);
    const int32_t fade = ShaderPropertyIds::Get(PlayerMountFadeActor::kFadeEntry);
    SeekTo(a, 400);
    EXPECT_EQ(BlockFloat(m_MountRenderer, fade), 1.0f);
    // 0.07 s steps: 1 - 0.28 k never lands on 0 exactly, the clamp does.
    for (int32_t k = 0; k < 5; ++k)
        a->OnFlowTick(0.07f, 0.0f);
    // The fade falls by 4 a second. After three steps it is 1 - 0.84 = 0.16, the fourth would take
    // it to -0.12 and is clamped, and the fifth leaves it at 0.
    EXPECT_EQ(a->m_fMountFade, 0.0f);
    EXPECT_EQ(BlockFloat(m_MountRenderer, fade), 0.0f);
    a->OnFlowTick(0.07f, 0.0f);
    EXPECT_EQ(a->m_fMountFade, 0.0f) << "stays";
    SeekTo(a, 400);
    EXPECT_EQ(a->m_fMountFade, 1.0f);
    EXPECT_EQ(BlockFloat(m_MountRenderer, fade), 1.0f);
}

// The value depends on the level time alone, from 0 at frame 300 to 1 at frame 360, so a seek and
// a tick to the same frame must write the same number.
TEST_F(MountRide, TheFadeInObjectFadesOverItsFramesAndWithoutOneNothingIsWritten)
{
    Ref<Z::GameObject> fadeIn = DuetDeerObject("FadeIn");
    Ref<Z::MeshRenderer> r = fadeIn->AddComponent<Z::MeshRenderer>();
    const int32_t id = Z::Shader::PropertyToID(rt::NewString(PlayerMountFadeActor::kFadeInProperty));
    Ref<PlayerMountFadeActor> a = DuetDeerObject("Actor")->AddComponent<PlayerMountFadeActor>();
    a->m_hMount = m_Mount;
    a->m_hFadeInObject = r;
    a->Init(m_Runner);
    struct Case
    {
        int32_t frame;
        float value;
    };
    // Frame 330 is halfway, 30 / 60 = 0.5. Before the start the value is held at 0 and after the
    // end at 1.
    const Case cases[] = {{299, 0.0f}, {300, 0.0f}, {330, 0.5f}, {360, 1.0f}, {500, 1.0f}};
    for (const Case& c : cases)
    {
        SeekTo(a, c.frame);
        EXPECT_NEAR(BlockFloat(r, id), c.value, 1e-5f) << "seek " << c.frame;
        // For the halfway case the tick goes back to frame 315, a quarter of the way, so the block
        // must change from 0.5 to 0.25. That shows the tick writes the value itself and does not
        // leave the seek's.
        a->TickEarly(FrameTime::kFrameLength, DuetDeerAt(c.frame == 330 ? 315 : c.frame));
        EXPECT_NEAR(BlockFloat(r, id), c.frame == 330 ? 0.25f : c.value, 1e-5f) << "tick " << c.frame;
    }
    // A fade of no length steps to 1 at its frame; a reversed one too.
    for (int32_t end : {300, 290})
    {
        // An end on or before the start frame would make the length 0 or negative. Dividing by it
        // could give NaN or a fade that runs backwards, so the value is expected to step from 0 to
        // 1 at frame 300.
        a->m_iFadeInEndFrame = end;
        const Case steps[] = {{299, 0.0f}, {300, 1.0f}, {301, 1.0f}};
        for (const Case& c : steps)
        {
            SeekTo(a, c.frame);
            EXPECT_EQ(BlockFloat(r, id), c.value) << "end " << end << " seek " << c.frame;
            a->TickEarly(FrameTime::kFrameLength, DuetDeerAt(c.frame));
            EXPECT_EQ(BlockFloat(r, id), c.value) << "end " << end << " tick " << c.frame;
        }
    }
    // Without the object: no block, and seeks and ticks leave the mount's
    // block alone.
    Ref<PlayerMountFadeActor> b = DuetDeerObject("Actor")->AddComponent<PlayerMountFadeActor>();
    b->m_hMount = m_Mount;
    b->Init(m_Runner);
    // No fade-in object means no block, so there is nothing the actor could write through.
    EXPECT_EQ(b->m_hFadeInBlock, nullptr);
    SeekTo(b, 330);
    b->TickEarly(FrameTime::kFrameLength, DuetDeerAt(330));
    // The fade-in property was never set on the mount's renderer and still reads 0, while the
    // mount's own fade keeps its 1.
    EXPECT_EQ(BlockFloat(m_MountRenderer, id), 0.0f);
    EXPECT_EQ(BlockFloat(m_MountRenderer, ShaderPropertyIds::Get(PlayerMountFadeActor::kFadeEntry)), 1.0f);
}

// Both mount actors pass the player's animations on by the same rule, so one loop runs over them,
// and both drive the same mount object.
TEST_F(MountRide, OnlyAnimationKinds0145AreMirrored)
{
    Ref<PlayerMountFadeActor> a = DuetDeerObject("Actor")->AddComponent<PlayerMountFadeActor>();
    a->m_hMount = m_Mount;
    a->Init(m_Runner);
    Ref<PlayerMountActor> plain = DuetDeerObject("Actor")->AddComponent<PlayerMountActor>();
    plain->m_hMount = m_Mount;
    plain->Init(m_Runner);
    const int32_t ride = DuetDeerHash("Ride"), idle = DuetDeerHash("Idle");
    ASSERT_EQ(MountState(), ride);
    for (Ref<LevelActor> actor : {Ref<LevelActor>(a), Ref<LevelActor>(plain)})
    {
        // All the refused kinds are sent before the state is read once. If any of them were
        // mirrored, the mount would have left Ride for Idle.
        for (int32_t kind : {2, 3, 6, 7, -1})
            actor->OnCharacterAnimation(kind, idle, 0, 0.0f);
        EXPECT_EQ(MountState(), ride);
        for (int32_t kind : {0, 1, 4, 5})
        {
            actor->OnCharacterAnimation(kind, idle, 0, 0.0f);
            EXPECT_EQ(MountState(), idle) << kind;
            // Puts the mount back into Ride, or the next kind would find Idle already playing and
            // pass without doing anything.
            MountAnimator()->Play(ride, 0, 0.0f);
            EXPECT_EQ(MountState(), ride);
        }
    }
}

// Unlike the fading mount, this one sets ride mode 2 on every seek, whatever the frame. The start
// frame only decides where the mount is: at its rest position before 300, on the body from 300 on.
TEST_F(MountRide, ThePlainMountRidesAtEverySeekAndRestsBeforeItsStart)
{
    Ref<PlayerMountActor> a = DuetDeerObject("Actor")->AddComponent<PlayerMountActor>();
    a->m_hMount = m_Mount;
    a->m_vRestPosition = Z::Vector3(1.0f, 2.0f, 3.0f);
    a->Init(m_Runner);
    for (int32_t frame : {0, 299, 300})
    {
        // Clears the mode left by the previous round, so each seek has to set it again.
        P()->SetRideModeCode(0);
        SeekTo(a, frame);
        EXPECT_EQ(P()->m_eRideMode, 2) << frame;
    }
    m_Mount->set_rotation(Z::Quaternion::Euler(0.0f, 45.0f, 0.0f));
    a->TickAfterPlayers(FrameTime::kFrameLength, DuetDeerAt(299));
    // The rest position is a world position. Were it taken relative to the parent at z = -4, the
    // mount would stand at (1, 2, -1). The turn set above must be undone too, hence the check of
    // the rotation.
    EXPECT_LT((m_Mount->get_position() - Z::Vector3(1.0f, 2.0f, 3.0f)).get_magnitude(), 1e-6f);
    EXPECT_GT(Z::Quaternion::Dot(m_Mount->get_rotation(), Z::Quaternion::get_identity()), 0.99999f);
    a->TickAfterPlayers(FrameTime::kFrameLength, DuetDeerAt(300));
    EXPECT_LT((m_Mount->get_position() - C(0)->GetBodyTransform()->get_position()).get_magnitude(), 1e-5f);
    // Its parameters are copied whatever the time.
    C(0)->GetModel()->GetAnimator()->SetFloat(rt::NewString(PlayerMountFadeActor::kParameters[0]), 0.75f);
    // Frame 10 lies long before the start frame, yet the parameters are copied; the fading mount
    // waits until frame 300 for this.
    a->Tick(FrameTime::kFrameLength, DuetDeerAt(10));
    EXPECT_EQ(MountAnimator()->GetFloat(rt::NewString(PlayerMountFadeActor::kParameters[0])), 0.75f);
}

// A wrap zone over track positions 10 to 20 whose corridor runs from -3 to
// 3, the player 15 units along it, and a companion object with an animator.
class EdgeWrap : public MountRide
{
protected:
    static constexpr float kLeft = -3.0f, kRight = 3.0f;
    void SetUp() override
    {
        MountRide::SetUp();
        Ref<LevelTrack> track = rt::New<LevelTrack>();
        track->m_fLength = 1.0f;
        Ref<rt::Array<Z::Color>> limits = rt::NewArray<Z::Color>(2);
        // The colour curve carries the corridor's limits: red is the left limit and green the
        // right one. Both entries are equal, so the limits are the same everywhere along the
        // track.
        limits->data()[0] = limits->data()[1] = Z::Color(kLeft, kRight, 0.0f, 1.0f);
        track->m_hColorCurve = rt::New<CurveRGBA>();
        track->m_hColorCurve->SetFromColors(limits, 100.0f);
        m_Runner->m_hTrack = track;
        // The middle of the zone from 10 to 20. A test leaves the zone by moving this value, as
        // with 25 or 5 below.
        C(0)->m_fTrackTime = 15.0f;
        // The input service is shared static state, so the earlier one is kept here and put back
        // in TearDown.
        m_PreviousInput = Services::m_hInput;
        Services::m_hInput = rt::New<GameInput>();
        Services::m_hInput->m_hTouch = rt::New<TouchDragInput>();
        m_Actor = DuetDeerObject("Actor")->AddComponent<EdgeWrapActor>();
        m_Actor->m_hVisual = m_Mount;
        m_Actor->m_vHomePosition = Z::Vector3(5.0f, 6.0f, 7.0f);
        Ref<WrapZone> zone = rt::New<WrapZone>();
        zone->m_iScreenY = 108;
        zone->m_fStart = 10.0f;
        zone->m_fEnd = 20.0f;
        m_Actor->m_hWrapZones->Add(zone);
        m_Actor->Init(m_Runner);
        // Well past frame 300, from which the companion follows the body, so each test begins in
        // the running state.
        SeekTo(m_Actor, 600);
    }
    void TearDown() override
    {
        Services::m_hInput = m_PreviousInput;
        m_PreviousInput = nullptr;
        m_Actor = nullptr;
        MountRide::TearDown();
    }
    // The wrap step at level time t with the player at lateral offset x.
    void StepAt(float x, float t)
    {
        // Current and target offset are set together, so no easing between them can move the
        // player away from the position the test asks for.
        C(0)->m_fLateralOffset = C(0)->m_fTargetLateralOffset = x;
        // The runner's clock, the session's record time and the argument of both ticks are kept
        // equal. The popup test needs this, since it measures its delay from the recorded time.
        m_Runner->m_fLevelTime = m_Session->m_fNow = t;
        m_Actor->Tick(FrameTime::kFrameLength, t);
        m_Actor->TickAfterPlayers(FrameTime::kFrameLength, t);
    }
    // Shows which wrap animation was played on the player. MountState answers the same question
    // for the companion.
    int32_t PlayerState()
    {
        Ref<Z::Animator> a = C(0)->GetModel()->GetAnimator();
        a->Update(0.0f);
        return a->GetCurrentAnimatorStateInfo(0).get_shortNameHash();
    }
    Ref<EdgeWrapActor> m_Actor;
    Ref<GameInput> m_PreviousInput;
};

// A wrap starts only past a limit, never on it. It then sets the player 0.1 inside the opposite
// limit, plays a wrap state on player and companion, shakes the camera and marks a popup as
// pending.
TEST_F(EdgeWrap, OnALimitThePlayerStaysAndPastItReappearsAtTheOtherEdge)
{
    EXPECT_EQ(P()->m_eRideMode, 2) << "the seek puts the player in the wrap ride";
    StepAt(kLeft, 10.0f);
    EXPECT_TRUE(P()->m_bWrapZoneActive);
    EXPECT_EQ(C(0)->m_fLateralOffset, kLeft) << "exactly on the limit: no wrap";
    EXPECT_FALSE(m_Actor->m_bPopupPending);
    EXPECT_EQ(m_Session->GetCameraShakeCount(), 0);
    EXPECT_EQ(m_Actor->m_fLeftProximity, 1.0f);
    // Just past the left limit, from the base state: the chained wrap.
    StepAt(kLeft - 0.01f, 10.1f);
    // From -3.01 the player comes back at 3 - 0.1 = 2.9. The small inset keeps the new position
    // inside the corridor; past the limit, the next step would wrap straight back.
    EXPECT_FLOAT_EQ(C(0)->m_fLateralOffset, kRight - 0.1f);
    // Closeness to an edge falls from 1 at the limit to 0 at a distance of 4 units. At 0.1 from
    // the right limit it is 1 - 0.025 = 0.975.
    EXPECT_NEAR(m_Actor->m_fRightProximity, 1.0f - 0.1f / 4.0f, 1e-6f);
    EXPECT_EQ(m_Actor->m_fLeftProximity, 1.0f) << "from the negative left";
    // Which state plays depends on the one the player is in. From the base state or an alternate
    // wrap state the alternate one follows; from another state such as Idle, further down, it is
    // the plain one.
    EXPECT_EQ(PlayerState(), DuetDeerHash(EdgeWrapActor::kWrapLeftAltState));
    EXPECT_EQ(MountState(), DuetDeerHash(EdgeWrapActor::kWrapLeftAltState)) << "the companion too";
    EXPECT_EQ(m_Session->GetCameraShakeCount(), 1);
    EXPECT_TRUE(m_Actor->m_bPopupPending);
    // The alternate state chains too: out on the right.
    StepAt(kRight + 0.5f, 11.0f);
    EXPECT_FLOAT_EQ(C(0)->m_fLateralOffset, kLeft + 0.1f);
    EXPECT_EQ(PlayerState(), DuetDeerHash(EdgeWrapActor::kWrapRightAltState));
    // From any other state the wrap is the plain one.
    C(0)->GetModel()->GetAnimator()->Play(DuetDeerHash("Idle"), 0, 0.0f);
    ASSERT_EQ(PlayerState(), DuetDeerHash("Idle"));
    StepAt(kRight + 0.5f, 12.0f);
    EXPECT_EQ(PlayerState(), DuetDeerHash(EdgeWrapActor::kWrapRightState));
    // Outside the zone nothing wraps and the zone flag drops.
    C(0)->m_fTrackTime = 25.0f;
    // Position 25 lies past the zone's end at 20. The offset is a whole unit over the limit and
    // still stays as it is.
    StepAt(kLeft - 1.0f, 13.0f);
    EXPECT_FALSE(P()->m_bWrapZoneActive);
    EXPECT_EQ(C(0)->m_fLateralOffset, kLeft - 1.0f);
    // The last wrap was one second ago, so the largest float shows that leaving the zone resets
    // the time since the wrap and does not let it count on.
    EXPECT_EQ(m_Actor->m_fSinceWrap, FLT_MAX);
}

// The flash is a colour fade that the actor adds to the runner's list. Its colour then takes the
// place of slot 0 for as long as the actor's flash duration says.
TEST_F(EdgeWrap, AWrapFlashesTheLevelsFirstColourSlotAndAStepOnTheLimitDoesNot)
{
    // The runner needs a list to put the flash in. The callback given to the pool does nothing, as
    // the test has no use for it.
    m_Runner->m_hColorFades = rt::New<PooledList<ColorFade>>(8, +[](Ref<ColorFade>) {});
    Ref<rt::Array<Z::Color>> flash = rt::NewArray<Z::Color>(2);
    // Both entries have the same colour, so the flash reads the same at any point of its course
    // and can be compared exactly.
    flash->data()[0] = flash->data()[1] = Z::Color(1.0f, 0.5f, 0.25f, 1.0f);
    m_Actor->m_hFlashColors = rt::New<CurveRGBA>();
    m_Actor->m_hFlashColors->SetFromColors(flash, 1.0f);
    m_Actor->m_fFlashDuration = 0.4f;
    const Z::Color white(1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(m_Runner->GetLevelColor(0), white);
    StepAt(kLeft, 10.0f);
    EXPECT_EQ(m_Runner->m_hColorFades->Count(), 0) << "on the limit: no flash";
    StepAt(kLeft - 0.01f, 10.1f);
    ASSERT_EQ(m_Runner->m_hColorFades->Count(), 1);
    EXPECT_EQ(m_Runner->m_hColorFades->get_Item(0)->duration, 0.4f);
    EXPECT_EQ(m_Runner->GetLevelColor(0), Z::Color(1.0f, 0.5f, 0.25f, 1.0f)) << "the flash replaces slot 0's colour";
    EXPECT_EQ(m_Runner->GetLevelColor(1), white) << "only the first slot";
}

// A popup waits until more than 0.2 s have passed since the latest wrap. Each wrap restarts the
// wait, so two wraps 0.1 s apart lead to a single event.
TEST_F(EdgeWrap, TwoWrapsWithinAFifthOfASecondShowOnePopupAFifthAfterTheLast)
{
    const float t0 = 10.0f;
    StepAt(kLeft - 0.5f, t0);
    // 6 frames later (0.1 s) the second wrap restarts the wait.
    for (int32_t f = 1; f < 6; ++f)
        StepAt(0.0f, t0 + FrameTime::kFrameLength * static_cast<float>(f));
    StepAt(kRight + 0.5f, t0 + FrameTime::kFrameLength * 6.0f);
    float t = t0 + FrameTime::kFrameLength * 6.0f;
    // 30 frames are 0.5 s, long enough for the one expected popup and for a wrong second one to
    // show up as well.
    for (int32_t f = 0; f < 30; ++f)
    {
        t += FrameTime::kFrameLength;
        StepAt(0.0f, t);
    }
    ASSERT_EQ(m_Session->m_LevelEvents.size(), 1u);
    EXPECT_EQ(m_Session->m_LevelEvents[0].kind, 14);
    EXPECT_EQ(m_Session->m_LevelEvents[0].value, -1);
    // More than 0.2 s after the second wrap: its 13th frame (12 frames are
    // exactly 0.2 s in frame steps, not more).
    const float after = m_Session->m_LevelEvents[0].x - (t0 + FrameTime::kFrameLength * 6.0f);
    EXPECT_GT(after, 0.2f);
    // Frame 13 comes 0.2167 s after the second wrap, below this limit of 0.225 s. Frame 14, at
    // 0.2333 s, would be too late.
    EXPECT_LT(after, 0.2f + 1.5f * FrameTime::kFrameLength);
}

// Closeness and edge level are worked out in any case, while the assist flag decides whether the
// player is pushed. One unit from the left limit the closeness is 1 - 1 / 4 = 0.75.
TEST_F(EdgeWrap, WithoutTheAssistNoPushIsSetButTheEdgeLevelsStillRise)
{
    for (int32_t f = 0; f < 10; ++f)
        StepAt(kLeft + 1.0f, 10.0f + FrameTime::kFrameLength * static_cast<float>(f));
    EXPECT_FALSE(P()->m_bLeftPush);
    EXPECT_FALSE(P()->m_bRightPush);
    EXPECT_EQ(m_Actor->m_iAssistSide, 0);
    EXPECT_NEAR(m_Actor->m_fLeftProximity, 0.75f, 1e-6f);
    // At 60 frames a second 30 dt is 0.5, so every step closes half of the gap to 0.75. Starting
    // from 0, ten steps reach about 0.7493, which is above 0.7 and still below the target.
    EXPECT_GT(m_Actor->m_fLeftLevel, 0.7f) << "a level rising at 30 dt towards 0.75";
    EXPECT_LT(m_Actor->m_fLeftLevel, 0.75f);
    // With the assist, near the left edge with no input: pushed towards it
    // by the curve at the share of the assist distance.
    m_Actor->m_bEdgeAssist = true;
    StepAt(kLeft + 1.0f, 11.0f);
    EXPECT_EQ(m_Actor->m_iAssistSide, -1);
    EXPECT_TRUE(P()->m_bLeftPush);
    // The player is 1 unit from the limit, a quarter of the assist distance, so the curve is read
    // at 0.25. The sign is negative because the push goes left.
    EXPECT_NEAR(P()->m_fLeftPush, -m_Actor->m_hAssistCurve->Evaluate(0.25f), 1e-6f);
    EXPECT_LT(P()->m_fLeftPush, -0.5f);
    EXPECT_FALSE(P()->m_bRightPush);
    // Leaving the zone switches the pushes off.
    C(0)->m_fTrackTime = 5.0f;
    // Position 5 lies before the zone's start. The push set a second earlier must be switched off
    // here, or it would go on moving the player.
    StepAt(kLeft + 1.0f, 12.0f);
    EXPECT_FALSE(P()->m_bLeftPush);
    EXPECT_EQ(m_Actor->m_fLeftProximity, 0.0f);
}

// The touch input's glide flag is on during frames 1500 to 2160 and again from 3180 to 3720,
// bounds included. It is set anew in every step after the players, so it also goes off again.
TEST_F(EdgeWrap, TheGlideHoldsOnFrames1500And2160AndTheCompanionWaitsAtHome)
{
    Ref<TouchDragInput> touch = Services::m_hInput->m_hTouch;
    for (int32_t frame : {1499, 1500, 2160, 2161, 3180, 3720, 3721})
    {
        m_Actor->TickAfterPlayers(FrameTime::kFrameLength, DuetDeerAt(frame));
        const bool glide = frame == 1500 || frame == 2160 || frame == 3180 || frame == 3720;
        EXPECT_EQ(touch->m_bForceGlide, glide) << frame;
    }
    // A turn about all three axes, so the check for the identity shows that going home resets the
    // rotation as well as the position.
    m_Mount->set_rotation(Z::Quaternion::Euler(10.0f, 20.0f, 30.0f));
    m_Actor->TickAfterPlayers(FrameTime::kFrameLength, DuetDeerAt(299));
    EXPECT_LT((m_Mount->get_position() - Z::Vector3(5.0f, 6.0f, 7.0f)).get_magnitude(), 1e-6f);
    EXPECT_GT(Z::Quaternion::Dot(m_Mount->get_rotation(), Z::Quaternion::get_identity()), 0.99999f);
    m_Actor->TickAfterPlayers(FrameTime::kFrameLength, DuetDeerAt(300));
    Ref<Z::Transform> body = C(0)->GetBodyTransform();
    EXPECT_LT((m_Mount->get_position() - body->get_position()).get_magnitude(), 1e-5f);
    EXPECT_GT(Z::Quaternion::Dot(m_Mount->get_rotation(), body->get_rotation()), 0.99999f);
}

// The session's stand-in rider (a player of its own), a creature with a
// renderer standing at (0, 0, 10) and an anchor at (0, 2, 0), and the
// mount object as the puppet.
class SwapRide : public MountRide
{
protected:
    void SetUp() override
    {
        MountRide::SetUp();
        // Built like the other riders but as a Player, since it takes over as player 0 and needs
        // ride modes of its own.
        m_StandIn = rt::Cast<Player>(MakeRider(3, true));
        m_Characters.push_back(m_StandIn);
        // The seek puts the session's default player in the place of player 0, and this makes the
        // new rider that default.
        m_Session->m_hDefaultPlayer = m_StandIn;
        Ref<Z::GameObject> creature = DuetDeerObject("Creature");
        creature->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 10.0f));
        m_CreatureRenderer = creature->AddComponent<Z::MeshRenderer>();
        m_CreatureRenderer->set_sharedMaterial(
            rt::FromObject<Z::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(glyphtest::NewNativeMaterial()))));
        m_Anchor = DuetDeerObject("Anchor")->get_transform();
        m_Anchor->set_position(Z::Vector3(0.0f, 2.0f, 0.0f));
        m_Actor = DuetDeerObject("Actor")->AddComponent<PlayerSwapRideActor>();
        m_Actor->m_hCreature = creature->get_transform();
        m_Actor->m_hAnchor = m_Anchor;
        m_Actor->m_hPuppet = m_Mount;
        Ref<rt::Array<Z::Color>> ramp = rt::NewArray<Z::Color>(2);
        // Red at the start and blue at the end, so the colour read from the creature's material
        // tells how far along the ramp it was taken.
        ramp->data()[0] = Z::Color(1.0f, 0.0f, 0.0f, 1.0f);
        ramp->data()[1] = Z::Color(0.0f, 0.0f, 1.0f, 1.0f);
        m_Actor->m_hRampColors = rt::New<CurveRGBA>();
        m_Actor->m_hRampColors->SetFromColors(ramp, 1.0f);
        // Comes last, after every reference and the ramp have been set.
        m_Actor->Init(m_Runner);
    }
    void TearDown() override
    {
        m_Actor = nullptr;
        m_StandIn = nullptr;
        MountRide::TearDown();
    }
    Ref<PlayerSwapRideActor> m_Actor;
    Ref<Player> m_StandIn;
    Ref<Z::MeshRenderer> m_CreatureRenderer;
    Ref<Z::Transform> m_Anchor;
};

// The first seek saves the player and puts the default player in its place. By the second seek,
// player 0 is already that other rider. Saving again would lose the real player, and the reset
// could not bring it back.
TEST_F(SwapRide, ASecondSeekKeepsThePlayerSavedAtTheFirst)
{
    Ref<Character> first = C(0);
    SeekTo(m_Actor, 100);
    EXPECT_EQ(m_Actor->m_hSavedPlayer, first);
    EXPECT_EQ(m_Session->GetPlayerByIndex(0), Ref<Character>(m_StandIn)) << "the stand-in rides";
    EXPECT_EQ(m_StandIn->m_eRideMode, 3);
    SeekTo(m_Actor, 200);
    EXPECT_EQ(m_Actor->m_hSavedPlayer, first) << "the stand-in is not saved over the player";
    // A deactivating reset gives the player back, its stand-in's pivot at rest.
    m_StandIn->m_hPivotNode->m_hTransform->set_localPosition(Z::Vector3(1.0f, 2.0f, 3.0f));
    // A reset that does not deactivate leaves the swap in place; only the call with true undoes
    // it.
    m_Actor->OnLevelReset(false);
    EXPECT_EQ(m_Session->GetPlayerByIndex(0), Ref<Character>(m_StandIn));
    m_Actor->OnLevelReset(true);
    EXPECT_EQ(m_Session->GetPlayerByIndex(0), first);
    EXPECT_LT(m_StandIn->m_hPivotNode->m_hTransform->get_localPosition().get_magnitude(), 1e-6f);
}

// The renderer is on from frame 2922 until just before 4560. It is switched where the shown flag
// changes and not in every tick, so after the hide the actor no longer touches it until a seek.
TEST_F(SwapRide, TheCreatureShowsFromFrame2922AndHidesOnceFrom4560)
{
    SeekTo(m_Actor, 0);
    EXPECT_FALSE(m_CreatureRenderer->get_enabled());
    m_Actor->Tick(FrameTime::kFrameLength, DuetDeerAt(2921));
    EXPECT_FALSE(m_CreatureRenderer->get_enabled());
    EXPECT_FALSE(m_Actor->m_bCreatureShown);
    m_Actor->Tick(FrameTime::kFrameLength, DuetDeerAt(2922));
    EXPECT_TRUE(m_CreatureRenderer->get_enabled());
    EXPECT_TRUE(m_Actor->m_bCreatureShown);
    // An empty release curve reads 0: the creature is held on the anchor.
    EXPECT_LT((m_Actor->m_hCreature->get_position() - m_Anchor->get_position()).get_magnitude(), 1e-5f);
    // Past the ramp's end its last colour.
    const Z::Color c = m_Actor->m_hMaterial->GetColor(rt::NewString(PlayerSwapRideActor::kColourProperty));
    EXPECT_NEAR(c.b, 1.0f, 1e-5f);
    m_Actor->Tick(FrameTime::kFrameLength, DuetDeerAt(4560));
    EXPECT_FALSE(m_CreatureRenderer->get_enabled());
    EXPECT_FALSE(m_Actor->m_bCreatureShown);
    // Hidden once: a renderer switched on by someone else stays on.
    m_CreatureRenderer->set_enabled(true);
    m_Actor->Tick(FrameTime::kFrameLength, DuetDeerAt(4561));
    EXPECT_TRUE(m_CreatureRenderer->get_enabled());
    // A seek hides it again.
    SeekTo(m_Actor, 3000);
    EXPECT_FALSE(m_CreatureRenderer->get_enabled());
}

// The flag starts as true. Command 11 clears it and 10 sets it, and 9 and 12 as their neighbours
// have no effect in either state.
TEST_F(SwapRide, OnlyCommands10And11SwitchTheFootIK)
{
    for (int32_t value : {0, 9, 12, -1, 100})
    {
        m_Actor->OnScriptCommand(nullptr, value, 0.0f);
        EXPECT_TRUE(m_Actor->m_bFootIK) << value;
    }
    m_Actor->OnScriptCommand(nullptr, 11, 0.0f);
    EXPECT_FALSE(m_Actor->m_bFootIK);
    // Repeats the ignored commands with the flag off. The first loop could not have noticed a
    // command that wrongly switches it on.
    for (int32_t value : {0, 9, 12})
    {
        m_Actor->OnScriptCommand(nullptr, value, 0.0f);
        EXPECT_FALSE(m_Actor->m_bFootIK) << value;
    }
    m_Actor->OnScriptCommand(nullptr, 10, 0.0f);
    EXPECT_TRUE(m_Actor->m_bFootIK);
}

// Two conditions must hold for a weight of 1: the frame lies between 4590 and 8220, bounds
// included, and the commands have not switched the foot IK off. The early tick combines them each
// time, so a command shows from the next tick on.
TEST_F(SwapRide, TheStandInsFootIKWeighsOneInsideItsWindowWhileAllowed)
{
    // The IK component goes on the second rider's model and not on the player's, because that is
    // the rider the player sees after the swap.
    Ref<IKKit::BipedComponent> ik = m_StandIn->GetModel()->get_gameObject()->AddComponent<IKKit::BipedComponent>();
    m_StandIn->GetModel()->SetIKComponent(ik);
    Ref<Z::Transform> left = DuetDeerObject("LeftFoot")->get_transform(), right = DuetDeerObject("RightFoot")->get_transform();
    m_Actor->m_hLeftFootTarget = left;
    m_Actor->m_hRightFootTarget = right;
    SeekTo(m_Actor, 100);
    Ref<IKKit::BipedSolver> solver = ik->GetSolver();
    // The seek ties the solver's feet to the two targets, before the window opens and while the
    // solver's weight is still 0.
    EXPECT_EQ(solver->GetEffector(IKKit::kLeftFoot)->target, left);
    EXPECT_EQ(solver->GetEffector(IKKit::kRightFoot)->target, right);
    EXPECT_EQ(solver->GetEffector(IKKit::kLeftHand)->positionWeight, 0.0f);
    struct Case
    {
        int32_t frame;
        float weight;
    };
    for (const Case& c : {Case{4589, 0.0f}, Case{4590, 1.0f}, Case{8220, 1.0f}, Case{8221, 0.0f}})
    {
        m_Actor->TickEarly(FrameTime::kFrameLength, DuetDeerAt(c.frame));
        EXPECT_EQ(solver->IKPositionWeight, c.weight) << c.frame;
    }
    // Command 11 switches it off inside the window, 10 back on.
    m_Actor->OnScriptCommand(nullptr, 11, 0.0f);
    m_Actor->TickEarly(FrameTime::kFrameLength, DuetDeerAt(5000));
    EXPECT_EQ(solver->IKPositionWeight, 0.0f);
    m_Actor->OnScriptCommand(nullptr, 10, 0.0f);
    m_Actor->TickEarly(FrameTime::kFrameLength, DuetDeerAt(5000));
    EXPECT_EQ(solver->IKPositionWeight, 1.0f);
}

// Frame 8220 still belongs to the ride, with the puppet on the body and mode 3. One frame later
// the rider's mode is -1.
TEST_F(SwapRide, ThePuppetRidesTheBodyUntilTheReturnThenTheStandInLeavesItsRide)
{
    SeekTo(m_Actor, 100);
    m_Actor->TickAfterPlayers(FrameTime::kFrameLength, DuetDeerAt(8220));
    Ref<Z::Transform> body = m_StandIn->GetBodyTransform();
    EXPECT_LT((m_Mount->get_position() - body->get_position()).get_magnitude(), 1e-5f);
    EXPECT_EQ(m_StandIn->m_eRideMode, 3);
    m_Actor->TickAfterPlayers(FrameTime::kFrameLength, DuetDeerAt(8221));
    EXPECT_EQ(m_StandIn->m_eRideMode, -1);
    // Kinds 0, 6 and 7 reach the puppet; 1 and 4 do not.
    const int32_t idle = DuetDeerHash("Idle"), ride = DuetDeerHash("Ride");
    // This rule differs from the mounts' one, where 1, 4 and 5 are passed on. Kind 6, refused by
    // the mounts, does reach the puppet.
    for (int32_t kind : {1, 2, 4, 5})
        m_Actor->OnCharacterAnimation(kind, idle, 0, 0.0f);
    EXPECT_EQ(MountState(), ride);
    m_Actor->OnCharacterAnimation(6, idle, 0, 0.0f);
    EXPECT_EQ(MountState(), idle);
}

// Both riders on a straight track of their own: the stand-in starts where
// the player was, and the player comes back where the stand-in got to.
TEST_F(SwapRide, TheStandInStartsWhereThePlayerWasAndThePlayerComesBackWhereTheStandInGot)
{
    // Kept under its own name because the session's player 0 changes twice in this test, once at
    // the seek and once when the player returns.
    Ref<Character> saved = C(0);
    // Gives both riders a track, so that their distance along it can be set through m_fTrackTime
    // and read back with GetTrackDistance.
    RideStraightTracks(saved, m_StandIn);
    saved->m_fTrackTime = 37.0f;
    SeekTo(m_Actor, 100);
    EXPECT_EQ(m_StandIn->GetTrackDistance(), 37.0f);
    // Moves the riding one on from 37 to 61, so the distance the player has at the end tells which
    // of the two it was taken from.
    m_StandIn->m_fTrackTime = 61.0f;
    ASSERT_TRUE(m_StandIn->IsActive()) << "the record shows it";
    m_Actor->Tick(FrameTime::kFrameLength, DuetDeerAt(8220));
    // The return began at 8220, but the riders change places at 9020. In between the hidden player
    // must keep its old distance.
    m_Actor->Tick(FrameTime::kFrameLength, DuetDeerAt(9019));
    EXPECT_EQ(saved->GetTrackDistance(), 37.0f) << "still waiting before frame 9020";
    m_Actor->Tick(FrameTime::kFrameLength, DuetDeerAt(9020));
    EXPECT_EQ(m_Session->GetPlayerByIndex(0), saved);
    EXPECT_EQ(saved->GetTrackDistance(), 61.0f);
}

// The return state's clip is 2 s long in the runner's table of player 0's
// model states.
TEST_F(SwapRide, TheReturnPlaysOnceFromWhereItsClipWouldBeAndThePlayerGetsItsControlBack)
{
    const int32_t back = DuetDeerHash(PlayerSwapRideActor::kReturnState), idle = DuetDeerHash("Idle");
    // The actor asks the runner for the clip's length. The table has a place for each player slot,
    // and only slot 0, the player's, is filled.
    m_Runner->m_hSlotStatesA = rt::NewArray<Ref<SlotStateTable>>(LevelRunner::kPlayerSlots);
    m_Runner->m_hSlotStatesA->data()[0] = rt::New<SlotStateTable>();
    m_Runner->m_hSlotStatesA->data()[0]->Add(back, false, 2.0f);
    Ref<Character> saved = C(0);
    Ref<Z::Animator> model = saved->GetModel()->GetAnimator();
    // Evaluates the model without moving time on, so a Play made in the last tick counts and the
    // normalized time is not pushed further by the reading.
    auto state = [&model]() {
        model->Update(0.0f);
        return model->GetCurrentAnimatorStateInfo(0);
    };
    // Set beforehand so that the seek has something to clear.
    saved->m_bModeFlag = true;
    SeekTo(m_Actor, 100);
    EXPECT_FALSE(saved->m_bModeFlag);
    EXPECT_FALSE(saved->m_bControlFlagA);
    EXPECT_TRUE(saved->m_bControlFlagB) << "held off while the stand-in rides";
    ASSERT_FALSE(saved->IsActive());
    m_Actor->Tick(FrameTime::kFrameLength, DuetDeerAt(8219));
    EXPECT_FALSE(m_Actor->m_bReturnStarted);
    EXPECT_NE(state().get_shortNameHash(), back);
    EXPECT_EQ(saved->m_cAmbientColor.a, 0.0f) << "no ambient colour before the return";
    // First reached a second late: the clip starts halfway.
    m_Actor->Tick(FrameTime::kFrameLength, DuetDeerAt(8280));
    EXPECT_TRUE(m_Actor->m_bReturnStarted);
    EXPECT_EQ(state().get_shortNameHash(), back);
    // Frame 8280 is 60 frames, or 1 s, after the return frame 8220. With a clip of 2 s the start
    // point is 1 / 2 = 0.5, the place it would have reached had it begun on time.
    EXPECT_NEAR(state().get_normalizedTime(), 0.5f, 0.01f);
    EXPECT_EQ(saved->m_cAmbientColor, m_Runner->GetLevelColor(0)) << "the hidden player is lit by the level's colour";
    // Once only.
    model->Play(idle, 0, 0.0f);
    // The flag m_bReturnStarted is already set, so the actor does not play the state again and the
    // Idle given by the test stays.
    m_Actor->Tick(FrameTime::kFrameLength, DuetDeerAt(8281));
    EXPECT_EQ(state().get_shortNameHash(), idle);
    // From frame 9020 the player is back, while the stand-in shows, and has
    // its control again.
    m_StandIn->m_bActive = true;
    m_Actor->Tick(FrameTime::kFrameLength, DuetDeerAt(9019));
    EXPECT_EQ(m_Session->GetPlayerByIndex(0), Ref<Character>(m_StandIn));
    m_Actor->Tick(FrameTime::kFrameLength, DuetDeerAt(9020));
    EXPECT_EQ(m_Session->GetPlayerByIndex(0), saved);
    // The two control flags are back as they were before the seek turned them around.
    EXPECT_TRUE(saved->m_bControlFlagA);
    EXPECT_FALSE(saved->m_bControlFlagB);
}

// Both cases would otherwise play a clip from beyond its end or divide by a length of 0. The
// return is marked as started all the same, so it is not tried again in each tick.
TEST_F(SwapRide, AReturnPastItsClipsEndOrWithoutAClipIsNotPlayedYetCountsAsStarted)
{
    const int32_t back = DuetDeerHash(PlayerSwapRideActor::kReturnState);
    m_Runner->m_hSlotStatesA = rt::NewArray<Ref<SlotStateTable>>(LevelRunner::kPlayerSlots);
    m_Runner->m_hSlotStatesA->data()[0] = rt::New<SlotStateTable>();
    m_Runner->m_hSlotStatesA->data()[0]->Add(back, false, 2.0f);
    Ref<Z::Animator> model = C(0)->GetModel()->GetAnimator();
    auto current = [&model]() {
        model->Update(0.0f);
        return model->GetCurrentAnimatorStateInfo(0).get_shortNameHash();
    };
    SeekTo(m_Actor, 100);
    // 121 frames are about 2.017 s, just over the clip's 2 s.
    m_Actor->Tick(FrameTime::kFrameLength, DuetDeerAt(8220 + 121));
    EXPECT_TRUE(m_Actor->m_bReturnStarted);
    EXPECT_NE(current(), back) << "more than one clip length after the return frame";
    // An empty table has no entry for the state, so GetClipLength gives 0. The seek that follows
    // clears the started flag, which lets the return be tried once more.
    m_Runner->m_hSlotStatesA->data()[0] = rt::New<SlotStateTable>();
    SeekTo(m_Actor, 100);
    EXPECT_FALSE(m_Actor->m_bReturnStarted);
    m_Actor->Tick(FrameTime::kFrameLength, DuetDeerAt(8220));
    EXPECT_TRUE(m_Actor->m_bReturnStarted);
    EXPECT_NE(current(), back) << "the table does not know the state";
    EXPECT_EQ(m_Runner->GetClipLength(0, back), 0.0f);
}

// The wave actor with one wave (amplitude 1 along x) about the player's
// root, the ride prop and the mount (the fixture's mount object) on the
// body, IK on the player's model and a decoration parent.
class WaveRide : public MountRide
{
protected:
    void SetUp() override
    {
        MountRide::SetUp();
        m_IK = C(0)->GetModel()->get_gameObject()->AddComponent<IKKit::BipedComponent>();
        C(0)->GetModel()->SetIKComponent(m_IK);
        m_RideProp = DuetDeerObject("RideProp");
        AnimatorOn(m_RideProp);
        m_Actor = DuetDeerObject("Actor")->AddComponent<WaveRideActor>();
        m_Actor->m_hRidePropObject = m_RideProp;
        m_Actor->m_hMountProp = m_Mount;
        // With the second amplitude at 0 only the first wave remains, and its height cannot be
        // more than 1 either way.
        m_Actor->m_fAmplitudeA = 1.0f;
        m_Actor->m_fAmplitudeB = 0.0f;
        m_Actor->m_fFrequencyAX = 0.3f;
        // A straight line that gives back its input between 0 and 100, so the phase moves on
        // evenly with no easing to account for.
        m_Actor->m_hPhaseCurve = Z::AnimationCurve::Linear(0.0f, 0.0f, 100.0f, 100.0f);
        m_Actor->Init(m_Runner);
        // Called by the fixture itself, after Init, so that the ride prop's animator is known
        // before a test sends it an animation.
        m_Actor->FindProps();
        m_Decorations = DuetDeerObject("Decorations")->get_transform();
        Ref<Z::Transform> d = DuetDeerObject("Buoy")->get_transform();
        d->SetParent(m_Decorations, false);
        // The height of 0.5 is the buoy's own height at rest. It is added to the wave's height
        // when the buoy floats, and the turn of 40 degrees is the rotation a seek brings back.
        d->set_localPosition(Z::Vector3(2.0f, 0.5f, 1.0f));
        d->set_localRotation(Z::Quaternion::Euler(0.0f, 40.0f, 0.0f));
        m_Actor->CollectDecorations(m_Decorations);
        m_Buoy = d;
    }
    void TearDown() override
    {
        m_Actor = nullptr;
        m_IK = nullptr;
        MountRide::TearDown();
    }
    Ref<Z::Transform> Body() { return C(0)->GetBodyTransform(); }
    Ref<WaveRideActor> m_Actor;
    Ref<IKKit::BipedComponent> m_IK;
    Ref<Z::GameObject> m_RideProp;
    Ref<Z::Transform> m_Decorations, m_Buoy;
};

// What a seek does depends on three stretches: before frame 3700 it sets up the wave ride and its
// IK, from 3700 to 5219 it leaves the player alone, and from 5220 it sets the mount's ride mode.
TEST_F(WaveRide, ASeekBeforeTheEndRidesTheWaveAndBetweenTheEndAndTheMountChangesNothing)
{
    Ref<IKKit::BipedSolver> solver = m_IK->GetSolver();
    Ref<Z::Transform> hand = DuetDeerObject("Hand")->get_transform();
    m_Actor->m_hHandTarget = hand;
    SeekTo(m_Actor, 3699);
    EXPECT_EQ(P()->m_eRideMode, 1);
    EXPECT_TRUE(m_Actor->m_bSnapHeightPending);
    EXPECT_EQ(solver->GetEffector(IKKit::kRightHand)->target, hand);
    EXPECT_EQ(solver->GetEffector(IKKit::kLeftFoot)->positionWeight, 0.0f);
    EXPECT_EQ(solver->IKPositionWeight, 1.0f);
    // Between the end and the mount frames: nothing of the player moves.
    P()->SetRideModeCode(7);
    solver->IKPositionWeight = 0.5f;
    // This and the neighbouring lines give the player values that neither kind of ride would set,
    // so any write by the seeks below would be seen.
    solver->GetEffector(IKKit::kRightHand)->target = nullptr;
    solver->GetEffector(IKKit::kLeftFoot)->positionWeight = 0.25f;
    for (int32_t frame : {3700, 5219})
    {
        SeekTo(m_Actor, frame);
        EXPECT_EQ(P()->m_eRideMode, 7) << frame;
        EXPECT_EQ(solver->IKPositionWeight, 0.5f) << frame;
        EXPECT_EQ(solver->GetEffector(IKKit::kRightHand)->target, nullptr) << frame;
        EXPECT_EQ(solver->GetEffector(IKKit::kLeftFoot)->positionWeight, 0.25f) << frame;
    }
    SeekTo(m_Actor, 5220);
    EXPECT_EQ(P()->m_eRideMode, 2) << "the mount's ride";
}

// The rule changes with the ride. On the waves the ride prop takes kind 0 alone; in the mount's
// mode the mount takes the wider set. Kinds 2 and 6 are refused in both.
TEST_F(WaveRide, KindsTwoAndSixAreNeverMirrored)
{
    const int32_t idle = DuetDeerHash("Idle"), ride = DuetDeerHash("Ride");
    Ref<Z::Animator> prop = m_Actor->m_hRidePropAnimator;
    // Found by the fixture's FindProps call; without it the kinds below would have no animator to
    // reach.
    ASSERT_NE(prop, nullptr);
    auto state = [](Ref<Z::Animator> a) {
        a->Update(0.0f);
        return a->GetCurrentAnimatorStateInfo(0).get_shortNameHash();
    };
    // On the waves only kind 0 reaches the ride prop.
    for (int32_t kind : {1, 2, 4, 5, 6})
        m_Actor->OnCharacterAnimation(kind, idle, 0, 0.0f);
    EXPECT_EQ(state(prop), ride);
    m_Actor->OnCharacterAnimation(0, idle, 0, 0.0f);
    EXPECT_EQ(state(prop), idle);
    // On the mount kinds 0, 1, 4 and 5 reach the mount, never 2 or 6.
    P()->SetHeartTunnelMode(true);
    for (int32_t kind : {2, 6})
        m_Actor->OnCharacterAnimation(kind, idle, 0, 0.0f);
    EXPECT_EQ(MountState(), ride);
    m_Actor->OnCharacterAnimation(4, idle, 0, 0.0f);
    EXPECT_EQ(MountState(), idle);
}

// For the tilt, a blend of 0 means the full slope and 1 means none. For the height it is the other
// way round: half the blend gives half the height, as the surface test shows. A change to the
// blend has to respect both.
TEST_F(WaveRide, ABlendOfOneGivesNoTiltAndAfterTheEndNothingTiltsWhilePropsFollow)
{
    SeekTo(m_Actor, 100);
    const Z::Quaternion rest = Body()->get_localRotation();
    // A body on the wave's slope (x = 1) tilts with a blend of 0...
    C(0)->m_hRootNode->m_hTransform->set_position(Z::Vector3(1.0f, 0.0f, 0.0f));
    m_Actor->m_fWaveBlend = 0.0f;
    m_Actor->UpdateRiding(0.1f, DuetDeerAt(100));
    EXPECT_LT(Z::Quaternion::Dot(Body()->get_localRotation(), rest), 0.99999f) << "tilted";
    // ...and with a blend of 1 keeps the rotation its own update gave it.
    Body()->set_localRotation(rest);
    m_Actor->m_fWaveBlend = 1.0f;
    m_Actor->UpdateRiding(0.1f, DuetDeerAt(101));
    // The absolute value is taken because a quaternion and its negative are the same rotation, and
    // the sign is of no interest here.
    EXPECT_GT(std::fabs(Z::Quaternion::Dot(Body()->get_localRotation(), rest)), 0.99999f);
    // After the end frame: no tilt, no launch even on a finish point, but
    // the props take the body's pose and the decoration floats.
    m_Actor->m_fWaveBlend = 0.0f;
    m_Actor->m_hFinishPoints = rt::NewArray<Z::Vector3>(1);
    (*m_Actor->m_hFinishPoints)[0] = C(0)->GetRootPosition();
    // An index into the finish points, which UpdateSurface sets in normal play. It is written by
    // hand because this test calls UpdateRiding alone.
    m_Actor->m_iNearFinish = 0;
    Body()->set_localRotation(rest);
    m_Actor->UpdateRiding(0.1f, DuetDeerAt(3700));
    EXPECT_GT(std::fabs(Z::Quaternion::Dot(Body()->get_localRotation(), rest)), 0.99999f);
    EXPECT_FALSE(m_Actor->m_bLaunched);
    EXPECT_LT((m_RideProp->get_transform()->get_position() - Body()->get_position()).get_magnitude(), 1e-5f);
    EXPECT_LT((m_Mount->get_position() - Body()->get_position()).get_magnitude(), 1e-5f);
    const float h = m_Actor->GetSurfaceHeight(m_Buoy->get_position(), m_Actor->PhaseAt(DuetDeerAt(3700)), m_Actor->SurfaceCentre());
    // The surface's height at the buoy plus its rest height of 0.5. The height comes from the same
    // three inputs the actor uses: the position, the phase at that time and the surface's centre.
    EXPECT_NEAR(m_Buoy->get_localPosition().y, h + 0.5f, 1e-5f);
    // A flat surface at this spot would let the check above pass with no floating at all.
    EXPECT_NE(h, 0.0f) << "a height the wave gives";
    // Before the end frame the same finish point launches.
    m_Actor->UpdateRiding(0.1f, DuetDeerAt(3699));
    EXPECT_TRUE(m_Actor->m_bLaunched);
}

// The launch moves the body with two curves over time: one for the share of the way to the finish
// point, one for the height above it. Once both have ended, the body has to stay there and not
// drift or fall back.
TEST_F(WaveRide, AtTravelOneTheBodyStaysOverTheFinishPointRaisedByTheHeightCurvesLastValue)
{
    m_Actor->m_hLaunchTravelCurve = Z::AnimationCurve::Linear(0.0f, 0.0f, 0.5f, 1.0f);
    m_Actor->m_hLaunchHeightCurve = Z::AnimationCurve::Linear(0.0f, 0.0f, 0.5f, 3.0f);
    SeekTo(m_Actor, 100);
    // About 1.12 units from the root, near enough for the launch.
    const Z::Vector3 finish = C(0)->GetRootPosition() + Z::Vector3(0.5f, 0.0f, 1.0f);
    m_Actor->m_hFinishPoints = rt::NewArray<Z::Vector3>(1);
    (*m_Actor->m_hFinishPoints)[0] = finish;
    m_Actor->m_iNearFinish = 0;
    m_Actor->UpdateRiding(FrameTime::kFrameLength, DuetDeerAt(100));
    ASSERT_TRUE(m_Actor->m_bLaunched) << "within the launch radius";
    EXPECT_EQ(m_Actor->m_vLaunchTarget, finish);
    // 59 more frames bring the launch to almost 1 s, about twice the length of the curves. Past
    // its last key a curve keeps its last value, here a travel of 1 and a height of 3.
    for (int32_t f = 1; f < 60; ++f)
        m_Actor->UpdateRiding(FrameTime::kFrameLength, DuetDeerAt(100 + f));
    // The player's own update puts the body back under its pivot each
    // frame; the launch moves it from there.
    const Z::Vector3 at = Body()->get_position();
    EXPECT_NEAR(at.x, finish.x, 1e-4f);
    EXPECT_NEAR(at.z, finish.z, 1e-4f);
    EXPECT_NEAR(at.y, finish.y + 3.0f, 1e-4f);
    // A seek ends the launch.
    SeekTo(m_Actor, 100);
    EXPECT_FALSE(m_Actor->m_bLaunched);
}

// The tilt is eased from frame to frame and kept with the decoration. A seek has to reset the
// stored tilt as well as the transform, or the next update would start from the old slope.
TEST_F(WaveRide, ADecorationShowsItsRestRotationRightAfterASeek)
{
    m_Actor->UpdateRiding(0.2f, DuetDeerAt(50));
    m_Actor->UpdateRiding(0.2f, DuetDeerAt(60));
    const Z::Quaternion rest = Z::Quaternion::Euler(0.0f, 40.0f, 0.0f);
    ASSERT_LT(std::fabs(Z::Quaternion::Dot(m_Buoy->get_localRotation(), rest)), 0.99999f) << "tilted by the surface";
    SeekTo(m_Actor, 70);
    EXPECT_GT(std::fabs(Z::Quaternion::Dot(m_Buoy->get_localRotation(), rest)), 0.999999f);
    EXPECT_GT(std::fabs(Z::Quaternion::Dot(m_Actor->m_hFloatingDecorations->get_Item(0)->m_qTilt, Z::Quaternion::get_identity())), 0.999999f);
}
// The surface is centred on player 0's reference node, its place on the
// track, not on its root: with the root moved aside the height the surface
// sends is the one about the node.
TEST_F(WaveRide, TheSurfaceIsCentredOnThePlayersReferenceNode)
{
    C(0)->m_vBounds = Z::Vector4(-50.0f, 50.0f, -50.0f, 50.0f);
    SeekTo(m_Actor, 100);
    // Without a reference node the centre falls back to the root, so the surface has a centre from
    // the first frame on.
    EXPECT_EQ(m_Actor->SurfaceCentre(), C(0)->GetRootPosition()) << "no node yet: the root";
    P()->m_hFxSpace = DuetDeerNode("Reference", nullptr);
    const Z::Vector3 node(-6.0f, 0.0f, 2.0f);
    P()->m_hFxSpace->m_hTransform->set_position(node);
    ASSERT_EQ(P()->GetReferenceNodeTransform().Get(), P()->m_hFxSpace->m_hTransform.Get());
    EXPECT_EQ(m_Actor->SurfaceCentre(), node);
    const Z::Vector3 body = Body()->get_position();
    const float phase = m_Actor->PhaseAt(DuetDeerAt(100));
    const float h = m_Actor->GetSurfaceHeight(body, phase, node);
    // Makes sure that the two centres give clearly different heights; otherwise the comparison
    // below could not tell which one was used.
    ASSERT_GT(std::fabs(h - m_Actor->GetSurfaceHeight(body, phase, C(0)->GetRootPosition())), 1e-3f) << "the centre must matter here";
    m_Actor->UpdateSurface(FrameTime::kFrameLength, DuetDeerAt(100));
    EXPECT_NEAR(C(0)->m_fTargetHeightOffset, h, 1e-5f);
    // Made by this test alone, so it is destroyed here before the reference to it is dropped.
    P()->m_hFxSpace->Destroy();
    P()->m_hFxSpace = nullptr;
}

// UpdateSurface does two jobs: it sends the wave's height to the player as a target, and it moves
// the ride mode on at the two frame bounds. The modes run 1 up to 3699, 0 from 3700 and 2 from
// 5220.
TEST_F(WaveRide, ThePlayerRidesTheSurfaceUntilTheEndFrameAndTheMountFromItsFrame)
{
    C(0)->m_vBounds = Z::Vector4(-50.0f, 50.0f, -50.0f, 50.0f);
    C(0)->m_hRootNode->m_hTransform->set_position(Z::Vector3(2.0f, 0.0f, 0.0f));
    SeekTo(m_Actor, 100);
    // Read before the update, since the height is taken at the place where the body is when the
    // update starts.
    const Z::Vector3 body = Body()->get_position();
    m_Actor->UpdateSurface(FrameTime::kFrameLength, DuetDeerAt(100));
    const float h = m_Actor->GetSurfaceHeight(body, m_Actor->PhaseAt(DuetDeerAt(100)), m_Actor->SurfaceCentre());
    EXPECT_NE(h, 0.0f);
    EXPECT_NEAR(C(0)->m_fTargetHeightOffset, h, 1e-5f);
    // Half the blend: half the wave's height.
    m_Actor->m_fWaveBlend = 0.5f;
    m_Actor->UpdateSurface(FrameTime::kFrameLength, DuetDeerAt(100));
    EXPECT_NEAR(C(0)->m_fTargetHeightOffset, 0.5f * h, 1e-5f);
    // Launched: the surface sends no height.
    m_Actor->m_bLaunched = true;
    // A marker the wave could not give, as its height is at most 1. That it is still there means
    // the launched player got no height at all, not even 0.
    C(0)->m_fTargetHeightOffset = 9.0f;
    m_Actor->UpdateSurface(FrameTime::kFrameLength, DuetDeerAt(101));
    EXPECT_EQ(C(0)->m_fTargetHeightOffset, 9.0f);
    // At the end frame the wave's mode ends; from the mount frame the mount's.
    EXPECT_EQ(P()->m_eRideMode, 1);
    m_Actor->UpdateSurface(FrameTime::kFrameLength, DuetDeerAt(3699));
    EXPECT_EQ(P()->m_eRideMode, 1);
    m_Actor->UpdateSurface(FrameTime::kFrameLength, DuetDeerAt(3700));
    EXPECT_EQ(P()->m_eRideMode, 0);
    m_Actor->UpdateSurface(FrameTime::kFrameLength, DuetDeerAt(5219));
    EXPECT_EQ(P()->m_eRideMode, 0);
    m_Actor->UpdateSurface(FrameTime::kFrameLength, DuetDeerAt(5220));
    EXPECT_EQ(P()->m_eRideMode, 2) << "the mount's ride, as the seek gives it";
}

// Props the runner spawned under the floating-props object: each a
// placeholder wrapped as the prop's node with its visual instance under it.
class WaveFloat : public WaveRide
{
protected:
    void SetUp() override
    {
        WaveRide::SetUp();
        // A new empty list for the runner. Spawn adds to it and the actor's search reads it, so it
        // has to exist before either runs.
        m_Runner->m_hProps = rt::New<List<Ref<LevelProp>>>();
        // The actor finds the parent of the floating props by this object name, so the name is
        // taken from the actor's own constant.
        m_Props = DuetDeerObject(WaveRideActor::kFloatingPropsName)->get_transform();
    }
    void TearDown() override
    {
        m_Props = nullptr;
        WaveRide::TearDown();
    }
    // A spawned prop at a local position under the parent, its instance a
    // quarter unit above its placeholder.
    Ref<LevelProp> Spawn(Ref<Z::Transform> parent, Z::Vector3 at)
    {
        Ref<Z::GameObject> placeholder = DuetDeerObject("Placeholder");
        placeholder->get_transform()->SetParent(parent, false);
        placeholder->get_transform()->set_localPosition(at);
        Ref<Z::GameObject> visual = DuetDeerObject("Visual");
        visual->get_transform()->SetParent(placeholder->get_transform(), false);
        visual->get_transform()->set_localPosition(Z::Vector3(0.0f, 0.25f, 0.0f));
        Ref<LevelProp> prop = rt::New<LevelProp>();
        // The placeholder becomes the prop's node, whose position the surface is read at. The
        // visual under it is what the height offset lifts.
        prop->m_hPlaceholder = LevelProp::SceneUtils()->WrapGameObject(placeholder);
        prop->m_hInstance = LevelProp::SceneUtils()->WrapGameObject(visual);
        m_Runner->m_hProps->Add(prop);
        // Counts every spawned prop as one of the level's own. A test that wants a prop to count
        // as a later one lowers the number afterwards.
        m_Runner->m_iBaseProps = m_Runner->m_hProps->get_Count();
        return prop;
    }
    // The height the actor should find for this prop at that frame, taken at the placeholder and
    // not at the visual instance. Lifting the instance therefore does not change where the surface
    // is read.
    float SurfaceAt(Ref<LevelProp> prop, int32_t frame)
    {
        return m_Actor->GetSurfaceHeight(prop->GetTransform()->get_position(), m_Actor->PhaseAt(DuetDeerAt(frame)), m_Actor->SurfaceCentre());
    }
    Ref<Z::Transform> m_Props;
};

// Collecting matches the objects under the parent with the runner's own props and marks those that
// sit below a further group as nested. Each update then gives every prop its height until the
// player takes it.
TEST_F(WaveFloat, PropsFloatOnTheSurfaceAndAnAttachedOneKeepsItsLastHeightOffset)
{
    Ref<LevelProp> direct = Spawn(m_Props, Z::Vector3(1.5f, 0.0f, 2.0f));
    Ref<Z::Transform> group = DuetDeerObject("Group")->get_transform();
    group->SetParent(m_Props, false);
    group->set_localPosition(Z::Vector3(-2.0f, 0.0f, 0.0f));
    group->set_localRotation(Z::Quaternion::Euler(0.0f, 50.0f, 0.0f));
    Ref<LevelProp> nested = Spawn(group, Z::Vector3(0.5f, 0.0f, 0.0f));
    // A prop the runner spawned after its set-up is not the level's own.
    Ref<LevelProp> late = Spawn(m_Props, Z::Vector3(4.0f, 0.0f, 0.0f));
    // Two props belong to the level's set-up, so the third in the list, the late one, must be left
    // out although it hangs under the same parent.
    m_Runner->m_iBaseProps = 2;
    m_Actor->CollectFloatingProps(m_Props);
    ASSERT_EQ(m_Actor->m_hFloatingProps->get_Count(), 2);
    EXPECT_EQ(m_Actor->m_hFloatingProps->get_Item(0)->m_hProp, direct);
    EXPECT_FALSE(m_Actor->m_hFloatingProps->get_Item(0)->m_bNested);
    EXPECT_EQ(m_Actor->m_hFloatingProps->get_Item(1)->m_hProp, nested);
    EXPECT_TRUE(m_Actor->m_hFloatingProps->get_Item(1)->m_bNested);
    EXPECT_FALSE(late->m_bHasHeightOffset);

    m_Actor->UpdateRiding(0.1f, DuetDeerAt(100));
    const float first = SurfaceAt(direct, 100);
    // If the surface were equally high at both frames, a prop that stays and one that goes on
    // floating would look the same below.
    EXPECT_NE(first, SurfaceAt(direct, 160)) << "the wave moves between the frames";
    for (Ref<LevelProp> prop : {direct, nested})
    {
        EXPECT_TRUE(prop->m_bHasHeightOffset);
        EXPECT_NEAR(prop->m_fHeightOffset, SurfaceAt(prop, 100), 1e-5f);
    }
    // The player takes the direct prop: it stays at the offset it had.
    direct->m_bCollected = true;
    m_Actor->UpdateRiding(0.1f, DuetDeerAt(160));
    // Compared exactly: the taken prop keeps the very number it had, while the nested one moves on
    // to the height of frame 160.
    EXPECT_EQ(direct->m_fHeightOffset, first);
    EXPECT_NEAR(nested->m_fHeightOffset, SurfaceAt(nested, 160), 1e-5f);
    EXPECT_NE(nested->m_fHeightOffset, SurfaceAt(nested, 100));
}

// A nested prop gets the opposite of its group's yaw as its local rotation, so in the world it
// faces the level. A direct prop keeps the turn it was given.
TEST_F(WaveFloat, NestedPropsFaceTheLevelAgainstTheirParentsYawUntilTaken)
{
    Ref<LevelProp> direct = Spawn(m_Props, Z::Vector3(1.0f, 0.0f, 0.0f));
    const Z::Quaternion directTurn = Z::Quaternion::Euler(0.0f, 15.0f, 0.0f);
    direct->GetTransform()->set_localRotation(directTurn);
    Ref<Z::Transform> group = DuetDeerObject("Group")->get_transform();
    group->SetParent(m_Props, false);
    group->set_localRotation(Z::Quaternion::Euler(0.0f, 50.0f, 0.0f));
    Ref<LevelProp> nested = Spawn(group, Z::Vector3(0.5f, 0.0f, 0.0f));
    m_Actor->CollectFloatingProps(m_Props);
    m_Actor->UpdateAlignment(0.1f, DuetDeerAt(100));
    // The group is turned by 50 degrees, so the prop's local yaw has to be -50 for the two to
    // cancel out.
    EXPECT_GT(std::fabs(Z::Quaternion::Dot(nested->GetTransform()->get_localRotation(), Z::Quaternion::Euler(0.0f, -50.0f, 0.0f))), 0.99999f);
    EXPECT_NEAR(nested->GetTransform()->get_eulerAngles().y, 0.0f, 1e-3f) << "facing the level";
    EXPECT_GT(std::fabs(Z::Quaternion::Dot(direct->GetTransform()->get_localRotation(), directTurn)), 0.99999f) << "only nested props turn";
    // Once taken, a nested prop is left as it is.
    nested->m_bCollected = true;
    // A prop still being aligned would now turn to -80. The one already taken stays at -50.
    group->set_localRotation(Z::Quaternion::Euler(0.0f, 80.0f, 0.0f));
    m_Actor->UpdateAlignment(0.1f, DuetDeerAt(101));
    EXPECT_GT(std::fabs(Z::Quaternion::Dot(nested->GetTransform()->get_localRotation(), Z::Quaternion::Euler(0.0f, -50.0f, 0.0f))), 0.99999f);
}

// The offset is given in world units, but the instance's position is local to the placeholder. It
// is therefore divided by the placeholder's y scale and added to the instance's height at rest.
TEST_F(WaveFloat, TheHeightOffsetLiftsTheInstanceInThePlaceholdersScale)
{
    Ref<LevelProp> prop = Spawn(m_Props, Z::Vector3(0.0f, 0.0f, 0.0f));
    Ref<Z::Transform> visual = prop->m_hInstance->m_hTransform;
    prop->ApplyHeightOffset();
    EXPECT_EQ(visual->get_localPosition().y, 0.25f) << "no offset set: nothing moves";
    prop->GetTransform()->set_localScale(Z::Vector3(1.0f, 2.0f, 1.0f));
    prop->SetHeightOffset(3.0f);
    prop->ApplyHeightOffset();
    // 3 / 2 = 1.5 on top of the rest height of 0.25 makes 1.75. In the world that is 1.75 * 2 =
    // 3.5, of which 0.5 is the scaled rest height and 3 the offset.
    EXPECT_NEAR(visual->get_localPosition().y, 0.25f + 1.5f, 1e-6f);
    EXPECT_NEAR(visual->get_position().y, 0.5f + 3.0f, 1e-5f) << "three units above the placeholder in the world";
    // Applying again does not add up.
    prop->ApplyHeightOffset();
    // Holds because the new height is worked out from the rest height and not from the one the
    // instance has now; the actor can call this in every frame.
    EXPECT_NEAR(visual->get_localPosition().y, 1.75f, 1e-6f);
    // A flattened placeholder leaves the instance where it was.
    prop->GetTransform()->set_localScale(Z::Vector3(1.0f, 0.0f, 1.0f));
    // A scale of 0 cannot be divided by. The call leaves the last good height in place, so no
    // infinite or NaN position gets into the transform.
    prop->ApplyHeightOffset();
    EXPECT_NEAR(visual->get_localPosition().y, 1.75f, 1e-6f);
    EXPECT_TRUE(std::isfinite(visual->get_localPosition().y));
}

// The lookup compares the transform of the prop's node and covers only the first m_iBaseProps
// entries. The actor's search for floating props relies on it to leave later props out.
TEST_F(WaveFloat, TheRunnerFindsOnlyItsSetUpPropsByTheirTransform)
{
    EXPECT_EQ(m_Runner->FindEntryForObject(m_Props), nullptr) << "no props yet";
    Ref<LevelProp> a = Spawn(m_Props, Z::Vector3(0.0f, 0.0f, 0.0f));
    Ref<LevelProp> b = Spawn(m_Props, Z::Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_Runner->FindEntryForObject(b->GetTransform()), b);
    EXPECT_EQ(m_Runner->FindEntryForObject(a->GetTransform()), a);
    EXPECT_EQ(m_Runner->FindEntryForObject(nullptr), nullptr);
    EXPECT_EQ(m_Runner->FindEntryForObject(a->m_hInstance->m_hTransform), nullptr) << "the instance is not the prop's node";
    m_Runner->m_iBaseProps = 1;
    // With a count of 1 the first prop alone is searched, so the second is no longer found
    // although it is still in the list.
    EXPECT_EQ(m_Runner->FindEntryForObject(b->GetTransform()), nullptr);
    m_Runner->m_iBaseProps = 0;
    EXPECT_EQ(m_Runner->FindEntryForObject(a->GetTransform()), nullptr);
}

// A seek marks the height as pending, and the next UpdateAlignment writes it straight to the
// current offset, not to the target. The mark is cleared in that same call, even when a launch
// keeps the height from being written.
TEST_F(WaveFloat, ASeeksSnappedHeightLandsOnceAndNotWhileLaunched)
{
    C(0)->m_vBounds = Z::Vector4(-50.0f, 50.0f, -50.0f, 50.0f);
    C(0)->m_hRootNode->m_hTransform->set_position(Z::Vector3(2.0f, 0.0f, 0.0f));
    SeekTo(m_Actor, 100);
    ASSERT_TRUE(m_Actor->m_bSnapHeightPending);
    const float h = m_Actor->GetSurfaceHeight(Body()->get_position(), m_Actor->PhaseAt(DuetDeerAt(100)), m_Actor->SurfaceCentre());
    ASSERT_NE(h, 0.0f);
    // With a frame length of 0 an eased height would not have moved at all, so reaching h shows
    // that it was set in one go.
    m_Actor->UpdateAlignment(0.0f, DuetDeerAt(100));
    EXPECT_NEAR(C(0)->m_fHeightOffset, h, 1e-5f) << "snapped, not eased";
    EXPECT_FALSE(m_Actor->m_bSnapHeightPending);
    // The next frame sends nothing more.
    C(0)->m_fHeightOffset = 7.0f;
    m_Actor->UpdateAlignment(0.0f, DuetDeerAt(101));
    EXPECT_EQ(C(0)->m_fHeightOffset, 7.0f);
    // A launched player gets no height, yet the snap is spent.
    m_Actor->m_bSnapHeightPending = m_Actor->m_bLaunched = true;
    m_Actor->UpdateAlignment(0.0f, DuetDeerAt(102));
    EXPECT_EQ(C(0)->m_fHeightOffset, 7.0f);
    EXPECT_FALSE(m_Actor->m_bSnapHeightPending);
}

// Follows the finish from the pull to the launch. UpdateSurface picks the near point and sets the
// pull, and UpdateRiding launches and finishes the level, so the surface has to be updated first.
TEST_F(WaveFloat, TheSectionStatePullAndLaunchReachThePlayerAndTheSession)
{
    m_Actor->UpdateSectionState(DuetDeerAt(3699));
    EXPECT_TRUE(C(0)->m_bSectionActive);
    EXPECT_EQ(C(0)->m_fSectionValue, 8.0f);
    m_Actor->UpdateSectionState(DuetDeerAt(3700));
    EXPECT_FALSE(C(0)->m_bSectionActive);
    // A finish point ahead on the right pulls the player toward it.
    C(0)->m_vBounds = Z::Vector4(-50.0f, 50.0f, -50.0f, 50.0f);
    const Z::Vector3 root = C(0)->GetRootPosition();
    m_Actor->m_hFinishPoints = rt::NewArray<Z::Vector3>(1);
    (*m_Actor->m_hFinishPoints)[0] = root + Z::Vector3(4.0f, 0.0f, 6.0f);
    SeekTo(m_Actor, 100);
    m_Actor->UpdateSurface(FrameTime::kFrameLength, DuetDeerAt(100));
    EXPECT_NE(m_Actor->m_fPull, 0.0f);
    // The pull reaches the player in the same call, so the two must be equal at once.
    EXPECT_EQ(P()->m_fCurrent, m_Actor->m_fPull);
    // Within the launch radius: launched, the level finished as completed
    // (the flow goes on to its state 2) and the pull let go.
    (*m_Actor->m_hFinishPoints)[0] = root + Z::Vector3(1.5f, 0.0f, 0.5f);
    // The point is now about 1.6 units away. This call only notes it as the near one; the level is
    // not finished until UpdateRiding runs.
    m_Actor->UpdateSurface(FrameTime::kFrameLength, DuetDeerAt(101));
    ASSERT_EQ(m_Actor->m_iNearFinish, 0);
    EXPECT_FALSE(m_Session->m_bLevelFinished);
    m_Actor->UpdateRiding(FrameTime::kFrameLength, DuetDeerAt(101));
    ASSERT_TRUE(m_Actor->m_bLaunched);
    EXPECT_TRUE(m_Session->m_bLevelFinished);
    EXPECT_TRUE(m_Session->m_bLevelCompleted);
    EXPECT_EQ(m_Session->GetState(), 2);
    EXPECT_EQ(P()->m_fCurrent, 0.0f);
    // After the end frame the pull eases back to nothing.
    P()->m_fCurrent = 1.0f;
    // A single frame of 0.05 s. The pull of 1 has to become smaller, but it need not be gone yet.
    m_Actor->UpdateSurface(0.05f, DuetDeerAt(3700));
    EXPECT_EQ(P()->m_fCurrent, m_Actor->m_fPull);
    EXPECT_LT(std::fabs(P()->m_fCurrent), 1.0f);
}

// Two separate inputs are used: the closeness, read through the camera curve, moves the camera
// track, and the finish distance divided by the pull radius, read through the lift curve, moves
// the player track.
TEST_F(WaveFloat, TheCameraRisesAndPushesByTheClosenessAndThePlayerTrackByTheDistance)
{
    m_Actor->m_hCameraCurve = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 2.0f);
    m_Actor->m_hPlayerLiftCurve = Z::AnimationCurve::Linear(0.0f, 3.0f, 1.0f, 1.0f);
    m_Actor->m_fCameraLiftScale = 0.5f;
    m_Actor->m_fCameraPushScale = -4.0f;
    m_Actor->m_fPullRadius = 10.0f;
    Ref<TrackedObject> camera = rt::New<TrackedObject>(), player = rt::New<TrackedObject>();
    camera->m_vAdditiveOffset = Z::Vector3(1.0f, 1.0f, 1.0f);
    m_Actor->m_fCloseness = 0.25f;
    m_Actor->m_fNearFinishDistance = 5.0f;
    m_Actor->OnTracksUpdated(camera, player);
    // k = 0.5: lift 0.25, push -2, added to what the track had.
    EXPECT_NEAR(camera->m_vAdditiveOffset.x, 1.0f, 1e-6f);
    EXPECT_NEAR(camera->m_vAdditiveOffset.y, 1.25f, 1e-6f);
    EXPECT_NEAR(camera->m_vAdditiveOffset.z, -1.0f, 1e-6f);
    // 5 / 10 = 0.5 lies halfway along a curve that falls from 3 to 1, which gives 2.
    EXPECT_NEAR(player->m_vAdditiveOffset.y, 2.0f, 1e-6f);
    // Both tracks are left in state 2 after an offset has been added.
    EXPECT_EQ(camera->m_iState, 2);
    EXPECT_EQ(player->m_iState, 2);
    // No point in reach: the distance is the largest float and the lift the
    // curve's last value.
    player->m_vAdditiveOffset = Z::Vector3(0.0f, 0.0f, 0.0f);
    m_Actor->m_fNearFinishDistance = FLT_MAX;
    m_Actor->OnTracksUpdated(camera, player);
    EXPECT_NEAR(player->m_vAdditiveOffset.y, 1.0f, 1e-6f);
}

// The set-up's scene search: relief zones by tag and finish points by
// name under the runner's first anchor, the water renderers under both,
// floating props and decorations by their objects' names.
class WaveScene : public WaveFloat
{
protected:
    void SetUp() override
    {
        WaveFloat::SetUp();
        // The tag manager is global, so the one in use is remembered and replaced for the length
        // of each test.
        m_PreviousTags = GetManagerFromContext(kTagManager);
        m_Tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The tag has to be known before the actor's Init searches by it and before Tag() puts its
        // number on an object.
        m_Tags->RegisterTag(kFirstUserTag, WaveRideActor::kZoneTag);
        SetManagerPtrInContext(kTagManager, m_Tags);
    }
    void TearDown() override
    {
        // The old manager goes back into the context before the new one is destroyed, so the
        // context never points at a destroyed object.
        SetManagerPtrInContext(kTagManager, m_PreviousTags);
        DestroySingleObject(m_Tags);
        WaveFloat::TearDown();
    }
    // Builds a named child at a local position. The finish point checks depend on this, because
    // they expect world positions that include the anchor's own place.
    Ref<Z::Transform> Under(Ref<Z::Transform> parent, const char* name, Z::Vector3 at)
    {
        Ref<Z::Transform> t = DuetDeerObject(name)->get_transform();
        t->SetParent(parent, false);
        t->set_localPosition(at);
        return t;
    }
    // Sets the tag on the native object by its number, the one registered in SetUp.
    static void Tag(Ref<Z::Transform> t) { static_cast<GameObject*>(t->get_gameObject()->m_CachedPtr)->SetTag(kFirstUserTag); }
    TagManager* m_Tags = nullptr;
    Object* m_PreviousTags = nullptr;
};

// Looks at what Init collects from a scene: relief zones by tag, finish points by part of their
// name, and floating props and decorations by the name of the object they hang under. The two
// anchors hold similar objects, so a search under the wrong one is noticed.
TEST_F(WaveScene, InitFindsTheZonesFinishPointsPropsAndDecorations)
{
    Ref<Z::GameObject> anchorA = DuetDeerObject("AnchorA"), anchorB = DuetDeerObject("AnchorB");
    // The anchor stands at z = 10, so world and local positions differ: the finish points at local
    // z 40 and 42 are expected at 50 and 52.
    anchorA->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 10.0f));
    m_Runner->m_hAnchorA = anchorA;
    m_Runner->m_hAnchorB = anchorB;
    Ref<Z::Transform> section = Under(anchorA->get_transform(), "Section", Z::Vector3(0.0f, 0.0f, 0.0f));
    Ref<Z::Transform> zoneA = Under(section, "ReliefA", Z::Vector3(1.0f, 0.0f, 0.0f));
    Ref<Z::Transform> zoneB = Under(anchorA->get_transform(), "ReliefB", Z::Vector3(5.0f, 0.0f, 0.0f));
    Tag(zoneA);
    Tag(zoneB);
    // Inactive zones still have to be collected, since a zone may be switched on later.
    // PlaceReliefZone is the one that passes over them.
    zoneA->get_gameObject()->SetActive(false);
    Under(anchorB->get_transform(), "ReliefElsewhere", Z::Vector3(0.0f, 0.0f, 0.0f))->get_gameObject();
    Tag(anchorB->get_transform()->GetChild(0));
    // In this name the searched words stand in the middle and in the next one at the start, and
    // this point lies one level deeper. Both must be found.
    Under(section, "LeftWaveFinishPoint", Z::Vector3(-3.0f, 0.0f, 40.0f));
    Ref<Z::Transform> hidden = Under(anchorA->get_transform(), "WaveFinishRight", Z::Vector3(3.0f, 0.0f, 42.0f));
    hidden->get_gameObject()->SetActive(false);
    Under(anchorB->get_transform(), "WaveFinishOther", Z::Vector3(0.0f, 0.0f, 0.0f));
    Ref<LevelProp> prop = Spawn(m_Props, Z::Vector3(0.0f, 0.0f, 3.0f));
    Ref<Z::Transform> decorations = DuetDeerObject(WaveRideActor::kDecorationsName)->get_transform();
    Under(decorations, "Flag", Z::Vector3(1.0f, 0.75f, 0.0f));

    // A second actor, because the fixture's own one ran its Init before these objects existed.
    Ref<WaveRideActor> a = DuetDeerObject("SceneActor")->AddComponent<WaveRideActor>();
    a->Init(m_Runner);
    // Both zones, inactive ones too, in hierarchy order; none from the
    // second anchor.
    ASSERT_NE(a->m_hZones, nullptr);
    ASSERT_EQ(a->m_hZones->get_Length(), 2);
    EXPECT_EQ((*a->m_hZones)[0], zoneA);
    EXPECT_EQ((*a->m_hZones)[1], zoneB);
    a->PlaceReliefZone();
    EXPECT_EQ(a->m_iActiveZone, 1) << "the first active zone";
    // The centre is the position of the second zone, because the first in the list is inactive.
    EXPECT_EQ(a->m_vZoneCentre, zoneB->get_position());
    ASSERT_EQ(a->m_hFinishPoints->get_Length(), 2);
    EXPECT_EQ((*a->m_hFinishPoints)[0], Z::Vector3(-3.0f, 0.0f, 50.0f));
    EXPECT_EQ((*a->m_hFinishPoints)[1], Z::Vector3(3.0f, 0.0f, 52.0f));
    ASSERT_EQ(a->m_hFloatingProps->get_Count(), 1);
    EXPECT_EQ(a->m_hFloatingProps->get_Item(0)->m_hProp, prop);
    ASSERT_EQ(a->m_hFloatingDecorations->get_Count(), 1);
    EXPECT_EQ(a->m_hFloatingDecorations->get_Item(0)->m_vRestPosition, Z::Vector3(1.0f, 0.75f, 0.0f));
    // The block is there even though nothing in this scene has a water renderer.
    EXPECT_NE(a->m_hWaterBlock, nullptr);
}

// With nothing to find, Init has to leave empty arrays and lists and not null ones, so later steps
// can go over them without a check.
TEST_F(WaveScene, InitWithoutAnchorsOrNamedObjectsLeavesTheListsEmpty)
{
    // Renames the parent made by the fixture, so that the search by name finds no floating props.
    m_Props->get_gameObject()->set_name(rt::NewString("SomethingElse"));
    Ref<WaveRideActor> a = DuetDeerObject("SceneActor")->AddComponent<WaveRideActor>();
    a->Init(m_Runner);
    EXPECT_EQ(a->m_hZones->get_Length(), 0);
    EXPECT_EQ(a->m_hFinishPoints->get_Length(), 0);
    EXPECT_EQ(a->m_hFloatingProps->get_Count(), 0);
    EXPECT_EQ(a->m_hFloatingDecorations->get_Count(), 0);
    a->PlaceReliefZone();
    // Without a zone the centre is moved to kNoZone on x and z, so the actor still has a defined
    // place to work with.
    EXPECT_EQ(a->m_vZoneCentre, Z::Vector3(WaveRideActor::kNoZone, 0.0f, WaveRideActor::kNoZone));
}
}  // namespace duetdeertest

// Stands outside the namespace and therefore uses the full names. It registers the classes
// declared with ZERUZ_CLASS above, so that the runtime knows them when the tests create them.
ZERUZ_REGISTER(duetdeertest::DuetDeerSession)
ZERUZ_REGISTER(duetdeertest::DuetDeerLevel)

// The deer's first four settings sit under its heading with their labels.
TEST(DeerRideTexts, TheFirstFourSettingsSitUnderTheDeerHeading)
{
    // Each row pairs a field's name with the label it should show. The names are plain text, so
    // renaming a field in the actor is not caught by the compiler but by the null check below.
    const std::pair<const char*, const char*> rows[] = {
        {"m_iAttachFrame", "Attach frame"}, {"m_iDetachFrame", "Detach frame"}, {"m_hParent", "Parent"}, {"m_hAnimator", "Animator"}};
    rt::RuntimeClass* k = rt::ClassOf<Game::DeerRideActor>();
    for (const auto& [field, label] : rows)
    {
        rt::RuntimeField* f = RuntimeClassGetFieldFromName(k, field);
        ASSERT_NE(f, nullptr) << field;
        const char* header = ZeruzEngine::GetFieldAttributeText(f, rt::ClassOf<ZeruzEngine::HeaderAttribute>());
        // The heading belongs to the first field alone. A missing text comes back as null and is
        // turned into "(none)", so one comparison covers both cases and a failure prints something
        // readable.
        EXPECT_STREQ(header != nullptr ? header : "(none)", std::string(field) == "m_iAttachFrame" ? "Deer" : "(none)") << field;
        const char* text = ZeruzEngine::GetFieldAttributeText(f, rt::ClassOf<Game::InspectorLabelAttribute>());
        EXPECT_STREQ(text != nullptr ? text : "(none)", label) << field;
    }
}

// The board levels' mount controllers over a session whose player 0 is the
// level's own character and whose default player (made here, with root,
// pivot and body nodes and a model carrying the full-body IK component)
// takes its place; a board with a real animator and controller, partners
// 13 and 17, a runner whose level time the tests set and a game camera.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"

#include "game/actors/MountControllers.h"
#include "game/camera/CameraInput.h"
#include "game/camera/GameCamera.h"
#include "game/camera/RenderFxSettings.h"
#include "game/character/CharacterFx.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/CameraPath.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/GameTunables.h"
#include "game/services/Services.h"
#include "platform/ikkit/IKKit.h"
#include "game/actors/TrackRider.h"
#include "game/levelobjects/ClipTimeline.h"
#include "game/levelobjects/LevelProp.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/levelobjects/PropReactions.h"
#include "game/levelobjects/SpawnedEffect.h"
#include "game/services/DataRegistry.h"
#include "game/scene/Curves.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/MaterialPropertyBlock.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "tests/game/actors/ActorSessionFixture.h"
#include "tests/game/actors/ActorTestControllers.h"

namespace glyphtest
{
// Runs the pair, solo, swing, anchor, sword and dragon mount controllers frame by frame without a
// running level. The fixture builds a session, its characters and a board. A test then makes a
// controller, calls Init, starts it at a frame with SeekTo and calls the Tick, command and cue
// methods itself with times made from frame numbers. Results are read from transforms, the IK
// solver, animator states, property blocks and the score events the session records. Authored
// fields are filled before Init, and services replaced by a test are put back at its end.
Object* NewNativeMaterial();
}

namespace mounttest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Stands in for the game flow and writes score events down so that tests can count them. The empty
// RegisterLevelRunner means that no runner is linked to the session by registering: the camera
// test sets m_hRunner itself and clears it again.
struct MountSession : GameFlowController
{
    struct Event
    {
        int32_t kind, value;
        float x, y;
    };
    std::vector<Event> m_Events;
    void RegisterLevelRunner(Ref<LevelRunner>) override {}
    // The last float is dropped, so tests can check an event's kind, value and place but not that
    // argument.
    void RaiseScoreEventAt(int32_t kind, int32_t value, float x, float y, float) override { m_Events.push_back({kind, value, x, y}); }
    ZERUZ_CLASS(MountSession, GameFlowController, "Game.dll", "MountControllerTests", "MountSession") {}
};

Ref<Z::GameObject> MountObject(const char* name)
{
    return rt::New<Z::GameObject>(rt::NewString(name));
}

// With false as the second argument SetParent keeps the local values, so a new node lands at its
// parent's origin. A null parent leaves the node at the top of the scene.
Ref<SceneNode> MountNode(const char* name, Ref<SceneNode> parent)
{
    Ref<SceneNode> n = rt::New<SceneNode>();
    n->m_hGameObject = MountObject(name);
    n->m_hTransform = n->m_hGameObject->get_transform();
    if (parent)
        n->m_hTransform->SetParent(parent->m_hTransform, false);
    return n;
}

// Root at (x, 0, 0), the body one unit up, a model under the body.
void MountDress(Ref<Character> c, float x)
{
    // The nodes form the chain root, pivot, body, model. Moving the root therefore moves
    // everything, and for x = 5 the body and the model stand at (5, 1, 0).
    c->m_hRootNode = MountNode("Root", nullptr);
    c->m_hRootNode->m_hTransform->set_position(Z::Vector3(x, 0.0f, 0.0f));
    c->m_hPivotNode = MountNode("Pivot", c->m_hRootNode);
    c->m_hBodyNode = MountNode("Body", c->m_hPivotNode);
    c->m_hBodyNode->m_hTransform->set_localPosition(Z::Vector3(0.0f, 1.0f, 0.0f));
    Ref<CharacterModel> model = MountObject("Model")->AddComponent<CharacterModel>();
    model->get_transform()->SetParent(c->m_hBodyNode->m_hTransform, false);
    c->SetModel(model);
}

// The animation module's scripting classes are not loaded in this world,
// so the native component gets its wrapper by hand.
Ref<Z::Animator> MountAnimatorOn(Ref<Z::GameObject> go, AnimatorController* controller)
{
    std::string error;
    ::Object* native = AddComponentByName(*static_cast<::GameObject*>(go->m_CachedPtr), "Animator", &error);
    EXPECT_NE(native, nullptr) << error;
    Ref<Z::Animator> wrapper = rt::New<Z::Animator>();
    // From here on calls on the wrapper reach this native animator. The wrapper has to be linked
    // before Update is called through it below.
    SetCachedPtrOnScriptingWrapper(static_cast<System::Object*>(wrapper.Get()), native);
    // The animator is disabled so that its time moves only when a test calls Update, which makes
    // each state read afterwards exact.
    static_cast<Animator*>(native)->SetEnabled(false);
    static_cast<Animator*>(native)->SetRuntimeAnimatorController(controller);
    // A step of zero length makes the animator enter its first state without advancing it, so a
    // state can be read straight away.
    wrapper->Update(0.0f);
    return wrapper;
}

// Gives the same hash that an animator's state info reports as its short name, so the two can be
// compared directly.
int32_t MountHash(const char* name)
{
    return Z::Animator::StringToHash(rt::NewString(name));
}

// A factory without sound channels for the length of a test: sounds are
// told by the controllers' clocks; the scene utilities are its own.
struct MountFactoryScope
{
    // Saved by the member's initializer, which runs before the constructor body replaces the
    // service.
    Ref<ObjectFactory> previous = Services::m_hObjectFactory;
    MountFactoryScope()
    {
        Services::m_hObjectFactory = static_cast<ObjectFactory*>(rt::NewObject(rt::ClassOf<ObjectFactory>()));
        Services::m_hObjectFactory->SetSceneUtil(rt::New<SceneUtil>());
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
    ~MountFactoryScope() { Services::m_hObjectFactory = previous; }
};

// Player 0 starts as m_Level, while m_Default waits in the session until a controller puts it in
// slot 0. Both are Characters, so tests tell them apart by pointer. The board's animator and the
// model's IK component are made here by hand and shared by the tests.
class MountControllers : public actortest::ActorSessionFixture<MountSession>
{
protected:
    void SetUp() override
    {
        ActorSessionFixture::SetUp();
        m_Level = rt::New<Character>();
        MountDress(m_Level, 0.0f);
        AddCharacter(0, m_Level);
        m_Default = rt::New<Player>();
        m_Default->m_bDefaultModel = true;
        MountDress(Ref<Character>(m_Default), 0.0f);
        m_Default->m_iIndex = 0;
        // The component has to be on the model's object and also handed to the model. Solver()
        // reads the same component, so checks on it see what the controllers wrote.
        m_IK = m_Default->GetModel()->get_gameObject()->AddComponent<IKKit::BipedComponent>();
        m_Default->GetModel()->SetIKComponent(m_IK);
        m_Session->m_hDefaultPlayer = m_Default;
        // The partners' roots stand at x = 5 and player 0's at x = 0, so a board that follows the
        // wrong body shows in its position.
        for (int32_t slot : {MountControllerPair::kPartner, MountControllerAnchor::kPartner, MountControllerSwing::kPartner})
        {
            Ref<Character> partner = rt::New<Character>();
            MountDress(partner, 5.0f);
            AddCharacter(slot, partner);
        }
        m_LeftFoot = MountObject("Left Foot")->get_transform();
        m_RightFoot = MountObject("Right Foot")->get_transform();
        // Ride comes first and is the state a fresh animator enters. The closing state is included
        // so that the same controller can also drive a character's model in the solo replay tests.
        m_Controller = actortest::CompileTestController({{"Base", {"Ride", "Ollie", "Carve", MountControllerSolo::kClosingStateName}, 1.0f}});
        m_Board = MountObject("Board");
        m_BoardAnimator = MountAnimatorOn(m_Board, m_Controller);
    }
    void TearDown() override
    {
        // Swapping with an empty vector gives the recorded events' memory back now, which clear()
        // would not do.
        std::vector<MountSession::Event>().swap(m_Session->m_Events);
        m_Level = nullptr;
        m_Default = nullptr;
        m_IK = nullptr;
        m_Board = nullptr;
        m_BoardAnimator = nullptr;
        m_LeftFoot = m_RightFoot = nullptr;
        ActorSessionFixture::TearDown();
        // A controller goes once the animators running it are gone.
        GetDirectorManager().ProcessCommands();
        DestroySingleObject(m_Controller);
    }
    // The mount and the foot targets go in before Init, the animator after it so that it replaces
    // whatever Init stored there. Tests that need further authored fields in place before Init
    // build their component by hand instead.
    template <typename T>
    Ref<T> Mount()
    {
        Ref<T> a = MountObject("Main Actor")->AddComponent<T>();
        a->m_hMount = m_Board->get_transform();
        a->m_hLeftFootTarget = m_LeftFoot;
        a->m_hRightFootTarget = m_RightFoot;
        a->Init(m_Runner);
        // This world has no scripting class for the animator, so the board's
        // wrapper is the one made by hand.
        a->m_hMountAnimator = m_BoardAnimator;
        return a;
    }
    Ref<IKKit::BipedSolver> Solver() { return m_IK->GetSolver(); }
    // A state change takes effect on the animator's next step, so a zero-length update comes
    // before the read. It adds no time to the state.
    int32_t BoardState()
    {
        m_BoardAnimator->Update(0.0f);
        return m_BoardAnimator->GetCurrentAnimatorStateInfo(0).get_shortNameHash();
    }

    Ref<Character> m_Level;
    Ref<Player> m_Default;
    Ref<IKKit::BipedComponent> m_IK;
    Ref<Z::GameObject> m_Board;
    Ref<Z::Animator> m_BoardAnimator;
    Ref<Z::Transform> m_LeftFoot, m_RightFoot;
    AnimatorController* m_Controller = nullptr;
};

TEST_F(MountControllers, TheDefaultPlayerTakesOverOnceAndARestartReappliesItsRide)
{
    Ref<MountControllerPair> a = Mount<MountControllerPair>();
    // Two offsets on the level's own character that the default player does not have yet. They
    // must be carried over at the takeover, or the rider would jump to the middle of the track.
    m_Level->m_fLateralOffset = 1.5f;
    m_Level->m_fHeightOffset = 0.25f;
    SeekTo(a, 100);
    ASSERT_EQ(m_Session->GetPlayer().Get(), static_cast<Character*>(m_Default.Get()));
    EXPECT_EQ(a->m_hSavedPlayer.Get(), m_Level.Get());
    EXPECT_FLOAT_EQ(m_Default->GetLateralOffset(false), 1.5f) << "the lateral offset, at once";
    EXPECT_FLOAT_EQ(m_Default->m_fHeightOffset, 0.25f) << "the height offset, at once";

    // A checkpoint restart: stopped without restoring, started again while
    // the default player already is player 0.
    for (int32_t run = 0; run < 2; ++run)
    {
        EXPECT_EQ(m_Default->m_eRideMode, 3) << run;
        EXPECT_EQ(m_Default->m_iSoundSet, 3) << run;
        EXPECT_EQ(Solver()->GetEffector(IKKit::kLeftFoot)->target, m_LeftFoot) << run;
        EXPECT_EQ(Solver()->GetEffector(IKKit::kRightFoot)->target, m_RightFoot) << run;
        // Only the feet are pinned to the board; both weights of the hands stay 0 and leave them
        // to the animation.
        for (int32_t hand : {IKKit::kLeftHand, IKKit::kRightHand})
        {
            EXPECT_EQ(Solver()->GetEffector(hand)->positionWeight, 0.0f) << run;
            EXPECT_EQ(Solver()->GetEffector(hand)->rotationWeight, 0.0f) << run;
        }
        // What the start applied is wiped here, so the second pass of the loop can succeed only if
        // the new start applies it all again.
        m_Default->m_eRideMode = 0;
        m_Default->m_iSoundSet = 0;
        Solver()->GetEffector(IKKit::kLeftFoot)->target = nullptr;
        a->OnLevelReset(false);
        EXPECT_EQ(m_Session->GetPlayer().Get(), static_cast<Character*>(m_Default.Get())) << "an unrestored stop keeps the default player";
        // Player 0 is already the default player at this start. Saving player 0 again would
        // overwrite the level's character, and a later restore would have nobody to hand back to.
        SeekTo(a, 50);
        EXPECT_EQ(a->m_hSavedPlayer.Get(), m_Level.Get()) << "the first saved character stays";
    }
}

TEST_F(MountControllers, AStopHandsPlayerZeroBackOnlyWhenRestoringWhileTheDefaultPlayerRides)
{
    Ref<MountControllerPair> a = Mount<MountControllerPair>();
    SeekTo(a, 0);
    Ref<Z::Transform> pivot = m_Default->m_hPivotNode->m_hTransform;
    // The scale of 2 and the height of 3 are markers on the pivot: they stay as long as a stop
    // does nothing, and the restoring stop sets them to 1 and 0.
    pivot->set_localScale(Z::Vector3(2.0f, 2.0f, 2.0f));
    pivot->set_localPosition(Z::Vector3(0.0f, 3.0f, 0.0f));

    a->OnLevelReset(false);
    EXPECT_EQ(m_Session->GetPlayer().Get(), static_cast<Character*>(m_Default.Get()));
    EXPECT_FLOAT_EQ(pivot->get_localScale().x, 2.0f) << "unrestored: nothing";

    // Restored while someone else is player 0: nothing either.
    Ref<Character> other = rt::New<Character>();
    MountDress(other, 9.0f);
    // The restore has to look at who is player 0 now. Without that check it would push out a
    // character that someone else put there.
    m_Session->SetPlayerRaw(other);
    a->OnLevelReset(true);
    EXPECT_EQ(m_Session->GetPlayer().Get(), other.Get());
    EXPECT_FLOAT_EQ(pivot->get_localScale().x, 2.0f);

    m_Session->SetPlayerRaw(m_Default);
    a->OnLevelReset(true);
    EXPECT_EQ(m_Session->GetPlayer().Get(), m_Level.Get()) << "the saved character is player 0 again";
    EXPECT_FLOAT_EQ(pivot->get_localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(pivot->get_localPosition().y, 0.0f);
}

TEST_F(MountControllers, TheBoardMirrorsOnlyChannelsZeroSixAndSevenAndTheFeetFollowEvents)
{
    Ref<MountControllerPair> a = Mount<MountControllerPair>();
    SeekTo(a, 0);
    const int32_t ride = MountHash("Ride"), ollie = MountHash("Ollie"), carve = MountHash("Carve");
    ASSERT_EQ(BoardState(), ride);
    // One state goes through every channel that must be ignored. Because the board is in Ride, a
    // single mirrored call would move it to Ollie and fail the check.
    for (int32_t channel : {1, 2, 3, 4, 5, 8, 12})
    {
        a->OnCharacterAnimation(channel, ollie, 0, 0.0f);
        EXPECT_EQ(BoardState(), ride) << "channel " << channel;
    }
    const struct
    {
        int32_t channel;
        int32_t state;
    } mirrored[] = {{0, ollie}, {6, carve}, {7, ride}};
    // Each state differs from the one before it (Ride, Ollie, Carve, Ride), so no check can pass
    // on what an earlier step left behind.
    for (const auto& m : mirrored)
    {
        a->OnCharacterAnimation(m.channel, m.state, 0, 0.0f);
        EXPECT_EQ(BoardState(), m.state) << "channel " << m.channel;
    }
    // A cross-fade lands on its state once its time has run.
    a->OnCharacterAnimation(0, carve, 1, 0.2f);
    // The zero step starts the fade and the 0.3 s step runs past its 0.2 s, after which the
    // current state is the target.
    m_BoardAnimator->Update(0.0f);
    m_BoardAnimator->Update(0.3f);
    EXPECT_EQ(m_BoardAnimator->GetCurrentAnimatorStateInfo(0).get_shortNameHash(), carve);

    // A command only changes the controller's own switch. TickEarly carries it to the solver,
    // which is why a tick follows each command before the weight is read.
    a->TickEarly(0.0f, 0.0f);
    EXPECT_EQ(Solver()->IKPositionWeight, 0.0f) << "feet IK starts off";
    a->OnScriptCommand(nullptr, 10, 0.0f);
    a->TickEarly(0.0f, 0.0f);
    EXPECT_EQ(Solver()->IKPositionWeight, 1.0f);
    a->OnScriptCommand(nullptr, 12, 0.0f);
    a->TickEarly(0.0f, 0.0f);
    EXPECT_EQ(Solver()->IKPositionWeight, 1.0f) << "another code is ignored";
    a->OnScriptCommand(nullptr, 11, 0.0f);
    a->TickEarly(0.0f, 0.0f);
    EXPECT_EQ(Solver()->IKPositionWeight, 0.0f);

    // The boards ride the bodies of player 0 and partner 13.
    Ref<Z::Transform> partnerBoard = MountObject("Partner Board")->get_transform();
    // The partner's board gets its own transform, and the default player is moved to (3, 0, 2)
    // after the start. That way the tick has to read live body positions and cannot pass with the
    // ones from SeekTo.
    a->m_hPartnerMount = partnerBoard;
    m_Default->m_hRootNode->m_hTransform->set_position(Z::Vector3(3.0f, 0.0f, 2.0f));
    a->TickAfterPlayers(0.0f, 0.0f);
    const Z::Vector3 body = m_Default->GetBodyTransform()->get_position(), board = m_Board->get_transform()->get_position();
    EXPECT_FLOAT_EQ(board.x, 3.0f);
    EXPECT_FLOAT_EQ(board.y, body.y);
    EXPECT_FLOAT_EQ(board.z, 2.0f);
    EXPECT_FLOAT_EQ(partnerBoard->get_position().x, 5.0f);
}

TEST_F(MountControllers, TheSoloCueIsPostedOncePerStartAndNeverAfterALaterStart)
{
    Ref<MountControllerSolo> a = Mount<MountControllerSolo>();
    // Counts only events that have both the cue's kind and the value -1, so any other score event
    // does not disturb the result.
    auto cues = [&]() {
        int n = 0;
        for (const MountSession::Event& e : m_Session->m_Events)
            n += e.kind == MountControllerSolo::kCueScoreEvent && e.value == -1 ? 1 : 0;
        return n;
    };
    SeekTo(a, 2600);
    // The run passes the cue and goes on well beyond it, so a cue posted again on each later frame
    // would raise the count.
    for (int32_t f = 2600; f <= 2640; ++f)
        a->TickAfterPlayers(FrameTime::kFrameLength, FrameTime::ToSeconds(f));
    EXPECT_EQ(cues(), 1);
    // A restart before the cue frame posts it again, once.
    SeekTo(a, 2000);
    for (int32_t f = 2610; f <= 2630; ++f)
        a->TickAfterPlayers(FrameTime::kFrameLength, FrameTime::ToSeconds(f));
    EXPECT_EQ(cues(), 2);
    // A start at or after the cue frame never posts it.
    SeekTo(a, 2620);
    for (int32_t f = 2620; f <= 2700; ++f)
        a->TickAfterPlayers(FrameTime::kFrameLength, FrameTime::ToSeconds(f));
    EXPECT_EQ(cues(), 2);
}

TEST_F(MountControllers, PumpingShortensToSixHundredthsCountsOffScreenSilentlyAndRepeatsTheTenthSound)
{
    Ref<Z::GameObject> view = MountObject(GameCamera::kCameraObjectName);
    Ref<Z::Camera> camera = view->AddComponent<Z::Camera>();
    camera->set_pixelRect(Z::Rect(0.0f, 0.0f, 1334.0f, 750.0f));
    camera->set_farClipPlane(100.0f);
    // The camera stands at z = 10 and looks along +Z, while the board is near z = 0 and so behind
    // it. That makes the board off screen without moving it.
    view->get_transform()->set_position(Z::Vector3(0.0f, 1.0f, 10.0f));
    m_Runner->m_hCamera = rt::New<GameCamera>(m_Runner, view);
    Ref<MountControllerSolo> a = Mount<MountControllerSolo>();
    // Each slot gets its own number, so the value PumpSound returns tells which slot it came from.
    for (int32_t i = 0; i < MountControllerSolo::kPumpSoundCount; ++i)
        (*a->m_hPumpSounds)[i] = 100 + i;
    SeekTo(a, 1160);
    EXPECT_FLOAT_EQ(a->m_fPumpInterval, 0.12f);

    // Full steering: 0.01 s steps take the interval down by 0.01 each,
    // to 0.06 after 0.06 s and no further.
    m_Default->m_vStick = Z::Vector2(1.0f, 0.0f);
    const float step = 0.01f;
    for (int32_t i = 1; i <= 12; ++i)
    {
        a->Pump(step);
        // The sixth step reaches 0.12 - 0.06 = 0.06, and the other six would go lower without the
        // limit.
        const float want = std::fmax(0.12f - step * static_cast<float>(i), 0.06f);
        EXPECT_NEAR(a->m_fPumpInterval, want, 1e-5f) << "after " << i << " steps";
        EXPECT_GE(a->m_fPumpInterval, 0.06f);
    }
    // The board is behind the camera: the counts are kept, silently.
    EXPECT_LT(camera->WorldToViewportPoint(m_Board->get_transform()->get_position()).z, 0.0f);
    const int32_t counted = a->m_iPumpCount;
    EXPECT_GE(counted, 1);
    // Twenty steps of 0.01 s are 0.2 s, over three times the interval of 0.06 s, so the count must
    // rise.
    for (int32_t i = 0; i < 20; ++i)
        a->Pump(step);
    EXPECT_GT(a->m_iPumpCount, counted);
    EXPECT_TRUE(m_Session->m_Events.empty()) << "no score event for a board off screen";
    // Steering gently lengthens the interval back to 0.12 and no further.
    m_Default->m_vStick = Z::Vector2(0.25f, 0.0f);
    // Ten steps could add 0.1 s, but only 0.06 s is needed to come back to 0.12, so the upper
    // limit is tested as well.
    for (int32_t i = 0; i < 10; ++i)
        a->Pump(step);
    EXPECT_NEAR(a->m_fPumpInterval, 0.12f, 1e-5f);

    // Counts 1 to 10 play their own sounds, the eleventh and later the tenth.
    for (int32_t count = 1; count <= 13; ++count)
        EXPECT_EQ(a->PumpSound(count), 100 + std::min(count, 10) - 1) << count;
}

TEST_F(MountControllers, ThePartnersPartMorphsThroughItsMeshesAndRampEitherWay)
{
    MountFactoryScope scope;
    Ref<Character> partner = m_Session->GetPlayerByIndex(MountControllerSwing::kPartner);
    Ref<Z::GameObject> part = MountObject("Partner Part");
    part->get_transform()->SetParent(partner->GetModel()->get_transform(), false);
    Ref<Z::MeshFilter> filter = part->AddComponent<Z::MeshFilter>();
    Ref<Z::MeshRenderer> renderer = part->AddComponent<Z::MeshRenderer>();
    // The renderer and the mesh filter are on the same object. The model has to know the renderer
    // before Init, which finds the filter through it.
    partner->GetModel()->m_hPartRenderer = renderer;
    Ref<MountControllerSwing> a = MountObject("Main Actor")->AddComponent<MountControllerSwing>();
    a->m_hMount = m_Board->get_transform();
    a->m_hMorphMeshes = rt::NewArray<Ref<Z::Mesh>>(3);
    for (int32_t i = 0; i < 3; ++i)
        (*a->m_hMorphMeshes)[i] = rt::New<Z::Mesh>();
    a->Init(m_Runner);
    a->m_hMountAnimator = m_BoardAnimator;
    ASSERT_EQ(a->m_hMorphFilter.Get(), filter.Get());
    // Red to blue over the morph.
    a->m_hMorphColours = rt::New<CurveRGBA>();
    Ref<rt::Array<Z::Color>> colours = rt::NewArray<Z::Color>(2);
    colours->data()[0] = Z::Color(1, 0, 0, 1);
    colours->data()[1] = Z::Color(0, 0, 1, 1);
    a->m_hMorphColours->SetFromColors(colours, 1.0f);
    SeekTo(a, 0);
    EXPECT_EQ(filter->get_sharedMesh().Get(), (*a->m_hMorphMeshes)[2].Get()) << "a start shows the last mesh";
    // Reads the tint the renderer would draw with. A block in which the colour was never set, or
    // was cleared, gives (0, 0, 0, 0).
    auto tint = [&] {
        Ref<Z::MaterialPropertyBlock> b = rt::New<Z::MaterialPropertyBlock>();
        renderer->GetPropertyBlock(b);
        return b->GetColor(ShaderPropertyIds::Get(5));
    };

    // Forward over 0.3 s in steps of 0.08 s: meshes 0, 1, 2, then it ends
    // on the last with the tint cleared.
    part->SetActive(false);
    a->OnScriptCommand(nullptr, 1010, 0.0f);
    EXPECT_TRUE(part->get_activeSelf());
    EXPECT_EQ(filter->get_sharedMesh().Get(), (*a->m_hMorphMeshes)[0].Get());
    // Three meshes share 0.3 s, 0.1 s each: after 0.08 s mesh 0 shows, after 0.16 s mesh 1 and
    // after 0.24 s mesh 2. At 0.32 s the morph is over and mesh 2 stays.
    const int32_t forward[] = {0, 1, 2, 2};
    for (int32_t step = 0; step < 4; ++step)
    {
        a->Tick(0.08f, 0.0f);
        EXPECT_EQ(filter->get_sharedMesh().Get(), (*a->m_hMorphMeshes)[forward[step]].Get()) << step;
    }
    EXPECT_FALSE(a->m_bMorphActive);
    EXPECT_EQ(tint(), Z::Color(0, 0, 0, 0));
    // Backward from the end: meshes 2, 1, 0, then the part is switched off.
    a->OnScriptCommand(nullptr, 1011, 0.0f);
    // Backward the time left counts down: 0.22 s is mesh 2, 0.14 s is mesh 1 and 0.06 s is mesh 0.
    // The fourth step goes below 0 and ends the morph.
    const int32_t backward[] = {2, 1, 0};
    for (int32_t step = 0; step < 3; ++step)
    {
        a->Tick(0.08f, 0.0f);
        EXPECT_EQ(filter->get_sharedMesh().Get(), (*a->m_hMorphMeshes)[backward[step]].Get()) << step;
        // The colour follows the time left too: after the first step blue is 0.22 / 0.3, about
        // 0.73, and it falls towards the red end.
        EXPECT_NEAR(tint().b, (0.3f - 0.08f * static_cast<float>(step + 1)) / 0.3f, 1e-4f) << step;
        EXPECT_TRUE(part->get_activeSelf());
    }
    a->Tick(0.08f, 0.0f);
    EXPECT_FALSE(a->m_bMorphActive);
    EXPECT_FALSE(part->get_activeSelf()) << "a backward morph ends hidden";
    // Stopping shows the last mesh on the part again.
    a->OnScriptCommand(nullptr, 1012, 0.0f);
    EXPECT_TRUE(part->get_activeSelf());
    EXPECT_EQ(filter->get_sharedMesh().Get(), (*a->m_hMorphMeshes)[2].Get());
}

TEST_F(MountControllers, TheSoloAnchorFlashesForItsFramesAndTheRampTintsTheSharedCopyOfThePartsMaterial)
{
    // Every call makes a new native material with its own wrapper, so materials can be told apart
    // by pointer.
    auto material = [] {
        return rt::FromObject<Z::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(glyphtest::NewNativeMaterial())));
    };
    Ref<MountControllerSolo> a = MountObject("Main Actor")->AddComponent<MountControllerSolo>();
    a->m_hMount = m_Board->get_transform();
    a->m_hLeftFootTarget = m_LeftFoot;
    a->m_hRightFootTarget = m_RightFoot;
    Ref<Z::Material> own = material(), flash = material(), part = material();
    a->m_hAnchorEffect = MountObject("Anchor Effect")->get_transform();
    Ref<Z::MeshRenderer> anchor = a->m_hAnchorEffect->get_gameObject()->AddComponent<Z::MeshRenderer>();
    anchor->set_sharedMaterial(own);
    a->m_hFlashMaterial = flash;
    a->m_hTintedPart = MountObject("Tinted Part")->get_transform();
    Ref<Z::MeshRenderer> tinted[3];
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<Z::GameObject> go = MountObject("Tinted Piece");
        go->get_transform()->SetParent(a->m_hTintedPart, false);
        tinted[i] = go->AddComponent<Z::MeshRenderer>();
        tinted[i]->set_sharedMaterial(part);
    }
    // Switched off before Init, because Init is where the pieces get the tinted copy.
    tinted[2]->get_gameObject()->SetActive(false);
    a->m_iRampStartFrame = 1000;
    a->Init(m_Runner);
    a->m_hMountAnimator = m_BoardAnimator;
    ASSERT_NE(a->m_hTintMaterial, nullptr);
    // The tint is written into a copy, so other objects that use the part's material keep their
    // colour. The active pieces share that one copy, and one write per frame reaches them both.
    EXPECT_NE(a->m_hTintMaterial.Get(), part.Get()) << "a copy of the part's material";
    EXPECT_EQ(tinted[0]->get_sharedMaterial().Get(), a->m_hTintMaterial.Get());
    EXPECT_EQ(tinted[1]->get_sharedMaterial().Get(), a->m_hTintMaterial.Get());
    EXPECT_EQ(tinted[2]->get_sharedMaterial().Get(), part.Get()) << "an inactive piece keeps its own";

    // The ramp: red to blue over its 60 frames from frame 1000.
    a->m_hTintRamp = rt::New<CurveRGBA>();
    Ref<rt::Array<Z::Color>> colours = rt::NewArray<Z::Color>(2);
    colours->data()[0] = Z::Color(1, 0, 0, 1);
    colours->data()[1] = Z::Color(0, 0, 1, 1);
    a->m_hTintRamp->SetFromColors(colours, 1.0f);
    // The colour's place on the ramp is (frame - 1000) / 60, held between 0 and 1: 1030 gives 0.5,
    // 990 stays at the red end and 1200 at the blue end.
    const struct
    {
        int32_t frame;
        float blue;
    } ramp[] = {{990, 0.0f}, {1000, 0.0f}, {1030, 0.5f}, {1060, 1.0f}, {1200, 1.0f}};
    SeekTo(a, 900);
    for (const auto& r : ramp)
    {
        a->Tick(0.0f, FrameTime::ToSeconds(r.frame));
        EXPECT_NEAR(a->m_hTintMaterial->GetColor(rt::NewString("_Color")).b, r.blue, 1e-3f) << r.frame;
    }

    // The flash: frames 4790 to 4819 show the flash material, fading out.
    const struct
    {
        int32_t frame;
        bool flash;
        float fade;
    } frames[] = {{4789, false, 0.0f}, {4790, true, 1.0f}, {4805, true, 0.5f}, {4819, true, 1.0f / 30.0f}, {4820, false, 0.0f}};
    for (const auto& f : frames)
    {
        a->TickAfterPlayers(0.0f, FrameTime::ToSeconds(f.frame));
        EXPECT_EQ(anchor->get_sharedMaterial().Get(), (f.flash ? flash : own).Get()) << f.frame;
        if (f.flash)
        {
            // The fade is drawn only after ApplyVisuals, so it is called before the renderer's
            // block is read.
            a->ApplyVisuals();
            Ref<Z::MaterialPropertyBlock> b = rt::New<Z::MaterialPropertyBlock>();
            anchor->GetPropertyBlock(b);
            EXPECT_NEAR(b->GetFloat(ShaderPropertyIds::Get(1)), f.fade, 1e-4f) << f.frame;
        }
    }
    // A restart inside the flash gives the anchor its own material back first.
    a->TickAfterPlayers(0.0f, FrameTime::ToSeconds(4800));
    ASSERT_EQ(anchor->get_sharedMaterial().Get(), flash.Get());
    a->OnLevelReset(false);
    SeekTo(a, 4000);
    EXPECT_EQ(anchor->get_sharedMaterial().Get(), own.Get());
    EXPECT_FALSE(a->m_bFlashActive);
}

// The closing clip is 2 s long in the runner's table of character 0's
// model states; the saved character's model runs the board's controller.
TEST_F(MountControllers, TheSoloReplayStartsOnceWhereItsClipWouldBeAndPlayerZeroIsHandedBackFromItsFrame)
{
    const int32_t closing = MountHash(MountControllerSolo::kClosingStateName), ride = MountHash("Ride");
    // The runner's table says how long the closing state lasts, here 2 s. The controller needs
    // this length to find how far into the clip a late start falls.
    m_Runner->m_hSlotStatesA = rt::NewArray<Ref<SlotStateTable>>(LevelRunner::kPlayerSlots);
    m_Runner->m_hSlotStatesA->data()[0] = rt::New<SlotStateTable>();
    m_Runner->m_hSlotStatesA->data()[0]->Add(closing, false, 2.0f);
    // The replay plays on the saved character's model, not on the board, so that model gets an
    // animator of its own.
    Ref<Z::Animator> model = MountAnimatorOn(m_Level->GetModel()->get_gameObject(), m_Controller);
    m_Level->GetModel()->SetAnimator(model);
    auto state = [&model]() {
        model->Update(0.0f);
        return model->GetCurrentAnimatorStateInfo(0);
    };
    // Blocks to read the riders' tints from.
    for (Ref<Character> c : {m_Level, Ref<Character>(m_Default)})
    {
        // The model has no tint blocks in this world, and GetTint needs one to read from. The tint
        // set here differs from both colours expected later.
        c->m_hModelBlocks->Add(rt::New<RendererPropertyBlock>());
        c->SetTint(Z::Color(0.2f, 0.3f, 0.4f, 1.0f));
    }
    Ref<MountControllerSolo> a = Mount<MountControllerSolo>();
    SeekTo(a, 100);
    ASSERT_FALSE(m_Level->IsActive());
    // One frame before the replay frame of 8220.
    a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(8219));
    EXPECT_FALSE(a->m_bReplayStarted);
    EXPECT_EQ(state().get_shortNameHash(), ride);
    EXPECT_EQ(m_Level->GetTint(), Z::Color(0.0f, 0.0f, 0.0f, 0.0f)) << "a switched-off rider loses its tint";
    // First reached a second late: the clip starts halfway; the hidden
    // character takes the level's colour.
    a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(8280));
    EXPECT_TRUE(a->m_bReplayStarted);
    EXPECT_EQ(state().get_shortNameHash(), closing);
    EXPECT_NEAR(state().get_normalizedTime(), 0.5f, 0.01f);
    EXPECT_EQ(m_Level->GetTint(), m_Runner->GetLevelColor(0));
    // Once a start.
    model->Play(ride, 0, 0.0f);
    a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(8281));
    EXPECT_EQ(state().get_shortNameHash(), ride);

    // The hand-back waits for its frame and for the default player to show.
    m_Default->m_bActive = true;
    a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(9019));
    EXPECT_EQ(m_Session->GetPlayer().Get(), static_cast<Character*>(m_Default.Get()));
    // The frame has come but the default player is not showing, so the hand-back must wait. It is
    // not lost: the same frame, ticked again below with the player active, carries it out.
    m_Default->m_bActive = false;
    a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(9020));
    EXPECT_EQ(m_Session->GetPlayer().Get(), static_cast<Character*>(m_Default.Get())) << "the default player is not showing";
    EXPECT_FALSE(m_Level->IsActive());
    m_Default->m_bActive = true;
    // Moved away from 0 so that the reset of the replaced player's pivot can be seen after the
    // hand-back.
    m_Default->m_hPivotNode->m_hTransform->set_localPosition(Z::Vector3(0.0f, 0.5f, 0.0f));
    m_Level->m_hPivotNode->m_hTransform->set_localPosition(Z::Vector3(0.0f, 0.5f, 0.0f));
    a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(9020));
    EXPECT_EQ(m_Session->GetPlayer().Get(), m_Level.Get());
    EXPECT_TRUE(m_Level->IsActive()) << "the saved character shows again";
    EXPECT_FALSE(m_Default->IsActive()) << "the replaced default player is switched off";
    EXPECT_EQ(m_Default->m_hPivotNode->m_hTransform->get_localPosition(), Z::Vector3(0.0f, 0.0f, 0.0f)) << "its pivot reset";
    EXPECT_EQ(m_Default->GetTint(), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
}

// Past the clip's end, or without the state in the table, the replay is
// not played but counts as started; a restart starts it again.
TEST_F(MountControllers, ASoloReplayPastItsClipOrMissingFromTheTableIsNotPlayedAndARestartClearsIt)
{
    const int32_t closing = MountHash(MountControllerSolo::kClosingStateName), ride = MountHash("Ride");
    Ref<Z::Animator> model = MountAnimatorOn(m_Level->GetModel()->get_gameObject(), m_Controller);
    m_Level->GetModel()->SetAnimator(model);
    auto current = [&model]() {
        model->Update(0.0f);
        return model->GetCurrentAnimatorStateInfo(0).get_shortNameHash();
    };
    Ref<MountControllerSolo> a = Mount<MountControllerSolo>();
    SeekTo(a, 100);
    a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(8230));
    // The flag is set although nothing was played, so the controller does not look for the clip
    // again on each later frame.
    EXPECT_TRUE(a->m_bReplayStarted);
    EXPECT_EQ(current(), ride) << "no table: no replay";

    m_Runner->m_hSlotStatesA = rt::NewArray<Ref<SlotStateTable>>(LevelRunner::kPlayerSlots);
    m_Runner->m_hSlotStatesA->data()[0] = rt::New<SlotStateTable>();
    m_Runner->m_hSlotStatesA->data()[0]->Add(closing, false, 2.0f);
    a->OnLevelReset(false);
    // 121 frames are a little over 2.01 s, just longer than the clip.
    SeekTo(a, 8220 + 121);
    // The start only clears the flag, even past the replay frame. The first tick after it decides
    // whether there is still something to play.
    EXPECT_FALSE(a->m_bReplayStarted);
    a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(8220 + 121));
    EXPECT_TRUE(a->m_bReplayStarted);
    EXPECT_EQ(current(), ride) << "more than one clip length after the replay frame";
    a->OnLevelReset(false);
    // 119 frames are about 1.98 s, so the clip has a last bit left and is played from there.
    SeekTo(a, 8220 + 119);
    a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(8220 + 119));
    EXPECT_EQ(current(), closing) << "a restart inside the clip plays it";
}

// Player 0's model renderer takes the model's other material once at frame
// 3865, and its first renderer entry's block fades in over 30 frames.
TEST_F(MountControllers, TheSoloModelSwapsItsMaterialOnceAndFadesTheFirstEntryIn)
{
    auto material = [] {
        return rt::FromObject<Z::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(glyphtest::NewNativeMaterial())));
    };
    Ref<CharacterModel> model = m_Default->GetModel();
    Ref<Z::Material> own = material(), other = material();
    model->m_hMainRenderer = model->get_gameObject()->AddComponent<Z::MeshRenderer>();
    model->m_hMainRenderer->set_sharedMaterial(own);
    model->m_hFinishMaterial = other;
    // The entry stands for the model's first renderer in the player's list and has a block of its
    // own. The fade goes into that block, while the material is changed on the renderer.
    Ref<PlayerRendererEntry> entry = rt::New<PlayerRendererEntry>();
    entry->m_hRenderer = model->m_hMainRenderer;
    entry->m_hMaterial = own;
    entry->m_hBlock = rt::New<RendererPropertyBlock>(model->m_hMainRenderer);
    m_Default->m_hRendererEntries->Add(entry);
    Ref<MountControllerSolo> a = Mount<MountControllerSolo>();
    // The fade is written to entry 0, so the test first makes sure that Mount and Init left this
    // entry in place.
    ASSERT_EQ(m_Default->m_hRendererEntries->get_Item(0).Get(), entry.Get());
    SeekTo(a, 100);
    // No fade gives -7, so finding it at frame 3864 shows that the block was not written before
    // the swap.
    const float marker = -7.0f;
    entry->m_hBlock->SetFloat(ShaderPropertyIds::Get(1), marker);
    // The fade is (frame - 3865) / 30, held at 1: 3880 gives 15 / 30 = 0.5, 3895 gives 1 and 4200
    // stays there.
    const struct
    {
        int32_t frame;
        bool swapped;
        float fade;
    } frames[] = {{3864, false, marker}, {3865, true, 0.0f}, {3880, true, 0.5f}, {3895, true, 1.0f}, {4200, true, 1.0f}};
    for (const auto& f : frames)
    {
        a->TickAfterPlayers(0.0f, FrameTime::ToSeconds(f.frame));
        EXPECT_EQ(a->m_bModelSwapped, f.swapped) << f.frame;
        EXPECT_EQ(model->m_hMainRenderer->get_sharedMaterial().Get(), (f.swapped ? other : own).Get()) << f.frame;
        EXPECT_NEAR(entry->m_hBlock->m_hBlock->GetFloat(ShaderPropertyIds::Get(1)), f.fade, 1e-4f) << f.frame;
    }
    // Once a start: a material put back stays; a restart swaps again.
    model->m_hMainRenderer->set_sharedMaterial(own);
    // Well past the swap frame the controller must not compare materials and swap again; its flag
    // alone says that the swap is done.
    a->TickAfterPlayers(0.0f, FrameTime::ToSeconds(4201));
    EXPECT_EQ(model->m_hMainRenderer->get_sharedMaterial().Get(), own.Get());
    a->OnLevelReset(false);
    // The start is already past frame 3865, yet the swap is still made on the next tick. The solo
    // cue differs here: a start past its frame drops it.
    SeekTo(a, 4000);
    EXPECT_FALSE(a->m_bModelSwapped);
    a->TickAfterPlayers(0.0f, FrameTime::ToSeconds(4001));
    EXPECT_EQ(model->m_hMainRenderer->get_sharedMaterial().Get(), other.Get());
}

TEST_F(MountControllers, OfTwoOverlappingSwingWindowsTheLaterWins)
{
    Ref<MountControllerSwing> a = MountObject("Main Actor")->AddComponent<MountControllerSwing>();
    a->m_hMount = m_Board->get_transform();
    a->m_hLeftFootTarget = m_LeftFoot;
    a->m_hRightFootTarget = m_RightFoot;
    // Windows of the curve's one second (60 frames) from 100 and from 130.
    a->m_hSwingFrames->Add(100);
    // The second window opens 30 frames into the first one's 60, so frames 130 to 160 belong to
    // both.
    a->m_hSwingFrames->Add(130);
    a->Init(m_Runner);
    ASSERT_EQ(a->m_hSwingWindows->get_Count(), 2);
    EXPECT_EQ(a->m_hSwingWindows->get_Item(1)->GetEnd(), FrameTime::ToSeconds(190));
    SeekTo(a, 100);
    Ref<Character> partner = m_Session->GetPlayerByIndex(MountControllerSwing::kPartner);
    // The offsets of 2 and -1 are 3 apart. That distance sets both the length of the slide and the
    // turn expected below.
    partner->m_fLateralOffset = 2.0f;
    m_Default->m_fLateralOffset = -1.0f;
    Ref<Z::Transform> body = partner->m_hBodyNode->m_hTransform;
    // The default curves' keys have flat tangents: the blend runs
    // h(e) = 3e^2 - 2e^3 over the second; the pivot goes to
    // Lerp(2, -1, h) - 2 = -3h, turned 4 x 3 = 12 degrees.
    auto slide = [](int32_t framesIn) {
        const float e = static_cast<float>(framesIn) / 60.0f;
        return -3.0f * e * e * (3.0f - 2.0f * e);
    };
    // Frame 150: 50 frames into the first window, 20 into the second,
    // which writes last.
    a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(150));
    EXPECT_NEAR(body->get_localPosition().x, slide(20), 1e-4f);
    // The y of a quaternion turned about the vertical is the sine of half the angle, so 12 degrees
    // shows as the sine of 6. The whole turn is expected although the slide's blend is only 0.26
    // here.
    EXPECT_NEAR(body->get_localRotation().y, std::sin(6.0f * 3.14159265f / 180.0f), 1e-5f);
    // Frame 120: only the first window, 20 frames in; frame 180: only the
    // second, 50 frames in.
    a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(120));
    // Frame 120 comes after 150: the place depends on the time alone, so going back gives the same
    // slide as twenty frames into the second window.
    EXPECT_NEAR(body->get_localPosition().x, slide(20), 1e-4f);
    a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(180));
    EXPECT_NEAR(body->get_localPosition().x, slide(50), 1e-4f);
    // Outside both the pivot keeps its last place.
    a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(200));
    // No window covers frame 200, so nothing is written and the value from frame 180 remains.
    EXPECT_NEAR(body->get_localPosition().x, slide(50), 1e-4f);
}
// The swing board's camera record through the runner's camera step: inside
// a timed section the camera keeps its own placement and stands aside by
// the section's turn, a quarter turn either way the level settings'
// lateral range out along player 0's effect-space right (here turned 30
// degrees); outside one the record is the camera path's own.
TEST_F(MountControllers, InATimedSectionTheSwingsCameraStandsAsideByTheSectionsTurn)
{
    Ref<Z::GameObject> view = MountObject(GameCamera::kCameraObjectName);
    view->AddComponent<Z::Camera>();
    m_Runner->m_hCamera = rt::New<GameCamera>(m_Runner, view);
    Ref<RenderFxSettings> settings = MountObject("Settings")->AddComponent<RenderFxSettings>();
    // The camera stands aside by at most this range: a side of 1 is 4 units.
    settings->m_fLateralRange = 4.0f;
    m_Runner->m_hFxSettings = settings;
    m_Runner->m_iPlayerMask = 1;
    // IsInTimedSection is asked of the session, which reaches the runner through this link. The
    // empty registration in MountSession does not make it.
    m_Session->m_hRunner = m_Runner;
    Ref<MountControllerSwing> a = Mount<MountControllerSwing>();
    m_Runner->m_hLevelComponent = a;
    SeekTo(a, 100);
    ASSERT_EQ(m_Session->GetPlayer().Get(), static_cast<Character*>(m_Default.Get()));
    m_Default->m_hFxSpace = MountNode("Effect Space", m_Default->m_hRootNode);
    m_Default->m_hFxSpace->m_hTransform->set_rotation(Z::Quaternion::Euler(0.0f, 30.0f, 0.0f));
    // Unity-style yaw turns +X towards -Z, so at 30 degrees the right direction is (0.866, 0,
    // -0.5).
    const Z::Vector3 right(std::cos(30.0f * 3.14159265f / 180.0f), 0.0f, -std::sin(30.0f * 3.14159265f / 180.0f));
    Ref<CameraInput> in = m_Runner->m_hCamera->GetInput();

    // Outside a section: the path's own values.
    m_Runner->m_iActiveSection = -1;
    // A turn is set although no section is active. If it leaked through, the record would differ
    // from the path's own.
    m_Runner->m_fSectionAngle = 45.0f;
    m_Runner->DriveCamera(FrameTime::kFrameLength);
    // A second path state is filled by the same runner with a step of 0, so the record is compared
    // with what the path gives at this moment.
    Ref<CameraPathState> path = rt::New<CameraPathState>();
    m_Runner->UpdateCameraPath(path, 0.0f);
    EXPECT_FALSE(in->m_ignoreTimedSection);
    EXPECT_EQ(in->m_fLateral, path->lateral);
    EXPECT_EQ(in->m_fHeight, path->rawLateral);
    EXPECT_EQ(in->m_lateralVector, path->sideOffset);

    // The section's shown angle while it ends, its angle before; the side
    // is clamped to a quarter turn.
    const struct
    {
        bool ending;
        float angle, shown, side;
    } cases[] = {{false, 45.0f, 0.0f, -0.5f}, {false, -30.0f, 90.0f, 1.0f / 3.0f}, {false, 200.0f, 0.0f, -1.0f},
                 {true, 45.0f, -135.0f, 1.0f}, {true, 45.0f, 0.0f, 0.0f}};
    m_Runner->m_iActiveSection = 0;
    for (const auto& c : cases)
    {
        m_Runner->m_bSectionEnding = c.ending;
        m_Runner->m_fSectionAngle = c.angle;
        m_Runner->m_fSectionAngleShown = c.shown;
        ASSERT_TRUE(m_Session->IsInTimedSection());
        m_Runner->DriveCamera(FrameTime::kFrameLength);
        EXPECT_TRUE(in->m_ignoreTimedSection) << c.angle;
        EXPECT_NEAR(in->m_fLateral, c.side, 1e-6f) << c.angle;
        EXPECT_NEAR(in->m_fHeight, c.side * 4.0f, 1e-5f) << c.angle;
        // For a turn of 45 the offset is right x -0.5 x 4, so x is about -1.73 and z is 1. The
        // vector is the same distance as the height value above, laid along the turned right
        // direction.
        EXPECT_NEAR(in->m_lateralVector.x, right.x * c.side * 4.0f, 1e-5f) << c.angle;
        EXPECT_NEAR(in->m_lateralVector.y, 0.0f, 1e-5f) << c.angle;
        EXPECT_NEAR(in->m_lateralVector.z, right.z * c.side * 4.0f, 1e-5f) << c.angle;
    }
    // The link set by this test is taken away again before the fixture tears the session down.
    m_Session->m_hRunner = nullptr;
}

// The solo board: its feet IK (on from construction) holds only inside
// frames 4590 to 8220; the pump window's sound set 7 and the board's ride
// end at frame 8220, after which the sound set is -1 and the board stays.
TEST_F(MountControllers, TheSoloBoardsFeetSoundSetAndBoardFollowKeepToTheirFrames)
{
    Ref<MountControllerSolo> a = Mount<MountControllerSolo>();
    // The switch is on but the weight in the first rows is 0, so the weight needs both the switch
    // and the frame window.
    EXPECT_TRUE(a->m_bFeetIK);
    SeekTo(a, 0);
    // Rows stand on both sides of each edge: 1160 and 1470 belong to the pump window and 1471 does
    // not, 4590 and 8220 belong to the feet's window, and 8221 is past everything.
    const struct
    {
        int32_t frame;
        float weight;
        int32_t soundSet;
        bool boardFollows;
    } frames[] = {{1159, 0.0f, 3, true}, {1160, 0.0f, 7, true}, {1470, 0.0f, 7, true}, {1471, 0.0f, 3, true}, {4589, 0.0f, 3, true},
                  {4590, 1.0f, 3, true}, {8220, 1.0f, 3, true}, {8221, 0.0f, -1, false}};
    float x = 0.0f;
    for (const auto& f : frames)
    {
        // The player moves one unit per row. A board that follows is at x; one left behind is
        // still where the last row put it, at x - 1.
        x += 1.0f;
        m_Default->m_hRootNode->m_hTransform->set_position(Z::Vector3(x, 0.0f, 0.0f));
        const float t = FrameTime::ToSeconds(f.frame);
        a->TickEarly(FrameTime::kFrameLength, t);
        a->TickAfterPlayers(FrameTime::kFrameLength, t);
        EXPECT_EQ(Solver()->IKPositionWeight, f.weight) << f.frame;
        EXPECT_EQ(m_Default->m_iSoundSet, f.soundSet) << f.frame;
        EXPECT_FLOAT_EQ(m_Board->get_transform()->get_position().x, f.boardFollows ? x : x - 1.0f) << f.frame;
    }
    // Event 11 switches the feet off inside the window too.
    a->OnScriptCommand(nullptr, 11, 0.0f);
    // Frame 5000 is inside the feet's window, where the weight would be 1 if the switch were still
    // on.
    a->TickEarly(0.0f, FrameTime::ToSeconds(5000));
    EXPECT_EQ(Solver()->IKPositionWeight, 0.0f);
}

// The sword level's author lists its leaps and frame windows in the level
// scene: their records must be loadable from it.
TEST(MountControllerSwordRecords, TheAuthoredLeapsAndWindowsAreSerializable)
{
    for (rt::RuntimeClass* klass : {rt::ClassOf<LeapCue>(), rt::ClassOf<SwordWindowFrames>()})
        EXPECT_NE(klass->flags & rt::kClassSerializable, 0u) << klass->name;
}

// The other fields of the record keep their defaults. A companion of -1 means a cue without one.
Ref<LeapCue> MountLeap(int32_t companion, int32_t frame)
{
    Ref<LeapCue> c = rt::New<LeapCue>();
    c->m_iCompanion = companion;
    c->m_iStartFrame = frame;
    return c;
}

// Leaps of 4 s from frames 600 (companion 0) and 720 (companion 1, 2 s
// later) and a cue of no companion; one leap sound at most every 3 s.
TEST_F(MountControllers, CloseLeapsShareOneSoundAndARestartInsideALeapSoundsItOnce)
{
    // A factory without sound channels: the sounds are told by the clock
    // of the last one.
    MountFactoryScope scope;
    Ref<MountControllerSword> a = MountObject("Main Actor")->AddComponent<MountControllerSword>();
    a->m_hLeapCues->Add(MountLeap(0, 600));
    a->m_hLeapCues->Add(MountLeap(1, 720));
    a->m_hLeapCues->Add(MountLeap(-1, 700));
    a->Init(m_Runner);
    SeekTo(a, 0);
    // -1 marks that no leap sound has been played since the start. A time of 0 could be taken for
    // a sound on the first frame.
    EXPECT_FLOAT_EQ(a->m_fLastLeapSound, -1.0f);
    std::vector<float> sounds;
    // No sound can be heard without channels, so a sound counts when the controller's last-sound
    // time changes across a tick. At most one per frame can be seen this way.
    auto run = [&](int32_t from, int32_t to) {
        for (int32_t f = from; f <= to; ++f)
        {
            const float before = a->m_fLastLeapSound;
            a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(f));
            if (a->m_fLastLeapSound != before)
                sounds.push_back(a->m_fLastLeapSound);
        }
    };
    // The run passes the cues at 600, 700 and 720 and stops at 760, while both real leaps are
    // still in progress. Frame 720 is only 2 s after the first sound, inside the 3 s pause.
    run(590, 760);
    ASSERT_EQ(sounds.size(), 1u) << "the second leap is 2 s after the first sound";
    EXPECT_FLOAT_EQ(sounds[0], FrameTime::ToSeconds(600));
    // Both companions leap, the cue without one does not.
    ASSERT_EQ(a->m_hActiveLeaps->get_Count(), 2);
    EXPECT_EQ(a->m_hActiveLeaps->get_Item(0), 0);
    EXPECT_EQ(a->m_hActiveLeaps->get_Item(1), 1);
    EXPECT_EQ(a->m_hPlayedLeaps->get_Count(), 2);

    // A restart inside both leaps (the first runs to frame 840): one sound
    // on its first frame, none again for either start frame.
    sounds.clear();
    // Frame 800 lies inside 600 to 840 and inside 720 to 960. The next sound could come at 980,
    // past the end of this run, so a second one would be a mistake in the restart.
    SeekTo(a, 800);
    run(800, 900);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_FLOAT_EQ(sounds[0], FrameTime::ToSeconds(800));
    // Both cues are marked as played although their start frames were never ticked after the seek.
    EXPECT_EQ(a->m_hPlayedLeaps->get_Count(), 2);
}

// A straight track of 100 along +Z, up +Y.
Ref<LevelTrack> MountStraightTrack()
{
    Ref<LevelTrack> track = rt::New<LevelTrack>();
    track->m_fLength = 100.0f;
    // The curves are keyed by distance, 0 to 100. The tangents of z are set to the slope, 1 for
    // the position, so that the curve is straight between its keys. x and y have flat tangents and
    // therefore need the same value at both ends.
    auto line = [](CurveXYZ* c, Z::Vector3 a, Z::Vector3 b) {
        const float slope = (b.z - a.z) / 100.0f;
        for (float t : {0.0f, 100.0f})
        {
            const Z::Vector3 v = t == 0.0f ? a : b;
            c->m_hX->AddKey(Z::Keyframe(t, v.x, 0.0f, 0.0f));
            c->m_hY->AddKey(Z::Keyframe(t, v.y, 0.0f, 0.0f));
            c->m_hZ->AddKey(Z::Keyframe(t, v.z, slope, slope));
        }
    };
    line(track->m_hPositionCurve.Get(), Z::Vector3(0, 0, 0), Z::Vector3(0, 0, 100));
    line(track->m_hForwardCurve.Get(), Z::Vector3(0, 0, 1), Z::Vector3(0, 0, 1));
    line(track->m_hUpCurve.Get(), Z::Vector3(0, 1, 0), Z::Vector3(0, 1, 0));
    return track;
}

// Both tangents equal the rise over the curve's one second, which makes it a straight line:
// MountLine(0, 10) reads 7.5 at 0.75.
Ref<Z::AnimationCurve> MountLine(float from, float to)
{
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    c->AddKey(Z::Keyframe(0.0f, from, to - from, to - from));
    c->AddKey(Z::Keyframe(1.0f, to, to - from, to - from));
    return c;
}

TEST_F(MountControllers, CloseLeapsMoveBothCompanionsAlongTheTrackAheadOfTheEscortAndSumTheCameraValues)
{
    MountFactoryScope scope;
    m_Runner->m_hTrack = MountStraightTrack();
    Ref<Z::GameObject> view = MountObject(GameCamera::kCameraObjectName);
    view->AddComponent<Z::Camera>();
    m_Runner->m_hCamera = rt::New<GameCamera>(m_Runner, view);

    Ref<MountControllerSword> a = MountObject("Main Actor")->AddComponent<MountControllerSword>();
    a->m_hEscort = MountObject("Escort")->get_transform();
    // The escort's track time is a share of the track: 0.2 of the length of 100 puts it at z = 20,
    // and leaps are measured from there.
    a->m_hEscort->get_gameObject()->AddComponent<TrackRider>()->m_fTrackTime = 0.2f;
    a->m_hCompanions = rt::NewArray<Ref<Z::Transform>>(3);
    // A place off the track, so a companion that was moved can be told from one left alone.
    const Z::Vector3 rest(7.0f, 7.0f, 7.0f);
    for (int32_t i = 0; i < 3; ++i)
    {
        (*a->m_hCompanions)[i] = MountObject("Companion")->get_transform();
        (*a->m_hCompanions)[i]->set_position(rest);
    }
    // Ten ahead over the leap, one to the right, two up, no pitch.
    a->m_hLeapDistanceCurve = MountLine(0.0f, 10.0f);
    a->m_hLeapLateralCurve = MountLine(1.0f, 1.0f);
    a->m_hLeapHeightCurve = MountLine(2.0f, 2.0f);
    a->m_hCameraCurveA = MountLine(1.0f, 1.0f);
    a->m_hCameraCurveB = MountLine(6.0f, 6.0f);
    a->m_hCameraCurveC = MountLine(0.0f, 4.0f);
    a->m_hScaleCurve = MountLine(0.0f, 1.0f);
    Ref<SwordWindowFrames> window = rt::New<SwordWindowFrames>();
    window->m_iStartFrame = 600;
    window->m_iEndFrame = 1200;
    a->m_hCompanionWindowFrames->Add(window);
    a->m_hLeapCues->Add(MountLeap(0, 600));
    a->m_hLeapCues->Add(MountLeap(1, 720));
    a->Init(m_Runner);
    SeekTo(a, 0);

    // Frame 780: the first leap is three quarters through, the second a
    // quarter (leaps last 4 s).
    a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(780));
    const struct
    {
        int32_t companion;
        float z;
    } placed[] = {{0, 20.0f + 7.5f}, {1, 20.0f + 2.5f}};
    for (const auto& p : placed)
    {
        const Z::Vector3 at = (*a->m_hCompanions)[p.companion]->get_position();
        EXPECT_NEAR(at.x, 1.0f, 1e-3f) << p.companion;
        EXPECT_NEAR(at.y, 2.0f, 1e-3f) << p.companion;
        EXPECT_NEAR(at.z, p.z, 1e-3f) << p.companion;
        EXPECT_NEAR(((*a->m_hCompanions)[p.companion]->get_forward() - Z::Vector3(0, 0, 1)).get_magnitude(), 0.0f, 1e-4f);
    }
    EXPECT_EQ((*a->m_hCompanions)[2]->get_position(), rest) << "no leap: it keeps its place";
    // (780 - 600) / (1200 - 600) = 0.3 of the window, read from a scale curve that runs from 0 to
    // 1.
    const float scale = (FrameTime::ToSeconds(780) - FrameTime::ToSeconds(600)) / (FrameTime::ToSeconds(1200) - FrameTime::ToSeconds(600));
    EXPECT_NEAR((*a->m_hCompanions)[2]->get_localScale().x, scale, 1e-4f) << "the window's scale reaches every companion";
    // Curve A gives 1 for each of the two leaps, so the sum is 2. Curve B gives 6 + 6 = 12, which
    // the limit brings down to 10, and curve C gives 4 x 0.75 + 4 x 0.25 = 4.
    EXPECT_FLOAT_EQ(m_Runner->m_hCamera->m_fFieldOfViewAdd, 2.0f);
    EXPECT_FLOAT_EQ(m_Runner->m_hCamera->m_fNoiseIntensityAdd, 10.0f) << "12 held at the limit";
    EXPECT_NEAR(m_Runner->m_hCamera->m_fNoiseAmplitudeAdd, 3.0f + 1.0f, 1e-4f);

    // The window value rises over the first second, falls over the last.
    const struct
    {
        int32_t frame;
        float w;
    } values[] = {{590, 0.0f}, {600, 0.0f}, {630, 0.5f}, {900, 1.0f}, {1170, 0.5f}, {1200, 0.0f}, {1210, 0.0f}};
    for (const auto& v : values)
    {
        a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(v.frame));
        EXPECT_NEAR(a->m_fWindowValue, v.w, 1e-4f) << v.frame;
    }
}

TEST_F(MountControllers, TheSwordRideWindowHoldsFrame1200AloneAndEventsSwitchTheRide)
{
    // This test uses the current player 0 and makes no takeover, so the default player is put in
    // the slot directly. It is the one with an IK component.
    m_Session->SetPlayerRaw(m_Default);
    Ref<MountControllerSword> a = MountObject("Main Actor")->AddComponent<MountControllerSword>();
    a->Init(m_Runner);
    const struct
    {
        int32_t frame;
        bool on;
    } starts[] = {{1199, false}, {1200, true}, {1201, false}};
    for (const auto& s : starts)
    {
        // Reset before each start, so a mode of 4 must come from this start and a mode of 0 shows
        // that the start left it alone.
        m_Default->m_eRideMode = 0;
        SeekTo(a, s.frame);
        EXPECT_EQ(a->m_bRideOn, s.on) << s.frame;
        EXPECT_EQ(m_Default->m_eRideMode, s.on ? 4 : 0) << s.frame;
    }
    // The event switches the ride on although the last start, at 1201, left it off. Event 13
    // switches it off again without needing another start.
    a->OnScriptCommand(nullptr, 12, 0.0f);
    EXPECT_TRUE(a->m_bRideOn);
    EXPECT_EQ(m_Default->m_eRideMode, 4);
    EXPECT_EQ(m_Default->m_iSoundSet, 2);
    a->OnScriptCommand(nullptr, 13, 0.0f);
    EXPECT_FALSE(a->m_bRideOn);
    a->OnScriptCommand(nullptr, 15, 0.0f);
    EXPECT_EQ(Solver()->GetEffector(IKKit::kLeftFoot)->target, a->m_hLeftFootTarget);
}

// Player 0's pose eases into the ride over frames 540 to 600: none of it
// before, all of it after, at a seek and on every frame.
TEST_F(MountControllers, TheSwordBlendsThePlayersPoseIntoTheRideOverItsBlendWindow)
{
    m_Session->SetPlayerRaw(m_Default);
    Ref<MountControllerSword> a = MountObject("Main Actor")->AddComponent<MountControllerSword>();
    a->Init(m_Runner);
    // The share is (frame - 540) / 60, held between 0 and 1: 555 gives 15 / 60 = 0.25.
    const struct
    {
        int32_t frame;
        float blend;
    } cases[] = {{0, 0.0f}, {539, 0.0f}, {540, 0.0f}, {555, 0.25f}, {570, 0.5f}, {600, 1.0f}, {900, 1.0f}};
    for (const auto& c : cases)
    {
        // 0.7 is not among the expected values. It is written again before the tick, so the seek
        // and the tick each have to set the blend by themselves.
        m_Default->m_fPoseScale = 0.7f;
        SeekTo(a, c.frame);
        EXPECT_NEAR(m_Default->m_fPoseScale, c.blend, 1e-4f) << "seek to " << c.frame;
        m_Default->m_fPoseScale = 0.7f;
        a->TickEarly(FrameTime::kFrameLength, FrameTime::ToSeconds(c.frame));
        EXPECT_NEAR(m_Default->m_fPoseScale, c.blend, 1e-4f) << "frame " << c.frame;
    }
}

TEST_F(MountControllers, EventThirtyTwiceRestartsTheTintCurve)
{
    Ref<MountControllerSword> a = MountObject("Main Actor")->AddComponent<MountControllerSword>();
    a->m_hTintCurve->AddKey(Z::Keyframe(0.0f, 0.0f));
    // The time of the last key gives the tint its length, read into m_fTintEnd when the event
    // comes.
    a->m_hTintCurve->AddKey(Z::Keyframe(1.5f, 1.0f));
    a->Init(m_Runner);
    SeekTo(a, 0);
    // Before the event the clock holds a huge time, beyond the end of any curve, so no tint is
    // drawn and no separate flag is needed.
    EXPECT_GT(a->m_fTintTime, 1e30f) << "no tint before the event";
    a->OnScriptCommand(nullptr, 30, 0.0f);
    EXPECT_EQ(a->m_fTintTime, 0.0f);
    EXPECT_EQ(a->m_fTintEnd, 1.5f);
    // Sixty frames of 1/60 s bring the clock to 1 s, still inside the curve's 1.5 s. The second
    // event therefore interrupts a tint that is running.
    for (int32_t i = 0; i < 60; ++i)
        a->TickLate(FrameTime::kFrameLength, 1.0f);
    EXPECT_NEAR(a->m_fTintTime, 1.0f, 1e-4f);
    a->OnScriptCommand(nullptr, 30, 0.0f);
    EXPECT_EQ(a->m_fTintTime, 0.0f) << "the second event starts the curve over";
}

// A named part of a character's model, one the model's lookup finds.
Ref<Z::Transform> MountNamedPart(Ref<Character> c, const char* name, Z::Vector3 local)
{
    Ref<Z::GameObject> part = MountObject(name);
    part->get_transform()->SetParent(c->GetModel()->get_transform(), false);
    part->get_transform()->set_localPosition(local);
    // The model finds parts through this list and not by walking the hierarchy, so a part that is
    // only parented would not be found.
    c->GetModel()->m_hNamedChildren->Add(part);
    return part->get_transform();
}

TEST_F(MountControllers, TheCharacterEffectFadesOutOnceFromFrame8770OverFiveSeconds)
{
    Ref<CharacterFx> fx = m_Level->GetModel()->get_gameObject()->AddComponent<CharacterFx>();
    m_Level->GetModel()->m_hFx = fx;
    Ref<MountControllerSword> a = MountObject("Main Actor")->AddComponent<MountControllerSword>();
    a->Init(m_Runner);
    SeekTo(a, 8000);
    EXPECT_FALSE(a->m_bFadeOutStarted);
    // The target is set to 1 by hand, so a fade-out shows as its change to 0.
    fx->m_iTarget = 1;
    a->TickEarly(FrameTime::kFrameLength, FrameTime::ToSeconds(8769));
    EXPECT_EQ(fx->m_iTarget, 1) << "not before its frame";
    a->TickEarly(FrameTime::kFrameLength, FrameTime::ToSeconds(8770));
    EXPECT_TRUE(a->m_bFadeOutStarted);
    EXPECT_EQ(fx->m_iTarget, 0);
    EXPECT_NEAR(fx->m_fFadeSpeed, 1.0f / 5.0f, 1e-5f) << "(9070 - 8770) / 60 = 5 s";
    // Once: an effect begun again later is left alone.
    fx->m_iTarget = 1;
    // The flag keeps the fade-out from being started again. Without it every later frame would end
    // an effect that had been begun anew.
    a->TickEarly(FrameTime::kFrameLength, FrameTime::ToSeconds(8900));
    EXPECT_EQ(fx->m_iTarget, 1);
    // A start past the frame counts the fade-out as begun.
    SeekTo(a, 9000);
    EXPECT_TRUE(a->m_bFadeOutStarted);
    // Only a start strictly after the frame counts the fade as done. From 8770 itself the next
    // tick still begins it.
    SeekTo(a, 8770);
    EXPECT_FALSE(a->m_bFadeOutStarted) << "frame 8770 itself is not past it";
}

TEST_F(MountControllers, EscortShotsFlyToTheAimPointThenFollowThePlayerShrinkingAndASeekDropsThem)
{
    Ref<MountControllerSword> a = MountObject("Main Actor")->AddComponent<MountControllerSword>();
    a->m_hEscort = MountObject("Escort")->get_transform();
    // The muzzle is found by its name under the escort, so it has to exist there before Init.
    Ref<Z::GameObject> muzzle = MountObject(MountControllerSword::kMuzzleName);
    muzzle->get_transform()->SetParent(a->m_hEscort, false);
    muzzle->get_transform()->set_position(Z::Vector3(0.0f, 2.0f, 10.0f));
    Ref<SwordWindowFrames> fast = rt::New<SwordWindowFrames>();
    fast->m_iStartFrame = 1000;
    fast->m_iEndFrame = 1100;
    a->m_hFastShotWindowFrames->Add(fast);
    a->Init(m_Runner);
    SeekTo(a, 600);
    // Hands the controller a new effect as the spawner would. A result of true means that the
    // controller takes over moving it. The 5 s left are a starting value from which the later -1
    // can be told.
    auto spawn = [&](const char* name) {
        Ref<SpawnDefinition> d = rt::New<SpawnDefinition>();
        d->m_hName = rt::NewString(name);
        Ref<SpawnedEffect> e = rt::New<SpawnedEffect>();
        e->instance = MountObject("Shot");
        e->remaining = 5.0f;
        EXPECT_TRUE(a->OnEffectSpawned(d, e, false, 0.0f)) << name;
        return e;
    };
    // The time of the start, from which all later times are counted. The shot's own clock begins
    // here, and the step passed to Tick is 0 because only the level time matters.
    const float t0 = FrameTime::ToSeconds(600);
    Ref<SpawnedEffect> slow = spawn(MountControllerSword::kShotName);
    ASSERT_EQ(a->m_hShots->get_Count(), 1);
    EXPECT_FALSE(a->m_hShots->get_Item(0)->m_bFast);
    EXPECT_EQ(slow->instance->get_transform()->get_position(), Z::Vector3(0.0f, 2.0f, 10.0f)) << "it leaves from the muzzle";

    // Half way through its second: half way to 0.5 above the player's root.
    a->Tick(0.0f, t0 + 0.5f);
    const Z::Vector3 mid = slow->instance->get_transform()->get_position();
    // From (0, 2, 10) to the aim point (0, 0.5, 0), half the way is 1.25 up and 5 along z.
    EXPECT_NEAR(mid.y, 1.25f, 1e-4f);
    EXPECT_NEAR(mid.z, 5.0f, 1e-4f);
    // Landed, it follows the player and shrinks over the next second.
    m_Level->m_hRootNode->m_hTransform->set_position(Z::Vector3(1.0f, 0.0f, 3.0f));
    a->Tick(0.0f, t0 + 1.5f);
    EXPECT_EQ(slow->instance->get_transform()->get_position(), Z::Vector3(1.0f, 0.5f, 3.0f));
    // Half a second after landing, with a second for the shrinking, leaves half the size.
    EXPECT_NEAR(slow->instance->get_transform()->get_localScale().x, 0.5f, 1e-4f);
    // One second of flight and two of lingering end at 3 s. The times 2.9 and 3.1 lie on either
    // side of that.
    a->Tick(0.0f, t0 + 2.9f);
    EXPECT_EQ(a->m_hShots->get_Count(), 1) << "a slow shot lingers two seconds after landing";
    a->Tick(0.0f, t0 + 3.1f);
    EXPECT_EQ(a->m_hShots->get_Count(), 0);
    EXPECT_EQ(slow->remaining, -1.0f) << "its instance ends on its next step";

    // Inside a fast-shot window: 0.3 s of flight and gone as it lands.
    SeekTo(a, 1050);
    Ref<SpawnedEffect> quick = spawn(MountControllerSword::kShotName);
    ASSERT_EQ(a->m_hShots->get_Count(), 1);
    EXPECT_TRUE(a->m_hShots->get_Item(0)->m_bFast);
    a->Tick(0.0f, FrameTime::ToSeconds(1050) + 0.29f);
    EXPECT_EQ(a->m_hShots->get_Count(), 1);
    a->Tick(0.0f, FrameTime::ToSeconds(1050) + 0.31f);
    EXPECT_EQ(a->m_hShots->get_Count(), 0);
    EXPECT_EQ(quick->remaining, -1.0f);

    // A seek drops every shot in flight.
    Ref<SpawnedEffect> dropped = spawn(MountControllerSword::kShotName);
    // A seek may go back before the shot was fired, so a shot kept in flight would have a start
    // time in the future.
    SeekTo(a, 400);
    EXPECT_EQ(a->m_hShots->get_Count(), 0);
    EXPECT_EQ(dropped->remaining, -1.0f);

    // The mount goes onto the muzzle; other names are not the sword's.
    Ref<SpawnedEffect> mount = spawn(MountControllerSword::kShotMountName);
    EXPECT_EQ(mount->instance->get_transform()->get_parent().Get(), muzzle->get_transform().Get());
    EXPECT_EQ(mount->instance->get_transform()->get_position(), muzzle->get_transform()->get_position());
    Ref<SpawnDefinition> other = rt::New<SpawnDefinition>();
    other->m_hName = rt::NewString("Coin");
    // The effect is complete apart from its name, so the name alone makes the controller refuse
    // it. The spawner then keeps handling it.
    Ref<SpawnedEffect> coin = rt::New<SpawnedEffect>();
    coin->instance = MountObject("Coin");
    EXPECT_FALSE(a->OnEffectSpawned(other, coin, false, 0.0f));
    EXPECT_EQ(a->m_hShots->get_Count(), 0);
}

TEST_F(MountControllers, TheSwordRidesTheBodyWhileRiddenElseTheModelAnchorAndIsHeldThereAfterTheFrame)
{
    // Player 0 is the level's character; partner 13 is the rider.
    MountNamedPart(m_Level, MountControllerSword::kSwordAnchorName, Z::Vector3(0.0f, 3.0f, 0.0f));
    Ref<MountControllerSword> a = MountObject("Main Actor")->AddComponent<MountControllerSword>();
    Ref<Z::GameObject> sword = MountObject("Sword");
    // The sword is held as its animator; its place is read from the object that carries it.
    a->m_hSword = MountAnimatorOn(sword, m_Controller);
    a->m_hSword->set_enabled(true);
    a->m_hRiderFollower = MountObject("Rider Follower")->get_transform();
    a->m_hEscort = MountObject("Escort")->get_transform();
    Ref<Z::GameObject> part = MountObject(MountControllerSword::kEscortPartName);
    part->get_transform()->SetParent(a->m_hEscort, false);
    Ref<Z::MeshRenderer> escortPart = part->AddComponent<Z::MeshRenderer>();
    // The tint runs from 0 to 0.5 over one second and is assigned before Init.
    a->m_hTintCurve = MountLine(0.0f, 0.5f);
    a->Init(m_Runner);
    SeekTo(a, 0);

    // Moved after the start, so the places checked below have to be read on the tick itself.
    m_Level->m_hRootNode->m_hTransform->set_position(Z::Vector3(2.0f, 0.0f, 6.0f));
    const float t = FrameTime::ToSeconds(100);
    a->TickLate(FrameTime::kFrameLength, t);
    EXPECT_EQ(sword->get_transform()->get_position(), m_Level->GetModel()->get_transform()->get_position() + Z::Vector3(0.0f, 3.0f, 0.0f))
        << "not riding: at the model's anchor";
    EXPECT_EQ(a->m_hRiderFollower->get_position(), m_Session->GetPlayerByIndex(MountControllerSword::kRider)->GetBodyTransform()->get_position());
    a->OnScriptCommand(nullptr, 12, t);
    a->TickLate(FrameTime::kFrameLength, t);
    EXPECT_EQ(sword->get_transform()->get_position(), m_Level->GetBodyTransform()->get_position()) << "riding: at the body";
    // Whatever moves it later in the frame, the last step puts it back.
    sword->get_transform()->set_position(Z::Vector3(-9.0f, -9.0f, -9.0f));
    // Something later in the frame may move the sword after TickLate. TickLast repeats the
    // placement, and without it the blade would be drawn away from the hand.
    a->TickLast(0.0f, t);
    EXPECT_EQ(sword->get_transform()->get_position(), m_Level->GetBodyTransform()->get_position());
    a->OnScriptCommand(nullptr, 13, t);
    // Event 13 ends the ride, which would send the sword back to the model's anchor. Event 14
    // keeps it at the body all the same.
    a->OnScriptCommand(nullptr, 14, t);
    a->TickLate(FrameTime::kFrameLength, t);
    EXPECT_EQ(sword->get_transform()->get_position(), m_Level->GetBodyTransform()->get_position()) << "held by event 14";

    // The escort part's two values: the tint curve for its length after
    // event 30, then the resting 0.02 and 20.
    auto drawn = [&](const char* name) {
        a->ApplyVisuals();
        Ref<Z::MaterialPropertyBlock> b = rt::New<Z::MaterialPropertyBlock>();
        escortPart->GetPropertyBlock(b);
        return b->GetFloat(Z::Shader::PropertyToID(rt::NewString(name)));
    };
    EXPECT_FLOAT_EQ(drawn(MountControllerSword::kEscortTintAmount), 0.02f);
    EXPECT_FLOAT_EQ(drawn(MountControllerSword::kEscortTintPower), 20.0f);
    a->OnScriptCommand(nullptr, 30, t);
    // Each tick takes the curve at the time reached so far and only then adds its step. This tick
    // therefore shows 0, the next one the curve at 0.5 s, the third at 0.75 s. The fourth finds
    // the clock at 1 s, the curve's end, and goes back to the resting values.
    a->TickLate(0.5f, t);
    EXPECT_FLOAT_EQ(drawn(MountControllerSword::kEscortTintAmount), 0.0f);
    EXPECT_FLOAT_EQ(drawn(MountControllerSword::kEscortTintPower), 30.0f);
    a->TickLate(0.25f, t);
    EXPECT_NEAR(drawn(MountControllerSword::kEscortTintAmount), 0.25f, 1e-5f) << "the curve half a second in";
    a->TickLate(0.25f, t);
    EXPECT_NEAR(drawn(MountControllerSword::kEscortTintAmount), 0.375f, 1e-5f);
    a->TickLate(0.25f, t);
    EXPECT_FLOAT_EQ(drawn(MountControllerSword::kEscortTintAmount), 0.02f) << "past the curve's one second";
}

TEST_F(MountControllers, TheAnchorBoardsRideTheDefaultPlayersBodyAndThePartnersModelPartFoundAgainWhenLost)
{
    Ref<Character> partner = m_Session->GetPlayerByIndex(MountControllerAnchor::kPartner);
    // The anchor part has to be on the partner's model before Init, which looks it up and keeps
    // it.
    MountNamedPart(partner, MountControllerAnchor::kAnchorName, Z::Vector3(0.0f, 2.0f, 0.0f));
    Ref<MountControllerAnchor> a = MountObject("Main Actor")->AddComponent<MountControllerAnchor>();
    a->m_hMount = m_Board->get_transform();
    a->m_hLeftFootTarget = m_LeftFoot;
    a->m_hRightFootTarget = m_RightFoot;
    Ref<Z::Transform> partnerBoard = MountObject("Partner Board")->get_transform();
    Ref<Z::Transform> rider = MountObject("Partner Rider")->get_transform();
    a->m_hPartnerMount = partnerBoard;
    a->m_hPartnerRider = rider;
    a->Init(m_Runner);
    ASSERT_NE(a->m_hPartnerAnchor, nullptr);
    SeekTo(a, 500);
    EXPECT_FALSE(a->m_bPastStart) << "frame 500 is not past it";
    // The default player is moved away from x = 0, so its board cannot pass the check by standing
    // where it was made.
    m_Default->m_hRootNode->m_hTransform->set_position(Z::Vector3(-2.0f, 0.0f, 4.0f));
    a->TickAfterPlayers(0.0f, FrameTime::ToSeconds(501));
    // The anchor boards are checked after both steps, because the last step of the frame is the
    // one that leaves them in place.
    a->TickLast(0.0f, FrameTime::ToSeconds(501));
    EXPECT_TRUE(a->m_bPastStart);
    const Z::Vector3 board = m_Board->get_transform()->get_position(), body = m_Default->GetBodyTransform()->get_position();
    EXPECT_FLOAT_EQ(board.x, -2.0f);
    EXPECT_FLOAT_EQ(board.y, body.y);
    EXPECT_FLOAT_EQ(board.z, 4.0f);
    // The partner (root at x 5) carries its anchor two above its model.
    const Z::Vector3 model = partner->GetModel()->get_transform()->get_position();
    EXPECT_FLOAT_EQ(partnerBoard->get_position().x, 5.0f);
    EXPECT_FLOAT_EQ(partnerBoard->get_position().y, model.y + 2.0f);
    EXPECT_FLOAT_EQ(rider->get_position().y, partner->GetBodyTransform()->get_position().y);

    // The anchor part is destroyed and made again under another place.
    Z::Object::DestroyImmediate(a->m_hPartnerAnchor->get_gameObject().Get());
    // The lookup list is cleared along with the part, or it would still hold the destroyed object
    // in front of the new one.
    partner->GetModel()->m_hNamedChildren->Clear();
    MountNamedPart(partner, MountControllerAnchor::kAnchorName, Z::Vector3(0.0f, 3.0f, 0.0f));
    // No Init comes in between: the tick itself has to notice that the kept anchor is gone and
    // look it up by name again.
    a->TickLate(0.0f, FrameTime::ToSeconds(502));
    EXPECT_FLOAT_EQ(partnerBoard->get_position().y, model.y + 3.0f) << "found again";
}

// --- the dragon -------------------------------------------------------------

class MountDragon : public MountControllers
{
protected:
    // The user tag slot that SetUp registers under the zone name and that Zone() puts on its
    // objects. The number matters only in that both use the same one.
    static constexpr uint32_t kZoneTagNumber = kFirstUserTag + 149;
    void SetUp() override
    {
        MountControllers::SetUp();
        // A factory without sound channels but with the scene utilities
        // the zones are wrapped by.
        m_PreviousFactory = Services::m_hObjectFactory;
        // Replaced after the base set-up has run. TearDown puts the old factory back before the
        // base tears down, the reverse order.
        Services::m_hObjectFactory = static_cast<ObjectFactory*>(rt::NewObject(rt::ClassOf<ObjectFactory>()));
        Services::m_hObjectFactory->SetSceneUtil(rt::New<SceneUtil>());
        // The two world anchors under which zones and world parts are placed. Both have to exist
        // before a dragon's Init, which searches them.
        m_Runner->m_hAnchorA = MountObject("World A");
        m_Runner->m_hAnchorB = MountObject("World B");
        // This world loads no settings, so the zones' tag gets a manager of
        // its own here.
        if (GetTagManagerPtr() == nullptr)
        {
            // Keeping the pointer also records who owns the manager: if it is null a manager
            // existed already, and the fixture may not destroy it.
            m_OwnTags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
            SetManagerPtrInContext(kTagManager, m_OwnTags);
        }
        GetTagManager().RegisterTag(kZoneTagNumber, MountControllerDragon::kZoneTag);
    }
    void TearDown() override
    {
        // A manager that was there before the test only gets its tag name emptied again.
        if (m_OwnTags == nullptr)
            GetTagManager().RegisterTag(kZoneTagNumber, "");
        Services::m_hObjectFactory = m_PreviousFactory;
        m_PreviousFactory = nullptr;
        MountControllers::TearDown();
        // The fixture's own manager goes last, after the base teardown, so it is still in place
        // while the tagged objects of the test are cleaned up. The context is cleared first so
        // that it does not keep a pointer to a destroyed object.
        if (m_OwnTags != nullptr)
        {
            SetManagerPtrInContext(kTagManager, nullptr);
            DestroySingleObject(m_OwnTags);
        }
    }
    TagManager* m_OwnTags = nullptr;
    Ref<ObjectFactory> m_PreviousFactory;
    // The zone hangs under anchor A, which stands at the origin without turn or scale, so the
    // values given are world values too. The tag is set on the native object because that is where
    // the number is kept.
    Ref<Z::GameObject> Zone(const char* name, Z::Vector3 at, float yaw, Z::Vector3 scale)
    {
        Ref<Z::GameObject> z = MountObject(name);
        z->get_transform()->SetParent(m_Runner->m_hAnchorA->get_transform(), false);
        z->get_transform()->set_position(at);
        z->get_transform()->set_rotation(Z::Quaternion::Euler(0.0f, yaw, 0.0f));
        z->get_transform()->set_localScale(scale);
        static_cast<::GameObject*>(z->m_CachedPtr)->SetTag(kZoneTagNumber);
        return z;
    }
    static Ref<Z::Material> Material()
    {
        return rt::FromObject<Z::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(glyphtest::NewNativeMaterial())));
    }
    // A part with both a mesh filter and a renderer: the controller picks renderers by material
    // and then grows the mesh found on the same object.
    Ref<Z::MeshRenderer> WorldPart(Ref<Z::GameObject> anchor, Ref<Z::Material> material, Ref<Z::Mesh> mesh)
    {
        Ref<Z::GameObject> go = MountObject("World Part");
        go->get_transform()->SetParent(anchor->get_transform(), false);
        go->AddComponent<Z::MeshFilter>()->set_sharedMesh(mesh);
        Ref<Z::MeshRenderer> r = go->AddComponent<Z::MeshRenderer>();
        r->set_sharedMaterial(material);
        return r;
    }
    // Only the dragon's transform is set. Tests add materials, props or a shadow before they call
    // Init.
    Ref<MountControllerDragon> Dragon()
    {
        Ref<MountControllerDragon> a = MountObject("Main Actor")->AddComponent<MountControllerDragon>();
        a->m_hDragon = MountObject("Dragon")->get_transform();
        return a;
    }
    // The values the renderer draws with, not the block's own copy.
    static Z::Color Drawn(Ref<Z::Renderer> r, int32_t entry)
    {
        Ref<Z::MaterialPropertyBlock> b = rt::New<Z::MaterialPropertyBlock>();
        r->GetPropertyBlock(b);
        return b->GetColor(ShaderPropertyIds::Get(entry));
    }
    static float DrawnFloat(Ref<Z::Renderer> r, int32_t entry)
    {
        Ref<Z::MaterialPropertyBlock> b = rt::New<Z::MaterialPropertyBlock>();
        r->GetPropertyBlock(b);
        return b->GetFloat(ShaderPropertyIds::Get(entry));
    }
};

TEST_F(MountDragon, WithoutAnActiveZoneTheShaderGetsTheFarZoneAndKeepsTheLastZonesAxes)
{
    Ref<Z::Mesh> mesh = rt::New<Z::Mesh>();
    Ref<MountControllerDragon> a = Dragon();
    a->m_hWorldMaterials->data()[0] = Material();
    Ref<Z::MeshRenderer> world = WorldPart(m_Runner->m_hAnchorA, a->m_hWorldMaterials->data()[0], mesh);
    Ref<Z::GameObject> first = Zone("Zone A", Z::Vector3(3.0f, 1.0f, 7.0f), 90.0f, Z::Vector3(4.0f, 2.0f, 6.0f));
    Ref<Z::GameObject> second = Zone("Zone B", Z::Vector3(-8.0f, 0.0f, 2.0f), 0.0f, Z::Vector3(10.0f, 1.0f, 12.0f));
    MountObject("Untagged")->get_transform()->SetParent(m_Runner->m_hAnchorA->get_transform(), false);
    // Switched off before Init, so the count of 2 shows that the search also takes inactive
    // objects. Zones are not searched for again later, only checked for being active.
    second->SetActive(false);
    a->Init(m_Runner);
    ASSERT_EQ(a->m_hZones->get_Count(), 2) << "the inactive zone is found too, the untagged object is not";
    SeekTo(a, 0);

    // The default player rides with no lateral bound yet: the ratio is 0,
    // not a division by zero.
    auto lateral = [&] {
        Ref<Z::MaterialPropertyBlock> b = rt::New<Z::MaterialPropertyBlock>();
        world->GetPropertyBlock(b);
        return b->GetFloat(Z::Shader::PropertyToID(rt::NewString(MountControllerDragon::kLateralProperty)));
    };
    a->UpdateWorldShader(1.0f / 60.0f, 1.0f);
    EXPECT_EQ(lateral(), 0.0f);
    // The offset of 2 is to the positive side, whose bound is 4, so the ratio is 0.5. An offset of
    // 9 would give 2.25 and is held at 1.
    m_Default->m_vBounds = Z::Vector4(-2.0f, 4.0f, 0.0f, 3.0f);
    m_Default->m_fLateralOffset = 2.0f;
    a->UpdateWorldShader(1.0f / 60.0f, 1.0f);
    EXPECT_FLOAT_EQ(lateral(), 0.5f) << "lateral offset over the bound";
    m_Default->m_fLateralOffset = 9.0f;
    a->UpdateWorldShader(1.0f / 60.0f, 1.0f);
    EXPECT_FLOAT_EQ(lateral(), 1.0f);
    EXPECT_EQ(a->m_iActiveZone, 0);
    EXPECT_EQ(Drawn(world, 34), Z::Color(3.0f, 1.0f, 7.0f, 0.0f));
    const Z::Color forward = Drawn(world, 35), right = Drawn(world, 36);
    EXPECT_NEAR(forward.r, 1.0f, 1e-5f) << "turned a quarter: forward is +X";
    EXPECT_NEAR(right.b, -1.0f, 1e-5f);
    // The block holds half the zone's scale on each axis: (4, 2, 6) becomes 2, 1 and 3.
    EXPECT_FLOAT_EQ(DrawnFloat(world, 37), 2.0f);
    EXPECT_FLOAT_EQ(DrawnFloat(world, 38), 1.0f);
    EXPECT_FLOAT_EQ(DrawnFloat(world, 39), 3.0f);
    EXPECT_FLOAT_EQ(DrawnFloat(world, 26), 450.0f);

    first->SetActive(false);
    // Two frames in a row show that the kept axes and sizes are not lost on the second frame
    // without a zone.
    for (int32_t frame = 0; frame < 2; ++frame)
    {
        a->UpdateWorldShader(1.0f / 60.0f, 1.0f);
        EXPECT_EQ(a->m_iActiveZone, -1) << frame;
        // The centre is moved far away, which puts everything outside the zone. The axes and the
        // half size then make no difference and can stay as they are.
        EXPECT_EQ(Drawn(world, 34), Z::Color(-100000.0f, 0.0f, -100000.0f, 0.0f)) << frame;
        EXPECT_EQ(Drawn(world, 35), forward) << "the last zone's forward stays";
        EXPECT_EQ(Drawn(world, 36), right);
        EXPECT_FLOAT_EQ(DrawnFloat(world, 37), 2.0f) << "and its half size";
        EXPECT_FLOAT_EQ(DrawnFloat(world, 39), 3.0f);
    }

    // The first active zone in the order found wins.
    second->SetActive(true);
    a->UpdateWorldShader(1.0f / 60.0f, 1.0f);
    EXPECT_EQ(a->m_iActiveZone, 1);
    EXPECT_EQ(Drawn(world, 34), Z::Color(-8.0f, 0.0f, 2.0f, 0.0f));
    EXPECT_FLOAT_EQ(DrawnFloat(world, 37), 5.0f);
    // Both zones are active now and the choice goes back to index 0, so the zone in use is not
    // kept just because it was chosen last.
    first->SetActive(true);
    a->UpdateWorldShader(1.0f / 60.0f, 1.0f);
    EXPECT_EQ(a->m_iActiveZone, 0);
}

TEST_F(MountDragon, AMeshSharedByWorldRenderersUnderBothAnchorsGrowsOnce)
{
    Ref<MountControllerDragon> a = Dragon();
    // Slots 0 and 2 are filled and slot 1 is left empty, so a gap among the materials must not end
    // the search.
    a->m_hWorldMaterials->data()[0] = Material();
    a->m_hWorldMaterials->data()[2] = Material();
    Ref<Z::Mesh> shared = rt::New<Z::Mesh>(), other = rt::New<Z::Mesh>();
    for (Ref<Z::Mesh> m : {shared, other})
    {
        // Two corner points give the mesh bounds from (-1, 0, -2) to (3, 1, 2).
        Ref<rt::Array<Z::Vector3>> v = rt::NewArray<Z::Vector3>(2);
        v->data()[0] = Z::Vector3(-1.0f, 0.0f, -2.0f);
        v->data()[1] = Z::Vector3(3.0f, 1.0f, 2.0f);
        m->set_vertices(v);
        m->RecalculateBounds();
    }
    // Three world renderers on the shared mesh (two anchors, two of the
    // materials), one on a material that is not the world's.
    Ref<Z::MeshRenderer> parts[] = {WorldPart(m_Runner->m_hAnchorA, a->m_hWorldMaterials->data()[0], shared),
                                    WorldPart(m_Runner->m_hAnchorA, a->m_hWorldMaterials->data()[0], shared),
                                    WorldPart(m_Runner->m_hAnchorB, a->m_hWorldMaterials->data()[2], shared),
                                    WorldPart(m_Runner->m_hAnchorB, Material(), other)};
    // The inactive part is expected in the block as well, since a part may be switched on later in
    // the level.
    parts[1]->get_gameObject()->SetActive(false);
    a->Init(m_Runner);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(a->m_hWorldBlock->ContainsRenderer(parts[i])) << i;
    }
    EXPECT_FALSE(a->m_hWorldBlock->ContainsRenderer(parts[3]));
    // Grown by 100, 200 and 100 on both sides, once.
    const Z::Bounds b = shared->get_bounds();
    const Z::Vector3 lo = b.get_min(), hi = b.get_max();
    // Each side moves by 100, 200 or 100 once: x runs from -1 - 100 to 3 + 100. Growing once per
    // renderer would make it -301 to 303, so each mesh has to be remembered as done.
    const float got[] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
    const float want[] = {-101.0f, -200.0f, -102.0f, 103.0f, 201.0f, 102.0f};
    for (int32_t k = 0; k < 6; ++k)
    {
        EXPECT_NEAR(got[k], want[k], 1e-3f) << k;
    }
    EXPECT_NEAR(other->get_bounds().get_max().x, 3.0f, 1e-5f) << "not a world material";
}

TEST_F(MountDragon, OnlyTheDragonsCueIdsScoreCountingUpAtTheBody)
{
    Ref<MountControllerDragon> a = Dragon();
    a->Init(m_Runner);
    SeekTo(a, 0);
    m_Default->m_hRootNode->m_hTransform->set_position(Z::Vector3(2.0f, 0.0f, 9.0f));
    int32_t expected = 0;
    // The range goes two ids beyond the scoring ones at both ends and crosses the gaps at 23337 to
    // 23339 and at 23349. 1 + 9 + 3 = 13 of its ids score.
    for (int32_t id = 23334; id <= 23354; ++id)
    {
        const bool scores = id == 23336 || (id >= 23340 && id <= 23348) || (id >= 23350 && id <= 23352);
        m_Session->m_Events.clear();
        a->OnCue(id);
        if (!scores)
        {
            EXPECT_TRUE(m_Session->m_Events.empty()) << id;
            continue;
        }
        ++expected;
        ASSERT_EQ(m_Session->m_Events.size(), 1u) << id;
        EXPECT_EQ(m_Session->m_Events[0].kind, 13) << id;
        // The value is the running count, so ids that do not score must not raise it.
        EXPECT_EQ(m_Session->m_Events[0].value, expected) << id;
        const Z::Vector3 body = m_Default->GetBodyTransform()->get_position();
        EXPECT_FLOAT_EQ(body.x, 2.0f);
        EXPECT_FLOAT_EQ(m_Session->m_Events[0].x, body.x) << id;
        EXPECT_FLOAT_EQ(m_Session->m_Events[0].y, body.y) << id;
    }
    EXPECT_EQ(a->m_iCueCount, 13);
    SeekTo(a, 0);
    EXPECT_EQ(a->m_iCueCount, 0) << "a restart counts again from 0";
}

TEST_F(MountDragon, TwoRoarsInARowNeverPlayTheSameSound)
{
    Ref<MountControllerDragon> a = Dragon();
    a->Init(m_Runner);
    ASSERT_EQ(a->m_hRoarSounds->get_Count(), MountControllerDragon::kRoarCount) << "unknown names still give four ids";
    // An event number next to the real one leaves -1 in place, the mark for no roar yet.
    a->OnScriptCommand(nullptr, 1999, 0.0f);
    EXPECT_EQ(a->m_iLastRoar, -1) << "only event 2000 roars";
    std::vector<int32_t> seen(MountControllerDragon::kRoarCount, 0);
    int32_t last = -1;
    // With four sounds and no immediate repeat, 400 draws make it practically certain that every
    // sound comes up, so the check after the loop does not depend on luck.
    for (int32_t i = 0; i < 400; ++i)
    {
        a->OnScriptCommand(nullptr, MountControllerDragon::kRoarEvent, 0.0f);
        ASSERT_GE(a->m_iLastRoar, 0);
        ASSERT_LT(a->m_iLastRoar, MountControllerDragon::kRoarCount);
        EXPECT_NE(a->m_iLastRoar, last) << i;
        last = a->m_iLastRoar;
        ++seen[last];
    }
    for (int32_t k = 0; k < MountControllerDragon::kRoarCount; ++k)
    {
        EXPECT_GT(seen[k], 0) << "every sound is drawn, sound " << k;
    }
}

TEST_F(MountDragon, TheDefaultPlayerRidesTheDragonWhichKeepsToItsBody)
{
    Ref<MountControllerDragon> a = Dragon();
    a->m_hDragonShadow = MountObject("Shadow")->get_transform();
    a->Init(m_Runner);
    SeekTo(a, 100);
    ASSERT_EQ(m_Session->GetPlayer().Get(), static_cast<Character*>(m_Default.Get()));
    EXPECT_EQ(a->m_hSavedPlayer.Get(), m_Level.Get());
    EXPECT_EQ(m_Default->m_eRideMode, 7);
    EXPECT_EQ(m_Default->m_iSoundSet, 6);
    m_Default->m_hRootNode->m_hTransform->set_position(Z::Vector3(-4.0f, 0.5f, 12.0f));
    // The dragon and its shadow are both put at the body on this tick; the player was moved after
    // the start, so an old place would show.
    a->TickLate(1.0f / 60.0f, FrameTime::ToSeconds(101));
    for (Ref<Z::Transform> t : {a->m_hDragon, a->m_hDragonShadow})
    {
        EXPECT_EQ(t->get_position(), m_Default->GetBodyTransform()->get_position());
    }
    // A restart while the default player rides keeps the first saved one.
    a->OnLevelReset(false);
    // Cleared so that the restart has to apply the ride mode again.
    m_Default->m_eRideMode = 0;
    SeekTo(a, 50);
    EXPECT_EQ(a->m_hSavedPlayer.Get(), m_Level.Get());
    EXPECT_EQ(m_Default->m_eRideMode, 7);
    a->OnLevelReset(true);
    EXPECT_EQ(m_Session->GetPlayer().Get(), m_Level.Get());
}

TEST_F(MountDragon, TheBoostFeedsBothRunnerRecordsAndMarksTheirModes)
{
    // The tunables are a service shared with other tests, so the old ones are kept here and put
    // back on the last line.
    Ref<GameTunables> previous = Services::m_hTunables;
    Services::m_hTunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
    Ref<Z::GameObject> holder = MountObject("Mount Tunables");
    Ref<MountTunables> t = holder->AddComponent<MountTunables>();
    Services::m_hTunables->m_hMountTunables = t;
    // Boost curve: 2 x b; distance curve: 10 - d.
    t->m_hBoostCurve = rt::New<Z::AnimationCurve>();
    // The tangents match the slope between the keys, so both curves are straight lines and the
    // expected values can be worked out by hand.
    t->m_hBoostCurve->AddKey(Z::Keyframe(0.0f, 0.0f, 2.0f, 2.0f));
    t->m_hBoostCurve->AddKey(Z::Keyframe(1.0f, 2.0f, 2.0f, 2.0f));
    t->m_hDistanceCurve = rt::New<Z::AnimationCurve>();
    t->m_hDistanceCurve->AddKey(Z::Keyframe(0.0f, 10.0f, -1.0f, -1.0f));
    t->m_hDistanceCurve->AddKey(Z::Keyframe(10.0f, 0.0f, -1.0f, -1.0f));
    t->m_fBoostFactorA = 3.0f;
    t->m_fBoostFactorB = 0.5f;
    t->m_fDistanceScale = 4.0f;

    Ref<MountControllerDragon> a = Dragon();
    a->Init(m_Runner);
    SeekTo(a, 0);
    // A boost of 0.5 reads 1 on the boost curve. A distance of 8 over the scale of 4 is 2, which
    // reads 10 - 2 = 8 on the distance curve.
    a->m_fBoostB = 0.5f;
    a->m_fNearestDistance = 8.0f;
    Ref<CameraReaction> camera = rt::New<CameraReaction>();
    Ref<PlayerReaction> player = rt::New<PlayerReaction>();
    // The records start with values of their own, which shows that the controller adds to the
    // displacements: 1 + 1 x 3 = 4 for the camera and 0.25 + 8 = 8.25 for the player.
    camera->m_fDisplaceAmount = 1.0f;
    player->m_fDisplace = 0.25f;
    a->OnRunnerRecords(camera, player);
    EXPECT_NEAR(camera->m_fDisplaceAmount, 1.0f + 1.0f * 3.0f, 1e-4f);
    EXPECT_NEAR(camera->m_fDisplacePhase, 1.0f * 0.5f, 1e-4f);
    EXPECT_NEAR(player->m_fDisplace, 0.25f + 8.0f, 1e-4f) << "the curve at 8 / 4";
    EXPECT_EQ(camera->m_iModeA, 2);
    EXPECT_EQ(camera->m_iModeB, 2);
    EXPECT_EQ(player->m_iModeA, 2);
    EXPECT_EQ(player->m_iModeB, 2);

    // A zero distance scale reads the curve's far end (0 here), not NaN.
    t->m_fDistanceScale = 0.0f;
    // The same records go in a second time. The far end of the curve adds 0, so the player's 8.25
    // from the first call stays.
    a->OnRunnerRecords(camera, player);
    EXPECT_NEAR(player->m_fDisplace, 8.25f, 1e-4f);

    // Each frame's shader step decays both boosts by 8 x dt towards 0.
    a->UpdateWorldShader(1.0f / 16.0f, 0.0f);
    EXPECT_NEAR(a->m_fBoostB, 0.25f, 1e-6f);
    // The nearest distance goes back to the largest float once it has been used, so that any
    // distance reported in the next frame is smaller and replaces it.
    EXPECT_EQ(a->m_fNearestDistance, CharacterTypes::kMaxFloat) << "reset for the frame's reports";

    Services::m_hTunables = previous;
}

// The runner's props under the dragon's props object: each placed on the
// ground (height offset 0) every frame until taken, and one a level deeper
// keeping its heading while its group turns.
TEST_F(MountDragon, PropsStayOnTheGroundAndNestedOnesKeepTheirHeadingUntilTaken)
{
    m_Runner->m_hProps = rt::New<List<Ref<LevelProp>>>();
    Ref<Z::Transform> props = MountObject(MountControllerDragon::kPropsName)->get_transform();
    // Makes a prop whose placeholder is also its instance, so moving the prop moves the object
    // under the given parent. Each call raises the runner's count of base props to the full list.
    auto spawn = [&](Ref<Z::Transform> parent) {
        Ref<Z::GameObject> placeholder = MountObject("Placeholder");
        placeholder->get_transform()->SetParent(parent, false);
        Ref<LevelProp> prop = rt::New<LevelProp>();
        prop->m_hPlaceholder = LevelProp::SceneUtils()->WrapGameObject(placeholder);
        prop->m_hInstance = prop->m_hPlaceholder;
        m_Runner->m_hProps->Add(prop);
        m_Runner->m_iBaseProps = m_Runner->m_hProps->get_Count();
        return prop;
    };
    Ref<LevelProp> direct = spawn(props);
    const Z::Quaternion directTurn = Z::Quaternion::Euler(0.0f, 15.0f, 0.0f);
    direct->GetTransform()->set_localRotation(directTurn);
    Ref<Z::Transform> group = MountObject("Group")->get_transform();
    group->SetParent(props, false);
    // The group is turned by 50 degrees before Init, so the nested prop has a heading that must be
    // turned back.
    group->set_localRotation(Z::Quaternion::Euler(0.0f, 50.0f, 0.0f));
    Ref<LevelProp> nested = spawn(group);
    Ref<LevelProp> taken = spawn(props);
    taken->m_bCollected = true;
    // Spawned after the set-up: not one of the level's own props.
    Ref<LevelProp> late = spawn(props);
    // The count is set back to the first three, which leaves the fourth prop in the list but
    // outside the level's own.
    m_Runner->m_iBaseProps = 3;

    Ref<MountControllerDragon> a = Dragon();
    a->Init(m_Runner);
    // A prop straight under the props object does not turn back; one below a group does. The flag
    // is worked out once, in Init.
    ASSERT_EQ(a->m_hProps->get_Count(), 3);
    EXPECT_EQ(a->m_hProps->get_Item(0)->m_hProp, direct);
    EXPECT_FALSE(a->m_hProps->get_Item(0)->m_bCounterRotate);
    // A group's props follow it in the order of the props object's children.
    EXPECT_EQ(a->m_hProps->get_Item(1)->m_hProp, nested);
    EXPECT_TRUE(a->m_hProps->get_Item(1)->m_bCounterRotate);
    EXPECT_EQ(a->m_hProps->get_Item(1)->m_hPropTransform, nested->GetTransform());
    EXPECT_EQ(a->m_hProps->get_Item(2)->m_hProp, taken);
    EXPECT_FALSE(a->m_hProps->get_Item(2)->m_bCounterRotate);

    SeekTo(a, 0);
    // The offsets are not 0, so a 0 afterwards must have been written by the update, and the 4 of
    // the taken prop must have been left alone.
    direct->SetHeightOffset(2.0f);
    nested->SetHeightOffset(3.0f);
    taken->SetHeightOffset(4.0f);
    a->UpdateDragon(0.1f, 0.0f);
    for (Ref<LevelProp> prop : {direct, nested})
    {
        EXPECT_TRUE(prop->m_bHasHeightOffset);
        EXPECT_EQ(prop->m_fHeightOffset, 0.0f);
    }
    EXPECT_EQ(taken->m_fHeightOffset, 4.0f) << "a taken prop keeps its offset";
    EXPECT_FALSE(late->m_bHasHeightOffset);

    a->UpdateParts(0.1f, 0.0f);
    // A local turn of -50 cancels the group's 50. The size of the dot product is used because a
    // quaternion and its negative are the same rotation.
    EXPECT_GT(std::fabs(Z::Quaternion::Dot(nested->GetTransform()->get_localRotation(), Z::Quaternion::Euler(0.0f, -50.0f, 0.0f))), 0.99999f);
    EXPECT_NEAR(std::fmod(nested->GetTransform()->get_eulerAngles().y + 360.0f, 360.0f), 0.0f, 1e-2f) << "facing the level";
    EXPECT_GT(std::fabs(Z::Quaternion::Dot(direct->GetTransform()->get_localRotation(), directTurn)), 0.99999f) << "only nested props turn back";
    // Once taken, a nested prop is left as it is.
    nested->m_bCollected = true;
    // The group turns on to 80, but the taken prop keeps its local -50 and is no longer turned to
    // -80, so from now on it moves with the group.
    group->set_localRotation(Z::Quaternion::Euler(0.0f, 80.0f, 0.0f));
    a->UpdateParts(0.1f, 0.0f);
    EXPECT_GT(std::fabs(Z::Quaternion::Dot(nested->GetTransform()->get_localRotation(), Z::Quaternion::Euler(0.0f, -50.0f, 0.0f))), 0.99999f);
}
}  // namespace mounttest
// Stands at global scope with the full name, outside the namespace, and registers the class that
// ZERUZ_CLASS declares inside MountSession.
ZERUZ_REGISTER(mounttest::MountSession)

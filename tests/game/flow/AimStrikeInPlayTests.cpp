// The charged aim strike over the running game's own parts: the flow's
// judge with its own host, the controlled player in its settled aim pose,
// the input service fed by the input kit, and a level runner whose game
// camera sees a prop straight ahead.  No test host stands in.
#include <gtest/gtest.h>

#include "game/camera/GameCamera.h"
#include "game/character/Player.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/RunnerLists.h"
#include "game/input/ActionJudge.h"
#include "game/input/GameInput.h"
#include "game/input/InputKitManager.h"
#include "game/input/InputSession.h"
#include "game/levelobjects/LevelProp.h"
#include "game/services/GameTunables.h"
#include "game/services/HitTunables.h"
#include "game/services/PrefabPool.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "platform/controller/GameController.h"
#include "platform/inputkit/InputKit.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/flow/FixedScreen.h"
#include "tests/game/scene/SceneFixture.h"

namespace scenefixture
{
namespace
{
using namespace Game;

const char* const kStrikeActions =
    "action 10 Jump.Play\n"
    "bind 10 key 32\n";

class AimStrikeInPlay : public SceneUtilFixture
{
protected:
    void SetUp() override
    {
        SceneUtilFixture::SetUp();
        JoinModuleAssemblies();
        m_Screen = gametest::InstallFixedScreen();
        Services::m_hScreenMetrics = nullptr;
        Ref<Z::GameObject> view = rt::New<Z::GameObject>(Str(GameCamera::kCameraObjectName));
        m_Camera = view->AddComponent<Z::Camera>();
        m_Camera->set_farClipPlane(100.0f);
        // The session first: the camera asks it for its game view, and an
        // earlier case's session may be gone.
        flow = rt::New<GameFlowController>();
        m_Session = Services::m_hSession;
        Services::m_hSession = flow;
        runner = rt::New<Z::GameObject>(Str("Runner"))->AddComponent<LevelRunner>();
        runner->m_hCamera = rt::New<GameCamera>(runner, view);
        runner->EnsureTimedLists();
        runner->m_bPlaying = true;

        flow->m_hRunner = runner;
        flow->m_iIntroMode = -1;  // in play: no presentation sequence runs
        player = rt::New<Player>();
        flow->SetPlayerRaw(player);

        // The level's picking radii, 40 px to accept at 1080 lines.
        m_Radii = rt::New<Z::GameObject>(Str("Targeting"))->AddComponent<TargetingTunables>();
        m_Radii->m_fFarRadius = m_Radii->m_fLockedFarRadius = 80.0f;
        m_Radii->m_fAcceptRadius = m_Radii->m_fLockedAcceptRadius = 40.0f;
        m_Tunables = Services::m_hTunables;
        Services::m_hTunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
        Services::m_hTunables->m_hTargetingTunables = m_Radii;

        gc::SetControllerSource(gc::ControllerSource::kAttached);
        ASSERT_TRUE(InputKitManager::StartKit(kStrikeActions));
        inputkit::Kit::Instance()->SetKeyReader([this](int32_t code) { return code == 32 && held; });
        InputSession::Set(nullptr);
        input = rt::New<GameInput>();
        Services::m_hInput = input;
        input->WireKit(inputkit::Kit::Instance());

        // A target ten units straight ahead, on screen and shown.
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str("Target"));
        go->get_transform()->set_position(m_Camera->ViewportToWorldPoint(Z::Vector3(0.5f, 0.5f, 10.0f), Z::Camera::Mono));
        prop = rt::New<LevelProp>();
        prop->m_hPlaceholder = NodePool::WrapObject(go);
        prop->m_bVisible = true;
        runner->m_hRuntimeProps->Add(prop);
    }
    void TearDown() override
    {
        Services::m_hInput = nullptr;
        inputkit::Kit::Stop();
        gc::SetControllerSource(gc::ControllerSource::kNone);
        Services::m_hTunables = m_Tunables;
        Services::m_hSession = m_Session;
        input = nullptr, prop = nullptr, player = nullptr, flow = nullptr, runner = nullptr, m_Camera = nullptr, m_Radii = nullptr;
        m_Tunables = nullptr, m_Session = nullptr;
        gametest::RestoreScreen(m_Screen);
        Services::m_hScreenMetrics = nullptr;
        SceneUtilFixture::TearDown();
    }
    // One game frame: the kit reads the key, the input service steps its
    // aim window, then the flow's judge takes its step.
    void Frame()
    {
        inputkit::Kit::Instance()->Update(kU);
        input->UpdatePrompts(false, kU, kU);
        // The reticle's loop clock (its visuals are not built here) has run
        // past its first loop, as it has once the reticle shows.
        input->m_fAimFadeC = 1.5f;
        flow->Judge()->Update(kU);
    }
    // Opens a ten-second aim window and charges it; then holds the action
    // until the marker on the prop is fully charged.  Answers the frames
    // held.
    int32_t AimAndCharge()
    {
        input->ConfigureAim(-1, 0, -1, 0, false, false, 10.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, {}, {}, {}, {});
        for (int i = 0; i < 40; ++i)
            Frame();
        EXPECT_EQ(input->GetFirstTargetId(), 0);
        held = true;
        int32_t frames = 0;
        while (input->GetFirstMarkerProgress() <= 0.99f && frames < 600)
            Frame(), ++frames;
        return frames;
    }

    static constexpr float kU = 1.0f / 60.0f;
    bool held = false;
    void* m_Screen = nullptr;
    Ref<Z::Camera> m_Camera;
    Ref<LevelRunner> runner;
    Ref<GameFlowController> flow;
    Ref<GameFlowController> m_Session;
    Ref<Player> player;
    Ref<TargetingTunables> m_Radii;
    Ref<GameTunables> m_Tunables;
    Ref<GameInput> input;
    Ref<LevelProp> prop;
};

// Aiming at the prop marks it; held, its marker charges; released with the
// player in its settled aim pose, the prop is struck: collected, released
// from the input service (counted once), and the camera shakes.  In any
// other pose the charged marker stays and nothing is struck.
TEST_F(AimStrikeInPlay, AChargedStrikeFiresOnThePropUnderTheCursorOnlyInTheAimPose)
{
    for (const int32_t pose : {0, 2, 1})
    {
        SCOPED_TRACE(pose);
        player->m_iPoseState = pose;
        held = false;
        Frame();
        const int32_t frames = AimAndCharge();
        // The gauge fills in its fill time from the first held frame.
        EXPECT_NEAR(static_cast<float>(frames) * kU, GameInput::kGaugeFillTime, 2.0f * kU);
        ASSERT_TRUE(input->m_bAimEngaged);
        ASSERT_TRUE(input->IsAimHit(false));
        const int32_t shakes = flow->GetCameraShakeCount();
        held = false;
        Frame();
        if (pose != 1)
        {
            EXPECT_EQ(input->GetFirstTargetId(), 0);
            EXPECT_FALSE(prop->m_bCollected);
            EXPECT_EQ(flow->GetCameraShakeCount(), shakes);
            EXPECT_EQ(input->m_iReleasedCount, 0);
            input->DropTarget(0);
            continue;
        }
        EXPECT_EQ(input->GetFirstTargetId(), -1);
        EXPECT_TRUE(prop->m_bCollected);
        EXPECT_EQ(flow->GetCameraShakeCount(), shakes + 1);
        EXPECT_EQ(input->m_iReleasedCount, 1);
    }
}
}  // namespace
}  // namespace scenefixture

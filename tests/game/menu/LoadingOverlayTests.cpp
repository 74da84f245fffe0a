// The loading overlay over a prefab the data builder writes (a camera with
// the seven named children, each drawn by a renderer of its own material),
// on a 1280 x 800 screen and a clock the test steps: its states and their
// timing, the frame cap, the bar's fill, the backdrop's colour and the bar
// of the first load only.
#include <gtest/gtest.h>

#include <cmath>

#include "game/camera/BootLoader.h"
#include "game/frontend/FrontEndController.h"
#include "game/menu/LoadingOverlay.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/flow/FixedScreen.h"
#include "tests/game/menu/OverlayPrefab.h"
#include "tests/game/menu/SteppedClock.h"
#include "tests/game/scene/SceneFixture.h"

namespace scenefixture
{
namespace
{
using Game::LoadingOverlay;

using gametest::kFrame;
constexpr float kBarWidth = 600.0f;

class LoadingOverlayTest : public SceneUtilFixture
{
protected:
    const char* Description() const override { return gametest::kOverlayDescription; }
    void SetUp() override
    {
        SceneUtilFixture::SetUp();
        m_Screen = gametest::InstallFixedScreen();
        Game::Services::GetScreenMetrics()->Refresh();
        gametest::InstallSteppedClock();
        m_Root = Instance("prefabs/overlay");
        ASSERT_NE(m_Root.Get(), nullptr);
        m_Overlay = m_Root->AddComponent<LoadingOverlay>();
        m_Overlay->Start();
    }
    void TearDown() override
    {
        gametest::RestoreSteppedClock();
        gametest::RestoreScreen(m_Screen);
        SceneUtilFixture::TearDown();
    }
    // One frame of `dt` seconds.
    void Frame(float dt = kFrame)
    {
        gametest::StepClock(dt);
        m_Overlay->Update();
    }
    Ref<Z::Renderer> RendererOf(Ref<Z::Transform> t) { return t->get_gameObject()->GetComponent<Z::Renderer>(); }
    static int32_t ColourId() { return Game::ShaderPropertyIds::Get(0); }

    void* m_Screen = nullptr;
    Ref<Z::GameObject> m_Root;
    Ref<LoadingOverlay> m_Overlay;
};

TEST_F(LoadingOverlayTest, StartFindsTheChildrenAndStartsHiddenWithAnEmptyBar)
{
    EXPECT_EQ(rt::ToUtf8(m_Overlay->m_hContent->get_name().Get()), "Content");
    EXPECT_EQ(rt::ToUtf8(m_Overlay->m_hBarBack->get_name().Get()), "BarBack");
    EXPECT_EQ(m_Overlay->m_hFadeRenderers->get_Count(), 4);
    EXPECT_EQ(m_Overlay->m_hBarRenderers->get_Count(), 2);
    EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kHidden);
    EXPECT_FLOAT_EQ(m_Overlay->m_hBarFill->get_localScale().x, 0.0f);
    EXPECT_FLOAT_EQ(m_Overlay->m_hBarFill->get_localPosition().x, -kBarWidth * 0.5f);
}

TEST_F(LoadingOverlayTest, ShowAppearsForAFifthOfASecondThenWaits)
{
    m_Overlay->Show(m_Root->GetComponent<Z::Camera>());
    EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kAppearing);
    // 0.25 s in 15 frames of 1/60 s.
    for (int i = 0; i < 15; ++i)
        Frame();
    EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kWaiting);
    // The panel sits 220 reference units in from the right and 140 up from
    // the bottom of an 800-line screen, scaled by 800 / 1080 (no slide
    // curves: the slide term is -64).
    const float l = 800.0f / 1080.0f;
    const Z::Vector3 p = m_Overlay->m_hContent->get_localPosition();
    EXPECT_NEAR(p.x, 640.0f - 220.0f * l - 64.0f * l, 1e-3f);
    EXPECT_NEAR(p.y, 140.0f * l - 400.0f, 1e-3f);
    EXPECT_FLOAT_EQ(p.z, 5.0f);
    EXPECT_FLOAT_EQ(m_Overlay->m_hContent->get_localScale().x, l);
}

// The overlay's own camera (the boot camera, which outlives the boot) draws
// only while the overlay shows: hidden, it would draw the next scenes'
// objects of its layers over their own cameras.
TEST_F(LoadingOverlayTest, ItsCameraDrawsOnlyWhileTheOverlayShows)
{
    Ref<Z::Camera> camera = m_Root->GetComponent<Z::Camera>();
    ASSERT_NE(camera.Get(), nullptr);
    m_Overlay->Hide();
    EXPECT_FALSE(camera->get_enabled()) << "hidden from the start";
    m_Overlay->Show(camera);
    EXPECT_TRUE(camera->get_enabled());
    for (int i = 0; i < 15; ++i)
        Frame();
    m_Overlay->Finish(true);
    for (int i = 0; i < 60 && m_Overlay->GetState() != LoadingOverlay::kHidden; ++i)
    {
        EXPECT_TRUE(camera->get_enabled()) << "while it finishes";
        Frame();
    }
    ASSERT_EQ(m_Overlay->GetState(), LoadingOverlay::kHidden);
    EXPECT_FALSE(camera->get_enabled()) << "after it hid itself";
    m_Overlay->Show(nullptr);
    EXPECT_TRUE(camera->get_enabled()) << "shown again for the next load";
    m_Overlay->Hide();
    EXPECT_FALSE(camera->get_enabled());
}

TEST_F(LoadingOverlayTest, FinishHidesOrStaysFinishedWhenItsClockReachesHalfASecond)
{
    for (bool autoHide : {true, false})
    {
        m_Overlay->Show(nullptr);
        float shown = 0.0f;
        for (int i = 0; i < 15; ++i)
            Frame(), shown += kFrame;
        m_Overlay->Finish(autoHide);
        // The finish clock, as the frames add it up.
        float finish = 0.0f;
        while (true)
        {
            if (shown > 0.2f)
                finish += kFrame;
            shown += kFrame;
            Frame();
            if (finish >= 0.5f)
                break;
            EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kFinishing) << autoHide << " at " << finish;
        }
        EXPECT_EQ(m_Overlay->GetState(), autoHide ? LoadingOverlay::kHidden : LoadingOverlay::kFinished) << autoHide;
        EXPECT_EQ(RendererOf(m_Overlay->m_hIcon)->get_enabled(), !autoHide);
        // A finish fills the bar to 100 whatever it showed.
        m_Overlay->Hide();
    }
}

TEST_F(LoadingOverlayTest, ALongFrameCountsASixtiethOfASecond)
{
    m_Overlay->Show(nullptr);
    Frame(0.5f);
    EXPECT_FLOAT_EQ(m_Overlay->m_fShownTime, kFrame);
    EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kAppearing);
    // The rings turned by 900 degrees a second over that sixtieth: 15.
    EXPECT_NEAR(m_Overlay->m_hSpinnerA->get_localEulerAngles().z, 360.0f - 15.0f, 1e-2f);
}

TEST_F(LoadingOverlayTest, ProgressFillsTheBarFromItsLeftEdgeWithinItsWidth)
{
    struct Case
    {
        float percent, scale, x;
    } cases[] = {{150.0f, kBarWidth, 0.0f}, {-5.0f, 0.0f, -kBarWidth * 0.5f}, {25.0f, kBarWidth * 0.25f, -kBarWidth * 0.375f}};
    for (const Case& c : cases)
    {
        m_Overlay->SetProgress(c.percent);
        EXPECT_FLOAT_EQ(m_Overlay->m_hBarFill->get_localScale().x, c.scale) << c.percent;
        EXPECT_FLOAT_EQ(m_Overlay->m_hBarFill->get_localPosition().x, c.x) << c.percent;
        EXPECT_FLOAT_EQ(m_Overlay->m_hBarFill->get_localPosition().y, -300.0f) << c.percent;
        EXPECT_FLOAT_EQ(m_Overlay->m_hBarFill->get_localScale().y, 8.0f) << c.percent;
    }
}

TEST_F(LoadingOverlayTest, TheBackdropTakesTheTargetCamerasColourOrBlack)
{
    m_Overlay->Show(nullptr);
    Z::Color c = m_Overlay->m_hBackdropMaterial->GetColor(ColourId());
    EXPECT_FLOAT_EQ(c.r, 0.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    m_Overlay->Show(m_Root->GetComponent<Z::Camera>());
    c = m_Overlay->m_hBackdropMaterial->GetColor(ColourId());
    EXPECT_FLOAT_EQ(c.r, 0.2f);
    EXPECT_FLOAT_EQ(c.g, 0.4f);
    EXPECT_FLOAT_EQ(c.b, 0.6f);
}

TEST_F(LoadingOverlayTest, ASecondShowAfterACompletedFinishHasNoBar)
{
    m_Overlay->Show(nullptr);
    for (int i = 0; i < 15; ++i)
        Frame();
    m_Overlay->SetProgress(40.0f);
    m_Overlay->Finish(true);
    for (int i = 0; i < 40 && m_Overlay->GetState() != LoadingOverlay::kHidden; ++i)
        Frame();
    ASSERT_EQ(m_Overlay->GetState(), LoadingOverlay::kHidden);
    // The finish ran the fill to 100.
    EXPECT_FLOAT_EQ(m_Overlay->m_hBarFill->get_localScale().x, kBarWidth);
    m_Overlay->Show(nullptr);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kWaiting);
    EXPECT_FALSE(m_Overlay->m_barEnabled);
    EXPECT_FALSE(RendererOf(m_Overlay->m_hBarFill)->get_enabled());
    EXPECT_FALSE(RendererOf(m_Overlay->m_hBarBack)->get_enabled());
    EXPECT_TRUE(RendererOf(m_Overlay->m_hIcon)->get_enabled());
}

// The front end takes over the overlay a boot left on its camera's object:
// found by the boot camera's name at its start, shown only when hidden,
// finished (hidden once its half second is over when hidden fully), and
// done when hidden or finished.  Without that object the front end
// shows nothing, hides nothing and counts the overlay as done.
TEST_F(LoadingOverlayTest, TheFrontEndFindsTheBootsOverlayShowsItWhenHiddenAndHidesIt)
{
    Ref<Z::GameObject> holder = rt::New<Z::GameObject>(rt::NewString("FrontEnd"));
    Ref<Game::FrontEndController> alone = holder->AddComponent<Game::FrontEndController>();
    alone->Start();
    EXPECT_EQ(alone->m_hLoadingOverlay.Get(), nullptr);
    EXPECT_FALSE(alone->ShowLoadingOverlay());
    alone->HideLoadingOverlay(true);
    EXPECT_TRUE(alone->IsLoadingOverlayDone());
    EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kHidden) << "another object's overlay is not touched";

    m_Root->set_name(rt::NewString(Game::BootLoader::kCameraName));
    Ref<Game::FrontEndController> fe = holder->AddComponent<Game::FrontEndController>();
    fe->Start();
    ASSERT_EQ(fe->m_hLoadingOverlay.Get(), m_Overlay.Get());
    EXPECT_TRUE(fe->IsLoadingOverlayDone()) << "hidden";
    EXPECT_TRUE(fe->ShowLoadingOverlay());
    EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kAppearing);
    EXPECT_FALSE(fe->IsLoadingOverlayDone());
    for (int i = 0; i < 15; ++i)
        Frame();
    ASSERT_EQ(m_Overlay->GetState(), LoadingOverlay::kWaiting);
    // Shown already: a second show does not restart it.
    EXPECT_TRUE(fe->ShowLoadingOverlay());
    EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kWaiting);
    fe->HideLoadingOverlay(true);
    EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kFinishing);
    for (int i = 0; i < 40 && m_Overlay->GetState() != LoadingOverlay::kHidden; ++i)
    {
        EXPECT_FALSE(fe->IsLoadingOverlayDone()) << i;
        Frame();
    }
    EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kHidden);
    EXPECT_TRUE(fe->IsLoadingOverlayDone());
    // Kept when not hidden fully: finished, and done.
    EXPECT_TRUE(fe->ShowLoadingOverlay());
    for (int i = 0; i < 15; ++i)
        Frame();
    fe->HideLoadingOverlay(false);
    for (int i = 0; i < 40 && m_Overlay->GetState() != LoadingOverlay::kFinished; ++i)
        Frame();
    EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kFinished);
    EXPECT_TRUE(fe->IsLoadingOverlayDone());
}

// The game flow's slow-load notice is the same overlay: a load that takes
// long shows it, the end of the load hides it, and the load stays busy
// (the notice not gone) until it has finished hiding.
TEST_F(LoadingOverlayTest, TheSlowLoadNoticeIsTheOverlayAndIsGoneOnlyOnceItHasHidden)
{
    Ref<Z::GameObject> holder = rt::New<Z::GameObject>(rt::NewString("FrontEnd"));
    m_Root->set_name(rt::NewString(Game::BootLoader::kCameraName));
    Ref<Game::FrontEndController> fe = holder->AddComponent<Game::FrontEndController>();
    fe->Start();
    ASSERT_EQ(fe->m_hLoadingOverlay.Get(), m_Overlay.Get());
    EXPECT_TRUE(fe->IsNoticeGone()) << "hidden";
    fe->ShowSlowLoadNotice();
    EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kAppearing);
    EXPECT_FALSE(fe->IsNoticeGone());
    for (int i = 0; i < 15; ++i)
        Frame();
    fe->HideSlowLoadNotice(true);
    EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kFinishing);
    int frames = 0;
    for (; frames < 60 && !fe->IsNoticeGone(); ++frames)
        Frame();
    EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kHidden);
    EXPECT_GT(frames, 1) << "the notice takes its finishing time to go";
    EXPECT_LT(frames, 60);
}
}  // namespace
}  // namespace scenefixture

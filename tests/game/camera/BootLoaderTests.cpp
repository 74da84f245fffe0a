// The boot loader over the overlay's camera prefab (renamed to the boot
// camera's name) in a scene without a video root: the frame-counted
// start-up and its settings, the variant table, the capped loading-phase
// delays, the bar's scripted and random steps and its cap, and the
// activation rule.
#include <gtest/gtest.h>

#include <cmath>

#include "game/camera/BootLoader.h"
#include "game/menu/LoadingOverlay.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "tests/game/flow/FixedScreen.h"
#include "tests/game/menu/BootSettingsProbe.h"
#include "tests/game/menu/OverlayPrefab.h"
#include "tests/game/menu/SteppedClock.h"
#include "tests/game/scene/SceneFixture.h"

namespace scenefixture
{
namespace
{
using Game::BootLoader;
using Game::LoadingOverlay;

using gametest::kFrame;

// Fixture that drives the loader by hand: each Frame is one Update call, so a test can name the
// exact call on which something must happen. The camera, its overlay and the loader are made anew
// for each test.
class BootLoaderTest : public SceneUtilFixture
{
protected:
    const char* Description() const override { return gametest::kOverlayDescription; }
    void SetUp() override
    {
        SceneUtilFixture::SetUp();
        m_Screen = gametest::InstallFixedScreen();
        gametest::InstallSteppedClock();
        gametest::ResetBootSettings();
        m_Camera = Instance("prefabs/overlay");
        // A fatal failure here skips the test body, but TearDown still runs, so the screen and
        // clock are installed before this point.
        ASSERT_NE(m_Camera.Get(), nullptr);
        // The name must be set before the first Frame calls, because the loader's set-up has to
        // end up holding this camera.
        m_Camera->set_name(Str(BootLoader::kCameraName));
        m_Overlay = m_Camera->AddComponent<LoadingOverlay>();
        m_Overlay->Start();
        m_Boot = rt::New<Z::GameObject>(Str("Boot"))->AddComponent<BootLoader>();
    }
    void TearDown() override
    {
        gametest::RestoreSteppedClock();
        gametest::RestoreScreen(m_Screen);
        SceneUtilFixture::TearDown();
    }
    void Frame(float dt = kFrame)
    {
        // The clock moves first, so the Update below sees dt as its own frame's delta.
        gametest::StepClock(dt);
        m_Boot->Update();
    }

    // What InstallFixedScreen returned, kept to be handed back in TearDown.
    void* m_Screen = nullptr;
    Ref<Z::GameObject> m_Camera;
    Ref<LoadingOverlay> m_Overlay;
    Ref<BootLoader> m_Boot;
};

TEST_F(BootLoaderTest, SettingsComeOnTheThirdCallAndTheSetUpOnTheFourth)
{
    const gametest::BootSettings before = gametest::ReadBootSettings();
    // Shown first so that the later kHidden check proves the set-up hid it; an overlay that was
    // never shown would pass anyway.
    m_Overlay->Show(nullptr);
    for (int call = 1; call <= 2; ++call)
    {
        Frame();
        const gametest::BootSettings s = gametest::ReadBootSettings();
        EXPECT_EQ(s.targetFrameRate, before.targetFrameRate) << call;
        EXPECT_EQ(s.sleepTimeout, before.sleepTimeout) << call;
        EXPECT_EQ(s.autorotation, before.autorotation) << call;
    }
    Frame();
    // (The platform has no cursor to hide: its visibility reads true.)
    const gametest::BootSettings s = gametest::ReadBootSettings();
    EXPECT_EQ(s.targetFrameRate, 60);
    EXPECT_EQ(s.sleepTimeout, -1);
    EXPECT_EQ(s.autorotation, 0u) << "rotations 1, 4, 8 and 2 off";
    EXPECT_TRUE(m_Boot->m_setupPending);
    EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kAppearing) << "the set-up has not run";

    Frame();
    EXPECT_FALSE(m_Boot->m_setupPending);
    // Fatal because the next lines dereference the camera. Orthographic size is half the view
    // height, so 800 lines give 400.
    ASSERT_NE(m_Boot->m_hCamera.Get(), nullptr);
    // One world unit a pixel on the 800-line screen.
    EXPECT_FLOAT_EQ(m_Boot->m_hCamera->get_orthographicSize(), 400.0f);
    EXPECT_EQ(m_Boot->m_hCamera->get_eventMask(), 0);
    EXPECT_EQ(m_Boot->m_hOverlay.Get(), m_Overlay.Get());
    EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kHidden) << "the set-up hides the overlay";
    EXPECT_EQ(m_Boot->m_hVideoCamera.Get(), nullptr) << "no video root";
}

// The choice follows height / width, and each bound belongs to the lower variant: 0.74 and up
// gives 0, 0.68 gives 1, 0.61 gives 2, 0.55 gives 3, anything less 4. So 1920 x 1080, at 0.5625,
// is variant 3.
TEST(BootLoaderVariants, TheAspectRatioChoosesTheVideoVariant)
{
    struct Case
    {
        int width, height, variant;
    } cases[] = {{2732, 2048, 0}, {2436, 1125, 4}, {1920, 1080, 3}, {1024, 768, 0}, {1000, 740, 0}, {1000, 739, 1}, {1000, 680, 1},
                 {1000, 679, 2}, {1000, 610, 2}, {1000, 609, 3}, {1000, 550, 3}, {1000, 549, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(BootLoader::ChooseVariant(c.width, c.height), c.variant) << c.width << " x " << c.height;
}

TEST_F(BootLoaderTest, TheLoadingDelaysRunInCappedFrameTime)
{
    // These four calls use up the start-up. They add nothing to m_fLoadTime, which the loop below
    // expects to start from zero.
    for (int i = 0; i < 4; ++i)
        Frame();
    ASSERT_FALSE(m_Boot->m_setupPending);
    // Frames of half a second count a sixtieth each: the overlay shows in
    // the frame whose sum of capped deltas passes 0.1 s.
    float load = 0.0f;
    int frames = 0;
    // The comparison is strict: six capped frames reach only 0.1 s, and the seventh, at about
    // 0.117 s, shows the overlay.
    while (load <= BootLoader::kOverlayDelay)
    {
        EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kHidden) << frames;
        load += kFrame;
        ++frames;
        Frame(0.5f);
        EXPECT_FLOAT_EQ(m_Boot->m_fLoadTime, load);
    }
    // Without the cap, the first half-second frame would already have passed the delay and the
    // count would be 1.
    EXPECT_EQ(frames, 7);
    EXPECT_EQ(m_Overlay->GetState(), LoadingOverlay::kAppearing);
    EXPECT_EQ(m_Overlay->m_hTargetCamera.Get(), m_Boot->m_hCamera.Get());
    EXPECT_EQ(m_Boot->m_hLoad.Get(), nullptr) << "the load starts after 0.3 s";
}

TEST_F(BootLoaderTest, TheBarTakesTheScriptedStepsFromTheSecondThenStopsAt96)
{
    // AdvanceBar is called directly and the set-up never runs here, so the overlay handle is
    // filled in by hand.
    m_Boot->m_hOverlay = m_Overlay;
    float target = m_Boot->m_fTargetProgress;
    std::vector<float> targets;
    // Twenty simulated seconds. With at most 0.4 s between steps there is room for some 50, while
    // steps of at least 4 need no more than 24 to reach 96.
    for (int i = 0; i < 60 * 20; ++i)
    {
        m_Boot->AdvanceBar(kFrame);
        if (m_Boot->m_fTargetProgress != target)
        {
            target = m_Boot->m_fTargetProgress;
            targets.push_back(target);
            // The wait is drawn in the same call that changes the target, so it is still whole
            // when read here.
            EXPECT_GE(m_Boot->m_fStepCountdown, 0.2f);
            EXPECT_LE(m_Boot->m_fStepCountdown, 0.4f);
        }
        EXPECT_LE(m_Boot->m_fShownProgress, BootLoader::kBarCap);
    }
    ASSERT_GE(targets.size(), 5u);
    // Only changes are recorded, and the first one is already kProgressSteps[1], hence the index
    // shifted by one.
    for (int k = 1; k < BootLoader::kStepCount; ++k)
        EXPECT_FLOAT_EQ(targets[k - 1], BootLoader::kProgressSteps[k]) << "step " << k;
    // Then random steps of 4 to 8 up to the cap.
    for (size_t k = BootLoader::kStepCount - 1; k < targets.size(); ++k)
    {
        const float step = targets[k] - targets[k - 1];
        // The last step may be shorter than 4 because the cap cuts it: from 93, a draw of 5 stops
        // at 96, a step of 3.
        EXPECT_TRUE(targets[k] == BootLoader::kBarCap || (step >= 4.0f && step <= 8.0f)) << k << ": " << step;
    }
    EXPECT_FLOAT_EQ(targets.back(), BootLoader::kBarCap);
    // If the bar settled at or below this threshold, MayActivate could never return true.
    EXPECT_GT(m_Boot->m_fShownProgress, BootLoader::kActivationBar);
    // The overlay shows what the bar shows: 600 units wide at 100.
    EXPECT_NEAR(m_Overlay->m_hBarFill->get_localScale().x, 6.0f * m_Boot->m_fShownProgress, 1e-3f);
}

// The bar must be strictly above 95, while a load of exactly 0.9 is enough. The last row shows
// that activation already allowed is not granted again.
TEST(BootLoaderActivation, ActivationWaitsForTheBarTheLoadAndThePermission)
{
    struct Case
    {
        float shown, load;
        bool allow, allowed, activates;
    } cases[] = {{95.5f, 0.9f, true, false, true},  {95.0f, 0.9f, true, false, false}, {96.0f, 0.89f, true, false, false},
                 {96.0f, 0.9f, false, false, false}, {96.0f, 0.9f, true, true, false}};
    for (const Case& c : cases)
        EXPECT_EQ(BootLoader::MayActivate(c.shown, c.load, c.allow, c.allowed), c.activates) << c.shown << " " << c.load << " " << c.allow << c.allowed;
}
}  // namespace
}  // namespace scenefixture

// The picture show over real backdrops on the fixture's quads under the
// runner's level root: the restart's pick of the latest passed picture,
// the switch's two-half fade with the swap half way, the highest of
// several passed switch frames, and empty entries passed over.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "game/actors/PictureShowActor.h"
#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/level2d/Level2DBackground.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "tests/game/camera/ShaderGlobalsProbe.h"
#include "tests/game/flow/FixedScreen.h"
#include "tests/game/scene/SceneFixture.h"

namespace pictureshowtest
{
using namespace Game;
namespace Z = ZeruzEngine;

class PictureShow : public scenefixture::SceneUtilFixture
{
protected:
    static constexpr int32_t kPictures = 4;
    void SetUp() override
    {
        scenefixture::SceneUtilFixture::SetUp();
        const bool playing = IsWorldPlaying();
        SetIsWorldPlaying(false);
        Services::GetObjectFactory();
        SetIsWorldPlaying(playing);
        m_Previous = Services::m_hSession;
        Services::m_hSession = rt::New<GameFlowController>();
        m_Runner = rt::New<Z::GameObject>(Str("Level"))->AddComponent<LevelRunner>();
        for (int32_t i = 0; i < kPictures; ++i)
        {
            Ref<Z::GameObject> quad = Instance("prefabs/quad");
            quad->get_transform()->SetParent(m_Runner->get_transform(), false);
            Ref<Level2DBackground> b = quad->AddComponent<Level2DBackground>();
            for (int32_t l = 0; l < Level2DBackground::kLayers; ++l)
                b->layers->Add(rt::New<Level2DBackgroundLayer>());
            m_Pictures.push_back(b);
        }
        m_Show = rt::New<Z::GameObject>(Str("Show"))->AddComponent<PictureShowActor>();
        m_Show->m_cFadeColor = Z::Color(1.0f, 0.0f, 0.0f, 1.0f);
    }
    void TearDown() override
    {
        Services::m_hSession = m_Previous;
        m_Previous = nullptr;
        m_Runner = nullptr;
        m_Show = nullptr;
        m_Pictures.clear();
        scenefixture::SceneUtilFixture::TearDown();
    }
    // Switch frames and pictures (-1 an empty entry).
    void Author(std::vector<int32_t> frames, std::vector<int32_t> pictures)
    {
        m_Show->m_aSwitchFrames = rt::NewArray<int32_t>(static_cast<int32_t>(frames.size()));
        m_Show->m_aPictures = rt::NewArray<Ref<Level2DBackground>>(static_cast<int32_t>(pictures.size()));
        for (size_t i = 0; i < frames.size(); ++i)
            (*m_Show->m_aSwitchFrames)[static_cast<int32_t>(i)] = frames[i];
        for (size_t i = 0; i < pictures.size(); ++i)
            (*m_Show->m_aPictures)[static_cast<int32_t>(i)] = pictures[i] < 0 ? nullptr : m_Pictures[static_cast<size_t>(pictures[i])];
        m_Show->Init(m_Runner);
    }
    void SeekTo(int32_t frame)
    {
        m_Runner->m_fLevelTime = FrameTime::ToSeconds(frame);
        m_Show->OnSeek();
    }
    // The pictures shown, by index.
    std::vector<int32_t> Shown()
    {
        std::vector<int32_t> on;
        for (size_t i = 0; i < m_Pictures.size(); ++i)
            if (m_Pictures[i]->get_gameObject()->get_activeSelf())
                on.push_back(static_cast<int32_t>(i));
        return on;
    }
    Z::Color Tint(int32_t i)
    {
        return m_Pictures[static_cast<size_t>(i)]->GetComponent<Z::Renderer>()->get_sharedMaterial()->GetColor(Str(Level2DBackground::kTintProperty));
    }

    Ref<GameFlowController> m_Previous;
    Ref<LevelRunner> m_Runner;
    Ref<PictureShowActor> m_Show;
    std::vector<Ref<Level2DBackground>> m_Pictures;
};

TEST_F(PictureShow, ARestartShowsTheLatestPassedPictureAndNoneBeforeTheFirstFrame)
{
    Author({100, 200, 300}, {0, 1, 2});
    EXPECT_EQ(m_Show->m_hElements->get_Count(), kPictures) << "every backdrop under the level root";
    EXPECT_TRUE(Shown().empty()) << "set up hidden";
    m_Show->m_iCurrent = 1;
    SeekTo(99);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(m_Show->m_iCurrent, 1) << "kept";
    SeekTo(250);
    EXPECT_EQ(Shown(), std::vector<int32_t>{1});
    EXPECT_EQ(m_Show->m_iCurrent, 1);
    EXPECT_EQ(Tint(1), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
    SeekTo(300);
    EXPECT_EQ(Shown(), std::vector<int32_t>{2});
}

TEST_F(PictureShow, ASwitchFadesOutSwapsHalfWayAndFadesBackIn)
{
    Author({0, 100}, {0, 1});
    SeekTo(50);
    ASSERT_EQ(Shown(), std::vector<int32_t>{0});
    m_Show->Tick(0.25f, FrameTime::ToSeconds(99));
    EXPECT_FALSE(m_Show->m_bSwitching);
    m_Show->Tick(0.25f, FrameTime::ToSeconds(100));
    ASSERT_TRUE(m_Show->m_bSwitching);
    EXPECT_EQ(m_Show->m_iTarget, 1);
    // A quarter in (of 1 s): the old picture half way to the fade colour.
    m_Show->Tick(0.25f, 1.9f);
    EXPECT_EQ(Shown(), std::vector<int32_t>{0});
    EXPECT_EQ(Tint(0), Z::Color(0.5f, 0.0f, 0.0f, 0.5f));
    // Half way: swapped, the new one at the full fade colour.
    m_Show->Tick(0.25f, 2.0f);
    EXPECT_EQ(Shown(), std::vector<int32_t>{1});
    EXPECT_EQ(m_Show->m_iCurrent, 1);
    EXPECT_EQ(Tint(1), Z::Color(1.0f, 0.0f, 0.0f, 1.0f));
    m_Show->Tick(0.25f, 2.1f);
    EXPECT_EQ(Tint(1), Z::Color(0.5f, 0.0f, 0.0f, 0.5f));
    m_Show->Tick(0.25f, 2.2f);
    EXPECT_TRUE(m_Show->m_bSwitching) << "1 s is not past 1 s";
    m_Show->Tick(0.25f, 2.3f);
    EXPECT_FALSE(m_Show->m_bSwitching);
    EXPECT_EQ(Tint(1), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Shown(), std::vector<int32_t>{1});
}

TEST_F(PictureShow, SeveralPassedFramesGoStraightToTheHighestAndEmptyEntriesAreSkipped)
{
    Author({0, 100, 110, 120, 130}, {0, 1, 2, 3, -1});
    SeekTo(10);
    // Frames 100 to 130 all passed in one step: picture 3 (entry 4 empty).
    m_Show->Tick(0.25f, FrameTime::ToSeconds(140));
    EXPECT_EQ(m_Show->m_iTarget, 3);
    for (int32_t i = 0; i < 5; ++i)
        m_Show->Tick(0.25f, FrameTime::ToSeconds(141 + i));
    EXPECT_EQ(Shown(), std::vector<int32_t>{3});
    // A restart past the empty entry's frame shows the one before it.
    SeekTo(200);
    EXPECT_EQ(Shown(), std::vector<int32_t>{3});
    EXPECT_EQ(m_Show->m_iCurrent, 3);
    // Only entries above the current one are looked at.
    m_Show->Tick(0.25f, FrameTime::ToSeconds(300));
    EXPECT_FALSE(m_Show->m_bSwitching);
}

// With the scene's picture camera, Init makes the view: the camera draws
// into its 1280 x 720 texture, which the screen child of player 12's model
// shows.  A restart activates it and marks it for a refresh, the next
// update refreshes it (the camera clears to the settings' background), a
// deactivating reset gives the camera back and the actor's end releases
// the view.  Without the camera there is no view.
TEST_F(PictureShow, TheScenesPictureCameraDrawsIntoTheViewThatPlayerTwelvesScreenShows)
{
    void* screenSaved = gametest::InstallFixedScreen();
    void* graphicsSaved = gametest::AllowRenderTextures();
    Ref<ScreenMetrics> metricsSaved = Services::m_hScreenMetrics;
    Services::m_hScreenMetrics = rt::New<ScreenMetrics>();
    Services::m_hScreenMetrics->SetScreenHeight(800);
    Services::m_hScreenMetrics->SetRenderScale(1.0f);
    Author({100}, {0});
    EXPECT_EQ(m_Show->m_hView, nullptr) << "no camera in the scene";
    Ref<Z::Camera> camera = rt::New<Z::GameObject>(Str(PictureShowActor::kCameraName))->AddComponent<Z::Camera>();
    Ref<Character> owner = rt::New<Character>();
    Ref<CharacterModel> model = rt::New<Z::GameObject>(Str("Model"))->AddComponent<CharacterModel>();
    Ref<Z::GameObject> screen = Instance("prefabs/quad");
    screen->set_name(Str(PictureShowActor::kScreenChild));
    screen->get_transform()->SetParent(model->get_transform(), false);
    owner->SetModel(model);
    Services::m_hSession->SetExtraCharacter(PictureShowActor::kScreenOwner, owner);
    m_Show->Init(m_Runner);
    Ref<RenderTextureView> view = m_Show->m_hView;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_hSourceCamera.Get(), camera.Get());
    ASSERT_NE(view->m_hTexture, nullptr);
    EXPECT_EQ(view->GetSettings()->m_iHeight, 720);
    EXPECT_EQ(view->GetSettings()->m_iWidth, 1280);
    Ref<Z::Material> shown = screen->GetComponent<Z::Renderer>()->get_material();
    SeekTo(100);
    EXPECT_TRUE(view->m_bActive);
    EXPECT_TRUE(view->m_bRefreshPending);
    EXPECT_EQ(camera->get_targetTexture().Get(), view->m_hTexture.Get());
    EXPECT_EQ(shown->get_mainTexture().Get(), static_cast<Z::Texture*>(view->m_hTexture.Get()));
    m_Show->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(101));
    EXPECT_FALSE(view->m_bRefreshPending);
    const Z::Color clear = camera->get_backgroundColor();
    EXPECT_NEAR(clear.r, 36.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(clear.g, 14.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(clear.b, 59.0f / 255.0f, 1e-6f);
    EXPECT_EQ(clear.a, 1.0f);
    m_Show->OnLevelReset(true);
    EXPECT_FALSE(view->m_bActive);
    EXPECT_EQ(camera->get_targetTexture(), nullptr);
    m_Show->OnDestroy();
    EXPECT_EQ(view->m_hOverlayCamera, nullptr) << "released";
    Services::m_hScreenMetrics = metricsSaved;
    gametest::RestoreScreen(screenSaved);
    gametest::RestoreRenderTextures(graphicsSaved);
}
}  // namespace pictureshowtest

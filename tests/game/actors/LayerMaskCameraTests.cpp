// The mask camera's texture and set-up on the null device: the texture
// follows the camera's pixel size and is made again only when that changes,
// the mask camera copies the main one and stays disabled, and the game-view
// effects get the texture.  The null device makes no default-format
// texture, so the mask's colours are the picture suite's
// (PictureLayerMaskCamera*), drawn on llvmpipe.
#include <gtest/gtest.h>

#include "game/actors/LayerMaskCamera.h"
#include "game/camera/GameViewEffects.h"
#include "game/flow/GameFlowController.h"
#include "game/services/Services.h"
#include "tests/game/actors/ScreenSize.h"
#include "tests/game/camera/ShaderGlobalsProbe.h"
#include "tests/game/flow/FixedScreen.h"
#include "tests/game/scene/SceneFixture.h"

namespace scenefixture
{
namespace
{
using Game::LayerMaskCamera;

class LayerMaskCameraTest : public SceneUtilFixture
{
protected:
    void SetUp() override
    {
        SceneUtilFixture::SetUp();
        m_Screen = gametest::InstallFixedScreen();
        m_Graphics = gametest::AllowRenderTextures();
        m_PreviousSession = Game::Services::m_hSession;
        Game::Services::m_hSession = rt::New<Game::GameFlowController>();
        m_MaskCamera = rt::New<Z::GameObject>(Str("Mask Camera"))->AddComponent<Z::Camera>();
        m_Object = rt::New<Z::GameObject>(Str("Main Camera"));
        m_Camera = m_Object->AddComponent<Z::Camera>();
        m_Mask = m_Object->AddComponent<LayerMaskCamera>();
        m_Mask->m_hMaskCamera = m_MaskCamera;
    }
    void TearDown() override
    {
        m_Mask = nullptr;
        m_Camera = m_MaskCamera = nullptr;
        m_Object = nullptr;
        Game::Services::m_hSession = m_PreviousSession;
        m_PreviousSession = nullptr;
        // Back to the fixed screen's size for the tests after this one.
        gametest::SetScreenSize(1280, 800);
        gametest::RestoreScreen(m_Screen);
        gametest::RestoreRenderTextures(m_Graphics);
        SceneUtilFixture::TearDown();
    }

    void* m_Screen = nullptr;
    void* m_Graphics = nullptr;
    Ref<Game::GameFlowController> m_PreviousSession;
    Ref<Z::GameObject> m_Object;
    Ref<Z::Camera> m_Camera, m_MaskCamera;
    Ref<LayerMaskCamera> m_Mask;
};

TEST_F(LayerMaskCameraTest, TheTextureFollowsThePixelSizeAndIsReplacedOnlyWhenItChanges)
{
    gametest::SetScreenSize(1920, 1080);
    m_Mask->Start();
    Ref<Z::RenderTexture> first = m_Mask->m_hMask;
    ASSERT_FALSE(first == nullptr);
    EXPECT_EQ(first->get_width(), 1920);
    EXPECT_EQ(first->get_height(), 1080);
    EXPECT_EQ(first->get_depth(), 24);
    EXPECT_EQ(m_Mask->m_iWidth, 1920);
    EXPECT_EQ(m_Mask->m_iHeight, 1080);

    // The same size: the same texture, frame after frame.
    m_Mask->Update();
    m_Mask->Update();
    EXPECT_EQ(m_Mask->m_hMask.Get(), first.Get());
    EXPECT_FALSE(first == nullptr);

    // Resized: the next update makes a new one and destroys the old at once.
    gametest::SetScreenSize(1280, 720);
    m_Mask->Update();
    Ref<Z::RenderTexture> second = m_Mask->m_hMask;
    ASSERT_FALSE(second == nullptr);
    EXPECT_NE(second.Get(), first.Get());
    EXPECT_TRUE(first == nullptr) << "the old mask outlived its replacement";
    EXPECT_EQ(second->get_width(), 1280);
    EXPECT_EQ(second->get_height(), 720);
    EXPECT_EQ(second->get_depth(), 24);
    // The mask camera draws into the new one, over all of it.
    EXPECT_EQ(m_MaskCamera->get_targetTexture().Get(), second.Get());
    const Z::Rect rect = m_MaskCamera->get_pixelRect();
    EXPECT_EQ(rect.m_XMin, 0.0f);
    EXPECT_EQ(rect.m_YMin, 0.0f);
    EXPECT_EQ(rect.m_Width, 1280.0f);
    EXPECT_EQ(rect.m_Height, 720.0f);
}

TEST_F(LayerMaskCameraTest, TheMaskCameraCopiesTheMainOneAndStaysDisabled)
{
    m_Camera->set_allowHDR(true);
    m_Camera->set_depthTextureMode(1);
    m_Camera->set_fieldOfView(35.0f);
    m_MaskCamera->set_enabled(true);
    m_Mask->Start();
    EXPECT_FALSE(m_MaskCamera->get_enabled());
    EXPECT_EQ(m_MaskCamera->get_fieldOfView(), 35.0f);
    EXPECT_EQ(m_MaskCamera->get_clearFlags(), 4);
    EXPECT_EQ(m_MaskCamera->get_depthTextureMode(), 0);
    EXPECT_FALSE(m_MaskCamera->get_allowHDR());
    // Enabled again by someone: the next update turns it off once more.
    m_MaskCamera->set_enabled(true);
    m_Mask->Update();
    EXPECT_FALSE(m_MaskCamera->get_enabled());
}

TEST_F(LayerMaskCameraTest, TheGameViewEffectsOnTheObjectGetTheMaskOnEveryUpdate)
{
    Ref<Game::GameViewEffects> effects = m_Object->AddComponent<Game::GameViewEffects>();
    m_Mask->Start();
    ASSERT_FALSE(m_Mask->m_hMask == nullptr);
    EXPECT_EQ(effects->m_hFogMaskTexture.Get(), m_Mask->m_hMask.Get());
    // Not only when the texture is made.
    effects->m_hFogMaskTexture = nullptr;
    m_Mask->Update();
    EXPECT_EQ(effects->m_hFogMaskTexture.Get(), m_Mask->m_hMask.Get());
    effects->SetRegistered(false);
}
}  // namespace
}  // namespace scenefixture

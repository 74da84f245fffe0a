// The render-texture view over a real camera and a quad prefab's material:
// the texture's size from the settings and the render scale, the source
// camera's state while on and after, the overlay camera, the offsets'
// keyword, and the depth-clearing buffer on a camera.  The picture itself
// is the player suite's (SetPiecePlayerTests).
#include <gtest/gtest.h>

#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include "game/actors/RenderTextureView.h"
#include "game/flow/GameFlowController.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "tests/game/actors/ScreenSize.h"
#include "tests/game/camera/ShaderGlobalsProbe.h"
#include "tests/game/flow/FixedScreen.h"
#include "tests/game/scene/SceneFixture.h"

namespace scenefixture
{
namespace
{
using Game::RenderTextureSettings;
using Game::RenderTextureView;

// Drives a render-texture view through setup, activation, refresh and release, and checks what it
// does to the source camera, the quad's material and its own overlay camera. The fixture supplies
// a fixed screen 800 high, a render scale of 1 and a camera whose starting state differs from the
// one the view imposes. Setup makes the texture and the overlay, Activate redirects the camera
// into the texture, and Deactivate or Release gives the camera back. Sizes come from the settings
// and the shared screen metrics, so tests change those first and then call the view.
void ExpectRenderViewColour(Z::Color got, Z::Color want)
{
    EXPECT_EQ(got.r, want.r);
    EXPECT_EQ(got.g, want.g);
    EXPECT_EQ(got.b, want.b);
    EXPECT_EQ(got.a, want.a);
}

// Counts the command buffers attached to the camera at event 20. A camera without any buffer lists
// counts as 0, just like one whose list is empty, so the result does not depend on whether the
// lists remain after the last removal.
size_t AfterEverythingBuffers(Ref<Z::Camera> camera)
{
    CommandBufferEventLists* lists = PeekCameraCommandBuffers(camera->GetInstanceID());
    return lists == nullptr ? 0 : lists->GetEventList(20).size();
}

class RenderTextureViewTest : public SceneUtilFixture
{
protected:
    void SetUp() override
    {
        SceneUtilFixture::SetUp();
        // Both calls return the state they replaced, which TearDown must hand back to the matching
        // restore function.
        m_Screen = gametest::InstallFixedScreen();
        m_Graphics = gametest::AllowRenderTextures();
        m_PreviousMetrics = Game::Services::m_hScreenMetrics;
        m_Metrics = rt::New<Game::ScreenMetrics>();
        m_Metrics->SetScreenHeight(800);
        m_Metrics->SetRenderScale(1.0f);
        Game::Services::m_hScreenMetrics = m_Metrics;
        m_Source = rt::New<Z::GameObject>(Str("Source Camera"))->AddComponent<Z::Camera>();
        m_Source->set_orthographic(true);
        // Depth 3 and clear flags 1 differ from the -1 and 2 that activation sets, so a missing
        // redirect or a missing restore shows up in the checks.
        m_Source->set_depth(3.0f);
        m_Source->set_clearFlags(1);
        m_Source->set_backgroundColor(Z::Color(0.1f, 0.2f, 0.3f, 0.4f));
        m_Source->set_orthographicSize(5.0f);
        m_Display = Instance("Prefabs/Quad");
        m_Settings = rt::New<RenderTextureSettings>();
    }
    void TearDown() override
    {
        // Release comes first, while the source camera, the quad and the test's metrics are still
        // in place. The pointer is null in tests that never call MakeView or that have already
        // released the view.
        if (m_View != nullptr)
            m_View->Release();
        m_View = nullptr;
        m_Settings = nullptr;
        m_Source = nullptr;
        m_Display = nullptr;
        Game::Services::m_hScreenMetrics = m_PreviousMetrics;
        m_PreviousMetrics = m_Metrics = nullptr;
        gametest::RestoreScreen(m_Screen);
        gametest::RestoreRenderTextures(m_Graphics);
        SceneUtilFixture::TearDown();
    }
    Ref<RenderTextureView> MakeView()
    {
        // The view is kept in the member so that TearDown releases it even when an assertion ends
        // the test early.
        m_View = rt::New<RenderTextureView>(m_Settings);
        m_View->Setup(nullptr, m_Display, m_Source);
        return m_View;
    }
    // get_material gives the renderer's own material instance, so the tests read and change the
    // same one that the view writes to.
    Ref<Z::Material> DisplayMaterial() { return m_Display->GetComponent<Z::Renderer>()->get_material(); }

    void* m_Screen = nullptr;
    void* m_Graphics = nullptr;
    Ref<Game::ScreenMetrics> m_PreviousMetrics, m_Metrics;
    Ref<Z::Camera> m_Source;
    Ref<Z::GameObject> m_Display;
    Ref<RenderTextureSettings> m_Settings;
    Ref<RenderTextureView> m_View;
};

TEST_F(RenderTextureViewTest, SettingsAndViewStartWithTheirInitialValues)
{
    EXPECT_EQ(m_Settings->m_iWidth, 1280);
    EXPECT_EQ(m_Settings->m_iHeight, 720);
    EXPECT_TRUE(m_Settings->m_bScaleWithScreen);
    EXPECT_EQ(m_Settings->m_vOffsetA, Z::Vector2(0, 0));
    EXPECT_EQ(m_Settings->m_vOffsetB, Z::Vector2(0, 0));
    ExpectRenderViewColour(m_Settings->m_cBackground, Z::Color(0.14117648f, 0.054901961f, 0.23137255f, 1.0f));
    // Without Setup there is no texture or overlay camera, so this view needs no release.
    Ref<RenderTextureView> v = rt::New<RenderTextureView>(m_Settings);
    EXPECT_EQ(v->GetSettings().Get(), m_Settings.Get());
    EXPECT_EQ(v->m_fSavedDepth, 1.0f);
    ExpectRenderViewColour(v->m_cSavedBackground, Z::Color(0, 0, 0, 0));
    EXPECT_EQ(v->m_iSavedClearFlags, 2);
    // The keyword state has three values: -1 before the first decision, then 0 for off and 1 for
    // on. Starting at -1 makes the first update write the keyword even when the offsets are zero.
    EXPECT_EQ(v->m_iKeywordState, -1);
    EXPECT_FALSE(v->m_bActive);
    EXPECT_TRUE(v->m_hTexture == nullptr);
}

TEST_F(RenderTextureViewTest, TheTextureIsSizedByTheRenderScaleWithAFloorOf64)
{
    // Scaled sizes are truncated: at 0.333, 1280 x 720 gives 426.24 x 239.76 and so 426 x 239,
    // with an orthographic size of 239 / 2 = 119.5. The floor of 64 applies to the texture alone:
    // at 0.04 the height is 28.8, cut to 28, so the orthographic size is 14 and not 32. With
    // scaling off, the 0.5 is ignored.
    const struct
    {
        float scale;
        bool scaled;
        int32_t w, h;
        float ortho;
    } cases[] = {{0.5f, true, 640, 360, 180.0f}, {0.04f, true, 64, 64, 14.0f}, {1.0f, true, 1280, 720, 360.0f},
                 {0.333f, true, 426, 239, 119.5f}, {0.5f, false, 1280, 720, 360.0f}};
    for (const auto& c : cases)
    {
        m_Metrics->SetRenderScale(c.scale);
        m_Settings->m_bScaleWithScreen = c.scaled;
        Ref<RenderTextureView> v = rt::New<RenderTextureView>(m_Settings);
        v->Setup(nullptr, m_Display, m_Source);
        ASSERT_FALSE(v->m_hTexture == nullptr);
        EXPECT_EQ(v->m_hTexture->get_width(), c.w) << c.scale;
        EXPECT_EQ(v->m_hTexture->get_height(), c.h) << c.scale;
        EXPECT_EQ(v->m_hTexture->get_depth(), 24);
        EXPECT_EQ(v->GetOrthoSize(), c.ortho) << c.scale;
        // The views in this loop share one camera and one quad, so each is released before the
        // next is set up.
        v->Release();
    }
}

TEST_F(RenderTextureViewTest, ActivateRedirectsTheSourceAndDeactivateRestoresItExactly)
{
    Ref<RenderTextureView> v = MakeView();
    Ref<Z::RenderTexture> texture = v->m_hTexture;
    EXPECT_FALSE(v->m_bActive);
    EXPECT_TRUE(m_Source->get_targetTexture() == nullptr);

    v->Activate();
    EXPECT_TRUE(v->m_bActive);
    // Cameras draw in order of rising depth, so -1 fills the texture before the cameras at higher
    // depths draw.
    EXPECT_EQ(m_Source->get_depth(), -1.0f);
    EXPECT_EQ(m_Source->get_clearFlags(), 2);
    EXPECT_EQ(m_Source->get_targetTexture().Get(), texture.Get());
    EXPECT_EQ(m_Source->get_orthographicSize(), 360.0f);
    EXPECT_EQ(DisplayMaterial()->get_mainTexture().Get(), texture.Get());

    // A second activation changes nothing, not even what others set since.
    m_Source->set_depth(7.0f);
    // If a repeated call ran in full, it would save the redirected state over the original one,
    // and Deactivate could no longer bring back depth 3 and clear flags 1.
    v->Activate();
    EXPECT_EQ(m_Source->get_depth(), 7.0f);
    m_Source->set_depth(-1.0f);

    v->Deactivate();
    EXPECT_FALSE(v->m_bActive);
    EXPECT_EQ(m_Source->get_depth(), 3.0f);
    EXPECT_EQ(m_Source->get_clearFlags(), 1);
    ExpectRenderViewColour(m_Source->get_backgroundColor(), Z::Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_TRUE(m_Source->get_targetTexture() == nullptr);
    // The orthographic size is the exception to the restore: it becomes half the screen height,
    // 800 / 2, rather than the 5 that the fixture set.
    EXPECT_EQ(m_Source->get_orthographicSize(), 400.0f);

    // Deactivating while inactive changes nothing.
    m_Source->set_depth(9.0f);
    v->Deactivate();
    EXPECT_EQ(m_Source->get_depth(), 9.0f);
}

TEST_F(RenderTextureViewTest, TheOverlayCameraDrawsLayer19OnTopAndGoesWithTheView)
{
    Ref<RenderTextureView> v = MakeView();
    Ref<Z::Camera> overlay = v->m_hOverlayCamera;
    ASSERT_FALSE(overlay == nullptr);
    EXPECT_EQ(rt::ToUtf8(overlay->get_gameObject()->get_name().Get()), RenderTextureView::kOverlayName);
    EXPECT_EQ(overlay->get_eventMask(), 0);
    EXPECT_EQ(overlay->get_depth(), 2.0f);
    EXPECT_EQ(overlay->get_orthographicSize(), 400.0f);
    // 0x80000 is 1 << 19, so layer 19 is the only one this camera draws.
    EXPECT_EQ(overlay->get_cullingMask(), 0x80000);
    EXPECT_FALSE(overlay->get_allowHDR());
    EXPECT_FALSE(overlay->get_allowMSAA());
    EXPECT_EQ(overlay->get_clearFlags(), 4);

    // A screen change: the overlay follows the screen, the source (drawing
    // into the texture) the render scale.
    v->Activate();
    m_Metrics->SetScreenHeight(1080);
    m_Metrics->SetRenderScale(0.5f);
    v->OnScreenChanged();
    // The overlay takes half the new screen height, 1080 / 2 = 540. The source takes half the
    // scaled texture height, 720 * 0.5 / 2 = 180, and the screen height plays no part in it.
    EXPECT_EQ(overlay->get_orthographicSize(), 540.0f);
    EXPECT_EQ(m_Source->get_orthographicSize(), 180.0f);

    // The view is still active here, so Release also has to deactivate it; otherwise the source
    // camera would keep drawing into the released texture.
    v->Release();
    EXPECT_FALSE(v->m_bActive);
    EXPECT_TRUE(v->m_hOverlayCamera == nullptr);
    EXPECT_TRUE(m_Source->get_targetTexture() == nullptr);
    m_View = nullptr;
}

TEST_F(RenderTextureViewTest, RefreshKeepsATextureOfTheSameSizeAndReplacesAnother)
{
    Ref<RenderTextureView> v = MakeView();
    Ref<Z::RenderTexture> first = v->m_hTexture;
    // Inactive: nothing happens even when the size would change.
    m_Settings->m_iWidth = 640;
    v->Refresh();
    EXPECT_EQ(v->m_hTexture.Get(), first.Get());
    // The width goes back before activation, so that the next refresh sees an unchanged size and
    // has to keep the texture.
    m_Settings->m_iWidth = 1280;

    v->Activate();
    v->Refresh();
    EXPECT_EQ(v->m_hTexture.Get(), first.Get());
    ExpectRenderViewColour(m_Source->get_backgroundColor(), m_Settings->m_cBackground);

    // A pending refresh waits for the update; then a new size, a new target.
    m_Settings->m_iWidth = 640;
    v->MarkDirty();
    // MarkDirty just leaves a request; the texture is replaced when Update runs.
    EXPECT_EQ(v->m_hTexture.Get(), first.Get());
    v->Update();
    Ref<Z::RenderTexture> second = v->m_hTexture;
    ASSERT_NE(second.Get(), first.Get());
    EXPECT_EQ(second->get_width(), 640);
    EXPECT_EQ(second->get_height(), 720);
    // A new texture has to reach both ends, the camera that draws into it and the material that
    // shows it. Missing either would leave the quad with an old picture.
    EXPECT_EQ(m_Source->get_targetTexture().Get(), second.Get());
    EXPECT_EQ(DisplayMaterial()->get_mainTexture().Get(), second.Get());
}

TEST_F(RenderTextureViewTest, ZeroOffsetsSwitchTheKeywordOffOnTheFirstUpdateOnly)
{
    Ref<RenderTextureView> v = MakeView();
    Ref<Z::Material> m = DisplayMaterial();
    Ref<System::String> keyword = rt::NewString(RenderTextureView::kOffsetKeyword);
    // Inactive: the material is left alone.
    v->UpdateMaterial();
    EXPECT_EQ(v->m_iKeywordState, -1);

    v->Activate();
    // Enabled by hand first, so that finding it off afterwards proves that the update switched it
    // off.
    m->EnableKeyword(keyword);
    v->UpdateMaterial();
    EXPECT_EQ(v->m_iKeywordState, 0);
    EXPECT_FALSE(m->IsKeywordEnabled(keyword));
    // Later zero offsets leave the keyword alone but set the vectors.
    m->EnableKeyword(keyword);
    m_Settings->m_vOffsetB = Z::Vector2(0.01f, 0.02f);
    v->UpdateMaterial();
    EXPECT_TRUE(m->IsKeywordEnabled(keyword));
    // The offset is stored as a vector and read back as a colour: x arrives in r, y in g, and the
    // unused z is 0 in b.
    const Z::Color b = m->GetColor(rt::NewString(RenderTextureView::kOffsetBProperty));
    EXPECT_FLOAT_EQ(b.r, 0.01f);
    EXPECT_FLOAT_EQ(b.g, 0.02f);
    EXPECT_EQ(b.b, 0.0f);

    // Past the threshold: on, once.
    m_Settings->m_vOffsetA = Z::Vector2(0.03f, 0.0f);
    v->UpdateMaterial();
    EXPECT_EQ(v->m_iKeywordState, 1);
    EXPECT_TRUE(m->IsKeywordEnabled(keyword));
    const Z::Color a = m->GetColor(rt::NewString(RenderTextureView::kOffsetAProperty));
    EXPECT_FLOAT_EQ(a.r, 0.03f);
}

TEST_F(RenderTextureViewTest, TheDepthClearBufferSitsAfterEverythingWhileItLives)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str("Clearing Camera"));
    Ref<Z::Camera> camera = go->AddComponent<Z::Camera>();
    // The camera is added first because this component looks for one on its own game object. The
    // buffer is attached by the time AddComponent returns, with no further call.
    Ref<Game::DepthClearBuffer> clear = go->AddComponent<Game::DepthClearBuffer>();
    EXPECT_EQ(clear->m_hCamera.Get(), camera.Get());
    ASSERT_FALSE(clear->m_hBuffer == nullptr);
    EXPECT_EQ(AfterEverythingBuffers(camera), 1u);
    // The camera outlives the component, so the component has to take its buffer off the camera as
    // it is destroyed.
    Z::Object::DestroyImmediate(clear.Get());
    EXPECT_EQ(AfterEverythingBuffers(camera), 0u);
}
}  // namespace
}  // namespace scenefixture

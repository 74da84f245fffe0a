// Screen metrics computed from the engine's screen size, and the offered
// resolutions built from the platform's list.
#include <gtest/gtest.h>

#include <cstring>

#include "game/services/ScreenMetrics.h"
#include "tests/game/GameTestSupport.h"

namespace
{
using gametest::Bits;
using namespace Game;

// The screen size has to be set before construction, because the constructor already computes
// every value the cases read. The size stays set in the engine afterwards, so a later Refresh
// compares against it.
Ref<ScreenMetrics> MetricsFor(int width, int height)
{
    gametest::SetScreenSize(width, height);
    return rt::New<ScreenMetrics>();
}

TEST(ScreenMetrics, TheTableOfScreenSizes)
{
    // The platform's resolution list outlives a case, and the constructor builds its offered list
    // from it, so it is emptied before the first metrics are made.
    gametest::SetPlatformResolutions({});
    const struct
    {
        int w, h;
        // Width divided by 16:9 and rounded, capped at the screen height: 2732 / 1.7777778 is
        // 1536.75, which gives 1537.
        int viewHeight;
        // The scale is the rounded view height over 1080, while the stretch uses the unrounded
        // one: 2048 / 1536.75 is about 1.33268, and 540 times that is the 719.6486 expected for
        // the half height.
        float uiScale, stretch, refHalfHeight;
        // Both whole extents are cut, not rounded: 540 * 2436 / 1125 is 1169.28 and gives 1169,
        // and 719.6486 gives 719.
        int refHalfWidth, refHalfHeightInt;
        // A whole number of lines even when the bands are uneven: (2048 - 1537) / 2 is 255.5 and
        // 256 is expected.
        float letterbox;
    } cases[] = {
        {1920, 1080, 1080, 1.0f, 1.0f, 540.0f, 960, 540, 0.0f},
        // 4:3: the view is 1152 lines, a band of 192 above and below.
        {2048, 1536, 1152, 1.0666667f, 1.3333334f, 720.0f, 960, 720, 192.0f},
        // Wider than 16:9: the whole height.
        {2436, 1125, 1125, 1125.0f / 1080.0f, 1.0f, 540.0f, 1169, 540, 0.0f},
        {2732, 2048, 1537, 1537.0f / 1080.0f, 2048.0f / (2732.0f / 1.7777778f), 719.6486f, 960, 719, 256.0f},
    };
    for (const auto& c : cases)
    {
        Ref<ScreenMetrics> m = MetricsFor(c.w, c.h);
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(m->GetScreenWidth(), c.w);
        EXPECT_EQ(m->GetScreenHeight(), c.h);
        EXPECT_EQ(m->GetViewWidth(), c.w);
        EXPECT_EQ(m->GetViewHeight(), c.viewHeight);
        EXPECT_EQ(Bits(m->GetUiScale()), Bits(c.uiScale));
        // The divisions are written in this order on purpose, since another order may round the
        // last bit differently and fail an exact comparison.
        EXPECT_EQ(Bits(m->GetAspectFactor()), Bits(float(c.w) / float(c.viewHeight) / 1.7777778f));
        EXPECT_EQ(Bits(m->GetHeightStretch()), Bits(c.stretch));
        // The table holds a shortened decimal here, so this check allows the few last-place units
        // of EXPECT_FLOAT_EQ.
        EXPECT_FLOAT_EQ(m->GetRefHalfHeight(), c.refHalfHeight);
        EXPECT_EQ(m->GetRefHalfWidth(), c.refHalfWidth);
        EXPECT_EQ(m->GetRefHalfHeightInt(), c.refHalfHeightInt);
        EXPECT_EQ(m->GetLetterboxOffset(), c.letterbox);
        EXPECT_EQ(m->GetPostEffectMode(), 0);
    }
    EXPECT_EQ(MetricsFor(1920, 1080)->GetAspectFactor(), 1.0f);
    EXPECT_GT(MetricsFor(2436, 1125)->GetAspectFactor(), 1.2f);
    // The factor is taken from the rounded view height, so 2732 / 1537 falls just short of 16:9
    // and the result is about 0.9998, not 1.
    EXPECT_LT(MetricsFor(2732, 2048)->GetAspectFactor(), 1.0f);
    // A screen not sized yet keeps the reference extents unstretched.
    Ref<ScreenMetrics> unsized = MetricsFor(0, 0);
    // With a size of 0 by 0 the height ratio would be 0 / 0, so the stretch must come from a
    // fallback and not from the division.
    EXPECT_EQ(unsized->GetHeightStretch(), 1.0f);
    EXPECT_EQ(unsized->GetRefHalfWidth(), 960);
    EXPECT_EQ(unsized->GetRefHalfHeightInt(), 540);
    EXPECT_EQ(unsized->GetRefHalfHeight(), 540.0f);
}

TEST(ScreenMetrics, AResolutionRecordMadeWithoutValuesIs1920By1080WithoutAName)
{
    Ref<Game::ScreenResolution> r = rt::New<Game::ScreenResolution>();
    EXPECT_EQ(r->m_iWidth, 1920);
    EXPECT_EQ(r->m_iHeight, 1080);
    ASSERT_NE(r->m_hName, nullptr);
    EXPECT_EQ(r->m_hName->get_Length(), 0);
}

TEST(ScreenMetrics, RefreshRecomputesOnlyWhenTheSizeChanged)
{
    gametest::SetPlatformResolutions({});
    Ref<ScreenMetrics> m = MetricsFor(1920, 1080);
    m->SetRenderScale(0.5f);
    m->SetPostEffectMode(3);
    // A view height of 1 is a marker that no computation for this screen would give; if it
    // survives Refresh, nothing was recomputed.
    m->SetViewHeight(1);
    EXPECT_FALSE(m->Refresh());
    EXPECT_EQ(m->GetViewHeight(), 1);
    EXPECT_EQ(m->GetRenderScale(), 0.5f);
    EXPECT_EQ(m->GetPostEffectMode(), 3);
    gametest::SetScreenSize(2048, 1536);
    EXPECT_TRUE(m->Refresh());
    // The recomputation replaces the marker with 2048 / 1.7777778 = 1152, but the render scale and
    // the post effect mode are settings and must come through unchanged.
    EXPECT_EQ(m->GetViewHeight(), 1152);
    EXPECT_EQ(m->GetRenderScale(), 0.5f);
    EXPECT_EQ(m->GetPostEffectMode(), 3);
    EXPECT_FALSE(m->Refresh());
}

TEST(ScreenMetrics, ResolutionListSkipsTooWideAndRepeatedEntriesAndFillsToFive)
{
    // 3840 / 1600 is 2.4, which is too wide to be offered, so no platform entry is left and the
    // five defaults take over.
    gametest::SetPlatformResolutions({{3840, 1600}});
    Ref<ScreenMetrics> m = MetricsFor(1920, 1080);
    ASSERT_EQ(m->GetResolutionCount(), 5);
    const int defaults[5][2] = {{1024, 576}, {1024, 768}, {1280, 720}, {1280, 960}, {1920, 1080}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(m->GetResolution(i)->m_iWidth, defaults[i][0]);
        EXPECT_EQ(m->GetResolution(i)->m_iHeight, defaults[i][1]);
    }
    // Wrap-around both ways on the five entries.
    EXPECT_EQ(m->GetResolution(-1)->m_iWidth, 1920);
    EXPECT_EQ(m->GetResolution(7)->m_iHeight, 720);
    // The index wraps as a true modulo: 7 becomes 2, and -6 becomes 4. The C++ remainder of -6 by
    // 5 is -1, so a plain % would not be enough.
    EXPECT_EQ(m->GetResolution(-6)->m_iWidth, 1920);

    gametest::SetPlatformResolutions({{1280, 720}, {1280, 720}, {2048, 1536}});
    // The list is not rebuilt when the platform's list changes; this call replaces the old entries
    // and does not append to them.
    m->BuildResolutionList();
    ASSERT_EQ(m->GetResolutionCount(), 5);
    // Two different sizes remain after the duplicate is dropped, and they are repeated in turn
    // until there are five entries.
    const int repeated[5] = {1280, 2048, 1280, 2048, 1280};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m->GetResolution(i)->m_iWidth, repeated[i]) << i;
    EXPECT_EQ(rt::ToUtf8(m->GetResolution(1)->m_hName.Get()), "2048 x 1536");
    // 2048 x 1536 stands at both 1 and 3; the first match is returned.
    EXPECT_EQ(m->FindResolution(2048, 1536), 1);
    EXPECT_EQ(m->FindResolution(640, 480), -1);
    gametest::SetPlatformResolutions({});
}

TEST(ScreenMetrics, ViewportConversions)
{
    gametest::SetPlatformResolutions({});
    Ref<ScreenMetrics> m = MetricsFor(2048, 1536);
    const ZeruzEngine::Vector2 centre = m->OffsetToViewport(0.0f, 0.0f);
    EXPECT_EQ(centre.x, 0.5f);
    EXPECT_EQ(centre.y, 0.5f);
    const ZeruzEngine::Vector2 off = m->OffsetToViewport(1024.0f, 768.0f);
    EXPECT_EQ(off.x, 1.0f);
    // The vertical offset is shrunk by the view's share of the screen: 768 / 1536 * 0.75 + 0.5 =
    // 0.875.
    EXPECT_EQ(off.y, 0.5f * (1152.0f / 1536.0f) + 0.5f);
    // Neither the centre nor the bands enter this conversion: 384 / 1536 = 0.25.
    EXPECT_EQ(m->PixelsToViewport(512.0f, 384.0f).y, 0.25f);
    // Static, so it depends on the 1080 reference lines and not on the current screen: 270 / 1080
    // = 0.25.
    EXPECT_EQ(ScreenMetrics::ReferencePixelsToViewport(960.0f, 270.0f).y, 0.25f);
    // The widest accepted ratio lies from 2.34 up to, but not including, 2.35.
    EXPECT_TRUE(ScreenMetrics::IsAllowedAspect(2340, 1000));
    EXPECT_FALSE(ScreenMetrics::IsAllowedAspect(2350, 1000));
}
}  // namespace

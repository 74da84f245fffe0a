#include <gtest/gtest.h>

#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "game/services/TouchIndicator.h"

namespace
{
using namespace Game;

// Without tunables the show and hide phases last 0.25 s, the scale curves
// read 1 and the ramp period is 1 s.
Ref<TouchIndicator> Shown()
{
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    m->SetScreenWidth(1920);
    m->SetScreenHeight(1080);
    m->SetUiScale(1.0f);
    m->SetLetterboxOffset(0.0f);
    Ref<TouchIndicator> t = rt::New<TouchIndicator>();
    t->Show();
    return t;
}

TEST(TouchIndicator, HidingStartsFromWhatTheShowReached)
{
    Ref<TouchIndicator> t = rt::New<TouchIndicator>();
    t->Hide();  // not visible: nothing
    EXPECT_FALSE(t->m_bHiding);
    EXPECT_FALSE(t->IsVisible());

    t = Shown();
    t->Update(false, 0.125f, -1.0f, 0.0f);
    EXPECT_FLOAT_EQ(t->m_fShowProgress, 0.5f);
    t->Hide();
    EXPECT_TRUE(t->m_bHiding);
    EXPECT_FLOAT_EQ(t->m_fHideProgress, 0.5f);
    t->m_fHideProgress = 0.7f;
    t->Hide();  // already hiding: nothing
    EXPECT_FLOAT_EQ(t->m_fHideProgress, 0.7f);

    // The hide runs out (0.05 s is 0.2 of it): hidden, both progresses 0.
    t->Update(false, 0.05f, -1.0f, 0.0f);
    EXPECT_TRUE(t->IsVisible());
    EXPECT_FLOAT_EQ(t->m_fHideProgress, 0.9f);
    t->Update(false, 0.05f, -1.0f, 0.0f);
    EXPECT_FALSE(t->IsVisible());
    EXPECT_FALSE(t->m_bHiding);
    EXPECT_EQ(t->m_fShowProgress, 0.0f);
    EXPECT_EQ(t->m_fHideProgress, 0.0f);

    // Show while hiding keeps the show progress.
    t = Shown();
    t->Update(false, 0.1f, -1.0f, 0.0f);
    t->Hide();
    t->Show();
    EXPECT_FALSE(t->m_bHiding);
    EXPECT_FLOAT_EQ(t->m_fShowProgress, 0.4f);
}

TEST(TouchIndicator, AHeldTouchDimsTheMarkerAndIdlingBrightensIt)
{
    Ref<TouchIndicator> t = Shown();
    t->Update(true, 0.1f, 0.2f, 0.0f);  // held, but not yet for 0.25 s
    EXPECT_EQ(t->m_fPulse, 1.0f);
    for (int i = 0; i < 5; ++i)
        t->Update(true, 0.05f, 0.3f, 0.0f);
    EXPECT_NEAR(t->m_fPulse, 0.0f, 1e-6f);  // a quarter second to zero
    EXPECT_NEAR(t->m_cColor.a, 0.0f, 1e-6f);
    t->Update(true, 0.05f, 0.35f, 0.0f);
    EXPECT_EQ(t->m_fPulse, 0.0f);
    t->Update(false, 1.0f, -1.0f, 5.0f);
    EXPECT_FLOAT_EQ(t->m_fPulse, 0.5f);  // back over two seconds
    t->Update(false, 1.0f, -1.0f, 5.0f);
    EXPECT_FLOAT_EQ(t->m_fPulse, 1.0f);
    // White halved, alpha the show curve's (progress 1) times the pulse.
    EXPECT_FLOAT_EQ(t->m_cColor.r, 0.5f);
    EXPECT_FLOAT_EQ(t->m_cColor.a, 1.0f);
}

TEST(TouchIndicator, PhaseWrapsAndTheQuadIsMirrored)
{
    const struct
    {
        float start, step, phase;
    } cases[] = {{0.0f, 2.5f, 0.5f}, {0.25f, 0.75f, 1.0f}, {0.5f, 3.0f, 0.5f}};
    for (const auto& c : cases)
    {
        Ref<TouchIndicator> t = Shown();
        t->m_fPhase = c.start;
        t->Update(false, c.step, -1.0f, 0.0f);
        EXPECT_FLOAT_EQ(t->m_fPhase, c.phase) << c.start << " + " << c.step;
        EXPECT_LT(t->m_vScale.x, 0.0f);
        EXPECT_GT(t->m_vScale.y, 0.0f);
        EXPECT_EQ(t->m_vScale.x, -t->m_vScale.y);
        // The lower middle: half the width, half the height less the offset.
        EXPECT_EQ(t->m_vPosition.x, 960.0f);
        EXPECT_EQ(t->m_vPosition.y, 540.0f);
    }
    // An indicator that was never shown does not move.
    Ref<TouchIndicator> hidden = rt::New<TouchIndicator>();
    hidden->Update(true, 3.0f, 1.0f, 0.0f);
    EXPECT_EQ(hidden->m_fPhase, 0.0f);
    EXPECT_EQ(hidden->m_fPulse, 1.0f);
}
}  // namespace

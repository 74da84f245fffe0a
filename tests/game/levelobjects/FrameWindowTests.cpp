// The level's frame windows and the smoothed values: the edge cases of a
// window given in frames and of a step that overshoots or goes backwards.
#include <gtest/gtest.h>

#include <cmath>

#include "game/levelobjects/FrameWindow.h"
#include "game/probes/SmoothedFloat.h"
#include "tests/game/GameTestSupport.h"

namespace framewindowtest
{
using namespace Game;

TEST(FrameWindow, FramesBecomeSecondsAndTheQuestionsAreAnsweredInSeconds)
{
    rt::Ref<FrameWindow> w = rt::New<FrameWindow>(30, 90);
    EXPECT_EQ(w->GetStart(), 0.5f);
    // 90 frames of 0.016666668 s come to one float step above 1.5.
    EXPECT_FLOAT_EQ(w->GetEnd(), 1.5f);
    EXPECT_TRUE(w->Contains(w->GetEnd()));
    const struct
    {
        float t;
        bool contains;
        float progress;
        float elapsed;
    } cases[] = {
        {0.25f, false, 0.0f, -0.25f}, {0.5f, true, 0.0f, 0.0f}, {1.0f, true, 0.5f, 0.5f},
        {1.5f, true, 1.0f, 1.0f},     {2.0f, false, 1.0f, 1.5f},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(w->Contains(c.t), c.contains) << c.t;
        EXPECT_FLOAT_EQ(w->GetProgress(c.t), c.progress) << c.t;
        EXPECT_EQ(w->GetElapsed(c.t), c.elapsed) << c.t;
    }
    rt::Ref<FrameWindow> none = rt::New<FrameWindow>();
    EXPECT_EQ(none->GetStart(), 0.0f);
    EXPECT_EQ(none->GetEnd(), 0.0f);
}

TEST(FrameWindow, AnEmptyWindowIsNaNAtItsPointAndStillContainsIt)
{
    rt::Ref<FrameWindow> w = rt::New<FrameWindow>(60, 60);
    EXPECT_TRUE(std::isnan(w->GetProgress(1.0f)));
    EXPECT_TRUE(w->Contains(1.0f));
    EXPECT_EQ(w->GetProgress(1.5f), 1.0f);
    EXPECT_EQ(w->GetProgress(0.5f), 0.0f);
    EXPECT_FALSE(w->Contains(1.01f));
    // An author's reversed window is kept as given.
    rt::Ref<FrameWindow> reversed = rt::New<FrameWindow>(90, 30);
    EXPECT_FLOAT_EQ(reversed->GetStart(), 1.5f);
    EXPECT_FALSE(reversed->Contains(1.0f));
}

TEST(SmoothedFloat, StepsCloseTheDifferenceAtTheRateClampedToOneStep)
{
    SmoothedFloat fresh(6.0f);
    EXPECT_EQ(fresh.value, 0.0f);
    EXPECT_EQ(fresh.target, 0.0f);
    EXPECT_EQ(fresh.rate, 6.0f);
    const struct
    {
        float rate, dt, expected;
    } cases[] = {
        {6.0f, 0.125f, 7.0f},  // 0.75 of the way from 4 to 8.
        {6.0f, 1.0f / 6.0f, 8.0f}, {6.0f, 1.0f, 8.0f}, {6.0f, -0.1f, 4.0f}, {-2.0f, 0.5f, 4.0f}, {6.0f, 0.0f, 4.0f},
    };
    for (const auto& c : cases)
    {
        SmoothedValue v(c.rate);
        v.value = 4.0f;
        v.target = 8.0f;
        EXPECT_FLOAT_EQ(v.Step(c.dt), c.expected) << "the step's answer " << c.rate << " " << c.dt;
        EXPECT_FLOAT_EQ(v.value, c.expected) << c.rate << " " << c.dt;
    }
    LerpedFloat snapped(6.0f);
    snapped.target = -3.0f;
    snapped.Snap();
    EXPECT_EQ(snapped.value, -3.0f);
}
}  // namespace framewindowtest

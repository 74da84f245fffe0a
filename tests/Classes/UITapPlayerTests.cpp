// The UI tap bundle (DemoUITap) run by the real player with an event
// script: a tap's touches reach the UI package's standalone module through
// the shell's touch tracking, its physics raycaster casts from the camera
// into the box collider, and the box's event trigger runs the click entry
// its probe hung on it, which logs the click.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "game/demo/DemoUITapProbe.h"

namespace
{
// The camera 5 units before a unit cube with the default 60 degree vertical
// field of view on a 480 x 270 screen: the cube's near face, 4.5 units away,
// spans 0.5 / (4.5 tan 30) of the half height on each side of the centre.
const float kHalfBoxPixels = 135.0f * 0.5f / (4.5f * std::tan(30.0f * 3.14159265f / 180.0f));

zeruz_test::TapRun RunTap(float x, float y)
{
    zeruz_test::TapRun run = zeruz_test::RunBundleWithTap("DemoUITap", x, y, Game::kUITapLogPrefix);
    EXPECT_TRUE(run.exited) << run.log;
    return run;
}

size_t Containing(const std::vector<std::string>& lines, const std::string& text)
{
    size_t n = 0;
    for (const std::string& l : lines)
        n += l.find(text) != std::string::npos;
    return n;
}

TEST(PlayerBinary, ATapOnTheBoxRunsItsTriggersClickEntryOnceAndATapBesideItNone)
{
    // Inside by 6 pixels, and outside by 6 pixels, on the same row.
    const float inside = 240.0f + kHalfBoxPixels - 6.0f, outside = 240.0f + kHalfBoxPixels + 6.0f;
    std::future<zeruz_test::TapRun> beside = std::async(std::launch::async, RunTap, outside, 135.0f);
    const zeruz_test::TapRun on = RunTap(inside, 135.0f);
    const zeruz_test::TapRun off = beside.get();

    char at[64];
    std::snprintf(at, sizeof at, "%.1f 135.0", static_cast<double>(inside));
    EXPECT_EQ(Containing(on.lines, std::string("click on Box at ") + at + " frame "), 1u) << testing::PrintToString(on.lines);
    EXPECT_EQ(Containing(off.lines, "click on"), 0u) << testing::PrintToString(off.lines);
    for (const zeruz_test::TapRun* run : {&on, &off})
        EXPECT_NE(std::find(run->lines.begin(), run->lines.end(), "listening"), run->lines.end());

    // The box is drawn where the ray met it: orange inside, background beside.
    ASSERT_TRUE(on.shot.read);
    ASSERT_EQ(on.shot.width, 480);
    const uint8_t* in = on.shot.At(static_cast<int>(inside), 135);
    const uint8_t* out = on.shot.At(static_cast<int>(outside), 135);
    EXPECT_GT(in[0], 200);
    EXPECT_LT(in[2], 60);
    EXPECT_LT(out[0], 90);
    EXPECT_NEAR(out[2], 64, 8) << "the camera's background";
}
}  // namespace

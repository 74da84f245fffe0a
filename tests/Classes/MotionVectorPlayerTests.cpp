// The demo with its main camera asking for motion vectors and showing them
// (DemoMotionVectors) run by the real player on both device threads.  The
// main camera's image is replaced by its motion-vector texture in colour,
// red and green 0.5 + 16 x the motion in texture units per frame; the right
// camera draws the scene as it is over the right half.  Both cameras stand
// at (0, 1, -10) with the same 60-degree height over the same 750 rows, so
// the falling box's front face moves over as many rows in either; its
// motion in texture units is that many rows over 750.  The static floor,
// boxes and background have none: (128, 128, 128).
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace
{
// The rows of the orange falling box down column 1000 of the right camera's
// half: its first and last; -1 when it is not there.
void BoxRows(const zeruz_test::Png& png, int& top, int& bottom)
{
    top = bottom = -1;
    for (int y = 0; y < png.height; ++y)
    {
        const uint8_t* p = png.At(1000, y);
        if (p[0] > 220 && p[1] > 100 && p[1] < 160 && p[2] < 40)
        {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
}
} // namespace

TEST(PlayerBinary, MotionVectorDemoShowsTheFallingBoxsStepAndNoneElsewhere)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoMotionVectors";
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        zeruz_test::TempDir dir;
        const std::string before = dir.File("19.png"), after = dir.File("20.png"), out = dir.File("out.txt");
        const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                    " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 21 --screenshot-at 19:" +
                                    zeruz_test::Quote(before) + " --screenshot-at 20:" + zeruz_test::Quote(after) + " -- " + setting + " >" +
                                    zeruz_test::Quote(out) + " 2>&1 </dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << setting << ": " << zeruz_test::ReadFile(out);
        const zeruz_test::Png a = zeruz_test::ReadPng(before), b = zeruz_test::ReadPng(after);
        ASSERT_TRUE(a.read && b.read) << setting;
        ASSERT_EQ(b.width, 1334);
        ASSERT_EQ(b.height, 750);
        int topA = 0, bottomA = 0, topB = 0, bottomB = 0;
        BoxRows(a, topA, bottomA);
        BoxRows(b, topB, bottomB);
        ASSERT_GE(topA, 0) << setting << ": no falling box in frame 19";
        ASSERT_GE(topB, 0) << setting << ": no falling box in frame 20";
        const int step = topB - topA;
        EXPECT_GE(step, 5) << setting << ": the box falls between the frames";
        // Down the screen is down the texture's rows on both device threads,
        // so the vector's y is negative: below the middle grey.
        const float size = 255.0f * 16.0f * static_cast<float>(step) / 750.0f;
        const uint8_t* box = b.At(650, (topB + bottomB) / 2);
        // Each edge is found to the row: a row of the step is 5.4 levels.
        EXPECT_NEAR(127.5f - box[1], size, 7.0f) << setting << ": the box's motion down, " << step << " rows";
        EXPECT_NEAR(box[0], 128, 2) << setting << ": the box does not move across";
        EXPECT_NEAR(box[2], 128, 1) << setting;
        struct Still { int x, y; const char* what; };
        for (const Still& s : {Still{100, 100, "background"}, Still{300, 450, "floor's top"}, Still{100, 600, "floor's front"},
                               Still{400, 420, "left cube"}, Still{650, bottomB + 40, "below the box"}})
        {
            const uint8_t* p = b.At(s.x, s.y);
            EXPECT_NEAR(p[0], 128, 1) << setting << ": " << s.what;
            EXPECT_NEAR(p[1], 128, 1) << setting << ": " << s.what;
            EXPECT_NEAR(p[2], 128, 1) << setting << ": " << s.what;
        }
    }
}

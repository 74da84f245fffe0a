// The picture suite's case of the game's 2D level (page 6): a frame of its
// shared play run (SongSet2DLevelRuns.h) at a chosen moment, probed where
// the level's own geometry and colours put its figure, its effect and its
// backdrop.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SongSet2DLevelRuns.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

// The level's picture 4.78 s in, on the 320 x 180 screen (one unit a pixel
// about its centre, the 2D world at a UI scale of 1/6):
// - the figure, a 96-pixel yellow square at (-480, 200) of the reference
//   screen: 16 pixels about (80, 56.7);
// - the target destroyed 4.32 s in at (300, 200), its effect playing for a
//   second: the green 40-pixel square (screen pixels) about (210, 56.7);
// - the first background, its quad 640 x 360 (3840 x 2160 at the UI scale)
//   moved by the parallax: the figure's screen place (-1/4, 200/1080) times
//   256 at the level's scale 1, (-64, 47.4), so its centre stands at
//   (96, 42.6) of the screen.  Its vertical stripes (a texel pair per 512
//   of the 3840, 42.7 pixels a stripe from its left edge at -224) are red
//   (0.8, 0.2, 0.2) on the even ones; its horizontal stripes (from its
//   bottom edge, 132.6 below the centre) add green (0, 0.4, 0) on the even
//   ones; inside the sphere mask (radius 30 about (80, -30), the screen's
//   (240, 120)) at full light, outside at half.
// Unmoved, the stripes under each probe of the backdrop would be the others.
TEST(GamePicture, TheTwoDLevelShowsItsFigureTheTargetsEffectAndItsBackdropFollowingTheFigureUnderItsMask)
{
    const zeruz_test::SharedRun& run = zeruz_test::TwoDLevelPlayRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const double at = zeruz_test::RoadLevelAtTick(run.log, zeruz_test::kTwoDLevelPictureShot);
    EXPECT_NEAR(at, 4.78, 0.01) << run.log;
    const zeruz_test::Png png = zeruz_test::ReadPng(run.File("picture.png"));
    ASSERT_TRUE(png.read) << run.log;
    ASSERT_EQ(png.width, 320);
    ASSERT_EQ(png.height, 180);
    if (const char* keep = getenv("ZERUZ_PICTURES_DIR"); keep != nullptr && keep[0] != '\0')
    {
        EXPECT_EQ(std::system(("mkdir -p " + zeruz_test::Quote(keep) + " && cp " + zeruz_test::Quote(run.File("picture.png")) + " " +
                               zeruz_test::Quote(std::string(keep) + "/GameTwoDLevel.png"))
                                  .c_str()),
                  0);
    }
    // The backdrop's colour at a pixel, from its stripes and the mask.
    auto backdrop = [](int px, int py, double ox, double oy, double out[3]) {
        const double x = px + 0.5 - 160.0, y = 90.0 - (py + 0.5);
        const int across = int(std::floor((x - (ox - 320.0)) / (512.0 / 12.0)));
        const int up = int(std::floor((y - (oy - 180.0)) / (512.0 / 12.0)));
        const double light = std::hypot(x - 80.0, y + 30.0) < 30.0 ? 1.0 : 0.5;
        const double a[3] = {0.8, 0.2, 0.2}, b[3] = {0.0, 0.4, 0.0};
        for (int c = 0; c < 3; ++c)
            out[c] = 255.0 * light * ((across % 2 == 0 ? a[c] : 0.0) + (up % 2 == 0 ? b[c] : 0.0));
    };
    const double ox = -0.25 * 256.0, oy = 200.0 / 1080.0 * 256.0;
    for (const auto& [x, y] : {std::pair{240, 120}, std::pair{255, 120}, std::pair{240, 160}, std::pair{100, 120}, std::pair{140, 150},
                               std::pair{50, 100}, std::pair{280, 30}})
    {
        double want[3], unmoved[3];
        backdrop(x, y, ox, oy, want);
        backdrop(x, y, 0.0, 0.0, unmoved);
        EXPECT_TRUE(want[0] != unmoved[0] || want[1] != unmoved[1]) << "a probe the parallax tells apart at " << x << "," << y;
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(png.At(x, y)[c], want[c], 1.5) << "the backdrop at " << x << "," << y << " channel " << c;
        }
    }
    const std::pair<const char*, std::array<int, 5>> marks[] = {
        {"the figure", {80, 57, 255, 255, 0}}, {"the target's effect", {194, 40, 0, 255, 0}}, {"the target's effect", {226, 74, 0, 255, 0}}};
    for (const auto& [what, m] : marks)
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(png.At(m[0], m[1])[c], m[2 + c], 1.5) << what << " at " << m[0] << "," << m[1] << " channel " << c;
        }
}

// Level events the song level's variants add, run by the real player: the
// rider's crest (DemoRiderShape) stretched by a shape-weight event.
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
// The crest's orange (1, 0.5, 0) under the game view's darkening overlay,
// by its channels' ratios: apart from the rider's red, skin and yellow.
bool RiderShapeIsCrest(const uint8_t* p)
{
    const int r = p[0], g = p[1], b = p[2];
    return r > 80 && g * 100 > 35 * r && g * 100 < 65 * r && b * 100 < 15 * r;
}

// The crest's pixels on a shot.
int RiderShapeArea(const zeruz_test::Png& png)
{
    int pixels = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
            pixels += RiderShapeIsCrest(png.At(x, y));
    return pixels;
}

// The event's curve from its 10 s start (frame 600): up to 1 over 0.5 s,
// held to 1.5 s, down to 0 at 2 s, 0 outside.
double RiderShapeWeight(double level)
{
    const double s = level - 600 * 0.016666668;
    if (s <= 0.0 || s >= 2.0)
        return 0.0;
    if (s < 0.5)
        return s / 0.5;
    if (s <= 1.5)
        return 1.0;
    return (2.0 - s) / 0.5;
}
}  // namespace

// The crest is a band 0.3 high whose Grow shape lifts its top edge by 0.6
// at full weight; the rider's model carries it and the event drives the
// shape by 100 times its curve.  The band faces the camera a few metres
// off and keeps its width, so its area on the screen grows as 0.3 + 0.6 w
// whichever way the rider leans: before the event and after its curve it
// is its rest area, a third of the held area; a quarter second in,
// (0.3 + 0.6 x 0.5) / 0.3 of it.
TEST(PlayerBinary, AShapeWeightEventStretchesTheRidersCrestAlongItsCurve)
{
    zeruz_test::TempDir dir;
    // 9.79 s (before), 10.26 s (rising), 10.99 s (held), 12.49 s (after).
    const std::vector<int> ticks = {296, 310, 332, 377};
    int raw = 0;
    const std::string log = levelview::RunWithShots(dir, "DemoRiderShape", 390, ticks, &raw);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;

    std::vector<int> areas;
    for (int tick : ticks)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        areas.push_back(RiderShapeArea(png));
    }
    ASSERT_GT(areas[0], 500) << "the crest at rest";
    for (size_t i = 1; i < ticks.size(); ++i)
    {
        const double level = levelview::LevelTimeAtTick(ticks[i]);
        const double w = RiderShapeWeight(level);
        // The frame's weight is known to a frame: a rising shot may be off
        // by 1/30 s of a 0.5 s rise.
        const double spread = w > 0.0 && w < 1.0 ? 0.6 * (1.0 / 15.0) / 0.3 : 0.0;
        const double expected = (0.3 + 0.6 * w) / 0.3;
        const double ratio = double(areas[i]) / areas[0];
        EXPECT_NEAR(ratio, expected, 0.12 * expected + spread) << "at " << level << " s, weight " << w << ", " << areas[i] << " of " << areas[0];
    }
}

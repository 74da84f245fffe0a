// The scenery bundle (DemoScenery: the song level with scenery level
// objects on a layer of their own) played as the game plays it: the road's
// title tapped into the level, which the flow plays at 60 frames a second.
// A camera straight above the track draws them into the screen's top right
// quarter, orthographic, 20 units half-height about (x 5, z 25): where each
// stands and how big it is follows from what its level object does with
// the level clock, as the level's description sets them.
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <vector>


namespace
{
// A colour's pixels in the view: their count, centre and extent in world
// units (x right, z up).
struct Blob
{
    int pixels = 0;
    double x = 0, z = 0, width = 0, depth = 0;
    // The long axis's angle from +x towards +z, -90 to 90 degrees.
    double angle = 0;
};

// The matching pixels of the view between two heights of the world's z.
Blob FindBlob(const zeruz_test::Png& png, const std::function<bool(const uint8_t*)>& match, double zMin = -1e9, double zMax = 1e9)
{
    // The view: the top right quarter, 40 units high.
    const double left = png.width / 2, top = 0, unit = (png.height / 2) / 40.0;
    const double cx = left + (png.width - left) / 2.0, cy = top + (png.height / 2) / 2.0;
    Blob b;
    int minX = png.width, maxX = -1, minY = png.height, maxY = -1;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int y = 0; y < png.height / 2; ++y)
        for (int x = png.width / 2; x < png.width; ++x)
        {
            const double z = 25.0 - (y + 0.5 - cy) / unit;
            if (z < zMin || z > zMax || !match(png.At(x, y)))
                continue;
            ++b.pixels;
            sx += x + 0.5, sy += y + 0.5;
            sxx += (x + 0.5) * (x + 0.5), syy += (y + 0.5) * (y + 0.5), sxy += (x + 0.5) * (y + 0.5);
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    if (b.pixels == 0)
        return b;
    const double mx = sx / b.pixels, my = sy / b.pixels;
    b.x = 5.0 + (mx - cx) / unit;
    b.z = 25.0 - (my - cy) / unit;
    b.width = (maxX - minX + 1) / unit;
    b.depth = (maxY - minY + 1) / unit;
    // The picture's y runs down, the world's z up.
    const double vxx = sxx / b.pixels - mx * mx, vyy = syy / b.pixels - my * my, vxy = sxy / b.pixels - mx * my;
    b.angle = -0.5 * std::atan2(2.0 * vxy, vxx - vyy) * 180.0 / M_PI;
    return b;
}

bool Red(const uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }
bool Yellow(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] < 60; }
bool Green(const uint8_t* p) { return p[1] > 200 && p[0] < 60 && p[2] < 60; }
bool Blue(const uint8_t* p) { return p[2] > 200 && p[0] < 60 && p[1] < 60; }
bool White(const uint8_t* p) { return p[0] > 100 && p[1] > 100 && p[2] > 100; }
bool Magenta(const uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] > 200; }
bool Cyan(const uint8_t* p) { return p[0] < 60 && p[1] > 200 && p[2] > 200; }
bool Orange(const uint8_t* p) { return p[0] > 200 && p[1] > 100 && p[1] < 160 && p[2] < 60; }

// The red block's restorer puts it at (-10, 35), 4 by 2, and its yellow
// neighbour's defaults scale it to nothing; the green flipbook shows its
// strips (1 to 4 wide) one after the other, a strip a level frame change;
// the blue follower's centre lies on the track's centre line at curve time
// 4 + 2 (t - 2) on either side of its start at 2 s; the white particle,
// stepped by the level's own delta times from its first tick on, has moved
// 4 t along +z from (20, 5).  The magenta bars of one name turn at
// speeds of their own, each between 30 and 90 degrees a second, the cyan
// ones, whose names are ignored, stay still; the orange shuttle moves 3 a
// second along x on its 6-unit loop, from wherever its random start put it.
TEST(PlayerBinary, TheLevelsSceneryObjectsStandWhereTheirLevelObjectsPutThem)
{
    zeruz_test::TempDir dir;
    // The title tapped at 0.5 s; four ticks in a row before the follower's
    // start frame (1.6 s), then every third of a second to a second on,
    // past it, and two seconds on; the run ends on the last.
    const std::vector<int> ticks = {144, 145, 146, 147, 161, 181, 201, 261};
    const int last = 261;
    dir.Write("tap.events", "0.5 touch-began 1 667 375\n0.55 touch-ended 1 667 375\n");
    int raw = 0;
    const std::string log =
        levelview::RunWithShots(dir, "DemoScenery", last, ticks, &raw, " --trace-time --events " + zeruz_test::Quote(dir.File("tap.events")));
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    EXPECT_EQ(log.find("referenced script (Unknown)"), std::string::npos) << log;
    EXPECT_GT(zeruz_test::RoadLevelAtTick(log, ticks.front()), 1.5) << log;
    EXPECT_LT(zeruz_test::RoadLevelAtTick(log, ticks[3]), 2.0) << log;
    EXPECT_GT(zeruz_test::RoadLevelAtTick(log, last), 3.0) << log;

    std::vector<int> strips;
    std::vector<double> upper, lower, shuttle, levels;
    double previousParticle = 0.0, previousLevel = 0.0;
    for (int tick : ticks)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        const double level = zeruz_test::RoadLevelAtTick(log, tick);
        SCOPED_TRACE(level);
        // Centres within a pixel and a half, extents within two.
        const double pixel = 40.0 / (png.height / 2), near = 1.5 * pixel, size = 2.0 * pixel;

        const Blob red = FindBlob(png, Red);
        ASSERT_GT(red.pixels, 0);
        EXPECT_NEAR(red.x, -10.0, near);
        EXPECT_NEAR(red.z, 35.0, near);
        EXPECT_NEAR(red.width, 4.0, size);
        EXPECT_NEAR(red.depth, 2.0, size);
        EXPECT_EQ(FindBlob(png, Yellow).pixels, 0) << "a default pose has scale zero";

        const Blob green = FindBlob(png, Green);
        ASSERT_GT(green.pixels, 0);
        EXPECT_NEAR(green.x, -20.0, near);
        EXPECT_NEAR(green.z, 15.0, near);
        EXPECT_NEAR(green.depth, 2.0, size);
        const int strip = static_cast<int>(std::lround(green.width));
        EXPECT_NEAR(green.width, strip, size);
        strips.push_back(strip);

        const Blob blue = FindBlob(png, Blue);
        ASSERT_GT(blue.pixels, 0);
        const levelview::V3 centre = levelview::TrackCentre(4.0 + 2.0 * (level - 2.0));
        EXPECT_NEAR(blue.x, centre.x, near);
        EXPECT_NEAR(blue.z, centre.z, near);

        const Blob white = FindBlob(png, White);
        ASSERT_GT(white.pixels, 0);
        EXPECT_NEAR(white.x, 20.0, near);
        EXPECT_NEAR(white.z, 5.0 + 4.0 * level, near);
        EXPECT_NEAR(white.width, 1.0, size);
        if (tick != ticks.front())
        {
            EXPECT_NEAR(white.z - previousParticle, 4.0 * (level - previousLevel), 2.0 * near);
        }
        previousParticle = white.z, previousLevel = level;

        // The bars: 6 by 0.6 (the turning ones long however they lie).
        const Blob top = FindBlob(png, Magenta, 35.0), bottom = FindBlob(png, Magenta, -1e9, 35.0);
        for (const Blob* bar : {&top, &bottom})
        {
            ASSERT_GT(bar->pixels, 0);
            EXPECT_NEAR(bar->x, 28.0, near);
            EXPECT_NEAR(bar->pixels * pixel * pixel, 6.0 * 0.6, 1.2);
        }
        EXPECT_NEAR(top.z, 40.0, near);
        EXPECT_NEAR(bottom.z, 30.0, near);
        upper.push_back(top.angle), lower.push_back(bottom.angle);
        for (const double z : {20.0, 10.0})
        {
            const Blob still = FindBlob(png, Cyan, z - 3.0, z + 3.0);
            ASSERT_GT(still.pixels, 0) << z;
            EXPECT_NEAR(still.z, z, near);
            EXPECT_NEAR(still.width, 6.0, size) << z;
            EXPECT_NEAR(still.angle, 0.0, 1.0) << z;
        }

        const Blob orange = FindBlob(png, Orange);
        ASSERT_GT(orange.pixels, 0);
        EXPECT_NEAR(orange.z, 25.0, near);
        EXPECT_GT(orange.x, -28.0 - near);
        EXPECT_LT(orange.x, -22.0 + near);
        shuttle.push_back(orange.x + 28.0);
        levels.push_back(level);
    }
    // A positive turn about y is clockwise from above: the angle falls.
    // A third of a second turns the bar 10 to 30 degrees, each step the
    // same within what the shots' times allow: each is read from the trace
    // to a frame (1/60 s, a twentieth of the step), so a steady speed of up
    // to 90 degrees a second may read up to 12 apart on a slow run.
    for (const std::vector<double>* angles : {&upper, &lower})
    {
        // Shots 3 to 6: from 147 to 161 ticks, then twenty ticks at a time.
        std::vector<double> speeds;
        for (size_t i = 4; i <= 6; ++i)
            speeds.push_back(std::remainder((*angles)[i] - (*angles)[i - 1], 180.0) / (levels[i] - levels[i - 1]));
        for (double speed : speeds)
        {
            EXPECT_GT(-speed, 30.0 - 5.0);
            EXPECT_LT(-speed, 90.0 + 5.0);
            EXPECT_NEAR(speed, speeds[0], 12.0);
        }
    }
    // The loop runs at the clip's own rate: 3 a second, wrapping at 6.
    for (size_t i = 1; i < shuttle.size(); ++i)
    {
        const double moved = std::remainder(shuttle[i] - shuttle[i - 1] - 3.0 * (levels[i] - levels[i - 1]), 6.0);
        EXPECT_NEAR(moved, 0.0, 0.25) << i;
    }
    // Each tick moves the level a frame on, so the book turns one strip a
    // tick: the four ticks in a row show all four in turn, and each later
    // shot lands as many strips on as ticks passed.
    ASSERT_EQ(strips.size(), ticks.size());
    for (size_t i = 1; i < ticks.size(); ++i)
        EXPECT_EQ(strips[i], (strips[i - 1] - 1 + ticks[i] - ticks[i - 1]) % 4 + 1) << ticks[i];
}
}  // namespace

// The boss encounter's targets in the real player, on bin/DemoBossTargets.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace
{
// Orthographic, 100 pixels to the unit on 1334 x 750, centred on the origin.
int BossTargetPixelX(float x) { return int(std::floor(667.0f + 100.0f * x)); }
int BossTargetPixelY(float y) { return int(std::floor(375.0f - 100.0f * y)); }
bool BossTargetColourAt(const zeruz_test::Png& png, float x, float y, int r, int g, int b, int tolerance = 40)
{
    const uint8_t* c = png.At(BossTargetPixelX(x), BossTargetPixelY(y));
    return std::abs(c[0] - r) < tolerance && std::abs(c[1] - g) < tolerance && std::abs(c[2] - b) < tolerance;
}
}  // namespace

// The red obstacle starts at (-4, -1) under anchor B (a quarter scale),
// turned so its forward axis runs along +x; at frame 10 it takes five hits
// of 10 of its 100 points, and the runner's record of it then carries it
// forward by the frames' push speeds up to the push's reach: 12.8 units of
// the anchor, 3.2 on screen, to (-0.8, -1).  The yellow obstacle (-4, -3) is
// never hit and stays; the green wolf at (3, 2) is killed by one hit of its
// 30 points and hidden.  All three squares are 0.8 units across.
TEST(PlayerBinary, AnObstacleHitFiveTimesIsPushedToTheReachOfItsPushAndAKilledWolfIsHidden)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoBossTargets";
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        zeruz_test::TempDir dir;
        const std::string before = dir.File("before.png"), after = dir.File("after.png"), out = dir.File("out.txt");
        const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                    " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 42 --screenshot-at 5:" +
                                    zeruz_test::Quote(before) + " --screenshot-at 40:" + zeruz_test::Quote(after) + " -- " + setting + " >" +
                                    zeruz_test::Quote(out) + " 2>&1 </dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << setting << ": " << zeruz_test::ReadFile(out);
        const zeruz_test::Png shotBefore = zeruz_test::ReadPng(before), shotAfter = zeruz_test::ReadPng(after);
        ASSERT_TRUE(shotBefore.read && shotAfter.read) << setting;
        const float pushed = -4.0f + 12.8f * 0.25f;
        // Inside each square (0.3 from its centre) and just outside it.
        for (const float d : {-0.3f, 0.0f, 0.3f})
        {
            EXPECT_TRUE(BossTargetColourAt(shotBefore, -4.0f + d, -1.0f + d, 255, 0, 0)) << setting << " the obstacle at its place";
            EXPECT_TRUE(BossTargetColourAt(shotBefore, pushed + d, -1.0f, 0, 0, 0)) << setting;
            EXPECT_TRUE(BossTargetColourAt(shotBefore, 3.0f + d, 2.0f + d, 0, 255, 0)) << setting << " the wolf";
            EXPECT_TRUE(BossTargetColourAt(shotAfter, pushed + d, -1.0f + d, 255, 0, 0)) << setting << " pushed to its reach";
            EXPECT_TRUE(BossTargetColourAt(shotAfter, -4.0f + d, -1.0f + d, 0, 0, 0)) << setting << " and gone from its place";
            EXPECT_TRUE(BossTargetColourAt(shotAfter, 3.0f + d, 2.0f + d, 0, 0, 0)) << setting << " the killed wolf hidden";
            for (const zeruz_test::Png* shot : {&shotBefore, &shotAfter})
                EXPECT_TRUE(BossTargetColourAt(*shot, -4.0f + d, -3.0f + d, 255, 255, 0)) << setting << " the other obstacle stays";
        }
        // No further than the reach: black just past the pushed square.
        EXPECT_TRUE(BossTargetColourAt(shotAfter, pushed + 0.5f, -1.0f, 0, 0, 0)) << setting;
        EXPECT_TRUE(BossTargetColourAt(shotAfter, pushed - 0.5f, -1.0f, 0, 0, 0)) << setting;
    }
}

// The wolf's kill fades the game view toward the fixture's blue from all of
// it at the kill to none a second later (a straight curve), one display
// tick being a thirtieth of a second of the fixture's time: every pixel of
// the view is mix(scene, blue, f).  The kill's tick is read back from the
// first faded shot's background (it falls on the driver's tenth update,
// at most a few ticks after the display link's first); thirteen ticks
// later the fade is 13/30 less, and from a second after the kill it is
// none, the scene's own colours back.
TEST(PlayerBinary, AWolfsKillFadesTheGameViewTowardItsTintAlongItsCurve)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoBossTargets";
    constexpr int kFirst = 12, kSecond = 25, kClear = 40;
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        zeruz_test::TempDir dir;
        const std::string first = dir.File("first.png"), second = dir.File("second.png"), clear = dir.File("clear.png"), out = dir.File("out.txt");
        const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                    " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames " + std::to_string(kClear + 1) +
                                    " --screenshot-at " + std::to_string(kFirst) + ":" + zeruz_test::Quote(first) + " --screenshot-at " +
                                    std::to_string(kSecond) + ":" + zeruz_test::Quote(second) + " --screenshot-at " + std::to_string(kClear) +
                                    ":" + zeruz_test::Quote(clear) + " -- " + setting + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << setting << ": " << zeruz_test::ReadFile(out);
        const zeruz_test::Png shotFirst = zeruz_test::ReadPng(first), shotSecond = zeruz_test::ReadPng(second), shotClear = zeruz_test::ReadPng(clear);
        ASSERT_TRUE(shotFirst.read && shotSecond.read && shotClear.read) << setting;
        const float fadeFirst = float(shotFirst.At(BossTargetPixelX(0.0f), BossTargetPixelY(0.0f))[2]) / 255.0f;
        const float killTick = float(kFirst) - 30.0f * (1.0f - fadeFirst);
        EXPECT_GE(killTick, 4.0f) << setting << " the fade began with the kill, not before";
        EXPECT_LE(killTick, 10.0f) << setting;
        const float pushed = -4.0f + 12.8f * 0.25f;
        for (const int tick : {kFirst, kSecond})
        {
            const zeruz_test::Png& shot = tick == kFirst ? shotFirst : shotSecond;
            const float f = 1.0f - (float(tick) - killTick) / 30.0f;
            const int blue = int(std::lround(255.0f * f)), rest = 255 - blue;
            SCOPED_TRACE(std::string(setting) + " tick " + std::to_string(tick) + " fade " + std::to_string(f));
            EXPECT_TRUE(BossTargetColourAt(shot, 0.0f, 0.0f, 0, 0, blue, 8)) << "the black background tinted";
            EXPECT_TRUE(BossTargetColourAt(shot, -4.0f, -3.0f, rest, rest, blue, 8)) << "the yellow obstacle";
            EXPECT_TRUE(BossTargetColourAt(shot, pushed, -1.0f, rest, 0, blue, 8)) << "the pushed red obstacle";
            EXPECT_TRUE(BossTargetColourAt(shot, 3.0f, 2.0f, 0, 0, blue, 8)) << "the killed wolf's place";
        }
        EXPECT_TRUE(BossTargetColourAt(shotClear, 0.0f, 0.0f, 0, 0, 0, 8)) << setting << " a second on, no fade";
        EXPECT_TRUE(BossTargetColourAt(shotClear, -4.0f, -3.0f, 255, 255, 0, 8)) << setting;
        EXPECT_TRUE(BossTargetColourAt(shotClear, pushed, -1.0f, 255, 0, 0, 8)) << setting;
    }
}

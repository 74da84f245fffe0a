// The front end staging a level's start in the real player on small 16:9
// devices: the pad's road on bin/DemoFrontEnd (FrontEndLevelStartRun.h)
// enters page 1's level, whose song record gives the flow the state
// backdrop (a band 1200 x 240 about (0, 300), navy (0.1, 0.1, 0.6) pulsing
// to yellow (1, 0.9, 0.2) over the first 0.3 of each 1.7910448 s pulse,
// faded in over 0.2 s); and the boot of bin/DemoBootFrontEnd, whose boot
// loader loads the front end's title scene as its main scene.
#include "tests/Classes/FrontEndLevelStartRun.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

#include "game/demo/DemoBootMain.h"

namespace
{
std::string BinDir()
{
    const std::string player = zeruz_test::PlayerPath();
    return player.substr(0, player.rfind('/') + 1);
}

// The player on BUNDLE for FRAMES frames on the smallest screen (320 x
// 180, 6 reference units a pixel) and a shot at each (frame, file) of
// SHOTS; the log.
std::string RunStaged(const zeruz_test::TempDir& dir, const std::string& bundle, int frames, const std::vector<std::pair<int, std::string>>& shots)
{
    std::string command = "ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " +
                          zeruz_test::Quote(zeruz_test::PlayerPath()) + " --headless --bundle " + zeruz_test::Quote(BinDir() + bundle) +
                          zeruz_test::SmallDeviceOption(dir) + " --frames " + std::to_string(frames);
    for (const auto& shot : shots)
        command += " --screenshot-at " + std::to_string(shot.first) + ":" + zeruz_test::Quote(shot.second);
    const std::string out = dir.File("out.txt");
    command += " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    const std::string log = zeruz_test::ReadFile(out);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_EQ(log.find("Front end not built"), std::string::npos) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    return log;
}

struct Rgb
{
    double r, g, b;
};

::testing::AssertionResult Near(const zeruz_test::Png& png, int x, int y, Rgb want, int tolerance)
{
    const uint8_t* p = png.At(x, y);
    if (std::abs(p[0] - want.r) <= tolerance && std::abs(p[1] - want.g) <= tolerance && std::abs(p[2] - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " for " << want.r << " "
                                         << want.g << " " << want.b;
}

// The backdrop's colour at the flow's state time t: its pulse rises to 1 by
// 0.3 of the pulse's period and holds, restarting each period.
Rgb BackdropAt(double t)
{
    const double period = 1.7910448, p = std::fmod(t, period) / period, c = std::min(1.0, p / 0.3);
    const Rgb rest{0.1 * 255, 0.1 * 255, 0.6 * 255}, pulse{255, 0.9 * 255, 0.2 * 255};
    return {rest.r + (pulse.r - rest.r) * c, rest.g + (pulse.g - rest.g) * c, rest.b + (pulse.b - rest.b) * c};
}
}  // namespace

namespace
{
// The flow's frame of a state change in the level log, -1 when absent.
int FlowStateFrame(const std::string& log, int state)
{
    const std::string key = "flow state " + std::to_string(state) + " frame ";
    const size_t at = log.find(key);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + key.size());
}

// The level started from page 1 (FrontEndLevelStartRun) enters it in
// frame 741; the flow's entry lasts 0.5 s.  The log's frame count runs two
// ahead of the shots' ticks, so the shot at tick N shows state time (N + 2
// - 741) / 60.  A quarter and 0.45 s into the entry the band (6 units a
// pixel on the run's 320 x 180: pixels 60..260 x 20..60) shows the pulse's
// colour at those times, opaque once its 0.2 s fade-in is over, over the
// level, which shows beside it; past the entry the band is gone.
TEST(PlayerBinary, EnteringTheLevelFromItsSongPagePulsesTheStateBackdropOverIt)
{
    constexpr int kEntry = 741, kAhead = 2;
    constexpr int kQuarter = kEntry - kAhead + 15, kLate = kEntry - kAhead + 27, kAfter = kEntry - kAhead + 40;
    static_assert(zeruz_test::kLevelEntryShots[0] == kQuarter && zeruz_test::kLevelEntryShots[1] == kLate && zeruz_test::kLevelEntryShots[2] == kAfter);
    const zeruz_test::SharedRun run = zeruz_test::FrontEndLevelStartRun();
    const std::string& log = run.log;
    ASSERT_TRUE(run.Succeeded()) << log;
    EXPECT_EQ(log.find("Front end not built"), std::string::npos) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    ASSERT_EQ(FlowStateFrame(log, 7), kEntry) << log;
    const auto shot = [&](int tick) { return zeruz_test::ReadPng(run.File(std::to_string(tick) + ".png")); };
    const zeruz_test::Png quarter = shot(kQuarter), late = shot(kLate), after = shot(kAfter);
    ASSERT_TRUE(quarter.read && late.read && after.read) << log;
    ASSERT_EQ(quarter.width, 320);
    ASSERT_EQ(quarter.height, 180);
    // The band: 1200 x 240 units about (0, 300); its middle (0, 300), and
    // (-555, 399) and (561, 201) near its corners.
    const std::pair<int, int> inBand[] = {{160, 40}, {67, 23}, {253, 56}};
    for (const auto& p : inBand)
    {
        EXPECT_TRUE(Near(quarter, p.first, p.second, BackdropAt(15 / 60.0), 3)) << "a quarter of a second in";
        EXPECT_TRUE(Near(late, p.first, p.second, BackdropAt(27 / 60.0), 3)) << "0.45 s in";
        EXPECT_FALSE(Near(after, p.first, p.second, BackdropAt(27 / 60.0), 40)) << "gone after the entry";
    }
    // Outside it the level, at (0, -260), (-800, 300) and (800, 300):
    // neither the band's colour nor the menu's black.
    for (const auto& p : {std::pair<int, int>{160, 133}, {26, 40}, {293, 40}})
    {
        const uint8_t* q = quarter.At(p.first, p.second);
        EXPECT_FALSE(Near(quarter, p.first, p.second, BackdropAt(15 / 60.0), 20)) << p.first << "," << p.second;
        EXPECT_GT(int(q[0]) + q[1] + q[2], 30) << p.first << "," << p.second;
    }
}
}  // namespace

namespace
{
bool AnyWhite(const zeruz_test::Png& png, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (const uint8_t* p = png.At(x, y); p[0] > 200 && p[1] > 200 && p[2] > 200)
                return true;
    return false;
}

// bin/DemoBootFrontEnd: the boot scene plays its clip and shows the
// overlay, its loader loads the front end's title scene as the main scene,
// whose hand-over finishes the overlay; the front end builds there and its
// title's opening (7.3 s from the main scene's start) ends on the title,
// 6 units a pixel about (160, 90): the logo (480 units square about (0,
// 200), pixels 120..200 x 17..97, its top face white, its left face white
// at alpha 125/255 over the scene camera's clear colour 0.15 0.3 0.45),
// the stage's backdrop in the upper right quarter in 0.9 0.6 0.1 and the
// menu: with touch controls its four buttons (600 x 90 units about (-+600,
// -250) and (-+600, -430)) in the option blue (50, 70, 130), the stick's
// wheel (its middle option about -316 units, pixel row 143) hidden.
TEST(PlayerBinary, TheBootLoaderLoadsTheFrontEndsTitleAsItsMainScene)
{
    constexpr int kFrames = 780;
    zeruz_test::TempDir dir;
    const std::string log = RunStaged(dir, "DemoBootFrontEnd", kFrames, {{kFrames - 1, dir.File("title.png")}});
    const std::string key = std::string(Game::DemoBootMain::kLogPrefix) + "main scene active frame=";
    const size_t at = log.find(key);
    ASSERT_NE(at, std::string::npos) << "the boot never reached its main scene: " << log;
    const int mainFrame = std::atoi(log.c_str() + at + key.size());
    // The boot's clip (2 s) and load come first; the title's opening then
    // ends within the run.
    EXPECT_GE(mainFrame, 4 + 120 + 18) << log;
    ASSERT_LE(mainFrame + 7.3 * 60 + 30, kFrames) << log;
    const zeruz_test::Png title = zeruz_test::ReadPng(dir.File("title.png"));
    ASSERT_TRUE(title.read) << log;
    ASSERT_EQ(title.width, 320);
    ASSERT_EQ(title.height, 180);
    const Rgb blue{0.15 * 255, 0.3 * 255, 0.45 * 255}, orange{0.9 * 255, 0.6 * 255, 0.1 * 255};
    const double a = 125.0 / 255.0;
    const Rgb logoLeft{255 * a + blue.r * (1 - a), 255 * a + blue.g * (1 - a), 255 * a + blue.b * (1 - a)};
    // At (-15, 321), (-117, 153), (-717, 21) and (879, 459) units.
    EXPECT_TRUE(Near(title, 157, 36, {255, 255, 255}, 3)) << "the logo's top";
    EXPECT_TRUE(Near(title, 140, 64, logoLeft, 4)) << "the logo's left face";
    EXPECT_TRUE(Near(title, 40, 86, blue, 2)) << "the scene camera's clear colour";
    EXPECT_TRUE(Near(title, 306, 13, orange, 2)) << "the stage's backdrop";
    for (const auto& [x, y] : {std::pair{25, 161}, std::pair{95, 131}, std::pair{225, 131}, std::pair{295, 161}})
        EXPECT_TRUE(Near(title, x, y, {50, 70, 130}, 3)) << "a touch button at " << x << "," << y;
    EXPECT_FALSE(AnyWhite(title, 133, 137, 187, 150)) << "the wheel's middle option under the touch layout";
}
}  // namespace

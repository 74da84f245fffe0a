// The boot bundle (DemoBoot) run by the real player on a 480 x 270 device
// (the whole road on the smallest, 320 x 180):
// the boot loader plays the 2 s intro clip, then shows the loading overlay
// (backdrop in the boot camera's colour, the panel with the icon and two
// open rings at the bottom right, the bar 300 x 6 at y -60) and loads the
// main scene, which clears to green and finishes the overlay.  Positions
// follow the overlay's layout for the shot's W x H: L = H / 1080, the panel
// at (W / 2 - 220 L, 140 L - H / 2) scaled by L, one world unit a pixel.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "game/demo/DemoBootMain.h"
#include "game/demo/DemoLevelLogger.h"
#include "game/frontend/TitleDriver.h"
#include "game/services/SaveData.h"
#include "tests/Classes/LevelCameraView.h"

namespace
{
constexpr int kW = 480, kH = 270;
// The bundle's colours (data/descriptions/boot.txt, boot-main.txt).
const float kBackdrop[3] = {0.1f, 0.1f, 0.3f};
const float kOrange[3] = {1.0f, 160.0f / 255.0f, 0.0f};
const float kBarBack[3] = {0.3f, 0.3f, 0.3f};
const float kMain[3] = {0.1f, 0.6f, 0.2f};
// The rings' and the bar's sizes in the scene's units.
constexpr float kRingA = 240.0f, kRingB = 160.0f, kRingInner = 0.7f, kBarWidth = 300.0f, kBarY = -60.0f, kIconX = -400.0f;
constexpr int kShotTick = 200, kFrames = 600;

struct BootRun
{
    zeruz_test::Png shot, last, video;
    std::string log;
    int mainFrame = -1;
};

std::string BootBundlePath()
{
    const std::string player = zeruz_test::PlayerPath();
    return player.substr(0, player.rfind('/') + 1) + "DemoBoot";
}

// The player on BUNDLE and the kW x kH device (or SCREEN) for FRAMES frames,
// with shots at ticks 100 and the overlay's tick and at the end; EXTRA adds
// host options.
BootRun RunBoot(const zeruz_test::TempDir& dir, const std::string& bundle, int frames = kFrames, const std::string& extra = "",
                const std::string& screen = "480x270")
{
    dir.Write("device.txt", "model = iPhone10,3\nscreen = " + screen + "\nscale = 1\n");
    const std::string shot = dir.File("boot.png"), last = dir.File("last.png"), video = dir.File("video.png"), out = dir.File("out.txt");
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " " +
                                zeruz_test::Quote(zeruz_test::PlayerPath()) + " --headless --bundle " + zeruz_test::Quote(bundle) + " --device " +
                                zeruz_test::Quote(dir.File("device.txt")) + " --frames " + std::to_string(frames) + " --screenshot-at 100:" +
                                zeruz_test::Quote(video) + " --screenshot-at " + std::to_string(kShotTick) + ":" + zeruz_test::Quote(shot) + " --screenshot " +
                                zeruz_test::Quote(last) + extra + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    BootRun run;
    run.log = zeruz_test::ReadFile(out);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << run.log;
    run.shot = zeruz_test::ReadPng(shot);
    run.last = zeruz_test::ReadPng(last);
    run.video = zeruz_test::ReadPng(video);
    const std::string key = std::string(Game::DemoBootMain::kLogPrefix) + "main scene active frame=";
    const size_t at = run.log.find(key);
    if (at != std::string::npos)
        run.mainFrame = std::atoi(run.log.c_str() + at + key.size());
    return run;
}

// The pixel under the world point (x, y) of the boot camera.
const uint8_t* Under(const zeruz_test::Png& png, float x, float y)
{
    return png.At(static_cast<int>(png.width * 0.5f + x), static_cast<int>(png.height * 0.5f - y));
}

bool Near(const uint8_t* p, const float* want, int tolerance = 3)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - int(std::lround(want[c] * 255.0f))) > tolerance)
            return false;
    return true;
}

std::string Rgb(const uint8_t* p) { return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]); }

// Of four points 90 degrees apart on a ring's band, the open sixth of a
// turn takes at most one.
int OrangeOnRing(const zeruz_test::Png& png, float cx, float cy, float radius)
{
    int orange = 0;
    for (int k = 0; k < 4; ++k)
    {
        const float a = float(k) * 1.5707964f;
        orange += Near(Under(png, cx + radius * std::cos(a), cy + radius * std::sin(a)), kOrange) ? 1 : 0;
    }
    return orange;
}

// The overlay's layout for a shot's screen: its scale L, the panel's
// centre and the middle of ring A's band.
struct BootLayout
{
    float l, panelX, panelY, bandA;
};
BootLayout LayoutOf(const zeruz_test::Png& png)
{
    const float l = png.height / 1080.0f;
    return {l, png.width * 0.5f - 220.0f * l, 140.0f * l - png.height * 0.5f, kRingA * l * 0.5f * (1.0f + kRingInner) * 0.5f};
}

// Tick 100 inside the clip, tick 200 the overlay waiting for the load.
void ExpectClipThenWaitingOverlay(const BootRun& run)
{
    // Tick 100 is inside the clip's two seconds: its colour bars, not one
    // flat colour.
    std::set<int> colours;
    for (int x = 0; x < run.video.width; x += 8)
    {
        const uint8_t* p = run.video.At(x, 40);
        colours.insert((p[0] / 32) * 64 + (p[1] / 32) * 8 + p[2] / 32);
    }
    EXPECT_GE(colours.size(), 6u) << "tick 100 shows no clip";

    // Tick 200: the overlay, waiting for the load.
    const BootLayout layout = LayoutOf(run.shot);
    const float kL = layout.l, px = layout.panelX, py = layout.panelY;
    EXPECT_TRUE(Near(Under(run.shot, 0.0f, 60.0f), kBackdrop)) << Rgb(Under(run.shot, 0.0f, 60.0f));
    EXPECT_TRUE(Near(Under(run.shot, px, py), kBackdrop)) << "the rings' open middle: " << Rgb(Under(run.shot, px, py));
    const float bandA = layout.bandA, bandB = kRingB * kL * 0.5f * (1.0f + kRingInner) * 0.5f;
    EXPECT_GE(OrangeOnRing(run.shot, px, py, bandA), 3) << "ring A";
    EXPECT_GE(OrangeOnRing(run.shot, px, py, bandB), 3) << "ring B";
    // Between the rings, where the gap between them (4 L, H / 270 pixels)
    // is a pixel or more (on 480 x 270, not on 320 x 180), and outside ring
    // A: the backdrop.
    const float between = (kRingB * kL * 0.5f + kRingA * kL * 0.5f * kRingInner) * 0.5f;
    if (run.shot.height >= 270)
    {
        EXPECT_TRUE(Near(Under(run.shot, px - between, py), kBackdrop)) << Rgb(Under(run.shot, px - between, py));
    }
    EXPECT_TRUE(Near(Under(run.shot, px - kRingA * kL * 0.5f - 4.0f, py), kBackdrop));
    EXPECT_TRUE(Near(Under(run.shot, px + kIconX * kL, py), kOrange, 8)) << "icon " << Rgb(Under(run.shot, px + kIconX * kL, py));
    // The bar: filled from its left edge, its back at the right end (the
    // bar stops at 96 until the load activates).
    EXPECT_TRUE(Near(Under(run.shot, -kBarWidth * 0.5f + 2.0f, kBarY), kOrange)) << Rgb(Under(run.shot, -kBarWidth * 0.5f + 2.0f, kBarY));
    EXPECT_TRUE(Near(Under(run.shot, kBarWidth * 0.5f - 2.0f, kBarY), kBarBack)) << Rgb(Under(run.shot, kBarWidth * 0.5f - 2.0f, kBarY));
    EXPECT_TRUE(Near(Under(run.shot, 0.0f, kBarY + 6.0f), kBackdrop));
    EXPECT_TRUE(Near(Under(run.shot, kBarWidth * 0.5f + 4.0f, kBarY), kBackdrop));
}

TEST(PlayerBinary, BootPlaysTheClipThenLoadsTheMainSceneBehindTheOverlay)
{
    zeruz_test::TempDir dir;
    const BootRun run = RunBoot(dir, BootBundlePath());
    ASSERT_TRUE(run.shot.read && run.last.read && run.video.read) << run.log;
    ASSERT_EQ(run.shot.width, kW);
    ASSERT_EQ(run.shot.height, kH);

    ExpectClipThenWaitingOverlay(run);

    // The main scene starts once the clip's 2 s, the 0.3 s before the load
    // and the bar's climb past 95 are over (60 frames a second): never
    // before 4 + 120 + 18 frames, and well within the run.
    EXPECT_GE(run.mainFrame, 4 + 120 + 18) << run.log;
    EXPECT_LE(run.mainFrame, 420) << run.log;
    EXPECT_GT(run.mainFrame, kShotTick) << "tick 200 must show the waiting overlay";
    // The last frame: the main scene's green everywhere the overlay was.
    const BootLayout layout = LayoutOf(run.last);
    for (const auto& probe : {std::pair<float, float>{0.0f, 60.0f}, {layout.panelX, layout.panelY}, {layout.panelX + layout.bandA, layout.panelY}, {-kBarWidth * 0.5f + 2.0f, kBarY}, {0.0f, kBarY}})
        EXPECT_TRUE(Near(Under(run.last, probe.first, probe.second), kMain)) << probe.first << "," << probe.second << ": "
                                                                             << Rgb(Under(run.last, probe.first, probe.second));
}
}  // namespace

// The clip's bytes overwritten with garbage in a copy of the bundle: its
// player reports an error, which ends the video phase as a finished clip
// would, instead of waiting for ever for a clip that never plays.
TEST(PlayerBinary, BootWhoseClipFailsToOpenStillReachesTheMainScene)
{
    zeruz_test::TempDir dir;
    const std::string copy = dir.File("DemoBoot");
    ASSERT_TRUE(zeruz_test::CopyBundleWithGarbledClip(BootBundlePath(), copy));
    const BootRun run = RunBoot(dir, copy);
    ASSERT_GT(run.mainFrame, 0) << "the boot never left the video phase: " << run.log;
    // (How soon depends on when the failed load reports, in real time.)
    EXPECT_LE(run.mainFrame, 420) << run.log;
    ASSERT_TRUE(run.last.read);
    EXPECT_TRUE(Near(Under(run.last, 0.0f, 60.0f), kMain)) << Rgb(Under(run.last, 0.0f, 60.0f));
}

namespace
{
using zeruz_test::NumberAfter;
using zeruz_test::TracedOf;

// The time of the first line of an events script naming EVENT, or -1.
double EventTime(const std::string& script, const std::string& event)
{
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#' && line.find(" " + event + " ") != std::string::npos)
            return std::atof(line.c_str());
    return -1.0;
}
}  // namespace

// The whole road on bin/DemoBootRoad: the boot scene's clip and overlay,
// then the title as the main scene (its hand-over finishes the overlay), and
// the road's events moved by the boot's length: the tap launches the song
// level, the pad's presses are judged, the score is saved as song 0's best
// and the driver comes back to the title.  The boot's save check made the
// record, so the title finds one.
TEST(PlayerBinary, TheBootLeadsToTheTitleWhoseRoadPlaysTheLevelAndSavesItsScore)
{
    zeruz_test::TempDir dir;
    const std::string player = zeruz_test::PlayerPath();
    const std::string bin = player.substr(0, player.rfind('/') + 1);
    const std::string events = bin + "../data/events/demo-boot-level.events";
    const std::string script = zeruz_test::ReadFile(events);
    const double tap = EventTime(script, "touch-began");
    ASSERT_GT(tap, 0.5) << events;
    // The level runs 20 s from a start shortly after the tap; the run ends a
    // few seconds after the driver is back on the title.
    const int frames = static_cast<int>((tap + 22.0) * 60.0), inLevel = static_cast<int>((tap + 8.5) * 60.0);
    // On the smallest screen, where the tap (240, 135) is on the title's
    // first button too.
    const BootRun run = RunBoot(dir, bin + "DemoBootRoad", frames,
                                " --trace-time --events " + zeruz_test::Quote(events) + " --screenshot-at " + std::to_string(frames - 60) + ":" +
                                    zeruz_test::Quote(dir.File("title.png")) + " --screenshot-at " + std::to_string(inLevel) + ":" +
                                    zeruz_test::Quote(dir.File("level.png")),
                                "320x180");
    ASSERT_TRUE(run.shot.read && run.last.read && run.video.read) << run.log;
    ASSERT_EQ(run.shot.width, 320);
    ASSERT_EQ(run.shot.height, 180);
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    ExpectClipThenWaitingOverlay(run);

    // The main scene comes after the overlay's tick and before the tap,
    // which the title's front end must be up to take.
    EXPECT_GT(run.mainFrame, kShotTick) << run.log;
    ASSERT_LT(run.mainFrame, static_cast<int>(tap * 60.0) - 30) << "the boot outlasts the events' delay: " << run.log;

    const std::vector<std::string> steps = zeruz_test::ScriptLines(run.log, Game::kTitleDriverLogPrefix);
    ASSERT_EQ(steps.size(), 5u) << run.log;
    EXPECT_EQ(steps[0].rfind("save load=0 ", 0), 0u) << steps[0];
    EXPECT_GE(NumberAfter(steps[1], "launch at "), tap);
    const double started = NumberAfter(steps[2], "level started at ");
    const double ended = NumberAfter(steps[3], "level complete at ");
    EXPECT_GT(started, tap);
    // The level's 20 s timeline from its start, where its song ends and the
    // flow's leave (D s from frame F) starts; the level goes once the leave
    // has played out.  Each moment is seen at a frame, so each span may be
    // two frames off, plus the clock's float rounding.
    const int leaveFrame = static_cast<int>(NumberAfter(steps[3], "leave-frame="));
    const double leave = NumberAfter(steps[3], " leave=");
    ASSERT_GT(leaveFrame, 0) << run.log;
    const double leftAt = TracedOf(run.log, leaveFrame, " time=");
    EXPECT_NEAR(leftAt - started, 20.0, 2.0 / 60.0 + 1e-3);
    EXPECT_NEAR(ended - leftAt, leave, 2.0 / 60.0 + 1e-3);
    EXPECT_EQ(steps[4].rfind("back on the title at ", 0), 0u);
    // One judged press per timed action of the level, each raising the
    // score; the last score shown is the one saved.
    int hits = 0;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, Game::kDemoLevelLogPrefix))
        hits += line.rfind("hit grade ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(hits, 4) << run.log;
    int shown = -1;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, Game::kLevelScoreLogPrefix))
        if (line.rfind("score=", 0) == 0)
            shown = static_cast<int>(NumberAfter(line, "score="));
    ASSERT_GT(shown, 0) << run.log;
    EXPECT_EQ(static_cast<int>(NumberAfter(steps[3], "best=")), shown);
    EXPECT_EQ(static_cast<int>(NumberAfter(steps[3], "saved=")), 1);

    const std::string record = zeruz_test::ReadFile(dir.File("sandbox") + "/Documents/save_%23local.dat");
    ASSERT_EQ(record.size(), static_cast<size_t>(Game::SaveData::kRecordBytes));
    uint32_t version = 0, best = 0;
    std::memcpy(&version, record.data(), 4);
    EXPECT_EQ(version, static_cast<uint32_t>(Game::SaveData::kVersion));
    bool found = false;
    for (size_t at = 12; at + 8 <= record.size(); at += 8)
    {
        uint32_t key = 0;
        std::memcpy(&key, record.data() + at, 4);
        if (key == static_cast<uint32_t>(Game::SaveData::kKeyBase + Game::SaveData::kSongBase))
        {
            std::memcpy(&best, record.data() + at + 4, 4);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(static_cast<int>(best), shown);

    // Inside the level: the rider on the track, no overlay over it.
    const zeruz_test::Png level = zeruz_test::ReadPng(dir.File("level.png"));
    ASSERT_TRUE(level.read);
    EXPECT_GT(levelview::FindRider(level).count, 200) << "rider pixels";
    const BootLayout layout = LayoutOf(level);
    EXPECT_FALSE(Near(Under(level, layout.panelX, layout.panelY), kBackdrop, 8)) << Rgb(Under(level, layout.panelX, layout.panelY));

    // Back on the title a second before the end: its picture, with nothing
    // of the finished overlay over it (no backdrop, no ring, no bar).
    const zeruz_test::Png title = zeruz_test::ReadPng(dir.File("title.png"));
    ASSERT_TRUE(title.read);
    for (const auto& probe : {std::pair<float, float>{0.0f, 60.0f}, {layout.panelX, layout.panelY}, {layout.panelX + layout.bandA, layout.panelY}, {-kBarWidth * 0.5f + 2.0f, kBarY}})
    {
        const uint8_t* p = Under(title, probe.first, probe.second);
        EXPECT_FALSE(Near(p, kBackdrop, 8) || Near(p, kOrange, 8) || Near(p, kBarBack, 8)) << probe.first << "," << probe.second << ": " << Rgb(p);
    }
}

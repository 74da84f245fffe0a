// The settings screen in the player (bin/DemoFrontEnd, 480 x 270 pixels for
// 1920 x 1080 units): opened from the title menu on a pad, the rumble
// entry's choice changed and the page closed with its closing entry, which
// saves; a second run in the same sandbox opens the page on the saved
// choice.  The title menu's sign wheel, turned by the pad.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SavedRecord.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/services/SaveData.h"

namespace
{
std::string SettingsBinDir()
{
    const std::string player = zeruz_test::PlayerPath();
    return player.substr(0, player.rfind('/') + 1);
}

std::string SettingsEvents(const char* name)
{
    const std::string source = ZERUZ_DEMO_LEVEL_DESCRIPTION;
    return source.substr(0, source.rfind("data/descriptions/")) + "data/events/" + name;
}

// The front end with EVENTS for FRAMES frames in SANDBOX (kept between
// runs), the frames at the SHOTS' ticks kept as PNG; the player's exit
// status.
int RunSettings(zeruz_test::TempDir& dir, const std::string& sandbox, const char* events, int frames,
                const std::vector<std::pair<int, std::string>>& shots, const std::string& out, const std::string& bundle = "DemoFrontEnd",
                const std::string& extra = "")
{
    const std::string device = dir.File("device.txt");
    if (std::FILE* f = std::fopen(device.c_str(), "w"))
    {
        std::fputs("screen = 480x270\nscale = 1\n", f);
        std::fclose(f);
    }
    zeruz_test::ScopedSandbox scoped(sandbox);
    // Each run has a state folder of its own: the host keeps the title
    // menu's place there, and only the save is to carry over.
    std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(out + ".state") + " " + zeruz_test::Quote(zeruz_test::PlayerPath()) +
                                " --headless --bundle " + zeruz_test::Quote(SettingsBinDir() + bundle) + " --device " + zeruz_test::Quote(device) +
                                " --frames " + std::to_string(frames) + " --events " + zeruz_test::Quote(SettingsEvents(events));
    for (const auto& [tick, shot] : shots)
        command += " --screenshot-at " + std::to_string(tick) + ":" + zeruz_test::Quote(shot);
    command += extra + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    return std::system(command.c_str());
}

// The sign wheel's sign colours as the scene writes them, sign 0 to 11.
constexpr int kWheelSignColours[12][3] = {{255, 40, 40},  {255, 160, 0}, {240, 240, 0}, {120, 255, 0}, {0, 200, 60},  {0, 230, 200},
                                          {0, 140, 255}, {40, 40, 255}, {150, 0, 255}, {255, 0, 220}, {140, 70, 20}, {250, 250, 250}};
// Where sign I stands in SHOT: its pixels' count, and their centre's angle
// clockwise from the top in degrees (-180 to 180) and distance from the
// wheel's centre, the screen's middle (240, 135).
struct WheelSign
{
    int pixels = 0;
    double angle = 0.0, radius = 0.0;
};
WheelSign FindWheelSign(const zeruz_test::Png& shot, int i)
{
    WheelSign s;
    double sx = 0.0, sy = 0.0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
        {
            const uint8_t* p = shot.At(x, y);
            if (std::abs(p[0] - kWheelSignColours[i][0]) <= 6 && std::abs(p[1] - kWheelSignColours[i][1]) <= 6 && std::abs(p[2] - kWheelSignColours[i][2]) <= 6)
                ++s.pixels, sx += x, sy += y;
        }
    if (s.pixels > 0)
    {
        const double dx = sx / s.pixels - 240.0, dy = 135.0 - sy / s.pixels;
        s.angle = std::atan2(dx, dy) * 180.0 / 3.14159265358979323846;
        s.radius = std::hypot(dx, dy);
    }
    return s;
}

std::string SettingsRecord(const std::string& sandbox) { return zeruz_test::ReadFile(sandbox + "/Documents/save_%23local.dat"); }

// The first run: up and A on the title menu open the settings (the wipe
// ends at about 10 s), left at 11 s steps the rumble entry from the fresh
// save's 0 to 1, six moves down reach the closing entry and A at 14.2 s
// closes the page, applies it and saves; the title comes back.  The second
// run in that sandbox, and a run in a fresh one, open the page and leave
// it: at frame 700 (11.7 s) the pages differ in the rumble row alone, the
// top one, about pixel row 37 (y 390 units: the column rests 330 below
// the middle with its seven rows 120 apart).
TEST(PlayerBinary, TheSettingsPageFromTheTitleSavesTheRumbleChoiceItsClosingEntryAppliesAndOpensOnItAgain)
{
    zeruz_test::TempDir dir;
    const std::string kept = dir.File("kept"), fresh = dir.File("fresh");
    const std::string changedShot = dir.File("changed.png"), reopenedShot = dir.File("reopened.png"), freshShot = dir.File("fresh.png");

    const int first = RunSettings(dir, kept, "frontend-settings.events", 1000, {{700, changedShot}}, dir.File("first.txt"));
    const std::string firstLog = zeruz_test::ReadFile(dir.File("first.txt"));
    ASSERT_TRUE(WIFEXITED(first) && WEXITSTATUS(first) == 0) << firstLog;
    EXPECT_EQ(firstLog.find("Front end not built"), std::string::npos) << firstLog;
    EXPECT_EQ(firstLog.find("Exception"), std::string::npos) << firstLog;
    const std::string record = SettingsRecord(kept);
    ASSERT_EQ(record.size(), static_cast<size_t>(Game::SaveData::kRecordBytes)) << firstLog;
    EXPECT_EQ(zeruz_test::SavedRecordValue(record, 1), 1);
    // Written by the apply with the page's other choices: the movement
    // scale as the build settled it, the skip and mute entries off.
    EXPECT_EQ(zeruz_test::SavedRecordValue(record, 6), 2);
    EXPECT_EQ(zeruz_test::SavedRecordValue(record, 11), 0);

    const int second = RunSettings(dir, kept, "frontend-settings-open.events", 720, {{700, reopenedShot}}, dir.File("second.txt"));
    ASSERT_TRUE(WIFEXITED(second) && WEXITSTATUS(second) == 0) << zeruz_test::ReadFile(dir.File("second.txt"));
    const int third = RunSettings(dir, fresh, "frontend-settings-open.events", 720, {{700, freshShot}}, dir.File("third.txt"));
    ASSERT_TRUE(WIFEXITED(third) && WEXITSTATUS(third) == 0) << zeruz_test::ReadFile(dir.File("third.txt"));
    // Opening and leaving the page saves nothing: the fresh save keeps 0.
    EXPECT_EQ(zeruz_test::SavedRecordValue(SettingsRecord(fresh), 1), 0);

    const zeruz_test::Png changed = zeruz_test::ReadPng(changedShot), reopened = zeruz_test::ReadPng(reopenedShot), plain = zeruz_test::ReadPng(freshShot);
    ASSERT_TRUE(changed.read && reopened.read && plain.read);
    ASSERT_EQ(reopened.width, 480);
    ASSERT_EQ(reopened.height, 270);
    ASSERT_EQ(plain.width, 480);
    ASSERT_EQ(plain.height, 270);
    // The rumble row's band, pixel rows 22 to 53 (its texts cover 33 to 39).
    bool rowDiffers = false, elsewhereDiffers = false, changedMatches = true;
    int firstElsewhereX = -1, firstElsewhereY = -1;
    for (int y = 0; y < 270; ++y)
        for (int x = 0; x < 480; ++x)
        {
            const uint8_t* a = reopened.At(x, y);
            const uint8_t* b = plain.At(x, y);
            const bool differs = std::abs(a[0] - b[0]) > 8 || std::abs(a[1] - b[1]) > 8 || std::abs(a[2] - b[2]) > 8;
            if (y >= 22 && y <= 53)
                rowDiffers = rowDiffers || differs;
            else if (differs && !elsewhereDiffers)
                elsewhereDiffers = true, firstElsewhereX = x, firstElsewhereY = y;
            // The first run's page after its change shows the same word in
            // the row's middle (its neighbours stand a few pixels apart: the
            // step laid them out while the lit row was scaled up).
            const uint8_t* c = changed.At(x, y);
            if (y >= 22 && y <= 53 && x >= 215 && x <= 265 && (std::abs(a[0] - c[0]) > 8 || std::abs(a[1] - c[1]) > 8 || std::abs(a[2] - c[2]) > 8))
                changedMatches = false;
        }
    EXPECT_TRUE(rowDiffers);
    EXPECT_FALSE(elsewhereDiffers) << "at " << firstElsewhereX << "," << firstElsewhereY;
    EXPECT_TRUE(changedMatches);
    // The committed choice's text stands in the middle of the row (pixel
    // 240) in the plain colour (0.55, 0.55, 0.6): with touch controls beside
    // the pad a choice at rest is not lit.
    bool litReopened = false, litPlain = false;
    for (int x = 225; x <= 255; ++x)
        for (int y = 30; y <= 45; ++y)
        {
            litReopened = litReopened || (reopened.At(x, y)[0] > 120 && reopened.At(x, y)[2] > 130);
            litPlain = litPlain || (plain.At(x, y)[0] > 120 && plain.At(x, y)[2] > 130);
        }
    EXPECT_TRUE(litReopened);
    EXPECT_TRUE(litPlain);
}

// The third settings page, opened from the title menu's fifth option (the
// wipe ends at about 11 s): seven rows, the grip entry dropped, each
// showing its committed picture's name, the first lit.  The column rests
// at 0.75 x 120 - 3.5 x 120 = -330 units with its rows 60 apart from 300
// for the last, so the first row stands at 330 units (pixel row 52.5) and
// the last at -30 (142.5).  Left at 12 s commits the first entry's next
// picture at once: frame 760 differs from frame 700 in the first row
// alone.  B at 13 s closes the page and the title comes back.
TEST(PlayerBinary, TheThirdSettingsPageFromTheTitleCommitsAPictureAtOnceAndBackReturnsToTheTitle)
{
    zeruz_test::TempDir dir;
    const std::string before = dir.File("before.png"), after = dir.File("after.png"), title = dir.File("title.png");
    const int status = RunSettings(dir, dir.File("sandbox"), "frontend-extra-settings.events", 900, {{700, before}, {760, after}, {880, title}},
                                   dir.File("run.txt"));
    const std::string log = zeruz_test::ReadFile(dir.File("run.txt"));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const zeruz_test::Png a = zeruz_test::ReadPng(before), b = zeruz_test::ReadPng(after), t = zeruz_test::ReadPng(title);
    ASSERT_TRUE(a.read && b.read && t.read);
    ASSERT_EQ(a.width, 480);
    ASSERT_EQ(a.height, 270);
    auto differs = [](const uint8_t* p, const uint8_t* q) { return std::abs(p[0] - q[0]) > 8 || std::abs(p[1] - q[1]) > 8 || std::abs(p[2] - q[2]) > 8; };
    auto texty = [](const uint8_t* p) { return p[0] > 100 || p[1] > 100 || p[2] > 100; };
    bool firstRowChanged = false, elsewhereChanged = false, firstRowLit = false;
    int rowsWithText = 0;
    for (int y = 0; y < 270; ++y)
    {
        bool text = false;
        for (int x = 0; x < 480; ++x)
        {
            const bool d = differs(a.At(x, y), b.At(x, y));
            (y >= 45 && y <= 60 ? firstRowChanged : elsewhereChanged) |= d;
            text = text || texty(a.At(x, y));
            // The lit row's gold: red and green high, blue low.
            if (y >= 45 && y <= 60 && a.At(x, y)[0] > 170 && a.At(x, y)[1] > 140 && a.At(x, y)[2] < 120)
                firstRowLit = true;
        }
        rowsWithText += text;
    }
    EXPECT_TRUE(firstRowChanged);
    EXPECT_FALSE(elsewhereChanged);
    EXPECT_TRUE(firstRowLit);
    // Text from about pixel row 46 to 147 and none outside.
    for (int y : {30, 160, 220})
        for (int x = 0; x < 480; ++x)
            ASSERT_FALSE(texty(a.At(x, y))) << x << "," << y;
    EXPECT_GE(rowsWithText, 7 * 4);
    // The title is back over the page: its blue backdrop where the page
    // was black.
    const uint8_t* page = a.At(20, 100);
    const uint8_t* back = t.At(20, 100);
    EXPECT_LT(page[0] + page[1] + page[2], 30);
    EXPECT_GT(back[2], back[0] + 40);
}
}  // namespace

// The sign wheel (data/events/frontend-wheel.events): down twice and A on
// the title menu open it (the wipe ends at about 10.5 s); its twelve signs,
// 100 units square on a circle of 320 units (80 pixels), stand 30 degrees
// apart clockwise from sign 0 at the top.  The pad's right at 11.5 s (frame
// 690) steps to sign 1 and the wheel turns 30 degrees counter-clockwise,
// easing in at 16 x dt of the rest a frame: three frames in it is about
// 18 degrees on (0.733 of the turn left after one frame at 60 a second);
// at rest sign 1 is at the top.  A second right at 12.5 s brings sign 2 up,
// the left at 13.5 s sign 1 again, and B at 14.5 s leaves for the title.
TEST(PlayerBinary, TheSignWheelTurnsOneSignAtATimeToThePadsStepsAndLeavesOnBack)
{
    zeruz_test::TempDir dir;
    const int ticks[] = {680, 693, 740, 800, 860, 940};
    std::vector<std::pair<int, std::string>> shots;
    for (int t : ticks)
        shots.push_back({t, dir.File("wheel" + std::to_string(t) + ".png")});
    const int status = RunSettings(dir, dir.File("sandbox"), "frontend-wheel.events", 960, shots, dir.File("wheel.txt"));
    const std::string log = zeruz_test::ReadFile(dir.File("wheel.txt"));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    // The sign on top at each resting shot (-1: the wheel is gone).
    const struct
    {
        int tick, top;
    } rests[] = {{680, 0}, {740, 1}, {800, 2}, {860, 1}, {940, -1}};
    auto wrap = [](double a) { return a - 360.0 * std::floor((a + 180.0) / 360.0); };
    for (const auto& r : rests)
    {
        SCOPED_TRACE(r.tick);
        const zeruz_test::Png shot = zeruz_test::ReadPng(dir.File("wheel" + std::to_string(r.tick) + ".png"));
        ASSERT_TRUE(shot.read) << log;
        for (int i = 0; i < 12; ++i)
        {
            const WheelSign s = FindWheelSign(shot, i);
            if (r.top < 0)
            {
                // (The title's white shares the last sign's colour.)
                if (i < 11)
                {
                    EXPECT_LT(s.pixels, 20) << "sign " << i << " after leaving";
                }
                continue;
            }
            // A 25-pixel square, turned with the wheel.
            EXPECT_GT(s.pixels, 450) << "sign " << i;
            EXPECT_NEAR(s.radius, 80.0, 1.5) << "sign " << i;
            EXPECT_NEAR(wrap(s.angle - 30.0 * (i - r.top)), 0.0, 1.5) << "sign " << i;
        }
    }
    // Mid-turn: every sign part of the way from its place to the next.
    const zeruz_test::Png mid = zeruz_test::ReadPng(dir.File("wheel693.png"));
    ASSERT_TRUE(mid.read);
    for (int i = 0; i < 12; ++i)
    {
        const double turned = -wrap(FindWheelSign(mid, i).angle - 30.0 * i);
        EXPECT_GT(turned, 8.0) << "sign " << i;
        EXPECT_LT(turned, 26.0) << "sign " << i;
    }
}

// The wheel heard (bin/DemoFrontEndWheel, the same events, stepped capture
// at 48 kHz): the first side's music (440 Hz) comes in with the wipe and
// plays while the wheel shows, the second side's (660 Hz) stays silent on
// the first side, each of the three steps (11.5, 12.5 and 13.5 s) sounds
// its 1760 Hz tone and nothing sounds it between them, and once the way
// back to the title is over (B at 14.5 s) the music is gone.
TEST(PlayerBinary, TheSignWheelPlaysItsSidesMusicAndSoundsEachStep)
{
    zeruz_test::TempDir dir;
    const std::string wav = dir.File("wheel.wav");
    const int status =
        RunSettings(dir, dir.File("sandbox"), "frontend-wheel.events", 1020, {}, dir.File("wheel.txt"), "DemoFrontEndWheel", " --audio-wav " + zeruz_test::Quote(wav));
    const std::string log = zeruz_test::ReadFile(dir.File("wheel.txt"));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    const std::vector<double> left = zeruz_test::WavLeftChannel(wav, dir.File("wheel.dat"));
    ASSERT_GT(left.size(), size_t(16.5 * 48000)) << log;
    constexpr double kRate = 48000.0;
    constexpr size_t kWindow = 2400;
    auto tone = [&](double from, double f) { return zeruz_test::ToneAmplitude(left, size_t(from * kRate), kWindow, f, kRate); };
    EXPECT_LT(tone(8.0, 440.0), 0.01) << "no wheel music on the title";
    for (double t : {11.0, 12.2, 14.0})
    {
        EXPECT_GT(tone(t, 440.0), 0.05) << t;
        EXPECT_LT(tone(t, 660.0), 0.01) << t;
    }
    for (double step : {11.5, 12.5, 13.5})
    {
        EXPECT_LT(tone(step - 0.3, 1760.0), 0.01) << step;
        double loudest = 0.0;
        for (double t = step; t < step + 0.15; t += 0.01)
            loudest = std::max(loudest, tone(t, 1760.0));
        EXPECT_GT(loudest, 0.1) << step;
    }
    EXPECT_LT(tone(16.5, 440.0), 0.01) << "the music is gone back on the title";
}

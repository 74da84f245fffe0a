// The settings screen in the player (bin/DemoFrontEnd, 480 x 270 pixels for
// 1920 x 1080 units): opened from the title menu on a pad, the rumble
// entry's choice changed and the page closed with its closing entry, which
// saves; a second run in the same sandbox opens the page on the saved
// choice.  The title menu's sign wheel, turned by the pad.
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SavedRecord.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/TextInk.h"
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
// runs), the frames at the SHOTS' ticks kept as PNG (a run without shots,
// whose log and sound alone are checked, on the smallest screen); the
// player's exit status.
int RunSettings(zeruz_test::TempDir& dir, const std::string& sandbox, const char* events, int frames,
                const std::vector<std::pair<int, std::string>>& shots, const std::string& out, const std::string& bundle = "DemoFrontEnd",
                const std::string& extra = "", const std::string& profileExtra = "")
{
    const std::string device = shots.empty() && profileExtra.empty()
                                   ? zeruz_test::SmallDeviceOption(dir)
                                   : " --device " + zeruz_test::Quote(dir.Write("device.txt", "screen = 480x270\nscale = 1\n" + profileExtra));
    zeruz_test::ScopedSandbox scoped(sandbox);
    // Each run has a state folder of its own: the host keeps the title
    // menu's place there, and only the save is to carry over.
    std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(out + ".state") + " " + zeruz_test::Quote(zeruz_test::PlayerPath()) +
                                " --headless --bundle " + zeruz_test::Quote(SettingsBinDir() + bundle) + device +
                                " --frames " + std::to_string(frames) + " --events " + zeruz_test::Quote(SettingsEvents(events));
    for (const auto& [tick, shot] : shots)
        command += " --screenshot-at " + std::to_string(tick) + ":" + zeruz_test::Quote(shot);
    command += extra + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    return std::system(command.c_str());
}

// The settings column's row pitch in pixels: the rows' text bands in the
// entry names' column (pixels 36 to 150, clear of the markers; pixel rows
// less than 9 apart join one band), each band's centre weighted by its
// lit pixels, the median step between them.
double SettingsRowSpacing(const zeruz_test::Png& shot)
{
    struct Band
    {
        int last;
        double weight, sum;
    };
    std::vector<Band> bands;
    for (int y = 0; y < shot.height; ++y)
    {
        int lit = 0;
        for (int x = 36; x <= 150; ++x)
            lit += shot.At(x, y)[1] > 40 ? 1 : 0;
        if (lit == 0)
            continue;
        if (bands.empty() || y - bands.back().last > 8)
            bands.push_back({y, 0.0, 0.0});
        bands.back().last = y;
        bands.back().weight += lit;
        bands.back().sum += lit * double(y);
    }
    std::vector<double> steps;
    for (size_t i = 1; i < bands.size(); ++i)
        steps.push_back(bands[i].sum / bands[i].weight - bands[i - 1].sum / bands[i - 1].weight);
    if (steps.empty())
        return 0.0;
    std::sort(steps.begin(), steps.end());
    return steps[steps.size() / 2];
}

// The sign wheel's look as the scene and its tuning make it (the front
// end's tuning description): on a black screen, the wheel's centre in the
// screen's middle ((240, 135) on 480 x 270), its signs 100 units (25 pixels) square on a
// circle of 320 units (80 pixels), sign i at 30 i degrees clockwise from
// the top with the wheel at rest on sign 0.  The top sign shows the menu
// colour of its sign (i, or i + 12 on the second side), every other sign
// the side's colour (first side 255, 140.25, 51; second 51, 140.25, 255),
// both tinted a quarter (64 / 255) toward the side's sign ramp (255, 170,
// 90; 90, 170, 255) and drawn at the alpha of its distance from the top:
// 1 at 0 degrees, 0.3 at 90 and 0 at 180 with flat tangents.  The wheel
// and its signs swell at three quarters of the music's bar (two seconds
// at 120 beats a minute, from the wipe's first frame): the wheel to 1.1,
// the signs on it to 1.3, and lie at rest from 0.9 to 0.6 of the bar.
struct WheelRgb
{
    double r, g, b;
};
constexpr WheelRgb kWheelSignMenuColours[24] = {
    {112, 46, 209}, {0, 65, 230},  {242, 101, 34}, {186, 2, 198},  {236, 0, 140},  {219, 0, 6},     {255, 144, 0},  {255, 46, 95},
    {0, 232, 203},  {255, 242, 0}, {73, 255, 84},  {0, 138, 255},  {0, 46, 255},   {0, 46, 230},    {17, 147, 136}, {186, 2, 198},
    {234, 3, 170},  {219, 0, 6},   {41, 171, 231}, {226, 43, 107}, {0, 191, 167},  {148, 53, 255},  {43, 181, 52},  {0, 138, 255}};
WheelRgb WheelTinted(WheelRgb c, bool secondSide)
{
    const WheelRgb ramp = secondSide ? WheelRgb{90, 170, 255} : WheelRgb{255, 170, 90};
    const double k = 64.0 / 255.0;
    return {c.r + (ramp.r - c.r) * k, c.g + (ramp.g - c.g) * k, c.b + (ramp.b - c.b) * k};
}
double WheelSignAlpha(double degrees)
{
    auto ease = [](double s) { return 3.0 * s * s - 2.0 * s * s * s; };
    return degrees <= 90.0 ? 1.0 - 0.7 * ease(degrees / 90.0) : 0.3 * (1.0 - ease((degrees - 90.0) / 90.0));
}
// The pixel at `degrees` clockwise from the top, `radius` pixels out from
// the screen's middle.
const uint8_t* WheelPixel(const zeruz_test::Png& shot, double degrees, double radius)
{
    const double a = degrees * 3.14159265358979323846 / 180.0;
    return shot.At(int(std::lround(shot.width * 0.5 + radius * std::sin(a))), int(std::lround(shot.height * 0.5 - radius * std::cos(a))));
}
// Every sign's middle pixel with `top` at rest on the top, the wheel at
// `radius` pixels.
void ExpectWheelAtRest(const zeruz_test::Png& shot, int top, bool secondSide, double radius)
{
    const WheelRgb item = secondSide ? WheelRgb{51, 140.25, 255} : WheelRgb{255, 140.25, 51};
    for (int j = 0; j < 12; ++j)
    {
        SCOPED_TRACE("sign " + std::to_string((top + j) % 12));
        const double degrees = 30.0 * std::min(j, 12 - j);
        const WheelRgb c = j == 0 ? WheelTinted(kWheelSignMenuColours[top + (secondSide ? 12 : 0)], secondSide) : WheelTinted(item, secondSide);
        const double alpha = WheelSignAlpha(degrees);
        const uint8_t* p = WheelPixel(shot, 30.0 * j, radius);
        EXPECT_NEAR(p[0], c.r * alpha, 5.0);
        EXPECT_NEAR(p[1], c.g * alpha, 5.0);
        EXPECT_NEAR(p[2], c.b * alpha, 5.0);
    }
}
// The top sign's rows: how many pixels of its colour stand in the screen's
// middle column above the centre, and where their middle is (the wheel's
// radius in pixels).
struct WheelTopSign
{
    int height = 0;
    double radius = 0.0;
};
WheelTopSign FindTopSign(const zeruz_test::Png& shot, WheelRgb colour)
{
    int first = -1, last = -1;
    for (int y = 0; y < 135; ++y)
    {
        const uint8_t* p = shot.At(240, y);
        if (std::abs(p[0] - colour.r) <= 8 && std::abs(p[1] - colour.g) <= 8 && std::abs(p[2] - colour.b) <= 8)
        {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    WheelTopSign s;
    if (first >= 0)
    {
        s.height = last - first + 1;
        s.radius = 135.0 - (first + last) / 2.0;
    }
    return s;
}
// The glyphs in a band of rows: lit pixels, and of them the warm (red over
// blue) and the cool ones.
struct WheelTextBand
{
    int lit = 0, warm = 0, cool = 0;
};
WheelTextBand TextBand(const zeruz_test::Png& shot, int fromY, int toY)
{
    WheelTextBand band;
    for (int y = fromY; y <= toY; ++y)
        for (int x = 120; x < 360; ++x)
        {
            const uint8_t* p = shot.At(x, y);
            if (p[0] + p[1] + p[2] < 150)
                continue;
            ++band.lit;
            band.warm += p[0] > p[2] + 60;
            band.cool += p[2] > p[0] + 60;
        }
    return band;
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

    const std::string leanShot = dir.File("lean.png");
    const int first = RunSettings(dir, kept, "frontend-settings.events", 900, {{700, changedShot}, {722, leanShot}}, dir.File("first.txt"));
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
    // 240) in the plain colour (0.55, 0.55, 0.6) over black: with touch
    // controls beside the pad a choice at rest is not lit.  The 36-unit
    // label is 9 pixels here and the selected row stands 1.1 times larger,
    // 9.9 pixels: its glyphs are rasterised at 10 and drawn one texel a
    // pixel, so each letter is its 10-pixel form (LIGHT reopened, STRONG
    // on the fresh save); the pens keep the row's scale, so a letter may
    // stand a pixel off its whole-pixel pen.
    const float plainInk[3] = {140.25f, 140.25f, 153.0f}, black[3] = {0, 0, 0};
    for (const auto& [shot, text] : {std::pair<const zeruz_test::Png*, const char*>{&reopened, "LIGHT"}, {&plain, "STRONG"}})
    {
        const zeruz_test::TextInk ink = zeruz_test::MeasureTextInk(*shot, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 10, text,
                                                                   200, 240, 34, 46, plainInk, black, 1);
        ASSERT_TRUE(ink.rasterised) << text;
        for (size_t i = 0; i < ink.expected.size(); ++i)
        {
            EXPECT_GT(ink.measured[i], 0.8 * ink.expected[i]) << "letter " << i << " of " << text;
            EXPECT_LT(ink.difference[i], 0.3 * ink.expected[i]) << "letter " << i << " of " << text;
        }
    }

    // The scene's settings tuning in the game: at rest (frame 700) the
    // rows stand 120 units (30 pixels) apart and the selected entry's
    // tooltip shows at the bottom (440 units, 110 pixels, under the
    // middle); just after the first move down (12 s) the camera has leant
    // in on the change's curve (-54 units of ortho size at its start, back
    // to 0 over its 0.2 s), so the rows stand 120 x 135 / (540 - 54 (1 -
    // t / 0.2)) pixels apart: 33.3 as it starts, 32.6 a frame on.
    const zeruz_test::Png lean = zeruz_test::ReadPng(leanShot);
    ASSERT_TRUE(lean.read);
    EXPECT_NEAR(SettingsRowSpacing(changed), 30.0, 0.5);
    EXPECT_NEAR(SettingsRowSpacing(lean), 33.0, 0.5);
    int tooltipInk = 0, aboveInk = 0;
    for (int x = 150; x <= 330; ++x)
    {
        for (int y = 238; y <= 252; ++y)
            tooltipInk += changed.At(x, y)[1] > 90 ? 1 : 0;
        for (int y = 225; y <= 233; ++y)
            aboveInk += changed.At(x, y)[1] > 90 ? 1 : 0;
    }
    EXPECT_GT(tooltipInk, 60) << "the rumble entry's tooltip";
    EXPECT_EQ(aboveInk, 0);
}

// The title with touch controls and no pad: four buttons 600 x 90 units
// (150 x 22.5 pixels) in the skip option's blue (50, 70, 130), two by two
// either side of the wheel: at pixel columns 15..165 and 315..465, rows
// 186..209 (settings left, second set right) and 231..254 (signs left,
// first set right), each with its white label in the middle; between them
// (columns 170..310 below the logo, rows 140..262) only the backdrop's
// blue (38, 76, 115): the stick's wheel is not shown.  A tap on the
// settings button at 9 s opens the settings page through the submenu
// wipe (no level starts): at frame 700 (11.7 s) the title and its buttons
// are gone and the page's first row stands at the top of its column.
TEST(PlayerBinary, TheTitlesTouchButtonsStandTwoByTwoAndATapOnTheSettingsButtonOpensTheSettingsPage)
{
    zeruz_test::TempDir dir;
    const std::string title = dir.File("title.png"), page = dir.File("page.png");
    const int status = RunSettings(dir, dir.File("sandbox"), "frontend-title-buttons.events", 720, {{520, title}, {700, page}}, dir.File("run.txt"));
    const std::string log = zeruz_test::ReadFile(dir.File("run.txt"));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const zeruz_test::Png t = zeruz_test::ReadPng(title), p = zeruz_test::ReadPng(page);
    ASSERT_TRUE(t.read && p.read);
    ASSERT_EQ(t.width, 480);
    ASSERT_EQ(t.height, 270);
    const auto blue = [](const uint8_t* q) { return std::abs(q[0] - 50) <= 6 && std::abs(q[1] - 70) <= 6 && std::abs(q[2] - 130) <= 6; };
    const auto white = [](const uint8_t* q) { return q[0] > 200 && q[1] > 200 && q[2] > 200; };
    struct Button
    {
        int x, y;
    };
    // Centres by button number: signs, second set, settings, first set.
    const Button buttons[4] = {{90, 242}, {390, 197}, {90, 197}, {390, 242}};
    for (int b = 0; b < 4; ++b)
    {
        SCOPED_TRACE(b);
        const Button& c = buttons[b];
        // Both ends of the quad, clear of the label.
        EXPECT_TRUE(blue(t.At(c.x - 65, c.y))) << int(t.At(c.x - 65, c.y)[0]) << " " << int(t.At(c.x - 65, c.y)[1]) << " " << int(t.At(c.x - 65, c.y)[2]);
        EXPECT_TRUE(blue(t.At(c.x + 65, c.y)));
        // Outside it, above and below, no button blue.
        EXPECT_FALSE(blue(t.At(c.x - 65, c.y - 14)));
        EXPECT_FALSE(blue(t.At(c.x - 65, c.y + 14)));
        bool label = false;
        for (int x = c.x - 40; x <= c.x + 40 && !label; ++x)
            for (int y = c.y - 6; y <= c.y + 6 && !label; ++y)
                label = white(t.At(x, y));
        EXPECT_TRUE(label) << "the button's label";
    }
    // No wheel option between the buttons.
    int brightest = 0;
    for (int y = 140; y <= 262; ++y)
        for (int x = 170; x <= 310; ++x)
            brightest = std::max(brightest, int(t.At(x, y)[0]));
    EXPECT_LE(brightest, 40) << "text between the touch buttons";
    // The tap chose the settings, not the level the title driver starts.
    EXPECT_EQ(log.find("launch at"), std::string::npos) << log;
    // The settings page: no button left, black beside the column, the
    // rumble row's choice (about pixel row 37, x 225..255) drawn.
    for (const Button& c : buttons)
        EXPECT_FALSE(blue(p.At(c.x - 65, c.y)));
    for (int x : {20, 460})
        EXPECT_LT(p.At(x, 100)[0] + p.At(x, 100)[1] + p.At(x, 100)[2], 30) << x;
    bool rumbleRow = false;
    for (int x = 225; x <= 255 && !rumbleRow; ++x)
        for (int y = 30; y <= 45 && !rumbleRow; ++y)
            rumbleRow = p.At(x, y)[0] + p.At(x, y)[1] + p.At(x, y)[2] > 300;
    EXPECT_TRUE(rumbleRow) << "the settings' first row";
}
}  // namespace

namespace
{
// The sign wheel's road (data/events/frontend-wheel.events) on the front
// end's own bundle, played once for its pictures and its sounds: 1020
// ticks on the smallest screen (320 x 180, 6 units a pixel: the wheel's
// signs 16.7 pixels square on a circle of kWheelSmallRadius about (160,
// 90)), captured to {run}/wheel.wav, shots wheel<tick>.png at the ticks of
// kWheelShots.
constexpr int kWheelShots[] = {680, 693, 740, 800, 860, 940};
constexpr double kWheelSmallRadius = 320.0 / 6.0;
zeruz_test::SharedRun WheelRun()
{
    std::string shots;
    for (int t : kWheelShots)
        shots += " --screenshot-at " + std::to_string(t) + ":{run}/wheel" + std::to_string(t) + ".png";
    return zeruz_test::RunSharedPlayer("DemoFrontEnd",
                                       "--frames 1020 --events {run}/frontend-wheel.events --audio-wav {run}/wheel.wav" +
                                           std::string(zeruz_test::kSharedSmallDeviceOption) + shots,
                                       {zeruz_test::SharedSmallDeviceInput(), zeruz_test::RoadEventsInput("frontend-wheel.events")});
}
}  // namespace

// The sign wheel (data/events/frontend-wheel.events): down twice and A on
// the title menu open it (the wipe ends at about 10.5 s).  The pad's right
// at 11.5 s (frame 690) steps to sign 1 and the wheel turns 30 degrees
// counter-clockwise, easing in at 16 x dt of the rest a frame: three
// frames in it is about 18 degrees on (0.733 of the turn left after one
// frame at 60 a second), so no sign stands at the top and sign 1 stands
// about 12 degrees right of it; at rest sign 1 is at the top.  A second
// right at 12.5 s brings sign 2 up, the left at 13.5 s sign 1 again, and B
// at 14.5 s leaves for the title.  The resting shots fall where the bar's
// swell is over.
TEST(PlayerBinary, TheSignWheelTurnsOneSignAtATimeToThePadsStepsAndLeavesOnBack)
{
    const zeruz_test::SharedRun run = WheelRun();
    const std::string& log = run.log;
    ASSERT_TRUE(run.Succeeded()) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const struct
    {
        int tick, top;
    } rests[] = {{680, 0}, {740, 1}, {800, 2}, {860, 1}};
    for (const auto& r : rests)
    {
        SCOPED_TRACE(r.tick);
        const zeruz_test::Png shot = zeruz_test::ReadPng(run.File("wheel" + std::to_string(r.tick) + ".png"));
        ASSERT_TRUE(shot.read) << log;
        ASSERT_EQ(shot.width, 320);
        ASSERT_EQ(shot.height, 180);
        ExpectWheelAtRest(shot, r.top, false, kWheelSmallRadius);
    }
    const zeruz_test::Png mid = zeruz_test::ReadPng(run.File("wheel693.png"));
    ASSERT_TRUE(mid.read);
    const uint8_t* top = WheelPixel(mid, 0.0, kWheelSmallRadius);
    EXPECT_LT(top[0] + top[1] + top[2], 40);
    const uint8_t* next = WheelPixel(mid, 12.0, kWheelSmallRadius);
    EXPECT_GT(next[0] + next[1] + next[2], 200);
    // Back on the title: no sign colour at the top.
    const zeruz_test::Png title = zeruz_test::ReadPng(run.File("wheel940.png"));
    ASSERT_TRUE(title.read);
    const WheelRgb lit = WheelTinted(kWheelSignMenuColours[1], false);
    const uint8_t* gone = WheelPixel(title, 0.0, kWheelSmallRadius);
    EXPECT_GT(std::abs(gone[0] - lit.r) + std::abs(gone[1] - lit.g) + std::abs(gone[2] - lit.b), 40);
}

// The wheel's look and sounds in one run (data/events/frontend-wheel-look
// .events, the front end's own bundle, a stepped capture at 48 kHz): the
// wipe in starts the first side's music at about frame 573, so at frame
// 723 (a quarter of the second bar) the wheel rests, at 783 (three
// quarters) it has swelled: its radius 88 pixels, the top sign 1.3 x 1.1
// of 25 pixels high, its colours unchanged; at 843 at rest again.  The top
// sign's riddle shows under the wheel and the side's title over it, both
// in the side's warm colour.  A at 14.4 s turns the wheel over: at 963,
// 1.6 s on and at rest, every sign has its second-side colour and the
// texts are cool.  Heard: no wheel music on the title while the menu moves
// to the wheel (9.2 s), the first side's 440 Hz while it shows and not the
// second side's 660 Hz, the side change's 2640 Hz tone just after 14.4 s
// and not before, then the second side's music alone, the back sound's
// 1320 Hz just after B at 16.6 s, and the music gone once the way out's
// first tenth is over.
TEST(PlayerBinary, TheSignWheelPulsesOnItsBarLightsItsTopSignAndTurnsOverToItsSecondSideWithItsSounds)
{
    zeruz_test::TempDir dir;
    const int ticks[] = {723, 783, 843, 963};
    std::vector<std::pair<int, std::string>> shots;
    for (int t : ticks)
        shots.push_back({t, dir.File("look" + std::to_string(t) + ".png")});
    const std::string wav = dir.File("look.wav");
    const int status = RunSettings(dir, dir.File("sandbox"), "frontend-wheel-look.events", 1060, shots, dir.File("look.txt"), "DemoFrontEnd",
                                   " --audio-wav " + zeruz_test::Quote(wav));
    const std::string log = zeruz_test::ReadFile(dir.File("look.txt"));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    auto shot = [&](int tick) { return zeruz_test::ReadPng(dir.File("look" + std::to_string(tick) + ".png")); };
    const WheelRgb topA = WheelTinted(kWheelSignMenuColours[0], false);
    for (int tick : {723, 843})
    {
        SCOPED_TRACE(tick);
        const zeruz_test::Png rest = shot(tick);
        ASSERT_TRUE(rest.read) << log;
        ExpectWheelAtRest(rest, 0, false, 80.0);
        const WheelTopSign s = FindTopSign(rest, topA);
        EXPECT_NEAR(s.height, 25, 1);
        EXPECT_NEAR(s.radius, 80.0, 1.0);
        const WheelTextBand name = TextBand(rest, 244, 262), header = TextBand(rest, 10, 30);
        EXPECT_GT(name.warm, 40);
        EXPECT_EQ(name.cool, 0);
        EXPECT_GT(header.warm, 60);
        EXPECT_EQ(header.cool, 0);
    }
    const zeruz_test::Png swell = shot(783);
    ASSERT_TRUE(swell.read);
    const WheelTopSign big = FindTopSign(swell, topA);
    EXPECT_NEAR(big.height, 25.0 * 1.3 * 1.1, 1.5);
    EXPECT_NEAR(big.radius, 88.0, 1.5);
    ExpectWheelAtRest(swell, 0, false, 88.0);
    const zeruz_test::Png second = shot(963);
    ASSERT_TRUE(second.read);
    ExpectWheelAtRest(second, 0, true, 80.0);
    const WheelTextBand name = TextBand(second, 244, 262), header = TextBand(second, 10, 30);
    EXPECT_GT(name.cool, 40);
    EXPECT_EQ(name.warm, 0);
    EXPECT_GT(header.cool, 60);
    EXPECT_EQ(header.warm, 0);

    const std::vector<double> left = zeruz_test::WavLeftChannel(wav, dir.File("look.dat"));
    ASSERT_GT(left.size(), size_t(17.3 * 48000)) << log;
    auto tone = [&](double from, double f) { return zeruz_test::ToneAmplitude(left, size_t(from * 48000.0), 2400, f, 48000.0); };
    EXPECT_LT(tone(9.2, 440.0), 0.01) << "no wheel music while the title menu moves";
    for (double t : {11.0, 12.5, 14.0})
    {
        EXPECT_GT(tone(t, 440.0), 0.1) << t;
        EXPECT_LT(tone(t, 660.0), 0.01) << t;
    }
    EXPECT_LT(tone(14.2, 2640.0), 0.01);
    EXPECT_GT(tone(14.42, 2640.0), 0.2);
    for (double t : {15.6, 16.3})
    {
        EXPECT_GT(tone(t, 660.0), 0.1) << t;
        EXPECT_LT(tone(t, 440.0), 0.01) << t;
    }
    EXPECT_LT(tone(16.4, 1320.0), 0.01);
    EXPECT_GT(tone(16.62, 1320.0), 0.2);
    EXPECT_LT(tone(17.2, 440.0), 0.01);
    EXPECT_LT(tone(17.2, 660.0), 0.01);
}

// The wheel heard (the same run, its stepped capture at 48 kHz; the front
// end's own bundle gives the sides' music and the step their tones): the
// first side's music (440 Hz) comes in with the wipe and
// plays while the wheel shows, the second side's (660 Hz) stays silent on
// the first side, each of the three steps (11.5, 12.5 and 13.5 s) sounds
// its 1760 Hz tone and nothing sounds it between them, and once the way
// back to the title is over (B at 14.5 s) the music is gone.
TEST(PlayerBinary, TheSignWheelPlaysItsSidesMusicAndSoundsEachStep)
{
    zeruz_test::TempDir dir;  // the case's own reading of the shared sound
    const zeruz_test::SharedRun run = WheelRun();
    const std::string& log = run.log;
    ASSERT_TRUE(run.Succeeded()) << log;
    const std::vector<double> left = zeruz_test::WavLeftChannel(run.File("wheel.wav"), dir.File("wheel.dat"));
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

// The third settings page on a device without a touch screen, where the
// title is the stick's wheel: opened from the wheel's fifth option (the
// wipe ends at about 11 s): seven rows, the grip entry dropped, each
// showing its committed picture's name, the first lit.  The column rests
// at 0.75 x 120 - 3.5 x 120 = -330 units with its rows 60 apart from 300
// for the last, so the first row stands at 330 units (pixel row 52.5) and
// the last at -30 (142.5), the first entry's tooltip at the bottom.  Left
// at 12 s commits the first entry's next picture at once: frame 760
// differs from frame 700 in the first row alone.  B at 13 s closes the
// page and the title comes back.
TEST(PlayerBinary, OnADeviceWithoutATouchScreenTheWheelsFifthOptionOpensTheThirdSettingsPageWhichCommitsAPictureAtOnce)
{
    zeruz_test::TempDir dir;
    const std::string before = dir.File("before.png"), after = dir.File("after.png"), title = dir.File("title.png");
    const int status = RunSettings(dir, dir.File("sandbox"), "frontend-extra-settings.events", 900, {{700, before}, {760, after}, {880, title}},
                                   dir.File("run.txt"), "DemoFrontEnd", "", "touchScreen = no\n");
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
    // The first entry's tooltip, 36 units (9 pixels) high, stands at the
    // bottom, 440 units (110 pixels) under the middle, as on the settings
    // page; nothing lies between it and the list.
    int tooltipInk = 0;
    for (int y = 238; y <= 252; ++y)
        for (int x = 150; x <= 330; ++x)
            tooltipInk += texty(a.At(x, y)) ? 1 : 0;
    EXPECT_GT(tooltipInk, 60) << "the first picture entry's tooltip";
    // The title is back over the page: its blue backdrop where the page
    // was black.
    const uint8_t* page = a.At(20, 100);
    const uint8_t* back = t.At(20, 100);
    EXPECT_LT(page[0] + page[1] + page[2], 30);
    EXPECT_GT(back[2], back[0] + 40);
}

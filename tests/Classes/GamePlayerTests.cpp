// The game (bin/Game, the player's default bundle) played headless through
// the road scripts/run.sh plays, data/events/demo-level.events, on a fresh
// save and the smallest screen: 320 x 180 pixels, the front end's 1920 x
// 1080 reference units at 6 units a pixel about pixel (160, 90), y up.  One
// run, shared by the cases: the boot's clip, the title once its opening
// has ended, the carousel's first page once the title's wipe is over, the
// song level late in its 20 s, and the save the level's end writes.
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/LevelRunsLog.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SavedRecord.h"
#include "tests/Classes/ScreenWaveCheck.h"
#include "tests/Classes/SharedPlayerRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/demo/DemoFallingBox.h"
#include "game/demo/DemoLifecycleLogger.h"
#include "game/demo/DemoSparks.h"
#include "game/demo/DemoTimeline.h"
#include "game/frontend/TitleDriver.h"
#include "game/services/SaveData.h"

namespace
{
constexpr int kW = 320, kH = 180;
constexpr double kUnitsPerPixel = 1080.0 / kH;
// The shots' ticks (the road's, DemoRoadRuns.h).  The boot's clip plays for 2 s from the boot loader's
// fourth frame.  The front end's scene starts at about tick 245, its
// opening ends 7.3 s later (tick 683) and the first press of A, at
// 12.55 s (tick 753), starts the title's 2 s wipe; the carousel's page 1
// stands from tick 876 until A starts its level at about tick 936.  The
// level then runs 20 s from about tick 982: tick 2086 is 18.4 s into it,
// where the game camera's plain follow places the rider.  The run goes on
// to the road's end for the sound cases (DemoRoadRuns.h); these cases
// read its log as far as tick kFrames.  Tick 1440 is about 7.6 s into the
// level, where a judged prompt high on the screen has just raised its "OK".
constexpr int kBootTick = zeruz_test::kGameBootShot, kLevelTick = zeruz_test::kGameLevelShot, kFrames = zeruz_test::kGameRoadPictureTicks;
constexpr double kRiderLevelTime = 18.4;

struct Rgb
{
    double r, g, b;
};

// The pixel of the reference point (x, y).
const uint8_t* At(const zeruz_test::Png& png, double x, double y)
{
    return png.At(static_cast<int>(kW * 0.5 + x / kUnitsPerPixel), static_cast<int>(kH * 0.5 - y / kUnitsPerPixel));
}

::testing::AssertionResult Near(const uint8_t* p, Rgb want, int tolerance)
{
    if (std::abs(p[0] - want.r) <= tolerance && std::abs(p[1] - want.g) <= tolerance && std::abs(p[2] - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " for " << want.r << " " << want.g << " " << want.b;
}

// White pixels in the reference rectangle about (x, y), w x h units.
int WhiteIn(const zeruz_test::Png& png, double x, double y, double w, double h)
{
    int white = 0;
    const int x0 = static_cast<int>(kW * 0.5 + (x - w * 0.5) / kUnitsPerPixel), x1 = static_cast<int>(kW * 0.5 + (x + w * 0.5) / kUnitsPerPixel);
    const int y0 = static_cast<int>(kH * 0.5 - (y + h * 0.5) / kUnitsPerPixel), y1 = static_cast<int>(kH * 0.5 - (y - h * 0.5) / kUnitsPerPixel);
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px)
            if (const uint8_t* p = png.At(px, py); p[0] > 200 && p[1] > 200 && p[2] > 200)
                ++white;
    return white;
}

const zeruz_test::SharedRun& GameRun()
{
    static const zeruz_test::SharedRun run = zeruz_test::SharedRoadRun(zeruz_test::GameRoadMaking());
    return run;
}

// The run's log up to tick kFrames: the boot, the title, the carousel and
// the first level, to its end.
const std::string& LogToTheLevelsEnd()
{
    static const std::string log = zeruz_test::LogUpToTick(GameRun().log, kFrames);
    return log;
}

zeruz_test::Png Shot(const char* name)
{
    const zeruz_test::SharedRun& run = GameRun();
    EXPECT_TRUE(run.Succeeded()) << run.log;
    zeruz_test::Png png = zeruz_test::ReadPng(run.File(name));
    EXPECT_TRUE(png.read) << name << "\n" << run.log;
    EXPECT_EQ(png.width, kW);
    EXPECT_EQ(png.height, kH);
    return png;
}

using zeruz_test::NumberAfter;
using zeruz_test::TracedOf;

// A shot of the level (by default the level shot) and its level time: the
// tick's game time in the frame
// trace less the time the title's driver logged the level's start (-1
// without them).
struct LevelShot
{
    zeruz_test::Png png;
    double time = -1.0;
};
LevelShot TheLevelShot(int tick = kLevelTick, const char* name = "level.png")
{
    LevelShot shot{Shot(name)};
    double started = -1.0;
    const std::string& log = LogToTheLevelsEnd();
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kTitleDriverLogPrefix))
        if (line.rfind("level started at ", 0) == 0)
            started = NumberAfter(line, "level started at ");
    const double traced = TracedOf(log, tick, " time=");
    if (started > 0.0 && traced > 0.0)
        shot.time = traced - started;
    return shot;
}

const zeruz_test::SharedRun& GameFailRun()
{
    static const zeruz_test::SharedRun run = zeruz_test::SharedRoadRun(zeruz_test::GameFailRoadMaking());
    return run;
}

// The judge's cyan square and where it shows in the rows a square on the
// screen's top can reach (the rider's cyan trails stay below them).
bool IsSquareCyan(const uint8_t* p) { return p[0] < 40 && p[1] > 215 && p[2] > 215; }
struct TopSquare
{
    int x0 = kW, x1 = -1, y0 = kH, y1 = -1, n = 0;
};
TopSquare FindTopSquare(const zeruz_test::Png& png, int rows = 60)
{
    TopSquare s;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < kW; ++x)
            if (IsSquareCyan(png.At(x, y)))
                s.x0 = std::min(s.x0, x), s.x1 = std::max(s.x1, x), s.y0 = std::min(s.y0, y), s.y1 = std::max(s.y1, y), ++s.n;
    return s;
}

// Pixels of two shots of the same size whose channels differ by more than
// one level, as (x, y).
std::vector<std::pair<int, int>> DifferingPixels(const zeruz_test::Png& a, const zeruz_test::Png& b)
{
    std::vector<std::pair<int, int>> differ;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(a.At(x, y)[c] - b.At(x, y)[c]) > 1)
                {
                    differ.emplace_back(x, y);
                    break;
                }
    return differ;
}

// The same road played by bin/GameNoWave (the game without its screen-wave
// presets) as far as the shots the wave cases compare.
const zeruz_test::SharedRun& NoWaveRun()
{
    static const zeruz_test::SharedRun run =
        zeruz_test::SharedRoadRun(zeruz_test::GameRoadMaking("", zeruz_test::kGameRingShots[1] + 5, "GameNoWave"));
    return run;
}
const zeruz_test::SharedRun& NoWaveFailRun()
{
    static const zeruz_test::SharedRun run = zeruz_test::SharedRoadRun(zeruz_test::GameFailRoadMaking(zeruz_test::kGameCrashShots[2] + 5, "GameNoWave"));
    return run;
}

// The title driver's last "level complete" line: its score, best and
// saved flag (-1 each without one).
struct LevelResult
{
    int score = -1, best = -1, saved = -1;
};
LevelResult ReadLevelResult(const std::string& log)
{
    LevelResult result;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kTitleDriverLogPrefix))
        if (line.rfind("level complete at ", 0) == 0)
        {
            result.score = static_cast<int>(NumberAfter(line, "score="));
            result.best = static_cast<int>(NumberAfter(line, "best="));
            result.saved = static_cast<int>(NumberAfter(line, "saved="));
        }
    return result;
}

// The level's result as LOG has it: a score above 0, the best score it
// makes and says it saved, and song 1's best in the run's saved record.
void ExpectTheFirstSongsBestSaved(const zeruz_test::SharedRun& run, const std::string& log)
{
    const LevelResult result = ReadLevelResult(log);
    ASSERT_GT(result.score, 0) << run.log;
    EXPECT_EQ(result.best, result.score);
    EXPECT_EQ(result.saved, 1);
    const std::string record = zeruz_test::ReadFile(run.File("sandbox/Documents/save_%23local.dat"));
    ASSERT_EQ(record.size(), static_cast<size_t>(Game::SaveData::kRecordBytes));
    EXPECT_EQ(zeruz_test::SavedRecordValue(record, Game::SaveData::kSongBase), result.score) << "song 1's best score";
}

// The scene's colours: the title's camera clears to (0.15, 0.3, 0.45), its
// stage's backdrop is (0.9, 0.6, 0.1), a song page's plate (40, 160, 80);
// the carousel's display camera clears to black.
const Rgb kTitleBlue{0.15 * 255, 0.3 * 255, 0.45 * 255}, kOrange{0.9 * 255, 0.6 * 255, 0.1 * 255}, kPlate{40, 160, 80}, kBlack{0, 0, 0};
// The title emblem's bands run their phases a bar's eighth apart: a bar of
// the title music's 168 beats a minute is 240 / 168 s, and the front end
// staggers the parts' two-bar phases by the bar's length over 8.
constexpr double kTitleEmblemStep = 240.0 / 168.0 / 8.0;
// Page 1's picture: cell 0 of the front end's first picture sheet.
const Rgb kFirstPagePicture{200, 60, 40};
}  // namespace

// Tick 100 is inside the boot's clip (a test card of colour bars across the
// whole screen, not the overlay's flat backdrop); tick 740 the title, its
// opening over: the logo (480 units square about (0, 200)), a segmented
// emblem whose eight bands dim by their own beat phases, each a bar's
// eighth behind the band above's, the stage's backdrop over the upper right quarter and the
// menu: with touch controls the settings button's white label about (-600,
// -250), and none of the stick's wheel (its middle option about (0, -320)).
TEST(PlayerBinary, TheGameBootsThroughItsClipIntoTheTitleAndItsMenu)
{
    const zeruz_test::Png boot = Shot("boot.png");
    ASSERT_TRUE(boot.read);
    std::set<int> colours;
    for (int x = 0; x < kW; x += 6)
    {
        const uint8_t* p = boot.At(x, 30);
        colours.insert((p[0] / 32) * 64 + (p[1] / 32) * 8 + p[2] / 32);
    }
    EXPECT_GE(colours.size(), 6u) << "tick " << kBootTick << " shows no clip";

    const zeruz_test::Png title = Shot("title.png");
    ASSERT_TRUE(title.read);
    // The logo's eight bands (band i over the logo's rows 0.95 - 0.1125 i
    // down to 0.95 - 0.1125 (i + 1), at that height of its 480 units): each
    // shows its rows of the logo darkened to 1 - p/2 by its phase p, which
    // runs a fixed step behind the band above's.  Each band's phase is read
    // back from one point of a face of the logo: the white top face (alpha
    // 1) in the upper half, the left face (alpha 125/255, over the camera's
    // clear colour) in the lower.
    double phases[8];
    for (int i = 0; i < 8; ++i)
    {
        const double py = 0.39375 - 0.1125 * i;
        const bool top = py > 0.0;
        const double a = top ? 1.0 : 125.0 / 255.0;
        const uint8_t* p = At(title, top ? 0.0 : -0.08 * 480.0, 200.0 + 480.0 * py);
        double b = 0.0;
        for (int c = 0; c < 3; ++c)
        {
            const double clear = c == 0 ? kTitleBlue.r : c == 1 ? kTitleBlue.g : kTitleBlue.b;
            const double channel = (p[c] - clear * (1.0 - a)) / (255.0 * a);
            if (c > 0)
            {
                EXPECT_NEAR(channel, b / c, 0.02) << "band " << i << " is a grey of the logo's white";
            }
            b += channel;
        }
        b /= 3.0;
        EXPECT_GE(b, 0.5 - 0.02) << "band " << i;
        EXPECT_LE(b, 1.0 + 0.02) << "band " << i;
        phases[i] = 2.0 * (1.0 - b);
    }
    for (int i = 0; i + 1 < 8; ++i)
    {
        const double step = phases[i] - phases[i + 1] - std::floor(phases[i] - phases[i + 1]);
        const double off = std::min(std::abs(step - kTitleEmblemStep), 1.0 - std::abs(step - kTitleEmblemStep));
        EXPECT_LT(off, 0.04) << "bands " << i << " and " << i + 1 << ": phases " << phases[i] << " and " << phases[i + 1];
    }
    EXPECT_TRUE(Near(At(title, -720, 20), kTitleBlue, 2)) << "the title camera's clear colour";
    EXPECT_TRUE(Near(At(title, 880, 460), kOrange, 2)) << "the stage's backdrop";
    EXPECT_GT(WhiteIn(title, -600, -250, 320, 72), 10) << "the settings button's label";
    EXPECT_EQ(WhiteIn(title, 0, -320, 320, 72), 0) << "the wheel's middle option under the touch layout";
    EXPECT_EQ(WhiteIn(title, -720, -320, 320, 72), 0) << "nothing but the clear colour beside the menu";
}

// Tick 900, the carousel's first page at rest on the display camera's
// black: the page's plate (640 x 360 units about (-480, -270)) with its
// caption and its start button (80 units square about (-800, -380),
// white), the first threshold's digits about (480, 0), and neither the
// title's logo nor its backdrop.  The page's picture tile (300 units square
// about (-480, 250)) shows its cell of the front end's picture sheets,
// decoded when the front end was built: page 1's is the first sheet's
// upper left cell, a plain (200, 60, 40); an upper row read upside down
// would show the lower left cell's (80, 150, 40).
TEST(PlayerBinary, TheGamesTitleWipeLeadsToTheCarouselsFirstPage)
{
    const zeruz_test::Png page = Shot("carousel.png");
    ASSERT_TRUE(page.read);
    for (const auto& [x, y] : {std::pair{-480, 250}, std::pair{-600, 370}, std::pair{-360, 130}})
        EXPECT_TRUE(Near(At(page, x, y), kFirstPagePicture, 2)) << "the page's picture at " << x << ", " << y;
    EXPECT_TRUE(Near(At(page, -480, 420), kBlack, 1)) << "above the picture";
    EXPECT_TRUE(Near(At(page, -200, -120), kPlate, 2)) << "the plate's upper right";
    EXPECT_TRUE(Near(At(page, -520, -420), kPlate, 2)) << "the plate's lower middle";
    EXPECT_GT(WhiteIn(page, -800, -380, 60, 60), 50) << "the start button";
    EXPECT_GT(WhiteIn(page, -480, -270, 300, 60), 10) << "the page's caption";
    EXPECT_GT(WhiteIn(page, 480, 0, 200, 60), 10) << "the first threshold's digits";
    EXPECT_TRUE(Near(At(page, 0, 200), kBlack, 1)) << "no logo";
    EXPECT_TRUE(Near(At(page, 880, 460), kBlack, 1)) << "no stage backdrop";
}

// Tick 2086, 18.4 s into the song level (its start logged by the title's
// driver, its time from the frame trace): the rider in its unlit colours
// where the game camera's plain follow puts it (its rows within a tenth
// of its height, its column within 45 pixels of a 1334-pixel screen), and
// the HUD's score in white in the upper left quarter.
TEST(PlayerBinary, TheGamesLevelShowsTheRiderWhereTheCameraPutsItAndItsScore)
{
    const LevelShot shot = TheLevelShot();
    const zeruz_test::Png& level = shot.png;
    const double levelTime = shot.time;
    ASSERT_TRUE(level.read);
    ASSERT_NEAR(levelTime, kRiderLevelTime, 0.3) << GameRun().log;
    const levelview::RiderBox rider = levelview::FindRider(level, 9);
    const levelview::RiderView want = levelview::ExpectedRider(levelTime, 0.0, kW, kH);
    const double riderHeight = want.bottom - want.top;
    ASSERT_GT(rider.count, 80) << "the rider";
    EXPECT_NEAR(rider.top, want.top, 0.1 * riderHeight);
    EXPECT_NEAR(rider.bottom, want.bottom, 0.1 * riderHeight);
    EXPECT_NEAR(rider.column, want.column, 45.0 * kW / 1334.0);
    int white = 0;
    for (int y = 0; y < kH / 4; ++y)
        for (int x = 0; x < kW / 4; ++x)
            if (const uint8_t* p = level.At(x, y); p[0] > 240 && p[1] > 240 && p[2] > 240)
                ++white;
    EXPECT_GT(white, 10) << "the HUD's score";
}

// The level's game camera draws into the flow's game-view target, the
// view's size (320 x 180 here), which the flow shows over the screen pixel
// for pixel.  A picture drawn at half the size and stretched with bilinear
// filtering would make screen pixels 2i and 2i + 1 (along a row or a
// column) both blend camera pixels i - 1, i and i + 1, at 1/4 : 3/4 : 0 and
// 0 : 3/4 : 1/4, so that 3 p[2i] - p[2i - 1] and 3 p[2i + 1] - p[2i + 2]
// agree within the two 8-bit roundings (8 levels) on one of the two
// pairings; at the view's own size the scene's edges break that rule on
// either pairing.  In the middle half of the screen, clear of the HUD's
// bars and score.
TEST(PlayerBinary, TheGamesLevelIsDrawnAtTheViewsSizeThroughTheFlowsGameView)
{
    for (const char* name : {"judged.png", "level.png"})
    {
        SCOPED_TRACE(name);
        const zeruz_test::Png level = Shot(name);
        ASSERT_TRUE(level.read);
        for (const bool columns : {false, true})
        {
            SCOPED_TRACE(columns ? "down the columns" : "along the rows");
            const int along = columns ? kH : kW, across = columns ? kW : kH;
            const auto at = [&](int i, int j) { return columns ? level.At(j, i) : level.At(i, j); };
            // An even first pixel: pairs from 2i.
            const int first = along / 4 / 2 * 2;
            int broken[2] = {0, 0};
            for (int j = across / 4; j < 3 * across / 4; ++j)
                for (int phase = 0; phase < 2; ++phase)
                    for (int i = first + phase; i + 2 < 3 * along / 4; i += 2)
                        for (int c = 0; c < 3; ++c)
                        {
                            const int left = 3 * at(i, j)[c] - at(i - 1, j)[c], right = 3 * at(i + 1, j)[c] - at(i + 2, j)[c];
                            broken[phase] += std::abs(left - right) > 8;
                        }
            EXPECT_GT(broken[0], 100) << "the scene's edges on the even pairs";
            EXPECT_GT(broken[1], 100) << "the scene's edges on the odd pairs";
        }
    }
}

// A judged hit of the level's timed actions shows the judge's 2D effect 0
// at the prompt's point: the cyan 60 x 60 square (60 pixels on any screen,
// the session's 2D effects are not UI-scaled) for half a second, over the
// level on the overlay's layer, the score popup's word on it.  The second
// action's hit (frame 1414, the log's) is 28 frames old at the judged shot
// (tick 1440 shows frame 1442): the square stands there, high on the
// screen, cut by the screen's top and under the HUD's edge bar; none before the first hit (the fade's
// last shot, tick 1088) and none 3 s after the fourth (the level shot).
TEST(PlayerBinary, TheGamesJudgedHitShowsTheJudgesSquareAtThePromptForHalfASecond)
{
    const zeruz_test::SharedRun& run = GameRun();
    int second = -1;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, "[DemoLevel] "))
    {
        int grade = 0, action = 0, frame = 0;
        if (std::sscanf(line.c_str(), "hit grade %d action %d frame %d", &grade, &action, &frame) == 3 && action == 5701 && second < 0)
            second = frame;
    }
    ASSERT_GT(second, 0) << run.log;
    ASSERT_LT(zeruz_test::kGameJudgedShot + 2 - second, 30) << "the judged shot falls inside the square's half second";
    ASSERT_GE(zeruz_test::kGameJudgedShot + 2 - second, 0);
    const zeruz_test::Png judged = Shot("judged.png");
    ASSERT_TRUE(judged.read);
    const TopSquare square = FindTopSquare(judged);
    const int x0 = square.x0, x1 = square.x1, y0 = square.y0, y1 = square.y1, n = square.n;
    ASSERT_GT(n, 0) << "no square";
    EXPECT_NEAR(x1 - x0 + 1, 60, 1) << "the square's width";
    // Its top, y1 + 1 - 60, lies above the screen: it shows up to the HUD's
    // top edge bar, which the HUD draws over it.
    EXPECT_LT(y1 + 1 - 60, 0) << "the square's bottom at row " << y1;
    ASSERT_GT(y0, 0);
    for (int y = 0; y < y0; ++y)
    {
        const uint8_t* p = judged.At((x0 + x1) / 2, y);
        EXPECT_LT(std::max({p[0], p[1], p[2]}), 8) << "the square ends below the bar, row " << y;
    }
    // The popup's word sits on the square's centre: its white pixels'
    // middle column is the square's.
    double wx = 0;
    int white = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (const uint8_t* p = judged.At(x, y); std::min({p[0], p[1], p[2]}) > 200)
                wx += x, ++white;
    ASSERT_GT(white, 10) << "no word on the square";
    EXPECT_NEAR(wx / white, 0.5 * (x0 + x1), 3.0) << "the word off the square's centre";
    // Filled but for the word and its outline.
    EXPECT_GT(n, (x1 - x0 + 1) * (y1 - y0 + 1) * 6 / 10);
    for (const char* name : {"faded.png", "level.png"})
    {
        const zeruz_test::Png png = Shot(name);
        ASSERT_TRUE(png.read) << name;
        int stray = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < kW; ++x)
                stray += IsSquareCyan(png.At(x, y)) ? 1 : 0;
        EXPECT_LT(stray, 20) << "a square in " << name;
    }
}

// The first song's aim: from 12.3 s a timeline trigger makes a pink cube
// 1 a side at (13, 1, 80) a target, and an aim window from 12.42 s for
// half a second charges, marks it and, as the aim lets go at its close,
// strikes it.  The strike puts the judge's cyan square, 60 pixels a side,
// at the target's point on the screen for half a second, and the session
// copies the game's chain strike, which leaves from player 0's model (a
// wheel's radius above the track's centre, facing along the track) on the
// strike's first step: its lead segment, a yellow cube 0.5 a side, flies
// along Lerp(start, Lerp(end + control, end, q), q), q = its age / 0.25 s,
// the start refreshed every step, the end the target, and control =
// (start - end) + forward x |end - start| as they were at the first step;
// the second, olive, follows it.  The lead's quarter-second flight (its
// age at the strike's tick already a step, so 14 ticks later) brings the
// impact, a pale green cube 1.6 a side turned as the camera, which holds
// the target for the half second its prefab gives: the square, in front,
// covers it until the strike's 31st tick, then it shows on the target's
// point, hiding the target, until 0.5 s of steps (29 ticks after its
// first); once it has gone the target shows where the camera puts it.
TEST(PlayerBinary, TheGamesAimWindowStrikesItsTargetWithTheChainFromTheRiderUnderTheJudgesSquare)
{
    const zeruz_test::SharedRun& run = GameRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    const int from = zeruz_test::kGameStrikeShotsFrom, to = zeruz_test::kGameStrikeShotsTo;
    const double started = zeruz_test::LevelStartedAt(run.log);
    const std::vector<double> times = zeruz_test::TracedFrameTimes(run.log, to + 3);
    ASSERT_GT(started, 0.0) << run.log;
    auto levelAt = [&](int tick) { return times[size_t(tick + 2)] - started; };
    std::map<int, zeruz_test::Png> shots;
    for (int tick = from; tick <= to; ++tick)
    {
        shots[tick] = zeruz_test::ReadPng(run.File("strike" + std::to_string(tick) + ".png"));
        ASSERT_TRUE(shots[tick].read) << tick;
    }
    auto square = [&](int tick) { return FindTopSquare(shots[tick], kH); };
    // The strike: the first shot with the square, after the window's close.
    int first = -1;
    for (int tick = from; tick <= to && first < 0; ++tick)
        if (square(tick).n > 1000)
            first = tick;
    ASSERT_GT(first, from) << "no strike";
    EXPECT_GT(levelAt(first), 12.42 + 0.5) << "struck as the window closed";
    EXPECT_LT(levelAt(first), 12.42 + 0.5 + 0.1);

    using namespace levelview;
    const V3 end{13.0, 1.0, 80.0};
    auto cameraAt = [&](int tick) { return CameraAt(levelAt(tick), 0.0); };
    double tx = 0, ty = 0;
    ASSERT_TRUE(Project(cameraAt(first), end, kW, kH, &tx, &ty));
    const TopSquare struck = square(first);
    EXPECT_NEAR(struck.x1 - struck.x0 + 1, 60, 1) << "the square's width";
    EXPECT_NEAR(0.5 * (struck.x0 + struck.x1), tx, 3.0) << "the square on the target";
    EXPECT_NEAR(0.5 * (struck.y0 + struck.y1), ty, 3.0) << "the square on the target";
    // It lasts half a second, 30 steps of 1/60 s.
    EXPECT_GT(square(first + 27).n, 1000);
    EXPECT_EQ(square(first + 31).n, 0);

    auto model = [&](int tick) { return TrackCentre(20.0 * SlotDistance(levelAt(tick))) + kUp * 0.42; };
    const V3 start0 = model(first), forward0 = TrackForward(20.0 * SlotDistance(levelAt(first)));
    const V3 control = (start0 - end) + forward0 * std::sqrt(Dot(end - start0, end - start0));
    auto onPath = [&](int tick, double age, double* px, double* py) {
        const double q = std::min(std::max(age / 0.25, 0.0), 1.0);
        const V3 at = model(tick) + ((end + control) + (end - (end + control)) * q - model(tick)) * q;
        return Project(cameraAt(tick), at, kW, kH, px, py);
    };
    // Clear of the rider's figure and short of the square: the lead at its
    // point of the path, the second on its own point 1/120 s behind.
    int secondSeen = 0;
    for (int k = 5; k <= 10; ++k)
    {
        const int tick = first + k;
        double px = 0, py = 0;
        ASSERT_TRUE(onPath(tick, (k + 1) / 60.0, &px, &py)) << tick;
        const ShadeBlob lead = FindUnlitShade(shots[tick], 1.0, 1.0, 0.0, 0, square(tick).x0);
        ASSERT_GT(lead.count, 20) << "no lead at tick " << tick;
        EXPECT_NEAR(lead.x, px, 2.0) << "the lead at tick " << tick;
        EXPECT_NEAR(lead.y, py, 2.0) << "the lead at tick " << tick;
        if (const ShadeBlob second = FindUnlitShade(shots[tick], 0.5, 0.5, 0.0, 0, square(tick).x0); second.count > 0)
        {
            ++secondSeen;
            ASSERT_TRUE(onPath(tick, (k + 1) / 60.0 - 1.0 / 120.0, &px, &py)) << tick;
            EXPECT_NEAR(second.x, px, 2.5) << "the second at tick " << tick;
            EXPECT_NEAR(second.y, py, 2.5) << "the second at tick " << tick;
        }
    }
    EXPECT_GE(secondSeen, 3);
    // The square gone, the impact on the target: its front face, square to
    // the view, and the side it shows the camera within its corners'
    // projection, the middle on the target's point (the camera's shake of
    // 0.1 for the impact moves it by under a pixel).
    const int impacted = first + 14;
    auto impact = [&](int tick) { return FindUnlitShade(shots[tick], 0.5, 1.0, 0.5); };
    auto target = [&](int tick) { return FindUnlitShade(shots[tick], 1.0, 0.5, 1.0); };
    for (int tick = first + 31; tick <= impacted + 28; ++tick)
    {
        const Camera camera = cameraAt(tick);
        double left = kW, right = 0, top = kH, bottom = 0;
        for (int corner = 0; corner < 8; ++corner)
        {
            const V3 at = end + camera.right * ((corner & 1) ? 0.8 : -0.8) + camera.up * ((corner & 2) ? 0.8 : -0.8) +
                          camera.forward * ((corner & 4) ? 0.8 : -0.8);
            double px = 0, py = 0;
            ASSERT_TRUE(Project(camera, at, kW, kH, &px, &py));
            left = std::min(left, px), right = std::max(right, px), top = std::min(top, py), bottom = std::max(bottom, py);
        }
        const ShadeBlob b = impact(tick);
        ASSERT_GT(b.count, 0.6 * (right - left) * (bottom - top)) << "no impact at tick " << tick;
        EXPECT_NEAR(b.right + 1, right, 2.0) << "the impact's right side at tick " << tick;
        EXPECT_NEAR(b.top, top, 2.0) << "the impact's top at tick " << tick;
        EXPECT_NEAR(b.bottom + 1, bottom, 2.0) << "the impact's bottom at tick " << tick;
        ASSERT_TRUE(Project(camera, end, kW, kH, &tx, &ty));
        EXPECT_NEAR(0.5 * (b.top + b.bottom + 1), ty, 2.0) << tick;
        EXPECT_EQ(target(tick).count, 0) << "held by the impact at tick " << tick;
    }
    // Gone after its half second, the target shows where the camera puts it.
    const int after = impacted + 31;
    ASSERT_LE(after, to);
    EXPECT_EQ(impact(after).count, 0);
    ASSERT_TRUE(Project(cameraAt(after), end, kW, kH, &tx, &ty));
    const ShadeBlob shown = target(after);
    EXPECT_GT(shown.count, 10);
    EXPECT_NEAR(shown.x, tx, 3.0);
    EXPECT_NEAR(shown.y, ty, 3.0);
}

// The game's input tunables (the aim content under the game's ids) draw the
// aim's reticle: through the first song's aim window (12.42 s for half a
// second), before its strike, the reticle's solid quad, its ramp's (102,
// 77, 26) doubled by the HUD digit shader, sits at the view's centre, where
// the aim rests; the level outside its aim window shows no pixel of it.
TEST(PlayerBinary, TheGamesInputTunablesDrawTheAimsReticleAtTheViewsCentreInItsWindowOnly)
{
    const Rgb reticle{204, 154, 52};
    for (int tick = zeruz_test::kGameStrikeShotsFrom; tick <= zeruz_test::kGameStrikeShotsFrom + 5; ++tick)
    {
        const zeruz_test::Png shot = Shot(("strike" + std::to_string(tick) + ".png").c_str());
        ASSERT_TRUE(shot.read) << tick;
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{-12.0, 12.0}, std::pair{12.0, -12.0}})
            EXPECT_TRUE(Near(At(shot, x, y), reticle, 3)) << "tick " << tick << " at (" << x << ", " << y << ")";
    }
    const zeruz_test::Png level = Shot("level.png");
    ASSERT_TRUE(level.read);
    int seen = 0;
    for (int y = 0; y < level.height; ++y)
        for (int x = 0; x < level.width; ++x)
            seen += Near(level.At(x, y), reticle, 6) ? 1 : 0;
    EXPECT_EQ(seen, 0) << "no reticle outside the aim window";
}

// The first song's speed pad (frame 360, 6 s; its item at (1.6, 0, 30),
// turned about y by 2 asin(-0.0792432)) shows its model there once its
// time comes: an unlit orange plate 8 wide (part A) whose speed-tunables
// entries grow it from nothing over 0.5 s (scale = its age / 0.5) and then
// hold it whole; the rider's hit shrinks it away over 0.3 s, so 0.4 s
// after the hit (the judged shot) it is gone.  The rider stands in front
// of its middle: its left end (4 x scale along the item's left of its
// centre 0.1 up, its nearest corner the leftmost) is where the camera puts
// it.
TEST(PlayerBinary, TheGamesSpeedPadGrowsInAtItsTimeStandsWholeAndShrinksAwayOnTheHit)
{
    const zeruz_test::SharedRun& run = GameRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const double started = zeruz_test::LevelStartedAt(run.log);
    const std::vector<double> times = zeruz_test::TracedFrameTimes(run.log, zeruz_test::kGameJudgedShot + 3);
    ASSERT_GT(started, 0.0) << run.log;
    auto levelAt = [&](int tick) { return times[size_t(tick + 2)] - started; };
    using namespace levelview;
    const double turn = 2.0 * std::asin(-0.0792432);
    const V3 centre{1.6, 0.1, 30.0}, right{std::cos(turn), 0.0, -std::sin(turn)}, forward{std::sin(turn), 0.0, std::cos(turn)};
    auto plate = [&](const zeruz_test::Png& png) { return FindUnlitShade(png, 1.0, 0.5, 0.0); };
    const int before = zeruz_test::kGamePadShots[0], growing = zeruz_test::kGamePadShots[1], whole = zeruz_test::kGamePadShots[2];
    ASSERT_LT(levelAt(before), 6.0);
    EXPECT_EQ(plate(zeruz_test::ReadPng(run.File("pad" + std::to_string(before) + ".png"))).count, 0) << "shown before its time";
    for (int tick : {growing, whole})
    {
        const double age = levelAt(tick) - 6.0, scale = std::min(age / 0.5, 1.0);
        ASSERT_GT(age, 0.0) << tick;
        const zeruz_test::Png png = zeruz_test::ReadPng(run.File("pad" + std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        const Camera camera = CameraAt(levelAt(tick), 0.0);
        double lx = 0, ly = 0;
        ASSERT_TRUE(Project(camera, centre - right * (4.0 * scale), kW, kH, &lx, &ly));
        // Its leftmost pixel is its nearest left corner's.
        for (const double depth : {-0.5, 0.5})
            for (const double height : {-0.1, 0.1})
            {
                double x = 0, y = 0;
                ASSERT_TRUE(Project(camera, centre + (forward * depth + kUp * height - right * 4.0) * scale, kW, kH, &x, &y));
                lx = std::min(lx, x);
            }
        const ShadeBlob b = plate(png);
        ASSERT_GT(b.count, 10) << "no plate at tick " << tick << ", scale " << scale;
        EXPECT_NEAR(b.left, lx, 2.0) << "the plate's left end at scale " << scale << ", tick " << tick;
        EXPECT_NEAR(b.y, ly, 2.0) << tick;
    }
    EXPECT_EQ(plate(Shot("judged.png")).count, 0) << "left standing after the hit";
}

// The game's own screen-wave presets (on its presentation prefab) serve its
// levels: the judge's hit starts number 5 at the prompt's point, a still
// ring of 1.5 s, radius 0.75 x 0.2 of the view's width, pushing by 0.2 x
// 0.1 of it on the ring and less out to 0.05 either side.  The session
// sends it as A = (centre x, centre y x aspect, 0.15, 0.02), B = (1,
// 1 / 0.05, 1, 1), the aspect the view's height over the screen's width,
// and the flow's game view pushes the level's picture outward on that
// band: so the shot 58 frames after the second action's hit (frame 1414),
// its square gone, is bin/GameNoWave's shot of the same tick (the same
// road, no presets) pushed as wavecheck::CompareRing says, the centre
// the middle of the square the judged shot shows; with the square still
// there (the judged shot) the two differ too, and after the 1.5 s
// (98 frames on) they agree everywhere.
TEST(PlayerBinary, TheGamesJudgedHitRingsTheGameViewAtThePromptPoint)
{
    const zeruz_test::SharedRun& plain = NoWaveRun();
    ASSERT_TRUE(plain.Succeeded()) << plain.log;
    const TopSquare square = FindTopSquare(Shot("judged.png"));
    ASSERT_GT(square.n, 0) << "no square";
    // The square is 60 pixels high, its top above the screen.
    const double cx = 0.5 * (square.x0 + square.x1 + 1), cy = square.y1 + 1 - 30.0;
    const double aspect = double(kH) / kW;
    const wavecheck::WaveEntry want{{cx / kW, (1.0 - cy / kH) * aspect, 0.75 * 0.2, 0.2 * 0.1}, {1.0, 1.0 / 0.05, 1.0, 1.0}};
    const auto plainShot = [&](const char* name) {
        zeruz_test::Png png = zeruz_test::ReadPng(plain.File(name));
        EXPECT_TRUE(png.read) << name << "\n" << plain.log;
        return png;
    };
    EXPECT_GT(DifferingPixels(Shot("judged.png"), plainShot("judged.png")).size(), 300u) << "no wave under the square";
    // The band (radius 48 pixels, 16 either side, its top half above the
    // screen) holds some 4000 pixels here, the rest of the screen some 50000.
    wavecheck::ExpectRingFollowed(wavecheck::CompareRing(Shot("ring.png"), plainShot("ring.png"), want), 20000, 200);
    EXPECT_EQ(DifferingPixels(Shot("rung.png"), plainShot("rung.png")).size(), 0u) << "the wave outlives its 1.5 s";
}

// A crash (the first song's required action left unpressed, frame 1354)
// starts the game's wave number 6 on the rider (player slot 0, where a
// wave that names no point follows): a ring whose radius grows from 0.04
// of the view's width and whose band reaches 0.06 of the width either
// side of it.  Beside bin/GameNoWave's run of the same failed road the
// level is the same just before the crash, differs after it only inside
// one band of that width about a point on the rider, and is the same again
// once the level has restarted (the restart frees the waves).
TEST(PlayerBinary, TheGamesCrashRingsTheGameViewRoundTheRider)
{
    const zeruz_test::SharedRun& run = GameFailRun();
    const zeruz_test::SharedRun& plain = NoWaveFailRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    ASSERT_TRUE(plain.Succeeded()) << plain.log;
    const auto read = [](const zeruz_test::SharedRun& r, const char* name) {
        zeruz_test::Png png = zeruz_test::ReadPng(r.File(name));
        EXPECT_TRUE(png.read && png.width == kW && png.height == kH) << name << "\n" << r.log;
        return png;
    };
    EXPECT_EQ(DifferingPixels(read(run, "prompt.png"), read(plain, "prompt.png")).size(), 0u) << "a wave before the crash";
    EXPECT_EQ(DifferingPixels(read(run, "restarted.png"), read(plain, "restarted.png")).size(), 0u) << "a wave after the restart";
    const zeruz_test::Png crash = read(run, "crash.png"), flat = read(plain, "crash.png");
    const std::vector<std::pair<int, int>> differ = DifferingPixels(crash, flat);
    ASSERT_GT(differ.size(), 300u) << "no wave at the crash";
    // The narrowest band holding every differing pixel, over the centres
    // on and about the rider (its box in the plain shot, 8 pixels round).
    const levelview::RiderBox rider = levelview::FindRider(flat, 4);
    ASSERT_GT(rider.count, 100) << "no rider in the plain shot";
    double best = 1e9, bx = -1, by = -1;
    for (int y = rider.top - 8; y <= rider.bottom + 8; ++y)
        for (int x = static_cast<int>(rider.column) - 40; x <= static_cast<int>(rider.column) + 40; ++x)
        {
            double lo = 1e9, hi = 0;
            for (const auto& [px, py] : differ)
            {
                const double r = std::hypot(px + 0.5 - x, py + 0.5 - y);
                lo = std::min(lo, r), hi = std::max(hi, r);
            }
            if (hi - lo < best)
                best = hi - lo, bx = x, by = y;
        }
    EXPECT_LE(best, 2.0 * 0.06 * kW + 3.0) << "the differing pixels' band about (" << bx << ", " << by << ")";
    // The rider's own pixels lie round that centre.
    EXPECT_NEAR(bx, rider.column, 30.0);
    EXPECT_GE(by, rider.top - 8);
    EXPECT_LE(by, rider.bottom + 8);
}

// The track's grey (a pixel of channels within 25 levels of each other,
// brighter than 60) nearest the screen's left and right sides on a row,
// inside the HUD's edge bars; -1 where none shows.
struct TrackEdges
{
    int left = -1, right = -1;
};
TrackEdges TrackEdgesOn(const zeruz_test::Png& png, int y)
{
    const auto grey = [&](int x) {
        const uint8_t* p = png.At(x, y);
        return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 25 && std::max({p[0], p[1], p[2]}) > 60;
    };
    TrackEdges e;
    for (int x = 12; x < kW / 2 && e.left < 0; ++x)
        e.left = grey(x) ? x : -1;
    for (int x = kW - 12; x > kW / 2 && e.right < 0; --x)
        e.right = grey(x) ? x : -1;
    return e;
}

// The crash (the required action left unpressed, frame 1354) freezes the
// level at its time scale until the restart and stops the runner, so
// nothing places the game camera while the crash's shake (amplitude 1,
// 0.3 s: over by 18 frames after the crash) turns it.  Each frame the
// flow first puts the camera back to its stored pose, so the shake turns
// the view only while it runs (crash.png, tick 1360) and, once it is
// over, the frozen level (frozen.png, tick 1400, before the restart) is
// where the camera's pose shows it, as just before the crash (prompt.png,
// tick 1350): the track's edges on its rows are where they were, within
// a pixel (the level time stands still but for the two frames before the
// crash).  bin/GameNoWave's run of the failed road, whose crash starts no
// wave over the track.
TEST(PlayerBinary, TheGamesCrashShakeLeavesTheFrozenLevelWhereItsCameraStands)
{
    const zeruz_test::SharedRun& plain = NoWaveFailRun();
    ASSERT_TRUE(plain.Succeeded()) << plain.log;
    const zeruz_test::LevelRuns runs = zeruz_test::ReadLevelRuns(plain.log);
    ASSERT_EQ(runs.failFrames.size(), 1u) << plain.log;
    ASSERT_EQ(runs.restartFrames.size(), 1u) << plain.log;
    // The shots' frames: a tick presents the frame two after it.
    const int crash = runs.failFrames[0], shakeEnd = crash + 18, restart = runs.restartFrames[0];
    ASSERT_LT(zeruz_test::kGameCrashShots[0] + 2, crash) << "the prompt's shot before the crash";
    ASSERT_GT(zeruz_test::kGameCrashShots[1] + 2, crash) << "the crash's shot inside the shake";
    ASSERT_LT(zeruz_test::kGameCrashShots[1] + 2, shakeEnd) << "the crash's shot inside the shake";
    ASSERT_GT(zeruz_test::kGameFrozenShot + 2, shakeEnd) << "the frozen shot after the shake";
    ASSERT_LT(zeruz_test::kGameFrozenShot + 2, restart) << "the frozen shot inside the freeze";
    const auto read = [&](const char* name) {
        zeruz_test::Png png = zeruz_test::ReadPng(plain.File(name));
        EXPECT_TRUE(png.read && png.width == kW && png.height == kH) << name << "\n" << plain.log;
        return png;
    };
    const zeruz_test::Png before = read("prompt.png"), shaken = read("crash.png"), frozen = read("frozen.png");
    ASSERT_TRUE(before.read && shaken.read && frozen.read);
    int turned = 0;
    for (int y = 90; y <= 140; y += 10)
    {
        const TrackEdges rest = TrackEdgesOn(before, y), during = TrackEdgesOn(shaken, y), after = TrackEdgesOn(frozen, y);
        ASSERT_GT(rest.left, 12) << "no track's left edge before the crash on row " << y;
        ASSERT_GT(rest.right, kW / 2) << "no track's right edge before the crash on row " << y;
        EXPECT_NEAR(after.left, rest.left, 1) << "the frozen level's left edge on row " << y;
        EXPECT_NEAR(after.right, rest.right, 1) << "the frozen level's right edge on row " << y;
        turned += std::abs(during.left - rest.left) + std::abs(during.right - rest.right);
    }
    EXPECT_GE(turned, 6) << "the crash's shake does not turn the view";
}

// The wingman's centre at a level time: on the track beside the rider,
// 1.6 to the left of its track position and 1.2 up; its colour.
levelview::V3 Wingman(double t)
{
    const double s = 20.0 * levelview::SlotDistance(t);
    return levelview::TrackCentre(s) + levelview::TrackRight(levelview::TrackForward(s)) * -1.6 + levelview::kUp * 1.2;
}
const Rgb kSky{0.2 * 255, 0.8 * 255, 255};

// The first song's scenery at the level shot (descriptions/song-set-
// scenery.txt), each an unlit colour under the game-view overlay where the
// game camera's follow shows it: the teal block its restorer stands 2
// across at (12, 1.5, 114), far from where it was authored; the lime
// flipbook at (17, 1, 106), whose every shape covers its centre; the violet
// pace marker 3 above the track's centre at curve time 1.5 + t; the pink
// spark its stepper has drifted 0.25 t along +z from (6, 1.5, 100); the
// lantern at (4, 0.8, 106), shown since 10 s and past its ramp, in the
// ramp's sea green (40, 200, 120) instead of its own dark red; the
// sky-blue wingman 1.6 left of the rider's track position and 1.2 up; the
// yellow spark at (12.5, 2, 112.7) that the runner steps and tints with
// the level's ambient colour, (0.5, 0.5, 0.5, 0.4) with the beat lights'
// alpha of 0.8, which its shader doubles: 0.8 of its yellow over 0.2 of
// the teal block behind it; and the amber shuttle somewhere on its loop
// from (20, 2.5, 112) to 6 along +x.
TEST(PlayerBinary, TheGamesFirstSongShowsItsSceneryWhereItsLevelObjectsPutIt)
{
    const LevelShot shot = TheLevelShot();
    const zeruz_test::Png& level = shot.png;
    const double t = shot.time;
    ASSERT_TRUE(level.read);
    ASSERT_NEAR(t, kRiderLevelTime, 0.3) << GameRun().log;
    const levelview::Camera camera = levelview::CameraAt(t, 0.0);
    struct Probe
    {
        const char* what;
        levelview::V3 at;
        Rgb colour;
        int tolerance;
    };
    const Probe probes[] = {
        {"the posed block", {12.0, 1.5, 114.0}, {0, 0.6 * 255, 0.6 * 255}, 3},
        {"the flipbook", {17.0, 1.0, 106.0}, {0.6 * 255, 255, 0.2 * 255}, 3},
        {"the pace marker", levelview::TrackCentre(1.5 + t) + levelview::kUp * 3.0, {0.5 * 255, 0.2 * 255, 255}, 3},
        {"the drifting spark", {6.0, 1.5, 100.0 + 0.25 * t}, {255, 0.4 * 255, 0.7 * 255}, 6},
        {"the revealed lantern", {4.0, 0.8, 106.0}, {40, 200, 120}, 3},
        {"the wingman", Wingman(t), kSky, 3},
        {"the tinted spark", {12.5, 2.0, 112.7}, {0.8 * 255 + 0.2 * 0, 0.8 * 255 + 0.2 * 0.6 * 255, 0.8 * 0.2 * 255 + 0.2 * 0.6 * 255}, 6},
    };
    for (const Probe& p : probes)
    {
        double x = 0, y = 0;
        ASSERT_TRUE(levelview::Project(camera, p.at, kW, kH, &x, &y)) << p.what;
        ASSERT_TRUE(x >= 0 && x < kW && y >= 0 && y < kH) << p.what << " off the screen at " << x << ", " << y;
        const double keeps = levelview::OverlayKeeps(x, y, kW, kH);
        EXPECT_TRUE(Near(level.At(static_cast<int>(x), static_cast<int>(y)), {p.colour.r * keeps, p.colour.g * keeps, p.colour.b * keeps}, p.tolerance))
            << p.what << " at " << x << ", " << y;
    }
    // The shuttle: its amber pixels lie between its loop's ends, about their
    // row, wherever its random start put it.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(levelview::Project(camera, {20.0, 2.5, 112.0}, kW, kH, &x0, &y0));
    ASSERT_TRUE(levelview::Project(camera, {26.0, 2.5, 112.0}, kW, kH, &x1, &y1));
    const levelview::Centroid amber = levelview::OverlaidCentroid(level, [](const uint8_t* p, double keeps) {
        return std::abs(p[0] - 255 * keeps) <= 3 && std::abs(p[1] - 0.7 * 255 * keeps) <= 3 && std::abs(p[2] - 0.2 * 255 * keeps) <= 3;
    });
    ASSERT_GT(amber.count, 10) << "the shuttle";
    EXPECT_GE(amber.x, x0);
    EXPECT_LE(amber.x, x1);
    EXPECT_NEAR(amber.y, 0.5 * (y0 + y1), 3.0);
}

// Early in the level too (tick 1200, 3.6 s in, the camera on its plain
// follow since 2 s) the wingman rides beside the rider, where it was late
// in the song: the track moved on, the wingman with it.
TEST(PlayerBinary, TheGamesWingmanKeepsBesideTheRiderFromEarlyInTheSong)
{
    const LevelShot shot = TheLevelShot(1200, "1200.png");
    ASSERT_TRUE(shot.png.read);
    ASSERT_NEAR(shot.time, 3.6, 0.3) << GameRun().log;
    double x = 0, y = 0;
    ASSERT_TRUE(levelview::Project(levelview::CameraAt(shot.time, 0.0), Wingman(shot.time), kW, kH, &x, &y));
    const double keeps = levelview::OverlayKeeps(x, y, kW, kH);
    EXPECT_TRUE(Near(shot.png.At(static_cast<int>(x), static_cast<int>(y)), {kSky.r * keeps, kSky.g * keeps, kSky.b * keeps}, 3)) << x << ", " << y;
}

// The flow's HUD draws four black edge bars over the whole screen (its
// view, 16:9), grown inward from its sides by the presentation record's
// width of 24 of 1920 pixels: b = 4 pixels at 320.  In the title they rest
// at b, each bar's pixels black and the scene's colour on the first pixel
// past it (the camera's clear or, in the upper right quarter, the stage's
// backdrop).  In the level the flow's play tick scales their depth by the
// record's edge curve at the runner's beat pulse (1 at rest, 2 on the
// beat): all four as deep as each other (a pixel for rasterisation), from
// b to 2b, deeper than b while a pulse runs.
TEST(PlayerBinary, TheGamesHudEdgeBarsFrameTheTitleAndBreatheWithTheLevelsBeat)
{
    const int b = 24 * kW / 1920;
    const auto black = [](const uint8_t* p) { return p[0] <= 2 && p[1] <= 2 && p[2] <= 2; };
    const zeruz_test::Png title = Shot("title.png");
    ASSERT_TRUE(title.read);
    int notBlack = 0;
    for (int d = 0; d < b; ++d)
    {
        for (int y = 0; y < kH; ++y)
            notBlack += !black(title.At(d, y)) + !black(title.At(kW - 1 - d, y));
        for (int x = 0; x < kW; ++x)
            notBlack += !black(title.At(x, d)) + !black(title.At(x, kH - 1 - d));
    }
    EXPECT_EQ(notBlack, 0) << "pixels of the title's bars that are not black";
    struct Probe
    {
        int x, y;
        Rgb want;
        const char* where;
    };
    const Probe probes[] = {{b, kH / 2, kTitleBlue, "left"},           {kW - 1 - b, kH * 5 / 6, kTitleBlue, "right, below the backdrop"},
                            {kW - 1 - b, kH / 6, kOrange, "right, on the backdrop"}, {kW / 8, b, kTitleBlue, "top left"},
                            {kW * 7 / 8, b, kOrange, "top right, on the backdrop"},   {kW / 2, kH - 1 - b, kTitleBlue, "bottom"}};
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(title.At(p.x, p.y), p.want, 2)) << "the scene just inside the " << p.where << " bar";

    // The level, at tick 1440 early in a beat's pulse and at tick 2086 at
    // rest: each bar's depth, the rows or columns from its side that are
    // black all along the middle third of the side.
    int judgedDepth = 0;
    for (const char* name : {"judged.png", "level.png"})
    {
        SCOPED_TRACE(name);
        const zeruz_test::Png level = Shot(name);
        ASSERT_TRUE(level.read);
        const auto allBlack = [&](int side, int d) {
            const int length = side < 2 ? kH : kW;
            for (int i = length / 3; i < 2 * length / 3; ++i)
            {
                const int x = side == 0 ? d : side == 1 ? kW - 1 - d : i, y = side < 2 ? i : side == 2 ? kH - 1 - d : d;
                if (!black(level.At(x, y)))
                    return false;
            }
            return true;
        };
        int depths[4];
        for (int side = 0; side < 4; ++side)
            for (depths[side] = 0; depths[side] < kH / 4 && allBlack(side, depths[side]);)
                ++depths[side];
        const auto [least, most] = std::minmax_element(depths, depths + 4);
        EXPECT_GE(*least, b) << "left " << depths[0] << ", right " << depths[1] << ", bottom " << depths[2] << ", top " << depths[3];
        EXPECT_LE(*most, 2 * b + 1) << "left " << depths[0] << ", right " << depths[1] << ", bottom " << depths[2] << ", top " << depths[3];
        EXPECT_LE(*most - *least, 1) << "left " << depths[0] << ", right " << depths[1] << ", bottom " << depths[2] << ", top " << depths[3];
        judgedDepth = judgedDepth == 0 ? *least : judgedDepth;
    }
    EXPECT_GT(judgedDepth, b) << "the bars at tick 1440 swell with the beat";
}

// Tick 1440: the "OK" of a prompt judged high on the screen, placed so that
// its whole rise stays on the screen, is there whole: in the middle
// columns (pixels 110 to 210) of the upper quarter, below the HUD's top
// edge bar, a band of grey-white ink at least half a glyph cell high (the
// HUD's glyph cell is 56 font pixels at the UI scale of 180 / 1080: 9.3
// pixels), with a row of the scene between it and the bar.  Placed at the prompt's point, the word had risen off the screen.
TEST(PlayerBinary, TheGamesJudgementWordNearTheTopStaysWholeOnTheScreen)
{
    const zeruz_test::Png judged = Shot("judged.png");
    ASSERT_TRUE(judged.read);
    int barEnd = -1;
    for (int y = 0; y < kH / 4; ++y)
    {
        bool black = true;
        for (int x = 110; x < 210 && black; ++x)
            black = judged.At(x, y)[0] < 8 && judged.At(x, y)[1] < 8 && judged.At(x, y)[2] < 8;
        if (!black)
            break;
        barEnd = y;
    }
    int first = -1, last = -1;
    for (int y = 0; y < kH / 4; ++y)
        for (int x = 110; x < 210; ++x)
            if (const uint8_t* p = judged.At(x, y); std::min({p[0], p[1], p[2]}) > 140 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 40)
            {
                first = first < 0 ? y : first;
                last = y;
            }
    const double cell = 56.0 * kH / 1080.0;
    ASSERT_GE(first, 0) << "no word near the top";
    EXPECT_GE(last - first + 1, static_cast<int>(std::ceil(cell * 0.5))) << "rows " << first << " to " << last;
    EXPECT_GT(first, barEnd + 1) << "the word meets the bar, which ends at row " << barEnd;
}

// The level's end: the driver logs the score (the HUD's last count), raised
// to song 1's best and saved; the save record holds it as the first song's
// best (value 20 of keys from 1000), above 0.
TEST(PlayerBinary, TheGamesRoadSavesTheLevelsScoreAsTheFirstSongsBest)
{
    const zeruz_test::SharedRun& run = GameRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    ExpectTheFirstSongsBestSaved(run, LogToTheLevelsEnd());
}

// The pad's presses across the level meet the required action its main
// actor opens 5.5 s in: it opens once and the run never fails.
TEST(PlayerBinary, TheGamesRoadMeetsTheFirstSongsRequiredAction)
{
    const zeruz_test::SharedRun& run = GameRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const zeruz_test::LevelRuns runs = zeruz_test::ReadLevelRuns(LogToTheLevelsEnd());
    EXPECT_EQ(runs.requiredFrames.size(), 1u) << run.log;
    EXPECT_TRUE(runs.failFrames.empty()) << "failed at level time " << runs.failTimes.front();
}

// Left unpressed, the required action (its moment 6 s into the level, 10
// frames either side) fails the run as its late span runs out, not before,
// since a press until then still counts; the flow
// restarts the level at the checkpoint the run passed 5 s in (the level's
// checkpoints are at 5, 10 and 15 s), whose required action opens again
// and, pressed this time, lets the level play out to its result, whose
// score is saved as song 1's best.
TEST(PlayerBinary, TheGamesFirstSongFailsAtItsRequiredActionAndRestarts)
{
    const zeruz_test::SharedRun& run = GameFailRun();
    zeruz_test::ExpectTheRunFailedAtTheRequiredActionAndRestartedAtFive(run);
    if (::testing::Test::HasFatalFailure())
        return;
    ExpectTheFirstSongsBestSaved(run, run.log);
}

// The first song's level starts in a fade of f = 1.5 s from its page's
// background colour, black (the page sets none), on the flow's overlay
// (the overlay camera's layer 14): t s into the level its cover is
// 1 - Clamp01(t / f), so the frame is the scene's times 1 - cover.  The
// backdrop at the screen's sides, left and right of the track and inside
// the HUD's edge bars, stands still on the screen: about 0.5 s and 1 s in
// (fade0.png, fade1.png) it is
// what it is once the fade is over (faded.png, 1.75 s in) times 1 - cover
// at the shot's level time, within the 8-bit rounding and one frame of the
// cover's change (the flow reads the level time a frame apart from the
// trace).
TEST(PlayerBinary, TheGamesLevelStartFadesInFromItsPagesColourAlongTheFade)
{
    constexpr double kFade = 1.5;
    const auto cover = [&](double t) { return 1.0 - std::clamp(t / kFade, 0.0, 1.0); };
    const LevelShot after = TheLevelShot(zeruz_test::kGameStartFadeShots[2], "faded.png");
    ASSERT_TRUE(after.png.read);
    ASSERT_GT(after.time, kFade) << GameRun().log;
    double covers[2];
    for (int k = 0; k < 2; ++k)
    {
        const char* name = k == 0 ? "fade0.png" : "fade1.png";
        SCOPED_TRACE(name);
        const LevelShot shot = TheLevelShot(zeruz_test::kGameStartFadeShots[k], name);
        ASSERT_TRUE(shot.png.read);
        ASSERT_GT(shot.time, 0.0) << GameRun().log;
        ASSERT_LT(shot.time, kFade) << GameRun().log;
        covers[k] = cover(shot.time);
        const double left = 1.0 - covers[k], frame = 1.0 / 60.0 / kFade;
        for (const double x : {-840.0, -720.0, -600.0, 600.0, 720.0, 840.0})
            for (const double y : {0.0, 200.0, 400.0})
            {
                const uint8_t* p = At(after.png, x, y);
                const Rgb want{p[0] * left, p[1] * left, p[2] * left};
                const int tolerance = 2 + static_cast<int>(std::ceil(std::max({p[0], p[1], p[2]}) * frame));
                EXPECT_TRUE(Near(At(shot.png, x, y), want, tolerance)) << "at " << x << ", " << y << ", level time " << shot.time << ", cover " << covers[k];
            }
    }
    EXPECT_GT(covers[0] - covers[1], 0.2) << "the two shots are moments apart on the fade";
}

// The level's end raises its result through the flow: the song's end
// starts the flow's leave (from frame F for D s, logged with "level
// complete") and the
// HUD's counter shows the level's score as its result over the level still
// playing out (result.png, tick 2200).  The first song's rank thresholds
// are 1000, 2000 and 3000 (the carousel's rows) and the road scores 300,
// below them all: the digits take the no-rank ramp's colour with its rank
// text under them, and no white running count is left.  The leave's last
// second (from F + (D - 1) s) hides the counter, which takes half a second
// (its hide runs at 2 a second), so by hidden.png (tick 2260) the level is
// shown without it; once the leave is over the level goes ("level
// complete") and the carousel comes back (back.png, tick 2394, after the
// way back's 1.4 s of the unlock's start and move) with no
// counter left over it and its page's picture decoded again.  Before the level's end (level.png, 18.4 s) the
// count is white.
TEST(PlayerBinary, TheGamesLevelEndShowsItsResultThroughTheFlowsLeaveAndHidesItBeforeTheCarousel)
{
    const zeruz_test::SharedRun& run = GameRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    int score = -1, frame = -1, leave = -1;
    double duration = -1.0, completed = -1.0, back = -1.0;
    for (const std::string& line : zeruz_test::ScriptLines(LogToTheLevelsEnd(), Game::kTitleDriverLogPrefix))
    {
        if (line.rfind("level complete at ", 0) == 0)
        {
            score = static_cast<int>(NumberAfter(line, "score=")), completed = NumberAfter(line, "complete at ");
            leave = static_cast<int>(NumberAfter(line, "leave-frame=")), duration = NumberAfter(line, " leave=");
        }
        else if (line.rfind("back on the title at ", 0) == 0)
            back = NumberAfter(line, "title at ");
    }
    for (const std::string& line : zeruz_test::ScriptLines(LogToTheLevelsEnd(), Game::kLevelScoreLogPrefix))
        frame = static_cast<int>(NumberAfter(line, " at frame "));
    ASSERT_GT(score, 0) << run.log;
    ASSERT_LT(score, 1000) << "below the first threshold";
    ASSERT_GT(frame, 0) << run.log;
    ASSERT_LT(frame, zeruz_test::kGameLevelShot) << "the last points before the level's shot";
    ASSERT_GT(leave, zeruz_test::kGameLevelShot) << run.log;
    ASSERT_GT(duration, 1.0) << run.log;
    // The shots' moments on the leave's clock (60 ticks a second).
    const int hideStart = leave + static_cast<int>(std::lround((duration - 1.0) * 60.0)), hidden = hideStart + 30;
    const int leaveEnd = leave + static_cast<int>(std::lround(duration * 60.0));
    ASSERT_LT(zeruz_test::kGameResultShot, hideStart) << "the result's shot before the hide";
    ASSERT_GT(zeruz_test::kGameResultHiddenShot, hidden) << "the hidden shot after the hide";
    ASSERT_LT(zeruz_test::kGameResultHiddenShot, leaveEnd) << "the hidden shot inside the leave";
    // The level goes once the leave is over, and the carousel is back before
    // its shot.
    const double endTime = TracedOf(run.log, leaveEnd, "time=");
    ASSERT_GT(endTime, 0.0) << run.log;
    EXPECT_GE(completed, endTime) << "the level left before the flow's leave was over";
    ASSERT_GT(back, completed) << run.log;
    EXPECT_LT(back, TracedOf(run.log, zeruz_test::kGameBackShot, "time=")) << "the carousel back after its shot";

    const zeruz_test::ResultCounterInk before = zeruz_test::NoRankResultInk(Shot("level.png"));
    EXPECT_GT(before.white, 10) << "the running count";
    EXPECT_EQ(before.rank, 0) << "no result before the level's end";
    // The result over the level: its rank text's partly covered glyphs blend
    // over the level's wall as the hidden shot shows it.
    const zeruz_test::Png hiddenShot = Shot("hidden.png");
    const zeruz_test::ResultCounterInk result = zeruz_test::NoRankResultInk(Shot("result.png"), &hiddenShot);
    EXPECT_GT(result.digits, 66) << "the result's digits";
    EXPECT_GT(result.rank, 13) << "the rank text";
    EXPECT_EQ(result.white, 0) << "no white count left";
    // Hidden over the level, which still shows: its grey floor below the
    // rider.
    const zeruz_test::ResultCounterInk gone = zeruz_test::NoRankResultInk(hiddenShot);
    EXPECT_EQ(gone.digits, 0) << "the hidden result's digits";
    EXPECT_EQ(gone.white, 0);
    const uint8_t* floor = hiddenShot.At(kW / 2, kH - 20);
    EXPECT_GT(std::min({floor[0], floor[1], floor[2]}), 40) << "the level under the hidden counter";
    // Nothing of the counter over the carousel, whose corner is black.
    const zeruz_test::ResultCounterInk carousel = zeruz_test::NoRankResultInk(Shot("back.png"));
    EXPECT_EQ(carousel.digits, 0) << "the result's digits over the carousel";
    EXPECT_EQ(carousel.rank, 0) << "the rank text over the carousel";
    EXPECT_EQ(carousel.white, 0);
    // The level's start released the picture sheets; the return decodes
    // them again for the carousel, which stands on the second page: its
    // picture is the first sheet's second cell, (180, 75, 40).
    const zeruz_test::Png backShot = Shot("back.png");
    for (const auto& [x, y] : {std::pair{-480, 250}, std::pair{-600, 370}, std::pair{-360, 130}})
        EXPECT_TRUE(Near(At(backShot, x, y), {180, 75, 40}, 2)) << "the second page's picture at " << x << ", " << y;
}

// Page 2 at rest long after its reveal (page2.png, tick 3000): the page
// wears its own colour on the menus' beat, colour = Lerp(base, beat,
// beat.a) with base (1, 0.5, 0.25, 1) and the beat ramp's one colour
// (64, 128, 255, 128) / 255, at every phase.  A sprite draws its texture
// times that colour, blended by the colour's alpha over what lies behind:
// the plate (40, 160, 80) over the display camera's black, the white start
// button (80 units about (-720, -380)) over the plate; the picture tile
// keeps its own colours, and
// page 1 (no base colour) kept its plate as carousel.png shows.
TEST(PlayerBinary, TheGamesSecondPageWearsItsColourOnTheMenusBeat)
{
    const zeruz_test::Png page = Shot("page2.png");
    ASSERT_TRUE(page.read);
    const double beat[4] = {64 / 255.0, 128 / 255.0, 255 / 255.0, 128 / 255.0}, base[4] = {1.0, 0.5, 0.25, 1.0};
    double colour[4];
    for (int c = 0; c < 4; ++c)
        colour[c] = base[c] + (beat[c] - base[c]) * beat[3];
    const auto drawn = [&](Rgb texel) {
        return Rgb{texel.r * colour[0] * colour[3], texel.g * colour[1] * colour[3], texel.b * colour[2] * colour[3]};
    };
    EXPECT_TRUE(Near(At(page, -200, -120), drawn(kPlate), 2)) << "the plate's upper right";
    EXPECT_TRUE(Near(At(page, -520, -420), drawn(kPlate), 2)) << "the plate's lower middle";
    // The start button stands in front of the plate, which shows through
    // by what the colour's alpha leaves.
    const Rgb button = drawn({255, 255, 255}), plate = drawn(kPlate);
    const double under = 1.0 - colour[3];
    EXPECT_TRUE(Near(At(page, -720, -380), {button.r + plate.r * under, button.g + plate.g * under, button.b + plate.b * under}, 2)) << "the start button";
    for (const auto& [x, y] : {std::pair{-480, 250}, std::pair{-600, 370}})
        EXPECT_TRUE(Near(At(page, x, y), {180, 75, 40}, 2)) << "the page's picture at " << x << ", " << y;
    EXPECT_TRUE(Near(At(page, 880, 460), kBlack, 1)) << "the display camera's black";
}

// The title is the game's own: none of the engine demo's title scripts (its
// lifecycle logger, falling box, sparks and timeline clock) log a line,
// while the title's driver does.
TEST(PlayerBinary, TheGamesTitleRunsNoneOfTheEngineDemosScripts)
{
    const zeruz_test::SharedRun& run = GameRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    EXPECT_FALSE(zeruz_test::ScriptLines(LogToTheLevelsEnd(), Game::kTitleDriverLogPrefix).empty()) << run.log;
    for (const char* prefix : {Game::kDemoLogPrefix, Game::kFallingBoxLogPrefix, Game::kSparksLogPrefix, Game::kTimelineLogPrefix})
        EXPECT_EQ(run.log.find(prefix), std::string::npos) << prefix;
}

// The title's music: once the opening has ended (tick 683, 11.38 s) the
// title page plays its click track at the title's 168 beats a minute, a
// click every llround(48000 * 60 / 168) = 17143 samples, until the wipe
// that the press of A starts at 12.55 s fades it out over its first tenth;
// the opening's 660 Hz tone is long over, so the two seconds before are
// silent.
TEST(PlayerBinary, TheGamesTitlePlaysItsMusicAtTheTitlesTempoOnceTheOpeningEnds)
{
    const zeruz_test::SharedRun& run = GameRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const std::vector<double> left = zeruz_test::WavLeftChannel(run.File("out.wav"), run.File("out.dat"));
    constexpr int kRate = 48000, kBeat = 17143;
    ASSERT_GT(left.size(), static_cast<size_t>(13 * kRate));
    // A click's first sample after at least 10 ms of quiet.
    std::vector<int> onsets;
    int quiet = 0;
    for (int i = static_cast<int>(9.0 * kRate); i < static_cast<int>(12.55 * kRate); ++i)
    {
        if (std::abs(left[i]) > 0.1 && quiet >= kRate / 100)
            onsets.push_back(i);
        quiet = std::abs(left[i]) < 0.05 ? quiet + 1 : 0;
    }
    ASSERT_GE(onsets.size(), 3u) << "clicks between 9 s and the wipe";
    EXPECT_GT(onsets.front(), static_cast<int>(11.0 * kRate)) << "a click before the opening's end";
    EXPECT_LT(onsets.front(), static_cast<int>((683.0 / 60 + 0.1) * kRate)) << "the title music starts late";
    for (size_t k = 1; k < onsets.size(); ++k)
        EXPECT_NEAR(onsets[k] - onsets[k - 1], kBeat, 2) << "click " << k;
}

// The components the game makes at run time, which no content holds (the
// content check leaves them to this case): each is alive in the first
// level, the run's log listing the script components alive mid-level.
TEST(PlayerBinary, TheGamesLevelHoldsTheComponentsTheGameMakesAtRunTime)
{
    const zeruz_test::SharedRun& run = GameRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const zeruz_test::ComponentsAlive components = zeruz_test::ComponentsAliveAt(run.log, zeruz_test::kGameComponentsFrame);
    ASSERT_TRUE(components.listed) << run.log;
    const std::set<std::string>& alive = components.classes;
    const char* const madeAtRunTime[] = {
#include "../game/content/SongSetMadeAtRunTime.inc"
    };
    for (const char* name : madeAtRunTime)
        EXPECT_EQ(alive.count(name), 1u) << name << " is not alive in the first level";
}

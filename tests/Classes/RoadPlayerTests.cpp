// The demo's road (DemoRoad) run by the real player on a small 16:9
// device: the title's driver loads the save, a scripted tap launches the
// song level additively, the level plays to its end at 60 frames a second,
// its score goes into the save record as song 0's best and the driver
// comes back to the title; the frame in the middle of the level shows the
// rider and the HUD, and the music's first click lands on the DSP sample
// the launch scheduled; the flow's HUD draws its edge bars on the view's
// sides.  A scripted pad's presses are judged in the level's timed-action
// windows and each hit raises the HUD's score.
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "game/demo/DemoLevelLogger.h"
#include "game/frontend/TitleDriver.h"
#include "game/services/SaveData.h"

namespace
{
// The number after "key=" in a line, or -1.
double NumberAfter(const std::string& line, const std::string& key)
{
    const size_t at = line.find(key);
    return at == std::string::npos ? -1.0 : std::atof(line.c_str() + at + key.size());
}

uint32_t Word(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// The player run on the road's bundle and the smallest screen (its log
// alone is checked), writing its log to OUT; EXTRA adds host options.
// NAME is the bundle beside the player.
int RunRoad(zeruz_test::TempDir& dir, const std::string& events, const std::string& out, const std::string& extra, const char* name)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + name;
    const std::string command = "ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) +
                                " " + zeruz_test::Quote(player) + " --headless --bundle " + zeruz_test::Quote(bundle) + zeruz_test::SmallDeviceOption(dir) +
                                " --frames 1400 --trace-time --events " + zeruz_test::Quote(events) + extra + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    return std::system(command.c_str());
}

// The events script of that name beside the level's description.
std::string RoadEvents(const char* name)
{
    const std::string source = ZERUZ_DEMO_LEVEL_DESCRIPTION;
    return source.substr(0, source.rfind("data/descriptions/")) + "data/events/" + name;
}

// The judged presses the level's main actor logged: (grade, action, frame).
std::vector<std::array<int, 3>> Hits(const std::string& log)
{
    std::vector<std::array<int, 3>> hits;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kDemoLevelLogPrefix))
    {
        std::array<int, 3> h{};
        if (std::sscanf(line.c_str(), "hit grade %d action %d frame %d", &h[0], &h[1], &h[2]) == 3)
            hits.push_back(h);
    }
    return hits;
}

// The value after KEY the trace gave frame N, or -1.
double TracedOf(const std::string& log, int frame, const char* key)
{
    std::istringstream in(log);
    const std::string start = "frame=" + std::to_string(frame) + " ";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0)
            return NumberAfter(line, key);
    return -1.0;
}

// The HUD's white pixels in the frame's upper left quarter.
std::vector<std::vector<bool>> HudMask(const zeruz_test::Png& png)
{
    std::vector<std::vector<bool>> mask(static_cast<size_t>(png.height / 4), std::vector<bool>(static_cast<size_t>(png.width / 4)));
    for (int y = 0; y < png.height / 4; ++y)
        for (int x = 0; x < png.width / 4; ++x)
        {
            const uint8_t* p = png.At(x, y);
            mask[size_t(y)][size_t(x)] = p[0] > 240 && p[1] > 240 && p[2] > 240;
        }
    return mask;
}

constexpr double kRiderLevelTime = 18.4;

TEST(PlayerBinary, TheRoadPlaysTheLevelFromTheTitleSavesItsScoreAndComesBack)
{
    // Ticks 1100 to 1320 hold the level time the rider is checked at,
    // whatever its load took (see below).
    zeruz_test::TempDir dir;
    const zeruz_test::SharedRun run = zeruz_test::SharedRoadRun(zeruz_test::TitleTapRoadMaking());
    const std::string& log = run.log;
    const std::string wav = run.File("out.wav"), shot = run.File("mid.png");
    ASSERT_TRUE(run.Succeeded()) << log;
    // Leaving the level raises nothing in the scripts still running in it.
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;

    // The driver's steps in order: the first run's save, the launch after
    // the tap at 0.5 s, the start, the end with the score, and the title.
    const std::vector<std::string> steps = zeruz_test::ScriptLines(log, Game::kTitleDriverLogPrefix);
    ASSERT_EQ(steps.size(), 5u) << log;
    EXPECT_EQ(steps[0].rfind("save load=", 0), 0u);
    EXPECT_NE(NumberAfter(steps[0], "load="), 0.0) << "a first run finds no record";
    EXPECT_EQ(steps[1].rfind("launch at ", 0), 0u);
    EXPECT_GE(NumberAfter(steps[1], "launch at "), 0.5);
    EXPECT_EQ(steps[2].rfind("level started at ", 0), 0u);
    EXPECT_EQ(steps[3].rfind("level complete at ", 0), 0u);
    EXPECT_EQ(steps[4].rfind("back on the title at ", 0), 0u);
    const double started = NumberAfter(steps[2], "level started at ");
    const double ended = NumberAfter(steps[3], "level complete at ");
    // The level's 20 s timeline from its start, where its song ends too and
    // the flow's leave (D s from frame F) starts; the level goes once the
    // leave has played out.  Each moment is seen at a frame, so each span
    // may be two frames off, plus the clock's float rounding.
    const int leaveFrame = static_cast<int>(NumberAfter(steps[3], "leave-frame="));
    const double leave = NumberAfter(steps[3], " leave=");
    ASSERT_GT(leaveFrame, 0) << log;
    const double leftAt = TracedOf(log, leaveFrame, " time=");
    EXPECT_NEAR(leftAt - started, 20.0, 2.0 / 60.0 + 1e-3);
    EXPECT_NEAR(ended - leftAt, leave, 2.0 / 60.0 + 1e-3);

    // The score the HUD showed last is the one saved as song 0's best.
    const std::vector<std::string> hud = zeruz_test::ScriptLines(log, Game::kLevelScoreLogPrefix);
    int shown = -1;
    for (const std::string& line : hud)
        if (line.rfind("score=", 0) == 0)
            shown = static_cast<int>(NumberAfter(line, "score="));
    ASSERT_GT(shown, 0) << log;
    EXPECT_EQ(static_cast<int>(NumberAfter(steps[3], "score=")), shown);
    EXPECT_EQ(static_cast<int>(NumberAfter(steps[3], "best=")), shown);
    EXPECT_EQ(static_cast<int>(NumberAfter(steps[3], "saved=")), 1);

    // The record: 1964 bytes, version 37 first, then (key, value) pairs from
    // key 1000; song 0's best is value 20.
    const std::string record = zeruz_test::ReadFile(run.File("sandbox/Documents/save_%23local.dat"));
    ASSERT_EQ(record.size(), static_cast<size_t>(Game::SaveData::kRecordBytes));
    ASSERT_EQ(record.size(), 1964u);
    EXPECT_EQ(Word(record, 0), static_cast<uint32_t>(Game::SaveData::kVersion));
    EXPECT_EQ(Word(record, 0), 37u);
    bool found = false;
    for (size_t at = 12; at + 8 <= record.size(); at += 8)
        if (Word(record, at) == static_cast<uint32_t>(Game::SaveData::kKeyBase + Game::SaveData::kSongBase))
        {
            found = true;
            EXPECT_EQ(static_cast<int>(Word(record, at + 4)), shown);
        }
    EXPECT_TRUE(found);

    // The pad's A button, pressed every 0.25 s, is judged in the windows of
    // the level's four timed actions (moments 3.5, 7.5, 11.5 and 15.5 s
    // after the level's start, 20 frames of early and late span): one hit
    // each, in order, logged in the frame that saw the press, whose
    // unscaled time is a press of the script (a quarter second apart from
    // 1 s); the press comes before the moment or after it by less than
    // the spans.
    const std::vector<std::array<int, 3>> hits = Hits(log);
    ASSERT_EQ(hits.size(), 4u) << log;
    for (size_t i = 0; i < hits.size(); ++i)
    {
        EXPECT_GE(hits[i][0], 1);
        EXPECT_LE(hits[i][0], 3);
        EXPECT_EQ(hits[i][1], 5700 + static_cast<int>(i));
        const double at = TracedOf(log, hits[i][2], "unscaledTime=");
        const double press = 1.0 + 0.25 * std::round((at - 1.0) / 0.25);
        EXPECT_NEAR(at, press, 1.0 / 60.0 + 1e-4) << "frame " << hits[i][2];
        const double moment = started + 3.5 + 4.0 * static_cast<double>(i);
        EXPECT_NEAR(press, moment, 20.0 / 60.0 + 1.0 / 60.0) << "action " << hits[i][1];
    }
    // Each hit's grade reaches the score: the HUD line after it is higher
    // than the one before it.  The first hit's scores before and after it
    // tell which digits the screenshots around it must show changed (its
    // grade, and so its points, follow the press's place in the window).
    int firstBefore = -1, firstAfter = -1;
    {
        std::istringstream in(log);
        int last = 0, before = -1, seen = 0;
        bool waiting = false;
        for (std::string line; std::getline(in, line);)
        {
            const size_t hud = line.find(Game::kLevelScoreLogPrefix);
            if (line.find(std::string(Game::kDemoLevelLogPrefix) + "hit grade ") != std::string::npos)
                waiting = true, before = last;
            else if (hud != std::string::npos && line.find("score=", hud) == hud + std::strlen(Game::kLevelScoreLogPrefix))
            {
                last = static_cast<int>(NumberAfter(line, "score="));
                if (waiting)
                {
                    EXPECT_GT(last, before) << line;
                    waiting = false;
                    if (seen++ == 0)
                        firstBefore = before, firstAfter = last;
                }
            }
        }
        EXPECT_EQ(seen, 4);
    }
    // On screen, the first hit (frame 242, or 257 when its press fell
    // before the early span) is the level's first score: until it the
    // score is 0, which keeps the counter hidden, so frame 238 shows no
    // digit.  An OK (its press late in the window, the hit at 242) makes it
    // 50, settled well before frame 300: two digits.  A better grade (the
    // hit at 257) is still counting up at frame 300, so only its showing is
    // checked.  The counter's digits are 64 units wide, 52 apart (at 6
    // units a pixel 10.7 and 8.7 pixels): the ink of two spans more than an
    // advance and half a digit, less than two advances and half a digit.
    ASSERT_EQ(firstBefore, 0) << log;
    ASSERT_GT(firstAfter, firstBefore) << log;
    {
        const zeruz_test::Png a = zeruz_test::ReadPng(run.File("before.png")), b = zeruz_test::ReadPng(run.File("after.png"));
        ASSERT_TRUE(a.read && b.read);
        const auto lit = [](const std::vector<std::vector<bool>>& mask, int* x0, int* x1) {
            int count = 0;
            *x0 = *x1 = -1;
            for (size_t x = 0; x < mask[0].size(); ++x)
                for (size_t y = 0; y < mask.size(); ++y)
                    if (mask[y][x])
                    {
                        ++count;
                        *x0 = *x0 < 0 ? int(x) : *x0, *x1 = int(x);
                    }
            return count;
        };
        int x0 = 0, x1 = 0;
        EXPECT_EQ(lit(HudMask(a), &x0, &x1), 0) << "the counter hidden at a score of 0";
        ASSERT_GT(lit(HudMask(b), &x0, &x1), 0) << "the counter after a hit of " << firstAfter;
        const double unit = b.width / 1920.0;
        // The hit at frame 242 leaves the counter settled by frame 300; a
        // later one (a slow start against the script's presses) may still
        // be counting up.
        if (firstAfter == 50 && hits[0][2] <= 245)
        {
            EXPECT_GT(x1 - x0 + 1, (52.0 + 32.0) * unit) << "two digits";
            EXPECT_LT(x1 - x0 + 1, (2.0 * 52.0 + 32.0) * unit) << "not three";
        }
    }

    // Frame 900 (15 s in at 60 a second) is inside the level: the rider is
    // on the track and the HUD's white counter digits stand in its upper
    // left, where neither the track, the sky nor the rider is white.
    const zeruz_test::Png png = zeruz_test::ReadPng(shot);
    ASSERT_TRUE(png.read);
    ASSERT_EQ(png.width, 320);
    ASSERT_EQ(png.height, 180);
    int white = 0;
    for (int y = 0; y < png.height / 4; ++y)
        for (int x = 0; x < png.width / 4; ++x)
        {
            const uint8_t* p = png.At(x, y);
            white += p[0] > 240 && p[1] > 240 && p[2] > 240 ? 1 : 0;
        }
    EXPECT_GT(white, 0);
    // Rows and columns the edge bars reach (twice their 24 of 1920 units,
    // 4 pixels here, and a pixel) are left out: the bars' soft edges,
    // darkened by the overlay, can take the tyre's colour.  Over 200 of the
    // rider's pixels on the 480-wide screen, in proportion on this one.
    const double bar = 24.0 / 1920.0 * png.width, area = (png.width / 480.0) * (png.width / 480.0);
    const int margin = static_cast<int>(2.0 * bar) + 1;
    EXPECT_GT(levelview::FindRider(png, margin).count, 200.0 * area) << "the rider at frame 900";

    // The rider where the game camera's maths puts it, checked at a level
    // time the maths models: the plain follow leaves out the speed pad's
    // lift (hit at 6.92 s) and the rider's sway after its timed actions'
    // jumps, which move it up to 32 pixels sideways from about 6.3 to 12.4 s
    // and from 15 to 16 s, and the bike is hidden while its effect ends
    // from 16.6 to 17.6 s; from 18 s to the level's end the rider stands
    // within 9 pixels of the follow.  The level starts when its load ends,
    // so the shot taken nearest 18.4 s of level time is the one looked at;
    // its level time is the frame's clock (traced) less the clock at the
    // level's start, each seen a frame apart at most.
    int riderFrame = -1;
    double shotLevel = 0.0;
    for (int frame = zeruz_test::kTitleTapFirstRiderShot; frame <= zeruz_test::kTitleTapLastRiderShot; frame += zeruz_test::kTitleTapRiderShotStep)
    {
        const double level = TracedOf(log, frame, " time=") - started;
        if (riderFrame < 0 || std::fabs(level - kRiderLevelTime) < std::fabs(shotLevel - kRiderLevelTime))
            riderFrame = frame, shotLevel = level;
    }
    ASSERT_NEAR(shotLevel, kRiderLevelTime, 0.3) << "the level started at " << started << " s";
    const zeruz_test::Png riderPng = zeruz_test::ReadPng(run.File("rider" + std::to_string(riderFrame) + ".png"));
    ASSERT_TRUE(riderPng.read);
    const levelview::RiderBox rider = levelview::FindRider(riderPng, margin);
    const levelview::RiderView want = levelview::ExpectedRider(shotLevel, 0.0, png.width, png.height);
    // A tenth of its height either way: the level's margin for the model's
    // outline and a frame's motion.
    const double riderHeight = want.bottom - want.top;
    ASSERT_GT(rider.count, 200.0 * area);
    EXPECT_NEAR(rider.top, want.top, 0.1 * riderHeight) << "level time " << shotLevel;
    EXPECT_NEAR(rider.bottom, want.bottom, 0.1 * riderHeight) << "level time " << shotLevel;
    EXPECT_NEAR(rider.column, want.column, 45.0 * png.width / 1334.0) << "level time " << shotLevel;

    // The HUD's four edge bars: black, grown inward from the view's sides
    // (the view is the whole 16:9 screen) by the presentation record's
    // width of 24 of 1920 pixels, times its edge curve at the beat (1 at
    // rest to 2 on the beat): at least b and at most 2b deep.  Within b
    // (less a pixel for rasterisation) every pixel is the bars' black; past
    // 2b (and a pixel) the level shows, nowhere all black.  The top bar is
    // probed right of the score digits' quarter, which the HUD draws over it.
    const double b = bar;
    const int inner = static_cast<int>(b) - 1, outer = static_cast<int>(2.0 * b) + 1;
    const auto black = [](const uint8_t* p) { return p[0] <= 2 && p[1] <= 2 && p[2] <= 2; };
    int barred = 0, beyond = 0, beyondBlack = 0;
    for (int y = 0; y < png.height; ++y)
        for (int d = 0; d < inner; ++d)
        {
            EXPECT_TRUE(black(png.At(d, y)) && black(png.At(png.width - 1 - d, y))) << "side bars at row " << y << ", depth " << d;
            barred += 2;
        }
    for (int x = 0; x < png.width; ++x)
        for (int d = 0; d < inner; ++d)
        {
            EXPECT_TRUE(black(png.At(x, png.height - 1 - d))) << "bottom bar at column " << x << ", depth " << d;
            if (x >= png.width / 4)
            {
                EXPECT_TRUE(black(png.At(x, d))) << "top bar at column " << x << ", depth " << d;
            }
            barred += 2;
        }
    for (int y = outer; y < png.height - outer; ++y)
        for (int x : {outer, png.width - 1 - outer})
        {
            ++beyond;
            beyondBlack += black(png.At(x, y)) ? 1 : 0;
        }
    EXPECT_GT(barred, 0);
    EXPECT_LT(beyondBlack, beyond / 10) << "the level shows past the bars' deepest reach";

    // The first click: the launch read the DSP clock and started both
    // sources 1/120 s after it; the capture runs from DSP time 0 at 48 kHz.
    const double dsp = NumberAfter(steps[2], "dsp=");
    const std::string dat = dir.File("out.dat");
    const int converted = std::system(("sox " + zeruz_test::Quote(wav) + " -t dat " + zeruz_test::Quote(dat)).c_str());
    ASSERT_TRUE(WIFEXITED(converted) && WEXITSTATUS(converted) == 0);
    std::vector<double> left;
    std::istringstream lines(zeruz_test::ReadFile(dat));
    for (std::string line; std::getline(lines, line);)
    {
        double t = 0, l = 0;
        if (!line.empty() && line[0] != ';' && std::sscanf(line.c_str(), "%lf %lf", &t, &l) == 2)
            left.push_back(l);
    }
    const long scheduled = std::lround((dsp + 1.0 / 120.0) * 48000.0);
    ASSERT_GT(static_cast<long>(left.size()), scheduled + 1);
    // Silence but the title's hum up to it, the click's edge on it.
    double before = 0;
    for (long i = scheduled - 48; i < scheduled; ++i)
        before = std::max(before, std::fabs(left[static_cast<size_t>(i)]));
    EXPECT_LT(before, 0.1);
    EXPECT_GT(std::fabs(left[static_cast<size_t>(scheduled)]), 0.5);
    // The title's music (its own click track, every half second from DSP
    // time 0) stops as the level starts: from the second title beat after
    // the start on, none of its clicks sounds.
    const long beat = 24000, click = 480;
    ASSERT_GT(static_cast<long>(left.size()), scheduled + 4 * beat);
    double title = 0;
    for (long n = scheduled / beat + 2; n <= scheduled / beat + 4; ++n)
        for (long i = n * beat; i < n * beat + click; ++i)
            title = std::max(title, std::fabs(left[static_cast<size_t>(i)]));
    EXPECT_LT(title, 0.1);
}

TEST(PlayerBinary, AHalfPressedRoadJudgesEveryOtherActionScoresLowerAndKeepsTheBestScore)
{
    // The first run is the road's shared one; the second goes on from a
    // copy of its save.
    zeruz_test::TempDir dir;
    const zeruz_test::SharedRun first = zeruz_test::SharedRoadRun(zeruz_test::TitleTapRoadMaking());
    const std::string& fullLog = first.log;
    ASSERT_TRUE(first.Succeeded()) << fullLog;
    ASSERT_TRUE(zeruz_test::CopyRoadSave(first, dir));
    ASSERT_EQ(Hits(fullLog).size(), 4u) << fullLog;
    const std::vector<std::string> steps = zeruz_test::ScriptLines(fullLog, Game::kTitleDriverLogPrefix);
    ASSERT_EQ(steps.size(), 5u) << fullLog;
    const int shown = static_cast<int>(NumberAfter(steps[3], "best="));
    ASSERT_GT(shown, 0);

    // A second run on the same save with presses through only the first and
    // third timed actions: two hits, a score no higher, and the record keeps
    // the first run's best.
    const std::string half = dir.File("half.txt");
    const int second = RunRoad(dir, RoadEvents("title-tap-half.events"), half, "", "DemoRoad");
    const std::string halfLog = zeruz_test::ReadFile(half);
    ASSERT_TRUE(WIFEXITED(second) && WEXITSTATUS(second) == 0) << halfLog;
    const std::vector<std::array<int, 3>> halfHits = Hits(halfLog);
    ASSERT_EQ(halfHits.size(), 2u) << halfLog;
    EXPECT_EQ(halfHits[0][1], 5700);
    EXPECT_EQ(halfHits[1][1], 5702);
    const std::vector<std::string> halfSteps = zeruz_test::ScriptLines(halfLog, Game::kTitleDriverLogPrefix);
    ASSERT_EQ(halfSteps.size(), 5u) << halfLog;
    EXPECT_EQ(static_cast<int>(NumberAfter(halfSteps[0], "best=")), shown);
    // Each hit's grade follows the press's place in its window, which moves
    // with the level's start, so two hits can pay what four weaker ones do:
    // the half run scores lower when its two hits took the grades the full
    // run's first and third did, and the record keeps the better score.
    const int halfScore = static_cast<int>(NumberAfter(halfSteps[3], "score="));
    const std::vector<std::array<int, 3>> fullHits = Hits(fullLog);
    if (halfHits[0][0] == fullHits[0][0] && halfHits[1][0] == fullHits[2][0])
    {
        EXPECT_LT(halfScore, shown) << "grades " << halfHits[0][0] << " and " << halfHits[1][0];
    }
    const int best = std::max(shown, halfScore);
    EXPECT_EQ(static_cast<int>(NumberAfter(halfSteps[3], "best=")), best);
    const std::string kept = zeruz_test::ReadFile(dir.File("sandbox") + "/Documents/save_%23local.dat");
    ASSERT_EQ(kept.size(), 1964u);
    EXPECT_EQ(static_cast<int>(Word(kept, 176)), best);
}

// With a player signed in on the device, the title starts the platform
// services: the sign-in's answer names the account, and the level's score
// is saved in that player's record.
TEST(PlayerBinary, ASignedInPlayersRoadSavesTheScoreUnderThePlayersAccount)
{
    zeruz_test::TempDir dir;
    dir.Write("sandbox/cloud/account.txt", "1\nP.77\nPat\n");
    const std::string out = dir.File("out.txt");
    const int raw = RunRoad(dir, RoadEvents("title-tap.events"), out, "", "DemoRoad");
    const std::string log = zeruz_test::ReadFile(out);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    const std::vector<std::string> steps = zeruz_test::ScriptLines(log, Game::kTitleDriverLogPrefix);
    ASSERT_EQ(steps.size(), 5u) << log;
    EXPECT_EQ(static_cast<int>(NumberAfter(steps[3], "saved=")), 1);
    const int best = static_cast<int>(NumberAfter(steps[3], "best="));
    ASSERT_GT(best, 0);
    const std::string record = zeruz_test::ReadFile(dir.File("sandbox") + "/Documents/save_P%2E77.dat");
    ASSERT_EQ(record.size(), 1964u) << log;
    EXPECT_EQ(static_cast<int>(Word(record, 176)), best);
}

// The flow's state changes the level's main actor logged: (state, frame,
// music time, level time from the start).
struct FlowStateLine
{
    int state, frame;
    double music, level;
};
std::vector<FlowStateLine> FlowStates(const std::string& log)
{
    std::vector<FlowStateLine> states;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kDemoLevelLogPrefix))
    {
        FlowStateLine f{};
        if (std::sscanf(line.c_str(), "flow state %d frame %d music=%lf level=%lf", &f.state, &f.frame, &f.music, &f.level) == 4)
            states.push_back(f);
    }
    return states;
}

// The song level authored with an opening of 0.75 s (the road's third
// transition, 0.5 s long) and a closing of 1 s, launched by the title in
// two sections of its one scene, the second from 10 s of the song: the
// level's start enters the entry transition (state 7, 0.5 s), which runs
// to its end; the flow then shows the opening once, while the level still
// plays inside it, and is idle again on the first frame its state clock
// passes the transition's 0.5 s (30 frames of 1/60 s after the frame it
// was entered, which does not count; the 30th sum of float steps may land
// either side of 0.5).  By then the level is past its opening, which is
// not entered again.  The first section closes in the last second before
// the second one's start, and the flow is idle in the frame the second
// section takes over; the second, the last, has only its opening, long
// past at its start.
TEST(PlayerBinary, TheRoadShowsTheLevelsAuthoredOpeningAtItsStartAndTheFirstSectionsClosingBeforeTheSecond)
{
    zeruz_test::TempDir dir;
    const std::string out = dir.File("out.txt");
    const int raw = RunRoad(dir, RoadEvents("title-tap.events"), out, "", "DemoRoadOpening");
    const std::string log = zeruz_test::ReadFile(out);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    const std::vector<std::string> steps = zeruz_test::ScriptLines(log, Game::kTitleDriverLogPrefix);
    ASSERT_EQ(steps.size(), 5u) << log;
    ASSERT_EQ(steps[2].rfind("level started at ", 0), 0u);
    const double started = NumberAfter(steps[2], "level started at ");

    const std::vector<FlowStateLine> states = FlowStates(log);
    int openings = 0, closings = 0;
    size_t first = states.size();
    for (size_t i = 0; i < states.size(); ++i)
    {
        openings += states[i].state == 10 ? 1 : 0;
        closings += states[i].state == 11 ? 1 : 0;
        if (states[i].state == 10 && first == states.size())
            first = i;
    }
    ASSERT_EQ(openings, 1) << log;
    ASSERT_EQ(closings, 1) << log;
    // The entry before it, entered within a frame of the start the driver
    // saw and run for its whole 0.5 s, not cut off by the opening; the
    // opening starts in the frame the entry ends (the entry's end goes
    // idle before the level's flow looks at the opening), the level still
    // inside it.
    ASSERT_GE(first, 1u) << log;
    const FlowStateLine& entry = states[first - 1];
    EXPECT_EQ(entry.state, 7) << log;
    EXPECT_NEAR(TracedOf(log, entry.frame, " time="), started, 1.0 / 60.0 + 1e-3) << log;
    const FlowStateLine& opening = states[first];
    EXPECT_GE(opening.frame - entry.frame, 30);
    EXPECT_LE(opening.frame - entry.frame, 31);
    EXPECT_GE(opening.level, 0.5);
    EXPECT_LT(opening.level, 0.75);
    ASSERT_LT(first + 1, states.size()) << log;
    EXPECT_EQ(states[first + 1].state, 0);
    EXPECT_GE(states[first + 1].frame - opening.frame, 30);
    EXPECT_LE(states[first + 1].frame - opening.frame, 31);

    // The closing: entered in the first frame within its second of the
    // second section's start (the song's 10 s), kept to the switch, after
    // which the flow is idle until the song's 20 s have played out (less
    // the music player's 0.01 s end margin), where it leads out of the
    // level once.
    ASSERT_EQ(states.size(), first + 5) << log;
    EXPECT_EQ(states[first + 4].state, 8) << log;
    EXPECT_GE(states[first + 4].music, 20.0 - 0.01 - 1e-3);
    EXPECT_LT(states[first + 4].music, 20.0 - 0.01 + 1.0 / 60.0 + 1e-3);
    const FlowStateLine& closing = states[first + 2];
    EXPECT_EQ(closing.state, 11) << log;
    EXPECT_GE(closing.music, 9.0 - 1e-3);
    EXPECT_LT(closing.music, 9.0 + 1.0 / 60.0 + 1e-3);
    const FlowStateLine& after = states[first + 3];
    EXPECT_EQ(after.state, 0);
    EXPECT_GE(after.music, 10.0 - 1e-3);
    EXPECT_LT(after.music, 10.0 + 2.0 / 60.0 + 1e-3);
}
}  // namespace

// The flow's rider is steered by the stick: the road's title tapped (on
// the smallest screen's centre) at 0.5 s into the level (which starts at S, the title driver's log), a
// pad's left stick full right from 1.5 s to 3.5 s of the run and full left
// from 5 s to 8.5 s.  Each push holds the rider against its side's bound,
// lateral 3 less its radius 0.42, where it stays once the stick is back:
// seen through the game camera, 2 above and 6 behind the track point moved
// by the share of the offset the camera follows (the camera maths of the
// song level), the rider stands as tall as that maths makes its wheel and
// head and about its centre's column.  A frame's level time is its traced
// game time less S and the level clock's frame.
TEST(PlayerBinary, TheFlowsRiderIsSteeredByThePadsStickToTheBoundsEitherSide)
{
    zeruz_test::TempDir dir;
    const std::string events =
        "0.2 controller-connect 0 extended wired no-motion Demo Pad\n0.5 touch-began 1 160 90\n0.55 touch-ended 1 160 90\n"
        "1.5 controller-axis 0 left-stick 1 0\n3.5 controller-axis 0 left-stick 0 0\n5.0 controller-axis 0 left-stick -1 0\n"
        "8.5 controller-axis 0 left-stick 0 0\n";
    const struct
    {
        int tick;
        double lateral;
    } shots[] = {{290, 3.0 - 0.42}, {580, -(3.0 - 0.42)}};
    std::string options = " --trace-time --events " + zeruz_test::Quote(dir.Write("stick.events", events)) + zeruz_test::SmallDeviceOption(dir);
    for (const auto& shot : shots)
        options += " --screenshot-at " + std::to_string(shot.tick) + ":" + zeruz_test::Quote(dir.File(std::to_string(shot.tick) + ".png"));
    const std::string player = zeruz_test::PlayerPath();
    const std::string command = "ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) +
                                " " + zeruz_test::Quote(player) + " --headless --bundle " +
                                zeruz_test::Quote(player.substr(0, player.rfind('/') + 1) + "DemoRoad") + " --frames 590" + options + " >" +
                                zeruz_test::Quote(dir.File("out.txt")) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    const std::string log = zeruz_test::ReadFile(dir.File("out.txt"));
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const double started = zeruz_test::LevelStartedAt(log);
    ASSERT_GT(started, 0.5) << log;
    ASSERT_LT(started, 1.5) << "the level starts before the first push";
    const std::vector<double> times = zeruz_test::TracedFrameTimes(log, 600);
    for (const auto& shot : shots)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(shot.tick) + ".png"));
        ASSERT_TRUE(png.read) << shot.tick;
        ASSERT_GT(times[shot.tick + 2], 0.0) << log;
        const double level = times[shot.tick + 2] - started - 1.0 / 60.0;
        const levelview::RiderView want = levelview::ExpectedRider(level, shot.lateral, png.width, png.height);
        const levelview::RiderView centred = levelview::ExpectedRider(level, 0.0, png.width, png.height);
        const levelview::RiderBox got = levelview::FindRider(png);
        const double height = want.bottom - want.top;
        // Over 250 pixels and within 22 columns of the 667 x 375 screen, in
        // proportion on the smallest one: 57.6 pixels, 10.6 columns.
        const double scale = png.width / 667.0;
        ASSERT_GT(got.count, 250.0 * scale * scale) << shot.tick;
        EXPECT_NEAR(got.top, want.top, 0.08 * height) << shot.tick;
        EXPECT_NEAR(got.bottom, want.bottom, 0.08 * height) << shot.tick;
        EXPECT_NEAR(got.column, want.column, 22.0 * scale) << shot.tick << " at level " << level;
        // Well away from the centre line's column: the push moved it.
        EXPECT_GT(std::fabs(got.column - centred.column), 0.5 * std::fabs(want.column - centred.column)) << shot.tick;
    }
}

// The song level's gate on the title's road: its trigger, acting from 3 s
// of level time, shows the unit cube at (4.5, 0.5, 40) and lifts it 3 up
// over a second while it turns about its up axis.  Before 3 s none of it
// shows; after, it fills the box of the cube at its height, turned any
// way (half a diagonal each side).  This far ahead the road draws it in
// the title's fog: the section loader loads the level beside the title's
// scene and leaves the title's scene the active one, so the title's render
// settings stay in force, their linear fog (0.2, 0.4, 0.6) from 2 to 25
// from the camera.  The gate, further than 25, takes the fog's colour
// whole, under the level's overlay.  The track's far bars take it too, a
// row each; the gate fills its box's rows.
TEST(PlayerBinary, TheTitlesRoadShowsTheSongLevelsGateFromItsTriggersTimeLiftedByItsCurve)
{
    const zeruz_test::SharedRun run = zeruz_test::SharedRoadRun(zeruz_test::TitleTapRoadMaking());
    const std::string& log = run.log;
    ASSERT_TRUE(run.Succeeded()) << log;
    const double started = zeruz_test::LevelStartedAt(log);
    ASSERT_GT(started, 0.0) << log;
    const std::vector<double> times = zeruz_test::TracedFrameTimes(log, 310);
    const struct
    {
        int tick;
        const char* file;
    } shots[] = {{150, "early.png"}, {238, "before.png"}, {300, "after.png"}};
    int hidden = 0, lifting = 0, up = 0;
    for (const auto& shot : shots)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(run.File(shot.file));
        ASSERT_TRUE(png.read) << shot.file;
        ASSERT_GT(times[size_t(shot.tick + 2)], 0.0) << log;
        const double level = times[size_t(shot.tick + 2)] - started;
        const double local = level - 3.0;
        // A frame either side of 3 s or 4 s would leave the shot's state
        // open; the road's ticks fall well clear of both.
        ASSERT_GT(std::fabs(local), 1.5 / 60.0) << shot.file << " at level " << level;
        ASSERT_GT(std::fabs(local - 1.0), 1.5 / 60.0) << shot.file << " at level " << level;
        const double lift = 3.0 * std::min(std::max(local, 0.0), 1.0);
        const levelview::Camera camera = levelview::CameraAt(level, 0.0);
        levelview::ScreenBox box;
        ASSERT_TRUE(levelview::GateScreenBox(camera, lift, png.width, png.height, &box)) << shot.file;
        const double x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
        ASSERT_TRUE(x0 > 0 && x1 < png.width && y0 > 0 && y1 < png.height) << shot.file << ": the gate is in view";
        ASSERT_GT(levelview::GateNearest(camera, lift), levelview::kTitleFogEnd) << shot.file << ": the whole gate lies past the fog's end";
        const int rows = levelview::TitleFogRows(png, box);
        const double tall = y1 - y0;
        if (local < 0.0)
        {
            ++hidden;
            EXPECT_LT(rows, 0.5 * tall) << shot.file << ": hidden at level " << level << ", box " << x0 << "-" << x1 << " x " << y0 << "-" << y1;
            continue;
        }
        ++(local < 1.0 ? lifting : up);
        // Every row of its box but a pixel's rim at either end.
        EXPECT_GE(rows, tall - 1.5) << shot.file << " at level " << level << ", box " << x0 << "-" << x1 << " x " << y0 << "-" << y1;
    }
    // The road's shots hold each of the gate's three states.
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(lifting, 1);
    EXPECT_EQ(up, 1);
}

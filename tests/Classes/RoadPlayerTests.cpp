// The demo's road (DemoRoad) run by the real player on a small 16:9
// device: the title's driver loads the save, a scripted tap launches the
// song level additively, the level plays to its end at 60 frames a second,
// its score goes into the save record as song 0's best and the driver
// comes back to the title; the frame in the middle of the level shows the
// rider and the HUD, and the music's first click lands on the DSP sample
// the launch scheduled; the flow's HUD draws its edge bars on the view's
// sides.
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "game/demo/DemoScoreHud.h"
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

TEST(PlayerBinary, TheRoadPlaysTheLevelFromTheTitleSavesItsScoreAndComesBack)
{
    zeruz_test::TempDir dir;
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoRoad";
    const std::string source = ZERUZ_DEMO_LEVEL_DESCRIPTION;
    const std::string events = source.substr(0, source.rfind("data/descriptions/")) + "data/events/demo-level.events";
    const std::string device = dir.File("device.txt");
    {
        std::FILE* f = std::fopen(device.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("screen = 480x270\nscale = 1\n", f);
        std::fclose(f);
    }
    const std::string out = dir.File("out.txt"), wav = dir.File("out.wav"), shot = dir.File("mid.png");
    const std::string command = "ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) +
                                " " + zeruz_test::Quote(player) + " --headless --bundle " + zeruz_test::Quote(bundle) + " --device " + zeruz_test::Quote(device) +
                                " --frames 1400 --trace-time --events " + zeruz_test::Quote(events) + " --audio-wav " + zeruz_test::Quote(wav) +
                                " --screenshot-at 900:" + zeruz_test::Quote(shot) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    const std::string log = zeruz_test::ReadFile(out);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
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
    // The level's 20 s timeline from its start; the start and the end are
    // each seen at a frame, so the span may be two frames off, plus the
    // clock's float rounding.
    EXPECT_NEAR(ended - started, 20.0, 2.0 / 60.0 + 1e-3);

    // The score the HUD showed last is the one saved as song 0's best.
    const std::vector<std::string> hud = zeruz_test::ScriptLines(log, Game::kScoreHudLogPrefix);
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
    const std::string record = zeruz_test::ReadFile(dir.File("sandbox") + "/Documents/save_%23local.dat");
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

    // Frame 900 (15 s in at 60 a second) is inside the level: the rider is
    // on the track and the HUD's white counter digits stand in its upper
    // left, where neither the track, the sky nor the rider is white.
    const zeruz_test::Png png = zeruz_test::ReadPng(shot);
    ASSERT_TRUE(png.read);
    ASSERT_EQ(png.width, 480);
    ASSERT_EQ(png.height, 270);
    const levelview::RiderBox rider = levelview::FindRider(png);
    EXPECT_GT(rider.count, 0);
    int white = 0;
    for (int y = 0; y < png.height / 4; ++y)
        for (int x = 0; x < png.width / 4; ++x)
        {
            const uint8_t* p = png.At(x, y);
            white += p[0] > 240 && p[1] > 240 && p[2] > 240 ? 1 : 0;
        }
    EXPECT_GT(white, 0);

    // The rider where the game camera's maths puts it at the shot's level
    // time: the frame's clock (traced) less the clock at the level's start,
    // each seen a frame apart at most.
    double shotTime = -1.0;
    {
        std::istringstream traced(log);
        for (std::string line; std::getline(traced, line);)
            if (line.rfind("frame=900 ", 0) == 0)
                shotTime = NumberAfter(line, " time=");
    }
    ASSERT_GT(shotTime, started) << log;
    const double shotLevel = shotTime - started;
    const levelview::RiderView want = levelview::ExpectedRider(shotLevel, 0.0, png.width, png.height);
    // A tenth of its height either way: the level's margin for the model's
    // outline and a frame's motion.
    const double riderHeight = want.bottom - want.top;
    ASSERT_GT(rider.count, 200);
    EXPECT_NEAR(rider.top, want.top, 0.1 * riderHeight);
    EXPECT_NEAR(rider.bottom, want.bottom, 0.1 * riderHeight);
    EXPECT_NEAR(rider.column, want.column, 45.0 * png.width / 1334.0);

    // The HUD's four edge bars: black, grown inward from the view's sides
    // (the view is the whole 16:9 screen) by the presentation record's
    // width of 24 of 1920 pixels, times its edge curve at the beat (1 at
    // rest to 2 on the beat): at least b and at most 2b deep.  Within b
    // (less a pixel for rasterisation) every pixel is the bars' black; past
    // 2b (and a pixel) the level shows, nowhere all black.  The top bar is
    // probed right of the score digits' quarter, which the HUD draws over it.
    const double b = 24.0 / 1920.0 * png.width;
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
                EXPECT_TRUE(black(png.At(x, d))) << "top bar at column " << x << ", depth " << d;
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
}  // namespace

// Level events the song level's variants add, run by the real player: the
// rider's crest (DemoRiderShape, through the road's flow) stretched by a
// shape-weight event; a timed
// HUD item holding the gate's trigger and two 2D screen effects
// (DemoScreenHud).
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "game/demo/DemoLevelProbe.h"
#include "game/demo/DemoScreenEffects.h"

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

// One frame of the screen-and-HUD run: the level time, the rider's lateral
// offset and root, whether the gate shows and its height, and the 2D
// effects the frame drew (kind -1 by name), at their pixels from the
// screen's centre (y up).
struct ScreenHudEffect
{
    int kind = 0;
    std::string name;
    double x = 0, y = 0;
};
struct ScreenHudFrame
{
    double level = 0, lateral = 0;
    levelview::V3 root;
    int gate = 0;
    double gateY = 0;
    double effectsLevel = -1;
    std::vector<ScreenHudEffect> effects;
};

std::vector<ScreenHudFrame> ScreenHudFrames(const std::string& log)
{
    std::vector<ScreenHudFrame> frames;
    const std::string probe = Game::kLevelProbeLogPrefix, host = Game::kScreenEffectsLogPrefix;
    size_t at = 0;
    while (at < log.size())
    {
        const size_t end = std::min(log.find('\n', at), log.size());
        const std::string line = log.substr(at, end - at);
        at = end + 1;
        ScreenHudFrame f;
        double distance = 0, height = 0, gx = 0, gz = 0;
        char fired[128] = {};
        if (line.rfind(probe + "trace level=", 0) == 0 &&
            std::sscanf(line.c_str() + probe.size(), "trace level=%lf fired=%127s rider=%lf,%lf,%lf position=%lf,%lf,%lf", &f.level, fired, &distance,
                        &f.lateral, &height, &f.root.x, &f.root.y, &f.root.z) == 8)
        {
            frames.push_back(f);
            continue;
        }
        if (frames.empty())
            continue;
        ScreenHudFrame& last = frames.back();
        const size_t gate = line.find(" gate=");
        if (line.rfind(probe + "trace state ", 0) == 0 && gate != std::string::npos)
        {
            std::sscanf(line.c_str() + gate, " gate=%d,%lf,%lf,%lf", &last.gate, &gx, &last.gateY, &gz);
            continue;
        }
        int frame = 0, count = 0;
        if (line.rfind(host + "frame ", 0) == 0 &&
            std::sscanf(line.c_str() + host.size(), "frame %d level=%lf effects=%d", &frame, &last.effectsLevel, &count) == 3)
            continue;
        ScreenHudEffect e;
        char name[64] = {};
        if (line.rfind(host + "effect ", 0) == 0 &&
            std::sscanf(line.c_str() + host.size(), "effect kind=%d name=%63s at=%lf,%lf", &e.kind, name, &e.x, &e.y) == 4)
        {
            e.name = name;
            last.effects.push_back(e);
        }
    }
    return frames;
}

// The share of a box of pixels (centre cx, cy from the screen's centre, y
// up; half sizes hw, hh, one pixel in from its edges) that has the colour.
double ScreenHudShare(const zeruz_test::Png& png, double cx, double cy, double hw, double hh, int r, int g, int b)
{
    int in = 0, all = 0;
    for (int row = 0; row < png.height; ++row)
        for (int col = 0; col < png.width; ++col)
        {
            const double dx = std::fabs(col + 0.5 - png.width * 0.5 - cx), dy = std::fabs(png.height * 0.5 - (row + 0.5) - cy);
            if (dx >= hw - 1.0 || dy >= hh - 1.0)
                continue;
            const uint8_t* p = png.At(col, row);
            ++all;
            in += std::abs(p[0] - r) <= 12 && std::abs(p[1] - g) <= 12 && std::abs(p[2] - b) <= 12;
        }
    return all > 0 ? double(in) / all : 0.0;
}
}  // namespace

// The screen-and-HUD variant of the song level (bin/DemoScreenHud):
// - the HUD item from 3 s standing 2 s holds the gate's timed trigger (3 s)
//   until it is done: the gate stays hidden until the first frame after
//   the one that reaches 5 s (the HUD items step after the triggers), then
//   shows and lifts 3 over a second from that frame;
// - "Flash", named, at (-400, 200) pixels from the centre from 7 s, once
//   over its 1.5 s length less the 0.02 s the level's frame was late: a
//   160 x 100 orange box there, gone after;
// - effect number 1 from 10 s at player 0's point, which is the rider's
//   root projected through the game camera (2 up and 6 back on the
//   track), looping for its 1 s: a 60 x 60 cyan box there, not before.
TEST(PlayerBinary, AHudItemHoldsTheGatesTriggerAndScreenEffectsShowAtTheirPointOrTheRiders)
{
    zeruz_test::TempDir dir;
    // 7.55 s (the flash), 8.72 s (after it), 9.79 s (before the rider's
    // effect), 10.59 s (in it).
    const std::vector<int> ticks = {230, 265, 296, 320};
    int raw = 0;
    const std::string log = levelview::RunWithShots(dir, "DemoScreenHud", 345, ticks, &raw);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const std::vector<ScreenHudFrame> frames = ScreenHudFrames(log);
    ASSERT_GT(frames.size(), 300u) << log;

    // The gate.
    size_t shown = 0;
    while (shown < frames.size() && frames[shown].gate == 0)
        ++shown;
    ASSERT_LT(shown, frames.size()) << "the gate never showed";
    ASSERT_GT(shown, 0u);
    EXPECT_GE(frames[shown - 1].level, 5.0 - 1e-4) << "held until its HUD item is done";
    EXPECT_LT(frames[shown - 2].level, 5.0) << "and not a frame longer";
    for (size_t i = shown; i < frames.size() && frames[i].level <= frames[shown].level + 1.0; ++i)
    {
        EXPECT_EQ(frames[i].gate, 1) << frames[i].level;
        EXPECT_NEAR(frames[i].gateY, 0.5 + 3.0 * (frames[i].level - frames[shown].level), 1e-3) << frames[i].level;
    }

    // The effects each frame drew.
    const ScreenHudFrame *flashFirst = nullptr, *flashLast = nullptr, *riderFirst = nullptr, *riderLast = nullptr;
    for (const ScreenHudFrame& f : frames)
        for (const ScreenHudEffect& e : f.effects)
        {
            SCOPED_TRACE(testing::Message() << "at " << f.level);
            if (e.kind == -1)
            {
                EXPECT_EQ(e.name, "Flash");
                EXPECT_NEAR(e.x, -400.0, 0.01);
                EXPECT_NEAR(e.y, 200.0, 0.01);
                flashLast = &f;
                if (flashFirst == nullptr)
                    flashFirst = &f;
            }
            else
            {
                EXPECT_EQ(e.kind, 0);
                riderLast = &f;
                if (riderFirst == nullptr)
                    riderFirst = &f;
            }
        }
    ASSERT_NE(flashFirst, nullptr) << log;
    ASSERT_NE(riderFirst, nullptr) << log;
    EXPECT_GE(flashFirst->level, 7.0);
    EXPECT_LT(flashFirst->level, 7.0 + 1.0 / 30.0) << "the first frame from its 7 s";
    // Drawn from its first frame to its last: its life less the lateness,
    // less the frame it ages in the frame it starts (the system steps it
    // after the level).
    const double frame = 1.0 / 30.0;
    EXPECT_NEAR(flashLast->level - flashFirst->level, 1.5 - (flashFirst->level - 7.0) - frame, frame + 1e-3);
    EXPECT_GE(riderFirst->level, 10.0);
    EXPECT_LT(riderFirst->level, 10.0 + 1.0 / 30.0);
    EXPECT_NEAR(riderLast->level - riderFirst->level, 1.0 - (riderFirst->level - 10.0) - frame, frame + 1e-3) << "its 1 s loop";
    // Player 0's point when it started: the rider's root through the
    // camera of that frame.
    const zeruz_test::Png first = zeruz_test::ReadPng(dir.File("320.png"));
    ASSERT_TRUE(first.read);
    double px = 0, py = 0;
    ASSERT_TRUE(levelview::Project(levelview::CameraAt(riderFirst->level, riderFirst->lateral), riderFirst->root, first.width, first.height, &px, &py));
    const ScreenHudEffect& at = riderFirst->effects.back();
    EXPECT_NEAR(at.x, px - first.width * 0.5, 2.0);
    EXPECT_NEAR(at.y, first.height * 0.5 - py, 2.0);

    // The pictures.
    auto shot = [&](int tick) {
        zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
        EXPECT_TRUE(png.read) << tick;
        return png;
    };
    EXPECT_GT(ScreenHudShare(shot(230), -400.0, 200.0, 80.0, 50.0, 255, 128, 0), 0.99) << "the flash at its point";
    EXPECT_LT(ScreenHudShare(shot(265), -400.0, 200.0, 80.0, 50.0, 255, 128, 0), 0.01) << "gone after its length";
    EXPECT_LT(ScreenHudShare(shot(296), at.x, at.y, 30.0, 30.0, 0, 255, 255), 0.01) << "nothing at the rider's point before 10 s";
    // A score popup may cross the box: most of it is cyan.
    EXPECT_GT(ScreenHudShare(first, at.x, at.y, 30.0, 30.0, 0, 255, 255), 0.9) << "the rider's effect at its point";
}

// The crest is a band 0.3 high whose Grow shape lifts its top edge by 0.6
// at full weight; the rider's model carries it and the event drives the
// shape by 100 times its curve.  The band faces the camera a few metres
// off and keeps its width, so its area on the screen grows as 0.3 + 0.6 w
// whichever way the rider leans: before the event and after its curve it
// is its rest area, a third of the held area; a quarter second in,
// (0.3 + 0.6 x 0.5) / 0.3 of it.
//
// The road's title is tapped at 0.5 s into the level, which starts at S
// (the title driver's log); the flow makes, places and steps the rider.
// A frame's level time is its game time (the traced time of the frame a
// tick presents, tick + 2) less S, known to a frame: shots a frame or less
// from a bend of the curve are left out, the rising and falling ones may
// be off by that frame of a 0.5 s slope.
TEST(PlayerBinary, AShapeWeightEventStretchesTheRidersCrestAlongItsCurve)
{
    zeruz_test::TempDir dir;
    const std::string events = "0.5 touch-began 1 333 187\n0.55 touch-ended 1 333 187\n";
    std::vector<int> ticks = {560};
    for (int tick = 600; tick <= 900; tick += 10)
        ticks.push_back(tick);
    int raw = 0;
    const std::string log =
        levelview::RunWithShots(dir, "DemoRiderShape", 905, ticks, &raw,
                                " --trace-time --events " + zeruz_test::Quote(dir.Write("tap.events", events)) + " --device " +
                                    zeruz_test::Quote(dir.Write("device.txt", "screen = 667x375\nscale = 1\n")));
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const double started = zeruz_test::LevelStartedAt(log);
    ASSERT_GT(started, 0.5) << log;
    const std::vector<double> times = zeruz_test::TracedFrameTimes(log, 1000);
    const auto levelAt = [&](int tick) { return times[tick + 2] - started; };
    ASSERT_GT(times[ticks.back() + 2], 0.0) << log;
    ASSERT_LT(levelAt(ticks[0]), 10.0 - 0.5) << "the rest shot comes before the event";

    std::vector<int> areas;
    for (int tick : ticks)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        areas.push_back(RiderShapeArea(png));
    }
    ASSERT_GT(areas[0], 150) << "the crest at rest";
    int sloped = 0, held = 0, after = 0;
    const double frame = 1.0 / 30.0;
    for (size_t i = 1; i < ticks.size(); ++i)
    {
        const double level = levelAt(ticks[i]);
        const double s = level - 10.0;
        bool nearBend = false;
        for (double bend : {0.0, 0.5, 1.5, 2.0})
            nearBend = nearBend || std::fabs(s - bend) <= frame;
        if (nearBend)
            continue;
        const double w = RiderShapeWeight(level);
        const bool slope = w > 0.0 && w < 1.0;
        sloped += slope ? 1 : 0, held += w == 1.0 ? 1 : 0, after += s > 2.0 ? 1 : 0;
        const double spread = slope ? 0.6 * (frame / 0.5) / 0.3 : 0.0;
        const double expected = (0.3 + 0.6 * w) / 0.3;
        const double ratio = double(areas[i]) / areas[0];
        EXPECT_NEAR(ratio, expected, 0.12 * expected + spread) << "at " << level << " s, weight " << w << ", " << areas[i] << " of " << areas[0];
    }
    EXPECT_GE(sloped, 4) << "shots on the rise and the fall";
    EXPECT_GE(held, 4);
    EXPECT_GE(after, 4);
}

// Level events the song level's variants add, run by the real player: the
// rider's crest (DemoRiderShape, through the road's flow) stretched by a
// shape-weight event; a timed
// HUD item holding the gate's trigger and two 2D screen effects
// (DemoScreenHud, through the road's flow); the gate's trigger run by a
// beat cue (DemoInputTrigger, through the road's flow).
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>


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

// The pixels of an effect's solid colour (within a step of rounding) on a
// shot: their bounds.
levelview::ScreenBox ScreenHudBounds(const zeruz_test::Png& png, int r, int g, int b)
{
    levelview::ScreenBox box;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
        {
            const uint8_t* p = png.At(x, y);
            if (std::abs(p[0] - r) > 12 || std::abs(p[1] - g) > 12 || std::abs(p[2] - b) > 12)
                continue;
            box.x0 = std::min(box.x0, double(x)), box.x1 = std::max(box.x1, x + 1.0);
            box.y0 = std::min(box.y0, double(y)), box.y1 = std::max(box.y1, y + 1.0);
        }
    return box;
}

// The road's title tapped at 0.5 s, then the song level of BUNDLE (which
// starts at S, the title driver's log) on the smallest screen, with a shot
// DIR/TICK.png at each of TICKS (ascending): a shot at tick k shows the
// frame the tick presents (k + 2), at level time its traced game time less
// S.  *LEVEL gets that level time of each tick.
void RunTappedRoad(const zeruz_test::TempDir& dir, const char* bundle, const std::vector<int>& ticks, std::map<int, double>* level)
{
    const int frames = ticks.back() + 5;
    int raw = 0;
    const std::string log =
        levelview::RunWithShots(dir, bundle, frames, ticks, &raw,
                                " --trace-time --events " + zeruz_test::Quote(dir.Write("tap.events", "0.5 touch-began 1 160 90\n0.55 touch-ended 1 160 90\n")) +
                                    zeruz_test::SmallDeviceOption(dir));
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const double started = zeruz_test::LevelStartedAt(log);
    ASSERT_GT(started, 0.5) << log;
    const std::vector<double> times = zeruz_test::TracedFrameTimes(log, frames);
    ASSERT_GT(times[size_t(ticks.back() + 2)], 0.0) << log;
    for (int tick : ticks)
        (*level)[tick] = times[size_t(tick + 2)] - started;
}
}  // namespace

// The screen-and-HUD variant of the song level (bin/DemoScreenHud) played
// as the game plays it: the road's title tapped at 0.5 s into the level
// (which starts at S, the title driver's log), on the smallest screen, the
// flow's own 2D effects drawn on the overlay's layer over the level.  A
// shot at tick k shows the frame the tick presents (k + 2), at level time
// its traced game time less S; the flow runs at 60 frames a second, and a
// frame that falls on an effect's start, to the clock's rounding, may show
// it or not.
// - The HUD item from 3 s standing 2 s holds the gate's timed trigger
//   (3 s) until it is done: the gate stays hidden through 5 s (the HUD
//   items step after the triggers), then shows and lifts 3 over a second
//   from the next frame.  Unheld it would stand 3 up from 4 s.  The
//   streamed level is drawn under the title's fog, so the gate, past its
//   end, shows in the fog's colour (levelview::TitleFogRows); at rest it
//   stands before the far track, which takes that colour too, so it is
//   read where it lifts.
// - "Flash", named, 60 pixels left of the centre from 7 s, once over its
//   1.5 s length: its 160 x 100 orange box there from the first frame from
//   7 s, gone after.
// - Effect number 1 from 10 s at player 0's point, the rider's root (its
//   0.42 wheel radius above the track's centre line, which it keeps with
//   no stick) through the game camera, looping for its 1 s: a 60 x 60 cyan
//   box there from the first frame from 10 s, not before, gone after.
// An effect is drawn from its first frame to its last: its life less the
// lateness, less the frame it ages in the frame it starts (the system
// steps it after the level), so to its start + life - a frame.
TEST(PlayerBinary, AHudItemHoldsTheGatesTriggerAndScreenEffectsShowAtTheirPointOrTheRiders)
{
    zeruz_test::TempDir dir;
    // Every tick from before to after each effect's edges: the flash's
    // start (level 7 s) and end (8.5 s), the rider's effect's start (10 s)
    // and end (11 s); the gate held (4.6 s, 4.9 s) and lifting (5.2 s to
    // 5.6 s, before the gate comes nearer than the fog's end), the flash
    // whole (7.5 s) and gone (8.7 s), the rider's effect before (9.8 s),
    // whole (10.4 s) and gone (11.3 s).
    const std::vector<std::pair<int, int>> edges = {{464, 472}, {552, 562}, {644, 652}, {702, 712}};
    const std::vector<int> gateTicks = {323, 341, 359, 365, 374, 383};
    std::vector<int> ticks = gateTicks;
    for (int tick : {497, 569, 635, 671, 725})
        ticks.push_back(tick);
    for (const auto& [from, to] : edges)
        for (int tick = from; tick <= to; ++tick)
            ticks.push_back(tick);
    std::sort(ticks.begin(), ticks.end());
    std::map<int, double> levels;
    RunTappedRoad(dir, "DemoScreenHud", ticks, &levels);
    if (HasFatalFailure())
        return;
    const auto levelAt = [&](int tick) { return levels.at(tick); };
    auto shot = [&](int tick) {
        zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
        EXPECT_TRUE(png.read) << tick;
        return png;
    };
    const double frame = 1.0 / 60.0, rounding = 1e-4;

    // The gate: its fog rows in the box of a lift at a tick.
    const auto gateRows = [&](int tick, double lift, double* tall) {
        const zeruz_test::Png png = shot(tick);
        const levelview::Camera camera = levelview::CameraAt(levelAt(tick), 0.0);
        levelview::ScreenBox box;
        EXPECT_TRUE(levelview::GateScreenBox(camera, lift, png.width, png.height, &box) && box.x0 > 0 && box.x1 < png.width && box.y0 > 0 &&
                    box.y1 < png.height)
            << tick << ": the gate is in view";
        EXPECT_GT(levelview::GateNearest(camera, lift), levelview::kTitleFogEnd) << tick << ": the whole gate lies past the fog's end";
        *tall = box.y1 - box.y0;
        return levelview::TitleFogRows(png, box);
    };
    int held = 0, lifting = 0;
    for (int tick : gateTicks)
    {
        const double level = levelAt(tick);
        SCOPED_TRACE(testing::Message() << "tick " << tick << " at level " << level);
        ASSERT_GT(std::fabs(level - 5.0), 2.0 * frame) << "clear of the show's frame";
        double tall = 0;
        // Unheld, the gate would stand 3 up from 4 s.
        EXPECT_LT(gateRows(tick, 3.0, &tall), 0.5 * tall) << "not where the unheld trigger would lift it";
        if (level < 5.0)
        {
            ++held;
            continue;
        }
        ++lifting;
        const double lift = 3.0 * std::min(level - (5.0 + frame), 1.0);
        // Every row of its box but a pixel's rim at either end.
        const int rows = gateRows(tick, lift, &tall);
        EXPECT_GE(rows, tall - 1.5) << "shown at lift " << lift;
    }
    EXPECT_EQ(held, 2);
    EXPECT_EQ(lifting, 4);

    // An effect's colour share in its box at a tick (centre from the
    // screen's centre, y up, half sizes).
    struct Effect
    {
        const char* what;
        double x, y, halfWidth, halfHeight;
        int r, g, b;
    };
    const auto share = [&](const Effect& e, int tick) { return ScreenHudShare(shot(tick), e.x, e.y, e.halfWidth, e.halfHeight, e.r, e.g, e.b); };
    // Over a window of ticks across an edge at TIME: absent (FROM false)
    // or whole (FROM true) before it, the other way after it; the frame on
    // the edge either way.
    const auto across = [&](const Effect& e, std::pair<int, int> window, double time, bool from) {
        EXPECT_LT(levelAt(window.first), time - frame - rounding) << e.what << ": the window starts before " << time;
        EXPECT_GT(levelAt(window.second), time + frame + rounding) << e.what << ": and ends after it";
        for (int tick = window.first; tick <= window.second; ++tick)
        {
            SCOPED_TRACE(testing::Message() << e.what << " at tick " << tick << ", level " << levelAt(tick));
            const double level = levelAt(tick), seen = share(e, tick);
            const bool whole = seen > 0.99, absent = seen < 0.01;
            EXPECT_TRUE(whole || absent) << seen;
            if (level < time - rounding)
                EXPECT_EQ(whole, !from) << "before " << time;
            else if (level > time + rounding)
                EXPECT_EQ(whole, from) << "after " << time;
        }
    };

    const Effect flash{"the flash", -60.0, 0.0, 80.0, 50.0, 255, 128, 0};
    across(flash, edges[0], 7.0, true);
    EXPECT_GT(share(flash, 497), 0.99) << "the flash at its point";
    across(flash, edges[1], 7.0 + 1.5 - frame, false);
    EXPECT_LT(share(flash, 569), 0.01) << "gone after its length";
    const levelview::ScreenBox orange = ScreenHudBounds(shot(497), 255, 128, 0);
    EXPECT_NEAR(orange.x1 - orange.x0, 160.0, 1.0);
    EXPECT_NEAR(orange.y1 - orange.y0, 100.0, 1.0);
    EXPECT_NEAR(0.5 * (orange.x0 + orange.x1), 0.5 * 320 - 60.0, 1.0);
    EXPECT_NEAR(0.5 * (orange.y0 + orange.y1), 0.5 * 180, 1.0);

    // Player 0's point when the rider's effect started: the projection of
    // the frame it first shows in.
    const zeruz_test::Png whole = shot(671);
    int first = edges[2].first;
    while (first < edges[2].second && levelAt(first) < 10.0 - rounding)
        ++first;
    const auto pointAt = [&](int tick, double* px, double* py) {
        const double level = levelAt(tick), s = 20.0 * levelview::SlotDistance(level);
        return levelview::Project(levelview::CameraAt(level, 0.0), levelview::TrackCentre(s) + levelview::kUp * 0.42, whole.width, whole.height, px, py);
    };
    double px = 0, py = 0, nextX = 0, nextY = 0;
    ASSERT_TRUE(pointAt(first, &px, &py) && pointAt(first + 1, &nextX, &nextY));
    // The frame on 10 s or the next: the rider's point moves less than a
    // pixel between them.
    ASSERT_LT(std::hypot(nextX - px, nextY - py), 1.0);
    const Effect rider{"the rider's effect", px - whole.width * 0.5, whole.height * 0.5 - py, 30.0, 30.0, 0, 255, 255};
    EXPECT_LT(share(rider, 635), 0.01) << "nothing at the rider's point before 10 s";
    across(rider, edges[2], 10.0, true);
    EXPECT_GT(share(rider, 671), 0.99) << "the rider's effect at its point";
    across(rider, edges[3], 10.0 + 1.0 - frame, false);
    EXPECT_LT(share(rider, 725), 0.01) << "gone after its loop";
    const levelview::ScreenBox cyan = ScreenHudBounds(whole, 0, 255, 255);
    EXPECT_NEAR(0.5 * (cyan.x0 + cyan.x1), px, 2.0);
    EXPECT_NEAR(0.5 * (cyan.y0 + cyan.y1), py, 2.0);
    EXPECT_NEAR(cyan.x1 - cyan.x0, 60.0, 1.0);
    EXPECT_NEAR(cyan.y1 - cyan.y0, 60.0, 1.0);
}

// The crest is a band 0.3 high whose Grow shape lifts its top edge by 0.6
// at full weight; the rider's model carries it and the event drives the
// shape by 100 times its curve.  The band faces the camera a few metres
// off and keeps its width, so its area on the screen grows as 0.3 + 0.6 w
// whichever way the rider leans: before the event and after its curve it
// is its rest area, a third of the held area; a quarter second in,
// (0.3 + 0.6 x 0.5) / 0.3 of it.
//
// On the smallest screen (320 x 180), where the crest at rest covers about
// 270 pixels.  The road's title is tapped at 0.5 s (at the screen's middle)
// into the level, which starts at S
// (the title driver's log); the flow makes, places and steps the rider.
// A frame's level time is its game time (the traced time of the frame a
// tick presents, tick + 2) less S, known to a frame: shots a frame or less
// from a bend of the curve are left out, the rising and falling ones may
// be off by that frame of a 0.5 s slope.
TEST(PlayerBinary, AShapeWeightEventStretchesTheRidersCrestAlongItsCurve)
{
    zeruz_test::TempDir dir;
    const std::string events = "0.5 touch-began 1 160 90\n0.55 touch-ended 1 160 90\n";
    std::vector<int> ticks = {560};
    for (int tick = 600; tick <= 900; tick += 10)
        ticks.push_back(tick);
    int raw = 0;
    const std::string log =
        levelview::RunWithShots(dir, "DemoRiderShape", 905, ticks, &raw,
                                " --trace-time --events " + zeruz_test::Quote(dir.Write("tap.events", events)) + " --device " +
                                    zeruz_test::Quote(dir.Write("device.txt", zeruz_test::kSmallDeviceProfile)));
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

// The song level whose gate trigger names the first beat cue (2 s) played
// as the game plays it (bin/DemoInputTrigger, through the road's flow, on
// the smallest screen): the trigger is an input trigger, run by the cue's
// firing, so the gate stays hidden before 2 s and shows and lifts 3 over a
// second from the frame after the cue fires, where the timed trigger of
// the song level would still hold it hidden until 3 s.  Ticks and the fog
// reading as in the case above.
TEST(PlayerBinary, AnInputTriggerShowsAndLiftsTheGateWhenItsBeatCueFires)
{
    zeruz_test::TempDir dir;
    // Level 1.5 s and 1.8 s (hidden), then 2.15 s to 3.2 s (lifting, then
    // lifted).
    const std::vector<int> ticks = {137, 155, 176, 187, 196, 205, 223, 241};
    std::map<int, double> levels;
    RunTappedRoad(dir, "DemoInputTrigger", ticks, &levels);
    if (HasFatalFailure())
        return;
    const double frame = 1.0 / 60.0;
    int hidden = 0, lifting = 0;
    for (int tick : ticks)
    {
        const double level = levels.at(tick);
        SCOPED_TRACE(testing::Message() << "tick " << tick << " at level " << level);
        ASSERT_GT(std::fabs(level - 2.0), 2.0 * frame) << "clear of the cue's frame";
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read);
        const levelview::Camera camera = levelview::CameraAt(level, 0.0);
        // The cue fires in the first frame from 2 s, within a frame of it;
        // the run lifts the gate from there.
        const double lift = level < 2.0 ? 3.0 : 3.0 * std::min(level - (2.0 + 0.5 * frame), 1.0);
        levelview::ScreenBox box;
        ASSERT_TRUE(levelview::GateScreenBox(camera, lift, png.width, png.height, &box) && box.x0 > 0 && box.x1 < png.width && box.y0 > 0 &&
                    box.y1 < png.height)
            << "the gate is in view";
        EXPECT_GT(levelview::GateNearest(camera, lift), levelview::kTitleFogEnd) << "the whole gate lies past the fog's end";
        const double tall = box.y1 - box.y0;
        const int rows = levelview::TitleFogRows(png, box);
        if (level < 2.0)
        {
            ++hidden;
            EXPECT_LT(rows, 0.5 * tall) << "hidden before its cue";
            continue;
        }
        ++lifting;
        EXPECT_GE(rows, tall - 1.5) << "shown at lift " << lift;
    }
    EXPECT_EQ(hidden, 2);
    EXPECT_EQ(lifting, 6);
}

// The small actors on the song road, run by the real player: the rival
// riders' actor keeps its prop, an unlit green box of 0.8 a side, on the
// rider's head every frame, so the box shows where the camera maths puts
// the head, over the head's own colour; the rides, mounts and encounters
// on their roads below.
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongLevelRoadSmallScreenRun.h"
#include "tests/Classes/SongSetRuns.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
// Where pixels of one colour show: their count, mean position and top row.
struct RidersBox
{
    long count = 0;
    double x = 0, y = 0;
    int top = 1 << 30;
};

// The box's unlit green (0, 1, 0) under the game view's overlay, within a
// step of rounding; the level's gate is a lit, darker green with red and
// blue in it.
bool IsBoxGreen(const uint8_t* p, double keeps)
{
    return p[0] <= 2 && p[2] <= 2 && std::fabs(p[1] - 255.0 * keeps) <= 3.0;
}

// The rider's skin (1, 0.75, 0.55) under the overlay: its head and hands.
bool IsSkin(const uint8_t* p, double keeps)
{
    return std::fabs(p[0] - 255.0 * keeps) <= 2.5 && std::fabs(p[1] - 191.25 * keeps) <= 2.5 && std::fabs(p[2] - 140.25 * keeps) <= 2.5;
}

// The pixels of the rows above BOTTOM whose place (column, row) and colour
// (with the overlay's share kept there) PICKS takes.
template <typename Picks>
RidersBox PixelsWhere(const zeruz_test::Png& png, int bottom, Picks picks)
{
    RidersBox box;
    for (int y = 0; y < std::min(bottom, png.height); ++y)
        for (int x = 0; x < png.width; ++x)
            if (picks(x, y, png.At(x, y), levelview::OverlayKeeps(x, y, png.width, png.height)))
            {
                ++box.count;
                box.x += x, box.y += y;
                box.top = std::min(box.top, y);
            }
    if (box.count > 0)
        box.x /= double(box.count), box.y /= double(box.count);
    return box;
}

// The pixels of the rows above BOTTOM that pass the test.
RidersBox FindPixels(const zeruz_test::Png& png, int bottom, bool (*test)(const uint8_t*, double))
{
    return PixelsWhere(png, bottom, [test](int, int, const uint8_t* p, double keeps) { return test(p, keeps); });
}

// A small actor's road (the plain song level's with the actor) on the
// smallest screen, tapped at its centre, as the plain road is in
// SongLevelRoadSmallScreenRun.h, as far as its last shot, with shots at
// TICKS in DIR.
std::string RunActorRoadSmall(const zeruz_test::TempDir& dir, const std::string& bundle, const std::vector<int>& ticks, int* status)
{
    const std::string tap = dir.Write("tap.events", "0.5 touch-began 1 160 90\n0.55 touch-ended 1 160 90\n");
    return levelview::RunWithShots(dir, bundle, ticks.back(), ticks, status,
                                   " --trace-time --events " + zeruz_test::Quote(tap) + zeruz_test::SmallDeviceOption(dir));
}

using levelview::CubeView;
using levelview::ProjectBox;
using levelview::ProjectCube;

// The drawn cameras' turns off their poses a run's level logger logged
// ("camera turn frame N q=x,y,z,w", the turn in the camera's own frame),
// by frame.
std::map<int, std::array<double, 4>> CameraTurns(const std::string& log)
{
    std::map<int, std::array<double, 4>> turns;
    for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] camera turn frame "))
    {
        int frame = 0;
        std::array<double, 4> q{};
        if (std::sscanf(line.c_str(), "%d q=%lf,%lf,%lf,%lf", &frame, &q[0], &q[1], &q[2], &q[3]) == 5)
            turns[frame] = q;
    }
    return turns;
}

// A camera turned by Q in its own frame (x right, y up, z forward).
levelview::Camera Turned(const levelview::Camera& c, const std::array<double, 4>& q)
{
    const auto rotate = [&](double x, double y, double z) {
        // v + 2w (u x v) + 2 u x (u x v), u the quaternion's vector part.
        const levelview::V3 u{q[0], q[1], q[2]}, v{x, y, z};
        const levelview::V3 t = levelview::Cross(u, v) * 2.0;
        const levelview::V3 r = v + t * q[3] + levelview::Cross(u, t);
        return c.right * r.x + c.up * r.y + c.forward * r.z;
    };
    levelview::Camera turned = c;
    turned.right = rotate(1, 0, 0);
    turned.up = rotate(0, 1, 0);
    turned.forward = rotate(0, 0, 1);
    return turned;
}

// The plain mount's unlit blue (0, 0, 1) under the overlay.
bool IsBoxBlue(const uint8_t* p, double keeps)
{
    return p[0] <= 2 && p[1] <= 2 && std::fabs(p[2] - 255.0 * keeps) <= 3.0;
}

// Unlit yellow (1, 1, 0) and cyan (0, 1, 1) boxes under the overlay.
bool IsBoxYellow(const uint8_t* p, double keeps)
{
    return p[2] <= 2 && std::fabs(p[0] - 255.0 * keeps) <= 3.0 && std::fabs(p[1] - 255.0 * keeps) <= 3.0;
}
bool IsBoxCyan(const uint8_t* p, double keeps)
{
    return p[0] <= 2 && std::fabs(p[1] - 255.0 * keeps) <= 3.0 && std::fabs(p[2] - 255.0 * keeps) <= 3.0;
}

// An unlit magenta (1, 0, 1) box under the overlay.
bool IsBoxMagenta(const uint8_t* p, double keeps)
{
    return p[1] <= 2 && std::fabs(p[0] - 255.0 * keeps) <= 3.0 && std::fabs(p[2] - 255.0 * keeps) <= 3.0;
}
}  // namespace

// The song set's rival riders level (page 9, SongSetRuns.h) and, beside
// it, the boss level (page 3), played from their pages' saves: the two
// flows start their levels at one moment and their headless runs start the
// random generator from one state, so the boss level's frames show the
// rider's head where the riders' actor keeps its green box, 6.5 s and
// 8.6 s into the level (the boss level's targets stand off the rider).
TEST(SmallActorsPlayer, TheRivalRidersPropRidesOnTheRidersHead)
{
    const zeruz_test::SharedRun& run = zeruz_test::NinthSongRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const zeruz_test::SharedRun& plainRun = zeruz_test::ThirdSongRun();
    ASSERT_TRUE(plainRun.Succeeded()) << plainRun.log;
    const std::pair<int, const char*> shots[2][2] = {{{zeruz_test::kSongSetPictureShot, "picture.png"}, {zeruz_test::kSongSetPictureShot, "picture.png"}},
                                                     {{zeruz_test::kNinthSongRidersShot, "riders.png"}, {zeruz_test::kThirdSongTargetsShot, "targets.png"}}};
    for (const auto& [riders, boss] : shots)
    {
        const int tick = riders.first;
        ASSERT_EQ(tick, boss.first);
        const zeruz_test::Png png = zeruz_test::ReadPng(run.File(riders.second));
        const zeruz_test::Png plain = zeruz_test::ReadPng(plainRun.File(boss.second));
        ASSERT_TRUE(png.read && plain.read) << tick;
        // The head's centre: 2.35 above the ground (its 0.5 box tops out
        // at 2.6), the box's top 0.4 above that; upright, on the centre
        // line, as the camera maths sees it.
        const double level = zeruz_test::RoadLevelAtTick(run.log, tick);
        EXPECT_NEAR(level, zeruz_test::RoadLevelAtTick(plainRun.log, tick), 1e-6) << tick;
        const levelview::Camera camera = levelview::CameraAt(level, 0.0);
        const double s = 20.0 * levelview::SlotDistance(level);
        const levelview::V3 ground = levelview::TrackCentre(s);
        double hx = 0, hy = 0, tx = 0, ty = 0;
        ASSERT_TRUE(levelview::Project(camera, ground + levelview::kUp * 2.35, png.width, png.height, &hx, &hy));
        ASSERT_TRUE(levelview::Project(camera, ground + levelview::kUp * 2.75, png.width, png.height, &tx, &ty));
        const levelview::RiderView rider = levelview::ExpectedRider(level, 0.0, png.width, png.height);
        const double riderHeight = rider.bottom - rider.top;
        const double side = 2.0 * (hy - ty);  // the box's side in pixels, seen square on
        const RidersBox box = FindPixels(png, png.height, IsBoxGreen);
        EXPECT_GT(box.count, long(0.5 * side * side)) << tick << ": the box's face shows whole, side " << side;
        EXPECT_NEAR(box.y, hy, 0.12 * riderHeight) << tick;
        EXPECT_NEAR(box.top, ty, 0.12 * riderHeight) << tick;
        // Across and leaning, the rider steers by itself: the box stands
        // where the plain level shows the head's upper half (the skin above
        // the head's centre; the hands ride lower, on the bar).
        const RidersBox head = FindPixels(plain, int(hy), IsSkin);
        ASSERT_GT(head.count, 10) << tick;
        EXPECT_NEAR(box.x, head.x, 0.05 * riderHeight) << tick;
        EXPECT_LT(box.top, head.top) << tick << ": the box is larger than the head";
        // None of the box's pixels shows it in the plain level (whose
        // green wolf stands just right of it).
        const RidersBox plainBox = PixelsWhere(plain, plain.height, [&](int x, int y, const uint8_t* p, double keeps) {
            return IsBoxGreen(png.At(x, y), keeps) && IsBoxGreen(p, keeps);
        });
        EXPECT_EQ(plainBox.count, 0) << tick;
        // It holds the head: no skin shows above the head's centre.
        EXPECT_LE(FindPixels(png, int(hy), IsSkin).count, 2) << tick;
    }
}

// The deer ride bundle (DemoDeerRide: the plain song level with the deer
// ride actor under its root, descriptions/deer-ride-*.txt) played through
// the flow on the smallest screen.  The ride runs from frame 0 to frame 348
// (5.8 s): inside it the rider, in the deer's ride mode, rides upright on
// the track's centre line, and the deer takes its body pose after the
// players' update, so the deer's green box of 0.8 stands on the head, 2.35
// above the track's centre at the rider's distance, turned along the track
// (5.0 s, and a frame before the ride's last, 5.783 s).  After it the
// level's drive value, 0, moves the deer nowhere: at 6.0 s the box stands
// where the head was at the ride's end, which the rider has left
// along the track, so it shows nearer the camera, larger, while the head
// rides on out of it.  The box shows as the outline of its projected
// corners.
TEST(SmallActorsPlayer, TheDeerRidesOnTheRidersBodyToItsDetachFrameThenStaysWhereTheBodyLeftIt)
{
    zeruz_test::TempDir dir;
    const int early = 347, last = 394, after = 407;
    const std::vector<int> ticks = {early, last, after};
    int status = 0;
    const std::string log = RunActorRoadSmall(dir, "DemoDeerRide", ticks, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    // Shots at whole frames of the level clock, none on the detach frame.
    const double detach = 348.0 / 60.0, frame = 1.0 / 60.0;
    ASSERT_LT(zeruz_test::RoadLevelAtTick(log, last), detach - 0.5 * frame);
    ASSERT_GT(zeruz_test::RoadLevelAtTick(log, after), detach + 0.5 * frame);
    long onHead = 0;
    for (int tick : ticks)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        ASSERT_EQ(png.width, 320);
        const double level = zeruz_test::RoadLevelAtTick(log, tick);
        // The box where the head stood at the time it shows, or at the
        // ride's end once it is over (a frame's move either way, 0.12 along
        // the track, is within the measure).
        const double s = 20.0 * levelview::SlotDistance(std::min(level, detach));
        const levelview::V3 head = levelview::TrackCentre(s) + levelview::kUp * 2.35, along = levelview::TrackForward(s);
        const levelview::Camera camera = levelview::CameraAt(level, 0.0);
        const CubeView want = ProjectCube(camera, head, 0.8, levelview::TrackRight(along), along, png.width, png.height);
        const RidersBox box = FindPixels(png, png.height, IsBoxGreen);
        EXPECT_NEAR(double(box.count), want.area, 0.6 * want.perimeter) << tick;
        EXPECT_NEAR(box.x + 0.5, want.x, 0.6) << tick;
        EXPECT_NEAR(box.y + 0.5, want.y, 0.6) << tick;
        double hx = 0, hy = 0;
        ASSERT_TRUE(levelview::Project(camera, head, png.width, png.height, &hx, &hy)) << tick;
        const long skin = FindPixels(png, png.height, IsSkin).count, skinAbove = FindPixels(png, int(hy), IsSkin).count;
        if (tick != after)
        {
            // On the head: it hides the head's upper half, the lower shows
            // under it (with the hands).
            EXPECT_LE(skinAbove, 2) << tick;
            EXPECT_GT(skin, 6) << tick;
        }
        if (tick == last)
            onHead = box.count;
        if (tick == after)
        {
            EXPECT_GT(box.count, onHead * 14 / 10) << "left behind, nearer the camera";
            EXPECT_GT(skinAbove, 6) << "the head rides on, out of the box";
        }
    }
}

// The wave ride bundle (DemoWaveRide: the plain song level with the wave
// actor under its root, descriptions/wave-ride-*.txt) played through the
// flow on the smallest screen, at 5.0 s as the mount ride's late shot.
// The actor's one wave, 3 (sin(0.5 x) + 1) / 2 times its fall-off over
// 10000 from the rider's root, carries its decorations: the blue box under
// the crest at x = pi stands that height above its authored 1, the magenta
// one in the trough at x = -pi at its authored height, both square to the
// world where the surface is flat across x.  The level's two floating
// props, a yellow box of one unit on its placeholder at (-8, 0.5, 36) and
// a cyan one under a raft turned 30 degrees at (7, 0.5, 36), are lifted by
// the surface's height there, the raft's turned back square to the level.
// The wave's blend of 1 leaves the rider on the track in the wave's ride
// mode, and the mount's green box, set on the body after the players'
// update, stands on its head, 2.35 above the track's centre at its
// distance, turned along the track.
TEST(SmallActorsPlayer, TheWaveCarriesItsDecorationsAndFloatingPropsAtTheSurfacesHeightsAndItsMountOnTheRidersBody)
{
    zeruz_test::TempDir dir;
    const int tick = 347;
    int status = 0;
    const std::string log = RunActorRoadSmall(dir, "DemoWaveRide", {tick}, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
    ASSERT_TRUE(png.read);
    ASSERT_EQ(png.width, 320);
    const double level = zeruz_test::RoadLevelAtTick(log, tick);
    ASSERT_GT(level, 4.9) << "past the level's camera shake";
    const levelview::Camera camera = levelview::CameraAt(level, 0.0);
    const double s = 20.0 * levelview::SlotDistance(level), pi = std::acos(-1.0);
    const levelview::V3 root = levelview::TrackCentre(s);
    const auto surface = [&root](double x, double z) {
        const double fall = 1.0 - std::min(std::hypot(root.x - x, root.z - z) / 10000.0, 1.0);
        return 3.0 * (std::sin(0.5 * x) + 1.0) * 0.5 * fall;
    };
    const levelview::V3 head = root + levelview::kUp * 2.35, along = levelview::TrackForward(s), x{1, 0, 0}, z{0, 0, 1};
    const CubeView crest = ProjectCube(camera, levelview::V3{pi, 1.0 + surface(pi, 30.0), 30.0}, 1.2, x, z, png.width, png.height);
    const CubeView trough = ProjectCube(camera, levelview::V3{-pi, 1.0 + surface(-pi, 30.0), 30.0}, 1.2, x, z, png.width, png.height);
    const CubeView mount = ProjectCube(camera, head, 0.8, levelview::TrackRight(along), along, png.width, png.height);
    const CubeView buoy = ProjectCube(camera, levelview::V3{-8.0, 0.5 + surface(-8.0, 36.0), 36.0}, 1.0, x, z, png.width, png.height);
    const CubeView crate = ProjectCube(camera, levelview::V3{7.0, 0.5 + surface(7.0, 36.0), 36.0}, 1.0, x, z, png.width, png.height);
    for (const auto& [found, want, what] : {std::tuple{FindPixels(png, png.height, IsBoxBlue), crest, "crest"},
                                           std::tuple{FindPixels(png, png.height, IsBoxMagenta), trough, "trough"},
                                           std::tuple{FindPixels(png, png.height, IsBoxGreen), mount, "mount"},
                                           std::tuple{FindPixels(png, png.height, IsBoxYellow), buoy, "floating prop"},
                                           std::tuple{FindPixels(png, png.height, IsBoxCyan), crate, "raft's prop"}})
    {
        // As the mount ride's boxes: the pixels fill the projected outline.
        EXPECT_NEAR(double(found.count), want.area, 0.6 * want.perimeter) << what;
        EXPECT_NEAR(found.x + 0.5, want.x, 0.6) << what;
        EXPECT_NEAR(found.y + 0.5, want.y, 0.6) << what;
    }
}

// The swap ride bundle (DemoSwapRide: the plain song level with the swap
// actor under its root, its level and song 54 s long,
// descriptions/swap-ride-*.txt) played through the flow on the smallest
// screen, past the actor's frame 2922 (48.7 s), when the rider and the
// camera have long stood at the track's end (its curve ends at 20 s).  From
// the level's start the session's default player rides as player 0, and
// the puppet takes its body's pose after the players' update: its green
// box of 0.8 stands on that player's head, 2.35 above the track's end.
// Before frame 2922 the creature does not show; from it the creature
// stands on its anchor at (14.85, 1, 104.62), right of the track's end and
// ahead of it, square to the world, its unlit colour its ramp's at
// u = (t - 2922 frames) / 240 frames: red 1 - u, blue u.
TEST(SmallActorsPlayer, TheSwappedInPlayersPuppetRidesItsBodyAndTheCreatureShowsOnItsAnchorAlongItsRampFromItsFrame)
{
    zeruz_test::TempDir dir;
    const int early = 2955, late = 3090;
    int status = 0;
    const std::string log = RunActorRoadSmall(dir, "DemoSwapRide", {early, late}, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    const double shows = 2922.0 / 60.0;
    for (int tick : {early, late})
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        ASSERT_EQ(png.width, 320);
        const double level = zeruz_test::RoadLevelAtTick(log, tick);
        if (tick == early)
            ASSERT_LT(level, shows - 1.0 / 120.0) << "the early picture comes before the creature's frame";
        else
            ASSERT_GT(level, shows + 60.0 / 60.0) << "the late picture comes a second into the ramp";
        // At the track's end the camera frames it along the track's last
        // chord.
        const levelview::V3 end = levelview::TrackCentre(20.0);
        const levelview::V3 along = levelview::Unit(levelview::TrackPoint(20) - levelview::TrackPoint(19)), right = levelview::TrackRight(along);
        const levelview::Camera camera = levelview::CameraFraming(end, along);
        const CubeView puppet = ProjectCube(camera, end + levelview::kUp * 2.35, 0.8, right, along, png.width, png.height);
        const RidersBox box = FindPixels(png, png.height, IsBoxGreen);
        EXPECT_NEAR(double(box.count), puppet.area, 0.6 * puppet.perimeter) << tick;
        EXPECT_NEAR(box.x + 0.5, puppet.x, 0.6) << tick;
        EXPECT_NEAR(box.y + 0.5, puppet.y, 0.6) << tick;
        // The creature's pixels: no green, red and blue as the ramp gives
        // them at the frame drawn (a frame either way is about one step).
        const double u = std::max(level - shows, 0.0) / (240.0 / 60.0);
        RidersBox creature;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
            {
                const uint8_t* p = png.At(x, y);
                const double keeps = levelview::OverlayKeeps(x, y, png.width, png.height);
                if (p[1] <= 2 && std::fabs(p[0] - 255.0 * (1.0 - u) * keeps) <= 3.0 && std::fabs(p[2] - 255.0 * u * keeps) <= 3.0 && p[0] + p[2] > 40)
                    ++creature.count, creature.x += x, creature.y += y;
            }
        const CubeView want = ProjectCube(camera, levelview::V3{14.85, 1.0, 104.62}, 1.0, levelview::V3{1, 0, 0}, levelview::V3{0, 0, 1}, png.width, png.height);
        if (tick == early)
        {
            EXPECT_EQ(creature.count, 0) << "no ramp before frame 2922";
            // Authored on its anchor in white, it would show there if its
            // renderers were on.
            long white = 0;
            const double reach = std::sqrt(want.area);
            for (int y = 0; y < png.height; ++y)
                for (int x = 0; x < png.width; ++x)
                {
                    const uint8_t* p = png.At(x, y);
                    const double keeps = levelview::OverlayKeeps(x, y, png.width, png.height);
                    if (std::hypot(x + 0.5 - want.x, y + 0.5 - want.y) < reach && std::fabs(p[0] - 255.0 * keeps) <= 3.0 &&
                        std::fabs(p[1] - 255.0 * keeps) <= 3.0 && std::fabs(p[2] - 255.0 * keeps) <= 3.0)
                        ++white;
                }
            EXPECT_EQ(white, 0) << "hidden before frame 2922";
            continue;
        }
        creature.x /= double(std::max(creature.count, 1L)), creature.y /= double(std::max(creature.count, 1L));
        EXPECT_NEAR(double(creature.count), want.area, 0.6 * want.perimeter) << "u " << u;
        EXPECT_NEAR(creature.x + 0.5, want.x, 0.6);
        EXPECT_NEAR(creature.y + 0.5, want.y, 0.6);
    }
}

// The pixels passing PICKS within REACH pixels of (X, Y).
template <typename Picks>
RidersBox PixelsNear(const zeruz_test::Png& png, double x, double y, double reach, Picks picks)
{
    return PixelsWhere(png, png.height, [&](int px, int py, const uint8_t* p, double keeps) {
        return std::hypot(px + 0.5 - x, py + 0.5 - y) < reach && picks(p, keeps);
    });
}

// The mount tint road (DemoMountTint: the plain road with the solo board
// controller under the level's root, descriptions/mount-tint-*.txt) played
// through the flow on the smallest screen.  The controller puts the
// session's default player in the rider's place.  Its tinted part, an
// unlit white box of 1.2 at (0, 1.5, 15), shows on a copy of its material
// the colour its 2-texel ramp ((0, 0, 128) then (255, 0, 128), keys at 0
// and 0.5) gives at (t - 2.5 s) / 1 s: blue 128 throughout, red 0 before
// 2.5 s and rising evenly to full by 3.0 s.  The untinted box of 0.8 at
// (10.5, 1.93, 10) shares the part's authored material and stays white.
// From 3.5 s the default player's torso (its model's main renderer,
// 0.7 x 0.9 x 0.45, its centre 1.65 above the track and 0.1 behind the
// rider's) shows the model's other material, unlit magenta; before that no
// magenta shows anywhere.  Shots at 2.3, 2.75 and 3.2 s, the boxes in view,
// and at 5.5 s, when no popup covers the torso.
TEST(SmallActorsPlayer, TheSoloBoardsTintedPartRunsItsRampOnACopyOfItsMaterialAndThePlayersModelSwapsAtItsFrame)
{
    zeruz_test::TempDir dir;
    const int before = 185, during = 212, after = 239, swapped = 378;
    int status = 0;
    const std::string log = RunActorRoadSmall(dir, "DemoMountTint", {before, during, after, swapped}, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    const double rampStart = 150.0 / 60.0, rampFull = rampStart + 0.5, swap = 210.0 / 60.0, frame = 1.0 / 60.0;
    ASSERT_LT(zeruz_test::RoadLevelAtTick(log, before), rampStart - 0.5 * frame);
    ASSERT_GT(zeruz_test::RoadLevelAtTick(log, during), rampStart + 5.0 * frame);
    ASSERT_LT(zeruz_test::RoadLevelAtTick(log, during), rampFull - 5.0 * frame);
    ASSERT_GT(zeruz_test::RoadLevelAtTick(log, after), rampFull + 0.5 * frame);
    ASSERT_LT(zeruz_test::RoadLevelAtTick(log, after), swap - 0.5 * frame);
    ASSERT_GT(zeruz_test::RoadLevelAtTick(log, swapped), swap + 0.5 * frame);
    const levelview::V3 x{1, 0, 0}, z{0, 0, 1};
    for (int tick : {before, during, after, swapped})
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        ASSERT_EQ(png.width, 320);
        const double level = zeruz_test::RoadLevelAtTick(log, tick);
        const levelview::Camera camera = levelview::CameraAt(level, 0.0);
        const RidersBox magenta = FindPixels(png, png.height, IsBoxMagenta);
        if (tick == swapped)
        {
            const double s = 20.0 * levelview::SlotDistance(level);
            const levelview::V3 along = levelview::TrackForward(s);
            const CubeView torso = ProjectBox(camera, levelview::TrackCentre(s) + levelview::kUp * 1.65 - along * 0.1, levelview::V3{0.7, 0.9, 0.45},
                                              levelview::TrackRight(along), levelview::kUp, along, png.width, png.height);
            EXPECT_NEAR(double(magenta.count), torso.area, 0.6 * torso.perimeter) << "the torso in the model's other material";
            EXPECT_NEAR(magenta.x + 0.5, torso.x, 0.6);
            EXPECT_NEAR(magenta.y + 0.5, torso.y, 0.6);
            continue;
        }
        EXPECT_EQ(magenta.count, 0) << tick << " the model's own material before its frame";
        // The tinted part's pixels in the ramp's colour for the frame drawn
        // (a frame's step is 8.5 levels of red).
        const double red = std::min(std::max(2.0 * (level - rampStart), 0.0), 1.0);
        const CubeView part = ProjectCube(camera, levelview::V3{0.0, 1.5, 15.0}, 1.2, x, z, png.width, png.height);
        const RidersBox tinted = PixelsNear(png, part.x, part.y, png.width, [red](const uint8_t* p, double keeps) {
            return p[1] <= 2 && std::fabs(p[0] - 255.0 * red * keeps) <= 3.0 && std::fabs(p[2] - 128.0 * keeps) <= 3.0;
        });
        EXPECT_NEAR(double(tinted.count), part.area, 0.6 * part.perimeter) << tick << " red " << red;
        EXPECT_NEAR(tinted.x + 0.5, part.x, 0.6) << tick;
        EXPECT_NEAR(tinted.y + 0.5, part.y, 0.6) << tick;
        // The box sharing the authored material: white where it stands (the
        // popups' white text is farther off).
        const CubeView plain = ProjectCube(camera, levelview::V3{10.5, 1.93, 10.0}, 0.8, x, z, png.width, png.height);
        const RidersBox white = PixelsNear(png, plain.x, plain.y, 2.0 * std::sqrt(plain.area), [](const uint8_t* p, double keeps) {
            return std::fabs(p[0] - 255.0 * keeps) <= 3.0 && std::fabs(p[1] - 255.0 * keeps) <= 3.0 && std::fabs(p[2] - 255.0 * keeps) <= 3.0;
        });
        EXPECT_NEAR(double(white.count), plain.area, 0.6 * plain.perimeter) << tick << " the untinted box";
        EXPECT_NEAR(white.x + 0.5, plain.x, 0.6) << tick;
        EXPECT_NEAR(white.y + 0.5, plain.y, 0.6) << tick;
    }
}

// The mount boards road (DemoMountBoards: the plain road with the pair
// board controller under the level's root and the level's partner,
// character 13, on its slot curve 0.08 of the track ahead of slot 0's,
// descriptions/mount-boards-*.txt) played through the flow on the
// smallest screen.  After the players' update each board takes the pose
// of its body, on the track's centre line at its rider's distance, turned
// along the track there: the player's board carries a green box of 0.6 one
// unit up and 1.5 to the right, the partner's a blue one one unit up and 3
// to the left, so each box fills the outline its body's pose gives it.
// The default player's body rides a wheel's radius (0.42) above the track,
// upright.  The partner, a plain character, has its body on the track,
// leaning into the track's right-hand bend by the lean's full 48 x 0.4 =
// 19.2 degrees (its look-ahead lies more than the lean's full-scale 0.1
// off its side plane all along this stretch).
TEST(SmallActorsPlayer, ThePairsBoardsRideThePlayersAndThePartnersBodies)
{
    zeruz_test::TempDir dir;
    const std::vector<int> ticks = {198, 288, 348};
    int status = 0;
    const std::string log = RunActorRoadSmall(dir, "DemoMountBoards", ticks, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    for (int tick : ticks)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        ASSERT_EQ(png.width, 320);
        const double level = zeruz_test::RoadLevelAtTick(log, tick);
        ASSERT_GT(level, 2.0) << "on the rider's camera";
        const levelview::Camera camera = levelview::CameraAt(level, 0.0);
        // A body at distance S, HEIGHT above the track, leaning BANK
        // degrees to its right; its board's box SIDE along its right.
        const auto boxOn = [&](double s, double height, double bank, double side) {
            const levelview::V3 along = levelview::TrackForward(s), flat = levelview::TrackRight(along);
            const double c = std::cos(bank * M_PI / 180.0), n = std::sin(bank * M_PI / 180.0);
            const levelview::V3 up = levelview::kUp * c + flat * n, right = flat * c - levelview::kUp * n;
            const levelview::V3 centre = levelview::TrackCentre(s) + levelview::kUp * height + up + right * side;
            return ProjectBox(camera, centre, levelview::V3{0.6, 0.6, 0.6}, right, up, along, png.width, png.height);
        };
        const double s = 20.0 * levelview::SlotDistance(level);
        for (const auto& [found, want, what] :
             {std::tuple{FindPixels(png, png.height, IsBoxGreen), boxOn(s, 0.42, 0.0, 1.5), "the player's board"},
              std::tuple{FindPixels(png, png.height, IsBoxBlue), boxOn(s + 20.0 * 0.08, 0.0, 19.2, -3.0), "the partner's board"}})
        {
            EXPECT_NEAR(double(found.count), want.area, 0.6 * want.perimeter) << tick << " " << what;
            EXPECT_NEAR(found.x + 0.5, want.x, 0.6) << tick << " " << what;
            EXPECT_NEAR(found.y + 0.5, want.y, 0.6) << tick << " " << what;
        }
    }
}

// The boss carry road (DemoBossCarry: the plain road with the boss
// encounter's actor under the level's root and the level's four
// opponents, characters 7 to 10, on their slot curves 0.3 of the track
// ahead of slot 0's, descriptions/boss-carry-*.txt) played through the
// flow on the smallest screen.  In the carry window (frames 300 to 330,
// 5 s to 5.5 s, after the level's camera shake from 4.4 s) the actor puts each opponent's root on its boss anchor at
// (-5, -3, -1 and 1, 0.42, 24), facing +z, every frame.  The opponents are
// plain characters, whose bodies keep the lean of their last ride along
// the track's right-hand bend, the lean's full 19.2 degrees, so each head
// (0.5 a side, 1.93 up the body) stands at the anchor plus 1.93 along the
// leaning up.  Before the window (3.7 s) the opponents ride far ahead and
// no skin shows at those heads, inside it (5.2 s) each head shows there,
// after it (5.8 s) they ride on and are gone from there.  Fade B's unlit
// red box of 1.2 at (0, 4, 30), high over the track, shows in the window
// (before it the rider's head hides it) and is hidden after it.
TEST(SmallActorsPlayer, TheBossCarriesTheFourOpponentsOnItsAnchorsInItsWindowAndFadeBEndsWithIt)
{
    zeruz_test::TempDir dir;
    const int before = 268, during = 360, after = 396;
    int status = 0;
    const std::string log = RunActorRoadSmall(dir, "DemoBossCarry", {before, during, after}, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    const double start = 300.0 / 60.0, end = 330.0 / 60.0, frame = 1.0 / 60.0;
    ASSERT_GT(zeruz_test::RoadLevelAtTick(log, before), 2.0);
    ASSERT_LT(zeruz_test::RoadLevelAtTick(log, before), start - 0.5 * frame);
    ASSERT_GT(zeruz_test::RoadLevelAtTick(log, during), start + 0.5 * frame);
    ASSERT_LT(zeruz_test::RoadLevelAtTick(log, during), end - 0.5 * frame);
    ASSERT_GT(zeruz_test::RoadLevelAtTick(log, after), end + 0.5 * frame);
    const double lean = 19.2 * M_PI / 180.0;
    const levelview::V3 z{0, 0, 1}, up{std::sin(lean), std::cos(lean), 0.0}, right{std::cos(lean), -std::sin(lean), 0.0};
    for (int tick : {before, during, after})
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        ASSERT_EQ(png.width, 320);
        const double level = zeruz_test::RoadLevelAtTick(log, tick);
        const levelview::Camera camera = levelview::CameraAt(level, 0.0);
        for (int k = 0; k < 4; ++k)
        {
            const levelview::V3 anchor{-5.0 + 2.0 * k, 0.42, 24.0};
            const CubeView head = ProjectBox(camera, anchor + up * 1.93, levelview::V3{0.5, 0.5, 0.5}, right, up, z, png.width, png.height);
            const RidersBox skin = PixelsNear(png, head.x, head.y, 1.5 * std::sqrt(head.area), IsSkin);
            if (tick != during)
            {
                EXPECT_EQ(skin.count, 0) << tick << " opponent " << k << " away from its anchor";
                continue;
            }
            EXPECT_NEAR(double(skin.count), head.area, 0.6 * head.perimeter) << "opponent " << k << "'s head on its anchor";
            EXPECT_NEAR(skin.x + 0.5, head.x, 0.6) << k;
            EXPECT_NEAR(skin.y + 0.5, head.y, 0.6) << k;
        }
        if (tick == before)
            continue;
        const CubeView fade = ProjectCube(camera, levelview::V3{0.0, 4.0, 30.0}, 1.2, levelview::V3{1, 0, 0}, z, png.width, png.height);
        const RidersBox red = PixelsNear(png, fade.x, fade.y, png.width, [](const uint8_t* p, double keeps) {
            return p[1] <= 2 && p[2] <= 2 && std::fabs(p[0] - 255.0 * keeps) <= 3.0;
        });
        if (tick == after)
        {
            EXPECT_EQ(red.count, 0) << "fade B hidden from the window's end";
            continue;
        }
        EXPECT_NEAR(double(red.count), fade.area, 0.6 * fade.perimeter) << "fade B in the window";
        EXPECT_NEAR(red.x + 0.5, fade.x, 0.6);
        EXPECT_NEAR(red.y + 0.5, fade.y, 0.6);
    }
}

// The boss mounted road (DemoBossMountedRoad: the plain road with the
// mounted encounter's actor as the level's main actor, its boss, two mounts
// and the level's logger under the level's root,
// descriptions/boss-mounted-road-*.txt) played through the flow on the
// smallest screen, nothing pressed.  At every restart (the level's start,
// and the flow's restart from the 5 s checkpoint once the logger's required
// action at 8 s fails) the session's default player stands in for the
// rider as player 0 in ride mode 3, and the boss's Animator plays its
// "Start" state from its start, whose state actions cue the encounter
// through the runner: 54 frames in the feet let go (the stand-in's IK
// weighs 0), 90 frames in they are held again (it weighs 1), the weight
// applied each frame once the tracks are updated.  The road's rider has a
// left leg the IK holds, whose foot's effector its riding state weighs
// fully, and whose leg its riding clip hangs 20 degrees forward: held, the
// foot stands on mount A's left target; let go, it hangs as the clip poses
// it.  From frame 345 (5.75 s)
// the stand-in rides in mode 6 on mount B, which rests at (-8.5, 3, 40)
// until then and rides on the body from then on; the boss's renderers go
// off from frame 360 (6 s), and a restart before that frame shows them
// again.  The pictures: mount A's blue box of 0.6 rides 1.5 right of and
// one unit above the body (a wheel's radius, 0.42, over the track, upright
// and turned along it) in every frame; mount B's green box of 0.8, 1.5 to
// its left and one unit up, stands at (-10, 4, 40) before 5.75 s and beside
// the body after it; the boss's magenta box of 2 at (10, 5, 48) shows
// before 6 s and not after, straight (5.65 s and 6.3 s) and after the
// restart (5.7 s, and 6.3 s with the feet let go at 5.9 s), all before the
// level's speed pad moves the camera.
TEST(SmallActorsPlayer, TheMountedEncountersStandInRidesMountAThenMountBWithItsFeetLetGoOnTheBossCuesAndARestartMountsItAgain)
{
    zeruz_test::TempDir dir;
    const int held = 386, switched = 425, heldAgain = 670, switchedAgain = 705, last = 735;
    int status = 0;
    const std::string log = RunActorRoadSmall(dir, "DemoBossMountedRoad", {held, switched, heldAgain, switchedAgain, last}, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const double frame = 1.0 / 60.0, switchAt = 345.0 / 60.0, hideAt = 360.0 / 60.0;
    // The stand-in's ride by frame; the restart's frame.
    struct Ride
    {
        double level = 0.0, ik = 0.0;
        int rides = 0, mode = 0;
    };
    std::map<int, Ride> rides;
    for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] stand-in frame "))
    {
        int at = 0;
        Ride r;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d level=%lf rides=%d mode=%d ik=%lf", &at, &r.level, &r.rides, &r.mode, &r.ik), 5) << line;
        rides[at] = r;
    }
    int restart = -1;
    for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] flow state 3 frame "))
        if (restart < 0)
            ASSERT_EQ(std::sscanf(line.c_str(), "%d", &restart), 1) << line;
    ASSERT_GT(restart, 0) << "the failed required action restarts the level\n" << log;
    ASSERT_EQ(rides.count(restart), 1u);
    EXPECT_NEAR(rides[restart].level, 5.0, 1e-4) << "from the 5 s checkpoint";
    ASSERT_GT(rides.rbegin()->first, restart + 100) << "the replay runs past its second cue";
    // The straight run from its first frame, and the replay from the
    // restart: each rides mount A in mode 3 until the switch frame, then in
    // mode 6, and its IK weighs 0 only between the two cues counted from
    // its start.
    for (const auto& [from, to] : {std::pair{rides.begin()->first, restart - 1}, std::pair{restart, rides.rbegin()->first}})
    {
        SCOPED_TRACE("the run from frame " + std::to_string(from));
        int letGo = -1, heldOn = -1, sixFrom = -1;
        for (int f = from; f <= to; ++f)
        {
            if (rides.count(f) == 0)
                continue;
            const Ride& r = rides[f];
            if (r.level > 8.0)
                break;
            EXPECT_EQ(r.rides, 1) << "frame " << f << ": the stand-in rides as player 0";
            if (r.mode == 6 && sixFrom < 0)
                sixFrom = f;
            EXPECT_EQ(r.mode, sixFrom < 0 ? 3 : 6) << "frame " << f;
            if (f == from)
                continue;
            if (r.ik == 0.0 && rides[f - 1].ik == 1.0 && letGo < 0)
                letGo = f;
            if (r.ik == 1.0 && rides[f - 1].ik == 0.0 && letGo >= 0 && heldOn < 0)
                heldOn = f;
            EXPECT_TRUE(r.ik == 0.0 || r.ik == 1.0) << "frame " << f << " weighs " << r.ik;
        }
        // Mode 6 from the first frame whose level time (single precision,
        // as logged) reaches the switch frame's.
        ASSERT_GT(sixFrom, from);
        const float switchTime = 345.0f * 0.016666668f;
        EXPECT_GE(float(rides[sixFrom].level), switchTime) << "mode 6 from the switch frame";
        EXPECT_LT(float(rides[sixFrom - 1].level), switchTime);
        ASSERT_GT(letGo, from) << "the feet let go";
        ASSERT_GT(heldOn, letGo) << "and held again";
        // The cues come on the boss state's own clock, a frame's step each
        // frame from about the restart's frame on: the frame its time first
        // reaches 54 and 90 frames, or the next when the state's
        // normalised time times its length rounds just below.
        EXPECT_GE(letGo - from, 54);
        EXPECT_LE(letGo - from, 56);
        EXPECT_GE(heldOn - from, 90);
        EXPECT_LE(heldOn - from, 93);
        for (int f = letGo; f < heldOn; ++f)
        {
            if (rides.count(f) != 0)
            {
                EXPECT_EQ(rides[f].ik, 0.0) << "frame " << f << " between the cues";
            }
        }
    }

    const levelview::V3 x{1, 0, 0}, z{0, 0, 1};
    for (int tick : {held, switched, heldAgain, switchedAgain})
    {
        SCOPED_TRACE("tick " + std::to_string(tick));
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read);
        ASSERT_EQ(png.width, 320);
        // Tick k presents frame k + 2.
        ASSERT_EQ(rides.count(tick + 2), 1u);
        const double level = rides[tick + 2].level;
        const bool onB = tick == switched || tick == switchedAgain;
        if (onB)
            ASSERT_GT(level, hideAt + 0.5 * frame);
        else
            ASSERT_LT(level, switchAt - 0.5 * frame);
        ASSERT_GT(level, tick > restart ? 5.5 : 5.0) << "past the level's camera shake and the restart's fade";
        ASSERT_LT(level, 6.4) << "before the speed pad";
        const levelview::Camera camera = levelview::CameraAt(level, 0.0);
        const double s = 20.0 * levelview::SlotDistance(level);
        const levelview::V3 along = levelview::TrackForward(s), right = levelview::TrackRight(along);
        const levelview::V3 body = levelview::TrackCentre(s) + levelview::kUp * 0.42;
        const CubeView a = ProjectCube(camera, body + right * 1.5 + levelview::kUp * 1.0, 0.6, right, along, png.width, png.height);
        const CubeView b = onB ? ProjectCube(camera, body - right * 1.5 + levelview::kUp * 1.0, 0.8, right, along, png.width, png.height)
                               : ProjectCube(camera, levelview::V3{-10.0, 4.0, 40.0}, 0.8, x, z, png.width, png.height);
        for (const auto& [found, want, what] : {std::tuple{FindPixels(png, png.height, IsBoxBlue), a, "mount A on the body"},
                                               std::tuple{FindPixels(png, png.height, IsBoxGreen), b, onB ? "mount B on the body" : "mount B at rest"}})
        {
            EXPECT_NEAR(double(found.count), want.area, 0.6 * want.perimeter) << what;
            EXPECT_NEAR(found.x + 0.5, want.x, 0.6) << what;
            EXPECT_NEAR(found.y + 0.5, want.y, 0.6) << what;
        }
        const CubeView boss = ProjectCube(camera, levelview::V3{10.0, 5.0, 48.0}, 2.0, x, z, png.width, png.height);
        // The stand-in's left foot, its white box of 0.3.  Held, it stands on
        // mount A's left target, 0.9 left of, 0.2 above and 0.3 ahead of the
        // body, turned as the body: the kit solves again after the frame's
        // animation, from the leg the riding clip wrote, with the mount
        // already on the body.  Let go, it hangs where that clip puts it:
        // the leg, a unit long from the hip 0.6 left of and 0.9 above the
        // body, turned 20 degrees forward about the body's right.  The
        // replay's first picture has a track marker over the foot.
        if (tick == held || tick == switched || tick == switchedAgain)
        {
            const bool hangs = tick == switchedAgain;
            EXPECT_EQ(rides[tick + 2].ik, hangs ? 0.0 : 1.0) << (hangs ? "let go between the replay's cues" : "held");
            const double c = std::cos(20.0 * M_PI / 180.0), n = std::sin(20.0 * M_PI / 180.0);
            const levelview::V3 hip = body + levelview::kUp * 0.9 - right * 0.6;
            const CubeView want = hangs ? ProjectBox(camera, hip - levelview::kUp * c + along * n, levelview::V3{0.3, 0.3, 0.3}, right,
                                                     levelview::kUp * c - along * n, levelview::kUp * n + along * c, png.width, png.height)
                                        : ProjectCube(camera, body + levelview::kUp * 0.2 - right * 0.9 + along * 0.3, 0.3, right, along, png.width, png.height);
            const RidersBox white = PixelsNear(png, want.x, want.y, 3.0 * std::sqrt(want.area), [](const uint8_t* p, double keeps) {
                return std::fabs(p[0] - 255.0 * keeps) <= 3.0 && std::fabs(p[1] - 255.0 * keeps) <= 3.0 && std::fabs(p[2] - 255.0 * keeps) <= 3.0;
            });
            const char* what = hangs ? "the let-go foot hangs" : "the foot on its target";
            EXPECT_NEAR(double(white.count), want.area, 0.6 * want.perimeter) << what;
            EXPECT_NEAR(white.x + 0.5, want.x, 0.6) << what;
            EXPECT_NEAR(white.y + 0.5, want.y, 0.6) << what;
        }
        const RidersBox magenta = FindPixels(png, png.height, IsBoxMagenta);
        if (onB)
        {
            EXPECT_EQ(magenta.count, 0) << "the boss's renderers off from its frame";
            continue;
        }
        EXPECT_NEAR(double(magenta.count), boss.area, 0.6 * boss.perimeter) << "the boss shown";
        EXPECT_NEAR(magenta.x + 0.5, boss.x, 0.6);
        EXPECT_NEAR(magenta.y + 0.5, boss.y, 0.6);
    }
}

// The boss encounter's targets shot through the flow (DemoBossTargetsRoad:
// the guns level's ring from 4 s to 9.5 s, a pad's X held from 3.9 s on,
// the encounter's actor as the level's main actor, its targets over the
// runner's anchor; descriptions/boss-targets-road.txt).  Every shot flying
// in the red obstacle's window (frames 312 to 340) hits its zone, and each
// hit speeds the runner's push of it toward 2 a frame per hit taken, up to
// the push's reach of 12.8 along its forward (+z): from (-6, 0.75, 28) to
// z = 40.8.  The wolf's zone opens at frame 342 and a shot flying in its
// window kills it (its damage above the wolf's 30 points; the kill's time
// is its score line's frame): it is hidden, and the
// game view fades toward the tint's blue from all of it at the kill to none
// a second later: the view, the overlay's shade included, mixed toward the
// blue by the fade f, so the yellow obstacle (whose zone never opens, so it
// stays) shows red and green (1 - f) of its own and blue f, the pushed red
// one red (1 - f) and blue f.  The score pays 100 a hit on the obstacle and
// 20 for the kill.  Before the window (4.9 s) the three boxes stand at
// their places; in the fade (6.33 and 6.6 s, past the kill's half second of
// camera shake) and after it (6.9 s, before the speed pad's hit moves the
// camera) the red one is pushed and the wolf gone.
// The level's required action (8.5 s), left unpressed, fails the run, and
// the flow restarts it from the checkpoint it passed at 5 s: the seek
// resets the targets, so in the fifth of a second before the red zone
// opens again the wolf stands and the red obstacle is back at its place; the
// score goes back to the checkpoint's and the shots still flying from the
// held X push the obstacle to its reach again and kill the wolf again, so
// at 6.9 s of the replay the targets stand as they did at 6.9 s straight.
// The boss road's mix is captured: its targets' loops, the obstacle's hit
// sounds and the kill's are heard on their sides of the camera.  On the boss
// road the kill throws three pickups along the rider's way that drift with
// its debris to rest, seen at their places after the fade; on the pack road
// the wolf is the pack's leader, whose kill brings out its bananas instead,
// still growing as they appear.
// The same road with the wolf pack's actor in the encounter's place
// (DemoWolfPackRoad), run beside it up to 6.9 s: the pack owns the wolf
// only, so the kill hides it and fades the view alike and scores its 20,
// while the hits on the red obstacle are nothing to the pack, which leaves
// it at its place (by 6.9 s the rider has passed it).
TEST(SmallActorsPlayer, TheRidersShotsPushTheBossObstacleAndKillTheWolfWhoseKillFadesTheViewAgainAfterACheckpointRestartAndThePackLeavesTheObstacle)
{
    const int before = 342, fadeA = 428, fadeB = 444, after = 462, restarted = 636, replayed = 742;
    struct Road
    {
        const char* bundle;
        bool boss;
        std::vector<int> ticks;
        zeruz_test::TempDir dir;
        int status = 0;
        std::string log;
    };
    Road roads[2] = {{"DemoBossTargetsRoad", true, {before, fadeA, fadeB, after, restarted, replayed}, {}, 0, ""},
                     {"DemoWolfPackRoad", false, {before, fadeA, fadeB, after}, {}, 0, ""}};
    std::vector<std::future<void>> runs;
    for (Road& road : roads)
        runs.push_back(std::async(std::launch::async, [&road] {
            const std::string pad = road.dir.Write("pad.events",
                                                   "0.2 controller-connect 0 extended wired no-motion Demo Pad\n0.5 touch-began 1 160 90\n"
                                                   "0.55 touch-ended 1 160 90\n4.7033 controller-button 0 x 1\n");
            const std::string mix = road.boss ? " --audio-wav " + zeruz_test::Quote(road.dir.File("mix.wav")) : "";
            road.log = levelview::RunWithShots(road.dir, road.bundle, road.ticks.back(), road.ticks, &road.status,
                                               " --trace-time --events " + zeruz_test::Quote(pad) + zeruz_test::SmallDeviceOption(road.dir) + mix);
        }));
    for (std::future<void>& run : runs)
        run.get();
    const double frame = 1.0 / 60.0, wolfOpens = 342.0 / 60.0;
    const levelview::V3 x{1, 0, 0}, z{0, 0, 1};
    const levelview::V3 rest{-6.0, 0.75, 28.0}, pushed{-6.0, 0.75, 40.8}, yellow{9.0, 0.75, 36.0}, wolf{5.0, 1.5, 32.0};
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.bundle);
        const std::string& log = road.log;
        ASSERT_TRUE(WIFEXITED(road.status) && WEXITSTATUS(road.status) == 0) << log;
        EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
        ASSERT_LT(zeruz_test::RoadLevelAtTick(log, before), 312.0 / 60.0 - 0.5 * frame);
        // The score lines (score, frame) and the restart's frame and level
        // time (the flow's state 3).
        std::vector<std::pair<int, int>> scores;
        int restartFrame = -1;
        double restartLevel = -1.0;
        for (const std::string& line : zeruz_test::ScriptLines(log, "[LevelScore] score="))
        {
            int score = 0, at = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "%d at frame %d", &score, &at), 2) << line;
            scores.emplace_back(score, at);
        }
        for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] flow state 3 frame "))
            if (restartFrame < 0)
                ASSERT_EQ(std::sscanf(line.c_str(), "%d music=%*f level=%lf", &restartFrame, &restartLevel), 2) << line;
        // Hits on the obstacle 100 each (none for the pack), one line each,
        // then the kill's 20; after the restart the same from the score the
        // checkpoint kept.
        const auto paid = [&](size_t from, int base, const char* what) {
            size_t k = from;
            while (k < scores.size() && scores[k].first % 100 != 20)
                ++k;
            if (k == scores.size())
            {
                ADD_FAILURE() << what << ": no kill's 20\n" << log;
                return k;
            }
            const int hits = (scores[k].first - 20 - base) / 100;
            if (road.boss)
                EXPECT_GE(hits, 2) << what << ": every shot in the window hits the obstacle";
            else
                EXPECT_EQ(hits, 0) << what << ": the obstacle's hits are nothing to the pack";
            for (int h = 0; h <= hits && from + size_t(h) < scores.size(); ++h)
                EXPECT_EQ(scores[from + size_t(h)].first, base + 100 * h) << what << ": 100 a hit";
            return k;
        };
        const size_t straightKill = paid(0, 0, "straight");
        ASSERT_LT(straightKill, scores.size());
        // The kill's level time: the frame before its score line's (the
        // score is logged a frame after it counts).
        const double kill = zeruz_test::RoadLevelAtTick(log, scores[straightKill].second - 2) - frame;
        EXPECT_GT(kill, wolfOpens - 0.5 * frame) << "killed in the wolf's window";
        EXPECT_LT(kill, 362.0 / 60.0 + 0.5 * frame);
        // The fade's shots come after the kill's half second of camera shake.
        ASSERT_GT(zeruz_test::RoadLevelAtTick(log, fadeA), kill + 0.5 + 0.5 * frame);
        ASSERT_LT(zeruz_test::RoadLevelAtTick(log, fadeB), kill + 1.0);
        ASSERT_GT(zeruz_test::RoadLevelAtTick(log, after), kill + 1.0 + 0.5 * frame);
        // The kill throws three pickups from the pool in its frame (the
        // frame before its score line's): placed 8 apart along the
        // player's forward from the wolf, 0.6 above it (the player's up),
        // and launched with the debris velocity, the player's forward at
        // its speed, for half a second (the pack's quarter second): each
        // frame of 1/60 moves them v dt (1 - T / (k dt)) once their age T
        // has grown by dt, the kill's frame included, so the frame n - 1
        // after the kill's has moved them v dt (n - n (n + 1) / 2k), and
        // from the k-th on they rest.
        {
            std::map<int, std::pair<levelview::V3, double>> way;
            std::map<int, std::vector<levelview::V3>> thrown;
            for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] player way frame "))
            {
                int at = 0;
                levelview::V3 f, u;
                double speed = 0.0;
                ASSERT_EQ(std::sscanf(line.c_str(), "%d forward=%lf,%lf,%lf up=%lf,%lf,%lf speed=%lf", &at, &f.x, &f.y, &f.z, &u.x, &u.y, &u.z, &speed), 8)
                    << line;
                way[at] = {f, speed};
            }
            for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] thrown pickup frame "))
            {
                int at = 0, index = 0;
                levelview::V3 p;
                ASSERT_EQ(std::sscanf(line.c_str(), "%d index=%d position=%lf,%lf,%lf", &at, &index, &p.x, &p.y, &p.z), 5) << line;
                thrown[at].push_back(p);
            }
            // The drawn camera and the shot after the fade.
            const int shown = after + 2;
            levelview::Camera camera;
            ASSERT_TRUE(levelview::DrawnCamera(log, shown, &camera)) << log;
            const zeruz_test::Png png = zeruz_test::ReadPng(road.dir.File(std::to_string(after) + ".png"));
            ASSERT_TRUE(png.read);
            if (!road.boss)
            {
                // The pack's leader's kill throws none: it brings the
                // bananas, hidden below the road until its frame, out 40
                // ahead of the wolf along the player's forward and 1.2 up
                // (the player's up), launched with the debris for a quarter
                // second.  The kind's pose record shows them half a unit up;
                // its appear, two seconds from the bananas' start (frame 306
                // less the quarter second of lead-in: 4.85 s), grows them
                // from their size to twice it at level time T, 1 + (T -
                // 4.85) / 2, and from 6.85 s its idle entry holds them at
                // twice their size.
                EXPECT_TRUE(thrown.empty());
                std::map<int, std::array<double, 9>> bananas;
                for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] placed pickup frame "))
                {
                    int at = 0, index = 0, shownNow = 0;
                    std::array<double, 9> b{};
                    ASSERT_EQ(std::sscanf(line.c_str(), "%d index=%d shown=%d position=%lf,%lf,%lf instance=%lf,%lf,%lf scale=%lf time=%lf", &at, &index,
                                          &shownNow, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[8]),
                              11)
                        << line;
                    b[7] = shownNow;
                    bananas[at] = b;
                }
                const double bananasStart = 306.0 / 60.0 - 0.25;
                const int killFrame = scores[straightKill].second - 1;
                ASSERT_EQ(way.count(killFrame), 1u);
                const levelview::V3 ahead = way[killFrame].first, v = ahead * way[killFrame].second;
                int hidden = 0, followed = 0, growing = 0, held = 0;
                for (const auto& [at, b] : bananas)
                {
                    SCOPED_TRACE("bananas at frame " + std::to_string(at));
                    if (at < killFrame)
                    {
                        EXPECT_EQ(b[7], 0.0) << "hidden before the kill";
                        ++hidden;
                        continue;
                    }
                    EXPECT_EQ(b[7], 1.0) << "shown from the kill";
                    const int n = std::min(at - killFrame + 1, 15);
                    const double drift = double(n) - double(n * (n + 1)) / 30.0;
                    const levelview::V3 want = wolf + ahead * 40.0 + levelview::V3{0.0, 1.2, 0.0} + v * (drift / 60.0);
                    const levelview::V3 d = levelview::V3{b[0], b[1], b[2]} - want;
                    EXPECT_LT(std::sqrt(levelview::Dot(d, d)), 0.003);
                    if (at > killFrame)
                    {
                        const levelview::V3 lift = levelview::V3{b[3], b[4], b[5]} - levelview::V3{b[0], b[1], b[2]};
                        EXPECT_NEAR(lift.y, 0.5, 1e-4) << "half a unit up";
                        EXPECT_NEAR(std::hypot(lift.x, lift.z), 0.0, 1e-4);
                        const double since = b[8] - bananasStart;
                        if (since < 2.0)
                        {
                            EXPECT_NEAR(b[6], 1.0 + since / 2.0, 1e-4) << "growing at level time " << b[8];
                            ++growing;
                        }
                        else
                        {
                            EXPECT_NEAR(b[6], 2.0, 1e-4) << "twice its size";
                            ++held;
                        }
                    }
                    ++followed;
                }
                EXPECT_GT(hidden, 300);
                EXPECT_GT(followed, 40);
                EXPECT_GT(growing, 10) << "the appear runs at the kill";
                EXPECT_GT(held, 2) << "and ends before the last picture";
                // On screen after the fade: the unlit lime gem, a cube 0.8
                // across at twice its size, centred on its posed place.
                ASSERT_EQ(bananas.count(shown), 1u);
                const levelview::V3 gem{bananas[shown][3], bananas[shown][4], bananas[shown][5]};
                double cx = 0, cy = 0;
                ASSERT_TRUE(levelview::Project(camera, gem, png.width, png.height, &cx, &cy));
                const double unit = 1.0 / levelview::Dot(gem - camera.position, camera.forward) / std::tan(30.0 * M_PI / 180.0) * 0.5 * png.height;
                const RidersBox lime = PixelsNear(png, cx, cy, 1.6 * unit, [](const uint8_t* p, double keeps) {
                    return std::fabs(p[0] - 153.0 * keeps) <= 4.0 && std::fabs(p[1] - 229.5 * keeps) <= 4.0 && std::fabs(p[2] - 25.5 * keeps) <= 4.0;
                });
                const double face = 1.6 * unit * 1.6 * unit;
                EXPECT_GT(double(lime.count), 0.6 * face) << "its face, and some of its top";
                EXPECT_LT(double(lime.count), 1.6 * face);
                EXPECT_NEAR(lime.x + 0.5, cx, 1.5);
                EXPECT_NEAR(lime.y + 0.5, cy, 1.5);
            }
            else
            {
                ASSERT_FALSE(thrown.empty()) << "the kill throws pickups";
                const int killFrame = thrown.begin()->first;
                EXPECT_EQ(killFrame, scores[straightKill].second - 1) << "thrown in the kill's frame";
                ASSERT_EQ(way.count(killFrame), 1u);
                const levelview::V3 ahead = way[killFrame].first, v = ahead * way[killFrame].second;
                const int k = 30;
                int checked = 0;
                for (int at = killFrame; at < killFrame + k + 10 && (restartFrame < 0 || at < restartFrame); ++at)
                {
                    SCOPED_TRACE("frame " + std::to_string(at));
                    ASSERT_EQ(thrown.count(at), 1u) << "the pickups stay";
                    ASSERT_EQ(thrown[at].size(), 3u);
                    const int n = std::min(at - killFrame + 1, k);
                    const double drift = double(n) - double(n * (n + 1)) / (2.0 * k);
                    for (int i = 0; i < 3; ++i)
                    {
                        const levelview::V3 want = wolf + levelview::V3{0.0, 0.6, 0.0} + ahead * (8.0 * i) + v * (drift / 60.0);
                        const levelview::V3 d = thrown[at][size_t(i)] - want;
                        EXPECT_LT(std::sqrt(levelview::Dot(d, d)), 0.003) << "pickup " << i;
                    }
                    ++checked;
                }
                EXPECT_EQ(checked, k + 10) << "followed to rest, before the restart";
                // On screen after the fade (the pickups are unlit gold slabs
                // 1.2 across, spinning about their up and bobbing up to 0.2):
                // the nearest pickup's gold centred on its place through the
                // drawn camera, across, and between its place and 0.2 above it;
                // the next, partly behind the rider, showing gold about its place.
                ASSERT_EQ(thrown.count(shown), 1u);
                for (int i = 0; i < 2; ++i)
                {
                    SCOPED_TRACE("pickup " + std::to_string(i) + " on screen");
                    const levelview::V3 at = thrown[shown][size_t(i)];
                    double cx = 0, cy = 0, topX = 0, topY = 0;
                    ASSERT_TRUE(levelview::Project(camera, at, png.width, png.height, &cx, &cy));
                    ASSERT_TRUE(levelview::Project(camera, at + levelview::V3{0.0, 0.2, 0.0}, png.width, png.height, &topX, &topY));
                    const double unit = 1.0 / levelview::Dot(at - camera.position, camera.forward) / std::tan(30.0 * M_PI / 180.0) * 0.5 * png.height;
                    const RidersBox gold = PixelsNear(png, cx, cy, 1.2 * unit, [](const uint8_t* p, double keeps) {
                        return std::fabs(p[0] - 255.0 * keeps) <= 4.0 && std::fabs(p[1] - 153.0 * keeps) <= 4.0 && std::fabs(p[2] - 25.5 * keeps) <= 4.0;
                    });
                    if (i == 1)
                    {
                        EXPECT_GT(gold.count, 0) << "some of it past the rider";
                        continue;
                    }
                    EXPECT_GT(double(gold.count), 0.2 * 1.2 * 1.2 * unit * unit) << "a slab's face, turned as it spins";
                    EXPECT_LT(double(gold.count), 1.2 * 1.2 * 1.2 * unit * unit);
                    EXPECT_NEAR(gold.x + 0.5, cx, 1.0) << "centred across";
                    EXPECT_GT(gold.y + 0.5, topY - 1.0) << "no higher than its bob";
                    EXPECT_LT(gold.y + 0.5, cy + 1.0);
                }
            }
        }
        // The level time of a tick: up to the restart the traced time since
        // the level's start, from the restart on the restart's level time
        // and the traced time since its frame, less a frame (the runner's
        // clock, which the flow logs, runs a frame behind the trace's).
        const std::vector<double> traced = zeruz_test::TracedFrameTimes(log, road.ticks.back() + 3);
        const std::map<int, std::array<double, 4>> turns = CameraTurns(log);
        const auto levelAt = [&](int tick) {
            return tick < restarted || restartFrame < 0 ? zeruz_test::RoadLevelAtTick(log, tick)
                                                        : restartLevel + traced[size_t(tick + 2)] - traced[size_t(restartFrame)] - frame;
        };
        if (road.boss)
        {
            // The encounter's sounds in the mix, the boss sounds fixture's
            // tones played where their targets stand: the obstacles' loops
            // (300 Hz on the red one, left of the camera, 400 Hz on the
            // yellow one, right of it) throughout, and the wolf's kill and a
            // debris sound (800 and 1000 Hz, a quarter second) from the
            // kill, right of the camera's axis, which the guns' tones (600,
            // 900, 1800 and 2400 Hz) leave alone.  Medians of 10 ms windows,
            // which the song's clicks do not move.
            const double dsp = zeruz_test::LevelStartDsp(log), rate = 48000.0;
            ASSERT_GE(dsp, 0.0) << log;
            const std::vector<double> left = zeruz_test::WavLeftChannel(road.dir.File("mix.wav"), road.dir.File("left.dat"));
            const std::vector<double> right = zeruz_test::WavRightChannel(road.dir.File("mix.wav"), road.dir.File("right.dat"));
            ASSERT_EQ(left.size(), right.size());
            const auto median = [&](const std::vector<double>& samples, double from, double to, double hz) {
                std::vector<double> levels;
                for (double t = dsp + from; t + 0.01 <= dsp + to; t += 0.01)
                    if (size_t(t * rate) + 480 <= samples.size())
                        levels.push_back(zeruz_test::ToneAmplitude(samples, size_t(t * rate), 480, hz, rate));
                if (levels.empty())
                    return -1.0;
                std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
                return levels[levels.size() / 2];
            };
            // The loops' levels from the mix's maths, before the shots shake
            // the camera (3.9 s): each loop fully 3D on its obstacle, heard by
            // the listener on the game camera (as logged in the frame after
            // which the window's block is mixed): the clip's 0.1 times the
            // voices' rolloff, the sound table's keys of 1 at the listener and
            // 0 at 50 units with flat tangents (1 - 3u^2 + 2u^3 at u = d / 50),
            // panned at constant power by the loop's bearing a off the
            // listener's forward (left cos q, right sin q, q = (a / 90 + 1)
            // pi / 4).  Medians of the windows' heard-to-expected ratios over
            // 0.4 s; the rider's engine loops, click tracks whose harmonics
            // fall on both tones, spread each window's level by some percent.
            std::map<int, std::array<double, 7>> cameras;
            for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] drawn camera frame "))
            {
                int at = 0;
                std::array<double, 7> c{};
                if (std::sscanf(line.c_str(), "%d position=%lf,%lf,%lf rotation=%lf,%lf,%lf,%lf", &at, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6]) == 8)
                    cameras[at] = c;
            }
            std::vector<std::pair<int, double>> unscaled;
            {
                std::istringstream in(log);
                for (std::string line; std::getline(in, line);)
                    if (int at = 0; std::sscanf(line.c_str(), "frame=%d", &at) == 1)
                        if (const size_t u = line.find(" unscaledTime="); u != std::string::npos && cameras.count(at) != 0)
                            unscaled.push_back({at, std::atof(line.c_str() + u + 14)});
            }
            // The median ratio over the windows from FIRST to LAST (in 10 ms
            // steps from T) of a sound of level LEVEL and maximum distance
            // FAR at AT, moving at VELOCITY from T on.
            const auto heardOver = [&](double t, int firstWindow, int lastWindow, levelview::V3 at, levelview::V3 velocity, double level, double far,
                                       double hz, int channel) {
                std::vector<double> ratios;
                for (int k = firstWindow; k <= lastWindow; ++k)
                {
                    const double w = dsp + t + 0.01 * k;
                    const auto mixed = std::find_if(unscaled.begin(), unscaled.end(), [&](const std::pair<int, double>& f) { return f.second >= w + 0.005; });
                    if (mixed == unscaled.end())
                        return -1.0;
                    const std::array<double, 7>& c = cameras[mixed->first];
                    const auto turn = [&](levelview::V3 v) {
                        const levelview::V3 u{c[3], c[4], c[5]}, r = levelview::Cross(u, v) * 2.0;
                        return v + r * c[6] + levelview::Cross(u, r);
                    };
                    const levelview::V3 forward = turn({0, 0, 1}), up = turn({0, 1, 0});
                    const levelview::V3 d = at + velocity * std::max(0.01 * k + 0.005, 0.0) - levelview::V3{c[0], c[1], c[2]};
                    const double u = std::sqrt(levelview::Dot(d, d)) / far, rolloff = 1.0 - u * u * (3.0 - 2.0 * u);
                    const double a = std::atan2(levelview::Dot(d, levelview::Cross(up, forward)), levelview::Dot(d, forward));
                    const double q = (a / (M_PI / 2.0) + 1.0) * M_PI / 4.0, want = level * rolloff * (channel == 0 ? std::cos(q) : std::sin(q));
                    const size_t first = size_t(w * rate);
                    if (first + 480 > left.size())
                        return -1.0;
                    ratios.push_back(zeruz_test::ToneAmplitude(channel == 0 ? left : right, first, 480, hz, rate) / want);
                }
                std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
                return ratios[ratios.size() / 2];
            };
            for (const double t : {1.75, 2.75, 3.5})
                for (const auto& [at, hz] : {std::pair{rest, 300.0}, std::pair{yellow, 400.0}})
                    for (int channel = 0; channel < 2; ++channel)
                    {
                        EXPECT_NEAR(heardOver(t, -20, 20, at, {}, 0.1, 50.0, hz, channel), 1.0, 0.08)
                            << hz << " Hz at " << t << " s, " << (channel == 0 ? "left" : "right");
                    }
            const double loopFrom = 1.0, loopTo = kill - 0.1;
            EXPECT_GT(median(left, loopFrom, loopTo, 300.0), 0.01) << "the red obstacle's loop";
            EXPECT_GT(median(left, loopFrom, loopTo, 300.0), median(right, loopFrom, loopTo, 300.0)) << "on the left";
            EXPECT_GT(median(right, loopFrom, loopTo, 400.0), 0.01) << "the yellow obstacle's loop";
            EXPECT_GT(median(right, loopFrom, loopTo, 400.0), median(left, loopFrom, loopTo, 400.0)) << "on the right";
            // The obstacle's hit sound (600 Hz, the guns' empty sound's tone
            // too, which is silent before the hits) from its first hit.
            const auto firstHit = std::find_if(scores.begin(), scores.end(), [](const std::pair<int, int>& p) { return p.first > 0; });
            ASSERT_NE(firstHit, scores.end());
            const double hit = zeruz_test::RoadLevelAtTick(log, firstHit->second - 2) - frame;
            const double hitL = median(left, hit + 0.04, hit + 0.22, 600.0), hitR = median(right, hit + 0.04, hit + 0.22, 600.0);
            EXPECT_GT(hitL, 0.02) << "the obstacle's hits";
            EXPECT_GT(hitL, hitR) << "left of the camera";
            EXPECT_LT(median(left, hit - 0.2, hit - 0.02, 600.0), 0.3 * hitL) << "nothing before the first hit";
            // The kill's sound and a debris sound (800 and 1000 Hz at 0.1),
            // each fully 3D on the debris, which leaves the wolf at the
            // rider's speed along its forward (the track's at the kill),
            // under the encounter's wolf sound distance of 150, from their
            // first whole windows after the kill's mix block.
            {
                const double s0 = 20.0 * levelview::SlotDistance(kill), speed = 20.0 * (levelview::SlotDistance(kill + 0.01) - levelview::SlotDistance(kill)) / 0.01;
                const levelview::V3 velocity = levelview::TrackForward(s0) * speed;
                for (const double hz : {800.0, 1000.0})
                    for (int channel = 0; channel < 2; ++channel)
                    {
                        EXPECT_NEAR(heardOver(kill, 4, 13, wolf, velocity, 0.1, 150.0, hz, channel), 1.0, 0.08)
                            << hz << " Hz after the kill, " << (channel == 0 ? "left" : "right");
                    }
            }
            for (const double hz : {800.0, 1000.0})
            {
                SCOPED_TRACE(std::to_string(int(hz)) + " Hz");
                // (The obstacle's hits, 600 Hz and starting anywhere in a
                // window, spread a little into the others.)
                const double l = median(left, kill + 0.04, kill + 0.22, hz), r = median(right, kill + 0.04, kill + 0.22, hz);
                EXPECT_GT(l, 0.02) << "the kill's sounds";
                EXPECT_GT(r, l) << "right of the camera";
                EXPECT_LT(median(left, kill - 0.2, kill - 0.02, hz), 0.3 * l) << "nothing before the kill";
                EXPECT_LT(median(right, kill - 0.2, kill - 0.02, hz), 0.3 * r);
                EXPECT_LT(median(right, kill + 0.3, kill + 0.5, hz), 0.3 * r) << "a quarter second long";
            }
            ASSERT_GT(restartFrame, 0) << "the failed run restarts\n" << log;
            EXPECT_NEAR(restartLevel, 5.0, 1e-3) << "from the checkpoint it passed";
            // The first line from the restart on is the checkpoint's score.
            size_t k = straightKill;
            while (k < scores.size() && scores[k].second < restartFrame)
                ++k;
            ASSERT_LT(k + 1, scores.size()) << log;
            EXPECT_EQ(scores[k].second, restartFrame);
            ASSERT_LE(restartFrame, restarted + 2) << "the shot after the restart is on its frames";
            ASSERT_GT(scores[k + 1].second, restarted + 2) << "and before the shots hit again";
            const size_t replayKill = paid(k, scores[k].first, "replayed");
            ASSERT_LT(replayKill, scores.size());
            ASSERT_LT(levelAt(restarted), 312.0 / 60.0 - 0.5 * frame) << "the shot after the restart comes before the red zone opens";
            ASSERT_GT(levelAt(replayed), levelAt(scores[replayKill].second - 2) - frame + 1.0 + 0.5 * frame) << "the replay's fade is over";
        }
        // The shots after the fades come before the speed pad's hit moves
        // the camera.
        double padEarliest = 0.0, padLatest = 0.0;
        levelview::PadHitWindow(frame, &padEarliest, &padLatest);
        ASSERT_LT(levelAt(after), padEarliest);
        if (road.boss)
            ASSERT_LT(levelAt(replayed), padEarliest);

        for (int tick : road.ticks)
        {
            SCOPED_TRACE("tick " + std::to_string(tick));
            const zeruz_test::Png png = zeruz_test::ReadPng(road.dir.File(std::to_string(tick) + ".png"));
            ASSERT_TRUE(png.read);
            ASSERT_EQ(png.width, 320);
            const double level = levelAt(tick);
            // The fade's clock starts on the frame after the kill's: the
            // encounter steps its targets before the zones fire the kill.
            const double f = tick == fadeA || tick == fadeB ? 1.0 - (level - kill) : 0.0;
            // Each shot shakes the camera, which turns the drawn one off the
            // camera maths' pose at random: the turn its frame logged.
            const auto turn = turns.find(tick + 2);
            ASSERT_NE(turn, turns.end()) << "the camera's turn is logged";
            const levelview::Camera camera = Turned(levelview::CameraAt(level, 0.0), turn->second);
            // A box of 1.2 in its colour (red, green and blue shares) kept by
            // the overlay, the view under it mixed toward the blue by the fade.
            const auto shows = [&](levelview::V3 centre, double r, double g, double b) {
                const CubeView view = ProjectCube(camera, centre, 1.2, x, z, png.width, png.height);
                const RidersBox box = PixelsNear(png, view.x, view.y, 1.5 * std::sqrt(view.area), [&](const uint8_t* p, double keeps) {
                    return std::fabs(p[0] - 255.0 * keeps * r * (1.0 - f)) <= 4.0 && std::fabs(p[1] - 255.0 * keeps * g * (1.0 - f)) <= 4.0 &&
                           std::fabs(p[2] - 255.0 * (keeps * b * (1.0 - f) + f)) <= 4.0;
                });
                return std::make_pair(view, box);
            };
            const double place = 0.6;
            const auto expectBox = [&](levelview::V3 centre, double r, double g, double b, const char* what) {
                const auto [view, box] = shows(centre, r, g, b);
                EXPECT_NEAR(double(box.count), view.area, 0.6 * view.perimeter) << what << " at f " << f;
                EXPECT_NEAR(box.x + 0.5, view.x, place) << what;
                EXPECT_NEAR(box.y + 0.5, view.y, place) << what;
            };
            const auto expectNone = [&](levelview::V3 centre, double r, double g, double b, const char* what) {
                EXPECT_EQ(shows(centre, r, g, b).second.count, 0) << what;
            };
            expectBox(yellow, 1.0, 1.0, 0.0, "the yellow obstacle, never armed, stays");
            if (tick == before || tick == restarted)
            {
                expectBox(rest, 1.0, 0.0, 0.0, "the red obstacle at its place");
                expectBox(wolf, 0.0, 1.0, 0.0, "the wolf");
                continue;
            }
            expectNone(wolf, 0.0, 1.0, 0.0, "the killed wolf hidden");
            if (!road.boss)
            {
                expectNone(pushed, 1.0, 0.0, 0.0, "the pack pushes nothing");
                if (tick != after)
                    expectBox(rest, 1.0, 0.0, 0.0, "the red obstacle left at its place");
                continue;
            }
            expectBox(pushed, 1.0, 0.0, 0.0, "the red obstacle pushed to its reach");
            expectNone(rest, 1.0, 0.0, 0.0, "and gone from its place");
        }
    }
}

// The duet ride road (DemoDuetRide: the song level with the duet actor
// under its root and character 7 riding with the default player,
// descriptions/duet-ride-*.txt) run by the real player for its cases:
// 780 ticks (13 s) from the title's tap on the smallest screen, its mix
// captured ({run}/out.wav), its frames traced, shots at 300 and 390
// ({run}/TICK.png).
zeruz_test::SharedRun DuetRoadRun()
{
    return zeruz_test::RunSharedPlayer("DemoDuetRide",
                                       std::string("--frames 780 --trace-time --events {run}/tap.events --audio-wav {run}/out.wav") +
                                           " --screenshot-at 300:{run}/300.png --screenshot-at 390:{run}/390.png" + zeruz_test::kSharedSmallDeviceOption,
                                       {{"tap.events", zeruz_test::kSongRoadTap}, zeruz_test::SharedSmallDeviceInput()});
}

// Both riders come from the rider's prefab, whose wind loops on
// this road are 2D tones at quarter scale (440 Hz and 660 Hz, 4 s each,
// crossfaded by the rider over the quarter second before a clip's end, so
// their two amplitudes sum to the loop's level).  A wind loop's level is
// the rider's riding level times its rig loop volume, which the duet sets
// to 1 inside its window (4 s to 10 s) and to 0 outside it.  The partner
// rides in the track's plain mode, its riding level 1; the duet holds the
// player in its own ride mode, whose riding level stays at its start, 0.
// So the two tones sum to 0.25 inside the window and to nothing outside.
TEST(SmallActorsPlayer, TheDuetsRigLoopsSoundInsideItsWindowOnlyThePartnersRidingLevelCarryingThem)
{
    zeruz_test::TempDir dir;
    const zeruz_test::SharedRun run = DuetRoadRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const double start = zeruz_test::LevelStartDsp(run.log);
    ASSERT_GE(start, 0.0) << run.log;
    const std::vector<double> left = zeruz_test::WavLeftChannel(run.File("out.wav"), dir.File("duet.dat"));
    const double rate = 48000.0;
    const size_t window = 12000;
    ASSERT_GE(left.size(), size_t((start + 12.0) * rate));
    for (double t : {2.0, 3.0, 3.5, 4.25, 5.0, 6.5, 7.75, 8.5, 9.5, 10.5, 11.5})
    {
        const size_t first = static_cast<size_t>((start + t) * rate);
        const double sum = zeruz_test::ToneAmplitude(left, first, window, 440.0, rate) + zeruz_test::ToneAmplitude(left, first, window, 660.0, rate);
        const bool inside = t > 4.0 && t + 0.25 < 10.0;
        EXPECT_NEAR(sum, inside ? 0.25 : 0.0, 0.01) << t << " s into the level";
    }
}

// The partner rides its slot's lateral offset of the level's camera
// settings, 1.6 to the right, level with the player (the same slot
// curve), which the duet keeps on the centre line and the camera follows.
// In the shots at 300 and 390 (about 5.2 and 6.7 s of level time) the
// riders' pixels stand in two groups, parted halfway between the columns
// the camera's maths gives the player's centre and the partner's: each
// group holds a rider.  The player's stands about its own column; the
// partner, in the track's plain mode, leans 19.2 degrees into the bend
// (to the right here) about its wheels, so its pixels' mean column lies
// between its upright centre's and its leaned head's (2.6 up).  Rows and
// columns the HUD's edge bars reach are left out (their soft edges take
// the tyre's colour).
TEST(SmallActorsPlayer, TheDuetsPartnerRidesItsSlotsLateralOffsetBesideThePlayer)
{
    const zeruz_test::SharedRun run = DuetRoadRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const double partner = 1.6;
    for (int tick : {300, 390})
    {
        SCOPED_TRACE(testing::Message() << "tick " << tick);
        const double level = zeruz_test::RoadLevelAtTick(run.log, tick);
        ASSERT_GT(level, 4.0) << run.log;
        const zeruz_test::Png png = zeruz_test::ReadPng(run.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read);
        const levelview::Camera camera = levelview::CameraAt(level, 0.0);
        const double own = levelview::ExpectedRiderFrom(camera, level, 0.0, png.width, png.height).column;
        const double beside = levelview::ExpectedRiderFrom(camera, level, partner, png.width, png.height).column;
        ASSERT_GT(beside - own, 20.0) << "the maths parts the riders";
        const double split = 0.5 * (own + beside);
        const double s = 20.0 * levelview::SlotDistance(level), lean = 19.2 * M_PI / 180.0;
        const levelview::V3 f = levelview::TrackForward(s), right = levelview::TrackRight(f);
        double head = 0, row = 0;
        ASSERT_TRUE(levelview::Project(camera, levelview::TrackCentre(s) + right * (partner + 2.6 * std::sin(lean)) + levelview::kUp * (2.6 * std::cos(lean)),
                                       png.width, png.height, &head, &row));
        const int margin = static_cast<int>(2.0 * 24.0 / 1920.0 * png.width) + 1;
        int count[2] = {0, 0};
        double sum[2] = {0, 0};
        for (int y = margin; y < png.height - margin; ++y)
            for (int x = margin; x < png.width - margin; ++x)
                if (levelview::IsRider(png.At(x, y), levelview::OverlayKeeps(x, y, png.width, png.height)))
                {
                    const int side = x < split ? 0 : 1;
                    ++count[side];
                    sum[side] += x;
                }
        // Over 250 pixels each on the 667 x 375 screen, in proportion here,
        // and within 22 of its columns.
        const double scale = png.width / 667.0;
        for (int side = 0; side < 2; ++side)
            ASSERT_GT(count[side], 250.0 * scale * scale) << (side == 0 ? "the player" : "the partner");
        EXPECT_NEAR(sum[0] / count[0], own, 22.0 * scale) << "the player at level " << level;
        EXPECT_GT(sum[1] / count[1], beside - 22.0 * scale) << "the partner at level " << level;
        EXPECT_LT(sum[1] / count[1], head + 22.0 * scale) << "the partner at level " << level;
    }
}

namespace
{
// The first traced frame at or after a time.
int FrameAt(const std::vector<double>& times, double t)
{
    for (size_t i = 0; i < times.size(); ++i)
        if (times[i] >= t)
            return int(i);
    return -1;
}

// The song's gain on the capture through the skip's fade.  The fade starts
// on the frame after the press with fade time 0, and each frame of fade
// time t sets the game's groups to the factor 1 - d, d = min(2 t, 1); the
// audio manager puts a factor s into the mixer as s x (base + 80) - 80 dB
// on the -80..0 scale (the game mixer's base is 0 dB), so the gain is
// 10^(-4 d): down 40 dB half-way, where a plain 1 - d would still be a
// half.  The mix runs in blocks of 1024 samples on the frames' unscaled
// clock: after a frame it mixes the blocks that end by the frame's time,
// with that frame's levels, and a group's fader ramps evenly across a block
// from the gain of the block before.  The mixer turns decibels into gain
// within half a percent.
struct SkipFadeGain
{
    static constexpr double kRate = 48000.0, kBlock = 1024.0;
    std::vector<double> times, unscaled;
    int fadeStart = 0;

    double FadeOfFrame(int frame) const
    {
        return frame <= fadeStart ? 0.0 : std::min(2.0 * (times[size_t(frame)] - times[size_t(fadeStart)]), 1.0);
    }
    double BlockGain(long block) const
    {
        const double end = double(block + 1) * kBlock / kRate;
        for (size_t f = 0; f < unscaled.size(); ++f)
            if (unscaled[f] >= end - 1e-6)
                return std::pow(10.0, (80.0 * (1.0 - FadeOfFrame(int(f))) - 80.0) / 20.0);
        return -1.0;
    }
    double AtSample(long sample) const
    {
        const long block = long(std::floor(double(sample) / kBlock));
        const double from = BlockGain(block - 1), to = BlockGain(block);
        return from + (to - from) * (double(sample) - double(block) * kBlock) / kBlock;
    }
};

// Each frame's unscaled time as --trace-time logged it; -1 where untraced.
std::vector<double> TracedUnscaledTimes(const std::string& log, int frames)
{
    std::vector<double> times(size_t(frames), -1.0);
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (int frame = 0; std::sscanf(line.c_str(), "frame=%d", &frame) == 1 && frame >= 0 && frame < frames)
            if (const size_t at = line.find(" unscaledTime="); at != std::string::npos)
                times[size_t(frame)] = std::atof(line.c_str() + at + 14);
    return times;
}
}  // namespace

// The skippable sequence on a road launched in two sections (the second
// from 2 s of the song): the process's first run is cut at once, in the
// first section whose clock has not started, and the flow quits to the
// title.  Tapped in again, the later run waits: a press 1 s into the second
// section does nothing; one 3 s in fades the screen to black by twice the
// fade's time, over the HUD's camera, and the song with it on the mixer's
// decibel scale, and the title comes back on the first frame past half a
// second of it.
TEST(SmallActorsPlayer, TheSequencesFirstRunIsCutAtOnceAndALaterRunFadesToTheTitleOnAPressTwoSecondsIntoItsSection)
{
    zeruz_test::TempDir dir;
    const double secondPress = 7.2;
    const std::string events = dir.Write("skip.events", "0.5 touch-began 1 160 90\n0.55 touch-ended 1 160 90\n2.0 touch-began 1 160 90\n2.05 touch-ended 1 160 90\n"
                                                        "5.2 key-down 32\n5.25 key-up 32\n7.2 key-down 32\n7.25 key-up 32\n");
    const int before = 428, half = 446, late = 456;
    int status = 0;
    const std::string log = levelview::RunWithShots(dir, "DemoSkipSequence", 480, {before, half, late}, &status,
                                                    " --trace-time --events " + zeruz_test::Quote(events) + " --audio-wav " +
                                                        zeruz_test::Quote(dir.File("out.wav")) + zeruz_test::SmallDeviceOption(dir));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    const std::vector<double> times = zeruz_test::TracedFrameTimes(log, 490);
    std::vector<double> starts;
    for (const std::string& line : zeruz_test::ScriptLines(log, "[TitleDriver] "))
        if (double at = -1; std::sscanf(line.c_str(), "level started at %lf", &at) == 1)
            starts.push_back(at);
    const std::vector<int> quits = zeruz_test::QuitFrames(log);
    ASSERT_EQ(starts.size(), 2u) << log;
    ASSERT_EQ(quits.size(), 2u) << log;
    // The cut: the run's second frame, its cover never shown.
    EXPECT_LE(times[size_t(quits[0])] - starts[0], 3.5 / 60.0) << log;
    // The later run: the press at 5.2 s (1 s into the second section) left
    // it; the one at 7.2 s fades from the next frame, whose fade time is 0.
    const int pressed = FrameAt(times, secondPress), fadeStart = pressed + 1;
    ASSERT_GT(pressed, 0);
    EXPECT_GE(quits[1], fadeStart + 30) << "past half a second of the fade";
    EXPECT_LE(quits[1], fadeStart + 31);
    const zeruz_test::Png shotBefore = zeruz_test::ReadPng(dir.File(std::to_string(before) + ".png"));
    ASSERT_TRUE(shotBefore.read);
    ASSERT_EQ(shotBefore.width, 320);
    const double unfaded = zeruz_test::MeanBrightness(shotBefore);
    ASSERT_GT(unfaded, 30.0);
    for (int tick : {half, late})
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        const double d = std::min(2.0 * (times[size_t(tick + 2)] - times[size_t(fadeStart)]), 1.0);
        EXPECT_NEAR(zeruz_test::MeanBrightness(png) / unfaded, 1.0 - d, 0.06) << "tick " << tick << " faded by " << d;
    }
    // The song's click on the last beat before the press, and the one a beat
    // (24000 samples) on, heard in the fade: sample by sample through its
    // first 3 ms, scaled by the fade's gain there.
    SkipFadeGain gain;
    gain.times = times, gain.unscaled = TracedUnscaledTimes(log, 490), gain.fadeStart = fadeStart;
    const std::vector<double> left = zeruz_test::WavLeftChannel(dir.File("out.wav"), dir.File("out.dat"));
    long click = -1;
    for (long i = long((secondPress - 0.15) * SkipFadeGain::kRate); i < long(secondPress * SkipFadeGain::kRate) && size_t(i) < left.size(); ++i)
        if (click < 0 || std::fabs(left[size_t(i)]) > std::fabs(left[size_t(click)]))
            click = i;
    ASSERT_GT(click, 0);
    ASSERT_GT(std::fabs(left[size_t(click)]), 0.5) << "the song's click before the press";
    EXPECT_DOUBLE_EQ(gain.AtSample(click), 1.0) << "the click before the fade";
    const long faded = click + 24000;
    ASSERT_LT(size_t(faded + 144), left.size());
    const double d = gain.FadeOfFrame(FrameAt(gain.unscaled, double(faded) / SkipFadeGain::kRate));
    ASSERT_GT(d, 0.5) << "the click falls in the fade";
    ASSERT_LT(d, 0.95) << "the click falls in the fade";
    int compared = 0;
    for (long i = 0; i < 144; ++i)
    {
        const double was = left[size_t(click + i)];
        if (std::fabs(was) < 0.05)
            continue;
        ++compared;
        const double expected = was * gain.AtSample(faded + i);
        EXPECT_NEAR(left[size_t(faded + i)] / expected, 1.0, 0.01)
            << "sample " << i << " of the click: heard " << left[size_t(faded + i)] << " against " << expected << " at fade " << d
            << " (a plain 1 - d would give " << (1.0 - d) * was << ")";
    }
    EXPECT_GT(compared, 20);
}

// The rider companion road (DemoRiderCompanionRoad: the plain road with the
// companion actor as the level's main actor and the level's logger under
// the level's root, descriptions/rider-companion-road-*.txt) played through
// the flow on the smallest screen, nothing pressed, with its sound.  The
// level's riders 4 and 5, made from the rider's prefab, ride slot 0's curve
// 2.5 and 5 to the player's left, each bike's effect on from the start
// (a shown rider's checkpoint state starts its rig's effect on, at blend 0).
// At frame 345 (5.75 s) the actor ends both effects, once a run, as a rig's
// effect ends: at once, so each bike hides from that frame, and below a
// blend of 0.5 each rider leaves an after-image and restarts its rig's
// second sound, a 2640 Hz tone of 0.25 s at 0.2 heard alike anywhere, so the
// two riders' tones, started in one frame, sound as one at 0.4.  An
// after-image lives the rig's speed curve's length, 0.4 s, and no longer: its
// body (the suit's red box, 0.8 x 1.5 x 0.9) stands on the track's surface
// where the bike stood off the rider's root, slides on slower than the
// rider and never past it, and is stretched to 1.3 wide and squashed to 0.8
// high, eased, over the first 0.4 of its part's life (which starts a frame
// after the image's).  The logger's required action at 7 s, left unpressed,
// fails the run and the flow restarts it from the 5 s checkpoint: the
// riders' bikes show again, their images are gone, and the actor, re-armed,
// ends both effects again at 5.75 s.  Nothing begins an effect, so the
// rig's first sound (3080 Hz) is never heard.  The pictures (tick k shows
// frame k + 2): each bike's paint about its rider's ground point before the
// end and after the restart, none while the image lives and after it, and
// the image's red there, more than its rider's own red shows before and
// after it.
TEST(SmallActorsPlayer, TheCompanionActorEndsRiders4And5sBikeEffectsOnceARunLeavingAfterImagesAndEndSoundsAndARestartBringsTheBikesBack)
{
    zeruz_test::TempDir dir;
    const int before = 376, during = 400, gone = 422, back = 604, duringAgain = 623, last = 660;
    const std::vector<int> ticks = {before, during, gone, back, duringAgain};
    const std::string tap = dir.Write("tap.events", "0.5 touch-began 1 160 90\n0.55 touch-ended 1 160 90\n");
    int status = 0;
    const std::string log = levelview::RunWithShots(dir, "DemoRiderCompanionRoad", last, ticks, &status,
                                                    " --trace-time --events " + zeruz_test::Quote(tap) + " --audio-wav " +
                                                        zeruz_test::Quote(dir.File("out.wav")) + zeruz_test::SmallDeviceOption(dir));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    struct Rider
    {
        double level = 0;
        levelview::V3 position, body, bodyScale, offset;
        double age = -1;
        int bike = -1, fx = -1, images = 0;
    };
    struct Shown
    {
        levelview::V3 position;
        double q[4] = {0, 0, 0, 1}, fov = 0;
    };
    std::map<int, Rider> riders[2];
    std::map<int, Shown> cameras;
    for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] rider "))
    {
        int slot = 0, image = 0, part = 0, frame = 0;
        Rider r;
        levelview::V3 a, b;
        double age = 0;
        if (std::sscanf(line.c_str(), "%d frame %d level=%lf position=%lf,%lf,%lf bike=%d fx=%d images=%d", &slot, &frame, &r.level, &a.x, &a.y, &a.z, &r.bike,
                        &r.fx, &r.images) == 9)
        {
            ASSERT_TRUE(slot == 4 || slot == 5) << line;
            Rider& at = riders[slot - 4][frame];
            at.level = r.level, at.position = a, at.bike = r.bike, at.fx = r.fx, at.images = r.images;
        }
        else if (std::sscanf(line.c_str(), "%d afterimage %d frame %d age=%lf offset=%lf,%lf,%lf", &slot, &image, &frame, &age, &a.x, &a.y, &a.z) == 7)
        {
            if (image == 0)
                riders[slot - 4][frame].offset = a, riders[slot - 4][frame].age = age;
        }
        else if (std::sscanf(line.c_str(), "%d afterimage %d part %d frame %d position=%lf,%lf,%lf scale=%lf,%lf,%lf", &slot, &image, &part, &frame, &a.x, &a.y,
                             &a.z, &b.x, &b.y, &b.z) == 10)
        {
            // The prefab's children from the last: part 1 is the body.
            if (image == 0 && part == 1)
                riders[slot - 4][frame].body = a, riders[slot - 4][frame].bodyScale = b;
        }
    }
    for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] drawn camera frame "))
    {
        int frame = 0;
        Shown c;
        if (std::sscanf(line.c_str(), "%d position=%lf,%lf,%lf rotation=%lf,%lf,%lf,%lf fov=%lf", &frame, &c.position.x, &c.position.y, &c.position.z, &c.q[0],
                        &c.q[1], &c.q[2], &c.q[3], &c.fov) == 9)
            cameras[frame] = c;
    }
    int restart = -1;
    for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] flow state 3 frame "))
        if (restart < 0)
            ASSERT_EQ(std::sscanf(line.c_str(), "%d", &restart), 1) << line;
    ASSERT_GT(restart, 0) << "the failed required action restarts the level\n" << log;
    // The frame a level time falls in, to the nearest (as the actor counts).
    const auto LevelFrame = [](double level) { return int(std::floor(level * 60.0 + 0.5)); };
    const double endAt = 345.0 / 60.0, frameTime = 1.0 / 60.0;
    // Each rider's end frame in the straight run and in the replay.
    int ends[2][2] = {{-1, -1}, {-1, -1}};
    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(testing::Message() << "rider " << 4 + k);
        const std::map<int, Rider>& by = riders[k];
        ASSERT_FALSE(by.empty()) << log;
        ASSERT_EQ(by.count(restart), 1u);
        EXPECT_NEAR(by.at(restart).level, 5.0, 1e-4) << "from the 5 s checkpoint";
        for (int run = 0; run < 2; ++run)
        {
            SCOPED_TRACE(run == 0 ? "straight" : "after the restart");
            const int from = run == 0 ? by.begin()->first : restart, to = run == 0 ? restart - 1 : by.rbegin()->first;
            int lived = 0;
            double behind = 0;
            for (auto it = by.lower_bound(from); it != by.end() && it->first <= to; ++it)
            {
                const auto& [frame, r] = *it;
                if (ends[k][run] < 0 && r.fx == 0)
                {
                    ends[k][run] = frame;
                    EXPECT_GE(LevelFrame(r.level), 345) << "ended at its frame";
                    ASSERT_EQ(by.count(frame - 1), 1u);
                    EXPECT_LT(LevelFrame(by.at(frame - 1).level), 345) << "and not before";
                    EXPECT_EQ(r.images, 1) << "one after-image from the end";
                }
                const int end = ends[k][run];
                if (end < 0)
                {
                    EXPECT_EQ(r.fx, 1) << "frame " << frame;
                    EXPECT_EQ(r.bike, 1) << "frame " << frame;
                    EXPECT_EQ(r.images, 0) << "frame " << frame;
                    continue;
                }
                EXPECT_EQ(r.fx, 0) << "frame " << frame;
                EXPECT_EQ(r.bike, 0) << "frame " << frame << ": the bike hidden from the end";
                if (r.images == 0)
                    continue;
                ++lived;
                EXPECT_EQ(r.images, 1) << "frame " << frame;
                EXPECT_LE(r.age, 0.4 + 1e-4) << "frame " << frame;
                // On the surface, where the bike stood off the rider's root
                // (its model mount, the image's offset), then falling behind:
                // from the end on it comes a shorter way than its rider, and
                // ever shorter (their chords along one lane of the track).
                EXPECT_NEAR(r.body.y, 0.0, 1e-3) << "frame " << frame;
                const levelview::V3 d = r.body - (r.position + r.offset);
                if (frame <= end + 1)
                {
                    EXPECT_LT(std::hypot(d.x, d.z), 0.05) << "frame " << frame << " of the image's first two";
                }
                const Rider& spawn = by.at(end);
                const levelview::V3 image = r.body - spawn.body, own = r.position - spawn.position;
                const double lag = std::hypot(own.x, own.z) - std::hypot(image.x, image.z);
                EXPECT_GE(lag, behind - 1e-3) << "frame " << frame;
                behind = lag;
                // Stretched and squashed by its part's age, along the
                // curves' eased keys.
                const double u = std::min(std::max(r.age - frameTime, 0.0) / 0.4 / 0.4, 1.0), e = u * u * (3.0 - 2.0 * u);
                EXPECT_NEAR(r.bodyScale.x, 0.8 * (1.0 + 0.3 * e), 0.02) << "frame " << frame;
                EXPECT_NEAR(r.bodyScale.y, 1.5 * (1.0 - 0.2 * e), 0.02) << "frame " << frame;
            }
            ASSERT_GT(ends[k][run], from) << "the effect ends";
            // 0.4 s at 60 frames a second, aged a frame's time from its
            // first frame.
            EXPECT_GE(lived, 23);
            EXPECT_LE(lived, 25);
            EXPECT_GT(behind, 0.5) << "the image fell behind";
        }
    }
    EXPECT_EQ(ends[0][0], ends[1][0]) << "both riders' effects end in one frame";
    EXPECT_EQ(ends[0][1], ends[1][1]);

    // The pictures.  Pixels of a colour in the disc about where the rider's
    // ground point (the image's body centre while it lives) draws, the
    // disc's radius the body's half height on the screen.
    const double kSuit[3] = {0.9, 0.1, 0.15}, kPaint[3] = {1.0, 0.85, 0.0};
    const auto count = [&](int tick, int k, const double* colour) {
        const int frame = tick + 2;
        EXPECT_EQ(riders[k].count(frame), 1u) << "tick " << tick;
        EXPECT_EQ(cameras.count(frame), 1u) << "tick " << tick;
        const Rider& r = riders[k][frame];
        const Shown& c = cameras[frame];
        EXPECT_NEAR(c.fov, 60.0, 1e-3);
        // The camera's axes turned by its logged rotation.
        const auto turn = [&](levelview::V3 v) {
            const levelview::V3 u{c.q[0], c.q[1], c.q[2]};
            const levelview::V3 t = levelview::Cross(u, v) * 2.0;
            return v + t * c.q[3] + levelview::Cross(u, t);
        };
        levelview::Camera camera;
        camera.position = c.position, camera.right = turn({1, 0, 0}), camera.up = turn({0, 1, 0}), camera.forward = turn({0, 0, 1});
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
        EXPECT_TRUE(png.read) << tick;
        // A plain rider's root stands on the track's surface.
        const levelview::V3 at = r.images > 0 ? r.body : r.position;
        double cx = 0, cy = 0;
        EXPECT_TRUE(levelview::Project(camera, at, png.width, png.height, &cx, &cy)) << tick;
        const double depth = levelview::Dot(at - camera.position, camera.forward);
        const double radius = 0.6 / depth / std::tan(30.0 * M_PI / 180.0) * 0.5 * png.height;
        return PixelsNear(png, cx, cy, radius,
                          [&](const uint8_t* p, double keeps) {
                              for (int ch = 0; ch < 3; ++ch)
                                  if (std::fabs(p[ch] - 255.0 * colour[ch] * keeps) > 2.5)
                                      return false;
                              return true;
                          })
            .count;
    };
    const double some = 100.0 * (180.0 / 750.0) * (180.0 / 750.0);
    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(testing::Message() << "rider " << 4 + k);
        ASSERT_LT(riders[k][before + 2].level, endAt);
        ASSERT_GT(riders[k][during + 2].images, 0) << "the image lives";
        ASSERT_EQ(riders[k][gone + 2].images, 0) << "the image gone";
        ASSERT_GT(back + 2, restart);
        ASSERT_LT(riders[k][back + 2].level, endAt);
        ASSERT_GT(riders[k][back + 2].level, 5.5) << "past the restart's fade";
        ASSERT_GT(riders[k][duringAgain + 2].images, 0) << "the image lives again";
        std::map<int, long> paint, suit;
        for (int tick : ticks)
            paint[tick] = count(tick, k, kPaint), suit[tick] = count(tick, k, kSuit);
        std::ostringstream counts;
        for (int tick : ticks)
            counts << " tick " << tick << ": paint " << paint[tick] << " suit " << suit[tick];
        EXPECT_GE(paint[before], some) << counts.str();
        EXPECT_EQ(paint[during], 0) << counts.str();
        EXPECT_EQ(paint[gone], 0) << counts.str();
        EXPECT_GE(paint[back], some) << counts.str();
        EXPECT_EQ(paint[duringAgain], 0) << counts.str();
        // The image's red where the bike was, more than the rider's own red
        // shows there before and after it.
        for (int tick : {during, duringAgain})
        {
            EXPECT_GE(suit[tick], some) << counts.str();
            EXPECT_GT(suit[tick], 2 * std::max(suit[before], suit[gone])) << counts.str();
        }
    }

    // The sound, in 10 ms windows: the two riders' end tones as one at each
    // end, from the end frame's time on the mix's clock (the blocks after the
    // frame), and no start tone.  A tone's run is the windows in which it
    // stands above half a rider's level; runs of less than 50 ms are the
    // song's clicks, which spread over every frequency for a window.
    const std::vector<double> times = TracedUnscaledTimes(log, last + 1);
    const std::vector<double> left = zeruz_test::WavLeftChannel(dir.File("out.wav"), dir.File("out.dat"));
    const double rate = 48000.0;
    ASSERT_GT(left.size(), size_t((times[size_t(ends[0][1])] + 0.3) * rate)) << log;
    const size_t window = 480;
    struct Run
    {
        double start = 0, length = 0;
        std::vector<double> levels;
    };
    const auto tone = [&](double f) {
        std::vector<Run> runs;
        bool in = false;
        for (size_t first = 0; first + window <= left.size(); first += window)
        {
            const double a = zeruz_test::ToneAmplitude(left, first, window, f, rate);
            const bool on = a > 0.1;
            if (on && !in)
                runs.push_back({double(first) / rate, 0.0, {}});
            if (on)
                runs.back().length = double(first + window) / rate - runs.back().start, runs.back().levels.push_back(a);
            in = on;
        }
        runs.erase(std::remove_if(runs.begin(), runs.end(), [](const Run& r) { return r.length < 0.05; }), runs.end());
        return runs;
    };
    EXPECT_TRUE(tone(3080.0).empty()) << "no start tone";
    std::vector<Run> runs = tone(2640.0);
    ASSERT_EQ(runs.size(), 2u) << "an end tone at each end";
    for (int run = 0; run < 2; ++run)
    {
        Run& r = runs[size_t(run)];
        // The mix runs in blocks of 1024 samples on the frames' unscaled
        // clock, a frame's blocks mixed after it: a sound played in a frame
        // starts in the first block not mixed yet, which begins within a
        // block before the frame before's time, and its run's first window
        // holds that start.
        const double at = times[size_t(ends[0][run])], block = 1024.0 / rate;
        EXPECT_GE(r.start, at - frameTime - block - 0.01) << "run " << run;
        EXPECT_LE(r.start, at) << "run " << run;
        EXPECT_NEAR(r.length, 0.25, 0.02) << "run " << run;
        std::sort(r.levels.begin(), r.levels.end());
        EXPECT_NEAR(r.levels[r.levels.size() / 2], 0.4, 0.02) << "run " << run << ": two riders' tones in one";
    }
}

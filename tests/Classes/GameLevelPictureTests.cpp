// The game's first two song levels each pictured at one moment, from the
// shared runs that already shoot it: the game's road (its first song's
// level at tick 2086) and the second page's play-through (its level at the
// same tick).  The probe points stand on the level's track as its game
// camera frames it at the shot's level time (tests/Classes/LevelCameraView.h:
// the track's centre points, slot 0's distance curve, the camera 2 up and 6
// back), and their colours are the track's grey lit by the level's sun and
// ambient, under the sun's tint where the level has one.
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/GameLevelPicture.h"
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SecondSongRuns.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongSetSwordRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

namespace
{
// A run's shot FILE at TICK, near level time AT: the track under a sun of
// colour TINT and the title's ambient, and the backdrop beside the track.
void ExpectTrackAndBackdropInShot(const zeruz_test::SharedRun& run, const std::string& file, int tick, double at, const double tint[3])
{
    const zeruz_test::Png png = zeruz_test::ReadPng(run.File(file));
    ASSERT_TRUE(png.read) << file;
    const double level = zeruz_test::RoadLevelAtTick(run.log, tick);
    ASSERT_NEAR(level, at, 0.3) << run.log;
    levelpicture::ExpectTrackAt(png, level, tint, levelpicture::kTitleAmbient);
    levelpicture::ExpectBackdropBesideTheTrack(png, level);
}
}  // namespace

// The first song's level 18.4 s in (the game road's level.png, tick
// 2086), the camera on its plain follow near the track's end: the track
// behind and beside the rider in its grey under the white sun and the
// title's ambient, and the backdrop past both its edges.
TEST(PictureSuiteGame, TheFirstSongsLevelShowsItsTrackAndBackdropWhereItsCameraPutsThem)
{
    const zeruz_test::SharedRun road = zeruz_test::SharedRoadRun(zeruz_test::GameRoadMaking());
    ASSERT_TRUE(road.Succeeded()) << road.log;
    levelpicture::KeepPicture(road.File("level.png"), "GameLevelOne");
    constexpr double white[3] = {1.0, 1.0, 1.0};
    ExpectTrackAndBackdropInShot(road, "level.png", zeruz_test::kGameLevelShot, 18.4, white);
}

// The second song's level at the same tick (the second page's
// play-through's level.png, 18.4 s in as well): its sun is tinted orange
// (1, 128/255, 0) by its light cycle all level, so the track shows its
// grey under the title's ambient and the orange sun, no blue but the
// ambient's; its backdrop is the first song's.  Its camera's anti-aliasing
// blends edges only: the probes stand on the track's flat stretches.
TEST(PictureSuiteGame, TheSecondSongsLevelShowsItsTrackUnderItsSunsTint)
{
    const zeruz_test::SharedRun road = zeruz_test::SharedRoadRun(zeruz_test::GameRoadMaking());
    ASSERT_TRUE(road.Succeeded()) << road.log;
    const zeruz_test::SharedRun run = zeruz_test::SecondSongRun(road);
    ASSERT_TRUE(run.Succeeded()) << run.log;
    levelpicture::KeepPicture(run.File("level.png"), "GameLevelTwo");
    constexpr double orange[3] = {1.0, 128.0 / 255.0, 0.0};
    ExpectTrackAndBackdropInShot(run, "level.png", zeruz_test::kGameLevelShot, 18.4, orange);
}

// The second song's ridden model in the same picture
// (descriptions/song-set-second-motion.txt): it keeps on the rider's track
// pose 2.4 to its right and 0.3 up, so the game camera shows its unlit
// orange body (0.8 wide, 0.5 high, 1.6 long) as the box of those sizes
// there projects, with the two yellow lamps on its back where their boxes
// project and its grey bars above it; behind it the two exhausts leave
// their white particles along the path their emitters took over the last
// quarter second (the particles' life), the rider then moving about 2.2
// along the track a second.
TEST(PictureSuiteGame, TheSecondSongsLevelShowsTheRiddenModelAndItsExhaustBesideTheRider)
{
    const zeruz_test::SharedRun road = zeruz_test::SharedRoadRun(zeruz_test::GameRoadMaking());
    ASSERT_TRUE(road.Succeeded()) << road.log;
    const zeruz_test::SharedRun run = zeruz_test::SecondSongRun(road);
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const zeruz_test::Png png = zeruz_test::ReadPng(run.File("level.png"));
    ASSERT_TRUE(png.read);
    const double level = zeruz_test::RoadLevelAtTick(run.log, zeruz_test::kGameLevelShot);
    using namespace levelview;
    const Camera camera = CameraAt(level, 0.0);
    const auto place = [](double t) {
        const double s = 20.0 * SlotDistance(t);
        const V3 f = TrackForward(s), r = TrackRight(f);
        return std::make_tuple(TrackCentre(s) + r * 2.4 + kUp * 0.3, f, r);
    };
    const auto [centre, f, r] = place(level);
    const CubeView body = ProjectBox(camera, centre, V3{0.8, 0.5, 1.6}, r, kUp, f, png.width, png.height);
    ASSERT_GT(body.area, 100.0) << "the body shows large enough to measure";
    const double reach = std::sqrt(body.area);
    const ShadeBlob orange = FindUnlitShade(png, 1.0, 0.45, 0.0, int(body.x - reach), int(body.x + reach), int(body.y - reach), int(body.y + reach));
    EXPECT_GT(orange.count, 0.5 * body.area) << "the body's orange, of " << body.area;
    EXPECT_LT(orange.count, 1.05 * body.area);
    EXPECT_NEAR(orange.x, body.x, 0.15 * reach);
    EXPECT_NEAR(orange.y, body.y, 0.15 * reach);
    // The same orange nowhere else near: left of the rider, mirrored.
    const CubeView mirrored = ProjectBox(camera, centre - r * 4.8, V3{0.8, 0.5, 1.6}, r, kUp, f, png.width, png.height);
    EXPECT_EQ(FindUnlitShade(png, 1.0, 0.45, 0.0, int(mirrored.x - reach), int(mirrored.x + reach), int(mirrored.y - reach), int(mirrored.y + reach)).count,
              0);
    for (const double side : {-0.25, 0.25})
    {
        const CubeView lamp = ProjectBox(camera, centre + r * side + kUp * 0.12 - f * 0.82, V3{0.2, 0.15, 0.1}, r, kUp, f, png.width, png.height);
        const ShadeBlob yellow = FindUnlitShade(png, 1.0, 0.9, 0.1, int(lamp.x - 4), int(lamp.x + 5), int(lamp.y - 4), int(lamp.y + 5));
        EXPECT_GT(yellow.count, 0) << "the lamp " << side << " at " << lamp.x << "," << lamp.y;
        EXPECT_NEAR(yellow.x, lamp.x, 2.0) << side;
        EXPECT_NEAR(yellow.y, lamp.y, 2.0) << side;
    }
    const ShadeBlob grey = FindUnlitShade(png, 0.5, 0.5, 0.5, int(body.x - reach), int(body.x + reach), int(body.y - 2.0 * reach), int(body.y));
    EXPECT_GT(grey.count, 0) << "the bars above the body";
    // The exhaust: white particles (0.3 across) within the bounds of the
    // emitters' path, none beside the mirrored body.
    double left = png.width, right = 0, top = png.height, bottom = 0;
    for (double u = 0.0; u <= 0.25; u += 0.05)
    {
        const auto [at, fu, ru] = place(level - u);
        for (const double side : {-0.25, 0.25})
            for (const V3 corner : {V3{-0.15, -0.15, 0}, V3{0.15, 0.15, 0}, V3{-0.15, 0.15, 0}, V3{0.15, -0.15, 0}})
            {
                double x = 0, y = 0;
                ASSERT_TRUE(Project(camera, at + ru * (side + corner.x) + kUp * (-0.12 + corner.y) - fu * 0.9, png.width, png.height, &x, &y));
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            }
    }
    // Unlit white, as much of it as the level's overlay keeps there.
    const auto whites = [&](double dx) {
        return FindUnlitShade(png, 1.0, 1.0, 1.0, int(left + dx) - 1, int(right + dx) + 2, int(top) - 1, int(bottom) + 2).count;
    };
    EXPECT_GT(whites(0.0), 20) << "the exhaust within " << left << ".." << right << " x " << top << ".." << bottom;
    EXPECT_EQ(whites(mirrored.x - body.x), 0) << "no exhaust left of the rider";
}

// The sword level (page 11, descriptions/song-set-sword.txt, its play run's
// picture.png) 9.6 s in, the camera on its plain follow once the speed
// pad's lift and shake are over: the rider surfs the sword along the first
// song's track and camera, so the track behind and beside the rider shows
// its grey under the white sun and the title's ambient, and the backdrop
// past both its edges; the companion leaping beside the track and the
// escort riding right of the rider stand clear of those points.
TEST(PictureSuiteGame, TheSwordLevelShowsItsTrackAndBackdropBehindTheRiderOnItsSword)
{
    const zeruz_test::SharedRun& run = zeruz_test::SwordLevelPlayRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    levelpicture::KeepPicture(run.File("picture.png"), "GameLevelEleven");
    constexpr double white[3] = {1.0, 1.0, 1.0};
    ExpectTrackAndBackdropInShot(run, "picture.png", zeruz_test::kSwordLevelPictureShot, 9.6, white);
}

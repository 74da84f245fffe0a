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

#include <string>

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

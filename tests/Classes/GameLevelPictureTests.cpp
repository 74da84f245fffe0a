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

#include <gtest/gtest.h>

// The first song's level 18.4 s in (the game road's level.png, tick
// 2086), the camera on its plain follow near the track's end: the track
// behind and beside the rider in its grey under the white sun and the
// title's ambient, and the backdrop past both its edges.
TEST(PictureSuiteGame, TheFirstSongsLevelShowsItsTrackAndBackdropWhereItsCameraPutsThem)
{
    const zeruz_test::SharedRun road = zeruz_test::SharedRoadRun(zeruz_test::GameRoadMaking());
    ASSERT_TRUE(road.Succeeded()) << road.log;
    const zeruz_test::Png png = zeruz_test::ReadPng(road.File("level.png"));
    ASSERT_TRUE(png.read);
    levelpicture::KeepPicture(road.File("level.png"), "GameLevelOne");
    const double level = zeruz_test::RoadLevelAtTick(road.log, zeruz_test::kGameLevelShot);
    ASSERT_NEAR(level, 18.4, 0.3) << road.log;
    constexpr double white[3] = {1.0, 1.0, 1.0};
    levelpicture::ExpectTrackAt(png, level, white, levelpicture::kTitleAmbient);
    levelpicture::ExpectBackdropBesideTheTrack(png, level);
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
    const zeruz_test::Png png = zeruz_test::ReadPng(run.File("level.png"));
    ASSERT_TRUE(png.read);
    levelpicture::KeepPicture(run.File("level.png"), "GameLevelTwo");
    const double level = zeruz_test::RoadLevelAtTick(run.log, zeruz_test::kGameLevelShot);
    ASSERT_NEAR(level, 18.4, 0.3) << run.log;
    constexpr double orange[3] = {1.0, 128.0 / 255.0, 0.0};
    levelpicture::ExpectTrackAt(png, level, orange, levelpicture::kTitleAmbient);
    levelpicture::ExpectBackdropBesideTheTrack(png, level);
}

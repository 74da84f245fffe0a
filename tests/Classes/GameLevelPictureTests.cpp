// The game's first two song levels each pictured at one moment, from the
// shared runs that already shoot it: the game's road (its first song's
// level at tick 2086) and the second page's play-through (its level at the
// same tick).  The probe points stand on the level's track as its game
// camera frames it at the shot's level time (tests/Classes/LevelCameraView.h:
// the track's centre points, slot 0's distance curve, the camera 2 up and 6
// back), and their colours are the track's grey lit by the level's sun and
// ambient, under the sun's tint where the level has one.
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SecondSongRuns.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongSetSwordRuns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
struct TrackProbe
{
    std::string what;
    int x, y;
    double want[3];
};

// The track's points behind the rider (its centre and inside both edges)
// and beside it five and ten units on, where the level's camera shows
// them at `level` on a WIDTH x HEIGHT view; each the track's grey (0.55,
// 0.55, 0.6) under the `ambient` light and the sun 30 degrees off its
// normal, the sun's colour `tint`.
std::vector<TrackProbe> TrackProbes(double level, int width, int height, const double tint[3], const double ambient[3])
{
    using namespace levelview;
    const double s = 20.0 * SlotDistance(level);
    const Camera camera = CameraAt(level, 0.0);
    std::vector<TrackProbe> probes;
    const auto add = [&](const std::string& what, double at, double lateral) {
        double x = 0, y = 0;
        if (!Project(camera, TrackCentre(at) + TrackRight(TrackForward(at)) * lateral, width, height, &x, &y) || x < 0 || x >= width || y < 0 ||
            y >= height)
            return;
        TrackProbe p{what, int(std::lround(x)), int(std::lround(y)), {}};
        for (int c = 0; c < 3; ++c)
            p.want[c] = 255.0 * (c == 2 ? 0.6 : 0.55) * (ambient[c] + std::cos(M_PI / 6.0) * tint[c]);
        probes.push_back(p);
    };
    // Two units behind the rider, outside the trails its bike leaves 0.45
    // either side of its path.
    for (const double lateral : {-2.7, -1.5, 0.0, 1.5, 2.7})
        add("track " + std::to_string(lateral) + " across, behind the rider", s - 0.4, lateral);
    // Beside it, right of its trails.
    add("track 1.5 right, beside the rider", s - 0.2, 1.5);
    return probes;
}
}  // namespace

namespace
{
// The flow plays a song level with the title's scene as the active one, so
// the level's track takes the title's lighting, which names none of its
// own: the engine's default ambient sky colour (0.212, 0.227, 0.259) with
// the level's sun.
constexpr double kTitleAmbient[3] = {0.212, 0.227, 0.259};

// The track's grey at a probe, under the level's game-view overlay.
void ExpectTrackAt(const zeruz_test::Png& png, double level, const double tint[3], const double ambient[3])
{
    const std::vector<TrackProbe> probes = TrackProbes(level, png.width, png.height, tint, ambient);
    ASSERT_GE(probes.size(), 5u) << "the track behind the rider on the screen at " << level;
    for (const TrackProbe& p : probes)
    {
        const double keeps = levelview::OverlayKeeps(p.x, p.y, png.width, png.height);
        const uint8_t* px = png.At(p.x, p.y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(px[c], p.want[c] * keeps, 2.0) << p.what << " at " << p.x << "," << p.y << " channel " << c << ", level " << level;
    }
}

// The game view's backdrop beside the track, past both its edges behind
// the rider: the palette's band at the column under the fog at the
// backdrop's depth, under the overlay (levelview::Backdrop).
void ExpectBackdropBesideTheTrack(const zeruz_test::Png& png, double level)
{
    using namespace levelview;
    const double s = 20.0 * SlotDistance(level) - 0.4;
    for (const double lateral : {-3.8, 3.8})
    {
        double x = 0, y = 0;
        ASSERT_TRUE(Project(CameraAt(level, 0.0), TrackCentre(s) + TrackRight(TrackForward(s)) * lateral, png.width, png.height, &x, &y));
        const int px = int(std::lround(x)), py = int(std::lround(y));
        ASSERT_TRUE(px >= 0 && px < png.width && py >= 0 && py < png.height) << lateral;
        const double keeps = OverlayKeeps(px, py, png.width, png.height);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(png.At(px, py)[c], keeps * Backdrop(c, px, png.width), 2.5) << "the backdrop at " << px << "," << py << " channel " << c;
    }
}

// A run's shot FILE at TICK, near level time AT: the track under a sun of
// colour TINT and the title's ambient, and the backdrop beside the track.
void ExpectTrackAndBackdropInShot(const zeruz_test::SharedRun& run, const std::string& file, int tick, double at, const double tint[3])
{
    const zeruz_test::Png png = zeruz_test::ReadPng(run.File(file));
    ASSERT_TRUE(png.read) << file;
    const double level = zeruz_test::RoadLevelAtTick(run.log, tick);
    ASSERT_NEAR(level, at, 0.3) << run.log;
    ExpectTrackAt(png, level, tint, kTitleAmbient);
    ExpectBackdropBesideTheTrack(png, level);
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
    constexpr double white[3] = {1.0, 1.0, 1.0};
    ExpectTrackAndBackdropInShot(run, "picture.png", zeruz_test::kSwordLevelPictureShot, 9.6, white);
}

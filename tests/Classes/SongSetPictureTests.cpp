// The first song set's later levels pictured at a chosen moment, each from
// a frame its played run already shoots (SongSetRuns.h: the game bundle
// started from its page's save and played with the pad by its events
// file).  Each level stands on the song road's track, so the track's grey
// behind the rider and the game view's backdrop beside it are where the
// level's game camera puts them at the shot's level time
// (GameLevelPicture.h); each level's own pieces, unlit boxes, show their
// material's colour at the pixel their authored place projects to.
#include "tests/Classes/GameLevelPicture.h"
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongSetRuns.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr double kWhiteSun[3] = {1.0, 1.0, 1.0};

// A played run's shot and its level time, the run and shot read well.
struct LevelShot
{
    zeruz_test::Png png;
    double level = 0.0;
};

// A played run's shot at `tick`, kept for the contact sheet as `name`.
LevelShot ShotOf(const zeruz_test::SharedRun& run, const char* file, int tick, const std::string& name)
{
    LevelShot shot;
    EXPECT_TRUE(run.Succeeded()) << run.log;
    shot.png = zeruz_test::ReadPng(run.File(file));
    EXPECT_TRUE(shot.png.read) << file << "\n" << run.log;
    if (shot.png.read)
        levelpicture::KeepPicture(run.File(file), name);
    shot.level = zeruz_test::RoadLevelAtTick(run.log, tick);
    return shot;
}

// The pixel a world point projects to under the level's camera at the
// shot's level time (the rider on the track's centre line).
bool PixelOf(const LevelShot& shot, levelview::V3 point, int* x, int* y)
{
    double px = 0, py = 0;
    if (!levelview::Project(levelview::CameraAt(shot.level, 0.0), point, shot.png.width, shot.png.height, &px, &py))
        return false;
    *x = int(std::lround(px)), *y = int(std::lround(py));
    return *x >= 0 && *x < shot.png.width && *y >= 0 && *y < shot.png.height;
}

// An unlit box's middle at the pixel its centre projects to: its colour
// (each channel 0 to 1) under the game view's overlay.
void ExpectUnlitAt(const LevelShot& shot, const std::string& what, levelview::V3 centre, const double colour[3])
{
    int x = 0, y = 0;
    ASSERT_TRUE(PixelOf(shot, centre, &x, &y)) << what << " off the screen at " << shot.level;
    const double keeps = levelview::OverlayKeeps(x, y, shot.png.width, shot.png.height);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(shot.png.At(x, y)[c], 255.0 * colour[c] * keeps, 3.0) << what << " at " << x << "," << y << " channel " << c << ", level " << shot.level;
}

// The game view's backdrop where a hidden piece stood: the palette's band
// at the column under the fog, under the overlay.
void ExpectBackdropAt(const LevelShot& shot, const std::string& what, levelview::V3 point)
{
    int x = 0, y = 0;
    ASSERT_TRUE(PixelOf(shot, point, &x, &y)) << what << " off the screen at " << shot.level;
    const double keeps = levelview::OverlayKeeps(x, y, shot.png.width, shot.png.height);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(shot.png.At(x, y)[c], keeps * levelview::Backdrop(c, x, shot.png.width), 2.5)
            << what << " at " << x << "," << y << " channel " << c << ", level " << shot.level;
}

void ExpectTrackAndBackdrop(const LevelShot& shot)
{
    levelpicture::ExpectTrackAt(shot.png, shot.level, kWhiteSun, levelpicture::kTitleAmbient);
    levelpicture::ExpectBackdropBesideTheTrack(shot.png, shot.level);
}
}  // namespace

// Page 3's boss encounter 6.5 s in, before the shoot window: the red
// obstacle at (-6, 0.75, 58) and the green wolf at (5, 1.5, 62) ahead of
// the rider (descriptions/song-set-boss.txt), over the track and backdrop.
TEST(PictureSuiteGame, TheThirdSongsLevelShowsItsObstacleAndWolfAheadOfTheRider)
{
    const LevelShot shot = ShotOf(zeruz_test::ThirdSongRun(), "picture.png", zeruz_test::kSongSetPictureShot, "GameLevelThree");
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_NEAR(shot.level, 6.5, 0.1);
    ExpectTrackAndBackdrop(shot);
    constexpr double red[3] = {1, 0, 0}, green[3] = {0, 1, 0};
    ExpectUnlitAt(shot, "the obstacle", {-6, 0.75, 58}, red);
    ExpectUnlitAt(shot, "the wolf", {5, 1.5, 62}, green);
}

// Page 5's car level 6.5 s in, over the track either side of the car and
// on its centre line behind it (the places 1.5 across are under the car's
// wheel marks) and the backdrop beside it.  The car's blue body
// (descriptions/song-set-car.txt) rides with the rider on the track's
// centre line: its middle 0.55 over the track, its rear face 1.3 behind
// the rider, probed just inside it, below the rider and its ride.
TEST(PictureSuiteGame, TheFifthSongsLevelShowsItsCarOnTheTrack)
{
    const LevelShot shot = ShotOf(zeruz_test::CarPlayRun(), "picture.png", zeruz_test::kSongSetPictureShot, "GameLevelFive");
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_NEAR(shot.level, 6.5, 0.1);
    levelpicture::ExpectTrackAt(shot.png, shot.level, kWhiteSun, levelpicture::kTitleAmbient, {-2.7, 0.0, 2.7}, false);
    levelpicture::ExpectBackdropBesideTheTrack(shot.png, shot.level);
    const double s = 20.0 * levelview::SlotDistance(shot.level);
    const levelview::V3 rear = levelview::TrackCentre(s) + levelview::kUp * 0.55 - levelview::TrackForward(s) * 1.25;
    constexpr double blue[3] = {0.1, 0.3, 1};
    ExpectUnlitAt(shot, "the car's body", rear, blue);
}

// Page 7's wolf pack 6.5 s in: its two green wolves at (-6, 0.75, 58) and
// (5, 1.5, 62) (descriptions/song-set-pack.txt); 11.3 s in, both killed,
// the backdrop where the leader stood.
TEST(PictureSuiteGame, TheSeventhSongsLevelShowsItsWolvesUntilTheirKills)
{
    const zeruz_test::SharedRun& run = zeruz_test::SeventhSongRun();
    const LevelShot wolves = ShotOf(run, "picture.png", zeruz_test::kSongSetPictureShot, "GameLevelSeven");
    const LevelShot after = ShotOf(run, "after.png", zeruz_test::kSeventhSongAfterShot, "GameLevelSevenAfterKills");
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_NEAR(wolves.level, 6.5, 0.1);
    ExpectTrackAndBackdrop(wolves);
    constexpr double green[3] = {0, 1, 0};
    ExpectUnlitAt(wolves, "the first wolf", {-6, 0.75, 58}, green);
    ExpectUnlitAt(wolves, "the leader", {5, 1.5, 62}, green);
    ExpectTrackAndBackdrop(after);
    ExpectBackdropAt(after, "where the leader stood", {5, 1.5, 62});
}

// Page 8's mounted encounter about 4 s in: the magenta boss box at
// (10, 5, 48) and mount B's green box 1.5 left and 1 up of its rest at
// (-8.5, 3, 40) (descriptions/song-set-mounted.txt); 6.5 s in, past mount
// B's switch at 5.75 s and the boss's hiding at 6 s, the backdrop where
// both stood.
TEST(PictureSuiteGame, TheEighthSongsLevelShowsItsBossAndRestingMountUntilTheSwitch)
{
    const zeruz_test::SharedRun& run = zeruz_test::EighthSongRun();
    const LevelShot boss = ShotOf(run, "boss.png", zeruz_test::kEighthSongBossShot, "GameLevelEightBoss");
    const LevelShot switched = ShotOf(run, "picture.png", zeruz_test::kSongSetPictureShot, "GameLevelEight");
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_NEAR(boss.level, 4.0, 0.1);
    ASSERT_NEAR(switched.level, 6.5, 0.1);
    ExpectTrackAndBackdrop(boss);
    constexpr double magenta[3] = {1, 0, 1}, green[3] = {0, 1, 0};
    ExpectUnlitAt(boss, "the boss", {10, 5, 48}, magenta);
    ExpectUnlitAt(boss, "mount B at its rest", {-10, 4, 40}, green);
    ExpectTrackAndBackdrop(switched);
    ExpectBackdropAt(switched, "where the boss stood", {10, 5, 48});
    ExpectBackdropAt(switched, "where mount B rested", {-10, 4, 40});
}

// Page 9's rival riders 6.5 s in, over the track and backdrop.
TEST(PictureSuiteGame, TheNinthSongsLevelShowsItsTrack)
{
    const LevelShot shot = ShotOf(zeruz_test::NinthSongRun(), "picture.png", zeruz_test::kSongSetPictureShot, "GameLevelNine");
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_NEAR(shot.level, 6.5, 0.1);
    ExpectTrackAndBackdrop(shot);
}

// The dragon level's rotors (descriptions/song-set-dragon.txt): 1.5-unit
// boxes centred 2 up at z = 12, the orange one at x = 0 turned clockwise
// (as the camera looks along +z) and the red one at x = -4 the other way,
// each by 60 degrees a second of the level, each with a 0.6-unit tip 1.5
// units from its centre along the rotor's own up, kept upright.  The
// colour (0 none, 1 a rotor's face, 2 a tip's) of the point (x, y) of the
// plane of the boxes' faces toward the camera (z = 11.25) or of the tips'
// (z = 11.7) for a turn of `degrees`; `grow` widens every square.
struct Rotor
{
    double x;
    double sense;
    double face[3], tip[3];
};
constexpr Rotor kDragonRotors[2] = {{0.0, -1.0, {1, 0.5, 0}, {0.6, 0, 1}}, {-4.0, 1.0, {1, 0, 0}, {0, 0, 1}}};
constexpr double kRotorY = 2.0, kRotorFaceZ = 11.25, kTipFaceZ = 11.7;

bool InRotorFace(const Rotor& rotor, double x, double y, double degrees, double grow)
{
    const double a = rotor.sense * degrees * M_PI / 180.0, px = x - rotor.x, py = y - kRotorY;
    const double lx = px * std::cos(a) + py * std::sin(a), ly = -px * std::sin(a) + py * std::cos(a);
    return std::fabs(lx) < 0.75 + grow && std::fabs(ly) < 0.75 + grow;
}

bool InTipFace(const Rotor& rotor, double x, double y, double degrees, double grow)
{
    const double a = rotor.sense * degrees * M_PI / 180.0;
    const double tx = rotor.x - 1.5 * std::sin(a), ty = kRotorY + 1.5 * std::cos(a);
    return std::fabs(x - tx) < 0.3 + grow && std::fabs(y - ty) < 0.3 + grow;
}

// Where the ray of a pixel's centre meets the plane z = `z`.
levelview::V3 PixelRayAt(const levelview::Camera& c, int px, int py, int width, int height, double z)
{
    const double f = 1.0 / std::tan(30.0 * M_PI / 180.0), aspect = double(width) / height;
    const double nx = 2.0 * (px + 0.5) / width - 1.0, ny = 1.0 - 2.0 * (py + 0.5) / height;
    const levelview::V3 d = c.forward + c.right * (nx * aspect / f) + c.up * (ny / f);
    return c.position + d * ((z - c.position.z) / d.z);
}

// Page 10's dragon level about 2.6 s in, the camera on its plain follow
// behind the rider: the dragon mount controller, the level's main actor,
// has turned its two rotors opposite ways and kept their tips upright.  A
// pixel is checked only where its colour is the same for turns two
// frames either side and for squares a twelfth of a unit wider or
// narrower, and a tip's pixel only where no rotor box stands before it.
TEST(PictureSuiteGame, TheTenthSongsRotorsTurnOppositeWaysAndKeepTheirTipsUpright)
{
    const LevelShot shot = ShotOf(zeruz_test::TenthSongRun(), "rotor1.png", zeruz_test::kTenthSongRotorShots[1], "GameLevelTen");
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_NEAR(shot.level, 2.65, 0.1);
    ExpectTrackAndBackdrop(shot);
    const levelview::Camera camera = levelview::CameraAt(shot.level, 0.0);
    const double degrees = 60.0 * shot.level, slack = 2.0, grow = 1.0 / 12.0;
    int checked[2][2] = {{0, 0}, {0, 0}};
    for (int py = 0; py < shot.png.height / 2; ++py)
        for (int px = 0; px < shot.png.width / 2; ++px)
        {
            const levelview::V3 face = PixelRayAt(camera, px, py, shot.png.width, shot.png.height, kRotorFaceZ);
            const levelview::V3 tipFace = PixelRayAt(camera, px, py, shot.png.width, shot.png.height, kTipFaceZ);
            const double keeps = levelview::OverlayKeeps(px, py, shot.png.width, shot.png.height);
            for (int r = 0; r < 2; ++r)
            {
                const Rotor& rotor = kDragonRotors[r];
                bool onFace = true, onTip = true;
                for (const double d : {degrees - slack, degrees + slack})
                    for (const double g : {-grow, grow})
                    {
                        onFace = onFace && InRotorFace(rotor, face.x, face.y, d, g);
                        onTip = onTip && InTipFace(rotor, tipFace.x, tipFace.y, d, g);
                        // The ray between the two planes clear of the box.
                        for (const double z : {kRotorFaceZ, 0.5 * (kRotorFaceZ + kTipFaceZ)})
                        {
                            const levelview::V3 at = PixelRayAt(camera, px, py, shot.png.width, shot.png.height, z);
                            onTip = onTip && !InRotorFace(rotor, at.x, at.y, d, -g);
                        }
                    }
                if (!onFace && !onTip)
                    continue;
                const double* want = onFace ? rotor.face : rotor.tip;
                ++checked[r][onFace ? 0 : 1];
                for (int c = 0; c < 3; ++c)
                {
                    EXPECT_NEAR(shot.png.At(px, py)[c], 255.0 * want[c] * keeps, 3.0)
                        << "rotor " << r << (onFace ? "'s face" : "'s tip") << " at " << px << "," << py << " channel " << c << ", turned "
                        << degrees;
                }
            }
        }
    for (int r = 0; r < 2; ++r)
    {
        EXPECT_GT(checked[r][0], 100) << "rotor " << r << "'s face";
        EXPECT_GT(checked[r][1], 8) << "rotor " << r << "'s tip";
    }
}

// Page 4's rides 7 s in, on the default player's camera once the solo
// mount controller has handed it the track: the track behind the rider
// and the backdrop left of it; the companions' bikes ride over the
// track's left edge and the backdrop right of it.
TEST(PictureSuiteGame, TheFourthSongsLevelShowsItsTrack)
{
    const LevelShot shot = ShotOf(zeruz_test::RidesRun(), "behind.png", zeruz_test::kRidesLeftBehindShot, "GameLevelFour");
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_NEAR(shot.level, 7.0, 0.1);
    levelpicture::ExpectTrackAt(shot.png, shot.level, kWhiteSun, levelpicture::kTitleAmbient, {-1.5, 0.0, 1.5, 2.7});
    const double s = 20.0 * levelview::SlotDistance(shot.level) - 0.4;
    ExpectBackdropAt(shot, "the backdrop left of the track", levelview::TrackCentre(s) + levelview::TrackRight(levelview::TrackForward(s)) * -3.8);
}

// Page 13's beat riders' flash, 0.4 s after the press of action 600 (its
// played run's flash.png).  The beat riders' actor starts the game's
// "BeatFlash" 2D effect, a 16-pixel magenta square, 0.2 s after the press
// where the rider's "EffectAnchor", 2.6 up its leaning model from the
// model's place (the level logger logs that frame), projects under the
// game camera's pose, 30 UI pixels below that point (the small screen's
// UI scale is its height over the HUD's 1080: 5 pixels), and the square
// stays there for its second.  The speed pad's shake turns the drawn camera off its
// pose in those frames (the flow puts the pose back before the frame's
// updates), so the level logger's drawn camera and its turn of each frame
// give the pose the actor reads.  The track's grey shows behind the rider
// under the shot's own drawn camera.
namespace
{
using Quaternion = std::array<double, 4>;  // x, y, z, w
Quaternion Times(const Quaternion& a, const Quaternion& b)
{
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}
levelview::Camera CameraOf(levelview::V3 position, const Quaternion& q)
{
    const auto turn = [&](levelview::V3 v) {
        const levelview::V3 u{q[0], q[1], q[2]}, t = levelview::Cross(u, v) * 2.0;
        return v + t * q[3] + levelview::Cross(u, t);
    };
    levelview::Camera c;
    c.position = position, c.right = turn({1, 0, 0}), c.up = turn({0, 1, 0}), c.forward = turn({0, 0, 1});
    return c;
}
// Each logged frame's level time, player 0's model's place and up, drawn
// camera and the pose under its turn.
struct DrawnFrame
{
    double level = -1.0;
    levelview::V3 model, up;
    levelview::Camera drawn, pose;
    int logged = 0;
};
std::map<int, DrawnFrame> DrawnFramesOf(const std::string& log)
{
    std::map<int, DrawnFrame> frames;
    for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] rider 0 model frame "))
    {
        int frame = 0;
        double level = 0.0;
        levelview::V3 at, up;
        if (std::sscanf(line.c_str(), "%d level=%lf position=%lf,%lf,%lf up=%lf,%lf,%lf", &frame, &level, &at.x, &at.y, &at.z, &up.x, &up.y, &up.z) == 8)
            frames[frame].level = level, frames[frame].model = at, frames[frame].up = up;
    }
    std::map<int, Quaternion> turns;
    for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] camera turn frame "))
    {
        int frame = 0;
        Quaternion q{};
        if (std::sscanf(line.c_str(), "%d q=%lf,%lf,%lf,%lf", &frame, &q[0], &q[1], &q[2], &q[3]) == 5)
            turns[frame] = q;
    }
    for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] drawn camera frame "))
    {
        int frame = 0;
        levelview::V3 at;
        Quaternion q{};
        double fov = 0.0;
        if (std::sscanf(line.c_str(), "%d position=%lf,%lf,%lf rotation=%lf,%lf,%lf,%lf fov=%lf", &frame, &at.x, &at.y, &at.z, &q[0], &q[1], &q[2], &q[3],
                        &fov) != 9 ||
            turns.count(frame) == 0)
            continue;
        EXPECT_NEAR(fov, 60.0, 1e-3) << line;
        const Quaternion& t = turns[frame];
        frames[frame].drawn = CameraOf(at, q);
        frames[frame].pose = CameraOf(at, Times(q, {-t[0], -t[1], -t[2], t[3]}));
        frames[frame].logged = 1;
    }
    return frames;
}
}  // namespace

TEST(PictureSuiteGame, TheThirteenthSongsFlashShowsWhereTheRidersAnchorProjects)
{
    using zeruz_test::kBeatRidersShots;
    const zeruz_test::SharedRun& run = zeruz_test::BeatRidersRun();
    const LevelShot shot = ShotOf(run, "flash.png", kBeatRidersShots[1], "GameLevelThirteen");
    ASSERT_FALSE(::testing::Test::HasFailure());
    const std::map<int, DrawnFrame> frames = DrawnFramesOf(run.log);

    // The press of action 600: the engine frame of the level's last
    // scored press before the action's moment (the score counts in the
    // frame before its line).
    int pressed = -1;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, Game::kLevelScoreLogPrefix))
    {
        int score = 0, at = 0;
        if (std::sscanf(line.c_str(), "score=%d at frame %d", &score, &at) != 2 || score == 0)
            continue;
        const auto frame = frames.find(at - 1);
        if (frame != frames.end() && frame->second.level > 0.0 && frame->second.level <= zeruz_test::kBeatRidersActionAt)
            pressed = at - 1;
    }
    ASSERT_GT(pressed, 0) << run.log;
    ASSERT_GT(frames.at(pressed).level, zeruz_test::kBeatRidersActionAt - 1.0);

    constexpr double kFlashDrop = 30.0 * 180.0 / 1080.0;
    const zeruz_test::ColourPatch flash =
        zeruz_test::ColourPatchOf(shot.png, [](const uint8_t* p, int, int) { return p[0] > 200 && p[2] > 200 && p[1] < 40; });
    ASSERT_GE(flash.pixels, (zeruz_test::kBeatFlashSide - 1) * (zeruz_test::kBeatFlashSide - 1));
    // The frame the actor's timer passes its delay: 0.2 s of 60 Hz frames
    // after the press, give or take the timer's rounding, under the camera
    // the actor reads then (the frame's own or the one before it).
    double nearest = 1e9;
    int at = -1;
    for (int frame = pressed + 10; frame <= pressed + 14; ++frame)
    {
        const auto drawn = frames.find(frame);
        if (drawn == frames.end() || !drawn->second.logged)
            continue;
        double x = 0, y = 0;
        const levelview::V3 anchor = drawn->second.model + drawn->second.up * 2.6;
        ASSERT_TRUE(levelview::Project(drawn->second.pose, anchor, shot.png.width, shot.png.height, &x, &y));
        const double apart = std::hypot(flash.x + 0.5 - x, flash.y + 0.5 - (y + kFlashDrop));
        if (apart < nearest)
            nearest = apart, at = frame;
    }
    EXPECT_LT(nearest, 1.0) << "the square at " << flash.x << "," << flash.y << ", nearest the anchor of frame " << at << " (press " << pressed << ")";

    // The track's centre and inside both edges behind the rider, under the
    // shot's drawn camera, clear of the square.
    const auto drawn = frames.find(kBeatRidersShots[1] + 2);
    ASSERT_TRUE(drawn != frames.end() && drawn->second.logged);
    levelpicture::ExpectTrackUnder(shot.png, drawn->second.drawn, 20.0 * levelview::SlotDistance(drawn->second.level) - 0.4,
                                   levelpicture::kRiderTrackLaterals, kWhiteSun, levelpicture::kTitleAmbient);
}

// Page 14's track encounters about 9.75 s in (its played run's
// picture.png), under the camera its logger logged as drawn in the shot's
// frame.  The rider rides its track library's slot-0 track, half a unit
// along x from the level's own, and since the dual trigger's side-A gate
// 2 to that track's left (descriptions/song-set-encounters-dual.txt,
// -library.txt); the ground drawn is the level's own track, the song
// road's ribbon 3 either side of its centre line.  Behind the rider its
// grey shows across the ribbon clear of the rider's trails (the rider
// rides 1.5 left of the ribbon's centre line), 0.3 inside both its edges,
// and the backdrop 0.8 past them.  The first creature, the unlit magenta
// cube of 1 a side, rests on the level's own track 2 curve units ahead of
// the rider's distance, 3 to its right and 1 up (-entries.txt), turned
// to face the rider about its centre.
TEST(PictureSuiteGame, TheFourteenthSongsLevelShowsItsOwnTrackAndItsRestingCreatureUnderItsDrawnCamera)
{
    const zeruz_test::SharedRun& run = zeruz_test::FourteenthSongRun();
    const LevelShot shot = ShotOf(run, "picture.png", zeruz_test::kFourteenthSongPictureShot, "GameLevelFourteen");
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_NEAR(shot.level, 9.75, 0.1);
    // The engine counts two start-up frames before the first tick.
    levelview::Camera drawn;
    ASSERT_TRUE(levelview::DrawnCamera(run.log, zeruz_test::kFourteenthSongPictureShot + 2, &drawn)) << run.log;
    const double s = 20.0 * levelview::SlotDistance(shot.level);
    levelpicture::ExpectTrackUnder(shot.png, drawn, s - 0.4, {-2.7, -0.6, 0.0, 1.5, 2.7}, kWhiteSun, levelpicture::kTitleAmbient);
    levelpicture::ExpectBackdropUnder(shot.png, drawn, s - 0.4);

    const double ahead = s + 2.0;
    const levelview::V3 creature =
        levelview::TrackCentre(ahead) + levelview::TrackRight(levelview::TrackForward(ahead)) * 3.0 + levelview::kUp * 1.0;
    double x = 0, y = 0;
    ASSERT_TRUE(levelview::Project(drawn, creature, shot.png.width, shot.png.height, &x, &y));
    const int px = int(std::lround(x)), py = int(std::lround(y));
    ASSERT_TRUE(px >= 0 && px < shot.png.width && py >= 0 && py < shot.png.height) << px << "," << py;
    const double keeps = levelview::OverlayKeeps(px, py, shot.png.width, shot.png.height);
    constexpr double magenta[3] = {1, 0, 1};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(shot.png.At(px, py)[c], 255.0 * magenta[c] * keeps, 3.0) << "the first creature at " << px << "," << py << " channel " << c;
    // Its outline, whichever way it turns, is centred on that point within
    // a pixel and a half, and holds at least a face's worth of pixels.
    const levelview::ShadeBlob cube = levelview::FindUnlitShade(shot.png, magenta[0], magenta[1], magenta[2]);
    const levelview::V3 forward = levelview::TrackForward(ahead);
    const levelview::CubeView face = levelview::ProjectBox(drawn, creature, {1, 1, 0}, levelview::TrackRight(forward), levelview::kUp, forward,
                                                           shot.png.width, shot.png.height);
    EXPECT_GT(double(cube.count), 0.6 * face.area) << "the first creature's pixels";
    EXPECT_NEAR(cube.x + 0.5, x, 1.5) << "the first creature's column";
    EXPECT_NEAR(cube.y + 0.5, y, 1.5) << "the first creature's row";
}

// Page 16's sequence in its second launch, a quarter second into the fade
// the A press started (the played run's fade1.png): the backdrop beside
// the track where the level's camera puts it at the shot's level time,
// which the sequence's black cover lets through 1 - d of, d the cover's
// fade value that frame as its logger logged it (twice the fade's time).
TEST(PictureSuiteGame, TheSixteenthSongsSequenceDarkensTheViewByItsCoversFade)
{
    const zeruz_test::SharedRun& run = zeruz_test::SixteenthSongRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const zeruz_test::Png png = zeruz_test::ReadPng(run.File("fade1.png"));
    ASSERT_TRUE(png.read) << run.log;
    levelpicture::KeepPicture(run.File("fade1.png"), "GameLevelSixteenFade");
    // The second launch's level start, and the shot's frame.
    std::vector<double> starts;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, "[TitleDriver] level started at "))
        starts.push_back(std::atof(line.c_str()));
    ASSERT_EQ(starts.size(), 3u) << run.log;
    const int frame = zeruz_test::kSixteenthFadeShots[2] + 2;
    const double level = zeruz_test::TracedFrameTimes(run.log, frame + 1)[size_t(frame)] - starts[1];
    ASSERT_GT(level, 11.0) << "in the sequence";
    double fade = -1.0;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, "[DemoLevel] skip cover frame " + std::to_string(frame) + " "))
        if (const size_t at = line.find(" fade="); at != std::string::npos)
            fade = std::atof(line.c_str() + at + 6);
    ASSERT_GT(fade, 0.3) << run.log;
    ASSERT_LT(fade, 0.8);
    levelpicture::ExpectBackdropBesideTheTrack(png, level, 1.0 - fade);
}

// Page 13's rider 5 about a second into the level (its played run's
// bike.png), under the camera's first key: its bike's yellow frame, a box
// 0.35 wide, 0.4 high and 2 long, shows where its corners project 0.5
// below its place as the bike was built (between the wheels, near the
// ground), from the bike's place the level logger logs in the shot's
// frame; not where a weighted layer 1 of the rig's animator would hold it
// (8 pixels higher).
TEST(PictureSuiteGame, TheThirteenthSongsFifthRiderRidesItsBikeWithItsFrameLow)
{
    const zeruz_test::SharedRun& run = zeruz_test::BeatRidersRun();
    const LevelShot shot = ShotOf(run, "bike.png", zeruz_test::kBeatRidersBikeShot, "GameLevelThirteenBike");
    ASSERT_FALSE(::testing::Test::HasFailure());
    const int frame = zeruz_test::kBeatRidersBikeShot + 2;
    levelview::Camera drawn;
    ASSERT_TRUE(levelview::DrawnCamera(run.log, frame, &drawn)) << run.log;
    levelview::V3 at, up, forward;
    bool logged = false;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, "[DemoLevel] rider 5 rig frame " + std::to_string(frame) + " "))
        logged = std::sscanf(line.c_str(), "level=%*f fx=%*d part=%*f,%*f,%*f at=%lf,%lf,%lf up=%lf,%lf,%lf forward=%lf,%lf,%lf", &at.x, &at.y, &at.z, &up.x,
                             &up.y, &up.z, &forward.x, &forward.y, &forward.z) == 9;
    ASSERT_TRUE(logged) << run.log;
    // The frame's middle: 0.33 up the bike as built, -0.17 in "LowRide".
    const levelview::V3 size{0.35, 0.4, 2.0}, right = levelview::Cross(up, forward);
    const levelview::CubeView low = levelview::ProjectBox(drawn, at + up * -0.17, size, right, up, forward, shot.png.width, shot.png.height);
    const levelview::CubeView built = levelview::ProjectBox(drawn, at + up * 0.33, size, right, up, forward, shot.png.width, shot.png.height);
    // Yellow: red and green well above blue, on the picture's left third,
    // clear of player 0's bike in its middle.
    const zeruz_test::ColourPatch frameBox = zeruz_test::ColourPatchOf(shot.png, [&](const uint8_t* p, int x, int) {
        return x < shot.png.width / 3 && p[0] > 30 && p[1] > 0.6 * p[0] && p[2] < 0.35 * p[0];
    });
    ASSERT_GT(frameBox.pixels, 0.4 * low.area) << "rider 5's frame, its outline " << low.area << " pixels";
    EXPECT_LT(frameBox.pixels, low.area + 0.6 * low.perimeter);
    // Its height on the picture to a pixel and a half; across, the back
    // wheel, nearer the camera, hides the frame's near end, moving the
    // patch's middle up to 3 pixels ahead of the outline's.
    EXPECT_NEAR(frameBox.y + 0.5, low.y, 1.5) << "the low outline's middle at " << low.x << "," << low.y;
    EXPECT_NEAR(frameBox.x + 0.5, low.x, 3.0) << "the low outline's middle at " << low.x << "," << low.y;
    EXPECT_GT(std::abs(frameBox.y + 0.5 - built.y), 5.0) << "the outline where the bike was built, at " << built.x << "," << built.y;
}

// The game's fifth song, page 5's level (Assets/Scenes/LevelFive.zeruz,
// data/descriptions/song-set-car.txt): the rider drives a car.  Each case
// reads one shared run of bin/Game from a save whose first four songs are
// done (tests/Classes/SongSetSave.h), so the title opens the carousel on
// page 5: data/events/game-car-song.events plays the level to its result,
// game-car-song-fail.events fails it at its required action and plays the
// restart through.
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/LevelRunsLog.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SavedRecord.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongSetRuns.h"
#include "tests/Classes/SongSetSave.h"
#include "tests/support/TempDir.h"

#include "game/demo/DemoLevelLogger.h"
#include "game/frontend/TitleDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double kCarRate = 48000.0;
using zeruz_test::CarPlayRun;
using zeruz_test::kCarPage;
// The failed run's length (its restarted level over by about tick 2300)
// and a shot 11 s into the restarted level.
constexpr int kCarFailTicks = 2480, kCarRestartedShot = 1750;

const zeruz_test::SharedRun& CarFailRun()
{
    static const zeruz_test::SharedRun run = zeruz_test::SharedRoadRun(
        zeruz_test::SongSetRunMaking("game-car-song-fail.events", kCarFailTicks, zeruz_test::RoadShots({{kCarRestartedShot, "restarted.png"}}), kCarPage));
    return run;
}


// The run launched page 5's own scene, completed it with a score, saved it
// as song 5's best and kept the four songs before it.
void ExpectCarSongSaved(const zeruz_test::SharedRun& run)
{
    const zeruz_test::DriverLevel level = zeruz_test::DriverLevelOf(run.log);
    EXPECT_EQ(level.launched, "scene=Assets/Scenes/LevelFive.zeruz page=5") << run.log;
    ASSERT_GT(level.score, 0) << run.log;
    EXPECT_EQ(level.best, level.score);
    EXPECT_EQ(level.saved, 1);
    const std::string record = zeruz_test::ReadFile(run.File(zeruz_test::kSongSetSavePath));
    ASSERT_EQ(record.size(), static_cast<size_t>(Game::SaveData::kRecordBytes));
    EXPECT_EQ(zeruz_test::SavedRecordValue(record, Game::SaveData::kSongBase + Game::SaveData::kSongStride * (kCarPage - 1)), level.score);
    for (int song = 0; song + 1 < kCarPage; ++song)
    {
        EXPECT_EQ(zeruz_test::SavedRecordValue(record, Game::SaveData::kSongBase + Game::SaveData::kSongStride * song), zeruz_test::SongSetSavedBest(song))
            << "song " << song + 1 << "'s best kept";
    }
}

// The capture's peak, with sox's word on clipping.
void ExpectCarSongUnclipped(const zeruz_test::SharedRun& run, const zeruz_test::TempDir& dir)
{
    const std::string stats = dir.File("stats.txt");
    ASSERT_EQ(std::system(("sox " + zeruz_test::Quote(run.File("out.wav")) + " -n stats >" + zeruz_test::Quote(stats) + " 2>&1").c_str()), 0);
    const std::string text = zeruz_test::ReadFile(stats);
    EXPECT_EQ(text.find("clipped"), std::string::npos) << text;
    for (const char* key : {"Min level", "Max level"})
    {
        const size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_LT(std::fabs(std::atof(text.c_str() + at + std::string(key).size())), 0.94) << text;
    }
}

// The car's blue body (the material's (0.1, 0.3, 1), which the game view
// only dims) and its yellow wing (1, 0.85, 0) in a shot of the level.
struct CarPatch
{
    int pixels = 0;
    double x = 0.0, y = 0.0, red = 0.0, green = 0.0;
};
template <typename Test>
CarPatch CarPatchOf(const zeruz_test::Png& png, Test test)
{
    CarPatch patch;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
            if (const uint8_t* p = png.At(x, y); test(p))
                ++patch.pixels, patch.x += x, patch.y += y, patch.red += p[0] / double(p[2] + 1), patch.green += p[1] / double(p[2] + 1);
    if (patch.pixels > 0)
        patch.x /= patch.pixels, patch.y /= patch.pixels, patch.red /= patch.pixels, patch.green /= patch.pixels;
    return patch;
}
// A pixel of the body's blue: red under a fifth of blue, green between a
// fifth and two fifths (the backdrop's blue bands hold more red).
bool CarBlue(const uint8_t* p) { return p[2] > 100 && p[0] < 0.2 * p[2] && p[1] > 0.2 * p[2] && p[1] < 0.4 * p[2]; }
// The car rides on the rider, who rides the track's centre line in the
// middle of the game camera's view (160 of 320 pixels): its body is a
// patch of blue about the screen's middle column whose red and green are
// the material's tenth and three tenths of its blue, with the yellow wing
// above its middle.  Its rear face, 1.4 wide, stands 1.3 behind the rider
// and 0.55 over the track, the camera 6 behind and 2 over the rider
// looking at it: 4.92 deep, so 1.4 x 90 / tan 30 degrees / 4.92 = 44.4
// pixels across the 180-row view of 60 degrees; the patch's widest row is
// that face's, unless pieces of the level beside the car hide its edges
// (FACE_CLEAR false).
void ExpectTheCarInTheShot(const zeruz_test::Png& png, const char* what, bool faceClear)
{
    const CarPatch body = CarPatchOf(png, CarBlue);
    ASSERT_GT(body.pixels, 300) << what << ": the car's body";
    EXPECT_NEAR(body.x, 159.5, 4.0) << what;
    EXPECT_NEAR(body.red, 0.1, 0.03) << what;
    EXPECT_NEAR(body.green, 0.3, 0.03) << what;
    int widest = 0;
    for (int y = 0; faceClear && y < png.height; ++y)
    {
        int left = png.width, right = -1;
        for (int x = 0; x < png.width; ++x)
            if (CarBlue(png.At(x, y)))
                left = std::min(left, x), right = std::max(right, x);
        widest = std::max(widest, right - left + 1);
    }
    if (faceClear)
    {
        EXPECT_NEAR(widest, 44.4, 3.0) << what << ": its rear face's width";
    }
    const CarPatch wing = CarPatchOf(png, [](const uint8_t* p) { return p[0] > 100 && std::fabs(p[1] / double(p[0]) - 0.85) < 0.08 && p[2] < 0.25 * p[0]; });
    EXPECT_GT(wing.pixels, 20) << what << ": the car's wing";
    EXPECT_NEAR(wing.x, 159.5, 6.0) << what;
    EXPECT_LT(wing.y, body.y) << what << ": the wing stands over the body";
}

// A tone's amplitude over both channels of a capture, over the quarter
// second from a level time.
double CarToneOver(const std::vector<double>& left, const std::vector<double>& right, double start, double level, double f)
{
    const size_t from = static_cast<size_t>((start + level) * kCarRate);
    return std::hypot(zeruz_test::ToneAmplitude(left, from, 12000, f, kCarRate), zeruz_test::ToneAmplitude(right, from, 12000, f, kCarRate));
}

// The rider's speed ratio (its speed along the track over the tunables'
// 40 a second of top speed) over the quarter second from a level time:
// slot 0's distance curve eases in and out over the level's 20 s along the
// track's 21 centre points, 5 apart in z.
double CarSpeedRatio(double level)
{
    auto along = [](double t) {
        const double u = std::min(std::max(t / 20.0, 0.0), 1.0), s = 20.0 * (3.0 * u * u - 2.0 * u * u * u);
        auto point = [](int i) { return std::pair<double, double>{0.1 * (i - 10) * (i - 10), 5.0 * i}; };
        double length = 0.0;
        for (int i = 0; i < 20; ++i)
        {
            const auto [ax, az] = point(i);
            const auto [bx, bz] = point(i + 1);
            const double piece = std::hypot(bx - ax, bz - az);
            length += piece * std::min(std::max(s - i, 0.0), 1.0);
        }
        return length;
    };
    return (along(level + 0.25) - along(level)) / 0.25 / 40.0;
}

// The logger's lines of the rider's lateral offset as the stick moves it:
// level time and offset.
std::vector<std::pair<double, double>> CarLaneMoves(const std::string& log)
{
    std::vector<std::pair<double, double>> moves;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kDemoLevelLogPrefix))
    {
        double level = 0.0, lateral = 0.0;
        if (std::sscanf(line.c_str(), "lane frame %*d level=%lf lateral=%lf", &level, &lateral) == 2)
            moves.emplace_back(level, lateral);
    }
    return moves;
}

// The stick steers the car after the restart, past the level's speed pad
// (about 6.9 s in): held right for half a second about 11.4 s into the
// restarted run (the first run fails 6.2 s in, so every move after 7 s is
// the restarted run's), it takes the rider more than a unit right of the
// centre line it kept until then.
void ExpectTheStickSteersAfterTheRestart(const std::string& log)
{
    double low = 1e9, high = -1e9;
    for (const auto& [level, lateral] : CarLaneMoves(log))
        if (level > 7.0)
            low = std::min(low, lateral), high = std::max(high, lateral);
    ASSERT_GT(high, low) << "the restarted run's steer moved nothing\n" << log;
    EXPECT_GT(low, -0.05) << "nothing steered it left\n" << log;
    EXPECT_GT(high, 1.0) << "the restarted run's steer right\n" << log;
}
}  // namespace

// The car song played from its page to its result with the pad: page 5's
// own scene launched, its required action met (opened once, no failure),
// the result saved as song 5's best with the four songs before it kept.
// The car is seen on the rider all level: its body and wing in the shots
// 5 s and 18 s in.  It is heard: its sounds, fully 3D under their spatial
// settings (volume 1 at the car falling to 0 at 100 units) with the
// listener on the game camera a few units behind, are the idle one-shot
// (660 Hz at a tenth of full scale) silent before the drive actor's start
// frame (2 s), rising over the second after it and then at the rolloff's
// share for a listener within 10 units, below the 2D level; and the speed
// source (1760 Hz) at that level times the rider's speed ratio, which the
// track's slot curve gives; the engine layers and the rev stay silent.
// The song's clicks come 0.5 s apart (120 a minute, the page's tempo) and
// no sample clips.  (These cases took over the car's fixture bundles'.)
TEST(PlayerBinary, TheCarSongPlaysFromItsPageToASavedResultWithTheCarSeenAndHeard)
{
    const zeruz_test::SharedRun& run = CarPlayRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    ExpectCarSongSaved(run);
    const zeruz_test::LevelRuns runs = zeruz_test::ReadLevelRuns(run.log);
    EXPECT_EQ(runs.requiredFrames.size(), 1u) << run.log;
    EXPECT_TRUE(runs.failFrames.empty()) << run.log;

    // 5 s in the level's cyan gates stand either side of the car.
    for (const auto& [shot, faceClear] : {std::pair{"early.png", false}, std::pair{"level.png", true}})
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(run.File(shot));
        ASSERT_TRUE(png.read) << shot;
        ExpectTheCarInTheShot(png, shot, faceClear);
    }

    zeruz_test::TempDir dir;
    ExpectCarSongUnclipped(run, dir);
    const double start = zeruz_test::LevelStartDsp(run.log);
    ASSERT_GT(start, 0.0) << run.log;
    const std::vector<double> left = zeruz_test::WavLeftChannel(run.File("out.wav"), dir.File("left.dat"));
    ASSERT_EQ(std::system(("sox " + zeruz_test::Quote(run.File("out.wav")) + " " + zeruz_test::Quote(dir.File("right.wav")) + " remix 2").c_str()), 0);
    const std::vector<double> right = zeruz_test::WavLeftChannel(dir.File("right.wav"), dir.File("right.dat"));
    ASSERT_GE(left.size(), size_t((start + 18.0) * kCarRate));
    ASSERT_EQ(left.size(), right.size());
    EXPECT_LT(CarToneOver(left, right, start, 1.75, 660.0), 0.003) << "before the start frame";
    const double idle = CarToneOver(left, right, start, 9.0, 660.0);
    EXPECT_GT(idle, 0.1 * (1.0 - 10.0 / 100.0));
    EXPECT_LT(idle, 0.1 - 0.002) << "the rolloff, not the 2D level";
    // Over 2.5 to 2.75 s the fade's mean is 0.625.
    EXPECT_NEAR(CarToneOver(left, right, start, 2.5, 660.0), 0.625 * idle, 0.004);
    for (double t : {4.0, 13.0})
    {
        EXPECT_NEAR(CarToneOver(left, right, start, t, 660.0), idle, 0.003) << t;
    }
    for (double t : {4.0, 9.0, 13.0})
    {
        EXPECT_NEAR(CarToneOver(left, right, start, t, 1760.0) / idle, CarSpeedRatio(t), 0.015) << t;
    }
    // Past the page's preview (8 s) the engine layers and the rev, which
    // follow a drive and a motion across the track the rider does not
    // make, are silent.
    for (double t : {9.0, 13.0})
        for (double silent : {440.0, 880.0, 1320.0})
        {
            EXPECT_LT(CarToneOver(left, right, start, t, silent), 0.01) << t << " s, " << silent << " Hz";
        }

    // The song's clicks (0.3) over the 8 s from 9 s in, 120 a minute.
    std::vector<double> onsets;
    size_t loud = 0;
    for (size_t i = size_t((start + 9.0) * kCarRate); i < size_t((start + 17.0) * kCarRate); ++i)
        if (std::fabs(left[i]) > 0.2)
        {
            if (loud == 0 || i - loud > size_t(0.1 * kCarRate))
                onsets.push_back(static_cast<double>(i) / kCarRate);
            loud = i;
        }
    // The judged hits' sounds come between them: every beat after the
    // first click has its click, to two samples.
    ASSERT_FALSE(onsets.empty()) << "the song's clicks over 8 s";
    for (int beat = 1; beat < 16; ++beat)
    {
        const double at = onsets[0] + 0.5 * beat;
        EXPECT_TRUE(std::any_of(onsets.begin(), onsets.end(), [&](double t) { return std::fabs(t - at) <= 2.0 / kCarRate; })) << "no click at " << at;
    }
}

// The level's two data-only components (descriptions/song-set-car-inert.txt),
// which nothing reads, are alive mid-level: the runner's data under the
// root and the merge box round the car's body.
TEST(PlayerBinary, TheCarSongsLevelHoldsItsDataOnlyComponentsAlive)
{
    const zeruz_test::SharedRun& run = CarPlayRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const zeruz_test::ComponentsAlive alive = zeruz_test::ComponentsAliveAt(run.log, zeruz_test::kCarComponentsFrame);
    ASSERT_TRUE(alive.listed) << run.log;
    for (const char* name : {"Game.LevelRunnerData", "Game.MeshCombineVolume", "Game.CarDriveActor"})
    {
        EXPECT_EQ(alive.classes.count(name), 1u) << name << " is not alive in the car's level";
    }
}

// The car song failed at its required action and played again: the run
// fails as the action's late span runs out 6 s in, the flow restarts the
// level at its 5 s checkpoint, where the action opens again and, pressed,
// lets the level play out to its result, saved as song 5's best with the
// four before it kept; the stick steers the car after the restart.  The level's reset before the restart hides the
// car and the restart shows it again: 11 s into the restarted level it
// rides on the rider as before.  No sample of its 41 s clips.
TEST(PlayerBinary, TheCarSongFailsAtItsRequiredActionAndRestartsToASavedResult)
{
    const zeruz_test::SharedRun& run = CarFailRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    zeruz_test::ExpectFailedAtTheRequiredActionAndRestartedAtFive(zeruz_test::ReadLevelRuns(run.log), run.log);
    ExpectCarSongSaved(run);
    ExpectTheStickSteersAfterTheRestart(run.log);
    const zeruz_test::Png png = zeruz_test::ReadPng(run.File("restarted.png"));
    ASSERT_TRUE(png.read) << run.log;
    ExpectTheCarInTheShot(png, "restarted", true);
    zeruz_test::TempDir dir;
    ExpectCarSongUnclipped(run, dir);
}

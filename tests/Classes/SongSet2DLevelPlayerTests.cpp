// The game's 2D level, page 6 of the first song set, played headless from
// the title through its page to its result on a save whose first five
// songs are done (SongSetSave.h): data/events/game-sixth-song.events plays
// it, data/events/game-sixth-song-fail.events misses its required action
// and takes the restart.  One shared run of each, on the smallest screen
// (320 x 180, a UI scale of 1/6); every case reads those two runs.
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/LevelRunsLog.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SavedRecord.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongClicks.h"
#include "tests/Classes/SongSetSave.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/level2d/Level2DDemo.h"

namespace
{
constexpr int kPage = 6;
// The play run: past its level's end (about tick 2100) into the flow's
// leave, its result on the counter at tick 2200; the picture's tick, 4.78 s
// into the level, while the destroyed target's effect plays.
constexpr int kPlayTicks = 2300, kPictureShot = 1268, kResultShot = 2200;
// The failed and restarted run, past the restarted level's end.
constexpr int kFailTicks = 2480, kFailResultShot = 2340;

const zeruz_test::SharedRun& PlayRun()
{
    static const zeruz_test::SharedRun run = zeruz_test::RunSharedPlayer(
        "Game",
        "--frames " + std::to_string(kPlayTicks) + " --trace-time --events {run}/game-sixth-song.events --audio-wav {run}/out.wav" +
            zeruz_test::kSharedSmallDeviceOption + zeruz_test::RoadShots({{kPictureShot, "picture.png"}, {kResultShot, "result.png"}}),
        {zeruz_test::SharedSmallDeviceInput(), zeruz_test::RoadEventsInput("game-sixth-song.events"), zeruz_test::SongSetSaveInput(kPage)});
    return run;
}

const zeruz_test::SharedRun& FailRun()
{
    static const zeruz_test::SharedRun run = zeruz_test::RunSharedPlayer(
        "Game",
        "--frames " + std::to_string(kFailTicks) + " --trace-time --events {run}/game-sixth-song-fail.events --audio-wav {run}/out.wav" +
            zeruz_test::kSharedSmallDeviceOption + zeruz_test::RoadShots({{kFailResultShot, "result.png"}}),
        {zeruz_test::SharedSmallDeviceInput(), zeruz_test::RoadEventsInput("game-sixth-song-fail.events"), zeruz_test::SongSetSaveInput(kPage)});
    return run;
}

// The level's 2D watch's lines (Level2DDemo in scene 3).
std::vector<std::string> WatchLines(const std::string& log) { return zeruz_test::ScriptLines(log, Game::Level2DDemo::kLevelLogPrefix); }

// One change of an element's contact flags the watch logged.
struct ElementChange
{
    double t = 0.0;
    int element = -1, kind = -1, touched = 0, dying = 0, leaving = 0, flag = 0;
    double x = 0.0, y = 0.0;
};
std::vector<ElementChange> ElementChanges(const std::string& log, int kind)
{
    std::vector<ElementChange> changes;
    for (const std::string& line : WatchLines(log))
    {
        ElementChange c;
        if (std::sscanf(line.c_str(), "pass=%*d t=%lf element=%d kind=%d touched=%d dying=%d leaving=%d flag=%d at %lf %lf", &c.t, &c.element, &c.kind,
                        &c.touched, &c.dying, &c.leaving, &c.flag, &c.x, &c.y) == 9 &&
            c.kind == kind)
            changes.push_back(c);
    }
    return changes;
}

// The level times of the figure's shots.
std::vector<double> ShotTimes(const std::string& log)
{
    std::vector<double> times;
    for (const std::string& line : WatchLines(log))
    {
        double t = 0.0;
        if (std::sscanf(line.c_str(), "pass=%*d t=%lf shot next pool=", &t) == 1 && line.find("shot next pool=") != std::string::npos)
            times.push_back(t);
    }
    return times;
}

// The run's save holds `score` as song 6's best and keeps the five
// songs' bests the starting save gave.
void ExpectSixthSongSaved(const zeruz_test::SharedRun& run, int score)
{
    const std::string record = zeruz_test::ReadFile(run.File(zeruz_test::kSongSetSavePath));
    ASSERT_EQ(record.size(), static_cast<size_t>(Game::SaveData::kRecordBytes));
    EXPECT_EQ(zeruz_test::SavedRecordValue(record, Game::SaveData::kSongBase + Game::SaveData::kSongStride * (kPage - 1)), score) << "song 6's best";
    for (int song = 0; song + 1 < kPage; ++song)
    {
        EXPECT_EQ(zeruz_test::SavedRecordValue(record, Game::SaveData::kSongBase + Game::SaveData::kSongStride * song), zeruz_test::SongSetSavedBest(song))
            << "song " << song + 1 << "'s best kept";
    }
}

// The run's end: its level complete with a score, saved as song 6's best
// (the five before it kept), and the result on the counter in the shot
// taken early in the flow's leave, whose last second hides it.
void ExpectASavedResult(const zeruz_test::SharedRun& run, int resultShot)
{
    const zeruz_test::DriverLevel level = zeruz_test::DriverLevelOf(run.log);
    ASSERT_GT(level.score, 0) << run.log;
    EXPECT_EQ(level.best, level.score);
    EXPECT_EQ(level.saved, 1);
    ExpectSixthSongSaved(run, level.score);
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_LT(level.leave, resultShot) << run.log;
    ASSERT_LT(resultShot, level.leave + 30) << run.log;
    const zeruz_test::Png result = zeruz_test::ReadPng(run.File("result.png"));
    ASSERT_TRUE(result.read) << run.log;
    EXPECT_GT(zeruz_test::NoRankResultInk(result).digits, 66) << "the result's digits";
}

// The capture's sound: no clipped sample, below 0.94, and the song's own
// clicks (0.3 of full scale) 0.4 s apart, page 6's 150 a minute, over the
// 8 s from `from` seconds of the capture.
void ExpectTheSongUnclipped(const zeruz_test::SharedRun& run, double from)
{
    zeruz_test::TempDir dir;
    const std::string stats = dir.File("stats.txt");
    ASSERT_EQ(std::system(("sox " + zeruz_test::Quote(run.File("out.wav")) + " -n stats >" + zeruz_test::Quote(stats) + " 2>&1").c_str()), 0);
    const std::string text = zeruz_test::ReadFile(stats);
    EXPECT_EQ(text.find("clipped"), std::string::npos) << text;
    const size_t pk = text.find("Pk lev dB");
    ASSERT_NE(pk, std::string::npos) << text;
    EXPECT_LT(std::atof(text.c_str() + pk + 9), 20.0 * std::log10(0.94)) << text;
    zeruz_test::ExpectSecondSongClicks(zeruz_test::WavLeftChannel(run.File("out.wav"), dir.File("left.dat")), from);
}
}  // namespace

// Page 6 launches its own scene, a 2D level under the real flow: its
// runner sets up the 2D controller as its level component (the watch sees
// the figure and both backgrounds), the pad's presses meet its timed
// actions and its required one, and its score is saved as song 6's best
// beside the five before it.  The result shows on the counter during the
// flow's leave.
TEST(PlayerBinary, TheGamesSixthPagePlaysItsTwoDLevelToASavedResult)
{
    const zeruz_test::SharedRun& run = PlayRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    const zeruz_test::DriverLevel level = zeruz_test::DriverLevelOf(run.log);
    EXPECT_EQ(level.launched, "scene=Assets/Scenes/LevelSix.zeruz page=6") << run.log;
    const std::vector<std::string> watch = WatchLines(run.log);
    ASSERT_FALSE(watch.empty()) << run.log;
    EXPECT_EQ(watch[0].substr(watch[0].find("figure=")), "figure=1 backgrounds=2 parallax=1.000") << watch[0];
    const zeruz_test::LevelRuns runs = zeruz_test::ReadLevelRuns(run.log);
    EXPECT_EQ(runs.requiredFrames.size(), 1u) << run.log;
    EXPECT_TRUE(runs.failFrames.empty()) << run.log;
    ExpectASavedResult(run, kResultShot);
    if (::testing::Test::HasFatalFailure())
        return;
    // The song of page 6 over the level's middle, 8 to 16 s in.
    const double started = zeruz_test::LevelStartedAt(run.log);
    ASSERT_GT(started, 0.0) << run.log;
    ExpectTheSongUnclipped(run, started + 8.0);
}

// Each judged timed action reaches the controller as the level's main
// actor: the figure shoots (the watch sees its next shot pool), from the
// first timed action 3.5 s in on, one shot a timed action.  Its first
// shot rests a quarter beat 80 px right of it, (-400, 200), then flies
// along its row at 600 px/s and meets the target's left edge (220) less
// the shot's half (16): about a second later the target dies where it
// stands, (300, 200).  At 15 s the
// second background's frame comes: the dissolve through black switches it
// at its half, 0.5 s on.
TEST(PlayerBinary, TheGamesTwoDLevelsShotsOnTheBeatDestroyItsTargetAndItsBackgroundsSwitchAtTheirFrame)
{
    const zeruz_test::SharedRun& run = PlayRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const std::vector<double> shots = ShotTimes(run.log);
    ASSERT_EQ(shots.size(), 4u) << "one a timed action";
    for (size_t i = 0; i < shots.size(); ++i)
    {
        EXPECT_NEAR(shots[i], 3.5 + 4.0 * double(i), 0.4) << "timed action " << i << "'s moment";
    }
    const std::vector<ElementChange> target = ElementChanges(run.log, 2);
    ASSERT_FALSE(target.empty()) << run.log;
    const ElementChange& hit = target[0];
    EXPECT_EQ(hit.dying, 1) << "destroyed";
    // The shot rests through its intro of a quarter beat (0.125 s) first.
    EXPECT_NEAR(hit.t, shots[0] + 0.125 + (220.0 - 16.0 - (-400.0)) / 600.0, 2.0 / 60.0);
    EXPECT_EQ(hit.x, 300.0);
    EXPECT_EQ(hit.y, 200.0);
    for (const ElementChange& c : ElementChanges(run.log, 0))
    {
        EXPECT_EQ(c.dying, 0) << "the figure lives at " << c.t;
    }
    std::vector<std::pair<double, int>> backgrounds;
    for (const std::string& line : WatchLines(run.log))
    {
        double t = 0.0;
        int b = -2;
        if (std::sscanf(line.c_str(), "t=%lf background=%d", &t, &b) == 2)
            backgrounds.push_back({t, b});
    }
    ASSERT_GE(backgrounds.size(), 2u) << run.log;
    EXPECT_EQ(backgrounds[0].second, 0);
    EXPECT_EQ(backgrounds[1].second, 1);
    EXPECT_NEAR(backgrounds[1].first, 15.5, 1.5 / 60.0);
}

// The failing file: the required action runs out 6 s in, the flow
// restarts the level at its 5 s checkpoint, and the restart's seek brings
// the target (destroyed at about 4.5 s) back whole; the restarted run's
// presses meet the required action, whose judged hit shoots again and
// destroys it a second time.  The run ends at a saved result, its song
// heard in the restarted run.
TEST(PlayerBinary, TheGamesSixthPageFailsAtItsRequiredActionAndRestartsWithItsTargetBackToASavedResult)
{
    const zeruz_test::SharedRun& run = FailRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    const zeruz_test::DriverLevel level = zeruz_test::DriverLevelOf(run.log);
    EXPECT_EQ(level.launched, "scene=Assets/Scenes/LevelSix.zeruz page=6") << run.log;
    const zeruz_test::LevelRuns runs = zeruz_test::ReadLevelRuns(run.log);
    zeruz_test::ExpectFailedAtTheRequiredActionAndRestartedAtFive(runs, run.log);
    if (::testing::Test::HasFatalFailure())
        return;
    const std::vector<ElementChange> target = ElementChanges(run.log, 2);
    ASSERT_GE(target.size(), 3u) << run.log;
    EXPECT_EQ(target[0].dying, 1) << "destroyed by the first shot";
    EXPECT_EQ(target[1].dying, 0) << "whole again after the restart's seek";
    EXPECT_NEAR(target[1].t, 5.0, 1e-3);
    EXPECT_EQ(target[2].dying, 1) << "destroyed again";
    EXPECT_GT(target[2].t, 5.0);
    ExpectASavedResult(run, kFailResultShot);
    if (::testing::Test::HasFatalFailure())
        return;
    const double restarted = zeruz_test::TracedFrameTimes(run.log, runs.restartFrames[0] + 1)[size_t(runs.restartFrames[0])];
    ASSERT_GT(restarted, 0.0) << run.log;
    ExpectTheSongUnclipped(run, restarted + 4.0);
}

// The level's picture 4.78 s in, on the 320 x 180 screen (one unit a pixel
// about its centre, the 2D world at a UI scale of 1/6):
// - the figure, a 96-pixel yellow square at (-480, 200) of the reference
//   screen: 16 pixels about (80, 56.7);
// - the target destroyed 4.32 s in at (300, 200), its effect playing for a
//   second: the green 40-pixel square (screen pixels) about (210, 56.7);
// - the first background, its quad 640 x 360 (3840 x 2160 at the UI scale)
//   moved by the parallax: the figure's screen place (-1/4, 200/1080) times
//   256 at the level's scale 1, (-64, 47.4), so its centre stands at
//   (96, 42.6) of the screen.  Its vertical stripes (a texel pair per 512
//   of the 3840, 42.7 pixels a stripe from its left edge at -224) are red
//   (0.8, 0.2, 0.2) on the even ones; its horizontal stripes (from its
//   bottom edge, 132.6 below the centre) add green (0, 0.4, 0) on the even
//   ones; inside the sphere mask (radius 30 about (80, -30), the screen's
//   (240, 120)) at full light, outside at half.
// Unmoved, the stripes under each probe of the backdrop would be the others.
TEST(PlayerBinary, TheGamesTwoDLevelsPictureShowsItsFigureTheTargetsEffectAndItsBackdropFollowingTheFigureUnderItsMask)
{
    const zeruz_test::SharedRun& run = PlayRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const double at = zeruz_test::RoadLevelAtTick(run.log, kPictureShot);
    EXPECT_NEAR(at, 4.78, 0.01) << run.log;
    const zeruz_test::Png png = zeruz_test::ReadPng(run.File("picture.png"));
    ASSERT_TRUE(png.read) << run.log;
    ASSERT_EQ(png.width, 320);
    ASSERT_EQ(png.height, 180);
    if (const char* keep = getenv("ZERUZ_PICTURES_DIR"); keep != nullptr && keep[0] != '\0')
    {
        EXPECT_EQ(std::system(("mkdir -p " + zeruz_test::Quote(keep) + " && cp " + zeruz_test::Quote(run.File("picture.png")) + " " +
                               zeruz_test::Quote(std::string(keep) + "/GameTwoDLevel.png"))
                                  .c_str()),
                  0);
    }
    // The backdrop's colour at a pixel, from its stripes and the mask.
    auto backdrop = [](int px, int py, double ox, double oy, double out[3]) {
        const double x = px + 0.5 - 160.0, y = 90.0 - (py + 0.5);
        const int across = int(std::floor((x - (ox - 320.0)) / (512.0 / 12.0)));
        const int up = int(std::floor((y - (oy - 180.0)) / (512.0 / 12.0)));
        const double light = std::hypot(x - 80.0, y + 30.0) < 30.0 ? 1.0 : 0.5;
        const double a[3] = {0.8, 0.2, 0.2}, b[3] = {0.0, 0.4, 0.0};
        for (int c = 0; c < 3; ++c)
            out[c] = 255.0 * light * ((across % 2 == 0 ? a[c] : 0.0) + (up % 2 == 0 ? b[c] : 0.0));
    };
    const double ox = -0.25 * 256.0, oy = 200.0 / 1080.0 * 256.0;
    for (const auto& [x, y] : {std::pair{240, 120}, std::pair{255, 120}, std::pair{240, 160}, std::pair{100, 120}, std::pair{140, 150},
                               std::pair{50, 100}, std::pair{280, 30}})
    {
        double want[3], unmoved[3];
        backdrop(x, y, ox, oy, want);
        backdrop(x, y, 0.0, 0.0, unmoved);
        EXPECT_TRUE(want[0] != unmoved[0] || want[1] != unmoved[1]) << "a probe the parallax tells apart at " << x << "," << y;
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(png.At(x, y)[c], want[c], 1.5) << "the backdrop at " << x << "," << y << " channel " << c;
        }
    }
    const std::pair<const char*, std::array<int, 5>> marks[] = {
        {"the figure", {80, 57, 255, 255, 0}}, {"the target's effect", {194, 40, 0, 255, 0}}, {"the target's effect", {226, 74, 0, 255, 0}}};
    for (const auto& [what, m] : marks)
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(png.At(m[0], m[1])[c], m[2 + c], 1.5) << what << " at " << m[0] << "," << m[1] << " channel " << c;
        }
}

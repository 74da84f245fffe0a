// The game's 2D level, page 6 of the first song set, played headless from
// the title through its page to its result on a save whose first five
// songs are done (SongSetSave.h): data/events/game-sixth-song.events plays
// it, data/events/game-sixth-song-fail.events misses its required action
// and takes the restart.  One shared run of each, on the smallest screen
// (320 x 180, a UI scale of 1/6, SongSet2DLevelRuns.h); every case reads
// those two runs, and the picture suite's case of the level the first.
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/LevelRunsLog.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SavedRecord.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongClicks.h"
#include "tests/Classes/SongSet2DLevelRuns.h"
#include "tests/Classes/SongSetSave.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/level2d/Level2DDemo.h"

namespace
{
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
    EXPECT_EQ(zeruz_test::SavedRecordValue(record, Game::SaveData::kSongBase + Game::SaveData::kSongStride * (zeruz_test::kTwoDLevelPage - 1)), score) << "song 6's best";
    for (int song = 0; song + 1 < zeruz_test::kTwoDLevelPage; ++song)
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
    const zeruz_test::SharedRun& run = zeruz_test::TwoDLevelPlayRun();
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
    ExpectASavedResult(run, zeruz_test::kTwoDLevelResultShot);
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
    const zeruz_test::SharedRun& run = zeruz_test::TwoDLevelPlayRun();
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
    const zeruz_test::SharedRun& run = zeruz_test::TwoDLevelFailRun();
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
    ExpectASavedResult(run, zeruz_test::kTwoDLevelFailResultShot);
    if (::testing::Test::HasFatalFailure())
        return;
    const double restarted = zeruz_test::TracedFrameTimes(run.log, runs.restartFrames[0] + 1)[size_t(runs.restartFrames[0])];
    ASSERT_GT(restarted, 0.0) << run.log;
    ExpectTheSongUnclipped(run, restarted + 4.0);
}

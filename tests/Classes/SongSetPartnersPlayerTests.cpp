// Page 12's level, the partners' (descriptions/song-set-partners.txt),
// played headless through the game bundle from the title by its two events
// files, each from a save whose first eleven songs are done
// (tests/Classes/SongSetSave.h), so the carousel opens on page 12: its
// launch, result and save, the failed run's restart, its sound, and each
// of its actors seen acting in the partners its logger logs each frame.
#include "game/demo/DemoLevelLogger.h"
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/LevelRunsLog.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SavedRecord.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongSetSave.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int kPage = 12;
constexpr const char kScene[] = "Assets/Scenes/LevelTwelve.zeruz";
// The level (30 s) starts about tick 983 and its result shows about 3 s
// after its end; the failed run's restart adds about 2.7 s.
constexpr int kPartnersTicks = 2950, kPartnersFailTicks = 3130;

zeruz_test::RoadRunMaking PartnersMaking(const char* events, int frames)
{
    return {"Game",
            std::string("--trace-time --events {run}/") + events + " --audio-wav {run}/out.wav" + zeruz_test::kSharedSmallDeviceOption,
            {zeruz_test::SharedSmallDeviceInput(), zeruz_test::RoadEventsInput(events), zeruz_test::SongSetSaveInput(kPage)},
            frames,
            frames,
            ""};
}
const zeruz_test::SharedRun& PartnersRun()
{
    static const zeruz_test::SharedRun run = zeruz_test::SharedRoadRun(PartnersMaking("game-twelfth-song.events", kPartnersTicks));
    return run;
}
const zeruz_test::SharedRun& PartnersFailRun()
{
    static const zeruz_test::SharedRun run = zeruz_test::SharedRoadRun(PartnersMaking("game-twelfth-song-fail.events", kPartnersFailTicks));
    return run;
}

// A run's result: launched from page 12, a score saved as song 12's best,
// the eleven songs before it kept as the starting save had them.
void ExpectPartnersResult(const zeruz_test::SharedRun& run)
{
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    const zeruz_test::DriverLevel level = zeruz_test::DriverLevelOf(run.log);
    EXPECT_EQ(level.launched, std::string("scene=") + kScene + " page=12") << run.log;
    ASSERT_GT(level.score, 0) << run.log;
    EXPECT_EQ(level.best, level.score);
    EXPECT_EQ(level.saved, 1);
    const std::string record = zeruz_test::ReadFile(run.File(zeruz_test::kSongSetSavePath));
    ASSERT_EQ(record.size(), static_cast<size_t>(Game::SaveData::kRecordBytes));
    EXPECT_EQ(zeruz_test::SavedRecordValue(record, Game::SaveData::kSongBase + (kPage - 1) * Game::SaveData::kSongStride), level.score)
        << "song 12's best";
    for (int song = 0; song + 1 < kPage; ++song)
        EXPECT_EQ(zeruz_test::SavedRecordValue(record, Game::SaveData::kSongBase + song * Game::SaveData::kSongStride),
                  zeruz_test::SongSetSavedBest(song))
            << "song " << song + 1 << "'s best kept";
}

// A capture without a clipped sample, below 0.94 at its loudest, its
// song's clicks heard.
void ExpectUnclipped(const zeruz_test::SharedRun& run)
{
    zeruz_test::TempDir dir;
    const zeruz_test::SoxStats stats = zeruz_test::StatsOf(run.File("out.wav"), dir);
    EXPECT_FALSE(stats.clipped) << stats.text;
    EXPECT_LT(stats.peak, 0.94) << stats.text;
    EXPECT_GT(stats.peak, 0.2) << "the song's clicks are heard";
}
}  // namespace

// The twelfth song from the title through page 12 to its result: launched
// from its page, its presses meet its required action (opened once, never
// failed), its score saved as song 12's best with the eleven before kept.
TEST(SongSetPartnersPlayer, TheTwelfthPagePlaysItsPartnersLevelToASavedResult)
{
    const zeruz_test::SharedRun& run = PartnersRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    ExpectPartnersResult(run);
    const zeruz_test::LevelRuns runs = zeruz_test::ReadLevelRuns(run.log);
    EXPECT_EQ(runs.requiredFrames.size(), 1u) << run.log;
    EXPECT_TRUE(runs.failFrames.empty()) << run.log;
    ExpectUnclipped(run);
}

// The twelfth song failed at its required action and played again: left
// unpressed, the action fails the run, the flow restarts it at its 5 s
// checkpoint and it plays out to a saved result, its sound unclipped.
TEST(SongSetPartnersPlayer, TheTwelfthPageFailsAtItsRequiredActionAndRestartsToASavedResult)
{
    const zeruz_test::SharedRun& run = PartnersFailRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    zeruz_test::ExpectFailedAtTheRequiredActionAndRestartedAtFive(zeruz_test::ReadLevelRuns(run.log), run.log);
    ExpectPartnersResult(run);
    ExpectUnclipped(run);
}

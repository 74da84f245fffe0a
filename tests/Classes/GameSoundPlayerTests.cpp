// The game's sound over the whole road a person plays headless: bin/Game
// through data/events/demo-level.events (the boot, the title, the first
// page's level, its result, the carousel and the unlocked second page) and
// bin/DemoFrontEnd through data/events/frontend-results.events (the same
// and back to page 1), 60 s each,
// their logs and mixed sound measured with sox.  Both are the roads the
// picture cases look at (DemoRoadRuns.h), played once for all of them.
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/LevelCameraView.h"
#include "game/demo/DemoDriverProbe.h"
#include "tests/Classes/LevelRunsLog.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SavedRecord.h"
#include "tests/Classes/SecondSongRuns.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongSetRuns.h"
#include "tests/Classes/SongSetSave.h"
#include "tests/Classes/SongSetSwordRuns.h"
#include "tests/Classes/SongClicks.h"
#include "tests/Classes/StagedSceneRuns.h"
#include "tests/support/TempDir.h"

#include "game/demo/DemoZoneProbe.h"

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
#include <utility>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

const zeruz_test::SharedRun& GameRoad()
{
    static const zeruz_test::SharedRun run = zeruz_test::SharedRoadRun(zeruz_test::GameRoadMaking());
    return run;
}

// Both roads, for the cases that hear both: where this case is the first to
// ask, the two are made at once rather than one after the other, minutes
// each under the sanitizers.
std::vector<const zeruz_test::SharedRun*> BothRoads()
{
    static const std::pair<zeruz_test::SharedRun, zeruz_test::SharedRun> roads = [] {
        std::future<zeruz_test::SharedRun> frontEnd =
            std::async(std::launch::async, [] { return zeruz_test::SharedRoadRun(zeruz_test::FrontEndRoadMaking()); });
        zeruz_test::SharedRun game = zeruz_test::SharedRoadRun(zeruz_test::GameRoadMaking());
        return std::make_pair(std::move(game), frontEnd.get());
    }();
    return {&roads.first, &roads.second};
}

using zeruz_test::DriverLevel;
using zeruz_test::DriverLevelOf;
using zeruz_test::SoxStats;
using zeruz_test::StatsOf;

// The samples of a capture's left channel.
std::vector<double> LeftOf(const zeruz_test::SharedRun& run, zeruz_test::TempDir& dir)
{
    return zeruz_test::WavLeftChannel(run.File("out.wav"), dir.File("left.dat"));
}
using zeruz_test::DriverLevel;
using zeruz_test::DriverLevelOf;
using zeruz_test::DriverLevel;
using zeruz_test::DriverLevelOf;
}  // namespace

// The game mixer's exposed parameters: the flow sets the gameplay sounds'
// and the cinematic sounds' pitches every frame, and the master volume
// from the sound setting; every name the audio service sets is the
// mixer's, so neither road logs that one is missing (about 1,200 times
// for each of three names in a road before).
TEST(GameSoundPlayer, TheRoadsSetOnlyParametersTheGameMixerExposes)
{
    for (const zeruz_test::SharedRun* run : BothRoads())
    {
        ASSERT_TRUE(run->Succeeded()) << run->log;
        EXPECT_NE(run->log.find("level complete at"), std::string::npos) << "the road plays its level through";
        EXPECT_EQ(run->log.find("Exposed name does not exist"), std::string::npos) << run->log.substr(0, 4000);
    }
}

// Lines the roads once logged, each from a fault: the player's gun set-up
// reads the glow colour of the guns' material (4 a road), which must have
// one, and each carousel page's music source, added on the active page
// beside its low-pass filter, started on awake before it had its clip (23
// a road, one a page): the page's filter now comes after its source.
TEST(GameSoundPlayer, TheRoadsLogNoMissingGunGlowAndNoPageMusicStartedWithoutItsClip)
{
    const char* const faults[] = {"Material doesn't have a color property '_Glow'", "Only custom filters can be played"};
    for (const zeruz_test::SharedRun* run : BothRoads())
    {
        ASSERT_TRUE(run->Succeeded()) << run->log;
        EXPECT_NE(run->log.find("level complete at"), std::string::npos) << "the road plays its level through";
        for (const char* fault : faults)
        {
            EXPECT_EQ(run->log.find(fault), std::string::npos) << fault << "\n" << run->log.substr(0, 4000);
        }
    }
}

// Neither road's mix reaches full scale.  Without the timed actions'
// prompts its loudest moment is the level's first beat: the song's 0.8
// click, the entering cue's 0.1 tone and the tail of the level's own quiet
// click (0.2 of a 0.8 click, 400 samples into its 480-sample decay:
// 0.027), 0.93 at most; the level's hum at 10 s adds 0.4 of a 0.25 tone,
// 0.1, to a 0.8 click.  A prompt's countdown (a 0.05 tone,
// descriptions/prompt-sounds.txt) runs under the clicks of the second
// before its moment, 0.98 at most.  So sox finds no clipped sample and a
// peak under 0.99 over the 60 s.
TEST(GameSoundPlayer, TheRoadsMixStaysBelowFullScale)
{
    for (const zeruz_test::SharedRun* run : BothRoads())
    {
        ASSERT_TRUE(run->Succeeded()) << run->log;
        zeruz_test::TempDir dir;
        const SoxStats stats = StatsOf(run->File("out.wav"), dir);
        EXPECT_NEAR(stats.seconds, 60.0, 0.1) << stats.text;
        EXPECT_FALSE(stats.clipped) << stats.text;
        EXPECT_LT(stats.peak, 0.99) << stats.text;
        EXPECT_GT(stats.peak, 0.8) << "the song's clicks are heard: " << stats.text;
    }
}

// The level the road unlocks reveals its song (page 2's, 150 clicks a
// minute at 0.8, a 24 kHz clip) on the unlock source 1.2 s after its reveal
// starts; when the sequence ends the page's own music is no longer kept
// silent and takes the song over where the unlock source stands.  The
// song is then heard once: every click from the reveal's end to the road's
// end is 0.4 s after the one before, with no second one in between, and
// none is louder than one click.
TEST(GameSoundPlayer, TheRevealedSongIsHeardOnceAfterTheUnlockEnds)
{
    const zeruz_test::SharedRun& run = GameRoad();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const size_t at = run.log.find("[SongUnlock] preview scheduled at frame ");
    ASSERT_NE(at, std::string::npos) << run.log;
    const size_t startAt = run.log.find("start=", at);
    ASSERT_NE(startAt, std::string::npos);
    const double start = std::atof(run.log.c_str() + startAt + 6);
    zeruz_test::TempDir dir;
    const std::vector<double> left = LeftOf(run, dir);
    ASSERT_GT(left.size(), size_t(59.0 * kRate));
    // Click onsets: a rise of more than 0.3 from one sample to the next,
    // more than 20 ms after the one before (a click's square wave rises
    // every 1 ms over its 10 ms).
    std::vector<double> onsets;
    for (size_t i = size_t(start * kRate) - 2400; i < size_t(59.5 * kRate); ++i)
        if (left[i] - left[i - 1] > 0.3 && (onsets.empty() || double(i) / kRate - onsets.back() > 0.02))
            onsets.push_back(double(i) / kRate);
    ASSERT_GT(onsets.size(), 40u) << start;
    EXPECT_NEAR(onsets.front(), start, 1.0 / kRate + 1e-9) << "the song starts on its scheduled sample";
    for (size_t k = 1; k < onsets.size(); ++k)
        EXPECT_NEAR(onsets[k] - onsets[k - 1], 0.4, 2.0 / kRate) << onsets[k];
    double peak = 0;
    for (size_t i = size_t(start * kRate); i < size_t(59.5 * kRate); ++i)
        peak = std::max(peak, std::fabs(left[i]));
    EXPECT_LE(peak, 0.8 + 1e-4);
}

// The first song failed at its required action and played again
// (GameFailRoadMaking): 45 s of sound without a clipped sample and below
// 0.94, as the road's; the song's clicks (0.8 at their loudest) are heard
// from a second into the level and from a second into its restarted run,
// each run's start read from its frame trace (the mix follows the
// unscaled clock, which the crash's slow motion leaves running).
TEST(GameSoundPlayer, TheFailedFirstSongIsHeardInBothItsRunsBelowFullScale)
{
    const zeruz_test::SharedRun run = zeruz_test::SharedRoadRun(zeruz_test::GameFailRoadMaking());
    ASSERT_TRUE(run.Succeeded()) << run.log;
    zeruz_test::TempDir dir;
    const SoxStats stats = StatsOf(run.File("out.wav"), dir);
    EXPECT_NEAR(stats.seconds, 45.0, 0.1) << stats.text;
    EXPECT_FALSE(stats.clipped) << stats.text;
    EXPECT_LT(stats.peak, 0.94) << stats.text;
    const zeruz_test::LevelRuns runs = zeruz_test::ReadLevelRuns(run.log);
    ASSERT_EQ(runs.restartFrames.size(), 1u) << run.log;
    const auto unscaledAt = [&](int frame) {
        const std::string key = "\nframe=" + std::to_string(frame) + " ";
        const size_t at = run.log.find(key), value = at == std::string::npos ? at : run.log.find("unscaledTime=", at);
        return value == std::string::npos ? -1.0 : std::atof(run.log.c_str() + value + 13);
    };
    const double first = zeruz_test::LevelStartedAt(run.log), again = unscaledAt(runs.restartFrames[0]);
    ASSERT_GT(first, 0.0) << run.log;
    ASSERT_GT(again, first) << run.log;
    const std::vector<double> left = LeftOf(run, dir);
    for (const double start : {first, again})
    {
        ASSERT_GT(left.size(), size_t((start + 5.0) * kRate)) << start;
        double peak = 0;
        for (size_t i = size_t((start + 1.0) * kRate); i < size_t((start + 5.0) * kRate); ++i)
            peak = std::max(peak, std::fabs(left[i]));
        EXPECT_GT(peak, 0.75) << "the song from " << start + 1.0 << " s";
    }
}

// Back from page 1's level the front end's road goes to page 2 (its
// unlock) and, with the pad's left at 38.55 s, back to page 1, whose song
// plays on to the road's end: a click track at 120 a minute, each click
// (10 ms) at the generator's 0.8 at its loudest, at the page's music
// volume 1 on the menu's 0 dB group, so 0.8 at most.  The title's own song (a 120-a-minute
// click track at 0.4) no longer plays under the carousel: once the move
// has ended (0.4 s) every click is page 1's, 0.5 s after the one before,
// and nothing is louder (the two songs together reached full scale from
// 39 s, or sounded two clicks a beat).
TEST(GameSoundPlayer, BackOnPageOneOnlyItsSongPlaysAtItsAuthoredLevel)
{
    const zeruz_test::SharedRun& run = *BothRoads()[1];
    ASSERT_TRUE(run.Succeeded()) << run.log;
    ASSERT_NE(run.log.find("[TitleDriver] back on the title at "), std::string::npos) << run.log;
    zeruz_test::TempDir dir;
    const std::vector<double> left = LeftOf(run, dir);
    ASSERT_GT(left.size(), size_t(59.5 * kRate));
    constexpr double kLevel = 0.8, kBeat = 0.5;
    // Click onsets (a rise of more than 0.3 between two samples, 20 ms
    // after the one before) and each click's loudest sample.
    std::vector<double> onsets, loudest;
    double peak = 0;
    const size_t from = size_t(39.15 * kRate), to = size_t(59.5 * kRate), click = size_t(0.01 * kRate);
    for (size_t i = from; i < to; ++i)
    {
        peak = std::max(peak, std::fabs(left[i]));
        if (left[i] - left[i - 1] > 0.3 && (onsets.empty() || double(i) / kRate - onsets.back() > 0.02))
        {
            onsets.push_back(double(i) / kRate);
            double most = 0;
            for (size_t j = i; j < i + click; ++j)
                most = std::max(most, std::fabs(left[j]));
            loudest.push_back(most);
        }
    }
    // A click each beat of the window, whichever beat it opens on.
    ASSERT_GE(onsets.size(), size_t(double(to - from) / kRate / kBeat));
    for (size_t k = 0; k < onsets.size(); ++k)
    {
        EXPECT_NEAR(loudest[k], kLevel, 1e-3) << "the click at " << onsets[k];
        if (k > 0)
            EXPECT_NEAR(onsets[k] - onsets[k - 1], kBeat, 2.0 / kRate) << onsets[k];
    }
    EXPECT_LE(peak, kLevel + 1e-4);
}

namespace
{
// The second song's moon in a picture of its level: the pale unlit disc
// in the sky above the track (red over 70, green within 12 of it, blue
// over 35 and 25 under red; neither the sky, the track, the rider nor
// the count's white), its pixels, its centre and its centre's colour.
struct MoonDisc
{
    int pixels = 0;
    double x = 0.0, y = 0.0;
    std::array<uint8_t, 3> centre{};
};
MoonDisc MoonDiscOf(const zeruz_test::Png& png)
{
    MoonDisc disc;
    for (int y = 0; y < std::min(png.height, 60); ++y)
        for (int x = 0; x < png.width; ++x)
        {
            const uint8_t* p = png.At(x, y);
            if (p[0] > 70 && std::abs(p[0] - p[1]) < 12 && p[0] - p[2] > 25 && p[2] > 35)
                ++disc.pixels, disc.x += x, disc.y += y;
        }
    if (disc.pixels > 0)
    {
        disc.x /= disc.pixels, disc.y /= disc.pixels;
        const uint8_t* c = png.At(int(disc.x + 0.5), int(disc.y + 0.5));
        disc.centre = {c[0], c[1], c[2]};
    }
    return disc;
}
using zeruz_test::ColourPatch;
using zeruz_test::ColourPatchOf;
using zeruz_test::ExpectSecondSongClicks;
// The run's save holds `score` as song 2's best and keeps the road's song 1.
void ExpectSecondSongSaved(const zeruz_test::SharedRun& road, const zeruz_test::SharedRun& run, int score)
{
    const std::string before = zeruz_test::ReadFile(road.File("sandbox/Documents/save_%23local.dat"));
    const std::string record = zeruz_test::ReadFile(run.File("sandbox/Documents/save_%23local.dat"));
    ASSERT_EQ(record.size(), static_cast<size_t>(Game::SaveData::kRecordBytes));
    EXPECT_EQ(zeruz_test::SavedRecordValue(record, Game::SaveData::kSongBase + Game::SaveData::kSongStride), score) << "song 2's best";
    EXPECT_EQ(zeruz_test::SavedRecordValue(record, Game::SaveData::kSongBase), zeruz_test::SavedRecordValue(before, Game::SaveData::kSongBase))
        << "song 1's best kept";
}
using zeruz_test::kSecondSongFailResultShot;
}  // namespace

// The game's second song, page 2's level: the road's A on page 1 launched
// the first song's scene; on a copy of the road's save (its first song
// done, page 2 open and last selected) the carousel opens on page 2, and
// data/events/game-second-song.events launches page 2's own scene with its
// own song, on the smallest screen, under its sun's light cycle, its
// camera's image anti-aliased, a moon and a picture screen keeping pace
// with the camera, a halo over the rider, a switch whose gate the rider
// rides through and a gem on its track the rider collects.  The running
// count shows in the
// level, the result on the counter once the flow's leave has started
// (before its last second hides it); its score is saved as song 2's best,
// song 1's kept.
// The sound has no clipped sample and stays below 0.94 while the page's
// preview runs on as the level's intro (8 s, in time with the song); once
// it is over the song's own clicks (0.3) come 0.4 s apart: 150 a minute,
// the page's tempo, where the first song's are 0.5 s apart.
TEST(GameSoundPlayer, TheGamesSecondPagePlaysItsOwnLevelAndSongToASavedResult)
{
    const zeruz_test::SharedRun& road = GameRoad();
    ASSERT_TRUE(road.Succeeded()) << road.log;
    EXPECT_EQ(DriverLevelOf(road.log).launched, "scene=Assets/Scenes/Level.zeruz page=1");
    zeruz_test::TempDir dir;
    const zeruz_test::SharedRun run = zeruz_test::SecondSongRun(road);
    ASSERT_TRUE(run.Succeeded()) << run.log;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    const DriverLevel level = DriverLevelOf(run.log);
    EXPECT_EQ(level.launched, "scene=Assets/Scenes/LevelTwo.zeruz page=2") << run.log;
    ASSERT_GT(level.score, 0) << run.log;
    EXPECT_EQ(level.best, level.score);
    EXPECT_EQ(level.saved, 1);
    // The pad's presses meet its required action (opened 5.5 s in): it
    // opens once and the run never fails.
    const zeruz_test::LevelRuns runs = zeruz_test::ReadLevelRuns(run.log);
    ASSERT_EQ(runs.requiredFrames.size(), 1u) << run.log;
    EXPECT_TRUE(runs.failFrames.empty()) << run.log;
    ExpectSecondSongSaved(road, run, level.score);
    if (::testing::Test::HasFatalFailure())
        return;
    // The level's gem, a pickup its prop settings place at track time 8:
    // collected once, for the pickup chain's first 10 points, after the
    // rider enters its box (6 s in, half a second after the required
    // action opens) and before the rider reaches the gem's own place (8 s).
    {
        int gems = 0, previous = 0, score = 0, frame = 0;
        for (const std::string& line : zeruz_test::ScriptLines(run.log, Game::kLevelScoreLogPrefix))
        {
            if (std::sscanf(line.c_str(), "score=%d at frame %d", &score, &frame) != 2)
                continue;
            if (score - previous == 10)
            {
                ++gems;
                EXPECT_GT(frame, runs.requiredFrames[0] + 30) << line;
                EXPECT_LT(frame, runs.requiredFrames[0] + 150) << line;
            }
            previous = score;
        }
        EXPECT_EQ(gems, 1) << run.log;
    }

    // The leave lasts 1.5 s; its last second hides the result.
    ASSERT_LT(level.leave, zeruz_test::kGameResultShot) << run.log;
    ASSERT_LT(zeruz_test::kGameResultShot, level.leave + 30) << run.log;
    const zeruz_test::Png playing = zeruz_test::ReadPng(run.File("level.png")), result = zeruz_test::ReadPng(run.File("result.png"));
    ASSERT_TRUE(playing.read && result.read) << run.log;
    const zeruz_test::ResultCounterInk count = zeruz_test::NoRankResultInk(playing), shown = zeruz_test::NoRankResultInk(result);
    EXPECT_GT(count.white, 10) << "the running count";
    EXPECT_EQ(count.digits, 0) << "no result before the level's end";
    EXPECT_GT(shown.digits, 66) << "the result's digits";
    EXPECT_EQ(shown.white, 0) << "no white count left";
    // The sun's light cycle tints it orange (1, 128/255, 0) all level: the
    // track (0.55, 0.55, 0.6) under the rider shows its colour times
    // (0.25 + cos 30 x the tint), so green over red 0.613 and blue over red
    // 0.244 (untinted 1 and 1.09), whatever the shade the view gives it.
    for (const auto& [x, y] : {std::pair{160, 120}, std::pair{100, 150}, std::pair{220, 150}})
    {
        const uint8_t* track = playing.At(x, y);
        ASSERT_GT(track[0], 40) << x << " " << y;
        const double lit = 0.25 + std::sqrt(3.0) / 2.0, tintedG = 0.25 + std::sqrt(3.0) / 2.0 * 128.0 / 255.0;
        EXPECT_NEAR(track[1] / double(track[0]), tintedG / lit, 0.03) << x << " " << y;
        EXPECT_NEAR(track[2] / double(track[0]), 0.6 * 0.25 / (0.55 * lit), 0.04) << x << " " << y;
    }
    // Its camera's anti-aliasing: the track's right edge against the sky
    // (blue about 20 on the track, 70 to 110 beside it), a hard step from
    // one pixel to the next in the un-multisampled image, is blended over
    // the pixels at the step, so no one pixel's rise in blue holds more
    // than three quarters of the rise across the edge.
    for (int y = 110; y <= 140; y += 10)
    {
        int edge = 200;
        for (int x = 200; x < 314; ++x)
            if (playing.At(x + 1, y)[2] - playing.At(x, y)[2] > playing.At(edge + 1, y)[2] - playing.At(edge, y)[2])
                edge = x;
        ASSERT_LT(edge, 306) << y;
        const int rise = playing.At(edge + 6, y)[2] - playing.At(edge - 5, y)[2], step = playing.At(edge + 1, y)[2] - playing.At(edge, y)[2];
        ASSERT_GT(rise, 30) << "the edge in row " << y << " at " << edge;
        EXPECT_LT(step, 0.75 * rise) << "a hard edge in row " << y << " at " << edge;
    }
    // The moon keeps its distance: its holder follows the camera, so from
    // the early shot to the level's (13 s on, the camera turned with the
    // road) its disc has moved across the screen and kept its size: 3
    // across 40.3 away under the camera's 60 degree view (155.9 pixels of
    // focal length), 11.6 pixels wide, 106 pixels of disc at the centre of
    // the screen and 1 / cos^3 as many where seen at an angle (less its
    // rim, which the anti-aliasing blends into the sky).  Unfollowed, the
    // holder stays where it is authored, 40 below the track, and no disc
    // shows.  It is unlit: green and blue stay 0.95 and 0.6 of red, the
    // material's own.
    const zeruz_test::Png early = zeruz_test::ReadPng(run.File("early.png"));
    ASSERT_TRUE(early.read) << run.log;
    const MoonDisc earlyMoon = MoonDiscOf(early), levelMoon = MoonDiscOf(playing);
    EXPECT_GT(earlyMoon.x - levelMoon.x, 60) << "the camera turned";
    for (const MoonDisc* disc : {&earlyMoon, &levelMoon})
    {
        const double focal = 90.0 / std::tan(M_PI / 6.0), radius = focal * 1.5 / 40.3;
        const double off = std::hypot(disc->x - 159.5, disc->y - 89.5), cosine = std::cos(std::atan(off / focal));
        const double facing = disc->pixels * cosine * cosine * cosine;
        EXPECT_GT(facing, 0.7 * M_PI * radius * radius) << disc->pixels << " pixels at " << disc->x << " " << disc->y;
        EXPECT_LT(facing, 1.15 * M_PI * radius * radius) << disc->pixels << " pixels at " << disc->x << " " << disc->y;
        EXPECT_NEAR(disc->centre[1] / double(disc->centre[0]), 0.95, 0.03) << disc->x << " " << disc->y;
        EXPECT_NEAR(disc->centre[2] / double(disc->centre[0]), 0.6, 0.03) << disc->x << " " << disc->y;
    }
    // The sky screen beside the moon shows its picture, which its loader
    // decoded from the level's PNG bytes into the texture authored black
    // (left undecoded, the field and frame would be black), and its texture
    // applier gives the quad's own material the picture at full brightness
    // and reveal under a black tint, so its field has the picture's cyan
    // (0, 180, 220) and its frame the picture's magenta (200, 0, 160), both
    // dimmed alike by the game view as the moon is: no red in the field and
    // blue 1.22 of green, no green in the frame and blue 0.8 of red.  The
    // presenter material alone would draw it white at a quarter under dark
    // red (191, 64, 64), green and blue a third of red.  On the moon's
    // holder, 30.5 from the camera along (5, 2, 30), its field of 3 by 2.25
    // (the frame takes an eighth of each side) faces that line at 30 /
    // 30.5: 6.75 x (155.9 / 30.5)^2 x 0.984 pixels seen straight ahead,
    // 1 / cos^3 as many off the view's axis, less the field's rim, which
    // the anti-aliasing blends into the frame.
    for (const zeruz_test::Png* shot : {&early, &playing})
    {
        const ColourPatch field = ColourPatchOf(*shot, [](const uint8_t* p, int, int) {
            return p[1] > 30 && p[0] <= 3 && std::abs(p[2] / double(p[1]) - 220.0 / 180.0) < 0.05;
        });
        auto magenta = [](const uint8_t* p) { return p[0] > 30 && p[1] <= 3 && std::abs(p[2] / double(p[0]) - 0.8) < 0.05; };
        const double focal = 90.0 / std::tan(M_PI / 6.0), distance = std::sqrt(5.0 * 5.0 + 2.0 * 2.0 + 30.0 * 30.0);
        const double ahead = 6.75 * (focal / distance) * (focal / distance) * 30.0 / distance;
        const double off = std::hypot(field.x - 159.5, field.y - 89.5), cosine = std::cos(std::atan(off / focal));
        const double facing = field.pixels * cosine * cosine * cosine;
        EXPECT_GT(facing, 0.6 * ahead) << field.pixels << " pixels at " << field.x << " " << field.y;
        EXPECT_LT(facing, 1.1 * ahead) << field.pixels << " pixels at " << field.x << " " << field.y;
        // The frame's sides left and right of the field, 2.6 pixels wide
        // (its top and bottom, 2 pixels or less seen at an angle, the
        // anti-aliasing can blend into the sky and the field).
        for (const int side : {-1, 1})
        {
            const ColourPatch frame = ColourPatchOf(*shot, [&](const uint8_t* p, int x, int y) {
                const double along = side * (x - field.x);
                return magenta(p) && along > 4.0 && along < 12.0 && std::abs(y - field.y) < 4.0;
            });
            EXPECT_GT(frame.pixels, 4) << "its frame beside its field at " << field.x << " " << field.y << " towards " << side;
        }
    }

    // The lime halo keeps on the rider's track pose, 2.6 above it: the
    // camera follows the rider, so 13 s apart, with the moon gone 60
    // pixels and more across the screen, the halo's disc stands at the
    // same place and size, above the rider's red jacket.  Unfollowed, it
    // stays where it is authored, 60 below the track, and no disc shows.
    // Unlit: red half and blue a tenth of green, the material's own.
    auto lime = [](const uint8_t* p, int, int) { return p[1] > 60 && std::abs(p[0] / double(p[1]) - 0.5) < 0.06 && p[2] < 0.2 * p[1]; };
    auto jacket = [](const uint8_t* p, int, int) { return p[0] > 150 && p[1] < 0.3 * p[0] && p[2] < 0.3 * p[0]; };
    const ColourPatch earlyHalo = ColourPatchOf(early, lime), levelHalo = ColourPatchOf(playing, lime);
    EXPECT_GT(earlyHalo.pixels, 30) << "the halo early";
    EXPECT_NEAR(levelHalo.pixels, earlyHalo.pixels, 0.25 * earlyHalo.pixels) << "its size";
    EXPECT_LT(std::hypot(levelHalo.x - earlyHalo.x, levelHalo.y - earlyHalo.y), 6.0)
        << earlyHalo.x << " " << earlyHalo.y << " then " << levelHalo.x << " " << levelHalo.y;
    for (const auto& [shot, halo] : {std::pair{&early, earlyHalo}, std::pair{&playing, levelHalo}})
    {
        const ColourPatch rider = ColourPatchOf(*shot, jacket);
        ASSERT_GT(rider.pixels, 100) << "the rider's jacket";
        EXPECT_LT(std::abs(halo.x - rider.x), 30.0) << halo.x << " over " << rider.x;
        EXPECT_LT(halo.y + 15.0, rider.y) << halo.y << " over " << rider.y;
    }

    const SoxStats stats = StatsOf(run.File("out.wav"), dir);
    EXPECT_FALSE(stats.clipped) << stats.text;
    EXPECT_LT(stats.peak, 0.94) << stats.text;
    const double started = zeruz_test::LevelStartedAt(run.log);
    ASSERT_GT(started, 0.0) << run.log;
    const std::vector<double> left = LeftOf(run, dir);
    ExpectSecondSongClicks(left, started + 9.0);
    // Its switch at track time 4 (side-A gate z 19 to 20, on the rider's
    // lane): the rider's pass plays the "switch" chime near the rider, the
    // runner sound's 1000 Hz tone of 0.2 s, 5.3 s after the level's start
    // in the capture.  Without the switch nothing holds that tone from 4.5
    // to 6.5 s but the song's clicks, each for one 10 ms window (a click
    // spreads over every frequency); the pad's chime comes at 6.9 s.
    {
        const size_t n = size_t(0.01 * kRate);
        int longest = 0, current = 0;
        for (size_t w = size_t((started + 4.5) * kRate); w + n <= size_t((started + 6.5) * kRate) && w + n <= left.size(); w += n)
        {
            current = zeruz_test::ToneAmplitude(left, w, n, 1000.0, kRate) > 0.05 ? current + 1 : 0;
            longest = std::max(longest, current);
        }
        EXPECT_GE(longest, 15) << "the switch's chime";
        EXPECT_LE(longest, 22) << "one chime";
    }
}

// The second page's level failed at its required action and played again
// (data/events/game-second-song-fail.events), on a copy of the road's save
// as the case above plays it: left unpressed, the action (its moment 6 s
// in, 10 frames either side) fails the run as its late span runs out; the
// flow restarts the level at the checkpoint the run passed 5 s in, whose
// required action opens again and, pressed, lets the level play out to its
// result, shown on the counter once the flow's leave has started and saved
// as song 2's best (song 1's kept).  Its 41 s of sound hold no clipped
// sample, and the song's clicks go on over the restarted run.
TEST(GameSoundPlayer, TheGamesSecondPageFailsAtItsRequiredActionAndRestartsToASavedResult)
{
    const zeruz_test::SharedRun& road = GameRoad();
    ASSERT_TRUE(road.Succeeded()) << road.log;
    zeruz_test::TempDir dir;
    const zeruz_test::SharedRun run = zeruz_test::SecondSongFailRun(road);
    ASSERT_TRUE(run.Succeeded()) << run.log;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    const DriverLevel level = DriverLevelOf(run.log);
    EXPECT_EQ(level.launched, "scene=Assets/Scenes/LevelTwo.zeruz page=2") << run.log;

    const zeruz_test::LevelRuns runs = zeruz_test::ReadLevelRuns(run.log);
    zeruz_test::ExpectFailedAtTheRequiredActionAndRestartedAtFive(runs, run.log);
    if (::testing::Test::HasFatalFailure())
        return;

    ASSERT_GT(level.score, 0) << run.log;
    EXPECT_EQ(level.best, level.score);
    EXPECT_EQ(level.saved, 1);
    ExpectSecondSongSaved(road, run, level.score);
    if (::testing::Test::HasFatalFailure())
        return;
    // The leave lasts 1.5 s; its last second hides the result.
    ASSERT_LT(level.leave, kSecondSongFailResultShot) << run.log;
    ASSERT_LT(kSecondSongFailResultShot, level.leave + 30) << run.log;
    const zeruz_test::Png result = zeruz_test::ReadPng(run.File("result.png"));
    ASSERT_TRUE(result.read) << run.log;
    const zeruz_test::ResultCounterInk shown = zeruz_test::NoRankResultInk(result);
    EXPECT_GT(shown.digits, 66) << "the result's digits";
    EXPECT_EQ(shown.white, 0) << "no white count left";

    const SoxStats stats = StatsOf(run.File("out.wav"), dir);
    EXPECT_FALSE(stats.clipped) << stats.text;
    EXPECT_LT(stats.peak, 0.94) << stats.text;
    // The restarted run's song, from its checkpoint on (level time 5 s): its
    // clicks 0.4 s apart over the stretch the case above hears, 9 to 17 s
    // into the level, past the required action and its hit.
    const double restarted = zeruz_test::TracedFrameTimes(run.log, runs.restartFrames[0] + 1)[size_t(runs.restartFrames[0])];
    ASSERT_GT(restarted, 0.0) << run.log;
    const std::vector<double> left = LeftOf(run, dir);
    ExpectSecondSongClicks(left, restarted + 4.0);
}

// Page 3's level, the boss's encounter: its two runs, each from a save
// whose first two songs are done (tests/Classes/SongSetSave.h), so the
// carousel opens on page 3, played by data/events/game-third-song.events
// and game-third-song-fail.events.
namespace
{
using zeruz_test::kThirdSongAfterShot;
using zeruz_test::kThirdSongFadeShots;
using zeruz_test::kThirdSongTargetsShot;
using zeruz_test::SongSetFailRun;
using zeruz_test::ThirdSongRun;
// Level times of the encounter: the obstacle's zone armed from 9 s to 10 s,
// the wolf's from 10.1 s to 10.83 s (descriptions/song-set-boss.txt).
constexpr double kObstacleOpens = 540.0 / 60.0, kObstacleCloses = 600.0 / 60.0, kWolfOpens = 606.0 / 60.0, kWolfCloses = 650.0 / 60.0;
// A tone's amplitude in a capture's left channel, the mean over the 10 ms
// windows from `from` to `to` (s) of 2 |X| / N at its frequency.
double ToneAmplitude(const std::vector<double>& left, double hz, double from, double to)
{
    double sum = 0.0;
    int windows = 0;
    for (size_t start = size_t(from * kRate); start + 480 <= size_t(to * kRate) && start + 480 <= left.size(); start += 480, ++windows)
    {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < 480; ++i)
            re += left[start + i] * std::cos(2.0 * M_PI * hz * double(i) / kRate), im += left[start + i] * std::sin(2.0 * M_PI * hz * double(i) / kRate);
        sum += 2.0 * std::hypot(re, im) / 480.0;
    }
    return windows > 0 ? sum / windows : -1.0;
}
// The level's score lines: (score, engine frame).
std::vector<std::pair<int, int>> ScoreLines(const std::string& log)
{
    std::vector<std::pair<int, int>> scores;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelScoreLogPrefix))
    {
        int score = 0, at = 0;
        if (std::sscanf(line.c_str(), "score=%d at frame %d", &score, &at) == 2)
            scores.emplace_back(score, at);
    }
    return scores;
}
// The run launched `page`'s scene from its page, saved a best > 0 as its
// song's and kept the save's earlier songs' bests.
void ExpectSongSetSongSaved(const zeruz_test::SharedRun& run, const DriverLevel& level, int page, const std::string& scene)
{
    EXPECT_EQ(level.launched, "scene=" + scene + " page=" + std::to_string(page)) << run.log;
    ASSERT_GT(level.score, 0) << run.log;
    EXPECT_EQ(level.best, level.score);
    EXPECT_EQ(level.saved, 1);
    const std::string record = zeruz_test::ReadFile(run.File(zeruz_test::kSongSetSavePath));
    ASSERT_EQ(record.size(), static_cast<size_t>(Game::SaveData::kRecordBytes));
    EXPECT_EQ(zeruz_test::SavedRecordValue(record, Game::SaveData::kSongBase + (page - 1) * Game::SaveData::kSongStride), level.score)
        << "song " << page << "'s best";
    for (int song = 0; song + 1 < page; ++song)
        EXPECT_EQ(zeruz_test::SavedRecordValue(record, Game::SaveData::kSongBase + song * Game::SaveData::kSongStride), zeruz_test::SongSetSavedBest(song))
            << "song " << song + 1 << "'s best kept";
}
// The run played `page`'s level through without an exception to a saved
// result, its presses meeting the required action once, never failed.
double ExpectSongSetSongPlayedThrough(const zeruz_test::SharedRun& run, int page, const std::string& scene)
{
    EXPECT_TRUE(run.Succeeded()) << run.log;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    ExpectSongSetSongSaved(run, DriverLevelOf(run.log), page, scene);
    const zeruz_test::LevelRuns runs = zeruz_test::ReadLevelRuns(run.log);
    EXPECT_EQ(runs.requiredFrames.size(), 1u) << run.log;
    EXPECT_TRUE(runs.failFrames.empty()) << run.log;
    return zeruz_test::LevelStartedAt(run.log);
}
// The run's shots fade0.png and fade1.png (at `ticks`) during a kill's fade
// of the game view toward the tint's blue (0, 0, 1), from all of it at the
// kill (level time `kill`) to none a second later: a pixel of the track
// under the rider, which the camera following the rider shows the same in
// `after` once the fade is over, shows its colour c as
// c (1 - f) + (0, 0, 255) f, f one less the time since the kill.
void ExpectTheViewFadedFromBlue(const zeruz_test::SharedRun& run, const int (&ticks)[2], double kill, const zeruz_test::Png& after)
{
    for (int shot = 0; shot < 2; ++shot)
    {
        const int tick = ticks[shot];
        const zeruz_test::Png fading = zeruz_test::ReadPng(run.File("fade" + std::to_string(shot) + ".png"));
        ASSERT_TRUE(fading.read) << tick;
        const double f = 1.0 - (zeruz_test::RoadLevelAtTick(run.log, tick) - kill);
        ASSERT_GT(f, 0.3) << tick;
        ASSERT_LT(f, 1.0) << tick;
        for (const auto& [x, y] : {std::pair{160, 150}, std::pair{160, 120}})
        {
            const uint8_t *plain = after.At(x, y), *seen = fading.At(x, y);
            EXPECT_NEAR(seen[0], plain[0] * (1.0 - f), 4.0) << tick << " at " << x << " " << y;
            EXPECT_NEAR(seen[1], plain[1] * (1.0 - f), 4.0) << tick << " at " << x << " " << y;
            EXPECT_NEAR(seen[2], plain[2] * (1.0 - f) + 255.0 * f, 4.0) << tick << " at " << x << " " << y;
        }
    }
}
// The score's steps in a run of the level from engine frame `fromFrame` on
// (its level time 0 at game time `started`): what each paid, at which
// level time and in which engine frame (the score counts in the frame
// before its line).
struct ScoreStep
{
    double at = 0.0;
    int paid = 0, frame = 0;
};
std::vector<ScoreStep> ScoreStepsOf(const std::string& log, double started, int fromFrame)
{
    const std::vector<std::pair<int, int>> scores = ScoreLines(log);
    const std::vector<double> times = zeruz_test::TracedFrameTimes(log, scores.empty() ? 0 : scores.back().second);
    std::vector<ScoreStep> steps;
    for (size_t k = 1; k < scores.size(); ++k)
        if (scores[k].second >= fromFrame && scores[k].second >= 1)
            steps.push_back({times[size_t(scores[k].second - 1)] - started, scores[k].first - scores[k - 1].first, scores[k].second - 1});
    return steps;
}
// In the run of the level from engine frame `fromFrame` on (its level time
// 0 at game time `started`), the rider's shots in the shoot window hit
// the obstacle's zone, each hit paid 100 by the encounter's actor, and
// then the wolf's zone, whose first hit kills it (the shots' damage above
// its 30 points), paid 20; returns the kill's level time and engine frame
// (-1 each without one).
struct BossKill
{
    double time = -1.0, firstHit = -1.0;
    int frame = -1;
};
BossKill ExpectTheShotsHitTheObstacleThenKillTheWolf(const std::string& log, double started, int fromFrame)
{
    int hits = 0, kills = 0;
    BossKill kill;
    for (const ScoreStep& step : ScoreStepsOf(log, started, fromFrame))
    {
        if (step.at > kObstacleOpens - 0.02 && step.at < kObstacleCloses + 0.02 && step.paid == 100 && hits++ == 0)
            kill.firstHit = step.at;
        if (step.at > kWolfOpens - 0.02 && step.at < kWolfCloses + 0.02 && step.paid == 20)
            ++kills, kill.time = step.at, kill.frame = step.frame;
    }
    EXPECT_GE(hits, 2) << "the obstacle's hits\n" << log;
    EXPECT_EQ(kills, 1) << "the wolf's kill\n" << log;
    return kill;
}
}  // namespace

// Page 3's obstacle zone (descriptions/song-set-boss-obstacle.txt), a box
// across the road armed in frames 450 to 540 (7.5 s to 9 s): reached once in the
// run after `afterFrame`, within its window, it sends the session its
// notice (event 211, its flag set, no hit) with the steps that were left,
// which lie within one: its rays reach two steps plus 1.25 and the steps
// count from one step plus 1.25.
namespace
{
void ExpectTheObstacleZoneNoticedOnce(const std::string& log, int afterFrame)
{
    const std::vector<std::string> lines = zeruz_test::ScriptLines(log, "[DemoLevel] obstacle notice ");
    ASSERT_EQ(lines.size(), 1u) << log;
    int count = 0, frame = 0, event = 0, flag = 0, hit = -1;
    double level = 0.0, lead = -1.0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d frame %d level=%lf event=%d flag=%d lead=%lf hit=%d", &count, &frame, &level, &event,
                          &flag, &lead, &hit),
              7)
        << lines[0];
    EXPECT_GT(frame, afterFrame) << lines[0];
    EXPECT_GE(level, 7.5) << "not before its window\n" << lines[0];
    EXPECT_LE(level, 9.0) << "nor after it\n" << lines[0];
    EXPECT_EQ(event, 211) << lines[0];
    EXPECT_EQ(flag, 1) << lines[0];
    EXPECT_EQ(hit, 0) << lines[0];
    EXPECT_GE(lead, 0.0) << lines[0];
    EXPECT_LE(lead, 1.0) << lines[0];
}
}  // namespace

// Page 3's boss level played through: launched from page 3 of a save with
// songs 1 and 2 done, its presses meet the required action (opened once,
// never failed), the rider's shots hit the boss's obstacle and kill its
// wolf in the shoot window (the encounter's actor, the level's main actor,
// pays what the targets' zones report), the kill hides the wolf and fades
// the view from blue, the result is saved as song 3's best with the first
// two songs' bests kept, and its sound holds no clipped sample while the
// song's clicks come a third of a second apart (180 a minute, the page's
// tempo) after the window.
TEST(GameSoundPlayer, TheGamesThirdPagePlaysItsBossLevelToASavedResult)
{
    const zeruz_test::SharedRun& run = ThirdSongRun();
    const double started = ExpectSongSetSongPlayedThrough(run, 3, "Assets/Scenes/LevelThree.zeruz");
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_GT(started, 0.0) << run.log;
    const BossKill killed = ExpectTheShotsHitTheObstacleThenKillTheWolf(run.log, started, 0);
    ASSERT_GT(killed.time, 0.0);
    ExpectTheObstacleZoneNoticedOnce(run.log, 0);
    const double kill = killed.time;
    // The kill throws three pickups from the level's pool in its frame:
    // placed 8 apart along the player's forward from the wolf at (5, 1.5,
    // 62), 0.6 above it (the player's up), and launched with the debris
    // velocity (the player's forward at its speed) for half a second: the
    // frame n - 1 after the kill's has moved them v dt (n - n (n + 1) / 60),
    // and from the 30th on they rest.
    {
        std::array<double, 4> way{};
        for (const std::string& line : zeruz_test::ScriptLines(run.log, "[DemoLevel] player way frame " + std::to_string(killed.frame) + " "))
            ASSERT_EQ(std::sscanf(line.c_str(), "forward=%lf,%lf,%lf up=%*f,%*f,%*f speed=%lf", &way[0], &way[1], &way[2], &way[3]), 4) << line;
        ASSERT_GT(way[3], 1.0) << "the player's way at the kill";
        int seen = 0;
        for (const std::string& line : zeruz_test::ScriptLines(run.log, "[DemoLevel] thrown pickup frame "))
        {
            int at = 0, index = 0;
            double p[3] = {};
            ASSERT_EQ(std::sscanf(line.c_str(), "%d index=%d position=%lf,%lf,%lf", &at, &index, &p[0], &p[1], &p[2]), 5) << line;
            if (at > killed.frame + 40)
                continue;
            ASSERT_GE(at, killed.frame) << line;
            const int n = std::min(at - killed.frame + 1, 30);
            const double drift = (double(n) - double(n * (n + 1)) / 60.0) / 60.0 * way[3];
            const double want[3] = {5.0 + way[0] * (8.0 * index + drift), 1.5 + 0.6, 62.0 + way[2] * (8.0 * index + drift)};
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(p[c], want[c], 0.003) << line;
            ++seen;
        }
        EXPECT_GE(seen, 3 * 41) << "three pickups over the 41 frames from the kill's";
    }

    // The targets, unlit boxes: the red obstacle left of the track and the
    // green wolf right of it, both seen before the window, their colours
    // times the game view's shade and nothing else (green and blue 0 in
    // the red, red and blue in the green).  Once the kill's fade is over the
    // wolf is gone (its kill hides it) and the obstacle, which the shots
    // push but never destroy (its points far above their damage), stands.
    ASSERT_LT(zeruz_test::RoadLevelAtTick(run.log, kThirdSongTargetsShot), kObstacleOpens) << run.log;
    ASSERT_GT(zeruz_test::RoadLevelAtTick(run.log, kThirdSongAfterShot), kill + 1.0) << run.log;
    const zeruz_test::Png targets = zeruz_test::ReadPng(run.File("targets.png")), after = zeruz_test::ReadPng(run.File("after.png"));
    ASSERT_TRUE(targets.read && after.read) << run.log;
    auto red = [](const uint8_t* p, int, int) { return p[0] > 60 && p[1] <= 3 && p[2] <= 3; };
    auto green = [](const uint8_t* p, int, int) { return p[1] > 60 && p[0] <= 3 && p[2] <= 3; };
    const ColourPatch obstacle = ColourPatchOf(targets, red), wolf = ColourPatchOf(targets, green);
    EXPECT_GT(obstacle.pixels, 15) << "the obstacle";
    EXPECT_LT(obstacle.x, 160.0) << "left of the track";
    EXPECT_GT(wolf.pixels, 15) << "the wolf";
    EXPECT_GT(wolf.x, 160.0) << "right of the track";
    EXPECT_EQ(ColourPatchOf(after, green).pixels, 0) << "the killed wolf hidden";
    EXPECT_GT(ColourPatchOf(after, red).pixels, 15) << "the pushed obstacle stands";
    // The kill fades the game view from blue.
    ExpectTheViewFadedFromBlue(run, kThirdSongFadeShots, kill, after);

    zeruz_test::TempDir dir;
    const SoxStats stats = StatsOf(run.File("out.wav"), dir);
    EXPECT_FALSE(stats.clipped) << stats.text;
    EXPECT_LT(stats.peak, 0.94) << stats.text;
    const std::vector<double> left = LeftOf(run, dir);
    ExpectSecondSongClicks(left, started + 11.2, 1.0 / 3.0);
    // The boss's sounds, found by name in the game's sound table
    // (descriptions/song-set-boss-sounds.txt): each hit on the obstacle
    // plays its 600 Hz hit, a quarter second, so the hits a quarter second
    // apart sound it from the first to the kill; the kill plays its 800 Hz
    // (and a 1000 Hz debris sound), heard from the kill's frame on and not
    // before.  The capture's time of level time t is the level start's
    // plus t.
    const double dsp = zeruz_test::LevelStartDsp(run.log);
    ASSERT_GT(dsp, 0.0) << run.log;
    ASSERT_GT(killed.firstHit, 0.0);
    EXPECT_LT(ToneAmplitude(left, 600.0, dsp + killed.firstHit - 0.3, dsp + killed.firstHit - 0.02), 0.01) << "no hit before the first";
    EXPECT_GT(ToneAmplitude(left, 600.0, dsp + killed.firstHit + 0.02, dsp + kill - 0.02), 0.02) << "the obstacle's hits";
    EXPECT_LT(ToneAmplitude(left, 800.0, dsp + kill - 0.3, dsp + kill - 0.02), 0.012) << "no kill before the kill";
    EXPECT_GT(ToneAmplitude(left, 800.0, dsp + kill + 0.02, dsp + kill + 0.22), 0.03) << "the wolf's kill";
    EXPECT_GT(ToneAmplitude(left, 1000.0, dsp + kill + 0.02, dsp + kill + 0.22), 0.03) << "its debris";
}

// Page 3's boss level failed at its required action and played again: left
// unpressed, the action fails the run as its late span runs out, the flow
// restarts it at the checkpoint it passed 5 s in, the restarted run asks
// for the action again and, pressed, meets the boss's targets afresh (the
// restart's seek set them back) and plays out to a result saved as song
// 3's best.
TEST(GameSoundPlayer, TheGamesThirdPageFailsAtItsRequiredActionAndRestartsIntoTheBossToASavedResult)
{
    const zeruz_test::SharedRun& run = SongSetFailRun(3);
    const zeruz_test::LevelRuns runs = zeruz_test::ExpectTheRunFailedAtTheRequiredActionAndRestartedAtFive(run);
    if (::testing::Test::HasFatalFailure())
        return;
    ExpectSongSetSongSaved(run, DriverLevelOf(run.log), 3, "Assets/Scenes/LevelThree.zeruz");
    // The restarted run's level time 5 s is the restart's frame.
    const double restarted = zeruz_test::TracedFrameTimes(run.log, runs.restartFrames[0] + 1)[size_t(runs.restartFrames[0])];
    ASSERT_GT(restarted, 0.0) << run.log;
    ExpectTheShotsHitTheObstacleThenKillTheWolf(run.log, restarted - 5.0, runs.restartFrames[0]);
    // The zone lies past the failed action: only the restarted run reaches it.
    ExpectTheObstacleZoneNoticedOnce(run.log, runs.restartFrames[0]);

    zeruz_test::TempDir dir;
    const SoxStats stats = StatsOf(run.File("out.wav"), dir);
    EXPECT_FALSE(stats.clipped) << stats.text;
    EXPECT_LT(stats.peak, 0.94) << stats.text;
}

// Page 9's level, the rival riders: its run from a save whose first eight
// songs are done (tests/Classes/SongSetSave.h), so the carousel opens on
// page 9, played by data/events/game-ninth-song.events.
namespace
{
using zeruz_test::kNinthSongRidersShot;
using zeruz_test::NinthSongRun;
using zeruz_test::kNinthSongFlagShot;
// Each run plays its last 1.8 s twice (both runs' ticks are
// SongSetRuns.h's): the restart zone sends it back to the last checkpoint
// (15 s) 16.8 s in.
constexpr double kNinthSongLastCheckpoint = 15.0;
// A song-set level's sound: no clipped sample, headroom under 0.94, and
// its song's clicks PERIOD seconds apart over 8 s from FROM seconds into
// the level.
void ExpectUnclippedSongClickingAt(const zeruz_test::SharedRun& run, double period, double from = 9.0)
{
    zeruz_test::TempDir dir;
    const SoxStats stats = StatsOf(run.File("out.wav"), dir);
    EXPECT_FALSE(stats.clipped) << stats.text;
    EXPECT_LT(stats.peak, 0.94) << stats.text;
    const double started = zeruz_test::LevelStartedAt(run.log);
    ASSERT_GT(started, 0.0) << run.log;
    const std::vector<double> left = LeftOf(run, dir);
    ExpectSecondSongClicks(left, started + from, period);
}
// A song-set level's failed run: it failed at the required action,
// restarted at its 5 s checkpoint and played out to a result saved as
// page `page`'s song's best, its sound unclipped under 0.94.
void ExpectFailedRestartedAndSavedUnclipped(const zeruz_test::SharedRun& run, int page, const std::string& scene)
{
    zeruz_test::ExpectTheRunFailedAtTheRequiredActionAndRestartedAtFive(run);
    if (::testing::Test::HasFatalFailure())
        return;
    ExpectSongSetSongSaved(run, DriverLevelOf(run.log), page, scene);
    zeruz_test::TempDir dir;
    const SoxStats stats = StatsOf(run.File("out.wav"), dir);
    EXPECT_FALSE(stats.clipped) << stats.text;
    EXPECT_LT(stats.peak, 0.94) << stats.text;
}
}  // namespace

// Page 9's riders level played through: launched from page 9 of a save
// with songs 1 to 8 done, its presses meet the required action, the result
// is saved as song 9's best with the earlier songs' bests kept; the rival
// riders' actor keeps its unlit green box (authored 50 below the ground)
// on the rider's head, so it shows above the rider's red jacket; its sound
// holds no clipped sample and the song's clicks come half a second apart
// (120 a minute, the page's tempo).
TEST(GameSoundPlayer, TheGamesNinthPagePlaysItsRidersLevelToASavedResult)
{
    const zeruz_test::SharedRun& run = NinthSongRun();
    ExpectSongSetSongPlayedThrough(run, 9, "Assets/Scenes/LevelNine.zeruz");
    if (::testing::Test::HasFatalFailure())
        return;

    const zeruz_test::Png riders = zeruz_test::ReadPng(run.File("riders.png"));
    ASSERT_TRUE(riders.read) << run.log;
    auto green = [](const uint8_t* p, int, int) { return p[1] > 60 && p[0] <= 3 && p[2] <= 3; };
    auto jacket = [](const uint8_t* p, int, int) { return p[0] > 150 && p[1] < 0.3 * p[0] && p[2] < 0.3 * p[0]; };
    const ColourPatch box = ColourPatchOf(riders, green), rider = ColourPatchOf(riders, jacket);
    EXPECT_GT(box.pixels, 15) << "the box on the head";
    ASSERT_GT(rider.pixels, 100) << "the rider's jacket";
    EXPECT_LT(std::abs(box.x - rider.x), 30.0) << box.x << " over " << rider.x;
    EXPECT_LT(box.y + 10.0, rider.y) << box.y << " over " << rider.y;

    // Heard from 8.5 s in: the restart zone's restart sends the song back
    // to 15 s at 16.8 s.
    ExpectUnclippedSongClickingAt(run, 0.5, 8.5);
}

// Page 9's riders level failed at its required action and played again:
// left unpressed, the action fails the run, the flow restarts it at its
// 5 s checkpoint, the restarted run asks for the action again and plays
// out to a result saved as song 9's best, its sound unclipped.
TEST(GameSoundPlayer, TheGamesNinthPageFailsAtItsRequiredActionAndRestartsToASavedResult)
{
    ExpectFailedRestartedAndSavedUnclipped(SongSetFailRun(9), 9, "Assets/Scenes/LevelNine.zeruz");
}

// Page 9's trigger markers (descriptions/song-set-markers.txt), as their
// probe logs them in the level's two runs.
namespace
{
// CHECK (a run, the frame its level's time last started over: 0 in the
// played run) on page 9's played run and on its failed run, after the
// failed run's restart.
template<typename Check>
void InBothNinthSongRuns(Check check)
{
    const zeruz_test::SharedRun& run = NinthSongRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    check(run, 0);
    const zeruz_test::SharedRun& failed = SongSetFailRun(9);
    ASSERT_TRUE(failed.Succeeded()) << failed.log;
    const zeruz_test::LevelRuns runs = zeruz_test::ReadLevelRuns(failed.log);
    ASSERT_EQ(runs.restartFrames.size(), 1u) << failed.log;
    check(failed, runs.restartFrames[0]);
}

// In page 9's played run's shot FILE, the pixels that TEST picks (more
// than MINIMUM of them) lie, on average, between LEFT and RIGHT pixels to
// the right of the rider's red jacket.
template<typename Test>
void ExpectNinthSongPatchBesideTheRider(const char* file, Test test, int minimum, double left, double right, const char* what)
{
    const zeruz_test::SharedRun& run = NinthSongRun();
    const zeruz_test::Png shot = zeruz_test::ReadPng(run.File(file));
    ASSERT_TRUE(shot.read) << run.log;
    auto jacket = [](const uint8_t* p, int, int) { return p[0] > 150 && p[1] < 0.3 * p[0] && p[2] < 0.3 * p[0]; };
    const ColourPatch patch = ColourPatchOf(shot, test), rider = ColourPatchOf(shot, jacket);
    EXPECT_GT(patch.pixels, minimum) << what << " in " << file;
    ASSERT_GT(rider.pixels, 100) << "the rider's jacket in " << file;
    EXPECT_GT(patch.x - rider.x, left) << what << " at " << patch.x << ", the rider at " << rider.x;
    EXPECT_LT(patch.x - rider.x, right) << what << " at " << patch.x << ", the rider at " << rider.x;
}

struct MarkerKindExpected
{
    char kind;
    const char* name;
    float x, y, z;
    int copies;
    float sx, sy, sz;
};
// The markers' places, their copies and their boxes' scale: the ring's
// boxes take its prefab's size, 2, and are 0.1 deep.
constexpr MarkerKindExpected kNinthSongMarkers[] = {
    {'A', "Bumper Marker", 0.4f, 0.5f, 40.0f, 2, 1.0f, 1.0f, 1.0f},
    {'B', "Ring Marker", 0.0f, 0.5f, 50.0f, 2, 2.0f, 2.0f, 0.1f},
    {'C', "Flag Marker", 0.4f, 0.5f, 60.0f, 1, 1.0f, 1.0f, 1.0f},
};
// A box fires on the frame before the rider enters it: its probes reach
// one movement step (under 0.1 here) and 1.25 ahead.
constexpr double kMarkerReach = 1.25 + 2 * 0.1;

// The run's set-up attached each marker's copies with their boxes, the
// copies without the marker's script and the flag's marker without its
// own preview mesh; each box fired once, after `after` (a frame), with
// the rider in the box's lateral and height span and short of its near
// face by at most the probes' reach.
void ExpectTheMarkersFiredAsTheRiderReachedThem(const zeruz_test::SharedRun& run, int after)
{
    const std::vector<std::string> lines = zeruz_test::ScriptLines(run.log, Game::kDemoZoneLogPrefix);
    for (const MarkerKindExpected& m : kNinthSongMarkers)
    {
        SCOPED_TRACE(std::string("kind ") + m.kind);
        const std::string kind = std::string("kind ") + m.kind + " ";
        const std::string attached = kind + "marker 0 " + m.name + " at ";
        int markers = -1, copies = -1, mesh = -1, boxes = 0, fired = 0;
        float x = 0, y = 0, z = 0;
        for (const std::string& line : lines)
        {
            if (line.rfind(kind, 0) != 0)
                continue;
            const char* rest = line.c_str() + kind.size();
            int copy = -1, on = -1, frame = -1, zone = -1, scripts = -1;
            float sx = 0, sy = 0, sz = 0;
            double level = 0, rx = 0, ry = 0, rz = 0;
            if (std::sscanf(rest, "markers %d", &markers) == 1)
                continue;
            if (line.rfind(attached, 0) == 0)
            {
                ASSERT_EQ(std::sscanf(line.c_str() + attached.size(), "%f %f %f copies=%d mesh=%d", &x, &y, &z, &copies, &mesh), 5) << line;
                continue;
            }
            if (std::sscanf(rest, "marker 0 copy %d box MarkerTrigger scale %f %f %f zone=%d copyScripts=%d", &copy, &sx, &sy, &sz, &zone, &scripts) == 6)
            {
                ++boxes;
                EXPECT_NEAR(sx, m.sx, 1e-5) << line;
                EXPECT_NEAR(sy, m.sy, 1e-5) << line;
                EXPECT_NEAR(sz, m.sz, 1e-5) << line;
                EXPECT_EQ(zone, 1) << "a box collider and a trigger zone: " << line;
                EXPECT_EQ(scripts, 0) << "the copy lost its prefab's marker: " << line;
                continue;
            }
            ASSERT_EQ(std::sscanf(rest, "marker 0 copy %d fired=%d frame %d level=%lf rider %lf %lf %lf", &copy, &on, &frame, &level, &rx, &ry, &rz), 7)
                << line;
            ++fired;
            EXPECT_EQ(on, 1) << "nothing re-arms a marker's box: " << line;
            EXPECT_GT(frame, after) << line;
            EXPECT_LE(std::abs(rx - m.x), m.sx / 2) << line;
            EXPECT_LE(std::abs(ry - m.y), m.sy / 2) << line;
            const double gap = (m.z - m.sz / 2) - rz;
            EXPECT_GT(gap, 0.0) << line;
            EXPECT_LE(gap, kMarkerReach) << line;
        }
        EXPECT_EQ(markers, 1) << run.log;
        EXPECT_NEAR(x, m.x, 1e-5);
        EXPECT_NEAR(y, m.y, 1e-5);
        EXPECT_NEAR(z, m.z, 1e-5);
        EXPECT_EQ(copies, m.copies);
        EXPECT_EQ(boxes, m.copies);
        EXPECT_EQ(fired, m.copies) << "each box fires once as the rider passes";
        EXPECT_EQ(mesh, 0) << "the flag's marker loses its preview; the others have none";
    }
}
}  // namespace

// Page 9's trigger markers under the flow: the runner's set-up copies each
// kind's prefab onto its marker with a trigger box, and each box fires as
// the rider reaches it, in the played run and in the failed run after its
// restart at 5 s (the markers lie past the failure at 6 s); the bumper's
// orange post stands to the rider's right in the played run's shot, 8.6 s
// in, and the flag's magenta one to its left 10.6 s in.
TEST(GameSoundPlayer, TheGamesNinthPagesTriggerMarkersFireAsTheRiderReachesThemInBothRuns)
{
    InBothNinthSongRuns(ExpectTheMarkersFiredAsTheRiderReachedThem);

    auto orange = [](const uint8_t* p, int, int) { return p[0] > 150 && p[1] > 0.35 * p[0] && p[1] < 0.65 * p[0] && p[2] <= 3; };
    ExpectNinthSongPatchBesideTheRider("riders.png", orange, 50, 20.0, 1e9, "the bumper's copy");
    // The flag's copy, its magenta post, stands to the rider's left ahead
    // of it, 10.6 s in.
    auto magenta = [](const uint8_t* p, int, int) { return p[0] > 150 && p[2] > 150 && p[1] <= 3; };
    ExpectNinthSongPatchBesideTheRider("flag.png", magenta, 30, -1e9, -20.0, "the flag's copy");
}

// Page 9's restart zone (descriptions/song-set-restart.txt): a box 4 wide
// on the track 95 along, armed from frame 900, offering restart 7.
namespace
{
constexpr double kRestartZoneX = 8.1, kRestartZoneY = 0.5, kRestartZoneZ = 95.0, kRestartZoneHalfWidth = 2.0, kRestartZoneHalfHeight = 1.5,
                 kRestartZoneHalfDepth = 0.5;
// The zone was hit once, after `after` (a frame), past the level's last
// checkpoint at 15 s, with the rider in its span and short of its near
// face by at most the probes' reach; its one offer is spent, and the
// runner made it the session's restart request in the same frame, which
// the flow took at once: the next frame plays again from the checkpoint,
// the session no longer restarting, and the zone, spent, is not hit again.
void ExpectTheRestartZoneHitPastTheLastCheckpoint(const zeruz_test::SharedRun& run, int after)
{
    int hits = 0, hitFrame = -1;
    struct Session
    {
        int frame, flag;
        double level;
    };
    std::vector<Session> restarting;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, Game::kDemoZoneLogPrefix))
    {
        int zone = -1, hit = -1, frame = -1, pending = -1, value = -1, flag = -1;
        double offer = -1, level = 0, x = 0, y = 0, z = 0, key = 0;
        if (std::sscanf(line.c_str(), "restart zone %d hit=%d offer=%lf frame %d level=%lf rider %lf %lf %lf", &zone, &hit, &offer, &frame, &level, &x,
                        &y, &z) == 8)
        {
            ++hits, hitFrame = frame;
            EXPECT_EQ(zone, 0) << line;
            EXPECT_EQ(hit, 1) << line;
            EXPECT_EQ(offer, 0.0) << "the zone offers once: " << line;
            EXPECT_GT(frame, after) << line;
            EXPECT_GT(level, 15.0) << "past the last checkpoint: " << line;
            EXPECT_LE(level, 1200.0 / 60.0) << "inside its window: " << line;
            EXPECT_LE(std::abs(x - kRestartZoneX), kRestartZoneHalfWidth) << line;
            EXPECT_LE(std::abs(y - kRestartZoneY), kRestartZoneHalfHeight) << line;
            const double gap = (kRestartZoneZ - kRestartZoneHalfDepth) - z;
            EXPECT_GT(gap, 0.0) << line;
            EXPECT_LE(gap, kMarkerReach) << line;
        }
        else if (std::sscanf(line.c_str(), "session pending=%d key=%lf value=%d restarting=%d frame %d level=%lf", &pending, &key, &value, &flag,
                             &frame, &level) == 6)
        {
            EXPECT_EQ(pending, 0) << "the runner takes an offer in the frame it is made: " << line;
            restarting.push_back({frame, flag, level});
        }
    }
    ASSERT_EQ(hits, 1) << run.log;
    ASSERT_GE(restarting.size(), 2u) << run.log;
    const Session& hitLine = restarting[restarting.size() - 2];
    EXPECT_EQ(hitLine.frame, hitFrame) << "restarting from the hit";
    EXPECT_EQ(hitLine.flag, 1);
    const Session& again = restarting.back();
    EXPECT_EQ(again.frame, hitFrame + 1) << "restarted in the hit's frame";
    EXPECT_EQ(again.flag, 0);
    // Played again from the checkpoint: one frame past it at most.
    EXPECT_GE(again.level, kNinthSongLastCheckpoint - 1e-4);
    EXPECT_LE(again.level, kNinthSongLastCheckpoint + 1.5 / 60.0);
    for (size_t i = 0; i + 2 < restarting.size(); ++i)
        EXPECT_EQ(restarting[i].flag, 0) << "not restarting before the hit, frame " << restarting[i].frame;
}
}  // namespace

// Page 9's restart zone under the flow: the rider hits it about 16.8 s in,
// past the level's last checkpoint, in the played run and in the failed
// run after its restart at 5 s; its offer becomes the session's restart
// request, which starts the run again from that checkpoint, and both runs
// still play out to their saved results (the two cases above).
TEST(GameSoundPlayer, TheGamesNinthPagesRestartZoneRestartsTheRunFromItsLastCheckpointInBothRuns)
{
    InBothNinthSongRuns(ExpectTheRestartZoneHitPastTheLastCheckpoint);
}

// Page 9's pooled objects (descriptions/song-set-pooled*.txt), as the
// zones' probe logs them: each line's state, parent, runner link,
// lifetime, world place, frame and level time.
namespace
{
struct PooledLine
{
    std::string kind, name, parent;
    int active = -1, runner = -1, frame = -1;
    double lifetime = 0, x = 0, y = 0, z = 0, level = 0;
};
std::vector<PooledLine> PooledLinesOf(const std::string& log, const std::string& name)
{
    std::vector<PooledLine> found;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kDemoZoneLogPrefix))
    {
        char kind[16] = {};
        PooledLine p;
        const std::string head = "pooled ";
        if (line.rfind(head, 0) != 0)
            continue;
        const size_t named = line.find(" " + name + " active=");
        if (named == std::string::npos)
            continue;
        EXPECT_EQ(std::sscanf(line.c_str() + head.size(), "%15s", kind), 1) << line;
        const std::string rest = line.substr(named + name.size() + 2);
        // The parent's name may hold spaces: it runs up to " runner=".
        const size_t parentAt = rest.find("parent="), runnerAt = rest.find(" runner=");
        EXPECT_TRUE(parentAt != std::string::npos && runnerAt != std::string::npos) << line;
        if (parentAt == std::string::npos || runnerAt == std::string::npos)
            continue;
        p.parent = rest.substr(parentAt + 7, runnerAt - parentAt - 7);
        EXPECT_EQ(std::sscanf(rest.c_str(), "active=%d", &p.active), 1) << line;
        EXPECT_EQ(std::sscanf(rest.c_str() + runnerAt, " runner=%d lifetime=%lf at %lf %lf %lf frame %d level=%lf", &p.runner, &p.lifetime, &p.x, &p.y,
                              &p.z, &p.frame, &p.level),
                  7)
            << line;
        p.kind = kind, p.name = name;
        found.push_back(p);
    }
    return found;
}

// The flare, spawned at 7 s from its pool under the level's anchor (at the
// origin) with its offset, is linked to the runner and starts its 1.5 s
// life; once that has run out (within three frames of its end) it releases
// itself: out of sight, its runner link gone.  The post, spawned at 8 s
// under the pool stand, is under the level's anchor from its first frame
// on, where the stand put it.  Both after `after` (a frame).
void ExpectThePooledObjectsLiveTheirPooledLives(const zeruz_test::SharedRun& run, int after)
{
    std::vector<PooledLine> flare = PooledLinesOf(run.log, "PooledFlare (pooled)");
    std::vector<PooledLine> post = PooledLinesOf(run.log, "AnchoredPost (pooled)");
    // The restart zone's restart (to the last checkpoint) gives both back
    // to their pools, out of sight.
    for (std::vector<PooledLine>* lines : {&flare, &post})
    {
        ASSERT_FALSE(lines->empty()) << run.log;
        const PooledLine& back = lines->back();
        EXPECT_EQ(back.active, 0) << back.name;
        EXPECT_EQ(back.runner, 0) << back.name;
        EXPECT_NEAR(back.level, kNinthSongLastCheckpoint, 1.5 / 60.0) << back.name;
        lines->pop_back();
    }
    ASSERT_EQ(flare.size(), 2u) << run.log;
    EXPECT_EQ(flare[0].kind, "runner");
    EXPECT_EQ(flare[0].active, 1);
    EXPECT_EQ(flare[0].parent, "Anchor");
    EXPECT_EQ(flare[0].runner, 1) << "the spawn linked it to the runner";
    EXPECT_NEAR(flare[0].lifetime, 1.5, 1e-6);
    EXPECT_NEAR(flare[0].x, -2.5, 1e-4);
    EXPECT_NEAR(flare[0].y, 0.5, 1e-4);
    EXPECT_NEAR(flare[0].z, 8.0, 1e-4);
    EXPECT_GT(flare[0].frame, after);
    EXPECT_NEAR(flare[0].level, 7.0, 1.5 / 60.0);
    EXPECT_EQ(flare[1].active, 0);
    EXPECT_EQ(flare[1].runner, 0) << "released";
    EXPECT_LE(flare[1].lifetime, 0.0);
    EXPECT_GE(flare[1].level - flare[0].level, 1.5);
    // Its life starts on its first frame's start, and the update after the
    // one that takes it to 0 or below releases it: within three frames of
    // its length (a float count of 90 steps of 1/60 may stop just above 0).
    EXPECT_LE(flare[1].level - flare[0].level, 1.5 + 3.5 / 60.0);

    ASSERT_FALSE(post.empty()) << run.log;
    ASSERT_LE(post.size(), 2u) << run.log;
    EXPECT_EQ(post.front().kind, "anchored");
    EXPECT_NEAR(post.front().level, 8.0, 2.5 / 60.0);
    EXPECT_GT(post.front().frame, after);
    // Seen under the stand, then under the anchor the frame after; or, when
    // its start ran before the probe first saw it, under the anchor at once.
    if (post.size() == 2)
    {
        EXPECT_EQ(post.front().parent, "Pool Stand");
        EXPECT_EQ(post.back().frame - post.front().frame, 1) << "under the anchor from its first frame";
    }
    EXPECT_EQ(post.back().parent, "Anchor");
    EXPECT_EQ(post.back().active, 1);
    EXPECT_NEAR(post.back().x, -3.0, 1e-4);
    EXPECT_NEAR(post.back().y, 0.75, 1e-4);
    EXPECT_NEAR(post.back().z, 70.0, 1e-4);
}
}  // namespace

// Page 9's pooled objects under the flow: the level's timeline spawns them
// from the runner's declared pools, the flare's pooled life releases it
// after 1.5 s and the post moves itself under the level's anchor keeping
// its place, in the played run and in the failed run after its restart.
TEST(GameSoundPlayer, TheGamesNinthPagesPooledObjectsLiveTheirPooledLivesInBothRuns)
{
    InBothNinthSongRuns(ExpectThePooledObjectsLiveTheirPooledLives);
}

namespace
{
// Page 9's camera pulse target (descriptions/song-set-pulse*.txt): the
// flow sets its first input each frame from the judge's first window, as
// the probe logs it whenever an input or the window changes.  With no
// window (and no pulse in this level) the input is 0; in a window of type
// 0, 1 or 2 it is the timing tunables' window camera curve at the window's
// progress, a rise from 0 to 1 over the first half and back; a window of
// another type leaves it as it was.  Each of the level's four timed
// actions' windows reaches the curve after `after` (a frame).
void ExpectThePulseTargetFollowsTheWindowCameraCurve(const zeruz_test::SharedRun& run, int after)
{
    double previous = 0.0;
    int curved = 0, lines = 0;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, Game::kDemoZoneLogPrefix))
    {
        double a = -1, b = -1, progress = -1, level = 0;
        int window = -1, type = -9, frame = -1;
        if (std::sscanf(line.c_str(), "pulse inputA=%lf inputB=%lf window=%d type=%d progress=%lf frame %d level=%lf", &a, &b, &window, &type, &progress,
                        &frame, &level) != 7)
            continue;
        ++lines;
        EXPECT_EQ(b, 0.0) << "no intro or front-end curve drives the second input in a level: " << line;
        if (window == 0)
        {
            EXPECT_EQ(a, 0.0) << line;
        }
        else if (type >= 0 && type <= 2)
        {
            const double curve = progress <= 0.5 ? 2.0 * progress : 2.0 * (1.0 - progress);
            EXPECT_NEAR(a, curve, 1e-5) << line;
            if (frame > after && a > 0.0)
                ++curved;
        }
        else
        {
            EXPECT_EQ(a, previous) << "an unknown window type leaves the input: " << line;
        }
        previous = a;
    }
    EXPECT_GT(lines, 0) << run.log;
    EXPECT_GE(curved, 4) << "every timed action's window drives the input";
}
}  // namespace

// Page 9's camera pulse target under the flow: its first input follows the
// window camera curve through the judged windows of both runs.
TEST(GameSoundPlayer, TheGamesNinthPagesCameraPulseTargetTakesTheFlowsWindowCurveInBothRuns)
{
    InBothNinthSongRuns(ExpectThePulseTargetFollowsTheWindowCameraCurve);
}

// Page 9's main actor, the prop hand-over (descriptions/song-set-handover*.txt),
// as the probe logs it whenever its state or prop A's place changes.
namespace
{
// Prop A waits at the hand-over stand (-2, 0.5, 30) until the rider leaves
// the trigger zone "Handover" past track position 7.5; the hand-over then
// puts it on the rider's hand anchor, once, after `after` (a frame): the
// anchor has moved on by at most one frame's ride (under 0.135 at the
// rider's 7.5 a second) when the probe logs it, and the prop stays there.
void ExpectThePropHandedOverAsTheRiderLeavesTheZone(const zeruz_test::SharedRun& run, int after)
{
    struct Line
    {
        int handed = -1, hasHand = -1, frame = -1;
        double x = 0, y = 0, z = 0, hx = 0, hy = 0, hz = 0, track = 0, level = 0;
    };
    std::vector<Line> lines;
    for (const std::string& text : zeruz_test::ScriptLines(run.log, Game::kDemoZoneLogPrefix))
    {
        Line l;
        if (std::sscanf(text.c_str(), "handover handed=%d propA %lf %lf %lf hand=%d %lf %lf %lf track %lf frame %d level=%lf", &l.handed, &l.x, &l.y, &l.z,
                        &l.hasHand, &l.hx, &l.hy, &l.hz, &l.track, &l.frame, &l.level) == 11)
            lines.push_back(l);
    }
    // The restart zone's restart (to the last checkpoint) puts the prop
    // back on its stand.
    ASSERT_EQ(lines.size(), 3u) << run.log;
    EXPECT_EQ(lines[2].handed, 0);
    EXPECT_NEAR(lines[2].x, -2.0, 1e-4);
    EXPECT_NEAR(lines[2].y, 0.5, 1e-4);
    EXPECT_NEAR(lines[2].z, 30.0, 1e-4);
    EXPECT_NEAR(lines[2].level, kNinthSongLastCheckpoint, 1.5 / 60.0);
    EXPECT_EQ(lines[0].handed, 0);
    EXPECT_NEAR(lines[0].x, -2.0, 1e-4);
    EXPECT_NEAR(lines[0].y, 0.5, 1e-4);
    EXPECT_NEAR(lines[0].z, 30.0, 1e-4);
    const Line& h = lines[1];
    EXPECT_EQ(h.handed, 1);
    EXPECT_EQ(h.hasHand, 1) << "the riders' model has its hand anchor";
    EXPECT_GT(h.frame, after);
    EXPECT_GT(h.track, 7.5) << "past the zone's end";
    EXPECT_LT(h.track, 7.5 + 0.05) << "in the frame the rider left it";
    const double dx = h.x - h.hx, dy = h.y - h.hy, dz = h.z - h.hz;
    EXPECT_LT(std::sqrt(dx * dx + dy * dy + dz * dz), 0.135) << "on the hand";
}
}  // namespace

// Page 9's prop hand-over under the flow: its prop goes from its stand to
// the rider's hand as the rider leaves the level's trigger zone, in the
// played run and in the failed run after its restart, and shows there.
TEST(GameSoundPlayer, TheGamesNinthPagesPropHandoverPutsItsPropOnTheRidersHandAsItLeavesTheZoneInBothRuns)
{
    InBothNinthSongRuns(ExpectThePropHandedOverAsTheRiderLeavesTheZone);

    // 8.6 s in the lime prop shows beside the rider's right hand, where it
    // was put 0.3 s before; its stand lies behind the camera by then.
    auto lime = [](const uint8_t* p, int, int) { return p[1] > 150 && p[0] > 0.4 * p[1] && p[0] < 0.8 * p[1] && p[2] <= 3; };
    ExpectNinthSongPatchBesideTheRider("riders.png", lime, 15, 0.0, 40.0, "the handed prop");
}

// Page 10's level, the dragon's: its run from a save whose first nine
// songs are done, so the carousel opens on page 10, played by
// data/events/game-tenth-song.events and game-tenth-song-fail.events; two shots a second apart early in
// the level (it starts near tick 981), once its start fade is over and
// while its rotor is still in view.
namespace
{
using zeruz_test::kTenthSongRotorShots;
using zeruz_test::TenthSongRun;
}  // namespace

// Page 10's dragon level played through: launched from page 10 of a save
// with songs 1 to 9 done, the result is saved as song 10's best with the
// earlier songs' bests kept; the dragon mount controller turns its rotor
// (the orange box) clockwise at 60 degrees a second about the track's
// axis from the level's start, so its purple tip (kept upright) has left
// its place above the box by the first shot and swings on clockwise
// around the box's centre by the second; the sound holds no
// clipped sample and its clicks come 0.4 s apart (150 a minute).
TEST(GameSoundPlayer, TheGamesTenthPagePlaysItsDragonLevelToASavedResult)
{
    const zeruz_test::SharedRun& run = TenthSongRun();
    ExpectSongSetSongPlayedThrough(run, 10, "Assets/Scenes/LevelTen.zeruz");
    if (::testing::Test::HasFatalFailure())
        return;

    auto orange = [](const uint8_t* p, int, int) { return p[0] > 150 && p[1] > 0.35 * p[0] && p[1] < 0.65 * p[0] && p[2] <= 3; };
    auto purple = [](const uint8_t* p, int, int) { return p[2] > 150 && p[0] > 0.45 * p[2] && p[0] < 0.75 * p[2] && p[1] <= 3; };
    double angles[2] = {0.0, 0.0};
    for (int i = 0; i < 2; ++i)
    {
        const zeruz_test::Png shot = zeruz_test::ReadPng(run.File(i == 0 ? "rotor0.png" : "rotor1.png"));
        ASSERT_TRUE(shot.read) << run.log;
        const ColourPatch box = ColourPatchOf(shot, orange), tip = ColourPatchOf(shot, purple);
        ASSERT_GT(box.pixels, 15) << "the rotor in shot " << i;
        ASSERT_GT(tip.pixels, 5) << "the rotor's tip in shot " << i;
        // Screen y grows downwards: the angle is measured up from the right.
        angles[i] = std::atan2(box.y - tip.y, tip.x - box.x) * 180.0 / M_PI;
    }
    // Unturned, the tip would sit straight above the box (90 degrees) in
    // both shots.  The camera swings in behind the rider between them, which
    // bends the projected angle, so the second's turn is bounded loosely.
    for (double angle : angles)
        EXPECT_GT(std::abs(angle - 90.0), 45.0) << angles[0] << " then " << angles[1];
    const double turned = angles[0] - angles[1];
    EXPECT_GT(turned, 30.0) << angles[0] << " then " << angles[1];
    EXPECT_LT(turned, 150.0) << angles[0] << " then " << angles[1];

    ExpectUnclippedSongClickingAt(run, 0.4);
}

// Page 10's dragon level failed at its required action and played again:
// the dragon mount controller as the main actor leaves the logger beside
// it asking for the action, so left unpressed it fails the run, the flow
// restarts it at its 5 s checkpoint and it plays out to a result saved as
// song 10's best, its sound unclipped.
TEST(GameSoundPlayer, TheGamesTenthPageFailsAtItsRequiredActionAndRestartsToASavedResult)
{
    ExpectFailedRestartedAndSavedUnclipped(SongSetFailRun(10), 10, "Assets/Scenes/LevelTen.zeruz");
}

// Page 11's level, the sword's: its two runs (tests/Classes/SongSetSwordRuns.h).
namespace
{
constexpr double kSwordLeapStart = 6.0, kSwordLeapEnd = 10.0;
// The unscaled time the run traced for an engine frame (-1 without one).
double UnscaledTimeOf(const std::string& log, int frame)
{
    const std::string tag = "frame=" + std::to_string(frame) + " ";
    for (size_t at = log.find(tag); at != std::string::npos; at = log.find(tag, at + 1))
        if (at == 0 || log[at - 1] == '\n')
            if (const size_t u = log.find("unscaledTime=", at); u != std::string::npos && u < log.find('\n', at))
                return std::atof(log.c_str() + u + 13);
    return -1.0;
}
}  // namespace

// Page 11's sword level played through: launched from page 11 of a save
// with songs 1 to 10 done, the result is saved as song 11's best with the
// earlier songs' bests kept.  The sword mount controller, its main actor,
// puts the rider on the sword from the start: the unlit magenta board,
// authored 50 below the ground, shows at the rider's feet.  The escort (an
// unlit yellow box, a track rider placed at the track's start) keeps pace
// to the rider's right.  From 6 s the companion (an unlit orange box, also
// authored 50 below the ground, 2 a side while it leaps) leaps for 4 s, 6
// left of the track's centre 3 track points ahead of the escort, rising
// from 0.5 over the track to 3 at the leap's half: nowhere before it, left
// of the rider near its start and higher past its half; its leap sounds
// its 900 Hz tone once, at its start.  The escort turns in its turn window
// and shoots at the rider, and the level's closing score event is paid at
// its frame (below).  The sound holds no clipped sample and the song's clicks come a
// third of a second apart (180 a minute).
TEST(GameSoundPlayer, TheGamesEleventhPagePlaysItsSwordLevelToASavedResult)
{
    const zeruz_test::SharedRun& run = zeruz_test::SwordLevelPlayRun();
    ExpectSongSetSongPlayedThrough(run, 11, "Assets/Scenes/LevelEleven.zeruz");
    if (::testing::Test::HasFatalFailure())
        return;

    auto magenta = [](const uint8_t* p, int, int) { return p[0] > 150 && p[2] > 150 && p[1] <= 3; };
    // The game view darkens towards the top of the frame, where the leap
    // goes: the companion's orange is known by its hue there.
    auto orange = [](const uint8_t* p, int, int) { return p[0] > 90 && p[1] > 0.35 * p[0] && p[1] < 0.65 * p[0] && p[2] <= 3; };
    // The escort's unlit yellow, not the rider's own board's orange-yellow.
    auto yellow = [](const uint8_t* p, int, int) { return p[0] > 150 && std::abs(p[0] - p[1]) <= 3 && p[2] <= 3; };
    auto jacket = [](const uint8_t* p, int, int) { return p[0] > 150 && p[1] < 0.3 * p[0] && p[2] < 0.3 * p[0]; };
    const zeruz_test::Png ride = zeruz_test::ReadPng(run.File("ride.png"));
    ASSERT_TRUE(ride.read) << run.log;
    EXPECT_LT(zeruz_test::RoadLevelAtTick(run.log, zeruz_test::kSwordLevelRideShot), kSwordLeapStart);
    const ColourPatch sword = ColourPatchOf(ride, magenta), rider = ColourPatchOf(ride, jacket);
    ASSERT_GT(rider.pixels, 100) << "the rider's jacket";
    EXPECT_GT(sword.pixels, 15) << "the sword";
    EXPECT_LT(std::abs(sword.x - rider.x), 30.0) << sword.x << " under " << rider.x;
    EXPECT_GT(sword.y, rider.y) << "the sword below the jacket";
    EXPECT_EQ(ColourPatchOf(ride, orange).pixels, 0) << "no companion before its leap";

    ColourPatch leaps[2];
    for (int i = 0; i < 2; ++i)
    {
        const double at = zeruz_test::RoadLevelAtTick(run.log, zeruz_test::kSwordLevelLeapShots[i]);
        EXPECT_GT(at, kSwordLeapStart + 0.1) << i;
        EXPECT_LT(at, kSwordLeapEnd) << i;
        const zeruz_test::Png shot = zeruz_test::ReadPng(run.File(i == 0 ? "leap0.png" : "leap1.png"));
        ASSERT_TRUE(shot.read) << run.log;
        const ColourPatch jacketThen = ColourPatchOf(shot, jacket), escort = ColourPatchOf(shot, yellow);
        leaps[i] = ColourPatchOf(shot, orange);
        ASSERT_GT(jacketThen.pixels, 100) << "the rider's jacket in leap shot " << i;
        ASSERT_GT(leaps[i].pixels, 10) << "the companion in leap shot " << i;
        EXPECT_LT(leaps[i].x, jacketThen.x - 10.0) << "the companion left of the rider in leap shot " << i;
        EXPECT_GT(escort.pixels, 10) << "the escort in leap shot " << i;
        EXPECT_GT(escort.x, jacketThen.x + 10.0) << "the escort right of the rider in leap shot " << i;
        EXPECT_LT(ColourPatchOf(shot, magenta).y - jacketThen.y, 60.0) << "the sword still with the rider in leap shot " << i;
    }
    EXPECT_LT(leaps[1].y, leaps[0].y - 8.0) << "the companion risen by the leap's half: " << leaps[0].y << " then " << leaps[1].y;

    // The escort's white sight stands ahead of it along the track until its
    // turn window (7 s to 11 s) turns the escort to face away from the
    // rider, whom it rides ahead of and to the right of: by 8 s wholly
    // turned, so at the picture's 9.6 s the sight stands right of it.
    const auto sightAndEscort = [&](const char* file, double* dx, double* dy) {
        const zeruz_test::Png shot = zeruz_test::ReadPng(run.File(file));
        ASSERT_TRUE(shot.read) << file;
        const ColourPatch escort = ColourPatchOf(shot, yellow);
        ASSERT_GT(escort.pixels, 10) << "the escort in " << file;
        // A neutral light grey within 20 pixels of the escort.
        auto white = [&](const uint8_t* p, int x, int y) {
            return std::abs(x - escort.x) < 20.0 && std::abs(y - escort.y) < 20.0 && p[0] > 160 && std::abs(p[0] - p[1]) <= 3 &&
                   std::abs(p[1] - p[2]) <= 3;
        };
        const ColourPatch sight = ColourPatchOf(shot, white);
        ASSERT_GT(sight.pixels, 3) << "the escort's sight in " << file;
        *dx = sight.x - escort.x, *dy = sight.y - escort.y;
    };
    double dx = 0.0, dy = 0.0;
    ASSERT_NO_FATAL_FAILURE(sightAndEscort("leap0.png", &dx, &dy));
    EXPECT_LT(std::abs(dx), 3.0) << "the sight ahead of the unturned escort";
    EXPECT_LT(dy, -1.0) << "the sight ahead of the unturned escort";
    EXPECT_GT(zeruz_test::RoadLevelAtTick(run.log, zeruz_test::kSwordLevelPictureShot), 8.0);
    ASSERT_NO_FATAL_FAILURE(sightAndEscort("picture.png", &dx, &dy));
    EXPECT_GT(dx, 6.0) << "the sight right of the turned escort";

    // The escort's shot, spawned at 8.33 s on the level's anchor, flies in
    // a second from its muzzle to half a unit above where the rider's root
    // stood when it was shot, which the rider has left by 5 units since:
    // half way it shows below the escort and right of the rider, and by
    // 9.15 s, near that place, a few units ahead of the camera, it looms
    // large at the foot of the frame.
    // Known by its hue: the game view darkens it at the frame's foot.
    auto lime = [](const uint8_t* p, int, int) { return p[1] > 90 && p[0] > 0.35 * p[1] && p[0] < 0.65 * p[1] && p[2] <= 3; };
    ColourPatch balls[2];
    for (int i = 0; i < 2; ++i)
    {
        const double at = zeruz_test::RoadLevelAtTick(run.log, zeruz_test::kSwordLevelShotShots[i]);
        EXPECT_GT(at, 500.0 / 60.0) << i;
        EXPECT_LT(at, 500.0 / 60.0 + 1.0) << i;
        const zeruz_test::Png shot = zeruz_test::ReadPng(run.File(i == 0 ? "shot0.png" : "shot1.png"));
        ASSERT_TRUE(shot.read) << run.log;
        const ColourPatch ball = ColourPatchOf(shot, lime), escort = ColourPatchOf(shot, yellow), rider = ColourPatchOf(shot, jacket);
        ASSERT_GT(ball.pixels, 3) << "the shot in shot " << i;
        ASSERT_GT(escort.pixels, 10) << "the escort in shot " << i;
        EXPECT_GT(ball.x, rider.x + 5.0) << "the shot right of the rider in shot " << i;
        EXPECT_GT(ball.y, escort.y) << "the shot below the escort in shot " << i;
        balls[i] = ball;
    }
    EXPECT_GT(balls[1].pixels, 4 * balls[0].pixels) << "the shot nearer the camera";
    EXPECT_GT(balls[1].y, balls[0].y + 20.0) << "the shot lower in the frame";

    // At its score frame (1080, 18 s, after the last timed action) the
    // controller raises the closing score event (kind 12), which the score
    // system pays its 50 points, once.
    const double started = zeruz_test::LevelStartedAt(run.log);
    int closing = 0;
    for (const ScoreStep& step : ScoreStepsOf(run.log, started, 0))
        if (step.at > 18.0 - 0.02 && step.at < 18.0 + 0.02)
        {
            ++closing;
            EXPECT_EQ(step.paid, 50) << "the closing score event at frame " << step.frame;
        }
    EXPECT_EQ(closing, 1) << run.log;

    ExpectUnclippedSongClickingAt(run, 1.0 / 3.0);
    // The leap's sound (descriptions/song-set-sword-sounds.txt) plays from
    // the leap's frame, 0.3 s long, and not in the second before it.  The
    // capture's time of level time t is the level start's plus t.
    zeruz_test::TempDir dir;
    const std::vector<double> left = LeftOf(run, dir);
    const double dsp = zeruz_test::LevelStartDsp(run.log);
    ASSERT_GT(dsp, 0.0) << run.log;
    EXPECT_LT(ToneAmplitude(left, 900.0, dsp + kSwordLeapStart - 1.0, dsp + kSwordLeapStart - 0.05), 0.01) << "no leap sound before the leap";
    EXPECT_GT(ToneAmplitude(left, 900.0, dsp + kSwordLeapStart + 0.05, dsp + kSwordLeapStart + 0.25), 0.03) << "the leap's sound";
    EXPECT_LT(ToneAmplitude(left, 900.0, dsp + kSwordLeapStart + 0.6, dsp + kSwordLeapEnd), 0.01) << "one leap sound";
}

// Page 11's sword level failed at its required action and played again:
// the sword mount controller as the main actor leaves the logger beside
// it asking for the action, so left unpressed it fails the run, the flow
// restarts it at its 5 s checkpoint and it plays out to a result saved as
// song 11's best, its sound unclipped.  The restart at 5 s lies in the
// sword's ride window, so the rider is on the sword again, and the leaps
// played before the restart are forgotten: the companion's leap sounds
// again 1 s into the restarted run.
TEST(GameSoundPlayer, TheGamesEleventhPageFailsAtItsRequiredActionAndRestartsToASavedResult)
{
    const zeruz_test::SharedRun& run = zeruz_test::SwordLevelFailRun();
    ExpectFailedRestartedAndSavedUnclipped(run, 11, "Assets/Scenes/LevelEleven.zeruz");
    if (::testing::Test::HasFatalFailure())
        return;

    const zeruz_test::LevelRuns runs = zeruz_test::ReadLevelRuns(run.log);
    const int restart = runs.restartFrames[0];
    const std::vector<double> times = zeruz_test::TracedFrameTimes(run.log, zeruz_test::kSwordLevelRestartedShot + 3);
    const double restarted = times[size_t(restart)];
    ASSERT_GT(restarted, 0.0) << run.log;
    const double shown = 5.0 + times[size_t(zeruz_test::kSwordLevelRestartedShot + 2)] - restarted;
    EXPECT_GT(shown, 5.1);
    EXPECT_LT(shown, kSwordLeapStart);
    const zeruz_test::Png shot = zeruz_test::ReadPng(run.File("restarted.png"));
    ASSERT_TRUE(shot.read) << run.log;
    auto magenta = [](const uint8_t* p, int, int) { return p[0] > 150 && p[2] > 150 && p[1] <= 3; };
    auto jacket = [](const uint8_t* p, int, int) { return p[0] > 150 && p[1] < 0.3 * p[0] && p[2] < 0.3 * p[0]; };
    const ColourPatch sword = ColourPatchOf(shot, magenta), rider = ColourPatchOf(shot, jacket);
    ASSERT_GT(rider.pixels, 100) << "the rider's jacket";
    EXPECT_GT(sword.pixels, 15) << "the sword";
    EXPECT_LT(std::abs(sword.x - rider.x), 30.0) << sword.x << " under " << rider.x;
    EXPECT_GT(sword.y, rider.y) << "the sword below the jacket";

    // The game's clock stands still while the failed run shows its end,
    // the capture's does not: the capture's time of a frame is the level
    // start's plus the unscaled time between them.
    zeruz_test::TempDir dir;
    const std::vector<double> left = LeftOf(run, dir);
    const double dsp = zeruz_test::LevelStartDsp(run.log), started = zeruz_test::LevelStartedAt(run.log);
    ASSERT_GT(dsp, 0.0) << run.log;
    const auto startFrame = std::find_if(times.begin(), times.end(), [&](double t) { return t >= started - 1e-4; }) - times.begin();
    const double leap = dsp + UnscaledTimeOf(run.log, restart) - UnscaledTimeOf(run.log, int(startFrame)) + (kSwordLeapStart - 5.0);
    EXPECT_LT(ToneAmplitude(left, 900.0, leap - 0.7, leap - 0.05), 0.01) << "no leap sound from the restart to the leap";
    EXPECT_GT(ToneAmplitude(left, 900.0, leap + 0.05, leap + 0.25), 0.03) << "the leap's sound again";
}

// Page 10's player drivers (descriptions/song-set-drivers.txt), read from
// the probe's lines of the tenth song's two runs: each frame, player 6's
// place and rig loop volume and the popped markers; after each seek, the
// scenery animators' states.
namespace
{
struct DriverFrame
{
    double level = 0.0, loop = 0.0;
    std::array<double, 3> partner{}, body{}, copy{}, carried{};
    std::vector<std::array<double, 3>> pops;  // index, height, scale
    std::vector<double> pieces;  // scales, in order
};
struct DriverAnimator
{
    int index = -1, loop = -1;
    double time = -1.0;
};
struct DriverLines
{
    std::vector<DriverFrame> frames;
    std::vector<DriverAnimator> animators;
    std::vector<double> heldCues;  // the held cues' running times, after each seek
};
DriverLines ReadDriverLines(const std::string& log)
{
    DriverLines out;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kDemoDriverLogPrefix))
    {
        DriverFrame f;
        DriverAnimator a;
        int frame = 0, used = 0;
        if (std::sscanf(line.c_str(), "frame %d level=%lf partner %lf %lf %lf body %lf %lf %lf copy %lf %lf %lf carried %lf %lf %lf loop=%lf%n", &frame,
                        &f.level, &f.partner[0], &f.partner[1], &f.partner[2], &f.body[0], &f.body[1], &f.body[2], &f.copy[0], &f.copy[1], &f.copy[2],
                        &f.carried[0], &f.carried[1], &f.carried[2], &f.loop, &used) == 15)
        {
            const char* rest = line.c_str() + used;
            std::array<double, 3> pop{};
            int index = 0, more = 0;
            while (std::sscanf(rest, " pop %d y=%lf scale=%lf%n", &index, &pop[1], &pop[2], &more) == 3)
            {
                pop[0] = index;
                f.pops.push_back(pop);
                rest += more;
            }
            double scale = 0.0;
            while (std::sscanf(rest, " piece %*d scale=%lf%n", &scale, &more) == 1)
            {
                f.pieces.push_back(scale);
                rest += more;
            }
            out.frames.push_back(f);
        }
        else if (std::sscanf(line.c_str(), "animator %d frame %d loop=%d time=%lf", &a.index, &frame, &a.loop, &a.time) == 4)
            out.animators.push_back(a);
        else if (double held = 0.0; std::sscanf(line.c_str(), "held cue %*d frame %d duration=%lf", &frame, &held) == 2)
            out.heldCues.push_back(held);
    }
    return out;
}
// The frames of the level's first play, up to its first restart.
std::vector<DriverFrame> FirstPlayOf(const DriverLines& lines)
{
    std::vector<DriverFrame> first;
    for (const DriverFrame& f : lines.frames)
    {
        if (!first.empty() && f.level < first.back().level - 1e-6)
            break;
        first.push_back(f);
    }
    return first;
}
// The path driver's frames: its pose copy from frame 480, its pose from
// frame 540 to 600, its markers from frame 420 every 30 frames, blending from 0.5
// above the pop parent to their heights (2 and 3) and growing to full size
// over 30 frames.
constexpr double kDriverCopyStart = 8.0, kDriverPoseStart = 9.0, kDriverPoseEnd = 10.0;
constexpr std::array<double, 3> kDriverCopyAuthored{0.0, -20.0, 0.0};
constexpr double kDriverPopStart = 7.0, kDriverPopInterval = 0.5, kDriverPopFrames = 30.0, kDriverPopFrom = 0.5;
constexpr double kDriverPopHeights[2] = {2.0, 3.0};

// The model driver's pieces (authored at scale 2) are hidden until frame
// 360 (6 s) and then grow by its scale curve, the seconds since over the
// piece's own random pace (0.5 to 1.5): by the same step every frame, to
// full size.  The steps per piece, from one stretch of frames at least
// `growing` long (a play cut short by a failure grows them for less).
constexpr double kDriverPiecesStart = 6.0, kDriverPieceScale = 2.0;
std::vector<double> ExpectPiecesHiddenThenGrowingAtAPaceOfTheirOwn(const std::vector<DriverFrame>& frames, size_t growing = 25)
{
    std::vector<double> steps;
    for (size_t piece = 0; piece < 2; ++piece)
    {
        std::vector<double> growth;
        for (size_t i = 1; i < frames.size(); ++i)
        {
            const DriverFrame &a = frames[i - 1], &b = frames[i];
            if (b.pieces.size() != 2 || a.pieces.size() != 2)
                continue;
            if (b.level < kDriverPiecesStart - 1e-3)
            {
                EXPECT_EQ(b.pieces[piece], 0.0) << "piece " << piece << " at " << b.level;
            }
            else if (b.level > kDriverPiecesStart + 1.5 + 2.0 / 60.0)
            {
                EXPECT_NEAR(b.pieces[piece], kDriverPieceScale, 1e-4) << "piece " << piece << " at " << b.level;
            }
            if (a.pieces[piece] > 0.0 && b.pieces[piece] < kDriverPieceScale - 1e-4)
                growth.push_back(b.pieces[piece] - a.pieces[piece]);
        }
        EXPECT_GE(growth.size(), growing) << "piece " << piece;
        if (growth.empty())
            return steps;
        std::vector<double> sorted = growth;
        std::sort(sorted.begin(), sorted.end());
        const double step = sorted[sorted.size() / 2];
        for (double g : growth)
            EXPECT_NEAR(g, step, 1e-3) << "piece " << piece;
        const double pace = kDriverPieceScale / (60.0 * step);
        EXPECT_GE(pace, 0.5 - 1e-3) << "piece " << piece;
        EXPECT_LE(pace, 1.5 + 1e-3) << "piece " << piece;
        steps.push_back(step);
    }
    return steps;
}
// The model driver's carried marker rides on the partner's body.
void ExpectCarriedOnThePartnersBody(const std::vector<DriverFrame>& frames)
{
    for (const DriverFrame& f : frames)
        EXPECT_LT(std::hypot(f.carried[0] - f.body[0], f.carried[1] - f.body[1], f.carried[2] - f.body[2]), 1e-3) << "at " << f.level;
}

// The scenery driver starts each of its animators in its loop at a random
// point at every reset: after each seek both play the loop, at different
// points (two animators started together would share theirs).
void ExpectSceneryAnimatorsInTheirLoopApart(const DriverLines& lines, size_t seeks, const std::string& log)
{
    ASSERT_EQ(lines.animators.size(), 2 * seeks) << log;
    for (size_t s = 0; s < seeks; ++s)
    {
        const DriverAnimator& a = lines.animators[2 * s];
        const DriverAnimator& b = lines.animators[2 * s + 1];
        EXPECT_EQ(a.index, 0);
        EXPECT_EQ(b.index, 1);
        EXPECT_EQ(a.loop, 1) << "seek " << s;
        EXPECT_EQ(b.loop, 1) << "seek " << s;
        EXPECT_GT(std::abs(a.time - b.time), 1e-3) << "seek " << s << ": " << a.time << " and " << b.time;
    }
}
}  // namespace

// The tenth song's played run: the path driver's copy follows player 6's
// body from 8 s but for the pose segment, 9 s to 10 s, where it shows the
// partner placed on the segment's end; the two markers pop in
// half a second apart from 7 s, each rising from beside the pop parent to
// its height and growing as the curves say; the scenery driver starts its
// two animators in their loop at different points; the model driver's
// pieces grow from 6 s, each at its own pace, and its marker rides on the
// partner's body.
TEST(GameSoundPlayer, TheGamesTenthPagesDriversCopyThePartnerPopTheMarkersGrowThePiecesAndLoopTheScenery)
{
    const zeruz_test::SharedRun& run = TenthSongRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const DriverLines lines = ReadDriverLines(run.log);
    const std::vector<DriverFrame> frames = FirstPlayOf(lines);
    ASSERT_GT(frames.size(), 1000u) << run.log;
    ASSERT_LT(frames.front().level, 0.1) << run.log;
    ASSERT_GT(frames.back().level, 19.0) << run.log;

    // The pose copy stays where it was authored (20 below the root) until
    // frame 480; from then on the driver's step, which the runner takes
    // before the players move along their tracks, puts it where the
    // partner's body stood at the end of the frame before, except over the
    // pose segment (9 s to 10 s), where the same step first places the
    // partner on the pose: the copy then stays on the track's place at the
    // segment's end, where the partner's own curve brings its body at 10 s.
    const auto apart = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    };
    int still = 0, following = 0, posed = 0;
    const DriverFrame *held = nullptr, *beforePose = nullptr;
    const DriverFrame* atEnd = &frames.front();
    for (size_t i = 1; i < frames.size(); ++i)
    {
        const DriverFrame& f = frames[i];
        if (std::abs(f.level - kDriverPoseEnd) < std::abs(atEnd->level - kDriverPoseEnd))
            atEnd = &f;
        if (f.level < kDriverCopyStart - 1e-4)
        {
            ++still;
            EXPECT_LT(apart(f.copy, kDriverCopyAuthored), 1e-4) << "at " << f.level;
            EXPECT_GT(apart(f.copy, f.body), 5.0) << "at " << f.level;
        }
        else if (std::abs(f.level - kDriverPoseStart) < 1e-3 || std::abs(f.level - kDriverPoseEnd) < 1e-3)
            continue;  // the segment's bounds, to the frame clock's rounding
        else if (f.level > kDriverPoseStart && f.level < kDriverPoseEnd)
        {
            ++posed;
            if (held == nullptr)
                held = &f, beforePose = &frames[i - 1];
            EXPECT_LT(apart(f.copy, held->copy), 1e-3) << "at " << f.level;
        }
        else if (f.level > kDriverCopyStart + 1e-4)
        {
            ++following;
            EXPECT_LT(apart(f.copy, frames[i - 1].body), 1e-3) << "at " << f.level;
        }
    }
    EXPECT_GT(still, 400);
    EXPECT_GT(following, 600);
    EXPECT_GT(posed, 55);
    ASSERT_NE(held, nullptr);
    EXPECT_GT(apart(held->copy, beforePose->body), 1.0) << "the segment's end lies ahead of the partner at its start";
    EXPECT_LT(apart(held->copy, atEnd->body), 0.1) << "the pose is where the partner's body is at " << atEnd->level;

    int popped[2] = {0, 0};
    for (const DriverFrame& f : frames)
        for (const std::array<double, 3>& pop : f.pops)
        {
            const int i = static_cast<int>(pop[0]);
            ASSERT_TRUE(i == 0 || i == 1) << i;
            const double since = f.level - kDriverPopStart - kDriverPopInterval * i;
            EXPECT_GT(since, -1.5 / 60.0) << "marker " << i << " out early, at " << f.level;
            const double k = std::clamp(since * 60.0 / kDriverPopFrames, 0.0, 1.0);
            EXPECT_NEAR(pop[2], k, 1e-3) << "marker " << i << " at " << f.level;
            EXPECT_NEAR(pop[1], kDriverPopFrom + (kDriverPopHeights[i] - kDriverPopFrom) * k, 1e-3) << "marker " << i << " at " << f.level;
            ++popped[i];
        }
    for (int i = 0; i < 2; ++i)
        EXPECT_GT(popped[i], 600) << "marker " << i << " stays once popped";

    ExpectSceneryAnimatorsInTheirLoopApart(lines, 1, run.log);
    ExpectPiecesHiddenThenGrowingAtAPaceOfTheirOwn(frames);
    ExpectCarriedOnThePartnersBody(frames);
}

// The game's hold tunables (Tunables/Element) give the tenth song's held
// cue, 12 s in, its running time: the record's one second, at the level's
// start and again after the failed run's restart.
TEST(GameSoundPlayer, TheGamesTenthPagesHeldCueRunsForTheHoldTunablesTime)
{
    for (const zeruz_test::SharedRun* run : {&TenthSongRun(), &SongSetFailRun(10)})
    {
        ASSERT_TRUE(run->Succeeded()) << run->log;
        const DriverLines lines = ReadDriverLines(run->log);
        ASSERT_EQ(lines.heldCues.size(), run == &TenthSongRun() ? 1u : 2u) << run->log;
        for (double held : lines.heldCues)
            EXPECT_EQ(held, 1.0);
    }
}

// The tenth song's failed run: the restart at its 5 s checkpoint resets
// the drivers, so the scenery animators start again at new points of their
// loop, the markers, hidden again, pop in again from 7 s and the pieces
// grow again from 6 s at their first paces; the carried marker stays on
// the partner throughout.
TEST(GameSoundPlayer, TheGamesTenthPagesDriversStartAgainAfterItsRestart)
{
    const zeruz_test::SharedRun& run = SongSetFailRun(10);
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const DriverLines lines = ReadDriverLines(run.log);
    ExpectSceneryAnimatorsInTheirLoopApart(lines, 2, run.log);
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_NE(lines.animators[0].time, lines.animators[2].time) << "a new point at the restart";
    std::vector<DriverFrame> replay;
    bool restarted = false;
    for (size_t i = 1; i < lines.frames.size(); ++i)
    {
        restarted = restarted || lines.frames[i].level < lines.frames[i - 1].level - 1e-6;
        if (restarted)
            replay.push_back(lines.frames[i]);
    }
    ASSERT_FALSE(replay.empty()) << run.log;
    EXPECT_NEAR(replay.front().level, 5.0, 0.05);
    double firstPop = -1.0;
    for (const DriverFrame& f : replay)
        if (!f.pops.empty())
        {
            firstPop = f.level;
            break;
        }
    EXPECT_NEAR(firstPop, kDriverPopStart, 1.5 / 60.0) << "the markers pop in again";
    // The pieces hide again and grow from 6 s at the paces they drew at the
    // level's first start (where the failure at 6.17 s cut them short).
    const std::vector<double> first = ExpectPiecesHiddenThenGrowingAtAPaceOfTheirOwn(FirstPlayOf(lines), 5);
    const std::vector<double> again = ExpectPiecesHiddenThenGrowingAtAPaceOfTheirOwn(replay);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(again.size(), 2u);
    for (size_t piece = 0; piece < 2; ++piece)
        EXPECT_NEAR(again[piece], first[piece], 1e-4) << "piece " << piece;
    ExpectCarriedOnThePartnersBody(lines.frames);
}

// Page 7's level, the wolf pack: its two runs, each from a save whose first
// six songs are done, so the carousel opens on page 7, played by
// data/events/game-seventh-song.events and game-seventh-song-fail.events.
namespace
{
using zeruz_test::kSeventhSongAfterShot;
using zeruz_test::kSeventhSongFadeShots;
using zeruz_test::kSeventhSongWolvesShot;
using zeruz_test::SeventhSongRun;
// The wolves' zones (descriptions/song-set-pack.txt): the first's armed
// from 9 s to 10 s, the leader's from 10.1 s to 10.83 s.
constexpr double kFirstWolfOpens = 540.0 / 60.0, kFirstWolfCloses = 600.0 / 60.0, kLeaderOpens = 606.0 / 60.0, kLeaderCloses = 650.0 / 60.0;
// In the run of the level from engine frame `fromFrame` on (its level time
// 0 at game time `started`), the rider's shots kill each wolf with their
// first hit in its zone's window (their damage above its 30 points), each
// kill paid by the pack's actor as a kill (20, times the score's streak
// multiplier); returns the kills' level times and engine frames, the first
// wolf's then the leader's (-1 without one).
struct PackKills
{
    double first = -1.0, leader = -1.0;
    int firstFrame = -1, leaderFrame = -1;
};
PackKills ExpectTheShotsKillBothWolves(const std::string& log, double started, int fromFrame)
{
    int firsts = 0, leaders = 0;
    PackKills kills;
    for (const ScoreStep& step : ScoreStepsOf(log, started, fromFrame))
    {
        if (step.paid <= 0 || step.paid % 20 != 0)
            continue;
        if (step.at > kFirstWolfOpens - 0.02 && step.at < kFirstWolfCloses + 0.02)
            ++firsts, kills.first = step.at, kills.firstFrame = step.frame;
        if (step.at > kLeaderOpens - 0.02 && step.at < kLeaderCloses + 0.02)
            ++leaders, kills.leader = step.at, kills.leaderFrame = step.frame;
    }
    EXPECT_EQ(firsts, 1) << "the first wolf's kill\n" << log;
    EXPECT_EQ(leaders, 1) << "the leader's kill\n" << log;
    return kills;
}
}  // namespace

// Page 7's wolf pack level played through: launched from page 7 of a save
// with songs 1 to 6 done, its presses meet the required action, the
// rider's shots kill the pack's two wolves in the shoot window (the pack's
// actor, the level's main actor, pays what their zones report), the
// leader's kill brings the bananas out ahead of the rider, each kill hides
// its wolf and fades the view from blue, the result is saved as song 7's
// best with the first six songs' kept, and the sound holds no clipped
// sample, the song's clicks a third of a second apart (the page's 180 a
// minute) and the wolves' kill sounds.
TEST(GameSoundPlayer, TheGamesSeventhPagePlaysItsWolfPackLevelToASavedResult)
{
    const zeruz_test::SharedRun& run = SeventhSongRun();
    const double started = ExpectSongSetSongPlayedThrough(run, 7, "Assets/Scenes/LevelSeven.zeruz");
    ASSERT_GT(started, 0.0) << run.log;
    const PackKills kills = ExpectTheShotsKillBothWolves(run.log, started, 0);
    ASSERT_GT(kills.first, 0.0);
    ASSERT_GT(kills.leader, 0.0);
    // The first wolf's kill throws the pack's three pickups from the level's
    // pool in its frame, none before it.
    {
        int atFirst = 0, before = 0;
        for (const std::string& line : zeruz_test::ScriptLines(run.log, "[DemoLevel] thrown pickup frame "))
        {
            int at = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "%d", &at), 1) << line;
            atFirst += at == kills.firstFrame;
            before += at < kills.firstFrame;
        }
        EXPECT_EQ(atFirst, 3) << "the first wolf's pickups\n" << run.log;
        EXPECT_EQ(before, 0) << run.log;
    }
    // The bananas, the level's ready-made pickup, wait hidden below the road
    // until the leader's kill, whose frame shows them 40 ahead of the
    // leader at (5, 1.5, 62) along the player's forward and 1.2 above it (the
    // player's up), launched with the debris; they drift on for a quarter
    // second, at most the player's speed times that, and then rest.
    {
        std::array<double, 4> way{};
        for (const std::string& line : zeruz_test::ScriptLines(run.log, "[DemoLevel] player way frame " + std::to_string(kills.leaderFrame) + " "))
            ASSERT_EQ(std::sscanf(line.c_str(), "forward=%lf,%lf,%lf up=%*f,%*f,%*f speed=%lf", &way[0], &way[1], &way[2], &way[3]), 4) << line;
        ASSERT_GT(way[3], 1.0) << "the player's way at the leader's kill";
        const double want[3] = {5.0 + 40.0 * way[0], 1.5 + 1.2, 62.0 + 40.0 * way[2]};
        int hidden = 0, shown = 0;
        for (const std::string& line : zeruz_test::ScriptLines(run.log, "[DemoLevel] placed pickup frame "))
        {
            int at = 0, index = 0, visible = 0;
            double p[3] = {};
            ASSERT_EQ(std::sscanf(line.c_str(), "%d index=%d shown=%d position=%lf,%lf,%lf", &at, &index, &visible, &p[0], &p[1], &p[2]), 6) << line;
            if (index != 0 || at > kills.leaderFrame + 60)
                continue;
            if (at < kills.leaderFrame)
            {
                hidden += visible == 0 && p[1] == -20.0;
                continue;
            }
            ++shown;
            EXPECT_EQ(visible, 1) << line;
            EXPECT_NEAR(p[1], want[1], 0.01) << line;
            const double along = (p[0] - want[0]) * way[0] + (p[2] - want[2]) * way[2];
            const double across = (p[0] - want[0]) * way[2] - (p[2] - want[2]) * way[0];
            EXPECT_GT(along, -0.01) << line;
            EXPECT_LT(along, way[3] * 0.25 + 0.01) << line;
            EXPECT_NEAR(across, 0.0, 0.3) << line;
        }
        EXPECT_GT(hidden, 300) << "hidden from the level's start";
        EXPECT_EQ(shown, 61) << "shown from the leader's kill on";
    }

    // The wolves, unlit green boxes left and right of the track before the
    // window, their colour times the game view's shade and nothing else;
    // once both fades are over neither is seen (a kill hides its wolf), and
    // the bananas, an unlit yellow cube, stand far ahead where the leader's
    // kill put them, in the picture's upper third, above the rider (whose
    // yellow trim is lower down).
    ASSERT_LT(zeruz_test::RoadLevelAtTick(run.log, kSeventhSongWolvesShot), kFirstWolfOpens) << run.log;
    ASSERT_GT(zeruz_test::RoadLevelAtTick(run.log, kSeventhSongAfterShot), kills.leader + 1.0) << run.log;
    const zeruz_test::Png wolves = zeruz_test::ReadPng(run.File("wolves.png")), after = zeruz_test::ReadPng(run.File("after.png")),
                          far = zeruz_test::ReadPng(run.File("bananas.png"));
    ASSERT_TRUE(wolves.read && after.read && far.read) << run.log;
    auto green = [](const uint8_t* p, int, int) { return p[1] > 60 && p[0] <= 3 && p[2] <= 3; };
    auto yellow = [](const uint8_t* p, int, int y) { return y < 60 && p[0] > 60 && p[1] > 0.8 * p[0] && p[1] < 0.97 * p[0] && p[2] < 0.15 * p[0]; };
    const ColourPatch left = ColourPatchOf(wolves, [&](const uint8_t* p, int x, int y) { return x < 160 && green(p, x, y); });
    const ColourPatch right = ColourPatchOf(wolves, [&](const uint8_t* p, int x, int y) { return x >= 160 && green(p, x, y); });
    EXPECT_GT(left.pixels, 15) << "the first wolf, left of the track";
    EXPECT_GT(right.pixels, 15) << "the leader, right of the track";
    EXPECT_EQ(ColourPatchOf(wolves, yellow).pixels, 0) << "no bananas before the leader's kill";
    EXPECT_EQ(ColourPatchOf(after, green).pixels, 0) << "both killed wolves hidden";
    const ColourPatch bananas = ColourPatchOf(far, yellow);
    EXPECT_GT(bananas.pixels, 10) << "the bananas";
    // The leader's kill fades the game view from blue (the first wolf's fade
    // is over by then).
    ExpectTheViewFadedFromBlue(run, kSeventhSongFadeShots, kills.leader, after);

    zeruz_test::TempDir dir;
    const SoxStats stats = StatsOf(run.File("out.wav"), dir);
    EXPECT_FALSE(stats.clipped) << stats.text;
    EXPECT_LT(stats.peak, 0.94) << stats.text;
    const std::vector<double> wav = LeftOf(run, dir);
    ExpectSecondSongClicks(wav, started + 11.2, 1.0 / 3.0);
    // Each kill plays the wolves' 800 Hz kill sound from the game's sound
    // table, heard from its frame on and not before the first.
    const double dsp = zeruz_test::LevelStartDsp(run.log);
    ASSERT_GT(dsp, 0.0) << run.log;
    EXPECT_LT(ToneAmplitude(wav, 800.0, dsp + kills.first - 0.3, dsp + kills.first - 0.02), 0.012) << "no kill before the first";
    EXPECT_GT(ToneAmplitude(wav, 800.0, dsp + kills.first + 0.02, dsp + kills.first + 0.22), 0.03) << "the first wolf's kill";
    EXPECT_GT(ToneAmplitude(wav, 800.0, dsp + kills.leader + 0.02, dsp + kills.leader + 0.22), 0.03) << "the leader's kill";
}

// Page 7's wolf pack level failed at its required action and played again:
// the flow restarts it at the checkpoint it passed 5 s in, the restarted
// run asks for the action again and, pressed, kills both wolves (the
// failed run ended before their window) and plays out to a result saved
// as song 7's best.
TEST(GameSoundPlayer, TheGamesSeventhPageFailsAtItsRequiredActionAndRestartsIntoTheWolfPackToASavedResult)
{
    const zeruz_test::SharedRun& run = SongSetFailRun(7);
    const zeruz_test::LevelRuns runs = zeruz_test::ExpectTheRunFailedAtTheRequiredActionAndRestartedAtFive(run);
    if (::testing::Test::HasFatalFailure())
        return;
    ExpectSongSetSongSaved(run, DriverLevelOf(run.log), 7, "Assets/Scenes/LevelSeven.zeruz");
    const double restarted = zeruz_test::TracedFrameTimes(run.log, runs.restartFrames[0] + 1)[size_t(runs.restartFrames[0])];
    ASSERT_GT(restarted, 0.0) << run.log;
    ExpectTheShotsKillBothWolves(run.log, restarted - 5.0, runs.restartFrames[0]);

    zeruz_test::TempDir dir;
    const SoxStats stats = StatsOf(run.File("out.wav"), dir);
    EXPECT_FALSE(stats.clipped) << stats.text;
    EXPECT_LT(stats.peak, 0.94) << stats.text;
}

// The game's ring settings (the aim content under the game's ids) draw the
// seventh song's ring prompt, the guns' prompt of its shoot window (9 s to
// 11 s), at the view's centre: in the shot of 10.1 s its hub (96 pixels at
// 1080 lines, a border of 6/64 of it: 16 screen pixels, open inside 6.5
// from the centre) and its eight segments (48 pixels, at a radius of 80:
// 8 screen pixels, centred 13.3 out, so none past 19.5), drawn in the
// ramp's (102, 77, 26) doubled by the HUD digit shader; none before the
// window (8.6 s) nor once it has closed (11.3 s).
TEST(GameSoundPlayer, TheGamesRingSettingsDrawTheSeventhSongsRingPromptAtTheViewsCentreInItsWindowOnly)
{
    const zeruz_test::SharedRun& run = SeventhSongRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    auto ring = [](const uint8_t* p, int, int) { return std::abs(p[0] - 204) < 8 && std::abs(p[1] - 154) < 8 && std::abs(p[2] - 52) < 8; };
    const zeruz_test::Png shown = zeruz_test::ReadPng(run.File("fade0.png"));
    ASSERT_TRUE(shown.read) << run.log;
    const ColourPatch patch = ColourPatchOf(shown, ring);
    ASSERT_GT(patch.pixels, 150);
    const double cx = shown.width / 2.0, cy = shown.height / 2.0;
    EXPECT_NEAR(patch.x, cx, 1.5);
    EXPECT_NEAR(patch.y, cy, 1.5);
    double nearest = 1e9, farthest = 0.0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            if (ring(shown.At(x, y), x, y))
            {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                nearest = std::min(nearest, d), farthest = std::max(farthest, d);
            }
    EXPECT_GT(nearest, 6.0) << "the hub is open inside";
    EXPECT_LT(farthest, 19.5) << "the segments end at the ring's edge";
    for (const char* quiet : {"wolves.png", "after.png"})
    {
        const zeruz_test::Png shot = zeruz_test::ReadPng(run.File(quiet));
        ASSERT_TRUE(shot.read) << quiet;
        EXPECT_EQ(ColourPatchOf(shot, ring).pixels, 0) << quiet;
    }
}

// Page 7's drifts: the rider's drift each frame the level's logger showed
// it, what the bike's burst particle systems held then, and the session's
// performance reports.
namespace
{
using zeruz_test::kSeventhSongDriftShot;
struct DriftFrame
{
    int frame = 0, ticks = 0, drifting = 0;
    double level = 0, delta = 0, slide = 0, steer = 0, gap = 0, total = 0, intensity = 0, rate[2] = {}, life[2] = {};
};
struct BurstFrame
{
    double rate = 0, life = 0;
    int particles = 0;
    levelview::V3 newest, oldest;
};
struct PackDrifts
{
    std::map<int, DriftFrame> frames;
    // By frame: set (0 A, 1 B) and system.
    std::map<int, std::map<std::pair<int, int>, BurstFrame>> bursts;
    // (frame, kind, flag) in order.
    std::vector<std::array<int, 3>> reports;
};
PackDrifts PackDriftsOf(const std::string& log)
{
    PackDrifts d;
    for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] rider drift frame "))
    {
        DriftFrame f;
        EXPECT_EQ(std::sscanf(line.c_str(),
                              "%d level=%lf unscaled-delta=%lf slide=%lf steer=%lf gap=%lf ticks=%d drifting=%d total=%lf intensity=%lf rate-a=%lf "
                              "life-a=%lf rate-b=%lf life-b=%lf",
                              &f.frame, &f.level, &f.delta, &f.slide, &f.steer, &f.gap, &f.ticks, &f.drifting, &f.total, &f.intensity, &f.rate[0],
                              &f.life[0], &f.rate[1], &f.life[1]),
                  14)
            << line;
        d.frames[f.frame] = f;
    }
    for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] rider burst "))
    {
        char set = 0;
        int system = 0, frame = 0;
        BurstFrame b;
        EXPECT_EQ(std::sscanf(line.c_str(), "%c %d frame %d rate=%lf life=%lf particles=%d newest=%lf,%lf,%lf oldest=%lf,%lf,%lf", &set, &system, &frame,
                              &b.rate, &b.life, &b.particles, &b.newest.x, &b.newest.y, &b.newest.z, &b.oldest.x, &b.oldest.y, &b.oldest.z),
                  12)
            << line;
        d.bursts[frame][{set == 'A' ? 0 : 1, system}] = b;
    }
    for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] performance report "))
    {
        int count = 0, frame = 0, kind = 0, flag = 0;
        EXPECT_EQ(std::sscanf(line.c_str(), "%d frame %d kind=%d flag=%d", &count, &frame, &kind, &flag), 4) << line;
        d.reports.push_back({frame, kind, flag});
    }
    return d;
}
// The bike's drift settings (descriptions/character-content.txt): decay
// time, base lifetime and emission, each system's lifetime and emission
// factors; the game's drift rules (presentation-tunables.txt).
constexpr double kDriftDecay = 0.5, kDriftBaseLife = 0.4, kDriftBaseRate = 0.2, kDriftLifeFactors[2] = {0.5, 0.3}, kDriftRateFactors[2] = {60.0, 40.0};
constexpr int kDriftMinimumTicks = 1, kDriftFullTicks = 2;
}  // namespace

// The level's stick pushes (data/events/game-seventh-song.events) steer
// the rider into two drifts before the first timed action: right from the centre
// for one tick, a drift of the minimum, then left across the road for a
// full one.  Each is reported to the session as it ends, in the frame it
// ends, as a drift (kind 2), flagged full only when its ticks reached the
// full count.  Every frame the bike's sparks follow the drift's value I:
// the side the rider slides to (the right's pair while the slide is
// positive) takes emission 0.2 + 0.8 I and lifetime 0.4 + 0.6 I, the other
// falls by the frame's unscaled delta over the 0.5 s decay, never below
// 0, and each system is given its factor times its side's: its emission
// rate and start lifetime.  The sliding side's sparks fly; half a second
// after the full drift both sides have fallen to nothing and a second
// later the sparks are all gone.
TEST(GameSoundPlayer, TheGamesSeventhPagesDriftsAreReportedAndDriveTheBikesSparksFrameByFrame)
{
    const zeruz_test::SharedRun& run = SeventhSongRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const PackDrifts d = PackDriftsOf(run.log);
    ASSERT_FALSE(d.frames.empty()) << run.log;

    // The drifts: their frames' ticks and their slides' sides.
    struct Drift
    {
        int ticks = 0, end = -1;
        double total = 0, start = 0;
    };
    std::vector<Drift> drifts;
    bool was = false;
    for (const auto& [frame, f] : d.frames)
    {
        if (f.drifting && !was)
            drifts.push_back({0, -1, 0.0, f.level});
        if (f.drifting)
            drifts.back().ticks = f.ticks, drifts.back().total = f.total;
        if (!f.drifting && was)
            drifts.back().end = frame;
        was = f.drifting != 0;
    }
    ASSERT_EQ(drifts.size(), 2u) << run.log;
    EXPECT_GT(drifts[0].start, 0.9);
    EXPECT_GT(drifts[0].total, 0.0) << "the first slides right";
    EXPECT_LT(drifts[1].total, 0.0) << "the second slides left";
    EXPECT_EQ(drifts[0].ticks, kDriftMinimumTicks);
    EXPECT_GE(drifts[1].ticks, kDriftFullTicks);
    std::vector<std::array<int, 3>> driftReports;
    for (const auto& r : d.reports)
        if (r[1] == 2)
            driftReports.push_back(r);
    ASSERT_EQ(driftReports.size(), 2u) << run.log;
    for (size_t k = 0; k < 2; ++k)
    {
        EXPECT_EQ(driftReports[k][0], drifts[k].end) << "reported as drift " << k << " ends";
        EXPECT_EQ(driftReports[k][2], drifts[k].ticks >= kDriftFullTicks ? 1 : 0) << "drift " << k;
    }

    // Frame by frame, from nothing before the first logged frame.
    DriftFrame before;
    int checked = 0, sprayed[2] = {0, 0};
    for (const auto& [frame, f] : d.frames)
    {
        const auto p = d.frames.find(frame - 1);
        const DriftFrame& last = p != d.frames.end() ? p->second : before;
        const double a = kDriftBaseRate + f.intensity * (1.0 - kDriftBaseRate), b = kDriftBaseLife + f.intensity * (1.0 - kDriftBaseLife);
        const double fall = f.delta / kDriftDecay;
        const int side = !f.drifting ? -1 : f.total > 0.0 ? 0 : 1;
        for (int s = 0; s < 2; ++s)
        {
            const double rate = side == s ? a : std::max(last.rate[s] - fall, 0.0), life = side == s ? b : std::max(last.life[s] - fall, 0.0);
            EXPECT_NEAR(f.rate[s], rate, 2e-5) << "frame " << frame << " side " << s;
            EXPECT_NEAR(f.life[s], life, 2e-5) << "frame " << frame << " side " << s;
            const auto systems = d.bursts.find(frame);
            ASSERT_NE(systems, d.bursts.end()) << frame;
            for (int i = 0; i < 2; ++i)
            {
                const auto b = systems->second.find({s, i});
                ASSERT_NE(b, systems->second.end()) << frame << " " << s << " " << i;
                EXPECT_NEAR(b->second.rate, kDriftRateFactors[i] * f.rate[s], 1e-4) << "frame " << frame << " side " << s << " system " << i;
                EXPECT_NEAR(b->second.life, std::max(kDriftLifeFactors[i] * f.life[s], 0.0001), 1e-6)
                    << "frame " << frame << " side " << s << " system " << i;
                if (side == s && b->second.particles > 0)
                    ++sprayed[s];
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 60);
    EXPECT_GT(sprayed[0], 0) << "the right's sparks fly in the right slide";
    EXPECT_GT(sprayed[1], sprayed[0]) << "the left's in the longer left slide";

    // After the full drift: both sides at nothing within the half second,
    // no spark left a second later.
    const double ended = d.frames.at(drifts[1].end).level;
    int after = 0;
    for (const auto& [frame, f] : d.frames)
    {
        if (f.level < ended + 0.55)
            continue;
        ++after;
        for (int s = 0; s < 2; ++s)
            EXPECT_EQ(f.rate[s], 0.0) << f.level;
        if (f.level > ended + 1.6)
            for (const auto& [which, b] : d.bursts.at(frame))
                EXPECT_EQ(b.particles, 0) << f.level << " " << which.first << " " << which.second;
    }
    EXPECT_GT(after, 60) << "the drift's value logged on as it fades";
}

// The full drift as a person sees it: the shot taken at the drift shot's
// tick shows the logger's frame two on, where the left side's sparks
// (orange) and embers (yellow, drawn over them) spray back from the back
// wheel.  Each side's newest and oldest particle, projected through the
// camera drawn in that frame, falls on the sprays' colours, with the
// sparks' own orange among them; the right side holds none.
TEST(GameSoundPlayer, TheGamesSeventhPagesFullDriftShowsTheBikesSparksWhereTheyFly)
{
    const zeruz_test::SharedRun& run = SeventhSongRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const PackDrifts d = PackDriftsOf(run.log);
    const int shown = kSeventhSongDriftShot + 2;
    ASSERT_EQ(d.frames.count(shown), 1u) << run.log;
    const DriftFrame& f = d.frames.at(shown);
    ASSERT_EQ(f.drifting, 1) << "the shot shows the full drift";
    ASSERT_LT(f.total, 0.0);
    ASSERT_GT(f.intensity, 0.5);
    const zeruz_test::Png shot = zeruz_test::ReadPng(run.File("drift.png"));
    ASSERT_TRUE(shot.read) << run.log;
    levelview::Camera camera;
    ASSERT_TRUE(levelview::DrawnCamera(run.log, shown, &camera)) << run.log;
    // Orange sparks (green 90..170) or yellow embers (green above), both
    // far from the grey track, the black bike and the rider's red.
    const auto sprayed = [](const uint8_t* px) { return px[0] > 200 && px[1] > 90 && px[2] < 100; };
    const auto orange = [](const uint8_t* px) { return px[0] > 200 && px[1] > 90 && px[1] < 170 && px[2] < 70; };
    int sparksOrange = 0;
    for (int system = 0; system < 2; ++system)
    {
        const BurstFrame& b = d.bursts.at(shown).at({1, system});
        ASSERT_GT(b.particles, 2) << system;
        for (const levelview::V3& at : {b.newest, b.oldest})
        {
            double x = 0, y = 0;
            ASSERT_TRUE(levelview::Project(camera, at, shot.width, shot.height, &x, &y));
            ASSERT_TRUE(x >= 4 && y >= 4 && x < shot.width - 4 && y < shot.height - 4) << x << " " << y;
            EXPECT_TRUE(sprayed(shot.At(int(x), int(y)))) << system << " at " << x << "," << y;
            // A spark 0.2 across is a few pixels wide here: its orange
            // shows within 4 pixels of where it flies, past the embers.
            if (system == 0)
                for (int dy = -4; dy <= 4; ++dy)
                    for (int dx = -4; dx <= 4; ++dx)
                        sparksOrange += orange(shot.At(int(x) + dx, int(y) + dy));
        }
        EXPECT_EQ(d.bursts.at(shown).at({0, system}).particles, 0) << "the right side's sprays are spent";
    }
    EXPECT_GT(sparksOrange, 0) << "the sparks' orange by the back wheel";
}

// The full drift as a person hears it: the drift loop (an 1100 Hz tone)
// plays at the drift's value I as its volume and I + 0.1 as its pitch, so
// over each frame the logger showed from the drift's start to its fade
// the tone at 1100 (I + 0.1) Hz is heard in proportion to I: one ratio
// across values from a fifth to the peak.  Frames by an A press are left
// out, where the press's own sound plays over the loop.
TEST(GameSoundPlayer, TheGamesSeventhPagesFullDriftIsHeardAtItsValue)
{
    const zeruz_test::SharedRun& run = SeventhSongRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const PackDrifts d = PackDriftsOf(run.log);
    const double dsp = zeruz_test::LevelStartDsp(run.log);
    ASSERT_GT(dsp, 0.0) << run.log;
    double started = -1.0;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, Game::kTitleDriverLogPrefix))
        if (line.rfind("level started at ", 0) == 0)
            started = std::atof(line.c_str() + 17);
    ASSERT_GT(started, 0.0) << run.log;
    // The presses' level times, from the run's events.
    std::vector<double> presses;
    {
        std::istringstream events(zeruz_test::ReadFile(run.File("game-seventh-song.events")));
        std::string line;
        while (std::getline(events, line))
            if (line.find(" controller-button 0 a 1") != std::string::npos)
                presses.push_back(std::atof(line.c_str()) - started);
    }
    ASSERT_GT(presses.size(), 10u);
    // The full drift: the second one, sliding left.
    double from = -1.0, to = -1.0;
    for (const auto& [frame, f] : d.frames)
        if (f.drifting && f.total < 0.0)
        {
            if (from < 0.0)
                from = f.level;
            to = f.level;
        }
    ASSERT_GT(from, 0.0);
    zeruz_test::TempDir dir;
    const std::vector<double> wav = LeftOf(run, dir);
    std::vector<double> ratios;
    double top = 0.0;
    for (const auto& [frame, f] : d.frames)
    {
        if (f.level < from || f.level > to + 0.3 || f.intensity < 0.2)
            continue;
        const double at = f.level, until = f.level + f.delta;
        if (std::any_of(presses.begin(), presses.end(), [at, until](double p) { return until > p && at < p + 0.05; }))
            continue;
        ratios.push_back(ToneAmplitude(wav, 1100.0 * (f.intensity + 0.1), dsp + f.level, dsp + f.level + f.delta) / f.intensity);
        top = std::max(top, f.intensity);
    }
    ASSERT_GT(ratios.size(), 10u);
    EXPECT_GT(top, 0.8) << "up to the full drift's peak";
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    EXPECT_GT(median, 0.05) << "the loop is heard";
    for (double r : ratios)
        EXPECT_NEAR(r, median, 0.2 * median);
}

// Page 8's level, the mounted encounter: its run from a save whose first
// seven songs are done, played by data/events/game-eighth-song.events.
namespace
{
using zeruz_test::EighthSongRun;
}  // namespace

// Page 8's mounted encounter level played through: the session's default
// player stands in for the rider on the encounter's mount through the
// level, and its result is saved as song 8's best.
TEST(GameSoundPlayer, TheGamesEighthPagePlaysItsMountedEncounterLevelToASavedResult)
{
    const zeruz_test::SharedRun& run = EighthSongRun();
    const double started = ExpectSongSetSongPlayedThrough(run, 8, "Assets/Scenes/LevelEight.zeruz");
    ASSERT_GT(started, 0.0) << run.log;
    int riding = 0, lines = 0;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, "[DemoLevel] stand-in frame "))
    {
        int rides = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%*d level=%*f rides=%d", &rides), 1) << line;
        ++lines;
        riding += rides;
    }
    EXPECT_GT(lines, 600) << run.log;
    EXPECT_EQ(riding, lines) << "the stand-in rides every frame of the level\n" << run.log;
}

// Page 8's mounted encounter level failed at its required action and played
// again: the flow restarts it at the checkpoint it passed 5 s in, the
// stand-in rides the mount again in the restarted run, which plays out to
// a result saved as song 8's best.
TEST(GameSoundPlayer, TheGamesEighthPageFailsAtItsRequiredActionAndRestartsOnTheMountToASavedResult)
{
    const zeruz_test::SharedRun& run = SongSetFailRun(8);
    const zeruz_test::LevelRuns runs = zeruz_test::ExpectTheRunFailedAtTheRequiredActionAndRestartedAtFive(run);
    if (::testing::Test::HasFatalFailure())
        return;
    ExpectSongSetSongSaved(run, DriverLevelOf(run.log), 8, "Assets/Scenes/LevelEight.zeruz");
    int after = 0, riding = 0;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, "[DemoLevel] stand-in frame "))
    {
        int frame = 0, rides = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d level=%*f rides=%d", &frame, &rides), 2) << line;
        if (frame > runs.restartFrames[0])
        {
            ++after;
            riding += rides;
        }
    }
    EXPECT_GT(after, 600) << run.log;
    EXPECT_EQ(riding, after) << "the stand-in rides the restarted run\n" << run.log;

    zeruz_test::TempDir dir;
    const SoxStats stats = StatsOf(run.File("out.wav"), dir);
    EXPECT_FALSE(stats.clipped) << stats.text;
    EXPECT_LT(stats.peak, 0.94) << stats.text;
}

// Page 13's level, the beat riders' (its runs in SongSetRuns.h).
namespace
{
using zeruz_test::BeatRidersRun;
using zeruz_test::kBeatFlashDelay;
using zeruz_test::kBeatFlashPeriod;
using zeruz_test::kBeatFlashSide;
using zeruz_test::kBeatRidersActionAt;
using zeruz_test::kBeatRidersShotNames;
using zeruz_test::kBeatRidersShots;
// Riders 4 and 5's upper-body layer in each logged frame of the level's
// runs: the beat riders' loop, at the phase of the level's time in the
// music's cycle of 80 frames (60 a second).  The actor starts it there
// whenever the level (re)starts, so the first frame of each run of the
// level shows the phase exactly; from there the layer runs on the game's
// frame clock and the level's time on the music's, which in the frame after
// a restart waits on the music for its first step: a frame's part of the
// cycle apart at most.  Returns the runs of the level seen (a level time
// going back starts one).
int ExpectTheRidersLoopOnTheMusicsCycle(const zeruz_test::SharedRun& run)
{
    constexpr double kCycleFrames = 80.0, kFrame = 1.0 / kCycleFrames;
    int starts[2] = {0, 0};
    for (int slot : {4, 5})
    {
        const std::string prefix = "[DemoLevel] rider " + std::to_string(slot) + " layer frame ";
        int lines = 0;
        double last = -1.0;
        for (const std::string& line : zeruz_test::ScriptLines(run.log, prefix.c_str()))
        {
            double level = 0.0, time = 0.0;
            int loop = 0;
            EXPECT_EQ(std::sscanf(line.c_str(), "%*d level=%lf beat-loop=%d time=%lf", &level, &loop, &time), 3) << line;
            EXPECT_EQ(loop, 1) << line;
            const double phase = level * 60.0 / kCycleFrames;
            const double apart = std::abs(std::remainder(time - phase, 1.0));
            const bool start = level < last || last < 0.0;
            starts[slot - 4] += start;
            EXPECT_LE(apart, (start ? 0.0 : kFrame) + 1e-4) << (start ? "a start: " : "") << line;
            last = level, ++lines;
        }
        EXPECT_GT(lines, 1000) << "rider " << slot;
    }
    EXPECT_EQ(starts[0], starts[1]) << "riders 4 and 5";
    return starts[0];
}
// Riders 4 and 5's bikes in each logged frame of the level's runs: their
// frames stand where the base layer's "LowRide" state puts them, 0.5 below
// where the bike was built, so layer 1 of their rigs' animators, which
// holds the frames at the build's 0.33, weighs nothing: the frame's height
// is 0.33 - 0.5 (1 - w) for a weight w.  The rigs' effects stay in their
// state 1 all the while, the state that raised that layer to full as each
// run of the level set its riders up, so the weight is the level's rig
// layer reset's, made after that.  Returns the runs of the level seen.
int ExpectTheRidersBikesRidingLow(const zeruz_test::SharedRun& run)
{
    constexpr double kBuilt = 0.33, kLowered = 0.5;
    int starts[2] = {0, 0};
    for (int slot : {4, 5})
    {
        const std::string prefix = "[DemoLevel] rider " + std::to_string(slot) + " rig frame ";
        int lines = 0, weighted = 0, effectOff = 0;
        std::string first;
        double last = -1.0;
        for (const std::string& line : zeruz_test::ScriptLines(run.log, prefix.c_str()))
        {
            double level = 0.0, part[3] = {0, 0, 0};
            int fx = -1;
            EXPECT_EQ(std::sscanf(line.c_str(), "%*d level=%lf fx=%d part=%lf,%lf,%lf", &level, &fx, &part[0], &part[1], &part[2]), 5) << line;
            const double weight = 1.0 - (kBuilt - part[1]) / kLowered;
            const bool off = std::abs(weight) > 1e-5 || std::abs(part[0]) > 1e-6 || std::abs(part[2]) > 1e-6;
            if ((off || fx != 1) && first.empty())
                first = line;
            weighted += off, effectOff += fx != 1;
            starts[slot - 4] += level < last || last < 0.0;
            last = level, ++lines;
        }
        EXPECT_GT(lines, 1000) << "rider " << slot;
        EXPECT_EQ(weighted, 0) << "rider " << slot << "'s frames off the low state, first " << first;
        EXPECT_EQ(effectOff, 0) << "rider " << slot << "'s rig effect out of state 1, first " << first;
    }
    EXPECT_EQ(starts[0], starts[1]) << "riders 4 and 5";
    return starts[0];
}
}  // namespace

// Page 13's beat riders level played through: launched from page 13 of a
// save with songs 1 to 12 done, the result is saved as song 13's best with
// the earlier songs' bests kept.  The beat riders' actor, the level's main
// actor, shows the game's "BeatFlash" 2D effect, a 16-pixel magenta square
// (at the small screen's UI scale of 1), over the rider 0.2 s after the
// press of action 600 is judged, for the effect's second: none 0.1 s after
// the press, the whole square by the rider's red jacket 0.4 s after it,
// none 1.5 s after it.  It fades the rider's loops in from 520 to 600
// frames into the level, and riders 4 and 5 ride their upper-body loop on
// the music's 80-frame cycle, their bikes' frames low, as the level's rig
// layer reset leaves them.  The sound holds no clipped sample and its
// clicks come 0.5 s apart (120 a minute).
TEST(GameSoundPlayer, TheGamesThirteenthPagePlaysItsBeatRidersLevelWithItsFlashToASavedResult)
{
    const zeruz_test::SharedRun& run = BeatRidersRun();
    ExpectSongSetSongPlayedThrough(run, 13, "Assets/Scenes/LevelThirteen.zeruz");
    if (::testing::Test::HasFatalFailure())
        return;

    // The press of action 600: the level's last scored press before its
    // moment.
    double judged = -1.0;
    for (const ScoreStep& step : ScoreStepsOf(run.log, zeruz_test::LevelStartedAt(run.log), 0))
        if (step.at <= kBeatRidersActionAt)
            judged = step.at;
    ASSERT_GT(judged, kBeatRidersActionAt - 1.0) << run.log;

    auto magenta = [](const uint8_t* p, int, int) { return p[0] > 200 && p[2] > 200 && p[1] < 40; };
    auto jacket = [](const uint8_t* p, int, int) { return p[0] > 150 && p[1] < 0.3 * p[0] && p[2] < 0.3 * p[0]; };
    for (int i = 0; i < 3; ++i)
    {
        const zeruz_test::Png shot = zeruz_test::ReadPng(run.File(kBeatRidersShotNames[i]));
        ASSERT_TRUE(shot.read) << kBeatRidersShotNames[i] << "\n" << run.log;
        const double since = zeruz_test::RoadLevelAtTick(run.log, kBeatRidersShots[i]) - judged;
        const bool shown = since > kBeatFlashDelay && since < kBeatFlashDelay + kBeatFlashPeriod;
        ASSERT_EQ(shown, i == 1) << since << " s after the press, in " << kBeatRidersShotNames[i];
        const ColourPatch flash = ColourPatchOf(shot, magenta), rider = ColourPatchOf(shot, jacket);
        if (!shown)
        {
            EXPECT_EQ(flash.pixels, 0) << since << " s after the press, in " << kBeatRidersShotNames[i];
            continue;
        }
        // The square whole, to a pixel's rounding on each side.
        ASSERT_GE(flash.pixels, (kBeatFlashSide - 1) * (kBeatFlashSide - 1)) << since << " s after the press";
        EXPECT_LE(flash.pixels, (kBeatFlashSide + 1) * (kBeatFlashSide + 1)) << since << " s after the press";
        ASSERT_GT(rider.pixels, 100) << "the rider's jacket";
        EXPECT_LT(std::abs(flash.x - rider.x), 30.0) << flash.x << " by " << rider.x;
        EXPECT_LT(std::abs(flash.y - rider.y), 30.0) << flash.y << " by " << rider.y;
    }

    // The actor's fade of the rider's loops: silent up to 520 frames into
    // the level, rising evenly to full by frame 600, full from there to
    // the level's end (its fade-out starts at frame 4940, past the end).
    int logged = 0, silent = 0, rising = 0, full = 0;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, "[DemoLevel] rider loop frame "))
    {
        double level = 0.0, volume = 0.0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%*d level=%lf volume=%lf", &level, &volume), 2) << line;
        ++logged;
        const double expected = std::clamp((level * 60.0 - 520.0) / 80.0, 0.0, 1.0);
        EXPECT_NEAR(volume, expected, 1e-4) << line;
        silent += volume == 0.0, full += volume == 1.0, rising += volume > 0.0 && volume < 1.0;
    }
    EXPECT_EQ(silent, 1) << "silent once, from the level's start\n" << run.log;
    EXPECT_GT(rising, 70) << "a step in (nearly) each of the fade's 80 frames\n" << run.log;
    EXPECT_EQ(full, 1) << "full once, to the level's end\n" << run.log;
    EXPECT_EQ(logged, silent + rising + full);
    EXPECT_EQ(ExpectTheRidersLoopOnTheMusicsCycle(run), 1);
    EXPECT_EQ(ExpectTheRidersBikesRidingLow(run), 1);

    ExpectUnclippedSongClickingAt(run, 0.5);
}

// Page 13's beat riders level failed at its required action and played
// again: the beat riders' actor as the main actor leaves the logger beside
// it asking for the action, so left unpressed it fails the run, the flow
// restarts it at its 5 s checkpoint and it plays out to a result saved as
// song 13's best, its sound unclipped; the restart starts the riders' loop
// again at the phase of 5 s in the music's cycle (0.75), not where the
// failed run left it, and lowers their bikes' layer 1 again after the
// restart's set-up raised it.
TEST(GameSoundPlayer, TheGamesThirteenthPageFailsAtItsRequiredActionAndRestartsWithItsRidersOnTheBeatToASavedResult)
{
    ExpectFailedRestartedAndSavedUnclipped(SongSetFailRun(13), 13, "Assets/Scenes/LevelThirteen.zeruz");
    EXPECT_EQ(ExpectTheRidersLoopOnTheMusicsCycle(SongSetFailRun(13)), 2) << "the level and its restart at 5 s";
    EXPECT_EQ(ExpectTheRidersBikesRidingLow(SongSetFailRun(13)), 2) << "the level and its restart at 5 s";
}

// Page 14's level, the track encounters': its two runs (the played one in
// SongSetRuns.h, beside its picture), each from a save whose first
// thirteen songs are done, so the carousel opens on page 14, played by
// data/events/game-fourteenth-song.events and
// game-fourteenth-song-fail.events.
namespace
{
constexpr int kFourteenthPage = 14;
constexpr const char kFourteenthScene[] = "Assets/Scenes/LevelFourteen.zeruz";
using zeruz_test::FourteenthSongRun;
// The first of five or more 10 ms windows in a row of a capture's channel
// from FROM to TO seconds in which a pitch between LOW and HIGH Hz (50 Hz
// steps) stands above LEVEL: its start in seconds, -1 when there is none.
// The song's clicks fill single windows, so they start no such run.
double ToneOnset(const std::vector<double>& left, double low, double high, double from, double to, double level)
{
    constexpr size_t kWindow = 480, kRun = 5;
    size_t first = 0, run = 0;
    for (size_t w = size_t(from * kRate); w + kWindow <= left.size() && w < size_t(to * kRate); w += kWindow)
    {
        bool heard = false;
        for (double f = low; f <= high && !heard; f += 50.0)
            heard = zeruz_test::ToneAmplitude(left, w, kWindow, f, kRate) > level;
        if (!heard)
        {
            run = 0;
            continue;
        }
        if (run++ == 0)
            first = w;
        if (run == kRun)
            return double(first) / kRate;
    }
    return -1.0;
}
// The level logger's lines of the rider's lateral offset as it moves, each
// the level time, the offset and the rider's place (x, z).
struct LaneMove
{
    double level = 0.0, lateral = 0.0, x = 0.0, z = 0.0;
};
std::vector<LaneMove> LaneMovesOf(const std::string& log)
{
    std::vector<LaneMove> moves;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kDemoLevelLogPrefix))
    {
        LaneMove m;
        if (std::sscanf(line.c_str(), "lane frame %*d level=%lf lateral=%lf x=%lf z=%lf", &m.level, &m.lateral, &m.x, &m.z) == 4)
            moves.push_back(m);
    }
    return moves;
}
// The dual trigger's side-A gate, a box 3 wide and 1 deep on the centre
// line at track time 4 (x = 3.6, z = 20), turned with the track there
// (13.5 degrees about the up axis), so its corners reach 0.5 cos + 1.5 sin
// of that, 0.84, either side of z = 20.  The rider (no stick moves it)
// keeps the centre line until it meets the gate, which sends it at once to
// side A's point, lateral -2, in one frame (one logged move from 0 to -2),
// within the window in which its probes reach the box.
void ExpectTheDualTriggerSentTheRiderLeftAtOnce(const std::vector<LaneMove>& moves, size_t from)
{
    ASSERT_GE(moves.size(), from + 2);
    EXPECT_NEAR(moves[from].lateral, 0.0, 1e-4);
    EXPECT_NEAR(moves[from + 1].lateral, -2.0, 1e-4) << "at once to side A's point";
    double earliest = 0.0, latest = 0.0;
    levelview::GateHitWindow(1.0 / 60.0, 20.0 - 0.84, 20.0 + 0.84, &earliest, &latest);
    EXPECT_GE(moves[from + 1].level, earliest - 1.0 / 60.0);
    EXPECT_LE(moves[from + 1].level, latest + 1.0 / 60.0);
}
// The level's track library gives slot 0 "tracks/levelfourteen_0", the
// level's own track half a unit further along x; both run straight between
// points 5 apart in z.  A rider on its centre line (lateral 0) is then 0.5
// along x from the level's own track at its z, not on it.
void ExpectOnTheLibrarysTrack(const LaneMove& m)
{
    static const double kOwnX[] = {10, 8.1, 6.4, 4.9, 3.6, 2.5, 1.6, 0.9, 0.4, 0.1, 0, 0.1, 0.4, 0.9, 1.6, 2.5, 3.6, 4.9, 6.4, 8.1, 10};
    ASSERT_NEAR(m.lateral, 0.0, 1e-4);
    ASSERT_GE(m.z, 0.0);
    ASSERT_LE(m.z, 100.0);
    const int i = std::min(19, static_cast<int>(m.z / 5.0));
    const double own = kOwnX[i] + (kOwnX[i + 1] - kOwnX[i]) * (m.z - 5.0 * i) / 5.0;
    EXPECT_NEAR(m.x - own, 0.5, 1e-3) << "at level " << m.level << ", z " << m.z;
}
// The level time the rider, at 20 curve units times its slot distance,
// reaches the track parameter u (of the track's 20 units).
double LevelTimeAtTrackParameter(double u)
{
    double lo = 0.0, hi = 20.0;
    for (int i = 0; i < 60; ++i)
        (levelview::SlotDistance((lo + hi) / 2.0) < u ? lo : hi) = (lo + hi) / 2.0;
    return lo;
}
// The level's own track has a second platform, 6 wide over 0.6 to 0.7 of
// its length, and player 0's detour onto it from 0.58; its detour obstacle
// keeps a rider on that detour between lateral 0.5 and 1.5.  The rider,
// sent to -2 by the dual trigger (move FROM), steers over to the band as it
// reaches the platform at 0.6 (within a tenth of a second) and stays in it
// for the rest of that run (the moves up to the next restart or the end).
void ExpectTheDetourObstacleKeptTheRiderInItsBand(const std::vector<LaneMove>& moves, size_t from)
{
    ASSERT_GT(moves.size(), from + 2);
    EXPECT_NEAR(moves[from].lateral, -2.0, 1e-4);
    const double reached = LevelTimeAtTrackParameter(0.6);
    EXPECT_GE(moves[from + 1].level, reached) << "not before the platform";
    EXPECT_LE(moves[from + 1].level, reached + 0.1) << "as the rider reaches the platform";
    size_t last = from + 1;
    for (size_t k = from + 2; k < moves.size() && moves[k].level > moves[k - 1].level; ++k)
    {
        EXPECT_GT(moves[k].lateral, moves[k - 1].lateral) << "steering over to the band at " << moves[k].level;
        EXPECT_LE(moves[k].lateral, 1.5) << moves[k].level;
        last = k;
    }
    EXPECT_GE(moves[last].lateral, 0.5) << "in the band from " << moves[last].level;
}
}  // namespace

// Page 14's level played through: launched from page 14 of a save with
// songs 1 to 13 done, its presses meet the required action once, the
// result is saved as song 14's best with the earlier songs' bests kept.
// Its runner's two track encounters act on their authored frames with the
// game's encounter tunables: the first rises from 8.5 s (its appearance's
// blip, 1250 Hz at a pitch of 0.8 to 1.2) and leaves at 10.5 s (its exit's
// 700 Hz blip), the second rises from 12 s, turns active at 13.5 s and
// closes in on the rider over a second, its authored offset (-3, 1, 2)
// shrinking by the active path's progress a: its near sound (2600 Hz)
// comes once that offset falls below the tunables' near distance of 3,
// at (1 - a) |(-3, 1, 2)| < 3, so a > 0.198, about 13.7 s; the
// encounter's own 1.5 would bring it at about 14.1 s.  Its dual trigger
// sends the rider 2 to its left at once as it rides through the side-A
// gate, until the detour obstacle on the level's own track brings it into
// its band.  Its sound holds no clipped sample and its clicks come 0.4 s
// apart (150 a minute).
TEST(GameSoundPlayer, TheGamesFourteenthPagePlaysItsTrackEncountersLevelToASavedResult)
{
    const zeruz_test::SharedRun& run = FourteenthSongRun();
    ExpectSongSetSongPlayedThrough(run, kFourteenthPage, kFourteenthScene);
    if (::testing::Test::HasFatalFailure())
        return;
    const double dsp = zeruz_test::LevelStartDsp(run.log);
    ASSERT_GT(dsp, 0.0) << run.log;
    zeruz_test::TempDir dir;
    const std::vector<double> left = LeftOf(run, dir);
    ASSERT_GT(left.size(), size_t(kRate * (dsp + 16.0))) << run.log;
    // Within a frame and a window of the sound clock, each search starting
    // half a second early.  The blips stand at about 0.07 in a window.
    const double late = 1.0 / 60.0 + 0.01, level = 0.045;
    const double firstAppears = ToneOnset(left, 1000.0, 1500.0, dsp + 8.0, dsp + 9.5, level);
    EXPECT_NEAR(firstAppears, dsp + 8.5, late) << "the first creature's appearance";
    const double firstLeaves = ToneOnset(left, 700.0, 700.0, dsp + 10.0, dsp + 11.0, level);
    EXPECT_NEAR(firstLeaves, dsp + 10.5, late) << "the first creature's exit";
    const double secondAppears = ToneOnset(left, 1000.0, 1500.0, dsp + 11.5, dsp + 13.0, level);
    EXPECT_NEAR(secondAppears, dsp + 12.0, late) << "the second creature's appearance";
    const double near = ToneOnset(left, 2050.0, 3150.0, dsp + 13.0, dsp + 15.0, level);
    EXPECT_GT(near, dsp + 13.55) << "the near sound, after the creature turned active";
    EXPECT_LT(near, dsp + 13.9) << "the near sound at the tunables' distance of 3, not the encounter's own 1.5";

    const std::vector<LaneMove> moves = LaneMovesOf(run.log);
    ASSERT_GE(moves.size(), 4u) << run.log;
    EXPECT_NEAR(moves[0].level, 0.0, 1e-4) << "the rider starts on the centre line";
    ExpectOnTheLibrarysTrack(moves[0]);
    ExpectTheDualTriggerSentTheRiderLeftAtOnce(moves, 0);
    ExpectTheDetourObstacleKeptTheRiderInItsBand(moves, 1);

    ExpectUnclippedSongClickingAt(run, 0.4);
}

// Page 14's level failed at its required action and played again: the
// flow restarts it at its 5 s checkpoint and it plays out to a result
// saved as song 14's best, its sound unclipped.  The checkpoint lies before
// the dual trigger, so the restart brings the rider back to the centre
// line, the rearmed gate sends it left again and the detour obstacle
// brings it into its band.
TEST(GameSoundPlayer, TheGamesFourteenthPageFailsAtItsRequiredActionAndRestartsToASavedResult)
{
    const zeruz_test::SharedRun& run = SongSetFailRun(kFourteenthPage);
    ExpectFailedRestartedAndSavedUnclipped(run, kFourteenthPage, kFourteenthScene);
    // The run fails before the rider reaches the detour, so its moves are
    // the start, the dual trigger's, the restart's and the trigger's again,
    // then the steer into the detour obstacle's band.
    const std::vector<LaneMove> moves = LaneMovesOf(run.log);
    ASSERT_GE(moves.size(), 6u) << run.log;
    ExpectTheDualTriggerSentTheRiderLeftAtOnce(moves, 0);
    EXPECT_NEAR(moves[2].level, 5.0, 1e-3) << "back on the centre line at the restart";
    ExpectOnTheLibrarysTrack(moves[0]);
    ExpectOnTheLibrarysTrack(moves[2]);
    ExpectTheDualTriggerSentTheRiderLeftAtOnce(moves, 2);
    ExpectTheDetourObstacleKeptTheRiderInItsBand(moves, 3);
}

// Page 15's staged scene (its runs: tests/Classes/StagedSceneRuns.h)
// played through: launched from page 15 of a save with songs 1 to 14 done,
// its presses meet the required action and the result is saved as song
// 15's best with the earlier songs' bests kept, its sound unclipped with
// the song's clicks a third of a second apart (180 a minute).  Meanwhile
// the stage director has wrapped the scene's main camera, rendering into a
// texture of the view's size shown on the band between two black bars, and
// made an actor of each character marker, the player's for slot 0.  The
// pad's stick walks the player's character forward (z only, on the
// floor), and the sequence triggers on the first frame its character
// stands in the sequence's box (z > 2).  Until then and after its shot the
// view is zone A's (field of view 55, orbit 20 down, offset (0, 0.5, -6)),
// not the base view (orbit 35, offset -14); from 3 s after the trigger the
// shot's view is blended in by the sine ease over 1 s, held 2 s and
// blended out over 1 s, and while it holds the camera stands at the shot's
// place; the sequence's chime sounds as the shot starts.  Back on the
// carousel nothing of the stage is left on the screen.  (The run's
// pictures: tests/Classes/SongSetStagePictureTests.cpp.)
TEST(GameSoundPlayer, TheGamesFifteenthPagePlaysItsStagedSceneToASavedResult)
{
    const zeruz_test::SharedRun& run = zeruz_test::StagedSceneRun();
    ExpectSongSetSongPlayedThrough(run, 15, "Assets/Scenes/LevelFifteen.zeruz");
    if (::testing::Test::HasFatalFailure())
        return;
    ExpectUnclippedSongClickingAt(run, 1.0 / 3.0);

    // The director's presentation and actors.
    const zeruz_test::StageDirectorLine director = zeruz_test::StageDirectorLineOf(run.log);
    ASSERT_TRUE(director.read) << run.log;
    const zeruz_test::StageScreen& screen = director.screen;
    EXPECT_EQ(director.camera, "Main Camera");
    EXPECT_EQ(director.quad, "StageQuad");
    EXPECT_EQ(director.bars, 2);
    EXPECT_EQ(director.band, screen.Band());
    EXPECT_EQ(director.bar, screen.Bar());
    EXPECT_EQ(screen.viewW * 9, screen.viewH * 16) << "the 16:9 view";
    const std::vector<std::string> actors = zeruz_test::ScriptLines(run.log, "[Stage] actor ");
    const std::string expectedActors[] = {"slot=0 node=Player body-parent=StagePivot player=1 at 100,0,0",
                                          "slot=1 node=Rider01 body-parent=StagePivot player=0 at 97,0,2",
                                          "slot=2 node=Rider02 body-parent=StagePivot player=0 at 103,0,2"};
    ASSERT_EQ(actors.size(), 3u) << run.log;
    for (const std::string& expected : expectedActors)
        EXPECT_NE(std::find(actors.begin(), actors.end(), expected), actors.end()) << expected;

    // Each frame of the level: the walk, the trigger and the view.
    const std::map<int, zeruz_test::StageFrame> frames = zeruz_test::StageFramesOf(run.log);
    ASSERT_GT(frames.size(), 1000u) << run.log;
    double farthest = 0.0, triggeredAt = -1.0;
    int holding = 0, blending = 0;
    for (const auto& [frame, f] : frames)
    {
        EXPECT_EQ(f.player[0], 100.0) << frame;
        EXPECT_EQ(f.player[1], 0.0) << frame;
        farthest = std::max(farthest, f.player[2]);
        if (std::fabs(farthest - 2.0) > 1e-4)
        {
            EXPECT_EQ(f.triggered, farthest > 2.0 ? 1 : 0) << "frame " << frame << " z " << f.player[2];
        }
        if (f.triggered == 1 && triggeredAt < 0.0)
            triggeredAt = f.level;
        // The shot's blend at this elapsed time, as the sequence applies it.
        const double local = f.elapsed - 3.0;
        double a = 0.0;
        if (f.triggered == 1 && local > 0.0 && local < 4.0)
            a = local <= 1.0 ? (std::sin(local * 3.14159 - 1.570795) + 1.0) * 0.5
                             : (local <= 3.0 ? 1.0 : 1.0 - (std::sin((local - 3.0) * 3.14159 - 1.570795) + 1.0) * 0.5);
        EXPECT_NEAR(f.fov, 55.0 + (20.0 - 55.0) * a, 2e-3) << "frame " << frame << " elapsed " << f.elapsed;
        EXPECT_NEAR(f.orbit[0], 20.0 + (80.0 - 20.0) * a, 2e-3) << "frame " << frame << " elapsed " << f.elapsed;
        EXPECT_NEAR(f.offset[1], 0.5 * (1.0 - a), 1e-4) << "frame " << frame;
        EXPECT_NEAR(f.offset[2], -6.0 * (1.0 - a), 1e-4) << "frame " << frame;
        blending += a > 0.01 && a < 0.99 ? 1 : 0;
        // Held for a second, the camera stands at the shot's place.
        if (local > 2.0 && local < 3.0)
        {
            ++holding;
            EXPECT_NEAR(f.camera[0], 100.0, 1e-3) << frame;
            EXPECT_NEAR(f.camera[1], 6.0, 1e-3) << frame;
            EXPECT_NEAR(f.camera[2], 2.0, 1e-3) << frame;
        }
    }
    EXPECT_GT(farthest, 2.0) << "walked into the box";
    EXPECT_LT(farthest, 4.0);
    EXPECT_GT(triggeredAt, 1.85) << "triggered by the walk";
    EXPECT_GT(holding, 50);
    EXPECT_GT(blending, 90) << "blended in and out over a second each";

    // The sequence's chime, a 440 Hz tone of 0.5 s at a tenth of full
    // scale, sounds once as its shot starts, 3 s after the trigger; beside
    // it the song's clicks hold about a hundredth of that frequency.
    zeruz_test::TempDir dir;
    const std::vector<double> left = LeftOf(run, dir);
    const double chime = zeruz_test::LevelStartedAt(run.log) + triggeredAt + 3.0;
    EXPECT_NEAR(ToneAmplitude(left, 440.0, chime + 0.1, chime + 0.4), 0.1, 0.01) << "the chime";
    EXPECT_LT(ToneAmplitude(left, 440.0, chime - 1.0, chime - 0.2), 0.03) << "silent before the chime";
    EXPECT_LT(ToneAmplitude(left, 440.0, chime + 0.8, chime + 2.5), 0.03) << "sounded once";

    // Back on the carousel the stage's presentation went with its scene:
    // none of its sky, its wall or its characters is left on the screen.
    const zeruz_test::Png back = zeruz_test::ReadPng(run.File("back.png"));
    ASSERT_TRUE(back.read);
    for (const int* colour : {zeruz_test::kStageSky, zeruz_test::kStageWall, zeruz_test::kStageGreen, zeruz_test::kStageBlue})
    {
        const ColourPatch remaining = ColourPatchOf(back, [&](const uint8_t* p, int, int) {
            return std::abs(p[0] - colour[0]) <= 3 && std::abs(p[1] - colour[1]) <= 3 && std::abs(p[2] - colour[2]) <= 3;
        });
        EXPECT_EQ(remaining.pixels, 0) << colour[0] << "," << colour[1] << "," << colour[2];
    }
    EXPECT_LT(frames.rbegin()->first, zeruz_test::kStageBackShot) << "the stage's level is over";
}

// Page 15's staged scene failed at its required action and played again:
// left unpressed, the action fails the run, the flow restarts it at its
// 5 s checkpoint and it plays out to a result saved as song 15's best,
// its sound unclipped.
TEST(GameSoundPlayer, TheGamesFifteenthPageFailsAtItsRequiredActionAndRestartsToASavedResult)
{
    ExpectFailedRestartedAndSavedUnclipped(zeruz_test::StagedSceneFailRun(), 15, "Assets/Scenes/LevelFifteen.zeruz");
}

// Page 16's level: the ride (build scene 17) with the song levels' timed
// actions, its 5 s checkpoint and its required action, then from 9 s into
// the song a sequence scene of its own (build scene 18, section 1 of the
// title's link), whose main actor is the skippable sequence's; the song
// runs 15 s at 120 a minute.  Its two runs launch it more than once in the
// one process, from page 16 of a save with songs 1 to 15 done.
namespace
{
constexpr int kSixteenthPage = 16;
const char kSixteenthScene[] = "Assets/Scenes/LevelSixteen.zeruz";
using zeruz_test::kSixteenthCutShots;
using zeruz_test::kSixteenthFadeShots;
using zeruz_test::kSixteenthSongTicks;
using zeruz_test::SixteenthSongRun;

// The sequence's cover in a frame, as the sequence's logger logs it.
struct SkipCoverFrame
{
    int frame = 0, fading = 0, shown = 0, done = 0, runs = 0;
    double section = 0, fadeTime = 0, fade = 0, scale[2] = {};
};
std::vector<SkipCoverFrame> SkipCoverFramesOf(const std::string& log)
{
    std::vector<SkipCoverFrame> frames;
    for (const std::string& line : zeruz_test::ScriptLines(log, std::string(Game::kDemoLevelLogPrefix) + "skip cover frame "))
    {
        SkipCoverFrame f;
        if (std::sscanf(line.c_str(), "%d section=%lf fading=%d fade-time=%lf fade=%lf shown=%d done=%d runs=%d scale=%lf,%lf", &f.frame, &f.section,
                        &f.fading, &f.fadeTime, &f.fade, &f.shown, &f.done, &f.runs, &f.scale[0], &f.scale[1]) == 10)
            frames.push_back(f);
    }
    return frames;
}
// The frames of the sequence's run that `runs` earlier runs left.
std::vector<SkipCoverFrame> SkipCoverRun(const std::vector<SkipCoverFrame>& frames, int runs)
{
    std::vector<SkipCoverFrame> run;
    for (const SkipCoverFrame& f : frames)
        if (f.runs == runs)
            run.push_back(f);
    return run;
}

// The process's first run of the sequence: nothing until its section has
// run 2 s; the first frame past them starts the fade half-way (its cover
// shown, still clear), so the next asks for the title, which the title
// driver finds in the frame after.  Returns the cut's frame (-1 none).
int ExpectTheFirstRunCutJustPastTwoSeconds(const std::vector<SkipCoverFrame>& first, const std::vector<int>& quits)
{
    int cut = -1;
    [&] {
        ASSERT_GT(first.size(), 100u);
        for (size_t i = 0; i + 1 < first.size(); ++i)
        {
            EXPECT_LE(first[i].section, 2.0) << first[i].frame;
            EXPECT_EQ(first[i].fading + first[i].shown, 0) << first[i].frame;
            EXPECT_EQ(first[i + 1].frame, first[i].frame + 1);
        }
        const SkipCoverFrame& last = first.back();
        EXPECT_GT(last.section, 2.0);
        EXPECT_EQ(last.fading, 1);
        EXPECT_EQ(last.shown, 1);
        EXPECT_FLOAT_EQ(last.fadeTime, 0.5f);
        EXPECT_EQ(last.fade, 0.0);
        EXPECT_EQ(last.done, 0);
        cut = last.frame;
        ASSERT_FALSE(quits.empty());
        EXPECT_EQ(quits[0], cut + 2) << "the title asked for in the cut's next frame";
    }();
    return cut;
}

// A later run: it waits past its 2 s for the press (frame `press`), then
// fades its cover by twice the fade's time, at the screen's size, and asks
// for the title on the first frame past half a second of fade: the title
// driver finds it in the frame after.  Returns the fades by frame.
std::map<int, double> ExpectALaterRunFadedHalfASecondFromThePress(const std::vector<SkipCoverFrame>& later, int press, int quit)
{
    std::map<int, double> fades;
    [&] {
        int waited = 0;
        float fadeTime = 0.0f;
        for (const SkipCoverFrame& f : later)
        {
            if (f.frame < press)
            {
                EXPECT_EQ(f.fading + f.shown, 0) << f.frame;
                waited += f.section > 2.0 ? 1 : 0;
                continue;
            }
            const int k = f.frame - press;
            if (k > 0)
                fadeTime += 1.0f / 60.0f;
            EXPECT_EQ(f.fading, 1) << f.frame;
            EXPECT_EQ(f.shown, 1) << f.frame;
            EXPECT_NEAR(f.fadeTime, fadeTime, 1e-6) << f.frame;
            EXPECT_NEAR(f.fade, std::min(2.0 * fadeTime, 1.0), 1e-6) << f.frame;
            if (k > 0)
            {
                EXPECT_EQ(f.scale[0], 321.0) << "the screen's width and one";
                EXPECT_EQ(f.scale[1], 181.0) << "the screen's height and one";
            }
            fades[f.frame] = f.fade;
        }
        EXPECT_GT(waited, 40) << "past its 2 s the run waited for the press";
        ASSERT_FALSE(fades.empty());
        // The title is asked for strictly past half a second of fade, as
        // the fade's own float sum counts it.
        int asked = press;
        for (float t = 0.0f; t <= 0.5f; t += 1.0f / 60.0f)
            ++asked;
        EXPECT_EQ(fades.rbegin()->first, asked - 1) << "the cover logged up to the frame before the title's";
        EXPECT_EQ(quit, asked + 1);
        EXPECT_NEAR((asked - press) / 60.0, 0.5, 1.0 / 60.0);
    }();
    return fades;
}
}  // namespace

// Page 16 played three times in one process.  The first launch is the
// process's first run of the sequence: its ride's presses meet the
// required action, and 2 s into the sequence (on the first frame past
// them) it cuts at once: the next frame draws the carousel, not the ride.
// The second launch waits in the sequence past 2 s for the A press and
// from it fades the screen to black over half a second, the cover's fade
// twice the time and the frame's brightness falling with it, and the
// song's clicks with the mixer's decibel scale to silence, before the
// title comes back.  The third launch leaves the sequence unpressed, so it
// plays out to the song's end: the result is saved as song 16's best with
// the earlier songs' bests kept; the song's clicks come half a second
// apart (120 a minute) across the ride and the sequence, none clipped.
TEST(GameSoundPlayer, TheGamesSixteenthPageCutsItsSequenceFirstThenFadesItOnAPressAndPlaysItOutToASavedResult)
{
    const zeruz_test::SharedRun& run = SixteenthSongRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    int launches = 0;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, Game::kTitleDriverLogPrefix))
        if (line.rfind("launch at ", 0) == 0)
        {
            ++launches;
            EXPECT_NE(line.find("scene=" + std::string(kSixteenthScene) + " page=16"), std::string::npos) << line;
        }
    EXPECT_EQ(launches, 3);
    const zeruz_test::LevelRuns levelRuns = zeruz_test::ReadLevelRuns(run.log);
    EXPECT_EQ(levelRuns.requiredFrames.size(), 3u) << "each ride met its required action";
    EXPECT_TRUE(levelRuns.failFrames.empty());
    const std::vector<int> quits = zeruz_test::QuitFrames(run.log);
    ASSERT_EQ(quits.size(), 2u) << run.log;
    ExpectSongSetSongSaved(run, DriverLevelOf(run.log), kSixteenthPage, kSixteenthScene);

    const std::vector<SkipCoverFrame> frames = SkipCoverFramesOf(run.log);
    const int cut = ExpectTheFirstRunCutJustPastTwoSeconds(SkipCoverRun(frames, 0), quits);
    ASSERT_GT(cut, 0);
    // The cut's frame still draws the ride; the next one the carousel.
    ASSERT_EQ(kSixteenthCutShots[0] + 2, cut) << run.log;
    const zeruz_test::Png ride = zeruz_test::ReadPng(run.File("ride.png")), gone = zeruz_test::ReadPng(run.File("cut.png"));
    ASSERT_TRUE(ride.read && gone.read);
    auto jacket = [](const uint8_t* p, int, int) { return p[0] > 150 && p[1] < 0.3 * p[0] && p[2] < 0.3 * p[0]; };
    EXPECT_GT(ColourPatchOf(ride, jacket).pixels, 100) << "the rider's jacket";
    EXPECT_EQ(ColourPatchOf(gone, jacket).pixels, 0) << "the ride gone at once";
    EXPECT_LT(zeruz_test::MeanBrightness(gone), 0.6 * zeruz_test::MeanBrightness(ride));

    // The second launch's press: the first frame at 42.40 s.
    const std::vector<double> times = zeruz_test::TracedFrameTimes(run.log, kSixteenthSongTicks);
    int press = 0;
    while (press < int(times.size()) && times[size_t(press)] < 42.40 - 1e-4)
        ++press;
    const std::map<int, double> fades = ExpectALaterRunFadedHalfASecondFromThePress(SkipCoverRun(frames, 1), press, quits[1]);
    ASSERT_FALSE(fades.empty());
    // The frame's brightness against the one before the press: 1 - fade.
    const zeruz_test::Png unfaded = zeruz_test::ReadPng(run.File("unfaded.png"));
    ASSERT_TRUE(unfaded.read);
    ASSERT_LT(kSixteenthFadeShots[0] + 2, press);
    const double plain = zeruz_test::MeanBrightness(unfaded);
    ASSERT_GT(plain, 40.0);
    for (int shot = 1; shot < 3; ++shot)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(run.File("fade" + std::to_string(shot - 1) + ".png"));
        ASSERT_TRUE(png.read) << shot;
        const auto at = fades.find(kSixteenthFadeShots[shot] + 2);
        ASSERT_NE(at, fades.end()) << shot;
        ASSERT_GT(at->second, 0.1);
        ASSERT_LT(at->second, 0.9);
        EXPECT_NEAR(zeruz_test::MeanBrightness(png) / plain, 1.0 - at->second, 0.06) << "shot " << shot << " at fade " << at->second;
    }

    // The sound: the song's click before the press at its 0.3; the one in
    // the fade scaled on the mixer's decibel scale (80 dB over the fade:
    // 10^(-4 d)), d the fade within two frames of it; then silence until
    // the title's sounds.
    zeruz_test::TempDir dir;
    const SoxStats stats = StatsOf(run.File("out.wav"), dir);
    EXPECT_FALSE(stats.clipped) << stats.text;
    EXPECT_LT(stats.peak, 0.94) << stats.text;
    const std::vector<double> left = LeftOf(run, dir);
    const std::vector<double> unscaled = [&] {
        std::vector<double> u(times.size(), -1.0);
        for (const std::string& line : zeruz_test::ScriptLines(run.log, "frame="))
            if (int f = 0; std::sscanf(line.c_str(), "%d", &f) == 1 && f >= 0 && f < int(u.size()))
                if (const size_t p = line.find(" unscaledTime="); p != std::string::npos)
                    u[size_t(f)] = std::atof(line.c_str() + p + 14);
        return u;
    }();
    constexpr double kRate = 48000.0;
    auto peak = [&](double from, double to, size_t* where) {
        double most = 0.0;
        for (size_t i = size_t(from * kRate); i < size_t(to * kRate) && i < left.size(); ++i)
            if (std::fabs(left[i]) > most)
                most = std::fabs(left[i]), *where = i;
        return most;
    };
    const double pressedAt = unscaled[size_t(press)];
    ASSERT_GT(pressedAt, 42.0);
    size_t before = 0, inFade = 0, after = 0;
    EXPECT_NEAR(peak(pressedAt - 0.5, pressedAt - 0.02, &before), 0.3, 0.01) << "the click before the press";
    const double faded = peak(pressedAt, pressedAt + 0.25, &inFade);
    int clickFrame = press;
    while (clickFrame < int(unscaled.size()) && unscaled[size_t(clickFrame)] < double(inFade) / kRate)
        ++clickFrame;
    const auto fadeAt = [&](int f) { return fades.count(f) != 0 ? fades.at(f) : 0.0; };
    const double dLow = fadeAt(clickFrame - 2), dHigh = fadeAt(clickFrame + 2);
    ASSERT_GT(dHigh, 0.05) << "a click falls in the fade's first quarter second";
    EXPECT_LE(faded / 0.3, std::pow(10.0, -4.0 * dLow) + 0.01) << "at fade " << dLow << " to " << dHigh;
    EXPECT_GE(faded / 0.3, std::pow(10.0, -4.0 * dHigh) - 0.01) << "at fade " << dLow << " to " << dHigh;
    // The title's own sounds start with the frame that asked for it.
    EXPECT_LT(peak(pressedAt + 0.3, unscaled[size_t(quits[1] - 1)] - 0.1, &after), 0.02) << "silent in the fade's second half";

    // The third launch: the sequence never faded, and the song clicked on
    // from the ride into the sequence.
    for (const SkipCoverFrame& f : SkipCoverRun(frames, 2))
        EXPECT_EQ(f.fading + f.shown, 0) << f.frame;
    EXPECT_GT(SkipCoverRun(frames, 2).size(), 300u) << "the sequence played its 6 s";
    double thirdStart = -1.0;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, Game::kTitleDriverLogPrefix))
        if (const size_t at = line.find(" dsp="); line.rfind("level started at ", 0) == 0 && at != std::string::npos)
            thirdStart = std::atof(line.c_str() + at + 5);
    ASSERT_GT(thirdStart, 45.0);
    // From the ride's last presses' end into the sequence, to the song's end.
    zeruz_test::ExpectSecondSongClicks(left, thirdStart + 8.4, 0.5, 6.4);
}

// Page 16 failed at its required action and played again: after the
// process's first run of the sequence is cut, the second launch's ride,
// left unpressed, fails at the action, the flow restarts it at its 5 s
// checkpoint, and the sequence, unpressed, plays out to a result saved as
// song 16's best, its sound unclipped.
TEST(GameSoundPlayer, TheGamesSixteenthPageFailsAtItsRequiredActionAndRestartsToASavedResult)
{
    const zeruz_test::SharedRun& run = zeruz_test::SongSetFailRun(kSixteenthPage);
    ASSERT_TRUE(run.Succeeded()) << run.log;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    const std::vector<int> quits = zeruz_test::QuitFrames(run.log);
    ASSERT_EQ(quits.size(), 1u) << run.log;
    const std::vector<SkipCoverFrame> frames = SkipCoverFramesOf(run.log);
    EXPECT_GT(ExpectTheFirstRunCutJustPastTwoSeconds(SkipCoverRun(frames, 0), quits), 0);
    // The second launch, from its line on.
    const size_t second = run.log.find("[TitleDriver] launch at ", run.log.find("quit to the title"));
    ASSERT_NE(second, std::string::npos) << run.log;
    const std::string relaunched = run.log.substr(second);
    zeruz_test::ExpectFailedAtTheRequiredActionAndRestartedAtFive(zeruz_test::ReadLevelRuns(relaunched), relaunched);
    for (const SkipCoverFrame& f : SkipCoverRun(frames, 1))
        EXPECT_EQ(f.fading + f.shown, 0) << f.frame;
    ExpectSongSetSongSaved(run, DriverLevelOf(run.log), kSixteenthPage, kSixteenthScene);
    zeruz_test::TempDir dir;
    const SoxStats stats = StatsOf(run.File("out.wav"), dir);
    EXPECT_FALSE(stats.clipped) << stats.text;
    EXPECT_LT(stats.peak, 0.94) << stats.text;
}

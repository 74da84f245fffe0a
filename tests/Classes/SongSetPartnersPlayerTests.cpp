// Page 12's level, the partners' (descriptions/song-set-partners.txt),
// played headless through the game bundle from the title by its two events
// files, each from a save whose first eleven songs are done
// (tests/Classes/SongSetSave.h), so the carousel opens on page 12: its
// launch, result and save, the failed run's restart, its sound, and each
// of its actors seen acting in the partners its logger logs each frame.
#include "game/demo/DemoLevelLogger.h"
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/LevelRunsLog.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SavedRecord.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongClicks.h"
#include "tests/Classes/SongSetRuns.h"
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
// after its end (its failed run's length is SongSetRuns.h's).
constexpr int kPartnersTicks = 2950;
// The played run's picture, 12 s into the level, the rider steered to the
// track's left edge since about 3 s.
constexpr int kPictureShot = 983 + 12 * 60;

const zeruz_test::SharedRun& PartnersRun()
{
    static const zeruz_test::SharedRun run =
        zeruz_test::SharedRoadRun(zeruz_test::SongSetRunMaking("game-twelfth-song.events", kPartnersTicks, zeruz_test::RoadShots({{kPictureShot, "level.png"}}), kPage));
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

// The partners as the level's logger logs them each frame of the level's
// play: the rider's steer (its lateral offset), the rider's and player
// 3's bodies' local positions, player 1's body's local rotation, the
// loops' volumes (the model loops of the
// rider and player 3, the rig loops of the rider and player 1) and the
// rider's bike effect's state.
struct PartnerFrame
{
    double level = 0, lateral = 0;
    double body0[3] = {0, 0, 0}, body3[3] = {0, 0, 0}, body1[4] = {0, 0, 0, 1};
    double modelLoops[2] = {0, 0}, rigLoops[2] = {0, 0};
    int fx[2] = {-1, -1};
};
std::vector<PartnerFrame> PartnersOf(const std::string& log)
{
    std::vector<PartnerFrame> frames;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kDemoLevelLogPrefix))
    {
        PartnerFrame f;
        int playing = 0;
        if (std::sscanf(line.c_str(),
                        "partners frame %*d playing=%d level=%lf lateral=%lf body0=%lf,%lf,%lf body1=%lf,%lf,%lf,%lf body3=%lf,%lf,%lf "
                        "model-loops=%lf,%lf rig-loops=%lf,%lf fx0=%d,%d",
                        &playing, &f.level, &f.lateral, &f.body0[0], &f.body0[1], &f.body0[2], &f.body1[0], &f.body1[1], &f.body1[2],
                        &f.body1[3], &f.body3[0], &f.body3[1], &f.body3[2], &f.modelLoops[0],
                        &f.modelLoops[1], &f.rigLoops[0], &f.rigLoops[1], &f.fx[0], &f.fx[1]) == 19 &&
            playing == 1)
            frames.push_back(f);
    }
    return frames;
}
// Player 1's body's local rotation as each seek finds it, once the level's
// actor has turned it and before the seek places the players.
struct SeekTurn
{
    double level = 0, q[4] = {0, 0, 0, 0};
};
std::vector<SeekTurn> SeekTurnsOf(const std::string& log)
{
    std::vector<SeekTurn> seeks;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kDemoLevelLogPrefix))
    {
        SeekTurn s;
        if (std::sscanf(line.c_str(), "partners seek frame %*d level=%lf body1=%lf,%lf,%lf,%lf", &s.level, &s.q[0], &s.q[1], &s.q[2], &s.q[3]) == 5)
            seeks.push_back(s);
    }
    return seeks;
}
// The frames of the run's last start of the level: those after the last
// time the level time went back (the failed run's restart).
template <typename Frame>
std::vector<Frame> LastRunOf(const std::vector<Frame>& frames)
{
    size_t from = 0;
    for (size_t i = 1; i < frames.size(); ++i)
        if (frames[i].level < frames[i - 1].level - 0.5)
            from = i;
    return std::vector<Frame>(frames.begin() + static_cast<long>(from), frames.end());
}

// The partner sequence in one start of the level (`frames`, from `start`
// s of level time to past its end): the rider's and player 3's model loops
// at full volume to frame 250, falling along a line to none at frame 290
// and silent after (a start after 291 finds them silent already), player
// 3's body at rest until frame 1440 (24 s) and from then following the
// rider's steer: at the rider's left edge by 25 s, which the rider keeps
// to 26.3 s, then taken over to its right once the second stretch begins
// (26.67 s), moving sideways (its body's x); and the level's cue 200
// (26 s) raising the rider's body 0.5 (its y) along the rise curve's two
// straight halves over 2 s and back down.
void ExpectTheSequence(const std::vector<PartnerFrame>& frames, double start)
{
    ASSERT_FALSE(frames.empty());
    EXPECT_NEAR(frames.front().level, start, 0.05);
    ASSERT_GT(frames.back().level, 30.0) << "the level's frames to its end";
    int fading = 0, followed = 0, crossed = 0, rising = 0;
    for (const PartnerFrame& f : frames)
    {
        const double frame = f.level * 60.0;
        double loops = 0.0;
        if (frame < 249.5)
            loops = 1.0;
        else if (frame <= 290.5)
            loops = 1.0 - (frame - 250.0) / 40.0, ++fading;
        for (double v : f.modelLoops)
        {
            EXPECT_NEAR(v, loops, 1.0 / 40.0 + 1e-4) << "at " << f.level;
        }
        // Sideways only: player 3 neither sinks nor floats.
        EXPECT_EQ(f.body3[1], 0.0) << f.level;
        EXPECT_EQ(f.body3[2], 0.0) << f.level;
        if (f.level < 24.0 - 0.02)
        {
            EXPECT_EQ(f.body3[0], 0.0) << "player 3 at rest at " << f.level;
        }
        else if (f.level > 25.0 && f.level < 26.3)
        {
            EXPECT_LT(f.lateral, -2.0) << f.level;
            EXPECT_NEAR(f.body3[0], f.lateral, 0.05) << "player 3 beside the rider's steer at " << f.level;
            ++followed;
        }
        else if (f.level > 27.6 && f.level < 29.5)
        {
            EXPECT_GT(f.lateral, 2.0) << f.level;
            EXPECT_GT(f.body3[0], 1.5) << "player 3 taken over to the right at " << f.level;
            ++crossed;
        }
        const double risen = f.level - 26.0;
        if (risen < -0.02)
        {
            EXPECT_EQ(f.body0[1], 0.0) << f.level;
        }
        else if (risen > 0.03 && risen < 1.97)
        {
            EXPECT_NEAR(f.body0[1], 0.5 * (1.0 - std::fabs(risen - 1.0)), 0.01) << "the rise at " << f.level;
            ++rising;
        }
        else if (risen > 2.05)
        {
            EXPECT_LT(f.body0[1], 0.01) << f.level;
        }
        // Raised straight up: never forward or sideways.
        EXPECT_EQ(f.body0[0], 0.0) << f.level;
        EXPECT_EQ(f.body0[2], 0.0) << f.level;
    }
    EXPECT_GT(fading, start < 4.0 ? 35 : -1);
    EXPECT_GT(followed, 60);
    EXPECT_GT(crossed, 100);
    EXPECT_GT(rising, 100);
}
}  // namespace

// The twelfth song from the title through page 12 to its result: launched
// from its page, its presses meet its required action (opened once, never
// failed), its score saved as song 12's best with the eleven before kept,
// its sound unclipped with its song's clicks to its end.
TEST(SongSetPartnersPlayer, TheTwelfthPagePlaysItsPartnersLevelToASavedResult)
{
    const zeruz_test::SharedRun& run = PartnersRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    ExpectPartnersResult(run);
    const zeruz_test::LevelRuns runs = zeruz_test::ReadLevelRuns(run.log);
    EXPECT_EQ(runs.requiredFrames.size(), 1u) << run.log;
    EXPECT_TRUE(runs.failFrames.empty()) << run.log;
    ExpectUnclipped(run);
    // The song's clicks from 15.2 s to 23.2 s, past the 20 s of the level
    // it stretches and before the stick's turns: 210 a minute, the page's
    // tempo.
    const double started = zeruz_test::LevelStartedAt(run.log);
    ASSERT_GT(started, 0.0) << run.log;
    zeruz_test::TempDir dir;
    zeruz_test::ExpectSecondSongClicks(zeruz_test::WavLeftChannel(run.File("out.wav"), dir.File("left.dat")), started + 15.2, 60.0 / 210.0);
}

// The twelfth song failed at its required action and played again: left
// unpressed, the action fails the run, the flow restarts it at its 5 s
// checkpoint and it plays out to a saved result, its sound unclipped.
TEST(SongSetPartnersPlayer, TheTwelfthPageFailsAtItsRequiredActionAndRestartsToASavedResult)
{
    const zeruz_test::SharedRun& run = zeruz_test::SongSetFailRun(kPage);
    ASSERT_TRUE(run.Succeeded()) << run.log;
    zeruz_test::ExpectFailedAtTheRequiredActionAndRestartedAtFive(zeruz_test::ReadLevelRuns(run.log), run.log);
    ExpectPartnersResult(run);
    ExpectUnclipped(run);
}

// The reversed partner, the level's main actor: each start and restart of
// the level finds player 1's body turned half round about its up axis
// (from the none its re-initialisation gave it) when the seek begins;
// once, from the level's start, in the played run, and again at the
// failed run's restart at 5 s.  The seek's placement and every pose step
// keep the turn: on every played frame player 1 rides facing back along
// the track (its body's forward, within its lean and turn of at most 40
// degrees, pointing backwards).
TEST(SongSetPartnersPlayer, TheTwelfthSongsMainActorTurnsPlayerOneAroundAtEachStart)
{
    for (const zeruz_test::SharedRun* run : {&PartnersRun(), &zeruz_test::SongSetFailRun(kPage)})
    {
        ASSERT_TRUE(run->Succeeded()) << run->log;
        const std::vector<SeekTurn> seeks = SeekTurnsOf(run->log);
        const bool failed = run == &zeruz_test::SongSetFailRun(kPage);
        ASSERT_EQ(seeks.size(), failed ? 2u : 1u) << run->log;
        for (size_t i = 0; i < seeks.size(); ++i)
        {
            const SeekTurn& s = seeks[i];
            EXPECT_NEAR(s.level, i == 0 ? 0.0 : 5.0, 0.02);
            EXPECT_NEAR(s.q[0], 0.0, 1e-5);
            EXPECT_NEAR(std::fabs(s.q[1]), 1.0, 1e-5) << "half round about the up axis";
            EXPECT_NEAR(s.q[2], 0.0, 1e-5);
            EXPECT_NEAR(s.q[3], 0.0, 1e-5);
        }
        const std::vector<PartnerFrame> frames = PartnersOf(run->log);
        ASSERT_GT(frames.size(), 30u * 60u) << run->log;
        for (const PartnerFrame& f : frames)
        {
            const double x = f.body1[0], y = f.body1[1];
            EXPECT_LT(1.0 - 2.0 * (x * x + y * y), -std::cos(40.0 * M_PI / 180.0)) << "player 1 facing back at " << f.level;
        }
    }
}

// The partner sequence in the played run from the level's start, and in
// the failed run from its restart at 5 s, where the loops the first start
// faded stay silent.
TEST(SongSetPartnersPlayer, TheTwelfthSongsPartnerSequenceFadesTheLoopsFollowsTheSteerAndRaisesTheRider)
{
    const std::vector<PartnerFrame> played = PartnersOf(PartnersRun().log);
    ExpectTheSequence(played, 0.0);
    const std::vector<PartnerFrame> failed = PartnersOf(zeruz_test::SongSetFailRun(kPage).log);
    const std::vector<PartnerFrame> restarted = LastRunOf(failed);
    ASSERT_LT(restarted.size(), failed.size()) << "the restart sets the level time back";
    ExpectTheSequence(restarted, 5.0);
}

// The effect cue: from each start of the level the rider's rig loops play
// at full volume and player 1's are silent (the rig loops' volume is
// otherwise whole); its effect start at frame 1220 finds the rider's bike
// effect already on, as each start leaves it, so it stays on.
TEST(SongSetPartnersPlayer, TheTwelfthSongsEffectCueSilencesPlayerOnesRigLoopsFromEachStart)
{
    for (const zeruz_test::SharedRun* run : {&PartnersRun(), &zeruz_test::SongSetFailRun(kPage)})
    {
        const std::vector<PartnerFrame> frames = PartnersOf(run->log);
        ASSERT_GT(frames.size(), 30u * 60u) << run->log;
        for (const PartnerFrame& f : frames)
        {
            EXPECT_EQ(f.rigLoops[0], 1.0) << f.level;
            EXPECT_EQ(f.rigLoops[1], 0.0) << f.level;
            EXPECT_EQ(f.fx[0], 1) << f.level;
            EXPECT_EQ(f.fx[1], 1) << f.level;
        }
    }
}

// The level's picture 12 s in (the played run's level.png): its curves are
// the first song level's stretched from 20 s to 30 s over the same track,
// so its camera is that level's at two thirds of the level time
// (levelview::CameraAt), over the rider steered to its left edge (the
// lateral its logger logs), the lateral follow at 12/30.  The track's grey
// under the white sun and the title's ambient (0.212, 0.227, 0.259), as
// the song levels show it, under the game view's overlay, two units behind
// the rider where no rider or trail is: the centre line between the two
// partners (1.25 either side, their trails 0.45 either side of them) and
// inside the right edge past player 1's; and the backdrop past its left
// edge.
// (Looked at: three riders, the rider at the left edge, the partners
// either side of the centre line, their trails behind them, player 1 on
// the right facing the camera.)
TEST(SongSetPartnersPlayer, TheTwelfthSongsLevelShowsItsTrackAndBackdropWhereItsStretchedCameraPutsThem)
{
    using namespace levelview;
    const zeruz_test::SharedRun& run = PartnersRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const zeruz_test::Png png = zeruz_test::ReadPng(run.File("level.png"));
    ASSERT_TRUE(png.read) << run.log;
    const double level = zeruz_test::RoadLevelAtTick(run.log, kPictureShot);
    ASSERT_NEAR(level, 12.0, 0.3) << run.log;
    double lateral = 0.0;
    for (const PartnerFrame& f : PartnersOf(run.log))
        if (f.level <= level + 1e-3)
            lateral = f.lateral;
    ASSERT_LT(lateral, -2.3) << "the rider at the left edge";
    const double stretched = level * 20.0 / 30.0;
    const Camera camera = CameraAt(stretched, lateral);
    const double s = 20.0 * SlotDistance(stretched) - 0.4;
    constexpr double kAmbient[3] = {0.212, 0.227, 0.259};
    int probed = 0;
    for (const double across : {0.0, 2.4, 2.75})
    {
        double x = 0, y = 0;
        ASSERT_TRUE(Project(camera, TrackCentre(s) + TrackRight(TrackForward(s)) * across, png.width, png.height, &x, &y)) << across;
        const int px = int(std::lround(x)), py = int(std::lround(y));
        ASSERT_TRUE(px >= 0 && px < png.width && py >= 0 && py < png.height) << across << ": " << px << "," << py;
        const double keeps = OverlayKeeps(px, py, png.width, png.height);
        for (int c = 0; c < 3; ++c)
        {
            const double grey = 255.0 * (c == 2 ? 0.6 : 0.55) * (kAmbient[c] + std::cos(M_PI / 6.0));
            EXPECT_NEAR(png.At(px, py)[c], grey * keeps, 2.0) << "the track " << across << " across at " << px << "," << py << " channel " << c;
        }
        ++probed;
    }
    EXPECT_EQ(probed, 3);
    // The camera follows the rider left: past the right edge the view's
    // black border begins, so the backdrop is probed past the left one.
    for (const double across : {-3.8, -4.6})
    {
        double x = 0, y = 0;
        ASSERT_TRUE(Project(camera, TrackCentre(s) + TrackRight(TrackForward(s)) * across, png.width, png.height, &x, &y));
        const int px = int(std::lround(x)), py = int(std::lround(y));
        ASSERT_TRUE(px >= 0 && px < png.width && py >= 0 && py < png.height) << across;
        const double keeps = OverlayKeeps(px, py, png.width, png.height);
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(png.At(px, py)[c], keeps * Backdrop(c, px, png.width), 2.5) << "the backdrop " << across << " across at " << px << "," << py;
        }
    }
}

namespace
{
// The picture show as the level's logger logs it each frame of the level's
// play: the shown picture and the one a switch goes to, the switch's time,
// each picture's shown flag and overlay, whether its view is on and the
// size of the texture its camera draws into.
struct PictureFrame
{
    double level = 0, elapsed = 0;
    int current = -1, target = -1, switching = 0, shown[2] = {0, 0}, view = 0, texture[2] = {0, 0};
    double tint[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
};
std::vector<PictureFrame> PicturesOf(const std::string& log)
{
    std::vector<PictureFrame> frames;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kDemoLevelLogPrefix))
    {
        PictureFrame f;
        int playing = 0;
        if (std::sscanf(line.c_str(),
                        "pictures frame %*d playing=%d level=%lf current=%d target=%d switching=%d elapsed=%lf shown=%d,%d "
                        "tint0=%lf,%lf,%lf,%lf tint1=%lf,%lf,%lf,%lf view=%d texture=%dx%d",
                        &playing, &f.level, &f.current, &f.target, &f.switching, &f.elapsed, &f.shown[0], &f.shown[1], &f.tint[0][0],
                        &f.tint[0][1], &f.tint[0][2], &f.tint[0][3], &f.tint[1][0], &f.tint[1][1], &f.tint[1][2], &f.tint[1][3], &f.view,
                        &f.texture[0], &f.texture[1]) == 19 &&
            playing == 1)
            frames.push_back(f);
    }
    return frames;
}
void ExpectOverlay(const PictureFrame& f, int picture, double alpha)
{
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(f.tint[picture][c], 0.0) << "black at " << f.level;
    }
    EXPECT_NEAR(f.tint[picture][3], alpha, 1e-5) << "picture " << picture << " at " << f.level;
}
// One start of the level (from `start` s): the red picture shown at once
// with a clear overlay, its camera drawing into the view's texture; at
// frame 720 (12 s) the switch: a second's fade, half a second to black on
// the red picture, the blue one shown in its place and faded back to clear
// over the next half; the blue picture shown clear to the level's end.
void ExpectTheShow(const std::vector<PictureFrame>& frames, double start)
{
    ASSERT_FALSE(frames.empty());
    EXPECT_NEAR(frames.front().level, start, 0.05);
    ASSERT_GT(frames.back().level, 30.0) << "the level's frames to its end";
    double began = -1.0;
    int fadingOut = 0, fadingIn = 0, after = 0;
    for (const PictureFrame& f : frames)
    {
        EXPECT_EQ(f.view, 1) << f.level;
        EXPECT_GE(f.texture[0], 64) << "the camera draws into the view's texture at " << f.level;
        EXPECT_GE(f.texture[1], 64) << f.level;
        if (f.switching == 1 && began < 0.0)
            began = f.level;
        if (began < 0.0)
        {
            EXPECT_EQ(f.current, 0) << f.level;
            EXPECT_EQ(f.shown[0], 1) << f.level;
            EXPECT_EQ(f.shown[1], 0) << f.level;
            ExpectOverlay(f, 0, 0.0);
            continue;
        }
        if (f.switching == 1)
        {
            EXPECT_EQ(f.target, 1) << f.level;
            EXPECT_NEAR(f.elapsed, f.level - began, 1e-3) << "the switch's time runs with the level's";
            const bool second = f.elapsed >= 0.5;
            EXPECT_EQ(f.current, second ? 1 : 0) << f.level;
            EXPECT_EQ(f.shown[0], second ? 0 : 1) << f.level;
            EXPECT_EQ(f.shown[1], second ? 1 : 0) << f.level;
            ExpectOverlay(f, second ? 1 : 0, second ? 1.0 - (f.elapsed - 0.5) / 0.5 : f.elapsed / 0.5);
            ++(second ? fadingIn : fadingOut);
            continue;
        }
        if (after == 0)
        {
            EXPECT_GT(f.level - began, 1.0) << "the switch lasts its second";
            EXPECT_LT(f.level - began, 1.0 + 1.5 / 60.0) << f.level;
        }
        EXPECT_EQ(f.current, 1) << f.level;
        EXPECT_EQ(f.shown[0], 0) << f.level;
        EXPECT_EQ(f.shown[1], 1) << f.level;
        ExpectOverlay(f, 1, 0.0);
        ++after;
    }
    EXPECT_NEAR(began, 12.0, 1.0 / 60.0) << "the switch starts at frame 720";
    EXPECT_GT(fadingOut, 25);
    EXPECT_GT(fadingIn, 25);
    EXPECT_GT(after, 60 * 17);
}
}  // namespace

// The picture show: in the played run from the level's start, and in the
// failed run at both starts: the first, failed 5.5 s in, shows the red
// picture throughout, and the restart at 5 s shows it again at once and
// switches to the blue one at 12 s.
TEST(SongSetPartnersPlayer, TheTwelfthSongsPictureShowSwitchesFromItsRedPictureToItsBlueOneAtTwelveSeconds)
{
    const zeruz_test::SharedRun& played = PartnersRun();
    ASSERT_TRUE(played.Succeeded()) << played.log;
    ExpectTheShow(PicturesOf(played.log), 0.0);
    const zeruz_test::SharedRun& failedRun = zeruz_test::SongSetFailRun(kPage);
    ASSERT_TRUE(failedRun.Succeeded()) << failedRun.log;
    const std::vector<PictureFrame> failed = PicturesOf(failedRun.log);
    const std::vector<PictureFrame> restarted = LastRunOf(failed);
    const size_t from = failed.size() - restarted.size();
    ASSERT_GT(from, 60u) << "the restart sets the level time back";
    for (size_t i = 0; i < from; ++i)
    {
        EXPECT_EQ(failed[i].current, 0) << failed[i].level;
        EXPECT_EQ(failed[i].shown[0], 1) << failed[i].level;
        EXPECT_EQ(failed[i].switching, 0) << failed[i].level;
    }
    ExpectTheShow(restarted, 5.0);
}

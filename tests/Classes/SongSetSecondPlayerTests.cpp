// The game's second song's set pieces (descriptions/song-set-second-cues.txt)
// acting in its level under the flow, as their probe logs them in the
// second page's two shared runs: the play-through and the failed run the
// flow restarts at the level's 5 s checkpoint.
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/LevelRunsLog.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SecondSongRuns.h"
#include "tests/Classes/SharedPlayerRun.h"

#include "game/demo/DemoSetPieceProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
// One logged change: the engine frame, the level time and the value.
struct Change
{
    int frame = 0;
    double level = 0.0, value = 0.0;
};

// What the probe logged of a run.
// One frame of the ridden model's motion effects.
struct MotionFrame
{
    int frame = 0;
    double level = 0, throttle = 0, forward = 0, side = 0, turn = 0, rate = 0, life = 0, spray = 0;
    int particles = 0, sprayed = 0, hidden = 0;
    double light = 0, r = 0, g = 0, b = 0, bar = 0, white = 0, glow = 0, tracked = 0;
};

// The model's state as its driver left it when the level stopped (reset)
// and when a run started (seek).
struct MotionState
{
    std::string when;
    int frame = 0, hidden = 0, shown = 0, particles = 0;
};

struct SetPieceLog
{
    std::vector<MotionFrame> motion;
    std::vector<MotionState> motionStates;
    std::string camera;
    int clearBuffers = -1;
    std::map<int, std::vector<Change>> cues, bodies, weights, weightsB, loops;
    std::vector<Change> fx, seeks;
};

SetPieceLog ReadSetPieceLog(const std::string& log)
{
    SetPieceLog read;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kDemoSetPieceLogPrefix))
    {
        char name[64] = {};
        MotionFrame m;
        MotionState state;
        if (std::sscanf(line.c_str(),
                        "motion frame %d level=%lf throttle=%lf forward=%lf side=%lf turn=%lf rate=%lf life=%lf particles=%d spray=%lf sprayed=%d "
                        "light=%lf colour=%lf,%lf,%lf bar=%lf white=%lf glow=%lf tracked=%lf hidden=%d",
                        &m.frame, &m.level, &m.throttle, &m.forward, &m.side, &m.turn, &m.rate, &m.life, &m.particles, &m.spray, &m.sprayed, &m.light,
                        &m.r, &m.g, &m.b, &m.bar, &m.white, &m.glow, &m.tracked, &m.hidden) == 20)
        {
            read.motion.push_back(m);
            continue;
        }
        if (std::sscanf(line.c_str(), "motion %63s frame %d hidden=%d shown=%d particles=%d", name, &state.frame, &state.hidden, &state.shown,
                        &state.particles) == 5)
        {
            state.when = name;
            read.motionStates.push_back(state);
            continue;
        }
        int id = 0, count = 0, active = 0, frame = 0, present = 0, target = 0;
        double level = 0, a = 0, b = 0, c = 0;
        if (std::sscanf(line.c_str(), "camera %63s buffers after everything=%d", name, &count) == 2)
            read.camera = name, read.clearBuffers = count;
        else if (std::sscanf(line.c_str(), "cue %d count %d active=%d frame %d level=%lf", &id, &count, &active, &frame, &level) == 5)
            read.cues[id].push_back({frame, level, double(count)});
        else if (std::sscanf(line.c_str(), "body %d frame %d level=%lf z=%lf", &id, &frame, &level, &a) == 4)
            read.bodies[id].push_back({frame, level, a});
        else if (std::sscanf(line.c_str(), "player %d frame %d level=%lf present=%d weight=%lf weightB=%lf loop=%lf", &id, &frame, &level, &present, &a, &b,
                             &c) == 7 &&
                 present == 1)
        {
            read.weights[id].push_back({frame, level, a});
            read.weightsB[id].push_back({frame, level, b});
            read.loops[id].push_back({frame, level, c});
        }
        else if (std::sscanf(line.c_str(), "rig fx frame %d level=%lf target=%d", &frame, &level, &target) == 3)
            read.fx.push_back({frame, level, double(target)});
        else if (std::sscanf(line.c_str(), "seek frame %d level=%lf", &frame, &level) == 2)
            read.seeks.push_back({frame, level, 0.0});
    }
    return read;
}

const zeruz_test::SharedRun& GameRoad()
{
    static const zeruz_test::SharedRun run = zeruz_test::SharedRoadRun(zeruz_test::GameRoadMaking());
    return run;
}
}  // namespace

namespace
{
constexpr double kFrame = 1.0 / 60.0;

// The page's play-through and its failed and restarted run, each made
// from the game road's save.
void PageTwoRuns(zeruz_test::SharedRun* played, zeruz_test::SharedRun* failed)
{
    const zeruz_test::SharedRun& road = GameRoad();
    ASSERT_TRUE(road.Succeeded()) << road.log;
    *played = zeruz_test::SecondSongRun(road);
    *failed = zeruz_test::SecondSongFailRun(road);
    ASSERT_TRUE(played->Succeeded()) << played->log;
    ASSERT_TRUE(failed->Succeeded()) << failed->log;
}

// The count of a cue at `level` in the run that started on engine frame
// `from`: the one the probe logged last by then, before that run too (it
// logs a count only when it changes).
int CountAt(const std::vector<Change>& changes, int from, double level)
{
    int count = -1;
    for (const Change& c : changes)
    {
        if (c.frame >= from && c.level > level + 1e-6)
            break;
        count = int(c.value);
    }
    return count;
}

// What the set pieces do to one run of the level, the one the probe's seek
// `seek` started (at 0 s for a start, 5 s for the restart at its
// checkpoint):
// - the cue sequences fire level event 13 at 2 and 4 s (a run started past
//   4 s skips the first sequence), then at 11 and 13 s; the facing props'
//   actor fires event 20 at 10 s; each counted by the runner's cue and
//   logged on the frame it fires;
// - the timeline's cue of event 200 runs at 12 s, and from it the body
//   offset slides the rider's body along its curve, 3 forward over a second
//   and back over the next: z = 3 u for u = t - 12 up to 1, 3 (2 - u) after;
// - the loop cues mute the rider's rig loop until 7 s, then turn it up;
// - the twin's blend weight ramps 1 - (f - 280) / 40 over level frames 280
//   to 320 of a run that starts before them, and stays 0 after.
void ExpectSetPiecesActed(const SetPieceLog& read, const Change& seek, const std::string& log)
{
    const double from = seek.level;
    SCOPED_TRACE("the run from " + std::to_string(from) + " s");
    struct CueAt
    {
        int id;
        double at;
    };
    std::vector<CueAt> cues = {{13, 11.0}, {13, 13.0}, {20, 10.0}, {200, 12.0}};
    if (from < 2.0)
        cues.insert(cues.begin(), {{13, 2.0}, {13, 4.0}});
    std::map<int, int> seen;
    for (const CueAt& cue : cues)
    {
        const std::vector<Change>& counts = read.cues.at(cue.id);
        const int before = CountAt(counts, seek.frame, cue.at - 1.5 * kFrame), after = CountAt(counts, seek.frame, cue.at + 1.5 * kFrame);
        EXPECT_EQ(after, before + 1) << "event " << cue.id << " at " << cue.at << "\n" << log;
        // The runner's cues count afresh from each start.
        EXPECT_EQ(after, ++seen[cue.id]) << "event " << cue.id << " at " << cue.at;
    }
    // The slide.
    double latched = -1.0, peak = 0.0;
    for (const Change& c : read.cues.at(200))
        if (c.frame >= seek.frame && c.value == 1.0 && latched < 0.0)
            latched = c.level;
    ASSERT_GT(latched, 0.0) << log;
    int sliding = 0;
    for (const Change& c : read.bodies.at(0))
    {
        if (c.frame < seek.frame || c.level < latched - 0.5)
            continue;
        const double u = c.level - latched, want = u <= 0.0 ? 0.0 : (u <= 1.0 ? 3.0 * u : std::max(0.0, 3.0 * (2.0 - u)));
        EXPECT_NEAR(c.value, want, 1e-3) << "the body at " << c.level;
        peak = std::max(peak, c.value);
        sliding += c.value > 0.0;
    }
    EXPECT_NEAR(peak, 3.0, 0.01) << "its slide's peak";
    EXPECT_GT(sliding, 100) << "a line a frame of its two seconds";
    // The loop: turned up at 7 s in this run, muted until then.
    const std::vector<Change>& loop = read.loops.at(0);
    size_t up = 0;
    while (up < loop.size() && (loop[up].frame < seek.frame || loop[up].value != 1.0))
        ++up;
    ASSERT_LT(up, loop.size()) << "the loop turned up\n" << log;
    EXPECT_NEAR(loop[up].level, 7.0, 1.5 * kFrame) << "the loop turned up";
    ASSERT_GT(up, 0u) << log;
    EXPECT_EQ(loop[up - 1].value, 0.0) << "muted before, from " << loop[up - 1].level;
    if (from < 280.0 * kFrame)
    {
        int ramped = 0;
        for (const Change& c : read.weights.at(0))
        {
            if (c.frame < seek.frame)
                continue;
            const double f = std::round(c.level * 60.0);
            if (f < 280.0 || f > 400.0)
                continue;
            EXPECT_NEAR(c.value, std::max(0.0, 1.0 - (f - 280.0) / 40.0), 1e-4) << "the weight at frame " << f;
            ramped += c.value > 0.0 && c.value < 1.0;
        }
        EXPECT_GE(ramped, 38) << "a line a frame of its ramp";
    }
}
}  // namespace

// The play-through (data/events/game-second-song.events) and the run that
// fails at the required action and restarts at 5 s
// (game-second-song-fail.events): in each, the level's camera runs the
// depth clear after everything it draws (one buffer there, none without
// it), and its set pieces act on the level's frames and cues as above, in
// the failed run again after the restart, where the runner's cues start
// counting afresh.
TEST(SongSetSecondPlayer, TheSecondSongsSetPiecesActUnderTheFlowAndAgainAfterItsRestart)
{
    zeruz_test::SharedRun played, failed;
    ASSERT_NO_FATAL_FAILURE(PageTwoRuns(&played, &failed));
    for (const zeruz_test::SharedRun* run : {&played, &failed})
    {
        const SetPieceLog read = ReadSetPieceLog(run->log);
        EXPECT_EQ(read.camera, "GameCamera") << run->log;
        EXPECT_EQ(read.clearBuffers, 1) << "the depth clear after everything";
        for (int id : {13, 20, 21, 200})
            ASSERT_EQ(read.cues.count(id), 1u) << id << "\n" << run->log;
        ASSERT_EQ(read.bodies.count(0), 1u) << run->log;
        ASSERT_EQ(read.loops.count(0), 1u) << run->log;
    }
    const SetPieceLog first = ReadSetPieceLog(played.log);
    ASSERT_EQ(first.seeks.size(), 1u) << played.log;
    EXPECT_NEAR(first.seeks[0].level, 0.0, 1e-6);
    ExpectSetPiecesActed(first, first.seeks[0], played.log);

    const SetPieceLog again = ReadSetPieceLog(failed.log);
    const zeruz_test::LevelRuns runs = zeruz_test::ReadLevelRuns(failed.log);
    ASSERT_EQ(runs.restartTimes.size(), 1u) << failed.log;
    ASSERT_EQ(again.seeks.size(), 2u) << "the start and the restart\n" << failed.log;
    EXPECT_NEAR(again.seeks[1].level, 5.0, 1e-4);
    EXPECT_GT(again.seeks[1].frame, runs.failFrames.empty() ? 0 : runs.failFrames[0]);
    ExpectSetPiecesActed(again, again.seeks[1], failed.log);
}

// The body offset's slide as the level's camera shows it, at its peak (the
// play-through's slide.png, 13 s in, a second after the cue): the camera
// follows the rider's track place, and the body stands 3 further along the
// track, so the rider shows farther off, smaller and nearer the horizon:
// its rows are those of a rider 3 ahead of its track place (within a tenth
// of its height, as where the camera puts the first song's rider), which
// lie more than that above the rows of one at its place.
TEST(SongSetSecondPlayer, TheBodyOffsetSlidesTheRidersBodyForwardOnceLevelEvent200Runs)
{
    const zeruz_test::SharedRun& road = GameRoad();
    ASSERT_TRUE(road.Succeeded()) << road.log;
    const zeruz_test::SharedRun run = zeruz_test::SecondSongRun(road);
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const SetPieceLog read = ReadSetPieceLog(run.log);
    ASSERT_EQ(read.cues.count(200), 1u) << run.log;
    double latched = -1.0;
    for (const Change& c : read.cues.at(200))
        if (c.value == 1.0 && latched < 0.0)
            latched = c.level;
    const double level = zeruz_test::RoadLevelAtTick(run.log, zeruz_test::kSecondSongSlideShot);
    ASSERT_NEAR(level, latched + 1.0, 1.5 * kFrame) << "the slide's peak\n" << run.log;
    const zeruz_test::Png png = zeruz_test::ReadPng(run.File("slide.png"));
    ASSERT_TRUE(png.read);

    using namespace levelview;
    const Camera camera = CameraAt(level, 0.0);
    const double s = 20.0 * SlotDistance(level);
    const V3 f = TrackForward(s);
    const auto rows = [&](double ahead) {
        const V3 ground = TrackCentre(s) + f * ahead;
        double x = 0, top = 0, bottom = 0;
        EXPECT_TRUE(Project(camera, ground + kUp * 2.6 - f * 0.25, png.width, png.height, &x, &top));
        EXPECT_TRUE(Project(camera, ground - f * 1.5, png.width, png.height, &x, &bottom));
        return std::make_pair(top, bottom);
    };
    const auto [slidTop, slidBottom] = rows(3.0);
    const auto [homeTop, homeBottom] = rows(0.0);
    const double height = slidBottom - slidTop;
    ASSERT_GT(homeBottom - slidBottom, 0.1 * height) << "the slid rider's rows stand apart from the unslid one's";
    const RiderBox rider = FindRider(png, 9);
    ASSERT_GT(rider.count, 40) << "the rider";
    EXPECT_NEAR(rider.top, slidTop, 0.1 * height) << "unslid: " << homeTop;
    EXPECT_NEAR(rider.bottom, slidBottom, 0.1 * height) << "unslid: " << homeBottom;
}

// The ridden model beside the rider (descriptions/song-set-second-motion.txt)
// in both of page 2's runs, as the probe logs its motion effects each frame
// after their driver fed them:
// - the level's light is its first slot's, 1 and white (the level leaves
//   them), so its light shines 1 in white and its bars tilt back by 35
//   degrees (-35 x Clamp01(2)); the level gives the model's light groups
//   0.6 and a quarter's shade: white 1 x 0.75, glow 0.75 x 0.5, and the
//   second group tracks the model's sound's volume, 0.7;
// - the exhaust follows the rider's speeds: its rate is its factor 40 x the
//   throttle x 60 x the speed along the track x (1 - |sideways x 0.75|),
//   its particles live 0.25 s (no animator drive), and it leaves particles
//   while the rider rides;
// - the sprays follow its turn: 500 x Clamp01((|turn| - 0.2) / 0.8);
// - the ride never sets the throttle's falling flag, so the throttle stays
//   full;
// - each stop (the failure, the level's end) hides the model (its
//   renderers off) and each start or restart shows it again in its idle
//   pose with its exhaust emptied.
TEST(SongSetSecondPlayer, TheRiddenModelsEffectsFollowTheRidersMotionAndTheLevelsLight)
{
    zeruz_test::SharedRun played, failed;
    ASSERT_NO_FATAL_FAILURE(PageTwoRuns(&played, &failed));
    for (const zeruz_test::SharedRun* run : {&played, &failed})
    {
        const SetPieceLog read = ReadSetPieceLog(run->log);
        ASSERT_GT(read.motion.size(), 600u) << "a line a frame of the level\n" << run->log;
        int riding = 0, emitting = 0, varied = 0;
        double lastRate = -1.0;
        int lastTurned = -1000;
        for (const MotionFrame& m : read.motion)
        {
            SCOPED_TRACE("frame " + std::to_string(m.frame) + " level " + std::to_string(m.level));
            EXPECT_EQ(m.hidden, 0);
            EXPECT_NEAR(m.light, 1.0, 1e-6);
            EXPECT_NEAR(m.r, 1.0, 1e-6);
            EXPECT_NEAR(m.g, 1.0, 1e-6);
            EXPECT_NEAR(m.b, 1.0, 1e-6);
            EXPECT_NEAR(std::fmod(m.bar + 360.0, 360.0), 325.0, 1e-3) << m.bar;
            EXPECT_NEAR(m.white, 0.75, 1e-6);
            EXPECT_NEAR(m.glow, 0.375, 1e-6);
            EXPECT_NEAR(m.tracked, 0.7, 1e-6);
            EXPECT_EQ(m.throttle, 1.0);
            const double rate = 40.0 * m.throttle * 60.0 * m.forward * (1.0 - std::fabs(m.side * 0.75));
            EXPECT_NEAR(m.rate, rate, 1e-4 * std::max(1.0, rate));
            EXPECT_NEAR(m.life, 0.25, 1e-6);
            const double k = std::min(std::max((std::fabs(m.turn) - 0.2) / 0.8, 0.0), 1.0);
            EXPECT_NEAR(m.spray, 500.0 * k, 1e-3);
            // Its particles live a second: none a second after the last
            // turn past a fifth.
            lastTurned = k > 0.0 ? m.frame : lastTurned;
            if (m.frame - lastTurned > 62)
                EXPECT_EQ(m.sprayed, 0) << "no spray without a turn";
            riding += m.forward > 0.0;
            emitting += m.particles > 0;
            varied += lastRate >= 0.0 && std::fabs(m.rate - lastRate) > 1e-3;
            lastRate = m.rate;
        }
        // The level's end stops it: the model hides.
        ASSERT_FALSE(read.motionStates.empty()) << run->log;
        EXPECT_EQ(read.motionStates.back().when, "reset");
        EXPECT_EQ(read.motionStates.back().hidden, 1);
        EXPECT_EQ(read.motionStates.back().shown, 0);
        EXPECT_GE(read.motionStates.back().frame, read.motion.back().frame) << "after its last frame";
        EXPECT_GT(riding, 500) << "the rider moves along the track";
        EXPECT_GT(emitting, 500) << "the exhaust holds particles while it rides";
        EXPECT_GT(varied, 0) << "its rate follows the rider's speed";
    }
    // The restart: the failed run stops (the model hides), and its restart
    // at 5 s shows it again with its exhaust emptied.
    const SetPieceLog again = ReadSetPieceLog(failed.log);
    std::vector<MotionState> seeks, resets;
    for (const MotionState& s : again.motionStates)
        (s.when == "seek" ? seeks : resets).push_back(s);
    ASSERT_EQ(seeks.size(), 2u) << failed.log;
    ASSERT_GE(resets.size(), 1u) << failed.log;
    EXPECT_GT(resets[0].frame, seeks[0].frame);
    EXPECT_LE(resets[0].frame, seeks[1].frame);
    EXPECT_EQ(resets[0].hidden, 1);
    EXPECT_EQ(resets[0].shown, 0);
    for (const MotionState& s : seeks)
    {
        EXPECT_EQ(s.hidden, 0) << s.frame;
        EXPECT_EQ(s.shown, 1) << s.frame;
        EXPECT_EQ(s.particles, 0) << s.frame;
    }
    // Frames of the run before the stop carried particles.
    int before = 0;
    for (const MotionFrame& m : again.motion)
        before = m.frame < resets[0].frame ? std::max(before, m.particles) : before;
    EXPECT_GT(before, 0);
}

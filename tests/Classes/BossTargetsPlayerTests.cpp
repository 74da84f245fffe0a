// The boss encounter's targets in the real player, on bin/DemoBossTargets.
#include "game/actors/DemoBossTargets.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace
{
// Orthographic, 100 pixels to the unit on the default 1334 x 750 screen,
// centred on the origin: on the smallest screen (320 x 180), which every
// run of the targets' scene takes, 24 to the unit around (160, 90).
int BossTargetPixelX(float x) { return int(std::floor(160.0f + 24.0f * x)); }
int BossTargetPixelY(float y) { return int(std::floor(90.0f - 24.0f * y)); }
bool BossTargetColourAt(const zeruz_test::Png& png, float x, float y, int r, int g, int b, int tolerance = 40)
{
    const uint8_t* c = png.At(BossTargetPixelX(x), BossTargetPixelY(y));
    return std::abs(c[0] - r) < tolerance && std::abs(c[1] - g) < tolerance && std::abs(c[2] - b) < tolerance;
}
}  // namespace

// The same scene over the game's audio (bin/DemoBossSounds), captured: the
// hit frame's five hits on the red obstacle play its hit sound five times
// together (600 Hz, 5 x 0.05) for its quarter second, heard on the side of
// the screen the obstacle stands on, the left at x = -4.  (The obstacles'
// loops and the wolf's kill and debris sounds are measured on the boss road,
// in the flow's mix.)  The capture starts on one of the first three
// frames, so the hits begin the hit frame's time after it, less at most
// the third frame's time, give or take a mix block.
TEST(PlayerBinary, TheBossObstaclesFiveHitsPlayItsHitSoundTogetherOnItsSideOfTheScreen)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoBossSounds";
    zeruz_test::TempDir dir;
    const std::string wav = dir.File("out.wav"), out = dir.File("out.txt");
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                zeruz_test::SmallDeviceOption(dir) + " --headless --bundle " + zeruz_test::Quote(bundle) +
                                " --frames 40 --trace-time --audio-wav " + zeruz_test::Quote(wav) +
                                " -- -force-gfx-mt >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    const std::string log = zeruz_test::ReadFile(out);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    const std::vector<std::string> lines = zeruz_test::ScriptLines(log, Game::kBossTargetsLogPrefix);
    ASSERT_EQ(lines.size(), 2u) << log;
    EXPECT_NE(lines[0].find("sounds hit=104522 kill=104523 debris=104524"), std::string::npos) << "the sounds found in the table: " << lines[0];
    double hitTime = 0.0;
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "hits at time=%lf", &hitTime), 1) << lines[1];
    std::vector<double> frameTimes;
    for (const std::string& line : zeruz_test::ScriptLines(log, "frame="))
    {
        int frame = 0;
        double time = 0.0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d time=%lf", &frame, &time), 2) << line;
        frameTimes.push_back(time);
    }
    ASSERT_GE(frameTimes.size(), 3u);

    const std::vector<double> left = zeruz_test::WavLeftChannel(wav, dir.File("left.dat"));
    const std::vector<double> right = zeruz_test::WavRightChannel(wav, dir.File("right.dat"));
    ASSERT_EQ(left.size(), right.size());
    // The hit's tone on each side in 10 ms windows, each a whole number of
    // periods of every tone of the scene.
    constexpr size_t kWindow = 480;
    constexpr double kRate = 48000.0;
    struct Levels
    {
        double l, r;
    };
    std::vector<Levels> windows;
    for (size_t first = 0; first + kWindow <= left.size(); first += kWindow)
        windows.push_back({zeruz_test::ToneAmplitude(left, first, kWindow, 600.0, kRate), zeruz_test::ToneAmplitude(right, first, kWindow, 600.0, kRate)});
    ASSERT_GE(windows.size(), 80u) << "the capture holds the hits and after";
    size_t onset = 0;
    while (onset < windows.size() && windows[onset].l < 0.02)
        ++onset;
    ASSERT_LT(onset, windows.size()) << "the obstacle's hit is heard";
    const double block = 1024.0 / kRate, heardAt = double(onset * kWindow) / kRate;
    EXPECT_GE(heardAt + double(kWindow) / kRate, hitTime - frameTimes[2] - block);
    EXPECT_LE(heardAt, hitTime - frameTimes[0] + block);
    size_t end = onset;
    while (end < windows.size() && windows[end].l >= 0.02)
        ++end;
    // A quarter second: 25 windows, one more when it starts inside one.
    EXPECT_GE(end - onset, 25u);
    EXPECT_LE(end - onset, 26u);
    for (size_t i = 0; i < windows.size(); ++i)
    {
        const Levels& w = windows[i];
        SCOPED_TRACE("window at " + std::to_string(double(i * kWindow) / kRate) + " s");
        const bool hits = i > onset && i + 1 < end;
        const bool edge = i == onset || i + 1 == end || i == end;
        if (!edge)
        {
            EXPECT_NEAR(w.l, hits ? 0.25 : 0.0, 0.005) << "five hit sounds at once";
            EXPECT_LT(w.r, 0.005) << "nothing of the obstacle's hits on the right";
        }
    }
}

namespace
{
// Runs the player on the bundle beside it (the default graphics) up to the
// last tick and reads the shots taken at the ticks; false when it failed,
// its output in *log either way.  `small` runs it on the smallest screen.
bool RunBossShots(const char* bundleName, const std::vector<int>& ticks, std::vector<zeruz_test::Png>* shots, std::string* log,
                  const std::string& events = "", bool small = false)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + bundleName;
    zeruz_test::TempDir dir;
    const std::string out = dir.File("out.txt");
    std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                          (small ? zeruz_test::SmallDeviceOption(dir) : "") + " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames " +
                          std::to_string(ticks.back() + 1);
    if (!events.empty())
    {
        std::ofstream(dir.File("run.events")) << events;
        command += " --events " + zeruz_test::Quote(dir.File("run.events"));
    }
    for (const int tick : ticks)
        command += " --screenshot-at " + std::to_string(tick) + ":" + zeruz_test::Quote(dir.File(std::to_string(tick) + ".png"));
    const int raw = std::system((command + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null").c_str());
    *log = zeruz_test::ReadFile(out);
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0)
        return false;
    for (const int tick : ticks)
    {
        shots->push_back(zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png")));
        if (!shots->back().read)
            return false;
    }
    return true;
}
}  // namespace

namespace
{
// A boss targets run's log split at its seek: each frame's lines (one a
// target, one for the score), the frames played straight and those played
// again after the seek back to the stored frame.
struct SeekRun
{
    bool ran = false;
    std::string log;
    int stored = -1, sought = -1, soughtFrom = -1;
    std::vector<std::string> hits[2];
    std::map<int, std::vector<std::string>> frames[2];
    std::vector<zeruz_test::Png> shots;
};

SeekRun RunBossSeek(const char* bundle, const std::vector<int>& ticks, const std::string& events)
{
    SeekRun run;
    run.ran = RunBossShots(bundle, ticks, &run.shots, &run.log, events, true);
    int pass = 0;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, Game::kBossTargetsLogPrefix))
    {
        if (std::sscanf(line.c_str(), "stored frame=%d", &run.stored) == 1)
            continue;
        if (std::sscanf(line.c_str(), "sought frame=%d time=%*s from frame=%d", &run.sought, &run.soughtFrom) == 2)
        {
            pass = 1;
            continue;
        }
        int frame = -1;
        if (line.rfind("hits at ", 0) == 0)
            run.hits[pass].push_back(line);
        else if (std::sscanf(line.c_str(), "state frame=%d", &frame) == 1)
            run.frames[pass][frame].push_back(line);
    }
    return run;
}

// A frame's line for the target named (or "score="), empty without one.
std::string SeekLine(const std::vector<std::string>& lines, const std::string& target)
{
    for (const std::string& line : lines)
        if (line.find(" " + target) != std::string::npos)
            return line;
    return "";
}
}  // namespace

// Each boss targets fixture stores its checkpoint at 0.1 s (key c), plays on
// through the hits at its frame 10 (five on the obstacle, the wolf's kill)
// and at 1.5 s (key r) seeks the runner back to the stored time, the actor
// among the runner's actors, then plays the stored frames again at their
// times.  Every frame played again logs what the same frame played straight
// did: each target's hit points, state, timers, push and forward offset,
// its node's place and its debris', and the score counted from the store
// (a fresh default score system each time, so the hits' events add 100
// each and the kill's 20, the first of a laser chain).  On screen (the
// targets' own scene), two ticks past the seek the wolf stands again and
// the red obstacle is back at (-4, -1); at the end both are as the play
// straight left them.  The five fixtures run at most three at a time.
TEST(PlayerBinary, EachBossFixtureSeekedBackToItsStoredTimeReplaysTheTargetsHitsAndScoreOfThePlayStraight)
{
    struct Fixture
    {
        const char* bundle;
        bool obstacles;
        int score;
    };
    const std::vector<Fixture> fixtures = {{"DemoBossTargets", true, 520}, {"DemoBossSounds", true, 520}, {"DemoBossPickups", true, 520},
                                           {"DemoWolfPack", false, 20},   {"DemoPackBananas", false, 20}};
    const std::string events = "0.1 key-down 99\n0.2 key-up 99\n1.5 key-down 114\n1.6 key-up 114\n";
    // About 46 frames to the seek and as many again; the seek's tick is
    // about 45, the hits played again about five ticks on.
    const std::vector<int> ticks = {47, 99};
    std::vector<SeekRun> runs(fixtures.size());
    for (size_t first = 0; first < fixtures.size(); first += 3)
    {
        std::vector<std::future<SeekRun>> batch;
        for (size_t i = first; i < std::min(first + 3, fixtures.size()); ++i)
            batch.push_back(std::async(std::launch::async, [&, i] { return RunBossSeek(fixtures[i].bundle, ticks, events); }));
        for (size_t k = 0; k < batch.size(); ++k)
            runs[first + k] = batch[k].get();
    }
    for (size_t i = 0; i < fixtures.size(); ++i)
    {
        const Fixture& f = fixtures[i];
        const SeekRun& run = runs[i];
        ASSERT_TRUE(run.ran) << f.bundle << "\n" << run.log;
        ASSERT_GE(run.stored, 1) << f.bundle << "\n" << run.log;
        ASSERT_EQ(run.sought, run.stored) << f.bundle << "\n" << run.log;
        // The stored frame lies before the hits, the seek well after them.
        ASSERT_LT(run.stored, 9) << f.bundle;
        ASSERT_GT(run.soughtFrom, 30) << f.bundle;
        ASSERT_EQ(run.hits[0].size(), 1u) << f.bundle << "\n" << run.log;
        ASSERT_EQ(run.hits[1].size(), 1u) << f.bundle << "\n" << run.log;
        // The same time; the pickups a kill threw before the seek stay in the
        // runner's props (a seek drops no props), so their count is left.
        EXPECT_EQ(run.hits[1][0].substr(0, run.hits[1][0].find(" pickups=")), run.hits[0][0].substr(0, run.hits[0][0].find(" pickups=")))
            << f.bundle;

        // The straight play: the stored frame's next untouched, the seek's
        // frame with the obstacle pushed and the wolf killed.
        const std::vector<std::string>& before = run.frames[0].at(run.stored + 1);
        const std::vector<std::string>& after = run.frames[0].at(run.soughtFrom);
        ASSERT_EQ(before.size(), f.obstacles ? 4u : 2u) << f.bundle;
        EXPECT_NE(SeekLine(before, "wolf0 hp=30 dead=0 "), "") << f.bundle << "\n" << before[0];
        EXPECT_NE(SeekLine(after, "wolf0 hp=0 dead=1 "), "") << f.bundle;
        EXPECT_NE(SeekLine(before, "score=0 laser=0 hit=0"), "") << f.bundle;
        EXPECT_NE(SeekLine(after, "score=" + std::to_string(f.score) + " laser=1 hit=0"), "") << f.bundle;
        if (f.obstacles)
        {
            EXPECT_NE(SeekLine(before, "obstacle0 hits=0 hp=100 "), "") << f.bundle;
            EXPECT_NE(SeekLine(after, "obstacle0 hits=5 hp=50 "), "") << f.bundle;
            EXPECT_NE(SeekLine(after, "offset=12.8000002"), "") << f.bundle;
            EXPECT_NE(SeekLine(after, "obstacle1 hits=0 hp=100 speed=0 "), "") << f.bundle;
        }

        // Played again: every frame from the stored one to the seek's, line
        // for line.
        int compared = 0;
        for (int frame = run.stored + 1; frame <= run.soughtFrom; ++frame)
        {
            ASSERT_EQ(run.frames[1].count(frame), 1u) << f.bundle << " frame " << frame << " not played again";
            EXPECT_EQ(run.frames[1].at(frame), run.frames[0].at(frame)) << f.bundle << " frame " << frame;
            ++compared;
        }
        EXPECT_EQ(compared, run.soughtFrom - run.stored);
    }
    const SeekRun& scene = runs[0];
    ASSERT_EQ(scene.shots.size(), 2u);
    for (const float d : {-0.3f, 0.0f, 0.3f})
    {
        EXPECT_TRUE(BossTargetColourAt(scene.shots[0], 3.0f + d, 2.0f + d, 0, 255, 0)) << "the wolf stands again";
        EXPECT_TRUE(BossTargetColourAt(scene.shots[0], -4.0f + d, -1.0f + d, 255, 0, 0)) << "the obstacle back at its place";
        EXPECT_TRUE(BossTargetColourAt(scene.shots[0], -0.8f + d, -1.0f, 0, 0, 0));
        EXPECT_TRUE(BossTargetColourAt(scene.shots[1], 3.0f + d, 2.0f + d, 0, 0, 0)) << "killed again";
        EXPECT_TRUE(BossTargetColourAt(scene.shots[1], -0.8f + d, -1.0f + d, 255, 0, 0)) << "pushed again";
        EXPECT_TRUE(BossTargetColourAt(scene.shots[1], -4.0f + d, -3.0f + d, 255, 255, 0)) << "the yellow obstacle";
    }
}

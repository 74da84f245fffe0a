// The level effects bundle (DemoLevelEffects: the song level with a hit
// spark taker and a screen-wave preset, descriptions/level-effects-*.txt)
// and the prompt cue bundle (DemoPromptCue), each played from the road's
// title through the game flow by the real player, beside the plain song
// level played the same way (DemoLevelRoad), which draws the same frames
// without the wave and the spark.
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/LevelEffectsRoadRun.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/ScreenWaveCheck.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/SongLevelRoadSmallScreenRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "game/demo/DemoHitSpark.h"
#include "game/demo/DemoLevelProbe.h"
#include "game/demo/DemoScreenPrompt.h"
#include "game/demo/DemoWaveLog.h"

namespace
{
using wavecheck::CompareRing;
using wavecheck::DrawnEntries;
using wavecheck::DrawnEntry;
using wavecheck::ExpectRingFollowed;
using wavecheck::WaveEntry;

// A bundle played from the road's title on the smallest screen (320 x
// 180), tapped at its centre as the plain road's shared run there is, for
// `frames` ticks with shots at `ticks`.
std::string RunRoad(const zeruz_test::TempDir& dir, const std::string& bundle, int frames, const std::vector<int>& ticks, int* status)
{
    return levelview::RunWithShots(dir, bundle, frames, ticks, status,
                                   zeruz_test::SmallDeviceOption(dir) + " --trace-time --events " +
                                       zeruz_test::Quote(dir.Write("tap.events", zeruz_test::kSongRoadTap)));
}

// The two runs' frames at a tick: the bundle's and the plain level's (the
// song level's shared run through the flow on the smallest screen, which
// shoots the tick), with the bundle's log and the level time the shot
// shows, the same in both.
struct TwoRuns
{
    std::string log;
    zeruz_test::Png wave, plain;
    double level = -1.0;
};

TwoRuns RunBeside(const std::string& bundle, int tick, int frames)
{
    TwoRuns runs;
    zeruz_test::TempDir waveDir;
    int status = 0;
    runs.log = RunRoad(waveDir, bundle, frames, {tick}, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << runs.log;
    EXPECT_EQ(runs.log.find("Exception"), std::string::npos) << runs.log;
    const zeruz_test::SharedRun plain = zeruz_test::SongLevelRoadRun();
    EXPECT_TRUE(plain.Succeeded()) << plain.log;
    const std::string plainLog = zeruz_test::LogUpToTick(plain.log, tick + 4);
    EXPECT_FALSE(plainLog.empty()) << plain.log;
    EXPECT_EQ(plainLog.find(Game::kWaveLogPrefix), std::string::npos) << "the plain level draws no wave";
    runs.level = zeruz_test::RoadLevelAtTick(runs.log, tick);
    EXPECT_GT(runs.level, 0.0) << runs.log;
    EXPECT_NEAR(runs.level, zeruz_test::RoadLevelAtTick(plain.log, tick), 1e-6) << "both shots show the same level time";
    runs.wave = zeruz_test::ReadPng(waveDir.File(std::to_string(tick) + ".png"));
    runs.plain = zeruz_test::ReadPng(plain.File(std::to_string(tick) + ".png"));
    return runs;
}

}  // namespace

// Preset 1 ("Ring", 1.5 s) started by the level's screen cue at 3.6 s at the
// view's centre: each frame it is drawn the session sends entry 0 as
// A = (0.5, 0.5 x aspect, 0.75 x 0.2, 0.2 x 0.1) and B = (1, 1 / 0.05, 1, 1),
// the aspect the view's height over the screen's width.  The game view
// reads the camera's image at each pixel pushed outward from the centre by
// 0.02 x max(0, 1 - 20 |r - 0.15|) of the width at distance r (in widths,
// heights scaled by the aspect), before its overlay.  So the wave's frame
// equals the plain level's frame outside the ring's band, and inside it
// each pixel is the plain frame's image (its overlay taken off) at the
// shifted point under this pixel's overlay.
TEST(PlayerBinary, TheLevelsScreenCueRingPushesTheViewOutwardOnItsBandOnly)
{
    const int tick = zeruz_test::kSongRoadWaveShot;
    const TwoRuns runs = RunBeside("DemoLevelEffects", tick, 370);
    ASSERT_TRUE(runs.wave.read && runs.plain.read);
    ASSERT_EQ(runs.wave.width, runs.plain.width);
    ASSERT_EQ(runs.wave.height, runs.plain.height);
    const double aspect = double(runs.wave.height) / runs.wave.width;

    // The arrays sent, from the cue's frame on: one wave, the same values
    // each frame.
    const std::vector<DrawnEntry> drawn = DrawnEntries(runs.log);
    ASSERT_FALSE(drawn.empty()) << runs.log;
    const WaveEntry want{{0.5, 0.5 * aspect, 0.75 * 0.2, 0.2 * 0.1}, {1.0, 1.0 / 0.05, 1.0, 1.0}};
    for (const DrawnEntry& d : drawn)
    {
        SCOPED_TRACE(testing::Message() << "frame " << d.frame);
        EXPECT_EQ(d.entry, 0) << "the one wave";
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(d.values.a[k], want.a[k], 1e-5);
            EXPECT_NEAR(d.values.b[k], want.b[k], 1e-4);
        }
    }
    EXPECT_GE(drawn.front().level, 3.6 - 1e-4);
    EXPECT_LT(drawn.front().level, 3.6 + 1.0 / 60.0 + 1e-4);
    EXPECT_GT(drawn.back().level - drawn.front().level, 1.5 - 2.0 / 60.0 - 1e-4) << "drawn for its 1.5 s";
    EXPECT_LE(drawn.back().level - drawn.front().level, 1.5 + 1e-4);
    ASSERT_GT(runs.level, drawn.front().level + 0.1);
    ASSERT_LT(runs.level, drawn.front().level + 1.4) << "the shot falls inside the wave";

    // The smallest screen holds 0.058 of the default's pixels: the counts
    // the game's own ring case reads on it.
    ExpectRingFollowed(CompareRing(runs.wave, runs.plain, want), 20000, 200);
}

// Screen effect 8 of the prompt cue bundle's library (bin/DemoPromptCue):
// the action judge starts it when the level's first timed-action prompt
// becomes current and it follows that prompt each frame: its centre the
// prompt's point (pixels from the screen's centre) as a viewport point,
// its time the prompt's progress doubled, so its ring's radius is
// 0.2 x (1.25 - clamp01(2 x progress)) of the width, until that time
// passes its 1 s.  The shot at 2.91 s (the prompt shown from 2.5 s, the
// score popup below it faded off the ring's band) is the plain level's
// frame with the ring its frame drew; the engine's frame count, which the
// log gives, runs two ahead of the host's ticks.
TEST(PlayerBinary, TheCurrentPromptsScreenEffectRingClosesOnThePromptAsItCountsDown)
{
    const int tick = zeruz_test::kSongRoadPromptShot;
    const TwoRuns runs = RunBeside("DemoPromptCue", tick, 275);
    ASSERT_TRUE(runs.wave.read && runs.plain.read);
    const double W = runs.wave.width, H = runs.wave.height, aspect = H / W;

    struct Prompt
    {
        int frame, id, kind;
        double x, y, progress;
    };
    std::vector<Prompt> prompts;
    for (const std::string& line : zeruz_test::ScriptLines(runs.log, Game::kWaveLogPrefix))
    {
        Prompt p{};
        if (std::sscanf(line.c_str(), "prompt frame=%d id=%d kind=%d point=%lf,%lf progress=%lf", &p.frame, &p.id, &p.kind, &p.x, &p.y, &p.progress) == 6)
            prompts.push_back(p);
    }
    ASSERT_FALSE(prompts.empty()) << runs.log;
    // The rings drawn (the library's blank effects draw with no strength).
    std::vector<DrawnEntry> rings;
    for (const DrawnEntry& d : DrawnEntries(runs.log))
        if (d.values.a[3] > 0.0)
            rings.push_back(d);
    ASSERT_FALSE(rings.empty()) << runs.log;
    EXPECT_EQ(rings.front().frame, prompts.front().frame) << "started the frame the prompt became current";
    EXPECT_EQ(prompts.front().kind, 0);
    const DrawnEntry* shot = nullptr;
    for (const DrawnEntry& d : rings)
    {
        SCOPED_TRACE(testing::Message() << "frame " << d.frame);
        const auto p = std::find_if(prompts.begin(), prompts.end(), [&](const Prompt& q) { return q.frame == d.frame; });
        ASSERT_NE(p, prompts.end());
        EXPECT_EQ(p->id, prompts.front().id) << "the first prompt's";
        EXPECT_LT(2.0 * p->progress, 1.0 + 1e-3) << "over once its time reaches its 1 s";
        EXPECT_NEAR(d.values.a[0], p->x / W + 0.5, 1e-4);
        EXPECT_NEAR(d.values.a[1], (p->y / H + 0.5) * aspect, 1e-4);
        EXPECT_NEAR(d.values.a[2], 0.2 * (1.25 - std::min(1.0, 2.0 * p->progress)), 1e-4);
        EXPECT_NEAR(d.values.a[3], 0.15 * 0.1, 1e-6);
        EXPECT_NEAR(d.values.b[0], 1.0, 1e-6);
        EXPECT_NEAR(d.values.b[1], 1.0 / 0.04, 1e-3);
        if (d.frame == tick + 2)
            shot = &d;
    }
    // The prompt, still current, counted past half its time the frame after.
    const auto after = std::find_if(prompts.begin(), prompts.end(), [&](const Prompt& q) { return q.frame == rings.back().frame + 1; });
    ASSERT_NE(after, prompts.end()) << "the run reaches the ring's end";
    EXPECT_EQ(after->id, prompts.front().id);
    EXPECT_GE(2.0 * after->progress, 1.0 - 0.04);
    EXPECT_GT(rings.back().frame - rings.front().frame, 10);
    ASSERT_NE(shot, nullptr) << "a ring in the shot's frame";
    ExpectRingFollowed(CompareRing(runs.wave, runs.plain, shot->values), 20000, 200);
}

// The speed pad (track z 30): on the frame the runner counts the rider's
// hit, the hit spark taker takes one of the runner's three pooled
// "HitSpark" copies (two left free), puts it 1 above the pad's gate and
// gives it back half a second later (three free again).  The screenshots
// (the smallest screen, 320 x 180) show its yellow (1, 0.9, 0.1), unlit, under the view's overlay, where its
// place projects through the game camera of that frame; none before the
// hit or after the return.
TEST(PlayerBinary, TheSpeedPadsHitTakesAPooledHitSparkShowsItAboveThePadAndGivesItBack)
{
    struct Shot
    {
        int tick;
        bool shows;
    };
    const int* ticks = zeruz_test::kLevelEffectsSparkShots;
    const Shot shots[] = {{ticks[0], false}, {ticks[1], true}, {ticks[2], true}, {ticks[3], false}};
    const zeruz_test::SharedRun run = zeruz_test::LevelEffectsRoadRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const std::string& log = run.log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;

    int declaredFree = -1, taken = 0, returned = 0, takenFree = -1, returnedFree = -1, released = 0;
    double takenLevel = -1, returnedLevel = -1, padAt = -1;
    levelview::V3 at;
    struct Seen
    {
        int frame;
        double level;
        levelview::V3 at;
        levelview::Camera camera;
        bool hasCamera;
    };
    std::vector<Seen> seen;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        int index = 0, level = 0, free = 0, second = 0, count = 0, hit = 0;
        double when = 0;
        if (std::sscanf(line.c_str(), "declared pool HitSpark index=%d level=%d free=%d", &index, &level, &free) == 3)
            declaredFree = free;
        if (std::sscanf(line.c_str(), "pads second %d count=%d hit=%d at=%lf", &second, &count, &hit, &when) == 4 && hit == 1)
            padAt = when;
    }
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kHitSparkLogPrefix))
    {
        int pad = 0, frame = 0, free = 0, active = 0, ok = 0;
        double level = 0;
        levelview::V3 p;
        levelview::Camera c;
        if (std::sscanf(line.c_str(), "taken pad=%d frame=%d level=%lf free=%d active=%d at=%lf,%lf,%lf", &pad, &frame, &level, &free, &active, &p.x, &p.y,
                        &p.z) == 8)
        {
            ++taken, takenLevel = level, takenFree = free, at = p;
            EXPECT_EQ(pad, 0);
            EXPECT_EQ(active, 1) << "handed out active";
        }
        else if (std::sscanf(line.c_str(), "returned frame=%d level=%lf released=%d free=%d", &frame, &level, &ok, &free) == 4)
            ++returned, returnedLevel = level, returnedFree = free, released = ok;
        else if (std::sscanf(line.c_str(), "out frame=%d level=%lf at=%lf,%lf,%lf", &frame, &level, &p.x, &p.y, &p.z) == 5)
            seen.push_back(Seen{frame, level, p, {}, false});
        else if (std::sscanf(line.c_str(), "camera frame=%d at=%lf,%lf,%lf forward=%lf,%lf,%lf up=%lf,%lf,%lf", &frame, &c.position.x, &c.position.y,
                             &c.position.z, &c.forward.x, &c.forward.y, &c.forward.z, &c.up.x, &c.up.y, &c.up.z) == 10 &&
                 !seen.empty() && seen.back().frame == frame)
        {
            c.right = levelview::Cross(c.up, c.forward);
            seen.back().camera = c, seen.back().hasCamera = true;
        }
    }
    EXPECT_EQ(declaredFree, 3);
    ASSERT_EQ(taken, 1) << log;
    ASSERT_EQ(returned, 1) << log;
    EXPECT_EQ(takenFree, 2) << "one of the three handed out";
    EXPECT_EQ(returnedFree, 3) << "and back";
    EXPECT_EQ(released, 1) << "the runner had it registered";
    EXPECT_DOUBLE_EQ(takenLevel, padAt) << "taken on the hit's own frame";
    const double frame = 1.0 / 60.0;
    EXPECT_NEAR(returnedLevel - takenLevel, 0.5, frame + 1e-4);
    // Above the gate the runner placed across the track at z 29 to 30.
    EXPECT_NEAR(at.z, 29.5, 0.1);
    EXPECT_GT(at.y, 1.0);
    ASSERT_FALSE(seen.empty());

    for (const Shot& s : shots)
    {
        SCOPED_TRACE(testing::Message() << "tick " << s.tick);
        const zeruz_test::Png png = zeruz_test::ReadPng(run.File(std::to_string(s.tick) + ".png"));
        ASSERT_TRUE(png.read);
        const levelview::Centroid centroid = levelview::OverlaidCentroid(png, [](const uint8_t* p, double keeps) {
            return std::fabs(p[0] - 255.0 * keeps) <= 2.5 && std::fabs(p[1] - 229.5 * keeps) <= 2.5 && std::fabs(p[2] - 25.5 * keeps) <= 2.5;
        });
        const int count = centroid.count;
        if (!s.shows)
        {
            EXPECT_EQ(count, 0);
            continue;
        }
        ASSERT_GE(count, 20);
        // The frame of the shot among those a few frames about its nominal
        // time (the level clock runs on the music).
        const double level = zeruz_test::RoadLevelAtTick(log, s.tick);
        double best = 1e9, bx = 0, by = 0;
        int candidates = 0;
        for (const Seen& e : seen)
        {
            double px = 0, py = 0;
            if (!e.hasCamera || std::fabs(e.level - level) > 3.5 * frame || !levelview::Project(e.camera, e.at, png.width, png.height, &px, &py))
                continue;
            ++candidates;
            const double d = std::max(std::fabs(centroid.x - px), std::fabs(centroid.y - py));
            if (d < best)
                best = d, bx = px, by = py;
        }
        ASSERT_GT(candidates, 0) << "no spark line near level " << level;
        // Within 4 pixels of the default 1334 x 750 screen, a pixel of
        // this one.
        EXPECT_LT(best, 1.0) << "centroid " << centroid.x << "," << centroid.y << ", nearest projection " << bx << "," << by;
    }
}

// The prompt cue bundle's screen prompt (descriptions/prompt-cue-fixture.txt):
// at level frame 300 its starter raises the flow's button prompt with a
// window to frame 390 at (0.5, 0) of the screen's half sizes from its
// centre, and the action judge shows its screen-point prompt there: on the
// smallest screen (320 x 180) its point 0.5 x 160 = 80 pixels right of the
// centre (and lifted by the prompts' lift), its time left the window's plus the prompts' lead,
// counting down with the level until it hides.  The shots show its cyan
// rings round that point while it stands, and none before or after.
TEST(PlayerBinary, TheFlowsButtonPromptShowsTheScreenPromptAtItsPointForItsWindow)
{
    struct Shot
    {
        int tick;
        bool shows;
    };
    const Shot shots[] = {{344, false}, {380, true}, {416, true}, {478, false}};
    zeruz_test::TempDir dir;
    int status = 0;
    std::vector<int> ticks;
    for (const Shot& s : shots)
        ticks.push_back(s.tick);
    const std::string log = RunRoad(dir, "DemoPromptCue", 490, ticks, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;

    int started = 0, from = -1, handle = -1, open = 0;
    struct Shown
    {
        int frame, kind;
        double level, x, y, left;
    };
    std::vector<Shown> shown;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kScreenPromptLogPrefix))
    {
        int frame = 0;
        double level = 0;
        Shown s{};
        if (std::sscanf(line.c_str(), "started frame=%d level=%lf from=%d handle=%d open=%d", &frame, &level, &from, &handle, &open) == 5)
        {
            ++started;
            EXPECT_GE(level, 5.0 - 1e-4);
            EXPECT_LT(level, 5.0 + 1.0 / 60.0 + 1e-4);
        }
        else if (std::sscanf(line.c_str(), "shown frame=%d level=%lf kind=%d point=%lf,%lf left=%lf", &s.frame, &s.level, &s.kind, &s.x, &s.y, &s.left) == 6)
            shown.push_back(s);
    }
    ASSERT_EQ(started, 1) << log;
    EXPECT_NE(handle, -1);
    EXPECT_EQ(open, 1);
    ASSERT_GT(shown.size(), 40u) << log;
    const int width = 320, height = 180;
    const double end = shown.front().level + shown.front().left;
    // The window's 390 - from frames and the lead before them.
    EXPECT_GT(shown.front().left, (390 - from) / 60.0);
    for (const Shown& s : shown)
    {
        SCOPED_TRACE(testing::Message() << "frame " << s.frame);
        EXPECT_EQ(s.kind, 2);
        EXPECT_NEAR(s.x, 0.5 * width / 2.0, 1e-3);
        EXPECT_NEAR(s.y, shown.front().y, 1e-3);
        EXPECT_NEAR(s.level + s.left, end, 1e-3) << "its clock runs with the level's";
    }
    EXPECT_LE(shown.back().left, 1.0 / 60.0 + 1e-4) << "shown until its time runs out";

    for (const Shot& s : shots)
    {
        SCOPED_TRACE(testing::Message() << "tick " << s.tick);
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(s.tick) + ".png"));
        ASSERT_TRUE(png.read);
        ASSERT_EQ(png.width, width);
        ASSERT_EQ(png.height, height);
        // The point in the picture (y down), and the bright cyan of the
        // rings within 36 pixels of it (150 of the default 1334 x 750
        // screen's): the box keeps clear of the first timed action's ring.
        const double px = width / 2.0 + shown.front().x, py = height / 2.0 - shown.front().y;
        const int half = 36;
        int count = 0;
        double sx = 0, sy = 0;
        for (int y = std::max(0, int(py) - half); y < std::min(height, int(py) + half); ++y)
            for (int x = std::max(0, int(px) - half); x < std::min(width, int(px) + half); ++x)
            {
                const uint8_t* p = png.At(x, y);
                if (p[0] <= 60 && p[1] >= 200 && p[2] >= 200)
                    ++count, sx += x, sy += y;
            }
        if (!s.shows)
        {
            EXPECT_EQ(count, 0);
            continue;
        }
        // The default screen's 500 pixels and 10 pixels of 1334 scaled to
        // this width (0.24: 29 pixels, 2.4): the rings draw about 160 here.
        ASSERT_GE(count, 100);
        // The rings are round the point; the open one's gap pulls the
        // centre a few pixels aside (about 2 here).
        EXPECT_NEAR(sx / count, px, 2.5);
        EXPECT_NEAR(sy / count, py, 2.5);
    }
}

// The song level (the demo's level1, played from the title over the
// game-data bundle's resources) run by the real player: the runner's
// set-up (its track loaded from the bundle's resources) and timeline
// compilation against the level's own description (frames at 60 a second,
// a click track of 40 beats at 120 a minute, a 20 s timeline), then the
// level clock each second against the game clock and the music source,
// and the captured song measured with sox; and the rider on the track, by
// its log, its screenshots and its engine in the capture.
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/LevelEffectsRoadRun.h"
#include "tests/Classes/LevelRunsLog.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongLevelRoadDefaultScreenRun.h"
#include "tests/Classes/SongLevelRoadSmallScreenRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "game/demo/DemoLevelLogger.h"
#include "game/input/ActionJudge.h"
#include "game/demo/DemoLevelProbe.h"
#include "game/levelobjects/CoinProp.h"

namespace
{
// The player run headless on a bundle, in a sandbox and state folder of
// the test's own; the caller adds its options and redirections.
std::string HeadlessPlayer(const zeruz_test::TempDir& dir, const std::string& player, const std::string& bundle)
{
    return "ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " +
           zeruz_test::Quote(player) + " --headless --bundle " + zeruz_test::Quote(bundle);
}

// A bundle beside the player run for a number of frames with a shot at
// each tick (TICK.png in the test's folder): the log, the exit status in
// *raw.  EXTRA joins the command line as it is.
std::string RunBundleWithShots(const zeruz_test::TempDir& dir, const std::string& name, int frames, const std::vector<int>& ticks, int* raw,
                               const std::string& extra = "")
{
    const std::string player = zeruz_test::PlayerPath(), out = dir.File("out.txt");
    std::string command = HeadlessPlayer(dir, player, player.substr(0, player.rfind('/') + 1) + name) + " --frames " + std::to_string(frames) + extra;
    for (int tick : ticks)
        command += " --screenshot-at " + std::to_string(tick) + ":" + zeruz_test::Quote(dir.File(std::to_string(tick) + ".png"));
    command += " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    *raw = std::system(command.c_str());
    return zeruz_test::ReadFile(out);
}

using zeruz_test::kSongRoadFrames;
using zeruz_test::kSongRoadShakeFrames;
using zeruz_test::kSongRoadShots;
using zeruz_test::kSongRoadTap;
using zeruz_test::SongLevelRoadRun;

// The level time a shot of a road run shows, -1 when the run logged no
// start or did not trace that far.
double SongRoadLevelAt(const zeruz_test::SharedRun& run, int tick)
{
    return zeruz_test::RoadLevelAtTick(run.log, tick);
}

// A pixel figure judged on the 750-high screen, on a picture of the same
// aspect: a length goes with the rows (the units a pixel do), an area
// with their square.
double Rows(const zeruz_test::Png& png, double on750)
{
    return on750 * png.height / 750.0;
}
double Area(const zeruz_test::Png& png, double on750)
{
    return on750 * (png.height / 750.0) * (png.height / 750.0);
}

// The song level as the flow plays it with all of its content
// (bin/DemoWeaveRoad: the road's title tapped at 0.5 s into the level,
// its rider riding the weave, the probe tracing each frame), one run for
// every case that watches it: 1500 ticks at 60 frames a second, to some
// 24 s of level time (4 s past the 20 s song), on the smallest screen,
// with its sound ({run}/out.wav) and the spawned effect's shots
// ({run}/TICK.png).  A pad's A (the play action) is pressed for 0.05 s on
// each of the four timed actions' moments (3.5 s and every 4 s), a
// millisecond and a frame early on the host's clock, as the action-frame
// cases press theirs (the level starts 0.8 s into the run), so each is
// judged perfect.  A shot at tick k shows level time (k + 1) / 60 less
// the level's start, 0.8033 s (RoadLevelAtTick).
constexpr int kWeaveRoadFrames = 1500;
constexpr int kWeaveEffectShots[] = {1103, 1146, 1181, 1217};
// The rider at 4.25 s on the centre line and at 9.80 s shifted 1.5 left.
constexpr int kWeaveRiderShots[] = {302, 635};
// The host's time of a press on a level moment of a run's first pass.
double FirstPassPress(double moment)
{
    return 0.8 + moment - 1.0 / 60.0 - 0.001;
}
// The pad's A pressed for 0.05 s from host time U.
std::string PadPressAt(double u)
{
    char line[96];
    std::snprintf(line, sizeof line, "%.6f controller-button 0 a 1\n%.6f controller-button 0 a 0\n", u, u + 0.05);
    return line;
}
const char kWeaveRoadStart[] = "0.2 controller-connect 0 extended wired no-motion Script Pad\n";
std::string WeaveRoadEvents()
{
    std::string events = kWeaveRoadStart + std::string(kSongRoadTap);
    for (int k = 0; k < 4; ++k)
        events += PadPressAt(FirstPassPress(3.5 + 4.0 * k));
    return events;
}
zeruz_test::SharedRun SongWeaveRun()
{
    std::string options = "--frames " + std::to_string(kWeaveRoadFrames) + " --trace-time --events {run}/tap.events --audio-wav {run}/out.wav";
    for (int tick : kWeaveEffectShots)
        options += " --screenshot-at " + std::to_string(tick) + ":{run}/" + std::to_string(tick) + ".png";
    for (int tick : kWeaveRiderShots)
        options += " --screenshot-at " + std::to_string(tick) + ":{run}/" + std::to_string(tick) + ".png";
    return zeruz_test::RunSharedPlayer("DemoWeaveRoad", options + zeruz_test::kSharedSmallDeviceOption,
                                       {{"tap.events", WeaveRoadEvents()}, zeruz_test::SharedSmallDeviceInput()});
}

// A second run of it for the cases that check that two runs end the same:
// 720 ticks (some 11.2 s of level time), the same presses, without shots;
// its sound
// ({run}/out.wav) is heard against the first run's.
zeruz_test::SharedRun SongWeaveSecondRun()
{
    return zeruz_test::RunSharedPlayer("DemoWeaveRoad", std::string("--frames 720 --trace-time --events {run}/tap.events --audio-wav {run}/out.wav") +
                                                            zeruz_test::kSharedSmallDeviceOption,
                                       {{"tap.events", WeaveRoadEvents()}, zeruz_test::SharedSmallDeviceInput()});
}

// The tick of a weave run whose frame first reaches a level time.
int WeaveTickAt(double level)
{
    return static_cast<int>(std::ceil((level + 0.8033) * 60.0));
}

// The sample bytes of a WAV file's data chunk; empty when it has none.
std::string WavSampleBytes(const std::string& wav)
{
    const std::string bytes = zeruz_test::ReadFile(wav);
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = uint32_t(uint8_t(bytes[at + 4])) | uint32_t(uint8_t(bytes[at + 5])) << 8 | uint32_t(uint8_t(bytes[at + 6])) << 16 |
                              uint32_t(uint8_t(bytes[at + 7])) << 24;
        if (bytes.compare(at, 4, "data") == 0)
            return bytes.substr(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return "";
}

// The song level's run of `ticks` (the first or the second above): its
// log as far as that tick, "" when the run failed.
std::string SongLevelLog(const zeruz_test::SharedRun& run, int ticks)
{
    return run.Succeeded() ? zeruz_test::LogUpToTick(run.log, ticks) : std::string();
}

std::string Num(float v)
{
    return zeruz_test::FloatText(v);
}

// An authored frame in seconds, as the level's code converts it.
float Seconds(int frame)
{
    return static_cast<float>(frame) * 0.016666668f;
}

// The left channel of a WAV file as sox reads it.
std::vector<double> LeftSamples(zeruz_test::TempDir& dir, const std::string& wav)
{
    const std::string dat = dir.File("out.dat");
    const int raw = std::system(("sox " + zeruz_test::Quote(wav) + " -t dat " + zeruz_test::Quote(dat)).c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "sox could not read the capture";
    std::vector<double> left;
    std::istringstream lines(zeruz_test::ReadFile(dat));
    for (std::string line; std::getline(lines, line);)
    {
        double t = 0, l = 0;
        if (!line.empty() && line[0] != ';' && std::sscanf(line.c_str(), "%lf %lf", &t, &l) == 2)
            left.push_back(l);
    }
    return left;
}

// Slot 0's distance along the track at a level time: its curve from 0 at
// 0 s to 1 at 20 s, with flat ends.
double SlotDistance(double t)
{
    const double u = std::min(std::max(t / 20.0, 0.0), 1.0);
    return 3.0 * u * u - 2.0 * u * u * u;
}

// Its rate (per second) times the track's time scale of 20.
double SlotSpeed(double t)
{
    const double u = std::min(std::max(t / 20.0, 0.0), 1.0);
    return 6.0 * u * (1.0 - u);
}

// A world point through a camera the level player logged (position,
// rotation, vertical angle): into its frame by the inverse of its rotation
// (q* v q), then the perspective of its vertical angle.  Gives the depth.
double ThroughLoggedCamera(levelview::V3 camera, const double* q, double fov, levelview::V3 p, int width, int height, double* x, double* y)
{
    const levelview::V3 u{-q[0], -q[1], -q[2]}, v = p - camera;
    const levelview::V3 t = levelview::Cross(u, v) * 2.0;
    const levelview::V3 r = v + t * q[3] + levelview::Cross(u, t);
    const double k = 1.0 / std::tan(fov * M_PI / 360.0);
    *x = (1.0 + r.x / r.z * k * height / width) * 0.5 * width;
    *y = (1.0 - r.y / r.z * k) * 0.5 * height;
    return r.z;
}

// The pixels of an unlit colour, under the HUD's overlay, in a disc of a
// picture.
int ColourInDisc(const zeruz_test::Png& png, double cx, double cy, double radius, const double* colour)
{
    int n = 0;
    for (int y = int(cy - radius); y <= int(cy + radius); ++y)
        for (int x = int(cx - radius); x <= int(cx + radius); ++x)
        {
            if (x < 0 || y < 0 || x >= png.width || y >= png.height || (x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius)
                continue;
            const uint8_t* p = png.At(x, y);
            const double keeps = levelview::OverlayKeeps(x, y, png.width, png.height);
            bool match = true;
            for (int c = 0; c < 3; ++c)
                match = match && std::fabs(p[c] - 255.0 * colour[c] * keeps) <= 2.5;
            n += match ? 1 : 0;
        }
    return n;
}

// The track's centre at a distance (its 21 points at x = 0.1 (i - 10)^2,
// z = 5 i, joined straight), and the unit right of the chord there.
void TrackAt(double distance, double* x, double* z, double* rightX, double* rightZ)
{
    const double s = std::min(std::max(distance * 20.0, 0.0), 19.999);
    const int i = static_cast<int>(std::floor(s));
    const double f = s - i;
    const auto px = [](int k) { return 0.1 * double((k - 10) * (k - 10)); };
    *x = px(i) + (px(i + 1) - px(i)) * f;
    *z = 5.0 * (i + f);
    const double dx = px(i + 1) - px(i), dz = 5.0, m = std::sqrt(dx * dx + dz * dz);
    *rightX = dz / m;
    *rightZ = -dx / m;
}

// The screenshot of a tick is the frame that tick ran: the same picture as
// the last frame of a run of that many ticks, in the song level played
// through the flow.  Its level time, the frame's traced game time less the
// time the title driver logged the level started at, is the runner's own
// level clock, which the level's main actor logs with the frame when the
// flow's state changes (frame 80, once the level has begun).
TEST(PlayerBinary, TheScreenshotAtATickShowsTheFrameOfThatTickAtItsLevelTime)
{
    const int tick = kSongRoadShots[0];
    const zeruz_test::SharedRun song = SongLevelRoadRun();
    ASSERT_TRUE(song.Succeeded()) << song.log;
    int checked = 0;
    for (const std::string& l : zeruz_test::ScriptLines(song.log, Game::kDemoLevelLogPrefix))
    {
        int state = 0, frame = 0;
        double music = 0, level = 0;
        if (std::sscanf(l.c_str(), "flow state %d frame %d music=%lf level=%lf", &state, &frame, &music, &level) != 4 || level <= 0.0 || frame < 2 ||
            frame >= kSongRoadFrames)
            continue;
        EXPECT_NEAR(SongRoadLevelAt(song, frame - 2), level, 1e-4) << l;
        ++checked;
    }
    EXPECT_GE(checked, 1) << song.log;
    zeruz_test::TempDir shorter;
    shorter.Write("tap.events", kSongRoadTap);
    const std::string last = shorter.File("last.png");
    int status = 0;
    const std::string shortLog = levelview::RunWithShots(shorter, "DemoLevelRoad", tick, {}, &status,
                                                         " --events " + zeruz_test::Quote(shorter.File("tap.events")) + " --screenshot " +
                                                             zeruz_test::Quote(last) + zeruz_test::SmallDeviceOption(shorter));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shortLog;
    EXPECT_EQ(zeruz_test::LevelStartedAt(shortLog), zeruz_test::LevelStartedAt(song.log)) << shortLog;
    const zeruz_test::Png atTick = zeruz_test::ReadPng(song.File(std::to_string(tick) + ".png")), atEnd = zeruz_test::ReadPng(last);
    ASSERT_TRUE(atTick.read && atEnd.read);
    EXPECT_TRUE(atTick.rgba == atEnd.rgba) << "the shot of tick " << tick << " is not the last frame of a " << tick << "-tick run";
}

TEST(PlayerBinary, TheSongLevelSetsUpCompilesItsTimelineAndKeepsTimeWithItsMusic)
{
    zeruz_test::TempDir dir;
    // The level played through the flow at 60 frames a second to some 24 s
    // of level time, 4 s past the 20 s song.
    const zeruz_test::SharedRun song = SongWeaveRun();
    const std::string& log = song.log;
    const std::string wav = song.File("out.wav");
    ASSERT_TRUE(song.Succeeded()) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    // A song that played out is not started again each frame past its end.
    EXPECT_EQ(log.find("setChannelGroup"), std::string::npos) << log;

    std::vector<std::string> lines = zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix);
    // The props', the coins', the pickups', the pads', the gate's, the
    // camera's and the spawned effect's lines and the frame traces have
    // their own tests; the rider's are read below.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& l) {
                                   return l.rfind("props ", 0) == 0 || l.rfind("coins ", 0) == 0 || l.rfind("pickups ", 0) == 0 ||
                                          l.rfind("pads ", 0) == 0 || l.rfind("gate ", 0) == 0 || l.rfind("camera ", 0) == 0 ||
                                          l.rfind("trace", 0) == 0 || l.rfind("effect ", 0) == 0 || l.rfind("second ", 0) == 0 ||
                                          l.rfind("steer ", 0) == 0 || l.rfind("drift ", 0) == 0 || l.rfind("engine ", 0) == 0 ||
                                          l.rfind("wind ", 0) == 0;
                               }),
                lines.end());
    ASSERT_GE(lines.size(), 40u) << log;
    size_t at = 0;
    // The tempo from the clip's name (the table's 120 entry), the timeline
    // clip's 20 s, and the authored events: the five beat cues, the four
    // timed actions' cues and three checkpoints compile; each timed action
    // makes its prompt element; the caption's session cue, the two sounds,
    // the ten beacon states, the marker's switch, the camera shake and the
    // mesh sequence make one element each; the gate's timed trigger makes
    // the one trigger; the caption joins the level's captions instead; the
    // spawned effect makes one element, and so does each of the weave's
    // seven shifts.  The runner makes no music source of its own: the
    // flow's music player plays the level's song.
    EXPECT_EQ(lines[at++], "set-up bpm=120 beat=" + Num(60.0f / 120.0f) +
                               " length=20 frames=1200 events=40 cues=9 checkpoints=3 elements=28 triggers=1 music=0");
    std::vector<std::array<int, 3>> events = {{13, 120, 2}, {13, 360, 2}, {13, 600, 2}, {13, 840, 2}, {13, 1080, 2}, {14, 300, 3},
                                              {14, 600, 3}, {14, 900, 3}, {8, 60, 3},   {12, 0, 2},   {12, 600, 2}};
    // The beacon's rise on the beat at 2 s and every 4 s, its fall at 4 s
    // and every 4 s, then the marker at 5 s.
    for (int k = 0; k < 5; ++k)
        for (int frame : {120 + 240 * k, 240 + 240 * k})
            events.push_back({1, frame, 2});
    events.push_back({11, 300, 1});
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(lines[at++], "event " + std::to_string(i + 1) + " kind=" + std::to_string(events[i][0]) + " frame=" +
                                   std::to_string(events[i][1]) + " params=" + std::to_string(events[i][2]));
    // The two camera keys (kind 0, which compiles to nothing): the fixed
    // pose at the start and the follow from 2 s.
    for (const auto& key : {std::pair{540, 0}, std::pair{541, 120}})
        EXPECT_EQ(lines[at++], "event " + std::to_string(key.first) + " kind=0 frame=" + std::to_string(key.second) + " params=0");
    // The camera shake from 4.4 s.
    EXPECT_EQ(lines[at++], "event 3100 kind=17 frame=264 params=2");
    // The gate's trigger (kind 16) at 3 s with its four parameters.
    EXPECT_EQ(lines[at++], "event 3330 kind=16 frame=180 params=4");
    // The caption from 1 s.
    EXPECT_EQ(lines[at++], "event 4000 kind=37 frame=60 params=0");
    // The timed actions (kind 2) on the beats at 3.5 s and every 4 s.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lines[at++], "event " + std::to_string(5700 + i) + " kind=2 frame=" + std::to_string(210 + 240 * i) + " params=2");
    // The mesh sequence from 5.5 s (its record holds its values).
    EXPECT_EQ(lines[at++], "event 5200 kind=31 frame=330 params=0");
    // The spawned effect at 18 s: its flag and its spawn definition.
    EXPECT_EQ(lines[at++], "event 39010 kind=19 frame=1080 params=2");
    // The weave: a shift (kind 6) every 2 s from 6 s, to 1.5 either side.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(lines[at++], "event " + std::to_string(67001 + i) + " kind=6 frame=" + std::to_string(360 + 120 * i) + " params=1");
    // Cues in frame order: the beat cues starting on their beats (no lead),
    // each timed action's its 20 lead frames before its beat.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(lines[at++], "cue " + std::to_string(i + 1) + " at " + Num(Seconds(120 + 240 * i)));
        if (i < 4)
        {
            EXPECT_EQ(lines[at++], "cue " + std::to_string(5700 + i) + " at " + Num(Seconds(210 + 240 * i) - Seconds(20)));
        }
    }
    // Three authored slot curves kept (2, 3 and 2 keys; the second passes
    // 0 at 10 s), grown to the 18 slots with empty ones.
    EXPECT_EQ(lines[at++], "slots=18 keys=2,3,2,0 slot1 at 10=0");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[at++], "checkpoint " + std::to_string(i) + " at " + Num(Seconds(300 * (i + 1))));
    // The runner's object declares three hit sparks: a level pool made at
    // set-up (after the three pools of the managers' data and the
    // after-image pool the flow's set-up makes), all parked.
    EXPECT_EQ(lines[at++], "declared pool HitSpark index=4 level=1 free=3");
    // The track from the bundle's resources: 21 points at curve times 0 to
    // 20, x = 0.1 (t - 10)^2, z = 5 t, in four entries with one platform,
    // over the level's ground box (top at 0), so the runner can ride it and
    // registered.  At 5.5 the centre is halfway from point 5 to point 6 and
    // forward blends the neighbours' chords there, (-2, 0, 10) and
    // (-1.6, 0, 10), normalized; 2 above the centre the ground is 2 down.
    EXPECT_EQ(lines[at++], "track length=20 valid=1 entries=4 samples=21 platforms=1");
    {
        const auto x = [](int i) { return 0.1f * float((i - 10) * (i - 10)); };
        const float ax = x(6) - x(4), az = 10.0f, bx = x(7) - x(5), bz = 10.0f;
        const float am = std::sqrt(ax * ax + az * az), bm = std::sqrt(bx * bx + bz * bz);
        const float fx = 0.5f * (ax / am + bx / bm), fz = 0.5f * (az / am + bz / bm), fm = std::sqrt(fx * fx + fz * fz);
        double px = 0, py = 0, pz = 0, gx = 0, gy = 0, gz = 0, ground = 0;
        int hit = 0;
        ASSERT_EQ(std::sscanf(lines[at].c_str(), "track at 5.5 position=%lf,%lf,%lf forward=%lf,%lf,%lf ground=%d,%lf", &px, &py, &pz, &gx, &gy, &gz, &hit, &ground), 8)
            << lines[at];
        EXPECT_NEAR(px, 0.5f * (x(5) + x(6)), 1e-5) << lines[at];
        EXPECT_NEAR(py, 0.0, 1e-6) << lines[at];
        EXPECT_NEAR(pz, 27.5, 1e-4) << lines[at];
        EXPECT_NEAR(gx, fx / fm, 1e-5) << lines[at];
        EXPECT_NEAR(gy, 0.0, 1e-6) << lines[at];
        EXPECT_NEAR(gz, fz / fm, 1e-5) << lines[at];
        EXPECT_EQ(hit, 1) << lines[at];
        EXPECT_NEAR(ground, -2.0, 1e-4) << lines[at];
        ++at;
    }
    // The alternate track by the level's alternate resource path: the
    // straight run at x = 2, z = 5 t in two entries over the same ground.
    EXPECT_EQ(lines[at++], "alternate track=own usable=1 entries=2 at 5.5 position=2,0,27.5 library=0");
    EXPECT_EQ(log.find("cannot be set up"), std::string::npos) << log;
    // The run starts on the frame the title driver logs the level started
    // on.
    const double started = zeruz_test::LevelStartedAt(log);
    ASSERT_GT(started, 0.0) << log;
    double playing = -1.0;
    ASSERT_EQ(std::sscanf(lines[at++].c_str(), "playing at time %lf", &playing), 1) << lines[at - 1];
    EXPECT_NEAR(playing, started, 1e-6);

    // Each whole level second, on its first frame: the level clock is the
    // game clock less the level's start and a frame (the probe reads it
    // before the flow steps the runner in the frame), the runner has no
    // music source (the song is heard below), and the beat clock counts
    // half seconds with its falling pulse.
    int second = 0;
    for (; at < lines.size(); ++at, ++second)
    {
        int s = 0, beat = 0, playing = 0, marker = 0;
        double level = 0, music = 0, pulse = 0, time = 0, lamp = 0;
        ASSERT_EQ(std::sscanf(lines[at].c_str(), "level second %d level=%lf music=%lf playing=%d beat=%d pulse=%lf time=%lf lamp=%lf marker=%d", &s, &level, &music,
                              &playing, &beat, &pulse, &time, &lamp, &marker),
                  9)
            << lines[at];
        // Between the beacon's states (each whole second is half a second or
        // more past the last one, which takes a beat): up after a rise, at
        // rest before the first one and after a fall; the marker is on from
        // its switch at 5 s.
        if (second % 2 == 1)
        {
            EXPECT_NEAR(lamp, second % 4 == 3 && second < 20 ? 2.0 : 0.0, 1e-5) << lines[at];
        }
        else if (second >= 2 && second <= 20)
        {
            // On a state's own second, the lamp is that far into its beat:
            // its state started on the frame the level passed the second,
            // and its animator stepped a frame after it before the probe
            // read this frame's level time.
            const double into = 2.0 * (level + 1.0 / 60.0 - second) / 0.5;
            EXPECT_NEAR(lamp, second % 4 == 2 ? into : 2.0 - into, 1e-3) << lines[at];
        }
        if (second != 5)
        {
            EXPECT_EQ(marker, second > 5 ? 1 : 0) << lines[at];
        }
        EXPECT_EQ(s, second);
        EXPECT_GE(level, second);
        EXPECT_LT(level, second + 1.0 / 60 + 1e-4) << lines[at];
        EXPECT_NEAR(time - level, started + 1.0 / 60, 1e-4) << lines[at];
        EXPECT_EQ(music, -1.0) << lines[at];
        EXPECT_EQ(playing, 0) << lines[at];
        EXPECT_EQ(beat, static_cast<int>(std::floor(level / 0.5)));
        EXPECT_NEAR(pulse, 1.0 - (level / 0.5 - std::floor(level / 0.5)), 1e-4) << lines[at];
        // The beat lights on the same music time: A is the beat's saw, B two
        // saws a beat over 0.25, C fixed at 0.6; the ambient alpha is half
        // of the authored 0.8.
        ++at;
        ASSERT_LT(at, lines.size());
        int ls = 0;
        double lm = 0, a = 0, b = 0, c = 0, ambient = 0;
        ASSERT_EQ(std::sscanf(lines[at].c_str(), "lights second %d music=%lf a=%lf b=%lf c=%lf ambient=%lf", &ls, &lm, &a, &b, &c, &ambient), 6) << lines[at];
        EXPECT_EQ(ls, second);
        if (second == 0)
        {
            // The level's first frame: the runner has not lit them yet.
            EXPECT_EQ(a, 0.0) << lines[at];
            EXPECT_EQ(c, 0.0) << lines[at];
            EXPECT_EQ(ambient, 1.0) << lines[at];
            continue;
        }
        EXPECT_NEAR(a, pulse, 1e-5) << lines[at];
        const double halfBeats = 2.0 * (1.0 - pulse);
        EXPECT_NEAR(b, 0.25 + 0.75 * (1.0 - (halfBeats - std::floor(halfBeats))), 1e-4) << lines[at];
        EXPECT_NEAR(c, 0.6, 1e-6);
        EXPECT_NEAR(ambient, 0.4, 1e-6);
    }
    // Seconds 0 to 20: the flow leaves the level once its song has ended
    // (half a second after its 20 s end), and the runner's clock stops.
    EXPECT_EQ(second, 21) << "the level reaches its 20th second";

    // The song as it sounded, from the level's start in the capture (the
    // title's own clicks come before it) until the flow is back on the
    // title after the level's leave (the title's music plays again then):
    // a click each half second, no re-seek moving one, all 40 beats there,
    // and nothing after the song's end.
    const std::vector<double> left = LeftSamples(dir, wav);
    const double dsp = zeruz_test::LevelStartDsp(log);
    ASSERT_GT(dsp, 0.0) << log;
    double back = -1.0;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kTitleDriverLogPrefix))
        if (std::sscanf(line.c_str(), "back on the title at %lf", &back) == 1)
            break;
    ASSERT_GT(back, started + 20.5) << log;
    std::vector<size_t> onsets;
    for (size_t i = static_cast<size_t>(dsp * 48000.0); i < left.size(); ++i)
        if (std::fabs(left[i]) > 0.3 && (onsets.empty() || i > onsets.back() + 480))
            onsets.push_back(i);
    ASSERT_GE(onsets.size(), 40u);
    for (size_t i = 1; i < 40; ++i)
        EXPECT_EQ(onsets[i] - onsets[i - 1], 24000u) << i;
    const size_t end = onsets[0] + 40 * 24000;
    // The title, back at that game time, is heard from its level time on
    // the capture's clock.
    const size_t title = onsets[0] + static_cast<size_t>((back - started) * 48000.0);
    ASSERT_GT(title, end + 24000) << log;
    ASSERT_GT(onsets.size() == 40u ? left.size() : onsets[40], title) << "no click between the song's end and the title's return";
    // Past it (and past the level result's 0.4 s tone, which starts with
    // the song's end) only the rider's loops sound, fully spatial from the
    // bike to the listener on the game camera, 6 behind and 2 above the
    // track point the bike (0.42 up) is at: each loop's 0.8 click at its
    // rolloff's 0.15 / d, panned at constant power straight ahead (half
    // the power a channel), and at most four loops at once (two engines,
    // the wind and the one fading out).  A replayed click would be the
    // song's whole level.
    const double loopClick = 0.8 * 0.15 / std::hypot(6.0, 2.0 - 0.42) * std::sqrt(0.5);
    double after = 0;
    for (size_t i = end + 24000; i < title && i < left.size(); ++i)
        after = std::max(after, std::fabs(left[i]));
    EXPECT_LT(after, 4.0 * loopClick + 0.005) << "the song's end replayed";

    // The timeline's hum at 10 s: its 400 Hz at a quarter of full scale, played at two
    // fifths, is there from 10 s to 10.5 s of the song's clock and not a
    // second later (its amplitude at 400 Hz, between the beats' clicks).
    const auto toneAt = [&](double from, double to) {
        const double pi = std::acos(-1.0);
        double re = 0, im = 0;
        const size_t a = onsets[0] + size_t(from * 48000), b = onsets[0] + size_t(to * 48000);
        for (size_t i = a; i < b; ++i)
        {
            re += left[i] * std::cos(2 * pi * 400.0 * double(i) / 48000.0);
            im += left[i] * std::sin(2 * pi * 400.0 * double(i) / 48000.0);
        }
        return 2.0 * std::sqrt(re * re + im * im) / double(b - a);
    };
    EXPECT_NEAR(toneAt(10.05, 10.45), 0.25 * 0.4, 0.005) << "the hum sounds at its level";
    EXPECT_LT(toneAt(11.05, 11.45), 0.01) << "the hum ended with its clip";

    // The rider: each level second on slot 0's distance, at the track's
    // centre (a radius, 0.42, above the ground, once the flow's first step
    // of the level has placed it: the level's first line comes before it)
    // until the weave at 6 s shifts it 1.5 to either side, moving at the
    // curve's rate times the track's time scale of 20.
    const std::vector<std::string> rider = zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix);
    int riderSeconds = 0;
    std::vector<double> engineRises;
    double engine = 0;
    for (const std::string& line : rider)
    {
        int s = 0;
        double level = 0, distance = 0, speed = 0, lateral = 0, height = 0, x = 0, y = 0, z = 0, volume = 0;
        if (std::sscanf(line.c_str(), "engine at %lf volume=%lf", &level, &volume) == 2)
        {
            if (volume > 0.5 && engine <= 0.5)
                engineRises.push_back(level);
            engine = volume;
            continue;
        }
        if (std::sscanf(line.c_str(), "second %d level=%lf distance=%lf speed=%lf lateral=%lf height=%lf position=%lf,%lf,%lf", &s, &level, &distance, &speed,
                        &lateral, &height, &x, &y, &z) != 9)
            continue;
        ++riderSeconds;
        EXPECT_NEAR(distance, SlotDistance(level), 1e-4) << line;
        if (s > 0)
        {
            EXPECT_NEAR(speed, SlotSpeed(level), 0.01) << line;
        }
        EXPECT_NEAR(height, s > 0 ? 0.42 : 0.0, 1e-5) << line;
        EXPECT_NEAR(y, s > 0 ? 0.42 : 0.0, 1e-4) << line;
        double cx = 0, cz = 0, rx = 0, rz = 0;
        TrackAt(distance, &cx, &cz, &rx, &rz);
        if (level < 6.0)
        {
            EXPECT_EQ(lateral, 0.0) << line;
        }
        EXPECT_NEAR(x, cx + rx * lateral, 0.06) << line;
        EXPECT_NEAR(z, cz + rz * lateral, 0.06) << line;
    }
    EXPECT_EQ(riderSeconds, second) << "a line each level second";
    // The engine is up each time a weave shift starts (every 2 s from 6 s)
    // and never before.  Once more in the shift at 10 s from -1.5 to 1.5
    // over 1.48 s: on the track's middle tenth (9 to 11 s) lies its
    // platform, 2 wide about the centre, which takes the rider once its
    // centre comes within the platform's edge and holds it inside its
    // limits, 0.38 from the centre, until the shift's ease carries it on
    // past them; the engine falls while it is held and rises as it moves
    // on.  The ease (1 - cos(pi u)) / 2 reaches the edge (-1) and the
    // limit (-0.38) at these times.
    const auto easedAt = [](double to) { return 10.0 + 1.48 * std::acos(1.0 - 2.0 * (to + 1.5) / 3.0) / M_PI; };
    ASSERT_GE(engineRises.size(), 4u) << log;
    int offShift = 0;
    for (double rise : engineRises)
    {
        EXPECT_GE(rise, 6.0);
        if (std::fabs(std::fmod(rise - 6.0, 2.0) - 0.1) <= 0.1)
            continue;
        ++offShift;
        EXPECT_GT(rise, easedAt(-1.0)) << rise;
        EXPECT_LT(rise, easedAt(-0.38) + 0.1) << rise;
    }
    EXPECT_LE(offShift, 1) << log;

    // Heard, far below the song: the engine's clicks at 870 a minute while
    // a shift runs, at their own pitch, since the listener on the game
    // camera rides along with the bike (what the camera does not follow of
    // the shift moves the bike across the line of sight more than along
    // it: well under 1 m/s of closing speed, a pitch change below 0.3%);
    // before the weave the clicks come at the wind's and the song's pace.  The shifts listened to are
    // clear of the timed actions' countdowns, which sound over the second
    // before each action's moment (2.5, 6.5, 10.5 and 14.5 s on).
    std::vector<double> quiet;
    for (size_t i = 0, last = 0; i < left.size(); ++i)
        if (std::fabs(left[i]) > 0.01)
        {
            if (quiet.empty() || i > last + 960)
                quiet.push_back(double(i) / 48000.0);
            last = i;
        }
    auto gaps = [&](double from, double to) {
        std::vector<double> g;
        for (size_t i = 1; i < quiet.size(); ++i)
            if (quiet[i - 1] >= from && quiet[i] < to)
                g.push_back(quiet[i] - quiet[i - 1]);
        std::sort(g.begin(), g.end());
        return g;
    };
    // On the level's clock: from its first click in the capture.
    const double t0 = double(onsets[0]) / 48000.0;
    const std::vector<double> before = gaps(t0 + 1.0, t0 + 5.9);
    ASSERT_FALSE(before.empty());
    EXPECT_GT(before[before.size() / 2], 0.15) << "no engine before the weave";
    for (double from : {8.2, 12.2})
    {
        const std::vector<double> during = gaps(t0 + from, t0 + from + 1.2);
        ASSERT_GE(during.size(), 10u) << from;
        EXPECT_NEAR(during[during.size() / 2], 60.0 / 870.0, 0.0006) << from;
    }

    // Seen through the game camera, 2 above and 6 behind the rider's track
    // position: the rider at level 4.25 s on the centre line and at 9.79 s
    // shifted 1.5 to the left (the flow's clock), as tall as the camera
    // maths makes its wheel and head and about its centre's column: over
    // 1000 pixels and within 45 columns on the 750-high screen, in
    // proportion on this one (58 pixels, 10.8 columns).
    const struct
    {
        const char* file;
        int tick;
        double lateral;
    } shots[] = {{"302.png", kWeaveRiderShots[0], 0.0}, {"635.png", kWeaveRiderShots[1], -1.5}};
    for (const auto& shot : shots)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(song.File(shot.file));
        ASSERT_TRUE(png.read) << shot.file;
        const double level = SongRoadLevelAt(song, shot.tick);
        ASSERT_GT(level, 0.0) << log;
        const levelview::RiderView want = levelview::ExpectedRider(level, shot.lateral, png.width, png.height);
        const levelview::RiderBox got = levelview::FindRider(png);
        const double height = want.bottom - want.top;
        ASSERT_GT(got.count, Area(png, 1000)) << shot.file;
        EXPECT_NEAR(got.top, want.top, 0.08 * height) << shot.file;
        EXPECT_NEAR(got.bottom, want.bottom, 0.08 * height) << shot.file;
        EXPECT_NEAR(got.column, want.column, Rows(png, 45.0)) << shot.file;
    }
}

// Below, with the score sounds' case.
std::vector<std::pair<double, double>> ToneRuns(const std::vector<double>& samples, double rate, double f, double amplitude);

// The song level as the game plays it, steered by a pad
// (bin/DemoRiderRoad: bin/DemoLevelRoad's level through the flow, with the
// rider's hands held on the grips and the level's probe watching it), one
// run of 355 ticks on the smallest screen for the stick, drift and hands
// cases: the title tapped at 0.5 s, a pad connected at 0.6 s, its left
// stick full right from 2.79 s to 3.59 s and full left from 4.79 s to
// 5.59 s of the run loop's clock, with frame traces, the sound
// ({run}/out.wav) and shots at 90, 120 and 150 ({run}/TICK.png), before
// the first push.  An event reaches the first frame whose tick is at or
// after it; a frame's unscaled time is its tick's plus a frame, so each
// push, a part of a frame before a tick, reaches the frame at about 2.02
// and 4.02 s of level time.
struct StickPush
{
    double at, x;
};
constexpr StickPush kStickPushes[] = {{2.79, 1.0}, {3.59, 0.0}, {4.79, -1.0}, {5.59, 0.0}};
constexpr int kStickRunFrames = 355, kHandsShots[] = {90, 120, 150};

zeruz_test::SharedRun StickPushRun()
{
    std::string keys = std::string(kSongRoadTap) + "0.6 controller-connect 0 extended wired no-motion Script Pad\n";
    for (const StickPush& push : kStickPushes)
    {
        char line[80];
        std::snprintf(line, sizeof line, "%.2f controller-axis 0 left-stick %g 0\n", push.at, push.x);
        keys += line;
    }
    std::string options = "--frames " + std::to_string(kStickRunFrames) + " --trace-time --events {run}/keys.txt --audio-wav {run}/out.wav";
    for (int tick : kHandsShots)
        options += " --screenshot-at " + std::to_string(tick) + ":{run}/" + std::to_string(tick) + ".png";
    return zeruz_test::RunSharedPlayer("DemoRiderRoad", options + zeruz_test::kSharedSmallDeviceOption, {{"keys.txt", keys}, zeruz_test::SharedSmallDeviceInput()});
}

// The stick run's log, or "" when the player failed; its sound's file in
// *wav.
std::string RunTwoStickPushes(std::string* wav)
{
    const zeruz_test::SharedRun run = StickPushRun();
    *wav = run.File("out.wav");
    EXPECT_TRUE(run.Succeeded()) << run.log;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    return run.Succeeded() ? run.log : std::string();
}

// One level frame of the stick run as the rider's pose step makes it: its
// frame count, level time, the stick's x, the lateral offset after the
// step, the step's slide and the drift's ticks, level and value.
struct SteerFrame
{
    int frame = 0;
    double level = 0, stick = 0, lateral = 0, delta = 0;
    int ticks = 0;
    double driftLevel = 0, intensity = 0;
};

// The level frames of a run's traces (frame=N time=T ... unscaledTime=U),
// each at level time T less the level's start and a frame, with the
// stick's x of the last push at or before its tick (U less a frame), stepped
// through the rider's steering at the frame's delta: the plain bike
// (radius 0.42, edge zone 2.5) between the level's bounds of +-3 with the
// default tunables (movement speed 15 and lerp 40, a linear input curve,
// slide and strive 1, no curve push), each frame
//  - the offset follows its target by min(24 dt, 1), within the bounds
//    less the radius;
//  - the edge factor f is 1, or the room left to the bound the stick
//    points at over the edge zone once that room is less than it;
//  - the move command gains 5.5 dt times the stick, within +-1, and eases
//    to 0 by dt (21 - 18 f) while f < 1 or the stick rests;
//  - its smoothed copy eases to it by min(40 dt, 1), and the target moves
//    15 dt times that, within the bounds less the radius;
//  - with no curve push the drift step holds the target, and the offset
//    with it, 0.2 further in;
// and the drift score: the step's slide counts while the stick and the
// slide have been over 0.1 within the last 0.04 s and the stick does not
// oppose the slide so far, each unit of it a tick and a half level (two
// ticks a full drift), all of it lost once the slide stops counting; the
// drift value eases to the level by 8 dt.
std::vector<SteerFrame> SteerStickRun(const std::string& log)
{
    const double started = zeruz_test::LevelStartedAt(log), dt = 1.0 / 60.0;
    std::vector<SteerFrame> frames;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        int frame = 0;
        double time = 0, delta = 0, unscaled = 0;
        int steps = 0;
        if (std::sscanf(line.c_str(), "frame=%d time=%lf deltaTime=%lf unscaledTime=%lf fixedSteps=%d", &frame, &time, &delta, &unscaled, &steps) != 5)
            continue;
        SteerFrame f;
        f.frame = frame;
        f.level = time - started - dt;
        for (const StickPush& push : kStickPushes)
            if (unscaled - dt >= push.at)
                f.stick = push.x;
        if (started >= 0.0 && f.level > -1e-4)
            frames.push_back(f);
    }
    const double radius = 0.42, zone = 2.5, low = -3.0, high = 3.0, inner = high - radius - 0.2;
    double x = 0, target = 0, move = 0, smooth = 0, slid = 0, gap = 0, level = 0, value = 0;
    int ticks = 0;
    for (SteerFrame& f : frames)
    {
        const double s = f.stick, before = x;
        x = std::clamp(x + (target - x) * std::min(24.0 * dt, 1.0), low + radius, high - radius);
        double edge = 1.0;
        if (s > 0.0 && high < zone + x + radius)
            edge = (high - x - radius) / zone;
        if (s < 0.0 && low > x - radius - zone)
            edge = std::fabs(radius + low - x) / zone;
        move = std::clamp(move + dt * 5.5 * s, -1.0, 1.0);
        if (edge < 1.0 || std::fabs(s) < 0.1)
            move += (0.0 - move) * dt * (21.0 - 18.0 * edge);
        smooth += (move - smooth) * std::min(40.0 * dt, 1.0);
        target = std::clamp(target + 15.0 * dt * smooth, low + radius, high - radius);
        const double held = target - std::clamp(target, -inner, inner);
        target -= held, x -= held;
        f.lateral = x;
        f.delta = x - before;
        gap = std::fabs(s) > 0.1 && std::fabs(f.delta) > 0.1 ? 0.0 : gap + dt;
        const bool opposes = (s < 0.0 && slid > 0.0) || (s > 0.0 && slid < 0.0);
        if (gap <= 0.04 && !opposes)
        {
            slid += f.delta;
            if (std::fabs(slid) >= 1.0)
                ++ticks, slid = 0.0, level = std::min(level + 0.5, 1.0);
        }
        else
            ticks = 0, slid = 0.0, level = 0.0;
        value += (level - value) * 8.0 * dt;
        f.ticks = ticks, f.driftLevel = level, f.intensity = value;
    }
    return frames;
}

// The model's frame nearest a level time; null when there is none within
// half a frame.
const SteerFrame* SteerFrameAt(const std::vector<SteerFrame>& frames, double level)
{
    for (const SteerFrame& f : frames)
        if (std::fabs(f.level - level) < 0.5 / 60.0)
            return &f;
    return nullptr;
}

// The rider is the controlled player: the stick full right from about 2 s
// of level time to 2.8 s steers it towards the right bound (lateral 3),
// where the drift step keeps it its radius and 0.2 inside (2.38); let go,
// it glides on to that limit as its move command eases out; full left
// from 4 to 4.8 s takes it to the mirror place.  Every level second's
// offset is the steering's (above) at the flow's 60 frames a second.
// Each push starts a turn, which plays the turn sound once: its 1500 Hz
// tone of 0.15 s at a pitch of 0.9 to 1.1, so 1350 to 1650 Hz for 0.136
// to 0.167 s; letting go starts none.
TEST(PlayerBinary, APadStickInAnEventScriptSteersTheLevelRiderToTheBoundsEitherSide)
{
    zeruz_test::TempDir dir;
    std::string wav;
    const std::string log = RunTwoStickPushes(&wav);
    ASSERT_FALSE(log.empty());
    const std::vector<SteerFrame> model = SteerStickRun(log);
    const double dsp = zeruz_test::LevelStartDsp(log);
    ASSERT_FALSE(model.empty()) << log;
    ASSERT_GE(dsp, 0.0) << log;
    std::vector<double> lateral, levels, input, drift;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        int s = 0;
        double level = 0, distance = 0, speed = 0, l = 0, height = 0, x = 0, y = 0, z = 0, h = 0, stick = 0, steering = 0;
        if (std::sscanf(line.c_str(), "second %d level=%lf distance=%lf speed=%lf lateral=%lf height=%lf position=%lf,%lf,%lf", &s, &level, &distance,
                        &speed, &l, &height, &x, &y, &z) == 9)
            lateral.push_back(l), levels.push_back(level);
        int frame = 0, ticks = 0, drifting = 0;
        double dt = 0, delta = 0, dl = 0, dv = 0;
        if (std::sscanf(line.c_str(), "drift frame=%d level-time=%lf delta=%lf ticks=%d drifting=%d level=%lf intensity=%lf", &frame, &dt, &delta, &ticks,
                        &drifting, &dl, &dv) == 7 &&
            dv > 0.05)
            drift.push_back(dt);
        else if (std::sscanf(line.c_str(), "steer input=%lf stick=%lf steering=%lf", &h, &stick, &steering) == 3)
        {
            input.push_back(h);
            // The plain stick mapping: the stick is the input.
            EXPECT_EQ(stick, h) << line;
        }
    }
    ASSERT_GE(lateral.size(), 6u) << log;
    ASSERT_EQ(input.size(), lateral.size()) << log;
    // Seconds 0 and 1 untouched; 3 s is after the stick's push right.
    for (int s : {0, 1})
    {
        EXPECT_EQ(lateral[s], 0.0) << s;
        EXPECT_EQ(input[s], 0.0) << s;
    }
    EXPECT_EQ(input[2], 1.0);
    EXPECT_EQ(input[3], 0.0);
    EXPECT_EQ(input[4], -1.0);
    EXPECT_EQ(input[5], 0.0);
    for (size_t s = 0; s < lateral.size(); ++s)
    {
        const SteerFrame* f = SteerFrameAt(model, levels[s]);
        ASSERT_NE(f, nullptr) << "second " << s << " at " << levels[s];
        EXPECT_NEAR(lateral[s], f->lateral, 1e-3) << "second " << s;
    }
    const double inner = 3.0 - 0.42 - 0.2;
    EXPECT_GT(lateral[3], 1.0);
    EXPECT_LE(lateral[3], inner + 1e-4);
    // Released, it glides on to the limit; the left push mirrors the right.
    EXPECT_GT(lateral[4], lateral[3]);
    EXPECT_NEAR(lateral[4], inner, 0.01);
    EXPECT_NEAR(lateral[5], -lateral[3], 0.01);

    // Heard: the longest tone run of the pitch's range near each push's
    // first frame (in the capture's time: the level's first frame is its
    // "dsp" time), and no tone anywhere else but where the drift loop
    // sounds (the slides drift: the loop's tone, up to 1144 Hz, spreads
    // into the band in 10 ms windows; the next case hears it).
    const std::vector<double> left = LeftSamples(dir, wav);
    ASSERT_GT(left.size(), size_t(48000 * 5)) << log;
    ASSERT_FALSE(drift.empty()) << log;
    auto drifting = [&](double t) {
        for (double d : drift)
            if (std::fabs(dsp + d - t) < 0.1)
                return true;
        return false;
    };
    double pushes[2] = {-1, -1};
    for (const SteerFrame& f : model)
        for (int k = 0; k < 2; ++k)
            if (pushes[k] < 0.0 && f.stick == (k == 0 ? 1.0 : -1.0))
                pushes[k] = dsp + f.level;
    ASSERT_GT(pushes[0], 0.0);
    ASSERT_GT(pushes[1], 0.0);
    double longest[2] = {0, 0};
    for (double f = 1350.0; f <= 1650.0; f += 50.0)
        for (const auto& run : ToneRuns(left, 48000.0, f, 0.05))
        {
            if (drifting(run.first) && std::fabs(run.first - pushes[0]) >= 0.1 && std::fabs(run.first - pushes[1]) >= 0.1)
                continue;
            const int k = std::fabs(run.first - pushes[0]) < 0.1 ? 0 : std::fabs(run.first - pushes[1]) < 0.1 ? 1 : -1;
            ASSERT_NE(k, -1) << "a tone at " << run.first << " s, " << f << " Hz";
            longest[k] = std::max(longest[k], run.second);
        }
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_GE(longest[k], 0.136 - 0.02) << pushes[k];
        EXPECT_LE(longest[k], 0.167 + 0.02) << pushes[k];
    }
}

// Goertzel's amplitude (2 |X| / N) of frequency f in the samples from
// start, over a length in seconds.
double ToneAmplitude(const std::vector<double>& samples, double rate, double start, double length, double f)
{
    const size_t from = size_t(std::max(start, 0.0) * rate), n = size_t(length * rate);
    const double k = 2.0 * std::cos(2.0 * M_PI * f / rate);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + n && i < samples.size(); ++i)
    {
        const double s = samples[i] + k * s1 - s2;
        s2 = s1, s1 = s;
    }
    return 2.0 * std::sqrt(std::max(s1 * s1 + s2 * s2 - k * s1 * s2, 0.0)) / double(n);
}

// The strongest frequency (10 Hz steps) in a band and its amplitude.
std::pair<double, double> StrongestTone(const std::vector<double>& samples, double rate, double start, double length, double low, double high)
{
    std::pair<double, double> best{0.0, 0.0};
    for (double f = low; f <= high; f += 10.0)
    {
        const double a = ToneAmplitude(samples, rate, start, length, f);
        if (a > best.second)
            best = {f, a};
    }
    return best;
}

// The same two pushes as above, with the level's drift score on: the
// steering's slides (above) counted while the stick pushes the way they
// go.  At 60 frames a second the push right from the centre counts a
// little over one unit (one tick: level 0.5) before its slide falls under
// 0.1 a frame, the push left from the right bound over three (level 1).
// The drift value follows the level at eight times the frame time and
// the drift loop (an 1100 Hz tone, looped) plays at that volume and at
// that value plus 0.1 as its pitch: heard at 1100 (v + 0.1) Hz while the
// rider slides, silent before.
TEST(PlayerBinary, TheDriftLoopIsHeardWhileTheRiderSlidesAtThePitchOfItsDrift)
{
    zeruz_test::TempDir dir;
    std::string wav;
    const std::string log = RunTwoStickPushes(&wav);
    ASSERT_FALSE(log.empty());
    const std::vector<SteerFrame> model = SteerStickRun(log);
    const double dsp = zeruz_test::LevelStartDsp(log);
    ASSERT_GE(dsp, 0.0) << log;
    struct Frame
    {
        double t, delta, level, value;
        int frame, ticks;
    };
    std::vector<Frame> frames;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        int drifting = 0;
        Frame f{};
        if (std::sscanf(line.c_str(), "drift frame=%d level-time=%lf delta=%lf ticks=%d drifting=%d level=%lf intensity=%lf", &f.frame, &f.t, &f.delta,
                        &f.ticks, &drifting, &f.level, &f.value) == 7)
            frames.push_back(f);
    }
    ASSERT_FALSE(frames.empty()) << log;
    double peak[2] = {0, 0}, level[2] = {0, 0}, modelPeak[2] = {0, 0};
    double previous = 0;
    for (const Frame& f : frames)
    {
        // Nothing slides before the first push.
        EXPECT_GE(f.t, 2.0) << f.t;
        const int push = f.t < 3.9 ? 0 : 1;
        peak[push] = std::max(peak[push], f.value);
        level[push] = std::max(level[push], f.level);
        // The value moves an eighth-times-frame share toward the level (or
        // toward 0 once the slide ends) each frame.
        EXPECT_LE(std::fabs(f.value - previous), 8.0 / 60.0 + 1e-3) << f.t;
        previous = f.value;
        // Each frame's slide, ticks, level and value are the steering's.
        const auto m = std::find_if(model.begin(), model.end(), [&](const SteerFrame& s) { return s.frame == f.frame; });
        ASSERT_NE(m, model.end()) << "frame " << f.frame;
        EXPECT_NEAR(f.t, m->level, 1e-3) << f.frame;
        EXPECT_NEAR(f.delta, m->delta, 1e-3) << f.t;
        EXPECT_EQ(f.ticks, m->ticks) << f.t;
        EXPECT_EQ(f.level, m->driftLevel) << f.t;
        EXPECT_NEAR(f.value, m->intensity, 2e-3) << f.t;
    }
    for (const SteerFrame& s : model)
        modelPeak[s.level < 3.9 ? 0 : 1] = std::max(modelPeak[s.level < 3.9 ? 0 : 1], s.intensity);
    EXPECT_EQ(level[0], 0.5);
    EXPECT_EQ(level[1], 1.0);
    for (int k = 0; k < 2; ++k)
        EXPECT_NEAR(peak[k], modelPeak[k], 2e-3) << k;
    EXPECT_GT(peak[0], 0.3);
    EXPECT_LT(peak[0], 0.5);
    EXPECT_GT(peak[1], 0.8);

    const std::vector<double> left = LeftSamples(dir, wav);
    ASSERT_GT(left.size(), size_t(48000 * 5)) << log;
    const double rate = 48000.0, window = 0.04;
    // Level times below, heard at the capture's time: the level's first
    // frame is at its "dsp" time.  The song's clicks, every half second of
    // the level (from 30 ms before), spread over every frequency for a
    // window: windows touching one are left out.
    auto nearClick = [&](double t) {
        const double c = 0.5 * std::round((t + 0.03) / 0.5);
        return t + window > c - 0.03 && t < c + 0.01;
    };
    // The drift values logged from 0.08 s before a window to 0.06 s after
    // it (the level's clock and the capture's are a frame or two apart).
    auto valuesAround = [&](double t, double* low, double* high) {
        *low = 2.0, *high = -1.0;
        for (const Frame& f : frames)
            if (f.t >= t - 0.08 && f.t <= t + window + 0.06)
                *low = std::min(*low, f.value), *high = std::max(*high, f.value);
        return *high >= *low;
    };
    // Before the first push: silence around the loop's pitch between clicks.
    for (double t = 0.6; t < 1.9; t += window)
        if (!nearClick(t))
        {
            EXPECT_LT(StrongestTone(left, rate, dsp + t, window, 1050.0, 1200.0).second, 0.01) << t;
        }
    // The second slide: loud near its value's peak (0.87: 1060 Hz), and
    // wherever the tone stands out its pitch is the drift value's.
    double loudest = 0;
    int followed = 0;
    for (double t = 4.1; t < 4.65; t += 0.02)
    {
        if (nearClick(t))
            continue;
        const std::pair<double, double> tone = StrongestTone(left, rate, dsp + t, window, 300.0, 1300.0);
        double low = 0, high = 0;
        if (tone.second < 0.05 || !valuesAround(t, &low, &high))
            continue;
        EXPECT_GE(tone.first, 1100.0 * (low + 0.1) - 60.0) << t;
        EXPECT_LE(tone.first, 1100.0 * (high + 0.1) + 60.0) << t;
        ++followed;
        if (high > 0.8)
            loudest = std::max(loudest, StrongestTone(left, rate, dsp + t, window, 1100.0 * (low + 0.1) - 60.0, 1100.0 * (high + 0.1) + 60.0).second);
    }
    EXPECT_GE(followed, 5);
    EXPECT_GT(loudest, 0.1);
}
}  // namespace

namespace
{
// What the level probe logged of a restart: the restart's line, the rider
// on the two frames after it and the level seconds from it on.
struct ProbeAfterRestart
{
    double level, distance, lateral, height, x, y, z;
};
struct ProbeRestarts
{
    int count = 0, checkpoint = -2;
    double started = -1, from = 0, to = 0, at = 0, level = 0, music = 0, distance = 0;
    std::vector<ProbeAfterRestart> after;
    std::vector<std::pair<int, double>> seconds;
};
ProbeRestarts ReadProbeRestarts(const std::string& log)
{
    ProbeRestarts r;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        if (std::sscanf(line.c_str(), "playing at time %lf", &r.started) == 1)
            continue;
        if (std::sscanf(line.c_str(), "restart from %lf at %lf time=%lf checkpoint=%d level=%lf music=%lf distance=%lf", &r.from, &r.to, &r.at, &r.checkpoint,
                        &r.level, &r.music, &r.distance) == 7)
        {
            ++r.count;
            continue;
        }
        ProbeAfterRestart a{};
        if (std::sscanf(line.c_str(), "after restart level=%lf distance=%lf lateral=%lf height=%lf position=%lf,%lf,%lf", &a.level, &a.distance, &a.lateral,
                        &a.height, &a.x, &a.y, &a.z) == 7)
        {
            r.after.push_back(a);
            continue;
        }
        int s = 0;
        double l = 0;
        if (r.count > 0 && std::sscanf(line.c_str(), "level second %d level=%lf", &s, &l) == 2)
            r.seconds.emplace_back(s, l);
    }
    return r;
}
}  // namespace

namespace
{
// bin/DemoWeaveRestartRoad: bin/DemoWeaveRoad whose main actor opens one
// required timed action at frame 530, its moment 30 frames on (9.33 s) and
// 10 late frames, so its late span runs out 9.5 s in, after the speed pad's
// hit near 6.93 s and the 2 s of its shake, past the level's first
// checkpoint (5 s) and before its second (10 s).  Played from the title as
// the weave runs play it, the pad's A pressed on the timed actions' moments
// (3.5 s and every 4 s), by two players: one leaves the required action
// unpressed the first time, so the flow fails the run as its late span
// ends and restarts it at the 5 s checkpoint, and meets it in the restarted
// run; the other meets it the first time and plays straight through.
constexpr int kRequiredFrame = 530;
constexpr double kRequiredMoment = (kRequiredFrame + 30) / 60.0, kRestartCheckpoint = 5.0;
// The frame the flow restarts the failing player's run on (the frame a
// tick presents is the tick's plus 2): the failure at 9.5 s (frame 620),
// the crash's 31 frames and 30 more of the flow's before its restart.  The
// restart's frame still steps at the crash's time scale, so its level time
// reads the checkpoint's on that frame and the next, and from the frame
// after those each reads a frame more: a frame F reads 5 + (F - R - 2) / 60.
constexpr int kRestartFrame = 681;
// The host's time of a press on a level moment of the restarted run: a
// millisecond before the frame that reads two frames before the moment (a
// frame's host time is its number's less two frames).  The first pass's
// presses reach the frame that reads a frame before: the restarted run's
// level clock lost a frame to the judge's at the restart, and the judge's
// moment is the same for both (its windows that were under way at the
// checkpoint's time open again on the restart's frame and count from it).
double RestartedPassPress(double moment)
{
    return (kRestartFrame + std::round((moment - kRestartCheckpoint) * 60.0) - 2.0) / 60.0 - 0.001;
}
// The restarted run's shot: half a second after the restart, before the
// weave's first shift at 6 s.
constexpr int kRestartShotAfter = 30, kRestartShotTick = kRestartFrame - 2 + kRestartShotAfter;
// The failing player's run: to past 15 s of level time in the restarted
// run, with its sound ({run}/out.wav) and the shot.
constexpr int kRestartRunFrames = kRestartFrame - 2 + 10 * 60 + 20;
std::string RestartRoadEvents(bool meetsItFirst)
{
    std::string events = kWeaveRoadStart + std::string(kSongRoadTap);
    for (double moment : {3.5, 7.5})
        events += PadPressAt(FirstPassPress(moment));
    if (meetsItFirst)
    {
        for (double moment : {kRequiredMoment, 11.5, 15.5})
            events += PadPressAt(FirstPassPress(moment));
        return events;
    }
    for (double moment : {7.5, kRequiredMoment, 11.5})
        events += PadPressAt(RestartedPassPress(moment));
    return events;
}
zeruz_test::SharedRun RestartRoadRun()
{
    return zeruz_test::RunSharedPlayer("DemoWeaveRestartRoad",
                                       "--frames " + std::to_string(kRestartRunFrames) + " --trace-time --events {run}/tap.events --audio-wav {run}/out.wav" +
                                           " --screenshot-at " + std::to_string(kRestartShotTick) + ":{run}/restarted.png" + zeruz_test::kSharedSmallDeviceOption,
                                       {{"tap.events", RestartRoadEvents(false)}, zeruz_test::SharedSmallDeviceInput()});
}
// The other player's, to past 15 s of level time, its log only.
zeruz_test::SharedRun RestartRoadStraightRun()
{
    return zeruz_test::RunSharedPlayer("DemoWeaveRestartRoad", "--frames 980 --trace-time --events {run}/tap.events" + std::string(zeruz_test::kSharedSmallDeviceOption),
                                       {{"tap.events", RestartRoadEvents(true)}, zeruz_test::SharedSmallDeviceInput()});
}

// What the level's main actor logged of the restart road's run: its runs
// and the restart's music time.
struct RestartRoadLog
{
    zeruz_test::LevelRuns runs;
    double restartMusic = -1.0;
};
RestartRoadLog ReadRestartRoadLog(const std::string& log)
{
    RestartRoadLog r;
    r.runs = zeruz_test::ReadLevelRuns(log);
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kDemoLevelLogPrefix))
    {
        int state = -1, at = -1;
        double music = 0.0, level = 0.0;
        if (std::sscanf(line.c_str(), "flow state %d frame %d music=%lf level=%lf", &state, &at, &music, &level) == 4 && state == 3)
            r.restartMusic = music;
    }
    return r;
}

// Each traced frame's unscaled time (--trace-time), -1 where untraced.
std::vector<double> TracedUnscaledTimes(const std::string& log)
{
    std::vector<double> times;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        int frame = 0;
        double t = 0, dt = 0, u = 0;
        if (std::sscanf(line.c_str(), "frame=%d time=%lf deltaTime=%lf unscaledTime=%lf", &frame, &t, &dt, &u) != 4 || frame < 0)
            continue;
        if (size_t(frame) >= times.size())
            times.resize(size_t(frame) + 1, -1.0);
        times[size_t(frame)] = u;
    }
    return times;
}
}  // namespace

// The restart road's failing player (above): the flow fails the run as the
// required action's late span runs out, 9.5 s in, and restarts it at the
// last checkpoint passed, the 5 s one (the level's first).  Level time and
// the flow's music go back to it at once, the rider rides on from slot 0's
// distance there, on the track's centre (the restart puts its lateral
// offset back to 0, where the weave had taken it) a radius above the
// ground, and the level clock's seconds 5 and 6 come again, the first on
// the restart's own frame; the required action opens again and, met, the
// run goes on.  Seen: through the game camera, which follows the rider, the
// rider stands where the camera maths puts it at the restarted run's level
// time.  Heard: the song goes on from the checkpoint's beat, its clicks a
// beat (24000 samples) apart after the restart as before it, the first
// within a frame and a half of the restart's frame.
TEST(PlayerBinary, AnUnpressedRequiredActionFailsTheSongLevelAsItsLateSpanEndsAndTheFlowRestartsItAtTheCheckpointPassed)
{
    const zeruz_test::SharedRun run = RestartRoadRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const std::string& log = run.log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const double frame = 1.0 / 60.0;

    const RestartRoadLog road = ReadRestartRoadLog(log);
    const zeruz_test::LevelRuns& runs = road.runs;
    ASSERT_EQ(runs.failTimes.size(), 1u) << log;
    // The moment at frame 560 (9.33 s), the late span's 10 frames on.
    EXPECT_GE(runs.failTimes[0], 9.5 - 0.5 * frame) << "not before the late span runs out";
    EXPECT_LE(runs.failTimes[0], 9.5 + 1.5 * frame);
    ASSERT_EQ(runs.restartFrames.size(), 1u) << log;
    EXPECT_GT(runs.restartFrames[0], runs.failFrames[0]);
    // Opened in each run, 0.5 s before its moment; met in the second, which
    // plays on (no second failure) to past 15 s.
    ASSERT_EQ(runs.requiredFrames.size(), 2u) << log;
    EXPECT_LT(runs.requiredFrames[0], runs.failFrames[0]);
    EXPECT_EQ(runs.requiredFrames[1], kRestartFrame + 1 + static_cast<int>(std::lround((kRequiredMoment - 0.5 - kRestartCheckpoint) * 60.0)));

    const ProbeRestarts restart = ReadProbeRestarts(log);
    ASSERT_EQ(restart.count, 1) << log;
    EXPECT_EQ(restart.checkpoint, 0);
    const double from = restart.from, to = restart.to, level = restart.level;
    EXPECT_NEAR(restart.distance, SlotDistance(to), 1e-5);
    EXPECT_EQ(restart.after.size(), 2u) << log;
    for (const ProbeAfterRestart& a : restart.after)
    {
        // The first two frames on from the checkpoint's place, at the
        // track's centre a radius above the ground.
        EXPECT_GE(a.level, to);
        EXPECT_LT(a.level, to + 2.0 * frame);
        EXPECT_NEAR(a.distance, SlotDistance(a.level), 1e-4) << a.level;
        EXPECT_EQ(a.lateral, 0.0) << a.level;
        EXPECT_NEAR(a.height, 0.42, 1e-4) << a.level;
        double cx = 0, cz = 0, rx = 0, rz = 0;
        TrackAt(a.distance, &cx, &cz, &rx, &rz);
        EXPECT_NEAR(a.x, cx, 0.06) << a.level;
        EXPECT_NEAR(a.y, 0.42, 1e-4) << a.level;
        EXPECT_NEAR(a.z, cz, 0.06) << a.level;
    }
    const std::vector<std::pair<int, double>>& seconds = restart.seconds;
    // From the last frame the failed run played.
    EXPECT_NEAR(from, runs.failTimes[0], 1.5 * frame);
    // Logged to nine digits, the time reads back as the same float.
    EXPECT_EQ(static_cast<float>(to), Seconds(300));
    EXPECT_EQ(level, to);
    EXPECT_NEAR(runs.restartTimes[0], to, 1e-4);
    EXPECT_NEAR(road.restartMusic, to, 1e-3) << "the music is sought with the level";
    ASSERT_GE(seconds.size(), 2u) << log;
    EXPECT_EQ(seconds[0].first, 5);
    EXPECT_EQ(seconds[0].second, to);
    EXPECT_EQ(seconds[1].first, 6);
    EXPECT_EQ(seconds.back().first, 15) << "the restarted run plays on";

    // Seen: the shot's level time is the restart's and the traced time
    // since its frame, less a frame (the runner's clock, which the flow
    // logs, runs a frame behind the trace's); the rider on the centre line.
    const int shotTick = kRestartShotTick, restartFrame = runs.restartFrames[0];
    ASSERT_EQ(restartFrame, kRestartFrame) << "the restarted run's presses and shot are timed from its frame";
    const std::vector<double> traced = zeruz_test::TracedFrameTimes(log, shotTick + 3);
    const double shotLevel = runs.restartTimes[0] + traced[size_t(shotTick + 2)] - traced[size_t(restartFrame)] - frame;
    EXPECT_NEAR(shotLevel, to + kRestartShotAfter * frame, 1.5 * frame);
    ASSERT_LT(shotLevel, 6.0) << "before the weave";
    const zeruz_test::Png png = zeruz_test::ReadPng(run.File("restarted.png"));
    ASSERT_TRUE(png.read);
    const levelview::RiderView want = levelview::ExpectedRider(shotLevel, 0.0, png.width, png.height);
    const levelview::RiderBox got = levelview::FindRider(png);
    const double riderHeight = want.bottom - want.top;
    ASSERT_GT(got.count, Area(png, 1000));
    EXPECT_NEAR(got.top, want.top, 0.08 * riderHeight);
    EXPECT_NEAR(got.bottom, want.bottom, 0.08 * riderHeight);
    EXPECT_NEAR(got.column, want.column, Rows(png, 45.0));

    // Heard: the level's first click after the level's start in the capture
    // (the title's clicks come first) is its music's beat 0; the flow
    // restarts the music at the checkpoint's song time in the frame before
    // the one its main actor logs the restart in (it runs after them), so
    // the song's beat 11 (5.5 s) sounds half a second further on in the
    // capture than the host's clock ran from the level's first frame to
    // that one (beat 10 sounds on that frame, too quiet to tell from the
    // rider's loops: the mixer follows the section start's time scale,
    // which eases in from its least value).  The level's clock stands on the
    // checkpoint's time for the eased frames while the song plays on, so the
    // flow's drift check sets the song back onto it once, within the first
    // second; from then on the song's clicks come a beat (24000 samples)
    // apart, each at its beat's level time on the restarted run's clock.
    zeruz_test::TempDir dir;
    const std::vector<double> left = LeftSamples(dir, run.File("out.wav"));
    const double dsp = zeruz_test::LevelStartDsp(log), started = zeruz_test::LevelStartedAt(log);
    ASSERT_GT(dsp, 0.0) << log;
    const auto onsetsOver = [&](double level, double from) {
        std::vector<double> found;
        for (size_t i = static_cast<size_t>(from * 48000.0); i < left.size(); ++i)
            if (std::fabs(left[i]) > level && (found.empty() || double(i) / 48000.0 > found.back() + 0.01))
                found.push_back(double(i) / 48000.0);
        return found;
    };
    const std::vector<double> clicks = onsetsOver(0.3, dsp);
    ASSERT_FALSE(clicks.empty());
    const std::vector<double> unscaled = TracedUnscaledTimes(log), times = zeruz_test::TracedFrameTimes(log, restartFrame + 1);
    int startFrame = -1;
    for (int f = 0; f <= restartFrame && startFrame < 0; ++f)
        if (std::fabs(times[size_t(f)] - started) < 1e-6)
            startFrame = f;
    ASSERT_GE(startFrame, 0) << log;
    ASSERT_LT(size_t(restartFrame), unscaled.size());
    const auto captured = [&](int f) { return clicks[0] + unscaled[size_t(f)] - unscaled[size_t(startFrame)]; };
    const double restartAt = captured(restartFrame - 1);
    // The crash stopped the song: no click from its last beat to the restart's.
    const std::vector<double> heard = onsetsOver(0.3, captured(runs.failFrames[0]) + 0.6);
    ASSERT_FALSE(heard.empty());
    EXPECT_NEAR(heard[0], restartAt + 0.5, 1.5 * frame) << "the beat after the checkpoint's, half a second after the restart";
    // The restarted run's level time at a capture time: the level reads the
    // checkpoint's time two frames after the restart's, and a frame more
    // each frame from then on; its frame's level a frame on, as it steps.
    const auto levelAt = [&](double t) { return kRestartCheckpoint + (t - captured(restartFrame + 2)) + frame; };
    std::vector<double> beats;
    for (double t : clicks)
        if (t > restartAt + 1.0 && t < restartAt + 5.0)
            beats.push_back(t);
    ASSERT_GE(beats.size(), 7u) << "the beats from 6 s to 9 s";
    for (size_t i = 0; i < beats.size(); ++i)
    {
        const double level = levelAt(beats[i]);
        EXPECT_NEAR(level, 0.5 * std::round(level / 0.5), 1.5 * frame) << "on its beat: " << beats[i];
        if (i > 0)
        {
            EXPECT_EQ(std::lround((beats[i] - beats[i - 1]) * 48000.0), 24000) << i;
        }
    }
}

namespace
{
// Whether the centre line crosses a coin's trigger box (1.5 wide and deep,
// reaching back along -z from the coin at x, z): the track reaches z at
// distance z / 100.
bool InCoinBox(double x, double z)
{
    bool crosses = false;
    for (double dz = 0.0; dz <= 1.5; dz += 0.05)
    {
        double cx = 0, cz = 0, rx = 0, rz = 0;
        TrackAt((z - dz) / 100.0, &cx, &cz, &rx, &rz);
        crosses = crosses || std::fabs(cx - x) < 0.75;
    }
    return crosses;
}
}  // namespace

// The level's coins (descriptions/level-props.txt): three on the track's
// centre line at track times 2, 2.5 and 3, two more 2 to the side at 3.5
// and 4, each 1 above the ground with a trigger box 1.5 wide and deep
// reaching back along -z from it.  The rider, riding the centre line
// without input, collects a coin when its path crosses that box; a
// collected coin is hidden once its collect animation ends.  Two runs
// collect the same coins.
TEST(PlayerBinary, TheRiderCollectsTheCoinsInItsLaneAndTheyStopBeingDrawn)
{
    struct Coin
    {
        double t, side;
    } coins[] = {{2.0, 0.0}, {2.5, 0.0}, {3.0, 0.0}, {3.5, 2.0}, {4.0, 2.0}};
    std::string expected;
    for (const Coin& c : coins)
    {
        const double x = 0.1 * (c.t - 10.0) * (c.t - 10.0) + c.side, z = 5.0 * c.t;
        expected += InCoinBox(x, z) ? '1' : '0';
    }
    ASSERT_EQ(expected, "11100") << "the lane maths";
    std::string hidden;
    for (char c : expected)
        hidden += c == '1' ? '0' : '1';

    std::vector<std::string> finals;
    for (int run = 0; run < 2; ++run)
    {
        // To 8 s of level time, past the last coin the rider reaches.
        const zeruz_test::SharedRun song = run == 0 ? SongWeaveRun() : SongWeaveSecondRun();
        const std::string log = SongLevelLog(song, WeaveTickAt(8.0));
        ASSERT_FALSE(log.empty()) << song.log;
        EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
        std::string last, lastShown;
        int seconds = 0;
        for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
        {
            int second = 0, count = 0;
            char shown[16] = {}, collected[16] = {};
            if (std::sscanf(line.c_str(), "props second %d count=%d shown=%15s collected=%15s", &second, &count, shown, collected) != 4)
                continue;
            ++seconds;
            // The five coins lead the list; the crate and the row follow.
            EXPECT_GE(count, 5) << line;
            // A coin once collected stays collected, and is never shown
            // again after its collect animation.
            for (size_t i = 0; i < last.size(); ++i)
                if (last[i] == '1')
                {
                    EXPECT_EQ(collected[i], '1') << line;
                }
            last = std::string(collected).substr(0, 5);
            lastShown = std::string(shown).substr(0, 5);
        }
        EXPECT_GE(seconds, 7) << log;
        EXPECT_EQ(last, expected) << log;
        EXPECT_EQ(lastShown, hidden) << log;
        finals.push_back(last);
    }
    EXPECT_EQ(finals[0], finals[1]);
}

namespace
{
// The runs of 10 ms windows in which a tone of frequency f stands above
// half an amplitude (Goertzel's amplitude 2 |X| / N), as (start, length) in
// seconds; runs of less than 50 ms are the song's clicks, which spread over
// every frequency for a window, and are left out.
std::vector<std::pair<double, double>> ToneRuns(const std::vector<double>& samples, double rate, double f, double amplitude)
{
    const size_t n = size_t(rate * 0.01);
    std::vector<std::pair<double, double>> runs;
    bool in = false;
    for (size_t w = 0; w + n <= samples.size(); w += n)
    {
        const double k = 2.0 * std::cos(2.0 * M_PI * f / rate);
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const double s = samples[w + i] + k * s1 - s2;
            s2 = s1, s1 = s;
        }
        const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        const bool on = 2.0 * std::sqrt(std::max(power, 0.0)) / double(n) > 0.5 * amplitude;
        const double t = double(w) / rate;
        if (on && !in)
            runs.push_back({t, 0.0});
        if (on)
            runs.back().second = t + 0.01 - runs.back().first;
        in = on;
    }
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const std::pair<double, double>& r) { return r.second < 0.05; }), runs.end());
    return runs;
}
}  // namespace

// The first 22 s of a weave run's capture on the level's clock: from the
// song's first click after the level's start (the title's own clicks come
// before it).
static void WeaveLevelSamples(zeruz_test::TempDir& dir, const zeruz_test::SharedRun& song, std::vector<double>* out)
{
    std::vector<double>& left = *out;
    left = LeftSamples(dir, song.File("out.wav"));
    const double dsp = zeruz_test::LevelStartDsp(song.log);
    ASSERT_GT(dsp, 0.0) << song.log;
    size_t start = static_cast<size_t>(dsp * 48000.0);
    while (start < left.size() && std::fabs(left[start]) <= 0.3)
        ++start;
    ASSERT_GT(left.size(), start + size_t(48000 * 22)) << song.log;
    left.erase(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(start));
    left.resize(48000 * 22);
}

// The score HUD's sounds in the song level's capture, played through the
// flow: each of the four timed actions (moments 3.5 s and every 4 s),
// pressed on its moment, is judged perfect and plays the perfect tone
// (1760 Hz, 0.12 s, amplitude 0.05, as the clip is described), and the
// level result when the 20 s timeline ends plays the no-rank tone (660 Hz,
// 0.4 s, amplitude 0.1): the level sets no rank thresholds.  Windows of
// 10 ms give the runs to one window, on the level's clock: the capture
// from the song's first click after the level's start (the title's own
// clicks come before it).
TEST(PlayerBinary, TheSongLevelPlaysTheScoreSoundsOfItsActionsAndItsResult)
{
    zeruz_test::TempDir dir;
    const zeruz_test::SharedRun song = SongWeaveRun();
    const std::string& log = song.log;
    ASSERT_TRUE(song.Succeeded()) << log;
    std::vector<double> left;
    ASSERT_NO_FATAL_FAILURE(WeaveLevelSamples(dir, song, &left));
    const auto perfect = ToneRuns(left, 48000.0, 1760.0, 0.05);
    ASSERT_EQ(perfect.size(), 4u) << log;
    for (size_t k = 0; k < perfect.size(); ++k)
    {
        EXPECT_NEAR(perfect[k].first, 3.5 + 4.0 * double(k), 0.1) << "action " << k;
        EXPECT_NEAR(perfect[k].second, 0.12, 0.02) << "action " << k;
    }
    const auto result = ToneRuns(left, 48000.0, 660.0, 0.1);
    ASSERT_EQ(result.size(), 1u) << log;
    EXPECT_NEAR(result[0].first, 20.0, 0.1);
    EXPECT_NEAR(result[0].second, 0.4, 0.02);
}

// The row's collect sound in the song level's capture: the row plays the
// props' collect sound from the game's sound table once, as the rider
// touches its first bar, at the rider's body.  Its tone (2860 Hz, 0.15 s,
// a tenth of full scale as the clip is described; the channel's distance
// roll-off to the listener lowers it, so the run is taken at a quarter
// of the clip's strength) is heard once, starting within the second in
// which the level's probe first reports the row collected, and for no
// longer than the clip.  The crate breaks at its first hit, so the
// breakable's hit sound (3300 Hz) is never heard.
TEST(PlayerBinary, TheSongLevelsRowSoundsItsCollectOnce)
{
    zeruz_test::TempDir dir;
    const zeruz_test::SharedRun song = SongWeaveRun();
    ASSERT_TRUE(song.Succeeded()) << song.log;
    // The row is the seventh prop: after the five coins and the crate.
    constexpr size_t kRow = 6;
    int collectedBy = -1;
    for (const std::string& line : zeruz_test::ScriptLines(song.log, Game::kLevelProbeLogPrefix))
    {
        int second = 0, count = 0;
        char shown[32] = {}, collected[32] = {};
        if (std::sscanf(line.c_str(), "props second %d count=%d shown=%31s collected=%31s", &second, &count, shown, collected) == 4 &&
            std::strlen(collected) > kRow && collected[kRow] == '1')
        {
            collectedBy = second;
            break;
        }
    }
    ASSERT_GT(collectedBy, 0) << song.log;
    std::vector<double> left;
    ASSERT_NO_FATAL_FAILURE(WeaveLevelSamples(dir, song, &left));
    const auto collect = ToneRuns(left, 48000.0, 2860.0, 0.05);
    ASSERT_EQ(collect.size(), 1u) << song.log;
    EXPECT_GT(collect[0].first, double(collectedBy - 1) - 0.02);
    EXPECT_LE(collect[0].first, double(collectedBy) + 0.02);
    EXPECT_GE(collect[0].second, 0.05);
    EXPECT_LE(collect[0].second, 0.16);
    EXPECT_TRUE(ToneRuns(left, 48000.0, 3300.0, 0.05).empty());
}

// The crate on the centre line at track time 5 (2.5, 1, 25) with its hit
// box 2 on a side, and the row of five bars from (1.6, 0, 30), one every 2
// along +z, each with a box 5 wide.  The rider riding the centre line
// passes through the crate's box, whose damage (150) breaks it at once:
// five pooled coins join the props, fly to the rider and are collected.
// It passes through the row's boxes too, which collects the row once.
// Both are hidden a second after (no pose entries), the coins once their
// collect animation ends.  Two runs end the same.
TEST(PlayerBinary, TheRiderBreaksTheCrateCollectsItsCoinsAndTheRow)
{
    auto crosses = [](double x, double z, double halfWidth, double depth) {
        bool hit = false;
        for (double dz = -depth; dz <= depth; dz += 0.05)
        {
            double cx = 0, cz = 0, rx = 0, rz = 0;
            TrackAt((z + dz) / 100.0, &cx, &cz, &rx, &rz);
            hit = hit || std::fabs(cx - x) < halfWidth;
        }
        return hit;
    };
    const double crateX = 0.1 * (5.0 - 10.0) * (5.0 - 10.0), crateZ = 25.0;
    ASSERT_TRUE(crosses(2.5, crateZ, 1.0, 1.0)) << crateX;
    bool rowHit = false;
    for (int i = 0; i < 5; ++i)
        rowHit = rowHit || crosses(1.6, 30.0 + 2.0 * i, 2.5, 1.0);
    ASSERT_TRUE(rowHit);
    // After the coins, the crate, the row and the pickup, then the fan.
    const int kCoins = 5, kPlaced = 3, kFan = 5;
    std::vector<std::string> finals;
    for (int run = 0; run < 2; ++run)
    {
        // To 11 s of level time, past the row and the fan's flights.
        const zeruz_test::SharedRun song = run == 0 ? SongWeaveRun() : SongWeaveSecondRun();
        const std::string log = SongLevelLog(song, WeaveTickAt(11.0));
        ASSERT_FALSE(log.empty()) << song.log;
        EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
        int lastCount = 0, maxCount = 0;
        std::string last, lastShown;
        for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
        {
            int second = 0, count = 0;
            char shown[32] = {}, collected[32] = {};
            if (std::sscanf(line.c_str(), "props second %d count=%d shown=%31s collected=%31s", &second, &count, shown, collected) != 4)
                continue;
            // Never more than the fan joins.
            EXPECT_LE(count, kCoins + kPlaced + kFan) << line;
            maxCount = std::max(maxCount, count);
            lastCount = count;
            last = collected;
            lastShown = shown;
        }
        EXPECT_EQ(maxCount, kCoins + kPlaced + kFan) << log;
        ASSERT_EQ(lastCount, kCoins + kPlaced + kFan) << log;
        // The crate broken, the row collected, every fan coin collected.
        EXPECT_EQ(last.substr(kCoins), std::string(kPlaced + kFan, '1')) << log;
        EXPECT_EQ(lastShown.substr(kCoins), std::string(kPlaced + kFan, '0')) << log;
        finals.push_back(last);
    }
    EXPECT_EQ(finals[0], finals[1]);
}

namespace
{
// A description's coins in file order: each game object named "Coin ..."
// with the position of its Transform.
struct PlacedCoin
{
    std::string name;
    double x = 0, z = 0;
};
std::vector<PlacedCoin> ReadPlacedCoins(const std::string& text)
{
    std::istringstream in(text);
    std::string line, type;
    int id = 0;
    std::vector<std::pair<int, PlacedCoin>> objects;  // (first component id, coin)
    std::vector<std::pair<int, std::array<double, 2>>> positions;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "object")
            words >> id >> type;
        else if (type == "GameObject" && word == "name" && line.compare(5, 5, "Coin ") == 0)
            objects.push_back({-1, PlacedCoin{line.substr(5)}});
        else if (type == "GameObject" && word == "component" && !objects.empty() && objects.back().first < 0)
            words >> objects.back().first;
        else if (type == "Transform" && word == "position")
        {
            double x = 0, y = 0, z = 0;
            words >> x >> y >> z;
            positions.push_back({id, {x, z}});
        }
    }
    std::vector<PlacedCoin> coins;
    for (auto& [transform, coin] : objects)
        for (const auto& [tid, p] : positions)
            if (tid == transform)
            {
                coin.x = p[0], coin.z = p[1];
                coins.push_back(coin);
            }
    return coins;
}

// The first "field NAME value" of a description, or -1.
int ReadIntField(const std::string& text, const std::string& name)
{
    const std::string key = "\nfield " + name + " ";
    const size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size());
}
}  // namespace

// Every coin the rider collects reaches the session's score system as one
// coin event (10), in the frame it is collected.  The coins come from the
// level's data: the placed coins whose box the centre line crosses, in the
// order the rider meets them, then the crate's fan of pooled coins
// (descriptions/prop-content.txt), which all fly to the rider.  The probe
// logs a line whenever a coin is first collected or the score system's
// count of coin events changes: on every line both counts agree, and two
// runs collect the same coins in the same order.  The pickup on the centre
// line at track time 4.5 (z 22.5) likewise reaches it as one pickup event
// (2) in the frame it is collected: its box spans z 12.5 to 22.5, its zone
// fires at most a ray's lead (1.5) before the rider enters it, and the
// gem's flight takes at most 0.13 s.  The level's pool declaration (three
// hit sparks) is made at set-up.
TEST(PlayerBinary, EveryCollectedCoinAndPickupReachesTheScoreSystemOnce)
{
    const std::string data = std::string(ZERUZ_DEMO_LEVEL_DESCRIPTION).substr(0, std::string(ZERUZ_DEMO_LEVEL_DESCRIPTION).rfind('/') + 1);
    std::vector<PlacedCoin> placed = ReadPlacedCoins(zeruz_test::ReadFile(data + "level-props.txt"));
    ASSERT_GE(placed.size(), 3u);
    std::sort(placed.begin(), placed.end(), [](const PlacedCoin& a, const PlacedCoin& b) { return a.z < b.z; });
    std::vector<std::string> expected;
    for (const PlacedCoin& c : placed)
        if (InCoinBox(c.x, c.z))
            expected.push_back(c.name);
    const size_t inLane = expected.size();
    ASSERT_GE(inLane, 1u);
    ASSERT_LT(inLane, placed.size()) << "some coins lie out of the lane";
    const int fan = ReadIntField(zeruz_test::ReadFile(data + "prop-content.txt"), "m_iCoinCount");
    ASSERT_GT(fan, 0);
    for (int i = 0; i < fan; ++i)
        expected.push_back(Game::PooledCoinProp::kObjectName);

    std::vector<std::vector<std::string>> runs;
    for (int run = 0; run < 2; ++run)
    {
        // To 11 s of level time, past the fan's flights.
        const zeruz_test::SharedRun song = run == 0 ? SongWeaveRun() : SongWeaveSecondRun();
        const std::string log = SongLevelLog(song, WeaveTickAt(11.0));
        ASSERT_FALSE(log.empty()) << song.log;
        EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
        std::vector<std::string> names;
        int lastEvents = 0;
        for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
        {
            int collected = 0, events = 0;
            float level = 0;
            char fresh[256] = {};
            if (std::sscanf(line.c_str(), "coins collected=%d events=%d level=%f new=%255[^\n]", &collected, &events, &level, fresh) < 3)
                continue;
            std::istringstream list(fresh);
            for (std::string name; std::getline(list, name, ',');)
                names.push_back(name);
            EXPECT_EQ(events, collected) << line;
            EXPECT_EQ(collected, int(names.size())) << line;
            EXPECT_GT(events, lastEvents) << line;
            lastEvents = events;
        }
        EXPECT_EQ(lastEvents, int(expected.size())) << log;
        EXPECT_EQ(names, expected) << log;
        runs.push_back(names);
        int pickups = 0, pickupEvents = 0;
        float pickedAt = -1.0f;
        for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
        {
            int collected = 0, events = 0;
            float level = 0;
            if (std::sscanf(line.c_str(), "pickups collected=%d events=%d level=%f", &collected, &events, &level) != 3)
                continue;
            EXPECT_EQ(events, collected) << line;
            if (collected == 1 && pickups == 0)
                pickedAt = level;
            pickups = collected, pickupEvents = events;
        }
        EXPECT_EQ(pickups, 1) << log;
        EXPECT_EQ(pickupEvents, 1) << log;
        // The rider's distance eases from 0 to 100 over the 20 s run (its
        // slot curve's flat ends): the level time it is at z.
        auto timeAt = [](double z) {
            double lo = 0.0, hi = 1.0;
            for (int i = 0; i < 60; ++i)
            {
                const double u = 0.5 * (lo + hi);
                (3.0 * u * u - 2.0 * u * u * u < z / 100.0 ? lo : hi) = u;
            }
            return 20.0 * lo;
        };
        EXPECT_GT(pickedAt, timeAt(12.5 - 1.5)) << log;
        EXPECT_LT(pickedAt, timeAt(22.5) + 0.13 + 0.1) << log;
        // The runner's object declares a pool of three hit sparks: made at
        // set-up as a level pool, all three parked.
        int declared = 0;
        for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
        {
            int index = -1, level = 0, free = 0;
            if (std::sscanf(line.c_str(), "declared pool HitSpark index=%d level=%d free=%d", &index, &level, &free) != 3)
                continue;
            ++declared;
            EXPECT_GE(index, 0) << line;
            EXPECT_EQ(level, 1) << line;
            EXPECT_EQ(free, 3) << line;
        }
        EXPECT_EQ(declared, 1) << log;
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// The song level's spawned effect (descriptions/runner-effects.txt): the
// timeline's kind-19 event at 18 s spawns definition 39000 of the spawn
// table from its pool, a magenta unlit ball beside the rider's body, for
// 60 frames, on the rider for its first 30 and then left on the level's
// anchor where it stands.  The level probe logs the first live effect each
// frame (its root, the rider's body, the ball, its life and its parent);
// the screenshots show the ball where the logged camera pose (60 degrees
// high) projects it while it lives (its pixels' centroid within 4 columns
// of the 750-high screen across, 0.96 of the 180-high one's, its top row
// within a pixel of its rim, at least 40 pixels of its colour under the
// overlay there, 2.3 here: the ball of radius 0.4 some 6 units off is 20
// pixels across), and no magenta before it or once it is gone.
TEST(PlayerBinary, TheLevelsSpawnedEffectRidesOnTheRiderStaysBehindAfterHalfASecondAndGoesAfterASecond)
{
    struct Shot
    {
        int tick;
        bool shows;
    };
    // 17.59 s, 18.31 s, 18.89 s and 19.49 s of level time.
    const Shot shots[] = {{kWeaveEffectShots[0], false}, {kWeaveEffectShots[1], true}, {kWeaveEffectShots[2], true}, {kWeaveEffectShots[3], false}};
    const zeruz_test::SharedRun song = SongWeaveRun();
    const std::string log = SongLevelLog(song, kWeaveEffectShots[3] + 5);
    ASSERT_FALSE(log.empty()) << song.log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;

    struct Seen
    {
        double level, remaining;
        levelview::V3 at, body, ball;
        int count, anchored;
        levelview::Camera camera;
    };
    std::vector<Seen> seen;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        double level = 0;
        levelview::Camera c;
        if (std::sscanf(line.c_str(), "effect camera level=%lf at=%lf,%lf,%lf forward=%lf,%lf,%lf up=%lf,%lf,%lf", &level, &c.position.x, &c.position.y,
                        &c.position.z, &c.forward.x, &c.forward.y, &c.forward.z, &c.up.x, &c.up.y, &c.up.z) == 10 &&
            !seen.empty() && seen.back().level == level)
        {
            c.right = levelview::Cross(c.up, c.forward);
            seen.back().camera = c;
            continue;
        }
        Seen e{};
        if (std::sscanf(line.c_str(), "effect level=%lf count=%d remaining=%lf at=%lf,%lf,%lf body=%lf,%lf,%lf anchored=%d shown=%lf,%lf,%lf", &e.level,
                        &e.count, &e.remaining, &e.at.x, &e.at.y, &e.at.z, &e.body.x, &e.body.y, &e.body.z, &e.anchored, &e.ball.x, &e.ball.y,
                        &e.ball.z) == 13)
            seen.push_back(e);
    }
    ASSERT_FALSE(seen.empty()) << log;
    const double frame = 1.0 / 60.0;
    EXPECT_GE(seen.front().level, 18.0 - 1e-4);
    EXPECT_LT(seen.front().level, 18.0 + frame + 1e-4);
    EXPECT_GT(seen.back().level, 19.0 - 2.0 * frame);
    EXPECT_LE(seen.back().level, 19.0 + 1e-4) << "gone once its second is spent";
    const Seen* left = nullptr;
    for (const Seen& e : seen)
    {
        SCOPED_TRACE(testing::Message() << "level " << e.level);
        EXPECT_EQ(e.count, 1);
        // Its life counts down with the level's time from one second.
        EXPECT_NEAR(e.remaining, 1.0 - (e.level - 18.0), frame + 1e-3);
        const double age = e.level - 18.0;
        if (age < 0.5 - frame)
        {
            EXPECT_EQ(e.anchored, 0);
            EXPECT_NEAR(e.at.x, e.body.x, 1e-4);
            EXPECT_NEAR(e.at.y, e.body.y, 1e-4);
            EXPECT_NEAR(e.at.z, e.body.z, 1e-4);
        }
        else if (age > 0.5 + frame)
        {
            EXPECT_EQ(e.anchored, 1);
            if (left == nullptr)
                left = &e;
            EXPECT_NEAR(e.at.x, left->at.x, 1e-4) << "left where it stood";
            EXPECT_NEAR(e.at.y, left->at.y, 1e-4);
            EXPECT_NEAR(e.at.z, left->at.z, 1e-4);
        }
        // The ball at (1.2, 1, 0) in its root's frame, which leans with the
        // body.
        const levelview::V3 off = e.ball - e.at;
        EXPECT_NEAR(std::sqrt(levelview::Dot(off, off)), std::sqrt(1.2 * 1.2 + 1.0), 1e-3);
    }
    ASSERT_NE(left, nullptr);
    const levelview::V3 apart = seen.back().body - seen.back().at;
    EXPECT_GT(std::sqrt(levelview::Dot(apart, apart)), 0.5) << "the rider rode on from it";

    for (const Shot& s : shots)
    {
        SCOPED_TRACE(testing::Message() << "tick " << s.tick);
        const zeruz_test::Png png = zeruz_test::ReadPng(song.File(std::to_string(s.tick) + ".png"));
        ASSERT_TRUE(png.read);
        const auto magenta = [](const uint8_t* p, double keeps) {
            return std::fabs(p[0] - 255.0 * keeps) <= 1.5 && p[1] <= 1 && std::fabs(p[2] - 255.0 * keeps) <= 1.5;
        };
        const levelview::Centroid centroid = levelview::OverlaidCentroid(png, magenta);
        const int count = centroid.count;
        int top = png.height;
        for (int y = 0; y < png.height && top == png.height; ++y)
            for (int x = 0; x < png.width; ++x)
                if (magenta(png.At(x, y), levelview::OverlayKeeps(x, y, png.width, png.height)))
                {
                    top = y;
                    break;
                }
        if (!s.shows)
        {
            EXPECT_EQ(count, 0);
            continue;
        }
        ASSERT_GE(count, Area(png, 40));
        // The shot's frame: the ball and camera of the logged frames about
        // the shot's level time, the nearest of them.
        const double level = SongRoadLevelAt(song, s.tick);
        ASSERT_GT(level, 0.0) << song.log;
        double best = 1e9, bx = 0, by = 0;
        int candidates = 0;
        for (const Seen& e : seen)
        {
            double px = 0, py = 0;
            if (std::fabs(e.level - level) > 3.5 * frame || !levelview::Project(e.camera, e.ball, png.width, png.height, &px, &py))
                continue;
            ++candidates;
            // Across by the centroid; down by the ball's top row, since the
            // grade caption below the rider covers the ball's lower part in
            // the later shot (a third of it on the small screen): the
            // sphere of radius 0.4 at its depth, its top row's centre
            // within a pixel of its projected rim.
            const double depth = levelview::Dot(e.ball - e.camera.position, e.camera.forward);
            const double rim = py - 0.4 / depth / std::tan(30.0 * M_PI / 180.0) * 0.5 * png.height;
            const double d = std::max(std::fabs(centroid.x - px) / Rows(png, 4.0), std::fabs(top + 0.5 - rim));
            if (d < best)
                best = d, bx = px, by = rim;
        }
        ASSERT_GT(candidates, 0) << "no effect line near level " << level;
        EXPECT_LT(best, 1.0) << "centroid " << centroid.x << ", top row " << top << ", nearest projection " << bx << ", its rim " << by;
    }
}

// The rider's hands on the handlebar (descriptions/character-content.txt),
// in the song level played through the flow (bin/DemoRiderRoad, the stick
// run above, its logged frames through both pushes): the
// rider's riding state turns its model's solver on each frame it runs (a
// state action of the rider's animator, action 13), the bike's one limb
// pose puts the hand targets on the grips, 0.55 either side of the steer
// node, and the solver (six arm bones, two hand targets) brings each hand
// bone onto its target.  Every 30th frame the level's probe logs the
// solver's weight, both hands' bones and targets and the camera; the
// screenshot of that tick shows skin where each grip projects through
// that camera (60 degrees high, looking along its +z), inside the hand
// cube's bounding sphere (0.24 on a side), in at least 8 % of the
// sphere's disc (the forearm's end covers its middle; 6 of 72 pixels on
// the 180-high screen), unless the rider's own torso covers it: at least
// one hand shows in each shot.  Without the state action the weight stays
// 0 and the hands hang where the arms' animation leaves them.
TEST(PlayerBinary, TheRidersHandsHoldTheGripsWhereTheirPosePutsThem)
{
    const zeruz_test::SharedRun song = StickPushRun();
    ASSERT_TRUE(song.Succeeded()) << song.log;
    const std::string& log = song.log;
    EXPECT_NE(log.find("[DemoLevelProbe] player limbs poses=1 solver=1 boned=2 targeted=2"), std::string::npos) << log;
    struct Frame
    {
        levelview::V3 bone[2], target[2], camera;
        double q[4] = {0, 0, 0, 1}, fov = 0, weight[2] = {-1, -1};
        bool hands[2] = {false, false}, seen = false;
    };
    std::map<int, Frame> frames;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        int limb = 0, frame = 0;
        levelview::V3 b, t, c;
        double q[4] = {}, fov = 0, weight = 0, level = 0;
        if (std::sscanf(line.c_str(), "hand %d frame=%d weight=%lf bone=%lf,%lf,%lf target=%lf,%lf,%lf", &limb, &frame, &weight, &b.x, &b.y, &b.z, &t.x, &t.y,
                        &t.z) == 9 &&
            limb >= 0 && limb < 2)
        {
            Frame& f = frames[frame];
            f.bone[limb] = b, f.target[limb] = t, f.weight[limb] = weight, f.hands[limb] = true;
        }
        else if (std::sscanf(line.c_str(), "hands camera frame=%d level=%lf position=%lf,%lf,%lf rotation=%lf,%lf,%lf,%lf fov=%lf", &frame, &level, &c.x, &c.y,
                             &c.z, &q[0], &q[1], &q[2], &q[3], &fov) == 10)
        {
            Frame& f = frames[frame];
            f.camera = c, f.fov = fov, f.seen = true;
            std::copy(q, q + 4, f.q);
        }
    }
    ASSERT_GE(frames.size(), 3u) << log;
    for (const auto& [frame, f] : frames)
    {
        ASSERT_TRUE(f.hands[0] && f.hands[1] && f.seen) << "frame " << frame;
        // The solver on, each hand on its target, the targets the grips'
        // width apart.
        for (int h = 0; h < 2; ++h)
        {
            EXPECT_EQ(f.weight[h], 1.0) << "frame " << frame;
            const levelview::V3 d = f.bone[h] - f.target[h];
            EXPECT_LT(std::sqrt(levelview::Dot(d, d)), 1e-3) << "hand " << h << " at frame " << frame;
        }
        const levelview::V3 w = f.target[1] - f.target[0];
        EXPECT_NEAR(std::sqrt(levelview::Dot(w, w)), 1.1, 1e-3) << "frame " << frame;
    }
    const double kSkin[3] = {1.0, 0.75, 0.55};
    for (int tick : kHandsShots)
    {
        ASSERT_TRUE(frames.count(tick)) << "no hands logged at frame " << tick << "\n" << log;
        const Frame& f = frames[tick];
        const zeruz_test::Png png = zeruz_test::ReadPng(song.File(std::to_string(tick) + ".png"));
        int shown = 0;
        std::string counts;
        for (int h = 0; h < 2; ++h)
        {
            double cx = 0, cy = 0;
            const double depth = ThroughLoggedCamera(f.camera, f.q, f.fov, f.target[h], png.width, png.height, &cx, &cy);
            ASSERT_GT(depth, 1.0) << "hand " << h << " at tick " << tick;
            // The cube's half diagonal, 0.12 sqrt 3, on the screen.
            const double radius = 0.12 * std::sqrt(3.0) / depth / std::tan(f.fov * M_PI / 360.0) * 0.5 * png.height;
            const int skin = ColourInDisc(png, cx, cy, radius, kSkin);
            shown += skin >= 0.08 * M_PI * radius * radius ? 1 : 0;
            counts += " hand " + std::to_string(h) + " at " + std::to_string(int(cx)) + "," + std::to_string(int(cy)) + ": " + std::to_string(skin);
        }
        EXPECT_GE(shown, 1) << "tick " << tick << counts;
    }
}

namespace
{
// What the probe of a road that watches the session (bin/DemoRiderRoad,
// bin/DemoWeaveRestartRoad) logged on each frame of the level's run: what
// the input service reads of the main session (the held prompt and its
// curve, the current prompt and its progress, the timed section, the
// presentation sequence and its mode), the reticle's fade, the continuous
// rumble and the vibration setting; and each command the pad was sent that
// differs from the one before, on the frame the probe found it.
struct SessionFrame
{
    int frame = 0, held = 0, current = -1, timed = 0, transition = 0, intro = -1, vibration = -1;
    double level = 0, curve = 0, progress = 0, reticle = 0, rumble[4] = {0, 0, 0, 0};
};
struct PadCommand
{
    int frame = 0;
    double low = 0, high = 0;
};
struct SessionLog
{
    std::map<int, SessionFrame> frames;
    std::vector<PadCommand> pad;
};
SessionLog ReadSessionLog(const std::string& log)
{
    SessionLog s;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        SessionFrame f;
        PadCommand c;
        if (std::sscanf(line.c_str(),
                        "session frame=%d level=%lf held=%d curve=%lf current=%d progress=%lf timed=%d transition=%d intro=%d reticle=%lf "
                        "rumble=%lf,%lf,%lf,%lf vibration=%d",
                        &f.frame, &f.level, &f.held, &f.curve, &f.current, &f.progress, &f.timed, &f.transition, &f.intro, &f.reticle, &f.rumble[0],
                        &f.rumble[1], &f.rumble[2], &f.rumble[3], &f.vibration) == 15)
            s.frames[f.frame] = f;
        else if (std::sscanf(line.c_str(), "pad frame=%d low=%lf high=%lf", &c.frame, &c.low, &c.high) == 3)
            s.pad.push_back(c);
    }
    return s;
}
}  // namespace

// The judge's reactions reach the pad in the song level played through the
// flow (the stick run above: bin/DemoRiderRoad, its pad connected, its
// probe watching the session).  While a timed action's prompt is the
// judge's current one, the judge sets the reaction mixer's layer 20 to
// L = min(2 p, 1) of the prompt's shifted progress p; the level's reaction
// table (descriptions/gameaudio-fixture-managers.txt) gives that layer an
// amplitude rising from 0 to 1 over its 60 frames on a curve of flat ends,
// so 3 x^2 - 2 x^3 at x = L, times its gain 0.5, at 200 Hz (full strength
// above 150).  Vibration setting 0 scales the pad by the table's gain B, 1;
// the prompt is not a held one (no screen prompt), so no curve scales it.
// So the pad's low motor is 1.5 times the mix's level, or the continuous
// rumble's low level where that is stronger, and its high motor at least
// 1.25 times it (the continuous hum adds its share).  Once no prompt is
// current the layer is cleared and the low motor falls back to the
// continuous rumble's (0 on this bike).
TEST(PlayerBinary, TheCurrentPromptsReactionReachesThePadInTheLevelPlayedThroughTheFlow)
{
    const zeruz_test::SharedRun run = StickPushRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const SessionLog session = ReadSessionLog(run.log);
    ASSERT_FALSE(session.frames.empty()) << run.log;
    ASSERT_FALSE(session.pad.empty()) << run.log;
    // The pad's motors as they stood on a frame: the last command logged
    // at or before it; null before the first.
    auto motorsAt = [&](int frame) -> const PadCommand* {
        const PadCommand* at = nullptr;
        for (const PadCommand& c : session.pad)
            if (c.frame <= frame)
                at = &c;
        return at;
    };
    int prompted = 0, released = 0;
    double strongest = 0.0;
    bool wasCurrent = false;
    for (const auto& [frame, f] : session.frames)
    {
        const PadCommand* m = motorsAt(frame);
        if (m == nullptr)
            continue;
        EXPECT_EQ(f.vibration, 0) << "frame " << frame;
        const double continuous = std::clamp(f.rumble[0], 0.0, 1.0);
        if (f.current >= 0)
        {
            const double layer = std::min(2.0 * f.progress, 1.0), shape = layer * layer * (3.0 - 2.0 * layer);
            const double held = f.held != 0 ? f.curve : 1.0, mix = 0.5 * shape * held;
            EXPECT_NEAR(m->low, std::max(continuous, std::min(1.5 * mix, 1.0)), 1e-4) << "frame " << frame << " progress " << f.progress;
            EXPECT_GE(m->high, std::min(1.25 * mix, 1.0) - 1e-4) << "frame " << frame;
            strongest = std::max(strongest, m->low);
            ++prompted;
        }
        else if (wasCurrent || released > 0)
        {
            EXPECT_NEAR(m->low, continuous, 1e-6) << "frame " << frame << ", no prompt current";
            ++released;
        }
        wasCurrent = f.current >= 0;
    }
    EXPECT_GE(prompted, 60) << run.log;
    EXPECT_GE(released, 30) << run.log;
    EXPECT_NEAR(strongest, 0.75, 1e-4) << "the layer's full level";
}

// The coins' material (descriptions/prop-content.txt: Unlit/Color, _Color
// (1, 0.6, 0.1), which takes no fog) is read by no script: the coins
// placed from their prefab at the level's start still draw in its colour,
// about 2 s into the level played through the flow ahead of its rider
// (which keeps the centre line without a stick), and only inside the boxes
// the five coins can fill: 1 above the track, spinning about the vertical,
// bobbing 0.2 and at most 1.2 wide and high, so within 0.65 of their centre
// across and along and 0.85 up and down.
TEST(PlayerBinary, TheLevelsCoinsDrawInTheirMaterialsColour)
{
    const double kCoinColour[3] = {1.0, 0.6, 0.1};
    const double coins[5][2] = {{2.0, 0.0}, {2.5, 0.0}, {3.0, 0.0}, {3.5, 2.0}, {4.0, 2.0}};
    const int tick = kSongRoadShots[0];
    const zeruz_test::SharedRun song = SongLevelRoadRun();
    ASSERT_TRUE(song.Succeeded()) << song.log;
    EXPECT_EQ(song.log.find("Exception"), std::string::npos) << song.log;
    const double level = SongRoadLevelAt(song, tick);
    // Past the first coin's time the rider would have collected it.
    ASSERT_GT(level, 1.5) << song.log;
    ASSERT_LT(level, coins[0][0]) << song.log;
    const zeruz_test::Png png = zeruz_test::ReadPng(song.File(std::to_string(tick) + ".png"));
    ASSERT_TRUE(png.read) << song.log;

    // Each coin's screen rectangle: the corners of its box projected.
    const levelview::Camera camera = levelview::CameraAt(level, 0.0);
    struct Rect
    {
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    } rects[5];
    for (int i = 0; i < 5; ++i)
    {
        const double t = coins[i][0];
        const levelview::V3 centre{0.1 * (t - 10.0) * (t - 10.0) + coins[i][1], 1.0, 5.0 * t};
        for (int corner = 0; corner < 8; ++corner)
        {
            const levelview::V3 p = centre + levelview::V3{corner & 1 ? 0.65 : -0.65, corner & 2 ? 0.85 : -0.85, corner & 4 ? 0.65 : -0.65};
            double x = 0, y = 0;
            ASSERT_TRUE(levelview::Project(camera, p, png.width, png.height, &x, &y)) << "coin " << i << " is ahead of the camera";
            rects[i].x0 = std::min(rects[i].x0, x);
            rects[i].x1 = std::max(rects[i].x1, x);
            rects[i].y0 = std::min(rects[i].y0, y);
            rects[i].y1 = std::max(rects[i].y1, y);
        }
    }
    int gold = 0, outside = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
        {
            const uint8_t* p = png.At(x, y);
            // Under the game view's overlay.
            const double keeps = levelview::OverlayKeeps(x, y, png.width, png.height);
            bool match = true;
            for (int c = 0; c < 3; ++c)
                match = match && std::fabs(p[c] - 255.0 * kCoinColour[c] * keeps) <= 1.5;
            if (!match)
                continue;
            ++gold;
            bool inside = false;
            for (const Rect& r : rects)
                inside = inside || (x >= r.x0 - 1 && x <= r.x1 + 1 && y >= r.y0 - 1 && y <= r.y1 + 1);
            outside += inside ? 0 : 1;
        }
    // The nearest coin, some 13 units from the camera at some 12 pixels a
    // unit on the 180-high screen (50 on the 750-high one), spans over 30
    // pixels even edge-on (0.2 by 1.2); more than 100 of the 750-high
    // screen's show past the rider, 5.8 here.
    EXPECT_GT(gold, Area(png, 100));
    EXPECT_EQ(outside, 0);
}

// The level's camera shake (kind 17, 4.4 s to 4.9 s, amplitude 4, fading
// out) through the flow, which plays the level at 60 frames a second.  The
// shake draws new random angles about X and Z nearly every frame (after a
// random 0 to 0.02 s), each 0.2 x 4 + 0.3 = 1.1 to 0.7 x 4 + 0.5 = 3.3
// degrees with a random sign, times the fade; the session's smoothing
// slerps toward them by dt x 30, at this rate half way, so each frame's
// angle is the mean of the last one and the new draw.  Up to 4.62 s the
// fade is at least 0.55: a draw is at least 0.6 degrees, on average 1.2,
// some 3.3 rows at the 60-degree view's 156 rows a radian on the 180-high
// screen.  A draw that turns the other way from the angle reached moves
// the view by half the two in that frame, and when the next draw turns it
// back the view's motion reverses: the second difference of the row where
// the track meets the sky at the view's left edge is then about the
// draws' size, and among the window's dozen frames, whose draws change
// sign some six times, its largest reaches at least 3 rows.  Before and
// after the shake the camera's follow moves that row smoothly: its second
// difference stays within the 2 rows its rounding can give.  The edge
// bars cover the screen's sides (4 pixels, 8 on the beat), so the column
// read is the eleventh.
TEST(PlayerBinary, TheLevelsCameraShakeTurnsTheViewEachFrameOnlyInsideItsWindow)
{
    const struct
    {
        const char* what;
        double from, to;
        bool shaking;
    } windows[] = {{"before", 3.8, 4.4, false}, {"inside", 4.4, 4.62, true}, {"after", 4.9, 5.3, false}};
    const zeruz_test::SharedRun song = SongLevelRoadRun();
    ASSERT_TRUE(song.Succeeded()) << song.log;
    EXPECT_EQ(song.log.find("Exception"), std::string::npos) << song.log;
    const int column = 10;
    // The lowest sky row of that column, scanning up from the bottom: the
    // first pixel bluer than the track's grey by far.
    auto skyRow = [&](int tick) {
        const zeruz_test::Png png = zeruz_test::ReadPng(song.File(std::to_string(tick) + ".png"));
        if (!png.read)
            return -1;
        for (int y = png.height - 1; y >= 0; --y)
            if (png.At(column, y)[2] > png.At(column, y)[0] + 25)
                return y;
        return -1;
    };
    static_assert(sizeof(kSongRoadShakeFrames) / sizeof(kSongRoadShakeFrames[0]) == sizeof(windows) / sizeof(windows[0]));
    for (size_t k = 0; k < sizeof(windows) / sizeof(windows[0]); ++k)
    {
        const auto& w = windows[k];
        const int first = kSongRoadShakeFrames[k][0], last = kSongRoadShakeFrames[k][1];
        EXPECT_GE(SongRoadLevelAt(song, first), w.from) << w.what;
        EXPECT_LE(SongRoadLevelAt(song, last), w.to) << w.what;
        std::vector<int> rows;
        for (int tick = first; tick <= last; ++tick)
        {
            rows.push_back(skyRow(tick));
            ASSERT_GT(rows.back(), 0) << w.what << " tick " << tick;
        }
        int jump = 0;
        for (size_t i = 1; i + 1 < rows.size(); ++i)
            jump = std::max(jump, std::abs(rows[i - 1] - 2 * rows[i] + rows[i + 1]));
        if (w.shaking)
            EXPECT_GE(jump, 3) << w.what;
        else
            EXPECT_LE(jump, 2) << w.what;
    }
}

// The level times at which the song level's row (its seventh prop, kind 5)
// is collected, per run (a run starts at each of the probe's "trace start"
// frames), from the probe's frame traces: each collect shakes the camera
// for 1.5 s (amplitude 0.5) beside whatever else shakes it.
static std::vector<std::vector<double>> RowCollectTimes(const std::string& log)
{
    std::vector<std::vector<double>> runs;
    double level = 0.0;
    bool collected = false;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        double t = 0.0;
        if (std::sscanf(line.c_str(), "trace start level=%lf", &t) == 1)
        {
            runs.emplace_back();
            level = t, collected = false;
        }
        else if (std::sscanf(line.c_str(), "trace level=%lf", &t) == 1)
            level = t;
        char flags[64] = {};
        if (runs.empty() || std::sscanf(line.c_str(), "trace state shown=%*s collected=%63s", flags) != 1)
            continue;
        const bool now = std::strlen(flags) > 6 && flags[6] == '1';
        if (now && !collected)
            runs.back().push_back(level);
        collected = now;
    }
    return runs;
}

// The row shakes running at a level time, -1 when it is within two frames
// of one's end (either count may be logged there).
static int RowShakesAt(const std::vector<double>& rows, double level, double frame)
{
    int n = 0;
    for (double r : rows)
    {
        if (std::fabs(level - (r + 1.5)) < 2.0 * frame)
            return -1;
        n += level >= r && level < r + 1.5 ? 1 : 0;
    }
    return n;
}

// The song level's speed pad: its gate (the speed effects' size 3 and depth
// 1 behind the pad at z = 30) spans z 29 to 30 across the rider's lane.  A
// zone fires once a probe's ray (the frame's step plus 1.25 ahead) meets
// its box, so the rider (at z = 100 times its slot distance, 60 frames a
// second through the flow) hits it between reaching z = 29 - 1.25 - step and z = 30.  The
// hit starts the pad's curve set, whose camera shake (amplitude 10, 2 s)
// turns the drawn camera off the pose its drive gave it, fading, by at
// most 7.5 degrees per axis, and is gone 2 s after the hit.
TEST(PlayerBinary, TheRiderThroughTheSpeedPadShakesTheCameraForTheShakesTwoSeconds)
{
    const double frame = 1.0 / 60.0, shake = 2.0;
    double earliest = 0.0, latest = 0.0;
    levelview::PadHitWindow(frame, &earliest, &latest);

    // The level effects road through the flow at 60 frames a second, to
    // some 10.5 s of level time, past the shake's end.
    const zeruz_test::SharedRun song = zeruz_test::LevelEffectsRoadRun();
    ASSERT_TRUE(song.Succeeded()) << song.log;
    const std::string& log = song.log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    int seconds = 0, shaken = 0;
    double hitAt = -1.0;
    const std::vector<std::vector<double>> runs = RowCollectTimes(log);
    ASSERT_EQ(runs.size(), 1u) << log;
    ASSERT_EQ(runs[0].size(), 1u) << log;
    const std::vector<double>& rows = runs[0];
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        int second = 0, count = 0, hit = 0, shakes = 0;
        double at = 0.0, turn = 0.0;
        if (std::sscanf(line.c_str(), "pads second %d count=%d hit=%d at=%lf shakes=%d pivot=%lf", &second, &count, &hit, &at, &shakes, &turn) != 6)
            continue;
        ++seconds;
        EXPECT_EQ(count, 1) << line;
        // The row's own shakes are counted beside the pad's.
        const int rowShakes = RowShakesAt(rows, double(second), frame);
        if (rowShakes < 0)
            continue;
        shakes -= rowShakes;
        if (hit == 0)
        {
            EXPECT_EQ(at, -1.0) << line;
            EXPECT_EQ(shakes, 0) << line;
            EXPECT_LT(turn, 1e-3) << line << " (no shake: the camera stays where its drive put it)";
            continue;
        }
        if (hitAt < 0.0)
        {
            hitAt = at;
            EXPECT_GE(hitAt, earliest - frame) << line;
            EXPECT_LE(hitAt, latest) << line;
        }
        EXPECT_EQ(at, hitAt) << line << " (one hit)";
        // Each second is logged on its first frame, at most a frame past it.
        const double elapsed = double(second) - hitAt;
        if (std::fabs(elapsed - shake) < 2.0 * frame)
            continue;
        const bool shaking = elapsed < shake;
        EXPECT_EQ(shakes, shaking ? 1 : 0) << line;
        if (shaking)
        {
            // Its eased rotation lags behind the oscillators, never past.
            const double fade = 1.0 - elapsed / shake + 2.0 * frame / shake;
            EXPECT_GT(turn, 1e-3) << line;
            EXPECT_LT(turn, 7.5 * std::sqrt(2.0) * fade) << line;
            ++shaken;
        }
        else
        {
            EXPECT_LT(turn, 1e-3) << line;
        }
    }
    EXPECT_GE(seconds, 11) << log;
    EXPECT_GE(hitAt, 0.0) << log;
    EXPECT_GE(shaken, 2) << log;
}

// The speed pad's effect moves the camera by its curves
// (levelview::SpeedEffectCurve), worn by the camera's offset marker and
// read into the camera's offset.  Each logged second the marker holds the
// curves' value at the time since the hit, and the camera's offset is its
// offset before the hit plus the marker's.
TEST(PlayerBinary, TheSpeedPadsEffectLiftsAndPullsBackTheCameraByItsCurves)
{
    const double frame = 1.0 / 60.0;
    double earliest = 0.0, latest = 0.0;
    levelview::PadHitWindow(frame, &earliest, &latest);
    zeruz_test::TempDir dir;
    // The level effects road through the flow at 60 frames a second, to
    // some 10.5 s of level time.
    const zeruz_test::SharedRun song = zeruz_test::LevelEffectsRoadRun();
    ASSERT_TRUE(song.Succeeded()) << song.log;
    const std::string wav = song.File("out.wav");
    const std::string& log = song.log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    // The hit time from the pad lines, the offsets from the camera lines.
    double hitAt = -1.0;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        int second = 0, count = 0, hit = 0, shakes = 0;
        double at = 0.0, turn = 0.0;
        if (std::sscanf(line.c_str(), "pads second %d count=%d hit=%d at=%lf shakes=%d pivot=%lf", &second, &count, &hit, &at, &shakes, &turn) == 6 &&
            hit == 1 && hitAt < 0.0)
            hitAt = at;
    }
    ASSERT_GE(hitAt, earliest - frame) << log;
    ASSERT_LE(hitAt, latest) << log;
    bool haveRest = false;
    double rest[3] = {0.0, 0.0, 0.0};
    int moved = 0, still = 0;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        int second = 0;
        double level = 0.0, o[3], m[3];
        if (std::sscanf(line.c_str(), "camera second %d level=%lf offset=%lf,%lf,%lf marker=%lf,%lf,%lf", &second, &level, &o[0], &o[1], &o[2], &m[0], &m[1],
                        &m[2]) != 8)
            continue;
        const double x = level - hitAt;
        const bool running = x >= 0.0;
        const double y = running ? levelview::SpeedEffectCurve(1.0, x) : 0.0, z = running ? levelview::SpeedEffectCurve(-3.0, x) : 0.0;
        EXPECT_NEAR(m[0], 0.0, 1e-5) << line;
        EXPECT_NEAR(m[1], y, 1e-4) << line << " (x " << x << ")";
        EXPECT_NEAR(m[2], z, 1e-4) << line << " (x " << x << ")";
        if (!running)
        {
            // The level's own offset, the same every second before the hit.
            if (haveRest)
            {
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(o[k], rest[k], 1e-5) << line;
            }
            for (int k = 0; k < 3; ++k)
                rest[k] = o[k];
            haveRest = true;
            continue;
        }
        ASSERT_TRUE(haveRest) << log;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(o[k] - rest[k], m[k], 1e-4) << line;
        if (std::fabs(z) > 0.1)
            ++moved;
        else if (x > 1.3)
            ++still;
    }
    // Seconds 7 and 8 fall in the effect's ramps, 9 past its end.
    EXPECT_GE(moved, 2) << log;
    EXPECT_GE(still, 1) << log;

    // The effect's sound ("speed": the 1000 Hz chime of 0.2 s at 0.2 of
    // full scale, unpitched,
    // not placed) once, on the first frame its weight passes 0.8: the ramp
    // reaches 0.8 at u = 0.7236 of its 0.3 s; the game clock runs a frame
    // ahead of the level's.
    // The capture from the level's start on: the title's own clicks come
    // before it, the song's first click after it is level time 0.
    std::vector<double> left = LeftSamples(dir, wav);
    const double dsp = zeruz_test::LevelStartDsp(log);
    ASSERT_GT(dsp, 0.0) << log;
    size_t start = static_cast<size_t>(dsp * 48000.0);
    while (start < left.size() && std::fabs(left[start]) <= 0.3)
        ++start;
    ASSERT_LT(start, left.size()) << "no click in the capture";
    left.erase(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(start));
    const double weighed = hitAt + 0.7236 * 0.3;
    std::vector<std::pair<double, double>> chimes;
    for (const auto& run : ToneRuns(left, 48000.0, 1000.0, 0.1))
        if (run.second > 0.1 && run.first > hitAt + 0.15)
            chimes.push_back(run);
    ASSERT_EQ(chimes.size(), 1u) << log;
    EXPECT_GE(chimes[0].first, weighed + frame - 0.1);
    EXPECT_LE(chimes[0].first, weighed + 2.0 * frame + 0.1);
    EXPECT_NEAR(chimes[0].second, 0.2, 0.03);
    // Before it, from the hit on, the pad's own chime (the same clip at a
    // pitch of 1 to 1.15) placed at the rider's body, which the listener on
    // the game camera hears from about 6.2 units (6 behind, 2 above the
    // track point, the body lower): the sound table's rolloff (1 at the
    // listener to 0 at 50) keeps 1 - 6.2 / 50 of it, and panned straight
    // ahead at constant power a channel has half its power.  Measured at
    // its pitch between the song's clicks (every half second).
    const double padChime = 0.2 * (1.0 - std::hypot(6.0, 2.0 - 0.42) / 50.0) * std::sqrt(0.5);
    std::pair<double, double> heard{0.0, 0.0};
    for (double t = hitAt + frame; t < hitAt + 0.15; t += 0.005)
    {
        const double beat = 0.5 * std::floor((t + 0.03) / 0.5);
        if (t + 0.02 > beat - 0.01 && t < beat + 0.02)
            continue;
        const std::pair<double, double> tone = StrongestTone(left, 48000.0, t, 0.02, 990.0, 1160.0);
        if (tone.second > heard.second)
            heard = tone;
    }
    EXPECT_NEAR(heard.second, padChime, 0.015) << "the pad's chime at " << heard.first << " Hz";
    EXPECT_GE(heard.first, 990.0);
    EXPECT_LE(heard.first, 1160.0);
    // Nothing else at the chime's pitch: every other run lies in the pad
    // chime's own 0.2 s from the hit.
    for (const auto& run : ToneRuns(left, 48000.0, 1000.0, 0.1))
        if (run.second > 0.1 && run.first <= hitAt + 0.15)
        {
            EXPECT_GE(run.first, hitAt - 0.1);
            EXPECT_LE(run.first + run.second, hitAt + 2.0 * frame + 0.2 + 0.1);
        }
    EXPECT_NEAR(chimes[0].second, 0.2, 0.03);
}

// The switch level played from the road's title, one run for both cases:
// the flow steps it at 60 frames a second to about 12 s of level time.
static void RunSwitchBundle(std::string* log, std::string* wav)
{
    const zeruz_test::SharedRun run = zeruz_test::RunSharedPlayer(
        "DemoSwitches", std::string("--frames 770 --events {run}/tap.events --audio-wav {run}/out.wav") + zeruz_test::kSharedSmallDeviceOption,
        {{"tap.events", kSongRoadTap}, zeruz_test::SharedSmallDeviceInput()});
    *log = run.log;
    *wav = run.File("out.wav");
    ASSERT_TRUE(run.Succeeded()) << *log;
    EXPECT_EQ(log->find("Exception"), std::string::npos) << *log;
    ASSERT_GT(zeruz_test::LevelStartedAt(*log), 0.0) << "the flow entered the level: " << *log;
}

// The switch pair of bin/DemoSwitches: gates 3 wide and 1 deep spanning
// z 19 to 20 and 39 to 40, the first switch's side-A gate and the second's
// side-B gate on the rider's lane, the other two 8 off it.  Each switch is
// counted once, in track order, when the rider reaches its gate (the
// authored positions 20 and 40 lie more than 1 apart, so both count): the
// first by side A, its effect turned +1, the second by side B, -1.  The
// speed pad between them (z 29 to 30) plays its chime once its effect's
// weight passes 0.8, 0.22 s after its hit.
TEST(PlayerBinary, TheRiderThroughASwitchPairCountsEachOnceByTheSideItsGateFired)
{
    zeruz_test::TempDir dir;
    std::string log, wav;
    ASSERT_NO_FATAL_FAILURE(RunSwitchBundle(&log, &wav));
    const double frame = 1.0 / 60.0;
    double windows[2][2], padEarliest = 0.0, padLatest = 0.0;
    levelview::GateHitWindow(frame, 19.0, 20.0, &windows[0][0], &windows[0][1]);
    levelview::GateHitWindow(frame, 39.0, 40.0, &windows[1][0], &windows[1][1]);
    levelview::PadHitWindow(frame, &padEarliest, &padLatest);

    struct Hit
    {
        int index, count, side, effects;
        double level, distance, scale;
    };
    std::vector<Hit> hits;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        Hit h{};
        if (std::sscanf(line.c_str(), "switch hit index=%d count=%d level=%lf distance=%lf side=%d effects=%d scale=%lf", &h.index, &h.count, &h.level,
                        &h.distance, &h.side, &h.effects, &h.scale) == 7)
            hits.push_back(h);
    }
    ASSERT_EQ(hits.size(), 2u) << log;
    const int sides[2] = {1, 0};
    const double scales[2] = {1.0, -1.0};
    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(hits[k].index, k);
        EXPECT_EQ(hits[k].count, 2);
        EXPECT_EQ(hits[k].side, sides[k]);
        EXPECT_GE(hits[k].effects, 1);
        EXPECT_EQ(hits[k].scale, scales[k]);
        EXPECT_GE(hits[k].level, windows[k][0] - frame);
        EXPECT_LE(hits[k].level, windows[k][1]);
    }

    // Each counted hit plays the "switch" chime placed at the rider, and the
    // listener rides on the game camera, 6 behind and 2 above the track
    // point the rider is at: each chime is about 6.3 units off, where the
    // sound table's rolloff (1 at the listener to 0 at 50) keeps nearly
    // nine tenths of it.  So three 1000 Hz chimes of 0.2 s stand out, in
    // the order the rider meets them along z: the first switch's (z 19 to
    // 20) within two frames of its hit (the game clock a frame ahead of the
    // level's), the pad's (z 29 to 30) 0.22 s after its own, and the second
    // switch's (z 39 to 40) within two frames of its hit.
    const std::vector<double> left = LeftSamples(dir, wav);
    const double start = zeruz_test::LevelStartDsp(log);
    ASSERT_GT(start, 0.0) << log;
    std::vector<std::pair<double, double>> chimes;
    for (auto run : ToneRuns(left, 48000.0, 1000.0, 0.04))
        if (run.second > 0.1)
            chimes.push_back({run.first - start, run.second});
    ASSERT_EQ(chimes.size(), 3u) << log;
    for (const auto& chime : chimes)
    {
        EXPECT_NEAR(chime.second, 0.2, 0.03) << chime.first;
    }
    EXPECT_GE(chimes[0].first, hits[0].level - 0.1);
    EXPECT_LE(chimes[0].first, hits[0].level + 2.0 * frame + 0.1);
    EXPECT_GE(chimes[1].first, padEarliest + 0.22 - 0.1);
    EXPECT_LE(chimes[1].first, padLatest + 0.22 + 2.0 * frame + 0.1);
    EXPECT_GE(chimes[2].first, hits[1].level - 0.1);
    EXPECT_LE(chimes[2].first, hits[1].level + 2.0 * frame + 0.1);
}

// The dual trigger of bin/DemoSwitches: its side-A gate spans z 49 to 50
// on the rider's lane, its side-B gate lies 8 off it.  The rider fires
// side A once, on reaching the gate, and is moved at once to side A's
// point, lateral -2 at height 0 (side B's would be 2).
TEST(PlayerBinary, TheRiderThroughADualTriggersGateGoesAtOnceToThatSidesPoint)
{
    std::string log, wav;
    ASSERT_NO_FATAL_FAILURE(RunSwitchBundle(&log, &wav));
    const double frame = 1.0 / 60.0;
    double earliest = 0.0, latest = 0.0;
    levelview::GateHitWindow(frame, 49.0, 50.0, &earliest, &latest);
    int lines = 0;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        int index = -1, side = -1;
        double level = 0.0, lateral = 0.0, height = 0.0, beforeLateral = 0.0, beforeHeight = 0.0;
        if (std::sscanf(line.c_str(), "dual hit index=%d level=%lf side=%d lateral=%lf height=%lf before=%lf,%lf", &index, &level, &side, &lateral, &height,
                        &beforeLateral, &beforeHeight) != 7)
            continue;
        ++lines;
        EXPECT_EQ(index, 0) << line;
        EXPECT_EQ(side, 0) << line;
        EXPECT_GE(level, earliest - frame) << line;
        EXPECT_LE(level, latest) << line;
        // From wherever the earlier hits had steered it (the second
        // switch leaves it at -1.5) in one frame.
        EXPECT_GT(std::fabs(beforeLateral + 2.0), 0.4) << line;
        EXPECT_NEAR(lateral, -2.0, 1e-5) << line;
        // Height 0 is below the rider's lowest, its radius (0.42) above
        // the ground, so it stays there.
        EXPECT_NEAR(beforeHeight, 0.42, 1e-5) << line;
        EXPECT_NEAR(height, 0.42, 1e-5) << line;
    }
    EXPECT_EQ(lines, 1) << log;
}

// The restart road's failing player (bin/DemoWeaveRestartRoad, above): its
// restart once the pad's shake is over goes back to the checkpoint before
// the pad, which is ready again, so the rider hits it once more at the same
// level time and the camera shakes again.
TEST(PlayerBinary, ARestartBeforeThePadMakesTheRiderHitItAgain)
{
    const double frame = 1.0 / 60.0;
    double earliest = 0.0, latest = 0.0;
    levelview::PadHitWindow(frame, &earliest, &latest);
    const zeruz_test::SharedRun run = RestartRoadRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const std::string& log = run.log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    int restarts = 0;
    double from = 0.0, to = 0.0;
    // The hit times and the shaking seconds of each run.
    std::vector<double> hits[2];
    int shaking[2] = {0, 0}, ready = 0;
    const std::vector<std::vector<double>> rows = RowCollectTimes(log);
    ASSERT_EQ(rows.size(), 2u) << "a run from the level's start and one from the restart\n" << log;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        int checkpoint = -2;
        double at = 0.0, time = 0.0, level = 0.0, music = 0.0, distance = 0.0;
        if (std::sscanf(line.c_str(), "restart from %lf at %lf time=%lf checkpoint=%d level=%lf music=%lf distance=%lf", &from, &to, &time, &checkpoint,
                        &level, &music, &distance) == 7)
        {
            ++restarts;
            continue;
        }
        int second = 0, count = 0, hit = 0, shakes = 0;
        double turn = 0.0;
        if (std::sscanf(line.c_str(), "pads second %d count=%d hit=%d at=%lf shakes=%d pivot=%lf", &second, &count, &hit, &at, &shakes, &turn) != 6)
            continue;
        const int run = restarts > 0 ? 1 : 0;
        if (hit == 1 && (hits[run].empty() || hits[run].back() != at))
            hits[run].push_back(at);
        // The row's own shakes are counted beside the pad's.
        const int rowShakes = RowShakesAt(rows[run], double(second), frame);
        if (rowShakes < 0)
            continue;
        shakes -= rowShakes;
        if (run == 1 && hit == 0)
        {
            // Ready again: no hit and no override kept from the first run.
            EXPECT_EQ(at, -1.0) << line;
            ++ready;
        }
        if (hit == 1 && second > at + frame && second < at + 2.0 - 2.0 * frame)
        {
            EXPECT_EQ(shakes, 1) << line;
            EXPECT_GT(turn, 1e-3) << line;
            ++shaking[run];
        }
    }
    ASSERT_EQ(restarts, 1) << log;
    ASSERT_EQ(hits[0].size(), 1u) << log;
    EXPECT_GE(from, hits[0][0] + 2.0) << "failed after the first shake ended";
    EXPECT_LT(to, earliest) << "back to before the pad";
    for (int run = 0; run < 2; ++run)
    {
        ASSERT_EQ(hits[run].size(), 1u) << run << "\n" << log;
        EXPECT_GE(hits[run][0], earliest - frame) << run;
        EXPECT_LE(hits[run][0], latest) << run;
        EXPECT_GE(shaking[run], 1) << run;
    }
    // Each level second from the checkpoint's to the one the second hit
    // falls in is logged ready, on its first frame.
    EXPECT_EQ(ready, static_cast<int>(std::floor(hits[1][0]) - std::floor(to)) + 1) << log;
}

// The restart road's failing player (bin/DemoWeaveRestartRoad, above, its
// probe watching the session): the flow's restart at the checkpoint runs
// its presentation sequence (mode 2) for a second, which the input service
// reads as the session's transition, and the reticle's fade falls at 4 a
// second while it runs and rises at 2 a second once it is over, each frame
// by its unscaled sixtieth: from 1 to 0 in 15 frames, held there, then back
// to 1 in 30.  Before the restart the reticle stands at 1.  The frame the
// sequence starts or ends on may step by either rate (the flow changes the
// mode before or after the input's step within it).
TEST(PlayerBinary, TheReticleFadesOutWhileTheRestartsPresentationRunsAndComesBackAfterIt)
{
    const zeruz_test::SharedRun run = RestartRoadRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    const SessionLog session = ReadSessionLog(run.log);
    ASSERT_GT(session.frames.size(), 600u) << run.log;
    const double u = 1.0 / 60.0;
    int first = -1, last = -1, dark = 0, back = -1;
    const SessionFrame* previous = nullptr;
    for (const auto& [frame, f] : session.frames)
    {
        EXPECT_EQ(f.transition, f.intro != -1 ? 1 : 0) << "frame " << frame << " intro " << f.intro;
        if (f.intro != -1)
        {
            first = first < 0 ? frame : first;
            last = frame;
            dark += f.reticle == 0.0 ? 1 : 0;
        }
        else if (first < 0)
            EXPECT_EQ(f.reticle, 1.0) << "frame " << frame << ", before the restart";
        else if (back < 0 && f.reticle == 1.0)
            back = frame;
        if (previous != nullptr && previous->frame == frame - 1 && previous->transition == f.transition)
            EXPECT_NEAR(f.reticle, std::clamp(previous->reticle + (f.transition != 0 ? -4.0 : 2.0) * u, 0.0, 1.0), 1e-5) << "frame " << frame;
        previous = &f;
    }
    ASSERT_GE(first, 0) << "no presentation sequence\n" << run.log;
    EXPECT_EQ(session.frames.at(first).intro, 2);
    EXPECT_GT(last - first, 30);
    EXPECT_GE(dark, last - first - 16) << "dark from its 16th frame to its end";
    EXPECT_GE(back, last + 30);
    EXPECT_LE(back, last + 31);
}

// The song level's timed trigger at 3 s shows the gate beside the track,
// lifts it 3 over a second on its straight curve and turns it at 180
// degrees a second, the turn starting over every 2 s: logged each level
// second by the probe of the stick run (bin/DemoRiderRoad, played from the
// title through the flow; the gate does not depend on the rider), and seen
// through the game camera where the camera maths puts the lifted cube in
// the plain road's shots (nothing of its green before it shows).
TEST(PlayerBinary, TheSongLevelsTriggerShowsLiftsAndTurnsTheGate)
{
    const int hiddenTick = kSongRoadShots[0], shownTick = kSongRoadShots[1];
    const zeruz_test::SharedRun stick = StickPushRun();
    ASSERT_TRUE(stick.Succeeded()) << stick.log;
    const std::string& log = stick.log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;

    int seconds = 0;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        int s = 0, active = 0;
        double level = 0, x = 0, y = 0, z = 0, angle = 0;
        if (std::sscanf(line.c_str(), "gate second %d level=%lf active=%d position=%lf,%lf,%lf angle=%lf", &s, &level, &active, &x, &y, &z, &angle) != 7)
            continue;
        EXPECT_EQ(s, seconds) << line;
        ++seconds;
        EXPECT_EQ(x, 4.5) << line;
        EXPECT_EQ(z, 40.0) << line;
        const double local = level - 3.0;
        EXPECT_EQ(active, local >= 0.0 ? 1 : 0) << line;
        EXPECT_NEAR(y, 0.5 + 3.0 * std::min(std::max(local, 0.0), 1.0), 1e-4) << line;
        const double turn = local >= 0.0 ? 180.0 * std::fmod(local, 2.0) : 0.0;
        EXPECT_NEAR(std::remainder(angle - turn, 360.0), 0.0, 1e-2) << line;
    }
    // The run's 355 ticks reach past 5 s of level time: seconds 0 to 5,
    // three of them with the gate shown.
    EXPECT_EQ(seconds, 6) << log;

    // The cube's screen rectangle: its box, turned any way about its up
    // axis (half a diagonal each side), at its height at the tick.
    const zeruz_test::SharedRun song = SongLevelRoadRun();
    ASSERT_TRUE(song.Succeeded()) << song.log;
    auto count = [&](int tick, double lift, int* inside, int* outside) {
        const std::string file = std::to_string(tick) + ".png";
        const zeruz_test::Png png = zeruz_test::ReadPng(song.File(file));
        ASSERT_TRUE(png.read) << file;
        const double level = SongRoadLevelAt(song, tick);
        ASSERT_GT(level, 0.0) << song.log;
        ASSERT_EQ(level >= 3.0, lift > 0.0) << file << " at " << level << " s";
        ASSERT_TRUE(lift == 0.0 || level >= 4.0) << file << ": the gate fully lifted";
        const levelview::Camera camera = levelview::CameraAt(level, 0.0);
        levelview::ScreenBox box;
        ASSERT_TRUE(levelview::GateScreenBox(camera, lift, png.width, png.height, &box)) << file;
        const double x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
        ASSERT_TRUE(x0 > 0 && x1 < png.width && y0 > 0 && y1 < png.height) << file << ": the gate is in view";
        *inside = *outside = 0;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
            {
                // The lit green (0.1, 0.8, 0.2): green well above the other two.
                const uint8_t* p = png.At(x, y);
                if (p[1] < 40 || p[1] < 2.5 * std::max(p[0], p[2]))
                    continue;
                (x >= x0 - 1 && x <= x1 + 1 && y >= y0 - 1 && y <= y1 + 1 ? *inside : *outside) += 1;
            }
    };
    int inside = 0, outside = 0;
    count(hiddenTick, 0.0, &inside, &outside);
    EXPECT_EQ(inside + outside, 0) << "hidden before 3 s";
    count(shownTick, 3.0, &inside, &outside);
    // Some 25 units ahead at some 6.2 pixels a unit on the 180-high screen
    // (26 on the 750-high one) a face of the cube covers some 38 pixels
    // (hundreds there); more than the 750-high screen's 100, 5.8 here.
    const zeruz_test::Png shown = zeruz_test::ReadPng(song.File(std::to_string(shownTick) + ".png"));
    EXPECT_GT(inside, Area(shown, 100));
    EXPECT_EQ(outside, 0);
}

// bin/DemoPlacedObject played from the road's title to some 11 s of level
// time (710 ticks), one run for both of its cases: its sound and the shots
// of ticks 246, 348 and 640 (with the level started near 0.8 s, some
// 3.3 s, 5 s and 9.9 s), on the smallest screen.
const int kPlacedHiddenTick = 246, kPlacedOutTick = 348, kPlacedInTick = 640;
zeruz_test::SharedRun RunPlacedObjects()
{
    std::string options = "--frames 710 --trace-time --events {run}/tap.events --audio-wav {run}/out.wav";
    for (int tick : {kPlacedHiddenTick, kPlacedOutTick, kPlacedInTick})
        options += " --screenshot-at " + std::to_string(tick) + ":{run}/" + std::to_string(tick) + ".png";
    return zeruz_test::RunSharedPlayer("DemoPlacedObject", options + zeruz_test::kSharedSmallDeviceOption,
                                       {{"tap.events", kSongRoadTap}, zeruz_test::SharedSmallDeviceInput()});
}

// The placed objects' level (bin/DemoPlacedObject): at 4 s an orange cube
// 8 ahead of track time 3, turned to face the rider and moved 1.5 to its
// own right and 1 up, shows; the rider's body holds 0.5 s, then eases onto
// the exit curves (falling from 1 to 0 over a second) less the rider's
// offsets, squashed by the squash curve, lands at 6.25 s and the cube goes
// at 6.57 s.  At 9 s a second cube 2 behind track time 11.5, moved 1.5
// right and 1 up, shows; from 9.3 s the body rises on the entry curves
// (0 to 1 in 0.5 s) with the rig held at track height until 10.5 s.
// Logged each frame of the sequences and seen through the game camera
// where the camera maths puts each cube (no orange before the first).
TEST(PlayerBinary, ThePlacedObjectsShowAndMoveTheRidersBodyByTheirCurves)
{
    const int hiddenTick = kPlacedHiddenTick, outTick = kPlacedOutTick, inTick = kPlacedInTick;
    const zeruz_test::SharedRun run = RunPlacedObjects();
    const std::string& log = run.log;
    ASSERT_TRUE(run.Succeeded()) << log;
    ASSERT_GT(zeruz_test::LevelStartedAt(log), 0.0) << "the flow entered the level: " << log;
    // The flow steps the level at 60 frames a second.
    const double fps = 60.0;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    using namespace levelview;
    const double frame = 0.016666668;
    // The cubes' places from the track's maths.
    const V3 dOut = TrackForward(3.0), dIn = TrackForward(11.5);
    const V3 out = TrackCentre(3.0) + dOut * 8.0 - TrackRight(dOut) * 1.5 + kUp * 1.0;
    const V3 in = TrackCentre(11.5) - dIn * 2.0 + TrackRight(dIn) * 1.5 + kUp * 1.0;
    auto clamp01 = [](double v) { return std::min(std::max(v, 0.0), 1.0); };
    auto ease = [&](double v) { return (std::sin(clamp01(v) * 3.14159 - 1.570795) + 1.0) * 0.5; };

    int lines = 0, held = 0, easing = 0, rising = 0, progressed = 0;
    int previousFirst = -1, previousSecond = -1;
    std::map<int, double> lateralAt;
    // The frame's three lines, gathered by its level time.
    struct Frame
    {
        double t = 0, lat = 0, h = 0, b[3] = {}, s[3] = {}, n[3] = {}, progress = 0, o[6] = {};
        int first = 0, firstShown = 0, second = 0, secondShown = 0, parts = 0;
        std::string line;
    };
    std::vector<Frame> frames;
    for (const std::string& text : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        Frame f;
        double at = 0;
        if (std::sscanf(text.c_str(), "placed level=%lf first=%d,%d second=%d,%d lateral=%lf height=%lf body=%lf,%lf,%lf progress=%lf", &f.t, &f.first,
                        &f.firstShown, &f.second, &f.secondShown, &f.lat, &f.h, &f.b[0], &f.b[1], &f.b[2], &f.progress) == 11)
        {
            f.parts = 1, f.line = text;
            frames.push_back(f);
        }
        else if (!frames.empty() &&
                 std::sscanf(text.c_str(), "placed pose level=%lf scale=%lf,%lf,%lf inner=%lf,%lf,%lf", &at, &frames.back().s[0], &frames.back().s[1],
                             &frames.back().s[2], &frames.back().n[0], &frames.back().n[1], &frames.back().n[2]) == 7 &&
                 at == frames.back().t)
            frames.back().parts += 1, frames.back().line += "\n" + text;
        else if (!frames.empty() &&
                 std::sscanf(text.c_str(), "placed objects level=%lf first=%lf,%lf,%lf second=%lf,%lf,%lf", &at, &frames.back().o[0], &frames.back().o[1],
                             &frames.back().o[2], &frames.back().o[3], &frames.back().o[4], &frames.back().o[5]) == 7 &&
                 at == frames.back().t)
            frames.back().parts += 1, frames.back().line += "\n" + text;
    }
    for (const Frame& f : frames)
    {
        const double t = f.t, lat = f.lat, h = f.h, progress = f.progress;
        const double *b = f.b, *s = f.s, *n = f.n, *o = f.o;
        const int first = f.first, firstShown = f.firstShown, second = f.second, secondShown = f.secondShown;
        const std::string& line = f.line;
        ASSERT_EQ(f.parts, 3) << line;
        ++lines;
        lateralAt[static_cast<int>(std::lround(t * fps))] = lat;
        EXPECT_NEAR(o[3], out.x, 2e-3) << line;
        EXPECT_NEAR(o[4], out.y, 2e-3) << line;
        EXPECT_NEAR(o[5], out.z, 2e-3) << line;
        if (first != -1 && t >= 9.0)
        {
            EXPECT_NEAR(o[0], in.x, 2e-3) << line;
            EXPECT_NEAR(o[1], in.y, 2e-3) << line;
            EXPECT_NEAR(o[2], in.z, 2e-3) << line;
        }
        const double k4 = 4.0, k5 = 4.0 + 114.0 * frame, k6 = 4.0 + 135.0 * frame, k7 = 4.0 + 154.0 * frame;
        if (t < 7.0)
        {
            // Out of the first cube.
            const double u = t - k4 - 0.5;
            EXPECT_EQ(secondShown, t < k7 ? 1 : 0) << line;
            if (second == 4)
            {
                EXPECT_LT(u, 0.0) << line;
                EXPECT_EQ(b[0], 0.0) << line;
                EXPECT_EQ(b[1], 0.0) << line;
                EXPECT_EQ(b[2], 0.0) << line;
                ++held;
            }
            else if ((second == 5 && previousSecond == 5) || second == 6)
            {
                EXPECT_GE(second == 5 ? u : t, second == 5 ? 0.0 : k5) << line;
                const double x = clamp01(1.0 - u), squash = 0.5 * clamp01(1.0 - u), e = ease(2.0 * u);
                EXPECT_NEAR(b[0], (1.5 * x - lat) * e, 1e-4) << line;
                EXPECT_NEAR(b[1], (1.0 * x - h) * e, 1e-4) << line;
                EXPECT_NEAR(b[2], clamp01(1.0 - u) * e, 1e-4) << line;
                EXPECT_NEAR(s[0], 1.0 - 0.3 * squash, 1e-4) << line;
                EXPECT_NEAR(s[2], 1.0 + squash, 1e-4) << line;
                if (second == 5)
                {
                    EXPECT_NEAR(progress, 1.0 - std::min(2.0 * u / (k5 - k4 - 0.5), 1.0), 1e-4) << line;
                }
                ++easing;
            }
            else if (second == 7 || second == 8)
            {
                EXPECT_GE(t, k6) << line;
                EXPECT_EQ(b[0], 0.0) << line;
                EXPECT_EQ(b[2], 0.0) << line;
            }
            EXPECT_EQ(n[1], 0.0) << "the second sequence leaves the rig alone: " << line;
        }
        else
        {
            // Into the second cube.
            const double k0 = 9.0, k1 = 9.0 + 18.0 * frame, k2 = 9.0 + 40.0 * frame, k3 = 9.0 + 90.0 * frame;
            const double u = t - k0;
            ASSERT_EQ(second, 8) << line;
            EXPECT_GE(t, k0) << line;
            EXPECT_EQ(firstShown, t < k3 ? 1 : 0) << line;
            if (first == 1)
            {
                EXPECT_LT(t, k1) << line;
                EXPECT_EQ(b[1], 0.0) << line;
            }
            else if (first == 2 || first == 3)
            {
                EXPECT_GE(t, k1) << line;
                const double e = clamp01(2.0 * u);
                EXPECT_NEAR(b[0], 1.5 * e, 1e-4) << line;
                EXPECT_NEAR(b[1], 1.0 * e, 1e-4) << line;
                EXPECT_NEAR(b[2], e, 1e-4) << line;
                EXPECT_NEAR(n[1], -1.0 * e, 1e-4) << "the rig at track height: " << line;
                ++rising;
                if (first == 3 && previousFirst == 3)
                {
                    EXPECT_NEAR(progress, (t - k2) / (k3 - k2), 1e-4) << line;
                    ++progressed;
                }
            }
            else if (first == 8)
            {
                EXPECT_GE(t, k3) << line;
                EXPECT_EQ(b[1], 0.0) << line;
                EXPECT_EQ(n[1], 0.0) << line;
            }
        }
        previousFirst = first, previousSecond = second;
    }
    // 0.5 s held (less a frame or two), over a second easing out, some
    // 1.2 s rising, frame by frame.
    EXPECT_GE(held, 0.4 * fps) << log;
    EXPECT_GE(easing, 1.3 * fps) << log;
    EXPECT_GE(rising, 1.0 * fps) << log;
    EXPECT_GE(progressed, 0.66 * fps) << log;
    EXPECT_GE(lines, 3.3 * fps) << log;

    // The cubes' orange (1, 0.5, 0), lit.
    std::string box;
    auto count = [&](int tick, const V3* cube, V3 forward, int* inside, int* outside) {
        const zeruz_test::Png png = zeruz_test::ReadPng(run.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        const double level = zeruz_test::RoadLevelAtTick(run.log, tick);
        ASSERT_GT(level, 0.0) << tick;
        const auto near = lateralAt.lower_bound(static_cast<int>(std::lround(level * fps)) - 1);
        const Camera camera = CameraAt(level, near != lateralAt.end() ? near->second : 0.0);
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        if (cube != nullptr)
        {
            const V3 right = TrackRight(forward);
            for (int corner = 0; corner < 8; ++corner)
            {
                const V3 p = *cube + right * (corner & 1 ? 0.5 : -0.5) + kUp * (corner & 2 ? 0.5 : -0.5) + forward * (corner & 4 ? 0.5 : -0.5);
                double px = 0, py = 0;
                ASSERT_TRUE(Project(camera, p, png.width, png.height, &px, &py)) << tick;
                x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
            }
            ASSERT_TRUE(x0 > 0 && x1 < png.width && y0 > 0 && y1 < png.height) << tick << ": the cube is in view";
        }
        box = std::to_string(x0) + ".." + std::to_string(x1) + " x " + std::to_string(y0) + ".." + std::to_string(y1);
        *inside = *outside = 0;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
            {
                // The cube's orange keeps green at half its red and no
                // blue; the bike's orange parts have more of both.
                const uint8_t* p = png.At(x, y);
                if (p[0] < 60 || p[2] > 6 || std::fabs(p[1] - 0.5 * p[0]) > 0.06 * p[0] + 2.0)
                    continue;
                // The view model follows the rider's track line only; the
                // game camera's follow puts the cube up to an eighth of its
                // width aside: some 6 pixels of the 750-high screen, 1.4 of
                // the 180-high one; the box is widened by 8 there, 1.9 here.
                const double m = Rows(png, 8.0);
                (x >= x0 - m && x <= x1 + m && y >= y0 - m && y <= y1 + m ? *inside : *outside) += 1;
            }
    };
    int inside = 0, outside = 0;
    count(hiddenTick, nullptr, dOut, &inside, &outside);
    EXPECT_EQ(inside + outside, 0) << "nothing orange before 4 s";
    // More than 100 of the 750-high screen's pixels, 5.8 here.
    const double some = Area(zeruz_test::ReadPng(run.File(std::to_string(outTick) + ".png")), 100);
    count(outTick, &out, dOut, &inside, &outside);
    EXPECT_GT(inside, some) << box;
    EXPECT_EQ(outside, 0) << box;
    count(inTick, &in, dIn, &inside, &outside);
    EXPECT_GT(inside, some) << box;
    EXPECT_EQ(outside, 0) << box;
}

// The placed objects' sequences chime (the runner's 1000 Hz chime of
// 0.2 s) as they go: the second sequence's object showing at 4 s, the
// body leaving it 0.5 s later and the object's exit state at 5.9 s; the
// first's object showing at 9 s and the body rising at 9.3 s.  Each on the
// first frame at or after its key; the game clock runs a frame ahead of
// the level's.
TEST(PlayerBinary, ThePlacedObjectsSequencesChimeAtTheirKeys)
{
    zeruz_test::TempDir dir;
    const zeruz_test::SharedRun run = RunPlacedObjects();
    const std::string& log = run.log;
    ASSERT_TRUE(run.Succeeded()) << log;
    const std::vector<double> left = LeftSamples(dir, run.File("out.wav"));
    // On the level's clock: the capture's time less its time at the level's
    // first frame.
    const double start = zeruz_test::LevelStartDsp(log);
    ASSERT_GT(start, 0.0) << log;
    std::vector<double> starts;
    for (const auto& run : ToneRuns(left, 48000.0, 1000.0, 0.1))
        if (run.second > 0.1)
            starts.push_back(run.first - start);
    const double frame = 1.0 / 60.0;
    for (double key : {4.0, 4.5, 4.0 + 114.0 / 60.0, 9.0, 9.0 + 18.0 / 60.0})
    {
        const bool heard = std::any_of(starts.begin(), starts.end(), [&](double s) { return s >= key + frame - 0.1 && s <= key + 2.0 * frame + 0.1; });
        EXPECT_TRUE(heard) << key << "\n" << log;
    }
    // Nothing of the sequences before the first key.
    EXPECT_FALSE(std::any_of(starts.begin(), starts.end(), [](double s) { return s < 3.8; }));
}

// The bike's two trails (cyan particles 0.3 across, emitted in world space
// 1.2 behind the rider's centre and 0.45 either side of it, 0.57 above the
// ground, at 60 x the track units a frame, joined by fading ribbons) lie
// behind the rider along the path it rode, played through the flow: some
// 4.3 s into the level the newest particles show left and right of the
// rider's column, nearer the camera than its back wheel, and every pixel of
// their colour is within half a unit (the particle's half size and the
// bike's lean) of where the emitters were over the last 3 s of the ride.
TEST(PlayerBinary, TheRidersTrailsLieBehindItAlongThePathItRode)
{
    const int tick = kSongRoadShots[1];
    const zeruz_test::SharedRun song = SongLevelRoadRun();
    ASSERT_TRUE(song.Succeeded()) << song.log;
    const zeruz_test::Png png = zeruz_test::ReadPng(song.File(std::to_string(tick) + ".png"));
    ASSERT_TRUE(png.read) << song.log;
    using namespace levelview;
    const double level = SongRoadLevelAt(song, tick);
    // A whole 3 s of the ride lies behind the rider.
    ASSERT_GT(level, 3.0) << song.log;
    const Camera camera = CameraAt(level, 0.0);
    const RiderView rider = ExpectedRider(level, 0.0, png.width, png.height);
    // The emitters' path, projected, with half a unit's size in pixels there.
    struct Mark
    {
        double x, y, radius;
    };
    std::vector<Mark> path;
    for (double age = 0.0; age <= 3.0; age += 0.005)
    {
        const double s = 20.0 * levelview::SlotDistance(level - age);
        const V3 f = TrackForward(s), r = TrackRight(f);
        for (double side : {-0.45, 0.45})
        {
            const V3 p = TrackCentre(s) + r * side + kUp * 0.57 - f * 1.2;
            const double depth = Dot(p - camera.position, camera.forward);
            double x = 0, y = 0;
            if (depth > 0.1 && Project(camera, p, png.width, png.height, &x, &y))
                path.push_back({x, y, 0.5 / depth / std::tan(30.0 * M_PI / 180.0) * 0.5 * png.height});
        }
    }
    const double kTrail[3] = {0.2, 0.9, 1.0};
    int left = 0, right = 0, astray = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
        {
            const uint8_t* p = png.At(x, y);
            // Under the game view's overlay.
            const double keeps = levelview::OverlayKeeps(x, y, png.width, png.height);
            bool match = true;
            for (int c = 0; c < 3; ++c)
                match = match && std::fabs(p[c] - 255.0 * kTrail[c] * keeps) <= 2.5;
            if (!match)
                continue;
            (x < rider.column ? left : right) += y > rider.bottom ? 1 : 0;
            bool near = false;
            for (const Mark& m : path)
                near = near || std::hypot(x - m.x, y - m.y) <= m.radius;
            astray += near ? 0 : 1;
        }
    // A particle some 3.5 units from the camera is some 13 pixels across on
    // the 180-high screen (55 on the 750-high one, where more than 500 of
    // its colour show each side): more than 29 each side here.
    EXPECT_GT(left, Area(png, 500));
    EXPECT_GT(right, Area(png, 500));
    EXPECT_EQ(astray, 0);
}

// The level's caption (kind 37, "READY" from 1 s to 5 s, 200 reference
// pixels above the middle, font size 56, centred) in the level played
// through the flow, drawn by the flow's HUD camera, one unit a pixel of
// the screen (orthographic, half the screen's height), on the default and
// on the small screen.  With a view v rows
// high the layout scale is v / 1080: the caption's node stands at
// y = 200 v / 1080, its glyphs are h = int(56 v / 1080) pixels (38 on 750
// rows, 9 on 180), a single line's baseline sits a quarter of h below the
// node (rows 245.6 and 58.9), and the capitals rise from it by the font's
// cap height (1409 of its 2048 units, to rows 219.5 and 52.7).  Each glyph
// is fully in from 1 + 0.05 i + 0.6 s to 5 - 1.2 - 0.05 x 5 + 0.05 i s, so
// at 2.58 s all five stand still but for a wave of at most 2 v / 1080
// pixels across and 0.35 down, each drawn from the screen's nearest whole
// pixel; at 0.48 s and 5.48 s none draws.  The line is as wide as the advances of R,
// E, A, D and the width of Y, less R's left bearing, in the font's units
// (1479, 1366, 1366, 1479, 1366 less 158), each rounded to whole pixels.
// On the small screen a glyph's strokes are a pixel wide and blend with
// what lies under them (the rider, behind "DY"), so there only the rows
// and the line's bounds are judged; the letters one by one on the default
// screen.  A caption camera of a fixed size drew the small screen's
// caption at 180 / 750 of that: 2 rows high at row 81.  A glyph whose
// corner fell between pixels (the centred line's half width) halved its
// strokes into the dark ground below 200 on the small screen.
TEST(PlayerBinary, TheLevelsCaptionDrawsItsGlyphsWhereTheLayoutPutsThemOnlyInsideItsWindow)
{
    struct Screen
    {
        const char* name;
        zeruz_test::SharedRun (*run)();
        int width, height;
        bool letters;
        int before, shown, after;
    };
    const Screen screens[] = {
        {"default", zeruz_test::SongLevelRoadDefaultScreenRun, 1334, 750, true, zeruz_test::kSongRoadCaptionShots[0], zeruz_test::kSongRoadCaptionShots[1], zeruz_test::kSongRoadCaptionShots[2]},
        {"small", SongLevelRoadRun, 320, 180, false, kSongRoadShots[2], kSongRoadShots[3], kSongRoadShots[4]}};
    for (const Screen& screen : screens)
    {
        SCOPED_TRACE(screen.name);
        const zeruz_test::SharedRun song = screen.run();
        ASSERT_TRUE(song.Succeeded()) << song.log;
        EXPECT_EQ(song.log.find("Exception"), std::string::npos) << song.log;
        // Before the caption's window, with all five glyphs fully in, and
        // after it.
        EXPECT_LT(SongRoadLevelAt(song, screen.before), 1.0);
        EXPECT_GE(SongRoadLevelAt(song, screen.before), 0.0);
        EXPECT_GE(SongRoadLevelAt(song, screen.shown), 1.0 + 0.05 * 4 + 0.6);
        EXPECT_LE(SongRoadLevelAt(song, screen.shown), 5.0 - 1.2 - 0.05 * 5);
        EXPECT_GT(SongRoadLevelAt(song, screen.after), 5.0);

        struct Ink
        {
            int count = 0, top = 1 << 30, bottom = -1, left = 1 << 30, right = -1, runs = 0;
        };
        // White ink (every channel at least 200: nothing else of the level
        // is that pale) in the band from a fifth to three eighths of the
        // height, above the HUD's texts about the middle.
        auto measure = [&](int tick, int* width, int* height, double fromRow = -1.0, double toRow = 1e9) {
            const zeruz_test::Png png = zeruz_test::ReadPng(song.File(std::to_string(tick) + ".png"));
            Ink ink;
            if (!png.read)
                return ink;
            *width = png.width;
            *height = png.height;
            std::vector<bool> inked(static_cast<size_t>(png.width), false);
            for (int y = std::max(png.height / 5, static_cast<int>(std::ceil(fromRow))); y < std::min(png.height * 3 / 8, static_cast<int>(toRow) + 1); ++y)
                for (int x = png.width / 3; x < png.width * 2 / 3; ++x)
                {
                    const unsigned char* p = png.At(x, y);
                    if (std::min({p[0], p[1], p[2]}) < 200)
                        continue;
                    ++ink.count;
                    ink.top = std::min(ink.top, y);
                    ink.bottom = std::max(ink.bottom, y);
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                    inked[static_cast<size_t>(x)] = true;
                }
            for (size_t x = 0; x < inked.size(); ++x)
                if (inked[x] && (x == 0 || !inked[x - 1]))
                    ++ink.runs;
            return ink;
        };
        int w = 0, h = 0;
        const Ink before = measure(screen.before, &w, &h), shown = measure(screen.shown, &w, &h);
        ASSERT_EQ(w, screen.width);
        ASSERT_EQ(h, screen.height);
        EXPECT_EQ(before.count, 0) << "before 1 s";

        // The view: the largest 16:9 rectangle in the screen.
        const double view = std::min(std::round(w / 1.7777778), static_cast<double>(h));
        const double scale = view / 1080.0;
        const int glyph = static_cast<int>(56.0 * scale);
        const double baseline = 200.0 * scale - 0.25 * glyph;
        // Rows count down from the top; the camera's unit is a pixel.
        const double baselineRow = h / 2.0 - baseline;
        const double capRow = baselineRow - 1409.0 / 2048.0 * glyph;
        // After 5 s the caption's own rows hold no ink; the score popups then
        // rise at the rider just below them.
        const Ink after = measure(screen.after, &w, &h, capRow - 1.0, baselineRow + 1.0);
        EXPECT_EQ(after.count, 0) << "after 5 s";
        ASSERT_GT(shown.count, 0) << log;
        EXPECT_NEAR(shown.bottom + 0.5, baselineRow, 1.0);
        EXPECT_NEAR(shown.top + 0.5, capRow, 1.5);
        const double lineWidth = (1479.0 + 1366.0 + 1366.0 + 1479.0 + 1366.0 - 158.0) / 2048.0 * glyph;
        if (!screen.letters)
        {
            // Within the centred line, to the advances' rounding.
            EXPECT_GE(shown.left, w / 2.0 - lineWidth / 2.0 - 2.5);
            EXPECT_LE(shown.right + 1, w / 2.0 + lineWidth / 2.0 + 2.5);
            continue;
        }
        EXPECT_NEAR((shown.left + shown.right + 1) / 2.0, w / 2.0, 2.5);
        EXPECT_NEAR(shown.right + 1 - shown.left, lineWidth, 5.0);
        // Five letters, apart.
        EXPECT_EQ(shown.runs, 5);
    }
}

namespace
{
// The timed actions of the song level judged frame by frame: the song
// level played from the road's title (tapped at 0.5 s), which the flow
// steps at 60 frames a second, with windows of 30 frames (moment 30 frames
// after the window opens, early and late spans of 30), its play action on
// a pad's X button.  The flow starts the level kActionLevelStart = 0.8 s
// into the run, and its clock runs a float's rounding behind the host's
// less that (the probe's second lines).  A window opens in the frame its
// level time passes the cue's start, with that time as lateness, and the
// judge steps it in the same frame, so its moment (time to the moment
// reaching 0) comes in the host frame at kActionLevelStart + U, U = m -
// 1/60 for a moment m at level time 3.5 s and every 4 s.  The flow reads a
// press in the host frame the script gives it.  Presses read 24, 12 and 6 frames before U's frame grade 1, 2
// and 3 (time to the moment above 0.6, above 0.3, below 0.3 of the span);
// read 1, 4 and 12 frames after it, 3, 2 and 1 (late time left above 0.9,
// above 0.8, below 0.8 of the span, the moment's own frame counted); one
// read 40 frames after it comes past the late span and the window closes
// unjudged.
struct FramePress
{
    int action;
    int frames;
};
constexpr double kActionLevelStart = 0.8;

std::vector<std::array<int, 3>> RunActionFrames(zeruz_test::TempDir& dir, const std::string& name, const std::vector<FramePress>& presses, std::string* log)
{
    // A second and a half past the last window's moment (its late span
    // and the 40 frames' press run out within it).
    int last = 0;
    for (const FramePress& p : presses)
        last = std::max(last, p.action);
    const int frames = static_cast<int>(std::lround((kActionLevelStart + 3.5 + 4.0 * last + 1.0) * 60.0)) + 30;
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoActionFrames";
    const std::string events = dir.File(name + ".events"), out = dir.File(name + ".txt");
    if (FILE* f = std::fopen(events.c_str(), "w"))
    {
        std::fputs("0.2 controller-connect 0 extended wired no-motion Frame Pad\n", f);
        std::fputs(kSongRoadTap, f);
        for (const FramePress& p : presses)
        {
            // A millisecond early, so that the host's float clock reaches it
            // in its frame.
            const double u = kActionLevelStart + 3.5 + 4.0 * p.action - 1.0 / 60.0 + p.frames / 60.0 - 0.001;
            std::fprintf(f, "%.6f controller-button 0 x 1\n%.6f controller-button 0 x 0\n", u, u + 0.05);
        }
        std::fclose(f);
    }
    // The log is all its cases read: on the smallest screen.
    const std::string command = HeadlessPlayer(dir, player, bundle) + " --frames " + std::to_string(frames) + " --trace-time --events " + zeruz_test::Quote(events) +
                                zeruz_test::SmallDeviceOption(dir) + " >" +
                                zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    *log = zeruz_test::ReadFile(out);
    std::vector<std::array<int, 3>> hits;
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0)
        return hits;
    for (const std::string& line : zeruz_test::ScriptLines(*log, Game::kDemoLevelLogPrefix))
    {
        std::array<int, 3> h{};
        if (std::sscanf(line.c_str(), "hit grade %d action %d frame %d", &h[0], &h[1], &h[2]) == 3)
            hits.push_back(h);
    }
    return hits;
}

// The windows that closed unpressed, as (action, frame) from the judge's
// log lines.
std::vector<std::array<int, 2>> ActionMisses(const std::string& log)
{
    std::vector<std::array<int, 2>> misses;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kActionMissLogPrefix))
    {
        std::array<int, 2> m{};
        if (std::sscanf(line.c_str(), "miss action %d frame %d", &m[0], &m[1]) == 2)
            misses.push_back(m);
    }
    return misses;
}

// The frame whose unscaled time (from --trace-time) is the host time t.
int FrameAtHostTime(const std::string& log, double t)
{
    int frame = -1;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("frame=", 0) == 0 && std::fabs(std::atof(line.c_str() + line.find("unscaledTime=") + 13) - t) < 1e-4)
            frame = std::atoi(line.c_str() + 6);
    return frame;
}
}  // namespace

TEST(PlayerBinary, TimedActionsGradePressesByTheFramesBetweenThemAndTheirMoments)
{
    zeruz_test::TempDir dir;
    std::string early, again, late;
    const std::vector<FramePress> before = {{0, -24}, {1, -12}, {2, -6}};
    const std::vector<std::array<int, 3>> a = RunActionFrames(dir, "early", before, &early);
    ASSERT_EQ(a.size(), 3u) << early;
    EXPECT_EQ(early.find("Exception"), std::string::npos) << early;
    // The level clock against the host's, as the grades above assume.
    {
        double level = -1, time = -1;
        for (const std::string& line : zeruz_test::ScriptLines(early, Game::kLevelProbeLogPrefix))
            if (std::sscanf(line.c_str(), "level second 1 level=%lf %*s %*s %*s %*s time=%lf", &level, &time) == 2)
                break;
        std::istringstream in(early);
        double unscaled = -1;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("frame=", 0) == 0 && line.find(" time=" + Num(static_cast<float>(time)) + " ") != std::string::npos)
                unscaled = std::atof(line.c_str() + line.find("unscaledTime=") + 13);
        ASSERT_GE(unscaled, 0.0) << early;
        EXPECT_LE(level - (unscaled - kActionLevelStart), 0.0);
        EXPECT_GT(level - (unscaled - kActionLevelStart), -1e-4);
    }
    const int grades[] = {1, 2, 3};
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i][0], grades[i]) << "press " << before[i].frames << " frames from the moment";
        EXPECT_EQ(a[i][1], 5700 + static_cast<int>(i));
    }
    // Every window pressed: none closes as a miss.
    EXPECT_TRUE(ActionMisses(early).empty()) << early;
    // The same script, the same grades in the same frames.
    EXPECT_EQ(RunActionFrames(dir, "again", before, &again), a) << again;

    const std::vector<FramePress> after = {{0, 1}, {1, 4}, {2, 12}, {3, 40}};
    const std::vector<std::array<int, 3>> b = RunActionFrames(dir, "late", after, &late);
    ASSERT_EQ(b.size(), 3u) << late;
    const int lateGrades[] = {3, 2, 1};
    for (size_t i = 0; i < b.size(); ++i)
    {
        EXPECT_EQ(b[i][0], lateGrades[i]) << "press " << after[i].frames << " frames after the moment";
        EXPECT_EQ(b[i][1], 5700 + static_cast<int>(i));
        // Judged that many frames after the moment's frame.
        const int momentFrame = FrameAtHostTime(late, kActionLevelStart + 3.5 + 4.0 * static_cast<double>(i) - 1.0 / 60.0);
        ASSERT_GT(momentFrame, 0) << late;
        EXPECT_EQ(b[i][2], momentFrame + after[i].frames);
    }
    // The fourth window, its press 40 frames late, closes as a miss once
    // its late span of 30 frames ran out after the moment's frame (the
    // span counts down from the moment's own frame, in float steps of a
    // frame: the last may already pass it).
    const std::vector<std::array<int, 2>> missed = ActionMisses(late);
    ASSERT_EQ(missed.size(), 1u) << late;
    EXPECT_EQ(missed[0][0], 5703);
    const int momentFrame = FrameAtHostTime(late, kActionLevelStart + 3.5 + 4.0 * 3.0 - 1.0 / 60.0);
    ASSERT_GT(momentFrame, 0) << late;
    EXPECT_GE(missed[0][1] - momentFrame, 29) << late;
    EXPECT_LE(missed[0][1] - momentFrame, 31) << late;
}

// The level's mesh sequence (kind 31, 5.5 s to 7 s) on the purple morph
// at (-6, 0.5, 36): its cube before the window, a sphere through its first
// 0.75 s, a capsule through the rest and after it.  The camera leans with
// the rider, so the shapes are told apart by measures that do not turn: a
// disc fills pi/4 of the square on its widest extent, a square seen face
// on (with a sliver of its top) about half, and a capsule twice as long as
// wide stretches its pixels along one axis to about twice the other.
TEST(PlayerBinary, TheLevelsMeshSequenceShowsItsShapesInTurnAndKeepsTheLast)
{
    // 5.0 s (cube), 6.0 s (sphere), 6.7 s (capsule), 7.5 s (after), in the
    // level played through the flow.
    const zeruz_test::SharedRun song = zeruz_test::SongLevelRoadDefaultScreenRun();
    ASSERT_TRUE(song.Succeeded()) << song.log;
    EXPECT_EQ(song.log.find("Exception"), std::string::npos) << song.log;
    const double expected[] = {5.0, 6.0, 6.7, 7.5};
    static_assert(sizeof(expected) / sizeof(expected[0]) == sizeof(zeruz_test::kSongRoadMeshShots) / sizeof(zeruz_test::kSongRoadMeshShots[0]));
    for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i)
        EXPECT_NEAR(SongRoadLevelAt(song, zeruz_test::kSongRoadMeshShots[i]), expected[i], 0.02) << i;

    for (int tick : zeruz_test::kSongRoadMeshShots)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(song.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        // The lit purple (0.6, 0.1, 0.9), lit, in shade or darkened by the
        // view's overlay: blue above red, red well above green, by ratios
        // that darkening keeps; the sky's and the track's green is higher.
        std::vector<std::pair<double, double>> pixels;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
            {
                const uint8_t* p = png.At(x, y);
                if (p[1] < 60 && p[2] >= 20 && p[2] > 1.2 * p[0] && p[0] > 2 * p[1] + 2)
                    pixels.emplace_back(x + 0.5, y + 0.5);
            }
        const double level = SongRoadLevelAt(song, tick);
        ASSERT_GT(pixels.size(), 200u) << "the morph in view at " << level << " s";
        // The widest extent over 64 directions, and the spread along the
        // pixels' two principal axes.
        double widest = 0, mx = 0, my = 0;
        for (const auto& q : pixels)
            mx += q.first, my += q.second;
        mx /= pixels.size(), my /= pixels.size();
        double sxx = 0, syy = 0, sxy = 0;
        for (const auto& q : pixels)
        {
            const double dx = q.first - mx, dy = q.second - my;
            sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
        }
        for (int k = 0; k < 64; ++k)
        {
            const double a = M_PI * k / 64.0, c = std::cos(a), sn = std::sin(a);
            double lo = 1e9, hi = -1e9;
            for (const auto& q : pixels)
                lo = std::min(lo, q.first * c + q.second * sn), hi = std::max(hi, q.first * c + q.second * sn);
            widest = std::max(widest, hi - lo + 1.0);
        }
        const double tr = sxx + syy, det = sxx * syy - sxy * sxy, root = std::sqrt(std::max(tr * tr / 4.0 - det, 0.0));
        const double stretch = std::sqrt((tr / 2.0 + root) / (tr / 2.0 - root));
        const double fill = pixels.size() / (widest * widest);
        // Some 30 pixels across, a disc's pixel edge and the sphere's
        // facets take a few hundredths off pi/4.
        if (level < 5.5)
        {
            EXPECT_NEAR(fill, 0.5, 0.1) << "the cube at " << level << " s";
            EXPECT_LT(stretch, 1.35) << level;
        }
        else if (level < 6.25)
        {
            EXPECT_GT(fill, 0.66) << "the sphere at " << level << " s";
            EXPECT_LT(fill, M_PI / 4.0 + 0.03) << level;
            EXPECT_LT(stretch, 1.15) << level;
        }
        else
        {
            EXPECT_GT(stretch, 1.55) << "the capsule at " << level << " s";
            EXPECT_LT(stretch, 2.2) << level;
        }
    }
}

// The level's two blue vanes: the upper one's name turns it 60 degrees a
// second about its own z (the track's way, so it turns in the picture's
// plane), the lower one's keeps it still.  Each shot's angle between the
// two bars' long axes takes out the camera's own roll and lean.
TEST(PlayerBinary, TheLevelsNamedSpinnerTurnsAtItsSpeedBesideAStillOne)
{
    // 4.8 s to 5.6 s, 0.2 s (12 degrees) apart, in the level played
    // through the flow.
    const zeruz_test::SharedRun song = zeruz_test::SongLevelRoadDefaultScreenRun();
    ASSERT_TRUE(song.Succeeded()) << song.log;
    EXPECT_EQ(song.log.find("Exception"), std::string::npos) << song.log;
    EXPECT_EQ(song.log.find("referenced script (Unknown)"), std::string::npos) << song.log;
    const int count = int(sizeof(zeruz_test::kSongRoadVaneShots) / sizeof(zeruz_test::kSongRoadVaneShots[0]));
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(SongRoadLevelAt(song, zeruz_test::kSongRoadVaneShots[i]), 4.8 + 0.2 * i, 0.02) << i;
    const std::vector<int> ticks(std::begin(zeruz_test::kSongRoadVaneShots), std::end(zeruz_test::kSongRoadVaneShots));

    struct Bar
    {
        size_t pixels = 0;
        double mx = 0, my = 0, angle = 0, stretch = 0;
    };
    std::vector<double> relative;
    for (int tick : ticks)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(song.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        const double level = SongRoadLevelAt(song, tick);
        // The lit or shaded blue (0.1, 0.3, 1): blue well above green, red
        // low; the sky's and walls' red is higher, the cyan squares' green.
        auto vane = [&](int x, int y) {
            const uint8_t* p = png.At(x, y);
            return p[2] >= 30 && p[2] > 2 * p[1] && p[0] * 4 < p[2];
        };
        // The vanes as the two largest 4-connected regions of that blue.
        std::vector<int> seen(static_cast<size_t>(png.width) * png.height, 0);
        std::vector<Bar> bars;
        for (int y0 = 0; y0 < png.height; ++y0)
            for (int x0 = 0; x0 < png.width; ++x0)
            {
                if (seen[y0 * png.width + x0] || !vane(x0, y0))
                    continue;
                std::vector<std::pair<int, int>> region, stack = {{x0, y0}};
                seen[y0 * png.width + x0] = 1;
                while (!stack.empty())
                {
                    const auto [x, y] = stack.back();
                    stack.pop_back();
                    region.emplace_back(x, y);
                    const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
                    for (const auto& n : next)
                        if (n[0] >= 0 && n[1] >= 0 && n[0] < png.width && n[1] < png.height && !seen[n[1] * png.width + n[0]] && vane(n[0], n[1]))
                        {
                            seen[n[1] * png.width + n[0]] = 1;
                            stack.push_back({n[0], n[1]});
                        }
                }
                Bar b;
                b.pixels = region.size();
                for (const auto& q : region)
                    b.mx += q.first + 0.5, b.my += q.second + 0.5;
                b.mx /= b.pixels, b.my /= b.pixels;
                double sxx = 0, syy = 0, sxy = 0;
                for (const auto& q : region)
                {
                    const double dx = q.first + 0.5 - b.mx, dy = q.second + 0.5 - b.my;
                    sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
                }
                // The long axis's angle in the picture (y down), and how much
                // longer than wide the region is.
                b.angle = 0.5 * std::atan2(2.0 * sxy, sxx - syy) * 180.0 / M_PI;
                const double tr = sxx + syy, det = sxx * syy - sxy * sxy, root = std::sqrt(std::max(tr * tr / 4.0 - det, 0.0));
                b.stretch = std::sqrt((tr / 2.0 + root) / std::max(tr / 2.0 - root, 1e-9));
                bars.push_back(b);
            }
        std::sort(bars.begin(), bars.end(), [](const Bar& a, const Bar& b) { return a.pixels > b.pixels; });
        ASSERT_GE(bars.size(), 2u) << "both vanes in view at " << level << " s";
        ASSERT_GT(bars[1].pixels, 60u) << level;
        const Bar& spinning = bars[0].my < bars[1].my ? bars[0] : bars[1];
        const Bar& still = bars[0].my < bars[1].my ? bars[1] : bars[0];
        // Both still read as bars, three long for one across (the picture's
        // pixels and the slight slant take some off the still one's 7.5).
        EXPECT_GT(still.stretch, 3.0) << level;
        EXPECT_GT(spinning.stretch, 3.0) << level;
        EXPECT_LT(std::fabs(still.angle), 20.0) << "the still vane lies level, up to the camera's roll, at " << level << " s";
        relative.push_back(spinning.angle - still.angle);
    }
    // A turn of +60 degrees a second about z, seen from behind with the
    // picture's y down, is -12 degrees between shots, to the pixels' and
    // the perspective's rounding.
    for (size_t i = 1; i < relative.size(); ++i)
    {
        double step = relative[i] - relative[i - 1];
        step = std::remainder(step, 180.0);
        EXPECT_NEAR(step, -12.0, 3.0) << "between shots " << i - 1 << " and " << i;
    }
}

namespace
{
// One frame of the level probe's trace: what fired since the last, the
// rider, the level's props, the timeline's lamp and marker, the gate its
// trigger moves, the session's score and shakes, the camera's offset.
struct TraceFrame
{
    double level = 0.0;
    bool start = false;
    std::vector<int> fired;
    double distance = 0.0, lateral = 0.0, height = 0.0, x = 0.0, y = 0.0, z = 0.0;
    std::string shown, collected;
    int marker = 0, gateActive = 0, score = 0, shakes = 0;
    double lamp = 0.0, gateX = 0.0, gateY = 0.0, gateZ = 0.0, gateAngle = 0.0, cameraX = 0.0, cameraY = 0.0, cameraZ = 0.0;
    // The root's place less the track's centre and its side there.
    double leanX = 0.0, leanZ = 0.0;
};

// The frames of a run's log from its last run start on.
std::vector<TraceFrame> ReadTrace(const std::string& log)
{
    std::vector<TraceFrame> frames;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        TraceFrame f;
        char fired[128] = {}, shown[64] = {}, collected[64] = {};
        if (std::sscanf(line.c_str(), "trace state shown=%63s collected=%63s marker=%d lamp=%lf gate=%d,%lf,%lf,%lf,%lf score=%d shakes=%d camera=%lf,%lf,%lf",
                        shown, collected, &f.marker, &f.lamp, &f.gateActive, &f.gateX, &f.gateY, &f.gateZ, &f.gateAngle, &f.score, &f.shakes, &f.cameraX,
                        &f.cameraY, &f.cameraZ) == 14)
        {
            EXPECT_FALSE(frames.empty()) << line;
            if (frames.empty())
            {
                continue;
            }
            TraceFrame& last = frames.back();
            const double previous = frames.size() > 1 ? frames[frames.size() - 2].gateAngle : f.gateAngle;
            f.level = last.level, f.start = last.start, f.fired = last.fired;
            f.distance = last.distance, f.lateral = last.lateral, f.height = last.height, f.x = last.x, f.y = last.y, f.z = last.z;
            f.leanX = last.leanX, f.leanZ = last.leanZ;
            f.shown = shown, f.collected = collected;
            // The gate's turn unwrapped, so it can be interpolated.
            f.gateAngle += 360.0 * std::round((previous - f.gateAngle) / 360.0);
            last = f;
            continue;
        }
        const bool start = line.rfind("trace start ", 0) == 0;
        if (std::sscanf(line.c_str() + (start ? 12 : 6), "level=%lf fired=%127s rider=%lf,%lf,%lf position=%lf,%lf,%lf", &f.level, fired, &f.distance, &f.lateral,
                        &f.height, &f.x, &f.y, &f.z) != 8)
            continue;
        if (start)
            frames.clear();
        f.start = start;
        double cx = 0.0, cz = 0.0, rx = 0.0, rz = 0.0;
        TrackAt(f.distance, &cx, &cz, &rx, &rz);
        f.leanX = f.x - cx - rx * f.lateral;
        f.leanZ = f.z - cz - rz * f.lateral;
        std::istringstream list(fired);
        for (std::string item; std::getline(list, item, ',');)
            if (item != "-")
            {
                EXPECT_EQ(item.find(':'), std::string::npos) << "an element fired twice in one frame: " << line;
                f.fired.push_back(std::atoi(item.c_str()));
            }
        frames.push_back(f);
    }
    return frames;
}

// A value of the run at a level time, between its two frames about it.
double TraceAt(const std::vector<TraceFrame>& run, double t, double TraceFrame::*value)
{
    size_t j = 1;
    while (j + 1 < run.size() && run[j].level < t)
        ++j;
    const TraceFrame &a = run[j - 1], &b = run[j];
    const double u = std::min(std::max((t - a.level) / (b.level - a.level), 0.0), 1.0);
    return a.*value + (b.*value - a.*value) * u;
}
}  // namespace

// The level's row among its props (RowCollectTimes).
constexpr size_t kRowProp = 6;

// Seek determinism over the song level's own content, played through the
// flow: the restart road's two players (bin/DemoWeaveRestartRoad, above),
// one playing straight through, the other sent back by the flow's restart,
// at 9.5 s, to the checkpoint it passed (5 s) and playing on from there for
// 10 s, both pressing the same actions at the same level times.  Frame by
// frame from the checkpoint's time the sought run does what the straight
// run did at the same level time: the same elements fire (those under way
// at the time replayed on the seek's own frame), the props stand as they
// were, the rider is where the level puts it, the timeline's lamp and
// marker, the trigger's gate and the camera's offset match, the same shakes
// run and the session scores the same events.  The two runs' frames lie a
// fraction of a frame apart in level time (the seek lands on the
// checkpoint's frame), so each value is compared with the straight run's
// within a frame of it.
TEST(PlayerBinary, TheSongLevelSoughtToACheckpointPlaysOnAsItPlayedThroughThere)
{
    const zeruz_test::SharedRun straightRun = RestartRoadStraightRun(), soughtRun = RestartRoadRun();
    ASSERT_TRUE(straightRun.Succeeded()) << straightRun.log;
    ASSERT_TRUE(soughtRun.Succeeded()) << soughtRun.log;
    const std::string &straightLog = straightRun.log, &soughtLog = soughtRun.log;
    EXPECT_EQ(straightLog.find("Exception"), std::string::npos) << straightLog;
    EXPECT_EQ(soughtLog.find("Exception"), std::string::npos) << soughtLog;
    EXPECT_EQ(straightLog.find("restart from"), std::string::npos);
    EXPECT_TRUE(ReadRestartRoadLog(straightLog).runs.failTimes.empty()) << "met the first time: " << straightLog;

    const std::vector<TraceFrame> a = ReadTrace(straightLog), b = ReadTrace(soughtLog);
    ASSERT_GE(a.size(), 900u) << straightLog;
    ASSERT_GE(b.size(), 600u) << soughtLog;
    ASSERT_TRUE(b[0].start) << soughtLog;
    // Sought to a checkpoint's frame (5 s apart), a second or more back.
    const double T = b[0].level;
    EXPECT_NEAR(std::fmod(T + 0.01, 5.0), 0.01, 1e-4) << T;
    ASSERT_GE(T, 5.0 - 1e-4);
    ASSERT_GE(b.back().level, T + 10.0) << soughtLog;
    ASSERT_GE(a.back().level, T + 10.0) << straightLog;
    const double frame = 1.0 / 60.0;
    const double end = T + 10.0;

    // Firings: each after the seek's frame at the straight run's time of it,
    // within a frame, and nothing else.
    std::vector<std::pair<int, double>> wanted, got;
    for (const TraceFrame& f : a)
        if (f.level > T + 0.5 * frame && f.level < end - frame)
            for (int e : f.fired)
                wanted.emplace_back(e, f.level);
    for (size_t i = 1; i < b.size(); ++i)
        if (b[i].level < end)
            for (int e : b[i].fired)
                got.emplace_back(e, b[i].level);
    // A frame's line lists what fired in the step that led to it, so the
    // straight run's first line past T holds what fell due on the
    // checkpoint's own frame, which belongs to the seek's frame: the seek
    // puts it in its state at once (a switch due then is switched, without
    // firing) or replays it with what is under way at T, and the frames
    // compared below show the state it left.  What the seek replays had
    // fired in the straight run by then.
    size_t first = 0;
    while (first < a.size() && a[first].level <= T + 1e-4)
        ++first;
    ASSERT_LT(first, a.size());
    for (int e : b[0].fired)
    {
        bool before = false;
        for (size_t i = 0; i <= first; ++i)
            before = before || std::find(a[i].fired.begin(), a[i].fired.end(), e) != a[i].fired.end();
        EXPECT_TRUE(before) << "element " << e << " replayed at the seek had not fired by then";
    }
    wanted.erase(std::remove_if(wanted.begin(), wanted.end(), [&](const auto& w) { return w.second <= a[first].level; }), wanted.end());
    ASSERT_GE(wanted.size(), 5u) << "the level's beats, beacons and actions";
    ASSERT_EQ(got.size(), wanted.size()) << soughtLog;
    for (size_t i = 0; i < wanted.size(); ++i)
    {
        EXPECT_EQ(got[i].first, wanted[i].first) << i;
        EXPECT_NEAR(got[i].second, wanted[i].second, frame + 1e-4) << "element " << wanted[i].first;
    }

    // Frame by frame: a value of the sought run lies within what the
    // straight run's took over a frame either side of that level time.
    const auto near = [&](const TraceFrame& f, double TraceFrame::*value, double slack, const char* what) {
        double lo = 1e30, hi = -1e30;
        for (double dt : {-frame, -0.5 * frame, 0.0, 0.5 * frame, frame})
        {
            const double v = TraceAt(a, f.level + dt, value);
            lo = std::min(lo, v), hi = std::max(hi, v);
        }
        EXPECT_GE(f.*value, lo - slack) << what << " at " << f.level;
        EXPECT_LE(f.*value, hi + slack) << what << " at " << f.level;
    };
    // The level's own props: those the straight run lists at its start.
    // The failed run took some of them after the checkpoint (the row among
    // them, on the failed run's frame before its restart); the restart
    // starts every one over, so they are compared with the rest.
    const size_t base = a[0].collected.size();
    ASSERT_GE(base, size_t(kRowProp + 1)) << straightLog;
    ASSERT_GE(b[0].collected.size(), base) << soughtLog;
    const TraceFrame& atCheckpoint = a[first - 1];
    const std::vector<std::vector<double>> failedRowRuns = RowCollectTimes(soughtLog);
    ASSERT_EQ(failedRowRuns.size(), 2u) << soughtLog;
    EXPECT_TRUE(std::any_of(failedRowRuns[0].begin(), failedRowRuns[0].end(), [&](double t) { return t > T; }))
        << "the failed run took the row after the checkpoint\n" << soughtLog;
    int compared = 0;
    for (size_t i = 1; i < b.size() && b[i].level < end; ++i)
    {
        const TraceFrame& f = b[i];
        ++compared;
        // The rider on the level's slot curve, its height and the level's
        // own: exactly where the straight run had it.
        EXPECT_NEAR(f.distance, TraceAt(a, f.level, &TraceFrame::distance), 5e-5) << f.level;
        near(f, &TraceFrame::height, 1e-5, "height");
        near(f, &TraceFrame::y, 1e-4, "rider height");
        // Where a curve turns between two of the straight run's frames its
        // peak lies up to half a frame's rise beyond them: the lamp rises
        // 4 a second, the gate 3, the camera's pad curves at most 10.
        near(f, &TraceFrame::lamp, 4.0 * frame / 2.0 + 1e-4, "lamp");
        near(f, &TraceFrame::gateX, 1e-4, "gate x");
        near(f, &TraceFrame::gateY, 3.0 * frame / 2.0 + 1e-4, "gate y");
        near(f, &TraceFrame::gateZ, 1e-4, "gate z");
        near(f, &TraceFrame::cameraX, 1e-4, "camera x");
        near(f, &TraceFrame::cameraY, 10.0 * frame / 2.0 + 1e-4, "camera y");
        near(f, &TraceFrame::cameraZ, 10.0 * frame / 2.0 + 1e-4, "camera z");
        // The checkpoint puts the rider at its authored side; the scripted
        // weave's next shift, 2 s at most later, brings both runs together.
        // The weave shifts on whole frames, so its side is compared within
        // a frame, and where the platform's hold (9 to 11 s) turns it back
        // (a second difference of some 0.03 a frame squared) its turn lies up
        // to 0.004 beyond the straight run's frames; the root stands at the track's centre line for the
        // distance, out to that side, and off it by the rider's lean alone
        // (a few hundredths, against a quarter unit of travel a frame; the
        // track's straight chords give it a kink at each point).
        if (f.level > T + 2.0)
        {
            near(f, &TraceFrame::lateral, 5e-3, "lateral");
            near(f, &TraceFrame::leanX, 5e-3, "rider x off its side");
            near(f, &TraceFrame::leanZ, 5e-3, "rider z off its side");
        }
        // The turn: the same angle modulo a whole turn.
        const double angle = TraceAt(a, f.level, &TraceFrame::gateAngle);
        EXPECT_LT(std::fabs(std::remainder(f.gateAngle - angle, 360.0)), 0.5) << "gate turn at " << f.level;
        // The level's own props as the straight run had them at that level
        // time, and the shakes their takings start.  The seek's own frames,
        // which stand on the checkpoint's time with the state the seek
        // applied, are the straight run's after its step across that time.
        if (f.level < T + 0.5 * frame)
            continue;
        const auto at = std::find_if(a.begin(), a.end(), [&](const TraceFrame& p) { return p.level >= f.level - 1e-4 || &p == &a.back(); });
        const TraceFrame& s = *at;
        for (size_t k = 0; k < base; ++k)
        {
            // A pickup taken before the checkpoint lingers on from its
            // taking's time, which the restart knows to a frame.
            const bool takenBefore = atCheckpoint.collected[k] == '1';
            const bool shownNear = at != a.begin() && at + 1 != a.end() && (f.shown[k] == (at - 1)->shown[k] || f.shown[k] == (at + 1)->shown[k]);
            EXPECT_TRUE(f.shown[k] == s.shown[k] || (takenBefore && shownNear)) << "prop " << k << " at " << f.level;
            EXPECT_EQ(f.collected[k], s.collected[k]) << "prop " << k << " at " << f.level;
        }
        EXPECT_EQ(f.marker, s.marker) << f.level;
        EXPECT_EQ(f.gateActive, s.gateActive) << f.level;
        EXPECT_EQ(f.shakes, s.shakes) << f.level;
    }
    EXPECT_GE(compared, 590);
    // The session scores the same events at the same times (a checkpoint
    // at exactly the seek's time is not taken, so its frame is left out),
    // the props' takings among them.  The coins' chain starts again with
    // the restarted run: a chained coin pays the straight run's step less
    // the coins the straight run had chained before the checkpoint, the
    // same number for each.
    const auto scoreSteps = [&](const std::vector<TraceFrame>& r) {
        std::vector<std::pair<int, double>> steps;
        for (size_t k = 1; k < r.size(); ++k)
            if (r[k].level > T + 0.1 && r[k].level < end - frame && r[k].score != r[k - 1].score)
                steps.emplace_back(r[k].score - r[k - 1].score, r[k].level);
        return steps;
    };
    const std::vector<std::pair<int, double>> scoredA = scoreSteps(a), scoredB = scoreSteps(b);
    ASSERT_FALSE(scoredB.empty()) << "the level scores something after the checkpoint";
    ASSERT_EQ(scoredB.size(), scoredA.size()) << soughtLog;
    int chained = 0, chainSteps = 0;
    for (size_t i = 0; i < scoredA.size(); ++i)
    {
        EXPECT_NEAR(scoredB[i].second, scoredA[i].second, frame + 1e-4) << "score step " << scoredA[i].first;
        if (scoredB[i].first == scoredA[i].first)
            continue;
        if (chained == 0)
            chained = scoredA[i].first - scoredB[i].first;
        ++chainSteps;
        EXPECT_EQ(scoredA[i].first - scoredB[i].first, chained) << "score step at " << scoredA[i].second;
        EXPECT_GE(scoredB[i].first, 1) << "score step at " << scoredA[i].second;
    }
    if (chainSteps > 0)
    {
        EXPECT_GT(chained, 0);
        EXPECT_LE(chained, static_cast<int>(std::count(atCheckpoint.collected.begin(), atCheckpoint.collected.begin() + base, '1')));
    }
}

// The player-cue level played as the game plays it (the road's title
// tapped into it, the flow's rider at 60 frames a second), its events on
// the rider read from the probe's frame traces and four shots: hidden
// from its 11 s event to its 12 s one, then shown without its bike (its
// effect at rest) until the bike's fade-in at 15 s; held where it stood
// from 13 s for 1 s (its distance kept, the hold counting down by the
// frames); its height target 1 from 14.3 s (0.2 s ahead of its 14.5 s
// event), then eased from the height it reached to 1 over the event's
// 0.5 s, the height at 1 by 14.6 s.  Before, it rides at the track's
// lowest height, its radius above the ground.
TEST(PlayerBinary, ThePlayerEventsHideShowHoldLiftAndFadeTheRider)
{
    zeruz_test::TempDir dir;
    // With the level started near 0.8 s: about 10.6 s (riding), 11.5 s
    // (hidden), 12.5 s (no bike) and 15.7 s (bike back).
    const std::vector<int> ticks = {684, 736, 800, 990};
    int raw = 0;
    // The shots' colours are counted on the smallest screen.
    const std::string log = RunBundleWithShots(dir, "DemoPlayerCues", 1045, ticks, &raw,
                                               " --trace-time --events " + zeruz_test::Quote(dir.Write("tap.events", kSongRoadTap)) +
                                                   zeruz_test::SmallDeviceOption(dir));
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    ASSERT_GT(zeruz_test::LevelStartedAt(log), 0.0) << "the flow entered the level: " << log;

    struct Frame
    {
        double level = 0, distance = 0, height = 0, held = 0, target = 0;
        int active = -1, rig = -1;
    };
    std::vector<Frame> frames;
    size_t riderLines = 0;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        Frame f;
        char fired[128] = {};
        const bool start = line.rfind("trace start ", 0) == 0;
        if ((start || line.rfind("trace level=", 0) == 0) &&
            std::sscanf(line.c_str() + (start ? 12 : 6), "level=%lf fired=%127s rider=%lf,%*f,%lf", &f.level, fired, &f.distance, &f.height) == 4)
        {
            frames.push_back(f);
            continue;
        }
        int fxState = 0, fxTarget = 0;
        double blend = 0;
        riderLines += !frames.empty() && std::sscanf(line.c_str(), "trace rider active=%d rig=%d fx=%d,%d,%lf held=%lf target=%lf", &frames.back().active,
                                                     &frames.back().rig, &fxState, &fxTarget, &blend, &frames.back().held, &frames.back().target) == 7;
    }
    // The flow steps the level at 60 frames a second from its start to 16.5 s.
    ASSERT_GT(frames.size(), 950u);
    EXPECT_GT(riderLines, 950u) << "the rider traced each frame";
    const double step = 1.0 / 60.0;
    // An event's frame in seconds lies a little above its round time.
    const double hide = 660 * 0.016666668, show = 720 * 0.016666668, hold = 780 * 0.016666668, rise = 870 * 0.016666668, lead = rise - 0.2,
                 fade = 900 * 0.016666668;
    double kept = -1, lastTarget = 0.0, lastHeight = 0.0;
    bool risen = false;
    int checked = 0;
    for (const Frame& f : frames)
    {
        if (f.level < 10.0 || f.level > 16.5)
            continue;
        ++checked;
        ASSERT_NE(f.active, -1) << f.level;
        EXPECT_EQ(f.active, f.level >= hide && f.level < show ? 0 : 1) << f.level;
        EXPECT_EQ(f.rig, f.level >= hide && f.level < fade ? 0 : 1) << f.level;
        if (f.level >= hold && f.level < hold + 1.0)
        {
            if (kept < 0)
                kept = f.distance;
            EXPECT_EQ(f.distance, kept) << "held at " << f.level;
            // What was left of the hold when it fired, less this frame's step.
            EXPECT_NEAR(f.held, hold + 1.0 - f.level - step, 2e-3) << f.level;
        }
        else if (f.level >= hold + 1.0 && f.level < hold + 1.1)
        {
            EXPECT_GT(f.distance, kept + 0.01) << "moving on at " << f.level;
        }
        if (f.level >= rise && f.level < rise + 0.5 + step)
        {
            // The event's own rise eases the target from the height it
            // found (risen since the last frame's) up to 1.
            EXPECT_GE(f.target, risen ? lastTarget - 1e-6 : lastHeight - 1e-4) << f.level;
            EXPECT_LE(f.target, 1.0 + 1e-6) << f.level;
            risen = true;
        }
        else
        {
            EXPECT_NEAR(f.target, f.level >= lead ? 1.0 : 0.42, 1e-4) << f.level;
        }
        lastTarget = f.target, lastHeight = f.height;
        if (f.level < lead)
        {
            EXPECT_NEAR(f.height, 0.42, 1e-4) << f.level;
        }
        else if (f.level > 14.6)
        {
            EXPECT_NEAR(f.height, 1.0, 0.01) << f.level;
        }
    }
    EXPECT_GT(checked, 380);
    EXPECT_GT(kept, 0.0);
    EXPECT_TRUE(risen);

    // The rider's red coat and the bike's yellow tank in the shots, in
    // pixels of the 1334 x 750 screen scaled to this one's area.
    for (int tick : ticks)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        ASSERT_EQ(png.width, 320);
        const double area = png.width * png.height / (1334.0 * 750.0);
        int red = 0, yellow = 0;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
            {
                const uint8_t* p = png.At(x, y);
                red += p[0] > 120 && p[1] < 50 && p[2] < 60;
                yellow += p[0] > 150 && p[1] > 120 && p[2] < 50;
            }
        const double level = zeruz_test::RoadLevelAtTick(log, tick);
        ASSERT_GT(level, 10.0) << tick;
        const bool rider = !(level >= hide && level < show), bike = level < hide || level >= fade;
        if (rider)
        {
            EXPECT_GT(red, 2000 * area) << "the rider at " << level << " s";
        }
        else
        {
            EXPECT_LT(red, 20 * area) << "no rider at " << level << " s";
        }
        if (bike)
        {
            EXPECT_GT(yellow, 100 * area) << "the bike at " << level << " s";
        }
        else
        {
            EXPECT_LT(yellow, 10 * area) << "no bike at " << level << " s";
        }
    }
}

// The headless host replays a run exactly: the song level's sounds (some
// picked and pitched at random) and the camera's random shakes come out
// the same on a second run of the level played through the flow, byte for
// byte and line for line.  The second run (720 ticks, no shots) is
// shorter than the first (1500 ticks with its shots): its samples are the
// first ones of the first run's, and its level lines those of the first
// run to the same tick, past the speed pad's shakes near 7 s of level
// time.
TEST(PlayerBinary, TheSongLevelPlayedTwiceHeadlessSoundsAndShakesTheSame)
{
    const zeruz_test::SharedRun first = SongWeaveRun(), second = SongWeaveSecondRun();
    ASSERT_TRUE(first.Succeeded()) << first.log;
    ASSERT_TRUE(second.Succeeded()) << second.log;
    const std::string once = WavSampleBytes(first.File("out.wav")), again = WavSampleBytes(second.File("out.wav"));
    // 720 ticks at 60 a second: 12 s of 48 kHz stereo float samples, to
    // the mixer's last whole block.
    ASSERT_GT(again.size(), size_t(11.9 * 48000) * 8);
    ASSERT_GT(once.size(), again.size());
    EXPECT_TRUE(once.compare(0, again.size(), again) == 0) << "the two runs' sound differs";
    const std::vector<std::string> logs[2] = {zeruz_test::ScriptLines(SongLevelLog(first, 720), "[DemoLevel"),
                                              zeruz_test::ScriptLines(SongLevelLog(second, 720), "[DemoLevel")};
    ASSERT_TRUE(std::any_of(logs[0].begin(), logs[0].end(), [](const std::string& l) { return l.find("second 7 level=") != std::string::npos; }))
        << first.log;
    EXPECT_EQ(logs[0], logs[1]);
}

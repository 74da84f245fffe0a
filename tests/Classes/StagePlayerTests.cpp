// The stage fixture (bin/DemoStage) run by the real player: the director
// shows its camera's texture on a band of 2.35:1 between two black bars,
// and the picture in the band is camera zone A's view of the set.
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
// Zone A's view: orbit 20 degrees down about the player's feet at the
// origin, offset (0, 0.5, -6) along it, field of view 55; the texture is
// of the view: the screen's width, and the height of a 16:9 strip of it
// capped at the screen's.
constexpr double kStagePitch = 20.0 * 3.14159265358979 / 180.0;
constexpr double kStageHalfFov = 27.5 * 3.14159265358979 / 180.0;

double StageViewAspect(int w, int h) { return double(w) / double(int(std::fmin(w / (16.0 / 9.0), double(h)) + 0.5)); }

struct StagePixel
{
    int x, y;
};

// The band's height of the widest 2.35:1 strip that fits, and the bars'.
int StageBand(int w, int h) { return int(std::fmin(w / 235.0 * 100.0, double(h)) + 0.5); }
int StageBar(int w, int h) { return int((h - StageBand(w, h)) * 0.5 + 0.5); }

// Where a world point lands on the screen: projected by the stage camera
// into its texture, the texture stretched over the band.
StagePixel StageProject(double px, double py, double pz, int w, int h)
{
    const double s = std::sin(kStagePitch), c = std::cos(kStagePitch);
    // The camera: pivot + rotation x offset.
    const double cy = 0.5 * c + 6.0 * s, cz = 0.5 * s - 6.0 * c;
    const double dx = px, dy = py - cy, dz = pz - cz;
    const double zc = -dy * s + dz * c, yc = dy * c + dz * s;
    const double t = std::tan(kStageHalfFov);
    const double u = 0.5 + 0.5 * dx / (zc * t * StageViewAspect(w, h)), v = 0.5 + 0.5 * yc / (zc * t);
    const int band = StageBand(w, h), bar = StageBar(w, h);
    return {int(std::floor(u * w)), int(std::floor(bar + (1.0 - v) * band))};
}

bool StageColourIs(const zeruz_test::Png& png, StagePixel p, int r, int g, int b)
{
    const uint8_t* c = png.At(p.x, p.y);
    return std::abs(c[0] - r) <= 3 && std::abs(c[1] - g) <= 3 && std::abs(c[2] - b) <= 3;
}

TEST(PlayerBinary, TheStageShowsItsCameraLetterboxedBetweenBlackBars)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoStage";
    const struct
    {
        int w, h;
        const char* setting;
    } screens[] = {{512, 384, "-force-gfx-mt"}, {512, 384, "-force-gfx-direct"}, {800, 300, "-force-gfx-mt"}};
    for (const auto& screen : screens)
    {
        zeruz_test::TempDir dir;
        dir.Write("device.txt", "model = iPad7,5\nscreen = " + std::to_string(screen.w) + "x" + std::to_string(screen.h) + "\nscale = 1\n");
        const std::string shot = dir.File("stage.png"), out = dir.File("out.txt");
        const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                    " --headless --bundle " + zeruz_test::Quote(bundle) + " --device " + zeruz_test::Quote(dir.File("device.txt")) +
                                    " --frames 40 --screenshot " + zeruz_test::Quote(shot) + " -- " + screen.setting + " >" +
                                    zeruz_test::Quote(out) + " 2>&1 </dev/null";
        const int raw = std::system(command.c_str());
        const std::string what = std::to_string(screen.w) + "x" + std::to_string(screen.h) + " " + screen.setting;
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << what << ": " << zeruz_test::ReadFile(out);
        const zeruz_test::Png png = zeruz_test::ReadPng(shot);
        ASSERT_TRUE(png.read) << what;
        ASSERT_EQ(png.width, screen.w) << what;
        ASSERT_EQ(png.height, screen.h) << what;

        // 512 x 384 (4:3): a band 218 high between bars of 83; wider than
        // 2.35:1 (8:3) the band fills the screen.
        const int bar = StageBar(screen.w, screen.h);
        EXPECT_EQ(bar, screen.w == 512 ? 83 : 0);
        for (const int x : {0, screen.w / 3, screen.w / 2, screen.w - 1})
        {
            for (int y = 0; y < bar; y += 15)
            {
                const uint8_t* top = png.At(x, y);
                const uint8_t* bottom = png.At(x, screen.h - 1 - y);
                EXPECT_EQ(top[0] + top[1] + top[2], 0) << what << " top bar at " << x << "," << y;
                EXPECT_EQ(bottom[0] + bottom[1] + bottom[2], 0) << what << " bottom bar at " << x << "," << screen.h - 1 - y;
            }
            // The band's first row is the camera's sky, its last its floor.
            EXPECT_TRUE(StageColourIs(png, {x, bar}, 77, 153, 230)) << what << " sky at " << x << "," << bar;
            EXPECT_TRUE(StageColourIs(png, {x, screen.h - 1 - bar}, 128, 128, 128)) << what << " floor at " << x;
        }

        // The player's red body fills the middle: points of its front face
        // 0.1 inside its edges.  Under the base view (or the sequence's
        // close-up from above) they would be floor.
        for (const double fx : {-0.4, 0.0, 0.4})
            for (const double fy : {0.1, 0.5, 0.9})
            {
                const StagePixel p = StageProject(fx, fy, -0.5, screen.w, screen.h);
                EXPECT_TRUE(StageColourIs(png, p, 255, 0, 0)) << what << " body at " << fx << "," << fy << " pixel " << p.x << "," << p.y;
            }
        EXPECT_TRUE(StageColourIs(png, {screen.w / 2, screen.h / 2}, 255, 0, 0)) << what;
        // Just beside the body, the floor.
        EXPECT_TRUE(StageColourIs(png, StageProject(0.7, 0.2, -0.5, screen.w, screen.h), 128, 128, 128)) << what;
        // The other two characters, green to the left and blue to the right.
        EXPECT_TRUE(StageColourIs(png, StageProject(-3.0, 0.5, 1.5, screen.w, screen.h), 0, 255, 0)) << what;
        EXPECT_TRUE(StageColourIs(png, StageProject(3.0, 0.5, 1.5, screen.w, screen.h), 0, 0, 255)) << what;
    }
}
}  // namespace

namespace
{
// DemoTrackEncounter: 100 pixels to the unit on 1334 x 750, centred.  The
// encounter's unit square is hidden until 0.5 s, rests at the middle from
// 1 s, slides towards x = 3 from 2 s and is gone from 2.5 s; the player runs
// at 30 frames a second.
bool EncounterRedAt(const zeruz_test::Png& png, float x, float y)
{
    const uint8_t* c = png.At(int(std::floor(667.0f + 100.0f * x)), int(std::floor(375.0f - 100.0f * y)));
    return c[0] > 250 && c[1] < 5 && c[2] < 5;
}

int EncounterRedColumns(const zeruz_test::Png& png, float from, float to)
{
    int n = 0;
    for (float x = from; x <= to; x += 0.05f)
        n += EncounterRedAt(png, x, 0.0f) ? 1 : 0;
    return n;
}

TEST(PlayerBinary, ATrackEncounterAppearsRestsAndLeavesOnItsTimes)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoTrackEncounter";
    zeruz_test::TempDir dir;
    const std::string out = dir.File("out.txt");
    const int ticks[] = {10, 45, 67, 90};
    std::string shots;
    for (const int t : ticks)
        shots += " --screenshot-at " + std::to_string(t) + ":" + zeruz_test::Quote(dir.File("e" + std::to_string(t) + ".png"));
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) + " --headless --bundle " +
                                zeruz_test::Quote(bundle) + " --frames 95 --trace-time" + shots + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << zeruz_test::ReadFile(out);
    const std::string log = zeruz_test::ReadFile(out);
    // The ticks' times: before the appearance, resting, leaving, gone.
    ASSERT_NE(log.find("frame=10 time=0.28666"), std::string::npos) << log;
    ASSERT_NE(log.find("frame=45 time=1.45333"), std::string::npos) << log;
    ASSERT_NE(log.find("frame=67 time=2.18666"), std::string::npos) << log;
    ASSERT_NE(log.find("frame=90 time=2.95333"), std::string::npos) << log;
    const zeruz_test::Png hidden = zeruz_test::ReadPng(dir.File("e10.png")), resting = zeruz_test::ReadPng(dir.File("e45.png"));
    const zeruz_test::Png leaving = zeruz_test::ReadPng(dir.File("e67.png")), gone = zeruz_test::ReadPng(dir.File("e90.png"));
    ASSERT_TRUE(hidden.read && resting.read && leaving.read && gone.read);
    EXPECT_EQ(EncounterRedColumns(hidden, -4.0f, 4.0f), 0) << "not shown before its appearance";
    for (const float d : {-0.4f, 0.0f, 0.4f})
    {
        EXPECT_TRUE(EncounterRedAt(resting, d, 0.0f)) << d;
        EXPECT_TRUE(EncounterRedAt(resting, 0.0f, d)) << d;
    }
    EXPECT_FALSE(EncounterRedAt(resting, 0.6f, 0.0f));
    // On its way out: off the middle, to the right, short of x = 3.5.
    EXPECT_FALSE(EncounterRedAt(leaving, 0.0f, 0.0f));
    EXPECT_EQ(EncounterRedColumns(leaving, -4.0f, 0.3f), 0);
    EXPECT_GT(EncounterRedColumns(leaving, 0.3f, 3.5f), 15) << "a unit wide";
    EXPECT_EQ(EncounterRedColumns(gone, -4.0f, 4.0f), 0) << "gone after its exit";
}

// The red square's box in view units: its width, height and the height of
// its middle.
struct EncounterBox
{
    bool found = false;
    double width = 0, height = 0, middleY = 0;
};

EncounterBox FindEncounterRed(const zeruz_test::Png& png)
{
    int left = png.width, right = -1, top = png.height, bottom = -1;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
        {
            const uint8_t* c = png.At(x, y);
            if (c[0] > 250 && c[1] < 5 && c[2] < 5)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    EncounterBox b;
    b.found = right >= 0;
    if (b.found)
    {
        b.width = (right - left + 1) / 100.0, b.height = (bottom - top + 1) / 100.0;
        b.middleY = (375.0 - 0.5 * (top + bottom + 1)) / 100.0;
    }
    return b;
}

// The fixture's tunables give the appear stage a scale falling evenly from
// 2 to 1 over the rise from y = -3 to the middle (0.5 s to 1 s): at progress
// a the square stands at y = 3 (a - 1) and is 2 - a wide and high.  The
// progress is read back from its height on screen.  It grows by 1/15 a
// frame between the ticks; the host's clock starts with its scene, so it
// may lead the trace's time by up to 3 frames but never lags it.
TEST(PlayerBinary, ATrackEncountersAppearStageScalesItOnTheWayIn)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoTrackEncounter";
    zeruz_test::TempDir dir;
    const std::string out = dir.File("out.txt");
    struct Case
    {
        int tick;
        const char* trace;
        double time;
    };
    const Case cases[] = {{19, "frame=19 time=0.58666", 0.586667}, {24, "frame=24 time=0.75333", 0.753333}, {28, "frame=28 time=0.88666", 0.886667}};
    std::string shots;
    for (const Case& c : cases)
        shots += " --screenshot-at " + std::to_string(c.tick) + ":" + zeruz_test::Quote(dir.File("a" + std::to_string(c.tick) + ".png"));
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) + " --headless --bundle " +
                                zeruz_test::Quote(bundle) + " --frames 50 --trace-time" + shots + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << zeruz_test::ReadFile(out);
    const std::string log = zeruz_test::ReadFile(out);
    double firstProgress = 0.0;
    for (const Case& c : cases)
    {
        ASSERT_NE(log.find(c.trace), std::string::npos) << c.trace << "\n" << log;
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File("a" + std::to_string(c.tick) + ".png"));
        ASSERT_TRUE(png.read) << c.tick;
        const EncounterBox box = FindEncounterRed(png);
        ASSERT_TRUE(box.found) << c.tick;
        const double progress = 1.0 + box.middleY / 3.0;
        const double timed = (c.time - 0.5) / 0.5;
        EXPECT_GE(progress, timed - 0.02) << c.tick;
        EXPECT_LE(progress, timed + 0.2 + 0.02) << c.tick;
        if (&c != cases)
            EXPECT_NEAR(progress - firstProgress, (c.tick - cases[0].tick) / 15.0, 0.02) << c.tick;
        else
            firstProgress = progress;
        EXPECT_NEAR(box.width, 2.0 - progress, 0.03) << c.tick;
        EXPECT_NEAR(box.height, 2.0 - progress, 0.03) << c.tick;
    }
}
// The encounter levels (bin/DemoEncounterLevel, DemoEncounterTouch and
// DemoEncounterHits: the song level with its track encounters, each an
// unlit cube) played as the game plays them: the road's title tapped at
// 0.5 s into the level, which the flow enters, whose rider it makes,
// places and steps, and whose input, guns and strikes it runs.  No stick
// moves the rider, so it keeps the track's centre line and the game camera
// frames it there (levelview::CameraAt at no lateral offset).
//
// A run of one of them: the title tapped, the pad's events after it, to
// tick FRAMES - 2 on the smallest screen (320 x 180), its frame times
// traced, its mix as {run}/out.wav, a shot {run}/<tick>.png at each tick.
zeruz_test::SharedRun EncounterRoadRun(const char* bundle, int frames, const std::vector<int>& ticks, const std::string& padEvents = "")
{
    std::string options = "--frames " + std::to_string(frames) + " --trace-time --events {run}/road.events --audio-wav {run}/out.wav";
    for (int tick : ticks)
        options += " --screenshot-at " + std::to_string(tick) + ":{run}/" + std::to_string(tick) + ".png";
    const std::string events = "0.5 touch-began 1 160 90\n0.55 touch-ended 1 160 90\n" + padEvents;
    return zeruz_test::RunSharedPlayer(bundle, options + zeruz_test::kSharedSmallDeviceOption, {{"road.events", events}, zeruz_test::SharedSmallDeviceInput()});
}

// A road run's clocks: the game time the level started at and the sound
// clock's time then, where the level's sounds are placed in the mix (the
// title driver's log: "level started at <game> dsp=<sound>"), and the
// level time a tick shows, the traced time of its frame (tick + 2) less
// that start.
double EncounterRoadSoundStart(const std::string& log)
{
    static const std::string kStarted = "level started at ";
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kTitleDriverLogPrefix))
        if (const size_t dsp = line.find(" dsp="); line.rfind(kStarted, 0) == 0 && dsp != std::string::npos)
            return std::atof(line.c_str() + dsp + 5);
    return -1.0;
}
struct EncounterRoadClock
{
    double started = -1.0, sounded = -1.0;
    std::vector<double> times;
    explicit EncounterRoadClock(const std::string& log, int frames)
        : started(zeruz_test::LevelStartedAt(log)), sounded(EncounterRoadSoundStart(log)), times(zeruz_test::TracedFrameTimes(log, frames + 2))
    {
    }
    bool Knows(int tick) const { return started > 0.0 && size_t(tick + 2) < times.size() && times[size_t(tick + 2)] > 0.0; }
    double LevelAt(int tick) const { return times[size_t(tick + 2)] - started; }
};

// The game camera's view at a tick of a road run (the rider on the centre
// line).
levelview::Camera EncounterCameraAt(const EncounterRoadClock& clock, int tick) { return levelview::CameraAt(clock.LevelAt(tick), 0.0); }

using EncounterBlob = levelview::ShadeBlob;
using levelview::FindUnlitShade;

// The pixels of an unlit colour whose channels are each full or none
// (ON's bits 0, 1, 2 for red, green, blue) under the level's overlay.
EncounterBlob FindEncounterColour(const zeruz_test::Png& png, int on)
{
    return FindUnlitShade(png, on & 1, on >> 1 & 1, on >> 2 & 1);
}
constexpr int kRed = 1, kGreen = 2, kBlue = 4;
EncounterBlob FindEncounterMagenta(const zeruz_test::Png& png) { return FindEncounterColour(png, kRed | kBlue); }

// The longest run of 10 ms windows of a 48 kHz capture, from FROM to TO
// seconds, in which a pitch between LOW and HIGH Hz (50 Hz steps) stays
// above AMPLITUDE: its start and length.  The song's clicks fill single
// windows, so they make no run of their own.
struct EncounterTone
{
    double start = 0, length = 0;
};

EncounterTone FindEncounterTone(const std::vector<double>& left, double low, double high, double from, double to, double amplitude)
{
    const double rate = 48000.0;
    const size_t n = 480;
    EncounterTone tone;
    for (double f = low; f <= high; f += 50.0)
    {
        size_t runStart = 0, run = 0;
        for (size_t w = size_t(from * rate); w + n <= left.size() && w < size_t(to * rate); w += n)
        {
            if (zeruz_test::ToneAmplitude(left, w, n, f, rate) <= amplitude)
            {
                run = 0;
                continue;
            }
            if (run++ == 0)
                runStart = w;
            if (double(run * n) / rate > tone.length)
                tone.start = double(runStart) / rate, tone.length = double(run * n) / rate;
        }
    }
    return tone;
}

// The side in pixels of a cube of 1 centred at a world point, as the
// camera sees it: the span of its half sizes across the view.
double EncounterCubeSide(const levelview::Camera& camera, levelview::V3 centre, int width, int height)
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!levelview::Project(camera, centre - camera.right * 0.5, width, height, &x0, &y0) ||
        !levelview::Project(camera, centre + camera.right * 0.5, width, height, &x1, &y1))
        return 0.0;
    return std::fabs(x1 - x0);
}

// The encounter level played once for its cases, to tick 789 (level
// 12.4 s), with shots at every tick they look at.
constexpr int kEncounterLevelFrames = 792;
const std::vector<int> kEncounterLevelTicks = {291, 397, 417, 523, 531, 547, 597, 611, 669, 707, 739, 789};
zeruz_test::SharedRun EncounterLevelRun() { return EncounterRoadRun("DemoEncounterLevel", kEncounterLevelFrames, kEncounterLevelTicks); }

// Its first encounter, the magenta cube: hidden before 4.5 s, resting from
// 5 s to 7 s 2 curve units ahead of the rider, 3 to the track's right and
// 1 up, gone after 7.5 s.
TEST(PlayerBinary, ALevelsTrackEncounterRestsAheadOfTheRiderOnTheTrackAndLeavesOnItsTimes)
{
    zeruz_test::TempDir dir;
    // Before it rises, resting at about 5.8 s and 6.2 s, where the rider's
    // body leaves it whole, and after it left.
    const std::vector<int> ticks = {291, 397, 417, 531};
    const zeruz_test::SharedRun run = EncounterLevelRun();
    const std::string wav = run.File("out.wav");
    const std::string& log = run.log;
    ASSERT_TRUE(run.Succeeded()) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const EncounterRoadClock clock(log, kEncounterLevelFrames);
    int hidden = 0, resting = 0;
    for (int tick : ticks)
    {
        ASSERT_TRUE(clock.Knows(tick)) << tick;
        const zeruz_test::Png png = zeruz_test::ReadPng(run.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        const double level = clock.LevelAt(tick);
        const EncounterBlob blob = FindEncounterMagenta(png);
        if (level < 4.5 || level > 7.5)
        {
            EXPECT_EQ(blob.count, 0) << "hidden at " << level;
            ++hidden;
            continue;
        }
        ASSERT_GT(level, 5.0) << tick;
        ASSERT_LT(level, 7.0) << tick;
        ++resting;
        // The cube's centre: the track's centre 2 curve units past the
        // rider's distance, 3 along the track's right and 1 up.
        const double s = 20.0 * levelview::SlotDistance(level) + 2.0;
        const levelview::V3 centre = levelview::TrackCentre(s) + levelview::TrackRight(levelview::TrackForward(s)) * 3.0 + levelview::V3{0.0, 1.0, 0.0};
        const levelview::Camera camera = EncounterCameraAt(clock, tick);
        double px = 0, py = 0;
        ASSERT_TRUE(levelview::Project(camera, centre, png.width, png.height, &px, &py)) << level;
        // Its near face at least, less a pixel's rim.
        const double side = EncounterCubeSide(camera, centre, png.width, png.height);
        ASSERT_GT(side, 4.0) << level;
        EXPECT_GT(blob.count, (side - 2.0) * (side - 2.0)) << level;
        EXPECT_NEAR(blob.x, px, 2.0) << level;
        EXPECT_NEAR(blob.y, py, 2.0) << level;
    }
    EXPECT_EQ(hidden, 2);
    EXPECT_EQ(resting, 2);
    // Its appearance sounds as it rises at 4.5 s of the level: the 1250 Hz
    // blip of 0.3 s at a fifth of full scale and a pitch of 0.8 to 1.2, so
    // 1000 to 1500 Hz for 0.25 to 0.375 s, 4.5 s into the level on the
    // sound clock, within a frame and the 10 ms windows.  Heard at over a
    // quarter of full level, far above the song's hiss at those pitches.
    ASSERT_GT(clock.sounded, 0.5) << log;
    const double late = 1.0 / 60.0 + 0.01;
    const std::vector<double> left = zeruz_test::WavLeftChannel(wav, dir.File("out.dat"));
    ASSERT_GT(left.size(), size_t(48000 * (clock.sounded + 8.0))) << log;
    const EncounterTone appear = FindEncounterTone(left, 1000.0, 1500.0, clock.sounded + 3.0, clock.sounded + 6.5, 0.05);
    EXPECT_NEAR(appear.start, clock.sounded + 4.5, late);
    EXPECT_GE(appear.length, 0.22);
    EXPECT_LE(appear.length, 0.4);
    // Its exit's 700 Hz blip of 0.3 s follows it from 7 s.  The listener
    // rides with the game camera some 9 units from it, so the rolloff to
    // 0 at 50 units and the pan leave well over a quarter of its level in
    // either channel.
    const std::vector<double> right = zeruz_test::WavRightChannel(wav, dir.File("right.dat"));
    for (const std::vector<double>* channel : {&left, &right})
    {
        const EncounterTone exit = FindEncounterTone(*channel, 700.0, 700.0, clock.sounded + 6.5, clock.sounded + 8.0, 0.05);
        EXPECT_NEAR(exit.start, clock.sounded + 7.0, late);
        EXPECT_GE(exit.length, 0.22);
        EXPECT_LE(exit.length, 0.4);
    }
}

// The encounter level's second encounter, closing in, with the tunables
// the level's data gives the encounters (Tunables/Runner/Encounters) and
// its effects from the set's pool: it rises yellow (the appear stage's
// ramp) to its place 2 curve units ahead, 3 to the track's right and 1 up
// from 7.5 s to 8 s, rests there cyan (the material's colour: the idle
// stage has no ramp), turns active at 9 s and closes in on the rider over
// a second green (the active stage's ramp) under the blue active effect,
// and finishes at 10 s: its body goes and the red finish effect stays for
// 2 s.  Its near sound, 2600 Hz for 0.2 s, comes once as the closing
// offset shrinks below 1.5 units: k |(-3, 1, 2)| < 1.5 at a = 1 - k
// > 0.599, so 9.6 s.
//
// Its third encounter stands 20 to the track's right, out of view, from
// 9.5 s and leaves at 11 s, gone at 11.5 s: while its contact shows (from
// 9.75 s) the indicator, the session's 2D effect 25 (an orange 60 x 60
// pixel box for half a second, made again as each runs out, drawn by the
// flow's overlay camera), stands at the view's right edge, its margin of
// 0.04 view widths in: centred 0.46 view widths right of the middle,
// unturned, so on the smallest screen it runs past the edge, its left side
// at 0.96 widths less 30 pixels.  Once the creature has gone, the last box
// runs out and none follows.
TEST(PlayerBinary, ALevelsClosingInEncounterIsColouredByItsStagesAndShowsItsEffectsNearSoundAndIndicator)
{
    zeruz_test::TempDir dir;
    const int kAppearing = 523, kResting = 547, kActive = 597, kClosing = 611, kFinished = 669, kAside = 707, kLeaving = 739, kReleased = 789;
    const std::vector<int> ticks = {kAppearing, kResting, kActive, kClosing, kFinished, kAside, kLeaving, kReleased};
    const zeruz_test::SharedRun run = EncounterLevelRun();
    const std::string wav = run.File("out.wav");
    const std::string& log = run.log;
    ASSERT_TRUE(run.Succeeded()) << log;
    const EncounterRoadClock clock(log, kEncounterLevelFrames);
    std::map<int, zeruz_test::Png> shots;
    for (int tick : ticks)
    {
        ASSERT_TRUE(clock.Knows(tick)) << tick;
        shots[tick] = zeruz_test::ReadPng(run.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(shots[tick].read) << tick;
    }
    // The ticks against the stages' times.
    const auto level = [&](int tick) { return clock.LevelAt(tick); };
    ASSERT_GT(level(kAppearing), 7.5);
    ASSERT_LT(level(kAppearing), 8.0);
    ASSERT_GT(level(kResting), 8.0);
    ASSERT_LT(level(kResting), 9.0);
    ASSERT_GT(level(kActive), 9.0);
    ASSERT_LT(level(kClosing), 10.0);
    ASSERT_GT(level(kFinished), 10.0);
    ASSERT_LT(level(kFinished), 12.0);
    ASSERT_GT(level(kReleased), 12.0);
    // The creature's centre at local (x lateral, y up, z ahead) of the
    // rider on the track: x runs to the track's left (the anchor faces
    // back).  The rider keeps the centre line, so the closing creature's
    // lateral part goes to 0.  Within 3 pixels: its idle stage bobs it.
    auto expect = [&](int tick, double x, double y, double z, double* px, double* py, double* side) {
        using namespace levelview;
        const double s = 20.0 * SlotDistance(level(tick)) + z;
        const V3 centre = TrackCentre(s) + TrackRight(TrackForward(s)) * -x + V3{0.0, y, 0.0};
        const Camera camera = EncounterCameraAt(clock, tick);
        *side = EncounterCubeSide(camera, centre, shots[tick].width, shots[tick].height);
        return Project(camera, centre, shots[tick].width, shots[tick].height, px, py);
    };
    const int kYellow = kRed | kGreen, kCyan = kGreen | kBlue;
    double px = 0, py = 0, side = 0;
    // Rising: on its way from the ground up to its place, scaled by the
    // appear stage, so between the two on the screen.  The rider has met
    // the level's speed pad by then: its curves lift the camera and pull it
    // back (by the time since the hit, which falls in the pad's hit
    // window), and its shake turns the camera about itself, by at most the
    // shake's angle per axis fading over its 2 s, on its own right (pitch)
    // and forward (roll).  The pitch moves the rider with the creature, so
    // the creature is placed against the rider in the same shot, within
    // what the model gives over every hit time and turn the pad can make.
    {
        using namespace levelview;
        const zeruz_test::Png& png = shots[kAppearing];
        const double at = level(kAppearing);
        double earliest = 0, latest = 0;
        PadHitWindow(1.0 / 60.0, &earliest, &latest);
        ASSERT_GT(at - latest, 0.0) << "past the pad";
        ASSERT_LT(at - earliest, kSpeedPadShakeSeconds) << "in the pad's shake";
        const double turn = kSpeedPadShakeDegrees * (1.0 - (at - latest) / kSpeedPadShakeSeconds) * M_PI / 180.0;
        const double s = 20.0 * SlotDistance(at) + 2.0;
        const V3 ground = TrackCentre(s) + TrackRight(TrackForward(s)) * 3.0;
        const RiderBox rider = FindRider(png);
        ASSERT_GT(rider.count, 0);
        const EncounterBlob yellow = FindEncounterColour(png, kYellow);
        double minX = 1e9, maxX = -1e9, lowestGround = -1e9, highestRest = 1e9;
        for (int k = 0; k <= 8; ++k)
            for (int i = -8; i <= 8; ++i)
                for (int j = -8; j <= 8; ++j)
                {
                    const double since = at - (earliest + (latest - earliest) * k / 8.0);
                    const Camera held = CameraAt(at, 0.0, SpeedEffectCurve(kSpeedPadLift, since), SpeedEffectCurve(kSpeedPadBack, since));
                    const double pitch = turn * i / 8.0, roll = turn * j / 8.0;
                    Camera c = held;
                    const V3 forward = c.forward * std::cos(pitch) + c.up * std::sin(pitch);
                    const V3 up = c.up * std::cos(pitch) - c.forward * std::sin(pitch);
                    c.forward = forward;
                    c.right = c.right * std::cos(roll) + up * std::sin(roll);
                    c.up = up * std::cos(roll) - held.right * std::sin(roll);
                    const RiderView r = ExpectedRiderFrom(c, at, 0.0, png.width, png.height);
                    double gx = 0, gy = 0, rx = 0, ry = 0;
                    ASSERT_TRUE(Project(c, ground, png.width, png.height, &gx, &gy));
                    ASSERT_TRUE(Project(c, ground + kUp, png.width, png.height, &rx, &ry));
                    minX = std::min({minX, gx - r.column, rx - r.column});
                    maxX = std::max({maxX, gx - r.column, rx - r.column});
                    lowestGround = std::max(lowestGround, gy - r.top);
                    highestRest = std::min(highestRest, ry - r.top);
                    if (k == 8 && i == 0 && j == 0)
                        side = EncounterCubeSide(c, ground + kUp * 0.5, png.width, png.height);
                }
        EXPECT_GT(yellow.count, 0.5 * (side - 2.0) * (side - 2.0));
        EXPECT_GT(yellow.x - rider.column, minX - 3.0) << yellow.x << " against the rider at " << rider.column;
        EXPECT_LT(yellow.x - rider.column, maxX + 3.0) << yellow.x << " against the rider at " << rider.column;
        EXPECT_LT(yellow.y - rider.top, lowestGround) << yellow.y << " against the rider's top " << rider.top;
        EXPECT_GT(yellow.y - rider.top, highestRest + 1.0) << "not yet at its place: " << yellow.y << " against the rider's top " << rider.top;
        EXPECT_EQ(FindEncounterColour(png, kCyan).count, 0) << "the ramp covers it";
    }
    // Resting in its own colour.
    {
        const EncounterBlob cyan = FindEncounterColour(shots[kResting], kCyan);
        ASSERT_TRUE(expect(kResting, -3.0, 1.0, 2.0, &px, &py, &side));
        EXPECT_GT(cyan.count, (side - 2.0) * (side - 2.0));
        EXPECT_NEAR(cyan.x, px, 3.0);
        EXPECT_NEAR(cyan.y, py, 3.0);
        EXPECT_EQ(FindEncounterColour(shots[kResting], kGreen).count, 0);
        EXPECT_EQ(FindEncounterColour(shots[kResting], kBlue).count, 0) << "no active effect yet";
    }
    // Active and closing in: its authored offset times k = 1 - a, a the
    // seconds since 9 s.  The active effect stands where it turned active,
    // 1.5 above it: above the creature.
    for (int tick : {kActive, kClosing})
    {
        const double k = 1.0 - (level(tick) - 9.0);
        const EncounterBlob green = FindEncounterColour(shots[tick], kGreen);
        ASSERT_TRUE(expect(tick, -3.0 * k, k, 2.0 * k, &px, &py, &side)) << tick;
        EXPECT_GT(green.count, 0.5 * (side - 2.0) * (side - 2.0)) << tick;
        EXPECT_NEAR(green.x, px, 3.0) << tick;
        EXPECT_NEAR(green.y, py, 3.0) << tick;
        EXPECT_EQ(FindEncounterColour(shots[tick], kCyan).count, 0) << tick;
        const EncounterBlob blue = FindEncounterColour(shots[tick], kBlue);
        EXPECT_GT(blue.count, 5) << tick;
        EXPECT_LT(blue.y, green.top) << tick;
        EXPECT_EQ(FindEncounterColour(shots[tick], kRed).count, 0) << tick;
    }
    // Finished: the body and the active effect gone, the finish effect
    // shown until 2 s after the finish.
    for (int tick : {kFinished, kReleased})
    {
        EXPECT_EQ(FindEncounterColour(shots[tick], kGreen).count + FindEncounterColour(shots[tick], kCyan).count, 0) << tick;
        EXPECT_EQ(FindEncounterColour(shots[tick], kBlue).count, 0) << tick;
    }
    EXPECT_GT(FindEncounterColour(shots[kFinished], kRed).count, 10);
    EXPECT_EQ(FindEncounterColour(shots[kReleased], kRed).count, 0);
    // Its skin, a white band standing on it, rises 0.3 plus 0.6 of its
    // blend shape's weight: 100
    // until it turns active, then falling by 300 a second.  The band's
    // height over the body's in the same shot gives it, whatever the
    // creature's distance: at 9.4 s, the shape gone (at 9.33 s), it is
    // 0.3, and the other shots stand to that one as their heights do.
    auto bandOverBody = [&](int tick, int body) {
        const EncounterBlob b = FindEncounterColour(shots[tick], body);
        const int h = b.bottom - b.top + 1;
        const EncounterBlob band = FindUnlitShade(shots[tick], 1.0, 1.0, 1.0, b.left - 3, b.right + 3, b.top - 2 * h, b.top + h / 4);
        return band.count > 0 && h > 0 ? double(band.bottom - band.top + 1) / double(h) : 0.0;
    };
    auto bandHeight = [](double at) { return 0.3 + 0.6 * std::max(0.0, 100.0 - 300.0 * std::max(0.0, at - 9.0)) / 100.0; };
    const double shapeless = bandOverBody(kClosing, kGreen);
    ASSERT_GT(shapeless, 0.1);
    EXPECT_NEAR(bandOverBody(kActive, kGreen) / shapeless, bandHeight(level(kActive)) / 0.3, 0.5);
    EXPECT_NEAR(bandOverBody(kAppearing, kYellow) / shapeless, 3.0, 0.5) << "full before it turns active";
    EXPECT_GT(bandOverBody(kAppearing, kYellow), bandOverBody(kActive, kGreen)) << "falling once active";
    // The indicator: the orange box's pixels in the view's right fifth.
    for (int tick : ticks)
    {
        const zeruz_test::Png& png = shots[tick];
        long count = 0;
        double y = 0;
        int left = png.width, right = -1, top = png.height, bottom = -1;
        for (int row = 0; row < png.height; ++row)
            for (int column = png.width * 4 / 5; column < png.width; ++column)
            {
                const uint8_t* p = png.At(column, row);
                if (std::abs(p[0] - 255) > 6 || std::abs(p[1] - 128) > 6 || p[2] > 6)
                    continue;
                ++count, y += row;
                left = std::min(left, column), right = std::max(right, column), top = std::min(top, row), bottom = std::max(bottom, row);
            }
        const double at = level(tick);
        if (at < 9.75 || at > 12.0)
        {
            EXPECT_EQ(count, 0) << "no indicator at " << at;
            continue;
        }
        // The road's black edge bars, 24 reference units (4 pixels on this
        // screen) scaled by their edge curve from 1 to 2, cover the view's
        // last columns.
        const int bar = 24 / 6;
        const double boxLeft = png.width * (1.0 - 0.04) - 30.0;
        ASSERT_GT(count, long(0.95 * 60.0 * (png.width - 2 * bar - boxLeft))) << at;
        EXPECT_NEAR(left, boxLeft, 1.5) << at;
        EXPECT_LE(right, png.width - 1 - bar) << at;
        EXPECT_GE(right, png.width - 1 - 2 * bar) << at;
        EXPECT_NEAR(bottom - top + 1, 60, 2) << at;
        // Along the edge, clear of the corner bands (a tenth of the height).
        EXPECT_GT(y / double(count), png.height * 0.1 + 30.0) << at;
        EXPECT_LT(y / double(count), png.height * 0.9 - 30.0) << at;
        EXPECT_EQ(FindEncounterMagenta(png).count, 0) << "its creature is out of view at " << at;
    }
    // The near sound, heard once, and not before the creature closes in.
    // Within the frame it crosses in, a frame and the 10 ms windows.
    ASSERT_GT(clock.sounded, 0.5) << log;
    const std::vector<double> left = zeruz_test::WavLeftChannel(wav, dir.File("out.dat"));
    ASSERT_GT(left.size(), size_t(48000 * (clock.sounded + 11.0))) << log;
    const EncounterTone near = FindEncounterTone(left, 2600.0, 2600.0, clock.sounded + 9.0, clock.sounded + 11.0, 0.02);
    const double nearAt = 9.0 + (1.0 - 1.5 / std::sqrt(9.0 + 1.0 + 4.0));
    EXPECT_NEAR(near.start, clock.sounded + nearAt, 2.0 / 60.0 + 0.01);
    EXPECT_GE(near.length, 0.15);
    EXPECT_LE(near.length, 0.3);
    EXPECT_LT(FindEncounterTone(left, 2600.0, 2600.0, clock.sounded + 3.0, clock.sounded + 9.4, 0.02).length, 0.05);
}
// The touched level's one run (bin/DemoEncounterTouch), shared by the touch
// and the strike cases: shots at the touch's four ticks and at every tick
// of the strike's stretch.
constexpr int kTouchBefore = 610, kTouchTouched = 626, kTouchPastItsTime = 653, kTouchReleased = 668;
constexpr int kStrikeShotsFrom = 695, kStrikeShotsTo = 745;
zeruz_test::SharedRun TouchRoadRun()
{
    std::vector<int> ticks = {kTouchBefore, kTouchTouched, kTouchPastItsTime, kTouchReleased};
    for (int tick = kStrikeShotsFrom; tick <= kStrikeShotsTo; ++tick)
        ticks.push_back(tick);
    return EncounterRoadRun("DemoEncounterTouch", kStrikeShotsTo + 2, ticks);
}
// The run's shots at the ticks its clock knows, each read.
std::map<int, zeruz_test::Png> TouchRoadShots(const zeruz_test::SharedRun& run, const EncounterRoadClock& clock, const std::vector<int>& ticks)
{
    std::map<int, zeruz_test::Png> shots;
    for (int tick : ticks)
        if (zeruz_test::Png png = clock.Knows(tick) ? zeruz_test::ReadPng(run.File(std::to_string(tick) + ".png")) : zeruz_test::Png(); png.read)
            shots[tick] = png;
    return shots;
}

// The same level touched (bin/DemoEncounterTouch): an aim window opens at
// 9.2 s, its charge fills a quarter second later, and from then the game
// flow's strike step asks the runner for the target under the aim point:
// its radii accept anywhere on the view, so it holds the closing-in
// creature's contact, which touches the creature.  Touched, it loses its
// marker and its active effect, shows its own cyan (no stage colours
// while touched) and engages, slowing to a stop where it is, so it is
// still there past 10 s, where untouched it finished, until the window's
// close at 10.2 s ends the hold and finishes it.
TEST(PlayerBinary, ATouchedEncounterLosesItsMarkerAndEffectWaitsEngagedAndFinishesWhenTheHoldEnds)
{
    const int kBefore = kTouchBefore, kTouched = kTouchTouched, kPastItsTime = kTouchPastItsTime, kReleased = kTouchReleased;
    const std::vector<int> ticks = {kBefore, kTouched, kPastItsTime, kReleased};
    const zeruz_test::SharedRun run = TouchRoadRun();
    const std::string& log = run.log;
    ASSERT_TRUE(run.Succeeded()) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const EncounterRoadClock clock(log, kStrikeShotsTo + 2);
    std::map<int, zeruz_test::Png> shots = TouchRoadShots(run, clock, ticks);
    ASSERT_EQ(shots.size(), ticks.size()) << log;
    // The ticks' level times against the window: charged from 9.45 s,
    // the strike step's pick on the frame after.
    const double frame = 1.0 / 60.0;
    EXPECT_LT(clock.LevelAt(kBefore), 9.2 + 0.25);
    EXPECT_GT(clock.LevelAt(kTouched), 9.2 + 0.25 + 2.0 * frame);
    EXPECT_GT(clock.LevelAt(kPastItsTime), 10.0);
    EXPECT_LT(clock.LevelAt(kPastItsTime), 10.2);
    EXPECT_GT(clock.LevelAt(kReleased), 10.2 + 2.0 * frame);
    const int kCyan = kGreen | kBlue;
    auto purple = [&](int tick) { return FindUnlitShade(shots[tick], 0.5, 0.0, 1.0).count; };
    // Active and not yet touched: green from its active stage, where it
    // closes in (its authored offset times k = 1 - a, a the seconds since
    // 9 s), its marker and the active effect above it.
    {
        using namespace levelview;
        const double level = clock.LevelAt(kBefore), k = 1.0 - (level - 9.0), s = 20.0 * SlotDistance(level) + 2.0 * k;
        const V3 centre = TrackCentre(s) + TrackRight(TrackForward(s)) * (3.0 * k) + V3{0.0, k, 0.0};
        const Camera camera = EncounterCameraAt(clock, kBefore);
        double px = 0, py = 0;
        ASSERT_TRUE(Project(camera, centre, shots[kBefore].width, shots[kBefore].height, &px, &py));
        const double side = EncounterCubeSide(camera, centre, shots[kBefore].width, shots[kBefore].height);
        const EncounterBlob green = FindEncounterColour(shots[kBefore], kGreen);
        EXPECT_GT(green.count, 0.5 * (side - 2.0) * (side - 2.0));
        EXPECT_NEAR(green.x, px, 3.0);
        EXPECT_NEAR(green.y, py, 3.0);
    }
    EXPECT_GT(purple(kBefore), 0);
    EXPECT_GT(FindEncounterColour(shots[kBefore], kBlue).count, 5);
    // Touched: its own cyan, neither marker nor effect.
    for (int tick : {kTouched, kPastItsTime})
    {
        EXPECT_GT(FindEncounterColour(shots[tick], kCyan).count, 100) << tick;
        EXPECT_EQ(FindEncounterColour(shots[tick], kGreen).count, 0) << tick;
        EXPECT_EQ(purple(tick), 0) << tick;
        EXPECT_EQ(FindEncounterColour(shots[tick], kBlue).count, 0) << tick;
    }
    // Engaged it has stopped closing in: it stands where the touch found
    // it.  Untouched, it would have finished before kPastItsTime.
    const EncounterBlob touched = FindEncounterColour(shots[kTouched], kCyan), waiting = FindEncounterColour(shots[kPastItsTime], kCyan);
    EXPECT_NEAR(waiting.count, touched.count, touched.count * 0.5);
    EXPECT_NEAR(waiting.x, touched.x, 10.0);
    EXPECT_NEAR(waiting.y, touched.y, 15.0);
    // The hold's end finished it.
    EXPECT_EQ(FindEncounterColour(shots[kReleased], kCyan).count, 0);
    EXPECT_EQ(purple(kReleased), 0);
}

// The same run struck: from 10.3 s a timeline trigger makes a pink cube 1
// a side at (-4, 2.5, 66) a target, and a second aim window from 10.42 s
// for half a second charges, marks it and, as the aim lets go at its
// close, strikes it.  The session copies the level's chain strike, which
// leaves from player 0's model (a wheel's radius above the track's centre,
// facing along the track) on the first step after the launch: its lead
// segment, a yellow cube 0.5 a side, flies along
// Lerp(start, Lerp(end + control, end, q), q), q = its age / 0.25 s (the
// chain's straight progress curve), the start refreshed every step, the
// end the target, and control = (start - end) + forward x |end - start|
// as they were at the first step; the second, olive, leaves 1/120 s
// later.  Once the lead has flown its quarter second the impact, a pale
// green cube 1.6 a side, holds the target for 0.3 s, hiding it.
TEST(PlayerBinary, AStruckTargetDrawsTheChainStrikeFromThePlayerAlongItsPathAndItsImpactOnTheTarget)
{
    const zeruz_test::SharedRun run = TouchRoadRun();
    const std::string& log = run.log;
    ASSERT_TRUE(run.Succeeded()) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const EncounterRoadClock clock(log, kStrikeShotsTo + 2);
    std::vector<int> ticks;
    for (int tick = kStrikeShotsFrom; tick <= kStrikeShotsTo; ++tick)
        ticks.push_back(tick);
    std::map<int, zeruz_test::Png> shots = TouchRoadShots(run, clock, ticks);
    ASSERT_EQ(shots.size(), ticks.size()) << log;
    auto lead = [&](int tick) { return FindUnlitShade(shots[tick], 1.0, 1.0, 0.0); };
    auto second = [&](int tick) { return FindUnlitShade(shots[tick], 0.5, 0.5, 0.0); };
    auto impact = [&](int tick) { return FindUnlitShade(shots[tick], 0.5, 1.0, 0.5); };
    auto target = [&](int tick) { return FindUnlitShade(shots[tick], 1.0, 0.5, 1.0); };

    // The strike's first step: the first shot showing a segment, after the
    // second window's close.
    int first = -1;
    for (int tick = kStrikeShotsFrom; tick <= kStrikeShotsTo && first < 0; ++tick)
        if (lead(tick).count + second(tick).count > 0)
            first = tick;
    ASSERT_GT(first, kStrikeShotsFrom) << "no segment before the strike";
    EXPECT_GT(clock.LevelAt(first), 10.42 + 0.5) << "struck as the window closed";
    EXPECT_LT(clock.LevelAt(first), 10.42 + 0.5 + 0.1);

    using namespace levelview;
    const V3 end{-4.0, 2.5, 66.0};
    auto model = [&](int tick) {
        const double s = 20.0 * SlotDistance(clock.LevelAt(tick));
        return TrackCentre(s) + kUp * 0.42;
    };
    const V3 start0 = model(first), forward0 = TrackForward(20.0 * SlotDistance(clock.LevelAt(first)));
    const V3 control = (start0 - end) + forward0 * std::sqrt(Dot(end - start0, end - start0));
    const double step = 1.0 / 60.0;
    auto onPath = [&](int tick, double age, double* px, double* py) {
        const double q = std::min(std::max(age / 0.25, 0.0), 1.0);
        const V3 at = model(tick) + ((end + control) + (end - (end + control)) * q - model(tick)) * q;
        return Project(EncounterCameraAt(clock, tick), at, shots[tick].width, shots[tick].height, px, py);
    };
    // Mid-flight, past the rider's own figure: the lead at its point of the
    // path; the second, small, on its own point 1/120 s behind wherever
    // the lead's cube leaves it in sight.
    int secondSeen = 0;
    for (int k = 4; k <= 13; ++k)
    {
        const int tick = first + k;
        const double age = (k + 1) * step;
        double px = 0, py = 0;
        ASSERT_TRUE(onPath(tick, age, &px, &py)) << tick;
        const EncounterBlob b = lead(tick);
        ASSERT_GT(b.count, 10) << tick;
        EXPECT_NEAR(b.x, px, 2.0) << "the lead at age " << age << ", tick " << tick;
        EXPECT_NEAR(b.y, py, 2.0) << "the lead at age " << age << ", tick " << tick;
        const EncounterBlob c = second(tick);
        if (c.count == 0)
            continue;
        ++secondSeen;
        ASSERT_TRUE(onPath(tick, age - 1.0 / 120.0, &px, &py)) << tick;
        EXPECT_NEAR(c.x, px, 2.5) << "the second at tick " << tick;
        EXPECT_NEAR(c.y, py, 2.5) << "the second at tick " << tick;
    }
    EXPECT_GE(secondSeen, 5);
    // The impact once the lead has flown its quarter second (its age after
    // 15 steps of 1/60 s), on the target, for 0.3 s; the target shows
    // again after it.
    int struck = -1;
    for (int tick = first; tick <= kStrikeShotsTo && struck < 0; ++tick)
        if (impact(tick).count > 0)
            struck = tick;
    ASSERT_GT(struck, 0);
    EXPECT_EQ(struck, first + 14);
    for (int tick : {struck + 2, struck + 15})
    {
        double px = 0, py = 0;
        ASSERT_TRUE(Project(EncounterCameraAt(clock, tick), end, shots[tick].width, shots[tick].height, &px, &py)) << tick;
        const EncounterBlob b = impact(tick);
        EXPECT_GT(b.count, 200) << tick;
        EXPECT_NEAR(b.x, px, 3.0) << tick;
        EXPECT_NEAR(b.y, py, 3.0) << tick;
        EXPECT_EQ(target(tick).count, 0) << "held by the impact " << tick;
    }
    const int after = struck + 18;
    ASSERT_LE(after, kStrikeShotsTo);
    EXPECT_EQ(impact(after).count, 0);
    double tx = 0, ty = 0;
    ASSERT_TRUE(Project(EncounterCameraAt(clock, after), end, shots[after].width, shots[after].height, &tx, &ty));
    const EncounterBlob shown = target(after);
    EXPECT_GT(shown.count, 50);
    EXPECT_NEAR(shown.x, tx, 4.0);
    EXPECT_NEAR(shown.y, ty, 4.0);
}

// The touched level again, its pad's stick pushed right and up
// (1, 0.5) from 9.3 s to 10.1 s of level time, inside its first aim window
// (9.2 s to 10.2 s): 672 ticks, to just before the second window (10.42 s)
// sets the aim's look afresh, its probe watching the aim, the game
// camera's look and the overlay.  The cursor follows the stick once the
// charge is full, and the aim's look offset follows the cursor.  Each
// frame the flow is idle its overlay's root stands at the look offset
// scaled by the sine ease of the aim's blend, (sin(pi b - pi / 2) + 1) / 2,
// and the game camera looks by (-y, x) of the look's bend scaled by the
// look range (the window's default 6 by 16, by the aim's charge), both as
// the input left them on the frame before (the flow's sway step and the
// camera's step run before the input's).  So both follow the stick while
// the window is open and come back as the blend falls (15 a second) once
// it closes.
TEST(PlayerBinary, TheOverlaySwaysAndTheCameraLooksWithTheAimTheStickMovesInAnAimWindow)
{
    const zeruz_test::SharedRun run =
        EncounterRoadRun("DemoEncounterTouch", 672, {}, "0.6 controller-connect 0 extended wired no-motion Script Pad\n10.1 controller-axis 0 left-stick 1 0.5\n"
                                                         "10.9 controller-axis 0 left-stick 0 0\n");
    ASSERT_TRUE(run.Succeeded()) << run.log;
    struct Frame
    {
        int frame = 0, state = -1;
        double aim = 0, look[2] = {0, 0}, overlay[2] = {0, 0}, bend[2] = {0, 0}, scale[2] = {0, 0}, camera[2] = {0, 0};
    };
    std::map<int, Frame> frames;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, "[DemoLevelProbe] aim "))
    {
        Frame f;
        if (std::sscanf(line.c_str(), "frame=%d state=%d aim=%lf look=%lf,%lf overlay=%lf,%lf bend=%lf,%lf scale=%lf,%lf camera-look=%lf,%lf", &f.frame, &f.state,
                        &f.aim, &f.look[0], &f.look[1], &f.overlay[0], &f.overlay[1], &f.bend[0], &f.bend[1], &f.scale[0], &f.scale[1], &f.camera[0],
                        &f.camera[1]) == 13)
            frames[f.frame] = f;
    }
    ASSERT_GT(frames.size(), 500u) << run.log;
    ASSERT_LT(frames.rbegin()->first, 676) << "past the second window's opening";
    int swayed = 0, looked = 0;
    double widest = 0.0, turned = 0.0;
    for (const auto& [frame, f] : frames)
    {
        const auto before = frames.find(frame - 1);
        if (before == frames.end() || f.state != 0)
            continue;
        const Frame& b = before->second;
        const double ease = b.aim > 0.0 ? (std::sin(std::clamp(b.aim, 0.0, 1.0) * 3.14159 - 1.570795) + 1.0) * 0.5 : 0.0;
        for (int k = 0; k < 2; ++k)
            EXPECT_NEAR(f.overlay[k], ease * b.look[k], 1e-5) << "frame " << frame << " axis " << k;
        EXPECT_NEAR(f.camera[0], -b.bend[1] * b.scale[0], 1e-4) << "frame " << frame;
        EXPECT_NEAR(f.camera[1], b.bend[0] * b.scale[1], 1e-4) << "frame " << frame;
        swayed += ease * std::fabs(b.look[0]) > 0.1 ? 1 : 0;
        looked += std::fabs(f.camera[1]) > 1.0 ? 1 : 0;
        widest = std::max(widest, f.overlay[0]);
        turned = std::max(turned, f.camera[1]);
    }
    EXPECT_GE(swayed, 20) << run.log;
    EXPECT_GE(looked, 20) << run.log;
    EXPECT_GT(widest, 0.4) << "the stick's look, half the usable share at the cursor's reach";
    EXPECT_GT(turned, 15.0) << "most of the look range's 16 degrees";
}

// The same level shot (bin/DemoEncounterHits): a ring prompt opens the
// guns' shoot window at 8.5 s, a pad's X held from 8.4 s fires, and the
// closing-in creature, resting pre-active, carries a hit box about its
// contact that the shots are inside from their first frame.  The first
// shot flies within 0.2 s of the window's opening and hits a frame after:
// damage below its health, so the 0.1 s flash draws the creature white;
// the next shot, one interval later (Lerp(0.3, 0.1, 31 / 16) = 0.1 s, so
// 6 or 7 frames of 1/60 s), finishes it: its body goes, before it would
// close in at 9 s.
TEST(PlayerBinary, ShotsOnAnEncounterFlashItAndTheBlowThatTakesTheRestOfItsHealthFinishesIt)
{
    const double frame = 1.0 / 60.0;
    std::vector<int> ticks;
    for (int tick = 548; tick <= 590; ++tick)
        ticks.push_back(tick);
    // The level starts at 0.8 s of the run (the road's entry): the pad's
    // press at 8.4 s of the level.
    const zeruz_test::SharedRun run = EncounterRoadRun("DemoEncounterHits", ticks.back() + 2, ticks,
                                                       "0.2 controller-connect 0 extended wired no-motion Script Pad\n"
                                                       "9.2 controller-button 0 x 1\n10.8 controller-button 0 x 0\n");
    const std::string& log = run.log;
    ASSERT_TRUE(run.Succeeded()) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const EncounterRoadClock clock(log, ticks.back() + 2);
    ASSERT_NEAR(clock.started + 8.4, 9.2, 0.05) << "the press falls 0.1 s before the window";
    std::map<int, zeruz_test::Png> shots;
    for (int tick : ticks)
    {
        ASSERT_TRUE(clock.Knows(tick)) << tick;
        shots[tick] = zeruz_test::ReadPng(run.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(shots[tick].read) << tick;
    }
    ASSERT_LT(clock.LevelAt(ticks.front()), 8.5) << "the first shot comes before the window";
    // In the shots: the creature's cube in its own cyan, then white while
    // the flash lasts, cyan again, and gone after the blow.  Its cube's box
    // as first seen bounds the search (the skin's white band stands above
    // it, the HUD's white digits elsewhere).  The hit's and the blow's
    // score popups rise from the creature's place in the view, over the
    // cube, so the cube is told by its cyan, which the flash leaves none
    // of.  Its body goes with the blow; what stays is
    // the finish effect above it, the skin's band and the popups.
    const int kCyan = kGreen | kBlue, kWhite = kRed | kGreen | kBlue;
    const EncounterBlob first = FindEncounterColour(shots[ticks.front()], kCyan);
    ASSERT_GT(first.count, 100);
    const int margin = 4;
    auto inBox = [&](int tick, int colour) {
        return FindUnlitShade(shots[tick], colour & 1, colour >> 1 & 1, colour >> 2 & 1, first.left - margin, first.right + margin, first.top,
                                  first.bottom + margin)
            .count;
    };
    int whiteFrom = -1, whiteTo = -1, goneFrom = -1, previous = -1;
    for (int tick : ticks)
    {
        const long cyan = inBox(tick, kCyan), white = inBox(tick, kWhite);
        if (cyan > 0)
        {
            EXPECT_EQ(goneFrom, -1) << "cyan after it went, at " << tick;
            if (whiteFrom >= 0 && whiteTo < 0)
                whiteTo = previous;
        }
        else if (goneFrom < 0 && whiteTo < 0 && white > first.count / 2)
            whiteFrom = whiteFrom < 0 ? tick : whiteFrom;
        else
            goneFrom = goneFrom < 0 ? tick : goneFrom;
        previous = tick;
    }
    ASSERT_GT(whiteFrom, ticks.front()) << "cyan before the hit";
    ASSERT_GT(goneFrom, whiteTo) << "white until the blow at most";
    ASSERT_LT(goneFrom, ticks.back()) << "the blow";
    // The first hit within 0.2 s of the window's opening and a frame's
    // flight; white while less than 0.1 s has passed since it, that is
    // 5 or 6 frames; the blow one shot interval after the hit.
    EXPECT_GE(clock.LevelAt(whiteFrom), 8.5);
    EXPECT_LE(clock.LevelAt(whiteFrom), 8.5 + 0.2 + 2.0 * frame);
    EXPECT_GE(whiteTo - whiteFrom + 1, 5);
    EXPECT_LE(whiteTo - whiteFrom + 1, 6);
    EXPECT_GE(goneFrom - whiteFrom, 6);
    EXPECT_LE(goneFrom - whiteFrom, 7);
    EXPECT_LT(clock.LevelAt(goneFrom), 9.0) << "before it would close in";
}
}  // namespace

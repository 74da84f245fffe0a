// The stage fixture (bin/DemoStage) run by the real player: the director
// shows its camera's texture on a band of 2.35:1 between two black bars,
// and the picture in the band is camera zone A's view of the set.
#include "game/demo/DemoLevelPlayer.h"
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
// The encounter level (bin/DemoEncounterLevel: the song level with one
// track encounter on its runner, an unlit magenta cube) run by the real
// player: hidden before 4.5 s, resting from 5 s to 7 s 2 curve units ahead
// of the rider, 3 to the track's right and 1 up as the game camera sees
// it, gone after 7.5 s.
struct EncounterBlob
{
    long count = 0;
    double x = 0, y = 0;
    int left = 0, right = -1, top = 0, bottom = -1;
};

// The pixels of an unlit colour of channel levels (r, g, b), each 0 to 1,
// under the level's overlay, within columns [x0, x1) and rows [y0, y1)
// (the whole view by default).
EncounterBlob FindEncounterShade(const zeruz_test::Png& png, double r, double g, double b, int x0 = 0, int x1 = -1, int y0 = 0, int y1 = -1)
{
    const double levels[3] = {r, g, b};
    x1 = x1 < 0 ? png.width : std::min(x1, png.width);
    y1 = y1 < 0 ? png.height : std::min(y1, png.height);
    EncounterBlob blob;
    blob.left = png.width, blob.top = png.height;
    for (int y = std::max(y0, 0); y < y1; ++y)
        for (int x = std::max(x0, 0); x < x1; ++x)
        {
            const uint8_t* p = png.At(x, y);
            const double keeps = 255.0 * levelview::OverlayKeeps(x, y, png.width, png.height);
            bool match = keeps > 40.0;
            for (int c = 0; c < 3 && match; ++c)
                match = levels[c] > 0.0 ? std::fabs(p[c] - levels[c] * keeps) <= 4.0 : p[c] <= 3;
            if (!match)
                continue;
            ++blob.count, blob.x += x, blob.y += y;
            blob.left = std::min(blob.left, x), blob.right = std::max(blob.right, x);
            blob.top = std::min(blob.top, y), blob.bottom = std::max(blob.bottom, y);
        }
    if (blob.count > 0)
        blob.x /= double(blob.count), blob.y /= double(blob.count);
    return blob;
}

// The pixels of an unlit colour whose channels are each full or none
// (ON's bits 0, 1, 2 for red, green, blue) under the level's overlay.
EncounterBlob FindEncounterColour(const zeruz_test::Png& png, int on)
{
    return FindEncounterShade(png, on & 1, on >> 1 & 1, on >> 2 & 1);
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

// The encounter level played once for its cases, to tick 373 with its mix
// as {run}/out.wav and shots at every tick they look at, as
// {run}/<tick>.png.
zeruz_test::SharedRun EncounterLevelRun()
{
    std::string options = "--frames 373 --audio-wav {run}/out.wav";
    for (int tick : {122, 175, 185, 238, 242, 250, 275, 287, 311, 330, 346, 371})
        options += " --screenshot-at " + std::to_string(tick) + ":{run}/" + std::to_string(tick) + ".png";
    return zeruz_test::RunSharedPlayer("DemoEncounterLevel", options);
}

TEST(PlayerBinary, ALevelsTrackEncounterRestsAheadOfTheRiderOnTheTrackAndLeavesOnItsTimes)
{
    zeruz_test::TempDir dir;
    // Resting at 5.75 s and 6.09 s, where the rider's body leaves it whole.
    const std::vector<int> ticks = {122, 175, 185, 242};
    const zeruz_test::SharedRun run = EncounterLevelRun();
    const std::string wav = run.File("out.wav");
    const std::string& log = run.log;
    ASSERT_TRUE(run.Succeeded()) << log;
    for (int tick : ticks)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(run.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        const double level = levelview::LevelTimeAtTick(tick);
        const EncounterBlob blob = FindEncounterMagenta(png);
        if (level < 4.5 || level > 7.5)
        {
            EXPECT_EQ(blob.count, 0) << "hidden at " << level;
            continue;
        }
        // The cube's centre: the track's centre 2 curve units past the
        // rider's distance, 3 along the track's right and 1 up.
        const double s = 20.0 * levelview::SlotDistance(level) + 2.0;
        const levelview::V3 centre = levelview::TrackCentre(s) + levelview::TrackRight(levelview::TrackForward(s)) * 3.0 + levelview::V3{0.0, 1.0, 0.0};
        double px = 0, py = 0;
        ASSERT_TRUE(levelview::Project(levelview::CameraAt(level, 0.0), centre, png.width, png.height, &px, &py)) << level;
        EXPECT_GT(blob.count, 200) << level;
        EXPECT_NEAR(blob.x, px, 6.0) << level;
        EXPECT_NEAR(blob.y, py, 6.0) << level;
    }
    // Its appearance sounds as it rises at 4.5 s: the 1250 Hz blip of 0.3 s
    // at a fifth of full scale and a pitch of 0.8 to 1.2, so 1000 to
    // 1500 Hz for 0.25 to 0.375 s; the level clock is a frame behind the
    // game's.  Heard at over a quarter of full level, far above the song's
    // hiss at those pitches.
    const std::vector<double> left = zeruz_test::WavLeftChannel(wav, dir.File("out.dat"));
    ASSERT_GT(left.size(), size_t(48000 * 8)) << log;
    const EncounterTone appear = FindEncounterTone(left, 1000.0, 1500.0, 3.0, 6.5, 0.05);
    EXPECT_NEAR(appear.start, 4.5, 0.12);
    EXPECT_GE(appear.length, 0.22);
    EXPECT_LE(appear.length, 0.4);
    // Its exit's 700 Hz blip of 0.3 s follows it from 7 s.  The listener
    // rides with the game camera some 9 units from it, so the rolloff to
    // 0 at 50 units and the pan leave well over a quarter of its level in
    // either channel (a listener left at the level's start, 45 units
    // behind by then, heard a twentieth).
    const std::vector<double> right = zeruz_test::WavRightChannel(wav, dir.File("right.dat"));
    for (const std::vector<double>* channel : {&left, &right})
    {
        const EncounterTone exit = FindEncounterTone(*channel, 700.0, 700.0, 6.5, 8.0, 0.05);
        EXPECT_NEAR(exit.start, 7.0, 0.12);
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
// The level probe's trace of a run: per frame its level time, the rider's
// lateral offset and the game camera's offset (up, along) from it.
struct EncounterTraceFrame
{
    double level = 0, lateral = 0, up = 2, along = -6;
};

std::vector<EncounterTraceFrame> ReadEncounterTrace(const std::string& log)
{
    std::vector<EncounterTraceFrame> frames;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        EncounterTraceFrame f;
        double distance = 0, x = 0;
        if (const size_t at = line.find("] trace level="); at != std::string::npos)
        {
            const size_t rider = line.find(" rider=", at);
            if (std::sscanf(line.c_str() + at, "] trace level=%lf", &f.level) == 1 && rider != std::string::npos &&
                std::sscanf(line.c_str() + rider, " rider=%lf,%lf", &distance, &f.lateral) == 2)
                frames.push_back(f);
        }
        else if (const size_t camera = line.find("] trace state "); camera != std::string::npos && !frames.empty())
        {
            const size_t c = line.find(" camera=", camera);
            if (c != std::string::npos)
                std::sscanf(line.c_str() + c, " camera=%lf,%lf,%lf", &x, &frames.back().up, &frames.back().along);
        }
    }
    return frames;
}

// The traced frame nearest a level time.
EncounterTraceFrame EncounterTraceAt(const std::vector<EncounterTraceFrame>& frames, double level)
{
    EncounterTraceFrame best;
    best.level = -1e9;
    for (const EncounterTraceFrame& f : frames)
        if (std::fabs(f.level - level) < std::fabs(best.level - level))
            best = f;
    return best;
}

//
// Its third encounter stands 20 to the track's right, out of view, from
// 9.5 s and leaves at 11 s, gone at 11.5 s: while its contact shows (from
// 9.75 s) the indicator, the session's 2D effect 25 (an orange 60 x 60
// box for half a second, made again as each runs out), stands at the
// view's right edge, its margin of 0.04 view widths in: centred 613.6
// pixels right of the middle, unturned.  Once the creature has gone, the
// last box runs out and none follows.
TEST(PlayerBinary, ALevelsClosingInEncounterIsColouredByItsStagesAndShowsItsEffectsNearSoundAndIndicator)
{
    zeruz_test::TempDir dir;
    const int kAppearing = 238, kResting = 250, kActive = 275, kClosing = 287, kFinished = 311, kAside = 330, kLeaving = 346, kReleased = 371;
    const std::vector<int> ticks = {kAppearing, kResting, kActive, kClosing, kFinished, kAside, kLeaving, kReleased};
    const zeruz_test::SharedRun run = EncounterLevelRun();
    const std::string wav = run.File("out.wav");
    const std::string& log = run.log;
    ASSERT_TRUE(run.Succeeded()) << log;
    std::map<int, zeruz_test::Png> shots;
    for (int tick : ticks)
    {
        shots[tick] = zeruz_test::ReadPng(run.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(shots[tick].read) << tick;
    }
    // The creature's centre at local (x lateral, y up, z ahead) of the
    // rider on the track, as the game camera sees it: x runs to the
    // track's left (the anchor faces back).
    // The camera frames the rider's track point moved by the followed
    // share of its lateral offset, from the traced offset above and behind.
    // The rider weaves 1.5 to either side from 6 s on, and the camera's
    // roll, orbit and raise from that offset are not modelled here: the
    // creature is placed within 20 pixels across and 50 up or down (the
    // resting case above holds the placement to 6 at no offset).
    const std::vector<EncounterTraceFrame> trace = ReadEncounterTrace(log);
    ASSERT_GT(trace.size(), size_t(kReleased - 10)) << log;
    auto lateralAt = [&](int tick) { return EncounterTraceAt(trace, levelview::LevelTimeAtTick(tick)).lateral; };
    auto expect = [&](int tick, double x, double y, double z, double* px, double* py) {
        using namespace levelview;
        const double level = LevelTimeAtTick(tick), rider = 20.0 * SlotDistance(level), s = rider + z;
        const EncounterTraceFrame frame = EncounterTraceAt(trace, level);
        const V3 f = TrackForward(rider), t = TrackCentre(rider) + TrackRight(f) * (frame.lateral * LateralFollow(level));
        Camera camera;
        camera.position = t + kUp * frame.up + f * frame.along;
        camera.forward = Unit(t + f * 0.001 - camera.position);
        camera.right = TrackRight(camera.forward);
        camera.up = Cross(camera.forward, camera.right);
        const V3 centre = TrackCentre(s) + TrackRight(TrackForward(s)) * -x + V3{0.0, y, 0.0};
        return Project(camera, centre, shots[tick].width, shots[tick].height, px, py);
    };
    const int kYellow = kRed | kGreen, kCyan = kGreen | kBlue;
    double px = 0, py = 0;
    // Rising: a0 = (t - 7.5) / 0.5 of the way from 0 to 1 up.
    {
        const double a0 = (levelview::LevelTimeAtTick(kAppearing) - 7.5) / 0.5;
        const EncounterBlob yellow = FindEncounterColour(shots[kAppearing], kYellow);
        ASSERT_TRUE(expect(kAppearing, -3.0, a0, 2.0, &px, &py));
        EXPECT_GT(yellow.count, 200);
        EXPECT_NEAR(yellow.x, px, 20.0);
        EXPECT_NEAR(yellow.y, py, 50.0);
        EXPECT_EQ(FindEncounterColour(shots[kAppearing], kCyan).count, 0) << "the ramp covers it";
    }
    // Resting in its own colour.
    {
        const EncounterBlob cyan = FindEncounterColour(shots[kResting], kCyan);
        ASSERT_TRUE(expect(kResting, -3.0, 1.0, 2.0, &px, &py));
        EXPECT_GT(cyan.count, 200);
        EXPECT_NEAR(cyan.x, px, 20.0);
        EXPECT_NEAR(cyan.y, py, 50.0);
        EXPECT_EQ(FindEncounterColour(shots[kResting], kGreen).count, 0);
        EXPECT_EQ(FindEncounterColour(shots[kResting], kBlue).count, 0) << "no active effect yet";
    }
    // Active and closing in: its authored offset times k = 1 - a, a the
    // seconds since 9 s, its lateral part reaching the rider's.  The active effect
    // stands where it turned active, 1.5 above it: above the creature.
    for (int tick : {kActive, kClosing})
    {
        const double k = 1.0 - (levelview::LevelTimeAtTick(tick) - 9.0);
        const EncounterBlob green = FindEncounterColour(shots[tick], kGreen);
        ASSERT_TRUE(expect(tick, -lateralAt(tick) * (1.0 - k) - 3.0 * k, k, 2.0 * k, &px, &py)) << tick;
        EXPECT_GT(green.count, 200) << tick;
        EXPECT_NEAR(green.x, px, 20.0) << tick;
        EXPECT_NEAR(green.y, py, 50.0) << tick;
        EXPECT_EQ(FindEncounterColour(shots[tick], kCyan).count, 0) << tick;
        const EncounterBlob blue = FindEncounterColour(shots[tick], kBlue);
        EXPECT_GT(blue.count, 100) << tick;
        EXPECT_LT(blue.y, green.y - 30.0) << tick;
        EXPECT_EQ(FindEncounterColour(shots[tick], kRed).count, 0) << tick;
    }
    // Finished: the body and the active effect gone, the finish effect
    // shown until 2 s after the finish.
    for (int tick : {kFinished, kReleased})
    {
        EXPECT_EQ(FindEncounterColour(shots[tick], kGreen).count + FindEncounterColour(shots[tick], kCyan).count, 0) << tick;
        EXPECT_EQ(FindEncounterColour(shots[tick], kBlue).count, 0) << tick;
    }
    EXPECT_GT(FindEncounterColour(shots[kFinished], kRed).count, 200);
    EXPECT_EQ(FindEncounterColour(shots[kReleased], kRed).count, 0);
    // Its marker, a purple cube in front of it on the unlit colour shader
    // (which has a caster pass), shows only while it is active, its renderer
    // disabled by the encounter before and after; its skin, a white band standing on it, rises 0.3 plus 0.6 of
    // its blend shape's weight: 100 until it turns active, then falling by
    // 300 a second.  The band's height over the body's in the same shot
    // gives it, whatever the creature's distance: at 9.5 s, the shape gone,
    // it is 0.3, and the other shots stand to that one as their heights do,
    // within a fifth: the body's top face, counted in its height, takes a
    // share that changes as it nears the camera (a tenth either way).
    auto purple = [&](int tick) { return FindEncounterShade(shots[tick], 0.5, 0.0, 1.0).count; };
    for (int tick : {kAppearing, kResting, kFinished, kReleased})
        EXPECT_EQ(purple(tick), 0) << tick;
    for (int tick : {kActive, kClosing})
        EXPECT_GT(purple(tick), 100) << tick;
    auto bandOverBody = [&](int tick, int body) {
        const EncounterBlob b = FindEncounterColour(shots[tick], body);
        const int h = b.bottom - b.top + 1;
        const EncounterBlob band = FindEncounterShade(shots[tick], 1.0, 1.0, 1.0, b.left - 10, b.right + 10, b.top - 2 * h, b.top + h / 4);
        return band.count > 0 && h > 0 ? double(band.bottom - band.top + 1) / double(h) : 0.0;
    };
    auto bandHeight = [](double level) { return 0.3 + 0.6 * std::max(0.0, 100.0 - 300.0 * std::max(0.0, level - 9.0)) / 100.0; };
    const double shapeless = bandOverBody(kClosing, kGreen);
    ASSERT_GT(shapeless, 0.1);
    EXPECT_NEAR(bandOverBody(kActive, kGreen) / shapeless, bandHeight(levelview::LevelTimeAtTick(kActive)) / 0.3, 0.5);
    EXPECT_NEAR(bandOverBody(kAppearing, kYellow) / shapeless, 3.0, 0.5) << "full before it turns active";
    EXPECT_GT(bandOverBody(kAppearing, kYellow), bandOverBody(kActive, kGreen)) << "falling once active";
    // The indicator: the orange box's pixels in the view's right tenth.
    for (int tick : ticks)
    {
        const zeruz_test::Png& png = shots[tick];
        long count = 0;
        double x = 0, y = 0;
        int left = png.width, right = -1, top = png.height, bottom = -1;
        for (int row = 0; row < png.height; ++row)
            for (int column = png.width * 9 / 10; column < png.width; ++column)
            {
                const uint8_t* p = png.At(column, row);
                if (std::abs(p[0] - 255) > 6 || std::abs(p[1] - 128) > 6 || p[2] > 6)
                    continue;
                ++count, x += column, y += row;
                left = std::min(left, column), right = std::max(right, column), top = std::min(top, row), bottom = std::max(bottom, row);
            }
        const double level = levelview::LevelTimeAtTick(tick);
        if (level < 9.75 || level > 12.0)
        {
            EXPECT_EQ(count, 0) << "no indicator at " << level;
            continue;
        }
        ASSERT_GT(count, 3000) << level;
        EXPECT_NEAR(x / double(count), png.width * 0.5 + png.width * (0.5 - 0.04), 2.0) << level;
        EXPECT_NEAR(right - left + 1, 60, 2) << level;
        EXPECT_NEAR(bottom - top + 1, 60, 2) << level;
        // Along the edge, clear of the corner bands (a tenth of the height).
        EXPECT_GT(y / double(count), png.height * 0.1 + 30.0) << level;
        EXPECT_LT(y / double(count), png.height * 0.9 - 30.0) << level;
        EXPECT_EQ(FindEncounterMagenta(png).count, 0) << "its creature is out of view at " << level;
    }
    // The near sound, heard once, and not before the creature closes in.
    const std::vector<double> left = zeruz_test::WavLeftChannel(wav, dir.File("out.dat"));
    ASSERT_GT(left.size(), size_t(48000 * 11)) << log;
    const EncounterTone near = FindEncounterTone(left, 2600.0, 2600.0, 9.0, 11.0, 0.02);
    EXPECT_NEAR(near.start, 9.6, 0.12);
    EXPECT_GE(near.length, 0.15);
    EXPECT_LE(near.length, 0.3);
    EXPECT_LT(FindEncounterTone(left, 2600.0, 2600.0, 3.0, 9.4, 0.02).length, 0.05);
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
    zeruz_test::TempDir dir;
    const int kBefore = 281, kTouched = 290, kPastItsTime = 305, kReleased = 311;
    const std::vector<int> ticks = {kBefore, kTouched, kPastItsTime, kReleased};
    int status = 0;
    const std::string log = levelview::RunWithShots(dir, "DemoEncounterTouch", kReleased + 2, ticks, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    std::map<int, zeruz_test::Png> shots;
    for (int tick : ticks)
    {
        shots[tick] = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(shots[tick].read) << tick;
    }
    // The ticks' level times against the window: charged from 9.45 s.
    EXPECT_LT(levelview::LevelTimeAtTick(kBefore), 9.2 + 0.25);
    EXPECT_GT(levelview::LevelTimeAtTick(kTouched), 9.2 + 0.25 + 1.0 / 30.0);
    EXPECT_GT(levelview::LevelTimeAtTick(kPastItsTime), 10.0);
    EXPECT_LT(levelview::LevelTimeAtTick(kPastItsTime), 10.2);
    EXPECT_GT(levelview::LevelTimeAtTick(kReleased), 10.2 + 1.0 / 30.0);
    const int kCyan = kGreen | kBlue;
    auto purple = [&](int tick) { return FindEncounterShade(shots[tick], 0.5, 0.0, 1.0).count; };
    // Active and not yet touched: green from its active stage, its marker
    // and the active effect above it.
    EXPECT_GT(FindEncounterColour(shots[kBefore], kGreen).count, 200);
    EXPECT_GT(purple(kBefore), 100);
    EXPECT_GT(FindEncounterColour(shots[kBefore], kBlue).count, 100);
    // Touched: its own cyan, neither marker nor effect.
    for (int tick : {kTouched, kPastItsTime})
    {
        EXPECT_GT(FindEncounterColour(shots[tick], kCyan).count, 200) << tick;
        EXPECT_EQ(FindEncounterColour(shots[tick], kGreen).count, 0) << tick;
        EXPECT_EQ(purple(tick), 0) << tick;
        EXPECT_EQ(FindEncounterColour(shots[tick], kBlue).count, 0) << tick;
    }
    // Engaged it has stopped closing in: it stands where the touch found it.
    const EncounterBlob touched = FindEncounterColour(shots[kTouched], kCyan), waiting = FindEncounterColour(shots[kPastItsTime], kCyan);
    EXPECT_NEAR(waiting.count, touched.count, touched.count * 0.5);
    // The hold's end finished it.
    EXPECT_EQ(FindEncounterColour(shots[kReleased], kCyan).count, 0);
    EXPECT_EQ(purple(kReleased), 0);
}

// The same level shot (bin/DemoEncounterHits): a ring prompt opens the
// guns' shoot window at 8.5 s, a pad's X held from 8.4 s fires, and the
// closing-in creature, resting pre-active, carries a hit box about its
// contact that the shots are inside from their first frame.  Each shot
// hits a frame after it flies, for the falloff's 100 scaled by 1 - age /
// life (life 0.3 s): 88.  Its health, 176, is two shots: the first leaves
// 88 (damage below health: score event 5, its 100 points, and the 0.1 s
// flash, which draws the creature white), the second equals what is left
// (event 6, the laser chain's first 20 points) and finishes it: its body
// goes.
TEST(PlayerBinary, ShotsOnAnEncounterFlashItAndScoreAndTheBlowEqualToItsHealthFinishesIt)
{
    zeruz_test::TempDir dir;
    const std::string events = dir.File("pad.txt");
    FILE* f = std::fopen(events.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("0.5 controller-connect 0 extended wired no-motion Script Pad\n8.4 controller-button 0 x 1\n10.0 controller-button 0 x 0\n", f);
    std::fclose(f);
    std::vector<int> ticks;
    for (int tick = 256; tick <= 268; ++tick)
        ticks.push_back(tick);
    int status = 0;
    const std::string log = levelview::RunWithShots(dir, "DemoEncounterHits", ticks.back() + 2, ticks, &status, " --events " + zeruz_test::Quote(events));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    struct State
    {
        int frame, health, flash, finished, score;
        double level;
    };
    std::vector<State> states;
    std::vector<std::pair<int, int>> scores;  // (frame, total)
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelPlayerLogPrefix))
    {
        State s{};
        int frame = 0, total = 0;
        double level = 0;
        if (std::sscanf(line.c_str(), "encounter 1 frame=%d level-time=%lf health=%d flash=%d finished=%d score=%d", &s.frame, &s.level, &s.health, &s.flash,
                        &s.finished, &s.score) == 6)
            states.push_back(s);
        else if (std::sscanf(line.c_str(), "score frame=%d level-time=%lf score=%d", &frame, &level, &total) == 3)
            scores.emplace_back(frame, total);
    }
    auto scoreBefore = [&](int frame) {
        int total = -1;
        for (const auto& s : scores)
            if (s.first < frame)
                total = s.second;
        return total;
    };
    const int damage = int(100.0 * (1.0 - (1.0 / 30.0) / 0.3));
    ASSERT_EQ(damage, 88);
    // Full health, then the hit, the flash's end and the finishing blow.
    ASSERT_EQ(states.size(), 4u) << log;
    EXPECT_EQ(states[0].health, 2 * damage);
    const State hit = states[1], unlit = states[2], blow = states[3];
    EXPECT_EQ(hit.health, damage);
    EXPECT_EQ(hit.flash, 1);
    EXPECT_EQ(hit.finished, 0);
    EXPECT_GE(hit.level, 8.5);
    EXPECT_EQ(hit.score - scoreBefore(hit.frame), 100) << "score event 5's points";
    EXPECT_EQ(unlit.health, damage);
    EXPECT_EQ(unlit.flash, 0);
    EXPECT_EQ(unlit.finished, 0);
    EXPECT_GE(unlit.level - hit.level, 0.1 - 1.0 / 30.0 - 1e-4) << "the flash's 0.1 s";
    EXPECT_LE(unlit.level - hit.level, 0.1 + 1e-4);
    EXPECT_EQ(blow.health, 0);
    EXPECT_EQ(blow.finished, 1);
    EXPECT_EQ(blow.score - scoreBefore(blow.frame), 20) << "score event 6's points";
    EXPECT_LT(blow.level, 9.0) << "before it would close in";

    // In the shots: the creature's cube in its own cyan, then white while
    // the flash lasts, cyan again, and gone after the blow.  Its cube's box
    // as first seen bounds the search (the skin's white band stands above
    // it, the HUD's white digits elsewhere).  Its body goes with the blow;
    // what stays is the finish effect above it and the skin's band.
    std::map<int, zeruz_test::Png> shots;
    for (int tick : ticks)
    {
        shots[tick] = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(shots[tick].read) << tick;
    }
    const int kCyan = kGreen | kBlue, kWhite = kRed | kGreen | kBlue;
    const EncounterBlob first = FindEncounterColour(shots[ticks.front()], kCyan);
    ASSERT_GT(first.count, 1000);
    const int margin = 20;
    auto inBox = [&](int tick, int colour) {
        return FindEncounterShade(shots[tick], colour & 1, colour >> 1 & 1, colour >> 2 & 1, first.left - margin, first.right + margin, first.top,
                                  first.bottom + margin)
            .count;
    };
    int whiteFrom = -1, whiteTo = -1, goneFrom = -1;
    for (int tick : ticks)
    {
        const long cyan = inBox(tick, kCyan), white = inBox(tick, kWhite);
        if (white > first.count / 2)
        {
            EXPECT_EQ(cyan, 0) << tick;
            EXPECT_EQ(goneFrom, -1) << "white after it went, at " << tick;
            whiteFrom = whiteFrom < 0 ? tick : whiteFrom;
            whiteTo = tick;
        }
        else if (cyan > first.count / 2)
        {
            EXPECT_EQ(goneFrom, -1) << "cyan after it went, at " << tick;
        }
        else
        {
            EXPECT_EQ(cyan, 0) << tick;
            // The skin's band shrinks with the finish, sinking into the
            // cube's place: no cube of white is left.
            EXPECT_LT(white, first.count / 4) << tick;
            goneFrom = goneFrom < 0 ? tick : goneFrom;
        }
    }
    ASSERT_GT(whiteFrom, ticks.front()) << "cyan before the hit";
    ASSERT_GT(goneFrom, whiteTo + 1) << "cyan between the flash and the blow";
    // White for the frames the log had the flash on, gone as many frames
    // after the flash began as the blow came after the hit.
    EXPECT_EQ(whiteTo - whiteFrom + 1, unlit.frame - hit.frame);
    EXPECT_EQ(goneFrom - whiteFrom, blow.frame - hit.frame);
}
}  // namespace

// The stage fixture (bin/DemoStage) run by the real player: the director
// shows its camera's texture on a band of 2.35:1 between two black bars,
// and the picture in the band is camera zone A's view of the set.
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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
    } screens[] = {{1024, 768, "-force-gfx-mt"}, {1024, 768, "-force-gfx-direct"}, {2400, 900, "-force-gfx-mt"}};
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

        // 1024 x 768: a band 436 high between bars of 166; wider than
        // 2.35:1 the band fills the screen.
        const int bar = StageBar(screen.w, screen.h);
        EXPECT_EQ(bar, screen.w == 1024 ? 166 : 0);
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
};

EncounterBlob FindEncounterMagenta(const zeruz_test::Png& png)
{
    EncounterBlob b;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
        {
            const uint8_t* p = png.At(x, y);
            const double keeps = 255.0 * levelview::OverlayKeeps(x, y, png.width, png.height);
            if (p[1] <= 3 && std::fabs(p[0] - keeps) <= 4.0 && std::fabs(p[2] - keeps) <= 4.0 && p[0] > 40)
                ++b.count, b.x += x, b.y += y;
        }
    if (b.count > 0)
        b.x /= double(b.count), b.y /= double(b.count);
    return b;
}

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

TEST(PlayerBinary, ALevelsTrackEncounterRestsAheadOfTheRiderOnTheTrackAndLeavesOnItsTimes)
{
    zeruz_test::TempDir dir;
    // Resting at 5.75 s and 6.09 s, where the rider's body leaves it whole.
    const std::vector<int> ticks = {122, 175, 185, 242};
    int status = 0;
    const std::string wav = dir.File("out.wav");
    const std::string log = levelview::RunWithShots(dir, "DemoEncounterLevel", 250, ticks, &status, " --audio-wav " + zeruz_test::Quote(wav));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    for (int tick : ticks)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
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
}  // namespace

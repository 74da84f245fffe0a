// The wave water bundle (DemoWaveWater) run by the real player: the water
// grid, seen from straight above, is displaced and shaded by the water
// shader from the values the wave actor uploads.  At the pixels of grid
// vertices the colour is the shader's tint lifted toward white by the
// height the surface formula gives there, and the clear shows outside the
// grid.
// The duet ride bundle (DemoDuetRide): two riders' loops and a trail.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "game/actors/DemoDuetRide.h"
#include "game/actors/DemoWaveWater.h"
#include "game/demo/DemoWaveLog.h"

namespace
{
using Game::DemoWaveWater;

constexpr int kRideScreenW = 1334, kRideScreenH = 750;
constexpr float kRideOrthoSize = 10.0f;
// The water material's default tint (Water.shader's "_Color").
constexpr float kRideDeepWater[3] = {0.05f, 0.2f, 0.4f};

// The pixel (from the top-left) of a world point for the fixture's camera:
// above the origin looking down, screen up along +z.
void RidePixelOf(float x, float z, int& px, int& py)
{
    const float aspect = float(kRideScreenW) / float(kRideScreenH);
    px = int(std::floor((x / (kRideOrthoSize * aspect) + 1.0f) * 0.5f * float(kRideScreenW)));
    py = int(std::floor((1.0f - z / kRideOrthoSize) * 0.5f * float(kRideScreenH)));
}

// The surface written out from its definition: the two waves falling off
// around the centre plus the relief's bilinear sample over its rectangle
// (axes along x and z).
double RideSurfaceHeight(double x, double z)
{
    const double d = std::hypot(DemoWaveWater::kCentre[0] - x, DemoWaveWater::kCentre[2] - z);
    const double fall = 1.0 - std::clamp(d / DemoWaveWater::kRadius, 0.0, 1.0);
    const double phase = DemoWaveWater::kPhase;
    const double a = (std::sin(x * DemoWaveWater::kFrequencyAX + phase + z * DemoWaveWater::kFrequencyAZ) + 1.0) * 0.5 *
                     DemoWaveWater::kAmplitudeA * fall;
    const double b = (std::cos(x * DemoWaveWater::kFrequencyBX + phase + z * DemoWaveWater::kFrequencyBZ) + 1.0) * 0.5 *
                     DemoWaveWater::kAmplitudeB * fall;
    const int w = DemoWaveWater::kReliefW, h = DemoWaveWater::kReliefH;
    const double u = std::clamp((x - DemoWaveWater::kZoneCentre[0]) / DemoWaveWater::kZoneHalf[0], -1.0, 1.0);
    const double v = std::clamp((z - DemoWaveWater::kZoneCentre[2]) / DemoWaveWater::kZoneHalf[2], -1.0, 1.0);
    const double pu = (u + 1.0) * 0.5 * w, pv = (v + 1.0) * 0.5 * h;
    const int c0 = std::clamp(int(pu), 0, w - 1), r0 = std::clamp(int(pv), 0, h - 1);
    const int c1 = std::min(c0 + 1, w - 1), r1 = std::min(r0 + 1, h - 1);
    const double fu = std::clamp(pu - c0, 0.0, 1.0), fv = std::clamp(pv - r0, 0.0, 1.0);
    auto s = [](int c, int r) { return DemoWaveWater::ReliefByte(c, r) / 255.0; };
    const double top = s(c0, r0) + (s(c1, r0) - s(c0, r0)) * fu;
    const double bottom = s(c0, r1) + (s(c1, r1) - s(c0, r1)) * fu;
    return a + b + (top + (bottom - top) * fv) * DemoWaveWater::kZoneHalf[1];
}

// The bundle run by the player for six frames, its fourth frame's picture.
static void RideShot(const char* name, zeruz_test::TempDir& dir, zeruz_test::Png* png)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + name;
    const std::string shot = dir.File("shot.png"), out = dir.File("out.txt");
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 6 --screenshot-at 4:" + zeruz_test::Quote(shot) +
                                " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << zeruz_test::ReadFile(out);
    *png = zeruz_test::ReadPng(shot);
    ASSERT_TRUE(png->read) << zeruz_test::ReadFile(out);
    ASSERT_EQ(png->width, kRideScreenW);
    ASSERT_EQ(png->height, kRideScreenH);
}

TEST(PlayerBinary, WaveWaterShowsTheSurfacesHeightsFromAbove)
{
    zeruz_test::TempDir dir;
    zeruz_test::Png png;
    ASSERT_NO_FATAL_FAILURE(RideShot("DemoWaveWater", dir, &png));

    const double peak = DemoWaveWater::kAmplitudeA + DemoWaveWater::kAmplitudeB + DemoWaveWater::kZoneHalf[1];
    double lowest = 1e9, highest = -1e9;
    // Grid vertices across the picture: near the centre the waves, to the
    // left the relief rectangle, far right only the falling-off waves.
    for (float z = -9.0f; z <= 9.0f; z += 3.0f)
        for (float x = -15.0f; x <= 15.0f; x += 2.0f)
        {
            const double height = RideSurfaceHeight(x, z);
            const double crest = std::clamp(height / peak, 0.0, 1.0) * 0.8;
            int px = 0, py = 0;
            RidePixelOf(x, z, px, py);
            for (int c = 0; c < 3; ++c)
            {
                const double want = 255.0 * (kRideDeepWater[c] + (1.0 - kRideDeepWater[c]) * crest);
                EXPECT_NEAR(png.At(px, py)[c], want, 4.0) << "at " << x << ", " << z << " (height " << height << ") channel " << c;
            }
            lowest = std::min(lowest, height);
            highest = std::max(highest, height);
        }
    EXPECT_GT(highest - lowest, 2.0) << "the probes see crests and troughs";
    // The screen's left and right edges lie beyond the grid's 16 units.
    for (int y : {100, 375, 650})
    {
        EXPECT_LE(png.At(2, y)[0] + png.At(2, y)[1] + png.At(2, y)[2], 3) << "clear at the left edge";
        EXPECT_LE(png.At(kRideScreenW - 3, y)[2], 1) << "clear at the right edge";
    }
}
}  // namespace

namespace
{
// The ride fixture's camera: at (0, 3, -30) looking along +z, 6 units from
// the centre to the top edge.
constexpr float kRideSideSize = 6.0f, kRideSideCentreY = 3.0f;

bool RideIsWhite(const zeruz_test::Png& png, int x, int y)
{
    const uint8_t* p = png.At(x, y);
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
}

bool RideIsRed(const zeruz_test::Png& png, int x, int y)
{
    const uint8_t* p = png.At(x, y);
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
}

bool RideIsGreen(const zeruz_test::Png& png, int x, int y)
{
    const uint8_t* p = png.At(x, y);
    return p[1] > 200 && p[0] < 60 && p[2] < 60;
}

// The screen column of world x for the side camera.
int RideSideColumn(float x)
{
    const float aspect = float(kRideScreenW) / float(kRideScreenH);
    return int(std::floor((x / (kRideSideSize * aspect) + 1.0f) * 0.5f * float(kRideScreenW)));
}

// The world height of the span's centre row.
double RideSpanHeight(int top, int bottom)
{
    const double mid = 0.5 * (top + bottom + 1);
    return kRideSideCentreY + (1.0 - 2.0 * mid / kRideScreenH) * kRideSideSize;
}
}  // namespace

namespace
{
bool RideIsBlue(const zeruz_test::Png& png, int x, int y)
{
    const uint8_t* p = png.At(x, y);
    return p[2] > 200 && p[0] < 60 && p[1] < 60;
}

// The world centre and size of all the picture's pixels that match, seen
// through the side camera; found false for none.
struct RideBox
{
    bool found = false;
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
};

template <typename Match>
RideBox RideFind(const zeruz_test::Png& png, Match match)
{
    int left = png.width, right = -1, top = png.height, bottom = -1;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
            if (match(png, x, y))
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    RideBox box;
    if (right < 0)
        return box;
    const double unitsPerPixel = 2.0 * kRideSideSize / kRideScreenH;
    box.found = true;
    box.x = (0.5 * (left + right + 1) - 0.5 * kRideScreenW) * unitsPerPixel;
    box.y = RideSpanHeight(top, bottom);
    box.width = (right - left + 1) * unitsPerPixel;
    box.height = (bottom - top + 1) * unitsPerPixel;
    return box;
}

// Each frame's game-time step, as a run with --trace-time logged it, from
// its first frame on.
void RideTracedSteps(const std::string& log, std::vector<double>* steps)
{
    for (const std::string& line : zeruz_test::ScriptLines(log, "frame="))
    {
        int frame = 0;
        double time = 0.0, dt = 0.0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d time=%lf deltaTime=%lf", &frame, &time, &dt), 3) << line;
        ASSERT_EQ(frame, int(steps->size()) + 1);
        steps->push_back(dt);
    }
}

// The bundle run by the player on its render thread for 14 frames: the
// pictures of frames 1 and 12, each the player's full screen; `options`
// more host options, and the run's log to `log` when given.
void RideEarlyAndLate(const char* name, zeruz_test::TempDir& dir, zeruz_test::Png shots[2], const std::string& options = "",
                      std::string* log = nullptr)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + name;
    const std::string early = dir.File("early.png"), late = dir.File("late.png"), out = dir.File("out.txt");
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 14 --screenshot-at 1:" + zeruz_test::Quote(early) +
                                " --screenshot-at 12:" + zeruz_test::Quote(late) + " " + options + " -- -force-gfx-mt >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << zeruz_test::ReadFile(out);
    if (log != nullptr)
        *log = zeruz_test::ReadFile(out);
    int i = 0;
    for (const std::string& file : {early, late})
    {
        shots[i] = zeruz_test::ReadPng(file);
        ASSERT_TRUE(shots[i].read) << zeruz_test::ReadFile(out);
        ASSERT_EQ(shots[i].width, kRideScreenW);
        ASSERT_EQ(shots[i].height, kRideScreenH);
        ++i;
    }
}
}  // namespace

namespace
{
bool RideIsOrange(const zeruz_test::Png& png, int x, int y)
{
    const uint8_t* p = png.At(x, y);
    return p[0] > 200 && p[1] > 90 && p[1] < 170 && p[2] < 60;
}
}  // namespace

// The duet ride bundle (DemoDuetRide) by the real player, drawn on its
// render thread.  Its level time starts at frame 2594 and counts a frame
// per update while both riders' roots move half a unit right from x = -6,
// the player's white body at height 0 and the partner's blue one at 5: the
// body tells the frame drawn, x = -6 + 0.5 (f - 2594).  The duet's window
// ends at frame 2600: both riders' rig loops (300 Hz the player's, 600 Hz
// the partner's, both tones at half scale) play at full through it and
// fall silent together after it.  The player's trails, 1.5 and 2.5 below
// its body, leave still particles 0.4 across along the path of each frame
// that emits; its ride drops out over frames 2604 to 2607, which emit
// nothing, so the trail has a gap from where the body was at 2603 to where
// it was at 2607.  The partner's rig raises its green mark by its duet
// layer, whose weight the actor sets with the loops; the player's model
// raises its red mark in the duet layer's inside state and lowers it in
// its outside state, which the actor plays past the duet's end.  A beat
// every six frames starts the duet's beat effect once per beat, following
// the player's body, and the run's first frame (2595, mid-beat) starts one
// for the beat under way: the bundle's "DuetBeat" wave, which the game view
// draws as a ring about the body (radius 0.2 view widths growing by 0.1
// over its 0.05 s, so drawn on its first two steps of 1/30 s; push 0.03
// widths at the ring's middle, none 0.04 widths off it).
TEST(PlayerBinary, TheDuetsLoopsEndTogetherItsBeatEffectPlaysOncePerBeatAndTheTrailStopsOverTheDrop)
{
    using Game::DemoDuetRide;
    zeruz_test::TempDir dir;
    zeruz_test::Png shots[2];
    std::string log;
    const std::string wav = dir.File("out.wav");
    // Two more pictures, of the second beat's first two frames, which the
    // beat's wave distorts.
    const std::string waveShots[2] = {dir.File("wave0.png"), dir.File("wave1.png")};
    ASSERT_NO_FATAL_FAILURE(RideEarlyAndLate("DemoDuetRide", dir, shots,
                                             "--trace-time --audio-wav " + zeruz_test::Quote(wav) + " --screenshot-at 2:" + zeruz_test::Quote(waveShots[0]) +
                                                 " --screenshot-at 3:" + zeruz_test::Quote(waveShots[1]),
                                             &log));
    const double pixel = 2.0 * kRideSideSize / kRideScreenH;
    auto bodyX = [](int frame) { return -6.0 + 0.5 * (frame - DemoDuetRide::kFirstFrame); };

    // Each frame's ride mode, trail level and the two loops' source
    // volumes, as the actor and the characters' steps left them.
    const std::vector<std::string> frames = zeruz_test::ScriptLines(log, Game::kDuetRideLogPrefix);
    ASSERT_GE(frames.size(), 14u) << log;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        int frame = 0, ride = 0, beats = 0, onBody = 0;
        double trail = 0.0, loop = 0.0, partnerLoop = 0.0;
        ASSERT_EQ(std::sscanf(frames[i].c_str(), "frame %d ride=%d trail=%lf loops=%lf %lf beats=%d on-body=%d", &frame, &ride, &trail, &loop,
                              &partnerLoop, &beats, &onBody),
                  7)
            << frames[i];
        ASSERT_EQ(frame, DemoDuetRide::kFirstFrame + int(i) + 1);
        const bool dropped = frame >= DemoDuetRide::kDropStart && frame <= DemoDuetRide::kDropEnd;
        const double c = frame <= 2600 ? 1.0 : 0.0;
        EXPECT_EQ(ride, dropped ? -1 : 1) << "frame " << frame;
        EXPECT_EQ(trail, dropped ? 0.0 : 1.0) << "frame " << frame;
        EXPECT_EQ(loop, c) << "frame " << frame;
        EXPECT_EQ(partnerLoop, c) << "frame " << frame;
        // One beat effect on the first frame, then one for each beat
        // begun since, each on the player's body.
        const int beat = frame / DemoDuetRide::kBeatFrames, firstBeat = (DemoDuetRide::kFirstFrame + 1) / DemoDuetRide::kBeatFrames;
        EXPECT_EQ(beats, beat - firstBeat + 1) << "frame " << frame;
        EXPECT_EQ(onBody, 1) << "frame " << frame;
    }

    // Heard: both tones at full, then both silent, switching together
    // inside one window of 160 samples; never one without the other.
    const std::vector<double> samples = zeruz_test::WavLeftChannel(wav, dir.File("out.dat"));
    constexpr size_t window = 160;
    size_t onWindows = 0, offWindows = 0, switching = 0;
    for (size_t first = 0; first + window <= samples.size(); first += window)
    {
        const double player = zeruz_test::ToneAmplitude(samples, first, window, 300.0, 48000.0) / 0.5;
        const double partner = zeruz_test::ToneAmplitude(samples, first, window, 600.0, 48000.0) / 0.5;
        if (player > 0.99 && partner > 0.99)
        {
            EXPECT_EQ(offWindows + switching, 0u) << "the loops start again at sample " << first;
            ++onWindows;
        }
        else if (player < 0.01 && partner < 0.01)
        {
            ++offWindows;
        }
        else
        {
            EXPECT_EQ(offWindows, 0u) << "a loop alone at sample " << first << ": " << player << ", " << partner;
            ++switching;
        }
    }
    EXPECT_LE(switching, 1u) << "the loops stop in the same window";
    // At least three duet frames after the clock's first moments are
    // heard (30 steps a second, 1600 samples a frame), and silence after.
    EXPECT_GE(onWindows * window, 3u * 1600u) << "heard through the duet's frames";
    EXPECT_GE(offWindows * window, 4u * 1600u) << "silent after the duet";

    // Each frame's game-time step as the run traced it: frame f is the
    // run's update f - 2594.  The clock's first two steps are 0.02 s, the
    // rest 1/30 s.
    std::vector<double> steps;
    ASSERT_NO_FATAL_FAILURE(RideTracedSteps(log, &steps));
    ASSERT_GE(steps.size(), 14u);
    // A wave starts with the run (frame 2595, into the beat begun at 2592)
    // and on each later beat's first frame.  Its age at frame f is the sum
    // of the steps of the frames from its start to f - 1 (the session steps
    // it before the frame's own step is known); the game view draws it while
    // its age is under its 0.05 s.
    auto waveStart = [](int f) { return std::max(f / DemoDuetRide::kBeatFrames * DemoDuetRide::kBeatFrames, DemoDuetRide::kFirstFrame + 1); };
    auto waveAge = [&](int f) {
        double age = 0.0;
        for (int n = waveStart(f); n < f; ++n)
            age += steps[size_t(n - DemoDuetRide::kFirstFrame - 1)];
        return age;
    };
    auto waveDrawn = [&](int f) { return waveAge(f) < 0.05; };
    // The beat's wave as the game view reads it at frame f: centred on the
    // body's place in the view (x across, y up scaled by the aspect), its
    // radius grown by its age.
    const double aspect = double(kRideScreenH) / kRideScreenW, halfWidth = kRideSideSize / aspect;
    struct BeatWave
    {
        double x, y, radius, push, halfRing;
    };
    auto beatWave = [&](int f) {
        return BeatWave{0.5 + bodyX(f) / (2.0 * halfWidth), (0.5 - kRideSideCentreY / (2.0 * kRideSideSize)) * aspect,
                        0.2 * (1.0 + 0.5 * waveAge(f) / 0.05), 0.3 * 0.1, 0.04};
    };

    // Seen: the ring pushes the partner's blue body, which it crosses.  A
    // pixel inside the ring shows the undistorted scene at its point pushed
    // outward from the centre; elsewhere it shows its own point.  Around the
    // partner each pixel is blue exactly when that point falls in the
    // partner's square (points within a pixel and a half of its edges are
    // left out).  At radius 0.2 (a wave's first frame) the ring runs under
    // the square's middle, so pixels below the square show it (it stretches
    // toward the body); at 0.267 (its second, 1/30 s old) through its top,
    // whose pixels show the black beyond it.  The same holds for any unit
    // square of the scene about (px, py) in its colour.
    auto expectPushedSquare = [&](const zeruz_test::Png& png, int frame, double px, double py, bool (*isColour)(const zeruz_test::Png&, int, int),
                                  long* grown, long* pushed, const std::string& file) {
        const BeatWave w = beatWave(frame);
        long pushedIn = 0, grownOut = 0, wrong = 0, checked = 0;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
            {
                const double u = (x + 0.5) / png.width, v = 1.0 - (y + 0.5) / png.height;
                const double wx = (2.0 * u - 1.0) * halfWidth, wy = kRideSideCentreY + (2.0 * v - 1.0) * kRideSideSize;
                if (std::fabs(wx - px) > 0.8 || std::fabs(wy - py) > 1.2)
                    continue;
                const double dx = u - w.x, dy = v * aspect - w.y, r = std::hypot(dx, dy);
                const double ring = std::max(0.0, 1.0 - std::fabs(r - w.radius) / w.halfRing);
                const double s = w.push * ring / std::max(r, 1e-5);
                const double qx = (2.0 * (u + dx * s) - 1.0) * halfWidth, qy = kRideSideCentreY + (2.0 * (v + dy * s / aspect) - 1.0) * kRideSideSize;
                const double edge = std::min(std::fabs(std::fabs(qx - px) - 0.5), std::fabs(std::fabs(qy - py) - 0.5));
                if (edge < 1.5 * pixel)
                    continue;
                const bool inPushed = std::fabs(qx - px) < 0.5 && std::fabs(qy - py) < 0.5;
                const bool inPlain = std::fabs(wx - px) < 0.5 && std::fabs(wy - py) < 0.5;
                ++checked;
                wrong += isColour(png, x, y) != inPushed ? 1 : 0;
                grownOut += inPushed && !inPlain ? 1 : 0;
                pushedIn += inPlain && !inPushed ? 1 : 0;
            }
        ASSERT_GT(checked, 10000) << file;
        EXPECT_LE(wrong, checked / 500) << file << ": pixels off the pushed picture, of " << checked << " (" << grownOut << " grown, " << pushedIn
                                        << " pushed in)";
        *grown = grownOut, *pushed = pushedIn;
    };
    auto expectPushedPartner = [&](const zeruz_test::Png& png, int frame, const std::string& file) {
        long grownOut = 0, pushedIn = 0;
        ASSERT_NO_FATAL_FAILURE(expectPushedSquare(png, frame, bodyX(frame), 5.0, RideIsBlue, &grownOut, &pushedIn, file + ": the partner"));
        if (frame == waveStart(frame))
        {
            EXPECT_GT(grownOut, 500) << file << ": pixels below the square that show it";
        }
        else
        {
            EXPECT_GT(pushedIn, 500) << file << ": the square's top pixels that show what lies beyond it";
        }
    };

    for (int shot = 0; shot < 2; ++shot)
    {
        const zeruz_test::Png& png = shots[shot];
        const char* file = shot == 0 ? "early" : "late";
        const RideBox body = RideFind(png, RideIsWhite), partner = RideFind(png, RideIsBlue);
        ASSERT_TRUE(body.found && partner.found) << file;
        const double place = (body.x + 6.0) / 0.5;
        const int k = int(std::lround(place)), frame = DemoDuetRide::kFirstFrame + k;
        EXPECT_NEAR(place, double(k), 4.0 * pixel) << file << ": the body on a frame's step";
        EXPECT_NEAR(body.y, 0.0, 2.0 * pixel) << file;
        EXPECT_NEAR(body.width, 1.0, 2.0 * pixel) << file;
        // The ring is centred on the body's column, so it pushes the
        // partner only up and down and symmetrically across.
        EXPECT_NEAR(partner.x, body.x, 2.0 * pixel) << file << ": the partner beside the player";
        if (waveDrawn(frame))
        {
            ASSERT_NO_FATAL_FAILURE(expectPushedPartner(png, frame, file));
        }
        else
        {
            EXPECT_NEAR(partner.y, 5.0, 2.0 * pixel) << file;
            EXPECT_NEAR(partner.width, 1.0, 2.0 * pixel) << file;
        }
        // The partner rig's mark: 1.5 right of its body, raised 1.5 by
        // the duet layer while the duet lasts.
        const RideBox mark = RideFind(png, RideIsGreen);
        ASSERT_TRUE(mark.found) << file;
        const double markY = frame <= 2600 ? 6.5 : 5.0;
        if (waveDrawn(frame))
        {
            long grownOut = 0, pushedIn = 0;
            ASSERT_NO_FATAL_FAILURE(expectPushedSquare(png, frame, bodyX(frame) + 1.5, markY, RideIsGreen, &grownOut, &pushedIn,
                                                       std::string(file) + ": the partner's mark"));
        }
        else
        {
            EXPECT_NEAR(mark.x, partner.x + 1.5, 2.0 * pixel) << file;
            EXPECT_NEAR(mark.y, markY, 2.0 * pixel) << file << ": frame " << frame;
            EXPECT_NEAR(mark.width, 1.0, 2.0 * pixel) << file;
        }
        // The player's model's mark: 1.5 left of its body, raised 1.5 by
        // the duet layer's inside state, lowered again by its outside state
        // once the duet is over.
        const RideBox state = RideFind(png, RideIsRed);
        ASSERT_TRUE(state.found) << file;
        EXPECT_NEAR(state.x, body.x - 1.5, 2.0 * pixel) << file;
        EXPECT_NEAR(state.y, frame <= 2600 ? 1.5 : 0.0, 2.0 * pixel) << file << ": frame " << frame;
        EXPECT_NEAR(state.width, 1.0, 2.0 * pixel) << file;
        if (shot == 0)
            ASSERT_LE(frame, 2600) << "the early picture comes inside the duet, before the drop";
        else
            ASSERT_GT(frame, DemoDuetRide::kDropEnd) << "the late picture comes after the drop";
        // Along both trails: particles where each emitting frame's path
        // ran, none ahead of the body, none in the drop's gap.
        for (double y : {-1.5, -2.5})
        {
            auto lit = [&](double x) { return RideIsOrange(png, RideSideColumn(float(x)), int(std::lround((kRideSideCentreY + kRideSideSize - y) / pixel))); };
            for (int f = DemoDuetRide::kFirstFrame + 2; f <= frame; ++f)
                if (f < DemoDuetRide::kDropStart || f > DemoDuetRide::kDropEnd)
                {
                    EXPECT_TRUE(lit(bodyX(f) - 0.25)) << file << ": frame " << f << "'s particles at " << y;
                }
            for (double x = bodyX(frame) + 0.25; x < 10.0; x += 0.25)
            {
                EXPECT_FALSE(lit(x)) << file << ": ahead of the body at " << x;
            }
            if (shot == 1)
            {
                for (double x = bodyX(DemoDuetRide::kDropStart - 1) + 0.25; x < bodyX(DemoDuetRide::kDropEnd) - 0.15; x += 0.1)
                {
                    EXPECT_FALSE(lit(x)) << file << ": in the drop's gap at " << x;
                }
            }
        }
    }

    // The waves drawn, as the session sent them to the game view: one at a
    // time, on each wave's first two frames only, the first one's too,
    // though it starts while the real-time clock still reads 0.
    std::vector<int> drawnFrames;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kWaveLogPrefix))
    {
        int count = 0, entry = -1;
        double level = 0.0, a[4] = {}, b[4] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "drawn frame=%d level=%lf entry=%d a=%lf,%lf,%lf,%lf b=%lf,%lf,%lf,%lf", &count, &level, &entry, &a[0], &a[1],
                              &a[2], &a[3], &b[0], &b[1], &b[2], &b[3]),
                  11)
            << line;
        const int f = int(std::lround(level * 60.0)), beatStart = waveStart(f);
        EXPECT_EQ(entry, 0) << "frame " << f << ": one wave at a time";
        ASSERT_TRUE(waveDrawn(f)) << "frame " << f << ": drawn past the wave's 0.05 s, started at " << beatStart;
        const BeatWave w = beatWave(f);
        EXPECT_NEAR(a[0], w.x, 1e-5) << "frame " << f << ": on the body";
        EXPECT_NEAR(a[1], w.y, 1e-5) << "frame " << f << ": on the body";
        EXPECT_NEAR(a[2], w.radius, 1e-5) << "frame " << f;
        EXPECT_NEAR(a[3], w.push, 1e-6) << "frame " << f;
        EXPECT_NEAR(b[0], 1.0, 1e-6);
        EXPECT_NEAR(b[1], 1.0 / w.halfRing, 1e-4);
        drawnFrames.push_back(f);
    }
    for (int f = DemoDuetRide::kFirstFrame + 1; f <= DemoDuetRide::kFirstFrame + 14; ++f)
        if (waveDrawn(f))
        {
            EXPECT_NE(std::find(drawnFrames.begin(), drawnFrames.end(), f), drawnFrames.end()) << "the wave drawn at frame " << f;
        }
    EXPECT_NE(std::find(drawnFrames.begin(), drawnFrames.end(), DemoDuetRide::kFirstFrame + 1), drawnFrames.end()) << "the run's first wave drawn";

    for (int shot = 0; shot < 2; ++shot)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(waveShots[shot]);
        const std::string file = "wave picture " + std::to_string(shot);
        ASSERT_TRUE(png.read) << file;
        ASSERT_EQ(png.width, kRideScreenW);
        ASSERT_EQ(png.height, kRideScreenH);
        const RideBox body = RideFind(png, RideIsWhite);
        ASSERT_TRUE(body.found) << file;
        const int frame = DemoDuetRide::kFirstFrame + int(std::lround((body.x + 6.0) / 0.5));
        ASSERT_EQ(frame, 2598 + shot) << file << ": the second beat's first frames";
        // The body sits at the ring's centre, which pushes nothing.
        EXPECT_NEAR(body.width, 1.0, 2.0 * pixel) << file;
        ASSERT_NO_FATAL_FAILURE(expectPushedPartner(png, frame, file));
    }
}

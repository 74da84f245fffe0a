// The aim bundle (DemoAim) run by the real player with an event script: the
// play action opens an aim window with a ring prompt, and the input
// service's reticle with its ring quad stands at the cursor's place on the
// screen while the ring's hub and segments stand where the game camera sees
// the player's ring anchor, drawn on the render thread through GLES.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>
#include <string>
#include <sys/wait.h>

namespace
{
using Rgb = std::array<float, 3>;

// The fixture's numbers (descriptions/aim-fixture.txt, aim-content.txt):
// the window's goal, the quads' sizes at 1080 lines, the sheets' border
// shares, the ramp's bytes, the segment sheet's fill alpha, the camera's
// background, the game camera's place and height angle and the anchor.
constexpr float kGoal = 0.25f;
constexpr float kReticleSize = 48.0f, kRingSize = 120.0f, kRingBorder = 8.0f / 64.0f;
constexpr float kHubSize = 96.0f, kHubBorder = 6.0f / 64.0f, kSegmentSize = 48.0f, kSegmentRadius = 80.0f;
constexpr float kSegmentFillAlpha = 96.0f / 255.0f;
constexpr int kRamp[3] = {102, 77, 26};
constexpr Rgb kBackground = {0.1f * 255.0f, 0.1f * 255.0f, 0.2f * 255.0f};
constexpr float kCameraZ = -5.0f, kFov = 60.0f, kAnchorX = -1.0f, kAnchorY = -0.5f;

// The shader doubles the colour the service sends.
Rgb Drawn()
{
    Rgb c;
    for (int i = 0; i < 3; ++i)
        c[size_t(i)] = std::min(1.0f, 2.0f * float(kRamp[i]) / 255.0f) * 255.0f;
    return c;
}

Rgb Over(const Rgb& src, float alpha, const Rgb& dst)
{
    Rgb c;
    for (size_t i = 0; i < 3; ++i)
        c[i] = alpha * src[i] + (1.0f - alpha) * dst[i];
    return c;
}

// The pixel at (cx + dx, cy - dy): dy counts upward, rows downward.
void Expect(const zeruz_test::Png& png, float cx, float cy, float dx, float dy, const Rgb& expected, const std::string& what)
{
    const int x = static_cast<int>(std::floor(cx + dx)), y = static_cast<int>(std::floor(cy - dy));
    const uint8_t* p = png.At(x, y);
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(p[c], expected[c], 2.0f) << what << " channel " << c << " at " << x << "," << y;
}
}  // namespace

TEST(PlayerBinary, AnAimWindowShowsTheReticleAndItsRingAtTheCursor)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoAim";
    zeruz_test::TempDir dir;
    const std::string script = dir.File("aim.events"), out = dir.File("out.txt");
    const std::string before = dir.File("before.png"), during = dir.File("during.png"), after = dir.File("after.png");
    // The window and the ring open at 0.5 s for 3 s; both are gone a
    // quarter second after (3.75 s, tick 113): the last shot comes half a
    // second later, and the run ends a tick after it.
    std::ofstream(script) << "0.5 key-down 32\n0.6 key-up 32\n";
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 129 --events " + zeruz_test::Quote(script) +
                                " --screenshot-at 10:" + zeruz_test::Quote(before) + " --screenshot-at 90:" + zeruz_test::Quote(during) +
                                " --screenshot-at 128:" + zeruz_test::Quote(after) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << zeruz_test::ReadFile(out);

    const Rgb drawn = Drawn();
    for (const std::string* file : {&before, &during, &after})
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(*file);
        ASSERT_TRUE(png.read) << *file;
        const float w = float(png.width), h = float(png.height), ui = h / 1080.0f;
        const bool shown = file == &during;
        const std::string when = shown ? "during the window: " : file == &before ? "before the window: " : "after the window: ";
        const Rgb& quad = shown ? drawn : kBackground;

        // The reticle: the goal puts the cursor at twice its share of the
        // half view.
        const float cx = w * 0.5f + 2.0f * kGoal * w * 0.5f, cy = h * 0.5f - 2.0f * kGoal * h * 0.5f;
        const float reticleHalf = 0.5f * kReticleSize * ui, ringHalf = 0.5f * kRingSize * ui;
        const float ringInner = ringHalf * (1.0f - 2.0f * kRingBorder), inBorder = 0.5f * (ringInner + ringHalf);
        Expect(png, cx, cy, 0.0f, 0.0f, quad, when + "the reticle's centre");
        Expect(png, cx, cy, 0.6f * reticleHalf, -0.6f * reticleHalf, quad, when + "inside the reticle");
        for (const float sign : {-1.0f, 1.0f})
        {
            Expect(png, cx, cy, sign * inBorder, 0.0f, quad, when + "the ring quad's side border");
            Expect(png, cx, cy, 0.0f, sign * inBorder, quad, when + "the ring quad's top or bottom border");
        }
        Expect(png, cx, cy, 0.5f * (reticleHalf + ringInner), 0.0f, kBackground, when + "between the reticle and its ring");
        Expect(png, cx, cy, ringHalf + 8.0f, 0.0f, kBackground, when + "beside the ring quad");
        Expect(png, cx, cy, w * 0.5f - cx, cy - h * 0.5f, kBackground, when + "the view's centre");

        // The ring prompt: the anchor through the game camera's projection.
        const float t = std::tan(kFov * 0.5f * 3.14159265f / 180.0f), d = -kCameraZ;
        const float rx = w * 0.5f * (1.0f + kAnchorX / (d * t * (w / h))), ry = h * 0.5f * (1.0f - kAnchorY / (d * t));
        const float hubHalf = 0.5f * kHubSize * ui, hubBorder = kHubBorder * kHubSize * ui;
        Expect(png, rx, ry, hubHalf - 0.5f * hubBorder, 0.0f, quad, when + "the hub's border");
        Expect(png, rx, ry, 0.0f, 0.0f, kBackground, when + "the hub's open middle");
        // Each segment on its pivot: at the radius, turned 45 i + 22.5
        // degrees from straight up; with a full meter every segment shows
        // its lit frame, the sheet's leftmost quarter, whose right side is
        // the frame's see-through fill (the unlit frame's right side would
        // be the sheet's border).
        const Rgb fill = shown ? Over(drawn, kSegmentFillAlpha, kBackground) : kBackground;
        for (int i = 0; i < 8; ++i)
        {
            const float turn = (45.0f * float(i) + 22.5f) * 3.14159265f / 180.0f;
            const float sx = -std::sin(turn) * kSegmentRadius * ui, sy = std::cos(turn) * kSegmentRadius * ui;
            const float side = 0.35f * kSegmentSize * ui;
            Expect(png, rx, ry, sx + std::cos(turn) * side, sy + std::sin(turn) * side, fill,
                   when + "segment " + std::to_string(i) + "'s right side");
        }
    }
}

// The aim tint in the player (bin/DemoAimTint: the aim fixture whose game
// camera shows its image through the game view, its tint ramp one orange at
// half alpha, 128/255): while the reticle charges (the window's first half
// second) and while it releases (the quarter second after the window) the
// whole view fades by the ramp's alpha toward its colour, so the background
// reads (1 - a) x background + a x tint; before the window, once charged
// and after the release it reads the background.
TEST(PlayerBinary, TheAimTintWashesTheGameViewWhileTheReticleChargesAndAsItReleases)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoAimTint";
    zeruz_test::TempDir dir;
    const std::string script = dir.File("aim.events"), out = dir.File("out.txt");
    // Opened by the press at 0.5 s (frame 17): charging for 15 frames; the
    // window ends 3 s later (frame 107) and releases over 7.5 frames.
    const struct
    {
        int tick;
        bool tinted;
        const char* what;
    } shots[] = {{10, false, "before the window"}, {21, true, "while charging"}, {60, false, "charged"},
                 {109, true, "while releasing"}, {128, false, "after the release"}};
    std::ofstream(script) << "0.5 key-down 32\n0.6 key-up 32\n";
    std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                          zeruz_test::SmallDeviceOption(dir) + " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 129 --events " +
                          zeruz_test::Quote(script);
    for (const auto& shot : shots)
        command += " --screenshot-at " + std::to_string(shot.tick) + ":" + zeruz_test::Quote(dir.File(std::to_string(shot.tick) + ".png"));
    command += " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    const std::string log = zeruz_test::ReadFile(out);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;

    const float a = 128.0f / 255.0f;
    const Rgb tint = {255.0f, 128.0f, 0.0f};
    const Rgb washed = Over(tint, a, kBackground);
    for (const auto& shot : shots)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(shot.tick) + ".png"));
        ASSERT_TRUE(png.read) << shot.what << "\n" << log;
        const float w = float(png.width), h = float(png.height);
        const Rgb& expected = shot.tinted ? washed : kBackground;
        // Two corners of the view, away from the reticle (upper right) and
        // the ring (left of and below the centre).
        const std::string when = std::string(shot.what) + " (tick " + std::to_string(shot.tick) + "): ";
        Expect(png, 0.0f, h, 0.1f * w, 0.1f * h, expected, when + "the lower left");
        Expect(png, 0.0f, h, 0.9f * w, 0.9f * h, expected, when + "the upper right");
        Expect(png, 0.0f, h, 0.9f * w, 0.1f * h, expected, when + "the lower right");
    }
}

// The reticle's charge clip as the window opens (aim-content.txt: half a
// second, the ring quad from 1.6 times its size to 1 and both quads' alpha
// from 0 to 1, keys with flat tangents, so both follow h(c) = 3c^2 - 2c^3
// of the charge c): two frames early in the window the reticle shows at an
// alpha a = h(c), the next frame at h(c + 1/15) (the fixture's 30 frames a
// second over the clip's half second), and the ring quad's border stands
// at 1.6 - 0.6 a times its resting size, drawn at the same alpha.
TEST(PlayerBinary, TheReticlesChargeClipGrowsItsRingQuadInAndFadesBothQuadsIn)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoAim";
    zeruz_test::TempDir dir;
    const std::string script = dir.File("aim.events"), out = dir.File("out.txt");
    const int ticks[2] = {21, 22};
    std::ofstream(script) << "0.5 key-down 32\n0.6 key-up 32\n";
    std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) + " --headless --bundle " +
                          zeruz_test::Quote(bundle) + " --frames 40 --events " + zeruz_test::Quote(script);
    for (int tick : ticks)
        command += " --screenshot-at " + std::to_string(tick) + ":" + zeruz_test::Quote(dir.File(std::to_string(tick) + ".png"));
    command += " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << zeruz_test::ReadFile(out);

    const Rgb drawn = Drawn();
    auto hermite = [](double c) { return c * c * (3.0 - 2.0 * c); };
    double alphas[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(ticks[k]) + ".png"));
        ASSERT_TRUE(png.read) << ticks[k];
        const float w = float(png.width), h = float(png.height), ui = h / 1080.0f;
        const float cx = w * 0.5f + 2.0f * kGoal * w * 0.5f, cy = h * 0.5f - 2.0f * kGoal * h * 0.5f;
        const uint8_t* centre = png.At(int(std::floor(cx)), int(std::floor(cy)));
        const double a = (double(centre[0]) - kBackground[0]) / (drawn[0] - kBackground[0]);
        alphas[k] = a;
        ASSERT_GT(a, 0.1) << "the reticle shows at tick " << ticks[k];
        ASSERT_LT(a, 0.9) << "still charging at tick " << ticks[k];
        const Rgb faint = Over(drawn, float(a), kBackground);
        const std::string when = "tick " + std::to_string(ticks[k]) + " alpha " + std::to_string(a) + ": ";
        Expect(png, cx, cy, 0.0f, 0.0f, faint, when + "the reticle's centre");
        const float scale = float(1.6 - 0.6 * a);
        const float half = 0.5f * kRingSize * ui * scale, border = kRingBorder * kRingSize * ui * scale;
        const float restHalf = 0.5f * kRingSize * ui, restMid = restHalf - 0.5f * kRingBorder * kRingSize * ui;
        ASSERT_GT(half - border, restMid + 2.0f) << when << "the scaled border clears the resting one's middle";
        for (const float sign : {-1.0f, 1.0f})
        {
            Expect(png, cx, cy, sign * (half - 0.5f * border), 0.0f, faint, when + "the scaled ring quad's side border");
            Expect(png, cx, cy, 0.0f, sign * (half - 0.5f * border), faint, when + "the scaled ring quad's top or bottom border");
            Expect(png, cx, cy, sign * restMid, 0.0f, kBackground, when + "where the resting ring quad's border would be");
            Expect(png, cx, cy, sign * (half + 3.0f), 0.0f, kBackground, when + "beside the scaled ring quad");
        }
    }
    // The charge behind the first alpha, and the next frame's a fifteenth on.
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 40; ++i)
        (hermite(0.5 * (lo + hi)) < alphas[0] ? lo : hi) = 0.5 * (lo + hi);
    EXPECT_NEAR(alphas[1], hermite(std::min(1.0, lo + 1.0 / 15.0)), 0.02) << "from alpha " << alphas[0];
}

namespace
{
// The runs of 50 ms windows in which a tone of frequency f stands above
// half an amplitude (Goertzel's amplitude 2 |X| / N), as (start, length,
// greatest amplitude) in seconds.  Most tones of the sounds below fill
// whole periods of a window, so neighbours do not leak into each other;
// the ring's hum (330 Hz) does not (16.5 periods), so a tone that sounds
// beside it (the fixture's 400 Hz hum) is fitted with it and taken out.
struct ToneRun
{
    double start, length, amplitude;
};
// The amplitude of f in a window where a second tone g may sound too: the
// least-squares fit of both tones' cosine and sine, so that what g leaks
// into f's correlation is not counted as f.
double AmplitudeBeside(const std::vector<double>& samples, size_t first, size_t n, double f, double g, double rate)
{
    double m[4][5] = {};
    for (size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * M_PI * double(i) / rate;
        const double b[4] = {std::cos(f * t), std::sin(f * t), std::cos(g * t), std::sin(g * t)};
        for (int r = 0; r < 4; ++r)
        {
            for (int c = 0; c < 4; ++c)
                m[r][c] += b[r] * b[c];
            m[r][4] += b[r] * samples[first + i];
        }
    }
    for (int k = 0; k < 4; ++k)
    {
        int pivot = k;
        for (int r = k + 1; r < 4; ++r)
            if (std::fabs(m[r][k]) > std::fabs(m[pivot][k]))
                pivot = r;
        std::swap(m[k], m[pivot]);
        for (int r = 0; r < 4; ++r)
            if (r != k)
            {
                const double q = m[r][k] / m[k][k];
                for (int c = k; c < 5; ++c)
                    m[r][c] -= q * m[k][c];
            }
    }
    return std::hypot(m[0][4] / m[0][0], m[1][4] / m[1][1]);
}
std::vector<ToneRun> Runs(const std::vector<double>& samples, double rate, double f, double amplitude, double beside = 0.0)
{
    const size_t n = size_t(rate * 0.05);
    std::vector<ToneRun> runs;
    bool in = false;
    for (size_t w = 0; w + n <= samples.size(); w += n)
    {
        const double a = beside > 0.0 ? AmplitudeBeside(samples, w, n, f, beside, rate) : zeruz_test::ToneAmplitude(samples, w, n, f, rate);
        const bool on = a > 0.5 * amplitude;
        const double t = double(w) / rate;
        if (on && !in)
            runs.push_back({t, 0.0, 0.0});
        if (on)
        {
            runs.back().length = t + 0.05 - runs.back().start;
            runs.back().amplitude = std::max(runs.back().amplitude, a);
        }
        in = on;
    }
    return runs;
}
}  // namespace

// The aim window's and the ring prompt's sounds in the player's capture
// (bin/DemoAimSound: the aim fixture with the game's audio service): the
// play action opens the 3 s window and the ring together, which plays the
// engage blip (660 Hz, 0.15 s) and the ring's open chime (1320 Hz, 0.25 s)
// at once and starts the ring's hum (330 Hz), looping at its volume
// curve's 0.6 for the meter's empty share, so 0.12 of full scale, until
// the ring closes 3 s later with its chime (1100 Hz, 0.25 s) as the window
// ends with the release blip (440 Hz, 0.15 s); the hum fades out over the
// close's quarter second, so it stays above half its level for an eighth
// of a second more.  Every clip is a tone at 0.2 of full scale; the
// fixture's own hum (400 Hz) plays from 3.5 s for 2 s.
TEST(PlayerBinary, TheAimWindowAndTheRingPlayTheirSoundsWhenTheyOpenHumAndClose)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoAimSound";
    zeruz_test::TempDir dir;
    const std::string script = dir.File("aim.events"), out = dir.File("out.txt"), wav = dir.File("out.wav"), dat = dir.File("out.dat");
    std::ofstream(script) << "0.5 key-down 32\n0.6 key-up 32\n";
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                zeruz_test::SmallDeviceOption(dir) + " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 240 --events " +
                                zeruz_test::Quote(script) + " --audio-wav " + zeruz_test::Quote(wav) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    const std::string log = zeruz_test::ReadFile(out);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    const std::vector<double> left = zeruz_test::WavLeftChannel(wav, dat);
    ASSERT_GT(left.size(), size_t(48000 * 7)) << log;

    const std::vector<ToneRun> engage = Runs(left, 48000.0, 660.0, 0.2), open = Runs(left, 48000.0, 1320.0, 0.2);
    const std::vector<ToneRun> hum = Runs(left, 48000.0, 330.0, 0.12, 400.0), close = Runs(left, 48000.0, 1100.0, 0.2);
    const std::vector<ToneRun> release = Runs(left, 48000.0, 440.0, 0.2);
    ASSERT_EQ(engage.size(), 1u) << log;
    ASSERT_EQ(open.size(), 1u) << log;
    ASSERT_EQ(hum.size(), 1u) << log;
    ASSERT_EQ(close.size(), 1u) << log;
    ASSERT_EQ(release.size(), 1u) << log;
    // Opened by the press at 0.5 s (the capture may lead the host's clock
    // by a frame or two).
    const double t0 = open[0].start;
    EXPECT_NEAR(t0, 0.5, 0.1);
    EXPECT_NEAR(engage[0].start, t0, 0.051);
    EXPECT_NEAR(hum[0].start, t0, 0.051);
    // Each clip's length and level, to a window.
    const struct
    {
        const ToneRun& run;
        double length, amplitude;
        const char* what;
    } clips[] = {{engage[0], 0.15, 0.2, "engage"}, {open[0], 0.25, 0.2, "ring open"}, {close[0], 0.25, 0.2, "ring close"},
                 {release[0], 0.15, 0.2, "release"}, {hum[0], 3.125, 0.12, "ring hum"}};
    for (const auto& c : clips)
    {
        EXPECT_NEAR(c.run.length, c.length, 0.051) << c.what;
        EXPECT_NEAR(c.run.amplitude, c.amplitude, 0.015) << c.what;
    }
    // The window's 3 s later the ring closes and the window releases, and
    // the hum fades out with the close.
    EXPECT_NEAR(close[0].start - t0, 3.0, 0.051);
    EXPECT_NEAR(release[0].start, close[0].start, 0.051);
    EXPECT_NEAR(hum[0].start + hum[0].length, close[0].start + 0.125, 0.051);
}

namespace
{
// The bounding box of the marker's magenta pixels; empty (count 0) when
// none shows.
struct Box
{
    int count = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    float CentreX() const { return 0.5f * float(x0 + x1 + 1); }
    float CentreY() const { return 0.5f * float(y0 + y1 + 1); }
};
// The box of the pixels near full (1) or none (0) of each channel.
Box ColourBox(const zeruz_test::Png& png, std::array<int, 3> rgb)
{
    Box b;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
        {
            const uint8_t* p = png.At(x, y);
            bool match = true;
            for (size_t c = 0; c < 3; ++c)
                match = match && (rgb[c] != 0 ? p[c] > 200 : p[c] < 60);
            if (match)
            {
                ++b.count;
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
            }
        }
    return b;
}
Box MagentaBox(const zeruz_test::Png& png)
{
    return ColourBox(png, {1, 0, 1});
}
}  // namespace

// A marked target in the player (bin/DemoAimMarks: the sounded aim fixture
// with a target at (1, -0.5, 0), the ring anchor's mirror): with the play
// action held, the probe marks the target once the reticle's charge is full
// (logged with the frame and the reticle's place); the marker, a 24-pixel
// magenta square, spawns on the reticle with the mark blip (990 Hz, 0.1 s)
// and, its straight follow curve driven by the gauge's one-second fill at
// the fixture's 30 frames a second, stands on the line from the reticle to
// the target's projection at its share of the way nine to eleven frames
// later, and on the projection itself once the fill is done.
TEST(PlayerBinary, AMarkedTargetsMarkerTravelsFromTheReticleToTheTargetsProjection)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoAimMarks";
    zeruz_test::TempDir dir;
    const std::string script = dir.File("aim.events"), out = dir.File("out.txt"), wav = dir.File("out.wav"), dat = dir.File("out.dat");
    const std::string early = dir.File("early.png"), moving = dir.File("moving.png"), arrived = dir.File("arrived.png");
    std::ofstream(script) << "0.5 key-down 32\n";
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 110 --events " + zeruz_test::Quote(script) +
                                " --screenshot-at 25:" + zeruz_test::Quote(early) + " --screenshot-at 40:" + zeruz_test::Quote(moving) +
                                " --screenshot-at 80:" + zeruz_test::Quote(arrived) + " --audio-wav " + zeruz_test::Quote(wav) + " >" +
                                zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    const std::string log = zeruz_test::ReadFile(out);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;

    // Marked once, in the frame the charge clip (half a second) fills.
    int opened = -1, marked = -1, mx = 0, my = 0;
    std::istringstream lines(log);
    int marks = 0;
    for (std::string line; std::getline(lines, line);)
    {
        // A conversion count cannot tell the lines apart: the words can.
        if (line.find(" open ") != std::string::npos)
            std::sscanf(line.c_str(), "[DemoAimProbe] frame=%d", &opened);
        int f = 0, x = 0, y = 0;
        if (std::sscanf(line.c_str(), "[DemoAimProbe] frame=%d marked at=%d,%d", &f, &x, &y) == 3)
            ++marks, marked = f, mx = x, my = y;
    }
    ASSERT_GT(opened, 0) << log;
    ASSERT_EQ(marks, 1) << log;
    EXPECT_NEAR(marked - opened, 15, 1) << log;

    const zeruz_test::Png first = zeruz_test::ReadPng(early), mid = zeruz_test::ReadPng(moving), last = zeruz_test::ReadPng(arrived);
    ASSERT_TRUE(first.read && mid.read && last.read) << log;
    const float w = float(last.width), h = float(last.height);
    // The reticle at the goal's place, where the marker was spawned.
    const float rx = w * 0.5f + kGoal * w, ry = h * 0.5f - kGoal * h;
    EXPECT_NEAR(float(mx), kGoal * w, 1.0f) << log;
    EXPECT_NEAR(float(my), kGoal * h, 1.0f) << log;
    // The target through the game camera's projection.
    const float t = std::tan(kFov * 0.5f * 3.14159265f / 180.0f), d = -kCameraZ;
    const float tx = w * 0.5f * (1.0f - kAnchorX / (d * t * (w / h))), ty = h * 0.5f * (1.0f - kAnchorY / (d * t));

    EXPECT_EQ(MagentaBox(first).count, 0) << "no marker before the charge is full";
    const Box b = MagentaBox(last);
    ASSERT_GT(b.count, 0) << log;
    EXPECT_NEAR(float(b.x1 - b.x0 + 1), 24.0f, 2.0f);
    EXPECT_NEAR(float(b.y1 - b.y0 + 1), 24.0f, 2.0f);
    EXPECT_NEAR(float(b.count), 24.0f * 24.0f, 60.0f);
    EXPECT_NEAR(b.CentreX(), tx, 1.5f) << "arrived at the target's projection";
    EXPECT_NEAR(b.CentreY(), ty, 1.5f) << "arrived at the target's projection";

    const Box m = MagentaBox(mid);
    ASSERT_GT(m.count, 0) << log;
    const float share = (rx - m.CentreX()) / (rx - tx);
    const float steps = float(40 - marked) / 30.0f;
    EXPECT_GE(share, steps - 0.05f) << "the follow share at frame 40";
    EXPECT_LE(share, steps + 0.1f) << "the follow share at frame 40";
    EXPECT_NEAR(m.CentreY(), ry + share * (ty - ry), 1.5f) << "on the line from the reticle to the target";

    // The mark blip, once, as the marker spawns: as many frames after the
    // engage blip as the mark came after the window opened (the windows
    // are 50 ms; the other tones leak under the bar of 0.15).
    const std::vector<double> left = zeruz_test::WavLeftChannel(wav, dat);
    ASSERT_GT(left.size(), size_t(48000 * 3)) << log;
    const std::vector<ToneRun> blip = Runs(left, 48000.0, 990.0, 0.3), engage = Runs(left, 48000.0, 660.0, 0.2);
    std::string runs;
    for (const ToneRun& r : blip)
        runs += std::to_string(r.start) + "+" + std::to_string(r.length) + "@" + std::to_string(r.amplitude) + " ";
    ASSERT_EQ(blip.size(), 1u) << runs;
    ASSERT_EQ(engage.size(), 1u) << log;
    EXPECT_NEAR(blip[0].start - engage[0].start, double(marked - opened) / 30.0, 0.1);
    EXPECT_NEAR(blip[0].length, 0.1, 0.051);
    EXPECT_NEAR(blip[0].amplitude, 0.2, 0.03);
}

// The touch trail in the player (bin/DemoAimTrail: the marks bundle with
// the touch controls and the trail's setting on, 0.1 pieces per pixel, each
// piece a 16-pixel cyan square of one size, without drift or scatter): a
// finger held still lays nothing; one 60-pixel move to the right in a frame
// lays 6 pieces back along it from the finger, 10 pixels apart, so the
// frame after shows one cyan bar from 50 pixels behind the finger's end, less
// half a piece, to half a piece past it, on the finger's row.
TEST(PlayerBinary, AFingersMoveLaysTheTouchTrailBackAlongItsPath)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoAimTrail";
    zeruz_test::TempDir dir;
    const std::string script = dir.File("trail.events"), out = dir.File("out.txt");
    const std::string still = dir.File("still.png"), moved = dir.File("moved.png");
    std::ofstream(script) << "0.5 touch-began 0 400 300\n0.8 touch-moved 0 460 300\n1.5 touch-ended 0 460 300\n";
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 31 --events " + zeruz_test::Quote(script) +
                                " --screenshot-at 21:" + zeruz_test::Quote(still) + " --screenshot-at 30:" + zeruz_test::Quote(moved) + " >" +
                                zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    const std::string log = zeruz_test::ReadFile(out);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    const zeruz_test::Png a = zeruz_test::ReadPng(still), b = zeruz_test::ReadPng(moved);
    ASSERT_TRUE(a.read && b.read) << log;

    EXPECT_EQ(ColourBox(a, {0, 1, 1}).count, 0) << "a finger held still lays no trail";
    const Box trail = ColourBox(b, {0, 1, 1});
    ASSERT_GT(trail.count, 0) << log;
    const float end = 460.0f, half = 8.0f, first = end - 5.0f * 10.0f;
    EXPECT_NEAR(float(trail.x0), first - half, 1.5f);
    EXPECT_NEAR(float(trail.x1 + 1), end + half, 1.5f);
    EXPECT_NEAR(trail.CentreY(), 300.0f, 1.5f);
    EXPECT_NEAR(float(trail.y1 - trail.y0 + 1), 16.0f, 1.5f);
    // One unbroken bar: the pieces overlap.
    EXPECT_NEAR(float(trail.count), (end - first + 2.0f * half) * 16.0f, 60.0f);
}

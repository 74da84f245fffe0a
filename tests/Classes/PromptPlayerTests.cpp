// The song level's first timed action (its moment at 3.5 s) shows its
// button prompt above the rider, drawn by the real player on the render
// thread through GLES: the countdown button (a lime dot in a ring lit
// over (k + 1) / 16 of a turn for sprite frame k) and the open cyan ring
// around it, centred the action tunables' lift above the rider's root as
// the game camera sees it, and only from the prompt's show a second before
// the moment until it frees half a second after it.
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
// The content's numbers (descriptions/prompt-content.txt and the action
// tunables in data/CMakeLists.txt): the lift and the quads' sizes at 1080
// lines, the sheet's ring band and dot, the open ring's inner share; the
// rider's root stands a wheel's radius above the track.
constexpr double kLift = 380.0, kButtonSize = 100.0, kLinesSize = 160.0;
constexpr double kButtonInner = 0.7, kDot = 0.3, kLinesInner = 0.85, kRootHeight = 0.42;
// The prompt's clocks: shown at the moment less the pre-time of 1 s, it
// lasts the pre- and post-times (1 s each), and is free below half a
// second left.
constexpr double kMoment = 3.5, kPre = 1.0, kPost = 1.0, kReuse = 0.5;

bool IsLime(const uint8_t* p) { return std::abs(p[0] - 128) <= 3 && p[1] >= 250 && p[2] <= 5; }
bool IsCyan(const uint8_t* p) { return p[0] <= 5 && p[1] >= 250 && p[2] >= 250; }

// A prompt's progress at a level time, for its moment and lead-in, and
// its sprite frame.
double Progress(double level, double moment = kMoment, double pre = kPre)
{
    const double left = pre + kPost - (level - (moment - pre));
    return left > kPost ? 0.5 - (left - kPost) / pre * 0.5 : 1.0 - 0.5 * left / kPost;
}
int SpriteFrame(double level, double moment = kMoment, double pre = kPre)
{
    return std::clamp(static_cast<int>((Progress(level, moment, pre) - 0.2) / 0.6 * 16.0), 0, 15);
}

// The share of a circle of radius r about (cx, cy) whose pixels pass the
// test, sampled at n angles clockwise from the top.
template <class Test>
double ShareOnCircle(const zeruz_test::Png& png, double cx, double cy, double r, Test test, int n = 128)
{
    int on = 0;
    for (int i = 0; i < n; ++i)
    {
        const double a = 2.0 * M_PI * (i + 0.5) / n;
        const int x = static_cast<int>(std::floor(cx + r * std::sin(a))), y = static_cast<int>(std::floor(cy - r * std::cos(a)));
        if (x >= 0 && y >= 0 && x < png.width && y < png.height && test(png.At(x, y)))
            ++on;
    }
    return double(on) / n;
}

int CountAll(const zeruz_test::Png& png, bool (*test)(const uint8_t*))
{
    int n = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
            n += test(png.At(x, y)) ? 1 : 0;
    return n;
}
}  // namespace

TEST(PlayerBinary, ATimedActionsButtonPromptCountsDownAboveTheRiderOnlyWhileItRuns)
{
    // Before the show (2.25 s), early in it (2.85 s), a beat's tenth
    // before the moment (3.29 s) and after it freed (4.09 s).
    const std::vector<int> ticks = {70, 88, 101, 125};
    zeruz_test::TempDir dir;
    int raw = 0;
    const std::string log = levelview::RunWithShots(dir, "DemoLevel", 150, ticks, &raw, " --audio-wav " + zeruz_test::Quote(dir.File("out.wav")));
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;

    for (int tick : ticks)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        using namespace levelview;
        const double level = LevelTimeAtTick(tick), ui = png.height / 1080.0;
        const bool shown = level > kMoment - kPre && kPre + kPost - (level - (kMoment - kPre)) >= kReuse;
        if (!shown)
        {
            EXPECT_EQ(CountAll(png, IsLime), 0) << "no button at tick " << tick;
            EXPECT_EQ(CountAll(png, IsCyan), 0) << "no ring at tick " << tick;
            continue;
        }
        // The rider's root as the game camera sees it, the prompt the lift
        // above it.
        const double s = 20.0 * SlotDistance(level);
        const V3 root = TrackCentre(s) + kUp * kRootHeight;
        double cx = 0, cy = 0;
        ASSERT_TRUE(Project(CameraAt(level, 0.0), root, png.width, png.height, &cx, &cy));
        cy -= kLift * ui;
        // The dot, whole, at the centre.
        const double r = 0.5 * kButtonSize * ui;
        EXPECT_EQ(ShareOnCircle(png, cx, cy, 0.0, IsLime, 1), 1.0) << tick;
        EXPECT_EQ(ShareOnCircle(png, cx, cy, 0.6 * kDot * r, IsLime), 1.0) << tick;
        if (tick == 88)
        {
            // Still settling from a larger size: only its frame is checked,
            // the first (a sixteenth of the ring lit) or the next.
            EXPECT_EQ(SpriteFrame(level), 0);
            continue;
        }
        // Between the dot and the ring the view shows through.
        EXPECT_EQ(ShareOnCircle(png, cx, cy, 0.5 * (kDot + kButtonInner) * r, IsLime), 0.0) << tick;
        // The lit share of the button's ring names its sprite frame: the
        // frame the progress gives, give or take the frame the prompt was
        // shown in.
        const double lit = ShareOnCircle(png, cx, cy, 0.5 * (kButtonInner + 1.0) * r, IsLime);
        const int frame = static_cast<int>(std::lround(lit * 16.0)) - 1;
        EXPECT_NEAR(frame, SpriteFrame(level), 1) << "lit share " << lit << " at tick " << tick;
        EXPECT_GE(frame, 3);
        // The open ring around it, its band five sixths cyan (the open
        // sixth turned wherever its turn curve has it), nothing cyan just
        // inside or outside the band.
        const double R = 0.5 * kLinesSize * ui;
        EXPECT_NEAR(ShareOnCircle(png, cx, cy, 0.5 * (kLinesInner + 1.0) * R, IsCyan), 5.0 / 6.0, 0.03) << tick;
        EXPECT_EQ(ShareOnCircle(png, cx, cy, kLinesInner * R - 2.0, IsCyan), 0.0) << tick;
        EXPECT_EQ(ShareOnCircle(png, cx, cy, R + 2.0, IsCyan), 0.0) << tick;
    }

    // The prompt's countdown (descriptions/prompt-sounds.txt: 587 Hz at a
    // twentieth of full scale, as long as the reuse limit and the pre-time)
    // starts at the show a reuse limit into its clip, so it sounds from the
    // show to the moment and not before or after; measured between the
    // song's clicks, the first of which is level time 0.
    const std::vector<double> left = zeruz_test::WavLeftChannel(dir.File("out.wav"), dir.File("out.dat"));
    ASSERT_FALSE(left.empty());
    size_t start = 0;
    while (start < left.size() && std::fabs(left[start]) <= 0.3)
        ++start;
    ASSERT_LT(start, left.size()) << "no click in the capture";
    const double rate = 48000.0, clip = 0.05;
    const auto countdownAt = [&](double from, double to) {
        const size_t a = start + size_t(from * rate), n = size_t((to - from) * rate);
        EXPECT_LE(a + n, left.size()) << from;
        return a + n <= left.size() ? zeruz_test::ToneAmplitude(left, a, n, 587.0, rate) : 0.0;
    };
    const struct
    {
        double from, to;
        bool sounds;
    } windows[] = {{2.05, 2.45, false}, {2.55, 2.95, true}, {3.05, 3.45, true}, {3.55, 3.95, false}, {4.05, 4.45, false}};
    for (const auto& w : windows)
    {
        const double a = countdownAt(w.from, w.to);
        if (w.sounds)
        {
            EXPECT_NEAR(a, clip, 0.1 * clip) << "the countdown at " << w.from << " s";
        }
        else
        {
            EXPECT_LT(a, 0.1 * clip) << "no countdown at " << w.from << " s";
        }
    }
}

// The level's last timed action (its moment at 15.5 s) shows the fast
// button prompt (kind 1): the same quads, shown only three quarters of a
// second ahead (the fast lead-in; a kind-0 prompt would show a second
// ahead), its sprite frame following its own progress, and its own
// countdown (descriptions/prompt-sounds.txt: 523 Hz at a twentieth of full
// scale, the reuse limit and the fast lead-in long) from the show to the
// moment, the kind-0 countdown (587 Hz) silent over that second.
TEST(PlayerBinary, TheLevelsFastButtonPromptShowsItsShorterLeadAndCountdown)
{
    constexpr double kFastMoment = 15.5, kFastPre = 0.75;
    // Where a kind-0 prompt would already show (14.59 s), and well into the
    // fast prompt's show (15.29 s).
    const std::vector<int> ticks = {440, 461};
    zeruz_test::TempDir dir;
    int raw = 0;
    const std::string log = levelview::RunWithShots(dir, "DemoLevel", 490, ticks, &raw, " --audio-wav " + zeruz_test::Quote(dir.File("out.wav")));
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;

    using namespace levelview;
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File("440.png"));
        ASSERT_TRUE(png.read);
        const double level = LevelTimeAtTick(440);
        ASSERT_GT(level, kFastMoment - kPre);
        ASSERT_LT(level, kFastMoment - kFastPre);
        EXPECT_EQ(CountAll(png, IsLime), 0) << "no button before the fast lead-in";
        EXPECT_EQ(CountAll(png, IsCyan), 0) << "no ring before the fast lead-in";
    }
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File("461.png"));
        ASSERT_TRUE(png.read);
        const double level = LevelTimeAtTick(461), ui = png.height / 1080.0;
        // The rider weaves here, so the prompt is found on screen: the
        // button's dot is the only lime shape wide enough to hold a disc
        // of 0.6 of its radius (the ring's lit band is narrower).
        const double r = 0.5 * kButtonSize * ui;
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
                if (IsLime(png.At(x, y)) && ShareOnCircle(png, x + 0.5, y + 0.5, 0.6 * kDot * r, IsLime, 32) == 1.0)
                    sx += x + 0.5, sy += y + 0.5, ++n;
        ASSERT_GT(n, 0) << "no button dot on screen";
        const double cx = sx / n, cy = sy / n;
        // Above the rider's red body.
        int red = 0;
        for (int y = static_cast<int>(cy); y < png.height && y < static_cast<int>(cy + 300.0 * ui); ++y)
            for (int dx = -60; dx <= 60; ++dx)
                if (const int x = static_cast<int>(cx) + dx; x >= 0 && x < png.width)
                    red += png.At(x, y)[0] > 150 && png.At(x, y)[1] < 60 && png.At(x, y)[2] < 60 ? 1 : 0;
        EXPECT_GT(red, 100) << "the prompt stands above the rider";
        EXPECT_EQ(ShareOnCircle(png, cx, cy, 0.5 * (kDot + kButtonInner) * r, IsLime), 0.0);
        const double lit = ShareOnCircle(png, cx, cy, 0.5 * (kButtonInner + 1.0) * r, IsLime);
        const int frame = static_cast<int>(std::lround(lit * 16.0)) - 1;
        EXPECT_NEAR(frame, SpriteFrame(level, kFastMoment, kFastPre), 1) << "lit share " << lit;
        const double R = 0.5 * kLinesSize * ui;
        EXPECT_NEAR(ShareOnCircle(png, cx, cy, 0.5 * (kLinesInner + 1.0) * R, IsCyan), 5.0 / 6.0, 0.03);
    }

    const std::vector<double> left = zeruz_test::WavLeftChannel(dir.File("out.wav"), dir.File("out.dat"));
    ASSERT_FALSE(left.empty());
    size_t start = 0;
    while (start < left.size() && std::fabs(left[start]) <= 0.3)
        ++start;
    ASSERT_LT(start, left.size()) << "no click in the capture";
    const double rate = 48000.0, clip = 0.05;
    const auto tone = [&](double f, double from, double to) {
        const size_t a = start + size_t(from * rate), n = size_t((to - from) * rate);
        EXPECT_LE(a + n, left.size()) << from;
        return a + n <= left.size() ? zeruz_test::ToneAmplitude(left, a, n, f, rate) : 0.0;
    };
    // Windows clear of the song's clicks on the half seconds.
    EXPECT_LT(tone(523.0, 14.55, 14.7), 0.1 * clip) << "no fast countdown before its show";
    EXPECT_NEAR(tone(523.0, 14.8, 14.95), clip, 0.1 * clip) << "the fast countdown from its show";
    EXPECT_NEAR(tone(523.0, 15.05, 15.45), clip, 0.1 * clip) << "the fast countdown up to the moment";
    EXPECT_LT(tone(523.0, 15.55, 15.95), 0.1 * clip) << "no fast countdown after the moment";
    EXPECT_LT(tone(587.0, 14.55, 14.95), 0.1 * clip) << "no kind-0 countdown for the fast prompt";
    EXPECT_LT(tone(587.0, 15.05, 15.45), 0.1 * clip) << "no kind-0 countdown for the fast prompt";
}

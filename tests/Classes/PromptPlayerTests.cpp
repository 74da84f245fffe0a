// The song level's first timed action (its moment at 3.5 s) shows its
// button prompt above the rider, drawn by the real player on the render
// thread through GLES: the countdown button (a lime dot in a ring lit
// over (k + 1) / 16 of a turn for sprite frame k) and the open cyan ring
// around it, centred the action tunables' lift above the rider's root as
// the game camera sees it, and only from the prompt's show a second before
// the moment until it frees half a second after it.
#include "game/demo/DemoScreenPrompt.h"
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongLevelRoadDefaultScreenRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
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
    // The level played from the road's title through the flow: before the
    // show (2.25 s), early in it (2.85 s), a beat's tenth before the
    // moment (3.28 s) and after it freed (4.10 s).
    const std::vector<int> ticks(std::begin(zeruz_test::kSongRoadPromptShots), std::end(zeruz_test::kSongRoadPromptShots));
    zeruz_test::TempDir dir;
    const zeruz_test::SharedRun song = zeruz_test::SongLevelRoadDefaultScreenRun();
    ASSERT_TRUE(song.Succeeded()) << song.log;
    const std::string log = zeruz_test::LogUpToTick(song.log, ticks.back() + 30);
    ASSERT_FALSE(log.empty()) << song.log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;

    for (int tick : ticks)
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(song.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        using namespace levelview;
        const double level = zeruz_test::RoadLevelAtTick(song.log, tick), ui = png.height / 1080.0;
        ASSERT_GT(level, 0.0) << song.log;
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
        if (tick == ticks[1])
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
    const std::vector<double> left = zeruz_test::WavLeftChannel(song.File("out.wav"), dir.File("out.dat"));
    ASSERT_FALSE(left.empty());
    // The title's own clicks come before the level: the song's first is
    // the first after the level's start in the capture.
    const double dsp = zeruz_test::LevelStartDsp(song.log);
    ASSERT_GT(dsp, 0.0) << song.log;
    size_t start = static_cast<size_t>(dsp * 48000.0);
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
    // fast prompt's show (15.28 s), in the level played through the flow.
    zeruz_test::TempDir dir;
    const zeruz_test::SharedRun song = zeruz_test::SongLevelRoadDefaultScreenRun();
    ASSERT_TRUE(song.Succeeded()) << song.log;
    const std::string& log = song.log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;

    using namespace levelview;
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(song.File(std::to_string(zeruz_test::kSongRoadFastPromptShots[0]) + ".png"));
        ASSERT_TRUE(png.read);
        const double level = zeruz_test::RoadLevelAtTick(song.log, zeruz_test::kSongRoadFastPromptShots[0]);
        ASSERT_GT(level, kFastMoment - kPre);
        ASSERT_LT(level, kFastMoment - kFastPre);
        EXPECT_EQ(CountAll(png, IsLime), 0) << "no button before the fast lead-in";
        EXPECT_EQ(CountAll(png, IsCyan), 0) << "no ring before the fast lead-in";
    }
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(song.File(std::to_string(zeruz_test::kSongRoadFastPromptShots[1]) + ".png"));
        ASSERT_TRUE(png.read);
        const double level = zeruz_test::RoadLevelAtTick(song.log, zeruz_test::kSongRoadFastPromptShots[1]), ui = png.height / 1080.0;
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

    const std::vector<double> left = zeruz_test::WavLeftChannel(song.File("out.wav"), dir.File("out.dat"));
    ASSERT_FALSE(left.empty());
    // The title's own clicks come before the level: the song's first is
    // the first after the level's start in the capture.
    const double dsp = zeruz_test::LevelStartDsp(song.log);
    ASSERT_GT(dsp, 0.0) << song.log;
    size_t start = static_cast<size_t>(dsp * 48000.0);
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

namespace
{
// The prompt press bundle's screen prompt, one frame of its log: the
// presses the flow counted, its commit and the score system's score, and
// whether the input service reads the action as held through the session
// (-1 when the log has no such field).
struct PressFrame
{
    int frame = 0, presses = 0, committed = 0, score = 0, held = -1;
    double level = 0, left = 0;
};
struct PressRun
{
    std::string log;
    std::vector<PressFrame> frames;
    int endedFrame = -1, endedScore = -1;
    std::vector<double> left;  // the capture's left channel
    size_t start = 0;          // its sample of the level's first frame
    double started = -1.0;     // the game time the level started at
};

// The road's level starts 0.8 s into the run (the title tapped at 0.5 s);
// a press's game time is its host time and 0.02 s.
constexpr double kPressLevelStart = 0.8, kPressGameLead = 0.02;

// The bundle played headless on the smallest screen (320 x 180) from the
// road's title (tapped at 0.5 s at its centre) for 530 ticks at 60 frames
// a second with a pad whose X button is the play
// action, pressed for 0.05 s at each of PRESSES (level seconds, given to
// the host kPressLevelStart later), shots at TICKS.
PressRun RunPromptPress(const zeruz_test::TempDir& dir, const std::string& name, const std::vector<double>& presses, const std::vector<int>& ticks)
{
    const std::string events = dir.File(name + ".events");
    if (FILE* f = std::fopen(events.c_str(), "w"))
    {
        std::fputs("0.2 controller-connect 0 extended wired no-motion Press Pad\n", f);
        std::fputs("0.5 touch-began 1 160 90\n0.55 touch-ended 1 160 90\n", f);
        for (double t : presses)
            std::fprintf(f, "%.3f controller-button 0 x 1\n%.3f controller-button 0 x 0\n", t + kPressLevelStart, t + kPressLevelStart + 0.05);
        std::fclose(f);
    }
    PressRun run;
    int raw = 0;
    const std::string wav = dir.File(name + ".wav");
    // Each run's shots are named after it.
    run.log = levelview::RunWithShots(dir, "DemoPromptPress", 530, {}, &raw,
                                      zeruz_test::SmallDeviceOption(dir) + " --trace-time --events " + zeruz_test::Quote(events) + " --audio-wav " + zeruz_test::Quote(wav) + [&] {
                                          std::string extra;
                                          for (int tick : ticks)
                                              extra += " --screenshot-at " + std::to_string(tick) + ":" + zeruz_test::Quote(dir.File(name + "-" + std::to_string(tick) + ".png"));
                                          return extra;
                                      }());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << run.log;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, Game::kScreenPromptLogPrefix))
    {
        PressFrame f;
        int kind = 0;
        double x = 0, y = 0;
        if (std::sscanf(line.c_str(), "shown frame=%d level=%lf kind=%d point=%lf,%lf left=%lf presses=%d committed=%d score=%d", &f.frame, &f.level, &kind, &x, &y,
                        &f.left, &f.presses, &f.committed, &f.score) == 9)
        {
            if (const size_t at = line.find(" held="); at != std::string::npos)
                f.held = std::atoi(line.c_str() + at + 6);
            run.frames.push_back(f);
        }
        else
            std::sscanf(line.c_str(), "ended frame=%d level=%*f score=%d", &run.endedFrame, &run.endedScore);
    }
    run.left = zeruz_test::WavLeftChannel(wav, dir.File(name + ".dat"));
    run.started = zeruz_test::LevelStartedAt(run.log);
    const double dsp = zeruz_test::LevelStartDsp(run.log);
    EXPECT_GT(dsp, 0.0) << run.log;
    run.start = size_t(std::lround(std::max(0.0, dsp) * 48000.0));
    return run;
}

// A tone's amplitude in the capture between two level times.
double PressToneAt(const PressRun& run, double f, double from, double to)
{
    const size_t a = run.start + size_t(from * 48000.0), n = size_t((to - from) * 48000.0);
    return a + n <= run.left.size() ? zeruz_test::ToneAmplitude(run.left, a, n, f, 48000.0) : -1.0;
}

// White (the score popups' digits) within a box about a picture point.
int WhiteNear(const zeruz_test::Png& png, double cx, double cy, int half)
{
    int n = 0;
    for (int y = std::max(0, int(cy) - half); y < std::min(png.height, int(cy) + half); ++y)
        for (int x = std::max(0, int(cx) - half); x < std::min(png.width, int(cx) + half); ++x)
            if (const uint8_t* p = png.At(x, y); p[0] >= 235 && p[1] >= 235 && p[2] >= 235)
                ++n;
    return n;
}
}  // namespace

// The flow's button prompt in a level played from the road's title
// (descriptions/prompt-cue-fixture.txt, bin/DemoPromptPress): raised at
// level frame 300 with its window to frame 390, it stands 2 s (the 1.5 s
// window after the 0.5 s lead).  Presses during the lead count nothing;
// each later press counts, pays the press count (1 + 2 + ... + 5 = 15) in
// a popup at the prompt's point and sounds the press tone (880 Hz); with
// less than 0.25 s left and the last press under 0.5 s back it commits
// (the commit tone, 1320 Hz) and the prompt fades out; once closed, its
// marker pays the presses' mash level (5 presses: 10 popups of 10) at the
// committed point.  While it stands unfaded the session answers the input
// service that the action is held (the judge's hold state of its screen
// prompt).  An unpressed run of the same level is the peer: the
// same score but for the prompt's, no tone, no popup at the point.
TEST(PlayerBinary, TheFlowsButtonPromptCountsPressesCommitsAndPaysItsMarkerInAPlayedLevel)
{
    zeruz_test::TempDir dir;
    // Shots a few frames after the first counted press (5.75 s), and after
    // the marker paid (7.25 s).
    const int afterFirst = 392, afterMarker = 482;
    const std::vector<double> presses = {5.2, 5.6, 5.8, 6.0, 6.2, 6.4};
    const PressRun pressed = RunPromptPress(dir, "pressed", presses, {afterFirst, afterMarker});
    const PressRun idle = RunPromptPress(dir, "idle", {}, {afterFirst, afterMarker});
    ASSERT_GT(pressed.frames.size(), 40u) << pressed.log;
    ASSERT_EQ(pressed.frames.size(), idle.frames.size()) << idle.log;
    ASSERT_NE(pressed.endedFrame, -1) << pressed.log;
    ASSERT_EQ(pressed.endedFrame, idle.endedFrame);

    const double end = pressed.frames.front().level + pressed.frames.front().left, lead = 0.5;
    std::vector<double> counted;  // the level times presses were counted at
    int committedAt = -1;
    for (size_t i = 0; i < pressed.frames.size(); ++i)
    {
        const PressFrame &f = pressed.frames[i], &peer = idle.frames[i];
        SCOPED_TRACE(testing::Message() << "frame " << f.frame << " level " << f.level);
        ASSERT_EQ(f.frame, peer.frame);
        EXPECT_EQ(peer.presses, 0);
        EXPECT_EQ(peer.committed, 0);
        const int before = i > 0 ? pressed.frames[i - 1].presses : 0;
        if (f.presses != before)
        {
            EXPECT_EQ(f.presses, before + 1);
            counted.push_back(f.level);
        }
        // The score of the peer plus the presses' pay.
        EXPECT_EQ(f.score - peer.score, f.presses * (f.presses + 1) / 2);
        if (f.committed == 1 && committedAt == -1)
        {
            committedAt = int(i);
            // The first frame that sees less than 0.25 s left.
            ASSERT_GT(i, 0u);
            EXPECT_LT(pressed.frames[i - 1].left, 0.25);
            EXPECT_GE(pressed.frames[i - 2].left, 0.25);
        }
        if (committedAt != -1)
        {
            EXPECT_EQ(f.committed, 1) << "committed to its end";
        }
        // The session answers the action held while the prompt stands
        // unfaded: in both runs until a commit starts its fade.
        EXPECT_EQ(f.held, f.committed != 0 ? 0 : 1);
        EXPECT_EQ(peer.held, 1);
    }
    ASSERT_EQ(counted.size(), presses.size() - 1) << "the press in the lead counts nothing";
    for (size_t k = 0; k < counted.size(); ++k)
    {
        // Counted in the frame the press lands in, past the lead.
        EXPECT_GT(counted[k], end - 2.0 + lead);
        EXPECT_NEAR(counted[k], presses[k + 1] + kPressLevelStart + kPressGameLead - pressed.started, 1.0 / 60.0 + 1e-3);
    }
    ASSERT_NE(committedAt, -1) << "the last press was under 0.5 s back";
    EXPECT_EQ(pressed.frames.back().presses, 5);
    // The marker: five presses reach the lowest mash level (5), worth ten
    // popups of 10 (mash low 10) paid as 100 points.
    EXPECT_EQ(pressed.endedScore - idle.endedScore, 15 + 100);

    // Sound: the press tone after each counted press, none in the lead
    // (about the uncounted press) nor in the peer; the commit tone after
    // the commit, not before.
    ASSERT_FALSE(pressed.left.empty());
    ASSERT_FALSE(idle.left.empty());
    const double clip = 0.05;
    for (double t : counted)
    {
        const double a = PressToneAt(pressed, 880.0, t, t + 0.06), b = PressToneAt(idle, 880.0, t, t + 0.06);
        EXPECT_GT(a, 0.5 * clip) << "the press tone at " << t;
        EXPECT_LT(b, 0.1 * clip) << "no press tone unpressed at " << t;
    }
    EXPECT_LT(PressToneAt(pressed, 880.0, 5.1, 5.5), 0.1 * clip) << "no press tone in the lead";
    const double commit = pressed.frames[committedAt].level;
    EXPECT_GT(PressToneAt(pressed, 1320.0, commit, commit + 0.1), 0.5 * clip) << "the commit tone";
    EXPECT_LT(PressToneAt(pressed, 1320.0, 5.0, commit - 0.1), 0.1 * clip) << "no commit tone before";
    EXPECT_LT(PressToneAt(idle, 1320.0, 5.0, 7.5), 0.1 * clip) << "no commit unpressed";
    // The level's first timed action (its moment at 3.5 s) counts down
    // through the judge's loop channel (587 Hz, descriptions/
    // prompt-sounds.txt) over the second before its moment, in both runs.
    EXPECT_GT(PressToneAt(pressed, 587.0, 2.6, 3.4), 0.5 * clip) << "the first action's countdown";
    EXPECT_GT(PressToneAt(idle, 587.0, 2.6, 3.4), 0.5 * clip) << "the first action's countdown";

    // Picture: the first press's popup over the prompt's point (half the
    // half width right of the centre, lifted 0.7037 of the half height:
    // (1000.5, 111.1) of the default 1334 x 750 screen, (240, 26.7) of this
    // one), the marker's popups there once it has paid; nothing white there
    // in the peer.  The box and the count are the default screen's (60 px
    // about the point, over 200 white) scaled by 180 / 750 (area 0.0576).
    const double scale = 180.0 / 750.0;
    const double px = 320 / 2.0 + 0.25 * 320, py = 180 / 2.0 - 263.888885 * scale;
    const int half = int(std::lround(60 * scale));
    for (int tick : {afterFirst, afterMarker})
    {
        SCOPED_TRACE(testing::Message() << "tick " << tick);
        const zeruz_test::Png a = zeruz_test::ReadPng(dir.File("pressed-" + std::to_string(tick) + ".png"));
        const zeruz_test::Png b = zeruz_test::ReadPng(dir.File("idle-" + std::to_string(tick) + ".png"));
        ASSERT_TRUE(a.read && b.read);
        ASSERT_EQ(a.width, 320);
        EXPECT_GT(WhiteNear(a, px, py, half), 200 * scale * scale);
        EXPECT_EQ(WhiteNear(b, px, py, half), 0);
    }
}

// The prompt tilt bundle (bin/DemoPromptTilt, the song level played through
// the flow from the road's title, tapped at 0.5 s): its camera is rolled 20
// degrees about its forward axis by its settings' angle offset, so the
// rider's up stands 20 degrees against the camera's (its probe logs -20)
// and the tilting prompt of the first timed action turns its lift by that
// roll: its button's dot stands the lift from the rider's root along the
// rider's up as the rolled camera shows it, (sin 20, cos 20) of it right
// and up, not straight above.
TEST(PlayerBinary, ATiltingPromptTurnsItsLiftWithTheRidersRollAgainstTheCamera)
{
    // 3.38 s into the level, inside the first action's lead.
    const int tick = 250;
    zeruz_test::TempDir dir;
    const std::string tap = dir.Write("tap.events", "0.5 touch-began 1 667 375\n0.55 touch-ended 1 667 375\n");
    int raw = 0;
    const std::string log = levelview::RunWithShots(dir, "DemoPromptTilt", tick + 10, {tick}, &raw, " --trace-time --events " + zeruz_test::Quote(tap));
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const double roll = 20.0 * M_PI / 180.0;
    int rolls = 0;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kScreenPromptLogPrefix))
    {
        int frame = 0;
        double level = 0, logged = 0;
        if (std::sscanf(line.c_str(), "roll frame=%d level=%lf roll=%lf", &frame, &level, &logged) == 3 && level > 1.0 && level < 4.0)
        {
            ++rolls;
            EXPECT_NEAR(logged, -20.0, 1e-3) << "frame " << frame;
        }
    }
    EXPECT_GT(rolls, 50) << log;

    const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(tick) + ".png"));
    ASSERT_TRUE(png.read);
    using namespace levelview;
    const double level = zeruz_test::RoadLevelAtTick(log, tick), ui = png.height / 1080.0;
    ASSERT_GT(level, 3.3) << log;
    ASSERT_LT(level, 3.45) << log;
    // The game camera there, rolled: its right and up turned about its
    // forward axis by the offset.
    Camera c = CameraAt(level, 0.0);
    const V3 right = c.right, up = c.up;
    c.right = right * std::cos(roll) + up * std::sin(roll);
    c.up = right * (-std::sin(roll)) + up * std::cos(roll);
    const double s = 20.0 * SlotDistance(level);
    double ax = 0, ay = 0;
    ASSERT_TRUE(Project(c, TrackCentre(s) + kUp * kRootHeight, png.width, png.height, &ax, &ay));
    const double L = kLift * ui, ex = ax + std::sin(roll) * L, ey = ay - std::cos(roll) * L;
    // The button's dot: the only lime shape wide enough for a disc of 0.6
    // of its radius.
    const double r = 0.5 * kButtonSize * ui;
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
            if (IsLime(png.At(x, y)) && ShareOnCircle(png, x + 0.5, y + 0.5, 0.6 * kDot * r, IsLime, 32) == 1.0)
                sx += x + 0.5, sy += y + 0.5, ++n;
    ASSERT_GT(n, 0) << "no button dot on screen";
    EXPECT_NEAR(sx / n, ex, 3.0);
    EXPECT_NEAR(sy / n, ey, 3.0);
    // Straight above the root it would stand 2 L sin 10 (about 90 px) away.
    EXPECT_GT(std::hypot(sx / n - ax, sy / n - (ay - L)), 60.0);
    // The open ring about it, as untilted.
    const double R = 0.5 * kLinesSize * ui;
    EXPECT_NEAR(ShareOnCircle(png, ex, ey, 0.5 * (kLinesInner + 1.0) * R, IsCyan), 5.0 / 6.0, 0.03);
}

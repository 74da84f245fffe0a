// The guns, their empty click, their hits and the pose heard through the
// game flow, and a judged timed action's 2D effect seen: the road's title
// tapped into the shot encounter level (bin/DemoGunsRoad) or the song level
// with a target across the track (bin/DemoGuns), which the flow enters,
// whose rider it makes, places and steps, and whose input update and pose
// start it runs each frame (no level script stands in for any of them).
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/ScreenWaveCheck.h"
#include "tests/Classes/SharedPlayerRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double kRate = 48000.0, kFrame = 1.0 / 60.0;

// The loudest tone from `low` to `high` (25 Hz apart) in the 10 ms from t.
double BandLevel(const std::vector<double>& left, double t, double low, double high)
{
    const size_t first = static_cast<size_t>(t * kRate), n = 480;
    if (first + n > left.size())
        return 0.0;
    double best = 0.0;
    for (double f = low; f <= high + 1e-9; f += 25.0)
        best = std::max(best, zeruz_test::ToneAmplitude(left, first, n, f, kRate));
    return best;
}

// The 10 ms windows (their starts) from `from` to `to` whose band level
// passes `above`.
std::vector<double> LoudWindows(const std::vector<double>& left, double from, double to, double low, double high, double above)
{
    std::vector<double> out;
    for (double t = from; t + 0.01 <= to; t += 0.01)
        if (BandLevel(left, t, low, high) > above)
            out.push_back(t);
    return out;
}

// The song's clicks, every half second: 10 ms each of a square wave that
// starts at full strength and decays, heard in every band.  Their phase is
// the first sample of a click, found before the guns' window opens: the
// sample whose level summed over three beats from 1 s of the run is
// highest, walked back while the sum stays above half that (the sounds
// under the clicks are far quieter).
double ClickPhase(const std::vector<double>& left)
{
    const size_t beat = static_cast<size_t>(0.5 * kRate), from = 2 * beat;
    if (left.size() < from + 3 * beat)
        return 0.0;
    const auto sum = [&](size_t q) { return std::fabs(left[q]) + std::fabs(left[q + beat]) + std::fabs(left[q + 2 * beat]); };
    size_t first = from;
    double loudest = -1.0;
    for (size_t q = from; q < from + beat; ++q)
        if (sum(q) > loudest)
            loudest = sum(q), first = q;
    while (first > 0 && sum(first - 1) > 0.5 * loudest)
        --first;
    return std::fmod(static_cast<double>(first) / kRate, 0.5);
}

// The 10 ms windows that hold a click's samples are left out.
struct ClickFilter
{
    double phase;
    bool Near(double t) const
    {
        const double c = phase + 0.5 * std::round((t - phase) / 0.5);
        return t + 0.01 > c && t < c + 0.01;
    }
    std::vector<double> Away(std::vector<double> windows) const
    {
        windows.erase(std::remove_if(windows.begin(), windows.end(), [this](double t) { return Near(t); }), windows.end());
        return windows;
    }
};

// Each shot plays the shot sound (1800 Hz, 0.08 s, pitch 0.95 to 1.05).
// After the first shot the guns fire each time the shot timer passes the
// interval for the charge c left, Lerp(0.3, 0.1, c / 16): n frames of
// 1/60 s, n the fewest with n / 60 above the interval (or one fewer, where
// the frames' sum rounds past it); the 32nd shot empties the charge and
// plays the empty sound (600 Hz, 0.06 s) with it; the refill takes past
// the window, so no shot follows.  The first shot comes within 0.2 s of
// the window's opening at `open` (the run's clock); the shot band is read
// up to `until`.  Gives the shot windows and the empty ones.
std::pair<std::vector<double>, std::vector<double>> CheckShotsAndEmpty(const std::vector<double>& left, const ClickFilter& clicks, double open,
                                                                       double until)
{
    // The empty tone: once, for its 0.06 s, where the 32nd shot falls.
    const std::vector<double> empty = clicks.Away(LoudWindows(left, open - 0.5, until + 1.0, 590.0, 610.0, 0.15));
    double fewest = 0.0, most = 0.0;
    for (int c = 31; c >= 1; --c)
    {
        const double interval = 0.3 + (0.1 - 0.3) * std::min(1.0, c / 16.0);
        int n = 1;
        while (n * kFrame <= interval)
            ++n;
        fewest += (n - 1) * kFrame, most += n * kFrame;
    }
    if (empty.size() >= 3)
    {
        EXPECT_LE(empty.size(), 7u);
        EXPECT_LE(empty.back() - empty.front(), 0.06 + 0.02);
        EXPECT_GE(empty.front(), open + fewest - 2.0 * kFrame) << "the 32nd shot";
        EXPECT_LE(empty.front(), open + 0.2 + most + 2.0 * kFrame) << "the 32nd shot";
        EXPECT_LT(empty.front(), until);
    }
    else
        ADD_FAILURE() << "no empty tone";
    // The shot tone: from the window's opening to the empty one, never a
    // gap longer than the slowest interval (0.3 s) and a frame, and not
    // after the empty one while the window stays open.  Above the prompt's
    // own quieter tone in the band (0.1) as the window opens.
    const std::vector<double> shots = clicks.Away(LoudWindows(left, open - 0.1, until, 1700.0, 1900.0, 0.12));
    if (shots.empty() || empty.empty())
    {
        ADD_FAILURE() << "no shot tone";
        return {shots, empty};
    }
    EXPECT_GE(shots.front(), open - 2.0 * kFrame);
    EXPECT_LE(shots.front(), open + 0.2 + 2.0 * kFrame);
    double widest = 0.0;
    for (size_t k = 1; k < shots.size() && shots[k] < empty.front(); ++k)
        // Not where a click's windows, left out, lengthen the gap.
        if (!clicks.Near(shots[k] - 0.01))
            widest = std::max(widest, shots[k] - shots[k - 1]);
    EXPECT_LE(widest, 0.3 + kFrame + 0.06) << "a pause in the shots";
    for (double t : shots)
        EXPECT_LE(t, empty.back() + 0.1) << "a shot tone after the charge ran out";
    return {shots, empty};
}

// The pose: held past the pose settings' enter time (0.3 s) the gesture
// starts the 0.3 s enter phase, after which the flow's pose start settles
// the pose and plays its sound (900 Hz, 0.3 s) once; the short hold that
// follows before `until` starts nothing.  `held` is the run's clock.
void CheckPoseToneOnce(const std::vector<double>& left, const ClickFilter& clicks, double held, double until)
{
    const std::vector<double> pose = clicks.Away(LoudWindows(left, held - 0.5, until, 890.0, 910.0, 0.2));
    ASSERT_GE(pose.size(), 10u) << "no pose tone";
    EXPECT_GE(pose.front(), held + 0.6 - 2.0 * kFrame - 0.01);
    EXPECT_LE(pose.front(), held + 0.6 + 2.0 * kFrame);
    EXPECT_LE(pose.back(), pose.front() + 0.3 + 0.01) << "a second pose tone";
}

// The pad's X also presses at 16.25 s, on the fourth timed action's moment
// (15.5 s of the level, which starts a little after 0.8 s), after the
// shoot window and before the pose.  Screenshots at ticks 970, 980, 995 and
// 1020 (tick k shows frame k + 2).
constexpr int kPressFrame = 975 + 2;
const int kEffectTicks[] = {970, 980, 995, 1020};

zeruz_test::SharedRun GunsRoadRun()
{
    const std::string events =
        "0.2 controller-connect 0 extended wired no-motion Demo Pad\n0.5 touch-began 1 160 90\n0.55 touch-ended 1 160 90\n"
        "9.0 controller-button 0 x 1\n15.1 controller-button 0 x 0\n16.25 controller-button 0 x 1\n16.35 controller-button 0 x 0\n"
        "17.8 controller-button 0 y 1\n18.8 controller-button 0 y 0\n19.5 controller-button 0 y 1\n19.7 controller-button 0 y 0\n";
    std::string shots;
    for (int tick : kEffectTicks)
        shots += " --screenshot-at " + std::to_string(tick) + ":{run}/" + std::to_string(tick) + ".png";
    return zeruz_test::RunSharedPlayer(
        "DemoGunsRoad", std::string("--frames 1230 --events {run}/guns.events --audio-wav {run}/out.wav") + shots + zeruz_test::kSharedSmallDeviceOption,
        {{"guns.events", events}, zeruz_test::SharedSmallDeviceInput()});
}

// The share of a box's pixels in the 2D effect's cyan (0, 1, 1), corner-based.
// With `lit`, any shade of it the scene's light gives a lit shot: green
// and blue alike and well above red.
double CyanShare(const zeruz_test::Png& png, int x0, int y0, int x1, int y1, bool lit = false)
{
    int cyan = 0, all = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, png.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, png.width); ++x)
        {
            const uint8_t* p = png.At(x, y);
            const bool shade = p[0] < 60 && p[1] > 120 && p[2] > 120 && std::abs(p[1] - p[2]) < 30;
            cyan += lit ? (shade ? 1 : 0) : (p[0] < 60 && p[1] > 200 && p[2] > 200 ? 1 : 0);
            ++all;
        }
    return all > 0 ? double(cyan) / all : 0.0;
}
// The song level's guns heard (bin/DemoGuns and bin/DemoSongGuns): the
// ring prompt of its timeline (frame 270, 4.5 s, shown the runner's first
// entry value of 0.5 s ahead, for 300 frames) opens the guns' shoot window
// from 4 s to 9.5 s of level time, and the target lies across the track.
// A pad's X (the play action) is held from 3.9 s to 9.5 s of the level,
// its Y (the pose gesture) from 10 to 11 s and from 12 to 12.2 s
// (SongGunsPresses); the level starts at S, so the run's times are S on.
// The shots and the pose as CheckShotsAndEmpty and CheckPoseToneOnce say;
// nothing pays the level's beat cues, so no score tone sounds, and the
// shot band is read half a second past the window's close (the pose's
// tone lies below the band).  The target's box stops the shots that reach
// it while the ring runs, each stop playing the hit sound (2400 Hz, 0.1 s):
// none before the first shot, none later than a tone's length after the
// window closes.  And each sound starts on its frame, as
// CheckSoundsStartOnTheirFrames says.
constexpr double kSongGunsStart = 0.8033;

std::string SongGunsPress(double level, const char* button, int down)
{
    return std::to_string(kSongGunsStart + level) + " controller-button 0 " + button + " " + std::to_string(down) + "\n";
}

std::string SongGunsPresses()
{
    return std::string("0.2 controller-connect 0 extended wired no-motion Demo Pad\n0.5 touch-began 1 160 90\n0.55 touch-ended 1 160 90\n") +
           SongGunsPress(3.9, "x", 1) + SongGunsPress(9.5, "x", 0) + SongGunsPress(10.0, "y", 1) + SongGunsPress(11.0, "y", 0) +
           SongGunsPress(12.0, "y", 1) + SongGunsPress(12.2, "y", 0);
}

void CheckSoundsStartOnTheirFrames(const zeruz_test::SharedRun& run, const std::vector<double>& left, const ClickFilter& clicks, int open, int press);

void CheckSongGunsSounds(const zeruz_test::SharedRun& run)
{
    const std::string& log = run.log;
    ASSERT_TRUE(run.Succeeded()) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const double started = zeruz_test::LevelStartedAt(log);
    ASSERT_NEAR(started, kSongGunsStart, kFrame) << log;
    const auto at = [&](double level) { return started + level; };

    const std::vector<double> left = zeruz_test::WavLeftChannel(run.File("out.wav"), run.File("out.dat"));
    ASSERT_GT(left.size(), static_cast<size_t>(kRate * at(13.0))) << log;
    const ClickFilter clicks{ClickPhase(left)};
    const std::vector<double> shots = CheckShotsAndEmpty(left, clicks, at(4.0), at(10.0)).first;
    ASSERT_FALSE(shots.empty());

    const std::vector<double> hits = clicks.Away(LoudWindows(left, at(2.5), at(13.0), 2350.0, 2450.0, 0.06));
    ASSERT_GE(hits.size(), 5u) << "no hit tone";
    EXPECT_GE(hits.front(), shots.front() - 0.02) << "a hit tone before the first shot";
    for (double t : hits)
        EXPECT_LE(t, at(9.5) + 2.0 * kFrame + 0.1 + 0.01) << "a hit tone after the window closed";

    CheckPoseToneOnce(left, clicks, at(10.0), at(12.9));
    // The window opens on level frame 240, the ring's 270 less the runner's
    // 30; the pose is pressed on the level's 10 s.
    CheckSoundsStartOnTheirFrames(run, left, clicks, 270 - 30, static_cast<int>(std::lround((kSongGunsStart + 10.0 - started) / kFrame)));
}

// Where in the capture each sound starts.  The mix runs in whole blocks of
// 1024 samples on the frames' clock, so a sound a frame starts is heard
// from the first block boundary at or after that frame's time on the
// capture's clock: the level's first frame is at the capture's time D the
// driver logs ("dsp="), level frame k at D + k / 60.
constexpr double kBlock = 1024.0 / kRate;

double HeardFrom(double dsp, int levelFrame)
{
    return std::ceil((dsp + levelFrame * kFrame) / kBlock - 1e-9) * kBlock;
}

// The loudest tone from `low` to `high` (25 Hz apart) in the 5 ms from t,
// through a Hann window: a tone 500 Hz off the band (the hit's beside the
// shot's) stays out of it.
double HannBandLevel(const std::vector<double>& left, double t, double low, double high)
{
    constexpr size_t n = 240;
    const long first = std::lround(t * kRate);
    if (first < 0 || static_cast<size_t>(first) + n > left.size())
        return 0.0;
    std::vector<double> windowed(n);
    for (size_t i = 0; i < n; ++i)
        windowed[i] = left[static_cast<size_t>(first) + i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n - 1)));
    double best = 0.0;
    for (double f = low; f <= high + 1e-9; f += 25.0)
        best = std::max(best, 2.0 * zeruz_test::ToneAmplitude(windowed, 0, n, f, kRate));
    return best;
}

// A sound of the band starts at the block boundary b: above `loud` in the
// 5 ms from a millisecond after it and, when `quiet`, below 0.05 in the
// 5 ms that end a millisecond before it.  Unknown (-1) where a click of the
// song falls in either.
int StartsAt(const std::vector<double>& left, const ClickFilter& clicks, double b, double low, double high, double loud, bool quiet = true)
{
    if (clicks.Near(b - 0.006) || clicks.Near(b + 0.001))
        return -1;
    const bool after = HannBandLevel(left, b + 0.001, low, high) > loud;
    const bool before = !quiet || HannBandLevel(left, b - 0.006, low, high) < 0.05;
    return after && before ? 1 : 0;
}

// The level frames the guns fire on from the first shot at `first`, as the
// guns' tunables have them (the record's defaults, which the level keeps):
// a full charge of 32, each shot spends one; after a shot the shot timer
// starts from 0 and gains the frame's time (1/60 s as a float) each frame,
// and the next shot comes on the frame it passes the interval for the
// charge c left, Lerp(0.3, 0.1, c / 16), in floats as the guns have it;
// the 32nd shot empties the charge.
std::vector<int> ShotFrames(int first)
{
    std::vector<int> frames{first};
    const float dt = 1.0f / 60.0f;
    float timer = 0.0f;
    for (int charge = 31, frame = first; charge > 0;)
    {
        ++frame;
        timer += dt;
        const float t = std::min(1.0f, std::max(0.0f, static_cast<float>(charge) / 16.0f));
        if (timer > 0.3f + (0.1f - 0.3f) * t)
            frames.push_back(frame), timer = 0.0f, --charge;
    }
    return frames;
}

// The guns' sounds each heard from the mix block of the frame that plays
// it (the level's frames, 60 a second, counted from its first).  The ring
// prompt opens the shoot window on level frame `open`; held, the play
// action fires once the shoot meter is full, after the six frames it takes
// to fill (0.1 s) and up to three more while the opened ring reaches the
// input and the guns: then every shot of ShotFrames sounds (1800 Hz, pitch
// 0.95 to 1.05) on its frame, its block silent before unless the shot
// before, at most 0.08 / 0.95 s long, may still sound; the 32nd plays the
// empty sound (600 Hz) on its frame too.  The pose gesture pressed on
// level frame `press` starts the pose's 0.3 s enter phase once held past
// its 0.3 s, and the pose sound (900 Hz) plays as the phase ends: 36
// frames on, and up to three more for the press to reach the flow and the
// flow's pose start.  The hit sound (2400 Hz) starts on a frame while a
// shot fired before it flies (a shot lives 0.3 s, 18 frames), never
// before the first shot.
void CheckSoundsStartOnTheirFrames(const zeruz_test::SharedRun& run, const std::vector<double>& left, const ClickFilter& clicks, int open, int press)
{
    const double dsp = zeruz_test::LevelStartDsp(run.log);
    ASSERT_GT(dsp, 0.0) << run.log;
    ASSERT_GT(left.size(), static_cast<size_t>(kRate * (HeardFrom(dsp, press + 39) + 0.01))) << run.log;

    // The shots, from the first frame of the four that gives every shot its
    // start (blocks are longer than frames: two may share one).
    std::vector<int> shots;
    std::string misses;
    for (int first = open + 6; first <= open + 9 && shots.empty(); ++first)
    {
        const std::vector<int> frames = ShotFrames(first);
        std::string missed;
        int heard = 0;
        for (size_t k = 0; k < frames.size(); ++k)
        {
            const double b = HeardFrom(dsp, frames[k]);
            const bool follows = k > 0 && b - HeardFrom(dsp, frames[k - 1]) < 0.08 / 0.95 + 0.002;
            const int starts = StartsAt(left, clicks, b, 1700.0, 1900.0, 0.12, !follows);
            heard += starts == 1 ? 1 : 0;
            if (starts == 0)
                missed += " " + std::to_string(frames[k]);
        }
        if (missed.empty() && heard >= 28)
            shots = frames;
        else
            misses += "\nfirst shot on frame " + std::to_string(first) + ": " + std::to_string(heard) + " heard, not on frames" + missed;
    }
    ASSERT_EQ(shots.size(), 32u) << "the shots do not start on their frames" << misses;
    EXPECT_EQ(StartsAt(left, clicks, HeardFrom(dsp, shots.back()), 590.0, 610.0, 0.15), 1) << "the empty sound on the 32nd shot's frame " << shots.back();
    // Not a block earlier: the empty sound starts with the last shot.
    EXPECT_LT(HannBandLevel(left, HeardFrom(dsp, shots.back()) - 0.006, 590.0, 610.0), 0.05);

    int pose = -1;
    for (int frame = press + 36; frame <= press + 39 && pose < 0; ++frame)
        if (StartsAt(left, clicks, HeardFrom(dsp, frame), 890.0, 910.0, 0.15) == 1)
            pose = frame;
    EXPECT_GE(pose, 0) << "no pose sound starting 36 to 39 frames after the gesture's press";

    // The hit sound's first start: the first frame from the first shot on
    // whose block it starts in.
    int hit = -1;
    for (int frame = shots.front(); frame <= shots.back() + 18 && hit < 0; ++frame)
        if (StartsAt(left, clicks, HeardFrom(dsp, frame), 2350.0, 2450.0, 0.15) == 1)
            hit = frame;
    ASSERT_GE(hit, 0) << "no hit sound starting on a frame while the shots fly";
    EXPECT_TRUE(std::any_of(shots.begin(), shots.end(), [&](int shot) { return shot < hit && hit - shot <= 18; }))
        << "the first hit on frame " << hit << " while no shot flies";
    for (double t = HeardFrom(dsp, open); t < HeardFrom(dsp, shots.front()); t += 0.005)
        if (!clicks.Near(t))
            EXPECT_LT(HannBandLevel(left, t, 2350.0, 2450.0), 0.05) << "a hit sound before the first shot, at " << t;
}
}  // namespace

// The title is tapped at 0.5 s; the level starts at S (the driver's log).
// The ring prompt of its timeline (frame 540, 9 s, shown the runner's
// first entry value of 0.5 s ahead, for 330 frames) opens the guns' shoot
// window from 8.5 s to 14 s of level time; a pad's X (the play action)
// held from 9 s of the run to 15.1 s fires the guns throughout it; a pad's
// Y (the pose gesture) is held from 17.8 s to 18.8 s and from 19.5 s to
// 19.7 s.
//
// The shots and the pose as CheckShotsAndEmpty and CheckPoseToneOnce say.
// The closing-in creature rests ahead of the rider from 8 s and closes in
// from 9 s to its finish at 10 s; its contact's box takes every shot while
// it is there (its health far above their damage), each playing the hit
// sound (2400 Hz, 0.1 s).
TEST(PlayerBinary, TheFlowsRiderFiresEmptiesHitsAndPosesWithTheirSounds)
{
    const zeruz_test::SharedRun run = GunsRoadRun();
    const std::string& log = run.log;
    ASSERT_TRUE(run.Succeeded()) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;

    const double started = zeruz_test::LevelStartedAt(log);
    ASSERT_GT(started, 0.5) << log;
    // The capture's clock is the run's; the level's runs from S, a frame
    // either way.
    const auto at = [&](double level) { return started + level; };

    const std::vector<double> left = zeruz_test::WavLeftChannel(run.File("out.wav"), run.File("out.dat"));
    ASSERT_GT(left.size(), static_cast<size_t>(kRate * 20.3)) << log;
    const ClickFilter clicks{ClickPhase(left)};
    // The shots, read half a second past the window's close: no score tone
    // sounds, nothing paying the level's beat cues.
    const std::vector<double> shots = CheckShotsAndEmpty(left, clicks, at(8.5), at(14.5)).first;
    ASSERT_FALSE(shots.empty());

    // The hit tone: while the creature is there, from the first shot to a
    // tone's length after its finish at 10 s; never after.
    const std::vector<double> hits = clicks.Away(LoudWindows(left, at(8.0), at(20.0), 2350.0, 2450.0, 0.06));
    ASSERT_GE(hits.size(), 10u) << "no hit tone";
    EXPECT_GE(hits.front(), shots.front() - 0.02);
    for (double t : hits)
        EXPECT_LE(t, at(10.0) + 0.1 + 2.0 * kFrame + 0.1) << "a hit tone after the creature's finish";
    EXPECT_GE(hits.back(), at(9.5)) << "the hits stop before the creature closes in";

    CheckPoseToneOnce(left, clicks, 17.8, 20.4);
}

// The timed action judged: the press on its moment hits it, and the hit
// starts 2D effect 0 (the bundle's cyan 60 x 60 square, half a second) at
// the prompt's screen point, the ring's centre.  The session's 2D effects
// draw on layer 14 without UI scaling, so the square is 60 pixels on any
// screen: absent the frame before, on the screen both shots of its half
// second, gone after it.  The middle of the square carries the score
// popup's digits, its top the screen's edge bar: the sides below the ring
// are read, clear of the ring's outline.
TEST(PlayerBinary, AJudgedTimedActionsHitShowsItsEffectAtThePromptPoint)
{
    const zeruz_test::SharedRun run = GunsRoadRun();
    ASSERT_TRUE(run.Succeeded()) << run.log;
    int hitFrame = -1;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, "[DemoLevel] "))
    {
        int grade = 0, action = 0, frame = 0;
        if (std::sscanf(line.c_str(), "hit grade %d action %d frame %d", &grade, &action, &frame) == 3 && action == 5703)
            hitFrame = frame;
    }
    ASSERT_GE(hitFrame, kPressFrame - 1) << "the press hits the fourth timed action\n" << run.log;
    ASSERT_LE(hitFrame, kPressFrame + 1) << run.log;
    // The ring before the hit: its cyan outline's centre.
    const zeruz_test::Png before = zeruz_test::ReadPng(run.File("970.png"));
    ASSERT_TRUE(before.read);
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < before.height / 2; ++y)
        for (int x = 0; x < before.width; ++x)
            if (CyanShare(before, x, y, x + 1, y + 1) > 0.5)
                sx += x, sy += y, ++n;
    ASSERT_GT(n, 20) << "no ring above the rider";
    const int cx = static_cast<int>(std::lround(sx / n)), cy = static_cast<int>(std::lround(sy / n));
    const double half = 30.0;
    auto sides = [&](const zeruz_test::Png& png) {
        const int y0 = cy + 16, y1 = cy + static_cast<int>(half) - 3;
        return std::min(CyanShare(png, cx - static_cast<int>(half) + 3, y0, cx - 16, y1), CyanShare(png, cx + 16, y0, cx + static_cast<int>(half) - 3, y1));
    };
    EXPECT_LT(sides(before), 0.05) << "a square before the hit at " << cx << "," << cy;
    for (int tick : {980, 995})
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(run.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        EXPECT_GT(sides(png), 0.9) << "the hit's square at " << cx << "," << cy << ", tick " << tick;
        // Its sides end where the square does.
        EXPECT_LT(CyanShare(png, cx + static_cast<int>(half) + 2, cy + 16, cx + static_cast<int>(half) + 8, cy + 24), 0.05) << tick;
        EXPECT_LT(CyanShare(png, cx - static_cast<int>(half) - 8, cy + 16, cx - static_cast<int>(half) - 2, cy + 24), 0.05) << tick;
    }
    const zeruz_test::Png after = zeruz_test::ReadPng(run.File("1020.png"));
    ASSERT_TRUE(after.read);
    EXPECT_LT(sides(after), 0.05) << "the square outlives its half second";
}

// bin/DemoGuns: the road's title tapped at 0.5 s into the song level with
// the guns' window and target, heard as CheckSongGunsSounds says.
// Seen: the shots (cyan) fly below the view's middle once the window is
// open (tick 310 shows frame 312, level 4.4 s) and none before it (tick
// 274, level 3.8 s).
TEST(PlayerBinary, TheFlowsRiderFiresAtTheTargetEmptiesAndPosesWithTheirSounds)
{
    const zeruz_test::SharedRun run = zeruz_test::RunSharedPlayer(
        "DemoGuns",
        std::string("--frames 860 --events {run}/guns.events --audio-wav {run}/out.wav --screenshot-at 274:{run}/274.png --screenshot-at 310:{run}/310.png") +
            zeruz_test::kSharedSmallDeviceOption,
        {{"guns.events", SongGunsPresses()}, zeruz_test::SharedSmallDeviceInput()});
    CheckSongGunsSounds(run);
    if (HasFatalFailure())
        return;

    const zeruz_test::Png before = zeruz_test::ReadPng(run.File("274.png")), during = zeruz_test::ReadPng(run.File("310.png"));
    ASSERT_TRUE(before.read && during.read);
    // Two lit shots of about 18 x 15 pixels on this screen (a share of 0.02
    // of the lower half, which is read); a quarter of that is asked.
    EXPECT_LT(CyanShare(before, 0, before.height / 2, before.width, before.height, true), 0.0002) << "a shot before the window opened";
    EXPECT_GT(CyanShare(during, 0, during.height / 2, during.width, during.height, true), 0.005) << "no shot in flight";
}

namespace
{
// bin/DemoSongGuns: the song level with the guns' window and target as in
// bin/DemoGuns, played with SongGunsPresses, and a pad's X pressed again
// from 15.45 s to 15.55 s of the level, on its fourth timed action's
// moment (15.5 s).  Screenshots at ticks 970 (before the press), 985 and
// 1000 (the 2D effect's half second), 1020 (inside the wave's 1.5 s, the
// square gone) and 1090 (after both); tick k shows frame k + 2.
const int kSongGunsTicks[] = {970, 985, 1000, 1020, 1090};

zeruz_test::SharedRun SongGunsRun(const char* bundle)
{
    std::string shots;
    for (int tick : kSongGunsTicks)
        shots += " --screenshot-at " + std::to_string(tick) + ":{run}/" + std::to_string(tick) + ".png";
    const std::string events = SongGunsPresses() + SongGunsPress(15.45, "x", 1) + SongGunsPress(15.55, "x", 0);
    return zeruz_test::RunSharedPlayer(bundle, std::string("--frames 1100 --events {run}/guns.events --audio-wav {run}/out.wav") + shots +
                                                   zeruz_test::kSharedSmallDeviceOption,
                                       {{"guns.events", events}, zeruz_test::SharedSmallDeviceInput()});
}
}  // namespace

// The flow's rider builds its guns from the level's content, as the
// level's main actor logs it once the session has it: the 16 projectiles,
// the prefab's four impact frames, two gun-effect instances of three parts
// with one marked each, so a reveal of the curve's 0.2 and three staggers
// of 0.05 (four unmarked parts), and the overlay the second Animator
// brings.  Every sound it plays has its clip in the level's sound table
// (those of the guns, the empty click, the hit and the pose are heard in
// the run, below).
TEST(PlayerBinary, TheFlowsRiderBuildsItsGunsAndFindsItsSoundsInTheLevelsContent)
{
    const zeruz_test::SharedRun run = SongGunsRun("DemoSongGuns");
    ASSERT_TRUE(run.Succeeded()) << run.log;
    int built = 0;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, "[DemoLevel] "))
    {
        int shots = 0, frames = 0, parts = 0, spinning = 0, overlay = 0, entries = 0;
        double reveal = 0;
        if (std::sscanf(line.c_str(), "player shots=%d impact-frames=%d parts=%d spinning=%d reveal=%lf overlay=%d entries=%d", &shots, &frames, &parts,
                        &spinning, &reveal, &overlay, &entries) != 7)
            continue;
        ++built;
        EXPECT_EQ(shots, 16);
        EXPECT_EQ(frames, 4);
        EXPECT_EQ(parts, 6);
        EXPECT_EQ(spinning, 2);
        EXPECT_NEAR(reveal, 0.2 + 3 * 0.05, 1e-6);
        EXPECT_EQ(overlay, 1);
    }
    EXPECT_EQ(built, 1) << "the flow makes one rider\n" << run.log;
    EXPECT_NE(run.log.find("[DemoLevel] player sounds shot=40000 empty=40001 pose=40003 turn=3200 drift=7360 hit=40002"), std::string::npos) << run.log;
}

// The song level played through the flow: its guns, their empty click,
// the target's hits and the pose, as CheckSongGunsSounds says.
TEST(PlayerBinary, TheSongLevelsRiderFiresEmptiesHitsAndPosesThroughTheFlowWithTheirSounds)
{
    CheckSongGunsSounds(SongGunsRun("DemoSongGuns"));
}

// The press on the fourth timed action's moment hits it, and the judge
// marks the hit at the prompt's point: 2D effect 0 (the cyan 60 x 60
// square, half a second, on the overlay's layer, 60 pixels on any screen)
// and screen wave 5 of the level's presets (a still ring of 1.5 s).  The
// session sends the wave as entry 0, A = (centre x, centre y x aspect,
// 0.75 x 0.2, 0.2 x 0.1) and B = (1, 1 / 0.05, 1, 1), the centre the
// prompt's point as a viewport point, the aspect the view's height over
// the screen's width, from the hit's frame for its 1.5 s.  The square
// sits on that centre; the flow's game view pushes the level's picture
// outward on the ring's band and nowhere else, so the wave's frame is the
// frame of bin/DemoSongGunsNoWave (the same run, its wave never started)
// pushed as wavecheck::CompareRing says.
TEST(PlayerBinary, TheSongLevelsJudgedHitShowsItsSquareAndRingsTheGameViewAtThePromptPoint)
{
    const zeruz_test::SharedRun run = SongGunsRun("DemoSongGuns");
    ASSERT_TRUE(run.Succeeded()) << run.log;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    int hitFrame = -1;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, "[DemoLevel] "))
    {
        int grade = 0, action = 0, frame = 0;
        if (std::sscanf(line.c_str(), "hit grade %d action %d frame %d", &grade, &action, &frame) == 3 && action == 5703)
            hitFrame = frame;
    }
    const int pressFrame = static_cast<int>(std::lround((kSongGunsStart + 15.45) / kFrame)) + 2;
    ASSERT_GE(hitFrame, pressFrame - 2) << "the press hits the fourth timed action\n" << run.log;
    ASSERT_LE(hitFrame, pressFrame + 2) << run.log;

    const zeruz_test::Png before = zeruz_test::ReadPng(run.File("970.png"));
    ASSERT_TRUE(before.read);
    const double W = before.width, H = before.height, aspect = H / W;
    // The wave, as sent: one entry, from the hit on, for its 1.5 s.
    const std::vector<wavecheck::DrawnEntry> drawn = wavecheck::DrawnEntries(run.log);
    ASSERT_FALSE(drawn.empty()) << "no wave sent\n" << run.log;
    EXPECT_GE(drawn.front().frame, hitFrame);
    EXPECT_LE(drawn.front().frame, hitFrame + 1);
    EXPECT_GT(drawn.back().level - drawn.front().level, 1.5 - 2.0 * kFrame - 1e-4) << "drawn for its 1.5 s";
    EXPECT_LE(drawn.back().level - drawn.front().level, 1.5 + 1e-4);
    const wavecheck::WaveEntry& sent = drawn.front().values;
    // Its centre is the prompt's point (pixels from the screen's centre, y
    // up), as the level's wave log recorded it on the frame before the hit.
    double px = 0, py = 0;
    bool prompt = false;
    for (const std::string& line : zeruz_test::ScriptLines(run.log, Game::kWaveLogPrefix))
    {
        int frame = 0, id = 0, kind = 0;
        double x = 0, y = 0, progress = 0;
        if (std::sscanf(line.c_str(), "prompt frame=%d id=%d kind=%d point=%lf,%lf progress=%lf", &frame, &id, &kind, &x, &y, &progress) == 6 && frame < hitFrame)
            px = x, py = y, prompt = true;
    }
    ASSERT_TRUE(prompt) << run.log;
    const wavecheck::WaveEntry want{{0.5 + px / W, (0.5 + py / H) * aspect, 0.75 * 0.2, 0.2 * 0.1}, {1.0, 1.0 / 0.05, 1.0, 1.0}};
    for (const wavecheck::DrawnEntry& d : drawn)
    {
        SCOPED_TRACE(testing::Message() << "frame " << d.frame);
        EXPECT_EQ(d.entry, 0) << "the one wave";
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(d.values.a[k], want.a[k], 1e-4);
            EXPECT_NEAR(d.values.b[k], want.b[k], 1e-4);
        }
    }

    // The square on the wave's centre, in pixels (y down): its sides below
    // the middle (which carries the score popup's digits) are read.
    const double cx = sent.a[0] * W, cy = (1.0 - sent.a[1] / aspect) * H;
    const int ix = static_cast<int>(std::lround(cx)), iy = static_cast<int>(std::lround(cy));
    auto sides = [&](const zeruz_test::Png& png) {
        const int y0 = iy + 16, y1 = iy + 27;
        return std::min(CyanShare(png, ix - 27, y0, ix - 16, y1), CyanShare(png, ix + 16, y0, ix + 27, y1));
    };
    EXPECT_LT(sides(before), 0.05) << "a square before the hit at " << cx << "," << cy;
    for (int tick : {985, 1000})
    {
        const zeruz_test::Png png = zeruz_test::ReadPng(run.File(std::to_string(tick) + ".png"));
        ASSERT_TRUE(png.read) << tick;
        EXPECT_GT(sides(png), 0.9) << "the hit's square at " << cx << "," << cy << ", tick " << tick;
        EXPECT_LT(CyanShare(png, ix + 32, iy + 16, ix + 38, iy + 24), 0.05) << tick;
        EXPECT_LT(CyanShare(png, ix - 38, iy + 16, ix - 32, iy + 24), 0.05) << tick;
    }

    // The ring, beside the run that never starts it, once the square has
    // gone (the overlay's square and the HUD draw over the game view, so
    // they are not pushed): pushed on its band, the same elsewhere; after
    // its 1.5 s the two agree everywhere.
    const zeruz_test::SharedRun plain = SongGunsRun("DemoSongGunsNoWave");
    ASSERT_TRUE(plain.Succeeded()) << plain.log;
    EXPECT_TRUE(wavecheck::DrawnEntries(plain.log).empty()) << "the plain level draws no wave";
    {
        const zeruz_test::Png wave = zeruz_test::ReadPng(run.File("1020.png")), flat = zeruz_test::ReadPng(plain.File("1020.png"));
        ASSERT_TRUE(wave.read && flat.read);
        ASSERT_EQ(wave.width, flat.width);
        ASSERT_EQ(wave.height, flat.height);
        // On this screen the band (radius 48 pixels, 16 either side, its
        // top half above the screen) holds some 4000 pixels and the rest
        // of the screen some 50000.
        wavecheck::ExpectRingFollowed(wavecheck::CompareRing(wave, flat, want), 20000, 200);
    }
    const zeruz_test::Png wave = zeruz_test::ReadPng(run.File("1090.png")), flat = zeruz_test::ReadPng(plain.File("1090.png"));
    ASSERT_TRUE(wave.read && flat.read);
    long differ = 0;
    for (int y = 0; y < wave.height; ++y)
        for (int x = 0; x < wave.width; ++x)
            for (int c = 0; c < 3; ++c)
                differ += std::abs(wave.At(x, y)[c] - flat.At(x, y)[c]) > 1 ? 1 : 0;
    EXPECT_EQ(differ, 0) << "the wave outlives its 1.5 s";
    EXPECT_LT(sides(wave), 0.05) << "the square outlives its half second";
}

// On a screen taller than 16:9 the view is the widest 16:9 rectangle, here
// 320 x 180 of a 320 x 240 screen, and the letterbox bars cover the 30
// rows above and below it.  The level's camera draws into the view-sized
// game-view target whatever the screen, and the flow shows it in the
// view's rectangle, centred, pixel for pixel: so rows 30 to 209 of the
// tall screen show what the 320 x 180 screen shows at the same tick.  The
// middle of the picture is read (the HUD's items keep to the screen's
// edges); tick 970 falls before the judged hit.
TEST(PlayerBinary, TheFlowShowsTheGameViewInTheViewsRectanglePixelForPixelOnATallerScreen)
{
    const zeruz_test::SharedRun wide = SongGunsRun("DemoSongGuns");
    ASSERT_TRUE(wide.Succeeded()) << wide.log;
    const std::string events = SongGunsPresses() + SongGunsPress(15.45, "x", 1) + SongGunsPress(15.55, "x", 0);
    const zeruz_test::SharedRun tall = zeruz_test::RunSharedPlayer(
        "DemoSongGuns", "--frames 975 --events {run}/guns.events --screenshot-at 970:{run}/970.png --device {run}/tall-device.txt",
        {{"guns.events", events}, {"tall-device.txt", "screen = 320x240\nscale = 1\n"}});
    ASSERT_TRUE(tall.Succeeded()) << tall.log;
    const zeruz_test::Png a = zeruz_test::ReadPng(wide.File("970.png")), b = zeruz_test::ReadPng(tall.File("970.png"));
    ASSERT_TRUE(a.read && b.read);
    ASSERT_EQ(a.width, 320);
    ASSERT_EQ(a.height, 180);
    ASSERT_EQ(b.width, 320);
    ASSERT_EQ(b.height, 240);
    long differ = 0, read = 0, lit = 0;
    for (int y = 45; y < 135; ++y)
        for (int x = 40; x < 280; ++x, ++read)
        {
            const uint8_t* p = a.At(x, y);
            const uint8_t* q = b.At(x, y + 30);
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same = same && std::abs(p[c] - q[c]) <= 2;
            differ += same ? 0 : 1;
            lit += std::max({p[0], p[1], p[2]}) > 40 ? 1 : 0;
        }
    ASSERT_GT(lit, read / 2) << "the picture's middle is the level";
    EXPECT_LE(differ, read / 200) << "pixels of " << read << " that differ from the 16:9 screen's";
    // The bars: black from the top to row 29 and from row 210 on.
    for (int y : {0, 15, 29, 210, 225, 239})
        for (int x : {40, 160, 280})
        {
            const uint8_t* q = b.At(x, y);
            EXPECT_LT(std::max({q[0], q[1], q[2]}), 8) << x << "," << y;
        }
}

// The song carousel in the real player (DemoFrontEnd): once the title's
// wipe has ended, the screen quad is off and the display camera
// (orthographic, 540 units half-height, clearing to black) shows the
// carousel pages of the menu layer directly on a 480 x 270 screen: 4 units
// a pixel, the origin at pixel (240, 135), y up.  Each song page carries its start button, 80
// units square at (-800 + 80 (p - 1), -380) on the page, and its music,
// eight clicks at the page's tempo (page 1 at 120 a minute, page 2 at 150);
// a locked page adds the locked layer, 220 Hz at a fifth of full scale, on
// its own channel.  The front end boots on the title page with its opening;
// the pad's A confirms the title menu's first option from 8.5 s (repeated
// at 9 and 9.5 s for a slow boot: harmless during the wipe, and over before
// the wipe can end), whose two-second wipe brings page 1 with its music;
// the pad pushed right at 12.5 s moves it to page 2, whose music starts
// with the move (the opening's music delay ran out long before).
#include "tests/Classes/FrontEndLevelStartRun.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/services/SaveData.h"

namespace
{
constexpr double kPushTime = 12.5, kRate = 48000.0;
constexpr double kPage2Beat = 60.0 / 150.0;
// One frame of a 0.4 s move at 60 frames a second slides a page by
// 3840 / 24 units, 40 pixels.
constexpr int kMoveStepPixels = 40;

std::string BinDir()
{
    const std::string player = zeruz_test::PlayerPath();
    return player.substr(0, player.rfind('/') + 1);
}

// 960 frames (16 s) with the pad connected at 0.2 s, A pressed on the
// title and its stick pushed right from 12.5 s to 12.6 s; frames 752 and
// 810 (two frames into the move and after it) kept as PNG, on a screen of
// that PROFILE.
constexpr const char* kCarouselScreen = "screen = 480x270\nscale = 1\n";
int RunCarousel(zeruz_test::TempDir& dir, const std::string& bundle, const std::string& tag, std::string* log, const char* profile = kCarouselScreen)
{
    const std::string device = dir.File(tag + "-device.txt"), events = dir.File("move.events"), out = dir.File(tag + ".txt");
    if (std::FILE* f = std::fopen(device.c_str(), "w"))
    {
        std::fputs(profile, f);
        std::fclose(f);
    }
    if (std::FILE* f = std::fopen(events.c_str(), "w"))
    {
        std::fputs("0.2 controller-connect 0 extended wired no-motion Test Pad\n0.30 controller-button 0 b 1\n0.35 controller-button 0 b 0\n8.50 controller-button 0 a 1\n8.55 controller-button 0 a 0\n"
                   "9.00 controller-button 0 a 1\n9.05 controller-button 0 a 0\n9.50 controller-button 0 a 1\n9.55 controller-button 0 a 0\n"
                   "12.50 controller-axis 0 left-stick 1 0\n12.60 controller-axis 0 left-stick 0 0\n",
                   f);
        std::fclose(f);
    }
    const std::string command = "ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " +
                                zeruz_test::Quote(zeruz_test::PlayerPath()) + " --headless --bundle " + zeruz_test::Quote(bundle) + " --device " +
                                zeruz_test::Quote(device) + " --frames 960 --events " + zeruz_test::Quote(events) + " --screenshot-at 752:" +
                                zeruz_test::Quote(dir.File(tag + "-mid.png")) + " --screenshot-at 810:" + zeruz_test::Quote(dir.File(tag + "-after.png")) +
                                " --audio-wav " + zeruz_test::Quote(dir.File(tag + ".wav")) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    *log = zeruz_test::ReadFile(out);
    return raw;
}

// Sets save value INDEX in the record the first run wrote.
bool SetSavedValue(const std::string& path, int32_t index, int32_t value)
{
    std::string record = zeruz_test::ReadFile(path);
    for (size_t at = 12; at + 8 <= record.size(); at += 8)
    {
        int32_t key = 0;
        std::memcpy(&key, record.data() + at, 4);
        if (key != Game::SaveData::kKeyBase + index)
            continue;
        std::memcpy(record.data() + at + 4, &value, 4);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr)
            return false;
        const bool ok = std::fwrite(record.data(), 1, record.size(), f) == record.size();
        std::fclose(f);
        return ok;
    }
    return false;
}

bool White(const zeruz_test::Png& png, int x, int y)
{
    const uint8_t* px = png.At(x, y);
    return px[0] > 250 && px[1] > 250 && px[2] > 250;
}

// Lit at all: a button fading out with the move it leaves.
bool Lit(const zeruz_test::Png& png, int x, int y)
{
    const uint8_t* px = png.At(x, y);
    return px[0] > 128 && px[1] > 128 && px[2] > 128;
}

bool Black(const zeruz_test::Png& png, int x, int y)
{
    const uint8_t* px = png.At(x, y);
    return px[0] < 3 && px[1] < 3 && px[2] < 3;
}

// What the WAV says of page 2's music: the onsets of the clicks after the
// 0.4 s move has ended (the page clicks start at 0.8 of full scale; page
// 1's music has faded out with the move) and the locked layer's level in a 50 ms window before the push
// (page 1 is open: no layer) and in one clear of page 2's clicks.
struct MusicReading
{
    std::vector<double> clicks;
    double layerBefore = 0.0, layerAfter = 0.0;
    // How sharp the first click is: its squared sample steps summed from
    // 10 ms before it to 30 ms after it.  A low-pass filter dulls it.
    double sharpness = 0.0;
};

MusicReading ReadMusic(const std::string& wav, const std::string& dat)
{
    MusicReading m;
    const std::vector<double> left = zeruz_test::WavLeftChannel(wav, dat);
    for (size_t i = size_t((kPushTime + 0.45) * kRate); i < left.size(); ++i)
    {
        if (std::fabs(left[i]) > 0.7)
        {
            m.clicks.push_back(double(i) / kRate);
            i += size_t(0.1 * kRate);
        }
    }
    if (!m.clicks.empty())
    {
        const size_t first = size_t(m.clicks[0] * kRate), n = 2400;
        for (size_t i = first > 480 ? first - 480 : 1; i < first + 1440 && i < left.size(); ++i)
            m.sharpness += (left[i] - left[i - 1]) * (left[i] - left[i - 1]);
        // 220 Hz in windows clear of the clicks: 50 ms (11 periods) ending
        // 20 ms before the push, and from 60 ms after the third click.
        m.layerBefore = zeruz_test::ToneAmplitude(left, size_t((kPushTime - 0.07) * kRate), n, 220.0, kRate);
        const size_t late = size_t((m.clicks[0] + 2.0 * kPage2Beat + 0.06) * kRate);
        if (late + n <= left.size())
            m.layerAfter = zeruz_test::ToneAmplitude(left, late, n, 220.0, kRate);
    }
    return m;
}

void ExpectPage2Music(const MusicReading& m, const std::string& log)
{
    ASSERT_GE(m.clicks.size(), size_t(4)) << log;
    // Page 2's music starts on the frame that reads the push (within two
    // frames of it), so its clicks stand on whole beats from there; then
    // page 2's tempo.
    const double beats = (m.clicks[0] - kPushTime) / kPage2Beat;
    EXPECT_NEAR(beats - std::floor(beats + 0.5), 0.0, 0.04 / kPage2Beat) << m.clicks[0];
    for (size_t k = 1; k < m.clicks.size(); ++k)
    {
        EXPECT_NEAR(m.clicks[k] - m.clicks[k - 1], kPage2Beat, 0.002) << "click " << k;
    }
}

// The level's start: the flow enters its level and plays page 1's enter
// cue (880 Hz at 0.1 for 0.25 s) on the audio clock's start of the level;
// page 1's preview, its 120-a-minute clicks (a 500 Hz square at 0.8),
// runs on under the level as its intro at 0.8, fading out over the first
// 8 s of the level: each click's peak 0.64 (1 - b / 8) at b seconds into
// the level.  The level's own clicks are a 1000 Hz square, which tells
// them apart.  Its timed actions' countdowns (a 587 Hz tone at 0.05 over
// the second before each moment, 3.5 s and every 4 s) run under them.
TEST(PlayerBinary, ALevelStartedFromPageOnePlaysItsEnterCueAndFadesThePagesPreviewOutAsItsIntro)
{
    zeruz_test::TempDir dir;  // the case's own reading of the shared sound
    const zeruz_test::SharedRun run = zeruz_test::FrontEndLevelStartRun();
    const std::string& log = run.log;
    ASSERT_TRUE(run.Succeeded()) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const size_t at = log.find("level started at ");
    ASSERT_NE(at, std::string::npos) << log;
    const size_t dspAt = log.find("dsp=", at);
    ASSERT_NE(dspAt, std::string::npos) << log;
    // The level's start on the audio clock.
    const double start = std::atof(log.c_str() + dspAt + 4);
    const std::vector<double> left = zeruz_test::WavLeftChannel(run.File("out.wav"), dir.File("start.dat"));
    ASSERT_GT(left.size(), size_t((start + 9.0) * kRate)) << log;

    // The cue: from the level's start (within a frame), gone after 0.25 s.
    const auto cue = [&](double t) { return zeruz_test::ToneAmplitude(left, size_t(t * kRate), 2400, 880.0, kRate); };
    EXPECT_LT(cue(start - 0.08), 0.02);
    EXPECT_NEAR(cue(start + 0.03), 0.1, 0.01) << start;
    EXPECT_NEAR(cue(start + 0.15), 0.1, 0.01);
    EXPECT_LT(cue(start + 0.3), 0.02);

    // The clicks from 0.5 s into the level on, each starting at its peak
    // (a tone rises by far less from one sample to the next): the intro's
    // 500 Hz ones and the level's 1000 Hz ones.  Where the two fall within
    // 15 ms of each other (the level's load sets their phase), or a
    // countdown adds to the intro's click, it is not judged.
    struct Click
    {
        double t, peak;
    };
    std::vector<Click> intro;
    std::vector<double> level;
    for (size_t i = size_t((start + 0.5) * kRate); i + 480 < left.size() && i < size_t((start + 10.0) * kRate); ++i)
    {
        if (std::fabs(left[i] - left[i - 1]) < 0.02)
            continue;
        const double low = zeruz_test::ToneAmplitude(left, i, 480, 500.0, kRate), high = zeruz_test::ToneAmplitude(left, i, 480, 1000.0, kRate);
        double peak = 0.0;
        for (size_t k = i; k < i + 480; ++k)
            peak = std::max(peak, std::fabs(left[k]));
        if (low > 2.0 * high)
            intro.push_back({double(i) / kRate, peak});
        else
            level.push_back(double(i) / kRate);
        i += size_t(0.03 * kRate);
    }
    ASSERT_GE(intro.size(), size_t(10)) << log;
    ASSERT_GE(level.size(), size_t(10)) << log;
    size_t judged = 0;
    for (size_t k = 0; k < intro.size(); ++k)
    {
        const double b = intro[k].t - start;
        if (k > 0)
        {
            const double beats = (intro[k].t - intro[k - 1].t) / 0.5;
            EXPECT_NEAR(beats, std::round(beats), 0.01) << "click at " << b;
        }
        bool alone = true;
        for (double t : level)
            alone = alone && std::fabs(t - intro[k].t) > 0.015;
        const double sinceMoment = std::fmod(b - 3.5 + 4.0, 4.0);
        if (!alone || sinceMoment > 3.0 - 0.015 || sinceMoment < 0.015)
            continue;
        ++judged;
        EXPECT_NEAR(intro[k].peak, 0.64 * (1.0 - b / 8.0), 0.02) << "click at " << b << " s into the level";
    }
    EXPECT_GE(judged, size_t(8));
    // Faded out: the last click heard within a beat of 8 s into the level;
    // where the next ones would come, at most the fade's remainder (a
    // click's 500 Hz measure is about 0.7 of its peak), and silence from 8 s.
    EXPECT_LT(intro.back().t - start, 8.0);
    EXPECT_GT(intro.back().t - start, 7.0);
    for (double later : {0.5, 1.0, 1.5})
    {
        const double t = intro.back().t + later, b = t - start;
        const double most = b >= 8.0 ? 0.005 : 0.7 * 0.64 * (1.0 - b / 8.0) + 0.005;
        EXPECT_LT(zeruz_test::ToneAmplitude(left, size_t(t * kRate), 480, 500.0, kRate), most) << b;
    }
}

// The flow's frame of a state change in the level log, -1 when absent.
int CarouselFlowStateFrame(const std::string& log, int state)
{
    const std::string key = "flow state " + std::to_string(state) + " frame ";
    const size_t at = log.find(key);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + key.size());
}

// The level played out: its song, 40 clicks at 120 a minute, lasts 20 s,
// so 20 s of level after its entry (state 7, on the level's start on the
// audio clock) the song has played out and the flow leads out of the level
// (state 8) with page 1's leave cue, 1320 Hz at 0.4 for 0.25 s, on its own
// source, and takes the level's result as it starts: the title driver,
// which ends the level once the leave has started, logs that result, the
// HUD's last count.
TEST(PlayerBinary, ALevelThatPlaysOutLeavesOnItsSongsEndWithThePagesLeaveCue)
{
    zeruz_test::TempDir dir;  // the case's own reading of the shared sound
    const zeruz_test::SharedRun run = zeruz_test::FrontEndLevelStartRun();
    const std::string& log = run.log;
    ASSERT_TRUE(run.Succeeded()) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const size_t dspAt = log.find("dsp=", log.find("level started at "));
    ASSERT_NE(dspAt, std::string::npos) << log;
    const double start = std::atof(log.c_str() + dspAt + 4);
    const int entered = CarouselFlowStateFrame(log, 7), left = CarouselFlowStateFrame(log, 8);
    ASSERT_GE(entered, 0) << log;
    ASSERT_GT(left, entered) << log;
    // The song's end: the first frame whose song time reaches 20 s less the
    // player's 0.01 s end margin.
    EXPECT_NEAR((left - entered) / 60.0, 20.0, 0.04);
    const size_t complete = log.find("level complete at ", log.find("flow state 8 frame"));
    ASSERT_NE(complete, std::string::npos) << "the level ends after the leave has started";
    const size_t counted = log.rfind("[LevelScore] score=");
    ASSERT_NE(counted, std::string::npos) << log;
    const int hud = std::atoi(log.c_str() + counted + std::strlen("[LevelScore] score="));
    EXPECT_GT(hud, 0);
    EXPECT_EQ(std::atoi(log.c_str() + log.find("score=", complete) + 6), hud) << "the result taken at the leave's start";
    EXPECT_EQ(log.find("flow state 8", log.find("flow state 8 frame") + 1), std::string::npos) << "the leave starts once";

    const std::vector<double> samples = zeruz_test::WavLeftChannel(run.File("out.wav"), dir.File("start.dat"));
    const double cueAt = start + (left - entered) / 60.0;
    ASSERT_GT(samples.size(), size_t((cueAt + 1.0) * kRate)) << log;
    const auto cue = [&](double t) { return zeruz_test::ToneAmplitude(samples, size_t(t * kRate), 2400, 1320.0, kRate); };
    // Nothing of it during the level, then the cue from the leave's frame
    // (within a frame and the schedule's lead) for its quarter second.
    EXPECT_LT(cue(start + 10.0), 0.02);
    EXPECT_LT(cue(cueAt - 0.08), 0.02);
    EXPECT_NEAR(cue(cueAt + 0.05), 0.4, 0.04) << cueAt;
    EXPECT_NEAR(cue(cueAt + 0.15), 0.4, 0.04) << cueAt;
    EXPECT_LT(cue(cueAt + 0.32), 0.02);
}

TEST(PlayerBinary, ThePadMovesTheCarouselFromTheFirstPageToPageTwoWhoseMusicStartsWithTheMove)
{
    zeruz_test::TempDir dir;
    const std::string bundle = BinDir() + "DemoFrontEnd";
    std::string log;

    // A fresh save: page 2 is locked.  Its music plays through the low-pass
    // filter (500 Hz) with the locked layer beside it, and its widgets stay
    // hidden under the locked overlay: on the smallest screen (6 units a
    // pixel about (160, 90)) its button's middle, (-720, -380) units, is
    // pixel (40, 153).
    const int locked = RunCarousel(dir, bundle, "locked", &log, zeruz_test::kSmallDeviceProfile);
    double lockedSharpness = 0.0;
    ASSERT_TRUE(WIFEXITED(locked) && WEXITSTATUS(locked) == 0) << log;
    EXPECT_EQ(log.find("Front end not built"), std::string::npos) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    {
        const MusicReading m = ReadMusic(dir.File("locked.wav"), dir.File("locked.dat"));
        ExpectPage2Music(m, log);
        lockedSharpness = m.sharpness;
        // The layer joins with the page music at the layer's own level
        // (the music's volume 1 times the clip's 0.2).
        EXPECT_LT(m.layerBefore, 0.01);
        EXPECT_NEAR(m.layerAfter, 0.2, 0.02);
        const zeruz_test::Png after = zeruz_test::ReadPng(dir.File("locked-after.png"));
        ASSERT_TRUE(after.read) << log;
        ASSERT_EQ(after.width, 320);
        EXPECT_TRUE(Black(after, 40, 153)) << "a locked page's items stay faded out";
    }

    // Song 1 finished: page 2 is open.  The same push shows its widgets.
    ASSERT_TRUE(SetSavedValue(dir.File("sandbox") + "/Documents/save_%23local.dat", 16, 1));
    const int open = RunCarousel(dir, bundle, "open", &log);
    ASSERT_TRUE(WIFEXITED(open) && WEXITSTATUS(open) == 0) << log;
    {
        const MusicReading m = ReadMusic(dir.File("open.wav"), dir.File("open.dat"));
        ExpectPage2Music(m, log);
        EXPECT_LT(m.layerAfter, 0.01) << "no locked layer on an open page";
        // The open page's filter is open: its clicks keep their edges, the
        // locked page's lost most of them.
        EXPECT_LT(lockedSharpness, 0.25 * m.sharpness) << lockedSharpness << " against " << m.sharpness;

        // Mid-move (frame 752), the pages slide left by 40 pixels a frame:
        // page 1's start button (at rest over x 30..50, fading out with the
        // move) has moved a whole number of steps, page 2's is still off
        // the screen.
        const zeruz_test::Png mid = zeruz_test::ReadPng(dir.File("open-mid.png"));
        ASSERT_TRUE(mid.read) << log;
        int right = -1;
        for (int x = 0; x < mid.width; ++x)
            if (Lit(mid, x, 230))
                right = x;
        ASSERT_GE(right, 0) << "page 1's button should still show";
        const int moved = 49 - right;
        EXPECT_GT(moved, 0);
        EXPECT_LE(std::abs(moved - kMoveStepPixels * ((moved + kMoveStepPixels / 2) / kMoveStepPixels)), 1) << "moved " << moved;

        // After the move (frame 810): page 2's button at rest, centre
        // (-720, -380) units, pixels 50..70 x 220..240, on its page's plate
        // (40..200 x 157..247), so not white just outside it; black beyond
        // the plate, where page 1's button stood before the move.
        const zeruz_test::Png after = zeruz_test::ReadPng(dir.File("open-after.png"));
        ASSERT_TRUE(after.read) << log;
        ASSERT_EQ(after.width, 480);
        ASSERT_EQ(after.height, 270);
        const struct
        {
            int x, y;
            bool white;
        } probes[] = {{52, 222, true}, {68, 238, true}, {60, 230, true}, {47, 230, false}, {73, 230, false}, {60, 217, false}, {60, 243, false}};
        for (const auto& p : probes)
        {
            EXPECT_EQ(White(after, p.x, p.y), p.white) << p.x << "," << p.y;
        }
        EXPECT_TRUE(Black(after, 30, 230)) << "beside the plate";
        EXPECT_TRUE(Black(after, 60, 255)) << "below the plate";
    }
}
}  // namespace

// The intro clip bundle (DemoVideo) run by the real player: the far-plane
// video player of the main camera plays the clip made by ffmpeg at build
// time (256 x 128 at 30 fps for 2 s; the top three quarters of frame i hold
// eight blocks, bit k of i in block k from the left, grey 235 for 1 and 16
// for 0, as ffmpeg itself decodes them; the bottom quarter grey 128) through
// the platform player, the GL ES texture cache and the decode pass.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace
{
// Every run takes the smallest screen (zeruz_test::SmallDeviceOption): the
// eight blocks are 40 pixels wide there and the bands beside the clip 10
// rows high, which is all the checks read.
constexpr int kScreenW = 320, kScreenH = 180;
// The player steps the engine at 30 frames a second without a target rate.
constexpr double kClipFps = 30.0, kClipSeconds = 2.0, kEngineFps = 30.0;
// The clip fits the screen's width: 2:1 gives 667 rows, centred.
constexpr double kVideoH = kScreenW / 2.0, kVideoTop = (kScreenH - kVideoH) / 2.0;

struct Shot
{
    zeruz_test::Png png;
    std::string log;
};

std::string VideoBundlePath()
{
    const std::string player = zeruz_test::PlayerPath();
    return player.substr(0, player.rfind('/') + 1) + "DemoVideo";
}

// The last frame of a run of `frames` ticks; also the frames presented at
// each of `midTicks` of the same run, in `mids`.
Shot RunVideoBundle(const zeruz_test::TempDir& dir, int frames, const char* setting, const std::string& bundle = VideoBundlePath(),
                    const std::vector<int>& midTicks = {}, std::vector<zeruz_test::Png>* mids = nullptr, const std::string& hostOptions = "")
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string shot = dir.File("video.png"), out = dir.File("out.txt");
    std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) + hostOptions +
                          zeruz_test::SmallDeviceOption(dir) + " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames " + std::to_string(frames) +
                          " --screenshot " + zeruz_test::Quote(shot);
    for (int tick : midTicks)
        command += " --screenshot-at " + zeruz_test::Quote(std::to_string(tick) + ":" + dir.File("video-" + std::to_string(tick) + ".png"));
    command += std::string(" -- ") + setting + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    Shot s;
    s.log = zeruz_test::ReadFile(out);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << setting << ": " << s.log;
    s.png = zeruz_test::ReadPng(shot);
    if (mids != nullptr)
        for (int tick : midTicks)
            mids->push_back(zeruz_test::ReadPng(dir.File("video-" + std::to_string(tick) + ".png")));
    return s;
}

// The index the blocks code, -1 when a block is neither black nor white.
// Read a fifth of the way down the picture: above the scene's cubes, and
// below the right camera's strip, which the Metal device draws at the top
// of the screen.
int CodedIndex(const zeruz_test::Png& png, std::string& why)
{
    int index = 0;
    const int y = static_cast<int>(kVideoTop + 0.2 * kVideoH);
    for (int k = 0; k < 8; ++k)
    {
        const int x = static_cast<int>((k + 0.5) * kScreenW / 8.0);
        const uint8_t* p = png.At(x, y);
        bool white = true, black = true;
        for (int c = 0; c < 3; ++c)
            white = white && std::abs(p[c] - 235) <= 4, black = black && std::abs(p[c] - 16) <= 4;
        if (!white && !black)
        {
            why = "block " + std::to_string(k) + " is " + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
            return -1;
        }
        index |= white ? 1 << k : 0;
    }
    return index;
}

// The frames of a speed-1 run at ticks 10, 30 and 45 and its end at 90:
// each tick shows the frame of the time reached since the clip's start
// (load, item and output each take a frame's turn, so one to three frames
// in, the same at every tick within a frame).  At 90 frames (3 s) the clip
// is past its end; without looping the time stays below the duration, so
// its last frame stays on.
void ExpectTheFrameForTheTimeReached(const char* what, const std::vector<int>& ticks, const std::vector<zeruz_test::Png>& mids, const Shot& end)
{
    ASSERT_EQ(mids.size(), ticks.size()) << what;
    int lag = -1;
    for (size_t i = 0; i < ticks.size(); ++i)
    {
        ASSERT_TRUE(mids[i].read) << what << ": " << end.log;
        ASSERT_EQ(mids[i].width, kScreenW);
        ASSERT_EQ(mids[i].height, kScreenH);
        std::string why;
        const int reached = static_cast<int>(std::floor(ticks[i] / kEngineFps * kClipFps));
        const int index = CodedIndex(mids[i], why);
        ASSERT_GE(index, 0) << what << " tick " << ticks[i] << why;
        if (lag < 0)
            lag = reached - index;
        EXPECT_GE(reached - index, 1) << what << " tick " << ticks[i];
        EXPECT_LE(reached - index, 3) << what << " tick " << ticks[i];
        EXPECT_NEAR(reached - index, lag, 1) << what << " tick " << ticks[i];
    }
    EXPECT_EQ(end.log.find("[DemoVideoErrorLog]"), std::string::npos) << what << ": " << end.log;
    ASSERT_TRUE(end.png.read) << what << ": " << end.log;
    std::string why;
    EXPECT_EQ(CodedIndex(end.png, why), static_cast<int>(kClipSeconds * kClipFps) - 1) << what << why;
}

// Where the clip lies in a bundle's resource file: its top-level boxes from
// the "ftyp" box on, each led by its big-endian 32-bit size.  False when
// there is no "ftyp" box.
bool ClipRange(const std::string& bytes, size_t& start, size_t& end)
{
    const size_t ftyp = bytes.find("ftyp");
    if (ftyp == std::string::npos || ftyp < 4)
        return false;
    start = end = ftyp - 4;
    while (end + 8 <= bytes.size())
    {
        const std::string type = bytes.substr(end + 4, 4);
        if (type != "ftyp" && type != "moov" && type != "mdat" && type != "free")
            break;
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data() + end);
        end += (size_t(b[0]) << 24) | (size_t(b[1]) << 16) | (size_t(b[2]) << 8) | b[3];
    }
    end = std::min(end, bytes.size());
    return true;
}

TEST(PlayerBinary, VideoBundleShowsTheClipFrameForTheTimeReached)
{
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        // The clip starts once its asset is loaded and its output
        // configured, a fixed few frames in: the headless host waits for
        // the asset's load, so however busy the machine, every tick shows
        // the frame of the time reached since that start.  One run shows
        // ticks 10, 30 and 45 on the way and 90 at its end.
        const std::vector<int> ticks = {10, 30, 45};
        zeruz_test::TempDir dir;
        std::vector<zeruz_test::Png> mids;
        const Shot end = RunVideoBundle(dir, 90, setting, VideoBundlePath(), ticks, &mids);
        ExpectTheFrameForTheTimeReached(setting, ticks, mids, end);
        ASSERT_EQ(mids.size(), ticks.size());
        const zeruz_test::Png& midPng = mids[2];

        // The bands beside the letterboxed clip show the camera's clear
        // colour (0.2, 0.4, 0.6); the clip's lower quarter its grey 128.
        const uint8_t* band = midPng.At(10, static_cast<int>(kVideoTop / 2));
        EXPECT_NEAR(band[0], 51, 1) << setting;
        EXPECT_NEAR(band[1], 102, 1) << setting;
        EXPECT_NEAR(band[2], 153, 1) << setting;
        const uint8_t* grey = midPng.At(100, static_cast<int>(kVideoTop + 0.95 * kVideoH));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(grey[c], 128, 3) << setting << " channel " << c;
    }
}
// DemoVideoFast plays the same clip at speed 3 (composition multiplier 4,
// player rate 0.75): each engine tick moves the clip three frames on, from
// the same start as at speed 1, so the whole clip takes 20 ticks.  The tick
// after 1.9 s reaches the end itself, so the frame of 1.9 s (57) is the last
// one shown and stays on.
TEST(PlayerBinary, VideoBundleAtThreeTimesTheSpeedMovesThreeClipFramesATick)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoVideoFast";
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        const std::vector<int> ticks = {6, 10, 14, 18};
        zeruz_test::TempDir dir;
        std::vector<zeruz_test::Png> mids;
        const Shot end = RunVideoBundle(dir, 30, setting, bundle, ticks, &mids);
        ASSERT_EQ(mids.size(), ticks.size());
        int lag = -1;
        for (size_t i = 0; i < ticks.size(); ++i)
        {
            ASSERT_TRUE(mids[i].read) << setting << ": " << end.log;
            std::string why;
            const int index = CodedIndex(mids[i], why);
            ASSERT_GE(index, 0) << setting << " tick " << ticks[i] << why;
            EXPECT_EQ(index % 3, 0) << setting << " tick " << ticks[i] << ": " << index;
            if (lag < 0)
                lag = ticks[i] - index / 3;
            // The start is the speed-1 bundle's: a few ticks in.
            EXPECT_GE(lag, 1) << setting;
            EXPECT_LE(lag, 3) << setting;
            EXPECT_EQ(index, 3 * (ticks[i] - lag)) << setting << " tick " << ticks[i];
        }
        EXPECT_EQ(end.log.find("[DemoVideoErrorLog]"), std::string::npos) << setting << ": " << end.log;
        ASSERT_TRUE(end.png.read) << setting << ": " << end.log;
        std::string why;
        EXPECT_EQ(CodedIndex(end.png, why), static_cast<int>(kClipSeconds * kClipFps) - 3) << setting << why;
    }
}

// The clip made unreadable in a copy of the bundle: overwritten with
// garbage from the box header before "ftyp" over the rest of its header and
// frames, the resource file cut a third into the clip, or cut where it
// starts (an empty clip).  The player gives up on it (status 2): the
// bundle's script logs the error event's text, the camera's clear colour
// shows where the clip would be, and the run ends on time.
TEST(PlayerBinary, VideoBundleWithAGarbageTruncatedOrEmptyClipReportsItAndShowsTheBackground)
{
    const std::string expected = "[DemoVideoErrorLog] VideoPlayer cannot play clip : Assets/Movies/Intro.mp4";
    for (const char* kind : {"garbage", "truncated", "empty"})
    {
        // A clip with bytes gets a playback whose status turns 2; an empty
        // one gets none, which the player reports without a status text.
        const std::string text = std::string(kind) == "empty" ? "\n" : "\n\nCannot read file.";
        zeruz_test::TempDir dir;
        const std::string copy = dir.File("DemoVideo");
        if (std::string(kind) == "garbage")
            ASSERT_TRUE(zeruz_test::CopyBundleWithGarbledClip(VideoBundlePath(), copy, 20004));
        else
        {
            ASSERT_EQ(std::system(("cp -r " + zeruz_test::Quote(VideoBundlePath()) + " " + zeruz_test::Quote(copy)).c_str()), 0);
            const std::string resource = copy + "/Data/level0.resource";
            std::string bytes = zeruz_test::ReadFile(resource);
            size_t start = 0, end = 0;
            ASSERT_TRUE(ClipRange(bytes, start, end));
            ASSERT_GT(end, start + 1000);
            bytes.resize(std::string(kind) == "empty" ? start : start + (end - start) / 3);
            std::ofstream(resource, std::ios::binary | std::ios::trunc) << bytes;
        }
        const Shot shot = RunVideoBundle(dir, 20, "-force-gfx-mt", copy);
        ASSERT_TRUE(shot.png.read) << kind << ": " << shot.log;
        EXPECT_NE(shot.log.find(expected + text), std::string::npos) << kind << ": " << shot.log;
        const uint8_t* p = shot.png.At(kScreenW / 4, static_cast<int>(kVideoTop + 0.1 * kVideoH));
        EXPECT_NEAR(p[0], 51, 1) << kind;
        EXPECT_NEAR(p[1], 102, 1) << kind;
        EXPECT_NEAR(p[2], 153, 1) << kind;
    }
}

// The clip's 440 Hz tone (ffmpeg's sine: amplitude 1/8, 48 kHz mono, 2 s)
// goes through the platform player's tap into the sample provider of the
// camera's AudioSource; the mono channel reaches both outputs of the mix
// at full gain.  The bundle's music is silent, so the tone is all the
// captured mix holds: once, for the clip's two seconds, without a gap.
// The mix of 120 frames of a clip bundle holds the clip's 440 Hz tone for
// the clip's two seconds, without gaps, at the tone's level.
void ExpectTheClipToneForTheClipTime(const std::string& bundle)
{
    zeruz_test::TempDir dir;
    const std::string wav = dir.File("video.wav"), raw = dir.File("left.f32"), out = dir.File("out.txt");
    // 120 frames at the engine's 30 a second: 4 s of mix.
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(zeruz_test::PlayerPath()) +
                                zeruz_test::SmallDeviceOption(dir) + " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 120 --audio-wav " +
                                zeruz_test::Quote(wav) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << zeruz_test::ReadFile(out);
    // sox reads the file the player wrote and gives its left channel.
    ASSERT_EQ(std::system(("sox " + zeruz_test::Quote(wav) + " -t f32 -c 1 " + zeruz_test::Quote(raw) + " remix 1 2>" + zeruz_test::Quote(out)).c_str()), 0)
        << zeruz_test::ReadFile(out);
    const std::string bytes = zeruz_test::ReadFile(raw);
    std::vector<float> left(bytes.size() / 4);
    std::memcpy(left.data(), bytes.data(), left.size() * 4);
    constexpr double kRate = 48000, kAmplitude = 0.125, kTone = 440;
    ASSERT_GE(left.size(), static_cast<size_t>(3.5 * kRate));

    // Windows of 10 ms: the tone's RMS is 0.088, silence is 0.
    constexpr size_t kWindow = 480;
    std::vector<bool> loud;
    for (size_t at = 0; at + kWindow <= left.size(); at += kWindow)
    {
        double sum = 0;
        for (size_t i = at; i < at + kWindow; ++i)
            sum += double(left[i]) * left[i];
        loud.push_back(std::sqrt(sum / kWindow) > 0.02);
    }
    const auto first = std::find(loud.begin(), loud.end(), true);
    ASSERT_NE(first, loud.end()) << "no tone in the mix";
    const size_t start = static_cast<size_t>(first - loud.begin());
    const size_t end = static_cast<size_t>(loud.rend() - std::find(loud.rbegin(), loud.rend(), true));
    // The clip starts once its asset has loaded (a few frames in).
    EXPECT_LT(start * kWindow / kRate, 0.5);
    // Two seconds of tone, measured to the sample: from the first to the
    // last sample above the silence level, which the short fade-in passes
    // within a period of the tone and the cut end within half of one.  The
    // stepped mix trails the frame by under a block of 1024, and what is
    // queued when the clip stops at its end (up to one engine frame) goes.
    // The tone is all the mix holds, so its edges are looked for from the
    // ends of the whole capture.
    size_t firstSample = 0, lastSample = left.size() - 1;
    while (firstSample < lastSample && std::fabs(left[firstSample]) <= 0.02f)
        ++firstSample;
    while (lastSample > firstSample && std::fabs(left[lastSample]) <= 0.02f)
        --lastSample;
    const double seconds = static_cast<double>(lastSample - firstSample) / kRate;
    EXPECT_GE(seconds, kClipSeconds - 1.0 / kEngineFps - 1024 / kRate - 1.5 / kTone);
    EXPECT_LE(seconds, kClipSeconds);
    // None of it missing on the way.
    EXPECT_EQ(std::count(loud.begin() + start, loud.begin() + end, false), 0) << "gaps in the tone";

    // The middle second: 440 zero crossings upwards, the sine's level.
    const size_t mid = (start + end) / 2 * kWindow;
    const size_t from = mid - static_cast<size_t>(kRate / 2), to = mid + static_cast<size_t>(kRate / 2);
    int ups = 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i)
    {
        ups += left[i - 1] < 0 && left[i] >= 0 ? 1 : 0;
        sum += double(left[i]) * left[i];
    }
    EXPECT_NEAR(ups, kTone, 1);
    EXPECT_NEAR(std::sqrt(sum / (to - from)), kAmplitude / std::sqrt(2.0), 0.05 * kAmplitude);
    // sox's own estimate of the same second agrees.
    const std::string stat = dir.File("stat.txt");
    ASSERT_EQ(std::system(("sox " + zeruz_test::Quote(wav) + " -n remix 1 trim " + std::to_string(from) + "s 48000s stat 2>" + zeruz_test::Quote(stat)).c_str()), 0);
    const std::string text = zeruz_test::ReadFile(stat);
    const size_t at = text.find("Rough   frequency:");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NEAR(std::atof(text.c_str() + at + 18), kTone, 5) << text;
}

TEST(PlayerBinary, VideoBundleAudioWavHoldsTheClipToneForTheClipTime) { ExpectTheClipToneForTheClipTime(VideoBundlePath()); }

// The WebM clip's Vorbis tone, decoded by the engine with its frames.
TEST(PlayerBinary, VideoBundleWithAWebMClipAudioWavHoldsTheClipToneForTheClipTime) { ExpectTheClipToneForTheClipTime(VideoBundlePath() + "WebM"); }
// DemoVideoUrl plays the same clip from http://127.0.0.1:PORT/file/Intro.mp4
// on a loopback server this test starts (the bundle holds 55555, which the
// test overwrites with the server's port, five digits as well).  Its clip
// is marked split alpha, which the URL source ignores: the whole 2:1
// picture with its eight blocks shows, as from the file.
TEST(PlayerBinary, VideoBundleWithAUrlSourcePlaysTheClipFromALoopbackServer)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string source = player.substr(0, player.rfind('/') + 1) + "DemoVideoUrl";
    zeruz_test::TempDir dir;
    ASSERT_EQ(std::system(("mkdir -p " + zeruz_test::Quote(dir.File("www"))).c_str()), 0);
    const std::string resource = zeruz_test::ReadFile(source + "/Data/level0.resource");
    size_t start = 0, end = 0;
    ASSERT_TRUE(ClipRange(resource, start, end));
    ASSERT_GT(end, start + 1000);
    std::ofstream(dir.File("www/Intro.mp4"), std::ios::binary) << resource.substr(start, end - start);
    services_test::ServerProcess server;
    ASSERT_TRUE(server.StartPython(dir.File("www")));
    const std::string port = std::to_string(server.Port());
    ASSERT_EQ(port.size(), 5u);

    const std::string bundle = dir.File("DemoVideoUrl");
    ASSERT_EQ(std::system(("cp -r " + zeruz_test::Quote(source) + " " + zeruz_test::Quote(bundle)).c_str()), 0);
    const std::string level = bundle + "/Data/level0";
    std::string bytes = zeruz_test::ReadFile(level);
    const std::string placeholder = "http://127.0.0.1:55555/file/Intro.mp4";
    const size_t at = bytes.find(placeholder);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(placeholder, at + 1), std::string::npos);
    bytes.replace(at + 17, 5, port);
    std::ofstream(level, std::ios::binary | std::ios::trunc) << bytes;

    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        const std::vector<int> ticks = {10, 30, 45};
        zeruz_test::TempDir run;
        std::vector<zeruz_test::Png> mids;
        const Shot end = RunVideoBundle(run, 90, setting, bundle, ticks, &mids);
        ExpectTheFrameForTheTimeReached(setting, ticks, mids, end);
        EXPECT_EQ(end.log.find("having difficulty"), std::string::npos) << setting << ": " << end.log;
    }
}

// With --metal the clip's frames go through the Metal texture cache and the
// decode pass on the Metal device: each tick shows the frame of the time
// reached, as on GL ES.  DemoVideoMetal is DemoVideo with its right camera
// clearing depth only (the Metal device's colour clear covers the drawable).
TEST(PlayerBinary, VideoBundleOnMetalShowsTheClipFrameForTheTimeReached)
{
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        const std::vector<int> ticks = {10, 30, 45};
        zeruz_test::TempDir dir;
        std::vector<zeruz_test::Png> mids;
        const Shot end = RunVideoBundle(dir, 90, setting, VideoBundlePath() + "Metal", ticks, &mids, " --metal");
        EXPECT_NE(end.log.find("Metal was chosen"), std::string::npos) << end.log;
        ExpectTheFrameForTheTimeReached(setting, ticks, mids, end);
    }
}

// DemoVideoWebM plays the same picture made as WebM (VP8 with a Vorbis tone)
// through the engine's own clip playback: decode jobs, the memory output's
// plane uploads and the planar decode pass.  Each tick shows the frame of
// the time reached, and 60 frames in the clip plays on.
TEST(PlayerBinary, VideoBundleWithAWebMClipShowsTheClipFrameForTheTimeReached)
{
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        const std::vector<int> ticks = {10, 30, 45, 60};
        zeruz_test::TempDir dir;
        std::vector<zeruz_test::Png> mids;
        const Shot end = RunVideoBundle(dir, 90, setting, VideoBundlePath() + "WebM", ticks, &mids);
        ExpectTheFrameForTheTimeReached(setting, ticks, mids, end);
        EXPECT_EQ(end.log.find("Error"), std::string::npos) << setting << ": " << end.log;
    }
}
}  // namespace

// The intro clip bundle (DemoVideo) run by the real player: the far-plane
// video player of the main camera plays the clip made by ffmpeg at build
// time (256 x 128 at 30 fps for 2 s; the top three quarters of frame i hold
// eight blocks, bit k of i in block k from the left, grey 235 for 1 and 16
// for 0, as ffmpeg itself decodes them; the bottom quarter grey 128) through
// the platform player, the GL ES texture cache and the decode pass.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace
{
constexpr int kScreenW = 1334, kScreenH = 750;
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

// The last frame of a run of `frames` ticks; with `midTick` above 0 also
// the frame presented at that tick of the same run, in `mid`.
Shot RunVideoBundle(const zeruz_test::TempDir& dir, int frames, const char* setting, const std::string& bundle = VideoBundlePath(), int midTick = 0,
                    zeruz_test::Png* mid = nullptr)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string shot = dir.File("video.png"), midShot = dir.File("video-mid.png"), out = dir.File("out.txt");
    std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) + " --headless --bundle " +
                          zeruz_test::Quote(bundle) + " --frames " + std::to_string(frames) + " --screenshot " + zeruz_test::Quote(shot);
    if (midTick > 0)
        command += " --screenshot-at " + zeruz_test::Quote(std::to_string(midTick) + ":" + midShot);
    command += std::string(" -- ") + setting + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    Shot s;
    s.log = zeruz_test::ReadFile(out);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << setting << ": " << s.log;
    s.png = zeruz_test::ReadPng(shot);
    if (mid != nullptr)
        *mid = zeruz_test::ReadPng(midShot);
    return s;
}

// The index the blocks code, -1 when a block is neither black nor white.
int CodedIndex(const zeruz_test::Png& png, std::string& why)
{
    int index = 0;
    const int y = static_cast<int>(kVideoTop + 0.1 * kVideoH);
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

TEST(PlayerBinary, VideoBundleShowsTheClipFrameForTheTimeReached)
{
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        // At 45 frames the game has run 1.5 s; the clip started once its
        // asset was loaded and its output configured, a few frames in, so it
        // shows frame 45 or a few before it, never a later one.  One run
        // shows both times: tick 45 on the way, and 90 at its end.
        constexpr int kFrames = 45;
        zeruz_test::TempDir dir;
        zeruz_test::Png midPng;
        const Shot end = RunVideoBundle(dir, 2 * kFrames, setting, VideoBundlePath(), kFrames, &midPng);
        ASSERT_TRUE(midPng.read) << setting << ": " << end.log;
        ASSERT_EQ(midPng.width, kScreenW);
        ASSERT_EQ(midPng.height, kScreenH);
        std::string why;
        const int reached = static_cast<int>(std::floor(kFrames / kEngineFps * kClipFps));
        const int index = CodedIndex(midPng, why);
        EXPECT_LT(index, reached) << setting << why;
        // The asset loads on a thread of its own in real time while the
        // headless frames follow the virtual clock: a loaded machine may add
        // a few frames before the start (three on a quiet one).
        EXPECT_GE(index, reached - 15) << setting << why;

        // The bands beside the letterboxed clip show the camera's clear
        // colour (0.2, 0.4, 0.6); the clip's lower quarter its grey 128.
        const uint8_t* band = midPng.At(10, static_cast<int>(kVideoTop / 2));
        EXPECT_NEAR(band[0], 51, 1) << setting;
        EXPECT_NEAR(band[1], 102, 1) << setting;
        EXPECT_NEAR(band[2], 153, 1) << setting;
        const uint8_t* grey = midPng.At(100, static_cast<int>(kVideoTop + 0.95 * kVideoH));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(grey[c], 128, 3) << setting << " channel " << c;

        // At 90 frames (3 s) the clip is past its end; without looping the
        // time stays below the duration, so its last frame stays on.
        ASSERT_TRUE(end.png.read) << setting << ": " << end.log;
        EXPECT_EQ(CodedIndex(end.png, why), static_cast<int>(kClipSeconds * kClipFps) - 1) << setting << why;
    }
}
// The clip's bytes overwritten with garbage in a copy of the bundle: the
// player gives up on it (status 2) and the camera's clear colour shows
// where the clip would be; the run ends on time.
TEST(PlayerBinary, VideoBundleWithAGarbageClipShowsTheBackground)
{
    zeruz_test::TempDir dir;
    const std::string copy = dir.File("DemoVideo");
    ASSERT_EQ(std::system(("cp -r " + zeruz_test::Quote(VideoBundlePath()) + " " + zeruz_test::Quote(copy)).c_str()), 0);
    const std::string resource = copy + "/Data/level0.resource";
    std::string bytes = zeruz_test::ReadFile(resource);
    const size_t start = bytes.find("ftyp");
    ASSERT_NE(start, std::string::npos);
    // From the box header before "ftyp" over the rest of the movie's header
    // and frames.
    for (size_t i = start >= 4 ? start - 4 : 0; i < std::min(bytes.size(), start + 20000); ++i)
        bytes[i] = '\x5a';
    std::ofstream(resource, std::ios::binary | std::ios::trunc) << bytes;
    const Shot shot = RunVideoBundle(dir, 20, "-force-gfx-mt", copy);
    ASSERT_TRUE(shot.png.read) << shot.log;
    const uint8_t* p = shot.png.At(kScreenW / 4, static_cast<int>(kVideoTop + 0.1 * kVideoH));
    EXPECT_NEAR(p[0], 51, 1);
    EXPECT_NEAR(p[1], 102, 1);
    EXPECT_NEAR(p[2], 153, 1);
}
}  // namespace

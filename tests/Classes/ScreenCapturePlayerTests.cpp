// The capture bundle (DemoScreenCapture): the demo whose main camera's probe
// stamps, after the camera has drawn, a 32 x 32 square from (16, 16) of red
// 16 x (updates so far), green 0, blue 255, and at its fourth update asks
// for "first.png" then "shot.png", at its sixth for "super.png" at super
// size 2.  A plain shot is taken by the player from the GLES frame at its
// present, a super size (and every Metal shot) by the main thread after the
// frame's cameras drew; all land in the sandbox's Documents folder.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace
{
bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

int MarkRed(const zeruz_test::Png& png) { return png.At(32, 32)[0]; }

void ExpectMark(const zeruz_test::Png& png, int red)
{
    // Corners and centre of the square, a pixel inside its edges.
    for (const auto& p : {std::pair{17, 17}, std::pair{46, 17}, std::pair{17, 46}, std::pair{46, 46}, std::pair{32, 32}})
    {
        const uint8_t* c = png.At(p.first, p.second);
        EXPECT_EQ(c[0], red) << p.first << ", " << p.second;
        EXPECT_EQ(c[1], 0) << p.first << ", " << p.second;
        EXPECT_EQ(c[2], 255) << p.first << ", " << p.second;
        EXPECT_EQ(c[3], 255) << p.first << ", " << p.second;
    }
}

constexpr int kTicks = 6;

// The capture bundle for ten frames with shots at the first ticks; EXTRA
// adds host options.  Returns the player's log.
std::string RunCaptureProbe(const zeruz_test::TempDir& dir, const std::string& extra = "")
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoScreenCapture";
    const std::string out = dir.File("out.txt");
    std::string command = "ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " +
                          zeruz_test::Quote(player) + " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 10 " + extra;
    for (int t = 1; t <= kTicks; ++t)
        command += " --screenshot-at " + std::to_string(t) + ":" + zeruz_test::Quote(dir.File("tick" + std::to_string(t) + ".png"));
    const int raw = std::system((command + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null").c_str());
    const std::string log = zeruz_test::ReadFile(out);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_EQ(zeruz_test::ScriptLines(log, "Capture probe: "), (std::vector<std::string>{"requested at update 4", "super size 2 at update 6"})) << log;
    EXPECT_EQ(log.find("Failed to"), std::string::npos) << log;
    return log;
}
}  // namespace

TEST(PlayerBinary, CaptureProbeShotHoldsTheFrameOfItsRequestAndOnlyTheLastRequestIsWritten)
{
    zeruz_test::TempDir dir;
    const std::string sandbox = dir.File("sandbox");
    RunCaptureProbe(dir);

    // The second request of the frame replaced the first.
    EXPECT_FALSE(Exists(sandbox + "/Documents/first.png"));
    const zeruz_test::Png shot = zeruz_test::ReadPng(sandbox + "/Documents/shot.png");
    ASSERT_TRUE(shot.read);
    ASSERT_EQ(shot.width, 1334);
    ASSERT_EQ(shot.height, 750);
    // The frame drawn after the fourth update, upright.
    ExpectMark(shot, 64);

    // The presented frame with that mark is the shot, pixel for pixel; the
    // frames around it carry other marks.
    int matches = 0;
    for (int t = 1; t <= kTicks; ++t)
    {
        const zeruz_test::Png tick = zeruz_test::ReadPng(dir.File("tick" + std::to_string(t) + ".png"));
        ASSERT_TRUE(tick.read) << t;
        if (MarkRed(tick) != 64)
            continue;
        ++matches;
        ASSERT_EQ(tick.rgba.size(), shot.rgba.size());
        size_t differing = 0;
        for (size_t i = 0; i < shot.rgba.size(); ++i)
            differing += shot.rgba[i] != tick.rgba[i];
        EXPECT_EQ(differing, 0u) << "tick " << t;
    }
    EXPECT_EQ(matches, 1);
}

// On Metal the main thread takes the shot once the frame's cameras drew: it
// is the presented frame of its request as on GLES.  A super size 2 on a
// 100 x 50 screen is 200 x 100: its even columns of even rows are the first
// sub-render, shifted half a pixel left and down, and the mark drawn in
// screen pixels covers twice its span.
TEST(PlayerBinary, CaptureProbeOnMetalAndAtSuperSizeTwo)
{
    for (const bool metal : {false, true})
    {
        SCOPED_TRACE(metal ? "metal" : "gles");
        zeruz_test::TempDir dir;
        dir.Write("device.txt", "model = iPhone10,3\nscreen = 100x50\nscale = 1\n");
        RunCaptureProbe(dir, "--device " + zeruz_test::Quote(dir.File("device.txt")) + (metal ? " --metal" : ""));
        const std::string documents = dir.File("sandbox") + "/Documents/";
        const zeruz_test::Png shot = zeruz_test::ReadPng(documents + "shot.png");
        ASSERT_TRUE(shot.read);
        ASSERT_EQ(shot.width, 100);
        ASSERT_EQ(shot.height, 50);
        EXPECT_EQ(MarkRed(shot), 64);
        int matches = 0;
        for (int t = 1; t <= kTicks; ++t)
        {
            const zeruz_test::Png tick = zeruz_test::ReadPng(dir.File("tick" + std::to_string(t) + ".png"));
            ASSERT_TRUE(tick.read) << t;
            if (MarkRed(tick) == 64)
                matches += tick.rgba == shot.rgba;
        }
        EXPECT_EQ(matches, 1);

        const zeruz_test::Png super = zeruz_test::ReadPng(documents + "super.png");
        ASSERT_TRUE(super.read);
        ASSERT_EQ(super.width, 200);
        ASSERT_EQ(super.height, 100);
        // The sixth update's mark, 16 x 6 red, over (32, 32) to (96, 96).
        for (const auto& p : {std::pair{33, 33}, std::pair{94, 33}, std::pair{33, 94}, std::pair{94, 94}, std::pair{64, 64}})
        {
            const uint8_t* c = super.At(p.first, p.second);
            EXPECT_EQ(c[0], 96) << p.first << ", " << p.second;
            EXPECT_EQ(c[1], 0) << p.first << ", " << p.second;
            EXPECT_EQ(c[2], 255) << p.first << ", " << p.second;
        }
        for (const auto& p : {std::pair{29, 64}, std::pair{98, 64}})
            EXPECT_FALSE(super.At(p.first, p.second)[0] == 96 && super.At(p.first, p.second)[2] == 255) << p.first << ", " << p.second;
    }
}

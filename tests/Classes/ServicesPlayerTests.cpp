// The services bundle (DemoServices) run by the real player: the game's
// services reached through the locator in a running scene, their values
// computed here from the screen size and the clock the player reports.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "game/demo/DemoServices.h"

namespace
{
struct ServicesRun
{
    std::vector<std::string> services;  // the script's lines, prefix cut
    std::map<int, std::string> trace;   // --trace-time lines by frame
};

ServicesRun RunServices(zeruz_test::TempDir& dir, const std::string& extra)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoServices";
    const std::string out = dir.File("out.txt");
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) +
                                " ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " " + zeruz_test::Quote(player) +
                                " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 4 --trace-time " + extra + " >" +
                                zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << zeruz_test::ReadFile(out);
    ServicesRun run;
    std::istringstream lines(zeruz_test::ReadFile(out));
    const std::string prefix = Game::kServicesLogPrefix;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind(prefix, 0) == 0)
            run.services.push_back(line.substr(prefix.size()));
        int frame = 0;
        if (std::sscanf(line.c_str(), "frame=%d time=", &frame) == 1 && line.rfind("frame=", 0) == 0)
            run.trace[frame] = line;
    }
    return run;
}

std::string LineStarting(const ServicesRun& run, const std::string& start)
{
    for (const std::string& s : run.services)
        if (s.rfind(start, 0) == 0)
            return s;
    return "";
}

std::string Num(float v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
    return b;
}

// The metrics line for a screen, from the layout rules over a 16:9 view.
std::string ExpectedMetrics(int w, int h)
{
    const float fw = float(w), fh = float(h), aspect = 1.7777778f;
    const int viewHeight = int(std::fmin(fw / aspect, fh) + 0.5f);
    const float stretch = std::fmax(fh / (fw / aspect), 1.0f);
    return "metrics screen=" + std::to_string(w) + "x" + std::to_string(h) + " view=" + std::to_string(w) + "x" + std::to_string(viewHeight) +
           " ui=" + Num(float(viewHeight) / 1080.0f) + " aspect=" + Num(float(w) / float(viewHeight) / aspect) + " stretch=" + Num(stretch) +
           " refhalf=" + Num(stretch * 540.0f) + "," + std::to_string(int(std::fmax(fw / fh / aspect, 1.0f) * 960.0f)) + "," +
           std::to_string(int(std::fmax(fh / fw / 0.5625f, 1.0f) * 540.0f)) + " letterbox=" + Num(float(int((fh - float(viewHeight)) * 0.5f + 0.5f))) +
           " offered=5";
}

TEST(PlayerBinary, ServicesBundleReachesTheGameServicesInARunningScene)
{
    using Game::DemoServices;
    zeruz_test::TempDir dir;
    dir.Write("ipad.txt", "model = iPad7,5\nscreen = 1024x768\nscale = 2\n");
    const struct
    {
        std::string options;
        int width, height;
    } screens[] = {{"", 1334, 750}, {"--device " + zeruz_test::Quote(dir.File("ipad.txt")), 2048, 1536}};
    for (const auto& screen : screens)
    {
        const std::string shot = dir.File("shot.png");
        ServicesRun run = RunServices(dir, screen.options + " --screenshot " + zeruz_test::Quote(shot));
        SCOPED_TRACE(screen.width);
        EXPECT_EQ(LineStarting(run, "metrics"), ExpectedMetrics(screen.width, screen.height));
        EXPECT_EQ(LineStarting(run, "factory"), "factory root=1 kept=1 tracker=1 channels=1");
        // 96 voices with a source each, and the one empty channel an
        // undefined sound leaves (its index is not returned).
        EXPECT_EQ(LineStarting(run, "sound"), "sound voices=96 sources=96 undefined=-1 children=97");
        // The tint is read halfway between the ramp's second and third texel.
        char tint[96];
        const float u = DemoServices::kTintTime * 4.0f - 1.0f;
        std::snprintf(tint, sizeof tint, "tint=%.4f,%.4f,%.4f,%.4f", (DemoServices::kRamp[1][0] * (1 - u) + DemoServices::kRamp[2][0] * u) / 255.0,
                      (DemoServices::kRamp[1][1] * (1 - u) + DemoServices::kRamp[2][1] * u) / 255.0,
                      (DemoServices::kRamp[1][2] * (1 - u) + DemoServices::kRamp[2][2] * u) / 255.0, 1.0);
        EXPECT_EQ(LineStarting(run, "ramp"), std::string("ramp same=1 fresh=1 keys=4,2 ") + tint);
        EXPECT_EQ(LineStarting(run, "material"), "material found=1 missing=1");
        EXPECT_EQ(LineStarting(run, "box"), "box face=1 outside=0");

        // Every frame: the session's deltas are the engine's at time scale
        // 1, smoothed 0.2 / 0.8, and the level frame is the clock's.
        float smoothed = 0.0f;
        int frames = 0;
        for (const std::string& line : run.services)
        {
            int frame = 0, count = 0, refresh = -1;
            float time = 0, delta = 0, unscaled = 0, smooth = 0, scale = 0;
            if (std::sscanf(line.c_str(), "frame=%d time=%f frames=%d delta=%f unscaled=%f smoothed=%f scale=%f refresh=%d", &frame, &time,
                            &count, &delta, &unscaled, &smooth, &scale, &refresh) != 8)
                continue;
            ++frames;
            ASSERT_TRUE(run.trace.count(frame)) << line;
            float traceTime = 0, traceDelta = 0;
            ASSERT_EQ(std::sscanf(run.trace[frame].c_str(), "frame=%*d time=%f deltaTime=%f", &traceTime, &traceDelta), 2);
            EXPECT_EQ(time, traceTime) << line;
            EXPECT_EQ(delta, traceDelta) << line;
            EXPECT_EQ(unscaled, traceDelta) << line;
            EXPECT_EQ(scale, 1.0f);
            EXPECT_EQ(count, int((time + 0.008333334f) / 0.016666668f)) << line;
            smoothed = smoothed == 0.0f ? unscaled : unscaled * 0.2f + smoothed * 0.8f;
            EXPECT_NEAR(smooth, smoothed, 1e-7f) << line;
            EXPECT_EQ(refresh, 0) << line;
        }
        EXPECT_GE(frames, 4);

        // The quad shows the factory's material in the ramp's tint at the
        // view's centre; beside it the black background.
        const zeruz_test::Png png = zeruz_test::ReadPng(shot);
        ASSERT_TRUE(png.read);
        ASSERT_EQ(png.width, screen.width);
        const uint8_t* centre = png.At(screen.width / 2, screen.height / 2);
        EXPECT_NEAR(centre[0], 0, 2);
        EXPECT_NEAR(centre[1], 128, 2);
        EXPECT_NEAR(centre[2], 128, 2);
        const uint8_t* corner = png.At(screen.width / 10, screen.height / 10);
        EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
    }
}
// Two runs on one sandbox root: the second loads the record the first
// saved under the persistent folder and counts on from it.
TEST(PlayerBinary, ServicesSaveSurvivesAPlayerRestart)
{
    zeruz_test::TempDir dir;
    for (int runIndex = 0; runIndex < 3; ++runIndex)
    {
        ServicesRun run = RunServices(dir, "");
        SCOPED_TRACE(runIndex);
        // No file on the first run (1), a whole record afterwards (0).
        EXPECT_EQ(LineStarting(run, "save"), "save load=" + std::to_string(runIndex == 0 ? 1 : 0) + " best=" + std::to_string(runIndex) +
                                                 " saved=1 now=" + std::to_string(runIndex + 1) + " reread=" + std::to_string(runIndex + 1));
        // One record of 244 pairs behind a 12-byte header, no temporary left.
        const std::string documents = dir.File("sandbox/Documents");
        EXPECT_EQ(zeruz_test::ReadFile(documents + "/save_%23local.dat").size(), 12u + 8u * 244u);
        EXPECT_EQ(zeruz_test::ReadFile(documents + "/save_%23local.dat.tmp"), "");
    }
}
}  // namespace

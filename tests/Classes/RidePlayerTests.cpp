// The wave water bundle (DemoWaveWater) run by the real player: the water
// grid, seen from straight above, is displaced and shaded by the water
// shader from the values the wave actor uploads.  At the pixels of grid
// vertices the colour is the shader's tint lifted toward white by the
// height the surface formula gives there, and the clear shows outside the
// grid.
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

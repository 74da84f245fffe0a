// The baked lighting bundle (DemoBaked) run by the real player: its
// lightmapped plane shows albedo times the lightmap texel, and its probe-lit
// sphere albedo times the probes' light for the normal facing the camera.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "Runtime/Math/SphericalHarmonicsL2.h"

namespace
{
// The pixel (from the top-left) a world point falls in for the fixture's
// camera: at (0, 0, -5) looking along +z with a 60 degree vertical field of
// view over the whole 1334 by 750 screen.
void BakedPixelOf(float x, float y, float z, int& px, int& py)
{
    const float t = std::tan(3.14159265f / 6.0f), aspect = 1334.0f / 750.0f, d = z + 5.0f;
    px = int(std::floor((x / (d * t * aspect) + 1.0f) * 0.5f * 1334.0f));
    py = int(std::floor((1.0f - y / (d * t)) * 0.5f * 750.0f));
}

// The probes' coefficients, affine in the position as the fixture writes them.
SphericalHarmonicsL2 BakedProbeLightAt(float x, float y, float z)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    for (int c = 0; c < 3; ++c)
    {
        sh.sh[c * 9 + 0] = 0.6f + 0.1f * float(c) + 0.05f * x - 0.05f * y;
        sh.sh[c * 9 + 2] = -0.15f + 0.05f * z;
        sh.sh[c * 9 + 3] = 0.05f * float(c) - 0.02f * x;
        sh.sh[c * 9 + 6] = 0.04f;
    }
    return sh;
}

// The bundle is a gamma project: each channel reaches the shader scaled so
// that its mean (the constant coefficient) is in gamma space.
SphericalHarmonicsL2 BakedInGammaSpace(SphericalHarmonicsL2 sh)
{
    for (int c = 0; c < 3; ++c)
    {
        const float mean = sh.sh[c * 9];
        const float ratio = (1.055f * std::pow(mean, 1.0f / 2.4f) - 0.055f) / mean;
        for (int i = 0; i < 9; ++i)
            sh.sh[c * 9 + i] *= ratio;
    }
    return sh;
}

// What the Lambert shader makes of the packed coefficients for a unit normal.
float BakedShadeChannel(const SphericalHarmonicsL2& sh, const float n[3], int c)
{
    float v[7][4];
    sh.GetShaderConstants(v);
    const float n1[4] = {n[0], n[1], n[2], 1.0f};
    const float b[4] = {n[0] * n[1], n[1] * n[2], n[2] * n[2], n[2] * n[0]};
    float l = v[6][c] * (n[0] * n[0] - n[1] * n[1]);
    for (int i = 0; i < 4; ++i)
        l += v[c][i] * n1[i] + v[3 + c][i] * b[i];
    return std::max(l, 0.0f);
}

TEST(PlayerBinary, BakedBundleShowsTheLightmappedPlaneAndTheProbeLitSphere)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoBaked";
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        zeruz_test::TempDir dir;
        const std::string shot = dir.File("baked.png"), out = dir.File("out.txt");
        const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " +
                                    zeruz_test::Quote(player) + " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 3 --screenshot " +
                                    zeruz_test::Quote(shot) + " -- " + setting + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << setting << ": " << zeruz_test::ReadFile(out);
        const zeruz_test::Png png = zeruz_test::ReadPng(shot);
        ASSERT_TRUE(png.read) << setting;
        ASSERT_EQ(png.width, 1334);
        ASSERT_EQ(png.height, 750);

        // The plane's centre: albedo (0.8, 0.9, 0.6) times the lightmap's
        // texel (128, 64, 192), decoded as it is stored.
        int x = 0, y = 0;
        BakedPixelOf(-1.5f, 0.0f, 0.0f, x, y);
        const float planeAlbedo[3] = {0.8f, 0.9f, 0.6f}, texel[3] = {128, 64, 192};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(png.At(x, y)[c], planeAlbedo[c] * texel[c], 2.0f) << setting << ": plane channel " << c;

        // The sphere's point facing the camera (normal -z, one unit before
        // its centre at (1.5, 0.25, 0)): albedo (0.7, 0.5, 0.9) times the
        // light of the probes blended at the centre.
        BakedPixelOf(1.5f, 0.25f, -1.0f, x, y);
        const SphericalHarmonicsL2 light = BakedInGammaSpace(BakedProbeLightAt(1.5f, 0.25f, 0.0f));
        const float normal[3] = {0, 0, -1}, sphereAlbedo[3] = {0.7f, 0.5f, 0.9f};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(png.At(x, y)[c], std::min(sphereAlbedo[c] * BakedShadeChannel(light, normal, c), 1.0f) * 255.0f, 2.0f)
                << setting << ": sphere channel " << c;

        // Between them the black background shows: neither spills light.
        BakedPixelOf(0.0f, 0.0f, 0.0f, x, y);
        EXPECT_EQ(png.At(x, y)[0] + png.At(x, y)[1] + png.At(x, y)[2], 0) << setting;
    }
}
}  // namespace

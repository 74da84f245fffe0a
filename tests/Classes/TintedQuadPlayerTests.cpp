// The tinted quad bundle (DemoTintedQuad) run by the real player: the quad
// its script builds shows each texel of its script-written texture times the
// tint of the renderer's property block, at the pixels where the texel
// centres project.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "game/demo/DemoTintedQuad.h"

namespace
{
// The pixel (from the top-left) a world point falls in for the fixture's
// camera: at (0, 0, -5) looking along +z with a 60 degree vertical field of
// view over the whole 1334 by 750 screen.
void TintedPixelOf(float x, float y, float z, int& px, int& py)
{
    const float t = std::tan(3.14159265f / 6.0f), aspect = 1334.0f / 750.0f, d = z + 5.0f;
    px = int(std::floor((x / (d * t * aspect) + 1.0f) * 0.5f * 1334.0f));
    py = int(std::floor((1.0f - y / (d * t)) * 0.5f * 750.0f));
}

TEST(PlayerBinary, TintedQuadShowsItsTexelsTimesThePropertyBlockTint)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoTintedQuad";
    using Game::DemoTintedQuad;
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        zeruz_test::TempDir dir;
        const std::string shot = dir.File("tinted.png"), out = dir.File("out.txt");
        const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                    " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 3 --screenshot " +
                                    zeruz_test::Quote(shot) + " -- " + setting + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << setting << ": " << zeruz_test::ReadFile(out);
        const zeruz_test::Png png = zeruz_test::ReadPng(shot);
        ASSERT_TRUE(png.read) << setting;
        ASSERT_EQ(png.width, 1334);
        ASSERT_EQ(png.height, 750);

        // Texel (i, j) has its centre at uv ((i + 0.5) / 2, (j + 0.5) / 2),
        // which the quad puts at x = (2u - 1) * half size, likewise y.
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
            {
                const float u = (float(i) + 0.5f) * 0.5f, v = (float(j) + 0.5f) * 0.5f;
                int x = 0, y = 0;
                TintedPixelOf((2.0f * u - 1.0f) * DemoTintedQuad::kHalfSize, (2.0f * v - 1.0f) * DemoTintedQuad::kHalfSize, 0.0f, x, y);
                const uint8_t* texel = DemoTintedQuad::kTexels[j * 2 + i];
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(png.At(x, y)[c], std::round(float(texel[c]) * DemoTintedQuad::kTint[c]), 2.0f)
                        << setting << ": texel " << i << "," << j << " channel " << c << " at " << x << "," << y;
            }

        // Beside the quad the black background shows.
        int x = 0, y = 0;
        TintedPixelOf(1.5f * DemoTintedQuad::kHalfSize, 0.0f, 0.0f, x, y);
        EXPECT_EQ(png.At(x, y)[0] + png.At(x, y)[1] + png.At(x, y)[2], 0) << setting;
    }
}
}  // namespace

// The property block bundle (DemoPropertyBlockQuad) run by the real player:
// while the block's watched value is 0 the quad shows the white texture
// times the tint; from the script's fifth update on, each texel of the
// quad's own texture times the tint, at the pixels where the texel centres
// project.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "game/demo/DemoPropertyBlockQuad.h"
#include "game/demo/DemoTintedQuad.h"

namespace
{
// The pixel (from the top-left) a point of the quad's plane falls in for
// the fixture's camera: at (0, 0, -5) looking along +z with a 60 degree
// vertical field of view over the whole 1334 by 750 screen.
void BlockPixelOf(float x, float y, int& px, int& py)
{
    const float t = std::tan(3.14159265f / 6.0f), aspect = 1334.0f / 750.0f, d = 5.0f;
    px = int(std::floor((x / (d * t * aspect) + 1.0f) * 0.5f * 1334.0f));
    py = int(std::floor((1.0f - y / (d * t)) * 0.5f * 750.0f));
}

TEST(PlayerBinary, PropertyBlockShowsTheWhiteTextureUntilTheWatchedValueRises)
{
    using Game::DemoTintedQuad;
    static_assert(Game::DemoPropertyBlockQuad::kTexturedFromUpdate < 8, "the second picture is taken after the switch");
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoPropertyBlock";
    zeruz_test::TempDir dir;
    const std::string white = dir.File("white.png"), own = dir.File("own.png"), out = dir.File("out.txt");
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 10 --screenshot-at 2:" + zeruz_test::Quote(white) +
                                " --screenshot-at 9:" + zeruz_test::Quote(own) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << zeruz_test::ReadFile(out);
    const zeruz_test::Png whitePng = zeruz_test::ReadPng(white), ownPng = zeruz_test::ReadPng(own);
    ASSERT_TRUE(whitePng.read && ownPng.read) << zeruz_test::ReadFile(out);
    ASSERT_EQ(ownPng.width, 1334);
    ASSERT_EQ(ownPng.height, 750);

    // Texel (i, j) has its centre at uv ((i + 0.5) / 2, (j + 0.5) / 2),
    // which the quad puts at x = (2u - 1) * half size, likewise y.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
        {
            const float u = (float(i) + 0.5f) * 0.5f, v = (float(j) + 0.5f) * 0.5f;
            int x = 0, y = 0;
            BlockPixelOf((2.0f * u - 1.0f) * DemoTintedQuad::kHalfSize, (2.0f * v - 1.0f) * DemoTintedQuad::kHalfSize, x, y);
            const uint8_t* texel = DemoTintedQuad::kTexels[j * 2 + i];
            for (int c = 0; c < 3; ++c)
            {
                EXPECT_NEAR(whitePng.At(x, y)[c], 255.0f * DemoTintedQuad::kTint[c], 2.0f)
                    << "white: texel " << i << "," << j << " channel " << c << " at " << x << "," << y;
                EXPECT_NEAR(ownPng.At(x, y)[c], std::round(float(texel[c]) * DemoTintedQuad::kTint[c]), 2.0f)
                    << "own: texel " << i << "," << j << " channel " << c << " at " << x << "," << y;
            }
        }
}
}  // namespace

// The level set pieces' fixture bundles run by the real player.
// DemoRenderTextureView: a source camera that sees only a red quad is
// redirected into a render texture shown on a display quad, so the red
// reaches the screen only through the texture, inside the source camera's
// blue background; the view's overlay camera draws its one layer over it.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace
{
// The main camera: orthographic, 100 pixels to the unit on 1334 x 750,
// centred on the origin.  The display quad is 4 x 4 at the origin; the
// texture (256 x 256, orthographic size 128 once redirected) holds the
// 60 x 60 red quad at its middle: red where |u - 0.5| and |v - 0.5| are
// below 30 / 256.
constexpr float kSetPieceDisplayHalf = 2.0f;
constexpr float kSetPieceRedHalfUv = 30.0f / 256.0f;

int SetPiecePixelX(float x) { return int(std::floor(667.0f + 100.0f * x)); }
int SetPiecePixelY(float y) { return int(std::floor(375.0f - 100.0f * y)); }

TEST(PlayerBinary, RenderTextureViewShowsTheSourceCameraOnTheDisplayObject)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoRenderTextureView";
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        zeruz_test::TempDir dir;
        const std::string shot = dir.File("view.png"), out = dir.File("out.txt");
        const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                    " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 3 --screenshot " +
                                    zeruz_test::Quote(shot) + " -- " + setting + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << setting << ": " << zeruz_test::ReadFile(out);
        const zeruz_test::Png png = zeruz_test::ReadPng(shot);
        ASSERT_TRUE(png.read) << setting;
        ASSERT_EQ(png.width, 1334);
        ASSERT_EQ(png.height, 750);

        // Points of the display quad by texture coordinate, a little off
        // the red square's edges (0.5 +- 0.117) either way.
        const struct
        {
            float u, v;
            bool red;
        } points[] = {{0.5f, 0.5f, true},  {0.5f - kSetPieceRedHalfUv + 0.02f, 0.5f, true}, {0.5f + kSetPieceRedHalfUv - 0.02f, 0.55f, true},
                      {0.5f, 0.5f + kSetPieceRedHalfUv - 0.02f, true}, {0.5f - kSetPieceRedHalfUv - 0.02f, 0.5f, false},
                      {0.5f, 0.5f + kSetPieceRedHalfUv + 0.02f, false}, {0.05f, 0.05f, false}, {0.95f, 0.9f, false}};
        for (const auto& p : points)
        {
            const int x = SetPiecePixelX((2.0f * p.u - 1.0f) * kSetPieceDisplayHalf);
            const int y = SetPiecePixelY((2.0f * p.v - 1.0f) * kSetPieceDisplayHalf);
            const uint8_t* c = png.At(x, y);
            const int want[3] = {p.red ? 255 : 0, 0, p.red ? 0 : 255};
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(c[k], want[k], 2) << setting << ": uv " << p.u << "," << p.v << " at " << x << "," << y << " channel " << k;
        }

        // The overlay camera: one unit a pixel from the origin, the 50 x 50
        // green quad of layer 19 at (150, -100) drawn over the display's blue.
        for (const int dx : {-20, 0, 20})
            for (const int dy : {-20, 0, 20})
            {
                const uint8_t* c = png.At(667 + 150 + dx, 375 + 100 + dy);
                EXPECT_NEAR(c[0], 0, 2) << setting << " overlay " << dx << "," << dy;
                EXPECT_NEAR(c[1], 255, 2) << setting << " overlay " << dx << "," << dy;
                EXPECT_NEAR(c[2], 0, 2) << setting << " overlay " << dx << "," << dy;
            }
        // Just beside it the display's blue.
        EXPECT_NEAR(png.At(667 + 150 + 30, 375 + 100)[2], 255, 2) << setting;
        EXPECT_NEAR(png.At(667 + 150 + 30, 375 + 100)[1], 0, 2) << setting;

        // Beside the display quad the main camera's black background shows:
        // the red quad itself is on a layer the main camera leaves out.
        for (const float wx : {-2.5f, 2.5f})
        {
            const uint8_t* c = png.At(SetPiecePixelX(wx), SetPiecePixelY(0.0f));
            EXPECT_EQ(c[0] + c[1] + c[2], 0) << setting << " at x " << wx;
        }
    }
}
}  // namespace

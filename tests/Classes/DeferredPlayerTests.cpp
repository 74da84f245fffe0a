// The demo with its main camera drawing deferred (DemoDeferred) run by the
// real player on both device threads.  A face lit by the sun alone and seen
// from the cameras at z = -10 is
//   lit = albedo * (ambient + sun * max(N.L, 0)),
// the sun (1, 0.95, 0.85) and the flat ambient (0.25, 0.25, 0.3) as the
// gamma project stores them, N.L = 0.5566704 for the faces towards the
// camera and sin 50 degrees = 0.7660444 for the floor's top; where the
// orange box's shadow falls on the floor only the ambient is left.  The
// left half, drawn deferred, shows it as it is: the deferred path draws no
// fog.  The right half, drawn forward by the second camera,
// mixes it into the fog colour (0.2, 0.4, 0.6) by f = (25 - depth) / 23.
// Near the middle the warm lamp at (3, 2, -1.5) (colour (1, 0.6, 0.2),
// intensity 1.5, range 5) reaches the deferred floor through its volume
// and adds albedo * colour * 1.5 * N.L * a(d^2 / 25), with the additive
// pass's falloff a(x) = 1 / (1 + 25 x), faded to 0 from x = 0.64 to 1.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace
{
// The lamp's share on the floor's top (y = 0) seen at pixel (x, y) of the
// 1334 x 750 shot by the main camera at (0, 1, -10), 60 degrees high.
float LampOnFloor(int px, int py)
{
    const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f), aspect = 1334.0f / 750.0f;
    const float dx = ((px + 0.5f) / 1334.0f * 2.0f - 1.0f) * tanHalf * aspect, dy = (1.0f - (py + 0.5f) / 750.0f * 2.0f) * tanHalf;
    const float t = -1.0f / dy;
    const float p[3] = {dx * t, 0.0f, -10.0f + t};
    const float v[3] = {3.0f - p[0], 2.0f - p[1], -1.5f - p[2]};
    const float d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const float x = d2 / 25.0f;
    float a = x >= 1.0f ? 0.0f : 1.0f / (1.0f + 25.0f * x);
    if (x > 0.64f && x < 1.0f)
        a *= 1.0f - (x - 0.64f) / 0.36f;
    return 1.5f * (v[1] / std::sqrt(d2)) * a;
}
} // namespace

TEST(PlayerBinary, DeferredDemoLightsAndShadowsItsFacesAsTheForwardDemoDoes)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoDeferred";
    const float sun[3] = {1.0f, 0.95f, 0.85f};
    const float ambient[3] = {0.25f, 0.25f, 0.3f};
    const float fog[3] = {0.2f, 0.4f, 0.6f};
    struct Face { const char* name; int x, y; float albedo[3]; float depth, ndotl; bool deferred; };
    const Face faces[] = {
        {"floor's front (deferred)", 400, 560, {0.7f, 0.7f, 0.7f}, 5.0f, 0.5566704f, true},
        {"left cube's front (deferred)", 400, 420, {0.8f, 0.3f, 0.3f}, 8.5f, 0.5566704f, true},
        {"floor's top (deferred)", 300, 470, {0.7f, 0.7f, 0.7f}, 0, 0.7660444f, true},
        {"floor under the box's shadow (deferred)", 575, 423, {0.7f, 0.7f, 0.7f}, 0, 0.0f, true},
        {"floor's front (forward)", 1000, 560, {0.7f, 0.7f, 0.7f}, 5.0f, 0.5566704f, false},
        {"left cube's front (forward)", 730, 420, {0.8f, 0.3f, 0.3f}, 8.5f, 0.5566704f, false},
    };
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        zeruz_test::TempDir dir;
        const std::string shot = dir.File("deferred.png"), out = dir.File("out.txt");
        const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                    " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 3 --screenshot " + zeruz_test::Quote(shot) +
                                    " -- " + setting + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << setting << ": " << zeruz_test::ReadFile(out);
        const zeruz_test::Png png = zeruz_test::ReadPng(shot);
        ASSERT_TRUE(png.read) << setting;
        ASSERT_EQ(png.width, 1334);
        ASSERT_EQ(png.height, 750);
        for (const Face& face : faces)
        {
            const float f = face.deferred ? 1.0f : (25.0f - face.depth) / 23.0f;
            const uint8_t* px = &png.rgba[(size_t(face.y) * png.width + face.x) * 4];
            for (int c = 0; c < 3; ++c)
            {
                const float lit = face.albedo[c] * (ambient[c] + sun[c] * face.ndotl);
                EXPECT_NEAR(px[c], 255.0f * (f * lit + (1.0f - f) * fog[c]), 2.0f) << setting << ": " << face.name << " channel " << c;
            }
            EXPECT_EQ(px[3], 255) << setting << ": " << face.name;
        }
        // The lamp's volume covers the floor near the middle; far from it
        // the floor has the sun alone.
        const float lampColour[3] = {1.0f, 0.6f, 0.2f};
        struct Lamp { int x, y; };
        for (const Lamp& at : {Lamp{660, 440}, Lamp{640, 440}, Lamp{600, 445}, Lamp{450, 460}})
        {
            const float share = LampOnFloor(at.x, at.y);
            const uint8_t* px = &png.rgba[(size_t(at.y) * png.width + at.x) * 4];
            for (int c = 0; c < 3; ++c)
            {
                const float lit = 0.7f * (ambient[c] + sun[c] * 0.7660444f + lampColour[c] * share);
                EXPECT_NEAR(px[c], 255.0f * lit, 2.0f) << setting << ": the lamp on the floor at " << at.x << "," << at.y << " channel " << c;
            }
        }
        EXPECT_GT(LampOnFloor(660, 440), 0.04f);
        EXPECT_EQ(LampOnFloor(450, 460), 0.0f);
        // The deferred half keeps the main camera's clear where nothing is.
        const uint8_t* corner = &png.rgba[0];
        EXPECT_EQ((std::vector<int>{corner[0], corner[1], corner[2]}), (std::vector<int>{51, 102, 153})) << setting;
    }
}

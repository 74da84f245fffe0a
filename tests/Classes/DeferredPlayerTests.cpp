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
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/wait.h>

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
        // The deferred half keeps the main camera's clear where nothing is.
        const uint8_t* corner = &png.rgba[0];
        EXPECT_EQ((std::vector<int>{corner[0], corner[1], corner[2]}), (std::vector<int>{51, 102, 153})) << setting;
    }
}

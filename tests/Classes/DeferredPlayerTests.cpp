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
// The point of the floor's top (y = 0) seen at pixel (x, y) of the
// 1334 x 750 shot by the main camera at (0, 1, -10), 60 degrees high; its
// view depth is the distance along z from the camera.
void FloorPoint(int px, int py, float p[3])
{
    const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f), aspect = 1334.0f / 750.0f;
    const float dx = ((px + 0.5f) / 1334.0f * 2.0f - 1.0f) * tanHalf * aspect, dy = (1.0f - (py + 0.5f) / 750.0f * 2.0f) * tanHalf;
    const float t = -1.0f / dy;
    p[0] = dx * t;
    p[1] = 0.0f;
    p[2] = -10.0f + t;
}

// The bundle beside the player run headless for 3 frames on the device
// thread the setting names; its last frame.
void ShootBundle(const std::string& bundle, const char* setting, zeruz_test::Png& png)
{
    zeruz_test::TempDir dir;
    const std::string shot = dir.File("shot.png"), out = dir.File("out.txt");
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(zeruz_test::PlayerPath()) +
                                " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 3 --screenshot " + zeruz_test::Quote(shot) + " -- " +
                                setting + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << setting << ": " << zeruz_test::ReadFile(out);
    png = zeruz_test::ReadPng(shot);
    ASSERT_TRUE(png.read) << setting;
}

// The lamp's share on the floor's top seen at pixel (x, y).
float LampOnFloor(int px, int py)
{
    float p[3];
    FloorPoint(px, py, p);
    const float v[3] = {3.0f - p[0], 2.0f - p[1], -1.5f - p[2]};
    const float d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const float x = d2 / 25.0f;
    float a = x >= 1.0f ? 0.0f : 1.0f / (1.0f + 25.0f * x);
    if (x > 0.64f && x < 1.0f)
        a *= 1.0f - (x - 0.64f) / 0.36f;
    return 1.5f * (v[1] / std::sqrt(d2)) * a;
}
// One face of the demo at a pixel of the shot:
//   f * albedo * (ambient + sun * N.L + lamp) + (1 - f) * fog,
// f = (25 - depth) / 23 where the camera fogs, else 1; on the floor's top
// the depth and the lamp's share come from the pixel.
struct DemoFace
{
    const char* name;
    int x, y;
    float albedo[3];
    float depth, ndotl;
    bool fogged, floorTop;
};

void ExpectDemoFace(const zeruz_test::Png& png, const DemoFace& face, const char* setting)
{
    const float sun[3] = {1.0f, 0.95f, 0.85f};
    const float ambient[3] = {0.25f, 0.25f, 0.3f};
    const float fog[3] = {0.2f, 0.4f, 0.6f};
    const float lampColour[3] = {1.0f, 0.6f, 0.2f};
    float depth = face.depth, lamp = 0.0f;
    if (face.floorTop)
    {
        float p[3];
        FloorPoint(face.x, face.y, p);
        depth = p[2] + 10.0f;
        lamp = LampOnFloor(face.x, face.y);
    }
    const float f = face.fogged ? (25.0f - depth) / 23.0f : 1.0f;
    const uint8_t* px = &png.rgba[(size_t(face.y) * png.width + face.x) * 4];
    for (int c = 0; c < 3; ++c)
    {
        const float lit = face.albedo[c] * (ambient[c] + sun[c] * face.ndotl + lampColour[c] * lamp);
        EXPECT_NEAR(px[c], 255.0f * (f * lit + (1.0f - f) * fog[c]), 2.0f) << setting << ": " << face.name << " channel " << c;
    }
    EXPECT_EQ(px[3], 255) << setting << ": " << face.name;
}

// The faces both halves show, the left (main) camera's fogged or not.  The
// lamp reaches the floor near the middle, not the last of them.
std::vector<DemoFace> DemoFaces(bool mainFogged)
{
    const bool m = mainFogged;
    return {
        {"floor's front", 400, 560, {0.7f, 0.7f, 0.7f}, 5.0f, 0.5566704f, m, false},
        {"left cube's front", 400, 420, {0.8f, 0.3f, 0.3f}, 8.5f, 0.5566704f, m, false},
        {"floor's top", 300, 470, {0.7f, 0.7f, 0.7f}, 0, 0.7660444f, m, true},
        {"floor under the box's shadow", 575, 423, {0.7f, 0.7f, 0.7f}, 0, 0.0f, m, true},
        {"floor's top in the lamp's light", 660, 440, {0.7f, 0.7f, 0.7f}, 0, 0.7660444f, m, true},
        {"floor's top nearer the lamp", 640, 440, {0.7f, 0.7f, 0.7f}, 0, 0.7660444f, m, true},
        {"floor's top at the lamp's edge", 600, 445, {0.7f, 0.7f, 0.7f}, 0, 0.7660444f, m, true},
        {"floor's top beyond the lamp", 450, 460, {0.7f, 0.7f, 0.7f}, 0, 0.7660444f, m, true},
        {"floor's front (forward camera)", 1000, 560, {0.7f, 0.7f, 0.7f}, 5.0f, 0.5566704f, true, false},
        {"left cube's front (forward camera)", 730, 420, {0.8f, 0.3f, 0.3f}, 8.5f, 0.5566704f, true, false},
    };
}

// The shot of the bundle on both device threads against the faces; the
// main camera keeps its clear where nothing is.
void ExpectDemoShots(const std::string& name, bool mainFogged)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + name;
    EXPECT_GT(LampOnFloor(660, 440), 0.04f);
    EXPECT_EQ(LampOnFloor(450, 460), 0.0f);
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        zeruz_test::Png png;
        ASSERT_NO_FATAL_FAILURE(ShootBundle(bundle, setting, png));
        ASSERT_EQ(png.width, 1334);
        ASSERT_EQ(png.height, 750);
        for (const DemoFace& face : DemoFaces(mainFogged))
            ExpectDemoFace(png, face, setting);
        const uint8_t* corner = &png.rgba[0];
        EXPECT_EQ((std::vector<int>{corner[0], corner[1], corner[2]}), (std::vector<int>{51, 102, 153})) << setting;
    }
}
} // namespace

TEST(PlayerBinary, DeferredDemoLightsAndShadowsItsFacesAsTheForwardDemoDoes)
{
    ExpectDemoShots("DemoDeferred", false);
}

// The demo with its main camera drawing through the light pre-pass
// (DemoPrePass) on both device threads.  The lights' light reaches each
// object's final pass through the light buffer, and that pass fogs as the
// forward one does, so the left half shows what a forward camera would:
//   f * albedo * (ambient + sun * N.L * shadow + lamp) + (1 - f) * fog
// with f = (25 - depth) / 23, the values of the cases above.  The box's
// shadow on the floor leaves the ambient there; near the middle the lamp
// brightens the floor.  The same bundle without the pre-pass lighting shader
// shows the camera draws through the pre-pass: its objects go unlit.
TEST(PlayerBinary, PrePassDemoLightsShadowsAndFogsItsFacesAsTheForwardDemoDoes)
{
    ExpectDemoShots("DemoPrePass", true);
    // Without the pre-pass lighting shader (DemoPrePassUnlit) no light
    // reaches the pre-pass camera's objects: its floor's front keeps the
    // fogged ambient, while the forward camera's stays lit.
    const std::string player = zeruz_test::PlayerPath();
    zeruz_test::Png png;
    ASSERT_NO_FATAL_FAILURE(ShootBundle(player.substr(0, player.rfind('/') + 1) + "DemoPrePassUnlit", "-force-gfx-mt", png));
    ASSERT_EQ(png.width, 1334);
    const float ambient[3] = {0.25f, 0.25f, 0.3f};
    const float fog[3] = {0.2f, 0.4f, 0.6f};
    const float f = (25.0f - 5.0f) / 23.0f;
    const uint8_t* px = &png.rgba[(size_t(560) * png.width + 400) * 4];
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(px[c], 255.0f * (f * 0.7f * ambient[c] + (1.0f - f) * fog[c]), 2.0f) << "channel " << c;
    ExpectDemoFace(png, DemoFaces(true)[8], "without the pre-pass shader");
}

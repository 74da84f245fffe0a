// The aim bundle (DemoAim) run by the real player with an event script: the
// play action opens an aim window, and the input service's reticle and its
// ring quad stand at the cursor's place on the screen while it runs, drawn
// on the render thread through GLES.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace
{
// The fixture's numbers (descriptions/aim-fixture.txt, aim-content.txt):
// the window's goal, the quads' sizes at 1080 lines, the ring sheet's
// border share, the reticle ramp's bytes and the camera's background.
constexpr float kGoal = 0.25f;
constexpr float kReticleSize = 48.0f, kRingSize = 120.0f, kRingBorder = 8.0f / 64.0f;
constexpr int kRamp[3] = {102, 77, 26};
constexpr float kBackground[3] = {0.1f, 0.1f, 0.2f};

struct Shot
{
    zeruz_test::Png png;
    // The reticle root's pixel, the UI scale.
    float cx = 0.0f, cy = 0.0f, ui = 0.0f;
    void Expect(float dx, float dy, bool reticle, const char* what) const
    {
        // Pixel centres: the pixel holding the point.
        const int x = static_cast<int>(std::floor(cx + dx)), y = static_cast<int>(std::floor(cy - dy));
        const uint8_t* p = png.At(x, y);
        for (int c = 0; c < 3; ++c)
        {
            // The shader doubles the colour the service sends.
            const float expected = reticle ? std::min(1.0f, 2.0f * float(kRamp[c]) / 255.0f) * 255.0f : kBackground[c] * 255.0f;
            EXPECT_NEAR(p[c], expected, 2.0f) << what << " channel " << c << " at " << x << "," << y;
        }
    }
};
}  // namespace

TEST(PlayerBinary, AnAimWindowShowsTheReticleAndItsRingAtTheCursor)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoAim";
    zeruz_test::TempDir dir;
    const std::string script = dir.File("aim.events"), out = dir.File("out.txt");
    const std::string before = dir.File("before.png"), during = dir.File("during.png"), after = dir.File("after.png");
    // The window opens at 0.5 s for 3 s and is over a quarter second after.
    std::ofstream(script) << "0.5 key-down 32\n0.6 key-up 32\n";
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) +
                                " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 300 --events " + zeruz_test::Quote(script) +
                                " --screenshot-at 10:" + zeruz_test::Quote(before) + " --screenshot-at 90:" + zeruz_test::Quote(during) +
                                " --screenshot-at 290:" + zeruz_test::Quote(after) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << zeruz_test::ReadFile(out);

    for (const std::string* file : {&before, &during, &after})
    {
        Shot s;
        s.png = zeruz_test::ReadPng(*file);
        ASSERT_TRUE(s.png.read) << *file;
        const float w = float(s.png.width), h = float(s.png.height);
        s.ui = h / 1080.0f;
        // The goal puts the cursor at twice its share of the half view.
        s.cx = w * 0.5f + 2.0f * kGoal * w * 0.5f;
        s.cy = h * 0.5f - 2.0f * kGoal * h * 0.5f;
        const bool shown = file == &during;
        const float reticleHalf = 0.5f * kReticleSize * s.ui, ringHalf = 0.5f * kRingSize * s.ui;
        const float ringInner = ringHalf * (1.0f - 2.0f * kRingBorder);
        const float inBorder = 0.5f * (ringInner + ringHalf);
        s.Expect(0.0f, 0.0f, shown, "the reticle's centre");
        s.Expect(0.6f * reticleHalf, -0.6f * reticleHalf, shown, "inside the reticle");
        for (const float sign : {-1.0f, 1.0f})
        {
            s.Expect(sign * inBorder, 0.0f, shown, "the ring quad's side border");
            s.Expect(0.0f, sign * inBorder, shown, "the ring quad's top or bottom border");
        }
        // Between the reticle and the ring, and beyond the ring, the
        // background shows.
        s.Expect(0.5f * (reticleHalf + ringInner), 0.0f, false, "between the reticle and its ring");
        s.Expect(ringHalf + 8.0f, 0.0f, false, "beside the ring");
        // The view's centre, where the cursor starts, stays empty.
        s.Expect(w * 0.5f - s.cx, s.cy - h * 0.5f, false, "the view's centre");
    }
}

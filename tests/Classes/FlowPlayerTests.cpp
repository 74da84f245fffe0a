// The flow bundle (DemoFlow) run by the real player: the main session set
// up as a level played without the front end draws its overlay quad over
// the 16:9 view, the HUD's four edge bars on the view's sides and the
// letterbox bars above and below it, each pixel where the layout's rules
// put it for the screen the device gives.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "game/demo/DemoFlowScreen.h"

namespace
{
// The bundle's content (data/descriptions/gameaudio-fixture-managers.txt):
// the overlay's and the letterbox bars' flat colours, the edge bars made
// black by the set-up, the main camera's red, and the edge bar width of
// the presentation tunables in pixels of a 1920-wide screen.
const float kOverlay[3] = {0.2f, 0.4f, 0.8f};
const float kLetterbox[3] = {0.25f, 0.25f, 0.25f};
const float kEdge[3] = {0.0f, 0.0f, 0.0f};
const float kBackground[3] = {1.0f, 0.0f, 0.0f};
constexpr int kEdgeBarWidth = 24;

std::string Num(float v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
    return b;
}

TEST(PlayerBinary, FlowDrawsItsOverlayAndBarsAtTheLayoutsPixels)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoFlow";
    const struct
    {
        const char* profile;
        int width, height;
    } screens[] = {{"screen = 1024x768\nscale = 2\n", 2048, 1536}, {"screen = 480x270\nscale = 1\n", 480, 270}, {"screen = 1920x1083\nscale = 1\n", 1920, 1083}};
    for (const auto& screen : screens)
    {
        SCOPED_TRACE(screen.width);
        zeruz_test::TempDir dir;
        dir.Write("device.txt", std::string("model = iPad7,5\n") + screen.profile);
        const std::string shot = dir.File("flow.png"), out = dir.File("out.txt");
        const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " ZERUZ_SANDBOX_ROOT=" +
                                    zeruz_test::Quote(dir.File("sandbox")) + " " + zeruz_test::Quote(player) + " --headless --bundle " +
                                    zeruz_test::Quote(bundle) + " --device " + zeruz_test::Quote(dir.File("device.txt")) +
                                    " --frames 3 --screenshot " + zeruz_test::Quote(shot) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << zeruz_test::ReadFile(out);

        // The layout's rules: the largest 16:9 view, the letterbox bars'
        // rounded height and the edge bars' width at this screen.
        const float W = float(screen.width), H = float(screen.height);
        const int viewHeight = int(std::fmin(W / 1.7777778f, H) + 0.5f);
        const float vh = float(viewHeight);
        const int hb = int((H - vh) * 0.5f + 0.5f);
        const float b = float(kEdgeBarWidth) / 1920.0f * W;
        std::string logged;
        std::istringstream lines(zeruz_test::ReadFile(out));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(Game::DemoFlowScreen::kLogPrefix, 0) == 0)
                logged = line.substr(std::string(Game::DemoFlowScreen::kLogPrefix).size());
        EXPECT_EQ(logged, "screen=" + std::to_string(screen.width) + "x" + std::to_string(screen.height) + " view=" + std::to_string(screen.width) +
                              "x" + std::to_string(viewHeight) + " letterbox=" + Num(float(hb)) + " at " + Num(float(hb) * 0.5f - H * 0.5f) +
                              " edge=" + Num(b));

        const zeruz_test::Png png = zeruz_test::ReadPng(shot);
        ASSERT_TRUE(png.read);
        ASSERT_EQ(png.width, screen.width);
        ASSERT_EQ(png.height, screen.height);
        // Every pixel centre by the bands it falls in (one world unit is
        // one pixel, the origin the screen's centre); pixels within a pixel
        // of a band's edge are left out, as rasterisation may go either way.
        int checked = 0, letterboxed = 0, edged = 0, overlaid = 0;
        for (int row = 0; row < png.height; ++row)
            for (int col = 0; col < png.width; ++col)
            {
                const float x = float(col) + 0.5f - W * 0.5f, y = H * 0.5f - (float(row) + 0.5f);
                const float fromLetterbox = std::fabs(std::fabs(y) - (H * 0.5f - float(hb)));
                const float fromEdge = std::min({std::fabs(std::fabs(x) - (W * 0.5f - b)), std::fabs(std::fabs(y) - (vh * 0.5f - b)),
                                                 std::fabs(std::fabs(y) - vh * 0.5f)});
                if (fromLetterbox < 1.0f || fromEdge < 1.0f)
                    continue;
                const float* want = kBackground;
                if (std::fabs(y) > H * 0.5f - float(hb))
                    want = kLetterbox, ++letterboxed;
                else if (std::fabs(y) < vh * 0.5f && (std::fabs(x) > W * 0.5f - b || std::fabs(y) > vh * 0.5f - b))
                    want = kEdge, ++edged;
                else if (std::fabs(y) < vh * 0.5f)
                    want = kOverlay, ++overlaid;
                const uint8_t* got = png.At(col, row);
                bool near = true;
                for (int c = 0; c < 3; ++c)
                    near = near && std::fabs(float(got[c]) - std::round(want[c] * 255.0f)) <= 2.0f;
                if (!near)
                {
                    ADD_FAILURE() << "pixel (" << col << ", " << row << ") is " << int(got[0]) << " " << int(got[1]) << " " << int(got[2]);
                    return;
                }
                ++checked;
            }
        EXPECT_GT(checked, png.width * png.height / 2);
        EXPECT_GT(edged, 0);
        EXPECT_GT(overlaid, 0);
        // Bars of 0 height where the view fills the screen's height.
        EXPECT_EQ(letterboxed > 0, hb > 1);
    }
}
}  // namespace

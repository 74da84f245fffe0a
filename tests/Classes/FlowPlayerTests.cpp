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

// Three shapes, each at the smallest screen that keeps its bands apart: 4:3
// at scale 2 (letterbox bars), exactly 16:9 (none) and 16:9 with three
// lines more (bars of a pixel and a half, rounded to 2).
TEST(PlayerBinary, FlowDrawsItsOverlayAndBarsAtTheLayoutsPixels)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoFlow";
    const struct
    {
        const char* profile;
        int width, height;
    } screens[] = {{"screen = 512x384\nscale = 2\n", 1024, 768}, {"screen = 320x180\nscale = 1\n", 320, 180}, {"screen = 960x543\nscale = 1\n", 960, 543}};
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

// The banners' content (the same file): background, bar, sign and text
// colours, the offset from the screen edge and the rest poses in pixels of
// a 1080-high view; the show, idle and hide phases in seconds.
const float kBannerBackground[3] = {0.1f, 0.6f, 0.3f};
const float kBannerBar[3] = {1.0f, 1.0f, 0.0f};
const float kBannerSign[3] = {0.9f, 0.2f, 0.9f};
constexpr float kBannerOffset = 150.0f, kBannerHalfWidth = 600.0f, kBarY = 53.0f, kBarHalfHeight = 3.0f;
constexpr float kSignX = -60.0f, kSignHalf = 40.0f;

bool Near(const uint8_t* got, const float* want)
{
    for (int c = 0; c < 3; ++c)
        if (std::fabs(float(got[c]) - std::round(want[c] * 255.0f)) > 2.0f)
            return false;
    return true;
}

// The flow's two screen shapes: 16:9 at scale 1 and 4:3 at scale 2.  The
// banners are laid out in lines of a 1080-high view, so two thirds of the
// full-size screens keep their bars, text and sign many pixels wide; the
// effect is sized in screen pixels, so its screens must be wide enough for
// it and its surround at (-400, 100), and its 4:3 one (a view of 648 lines)
// would shrink it to 0.6 of its size were it scaled with the UI.
struct FlowScreen
{
    const char* profile;
    int width, height;
};
const FlowScreen kBannerScreens[] = {{"screen = 1280x720\nscale = 1\n", 1280, 720}, {"screen = 640x480\nscale = 2\n", 1280, 960}};
const FlowScreen kEffectScreens[] = {{"screen = 1280x720\nscale = 1\n", 1280, 720}, {"screen = 576x432\nscale = 2\n", 1152, 864}};
std::string FlowBundle()
{
    const std::string player = zeruz_test::PlayerPath();
    return player.substr(0, player.rfind('/') + 1) + "DemoFlow";
}

TEST(PlayerBinary, FlowShowsTheMessageBannerThenTheUnlockBannerWhereTheLayoutPutsThem)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = FlowBundle();
    for (const FlowScreen& screen : kBannerScreens)
    {
        SCOPED_TRACE(screen.width);
        zeruz_test::TempDir dir;
        dir.Write("device.txt", std::string("model = iPad7,5\n") + screen.profile);
        // At 30 frames a second both texts are queued at 1 s: the message
        // shows from there (full from 1.5 s to 7.5 s), the unlock once the
        // message has gone (about 8 s, full from 8.5 s to 10.5 s).
        const std::string message = dir.File("message.png"), unlock = dir.File("unlock.png"), out = dir.File("out.txt");
        const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " ZERUZ_SANDBOX_ROOT=" +
                                    zeruz_test::Quote(dir.File("sandbox")) + " " + zeruz_test::Quote(player) + " --headless --bundle " +
                                    zeruz_test::Quote(bundle) + " --device " + zeruz_test::Quote(dir.File("device.txt")) +
                                    " --frames 291 --screenshot-at 150:" + zeruz_test::Quote(message) + " --screenshot-at 290:" +
                                    zeruz_test::Quote(unlock) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << zeruz_test::ReadFile(out);

        const float W = float(screen.width), H = float(screen.height);
        const float vh = float(int(std::fmin(W / 1.7777778f, H) + 0.5f));
        const float s = vh / 1080.0f;
        const float rootY[2] = {H * 0.5f - kBannerOffset * s, kBannerOffset * s - H * 0.5f};
        // What the screen shows where no banner is: the bands of the first
        // test (a banner may lie over the letterbox bars).
        const float hb = float(int((H - vh) * 0.5f + 0.5f)), b = float(kEdgeBarWidth) / 1920.0f * W;
        const auto Behind = [&](float x, float y) {
            if (std::fabs(y) > H * 0.5f - hb)
                return kLetterbox;
            if (std::fabs(y) < vh * 0.5f && (std::fabs(x) > W * 0.5f - b || std::fabs(y) > vh * 0.5f - b))
                return kEdge;
            return std::fabs(y) < vh * 0.5f ? kOverlay : kBackground;
        };
        for (int shot = 0; shot < 2; ++shot)
        {
            SCOPED_TRACE(shot == 0 ? "message" : "unlock");
            const zeruz_test::Png png = zeruz_test::ReadPng(shot == 0 ? message : unlock);
            ASSERT_TRUE(png.read);
            ASSERT_EQ(png.width, screen.width);
            const auto pixel = [&](float x, float y) { return png.At(int(x + W * 0.5f), int(H * 0.5f - y)); };
            // The shown banner: background left and right of its text,
            // the bars above and below it; the other banner's place shows
            // the overlay.
            const float y = rootY[shot], other = rootY[1 - shot];
            int checked = 0;
            for (float x = 360.0f * s; x < (kBannerHalfWidth - 4.0f) * s; x += 7.0f)
                for (float sign : {-1.0f, 1.0f})
                {
                    for (float dy : {-30.0f * s, 0.0f, 30.0f * s})
                    {
                        EXPECT_TRUE(Near(pixel(sign * x, y + dy), kBannerBackground)) << sign * x << ", " << y + dy;
                        ++checked;
                    }
                    for (float bar : {kBarY * s, -kBarY * s})
                        EXPECT_TRUE(Near(pixel(sign * x, y + bar), kBannerBar)) << sign * x << ", " << y + bar;
                    const float above = y + kBarY * s + kBarHalfHeight + 3.0f;
                    EXPECT_TRUE(Near(pixel(sign * x, above), Behind(sign * x, above))) << "above the bar";
                    EXPECT_TRUE(Near(pixel(sign * x, other), Behind(sign * x, other))) << "the other banner is hidden";
                }
            EXPECT_GT(checked, 100);
            EXPECT_TRUE(Near(pixel((kBannerHalfWidth + 4.0f) * s, y), Behind((kBannerHalfWidth + 4.0f) * s, y))) << "right of the banner";

            // The text: white glyphs about the centre; the sign, on the
            // unlock banner only, its 80-pixel square left of the text.
            float textLeft = W, textRight = -W, signLeft = W, signRight = -W;
            for (float x = -W * 0.5f + 0.5f; x < W * 0.5f; x += 1.0f)
            {
                const uint8_t* p = pixel(x, y);
                if (p[0] > 240 && p[1] > 240 && p[2] > 240)
                    textLeft = std::min(textLeft, x), textRight = std::max(textRight, x);
                if (Near(p, kBannerSign))
                    signLeft = std::min(signLeft, x), signRight = std::max(signRight, x);
            }
            ASSERT_LT(textLeft, textRight) << "no text";
            EXPECT_NEAR(textLeft + textRight, 0.0f, 40.0f * s) << "centred";
            if (shot == 0)
            {
                EXPECT_EQ(signLeft, W) << "the message banner has no sign";
                continue;
            }
            ASSERT_LT(signLeft, signRight) << "no sign";
            EXPECT_NEAR(signRight - signLeft + 1.0f, 2.0f * kSignHalf * s, 2.0f);
            EXPECT_LT(signRight, textLeft);
            // Its centre sits half the text's width left of its rest x.
            EXPECT_NEAR((signLeft + signRight) * 0.5f, kSignX * s - (textRight - textLeft) * 0.5f, 8.0f * s);
        }
    }
}
const float kEffectColour[3] = {1.0f, 128.0f / 255.0f, 0.0f};
constexpr float kEffectHalfWidth = 100.0f, kEffectHalfHeight = 60.0f;

// The fixture's 2D effect, 200 x 120 screen pixels about its spawn point
// over the overlay: the effects' layer is drawn by the overlay camera, in
// pixels that no UI scale changes (the UI's is 720 / 1080 at 1280 x 720,
// 648 / 1080 at 1152 x 864).
TEST(PlayerBinary, FlowShowsA2DEffectOverTheOverlayAtItsPointInScreenPixels)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = FlowBundle();
    constexpr int kShotFrame = 345;
    for (const FlowScreen& screen : kEffectScreens)
    {
        SCOPED_TRACE(screen.width);
        zeruz_test::TempDir dir;
        dir.Write("device.txt", std::string("model = iPad7,5\n") + screen.profile);
        const std::string shot = dir.File("effect.png"), out = dir.File("out.txt");
        const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " ZERUZ_SANDBOX_ROOT=" +
                                    zeruz_test::Quote(dir.File("sandbox")) + " " + zeruz_test::Quote(player) + " --headless --bundle " +
                                    zeruz_test::Quote(bundle) + " --device " + zeruz_test::Quote(dir.File("device.txt")) + " --frames " +
                                    std::to_string(kShotFrame + 1) + " --screenshot-at " + std::to_string(kShotFrame) + ":" +
                                    zeruz_test::Quote(shot) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << zeruz_test::ReadFile(out);

        // The effect lives 2 s (60 frames at 30 a second) from its spawn.
        const std::string output = zeruz_test::ReadFile(out);
        const std::string key = std::string(Game::DemoFlowScreen::kLogPrefix) + "effect 0 at ";
        const size_t at = output.find(key);
        ASSERT_NE(at, std::string::npos) << output;
        float time = 0.0f;
        int frame = 0, valid = 0;
        ASSERT_EQ(std::sscanf(output.c_str() + at + key.size(), "%f frame %d valid=%d", &time, &frame, &valid), 3);
        EXPECT_EQ(valid, 1) << "the effect's definition and prefab are in the bundle";
        EXPECT_GE(time, Game::DemoFlowScreen::kEffectDelay);
        ASSERT_GT(kShotFrame, frame);
        ASSERT_LT(kShotFrame - frame, 55) << "the shot falls in the effect's life";

        const zeruz_test::Png png = zeruz_test::ReadPng(shot);
        ASSERT_TRUE(png.read);
        ASSERT_EQ(png.width, screen.width);
        const float W = float(screen.width), H = float(screen.height);
        const float cx = Game::DemoFlowScreen::kEffectX, cy = Game::DemoFlowScreen::kEffectY;
        int inside = 0, around = 0;
        for (int row = 0; row < png.height; ++row)
            for (int col = 0; col < png.width; ++col)
            {
                const float dx = std::fabs(float(col) + 0.5f - W * 0.5f - cx), dy = std::fabs(H * 0.5f - (float(row) + 0.5f) - cy);
                const float* want = nullptr;
                if (dx < kEffectHalfWidth - 1.0f && dy < kEffectHalfHeight - 1.0f)
                    want = kEffectColour, ++inside;
                else if ((dx > kEffectHalfWidth + 1.0f || dy > kEffectHalfHeight + 1.0f) && dx < kEffectHalfWidth + 20.0f && dy < kEffectHalfHeight + 20.0f)
                    want = kOverlay, ++around;
                if (want == nullptr)
                    continue;
                if (!Near(png.At(col, row), want))
                {
                    const uint8_t* got = png.At(col, row);
                    ADD_FAILURE() << "pixel (" << col << ", " << row << ") is " << int(got[0]) << " " << int(got[1]) << " " << int(got[2])
                                  << (want == kEffectColour ? ", inside the effect" : ", beside the effect");
                    return;
                }
            }
        EXPECT_EQ(inside, int(2.0f * kEffectHalfWidth - 2.0f) * int(2.0f * kEffectHalfHeight - 2.0f));
        EXPECT_GT(around, 0);
    }
}
}  // namespace

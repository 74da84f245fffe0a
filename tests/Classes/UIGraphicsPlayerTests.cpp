// The UI graphics bundle (DemoUIGraphics) run by the real player on a
// 480 x 270 screen: quad graphics built by the UI package's rebuild cycle,
// a stencil mask, two nested stencil masks and a rect mask, drawn into the
// player's surface with its stencil buffer; an event script's touch reaches
// the pointer-down receiver through the standalone module and the graphic
// raycaster, and a touch outside the rect mask does not.  Beside it the
// on-demand canvas bundle: a camera a script renders shows its canvas placed
// and rebuilt as the script has just left it.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "game/demo/DemoOnDemandCanvas.h"
#include "game/demo/DemoUIGraphics.h"

namespace
{
// Canvas units are pixels with the origin at the screen's centre
// (240, 135), y up; PNG rows run down.  The rectangles of the scene's
// rect transforms (x0, y0, x1, y1 in screen pixels, y up):
struct Box
{
    float x0, y0, x1, y1;
};
Box Centred(float cx, float cy, float w, float h) { return {240 + cx - w / 2, 135 + cy - h / 2, 240 + cx + w / 2, 135 + cy + h / 2}; }
const Box kMaskA = Centred(-150, 0, 100, 100), kChildA = Centred(-150, 0, 200, 200);
const Box kOuterB = Centred(0, 0, 100, 100), kInnerB = Centred(50, 50, 100, 100);
const Box kRectC = Centred(160, 0, 100, 60), kChildC = Centred(160, 0, 160, 160);

zeruz_test::TapRun RunGraphics(float x, float y)
{
    zeruz_test::TapRun run = zeruz_test::RunBundleWithTap("DemoUIGraphics", x, y, Game::kUIGraphicsLogPrefix);
    EXPECT_TRUE(run.exited) << run.log;
    return run;
}

// The pixel at screen point (x, y up), 2 pixels inside from the given
// corner direction so that edges' rasterisation plays no part.
const uint8_t* At(const zeruz_test::Png& png, float x, float y) { return png.At(static_cast<int>(x), static_cast<int>(270.0f - y)); }

enum class Want
{
    Background,
    Red,
    Green,
    Yellow
};

void Expect(const zeruz_test::Png& png, float x, float y, Want want, const char* where)
{
    const uint8_t* p = At(png, x, y);
    SCOPED_TRACE(std::string(where) + " at " + std::to_string(x) + ", " + std::to_string(y));
    const int expected[4][3] = {{51, 51, 64}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p[c], expected[static_cast<int>(want)][c], 6) << "channel " << c;
}

TEST(PlayerBinary, UIGraphicsShowOnlyInsideTheirMasksAndATouchReachesThePressedGraphicThroughItsRectMask)
{
    const float cx = (kChildC.x0 + kChildC.x1) / 2, cy = (kChildC.y0 + kChildC.y1) / 2;
    // Inside the yellow graphic but above the rect mask's top edge.
    const float outsideY = kRectC.y1 + 20;
    std::future<zeruz_test::TapRun> beside = std::async(std::launch::async, RunGraphics, cx, outsideY);
    const zeruz_test::TapRun on = RunGraphics(cx, cy);
    const zeruz_test::TapRun off = beside.get();

    char at[64];
    std::snprintf(at, sizeof at, "%.1f %.1f", static_cast<double>(cx), static_cast<double>(cy));
    ASSERT_EQ(on.lines.size(), 1u) << testing::PrintToString(on.lines);
    EXPECT_EQ(on.lines[0].find(std::string("down on ChildC at ") + at + " frame "), 0u) << on.lines[0];
    EXPECT_TRUE(off.lines.empty()) << testing::PrintToString(off.lines);

    const zeruz_test::Png& png = on.shot;
    ASSERT_TRUE(png.read);
    ASSERT_EQ(png.width, 480);
    ASSERT_EQ(png.height, 270);
    // The 100 x 100 mask over its 200 x 200 child: red inside, the child's
    // rest not drawn (and the mask's blue covered).
    Expect(png, kMaskA.x0 + 2, kMaskA.y0 + 2, Want::Red, "mask A's lower left");
    Expect(png, kMaskA.x1 - 2, kMaskA.y1 - 2, Want::Red, "mask A's upper right");
    Expect(png, kMaskA.x0 - 3, (kMaskA.y0 + kMaskA.y1) / 2, Want::Background, "left of mask A, inside its child");
    Expect(png, kChildA.x0 + 5, kChildA.y0 + 20, Want::Background, "child A's corner outside the mask");
    Expect(png, (kMaskA.x0 + kMaskA.x1) / 2, kMaskA.y1 + 3, Want::Background, "above mask A");
    // Nested hidden masks: green only in the intersection of both.
    const Box both = {kInnerB.x0, kInnerB.y0, kOuterB.x1, kOuterB.y1};
    Expect(png, (both.x0 + both.x1) / 2, (both.y0 + both.y1) / 2, Want::Green, "the masks' intersection");
    Expect(png, both.x0 + 2, both.y0 + 2, Want::Green, "the intersection's lower left");
    Expect(png, both.x1 - 2, both.y1 - 2, Want::Green, "the intersection's upper right");
    Expect(png, kOuterB.x0 + 10, kOuterB.y0 + 10, Want::Background, "the outer mask only (its graphic is hidden)");
    Expect(png, kInnerB.x1 - 10, kInnerB.y1 - 10, Want::Background, "the inner mask only");
    Expect(png, both.x1 + 3, (both.y0 + both.y1) / 2, Want::Background, "right of the intersection");
    // The rect mask clips its 160 x 160 child to the canvas clip rectangle.
    Expect(png, kRectC.x0 + 2, kRectC.y0 + 2, Want::Yellow, "rect mask's lower left");
    Expect(png, kRectC.x1 - 2, kRectC.y1 - 2, Want::Yellow, "rect mask's upper right");
    Expect(png, cx, kRectC.y1 + 3, Want::Background, "above the rect mask, inside its child");
    Expect(png, kRectC.x0 - 3, cy, Want::Background, "left of the rect mask, inside its child");
    Expect(png, cx, kChildC.y0 + 5, Want::Background, "the child's bottom outside the rect mask");
}

// The on-demand canvas bundle (DemoOnDemandCanvas) on the small screen
// (320 x 180): each frame a script moves the capture camera 100 to the right,
// colours the quad of its camera-plane canvas and renders the camera itself
// before the frame's canvas step.  The last frame's picture shows the quad
// placed on the camera where it now stands (the canvas 5 in front of it, the
// quad's 60 x 60 canvas units covering pixels 130 to 190 across and 60 to 120
// up) in that frame's colour, over the camera's (0.1, 0.2, 0.3).
TEST(PlayerBinary, ACameraRenderedByAScriptShowsItsCanvasPlacedAndRebuiltForThatFrame)
{
    const zeruz_test::TapRun run = zeruz_test::RunBundleForScreenshot("DemoOnDemandCanvas", 6, "", zeruz_test::kSmallDeviceProfile);
    ASSERT_TRUE(run.exited) << run.log;
    const std::vector<std::string> lines = zeruz_test::ScriptLines(run.log, Game::kOnDemandCanvasLogPrefix);
    ASSERT_GE(lines.size(), 2u) << run.log;
    int frame = -1;
    char colour[8] = {};
    float x = 0;
    ASSERT_EQ(std::sscanf(lines.back().c_str(), "frame %d rendered %7s at %f", &frame, colour, &x), 3) << lines.back();
    EXPECT_FLOAT_EQ(x, Game::kOnDemandCanvasStep * static_cast<float>(frame));
    const bool red = std::string(colour) == "red";
    EXPECT_EQ(red, (frame & 1) != 0) << lines.back();

    const zeruz_test::Png& png = run.shot;
    ASSERT_TRUE(png.read);
    ASSERT_EQ(png.width, 320);
    ASSERT_EQ(png.height, 180);
    const struct
    {
        const char* what;
        int x, y;  // pixels, y up
        int r, g, b;
    } probes[] = {
        {"the quad's centre", 160, 90, red ? 255 : 0, red ? 0 : 255, 0},
        {"inside its lower left corner", 133, 63, red ? 255 : 0, red ? 0 : 255, 0},
        {"inside its upper right corner", 187, 117, red ? 255 : 0, red ? 0 : 255, 0},
        {"left of the quad", 125, 90, 26, 51, 76},
        {"above the quad", 160, 125, 26, 51, 76},
        {"the screen's corner", 5, 5, 26, 51, 76},
    };
    for (const auto& p : probes)
    {
        const uint8_t* px = png.At(p.x, 179 - p.y);
        SCOPED_TRACE(std::string(p.what) + " in the picture of " + lines.back());
        EXPECT_NEAR(px[0], p.r, 6);
        EXPECT_NEAR(px[1], p.g, 6);
        EXPECT_NEAR(px[2], p.b, 6);
    }
}
}  // namespace

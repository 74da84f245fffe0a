// The UI demo bundle (DemoUI) run by the real player on its 1334 x 750
// screen: images of the UI package (a tinted simple image, a sliced frame,
// a radial fill, a raw image of a checker) built by the rebuild cycle and
// drawn through the canvas renderers on the render thread.
#include "tests/Classes/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Canvas units are screen pixels (the canvas's scale is 1 on this screen),
// origin at the screen's centre, y up; PNG rows run down.  The rectangles
// of the scene's rect transforms, in screen pixels with y up:
constexpr float kWidth = 1334, kHeight = 750;
struct Box
{
    float x0, y0, x1, y1;
    float X(float f) const { return x0 + (x1 - x0) * f; }
    float Y(float f) const { return y0 + (y1 - y0) * f; }
};
Box Centred(float cx, float cy, float w, float h) { return {kWidth / 2 + cx - w / 2, kHeight / 2 + cy - h / 2, kWidth / 2 + cx + w / 2, kHeight / 2 + cy + h / 2}; }
const Box kTinted = Centred(-170, 60, 100, 80), kFrame = Centred(-50, 60, 100, 80), kRadial = Centred(70, 60, 100, 80), kChecker = Centred(180, 60, 80, 80);

struct Rgb
{
    int r, g, b;
};
constexpr Rgb kBackground{51, 51, 64}, kTint{230, 77, 51}, kBorder{40, 80, 200}, kCentre{240, 220, 120}, kGreen{51, 204, 77}, kWhite{255, 255, 255},
    kBlack{0, 0, 0};

void Expect(const zeruz_test::Png& png, float x, float y, Rgb want, const std::string& where)
{
    const uint8_t* p = png.At(static_cast<int>(x), static_cast<int>(kHeight - y));
    SCOPED_TRACE(where + " at " + std::to_string(x) + ", " + std::to_string(y));
    EXPECT_NEAR(p[0], want.r, 6);
    EXPECT_NEAR(p[1], want.g, 6);
    EXPECT_NEAR(p[2], want.b, 6);
}

TEST(PlayerBinary, UIDemoDrawsTintedSlicedFilledAndRawImagesWhereTheirRectTransformsPutThem)
{
    const zeruz_test::TapRun run = zeruz_test::RunBundleForScreenshot("DemoUI", 10, "");
    ASSERT_TRUE(run.exited) << run.log;
    const zeruz_test::Png& png = run.shot;
    ASSERT_TRUE(png.read);
    ASSERT_EQ(png.width, static_cast<int>(kWidth));
    ASSERT_EQ(png.height, static_cast<int>(kHeight));

    Expect(png, kTinted.X(0.5f), kTinted.Y(0.5f), kTint, "the tinted image");
    Expect(png, kTinted.x0 + 2, kTinted.y1 - 2, kTint, "the tinted image's upper left");
    Expect(png, kTinted.x0 - 3, kTinted.Y(0.5f), kBackground, "left of the tinted image");

    // 8-unit borders of the frame at every corner, its centre colour inside.
    Expect(png, kFrame.x0 + 3, kFrame.y0 + 3, kBorder, "the frame's lower-left border");
    Expect(png, kFrame.x1 - 3, kFrame.y1 - 3, kBorder, "the frame's upper-right border");
    Expect(png, kFrame.x0 + 3, kFrame.y1 - 3, kBorder, "the frame's upper-left border");
    Expect(png, kFrame.x1 - 6, kFrame.Y(0.5f), kBorder, "the frame's right border");
    Expect(png, kFrame.x0 + 11, kFrame.y0 + 11, kCentre, "just inside the frame's border");
    Expect(png, kFrame.X(0.5f), kFrame.Y(0.5f), kCentre, "the frame's centre");

    // A quarter filled clockwise from the lower left: that quarter only.
    Expect(png, kRadial.X(0.25f), kRadial.Y(0.25f), kGreen, "the filled quarter");
    Expect(png, kRadial.x0 + 2, kRadial.y0 + 2, kGreen, "the filled quarter's corner");
    Expect(png, kRadial.X(0.75f), kRadial.Y(0.25f), kBackground, "the lower-right quarter");
    Expect(png, kRadial.X(0.25f), kRadial.Y(0.75f), kBackground, "the upper-left quarter");
    Expect(png, kRadial.X(0.75f), kRadial.Y(0.75f), kBackground, "the upper-right quarter");

    // 4 x 4 cells of 20 units, the lower-left one white.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            Expect(png, kChecker.x0 + 20 * i + 10, kChecker.y0 + 20 * j + 10, (i + j) % 2 == 0 ? kWhite : kBlack,
                   "checker cell " + std::to_string(i) + ", " + std::to_string(j));
}
}  // namespace

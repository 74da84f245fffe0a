// The UI demo bundle (DemoUI) run by the real player on its 1334 x 750
// screen: images of the UI package (a tinted simple image, a sliced frame,
// a radial fill, a raw image of a checker), texts in the built-in font
// (wrapped and centred, best fit, outlined) and a vertical layout group,
// built by the rebuild cycle and drawn through the canvas renderers on the
// render thread.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
const Box kWrapped = Centred(-170, -80, 120, 80), kBestFit = Centred(-20, -80, 140, 40), kOutlined = Centred(140, -80, 160, 60);
// The column (80 x 200) stacks three 60-high children 10 apart from its top.
const Box kColumn = Centred(300, 20, 80, 200);
Box ColumnChild(int i) { return {kColumn.x0, kColumn.y1 - 70.0f * i - 60, kColumn.x1, kColumn.y1 - 70.0f * i}; }
// The built-in font's "I" starts 191/2048 of an em right of the pen and its
// stem is 194/2048 wide: at size 36 from 3.4 to 6.8 pixels.
constexpr float kStemFrom = 191.0f / 2048 * 36, kStemTo = 385.0f / 2048 * 36;

struct Rgb
{
    int r, g, b;
};
constexpr Rgb kBackground{51, 51, 64}, kTint{230, 77, 51}, kBorder{40, 80, 200}, kCentre{240, 220, 120}, kGreen{51, 204, 77}, kWhite{255, 255, 255},
    kBlack{0, 0, 0};

// The box (screen pixels, y up) around the pixels inside `area` whose
// channels all pass `test`; empty (x0 > x1) when there are none.
template<class Test>
Box Around(const zeruz_test::Png& png, const Box& area, Test test)
{
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (int y = static_cast<int>(area.y0); y < static_cast<int>(area.y1); ++y)
        for (int x = static_cast<int>(area.x0); x < static_cast<int>(area.x1); ++x)
        {
            const uint8_t* p = png.At(x, static_cast<int>(kHeight) - 1 - y);
            if (test(p))
            {
                b.x0 = std::min(b.x0, float(x));
                b.x1 = std::max(b.x1, float(x + 1));
                b.y0 = std::min(b.y0, float(y));
                b.y1 = std::max(b.y1, float(y + 1));
            }
        }
    return b;
}

void Expect(const zeruz_test::Png& png, float x, float y, Rgb want, const std::string& where)
{
    const uint8_t* p = png.At(static_cast<int>(x), static_cast<int>(kHeight - y));
    SCOPED_TRACE(where + " at " + std::to_string(x) + ", " + std::to_string(y));
    EXPECT_NEAR(p[0], want.r, 6);
    EXPECT_NEAR(p[1], want.g, 6);
    EXPECT_NEAR(p[2], want.b, 6);
}

TEST(PlayerBinary, UIDemoDrawsImagesTextsAndALayoutColumnWhereTheirRectTransformsPutThem)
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

    // The column's children where the vertical group put them, the gaps
    // between them background.
    const Rgb column[3] = {{230, 26, 26}, {26, 204, 51}, {26, 77, 230}};
    for (int i = 0; i < 3; ++i)
    {
        const Box c = ColumnChild(i);
        Expect(png, c.X(0.5f), c.Y(0.5f), column[i], "column child " + std::to_string(i));
        Expect(png, c.x0 + 2, c.y1 - 2, column[i], "column child " + std::to_string(i) + "'s upper left");
        Expect(png, c.x1 - 2, c.y0 + 2, column[i], "column child " + std::to_string(i) + "'s lower right");
        if (i > 0)
            Expect(png, c.X(0.5f), c.y1 + 5, kBackground, "the gap above column child " + std::to_string(i));
    }
    Expect(png, kColumn.X(0.5f), kColumn.y0 - 3, kBackground, "below the column");

    // The outlined text starts with an "I" at the left of its box, in the
    // middle: white inside the stem, the outline's red left of it.
    const float middle = kOutlined.Y(0.5f);
    Expect(png, kOutlined.x0 + (kStemFrom + kStemTo) / 2, middle, kWhite, "the outlined text's first stem");
    {
        // Four copies of the glyph's soft edge over each other: red, its
        // strength short of the outline colour's.
        const uint8_t* p = png.At(static_cast<int>(kOutlined.x0 + kStemFrom - 2), static_cast<int>(kHeight - middle));
        EXPECT_GT(p[0], 150) << "the outline left of the stem";
        EXPECT_LT(p[1], 60);
        EXPECT_LT(p[2], 70);
    }
    Expect(png, kOutlined.x0 - 3, middle, kBackground, "left of the outlined text");

    // White text wrapped into two lines centred in its box.
    const Box wrapped = Around(png, kWrapped, [](const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; });
    ASSERT_LT(wrapped.x0, wrapped.x1) << "no text drawn";
    EXPECT_NEAR((wrapped.x0 + wrapped.x1) / 2, kWrapped.X(0.5f), 3) << "centred across";
    EXPECT_NEAR((wrapped.y0 + wrapped.y1) / 2, kWrapped.Y(0.5f), 4) << "centred up and down";
    EXPECT_GT(wrapped.y1 - wrapped.y0, 30) << "two lines of size 20";
    EXPECT_GT(wrapped.x0, kWrapped.x0);
    EXPECT_LT(wrapped.x1, kWrapped.x1);

    // The best-fit text grows from size 14 to fill its 40-high box.
    const Box fit = Around(png, Box{kBestFit.x0, kBestFit.y0 - 10, kBestFit.x1 + 20, kBestFit.y1 + 10},
                           [](const uint8_t* p) { return p[0] > 200 && p[1] > 180 && p[2] < 120; });
    ASSERT_LT(fit.x0, fit.x1) << "no text drawn";
    EXPECT_GT(fit.y1 - fit.y0, 25) << "taller than size 14 draws";
    EXPECT_LE(fit.y1 - fit.y0, 40);
    EXPECT_NEAR(fit.x0, kBestFit.x0 + kStemFrom * 40 / 36, 3) << "its first stem at the box's left";
}
}  // namespace

namespace
{
// The widgets' row (data/events/ui-demo-touches.events explains the
// touches): the button, its label and the slider's track, fill and handle.
const Box kButton = Centred(-400, -250, 160, 60), kLabel = Centred(-200, -250, 200, 60), kTrack = Centred(200, -250, 300, 20);
// The handle is 20 wide and reaches 20 above and below the track; its
// centre sits at the track's left plus value x 300.
Box HandleAt(float value) { return {kTrack.X(value) - 10, kTrack.y0 - 10, kTrack.X(value) + 10, kTrack.y1 + 10}; }
constexpr Rgb kButtonColour{77, 128, 230}, kTrackGrey{89, 89, 89};
// The toggle group's two 40 x 40 boxes and their 24 x 24 check marks.
const Box kToggleA = Centred(-500, 60, 40, 40), kToggleB = Centred(-500, -20, 40, 40);
constexpr Rgb kCheck{230, 153, 26}, kBoxGrey{89, 89, 89};
// The scroll view's viewport (x 420 to 560, y -80 to 120 in canvas units)
// and its scrollbar (x 560 to 580); rows 18 high, one every 20 from the
// content's top, which sits `scrolled` above the viewport's top.
const Box kViewport = Centred(490, 20, 140, 200), kScrollbarTrack = Centred(570, 20, 20, 200);
// The dropdown's box and its caption (10 in from either side), and where
// its list opens below it (70 high, 2 under the box).
const Box kDropdown = Centred(-500, -120, 160, 30), kCaption = Centred(-500, -120, 140, 30);
const Box kListArea = {kDropdown.x0, kDropdown.y0 - 72, kDropdown.x1, kDropdown.y0 - 2};
constexpr Rgb kPinkRow{204, 102, 153}, kBlueRow{102, 153, 204}, kHandleGrey{204, 204, 204}, kTrackDark{64, 64, 77};
float RowCentre(int row, float scrolled) { return kViewport.y1 + scrolled - 20.0f * row - 9.0f; }
bool Near(const zeruz_test::Png& png, float x, float y, Rgb want)
{
    const uint8_t* p = png.At(static_cast<int>(x), static_cast<int>(kHeight - y));
    return std::abs(p[0] - want.r) <= 6 && std::abs(p[1] - want.g) <= 6 && std::abs(p[2] - want.b) <= 6;
}
// The units the content sits above the viewport's top, read from the
// scrollbar: its handle (100 of the 200 track) tops at y1 - scrolled / 2.
float ScrolledByTheHandle(const zeruz_test::Png& png)
{
    for (float y = kScrollbarTrack.y1 + 2; y > kScrollbarTrack.y0; y -= 1.0f)
        if (Near(png, kScrollbarTrack.X(0.5f), y, kHandleGrey))
            return (kScrollbarTrack.y1 - (y + 0.5f)) * 2.0f;
    return -1.0f;
}
void ExpectScrollView(const zeruz_test::Png& png, float scrolled, const std::string& when)
{
    const int first = static_cast<int>(std::ceil((scrolled - 1.0f) / 20.0f));
    for (int row = first; row < 20; ++row)
    {
        const float y = RowCentre(row, scrolled);
        if (y < kViewport.y0)
            break;
        Expect(png, kViewport.X(0.5f), y, row % 2 == 0 ? kPinkRow : kBlueRow, when + ", row " + std::to_string(row));
    }
    Expect(png, kViewport.X(0.5f), kViewport.y0 - 5, kBackground, when + ", rows clipped below the viewport");
    Expect(png, kViewport.X(0.5f), kViewport.y1 + 5, kBackground, when + ", rows clipped above the viewport");
    // The handle is half the track (200 of 400) at value 1 - scrolled / 200.
    const float value = 1.0f - scrolled / 200.0f;
    const float low = kScrollbarTrack.y0 + 200.0f * 0.5f * value, high = low + 100.0f;
    Expect(png, kScrollbarTrack.X(0.5f), (low + high) / 2, kHandleGrey, when + ", the scrollbar's handle");
    if (low - kScrollbarTrack.y0 > 10)
        Expect(png, kScrollbarTrack.X(0.5f), low - 5, kTrackDark, when + ", the track below the handle");
    if (kScrollbarTrack.y1 - high > 10)
        Expect(png, kScrollbarTrack.X(0.5f), high + 5, kTrackDark, when + ", the track above the handle");
}
// A check mark shown or hidden, the box's ring around it either way.
void ExpectToggle(const zeruz_test::Png& png, const Box& box, bool on, const std::string& name)
{
    Expect(png, box.X(0.5f), box.Y(0.5f), on ? kCheck : kBoxGrey, name + (on ? " on" : " off"));
    Expect(png, box.X(0.5f) + 10, box.Y(0.5f) + 10, on ? kCheck : kBoxGrey, name + ", the check's corner");
    Expect(png, box.X(0.5f) + 15, box.Y(0.5f), kBoxGrey, name + ", its box beside the check");
    Expect(png, box.x1 + 3, box.Y(0.5f), kBackground, name + ", right of its box");
}

// DemoUI for 60 frames, with data/events/ui-demo-touches.events or
// without; the last frame.
zeruz_test::TapRun RunDemoUI(bool touches)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string source = ZERUZ_DEMO_LEVEL_DESCRIPTION;
    const std::string script = source.substr(0, source.rfind("data/descriptions/")) + "data/events/ui-demo-touches.events";
    zeruz_test::TempDir dir;
    const std::string shot = dir.File("shot.png"), out = dir.File("out.txt");
    std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) + " --headless --bundle " +
                          zeruz_test::Quote(player.substr(0, player.rfind('/') + 1) + "DemoUI") + " --frames 60";
    if (touches)
        command += " --events " + zeruz_test::Quote(script);
    command += " --screenshot " + zeruz_test::Quote(shot) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    zeruz_test::TapRun run;
    run.exited = WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
    run.log = zeruz_test::ReadFile(out);
    run.shot = zeruz_test::ReadPng(shot);
    return run;
}

int BrightPixels(const zeruz_test::Png& png, const Box& area)
{
    int n = 0;
    for (int y = static_cast<int>(area.y0); y < static_cast<int>(area.y1); ++y)
        for (int x = static_cast<int>(area.x0); x < static_cast<int>(area.x1); ++x)
        {
            const uint8_t* p = png.At(x, static_cast<int>(kHeight) - 1 - y);
            n += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    return n;
}

TEST(PlayerBinary, UIDemoShowsItsButtonInItsNormalColourAndItsSliderAtHalf)
{
    const zeruz_test::TapRun still = RunDemoUI(false);
    ASSERT_TRUE(still.exited) << still.log;
    ASSERT_TRUE(still.shot.read);
    EXPECT_EQ(still.log.find("Exception"), std::string::npos) << still.log;

    // The button in its normal colour (the normal tint is white), "Tap"
    // ending well left of the label's middle, the handle and fill at 0.5.
    Expect(still.shot, kButton.X(0.5f), kButton.Y(0.5f), kButtonColour, "button, normal");
    EXPECT_GT(BrightPixels(still.shot, Box{kLabel.x0, kLabel.y0, kLabel.X(0.4f), kLabel.y1}), 20) << "the label's \"Tap\"";
    EXPECT_EQ(BrightPixels(still.shot, Box{kLabel.X(0.4f), kLabel.y0, kLabel.x1, kLabel.y1}), 0);
    Expect(still.shot, HandleAt(0.5f).X(0.5f), HandleAt(0.5f).Y(0.9f), kWhite, "handle at 0.5, above the track");
    Expect(still.shot, HandleAt(0.5f).X(0.5f), HandleAt(0.5f).Y(0.1f), kWhite, "handle at 0.5, below the track");
    Expect(still.shot, HandleAt(0.5f).x0 - 2, HandleAt(0.5f).Y(0.9f), kBackground, "left of the handle, above the track");
    Expect(still.shot, kTrack.X(0.45f), kTrack.Y(0.5f), kGreen, "fill up to 0.5");
    Expect(still.shot, kTrack.X(0.01f), kTrack.Y(0.5f), kGreen, "fill from the track's left");
    Expect(still.shot, kTrack.X(0.55f), kTrack.Y(0.5f), kTrackGrey, "track past 0.5");
    Expect(still.shot, kTrack.X(0.99f), kTrack.Y(0.5f), kTrackGrey, "track to its right end");
    ExpectToggle(still.shot, kToggleA, true, "ToggleA");
    ExpectToggle(still.shot, kToggleB, false, "ToggleB");
    ExpectScrollView(still.shot, 0.0f, "the scroll view at its top");
    // The dropdown shows its first option, "One" (about 35 wide at size 18),
    // and no list.
    EXPECT_GT(BrightPixels(still.shot, Box{kCaption.x0, kCaption.y0, kCaption.x0 + 36, kCaption.y1}), 20) << "\"One\"";
    EXPECT_EQ(BrightPixels(still.shot, Box{kCaption.x0 + 38, kCaption.y0, kCaption.x1, kCaption.y1}), 0);
    Expect(still.shot, kDropdown.X(0.9f), kDropdown.Y(0.5f), kBoxGrey, "the dropdown's box");
    Expect(still.shot, kListArea.X(0.5f), kListArea.Y(0.5f), kBackground, "no list under the dropdown");
}
TEST(PlayerBinary, UIDemoTapsRunTheButtonsListenerAndSwitchTheToggleGroupAndTheDragMovesTheSlider)
{
    const zeruz_test::TapRun still = RunDemoUI(false);
    const zeruz_test::TapRun touched = RunDemoUI(true);
    ASSERT_TRUE(still.exited) << still.log;
    ASSERT_TRUE(touched.exited) << touched.log;
    ASSERT_TRUE(still.shot.read);
    ASSERT_TRUE(touched.shot.read);
    EXPECT_EQ(touched.log.find("Exception"), std::string::npos) << touched.log;
    EXPECT_EQ(touched.log.find("Persistent listener method"), std::string::npos) << touched.log;

    // The tap's click sets the label to "Clicked": a longer word, so glyph
    // pixels now reach past the label's left 40 %, where "Tap" has none.
    EXPECT_EQ(BrightPixels(still.shot, Box{kLabel.X(0.4f), kLabel.y0, kLabel.x1, kLabel.y1}), 0);
    EXPECT_GT(BrightPixels(touched.shot, Box{kLabel.X(0.4f), kLabel.y0, kLabel.X(0.6f), kLabel.y1}), 20) << "\"Clicked\" past \"Tap\"";
    int differing = 0;
    for (int y = static_cast<int>(kLabel.y0); y < static_cast<int>(kLabel.y1); ++y)
        for (int x = static_cast<int>(kLabel.x0); x < static_cast<int>(kLabel.x1); ++x)
            differing += still.shot.At(x, static_cast<int>(kHeight) - 1 - y)[0] != touched.shot.At(x, static_cast<int>(kHeight) - 1 - y)[0];
    EXPECT_GT(differing, 100) << "the label's glyphs changed";
    // The press then went to the slider, so the button is back to normal.
    Expect(touched.shot, kButton.X(0.5f), kButton.Y(0.5f), kButtonColour, "button after the tap, not selected");

    // The handle was grabbed 6 points right of its centre and let go at
    // x 993 (points from the left, one pixel a point), so its centre ends at
    // 987: value (987 - track left) / 300 = 0.9.
    const float end = (993.0f - 6.0f - kTrack.x0) / (kTrack.x1 - kTrack.x0);
    ASSERT_NEAR(end, 0.9f, 1e-4f);
    const Box handle = HandleAt(end);
    EXPECT_GT(BrightPixels(touched.shot, Box{handle.x0 + 2, handle.Y(0.8f), handle.x1 - 2, handle.y1 - 2}), 60) << "handle above the track at 0.9";
    EXPECT_GT(BrightPixels(touched.shot, Box{handle.x0 + 2, handle.y0 + 2, handle.x1 - 2, handle.Y(0.2f)}), 60) << "handle below the track at 0.9";
    EXPECT_EQ(BrightPixels(touched.shot, Box{HandleAt(0.5f).x0, handle.Y(0.8f), HandleAt(0.5f).x1, handle.y1 - 2}), 0) << "nothing left at 0.5";
    Expect(touched.shot, handle.x0 - 2, handle.Y(0.9f), kBackground, "left of the moved handle, above the track");
    Expect(touched.shot, kTrack.X(0.55f), kTrack.Y(0.5f), kGreen, "fill past 0.5");
    Expect(touched.shot, kTrack.X(end - 0.05f), kTrack.Y(0.5f), kGreen, "fill up to the handle");
    Expect(touched.shot, kTrack.X(end + 0.06f), kTrack.Y(0.5f), kTrackGrey, "track right of the handle");

    // The tap on ToggleB turns it on and, through the group, ToggleA off.
    ExpectToggle(touched.shot, kToggleA, false, "ToggleA after the tap on B");
    ExpectToggle(touched.shot, kToggleB, true, "ToggleB after its tap");
    // The drag on the rows raised the content by the drag's length after
    // the drag started: where it starts depends on how the host's frames
    // group the touch's moves against the drag threshold, so the rows give
    // the offset, between the 25 of the last move and the 100 of the whole
    // drag, and the scrollbar must show the same position.
    const float scrolled = ScrolledByTheHandle(touched.shot);
    EXPECT_GE(scrolled, 20.0f) << "the content rose";
    EXPECT_LE(scrolled, 105.0f);
    ExpectScrollView(touched.shot, scrolled, "the scroll view dragged " + std::to_string(scrolled) + " up");

    // The taps opened the dropdown and chose its third entry: the caption
    // reads the longer "Three" and the list has faded and gone.
    EXPECT_GT(BrightPixels(touched.shot, Box{kCaption.x0 + 38, kCaption.y0, kCaption.x0 + 60, kCaption.y1}), 10) << "\"Three\"";
    for (float f : {0.1f, 0.5f, 0.9f})
        Expect(touched.shot, kListArea.X(0.5f), kListArea.Y(f), kBackground, "the closed list is gone");
    EXPECT_NEAR(ScrolledByTheHandle(still.shot), 0.0f, 1.5f) << "at the top without touches";
}
}  // namespace

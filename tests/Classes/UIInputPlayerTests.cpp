// The UI demo bundle's input field in the real player on its 1334 x 750
// screen: its placeholder while empty; and, in a copy of the bundle that
// also holds the test player's keyboard typist, a tap injected through the
// headless host that opens the on-screen keyboard model, "Hello" typed into
// the model, and the label's glyphs drawn where its generator put them.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using zeruz_test::Quote;

// Canvas units are screen pixels, origin at the screen's centre, y up; the
// PNG's rows run down.
constexpr float kWidth = 1334, kHeight = 750;
struct Box
{
    float x0, y0, x1, y1;
    float X(float f) const { return x0 + (x1 - x0) * f; }
    float Y(float f) const { return y0 + (y1 - y0) * f; }
    Box Grown(float d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
    bool Holds(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
Box Centred(float cx, float cy, float w, float h) { return {kWidth / 2 + cx - w / 2, kHeight / 2 + cy - h / 2, kWidth / 2 + cx + w / 2, kHeight / 2 + cy + h / 2}; }
// The field (-300, 250) 320 x 50; its label and placeholder inset 10 left
// and right, 5 above and below.
const Box kField = Centred(-300, 250, 320, 50);
const Box kLabel{kField.x0 + 10, kField.y0 + 5, kField.x1 - 10, kField.y1 - 5};

// The placeholder's (0.5, 0.5, 0.5) over the white box, anti-aliased edges
// included; the label's (0.1, 0.1, 0.1) cores.
bool Greyish(const uint8_t* p) { return p[0] > 90 && p[0] < 200 && std::abs(p[0] - p[1]) < 8 && std::abs(p[1] - p[2]) < 8; }
bool Dark(const uint8_t* p) { return p[0] < 90 && p[1] < 90 && p[2] < 90; }

struct Found
{
    int count = 0;
    Box box{1e9f, 1e9f, -1e9f, -1e9f};
};
template<class Test>
Found Pixels(const zeruz_test::Png& png, const Box& area, Test test, const Box* except = nullptr)
{
    Found f;
    for (int y = static_cast<int>(area.y0); y < static_cast<int>(area.y1); ++y)
        for (int x = static_cast<int>(area.x0); x < static_cast<int>(area.x1); ++x)
        {
            if (except != nullptr && except->Holds(x + 0.5f, y + 0.5f))
                continue;
            if (!test(png.At(x, static_cast<int>(kHeight) - 1 - y)))
                continue;
            ++f.count;
            f.box = {std::min(f.box.x0, float(x)), std::min(f.box.y0, float(y)), std::max(f.box.x1, float(x + 1)), std::max(f.box.y1, float(y + 1))};
        }
    return f;
}

void ExpectWhite(const zeruz_test::Png& png, float x, float y, const char* where)
{
    const uint8_t* p = png.At(static_cast<int>(x), static_cast<int>(kHeight - y));
    EXPECT_GT(p[0], 245) << where;
    EXPECT_GT(p[1], 245) << where;
    EXPECT_GT(p[2], 245) << where;
}

std::string BesidePlayer(const std::string& name)
{
    const std::string player = zeruz_test::PlayerPath();
    return player.substr(0, player.rfind('/') + 1) + name;
}

// The placeholder's pixels in the demo as it starts.
Found PlaceholderPixels(const zeruz_test::Png& png) { return Pixels(png, kLabel, Greyish); }

TEST(PlayerBinary, UIDemoShowsItsEmptyInputFieldWithItsPlaceholder)
{
    const zeruz_test::TapRun run = zeruz_test::RunBundleForScreenshot("DemoUI", 10, "");
    ASSERT_TRUE(run.exited) << run.log;
    ASSERT_TRUE(run.shot.read);
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    ExpectWhite(run.shot, kField.x0 + 3, kField.y0 + 3, "the field's lower left");
    ExpectWhite(run.shot, kField.x1 - 3, kField.y1 - 3, "the field's upper right");
    ExpectWhite(run.shot, kField.X(0.9f), kField.Y(0.5f), "right of the placeholder");
    // "Type here" at size 30, middle left: from the label's left edge over
    // less than half its width, around its middle.
    const Found grey = PlaceholderPixels(run.shot);
    EXPECT_GT(grey.count, 300);
    EXPECT_GE(grey.box.x0, kLabel.x0);
    EXPECT_LT(grey.box.x0, kLabel.x0 + 6);
    EXPECT_GT(grey.box.x1, kLabel.X(0.3f));
    EXPECT_LT(grey.box.x1, kLabel.X(0.5f));
    EXPECT_LT(grey.box.y0, kLabel.Y(0.4f));
    EXPECT_GT(grey.box.y1, kLabel.Y(0.6f));
    EXPECT_EQ(Pixels(run.shot, kField, Dark).count, 0) << "the empty label draws nothing";
}

// DemoUI as the test player builds it again with the keyboard typist
// (MonoScript 2739) watching the field's label (134013) and typing "Hello".
std::string MakeTypistBundle(const zeruz_test::TempDir& dir)
{
    const std::string bundle = dir.File("DemoUITyped");
    const std::string copy = "cp -r " + Quote(BesidePlayer("DemoUI")) + " " + Quote(bundle);
    EXPECT_EQ(std::system(copy.c_str()), 0);
    const std::string build = BesidePlayer("");
    std::string managers = zeruz_test::ReadFile(build + "../data/managers/uidemo.txt");
    EXPECT_NE(managers.find("\nscript 104\n"), std::string::npos);
    managers.replace(managers.find("\nscript 104\n"), 12, "\nscript 104\nscript 2739\n");
    managers += "object 2739 MonoScript\nname KeyboardTypist\nclass KeyboardTypist\nnamespace PlayerTests\nassembly Game.dll\n";
    std::string scene = zeruz_test::ReadFile(std::string(ZERUZ_DEMO_LEVEL_DESCRIPTION).substr(0, std::string(ZERUZ_DEMO_LEVEL_DESCRIPTION).rfind('/') + 1) +
                                             "ui-demo.txt");
    EXPECT_FALSE(scene.empty());
    scene += "\nobject 134100 GameObject\nname Typist\nactive 1\ncomponent 134101\ncomponent 134102\n\nobject 134101 Transform\n\n"
             "object 134102 MonoBehaviour\nscript 1:2739\nenabled 1\nfield m_Keys Hello\nfield m_Label 134013\n";
    const std::string managersText = dir.Write("typist-managers.txt", managers);
    const std::string sceneText = dir.Write("typist-level0.txt", scene);
    const std::string command = Quote(BesidePlayer("zeruz-test-databuilder")) + " " + Quote(managersText) + " " + Quote(sceneText) + " " +
                                Quote(bundle + "/Data") + " >" + Quote(dir.File("typist-builder.txt")) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << zeruz_test::ReadFile(dir.File("typist-builder.txt"));
    return bundle;
}

TEST(PlayerBinary, ATapOnTheUIDemosInputFieldOpensTheKeyboardAndTypedTextReplacesThePlaceholder)
{
    zeruz_test::TempDir dir;
    const std::string bundle = MakeTypistBundle(dir);
    // Points are pixels on the default device, y down: the field's centre.
    const float tapX = kField.X(0.5f), tapY = kHeight - kField.Y(0.5f);
    const std::string events = dir.File("tap.events"), out = dir.File("out.txt"), shot = dir.File("shot.png");
    dir.Write("tap.events", "0.3 touch-began 1 " + std::to_string(tapX) + " " + std::to_string(tapY) + "\n0.35 touch-ended 1 " +
                                std::to_string(tapX) + " " + std::to_string(tapY) + "\n");
    const std::string command = "XDG_STATE_HOME=" + Quote(dir.File("state")) + " " + Quote(BesidePlayer("zeruz-test-player")) + " --headless --bundle " +
                                Quote(bundle) + " --frames 50 --events " + Quote(events) + " --screenshot " + Quote(shot) + " >" + Quote(out) +
                                " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    const std::string log = zeruz_test::ReadFile(out);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;

    // Each key was taken by an open keyboard.
    const std::vector<std::string> lines = zeruz_test::ScriptLines(log, "[KeyboardTypist] ");
    std::string typed;
    float gx0 = 0, gy0 = 0, gx1 = 0, gy1 = 0;
    char text[64] = {};
    bool placed = false;
    for (const std::string& l : lines)
    {
        if (l.rfind("typed ", 0) == 0)
            typed += l.substr(6);
        else if (std::sscanf(l.c_str(), "glyphs %f %f %f %f %63s", &gx0, &gy0, &gx1, &gy1, text) == 5)
            placed = true;
    }
    EXPECT_EQ(typed, "Hello") << log;
    ASSERT_TRUE(placed) << log;
    EXPECT_STREQ(text, "Hello") << "the label shows the value";
    const Box glyphs{gx0, gy0, gx1, gy1};
    // The generator put the line at the label's left edge, inside it.
    EXPECT_GE(glyphs.x0, kLabel.x0 - 2);
    EXPECT_LT(glyphs.x0, kLabel.x0 + 4);
    EXPECT_LE(glyphs.x1, kLabel.x1);
    EXPECT_GE(glyphs.y0, kLabel.y0 - 4);
    EXPECT_LE(glyphs.y1, kLabel.y1 + 4);

    const zeruz_test::Png& png = zeruz_test::ReadPng(shot);
    ASSERT_TRUE(png.read);
    const Found ink = Pixels(png, kField, Dark);
    EXPECT_GT(ink.count, 150) << "\"Hello\" at size 30";
    EXPECT_GE(ink.box.x0, glyphs.x0 - 1);
    EXPECT_LE(ink.box.x1, glyphs.x1 + 1);
    EXPECT_GE(ink.box.y0, glyphs.y0 - 1);
    EXPECT_LE(ink.box.y1, glyphs.y1 + 1);
    EXPECT_LT(ink.box.x0 - glyphs.x0, 5) << "the ink fills the glyphs' box";
    EXPECT_LT(glyphs.x1 - ink.box.x1, 5);
    EXPECT_LT(ink.box.y0 - glyphs.y0, 10);
    EXPECT_LT(glyphs.y1 - ink.box.y1, 10);

    // "Type here" reached past "Hello" and below its baseline; none of it
    // is left outside the new glyphs.
    const zeruz_test::TapRun before = zeruz_test::RunBundleForScreenshot("DemoUI", 10, "");
    ASSERT_TRUE(before.shot.read);
    const Box around = glyphs.Grown(2);
    EXPECT_GT(Pixels(before.shot, kLabel, Greyish, &around).count, 100) << "the check can see the placeholder";
    EXPECT_EQ(Pixels(png, kLabel, Greyish, &around).count, 0) << "the placeholder is gone";
}
}  // namespace

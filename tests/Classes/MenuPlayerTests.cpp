// The menu widget bundle (DemoMenu) run by the real player on a 480 x 270
// device: one world unit a pixel, a dark blue background (0.1, 0.1, 0.3).
// Three menu quads 120 x 80 at y 60 drawn through the menu quad shader
// (texture x menu colour, alpha x menu alpha, blended over the frame):
//  - x -150, orange (1, 0.5, 0.25) at alpha factor A 0.5: half over the
//    background;
//  - x 0, green over a white and black strip shown a half at a time and
//    scrolled by half a width: the black half, so black;
//  - x 150, blue whose own alpha 0.5 and factors 0.5 and 0.5 give 0.125.
// And the label "MENU" at (0, -60), yellow, centred on its position; and a
// digit counter showing 345 centred at (0, -108), digits 24 x 36 at spacing
// 20 cut from a white atlas, cyan at alpha 0.5.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace
{
constexpr int kW = 480, kH = 270;
const float kBack[3] = {0.1f, 0.1f, 0.3f};

struct Expected
{
    const char* name;
    float x;
    float rgb[3];
};

// Source over destination with the source's alpha.
Expected Over(const char* name, float x, float r, float g, float b, float a)
{
    return Expected{name, x, {r * a + kBack[0] * (1.0f - a), g * a + kBack[1] * (1.0f - a), b * a + kBack[2] * (1.0f - a)}};
}

const uint8_t* Under(const zeruz_test::Png& png, float x, float y)
{
    return png.At(static_cast<int>(kW * 0.5f + x), static_cast<int>(kH * 0.5f - y));
}

bool Near(const uint8_t* p, const float* want, int tolerance = 2)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - int(std::lround(want[c] * 255.0f))) > tolerance)
            return false;
    return true;
}

std::string Rgb(const uint8_t* p) { return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]); }

bool Yellow(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] < 120; }
bool Cyan(const uint8_t* p) { return p[0] < 60 && p[1] > 90 && p[2] > 120; }
}  // namespace

TEST(PlayerBinary, MenuWidgetsShowTheirColoursAlphaFactorsScrollLabelAndDigitsThroughTheMenuShaders)
{
    zeruz_test::TempDir dir;
    dir.Write("device.txt", "model = iPhone10,3\nscreen = 480x270\nscale = 1\n");
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoMenu";
    const std::string shot = dir.File("menu.png"), out = dir.File("out.txt");
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " " +
                                zeruz_test::Quote(player) + " --headless --bundle " + zeruz_test::Quote(bundle) + " --device " +
                                zeruz_test::Quote(dir.File("device.txt")) + " --frames 30 --screenshot-at 20:" + zeruz_test::Quote(shot) + " >" +
                                zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    const std::string log = zeruz_test::ReadFile(out);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const zeruz_test::Png png = zeruz_test::ReadPng(shot);
    ASSERT_TRUE(png.read) << log;
    ASSERT_EQ(png.width, kW);
    ASSERT_EQ(png.height, kH);

    const Expected quads[] = {Over("tinted", -150.0f, 1.0f, 0.5f, 0.25f, 0.5f), Over("scrolled", 0.0f, 0.0f, 0.0f, 0.0f, 1.0f),
                              Over("faded", 150.0f, 0.0f, 0.0f, 1.0f, 0.5f * 0.5f * 0.5f)};
    for (const Expected& q : quads)
    {
        // Inside: the centre and near each corner; outside: past each edge.
        for (float dx : {-56.0f, 0.0f, 56.0f})
            for (float dy : {-36.0f, 0.0f, 36.0f})
                EXPECT_TRUE(Near(Under(png, q.x + dx, 60.0f + dy), q.rgb)) << q.name << " at " << dx << "," << dy << ": " << Rgb(Under(png, q.x + dx, 60.0f + dy));
        for (const auto& d : {std::pair<float, float>{-64.0f, 0.0f}, {64.0f, 0.0f}, {0.0f, 44.0f}, {0.0f, -44.0f}})
            EXPECT_TRUE(Near(Under(png, q.x + d.first, 60.0f + d.second), kBack)) << q.name << " outside " << d.first << "," << d.second;
    }

    // The label: yellow glyph coverage centred on (0, -60), nowhere else,
    // and the background showing between the glyphs' strokes (not blocks).
    int count = 0, left = kW, right = -1, top = kH, bottom = -1, back = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (Yellow(png.At(x, y)))
            {
                ++count;
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GT(count, 200) << "no label";
    const float cx = (left + right) * 0.5f - kW * 0.5f, cy = kH * 0.5f - (top + bottom) * 0.5f;
    EXPECT_NEAR(cx, 0.0f, 4.0f) << left << ".." << right;
    EXPECT_NEAR(cy, -60.0f, 8.0f) << top << ".." << bottom;
    EXPECT_LT(right - left, 200);
    EXPECT_LT(bottom - top, 60);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            back += Near(png.At(x, y), kBack) ? 1 : 0;
    EXPECT_GT(back, count / 2) << "the glyphs are solid blocks";

    // The counter: three digits of the cyan at half alpha, centred.
    const Expected digit = Over("digit", 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    int cyan = 0, dl = kW, dr = -1, dt = kH, db = -1, strongest = -1;
    const uint8_t* full = nullptr;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (const uint8_t* p = png.At(x, y); Cyan(p))
            {
                ++cyan;
                dl = std::min(dl, x), dr = std::max(dr, x), dt = std::min(dt, y), db = std::max(db, y);
                if (p[2] > strongest)
                    strongest = p[2], full = p;
            }
    ASSERT_GT(cyan, 100) << "no digits";
    EXPECT_NEAR((dl + dr) * 0.5f - kW * 0.5f, 0.0f, 6.0f) << dl << ".." << dr;
    EXPECT_NEAR(kH * 0.5f - (dt + db) * 0.5f, -108.0f, 6.0f) << dt << ".." << db;
    EXPECT_LE(dr - dl, 2 * 20 + 24);
    EXPECT_LE(db - dt, 36);
    EXPECT_TRUE(Near(full, digit.rgb, 6)) << "the digits' fullest pixel " << Rgb(full);
    // Three digits: three runs of columns holding cyan.
    int runs = 0;
    bool inRun = false;
    for (int x = dl; x <= dr; ++x)
    {
        bool any = false;
        for (int y = dt; y <= db && !any; ++y)
            any = Cyan(png.At(x, y));
        runs += any && !inRun ? 1 : 0;
        inRun = any;
    }
    EXPECT_EQ(runs, 3);
    std::printf("digits %d px, box %d..%d x %d..%d, fullest %s\n", cyan, dl, dr, dt, db, Rgb(full).c_str());
    std::printf("label %d px, box %d..%d x %d..%d, centre (%.1f, %.1f), background inside %d\n", count, left, right, top, bottom, cx, cy, back);
}

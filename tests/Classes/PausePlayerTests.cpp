// The pause menu in the player with its labels drawn (bin/DemoFrontEndPause,
// data/events/pause.events): the demo level paused by the pad's pause
// button shows the column with option 9's label in the selected colour
// and the others in the not-selected colour.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
std::string PauseBinDir()
{
    const std::string player = zeruz_test::PlayerPath();
    return player.substr(0, player.rfind('/') + 1);
}

// The label colours while the ramps are unauthored: selected (1, 0.85,
// 0.2), not selected (0.55, 0.55, 0.6).
bool PauseIsSelectedInk(const uint8_t* px)
{
    return px[0] > 235 && px[1] > 195 && px[1] < 235 && px[2] < 110;
}
bool PauseIsPlainInk(const uint8_t* px)
{
    return std::abs(px[0] - px[1]) <= 6 && px[0] < 200 && px[0] > 110 && px[2] > px[0];
}

// Pixels of either ink inside a button's rectangle (150 x 22 pixels about
// its centre row).
struct PauseInk
{
    int selected = 0, plain = 0, white = 0;
};
PauseInk PauseInkInButton(const zeruz_test::Png& shot, int row)
{
    PauseInk ink;
    for (int y = row - 10; y <= row + 10; ++y)
        for (int x = 167; x <= 313; ++x)
        {
            const uint8_t* px = shot.At(x, y);
            ink.selected += PauseIsSelectedInk(px) ? 1 : 0;
            ink.plain += PauseIsPlainInk(px) ? 1 : 0;
            ink.white += px[0] > 245 && px[1] > 245 && px[2] > 245 ? 1 : 0;
        }
    return ink;
}
}  // namespace

// Touch controls beside the pad: the column stands still with 162 units
// between the buttons and, option 8 hidden, its centre lifted by 81, 4
// units a pixel from the centre row 135: buttons 7, 9, 10 and 11 at pixel
// rows 74, 115, 155 and 196.  Opened by the pause button, the selection is
// 9 (resume): its label is in the selected colour, the other three in the
// not-selected one.  The events reach the level from the title and pause it
// at 14 s (frame 841); the shot is a second later.
TEST(PlayerBinary, ThePauseColumnOverTheLevelShowsItsLabelsWithOptionNineHighlighted)
{
    zeruz_test::TempDir dir;
    const std::string device = dir.File("device.txt"), out = dir.File("out.txt");
    const std::string source = ZERUZ_DEMO_LEVEL_DESCRIPTION;
    const std::string events = source.substr(0, source.rfind("data/descriptions/")) + "data/events/pause.events";
    if (std::FILE* f = std::fopen(device.c_str(), "w"))
    {
        std::fputs("screen = 480x270\nscale = 1\n", f);
        std::fclose(f);
    }
    const std::string paused = dir.File("paused.png");
    const std::string command = "ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) +
                                " " + zeruz_test::Quote(zeruz_test::PlayerPath()) + " --headless --bundle " + zeruz_test::Quote(PauseBinDir() + "DemoFrontEndPause") +
                                " --device " + zeruz_test::Quote(device) + " --frames 920 --events " + zeruz_test::Quote(events) +
                                " --screenshot-at 900:" + zeruz_test::Quote(paused) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    const std::string log = zeruz_test::ReadFile(out);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    ASSERT_NE(log.find("[TitleDriver] pause menu at frame "), std::string::npos) << log;
    const zeruz_test::Png shot = zeruz_test::ReadPng(paused);
    ASSERT_TRUE(shot.read) << log;
    const struct
    {
        int id, row;
    } buttons[] = {{7, 74}, {9, 115}, {10, 155}, {11, 196}};
    for (const auto& b : buttons)
    {
        const PauseInk ink = PauseInkInButton(shot, b.row);
        // The label keeps to its button: most of the button stays white.
        EXPECT_GT(ink.white, 147 * 21 * 3 / 4) << "option " << b.id << "'s button covered";
        if (b.id == 9)
        {
            EXPECT_GT(ink.selected, 40) << "option 9's label in the selected colour";
            EXPECT_LT(ink.plain, 10) << b.id;
        }
        else
        {
            EXPECT_GT(ink.plain, 40) << "option " << b.id << "'s label in the not-selected colour";
            EXPECT_LT(ink.selected, 10) << b.id;
        }
    }
}

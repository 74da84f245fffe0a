// The 2D fixture bundle (DemoLevel2D) run by the real player: the 2D
// camera draws the controller's sprite-sheet element, the figure and the
// figure's shot into its render texture, and the main camera shows that
// texture on the screen quad.  All three are prefabs from the bundle's
// resources.  Every pixel is checked against where the 1920 x 1080
// reference positions, the UI scale and the screen's UVs put the element's
// tinted cell, the yellow figure, its orange bullet (where the frames'
// times have carried it), the texture's background colour and the black
// around the screen.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "game/level2d/Level2DDemo.h"

namespace
{
using Game::Level2DDemo;

// Cell 5 of the data builder's sheet pattern (0, 255, 255) times the main
// phase's pink ramp (1, 128/255, 1), the controller's texture background
// (0.14117648, 0.05490196, 0.23137255) and the main camera's black.
const int kCell[3] = {0, 128, 255};
const int kBackground[3] = {36, 14, 59};
const int kBlack[3] = {0, 0, 0};
const int kFigure[3] = {255, 255, 0};
const int kShot[3] = {255, 128, 0};

// The x the figure's bullet along +x has reached after the traced frames,
// reference pixels: the driver adds each frame's delta to its clock, fires
// once the clock reaches the shot time, and the bullet rests through its
// intro, then moves by its whole-pixel speed times each frame's delta.
float ShotX(const std::string& trace)
{
    std::istringstream lines(trace);
    std::string line;
    float clock = 0.0f, start = -1.0f;
    float x = float(Level2DDemo::kFigureX) + Level2DDemo::kShotRadius;
    while (std::getline(lines, line))
    {
        const size_t at = line.find("deltaTime=");
        if (line.rfind("frame=", 0) != 0 || at == std::string::npos)
            continue;
        const float dt = std::strtof(line.c_str() + at + 10, nullptr);
        clock += dt;
        if (start < 0.0f && clock >= Level2DDemo::kShotTime)
            start = clock;
        if (start >= 0.0f && clock - start >= Level2DDemo::kShotIntro)
            x += float(int(Level2DDemo::kShotSpeed)) * dt;
    }
    return x;
}

TEST(PlayerBinary, Level2DDrawsItsElementTheFigureAndItsShotIntoTheTextureOnTheScreen)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoLevel2D";
    const struct
    {
        const char* profile;
        int width, height;
    } screens[] = {{"screen = 1920x1080\nscale = 1\n", 1920, 1080}, {"screen = 1024x768\nscale = 1\n", 1024, 768}};
    for (const auto& screen : screens)
    {
        SCOPED_TRACE(screen.width);
        zeruz_test::TempDir dir;
        dir.Write("device.txt", std::string("model = iPad7,5\n") + screen.profile);
        const std::string shot = dir.File("level2d.png"), out = dir.File("out.txt");
        // 60 frames: well past the element's intro, which ends at 0.5 s.
        const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " ZERUZ_SANDBOX_ROOT=" +
                                    zeruz_test::Quote(dir.File("sandbox")) + " " + zeruz_test::Quote(player) + " --headless --bundle " +
                                    zeruz_test::Quote(bundle) + " --device " + zeruz_test::Quote(dir.File("device.txt")) +
                                    " --frames 60 --trace-time --screenshot " + zeruz_test::Quote(shot) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << zeruz_test::ReadFile(out);
        EXPECT_EQ(zeruz_test::ReadFile(out).find("Exception"), std::string::npos) << zeruz_test::ReadFile(out);

        const zeruz_test::Png png = zeruz_test::ReadPng(shot);
        ASSERT_TRUE(png.read);
        ASSERT_EQ(png.width, screen.width);
        ASSERT_EQ(png.height, screen.height);
        const float W = float(screen.width), H = float(screen.height);
        // The 2D root's scale: the largest 16:9 view's height over 1080.
        const float ui = std::fmin(W / 1.7777778f, H) / 1080.0f;
        // The element in texture pixels (one per world unit of the 2D
        // camera, origin at the texture's centre).
        const float tw = float(Level2DDemo::kTextureWidth), th = float(Level2DDemo::kTextureHeight);
        const float cx = tw * 0.5f + ui * float(Level2DDemo::kX), cy = th * 0.5f + ui * float(Level2DDemo::kY);
        const float half = ui * Level2DDemo::kSize * 0.5f;
        // Squares of the picture: centre and half-size in texture pixels.
        // The bullet along -x has flown off the left edge by now.
        const float shotX = ShotX(zeruz_test::ReadFile(out));
        EXPECT_GT(shotX, 0.0f) << "the shot has crossed the middle";
        const struct
        {
            float x, y, half;
            const int* colour;
        } squares[] = {{cx, cy, half, kCell},
                       {tw * 0.5f + ui * float(Level2DDemo::kFigureX), th * 0.5f + ui * float(Level2DDemo::kFigureY),
                        ui * Level2DDemo::kFigureSize * 0.5f, kFigure},
                       {tw * 0.5f + ui * shotX, th * 0.5f + ui * float(Level2DDemo::kFigureY), ui * Level2DDemo::kShotSize * 0.5f, kShot}};
        // The quad's half-size in screen pixels (the main camera's
        // half-height of one unit spans H / 2 pixels), and the texture
        // pixels one screen pixel spans, the same across and up since the
        // quad is 16:9 as the texture; edges within 1.5 screen pixels may
        // go either way.
        const float qx = Level2DDemo::kScreenWidth * H * 0.25f, qy = Level2DDemo::kScreenHeight * H * 0.25f;
        const float perPixel = tw / (2.0f * qx);
        EXPECT_NEAR(perPixel, th / (2.0f * qy), 1e-3f);
        int cell = 0, background = 0, black = 0, shotPixels = 0, figure = 0;
        for (int row = 0; row < png.height; ++row)
            for (int col = 0; col < png.width; ++col)
            {
                const float x = float(col) + 0.5f - W * 0.5f, y = H * 0.5f - (float(row) + 0.5f);
                if (std::fabs(std::fabs(x) - qx) < 1.5f || std::fabs(std::fabs(y) - qy) < 1.5f)
                    continue;
                const int* want = kBlack;
                if (std::fabs(x) < qx && std::fabs(y) < qy)
                {
                    const float rx = (0.5f + x / (2.0f * qx)) * tw, ry = (0.5f + y / (2.0f * qy)) * th;
                    want = kBackground;
                    bool edge = false;
                    for (const auto& q : squares)
                    {
                        const float dx = std::fabs(rx - q.x) - q.half, dy = std::fabs(ry - q.y) - q.half;
                        if ((std::fabs(dx) < 1.5f * perPixel && dy < 1.5f * perPixel) || (std::fabs(dy) < 1.5f * perPixel && dx < 1.5f * perPixel))
                            edge = true;
                        else if (dx < 0.0f && dy < 0.0f)
                            want = q.colour;
                    }
                    if (edge)
                        continue;
                }
                const uint8_t* got = png.At(col, row);
                bool near = true;
                for (int c = 0; c < 3; ++c)
                    near = near && std::abs(int(got[c]) - want[c]) <= 2;
                if (!near)
                {
                    ADD_FAILURE() << "pixel (" << col << ", " << row << ") is " << int(got[0]) << " " << int(got[1]) << " " << int(got[2])
                                  << ", wanted " << want[0] << " " << want[1] << " " << want[2];
                    return;
                }
                (want == kCell ? cell : want == kBackground ? background : want == kBlack ? black : want == kShot ? shotPixels : figure)++;
            }
        // The cell covers (2 x half) texture pixels a side, a square of
        // 2 x half / perPixel screen pixels.
        const float side = 2.0f * half / perPixel;
        const float expectedCell = side * side;
        EXPECT_GT(float(cell), expectedCell * 0.9f);
        EXPECT_LT(float(cell), expectedCell * 1.1f);
        EXPECT_GT(background, cell);
        EXPECT_GT(black, 0);
        // The bullet's and the figure's squares, less the edge bands of
        // two screen pixels a side that were skipped.
        const float shotSide = ui * Level2DDemo::kShotSize / perPixel, figureSide = ui * Level2DDemo::kFigureSize / perPixel;
        EXPECT_GT(float(shotPixels), (shotSide - 4.0f) * (shotSide - 4.0f) * 0.9f);
        EXPECT_LT(float(shotPixels), shotSide * shotSide * 1.1f);
        EXPECT_GT(float(figure), (figureSide - 4.0f) * (figureSide - 4.0f) * 0.9f);
        EXPECT_LT(float(figure), figureSide * figureSide * 1.1f);
    }
}
}  // namespace

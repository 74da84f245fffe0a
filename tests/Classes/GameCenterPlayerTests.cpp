// The social bundle (DemoGameCenter): the demo whose main camera's probe
// signs the local player in through the social platform, loads the
// achievements, reports "demo.probe" at 50 and, after the camera has drawn,
// stamps the player's photo over the 96 x 96 pixels from (16, 16) and a
// 32 x 32 square from (128, 16), green when the loaded achievements held
// the probe's at 50 already, red when not (GUI pixels from the top left).
// The account, the photo and the achievements live in the cloud folder, so
// the second run of the player sees what the first reported.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace
{
struct SocialRun
{
    int status = -1;
    std::string out;
};

SocialRun RunSocialPlayer(const zeruz_test::TempDir& dir, const std::string& cloud, const std::string& shot)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoGameCenter";
    const std::string out = dir.File("out.txt");
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " ZERUZ_CLOUD_ROOT=" + zeruz_test::Quote(cloud) + " " +
                                zeruz_test::Quote(player) + " --headless --bundle " + zeruz_test::Quote(bundle) + " --frames 10 --screenshot " +
                                zeruz_test::Quote(shot) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    SocialRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = zeruz_test::ReadFile(out);
    return run;
}

// An 8 x 8 RGBA photo of four 4 x 4 quadrants: red top left, green top
// right, blue bottom left, white bottom right.
void WritePhoto(const std::string& path)
{
    uint8_t pixels[8 * 8 * 4];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            uint8_t* p = &pixels[(y * 8 + x) * 4];
            const bool top = y < 4, left = x < 4;
            p[0] = (top && left) || (!top && !left) ? 255 : 0;
            p[1] = (top && !left) || (!top && !left) ? 255 : 0;
            p[2] = !top ? 255 : 0;
            p[3] = 255;
        }
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = 8;
    image.height = 8;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr), 0);
}

const uint8_t* Pixel(const zeruz_test::Png& png, int x, int y) { return &png.rgba[(size_t(y) * png.width + x) * 4]; }

void ExpectRgb(const zeruz_test::Png& png, int x, int y, int r, int g, int b, const char* what)
{
    const uint8_t* p = Pixel(png, x, y);
    EXPECT_EQ(p[0], r) << what << " at " << x << ", " << y;
    EXPECT_EQ(p[1], g) << what << " at " << x << ", " << y;
    EXPECT_EQ(p[2], b) << what << " at " << x << ", " << y;
}
}  // namespace

TEST(PlayerBinary, SocialProbeShowsThePlayersPhotoAndItsReportedAchievementOutlivesTheRun)
{
    zeruz_test::TempDir dir;
    const std::string cloud = dir.File("cloud");
    ASSERT_EQ(std::system(("mkdir -p " + zeruz_test::Quote(cloud)).c_str()), 0);
    dir.Write("cloud/account.txt", "1\nG:1001\nAlice\n");
    WritePhoto(cloud + "/photo_G%3A1001.png");

    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE(round);
        const std::string shot = dir.File("social" + std::to_string(round) + ".png");
        const SocialRun run = RunSocialPlayer(dir, cloud, shot);
        ASSERT_EQ(run.status, 0) << run.out;
        const std::vector<std::string> lines = zeruz_test::ScriptLines(run.out, "Social probe: ");
        const std::vector<std::string> expected = {"authenticated 1 as Alice (G:1001)",
                                                   round == 1 ? "achievements 0, probe at 0" : "achievements 1, probe at 50",
                                                   // A report that does not raise the progress answers false.
                                                   round == 1 ? "reported 1" : "reported 0"};
        EXPECT_EQ(lines, expected) << run.out;

        const zeruz_test::Png png = zeruz_test::ReadPng(shot);
        ASSERT_TRUE(png.read);
        ASSERT_EQ(png.width, 1334);
        ASSERT_EQ(png.height, 750);
        // Twelve pixels a photo texel, four texels a quadrant: bilinear
        // filtering reads one colour between the centres of a quadrant's
        // first and last texels, pixel centres 6.5 to 41.5 from its corner.
        for (const auto& d : {std::pair{7, 7}, std::pair{41, 41}, std::pair{24, 24}, std::pair{7, 41}, std::pair{41, 7}})
        {
            ExpectRgb(png, 16 + d.first, 16 + d.second, 255, 0, 0, "photo top left");
            ExpectRgb(png, 64 + d.first, 16 + d.second, 0, 255, 0, "photo top right");
            ExpectRgb(png, 16 + d.first, 64 + d.second, 0, 0, 255, "photo bottom left");
            ExpectRgb(png, 64 + d.first, 64 + d.second, 255, 255, 255, "photo bottom right");
        }
        // The marker: red on the first run, green once the report was kept.
        for (const auto& p : {std::pair{129, 17}, std::pair{144, 32}, std::pair{158, 46}})
            ExpectRgb(png, p.first, p.second, round == 1 ? 255 : 0, round == 1 ? 0 : 255, 0, "marker");
    }
    // The kept report, in the kit's file for the player.
    const std::string stored = zeruz_test::ReadFile(cloud + "/gk_achievements_G%3A1001.txt");
    EXPECT_EQ(stored.rfind("demo.probe\t50\t0\t", 0), 0u) << stored;
}

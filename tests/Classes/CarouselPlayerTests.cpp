// The song carousel in the real player: a copy of the front end (DemoFrontEnd)
// whose screen quad's renderer is off, so the display camera (orthographic,
// 540 units half-height, clearing to black) shows the carousel pages of the
// menu layer directly on a 480 x 270 screen: 4 units a pixel, the origin at
// pixel (240, 135), y up.  Each song page carries its start button, 80
// units square at (-800 + 80 (p - 1), -380) on the page, and its music,
// eight clicks at the page's tempo (page 1 at 120 a minute, page 2 at 150);
// a locked page adds the locked layer, 220 Hz at a fifth of full scale, on
// its own channel.  The front end builds on page 1 with the title opening's
// music (660 Hz) and waits the opening's music delay, 5.714 s, before any
// page music; a pad pushed right moves it to page 2.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/services/SaveData.h"

namespace
{
constexpr double kMusicDelay = 5.714, kRate = 48000.0;
constexpr double kPage2Beat = 60.0 / 150.0;
// One frame of a 0.4 s move at 60 frames a second slides a page by
// 3840 / 24 units, 40 pixels.
constexpr int kMoveStepPixels = 40;

std::string BinDir()
{
    const std::string player = zeruz_test::PlayerPath();
    return player.substr(0, player.rfind('/') + 1);
}

// The front end's bundle rebuilt from its generated scene with the screen
// quad's renderer off.
bool MakeCarouselBundle(zeruz_test::TempDir& dir, std::string* bundle, std::string* log)
{
    const std::string bin = BinDir(), data = bin + "../data/";
    const std::string source = ZERUZ_DEMO_LEVEL_DESCRIPTION;
    const std::string root = source.substr(0, source.rfind("data/descriptions/"));
    std::string scene = zeruz_test::ReadFile(data + "bundles/DemoFrontEnd-level0.txt");
    const size_t quad = scene.find("name MenuScreenQuad\n");
    const size_t renderer = quad == std::string::npos ? quad : scene.find(" MeshRenderer\n", quad);
    if (renderer == std::string::npos)
        return *log = "no screen quad renderer in the generated scene", false;
    scene.insert(renderer + std::strlen(" MeshRenderer\n"), "enabled 0\n");
    const std::string description = dir.File("level0.txt");
    if (std::FILE* f = std::fopen(description.c_str(), "w"))
    {
        std::fputs(scene.c_str(), f);
        std::fclose(f);
    }
    *bundle = dir.File("DemoCarousel");
    const std::string build = "cp -r " + zeruz_test::Quote(bin + "DemoFrontEnd") + " " + zeruz_test::Quote(*bundle) + " && cd " + zeruz_test::Quote(root) + " && " +
                              zeruz_test::Quote(bin + "zeruz-databuilder") + " " + zeruz_test::Quote(data + "managers/frontend.txt") + " " +
                              zeruz_test::Quote(description) + " " + zeruz_test::Quote(data + "bundles/DemoRoad-level1.txt") + " " +
                              zeruz_test::Quote(*bundle + "/Data") + " >" + zeruz_test::Quote(dir.File("build.txt")) + " 2>&1";
    const bool ok = std::system(build.c_str()) == 0;
    *log = zeruz_test::ReadFile(dir.File("build.txt"));
    return ok;
}

// 480 frames (8 s) with the pad connected at 0.2 s and its stick pushed
// right from 1.0 s to 1.1 s; frames 62 and 120 kept as PNG.
int RunCarousel(zeruz_test::TempDir& dir, const std::string& bundle, const std::string& tag, std::string* log)
{
    const std::string device = dir.File("device.txt"), events = dir.File("move.events"), out = dir.File(tag + ".txt");
    if (std::FILE* f = std::fopen(device.c_str(), "w"))
    {
        std::fputs("screen = 480x270\nscale = 1\n", f);
        std::fclose(f);
    }
    if (std::FILE* f = std::fopen(events.c_str(), "w"))
    {
        std::fputs("0.2 controller-connect 0 extended wired no-motion Test Pad\n1.00 controller-axis 0 left-stick 1 0\n1.10 controller-axis 0 left-stick 0 0\n", f);
        std::fclose(f);
    }
    const std::string command = "ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " +
                                zeruz_test::Quote(zeruz_test::PlayerPath()) + " --headless --bundle " + zeruz_test::Quote(bundle) + " --device " +
                                zeruz_test::Quote(device) + " --frames 480 --events " + zeruz_test::Quote(events) + " --screenshot-at 62:" +
                                zeruz_test::Quote(dir.File(tag + "-mid.png")) + " --screenshot-at 120:" + zeruz_test::Quote(dir.File(tag + "-after.png")) +
                                " --audio-wav " + zeruz_test::Quote(dir.File(tag + ".wav")) + " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    *log = zeruz_test::ReadFile(out);
    return raw;
}

// Sets save value INDEX in the record the first run wrote.
bool SetSavedValue(const std::string& path, int32_t index, int32_t value)
{
    std::string record = zeruz_test::ReadFile(path);
    for (size_t at = 12; at + 8 <= record.size(); at += 8)
    {
        int32_t key = 0;
        std::memcpy(&key, record.data() + at, 4);
        if (key != Game::SaveData::kKeyBase + index)
            continue;
        std::memcpy(record.data() + at + 4, &value, 4);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr)
            return false;
        const bool ok = std::fwrite(record.data(), 1, record.size(), f) == record.size();
        std::fclose(f);
        return ok;
    }
    return false;
}

bool White(const zeruz_test::Png& png, int x, int y)
{
    const uint8_t* px = png.At(x, y);
    return px[0] > 250 && px[1] > 250 && px[2] > 250;
}

// Lit at all: a button fading out with the move it leaves.
bool Lit(const zeruz_test::Png& png, int x, int y)
{
    const uint8_t* px = png.At(x, y);
    return px[0] > 128 && px[1] > 128 && px[2] > 128;
}

bool Black(const zeruz_test::Png& png, int x, int y)
{
    const uint8_t* px = png.At(x, y);
    return px[0] < 3 && px[1] < 3 && px[2] < 3;
}

// What the WAV says of the page music: the opening music's first sound,
// the clicks' onsets (the page clicks start at 0.8 of full scale; the
// title's own click track stays at 0.4) and the locked layer's level in
// the 50 ms windows before the first click and a second after it.
struct MusicReading
{
    double opening = -1.0;
    std::vector<double> clicks;
    double layerBefore = 0.0, layerAfter = 0.0;
    // How sharp the first click is: its squared sample steps summed from
    // 10 ms before it to 30 ms after it.  A low-pass filter dulls it.
    double sharpness = 0.0;
};

MusicReading ReadMusic(const std::string& wav, const std::string& dat)
{
    MusicReading m;
    const std::vector<double> left = zeruz_test::WavLeftChannel(wav, dat);
    for (size_t i = 0; i < left.size(); ++i)
    {
        if (m.opening < 0.0 && std::fabs(left[i]) > 0.01)
            m.opening = double(i) / kRate;
        if (std::fabs(left[i]) > 0.7)
        {
            m.clicks.push_back(double(i) / kRate);
            i += size_t(0.1 * kRate);
        }
    }
    if (!m.clicks.empty())
    {
        const size_t first = size_t(m.clicks[0] * kRate), n = 2400;
        for (size_t i = first > 480 ? first - 480 : 1; i < first + 1440 && i < left.size(); ++i)
            m.sharpness += (left[i] - left[i - 1]) * (left[i] - left[i - 1]);
        // 220 Hz in windows clear of the clicks: 50 ms (11 periods) ending
        // 20 ms before the first one, and from 60 ms after the third one.
        if (first > n + 960)
            m.layerBefore = zeruz_test::ToneAmplitude(left, first - n - 960, n, 220.0, kRate);
        const size_t late = size_t((m.clicks[0] + 2.0 * kPage2Beat + 0.06) * kRate);
        if (late + n <= left.size())
            m.layerAfter = zeruz_test::ToneAmplitude(left, late, n, 220.0, kRate);
    }
    return m;
}

void ExpectPage2Music(const MusicReading& m, const std::string& log)
{
    ASSERT_GE(m.opening, 0.0) << log;
    ASSERT_GE(m.clicks.size(), size_t(4)) << log;
    // Nothing of the page music before the delay has run out from the build
    // (which started the opening music); then page 2's tempo, on the frame
    // the delay passes zero (a frame's time either way).
    EXPECT_NEAR(m.clicks[0] - m.opening, kMusicDelay, 0.1) << log;
    for (size_t k = 1; k < m.clicks.size(); ++k)
    {
        EXPECT_NEAR(m.clicks[k] - m.clicks[k - 1], kPage2Beat, 0.002) << "click " << k;
    }
}

TEST(PlayerBinary, ThePadMovesTheCarouselToPageTwoWhoseMusicStartsAfterTheMusicDelay)
{
    zeruz_test::TempDir dir;
    std::string bundle, log;
    ASSERT_TRUE(MakeCarouselBundle(dir, &bundle, &log)) << log;

    // A fresh save: page 2 is locked.  Its music plays through the low-pass
    // filter (500 Hz) with the locked layer beside it, and its widgets stay
    // hidden under the locked overlay.
    const int locked = RunCarousel(dir, bundle, "locked", &log);
    double lockedSharpness = 0.0;
    ASSERT_TRUE(WIFEXITED(locked) && WEXITSTATUS(locked) == 0) << log;
    EXPECT_EQ(log.find("Front end not built"), std::string::npos) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    {
        const MusicReading m = ReadMusic(dir.File("locked.wav"), dir.File("locked.dat"));
        ExpectPage2Music(m, log);
        lockedSharpness = m.sharpness;
        // The layer joins with the page music at the layer's own level
        // (the music's volume 1 times the clip's 0.2).
        EXPECT_LT(m.layerBefore, 0.01);
        EXPECT_NEAR(m.layerAfter, 0.2, 0.02);
        const zeruz_test::Png after = zeruz_test::ReadPng(dir.File("locked-after.png"));
        ASSERT_TRUE(after.read) << log;
        EXPECT_TRUE(Black(after, 60, 230)) << "a locked page's items stay faded out";
    }

    // Song 1 finished: page 2 is open.  The same push shows its widgets.
    ASSERT_TRUE(SetSavedValue(dir.File("sandbox") + "/Documents/save_%23local.dat", 16, 1));
    const int open = RunCarousel(dir, bundle, "open", &log);
    ASSERT_TRUE(WIFEXITED(open) && WEXITSTATUS(open) == 0) << log;
    {
        const MusicReading m = ReadMusic(dir.File("open.wav"), dir.File("open.dat"));
        ExpectPage2Music(m, log);
        EXPECT_LT(m.layerAfter, 0.01) << "no locked layer on an open page";
        // The open page's filter is open: its clicks keep their edges, the
        // locked page's lost most of them.
        EXPECT_LT(lockedSharpness, 0.25 * m.sharpness) << lockedSharpness << " against " << m.sharpness;

        // Mid-move (frame 62), the pages slide left by 40 pixels a frame:
        // page 1's start button (at rest over x 30..50, fading out with the
        // move) has moved a whole number of steps, page 2's is still off
        // the screen.
        const zeruz_test::Png mid = zeruz_test::ReadPng(dir.File("open-mid.png"));
        ASSERT_TRUE(mid.read) << log;
        int right = -1;
        for (int x = 0; x < mid.width; ++x)
            if (Lit(mid, x, 230))
                right = x;
        ASSERT_GE(right, 0) << "page 1's button should still show";
        const int moved = 49 - right;
        EXPECT_GT(moved, 0);
        EXPECT_LE(std::abs(moved - kMoveStepPixels * ((moved + kMoveStepPixels / 2) / kMoveStepPixels)), 1) << "moved " << moved;

        // After the move (frame 120): page 2's button at rest, centre
        // (-720, -380) units, pixels 50..70 x 220..240; page 1's gone.
        const zeruz_test::Png after = zeruz_test::ReadPng(dir.File("open-after.png"));
        ASSERT_TRUE(after.read) << log;
        ASSERT_EQ(after.width, 480);
        ASSERT_EQ(after.height, 270);
        const struct
        {
            int x, y;
            bool white;
        } probes[] = {{52, 222, true}, {68, 238, true}, {60, 230, true}, {47, 230, false}, {73, 230, false}, {60, 217, false}, {60, 243, false}, {40, 230, false}};
        for (const auto& p : probes)
        {
            EXPECT_EQ(p.white ? White(after, p.x, p.y) : Black(after, p.x, p.y), true) << p.x << "," << p.y;
        }
    }
}
}  // namespace

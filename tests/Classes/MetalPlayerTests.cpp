// The player with the Metal stand-in switched on: the demo bundle lists
// Metal first, so the shell chooses it, the engine makes the Metal device
// over the stand-in and reads its capabilities; without the switch the same
// bundle runs on OpenGL ES 3 as before.  Drawing through the Metal device
// comes with its programs, passes and present, so these runs are judged by
// their log.
#include "Classes/MetalBackendRegistration.h"
#include "Classes/ZeruzAppController.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "platform/metal/Metal.h"
#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
struct MetalPlayerRun
{
    int status = -1;
    std::string out;
    std::string err;
};

// The engine's test scene beside the player (the player's default is the game).
std::string MetalPlayerDemo()
{
    const std::string player = zeruz_test::PlayerPath();
    return player.substr(0, player.rfind('/') + 1) + "Demo";
}

MetalPlayerRun RunMetalPlayer(const zeruz_test::TempDir& dir, const std::vector<std::string>& args)
{
    std::string command = zeruz_test::Quote(zeruz_test::PlayerPath());
    for (const std::string& a : args)
        command += " " + zeruz_test::Quote(a);
    command += " >" + zeruz_test::Quote(dir.File("out.txt")) + " 2>" + zeruz_test::Quote(dir.File("err.txt")) + " </dev/null";
    const int raw = std::system(command.c_str());
    MetalPlayerRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
    run.out = zeruz_test::ReadFile(dir.File("out.txt"));
    run.err = zeruz_test::ReadFile(dir.File("err.txt"));
    return run;
}

// Pixels of two same-sized shots whose colour differs by more than one
// level in a channel.
size_t MetalPlayerPixelsApart(const zeruz_test::Png& a, const zeruz_test::Png& b)
{
    size_t differing = 0;
    for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 1)
            {
                ++differing;
                break;
            }
    return differing;
}

size_t MetalPlayerCount(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}
}

TEST(MetalPlayer, WithTheStandInTheMetalDeviceIsMadeAndWithoutItOpenGLES3Runs)
{
    for (const char* mode : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        SCOPED_TRACE(mode);
        zeruz_test::TempDir dir;
        const MetalPlayerRun metal = RunMetalPlayer(dir, {"--headless", "--bundle", MetalPlayerDemo(), "--metal", "--frames", "3", "--", mode});
        EXPECT_EQ(metal.status, 0) << metal.out << metal.err;
        EXPECT_EQ(MetalPlayerCount(metal.out, "Initializing Metal device caps: Zeruz Stand-in GPU\n"), 1u) << metal.out;
        EXPECT_NE(metal.err.find("zeruz-player: --metal: Metal was chosen\n"), std::string::npos) << metal.err;
        EXPECT_EQ(metal.err.find("the null device draws nothing"), std::string::npos) << metal.err;
        EXPECT_EQ(metal.out.find("Creating OpenGL ES"), std::string::npos) << "no GLES device besides it";
        EXPECT_EQ(metal.out.find("Metal command buffer splitting enabled"), std::string::npos);
        // Shaders read after the device exists take its renderer's programs,
        // so the built-in ones are supported on it.
        const std::string log = metal.out + metal.err;
        EXPECT_EQ(log.find("is not supported on this GPU"), std::string::npos) << log;
        EXPECT_EQ(log.find("shader needs to have at least 1 passes"), std::string::npos) << log;
        // Render textures of any size get their storage, the back buffer's
        // depth record is a depth surface, and passes keep their encoders
        // without a command loop's pool.
        EXPECT_EQ(log.find("non-power-of-two sizes not supported"), std::string::npos) << log;
        EXPECT_EQ(log.find("Cannot set a color surface as a depth render target"), std::string::npos) << log;
        EXPECT_EQ(log.find("with no autorelease pool in place"), std::string::npos) << log;
        EXPECT_EQ(log.find("GL.End requires material.SetPass before!"), std::string::npos) << log;

        const MetalPlayerRun gles = RunMetalPlayer(dir, {"--headless", "--bundle", MetalPlayerDemo(), "--frames", "3", "--", mode});
        EXPECT_EQ(gles.status, 0) << gles.out << gles.err;
        EXPECT_EQ(gles.out.find("Initializing Metal device caps"), std::string::npos) << gles.out;
        EXPECT_NE(gles.out.find("Creating OpenGL ES 3.2 graphics device"), std::string::npos) << gles.out;
    }
}

// An older system's heap descriptor class lacks the storage-mode property:
// the shell's patch gives it a do-nothing setter and leaves the size, which
// it has, alone.
TEST(MetalShell, PatchingTheHeapDescriptorClassAddsOnlyTheMissingSetter)
{
    GetBuildSettings().m_GraphicsAPIs = {16};
    SetMetalStandInEnabled(true);
    auto controller = std::make_unique<ZeruzAppController>();
    controller->init(WithdrawnHooksOf<ZeruzAppController>());
    controller->selectRenderingAPI();
    ASSERT_NE(GetMetalBundle(), nullptr);
    MTLClass* heap = GetMetalBundle()->classNamed("MTLHeapDescriptor");
    ASSERT_NE(heap, nullptr);
    const std::vector<std::string> properties = heap->m_Properties, selectors = heap->m_Selectors;
    heap->m_Properties.erase(std::remove(heap->m_Properties.begin(), heap->m_Properties.end(), "storageMode"), heap->m_Properties.end());
    ASSERT_FALSE(heap->respondsToSelector("setStorageMode:"));
    PatchMetalHeapDescriptorClass();
    EXPECT_TRUE(heap->respondsToSelector("setStorageMode:"));
    std::vector<std::string> expected = selectors;
    expected.push_back("setStorageMode:");
    EXPECT_EQ(heap->m_Selectors, expected) << "the size property has its setter already";
    PatchMetalHeapDescriptorClass();
    EXPECT_EQ(heap->m_Selectors, expected) << "a second patch adds nothing";
    heap->m_Properties = properties;
    heap->m_Selectors = selectors;
    SetMetalStandInEnabled(false);
    GetBuildSettings().m_GraphicsAPIs.clear();
}

// With --metal the player presents real frames: the screenshot is the Metal
// drawable the last frame presented.  The title scene's cameras clear to
// their colours on both back ends; the draws come with the Metal draw work,
// so only a corner no geometry covers is compared here.
TEST(MetalPlayer, TheScreenshotOfAMetalRunIsThePresentedDrawable)
{
    zeruz_test::TempDir dir;
    const std::string metalPng = dir.File("metal.png"), glesPng = dir.File("gles.png");
    const MetalPlayerRun metal = RunMetalPlayer(dir, {"--headless", "--bundle", MetalPlayerDemo(), "--metal", "--frames", "5", "--screenshot", metalPng});
    ASSERT_EQ(metal.status, 0) << metal.out << metal.err;
    EXPECT_EQ(metal.err.find("no frame was presented"), std::string::npos) << metal.err;
    const MetalPlayerRun gles = RunMetalPlayer(dir, {"--headless", "--bundle", MetalPlayerDemo(), "--frames", "5", "--screenshot", glesPng});
    ASSERT_EQ(gles.status, 0) << gles.out << gles.err;
    const zeruz_test::Png m = zeruz_test::ReadPng(metalPng), g = zeruz_test::ReadPng(glesPng);
    ASSERT_GT(m.width, 0);
    ASSERT_EQ(m.width, g.width);
    ASSERT_EQ(m.height, g.height);
    // The bottom right corner: the right camera's clear, below the floor.
    const size_t at = (size_t(m.height - 10) * m.width + size_t(m.width - 10)) * 4;
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(m.rgba[at + c], g.rgba[at + c], 1) << "channel " << c;
    EXPECT_GT(g.rgba[at], 150) << "the clear is red";
}

// The render thread records a pass's values for the Metal programs as the
// main thread hands them over: both runs present the same frame, and the
// right camera's floor is drawn over its clear (with no values recorded every
// constant buffer stayed empty and only the clear showed).
TEST(MetalPlayer, TheRenderThreadDrawsTheFrameTheMainThreadDraws)
{
    zeruz_test::TempDir dir;
    const std::string threadedPng = dir.File("mt.png"), directPng = dir.File("direct.png");
    const MetalPlayerRun threaded =
        RunMetalPlayer(dir, {"--headless", "--bundle", MetalPlayerDemo(), "--metal", "--frames", "5", "--screenshot", threadedPng, "--", "-force-gfx-mt"});
    ASSERT_EQ(threaded.status, 0) << threaded.out << threaded.err;
    const MetalPlayerRun direct =
        RunMetalPlayer(dir, {"--headless", "--bundle", MetalPlayerDemo(), "--metal", "--frames", "5", "--screenshot", directPng, "--", "-force-gfx-direct"});
    ASSERT_EQ(direct.status, 0) << direct.out << direct.err;
    const zeruz_test::Png t = zeruz_test::ReadPng(threadedPng), d = zeruz_test::ReadPng(directPng);
    ASSERT_GT(t.width, 0);
    ASSERT_EQ(t.width, d.width);
    ASSERT_EQ(t.height, d.height);
    const size_t differing = MetalPlayerPixelsApart(t, d);
    EXPECT_LE(differing, t.rgba.size() / 4 / 200) << "pixels differing by more than one level";
    // Three quarters across, three quarters down: the floor's front face in
    // the right camera's half, where the clear is red.
    const size_t floor = (size_t(t.height * 3 / 4) * t.width + size_t(t.width * 3 / 4)) * 4;
    EXPECT_LT(t.rgba[floor], 150) << "the floor covers the red clear";
}

// The demo's title scene drawn on Metal is the one GLES draws: split-screen
// cameras (the right one's clear leaves the left half alone), the lit floor
// and cubes, the point light with its cube shadows, fog and the canvas, on
// the render thread and on the main thread.  At most 0.5 % of the pixels
// may differ by more than one level in a channel.
TEST(MetalPlayer, TheDemoOnMetalAgreesWithTheDemoOnGLES)
{
    for (const char* mode : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        SCOPED_TRACE(mode);
        zeruz_test::TempDir dir;
        const std::string metalPng = dir.File("metal.png"), glesPng = dir.File("gles.png");
        const MetalPlayerRun metal = RunMetalPlayer(dir, {"--headless", "--bundle", MetalPlayerDemo(), "--metal", "--frames", "5", "--screenshot", metalPng, "--", mode});
        ASSERT_EQ(metal.status, 0) << metal.out << metal.err;
        EXPECT_EQ((metal.out + metal.err).find("Metal stand-in:"), std::string::npos) << metal.out << metal.err;
        const MetalPlayerRun gles = RunMetalPlayer(dir, {"--headless", "--bundle", MetalPlayerDemo(), "--frames", "5", "--screenshot", glesPng, "--", mode});
        ASSERT_EQ(gles.status, 0) << gles.out << gles.err;
        const zeruz_test::Png m = zeruz_test::ReadPng(metalPng), g = zeruz_test::ReadPng(glesPng);
        ASSERT_GT(m.width, 0);
        ASSERT_EQ(m.width, g.width);
        ASSERT_EQ(m.height, g.height);
        const size_t differing = MetalPlayerPixelsApart(m, g);
        EXPECT_LE(differing, m.rgba.size() / 4 / 200) << differing << " pixels differ by more than one level";
        // The left camera's half keeps its blue clear beside the right
        // camera's red, and the floor's front face is lit grey, not the
        // ambient light alone.
        auto pixel = [&](int x, int y) { return m.rgba.data() + (size_t(y) * m.width + size_t(x)) * 4; };
        EXPECT_GT(pixel(10, 10)[2], 120) << "the left camera's clear is blue";
        EXPECT_LT(pixel(10, 10)[0], 100);
        EXPECT_GT(pixel(m.width - 10, 10)[0], 150) << "the right camera's clear is red";
        const uint8_t* floor = pixel(m.width / 4, m.height * 3 / 4);
        EXPECT_GT(floor[0], 100) << "the sun lights the floor";
        EXPECT_NEAR(floor[0], floor[1], 12) << "the floor is grey";
        // The sun's shadows beside the far cube of each camera (where the
        // GLES shot shows them, 1,334 x 750): the floor there is dark on
        // both back ends, and lit again a few rows nearer the camera.
        auto glesPixel = [&](int x, int y) { return g.rgba.data() + (size_t(y) * g.width + size_t(x)) * 4; };
        for (const auto& at : {std::pair<int, int>{570, 422}, std::pair<int, int>{905, 422}})
        {
            const int x = at.first * m.width / 1334, y = at.second * m.height / 750;
            SCOPED_TRACE(testing::Message() << "shadow at " << x << ", " << y);
            const uint8_t* shadowed = pixel(x, y);
            const uint8_t* lit = pixel(x, y + 10 * m.height / 750);
            EXPECT_LT(glesPixel(x, y)[0] + 40, glesPixel(x, y + 10 * m.height / 750)[0]) << "GLES shows the shadow";
            EXPECT_LT(shadowed[0] + 40, lit[0]) << "the Metal floor is in the sun's shadow";
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(shadowed[c], glesPixel(x, y)[c], 2) << "channel " << c;
        }
    }
}

// The skinned strip with GPU skinning on: the Metal device has compute, so
// its bones go up through the device and the internal skinning kernels of
// the built-in resources deform it.  At tick 60 (2 s) its tip bone is 1.5
// right of the bind pose, and at a fraction f of its height the strip (1
// wide, root at (-1, -1.5), 2 high, 100 pixels to the unit) is shifted by
// 1.5 f: unlit (1, 0.5, 0) inside, the background 0.1 beside it.  The CPU
// skinning of the same strip on GLES shows the same frame.
TEST(MetalPlayer, AStripSkinnedByComputeOnMetalShowsThePoseCPUSkinningShowsOnGLES)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bin = player.substr(0, player.rfind('/') + 1);
    for (const char* mode : {"-force-gfx-direct", "-force-gfx-mt"})
    {
        SCOPED_TRACE(mode);
        zeruz_test::TempDir dir;
        const std::string metalPng = dir.File("metal.png"), glesPng = dir.File("gles.png");
        const MetalPlayerRun metal = RunMetalPlayer(
            dir, {"--headless", "--metal", "--bundle", bin + "PictureSkinnedGPU", "--frames", "60", "--screenshot", metalPng, "--", mode});
        ASSERT_EQ(metal.status, 0) << metal.out << metal.err;
        EXPECT_EQ((metal.out + metal.err).find("rror"), std::string::npos) << metal.out << metal.err;
        // The dispatches before the frame's passes leave nothing to the
        // thread's end.
        EXPECT_EQ((metal.out + metal.err).find("autoreleased with no autorelease pool"), std::string::npos) << metal.out << metal.err;
        const MetalPlayerRun gles =
            RunMetalPlayer(dir, {"--headless", "--bundle", bin + "PictureSkinned", "--frames", "60", "--screenshot", glesPng, "--", mode});
        ASSERT_EQ(gles.status, 0) << gles.out << gles.err;
        const zeruz_test::Png m = zeruz_test::ReadPng(metalPng), g = zeruz_test::ReadPng(glesPng);
        ASSERT_GT(m.width, 0);
        ASSERT_EQ(m.width, g.width);
        ASSERT_EQ(m.height, g.height);
        EXPECT_LE(MetalPlayerPixelsApart(m, g), m.rgba.size() / 4 / 500);
        auto pixel = [&](float x, float y) {
            const size_t px = size_t(std::floor(x * 100 + 667)) * size_t(m.width) / 1334;
            const size_t py = size_t(std::floor(375 - y * 100)) * size_t(m.height) / 750;
            return m.rgba.data() + (py * size_t(m.width) + px) * 4;
        };
        for (float f : {0.1f, 0.5f, 0.9f})
        {
            const float centre = -1.0f + f * 1.5f, y = -1.5f + 2.0f * f;
            const uint8_t* inside = pixel(centre, y);
            EXPECT_NEAR(inside[0], 255, 2) << "strip at height " << f;
            EXPECT_NEAR(inside[1], 127.5, 2) << "strip at height " << f;
            EXPECT_NEAR(inside[2], 0, 2) << "strip at height " << f;
            for (float side : {-0.65f, 0.65f})
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(pixel(centre + side, y)[c], 25.5, 2) << "beside the strip at height " << f;
        }
    }
}

// Each Metal present hands the device's statistics to the controller.
TEST(MetalShell, APresentHandsTheDevicesStatisticsToTheController)
{
    GetBuildSettings().m_GraphicsAPIs = {16};
    SetMetalStandInEnabled(true);
    auto controller = std::make_unique<ZeruzAppController>();
    controller->init(WithdrawnHooksOf<ZeruzAppController>());
    controller->selectRenderingAPI();
    ASSERT_NE(GetMetalDevice(), nullptr);
    {
        std::unique_ptr<GfxDevice> device(CreateGfxDeviceMetal());
        ASSERT_NE(device, nullptr);
        MTLAutoreleasePool pool;
        device->GetFrameStats().draws.wide[0] = 11;
        device->GetFrameStats().stateChanges.count = 4;
        device->PresentFrame();
        EXPECT_EQ(controller->lastPresentStats().deviceCounters[0], 11u);
        EXPECT_EQ(controller->lastPresentStats().stateChangeCount, 4u);
        GetMetalDevice()->waitUntilIdle();
    }
    SetMetalStandInEnabled(false);
    GetBuildSettings().m_GraphicsAPIs.clear();
}

namespace
{
// The road a player of the demo takes (the front end's title, its first
// page, the song level with its presses; DemoRoadRuns.h) on the smallest
// screen: on GLES the front end road's shared run, through Metal the same
// run as far as the last tick the Metal case compares.
constexpr int kMetalRoadTicks[] = {300, 600, 900, 1200};
zeruz_test::SharedRun MetalPlayerRoadRun(bool metal)
{
    return zeruz_test::SharedRoadRun(metal ? zeruz_test::FrontEndRoadMaking("--metal ", kMetalRoadTicks[3] + 1) : zeruz_test::FrontEndRoadMaking());
}

// White pixels (every channel above 200) in the rectangle [x0, x1) x [y0, y1).
int MetalPlayerWhiteIn(const zeruz_test::Png& png, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const uint8_t* p = png.At(x, y);
            n += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
        }
    return n;
}
// The GLES road's frame at one of the shared run's ticks.
void MetalPlayerGlesRoadFrame(int tick, zeruz_test::Png& png)
{
    const zeruz_test::SharedRun gles = MetalPlayerRoadRun(false);
    ASSERT_TRUE(gles.Succeeded()) << gles.log;
    png = zeruz_test::ReadPng(gles.File(std::to_string(tick) + ".png"));
    ASSERT_EQ(png.width, 320);
    ASSERT_EQ(png.height, 180);
}
// The shot NAME of the Metal run against the GLES run's, both 320 x 180:
// at most 0.5 % of the pixels differ by more than one level in a channel.
void MetalPlayerExpectShotAsGles(const zeruz_test::SharedRun& metal, const zeruz_test::SharedRun& gles, const std::string& name,
                                 zeruz_test::Png& m, zeruz_test::Png& g)
{
    m = zeruz_test::ReadPng(metal.File(name));
    g = zeruz_test::ReadPng(gles.File(name));
    ASSERT_EQ(m.width, 320);
    ASSERT_EQ(m.height, 180);
    ASSERT_EQ(g.width, m.width);
    ASSERT_EQ(g.height, m.height);
    const size_t differing = MetalPlayerPixelsApart(m, g);
    EXPECT_LE(differing, m.rgba.size() / 4 / 200) << differing << " pixels differ by more than one level";
}
}

// The road on Metal draws what it draws on GLES: the title's opening (tick
// 300), the first page of the carousel with its card's "SONG 1" (600) and
// the level with its score, judgement texts and shadows (900, 1200).  At
// most 0.5 % of the pixels may differ by more than one level in a channel.
// The card's label is drawn from the font atlas: its letters, not a box a
// letter, so the white of its row on the 320 x 180 screen is the letters'
// strokes only (GLES shows 93 pixels there).
TEST(MetalPlayer, TheRoadOnMetalShowsTheFrontEndsAndTheLevelsTextsAsGLESDoes)
{
    const zeruz_test::SharedRun metal = MetalPlayerRoadRun(true);
    ASSERT_TRUE(metal.Succeeded()) << metal.log;
    EXPECT_EQ(metal.log.find("Metal stand-in:"), std::string::npos) << metal.log;
    const zeruz_test::SharedRun gles = MetalPlayerRoadRun(false);
    ASSERT_TRUE(gles.Succeeded()) << gles.log;
    for (int tick : kMetalRoadTicks)
    {
        SCOPED_TRACE(testing::Message() << "tick " << tick);
        zeruz_test::Png m, g;
        ASSERT_NO_FATAL_FAILURE(MetalPlayerExpectShotAsGles(metal, gles, std::to_string(tick) + ".png", m, g));
        if (tick != 600)
            continue;
        // The label's row inside the green card.
        const int glesWhite = MetalPlayerWhiteIn(g, 55, 125, 105, 142), metalWhite = MetalPlayerWhiteIn(m, 55, 125, 105, 142);
        EXPECT_GT(glesWhite, 40) << "GLES draws the label";
        EXPECT_LT(glesWhite, 200) << "GLES draws strokes, not boxes";
        EXPECT_NEAR(metalWhite, glesWhite, glesWhite / 10) << "Metal draws the label's strokes";
        const uint8_t* card = m.At(80, 110);
        EXPECT_GT(card[1], card[0] + 60) << "the card is green above its label";
    }
}

// The game's own road (bin/Game, DemoRoadRuns.h) on Metal draws what it
// draws on GLES at the same ticks: the title's opening (300), its backdrop
// (600), the title with its menu's words from the font atlas (740), the
// carousel's first page with its card's "SONG 1" (900) and the song level
// with its HUD (1200).  GLES is the game road's shared run; Metal the same
// road as far as tick 1200.  At most 0.5 % of the pixels may differ by
// more than one level in a channel.
TEST(MetalPlayer, TheGamesRoadOnMetalDrawsWhatGLESDraws)
{
    const int last = 1200;
    const zeruz_test::SharedRun metal = zeruz_test::SharedRoadRun(zeruz_test::GameRoadMaking("--metal ", last + 1));
    ASSERT_TRUE(metal.Succeeded()) << metal.log;
    EXPECT_EQ(metal.log.find("Metal stand-in:"), std::string::npos) << metal.log;
    const zeruz_test::SharedRun gles = zeruz_test::SharedRoadRun(zeruz_test::GameRoadMaking());
    ASSERT_TRUE(gles.Succeeded()) << gles.log;
    int compared = 0;
    for (const auto& [tick, name] : zeruz_test::kGameRoadShots)
    {
        if (tick != 300 && tick != 600 && tick != zeruz_test::kGameTitleShot && tick != zeruz_test::kGameCarouselShot && tick != last)
            continue;
        SCOPED_TRACE(testing::Message() << "tick " << tick << " (" << name << ")");
        zeruz_test::Png m, g;
        ASSERT_NO_FATAL_FAILURE(MetalPlayerExpectShotAsGles(metal, gles, name, m, g));
        ++compared;
    }
    EXPECT_EQ(compared, 5);
}

// The road's track ahead of the rider at tick 900 (on GLES, the run above)
// is lit by the suns with the soft shadows of the front end's sun on: the
// far stretch beside the rider (rows 57 to 61 of the 320 x 180 screen,
// columns 138 to 146, between the shadow the rider casts to its left and
// its body, the flow's rider riding the track's middle) brightens smoothly
// towards the track's lit middle, with no texel-sized dark patches where
// the track would shadow itself (without the light's normal and slope
// biases it dropped there from about 97 to 77 in green).
TEST(PlayerBinary, TheRoadsLitTrackAheadShowsNoShadowOfItself)
{
    zeruz_test::Png png;
    ASSERT_NO_FATAL_FAILURE(MetalPlayerGlesRoadFrame(900, png));
    for (int y : {57, 59, 61})
    {
        int previous = -1;
        for (int x = 138; x <= 146; x += 4)
        {
            SCOPED_TRACE(testing::Message() << "track at " << x << ", " << y);
            const uint8_t* p = png.At(x, y);
            EXPECT_GT(p[1], 85) << "lit";
            EXPECT_GT(p[2], p[0]) << "the track's blue-grey";
            if (previous >= 0)
                EXPECT_GE(int(p[1]), previous - 2) << "no darker patch than its neighbour";
            previous = p[1];
        }
    }
}

// The road's near track at tick 1200 (on GLES) is lit by both suns with no
// caster over it, so from row 131 to row 149 of the 320 x 180 screen it
// darkens smoothly towards the camera at every probed column.  A depth
// texture whose triangles reaching behind the camera were flattened onto
// its near plane put a near-black stepped polygon there (green about 18
// against the 57 to 84 around it).  The level's 2D effects, cyan squares
// drawn over the screen beside the flow's rider (red below 50, green
// more than 60 above it; the track is grey), are not the track: probes on
// them are left out.
TEST(PlayerBinary, TheRoadsNearTrackShowsNoDarkPolygon)
{
    zeruz_test::Png png;
    ASSERT_NO_FATAL_FAILURE(MetalPlayerGlesRoadFrame(1200, png));
    const auto overlay = [](const uint8_t* p) { return p[0] < 50 && p[1] > p[0] + 60; };
    int probed = 0;
    for (int x = 76; x <= 230; x += 14)
        for (int y = 131; y < 149; y += 3)
        {
            SCOPED_TRACE(testing::Message() << "track at " << x << ", " << y);
            const uint8_t* p = png.At(x, y);
            const uint8_t* below = png.At(x, y + 3);
            if (overlay(p) || overlay(below))
                continue;
            ++probed;
            EXPECT_GT(p[1], 50) << "lit";
            EXPECT_GE(int(p[1]), int(below[1]) - 3) << "no darker than the track nearer the camera";
        }
    // Most of the 12 x 6 probes are on the track.
    EXPECT_GE(probed, 50);
}

// The realtime GI bundles run by the real player.  DemoRealtimeGI carries
// its first scene's GI folder where the scene's path puts it: the scene load
// reads the system's six files on the loading thread, the scene's
// integration adds the system to the solver with its atlas texture, and the
// per-frame step starts the worker threads.  DemoRealtimeGIMisplaced is the
// same scene whose files lie under another scene's name: each read, the
// system's addition and the atlas publication then report what is missing.
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>
#include <string>
#include <sys/wait.h>

namespace
{
struct GIRun
{
    bool exited = false;
    std::string log;
};

GIRun RunGIBundle(const char* name)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + name;
    zeruz_test::TempDir dir;
    const std::string out = dir.File("out.txt");
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " + zeruz_test::Quote(player) + " --headless --bundle " +
                                zeruz_test::Quote(bundle) + " --frames 20 >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    GIRun run;
    run.exited = WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
    run.log = zeruz_test::ReadFile(out);
    return run;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The fixture's hashes: the generator ids 405500 (radiosity system) and
// 405501 (input system) in their first four bytes.
const char* const kRadiosityHash = "fc2f0600000000000000000000000000";
const char* const kInputSystemHash = "fd2f0600000000000000000000000000";

TEST(PlayerBinary, RealtimeGIReadsTheScenesGIFolderAndStartsTheSolver)
{
    std::future<GIRun> placedRun = std::async(std::launch::async, [] { return RunGIBundle("DemoRealtimeGI"); });
    std::future<GIRun> misplacedRun = std::async(std::launch::async, [] { return RunGIBundle("DemoRealtimeGIMisplaced"); });
    const GIRun placed = placedRun.get(), misplaced = misplacedRun.get();

    // Found where the scene's path puts them: nothing reported missing, the
    // system joined the solver and its atlas texture was published; the first
    // solver pass launched the one worker the tier's CPU usage (0) gives.
    ASSERT_TRUE(placed.exited) << placed.log;
    EXPECT_EQ(CountOf(placed.log, "Failed opening GI file"), 0u) << placed.log;
    EXPECT_EQ(CountOf(placed.log, "RadiosityData is missing"), 0u) << placed.log;
    EXPECT_EQ(CountOf(placed.log, "is missing."), 0u) << placed.log;
    EXPECT_EQ(CountOf(placed.log, "Setting up 1 worker threads for Enlighten.\n"), 1u) << placed.log;
    EXPECT_EQ(CountOf(placed.log, "Thread -> id: "), 1u) << placed.log;

    // Under another name: the six reads fail below the scene's own GI folder,
    // the system is left out and its atlas has no output.
    ASSERT_TRUE(misplaced.exited) << misplaced.log;
    for (const char* kind : {"iws.neo", "vis", "rsc.neo", "rgb", "ecm", "caw"})
    {
        const std::string relative = std::string("'fc/") + kRadiosityHash + "." + kind + "'";
        EXPECT_EQ(CountOf(misplaced.log, "Failed opening GI file at relative path: " + relative + ". Absolute path: '"), 1u) << kind << misplaced.log;
        EXPECT_EQ(CountOf(misplaced.log, "/DemoRealtimeGIMisplaced/Data/Assets/Scenes/GI/Title/fc/" + std::string(kRadiosityHash) + "." + kind + "'."), 1u)
            << kind << misplaced.log;
    }
    EXPECT_EQ(CountOf(misplaced.log, std::string("Error adding Enlighten system data: ") + kRadiosityHash + ". RadiosityData is missing."), 1u) << misplaced.log;
    EXPECT_EQ(CountOf(misplaced.log, std::string("GI output for inputsystem: ") + kInputSystemHash + " (" + kRadiosityHash + ") is missing."), 1u)
        << misplaced.log;
}

// DemoBaked's lightmap settings leave realtime lightmaps on (the default)
// but its scene has no realtime GI system: no worker starts, no pass runs.
TEST(PlayerBinary, RealtimeGIDoesNoWorkForASceneWithoutGIData)
{
    const GIRun run = RunGIBundle("DemoBaked");
    ASSERT_TRUE(run.exited) << run.log;
    EXPECT_EQ(CountOf(run.log, "Setting up "), 0u) << run.log;
    EXPECT_EQ(CountOf(run.log, "Thread -> id: "), 0u) << run.log;
}

// DemoRealtimeGI with realtime lightmaps off: the scene load still reads
// the GI folder and queues its system, but the per-frame step does nothing,
// so no worker starts and the receiver, lit only by the bounce, stays
// black; the emitter shows only its own emission colour (gamma).
TEST(PlayerBinary, RealtimeGIDisabledRunsNothingEvenWithItsSystemQueued)
{
    const zeruz_test::TapRun run = zeruz_test::RunBundleForScreenshot("DemoRealtimeGIDisabled", 30, "");
    const std::string& log = run.log;
    ASSERT_TRUE(run.exited) << log;
    EXPECT_EQ(CountOf(log, "Setting up "), 0u) << log;
    EXPECT_EQ(CountOf(log, "Thread -> id: "), 0u) << log;
    const zeruz_test::Png& png = run.shot;
    ASSERT_TRUE(png.read) << log;
    const int y = png.height / 2;
    const uint8_t* receiver = png.At(png.width / 2 + png.width / 10, y);
    const uint8_t* emitter = png.At(png.width / 2 - png.width / 10, y);
    const double emissionGamma[3] = {1.3703509, 1.0, 0.7353570};
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(receiver[c], 0) << "receiver channel " << c;
        EXPECT_NEAR(emitter[c], std::min(255.0, 255.0 * emissionGamma[c]), 1.0) << "emitter channel " << c;
    }
}

// The two facing unit quads one apart, one sample point each: the form
// factor between them is F = 1/pi.  The emitter (emission e, albedo r1)
// lights the receiver (albedo r2); at convergence the receiver's irradiance
// is F e / (1 - F^2 r1 r2) and the emitter's F r2 times that.  The GI files
// carry no albedo or emission: the solver has them from the quads' meta
// passes, the albedo read back as 8-bit gamma values (the material colours
// rounded to 1/255, then raised to 2.2).  The Lambert shaders draw albedo
// times irradiance; the project draws in gamma space, so both reach the
// picture raised to 1/2.2, and the emitter's shader adds its emission
// colour (gamma) on top.
TEST(PlayerBinary, RealtimeGILightsTheFacingQuadsWithTheSolversBounce)
{
    const zeruz_test::TapRun run = zeruz_test::RunBundleForScreenshot("DemoRealtimeGI", 30, "");
    const std::string& log = run.log;
    ASSERT_TRUE(run.exited) << log;
    const zeruz_test::Png& png = run.shot;
    ASSERT_TRUE(png.read) << log;

    const double pi = 3.14159265358979323846, F = 1.0 / pi;
    const double e[3] = {2.0, 1.0, 0.5}, r1[3] = {0.5, 0.5, 0.5}, r2[3] = {0.8, 0.4, 0.8};
    const double emissionGamma[3] = {1.3703509, 1.0, 0.7353570};
    auto rendered = [](double albedo) { return std::pow(std::round(255.0 * std::pow(albedo, 1.0 / 2.2)) / 255.0, 2.2); };
    // The camera stands at x = 1.5 in the gap, looking along -x with a 90
    // degree field of view: the emitter (z = 0) fills a band left of the
    // centre, the receiver (z = 1) one right of it, the middle is the gap.
    const int y = png.height / 2, receiverX = png.width / 2 + png.width / 10, emitterX = png.width / 2 - png.width / 10;
    const uint8_t* receiver = png.At(receiverX, y);
    const uint8_t* emitter = png.At(emitterX, y);
    const uint8_t* gap = png.At(png.width / 2, y);
    for (int c = 0; c < 3; ++c)
    {
        const double s1 = rendered(r1[c]), s2 = rendered(r2[c]);
        const double eb = F * e[c] / (1.0 - F * F * s1 * s2);
        const double ea = F * s2 * eb;
        EXPECT_NEAR(receiver[c], 255.0 * std::pow(r2[c] * eb, 1.0 / 2.2), 1.5) << "receiver channel " << c;
        EXPECT_NEAR(emitter[c], std::min(255.0, 255.0 * (std::pow(r1[c] * ea, 1.0 / 2.2) + emissionGamma[c])), 1.5) << "emitter channel " << c;
        EXPECT_EQ(gap[c], 0) << "gap channel " << c;
    }
}

// The same scene whose emitter's lightmap flags (5) mark its emission as
// not taking part in GI: the emission pass leaves it out, so with no light
// and a black sky nothing bounces.  The receiver stays black; the emitter
// shows only its own emission colour (gamma).
TEST(PlayerBinary, RealtimeGILeavesOutEmissionNotMarkedRealtime)
{
    const zeruz_test::TapRun run = zeruz_test::RunBundleForScreenshot("DemoRealtimeGIUnlitEmission", 30, "");
    const std::string& log = run.log;
    ASSERT_TRUE(run.exited) << log;
    EXPECT_EQ(CountOf(log, "Setting up 1 worker threads for Enlighten.\n"), 1u) << log;
    const zeruz_test::Png& png = run.shot;
    ASSERT_TRUE(png.read) << log;
    const int y = png.height / 2;
    const uint8_t* receiver = png.At(png.width / 2 + png.width / 10, y);
    const uint8_t* emitter = png.At(png.width / 2 - png.width / 10, y);
    const double emissionGamma[3] = {1.3703509, 1.0, 0.7353570};
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(receiver[c], 0) << "receiver channel " << c;
        EXPECT_NEAR(emitter[c], std::min(255.0, 255.0 * emissionGamma[c]), 1.0) << "emitter channel " << c;
    }
}

// The floor points' irradiance for the wall's linear emission (red).
void FloorBesideWallIrradiance(double wallEmission, double floorE[16])
{
    const double pi = 3.14159265358979323846;
    auto rendered = [](double gamma) { return std::pow(std::round(255.0 * gamma) / 255.0, 2.2); };
    const double floorAlbedo = rendered(0.97), wallAlbedo = rendered(0.7297400);
    // Red only: the wall has no green or blue.
    double toWall[16], fromWall[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
        {
            const double x = (j + 0.5) / 2.0, z = -0.5 + (i + 0.5) / 4.0;
            const double r2 = x * x + 0.25 + z * z, r = std::sqrt(r2);
            const double cosFloor = 0.5 / r, cosWall = x / r;
            fromWall[j * 4 + i] = cosFloor * cosWall * 1.0 / (pi * r2);
            toWall[j * 4 + i] = cosFloor * cosWall * 0.125 / (pi * r2);
        }
    double wallSum = 0;
    for (double f : toWall)
        wallSum += f;
    EXPECT_LT(wallSum, 1.0);
    double wallE = 0;
    std::fill(floorE, floorE + 16, 0.0);
    for (int pass = 0; pass < 40; ++pass)
    {
        const double wallB = wallEmission + wallAlbedo * wallE;
        double gathered = 0;
        for (int k = 0; k < 16; ++k)
            gathered += toWall[k] * floorAlbedo * floorE[k];
        for (int k = 0; k < 16; ++k)
            floorE[k] = fromWall[k] * wallB;
        wallE = gathered;
    }
}

// The floor beside the red emissive wall, seen from above.  The GI folder
// writer's sample points: the floor's 4 x 4 at the centres of its cells
// (area 1/8 each), the wall's one at its centre (area 1); its form factors
// cos_i cos_j A_j / (pi r^2).  The stand-in solver: each point's input
// B = emission + albedo * gathered (the light takes no part, the sky is
// black), and every point gathers E = sum F B; a floor texel holds its
// point's E.  The albedos are the meta passes' 8-bit gamma read-backs: the
// white floor capped at 0.97, the wall's 0.5^(1/2.2).  The Lambert shader
// draws the floor's white times the light's 0.2 plus E^(1/2.2).
TEST(PlayerBinary, RealtimeGIBouncesTheRedWallOntoTheFloorBesideIt)
{
    const zeruz_test::TapRun run = zeruz_test::RunBundleForScreenshot("DemoRealtimeGIFloorWall", 40, "");
    const std::string& log = run.log;
    ASSERT_TRUE(run.exited) << log;
    const zeruz_test::Png& png = run.shot;
    ASSERT_TRUE(png.read) << log;

    double floorE[16];
    FloorBesideWallIrradiance(1.0, floorE);
    // The orthographic camera: half height 0.75 about (x, z) = (1, 0), +x to
    // the right.  The point rows j = 0 (beside the wall) and 3 (the far
    // end); at z = 0 the atlas read lies between the points i = 1 and 2,
    // which the wall lights alike.
    auto pixelOf = [&](double x) { return png.At(int(png.width / 2.0 + (x - 1.0) / 0.75 * (png.height / 2.0)), png.height / 2); };
    const uint8_t* nearPixel = pixelOf(0.15);
    const uint8_t* farPixel = pixelOf(1.85);
    const double nearE = floorE[0 * 4 + 1], farE = floorE[3 * 4 + 1];
    EXPECT_NEAR(floorE[0 * 4 + 1], floorE[0 * 4 + 2], 1e-9);
    const double nearRed = 255.0 * std::min(1.0, 0.2 + std::pow(nearE, 1.0 / 2.2)), farRed = 255.0 * (0.2 + std::pow(farE, 1.0 / 2.2));
    EXPECT_NEAR(nearPixel[0], nearRed, 1.5);
    EXPECT_NEAR(farPixel[0], farRed, 1.5);
    // The texel's irradiance as the picture gives it back, within 2 %.
    EXPECT_NEAR(std::pow(nearPixel[0] / 255.0 - 0.2, 2.2), nearE, 0.02 * nearE);
    EXPECT_NEAR(double(nearPixel[0]) - double(farPixel[0]), nearRed - farRed, 2.0);
    EXPECT_GT(nearPixel[0], farPixel[0] + 50);
    for (int c = 1; c < 3; ++c)
    {
        EXPECT_NEAR(nearPixel[c], 255.0 * 0.2, 1.0) << "channel " << c;
        EXPECT_NEAR(farPixel[c], 255.0 * 0.2, 1.0) << "channel " << c;
    }
}

// The same scene whose wall an animator dims from emission (1, 0, 0) to
// (0.72974, 0, 0) after 0.2 s, once the meta passes have rendered the wall
// at full emission: the renderer's emissive colour reaches the solver
// (linearised, 0.72974 -> 0.4919), which takes it for the wall's emission
// in the next frames; the bounce scales with it.
TEST(PlayerBinary, RealtimeGIDimsTheFloorsBounceWhenTheWallsEmissiveColourChanges)
{
    const zeruz_test::TapRun run = zeruz_test::RunBundleForScreenshot("DemoRealtimeGIDimmedWall", 40, "");
    const std::string& log = run.log;
    ASSERT_TRUE(run.exited) << log;
    const zeruz_test::Png& png = run.shot;
    ASSERT_TRUE(png.read) << log;
    const double c = 0.72974, emission = std::pow((c + 0.055) / 1.055, 2.4);
    double floorE[16];
    FloorBesideWallIrradiance(emission, floorE);
    auto pixelOf = [&](double x) { return png.At(int(png.width / 2.0 + (x - 1.0) / 0.75 * (png.height / 2.0)), png.height / 2); };
    const uint8_t* nearPixel = pixelOf(0.15);
    const uint8_t* farPixel = pixelOf(1.85);
    const double nearE = floorE[0 * 4 + 1], farE = floorE[3 * 4 + 1];
    const double nearRed = 255.0 * std::min(1.0, 0.2 + std::pow(nearE, 1.0 / 2.2)), farRed = 255.0 * (0.2 + std::pow(farE, 1.0 / 2.2));
    EXPECT_NEAR(nearPixel[0], nearRed, 1.5);
    EXPECT_NEAR(farPixel[0], farRed, 1.5);
    EXPECT_NEAR(std::pow(nearPixel[0] / 255.0 - 0.2, 2.2), nearE, 0.02 * nearE);
    // Below what the undimmed wall gives beside it.
    double fullE[16];
    FloorBesideWallIrradiance(1.0, fullE);
    EXPECT_LT(nearPixel[0], 255.0 * (0.2 + std::pow(fullE[1], 1.0 / 2.2)) - 10.0);
    for (int k = 1; k < 3; ++k)
        EXPECT_NEAR(nearPixel[k], 255.0 * 0.2, 1.0) << "channel " << k;
}
}  // namespace

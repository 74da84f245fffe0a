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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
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
// The owners' fixture: the red boss, its green satellites, its magenta
// volley and the blue pickup.
const int kBoss[3] = {255, 0, 0};
const int kSatellite[3] = {0, 255, 0};
const int kVolley[3] = {255, 0, 255};
const int kPickup[3] = {0, 0, 255};
const int kShip[3] = {0, 255, 255};
const int kShipShot[3] = {255, 255, 0};

// The x a bullet has reached after the traced frames, reference pixels:
// the driver adds each frame's delta to its clock, fires once the clock
// reaches the fire time, and the bullet rests at x0 through its intro,
// then moves by its whole-pixel speed times each frame's delta.
float BulletX(const std::string& trace, float x0, float fireTime, float intro, float speed)
{
    std::istringstream lines(trace);
    std::string line;
    float clock = 0.0f, start = -1.0f;
    float x = x0;
    while (std::getline(lines, line))
    {
        const size_t at = line.find("deltaTime=");
        if (line.rfind("frame=", 0) != 0 || at == std::string::npos)
            continue;
        const float dt = std::strtof(line.c_str() + at + 10, nullptr);
        clock += dt;
        if (start < 0.0f && clock >= fireTime)
            start = clock;
        if (start >= 0.0f && clock - start >= intro)
            x += float(int(speed)) * dt;
    }
    return x;
}

// A square of the picture: centre and half-size in texture pixels.
struct Level2DSquare
{
    float x, y, half;
    const int* colour;
};

// The bundle run headless for 60 frames on each screen; every pixel is
// checked against the squares drawn over the texture's background, with
// black around the screen quad.  check gets the trace, the UI scale and
// returns the squares; counted gets the pixels found of each colour and
// the texture pixels one screen pixel spans.
void ExpectLevel2DPicture(const char* bundleName, const std::function<std::vector<Level2DSquare>(const std::string&, float)>& squaresOf,
                          const std::function<void(const std::map<const int*, int>&, float, float)>& counted)
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + bundleName;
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
        const float tw = float(Level2DDemo::kTextureWidth), th = float(Level2DDemo::kTextureHeight);
        const std::vector<Level2DSquare> squares = squaresOf(zeruz_test::ReadFile(out), ui);
        // The quad's half-size in screen pixels (the main camera's
        // half-height of one unit spans H / 2 pixels), and the texture
        // pixels one screen pixel spans, the same across and up since the
        // quad is 16:9 as the texture; edges within 1.5 screen pixels may
        // go either way.
        const float qx = Level2DDemo::kScreenWidth * H * 0.25f, qy = Level2DDemo::kScreenHeight * H * 0.25f;
        const float perPixel = tw / (2.0f * qx);
        EXPECT_NEAR(perPixel, th / (2.0f * qy), 1e-3f);
        std::map<const int*, int> counts;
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
                    for (const Level2DSquare& q : squares)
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
                ++counts[want];
            }
        EXPECT_GT(counts[kBlack], 0);
        counted(counts, ui, perPixel);
    }
}

// The pixels of a square of the given reference size, less the edge bands
// of two screen pixels a side that were skipped, within 10 %.
void ExpectSquarePixels(int pixels, float size, float ui, float perPixel, const char* what)
{
    const float side = ui * size / perPixel;
    EXPECT_GT(float(pixels), (side - 4.0f) * (side - 4.0f) * 0.9f) << what;
    EXPECT_LT(float(pixels), side * side * 1.1f) << what;
}

TEST(PlayerBinary, Level2DDrawsItsElementTheFigureAndItsShotIntoTheTextureOnTheScreen)
{
    // 60 frames: well past the element's intro, which ends at 0.5 s.
    const float tw = float(Level2DDemo::kTextureWidth), th = float(Level2DDemo::kTextureHeight);
    ExpectLevel2DPicture(
        "DemoLevel2D",
        [&](const std::string& trace, float ui) {
            // The bullet along -x has flown off the left edge by now.
            const float shotX = BulletX(trace, float(Level2DDemo::kFigureX) + Level2DDemo::kShotRadius, Level2DDemo::kShotTime,
                                        Level2DDemo::kShotIntro, Level2DDemo::kShotSpeed);
            EXPECT_GT(shotX, 0.0f) << "the shot has crossed the middle";
            return std::vector<Level2DSquare>{
                {tw * 0.5f + ui * float(Level2DDemo::kX), th * 0.5f + ui * float(Level2DDemo::kY), ui * Level2DDemo::kSize * 0.5f, kCell},
                {tw * 0.5f + ui * float(Level2DDemo::kFigureX), th * 0.5f + ui * float(Level2DDemo::kFigureY), ui * Level2DDemo::kFigureSize * 0.5f,
                 kFigure},
                {tw * 0.5f + ui * shotX, th * 0.5f + ui * float(Level2DDemo::kFigureY), ui * Level2DDemo::kShotSize * 0.5f, kShot}};
        },
        [](const std::map<const int*, int>& counts, float ui, float perPixel) {
            // The cell covers the whole square: its edge bands fall outside.
            const float side = ui * Level2DDemo::kSize / perPixel;
            const int cell = counts.count(kCell) ? counts.at(kCell) : 0;
            EXPECT_GT(float(cell), side * side * 0.9f);
            EXPECT_LT(float(cell), side * side * 1.1f);
            EXPECT_GT(counts.count(kBackground) ? counts.at(kBackground) : 0, cell);
            ExpectSquarePixels(counts.count(kShot) ? counts.at(kShot) : 0, Level2DDemo::kShotSize, ui, perPixel, "shot");
            ExpectSquarePixels(counts.count(kFigure) ? counts.at(kFigure) : 0, Level2DDemo::kFigureSize, ui, perPixel, "figure");
        });
}

// The owners' fixture: the heart boss with its two satellites, its volley
// fired at frame 30 flying out along +x and -x, a pickup, and a ship whose
// pairs of bullets leave at the first frame past each half second of the
// song (its shot clock is on the song's grid, its bullets' intro as long
// as its own) and fly up.
TEST(PlayerBinary, Level2DDrawsTheHeartBossItsSatellitesItsVolleyAPickupAndAShipsShots)
{
    const float tw = float(Level2DDemo::kTextureWidth), th = float(Level2DDemo::kTextureHeight);
    const float fire = float(Level2DDemo::kVolleyFrame) * 0.016666668f;
    ExpectLevel2DPicture(
        "DemoLevel2DOwners",
        [&](const std::string& trace, float ui) {
            const float bx = float(Level2DDemo::kBossX), by = float(Level2DDemo::kBossY);
            // The bullet along -x flies the other way: its distance from
            // its start mirrors the one along +x.
            const float east = BulletX(trace, bx + Level2DDemo::kVolleyReach, fire, Level2DDemo::kVolleyIntro, Level2DDemo::kVolleySpeed);
            const float west = 2.0f * bx - east;
            EXPECT_GT(east - (bx + Level2DDemo::kVolleyReach), 100.0f) << "the volley has flown";
            auto at = [&](float x, float y, float size, const int* colour) {
                return Level2DSquare{tw * 0.5f + ui * x, th * 0.5f + ui * y, ui * size * 0.5f, colour};
            };
            std::vector<Level2DSquare> squares{at(bx, by, Level2DDemo::kBossSize, kBoss),
                                              at(bx + Level2DDemo::kSatelliteRadius, by, Level2DDemo::kSatelliteSize, kSatellite),
                                              at(bx - Level2DDemo::kSatelliteRadius, by, Level2DDemo::kSatelliteSize, kSatellite),
                                              at(east, by, Level2DDemo::kVolleySize, kVolley),
                                              at(west, by, Level2DDemo::kVolleySize, kVolley),
                                              at(float(Level2DDemo::kPickupX), float(Level2DDemo::kPickupY), Level2DDemo::kPickupSize, kPickup)};
            squares.push_back(at(float(Level2DDemo::kShipX), float(Level2DDemo::kShipY), Level2DDemo::kShipSize, kShip));
            // The driver's clock at the picture: a bullet moves one unit a
            // second from 0 from the first frame on.
            const float clock = BulletX(trace, 0.0f, 0.0f, 0.0f, 1.0f);
            int pairs = 0;
            for (int k = 1; k <= 4; ++k)
            {
                const float shotTime = Level2DDemo::kShipShotPeriod * float(k);
                const float y = BulletX(trace, float(Level2DDemo::kShipY) + Level2DDemo::kGunY, shotTime, Level2DDemo::kShipShotIntro,
                                        Level2DDemo::kShipShotSpeed);
                // Not fired yet, or flown past the top of the texture.
                if (clock < shotTime || y - Level2DDemo::kShipShotSize * 0.5f > th * 0.5f / ui)
                    continue;
                ++pairs;
                for (float side : {-1.0f, 1.0f})
                    squares.push_back(at(float(Level2DDemo::kShipX) + side * Level2DDemo::kGunX, y, Level2DDemo::kShipShotSize, kShipShot));
            }
            EXPECT_GE(pairs, 2) << "pairs of the ship's bullets in view";
            return squares;
        },
        [](const std::map<const int*, int>& counts, float ui, float perPixel) {
            auto count = [&](const int* c) { return counts.count(c) ? counts.at(c) : 0; };
            ExpectSquarePixels(count(kBoss), Level2DDemo::kBossSize, ui, perPixel, "boss");
            ExpectSquarePixels(count(kSatellite) / 2, Level2DDemo::kSatelliteSize, ui, perPixel, "each satellite");
            ExpectSquarePixels(count(kVolley) / 2, Level2DDemo::kVolleySize, ui, perPixel, "each volley bullet");
            ExpectSquarePixels(count(kPickup), Level2DDemo::kPickupSize, ui, perPixel, "pickup");
            ExpectSquarePixels(count(kShip), Level2DDemo::kShipSize, ui, perPixel, "ship");
            EXPECT_GT(count(kShipShot), 0);
        });
}

// The play fixture (DemoLevel2DPlay) driven by its pad script
// (data/events/level2d-play.events): the driver logs every change of an
// element's contact flags, every shot (of the pad's button or of a cue)
// and the number of engine objects, plays its first 3 s, seeks back to
// the time it stored and plays them again under the same input.
struct Level2DPlayRun
{
    std::vector<std::string> lines;
    std::string log;
};

Level2DPlayRun RunLevel2DPlay(const std::string& shot, const std::string& wav = "")
{
    const std::string player = zeruz_test::PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + "DemoLevel2DPlay";
    const std::string source = ZERUZ_DEMO_LEVEL_DESCRIPTION;
    const std::string events = source.substr(0, source.rfind("data/descriptions/")) + "data/events/level2d-play.events";
    zeruz_test::TempDir dir;
    dir.Write("device.txt", "model = iPad7,5\nscreen = 1920x1080\nscale = 1\n");
    const std::string out = dir.File("out.txt");
    const std::string command = "XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " ZERUZ_SANDBOX_ROOT=" +
                                zeruz_test::Quote(dir.File("sandbox")) + " " + zeruz_test::Quote(player) + " --headless --bundle " +
                                zeruz_test::Quote(bundle) + " --device " + zeruz_test::Quote(dir.File("device.txt")) + " --events " +
                                zeruz_test::Quote(events) + " --frames 220" + (shot.empty() ? "" : " --screenshot-at 60:" + zeruz_test::Quote(shot)) +
                                (wav.empty() ? "" : " --trace-time --audio-wav " + zeruz_test::Quote(wav)) +
                                " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    Level2DPlayRun run;
    run.log = zeruz_test::ReadFile(out);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << run.log;
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    run.lines = zeruz_test::ScriptLines(run.log, Level2DDemo::kPlayLogPrefix);
    return run;
}

// The onsets (window numbers) of a tone in 10 ms windows of the capture:
// where it rises past a quarter of its 0.2 after a window without it.
std::vector<size_t> ToneOnsets(const std::vector<double>& left, double f, std::vector<double>* levels)
{
    constexpr size_t kWindow = 480;
    std::vector<size_t> onsets;
    bool on = false;
    for (size_t first = 0, w = 0; first + kWindow <= left.size(); first += kWindow, ++w)
    {
        const double a = zeruz_test::ToneAmplitude(left, first, kWindow, f, 48000.0);
        levels->push_back(a);
        if (a >= 0.05 && !on)
            onsets.push_back(w);
        on = a >= 0.05;
    }
    return onsets;
}

void ExpectFigureSoundsWhereLogged(const std::vector<std::string>& lines, const std::string& wav, zeruz_test::TempDir& dir, float stored)
{
    // The clock times of the logged shots and charges, pass 1's moved on
    // by the time the first pass ran past the stored one.
    std::vector<double> shotTimes, chargeTimes;
    const double pass1 = double(Level2DDemo::kPlaySeekAt) - double(stored);
    for (const std::string& l : lines)
    {
        int pass = -1;
        float t = 0.0f;
        if (std::sscanf(l.c_str(), "pass=%d t=%f", &pass, &t) != 2)
            continue;
        const double at = double(t) + (pass == 1 ? pass1 : 0.0);
        // The seek itself puts the figure back on its first pool: no shot.
        if (pass == 1 && t == stored && l.find(" shot next pool=0 ") != std::string::npos)
            continue;
        if (l.find(" shot next pool=") != std::string::npos)
            shotTimes.push_back(at);
        else if (l.find(" charge") != std::string::npos)
            chargeTimes.push_back(at);
    }
    ASSERT_EQ(shotTimes.size(), 8u) << "the cues' and the pad's shots of both passes";
    ASSERT_GE(chargeTimes.size(), 2u) << "a charge before each cue";
    const std::vector<double> left = zeruz_test::WavLeftChannel(wav, dir.File("left.dat"));
    ASSERT_FALSE(left.empty()) << "sox reads the capture";
    std::vector<double> shotLevels, chargeLevels;
    const std::vector<size_t> shotOnsets = ToneOnsets(left, 600.0, &shotLevels);
    const std::vector<size_t> chargeOnsets = ToneOnsets(left, 800.0, &chargeLevels);
    ASSERT_EQ(shotOnsets.size(), shotTimes.size()) << "one shot sound a shot";
    ASSERT_EQ(chargeOnsets.size(), chargeTimes.size()) << "one charge sound a charge";
    // The offset from the first shot; every sound within two frames of 60
    // a second and a mix block of its logged time (the seek's frame more
    // after it), and full for the windows wholly inside its tenth of a
    // second.
    const double offset = double(shotOnsets[0]) * 0.01 - shotTimes[0];
    auto expectAt = [&](const std::vector<size_t>& onsets, const std::vector<double>& times, const std::vector<double>& levels, const char* what) {
        for (size_t i = 0; i < onsets.size(); ++i)
        {
            const double heard = double(onsets[i]) * 0.01;
            const double slack = 1.0 / 30.0 + 1024.0 / 48000.0 + 0.01 + (times[i] > double(Level2DDemo::kPlaySeekAt) ? 1.0 / 30.0 : 0.0);
            // One started before the capture did is heard from its start.
            EXPECT_NEAR(heard, std::max(times[i] + offset, 0.0), slack) << what << " " << i;
            for (size_t w = onsets[i] + 1; w + 1 < onsets[i] + 10 && w < levels.size(); ++w)
            {
                EXPECT_NEAR(levels[w], 0.2, 0.02) << what << " " << i << " window " << w;
            }
        }
    };
    expectAt(shotOnsets, shotTimes, shotLevels, "shot");
    expectAt(chargeOnsets, chargeTimes, chargeLevels, "charge");
    // The capture and the driver's clock start a few frames apart.
    EXPECT_LE(std::fabs(offset), 0.25);
}

TEST(PlayerBinary, Level2DPlayedWithItsPadScriptGivesTheSameHitsOnEveryRunAndAfterASeekBack)
{
    zeruz_test::TempDir shots;
    const std::string picture = shots.File("play.png");
    const std::string wav = shots.File("play.wav");
    const Level2DPlayRun first = RunLevel2DPlay(picture, wav);
    const Level2DPlayRun second = RunLevel2DPlay("");
    ASSERT_FALSE(first.lines.empty()) << first.log;
    EXPECT_EQ(first.lines, second.lines) << "a second run of the same script";

    float stored = -1.0f, seek = -1.0f;
    for (const std::string& l : first.lines)
    {
        std::sscanf(l.c_str(), "stored t=%f", &stored);
        std::sscanf(l.c_str(), "seek t=%f", &seek);
    }
    ASSERT_GE(stored, Level2DDemo::kPlayStoreAt) << first.log;
    ASSERT_FLOAT_EQ(seek, stored) << "the seek goes back to the stored time";
    // The lines of the first pass after the stored time and those of the
    // second pass up to the seek's clock time match one for one, but for
    // the figure's charges; at the seek itself every flag goes back to
    // what it was at the stored time, when nothing had happened yet.
    std::vector<std::string> passes[2];
    std::vector<float> charges[2];
    int resets = 0;
    for (const std::string& l : first.lines)
    {
        int pass = -1;
        float t = 0.0f;
        if (std::sscanf(l.c_str(), "pass=%d t=%f", &pass, &t) != 2 || pass < 0 || pass > 1)
            continue;
        if (l.find(" charge") != std::string::npos)
        {
            charges[pass].push_back(t);
            continue;
        }
        if (pass == 1 && t == stored && l.find(" element=") != std::string::npos)
        {
            ++resets;
            EXPECT_NE(l.find("touched=0 dying=0 leaving=0 flag=0"), std::string::npos) << l;
        }
        if (t > stored && (pass == 0 || t < Level2DDemo::kPlaySeekAt))
            passes[pass].push_back(l.substr(l.find(' ')));
    }
    EXPECT_GT(resets, 0);
    EXPECT_EQ(passes[1], passes[0]) << first.log;
    // The charge before each cue comes with the figure's first main step
    // within a charge pose (two beats, 1 s) of it, and the second a charge
    // pose after the first.  A seek starts the figure's intro one intro
    // earlier than its set-up (its hit time less twice the 1-s intro), so
    // after the driver's seek to 0 at its start and after its seek back it
    // is in its main phase at once: the first charge comes with the first
    // frame (a thirtieth of a second) and with the seek's own frame.
    ASSERT_EQ(charges[0].size(), 2u) << first.log;
    ASSERT_EQ(charges[1].size(), 2u) << first.log;
    EXPECT_GT(charges[0][0], 0.0f);
    EXPECT_LT(charges[0][0], 0.034f);
    EXPECT_EQ(charges[1][0], stored);
    for (int p = 0; p < 2; ++p)
    {
        EXPECT_GE(charges[p][1] - charges[p][0], 1.0f - 1e-4f) << p;
        EXPECT_LT(charges[p][1] - charges[p][0], 1.0f + 0.034f) << p;
    }

    // What the script and the cues bring about in each pass: the two cues'
    // and the two presses' shots, the ring burst by a shot before its leave
    // time, the ship destroyed by a shot, the figure killed, and the
    // pickups of kinds 1 and 8 collected and reported.
    auto count = [&](const std::string& text) {
        int n = 0;
        for (const std::string& l : passes[0])
            n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    };
    EXPECT_EQ(count(" shot next pool="), 4) << first.log;
    EXPECT_EQ(count("kind=7 touched=0 dying=1 leaving=0"), 1) << first.log;
    EXPECT_EQ(count("kind=4 touched=0 dying=1"), 1) << first.log;
    EXPECT_EQ(count("kind=0 touched=0 dying=0 leaving=0 flag=1"), 1) << first.log;
    for (const char* kind : {"kind=1 ", "kind=8 "})
    {
        EXPECT_EQ(count(std::string(kind) + "touched=1 dying=0 leaving=0 flag=0"), 1) << kind;
        EXPECT_EQ(count(std::string(kind) + "touched=1 dying=0 leaving=0 flag=1"), 1) << kind;
    }
    EXPECT_EQ(count("kind=11 "), 0) << "the lime pickup lies off the figure's way";

    // No engine object is made in play or by the seek: the count logged
    // from the stored time on never changes.
    int objectLines = 0;
    for (const std::string& l : first.lines)
        objectLines += l.find(" objects=") != std::string::npos ? 1 : 0;
    EXPECT_EQ(objectLines, 1) << first.log;

    // The picture at tick 60: the elements that stay where they were put
    // show their colours at their centres (reference pixels at the full
    // scale of a 1920 x 1080 screen, on the 1280 x 720 texture the quad
    // shows 1296 x 729 screen pixels wide).
    const zeruz_test::Png png = zeruz_test::ReadPng(picture);
    ASSERT_TRUE(png.read);
    ASSERT_EQ(png.width, 1920);
    const float across = Level2DDemo::kScreenWidth * 1080.0f * 0.5f / float(Level2DDemo::kTextureWidth);
    const struct
    {
        const char* what;
        float x, y;
        int colour[3];
    } centres[] = {{"boss", 400, 180, {255, 0, 0}},     {"cannon of kind 6", 100, 260, {255, 128, 0}}, {"cannon of kind 23", 100, -260, {128, 0, 255}},
                   {"ship", 450, -230, {0, 255, 255}}, {"pickup of kind 11", -560, -180, {128, 255, 0}}};
    for (const auto& c : centres)
    {
        const uint8_t* got = png.At(int(960.0f + c.x * across), int(540.0f - c.y * across));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(int(got[k]), c.colour[k], 2) << c.what << " channel " << k;
    }

    // The figure's sounds in the capture: each shot (of a cue or of the
    // pad) its 600 Hz tone and each charge before a cue its 800 Hz tone,
    // 0.1 s at 0.2 each, heard where the log puts them.  The driver's clock
    // and the capture differ by a fixed offset, taken from the first shot;
    // after the seek its clock is set back from 3.25 s (or the frame past
    // it) to the stored time.
    ExpectFigureSoundsWhereLogged(first.lines, wav, shots, stored);
}
}  // namespace

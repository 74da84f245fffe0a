// The picture suite: each bundle the build makes for one capability runs
// through the player on GLES, on the render thread and on the main thread,
// and the frame at a fixed tick is checked at probe points whose colours
// come from the scene's description (its geometry, texels, blend equations,
// fog formulas and colour-space curves).  The two device modes must write
// the same bytes.  With ZERUZ_PICTURES_DIR set, each picture is kept there
// as <bundle>.png (scripts/pictures.sh makes its contact sheet from them).
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongLevelRoadDefaultScreenRun.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DigitAtlas.h"
#include "tools/databuilder/TextureFields.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace
{
using zeruz_test::Png;
using zeruz_test::Quote;

constexpr int kWidth = 1334, kHeight = 750;

struct Probe
{
    std::string what;
    int x, y;
    float r, g, b;
    float tolerance;
};

struct Picture
{
    const char* bundle;
    int tick;
    std::function<std::vector<Probe>()> probes;
    // A bundle whose frame must equal this one's at the same tick.
    const char* sameAs = nullptr;
    // Checks of the whole frame beyond its probe points.
    std::function<void(const zeruz_test::Png&)> check = nullptr;
    // The case's name when one bundle is pictured at several ticks.
    const char* name = nullptr;
    // A road: its title is tapped at 0.5 s into its level.
    bool tapsTitle = false;
};

// A road's title tapped in the middle of the default screen
// (SongLevelRoadDefaultScreenRun.h); the level then starts at 0.8033 s, so
// a shot at tick k shows level time (k + 1) / 60 less that.
constexpr double kRoadLevelStart = 0.8033333;
double RoadLevelAtTick(int tick) { return (tick + 1) / 60.0 - kRoadLevelStart; }

std::string BinFolder()
{
    const std::string player = zeruz_test::PlayerPath();
    return player.substr(0, player.rfind('/') + 1);
}

struct Shot
{
    int status = -1;
    std::string log;
    std::string file;
};

// hostOptions go before the engine's options (say, --trace-time); name
// tells apart runs of one bundle and setting in one folder.
Shot RunPicture(const zeruz_test::TempDir& dir, const std::string& bundle, int tick, const std::string& setting,
                const std::string& hostOptions = "", const std::string& name = "")
{
    Shot shot;
    shot.file = dir.File(bundle + setting + name + ".png");
    const std::string log = dir.File(bundle + setting + name + ".log");
    const std::string command = "XDG_STATE_HOME=" + Quote(dir.File("state")) + " " + Quote(zeruz_test::PlayerPath()) + " " +
                                hostOptions + " --bundle " + Quote(BinFolder() + bundle) + " --headless --frames " +
                                std::to_string(tick + 1) + " --screenshot-at " + Quote(std::to_string(tick) + ":" + shot.file) + " -- " +
                                setting + " >" + Quote(log) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    shot.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
    shot.log = zeruz_test::ReadFile(log);
    return shot;
}

// Scene geometry of the pictures' orthographic cameras: 100 pixels a unit,
// so a quad's pixels are those the description's position and scale name.
float Srgb(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Texel weight of the second of two texels across n pixels, bilinear and
// clamped: the sample point (i + 0.5) / n in texel units less half a texel.
float SecondTexelWeight(int i, int n, int texels) { return Clamp01((float(i) + 0.5f) / float(n) * float(texels) - 0.5f); }

// The gradient pattern's red of a 4 x 1 strip: x * 255 / 3, whole numbers.
float StripRed(int texel) { return float(texel * 255 / 3); }

// The level the streaming manager wants for the streamed quad of
// pictures/streaming.txt with the camera `distance` units away: half the
// log2 of distance squared times the texture's area over K times the texel
// metric, K from the 750 pixel viewport and the camera's 60 degree field of
// view, the metric the mesh's 1 times the quad's scale 2.56 x 2.56 x 1;
// floored and kept within the reduction limit of 2.
int StreamedLevel(float distance)
{
    const double k = std::pow(0.5 * 750.0 / std::tan(60.0 * 3.14159265358979 / 360.0), 2.0);
    const double metric = 2.56 * 2.56;
    const double t = 0.5 * std::log2(double(distance) * double(distance) * 256.0 * 256.0 / (k * metric));
    return std::max(0, std::min(2, int(std::floor(t))));
}

// The streamed 256 x 256 quad, texel for pixel at columns 539..794 and rows
// 247..502 (texel row 0 at the bottom): the top level is a one-texel black
// and white checker, level 1 red and level 2 green.
std::vector<Probe> StreamedLevelProbes(int level)
{
    std::vector<Probe> p;
    const float flat[3][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}};
    for (int x : {540, 541, 666, 667, 668, 793})
        for (int y : {248, 374, 375, 501})
        {
            const int texelX = x - 539, texelY = 502 - y;
            const float white = (texelX + texelY) % 2 == 0 ? 255.0f : 0.0f;
            const std::string what = "level " + std::to_string(level) + " texel " + std::to_string(texelX) + "," + std::to_string(texelY);
            if (level == 0)
                p.push_back({what, x, y, white, white, white, 0.0f});
            else
                p.push_back({what, x, y, flat[level][0], flat[level][1], flat[level][2], 0.0f});
        }
    return p;
}

std::vector<Probe> TextureProbes()
{
    std::vector<Probe> p;
    // 2 x 1, texel 0 white (the checker's first cell), texel 1 black, over
    // pixels 500..507 and 540..547 of rows 250..313.
    for (int i = 0; i < 8; ++i)
    {
        const float ramp = 255.0f * (1.0f - SecondTexelWeight(i, 8, 2));
        p.push_back({"bilinear clamped ramp pixel " + std::to_string(i), 500 + i, 280, ramp, ramp, ramp, 1.5f});
        const float point = i < 4 ? 255.0f : 0.0f;
        p.push_back({"point-filtered ramp pixel " + std::to_string(i), 540 + i, 280, point, point, point, 0.0f});
    }
    // The 4 x 1 strip over 48 pixels with UV scale 3: repeated at 600..647,
    // mirrored at 680..727.
    for (int i = 0; i < 48; i += 3)
    {
        const float u = (float(i) + 0.5f) / 48.0f * 3.0f;
        const int repeat = int((u - std::floor(u)) * 4.0f);
        float m = std::fmod(u, 2.0f);
        if (m >= 1.0f)
            m = 2.0f - m;
        const int mirror = std::min(3, int(m * 4.0f));
        p.push_back({"repeated strip pixel " + std::to_string(i), 600 + i, 266, StripRed(repeat), 0, 128, 0.0f});
        p.push_back({"mirrored strip pixel " + std::to_string(i), 680 + i, 266, StripRed(mirror), 0, 128, 0.0f});
    }
    // 64 x 64 over 24 x 24 pixels: level of detail log2(64 / 24), between
    // level 1 and level 2, mixed by its fraction.  GL lets the rasteriser
    // approximate the logarithm (the software one is 0.03 off here); a
    // single level would be 100 off.
    const float lod = std::log2(64.0f / 24.0f);
    const float t = lod - std::floor(lod);
    const uint8_t* a = kLevelColors[int(lod) - 1];
    const uint8_t* b = kLevelColors[int(lod)];
    const auto mix = [&](int c) { return float(a[c]) * (1 - t) + float(b[c]) * t; };
    p.push_back({"trilinear minified levels", 792, 262, mix(0), mix(1), mix(2), 8.0f});
    // The 2 x 2 checker over 128 x 128 pixels at 500..627, rows 360..487:
    // texel (0, 0) (bottom left on screen) and (1, 1) white.
    for (int i : {5, 40, 63, 64, 90, 122})
        for (int k : {5, 50, 64, 100})
        {
            const float s = SecondTexelWeight(i, 128, 2), r = SecondTexelWeight(k, 128, 2);
            const float v = 255.0f * ((1 - s) * (1 - r) + s * r);
            p.push_back({"bilinear checker " + std::to_string(i) + "," + std::to_string(k), 500 + i, 487 - k, v, v, v, 1.5f});
        }
    p.push_back({"background", 300, 600, 64, 64, 64, 0.5f});
    return p;
}

// Half-transparent panes drawn farthest first, each blending half its colour
// over what is behind it.
std::vector<Probe> PaneProbes()
{
    struct Pane
    {
        int x0, x1, y0, y1;
        float rgb[3];
    };
    const Pane farToNear[3] = {{467, 717, 300, 500, {1, 0, 0}}, {517, 767, 250, 450, {0, 1, 0}}, {567, 817, 275, 475, {0, 0, 1}}};
    std::vector<Probe> p;
    for (int x : {480, 530, 560, 600, 700, 740, 790})
        for (int y : {260, 290, 320, 460, 480})
        {
            float c[3] = {0.2f, 0.2f, 0.2f};
            for (const Pane& pane : farToNear)
                if (x >= pane.x0 && x < pane.x1 && y >= pane.y0 && y < pane.y1)
                    for (int k = 0; k < 3; ++k)
                        c[k] = 0.5f * pane.rgb[k] + 0.5f * c[k];
            p.push_back({"panes at " + std::to_string(x) + "," + std::to_string(y), x, y, 255 * c[0], 255 * c[1], 255 * c[2], 1.5f});
        }
    return p;
}

// Black quads at view depths 2, 5, 10 and 20 under fog (0.8, 0.6, 0.4):
// what is left of the surface is f, the rest the fog colour.
std::vector<Probe> FogProbes(int mode)
{
    const float start = 0, end = 25, density = 0.1f;
    const float fog[3] = {0.8f, 0.6f, 0.4f};
    std::vector<Probe> p;
    const int depths[4] = {2, 5, 10, 20};
    for (int i = 0; i < 4; ++i)
    {
        const float d = float(depths[i]);
        const float f = mode == 1 ? Clamp01((end - d) / (end - start)) : mode == 2 ? std::exp(-density * d) : std::exp(-(density * d) * (density * d));
        const int x = 417 + 130 * i + 50;
        p.push_back({"fogged quad at depth " + std::to_string(depths[i]), x, 375, 255 * fog[0] * (1 - f), 255 * fog[1] * (1 - f),
                     255 * fog[2] * (1 - f), 1.5f});
    }
    p.push_back({"background", 100, 100, 0, 0, 0, 0});
    return p;
}

// The song level through the flow's game camera at a level time: the
// track's lit grey between the camera and the rider (where the rider
// cannot cover it) and beside it further on, the backdrop just outside
// the track's edges, each point placed by the camera's maths (those ahead
// kept off the rider, laterally that far right), and the backdrop's
// palette bands under the fog above the track's far end (kept off the
// rider's head and the level's gate, lifted 3 over its second from 3 s);
// all under the game view's overlay, inside the HUD's edge bars (24 of
// 1920 units, breathing with the beat) and clear of its score.
std::vector<Probe> LevelViewProbes(double level, double lateral)
{
    using namespace levelview;
    const double s = 20.0 * SlotDistance(level);
    const Camera camera = CameraAt(level, lateral);
    const RiderView rider = ExpectedRider(level, lateral, kWidth, kHeight);
    ScreenBox gate;
    const bool gateShows = level >= 3.0 && GateScreenBox(camera, 3.0 * std::min(level - 3.0, 1.0), kWidth, kHeight, &gate);
    const auto onGate = [&](double x, double y) { return gateShows && x > gate.x0 - 10 && x < gate.x1 + 10 && y > gate.y0 - 10 && y < gate.y1 + 10; };
    std::vector<Probe> p;
    const auto add = [&](const std::string& what, double at, double lateral, bool onTrack) {
        const V3 f = TrackForward(at);
        double x = 0, y = 0;
        if (!Project(camera, TrackCentre(at) + TrackRight(f) * lateral, kWidth, kHeight, &x, &y) || x < 0 || x >= kWidth || y < 0 ||
            y >= kHeight)
            return;
        // Ahead of the rider its body may stand in front of the point.
        if (at > s && std::fabs(x - rider.column) < 150 && y > rider.top - 20 && y < rider.bottom + 20)
            return;
        const long px = std::lround(x), py = std::lround(y);
        const double keeps = OverlayKeeps(double(px), double(py), kWidth, kHeight);
        const auto colour = [&](int c) { return float(keeps * (onTrack ? TrackLit(c) : Backdrop(c, double(px), kWidth))); };
        p.push_back({what, int(px), int(py), colour(0), colour(1), colour(2), onTrack ? 1.5f : 2.5f});
    };
    // Two units behind the rider: nearer the camera than its back wheel.
    // The edges' points stand outside the bike's trails, which the rider
    // leaves 0.45 either side of its path and its weave blows sideways.
    const double near = s - 0.4;
    add("track centre behind the rider", near, 0.0, true);
    add("track inside its left edge", near, -2.7, true);
    add("track inside its right edge", near, 2.7, true);
    add("backdrop past the left edge", near, -3.8, false);
    add("backdrop past the right edge", near, 3.8, false);
    // Five and ten units on, beside the rider.
    for (double on : {1.0, 2.0})
    {
        add("track ahead inside its left edge, " + std::to_string(int(on * 5)) + " on", s + on, -2.6, true);
        add("track ahead inside its right edge, " + std::to_string(int(on * 5)) + " on", s + on, 2.6, true);
        add("backdrop ahead past the left edge, " + std::to_string(int(on * 5)) + " on", s + on, -4.0, false);
        add("backdrop ahead past the right edge, " + std::to_string(int(on * 5)) + " on", s + on, 4.0, false);
    }
    // Above the horizon, right of the score: a band of each part of the
    // ramp (its flat ends and its middle).
    for (int band : {3, 6, 9, 12, 15})
    {
        const int x = int((band + 0.5) * kWidth / 16.0);
        if (std::fabs(x - rider.column) < 150 || onGate(x, 40))
            continue;
        const double keeps = OverlayKeeps(x, 40, kWidth, kHeight);
        p.push_back({"backdrop band " + std::to_string(band), x, 40, float(keeps * Backdrop(0, x, kWidth)), float(keeps * Backdrop(1, x, kWidth)),
                     float(keeps * Backdrop(2, x, kWidth)), 2.5f});
    }
    // Near the top right corner, where the overlay keeps least of the
    // backdrop, and the left edge below the score.
    for (const auto& corner : {std::pair<int, int>{kWidth - 40, 40}, std::pair<int, int>{40, 110}})
    {
        const double keeps = OverlayKeeps(corner.first, corner.second, kWidth, kHeight);
        p.push_back({"backdrop under the overlay at " + std::to_string(corner.first) + "," + std::to_string(corner.second), corner.first,
                     corner.second, float(keeps * Backdrop(0, corner.first, kWidth)), float(keeps * Backdrop(1, corner.first, kWidth)),
                     float(keeps * Backdrop(2, corner.first, kWidth)), 2.5f});
    }
    return p;
}

// The rider in view: its pixels span the rows the camera maths gives its
// back wheel and head (so it is as large at every tick, the camera keeping
// its distance) and stand about its centre's column; lean and steering
// move them a little.
void CheckLevelRiderFrom(const zeruz_test::Png& png, double level, const levelview::RiderView& want);

void CheckLevelRider(const zeruz_test::Png& png, double level, double lateral)
{
    CheckLevelRiderFrom(png, level, levelview::ExpectedRider(level, lateral, png.width, png.height));
}

// Early on the camera holds the level's fixed key: the rider, still near
// its start, stands where that pose's framing puts it, smaller than behind
// it later.
void CheckFixedKeyRider(const zeruz_test::Png& png, double level)
{
    using namespace levelview;
    ASSERT_TRUE(IsOnFixedKey(level));
    CheckLevelRiderFrom(png, level, ExpectedRiderFrom(FixedKeyCamera(), level, 0.0, png.width, png.height));
}

void CheckLevelRiderFrom(const zeruz_test::Png& png, double level, const levelview::RiderView& want)
{
    using namespace levelview;
    // Rows and columns the HUD's edge bars reach (twice their 24 of 1920
    // units, and a pixel) are left out: the bars' soft edges, darkened by
    // the overlay, can take the tyre's colour.
    const RiderBox got = FindRider(png, static_cast<int>(2.0 * 24.0 / 1920.0 * png.width) + 1);
    const double height = want.bottom - want.top;
    ASSERT_GT(got.count, 1000) << "the rider is in view at " << level << " s";
    EXPECT_NEAR(got.top, want.top, 0.08 * height) << "head at " << level << " s";
    EXPECT_NEAR(got.bottom, want.bottom, 0.08 * height) << "back wheel at " << level << " s";
    EXPECT_NEAR(got.column, want.column, 45.0) << "rider's column at " << level << " s";
}

// A white wall at view depth 100 under the game view's fog, from the
// effects' default start, end and falloff and density 1: the fog share is
// f = clamp01((d - start) / (end - start)) x (1 - exp(-(d - start) / falloff)),
// its colour the fog target's, rendered from the orange fog texture.
std::vector<Probe> GameViewFogProbes()
{
    const float start = -50, end = 300, falloff = 150, d = 100;
    const float f = Clamp01((d - start) / (end - start)) * (1 - std::exp(-(d - start) / falloff));
    const float fog[3] = {1.0f, 128.0f / 255.0f, 0.0f};
    std::vector<Probe> p;
    const int points[3][2] = {{667, 375}, {40, 30}, {1300, 720}};
    for (const auto& q : points)
        p.push_back({"fogged wall at " + std::to_string(q[0]) + ", " + std::to_string(q[1]), q[0], q[1], 255 * (1 - f + f * fog[0]),
                     255 * (1 - f + f * fog[1]), 255 * (1 - f + f * fog[2]), 1.5f});
    return p;
}

// One grey, 128, as an sRGB texture, a linear texture and a material colour
// of 0.5.  A gamma project shows all three as stored; a linear one reads
// the sRGB texture and the colour as linear values (its frame holds linear
// values, as its cleared splash shows) and the linear texture as it is.
std::vector<Probe> ColorSpaceProbes(bool linear)
{
    const float grey = 128.0f / 255.0f;
    const float srgbTexture = linear ? Srgb(grey) : grey, linearTexture = grey, colour = linear ? Srgb(0.5f) : 0.5f;
    return {{"sRGB texture", 487, 375, 255 * srgbTexture, 255 * srgbTexture, 255 * srgbTexture, 1.0f},
            {"linear texture", 667, 375, 255 * linearTexture, 255 * linearTexture, 255 * linearTexture, 1.0f},
            {"material colour", 847, 375, 255 * colour, 255 * colour, 255 * colour, 1.0f}};
}

// The splash at tick 30 (1 s of its 2 s, the fades long passed): the engine
// logo alone, in a band 0.21 of the screen's smaller side high across the
// logo box, centred, zoomed by 1 / ((end - now) 0.6 0.05 + 1); white, the
// faces' alpha over the background (35, 31, 32).
std::vector<Probe> SplashProbes()
{
    const float m = float(std::min(kWidth, kHeight));
    const float zoom = 1.0f / (1.0f * 0.6f * 0.05f + 1.0f);
    const float side = 0.21f * m * zoom;
    const float cx = kWidth / 2.0f, cy = kHeight / 2.0f;
    const float background[3] = {35, 31, 32};
    const float c30 = 0.8660254f, half = (kLogoRadius + kLogoGap) / 2;
    struct Face
    {
        const char* name;
        float u, v;  // the face's middle, in texture units about the logo's middle (v up)
        float alpha;
    };
    const Face faces[] = {{"top face", 0, half, 255}, {"right face", half * c30, -half / 2, 190}, {"left face", -half * c30, -half / 2, 125}};
    std::vector<Probe> p;
    for (const Face& f : faces)
    {
        const float a = f.alpha / 255.0f;
        const auto blend = [&](float bg) { return 255 * a + bg * (1 - a); };
        p.push_back({f.name, int(cx + f.u * side), int(cy - f.v * side), blend(background[0]), blend(background[1]), blend(background[2]), 2.0f});
    }
    // Beside the cube inside its square, and far from it.
    for (const auto& at : {std::pair{cx - 0.45f * side, cy - 0.45f * side}, std::pair{cx + 0.45f * side, cy + 0.45f * side},
                           std::pair{50.0f, 50.0f}, std::pair{1300.0f, 700.0f}})
        p.push_back({"background", int(at.first), int(at.second), background[0], background[1], background[2], 0.0f});
    return p;
}

// The baked fixture with a 2 x 2 checker lightmap (texel (0, 0) white),
// bilinear and clamped, over its 2 x 2 plane at (-1.5, 0, 0) whose
// lightmap coordinates span the lightmap: seen from (0, 0, -5) with a 60
// degree field of view, each pixel's centre meets the plane at a point
// whose coordinates give the lightmap's weights; the plane shows its albedo
// (0.8, 0.9, 0.6) times that light, no other light reaching it.
std::vector<Probe> LightmapProbes(float fogDensity)
{
    const float t = std::tan(3.14159265f / 6.0f), aspect = float(kWidth) / float(kHeight), depth = 5.0f;
    const float albedo[3] = {0.8f, 0.9f, 0.6f};
    // Exponential fog over the plane's view depth: the share of the baked
    // light left, the rest the fog colour's.
    const float left = std::exp(-fogDensity * depth), fog[3] = {0.8f, 0.6f, 0.4f};
    std::vector<Probe> p;
    for (float u : {0.1f, 0.3f, 0.45f, 0.5f, 0.62f, 0.9f})
        for (float v : {0.1f, 0.35f, 0.5f, 0.7f, 0.9f})
        {
            const float x = -2.5f + 2 * u, y = -1 + 2 * v;
            const int px = int(std::floor((x / (depth * t * aspect) + 1) * 0.5f * kWidth));
            const int py = int(std::floor((1 - y / (depth * t)) * 0.5f * kHeight));
            // Back from the pixel's centre to the plane.
            const float cu = (((px + 0.5f) / kWidth * 2 - 1) * depth * t * aspect + 2.5f) / 2;
            const float cv = ((1 - (py + 0.5f) / kHeight * 2) * depth * t + 1) / 2;
            const float s = Clamp01(cu * 2 - 0.5f), r = Clamp01(cv * 2 - 0.5f);
            const float light = (1 - s) * (1 - r) + s * r;
            float expected[3];
            for (int c = 0; c < 3; ++c)
                expected[c] = 255 * (albedo[c] * light * left + fog[c] * (1 - left));
            p.push_back({"lightmapped plane at " + std::to_string(u) + "," + std::to_string(v), px, py, expected[0], expected[1], expected[2], 2.0f});
        }
    return p;
}

// The skinned picture's pixel of a world point, 100 pixels to the unit.
int SkinnedPixelX(float x) { return int(std::floor(x * 100 + 667)); }
int SkinnedPixelY(float y) { return int(std::floor(375 - y * 100)); }

// The skinned strip at tick 60 (2 s): its tip bone, moved 1 unit a second
// for the clip's 1.5 s and held after, is 1.5 right of its bind pose; the
// strip's points follow their bones, so at a fraction f of the height the
// strip, 1 wide, is shifted by 1.5 f.  Inside it the unlit colour (1, 0.5,
// 0); 15 pixels beyond either edge the background, 0.1.
std::vector<Probe> SkinnedProbes()
{
    const float time = 60.0f / 30.0f, shift = std::min(time, 1.5f), rootX = -1, rootY = -1.5f;
    std::vector<Probe> p;
    for (float f : {0.1f, 0.5f, 0.9f})
    {
        const float centre = rootX + f * shift, y = rootY + 2 * f;
        p.push_back({"strip at height " + std::to_string(f), SkinnedPixelX(centre), SkinnedPixelY(y), 255, 127.5f, 0, 1.0f});
        for (float side : {-0.65f, 0.65f})
            p.push_back({"beside the strip at height " + std::to_string(f), SkinnedPixelX(centre + side), SkinnedPixelY(y), 25.5f, 25.5f, 25.5f, 1.0f});
    }
    return p;
}

// The skinned strip's motion vectors one second in, shown as the motion
// demo shows them: red and green 0.5 + 16 x the motion in texture units.
// Between ticks 29 and 30 the tip moves 1/30 right, so a point at height
// fraction f moves f/30 units: f x 100/30 pixels of the 1334 across.  It
// moves neither up nor down, and beside the strip nothing moves.
std::vector<Probe> SkinnedMotionProbes()
{
    const float shift = 1.0f, rootX = -1, rootY = -1.5f;
    std::vector<Probe> p;
    for (float f : {0.1f, 0.5f, 0.9f})
    {
        const float centre = rootX + f * shift, y = rootY + 2 * f;
        const float red = 255.0f * (0.5f + 16.0f * (f * 100.0f / 30.0f) / 1334.0f);
        p.push_back({"strip's motion at height " + std::to_string(f), SkinnedPixelX(centre), SkinnedPixelY(y), red, 127.5f, 127.5f, 1.0f});
        for (float side : {-0.65f, 0.65f})
            p.push_back({"no motion beside the strip at height " + std::to_string(f), SkinnedPixelX(centre + side), SkinnedPixelY(y), 127.5f, 127.5f, 127.5f, 1.0f});
    }
    return p;
}

// The halo of an orange (1, 0.5, 0) point light at (0.5, -0.2) in a gamma
// project, size 2.4 (range times strength 1), 10 in front of the camera so
// it does not fade: a square 2.4 each side of the light whose texture
// coordinates run 0..1 across it, sampling the built-in 64 x 64 falloff
// (texel (x, y) holds (1 - min(u^2 + v^2, 1)) 255 + 0.5 truncated, with
// u = (x - 32 + 0.5) / 32, v likewise) bilinearly and clamped; its alpha
// times the light's colour as stored (green 0.5 packs to 128; halo strength
// 1 keeps it) is added to the background, 0.1.
float HaloTexel(int x, int y)
{
    x = std::clamp(x, 0, 63), y = std::clamp(y, 0, 63);
    const float u = (float(x - 32) + 0.5f) / 32.0f, v = (float(y - 32) + 0.5f) / 32.0f;
    return float(int((1.0f - std::min(u * u + v * v, 1.0f)) * 255.0f + 0.5f)) / 255.0f;
}

std::vector<Probe> HaloProbes()
{
    const float cx = 0.5f, cy = -0.2f, size = 2.4f, background = 25.5f;
    std::vector<Probe> p;
    for (int dx : {-250, -231, -200, -163, -120, -77, -40, -11, 0, 13, 52, 97, 150, 188, 221, 238, 245})
        for (int dy : {-229, -140, -61, -3, 0, 44, 118, 201})
        {
            const int px = 717 + dx, py = 395 + dy;
            const float x = (float(px) + 0.5f - 667.0f) / 100.0f, y = (375.0f - (float(py) + 0.5f)) / 100.0f;
            const float u = 0.5f + (x - cx) / (2 * size), v = 0.5f + (y - cy) / (2 * size);
            float a = 0;
            if (u >= 0 && u <= 1 && v >= 0 && v <= 1)
            {
                const float tx = u * 64 - 0.5f, ty = v * 64 - 0.5f;
                const int x0 = int(std::floor(tx)), y0 = int(std::floor(ty));
                const float s = tx - float(x0), t = ty - float(y0);
                a = (1 - s) * (1 - t) * HaloTexel(x0, y0) + s * (1 - t) * HaloTexel(x0 + 1, y0) + (1 - s) * t * HaloTexel(x0, y0 + 1) +
                    s * t * HaloTexel(x0 + 1, y0 + 1);
            }
            const float red = std::min(255.0f, std::round(background) + 255 * a), green = std::round(background) + 128 * a;
            p.push_back({"halo at " + std::to_string(dx) + "," + std::to_string(dy), px, py, red, green, std::round(background), 1.5f});
        }
    return p;
}

// The sky picture's camera at the origin, turned by the description's
// quaternion, with a 60 degree field of view: a pixel's view ray leaves the
// six-faced sky through the face of its largest component and shows that
// face's solid colour.  Rays within 2% of a seam are not probed.
std::vector<Probe> SkyProbes()
{
    const float q[4] = {-0.1999641f, 0.3736128f, 0.0828282f, 0.9019749f};
    const float t = std::tan(3.14159265f / 6.0f), aspect = float(kWidth) / float(kHeight);
    // +x, -x, +y, -y, +z, -z.
    const float faces[6][3] = {{110, 170, 230}, {100, 150, 210}, {40, 90, 190}, {80, 70, 60}, {90, 160, 220}, {60, 120, 200}};
    std::vector<Probe> p;
    for (int px = 10; px < kWidth; px += 83)
        for (int py = 10; py < kHeight; py += 61)
        {
            const float v[3] = {((px + 0.5f) / kWidth * 2 - 1) * t * aspect, (1 - (py + 0.5f) / kHeight * 2) * t, 1};
            // v + 2 w (q x v) + 2 q x (q x v)
            const float c[3] = {q[1] * v[2] - q[2] * v[1], q[2] * v[0] - q[0] * v[2], q[0] * v[1] - q[1] * v[0]};
            const float cc[3] = {q[1] * c[2] - q[2] * c[1], q[2] * c[0] - q[0] * c[2], q[0] * c[1] - q[1] * c[0]};
            float d[3];
            for (int k = 0; k < 3; ++k)
                d[k] = v[k] + 2 * q[3] * c[k] + 2 * cc[k];
            int axis = 0;
            for (int k = 1; k < 3; ++k)
                if (std::fabs(d[k]) > std::fabs(d[axis]))
                    axis = k;
            bool nearSeam = false;
            for (int k = 0; k < 3; ++k)
                nearSeam |= k != axis && std::fabs(d[k]) > 0.98f * std::fabs(d[axis]);
            if (nearSeam)
                continue;
            const float* colour = faces[2 * axis + (d[axis] < 0 ? 1 : 0)];
            p.push_back({"sky at " + std::to_string(px) + "," + std::to_string(py), px, py, colour[0], colour[1], colour[2], 0.0f});
        }
    return p;
}

// The mask camera's scene with the mask not shown: the camera's own
// picture, the opaque quads in their flat colours over the background.
std::vector<Probe> LayerMaskSceneProbes()
{
    return {{"background", 60, 60, 51, 76.5f, 102, 2.0f},
            {"red quad on layer 8", 417, 275, 255, 0, 0, 2.0f},
            {"green quad in front", 567, 425, 0, 255, 0, 2.0f},
            {"red quad behind the patch", 867, 475, 255, 0, 0, 2.0f},
            {"green patch", 867, 275, 0, 255, 0, 2.0f}};
}

// The stage scenery picture: three 2 x 2 quads at x = -3, 0 and 3 (pixel
// columns 267..467, 567..767, 867..1067, rows 275..475) on one presenter
// material, red * 0.25 * 0.5 + blue = (32, 0, 255).  The texture applier
// gives the left quad's own material its green texture, amounts 1 and a
// black tint: (0, 255, 0); the other two keep the shared material, the
// right one although its play-mode remover took itself away.
std::vector<Probe> StageSceneryProbes()
{
    const float shared[3] = {255.0f * 0.125f, 0.0f, 255.0f};
    std::vector<Probe> p;
    for (int row : {285, 375, 465})
    {
        for (int dx : {-90, 0, 90})
        {
            p.push_back({"applied quad", 367 + dx, row, 0, 255, 0, 2.0f});
            p.push_back({"shared quad", 667 + dx, row, shared[0], shared[1], shared[2], 2.0f});
            p.push_back({"edited quad", 967 + dx, row, shared[0], shared[1], shared[2], 2.0f});
        }
        for (int col : {100, 517, 817, 1230})
            p.push_back({"background", col, row, 64, 64, 64, 1.0f});
    }
    return p;
}

// The layer-mask picture: the main camera shows the mask its script drew
// with two replacement renders, white for the background and every object
// off layer 8, black for the opaque quads on layer 8 where no nearer quad
// off the layer hides them.  The transparent quad on layer 8 matches
// neither replacement shader and leaves the mask white.  Pixels within 2 of
// an edge are not probed.  Inverted, the two colours swap; with no layer
// chosen, the whole mask is the background colour.
std::vector<Probe> LayerMaskProbes(bool invert = false, bool noLayers = false)
{
    struct Quad
    {
        float x, y, w, h, z;
        bool masked, opaque;
    };
    const Quad quads[] = {{-2, 0.5f, 3, 2, 2, true, true},
                          {-1, -0.5f, 2, 2, 0, false, true},
                          {2, 0, 2, 3, 3, true, true},
                          {2, 1, 1, 1, 1, false, true},
                          {5, -2, 1.5f, 1.5f, 0, true, false}};
    std::vector<Probe> p;
    for (int px = 5; px < kWidth; px += 37)
        for (int py = 5; py < kHeight; py += 29)
        {
            const float x = (float(px) + 0.5f - 667.0f) / 100.0f, y = (375.0f - (float(py) + 0.5f)) / 100.0f;
            bool nearEdge = false;
            const Quad* nearest = nullptr;
            for (const Quad& q : quads)
            {
                const float dx = std::fabs(x - q.x) - q.w / 2, dy = std::fabs(y - q.y) - q.h / 2;
                nearEdge |= (std::fabs(dx) < 0.02f && dy < 0.02f) || (std::fabs(dy) < 0.02f && dx < 0.02f);
                if (dx < 0 && dy < 0 && q.opaque && (nearest == nullptr || q.z < nearest->z))
                    nearest = &q;
            }
            if (nearEdge)
                continue;
            const bool chosen = !noLayers && nearest != nullptr && nearest->masked;
            const float v = chosen != invert ? 0.0f : 255.0f;
            p.push_back({"mask at " + std::to_string(px) + "," + std::to_string(py), px, py, v, v, v, 0.0f});
        }
    return p;
}

// The camera-stack picture: the first camera's quad (1.6, 0.4, 0.2) at
// (-1, 0), 3 x 3, and background 0.1 reach the screen halved by its filter
// through the stack's HDR texture; the second camera's quad (0.2, 0.6, 0.9)
// at (1, 0), 3 x 3, drawn over after the filter, as it is.  Both cameras
// draw the normalized rectangle given, in whole pixels, showing 7.5 units
// over its height; outside it the backdrop camera's grey 0.3 stays.
std::vector<Probe> StackProbes(float rx, float ry, float rw, float rh)
{
    const float bright[3] = {1.6f, 0.4f, 0.2f}, blue[3] = {0.2f, 0.6f, 0.9f}, background = 0.1f, backdrop = 0.3f;
    const int vx = int(std::floor(rx * kWidth + 0.5f)), vy = int(std::floor(ry * kHeight + 0.5f));
    const int vw = int(std::floor((rx + rw) * kWidth + 0.5f)) - vx, vh = int(std::floor((ry + rh) * kHeight + 0.5f)) - vy;
    const float scale = float(vh) / 7.5f, cx = float(vx) + float(vw) / 2, cy = float(kHeight - vy) - float(vh) / 2;
    std::vector<Probe> p;
    for (int px = 7; px < kWidth; px += 41)
        for (int py = 7; py < kHeight; py += 31)
        {
            // Rows count down from the top; the rectangle's y from the bottom.
            const int row = kHeight - 1 - py;
            if (std::abs(px - vx) < 3 || std::abs(px - (vx + vw)) < 3 || std::abs(row - vy) < 3 || std::abs(row - (vy + vh)) < 3)
                continue;
            const bool inView = px >= vx && px < vx + vw && row >= vy && row < vy + vh;
            const float x = (float(px) + 0.5f - cx) / scale, y = (cy - (float(py) + 0.5f)) / scale;
            const auto inside = [&](float qx) { return std::fabs(x - qx) < 1.5f && std::fabs(y) < 1.5f; };
            const auto onEdge = [&](float qx) {
                return (std::fabs(std::fabs(x - qx) - 1.5f) < 2 / scale && std::fabs(y) < 1.5f + 2 / scale) ||
                       (std::fabs(std::fabs(y) - 1.5f) < 2 / scale && std::fabs(x - qx) < 1.5f + 2 / scale);
            };
            if (inView && (onEdge(-1) || onEdge(1)))
                continue;
            float c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = !inView ? backdrop : inside(1) ? blue[k] : 0.5f * (inside(-1) ? bright[k] : background);
            p.push_back({"stack at " + std::to_string(px) + "," + std::to_string(py), px, py, 255 * c[0], 255 * c[1], 255 * c[2], 1.0f});
        }
    return p;
}

// The shadow picture: floor and box top (albedo 0.5, normal up) lit by the
// flat ambient 0.25, the sun 45 degrees down towards +z and the fill sun
// (0.4, 0.2, 0) 45 degrees down towards -z (N.L = sin 45 for both); where
// the box hides a sun, the floor loses that sun's light.  The box's top, at
// height 1, shows 10 / 9 larger than the floor and hides the shadows' parts
// under it.  Floor points within 0.15 of the shadows' edges and beyond the
// floor are not probed; the camera sees a floor point (x, 0, z) at pixel
// (667 + 64.95 x, 375 - 64.95 z).
std::vector<Probe> ShadowProbes()
{
    const float ambient = 0.25f, nDotL = 0.7071068f, albedo = 0.5f, fill[3] = {0.4f, 0.2f, 0.0f};
    std::vector<Probe> p;
    for (float x = -9.0f; x <= 9.0f; x += 0.35f)
        for (float z = -5.2f; z <= 5.2f; z += 0.3f)
        {
            const float top = 0.5f * 10.0f / 9.0f;
            const bool onTop = std::fabs(x) < top && std::fabs(z) < top;
            const bool nearTop = std::fabs(std::fabs(x) - top) < 0.15f && std::fabs(z) < top + 0.15f;
            const bool nearShadowSides = std::fabs(std::fabs(x) - 0.5f) < 0.15f && z > -1.65f && z < 1.65f;
            const bool nearShadowEnds = std::fabs(std::fabs(z) - 1.5f) < 0.15f && std::fabs(x) < 0.65f;
            const bool nearTopEdge = std::fabs(std::fabs(z) - top) < 0.15f && std::fabs(x) < top + 0.15f;
            // The two-sided blade over x in [3, 5], z in [-1, 1] at height 1,
            // facing down: unseen from above, it hides the sun from z in
            // [0, 2] and the fill from z in [-2, 0].
            const bool nearBladeSides = std::fabs(x - 4.0f) > 0.85f && std::fabs(x - 4.0f) < 1.15f && std::fabs(z) < 2.15f;
            const bool nearBladeEnds = std::fabs(x - 4.0f) < 1.15f && (std::fabs(z) < 0.15f || std::fabs(std::fabs(z) - 2.0f) < 0.15f);
            if (nearTop || nearShadowSides || nearShadowEnds || nearTopEdge || nearBladeSides || nearBladeEnds)
                continue;
            const bool underBox = !onTop && std::fabs(x) < 0.5f;
            const bool underBlade = std::fabs(x - 4.0f) < 1.0f;
            const bool sunHidden = (underBox && z > -0.5f && z < 1.5f) || (underBlade && z > 0.0f && z < 2.0f);
            const bool fillHidden = (underBox && z > -1.5f && z < 0.5f) || (underBlade && z > -2.0f && z < 0.0f);
            float v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = 255 * albedo * (ambient + (sunHidden ? 0.0f : nDotL) + (fillHidden ? 0.0f : nDotL * fill[c]));
            const int px = int(std::lround(667.0f + 64.95f * x)), py = int(std::lround(375.0f - 64.95f * z));
            p.push_back({"floor at " + std::to_string(x) + "," + std::to_string(z), px, py, v[0], v[1], v[2], 2.0f});
        }
    return p;
}

// The particle shadow picture: the shadow picture's floor and sun with one
// particle of size 1 at (0, 1, 0).  Its caster quad faces the light, so its
// shadow covers x in [-0.5, 0.5], z in [0.293, 1.707] of the floor; the
// particle hides the floor up to z = 0.556 from the camera 10 above.  With
// a shadow bias of 2 the caster lies under the floor and the floor is lit
// everywhere.
std::vector<Probe> ParticleShadowProbes(bool biased)
{
    const float ambient = 0.25f, nDotL = 0.7071068f, albedo = 0.5f;
    const float lit = 255 * albedo * (ambient + nDotL), shadowed = 255 * albedo * ambient;
    // The corners (0, 1, 0) -+ 0.5 (0, 0.7071, 0.7071) fall along the light
    // (0, -0.7071, 0.7071) to the floor at z = their z + their height.
    const float zLow = 1.0f - 0.7071068f, zHigh = 1.0f + 0.7071068f;
    std::vector<Probe> p;
    for (float x = -1.5f; x <= 1.5f; x += 0.2f)
        for (float z = -1.6f; z <= 2.6f; z += 0.2f)
        {
            const bool hidden = std::fabs(x) < 0.556f + 0.1f && std::fabs(z) < 0.556f + 0.1f;
            const bool nearEdge = (std::fabs(std::fabs(x) - 0.5f) < 0.08f && z > zLow - 0.1f && z < zHigh + 0.1f) ||
                                  (std::fabs(z - zHigh) < 0.08f && std::fabs(x) < 0.6f);
            if (hidden || nearEdge)
                continue;
            const bool inShadow = !biased && std::fabs(x) < 0.5f && z > zLow && z < zHigh;
            const float v = inShadow ? shadowed : lit;
            const int px = int(std::lround(667.0f + 64.95f * x)), py = int(std::lround(375.0f - 64.95f * z));
            p.push_back({"floor at " + std::to_string(x) + "," + std::to_string(z), px, py, v, v, v, 2.0f});
        }
    return p;
}

// The particle light picture: the floor of the shadow picture under flat
// ambient 0.25 and one particle at (0, 1, 0) whose light (a copy of a
// white point light, intensity 2, range 4) adds, through the additive pass,
// 255 x 0.5 x 2 x N.L x falloff at a floor point; the falloff is
// 1 / (1 + 25 q) of q = d^2 / 16, fading linearly to 0 from q = 0.64 to the
// range.  The particle (size 0.2) hides the middle.
std::vector<Probe> ParticleLightProbes()
{
    std::vector<Probe> p;
    for (float x = -5.0f; x <= 5.0f; x += 0.5f)
        for (float z = -4.5f; z <= 4.5f; z += 0.5f)
        {
            if (std::fabs(x) < 0.3f && std::fabs(z) < 0.3f)
                continue;
            const float d2 = x * x + 1.0f + z * z, q = d2 / 16.0f, near = 1.0f / (1.0f + 25.0f * q);
            const float falloff = q >= 1.0f ? 0.0f : q < 0.64f ? near : near * (1.0f - (q - 0.64f) / 0.36f);
            const float v = 255.0f * 0.5f * 0.25f + 255.0f * 0.5f * 2.0f * falloff / std::sqrt(d2);
            const int px = int(std::lround(667.0f + 64.95f * x)), py = int(std::lround(375.0f - 64.95f * z));
            p.push_back({"floor at " + std::to_string(x) + "," + std::to_string(z), px, py, v, v, v, 2.0f});
        }
    return p;
}

// The reflection probe room: a camera at (0, 0, -4) with a 60 degree field
// of view inside a box of side 10 centred on the origin whose six walls are
// flat colours, and a mirror quad 2 x 2 at the origin facing it.  A view
// ray that meets the mirror turns back (its z negated) and, box projected,
// shows the wall where it leaves the box, as the realtime probe at
// (0, 0, -2) saw it; any other ray shows the wall it meets.  Rays that
// leave within 0.4 of a room edge, or meet the mirror near its rim, are not
// probed.
std::vector<Probe> ProbeRoomProbes()
{
    const float t = std::tan(3.14159265f / 6.0f), aspect = float(kWidth) / float(kHeight);
    // +x, -x, +y, -y, +z, -z.
    const float walls[6][3] = {{0.2f, 0.2f, 0.8f}, {0.8f, 0.8f, 0.2f}, {0.2f, 0.8f, 0.8f}, {0.8f, 0.2f, 0.8f}, {0.8f, 0.2f, 0.2f}, {0.2f, 0.8f, 0.2f}};
    // Where a ray from p along d leaves the box: the wall's index, or -1
    // near an edge.
    const auto exitWall = [](const float p[3], const float d[3]) {
        float best = 1e30f;
        int axis = 0;
        for (int k = 0; k < 3; ++k)
            if (std::fabs(d[k]) > 1e-6f)
            {
                const float tk = ((d[k] > 0 ? 5.0f : -5.0f) - p[k]) / d[k];
                if (tk < best)
                    best = tk, axis = k;
            }
        for (int k = 0; k < 3; ++k)
            if (k != axis && std::fabs(p[k] + best * d[k]) > 4.6f)
                return -1;
        return 2 * axis + (d[axis] < 0 ? 1 : 0);
    };
    std::vector<Probe> p;
    for (int px = 11; px < kWidth; px += 47)
        for (int py = 11; py < kHeight; py += 37)
        {
            float d[3] = {((px + 0.5f) / kWidth * 2 - 1) * t * aspect, (1 - (py + 0.5f) / kHeight * 2) * t, 1};
            const float camera[3] = {0, 0, -4};
            const float hit[3] = {camera[0] + 4 * d[0], camera[1] + 4 * d[1], 0};
            const bool onMirror = std::fabs(hit[0]) < 1 && std::fabs(hit[1]) < 1;
            if (std::fabs(std::fabs(hit[0]) - 1) < 0.03f || std::fabs(std::fabs(hit[1]) - 1) < 0.03f)
                continue;
            int wall = -1;
            if (onMirror)
            {
                const float r[3] = {d[0], d[1], -d[2]};
                wall = exitWall(hit, r);
            }
            else
                wall = exitWall(camera, d);
            if (wall < 0)
                continue;
            const float* c = walls[wall];
            p.push_back({std::string(onMirror ? "mirror" : "wall") + " at " + std::to_string(px) + "," + std::to_string(py), px, py, 255 * c[0],
                         255 * c[1], 255 * c[2], 2.0f});
        }
    return p;
}

// The text picture: "Hello" at 48 pixels, one glyph texel to a screen
// pixel, white blended over the background by the glyphs' coverage.  The
// ink it adds, (c - background) / (255 - background) summed over the
// frame, is the coverage FreeType gives the same glyphs of the face the
// built-in font embeds, unhinted as the font renders them (sampling moves
// coverage between neighbouring pixels but keeps its sum); the ink spans
// the glyphs' pen advances from the first glyph's left bearing to the last
// glyph's right edge, centred.
constexpr const char* kBuiltinFontFace = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

std::vector<Probe> TextProbes() { return {{"background", 20, 20, 25.5f, 25.5f, 51, 1.0f}}; }

void CheckTextInk(const zeruz_test::Png& png)
{
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, kBuiltinFontFace, 0, &face), 0) << kBuiltinFontFace;
    ASSERT_EQ(FT_Set_Char_Size(face, 0, 48 * 64, 72, 72), 0);
    double coverage = 0, pen = 0, left = 0, right = 0;
    const std::string text = "Hello";
    for (size_t i = 0; i < text.size(); ++i)
    {
        ASSERT_EQ(FT_Load_Char(face, FT_ULong(text[i]), FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
        const FT_GlyphSlot g = face->glyph;
        for (unsigned r = 0; r < g->bitmap.rows; ++r)
            for (unsigned c = 0; c < g->bitmap.width; ++c)
                coverage += g->bitmap.buffer[size_t(r) * size_t(std::abs(g->bitmap.pitch)) + c] / 255.0;
        if (i == 0)
            left = pen + g->bitmap_left;
        right = pen + g->bitmap_left + g->bitmap.width;
        pen += g->advance.x / 64.0;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    const uint8_t* bg = png.At(20, 20);
    double ink = 0;
    int first = png.width, last = -1;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
        {
            const uint8_t* px = png.At(x, y);
            ink += (double(px[0]) - bg[0]) / (255.0 - bg[0]);
            if (std::abs(int(px[0]) - int(bg[0])) > 2)
                first = std::min(first, x), last = std::max(last, x);
        }
    EXPECT_NEAR(ink, coverage, 0.005 * coverage) << "the text's ink against FreeType's coverage";
    ASSERT_GE(last, first) << "no ink";
    EXPECT_NEAR(double(last + 1 - first), right - left, 3.0) << "the ink's width against the glyphs' advances";
    EXPECT_NEAR((first + last + 1) / 2.0, kWidth / 2.0, 3.0) << "the centred text's middle";
}

// The demo's main camera through its inverting filter: its background
// (0.2, 0.4, 0.6) becomes 1 - c.
std::vector<Probe> InvertedProbes() { return {{"inverted background", 20, 20, 255 - 51, 255 - 102, 255 - 153, 0.5f}}; }

// One white particle of size 2 at the origin, facing the camera: its quad
// covers x and y in [-1, 1], that is columns 567 to 766 and rows 275 to 474;
// the pixel beyond each edge keeps the 0.2 background.
std::vector<Probe> ParticleProbes()
{
    const int left = 667 - 100, right = 667 + 100 - 1, top = 375 - 100, bottom = 375 + 100 - 1;
    std::vector<Probe> p = {{"particle centre", 667, 375, 255, 255, 255, 0.5f},
                            {"particle left column", left, 375, 255, 255, 255, 0.5f},
                            {"particle right column", right, 375, 255, 255, 255, 0.5f},
                            {"particle top row", 667, top, 255, 255, 255, 0.5f},
                            {"particle bottom row", 667, bottom, 255, 255, 255, 0.5f}};
    const int outside[4][2] = {{left - 1, 375}, {right + 1, 375}, {667, top - 1}, {667, bottom + 1}};
    for (const auto& at : outside)
        p.push_back({"beside the particle at " + std::to_string(at[0]) + "," + std::to_string(at[1]), at[0], at[1], 51, 51, 51, 0.5f});
    // The stepped red, purple, blue particle at (3, 0) at half its life: the
    // middle key (0.5, 0, 0.5).
    p.push_back({"colour over lifetime at half life", 967, 375, 127.5f, 0, 127.5f, 1.0f});
    return p;
}

// Particles on a triangle mesh's corners (-1, -0.5), (1, -0.5), (0, 1),
// size 0.4 (40 pixels), from three systems at x = -4, 0 and 4: blue where
// the mesh renderer's material tints them, white where nothing does.  The
// quad of the corner at pixel (c, r) covers columns c - 20 to c + 19; the
// edges' middles stay background.
std::vector<Probe> MeshShapeProbes()
{
    const float corners[3][2] = {{-1, -0.5f}, {1, -0.5f}, {0, 1}};
    std::vector<Probe> p;
    for (const float x : {-4.0f, 0.0f, 4.0f})
    {
        const float white = x < 0 ? 0.0f : 255.0f;
        const std::string system = "system at " + std::to_string(int(x));
        for (const auto& c : corners)
        {
            const int col = int(667 + (x + c[0]) * 100), row = int(375 - c[1] * 100);
            p.push_back({system + " corner centre", col, row, white, white, 255, 0.5f});
            p.push_back({system + " corner's left column", col - 20, row, white, white, 255, 0.5f});
            p.push_back({system + " beside the corner", col - 21, row, 51, 51, 51, 0.5f});
        }
        p.push_back({system + " bottom edge's middle", int(667 + x * 100), 425, 51, 51, 51, 0.5f});
    }
    return p;
}

// The edge and triangle placements at (-3, -2.5) and (3, -2.5), size 0.1:
// inside the triangle's box grown by half a particle, every pixel is the
// background or the material's blue, and some are blue.
void CheckTintedPlacements(const zeruz_test::Png& png)
{
    for (const float x : {-3.0f, 3.0f})
    {
        int blue = 0, other = 0;
        for (int row = int(375 + 1.45f * 100); row < int(375 + 3.05f * 100); ++row)
            for (int col = int(667 + (x - 1.05f) * 100); col < int(667 + (x + 1.05f) * 100); ++col)
            {
                const uint8_t* px = png.At(col, row);
                if (px[0] == 0 && px[1] == 0 && px[2] == 255)
                    ++blue;
                else if (!(px[0] == 51 && px[1] == 51 && px[2] == 51))
                    ++other;
            }
        EXPECT_GT(blue, 0) << "the placement at " << x << " drew nothing";
        EXPECT_EQ(other, 0) << "the placement at " << x << " drew pixels neither blue nor background";
    }
}

// The clip of PictureParticleAnimatedModules, held from 1 s: the main
// module's start size 2 makes the quad at (-5, 1.5) cover x in [-6, -4]
// and y in [0.5, 2.5] (size 1 would stop at -5.5); the collision particle
// rests on the plane with its centre at (3, -0.5), where bounce 1 would
// have sent it back up past y = 1; the trigger's radius scale 3 kills the
// particle at (-5, -2) beside its box, while its reference at (-5, -3.1)
// with the data's scale 1 lives; the material's colour, (1, 0, 1, 1),
// fills the unit square at (1.5, -2.5), columns 767 to 866 and rows 575
// to 674; the object curve puts the green material in the slot of the
// square at (4, -2.5), columns 1017 to 1116; the trail from (4.5, 2.5),
// its width written 1 by the clip, covers rows 75 to 174 from column 1117.
std::vector<Probe> AnimatedModuleProbes()
{
    return {{"start size: left column", 67, 225, 255, 255, 255, 0.5f},
            {"start size: beside the left column", 66, 225, 51, 51, 51, 0.5f},
            {"start size: beyond a size-1 quad", 107, 225, 255, 255, 255, 0.5f},
            {"start size: top row", 167, 125, 255, 255, 255, 0.5f},
            {"start size: above the top row", 167, 124, 51, 51, 51, 0.5f},
            {"start size: bottom row", 167, 324, 255, 255, 255, 0.5f},
            {"resting collision particle", 967, 425, 255, 255, 255, 0.5f},
            {"collision particle's bottom row", 967, 474, 255, 255, 255, 0.5f},
            {"below the collision plane", 967, 476, 51, 51, 51, 0.5f},
            {"where a bounced particle would be", 967, 275, 51, 51, 51, 0.5f},
            {"killed by its trigger", 167, 575, 51, 51, 51, 0.5f},
            {"trigger reference alive", 167, 685, 255, 255, 255, 0.5f},
            {"trigger reference's top row", 167, 635, 255, 255, 255, 0.5f},
            {"above the trigger reference", 167, 634, 51, 51, 51, 0.5f},
            {"animated colour", 817, 625, 255, 0, 255, 0.5f},
            {"animated colour's left column", 767, 625, 255, 0, 255, 0.5f},
            {"beside the animated colour", 766, 625, 51, 51, 51, 0.5f},
            {"animated colour's top row", 817, 575, 255, 0, 255, 0.5f},
            {"above the animated colour", 817, 574, 51, 51, 51, 0.5f},
            {"animated trail width: top row", 1167, 75, 255, 255, 255, 0.5f},
            {"above the animated trail", 1167, 74, 51, 51, 51, 0.5f},
            {"animated trail width: bottom row", 1167, 174, 255, 255, 255, 0.5f},
            {"below the animated trail", 1167, 175, 51, 51, 51, 0.5f},
            {"animated trail at its emitter", 1117, 125, 255, 255, 255, 0.5f},
            {"behind the animated trail's emitter", 1116, 125, 51, 51, 51, 0.5f},
            {"swapped material", 1067, 625, 0, 255, 0, 0.5f},
            {"swapped material's left column", 1017, 625, 0, 255, 0, 0.5f},
            {"swapped material's right column", 1116, 625, 0, 255, 0, 0.5f},
            {"beside the swapped material", 1117, 625, 51, 51, 51, 0.5f}};
}

// The burst the clip moved to 0.25 s, at y = 1.5, and the reference burst
// at 0.25 s in the data, at y = -1.5, both from x = -2.5 at 2 units a
// second: one quad each, the same columns, right of the emitters.  The
// particle whose start speed the clip set to 2, at y = 3.4, and its
// reference with speed 2 in the data, at y = 2.85, both from x = -6: one
// half-unit quad each in the same columns, off the emitter's 42 to 91
// (left of the trail at x = 4.5).
// The repeating burst's dotted line on row 375: separate dots, one per
// simulation step since play, 5 pixels apart (3 units a second over steps of
// 1/60 s), each a single particle.
void CheckBurstRepeats(const zeruz_test::Png& png)
{
    std::vector<int> starts;
    bool inDot = false;
    for (int col = 200; col < 1334; ++col)
    {
        const bool lit = png.At(col, 375)[0] > 70;
        if (lit && !inDot)
            starts.push_back(col);
        inDot = lit;
    }
    ASSERT_GE(starts.size(), 20u) << "a solid bar or nothing: the burst fired more or less than once a step";
    // The youngest dot sits at the emitter (column 267); the oldest, born
    // in the first frame's shorter step, may lie a pixel further out.
    EXPECT_GE(starts.front(), 266);
    EXPECT_LE(starts.front(), 268);
    for (size_t i = 1; i + 1 < starts.size(); ++i)
        EXPECT_EQ(starts[i] - starts[i - 1], 5) << "dot " << i;
    // One particle per dot: alpha 0.25 of white over the 0.2 grey.
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_NEAR(png.At(starts[i], 375)[0], 255.0f * (0.2f + 0.25f * 0.8f), 2.0f) << "dot " << i;
    EXPECT_GE(starts.back() - starts[starts.size() - 2], 5);
    EXPECT_LE(starts.back() - starts[starts.size() - 2], 6);
}

void CheckAnimatedBurst(const zeruz_test::Png& png)
{
    const auto span = [&png](int row, int from, int to, int& first, int& last) {
        first = png.width, last = -1;
        for (int col = from; col < to; ++col)
            if (png.At(col, row)[0] == 255)
                first = std::min(first, col), last = std::max(last, col);
    };
    int first = 0, last = 0, refFirst = 0, refLast = 0;
    span(225, 300, 700, first, last);
    span(525, 300, 700, refFirst, refLast);
    ASSERT_GE(last, first) << "the animated burst drew nothing";
    ASSERT_GE(refLast, refFirst) << "the reference burst drew nothing";
    EXPECT_EQ(last - first + 1, 100) << "one particle of size 1";
    EXPECT_EQ(first, refFirst) << "the animated burst fired when the reference did";
    EXPECT_EQ(last, refLast);
    EXPECT_GT(first, 667 - 250 - 50) << "the particle moved right of its emitter";

    span(35, 0, 600, first, last);
    span(90, 0, 600, refFirst, refLast);
    ASSERT_GE(last, first) << "the animated start speed's particle drew nothing";
    ASSERT_GE(refLast, refFirst) << "the start speed reference drew nothing";
    EXPECT_EQ(last - first + 1, 50) << "one particle of size 0.5";
    EXPECT_GT(first, 91) << "the animated start speed moved the particle off its emitter";
    EXPECT_EQ(first, refFirst) << "the animated start speed is the reference's";
    EXPECT_EQ(last, refLast);
}

// Particles emitted from the sprite triangle (-1, -1), (1, -1), (-1, 1):
// at (-3, 0), size 0.1, every white pixel lies in the triangle grown by
// half a particle (x + 3 + y <= 0.05 + 0.05 and both at least -1.05) and
// there are some; at (3, 0), size 0.4 on the corners in turn, its three
// corners are white and the triangle's middle the background.
std::vector<Probe> SpriteShapeProbes()
{
    return {{"corner (2, -1)", 867, 475, 255, 255, 255, 0.5f},
            {"corner (4, -1)", 1067, 475, 255, 255, 255, 0.5f},
            {"corner (2, 1)", 867, 275, 255, 255, 255, 0.5f},
            {"corner (2, 1)'s left column", 847, 275, 255, 255, 255, 0.5f},
            {"beside corner (2, 1)", 846, 275, 51, 51, 51, 0.5f},
            {"the corners' triangle's middle", 934, 408, 51, 51, 51, 0.5f}};
}

void CheckSpriteInside(const zeruz_test::Png& png)
{
    int white = 0, outside = 0;
    for (int row = 0; row < png.height; ++row)
        for (int col = 0; col < 667; ++col)
        {
            const uint8_t* px = png.At(col, row);
            if (px[0] == 51 && px[1] == 51 && px[2] == 51)
                continue;
            ++white;
            // The pixel's centre in the sprite's units.
            const float u = (float(col) + 0.5f - 667.0f) / 100.0f + 3.0f, v = (375.0f - float(row) - 0.5f) / 100.0f;
            if (u + v > 0.1f + 0.02f || u < -1.05f - 0.01f || v < -1.05f - 0.01f)
                ++outside;
        }
    EXPECT_GT(white, 60 * 25) << "sixty particles of 10 x 10 pixels, overlapping at most by half";
    EXPECT_EQ(outside, 0) << "pixels beyond the sprite's triangle";
}

// Particles of size 0.3 (30 pixels) emitted 1.6 s in on the skinned
// strip's four corners (SkinnedProbes), once its tip's lean of 1.5 is held:
// the top corners at (0, 0.5) and (1, 0.5), the bottom ones at (-1.5, -1.5)
// and (-0.5, -1.5).  Ten pixels beyond the strip's top and bottom rows the
// particles alone are white; where the bind pose has the top corners, the
// background.
std::vector<Probe> SkinnedShapeProbes()
{
    const auto col = [](float x) { return int(667 + x * 100); };
    std::vector<Probe> p = SkinnedProbes();
    for (const float x : {0.0f, 1.0f})
        p.push_back({"particle above a posed top corner at " + std::to_string(x), col(x), 315, 255, 255, 255, 0.5f});
    for (const float x : {-1.5f, -0.5f})
    {
        p.push_back({"particle below a bottom corner at " + std::to_string(x), col(x), 535, 255, 255, 255, 0.5f});
        p.push_back({"nothing above the bind pose's top corner at " + std::to_string(x), col(x), 315, 25.5f, 25.5f, 25.5f, 1.0f});
    }
    return p;
}

// Tiles of a 2 x 2 sheet on the 2 x 2 gradient (texel (x, y) red 255 x,
// green 255 y, blue 128), point-filtered: frame k is column k mod 2, row
// k / 2 from the top, so texel (k mod 2, 1 - k / 2).  Four particles of
// size 1 at x = -4.5, -1.5, 1.5, 4.5 (y 1.5) show frames 0 to 3; the one
// at (0, -1.5), in FPS mode at 2.5 a second, shows floor(age x 2.5) mod 4
// = 2 at the picture's age of about 1 s (0.8 to 1.2 s would do).  Each
// quad covers 100 pixels.  In the animated variant a clip sets the first
// system's "UVModule.frameOverTime.scalar" to 0.6, so it shows frame 2.
std::vector<Probe> SheetProbes(int firstFrame)
{
    const auto texel = [](int frame, float c[3]) {
        c[0] = 255.0f * float(frame % 2), c[1] = 255.0f * float(1 - frame / 2), c[2] = 128.0f;
    };
    const struct
    {
        float x, y;
        int frame;
    } quads[] = {{-4.5f, 1.5f, firstFrame}, {-1.5f, 1.5f, 1}, {1.5f, 1.5f, 2}, {4.5f, 1.5f, 3}, {0.0f, -1.5f, 2}};
    std::vector<Probe> p;
    for (const auto& q : quads)
    {
        float c[3];
        texel(q.frame, c);
        const int col = int(667 + q.x * 100), row = int(375 - q.y * 100);
        const std::string what = "frame " + std::to_string(q.frame) + " at " + std::to_string(col) + "," + std::to_string(row);
        for (const int dx : {-50, 0, 49})
            for (const int dy : {-50, 0, 49})
                p.push_back({what + " pixel " + std::to_string(dx) + "," + std::to_string(dy), col + dx, row + dy, c[0], c[1], c[2], 0.5f});
        p.push_back({what + " beside", col - 51, row, 51, 51, 51, 0.5f});
    }
    return p;
}

// The sprite-sheet picture: the quad at (-2, 0) shows its sheet's sprite
// texel (255, 0, 128) of the gradient texture over all of its 100 x 100
// pixels, the one at (2, 0) without a sheet the material's white.
std::vector<Probe> SheetSpriteProbes()
{
    const struct
    {
        int col;
        float r, g, b;
        const char* what;
    } quads[] = {{467, 255, 0, 128, "sprite texel"}, {867, 255, 255, 255, "material white"}};
    std::vector<Probe> p;
    for (const auto& q : quads)
    {
        for (const int dx : {-49, 0, 49})
            for (const int dy : {-49, 0, 49})
                p.push_back({std::string(q.what) + " pixel " + std::to_string(dx) + "," + std::to_string(dy), q.col + dx, 375 + dy, q.r, q.g, q.b, 0.5f});
        p.push_back({std::string(q.what) + " beside", q.col - 51, 375, 51, 51, 51, 0.5f});
    }
    return p;
}

// Two particles of size 0.3 rise from (-3, -2) and (3, -2) at 0.5 a
// second for 1.5 s, slowing to a stop over the next 0.15 s; the right one
// also takes a noise field, as strong and stopping alike.  From then on
// the left one stands at (-3, -2 + 0.5 x 1.575) = (-3, -1.2125), its quad
// (30 pixels) holding the pixel (367, 496) whatever the frame steps; the
// right one's straight place, (3, -1.2125), holds only the background, and
// its ink is one whole quad elsewhere.
std::vector<Probe> NoiseProbes()
{
    const int row = int(375 + 1.2125f * 100);
    return {{"the straight particle", 367, row, 255, 255, 255, 0.5f}, {"no particle on the noisy one's straight path", 967, row, 51, 51, 51, 0.5f}};
}

void CheckNoiseInk(const zeruz_test::Png& png)
{
    // White pixels right of the middle: one unrotated quad of 30 x 30, off
    // the straight place by more than its own size.
    int count = 0, x0 = png.width, x1 = -1, y0 = png.height, y1 = -1;
    for (int y = 0; y < png.height; ++y)
        for (int x = kWidth / 2; x < png.width; ++x)
            if (png.At(x, y)[0] > 250)
                ++count, x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    EXPECT_EQ(count, 900) << "one whole quad of the noisy particle";
    EXPECT_EQ(x1 - x0, 29);
    EXPECT_EQ(y1 - y0, 29);
    const float cx = (float(x0 + x1) + 1.0f) / 2.0f, cy = (float(y0 + y1) + 1.0f) / 2.0f;
    EXPECT_GT(std::hypot(cx - 967.0f, cy - (375.0f + 121.25f)), 30.0f) << "the noise moved the particle off its straight path";
}

// The GUI picture: a 2 x 2 checker drawn over the whole screen, its top
// row at the top (black, white), its bottom row (white, black); over it the
// default skin's window (frame (30, 30, 30), fill (170, 170, 170)) at
// (40, 30, 200, 200) with buttons (frame (200, 200, 200), fill
// (80, 80, 80)) at x 48..232, y 50..80, 84..114 and 118..148.
std::vector<Probe> GuiProbes()
{
    const int left = kWidth / 4, right = 3 * kWidth / 4, top = kHeight / 4 + 60, bottom = 3 * kHeight / 4;
    return {{"top left quarter", left, top, 0, 0, 0, 0.5f},           {"top right quarter", right, top, 255, 255, 255, 0.5f},
            {"bottom left quarter", left, bottom, 255, 255, 255, 0.5f}, {"bottom right quarter", right, bottom, 0, 0, 0, 0.5f},
            {"window's top left corner", 41, 31, 30, 30, 30, 0.5f},     {"window above the buttons", 44, 45, 170, 170, 170, 0.5f},
            {"one's top left corner", 49, 51, 200, 200, 200, 0.5f},     {"one's fill", 55, 60, 80, 80, 80, 0.5f},
            {"window between one and two", 140, 82, 170, 170, 170, 0.5f}, {"three's bottom right corner", 230, 146, 200, 200, 200, 0.5f},
            {"window's bottom edge", 140, 228, 30, 30, 30, 0.5f},       {"below the window", 140, 240, 0, 0, 0, 0.5f}};
}

// The collided particles at tick 30: both 1 x 1 squares rest with their
// centres at y = -0.5 (rows 375 to 474), the left at x = -3 (columns 317 to
// 416), the right at x = 3 (columns 917 to 1016).  The plane's contact is
// exact, so the pixel rows either side of the left square are background;
// the box's sweep may stop a hair above its top, so the right square is
// probed a few pixels inside.  Where they started and where they would be
// without the collision (y = -2, row 575, give or take a frame) is
// background.
std::vector<Probe> ParticleCollisionProbes()
{
    std::vector<Probe> p;
    for (int column : {367, 967})
    {
        const std::string side = column < 667 ? "plane" : "box";
        p.push_back({side + " particle centre", column, 425, 255, 255, 255, 0.5f});
        p.push_back({side + " particle near its top", column, 379, 255, 255, 255, 0.5f});
        p.push_back({side + " particle near its bottom", column, 470, 255, 255, 255, 0.5f});
        p.push_back({side + " particle left column", column - 46, 425, 255, 255, 255, 0.5f});
        p.push_back({"above the resting " + side + " particle", column, 368, 51, 51, 51, 0.5f});
        p.push_back({"below the " + side + " floor", column, 482, 51, 51, 51, 0.5f});
        p.push_back({"where the " + side + " particle started", column, 175, 51, 51, 51, 0.5f});
        p.push_back({"where the " + side + " particle would be without the collision", column, 575, 51, 51, 51, 0.5f});
    }
    p.push_back({"plane particle top row", 367, 375, 255, 255, 255, 0.5f});
    p.push_back({"above the plane particle's top row", 367, 374, 51, 51, 51, 0.5f});
    p.push_back({"plane particle bottom row", 367, 474, 255, 255, 255, 0.5f});
    p.push_back({"below the plane particle's bottom row", 367, 475, 51, 51, 51, 0.5f});
    return p;
}

// The particle systems a game script drives at Start, at tick 30, all
// still.  Emit(1) and Play() each give a white particle of size 1 on its
// emitter at (-3, 1) and (3, 1): columns 317..416 and 917..1016, rows
// 225..324.  Emit with parameters gives a red particle of size 0.5 at
// (0, -2): columns 642..691, rows 550..599, and nothing on its emitter at the
// origin.  The system stopped and cleared at Start shows nothing at (0, 2).
std::vector<Probe> ParticleScriptProbes()
{
    std::vector<Probe> p;
    for (int left : {317, 917})
    {
        const std::string side = left < 667 ? "emitted" : "played";
        p.push_back({side + " particle centre", left + 50, 275, 255, 255, 255, 0.5f});
        p.push_back({side + " particle top left", left, 225, 255, 255, 255, 0.5f});
        p.push_back({side + " particle bottom right", left + 99, 324, 255, 255, 255, 0.5f});
        p.push_back({"left of the " + side + " particle", left - 1, 275, 51, 51, 51, 0.5f});
        p.push_back({"right of the " + side + " particle", left + 100, 275, 51, 51, 51, 0.5f});
        p.push_back({"above the " + side + " particle", left + 50, 224, 51, 51, 51, 0.5f});
        p.push_back({"below the " + side + " particle", left + 50, 325, 51, 51, 51, 0.5f});
    }
    p.push_back({"parameter particle centre", 667, 575, 255, 0, 0, 0.5f});
    p.push_back({"parameter particle top left", 642, 550, 255, 0, 0, 0.5f});
    p.push_back({"parameter particle bottom right", 691, 599, 255, 0, 0, 0.5f});
    p.push_back({"left of the parameter particle", 641, 575, 51, 51, 51, 0.5f});
    p.push_back({"right of the parameter particle", 692, 575, 51, 51, 51, 0.5f});
    p.push_back({"above the parameter particle", 667, 549, 51, 51, 51, 0.5f});
    p.push_back({"below the parameter particle", 667, 600, 51, 51, 51, 0.5f});
    p.push_back({"the parameter particle's emitter", 667, 375, 51, 51, 51, 0.5f});
    p.push_back({"the stopped and cleared system", 667, 175, 51, 51, 51, 0.5f});
    return p;
}

// The sub-emitters at tick 30, everything at rest.  Left: the dying
// particle (lifetime 0.5 s, falling at 4 units a second from y = 2) dies at
// y = 0, or up to one 1/30 s step lower, and its death sub-emitter's still
// particles, 2 wide, cover x -4..-2 (columns 267 to 466) and y from about
// -1.13..0.87 to -1..1; nothing is drawn there without them, the parent
// being gone.  Right: the landing particle rests on the plane centred at
// (3, -0.5) (columns 917 to 1016, rows 375 to 474), and its collision
// sub-emitter's one still particle, 1.6 wide, sits centred on the contact:
// x 2.2..3.8, y -1.3..0.3 (columns 887 to 1046, rows 345 to 504).  Middle:
// the inheriting sub-emitter's particle, 2 wide, turned -(0.2853982 + 0.5)
// = -pi / 4 rad, is a diamond centred at x 0 and y 0 to -0.13 reaching 1.41
// along each axis.  Turned by -0.5 + 0.2853982 instead (the offset not
// turned with the rotation) it would reach about 1.02, short of the probes
// 1.15 to 1.25 from the centre.
std::vector<Probe> ParticleSubEmitterProbes()
{
    return {{"death burst centre", 367, 400, 255, 255, 255, 0.5f},
            {"death burst near its top", 367, 300, 255, 255, 255, 0.5f},
            {"above the death burst", 367, 255, 51, 51, 51, 0.5f},
            {"death burst near its left edge", 277, 400, 255, 255, 255, 0.5f},
            {"left of the death burst", 257, 400, 51, 51, 51, 0.5f},
            {"death burst near its right edge", 457, 400, 255, 255, 255, 0.5f},
            {"right of the death burst", 477, 400, 51, 51, 51, 0.5f},
            {"where the dying particle started", 367, 175, 51, 51, 51, 0.5f},
            {"landing particle centre", 967, 425, 255, 255, 255, 0.5f},
            {"collision particle right of the landed one", 1037, 425, 255, 255, 255, 0.5f},
            {"collision particle left of the landed one", 897, 425, 255, 255, 255, 0.5f},
            {"collision particle above the landed one", 967, 355, 255, 255, 255, 0.5f},
            {"collision particle below the landed one", 967, 495, 255, 255, 255, 0.5f},
            {"right of the collision particle", 1056, 425, 51, 51, 51, 0.5f},
            {"above the collision particle", 967, 335, 51, 51, 51, 0.5f},
            {"turned particle centre", 667, 382, 255, 255, 255, 0.5f},
            {"turned particle's top corner", 667, 260, 255, 255, 255, 0.5f},
            {"turned particle's bottom corner", 667, 500, 255, 255, 255, 0.5f},
            {"turned particle's left corner", 547, 382, 255, 255, 255, 0.5f},
            {"turned particle's right corner", 787, 382, 255, 255, 255, 0.5f},
            {"beside the turned particle's upper right edge", 747, 300, 51, 51, 51, 0.5f},
            {"beside the turned particle's lower left edge", 587, 460, 51, 51, 51, 0.5f}};
}

// The birth sub-emitter (particle-birth-subemitter.txt) at tick 15: the
// still particle the parent's birth gave, 2 wide at (0, -2), covers columns
// 567 to 766 and rows 475 to 674; the parent, 0.5 wide, has risen 6 units a
// second to about (0, 1.1) by the tick's frame (0.52 s), rows 238 to 288.
std::vector<Probe> BirthSubEmitterProbes()
{
    const int left = 567, right = 766, top = 475, bottom = 674, cx = 667, cy = 575;
    const int in[4][2] = {{left + 5, cy}, {right - 5, cy}, {cx, top + 5}, {cx, bottom - 5}};
    const int out[3][2] = {{left - 5, cy}, {right + 5, cy}, {cx, bottom + 5}};
    std::vector<Probe> p = {{"birth puff centre", cx, cy, 255, 255, 255, 0.5f},
                            {"between the puff and the parent", cx, 420, 51, 51, 51, 0.5f},
                            {"the risen parent", cx, 263, 255, 255, 255, 0.5f},
                            {"beside the risen parent", cx + 50, 263, 51, 51, 51, 0.5f}};
    for (const auto& at : in)
        p.push_back({"birth puff inside its edge at " + std::to_string(at[0]) + "," + std::to_string(at[1]), at[0], at[1], 255, 255, 255, 0.5f});
    for (const auto& at : out)
        p.push_back({"beside the birth puff at " + std::to_string(at[0]) + "," + std::to_string(at[1]), at[0], at[1], 51, 51, 51, 0.5f});
    return p;
}

// Sorted particles and custom streams (particle-streams.txt): the red young
// particle on top at (-3, 0), the blue old one at (0, 0); the white custom
// stream particle of size 1 at (3, 0) covers columns 917 to 1016 and rows
// 325 to 424.
std::vector<Probe> ParticleStreamProbes()
{
    const int left = 967 - 50, right = 967 + 50 - 1, top = 375 - 50, bottom = 375 + 50 - 1;
    std::vector<Probe> p = {{"youngest in front", 367, 375, 255, 0, 0, 0.5f},
                            {"oldest in front", 667, 375, 0, 0, 255, 0.5f},
                            {"custom streams centre", 967, 375, 255, 255, 255, 0.5f},
                            {"custom streams left column", left, 375, 255, 255, 255, 0.5f},
                            {"custom streams right column", right, 375, 255, 255, 255, 0.5f},
                            {"custom streams top row", 967, top, 255, 255, 255, 0.5f},
                            {"custom streams bottom row", 967, bottom, 255, 255, 255, 0.5f}};
    const int outside[4][2] = {{left - 1, 375}, {right + 1, 375}, {967, top - 1}, {967, bottom + 1}};
    for (const auto& at : outside)
        p.push_back({"beside the custom stream particle at " + std::to_string(at[0]) + "," + std::to_string(at[1]), at[0], at[1], 51, 51, 51, 0.5f});
    return p;
}

// Stretched and vertical quads (particle-quad-modes.txt): the stretched
// quad runs from x = -3 back to -6 over rows 325 to 424; the vertical quad
// covers x and y within 0.7071 of (3, 0), columns 897 to 1037 and rows 305
// to 445.
std::vector<Probe> ParticleQuadModeProbes()
{
    const auto column = [](float x) { return int(std::floor(667.0f + 100.0f * x)); };
    return {{"stretched inside its head", column(-3.05f), 375, 255, 255, 255, 0.5f},
            {"stretched beyond its head", column(-2.95f), 375, 51, 51, 51, 0.5f},
            {"stretched inside its tail", column(-5.95f), 375, 255, 255, 255, 0.5f},
            {"stretched beyond its tail", column(-6.05f), 375, 51, 51, 51, 0.5f},
            {"stretched top row", column(-4.5f), 325, 255, 255, 255, 0.5f},
            {"stretched bottom row", column(-4.5f), 424, 255, 255, 255, 0.5f},
            {"above the stretched quad", column(-4.5f), 323, 51, 51, 51, 0.5f},
            {"below the stretched quad", column(-4.5f), 426, 51, 51, 51, 0.5f},
            {"vertical centre", 967, 375, 255, 255, 255, 0.5f},
            {"vertical inside its left edge", column(3.0f - 0.69f), 375, 255, 255, 255, 0.5f},
            {"vertical beyond its left edge", column(3.0f - 0.73f), 375, 51, 51, 51, 0.5f},
            {"vertical inside its top edge", 967, 375 - 69, 255, 255, 255, 0.5f},
            {"vertical beyond its top edge", 967, 375 - 73, 51, 51, 51, 0.5f},
            // Drawn from its custom space, the particle sits at its emitter.
            {"custom-space particle centre", 667, 175, 255, 255, 255, 0.5f},
            {"custom-space particle top row", 667, 126, 255, 255, 255, 0.5f},
            {"above the custom-space particle", 667, 122, 51, 51, 51, 0.5f},
            {"custom-space particle bottom row", 667, 223, 255, 255, 255, 0.5f},
            {"below the custom-space particle", 667, 227, 51, 51, 51, 0.5f},
            {"custom-space particle left column", 618, 175, 255, 255, 255, 0.5f},
            {"left of the custom-space particle", 614, 175, 51, 51, 51, 0.5f}};
}

// The camera roll picture (particle-roll.txt), camera turned +30 degrees:
// a point at offset (dx, dy) in the world from a particle's centre shows
// at (dx cos 30 + dy sin 30, -dx sin 30 + dy cos 30) from it on the screen.
// The upright square (centre column 407.2, row 225) covers its world
// corner (0.9, 0.9), 1.229 units right and 0.329 up on the screen, and not
// the screen's (0.9, 0.9), 1.229 units up in the world; the rolling one
// (column 926.8, row 525) the other way round.
std::vector<Probe> ParticleRollProbes()
{
    const float c30 = 0.8660254f, s30 = 0.5f;
    const auto at = [](float cx, float cy, float vx, float vy) { return std::pair<int, int>(int(std::floor(cx + 100.0f * vx)), int(std::floor(cy - 100.0f * vy))); };
    const float ux = 407.2f, uy = 225.0f, rx = 926.8f, ry = 525.0f;
    const float wx = 0.9f * c30 + 0.9f * s30, wy = -0.9f * s30 + 0.9f * c30;
    const std::pair<int, int> probes[] = {at(ux, uy, 0, 0), at(ux, uy, wx, wy), at(ux, uy, -wx, -wy), at(ux, uy, 0.9f, 0.9f), at(ux, uy, -0.9f, -0.9f),
                                          at(rx, ry, 0, 0), at(rx, ry, 0.9f, 0.9f), at(rx, ry, -0.9f, -0.9f), at(rx, ry, wx, wy), at(rx, ry, -wx, -wy)};
    const char* what[] = {"upright centre", "upright world corner", "upright opposite world corner", "beyond upright along the screen diagonal",
                          "beyond upright along the opposite screen diagonal", "rolling centre", "rolling screen corner",
                          "rolling opposite screen corner", "beyond rolling along the world diagonal", "beyond rolling along the opposite world diagonal"};
    const bool inside[] = {true, true, true, false, false, true, true, true, false, false};
    std::vector<Probe> p;
    for (int i = 0; i < 10; ++i)
    {
        const float v = inside[i] ? 255.0f : 51.0f;
        p.push_back({what[i], probes[i].first, probes[i].second, v, v, v, 0.5f});
    }
    return p;
}

// The mesh particles picture: a unit cube at size 2 from x = -4 to -2 and
// y = -1 to 1 (columns 267 to 466, rows 275 to 474), white; a quad at size
// 2 from x = 2 to 4 (columns 867 to 1066) in its vertex colour (128, 255,
// 255) times the particle's (128, 128, 128), (m + 1) x p >> 8 per byte; a
// unit cube at size 1 with custom streams from x = -0.5 to 0.5 and y = 1.5
// to 2.5, white.
std::vector<Probe> MeshParticleProbes()
{
    return {{"cube centre", 367, 375, 255, 255, 255, 0.5f},
            {"cube left column", 267, 375, 255, 255, 255, 0.5f},
            {"left of the cube", 266, 375, 51, 51, 51, 0.5f},
            {"cube right column", 466, 375, 255, 255, 255, 0.5f},
            {"right of the cube", 467, 375, 51, 51, 51, 0.5f},
            {"cube top row", 367, 275, 255, 255, 255, 0.5f},
            {"above the cube", 367, 274, 51, 51, 51, 0.5f},
            {"cube bottom row", 367, 474, 255, 255, 255, 0.5f},
            {"below the cube", 367, 475, 51, 51, 51, 0.5f},
            {"tinted quad centre", 967, 375, 64, 128, 128, 0.5f},
            {"tinted quad left column", 867, 300, 64, 128, 128, 0.5f},
            {"left of the tinted quad", 866, 300, 51, 51, 51, 0.5f},
            {"tinted quad right column", 1066, 450, 64, 128, 128, 0.5f},
            {"right of the tinted quad", 1067, 450, 51, 51, 51, 0.5f},
            // The custom-stream cube: columns 617 to 716, rows 125 to 224.
            {"custom-stream cube centre", 667, 175, 255, 255, 255, 0.5f},
            {"custom-stream cube left column", 617, 175, 255, 255, 255, 0.5f},
            {"left of the custom-stream cube", 616, 175, 51, 51, 51, 0.5f},
            {"custom-stream cube bottom row", 667, 224, 255, 255, 255, 0.5f},
            {"below the custom-stream cube", 667, 225, 51, 51, 51, 0.5f}};
}

// The trails picture: a trail 0.5 units wide (rows 350 to 399) from the
// emitter at x = -5 (column 167) to the particle near x = -3, which has not
// reached x = -2 (column 467) by tick 30; a ribbon 0.4 units wide from
// the younger particle near x = -4 to the older near x = -3 at y = -2.
// attached: the ribbon goes on from the younger particle to its emitter at
// (-5, -2), where it ends.  trail: the trails' and the ribbon's colour.
std::vector<Probe> TrailProbes(bool attached, float trail = 255.0f)
{
    // A lit trail's value is computed, a white one exact.
    const float tol = trail >= 255.0f ? 0.5f : 1.5f;
    std::vector<Probe> p = {{"trail behind the particle", 267, 375, trail, trail, trail, tol},
            {"trail at the emitter", 167, 375, trail, trail, trail, tol},
            {"behind the emitter", 166, 375, 51, 51, 51, 0.5f},
            {"trail top row", 267, 350, trail, trail, trail, tol},
            {"above the trail", 267, 349, 51, 51, 51, 0.5f},
            {"trail bottom row", 267, 399, trail, trail, trail, tol},
            {"below the trail", 267, 400, 51, 51, 51, 0.5f},
            {"ahead of the particle", 467, 375, 51, 51, 51, 0.5f},
            // The ribbon between the two particles at y = -2 (row 575),
            // 0.4 units wide (rows 555 to 594).
            {"ribbon between the particles", 317, 575, trail, trail, trail, tol},
            {"ribbon top row", 317, 555, trail, trail, trail, tol},
            {"above the ribbon", 317, 554, 51, 51, 51, 0.5f},
            {"ribbon bottom row", 317, 594, trail, trail, trail, tol},
            {"below the ribbon", 317, 595, 51, 51, 51, 0.5f},
            {"behind the younger particle", 217, 575, attached ? trail : 51.0f, attached ? trail : 51.0f, attached ? trail : 51.0f, 0.5f}};
    if (attached)
    {
        p.push_back({"attached ribbon near the emitter", 172, 575, trail, trail, trail, tol});
        p.push_back({"attached ribbon top row", 217, 556, trail, trail, trail, tol});
        p.push_back({"above the attached ribbon", 217, 553, 51, 51, 51, 0.5f});
        p.push_back({"behind the ribbon's emitter", 160, 575, 51, 51, 51, 0.5f});
    }
    return p;
}

// Trails outliving their particles (tick 45, 1.5 s): the trail of the
// points recorded from 0.5 s to 1 s, x from -4 to -3, 0.5 wide about
// y = 0; with the trail dying with its particle, nothing.
std::vector<Probe> OutliveProbes(bool outlives)
{
    const float trail = outlives ? 255.0f : 51.0f;
    return {{"trail of the dead particle", 317, 375, trail, trail, trail, 0.5f},
            {"its top row", 317, 350, trail, trail, trail, 0.5f},
            {"above it", 317, 349, 51, 51, 51, 0.5f},
            {"its bottom row", 317, 399, trail, trail, trail, 0.5f},
            {"where the oldest points expired", 227, 375, 51, 51, 51, 0.5f},
            {"beyond where the particle died", 407, 375, 51, 51, 51, 0.5f}};
}

// Split ribbons (tick 30, 1 s): one ribbon per parent from x = -5 to near
// -3, 0.3 wide about y = 1 (rows 260-289) and y = -1 (rows 460-489).
std::vector<Probe> SplitRibbonProbes()
{
    return {{"upper ribbon", 267, 275, 255, 255, 255, 0.5f},
            {"upper ribbon near its top", 267, 263, 255, 255, 255, 0.5f},
            {"above the upper ribbon", 267, 252, 51, 51, 51, 0.5f},
            {"below the upper ribbon", 267, 298, 51, 51, 51, 0.5f},
            {"lower ribbon", 267, 475, 255, 255, 255, 0.5f},
            {"lower ribbon near its bottom", 267, 486, 255, 255, 255, 0.5f},
            {"below the lower ribbon", 267, 498, 51, 51, 51, 0.5f},
            {"between the ribbons", 267, 375, 51, 51, 51, 0.5f},
            {"ahead of the upper parent", 467, 275, 51, 51, 51, 0.5f},
            {"behind the upper emitter", 137, 275, 51, 51, 51, 0.5f}};
}

// Lit pixels in the band between the parents' lines (y from -0.5 to 0.5,
// x from -4.8 to -3.2): none when the ribbons are split, many when one
// ribbon joins particles of both parents.
void CheckRibbonBand(const zeruz_test::Png& png, bool joined)
{
    int lit = 0;
    for (int row = 325; row < 425; ++row)
        for (int col = 187; col < 347; ++col)
            lit += png.At(col, row)[0] > 100 ? 1 : 0;
    if (joined)
        EXPECT_GT(lit, 1000) << "one ribbon runs back and forth between the parents";
    else
        EXPECT_EQ(lit, 0) << "nothing joins the two parents' ribbons";
}

std::vector<Probe> NoProbes() { return {}; }

// The FXAA fixture: a camera at (0, 0, -5) with a 60 degree view over a white
// quad whose edge runs through the origin at 60 degrees from the
// horizontal, white to its left.  On screen the edge passes through the
// centre with the normal n = (cos 30, sin 30) (y up); each pixel's signed
// distance d along n says which side it is on.  Without FXAA every pixel is
// pure white or black; with it, pixels are blended only along the edge
// (within a pixel of it) and a good many of them are.
float FxaaEdgeDistance(int col, int row)
{
    const float x = float(col) + 0.5f - float(kWidth) * 0.5f, y = float(kHeight) * 0.5f - float(row) - 0.5f;
    return x * 0.8660254f + y * 0.5f;
}

void CheckFxaaEdge(const zeruz_test::Png& png, bool smoothed)
{
    int blended = 0, blendedAway = 0, wrongSide = 0;
    for (int row = 0; row < png.height; ++row)
        for (int col = 0; col < png.width; ++col)
        {
            const uint8_t* px = png.At(col, row);
            const bool white = px[0] == 255 && px[1] == 255 && px[2] == 255, black = px[0] == 0 && px[1] == 0 && px[2] == 0;
            const float d = FxaaEdgeDistance(col, row);
            if (!white && !black)
            {
                ++blended;
                if (std::fabs(d) > 1.0f)
                    ++blendedAway;
            }
            else if (std::fabs(d) > 1.0f && white != (d < 0.0f))
                ++wrongSide;
        }
    EXPECT_EQ(wrongSide, 0) << "pixels more than a pixel from the edge on the wrong side";
    EXPECT_EQ(blendedAway, 0) << "blended pixels more than a pixel from the edge";
    if (smoothed)
        EXPECT_GT(blended, kHeight) << "the edge (866 pixels long) is mostly blended";
    else
        EXPECT_EQ(blended, 0) << "a hard edge without the effect";
}

// Points a few pixels off the edge on either side keep their colour.
std::vector<Probe> FxaaProbes()
{
    return {{"white side", 467, 375, 255, 255, 255, 0}, {"black side", 867, 375, 0, 0, 0, 0},
            {"5 px left of the edge", 662, 377, 255, 255, 255, 0}, {"5 px right of the edge", 671, 372, 0, 0, 0, 0},
            {"3 px left of the edge, higher up", 555, 188, 255, 255, 255, 0}};
}

// The plain FXAA scene through the game view, faded by half toward the
// colour the game-view effects publish each frame, (0.2, 0.6, 1): each
// side shows (1 - 0.5) x its own colour + 0.5 x that colour, to within a
// byte's rounding.
std::vector<Probe> GameViewTintProbes()
{
    const float tint[3] = {0.2f, 0.6f, 1.0f}, fade = 0.5f;
    std::vector<Probe> p;
    for (const Probe& plain : FxaaProbes())
        p.push_back({plain.what + " faded", plain.x, plain.y, (1 - fade) * plain.r + fade * 255 * tint[0], (1 - fade) * plain.g + fade * 255 * tint[1],
                     (1 - fade) * plain.b + fade * 255 * tint[2], 1.0f});
    return p;
}

// The score HUD picture (descriptions/pictures/scorehud.txt with
// presentation-tunables.txt and score-hud-content.txt): the counter as the score
// system lays it out.  The HUD root sits at the 16:9 view's top-left corner
// moved by half a digit plus the offsets, all times the UI scale (view
// height / 1080); the counter's leading digit is at the root, each further
// digit the spacing times the UI scale to its right.  The HUD camera shows
// the view one screen pixel a unit about its centre.  Each digit quad shows
// its atlas cell (column = digit, 0.1 wide, a quarter high) sampled
// bilinearly, clamped, the atlas white with the glyph's coverage in alpha,
// blended over the background in the digit colour.
struct ScoreHudLayout
{
    static constexpr float kDigitW = 64, kDigitH = 96, kSpacing = 52, kOffsetX = 24, kOffsetY = 16;
    float ui, rootX, rootY;
    ScoreHudLayout()
    {
        const int viewW = kWidth, viewH = int(std::min(float(kWidth) / (16.0f / 9.0f), float(kHeight)) + 0.5f);
        ui = float(viewH) / 1080.0f;
        rootX = -float(viewW) * 0.5f + (kDigitW * 0.5f + kOffsetX) * ui;
        rootY = float(viewH) * 0.5f - (kDigitH * 0.5f + kOffsetY) * ui;
    }
    // The screen centre of digit k from the left, in pixels (rows down).
    float CentreX(int k) const { return float(kWidth) * 0.5f + rootX + kSpacing * ui * float(k); }
    float CentreY() const { return float(kHeight) * 0.5f - rootY; }
};

const DigitAtlas& HudAtlas()
{
    static const DigitAtlas atlas = [] {
        DigitAtlas a;
        std::string error;
        if (!RenderDigitAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 640, 384, 4, a, error))
            ADD_FAILURE() << error;
        return a;
    }();
    return atlas;
}

// Bilinear, clamped, at texture coordinates (s, t).
float AtlasAlpha(const DigitAtlas& a, float s, float t)
{
    const float u = s * float(a.width) - 0.5f, v = t * float(a.height) - 0.5f;
    const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
    const float fx = u - float(x0), fy = v - float(y0);
    const auto at = [&](int x, int y) { return float(a.At(std::clamp(x, 0, a.width - 1), std::clamp(y, 0, a.height - 1))); };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) + (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

// Every pixel of each digit's own stripe (a spacing wide about its centre,
// so neighbours' quads stay out) and of the stripe after the last digit.
void CheckScoreCounter(const zeruz_test::Png& png, int value, const float tint[3], const std::string& what)
{
    const ScoreHudLayout l;
    const DigitAtlas& atlas = HudAtlas();
    ASSERT_FALSE(atlas.alpha.empty());
    const std::string digits = std::to_string(value);
    const float bg[3] = {25.5f, 25.5f, 51.0f};
    const float hw = ScoreHudLayout::kDigitW * l.ui * 0.5f, hh = ScoreHudLayout::kDigitH * l.ui * 0.5f, half = ScoreHudLayout::kSpacing * l.ui * 0.5f;
    int bad = 0, inked = 0;
    std::string first;
    for (int k = 0; k <= int(digits.size()); ++k)
    {
        const float cx = l.CentreX(k), cy = l.CentreY();
        const int d = k < int(digits.size()) ? digits[size_t(k)] - '0' : -1;
        for (int row = int(std::ceil(cy - hh)) + 1; row < int(std::floor(cy + hh)) - 1; ++row)
            for (int col = int(std::ceil(cx - half)) + 1; col < int(std::floor(cx + half)) - 1; ++col)
            {
                float a = 0.0f;
                if (d >= 0)
                {
                    const float s = (float(col) + 0.5f - (cx - hw)) / (2.0f * hw), t = ((cy + hh) - (float(row) + 0.5f)) / (2.0f * hh);
                    a = AtlasAlpha(atlas, (float(d) + s) * 0.1f, 0.75f + 0.25f * t) / 255.0f;
                }
                inked += a > 0.5f ? 1 : 0;
                const uint8_t* px = png.At(col, row);
                for (int c = 0; c < 3; ++c)
                {
                    const float want = bg[c] + (tint[c] - bg[c]) * a;
                    if (std::fabs(float(px[c]) - want) > 4.0f && bad++ == 0)
                        first = "pixel " + std::to_string(col) + "," + std::to_string(row) + " channel " + std::to_string(c) + " is " +
                                std::to_string(px[c]) + ", the atlas gives " + std::to_string(want);
                }
            }
    }
    EXPECT_EQ(bad, 0) << what << ": " << digits << " off the atlas's cells, first " << first;
    // The stripes hold ink: a digit is a good few hundred covered pixels.
    EXPECT_GT(inked, 200 * int(digits.size())) << what;
}

const float kHudWhite[3] = {255, 255, 255};
// The no-rank ramp's colour (RankNone in presentation-tunables.txt).
const float kHudNoRank[3] = {90, 230, 255};

const Picture kPictures[] = {
    {"PictureTextures", 5, TextureProbes},
    // Mip streaming off: the texture loads whole.  On with room to spare it
    // loads at the reduction limit and the manager grows it to the level its
    // camera distance asks for over the next frames (4 units: the top level,
    // drawing as the whole texture; 20 units: level 1); on with about a
    // kilobyte of budget it keeps level 2.
    {"PictureStreamingOff", 12, [] { return StreamedLevelProbes(0); }},
    {"PictureStreamingNear", 12, [] { return StreamedLevelProbes(StreamedLevel(4.0f)); }, "PictureStreamingOff"},
    {"PictureStreamingFar", 12, [] { return StreamedLevelProbes(StreamedLevel(20.0f)); }},
    {"PictureStreamingTight", 12, [] { return StreamedLevelProbes(2); }},
    {"PictureTexturesSceneShader", 5, TextureProbes},
    {"PicturePanes", 5, PaneProbes},
    {"PictureParticles", 5, ParticleProbes},
    {"PictureParticleMeshShape", 5, MeshShapeProbes, nullptr, CheckTintedPlacements},
    {"PictureParticleSheet", 30, [] { return SheetProbes(0); }},
    {"PictureParticleSheetSprites", 5, SheetSpriteProbes},
    {"PictureParticleAnimated", 30, [] { return SheetProbes(2); }},
    {"PictureParticleNoise", 60, NoiseProbes, nullptr, CheckNoiseInk},
    {"PictureParticleAnimatedModules", 30, AnimatedModuleProbes, nullptr, CheckAnimatedBurst},
    {"PictureParticleBurstRepeats", 30, NoProbes, nullptr, CheckBurstRepeats},
    {"PictureParticleSpriteShape", 5, SpriteShapeProbes, nullptr, CheckSpriteInside},
    {"PictureParticleCollision", 30, ParticleCollisionProbes},
    {"PictureParticleSubEmitters", 30, ParticleSubEmitterProbes},
    {"PictureParticleBirthSubEmitter", 15, BirthSubEmitterProbes},
    {"PictureParticleScript", 30, ParticleScriptProbes},
    {"PictureParticleStreams", 5, ParticleStreamProbes},
    {"PictureParticleQuadModes", 5, ParticleQuadModeProbes},
    {"PictureParticleRoll", 5, ParticleRollProbes},
    {"PictureParticleMesh", 5, MeshParticleProbes},
    {"PictureParticleTrails", 30, [] { return TrailProbes(false); }},
    {"PictureParticleTrailsAttached", 30, [] { return TrailProbes(true); }},
    {"PictureParticleTrailsLit", 30, [] { return TrailProbes(false); }, "PictureParticleTrails"},
    {"PictureParticleTrailsLambert", 30, [] { return TrailProbes(false, 255.0f * 0.5f * 1.25f); }},
    {"PictureParticleTrailsOutlive", 45, [] { return OutliveProbes(true); }},
    {"PictureParticleTrailsDie", 45, [] { return OutliveProbes(false); }},
    {"PictureParticleRibbonsSplit", 30, SplitRibbonProbes, nullptr, [](const zeruz_test::Png& png) { CheckRibbonBand(png, false); }},
    {"PictureParticleRibbonsJoined", 30, NoProbes, nullptr, [](const zeruz_test::Png& png) { CheckRibbonBand(png, true); }},
    {"PictureFogLinear", 5, [] { return FogProbes(1); }},
    {"PictureFogExp", 5, [] { return FogProbes(2); }},
    {"PictureFogExp2", 5, [] { return FogProbes(3); }},
    {"PictureFogLambertExp", 5, [] { return FogProbes(2); }},
    {"PictureFogLambertExp2", 5, [] { return FogProbes(3); }},
    {"PictureGamma", 5, [] { return ColorSpaceProbes(false); }},
    {"PictureLinear", 5, [] { return ColorSpaceProbes(true); }},
    {"PictureLightmap", 5, [] { return LightmapProbes(0); }},
    {"PictureLightmapFogExp", 5, [] { return LightmapProbes(0.1f); }},
    {"PictureSkinned", 60, SkinnedProbes},
    {"PictureParticleSkinnedShape", 60, SkinnedShapeProbes},
    {"PictureSkinnedMotion", 30, SkinnedMotionProbes},
    {"PictureHalo", 5, HaloProbes},
    {"PictureSky", 5, SkyProbes},
    {"PictureShadows", 5, ShadowProbes},
    {"PictureShadowsMaps", 5, ShadowProbes},
    {"PictureParticleShadow", 5, [] { return ParticleShadowProbes(false); }},
    {"PictureParticleShadowBias", 5, [] { return ParticleShadowProbes(true); }},
    {"PictureParticleLight", 5, ParticleLightProbes},
    {"PictureText", 5, TextProbes, nullptr, CheckTextInk},
    {"PictureCanvasText", 5, TextProbes, nullptr, CheckTextInk},
    {"PictureLayerMask", 5, [] { return LayerMaskProbes(); }},
    // The level actors' mask camera over the same scene, its mask drawn over
    // the screen in the GUI pass: the picture script's frame exactly.
    {"PictureLayerMaskCamera", 5, [] { return LayerMaskProbes(); }, "PictureLayerMask"},
    {"PictureLayerMaskCameraInvert", 5, [] { return LayerMaskProbes(true); }},
    {"PictureLayerMaskCameraNoLayers", 5, [] { return LayerMaskProbes(false, true); }},
    {"PictureLayerMaskCameraHidden", 5, LayerMaskSceneProbes},
    {"PictureStageScenery", 5, StageSceneryProbes},
    {"PictureGui", 5, GuiProbes},
    // At 4 s: 1234 and then 4444 more counted up and settled.
    {"PictureScoreHud", 120, NoProbes, nullptr, [](const zeruz_test::Png& png) { CheckScoreCounter(png, 5678, kHudWhite, "tick 120"); }},
    {"PictureStack", 5, [] { return StackProbes(0, 0, 1, 1); }},
    {"PictureStackRect", 5, [] { return StackProbes(0.25f, 0.2f, 0.5f, 0.6f); }},
    {"DemoSplash", 30, SplashProbes},
    {"DemoInverted", 60, InvertedProbes},
    // Bundles whose own tests check their probes (PlayerBinaryTests and
    // BakedLightingPlayerTests): here the two device modes, the log and,
    // for the packed demo, the loose demo's frame.
    {"DemoPacked", 60, NoProbes, "Demo"},
    {"DemoSky", 60, NoProbes},
    {"DemoStamp", 60, NoProbes},
    {"DemoText", 10, NoProbes},
    {"DemoBaked", 10, NoProbes},
    {"DemoTintedQuad", 10, NoProbes},
    {"DemoLevel2D", 60, NoProbes},
    {"ProbeRoom", 10, ProbeRoomProbes},
    {"DemoFxaa", 10, FxaaProbes, nullptr, [](const zeruz_test::Png& png) { CheckFxaaEdge(png, true); }},
    {"DemoFxaaPlain", 10, FxaaProbes, nullptr, [](const zeruz_test::Png& png) { CheckFxaaEdge(png, false); }},
    // The game-view effects run their passes into their own targets before
    // the camera draws; nothing in the scene reads them, so the frame is the
    // plain one.
    {"DemoGameView", 10, FxaaProbes, "DemoFxaaPlain"},
    // The fog target the effects render before the camera draws, read by the
    // wall's shader through its global.
    {"DemoGameViewFog", 10, GameViewFogProbes},
    // The game view's fade colour is the effects' global one.
    {"DemoGameViewTint", 10, GameViewTintProbes},
    // The song level as the game plays it, through the flow's game camera on
    // the centre line at 4.25 s and at 8.28 s.
    {"DemoLevelRoad", 302, [] { return LevelViewProbes(RoadLevelAtTick(302), 0.0); }, nullptr,
     [](const zeruz_test::Png& png) { CheckLevelRider(png, RoadLevelAtTick(302), 0.0); }, "DemoLevelRoadEarly", true},
    {"DemoLevelRoad", 545, [] { return LevelViewProbes(RoadLevelAtTick(545), 0.0); }, nullptr,
     [](const zeruz_test::Png& png) { CheckLevelRider(png, RoadLevelAtTick(545), 0.0); }, "DemoLevelRoadLate", true},
    // At 0.6 s the camera still frames its first key's fixed pose.
    {"DemoLevelRoad", 83, NoProbes, nullptr, [](const zeruz_test::Png& png) { CheckFixedKeyRider(png, RoadLevelAtTick(83)); }, "DemoLevelRoadFixedKey",
     true},
};

void PrintTo(const Picture& picture, std::ostream* out) { *out << (picture.name != nullptr ? picture.name : picture.bundle); }

class PictureSuite : public ::testing::TestWithParam<Picture>
{
};

void ExpectCleanRun(const Shot& shot, const std::string& what)
{
    EXPECT_EQ(shot.status, 0) << what << "\n" << shot.log;
    for (const char* bad : {"was not found", "could not be loaded", "could not be made current", "Has No SubShaders", "ERROR", "Error:", "Exception"})
        EXPECT_EQ(shot.log.find(bad), std::string::npos) << what << " logs \"" << bad << "\"\n" << shot.log;
}

// A bundle's run in one device mode, shared by every case that pictures it
// or compares a frame with it: it plays to the latest tick the table names
// the bundle at and keeps a shot of each, so a bundle pictured at several
// ticks, or another's frame to match, is played once.  The song level's
// run on the render thread is the shell tests' own on the default screen,
// which keeps shots of the rows' ticks.
Shot PictureShot(const std::string& bundle, int tick, const std::string& setting)
{
    std::set<int> ticks;
    bool tap = false;
    for (const Picture& picture : kPictures)
        if (bundle == picture.bundle || (picture.sameAs != nullptr && bundle == picture.sameAs))
            ticks.insert(picture.tick), tap = tap || picture.tapsTitle;
    ticks.insert(tick);
    std::string options = "--frames " + std::to_string(*ticks.rbegin() + 1);
    for (int at : ticks)
        options += " --screenshot-at " + std::to_string(at) + ":{run}/" + std::to_string(at) + ".png";
    std::vector<std::pair<std::string, std::string>> inputs;
    if (tap)
        options += " --events {run}/tap.events", inputs.push_back({"tap.events", zeruz_test::kSongRoadDefaultTap});
    const bool songRoad = tap && setting == "-force-gfx-mt";
    if (songRoad)
        for (int at : ticks)
            EXPECT_NE(std::find(std::begin(zeruz_test::kSongRoadPictureShots), std::end(zeruz_test::kSongRoadPictureShots), at),
                      std::end(zeruz_test::kSongRoadPictureShots))
                << "the song level's shared run keeps no shot of tick " << at;
    const zeruz_test::SharedRun run =
        songRoad ? zeruz_test::SongLevelRoadDefaultScreenRun() : zeruz_test::RunSharedPlayer(bundle, options + " -- " + setting, inputs);
    Shot shot;
    shot.status = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : 128;
    shot.log = run.log;
    shot.file = run.File(std::to_string(tick) + ".png");
    return shot;
}

TEST_P(PictureSuite, FrameMatchesTheSceneInBothDeviceModes)
{
    const Picture& picture = GetParam();
    const Shot threaded = PictureShot(picture.bundle, picture.tick, "-force-gfx-mt");
    const Shot direct = PictureShot(picture.bundle, picture.tick, "-force-gfx-direct");
    ExpectCleanRun(threaded, "threaded");
    ExpectCleanRun(direct, "direct");
    if (picture.tapsTitle)
    {
        // The level's clock the expected values are read on.
        const size_t at = threaded.log.find("[TitleDriver] level started at ");
        ASSERT_NE(at, std::string::npos) << threaded.log;
        EXPECT_NEAR(std::atof(threaded.log.c_str() + at + 31), kRoadLevelStart, 1e-4);
    }
    const std::string bytes = zeruz_test::ReadFile(threaded.file);
    ASSERT_FALSE(bytes.empty()) << threaded.log;
    EXPECT_TRUE(bytes == zeruz_test::ReadFile(direct.file)) << "the render thread and the main thread write the same frame";
    if (const char* keep = getenv("ZERUZ_PICTURES_DIR"); keep != nullptr && keep[0] != '\0')
    {
        std::filesystem::create_directories(keep);
        std::filesystem::copy_file(threaded.file, std::string(keep) + "/" + picture.bundle + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    if (picture.sameAs != nullptr)
    {
        const Shot other = PictureShot(picture.sameAs, picture.tick, "-force-gfx-mt");
        ExpectCleanRun(other, picture.sameAs);
        EXPECT_TRUE(bytes == zeruz_test::ReadFile(other.file)) << picture.bundle << " draws as " << picture.sameAs;
    }
    const Png png = zeruz_test::ReadPng(threaded.file);
    ASSERT_TRUE(png.read);
    ASSERT_EQ(png.width, kWidth);
    ASSERT_EQ(png.height, kHeight);
    if (picture.check != nullptr)
        picture.check(png);
    for (const Probe& probe : picture.probes())
    {
        ASSERT_TRUE(probe.x >= 0 && probe.x < png.width && probe.y >= 0 && probe.y < png.height) << probe.what;
        const uint8_t* px = png.At(probe.x, probe.y);
        const float want[3] = {probe.r, probe.g, probe.b};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(px[c], want[c], probe.tolerance + 0.5f) << probe.what << " at " << probe.x << "," << probe.y << " channel " << c;
        EXPECT_EQ(px[3], 255) << probe.what;
    }
}

// The times --trace-time printed, a frame a line.
std::vector<double> TracedTimes(const std::string& log)
{
    std::vector<double> times;
    for (size_t at = log.find("frame="); at != std::string::npos; at = log.find("frame=", at + 1))
    {
        const size_t time = log.find(" time=", at);
        if (time != std::string::npos)
            times.push_back(std::strtod(log.c_str() + time + 6, nullptr));
    }
    return times;
}

// The render thread presents a frame at the start of the next one.  A tick's
// screenshot and the last frame must still be the frames those ticks drew,
// as on the main thread: a picture still moving at its tick shows a frame
// late otherwise.  The falling particles of the collision picture at tick
// 10: speed 4 units a second from y = 2, so the square's centre is at row
// 175 + 400 t for the traced time t of the tick's frame; a frame (1/30 s)
// moves it 13 pixels, the probes stand 3 pixels inside and outside its top
// and bottom edges.
TEST(PictureSuiteTiming, TicksShowTheFramesTheyDrewInBothDeviceModes)
{
    constexpr int kTick = 10;
    zeruz_test::TempDir dir;
    std::vector<Shot> runs;
    const char* settings[] = {"-force-gfx-direct", "-force-gfx-mt", "-force-gfx-mt", "-force-gfx-mt"};
    for (size_t i = 0; i < std::size(settings); ++i)
    {
        const std::string name = std::to_string(i);
        runs.push_back(RunPicture(dir, "PictureParticleCollision", kTick, settings[i],
                                  "--trace-time --screenshot " + Quote(dir.File("last" + name + ".png")), name));
        ExpectCleanRun(runs.back(), settings[i]);
    }
    const std::vector<double> times = TracedTimes(runs[0].log);
    // With --frames tick + 1 the last two traced frames are those of the
    // screenshot's tick and the last one.
    ASSERT_GE(times.size(), size_t(kTick) + 1) << runs[0].log;
    const double t = times[times.size() - 2];
    const Png direct = zeruz_test::ReadPng(runs[0].file);
    ASSERT_TRUE(direct.read);
    const double centre = 175.0 + 400.0 * t;
    const int top = int(std::ceil(centre - 50.0)), bottom = int(std::floor(centre + 50.0));
    const std::string directLast = zeruz_test::ReadFile(dir.File("last0.png"));
    ASSERT_FALSE(directLast.empty());
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const std::string what = std::string(settings[i]) + " run " + std::to_string(i);
        EXPECT_EQ(TracedTimes(runs[i].log), times) << what << " simulates the same frames";
        const Png png = zeruz_test::ReadPng(runs[i].file);
        ASSERT_TRUE(png.read) << what;
        for (int column : {367, 967})
        {
            const std::pair<int, int> rows[] = {{top + 3, 255}, {top - 3, 51}, {bottom - 3, 255}, {bottom + 3, 51}};
            for (const auto& [row, grey] : rows)
                EXPECT_NEAR(png.At(column, row)[0], grey, 1.0) << what << ": particle of time " << t << " at " << column << "," << row;
        }
        EXPECT_TRUE(zeruz_test::ReadFile(runs[i].file) == zeruz_test::ReadFile(runs[0].file)) << what << " writes the direct run's tick";
        EXPECT_TRUE(zeruz_test::ReadFile(dir.File("last" + std::to_string(i) + ".png")) == directLast)
            << what << " ends on the direct run's last frame";
    }
}

// The score HUD between frames: at 2 s the counter shows the first 1234
// points, by 4 s the 4444 added at 2.5 s (the suite's case above), and
// after the level result at 4.5 s the digits take the no-rank ramp's
// colour (no thresholds are set); both device modes alike.
TEST(PictureScoreHud, DigitsChangeWithAddedPointsAndTakeTheRankColour)
{
    zeruz_test::TempDir dir;
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        const std::string early = dir.File(std::string("early") + setting + ".png");
        const Shot shot = RunPicture(dir, "PictureScoreHud", 160, setting, "--screenshot-at " + Quote("60:" + early));
        ExpectCleanRun(shot, setting);
        const Png first = zeruz_test::ReadPng(early), result = zeruz_test::ReadPng(shot.file);
        ASSERT_TRUE(first.read && result.read) << shot.log;
        CheckScoreCounter(first, 1234, kHudWhite, std::string(setting) + " tick 60");
        CheckScoreCounter(result, 5678, kHudNoRank, std::string(setting) + " tick 160");
    }
}

// The HUD's texts (PictureScoreHudTexts: the score HUD picture with a
// perfect action at 0.5 s and the level result at 2 s).  A text is a row of
// glyph quads of DejaVu Sans at 56 x the UI scale pixels: each glyph spans
// [x + left, x + right] from the pen x, the pen moves by the rounded
// advance, the row's width ends at the last glyph's right edge and its
// height is the largest (top + bottom below the baseline) of its glyphs, by
// which it is lowered by half; a centred row is moved left by half its width.
struct TextRow
{
    float left = 0, right = 0, bottom = 0, top = 0;
};

TextRow LayOutRow(const std::string& text, int pixels, bool centred, float x, float y)
{
    TextRow row;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face), 0);
    if (face == nullptr)
        return row;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
    float pen = 0, width = 0, height = 0, top = -1e9f, bottom = 1e9f, first = 1e9f;
    for (char c : text)
    {
        EXPECT_EQ(FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER), 0);
        const FT_GlyphSlot g = face->glyph;
        const float minX = float(g->bitmap_left), maxX = float(g->bitmap_left + int(g->bitmap.width));
        const float maxY = float(g->bitmap_top), minY = float(g->bitmap_top - int(g->bitmap.rows));
        first = std::min(first, pen + minX);
        width = pen + maxX;
        height = std::max(height, minY + maxY);
        top = std::max(top, maxY);
        bottom = std::min(bottom, minY);
        pen += std::round(float(g->advance.x) / 64.0f);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    const float shift = centred ? -width * 0.5f : 0.0f;
    row.left = x + shift + first;
    row.right = x + shift + width;
    row.top = y + top - height * 0.5f;
    row.bottom = y + bottom - height * 0.5f;
    return row;
}

// The ink of a row in the frame (scene units one pixel each about the view's
// centre): every pixel that differs from the background lies in the row's
// box (a few pixels of slack for the glyph padding and hinting), the ink
// reaches both ends of the box, and each inked pixel is the tint blended
// over the background by one coverage value for all three channels.
void CheckTextRow(const Png& png, const TextRow& row, const float tint[3], const std::string& what)
{
    const float bg[3] = {25.5f, 25.5f, 51.0f};
    const float slack = 3.0f;
    const float cx = float(kWidth) * 0.5f, cy = float(kHeight) * 0.5f;
    const int x0 = int(std::floor(cx + row.left - slack)), x1 = int(std::ceil(cx + row.right + slack));
    const int y0 = int(std::floor(cy - row.top - slack)), y1 = int(std::ceil(cy - row.bottom + slack));
    int inkLeft = kWidth, inkRight = -1, inked = 0, outside = 0, offTint = 0;
    std::string firstOff;
    // Outside the box: a margin of 8 pixels around it stays background.
    for (int py = std::max(0, y0 - 8); py < std::min(kHeight, y1 + 8); ++py)
        for (int px = std::max(0, x0 - 8); px < std::min(kWidth, x1 + 8); ++px)
        {
            const uint8_t* p = png.At(px, py);
            float d = 0;
            for (int c = 0; c < 3; ++c)
                d = std::max(d, std::fabs(float(p[c]) - bg[c]));
            if (d <= 3.0f)
                continue;
            if (px < x0 || px > x1 || py < y0 || py > y1)
            {
                ++outside;
                continue;
            }
            ++inked;
            inkLeft = std::min(inkLeft, px), inkRight = std::max(inkRight, px);
            // One coverage from the channel that moves most, the others follow.
            int k = 0;
            for (int c = 1; c < 3; ++c)
                if (std::fabs(tint[c] - bg[c]) > std::fabs(tint[k] - bg[k]))
                    k = c;
            const float a = (float(p[k]) - bg[k]) / (tint[k] - bg[k]);
            for (int c = 0; c < 3; ++c)
                if (std::fabs(float(p[c]) - (bg[c] + (tint[c] - bg[c]) * a)) > 5.0f && offTint++ == 0)
                    firstOff = std::to_string(px) + "," + std::to_string(py);
        }
    EXPECT_EQ(outside, 0) << what << ": ink outside the row's box [" << x0 << ", " << x1 << "] x [" << y0 << ", " << y1 << "]";
    EXPECT_EQ(offTint, 0) << what << ": pixels not of the tint, first " << firstOff;
    EXPECT_GT(inked, 300) << what;
    EXPECT_LE(std::abs(inkLeft - int(std::lround(cx + row.left))), 3) << what << ": the row starts at " << inkLeft;
    EXPECT_LE(std::abs(inkRight - int(std::lround(cx + row.right))), 3) << what << ": the row ends at " << inkRight;
}

// At tick 35 (0.63 s into the bonus text) every letter of "PERFECT" is at
// full alpha and size, white, centred on the view; at tick 82 (0.66 s into
// the result) "CLEAR", left-aligned 22 x UI scale left of the counter's
// leading digit (1434 starts with a 1) and 84 x UI scale below it, shows in
// the no-rank ramp's colour.  Both device modes alike.
TEST(PictureScoreHud, BonusAndRankTextsShowWhereTheirRowsAreLaidOut)
{
    zeruz_test::TempDir dir;
    const ScoreHudLayout l;
    const int pixels = int(56.0f * l.ui);
    for (const char* setting : {"-force-gfx-mt", "-force-gfx-direct"})
    {
        const std::string bonus = dir.File(std::string("bonus") + setting + ".png");
        const Shot shot = RunPicture(dir, "PictureScoreHudTexts", 82, setting, "--screenshot-at " + Quote("35:" + bonus));
        ExpectCleanRun(shot, setting);
        const Png text = zeruz_test::ReadPng(bonus), rank = zeruz_test::ReadPng(shot.file);
        ASSERT_TRUE(text.read && rank.read) << shot.log;
        CheckTextRow(text, LayOutRow("PERFECT", pixels, true, 0.0f, 0.0f), kHudWhite, std::string(setting) + " bonus text");
        CheckTextRow(rank, LayOutRow("CLEAR", pixels, false, l.rootX - 22.0f * l.ui, l.rootY - 84.0f * l.ui), kHudNoRank,
                     std::string(setting) + " rank text");
    }
}

INSTANTIATE_TEST_SUITE_P(Bundles, PictureSuite, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& info) { return std::string(info.param.name != nullptr ? info.param.name : info.param.bundle); });
}  // namespace

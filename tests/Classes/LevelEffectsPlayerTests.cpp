// The level effects bundle (DemoLevelEffects: the song level with a hit
// spark taker and a screen-wave preset, descriptions/level-effects-*.txt)
// run by the real player beside the plain song level (DemoLevel), which
// draws the same frames without the wave and the spark.
#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "game/demo/DemoHitSpark.h"
#include "game/demo/DemoLevelProbe.h"
#include "game/demo/DemoWavePresets.h"

namespace
{
// A channel of the PNG at a fractional pixel position, read as a linear
// texture filter reads texel centres, clamped at the edges.
double Bilinear(const zeruz_test::Png& png, double x, double y, int channel)
{
    x = std::min(std::max(x, 0.0), png.width - 1.0);
    y = std::min(std::max(y, 0.0), png.height - 1.0);
    const int x0 = std::min(static_cast<int>(std::floor(x)), png.width - 2), y0 = std::min(static_cast<int>(std::floor(y)), png.height - 2);
    const double fx = x - x0, fy = y - y0;
    const auto at = [&](int i, int j) { return static_cast<double>(png.At(i, j)[channel]); };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) + (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}
}  // namespace

// Preset 1 ("Ring", 1.5 s) started by the level's screen cue at 3.6 s at the
// view's centre: each frame it is drawn the session sends entry 0 as
// A = (0.5, 0.5 x aspect, 0.75 x 0.2, 0.2 x 0.1) and B = (1, 1 / 0.05, 1, 1),
// the aspect the view's height over the screen's width.  The game view
// reads the camera's image at each pixel pushed outward from the centre by
// 0.02 x max(0, 1 - 20 |r - 0.15|) of the width at distance r (in widths,
// heights scaled by the aspect), before its overlay.  So the wave's frame
// equals the plain level's frame outside the ring's band, and inside it
// each pixel is the plain frame's image (its overlay taken off) at the
// shifted point under this pixel's overlay.
TEST(PlayerBinary, TheLevelsScreenCueRingPushesTheViewOutwardOnItsBandOnly)
{
    const int tick = 125;
    zeruz_test::TempDir waveDir, plainDir;
    int status = 0;
    const std::string log = levelview::RunWithShots(waveDir, "DemoLevelEffects", tick + 4, {tick}, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const std::string plainLog = levelview::RunWithShots(plainDir, "DemoLevel", tick + 4, {tick}, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << plainLog;
    EXPECT_EQ(plainLog.find(Game::kWavePresetsLogPrefix), std::string::npos) << "the plain level draws no wave";

    const zeruz_test::Png wave = zeruz_test::ReadPng(waveDir.File(std::to_string(tick) + ".png"));
    const zeruz_test::Png plain = zeruz_test::ReadPng(plainDir.File(std::to_string(tick) + ".png"));
    ASSERT_TRUE(wave.read && plain.read);
    ASSERT_EQ(wave.width, plain.width);
    ASSERT_EQ(wave.height, plain.height);
    const double W = wave.width, H = wave.height, aspect = H / W;

    // The arrays sent, from the cue's frame on.
    int drawn = 0;
    double first = 1e9;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kWavePresetsLogPrefix))
    {
        int frame = 0;
        double level = 0, a[4], b[4];
        if (std::sscanf(line.c_str(), "drawn frame=%d level=%lf a=%lf,%lf,%lf,%lf b=%lf,%lf,%lf,%lf", &frame, &level, &a[0], &a[1], &a[2], &a[3], &b[0], &b[1],
                        &b[2], &b[3]) != 10)
            continue;
        SCOPED_TRACE(line);
        ++drawn;
        first = std::min(first, level);
        const double wantA[4] = {0.5, 0.5 * aspect, 0.75 * 0.2, 0.2 * 0.1}, wantB[4] = {1.0, 1.0 / 0.05, 1.0, 1.0};
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(a[k], wantA[k], 1e-5);
            EXPECT_NEAR(b[k], wantB[k], 1e-4);
        }
    }
    ASSERT_GT(drawn, 0) << log;
    EXPECT_GE(first, 3.6 - 1e-4);
    EXPECT_LT(first, 3.6 + 1.0 / 30.0 + 1e-4);
    ASSERT_GT(levelview::LevelTimeAtTick(tick), first + 0.1);
    ASSERT_LT(levelview::LevelTimeAtTick(tick), first + 1.4) << "the shot falls inside the wave's 1.5 s";

    long outside = 0, outsideOff = 0, band = 0, bandMoved = 0, bandFollows = 0, bandStill = 0;
    for (int y = 0; y < wave.height; ++y)
        for (int x = 0; x < wave.width; ++x)
        {
            const double u = (x + 0.5) / W, v = 1.0 - (y + 0.5) / H;
            const double dx = u - 0.5, dy = (v - 0.5) * aspect, r = std::sqrt(dx * dx + dy * dy);
            const double ring = std::max(0.0, 1.0 - std::fabs(r - 0.15) * 20.0);
            const uint8_t* w = wave.At(x, y);
            const uint8_t* p = plain.At(x, y);
            if (ring == 0.0)
            {
                // Clear of the band by a pixel, so filtering cannot reach it.
                if (std::fabs(r - 0.15) < 0.05 + 2.0 / W)
                    continue;
                ++outside;
                if (std::abs(w[0] - p[0]) > 1 || std::abs(w[1] - p[1]) > 1 || std::abs(w[2] - p[2]) > 1)
                    ++outsideOff;
                continue;
            }
            if (ring < 0.3)
                continue;
            // The shifted point, back in pixels (y down).
            const double s = 0.02 * ring / std::max(r, 1e-5);
            const double qx = (u + dx * s) * W - 0.5, qy = (1.0 - (v + dy * s / aspect)) * H - 0.5;
            const double keepsP = levelview::OverlayKeeps(x, y, wave.width, wave.height);
            const double keepsQ = levelview::OverlayKeeps(qx, qy, wave.width, wave.height);
            ++band;
            // Only where the shift changes what the pixel shows.
            bool moved = false, follows = true, still = true;
            for (int c = 0; c < 3; ++c)
            {
                const double expected = Bilinear(plain, qx, qy, c) / keepsQ * keepsP;
                moved = moved || std::fabs(expected - p[c]) > 24.0;
                follows = follows && std::fabs(w[c] - expected) <= 8.0;
                still = still && std::abs(w[c] - p[c]) <= 8;
            }
            if (!moved)
                continue;
            ++bandMoved;
            bandFollows += follows ? 1 : 0;
            bandStill += still ? 1 : 0;
        }
    ASSERT_GT(outside, 100000);
    EXPECT_LE(outsideOff, outside / 1000) << "off the band the view is the plain level's";
    ASSERT_GT(bandMoved, 2000) << "of " << band << " band pixels";
    EXPECT_GE(bandFollows, bandMoved * 85 / 100) << "band pixels following the shift, of " << bandMoved;
    EXPECT_LE(bandStill, bandMoved * 15 / 100) << "band pixels left as they were, of " << bandMoved;
}

// The speed pad (track z 30): on the frame the runner counts the rider's
// hit, the hit spark taker takes one of the runner's three pooled
// "HitSpark" copies (two left free), puts it 1 above the pad's gate and
// gives it back half a second later (three free again).  The screenshots
// show its yellow (1, 0.9, 0.1), unlit, under the view's overlay, where its
// place projects through the game camera of that frame; none before the
// hit or after the return.
TEST(PlayerBinary, TheSpeedPadsHitTakesAPooledHitSparkShowsItAboveThePadAndGivesItBack)
{
    struct Shot
    {
        int tick;
        bool shows;
    };
    const Shot shots[] = {{200, false}, {214, true}, {220, true}, {240, false}};
    zeruz_test::TempDir dir;
    int status = 0;
    std::vector<int> ticks;
    for (const Shot& s : shots)
        ticks.push_back(s.tick);
    const std::string log = levelview::RunWithShots(dir, "DemoLevelEffects", 245, ticks, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;

    int declaredFree = -1, taken = 0, returned = 0, takenFree = -1, returnedFree = -1, released = 0;
    double takenLevel = -1, returnedLevel = -1, padAt = -1;
    levelview::V3 at;
    struct Seen
    {
        int frame;
        double level;
        levelview::V3 at;
        levelview::Camera camera;
        bool hasCamera;
    };
    std::vector<Seen> seen;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kLevelProbeLogPrefix))
    {
        int index = 0, level = 0, free = 0, second = 0, count = 0, hit = 0;
        double when = 0;
        if (std::sscanf(line.c_str(), "declared pool HitSpark index=%d level=%d free=%d", &index, &level, &free) == 3)
            declaredFree = free;
        if (std::sscanf(line.c_str(), "pads second %d count=%d hit=%d at=%lf", &second, &count, &hit, &when) == 4 && hit == 1)
            padAt = when;
    }
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kHitSparkLogPrefix))
    {
        int pad = 0, frame = 0, free = 0, active = 0, ok = 0;
        double level = 0;
        levelview::V3 p;
        levelview::Camera c;
        if (std::sscanf(line.c_str(), "taken pad=%d frame=%d level=%lf free=%d active=%d at=%lf,%lf,%lf", &pad, &frame, &level, &free, &active, &p.x, &p.y,
                        &p.z) == 8)
        {
            ++taken, takenLevel = level, takenFree = free, at = p;
            EXPECT_EQ(pad, 0);
            EXPECT_EQ(active, 1) << "handed out active";
        }
        else if (std::sscanf(line.c_str(), "returned frame=%d level=%lf released=%d free=%d", &frame, &level, &ok, &free) == 4)
            ++returned, returnedLevel = level, returnedFree = free, released = ok;
        else if (std::sscanf(line.c_str(), "out frame=%d level=%lf at=%lf,%lf,%lf", &frame, &level, &p.x, &p.y, &p.z) == 5)
            seen.push_back(Seen{frame, level, p, {}, false});
        else if (std::sscanf(line.c_str(), "camera frame=%d at=%lf,%lf,%lf forward=%lf,%lf,%lf up=%lf,%lf,%lf", &frame, &c.position.x, &c.position.y,
                             &c.position.z, &c.forward.x, &c.forward.y, &c.forward.z, &c.up.x, &c.up.y, &c.up.z) == 10 &&
                 !seen.empty() && seen.back().frame == frame)
        {
            c.right = levelview::Cross(c.up, c.forward);
            seen.back().camera = c, seen.back().hasCamera = true;
        }
    }
    EXPECT_EQ(declaredFree, 3);
    ASSERT_EQ(taken, 1) << log;
    ASSERT_EQ(returned, 1) << log;
    EXPECT_EQ(takenFree, 2) << "one of the three handed out";
    EXPECT_EQ(returnedFree, 3) << "and back";
    EXPECT_EQ(released, 1) << "the runner had it registered";
    EXPECT_DOUBLE_EQ(takenLevel, padAt) << "taken on the hit's own frame";
    const double frame = 1.0 / 30.0;
    EXPECT_NEAR(returnedLevel - takenLevel, 0.5, frame + 1e-4);
    // Above the gate the runner placed across the track at z 29 to 30.
    EXPECT_NEAR(at.z, 29.5, 0.1);
    EXPECT_GT(at.y, 1.0);
    ASSERT_FALSE(seen.empty());

    for (const Shot& s : shots)
    {
        SCOPED_TRACE(testing::Message() << "tick " << s.tick);
        const zeruz_test::Png png = zeruz_test::ReadPng(dir.File(std::to_string(s.tick) + ".png"));
        ASSERT_TRUE(png.read);
        int count = 0;
        double sx = 0, sy = 0;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
            {
                const uint8_t* p = png.At(x, y);
                const double keeps = levelview::OverlayKeeps(x, y, png.width, png.height);
                if (std::fabs(p[0] - 255.0 * keeps) <= 2.5 && std::fabs(p[1] - 229.5 * keeps) <= 2.5 && std::fabs(p[2] - 25.5 * keeps) <= 2.5)
                    ++count, sx += x, sy += y;
            }
        if (!s.shows)
        {
            EXPECT_EQ(count, 0);
            continue;
        }
        ASSERT_GE(count, 40);
        // The frame of the shot among those a few frames about its nominal
        // time (the level clock runs on the music).
        const double level = levelview::LevelTimeAtTick(s.tick);
        double best = 1e9, bx = 0, by = 0;
        int candidates = 0;
        for (const Seen& e : seen)
        {
            double px = 0, py = 0;
            if (!e.hasCamera || std::fabs(e.level - level) > 3.5 * frame || !levelview::Project(e.camera, e.at, png.width, png.height, &px, &py))
                continue;
            ++candidates;
            const double d = std::max(std::fabs(sx / count - px), std::fabs(sy / count - py));
            if (d < best)
                best = d, bx = px, by = py;
        }
        ASSERT_GT(candidates, 0) << "no spark line near level " << level;
        EXPECT_LT(best, 4.0) << "centroid " << sx / count << "," << sy / count << ", nearest projection " << bx << "," << by;
    }
}

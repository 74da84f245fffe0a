// How a screen wave shows in a frame: the game view reads the camera's
// image pushed outward round each wave's centre, so a frame with one wave
// is compared with the same frame drawn without it; and the wave entries
// the level's wave log recorded as the session sent them.
#pragma once

#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/demo/DemoWaveLog.h"

namespace wavecheck
{
// A channel of the PNG at a fractional pixel position, read as a linear
// texture filter reads texel centres, clamped at the edges.
inline double Bilinear(const zeruz_test::Png& png, double x, double y, int channel)
{
    x = std::min(std::max(x, 0.0), png.width - 1.0);
    y = std::min(std::max(y, 0.0), png.height - 1.0);
    const int x0 = std::min(static_cast<int>(std::floor(x)), png.width - 2), y0 = std::min(static_cast<int>(std::floor(y)), png.height - 2);
    const double fx = x - x0, fy = y - y0;
    const auto at = [&](int i, int j) { return static_cast<double>(png.At(i, j)[channel]); };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) + (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

// One wave entry as the game view reads it: A = (centre x, centre y x
// aspect, radius, strength), B = (strength scale, 1 / half-width, 1, 1).
struct WaveEntry
{
    double a[4], b[4];
};

// How a frame with one wave compares with the same frame without it: a
// pixel at distance r (in widths, heights scaled by the aspect) from the
// centre reads the image pushed outward by strength x scale x
// max(0, 1 - |r - radius| / half-width) of the width, under its own
// overlay.  Off the band (by a pixel) the frames must agree; on it, where
// the push changes what a pixel shows, it must show the plain frame's
// image (its overlay taken off) at the pushed point.
struct RingCheck
{
    long outside = 0, outsideOff = 0, moved = 0, follows = 0, still = 0;
};

inline RingCheck CompareRing(const zeruz_test::Png& wave, const zeruz_test::Png& plain, const WaveEntry& e)
{
    RingCheck k;
    const double W = wave.width, H = wave.height, aspect = H / W, half = 1.0 / e.b[1];
    for (int y = 0; y < wave.height; ++y)
        for (int x = 0; x < wave.width; ++x)
        {
            const double u = (x + 0.5) / W, v = 1.0 - (y + 0.5) / H;
            const double dx = u - e.a[0], dy = v * aspect - e.a[1], r = std::sqrt(dx * dx + dy * dy);
            const double ring = std::max(0.0, 1.0 - std::fabs(r - e.a[2]) * e.b[1]);
            const uint8_t* w = wave.At(x, y);
            const uint8_t* p = plain.At(x, y);
            if (ring == 0.0)
            {
                if (std::fabs(r - e.a[2]) < half + 2.0 / W)
                    continue;
                ++k.outside;
                if (std::abs(w[0] - p[0]) > 1 || std::abs(w[1] - p[1]) > 1 || std::abs(w[2] - p[2]) > 1)
                    ++k.outsideOff;
                continue;
            }
            if (ring < 0.3)
                continue;
            // The pushed point, back in pixels (y down).
            const double s = e.a[3] * e.b[0] * ring / std::max(r, 1e-5);
            const double qx = (u + dx * s) * W - 0.5, qy = (1.0 - (v + dy * s / aspect)) * H - 0.5;
            const double keepsP = levelview::OverlayKeeps(x, y, wave.width, wave.height);
            const double keepsQ = levelview::OverlayKeeps(qx, qy, wave.width, wave.height);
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
            ++k.moved;
            k.follows += follows ? 1 : 0;
            k.still += still ? 1 : 0;
        }
    return k;
}

// At least `outside` pixels off the band and `moved` on it are read (the
// screen's size sets how many there are).
inline void ExpectRingFollowed(const RingCheck& k, long outside = 100000, long moved = 2000)
{
    ASSERT_GT(k.outside, outside);
    EXPECT_LE(k.outsideOff, k.outside / 1000) << "off the band the view is the plain level's";
    ASSERT_GT(k.moved, moved) << "band pixels the push changes";
    EXPECT_GE(k.follows, k.moved * 85 / 100) << "band pixels following the push, of " << k.moved;
    EXPECT_LE(k.still, k.moved * 15 / 100) << "band pixels left as they were, of " << k.moved;
}

// The drawn wave entries the bundle's wave log recorded, by frame.
struct DrawnEntry
{
    int frame, entry;
    double level;
    WaveEntry values;
};

inline std::vector<DrawnEntry> DrawnEntries(const std::string& log)
{
    std::vector<DrawnEntry> drawn;
    for (const std::string& line : zeruz_test::ScriptLines(log, Game::kWaveLogPrefix))
    {
        DrawnEntry d{};
        double* a = d.values.a;
        double* b = d.values.b;
        if (std::sscanf(line.c_str(), "drawn frame=%d level=%lf entry=%d a=%lf,%lf,%lf,%lf b=%lf,%lf,%lf,%lf", &d.frame, &d.level, &d.entry, &a[0], &a[1], &a[2],
                        &a[3], &b[0], &b[1], &b[2], &b[3]) == 11)
            drawn.push_back(d);
    }
    return drawn;
}
}  // namespace wavecheck

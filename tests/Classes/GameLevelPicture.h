// The game's song levels pictured on their track: probe points on the
// track as the level's game camera frames it at a level time
// (tests/Classes/LevelCameraView.h: the track's centre points, slot 0's
// distance curve, the camera 2 up and 6 back), their colours the track's
// grey lit by the level's sun and ambient, and the game view's backdrop
// beside the track, each under the level's game-view overlay.
#pragma once

#include "tests/Classes/LevelCameraView.h"
#include "tests/Classes/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace levelpicture
{
// With ZERUZ_PICTURES_DIR set, a level's picture is kept there as
// <name>.png, beside the picture suite's bundles (scripts/pictures.sh
// makes its contact sheet from them).
inline void KeepPicture(const std::string& file, const std::string& name)
{
    const char* keep = std::getenv("ZERUZ_PICTURES_DIR");
    if (keep == nullptr || keep[0] == '\0')
        return;
    std::error_code error;
    std::filesystem::create_directories(keep, error);
    std::filesystem::copy_file(file, std::string(keep) + "/" + name + ".png", std::filesystem::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << "keeping " << file << " as " << name << ": " << error.message();
}

struct TrackProbe
{
    std::string what;
    int x, y;
    double want[3];
};

// The track's points behind the rider (its centre and inside both edges)
// and beside it, where the level's camera shows
// them at `level` on a WIDTH x HEIGHT view; each the track's grey (0.55,
// 0.55, 0.6) under the `ambient` light and the sun 30 degrees off its
// normal, the sun's colour `tint`.  A level whose rider leaves marks on
// the track of its own gives the places across it free of them.
inline double TrackGrey(int channel, const double tint[3], const double ambient[3])
{
    return 255.0 * (channel == 2 ? 0.6 : 0.55) * (ambient[channel] + std::cos(M_PI / 6.0) * tint[channel]);
}
inline const std::vector<double> kRiderTrackLaterals = {-2.7, -1.5, 0.0, 1.5, 2.7};
inline std::vector<TrackProbe> TrackProbes(double level, int width, int height, const double tint[3], const double ambient[3],
                                           const std::vector<double>& laterals = kRiderTrackLaterals, bool beside = true)
{
    using namespace levelview;
    const double s = 20.0 * SlotDistance(level);
    const Camera camera = CameraAt(level, 0.0);
    std::vector<TrackProbe> probes;
    const auto add = [&](const std::string& what, double at, double lateral) {
        double x = 0, y = 0;
        if (!Project(camera, TrackCentre(at) + TrackRight(TrackForward(at)) * lateral, width, height, &x, &y) || x < 0 || x >= width || y < 0 ||
            y >= height)
            return;
        TrackProbe p{what, int(std::lround(x)), int(std::lround(y)), {}};
        for (int c = 0; c < 3; ++c)
            p.want[c] = TrackGrey(c, tint, ambient);
        probes.push_back(p);
    };
    // Two units behind the rider, outside the trails its bike leaves 0.45
    // either side of its path.
    for (const double lateral : laterals)
        add("track " + std::to_string(lateral) + " across, behind the rider", s - 0.4, lateral);
    // Beside it, right of its trails.
    if (beside)
        add("track 1.5 right, beside the rider", s - 0.2, 1.5);
    return probes;
}

// The flow plays a song level with the title's scene as the active one, so
// the level's track takes the title's lighting, which names none of its
// own: the engine's default ambient sky colour (0.212, 0.227, 0.259) with
// the level's sun.
constexpr double kTitleAmbient[3] = {0.212, 0.227, 0.259};

// The track's grey at a probe, under the level's game-view overlay.
inline void ExpectTrackAt(const zeruz_test::Png& png, double level, const double tint[3], const double ambient[3],
                          const std::vector<double>& laterals = kRiderTrackLaterals, bool beside = true)
{
    const std::vector<TrackProbe> probes = TrackProbes(level, png.width, png.height, tint, ambient, laterals, beside);
    ASSERT_EQ(probes.size(), laterals.size() + (beside ? 1 : 0)) << "the track behind the rider on the screen at " << level;
    for (const TrackProbe& p : probes)
    {
        const double keeps = levelview::OverlayKeeps(p.x, p.y, png.width, png.height);
        const uint8_t* px = png.At(p.x, p.y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(px[c], p.want[c] * keeps, 2.0) << p.what << " at " << p.x << "," << p.y << " channel " << c << ", level " << level;
    }
}

// The pixel a point `lateral` across the track at curve time `at`
// projects to under `camera`; false off the screen.
inline bool TrackPixel(const zeruz_test::Png& png, const levelview::Camera& camera, double at, double lateral, int* px, int* py)
{
    using namespace levelview;
    double x = 0, y = 0;
    if (!Project(camera, TrackCentre(at) + TrackRight(TrackForward(at)) * lateral, png.width, png.height, &x, &y))
        return false;
    *px = int(std::lround(x)), *py = int(std::lround(y));
    return *px >= 0 && *px < png.width && *py >= 0 && *py < png.height;
}

// The track's grey at the places `laterals` across it at curve time `at`
// under `camera` (a level's logged drawn camera), under the overlay.
inline void ExpectTrackUnder(const zeruz_test::Png& png, const levelview::Camera& camera, double at, const std::vector<double>& laterals,
                             const double tint[3], const double ambient[3])
{
    for (const double lateral : laterals)
    {
        int px = 0, py = 0;
        ASSERT_TRUE(TrackPixel(png, camera, at, lateral, &px, &py)) << "the track " << lateral << " across at " << at << " off the screen";
        const double keeps = levelview::OverlayKeeps(px, py, png.width, png.height);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(png.At(px, py)[c], keeps * TrackGrey(c, tint, ambient), 2.0)
                << "the track " << lateral << " across at " << px << "," << py << " channel " << c << ", curve time " << at;
    }
}

// The game view's backdrop past both the track's edges at curve time `at`
// under `camera`: the palette's band at the column under the fog at the
// backdrop's depth, under the overlay (levelview::Backdrop), of which a
// black cover over the view lets `shown` through.
inline void ExpectBackdropUnder(const zeruz_test::Png& png, const levelview::Camera& camera, double at, double shown = 1.0)
{
    for (const double lateral : {-3.8, 3.8})
    {
        int px = 0, py = 0;
        ASSERT_TRUE(TrackPixel(png, camera, at, lateral, &px, &py)) << lateral;
        const double keeps = levelview::OverlayKeeps(px, py, png.width, png.height);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(png.At(px, py)[c], shown * keeps * levelview::Backdrop(c, px, png.width), 2.5) << "the backdrop at " << px << "," << py << " channel " << c;
    }
}

// The backdrop beside the track behind the rider, where the level's
// camera model frames it, `shown` through a black cover over the view.
inline void ExpectBackdropBesideTheTrack(const zeruz_test::Png& png, double level, double shown = 1.0)
{
    ExpectBackdropUnder(png, levelview::CameraAt(level, 0.0), 20.0 * levelview::SlotDistance(level) - 0.4, shown);
}
}  // namespace levelpicture


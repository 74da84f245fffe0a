// The game's fifteenth song, page 15's staged scene
// (descriptions/song-set-stage.txt), each run from a save whose first
// fourteen songs are done (tests/Classes/SongSetSave.h), so the carousel
// opens on page 15, made once for every case that looks at it, whichever
// test binary asks first (SharedPlayerRun.h): data/events/
// game-fifteenth-song.events plays it through, walking the stage's player
// into its sequence's box, and game-fifteenth-song-fail.events fails it at
// its required action and plays the restart through; on the smallest
// screen, their sound captured as {run}/out.wav.  With the stage probe's
// lines (game/demo/DemoStageProbe.cpp) and the letterbox's and the stage
// camera's maths.
#pragma once

#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongSetSave.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zeruz_test
{
inline constexpr int kStagedScenePage = 15;
inline constexpr int kStagedSceneTicks = 2460, kStagedSceneFailTicks = 2480;
// Shots of the played run (its level starts near tick 983): the set as
// zone A films it once the level's 1.5 s start fade is over and before the
// player walks (the stick is pushed about 1.85 s into the level), the
// sequence's close-up holding from above, and zone A's view again once the
// camera has followed the walked character.
// And the carousel once the flow has left the level (about tick 2274) and
// its scene is gone.
inline constexpr int kStageZoneShot = 1086, kStageCloseShot = 1480, kStageAfterShot = 1700, kStageBackShot = 2450;

inline SharedRun StagedSceneRunOf(const char* events, int ticks, const std::string& shots)
{
    return RunSharedPlayer("Game",
                           "--frames " + std::to_string(ticks) + " --trace-time --events {run}/" + events + " --audio-wav {run}/out.wav" +
                               kSharedSmallDeviceOption + shots,
                           {SharedSmallDeviceInput(), RoadEventsInput(events), SongSetSaveInput(kStagedScenePage)});
}
inline const SharedRun& StagedSceneRun()
{
    static const SharedRun run = StagedSceneRunOf(
        "game-fifteenth-song.events", kStagedSceneTicks,
        RoadShots({{kStageZoneShot, "zone.png"}, {kStageCloseShot, "close.png"}, {kStageAfterShot, "after.png"}, {kStageBackShot, "back.png"}}));
    return run;
}
inline const SharedRun& StagedSceneFailRun()
{
    static const SharedRun run = StagedSceneRunOf("game-fifteenth-song-fail.events", kStagedSceneFailTicks, "");
    return run;
}

// The stage probe's line of a frame (game/demo/DemoStageProbe.cpp): the
// sequence, the working view, the camera and the player's character.
struct StageFrame
{
    int frame = 0, triggered = 0;
    double level = 0, elapsed = 0, fov = 0, orbit[3] = {}, offset[3] = {}, camera[3] = {}, player[3] = {};
};
inline std::map<int, StageFrame> StageFramesOf(const std::string& log)
{
    std::map<int, StageFrame> frames;
    for (const std::string& line : ScriptLines(log, "[Stage] frame="))
    {
        StageFrame f;
        if (std::sscanf(line.c_str(), "%d level=%lf triggered=%d elapsed=%lf fov=%lf orbit=%lf,%lf,%lf offset=%lf,%lf,%lf camera=%lf,%lf,%lf player=%lf,%lf,%lf",
                        &f.frame, &f.level, &f.triggered, &f.elapsed, &f.fov, &f.orbit[0], &f.orbit[1], &f.orbit[2], &f.offset[0], &f.offset[1],
                        &f.offset[2], &f.camera[0], &f.camera[1], &f.camera[2], &f.player[0], &f.player[1], &f.player[2]) == 17)
            frames[f.frame] = f;
    }
    return frames;
}

// The screen and the letterbox: the band is the widest 2.35:1 strip of
// the screen's width that fits its height, the bars split the rest; the
// stage camera's texture (view-sized) is stretched over the band.
struct StageScreen
{
    int w = 0, h = 0, viewW = 0, viewH = 0;
    int Band() const { return int(std::fmin(w / 235.0 * 100.0, double(h)) + 0.5); }
    int Bar() const { return int((h - Band()) * 0.5 + 0.5); }
};

// Where a world point lands on the screen when the stage camera stands at
// `camera`, turned `pitch` degrees down about x with a vertical field of
// view of `fov` degrees.
// The probe's line of the director's set-up: the screen, the letterbox it
// computed, the camera it wrapped and that camera's target, its quad and
// bars.
struct StageDirectorLine
{
    bool read = false;
    StageScreen screen;
    int band = 0, bar = 0, bars = 0;
    std::string camera, quad;
};
inline StageDirectorLine StageDirectorLineOf(const std::string& log)
{
    StageDirectorLine d;
    const std::vector<std::string> lines = ScriptLines(log, "[Stage] director ");
    char camera[64] = {}, quad[64] = {};
    d.read = lines.size() == 1 && std::sscanf(lines[0].c_str(), "screen=%dx%d band=%d bar=%d camera=%63[^=]=%dx%d quad=%63s bars=%d", &d.screen.w, &d.screen.h,
                                              &d.band, &d.bar, camera, &d.screen.viewW, &d.screen.viewH, quad, &d.bars) == 9;
    // The camera's name runs up to the target's field.
    d.camera = camera, d.quad = quad;
    if (const size_t field = d.camera.rfind(" target"); field != std::string::npos && field + 7 == d.camera.size())
        d.camera.erase(field);
    return d;
}

// The same point's place in the stage camera's own picture, from 0 to 1
// across and up.
inline std::pair<double, double> StageViewed(const StageScreen& s, const double (&camera)[3], double pitch, double fov, double px, double py, double pz)
{
    const double p = pitch * M_PI / 180.0, t = std::tan(fov * M_PI / 360.0);
    const double dx = px - camera[0], dy = py - camera[1], dz = pz - camera[2];
    const double depth = -dy * std::sin(p) + dz * std::cos(p), up = dy * std::cos(p) + dz * std::sin(p);
    return {0.5 + 0.5 * dx / (depth * t * double(s.viewW) / double(s.viewH)), 0.5 + 0.5 * up / (depth * t)};
}
inline std::pair<int, int> StageProjected(const StageScreen& s, const double (&camera)[3], double pitch, double fov, double px, double py, double pz)
{
    const auto [u, v] = StageViewed(s, camera, pitch, fov, px, py, pz);
    return {int(std::floor(u * s.w)), int(std::floor(s.Bar() + (1.0 - v) * s.Band()))};
}

inline bool StageShows(const Png& png, std::pair<int, int> at, int r, int g, int b)
{
    if (at.first < 0 || at.second < 0 || at.first >= png.width || at.second >= png.height)
        return false;
    const uint8_t* c = png.At(at.first, at.second);
    return std::abs(c[0] - r) <= 3 && std::abs(c[1] - g) <= 3 && std::abs(c[2] - b) <= 3;
}

// The set's unlit colours: floor, sky (the stage camera's background),
// back wall and the three characters.
inline constexpr int kStageFloor[3] = {128, 128, 128}, kStageSky[3] = {76, 153, 230}, kStageWall[3] = {204, 204, 51};
inline constexpr int kStageRed[3] = {255, 0, 0}, kStageGreen[3] = {0, 255, 0}, kStageBlue[3] = {0, 0, 255};
inline bool StageShows(const Png& png, std::pair<int, int> at, const int (&c)[3]) { return StageShows(png, at, c[0], c[1], c[2]); }
}  // namespace zeruz_test

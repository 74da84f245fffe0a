// The song level as the game plays it (bin/DemoLevelRoad: the road's title
// tapped at 0.5 s into the level, which the flow plays at 60 frames a
// second) on the default 1334 x 750 screen, played once for every case of
// the shell tests that needs its pixels at that size: the caption's letters
// (0.48, 2.58, 5.48 s), the vanes (4.8 s to 5.6 s, 0.2 s apart) and the mesh
// sequence's shapes (5.0, 6.0, 6.7 and 7.5 s), which the smallest screen
// draws too coarsely, and the rival riders' road, whose frames are
// compared with the plain level's (5.0 and 8.3 s: at 8.3 s the smallest
// screen shows only a few pixels of the plain rider's head above its
// centre), the picture suite's rows of the level (0.60, 4.25 and
// 8.28 s), which take it for their frame on the render thread, and the
// button prompts, whose rings are measured in this screen's pixels (the
// first prompt before, during and after its show, 2.25 to 4.10 s; the
// fast one before and during its lead-in, 14.59 and 15.28 s) and whose
// countdowns are heard in its sound ({run}/out.wav), to 16 s.  A shot at
// tick k ({run}/k.png) shows level time (k + 1) / 60 less the level's
// start, 0.8033 s (RoadLevelAtTick, DemoRoadRuns.h).
#pragma once

#include "tests/Classes/SharedPlayerRun.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace zeruz_test
{
inline constexpr int kSongRoadDefaultFrames = 1020;
inline constexpr int kSongRoadCaptionShots[] = {76, 202, 376};
inline constexpr int kSongRoadVaneShots[] = {335, 347, 359, 371, 383};
inline constexpr int kSongRoadMeshShots[] = {347, 407, 449, 497};
inline constexpr int kSongRoadActorShots[] = {347, 545};
inline constexpr int kSongRoadPictureShots[] = {83, 302, 545};
inline constexpr int kSongRoadPromptShots[] = {182, 218, 244, 293}, kSongRoadFastPromptShots[] = {923, 964};
inline constexpr char kSongRoadDefaultTap[] = "0.5 touch-began 1 667 375\n0.55 touch-ended 1 667 375\n";

inline SharedRun SongLevelRoadDefaultScreenRun()
{
    std::string options = "--frames " + std::to_string(kSongRoadDefaultFrames) + " --trace-time --events {run}/tap.events --audio-wav {run}/out.wav";
    std::vector<int> ticks(std::begin(kSongRoadCaptionShots), std::end(kSongRoadCaptionShots));
    ticks.insert(ticks.end(), std::begin(kSongRoadVaneShots), std::end(kSongRoadVaneShots));
    ticks.insert(ticks.end(), std::begin(kSongRoadMeshShots), std::end(kSongRoadMeshShots));
    ticks.insert(ticks.end(), std::begin(kSongRoadActorShots), std::end(kSongRoadActorShots));
    ticks.insert(ticks.end(), std::begin(kSongRoadPictureShots), std::end(kSongRoadPictureShots));
    ticks.insert(ticks.end(), std::begin(kSongRoadPromptShots), std::end(kSongRoadPromptShots));
    ticks.insert(ticks.end(), std::begin(kSongRoadFastPromptShots), std::end(kSongRoadFastPromptShots));
    std::sort(ticks.begin(), ticks.end());
    ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
    for (int tick : ticks)
        options += " --screenshot-at " + std::to_string(tick) + ":{run}/" + std::to_string(tick) + ".png";
    // On the render thread, as the picture suite's rows compare it with
    // their run on the main thread.
    return RunSharedPlayer("DemoLevelRoad", options + " -- -force-gfx-mt", {{"tap.events", kSongRoadDefaultTap}});
}
}  // namespace zeruz_test

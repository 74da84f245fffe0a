// The song level as the game plays it (bin/DemoLevelRoad): the road's title
// tapped at 0.5 s into the level, which the flow plays with its own rider,
// camera and HUD at 60 frames a second, on the smallest screen, one run
// for every case of the shell tests that watches it.  A shot at tick k
// ({run}/k.png) shows the frame the tick presents (k + 2), at level time
// its traced game time less the time the title driver logged the level
// started at: with the level started at 0.8033 s, (k + 1) / 60 - 0.8033 s.
// The coins' and the trails' shots first, then the caption's (0.48, 2.58
// and 5.48 s), then the camera shake's frames before, inside and after its
// window, and the plain frames the screen effects' and the body offset's
// roads are compared with (the screen cue's wave at 4.2 s, the first
// prompt's ring at 2.91 s; 4.8 and 8.3 s).
#pragma once

#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SharedPlayerRun.h"

#include <string>

namespace zeruz_test
{
inline constexpr int kSongRoadFrames = 550;
inline constexpr char kSongRoadTap[] = "0.5 touch-began 1 160 90\n0.55 touch-ended 1 160 90\n";
inline constexpr int kSongRoadShots[] = {166, 305, 76, 202, 376};
inline constexpr int kSongRoadShakeFrames[][2] = {{283, 293}, {312, 323}, {346, 356}};
inline constexpr int kSongRoadWaveShot = 299, kSongRoadPromptShot = 222;
inline constexpr int kSongRoadOffsetShots[] = {335, 545};

inline SharedRun SongLevelRoadRun()
{
    std::string options = "--frames " + std::to_string(kSongRoadFrames) + " --trace-time --events {run}/tap.events";
    for (int tick : kSongRoadShots)
        options += " --screenshot-at " + std::to_string(tick) + ":{run}/" + std::to_string(tick) + ".png";
    for (const auto& frames : kSongRoadShakeFrames)
        for (int tick = frames[0]; tick <= frames[1]; ++tick)
            options += " --screenshot-at " + std::to_string(tick) + ":{run}/" + std::to_string(tick) + ".png";
    for (int tick : {kSongRoadWaveShot, kSongRoadPromptShot, kSongRoadOffsetShots[0], kSongRoadOffsetShots[1]})
        options += " --screenshot-at " + std::to_string(tick) + ":{run}/" + std::to_string(tick) + ".png";
    return RunSharedPlayer("DemoLevelRoad", options + kSharedSmallDeviceOption, {{"tap.events", kSongRoadTap}, SharedSmallDeviceInput()});
}
}  // namespace zeruz_test

// The level effects road (bin/DemoLevelEffects: the song level with a hit
// spark taker and a screen-wave preset, its probe tracing each frame),
// played from the road's title through the flow at 60 frames a second on
// the smallest screen, one run for every case that watches its speed pad:
// 680 ticks (some 10.5 s of level time, past the pad's hit near 7.1 s and
// the two seconds of its shake), its sound ({run}/out.wav) and the hit
// spark's shots before, during and after its half second
// ({run}/TICK.png).
#pragma once

#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongLevelRoadSmallScreenRun.h"

#include <string>

namespace zeruz_test
{
inline constexpr int kLevelEffectsRoadFrames = 680;
inline constexpr int kLevelEffectsSparkShots[] = {448, 476, 488, 528};

inline SharedRun LevelEffectsRoadRun()
{
    std::string options = "--frames " + std::to_string(kLevelEffectsRoadFrames) + " --trace-time --events {run}/tap.events --audio-wav {run}/out.wav";
    for (int tick : kLevelEffectsSparkShots)
        options += " --screenshot-at " + std::to_string(tick) + ":{run}/" + std::to_string(tick) + ".png";
    return RunSharedPlayer("DemoLevelEffects", options + kSharedSmallDeviceOption, {{"tap.events", kSongRoadTap}, SharedSmallDeviceInput()});
}
}  // namespace zeruz_test

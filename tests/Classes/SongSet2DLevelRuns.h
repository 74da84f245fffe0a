// The game's 2D level's two shared runs (page 6 of the first song set, on
// a save whose first five songs are done, on the smallest screen): its
// play (data/events/game-sixth-song.events) and its failing file
// (game-sixth-song-fail.events), for the player cases and the picture
// suite's case of the level.
#pragma once

#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongSetSave.h"

#include <string>

namespace zeruz_test
{
inline constexpr int kTwoDLevelPage = 6;
// The play run: past its level's end (about tick 2100) into the flow's
// leave, its result on the counter at tick 2200; the picture's tick, 4.78 s
// into the level, while the destroyed target's effect plays.
inline constexpr int kTwoDLevelPlayTicks = 2300, kTwoDLevelPictureShot = 1268, kTwoDLevelResultShot = 2200;
// The failed and restarted run, past the restarted level's end.
inline constexpr int kTwoDLevelFailTicks = 2480, kTwoDLevelFailResultShot = 2340;

inline const SharedRun& TwoDLevelPlayRun()
{
    static const SharedRun run = RunSharedPlayer(
        "Game",
        "--frames " + std::to_string(kTwoDLevelPlayTicks) + " --trace-time --events {run}/game-sixth-song.events --audio-wav {run}/out.wav" +
            kSharedSmallDeviceOption + RoadShots({{kTwoDLevelPictureShot, "picture.png"}, {kTwoDLevelResultShot, "result.png"}}),
        {SharedSmallDeviceInput(), RoadEventsInput("game-sixth-song.events"), SongSetSaveInput(kTwoDLevelPage)});
    return run;
}

inline const SharedRun& TwoDLevelFailRun()
{
    static const SharedRun run = RunSharedPlayer(
        "Game",
        "--frames " + std::to_string(kTwoDLevelFailTicks) + " --trace-time --events {run}/game-sixth-song-fail.events --audio-wav {run}/out.wav" +
            kSharedSmallDeviceOption + RoadShots({{kTwoDLevelFailResultShot, "result.png"}}),
        {SharedSmallDeviceInput(), RoadEventsInput("game-sixth-song-fail.events"), SongSetSaveInput(kTwoDLevelPage)});
    return run;
}
}  // namespace zeruz_test

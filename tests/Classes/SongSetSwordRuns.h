// The game's sword level's two shared runs (page 11 of the first song set,
// on a save whose first ten songs are done, on the smallest screen): its
// play (data/events/game-eleventh-song.events) and its failing file
// (game-eleventh-song-fail.events), for the player cases and the picture
// suite's case of the level.
#pragma once

#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/Classes/SongSetSave.h"

#include <string>

namespace zeruz_test
{
inline constexpr int kSwordLevelPage = 11;
// The play run, past its level's end into its result (its level starts
// about tick 981).  Its shots: the rider on the sword before the
// companion's leap, about 3.6 s in; the leap (6 s to 10 s,
// descriptions/song-set-sword.txt) near its start, about 6.4 s in, and
// past its half, about 8.2 s in; the escort's shot half way in its flight
// (8.33 s to 9.33 s) and near its end, about 8.85 s and 9.15 s in; the
// picture suite's, about 9.6 s in, once the speed pad's camera effects are
// over.
inline constexpr int kSwordLevelPlayTicks = 2300, kSwordLevelRideShot = 1200, kSwordLevelLeapShots[2] = {1366, 1474},
                     kSwordLevelShotShots[2] = {1512, 1530}, kSwordLevelPictureShot = 1558;
// The failed and restarted run, past the restarted level's end; its shot
// of the restart (about tick 1386, its level time 5 s) before the leap
// comes again, about 5.7 s in.
inline constexpr int kSwordLevelFailTicks = 2480, kSwordLevelRestartedShot = 1430;

inline const SharedRun& SwordLevelPlayRun()
{
    static const SharedRun run = RunSharedPlayer(
        "Game",
        "--frames " + std::to_string(kSwordLevelPlayTicks) + " --trace-time --events {run}/game-eleventh-song.events --audio-wav {run}/out.wav" +
            kSharedSmallDeviceOption +
            RoadShots({{kSwordLevelRideShot, "ride.png"}, {kSwordLevelLeapShots[0], "leap0.png"}, {kSwordLevelLeapShots[1], "leap1.png"},
                       {kSwordLevelShotShots[0], "shot0.png"},
                       {kSwordLevelShotShots[1], "shot1.png"}, {kSwordLevelPictureShot, "picture.png"}}),
        {SharedSmallDeviceInput(), RoadEventsInput("game-eleventh-song.events"), SongSetSaveInput(kSwordLevelPage)});
    return run;
}

inline const SharedRun& SwordLevelFailRun()
{
    static const SharedRun run = RunSharedPlayer(
        "Game",
        "--frames " + std::to_string(kSwordLevelFailTicks) + " --trace-time --events {run}/game-eleventh-song-fail.events --audio-wav {run}/out.wav" +
            kSharedSmallDeviceOption + RoadShots({{kSwordLevelRestartedShot, "restarted.png"}}),
        {SharedSmallDeviceInput(), RoadEventsInput("game-eleventh-song-fail.events"), SongSetSaveInput(kSwordLevelPage)});
    return run;
}
}  // namespace zeruz_test

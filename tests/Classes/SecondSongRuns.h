// The game's second song (page 2's level) played on from the game road's
// save, each run made once for every case that looks at it, whichever test
// binary asks first (SharedPlayerRun.h): the play-through of
// data/events/game-second-song.events and the failed and restarted run of
// game-second-song-fail.events, on the smallest screen, their sound
// captured as {run}/out.wav.
#pragma once

#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/SharedPlayerRun.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zeruz_test
{
// Thirteen seconds before the level's shot, the rider well on the road.
inline constexpr int kSecondSongEarlyShot = kGameLevelShot - 786;
// The second page's failed and restarted run: 2480 ticks (41 s), past the
// restarted level's end (about tick 2317), and a shot early in the flow's
// leave, its result on the counter.
inline constexpr int kSecondSongTicks = 2300, kSecondSongFailTicks = 2480, kSecondSongFailResultShot = 2340;
// The play-through's level starts on the run's frame 983: its set pieces'
// body slide (from the cue at 12 s) stands at its peak 13 s in, frame
// 1764, which tick 1762 presents.
inline constexpr int kSecondSongSlideShot = 1762;

// The files of a road's sandbox (its save) as a run's inputs, under the
// same names, so a run made from them goes on from that save.
inline std::vector<std::pair<std::string, std::string>> RoadSaveInputs(const SharedRun& road)
{
    std::vector<std::pair<std::string, std::string>> inputs;
    const std::filesystem::path folder(road.folder);
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "sandbox", error))
        if (entry.is_regular_file())
            inputs.push_back({std::filesystem::relative(entry.path(), folder).string(), ReadFile(entry.path().string())});
    return inputs;
}

inline SharedRun SecondSongRunOf(const SharedRun& road, const std::string& options, const char* events)
{
    std::vector<std::pair<std::string, std::string>> inputs = RoadSaveInputs(road);
    inputs.push_back(SharedSmallDeviceInput());
    inputs.push_back(RoadEventsInput(events));
    return RunSharedPlayer("Game", options, inputs);
}

// The play-through: shots early.png, slide.png, level.png and result.png.
inline SharedRun SecondSongRun(const SharedRun& road)
{
    return SecondSongRunOf(road,
                           "--frames " + std::to_string(kSecondSongTicks) + " --trace-time --events {run}/game-second-song.events --audio-wav {run}/out.wav" +
                               kSharedSmallDeviceOption +
                               RoadShots({{kSecondSongEarlyShot, "early.png"},
                                          {kSecondSongSlideShot, "slide.png"},
                                          {kGameLevelShot, "level.png"},
                                          {kGameResultShot, "result.png"}}),
                           "game-second-song.events");
}

// The failed and restarted run: shot result.png.
inline SharedRun SecondSongFailRun(const SharedRun& road)
{
    return SecondSongRunOf(road,
                           "--frames " + std::to_string(kSecondSongFailTicks) +
                               " --trace-time --events {run}/game-second-song-fail.events --audio-wav {run}/out.wav" + kSharedSmallDeviceOption +
                               RoadShots({{kSecondSongFailResultShot, "result.png"}}),
                           "game-second-song-fail.events");
}
}  // namespace zeruz_test

// The demo's two whole roads, each played once by the player for every case
// that looks at it (SharedPlayerRun.h): thousands of frames each, the
// longest runs of the player cases.  Both draw on 480 x 270 (4 reference
// units a pixel) for their shots, log their frame times (--trace-time) and
// capture their sound at 48 kHz as {run}/out.wav.
#pragma once

#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SharedPlayerRun.h"
#include "tests/support/TempDir.h"

#include "game/frontend/TitleDriver.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace zeruz_test
{
struct RoadRunMaking
{
    std::string bundle, options;
    std::vector<std::pair<std::string, std::string>> inputs;
};

// The game time a road's level started at, from the title driver's log
// ("level started at"); -1 without one.
inline double LevelStartedAt(const std::string& log)
{
    static const std::string kStarted = "level started at ";
    double started = -1.0;
    for (const std::string& line : ScriptLines(log, Game::kTitleDriverLogPrefix))
        if (line.rfind(kStarted, 0) == 0)
            started = std::atof(line.c_str() + kStarted.size());
    return started;
}

// The events script of that name under data/events/, as a run's input.
inline std::pair<std::string, std::string> RoadEventsInput(const char* name)
{
    const std::string source = ZERUZ_DEMO_LEVEL_DESCRIPTION;
    return {name, ReadFile(source.substr(0, source.rfind("data/descriptions/")) + "data/events/" + name)};
}

inline std::string RoadShots(const std::vector<std::pair<int, const char*>>& shots)
{
    std::string options;
    for (const auto& [tick, name] : shots)
        options += " --screenshot-at " + std::to_string(tick) + ":{run}/" + name;
    return options;
}

// The front end's road on a pad (data/events/frontend-road.events): the
// title, the first song set's wipe, page 1, its level and the way back to
// page 2, to tick 2151.  Shots: title.png 480, wipe.png 572, page.png 660,
// level.png 1200, back.png 2150.
inline RoadRunMaking FrontEndRoadMaking()
{
    return {"DemoFrontEnd",
            "--device {run}/device.txt --frames 2151 --trace-time --events {run}/frontend-road.events --audio-wav {run}/out.wav" +
                RoadShots({{480, "title.png"}, {572, "wipe.png"}, {660, "page.png"}, {1200, "level.png"}, {2150, "back.png"}}),
            {{"device.txt", "screen = 480x270\nscale = 1\n"}, RoadEventsInput("frontend-road.events")}};
}

// The title's tap into the song level (data/events/title-tap.events) on
// bin/DemoRoad, 1400 ticks: the level to its end and back on the title.
// Shots: before.png 238, after.png 300, mid.png 900 and rider<tick>.png
// every kTitleTapRiderShotStep ticks from kTitleTapFirstRiderShot to
// kTitleTapLastRiderShot.
inline constexpr int kTitleTapFirstRiderShot = 1100, kTitleTapLastRiderShot = 1320, kTitleTapRiderShotStep = 20;
inline RoadRunMaking TitleTapRoadMaking()
{
    std::string riders;
    for (int tick = kTitleTapFirstRiderShot; tick <= kTitleTapLastRiderShot; tick += kTitleTapRiderShotStep)
        riders += " --screenshot-at " + std::to_string(tick) + ":{run}/rider" + std::to_string(tick) + ".png";
    return {"DemoRoad",
            "--device {run}/device.txt --frames 1400 --trace-time --events {run}/title-tap.events --audio-wav {run}/out.wav" +
                RoadShots({{238, "before.png"}, {300, "after.png"}, {900, "mid.png"}}) + riders,
            {{"device.txt", "screen = 480x270\nscale = 1\n"}, RoadEventsInput("title-tap.events")}};
}

inline SharedRun SharedRoadRun(const RoadRunMaking& making)
{
    return RunSharedPlayer(making.bundle, making.options, making.inputs);
}

// The same road made afresh in `dir`, beside the shared one.
inline SharedRun FreshRoadRun(const TempDir& dir, const RoadRunMaking& making)
{
    return RunPlayerIn(dir.File("road"), making.bundle, making.options, making.inputs);
}
}  // namespace zeruz_test

// The song level's main actor's log lines of its runs, for the player
// cases that follow a level failing and restarting.
#pragma once

#include "tests/Classes/PlayerTestSupport.h"

#include "game/demo/DemoLevelLogger.h"

#include <cstdio>
#include <string>
#include <vector>

namespace zeruz_test
{
// What the level's main actor logged of its runs: the level times of its
// failures (flow state 1) and the frames of those, the level times and
// frames of its restarts (flow state 3) and the frames of its required
// actions' openings.
struct LevelRuns
{
    std::vector<double> failTimes, restartTimes;
    std::vector<int> failFrames, restartFrames, requiredFrames;
};
inline LevelRuns ReadLevelRuns(const std::string& log)
{
    LevelRuns runs;
    for (const std::string& line : ScriptLines(log, Game::kDemoLevelLogPrefix))
    {
        int state = -1, frame = -1;
        double music = 0.0, level = 0.0;
        if (std::sscanf(line.c_str(), "flow state %d frame %d music=%lf level=%lf", &state, &frame, &music, &level) == 4)
        {
            if (state == 1)
                runs.failFrames.push_back(frame), runs.failTimes.push_back(level);
            else if (state == 3)
                runs.restartFrames.push_back(frame), runs.restartTimes.push_back(level);
        }
        else if (std::sscanf(line.c_str(), "required action %*d frame %d", &frame) == 1)
            runs.requiredFrames.push_back(frame);
    }
    return runs;
}
}  // namespace zeruz_test

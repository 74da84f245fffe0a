// The song level's main actor's log lines of its runs, for the player
// cases that follow a level failing and restarting.
#pragma once

#include "tests/Classes/PlayerTestSupport.h"
#include "tests/Classes/SharedPlayerRun.h"

#include "game/demo/DemoLevelLogger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zeruz_test
{
// The classes of the script components alive at `frame`, from the run's
// --print-components-at line; `listed` is false when the log has no such line.
struct ComponentsAlive
{
    bool listed = false;
    std::set<std::string> classes;
};
inline ComponentsAlive ComponentsAliveAt(const std::string& log, int frame)
{
    ComponentsAlive alive;
    const std::string prefix = "components alive at frame " + std::to_string(frame) + ":";
    const size_t at = log.find(prefix);
    if (at == std::string::npos)
        return alive;
    alive.listed = true;
    std::istringstream line(log.substr(at + prefix.size(), log.find('\n', at) - at - prefix.size()));
    for (std::string name; line >> name;)
        alive.classes.insert(name);
    return alive;
}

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

// A run that failed once at a required action whose moment is 6 s into
// the level (10 frames either side), as its late span ran out, and that
// the flow restarted at the checkpoint it passed 5 s in, where the
// restarted run asked for the action again.
inline void ExpectFailedAtTheRequiredActionAndRestartedAtFive(const LevelRuns& runs, const std::string& log)
{
    ASSERT_EQ(runs.failFrames.size(), 1u) << log;
    EXPECT_GE(runs.failTimes[0], 6.0 + 9.5 / 60.0);
    EXPECT_LE(runs.failTimes[0], 6.0 + 11.5 / 60.0);
    ASSERT_EQ(runs.requiredFrames.size(), 2u) << log;
    EXPECT_LT(runs.requiredFrames[0], runs.failFrames[0]);
    ASSERT_EQ(runs.restartFrames.size(), 1u) << log;
    EXPECT_GT(runs.restartFrames[0], runs.failFrames[0]);
    ASSERT_EQ(runs.restartTimes.size(), 1u) << log;
    EXPECT_NEAR(runs.restartTimes[0], 5.0, 1e-4) << "the restart starts at the checkpoint the run passed";
    EXPECT_GT(runs.requiredFrames[1], runs.restartFrames[0]) << "the restarted run asks for the action again";
}

// The same of a whole run that ended well and logged no exception; its
// runs, read from its log.
inline LevelRuns ExpectTheRunFailedAtTheRequiredActionAndRestartedAtFive(const SharedRun& run)
{
    const LevelRuns runs = ReadLevelRuns(run.log);
    [&] {
        ASSERT_TRUE(run.Succeeded()) << run.log;
        EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
        ExpectFailedAtTheRequiredActionAndRestartedAtFive(runs, run.log);
    }();
    return runs;
}
}  // namespace zeruz_test

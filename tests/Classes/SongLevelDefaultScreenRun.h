// The song level's first 490 ticks on the default 1334 x 750 screen, played
// once for every case of the shell tests that needs its pixels at that size:
// the button prompts, whose rings the cases measure in the default screen's
// pixels.  (The caption's letters, the mesh sequence's shapes, the vanes
// and the bundles whose frames are compared with the plain level's are
// looked at in the level played through the flow,
// SongLevelRoadDefaultScreenRun.h.)  With frame traces, for the
// cases that read its log as far as their own last tick (LogUpToTick), and
// its sound captured as {run}/out.wav.
#pragma once

#include "tests/Classes/SharedPlayerRun.h"

#include <string>

namespace zeruz_test
{
inline SharedRun SongLevelDefaultScreenRun()
{
    static const int kShots[] = {70, 88, 101, 125, 440, 461};
    std::string options = "--frames 490 --trace-time --audio-wav {run}/out.wav";
    for (int tick : kShots)
        options += " --screenshot-at " + std::to_string(tick) + ":{run}/" + std::to_string(tick) + ".png";
    return RunSharedPlayer("DemoLevel", options);
}
}  // namespace zeruz_test

// The song level's first 260 ticks on the default 1334 x 750 screen, played
// once for every case of the shell tests that needs its pixels at that size:
// the caption's letters, the mesh sequence's shapes and the vanes, which the
// smallest screen draws too coarsely (glyphs 9 rows high, shapes some 7 and
// vanes 15 pixels long), and the small actors' bundles, whose frames are
// compared with the plain level's.  With frame traces, for the cases that
// read its log as far as their own last tick (LogUpToTick).
#pragma once

#include "tests/Classes/SharedPlayerRun.h"

#include <string>

namespace zeruz_test
{
inline SharedRun SongLevelDefaultScreenRun()
{
    static const int kShots[] = {15, 80, 140, 146, 150, 152, 158, 164, 165, 170, 175, 182, 203, 215, 227, 250};
    std::string options = "--frames 260 --trace-time";
    for (int tick : kShots)
        options += " --screenshot-at " + std::to_string(tick) + ":{run}/" + std::to_string(tick) + ".png";
    return RunSharedPlayer("DemoLevel", options);
}
}  // namespace zeruz_test

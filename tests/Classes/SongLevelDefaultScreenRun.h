// The song level's first 490 ticks on the default 1334 x 750 screen, played
// once for every case of the shell tests that needs its pixels at that size:
// the caption's letters, the mesh sequence's shapes and the vanes, which the
// smallest screen draws too coarsely (glyphs 9 rows high, shapes some 7 and
// vanes 15 pixels long), the button prompts, whose rings the cases measure
// in the default screen's pixels, and the small actors' and the screen
// effects' bundles, whose frames are compared with the plain level's.  With frame traces, for the
// cases that read its log as far as their own last tick (LogUpToTick), and
// its sound captured as {run}/out.wav.
#pragma once

#include "tests/Classes/SharedPlayerRun.h"

#include <string>

namespace zeruz_test
{
inline SharedRun SongLevelDefaultScreenRun()
{
    static const int kShots[] = {15, 70, 80, 88, 101, 125, 140, 146, 150, 152, 158, 164, 165, 170, 175, 182, 203, 215, 227, 250, 440, 461};
    std::string options = "--frames 490 --trace-time --audio-wav {run}/out.wav";
    for (int tick : kShots)
        options += " --screenshot-at " + std::to_string(tick) + ":{run}/" + std::to_string(tick) + ".png";
    return RunSharedPlayer("DemoLevel", options);
}
}  // namespace zeruz_test

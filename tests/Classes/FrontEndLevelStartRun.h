// A level started from page 1 of the front end (bin/DemoFrontEnd) and
// played out, played once by the player (SharedPlayerRun.h) for the cases
// that look at the level's entry, its start and its end.
#pragma once

#include "tests/Classes/SharedPlayerRun.h"

#include <string>

namespace zeruz_test
{
// A on the title from 8.5 s, A on page 1 from 11.5 s (each pressed twice
// for a slow boot); 2300 frames on the smallest screen (320 x 180, 6
// reference units a pixel), captured to {run}/start.wav.  The flow enters
// the level in frame 741 (the headless player's loads land in the same
// frames every run), whose log counts two ahead of the shots' ticks: the
// entry's shots entry<tick>.png at the ticks of kLevelEntryShots.
inline constexpr int kLevelEntryShots[] = {754, 766, 779};
inline SharedRun FrontEndLevelStartRun()
{
    std::string shots;
    for (int tick : kLevelEntryShots)
        shots += " --screenshot-at " + std::to_string(tick) + ":{run}/entry" + std::to_string(tick) + ".png";
    return RunSharedPlayer("DemoFrontEnd", std::string("--frames 2300 --events {run}/start.events --audio-wav {run}/start.wav") + kSharedSmallDeviceOption + shots,
                           {SharedSmallDeviceInput(),
                            {"start.events", "0.2 controller-connect 0 extended wired no-motion Test Pad\n8.50 controller-button 0 a 1\n8.55 controller-button 0 a 0\n"
                                             "9.00 controller-button 0 a 1\n9.05 controller-button 0 a 0\n11.50 controller-button 0 a 1\n11.55 controller-button 0 a 0\n"
                                             "12.00 controller-button 0 a 1\n12.05 controller-button 0 a 0\n"}});
}
}  // namespace zeruz_test

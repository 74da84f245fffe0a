// A level started from page 1 of the front end (bin/DemoFrontEnd) and
// played out, for the cases that look at the level's entry, its start and
// its end: the front end's road on a pad (DemoRoadRuns.h), played once by
// the player for them and the road's other cases.
#pragma once

#include "tests/Classes/DemoRoadRuns.h"
#include "tests/Classes/SharedPlayerRun.h"

#include <string>

namespace zeruz_test
{
// A on the title from 8.5 s, A on page 1 from 11.5 s (each pressed twice
// for a slow boot), then A every quarter second through the level's
// timed actions; on the smallest screen (320 x 180, 6 reference units a
// pixel), captured to {run}/out.wav.  The flow enters the level in frame
// 741 (the headless player's loads land in the same frames every run),
// whose log counts two ahead of the shots' ticks: the entry's shots
// {run}/<tick>.png at the ticks of kLevelEntryShots.
inline constexpr int kLevelEntryShots[] = {754, 766, 779};
inline SharedRun FrontEndLevelStartRun()
{
    return SharedRoadRun(FrontEndRoadMaking());
}
}  // namespace zeruz_test

// A time manager on a clock the test moves, so that scripts reading the
// frame delta see exactly the step given.  Kept apart from the scripting
// headers, whose names clash with the engine's.
#pragma once

namespace gametest
{
// A frame at 60 a second, as the scripts' frame caps take it.
inline constexpr float kFrame = 1.0f / 60.0f;
// Installs the manager; Restore puts the previous one back.
void InstallSteppedClock();
void RestoreSteppedClock();
// Moves the clock on and runs the manager's frame update: the next delta
// is `seconds` (the manager's own cap aside).
void StepClock(double seconds);
}  // namespace gametest

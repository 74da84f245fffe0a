// The per-camera shader time values from the time manager.
#pragma once

// Writes the time values into the device's built-in store; a negative time
// means the time manager's current time.  Delta times come from the time
// manager (0 before it exists).
void SetShaderTimeValues(float time);

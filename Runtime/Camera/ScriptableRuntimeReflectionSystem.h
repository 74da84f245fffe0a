// The native side of the scripted reflection system: the built-in system's
// per-frame update of the realtime probes, and the dirty mark scripts set
// when they replace the current system.  Main thread only.
#pragma once

// The built-in system's tick: the probe manager's update; true when a
// time-sliced refresh finished.
bool BuiltinReflectionSystemUpdate();
void MarkReflectionSystemDirty();
bool IsReflectionSystemDirty();
// Clears the mark once the current system has been fetched again.
void ClearReflectionSystemDirty();

// The native side of the scripted reflection system: the current system
// object scripts install, the dirty mark they set when they replace it, the
// per-frame tick of the realtime probes through it, and the built-in
// system's own update.  Main thread only.
#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

// The built-in system's tick: the probe manager's update; true when a
// time-sliced refresh finished.
bool BuiltinReflectionSystemUpdate();
void MarkReflectionSystemDirty();
bool IsReflectionSystemDirty();
// Clears the mark once the current system has been fetched again.
void ClearReflectionSystemDirty();

// Makes the built-in system and installs it as the current one (nothing
// when the scripting classes are missing); exceptions are logged.
void CreateBuiltinReflectionSystem();
// Fetches the current system again; while scripts mark it dirty meanwhile,
// fetches once more.
void RefreshReflectionSystemInstance();
// The current system, fetched again first when marked dirty; null when
// there is none.
ScriptingObjectPtr GetReflectionSystemInstance();
// Drops the held system (its domain is going away) and marks it dirty.
void ReleaseReflectionSystemInstance();
// The managed tick of a system; false on a null system or an exception.
bool TickRealtimeProbes(ScriptingObjectPtr system);
// The frame's tick: through the current system, or straight to the
// built-in update while scripting has installed none.
bool TickRealtimeReflectionProbes();

// Hooks the creation and release to the scripting domain's events and the
// frame's tick to the moment before the cameras render.
void RegisterReflectionSystemHooks();
void UnregisterReflectionSystemHooks();

// Graphics start-up: which threading mode rendering runs in, the renderer
// type for the shell's API, the real device and (in threaded modes) the
// recording client in front of it, and the graphics-jobs sync point.
#pragma once
#include <cstdint>

class GfxDevice;

// The start-up request from the boot settings and the run: 0, 1 or 2.
int GetRequestedGfxThreadingMode();
// The mode a request runs in for a renderer type.
int ResolveGfxThreadingMode(int requested, int renderer);
// 2 gives 8, 3 gives 11, 4 gives 16, anything else 4 (no back end).
int GetRendererForRenderingAPI(int api);

// Makes the real device of a renderer type on the calling thread, which
// becomes its owner; null when no back end can make one.
GfxDevice* CreateRealGfxDevice(int renderer);
// Resolves and stores the mode, then builds the main-thread device for it
// (the real device, or the recording client over it); the previous mode is
// restored when that fails.
GfxDevice* CreateGfxDeviceForMode(int renderer, int flags);

// The device's sync point: the text of "gfx-jobs-sync" (case-insensitive),
// else the device's default.
void ReadGfxJobsSyncPoint(GfxDevice& device);

// The player loop's two sync hooks.
void GfxSyncJobsAfterScriptUpdate();
void GfxSyncJobsAfterScriptLateUpdate();

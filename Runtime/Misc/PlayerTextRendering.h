// The text module's place in the player: its start and end, the frame count
// its caches age by, and its stale-layout purge in the cached-data clean-up
// step of each frame.
#pragma once

void InstallPlayerTextRendering();
void RemovePlayerTextRendering();
// The cached-data clean-up of one frame: temporary render buffers unused
// for 15 frames go, then the text module's hook runs.
void PlayerCleanupCachedDataFrame(int flags, int freeRenderBuffers);

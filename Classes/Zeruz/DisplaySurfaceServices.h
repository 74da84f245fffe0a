// The engine's answers for the shell's display surfaces: the settings a
// surface is built with, and the clean-up when a display goes away.
#pragma once

struct RenderSurfaceBase;

// The quality level's anti-aliasing (or the default), as a sample count of
// 1 to 4.
int GetSurfaceAntiAliasing(int defaultValue);
bool IsLinearColorSpace();
bool IsWideColorSupported();
bool IsColorGamutSupported(int gamut);
// The first gamut of the player settings' list the device supports, 0 when
// none is.
int GetActiveColorGamut();
bool IsWideColorActive();
bool GetMetalFramebufferOnly();
bool UseMemorylessDepth();
bool GetDisableDepthAndStencil();
// The display's surfaces are going away: GL work is finished first and every
// camera rendering into them loses its target.
void DetachDisplayFromCameras(RenderSurfaceBase* colour, RenderSurfaceBase* depth);
// The screenshot module's pending capture, taken before a frame is presented
// (no screenshot module exists yet: never requested).
bool IsScreenshotRequested();
void CaptureRequestedScreenshot();

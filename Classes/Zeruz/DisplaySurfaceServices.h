// The engine's answers for the shell's display surfaces: the settings a
// surface is built with, and the clean-up when a display goes away.
#pragma once

#include <cstdint>

#include "Runtime/Graphics/ColorGamut.h"

struct RenderSurfaceBase;

// The quality level's anti-aliasing (or the default), as a sample count of
// 1 to 4.
int GetSurfaceAntiAliasing(int defaultValue);
bool IsLinearColorSpace();
bool IsWideColorSupported();
// IsColorGamutSupported and GetActiveColorGamut are the engine's.
bool IsWideColorActive();
bool GetMetalFramebufferOnly();
// "framebufferDepthMemorylessMode" 1, or 2 while no grab needed the depth
// stored, on a device with memoryless storage.
bool UseMemorylessDepth();
bool GetDisableDepthAndStencil();
// The display's surfaces are going away: GL work is finished first and every
// camera rendering into them loses its target.
void DetachDisplayFromCameras(RenderSurfaceBase* colour, RenderSurfaceBase* depth);
// The screenshot module's pending capture, taken before a frame is presented
// (never requested while no module is installed).
bool IsScreenshotRequested();
void CaptureRequestedScreenshot();

// The back buffer's texture as the engine samples it: its size, the texel
// scale the shaders use (Metal's v axis points down) and its resource id.
struct BackbufferTexture
{
    uint32_t resourceId = 0;
    int width = 0;
    int height = 0;
    float texelScale[2] = {0, 0};
};
// Sets the size and registers the native texture under the record's id.
void SetBackbufferSurfaceSize(BackbufferTexture& record, int api, void* nativeTexture, int width, int height);

// One attachment of a render-target set-up: its surface and its load and
// store actions (load 0 load, 2 do not care; store 0 store, 3 do not store).
struct RenderTargetAttachment
{
    RenderSurfaceBase* surface = nullptr;
    int loadAction = 0;
    int storeAction = 0;
};
// Memoryless surfaces keep nothing between passes: loads and stores of them
// are dropped, each kind of change reported once.
void DisableMemorylessActions(RenderTargetAttachment* colour, int colourCount, RenderTargetAttachment* depth);

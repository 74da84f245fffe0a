// The graphics device as start-up and the shell see it.  Until the real back
// ends exist this is the null device: it is created for whichever rendering
// API the shell chose and renders nothing.
#pragma once

// What the device asks of the shell; the shell installs these at start-up.
struct GfxDeviceShellHooks
{
    int (*selectedRenderingAPI)() = nullptr;  // 0 none, 2/3 OpenGL ES, 4 Metal
    void (*notifyGfxInited)() = nullptr;
    void (*notifyPresent)() = nullptr;
};
void SetGfxDeviceShellHooks(const GfxDeviceShellHooks& hooks);

// Creates the device for the shell's rendering API; false when no API was
// chosen.  Calls the shell's notifyGfxInited once the device exists.
bool InitializeGfxDevice();
void DestroyGfxDevice();
bool IsGfxDeviceCreated();
int GetGfxDeviceRenderingAPI();

// The engine-side surfaces the device presents from.
struct RenderSurfaceBase
{
    int width = 0;
    int height = 0;
};
void SetBackBufferSurfaces(RenderSurfaceBase* colour, RenderSurfaceBase* depth);
RenderSurfaceBase* GetBackBufferColorSurface();
RenderSurfaceBase* GetBackBufferDepthSurface();

// Finish queued commands (the null device has none) and restart the
// frame-timing record.
void GfxDeviceFinishCommands();
void GfxDeviceRestartFrameTiming();
// Presents the frame: tells the shell, as a real device does at the end of
// each frame.
void GfxDevicePresentFrame();
unsigned long long GfxDevicePresentCount();

// The engine's splash screen.  Shown only when the player settings enable
// it; the null device has nothing to draw, so an enabled splash is finished
// at once.
bool IsSplashScreenEnabled();
bool IsSplashScreenFinished();
bool IsSplashScreenAtFinalFade();
void SetSplashScreenHold(bool hold);

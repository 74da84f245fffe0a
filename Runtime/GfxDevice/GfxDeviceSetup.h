// Device start-up as the shell sees it: the hooks the shell installs, the
// table of back ends, the creation of the device for the chosen rendering
// API, and the shell-side surfaces and frame-timing record.
#pragma once
#include <cstdint>

class GfxDevice;
struct RenderSurfaceBase;

// What the device asks of the shell; the shell installs these at start-up.
struct GfxDeviceShellHooks
{
    int (*selectedRenderingAPI)() = nullptr;  // 0 none, 2/3 OpenGL ES, 4 Metal
    void (*notifyGfxInited)() = nullptr;
    void (*notifyPresent)() = nullptr;
    int (*processorCount)() = nullptr;  // null: one processor
};
void SetGfxDeviceShellHooks(const GfxDeviceShellHooks& hooks);
const GfxDeviceShellHooks& GetGfxDeviceShellHooks();

// One back end: its name, whether it can run here for a renderer type, and
// the factory of its real device (null when it cannot be made).
struct GfxDeviceBackend
{
    const char* name;
    bool (*canRunHere)(int renderer);
    GfxDevice* (*create)(int renderer);
};
// The back ends in the order they are tried; the null device is last and
// stands in for every renderer without a back end that can run here.
const GfxDeviceBackend* GetGfxDeviceBackends(int* count);
// Adds a back end in front of the null device (the player registers the
// ones it links); registering a name again replaces it.
void RegisterGfxDeviceBackend(const GfxDeviceBackend& backend);
void NoteGfxDeviceBackend(const char* name);

// Creates the device for the shell's rendering API in the requested
// threading mode; false when no back end could make a device.  Tells the
// shell once the device exists.
bool InitializeGfxDevice();
int GetGfxDeviceRenderingAPI();
const char* GetGfxDeviceBackendName();

// An empty text when the device's capabilities suffice, else the reason.
const char* CheckGpuSupport();

// The shell's surfaces that the device presents from.
void SetBackBufferSurfaces(RenderSurfaceBase* colour, RenderSurfaceBase* depth);
RenderSurfaceBase* GetBackBufferColorSurface();
RenderSurfaceBase* GetBackBufferDepthSurface();

// The frame-timing record handed to the shell with each present: seven
// 64-bit values and one 32-bit value, all zero (nothing writes it).
struct ZeruzFrameStats
{
    uint64_t values[7] = {};
    uint32_t count = 0;
};
const ZeruzFrameStats* GetFrameTimingStats();

// Finish queued commands and restart the frame-timing record.
void GfxDeviceFinishCommands();
void GfxDeviceRestartFrameTiming();
// Presents the frame now (no-op without a device).
void GfxDevicePresentFrame();
unsigned long long GfxDevicePresentCount();
// Counts one present of any device (the devices call it).
void NoteGfxDevicePresent();


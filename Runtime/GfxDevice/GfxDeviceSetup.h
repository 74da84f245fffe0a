// Device start-up as the shell sees it: the hooks the shell installs, the
// table of back ends, the creation of the device for the chosen rendering
// API, and the shell-side surfaces and frame-timing record.
#pragma once
#include <cstddef>
#include <cstdint>

class GfxDevice;
struct RenderSurfaceBase;
struct ZeruzFrameStats;

// What the device asks of the shell; the shell installs these at start-up.
struct GfxDeviceShellHooks
{
    int (*selectedRenderingAPI)() = nullptr;  // 0 none, 2/3 OpenGL ES, 4 Metal
    void (*notifyGfxInited)() = nullptr;
    void (*notifyPresent)(const ZeruzFrameStats* stats) = nullptr;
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

// The engine's frame-time record: seven 64-bit values and one 32-bit value,
// all zero (nothing writes it).
struct ZeruzFrameTimeRecord
{
    uint64_t values[7] = {};
    uint32_t count = 0;
};
const ZeruzFrameTimeRecord* GetFrameTimingStats();

// The record handed to the shell with each present, the same on every back
// end: the frame-time record's values, two device counters, the record's
// 32-bit value, then the device's frame statistics.
struct ZeruzFrameStats
{
    uint64_t frameTime[7] = {};
    uint64_t deviceCounters[2] = {};
    uint32_t frameTimeCount = 0;
    uint32_t stateChangeCount = 0;
    uint64_t stateChangeWide = 0;
    uint32_t settings[3] = {};
    uint64_t memory = 0;
    uint32_t drawCounters[8] = {};
};
static_assert(offsetof(ZeruzFrameStats, deviceCounters) == 56, "two device counters after the seven values");
static_assert(offsetof(ZeruzFrameStats, frameTimeCount) == 72, "the record's 32-bit value after nine 64-bit ones");
static_assert(offsetof(ZeruzFrameStats, stateChangeCount) == 76, "");
static_assert(offsetof(ZeruzFrameStats, stateChangeWide) == 80, "");
static_assert(offsetof(ZeruzFrameStats, settings) == 88, "");
static_assert(offsetof(ZeruzFrameStats, memory) == 104, "the second 64-bit counter at the next 8-byte boundary");
static_assert(offsetof(ZeruzFrameStats, drawCounters) == 112, "");
static_assert(sizeof(ZeruzFrameStats) == 144, "144 bytes");
struct FrameStats;
// The record of a device's statistics at present.
ZeruzFrameStats MakeZeruzFrameStats(const FrameStats& stats);

// Finish queued commands and restart the frame-timing record.
void GfxDeviceFinishCommands();
void GfxDeviceRestartFrameTiming();
// Presents the frame now (no-op without a device).
void GfxDevicePresentFrame();
unsigned long long GfxDevicePresentCount();
// Counts one present of any device (the devices call it).
void NoteGfxDevicePresent();


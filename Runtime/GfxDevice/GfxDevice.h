// The graphics device as start-up, the frame steps and the shell see it.
// Until the real back ends exist this is the null device: it is created for
// whichever rendering API the shell chose, renders nothing, and answers the
// frame's questions (present query, frame bracket, device state) so that the
// frame's rendering and presentation run as they will on a real device.
#pragma once
#include <cstdint>

// What the device asks of the shell; the shell installs these at start-up.
struct GfxDeviceShellHooks
{
    int (*selectedRenderingAPI)() = nullptr;  // 0 none, 2/3 OpenGL ES, 4 Metal
    void (*notifyGfxInited)() = nullptr;
    void (*notifyPresent)() = nullptr;
};
void SetGfxDeviceShellHooks(const GfxDeviceShellHooks& hooks);

// The engine-side surfaces the device presents from.
struct RenderSurfaceBase
{
    int width = 0;
    int height = 0;
    unsigned flags = 0;  // 0x40 no storage, 0x2000 memoryless
};

// The frame-timing record handed to the shell with each present: seven
// 64-bit values and one 32-bit value, all zero (nothing writes it).
struct ZeruzFrameStats
{
    uint64_t values[7] = {};
    uint32_t count = 0;
};
const ZeruzFrameStats* GetFrameTimingStats();

class GfxDevice
{
public:
    // The present query: 0 present at the next frame's start when a frame is
    // owed (and at the very first draw), 1 present right after drawing, any
    // other value never from the frame steps.
    int GetPresentQuery() const { return m_PresentQuery; }
    void SetPresentQuery(int answer) { m_PresentQuery = answer; }

    void BeginFrame();
    void EndFrame();
    bool IsInsideFrame() const { return m_InsideFrame; }

    // A lost device is invalid; HandleInvalidState tries to recover it.
    bool IsValidState() const { return m_Valid; }
    bool HandleInvalidState();
    // Tests: make the device lost, and whether a recovery attempt succeeds.
    void SetDeviceLost(bool lost, bool recoverable);

    void InvalidateState() { ++m_StateInvalidations; }
    unsigned long long GetStateInvalidationCount() const { return m_StateInvalidations; }
    // Bracket a native plugin's render event: the device hands its state to
    // the plugin and takes it back afterwards (the null device has none).
    void BeforeNativePluginEvent() { ++m_NativePluginEvents; }
    void AfterNativePluginEvent() { ++m_NativePluginEventsEnded; }
    unsigned long long GetNativePluginEventCount() const { return m_NativePluginEvents; }
    unsigned long long GetNativePluginEventEndCount() const { return m_NativePluginEventsEnded; }
    void ResetFrameStats() { ++m_FrameStatsResets; }
    void SetSRGBWrite(bool enable) { m_SRGBWrite = enable; }
    bool GetSRGBWrite() const { return m_SRGBWrite; }
    void SetActiveDisplay(int index, int width, int height);
    int GetActiveDisplay() const { return m_ActiveDisplay; }
    void SetStereoTarget(int eye) { m_StereoTarget = eye; }
    void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB);
    // Closes the render-target state of the frame (nothing to close here).
    void CloseTargetState() {}
    // Releases the per-frame geometry buffers, then presents: the shell is
    // told, as a real device does at the end of each frame.
    void ReleaseFrameGeometryBuffers() {}
    void PresentFrame();

    unsigned long long GetPresentCount() const { return m_Presents; }
    unsigned long long GetBeginFrameCount() const { return m_BeginFrames; }
    unsigned long long GetEndFrameCount() const { return m_EndFrames; }
    unsigned long long GetFrameStatsResetCount() const { return m_FrameStatsResets; }

private:
    friend bool InitializeGfxDevice();
    int m_PresentQuery = 1;
    bool m_InsideFrame = false;
    bool m_Valid = true;
    bool m_Recoverable = true;
    bool m_SRGBWrite = false;
    int m_ActiveDisplay = 0;
    int m_StereoTarget = 0;
    unsigned long long m_Presents = 0;
    unsigned long long m_BeginFrames = 0;
    unsigned long long m_EndFrames = 0;
    unsigned long long m_FrameStatsResets = 0;
    unsigned long long m_StateInvalidations = 0;
    unsigned long long m_NativePluginEvents = 0;
    unsigned long long m_NativePluginEventsEnded = 0;
};

// Creates the device for the shell's rendering API; false when no API was
// chosen.  Calls the shell's notifyGfxInited once the device exists.
bool InitializeGfxDevice();
void DestroyGfxDevice();
bool IsGfxDeviceCreated();
// The device; only valid while IsGfxDeviceCreated.
GfxDevice& GetGfxDevice();
int GetGfxDeviceRenderingAPI();

// An empty text when the device's capabilities suffice, else the reason.
const char* CheckGpuSupport();

void SetBackBufferSurfaces(RenderSurfaceBase* colour, RenderSurfaceBase* depth);
RenderSurfaceBase* GetBackBufferColorSurface();
RenderSurfaceBase* GetBackBufferDepthSurface();

// Finish queued commands (the null device has none) and restart the
// frame-timing record.
void GfxDeviceFinishCommands();
void GfxDeviceRestartFrameTiming();
// Presents the frame now (no-op without a device).
void GfxDevicePresentFrame();
unsigned long long GfxDevicePresentCount();

// The engine's splash screen.  Shown only when the player settings enable
// it; the null device has nothing to draw, so an enabled splash is finished
// at once.
bool IsSplashScreenEnabled();
bool IsSplashScreenFinished();
bool IsSplashScreenAtFinalFade();
void SetSplashScreenHold(bool hold);

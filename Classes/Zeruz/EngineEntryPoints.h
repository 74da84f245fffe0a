// The engine as the shell reaches it: plain functions to start, drive, pause
// and stop the engine and to read or report engine-side state.  Main thread
// only.
#pragma once
#include <cstdint>

namespace app
{
struct ScreenInfo;
}
struct RenderSurfaceBase;

// Start-up, frame and shutdown.
void EngineRecordStartupTime();
void EngineInitRuntime(int argc, char** argv);
// The build banner that EngineInitRuntime logs first (also --version).
const char* EngineBuildVersionLine();
void EngineInitWithoutGraphics(const char* bundlePath);
void EngineInitGraphics();
void EngineLoadFirstScene();
void EngineRunFrame();
void EngineRunFrameImpl(bool skipRendering);
void EngineShutdown();
// Prints one line of the frame's time values after every player-loop pass.
void SetEngineFrameTrace(bool enabled);
// With the trace on, prints once, at the end of the run, the frame count,
// mean, 95th percentile and longest frame time in milliseconds of the main
// thread (each player-loop pass) and of the render thread (each presented
// frame's work, its waits for commands left out).
void PrintEngineFrameTimeSummary();
// Prints the first scene's root objects and their components to stdout once
// the first scene has loaded.
// The player's start-up ends with an error when the first scene ("level0")
// is missing or is no scene file; tests that start the engine without one
// leave it off.
void SetEngineFirstSceneRequired(bool required);
void SetEngineFirstScenePrint(bool enabled);
// Prints one line, "components alive at frame N:" and the sorted full class
// names of the script components then alive, after the player loop's pass
// of frame N (-1: never).
void SetEngineComponentsPrintFrame(long long frame);

// Pause, focus and memory.
void ZeruzPause(int pause);
bool EngineIsPaused();
void EngineWillResignActive();
void EngineDidBecomeActive();
void EngineSetFocus(bool focus);
void EngineLowMemoryWarning();
void EngineUpdateInputBeforeFrame();
void EngineProcessDeferredShellRequests();
bool IsFirstSceneLoaded();

// Display table: up to eight displays, the main one at index 0.  Screens are
// identified by their address.
struct DisplayInfo
{
    const void* screen = nullptr;  // null: a free slot
    int renderingWidth = 0;
    int renderingHeight = 0;
    bool sizeKnown = false;
};
constexpr int kMaxDisplays = 8;

void UpdateDisplayListCache(const void* const* screens, int count);
// Empties the table and its slot count: the screens it names are gone once
// the shell releases its displays.
void ClearDisplayListCache();
void NotifyManagedDisplaysChanged();
void NotifyManagedDisplaysUpdated();
void InvalidateDisplayInfo(const void* screen);
DisplayInfo* GetDisplayInfo(int index);
int GetDisplayCount();
bool IsMainDisplay(int index);
int RelativeMouseAt(int x, int y, int* outDisplay, int* outRelativeX, int* outRelativeY);

// Orientation and screen.
int ReportScreenSize(int width, int height, int orientation);
void ReportSafeArea(float x, float y, float width, float height);
void GetSystemScreenSize(int* width, int* height);
void GetRenderingSize(int* width, int* height);
int GetRequestedOrientation();
bool IsOrientationRequestPending();
bool IsAutorotating();
bool IsAutorotationChangePending();
void ClearOrientationRequest();
bool IsOrientationAllowed(int orientation);
float GetTargetScreenScale(const app::ScreenInfo* screen);
void FinishGraphicsCommands();
void SetMainDisplaySurfaces(RenderSurfaceBase* colour, RenderSurfaceBase* depth);

// Player settings the shell reads.
bool IosUseCustomAppBackgroundBehavior();
bool UseOSAutorotation();
int AccelerometerFrequency();
bool HideHomeButton();
// The defer-system-gestures edge bits: 1 top, 2 left, 4 bottom, 8 right.
int DeferSystemGesturesMode();

bool HasGLESExtension(const char* name);

// Hands a web address to the system's opener.  Only "http" and "https"
// addresses without spaces or control characters are passed on, and never
// through a shell; false when refused or when nothing could open it.
bool OpenURL(const char* url);
// Whether OpenURL would pass the address on.
bool IsOpenableURL(const char* url);

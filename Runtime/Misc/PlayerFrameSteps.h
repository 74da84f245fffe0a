// The player core's own frame steps, the frame's rendering and presentation,
// the per-frame flags the shell and the steps read, optional frame hooks of
// other modules, and the end-of-frame callbacks.  Main thread only, except
// RegisterEndOfFrameCallback.
#pragma once

// What the engine asks of the shell during a frame; installed by the shell.
struct PlayerShellHooks
{
    void (*notifyFramerateChange)(int fps) = nullptr;
    void (*deliverPlatformEvents)() = nullptr;
    int (*displayCount)() = nullptr;
    bool (*isDisplayActive)(int index) = nullptr;
    // Pause and focus: the screen manager's state bits, its requested state,
    // the input reset and the audio pause.
    void (*setScreenStateBit)(unsigned bit, bool set) = nullptr;
    void (*clearScreenRequestedState)() = nullptr;
    void (*resetInput)() = nullptr;
    void (*setAudioPaused)(bool paused) = nullptr;
    // Writes the preferences store to storage, then shuts the input layer
    // down (at shutdown, once the quit is decided).
    void (*syncPreferences)() = nullptr;
    void (*shutdownInput)() = nullptr;
    // A Single scene load takes text input's focus away first.
    void (*keyboardLostFocus)() = nullptr;
    // The engine's after-load steps of a Single or FirstScene load.
    void (*postLevelLoadSteps)() = nullptr;
};
constexpr unsigned kScreenPausedBit = 1;
constexpr unsigned kScreenUnfocusedBit = 4;
void SetPlayerShellHooks(const PlayerShellHooks& hooks);
const PlayerShellHooks& GetPlayerShellHooks();

// Writes the player core's steps into their slots and installs the
// before-render hooks.
void RegisterPlayerFrameSteps();
// The two hooks a camera rendered on demand runs first: the scripts'
// before-render callbacks, then the canvas frame hooks' placement and update.
void InstallPlayerCameraBeforeRenderHooks();

// The delayed calls of the given mode bits, on the player's clock.
void RunPlayerDelayedCalls(int mask);

// Whether the loaded player settings ask for the linear colour space: the
// device writes sRGB exactly then.
bool IsLinearColorSpaceActive();

void PlayerRenderFrame(bool presentNow);
// One display's cameras and overlays, as the frame renders them (screen
// captures render extra passes of a display through it).
void RenderDisplay(int display);
void PresentFrameWithCallbacks();
void PresentAfterDrawIfNeeded(int presentQuery);
// A deferred present (the render thread's) shows a frame only at the start
// of the next one: this presents the frame drawn last now, when it is still
// owed, so whoever reads the display between frames sees the frame just
// drawn in either device mode.
void PresentOwedFrame();
// Presents now: releases the per-frame geometry buffers, asks the device to
// present, and clears the present-owed flag.
void PlayerPresentFrame();

bool ShouldRenderFrame();
void SetShouldRenderFrame(bool render);
bool IsPresentOwed();
void SetPresentOwed(bool owed);
bool IsFirstPresent();
void SetFirstPresent(bool first);

// Hooks other modules install (null: skipped).
struct PlayerFrameHooks
{
    void (*canvasUpdateBegin)() = nullptr;
    void (*canvasUpdate)() = nullptr;
    void (*canvasEmitBegin)() = nullptr;
    void (*canvasEmit)() = nullptr;
    void (*displayBegin)(int display) = nullptr;
    const void* (*displayOverlay)(int display, const void* viewData) = nullptr;
    // After a display's cameras and overlays, before the frame's commands
    // are flushed (main-thread screen captures read the display here).
    void (*displayRendered)(int display) = nullptr;
    // The third may replace the frame data passed to the later ones.
    void (*frameStarted1)(const void* frameData) = nullptr;
    void (*frameStarted2)(const void* frameData) = nullptr;
    const void* (*frameStarted3)(const void* frameData) = nullptr;
    void (*beforeRender)(const void* frameData) = nullptr;
    // Once a frame, before any camera renders (the realtime reflection probes).
    void (*beforeCameras)() = nullptr;
    void (*frameComplete)() = nullptr;
    void (*postPresent)() = nullptr;
    void (*prePresent)(int beforePresenting) = nullptr;
    void (*cachedDataCleanup)(int flags, int freeRenderBuffers) = nullptr;
};
PlayerFrameHooks& GetPlayerFrameHooks();

// Callbacks run once when the frame ends ("TriggerEndOfFrameCallbacks"),
// or at the end of the next frame when nextFrame is set.
class EndOfFrameCallback
{
public:
    virtual ~EndOfFrameCallback() = default;
    virtual void OnEndOfFrame() = 0;
};
void RegisterEndOfFrameCallback(EndOfFrameCallback* callback, bool nextFrame);
void RunEndOfFrameCallbacks();

// Engine start-up, the frame and shutdown as the shell calls them.  Until
// the engine's subsystems exist these hold the least each step needs: the
// runtime records the main thread and runs the static initialisers, the
// engine checks that its data folder can be used, and the player loop runs
// the step functions registered with it.
#pragma once

// Runtime start: records the main thread and runs the static initialisers.
void RuntimeInitialize();
void RuntimeCleanup();
// True on the thread that ran RuntimeInitialize (and before it ran).
bool IsRuntimeMainThread();

// Longest path the engine's file layer holds, terminator included.
constexpr unsigned kMaxEnginePathLength = 1040;

// Engine start without graphics.  Fails (false) when the data folder is not
// a readable directory or its path does not fit kMaxEnginePathLength: none
// of the player's data could be loaded from it.
bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* applicationFolder);
// Graphics part of the start; fails when no graphics device exists.
bool PlayerInitEngineGraphics(bool batchmode = false);
// Shuts the engine down; true when it was running.
bool PlayerCleanup(bool forceQuit);
bool IsEngineInitialized();

// One pass of the player loop: every registered step in order.
void PlayerLoop();
// Renders (and with presentNow presents) a frame without the player loop.
void PlayerRenderFrame(bool presentNow);
unsigned long long GetPlayerLoopFrameCount();

// A step of the player loop, such as "EarlyUpdate/DeliverIosPlatformEvents".
typedef void (*PlayerLoopStepFunction)();
void RegisterPlayerLoopStep(const char* name, PlayerLoopStepFunction function);

// The scripts' target frame rate (-1: the platform default).
int GetTargetFrameRate();
void SetTargetFrameRate(int fps);

// Pause: 0 running, 1 paused, 2 paused hard (background or quitting).  A
// change from 2 to 1 is refused.
enum PlayerPauseState
{
    kPlayerRunning = 0,
    kPlayerPaused = 1,
    kPlayerPausedHard = 2,
};
void SetPlayerPause(int pause, bool notify = true);
int GetPlayerPause();

// Application focus: the "OnApplicationFocus" message; a repeated value is
// ignored unless forced.
void SetApplicationFocus(bool focus, bool force = false);
bool GetApplicationFocus();

// The engine's low-memory event, then the managed low-memory call.
void OnLowMemory();
unsigned GetLowMemoryEventCount();

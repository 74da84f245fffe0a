// Engine start-up and shutdown as the shell calls them: the runtime start
// before the application delegate exists, the engine without and then with
// graphics, the first scene, and the orderly shutdown.  Also the player's
// pause, focus, low-memory and frame-rate state.  Main thread only.
#pragma once

#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Misc/PlayerLoop.h"

// Runtime start: records the main thread, starts the memory manager's main
// thread, creates the file system and runs the static initialisers.  A second
// call does nothing.
void RuntimeInitialize();
// Reverse of RuntimeInitialize; does nothing unless initialised.
void RuntimeCleanup();
bool IsRuntimeInitialized();
// True on the thread that ran RuntimeInitialize (and before it ran).
bool IsRuntimeMainThread();

// Longest path the engine's file layer holds, terminator included.
constexpr unsigned kMaxEnginePathLength = 1040;

// The packed player-data archive in the data folder, mounted when present.
constexpr const char* kPlayerDataArchiveName = "data.zeruzpack";

// Engine start without graphics: current directory, engine, player-data
// archive, then the first global managers from "globalgamemanagers".
// False (after printing why) makes the shell end the process.  A data folder
// whose path does not fit kMaxEnginePathLength fails quietly: none of the
// player's data could be named through it.
bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* applicationFolder);
bool InitializeEngine();
void CleanupEngine();
// Graphics stage; needs the no-graphics stage and a graphics device.
bool PlayerInitEngineGraphics(bool batchmode = false);
bool InitializeEngineGraphics();
void CleanupEngineGraphics();
bool IsEngineInitialized();
bool IsEngineGraphicsInitialized();

// The first scene: synchronous loads finish before returning (null);
// asynchronous ones return the operation, which the caller releases.
LoadSceneOperation* LoadFirstScene(bool async);
LoadSceneOperation* LoadFirstSceneWithSplash(bool async);

// Asks the scripts whether to quit (force: they cannot refuse) and, when
// quitting, shuts the engine down.  False when the quit was cancelled.
bool PlayerCleanup(bool forceQuit);
bool RequestQuit(bool forceQuit);

// Debugger waits offered once per process.
void WaitForNativeDebuggerIfRequested();
void WaitForManagedDebuggerIfRequested();

// What start-up and quitting ask of the scripting layer and the shell; each
// may be null.
struct PlayerServiceHooks
{
    // False when the scripts refuse a normal quit.
    bool (*applicationWantsToQuit)() = nullptr;
    void (*applicationQuit)() = nullptr;
    void (*showBlockingDebugAlert)(const char* text) = nullptr;
};
void SetPlayerServiceHooks(const PlayerServiceHooks& hooks);

// Threads the engine started and has not joined (job workers and the rest);
// 0 once shutdown is complete.
int GetRunningEngineThreadCount();

// Gives the physics module its player-loop slots and the time manager's
// clocks, then fills its steps (start-up does this; tests that drive the
// loop without starting the engine call it themselves).
void InstallPhysicsModuleHost();
// The same for the particle system's manager: its two steps and the clock.
void InstallParticleSystemModuleHost();

// Fills a step slot by its "Phase/System" path; false for an unknown path.
bool RegisterPlayerLoopStep(const char* path, PlayerLoopStepFunction function);

// The scripts' target frame rate (-1: the platform default).  Setting it
// tells the shell, which re-paces its display link.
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
inline int GetPlayerPauseState() { return GetPlayerPause(); }

// Application focus: the "OnApplicationFocus" message; a repeated value is
// ignored unless forced.
void SetApplicationFocus(bool focus, bool force = false);
bool GetApplicationFocus();

// The engine's low-memory event, then the managed low-memory call.
void OnLowMemory();
unsigned GetLowMemoryEventCount();

// Platform identity for the scripts.
bool GetRunInBackground();
int GetRuntimePlatform();
const char* GetPlatformName();
int GetOperatingSystemFamily();
// The code of a system language index (0 to 41), else "".
const char* GetSystemLanguageCode(int index);
void SleepTenMilliseconds();

#include "Runtime/Misc/Player.h"

#include "Runtime/BaseClasses/MessageBroadcast.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ScriptingRuntime.h"

#include <cstring>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
bool g_EngineInitialized = false;
bool g_GraphicsInitialized = false;
unsigned long long g_Frames = 0;
std::vector<std::pair<std::string, PlayerLoopStepFunction>> g_Steps;
int g_TargetFrameRate = -1;
int g_Pause = kPlayerRunning;
bool g_Focus = false;
bool g_FocusKnown = false;
unsigned g_LowMemoryEvents = 0;
std::thread::id g_MainThread;
bool g_MainThreadRecorded = false;
}

void RuntimeInitialize()
{
    g_MainThread = std::this_thread::get_id();
    g_MainThreadRecorded = true;
    ExecuteStaticInitializers();
}

bool IsRuntimeMainThread()
{
    return !g_MainThreadRecorded || std::this_thread::get_id() == g_MainThread;
}

void RuntimeCleanup()
{
    ExecuteStaticCleanups();
}

bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* applicationFolder)
{
    (void)applicationFolder;
    // Every engine path must fit the file system's 1,040-byte path buffer; a
    // longer data folder would be cut and name some other folder.
    struct stat st;
    if (dataFolder == nullptr || strlen(dataFolder) >= kMaxEnginePathLength)
        return false;
    if (stat(dataFolder, &st) != 0 || !S_ISDIR(st.st_mode) || access(dataFolder, R_OK | X_OK) != 0)
        return false;
    g_EngineInitialized = true;
    return true;
}

bool PlayerInitEngineGraphics(bool batchmode)
{
    (void)batchmode;
    if (!g_EngineInitialized || !IsGfxDeviceCreated())
        return false;
    g_GraphicsInitialized = true;
    return true;
}

bool PlayerCleanup(bool forceQuit)
{
    (void)forceQuit;
    bool wasRunning = g_EngineInitialized;
    g_EngineInitialized = false;
    g_GraphicsInitialized = false;
    CleanupScriptingRuntime();
    return wasRunning;
}

bool IsEngineInitialized()
{
    return g_EngineInitialized;
}

void RegisterPlayerLoopStep(const char* name, PlayerLoopStepFunction function)
{
    for (auto& step : g_Steps)
        if (step.first == name)
        {
            step.second = function;
            return;
        }
    g_Steps.emplace_back(name, function);
}

void PlayerLoop()
{
    ++g_Frames;
    for (const auto& step : g_Steps)
        if (step.second != nullptr)
            step.second();
    GfxDevicePresentFrame();
}

void PlayerRenderFrame(bool presentNow)
{
    if (presentNow)
        GfxDevicePresentFrame();
}

unsigned long long GetPlayerLoopFrameCount()
{
    return g_Frames;
}

int GetTargetFrameRate()
{
    return g_TargetFrameRate;
}

void SetTargetFrameRate(int fps)
{
    g_TargetFrameRate = fps;
}

void SetPlayerPause(int pause, bool notify)
{
    (void)notify;
    if (pause < kPlayerRunning || pause > kPlayerPausedHard)
        return;
    if (g_Pause == kPlayerPausedHard && pause == kPlayerPaused)
        return;
    g_Pause = pause;
}

int GetPlayerPause()
{
    return g_Pause;
}

void SetApplicationFocus(bool focus, bool force)
{
    if (g_FocusKnown && g_Focus == focus && !force)
        return;
    g_FocusKnown = true;
    g_Focus = focus;
    SendMessageToEveryone("OnApplicationFocus", focus);
}

bool GetApplicationFocus()
{
    return g_Focus;
}

void OnLowMemory()
{
    ++g_LowMemoryEvents;
    if (IsScriptingRuntimeStarted())
        ScriptingApplicationCallLowMemory();
}

unsigned GetLowMemoryEventCount()
{
    return g_LowMemoryEvents;
}

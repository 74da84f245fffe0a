#include "Classes/Zeruz/EngineEntryPoints.h"

#include "Classes/ShellViews.h"
#include "Classes/Services/PathsAndFonts.h"
#include "Classes/Services/PlayerPrefs.h"
#include "Classes/ZeruzAppController.h"
#include "Classes/Zeruz/DeferredPlatformEvents.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/File/AssetCatalogFileSystem.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/BaseClasses/MessageBroadcast.h"
#include "Runtime/GfxDevice/FrameTimeSummary.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Logging/ConsoleRefusal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/EngineUtilities/EngineUtilities.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/TimeSinceStartup.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "platform/app/Application.h"
#include "platform/app/Clock.h"
#include "platform/app/ConsoleText.h"
#include "platform/app/Foundation.h"
#include "platform/app/Screen.h"
#include "platform/gl/EAGLContext.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <strings.h>
#include <vector>
#include <sys/stat.h>

// Runtime/Graphics/QualitySettings.h declares it; that header and
// GameManagers.h cannot meet in one unit (both declare the settings class).
void ApplyCurrentQualityLevel();

namespace
{
// The "res:" asset-catalog handler: mounted at start-up, unmounted and
// released at shutdown.
AssetCatalogFileSystemHandler* g_AssetCatalogHandler = nullptr;

// The first scene's load operation while it loads behind the splash screen.
LoadSceneOperation* g_FirstSceneOperation = nullptr;
bool g_FirstSceneLoaded = false;
bool g_PauseEventSent = false;
bool g_InputResetDone = false;
bool g_CommandLineBatchMode = false;
bool g_TraceTime = false;
bool g_PrintFirstScene = false;
long long g_PrintComponentsFrame = -1;
bool g_FirstSceneRequired = false;

DisplayInfo g_Displays[kMaxDisplays];
int g_DisplayCount = 0;

void Fail(const char* what)
{
    PrintConsoleRefusal("   %s\n", what);
    exit(1);
}

void WarnIfNotMainThread()
{
    if (!IsRuntimeMainThread())
    {
        printf("Warning: Calling ZeruzPause functions should be done on the main thread!");
        fflush(stdout);
    }
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder the scripting runtime could not start from, named before the
// failure line; empty when every folder is there.
std::string MissingBundleFolder(const std::string& bundle, const std::string& data, const std::string& managed)
{
    if (!IsFolder(bundle))
        return "No application bundle folder was found at " + app::EscapeForConsole(bundle);
    if (!IsFolder(data))
        return "No Data folder was found at " + app::EscapeForConsole(data);
    if (!IsFolder(managed))
        return "No Managed folder was found at " + app::EscapeForConsole(managed);
    return std::string();
}

// Why the first scene file cannot be the first scene, or empty when it can:
// it must be a serialized file holding scene objects (not, say, an asset
// file put in its place).
std::string FirstSceneProblem(const std::string& file)
{
    // Through the persistent manager, so a scene packed in the player-data
    // archive counts as well as a loose one.
    std::vector<int64_t> localIDs;
    std::vector<const RuntimeTypeRecord*> classes;
    GetPersistentManager().GetLoadableObjectsAtPath("level0", localIDs, &classes);
    for (const RuntimeTypeRecord* type : classes)
        if (type != nullptr && (type->IsDerivedFrom(TypeOf<GameObject>()) || type->IsDerivedFrom(TypeOf<Zeruz::Component>()) ||
                                type->IsDerivedFrom(TypeOf<LevelGameManager>())))
            return std::string();
    if (!localIDs.empty())
        return "it holds no scene objects";
    struct stat info;
    if (stat(file.c_str(), &info) != 0)
        return std::strerror(errno);
    if (S_ISDIR(info.st_mode))
        return "it is a folder";
    return "it is not a readable scene file";
}

// Whether the first scene names the built-in resources file among its
// external files: the shaders and meshes it draws with live there.  (The
// managers name it for their shader list too, but a scene that draws
// nothing from it still runs without it.)
bool BuiltinResourcesNeeded()
{
    if (SerializedFile* scene = GetPersistentManager().GetSerializedFileAtPath("level0"))
        for (const ExternalReference& e : scene->GetExternals())
        {
            // Named as the data builder writes it or under "library/".
            const char* slash = std::strrchr(e.path.c_str(), '/');
            if (strcasecmp(slash != nullptr ? slash + 1 : e.path.c_str(), "zeruz default resources") == 0)
                return true;
        }
    return false;
}

uint32_t BigEndian32(const unsigned char* b)
{
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

// Why the built-in resources file cannot serve the scene, or empty when it
// can.  Without it nothing draws and every frame asks for it again, so a
// loose file's header is judged here first, by the reader's rules for
// version 9 and later, to say plainly whether it is cut short or damaged.
std::string BuiltinResourcesProblem(const std::string& file)
{
    struct stat info;
    if (stat(file.c_str(), &info) != 0)
    {
        // Not loose in the data folder: the player-data archive may hold it.
        const int missing = errno;
        return GetPersistentManager().GetSerializedFileAtPath("library/zeruz default resources") != nullptr ? std::string()
                                                                                                            : std::strerror(missing);
    }
    if (S_ISDIR(info.st_mode))
        return "it is a folder";
    FILE* f = fopen(file.c_str(), "rb");
    if (f == nullptr)
        return std::strerror(errno);
    unsigned char header[20];
    const size_t got = fread(header, 1, sizeof(header), f);
    fclose(f);
    const uint64_t length = static_cast<uint64_t>(info.st_size);
    if (got < sizeof(header))
        return "it is truncated: " + std::to_string(length) + " bytes, fewer than a serialized file's header";
    const uint32_t metadataSize = BigEndian32(header), fileSize = BigEndian32(header + 4), version = BigEndian32(header + 8),
                   dataOffset = BigEndian32(header + 12);
    if (version < 9 || version > 17 || fileSize == 0 || fileSize == 0xFFFFFFFFu || dataOffset > fileSize ||
        uint64_t(sizeof(header)) + metadataSize > fileSize || header[16] > 1)
        return "it is damaged: its header does not describe a serialized file";
    if (fileSize > length)
        return "it is truncated: it has " + std::to_string(length) + " of the " + std::to_string(fileSize) + " bytes its header names";
    if (GetPersistentManager().GetSerializedFileAtPath("library/zeruz default resources") == nullptr)
        return "it is damaged: its type and object tables cannot be read";
    return std::string();
}

std::string JoinBundlePath(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    if (a.back() == '/')
        return a + b;
    return a + "/" + b;
}

void FirstSceneLoaded()
{
    g_FirstSceneLoaded = true;
    if (!g_PrintFirstScene)
        return;
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    RuntimeScene* scene = scenes != nullptr ? scenes->GetActiveScene() : nullptr;
    if (scene == nullptr)
        printf("No scene is loaded\n");
    else
        printf("%s", DescribeSceneRoots(*scene).c_str());
    fflush(stdout);
}

void ReleaseFirstSceneOperation()
{
    if (g_FirstSceneOperation != nullptr)
        g_FirstSceneOperation->Release();
    g_FirstSceneOperation = nullptr;
}

// Game time follows the application clock, so a virtual clock drives it.
double ApplicationClockNow()
{
    return app::GetClock().Now();
}

int ShellDisplayCount()
{
    return GetDisplayCount();
}

bool ShellDisplayActive(int index)
{
    return GetDisplayInfo(index) != nullptr;
}

void InstallEngineHooks()
{
    PlayerShellHooks hooks;
    hooks.notifyFramerateChange = &NotifyFramerateChange;
    hooks.deliverPlatformEvents = &DeliverIosPlatformEvents;
    hooks.displayCount = &ShellDisplayCount;
    hooks.isDisplayActive = &ShellDisplayActive;
    hooks.setScreenStateBit = [](unsigned bit, bool set) {
        if (ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr())
            screen->SetStateBit(bit, set);
    };
    hooks.clearScreenRequestedState = [] {
        if (ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr())
            screen->ClearRequestedState();
    };
    hooks.resetInput = &ResetInput;
    hooks.syncPreferences = &PlayerPrefs::Sync;
    hooks.shutdownInput = &ShutdownInput;
    hooks.keyboardLostFocus = &KeyboardLostFocus;
    hooks.postLevelLoadSteps = &AfterSceneLoadedHousekeeping;
    SetPlayerShellHooks(hooks);
    // What the housekeeping after a scene load asks of the render buffers,
    // the delayed calls and the quality settings.
    SceneLoadHousekeepingHooks housekeeping;
    housekeeping.releaseTemporaryRenderBuffers = [] {
        // A negative age keeps no free buffer.
        if (RenderBufferManager* buffers = PeekRenderBufferManager())
            buffers->GarbageCollect(-1);
    };
    housekeeping.runDelayedCalls = &RunPlayerDelayedCalls;
    housekeeping.reapplyQualityLevel = &ApplyCurrentQualityLevel;
    SetSceneLoadHousekeepingHooks(housekeeping);
    SetTimeManagerClock(&ApplicationClockNow);
    // Display rectangles of the secondary displays come from the display
    // table.
    SetDisplaySizeQuery([](int index, int& width, int& height) {
        const DisplayInfo* info = GetDisplayInfo(index);
        if (info == nullptr)
            return false;
        width = info->renderingWidth;
        height = info->renderingHeight;
        return true;
    });
}

void PrintAliveComponents(long long frame)
{
    std::vector<Object*> behaviours;
    Object::FindObjectsOfType(TypeOf<MonoBehaviour>(), behaviours);
    std::set<std::string> names;
    for (Object* object : behaviours)
    {
        const int32_t scriptID = static_cast<MonoBehaviour*>(object)->GetManagedReference().GetScriptInstanceID();
        Object* script = scriptID != 0 ? Object::IDToPointer(scriptID) : nullptr;
        if (script != nullptr && script->Is<MonoScript>())
            names.insert(static_cast<MonoScript*>(script)->GetScriptFullClassName().c_str());
    }
    std::string line = "components alive at frame " + std::to_string(frame) + ":";
    for (const std::string& name : names)
        line += " " + name;
    printf("%s\n", line.c_str());
    fflush(stdout);
}

void RunPlayerLoopPass()
{
    const double start = g_TraceTime ? GetTimeSinceStartup() : 0.0;
    PlayerLoop();
    if (g_PrintComponentsFrame >= 0)
        if (const TimeManager* time = GetTimeManagerPtr(); time != nullptr && time->GetFrameCount() == g_PrintComponentsFrame)
            PrintAliveComponents(g_PrintComponentsFrame);
    if (!g_TraceTime)
        return;
    RecordFrameTime(kFrameTimeMainThread, GetTimeSinceStartup() - start);
    if (const TimeManager* time = GetTimeManagerPtr())
    {
        printf("frame=%lld time=%.9g deltaTime=%.9g unscaledTime=%.9g fixedSteps=%d\n", static_cast<long long>(time->GetFrameCount()),
               static_cast<double>(time->GetCurTime()), static_cast<double>(time->GetDeltaTime()),
               static_cast<double>(time->GetUnscaledTime()), time->GetFixedStepsSinceUpdate());
        fflush(stdout);
    }
}
}

void SetEngineFrameTrace(bool enabled)
{
    g_TraceTime = enabled;
    SetFrameTimeRecording(enabled);
    // A run can also end through exit() (a script's quit): the summary is
    // printed then too.
    static bool summaryAtExit = false;
    if (enabled && !summaryAtExit)
    {
        summaryAtExit = true;
        atexit(&PrintEngineFrameTimeSummary);
    }
}

void PrintEngineFrameTimeSummary()
{
    static bool printed = false;
    if (!g_TraceTime || printed)
        return;
    printed = true;
    const std::string line = FormatFrameTimeSummary(RecordedFrameTimes(kFrameTimeMainThread), RecordedFrameTimes(kFrameTimeRenderThread));
    printf("%s\n", line.c_str());
    fflush(stdout);
}

void SetEngineFirstSceneRequired(bool required)
{
    g_FirstSceneRequired = required;
}

void SetEngineFirstScenePrint(bool enabled)
{
    g_PrintFirstScene = enabled;
}

void SetEngineComponentsPrintFrame(long long frame)
{
    g_PrintComponentsFrame = frame;
}

void EngineRecordStartupTime()
{
    GetTimeSinceStartup();
}

const char* EngineBuildVersionLine()
{
    return "Built from '2018.4/staging' branch, Version '2018.4.27f1 (4e283b7d3f88)', Build type 'Release', Scripting Backend 'da2vov'";
}

void EngineInitRuntime(int argc, char** argv)
{
    app::NSLog("%s", EngineBuildVersionLine());
    const char* const* arguments = argc >= 2 ? argv + 1 : nullptr;
    const int argumentCount = argc >= 2 ? argc - 1 : 0;
    if (!GetBootConfig().Load(arguments, argumentCount, "%s/%s/%s", GetAppBundlePath(), "Data", "boot.config"))
    {
        WarningString("no boot config - using default values");
        GetBootConfig().InitFromArguments(arguments, argumentCount);
    }
    ParseCommandLine(argc, argv);
    g_CommandLineBatchMode = IsBatchModeActive();
    RuntimeInitialize();
}

void EngineInitWithoutGraphics(const char* bundlePath)
{
    const std::string dataFolder = JoinBundlePath(bundlePath != nullptr ? bundlePath : "", "Data");
    const std::string managedFolder = JoinBundlePath(dataFolder, "Managed");

    const char* runtimeArguments[] = {""};
    if (!InitializeScriptingRuntime(managedFolder.c_str(), managedFolder.c_str(), 1, runtimeArguments))
    {
        const std::string missing = MissingBundleFolder(bundlePath != nullptr ? bundlePath : "", dataFolder, managedFolder);
        if (!missing.empty())
            PrintConsoleRefusal("%s\n", missing.c_str());
        Fail("DA2VOV intialization failed");
    }
    // A script exception that escapes its call is logged with its context and
    // then ends the process, as the shell's switch answers; a development
    // build's boot settings may turn that off to log and carry on instead.
    static const BootConfig::Parameter<bool> fatalScriptExceptions("script-exceptions-fatal", AbortOnManagedException());
    SetScriptExceptionsFatal(fatalScriptExceptions.Get());

    if (GetFileSystem() == nullptr)
        CreateFileSystem();
    g_AssetCatalogHandler = ZERUZ_NEW(AssetCatalogFileSystemHandler, kMemFile, "res:");
    GetFileSystem()->Mount(g_AssetCatalogHandler);

    InstallEngineHooks();
    if (!PlayerInitEngineNoGraphics(dataFolder.c_str(), bundlePath))
        Fail("engine intialization failed");

    // The screen manager's own set-up from the player settings; auto-rotation
    // (default orientation 4) is this platform's request, the screen manager
    // requests only fixed orientations.
    ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    screen.InitOrientationsFromPlayerSettings();
    const int defaultOrientation = GetPlayerSettings().defaultScreenOrientation;
    if (defaultOrientation == 4)
        screen.RequestOrientation(kAutoRotation);
    else
        screen.RequestDefaultOrientation(defaultOrientation);
}

void EngineInitGraphics()
{
    // The scene cannot be drawn without the built-in resources it names: a
    // missing or damaged file ends the start with one line.  A first scene
    // that cannot load at all is the start's problem, said when it loads.
    const std::string firstScene = JoinBundlePath(JoinBundlePath(GetAppBundlePath(), "Data"), "level0");
    if (g_FirstSceneRequired && FirstSceneProblem(firstScene).empty() && BuiltinResourcesNeeded())
    {
        const std::string file = JoinBundlePath(JoinBundlePath(GetAppBundlePath(), "Data"), "zeruz default resources");
        const std::string problem = BuiltinResourcesProblem(file);
        if (!problem.empty())
        {
            PrintConsoleRefusal("The built-in resources file %s cannot be used: %s\n", app::EscapeForConsole(file).c_str(), problem.c_str());
            exit(1);
        }
    }
    if (!InitializeGfxDevice())
        Fail("gfx device intialization failed");
    // Shaders read from here on take the programs of the device's renderer.
    SetRealGfxDeviceRendererQuery([] {
        const GfxDevice* device = PeekRealGfxDevice();
        return device != nullptr ? device->GetRenderer() : static_cast<int>(kGfxRendererNull);
    });
    ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    screen.GetLowerResBlitTexture();
    if (!PlayerInitEngineGraphics())
        Fail("gfx intialization failed");
    if (!GetPlayerSettings().disableOldInputManagerSupport)
        StartMotionSensors();
    InitInput();
}

void EngineLoadFirstScene()
{
    // A first scene that cannot load would leave the player running an
    // empty world with nothing said.
    const std::string firstScene = JoinBundlePath(JoinBundlePath(GetAppBundlePath(), "Data"), "level0");
    const std::string problem = g_FirstSceneRequired ? FirstSceneProblem(firstScene) : std::string();
    if (!problem.empty())
    {
        PrintConsoleRefusal("The first scene %s cannot be loaded: %s\n", app::EscapeForConsole(firstScene).c_str(), problem.c_str());
        exit(1);
    }
    NotifyManagedDisplaysChanged();
    // A head-mounted display shows no splash: the scene loads at once.
    if (!Splash::SplashScreen::IsEnabled() || GetVRDevice() != nullptr)
    {
        LoadFirstSceneWithSplash(false);
        FirstSceneLoaded();
    }
    else
    {
        g_FirstSceneOperation = LoadFirstSceneWithSplash(true);
        if (g_FirstSceneOperation != nullptr)
            g_FirstSceneOperation->SetAllowSceneActivation(false);
    }
    GfxDeviceRestartFrameTiming();
}

bool IsFirstSceneLoaded()
{
    return g_FirstSceneLoaded;
}

void EngineRunFrame()
{
    EngineRunFrameImpl(false);
}

void EngineRunFrameImpl(bool skipRendering)
{
    // A frame the shell skips runs in batch mode; the command line's batch
    // mode holds for every frame.
    SetBatchModeActive(g_CommandLineBatchMode || skipRendering);
    SetShouldRenderFrame(!skipRendering);
    if (g_FirstSceneLoaded)
        RunPlayerLoopPass();
    else if (Splash::SplashScreen::HasReachedFadeOut())
    {
        // The splash's clock stands still while the scene activates.
        if (g_FirstSceneOperation != nullptr && !g_FirstSceneOperation->GetAllowSceneActivation())
        {
            g_FirstSceneOperation->SetAllowSceneActivation(true);
            Splash::SplashScreen::SetPaused(true);
        }
        UpdatePreloadOperations();
        if (g_FirstSceneOperation == nullptr || g_FirstSceneOperation->IsDone())
        {
            ReleaseFirstSceneOperation();
            FirstSceneLoaded();
            Splash::SplashScreen::SetPaused(false);
            RunPlayerLoopPass();
        }
        else
            PlayerRenderFrame(true);
    }
    else
    {
        // The first scene loads behind the splash until its fade-out.
        UpdatePreloadOperations();
        PlayerRenderFrame(true);
    }

    if (GetInputManager().ShouldQuit())
    {
        EngineShutdown();
        CallQuitHandler();
    }
}

void EngineShutdown()
{
    // The last frame drawn reaches the display before the engine goes, also
    // when the render thread would have presented it at the next frame.
    PresentOwedFrame();
    if (g_AssetCatalogHandler != nullptr)
    {
        if (FileSystem* files = GetFileSystem())
            files->Unmount(g_AssetCatalogHandler);
        ZERUZ_DELETE(g_AssetCatalogHandler, kMemFile);
        g_AssetCatalogHandler = nullptr;
    }
    ReleaseFirstSceneOperation();
    // The quit shuts the input layer down after the scripts heard it; an
    // engine that never started has no quit to run.
    if (!PlayerCleanup(true))
        ShutdownInput();
    CleanupDisplays();
    DestroyGfxDevice();
    RuntimeCleanup();
}

void ZeruzPause(int pause)
{
    WarnIfNotMainThread();
    if (!g_PauseEventSent)
        SendMessageToEveryone("OnApplicationPause", pause == 1);
    g_PauseEventSent = false;
    SetPlayerPause(pause != 0 ? kPlayerPausedHard : kPlayerRunning, true);
    // A paused application may be ended without another call: what scripts
    // set so far is written now.
    PlayerPrefs::Sync();
}

bool EngineIsPaused()
{
    return GetPlayerPause() == kPlayerPausedHard;
}

void EngineWillResignActive()
{
    WarnIfNotMainThread();
    if (GetPlayerPause() != kPlayerPausedHard && !IsResumePending())
    {
        g_PauseEventSent = true;
        RaisePausePending();
    }
}

void EngineDidBecomeActive()
{
    WarnIfNotMainThread();
    if (GetPlayerPause() == kPlayerPausedHard && !IsPausePending())
    {
        g_PauseEventSent = true;
        RaiseResumePending();
    }
}

void EngineSetFocus(bool focus)
{
    SetApplicationFocus(focus, false);
}

void EngineLowMemoryWarning()
{
    OnLowMemory();
}

void EngineUpdateInputBeforeFrame()
{
    if (GetPlayerPause() != kPlayerRunning || !Splash::SplashScreen::IsFinished())
        return;
    if (!g_InputResetDone)
    {
        ResetInput();
        g_InputResetDone = true;
    }
    UpdateGyroAndDeviceMotion();
    UpdateAccelerometerData();
    UpdateTouchPool();
}

void EngineProcessDeferredShellRequests()
{
    ProcessDeferredShellRequests();
    ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr();
    if (screen == nullptr)
        return;
    IPhoneScreenState& s = screen->State();
    if (s.hideHomeButtonChanged)
    {
        s.hideHomeButtonChanged = false;
        NotifyHideHomeButtonChange();
    }
    if (s.deferSystemGesturesChanged)
    {
        s.deferSystemGesturesChanged = false;
        NotifyDeferSystemGesturesChange();
    }
    // The fourth request has no shell side: only its flag is cleared.
    s.otherShellRequest = false;
}

// ---- display table ----

void ClearDisplayListCache()
{
    for (int i = 0; i < g_DisplayCount; ++i)
        g_Displays[i] = DisplayInfo();
    g_DisplayCount = 0;
}

void UpdateDisplayListCache(const void* const* screens, int count)
{
    if (count < 0 || (count > 0 && screens == nullptr))
        count = 0;
    auto listed = [&](const void* screen) {
        for (int i = 0; i < count; ++i)
            if (screens[i] == screen)
                return true;
        return false;
    };
    for (int i = 0; i < g_DisplayCount; ++i)
        if (g_Displays[i].screen != nullptr && !listed(g_Displays[i].screen))
            g_Displays[i] = DisplayInfo();
    for (int n = 0; n < count; ++n)
    {
        const void* screen = screens[n];
        if (screen == nullptr)
            continue;
        bool present = false;
        for (int i = 0; i < g_DisplayCount && !present; ++i)
            present = g_Displays[i].screen == screen;
        if (present)
            continue;
        int slot = -1;
        for (int i = 0; i < g_DisplayCount && slot < 0; ++i)
            if (g_Displays[i].screen == nullptr)
                slot = i;
        if (slot < 0 && g_DisplayCount < kMaxDisplays)
            slot = g_DisplayCount++;
        if (slot < 0)
            continue;  // a ninth display has no slot
        g_Displays[slot] = DisplayInfo();
        g_Displays[slot].screen = screen;
    }
    for (int i = 0; i < g_DisplayCount; ++i)
        g_Displays[i].sizeKnown = false;
    RaiseDisplayListChanged();
}

void NotifyManagedDisplaysChanged()
{
    std::vector<intptr_t> displays(static_cast<size_t>(g_DisplayCount));
    for (int i = 0; i < g_DisplayCount; ++i)
        displays[static_cast<size_t>(i)] = reinterpret_cast<intptr_t>(g_Displays[i].screen);
    ScriptingDisplayRecreateDisplayList(displays.data(), displays.size());
}

void NotifyManagedDisplaysUpdated()
{
    NotifyManagedDisplaysChanged();
    ScriptingDisplayFireDisplaysUpdated();
}

void InvalidateDisplayInfo(const void* screen)
{
    for (int i = 0; i < g_DisplayCount; ++i)
        if (screen != nullptr && g_Displays[i].screen == screen)
            g_Displays[i].sizeKnown = false;
}

DisplayInfo* GetDisplayInfo(int index)
{
    if (index < 0 || index >= g_DisplayCount || g_Displays[index].screen == nullptr)
        return nullptr;
    DisplayInfo& info = g_Displays[index];
    if (!info.sizeKnown)
    {
        GetDisplayRenderingSize(static_cast<const app::ScreenInfo*>(info.screen), &info.renderingWidth, &info.renderingHeight);
        info.sizeKnown = true;
    }
    return &info;
}

int GetDisplayCount()
{
    return g_DisplayCount;
}

bool IsMainDisplay(int index)
{
    return index == 0;
}

int RelativeMouseAt(int x, int y, int* outDisplay, int* outRelativeX, int* outRelativeY)
{
    (void)x;
    (void)y;
    if (outDisplay != nullptr)
        *outDisplay = 0;
    if (outRelativeX != nullptr)
        *outRelativeX = 0;
    if (outRelativeY != nullptr)
        *outRelativeY = 0;
    return 0;
}

// ---- orientation and screen ----

int ReportScreenSize(int width, int height, int orientation)
{
    return GetScreenManagerIPhone().UpdateScreenSizeAndOrientation(width, height, orientation);
}

void ReportSafeArea(float x, float y, float width, float height)
{
    GetScreenManagerIPhone().SetSafeArea(x, y, width, height);
}

void GetSystemScreenSize(int* width, int* height)
{
    const IPhoneScreenState& s = GetScreenManagerIPhone().State();
    *width = s.screenWidth;
    *height = s.screenHeight;
}

void GetRenderingSize(int* width, int* height)
{
    const IPhoneScreenState& s = GetScreenManagerIPhone().State();
    *width = s.requestedWidth > 0 ? s.requestedWidth : s.renderingWidth;
    *height = s.requestedHeight > 0 ? s.requestedHeight : s.renderingHeight;
}

int GetRequestedOrientation()
{
    return GetScreenManagerIPhone().GetEffectiveOrientation();
}

bool IsOrientationRequestPending()
{
    return GetScreenManagerIPhone().State().orientationRequested;
}

bool IsAutorotating()
{
    return GetScreenManagerIPhone().State().autorotationRequested;
}

bool IsAutorotationChangePending()
{
    return GetScreenManagerIPhone().State().orientationSettingsChanged;
}

void ClearOrientationRequest()
{
    IPhoneScreenState& s = GetScreenManagerIPhone().State();
    s.orientationSettingsChanged = false;
    s.orientationRequested = false;
    s.requestedOrientation = 0;
}

bool IsOrientationAllowed(int orientation)
{
    ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr();
    if (screen == nullptr)
        return true;
    if (orientation < 1 || orientation > 32)
        return false;
    return (screen->GetAutorotationMask() & OrientationBit(orientation)) != 0;
}

float GetTargetScreenScale(const app::ScreenInfo* screenInfo)
{
    const PlayerSettings& settings = GetPlayerSettings();
    if (settings.resolutionScalingMode != 1 || settings.targetPixelDensity <= 0)
        return -1.0f;
    const float target = static_cast<float>(settings.targetPixelDensity) * GetQualitySettings().resolutionScalingFixedDPIFactor;
    const float dpi = GetScreenManagerIPhone().GetDPI();
    if (dpi > target)
        return target / dpi * (screenInfo != nullptr ? screenInfo->scale : 1.0f);
    return -1.0f;
}

void FinishGraphicsCommands()
{
    GfxDeviceFinishCommands();
}

void SetMainDisplaySurfaces(RenderSurfaceBase* colour, RenderSurfaceBase* depth)
{
    // The null device has no render thread, so the calling thread owns it.
    SetBackBufferSurfaces(colour, depth);
    if (colour != nullptr)
    {
        const uint32_t packed = (static_cast<uint32_t>(colour->width) & 0xFFFF) | (static_cast<uint32_t>(colour->height) << 16);
        GetScreenManagerIPhone().SetRenderingSize(static_cast<int>(packed & 0xFFFF), static_cast<int>(packed >> 16));
    }
}

bool IosUseCustomAppBackgroundBehavior()
{
    return GetPlayerSettings().iosUseCustomAppBackgroundBehavior;
}

bool UseOSAutorotation()
{
    return GetPlayerSettings().useOSAutorotation;
}

int AccelerometerFrequency()
{
    return GetPlayerSettings().accelerometerFrequency;
}

bool HideHomeButton()
{
    return GetPlayerSettings().hideHomeButton;
}

int DeferSystemGesturesMode()
{
    return GetPlayerSettings().deferSystemGesturesMode;
}

bool HasGLESExtension(const char* name)
{
    std::shared_ptr<EAGLContext> context = GetEAGLContext();
    return context != nullptr && name != nullptr && context->HasExtension(name);
}

bool IsOpenableURL(const char* url)
{
    if (url == nullptr)
        return false;
    size_t schemeLength = 0;
    if (strncasecmp(url, "http://", 7) == 0)
        schemeLength = 7;
    else if (strncasecmp(url, "https://", 8) == 0)
        schemeLength = 8;
    else
        return false;
    if (url[schemeLength] == '\0')
        return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(url); *p != 0; ++p)
        if (*p <= 0x20 || *p == 0x7F)
            return false;
    return true;
}

bool OpenURL(const char* url)
{
    if (!IsOpenableURL(url))
    {
        WarningString("OpenURL: only http and https addresses are opened");
        return false;
    }
    app::Application* application = app::Application::Shared();
    return application != nullptr && application->GetHost().OpenURL(url);
}

#include "Runtime/Misc/Player.h"

#include "Runtime/Archive/ArchiveFileSystem.h"
#include "Runtime/AsyncRead/AsyncReadManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/BuiltinResources/BuiltinResourceTable.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Shaders/MaterialLifecycle.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GameCode/RuntimeInitializeOnLoadManager.h"
#include "Runtime/GI/Enlighten/RealtimeGIModule.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/AsyncGPUReadbackManager.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/BatchDelete/BatchDelete.h"
#include "Runtime/BaseClasses/MessageBroadcast.h"
#include "Runtime/Director/PlayableDirectorManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/ConsoleRefusal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/ModuleGlue/ClassRegistrationList.h"
#include "Runtime/Misc/PlayerTextRendering.h"
#include "Runtime/Misc/ModuleGlue/RuntimeModuleList.h"
#include "Runtime/Misc/ModuleGlue/IAudio.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Video/Public/VideoManager.h"
#include "Modules/Video/Public/VideoModuleHost.h"
#include "Modules/Video/Platform/VideoPlaybackMgr.h"
#include "Runtime/Dynamics/PhysicsModuleHost.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/ParticleSystem/ParticleSystemModuleHost.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/PropertyValueLookup.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Misc/AsyncOperation/LiveObject.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#if ZERUZ_HAVE_JOB_SYSTEM
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobQueue.h"
#endif

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool g_RuntimeInitialized = false;
bool g_EngineInitialized = false;
bool g_GraphicsInitialized = false;
bool g_NoGraphicsStarted = false;
bool g_ObjectModelGraphicsPending = false;
int g_TargetFrameRate = -1;
int g_Pause = kPlayerRunning;
bool g_Focus = true;
unsigned g_LowMemoryEvents = 0;
bool g_MainThreadRecorded = false;
bool g_NativeDebuggerOffered = false;
bool g_ManagedDebuggerOffered = false;
PlayerServiceHooks g_ServiceHooks;
// Threads of the process before the engine started any.
int g_ThreadBaseline = -1;

int CountProcessThreads()
{
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return 0;
    int n = 0;
    while (dirent* entry = readdir(dir))
        n += entry->d_name[0] != '.';
    closedir(dir);
    return n;
}

std::string JoinPath(const char* folder, const char* name)
{
    std::string s = folder != nullptr ? folder : "";
    if (!s.empty() && s.back() != '/')
        s += '/';
    return s + name;
}

void RecordMainThread()
{
    RecordMainThreadID();
    g_MainThreadRecorded = true;
}

const BootConfig::Parameter<bool>& NativeDebuggerSetting()
{
    static const BootConfig::Parameter<bool> setting("wait-for-native-debugger", false);
    return setting;
}

const BootConfig::Parameter<bool>& ManagedDebuggerSetting()
{
    static const BootConfig::Parameter<bool> setting("wait-for-managed-debugger", false);
    return setting;
}

void ShowDebugAlert(const char* text)
{
    if (g_ServiceHooks.showBlockingDebugAlert != nullptr)
        g_ServiceHooks.showBlockingDebugAlert(text);
    else
        PrintConsole("%s\n", text);
}

void StartEngineThreads()
{
    g_ThreadBaseline = CountProcessThreads();
#if ZERUZ_HAVE_JOB_SYSTEM
    // Workers read how many empty rounds they spin before sleeping when they start.
    static const BootConfig::Parameter<int> idleLoops("max-num-loops-no-job-before-going-idle", 10);
    SetMaxLoopsWithoutJobBeforeIdle(idleLoops.Get());
    CreateJobSystem();
#endif
    CreateBatchDeleteThread();
    CreateAsyncReadManager();
}

void ExecuteMainThreadJobsStep()
{
#if ZERUZ_HAVE_JOB_SYSTEM
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ExecuteMainThreadJobs();
#endif
}
}

void ExecutePlayerMainThreadJobs()
{
    ExecuteMainThreadJobsStep();
}

void RuntimeInitialize()
{
    if (g_RuntimeInitialized)
        return;
    RecordMainThread();
    g_RuntimeInitialized = true;
    GetMemoryManager().InitializeMainThread();
    CreateFileSystem();
    ExecuteStaticInitializers();
}

void RuntimeCleanup()
{
    if (!g_RuntimeInitialized)
        return;
    g_RuntimeInitialized = false;
    ExecuteStaticCleanups();
    if (FileSystem* fs = GetFileSystem())
        fs->SetCurrentDirectory("");
    DestroyFileSystem();
    ShutdownPlayerLoop();
    GetMemoryManager().FrameMaintenance(true);
    GetMemoryManager().ThreadCleanup();
}

bool IsRuntimeInitialized()
{
    return g_RuntimeInitialized;
}

bool IsRuntimeMainThread()
{
    return !g_MainThreadRecorded || CurrentThreadIsMainThread();
}

void SetPlayerServiceHooks(const PlayerServiceHooks& hooks)
{
    g_ServiceHooks = hooks;
}

void WaitForNativeDebuggerIfRequested()
{
    if (g_NativeDebuggerOffered)
        return;
    if (NativeDebuggerSetting().Get())
    {
        g_NativeDebuggerOffered = true;
        ShowDebugAlert("You can attach a native debugger now if you want");
    }
}

void WaitForManagedDebuggerIfRequested()
{
    if (g_ManagedDebuggerOffered)
        return;
    if (getenv("ZERUZ_GIVE_CHANCE_TO_ATTACH_DEBUGGER") != nullptr || ManagedDebuggerSetting().Get())
    {
        g_ManagedDebuggerOffered = true;
        ShowDebugAlert("You can attach a managed debugger now if you want");
    }
}

namespace
{
void DidFinishLoadingLevel()
{
    NoteLevelLoaded();
    if (TimeManager* time = GetTimeManagerPtr())
        time->OnSceneLoaded();
    ApplyCurrentQualityLevel();
}
// The shell's parts of a scene load: its keyboard, its touches and the
// after-load steps it links.
void SceneLoadKeyboardLostFocus()
{
    if (GetPlayerShellHooks().keyboardLostFocus != nullptr)
        GetPlayerShellHooks().keyboardLostFocus();
}
void SceneLoadResetTouchInput()
{
    if (GetPlayerShellHooks().resetInput != nullptr)
        GetPlayerShellHooks().resetInput();
}
void ScenePostLevelLoadSteps()
{
    if (GetPlayerShellHooks().postLevelLoadSteps != nullptr)
        GetPlayerShellHooks().postLevelLoadSteps();
}
const SceneLoadModuleHooks g_SceneLoadHooks = [] {
    SceneLoadModuleHooks hooks;
    hooks.didFinishLoadingLevel = &DidFinishLoadingLevel;
    hooks.textInputLostFocus = &SceneLoadKeyboardLostFocus;
    hooks.resetTouchInput = &SceneLoadResetTouchInput;
    hooks.postLevelLoadSteps = &ScenePostLevelLoadSteps;
    return hooks;
}();

// Every scene, the loading ones included.
void UnloadAllScenes()
{
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    if (scenes == nullptr)
        return;
    scenes->UnloadAllLoadingScenes();
    while (scenes->GetSceneCount() > 0)
    {
        RuntimeScene* scene = scenes->GetSceneAt(scenes->GetSceneCount() - 1);
        scenes->UnloadSceneInternal(scene, kSceneUnloadDestroyEmbeddedAssets);
        scenes->RemoveScene(scene);
    }
}

// Every scene's objects, then the objects kept across loads.
void DestroyAllScenes()
{
    UnloadAllScenes();
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    if (scenes == nullptr)
        return;
    RuntimeScene& kept = scenes->GetDontDestroyOnLoadScene();
    while (kept.HasRoots())
    {
        Transform* root = kept.rootList.next->owner;
        if (root->GetGameObjectPtr() != nullptr)
            DestroyObject(root->GetGameObjectPtr());
        if (kept.HasRoots() && kept.rootList.next->owner == root)
            RuntimeScene::RemoveRootTransform(root);
    }
}

// What the scenes leave: game objects with their hierarchies first, then
// every other object but the managers (the manager table destroys those).
void DestroyRemainingObjects()
{
    std::vector<int32_t> ids;
    Object::FindInstanceIDsOfType(TypeOf<GameObject>(), ids);
    for (int32_t id : ids)
    {
        Object* object = FindLiveObject(id);
        Transform* t = object != nullptr ? static_cast<GameObject*>(object)->QueryComponent<Transform>() : nullptr;
        if (object != nullptr && (t == nullptr || t->GetParent() == nullptr))
            DestroyObject(object);
    }
    ids.clear();
    Object::FindInstanceIDsOfType(TypeOf<Object>(), ids);
    for (int32_t id : ids)
    {
        Object* object = FindLiveObject(id);
        if (object != nullptr && !object->Is<GameManager>())
            DestroySingleObject(object);
    }
}
}

namespace
{
float AudioFrameDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

float AudioFrameRealDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetUnscaledDeltaTime() : 0.0f;
}

// The audio module fills its three player-loop steps when the module
// registry's initialisation stage creates it.
void InstallAudioModuleHost()
{
    AudioModuleHost host;
    host.fixedUpdateSlot = &PlayerLoopSlot(kPlayerLoop_FixedUpdate_AudioFixedUpdate);
    host.updateSlot = &PlayerLoopSlot(kPlayerLoop_PostLateUpdate_UpdateAudio);
    host.videoTexturesSlot = &PlayerLoopSlot(kPlayerLoop_PostLateUpdate_UpdateVideoTextures);
    host.isWorldPlaying = &IsWorldPlaying;
    host.deltaTime = &AudioFrameDeltaTime;
    host.realDeltaTime = &AudioFrameRealDeltaTime;
    SetAudioModuleHost(host);
    SetRuntimeModuleStages(kModuleAudio, &CreateAudioModule, &DestroyAudioModule);
}

bool VideoRealtimeSinceStartup(double& seconds)
{
    const TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return false;
    seconds = time->GetRealtimeSinceStartup();
    return true;
}

// The video module fills its two player-loop steps when the module
// registry's initialisation stage loads it.
void InstallVideoModuleHost()
{
    VideoModuleHost host;
    host.preUpdateSlot = &PlayerLoopSlot(kPlayerLoop_PreUpdate_UpdateVideo);
    host.postLateUpdateSlot = &PlayerLoopSlot(kPlayerLoop_PostLateUpdate_UpdateVideo);
    host.realtimeSinceStartup = &VideoRealtimeSinceStartup;
    host.isFrameRendered = &ShouldRenderFrame;
    host.isDeviceValid = &IsGfxDeviceCreated;
    SetVideoModuleHost(host);
    // Platform playbacks play clips and URLs in the player.
    InstallPlatformVideoBackend();
    SetRuntimeModuleStages(kModuleVideo, &LoadVideoModule, &UnloadVideoModule);
}

double PhysicsFixedFrameTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedTime().m_CurFrameTime : 0.0;
}

float PhysicsFixedDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

double PhysicsFrameTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTimeDouble() : 0.0;
}

float PhysicsFrameDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

bool PhysicsFixedStepDue()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr && time->IsFixedStepDue();
}
}

void InstallPhysicsModuleHost()
{
    PhysicsModuleHost host;
    host.resetInterpolatedSlot = &PlayerLoopSlot(kPlayerLoop_EarlyUpdate_PhysicsResetInterpolatedTransformPosition);
    host.fixedUpdateSlot = &PlayerLoopSlot(kPlayerLoop_FixedUpdate_PhysicsFixedUpdate);
    host.updateSlot = &PlayerLoopSlot(kPlayerLoop_PreUpdate_PhysicsUpdate);
    host.fixedFrameTime = &PhysicsFixedFrameTime;
    host.fixedDeltaTime = &PhysicsFixedDeltaTime;
    host.frameTime = &PhysicsFrameTime;
    host.deltaTime = &PhysicsFrameDeltaTime;
    host.fixedStepDue = &PhysicsFixedStepDue;
    SetPhysicsModuleHost(host);
    RegisterPhysicsPlayerLoopSteps();
    SetRuntimeModuleStages(kModulePhysics, &CreatePhysicsModuleInterface, &DestroyPhysicsModuleInterface);
}

namespace
{
float ParticleFrameDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

float ParticleUnscaledDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetUnscaledDeltaTime() : 0.0f;
}

float ParticleFixedDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

float ParticleMaximumTimestep()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetMaximumParticleTimestep() : 0.0f;
}

double ParticleCurrentTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTimeDouble() : 0.0;
}
}

void InstallParticleSystemModuleHost()
{
    ParticleSystemModuleHost host;
    host.beginUpdateAllSlot = &PlayerLoopSlot(kPlayerLoop_PreLateUpdate_ParticleSystemBeginUpdateAll);
    host.endUpdateAllSlot = &PlayerLoopSlot(kPlayerLoop_PostLateUpdate_ParticleSystemEndUpdateAll);
    host.deltaTime = &ParticleFrameDeltaTime;
    host.unscaledDeltaTime = &ParticleUnscaledDeltaTime;
    host.fixedDeltaTime = &ParticleFixedDeltaTime;
    host.maximumParticleTimestep = &ParticleMaximumTimestep;
    host.currentTime = &ParticleCurrentTime;
    SetParticleSystemModuleHost(host);
    RegisterParticleSystemPlayerLoopSteps();
}

bool InitializeEngine()
{
    // A second start-up attempt (after a failed one) reuses the running
    // engine instead of starting its threads again.
    if (g_EngineInitialized)
        return true;
    RecordMainThread();
    StartEngineThreads();
    // The engine classes register once per type registry (a restart after
    // shutdown finds them registered); then the types are numbered and the
    // message and manager tables built.  Render buffer pools and the other
    // runtime modules join here as their subsystems arrive.
    // The animation interface exists before the class initialisers run:
    // lights and cameras register their custom bindings with it there.
    LoadRuntimeModuleEarly(kModuleAnimation);
    if (FindTypeByName("PlayerSettings") == nullptr)
    {
        RegisterAllClasses();
        InitializeObjectModel();
        g_ObjectModelGraphicsPending = true;
    }
    // The runtime modules register with the module registry once the
    // classes their records name exist.
    InstallAudioModuleHost();
    InstallVideoModuleHost();
    InstallPhysicsModuleHost();
    InstallParticleSystemModuleHost();
    InitializeRuntimeModules();
    RegisterPlayerFrameSteps();
    // Realtime GI's per-frame step; the module itself starts with the
    // static initialisers.
    PlayerLoopSlot(kPlayerLoop_PostLateUpdate_EnlightenRuntimeUpdate) = &RealtimeGIPlayerLoopStep;
    InstallPlayerTextRendering();
    SetSceneLoadModuleHooks(&g_SceneLoadHooks);
    g_EngineInitialized = true;
    return true;
}

namespace
{
// The built-in file is registered with the persistent manager under its
// lower-case path; the table names it with capitals.
int32_t ResolveBuiltinResourceInstanceID(const char* path, int64_t localID)
{
    std::string lower(path);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return GetPersistentManager().GetInstanceIDFromPathAndLocalID(lower, localID);
}
}

bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* applicationFolder)
{
    (void)applicationFolder;
    WaitForNativeDebuggerIfRequested();
    // Every engine path must fit the file system's 1,040-byte path buffer; a
    // longer data folder would be cut and name some other folder.
    if (dataFolder == nullptr || strlen(dataFolder) >= kMaxEnginePathLength)
        return false;
    if (GetFileSystem() == nullptr)
        CreateFileSystem();
    GetFileSystem()->SetCurrentDirectory(dataFolder);
    SetRealtimeGIDataFolder(dataFolder);
    // The built-in resource files are registered with the persistent
    // manager here once it exists.
    if (!InitializeEngine())
    {
        PrintConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // Quiet when there is no archive; the file system reports the attempt.
    RegisterArchiveFileSystemFactory();
    const std::string archive = JoinPath(dataFolder, kPlayerDataArchiveName);
    GetFileSystem()->InstallPlayerDataArchive(dataFolder, archive.c_str());
    // Every file objects are read from is found through the persistent
    // manager, relative to the data folder.
    CreatePersistentManager(dataFolder);
    // Through the file system: the player-data archive may hold the
    // managers instead of the folder.
    const std::string managers = JoinPath(dataFolder, "globalgamemanagers");
    if (!::FileExists(core::string(managers.c_str())))
    {
        PrintConsoleRefusal("No GlobalGameManagers file was found at %s, quitting player!\n", dataFolder);
        return false;
    }
    const std::string error = LoadFirstGlobalManagers("globalgamemanagers");
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    // The shell decides by the loaded settings whether the first scene
    // loads behind the splash screen (asynchronously) or at once.
    shellview::PlayerSettings& view = shellview::GetPlayerSettings();
    view.m_ShowZeruzSplashScreen = IsLoadedSplashScreenEnabled(view.m_ShowZeruzSplashScreen);
    // The shell sizes its surfaces' sRGB by the same colour space.
    view.activeColorSpace = IsLinearColorSpaceActive() ? 1 : 0;
    // The back buffer's anti-aliasing and the fixed-DPI factor come from the
    // level loading chose.
    if (const ::QualitySettings* quality = GetQualitySettingsPtr(); quality != nullptr && !quality->m_QualitySettings.empty())
    {
        const QualitySetting& level = quality->GetCurrent();
        shellview::GetQualitySettings().antiAliasing = level.antiAliasing;
        shellview::GetQualitySettings().resolutionScalingFixedDPIFactor = level.resolutionScalingFixedDPIFactor;
    }
    // The shell picks its rendering API from the build's renderer list.
    if (const ::BuildSettings* build = GetBuildSettingsPtr(); build != nullptr && !build->m_GraphicsAPIs.empty())
        shellview::GetBuildSettings().m_GraphicsAPIs = build->m_GraphicsAPIs;
    g_NoGraphicsStarted = true;
    GetEngineCallbackRegistry().firstManagersLoaded.Invoke();
    return true;
}

bool InitializeEngineGraphics()
{
    if (g_GraphicsInitialized)
        return true;
    PrintConsole("Initialize engine version: %s\n", "2018.4.27f1 (4e283b7d3f88)");
    // The types' post-init callbacks and the message callbacks, once per
    // registration.
    if (g_ObjectModelGraphicsPending)
    {
        InitializeObjectModelGraphics();
        g_ObjectModelGraphicsPending = false;
    }
    // The built-in resource table: each entry names its object in the
    // built-in resource file by local ID; the object loads on first use.
    // Data without that file keeps the runtime error shader alone.
    const std::string builtinFile = JoinPath(GetFileSystem()->GetCurrentDirectory().c_str(), "zeruz default resources");
    if (!AreBuiltinResourcesRegistered() && GetPersistentManagerPtr() != nullptr &&
        ::FileExists(core::string(builtinFile.c_str())))
    {
        SetBuiltinResourceInstanceIDResolver(&ResolveBuiltinResourceInstanceID);
        RegisterBuiltinResources(GetBuiltinResourceManager());
    }
    // The error shader that failing shaders draw with, and the step that
    // swaps broken shaders for it once per frame.
    Shader::GetDefault();
    RegisterPlayerLoopStep("PostLateUpdate/ShaderHandleErrors", &Shader::ProcessDeferredShaderChanges);
    // Script read-backs are polled once a frame while a device exists.
    InitializeAsyncGPUReadbackManager(&PlayerLoopSlot(kPlayerLoop_EarlyUpdate_UpdateAsyncReadbackManager));
    // Scripted draws for every camera last one frame.
    RegisterPlayerLoopStep("EarlyUpdate/ClearIntermediateRenderers", &ClearGlobalIntermediateRenderers);
    g_GraphicsInitialized = true;
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetSRGBWrite(IsLinearColorSpaceActive());
    // Render-node set-up draws empty material slots with this one.
    CreatePlaceholderMaterial();
    CreateCustomRenderTextureManager();
    GetEngineCallbackRegistry().graphicsInitialized.Invoke();
    return true;
}

void CleanupEngineGraphics()
{
    if (!g_GraphicsInitialized)
        return;
    if (IsGfxDeviceCreated())
        GfxDeviceFinishCommands();
    DestroyCustomRenderTextureManager();
    // Requests still in flight are waited for while the device exists.
    CleanupAsyncGPUReadbackManager();
    // Every material rebuilds its sheet with the next device.
    InvalidateAllMaterialProperties();
    Shader::ReleaseDefaultShaders();
    ForgetGrabTextures();
    g_GraphicsInitialized = false;
}

bool PlayerInitEngineGraphics(bool batchmode)
{
    (void)batchmode;
    // The graphics stage needs the engine and a device.
    if (!g_NoGraphicsStarted || !IsGfxDeviceCreated())
        return false;
    if (!InitializeEngineGraphics())
    {
        PrintConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    const char* reason = CheckGpuSupport();
    if (reason != nullptr && reason[0] != '\0')
    {
        PrintConsole("PlayerInitEngineGraphics: GPU not supported; %s\n", reason);
        return false;
    }
    WaitForManagedDebuggerIfRequested();
    // By the same names as the first stage (relative to the data folder), so
    // the persistent manager finds the managers file it already opened.
    const std::string error = LoadRemainingGlobalManagers("globalgamemanagers", "globalgamemanagers.assets", -1);
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // Shaders see the time manager's time from the start, before any camera
    // renders; each camera's set-up reads it again.
    SetShaderTimeSource(&ReadShaderTimes);
    if (GetTimeManagerPtr() != nullptr)
        UpdateShaderTimeParameters(GetBuiltinValueStore());
    GetGfxDevice().SetSRGBWrite(IsLinearColorSpaceActive());
    GetEngineCallbackRegistry().playerGraphicsInitialized.Invoke();
    return true;
}

bool IsEngineInitialized()
{
    return g_EngineInitialized;
}

bool IsEngineGraphicsInitialized()
{
    return g_GraphicsInitialized;
}

LoadSceneOperation* LoadFirstScene(bool async)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime(true);
    // The first scene of the build settings, "level0" with
    // "sharedassets0.assets".
    const ::BuildSettings* build = GetBuildSettingsPtr();
    const std::string path = build != nullptr && !build->scenes.empty() ? build->scenes[0].c_str() : "";
    SceneLoadParameters parameters;
    parameters.mode = kSceneLoadFirstScene;
    RuntimeSceneManager& scenes = GetSceneManager();
    if (async)
        return scenes.LoadSceneAsync(path, "level0", "sharedassets0.assets", GUID(), 0, parameters, nullptr);
    scenes.LoadScene(path, "level0", "sharedassets0.assets", GUID(), 0, parameters);
    return nullptr;
}

LoadSceneOperation* LoadFirstSceneWithSplash(bool async)
{
    GetEngineCallbackRegistry().beforeFirstScene.Invoke();
    // The splash screen of the null device is never still showing.
    return LoadFirstScene(async);
}

namespace
{
// The scripts' quit calls exist once the scripting manager has started its
// domain and built the core class table.
bool ManagedQuitCallsAvailable()
{
    return IsScriptingRuntimeStarted() && IsCoreScriptingClassesBuilt();
}

// The scripts' answer to a normal quit; without scripts nothing refuses.
bool ScriptsWantToQuit()
{
    if (g_ServiceHooks.applicationWantsToQuit != nullptr)
        return g_ServiceHooks.applicationWantsToQuit();
    if (!ManagedQuitCallsAvailable() || GetCoreScriptingClasses().Application_Internal_ApplicationWantsToQuit == nullptr)
        return true;
    return ApplicationProxy::Internal_ApplicationWantsToQuit();
}
}

bool RequestQuit(bool forceQuit)
{
    if (!AreFirstGlobalManagersLoaded())
        return true;
    InputManager& input = GetInputManager();
    input.RequestQuit(0);
    SendMessageToEveryone("OnApplicationQuit", false);
    if (!forceQuit && !ScriptsWantToQuit())
        input.ResetQuit();
    if (forceQuit || input.ShouldQuit())
    {
        if (g_ServiceHooks.applicationQuit != nullptr)
            g_ServiceHooks.applicationQuit();
        else if (ManagedQuitCallsAvailable() && GetCoreScriptingClasses().Application_Internal_ApplicationQuit != nullptr)
            ApplicationProxy::Internal_ApplicationQuit();
        // The quit is decided: no script's screen request outlives it, no
        // load is started or finished any more, and the scenes go now,
        // before the player-quit listeners run.
        if (GetPlayerShellHooks().clearScreenRequestedState != nullptr)
            GetPlayerShellHooks().clearScreenRequestedState();
        if (PreloadManager* preload = GetPreloadManagerPtr())
            preload->Stop();
        // The render thread may still draw with what the scenes hold.
        if (IsGfxDeviceCreated())
            GfxDeviceFinishCommands();
        UnloadAllScenes();
        return true;
    }
    return false;
}

void CleanupEngine()
{
    if (IAudio* audio = GetAudioModuleInterface())
        audio->NotifyVideoTexturesShutdown();
    if (IsGfxDeviceCreated())
        GfxDeviceFinishCommands();
    GetEngineCallbackRegistry().beforeObjectsDestroyed.Invoke();
    DestroyAllScenes();
    DestroyRemainingObjects();
    // The built-in textures went with every other object: a start-up after
    // this one makes them again instead of naming freed ones.
    ResetBuiltinTextureGlobals();
    SetShaderTimeSource(nullptr);
    GetEngineCallbackRegistry().afterSceneObjectsDestroyed.Invoke();
    DestroyGlobalManagers();
    // The built-in entries name objects of the manager that goes next.
    UnregisterBuiltinResources(GetBuiltinResourceManager());
    SetBuiltinResourceInstanceIDResolver(nullptr);
    ClearBuiltinMaterials();
    DestroyPersistentManager();
    GetEngineCallbackRegistry().afterAllObjectsDestroyed.Invoke();
    DestroySceneManager();
    DestroyAssetReferenceStorage();
    CleanupEngineGraphics();
    // The render thread gives the real device back and stops; from here on
    // the client performs every operation on the main thread.
    if (GfxDeviceClient* client = PeekGfxDeviceClient())
        client->DetachRenderThread();
    ShutdownBatchDeleteThread();
    RemovePlayerTextRendering();
    CleanupRuntimeModules();
#if ZERUZ_HAVE_JOB_SYSTEM
    ShutdownJobQueues();
#endif
    g_EngineInitialized = false;
    g_NoGraphicsStarted = false;
}

bool PlayerCleanup(bool forceQuit)
{
    if (!g_EngineInitialized)
    {
        CleanupScriptingRuntime();
        return false;
    }
    g_Pause = kPlayerPausedHard;
    if (!RequestQuit(forceQuit))
    {
        g_Pause = kPlayerRunning;
        return false;
    }
    GetEngineCallbackRegistry().playerQuit.Invoke();
    DestroyPreloadManager();
    // What scripts set without saving is kept too.
    if (GetPlayerShellHooks().syncPreferences != nullptr)
        GetPlayerShellHooks().syncPreferences();
    if (GetPlayerShellHooks().shutdownInput != nullptr)
        GetPlayerShellHooks().shutdownInput();
    CleanupEngine();
    DestroyAsyncReadManager();
#if ZERUZ_HAVE_JOB_SYSTEM
    DestroyJobSystem();
#endif
    CleanupScriptingRuntime();
    return true;
}

int GetRunningEngineThreadCount()
{
    if (g_ThreadBaseline < 0)
        return 0;
    const int extra = CountProcessThreads() - g_ThreadBaseline;
    return extra > 0 ? extra : 0;
}

bool RegisterPlayerLoopStep(const char* path, PlayerLoopStepFunction function)
{
    const int index = FindPlayerLoopSystem(path);
    if (index < 0)
        return false;
    PlayerLoopSlot(index) = function;
    return true;
}

int GetTargetFrameRate()
{
    return g_TargetFrameRate;
}

void SetTargetFrameRate(int fps)
{
    g_TargetFrameRate = fps;
    if (GetPlayerShellHooks().notifyFramerateChange != nullptr)
        GetPlayerShellHooks().notifyFramerateChange(g_TargetFrameRate);
}

void SetPlayerPause(int pause, bool notify)
{
    if (pause < kPlayerRunning || pause > kPlayerPausedHard)
        return;
    IVRDevice* vr = GetVRDevice();
    if (vr != nullptr && !vr->RequestPauseChange(g_Pause, pause))
        return;
    if (pause == g_Pause)
        return;
    if (pause == kPlayerPaused && g_Pause == kPlayerPausedHard)
        return;
    // Before the project settings are loaded there is no game to pause.
    if (GetBuildSettingsPtr() == nullptr)
        return;
    const PlayerShellHooks& shell = GetPlayerShellHooks();
    if (shell.setAudioPaused != nullptr)
        shell.setAudioPaused(pause != kPlayerRunning);
    if (IAudio* audio = GetAudioModuleInterface())
        audio->SetApplicationPaused(pause != kPlayerRunning);
    GetPlayableDirectorManager().SetPaused(pause != kPlayerRunning);
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetAfterPauseFlag();
    if (pause == kPlayerPausedHard && shell.clearScreenRequestedState != nullptr)
        shell.clearScreenRequestedState();
    if (shell.setScreenStateBit != nullptr)
    {
        shell.setScreenStateBit(kScreenPausedBit, pause != kPlayerRunning);
        if (pause == kPlayerRunning)
        {
            if (shell.resetInput != nullptr)
                shell.resetInput();
            shell.setScreenStateBit(kScreenPausedBit, false);
        }
    }
    g_Pause = pause;
    if (pause == kPlayerRunning || pause == kPlayerPausedHard)
    {
        if (notify)
            GetEngineCallbackRegistry().pauseStateChanged.Invoke(pause == kPlayerPausedHard ? kPlayerPausedHard : kPlayerRunning);
        if (vr != nullptr)
            vr->SetPaused(pause == kPlayerPausedHard);
    }
}

int GetPlayerPause()
{
    return g_Pause;
}

void SetApplicationFocus(bool focus, bool force)
{
    const PlayerShellHooks& shell = GetPlayerShellHooks();
    if (shell.setScreenStateBit != nullptr)
        shell.setScreenStateBit(kScreenUnfocusedBit, !focus);
    if (GetBuildSettingsPtr() == nullptr)
        return;
    if (focus == g_Focus && !force)
        return;
    g_Focus = focus;
    if (!focus && shell.resetInput != nullptr)
        shell.resetInput();
    ScriptingApplicationInvokeFocusChanged(focus);
    SendMessageToEveryone("OnApplicationFocus", focus);
}

bool GetApplicationFocus()
{
    return g_Focus;
}

void OnLowMemory()
{
    ++g_LowMemoryEvents;
    GetEngineCallbackRegistry().lowMemory.Invoke();
    if (IsScriptingRuntimeStarted())
        ScriptingApplicationCallLowMemory();
}

bool GetRunInBackground()
{
    return GetPlayerSettings().runInBackground;
}

int GetRuntimePlatform()
{
    return 8;
}

const char* GetPlatformName()
{
    return "iPhonePlayer";
}

int GetOperatingSystemFamily()
{
    return 0;
}

// Indices are the system-language numbers the device's preferred language is
// read into: 40 is the simplified script, 41 the traditional.
const char* GetSystemLanguageCode(int index)
{
    static const char* const kCodes[42] = {"af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
                                           "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl",
                                           "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi", "zh-hans", "zh-hant"};
    return index >= 0 && index < 42 ? kCodes[index] : "";
}

void SleepTenMilliseconds()
{
    Thread::Sleep(0.01);
}

unsigned GetLowMemoryEventCount()
{
    return g_LowMemoryEvents;
}

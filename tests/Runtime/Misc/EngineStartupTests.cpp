// Engine start-up and shutdown on data folders made at test time.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Graphics/AsyncGPUReadbackManager.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureMaterial.h"
#include "Runtime/Graphics/Mesh/AsyncUploadManager.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineUtilities/EngineUtilities.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "tests/Runtime/Misc/PlayerTestSupport.h"
#include "tests/support/TempDir.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <gtest/gtest.h>

#include "Runtime/Threads/Thread.h"
#include "platform/audiokit/HostSettings.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/Misc/AsyncOperation/AsyncOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GfxDeviceStats.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
std::vector<std::string> g_Console;
bool RecordConsole(int, const char* format, va_list args)
{
    char text[4096];
    vsnprintf(text, sizeof(text), format, args);
    g_Console.push_back(text);
    return false;
}

int ProcessThreads()
{
    DIR* dir = opendir("/proc/self/task");
    int n = 0;
    while (dirent* entry = readdir(dir))
        n += entry->d_name[0] != '.';
    closedir(dir);
    return n;
}

// A joined thread stays listed for a moment after its join returns: the
// kernel wakes the joiner before it drops the task. Waits (at most 10 s)
// for the listing to come down to the count; a thread still running keeps
// it above.
int ProcessThreadsSettledAt(int count)
{
    for (int i = 0; i < 10000 && ProcessThreads() > count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ProcessThreads();
}

int SelectGLES3() { return 3; }

// The engine started in full on the demo's managers, written into dir, on
// the null device choosing GLES 3.
void StartEngineOnTheDemoManagers(zeruz_test::TempDir& dir)
{
    zeruz_test::WriteDemoManagers(dir, "Data");
    RuntimeInitialize();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(dir.File("Data").c_str(), dir.Path().c_str()));
    GfxDeviceShellHooks gfx;
    gfx.selectedRenderingAPI = &SelectGLES3;
    SetGfxDeviceShellHooks(gfx);
    ASSERT_TRUE(InitializeGfxDevice());
    ASSERT_TRUE(PlayerInitEngineGraphics());
}

std::vector<std::string> g_Alerts;
void RecordAlert(const char* text) { g_Alerts.push_back(text); }

bool g_ScriptsAllowQuit = true;
bool ScriptsWantToQuit() { return g_ScriptsAllowQuit; }

int g_Events = 0;
void CountEvent() { ++g_Events; }

TEST(EngineStartup, MissingOrUnreadableManagersFailWithTheirText)
{
    zeruz_test::TempDir dir;
    dir.Write("Empty/.keep", "");
    dir.Write("Folder/globalgamemanagers/.keep", "");
    dir.Write("Archive/" + std::string(kPlayerDataArchiveName), "not an archive");
    struct Case
    {
        std::string folder;
        std::vector<std::string> console;
    };
    const std::string folderManagers = dir.File("Folder") + "/globalgamemanagers";
    const Case cases[] = {
        {dir.File("Empty"), {"No GlobalGameManagers file was found at " + dir.File("Empty") + ", quitting player!\n"}},
        // A managers entry that is not a file counts as missing.
        {dir.File("Folder"), {"No GlobalGameManagers file was found at " + dir.File("Folder") + ", quitting player!\n"}},
        // The archive is tried first; the managers must still be on disk.
        {dir.File("Archive"),
         {"Loading player data from " + dir.File("Archive") + "/" + kPlayerDataArchiveName + "\n",
          "Unable to read header from archive file: " + dir.File("Archive") + "/" + kPlayerDataArchiveName + "\n",
          "Failed to install Player data archive: " + dir.File("Archive") + "/" + kPlayerDataArchiveName + "!\n",
          "No GlobalGameManagers file was found at " + dir.File("Archive") + ", quitting player!\n"}},
    };
    RuntimeInitialize();
    SetConsolePrintCallback(&RecordConsole);
    for (const Case& c : cases)
    {
        g_Console.clear();
        EXPECT_FALSE(PlayerInitEngineNoGraphics(c.folder.c_str(), dir.Path().c_str())) << c.folder;
        // The source position an error carries is not part of the text.
        std::vector<std::string> printed;
        for (const std::string& line : g_Console)
        {
            const size_t place = line.find(" \n(Filename: ");
            printed.push_back(place == std::string::npos ? line : line.substr(0, place));
        }
        EXPECT_EQ(printed, c.console);
    }
    // The graphics stage refuses to run without the first.
    EXPECT_FALSE(PlayerInitEngineGraphics());
    SetConsolePrintCallback(nullptr);
    PlayerCleanup(true);
    RuntimeCleanup();
}

TEST(EngineStartup, FullStartFrameAndShutdownLeaveNoThreadRunning)
{
    zeruz_test::TempDir dir;
    zeruz_test::WriteDemoManagers(dir, "Data");
    // The frame cases before this one in the process leave their null
    // device behind; this start-up begins without one.
    DestroyGfxDevice();
    // A sanitizer starts its helper thread with the first thread created:
    // let that happen before counting.
    std::atomic<pid_t> helper{0};
    std::thread([&helper] { helper = static_cast<pid_t>(::syscall(SYS_gettid)); }).join();
    const std::string helperTask = "/proc/self/task/" + std::to_string(helper.load());
    for (int i = 0; i < 10000 && ::access(helperTask.c_str(), F_OK) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(::access(helperTask.c_str(), F_OK), 0) << "the joined thread's task is gone";
    // No sound device here: the audio manager mixes on the host-stepped
    // output, as a headless host has it.
    const FMOD_OUTPUTTYPE previousOutput = audiokit::GetAutomaticOutput();
    audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_NOSOUND_STEPPED);
    const int threadsBefore = ProcessThreads();
    g_Events = 0;
    GetEngineCallbackRegistry().firstManagersLoaded.Register(&CountEvent);
    GetEngineCallbackRegistry().playerGraphicsInitialized.Register(&CountEvent);
    RuntimeInitialize();
    RuntimeInitialize();  // once only
    EXPECT_TRUE(IsRuntimeInitialized());
    ASSERT_TRUE(PlayerInitEngineNoGraphics(dir.File("Data").c_str(), dir.Path().c_str()));
    EXPECT_EQ(GetFileSystem()->GetCurrentDirectory(), dir.File("Data").c_str());
    EXPECT_EQ(g_Events, 1);
    EXPECT_EQ(GetTimeManagerPtr(), nullptr) << "the time manager comes with the remaining managers";
    // The first managers from the demo's file, in their slots.
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    ASSERT_NE(settings, nullptr);
    EXPECT_STREQ(settings->productName.c_str(), "Zeruz Demo");
    ASSERT_NE(GetBuildSettingsPtr(), nullptr);
    EXPECT_EQ(GetBuildSettingsPtr()->GetBuildIndexForScene("Level"), 1);
    EXPECT_STREQ(GetBuildSettingsPtr()->GetLevelFileName(1).c_str(), "level1");
    for (int slot : {kInputManager, kGraphicsSettings, kQualitySettings, kRuntimeInitializeOnLoadManager})
        EXPECT_NE(GetManagerFromContext(slot), nullptr) << slot;
    EXPECT_EQ(GetManagerFromContext(kTagManager), nullptr) << "the tag manager comes with the remaining managers";

    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = &SelectGLES3;
    SetGfxDeviceShellHooks(hooks);
    EXPECT_FALSE(PlayerInitEngineGraphics()) << "no device yet";
    ASSERT_TRUE(InitializeGfxDevice());
    g_Console.clear();
    SetConsolePrintCallback(&RecordConsole);
    ASSERT_TRUE(PlayerInitEngineGraphics());
    EXPECT_TRUE(InitializeEngineGraphics());
    SetConsolePrintCallback(nullptr);
    // Printed once, and nothing else: this start has no built-in resources,
    // and without a video nothing looks up the video decode shader.
    ASSERT_FALSE(g_Console.empty());
    EXPECT_EQ(g_Console[0], "Initialize engine version: 2018.4.27f1 (4e283b7d3f88)\n");
    for (size_t i = 1; i < g_Console.size(); ++i)
        ADD_FAILURE() << "logged at graphics start: " << g_Console[i];
    EXPECT_EQ(g_Events, 2);
    // Script read-backs are polled from their frame step once graphics run.
    EXPECT_NE(GetAsyncGPUReadbackManagerPtr(), nullptr);
    EXPECT_NE(PlayerLoopSlot(kPlayerLoop_EarlyUpdate_UpdateAsyncReadbackManager), nullptr);
    // The built-in textures exist once graphics have started.
    for (Texture2D* builtin : {GetWhiteTexture(), GetBlackTexture()})
    {
        ASSERT_NE(builtin, nullptr);
        EXPECT_EQ(builtin->GetDataWidth(), 4);
    }
    EXPECT_STREQ(GetWhiteTexture()->GetName(), "ZeruzWhite");
    EXPECT_STREQ(GetBlackTexture()->GetName(), "ZeruzBlack");
    ASSERT_NE(GetCustomRenderTextureManager(), nullptr) << "made with the graphics start-up";
    ASSERT_NE(GetTimeManagerPtr(), nullptr);
    ASSERT_NE(GetManagerFromContext(kTagManager), nullptr);
    EXPECT_STREQ(GetManagerFromContext(kTagManager)->GetClassName(), "TagManager");

    player_test::g_Now = 10.0;
    SetTimeManagerClock(&player_test::VirtualNow);
    // The present count is the process's: other cases may have presented.
    const auto presentsBefore = GfxDevicePresentCount();
    EXPECT_EQ(LoadFirstSceneWithSplash(false), nullptr) << "a synchronous load finishes before returning";
    EXPECT_EQ(GetLoadedSceneCount(), 1);
    PlayerLoop();
    player_test::g_Now += 0.25;
    PlayerLoop();
    EXPECT_FLOAT_EQ(GetTimeManager().GetCurTime(), 0.02f) << "first frame, then the after-pause step";
    EXPECT_EQ(GfxDevicePresentCount() - presentsBefore, 2u);
    // The frame's custom render texture step ran the manager: its copy
    // material exists now, and must be gone with the objects at shutdown.
    const Material* copyMaterial = GetCustomRenderTextureManager()->GetBlitCopyMaterial();
    ASSERT_NE(copyMaterial, nullptr) << "made by the manager's first update";
    const int32_t copyMaterialID = GetCustomRenderTextureMaterialID(copyMaterial);

    LoadSceneOperation* later = LoadFirstScene(true);
    ASSERT_NE(later, nullptr);
    later->SetAllowSceneActivation(false);
    PlayerLoop();
    EXPECT_FALSE(later->IsDone()) << "held while activation is not allowed";
    later->SetAllowSceneActivation(true);
    // The loading thread performs it; the preloading step then finishes it
    // within a few frames.
    for (int frame = 0; frame < 500 && !later->IsDone(); ++frame)
    {
        PlayerLoop();
        Thread::Sleep(0.002);
    }
    EXPECT_TRUE(later->IsDone()) << "finished by the preloading step";
    later->Release();
    EXPECT_EQ(GetLoadedSceneCount(), 2);

    EXPECT_TRUE(PlayerCleanup(true));
    EXPECT_EQ(GetPlayerPause(), kPlayerPausedHard);
    EXPECT_FALSE(IsEngineInitialized());
    EXPECT_EQ(GetTimeManagerPtr(), nullptr) << "managers are destroyed";
    EXPECT_EQ(GetPlayerSettingsPtr(), nullptr);
    EXPECT_EQ(GetManagerFromContext(kTagManager), nullptr);
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
    EXPECT_EQ(GetCustomRenderTextureManager(), nullptr) << "destroyed with the graphics clean-up";
    EXPECT_EQ(Object::IDToPointer(copyMaterialID), nullptr);
    EXPECT_EQ(GetAsyncGPUReadbackManagerPtr(), nullptr);
    EXPECT_EQ(PlayerLoopSlot(kPlayerLoop_EarlyUpdate_UpdateAsyncReadbackManager), nullptr);
    DestroyGfxDevice();
    RuntimeCleanup();
    EXPECT_FALSE(IsRuntimeInitialized());
    RuntimeCleanup();  // not initialised: nothing
    EXPECT_EQ(GetFileSystem(), nullptr);
    EXPECT_EQ(GetRunningEngineThreadCount(), 0);
    EXPECT_EQ(ProcessThreadsSettledAt(threadsBefore), threadsBefore) << "every engine thread was joined";
    audiokit::SetAutomaticOutput(previousOutput);
    GetEngineCallbackRegistry().firstManagersLoaded.Unregister(&CountEvent);
    GetEngineCallbackRegistry().playerGraphicsInitialized.Unregister(&CountEvent);
}

// The device writes sRGB exactly when the loaded settings choose the linear
// colour space: from the graphics start-up on, and again at each rendered
// frame.
class EngineStartupColorSpace : public testing::TestWithParam<int>
{
};

TEST_P(EngineStartupColorSpace, SrgbWritesFollowTheActiveColorSpace)
{
    const int colorSpace = GetParam();
    const bool linear = colorSpace == 1;
    zeruz_test::TempDir dir;
    zeruz_test::WriteDemoManagers(dir, "Data");
    RuntimeInitialize();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(dir.File("Data").c_str(), dir.Path().c_str()));
    ASSERT_NE(GetPlayerSettingsPtr(), nullptr);
    GetPlayerSettingsPtr()->m_ActiveColorSpace = colorSpace;
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = &SelectGLES3;
    SetGfxDeviceShellHooks(hooks);
    ASSERT_TRUE(InitializeGfxDevice());
    GetGfxDevice().SetSRGBWrite(!linear);
    ASSERT_TRUE(PlayerInitEngineGraphics());
    EXPECT_EQ(GetGfxDevice().GetSRGBWrite(), linear) << "after the graphics start-up";
    // Before any camera renders, the shaders' time values hold the time
    // manager's: time 0 and the reset's 0.02 s delta.
    auto builtin = [](const char* text) {
        FastPropertyName name;
        name.Init(text);
        return GetBuiltinValueStore().GetVector(name.BuiltinIndex());
    };
    EXPECT_EQ(builtin("_CosTime").w, 1.0f);
    EXPECT_EQ(builtin("_Time").y, 0.0f);
    EXPECT_FLOAT_EQ(builtin("zeruz_DeltaTime").x, 0.02f);

    GetGfxDevice().SetSRGBWrite(!linear);
    PlayerRenderFrame(true);
    EXPECT_EQ(GetGfxDevice().GetSRGBWrite(), linear) << "after a rendered frame";

    EXPECT_TRUE(PlayerCleanup(true));
    DestroyGfxDevice();
    RuntimeCleanup();
}

INSTANTIATE_TEST_SUITE_P(GammaAndLinear, EngineStartupColorSpace, testing::Values(0, 1));

namespace
{
// A device that reports itself as an OpenGL ES 3 device; the capabilities
// the start-up check reads are set by the case.
class GlesReportingDevice : public GfxDeviceNull
{
public:
    GlesReportingDevice() { SetRendererKind(11, 1, 2); }
};
bool g_UseGlesReportingDevice = false;
bool GlesReportingDeviceRunsHere(int renderer) { return g_UseGlesReportingDevice && renderer == 11; }
GfxDevice* CreateGlesReportingDevice(int) { return new GlesReportingDevice(); }
}  // namespace

TEST(EngineStartup, AGpuBelowTheProjectsNeedsStopsTheGraphicsStartWithItsReason)
{
    RegisterGfxDeviceBackend(GfxDeviceBackend{"gles-reporting", &GlesReportingDeviceRunsHere, &CreateGlesReportingDevice});
    struct Case
    {
        int level, major, minor;
        bool sRGB;
        int colorSpace;
        const char* refusal;  // null: the start goes on
    };
    const Case cases[] = {
        {2, 2, 0, true, 0,
         "PlayerInitEngineGraphics: GPU not supported; OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports "
         "OpenGL 2.0\n"},
        {2, 0, 0, true, 0, "PlayerInitEngineGraphics: GPU not supported; Your GPU (Test GPU) or driver doesn't support OpenGL ES 3\n"},
        {2, 3, 0, false, 1,
         "PlayerInitEngineGraphics: GPU not supported; Your GPU (Test GPU) or driver doesn't support linear rendering\n"},
        {3, 3, 0, true, 1,
         "PlayerInitEngineGraphics: GPU not supported; OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports "
         "OpenGL 3.0\n"},
        {2, 3, 0, true, 1, nullptr},
    };
    const GraphicsCaps saved = GetGraphicsCaps();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.refusal != nullptr ? c.refusal : "accepted");
        zeruz_test::TempDir dir;
        zeruz_test::WriteDemoManagers(dir, "Data");
        RuntimeInitialize();
        ASSERT_TRUE(PlayerInitEngineNoGraphics(dir.File("Data").c_str(), dir.Path().c_str()));
        GetPlayerSettingsPtr()->m_ActiveColorSpace = c.colorSpace;
        GfxDeviceShellHooks hooks;
        hooks.selectedRenderingAPI = &SelectGLES3;
        SetGfxDeviceShellHooks(hooks);
        g_UseGlesReportingDevice = true;
        ASSERT_TRUE(InitializeGfxDevice());
        ASSERT_EQ(GetGfxDevice().GetRenderer(), 11);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.rendererString = "Test GPU";
        caps.gles.level = c.level;
        caps.gles.glMajor = c.major;
        caps.gles.glMinor = c.minor;
        caps.hasSRGB = c.sRGB;
        g_Console.clear();
        SetConsolePrintCallback(&RecordConsole);
        const bool started = PlayerInitEngineGraphics();
        SetConsolePrintCallback(nullptr);
        EXPECT_EQ(started, c.refusal == nullptr);
        bool refused = false;
        for (const std::string& line : g_Console)
            if (line.find("GPU not supported") != std::string::npos)
            {
                refused = true;
                EXPECT_EQ(line, c.refusal != nullptr ? c.refusal : "");
            }
        EXPECT_EQ(refused, c.refusal != nullptr);
        g_UseGlesReportingDevice = false;
        PlayerCleanup(true);
        DestroyGfxDevice();
        RuntimeCleanup();
        GetGraphicsCaps() = saved;
    }
}

TEST(EngineStartup, ScriptsMayCancelANormalQuitButNotAForcedOne)
{
    zeruz_test::TempDir dir;
    zeruz_test::WriteDemoManagers(dir, "Data");
    RuntimeInitialize();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(dir.File("Data").c_str(), dir.Path().c_str()));
    PlayerServiceHooks hooks;
    hooks.applicationWantsToQuit = &ScriptsWantToQuit;
    SetPlayerServiceHooks(hooks);
    // The shell's shutdown steps, in order, with the engine's state then.
    static std::vector<std::string> s_Shutdown;
    s_Shutdown.clear();
    PlayerShellHooks shell;
    shell.syncPreferences = [] { s_Shutdown.push_back(std::string("sync") + (IsEngineInitialized() ? "+engine" : "")); };
    shell.shutdownInput = [] { s_Shutdown.push_back(std::string("input") + (IsEngineInitialized() ? "+engine" : "")); };
    SetPlayerShellHooks(shell);
    g_Events = 0;
    GetEngineCallbackRegistry().playerQuit.Register(&CountEvent);
    g_ScriptsAllowQuit = false;
    EXPECT_FALSE(PlayerCleanup(false));
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_TRUE(IsEngineInitialized()) << "the engine is untouched";
    EXPECT_EQ(g_Events, 0);
    EXPECT_TRUE(s_Shutdown.empty()) << "a cancelled quit keeps the input layer";
    EXPECT_TRUE(PlayerCleanup(true));
    EXPECT_EQ(g_Events, 1);
    EXPECT_FALSE(IsEngineInitialized());
    EXPECT_EQ(s_Shutdown, (std::vector<std::string>{"sync+engine", "input+engine"})) << "both before the engine's clean-up";
    SetPlayerShellHooks(PlayerShellHooks());
    RuntimeCleanup();
    GetEngineCallbackRegistry().playerQuit.Unregister(&CountEvent);
    SetPlayerServiceHooks(PlayerServiceHooks());
    g_ScriptsAllowQuit = true;
}

// What the player-quit listeners find once a quit is decided: no scene left,
// the loading thread stopped and the screen's requested state cleared; a
// cancelled quit touches none of them.
struct QuitWorld
{
    size_t scenes = 99;
    size_t queuedLoads = 99;
    int clears = 0;
};
QuitWorld g_QuitWorld;

void NoteQuitWorld()
{
    g_QuitWorld.scenes = GetSceneManager().GetSceneCount();
    g_QuitWorld.queuedLoads = GetPreloadManagerPtr() != nullptr ? GetPreloadManagerPtr()->GetQueuedCount() : 0;
}

TEST(EngineStartup, ADecidedQuitUnloadsTheScenesAndStopsLoadingBeforeThePlayerQuitListeners)
{
    zeruz_test::TempDir dir;
    zeruz_test::WriteDemoManagers(dir, "Data");
    RuntimeInitialize();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(dir.File("Data").c_str(), dir.Path().c_str()));
    const PlayerShellHooks savedShell = GetPlayerShellHooks();
    PlayerShellHooks shell = savedShell;
    shell.clearScreenRequestedState = [] { ++g_QuitWorld.clears; };
    SetPlayerShellHooks(shell);
    PlayerServiceHooks hooks;
    hooks.applicationWantsToQuit = &ScriptsWantToQuit;
    SetPlayerServiceHooks(hooks);
    g_QuitWorld = QuitWorld();
    GetSceneManager().CreateAndActivateScene();
    GetSceneManager().CreateScene(0);
    // A load queued but not yet taken by the loading thread.
    AsyncOperation* load = ZERUZ_NEW(AsyncOperation, kMemDefault, kMemDefault);
    GetPreloadManager().AddToQueue(load);
    load->Release();
    GetEngineCallbackRegistry().playerQuit.Register(&NoteQuitWorld);

    g_ScriptsAllowQuit = false;
    EXPECT_FALSE(PlayerCleanup(false));
    EXPECT_EQ(GetSceneManager().GetSceneCount(), 2u) << "a cancelled quit keeps the scenes";
    EXPECT_EQ(GetPreloadManager().GetQueuedCount(), 1u) << "and the queued load";
    EXPECT_EQ(g_QuitWorld.clears, 0);
    g_ScriptsAllowQuit = true;
    EXPECT_TRUE(PlayerCleanup(false));
    EXPECT_EQ(g_QuitWorld.scenes, 0u);
    EXPECT_EQ(g_QuitWorld.queuedLoads, 0u);
    EXPECT_EQ(g_QuitWorld.clears, 1);

    GetEngineCallbackRegistry().playerQuit.Unregister(&NoteQuitWorld);
    SetPlayerServiceHooks(PlayerServiceHooks());
    SetPlayerShellHooks(savedShell);
    RuntimeCleanup();
}

std::vector<std::string> g_Housekeeping;
bool CaptureOnce(const LogEntry& entry)
{
    if (std::string(entry.message) == "once per scene")
        g_Housekeeping.push_back(std::string("log:") + entry.message);
    return true;
}

// Once the first scene's objects are awake the player runs the engine's
// housekeeping after a load: the scene-activated event, the delayed calls of
// mode 16, the quality level again, and messages logged once may be logged
// again.
TEST(EngineStartup, TheFirstSceneLoadEndsWithTheHousekeepingAfterALoad)
{
    zeruz_test::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(StartEngineOnTheDemoManagers(dir));
    const PlayerShellHooks savedShell = GetPlayerShellHooks();
    PlayerShellHooks shell = savedShell;
    shell.postLevelLoadSteps = &AfterSceneLoadedHousekeeping;
    SetPlayerShellHooks(shell);
    SceneLoadHousekeepingHooks housekeeping;
    housekeeping.runDelayedCalls = [](int mode) { g_Housekeeping.push_back("delayed:" + std::to_string(mode)); };
    housekeeping.reapplyQualityLevel = [] { g_Housekeeping.push_back("quality"); };
    SetSceneLoadHousekeepingHooks(housekeeping);
    auto activated = [] { g_Housekeeping.push_back("sceneActivated"); };
    GetEngineCallbackRegistry().sceneActivated.Register(+activated);
    SetLogEntryCallback(&CaptureOnce);
    LogMessageOnce("once per scene", kError, 0);
    LogMessageOnce("once per scene", kError, 0);
    g_Housekeeping.push_back("load");

    EXPECT_EQ(LoadFirstSceneWithSplash(false), nullptr);
    LogMessageOnce("once per scene", kError, 0);
    SetLogEntryCallback(nullptr);
    EXPECT_EQ(g_Housekeeping, (std::vector<std::string>{"log:once per scene", "load", "sceneActivated", "delayed:16", "quality",
                                                        "log:once per scene"}));

    GetEngineCallbackRegistry().sceneActivated.Unregister(+activated);
    SetSceneLoadHousekeepingHooks(SceneLoadHousekeepingHooks());
    SetPlayerShellHooks(savedShell);
    EXPECT_TRUE(PlayerCleanup(true));
    DestroyGfxDevice();
    RuntimeCleanup();
}

// After the engine's start a load waited for between frames integrates with
// the current quality level's upload buffer: every preloading step hands it
// to the upload manager, before any frame has run.
TEST(EngineStartup, AfterTheStartEveryPreloadingStepTakesTheQualityLevelsUploadBuffer)
{
    zeruz_test::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(StartEngineOnTheDemoManagers(dir));
    QualitySettings* quality = GetQualitySettingsPtr();
    ASSERT_NE(quality, nullptr);
    QualitySetting& level = quality->m_QualitySettings[size_t(quality->GetCurrentIndex())];
    level.asyncUploadBufferSize = 5;
    level.asyncUploadPersistentBuffer = false;
    SetAsyncUploadSettings(AsyncUploadSettings());

    EXPECT_FALSE(GetPreloadManager().UpdatePreloadingSingleStep(0, 0)) << "nothing to integrate";
    EXPECT_EQ(GetAsyncUploadSettings().bufferSizeMB, 5);
    EXPECT_FALSE(GetAsyncUploadSettings().persistentBuffer);

    SetAsyncUploadSettings(AsyncUploadSettings());
    EXPECT_TRUE(PlayerCleanup(true));
    DestroyGfxDevice();
    RuntimeCleanup();
}

TEST(EngineStartup, DebuggerPromptsFollowTheirSettingsOncePerProcess)
{
    PlayerServiceHooks hooks;
    hooks.showBlockingDebugAlert = &RecordAlert;
    SetPlayerServiceHooks(hooks);
    WaitForNativeDebuggerIfRequested();
    WaitForManagedDebuggerIfRequested();
    EXPECT_TRUE(g_Alerts.empty()) << "both settings default to false";
    setenv("ZERUZ_GIVE_CHANCE_TO_ATTACH_DEBUGGER", "", 1);
    WaitForManagedDebuggerIfRequested();
    WaitForManagedDebuggerIfRequested();
    unsetenv("ZERUZ_GIVE_CHANCE_TO_ATTACH_DEBUGGER");
    EXPECT_EQ(g_Alerts, std::vector<std::string>{"You can attach a managed debugger now if you want"});
    const char* args[] = {"-wait-for-native-debugger"};
    GetBootConfig().InitFromArguments(args, 1);
    WaitForNativeDebuggerIfRequested();
    WaitForNativeDebuggerIfRequested();
    EXPECT_EQ(g_Alerts, (std::vector<std::string>{"You can attach a managed debugger now if you want",
                                                  "You can attach a native debugger now if you want"}));
}
}

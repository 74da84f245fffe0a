// Start-up steps of the shell run in this process; each failure is a death
// test, so the process-wide state each child builds dies with it.
#include "Classes/GLESRenderingSurface.h"
#include "Classes/ProcessEntry.h"
#include "Classes/ShellViews.h"
#include "Classes/Services/PlayerPrefs.h"
#include "Classes/Zeruz/DisplaySurfaceServices.h"
#include "Classes/ZeruzAppController.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/EngineUtilities/EngineUtilities.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "platform/app/Foundation.h"
#include "platform/app/Screen.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESCallRecorder.h"
#include "platform/metal/Metal.h"

#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/DeathTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// API numbers asked of RecordingFactory, in order. It has file scope because the factory is
// installed as a plain function pointer and has no object to keep the list in.
std::vector<int> g_Attempts;

// Stands in for the real context creation, so a test can see which GLES versions were asked for
// and make version 3 fail on demand.
std::shared_ptr<EAGLContext> RecordingFactory(int api)
{
    // Recorded before the refusal below, so a failed attempt still counts: a list of {11, 8} with
    // GLES 3 failing leaves {3, 2}.
    g_Attempts.push_back(api);
    if (api == 3 && getenv("ZERUZ_TEST_GLES3_FAILS") != nullptr)
        return nullptr;
    return std::make_shared<EAGLContext>(api);
}

// Builds a controller that has passed init but has not selected an API; each test makes that call
// itself, because its timing is what the tests examine.
std::unique_ptr<ZeruzAppController> MakeController()
{
    auto c = std::make_unique<ZeruzAppController>();
    c->init(WithdrawnHooksOf<ZeruzAppController>());
    return c;
}

TEST(RenderingAPI, TheBuildListIsTriedInOrderUpToThreeEntries)
{
    // One build list with the conditions it is tried under, and what must come out of it.
    struct Case
    {
        std::vector<int32_t> listed;
        bool metal;
        bool gles3Fails;
        std::vector<int> attempts;  // GLES contexts asked for
        int chosen;
        bool metalBundleKept;
    };
    // The rows show that 16 leads to Metal, 11 to GLES 3 and 8 to GLES 2, and that an empty list
    // falls back to GLES 2. Only the first three entries count, usable or not: in {99, 16, 7, 11}
    // with Metal off, the first three yield nothing and the 11 in fourth place is never asked for,
    // so the choice is apiNone.
    const Case cases[] = {
        {{}, false, false, {2}, apiOpenGLES2, false},
        {{16, 11}, false, false, {3}, apiOpenGLES3, false},
        {{16, 11}, true, false, {}, apiMetal, true},
        {{11, 8}, false, true, {3, 2}, apiOpenGLES2, false},
        {{8, 11, 16, 11}, false, false, {2}, apiOpenGLES2, false},
        {{99, 16, 7, 11}, false, false, {}, apiNone, false},
        {{11, 11, 11, 8}, false, true, {3, 3, 3}, apiNone, false},
    };
    SetEAGLContextFactory(&RecordingFactory);
    for (const Case& c : cases)
    {
        // The build settings are process-wide, so each case overwrites the list left by the one
        // before it.
        GetBuildSettings().m_GraphicsAPIs = c.listed;
        SetMetalStandInEnabled(c.metal);
        if (c.gles3Fails)
            setenv("ZERUZ_TEST_GLES3_FAILS", "1", 1);
        else
            unsetenv("ZERUZ_TEST_GLES3_FAILS");
        g_Attempts.clear();
        // A new controller is needed for each case, since a second selectRenderingAPI on the same
        // one stops with an assertion (see the next test).
        auto controller = MakeController();
        controller->selectRenderingAPI();
        EXPECT_EQ(g_Attempts, c.attempts) << c.listed.size();
        EXPECT_EQ(controller->selectedRenderingAPI(), c.chosen);
        // The free function must agree with the controller, including when nothing was chosen.
        EXPECT_EQ(ZeruzSelectedRenderingAPI(), c.chosen);
        EXPECT_EQ(controller->metalBundle() != nullptr, c.metalBundleKept);
        // The device and context are global, so the order of the rows matters here: the Metal row
        // is followed by GLES rows, which fail if the earlier device is still reported.
        EXPECT_EQ(GetMetalDevice() != nullptr, c.chosen == apiMetal);
        EXPECT_EQ(GetEAGLContext() != nullptr, c.chosen == apiOpenGLES2 || c.chosen == apiOpenGLES3);
    }
    // Puts back the process-wide state changed above, so that later tests in this process find the
    // normal context factory, no Metal and an empty list.
    unsetenv("ZERUZ_TEST_GLES3_FAILS");
    SetEAGLContextFactory(nullptr);
    SetMetalStandInEnabled(false);
    GetBuildSettings().m_GraphicsAPIs.clear();
}

TEST(RenderingAPI, AskingBeforeAChoiceOrChoosingTwiceStopsWithTheAssertion)
{
    // With an empty build list GLES 2 is the only API tried, so making it fail leaves nothing
    // chosen. A selection that chose nothing therefore counts as no selection when renderingAPI is
    // asked. The failure switch is set inside the statement and so stays in the child.
    ZERUZ_EXPECT_DEATH(
        {
            SetEAGLContextCreationFails(2, true);
            auto c = MakeController();
            c->selectRenderingAPI();
            c->renderingAPI();
        },
        "-\\[ZeruzAppController renderingAPI\\], ZeruzAppController\\+Rendering: \\[ZeruzAppController renderingAPI\\] called "
        "before \\[ZeruzAppController selectRenderingApi\\]");
    ZERUZ_EXPECT_DEATH(
        {
            auto c = MakeController();
            c->selectRenderingAPI();
            c->selectRenderingAPI();
        },
        "\\[ZeruzAppController selectRenderingApi\\] called twice");
}

// This and the next two types each declare one withdrawn hook. The bodies are empty because the
// mere presence of the member must be noticed, from the type alone, before any call to it.
struct WithCreateZeruzViewImpl : ZeruzAppController
{
    void createZeruzViewImpl() {}
};
struct WithCreateViewHierarchyImpl : ZeruzAppController
{
    void createViewHierarchyImpl() {}
};
struct WithCreateViewHierarchy : ZeruzAppController
{
    void createViewHierarchy() {}
};

TEST(AppControllerInit, WithdrawnHooksAreRefusedAndTheControllerIsStored)
{
    // Checked while compiling: the plain controller has no withdrawn hooks, so the refusals below
    // come from the members the derived types add.
    static_assert(WithdrawnHooksOf<ZeruzAppController>() == 0);
    ZERUZ_EXPECT_DEATH(MakeAppController<WithCreateZeruzViewImpl>(),
                       "ZeruzAppController: createZeruzViewImpl is deprecated and will not be called. Override createZeruzView");
    ZERUZ_EXPECT_DEATH(MakeAppController<WithCreateViewHierarchyImpl>(),
                       "createViewHierarchyImpl is deprecated and will not be called. Override willStartWithViewController");
    ZERUZ_EXPECT_DEATH(MakeAppController<WithCreateViewHierarchy>(),
                       "createViewHierarchy is deprecated and will not be implemented. Use createUI");
    // Both controllers are alive at the check, so it shows the newer one replacing a live
    // predecessor, not merely filling an empty place.
    auto first = MakeAppController<ZeruzAppController>();
    auto second = MakeAppController<ZeruzAppController>();
    EXPECT_EQ(GetAppController(), second.get()) << "the newest controller replaces the earlier one";
}

// Makes a bundle with the demo's managers and returns its path. Without the Managed folder the
// engine's start without graphics fails, which the first failure case uses. The bundle lies inside
// dir, so dir must stay in scope while the path is in use.
std::string MakeBundle(const zeruz_test::TempDir& dir, bool managed)
{
    // The empty file is there only to bring its folder into being.
    dir.Write(managed ? "B/Data/Managed/.keep" : "B/Data/.keep", "");
    zeruz_test::WriteDemoManagers(dir, "B/Data");
    return dir.File("B");
}

TEST(StartupFailure, EachFailurePrintsItsLineAndExitsWithStatusOne)
{
    zeruz_test::TempDir dir;
    const std::string withoutManaged = MakeBundle(dir, false);
    ZERUZ_EXPECT_EXIT(EngineInitWithoutGraphics(withoutManaged.c_str()), testing::ExitedWithCode(1),
                      "   DA2VOV intialization failed\n");

    // This bundle has its Managed folder, so the start gets past the first failure and stops at
    // the next one because of the path's length. Six parts of 200 characters with their slashes,
    // plus the first letter, make 1207 characters before the temporary folder is added, while each
    // part stays short enough to be a folder name.
    zeruz_test::TempDir deepDir;
    std::string deep = "x";
    for (int i = 0; i < 6; ++i)
        deep += "/" + std::string(200, 'p');
    deepDir.Write(deep + "/Data/Managed/.keep", "");
    const std::string deepBundle = deepDir.File(deep);
    ZERUZ_EXPECT_EXIT(EngineInitWithoutGraphics(deepBundle.c_str()), testing::ExitedWithCode(1),
                      "   engine intialization failed\n");

    // No API chosen: the device cannot be created.
    ZERUZ_EXPECT_EXIT(
        {
            auto c = MakeController();
            EngineInitGraphics();
        },
        testing::ExitedWithCode(1), "   gfx device intialization failed\n");

    // A device, but the engine never started without graphics.
    ZERUZ_EXPECT_EXIT(
        {
            auto c = MakeController();
            c->selectRenderingAPI();
            EngineInitGraphics();
        },
        testing::ExitedWithCode(1), "   gfx intialization failed\n");

    // Both started: graphics come up and the shell hears of it.
    zeruz_test::TempDir goodDir;
    const std::string good = MakeBundle(goodDir, true);
    // The full order: engine without graphics, API selection, then graphics. The two cases above
    // each leave out a step. Status 7 cannot be confused with the 1 of a failed start, and 8 means
    // the start returned but the shell or the device was not ready.
    ZERUZ_EXPECT_EXIT(
        {
            auto c = MakeController();
            EngineInitWithoutGraphics(good.c_str());
            c->selectRenderingAPI();
            EngineInitGraphics();
            exit(c->graphicsInitialized() && IsGfxDeviceCreated() ? 7 : 8);
        },
        testing::ExitedWithCode(7), "");
}

TEST(StartupFailure, StartZeruzAfterTheEngineIsReadyStops)
{
    zeruz_test::TempDir dir;
    const std::string bundle = MakeBundle(dir, true);
    // startZeruz is given no bundle path, so the main bundle is set beforehand for the child to
    // inherit.
    app::SetMainBundlePath(bundle);
    // The second call is made only if the first left the engine ready. Otherwise the statement
    // ends without dying and the test fails, instead of passing for another reason.
    ZERUZ_EXPECT_DEATH(
        {
            auto c = MakeController();
            app::Application* application = nullptr;
            EngineInitWithoutGraphics(bundle.c_str());
            c->selectRenderingAPI();
            c->startZeruz(application);
            if (c->engineReady())
                c->startZeruz(application);
        },
        "\\[ZeruzAppController startZeruz:\\] called after Zeruz has been initialized");
}

TEST(TracedProcessQuery, ReadsTracerPidAndStopsWhenTheQueryFails)
{
    zeruz_test::TempDir dir;
    // The files imitate the kernel's process status format, where a TracerPid of 0 means no tracer
    // and any other number is the tracer's process id.
    EXPECT_FALSE(IsDebuggerAttachedToConsole(dir.Write("untraced", "Name:\tx\nTracerPid:\t0\nUid:\t0\n").c_str()));
    EXPECT_TRUE(IsDebuggerAttachedToConsole(dir.Write("traced", "Name:\tx\nTracerPid:\t4242\n").c_str()));
    EXPECT_FALSE(IsDebuggerAttachedToConsole("/proc/self/status")) << "tests do not run under a debugger";
    const std::string noLine = dir.Write("noline", "Name:\tx\n");
    const std::string badValue = dir.Write("bad", "TracerPid:\tzzz\n");
    // A missing file, a missing line and a value that is not a number must all stop at the same
    // assertion; none may be taken for "not traced".
    for (const std::string& path : {dir.File("missing"), noLine, badValue})
        ZERUZ_EXPECT_DEATH(IsDebuggerAttachedToConsole(path.c_str()), "isDebuggerAttachedToConsole, main: junk == 0");
}
}

// Script exceptions end the process, as the shell's switch answers, unless
// the boot settings turn that off.
TEST(StartupSettings, ScriptExceptionsAreFatalUnlessBootSettingsTurnThatOff)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    // Status 11 stands for fatal and 10 for not fatal, both distinct from the 1 of a failed start.
    // The empty text checks the default.
    const Case cases[] = {{"", 11}, {"script-exceptions-fatal=1\n", 11}, {"script-exceptions-fatal=0\n", 10}};
    for (const Case& c : cases)
    {
        zeruz_test::TempDir dir;
        const std::string bundle = MakeBundle(dir, true);
        // The boot settings are filled in before the engine starts, and inside the child, so one
        // case's text does not reach the next.
        ZERUZ_EXPECT_EXIT(
            {
                GetBootConfig().InitFromText(nullptr, 0, c.text);
                EngineInitWithoutGraphics(bundle.c_str());
                exit(AreScriptExceptionsFatal() ? 11 : 10);
            },
            testing::ExitedWithCode(c.expected), "")
            << c.text;
    }
}

// Start-up sets the screen manager's orientations from the loaded player
// settings: the demo's allow every rotation and default to auto-rotation.
TEST(StartupSettings, TheScreenManagerTakesTheAllowedRotationsAndTheDefaultOrientation)
{
    zeruz_test::TempDir dir;
    const std::string bundle = MakeBundle(dir, true);
    // The mask 15 is binary 1111, every rotation bit set. Starting without graphics is enough for
    // these values to be in place.
    ZERUZ_EXPECT_EXIT(
        {
            EngineInitWithoutGraphics(bundle.c_str());
            ScreenManagerIPhone& screen = GetScreenManagerIPhone();
            const bool set = screen.GetAutorotationMask() == 15u && screen.GetRequestedOrientation() == kAutoRotation &&
                             screen.State().autorotationRequested;
            exit(set ? 12 : 13);
        },
        testing::ExitedWithCode(12), "");
}

// Start-up mounts the asset-catalog handler for "res:" paths; other paths
// stay with the local file system.
TEST(StartupSettings, AssetCatalogPathsAreServedByTheirOwnHandler)
{
    zeruz_test::TempDir dir;
    const std::string bundle = MakeBundle(dir, true);
    // The same path is looked up with and without the prefix, so only "res:" can account for the
    // different handlers. The null check comes first because the handler's name is read next.
    ZERUZ_EXPECT_EXIT(
        {
            EngineInitWithoutGraphics(bundle.c_str());
            FileSystemHandler* catalog = GetFileSystem()->FindHandler("res:Data/globalgamemanagers");
            FileSystemHandler* local = GetFileSystem()->FindHandler("Data/globalgamemanagers");
            const bool mounted = catalog != nullptr && std::string(catalog->GetName()) == "AssetCatalog";
            exit(mounted && local != catalog ? 12 : 13);
        },
        testing::ExitedWithCode(12), "");
}

namespace
{
// Lets the callback, which takes no arguments, report to the test. It is set and read in the
// child, so the parent's copy stays false.
bool g_SceneActivated = false;
void NoteSceneActivated()
{
    g_SceneActivated = true;
}
}  // namespace

TEST(StartupSettings, TheShellInstallsTheAfterLoadStepsOfSceneLoads)
{
    zeruz_test::TempDir dir;
    const std::string bundle = MakeBundle(dir, true);
    // The callback is registered before the steps run, or the event would pass unheard. A missing
    // after-load hook leaves the flag false and gives status 13 rather than a crash; the other two
    // hooks are only checked for being installed.
    ZERUZ_EXPECT_EXIT(
        {
            EngineInitWithoutGraphics(bundle.c_str());
            // A Single load reaches these through the player's scene-load
            // steps; the after-load steps begin with the scene-activated
            // event.
            const PlayerShellHooks& hooks = GetPlayerShellHooks();
            GetEngineCallbackRegistry().sceneActivated.Register(&NoteSceneActivated);
            if (hooks.postLevelLoadSteps != nullptr)
                hooks.postLevelLoadSteps();
            exit(g_SceneActivated && hooks.keyboardLostFocus != nullptr && hooks.resetInput != nullptr ? 12 : 13);
        },
        testing::ExitedWithCode(12), "");
}

namespace
{
// Managers with three quality levels (anti-aliasing 2, 4 and none, the last
// current), written by the data builder.
const char kQualityBundleDescription[] = R"(file globalgamemanagers
object 1 PlayerSettings
object 2 InputManager
object 3 TagManager
object 7 GraphicsSettings
object 11 BuildSettings
graphicsapi 11
scene Assets/Title.zeruz
object 12 QualitySettings
nolevels
level Two Samples
levelfield antiAliasing 2
level Four Samples
levelfield antiAliasing 4
levelfield resolutionScalingFixedDPIFactor 0.5
level Single
levelfield textureQuality 3
current 2
object 17 RuntimeInitializeOnLoadManager
file globalgamemanagers.assets
object 1 PreloadData
file level0
object 1 GameObject
name Root
active 1
component 2
object 2 Transform
)";

// The sample count of the main surface's multisampled colour storage after
// a rebuild for the loaded settings; 1 when it has none.
int RebuiltMainSurfaceSamples()
{
    // 80 by 45 points at scale 2 is a small screen of 160 by 90 pixels.
    app::MainScreen().widthPoints = 80;
    app::MainScreen().heightPoints = 45;
    app::MainScreen().scale = 2.0f;
    // Replaces the list loaded from the bundle, so that GLES 3 is selected whatever the bundle
    // asked for.
    GetBuildSettings().m_GraphicsAPIs = {11};
    // Static so that the controller outlives this function, whose caller exits with the result. It
    // also means the function can run only once in a process, as a second selection on the same
    // controller would assert.
    static std::unique_ptr<ZeruzAppController> controller = MakeController();
    controller->selectRenderingAPI();
    // 100 is no sample count used here, so a context that cannot be made current shows up as a
    // wrong status.
    if (!SetCurrentEAGLContext(GetEAGLContext()))
        return 100;
    InitRenderingGLES();
    DisplayConnection* main = DisplayManager::Instance()->mainDisplay();
    main->createWithWindow(nullptr, nullptr);
    RenderingSurfaceParams request;
    // The first surface is built with one sample and before recording starts, so the recorded
    // calls belong only to the rebuild with the loaded quality's count.
    request.sampleCount = 1;
    main->recreateSurface(request);
    request.sampleCount = GetSurfaceAntiAliasing(1);
    StartGLESCallRecording();
    main->recreateSurface(request);
    const std::vector<std::string> calls = StopGLESCallRecording();
    // 0x8D41 is GL_RENDERBUFFER, 36161 in the recorded text. A call starting
    // "glRenderbufferStorageMultisample(36161, 4, " yields 4, as atoi stops at the comma after the
    // sample count.
    const std::string prefix = "glRenderbufferStorageMultisample(" + std::to_string(0x8D41) + ", ";
    for (const std::string& c : calls)
        if (c.rfind(prefix, 0) == 0)
            return std::atoi(c.c_str() + prefix.size());
    return 1;
}

// The level the player chose last time (a preference this start only
// reads) sets the back buffer's sample count and the fixed-DPI factor.
TEST(StartupSettings, TheStoredQualityChoiceRebuildsTheBackBufferWithItsAntiAliasing)
{
    // The child makes real GLES calls, so the test cannot go on without EGL.
    ASSERT_TRUE(IsEGLAvailable());
    zeruz_test::TempDir dir;
    const std::string description = dir.Write("managers.txt", kQualityBundleDescription);
    const std::string data = dir.File("Q/Data");
    // The data builder is expected in the same folder as the player: everything up to the last
    // slash is kept and the tool's name added.
    const std::string builder = zeruz_test::PlayerPath().substr(0, zeruz_test::PlayerPath().rfind('/') + 1) + "zeruz-databuilder";
    // Managed is created as well, since the engine refuses to start without it.
    const std::string command = "mkdir -p " + zeruz_test::Quote(data + "/Managed") + " && " + zeruz_test::Quote(builder) + " " +
                                zeruz_test::Quote(description) + " " + zeruz_test::Quote(data) + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string bundle = dir.File("Q");
    // Level 0 has two samples, level 1 four samples and a factor of 0.5, and level 2 a single
    // sample. With no choice stored the bundle's current level, 2, applies. Choice 9 is past the
    // list and must also give level 2's values, which is the last level as well as the current
    // one.
    const struct
    {
        const char* name;
        bool stored;
        int choice;
        int samples;
        float dpiFactor;
    } cases[] = {
        {"no choice stored", false, 0, 1, 1.0f},
        {"four samples", true, 1, 4, 0.5f},
        {"two samples", true, 0, 2, 1.0f},
        {"past the list", true, 9, 1, 1.0f},
    };
    for (const auto& c : cases)
    {
        // Each case has a sandbox of its own, so a choice stored by one is not found by the next.
        zeruz_test::ScopedSandbox sandbox(dir.File(std::string("sandbox-") + c.name));
        // The choice is stored before the start that reads it. Afterwards it must still be there
        // unchanged, even the 9 that matches no level. If the factor or the stored choice is wrong
        // the status is 99; otherwise it is the sample count itself.
        ZERUZ_EXPECT_EXIT(
            {
                if (c.stored)
                    PlayerPrefs::SetInt("ZeruzGraphicsQuality", c.choice);
                EngineInitWithoutGraphics(bundle.c_str());
                const bool dpi = GetQualitySettings().resolutionScalingFixedDPIFactor == c.dpiFactor;
                const bool kept = !c.stored || PlayerPrefs::GetInt("ZeruzGraphicsQuality", -1) == c.choice;
                exit(dpi && kept ? RebuiltMainSurfaceSamples() : 99);
            },
            testing::ExitedWithCode(c.samples), "")
            << c.name;
    }

    // Every completed scene load applies the current level again.
    zeruz_test::ScopedSandbox sandbox(dir.File("sandbox-scene"));
    // Level 2 sets textureQuality 3, so the limit is 3 after the start. It is then moved to 6, and
    // only a scene load that applies the level again brings back the 3 expected as status; 99
    // means the start itself had not applied it.
    ZERUZ_EXPECT_EXIT(
        {
            EngineInitWithoutGraphics(bundle.c_str());
            const bool applied = Texture::GetMasterTextureLimit() == 3;
            Texture::SetMasterTextureLimit(6, false);
            LoadFirstScene(false);
            exit(applied ? Texture::GetMasterTextureLimit() : 99);
        },
        testing::ExitedWithCode(3), "");
}
} // namespace

// Start-up steps of the shell run in this process; each failure is a death
// test, so the process-wide state each child builds dies with it.
#include "Classes/ProcessEntry.h"
#include "Classes/ZeruzAppController.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "platform/app/Foundation.h"
#include "platform/gl/EAGLContext.h"
#include "platform/metal/Metal.h"

#include "tests/support/DeathTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<int> g_Attempts;

std::shared_ptr<EAGLContext> RecordingFactory(int api)
{
    g_Attempts.push_back(api);
    if (api == 3 && getenv("ZERUZ_TEST_GLES3_FAILS") != nullptr)
        return nullptr;
    return std::make_shared<EAGLContext>(api);
}

std::unique_ptr<ZeruzAppController> MakeController()
{
    auto c = std::make_unique<ZeruzAppController>();
    c->init(WithdrawnHooksOf<ZeruzAppController>());
    return c;
}

TEST(RenderingAPI, TheBuildListIsTriedInOrderUpToThreeEntries)
{
    struct Case
    {
        std::vector<int32_t> listed;
        bool metal;
        bool gles3Fails;
        std::vector<int> attempts;  // GLES contexts asked for
        int chosen;
        bool metalBundleKept;
    };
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
        GetBuildSettings().m_GraphicsAPIs = c.listed;
        SetMetalStandInEnabled(c.metal);
        if (c.gles3Fails)
            setenv("ZERUZ_TEST_GLES3_FAILS", "1", 1);
        else
            unsetenv("ZERUZ_TEST_GLES3_FAILS");
        g_Attempts.clear();
        auto controller = MakeController();
        controller->selectRenderingAPI();
        EXPECT_EQ(g_Attempts, c.attempts) << c.listed.size();
        EXPECT_EQ(controller->selectedRenderingAPI(), c.chosen);
        EXPECT_EQ(ZeruzSelectedRenderingAPI(), c.chosen);
        EXPECT_EQ(controller->metalBundle() != nullptr, c.metalBundleKept);
        EXPECT_EQ(GetMetalDevice() != nullptr, c.chosen == apiMetal);
        EXPECT_EQ(GetEAGLContext() != nullptr, c.chosen == apiOpenGLES2 || c.chosen == apiOpenGLES3);
    }
    unsetenv("ZERUZ_TEST_GLES3_FAILS");
    SetEAGLContextFactory(nullptr);
    SetMetalStandInEnabled(false);
    GetBuildSettings().m_GraphicsAPIs.clear();
}

TEST(RenderingAPI, AskingBeforeAChoiceOrChoosingTwiceStopsWithTheAssertion)
{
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
    static_assert(WithdrawnHooksOf<ZeruzAppController>() == 0);
    ZERUZ_EXPECT_DEATH(MakeAppController<WithCreateZeruzViewImpl>(),
                       "ZeruzAppController: createZeruzViewImpl is deprecated and will not be called. Override createZeruzView");
    ZERUZ_EXPECT_DEATH(MakeAppController<WithCreateViewHierarchyImpl>(),
                       "createViewHierarchyImpl is deprecated and will not be called. Override willStartWithViewController");
    ZERUZ_EXPECT_DEATH(MakeAppController<WithCreateViewHierarchy>(),
                       "createViewHierarchy is deprecated and will not be implemented. Use createUI");
    auto first = MakeAppController<ZeruzAppController>();
    auto second = MakeAppController<ZeruzAppController>();
    EXPECT_EQ(GetAppController(), second.get()) << "the newest controller replaces the earlier one";
}

std::string MakeBundle(const zeruz_test::TempDir& dir, bool managed)
{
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
    app::SetMainBundlePath(bundle);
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
    EXPECT_FALSE(IsDebuggerAttachedToConsole(dir.Write("untraced", "Name:\tx\nTracerPid:\t0\nUid:\t0\n").c_str()));
    EXPECT_TRUE(IsDebuggerAttachedToConsole(dir.Write("traced", "Name:\tx\nTracerPid:\t4242\n").c_str()));
    EXPECT_FALSE(IsDebuggerAttachedToConsole("/proc/self/status")) << "tests do not run under a debugger";
    const std::string noLine = dir.Write("noline", "Name:\tx\n");
    const std::string badValue = dir.Write("bad", "TracerPid:\tzzz\n");
    for (const std::string& path : {dir.File("missing"), noLine, badValue})
        ZERUZ_EXPECT_DEATH(IsDebuggerAttachedToConsole(path.c_str()), "isDebuggerAttachedToConsole, main: junk == 0");
}
}

// Script exceptions end the process only when the boot settings say so.
TEST(StartupSettings, ScriptExceptionsAreFatalOnlyWhenBootSettingsAskForIt)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    const Case cases[] = {{"", 10}, {"script-exceptions-fatal=1\n", 11}, {"script-exceptions-fatal=0\n", 10}};
    for (const Case& c : cases)
    {
        zeruz_test::TempDir dir;
        const std::string bundle = MakeBundle(dir, true);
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

// Start-up mounts the asset-catalog handler for "res:" paths; other paths
// stay with the local file system.
TEST(StartupSettings, AssetCatalogPathsAreServedByTheirOwnHandler)
{
    zeruz_test::TempDir dir;
    const std::string bundle = MakeBundle(dir, true);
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

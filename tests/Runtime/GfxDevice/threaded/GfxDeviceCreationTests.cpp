// Graphics start-up: the threading mode the boot settings and the run ask
// for, how a renderer type resolves it, the sync point setting, and start-up
// with an API that has no back end.
#include "Runtime/GfxDevice/threaded/GfxDeviceCreation.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Feeds chosen boot settings, arguments and processor counts to the mode selection code and
// compares the plain mode numbers that come back. A CreationRun writes those inputs into
// process-wide state and its destructor resets the settings, arguments and hooks, so the object
// has to stay alive while a mode is requested or a device is initialised. The processor count
// travels through this global because the hook function takes no arguments.
int g_CreationTestProcessors = 1;
int CreationTestProcessors()
{
    return g_CreationTestProcessors;
}
int CreationTestApi()
{
    return 7;
}

// Boot settings and command-line arguments for one case; both are emptied
// afterwards.
class CreationRun
{
public:
    CreationRun(std::vector<std::string> settings, std::vector<std::string> arguments, int processors)
    {
        // A null value is enough here: the cases depend on the key being present, not on a text
        // stored with it.
        for (const std::string& key : settings)
            GetBootConfig().Set(key.c_str(), nullptr);
        m_Texts = std::move(arguments);
        // The program name has to go in before the pointers are collected, because inserting moves
        // the strings and would leave earlier data() pointers dangling.
        m_Texts.insert(m_Texts.begin(), "player");
        for (std::string& t : m_Texts)
            m_Arguments.push_back(t.data());
        ParseCommandLine(static_cast<int>(m_Arguments.size()), m_Arguments.data());
        g_CreationTestProcessors = processors;
        GfxDeviceShellHooks hooks;
        hooks.processorCount = &CreationTestProcessors;
        hooks.selectedRenderingAPI = &CreationTestApi;
        SetGfxDeviceShellHooks(hooks);
    }
    ~CreationRun()
    {
        GetBootConfig().Clear();
        // Static storage keeps these pointers valid after the destructor returns, whether or not
        // the parser holds on to them.
        static char program[] = "player";
        static char* none[] = {program};
        ParseCommandLine(1, none);
        SetGfxDeviceShellHooks(GfxDeviceShellHooks());
    }

private:
    std::vector<std::string> m_Texts;
    std::vector<char*> m_Arguments;
};

TEST(GfxThreadingMode, RequestFollowsSettingsRunAndProcessors)
{
    // Direct wins when both force keys are set (4 processors, mode 0). On 8 processors -batchmode
    // gives 1, yet force-gfx-mt still gives 2 in batch mode on a single processor.
    struct Case
    {
        std::vector<std::string> settings;
        std::vector<std::string> arguments;
        int processors;
        int mode;
    } cases[] = {
        {{}, {}, 1, 0},
        {{}, {}, 4, 2},
        {{"force-gfx-direct", "force-gfx-mt"}, {}, 4, 0},
        {{"force-gfx-st"}, {}, 1, 1},
        {{"force-gfx-mt"}, {"-batchmode"}, 1, 2},
        {{}, {"-batchmode"}, 8, 1},
        {{}, {"-runTests"}, 8, 1},
        {{}, {"-automated"}, 8, 1},
        {{"gfx-disable-mt-rendering"}, {}, 8, 0},
    };
    for (const Case& c : cases)
    {
        CreationRun run(c.settings, c.arguments, c.processors);
        EXPECT_EQ(GetRequestedGfxThreadingMode(), c.mode)
            << c.settings.size() << " settings, " << c.arguments.size() << " arguments, " << c.processors;
    }
}

TEST(GfxThreadingMode, RendererResolvesTheRequest)
{
    // The same request can resolve differently: 4 becomes 3 on renderer 16 but stays 4 on 13, and
    // 2 drops to 0 on 17, 1 and 24.
    struct Case
    {
        int requested, renderer, mode;
    } cases[] = {
        {4, 16, 3}, {3, 16, 3}, {5, 16, 5}, {2, 16, 2}, {4, 13, 4},
        // The GLES device runs on the render thread: the request is kept,
        // graphics-jobs modes fall back to 2.
        {0, 11, 0}, {1, 11, 1}, {2, 11, 2}, {3, 11, 2}, {4, 8, 2}, {5, 8, 2},
        {2, 17, 0}, {2, 1, 0}, {2, 24, 0}, {2, 4, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveGfxThreadingMode(c.requested, c.renderer), c.mode) << c.requested << " on " << c.renderer;
}

TEST(GfxThreadingMode, SyncPointSettingIgnoresCaseAndUnknownTexts)
{
    GfxDeviceNull device;
    GetBootConfig().Set("gfx-jobs-sync", "AFTER-SCRIPT-UPDATE");
    ReadGfxJobsSyncPoint(device);
    EXPECT_EQ(device.GetGfxJobsSyncPoint(), 1);
    GetBootConfig().Set("gfx-jobs-sync", "Wait-For-Present");
    ReadGfxJobsSyncPoint(device);
    EXPECT_EQ(device.GetGfxJobsSyncPoint(), 3);
    GetBootConfig().Set("gfx-jobs-sync", "after-everything");
    ReadGfxJobsSyncPoint(device);
    EXPECT_EQ(device.GetGfxJobsSyncPoint(), device.GetDefaultGfxJobsSyncPoint());
    GetBootConfig().Clear();
}

TEST(GfxThreadingMode, ApiWithoutBackEndGivesNoDeviceAndKeepsTheRequest)
{
    EXPECT_EQ(GetRendererForRenderingAPI(2), 8);
    EXPECT_EQ(GetRendererForRenderingAPI(3), 11);
    EXPECT_EQ(GetRendererForRenderingAPI(4), 16);
    EXPECT_EQ(GetRendererForRenderingAPI(7), kGfxRendererNull);
    // A device left by an earlier test would make the null checks below fail.
    DestroyGfxDevice();
    CreationRun run({}, {}, 4);
    EXPECT_FALSE(InitializeGfxDevice());
    EXPECT_EQ(PeekGfxDevice(), nullptr);
    EXPECT_EQ(PeekRealGfxDevice(), nullptr);
    EXPECT_EQ(GetGfxThreadingMode(), 2) << "the requested mode stays";
    // The mode outlives the run, so it is put back for the tests that follow.
    SetGfxThreadingMode(kGfxThreadingModeDirect);
}
}

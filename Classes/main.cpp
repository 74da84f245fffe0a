// zeruz-player [host options] [-- engine options]
#include "Classes/ProcessEntry.h"
#include "Classes/ShellViews.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "platform/app/Application.h"
#include "platform/app/Foundation.h"
#include "platform/foundation/Foundation.h"
#include "platform/ui/UIKit.h"
#include "platform/host/HostOptions.h"
#include "platform/host/HostTable.h"
#include "platform/host/TickScreenshots.h"
#include "platform/host/headless/EventScript.h"
#include "platform/gl/EAGLLayer.h"
#include "platform/gl/FramePNG.h"
#include "platform/metal/Metal.h"
#include "Runtime/Math/RandomState.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Modules/Video/Platform/AVFoundationMediaLoader.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string ExecutableFolder()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string s(path);
    size_t slash = s.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : s.substr(0, slash));
}

std::string g_ScreenshotPath;
bool g_ScreenshotFailed = false;
bool g_ScreenshotHandled = false;

// The displays hand over the last presented frame as they are released.
void WriteScreenshot(const EAGLFrame& frame)
{
    g_ScreenshotHandled = true;
    std::string error;
    if (!WriteFramePNG(frame, g_ScreenshotPath, error))
    {
        fprintf(stderr, "zeruz-player: --screenshot: %s\n", error.c_str());
        g_ScreenshotFailed = true;
    }
}
}

int main(int argc, char** argv)
{
    // The start-up clock starts before anything else of the process.
    EngineRecordStartupTime();

    host::SetHostOptionSupported("--metal", true);
    host::SetHostOptionSupported("--trace-time", true);
    host::SetHostOptionSupported("--screenshot", true);
    host::SetHostOptionSupported("--device", true);
    host::SetHostOptionSupported("--audio-wav", true);
    host::SetHostOptionSupported("--screenshot-at", true);
    host::HostOptions options;
    std::string error;
    if (!host::ParseHostOptions(argc, argv, options, error))
    {
        fprintf(stderr, "zeruz-player: %s\nusage: zeruz-player [host options] [-- engine options]\n", error.c_str());
        return 2;
    }
    if (options.help)
    {
        fputs(host::HostOptionsHelp(), stdout);
        return 0;
    }
    if (options.version)
    {
        printf("%s\n", EngineBuildVersionLine());
        return 0;
    }
    if (!host::CheckHostOutputPaths(options, error))
    {
        fprintf(stderr, "zeruz-player: %s\n", error.c_str());
        return 2;
    }
    if (!options.events.empty())
    {
        std::vector<headless::ScriptEvent> events;
        if (!headless::LoadEventScript(options.events, events, error))
        {
            fprintf(stderr, "zeruz-player: --events: %s\n", error.c_str());
            return 2;
        }
        headless::KeepLoadedEventScript(options.events, std::move(events));
    }
    if (!options.device.empty())
    {
        foundation::DeviceProfile profile;
        if (!foundation::LoadDeviceProfile(options.device, profile, error))
        {
            fprintf(stderr, "zeruz-player: --device: %s\n", error.c_str());
            return 2;
        }
        foundation::SetCurrentDeviceProfile(profile);
        ui::ApplyDeviceProfile(profile);
    }
    for (const std::string& option : options.notYetSupported)
        fprintf(stderr, "zeruz-player: %s is not supported yet; ignored\n", option.c_str());

    app::SetMainBundlePath(options.bundle.empty() ? ExecutableFolder() + "/Game" : options.bundle);
    SetMetalStandInEnabled(options.metal);
    SetEngineFrameTrace(options.traceTime);
    SetEngineFirstScenePrint(options.printScene);
    SetEngineComponentsPrintFrame(options.printComponentsAt);
    SetEngineFirstSceneRequired(true);
    if (!options.screenshot.empty())
    {
        g_ScreenshotPath = options.screenshot;
        SetDisplayCleanupFrameHandler(&WriteScreenshot);
    }
    // Presented frames are read back only for the screenshots that ask for
    // them (a window gets its frames either way): every frame for the last
    // one, the shot ticks' for --screenshot-at (TickScreenshots).
    SetEAGLPresentReadBack(!options.screenshot.empty());

    const host::HostEntry& entry = host::ChooseHost(options);
    // The headless host replays a run exactly (its clock is virtual and its
    // audio mix stepped by it), so the random generator starts from the same
    // state every time instead of from the device's random bytes.
    if (std::string(entry.name) == "headless")
    {
        uint32_t* state = GetRandomState();
        const uint32_t fixed[4] = {0x2545F491u, 0x9E3779B9u, 0x6A09E667u, 0xBB67AE85u};
        std::copy(fixed, fixed + 4, state);
        // Loads land in the same frames too, however busy the machine is.
        PreloadManager::SetCompletesEachFrame(true);
        // And clips start in the same frames: their asset loads are waited for.
        AVFoundationMediaLoader::SetWaitsForLoads(true);
    }
    std::unique_ptr<app::Host> hostObject = entry.create(options);
    app::SetApplicationHost(hostObject.get());
    host::TickScreenshots tickShots(options.screenshotsAt, &CopyMainDisplayPresentedFrame, !options.screenshot.empty());
    hostObject->runLoopCreated = [&tickShots](app::RunLoop& loop) { tickShots.Install(loop); };

    // The engine keeps argv: these strings live until the process ends.
    static std::vector<std::string> engineArguments;
    static std::vector<char*> engineArgv;
    engineArguments = options.engineArguments;
    for (std::string& a : engineArguments)
        engineArgv.push_back(a.data());
    engineArgv.push_back(nullptr);
    int status = ZeruzProcessEntry(static_cast<int>(engineArguments.size()), engineArgv.data());
    MTLStandInStopDevices();
    PrintEngineFrameTimeSummary();
    app::SetApplicationHost(nullptr);
    if (!options.screenshot.empty() && !g_ScreenshotHandled)
    {
        fprintf(stderr, "zeruz-player: --screenshot: no frame was presented; %s was not written\n", options.screenshot.c_str());
        g_ScreenshotFailed = true;
    }
    if (!tickShots.Finish())
        g_ScreenshotFailed = true;
    return g_ScreenshotFailed && status == 0 ? 1 : status;
}

// The delegate's life-cycle rules on a started engine.  The scenario runs in
// a child process (the engine's state is process-wide); a failed check ends
// the child with the check's text.
#include "Classes/ZeruzAppController.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "Runtime/BaseClasses/MessageBroadcast.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/Player.h"
#include "platform/app/Foundation.h"
#include "platform/app/RunLoop.h"
#include "platform/app/Screen.h"
#include "platform/host/headless/HeadlessHost.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

#include "tests/Classes/ScenarioCheck.h"
#include "tests/support/DeathTest.h"
#include "tests/support/FreshCopy.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace
{
std::vector<std::pair<std::string, bool>> g_Messages;

void Record(const char* message, bool argument)
{
    g_Messages.emplace_back(message, argument);
}

int Count(const char* message, bool argument)
{
    int n = 0;
    for (const auto& m : g_Messages)
        n += m.first == message && m.second == argument;
    return n;
}

struct NoHost : app::Host
{
    const char* Name() const override { return "none"; }
    bool Start(app::Application&) override { return true; }
};

void Scenario(const std::string& bundle)
{
    // Presents are counted as each frame ends: no render thread.
    GetBootConfig().Set("force-gfx-direct", nullptr);
    app::ManualClock clock;
    app::RunLoop loop(clock);
    app::SetMainRunLoop(&loop);
    app::MainScreen().maximumFramesPerSecond = 60;
    app::SetMainBundlePath(bundle);
    SetMessageBroadcastListener(&Record);
    NoHost host;
    app::Application application(host, nullptr);
    auto delegate = MakeAppController<ZeruzAppController>();
    auto* c = static_cast<ZeruzAppController*>(delegate.get());
    auto turns = [&](int n) {
        for (int i = 0; i < n; ++i)
            loop.RunOnce(true);
    };

    c->DidFinishLaunchingWithOptions(application, {});
    CHECK(c->window() != nullptr && c->window()->isKeyWindow());
    c->DidBecomeActive(application);
    CHECK(!c->engineReady());
    turns(1);
    CHECK(c->engineReady());
    CHECK(c->zeruzDisplayLink() != nullptr);
    CHECK(c->graphicsInitialized());
    // Of the two frames showGameUI renders only the repaint is presented;
    // every tick's frame is.
    CHECK(c->mainDisplay() != nullptr && c->mainDisplay()->presents() == 1);
    const unsigned long long framesAtStart = GetPlayerLoopFrameCount();
    turns(3);
    CHECK(GetPlayerLoopFrameCount() == framesAtStart + 3);
    CHECK(c->mainDisplay()->presents() == 4);

    // Resigning pauses, sends one pause message and shows the snapshot once
    // the deferred step runs.
    g_Messages.clear();
    c->WillResignActive(application);
    CHECK(EngineIsPaused());
    CHECK(Count("OnApplicationPause", true) == 1);
    CHECK(Count("OnApplicationFocus", false) == 1);
    CHECK(c->snapshotViewController() == nullptr);
    const unsigned long long framesAtResign = GetPlayerLoopFrameCount();
    turns(4);
    CHECK(c->snapshotViewController() != nullptr);
    CHECK(GetPlayerLoopFrameCount() == framesAtResign);  // inactive: ticks do nothing

    // Becoming active undoes that pause; the resume message comes with the
    // next frame.
    c->DidBecomeActive(application);
    CHECK(!EngineIsPaused());
    turns(3);
    CHECK(c->snapshotViewController() == nullptr);
    CHECK(Count("OnApplicationPause", true) == 1);
    CHECK(Count("OnApplicationPause", false) == 1);
    CHECK(GetPlayerLoopFrameCount() > framesAtResign);

    // A pause the scripts set survives the trip: no message, no snapshot.
    c->setPaused(true);
    g_Messages.clear();
    c->WillResignActive(application);
    turns(2);
    CHECK(c->snapshotViewController() == nullptr);
    c->DidBecomeActive(application);
    turns(2);
    CHECK(EngineIsPaused());
    CHECK(Count("OnApplicationPause", true) + Count("OnApplicationPause", false) == 0);
    c->setPaused(false);

    // A snapshot that is itself presenting another controller when it should
    // go is removed once that one is gone (it is tried again every 0.05 s).
    c->WillResignActive(application);
    turns(2);
    UIViewController* snapshot = c->snapshotViewController();
    CHECK(snapshot != nullptr && snapshot->presentingViewController() == c->rootViewController());
    UIViewController alert;
    snapshot->presentViewController(&alert);
    c->DidBecomeActive(application);
    turns(6);
    CHECK(c->snapshotViewController() == snapshot);
    snapshot->dismissViewController();
    const double dismissedAt = clock.Now();
    while (c->snapshotViewController() != nullptr && clock.Now() < dismissedAt + 1.0)
        turns(1);
    CHECK(c->snapshotViewController() == nullptr);
    CHECK(clock.Now() - dismissedAt <= 0.05 + 1e-9);
    CHECK(c->rootViewController()->presentedViewController() == nullptr);

    // Resign and become active before the deferred step ran: no snapshot.
    c->WillResignActive(application);
    c->DidBecomeActive(application);
    turns(3);
    CHECK(c->snapshotViewController() == nullptr);

    // Termination shuts the engine down and ends the frames.
    c->WillTerminate(application);
    CHECK(!IsEngineInitialized());
    CHECK(c->zeruzDisplayLink() == nullptr);
    app::SetMainRunLoop(nullptr);
    exit(0);
}

TEST(AppControllerLifeCycle, PauseFocusAndSnapshotFollowTheRules)
{
    zeruz_test::TempDir dir;
    dir.Write("Data/Managed/.keep", "");
    zeruz_test::WriteDemoManagers(dir, "Data");
    const std::string bundle = dir.Path();
    ZERUZ_EXPECT_EXIT(Scenario(bundle), testing::ExitedWithCode(0), "");
}
}

// ---- the life cycle through the headless host ----
namespace
{
void PrintMessage(const char* message, bool argument)
{
    printf("engine: %s(%s)\n", message, argument ? "true" : "false");
}

void PrintPauseState(int state)
{
    printf("engine: pauseStateChanged(%d)\n", state);
}

void PrintLowMemory()
{
    printf("engine: lowMemory\n");
}

// What the scripts do: pause the game themselves at 1.0 s.
class ScriptPausingController : public ZeruzAppController
{
public:
    bool DidFinishLaunchingWithOptions(app::Application& a, const app::LaunchOptions& o) override
    {
        const bool ok = ZeruzAppController::DidFinishLaunchingWithOptions(a, o);
        a.GetRunLoop().PostDelayed([this] {
            printf("script: pause\n");
            setPaused(true);
        }, 1.0);
        return ok;
    }
};

// Names the bundle of the scenario a fresh copy of this binary runs.
const char kHeadlessScenarioVariable[] = "ZERUZ_HEADLESS_SCENARIO_BUNDLE";

void HeadlessScenario(const std::string& bundle, const std::string& outPath)
{
    FILE* out = fopen(outPath.c_str(), "w");
    CHECK(out != nullptr);
    fflush(stdout);
    dup2(fileno(out), 1);
    app::SetMainBundlePath(bundle);
    SetMessageBroadcastListener(&PrintMessage);
    ManagedCallListener managed;
    managed.callLowMemory = [] { printf("engine: CallLowMemory\n"); };
    managed.invokeFocusChanged = [](bool focused) { printf("engine: InvokeFocusChanged(%s)\n", focused ? "true" : "false"); };
    SetManagedCallListener(managed);
    GetEngineCallbackRegistry().pauseStateChanged.Register(&PrintPauseState);
    GetEngineCallbackRegistry().lowMemory.Register(&PrintLowMemory);

    using E = app::LifecycleEvent;
    headless::HeadlessOptions options;
    auto at = [&](double time, E event) {
        headless::ScriptEvent e;
        e.time = time;
        e.kind = headless::ScriptEvent::kLifecycle;
        e.lifecycle = event;
        options.events.push_back(e);
    };
    at(0.5, E::kResignActive);
    at(0.6, E::kEnterBackground);
    at(0.7, E::kMemoryWarning);
    at(0.8, E::kEnterForeground);
    at(0.9, E::kBecomeActive);
    at(1.1, E::kResignActive);
    at(1.2, E::kEnterBackground);
    at(1.3, E::kEnterForeground);
    at(1.4, E::kBecomeActive);
    at(1.5, E::kTerminate);
    headless::HeadlessHost host(options);
    app::Application application(host, MakeAppController<ScriptPausingController>());
    const int status = application.Run();
    fflush(stdout);
    exit(status == 0 ? 0 : 3);
}

TEST(AppControllerLifeCycle, HeadlessHostEventsGiveTheConsoleLinesAndEngineCallsInOrder)
{
    if (const char* bundle = getenv(kHeadlessScenarioVariable))
        HeadlessScenario(bundle, std::string(bundle) + "/out.txt");
    zeruz_test::TempDir dir;
    dir.Write("Data/Managed/.keep", "");
    zeruz_test::WriteDemoManagers(dir, "Data");
    const std::string out = dir.File("out.txt");
    // The engine's state is process-wide: the scenario runs in a child,
    // which writes its console to the file.  The child is a fresh copy of
    // this binary: one forked from a process whose earlier cases drew would
    // inherit the software rasteriser without the threads it waits on, and
    // hang.
    const int status = zeruz_test::RunThisCaseInAFreshCopy(kHeadlessScenarioVariable, dir.Path());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::vector<std::string> lines;
    std::istringstream in(zeruz_test::ReadFile(out));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("->", 0) == 0 || line.rfind("WARNING ->", 0) == 0 || line.rfind("engine: ", 0) == 0 || line.rfind("script: ", 0) == 0)
            lines.push_back(line);
    const std::vector<std::string> expected = {
        "-> applicationDidFinishLaunching()",
        "-> applicationDidBecomeActive()",
        // Focus starts true, so the start's focus call is no change.
        // Resigning: focus goes, the queued pause message goes out with the
        // last frame, then the hard pause (no second message).
        "-> applicationWillResignActive()",
        "engine: InvokeFocusChanged(false)",
        "engine: OnApplicationFocus(false)",
        "engine: OnApplicationPause(true)",
        "engine: pauseStateChanged(2)",
        "-> applicationDidEnterBackground()",
        "WARNING -> applicationDidReceiveMemoryWarning()",
        "engine: lowMemory",
        "engine: CallLowMemory",
        "-> applicationWillEnterForeground()",
        // Back: the pause resigning caused is undone; the resume message
        // comes with the next frame.
        "-> applicationDidBecomeActive()",
        "engine: pauseStateChanged(0)",
        "engine: InvokeFocusChanged(true)",
        "engine: OnApplicationFocus(true)",
        "engine: OnApplicationPause(false)",
        // The scripts pause: that pause survives the trip to the background.
        "script: pause",
        "engine: OnApplicationPause(true)",
        "engine: pauseStateChanged(2)",
        "-> applicationWillResignActive()",
        "engine: InvokeFocusChanged(false)",
        "engine: OnApplicationFocus(false)",
        "-> applicationDidEnterBackground()",
        "-> applicationWillEnterForeground()",
        "-> applicationDidBecomeActive()",
        "engine: InvokeFocusChanged(true)",
        "engine: OnApplicationFocus(true)",
        // Termination shuts the engine down, which tells the scripts.
        "-> applicationWillTerminate()",
        "engine: OnApplicationQuit(false)",
    };
    EXPECT_EQ(lines, expected);
}
}

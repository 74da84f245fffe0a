// The delegate's life-cycle rules on a started engine.  The scenario runs in
// a child process (the engine's state is process-wide); a failed check ends
// the child with the check's text.
#include "Classes/ZeruzAppController.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "Runtime/BaseClasses/MessageBroadcast.h"
#include "Runtime/Misc/Player.h"
#include "platform/app/Foundation.h"
#include "platform/app/RunLoop.h"
#include "platform/app/Screen.h"

#include "tests/support/DeathTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
#define CHECK(cond)                                                          \
    do                                                                       \
    {                                                                        \
        if (!(cond))                                                         \
        {                                                                    \
            fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #cond); \
            exit(10);                                                        \
        }                                                                    \
    } while (0)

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
    CHECK(c->window() != nullptr && c->window()->keyAndVisible);
    c->DidBecomeActive(application);
    CHECK(!c->engineReady());
    turns(1);
    CHECK(c->engineReady());
    CHECK(c->zeruzDisplayLink() != nullptr);
    CHECK(c->graphicsInitialized());
    // The frame showGameUI renders is not presented; every tick's frame is.
    CHECK(c->mainDisplay() != nullptr && c->mainDisplay()->presents() == 0);
    const unsigned long long framesAtStart = GetPlayerLoopFrameCount();
    turns(3);
    CHECK(GetPlayerLoopFrameCount() == framesAtStart + 3);
    CHECK(c->mainDisplay()->presents() == 3);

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
    dir.Write("Data/globalgamemanagers", zeruz_test::DemoGlobalGameManagers());
    const std::string bundle = dir.Path();
    ZERUZ_EXPECT_EXIT(Scenario(bundle), testing::ExitedWithCode(0), "");
}
}

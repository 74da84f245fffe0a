/*
 * Runs the application object under a scripted host and compares the delegate calls it makes with
 * expected sequences. When the run loop is created, the host posts its events to it at set times
 * on a manual clock; the application turns them into delegate calls, and each call adds its name
 * to one global list. Since that list outlives a run, it has to be cleared before a run whose
 * calls are checked. The clock and the application host are installed through global setters, so
 * they must be removed before the host object goes away.
 */
#include "platform/app/Application.h"
#include "platform/app/DisplayLink.h"
#include "platform/app/Screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Calls;

class RecordingDelegate : public app::ApplicationDelegate
{
public:
    bool WillFinishLaunchingWithOptions(app::Application&, const app::LaunchOptions&) override { return Note("willFinish"); }
    bool DidFinishLaunchingWithOptions(app::Application&, const app::LaunchOptions&) override { return Note("didFinish"); }
    void DidBecomeActive(app::Application&) override { Note("active"); }
    void WillResignActive(app::Application&) override { Note("resign"); }
    void DidEnterBackground(app::Application&) override { Note("background"); }
    void WillEnterForeground(app::Application&) override { Note("foreground"); }
    void DidReceiveMemoryWarning(app::Application&) override { Note("memory"); }
    void WillTerminate(app::Application&) override { Note("terminate"); }

private:
    // Returning true lets both launch callbacks accept the launch in one statement; the void
    // callbacks drop the result.
    static bool Note(const char* what)
    {
        g_Calls.push_back(what);
        return true;
    }
};

// A host on a manual clock that plays a list of life-cycle events, one per
// virtual second, and ticks a display link so runs can end by tick count.
class ScriptedHost : public app::Host
{
public:
    explicit ScriptedHost(std::vector<app::LifecycleEvent> events) : m_Events(std::move(events)) {}
    const char* Name() const override { return "scripted"; }
    bool Start(app::Application&) override
    {
        // The clock is a member of this host but is installed for the whole application, so Stop
        // takes it out again before the host can be destroyed.
        app::SetClock(&m_Clock);
        return m_StartSucceeds;
    }
    void DidCreateRunLoop(app::Application& a, app::RunLoop& loop) override
    {
        double t = 1.0;
        for (app::LifecycleEvent e : m_Events)
        {
            // The event is captured by value because the loop variable is gone when the post runs;
            // the application is captured by reference and must outlive the loop.
            loop.PostAt([&a, e] { a.HandleLifecycleEvent(e); }, t);
            t += 1.0;
        }
        // The callback is empty because only the ticks matter. The link stays idle unless
        // m_WithLink adds it to the loop.
        m_Link = std::make_unique<app::DisplayLink>([](app::DisplayLink&) {});
        if (m_WithLink)
            m_Link->AddToRunLoop(loop);
    }
    void Stop(app::Application&) override { app::SetClock(nullptr); }

    bool m_StartSucceeds = true;
    bool m_WithLink = false;
    app::ManualClock m_Clock;

private:
    std::vector<app::LifecycleEvent> m_Events;
    std::unique_ptr<app::DisplayLink> m_Link;
};

using E = app::LifecycleEvent;

TEST(Application, LifeCycleEventsReachTheDelegateInDeviceOrder)
{
    struct Case
    {
        std::vector<E> events;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> launch = {"willFinish", "didFinish", "active"};
    // Puts the calls of a case between the three launch calls and the final terminate, so an empty
    // tail still expects four calls.
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = launch;
        all.insert(all.end(), tail.begin(), tail.end());
        all.push_back("terminate");
        return all;
    };
    const Case cases[] = {
        {{}, with({})},
        {{E::kResignActive, E::kBecomeActive}, with({"resign", "active"})},
        // Backgrounding resigns first; becoming active again enters the
        // foreground first.
        {{E::kEnterBackground, E::kBecomeActive}, with({"resign", "background", "foreground", "active"})},
        // Events that make no sense in the state are ignored.
        {{E::kBecomeActive, E::kEnterForeground, E::kResignActive, E::kResignActive}, with({"resign"})},
        {{E::kMemoryWarning}, with({"memory"})},
        // Nothing reaches the delegate after termination began.
        {{E::kTerminate, E::kResignActive}, with({})},
    };
    for (const Case& c : cases)
    {
        g_Calls.clear();
        // Host and application are new for each case, as a finished run leaves the application in
        // the not running state.
        ScriptedHost host(c.events);
        app::Application application(host, std::make_unique<RecordingDelegate>());
        EXPECT_EQ(application.Run(), 0);
        EXPECT_EQ(g_Calls, c.calls);
        EXPECT_EQ(application.State(), app::ApplicationState::kNotRunning);
    }
}

TEST(Application, TerminatesAfterTheGivenDisplayLinkTicks)
{
    for (long long frames : {0LL, 1LL, 7LL})
    {
        g_Calls.clear();
        ScriptedHost host({});
        host.m_WithLink = true;
        // Zero is a real limit and not a way to say unlimited: that run ends with no tick and the
        // clock still at 0. At 60 ticks a second, 7 ticks end at 7 / 60, about 0.117 s.
        host.terminateAfterTicks = frames;
        app::MainScreen().maximumFramesPerSecond = 60;
        app::Application application(host, std::make_unique<RecordingDelegate>());
        EXPECT_EQ(application.Run(), 0);
        EXPECT_EQ(application.DisplayLinkTicks(), static_cast<unsigned long long>(frames));
        EXPECT_DOUBLE_EQ(host.m_Clock.Now(), static_cast<double>(frames) / 60.0);
        ASSERT_FALSE(g_Calls.empty());
        EXPECT_EQ(g_Calls.back(), "terminate");
    }
}

TEST(Application, MainCreatesTheDelegateByClassNameAndRefusesUnknownOnes)
{
    app::RegisterDelegateClass("RecordingDelegate", [] { return std::unique_ptr<app::ApplicationDelegate>(new RecordingDelegate()); });
    ScriptedHost host({});
    // The host is a local object reached through a global pointer, so the pointer is cleared
    // before the test returns.
    app::SetApplicationHost(&host);
    char name[] = "test";
    char* argv[] = {name, nullptr};
    g_Calls.clear();
    EXPECT_EQ(app::UIApplicationMain(1, argv, nullptr, "RecordingDelegate"), 0);
    EXPECT_EQ(g_Calls.front(), "willFinish");
    EXPECT_EQ(app::UIApplicationMain(1, argv, nullptr, "NoSuchDelegate"), 1);
    host.m_StartSucceeds = false;
    g_Calls.clear();
    EXPECT_EQ(app::UIApplicationMain(1, argv, nullptr, "RecordingDelegate"), 1);
    EXPECT_TRUE(g_Calls.empty()) << "a host that cannot start launches nothing";
    app::SetApplicationHost(nullptr);
    // Start installs the clock even when it reports failure, so the test removes it itself after
    // the failed launch.
    app::SetClock(nullptr);
}
}

#include "platform/app/DisplayLink.h"
#include "platform/app/Screen.h"
#include "platform/host/sdl/SdlHost.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
class TickingDelegate : public app::ApplicationDelegate
{
public:
    bool DidFinishLaunchingWithOptions(app::Application& a, const app::LaunchOptions&) override
    {
        m_Link = std::make_unique<app::DisplayLink>([this](app::DisplayLink& l) {
            ++ticks;
            stamps.push_back(l.Timestamp());
        });
        m_Link->AddToRunLoop(a.GetRunLoop());
        return true;
    }
    int ticks = 0;
    std::vector<double> stamps;

private:
    std::unique_ptr<app::DisplayLink> m_Link;
};

// SDL's dummy video driver gives a window without a display, so the desktop
// host's loop runs here too, on the real clock.
TEST(SdlHost, RunsFramesFromTheDisplayLinkOnTheRealClockAndQuits)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    sdlhost::SdlHost host;
    host.terminateAfterTicks = 4;
    auto delegate = std::make_unique<TickingDelegate>();
    TickingDelegate* d = delegate.get();
    app::Application application(host, std::move(delegate));
    ASSERT_EQ(application.Run(), 0);
    EXPECT_EQ(d->ticks, 4);
    ASSERT_EQ(d->stamps.size(), 4u);
    const double period = 1.0 / app::MainScreen().maximumFramesPerSecond;
    for (size_t i = 1; i < d->stamps.size(); ++i)
    {
        // Deadlines stay on the grid: a multiple of the period apart.
        const double steps = (d->stamps[i] - d->stamps[i - 1]) / period;
        EXPECT_NEAR(steps, std::round(steps), 1e-6);
        EXPECT_GE(steps, 1.0 - 1e-6);
    }
    unsetenv("SDL_VIDEODRIVER");
}
}

namespace
{
class LifeCycleRecorder : public app::ApplicationDelegate
{
public:
    bool DidFinishLaunchingWithOptions(app::Application& a, const app::LaunchOptions&) override
    {
        m_Link = std::make_unique<app::DisplayLink>([this](app::DisplayLink&) {
            // Once running, the window system reports what the user does.
            if (++m_Ticks != 2)
                return;
            for (Uint8 what : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED,
                               SDL_WINDOWEVENT_CLOSE})
            {
                SDL_Event e;
                SDL_zero(e);
                e.type = SDL_WINDOWEVENT;
                e.window.event = what;
                SDL_PushEvent(&e);
            }
        });
        m_Link->AddToRunLoop(a.GetRunLoop());
        return true;
    }
    void DidBecomeActive(app::Application&) override { calls.push_back("become active"); }
    void WillResignActive(app::Application&) override { calls.push_back("resign active"); }
    void DidEnterBackground(app::Application&) override { calls.push_back("background"); }
    void WillEnterForeground(app::Application&) override { calls.push_back("foreground"); }
    void WillTerminate(app::Application&) override { calls.push_back("terminate"); }
    std::vector<std::string> calls;

private:
    std::unique_ptr<app::DisplayLink> m_Link;
    int m_Ticks = 0;
};

TEST(SdlHost, FocusAndMinimisingBecomeTheLifeCycleAndClosingTheWindowTerminates)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    sdlhost::SdlHost host;
    host.terminateAfterTicks = 600;  // a safety net: the close ends it long before
    auto delegate = std::make_unique<LifeCycleRecorder>();
    LifeCycleRecorder* d = delegate.get();
    app::Application application(host, std::move(delegate));
    ASSERT_EQ(application.Run(), 0);
    const std::vector<std::string> expected = {"become active", "resign active", "background", "foreground", "become active", "terminate"};
    EXPECT_EQ(d->calls, expected);
    unsetenv("SDL_VIDEODRIVER");
}
}

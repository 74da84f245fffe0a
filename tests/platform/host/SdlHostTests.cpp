#include "platform/app/DisplayLink.h"
#include "platform/app/Screen.h"
#include "platform/host/sdl/SdlHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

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

#include <SDL.h>

namespace
{
// Fingers pushed into SDL's queue arrive as touches in window points, each
// finger with its own id; mouse events SDL makes up from them are ignored.
class FingerDelegate : public app::ApplicationDelegate
{
public:
    bool DidFinishLaunchingWithOptions(app::Application& a, const app::LaunchOptions&) override
    {
        a.SetInputEventHandler([this](const app::InputEvent& e) { events.push_back(e); });
        m_Link = std::make_unique<app::DisplayLink>([](app::DisplayLink&) {});
        m_Link->AddToRunLoop(a.GetRunLoop());
        auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
            SDL_Event e{};
            e.type = type;
            e.tfinger.fingerId = id;
            e.tfinger.x = x;
            e.tfinger.y = y;
            SDL_PushEvent(&e);
        };
        finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f);
        finger(SDL_FINGERDOWN, 78, 0.1f, 0.1f);
        finger(SDL_FINGERMOTION, 77, 0.75f, 0.25f);
        finger(SDL_FINGERUP, 77, 0.75f, 0.25f);
        SDL_Event mouse{};
        mouse.type = SDL_MOUSEBUTTONDOWN;
        mouse.button.button = SDL_BUTTON_LEFT;
        mouse.button.which = SDL_TOUCH_MOUSEID;
        SDL_PushEvent(&mouse);
        return true;
    }
    std::vector<app::InputEvent> events;

private:
    std::unique_ptr<app::DisplayLink> m_Link;
};

TEST(SdlHost, FingersBecomeTouches)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    sdlhost::SdlHost host;
    host.terminateAfterTicks = 2;
    auto delegate = std::make_unique<FingerDelegate>();
    FingerDelegate* d = delegate.get();
    app::Application application(host, std::move(delegate));
    ASSERT_EQ(application.Run(), 0);
    const float w = static_cast<float>(app::MainScreen().widthPoints), h = static_cast<float>(app::MainScreen().heightPoints);
    ASSERT_EQ(d->events.size(), 4u);
    EXPECT_EQ(d->events[0].type, app::InputEvent::kTouchBegan);
    EXPECT_FLOAT_EQ(d->events[0].x, 0.5f * w);
    EXPECT_FLOAT_EQ(d->events[0].y, 0.25f * h);
    EXPECT_EQ(d->events[1].type, app::InputEvent::kTouchBegan);
    EXPECT_NE(d->events[1].touchId, d->events[0].touchId);
    EXPECT_NE(d->events[0].touchId, 0);  // 0 is the mouse's
    EXPECT_EQ(d->events[2].type, app::InputEvent::kTouchMoved);
    EXPECT_EQ(d->events[2].touchId, d->events[0].touchId);
    EXPECT_FLOAT_EQ(d->events[2].x, 0.75f * w);
    EXPECT_EQ(d->events[3].type, app::InputEvent::kTouchEnded);
    EXPECT_EQ(d->events[3].touchId, d->events[0].touchId);
    unsetenv("SDL_VIDEODRIVER");
}
}

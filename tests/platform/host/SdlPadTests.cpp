// The desktop host's pads: the keyboard as an extended pad, and an events
// script's controllers played through SDL's virtual game controllers, which
// reach the game through the same controller poll as a person's pad.
#include "platform/app/DisplayLink.h"
#include "platform/controller/GameController.h"
#include "platform/host/headless/EventScript.h"
#include "platform/host/sdl/SdlHost.h"
#include "platform/host/sdl/SdlInput.h"
#include "tests/support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct PadKey
{
    SDL_Keycode key;
    const char* element;
    float x, y;  // the left stick's values while the key is held
};

float ElementValue(gc::GCController& c, const std::string& element)
{
    gc::GCExtendedGamepad& p = *c.extendedGamepad();
    if (element == "a")
        return p.buttonA().value();
    if (element == "b")
        return p.buttonB().value();
    if (element == "x")
        return p.buttonX().value();
    if (element == "y")
        return p.buttonY().value();
    if (element == "menu")
        return p.buttonMenu().value();
    return -1.0f;
}

// Each pad key alone: the arrows move the left stick a whole step (y up),
// Z X C V press A B X Y, Enter the menu button; the release lets go.
TEST(SdlPads, TheKeyboardIsAnExtendedPadThatConnectsAtItsFirstKey)
{
    const PadKey keys[] = {
        {SDLK_LEFT, "", -1, 0}, {SDLK_RIGHT, "", 1, 0}, {SDLK_UP, "", 0, 1}, {SDLK_DOWN, "", 0, -1},
        {SDLK_z, "a", 0, 0},    {SDLK_x, "b", 0, 0},    {SDLK_c, "x", 0, 0}, {SDLK_v, "y", 0, 0},
        {SDLK_RETURN, "menu", 0, 0},
    };
    gc::SetControllerSource(gc::ControllerSource::kAttached);
    for (const PadKey& k : keys)
    {
        SCOPED_TRACE(SDL_GetKeyName(k.key));
        sdlhost::KeyboardPad pad;
        // Keys that are not the pad's leave it unconnected.
        EXPECT_FALSE(pad.HandleKey(SDLK_q, true));
        EXPECT_TRUE(gc::GCController::controllers().empty());
        ASSERT_TRUE(pad.HandleKey(k.key, true));
        const auto connected = gc::GCController::controllers();
        ASSERT_EQ(connected.size(), 1u);
        ASSERT_EQ(connected[0], pad.Controller());
        EXPECT_EQ(connected[0]->vendorName(), "Keyboard");
        ASSERT_NE(connected[0]->extendedGamepad(), nullptr);
        gc::GCExtendedGamepad& g = *connected[0]->extendedGamepad();
        EXPECT_FLOAT_EQ(g.leftThumbstick().xAxis().value(), k.x);
        EXPECT_FLOAT_EQ(g.leftThumbstick().yAxis().value(), k.y);
        if (k.element[0] != '\0')
            EXPECT_FLOAT_EQ(ElementValue(*connected[0], k.element), 1.0f);
        ASSERT_TRUE(pad.HandleKey(k.key, false));
        EXPECT_FLOAT_EQ(g.leftThumbstick().xAxis().value(), 0.0f);
        EXPECT_FLOAT_EQ(g.leftThumbstick().yAxis().value(), 0.0f);
        if (k.element[0] != '\0')
            EXPECT_FLOAT_EQ(ElementValue(*connected[0], k.element), 0.0f);
        pad.Reset();
        EXPECT_TRUE(gc::GCController::controllers().empty());
    }
    gc::SetControllerSource(gc::ControllerSource::kNone);
}

// Arrows held together add up (left and right cancel); Escape presses
// pause once per press; a release of a key held before the pad connected
// connects nothing.
TEST(SdlPads, KeyboardArrowsCombineAndEscapeIsThePauseButton)
{
    gc::SetControllerSource(gc::ControllerSource::kAttached);
    sdlhost::KeyboardPad pad;
    EXPECT_TRUE(pad.HandleKey(SDLK_UP, false));
    EXPECT_EQ(pad.Controller(), nullptr);
    ASSERT_TRUE(pad.HandleKey(SDLK_UP, true));
    ASSERT_TRUE(pad.HandleKey(SDLK_RIGHT, true));
    gc::GCExtendedGamepad& g = *pad.Controller()->extendedGamepad();
    EXPECT_FLOAT_EQ(g.leftThumbstick().xAxis().value(), 1.0f);
    EXPECT_FLOAT_EQ(g.leftThumbstick().yAxis().value(), 1.0f);
    ASSERT_TRUE(pad.HandleKey(SDLK_LEFT, true));
    EXPECT_FLOAT_EQ(g.leftThumbstick().xAxis().value(), 0.0f);
    ASSERT_TRUE(pad.HandleKey(SDLK_UP, false));
    EXPECT_FLOAT_EQ(g.leftThumbstick().yAxis().value(), 0.0f);
    int pauses = 0;
    pad.Controller()->setControllerPausedHandler([&pauses](gc::GCController&) { ++pauses; });
    ASSERT_TRUE(pad.HandleKey(SDLK_ESCAPE, true));
    ASSERT_TRUE(pad.HandleKey(SDLK_ESCAPE, false));
    EXPECT_EQ(pauses, 1);
    pad.Reset();
    gc::SetControllerSource(gc::ControllerSource::kNone);
}

headless::ScriptControllerEvent ControllerEvent(headless::ScriptControllerEvent::Action action, int element = 0, double v0 = 0.0, double v1 = 0.0)
{
    headless::ScriptControllerEvent e;
    e.action = action;
    e.id = 3;
    e.element = element;
    e.values[0] = v0;
    e.values[1] = v1;
    e.vendor = "Script Pad";
    return e;
}

class NoDelegate : public app::ApplicationDelegate
{
};

// A script's extended pad is an SDL virtual game controller: SDL's poll
// connects it under the script's vendor name, its buttons, d-pad, sticks
// (y up) and triggers come through, its pause press is held until a poll
// has seen it, and its disconnect removes it.
TEST(SdlPads, AScriptsExtendedPadIsAnSdlVirtualGameController)
{
    using E = headless::ScriptControllerEvent;
    gc::SetControllerSource(gc::ControllerSource::kSdl);
    sdlhost::SdlHost host;
    app::Application application(host, std::make_unique<NoDelegate>());
    sdlhost::ScriptPads pads;
    std::vector<std::function<void()>> later;
    std::vector<double> delays;
    const auto releaseLater = [&](std::function<void()> task, double after) {
        later.push_back(std::move(task));
        delays.push_back(after);
    };
    pads.Deliver(application, ControllerEvent(E::kConnect), releaseLater);
    auto connected = gc::GCController::controllers();
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0]->vendorName(), "Script Pad");
    ASSERT_NE(connected[0]->extendedGamepad(), nullptr);
    gc::GCExtendedGamepad& g = *connected[0]->extendedGamepad();

    pads.Deliver(application, ControllerEvent(E::kButton, headless::kButtonA, 1.0), releaseLater);
    pads.Deliver(application, ControllerEvent(E::kPad, headless::kPadLeftStick, 0.5, 1.0), releaseLater);
    pads.Deliver(application, ControllerEvent(E::kPad, headless::kPadDpad, 0.0, -1.0), releaseLater);
    pads.Deliver(application, ControllerEvent(E::kButton, headless::kButtonRightTrigger, 1.0), releaseLater);
    gc::PollSdlControllers();
    EXPECT_TRUE(g.buttonA().isPressed());
    EXPECT_FALSE(g.buttonB().isPressed());
    EXPECT_NEAR(g.leftThumbstick().xAxis().value(), 0.5f, 1e-4f);
    EXPECT_NEAR(g.leftThumbstick().yAxis().value(), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(g.dpad().yAxis().value(), -1.0f);
    EXPECT_TRUE(g.dpad().down().isPressed());
    EXPECT_NEAR(g.rightTrigger().value(), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(g.leftTrigger().value(), 0.0f);

    pads.Deliver(application, ControllerEvent(E::kButton, headless::kButtonA, 0.0), releaseLater);
    gc::PollSdlControllers();
    EXPECT_FALSE(g.buttonA().isPressed());

    int pauses = 0;
    connected[0]->setControllerPausedHandler([&pauses](gc::GCController&) { ++pauses; });
    pads.Deliver(application, ControllerEvent(E::kPause), releaseLater);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_DOUBLE_EQ(delays[0], sdlhost::ScriptPads::kPauseHold);
    gc::PollSdlControllers();
    later[0]();
    gc::PollSdlControllers();
    EXPECT_EQ(pauses, 1);

    pads.Deliver(application, ControllerEvent(E::kDisconnect), releaseLater);
    EXPECT_TRUE(gc::GCController::controllers().empty());
    pads.Reset();
    gc::SetControllerSource(gc::ControllerSource::kNone);
}

// Pads SDL's virtual devices cannot stand for (basic profile, motion) go to
// the controller stand-in as the headless host sends them.
TEST(SdlPads, AScriptsBasicPadGoesToTheControllerStandIn)
{
    using E = headless::ScriptControllerEvent;
    gc::SetControllerSource(gc::ControllerSource::kSdl);
    sdlhost::SdlHost host;
    app::Application application(host, std::make_unique<NoDelegate>());
    sdlhost::ScriptPads pads;
    const auto never = [](std::function<void()>, double) { ADD_FAILURE() << "nothing to release"; };
    E connect = ControllerEvent(E::kConnect);
    connect.extended = false;
    connect.wired = true;
    pads.Deliver(application, connect, never);
    auto connected = gc::GCController::controllers();
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0]->extendedGamepad(), nullptr);
    ASSERT_NE(connected[0]->gamepad(), nullptr);
    EXPECT_TRUE(connected[0]->isAttachedToDevice());
    pads.Deliver(application, ControllerEvent(E::kButton, headless::kButtonB, 1.0), never);
    EXPECT_TRUE(connected[0]->gamepad()->buttonB().isPressed());
    pads.Reset();
    EXPECT_TRUE(gc::GCController::controllers().empty());
    gc::SetControllerSource(gc::ControllerSource::kNone);
}

// The window plays an events script on its own clock: a key code and a
// pad's press arrive in their order, as the headless host plays them, and a
// script that cannot be read stops the start with a message naming it.
class ScriptDelegate : public app::ApplicationDelegate
{
public:
    bool DidFinishLaunchingWithOptions(app::Application& a, const app::LaunchOptions&) override
    {
        a.SetInputEventHandler([this](const app::InputEvent& e) { keys.push_back(e.keyCode); });
        m_Link = std::make_unique<app::DisplayLink>([this](app::DisplayLink&) {
            auto pads = gc::GCController::controllers();
            padsSeen = std::max(padsSeen, static_cast<int>(pads.size()));
            if (!pads.empty() && pads[0]->extendedGamepad()->buttonX().isPressed())
                sawX = true;
        });
        m_Link->AddToRunLoop(a.GetRunLoop());
        return true;
    }
    std::vector<int> keys;
    bool sawX = false;
    int padsSeen = 0;

private:
    std::unique_ptr<app::DisplayLink> m_Link;
};

TEST(SdlPads, TheWindowPlaysAnEventsScript)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    zeruz_test::TempDir dir;
    const std::string script = dir.Write("pad.events",
                                         "0 controller-connect 0 extended wireless no-motion Desk Pad\n"
                                         "0.02 key-down 97\n0.03 key-up 97\n"
                                         "0.05 controller-button 0 x 1\n0.3 terminate\n");
    gc::SetControllerSource(gc::ControllerSource::kSdl);
    {
        sdlhost::SdlHost host("", script);
        host.terminateAfterTicks = 6000;  // a safety net: the script's terminate ends it
        auto delegate = std::make_unique<ScriptDelegate>();
        ScriptDelegate* d = delegate.get();
        app::Application application(host, std::move(delegate));
        ASSERT_EQ(application.Run(), 0);
        EXPECT_EQ(d->keys, (std::vector<int>{97, 97}));
        EXPECT_TRUE(d->sawX) << d->padsSeen << " pads seen";
    }
    EXPECT_TRUE(gc::GCController::controllers().empty()) << "the script's pads end with the run";
    gc::SetControllerSource(gc::ControllerSource::kNone);

    testing::internal::CaptureStderr();
    sdlhost::SdlHost bad("", dir.File("missing.events"));
    app::Application application(bad, std::make_unique<NoDelegate>());
    EXPECT_NE(application.Run(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("missing.events"), std::string::npos) << err;
    unsetenv("SDL_VIDEODRIVER");
}
}  // namespace

/*
 * Drives gc::GCController through SDL virtual joysticks and through controllers built by hand, and
 * checks what comes back. The fixture selects the SDL source, records connect and disconnect
 * notifications and holds the virtual device. Tests then set raw SDL state and call
 * GCController::controllers(), the step after which the new state and its handler calls are
 * expected. Rumble and light commands travel the other way, from the controller into callbacks
 * that fill the global g_Outputs. The controller source outlives a test, so it is set back to
 * kNone at the end.
 */
#include "platform/controller/GameController.h"

#include "platform/app/Foundation.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// SDL's virtual joystick with an automatic game-controller mapping: buttons
// in SDL's button order (A, B, X, Y, back, guide, start, left stick, right
// stick, left shoulder, right shoulder, d-pad up, down, left, right), axes in
// its axis order (left x, left y, right x, right y, left trigger, right
// trigger).
enum { kA = 0, kB = 1, kStart = 6, kDpadUp = 11 };
// The numbers are positions in the order above: right x, right y and the right trigger would be 2,
// 3 and 5.
enum { kLeftX = 0, kLeftY = 1, kLeftTrigger = 4 };

// Holds at most one virtual pad per test. A test that detaches the pad itself must reset device
// and joystick, because TearDown uses them to tell what is left to release.
class SdlControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        gc::SetControllerSource(gc::ControllerSource::kSdl);
        // Both observers are registered before a pad is attached, so its connect notification
        // cannot be missed. They capture this, which is why TearDown has to remove them before the
        // fixture dies.
        connect = app::AddNotificationObserver(gc::kGCControllerDidConnectNotification,
                                               [this](const std::string&, const void* o, const app::NotificationUserInfo&) { connected.push_back(o); });
        disconnect = app::AddNotificationObserver(gc::kGCControllerDidDisconnectNotification,
                                                  [this](const std::string&, const void* o, const app::NotificationUserInfo&) { disconnected.push_back(o); });
    }
    void TearDown() override
    {
        // The handle is closed before its device is detached, and the joystick subsystem is quit
        // last because both calls need it running.
        if (joystick != nullptr)
            SDL_JoystickClose(joystick);
        if (device >= 0)
            SDL_JoystickDetachVirtual(device);
        gc::SetControllerSource(gc::ControllerSource::kNone);
        app::RemoveNotificationObserver(connect);
        app::RemoveNotificationObserver(disconnect);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    // describe runs before the fixed fields are filled in, so it can add callbacks such as Rumble,
    // but whatever it writes to the version, type, counts or name is overwritten.
    void AttachVirtual(const char* name, void (*describe)(SDL_VirtualJoystickDesc&) = nullptr)
    {
        SDL_VirtualJoystickDesc desc{};
        if (describe != nullptr)
            describe(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // Six axes (0 to 5) and fifteen buttons (0 to 14) cover the whole order listed above, so
        // the automatic mapping finds each control at its expected index.
        desc.naxes = 6;
        desc.nbuttons = 15;
        desc.name = name;
        device = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(device);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
    }
    int connect = 0, disconnect = 0;
    // The pointers serve as identities to compare with a controller's address and are not
    // dereferenced.
    std::vector<const void*> connected, disconnected;
    // Minus one means no device, since 0 is a valid SDL device index.
    int device = -1;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(SdlControllerTest, VirtualPadConnectsReportsAndDisconnects)
{
    AttachVirtual("Test Pad");
    auto list = gc::GCController::controllers();
    ASSERT_EQ(list.size(), 1u);
    gc::GCController& c = *list[0];
    EXPECT_EQ(c.vendorName(), "Test Pad");
    ASSERT_NE(c.extendedGamepad(), nullptr);
    // Comparing the whole vector demands exactly one notification, with the controller itself as
    // its object.
    ASSERT_EQ(connected, std::vector<const void*>{&c});

    std::vector<const gc::GCControllerElement*> changed;
    c.extendedGamepad()->setValueChangedHandler([&](gc::GCGamepadProfile&, gc::GCControllerElement& e) { changed.push_back(&e); });
    int pauses = 0;
    c.setControllerPausedHandler([&](gc::GCController&) { ++pauses; });

    SDL_JoystickSetVirtualButton(joystick, kA, 1);
    SDL_JoystickSetVirtualButton(joystick, kDpadUp, 1);
    // SDL's y axis grows downwards, so up is negative here and the sign is flipped in the reported
    // value: -32767 becomes 1.
    SDL_JoystickSetVirtualAxis(joystick, kLeftY, -32767);  // stick pushed up
    // 16384 / 32767 is about 0.50002, hence the tolerance of 1e-4 in the check below.
    SDL_JoystickSetVirtualAxis(joystick, kLeftX, 16384);
    SDL_JoystickSetVirtualAxis(joystick, kLeftTrigger, 32767);
    SDL_JoystickSetVirtualButton(joystick, kStart, 1);
    // SDL holds virtual values back until the joysticks are updated. The call is made for that
    // effect and its result is dropped; the handlers are expected to have run when it returns.
    gc::GCController::controllers();
    gc::GCExtendedGamepad& g = *c.extendedGamepad();
    EXPECT_TRUE(g.buttonA().isPressed());
    EXPECT_FLOAT_EQ(g.buttonA().value(), 1.0f);
    EXPECT_FALSE(g.buttonB().isPressed());
    EXPECT_TRUE(g.dpad().up().isPressed());
    // The d-pad is made of buttons on this pad, yet pressing up alone must give its y axis the
    // full value of 1.
    EXPECT_FLOAT_EQ(g.dpad().yAxis().value(), 1.0f);
    EXPECT_FLOAT_EQ(g.leftThumbstick().yAxis().value(), 1.0f);  // up is positive
    EXPECT_NEAR(g.leftThumbstick().xAxis().value(), 0.5f, 1e-4f);
    EXPECT_TRUE(g.leftTrigger().isPressed());
    EXPECT_FLOAT_EQ(g.leftTrigger().value(), 1.0f);
    EXPECT_TRUE(g.buttonMenu().isPressed());
    EXPECT_EQ(pauses, 1);
    // The d-pad and sticks report themselves, not their parts.
    EXPECT_NE(std::find(changed.begin(), changed.end(), &g.dpad()), changed.end());
    EXPECT_NE(std::find(changed.begin(), changed.end(), &g.leftThumbstick()), changed.end());
    EXPECT_NE(std::find(changed.begin(), changed.end(), &g.buttonA()), changed.end());

    // Nothing changes, nothing is reported; a held pause is one press.
    changed.clear();
    gc::GCController::controllers();
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(pauses, 1);

    SDL_JoystickSetVirtualButton(joystick, kA, 0);
    gc::GCController::controllers();
    EXPECT_FALSE(g.buttonA().isPressed());
    // Exactly one entry is allowed: the release of A is reported once, and the controls that are
    // still held stay silent.
    EXPECT_EQ(changed, std::vector<const gc::GCControllerElement*>{&g.buttonA()});

    SDL_JoystickClose(joystick);
    // Cleared at once, as is device below, so that TearDown neither closes the handle nor detaches
    // the pad a second time.
    joystick = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    device = -1;
    EXPECT_TRUE(gc::GCController::controllers().empty());
    EXPECT_EQ(disconnected, connected);
}

// What SDL's virtual pad was last told to do with its motors and light.
struct PadOutputs
{
    int rumbles = 0;
    Uint16 low = 0, high = 0;
    int lights = 0;
    Uint8 red = 0, green = 0, blue = 0;
};
// Global because SDL takes plain function pointers: the lambdas that fill it cannot capture
// anything, and they ignore their user data argument.
PadOutputs g_Outputs;

TEST_F(SdlControllerTest, MotorAndLightCommandsReachSdlAndAreLogged)
{
    // The global keeps its values between runs in one process, so the counts must start from zero
    // here.
    g_Outputs = {};
    AttachVirtual("Rumble Pad", [](SDL_VirtualJoystickDesc& d) {
        d.Rumble = [](void*, Uint16 low, Uint16 high) {
            ++g_Outputs.rumbles;
            g_Outputs.low = low;
            g_Outputs.high = high;
            return 0;
        };
        d.SetLED = [](void*, Uint8 r, Uint8 g, Uint8 b) {
            ++g_Outputs.lights;
            g_Outputs.red = r;
            g_Outputs.green = g;
            g_Outputs.blue = b;
            return 0;
        };
    });
    auto list = gc::GCController::controllers();
    ASSERT_EQ(list.size(), 1u);
    gc::GCController& c = *list[0];
    // The low level 0.5 * 65535 is 32767.5, which rounds up to 32768; the high level 1.5 becomes 1
    // and so 65535.
    c.Rumble(0.5f, 1.5f, 100);  // levels beyond 1 are clamped
    EXPECT_EQ(g_Outputs.rumbles, 1);
    EXPECT_EQ(g_Outputs.low, 32768);
    EXPECT_EQ(g_Outputs.high, 65535);
    // Light levels scale to a byte: 0.2 * 255 is 51.
    c.SetLight(1.0f, 0.0f, 0.2f);
    EXPECT_EQ(g_Outputs.lights, 1);
    EXPECT_EQ(g_Outputs.red, 255);
    EXPECT_EQ(g_Outputs.green, 0);
    EXPECT_EQ(g_Outputs.blue, 51);
    ASSERT_EQ(c.hapticLog().size(), 2u);
    EXPECT_EQ(c.hapticLog()[0].kind, gc::GCController::HapticCommand::Kind::kRumble);
    // The log keeps the level after clamping, 1.0 and not the 1.5 that was asked for.
    EXPECT_EQ(c.hapticLog()[0].high, 1.0f);
    EXPECT_EQ(c.hapticLog()[0].durationMs, 100u);
    EXPECT_EQ(c.hapticLog()[1].kind, gc::GCController::HapticCommand::Kind::kLight);
    EXPECT_FLOAT_EQ(c.hapticLog()[1].blue, 0.2f);

    // An attached pad has no SDL handle: the command is only logged.
    auto attached = std::make_shared<gc::GCController>(gc::GCProfileKind::kBasic, "Attached", false, false);
    attached->Rumble(0.25f, 0.0f, 0);
    // Still the one rumble from the SDL pad above, so the second command did not reach the
    // callback.
    EXPECT_EQ(g_Outputs.rumbles, 1);
    ASSERT_EQ(attached->hapticLog().size(), 1u);
    EXPECT_EQ(attached->hapticLog()[0].low, 0.25f);
}

TEST(GameControllerFramework, LoadsOnlyWhenPresent)
{
    // With no source the framework counts as absent: the class lookup gives null and the
    // controller list is empty.
    gc::SetControllerSource(gc::ControllerSource::kNone);
    EXPECT_EQ(gc::LoadGameControllerClass(gc::kGameControllerFrameworkPath, "GCController"), nullptr);
    EXPECT_TRUE(gc::GCController::controllers().empty());
    gc::SetControllerSource(gc::ControllerSource::kAttached);
    EXPECT_NE(gc::LoadGameControllerClass(gc::kGameControllerFrameworkPath, "GCController"), nullptr);
    // Even with the framework present, a class name it does not know gives null.
    EXPECT_EQ(gc::LoadGameControllerClass(gc::kGameControllerFrameworkPath, "GCOther"), nullptr);
    auto basic = std::make_shared<gc::GCController>(gc::GCProfileKind::kBasic, "W", true, false);
    gc::AttachController(basic);
    auto list = gc::GCController::controllers();
    ASSERT_EQ(list.size(), 1u);
    // A basic pad has no extended profile, so callers have to test extendedGamepad() for null
    // before using it.
    EXPECT_EQ(list[0]->extendedGamepad(), nullptr);
    EXPECT_NE(list[0]->gamepad(), nullptr);
    gc::DetachController(basic);
    EXPECT_TRUE(gc::GCController::controllers().empty());
    gc::SetControllerSource(gc::ControllerSource::kNone);
}
}

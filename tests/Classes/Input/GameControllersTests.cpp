#include "Classes/Input/GameControllers.h"

#include "Classes/Input/HardwareKeyboard.h"
#include "Runtime/Misc/SmallServices/JoystickNames.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "platform/controller/GameController.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr int JoyKey(int joystick, int button) { return 330 + 20 * joystick + button; }
constexpr int AnyKey(int button) { return 330 + button; }

class GameControllersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gc::SetControllerSource(gc::ControllerSource::kAttached);
        SetGameControllerSystemVersionSource([this] { return version; });
        SetGameControllerClock([this] { return now; });
        ResetGameControllers();
        Reset();
    }
    void TearDown() override
    {
        for (auto& c : attached)
            gc::DetachController(c);
        gc::SetControllerSource(gc::ControllerSource::kNone);
        SetGameControllerSystemVersionSource(nullptr);
        SetGameControllerClock(nullptr);
        ResetGameControllers();
        Reset();
    }
    static void Reset()
    {
        InputManager& in = GetInputManager();
        for (int code = 0; code < 670; ++code)
            in.RecordKeyState(code, false);
        in.InputEndFrame();
        in.ResetJoystickAxes();
        GetGUIEventManager().Clear();
    }
    std::shared_ptr<gc::GCController> Attach(gc::GCProfileKind kind, const char* vendor, bool wired = false, bool motion = false)
    {
        auto c = std::make_shared<gc::GCController>(kind, vendor, wired, motion);
        gc::AttachController(c);
        attached.push_back(c);
        return c;
    }
    static bool Key(int code) { return GetInputManager().GetKey(code); }
    static float Axis(int joystick, int axis) { return GetInputManager().GetJoystickAxisValue(joystick, axis); }
    // Key events of one code queued for the GUI, in order (true = down).
    static std::vector<bool> KeyEvents(int code)
    {
        std::vector<bool> out;
        GUIEventManager& q = GetGUIEventManager();
        for (int i = 0; i < q.GetEventCount(); ++i)
        {
            const InputEvent& e = q.GetEventAt(i);
            if (e.keycode == code)
                out.push_back(e.type == InputEvent::kKeyDown);
        }
        return out;
    }

    const char* version = "14.0";
    double now = 100.0;
    std::vector<std::shared_ptr<gc::GCController>> attached;
};

TEST_F(GameControllersTest, HeldButtonIsReleasedAndPressedAgainEveryPoll)
{
    auto c = Attach(gc::GCProfileKind::kExtended, "V");
    c->extendedGamepad()->buttonA().SetValue(0.75f);
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        GetGUIEventManager().Clear();
        UpdateGameControllers();
        EXPECT_TRUE(Key(JoyKey(1, 14)));
        EXPECT_TRUE(Key(AnyKey(14)));
        EXPECT_FLOAT_EQ(Axis(1, 14), 0.75f);
        // The first poll only presses; later ones release first, then press.
        const std::vector<bool> expected = frame == 0 ? std::vector<bool>{true} : std::vector<bool>{false, true};
        EXPECT_EQ(KeyEvents(JoyKey(1, 14)), expected);
        EXPECT_EQ(KeyEvents(AnyKey(14)), expected);
    }
    c->extendedGamepad()->buttonA().SetValue(0.0f);
    UpdateGameControllers();
    EXPECT_FALSE(Key(JoyKey(1, 14)));
    EXPECT_FALSE(Key(AnyKey(14)));
}

TEST_F(GameControllersTest, ButtonAndAxisNumbersOfBothProfiles)
{
    auto ext = Attach(gc::GCProfileKind::kExtended, "V");
    auto basic = Attach(gc::GCProfileKind::kBasic, "W", true);
    gc::GCExtendedGamepad& e = *ext->extendedGamepad();
    e.leftThumbstick().SetValues(0.25f, 0.5f);
    e.rightThumbstick().SetValues(-0.5f, 0.75f);
    e.rightTrigger().SetValue(0.6f);
    e.buttonX().SetValue(1.0f);
    e.dpad().SetValues(-1.0f, 0.0f);
    gc::GCGamepad& b = *basic->gamepad();
    b.dpad().SetValues(1.0f, 1.0f);
    b.buttonY().SetValue(1.0f);
    UpdateGameControllers();
    EXPECT_FLOAT_EQ(Axis(1, 0), 0.25f);
    EXPECT_FLOAT_EQ(Axis(1, 1), -0.5f);
    EXPECT_FLOAT_EQ(Axis(1, 2), -0.5f);
    EXPECT_FLOAT_EQ(Axis(1, 3), -0.75f);
    EXPECT_TRUE(Key(JoyKey(1, 11)));
    EXPECT_FLOAT_EQ(Axis(1, 11), 0.6f);
    EXPECT_TRUE(Key(JoyKey(1, 15)));
    EXPECT_TRUE(Key(JoyKey(1, 7)));  // d-pad left
    EXPECT_FALSE(Key(JoyKey(1, 5)));
    // Basic: d-pad on axes 0 and 1 (y negated), up 4 and right 5, Y 12.
    EXPECT_FLOAT_EQ(Axis(2, 0), 1.0f);
    EXPECT_FLOAT_EQ(Axis(2, 1), -1.0f);
    EXPECT_TRUE(Key(JoyKey(2, 4)));
    EXPECT_TRUE(Key(JoyKey(2, 5)));
    EXPECT_TRUE(Key(JoyKey(2, 12)));
    EXPECT_TRUE(Key(AnyKey(12)));
    EXPECT_FALSE(Key(AnyKey(14)));
}

TEST_F(GameControllersTest, ElementsFollowTheSystemVersion)
{
    auto c = Attach(gc::GCProfileKind::kExtended, "V");
    gc::GCExtendedGamepad& e = *c->extendedGamepad();
    e.leftThumbstickButton().SetValue(1.0f);
    e.buttonMenu().SetValue(1.0f);
    e.buttonOptions().SetValue(1.0f);
    struct Case { const char* version; bool stickButtons, menu; };
    const Case cases[] = {{"12.0", false, false}, {"12.1", true, false}, {"13.0", true, true}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.version);
        version = k.version;
        UpdateGameControllers();
        EXPECT_EQ(Key(JoyKey(1, 17)), k.stickButtons);
        EXPECT_EQ(Key(JoyKey(1, 16)), k.menu);
        EXPECT_EQ(Key(JoyKey(1, 0)), k.menu);  // options share button 0 with pause
        UpdateGameControllers();
        Reset();
        UpdateGameControllers();  // releases what the first poll pressed
    }
}

TEST_F(GameControllersTest, PausePressLastsOnePollAndASecondPressCancels)
{
    auto first = Attach(gc::GCProfileKind::kExtended, "V");
    UpdateGameControllers();  // installs the pause handler
    ASSERT_TRUE(first->controllerPausedHandler());
    first->PressPause();
    UpdateGameControllers();
    EXPECT_TRUE(Key(JoyKey(1, 0)));
    EXPECT_TRUE(Key(AnyKey(0)));
    UpdateGameControllers();
    EXPECT_FALSE(Key(JoyKey(1, 0)));
    first->PressPause();
    first->PressPause();
    UpdateGameControllers();
    EXPECT_FALSE(Key(JoyKey(1, 0)));

    // A controller the input-system back end bound keeps that handler: the
    // poll never sees its pause.
    auto bound = Attach(gc::GCProfileKind::kExtended, "B");
    int backendPauses = 0;
    bound->setControllerPausedHandler([&](gc::GCController&) { ++backendPauses; });
    UpdateGameControllers();
    bound->PressPause();
    UpdateGameControllers();
    EXPECT_EQ(backendPauses, 1);
    EXPECT_FALSE(Key(JoyKey(2, 0)));
}

TEST_F(GameControllersTest, NamesTellProfileAttachmentPositionAndVendor)
{
    Attach(gc::GCProfileKind::kExtended, "V");
    Attach(gc::GCProfileKind::kBasic, "W", true);
    Attach(gc::GCProfileKind::kExtended, "Forwarded Pad", true);
    InitGameControllers();
    std::vector<std::string> names{"stale"};
    FillJoystickNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"[extended,wireless] joystick 1 by V", "[basic,wired] joystick 2 by W",
                                               "[extended,unknown] joystick 3 by Forwarded Pad"}));
    EXPECT_EQ(GetJoystickName(nullptr, 0), "unknown");
}

// The joystick-name registry takes the connected controllers' names at most
// once a second; numbers stay with names, gone controllers leave "" behind.
TEST_F(GameControllersTest, JoystickNameRegistryFollowsTheConnectedControllers)
{
    double clock = 10.0;
    JoystickNameRegistry registry;
    registry.SetClock([&clock] { return clock; });
    registry.SetNameSource(FillJoystickNames);
    auto a = Attach(gc::GCProfileKind::kExtended, "V");
    auto b = Attach(gc::GCProfileKind::kBasic, "W", true);
    auto names = [&registry] {
        std::vector<core::string> list;
        registry.GetNames(list);
        std::vector<std::string> out;
        for (const core::string& n : list)
            out.emplace_back(n.c_str());
        return out;
    };
    // A name asked for first keeps number 0 although the refresh it causes
    // appends the controllers after it.
    EXPECT_EQ(registry.IndexForName("XR Hand", true), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"XR Hand", "[extended,wireless] joystick 1 by V", "[basic,wired] joystick 2 by W"}));
    EXPECT_EQ(registry.IndexForName("[basic,wired] joystick 2 by W", false), 2);

    // Within a second of the last refresh the source is not asked again.
    gc::DetachController(a);
    attached.erase(attached.begin());
    clock = 11.0;
    EXPECT_EQ(names(), (std::vector<std::string>{"XR Hand", "[extended,wireless] joystick 1 by V", "[basic,wired] joystick 2 by W"}));
    // Later the gone controller's entry is empty, the moved one is a new
    // name at the end, and a name the source never gave keeps its flag.
    clock = 11.5;
    EXPECT_EQ(names(), (std::vector<std::string>{"XR Hand", "", "", "[basic,wired] joystick 1 by W"}));
    EXPECT_EQ(registry.IndexForName("[basic,wired] joystick 1 by W", true), 3);
    EXPECT_EQ(registry.GetEntries().size(), 4u);

    // The same controller coming back gets its old entry and number again.
    gc::DetachController(b);
    attached.clear();
    a = Attach(gc::GCProfileKind::kExtended, "V");
    clock = 13.0;
    EXPECT_EQ(names(), (std::vector<std::string>{"XR Hand", "[extended,wireless] joystick 1 by V", "", ""}));
    EXPECT_EQ(registry.IndexForName("[extended,wireless] joystick 1 by V", false), 1);
}

TEST_F(GameControllersTest, GravityOnlyMotionGivesAttitudeAndRate)
{
    auto c = Attach(gc::GCProfileKind::kExtended, "V", false, true);
    gc::GCMotion& m = *c->motion();
    m.hasAttitudeAndRotationRate = false;
    m.gravity = {0, 0, -1};
    m.userAcceleration = {0.1, 0.2, 0.3};
    UpdateGameControllers();
    EXPECT_FLOAT_EQ(Axis(1, 17), -1.0f);
    EXPECT_FLOAT_EQ(Axis(1, 18), 0.1f);
    EXPECT_FLOAT_EQ(Axis(1, 24), 0.0f);
    EXPECT_FLOAT_EQ(Axis(1, 27), 1.0f);  // flat: identity
    EXPECT_FLOAT_EQ(Axis(1, 21), 0.0f);

    // Gravity tilted 30 degrees towards +y half a second later: the attitude
    // that takes it back down is -30 degrees about x.  The rate carries the
    // same sign as that change: -pi/6 over 0.5 s on the pitch term (the
    // second component of the decomposition).
    now += 0.5;
    const double tilt = M_PI / 6.0;
    m.gravity = {0, std::sin(tilt), -std::cos(tilt)};
    UpdateGameControllers();
    EXPECT_NEAR(Axis(1, 24), -std::sin(tilt / 2), 1e-6);
    EXPECT_NEAR(Axis(1, 27), std::cos(tilt / 2), 1e-6);
    EXPECT_NEAR(Axis(1, 22), -M_PI / 3.0, 1e-5);
    EXPECT_NEAR(Axis(1, 21), 0.0f, 1e-5f);
    EXPECT_NEAR(Axis(1, 23), 0.0f, 1e-5f);

    // A motion with real attitude is passed through.
    m.hasAttitudeAndRotationRate = true;
    m.attitude = {0.5, 0.5, 0.5, 0.5};
    m.rotationRate = {1, 2, 3};
    UpdateGameControllers();
    EXPECT_FLOAT_EQ(Axis(1, 23), 3.0f);
    EXPECT_FLOAT_EQ(Axis(1, 26), 0.5f);
}

TEST_F(GameControllersTest, QuaternionFromToEdgeCases)
{
    const float zero[3] = {0, 0, 0}, x[3] = {2, 0, 0}, negX[3] = {-1, 0, 0}, y[3] = {0, 3, 0};
    auto expect = [](ControllerQuaternion q, float ex, float ey, float ez, float ew) {
        EXPECT_NEAR(q.x, ex, 1e-6f);
        EXPECT_NEAR(q.y, ey, 1e-6f);
        EXPECT_NEAR(q.z, ez, 1e-6f);
        EXPECT_NEAR(q.w, ew, 1e-6f);
    };
    expect(QuaternionFromTo(zero, x), 0, 0, 0, 1);
    expect(QuaternionFromTo(x, x), 0, 0, 0, 1);
    expect(QuaternionFromTo(x, negX), 0, 0, 1, 0);
    const float h = std::sqrt(0.5f);
    expect(QuaternionFromTo(x, y), 0, 0, h, h);
}

TEST_F(GameControllersTest, WithoutTheFrameworkThePollOnlyReleases)
{
    auto c = Attach(gc::GCProfileKind::kExtended, "V");
    c->extendedGamepad()->buttonB().SetValue(1.0f);
    UpdateGameControllers();
    EXPECT_TRUE(Key(JoyKey(1, 13)));
    gc::SetControllerSource(gc::ControllerSource::kNone);
    ResetGameControllers();
    GetInputManager().RecordKeyState(JoyKey(1, 13), false);
    UpdateGameControllers();
    EXPECT_TRUE(GetGameControllers().empty());
    EXPECT_FALSE(Key(JoyKey(1, 13)));
    FillJoystickNames(*std::make_unique<std::vector<std::string>>());
}

// A virtual SDL joystick with SDL's automatic mapping (buttons A, B, X, Y,
// back, guide, start, ...; axes left x, left y, ...), through the desktop
// controller source and the legacy poll.
TEST_F(GameControllersTest, VirtualSdlJoystickReportsButtonsAxesAndName)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    gc::SetControllerSource(gc::ControllerSource::kSdl);
    ResetGameControllers();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.name = "Virtual Pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* joy = SDL_JoystickOpen(device);
    ASSERT_NE(joy, nullptr);
    SDL_JoystickSetVirtualButton(joy, 0, 1);      // A
    SDL_JoystickSetVirtualAxis(joy, 1, -16384);   // left stick half up
    SDL_JoystickSetVirtualAxis(joy, 2, 32767);    // right stick fully right
    UpdateGameControllers();
    UpdateGameControllers();  // the first poll connected it before reading
    EXPECT_TRUE(Key(JoyKey(1, 14)));
    EXPECT_TRUE(Key(AnyKey(14)));
    EXPECT_NEAR(Axis(1, 1), -0.5f, 1e-4f);  // up arrives as negative
    EXPECT_FLOAT_EQ(Axis(1, 2), 1.0f);
    EXPECT_EQ(GetJoystickNames(), std::vector<std::string>{"[extended,wireless] joystick 1 by Virtual Pad"});
    SDL_JoystickSetVirtualButton(joy, 0, 0);
    UpdateGameControllers();
    EXPECT_FALSE(Key(JoyKey(1, 14)));
    SDL_JoystickClose(joy);
    SDL_JoystickDetachVirtual(device);
    gc::SetControllerSource(gc::ControllerSource::kNone);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
}

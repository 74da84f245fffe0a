// Input axes, the mouse and input-method fields, displays, notification
// handles and the player connection as scripts reach them: the managed
// classes over their internal calls and the engine state behind them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Classes/Input/MotionSensors.h"
#include "Classes/Input/TouchTracking.h"
#include "Classes/Services/NotificationRecords.h"
#include "Runtime/Input/InputManager.h"
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/DateValues.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Display.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Input.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Notifications.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/PlayerConnectionInternal.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ApiTestSupport.h"

using namespace ZeruzEngine;
using apitest::Thrown;
using rt::Ref;

namespace
{
Ref<System::String> S(const char* text)
{
    return rt::NewString(text);
}

// Sets the value and the raw value directly, so the axis tests need no key events or frame updates
// to reach a given state.
InputAxis MakeAxis(const char* name, int type, float value, float raw, int positive = 0, int negative = 0)
{
    InputAxis axis(name);
    axis.type = type;
    axis.value = value;
    axis.rawValue = raw;
    axis.positiveButton = positive;
    axis.negativeButton = negative;
    return axis;
}

// The input manager is one global object. Replacing it before and after each test keeps axes, key
// states and fields from leaking into the next one. State held elsewhere, such as the sensors or
// the orientation source, has to be put back by the test that changes it.
struct InputState : testing::Test
{
    void SetUp() override { GetInputManager() = InputManager(); }
    void TearDown() override { GetInputManager() = InputManager(); }
};
}  // namespace

TEST_F(InputState, AxesAnswerTheLargestMagnitudeOfTheirNameAndUnknownNamesAnswerZero)
{
    std::vector<InputAxis>& axes = GetInputManager().GetAxes();
    // For GetAxis, -0.8 beats 0.3 by magnitude and keeps its sign. For GetAxisRaw, the key axis
    // offers its raw 1.0 and the joystick axis its value -0.8, not its raw -0.5, so 1.0 wins.
    axes.push_back(MakeAxis("Horizontal", InputAxis::kKeyOrMouseButton, 0.3f, 1.0f));
    axes.push_back(MakeAxis("Horizontal", InputAxis::kJoystickAxis, -0.8f, -0.5f));
    axes.push_back(MakeAxis("Tie", InputAxis::kKeyOrMouseButton, 0.5f, 0.0f));
    axes.push_back(MakeAxis("Tie", InputAxis::kMouseMovement, -0.5f, 0.0f));
    axes.push_back(MakeAxis("Mouse X", InputAxis::kMouseMovement, 0.25f, 2.5f));
    // Differs from the first name only in case. If case were ignored, this 0.9 would beat -0.8 and
    // the "Horizontal" row would fail.
    axes.push_back(MakeAxis("horizontal", InputAxis::kKeyOrMouseButton, 0.9f, 1.0f));

    struct Case
    {
        const char* name;
        float axis;
        float raw;
    };
    const Case cases[] = {
        {"Horizontal", -0.8f, 1.0f},  // raw: the key axis's raw value beats the joystick axis's value
        {"Tie", 0.5f, -0.5f},         // equal values: the earlier axis; raw: only the mouse axis is not 0
        {"Mouse X", 0.25f, 0.25f},     // not a key axis: its value, not its raw value
        {"horizontal", 0.9f, 1.0f},    // names are case-sensitive
        {"Vertical", 0.0f, 0.0f},      // no axis has the name: 0, no exception
        {"", 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Exact comparison is right here, because a stored value is handed back without
        // arithmetic.
        EXPECT_EQ(Input::GetAxis(S(c.name)), c.axis) << c.name;
        EXPECT_EQ(Input::GetAxisRaw(S(c.name)), c.raw) << c.name;
    }
    // A null name is treated like an unknown one: no exception, and the answer is 0.
    EXPECT_EQ(Thrown([] { Input::GetAxis(nullptr); }), "");
    EXPECT_EQ(Input::GetAxis(nullptr), 0.0f);
}

TEST_F(InputState, ButtonsTestTheKeysOfEveryAxisOfTheirName)
{
    InputManager& input = GetInputManager();
    std::vector<InputAxis>& axes = input.GetAxes();
    // Two axes share one name with different keys. Pressing only the second axis's key shows that
    // the search does not stop at the first match.
    axes.push_back(MakeAxis("Fire1", InputAxis::kKeyOrMouseButton, 0, 0, 306));
    axes.push_back(MakeAxis("Fire1", InputAxis::kKeyOrMouseButton, 0, 0, 323));
    axes.push_back(MakeAxis("Stick", InputAxis::kJoystickAxis, 0, 0, 330, 331));

    EXPECT_FALSE(Input::GetButton(S("Fire1")));
    input.RecordKeyState(323, true);  // the second axis's button, down this frame
    EXPECT_TRUE(Input::GetButton(S("Fire1")));
    EXPECT_TRUE(Input::GetButtonDown(S("Fire1")));
    EXPECT_FALSE(Input::GetButtonUp(S("Fire1")));
    // Ending the frame clears the "down" edge but leaves the key held.
    input.InputEndFrame();
    EXPECT_TRUE(Input::GetButton(S("Fire1")));  // still held
    EXPECT_FALSE(Input::GetButtonDown(S("Fire1")));
    // The release is visible as "up" in the frame in which it is recorded.
    input.RecordKeyState(323, false);
    EXPECT_TRUE(Input::GetButtonUp(S("Fire1")));

    // A joystick axis's buttons count for held, never for down or up.
    input.RecordKeyState(331, true);
    // Key 331 is the negative button of "Stick", so the held test looks at both buttons of an
    // axis.
    EXPECT_TRUE(Input::GetButton(S("Stick")));
    EXPECT_FALSE(Input::GetButtonDown(S("Stick")));
    input.RecordKeyState(331, false);
    EXPECT_FALSE(Input::GetButtonUp(S("Stick")));

    // No frame has ended since key 323 was released, so GetButtonUp is still true for "Fire1". If
    // "fire1" matched regardless of case, the last check in this loop would fail.
    for (const char* unknown : {"Jump", "fire1", ""})
    {
        EXPECT_FALSE(Input::GetButton(S(unknown))) << unknown;
        EXPECT_FALSE(Input::GetButtonDown(S(unknown))) << unknown;
        EXPECT_FALSE(Input::GetButtonUp(S(unknown))) << unknown;
    }
}

TEST_F(InputState, MouseAndInputMethodFieldsRoundTrip)
{
    InputManager& input = GetInputManager();
    input.mousePosition = {12.5f, 480.0f};
    input.scrollDelta = {0.0f, -3.0f};
    // Two ASCII letters followed by one character of three UTF-8 bytes. The text has to survive
    // the conversion to a managed string and back byte for byte.
    input.compositionString = "ka\xe3\x81\x8b";
    Vector3 mouse = Input::get_mousePosition();
    EXPECT_EQ(mouse.x, 12.5f);
    EXPECT_EQ(mouse.y, 480.0f);
    // The engine keeps a two-dimensional position; the managed vector gets 0 for z.
    EXPECT_EQ(mouse.z, 0.0f);
    EXPECT_EQ(Input::get_mouseScrollDelta().y, -3.0f);
    EXPECT_EQ(rt::ToUtf8(Input::get_compositionString().Get()), "ka\xe3\x81\x8b");
    // Written through the managed property, then read once from the engine's field and once
    // through the property, so both directions are covered.
    Input::set_compositionCursorPos(Vector2(4.0f, 9.0f));
    EXPECT_EQ(input.compositionCursorPos.x, 4.0f);
    EXPECT_EQ(Input::get_compositionCursorPos().y, 9.0f);
    Input::set_imeCompositionMode(IMECompositionMode::Off);
    EXPECT_EQ(Input::get_imeCompositionMode(), IMECompositionMode::Off);
    // The fresh manager from SetUp has mouse simulation switched on.
    EXPECT_TRUE(Input::get_simulateMouseWithTouches());
    Input::set_simulateMouseWithTouches(false);
    EXPECT_FALSE(input.simulateMouseWithTouches);
    // The scroll of a frame ends with it.
    input.InputEndFrame();
    EXPECT_EQ(Input::get_mouseScrollDelta().y, 0.0f);
}

TEST_F(InputState, DeviceInputComesFromTheShell)
{
    // The last reported sample, as the shell reported it.
    ReportAcceleration(0.5f, 2.0f, -3.0f, 1.0);
    // The second sample replaces the first. Each component differs between the two, so a stale or
    // averaged value would be noticed.
    ReportAcceleration(0.25f, -1.0f, 0.5f, 1.5);
    Vector3 a = Input::get_acceleration();
    EXPECT_EQ(a.x, 0.25f);
    EXPECT_EQ(a.y, -1.0f);
    EXPECT_EQ(a.z, 0.5f);
    // The fixture replaces only the input manager, so the reported sample is dropped here.
    ResetSensorState();

    // The source stands in for the shell; its 3 must come back through the managed property
    // unchanged.
    SetDeviceOrientationSource([] { return 3; });
    EXPECT_EQ(Input::get_deviceOrientation(), 3);
    // Removes the source so that later tests do not read the 3.
    SetDeviceOrientationSource(nullptr);
    StopDeviceOrientationNotifications();

    // The setting outlives the test, so its old value is saved and restored. Flipping it, rather
    // than setting a fixed value, proves a change whichever way it started.
    const bool multiTouch = Input::get_multiTouchEnabled();
    Input::set_multiTouchEnabled(!multiTouch);
    EXPECT_EQ(IsMultiTouchEnabled(), !multiTouch);
    Input::set_multiTouchEnabled(multiTouch);
    // Pressure comes with a stylus (no host has force touch).
    for (bool stylus : {true, false})
    {
        SetStylusSupported(stylus);
        EXPECT_EQ(Input::get_touchPressureSupported(), stylus);
    }

    // Without controllers the list is empty, not null.
    Ref<rt::Array<Ref<System::String>>> names = Input::GetJoystickNames();
    ASSERT_NE(names.Get(), nullptr);
    EXPECT_EQ(names->get_Length(), 0);
}

namespace
{
// The listeners are bound by function address and cannot capture anything, so they record into
// this shared list. A test empties it before it compares.
std::vector<std::string> g_DisplayCalls;
void FirstListener()
{
    g_DisplayCalls.push_back("first");
}
void SecondListener()
{
    g_DisplayCalls.push_back("second");
}

// Turns plain numbers into an array of native pointers. An empty list gives an array of length 0,
// not null, which lets the tests tell the two cases apart.
Ref<rt::Array<System::IntPtr>> NativeDisplays(std::initializer_list<uintptr_t> addresses)
{
    Ref<rt::Array<System::IntPtr>> a = rt::NewArray<System::IntPtr>(static_cast<int32_t>(addresses.size()));
    int32_t i = 0;
    for (uintptr_t p : addresses)
        a->data()[i++].m_value = reinterpret_cast<void*>(p);
    return a;
}
}  // namespace

TEST(DisplayList, StartsWithAPlaceholderAndIsRebuiltInTheEnginesOrder)
{
    // The display list and its listeners are class-wide state, so the test resets them on entry
    // and again at the end.
    Display::ResetClassState();
    Ref<Display> placeholder = Display::get_main();
    ASSERT_NE(placeholder.Get(), nullptr);
    // The placeholder has no native display behind it, which is why its sizes below are 0.
    EXPECT_EQ(placeholder->nativeDisplay, nullptr);
    EXPECT_EQ(Display::get_displays()->get_Length(), 1);
    EXPECT_EQ(placeholder->get_systemWidth(), 0);
    EXPECT_EQ(placeholder->get_systemHeight(), 0);
    EXPECT_EQ(placeholder->get_renderingWidth(), 0);
    EXPECT_EQ(placeholder->get_renderingHeight(), 0);

    // Addresses that no screen connection has: the sizes stay 0.
    Display::RecreateDisplayList(NativeDisplays({0x1000, 0x2000}));
    Ref<rt::Array<Ref<Display>>> displays = Display::get_displays();
    ASSERT_EQ(displays->get_Length(), 2);
    // The main display is the first element of the rebuilt list, the same object and not a copy.
    EXPECT_EQ(Display::get_main().Get(), displays->data()[0].Get());
    EXPECT_EQ(displays->data()[0]->nativeDisplay, reinterpret_cast<void*>(0x1000));
    EXPECT_EQ(displays->data()[1]->nativeDisplay, reinterpret_cast<void*>(0x2000));
    EXPECT_EQ(displays->data()[1]->get_systemWidth(), 0);
    // Rebuilding makes new objects; a script still holding the placeholder does not see it turn
    // into the new main display.
    EXPECT_NE(Display::get_main().Get(), placeholder.Get());

    // An empty or missing list changes nothing.
    Display::RecreateDisplayList(NativeDisplays({}));
    Display::RecreateDisplayList(nullptr);
    // Compares the array objects themselves: a rebuilt list with equal contents would fail.
    EXPECT_EQ(Display::get_displays().Get(), displays.Get());
    EXPECT_EQ(Display::get_main().Get(), displays->data()[0].Get());

    // Zero, fractional, negative and very large positions all answer the zero vector.
    for (float x : {0.0f, 17.9f, -3.5f, 1e9f})
    {
        Vector3 r = Display::RelativeMouseAt(Vector3(x, 2.0f * x, 0.0f));
        EXPECT_EQ(r.x, 0.0f) << x;
        EXPECT_EQ(r.y, 0.0f) << x;
        EXPECT_EQ(r.z, 0.0f) << x;
    }
    Display::ResetClassState();
}

TEST(DisplayList, UpdatesReachEveryListenerInSubscriptionOrder)
{
    Display::ResetClassState();
    g_DisplayCalls.clear();
    // Firing with no subscriber must do nothing and not fail.
    Display::FireDisplaysUpdated();
    EXPECT_TRUE(g_DisplayCalls.empty());
    // Kept in a variable because the removal below needs this delegate again.
    Ref<DisplaysUpdatedDelegate> first = DisplaysUpdatedDelegate::Bind<&FirstListener>();
    Display::add_onDisplaysUpdated(first);
    Display::add_onDisplaysUpdated(DisplaysUpdatedDelegate::Bind<&SecondListener>());
    Display::FireDisplaysUpdated();
    EXPECT_EQ(g_DisplayCalls, (std::vector<std::string>{"first", "second"}));
    // Emptied so that the next comparison sees only the calls of the second firing.
    g_DisplayCalls.clear();
    Display::remove_onDisplaysUpdated(first);
    Display::FireDisplaysUpdated();
    EXPECT_EQ(g_DisplayCalls, (std::vector<std::string>{"second"}));
    Display::ResetClassState();
}

TEST(Notifications, FinalizersReleaseTheirRecordsThroughTheHelper)
{
    int released = 0;
    // Each call makes a resource whose deleter raises the count, so "released" counts what was
    // really freed. The deleter refers to a local variable, so every resource has to be gone
    // before the test returns.
    auto counted = [&released] { return std::shared_ptr<void>(new int(0), [&released](void* p) { delete static_cast<int*>(p); ++released; }); };

    auto* local = rt::New<iOS::LocalNotification>();
    // The record holds the only reference to its resource, so deleting the record is what frees
    // it.
    local->m_Ptr = new LocalNotificationRecord{counted()};
    auto* remote = rt::New<iOS::RemoteNotification>();
    remote->m_Ptr = new RemoteNotificationRecord{counted(), counted(), "body", "sound"};
    // Never given a record: its finaliser has to cope with having nothing to release.
    auto* empty = rt::New<iOS::LocalNotification>();
    // What the collector runs for each handle.
    local->rt_class->finalize(local);
    remote->rt_class->finalize(remote);
    empty->rt_class->finalize(empty);
    // One resource from the local record, two from the remote one and none from the empty handle.
    EXPECT_EQ(released, 3);

    // Null records are ignored.
    EXPECT_EQ(Thrown([] {
                  iOS::NotificationHelper::DestroyLocal(nullptr);
                  iOS::NotificationHelper::DestroyRemote(nullptr);
              }),
              "");

    // The platform's reference date: 2001-01-01 UTC in ticks since 0001-01-01.
    EXPECT_EQ(iOS::LocalNotification::GetReferenceDateTicks(), 631139040000000000LL);
}

TEST(DateValues, CivilDatesBecomeTicks)
{
    struct Case
    {
        int y, mo, d, h, mi, s;
        int64_t ticks;
    };
    // A tick is 100 ns, so a day has 864,000,000,000. 2001-01-01 is day 730485: 730485 *
    // 864000000000 = 631139040000000000. The leap-day row is day 730178 plus 45015 seconds
    // (12:30:15), that is 630873792000000000 + 450150000000.
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 0},
        {1970, 1, 1, 0, 0, 0, 621355968000000000LL},
        {2000, 2, 29, 12, 30, 15, 630874242150000000LL},
        {2001, 1, 1, 0, 0, 0, 631139040000000000LL},
    };
    for (const Case& c : cases)
    {
        System::DateTime v = Api::MakeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, Api::DateTimeKind::Utc);
        // The ticks must come without the kind: the first row expects exactly 0 although its value
        // is marked Utc.
        EXPECT_EQ(Api::DateTimeTicks(v), c.ticks) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(Api::DateTimeKindOf(v), Api::DateTimeKind::Utc);
    }
    EXPECT_EQ(Api::DateTimeKindOf(Api::DateTimeNowLocal()), Api::DateTimeKind::Local);
    // The clock's reading is unknown, so only a lower bound is checked: later than the start of
    // 2001.
    EXPECT_GT(Api::DateTimeTicks(Api::DateTimeNowLocal()), 631139040000000000LL);
}

TEST(PlayerConnection, NothingIsConnectedAndEmptyIdsCannotBeSent)
{
    Ref<PlayerConnectionInternal> connection = rt::New<PlayerConnectionInternal>();
    System::Guid empty{};
    System::Guid id{};
    // The fields are chosen to catch formatting slips. 0x89ab is negative as a 16-bit value and
    // must still print as four digits without sign extension; 0x0cde and 0x0f must keep their
    // leading zeros. _d and the zero byte after it form the fourth group, "f000".
    id._a = 0x01234567;
    id._b = static_cast<int16_t>(0x89ab);
    id._c = 0x0cde;
    id._d = 0xf0;
    id._k = 0x0f;
    EXPECT_EQ(PlayerConnectionInternal::GuidText(id), "01234567-89ab-0cde-f000-00000000000f");
    Ref<rt::Array<uint8_t>> data = rt::NewArray<uint8_t>(3);

    std::string message;
    EXPECT_EQ(Thrown([&] { connection->SendMessage(empty, data, 0); }, &message), "ArgumentException");
    EXPECT_FALSE(message.empty());
    // An empty id is an error in the caller, so the "try" form throws too instead of answering
    // false.
    EXPECT_EQ(Thrown([&] { connection->TrySendMessage(empty, data, 0); }), "ArgumentException");
    // With a real id and nobody connected, SendMessage returns quietly; only TrySendMessage tells
    // the caller that nothing was sent.
    EXPECT_EQ(Thrown([&] { connection->SendMessage(id, data, 0); }), "");
    EXPECT_FALSE(connection->TrySendMessage(id, data, 0));
    // Null data and a third argument of -1 also just answer false, without an exception.
    EXPECT_FALSE(connection->TrySendMessage(id, nullptr, -1));
    // Registration passes the empty id through.
    EXPECT_EQ(Thrown([&] {
                  connection->Register(empty);
                  connection->Unregister(empty);
                  connection->Poll();
                  connection->DisconnectAll();
              }),
              "");
    // Initialising does not by itself make a connection.
    connection->Initialize();
    EXPECT_FALSE(connection->IsConnected());
}

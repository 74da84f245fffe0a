/*
 * Polls the connected controllers and turns each into a numbered joystick of the legacy input
 * manager. UpdateGameControllers drives one pass: it lets go of the keys pressed in the previous
 * pass, reports each controller's gamepad, motion and pause state, then presses the any-joystick
 * keys. Buttons travel as key codes, found by name in the keyboard's table, while analogue values
 * go to the manager's joystick axes. The state behind Poll() carries pressed keys and pause flags
 * from one pass to the next, so a release is the absence of a new press rather than an event of
 * its own.
 */
#include "Classes/Input/GameControllers.h"

#include "Classes/Input/HardwareKeyboard.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/controller/GameController.h"

#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace
{
// One any-joystick key: its code, looked up at initialisation, and whether some controller
// reported that button pressed during the current pass.
struct AnyJoystickButton
{
    int code = 0;
    bool pressed = false;
};

struct ControllerPoll
{
    bool initialised = false;
    const gc::GCControllerClass* controllerClass = nullptr;
    // Codes of the keys pressed in the last pass; the next pass releases all of them before it
    // polls.
    std::set<int> pressedKeys;
    AnyJoystickButton any[BTN_COUNT];
    // Changed between polls by OnControllerPaused, then read and zeroed by the poll. The first
    // four controllers have a slot.
    unsigned char pauseFlags[4] = {0, 0, 0, 0};
    // The gravity-only estimate's previous attitude and time, shared by all
    // controllers.
    ControllerQuaternion lastAttitude;
    double lastTime = 0.0;
    std::function<const char*()> systemVersion;
    std::function<double()> clock;
};

ControllerPoll& Poll()
{
    static ControllerPoll s_Poll;
    return s_Poll;
}

double Now()
{
    ControllerPoll& p = Poll();
    if (p.clock)
        return p.clock();
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

// strtof reads the leading number, so "13.4.1" gives 13.4. No source, or a null string, gives 0,
// which leaves out the version-dependent buttons in PollExtended.
float SystemVersion()
{
    ControllerPoll& p = Poll();
    const char* v = p.systemVersion ? p.systemVersion() : nullptr;
    return v != nullptr ? std::strtof(v, nullptr) : 0.0f;
}

// A format with a single %d simply ignores b, so one helper serves both forms of the joystick key
// name.
std::string Format(const char* format, int a, int b)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), format, a, b);
    return buf;
}

void ReportAggregatedJoystickButton(int button, bool pressed)
{
    AssertMsg(button >= 0 && button < BTN_COUNT, "buttonNum < BTN_COUNT");
    if (button < 0 || button >= BTN_COUNT)
        return;
    // ORed in, so a button that is up on one controller does not cancel the same button held on
    // another.
    Poll().any[button].pressed |= pressed;
}

// The element's number serves both as button and as axis number: button 14 also reports its
// analogue value on axis 14.
void ReportJoystickElement(int position, int button, const gc::GCControllerButtonInput& element)
{
    ReportJoystickButton(position + 1, button, element.isPressed());
    ReportJoystickAxis(position + 1, button, element.value());
}

void ReportJoystickVector(int position, int a0, int a1, int a2, double x, double y, double z)
{
    ReportJoystickAxis(position + 1, a0, static_cast<float>(x));
    ReportJoystickAxis(position + 1, a1, static_cast<float>(y));
    ReportJoystickAxis(position + 1, a2, static_cast<float>(z));
}

ControllerQuaternion Multiply(const ControllerQuaternion& a, const ControllerQuaternion& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Attitude and rotation rate for controllers whose motion has gravity only.
void AttitudeFromGravity(const gc::GCVector3& g, gc::GCVector3& rate, gc::GCQuaternion& attitude)
{
    ControllerPoll& p = Poll();
    const double now = Now();
    const float from[3] = {static_cast<float>(g.x), static_cast<float>(g.y), static_cast<float>(g.z)};
    const float down[3] = {0.0f, 0.0f, -1.0f};
    const ControllerQuaternion q = QuaternionFromTo(from, down);
    const ControllerQuaternion& L = p.lastAttitude;
    const float n = L.x * L.x + L.y * L.y + L.z * L.z + L.w * L.w;
    // The inverse of a quaternion is its conjugate over its squared length, and n is that squared
    // length, not the length.
    const ControllerQuaternion inv = {-L.x / n, -L.y / n, -L.z / n, L.w / n};
    // The rotation that leads from the previous estimate to the new one; the rates below are its
    // angles scaled by k.
    const ControllerQuaternion D = Multiply(inv, q);
    // The rate is the change over the time since the previous estimate; a
    // clock that did not move gives no rate rather than an infinite one.
    const double elapsed = now - p.lastTime;
    const double k = elapsed > 0.0 ? 1.0 / elapsed : 0.0;
    // Rounding can push the sine slightly past 1 or -1, where asin would return NaN.
    const double pitchSin = std::clamp(2.0 * (D.w * D.x - D.y * D.z), -1.0, 1.0);
    rate.x = k * std::atan2(2.0 * (D.w * D.y + D.x * D.z), 1.0 - 2.0 * (D.x * D.x + D.y * D.y));
    rate.y = k * std::asin(pitchSin);
    rate.z = k * std::atan2(2.0 * (D.w * D.z + D.x * D.y), 1.0 - 2.0 * (D.x * D.x + D.z * D.z));
    attitude = {q.x, q.y, q.z, q.w};
    p.lastAttitude = q;
    p.lastTime = now;
}

void PollExtended(int i, gc::GCExtendedGamepad& g, float version)
{
    ReportJoystickElement(i, 4, g.dpad().up());
    ReportJoystickElement(i, 5, g.dpad().right());
    ReportJoystickElement(i, 6, g.dpad().down());
    ReportJoystickElement(i, 7, g.dpad().left());
    ReportJoystickElement(i, 14, g.buttonA());
    ReportJoystickElement(i, 13, g.buttonB());
    ReportJoystickElement(i, 12, g.buttonY());
    ReportJoystickElement(i, 15, g.buttonX());
    ReportJoystickElement(i, 8, g.leftShoulder());
    ReportJoystickElement(i, 9, g.rightShoulder());
    ReportJoystickElement(i, 10, g.leftTrigger());
    ReportJoystickElement(i, 11, g.rightTrigger());
    // strtof("12.1") and the literal 12.1f round to the same float, so version 12.1 itself passes
    // this test.
    if (version >= 12.1f)
    {
        ReportJoystickElement(i, 17, g.leftThumbstickButton());
        ReportJoystickElement(i, 18, g.rightThumbstickButton());
    }
    if (version >= 13.0f)
    {
        ReportJoystickElement(i, 16, g.buttonMenu());
        ReportJoystickElement(i, 0, g.buttonOptions());
    }
    // The sticks report after the buttons because the options button, as element 0, has already
    // written its value to axis 0.
    ReportJoystickAxis(i + 1, 0, g.leftThumbstick().xAxis().value());
    // The sign is flipped on both vertical axes: a stick pushed fully up reads 1 and is reported
    // as -1.
    ReportJoystickAxis(i + 1, 1, -g.leftThumbstick().yAxis().value());
    ReportJoystickAxis(i + 1, 2, g.rightThumbstick().xAxis().value());
    ReportJoystickAxis(i + 1, 3, -g.rightThumbstick().yAxis().value());
}

// This profile has no sticks, so the directional pad drives axes 0 and 1 in place of the left
// stick, besides reporting its four directions as buttons 4 to 7.
void PollBasic(int i, gc::GCGamepad& g)
{
    ReportJoystickAxis(i + 1, 0, g.dpad().xAxis().value());
    ReportJoystickAxis(i + 1, 1, -g.dpad().yAxis().value());
    ReportJoystickElement(i, 4, g.dpad().up());
    ReportJoystickElement(i, 5, g.dpad().right());
    ReportJoystickElement(i, 6, g.dpad().down());
    ReportJoystickElement(i, 7, g.dpad().left());
    ReportJoystickElement(i, 14, g.buttonA());
    ReportJoystickElement(i, 13, g.buttonB());
    ReportJoystickElement(i, 12, g.buttonY());
    ReportJoystickElement(i, 15, g.buttonX());
    ReportJoystickElement(i, 8, g.leftShoulder());
    ReportJoystickElement(i, 9, g.rightShoulder());
}

void PollMotion(int i, gc::GCMotion& m)
{
    gc::GCVector3 rate = m.rotationRate;
    gc::GCQuaternion attitude = m.attitude;
    // Only a controller that answers the query, and answers no, gets the estimate; otherwise its
    // own rate and attitude are passed on.
    if (m.respondsToHasAttitudeAndRotationRate && !m.hasAttitudeAndRotationRate)
        AttitudeFromGravity(m.gravity, rate, attitude);
    ReportJoystickVector(i, 15, 16, 17, m.gravity.x, m.gravity.y, m.gravity.z);
    ReportJoystickVector(i, 18, 19, 20, m.userAcceleration.x, m.userAcceleration.y, m.userAcceleration.z);
    ReportJoystickVector(i, 21, 22, 23, rate.x, rate.y, rate.z);
    ReportJoystickAxis(i + 1, 24, static_cast<float>(attitude.x));
    ReportJoystickAxis(i + 1, 25, static_cast<float>(attitude.y));
    ReportJoystickAxis(i + 1, 26, static_cast<float>(attitude.z));
    ReportJoystickAxis(i + 1, 27, static_cast<float>(attitude.w));
}
}

// Builds the rotation from the cross and dot products of the two normalised directions. For a =
// (1,0,0) and b = (0,0,-1), d is 0, s is 1.414 and the result is (0, 0.707, 0, 0.707), a quarter
// turn about y.
ControllerQuaternion QuaternionFromTo(const float a[3], const float b[3])
{
    const float kEpsilon = 1.1920929e-7f;
    const float la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const float lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    // A vector without length has no direction and would divide by zero, so the result is the
    // identity that ControllerQuaternion defaults to.
    if (la < kEpsilon || lb < kEpsilon)
        return {};
    const float ua[3] = {a[0] / la, a[1] / la, a[2] / la};
    const float ub[3] = {b[0] / lb, b[1] / lb, b[2] / lb};
    const float d = ua[0] * ub[0] + ua[1] * ub[1] + ua[2] * ub[2];
    if (d >= 0.999999f)
        return {};
    if (d < -0.999999f)
        return {0.0f, 0.0f, 1.0f, 0.0f};
    // s is twice the cosine of half the angle, so s / 2 is w, and the cross product over s has the
    // sine of the half angle as its length. The early returns keep s away from zero.
    const float s = std::sqrt(2.0f * (d + 1.0f));
    ControllerQuaternion q = {(ua[1] * ub[2] - ua[2] * ub[1]) / s, (ua[2] * ub[0] - ua[0] * ub[2]) / s,
                              (ua[0] * ub[1] - ua[1] * ub[0]) / s, s / 2.0f};
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

void InitGameControllers()
{
    ControllerPoll& p = Poll();
    if (p.initialised)
        return;
    // Marked before loading, so a framework that fails to load is not tried again on each poll;
    // ResetGameControllers allows another attempt.
    p.initialised = true;
    p.controllerClass = gc::LoadGameControllerClass(gc::kGameControllerFrameworkPath, "GCController");
    for (int b = 0; b < BTN_COUNT; ++b)
    {
        // Button 14, for example, becomes "joystick button 14", which the key table maps to code
        // 344.
        p.any[b].code = KeyCodeFromName(Format("joystick button %d", b, 0));
        p.any[b].pressed = false;
    }
    p.pressedKeys.clear();
}

std::vector<std::shared_ptr<gc::GCController>> GetGameControllers()
{
    if (Poll().controllerClass == nullptr)
        return {};
    return gc::GCController::controllers();
}

// Runs the steps in a fixed order: release, poll, then press the any-joystick keys. A button still
// held therefore gets a key-up followed by a key-down in the same pass. With no controllers
// connected, the keys of the last pass are still released.
void UpdateGameControllers()
{
    InitGameControllers();
    ControllerPoll& p = Poll();
    const std::vector<std::shared_ptr<gc::GCController>> controllers = GetGameControllers();
    // Has to run before pressedKeys is emptied, since that set tells which any-joystick keys were
    // down.
    for (AnyJoystickButton& a : p.any)
        if (p.pressedKeys.count(a.code) != 0)
            a.pressed = false;
    const std::set<int> released = std::move(p.pressedKeys);
    // A moved-from set has no guaranteed contents, so it is cleared explicitly before the poll
    // fills it again.
    p.pressedKeys.clear();
    for (int code : released)
        SetLegacyKeyState(code, false);

    const float version = SystemVersion();
    for (size_t n = 0; n < controllers.size(); ++n)
    {
        const int i = static_cast<int>(n);
        gc::GCController& c = *controllers[n];
        // Checked on each pass, so a controller connected later also gets the handler, and one
        // already installed is kept.
        if (!c.controllerPausedHandler())
            c.setControllerPausedHandler(OnControllerPaused);
        // A controller offering both profiles is read through the extended one alone.
        if (gc::GCExtendedGamepad* g = c.extendedGamepad())
            PollExtended(i, *g, version);
        else if (gc::GCGamepad* g = c.gamepad())
            PollBasic(i, *g);
        // Motion uses axes 15 to 27, and buttons 15 to 18 have just reported on the same axis
        // numbers, so motion has to come later for its values to be the last written.
        if (gc::GCMotion* m = c.motion())
            PollMotion(i, *m);
        bool paused = false;
        if (i < 4)
        {
            paused = p.pauseFlags[i] != 0;
            p.pauseFlags[i] = 0;
        }
        ReportJoystickButton(i + 1, 0, paused);
    }
    for (AnyJoystickButton& a : p.any)
    {
        if (!a.pressed)
            continue;
        SetLegacyKeyState(a.code, true);
        p.pressedKeys.insert(a.code);
    }
}

// Reports presses only: a false value releases nothing, as UpdateGameControllers has already
// released the previous pass. Joystick 1, button 14 maps to code 364.
void ReportJoystickButton(int joystick, int button, bool pressed)
{
    if (pressed)
    {
        // Joysticks past the key-name table's sixteen have no key.
        const int key = KeyCodeFromName(Format("joystick %d button %d", joystick, button));
        if (key != 0)
        {
            Poll().pressedKeys.insert(key);
            SetLegacyKeyState(key, true);
        }
    }
    // Done even when the joystick has no key of its own, so joysticks past the sixteenth still
    // work the any-joystick keys.
    ReportAggregatedJoystickButton(button, pressed);
}

void ReportJoystickAxis(int joystick, int axis, float value)
{
    GetInputManager().SetJoystickAxisValue(joystick, axis, value);
}

void OnControllerPaused(gc::GCController& controller)
{
    const auto controllers = GetGameControllers();
    // The flag is flipped rather than set, so a second pause before the next poll clears it. The
    // slot is the controller's current position in the list.
    for (size_t i = 0; i < controllers.size() && i < 4; ++i)
        if (controllers[i].get() == &controller)
            Poll().pauseFlags[i] ^= 1;
}

// Position is zero-based and the name one-based: the first controller might read
// "[extended,wireless] joystick 1 by" followed by its vendor. Text beyond the buffer is cut off.
std::string GetJoystickName(gc::GCController* controller, int position)
{
    if (controller == nullptr)
        return "unknown";
    const std::string& vendor = controller->vendorName();
    const char* attachment = vendor.find("Forwarded") != std::string::npos ? "unknown"
                             : controller->isAttachedToDevice()           ? "wired"
                                                                          : "wireless";
    char buf[512];
    std::snprintf(buf, sizeof(buf), "[%s,%s] joystick %d by %s", controller->extendedGamepad() != nullptr ? "extended" : "basic",
                  attachment, position + 1, vendor.c_str());
    return buf;
}

std::vector<std::string> GetJoystickNames()
{
    std::vector<std::string> names;
    const auto controllers = GetGameControllers();
    for (size_t i = 0; i < controllers.size(); ++i)
        names.push_back(GetJoystickName(controllers[i].get(), static_cast<int>(i)));
    return names;
}

void FillJoystickNames(std::vector<std::string>& names)
{
    // The registry may ask before the first poll (or with no polling at all
    // while the old input manager is off): load the framework here too.
    InitGameControllers();
    names = GetJoystickNames();
}

// Goes directly to the old input manager, so neither the new input backend nor the switch that
// disables old input for hardware keys takes part.
void SetLegacyKeyState(int code, bool down)
{
    ReportKeyToInputManager(code, down);
}

void SetGameControllerSystemVersionSource(std::function<const char*()> source)
{
    Poll().systemVersion = std::move(source);
}

void SetGameControllerClock(std::function<double()> clock)
{
    Poll().clock = std::move(clock);
}

// Sends no key-ups for the keys it forgets. The installed version source and clock stay in place.
void ResetGameControllers()
{
    ControllerPoll& p = Poll();
    p.initialised = false;
    p.controllerClass = nullptr;
    p.pressedKeys.clear();
    for (AnyJoystickButton& a : p.any)
        a.pressed = false;
    std::fill(std::begin(p.pauseFlags), std::end(p.pauseFlags), 0);
    p.lastAttitude = {};
    p.lastTime = 0.0;
}

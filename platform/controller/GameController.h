// Game controllers: the framework's controller objects with their gamepad
// profiles, elements, motion and pause handler.  The framework is loaded at
// run time and may be absent.  Controllers come from SDL's game-controller
// API (the desktop host), are attached by tests and the headless host, or do
// not exist.  Vertical axes are positive up.  Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gc
{
class GCController;
class GCGamepadProfile;

class GCControllerElement
{
public:
    virtual ~GCControllerElement() = default;
    GCControllerElement* collection() const { return m_Collection; }

protected:
    friend class GCGamepadProfile;
    GCControllerElement* m_Collection = nullptr;  // the pad or stick a part belongs to
    GCGamepadProfile* m_Profile = nullptr;
};

class GCControllerButtonInput : public GCControllerElement
{
public:
    float value() const { return m_Value; }
    bool isPressed() const { return m_Pressed; }
    // Stand-in side: a new analog value (pressed above the press threshold);
    // reports the change to the profile's handler.
    void SetValue(float value);

private:
    friend class GCControllerDirectionPad;
    bool Store(float value);
    float m_Value = 0.0f;
    bool m_Pressed = false;
};

class GCControllerAxisInput : public GCControllerElement
{
public:
    float value() const { return m_Value; }

private:
    friend class GCControllerDirectionPad;
    float m_Value = 0.0f;
};

// A d-pad or thumbstick: two axes in -1..1 (y up) and four direction buttons.
class GCControllerDirectionPad : public GCControllerElement
{
public:
    GCControllerDirectionPad();
    const GCControllerAxisInput& xAxis() const { return m_X; }
    const GCControllerAxisInput& yAxis() const { return m_Y; }
    const GCControllerButtonInput& up() const { return m_Up; }
    const GCControllerButtonInput& down() const { return m_Down; }
    const GCControllerButtonInput& left() const { return m_Left; }
    const GCControllerButtonInput& right() const { return m_Right; }
    // Stand-in side: new axis values; reports the pad to the handler when
    // anything changed.
    void SetValues(float x, float y);

private:
    friend class GCGamepadProfile;
    GCControllerAxisInput m_X, m_Y;
    GCControllerButtonInput m_Up, m_Down, m_Left, m_Right;
};

using GCValueChangedHandler = std::function<void(GCGamepadProfile& gamepad, GCControllerElement& element)>;

class GCGamepadProfile
{
public:
    virtual ~GCGamepadProfile() = default;
    GCGamepadProfile(const GCGamepadProfile&) = delete;
    GCGamepadProfile& operator=(const GCGamepadProfile&) = delete;
    GCController* controller() const { return m_Controller; }
    void setValueChangedHandler(GCValueChangedHandler handler) { m_Handler = std::move(handler); }
    const GCValueChangedHandler& valueChangedHandler() const { return m_Handler; }

    GCControllerButtonInput& buttonA() { return m_A; }
    GCControllerButtonInput& buttonB() { return m_B; }
    GCControllerButtonInput& buttonX() { return m_X; }
    GCControllerButtonInput& buttonY() { return m_Y; }
    GCControllerButtonInput& leftShoulder() { return m_LeftShoulder; }
    GCControllerButtonInput& rightShoulder() { return m_RightShoulder; }
    GCControllerDirectionPad& dpad() { return m_Dpad; }

    void ElementChanged(GCControllerElement& element);

protected:
    explicit GCGamepadProfile(GCController* controller);
    void Adopt(GCControllerElement& element);
    void Adopt(GCControllerDirectionPad& pad);

private:
    GCController* m_Controller;
    GCValueChangedHandler m_Handler;
    GCControllerButtonInput m_A, m_B, m_X, m_Y, m_LeftShoulder, m_RightShoulder;
    GCControllerDirectionPad m_Dpad;
};

// The basic profile: face buttons, shoulders and the d-pad.
class GCGamepad : public GCGamepadProfile
{
public:
    explicit GCGamepad(GCController* controller);
};

// The extended profile adds triggers, thumbsticks and their buttons, and the
// menu and options buttons.
class GCExtendedGamepad : public GCGamepadProfile
{
public:
    explicit GCExtendedGamepad(GCController* controller);
    GCControllerButtonInput& leftTrigger() { return m_LeftTrigger; }
    GCControllerButtonInput& rightTrigger() { return m_RightTrigger; }
    GCControllerDirectionPad& leftThumbstick() { return m_LeftStick; }
    GCControllerDirectionPad& rightThumbstick() { return m_RightStick; }
    GCControllerButtonInput& leftThumbstickButton() { return m_LeftStickButton; }
    GCControllerButtonInput& rightThumbstickButton() { return m_RightStickButton; }
    GCControllerButtonInput& buttonMenu() { return m_Menu; }
    GCControllerButtonInput& buttonOptions() { return m_Options; }

private:
    GCControllerButtonInput m_LeftTrigger, m_RightTrigger;
    GCControllerDirectionPad m_LeftStick, m_RightStick;
    GCControllerButtonInput m_LeftStickButton, m_RightStickButton, m_Menu, m_Options;
};

struct GCVector3
{
    double x = 0.0, y = 0.0, z = 0.0;
};
struct GCQuaternion
{
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

class GCMotion
{
public:
    GCVector3 gravity;
    GCVector3 userAcceleration;
    GCVector3 rotationRate;
    GCQuaternion attitude;
    // Whether the motion answers the attitude-and-rotation-rate question at
    // all, and its answer.
    bool respondsToHasAttitudeAndRotationRate = true;
    bool hasAttitudeAndRotationRate = true;
};

enum class GCProfileKind
{
    kBasic,
    kExtended,
};

class GCController
{
public:
    using PausedHandler = std::function<void(GCController& controller)>;

    GCController(GCProfileKind kind, std::string vendorName, bool attachedToDevice, bool hasMotion);
    GCController(const GCController&) = delete;
    GCController& operator=(const GCController&) = delete;

    // The connected controllers, oldest first (SDL's are read first).
    static std::vector<std::shared_ptr<GCController>> controllers();

    const std::string& vendorName() const { return m_Vendor; }
    bool isAttachedToDevice() const { return m_Attached; }
    GCExtendedGamepad* extendedGamepad() { return m_Extended.get(); }
    GCGamepad* gamepad() { return m_Basic.get(); }
    GCMotion* motion() { return m_Motion.get(); }
    GCGamepadProfile* profile();

    const PausedHandler& controllerPausedHandler() const { return m_Paused; }
    void setControllerPausedHandler(PausedHandler handler) { m_Paused = std::move(handler); }
    // Stand-in side: the pause (menu) button was pressed.
    void PressPause();

    // Motor and light commands.  Levels and colour parts are 0..1; a rumble
    // with duration 0 lasts until the next one.  Every command is kept in
    // the log (tests read it); pads from SDL also get it through SDL.
    struct HapticCommand
    {
        enum class Kind
        {
            kRumble,
            kLight,
        };
        Kind kind = Kind::kRumble;
        float low = 0.0f, high = 0.0f;
        uint32_t durationMs = 0;
        float red = 0.0f, green = 0.0f, blue = 0.0f;
    };
    void Rumble(float low, float high, uint32_t durationMs);
    void SetLight(float red, float green, float blue);
    const std::vector<HapticCommand>& hapticLog() const { return m_Haptics; }
    void ClearHapticLog() { m_Haptics.clear(); }

private:
    std::string m_Vendor;
    bool m_Attached;
    std::unique_ptr<GCExtendedGamepad> m_Extended;
    std::unique_ptr<GCGamepad> m_Basic;
    std::unique_ptr<GCMotion> m_Motion;
    PausedHandler m_Paused;
    std::vector<HapticCommand> m_Haptics;
};

// Notification names, posted on the application's notification centre with
// the controller as the object.
extern const char* const kGCControllerDidConnectNotification;
extern const char* const kGCControllerDidDisconnectNotification;

// Loading the framework: the controller class, or null when the framework is
// missing (its bundle path does not hold it here unless a source is set).
struct GCControllerClass;
const GCControllerClass* LoadGameControllerClass(const std::string& bundlePath, const std::string& className);
extern const char* const kGameControllerFrameworkPath;

enum class ControllerSource
{
    kNone,      // no framework
    kAttached,  // controllers attached with Attach (tests, headless)
    kSdl,       // SDL's game controllers, plus attached ones
};
void SetControllerSource(ControllerSource source);
ControllerSource GetControllerSource();

// Stand-in side: a controller connects or disconnects (posting the
// notification).
void AttachController(const std::shared_ptr<GCController>& controller);
void DetachController(const std::shared_ptr<GCController>& controller);

// Reads SDL's controllers: new ones connect, removed ones disconnect, and
// their buttons and sticks are updated.  controllers() calls it.
void PollSdlControllers();
}

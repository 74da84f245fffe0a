/*
 * Feeds pad state into controller objects and tells handlers and observers what changed. A poll
 * opens and closes SDL pads, then copies their state into the elements; an element that changed
 * reports to its profile, which calls the value handler. Connects and disconnects go out as
 * notifications instead. One registry holds the source, the SDL pads and the attached controllers,
 * without locks. Rumble and light commands run the other way: they are logged, then sent to SDL if
 * the controller belongs to an open pad.
 */
#include "platform/controller/GameController.h"

#include "platform/app/Foundation.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace gc
{
const char* const kGCControllerDidConnectNotification = "GCControllerDidConnectNotification";
const char* const kGCControllerDidDisconnectNotification = "GCControllerDidDisconnectNotification";
const char* const kGameControllerFrameworkPath = "/System/Library/Frameworks/GameController.framework";

struct GCControllerClass
{
};

namespace
{
// Analog buttons count as pressed above this value, as the framework's do.
constexpr float kPressThreshold = 0.1f;

// The handle is owned here and must be closed before the entry is erased.
struct SdlPad
{
    SDL_GameController* handle = nullptr;
    std::shared_ptr<GCController> controller;
    // Start as the last poll saw it; held through three polls, it reports the pause on the first
    // only.
    bool start = false;
};

struct Registry
{
    ControllerSource source = ControllerSource::kNone;
    std::vector<std::shared_ptr<GCController>> attached;
    std::map<SDL_JoystickID, SdlPad> sdl;
    // The same ids as the map's keys, in order of connection, which the map's sorting by id would
    // lose. Both must change together.
    std::vector<SDL_JoystickID> sdlOrder;
    bool sdlStarted = false;
    // True while a poll changes the pads, so that a nested poll returns at once.
    bool polling = false;
    GCControllerClass controllerClass;

    // Closes the SDL pads and announces each as disconnected; attached controllers stay. The next
    // poll with the SDL source starts the subsystem again.
    void StopSdl()
    {
        if (!sdlStarted)
            return;
        for (auto& [id, pad] : sdl)
        {
            SDL_GameControllerClose(pad.handle);
            app::PostNotification(kGCControllerDidDisconnectNotification, pad.controller.get());
        }
        sdl.clear();
        sdlOrder.clear();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        sdlStarted = false;
    }
};

// Never destroyed: controllers may outlive static destruction elsewhere.
Registry& Reg()
{
    static Registry* s_Registry = new Registry();
    return *s_Registry;
}

// SDL's range is lopsided: -32768 / 32767 falls just below -1, hence the clamp.
float Axis(SDL_GameController* pad, SDL_GameControllerAxis axis)
{
    const float v = static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f;
    return std::clamp(v, -1.0f, 1.0f);
}

float Button(SDL_GameController* pad, SDL_GameControllerButton button)
{
    return SDL_GameControllerGetButton(pad, button) ? 1.0f : 0.0f;
}

// Sets each element on each poll and relies on the setters to drop values that did not change.
void ReadPad(SdlPad& pad)
{
    SDL_GameController* h = pad.handle;
    GCExtendedGamepad& g = *pad.controller->extendedGamepad();
    g.buttonA().SetValue(Button(h, SDL_CONTROLLER_BUTTON_A));
    g.buttonB().SetValue(Button(h, SDL_CONTROLLER_BUTTON_B));
    g.buttonX().SetValue(Button(h, SDL_CONTROLLER_BUTTON_X));
    g.buttonY().SetValue(Button(h, SDL_CONTROLLER_BUTTON_Y));
    g.leftShoulder().SetValue(Button(h, SDL_CONTROLLER_BUTTON_LEFTSHOULDER));
    g.rightShoulder().SetValue(Button(h, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER));
    g.leftTrigger().SetValue(std::max(0.0f, Axis(h, SDL_CONTROLLER_AXIS_TRIGGERLEFT)));
    g.rightTrigger().SetValue(std::max(0.0f, Axis(h, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)));
    // Opposite directions held together cancel to 0.
    g.dpad().SetValues(Button(h, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) - Button(h, SDL_CONTROLLER_BUTTON_DPAD_LEFT),
                       Button(h, SDL_CONTROLLER_BUTTON_DPAD_UP) - Button(h, SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    // SDL's vertical axes grow downwards; the framework's grow upwards.
    g.leftThumbstick().SetValues(Axis(h, SDL_CONTROLLER_AXIS_LEFTX), -Axis(h, SDL_CONTROLLER_AXIS_LEFTY));
    g.rightThumbstick().SetValues(Axis(h, SDL_CONTROLLER_AXIS_RIGHTX), -Axis(h, SDL_CONTROLLER_AXIS_RIGHTY));
    g.leftThumbstickButton().SetValue(Button(h, SDL_CONTROLLER_BUTTON_LEFTSTICK));
    g.rightThumbstickButton().SetValue(Button(h, SDL_CONTROLLER_BUTTON_RIGHTSTICK));
    g.buttonOptions().SetValue(Button(h, SDL_CONTROLLER_BUTTON_BACK));
    const bool start = SDL_GameControllerGetButton(h, SDL_CONTROLLER_BUTTON_START) != 0;
    g.buttonMenu().SetValue(start ? 1.0f : 0.0f);
    // The menu button is also the pause button, reported once per press.
    if (start && !pad.start)
        pad.controller->PressPause();
    pad.start = start;
}
}

// Stores without reporting, so that a pad can update four directions and report once. Returns
// whether anything changed. The threshold itself does not count: exactly 0.1 is not pressed.
bool GCControllerButtonInput::Store(float value)
{
    const bool pressed = value > kPressThreshold;
    if (value == m_Value && pressed == m_Pressed)
        return false;
    m_Value = value;
    m_Pressed = pressed;
    return true;
}

// A button that is part of a pad reports the pad, not itself.
void GCControllerButtonInput::SetValue(float value)
{
    if (!Store(value) || m_Profile == nullptr)
        return;
    m_Profile->ElementChanged(m_Collection != nullptr ? *m_Collection : *this);
}

// The parts keep a raw pointer to this pad, so it must stay at one address.
GCControllerDirectionPad::GCControllerDirectionPad()
{
    m_X.m_Collection = m_Y.m_Collection = this;
    m_Up.m_Collection = m_Down.m_Collection = m_Left.m_Collection = m_Right.m_Collection = this;
}

// Splits each axis into two buttons that are never negative. For x = -0.5 and y = 0.05, left is
// 0.5 and pressed, up is 0.05 and not pressed, and right and down are 0. The handler gets one call
// for the whole pad.
void GCControllerDirectionPad::SetValues(float x, float y)
{
    bool changed = x != m_X.m_Value || y != m_Y.m_Value;
    m_X.m_Value = x;
    m_Y.m_Value = y;
    // The |= always evaluates its right side; a short-circuiting || would skip stores after the
    // first change.
    changed |= m_Up.Store(std::max(0.0f, y));
    changed |= m_Down.Store(std::max(0.0f, -y));
    changed |= m_Right.Store(std::max(0.0f, x));
    changed |= m_Left.Store(std::max(0.0f, -x));
    if (changed && m_Profile != nullptr)
        m_Profile->ElementChanged(*this);
}

// Adopts only the elements declared in this class; a derived profile must adopt its own, or their
// changes reach no handler.
GCGamepadProfile::GCGamepadProfile(GCController* controller) : m_Controller(controller)
{
    for (GCControllerElement* e : std::initializer_list<GCControllerElement*>{&m_A, &m_B, &m_X, &m_Y, &m_LeftShoulder, &m_RightShoulder})
        Adopt(*e);
    Adopt(m_Dpad);
}

void GCGamepadProfile::Adopt(GCControllerElement& element)
{
    element.m_Profile = this;
}

// Reaches the parts as well. Overloads go by static type, so a pad passed as a plain element would
// leave its parts without a profile.
void GCGamepadProfile::Adopt(GCControllerDirectionPad& pad)
{
    pad.m_Profile = this;
    for (GCControllerElement* e : std::initializer_list<GCControllerElement*>{&pad.m_X, &pad.m_Y, &pad.m_Up, &pad.m_Down, &pad.m_Left, &pad.m_Right})
        e->m_Profile = this;
}

void GCGamepadProfile::ElementChanged(GCControllerElement& element)
{
    if (m_Handler)
    {
        // Called through a copy, so the handler may replace or clear itself while it runs.
        GCValueChangedHandler handler = m_Handler;
        handler(*this, element);
    }
}

GCGamepad::GCGamepad(GCController* controller) : GCGamepadProfile(controller) {}

GCExtendedGamepad::GCExtendedGamepad(GCController* controller) : GCGamepadProfile(controller)
{
    for (GCControllerElement* e : std::initializer_list<GCControllerElement*>{&m_LeftTrigger, &m_RightTrigger, &m_LeftStickButton,
                                                                              &m_RightStickButton, &m_Menu, &m_Options})
        Adopt(*e);
    // Passed on their own, not in the list above, to get the overload for pads.
    Adopt(m_LeftStick);
    Adopt(m_RightStick);
}

// Creates exactly one of the two profiles, so the getter for the other kind returns null. Motion
// is null unless asked for.
GCController::GCController(GCProfileKind kind, std::string vendorName, bool attachedToDevice, bool hasMotion)
    : m_Vendor(std::move(vendorName)), m_Attached(attachedToDevice)
{
    if (kind == GCProfileKind::kExtended)
        m_Extended = std::make_unique<GCExtendedGamepad>(this);
    else
        m_Basic = std::make_unique<GCGamepad>(this);
    if (hasMotion)
        m_Motion = std::make_unique<GCMotion>();
}

GCGamepadProfile* GCController::profile()
{
    if (m_Extended)
        return m_Extended.get();
    return m_Basic.get();
}

void GCController::PressPause()
{
    if (m_Paused)
    {
        // Copied for the same reason as the value handler: it may replace itself during the call.
        PausedHandler handler = m_Paused;
        handler(*this);
    }
}

namespace
{
// Null for attached controllers and for pads that have gone; their commands are only logged.
SDL_GameController* SdlHandleOf(const GCController* controller)
{
    for (auto& [id, pad] : Reg().sdl)
        if (pad.controller.get() == controller)
            return pad.handle;
    return nullptr;
}

// Clamps before scaling so the cast cannot overflow; 0.5 gives 32767.5, which rounds to 32768.
uint16_t MotorLevel(float v)
{
    return static_cast<uint16_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f));
}

uint8_t ColourPart(float v)
{
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}

// The log gets the clamped levels even when no pad is there to rumble.
void GCController::Rumble(float low, float high, uint32_t durationMs)
{
    HapticCommand c;
    c.low = std::clamp(low, 0.0f, 1.0f);
    c.high = std::clamp(high, 0.0f, 1.0f);
    c.durationMs = durationMs;
    m_Haptics.push_back(c);
    // SDL keeps a rumble of duration 0 until the next call, as the kit expects.
    if (SDL_GameController* h = SdlHandleOf(this))
        SDL_GameControllerRumble(h, MotorLevel(low), MotorLevel(high), durationMs);
}

void GCController::SetLight(float red, float green, float blue)
{
    HapticCommand c;
    c.kind = HapticCommand::Kind::kLight;
    c.red = std::clamp(red, 0.0f, 1.0f);
    c.green = std::clamp(green, 0.0f, 1.0f);
    c.blue = std::clamp(blue, 0.0f, 1.0f);
    m_Haptics.push_back(c);
    if (SDL_GameController* h = SdlHandleOf(this))
        SDL_GameControllerSetLED(h, ColourPart(red), ColourPart(green), ColourPart(blue));
}

// Returns a snapshot that shares ownership, so a controller stays valid for its holder after it
// disconnects. With no source the list is empty even if controllers are attached.
std::vector<std::shared_ptr<GCController>> GCController::controllers()
{
    Registry& r = Reg();
    std::vector<std::shared_ptr<GCController>> out;
    if (r.source == ControllerSource::kNone)
        return out;
    PollSdlControllers();
    for (SDL_JoystickID id : r.sdlOrder)
        out.push_back(r.sdl[id].controller);
    out.insert(out.end(), r.attached.begin(), r.attached.end());
    return out;
}

// Both strings must match exactly. The result points into the registry, which is never destroyed,
// so it stays valid and is the same on each call.
const GCControllerClass* LoadGameControllerClass(const std::string& bundlePath, const std::string& className)
{
    if (Reg().source == ControllerSource::kNone || bundlePath != kGameControllerFrameworkPath || className != "GCController")
        return nullptr;
    return &Reg().controllerClass;
}

void SetControllerSource(ControllerSource source)
{
    Registry& r = Reg();
    // The pads are closed while the source is still SDL. Choosing SDL starts nothing here; the
    // first poll does.
    if (r.source == ControllerSource::kSdl && source != ControllerSource::kSdl)
        r.StopSdl();
    r.source = source;
}

ControllerSource GetControllerSource()
{
    return Reg().source;
}

void AttachController(const std::shared_ptr<GCController>& controller)
{
    Reg().attached.push_back(controller);
    app::PostNotification(kGCControllerDidConnectNotification, controller.get());
}

void DetachController(const std::shared_ptr<GCController>& controller)
{
    auto& list = Reg().attached;
    auto it = std::find(list.begin(), list.end(), controller);
    if (it == list.end())
        return;
    // Removed before the notification, so observers no longer find it in the list. A controller
    // that was not attached returns earlier, with no notification.
    list.erase(it);
    app::PostNotification(kGCControllerDidDisconnectNotification, controller.get());
}

// Works in a fixed order: drop removed pads, open new ones, read them all, then notify.
void PollSdlControllers()
{
    Registry& r = Reg();
    // Handlers and observers may ask for the controller list while a poll
    // runs; they get it as it stands.
    if (r.source != ControllerSource::kSdl || r.polling)
        return;
    if (!r.sdlStarted)
    {
        // After a failure the started flag stays false, so the next poll tries again.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            return;
        r.sdlStarted = true;
    }
    r.polling = true;
    SDL_GameControllerUpdate();
    std::vector<std::shared_ptr<GCController>> gone, added;
    for (auto it = r.sdlOrder.begin(); it != r.sdlOrder.end();)
    {
        SdlPad& pad = r.sdl[*it];
        if (SDL_GameControllerGetAttached(pad.handle))
        {
            ++it;
            continue;
        }
        // Keeps the controller alive past the erase below, until its notification is posted.
        gone.push_back(pad.controller);
        SDL_GameControllerClose(pad.handle);
        // The map entry goes first, because its key is read through the iterator that the next
        // line replaces.
        r.sdl.erase(*it);
        it = r.sdlOrder.erase(it);
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
    {
        // The index i can shift as devices come and go, so known pads are recognised by their
        // instance id.
        if (!SDL_IsGameController(i) || r.sdl.count(SDL_JoystickGetDeviceInstanceID(i)) != 0)
            continue;
        SDL_GameController* handle = SDL_GameControllerOpen(i);
        if (handle == nullptr)
            continue;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
        const char* name = SDL_GameControllerName(handle);
        SdlPad& pad = r.sdl[id];
        pad.handle = handle;
        // SDL cannot tell a cable from a radio link.
        pad.controller = std::make_shared<GCController>(GCProfileKind::kExtended, name != nullptr ? name : "", false, false);
        r.sdlOrder.push_back(id);
        added.push_back(pad.controller);
    }
    // New pads are read too, so a connect observer already finds current values.
    for (SDL_JoystickID id : r.sdlOrder)
        ReadPad(r.sdl[id]);
    r.polling = false;
    // Observers hear of the changes once the registry is consistent again.
    for (const auto& c : gone)
        app::PostNotification(kGCControllerDidDisconnectNotification, c.get());
    for (const auto& c : added)
        app::PostNotification(kGCControllerDidConnectNotification, c.get());
}
}

/*
 * Feeds the application from SDL: fingers become touches, key symbols become engine key codes, and
 * the keyboard and an event script's controller lines become game pads. Fingers and keys are
 * translated as they arrive, with finger ids kept in a table between calls. The keyboard's pad is
 * attached straight to the controller layer, while script pads become SDL virtual joysticks where
 * they can and otherwise go on to the headless delivery. Both pad classes start lazily at their
 * first use and undo that in Reset, which their destructors also call.
 */
#include "platform/host/sdl/SdlInput.h"

#include "platform/app/Clock.h"

#include <SDL.h>

#include <cstdio>
#include <map>

namespace sdlhost
{
namespace
{
// Host touch ids for SDL's fingers; 0 stays the mouse's.
int TouchIdFor(SDL_FingerID finger, bool forget)
{
    // Holds the fingers now touching and is shared by all windows. It has no lock, so finger
    // events must be forwarded from one thread.
    static std::map<SDL_FingerID, int> s_Ids;
    static int s_Next = 1;
    auto it = s_Ids.find(finger);
    int id;
    if (it != s_Ids.end())
        id = it->second;
    else
    {
        id = s_Next;
        // After 1 << 30 the count returns to 1, so it neither overflows nor hands out the mouse's
        // 0.
        s_Next = s_Next >= (1 << 30) ? 1 : s_Next + 1;
        s_Ids[finger] = id;
    }
    // The id was copied out above, so the lifting finger's last event still carries it. If SDL
    // uses the same finger id again, that touch gets a new number.
    if (forget)
        s_Ids.erase(finger);
    return id;
}
}

bool ForwardSdlFingerEvent(const SDL_Event& event, SDL_Window* window, app::Application& application)
{
    if (event.type != SDL_FINGERDOWN && event.type != SDL_FINGERMOTION && event.type != SDL_FINGERUP)
        return false;
    int w = 0, h = 0;
    if (window != nullptr)
        SDL_GetWindowSize(window, &w, &h);
    app::InputEvent in;
    in.time = app::GetClock().Now();
    in.type = event.type == SDL_FINGERDOWN ? app::InputEvent::kTouchBegan
              : event.type == SDL_FINGERUP ? app::InputEvent::kTouchEnded
                                           : app::InputEvent::kTouchMoved;
    in.touchId = TouchIdFor(event.tfinger.fingerId, event.type == SDL_FINGERUP);
    // Finger positions are fractions of the window.
    in.x = event.tfinger.x * static_cast<float>(w);
    // In a window 480 high, 0.25 gives 120. Without a window the size stays 0, and so do both
    // coordinates.
    in.y = event.tfinger.y * static_cast<float>(h);
    application.DeliverInputEvent(in);
    return true;
}

int EngineKeyCodeFromSdl(int32_t symbol)
{
    // The ASCII range is shared; the rest by table.
    if (symbol >= 0 && symbol < 128)
        return symbol;
    // SDL numbers keypad 1 to 9 in a row with 0 after them, the engine puts 0 first; so 0 is left
    // to the switch. Keypad 5 gives 257 + 4 = 261.
    if (symbol >= SDLK_KP_1 && symbol <= SDLK_KP_9)
        return 257 + (symbol - SDLK_KP_1);
    if (symbol >= SDLK_F1 && symbol <= SDLK_F12)
        return 282 + (symbol - SDLK_F1);
    // SDL's symbols jump between F12 and F13 while the engine's codes run on (293, then 294),
    // hence a second range.
    if (symbol >= SDLK_F13 && symbol <= SDLK_F15)
        return 294 + (symbol - SDLK_F13);
    switch (symbol)
    {
        case SDLK_KP_0: return 256;
        case SDLK_KP_PERIOD: return 266;
        case SDLK_KP_DIVIDE: return 267;
        case SDLK_KP_MULTIPLY: return 268;
        case SDLK_KP_MINUS: return 269;
        case SDLK_KP_PLUS: return 270;
        case SDLK_KP_ENTER: return 271;
        case SDLK_KP_EQUALS: return 272;
        case SDLK_UP: return 273;
        case SDLK_DOWN: return 274;
        case SDLK_RIGHT: return 275;
        case SDLK_LEFT: return 276;
        case SDLK_INSERT: return 277;
        case SDLK_HOME: return 278;
        case SDLK_END: return 279;
        case SDLK_PAGEUP: return 280;
        case SDLK_PAGEDOWN: return 281;
        case SDLK_NUMLOCKCLEAR: return 300;
        case SDLK_CAPSLOCK: return 301;
        case SDLK_SCROLLLOCK: return 302;
        case SDLK_RSHIFT: return 303;
        case SDLK_LSHIFT: return 304;
        case SDLK_RCTRL: return 305;
        case SDLK_LCTRL: return 306;
        case SDLK_RALT: return 307;
        case SDLK_LALT: return 308;
        case SDLK_RGUI: return 309;
        case SDLK_LGUI: return 310;
        default: return 0;
    }
}
}

#include "platform/controller/GameController.h"
#include "platform/host/headless/HeadlessHost.h"

#include <algorithm>
#include <cmath>

namespace sdlhost
{
KeyboardPad::~KeyboardPad()
{
    Reset();
}

bool KeyboardPad::HandleKey(int32_t symbol, bool down)
{
    // Points at the held flag of the arrow pressed; null means the key is not an arrow.
    bool* arrow = symbol == SDLK_LEFT ? &m_Left : symbol == SDLK_RIGHT ? &m_Right : symbol == SDLK_UP ? &m_Up : symbol == SDLK_DOWN ? &m_Down : nullptr;
    const bool button = symbol == SDLK_z || symbol == SDLK_x || symbol == SDLK_c || symbol == SDLK_v || symbol == SDLK_RETURN || symbol == SDLK_ESCAPE;
    if (arrow == nullptr && !button)
        return false;
    if (!m_Pad)
    {
        // A release with no pad yet is of a key held before it connected.
        if (!down)
            return true;
        m_Pad = std::make_shared<gc::GCController>(gc::GCProfileKind::kExtended, "Keyboard", true, false);
        gc::AttachController(m_Pad);
    }
    gc::GCExtendedGamepad& pad = *m_Pad->extendedGamepad();
    // Buttons follow the key down and up. Escape has no held state: its press triggers the pause,
    // and its release is accepted without effect.
    const float value = down ? 1.0f : 0.0f;
    if (arrow != nullptr)
    {
        *arrow = down;
        // The stick is worked out from all four flags, so opposite arrows cancel: with Left and
        // Right held x is 0, and letting go of Right makes it -1.
        pad.leftThumbstick().SetValues(static_cast<float>(m_Right) - static_cast<float>(m_Left), static_cast<float>(m_Up) - static_cast<float>(m_Down));
    }
    else if (symbol == SDLK_z)
        pad.buttonA().SetValue(value);
    else if (symbol == SDLK_x)
        pad.buttonB().SetValue(value);
    else if (symbol == SDLK_c)
        pad.buttonX().SetValue(value);
    else if (symbol == SDLK_v)
        pad.buttonY().SetValue(value);
    else if (symbol == SDLK_RETURN)
        pad.buttonMenu().SetValue(value);
    else if (down)
        m_Pad->PressPause();
    return true;
}

void KeyboardPad::Reset()
{
    // A key still down here will send its release later; with no pad by then, HandleKey accepts it
    // without connecting a new one.
    m_Left = m_Right = m_Up = m_Down = false;
    if (!m_Pad)
        return;
    // The member is emptied before the detach, so Controller() already gives null while that runs,
    // and the local pointer keeps the pad alive until it is done.
    std::shared_ptr<gc::GCController> pad = std::move(m_Pad);
    m_Pad.reset();
    gc::DetachController(pad);
}

namespace
{
using headless::ScriptControllerEvent;

// SDL's virtual game controllers take the controller's own button and axis
// numbering.
int SdlButtonOf(int button)
{
    // The triggers are not listed because SDL has them as axes; Deliver handles them first and
    // ignores a -1.
    switch (button)
    {
        case headless::kButtonA: return SDL_CONTROLLER_BUTTON_A;
        case headless::kButtonB: return SDL_CONTROLLER_BUTTON_B;
        case headless::kButtonX: return SDL_CONTROLLER_BUTTON_X;
        case headless::kButtonY: return SDL_CONTROLLER_BUTTON_Y;
        case headless::kButtonLeftShoulder: return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
        case headless::kButtonRightShoulder: return SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
        case headless::kButtonLeftStick: return SDL_CONTROLLER_BUTTON_LEFTSTICK;
        case headless::kButtonRightStick: return SDL_CONTROLLER_BUTTON_RIGHTSTICK;
        // SDL's pads have one button for the menu and pause.
        case headless::kButtonMenu: return SDL_CONTROLLER_BUTTON_START;
        case headless::kButtonOptions: return SDL_CONTROLLER_BUTTON_BACK;
        default: return -1;
    }
}

Sint16 AxisValue(double v)
{
    // Scaling by 32767 keeps both directions equal: -1 gives -32767, and values beyond the range
    // are clamped first.
    return static_cast<Sint16>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
}

// A trigger's whole axis range is its travel from rest to full.
Sint16 TriggerValue(double v)
{
    // 0 gives -32768, 1 gives 32767, and a half pull lands at -1, next to the middle.
    return static_cast<Sint16>(std::lround(-32768.0 + std::clamp(v, 0.0, 1.0) * 65535.0));
}

// Device indices shift as devices come and go, but instance ids do not. So the id is what gets
// stored, and the index is looked up just before each detach.
int FindDeviceIndex(int instance)
{
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == instance)
            return i;
    return -1;
}
}

ScriptPads::~ScriptPads()
{
    Reset();
}

void ScriptPads::Deliver(app::Application& app, const ScriptControllerEvent& e, const std::function<void(std::function<void()>, double)>& releaseLater)
{
    auto it = m_Virtual.find(e.id);
    // This choice holds for the pad's whole life: later events follow whether its id is in
    // m_Virtual.
    if (e.action == ScriptControllerEvent::kConnect && e.extended && !e.hasMotion)
    {
        if (!m_Started)
        {
            if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            {
                fprintf(stderr, "sdl host: no game controllers for the events script: %s\n", SDL_GetError());
                return;
            }
            m_Started = true;
        }
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = e.vendor.c_str();
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        SDL_Joystick* joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        // The error is printed before the detach, which could replace it. An attached device that
        // would not open is taken away again.
        if (joystick == nullptr)
        {
            fprintf(stderr, "sdl host: cannot attach a game controller for the events script: %s\n", SDL_GetError());
            if (index >= 0)
                SDL_JoystickDetachVirtual(index);
            return;
        }
        // The triggers rest at their low end.
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, TriggerValue(0.0));
        // Left at 0, an axis would read as a trigger pulled halfway.
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, TriggerValue(0.0));
        m_Virtual[e.id] = {SDL_JoystickInstanceID(joystick), joystick};
        return;
    }
    // Covers pads with motion or without the extended profile, from their connect onwards.
    if (it == m_Virtual.end())
    {
        headless::ScriptEvent event;
        event.kind = headless::ScriptEvent::kController;
        event.controller = e;
        headless::DeliverScriptEvent(app, event);
        return;
    }
    auto* joystick = static_cast<SDL_Joystick*>(it->second.joystick);
    const double* v = e.values;
    switch (e.action)
    {
        case ScriptControllerEvent::kConnect:
        case ScriptControllerEvent::kMotion: break;
        case ScriptControllerEvent::kDisconnect:
        {
            // Erasing the entry also turns a pause release still waiting for this id into a no-op.
            const int index = FindDeviceIndex(it->second.instance);
            SDL_JoystickClose(joystick);
            if (index >= 0)
                SDL_JoystickDetachVirtual(index);
            m_Virtual.erase(it);
            break;
        }
        case ScriptControllerEvent::kButton:
            // Triggers keep their analogue value, while other buttons count as pressed only above
            // 0.5.
            if (e.element == headless::kButtonLeftTrigger || e.element == headless::kButtonRightTrigger)
                SDL_JoystickSetVirtualAxis(joystick, e.element == headless::kButtonLeftTrigger ? SDL_CONTROLLER_AXIS_TRIGGERLEFT : SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
                                           TriggerValue(v[0]));
            else if (const int button = SdlButtonOf(e.element); button >= 0)
                SDL_JoystickSetVirtualButton(joystick, button, v[0] > 0.5 ? SDL_PRESSED : SDL_RELEASED);
            break;
        case ScriptControllerEvent::kPad:
            if (e.element == headless::kPadDpad)
            {
                // All four directions are set each time, so a move from right to left also
                // releases right. (0.7, 0.7) presses right and up; exactly 0.5 presses nothing.
                SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, v[0] > 0.5);
                SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, v[0] < -0.5);
                SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_UP, v[1] > 0.5);
                SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_DOWN, v[1] < -0.5);
            }
            else
            {
                const bool left = e.element == headless::kPadLeftStick;
                // SDL's vertical axes grow downwards.
                SDL_JoystickSetVirtualAxis(joystick, left ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_RIGHTX, AxisValue(v[0]));
                SDL_JoystickSetVirtualAxis(joystick, left ? SDL_CONTROLLER_AXIS_LEFTY : SDL_CONTROLLER_AXIS_RIGHTY, AxisValue(-v[1]));
            }
            break;
        case ScriptControllerEvent::kPause:
        {
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
            const int id = e.id;
            // The task looks the pad up by id, since the joystick may be closed before the hold
            // ends. It also captures this object, which must outlive the task.
            releaseLater(
                [this, id] {
                    if (auto found = m_Virtual.find(id); found != m_Virtual.end())
                        SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(found->second.joystick), SDL_CONTROLLER_BUTTON_START, SDL_RELEASED);
                },
                kPauseHold);
            break;
        }
    }
}

void ScriptPads::Reset()
{
    // Each index is looked up afresh, as the detach before it may have moved the others.
    for (auto& [id, pad] : m_Virtual)
    {
        const int index = FindDeviceIndex(pad.instance);
        SDL_JoystickClose(static_cast<SDL_Joystick*>(pad.joystick));
        if (index >= 0)
            SDL_JoystickDetachVirtual(index);
    }
    m_Virtual.clear();
    headless::DisconnectScriptedControllers();
    // The pads are closed before their subsystem stops. The flag matches one quit to one start, so
    // a second Reset, such as the destructor's, does not quit again.
    if (m_Started)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    m_Started = false;
}
}

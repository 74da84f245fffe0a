// The key, mouse-button, axis, mouse and input-method internal calls of the
// managed input class, over the legacy input manager's state.
#include <cstdint>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// The code of "mouse 0" in the key name table; buttons 0..6 map to 323..329.
const int kFirstMouseButtonKey = 323;
const uint32_t kLastMouseButton = 6;

// Picks which of the input manager's key states a call asks about, so that keys and mouse buttons
// share TestKey.
enum KeySet
{
    kHeld,
    kPressed,
    kReleased,
};

// Held reads "down or pressed this frame", so a key pressed and released
// within one frame reads as held for that frame.
bool TestKey(int code, KeySet set)
{
    // Reads the live singleton on each call, so an answer holds only until the next state change
    // or InputEndFrame.
    const InputManager& input = GetInputManager();
    switch (set)
    {
        case kHeld: return input.GetKey(code) || input.GetKeyDown(code);
        case kPressed: return input.GetKeyDown(code);
        // Handles kReleased; as the default branch it also gives every path a return value.
        default: return input.GetKeyUp(code);
    }
}

bool KeyCall(int32_t code, KeySet set)
{
    // Code 0 means no key and must be tested before the range: it answers false quietly, while -1
    // or 670 raises an exception.
    if (code == 0)
        return false;
    if (code < 0 || code >= InputManager::kKeyCount)
        RaiseArgumentException("Invalid KeyCode enum.");
    return TestKey(code, set);
}

bool MouseCall(int32_t button, KeySet set)
{
    // Compared unsigned: negative buttons are invalid too.
    if (static_cast<uint32_t>(button) > kLastMouseButton)
        RaiseArgumentException("Invalid mouse button index.");
    // The range check has to come before this sum: button 7 would become 330, which is "joystick
    // button 0".
    return TestKey(kFirstMouseButtonKey + button, set);
}

// These wrappers fix the key set, giving each registered call a plain signature of one integer.
bool GetKeyInt(int32_t code) { return KeyCall(code, kHeld); }
bool GetKeyDownInt(int32_t code) { return KeyCall(code, kPressed); }
bool GetKeyUpInt(int32_t code) { return KeyCall(code, kReleased); }
bool GetMouseButton(int32_t button) { return MouseCall(button, kHeld); }
bool GetMouseButtonDown(int32_t button) { return MouseCall(button, kPressed); }
bool GetMouseButtonUp(int32_t button) { return MouseCall(button, kReleased); }

bool get_anyKey()
{
    // True for mouse and joystick buttons as well, and for a key tapped within this frame, because
    // the manager scans its whole held and down sets.
    return GetInputManager().GetAnyKey();
}

// Axis and button names arrive as engine strings (null reads as "").
float GetAxis(ScriptingStringPtr name) { return GetInputManager().GetAxis(ScriptingStringToCoreString(name).c_str()); }
// The converted string is a temporary that lives until the full expression ends, so its c_str() is
// still valid while the std::string argument is built from it. A name that matches no axis gives
// 0.
float GetAxisRaw(ScriptingStringPtr name) { return GetInputManager().GetAxisRaw(ScriptingStringToCoreString(name).c_str()); }
// Looks at the buttons of every axis type with the name, unlike the two calls below, which skip
// mouse and joystick axes.
bool GetButton(ScriptingStringPtr name) { return GetInputManager().GetButton(ScriptingStringToCoreString(name).c_str()); }
bool GetButtonDown(ScriptingStringPtr name) { return GetInputManager().GetButtonDown(ScriptingStringToCoreString(name).c_str()); }
bool GetButtonUp(ScriptingStringPtr name) { return GetInputManager().GetButtonUp(ScriptingStringToCoreString(name).c_str()); }

// Written through a pointer from the managed caller, so field order and size must match the struct
// on that side.
struct Vector3Out
{
    float x, y, z;
};
struct Vector2Value
{
    float x, y;
};

// The manager keeps two coordinates only; z is filled with 0 so that the caller's whole struct is
// defined.
void get_mousePosition_Injected(Vector3Out* out)
{
    const InputManager::Point p = GetInputManager().mousePosition;
    *out = {p.x, p.y, 0.0f};
}
void get_mouseScrollDelta_Injected(Vector2Value* out)
{
    // This frame's scroll only: InputEndFrame sets it back to 0, so a read after that point sees
    // no movement.
    const InputManager::Point p = GetInputManager().scrollDelta;
    *out = {p.x, p.y};
}
void get_compositionCursorPos_Injected(Vector2Value* out)
{
    const InputManager::Point p = GetInputManager().compositionCursorPos;
    *out = {p.x, p.y};
}
// The argument arrives by pointer and its two floats are copied, so nothing refers to the caller's
// memory afterwards.
void set_compositionCursorPos_Injected(const Vector2Value* value)
{
    GetInputManager().compositionCursorPos = {value->x, value->y};
}
ScriptingStringPtr get_compositionString()
{
    const std::string& text = GetInputManager().compositionString;
    // Passes the length explicitly, so the text is not measured by searching for a terminator.
    return ScriptingStringNew(text.data(), text.size());
}
int32_t get_imeCompositionMode() { return GetInputManager().imeCompositionMode; }
// The mode crosses as a plain integer and is stored as given; the getter returns the same number.
void set_imeCompositionMode(int32_t mode) { GetInputManager().imeCompositionMode = mode; }
bool get_simulateMouseWithTouches() { return GetInputManager().simulateMouseWithTouches; }
void set_simulateMouseWithTouches(bool value) { GetInputManager().simulateMouseWithTouches = value; }
}  // namespace

// Filed in the program's internal-call table.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetKeyInt", GetKeyInt)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetKeyDownInt", GetKeyDownInt)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetKeyUpInt", GetKeyUpInt)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetMouseButton", GetMouseButton)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetMouseButtonDown", GetMouseButtonDown)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetMouseButtonUp", GetMouseButtonUp)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::get_anyKey", get_anyKey)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetAxis", GetAxis)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetAxisRaw", GetAxisRaw)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetButton", GetButton)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetButtonDown", GetButtonDown)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetButtonUp", GetButtonUp)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::get_mousePosition_Injected", get_mousePosition_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::get_mouseScrollDelta_Injected", get_mouseScrollDelta_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::get_compositionCursorPos_Injected", get_compositionCursorPos_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::set_compositionCursorPos_Injected", set_compositionCursorPos_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::get_compositionString", get_compositionString)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::get_imeCompositionMode", get_imeCompositionMode)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::set_imeCompositionMode", set_imeCompositionMode)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::get_simulateMouseWithTouches", get_simulateMouseWithTouches)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::set_simulateMouseWithTouches", set_simulateMouseWithTouches)

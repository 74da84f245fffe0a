// The key and mouse-button internal calls of the managed input class, over
// the legacy input manager's key states.
#include <cstdint>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
const int kFirstMouseButtonKey = 323;
const uint32_t kLastMouseButton = 6;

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
    const InputManager& input = GetInputManager();
    switch (set)
    {
        case kHeld: return input.GetKey(code) || input.GetKeyDown(code);
        case kPressed: return input.GetKeyDown(code);
        default: return input.GetKeyUp(code);
    }
}

bool KeyCall(int32_t code, KeySet set)
{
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
    return TestKey(kFirstMouseButtonKey + button, set);
}

bool GetKeyInt(int32_t code) { return KeyCall(code, kHeld); }
bool GetKeyDownInt(int32_t code) { return KeyCall(code, kPressed); }
bool GetKeyUpInt(int32_t code) { return KeyCall(code, kReleased); }
bool GetMouseButton(int32_t button) { return MouseCall(button, kHeld); }
bool GetMouseButtonDown(int32_t button) { return MouseCall(button, kPressed); }
bool GetMouseButtonUp(int32_t button) { return MouseCall(button, kReleased); }

bool get_anyKey()
{
    const InputManager& input = GetInputManager();
    for (int code = 0; code < InputManager::kKeyCount; ++code)
        if (input.GetKey(code) || input.GetKeyDown(code))
            return true;
    return false;
}
}  // namespace

// Filed in the program's internal-call table.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetKeyInt", GetKeyInt)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetKeyDownInt", GetKeyDownInt)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetKeyUpInt", GetKeyUpInt)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetMouseButton", GetMouseButton)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetMouseButtonDown", GetMouseButtonDown)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetMouseButtonUp", GetMouseButtonUp)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::get_anyKey", get_anyKey)

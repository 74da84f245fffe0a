#include "Runtime/Input/ScriptBindings/InputBindings.h"

#include <cstdint>

#include "Runtime/Input/InputManager.h"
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

void RegisterInputKeyBindings()
{
    RegisterInternalCall("ZeruzEngine.Input::GetKeyInt", reinterpret_cast<const void*>(&GetKeyInt));
    RegisterInternalCall("ZeruzEngine.Input::GetKeyDownInt", reinterpret_cast<const void*>(&GetKeyDownInt));
    RegisterInternalCall("ZeruzEngine.Input::GetKeyUpInt", reinterpret_cast<const void*>(&GetKeyUpInt));
    RegisterInternalCall("ZeruzEngine.Input::GetMouseButton", reinterpret_cast<const void*>(&GetMouseButton));
    RegisterInternalCall("ZeruzEngine.Input::GetMouseButtonDown", reinterpret_cast<const void*>(&GetMouseButtonDown));
    RegisterInternalCall("ZeruzEngine.Input::GetMouseButtonUp", reinterpret_cast<const void*>(&GetMouseButtonUp));
    RegisterInternalCall("ZeruzEngine.Input::get_anyKey", reinterpret_cast<const void*>(&get_anyKey));
}

#include "Runtime/Input/InputManager.h"

#include <cmath>

InputManager& GetInputManager()
{
    static InputManager manager;
    return manager;
}

void InputManager::RecordKeyState(int code, bool down)
{
    if (code < 0 || code >= kKeyCount)
        return;
    if (down && !m_Down[code])
        m_WentDown[code] = true;
    if (!down && m_Down[code])
        m_WentUp[code] = true;
    m_Down[code] = down;
}

bool InputManager::GetKey(int code) const
{
    return code >= 0 && code < kKeyCount && m_Down[code];
}

bool InputManager::GetKeyDown(int code) const
{
    return code >= 0 && code < kKeyCount && m_WentDown[code];
}

bool InputManager::GetKeyUp(int code) const
{
    return code >= 0 && code < kKeyCount && m_WentUp[code];
}

void InputManager::InputEndFrame()
{
    m_WentDown.assign(kKeyCount, false);
    m_WentUp.assign(kKeyCount, false);
    m_InputString.clear();
    scrollDelta = {0.0f, 0.0f};
}

void InputManager::SetJoystickAxisValue(int joystick, int axis, float value)
{
    if (joystick >= 0 && joystick < kJoystickRows && axis >= 0 && axis < kJoystickAxes)
        m_JoystickAxes[joystick][axis] = value;
}

float InputManager::GetJoystickAxisValue(int joystick, int axis) const
{
    if (joystick >= 0 && joystick < kJoystickRows && axis >= 0 && axis < kJoystickAxes)
        return m_JoystickAxes[joystick][axis];
    return 0.0f;
}

void InputManager::ResetJoystickAxes()
{
    for (auto& row : m_JoystickAxes)
        for (float& v : row)
            v = 0.0f;
}

uint32_t InputAxisNameHash(const std::string& name)
{
    uint32_t hash = 2166136261u;
    for (char c : name)
    {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

void InputAxis::SetName(const std::string& name)
{
    m_Name = name;
    m_NameHash = InputAxisNameHash(name);
}

namespace
{
// Calls f for every axis with the name; f returns true to stop.
template<class F>
void ForEachNamedAxis(const std::vector<InputAxis>& axes, const std::string& name, F&& f)
{
    const uint32_t hash = InputAxisNameHash(name);
    for (const InputAxis& axis : axes)
        if (axis.GetNameHash() == hash && axis.GetName() == name && f(axis))
            return;
}

template<class Value>
float LargestMagnitude(const std::vector<InputAxis>& axes, const std::string& name, Value&& value)
{
    float best = 0.0f;
    ForEachNamedAxis(axes, name, [&](const InputAxis& axis) {
        const float v = value(axis);
        if (std::fabs(v) > std::fabs(best))
            best = v;
        return false;
    });
    return best;
}

template<class Test>
bool AnyButton(const std::vector<InputAxis>& axes, const std::string& name, bool keyAxesOnly, Test&& test)
{
    bool found = false;
    ForEachNamedAxis(axes, name, [&](const InputAxis& axis) {
        if (keyAxesOnly && axis.type != InputAxis::kKeyOrMouseButton)
            return false;
        found = test(axis.positiveButton) || test(axis.negativeButton) || test(axis.altPositiveButton) || test(axis.altNegativeButton);
        return found;
    });
    return found;
}
}  // namespace

float InputManager::GetAxis(const std::string& name) const
{
    return LargestMagnitude(m_Axes, name, [](const InputAxis& axis) { return axis.value; });
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    return LargestMagnitude(m_Axes, name, [](const InputAxis& axis) {
        return axis.type == InputAxis::kKeyOrMouseButton ? axis.rawValue : axis.value;
    });
}

// Button 0 is "no button" and never fires.
bool InputManager::GetButton(const std::string& name) const
{
    return AnyButton(m_Axes, name, false, [this](int code) { return code != 0 && (GetKey(code) || GetKeyDown(code)); });
}

bool InputManager::GetButtonDown(const std::string& name) const
{
    return AnyButton(m_Axes, name, true, [this](int code) { return code != 0 && GetKeyDown(code); });
}

bool InputManager::GetButtonUp(const std::string& name) const
{
    return AnyButton(m_Axes, name, true, [this](int code) { return code != 0 && GetKeyUp(code); });
}

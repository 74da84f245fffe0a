#include "Runtime/Input/InputManager.h"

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
}

void InputManager::SetJoystickAxisValue(int joystick, int axis, float value)
{
    if (joystick >= 0 && joystick < kJoystickRows && axis >= 0 && axis < kJoystickAxes)
        m_Axes[joystick][axis] = value;
}

float InputManager::GetJoystickAxisValue(int joystick, int axis) const
{
    if (joystick >= 0 && joystick < kJoystickRows && axis >= 0 && axis < kJoystickAxes)
        return m_Axes[joystick][axis];
    return 0.0f;
}

void InputManager::ResetJoystickAxes()
{
    for (auto& row : m_Axes)
        for (float& v : row)
            v = 0.0f;
}

// The legacy input manager's state that the platform layer writes: key
// states with this frame's transitions, the characters typed this frame,
// joystick axis positions, and the quit request the scripts set and the
// shell reads after each frame.
#pragma once

#include <string>
#include <vector>

class InputManager
{
public:
    void RequestQuit(int exitCode)
    {
        m_ShouldQuit = true;
        m_QuitRequested = true;
        m_ExitCode = exitCode;
    }
    bool ShouldQuit() const { return m_ShouldQuit || m_QuitRequested; }
    int GetExitCode() const { return m_ExitCode; }
    void ResetQuit()
    {
        m_ShouldQuit = false;
        m_QuitRequested = false;
        m_ExitCode = 0;
    }

    // Key codes 0-669; a key going from up to down is in this frame's
    // went-down set, from down to up in its went-up set.
    void RecordKeyState(int code, bool down);
    bool GetKey(int code) const;
    bool GetKeyDown(int code) const;
    bool GetKeyUp(int code) const;
    // The end of the frame: this frame's transitions and typed characters
    // are forgotten.
    void InputEndFrame();

    void AppendInputChar(char c) { m_InputString.push_back(c); }
    const std::string& GetInputString() const { return m_InputString; }

    // Joystick rows 1-16 (row 0 unused), 28 axes each; values outside the
    // table are ignored.
    void SetJoystickAxisValue(int joystick, int axis, float value);
    float GetJoystickAxisValue(int joystick, int axis) const;
    void ResetJoystickAxes();

    static constexpr int kKeyCount = 670;
    static constexpr int kJoystickRows = 17;
    static constexpr int kJoystickAxes = 28;

private:
    bool m_ShouldQuit = false;
    bool m_QuitRequested = false;
    int m_ExitCode = 0;
    std::vector<bool> m_Down = std::vector<bool>(kKeyCount);
    std::vector<bool> m_WentDown = std::vector<bool>(kKeyCount);
    std::vector<bool> m_WentUp = std::vector<bool>(kKeyCount);
    std::string m_InputString;
    float m_Axes[kJoystickRows][kJoystickAxes] = {};
};

InputManager& GetInputManager();

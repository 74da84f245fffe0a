// The legacy input manager's state that the platform layer writes: key
// states with this frame's transitions, the characters typed this frame,
// joystick axis positions, the mouse and input-method fields, the named
// virtual axes scripts read, and the quit request the scripts set and the
// shell reads after each frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One named virtual axis.  Several axes may share a name; lookups compare
// the name's hash first and the text only when the hashes agree.
struct InputAxis
{
    enum Type
    {
        kKeyOrMouseButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    InputAxis() = default;
    explicit InputAxis(const std::string& name) { SetName(name); }
    void SetName(const std::string& name);
    const std::string& GetName() const { return m_Name; }
    uint32_t GetNameHash() const { return m_NameHash; }

    // Key codes; 0 is no button.
    int positiveButton = 0;
    int negativeButton = 0;
    int altPositiveButton = 0;
    int altNegativeButton = 0;
    int type = kKeyOrMouseButton;
    float value = 0.0f;
    float rawValue = 0.0f;

private:
    std::string m_Name;
    uint32_t m_NameHash = 0;
};

// 32-bit FNV-1a over the name's bytes.
uint32_t InputAxisNameHash(const std::string& name);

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

    // The virtual axes, in evaluation order.
    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }
    // Of all axes with the name, the value of largest magnitude (the
    // earlier axis on ties); 0 when no axis has the name.
    float GetAxis(const std::string& name) const;
    // The same over the raw value of key axes and the value of the others.
    float GetAxisRaw(const std::string& name) const;
    // Any button of any axis with the name held (or pressed this frame);
    // the down and up forms look at key axes only.
    bool GetButton(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;

    struct Point
    {
        float x, y;
    };
    Point mousePosition = {0.0f, 0.0f};
    Point scrollDelta = {0.0f, 0.0f};
    Point compositionCursorPos = {0.0f, 0.0f};
    std::string compositionString;
    int imeCompositionMode = 0;
    bool simulateMouseWithTouches = true;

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
    std::vector<InputAxis> m_Axes;
    float m_JoystickAxes[kJoystickRows][kJoystickAxes] = {};
};

InputManager& GetInputManager();

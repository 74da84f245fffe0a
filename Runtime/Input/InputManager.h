// The legacy input manager's state that the platform layer writes: key
// states with this frame's transitions, the characters typed this frame,
// joystick axis positions, the mouse and input-method fields, the named
// virtual axes scripts read, and the quit request the scripts set and the
// shell reads after each frame.  Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Key codes 0..669 by name.  Names are lower case and matched exactly; the
// empty name and unknown names are code 0.
int StringToKey(const std::string& name);
// The empty string for codes outside 0..669 and for codes without a name.
const std::string& KeyToString(int code);
// The code of "joystick button <button>" for row 0, "joystick <row> button
// <button>" for rows 1..16; 0 when either is out of range.
int JoystickButtonToKey(int row, int button);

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

    // One frame's evaluation; see InputManager::ProcessInput.
    void Update(const class InputManager& input, float dt);

    // Serialized with buttons as key names (InputManagerTransfer.h).
    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::string descriptiveName;
    std::string descriptiveNegativeName;
    // Key codes; 0 is no button.
    int positiveButton = 0;
    int negativeButton = 0;
    int altPositiveButton = 0;
    int altNegativeButton = 0;
    int joyNum = 0;
    int type = kKeyOrMouseButton;
    float value = 0.0f;
    float rawValue = 0.0f;
    int axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

private:
    std::string m_Name;
    uint32_t m_NameHash = 0;
};

// 32-bit FNV-1a over the name's bytes.
uint32_t InputAxisNameHash(const std::string& name);

class InputManager
{
public:
    static constexpr int kKeyCount = 670;
    static constexpr int kKeyWords = (kKeyCount + 31) / 32;
    static constexpr int kJoystickRows = 17;
    static constexpr int kJoystickAxes = 28;

    // The default axis table.
    InputManager();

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

    // A key going from up to down is marked down this frame, from down to
    // up marked up this frame; codes outside 0..669 are ignored.
    void SetKeyState(int code, bool down);
    void RecordKeyState(int code, bool down) { SetKeyState(code, down); }
    bool GetKey(int code) const { return TestBit(m_Held, code); }
    bool GetKeyDown(int code) const { return TestBit(m_Down, code); }
    bool GetKeyUp(int code) const { return TestBit(m_Up, code); }
    // Held or down this frame.
    bool GetKeyOrDown(int code) const;
    bool GetAnyKey() const;

    void AppendInputChar(char c) { m_InputString.push_back(c); }
    const std::string& GetInputString() const { return m_InputString; }

    // Row 0 is every controller combined (ProcessInput), rows 1..16 one
    // controller each; values outside the table are ignored and read as 0.
    void SetJoystickAxis(int row, int axis, float value);
    void SetJoystickAxisValue(int row, int axis, float value) { SetJoystickAxis(row, axis, value); }
    float GetJoystickAxisValue(int row, int axis) const;
    void ResetJoystickAxes();

    // The virtual axes, in evaluation order.
    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }
    // Replaces the axes with the default table.
    void MakeDefaultAxes();
    // Appends the two "Submit" rows and the "Cancel" row.
    void AddSubmitCancelAxes();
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

    // Combines the controllers into row 0, then evaluates every axis with
    // the frame's delta time.
    void ProcessInput(float dt);
    // The end of the frame: transitions, deltas and typed text are forgotten.
    void InputEndFrame();
    // Every axis, key set, joystick value and delta back to 0.
    void ResetInputAxes();

    // Touches as a mouse (TouchMouseSimulation.cpp); the touch source is the
    // shell's.
    void SimulateMouseWithTouches(int displayIndex);

    struct Point
    {
        float x, y;
    };
    Point mousePosition = {0.0f, 0.0f};
    Point mouseDelta = {0.0f, 0.0f};
    Point scrollDelta = {0.0f, 0.0f};
    Point compositionCursorPos = {0.0f, 0.0f};
    std::string compositionString;
    // Set while a text field has keyboard focus; the GUI clears it.
    bool textFieldInput = false;
    int imeCompositionMode = 0;
    bool simulateMouseWithTouches = true;

private:
    static bool TestBit(const uint32_t (&bits)[kKeyWords], int code)
    {
        return code >= 0 && code < kKeyCount && (bits[code >> 5] & (1u << (code & 31))) != 0;
    }

    bool m_ShouldQuit = false;
    bool m_QuitRequested = false;
    int m_ExitCode = 0;
    uint32_t m_Held[kKeyWords] = {};
    uint32_t m_Down[kKeyWords] = {};
    uint32_t m_Up[kKeyWords] = {};
    std::string m_InputString;
    std::vector<InputAxis> m_Axes;
    float m_JoystickAxes[kJoystickRows][kJoystickAxes] = {};
};

InputManager& GetInputManager();

// What the mouse simulation reads of the shell's touches: the touches that
// count as active (not ended, cancelled or indirect), every touch by index,
// and the screen height in pixels.
struct TouchMouseSource
{
    struct Touch
    {
        float position[2];
        int32_t tapCount;
        int32_t phase;  // 4 = cancelled
        int32_t type;   // 1 = indirect
    };
    int (*activeTouchCount)() = nullptr;
    uint32_t (*touchCount)() = nullptr;
    bool (*getTouch)(uint32_t index, Touch& out) = nullptr;
    float (*screenHeight)() = nullptr;
};
void SetTouchMouseSource(const TouchMouseSource& source);
// Forgets the simulation's state between frames (touch count, mean position,
// posted buttons).
void ResetTouchMouseSimulation();

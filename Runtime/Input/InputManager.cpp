/*
 * Turns key, mouse and joystick state into the named axes and buttons that scripts query. State
 * writes land in per-key bit sets and a joystick table; ProcessInput folds the controllers into
 * row 0 and updates the axes, and the lookups by name read the results. The default axis tables
 * spell buttons as key names, resolved through one name table built on first use. Within a frame
 * the order matters: state writes, ProcessInput, reads, then InputEndFrame, which drops the
 * transitions and deltas so that they do not count twice.
 */
#include "Runtime/Input/InputManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

InputManager& GetInputManager()
{
    static InputManager manager;
    return manager;
}

namespace
{
// Maps both ways: names is indexed by code, codes is the reverse, derived from names once that is
// full.
struct KeyNameTable
{
    std::string names[InputManager::kKeyCount];
    std::map<std::string, int> codes;

    KeyNameTable()
    {
        auto set = [this](int code, const std::string& name) { names[code] = name; };
        set(8, "backspace");
        set(9, "tab");
        set(12, "clear");
        set(13, "return");
        set(19, "pause");
        set(27, "escape");
        set(32, "space");
        set(127, "delete");
        // Printable ASCII names itself, but 65..90 are skipped here and below: letters exist in
        // lower case only, so "A" finds no key.
        for (int c = 33; c <= 64; ++c)
            set(c, std::string(1, static_cast<char>(c)));
        for (int c = 91; c <= 126; ++c)
            set(c, std::string(1, static_cast<char>(c)));
        for (int i = 0; i <= 95; ++i)
            set(160 + i, "world " + std::to_string(i));
        for (int i = 0; i <= 9; ++i)
            set(256 + i, "[" + std::to_string(i) + "]");
        const char* const keypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals", "up", "down", "right", "left",
            "insert", "home", "end", "page up", "page down"};
        for (int i = 0; i < 16; ++i)
            set(266 + i, keypad[i]);
        // Starts at 281 + 1, right after the 16 keypad and navigation names (266..281); 297..299
        // stay nameless.
        for (int i = 1; i <= 15; ++i)
            set(281 + i, "f" + std::to_string(i));
        const char* const modifiers[] = {"numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl",
            "left ctrl", "right alt", "left alt", "right cmd", "left cmd", "left super", "right super", "alt gr", "compose",
            "help", "print screen", "sys req", "break", "menu", "power", "euro", "undo"};
        for (int i = 0; i < 23; ++i)
            set(300 + i, modifiers[i]);
        for (int i = 0; i <= 6; ++i)
            set(323 + i, "mouse " + std::to_string(i));
        for (int b = 0; b < 20; ++b)
            set(330 + b, "joystick button " + std::to_string(b));
        // Controller n starts at 350 + 20 * (n - 1); the last code is 350 + 300 + 19 = 669,
        // exactly kKeyCount - 1.
        for (int n = 1; n <= 16; ++n)
            for (int b = 0; b < 20; ++b)
                set(350 + 20 * (n - 1) + b, "joystick " + std::to_string(n) + " button " + std::to_string(b));
        // Nameless codes stay out of the map. emplace keeps an existing entry, so if two codes
        // ever shared a name, the lower one would win.
        for (int code = 0; code < InputManager::kKeyCount; ++code)
            if (!names[code].empty())
                codes.emplace(names[code], code);
    }
};

// A function-local static, so the table is complete whenever the first lookup comes, even from the
// InputManager constructor.
const KeyNameTable& KeyNames()
{
    static const KeyNameTable table;
    return table;
}
}  // namespace

int StringToKey(const std::string& name)
{
    const auto& codes = KeyNames().codes;
    const auto it = codes.find(name);
    return it == codes.end() ? 0 : it->second;
}

const std::string& KeyToString(int code)
{
    static const std::string empty;
    if (code < 0 || code >= InputManager::kKeyCount)
        return empty;
    return KeyNames().names[code];
}

int JoystickButtonToKey(int row, int button)
{
    if (row < 0 || row >= InputManager::kJoystickRows || button < 0 || button >= 20)
        return 0;
    // Agrees with the name table: row 3, button 2 gives 330 + 60 + 2 = 392, which is "joystick 3
    // button 2". Row 0 lands on the 330..349 block.
    return 330 + 20 * row + button;
}

uint32_t InputAxisNameHash(const std::string& name)
{
    uint32_t hash = 2166136261u;
    for (char c : name)
    {
        // The cast stops bytes above 127 from being sign-extended, which would make the hash
        // depend on whether char is signed.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// Sets name and hash together; lookups test the hash first, so an axis with a stale hash could not
// be found.
void InputAxis::SetName(const std::string& name)
{
    m_Name = name;
    m_NameHash = InputAxisNameHash(name);
}

void InputAxis::Update(const InputManager& input, float dt)
{
    // The stored value was inverted at the end of the last update. Undoing that first lets the key
    // branch build on it in the direction of the buttons.
    if (invert)
        value = -value;
    switch (type)
    {
        case kKeyOrMouseButton:
        {
            const bool positive = input.GetKeyOrDown(positiveButton) || input.GetKeyOrDown(altPositiveButton);
            const bool negative = input.GetKeyOrDown(negativeButton) || input.GetKeyOrDown(altNegativeButton);
            rawValue = 0.0f;
            // Opposite buttons cancel in rawValue, but value is frozen where it was: neither
            // sensitivity nor gravity acts.
            if (positive && negative)
                break;
            if (positive)
            {
                // Snapping spends this frame on the jump to 0; growth starts with the next update.
                // With sensitivity 3 and dt 0.02, value then gains 0.06 a frame and reaches 1 on
                // the 17th.
                if (snap && value < 0.0f)
                    value = 0.0f;
                else
                {
                    // Without snap, gravity helps while value is still on the wrong side: at
                    // sensitivity 3, gravity 3 and dt 0.02, -0.5 goes to -0.44, then -0.38.
                    value += dt * sensitivity;
                    if (value < 0.0f)
                        value += dt * gravity;
                }
                value = std::min(value, 1.0f);
                rawValue = 1.0f;
            }
            else if (negative)
            {
                // Mirror image of the positive branch; a change to one belongs in the other.
                if (snap && value > 0.0f)
                    value = 0.0f;
                else
                {
                    value -= dt * sensitivity;
                    if (value > 0.0f)
                        value -= dt * gravity;
                }
                value = std::max(value, -1.0f);
                rawValue = -1.0f;
            }
            else if (gravity != 0.0f)
            {
                // Toward 0, never past it.
                const float step = dt * gravity;
                if (value > 0.0f)
                    value = std::max(0.0f, value - step);
                else if (value < 0.0f)
                    value = std::min(0.0f, value + step);
            }
            break;
        }
        case kMouseMovement:
        {
            // Axis 0 and 1 are mouse x and y, 3 is horizontal scroll, and any other number, such
            // as the 2 of "Mouse ScrollWheel", is vertical scroll. The delta is already a
            // per-frame movement, so it is neither scaled by dt nor clamped.
            const float source = axis == 0 ? input.mouseDelta.x : axis == 1 ? input.mouseDelta.y : axis == 3 ? input.scrollDelta.x : input.scrollDelta.y;
            rawValue = source;
            value = source * sensitivity;
            break;
        }
        case kJoystickAxis:
        {
            const float v = input.GetJoystickAxisValue(joyNum, axis);
            rawValue = v;
            // Sensitivity applies before the dead zone. What lies outside the zone is rescaled so
            // that output starts at 0 at its edge instead of jumping: with dead 0.19, 0.19 gives
            // 0, 0.5 gives 0.31 / 0.81 = 0.38, and 1 gives 1.
            const float s = v * sensitivity;
            if (s > 1.0f)
                value = 1.0f;
            else if (s < -1.0f)
                value = -1.0f;
            else if (-dead < s && s < dead)
                value = 0.0f;
            else
                value = (s < 0.0f ? -1.0f : 1.0f) * (std::fabs(s) - dead) / (1.0f - dead);
            break;
        }
        default: return;
    }
    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

InputManager::InputManager()
{
    MakeDefaultAxes();
}

void InputManager::SetKeyState(int code, bool down)
{
    if (code < 0 || code >= kKeyCount)
        return;
    // The low five bits of the code pick the bit, the rest the word: code 323 is word 10, bit 3.
    const uint32_t bit = 1u << (code & 31);
    uint32_t& held = m_Held[code >> 5];
    if (down)
    {
        // Only a real change of state marks a transition, so a repeated down report for a held key
        // is no new press. A tap within one frame leaves both the down and the up mark set.
        if ((held & bit) == 0)
            m_Down[code >> 5] |= bit;
        held |= bit;
    }
    else
    {
        if ((held & bit) != 0)
            m_Up[code >> 5] |= bit;
        held &= ~bit;
    }
}

bool InputManager::GetKeyOrDown(int code) const
{
    if (code < 0 || code >= kKeyCount)
        return false;
    return ((m_Held[code >> 5] | m_Down[code >> 5]) & (1u << (code & 31))) != 0;
}

bool InputManager::GetAnyKey() const
{
    // Mouse and joystick buttons are key codes too, so they count here; axis movement does not.
    for (int w = 0; w < kKeyWords; ++w)
        if ((m_Held[w] | m_Down[w]) != 0)
            return true;
    return false;
}

void InputManager::SetJoystickAxis(int row, int axis, float value)
{
    if (row >= 0 && row < kJoystickRows && axis >= 0 && axis < kJoystickAxes)
        m_JoystickAxes[row][axis] = value;
}

float InputManager::GetJoystickAxisValue(int row, int axis) const
{
    if (row >= 0 && row < kJoystickRows && axis >= 0 && axis < kJoystickAxes)
        return m_JoystickAxes[row][axis];
    return 0.0f;
}

void InputManager::ResetJoystickAxes()
{
    for (auto& row : m_JoystickAxes)
        for (float& v : row)
            v = 0.0f;
}

namespace
{
struct DefaultAxisRow
{
    const char* name;
    int type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    float gravity, dead, sensitivity;
    bool snap;
    int axis;
    bool invert;
};

// Names repeat on purpose: "Horizontal" has a key row and a joystick row, and the lookups merge
// all axes of a name.
const DefaultAxisRow kDefaultAxisRows[] = {
    {"Horizontal", 0, "right", "left", "d", "a", 3, 0.001f, 3, true, 0, false},
    {"Vertical", 0, "up", "down", "w", "s", 3, 0.001f, 3, true, 0, false},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, 0, false},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, 0, false},
    {"Fire3", 0, "left shift", "", "mouse 2", "", 1000, 0.001f, 1000, false, 0, false},
    {"Jump", 0, "space", "", "", "", 1000, 0.001f, 1000, false, 0, false},
    {"Mouse X", 1, "", "", "", "", 0, 0, 0.1f, false, 0, false},
    {"Mouse Y", 1, "", "", "", "", 0, 0, 0.1f, false, 1, false},
    {"Mouse ScrollWheel", 1, "", "", "", "", 0, 0, 0.1f, false, 2, false},
    {"Horizontal", 2, "", "", "", "", 0, 0.19f, 1, false, 0, false},
    {"Vertical", 2, "", "", "", "", 0, 0.19f, 1, false, 1, true},
    {"Fire1", 0, "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, 0, false},
    {"Fire2", 0, "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, 0, false},
    {"Fire3", 0, "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, 0, false},
    {"Jump", 0, "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, 0, false},
};

// "Submit" takes two rows because its four buttons exceed the two positive slots of an axis. The
// table is separate since AddSubmitCancelAxes also appends it to axis lists read from version 1
// data.
const DefaultAxisRow kSubmitCancelRows[] = {
    {"Submit", 0, "return", "", "joystick button 0", "", 1000, 0.001f, 1000, false, 0, false},
    {"Submit", 0, "enter", "", "space", "", 1000, 0.001f, 1000, false, 0, false},
    {"Cancel", 0, "escape", "", "joystick button 1", "", 1000, 0.001f, 1000, false, 0, false},
};

InputAxis MakeDefaultAxis(const DefaultAxisRow& row)
{
    // joyNum is not in the table and stays 0, the combined controller row.
    InputAxis a(row.name);
    a.type = row.type;
    a.positiveButton = StringToKey(row.positive);
    a.negativeButton = StringToKey(row.negative);
    a.altPositiveButton = StringToKey(row.altPositive);
    a.altNegativeButton = StringToKey(row.altNegative);
    a.gravity = row.gravity;
    a.dead = row.dead;
    a.sensitivity = row.sensitivity;
    a.snap = row.snap;
    a.axis = row.axis;
    a.invert = row.invert;
    return a;
}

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
    // Strictly greater keeps the earlier axis on ties, and the sign survives: 0.4 from keys and
    // -0.7 from a stick give -0.7. The lambda returns false so that every match is visited.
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
        // Overwriting found is sound because the search stops at the first true.
        found = test(axis.positiveButton) || test(axis.negativeButton) || test(axis.altPositiveButton) || test(axis.altNegativeButton);
        return found;
    });
    return found;
}
}  // namespace

void InputManager::MakeDefaultAxes()
{
    m_Axes.clear();
    for (const DefaultAxisRow& row : kDefaultAxisRows)
        m_Axes.push_back(MakeDefaultAxis(row));
    AddSubmitCancelAxes();
}

void InputManager::AddSubmitCancelAxes()
{
    for (const DefaultAxisRow& row : kSubmitCancelRows)
        m_Axes.push_back(MakeDefaultAxis(row));
}

float InputManager::GetAxis(const std::string& name) const
{
    return LargestMagnitude(m_Axes, name, [](const InputAxis& axis) { return axis.value; });
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    return LargestMagnitude(m_Axes, name, [](const InputAxis& axis) {
        // Only key axes have their raw value read; mouse and joystick axes still carry
        // sensitivity, and joystick axes their dead zone.
        return axis.type == InputAxis::kKeyOrMouseButton ? axis.rawValue : axis.value;
    });
}

// Button 0 is "no button" and never fires.
bool InputManager::GetButton(const std::string& name) const
{
    // The zero check is needed because SetKeyState accepts code 0 like any other, while unassigned
    // buttons are 0.
    return AnyButton(m_Axes, name, false, [this](int code) { return code != 0 && GetKeyOrDown(code); });
}

bool InputManager::GetButtonDown(const std::string& name) const
{
    return AnyButton(m_Axes, name, true, [this](int code) { return code != 0 && GetKeyDown(code); });
}

bool InputManager::GetButtonUp(const std::string& name) const
{
    return AnyButton(m_Axes, name, true, [this](int code) { return code != 0 && GetKeyUp(code); });
}

void InputManager::ProcessInput(float dt)
{
    // Row 0 is rebuilt from zero each time, so values set there directly are lost. It must be
    // ready before the axes update, since those with joyNum 0 read it. Rows holding 0.2 and -0.6
    // combine to -0.6.
    float* combined = m_JoystickAxes[0];
    for (int a = 0; a < kJoystickAxes; ++a)
        combined[a] = 0.0f;
    for (int row = 1; row < kJoystickRows; ++row)
        for (int a = 0; a < kJoystickAxes; ++a)
            if (std::fabs(m_JoystickAxes[row][a]) > std::fabs(combined[a]))
                combined[a] = m_JoystickAxes[row][a];
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, dt);
}

void InputManager::InputEndFrame()
{
    // Held keys and joystick positions carry over to the next frame; only what belongs to this
    // frame goes.
    std::memset(m_Down, 0, sizeof(m_Down));
    std::memset(m_Up, 0, sizeof(m_Up));
    mouseDelta = {0.0f, 0.0f};
    scrollDelta = {0.0f, 0.0f};
    // Swapping with a temporary also hands back the string's buffer, which clear() need not do.
    std::string().swap(m_InputString);
}

void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
        axis.value = axis.rawValue = 0.0f;
    // Held keys are forgotten too, so the next down report for a key still pressed counts as a new
    // press. Typed text and the mouse position are left alone.
    std::memset(m_Held, 0, sizeof(m_Held));
    std::memset(m_Down, 0, sizeof(m_Down));
    std::memset(m_Up, 0, sizeof(m_Up));
    ResetJoystickAxes();
    mouseDelta = {0.0f, 0.0f};
    scrollDelta = {0.0f, 0.0f};
}

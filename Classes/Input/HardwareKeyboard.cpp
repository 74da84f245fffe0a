/*
 * Turns keyboard commands, which arrive only as presses, into key-down and key-up reports.
 * HandleKeyCommand resolves a command to a key code, reports it down the first time and stamps the
 * time at each repeat; ProcessKeyboard, which has to be called regularly, reports up the keys
 * whose stamp has grown old. Reports go to the new input backend when there is one and to the old
 * input manager unless that is disabled. The mapping between key codes and names also lives here
 * and serves the controllers' joystick keys.
 */
#include "Classes/Input/HardwareKeyboard.h"

#include "Classes/Input/NewInputBackend.h"

#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"

#include <sys/time.h>

#include <cstdio>
#include <map>

// These five are recognised by address, not by text. An equal string at another address would be
// taken for its first character, 'U'.
const char16_t* const kKeyInputUpArrow = u"UIKeyInputUpArrow";
const char16_t* const kKeyInputDownArrow = u"UIKeyInputDownArrow";
const char16_t* const kKeyInputLeftArrow = u"UIKeyInputLeftArrow";
const char16_t* const kKeyInputRightArrow = u"UIKeyInputRightArrow";
const char16_t* const kKeyInputEscape = u"UIKeyInputEscape";

namespace
{
struct KeyboardState
{
    std::map<int, double> keys;  // code -> time last reported
    // Zero means no keyboard; with no source installed, a keyboard is assumed.
    std::function<int()> status;
    std::function<double()> clock;
    bool oldInputDisabled = false;
};

KeyboardState& State()
{
    static KeyboardState s_State;
    return s_State;
}

double KeyboardNow()
{
    KeyboardState& s = State();
    if (s.clock)
        return s.clock();
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

// One NUL-terminated single-character input per ASCII code, so commands for
// the same character share one input.
const char16_t* SingleCharInput(char c)
{
    // Static storage keeps the pointers held by the commands valid, and the fixed slot per
    // character lets KeyCommandForKeyCode compare inputs by address.
    static char16_t s_Inputs[128][2] = {};
    const unsigned i = static_cast<unsigned char>(c) & 0x7f;
    s_Inputs[i][0] = static_cast<char16_t>(i);
    return s_Inputs[i];
}

const char kCharacterKeys[] =
    "1234567890-=qwertyuiop[]asdfghjkl;'\\`zxcvbnm,./!@#$%^&*()_+{}:\"|<>?~ \t\r\b\\";
const char kNumericPadKeys[] = "1234567890-=*+/.\r";
const char kCapitalKeys[] = "QWERTYUIOPASDFGHJKLZXCVBNM";

int NameCode(const char* name)
{
    return KeyCodeFromName(name);
}
} // namespace

// Built once on first use and shared afterwards, so references to the list and pointers into it
// stay valid.
const std::vector<KeyCommand>& CreateKeyboardCommands()
{
    static const std::vector<KeyCommand> s_Commands = [] {
        std::vector<KeyCommand> v;
        v.reserve(sizeof(kCharacterKeys) - 1 + sizeof(kNumericPadKeys) - 1 + sizeof(kCapitalKeys) - 1 + 11);
        for (const char* p = kCharacterKeys; *p; ++p)
            v.push_back({SingleCharInput(*p), 0});
        for (const char* p = kNumericPadKeys; *p; ++p)
            v.push_back({SingleCharInput(*p), kKeyModifierNumericPad});
        // Capitals are registered with Shift, while the shifted symbols sit in the character list
        // without a modifier.
        for (const char* p = kCapitalKeys; *p; ++p)
            v.push_back({SingleCharInput(*p), kKeyModifierShift});
        for (const char16_t* special : {kKeyInputUpArrow, kKeyInputDownArrow, kKeyInputLeftArrow, kKeyInputRightArrow,
                                        kKeyInputEscape})
            v.push_back({special, 0});
        // An empty input with a flag stands for the modifier key pressed on its own.
        for (uint32_t flag : {kKeyModifierCapsLock, kKeyModifierShift, kKeyModifierControl, kKeyModifierAlternate,
                              kKeyModifierCommand})
            v.push_back({u"", flag});
        return v;
    }();
    return s_Commands;
}

const std::vector<KeyCommand>* GetKeyCommands()
{
    KeyboardState& s = State();
    if (s.status && s.status() == 0)
        return nullptr;
    return &CreateKeyboardCommands();
}

// Code 0 means no key, and codes from 128 up are keys without an ASCII character.
bool IsValidCodeForButton(int code)
{
    return code >= 1 && code <= 127;
}

// Picks the code in stages, each overriding the one before: character, modifier, numeric pad,
// special key. Shift with 'Q' starts as 81 and ends as left shift, 304; the character itself
// travels through ReportKeyCommandText.
void HandleKeyCommand(const KeyCommand& command)
{
    const char16_t* input = command.input ? command.input : u"";
    // The low byte is read as signed, so 0xE9 becomes -23, fails the range check below and yields
    // code 0.
    const int c = static_cast<int8_t>(static_cast<uint8_t>(input[0] & 0xff));
    int code = c;
    // Sent before the held-key check, so an auto-repeating key repeats its text although its
    // key-down is reported once.
    ReportKeyCommandText(command);
    if (!IsValidCodeForButton(code))
        code = 0;
    const uint32_t f = command.modifierFlags;
    // With several flags set, the last match wins: Command over Alternate, Control, Shift and Caps
    // Lock.
    if (f & kKeyModifierCapsLock)
        code = NameCode("caps lock");
    if (f & kKeyModifierShift)
        code = NameCode("left shift");
    if (f & kKeyModifierControl)
        code = NameCode("left ctrl");
    if (f & kKeyModifierAlternate)
        code = NameCode("left alt");
    if (f & kKeyModifierCommand)
        code = NameCode("left cmd");
    if (f & kKeyModifierNumericPad)
    {
        // Tests the character c, not code, which a modifier may have replaced by now. A return
        // here is "enter" (271), unlike the main key's 13.
        switch (c)
        {
            case '\r': code = NameCode("enter"); break;
            case '*': code = NameCode("[*]"); break;
            case '+': code = NameCode("[+]"); break;
            case '-': code = NameCode("[-]"); break;
            case '.': code = NameCode("[.]"); break;
            case '/': code = NameCode("[/]"); break;
            case '=': code = NameCode("equals"); break;
            default:
                if (c >= '0' && c <= '9')
                {
                    // Builds names such as "[5]", which maps to code 261.
                    const char name[4] = {'[', static_cast<char>(c), ']', 0};
                    code = NameCode(name);
                }
        }
    }
    // The special inputs have so far been read as the letter 'U', so this step has to come last to
    // replace that code.
    if (input == kKeyInputUpArrow)
        code = NameCode("up");
    else if (input == kKeyInputDownArrow)
        code = NameCode("down");
    else if (input == kKeyInputRightArrow)
        code = NameCode("right");
    else if (input == kKeyInputLeftArrow)
        code = NameCode("left");
    else if (input == kKeyInputEscape)
        code = NameCode("escape");

    KeyboardState& s = State();
    auto it = s.keys.find(code);
    if (it != s.keys.end())
    {
        // A repeat only renews the time stamp, which keeps ProcessKeyboard from releasing the key.
        it->second = KeyboardNow();
        return;
    }
    ReportHardwareKey(code, true);
    s.keys[code] = KeyboardNow();
}

// A key last reported at 10.0 seconds is still held at 10.5 and released by a call at 10.6.
void ProcessKeyboard()
{
    KeyboardState& s = State();
    if (s.keys.empty())
        return;
    const double now = KeyboardNow();
    // Collected first, because erasing from the map inside the range loop would invalidate its
    // iterator.
    std::vector<int> stale;
    for (const auto& [code, time] : s.keys)
        if (now - time > 0.5)
            stale.push_back(code);
    for (int code : stale)
    {
        // Erased before the report, so IsHardwareKeyHeld already answers false while the key-up is
        // being delivered.
        s.keys.erase(code);
        ReportHardwareKey(code, false);
    }
}

bool IsHardwareKeyHeld(int code)
{
    return State().keys.count(code) != 0;
}

// Forgets the held keys without reporting them up, and ProcessKeyboard will not report them later
// either.
void ClearHardwareKeys()
{
    State().keys.clear();
}

void ReportHardwareKey(int code, bool down)
{
    if (NewInputBackend* backend = GetNewInputBackend())
        backend->SetKey(code, down);
    // The switch covers hardware keys alone; ReportKeyToInputManager itself does not look at it.
    if (!State().oldInputDisabled)
        ReportKeyToInputManager(code, down);
}

// Text goes to the new backend only; the old input manager gets its characters from
// ReportKeyToInputManager.
void ReportKeyCommandText(const KeyCommand& command)
{
    if (NewInputBackend* backend = GetNewInputBackend())
        backend->SendKeyCommandText(command);
}

// Updates the key state first, then the typed characters, and queues the GUI event last, once the
// event is complete.
void ReportKeyToInputManager(int code, bool down)
{
    GetInputManager().RecordKeyState(code, down);
    InputEvent ev(0);
    ev.type = down ? InputEvent::kKeyDown : InputEvent::kKeyUp;
    ev.keycode = static_cast<uint16_t>(code);
    // Keys outside ASCII, such as up (273), add no typed character and are identified by keycode
    // alone.
    if (IsValidCodeForButton(code))
    {
        const std::string name = KeyCodeToName(code);
        ev.character = name.size() == 1 ? static_cast<uint16_t>(static_cast<unsigned char>(name[0]))
                                        : static_cast<uint16_t>(code);
        // Appended on the way down only, so a press and its release add one character.
        if (down)
            GetInputManager().AppendInputChar(static_cast<char>(code));
    }
    GetGUIEventManager().QueueEvent(ev);
}

// Returns an empty string for codes without a name, among them 0 and the capitals 65 to 90: a
// letter key is known by its lowercase code. KeyCodeFromName is built from this function, so a
// name changed here changes the lookup too.
std::string KeyCodeToName(int code)
{
    if (code < 0 || code > 669)
        return {};
    switch (code)
    {
        case 8: return "backspace";
        case 9: return "tab";
        case 12: return "clear";
        case 13: return "return";
        case 19: return "pause";
        case 27: return "escape";
        case 32: return "space";
        case 127: return "delete";
        case 266: return "[.]";
        case 267: return "[/]";
        case 268: return "[*]";
        case 269: return "[-]";
        case 270: return "[+]";
        case 271: return "enter";
        case 272: return "equals";
        case 273: return "up";
        case 274: return "down";
        case 275: return "right";
        case 276: return "left";
        case 277: return "insert";
        case 278: return "home";
        case 279: return "end";
        case 280: return "page up";
        case 281: return "page down";
        case 300: return "numlock";
        case 301: return "caps lock";
        case 302: return "scroll lock";
        case 303: return "right shift";
        case 304: return "left shift";
        case 305: return "right ctrl";
        case 306: return "left ctrl";
        case 307: return "right alt";
        case 308: return "left alt";
        case 309: return "right cmd";
        case 310: return "left cmd";
        default: break;
    }
    char buf[32];
    if ((code >= 33 && code <= 64) || (code >= 91 && code <= 126))
        return std::string(1, static_cast<char>(code));
    if (code >= 160 && code <= 255)
    {
        std::snprintf(buf, sizeof(buf), "world %d", code - 160);
        return buf;
    }
    if (code >= 256 && code <= 265)
    {
        std::snprintf(buf, sizeof(buf), "[%d]", code - 256);
        return buf;
    }
    if (code >= 282 && code <= 296)
    {
        std::snprintf(buf, sizeof(buf), "f%d", code - 281);
        return buf;
    }
    if (code >= 330 && code <= 349)
    {
        std::snprintf(buf, sizeof(buf), "joystick button %d", code - 330);
        return buf;
    }
    if (code >= 350 && code <= 669)
    {
        // Counting from 330, not 350, makes joysticks start at 1, with twenty codes each. Code 364
        // gives 34, hence joystick 1, button 14; the last code, 669, is joystick 16, button 19.
        const int j = (code - 330) / 20;
        std::snprintf(buf, sizeof(buf), "joystick %d button %d", j, (code - 330) % 20);
        return buf;
    }
    return {};
}

// Returns 0 for an empty or unknown name, so callers can test for a missing key.
int KeyCodeFromName(const std::string& name)
{
    if (name.empty())
        return 0;
    static const std::map<std::string, int> s_Codes = [] {
        std::map<std::string, int> m;
        // Runs downwards so that, if two codes ever shared a name, the lower one would be kept.
        for (int code = 669; code >= 0; --code)
        {
            std::string n = KeyCodeToName(code);
            if (!n.empty())
                m[n] = code;
        }
        return m;
    }();
    auto it = s_Codes.find(name);
    return it == s_Codes.end() ? 0 : it->second;
}


void SetKeyboardStatusSource(std::function<int()> source)
{
    State().status = std::move(source);
}

void SetOldInputManagerDisabled(bool disabled)
{
    State().oldInputDisabled = disabled;
}

void SetKeyboardClock(std::function<double()> clock)
{
    State().clock = std::move(clock);
}

// Goes the opposite way to HandleKeyCommand: finds the registered command that a key code would
// come from. On failure out is left untouched.
bool KeyCommandForKeyCode(int code, KeyCommand& out)
{
    const std::vector<KeyCommand>* commands = GetKeyCommands();
    if (commands == nullptr)
        return false;
    const char16_t* input = nullptr;
    uint32_t flags = 0;
    switch (code)
    {
        case 8: case 9: case 13: case 32: input = SingleCharInput(static_cast<char>(code)); break;
        case 27: input = kKeyInputEscape; break;
        case 273: input = kKeyInputUpArrow; break;
        case 274: input = kKeyInputDownArrow; break;
        case 275: input = kKeyInputRightArrow; break;
        case 276: input = kKeyInputLeftArrow; break;
        case 266: input = SingleCharInput('.'); flags = kKeyModifierNumericPad; break;
        case 267: input = SingleCharInput('/'); flags = kKeyModifierNumericPad; break;
        case 268: input = SingleCharInput('*'); flags = kKeyModifierNumericPad; break;
        case 269: input = SingleCharInput('-'); flags = kKeyModifierNumericPad; break;
        case 270: input = SingleCharInput('+'); flags = kKeyModifierNumericPad; break;
        case 271: input = SingleCharInput('\r'); flags = kKeyModifierNumericPad; break;
        case 272: input = SingleCharInput('='); flags = kKeyModifierNumericPad; break;
        case 301: input = u""; flags = kKeyModifierCapsLock; break;
        // Left and right keys share one command, so right shift (303) comes back through
        // HandleKeyCommand as left shift (304).
        case 303: case 304: input = u""; flags = kKeyModifierShift; break;
        case 305: case 306: input = u""; flags = kKeyModifierControl; break;
        case 307: case 308: input = u""; flags = kKeyModifierAlternate; break;
        case 309: case 310: input = u""; flags = kKeyModifierCommand; break;
        default:
            if (code >= 256 && code <= 265)
            {
                // Code 261 gives '5' with the numeric pad flag, while the main key's code 53 gives
                // the same input without it.
                input = SingleCharInput(static_cast<char>('0' + code - 256));
                flags = kKeyModifierNumericPad;
            }
            else if (code >= 33 && code <= 126)
                input = SingleCharInput(static_cast<char>(code));
    }
    // Keys with no command, such as the function keys, end here.
    if (input == nullptr)
        return false;
    for (const KeyCommand& cmd : *commands)
    {
        // Characters and special keys match by address. Empty inputs are separate literals whose
        // addresses may differ, so they are compared by content, and the flags then tell the
        // modifiers apart.
        const bool sameInput = cmd.input == input || (cmd.input[0] == 0 && input[0] == 0);
        if (sameInput && cmd.modifierFlags == flags)
        {
            out = cmd;
            return true;
        }
    }
    // Reached for codes such as 65: 'A' is registered with Shift, and the flags sought here are 0.
    return false;
}

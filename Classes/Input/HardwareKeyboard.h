// Hardware keyboard: key commands turned into key presses, released when no
// command for the key arrived for half a second. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Modifier flag bits of a key command.
enum KeyModifierFlags : uint32_t
{
    kKeyModifierCapsLock = 1u << 16,
    kKeyModifierShift = 1u << 17,
    kKeyModifierControl = 1u << 18,
    kKeyModifierAlternate = 1u << 19,
    kKeyModifierCommand = 1u << 20,
    kKeyModifierNumericPad = 1u << 21,
};

// The system's special inputs; compared by identity, as the platform does.
extern const char16_t* const kKeyInputUpArrow;
extern const char16_t* const kKeyInputDownArrow;
extern const char16_t* const kKeyInputLeftArrow;
extern const char16_t* const kKeyInputRightArrow;
extern const char16_t* const kKeyInputEscape;

struct KeyCommand
{
    const char16_t* input = u"";  // a literal or one of the special inputs above
    uint32_t modifierFlags = 0;
};

// The commands offered to the platform: empty while the on-screen keyboard's
// status is 0, else the full set built on first use.
const std::vector<KeyCommand>* GetKeyCommands();
const std::vector<KeyCommand>& CreateKeyboardCommands();
bool IsValidCodeForButton(int code);
void HandleKeyCommand(const KeyCommand& command);
void ProcessKeyboard();  // releases keys whose last command is over 0.5 s old

void ReportHardwareKey(int code, bool down);
void ReportKeyCommandText(const KeyCommand& command);
void ReportKeyToInputManager(int code, bool down);
bool IsHardwareKeyHeld(int code);
void ClearHardwareKeys();

// Key-name table of the legacy input manager (codes 0-669).
std::string KeyCodeToName(int code);
int KeyCodeFromName(const std::string& name);


// Sources outside this layer: the on-screen keyboard's status, whether the old
// input manager is disabled, and the clock (seconds; gettimeofday by default).
void SetKeyboardStatusSource(std::function<int()> source);
void SetOldInputManagerDisabled(bool disabled);
void SetKeyboardClock(std::function<double()> clock);

// The key command a host key press (engine key code) stands for; false when
// the key has no command.
bool KeyCommandForKeyCode(int code, KeyCommand& out);

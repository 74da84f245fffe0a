// The test player's side of the keyboard typist: one key typed by the user
// into the keyboard model's editor at its caret, through the editor's
// change check.  1 when the key was taken.
#include <cstdint>
#include <string>

#include "Classes/Input/Keyboard.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
int32_t TypeOnKeyboard(int32_t key)
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    if (keyboard == nullptr || !keyboard->active() || keyboard->status() != 0)
        return 0;
    KeyboardEditor& editor = keyboard->multiline() ? keyboard->textView() : keyboard->textField();
    return keyboard->UserReplaces(editor.selection, std::u16string(1, static_cast<char16_t>(key))) ? 1 : 0;
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("PlayerTests.KeyboardTypist::TypeOnKeyboard", TypeOnKeyboard)

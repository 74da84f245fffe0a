// The internal calls behind the managed on-screen keyboard: one native record
// per managed keyboard, the platform's single keyboard behind them all.
#include <cstdint>
#include <string>

#include "Classes/Input/Keyboard.h"
#include "Classes/Zeruz/DeferredPlatformEvents.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
// Lets managed keyboard objects drive the platform's single on-screen keyboard. The constructor
// call copies the settings into a native record, hands them to the platform keyboard and requests
// that it be shown; the managed side passes the record back to be destroyed. Instance calls first
// look up the record and then act on the shared keyboard, so text, activity and status belong to
// that keyboard and not to the object asked. The input-hiding and selection calls take no object
// and go straight to it.
struct KeyboardArguments
{
    // The caller's memory is read through a pointer to this struct, so the order and the 4-byte
    // width of the members are part of the call's contract. Flags travel as whole words, and any
    // nonzero value counts as true.
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
    int32_t characterLimit;
};

// Keeps the settings of one managed keyboard. The current text and status are not stored here;
// they are asked of the platform keyboard each time.
struct KeyboardRecord
{
    int keyboardType = 0;
    std::string placeholder;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
    int32_t characterLimit = 0;
};

// A null managed string becomes an empty one, so callers can pass the result on without a test.
// The copy is made from a C string and ends at the first zero character.
std::string Text(ScriptingStringPtr s)
{
    return s != nullptr ? std::string(ScriptingStringToCoreString(s).c_str()) : std::string();
}

// The returned record belongs to the managed side, which must give it back through
// Internal_Destroy.
void* TouchScreenKeyboard_InternalConstructorHelper(const KeyboardArguments* args, ScriptingStringPtr text, ScriptingStringPtr placeholder)
{
    auto* record = new KeyboardRecord();
    record->keyboardType = static_cast<int>(args->keyboardType);
    record->autocorrection = args->autocorrection != 0;
    record->multiline = args->multiline != 0;
    record->secure = args->secure != 0;
    record->alert = args->alert != 0;
    record->characterLimit = args->characterLimit;
    record->placeholder = Text(placeholder);
    // A named local keeps the characters alive through the call below. The pointer passed from it
    // is good only until this function returns, while the placeholder's lives in the record.
    const std::string initial = Text(text);
    KeyboardSetParams(record->keyboardType, record->autocorrection ? 1 : 0, record->multiline, record->secure, record->alert ? 1 : 0,
                      initial.c_str(), record->placeholder.c_str(), record->characterLimit);
    // Scripts open it mid-frame: the shell shows it at its next repaint.
    RaiseKeyboardShowPending();
    return record;
}

// Frees only the settings; the platform keyboard is neither hidden nor changed. The cast back to
// the real type is needed so that the placeholder string is destroyed too. A null record is
// harmless, but the same record must not be passed twice.
void Internal_Destroy(void* record)
{
    delete static_cast<KeyboardRecord*>(record);
}

// Instance calls test only that the managed keyboard holds a record.
ScriptingStringPtr get_text(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingStringPtr {
        if (BindingSelfRecord<KeyboardRecord>(self, exception) == nullptr)
            return nullptr;
        // The local copy makes the pointer and the length below describe the same string.
        const std::string text = KeyboardGetText();
        return ScriptingStringNew(text.c_str(), text.size());
    });
}

void set_text(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (BindingSelfRecord<KeyboardRecord>(self, exception) != nullptr)
            KeyboardSetText(Text(value).c_str());
    });
}

// The answer is about the shared keyboard: with two managed keyboards that both hold records, both
// report 1 while it is active.
int32_t get_active(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        return BindingSelfRecord<KeyboardRecord>(self, exception) != nullptr && KeyboardIsActive() ? 1 : 0;
    });
}

// No settings are taken from the record here, so showing the keyboard through one object does not
// reapply the type or placeholder that object was created with.
void set_active(ScriptingObjectPtr self, int32_t active)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (BindingSelfRecord<KeyboardRecord>(self, exception) == nullptr)
            return;
        if (active != 0)
            KeyboardShow();
        else
            KeyboardLostFocus();
    });
}

// Returns 0 when there is no record; otherwise the platform keyboard's status passes through
// unchanged.
int32_t get_status(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        return BindingSelfRecord<KeyboardRecord>(self, exception) != nullptr ? KeyboardGetStatus() : 0;
    });
}

void set_characterLimit(ScriptingObjectPtr self, int32_t limit)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        KeyboardRecord* record = BindingSelfRecord<KeyboardRecord>(self, exception);
        if (record == nullptr)
            return;
        // The record and the platform keyboard are updated together so that this object's stored
        // limit matches what was last requested through it. The value is passed on without a range
        // check.
        record->characterLimit = limit;
        KeyboardSetCharacterLimit(limit);
    });
}

void set_hideInput(int32_t hidden) { KeyboardSetInputHidden(hidden != 0); }
void GetSelection(int32_t* start, int32_t* length) { KeyboardGetSelection(start, length); }
void SetSelection(int32_t start, int32_t length) { KeyboardSetSelection(start, length); }
}  // namespace

// Filed in the program's internal-call table.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
                             TouchScreenKeyboard_InternalConstructorHelper)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TouchScreenKeyboard::Internal_Destroy", Internal_Destroy)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TouchScreenKeyboard::get_text", get_text)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TouchScreenKeyboard::set_text", set_text)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TouchScreenKeyboard::get_active", get_active)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TouchScreenKeyboard::set_active", set_active)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TouchScreenKeyboard::get_status", get_status)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TouchScreenKeyboard::set_characterLimit", set_characterLimit)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TouchScreenKeyboard::set_hideInput", set_hideInput)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TouchScreenKeyboard::GetSelection", GetSelection)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TouchScreenKeyboard::SetSelection", SetSelection)

/*
 * Creates, drives and releases the platform's on-screen keyboard through internal calls. Opening
 * one builds a managed object whose constructor packs the options into an argument block and
 * stores the native pointer it gets back. Later reads and writes go to the engine, which holds the
 * text, status and selection. Destroy, called directly or by the destructor, gives the pointer
 * back once. Support for a platform is decided here from a fixed table, and a new selection is
 * checked against the current text before it is sent.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Application/TouchScreenKeyboard.h"

#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"

namespace ZeruzEngine
{
namespace
{
// Only this call returns the native record; its pointer must later go to the destroy function.
typedef void* ConstructFn(TouchScreenKeyboard_InternalConstructorHelperArguments*, System::String*, System::String*);
typedef void DestroyFn(void*);
typedef System::String* GetTextFn(System::Object*);
typedef void SetTextFn(System::Object*, System::String*);
// Booleans cross this boundary as 32-bit integers, so callers below send 1 or 0 and compare
// results with zero.
typedef int32_t KeyboardGetBoolFn(System::Object*);
typedef void KeyboardSetBoolFn(System::Object*, int32_t);
typedef void KeyboardStaticSetBoolFn(int32_t);
typedef int32_t KeyboardGetIntFn(System::Object*);
typedef void KeyboardSetIntFn(System::Object*, int32_t);
// The selection functions take no keyboard, unlike the text and status calls, so the engine is not
// told which object asked.
typedef void GetSelectionFn(int32_t*, int32_t*);
typedef void SetSelectionFn(int32_t, int32_t);
}  // namespace

// Instance calls pass the managed keyboard itself; the engine finds its
// record in the first field.
void TouchScreenKeyboard::Ctor(Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure,
                               bool alert, Ref<System::String> textPlaceholder, int32_t characterLimit)
{
    // The flags are widened to 32 bits to fit the block, which lives on the stack and is valid
    // only during the call. The two strings travel beside it as separate arguments.
    TouchScreenKeyboard_InternalConstructorHelperArguments args;
    args.keyboardType = static_cast<uint32_t>(keyboardType);
    args.autocorrection = autocorrection ? 1 : 0;
    args.multiline = multiline ? 1 : 0;
    args.secure = secure ? 1 : 0;
    args.alert = alert ? 1 : 0;
    args.characterLimit = characterLimit;
    m_Ptr = ZERUZ_INTERNAL_CALL(ConstructFn,
                        "ZeruzEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(ZeruzEngine.TouchScreenKeyboard_"
                        "InternalConstructorHelperArguments&,System.String,System.String)")(&args, text.Get(), textPlaceholder.Get());
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                                   bool multiline, bool secure, bool alert, Ref<System::String> textPlaceholder,
                                                   int32_t characterLimit)
{
    // The eight arguments must stay in the order of Ctor. The four neighbouring bools would swap
    // without a compiler error.
    return rt::New<TouchScreenKeyboard>(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder, characterLimit);
}

void TouchScreenKeyboard::Destroy()
{
    // A second destroy, or the finalizer after an explicit one, finds zero.
    void* native = m_Ptr;
    if (native == nullptr)
        return;
    // Cleared before the native call, so that if Destroy is entered again, or the call fails, the
    // same pointer is not released twice.
    m_Ptr = nullptr;
    ZERUZ_INTERNAL_CALL(DestroyFn, "ZeruzEngine.TouchScreenKeyboard::Internal_Destroy(System.IntPtr)")(native);
}

bool TouchScreenKeyboard::IsSupportedOn(int32_t platform)
{
    // The cases are the engine's platform numbers: 11 answers true, 19 falls to the default and
    // answers false. A new platform counts as unsupported until it is listed.
    switch (platform)
    {
        case 8: case 11: case 31: case 32: return true;
        default: return false;  // 18, 19, 20 and every other platform
    }
}

bool TouchScreenKeyboard::get_isSupported()
{
    return IsSupportedOn(Application::get_platform());
}

Ref<System::String> TouchScreenKeyboard::get_text()
{
    return ZERUZ_INTERNAL_CALL(GetTextFn, "ZeruzEngine.TouchScreenKeyboard::get_text()")(this);
}
void TouchScreenKeyboard::set_text(Ref<System::String> value)
{
    ZERUZ_INTERNAL_CALL(SetTextFn, "ZeruzEngine.TouchScreenKeyboard::set_text(System.String)")(this, value.Get());
}
void TouchScreenKeyboard::set_hideInput(bool value)
{
    // Static: the setting is sent without a keyboard, so it is not tied to one object.
    ZERUZ_INTERNAL_CALL(KeyboardStaticSetBoolFn, "ZeruzEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)")(value ? 1 : 0);
}
bool TouchScreenKeyboard::get_active() { return ZERUZ_INTERNAL_CALL(KeyboardGetBoolFn, "ZeruzEngine.TouchScreenKeyboard::get_active()")(this) != 0; }
void TouchScreenKeyboard::set_active(bool value)
{
    ZERUZ_INTERNAL_CALL(KeyboardSetBoolFn, "ZeruzEngine.TouchScreenKeyboard::set_active(System.Boolean)")(this, value ? 1 : 0);
}
int32_t TouchScreenKeyboard::get_status() { return ZERUZ_INTERNAL_CALL(KeyboardGetIntFn, "ZeruzEngine.TouchScreenKeyboard::get_status()")(this); }
void TouchScreenKeyboard::set_characterLimit(int32_t value)
{
    ZERUZ_INTERNAL_CALL(KeyboardSetIntFn, "ZeruzEngine.TouchScreenKeyboard::set_characterLimit(System.Int32)")(this, value);
}

RangeInt TouchScreenKeyboard::get_selection()
{
    RangeInt r;
    // The engine writes start and length straight into the two fields of the result.
    ZERUZ_INTERNAL_CALL(GetSelectionFn, "ZeruzEngine.TouchScreenKeyboard::GetSelection(System.Int32&,System.Int32&)")(&r.start, &r.length);
    return r;
}

void TouchScreenKeyboard::set_selection(RangeInt value)
{
    Ref<System::String> text = get_text();
    // Missing text counts as empty, so only a selection with start 0 and length 0 passes then.
    const int32_t length = text.Get() != nullptr ? text->get_Length() : 0;
    // Comparing with a difference avoids the overflow that start + length could hit with large
    // values; the sign tests come first so that the subtraction stays in range. With 5 characters,
    // start 3 and length 2 pass, as 3 is not above 3, while start 3 and length 3 raise, as 3 is
    // above 2. A caret at the end, start 5 and length 0, is allowed.
    if (value.start < 0 || value.length < 0 || value.start > length - value.length)
        rt::RaiseNamed("System", "ArgumentOutOfRangeException", "Selection is out of range.");
    ZERUZ_INTERNAL_CALL(SetSelectionFn, "ZeruzEngine.TouchScreenKeyboard::SetSelection(System.Int32,System.Int32)")(value.start, value.length);
}
}  // namespace ZeruzEngine

// The argument block is registered along with the keyboard, as its managed type is named in the
// constructor helper's signature.
ZERUZ_REGISTER(ZeruzEngine::TouchScreenKeyboardType)
ZERUZ_REGISTER(ZeruzEngine::TouchScreenKeyboard_InternalConstructorHelperArguments)
ZERUZ_REGISTER(ZeruzEngine::TouchScreenKeyboard)

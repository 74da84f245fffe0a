// The platform's on-screen keyboard as scripts drive it: a managed object
// that owns one native keyboard record from construction until destroy.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"

namespace ZeruzEngine
{
// Only the default layout is named. The constructor casts the value without checking it, so other
// numbers would reach the engine unchanged.
enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
};
}  // namespace ZeruzEngine

ZERUZ_ENUM(ZeruzEngine::TouchScreenKeyboardType, ZERUZ_CORE_MODULE, "ZeruzEngine", "TouchScreenKeyboardType")

namespace ZeruzEngine
{
// The block handed to the native constructor by address. Both sides must agree on its six 32-bit
// fields and their order, so a field cannot be added, moved or narrowed on this side alone.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    uint32_t keyboardType;
    // This and the next three fields are flags holding 1 or 0, kept as integers rather than bool
    // so that each fills 32 bits.
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
    int32_t characterLimit;
    ZERUZ_STRUCT(TouchScreenKeyboard_InternalConstructorHelperArguments, ZERUZ_CORE_MODULE, "ZeruzEngine",
                 "TouchScreenKeyboard_InternalConstructorHelperArguments", false)
    {
        b.Field("keyboardType", &TouchScreenKeyboard_InternalConstructorHelperArguments::keyboardType)
            .Field("autocorrection", &TouchScreenKeyboard_InternalConstructorHelperArguments::autocorrection)
            .Field("multiline", &TouchScreenKeyboard_InternalConstructorHelperArguments::multiline)
            .Field("secure", &TouchScreenKeyboard_InternalConstructorHelperArguments::secure)
            .Field("alert", &TouchScreenKeyboard_InternalConstructorHelperArguments::alert)
            .Field("characterLimit", &TouchScreenKeyboard_InternalConstructorHelperArguments::characterLimit);
    }
};

// Create one with Open. The object is the sole holder of its native pointer here, so copying m_Ptr
// elsewhere would risk a use after Destroy.
struct TouchScreenKeyboard : System::Object
{
    // Must stay the first field, because the engine looks for its record there when it is given
    // the managed object. It is null once destroyed.
    void* m_Ptr;
    bool m_CanGetSelection;
    bool m_CanSetSelection;

    void Ctor(Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
              Ref<System::String> textPlaceholder, int32_t characterLimit);
    // Releases the record when a script never called Destroy; after an explicit call it finds null
    // and does nothing.
    ~TouchScreenKeyboard() override { Destroy(); }
    static Ref<TouchScreenKeyboard> Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                         bool multiline, bool secure, bool alert, Ref<System::String> textPlaceholder, int32_t characterLimit);
    // May be called repeatedly; only the first call with a non-null pointer reaches the engine.
    void Destroy();
    static bool get_isSupported();
    // The platform table behind isSupported.
    static bool IsSupportedOn(int32_t platform);
    Ref<System::String> get_text();
    void set_text(Ref<System::String> value);
    static void set_hideInput(bool value);
    bool get_active();
    void set_active(bool value);
    int32_t get_status();
    void set_characterLimit(int32_t value);
    RangeInt get_selection();
    // Raises ArgumentOutOfRangeException for a negative start or length, or a range that runs past
    // the current text, and then leaves the engine's selection untouched.
    void set_selection(RangeInt value);
    bool get_canGetSelection() { return m_CanGetSelection; }
    bool get_canSetSelection() { return m_CanSetSelection; }
    ZERUZ_CLASS(TouchScreenKeyboard, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "TouchScreenKeyboard")
    {
        // The field names are given as strings and must follow any renaming of the members.
        // Finalizer is declared as well, since the class owns a native record that has to be
        // released.
        b.Field("m_Ptr", &TouchScreenKeyboard::m_Ptr, rt::kFieldPrivate)
            .Field("m_CanGetSelection", &TouchScreenKeyboard::m_CanGetSelection, rt::kFieldPrivate)
            .Field("m_CanSetSelection", &TouchScreenKeyboard::m_CanSetSelection, rt::kFieldPrivate)
            .Method<&TouchScreenKeyboard::get_isSupported>("get_isSupported")
            .Finalizer();
    }
};
}  // namespace ZeruzEngine

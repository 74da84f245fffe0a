/*
 * Edits text either in place from key events or through the on-screen keyboard, and draws the
 * caret and selection itself. OnSelectedUpdate handles keys, LateUpdate starts an edit and polls
 * the keyboard, and both change m_Text, which RefreshLabel then shows. The label gets just the
 * slice from m_DrawStart to m_DrawEnd. Caret and selection indices count in the whole text and
 * label positions count in the slice, so code that goes from one to the other adds or subtracts
 * m_DrawStart. m_AllowInput is set from ActivateNow to Deactivate and marks the time of editing.
 */
#include "ui/Widgets/InputField.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Display.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Input.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/SystemInfo.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/CoroutineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "ui/Layout/LayoutGroups.h"

using ZeruzEngine::RectTransformUtility;

namespace ZeruzUI
{
namespace
{
typedef std::u16string U16;

// A null string becomes an empty one, so callers can edit the result without a check. It is a
// copy: edits count only once Str has turned them back into a string and m_Text is set.
U16 Chars(System::String* s) { return s != nullptr ? U16(s->Chars(), s->Chars() + s->get_Length()) : U16(); }
Ref<System::String> Str(const U16& s) { return rt::NewStringUtf16(s.data(), static_cast<int32_t>(s.size())); }
int32_t LengthOf(System::String* s) { return s != nullptr ? s->get_Length() : 0; }
// Compares by content. Null equals just null: null and an empty string have the same length but
// count as different.
bool Same(System::String* a, System::String* b)
{
    if (a == b)
        return true;
    const int32_t n = LengthOf(a);
    if (a == nullptr || b == nullptr || n != LengthOf(b))
        return false;
    return std::equal(a->Chars(), a->Chars() + n, b->Chars());
}
void RemoveAll(U16& s, char16_t c) { s.erase(std::remove(s.begin(), s.end(), c), s.end()); }
// The runtime's Unicode letter categories; upper-casing covers the Latin
// letters, which the runtime's character class does not map.
bool IsLetter(char16_t c)
{
    const System::UnicodeCategory k = System::Char::GetUnicodeCategory(c);
    return k == System::UnicodeCategory::UppercaseLetter || k == System::UnicodeCategory::LowercaseLetter ||
           k == System::UnicodeCategory::TitlecaseLetter || k == System::UnicodeCategory::ModifierLetter || k == System::UnicodeCategory::OtherLetter;
}
bool IsLower(char16_t c) { return System::Char::IsLower(c); }
bool IsUpper(char16_t c) { return System::Char::IsUpper(c); }
// Covers a to z and the Latin-1 letters from 0xE0 to 0xFE, which lie 32 above their capitals: 0xE9
// becomes 0xC9. 0xF7 is the division sign in the middle of that range and stays, as does any other
// character.
char16_t ToUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : (c >= 0xE0 && c <= 0xFE && c != 0xF7 ? char16_t(c - 32) : c); }
char16_t ToLower(char16_t c) { return System::Char::ToLower(c); }

constexpr char16_t kDecimalPoint = u'.';
constexpr char16_t kApostrophe = u'\'';
// The dot and the at sign are left out on purpose, since FilterEnabled gives each of them a rule
// of its own.
const char16_t kEmailPunctuation[] = u"!#$%&'*+-/=?^_`{|}~";
const char kSelectAllCommand[] = "SelectAll";
const char kCaretSuffix[] = " Input Caret";
// Tested by AppendChar, and so for typed and pasted characters, apart from the field's own
// m_CharacterLimit.
constexpr int32_t kMaxTypedLength = 16382;

// Key codes and modifier bits of the engine's key events.
enum : int32_t
{
    kBackspace = 8, kReturn = 13, kEscape = 27, kDelete = 127, kKeyA = 97, kKeyC = 99, kKeyV = 118, kKeyX = 120,
    kUpArrow = 273, kDownArrow = 274, kRightArrow = 275, kLeftArrow = 276, kHome = 278, kEnd = 279, kKeypadEnter = 271,
};
enum : int32_t
{
    kShiftBit = 1, kControlBit = 2, kAltBit = 4, kCommandBit = 8,
};

List<ZeruzEngine::UICharInfo>* CharactersOf(TextGenerator* gen) { return gen->get_characters().Get(); }
List<ZeruzEngine::UILineInfo>* LinesOf(TextGenerator* gen) { return gen->get_lines().Get(); }
}  // namespace

// A negative value means the real platform is asked; 0 or more replaces it everywhere Platform is
// used.
int32_t InputField::s_PlatformForTests = -1;
// Ctrl+arrow stops behind one of these. Line breaks are among them, so a word jump also stops at
// the start of a line.
const char16_t InputField::s_WordSeparators[6] = {u' ', u'.', u',', u'\t', u'\r', u'\n'};

// A FormerName lets data saved under an older field name still load. m_OnEndEdit carries three of
// them and m_OnValueChanged two, so renaming a serialized field means adding its present name to
// the chain, not replacing one.
void InputField::rt_Describe(rt::ClassBuilder<InputField>& b)
{
    using FSA = ZeruzEngine::Serialization::FormerlySerializedAsAttribute;
    using SF = ZeruzEngine::SerializeField;
    // Fields first: an attribute goes to the member described last.
    b.Field("m_Keyboard", &InputField::m_Keyboard, rt::kFieldFamily | rt::kFieldNotSerialized)
        .Field("m_Label", &InputField::m_Label, rt::kFieldFamily).Attribute<SF>().Attribute<FSA>().FormerName("text")
        .Field("m_Placeholder", &InputField::m_Placeholder, rt::kFieldFamily).Attribute<SF>()
        .Field("m_ContentPreset", &InputField::m_ContentPreset, rt::kFieldPrivate).Attribute<SF>()
        .Field("m_InputType", &InputField::m_InputType, rt::kFieldPrivate).Attribute<SF>().Attribute<FSA>().FormerName("inputType")
        .Field("m_AsteriskChar", &InputField::m_AsteriskChar, rt::kFieldPrivate).Attribute<SF>().Attribute<FSA>().FormerName("asteriskChar")
        .Field("m_KeyboardType", &InputField::m_KeyboardType, rt::kFieldPrivate).Attribute<SF>().Attribute<FSA>().FormerName("keyboardType")
        .Field("m_LineMode", &InputField::m_LineMode, rt::kFieldPrivate).Attribute<SF>()
        .Field("m_HideMobileInput", &InputField::m_HideMobileInput, rt::kFieldPrivate).Attribute<SF>().Attribute<FSA>().FormerName("hideMobileInput")
        .Field("m_CharacterFilter", &InputField::m_CharacterFilter, rt::kFieldPrivate).Attribute<SF>().Attribute<FSA>().FormerName("validation")
        .Field("m_CharacterLimit", &InputField::m_CharacterLimit, rt::kFieldPrivate).Attribute<SF>().Attribute<FSA>().FormerName("characterLimit")
        .Field("m_OnEndEdit", &InputField::m_OnEndEdit, rt::kFieldPrivate).Attribute<SF>()
        .Attribute<FSA>().FormerName("onSubmit").Attribute<FSA>().FormerName("m_OnSubmit").Attribute<FSA>().FormerName("m_EndEdit")
        .Field("m_OnValueChanged", &InputField::m_OnValueChanged, rt::kFieldPrivate).Attribute<SF>()
        .Attribute<FSA>().FormerName("m_OnValueChange").Attribute<FSA>().FormerName("onValueChange")
        .Field("m_CaretColor", &InputField::m_CaretColor, rt::kFieldPrivate).Attribute<SF>()
        .Field("m_CustomCaretColor", &InputField::m_CustomCaretColor, rt::kFieldPrivate).Attribute<SF>()
        .Field("m_SelectionColor", &InputField::m_SelectionColor, rt::kFieldPrivate).Attribute<SF>().Attribute<FSA>().FormerName("selectionColor")
        .Field("m_Text", &InputField::m_Text, rt::kFieldFamily).Attribute<SF>().Attribute<FSA>().FormerName("mValue")
        .Field("m_CaretBlinkRate", &InputField::m_CaretBlinkRate, rt::kFieldPrivate).Attribute<SF>()
        .Field("m_CaretWidth", &InputField::m_CaretWidth, rt::kFieldPrivate).Attribute<SF>()
        .Field("m_ReadOnly", &InputField::m_ReadOnly, rt::kFieldPrivate).Attribute<SF>()
        .Field("m_CaretPosition", &InputField::m_CaretPosition, rt::kFieldFamily | rt::kFieldNotSerialized)
        .Field("m_CaretSelectPosition", &InputField::m_CaretSelectPosition, rt::kFieldFamily | rt::kFieldNotSerialized)
        .Field("m_CaretRect", &InputField::m_CaretRect, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_CaretVerts", &InputField::m_CaretVerts, rt::kFieldFamily | rt::kFieldNotSerialized)
        .Field("m_InputTextGenerator", &InputField::m_InputTextGenerator, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_CaretRenderer", &InputField::m_CaretRenderer, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_InLabelRefresh", &InputField::m_InLabelRefresh, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_CaretMesh", &InputField::m_CaretMesh, rt::kFieldFamily | rt::kFieldNotSerialized)
        .Field("m_AllowInput", &InputField::m_AllowInput, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_ActivateNextUpdate", &InputField::m_ActivateNextUpdate, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_UpdateDrag", &InputField::m_UpdateDrag, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_DragOutOfBounds", &InputField::m_DragOutOfBounds, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_CaretVisible", &InputField::m_CaretVisible, rt::kFieldFamily | rt::kFieldNotSerialized)
        .Field("m_BlinkRoutine", &InputField::m_BlinkRoutine, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_BlinkStartTime", &InputField::m_BlinkStartTime, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_DrawStart", &InputField::m_DrawStart, rt::kFieldFamily | rt::kFieldNotSerialized)
        .Field("m_DrawEnd", &InputField::m_DrawEnd, rt::kFieldFamily | rt::kFieldNotSerialized)
        .Field("m_DragRoutine", &InputField::m_DragRoutine, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_TextBeforeEdit", &InputField::m_TextBeforeEdit, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_WasCanceled", &InputField::m_WasCanceled, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_HasDoneFocusTransition", &InputField::m_HasDoneFocusTransition, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_DragWait", &InputField::m_DragWait, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_ProcessingEvent", &InputField::m_ProcessingEvent, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_CaretDirtyCall", &InputField::m_CaretDirtyCall, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_LabelRefreshCall", &InputField::m_LabelRefreshCall, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_CaretMaterialCall", &InputField::m_CaretMaterialCall, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Implements<ISelectedUpdateReceiver>().Method<&InputField::OnSelectedUpdate>("OnSelectedUpdate")
        .Implements<IPointerClickReceiver>().Method<&InputField::OnPointerClick>("OnPointerClick")
        .Implements<IDragBeginReceiver>().Method<&InputField::OnDragBegin>("OnDragBegin")
        .Implements<IDragReceiver>().Method<&InputField::OnDrag>("OnDrag")
        .Implements<IDragEndReceiver>().Method<&InputField::OnDragEnd>("OnDragEnd")
        .Implements<ISubmitReceiver>().Method<&InputField::OnSubmit>("OnSubmit")
        .Implements<ICanvasRebuildElement>()
        .Implements<ILayoutSizeSource>()
        .Ctor<&InputField::Ctor>()
        .Method<&InputField::LateUpdate>("LateUpdate")
        .Method<&InputField::MarkCaretDirty>("MarkCaretDirty")
        .Method<&InputField::RefreshLabel>("RefreshLabel")
        .Method<&InputField::RefreshCaretMaterial>("RefreshCaretMaterial")
        .Method<&InputField::Activate>("Activate", rt::kMethodPublic)
        .Method<&InputField::Deactivate>("Deactivate", rt::kMethodPublic)
        .Method<&InputField::get_text>("get_text", rt::kMethodPublic)
        .Method<&InputField::set_text>("set_text", rt::kMethodPublic);
}

void InputField::Ctor()
{
    m_ContentPreset = ContentPreset::Standard;
    m_InputType = InputType::Standard;
    m_AsteriskChar = u'*';
    m_KeyboardType = 0;
    m_LineMode = LineMode::SingleLine;
    m_HideMobileInput = false;
    m_CharacterFilter = CharacterFilter::None;
    // 0 stands for no limit; the code that applies the limit tests for a value above 0.
    m_CharacterLimit = 0;
    m_OnEndEdit = rt::New<EndEditEvent>();
    m_OnValueChanged = rt::New<ValueChangedEvent>();
    m_CaretColor = Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f);
    m_CustomCaretColor = false;
    m_SelectionColor = Color(168.0f / 255.0f, 206.0f / 255.0f, 255.0f / 255.0f, 192.0f / 255.0f);
    // Empty and not null, so that listeners and the label get a real string from the start.
    // OnEnable repeats this for a field whose text was loaded as null.
    m_Text = rt::NewString("");
    // Blinks per second: 0.85 gives a period of about 1.18 seconds. 0 or less shows a steady
    // caret.
    m_CaretBlinkRate = 0.85f;
    m_CaretWidth = 1;
    m_ReadOnly = false;
    Selectable::Ctor();
    ApplyLabelOverflow();
}

// ---- value and settings ----------------------------------------------------

int32_t InputField::Platform() { return s_PlatformForTests >= 0 ? s_PlatformForTests : ZeruzEngine::Application::get_platform(); }

// The main switch of the class. True means key events edit the text directly; false means the
// on-screen keyboard owns the text and LateUpdate copies it from there.
bool InputField::EditsInPlace() { return !TouchScreenKeyboard::IsSupportedOn(Platform()); }

// The stored setting counts on three platforms and is overruled with true on others.
// RebuildCaretMesh asks this to decide whether the field draws a caret of its own.
bool InputField::get_hideMobileInput()
{
    const int32_t p = Platform();
    return p == 8 || p == 11 || p == 31 ? m_HideMobileInput : true;
}

// Where this is false, moving the selection onto the field does not start an edit; a click or a
// submit is needed.
bool InputField::get_activateOnSelect() { return Platform() != 31; }

// Moves the dirty callbacks from the old label to the new one. Without the removal the old label
// would go on triggering RefreshLabel for a field it no longer belongs to.
void InputField::set_label(Ref<Text> value)
{
    if (m_Label.Get() == value.Get())
        return;
    if (!m_Label.IsNull())
        RemoveLabelCallbacks();
    m_Label = value;
    ApplyLabelOverflow();
    if (!m_Label.IsNull())
        AddLabelCallbacks();
}

// SetValue reports whether the value really changed, so setting the same preset again does not
// overwrite anything.
void InputField::set_contentPreset(ContentPreset value)
{
    if (PropertySetter::SetValue(m_ContentPreset, value))
        ApplyContentPreset();
}

// The Standard and Autocorrected presets leave the line mode open, so changing it keeps them.
// Under another preset the change contradicts the preset, which then turns to Custom.
void InputField::set_lineMode(LineMode value)
{
    if (!PropertySetter::SetValue(m_LineMode, value))
        return;
    SetCustomUnless({ContentPreset::Standard, ContentPreset::Autocorrected});
    ApplyLabelOverflow();
}

// A preset stands for a fixed set of input type, keyboard and filter. Changing one of these by
// hand makes the preset Custom, so that it does not claim settings the field no longer has. The
// keyboard and filter setters do the same.
void InputField::set_inputType(InputType value)
{
    if (PropertySetter::SetValue(m_InputType, value))
        SetCustom();
}

void InputField::set_keyboardType(int32_t value)
{
    if (PropertySetter::SetValue(m_KeyboardType, value))
        SetCustom();
}

void InputField::set_characterFilter(CharacterFilter value)
{
    if (PropertySetter::SetValue(m_CharacterFilter, value))
        SetCustom();
}

// A negative value is stored as 0, no limit. Text already longer than a new limit is not cut here;
// the limit takes effect on later input and on set_text.
void InputField::set_characterLimit(int32_t value)
{
    if (!PropertySetter::SetValue(m_CharacterLimit, std::max(0, value)))
        return;
    RefreshLabel();
    if (!m_Keyboard.IsNull())
        m_Keyboard->set_characterLimit(value);
}

void InputField::set_asteriskChar(char16_t value)
{
    if (PropertySetter::SetValue(m_AsteriskChar, value))
        RefreshLabel();
}

// The blink coroutine works its period out anew on each pass and so follows a changed rate by
// itself. This call matters when blinking begins from a rate of 0 or is switched off.
void InputField::set_caretBlinkRate(float value)
{
    if (PropertySetter::SetValue(m_CaretBlinkRate, value) && m_AllowInput)
        StartCaretBlink();
}

void InputField::set_caretWidth(int32_t value)
{
    if (PropertySetter::SetValue(m_CaretWidth, value))
        MarkCaretDirty();
}

// Follows the label's colour unless a custom one is switched on. The stored colour also serves
// while there is no label.
Color InputField::get_caretColor()
{
    if (m_CustomCaretColor || m_Label.IsNull())
        return m_CaretColor;
    return m_Label->get_color();
}

void InputField::set_caretColor(Color value)
{
    if (PropertySetter::SetColor(m_CaretColor, value))
        MarkCaretDirty();
}

void InputField::set_customCaretColor(bool value)
{
    if (PropertySetter::SetValue(m_CustomCaretColor, value))
        MarkCaretDirty();
}

void InputField::set_selectionColor(Color value)
{
    if (PropertySetter::SetColor(m_SelectionColor, value))
        MarkCaretDirty();
}

// Prefers the input source of the current input module, which may be a replacement, and falls back
// to the engine's global input.
Ref<System::String> InputField::get_compositionString()
{
    Ref<InputSource> source = get_inputSource();
    if (!source.IsNull())
        return source->get_compositionString();
    return ZeruzEngine::Input::get_compositionString();
}

int32_t InputField::CompositionLength() { return LengthOf(get_compositionString().Get()); }

// The length itself is allowed, since the caret can stand behind the last character: "abc" has the
// positions 0 to 3.
void InputField::ClampIndex(int32_t& index)
{
    const int32_t n = LengthOf(m_Text.Get());
    if (index < 0)
        index = 0;
    else if (index > n)
        index = n;
}

// Clamps against the present m_Text, so an edit has to store the new text first. Moving the caret
// first when appending would clamp it to the old length and leave it one short.
void InputField::set_caretIndex(int32_t value)
{
    m_CaretPosition = value;
    ClampIndex(m_CaretPosition);
}

void InputField::set_selectIndex(int32_t value)
{
    m_CaretSelectPosition = value;
    ClampIndex(m_CaretSelectPosition);
}

void InputField::set_caretPosition(int32_t value)
{
    set_selectionAnchorPosition(value);
    set_selectionFocusPosition(value);
}

// Ignored while an input method is composing, because the unfinished composition is shown at the
// caret and must not move from under it. The focus setter below has the same rule.
void InputField::set_selectionAnchorPosition(int32_t value)
{
    if (CompositionLength() != 0)
        return;
    set_caretIndex(value);
}

void InputField::set_selectionFocusPosition(int32_t value)
{
    if (CompositionLength() != 0)
        return;
    set_selectIndex(value);
}

// The second index is taken from the first after clamping, so both are sure to end equal and no
// selection is left.
void InputField::SetBoth(int32_t pos)
{
    set_caretIndex(pos);
    set_selectIndex(m_CaretPosition);
}

// Cleans, filters and limits the value, then pushes it to the keyboard, pulls the caret back into
// range, raises the event and redraws. Text equal to the present one is dropped here and raises no
// event.
void InputField::set_text(Ref<System::String> value)
{
    // When both are null the method goes on, which turns a null m_Text into an empty string.
    if (Same(value.Get(), m_Text.Get()) && !(value.IsNull() && m_Text.IsNull()))
        return;
    U16 v = Chars(value.Get());
    // A value never holds a NUL; a single line holds no line breaks.
    RemoveAll(v, u'\0');
    if (m_LineMode == LineMode::SingleLine)
    {
        RemoveAll(v, u'\n');
        RemoveAll(v, u'\r');
    }
    const int32_t length = static_cast<int32_t>(v.size());
    if (m_OnValidateInput || m_CharacterFilter != CharacterFilter::None)
    {
        // The value is rebuilt one character at a time against what was kept so far. The caret is
        // put at the end first because the number filter looks at it: setting "5-3" on an Integer
        // field must drop the dash and give "53", and with the caret still at 0 the dash would be
        // taken for one typed at the start.
        m_Text = rt::NewString("");
        m_CaretPosition = m_CaretSelectPosition = length;
        const int32_t n = m_CharacterLimit > 0 ? std::min(m_CharacterLimit, length) : length;
        U16 kept;
        const bool filtering = m_CharacterFilter != CharacterFilter::None && get_enabled();
        for (int32_t i = 0; i < n; ++i)
        {
            const int32_t at = static_cast<int32_t>(kept.size());
            const char16_t given = v[static_cast<size_t>(i)];
            // A validation function takes the place of the built-in filter; the two are not
            // combined. Either may change the character, and 0 drops it.
            const char16_t c = m_OnValidateInput ? m_OnValidateInput(m_Text, at, given) : filtering ? FilterEnabled(kept.data(), at, at, given) : given;
            if (c != 0)
            {
                kept.push_back(c);
                // The string is renewed just for the validation function, which takes one. The
                // filter reads the buffer directly and spares a new string per character.
                if (m_OnValidateInput)
                    m_Text = Str(kept);
            }
        }
        m_Text = Str(kept);
    }
    else
    {
        if (m_CharacterLimit > 0 && m_CharacterLimit < length)
            v.resize(static_cast<size_t>(m_CharacterLimit));
        m_Text = Str(v);
    }
    // The keyboard holds a text of its own. Without this, the next LateUpdate would see a
    // difference and copy the old text back.
    if (!m_Keyboard.IsNull())
        m_Keyboard->set_text(m_Text);
    const int32_t n = LengthOf(m_Text.Get());
    // A shorter text may leave either index behind its end. A caret beyond the end collapses the
    // selection there; otherwise just the selection end is moved.
    if (m_CaretPosition > n)
        m_CaretPosition = m_CaretSelectPosition = n;
    else if (m_CaretSelectPosition > n)
        m_CaretSelectPosition = n;
    RaiseValueChanged();
    RefreshLabel();
}

// ---- filters and presets -----------------------------------------------------

char16_t InputField::FilterCharacter(Ref<System::String> text, int32_t pos, char16_t ch)
{
    return FilterCharacter(text.IsNull() ? nullptr : text->Chars(), LengthOf(text.Get()), pos, ch);
}

char16_t InputField::FilterCharacter(const char16_t* chars, int32_t n, int32_t pos, char16_t ch)
{
    // A disabled field lets all characters through, as does a field without a filter.
    if (m_CharacterFilter == CharacterFilter::None || !get_enabled())
        return ch;
    return FilterEnabled(chars, n, pos, ch);
}

// Returns the character to insert, perhaps changed in case, or 0 to refuse it. The text is given
// as a pointer and a length, with no need of a terminator, and pos is where the character would
// go. Callers must rule out the filter None first, because the default branch refuses everything.
char16_t InputField::FilterEnabled(const char16_t* chars, int32_t n, int32_t pos, char16_t ch)
{
    const std::u16string_view t(chars != nullptr ? chars : u"", static_cast<size_t>(n));
    switch (m_CharacterFilter)
    {
        case CharacterFilter::Integer:
        case CharacterFilter::Decimal:
        {
            // Keeps a minus sign in first place. In "-5" with the caret at 0 a typed 1 is refused,
            // since it would stand before the dash; if the dash is part of the selection it is
            // about to be replaced, and the 1 is accepted.
            const bool startsWithDash = n > 0 && t[0] == u'-';
            const int32_t caret = get_caretIndex(), select = get_selectIndex();
            const bool cursorBeforeDash = pos == 0 && startsWithDash;
            const bool dashInSelection = startsWithDash && ((caret == 0 && select > 0) || (select == 0 && caret > 0));
            const bool selectionAtStart = caret == 0 || select == 0;
            if (cursorBeforeDash && !dashInSelection)
                return 0;
            if (ch >= u'0' && ch <= u'9')
                return ch;
            // A selection that touches the start also counts, because the dash will land at 0 once
            // the selection is deleted.
            if (ch == u'-' && (pos == 0 || selectionAtStart))
                return ch;
            // One decimal point per text: with "1.5" present a second one is refused.
            if (ch == u'.' && m_CharacterFilter == CharacterFilter::Decimal && t.find(kDecimalPoint) == std::u16string_view::npos)
                return ch;
            return 0;
        }
        case CharacterFilter::Alphanumeric:
            return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') ? ch : 0;
        case CharacterFilter::Name:
        {
            const bool hasBefore = pos > 0 && pos - 1 < n;
            const char16_t before = hasBefore ? t[pos - 1] : 0;
            const bool hasAt = pos >= 0 && pos < n;
            const char16_t at = hasAt ? t[pos] : 0;
            // The characters on both sides of the insertion point are checked, so a space or
            // apostrophe cannot be put next to another one from either side.
            const bool neighbourBlocks = (hasBefore && (before == u' ' || before == kApostrophe)) || (hasAt && (at == u' ' || at == kApostrophe));
            if (IsLetter(ch))
            {
                // A letter at the start or after a space becomes a capital and a capital inside a
                // word becomes small, so "jOHN smith" comes out as "John Smith". The letter after
                // an apostrophe may keep its capital, which lets "O'Brien" through.
                if (IsLower(ch) && (pos == 0 || (hasBefore && before == u' ')))
                    return ToUpper(ch);
                if (IsUpper(ch) && pos > 0 && !(hasBefore && (before == u' ' || before == kApostrophe)))
                    return ToLower(ch);
                return ch;
            }
            // One apostrophe in the whole text, and not beside a space.
            if (ch == kApostrophe)
                return t.find(kApostrophe) != std::u16string_view::npos || neighbourBlocks ? 0 : ch;
            if (ch == u' ')
                return neighbourBlocks ? 0 : ch;
            return 0;
        }
        case CharacterFilter::EmailAddress:
        {
            if ((ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9'))
                return ch;
            if (ch == u'@')
                return t.find(u'@') == std::u16string_view::npos ? ch : 0;
            for (const char16_t* p = kEmailPunctuation; *p != 0; ++p)
                if (*p == ch)
                    return ch;
            if (ch == u'.')
            {
                // With no text there is no neighbour to compare, and the clamps below would get an
                // upper bound of -1, under their lower one.
                if (n == 0)
                    return ch;
                // Positions past the end fall back to the last character. Typing a dot after "a."
                // at position 2 looks at index 1 twice, finds a dot there and is refused.
                const int32_t a = std::clamp(pos, 0, n - 1);
                const int32_t b2 = std::clamp(pos + 1, 0, n - 1);
                return t[a] != u'.' && t[b2] != u'.' ? ch : 0;
            }
            return 0;
        }
        default:
            return 0;
    }
}

// Writes the fields directly and not through their setters, since a setter would turn the preset
// to Custom in the middle of applying it.
void InputField::ApplyContentPreset()
{
    struct Row
    {
        // False for the two presets that work with one line or several; their line mode is left as
        // it was.
        bool setsLine;
        InputType input;
        CharacterFilter filter;
        int32_t keyboard;
    };
    // The row is found by the numeric value of the preset, so the rows have to stay in the order
    // of the enum. A preset outside 0 to 8 matches no row and keeps the settings as they are.
    static const Row kRows[9] = {
        {false, InputType::Standard, CharacterFilter::None, 0},         {false, InputType::AutoCorrect, CharacterFilter::None, 0},
        {true, InputType::Standard, CharacterFilter::Integer, 4},       {true, InputType::Standard, CharacterFilter::Decimal, 2},
        {true, InputType::Standard, CharacterFilter::Alphanumeric, 1},  {true, InputType::Standard, CharacterFilter::Name, 6},
        {true, InputType::Standard, CharacterFilter::EmailAddress, 7},  {true, InputType::Password, CharacterFilter::None, 0},
        {true, InputType::Password, CharacterFilter::Integer, 4},
    };
    const int32_t preset = static_cast<int32_t>(m_ContentPreset);
    if (preset >= 0 && preset < 9)
    {
        const Row& r = kRows[preset];
        if (r.setsLine)
            m_LineMode = LineMode::SingleLine;
        m_InputType = r.input;
        m_CharacterFilter = r.filter;
        m_KeyboardType = r.keyboard;
    }
    ApplyLabelOverflow();
}

// The list names the presets that a changed setting does not contradict; with one of those active
// nothing happens.
void InputField::SetCustomUnless(std::initializer_list<ContentPreset> allowed)
{
    if (m_ContentPreset == ContentPreset::Custom)
        return;
    for (ContentPreset p : allowed)
        if (p == m_ContentPreset)
            return;
    set_contentPreset(ContentPreset::Custom);
}

void InputField::SetCustom()
{
    if (m_ContentPreset != ContentPreset::Custom)
        set_contentPreset(ContentPreset::Custom);
}

// The overflow mode depends on whether the field has several lines, so a changed label, line mode
// or preset has to end here.
void InputField::ApplyLabelOverflow()
{
    if (m_Label.IsNull())
        return;
    m_Label->set_horizontalOverflow(get_multiLine() ? 0 : 1);
}

void InputField::RaiseValueChanged()
{
    ZeruzEngine::UISystemProfilerApi::AddMarker(rt::NewString("InputField.value"), Ref<ZeruzEngine::Object>(this));
    if (!m_OnValueChanged.IsNull())
        m_OnValueChanged->Invoke(m_Text);
}

void InputField::RaiseEndEdit()
{
    ZeruzEngine::UISystemProfilerApi::AddMarker(rt::NewString("InputField.onEndEdit"), Ref<ZeruzEngine::Object>(this));
    if (!m_OnEndEdit.IsNull())
        m_OnEndEdit->Invoke(m_Text);
}

void InputField::RaiseValueChangedAndRefresh()
{
    RaiseValueChanged();
    RefreshLabel();
}

// ---- editing -------------------------------------------------------------------

void InputField::OnSelectedUpdate(Ref<BaseEventInfo> eventInfo)
{
    // Without an edit in progress the event is left unused and the queue untouched.
    if (!m_AllowInput)
        return;
    bool consumed = false;
    bool finished = false;
    // Made at the first edit, not at construction: tools build fields where
    // the GUI module is not bound.
    if (m_ProcessingEvent.IsNull())
        m_ProcessingEvent = ZeruzEngine::Event::Make();
    // Empties the queue of waiting events in one go, as several keys can arrive between two
    // updates. After a finishing key the loop stops.
    while (ZeruzEngine::Event::PopEvent(m_ProcessingEvent.Get()) != 0)
    {
        const int32_t type = m_ProcessingEvent->get_rawType();
        if (type == ZeruzEngine::Event::kKeyDown)
        {
            consumed = true;
            if (HandleKey(m_ProcessingEvent) == KeyResult::Finish)
            {
                // Deactivate comes first because RefreshLabel shows the whole text from its start
                // once m_AllowInput is off; the other order would leave the scrolled slice on the
                // label.
                Deactivate();
                RefreshLabel();
                finished = true;
                break;
            }
        }
        else if (type == ZeruzEngine::Event::kValidateCommand || type == ZeruzEngine::Event::kExecuteCommand)
        {
            // Select all can come as a named command instead of a key press, so it is handled in
            // both forms.
            System::String* name = static_cast<System::String*>(m_ProcessingEvent->get_commandName());
            if (name != nullptr && rt::ToUtf8(name) == kSelectAllCommand)
            {
                SelectAll();
                consumed = true;
            }
        }
    }
    // One refresh covers all keys of this pass. InsertChar and the horizontal moves leave the
    // redraw to this line.
    if (!finished && consumed)
        RefreshLabel();
    if (!eventInfo.IsNull())
        eventInfo->Use();
}

// Handles shortcuts and movement first; keys that break out of the switch go on as characters. A
// plain "a" leaves its case because Ctrl is not held and is typed at the end. Returns Finish when
// the key ends the edit.
KeyResult InputField::HandleKey(Ref<ZeruzEngine::Event> e)
{
    const int32_t modifiers = e->get_modifiers();
    const bool shift = (modifiers & kShiftBit) != 0;
    const bool mac = ZeruzEngine::SystemInfo::get_operatingSystemFamily() == 1;
    // On a Mac the Command key does what Ctrl does elsewhere.
    const bool ctrl = (modifiers & (mac ? kCommandBit : kControlBit)) != 0;
    const bool alt = (modifiers & kAltBit) != 0;
    // Alt has to be up because Ctrl with Alt is how some keyboard layouts type characters, and
    // those must not start a shortcut.
    const bool ctrlOnly = ctrl && !shift && !alt;
    switch (e->get_keyCode())
    {
        case kBackspace: Backspace(); return KeyResult::Continue;
        case kDelete: DeleteForward(); return KeyResult::Continue;
        case kHome: MoveToStart(shift); return KeyResult::Continue;
        case kEnd: MoveToEnd(shift); return KeyResult::Continue;
        case kKeyA:
            if (ctrlOnly)
            {
                SelectAll();
                return KeyResult::Continue;
            }
            break;
        case kKeyC:
            if (ctrlOnly)
            {
                // A password is not given to the clipboard: copying puts an empty string there
                // instead of the hidden text. Cutting below does likewise.
                set_clipboard(m_InputType == InputType::Password ? rt::NewString("") : SelectedText());
                return KeyResult::Continue;
            }
            break;
        case kKeyV:
            if (ctrlOnly)
            {
                AppendString(get_clipboard());
                return KeyResult::Continue;
            }
            break;
        case kKeyX:
            if (ctrlOnly)
            {
                set_clipboard(m_InputType == InputType::Password ? rt::NewString("") : SelectedText());
                DeleteSelection();
                RaiseValueChanged();
                RefreshLabel();
                return KeyResult::Continue;
            }
            break;
        case kLeftArrow: MoveLeft(shift, ctrl); return KeyResult::Continue;
        case kRightArrow: MoveRight(shift, ctrl); return KeyResult::Continue;
        case kUpArrow: MoveUp(shift, true); return KeyResult::Continue;
        case kDownArrow: MoveDown(shift, true); return KeyResult::Continue;
        case kReturn:
        case kKeypadEnter:
            // In the mode that allows new lines, Return goes on as a character and is inserted as
            // a line feed. In the other modes it ends the edit.
            if (m_LineMode != LineMode::MultiLineNewline)
                return KeyResult::Finish;
            break;
        // Only sets the flag; Deactivate then restores the text from before the edit.
        case kEscape: m_WasCanceled = true; return KeyResult::Finish;
        default: break;
    }
    char16_t c = static_cast<char16_t>(e->get_character());
    if (m_LineMode == LineMode::SingleLine)
    {
        // Tab and the line-ending characters have no place in a single line and are swallowed. The
        // branch below turns 13 and 3 into 10, so a text with several lines holds one kind of
        // break.
        if (c == 9 || c == 10 || c == 13 || c == 3)
            return KeyResult::Continue;
    }
    else if (c == 13 || c == 3)
        c = 10;
    if (IsDrawableChar(c))
        AppendChar(c);
    // An event without a character can mean that the input method changed its composition, which
    // shows in the label though m_Text is the same.
    if (c == 0 && CompositionLength() > 0)
        RefreshLabel();
    return KeyResult::Continue;
}

// Removes the selection if there is one, otherwise the character before the caret. In "abc" with
// the caret at 2 it erases index 1, giving "ac" with the caret at 1.
void InputField::Backspace()
{
    if (m_ReadOnly)
        return;
    if (get_hasSelection())
    {
        DeleteSelection();
        RaiseValueChanged();
        RefreshLabel();
        return;
    }
    const int32_t caret = get_caretIndex();
    // At the start there is nothing to delete, and no event is raised.
    if (caret <= 0)
        return;
    U16 t = Chars(m_Text.Get());
    if (caret - 1 < static_cast<int32_t>(t.size()))
        t.erase(static_cast<size_t>(caret - 1), 1);
    m_Text = Str(t);
    set_caretIndex(caret - 1);
    set_selectIndex(caret - 1);
    RaiseValueChanged();
    RefreshLabel();
}

// Removes the character after the caret, so the indices stay where they are and the text closes up
// to them. At the end of the text it returns without an event.
void InputField::DeleteForward()
{
    if (m_ReadOnly)
        return;
    if (get_hasSelection())
        DeleteSelection();
    else
    {
        const int32_t caret = get_caretIndex();
        U16 t = Chars(m_Text.Get());
        if (caret >= static_cast<int32_t>(t.size()))
            return;
        t.erase(static_cast<size_t>(caret), 1);
        m_Text = Str(t);
    }
    RaiseValueChanged();
    RefreshLabel();
}

// Cuts out the part between the two indices and moves the higher one down to the lower: "hello"
// with caret 1 and select 4 becomes "ho" with both at 1. It raises no event and does not redraw,
// which is left to the caller.
void InputField::DeleteSelection()
{
    if (m_ReadOnly || !get_hasSelection())
        return;
    const U16 t = Chars(m_Text.Get());
    const int32_t n = static_cast<int32_t>(t.size());
    // Both are clamped to the real length so that the substr calls below cannot start past the
    // end.
    const int32_t caret = std::clamp(get_caretIndex(), 0, n), select = std::clamp(get_selectIndex(), 0, n);
    if (caret < select)
    {
        m_Text = Str(t.substr(0, static_cast<size_t>(caret)) + t.substr(static_cast<size_t>(select)));
        set_selectIndex(caret);
    }
    else
    {
        m_Text = Str(t.substr(0, static_cast<size_t>(select)) + t.substr(static_cast<size_t>(caret)));
        set_caretIndex(select);
    }
}

// Replaces the selection with one character and moves the caret behind it. The selection goes
// before the limit is tested, so typing works in a full field: with a limit of 3 and the b of
// "abc" selected, x gives "axc".
void InputField::InsertChar(char16_t c)
{
    if (m_ReadOnly)
        return;
    DeleteSelection();
    U16 t = Chars(m_Text.Get());
    if (m_CharacterLimit > 0 && static_cast<int32_t>(t.size()) >= m_CharacterLimit)
        return;
    const size_t at = static_cast<size_t>(std::clamp(m_CaretPosition, 0, static_cast<int32_t>(t.size())));
    t.insert(at, 1, c);
    m_Text = Str(t);
    const int32_t n = get_caretIndex() + 1;
    // The caret moves after m_Text is stored, because the setter clamps to the length of the
    // stored text.
    set_caretIndex(n);
    set_selectIndex(n);
    RaiseValueChanged();
}

// The gate for typed and pasted characters. Halves of a surrogate pair are refused, because
// characters go in one at a time and a half alone is not valid text. Nothing is typed where the
// on-screen keyboard owns the text.
void InputField::AppendChar(char16_t c)
{
    if ((c >= 0xD800 && c <= 0xDFFF) || m_ReadOnly || LengthOf(m_Text.Get()) >= kMaxTypedLength || !EditsInPlace())
        return;
    // The lower end of the selection is where the character will stand once the selection is gone,
    // so that is the place the filter should judge.
    const int32_t point = std::min(get_selectionFocusPosition(), get_selectionAnchorPosition());
    if (m_OnValidateInput)
        c = m_OnValidateInput(m_Text, point, c);
    else if (m_CharacterFilter != CharacterFilter::None)
        c = FilterCharacter(m_Text, point, c);
    if (c == 0)
        return;
    InsertChar(c);
}

// Pasting goes through AppendChar for each character, so filter, validation and limits act as if
// the text were typed. Control characters other than tab and the line breaks are skipped.
void InputField::AppendString(Ref<System::String> s)
{
    if (m_ReadOnly || !EditsInPlace() || s.IsNull())
        return;
    const U16 chars = Chars(s.Get());
    for (char16_t c : chars)
        if (c >= u' ' || c == 9 || c == 10 || c == 13)
            AppendChar(c);
}

// The two indices may be in either order, so the lower and the higher are sorted out first.
// Nothing selected gives an empty string, not null.
Ref<System::String> InputField::SelectedText()
{
    if (!get_hasSelection())
        return rt::NewString("");
    const U16 t = Chars(m_Text.Get());
    const int32_t n = static_cast<int32_t>(t.size());
    const int32_t a = std::clamp(std::min(get_caretIndex(), get_selectIndex()), 0, n);
    const int32_t b2 = std::clamp(std::max(get_caretIndex(), get_selectIndex()), 0, n);
    return Str(t.substr(static_cast<size_t>(a), static_cast<size_t>(b2 - a)));
}

// The fixed end goes to the end of the text and the moving end to 0. RefreshLabel scrolls to the
// moving end, so a long text shows its beginning.
void InputField::SelectAll()
{
    set_caretIndex(LengthOf(m_Text.Get()));
    set_selectIndex(0);
}

// With shift held just the selection end moves and the anchor stays, which extends the selection;
// without it both move. The other movement methods follow this rule as well.
void InputField::MoveToEnd(bool shift)
{
    const int32_t pos = LengthOf(m_Text.Get());
    if (shift)
        set_selectIndex(pos);
    else
        SetBoth(pos);
    RefreshLabel();
}

void InputField::MoveToStart(bool shift)
{
    if (shift)
        set_selectIndex(0);
    else
        SetBoth(0);
    RefreshLabel();
}

void InputField::MoveLeft(bool shift, bool ctrl)
{
    // Without shift a selection collapses to its left end and the caret goes no further: with 1 to
    // 4 selected, the left arrow leads to 1, not to 0.
    if (get_hasSelection() && !shift)
    {
        const int32_t p = std::min(get_caretIndex(), get_selectIndex());
        set_caretIndex(p);
        set_selectIndex(p);
        return;
    }
    // Movement starts from the selection end, the one shift moves. A result of -1 at the start of
    // the text is clamped to 0 by the setter.
    const int32_t pos = ctrl ? PreviousWordStart() : get_selectIndex() - 1;
    if (shift)
        set_selectIndex(pos);
    else
        SetBoth(pos);
}

void InputField::MoveRight(bool shift, bool ctrl)
{
    // The mirror image of MoveLeft: the selection collapses to its right end.
    if (get_hasSelection() && !shift)
    {
        const int32_t p = std::max(get_caretIndex(), get_selectIndex());
        set_caretIndex(p);
        set_selectIndex(p);
        return;
    }
    const int32_t pos = ctrl ? NextWordStart() : get_selectIndex() + 1;
    if (shift)
        set_selectIndex(pos);
    else
        SetBoth(pos);
}

// Starts two characters back, to step over a separator directly before the caret. In "foo bar" a
// caret at 7 scans from 5, meets the space at 3 and returns 4; from 4 it scans from 2, finds no
// separator and returns 0.
int32_t InputField::PreviousWordStart()
{
    const int32_t from = get_selectIndex() - 2;
    if (from < 0)
        return 0;
    const U16 t = Chars(m_Text.Get());
    // The start is also held below the length, as the index must be valid for the copied text.
    for (int32_t i = std::min(from, static_cast<int32_t>(t.size()) - 1); i >= 0; --i)
        for (char16_t s : s_WordSeparators)
            if (t[static_cast<size_t>(i)] == s)
                return i + 1;
    return 0;
}

// Returns the position behind the next separator: in "foo bar" from 0 that is 4, and from 4, with
// no separator left, the length 7.
int32_t InputField::NextWordStart()
{
    const U16 t = Chars(m_Text.Get());
    const int32_t n = static_cast<int32_t>(t.size());
    const int32_t from = get_selectIndex() + 1;
    if (from >= n)
        return n;
    for (int32_t i = from; i < n; ++i)
        for (char16_t s : s_WordSeparators)
            if (t[static_cast<size_t>(i)] == s)
                return i + 1;
    return n;
}

// Unlike a sideways move, this collapses the selection and still moves on from there. A
// single-line field has no line above, so the caret goes to the start.
void InputField::MoveUp(bool shift, bool goToFirstChar)
{
    if (get_hasSelection() && !shift)
    {
        const int32_t p = std::min(get_caretIndex(), get_selectIndex());
        set_caretIndex(p);
        set_selectIndex(p);
    }
    const int32_t pos = get_multiLine() ? PositionOnLineAbove(get_selectIndex(), goToFirstChar) : 0;
    if (shift)
        set_selectIndex(pos);
    else
        SetBoth(pos);
}

// As MoveUp, but the selection collapses to its higher end, and a single-line field sends the
// caret to the end of the text.
void InputField::MoveDown(bool shift, bool goToLastChar)
{
    if (get_hasSelection() && !shift)
    {
        const int32_t p = std::max(get_caretIndex(), get_selectIndex());
        set_caretIndex(p);
        set_selectIndex(p);
    }
    const int32_t pos = get_multiLine() ? PositionOnLineBelow(get_selectIndex(), goToLastChar) : LengthOf(m_Text.Get());
    if (shift)
        set_selectIndex(pos);
    else
        SetBoth(pos);
}

Ref<System::String> InputField::get_clipboard()
{
    return Ref<System::String>(static_cast<System::String*>(ZeruzEngine::GUIUtility::get_systemCopyBuffer()));
}

void InputField::set_clipboard(Ref<System::String> value) { ZeruzEngine::GUIUtility::set_systemCopyBuffer(value.Get()); }

// Tab and line feed are accepted without asking the font, as they need no glyph. Other characters
// must exist in the label's font, so a field without a label or font accepts nothing else.
bool InputField::IsDrawableChar(char16_t c)
{
    if (c == 127)
        return false;
    if (c == 9 || c == 10)
        return true;
    return !m_Label.IsNull() && !m_Label->get_font().IsNull() && m_Label->get_font()->HasCharacter(c);
}

// ---- position queries ----------------------------------------------------------

int32_t InputField::LineOfCharacter(int32_t charPos, Ref<TextGenerator> gen)
{
    List<ZeruzEngine::UILineInfo>* lines = LinesOf(gen.Get());
    const int32_t count = lines->get_Count();
    for (int32_t i = 0; i < count - 1; ++i)
        if (lines->get_Item(i + 1).startCharIdx > charPos)
            return i;
    return count - 1;
}

// Line numbers out of range are clamped to the first or last line, and a generator without lines
// gives 0.
int32_t InputField::LineStart(Ref<TextGenerator> gen, int32_t line)
{
    List<ZeruzEngine::UILineInfo>* lines = LinesOf(gen.Get());
    if (lines->get_Count() == 0)
        return 0;
    return lines->get_Item(std::clamp(line, 0, lines->get_Count() - 1)).startCharIdx;
}

int32_t InputField::LineEnd(Ref<TextGenerator> gen, int32_t line)
{
    List<ZeruzEngine::UILineInfo>* lines = LinesOf(gen.Get());
    line = std::max(line, 0);
    if (line + 1 < lines->get_Count())
        return lines->get_Item(line + 1).startCharIdx - 1;
    return gen->get_characterCountVisible();
}

// Keeps the column by its horizontal place and not by counting characters, since their widths
// differ: it takes the first character above whose x reaches that of the caret. If the line above
// is too short, its end is used.
int32_t InputField::PositionOnLineAbove(int32_t pos, bool goToFirstChar)
{
    if (m_InputTextGenerator.IsNull())
        return 0;
    TextGenerator* gen = m_InputTextGenerator.Get();
    List<ZeruzEngine::UICharInfo>* chars = CharactersOf(gen);
    if (pos >= chars->get_Count())
        return 0;
    const int32_t line = LineOfCharacter(pos, gen);
    // On the top line the caret goes to the start of the text or stays, as goToFirstChar says.
    if (line <= 0)
        return goToFirstChar ? 0 : pos;
    List<ZeruzEngine::UILineInfo>* lines = LinesOf(gen);
    const int32_t end = lines->get_Item(line).startCharIdx - 1;
    const float x = chars->get_Item(pos).cursorPos.x;
    for (int32_t i = lines->get_Item(line - 1).startCharIdx; i < end && i < chars->get_Count(); ++i)
        if (chars->get_Item(i).cursorPos.x >= x)
            return i;
    return end;
}

// The counterpart of PositionOnLineAbove. A position behind the visible characters, or a generator
// not made yet, leads to the end of the text.
int32_t InputField::PositionOnLineBelow(int32_t pos, bool goToLastChar)
{
    const int32_t length = LengthOf(m_Text.Get());
    if (m_InputTextGenerator.IsNull())
        return length;
    TextGenerator* gen = m_InputTextGenerator.Get();
    if (pos >= gen->get_characterCountVisible())
        return length;
    List<ZeruzEngine::UICharInfo>* chars = CharactersOf(gen);
    List<ZeruzEngine::UILineInfo>* lines = LinesOf(gen);
    const int32_t line = LineOfCharacter(pos, gen);
    if (line + 1 >= lines->get_Count())
        return goToLastChar ? length : pos;
    const int32_t end = LineEnd(gen, line + 1);
    const float x = chars->get_Item(pos).cursorPos.x;
    // The search stops at the line's end, so a caret coming from a longer line does not run over
    // into the line after.
    for (int32_t i = lines->get_Item(line + 1).startCharIdx; i < end && i < chars->get_Count(); ++i)
        if (chars->get_Item(i).cursorPos.x >= x)
            return i;
    return end;
}

// Finds the gap between characters nearest to a point in the label. The index counts in the text
// the label shows, so callers add m_DrawStart to get one in m_Text.
int32_t InputField::CharacterIndexAt(Vector2 localPos)
{
    Ref<TextGenerator> gen = m_Label->get_generator();
    if (gen->get_lineCount() == 0)
        return 0;
    const int32_t line = LineAtLocalY(localPos, gen);
    if (line < 0)
        return 0;
    // A point under the last line counts as the end of the shown text; one above the first line
    // gave 0 already.
    if (line >= gen->get_lineCount())
        return gen->get_characterCountVisible();
    List<ZeruzEngine::UICharInfo>* chars = CharactersOf(gen.Get());
    const int32_t start = LineStart(gen, line), end = LineEnd(gen, line);
    const float ppu = m_Label->get_pixelsPerUnit();
    for (int32_t i = start; i < end && i < gen->get_characterCountVisible(); ++i)
    {
        const ZeruzEngine::UICharInfo& c = chars->get_Item(i);
        const float x = c.cursorPos.x / ppu, w = c.charWidth / ppu;
        // Compares the distances to the left and right edge of the character. One that starts at
        // 10 and is 8 wide gives its own index for a point at 13 (3 against 5) and leaves 16 (6
        // against 2) to the next position.
        if (localPos.x - x < x + w - localPos.x)
            return i;
    }
    return end;
}

// Returns -1 above the first line and the line count below the last, which CharacterIndexAt turns
// into the first and last position. y grows upwards, so each further line lies lower.
int32_t InputField::LineAtLocalY(Vector2 localPos, Ref<TextGenerator> gen)
{
    if (!get_multiLine())
        return 0;
    const float y = localPos.y * m_Label->get_pixelsPerUnit();
    float lastBottom = 0.0f;
    List<ZeruzEngine::UILineInfo>* lines = LinesOf(gen.Get());
    for (int32_t i = 0; i < lines->get_Count(); ++i)
    {
        const float top = lines->get_Item(i).topY;
        const float bottom = top - static_cast<float>(lines->get_Item(i).height);
        // A point between two lines belongs to the nearer one. With the upper line ending at 10
        // and the next starting at 6 the middle is 8, so 9 goes to the upper line and 7 to the
        // lower.
        if (y > top)
            return y > top - 0.5f * (top - lastBottom) ? i - 1 : i;
        if (y > bottom)
            return i;
        lastBottom = bottom;
    }
    return lines->get_Count();
}

// In overlay mode screen and world coordinates agree, so one transform is enough. With a camera
// the point becomes a ray, and the place where the ray meets the label's plane is converted.
Vector2 InputField::ScreenToLabelLocal(Vector2 screen)
{
    Ref<Canvas> canvas = m_Label->get_canvas();
    if (canvas.IsNull())
        return screen;
    Ref<RectTransform> rect = m_Label->get_rectTransform();
    if (canvas->get_renderMode() == ZeruzEngine::RenderMode::ScreenSpaceOverlay)
    {
        const Vector3 p = rect->InverseTransformPoint(Vector3(screen.x, screen.y, 0));
        return Vector2(p.x, p.y);
    }
    Ref<ZeruzEngine::Camera> camera = canvas->get_worldCamera();
    if (camera.IsNull())
        return Vector2(0, 0);
    const ZeruzEngine::Ray ray = RectTransformUtility::ScreenPointToRay(camera, screen);
    const ZeruzEngine::Plane plane(rect->get_forward(), rect->get_position());
    float enter = 0.0f;
    plane.Raycast(ray, &enter);
    const Vector3 p = rect->InverseTransformPoint(ray.GetPoint(enter));
    return Vector2(p.x, p.y);
}

// The test for pressing and dragging alike. When an on-screen keyboard is open and its own input
// box is not hidden, selecting is left to that box.
bool InputField::CanDrag(Ref<PointerEventInfo> e)
{
    return IsActive() && IsInteractable() && !e.IsNull() && e->button == PointerButton::Left && !m_Label.IsNull() &&
           (m_Keyboard.IsNull() || m_HideMobileInput);
}

// ---- pointer selection -----------------------------------------------------------

void InputField::OnPointerDown(Ref<PointerEventInfo> e)
{
    if (!CanDrag(e))
        return;
    Ref<EventSystem> system = EventSystem::get_current();
    if (!system.IsNull())
        system->SetSelectedObject(get_gameObject(), e);
    // Tells a press that gives focus from one on a field being edited. Just the second places the
    // caret; the first leads to ActivateNow, which sets the caret or selection itself.
    const bool hadFocus = m_AllowInput;
    Selectable::OnPointerDown(e);
    // On a platform with an on-screen keyboard that is not up, the press is handled as a
    // selection, so pressing a field that is already selected can bring the keyboard back.
    if (!EditsInPlace() && (m_Keyboard.IsNull() || !m_Keyboard->get_active()))
    {
        OnSelect(e);
        return;
    }
    if (hadFocus)
    {
        Vector2 local;
        RectTransformUtility::ScreenPointToLocalPointInRectangle(m_Label->get_rectTransform(), e->pressRaycast.screenPosition,
                                                                 e->get_pressEventCamera(), &local);
        // Both ends go to the same character, so a press clears the selection and sets the anchor
        // from which OnDrag extends.
        set_caretIndex(CharacterIndexAt(local) + m_DrawStart);
        set_selectIndex(CharacterIndexAt(local) + m_DrawStart);
    }
    RefreshLabel();
    e->Use();
}

void InputField::OnPointerClick(Ref<PointerEventInfo> e)
{
    // The right and middle buttons do not start an edit.
    if (!e.IsNull() && e->button == PointerButton::Left)
        Activate();
}

void InputField::OnDragBegin(Ref<PointerEventInfo> e)
{
    // Starts the drag that DragOutsideRoutine watches; OnDragEnd clears the flag and so ends the
    // routine.
    if (CanDrag(e))
        m_UpdateDrag = true;
}

void InputField::OnDragEnd(Ref<PointerEventInfo> e)
{
    if (CanDrag(e))
        m_UpdateDrag = false;
}

void InputField::OnDrag(Ref<PointerEventInfo> e)
{
    if (!CanDrag(e))
        return;
    Vector2 position(0, 0);
    if (!DisplayPointerUtilities::GetDragPosition(e.Get(), &position))
        return;
    Vector2 local;
    RectTransformUtility::ScreenPointToLocalPointInRectangle(m_Label->get_rectTransform(), position, e->get_pressEventCamera(), &local);
    // Only the moving end follows the pointer, while the caret index stays as the anchor where the
    // press put it.
    set_selectIndex(CharacterIndexAt(local) + m_DrawStart);
    MarkCaretDirty();
    m_DragOutOfBounds = !RectTransformUtility::PointInRectangle(e->position, m_Label->get_rectTransform(), e->get_pressEventCamera());
    // Drag events come when the pointer moves, but scrolling has to go on while it rests outside
    // the label. A coroutine does that, and the null check keeps it to one at a time.
    if (m_DragOutOfBounds && m_DragRoutine.IsNull())
    {
        Ref<System::Collections::IEnumerator> routine = DragOutsideRoutine(this, e);
        m_DragRoutine = StartCoroutine(routine.Get());
    }
    e->Use();
}

// Extends the selection step by step while the pointer is held outside: by lines above or below a
// field with several lines, by characters to the left or right of a single line. It ends when the
// pointer comes back in or the drag is over.
rt::Coroutine InputField::DragOutsideRoutine(Ref<InputField> field, Ref<PointerEventInfo> e)
{
    while (field->m_UpdateDrag && field->m_DragOutOfBounds)
    {
        Vector2 position(0, 0);
        if (!DisplayPointerUtilities::GetDragPosition(e.Get(), &position))
            break;
        Vector2 local;
        Ref<RectTransform> labelRect = field->m_Label->get_rectTransform();
        RectTransformUtility::ScreenPointToLocalPointInRectangle(labelRect, position, e->get_pressEventCamera(), &local);
        const Rect r = labelRect->get_rect();
        if (field->get_multiLine())
        {
            if (local.y > r.get_yMax())
                field->MoveUp(true, true);
            else if (local.y < r.get_yMin())
                field->MoveDown(true, true);
        }
        else
        {
            if (local.x < r.get_xMin())
                field->MoveLeft(true, false);
            else if (local.x > r.get_xMax())
                field->MoveRight(true, false);
        }
        field->RefreshLabel();
        // A step by a line covers more text than one by a character, so it gets twice the pause.
        const float wait = field->get_multiLine() ? 0.1f : 0.05f;
        // The wait object is kept in the field and used again with a new time, instead of one
        // being made for each step.
        if (field->m_DragWait.IsNull())
            field->m_DragWait = rt::New<ZeruzEngine::WaitForSecondsRealtime>(wait);
        else
            field->m_DragWait->set_waitTime(wait);
        co_yield Ref<System::Object>(field->m_DragWait.Get());
    }
    // Clearing the handle lets OnDrag start the routine again when the pointer next leaves the
    // label.
    field->m_DragRoutine = nullptr;
}

// ---- focus and keyboard ------------------------------------------------------------

bool InputField::LabelUsable() { return !m_Label.IsNull() && !m_Label->get_font().IsNull(); }

Ref<InputSource> InputField::get_inputSource()
{
    Ref<EventSystem> system = EventSystem::get_current();
    if (system.IsNull() || system->get_currentInputModule().IsNull())
        return nullptr;
    return system->get_currentInputModule()->get_input();
}

// Asks for an edit and does not begin it: LateUpdate sees the flag and calls ActivateNow. A click
// that both selects and activates the field therefore starts one edit, not two.
void InputField::Activate()
{
    if (!LabelUsable() || !IsActive() || !IsInteractable())
        return;
    // An edit is running but its keyboard has gone inactive. It is shown again and given the
    // present text instead of a new one being opened.
    if (m_AllowInput && !m_Keyboard.IsNull() && !m_Keyboard->get_active())
    {
        m_Keyboard->set_active(true);
        m_Keyboard->set_text(m_Text);
    }
    m_ActivateNextUpdate = true;
}

void InputField::ActivateNow()
{
    Ref<EventSystem> system = EventSystem::get_current();
    if (system.IsNull())
        return;
    // The field must be the selected object, since key events reach it through the selection.
    // Selecting it may set the activation flag again; the next LateUpdate finds the edit running
    // and just clears the flag.
    if (system->get_currentSelectedObject().Get() != get_gameObject().Get())
        system->SetSelectedObjectSimple(get_gameObject());
    Ref<InputSource> source = get_inputSource();
    if (!EditsInPlace())
    {
        // Set before Open, so that the keyboard comes up with the wanted input box.
        if (!source.IsNull() && source->get_touchSupported())
            TouchScreenKeyboard::set_hideInput(get_hideMobileInput());
        m_Keyboard = TouchScreenKeyboard::Open(m_Text, static_cast<ZeruzEngine::TouchScreenKeyboardType>(m_KeyboardType),
                                               m_InputType == InputType::AutoCorrect, get_multiLine(), m_InputType == InputType::Password, false,
                                               rt::NewString(""), m_CharacterLimit);
        // With the on-screen keyboard the user goes on at the end of the text; in place the whole
        // text is selected, so that typing replaces it.
        MoveToEnd(false);
    }
    else
    {
        if (!source.IsNull())
            source->set_imeCompositionMode(static_cast<ZeruzEngine::IMECompositionMode>(1));
        SelectAll();
    }
    // Set before ShowCaretNow, which does nothing while this is false.
    m_AllowInput = true;
    // The copy that Deactivate goes back to if the edit is cancelled.
    m_TextBeforeEdit = m_Text;
    m_WasCanceled = false;
    ShowCaretNow();
    RefreshLabel();
}

// Ends the edit: restores the text if cancelled, raises the end event, resets the caret and closes
// the keyboard. The first test lets several paths call it, for instance Return followed by the
// loss of selection, while the end event comes once per edit.
void InputField::Deactivate()
{
    if (!m_AllowInput)
        return;
    m_HasDoneFocusTransition = false;
    // Cleared before any event is raised, so a listener that leads back here finds the edit
    // already over and the method returns at once.
    m_AllowInput = false;
    if (!m_Placeholder.IsNull())
        m_Placeholder->set_enabled(LengthOf(m_Text.Get()) == 0);
    if (!m_Label.IsNull() && IsInteractable())
    {
        // The old text comes back before the end event, so listeners of that event get the
        // restored value. If it differs, set_text also raises the value event.
        if (m_WasCanceled)
            set_text(m_TextBeforeEdit);
        RaiseEndEdit();
        m_CaretSelectPosition = m_CaretPosition = 0;
        Ref<InputSource> source = get_inputSource();
        if (!source.IsNull())
            source->set_imeCompositionMode(static_cast<ZeruzEngine::IMECompositionMode>(0));
    }
    // Closed whatever the field's state: a field made non-interactable while
    // editing would otherwise leave its keyboard on screen with no editor.
    if (!m_Keyboard.IsNull())
    {
        m_Keyboard->set_active(false);
        m_Keyboard = nullptr;
    }
    MarkCaretDirty();
}

void InputField::OnSelect(Ref<BaseEventInfo> e)
{
    Selectable::OnSelect(e);
    // The base handles the look of the selected state; the edit starts from here only on platforms
    // where selecting is enough.
    if (get_activateOnSelect())
        Activate();
}

void InputField::OnDeselect(Ref<BaseEventInfo> e)
{
    // The edit ends before the base changes the look, because the end of the edit releases the
    // state that ApplyTransition holds.
    Deactivate();
    Selectable::OnDeselect(e);
}

void InputField::OnSubmit(Ref<BaseEventInfo>)
{
    if (!IsActive() || !IsInteractable())
        return;
    // Submitting from a keyboard or gamepad starts the edit of a selected field. During an edit it
    // does nothing here, as Return is handled in HandleKey.
    if (!m_AllowInput)
        m_ActivateNextUpdate = true;
}

// Once pressed, the field is kept looking highlighted for the whole edit, whatever state comes in.
// Deactivate clears the flag and lets the normal states through.
void InputField::ApplyTransition(SelectionState state, bool instant)
{
    if (m_HasDoneFocusTransition)
        state = SelectionState::Highlighted;
    else if (state == SelectionState::Pressed)
        m_HasDoneFocusTransition = true;
    Selectable::ApplyTransition(state, instant);
}

// Starts a requested edit; after that it has work only where the on-screen keyboard is used. There
// it compares the keyboard's text with m_Text, takes over changes through the filters, matches the
// selections and ends the edit when the keyboard is gone.
void InputField::LateUpdate()
{
    if (m_ActivateNextUpdate)
    {
        // Cleared before ActivateNow, because selecting the field in there may set it again. The
        // return leaves the new keyboard alone until the next frame.
        m_ActivateNextUpdate = false;
        if (!m_AllowInput)
        {
            ActivateNow();
            return;
        }
    }
    if (EditsInPlace() || !m_AllowInput)
        return;
    SyncCaretRect();
    // A status other than 0 means the keyboard is no longer in use. Its last text is taken over
    // first, and status 2 is handled as a cancel, so Deactivate puts the old text back.
    if (m_Keyboard.IsNull() || m_Keyboard->get_status() != 0)
    {
        if (!m_Keyboard.IsNull())
        {
            if (!m_ReadOnly)
                set_text(m_Keyboard->get_text());
            if (m_Keyboard->get_status() == 2)
                m_WasCanceled = true;
        }
        OnDeselect(nullptr);
        return;
    }
    Ref<System::String> val = m_Keyboard->get_text();
    if (!Same(val.Get(), m_Text.Get()))
    {
        // A read-only field overwrites what was typed on the keyboard with its own text.
        if (m_ReadOnly)
            m_Keyboard->set_text(m_Text);
        else
        {
            const U16 typed = Chars(val.Get());
            // m_Text is emptied and rebuilt below, so the old value is kept to tell afterwards
            // whether anything changed.
            const Ref<System::String> before = m_Text;
            // Whether the filter acts does not change within the loop.
            const bool filtering = m_CharacterFilter != CharacterFilter::None && get_enabled();
            U16 kept;
            m_Text = rt::NewString("");
            for (char16_t c : typed)
            {
                // Both codes count as a line break, so the submit test below has one value to look
                // for.
                if (c == 13 || c == 3)
                    c = 10;
                if (m_OnValidateInput)
                    c = m_OnValidateInput(m_Text, LengthOf(m_Text.Get()), c);
                else if (filtering)
                    c = FilterEnabled(kept.data(), static_cast<int32_t>(kept.size()), static_cast<int32_t>(kept.size()), c);
                // In this mode a line break ends the edit. What was typed after it is dropped and
                // the keyboard gets the shortened text.
                if (c == 10 && m_LineMode == LineMode::MultiLineSubmit)
                {
                    // The text before the break is the value: listeners and
                    // the label hear of it like of any other change.
                    m_Text = Str(kept);
                    m_Keyboard->set_text(m_Text);
                    const bool changed = !Same(m_Text.Get(), before.Get());
                    if (changed)
                        RaiseValueChanged();
                    OnDeselect(nullptr);
                    if (changed)
                        RefreshLabel();
                    return;
                }
                if (c != 0)
                {
                    kept.push_back(c);
                    // A validation function is handed the value kept so far.
                    if (m_OnValidateInput)
                        m_Text = Str(kept);
                }
            }
            // The limit is applied after filtering, so characters the filter dropped do not use it
            // up.
            if (m_CharacterLimit > 0 && static_cast<int32_t>(kept.size()) > m_CharacterLimit)
                kept.resize(static_cast<size_t>(m_CharacterLimit));
            m_Text = Str(kept);
            // A keyboard that reports its selection decides where the caret goes; for others the
            // end of the text is assumed.
            if (m_Keyboard->get_canGetSelection())
                ReadKeyboardSelection();
            else
            {
                m_CaretSelectPosition = m_CaretPosition = LengthOf(m_Text.Get());
            }
            // Filtering or the limit changed the text, so the keyboard must be told. Otherwise the
            // two would differ again in the next frame and the same input would be handled and
            // reported once more.
            if (!Same(m_Text.Get(), val.Get()))
                m_Keyboard->set_text(m_Text);
            RaiseValueChanged();
            RefreshLabel();
        }
    }
    else if (m_HideMobileInput && m_Keyboard->get_canSetSelection())
    {
        // With the keyboard's own box hidden, the selection is made in the field and sent to the
        // keyboard. A selection dragged backwards has a negative length and is not sent.
        ZeruzEngine::RangeInt r;
        r.start = get_caretIndex();
        r.length = get_selectIndex() - get_caretIndex();
        if (r.length >= 0)
            m_Keyboard->set_selection(r);
    }
    else if (m_Keyboard->get_canGetSelection() && !m_HideMobileInput)
        ReadKeyboardSelection();
    // Checked again because handling the text may have ended the edit and cleared m_Keyboard, or
    // the keyboard may have closed in the meantime.
    if (!m_Keyboard.IsNull() && m_Keyboard->get_status() != 0)
    {
        if (m_Keyboard->get_status() == 2)
            m_WasCanceled = true;
        OnDeselect(nullptr);
    }
}

// Takes the range as start and length: start 2 with length 3 gives caret 2 and select 5. The label
// is redrawn just when something moved, since this is polled each frame.
void InputField::ReadKeyboardSelection()
{
    const ZeruzEngine::RangeInt r = m_Keyboard->get_selection();
    const int32_t start = r.start, end = r.start + r.length;
    bool changed = false;
    if (get_caretIndex() != start)
    {
        set_caretIndex(start);
        changed = true;
    }
    if (get_selectIndex() != end)
    {
        set_selectIndex(end);
        changed = true;
    }
    if (changed)
    {
        // Restarts the blink period, so the caret is visible right after it has moved.
        m_BlinkStartTime = ZeruzEngine::Time::get_unscaledTime();
        RefreshLabel();
    }
}

// ---- drawing ---------------------------------------------------------------------------

void InputField::RefreshLabel()
{
    // Lays out the full text, scrolls the window to the caret and gives the label the visible
    // slice. Setting the label's text marks its vertices dirty, and RefreshLabel itself listens
    // for that; m_InLabelRefresh stops the call from coming back in here.
    if (!LabelUsable() || m_InLabelRefresh)
        return;
    m_InLabelRefresh = true;
    const Ref<System::String> composition = get_compositionString();
    U16 full = Chars(m_Text.Get());
    const bool composing = LengthOf(composition.Get()) > 0;
    // The unfinished composition is put in at the caret for show only and does not enter m_Text
    // until it is typed.
    if (composing)
    {
        const size_t at = static_cast<size_t>(std::clamp(m_CaretPosition, 0, static_cast<int32_t>(full.size())));
        full = full.substr(0, at) + Chars(composition.Get()) + full.substr(at);
    }
    // One mask character per real one, composition included, so indices mean the same in the
    // masked text and in the value.
    U16 shown = m_InputType == InputType::Password ? U16(full.size(), m_AsteriskChar) : full;
    const bool empty = full.empty();
    if (!m_Placeholder.IsNull())
        m_Placeholder->set_enabled(empty);
    // Outside an edit there is no scrolling: the window goes back to the whole text and the label
    // shows it from the start.
    if (!m_AllowInput)
    {
        m_DrawStart = 0;
        m_DrawEnd = LengthOf(m_Text.Get());
    }
    if (!empty)
    {
        if (m_InputTextGenerator.IsNull())
            m_InputTextGenerator = rt::New<TextGenerator>();
        // A generator of the field's own lays out the full text, because the label's generator
        // knows just the slice it was given.
        const Vector2 extents = m_Label->get_rectTransform()->get_rect().get_size();
        TextGenerationSettings settings = m_Label->MakeGenerationSettings(extents);
        // The layout must go on past the label's rectangle; ScrollToCaret needs the sizes of
        // characters that are not visible yet.
        settings.generateOutOfBounds = true;
        // The generator compares texts by their characters: the value itself
        // serves when it is what is shown, without a copy of it.
        const bool shownIsValue = !composing && m_InputType != InputType::Password && !m_Text.IsNull();
        m_InputTextGenerator->PopulateWithErrors(shownIsValue ? m_Text : Str(shown), settings, Ref<ZeruzEngine::Object>(get_gameObject().Get()));
        // Follows the selection end, the one that moves. It rests on the layout made just above,
        // so the order must stay.
        ScrollToCaret(get_selectIndex());
        const int32_t n = static_cast<int32_t>(shown.size());
        // The window may be left from a longer text, so both ends are fitted to the shown string
        // before it is cut.
        const int32_t from = std::clamp(m_DrawStart, 0, n);
        const int32_t to = std::clamp(std::min(m_DrawEnd, n), from, n);
        shown = shown.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
        // Restarts the blink, which keeps the caret lit while the user types.
        ShowCaretNow();
    }
    m_Label->set_text(Str(shown));
    MarkCaretDirty();
    m_InLabelRefresh = false;
}

// Moves m_DrawStart and m_DrawEnd as little as needed to bring the caret into view, then widens
// the window to what fits. Fields with several lines scroll by whole lines against the height,
// single lines by characters against the width.
void InputField::ScrollToCaret(int32_t caretPos)
{
    TextGenerator* gen = m_InputTextGenerator.Get();
    if (gen == nullptr || gen->get_lineCount() == 0)
        return;
    const Vector2 extents = gen->get_rectExtents().get_size();
    if (get_multiLine())
    {
        List<ZeruzEngine::UILineInfo>* lines = LinesOf(gen);
        const int32_t last = lines->get_Count() - 1;
        auto top = [&](int32_t i) { return lines->get_Item(i).topY; };
        // The lower edge of a line. The last line gets its leading back, as no further line
        // follows that would need the space.
        auto bottom = [&](int32_t i) {
            const ZeruzEngine::UILineInfo& l = lines->get_Item(i);
            return l.topY - static_cast<float>(l.height) + (i == last ? l.leading : 0.0f);
        };
        const int32_t caretLine = LineOfCharacter(caretPos, gen);
        if (caretPos > m_DrawEnd)
        {
            m_DrawEnd = LineEnd(gen, caretLine);
            const float b = bottom(caretLine);
            int32_t startLine = caretLine;
            while (startLine > 0 && !(top(startLine - 1) - b > extents.y))
                --startLine;
            m_DrawStart = LineStart(gen, startLine);
            return;
        }
        // The caret is above the window: its line becomes the first one, and the code below finds
        // how many lines fit under it.
        if (caretPos < m_DrawStart)
            m_DrawStart = LineStart(gen, caretLine);
        int32_t startLine = LineOfCharacter(m_DrawStart, gen);
        int32_t endLine = startLine;
        float b = bottom(endLine);
        while (endLine < last)
        {
            b = bottom(endLine + 1);
            if (top(startLine) - b > extents.y)
                break;
            ++endLine;
        }
        m_DrawEnd = LineEnd(gen, endLine);
        // Room may be left at the bottom, for example after lines were deleted. The window then
        // grows upwards, so it does not show empty space while text is hidden above.
        while (startLine > 0 && !(top(startLine - 1) - b > extents.y))
            --startLine;
        m_DrawStart = LineStart(gen, startLine);
        return;
    }
    List<ZeruzEngine::UICharInfo>* chars = CharactersOf(gen);
    const int32_t visible = gen->get_characterCountVisible();
    auto w = [&](int32_t i) { return chars->get_Item(i).charWidth; };
    // Deleting text can leave the end behind the last character; it is pulled back before the
    // caret is compared with it.
    if (m_DrawEnd > visible)
        m_DrawEnd = visible;
    float sum = 0.0f;
    if (caretPos > m_DrawEnd || (caretPos == m_DrawEnd && m_DrawStart > 0))
    {
        // The caret is at or past the right end: the window ends at the caret and is filled to the
        // left. With characters 10 wide, a width of 35 and the caret at 8, characters 7, 6 and 5
        // take 30 and a fourth would take 40, so the window runs from 5 to 8.
        m_DrawEnd = std::min(caretPos, visible);
        for (m_DrawStart = m_DrawEnd - 1; m_DrawStart >= 0; --m_DrawStart)
        {
            if (sum + w(m_DrawStart) > extents.x)
                break;
            sum += w(m_DrawStart);
        }
        // The loop stops on the first character that does not fit, or on -1, so the window starts
        // one further on.
        ++m_DrawStart;
    }
    else
    {
        // The caret is left of the window, or inside it. The start moves to the caret if needed,
        // and the end is found anew from the start.
        if (caretPos < m_DrawStart)
            m_DrawStart = caretPos;
        m_DrawEnd = m_DrawStart;
    }
    // Fills up to the right from whichever start was chosen. sum already holds the width of the
    // characters taken on the left, so the total stays within the label.
    while (m_DrawEnd < visible)
    {
        sum += w(m_DrawEnd);
        if (sum > extents.x)
            break;
        ++m_DrawEnd;
    }
}

// Both the caret and the selection end have to lie in the window; the positions at its two borders
// count as inside.
bool InputField::IsSelectionInView()
{
    const int32_t caret = get_caretIndex(), select = get_selectIndex();
    return !(m_DrawStart > caret || m_DrawStart > select || m_DrawEnd < caret || m_DrawEnd < select);
}

// Only queues the work, so several changes in a frame can share one rebuild of the mesh.
void InputField::MarkCaretDirty() { CanvasRebuildRegistry::QueueForGraphicRebuild(this); }

void InputField::Rebuild(RebuildPhase phase)
{
    // The mesh is built in the late phase because it reads line and character positions from the
    // label's generator, which must have laid out the current text by then.
    if (phase == RebuildPhase::LateBeforeRender)
        RebuildCaretMesh();
}

void InputField::RebuildCaretMesh()
{
    // If the keyboard's own input box is shown, that box has the caret and the field draws none.
    if (!get_hideMobileInput())
        return;
    // The object that draws the caret is made at the first need, under the label's parent, and
    // then kept.
    if (m_CaretRenderer.IsNull() && !m_Label.IsNull())
    {
        const std::string name = rt::ToUtf8(get_gameObject()->get_name().Get()) + kCaretSuffix;
        Ref<GameObject> go = rt::New<GameObject>(rt::NewString(name.c_str()));
        go->set_hideFlags(static_cast<ZeruzEngine::HideFlags>(52));
        Ref<RectTransform> rect = go->AddComponent<RectTransform>();
        if (rect.IsNull())
            rect = go->GetComponent<RectTransform>();
        Ref<CanvasRenderer> renderer = go->AddComponent<CanvasRenderer>();
        rect->SetParent(m_Label->get_transform()->get_parent(), true);
        // First among its siblings, so the selection is drawn behind the text and does not cover
        // it.
        rect->SetAsFirstSibling();
        go->set_layer(get_gameObject()->get_layer());
        // Both fields are set before RefreshCaretMaterial and SyncCaretRect are called, since
        // those return without doing anything while they are null.
        m_CaretRect = rect;
        m_CaretRenderer = renderer;
        RefreshCaretMaterial();
        // A layout group on the parent would otherwise count this object as a child to be placed
        // and shift the others.
        go->AddComponent<LayoutElement>()->set_ignoreLayout(true);
        SyncCaretRect();
    }
    if (m_CaretRenderer.IsNull())
        return;
    if (m_CaretMesh.IsNull())
        m_CaretMesh = rt::New<Mesh>();
    FillCaretMesh(m_CaretMesh);
    // The mesh is handed over even if it is empty; that is how the caret disappears after an edit.
    m_CaretRenderer->SetMesh(m_CaretMesh);
}

// Lays the caret object exactly over the label, so positions from the label's generator can be
// used as they are. LateUpdate calls this each frame of a keyboard edit, so the values are
// compared first and written only on a difference.
void InputField::SyncCaretRect()
{
    if (m_Label.IsNull() || m_CaretRect.IsNull())
        return;
    Ref<RectTransform> label = m_Label->get_rectTransform();
    RectTransform* caret = m_CaretRect.Get();
    if (caret->get_localPosition() != label->get_localPosition() || !(caret->get_localRotation() == label->get_localRotation()) ||
        caret->get_localScale() != label->get_localScale() || caret->get_anchorMin() != label->get_anchorMin() ||
        caret->get_anchorMax() != label->get_anchorMax() || caret->get_anchoredPosition() != label->get_anchoredPosition() ||
        caret->get_sizeDelta() != label->get_sizeDelta() || caret->get_pivot() != label->get_pivot())
    {
        caret->set_localPosition(label->get_localPosition());
        caret->set_localRotation(label->get_localRotation());
        caret->set_localScale(label->get_localScale());
        caret->set_anchorMin(label->get_anchorMin());
        caret->set_anchorMax(label->get_anchorMax());
        caret->set_anchoredPosition(label->get_anchoredPosition());
        caret->set_sizeDelta(label->get_sizeDelta());
        caret->set_pivot(label->get_pivot());
    }
}

void InputField::RefreshCaretMaterial()
{
    if (m_Label.IsNull() || m_CaretRenderer.IsNull())
        return;
    // The material passes through the label's own modification, so that a mask over the label cuts
    // the caret as well. The white texture leaves the vertex colours as they are.
    m_CaretRenderer->SetMaterial(m_Label->ModifyMaterial(Graphic::get_sharedDefaultMaterial()),
                                 Ref<Texture>(ZeruzEngine::Texture2D::get_whiteTexture().Get()));
}

void InputField::FillCaretMesh(Ref<Mesh> mesh)
{
    Ref<VertexHelper> vh = rt::New<VertexHelper>();
    // Outside an edit no quads are added, and the filled mesh is empty. During one there is either
    // a caret or a selection, not both.
    if (m_AllowInput && !m_Label.IsNull())
    {
        const Vector2 offset = m_Label->PixelAlignPoint(Vector2(0, 0));
        if (!get_hasSelection())
            BuildCaretQuad(vh, offset);
        else
            BuildSelectionQuads(vh, offset);
    }
    vh->FillMesh(mesh);
    // Releases what the helper holds once its vertices are in the mesh.
    vh->Dispose();
}

// Made once and reused for each caret quad; BuildCaretQuad overwrites position and colour and
// leaves the rest.
void InputField::CreateCaretVerts()
{
    m_CaretVerts = rt::NewArray<UIVertex>(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertex v = UIVertex::simpleVert;
        v.uv0 = Vector2(0, 0);
        m_CaretVerts->data()[i] = v;
    }
}

void InputField::BuildCaretQuad(Ref<VertexHelper> vh, Vector2 offset)
{
    if (!m_CaretVisible)
        return;
    if (m_CaretVerts.IsNull())
        CreateCaretVerts();
    const float width = static_cast<float>(m_CaretWidth);
    // The label shows the slice from m_DrawStart, so the index is shifted into it. A caret before
    // the slice is held at its first character.
    const int32_t pos = std::max(0, get_caretIndex() - m_DrawStart);
    Ref<TextGenerator> gen = m_Label->get_generator();
    if (gen.IsNull() || gen->get_lineCount() == 0)
        return;
    const float ppu = m_Label->get_pixelsPerUnit();
    List<ZeruzEngine::UICharInfo>* chars = CharactersOf(gen.Get());
    // Generator positions are in pixels and are divided by pixels per unit to get label units.
    float x = pos < chars->get_Count() ? chars->get_Item(pos).cursorPos.x : 0.0f;
    x /= ppu;
    // A caret behind the last character could stand outside the label, so it is stopped at the
    // right edge.
    x = std::min(x, m_Label->get_rectTransform()->get_rect().get_xMax());
    const int32_t line = LineOfCharacter(pos, gen);
    const ZeruzEngine::UILineInfo info = LinesOf(gen.Get())->get_Item(line);
    const float top = info.topY / ppu, h = static_cast<float>(info.height) / ppu;
    const ZeruzEngine::Color32 color = ZeruzEngine::Color32::FromColor(get_caretColor());
    UIVertex* v = m_CaretVerts->data();
    // The corners go from bottom left to bottom right, top right and top left. The caret grows to
    // the right of its position by its width.
    const Vector3 corners[4] = {Vector3(x, top - h, 0), Vector3(x + width, top - h, 0), Vector3(x + width, top, 0), Vector3(x, top, 0)};
    for (int32_t i = 0; i < 4; ++i)
    {
        v[i].color = color;
        v[i].position = corners[i];
        if (offset != Vector2(0, 0))
            v[i].position = v[i].position + Vector3(offset.x, offset.y, 0);
    }
    vh->AddQuad(m_CaretVerts);

    // Tell the input method where the caret is (top-left origin).
    float screenHeight = static_cast<float>(ZeruzEngine::Screen::get_height());
    Ref<Canvas> canvas = m_Label->get_canvas();
    Ref<ZeruzEngine::Camera> camera;
    if (!canvas.IsNull())
    {
        const int32_t display = canvas->get_targetDisplay();
        Ref<rt::Array<Ref<ZeruzEngine::Display>>> displays = ZeruzEngine::Display::get_displays();
        // Other displays can differ in height from the main one, and the flip below needs the
        // height of the display the canvas is on.
        if (display > 0 && !displays.IsNull() && display < displays->get_Length())
            screenHeight = static_cast<float>(displays->data()[display]->get_renderingHeight());
        // For an overlay canvas the camera stays null, as world and screen positions agree there.
        if (canvas->get_renderMode() != ZeruzEngine::RenderMode::ScreenSpaceOverlay)
            camera = canvas->get_worldCamera();
    }
    Ref<InputSource> source = get_inputSource();
    if (!source.IsNull() && !m_CaretRect.IsNull())
    {
        const Vector3 world = m_CaretRect->TransformPoint(v[0].position);
        const Vector2 screen = RectTransformUtility::WorldToScreenPoint(camera, world);
        // Screen positions count y from the bottom and the input method from the top: at a height
        // of 1080, y 200 becomes 880.
        source->set_compositionCursorPos(Vector2(screen.x, screenHeight - screen.y));
    }
}

// Draws one rectangle for each line the selection touches. With a selection from 2 to 9 and a
// first line ending at character 5, the first quad covers 2 to 5 and the second 6 to 8.
void InputField::BuildSelectionQuads(Ref<VertexHelper> vh, Vector2 offset)
{
    const int32_t a = std::max(0, get_caretIndex() - m_DrawStart);
    const int32_t b2 = std::max(0, get_selectIndex() - m_DrawStart);
    int32_t start = std::min(a, b2);
    // The higher index stands behind the last selected character, so one is taken off to get that
    // character itself.
    const int32_t last = std::max(a, b2) - 1;
    Ref<TextGenerator> gen = m_Label->get_generator();
    if (gen.IsNull() || gen->get_lineCount() == 0)
        return;
    const float ppu = m_Label->get_pixelsPerUnit();
    List<ZeruzEngine::UICharInfo>* chars = CharactersOf(gen.Get());
    List<ZeruzEngine::UILineInfo>* lines = LinesOf(gen.Get());
    int32_t line = LineOfCharacter(start, gen);
    int32_t lineEnd = LineEnd(gen, line);
    UIVertex vert = UIVertex::simpleVert;
    vert.uv0 = Vector2(0, 0);
    vert.color = ZeruzEngine::Color32::FromColor(m_SelectionColor);
    const Rect rect = m_Label->get_rectTransform()->get_rect();
    for (int32_t c = start; c <= last && c < chars->get_Count(); ++c)
    {
        // A quad is finished at the end of a line or of the selection; the characters between add
        // nothing, because just the first and last decide the width.
        if (c != lineEnd && c != last)
            continue;
        const ZeruzEngine::UILineInfo info = lines->get_Item(std::clamp(line, 0, lines->get_Count() - 1));
        const float left = chars->get_Item(start).cursorPos.x / ppu;
        const float topY = info.topY / ppu;
        float right = (chars->get_Item(c).cursorPos.x + chars->get_Item(c).charWidth) / ppu;
        const float bottomY = topY - static_cast<float>(info.height) / ppu;
        // A right edge outside the label is set to the label's border, so the highlight does not
        // stick out.
        if (right > rect.get_xMax() || right < rect.get_xMin())
            right = rect.get_xMax();
        // The vertices of earlier lines are already in the helper, so the triangles count from
        // here.
        const int32_t n = vh->get_vertexCount();
        const Vector3 corners[4] = {Vector3(left, bottomY, 0), Vector3(right, bottomY, 0), Vector3(right, topY, 0), Vector3(left, topY, 0)};
        for (const Vector3& p : corners)
        {
            vert.position = p + Vector3(offset.x, offset.y, 0);
            vh->AddVertex(vert);
        }
        vh->AddTriangle(n, n + 1, n + 2);
        vh->AddTriangle(n + 2, n + 3, n);
        // The next quad begins with the first character of the following line.
        start = c + 1;
        ++line;
        lineEnd = LineEnd(gen, line);
    }
}

// Lights the caret and starts a new blink period, so that it does not vanish just as the user
// acts.
void InputField::ShowCaretNow()
{
    if (!m_AllowInput)
        return;
    m_CaretVisible = true;
    m_BlinkStartTime = ZeruzEngine::Time::get_unscaledTime();
    StartCaretBlink();
}

void InputField::StartCaretBlink()
{
    if (!m_AllowInput)
        return;
    if (m_CaretBlinkRate > 0.0f)
    {
        // One coroutine at a time. If it is running it sees a new start time or rate by itself.
        if (m_BlinkRoutine.IsNull())
        {
            Ref<System::Collections::IEnumerator> routine = CaretBlinkRoutine(this);
            m_BlinkRoutine = StartCoroutine(routine.Get());
        }
    }
    else
        m_CaretVisible = true;
}

rt::Coroutine InputField::CaretBlinkRoutine(Ref<InputField> field)
{
    field->m_CaretVisible = true;
    co_yield nullptr;
    while (field->m_AllowInput && field->m_CaretBlinkRate > 0.0f)
    {
        const float period = 1.0f / field->m_CaretBlinkRate;
        const bool on = std::fmod(ZeruzEngine::Time::get_unscaledTime() - field->m_BlinkStartTime, period) < period * 0.5f;
        if (on != field->m_CaretVisible)
        {
            field->m_CaretVisible = on;
            // With a selection no caret is drawn, so switching it would rebuild the mesh for
            // nothing.
            if (!field->get_hasSelection())
                field->MarkCaretDirty();
        }
        co_yield nullptr;
    }
    // Cleared at the end, so StartCaretBlink can start a new routine for the next edit.
    field->m_BlinkRoutine = nullptr;
}

// Measures the whole value and not the slice in the label, so the wanted width does not change as
// the text scrolls. The result is divided from pixels into layout units.
float InputField::get_preferredWidth()
{
    if (!LabelUsable())
        return 0.0f;
    const TextGenerationSettings settings = m_Label->MakeGenerationSettings(Vector2(0, 0));
    return m_Label->get_layoutGenerator()->GetPreferredWidth(m_Text, settings) / m_Label->get_pixelsPerUnit();
}

float InputField::get_preferredHeight()
{
    if (!LabelUsable())
        return 0.0f;
    // The label's present width goes in because wrapping, and with it the number of lines, depends
    // on it; the height is left open.
    const TextGenerationSettings settings = m_Label->MakeGenerationSettings(Vector2(m_Label->get_rectTransform()->get_rect().get_size().x, 0));
    return m_Label->get_layoutGenerator()->GetPreferredHeight(m_Text, settings) / m_Label->get_pixelsPerUnit();
}

// ---- lifecycle ---------------------------------------------------------------------------

void InputField::AddLabelCallbacks()
{
    // The three callbacks are made together, so testing one stands for all. They are kept because
    // removing a listener needs the same callback that was added.
    if (m_CaretDirtyCall.IsNull())
    {
        m_CaretDirtyCall = DirtyCallback::Bind<&InputField::MarkCaretDirty>(this);
        m_LabelRefreshCall = DirtyCallback::Bind<&InputField::RefreshLabel>(this);
        m_CaretMaterialCall = DirtyCallback::Bind<&InputField::RefreshCaretMaterial>(this);
    }
    m_Label->AddVerticesDirtyListener(m_CaretDirtyCall);
    m_Label->AddVerticesDirtyListener(m_LabelRefreshCall);
    m_Label->AddMaterialDirtyListener(m_CaretMaterialCall);
}

void InputField::RemoveLabelCallbacks()
{
    // If they were never made, none was added and there is nothing to remove.
    if (m_CaretDirtyCall.IsNull())
        return;
    m_Label->RemoveVerticesDirtyListener(m_CaretDirtyCall);
    m_Label->RemoveVerticesDirtyListener(m_LabelRefreshCall);
    m_Label->RemoveMaterialDirtyListener(m_CaretMaterialCall);
}

// Prepares the text and window and starts listening to the label. The callbacks are added here and
// taken away in OnDisable, so a disabled field does not react to its label.
void InputField::OnEnable()
{
    Selectable::OnEnable();
    if (m_Text.IsNull())
        m_Text = rt::NewString("");
    m_DrawStart = 0;
    m_DrawEnd = LengthOf(m_Text.Get());
    // The caret object outlives a disable, but its renderer was cleared and needs its material
    // again.
    if (!m_CaretRenderer.IsNull())
        RefreshCaretMaterial();
    if (!m_Label.IsNull())
    {
        AddLabelCallbacks();
        RefreshLabel();
    }
}

void InputField::OnDisable()
{
    // The handle is dropped so that the next edit starts a new blink routine instead of taking
    // this one to be still running.
    m_BlinkRoutine = nullptr;
    // Ends a running edit while the label and keyboard are still at hand. It must come before
    // RemoveFromRebuild, because it marks the caret dirty and so queues the field for a rebuild
    // that should not happen any more.
    Deactivate();
    if (!m_Label.IsNull())
        RemoveLabelCallbacks();
    CanvasRebuildRegistry::RemoveFromRebuild(this);
    if (!m_CaretRenderer.IsNull())
        m_CaretRenderer->Clear();
    if (!m_CaretMesh.IsNull())
    {
        // The field made this mesh and has to destroy it. Setting the reference to null makes
        // RebuildCaretMesh create a new one after the field is enabled again.
        ZeruzEngine::Object::DestroyImmediate(m_CaretMesh.Get());
        m_CaretMesh = nullptr;
    }
    Selectable::OnDisable();
}
}  // namespace ZeruzUI

// The enums are registered along with the classes, since described fields such as m_ContentPreset
// and m_LineMode have them as their types.
ZERUZ_REGISTER(ZeruzUI::ContentPreset)
ZERUZ_REGISTER(ZeruzUI::InputType)
ZERUZ_REGISTER(ZeruzUI::LineMode)
ZERUZ_REGISTER(ZeruzUI::CharacterFilter)
ZERUZ_REGISTER(ZeruzUI::KeyResult)
ZERUZ_REGISTER(ZeruzUI::EndEditEvent)
ZERUZ_REGISTER(ZeruzUI::ValueChangedEvent)
ZERUZ_REGISTER(ZeruzUI::InputField)

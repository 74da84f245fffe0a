// The editable text widget: a value shown through a label (or mask
// characters), a placeholder while the value is empty, content presets and
// character filters, editing from queued key events where the platform has
// no on-screen keyboard and through the keyboard where it has one, and a
// caret object that draws the caret or the selection highlight.
//
// Thread rule: main thread.
#pragma once
#include <functional>
#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/Application/TouchScreenKeyboard.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/ZeruzEvent.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/CustomYieldInstruction.h"
#include "scripting-api/ZeruzEngine.IMGUIModule/IMGUIModule.h"
#include "ui/Core/CanvasUpdate.h"
#include "ui/Core/Text.h"
#include "ui/EventSystem/InputModules.h"
#include "ui/Layout/LayoutCore.h"
#include "ui/Widgets/Selectable.h"

namespace ZeruzUI
{
// The numbers do not line up with the other enums below: Alphanumeric is 4 here but 3 in
// CharacterFilter, and Password is 7 here but 2 in InputType. A preset therefore has to be mapped
// to its settings case by case; a cast between these types compiles and picks the wrong value.
enum class ContentPreset : int32_t
{
    Standard = 0,
    Autocorrected = 1,
    IntegerNumber = 2,
    DecimalNumber = 3,
    Alphanumeric = 4,
    Name = 5,
    EmailAddress = 6,
    Password = 7,
    Pin = 8,
    Custom = 9,
};

enum class InputType : int32_t
{
    Standard = 0,
    AutoCorrect = 1,
    Password = 2,
};

// get_multiLine tests for the two MultiLine values by name, so a value added here counts as single
// line until it is added to that test as well.
enum class LineMode : int32_t
{
    SingleLine = 0,
    MultiLineSubmit = 1,
    MultiLineNewline = 2,
};

// Name is 4 and EmailAddress is 5, each one lower than the preset of the same name, because this
// list has one numeric entry fewer ahead of them after None.
enum class CharacterFilter : int32_t
{
    None = 0,
    Integer = 1,
    Decimal = 2,
    Alphanumeric = 3,
    Name = 4,
    EmailAddress = 5,
};

enum class KeyResult : int32_t
{
    Continue = 0,
    Finish = 1,
};
}  // namespace ZeruzUI

// These registrations sit at global scope and use qualified names, which is why the namespace is
// closed before them and reopened after them.
ZERUZ_ENUM(ZeruzUI::ContentPreset, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ContentPreset")
ZERUZ_ENUM(ZeruzUI::InputType, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "InputType")
ZERUZ_ENUM(ZeruzUI::LineMode, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "LineMode")
ZERUZ_ENUM(ZeruzUI::CharacterFilter, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "CharacterFilter")
ZERUZ_ENUM(ZeruzUI::KeyResult, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "KeyResult")

namespace ZeruzUI
{
using ZeruzEngine::TouchScreenKeyboard;

// Shares its base with ValueChangedEvent but is a type of its own, so a Ref to one cannot be
// stored in the field meant for the other, although both carry a single string.
struct EndEditEvent : ZeruzEngine::Events::ZeruzEvent<Ref<System::String>>
{
    // The braces are the body of the function the macro declares, and b is a name that the macro
    // supplies.
    ZERUZ_CLASS(EndEditEvent, ZeruzEngine::Events::ZeruzEvent<Ref<System::String>>, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "EndEditEvent") { b.Flags(rt::kClassSerializable); }
};

struct ValueChangedEvent : ZeruzEngine::Events::ZeruzEvent<Ref<System::String>>
{
    ZERUZ_CLASS(ValueChangedEvent, ZeruzEngine::Events::ZeruzEvent<Ref<System::String>>, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ValueChangedEvent") { b.Flags(rt::kClassSerializable); }
};

// (text, insertion index, added character) -> the character to store, 0 to
// drop it.
typedef std::function<char16_t(Ref<System::String>, int32_t, char16_t)> ValidateInputFn;

// The interfaces are virtual bases, so a class that reaches one of them by several paths still has
// a single copy. The cost is that a static_cast from such an interface back down to InputField
// does not compile; a dynamic_cast is needed. Members are public by default in a struct, so code
// that writes a field directly bypasses whatever its setter does.
struct InputField : Selectable,
                    virtual ISelectedUpdateReceiver,
                    virtual IPointerClickReceiver,
                    virtual IDragBeginReceiver,
                    virtual IDragReceiver,
                    virtual IDragEndReceiver,
                    virtual ISubmitReceiver,
                    virtual ICanvasRebuildElement,
                    virtual ILayoutSizeSource
{
    Ref<TouchScreenKeyboard> m_Keyboard;
    Ref<Text> m_Label;
    Ref<Graphic> m_Placeholder;
    ContentPreset m_ContentPreset;
    InputType m_InputType;
    // One UTF-16 unit, so a mask symbol that needs a surrogate pair does not fit.
    char16_t m_AsteriskChar;
    // A plain int32_t rather than an enum, so the compiler does not catch a number that is no
    // keyboard type.
    int32_t m_KeyboardType;
    LineMode m_LineMode;
    bool m_HideMobileInput;
    CharacterFilter m_CharacterFilter;
    int32_t m_CharacterLimit;
    Ref<EndEditEvent> m_OnEndEdit;
    Ref<ValueChangedEvent> m_OnValueChanged;
    // May be empty, which is the state without a validator. Calling an empty std::function throws
    // std::bad_function_call, so test it before the call.
    ValidateInputFn m_OnValidateInput;
    Color m_CaretColor;
    bool m_CustomCaretColor;
    Color m_SelectionColor;
    Ref<System::String> m_Text;
    float m_CaretBlinkRate;
    int32_t m_CaretWidth;
    bool m_ReadOnly;
    // The anchor end of the selection; m_CaretSelectPosition is the end that moves with the focus.
    // Both are stored without the composition length, which the index getters add.
    int32_t m_CaretPosition;
    int32_t m_CaretSelectPosition;
    Ref<RectTransform> m_CaretRect;
    Ref<rt::Array<UIVertex>> m_CaretVerts;
    Ref<TextGenerator> m_InputTextGenerator;
    Ref<CanvasRenderer> m_CaretRenderer;
    bool m_InLabelRefresh;
    Ref<Mesh> m_CaretMesh;
    bool m_AllowInput;
    bool m_ActivateNextUpdate;
    bool m_UpdateDrag;
    bool m_DragOutOfBounds;
    bool m_CaretVisible;
    Ref<ZeruzEngine::Coroutine> m_BlinkRoutine;
    float m_BlinkStartTime;
    int32_t m_DrawStart;
    int32_t m_DrawEnd;
    Ref<ZeruzEngine::Coroutine> m_DragRoutine;
    Ref<System::String> m_TextBeforeEdit;
    bool m_WasCanceled;
    bool m_HasDoneFocusTransition;
    Ref<ZeruzEngine::WaitForSecondsRealtime> m_DragWait;
    Ref<ZeruzEngine::Event> m_ProcessingEvent;
    // The label callbacks, kept so that the same delegates are removed.
    Ref<DirtyCallback> m_CaretDirtyCall;
    Ref<DirtyCallback> m_LabelRefreshCall;
    Ref<DirtyCallback> m_CaretMaterialCall;

    // The bound is part of the declaration, so adding a separator means changing the 6 here and at
    // the definition. If a string literal initialises it, the terminating zero takes one of the
    // six places.
    static const char16_t s_WordSeparators[6];
    // The platform code the field acts for; -1 asks the engine (tests set
    // another platform to reach the in-place editing path).
    static int32_t s_PlatformForTests;
    // Platform checks belong behind this call, since asking the engine directly would miss a
    // platform set by a test. The override is static and so shared by all fields: a test that sets
    // it has to put -1 back, or later fields go on acting for the wrong platform.
    static int32_t Platform();

    // The data members have no initialisers in the class, so a starting value for a new field has
    // to be given in code, not at its declaration.
    void Ctor();

    // Value and settings.
    Ref<System::String> get_text() { return m_Text; }
    void set_text(Ref<System::String> value);
    Ref<Text> get_label() { return m_Label; }
    void set_label(Ref<Text> value);
    Ref<Graphic> get_placeholder() { return m_Placeholder; }
    // Requests no label refresh of its own after storing the reference.
    void set_placeholder(Ref<Graphic> value) { PropertySetter::SetReference(m_Placeholder, value); }
    ContentPreset get_contentPreset() { return m_ContentPreset; }
    void set_contentPreset(ContentPreset value);
    LineMode get_lineMode() { return m_LineMode; }
    void set_lineMode(LineMode value);
    InputType get_inputType() { return m_InputType; }
    void set_inputType(InputType value);
    int32_t get_keyboardType() { return m_KeyboardType; }
    void set_keyboardType(int32_t value);
    CharacterFilter get_characterFilter() { return m_CharacterFilter; }
    void set_characterFilter(CharacterFilter value);
    int32_t get_characterLimit() { return m_CharacterLimit; }
    void set_characterLimit(int32_t value);
    char16_t get_asteriskChar() { return m_AsteriskChar; }
    void set_asteriskChar(char16_t value);
    bool get_readOnly() { return m_ReadOnly; }
    void set_readOnly(bool value) { m_ReadOnly = value; }
    // SingleLine (0) gives false; MultiLineSubmit (1) and MultiLineNewline (2) both give true, so
    // this cannot tell whether Enter submits or breaks the line.
    bool get_multiLine() { return m_LineMode == LineMode::MultiLineSubmit || m_LineMode == LineMode::MultiLineNewline; }
    bool get_hideMobileInput();
    void set_hideMobileInput(bool value) { PropertySetter::SetValue(m_HideMobileInput, value); }
    bool get_activateOnSelect();
    float get_caretBlinkRate() { return m_CaretBlinkRate; }
    void set_caretBlinkRate(float value);
    int32_t get_caretWidth() { return m_CaretWidth; }
    void set_caretWidth(int32_t value);
    Color get_caretColor();
    void set_caretColor(Color value);
    bool get_customCaretColor() { return m_CustomCaretColor; }
    void set_customCaretColor(bool value);
    Color get_selectionColor() { return m_SelectionColor; }
    void set_selectionColor(Color value);
    Ref<EndEditEvent> get_onEndEdit() { return m_OnEndEdit; }
    // Replaces the event object as a whole. Listeners belong to the object they were added to, and
    // this setter does not carry them over to the new one.
    void set_onEndEdit(Ref<EndEditEvent> value) { PropertySetter::SetReference(m_OnEndEdit, value); }
    Ref<ValueChangedEvent> get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(Ref<ValueChangedEvent> value) { PropertySetter::SetReference(m_OnValueChanged, value); }
    // Returns the same object as get_onValueChanged, so listeners added through either name end up
    // in one event.
    [[deprecated("onValueChange has been renamed to onValueChanged")]]
    Ref<ValueChangedEvent> get_onValueChange() { return m_OnValueChanged; }
    ValidateInputFn get_onValidateInput() { return m_OnValidateInput; }
    // Taken by value and then moved, so a temporary is not copied. The getter returns a copy, and
    // changing that copy leaves the field's validator as it was.
    void set_onValidateInput(ValidateInputFn value) { m_OnValidateInput = std::move(value); }
    Ref<TouchScreenKeyboard> get_keyboard() { return m_Keyboard; }
    // Reports m_AllowInput alone, so neither the selection state nor a pending
    // m_ActivateNextUpdate counts as focus.
    bool get_isFocused() { return m_AllowInput; }
    bool get_wasCanceled() { return m_WasCanceled; }
    Ref<System::String> get_compositionString();

    // Caret indices (they include an active composition's length).
    int32_t CompositionLength();
    // With m_CaretPosition 4 and a composition of 2 characters this returns 6. Writing that result
    // straight back into m_CaretPosition would shift the caret by 2, because the field excludes
    // the composition.
    int32_t get_caretIndex() { return m_CaretPosition + CompositionLength(); }
    void set_caretIndex(int32_t value);
    int32_t get_selectIndex() { return m_CaretSelectPosition + CompositionLength(); }
    void set_selectIndex(int32_t value);
    // Both ends add the same composition length, so it cancels out: anchor 4 and focus 4 with a
    // composition of 2 compare as 6 and 6, no selection. The order of the ends does not matter, so
    // a selection made backwards counts too.
    bool get_hasSelection() { return get_caretIndex() != get_selectIndex(); }
    // Reads the focus end, whereas get_caretIndex reads the anchor. With anchor 2, focus 5 and no
    // composition, this returns 5 and get_caretIndex returns 2.
    int32_t get_caretPosition() { return m_CaretSelectPosition + CompositionLength(); }
    void set_caretPosition(int32_t value);
    int32_t get_selectionAnchorPosition() { return m_CaretPosition + CompositionLength(); }
    void set_selectionAnchorPosition(int32_t value);
    int32_t get_selectionFocusPosition() { return m_CaretSelectPosition + CompositionLength(); }
    void set_selectionFocusPosition(int32_t value);
    // Changes its argument in place and returns nothing. It needs a variable, since the result of
    // a getter such as get_caretIndex cannot bind to the reference.
    void ClampIndex(int32_t& index);

    // Filters and presets.
    char16_t FilterCharacter(Ref<System::String> text, int32_t pos, char16_t ch);
    // The same over characters not yet made a string.
    char16_t FilterCharacter(const char16_t* chars, int32_t length, int32_t pos, char16_t ch);
    // The filter's rules, the component known to be enabled.
    char16_t FilterEnabled(const char16_t* chars, int32_t length, int32_t pos, char16_t ch);
    void ApplyContentPreset();
    // The list only refers to an array that lives as long as the call expression, so it must not
    // be kept for later use.
    void SetCustomUnless(std::initializer_list<ContentPreset> allowed);
    void SetCustom();
    void ApplyLabelOverflow();

    void RaiseValueChanged();
    void RaiseEndEdit();
    void RaiseValueChangedAndRefresh();

    // Editing.
    void OnSelectedUpdate(Ref<BaseEventInfo> eventInfo) override;
    KeyResult HandleKey(Ref<ZeruzEngine::Event> e);
    // A second name for HandleKey. Passing one event to both would process the key twice.
    KeyResult HandleKeyEvent(Ref<ZeruzEngine::Event> e) { return HandleKey(e); }
    void Backspace();
    void DeleteForward();
    void DeleteSelection();
    void InsertChar(char16_t c);
    // The two append methods are virtual while InsertChar is not, so a subclass can override
    // appending but can only hide InsertChar from callers that use its own type.
    virtual void AppendChar(char16_t c);
    virtual void AppendString(Ref<System::String> s);
    Ref<System::String> SelectedText();
    void SelectAll();
    void MoveToEnd(bool shift);
    void MoveToStart(bool shift);
    void MoveLeft(bool shift, bool ctrl);
    void MoveRight(bool shift, bool ctrl);
    // The short forms pass true for the second argument: goToFirstChar when moving up,
    // goToLastChar when moving down. Call the two-argument form to pass false.
    void MoveUp(bool shift) { MoveUp(shift, true); }
    void MoveDown(bool shift) { MoveDown(shift, true); }
    void MoveUp(bool shift, bool goToFirstChar);
    void MoveDown(bool shift, bool goToLastChar);
    int32_t PreviousWordStart();
    int32_t NextWordStart();
    static Ref<System::String> get_clipboard();
    static void set_clipboard(Ref<System::String> value);
    bool IsDrawableChar(char16_t c);

    // Position queries.
    int32_t LineOfCharacter(int32_t charPos, Ref<TextGenerator> gen);
    // Static, so the answer rests on the generator passed in and not on the field. Use the line
    // number with the same generator it was obtained from.
    static int32_t LineStart(Ref<TextGenerator> gen, int32_t line);
    static int32_t LineEnd(Ref<TextGenerator> gen, int32_t line);
    int32_t PositionOnLineAbove(int32_t pos, bool goToFirstChar);
    int32_t PositionOnLineBelow(int32_t pos, bool goToLastChar);
    // Expects a label-local point, which ScreenToLabelLocal produces from a screen position. Both
    // spaces use Vector2, so the compiler will not notice a raw pointer position passed here.
    int32_t CharacterIndexAt(Vector2 localPos);
    int32_t LineAtLocalY(Vector2 localPos, Ref<TextGenerator> gen);
    Vector2 ScreenToLabelLocal(Vector2 screen);
    bool CanDrag(Ref<PointerEventInfo> e);

    // Pointer selection.
    void OnPointerDown(Ref<PointerEventInfo> eventInfo) override;
    void OnPointerClick(Ref<PointerEventInfo> eventInfo) override;
    void OnDragBegin(Ref<PointerEventInfo> eventInfo) override;
    void OnDrag(Ref<PointerEventInfo> eventInfo) override;
    void OnDragEnd(Ref<PointerEventInfo> eventInfo) override;
    // Has no this; the routine works on the field through the Ref it is given.
    static rt::Coroutine DragOutsideRoutine(Ref<InputField> field, Ref<PointerEventInfo> e);

    // Focus and keyboard.
    void Activate();
    void Deactivate();
    void ActivateNow();
    void OnSelect(Ref<BaseEventInfo> eventInfo) override;
    void OnDeselect(Ref<BaseEventInfo> eventInfo) override;
    void OnSubmit(Ref<BaseEventInfo> eventInfo) override;
    void ApplyTransition(SelectionState state, bool instant) override;
    void LateUpdate();
    void ReadKeyboardSelection();
    Ref<InputSource> get_inputSource();
    // Static, so the answer cannot depend on one field's settings, such as m_ReadOnly or
    // m_HideMobileInput.
    static bool EditsInPlace();

    // Drawing.
    void RefreshLabel();
    // Adds nothing to RefreshLabel, so any condition that makes RefreshLabel return early applies
    // here too.
    void ForceRefreshLabel() { RefreshLabel(); }
    void ScrollToCaret(int32_t caretPos);
    bool IsSelectionInView();
    void MarkCaretDirty();
    void RebuildCaretMesh();
    void SyncCaretRect();
    void FillCaretMesh(Ref<Mesh> mesh);
    void BuildCaretQuad(Ref<VertexHelper> vh, Vector2 alignOffset);
    void BuildSelectionQuads(Ref<VertexHelper> vh, Vector2 alignOffset);
    void CreateCaretVerts();
    void RefreshCaretMaterial();
    void ShowCaretNow();
    void StartCaretBlink();
    static rt::Coroutine CaretBlinkRoutine(Ref<InputField> field);

    void Rebuild(RebuildPhase phase) override;
    // Answers the interface's call with the component's transform. The Component:: qualifier is
    // essential: without it the method would call itself without end. IsDestroyed below relies on
    // its qualifier in the same way.
    Ref<Transform> get_transform() override { return Component::get_transform(); }
    // Both completion callbacks are empty, so rebuild work for this field has to happen inside
    // Rebuild.
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    bool IsDestroyed() override { return UIComponentBase::IsDestroyed(); }

    // Neither calculation step stores anything, so the size getters cannot count on a value
    // prepared here.
    void CalculateHorizontalSizes() override {}
    void CalculateVerticalSizes() override {}
    // The minimum and flexible sizes are constants, so among the size getters only the preferred
    // ones can follow the content.
    float get_minWidth() override { return 0; }
    float get_preferredWidth() override;
    float get_flexibleWidth() override { return -1; }
    float get_minHeight() override { return 0; }
    float get_preferredHeight() override;
    float get_flexibleHeight() override { return -1; }
    int32_t get_layoutPriority() override { return 1; }

    void OnEnable() override;
    void OnDisable() override;

    // Ends in a semicolon where the event types give a body, so the registration function is only
    // declared here and needs a definition elsewhere.
    ZERUZ_CLASS(InputField, Selectable, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "InputField");

private:
    // Neither method takes a label, so both depend on the field's current state. When m_Label
    // changes, remove the callbacks before the assignment and add them after it; in the other
    // order the removal would be aimed at the new label and the old one would keep calling this
    // field.
    void AddLabelCallbacks();
    void RemoveLabelCallbacks();
    bool LabelUsable();
    void SetBoth(int32_t pos);
};
}  // namespace ZeruzUI

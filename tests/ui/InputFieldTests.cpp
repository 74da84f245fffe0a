// Input fields on a real canvas with a real font: the value setter, presets
// and filters; editing from queued key events on a platform without an
// on-screen keyboard; focus through the shell's keyboard model, typed into
// as a user would; the label window, the caret and the selection quads.
#include <string>
#include <vector>

#include "Classes/Input/Keyboard.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "tests/ui/GraphicTestFixture.h"
#include "tests/ui/TestFonts.h"
#include "ui/Widgets/InputField.h"

namespace uitest
{
namespace
{
// Shared by all fields of a test and cleared by SetUp, MakeField and Focus, so a test reads only
// the events raised since the last of these.
std::vector<std::string> g_FieldLog;

// Writes "changed:value" and "end:value" for the field's events.
struct FieldLog : System::Object
{
    void Changed(Ref<System::String> s) { g_FieldLog.push_back("changed:" + rt::ToUtf8(s.Get())); }
    void Ended(Ref<System::String> s) { g_FieldLog.push_back("end:" + rt::ToUtf8(s.Get())); }
    // The listeners are bound as delegates on a managed object, so the class and both methods are
    // described to the scripting runtime here. The registration at the end of the file goes with
    // it.
    ZERUZ_CLASS(FieldLog, System::Object, "Game.dll", "UITest", "FieldLog")
    {
        b.Method<&FieldLog::Changed>("Changed").Method<&FieldLog::Ended>("Ended");
    }
};

// Gives null its own text, so that a failed comparison tells a null string from an empty one.
std::string Utf8(Ref<System::String> s) { return s.IsNull() ? std::string("<null>") : rt::ToUtf8(s.Get()); }
Ref<System::String> S(const char* s) { return rt::NewString(s); }

// Platform codes: 8 has the on-screen keyboard, 7 does not.
constexpr int32_t kKeyboardPlatform = 8;
constexpr int32_t kDesktopPlatform = 7;
// Modifier bits, combined with |: control and shift together are 3.
constexpr int32_t kCtrl = 2, kShift = 1, kAlt = 4;

// Provides an event system, a canvas and a test font, with the on-screen keyboard platform as the
// default. Tests that edit through key events switch s_PlatformForTests before the field is made
// and focused, because the platform decides how activation behaves.
class UIInputFields : public UIGraphics
{
protected:
    void SetUp() override
    {
        UIGraphics::SetUp();
        // The keyboard delegate, the event queue and the log are global, so whatever an earlier
        // test left in them is dropped before a field can react to it.
        DestroyKeyboardDelegate();
        GetGUIEventManager().Clear();
        g_FieldLog.clear();
        InputField::s_PlatformForTests = kKeyboardPlatform;
        GameObject* go = Make("EventSystem", nullptr, {});
        // Created ahead of any field: Focus selects through it, and every event object is built
        // with it.
        system = Managed<EventSystem>(AddScript(*go, rt::ClassOf<EventSystem>()));
        canvas = MakeCanvas();
        // The font's native objects are added to m_Native, which leaves their destruction to
        // TearDown.
        font = MakeTestFont(true, 16, m_Native);
    }
    void TearDown() override
    {
        // The managed references are released first, then the scene goes, and the native font
        // objects are destroyed last, in reverse order of creation.
        system = nullptr;
        font = nullptr;
        UIGraphics::TearDown();
        for (size_t i = m_Native.size(); i-- > 0;)
            DestroySingleObject(m_Native[i]);
        m_Native.clear();
        DestroyKeyboardDelegate();
        GetGUIEventManager().Clear();
        // The platform override is static and would otherwise carry over into tests of other
        // fixtures.
        InputField::s_PlatformForTests = -1;
    }
    Text* MakeLabel(GameObject* parent, const char* name, float w, float h, bool withFont = true)
    {
        GameObject* go = Make(name, parent, {"CanvasRenderer"});
        RectOf(go)->set_sizeDelta(ZE::Vector2(w, h));
        auto* t = Managed<Text>(AddScript(*go, rt::ClassOf<Text>()));
        // Leaving the font unset gives a label that cannot lay out text, used to show that such a
        // field refuses activation.
        if (withFont)
            t->set_font(font);
        t->set_fontSize(16);
        // The label covers the whole field; with its raycasts off, a pointer hits the field's own
        // quad.
        t->m_RaycastTarget = false;
        return t;
    }
    // A field of the size over a quad, its label and placeholder filling it.
    Ref<InputField> MakeField(const char* value, float w = 160, float h = 30, bool withLabel = true, bool labelFont = true)
    {
        GameObject* go = nullptr;
        // The quad's object also carries the InputField, so the field and its background graphic
        // share one GameObject and one rect.
        MakeQuad("Field", canvas, w, h, 0, 0, &go);
        Ref<InputField> field = Managed<InputField>(AddScript(*go, rt::ClassOf<InputField>()));
        if (withLabel)
        {
            field->set_label(MakeLabel(go, "Label", w, h, labelFont));
            Text* placeholder = MakeLabel(go, "Placeholder", w, h);
            placeholder->set_text(S("Name"));
            field->set_placeholder(placeholder);
        }
        // One listener object per field, but all of them write to the same log without naming the
        // field. With several fields in a test, the order of actions is what tells their entries
        // apart.
        Ref<FieldLog> log = rt::New<FieldLog>();
        field->get_onValueChanged()->AddListener(ZeruzEngine::Events::ZeruzAction<Ref<System::String>>::Bind<&FieldLog::Changed>(log));
        field->get_onEndEdit()->AddListener(ZeruzEngine::Events::ZeruzAction<Ref<System::String>>::Bind<&FieldLog::Ended>(log));
        // Set after the listeners are attached, so the initial value raises a change; the log is
        // cleared right after to keep it out of the results.
        field->set_text(S(value));
        g_FieldLog.clear();
        return field;
    }
    // Selected by the event system, focused at the next late update.
    void Focus(Ref<InputField> field)
    {
        // A field whose editing ended stays the selected object.
        system->SetSelectedObject(nullptr, rt::New<BaseEventInfo>(system));
        system->SetSelectedObject(field->get_gameObject(), rt::New<BaseEventInfo>(system));
        // Selection only requests activation. The late update inside this frame carries it out.
        Frame();
        // A fatal assertion leaves only this helper, not the calling test, which goes on with an
        // unfocused field.
        ASSERT_TRUE(field->get_isFocused());
        g_FieldLog.clear();
    }
    // A key event queued as the engine queues them, then the field's
    // selected-update handler.
    void Key(Ref<InputField> field, int32_t keyCode, char16_t character, int32_t modifiers = 0)
    {
        // Editing keys carry a key code: 8 is backspace, 127 delete, 273 up, 274 down, 275 right
        // and 276 left. Plain typing uses code 0 with only a character.
        InputEvent e(0);
        e.type = InputEvent::kKeyDown;
        e.keycode = keyCode;
        e.character = character;
        e.modifiers = modifiers;
        GetGUIEventManager().QueueEvent(e);
        // The handler is called directly, so the key takes effect before this returns and no frame
        // has to pass.
        field->OnSelectedUpdate(rt::New<BaseEventInfo>(system));
    }
    void TypeKeys(Ref<InputField> field, const char* s)
    {
        // Each byte becomes one character and is handled before the next is queued, so filters see
        // the text as it grows. The input must therefore be ASCII.
        for (const char* p = s; *p != 0; ++p)
            Key(field, 0, static_cast<char16_t>(*p));
    }
    // Null as long as no keyboard has been created since the last DestroyKeyboardDelegate.
    static KeyboardDelegate* Keyboard() { return KeyboardDelegate::Existing(); }
    // The user's typing on the on-screen keyboard, one character at a time
    // at the editor's caret.
    static void TypeOnKeyboard(const std::u16string& s)
    {
        KeyboardDelegate* k = Keyboard();
        ASSERT_NE(k, nullptr);
        // The line mode decides which editor is in use. It is held by reference, so each character
        // goes to the selection left by the one before it.
        KeyboardEditor& editor = k->multiline() ? k->textView() : k->textField();
        for (char16_t c : s)
            k->UserReplaces(editor.selection, std::u16string(1, c));
    }
    // Joins the entries with single spaces, so one comparison checks both the events and their
    // order.
    static std::string Log()
    {
        std::string out;
        for (const std::string& e : g_FieldLog)
            out += (out.empty() ? "" : " ") + e;
        return out;
    }
    // The text on display, which can be masked or only a window of the value, unlike get_text.
    static std::string LabelText(Ref<InputField> f) { return Utf8(f->get_label()->get_text()); }

    Ref<EventSystem> system;
    GameObject* canvas = nullptr;
    Ref<ZE::Font> font;
    std::vector<::Object*> m_Native;
};

TEST_F(UIInputFields, TheValueSetterPresetsAndFiltersStoreWhatTheirRulesAllow)
{
    Ref<InputField> f = MakeField("");
    f->set_text(S("abc"));
    f->set_text(S("abc"));
    EXPECT_EQ(Log(), "changed:abc") << "the same value raises nothing";
    f->set_text(nullptr);
    EXPECT_EQ(Utf8(f->get_text()), "") << "null is stored as empty";

    f->set_characterFilter(CharacterFilter::Integer);
    f->set_text(S("12a3"));
    EXPECT_EQ(Utf8(f->get_text()), "123");
    // The caret stands behind the three characters that were kept, not at 4, the length of the
    // text given.
    EXPECT_EQ(f->get_caretIndex(), 3);
    EXPECT_EQ(f->get_selectIndex(), 3);

    f->set_characterFilter(CharacterFilter::None);
    f->set_characterLimit(3);
    f->set_text(S("abcdef"));
    EXPECT_EQ(Utf8(f->get_text()), "abc");
    f->set_characterLimit(-5);
    EXPECT_EQ(f->get_characterLimit(), 0) << "a negative limit is unlimited";

    struct PresetCase
    {
        ContentPreset preset;
        LineMode line;
        InputType input;
        CharacterFilter filter;
        int32_t keyboard;
    };
    // Pin, EmailAddress and Name force a single line. Autocorrected leaves the line mode alone, so
    // the multi-line mode set in the loop survives it.
    const PresetCase presets[] = {
        {ContentPreset::Pin, LineMode::SingleLine, InputType::Password, CharacterFilter::Integer, 4},
        {ContentPreset::EmailAddress, LineMode::SingleLine, InputType::Standard, CharacterFilter::EmailAddress, 7},
        {ContentPreset::Name, LineMode::SingleLine, InputType::Standard, CharacterFilter::Name, 6},
        {ContentPreset::Autocorrected, LineMode::MultiLineNewline, InputType::AutoCorrect, CharacterFilter::None, 0},
    };
    for (const PresetCase& c : presets)
    {
        // Each row starts from Custom with a multi-line mode, so a single line afterwards can only
        // come from the preset. The mode is written to the field because its setter may change the
        // preset.
        f->set_contentPreset(ContentPreset::Custom);
        f->m_LineMode = LineMode::MultiLineNewline;
        f->set_contentPreset(c.preset);
        EXPECT_EQ(f->get_lineMode(), c.line) << int(c.preset);
        EXPECT_EQ(f->get_inputType(), c.input) << int(c.preset);
        EXPECT_EQ(f->get_characterFilter(), c.filter) << int(c.preset);
        EXPECT_EQ(f->get_keyboardType(), c.keyboard) << int(c.preset);
    }
    // Depends on the last row, Autocorrected, leaving the field multi-line.
    EXPECT_EQ(f->get_label()->get_horizontalOverflow(), 0) << "multi-line labels wrap";

    f->set_contentPreset(ContentPreset::IntegerNumber);
    EXPECT_EQ(f->get_label()->get_horizontalOverflow(), 1) << "single-line labels overflow";
    // IntegerNumber implies a single line, so another line mode turns the preset into Custom.
    // Standard allows any line mode and stays, until the keyboard type is changed.
    f->set_lineMode(LineMode::MultiLineSubmit);
    EXPECT_EQ(f->get_contentPreset(), ContentPreset::Custom);
    f->set_contentPreset(ContentPreset::Standard);
    f->set_lineMode(LineMode::MultiLineNewline);
    EXPECT_EQ(f->get_contentPreset(), ContentPreset::Standard);
    f->set_keyboardType(2);
    EXPECT_EQ(f->get_contentPreset(), ContentPreset::Custom);

    struct FilterCase
    {
        CharacterFilter filter;
        const char* given;
        const char* stored;
    };
    // Characters are judged one by one against what was already kept. For "-1-2.5.3" the second
    // dash and the second point drop out, giving -12.53; the e-mail row loses its second @ and the
    // doubled dot; the name row loses a space and an apostrophe.
    const FilterCase filters[] = {
        {CharacterFilter::Decimal, "-1-2.5.3", "-12.53"},
        {CharacterFilter::Integer, "-4.2", "-42"},
        {CharacterFilter::Alphanumeric, "a-b_C 9", "abC9"},
        {CharacterFilter::EmailAddress, "a@b@c..d+e", "a@bc.d+e"},
        {CharacterFilter::Name, "jOHN  o''neil", "John O'neil"},
    };
    f->set_lineMode(LineMode::SingleLine);
    for (const FilterCase& c : filters)
    {
        // Emptied before the filter changes, so no row starts with text left by the one before.
        f->set_text(S(""));
        f->set_characterFilter(c.filter);
        f->set_text(S(c.given));
        EXPECT_EQ(Utf8(f->get_text()), c.stored) << c.given;
    }
    // A dash is taken only at the start, or with the selection touching it.
    f->set_characterFilter(CharacterFilter::Decimal);
    f->set_text(S("12"));
    f->m_CaretPosition = f->m_CaretSelectPosition = 2;
    // The result is the character to insert, or 0 to refuse it. With the caret at 2 of "12" and
    // nothing selected, a dash would land behind digits.
    EXPECT_EQ(f->FilterCharacter(f->get_text(), 2, u'-'), 0);
    // Now the selection runs from 2 back to 0. It reaches the start of the text, so the dash is
    // accepted.
    f->m_CaretSelectPosition = 0;
    EXPECT_EQ(f->FilterCharacter(f->get_text(), 2, u'-'), u'-');
    f->set_text(S("-1"));
    f->m_CaretPosition = f->m_CaretSelectPosition = 0;
    EXPECT_EQ(f->FilterCharacter(f->get_text(), 0, u'5'), 0) << "nothing goes before the dash";
}

TEST_F(UIInputFields, TheNameFilterCapitalisesWordsAndRefusesRepeatedSeparatorsAsTyped)
{
    InputField::s_PlatformForTests = kDesktopPlatform;
    Ref<InputField> f = MakeField("");
    f->set_contentPreset(ContentPreset::Name);
    Focus(f);
    // Case is corrected as each letter arrives: the first of a word is raised and the rest are
    // lowered.
    TypeKeys(f, "jOHN");
    EXPECT_EQ(Utf8(f->get_text()), "John");
    // The first apostrophe and the s are taken. The closing apostrophe is refused because the
    // value already contains one.
    TypeKeys(f, "'s'");
    EXPECT_EQ(Utf8(f->get_text()), "John's") << "a second apostrophe is refused";
    // Only one of the two spaces gets in, and the b behind it starts a new word, so it becomes B.
    TypeKeys(f, "  b");
    EXPECT_EQ(Utf8(f->get_text()), "John's B") << "no two spaces together";
    f->set_contentPreset(ContentPreset::EmailAddress);
    // The field keeps its focus through the change of preset and value, so typing can go on
    // without another activation.
    f->set_text(S(""));
    TypeKeys(f, "x@y@z");
    EXPECT_EQ(Utf8(f->get_text()), "x@yz");
}

TEST_F(UIInputFields, KeysEditMoveAndEndInPlaceEditing)
{
    InputField::s_PlatformForTests = kDesktopPlatform;
    Ref<InputField> f = MakeField("hello");
    Focus(f);
    // The caret index is the fixed end of the selection and the select index the moving one, so
    // selecting all leaves 5 and 0.
    EXPECT_EQ(f->get_caretIndex(), 5) << "activation selects all";
    EXPECT_EQ(f->get_selectIndex(), 0);

    // Backspace at 0 and delete at the end change nothing.
    f->set_caretPosition(0);
    Key(f, 8, 0);
    f->set_caretPosition(5);
    Key(f, 127, 0);
    EXPECT_EQ(Utf8(f->get_text()), "hello");
    EXPECT_EQ(Log(), "");
    Key(f, 8, 0);
    EXPECT_EQ(Utf8(f->get_text()), "hell");
    EXPECT_EQ(Log(), "changed:hell");

    // Control-A selects all; with shift or alt held the letter is typed.
    Key(f, 97, u'a', kCtrl);
    EXPECT_EQ(f->get_caretIndex(), 4);
    EXPECT_EQ(f->get_selectIndex(), 0);
    f->set_caretPosition(4);
    // Shift or alt alongside control turns the shortcut back into typing: "hell" becomes "hellA",
    // then "hellAa".
    Key(f, 97, u'A', kCtrl | kShift);
    Key(f, 97, u'a', kCtrl | kAlt);
    EXPECT_EQ(Utf8(f->get_text()), "hellAa");

    // Arrows: a selection collapses to its start; up and down on a single
    // line go to the ends.
    f->m_CaretPosition = 4;
    f->m_CaretSelectPosition = 1;
    Key(f, 276, 0);
    EXPECT_EQ(f->get_caretIndex(), 1);
    EXPECT_EQ(f->get_selectIndex(), 1);
    Key(f, 274, 0);
    // 6 is the length of "hellAa".
    EXPECT_EQ(f->get_caretIndex(), 6);
    Key(f, 273, 0);
    EXPECT_EQ(f->get_selectIndex(), 0);
    Key(f, 275, 0, kShift);
    EXPECT_EQ(f->get_caretIndex(), 0);
    EXPECT_EQ(f->get_selectIndex(), 1) << "shift moves only the focus";

    // A tab is dropped on a single line.
    f->set_caretPosition(6);
    Key(f, 9, u'\t');
    EXPECT_EQ(Utf8(f->get_text()), "hellAa");

    // Escape ends editing as cancelled: the value from activation returns.
    EXPECT_TRUE(f->get_isFocused());
    // Cleared so that the log shows only what cancelling raises: a change as "hello" is put back,
    // then the end of editing.
    g_FieldLog.clear();
    Key(f, 27, 0);
    EXPECT_FALSE(f->get_isFocused());
    EXPECT_TRUE(f->get_wasCanceled());
    EXPECT_EQ(Utf8(f->get_text()), "hello");
    EXPECT_EQ(Log(), "changed:hello end:hello");

    // Return ends single-line editing.
    Focus(f);
    Key(f, 13, u'\r');
    EXPECT_FALSE(f->get_isFocused());
    EXPECT_FALSE(f->get_wasCanceled());
    // No change entry, since return neither alters the value nor adds a line break in this mode.
    EXPECT_EQ(Log(), "end:hello");
}

TEST_F(UIInputFields, ReturnAndTabInTheMultiLineModes)
{
    InputField::s_PlatformForTests = kDesktopPlatform;
    // The height of 60 leaves room for more than one line of the 16-point font.
    Ref<InputField> f = MakeField("ab", 160, 60);
    f->set_lineMode(LineMode::MultiLineSubmit);
    Focus(f);
    Key(f, 13, u'\r');
    EXPECT_FALSE(f->get_isFocused()) << "submit mode ends on return";

    f->set_lineMode(LineMode::MultiLineNewline);
    Focus(f);
    f->set_caretPosition(2);
    Key(f, 13, u'\r');
    Key(f, 271, u'\r');
    Key(f, 9, u'\t');
    EXPECT_TRUE(f->get_isFocused());
    // Both return keys, 13 and 271, arrive as a carriage return and are stored as a newline. The
    // tab, dropped on a single line, is kept here.
    EXPECT_EQ(Utf8(f->get_text()), "ab\n\n\t");

    // Up with a selection collapses to its start, then moves a line up.
    f->set_text(S("abc\ndef"));
    // In "abc\ndef" the break is at 3, d at 4 and e at 5. The selection from 5 to 7 collapses to
    // 5, before e, and the line above has b at 1.
    f->m_CaretPosition = 5;
    f->m_CaretSelectPosition = 7;
    // Moving up compares positions in the laid-out text, so the label is refreshed to match the
    // new value and selection first.
    f->RefreshLabel();
    Key(f, 273, 0);
    EXPECT_EQ(f->get_caretIndex(), 1) << "e sits under b ('a' and 'd' are equally wide)";
    EXPECT_EQ(f->get_selectIndex(), 1);
    Key(f, 274, 0);
    EXPECT_EQ(f->get_caretIndex(), 5);
}

TEST_F(UIInputFields, ClipboardKeysLeaveNothingOfAPasswordAndTypingStopsAtItsLimit)
{
    InputField::s_PlatformForTests = kDesktopPlatform;
    Ref<InputField> f = MakeField("secret");
    Focus(f);
    // Focus has selected the whole value, so this copies all of it.
    Key(f, 99, u'c', kCtrl);
    EXPECT_EQ(Utf8(InputField::get_clipboard()), "secret");
    // Drops the selection; pasting over it would replace the value instead of appending to it.
    f->set_caretPosition(6);
    Key(f, 118, u'v', kCtrl);
    EXPECT_EQ(Utf8(f->get_text()), "secretsecret") << "paste appends the clipboard";

    f->set_inputType(InputType::Password);
    Key(f, 97, u'a', kCtrl);
    Key(f, 99, u'c', kCtrl);
    // Copying from a password field does not leave the old "secret" in place: the clipboard is
    // emptied.
    EXPECT_EQ(Utf8(InputField::get_clipboard()), "");
    // Filled with something known, so an empty clipboard after the cut shows that the cut itself
    // cleared it.
    InputField::set_clipboard(S("old"));
    g_FieldLog.clear();
    Key(f, 120, u'x', kCtrl);
    EXPECT_EQ(Utf8(InputField::get_clipboard()), "");
    EXPECT_EQ(Utf8(f->get_text()), "") << "cut still deletes";
    EXPECT_EQ(Log(), "changed:");

    f->set_inputType(InputType::Standard);
    // One character short of the most that typing can reach: y brings the length to 16382 and z is
    // refused, although no character limit is set. Index 16381 is then the last character.
    f->set_text(rt::NewStringUtf16(std::u16string(16381, u'x').data(), 16381));
    f->set_caretPosition(16381);
    Key(f, 0, u'y');
    Key(f, 0, u'z');
    EXPECT_EQ(f->get_text()->get_Length(), 16382);
    EXPECT_EQ(f->get_text()->Chars()[16381], u'y');
}

TEST_F(UIInputFields, ADragLeftOfASingleLineLabelMovesTheFocusEveryTwentiethOfASecond)
{
    InputField::s_PlatformForTests = kDesktopPlatform;
    Ref<InputField> f = MakeField("abcdefghij");
    Focus(f);
    f->set_caretPosition(10);
    // The drag handlers are called directly with a hand-made event, so no pointer input is
    // involved.
    Ref<PointerEventInfo> e = rt::New<PointerEventInfo>(system);
    e->button = PointerButton::Left;
    // The field is centred on the 200 x 200 screen, 160 wide: x 10 is left
    // of it.
    e->position = ZE::Vector2(10, 100);
    f->OnDragBegin(e);
    f->OnDrag(e);
    EXPECT_TRUE(e->get_used());
    const int32_t start = f->get_selectIndex();
    EXPECT_EQ(start, 0) << "the pointer left of the text is at index 0";
    // The drag has already put the focus at 0. Moving it back to 10 gives the scrolling room: four
    // steps reach 6, well short of the start, so the count is not cut off by running out of text.
    f->set_selectIndex(10);
    // Frames of 0.02 s: a step comes on the first frame at or past each
    // 0.05 s wait, so every third frame.
    std::vector<int> stepFrames;
    int32_t last = 10;
    for (int i = 0; i < 12; ++i)
    {
        Frame();
        const int32_t now = f->get_selectIndex();
        EXPECT_GE(last - now, 0);
        EXPECT_LE(last - now, 1) << "one character a step";
        if (now != last)
            stepFrames.push_back(i);
        last = now;
    }
    // 12 frames with a step every third make 4. Fatal, so the spacing below is measured only on a
    // full set.
    ASSERT_EQ(stepFrames.size(), 4u);
    for (size_t i = 1; i < stepFrames.size(); ++i)
        EXPECT_EQ(stepFrames[i] - stepFrames[i - 1], 3);
    EXPECT_EQ(f->get_caretIndex(), 10) << "the anchor stays";
    // The middle of the screen lies within the label. The drag is still on, but the pointer no
    // longer pulls the focus along.
    e->position = ZE::Vector2(100, 100);
    f->OnDrag(e);
    const int32_t back = f->get_selectIndex();
    behaviourtest::Frames(5);
    EXPECT_EQ(f->get_selectIndex(), back) << "inside the label the routine stops";
    f->OnDragEnd(e);
    EXPECT_FALSE(f->m_UpdateDrag);
}

TEST_F(UIInputFields, ATapFocusesAndTheKeyboardModelCarriesTheTyping)
{
    Ref<InputField> f = MakeField("Hi");
    // Selected by hand instead of through Focus, so the state between selection and the late
    // update can be seen.
    system->SetSelectedObject(f->get_gameObject(), rt::New<BaseEventInfo>(system));
    EXPECT_FALSE(f->get_isFocused()) << "activation waits for the late update";
    EXPECT_TRUE(f->get_keyboard().IsNull());
    Frame();
    ASSERT_TRUE(f->get_isFocused());
    ASSERT_FALSE(f->get_keyboard().IsNull());
    EXPECT_EQ(Keyboard()->getText(), "Hi");
    // With the on-screen keyboard the caret goes behind the text and nothing is selected, unlike
    // activation on the desktop platform, which selects all.
    EXPECT_EQ(f->get_caretIndex(), 2);
    EXPECT_EQ(f->get_selectIndex(), 2);

    // Both characters arrive before the field next looks at the keyboard, so they count as one
    // change.
    TypeOnKeyboard(u"!?");
    Frame();
    EXPECT_EQ(Utf8(f->get_text()), "Hi!?");
    EXPECT_EQ(LabelText(f), "Hi!?");

    // Cancelling restores the value from activation.
    Keyboard()->textInputCancel();
    Frame();
    EXPECT_FALSE(f->get_isFocused());
    EXPECT_TRUE(f->get_keyboard().IsNull());
    EXPECT_EQ(Utf8(f->get_text()), "Hi");
    EXPECT_EQ(Log(), "changed:Hi!? changed:Hi end:Hi") << "both letters arrived within one frame";

    // Done keeps the keyboard's text.
    g_FieldLog.clear();
    Focus(f);
    TypeOnKeyboard(u"x");
    // Done follows the typing within the same frame. The field still takes over the new text
    // before it ends, so the change comes ahead of the end event.
    Keyboard()->textInputDone();
    Frame();
    EXPECT_FALSE(f->get_isFocused());
    EXPECT_EQ(Utf8(f->get_text()), "Hix");
    EXPECT_EQ(Log(), "changed:Hix end:Hix");
}

// Editing ends without an end-edit event once the field is not
// interactable, but its keyboard closes on every route out of editing.
TEST_F(UIInputFields, AFieldMadeNonInteractableWhileEditingClosesItsKeyboardWhenEditingEnds)
{
    enum Route
    {
        kDeselected,  // the interactable setter drops the selection
        kDisabled,    // the component is switched off
        kEnded        // the field is told to end editing
    };
    for (Route route : {kDeselected, kDisabled, kEnded})
    {
        SCOPED_TRACE(route);
        // Each route starts without a keyboard, so the status read below belongs to the field of
        // this round.
        DestroyKeyboardDelegate();
        Ref<InputField> f = MakeField("Hi");
        Focus(f);
        Ref<ZE::TouchScreenKeyboard> keyboard = f->get_keyboard();
        ASSERT_FALSE(keyboard.IsNull());
        ASSERT_TRUE(keyboard->get_active());
        ASSERT_NE(Keyboard(), nullptr);
        // Here the setter itself drops the selection. The other two routes write the field
        // directly, which leaves the selection alone, so that disabling or Deactivate is what ends
        // editing.
        if (route == kDeselected)
            f->set_interactable(false);
        else
        {
            f->m_Interactable = false;
            if (route == kDisabled)
                f->set_enabled(false);
            else
                f->Deactivate();
        }
        EXPECT_FALSE(f->get_isFocused());
        EXPECT_TRUE(f->get_keyboard().IsNull());
        // Losing focus marks the keyboard at once; its view hides on the run loop.
        ASSERT_NE(Keyboard(), nullptr);
        EXPECT_EQ(Keyboard()->status(), 3) << "the keyboard was left open";
        EXPECT_EQ(Log(), "") << "a field that is not interactable raises no end of editing";
        EXPECT_EQ(Utf8(f->get_text()), "Hi");
    }
}

TEST_F(UIInputFields, KeyboardTextPassesTheFieldsRulesAndReadOnlyValuesAreWrittenBack)
{
    Ref<InputField> f = MakeField("");
    f->set_characterFilter(CharacterFilter::Integer);
    Focus(f);
    // The a is refused by the field, and the accepted text goes back to the keyboard, so both hold
    // "12".
    TypeOnKeyboard(u"1a2");
    Frame();
    EXPECT_EQ(Utf8(f->get_text()), "12");
    EXPECT_EQ(Keyboard()->getText(), "12");

    f->set_readOnly(true);
    // The keyboard briefly holds "129". The read-only field keeps its value and writes "12" back
    // at the next frame.
    TypeOnKeyboard(u"9");
    Frame();
    EXPECT_EQ(Utf8(f->get_text()), "12");
    EXPECT_EQ(Keyboard()->getText(), "12");
    f->set_readOnly(false);

    // A hidden keyboard is shown again by a second activation.
    Keyboard()->keyboardWillHide();
    ASSERT_FALSE(f->get_keyboard()->get_active());
    // Counted beforehand, since reloading the input view is the sign that the second activation
    // shows the keyboard again.
    const unsigned reloads = Keyboard()->textField().inputViewReloads;
    // Text that must not survive: showing the keyboard again replaces it with the field's value.
    Keyboard()->setText("stale");
    f->Activate();
    EXPECT_GT(Keyboard()->textField().inputViewReloads, reloads);
    EXPECT_TRUE(Keyboard()->textField().firstResponder);
    EXPECT_EQ(Keyboard()->getText(), "12");

    // Disabling ends editing and closes the keyboard.
    g_FieldLog.clear();
    f->set_enabled(false);
    EXPECT_FALSE(f->get_isFocused());
    EXPECT_TRUE(f->get_keyboard().IsNull());
    EXPECT_NE(Keyboard()->status(), 0);
    // Only the end is raised, because the value did not change after the log was cleared.
    EXPECT_EQ(Log(), "end:12");
}

TEST_F(UIInputFields, ALineBreakTypedIntoASubmitFieldEndsEditingWithTheTextBeforeIt)
{
    Ref<InputField> f = MakeField("", 160, 60);
    f->set_lineMode(LineMode::MultiLineSubmit);
    Focus(f);
    // Submit mode still uses the multi-line editor, so the user can type a line break and the
    // field has to act on it.
    ASSERT_TRUE(Keyboard()->multiline());
    TypeOnKeyboard(u"ab\ncd");
    Frame();
    EXPECT_FALSE(f->get_isFocused());
    // Everything from the break on is discarded, in the value as well as on the keyboard and the
    // label. All five characters arrive in one frame, so there is one change and one end.
    EXPECT_EQ(Utf8(f->get_text()), "ab");
    EXPECT_EQ(Keyboard()->getText(), "ab");
    EXPECT_EQ(LabelText(f), "ab");
    EXPECT_EQ(Log(), "changed:ab end:ab");
}

TEST_F(UIInputFields, AFieldWithoutLabelOrFontCannotBeActivated)
{
    // One field has no label at all, the other a label without a font. Either lack must stop
    // activation.
    Ref<InputField> bare = MakeField("x", 160, 30, false);
    Ref<InputField> fontless = MakeField("y", 160, 30, true, false);
    for (Ref<InputField> f : {bare, fontless})
    {
        system->SetSelectedObject(f->get_gameObject(), rt::New<BaseEventInfo>(system));
        // Tries both ways in, by selection and by a direct call, then lets a frame pass in case
        // activation was only postponed.
        f->Activate();
        Frame();
        EXPECT_FALSE(f->get_isFocused());
        EXPECT_TRUE(f->get_keyboard().IsNull());
    }
    EXPECT_EQ(Keyboard(), nullptr) << "no keyboard was opened";
}

TEST_F(UIInputFields, APasswordShowsMasksAndPrefersTheWidthOfItsLetters)
{
    Ref<InputField> f = MakeField("");
    f->set_inputType(InputType::Password);
    f->set_text(S("WiW"));
    EXPECT_EQ(LabelText(f), "***");
    Text* label = f->get_label().Get();
    // The zero size is used for measuring only. The generator's widths are divided by the pixels
    // per unit below to compare them in layout units.
    const TextGenerationSettings settings = label->MakeGenerationSettings(ZE::Vector2(0, 0));
    const float letters = label->get_layoutGenerator()->GetPreferredWidth(S("WiW"), settings) / label->get_pixelsPerUnit();
    const float masks = label->get_layoutGenerator()->GetPreferredWidth(S("***"), settings) / label->get_pixelsPerUnit();
    // With letters and masks equally wide, the check that follows would pass whichever of them the
    // field measured.
    ASSERT_GT(std::abs(letters - masks), 1.0f) << "the case tells the two apart";
    EXPECT_FLOAT_EQ(f->get_preferredWidth(), letters);
    EXPECT_FALSE(f->get_placeholder()->get_enabled());
    f->set_text(S(""));
    EXPECT_TRUE(f->get_placeholder()->get_enabled()) << "an empty value shows the placeholder";
}

TEST_F(UIInputFields, ALongSingleLineValueScrollsToKeepTheFocusVisible)
{
    const char* value = "abcdefghijklmnopqrstuvwxyz";
    Ref<InputField> f = MakeField(value, 60, 30);
    // On the keyboard platform the caret goes to the end of the value, so the window shown is its
    // tail and ends at 26.
    Focus(f);
    Text* label = f->get_label().Get();
    const std::string shown = LabelText(f);
    EXPECT_EQ(f->m_DrawEnd, 26);
    // Must hold for the rest of the test, which steps back from the window's start to earlier
    // characters.
    ASSERT_GT(f->m_DrawStart, 0);
    EXPECT_EQ(shown, std::string(value + f->m_DrawStart));
    const TextGenerationSettings settings = label->MakeGenerationSettings(ZE::Vector2(0, 0));
    const float ppu = label->get_pixelsPerUnit();
    // The label is 60 wide; half a unit is allowed for rounding.
    EXPECT_LE(label->get_layoutGenerator()->GetPreferredWidth(S(shown.c_str()), settings) / ppu, 60.5f);
    // The window with one more character on its left. If that is too wide, the field has not
    // hidden more than it needs to.
    const std::string wider = std::string(value + f->m_DrawStart - 1);
    EXPECT_GT(label->get_layoutGenerator()->GetPreferredWidth(S(wider.c_str()), settings) / ppu, 60.0f) << "the window is as wide as fits";

    // Moving left past the window's start moves the window.
    const int32_t before = f->m_DrawStart - 3;
    f->set_caretPosition(before);
    f->RefreshLabel();
    // The window moves just far enough for the caret to stand at its first character.
    EXPECT_EQ(f->m_DrawStart, before);
    EXPECT_EQ(LabelText(f).substr(0, 3), std::string(value + before, 3));
}

TEST_F(UIInputFields, MultiLineTextShowsTheLinesAroundTheFocus)
{
    // The height of 40 is too small for the six lines below, so which of them are shown depends on
    // the caret.
    Ref<InputField> f = MakeField("", 160, 40);
    f->set_lineMode(LineMode::MultiLineNewline);
    f->set_text(S("l0\nl1\nl2\nl3\nl4\nl5"));
    Focus(f);
    const std::string end = LabelText(f);
    EXPECT_NE(end.find("l5"), std::string::npos) << end;
    EXPECT_EQ(end.find("l0"), std::string::npos) << end;
    f->set_caretPosition(0);
    f->RefreshLabel();
    const std::string start = LabelText(f);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the label begins with "l0".
    EXPECT_EQ(start.rfind("l0", 0), 0u) << start;
    EXPECT_EQ(start.find("l5"), std::string::npos) << start;
}

TEST_F(UIInputFields, TheCaretBlinksUnlessItsRateIsZeroAndASelectionDrawsOneQuadPerLine)
{
    Ref<InputField> f = MakeField("", 160, 60);
    f->set_lineMode(LineMode::MultiLineNewline);
    f->set_text(S("abc\ndef"));
    // Hiding the keyboard's own input makes the field draw its caret on this platform.
    f->set_hideMobileInput(true);
    f->set_caretBlinkRate(0);
    Focus(f);
    for (int i = 0; i < 60; ++i)
    {
        Frame();
        ASSERT_TRUE(f->m_CaretVisible) << "frame " << i;
    }
    // Two blinks a second give a period of 0.5 s, half of it hidden. With frames of 0.02 s, 50
    // frames last 1 s, so about 25 are hidden, and the bounds of 15 and 35 leave room for where
    // the blink starts.
    f->set_caretBlinkRate(2.0f);
    f->ShowCaretNow();
    int hidden = 0;
    for (int i = 0; i < 50; ++i)
    {
        Frame();
        hidden += f->m_CaretVisible ? 0 : 1;
    }
    EXPECT_GT(hidden, 15) << "half of each half-second period";
    EXPECT_LT(hidden, 35);

    f->set_caretBlinkRate(0);
    f->ShowCaretNow();
    f->set_caretPosition(7);
    Ref<VertexHelper> vh = rt::New<VertexHelper>();
    f->BuildCaretQuad(vh, ZE::Vector2(0, 0));
    EXPECT_EQ(vh->get_vertexCount(), 4);
    // Empties the helper, so the count below holds the selection quads without the caret's four
    // vertices.
    vh->Clear();

    // Anchor 1, focus 6: "bc" and its line break, then "de".
    f->m_CaretPosition = 1;
    f->m_CaretSelectPosition = 6;
    f->RefreshLabel();
    Ref<ZE::Mesh> mesh = rt::New<ZE::Mesh>();
    f->FillCaretMesh(mesh);
    f->BuildSelectionQuads(vh, ZE::Vector2(0, 0));
    // The selection touches two lines, giving 2 x 4 vertices and 2 x 6 indices.
    ASSERT_EQ(vh->get_vertexCount(), 8) << "one quad per line touched";
    EXPECT_EQ(vh->get_currentIndexCount(), 12);
    Ref<TextGenerator> gen = f->get_label()->get_generator();
    const float ppu = f->get_label()->get_pixelsPerUnit();
    // The focus at 6 is exclusive, so the last character selected is at 5, the 'e'.
    const ZeruzEngine::UICharInfo e = gen->get_characters()->get_Item(5);
    UIVertex v;
    // The second quad starts at vertex 4, its left edge at 'd', and vertex 5 is on its right edge.
    // Generator positions are divided by the pixels per unit to match the quads.
    vh->ReadVertex(&v, 5);
    EXPECT_FLOAT_EQ(v.position.x, (e.cursorPos.x + e.charWidth) / ppu) << "the last quad ends at the right of 'e'";
    vh->ReadVertex(&v, 4);
    EXPECT_FLOAT_EQ(v.position.x, gen->get_characters()->get_Item(4).cursorPos.x / ppu);
    const ZeruzEngine::Color32 sel = ZeruzEngine::Color32::FromColor(f->get_selectionColor());
    for (int32_t i = 0; i < 8; ++i)
    {
        vh->ReadVertex(&v, i);
        EXPECT_EQ(v.color.Packed(), sel.Packed()) << "no caret among the highlight quads";
    }
    vh->Dispose();
}

TEST_F(UIInputFields, OnAKeyboardPlatformTheCaretObjectExistsOnlyWhenTheKeyboardHidesItsInput)
{
    Ref<InputField> shown = MakeField("abc");
    Focus(shown);
    behaviourtest::Frames(2);
    EXPECT_TRUE(shown->m_CaretRenderer.IsNull());
    // Ends the first field's editing before the second takes over the focus and the shared
    // keyboard.
    shown->Deactivate();

    Ref<InputField> hidden = MakeField("abc");
    hidden->set_hideMobileInput(true);
    Focus(hidden);
    behaviourtest::Frames(2);
    ASSERT_FALSE(hidden->m_CaretRenderer.IsNull());
    Ref<ZE::GameObject> caret = hidden->m_CaretRenderer->get_gameObject();
    // The name comes from the field's object, "Field", with a fixed ending.
    EXPECT_EQ(Utf8(caret->get_name()), "Field Input Caret");
    // The caret is a sibling of the label, not its child. Siblings draw in order, so the first
    // place under the parent puts it behind the text.
    Ref<ZE::Transform> parent = hidden->get_label()->get_transform()->get_parent();
    EXPECT_EQ(caret->get_transform()->get_parent().Get(), parent.Get());
    EXPECT_EQ(parent->GetChild(0).Get(), caret->get_transform().Get()) << "drawn below the label";
}
// The serialized fields of one field written as stored data is, then read
// into another.
void CopySerializedFields(InputField* from, InputField* to)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter out(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().InitWrite(out);
    TransferScriptingObject(writer, static_cast<System::Object*>(from), rt::ClassOf<InputField>(), nullptr);
    // Finishes the cached writing, so it has to come before the bytes are checked and read.
    writer.GetCachedWriter().CompleteWriting();
    ASSERT_FALSE(bytes.empty());
    MemoryCacheReader in(bytes);
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(in, 0, bytes.size());
    TransferScriptingObject(reader, static_cast<System::Object*>(to), rt::ClassOf<InputField>(), nullptr);
    // The reader has to stop exactly at the last byte. If writing and reading disagreed about a
    // field, the position would be off even where the values looked right.
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
}

TEST_F(UIInputFields, StoredFieldsComeBackWithTheLabelPlaceholderAndSettings)
{
    Ref<InputField> a = MakeField("");
    a->set_contentPreset(ContentPreset::Pin);
    // The limit is set before the text, so the setter cuts "1234567" to "12345" and the shortened
    // value is what gets stored.
    a->set_characterLimit(5);
    a->set_text(S("1234567"));
    a->set_asteriskChar(u'#');
    a->set_caretWidth(3);
    a->set_readOnly(true);
    // Made without a label or placeholder, so any reference found in it afterwards came from the
    // stored data. The checks read the fields rather than the getters for the same reason.
    Ref<InputField> b = MakeField("", 160, 30, false);
    CopySerializedFields(a.Get(), b.Get());
    EXPECT_EQ(b->m_Label.Get(), a->get_label().Get());
    EXPECT_EQ(b->m_Placeholder.Get(), a->get_placeholder().Get());
    EXPECT_EQ(b->m_ContentPreset, ContentPreset::Pin);
    // Input type, filter and keyboard type were set on the first field by its Pin preset and are
    // stored as fields of their own.
    EXPECT_EQ(b->m_InputType, InputType::Password);
    EXPECT_EQ(b->m_CharacterFilter, CharacterFilter::Integer);
    EXPECT_EQ(b->m_KeyboardType, 4);
    EXPECT_EQ(b->m_CharacterLimit, 5);
    EXPECT_EQ(Utf8(b->m_Text), "12345");
    EXPECT_EQ(b->m_AsteriskChar, u'#');
    EXPECT_EQ(b->m_CaretWidth, 3);
    EXPECT_TRUE(b->m_ReadOnly);
}
}  // namespace
}  // namespace uitest

// Outside the namespaces, hence the qualified name, which reaches into the unnamed namespace
// because its members are visible in the one enclosing it.
ZERUZ_REGISTER(uitest::FieldLog)

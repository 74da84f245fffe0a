// The script-facing GUI over the engine's own GUI state: controls run in
// passes with the master event as the current event, the pass hooks the
// engine calls by name, events compared and used, contents and skins.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/IMGUIInterface.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.IMGUIModule/GUILayout.h"
#include "scripting-api/ZeruzEngine.IMGUIModule/IMGUIModule.h"
#include "tests/Runtime/Utilities/LogCapture.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace ZE = ZeruzEngine;
using rt::Ref;

namespace System::Reflection
{
struct TargetInvocationException;
}

namespace
{
// Declared ahead of its definition further down, because the fixture's TearDown already needs it.
extern std::vector<void*> g_MadeStyles;

// Gives each test a fresh GUI module, an empty event queue and no control in charge of mouse or
// keyboard. Pass is the way in: tests hand it an event type, a pointer position and the GUI code
// to run, often the same lambda over several passes, and then look at what the code returned and
// at the event's final type.
class GUIControls : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        CreateIMGUIModule();
        GetGUIEventManager().Clear();
        // The control in charge of the mouse and the one with keyboard focus are shared by all GUI
        // code, so a test that ends in the middle of a press would otherwise affect the next.
        ZE::GUIUtility::Internal_SetHotControl(0);
        GetGUIState().keyboardControl = 0;
    }
    void TearDown() override
    {
        for (void* made : g_MadeStyles)
            ZE::GUIStyle::Internal_Destroy(made);
        g_MadeStyles.clear();
        // After a pass this refers to the master event. It is cleared before the record is
        // destroyed, so nothing current is left pointing at an event without a record.
        ZE::Event::s_Current = nullptr;
        if (ZE::Event::s_MasterEvent)
            Destroy(ZE::Event::s_MasterEvent);
        ZE::Event::s_MasterEvent = nullptr;
        GetGUIEventManager().Clear();
        DestroyIMGUIModule();
    }

    // One pass of GUI code over an event, as the dispatch runs it: the
    // master event current, the ID list reset, the clip set up; returns
    // the event's type after the pass (Used when a control took it).
    int64_t Pass(int64_t type, float x, float y, const std::function<void()>& code, int32_t character = 0)
    {
        // Has to come first: it sets s_Current, from which the native record is then taken and
        // filled in.
        ZE::Event::Internal_MakeMasterEventCurrent(0);
        InputEvent& record = *static_cast<InputEvent*>(ZE::Event::s_Current->m_Ptr);
        record.type = type;
        record.mousePosition[0] = x;
        record.mousePosition[1] = y;
        record.character = character;
        GUIState& state = GetGUIState();
        // The list is a member and outlives the pass, so a control drawn in the same order can be
        // recognised in the next pass. A press and its release, or a focus set between two passes,
        // depend on that.
        state.BeginGUICode(&m_IDs);
        state.Clip().BeginOnGUI(record);
        // Nothing here catches exceptions, and one that left the code would skip the two End calls
        // below. Tests that expect one catch it inside the code they pass in.
        code();
        // Closed in the reverse order of opening: the clip first, then the GUI code.
        state.Clip().EndOnGUI(record);
        state.EndGUICode();
        return record.type;
    }

    ControlIDList m_IDs;

public:
    // The record goes now rather than with the collector's finalizer.
    static void Destroy(Ref<ZE::Event> e)
    {
        void* record = e->m_Ptr;
        // Cleared before the record is freed, so the wrapper, which lives on until it is
        // collected, no longer holds the address.
        e->m_Ptr = nullptr;
        ZE::Event::Internal_Destroy(record);
    }
};

Ref<System::String> S(const char* text) { return rt::NewString(text); }

// Counts the captured messages that contain the text. A message counts once however often the text
// occurs in it, so a result of 1 also shows that no second warning was logged.
size_t Logged(const std::string& text)
{
    size_t n = 0;
    for (const CapturedLog& e : LogCapture::Entries())
        n += e.message.find(text) != std::string::npos;
    return n;
}

TEST_F(GUIControls, AButtonFiresOnAReleaseInsideAfterAPressInside)
{
    struct Case
    {
        const char* name;
        float releaseX;
        int fired;
    };
    const Case cases[] = {{"released inside", 20, 1}, {"released outside", 300, 0}};
    Ref<ZE::GUIStyle> style = ZE::GUIStyle::Make();
    // Covers x 10 to 60 and y 10 to 30, so the press at (20, 15) is inside and a release at x 300
    // is outside.
    const ZE::Rect rect(10, 10, 50, 20);
    for (const Case& c : cases)
    {
        int fired = 0;
        // The same code runs for every event, as GUI code does, and the count adds 1 for each pass
        // in which the button reports a click.
        auto button = [&] { fired += ZE::GUI::Button(rect, ZE::GUIContent::TempText(S("OK")), style); };
        EXPECT_EQ(Pass(InputEvent::kMouseDown, 20, 15, button), InputEvent::kUsed) << c.name;
        EXPECT_NE(ZE::GUIUtility::Internal_GetHotControl(), 0) << c.name << ": the press takes the mouse";
        // The button holds the mouse since the press, so it uses up the release even outside its
        // rect; only the click is missing then.
        EXPECT_EQ(Pass(InputEvent::kMouseUp, c.releaseX, 15, button), InputEvent::kUsed) << c.name << ": the release is used";
        EXPECT_EQ(fired, c.fired) << c.name;
        EXPECT_EQ(ZE::GUIUtility::Internal_GetHotControl(), 0) << c.name;
        Pass(InputEvent::kRepaint, 20, 15, button);
        EXPECT_EQ(fired, c.fired) << c.name << ": a repaint fires nothing";
    }
    // Styles from Make are freed by hand in these tests, as the event records are.
    ZE::GUIStyle::Internal_Destroy(style->m_Ptr);
}

TEST_F(GUIControls, SpaceFiresOnlyTheControlWithKeyboardFocus)
{
    Ref<ZE::GUIStyle> style = ZE::GUIStyle::Make();
    int32_t ids[2] = {0, 0};
    bool fired[2] = {false, false};
    auto two = [&] {
        for (int i = 0; i < 2; ++i)
        {
            fired[i] = ZE::GUI::Button(ZE::Rect(10, 10 + 30.0f * i, 50, 20), ZE::GUIContent::TempText(S("B")), style);
            // The two buttons are the only controls in the pass, so entry i of the list belongs to
            // button i.
            ids[i] = m_IDs.entries[i].id;
        }
    };
    // The ids are known only after a pass has run, so a layout pass comes before the focus is set.
    Pass(InputEvent::kLayout, 0, 0, two);
    // Focus goes to the second button, so a control that merely comes first cannot pass the test.
    GetGUIState().keyboardControl = ids[1];
    // The space arrives as character 32. The pointer is at (0, 0), outside both buttons, so the
    // focus alone decides which one fires.
    EXPECT_EQ(Pass(InputEvent::kKeyDown, 0, 0, two, 32), InputEvent::kUsed);
    EXPECT_FALSE(fired[0]);
    EXPECT_TRUE(fired[1]);
    Pass(InputEvent::kKeyDown, 0, 0, two, 'a');
    EXPECT_FALSE(fired[0] || fired[1]) << "another key fires nothing";
    ZE::GUIStyle::Internal_Destroy(style->m_Ptr);
}

TEST_F(GUIControls, AToggleFlipsOnlyInTheEventItFiresInAndMarksTheGUIChanged)
{
    Ref<ZE::GUIStyle> style = ZE::GUIStyle::Make();
    bool value = false;
    bool changed = false;
    auto toggle = [&] {
        // The result is fed back in as the next value, as script code does. A toggle that flipped
        // in more than one event would undo itself.
        value = ZE::GUI::Toggle(ZE::Rect(0, 0, 40, 40), value, ZE::GUIContent::get_none(), style);
        // Read inside the pass, because the mark belongs to the running pass and the next one
        // starts without it.
        changed = GetGUIState().changed != 0;
    };
    Pass(InputEvent::kMouseDown, 5, 5, toggle);
    EXPECT_FALSE(value);
    EXPECT_FALSE(changed);
    Pass(InputEvent::kMouseUp, 5, 5, toggle);
    // The flip comes with the release, not with the press, just as a button's click does.
    EXPECT_TRUE(value);
    EXPECT_TRUE(changed);
    Pass(InputEvent::kRepaint, 5, 5, toggle);
    EXPECT_TRUE(value) << "the value stays flipped";
    EXPECT_FALSE(changed) << "a new pass starts unchanged";
    ZE::GUIStyle::Internal_Destroy(style->m_Ptr);
}

TEST_F(GUIControls, EventsCompareIgnoringCapsLockAndUseWarnsOnRepaint)
{
    Ref<ZE::Event> a = ZE::Event::Make(0), b = ZE::Event::Make(0);
    auto& ra = *static_cast<InputEvent*>(a->m_Ptr);
    auto& rb = *static_cast<InputEvent*>(b->m_Ptr);
    ra.type = rb.type = InputEvent::kKeyDown;
    ra.keycode = rb.keycode = 97;
    ra.modifiers = InputEvent::kShift;
    rb.modifiers = InputEvent::kShift | InputEvent::kCapsLock;
    EXPECT_TRUE(a->Equals(b.Get()));
    // The multiplication goes first: 97 * 37 is 3589, and the shift bit is then or-ed in.
    EXPECT_EQ(a->GetHashCode(), 97 * 37 | InputEvent::kShift);
    rb.keycode = 98;
    EXPECT_FALSE(a->Equals(b.Get()));
    EXPECT_FALSE(a->Equals(nullptr));
    ra.type = InputEvent::kRepaint;
    EXPECT_FALSE(a->Equals(b.Get())) << "types differ";
    // The key code is still 97 in the record but plays no part for a repaint, so the hash is built
    // from 37 alone and the modifier.
    EXPECT_EQ(a->GetHashCode(), 37 | InputEvent::kShift);

    // SetUp has emptied the queue, so there is nothing to pop.
    EXPECT_EQ(ZE::Event::PopEvent(a.Get()), 0);
    EXPECT_EQ(ra.type, InputEvent::kRepaint) << "an empty queue leaves the event";

    LogCapture log;
    a->Use();
    EXPECT_EQ(Logged("Event.Use() should not be called for events of type Repaint"), 1u);
    // The warning does not hold the call back; the event is marked as used anyway.
    EXPECT_EQ(ra.type, InputEvent::kUsed);
    Destroy(a);
    Destroy(b);
}

TEST_F(GUIControls, ControlsOutsideOnGUIRaiseAndANullTextureWarns)
{
    std::string message;
    // Called without Pass, so no GUI code is under way at this point.
    EXPECT_EQ(apitest::Thrown([] { ZE::GUI::Label(ZE::Rect(0, 0, 1, 1), S("x")); }, &message), "ArgumentException");
    EXPECT_EQ(message, "You can only call GUI functions from inside OnGUI.");
    LogCapture log;
    // A missing texture gives a warning instead of an exception, so the GUI code after it would
    // still run.
    Pass(InputEvent::kRepaint, 0, 0, [] { ZE::GUI::DrawTexture(ZE::Rect(0, 0, 10, 10), nullptr); });
    EXPECT_EQ(Logged("null texture passed to GUI.DrawTexture"), 1u);
}

TEST_F(GUIControls, TheRepeatButtonHoldsTheHotControlWhilePressed)
{
    Ref<ZE::GUIStyle> style = ZE::GUIStyle::Make();
    // Starts as true, so the false after the press must have come from the button.
    bool result = true;
    auto repeat = [&] { result = ZE::GUI::RepeatButton(ZE::GUIContent::get_none(), style, 2, ZE::Rect(0, 0, 20, 20)); };
    Pass(InputEvent::kMouseDown, 5, 5, repeat);
    // The press only takes hold of the mouse; the button reports true from the following events
    // on.
    EXPECT_FALSE(result) << "the press itself";
    Pass(InputEvent::kRepaint, 5, 5, repeat);
    EXPECT_TRUE(result) << "held with the pointer inside";
    // The pointer position is what changes here. The button stays in charge while the pointer is
    // outside, so moving back in makes it report again.
    Pass(InputEvent::kRepaint, 50, 5, repeat);
    EXPECT_FALSE(result) << "held with the pointer outside";
    Pass(InputEvent::kMouseUp, 5, 5, repeat);
    // The release inside counts as a last true and gives up the mouse in the same event.
    EXPECT_TRUE(result);
    EXPECT_EQ(ZE::GUIUtility::Internal_GetHotControl(), 0);
    ZE::GUIStyle::Internal_Destroy(style->m_Ptr);
}

// --- the pass hooks ---------------------------------------------------------------

struct OtherWrapper : System::Exception
{
    // An exception that can carry an inner one just as well but is of another class, so the test
    // can tell whether the class of the wrapper is looked at.
    ZERUZ_CLASS(OtherWrapper, System::Exception, "Game.dll", "GUITests", "OtherWrapper") {}
};

TEST_F(GUIControls, TheHooksRecogniseTheExitExceptionAndStayInertWithoutCallbacks)
{
    Ref<ZE::ExitPassException> exit = rt::New<ZE::ExitPassException>();
    auto wrap = [](System::Exception* inner, rt::RuntimeClass* k) {
        // Only allocated, with no constructor run, since the check needs nothing but the class and
        // the inner exception.
        auto* w = static_cast<System::Exception*>(rt::NewObject(k));
        w->_innerException = inner;
        return w;
    };
    rt::RuntimeClass* invocation = RuntimeClassFromName(RuntimeGetCorlibImage(), "System.Reflection", "TargetInvocationException");
    ASSERT_NE(invocation, nullptr);
    EXPECT_TRUE(ZE::GUIUtility::IsExitPassException(exit.Get()));
    // Two layers of invocation wrappers: the search has to go on until it meets something else.
    EXPECT_TRUE(ZE::GUIUtility::IsExitPassException(wrap(wrap(exit.Get(), invocation), invocation)));
    EXPECT_FALSE(ZE::GUIUtility::IsExitPassException(wrap(exit.Get(), rt::ClassOf<OtherWrapper>())));
    // A wrapper with nothing inside must end the search, not follow a null reference.
    EXPECT_FALSE(ZE::GUIUtility::IsExitPassException(wrap(nullptr, invocation)));
    EXPECT_FALSE(ZE::GUIUtility::IsExitPassException(nullptr));
    EXPECT_TRUE(ZE::GUIUtility::EndGUIFromException(exit.Get()));

    // No callbacks are set in this test, so the two queries answer false, and the three calls
    // after them have to return without doing harm.
    EXPECT_FALSE(ZE::GUIUtility::ProcessEvent(5, 0));
    EXPECT_FALSE(ZE::GUIUtility::EndContainerGUIFromException(exit.Get()));
    ZE::GUIUtility::MarkGUIChanged();
    ZE::GUIUtility::TakeCapture();
    ZE::GUIUtility::RemoveCapture();

    // The end of a pass clears the temporary contents whatever the mode.
    for (int32_t mode : {1, 3})
    {
        // The text, image and text-with-image contents are three separate shared objects. All are
        // filled here at once, so clearing one cannot pass for clearing the others.
        Ref<ZE::GUIContent> temp = ZE::GUIContent::TempText(S("abc"));
        ASSERT_NE(temp->m_Tooltip.Get(), nullptr);
        EXPECT_EQ(temp->m_Tooltip->get_Length(), 0) << "a plain text has an empty tooltip";
        temp->m_Tooltip = S("tip");
        Ref<ZE::GUIContent> image = ZE::GUIContent::TempImage(nullptr);
        image->m_Tooltip = S("tip");
        Ref<ZE::GUIContent> textImage = ZE::GUIContent::get_tempTextImage();
        ASSERT_NE(textImage.Get(), nullptr);
        EXPECT_NE(textImage.Get(), temp.Get());
        EXPECT_NE(textImage.Get(), image.Get());
        textImage->m_Text = S("both");
        // A managed texture wrapper alone: the contents only hold it.
        textImage->m_Image = image->m_Image = rt::New<ZeruzEngine::Texture>();
        // Called directly, outside a pass: the clearing must not depend on a current event.
        ZE::GUIUtility::EndGUI(mode);
        EXPECT_EQ(temp->m_Text.Get(), nullptr) << mode;
        EXPECT_EQ(image->m_Image.Get(), nullptr) << mode;
        EXPECT_EQ(textImage->m_Text.Get(), nullptr) << mode;
        EXPECT_EQ(textImage->m_Image.Get(), nullptr) << mode;
        for (ZE::GUIContent* c : {temp.Get(), image.Get()})
        {
            ASSERT_NE(c->m_Tooltip.Get(), nullptr) << mode;
            EXPECT_EQ(c->m_Tooltip->get_Length(), 0) << "the tooltip is emptied, not removed";
        }
    }
}

struct TargetProbe : System::Object
{
    void OnGUI() {}
    static void Shown() {}
    ZERUZ_CLASS(TargetProbe, System::Object, "Game.dll", "GUITests", "TargetProbe")
    {
        // Both methods carry the same attribute and differ in being static or not, which is the
        // distinction the test is about.
        b.Method<&TargetProbe::OnGUI>("OnGUI").Attribute<ZE::GUITargetAttribute>().Method<&TargetProbe::Shown>("Shown").Attribute<ZE::GUITargetAttribute>();
    }
};

TEST_F(GUIControls, TheDisplayMaskComesFromAnInstanceMethodsAttributeOnly)
{
    System::Object* type = RuntimeTypeGetObject(&rt::ClassOf<TargetProbe>()->byval);
    // The attribute is given no display here, which reads as -1, and a method that is missing or
    // not searched gives -1 as well.
    EXPECT_EQ(ZE::GUITargetAttribute::GetGUITargetAttrValue(type, S("OnGUI")), -1) << "every display";
    EXPECT_EQ(ZE::GUITargetAttribute::GetGUITargetAttrValue(type, S("Shown")), -1) << "a static method is not searched";
    EXPECT_EQ(ZE::GUITargetAttribute::GetGUITargetAttrValue(type, S("Missing")), -1);
}

// --- contents and skins -----------------------------------------------------------

// The name table is built from the styles as they are at the build: the
// built-in names are given back to their slots, the later of two custom
// styles of one name wins, and a name set afterwards is found only once the
// skin is applied again.  The style for missing names stands out.
TEST_F(GUIControls, TheSkinsNameTableIsBuiltFromItsStylesAndTheErrorStyleStandsOut)
{
    Ref<ZE::GUISkin> skin = ZE::ScriptableObject::CreateInstance<ZE::GUISkin>();
    ASSERT_TRUE(skin);
    Ref<ZE::GUIStyle> first = ZE::GUIStyle::Make(), second = ZE::GUIStyle::Make();
    first->set_name(S("Panel").Get());
    second->set_name(S("PANEL").Get());
    // Slot 1 is left null on purpose, so building the table has to cope with a gap between two
    // styles.
    skin->customStyles = rt::NewArray<Ref<ZE::GUIStyle>>(3);
    (*skin->customStyles)[0] = first;
    (*skin->customStyles)[2] = second;
    skin->Apply();
    ASSERT_TRUE(skin->button);
    EXPECT_EQ(rt::ToUtf8(static_cast<System::String*>(skin->button->get_name())), "button");
    // "Panel" and "PANEL" are the same name once case is ignored; slot 2 is entered after slot 0
    // and replaces it.
    EXPECT_EQ(skin->FindStyle(S("panel")).Get(), second.Get()) << "the later custom style of one name";

    // Renames one built-in and one custom style behind the table's back; neither new name can be
    // found until Apply runs again.
    skin->button->set_name(S("Renamed").Get());
    first->set_name(S("Sidebar").Get());
    EXPECT_EQ(skin->FindStyle(S("renamed")).Get(), nullptr) << "the table holds the names of its build";
    EXPECT_EQ(skin->FindStyle(S("sidebar")).Get(), nullptr);
    skin->Apply();
    EXPECT_EQ(skin->FindStyle(S("Button")).Get(), skin->button.Get());
    // Apply writes the slot's own name back over "Renamed", whereas the custom style keeps the
    // name it was given.
    EXPECT_EQ(rt::ToUtf8(static_cast<System::String*>(skin->button->get_name())), "button") << "built-in names are given back";
    EXPECT_EQ(skin->FindStyle(S("SIDEBAR")).Get(), first.Get());

    LogCapture log;
    // FindStyle answers a missing name with null, whereas GetStyle steps in with the shared error
    // style, so callers have something to draw with.
    Ref<ZE::GUIStyle> error = skin->GetStyle(S("renamed"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error.Get(), ZE::GUISkin::get_errorStyle().Get());
    EXPECT_EQ(error->get_stretchHeight(), 1);
    Ref<ZE::GUIStyleState> normal = rt::New<ZE::GUIStyleState>();
    // Points the new state wrapper at state 0 of the error style, so the colour is read from the
    // style itself.
    normal->m_Ptr = error->GetStyleStatePtr(0);
    // Starts as all zeros, so the red and the alpha of 1 must have been written by the call.
    ZE::Color text(0, 0, 0, 0);
    normal->get_textColor_Injected(&text);
    EXPECT_EQ(text.r, 1.0f);
    EXPECT_EQ(text.g, 0.0f);
    EXPECT_EQ(text.b, 0.0f);
    EXPECT_EQ(text.a, 1.0f);

    // The plain pointer is kept because the managed object is still needed after the destruction,
    // when a script reference would refuse at "->". Its built-in styles are then freed one by one.
    ZE::GUISkin* raw = skin.Get();
    ZE::Object::DestroyImmediate(raw);
    for (int i = 0; i < ZE::GUISkin::kBuiltinCount; ++i)
        ZE::GUIStyle::Internal_Destroy(raw->Builtins()[i]->m_Ptr);
    ZE::GUIStyle::Internal_Destroy(first->m_Ptr);
    ZE::GUIStyle::Internal_Destroy(second->m_Ptr);
}

TEST_F(GUIControls, SkinsFindStylesIgnoringCaseAndCustomStylesWin)
{
    Ref<ZE::GUISkin> skin = ZE::ScriptableObject::CreateInstance<ZE::GUISkin>();
    ASSERT_TRUE(skin);
    // Makes the built-in styles without a call to Apply, and looking them up by name has to work
    // from there.
    skin->FillEmptySlots();
    EXPECT_EQ(skin->FindStyle(S("BUTTON")).Get(), skin->button.Get());
    EXPECT_EQ(skin->FindStyle(S("ScrollView")).Get(), skin->scrollView.Get());

    Ref<ZE::GUIStyle> custom = ZE::GUIStyle::Make();
    custom->set_name(S("Label").Get());
    skin->customStyles = rt::NewArray<Ref<ZE::GUIStyle>>(1);
    (*skin->customStyles)[0] = custom;
    skin->Apply();
    // The custom style takes over the name in the table, while code that uses the field directly
    // still gets the built-in one.
    EXPECT_EQ(skin->FindStyle(S("label")).Get(), custom.Get());
    EXPECT_NE(skin->label.Get(), custom.Get()) << "the built-in field keeps its own style";

    LogCapture log;
    Ref<ZE::GUIStyle> first = skin->GetStyle(S("nothing"));
    // Asked twice for the same missing name: the style is shared, but the warning is not held back
    // the second time.
    Ref<ZE::GUIStyle> second = skin->GetStyle(S("nothing"));
    EXPECT_TRUE(first);
    EXPECT_EQ(first.Get(), second.Get()) << "the one error style";
    EXPECT_EQ(Logged("Unable to find style 'nothing'"), 2u) << "a warning on every call";

    Ref<ZE::GUIContent> temp = ZE::GUIContent::TempText(S("abc"));
    ZE::GUIContent::ClearTempContents();
    EXPECT_EQ(temp->m_Text.Get(), nullptr);

    // Making a skin current calls the skin-changed callback when one is set.
    static int s_SkinChanges;
    // A static lets the callback below do without a capture. It keeps its value when the test is
    // repeated in one process, so it is set back here.
    s_SkinChanges = 0;
    ZE::GUISkin::skinChanged = [] { ++s_SkinChanges; };
    skin->MakeCurrent();
    EXPECT_EQ(ZE::GUISkin::s_Current.Get(), skin.Get());
    EXPECT_EQ(s_SkinChanges, 1);
    ZE::GUISkin::skinChanged = nullptr;
    // Without a callback the skin is still made current and the count stays at 1.
    skin->MakeCurrent();
    EXPECT_EQ(s_SkinChanges, 1);
    // Let go before the skin is destroyed, so the current skin is not one that no longer exists.
    ZE::GUISkin::s_Current = nullptr;

    ZE::GUISkin* raw = skin.Get();
    ZE::Object::DestroyImmediate(raw);
    // A destroyed skin gives null even for a built-in name, not the error style, and logs its own
    // message once.
    EXPECT_EQ(raw->GetStyle(S("button")).Get(), nullptr);
    EXPECT_EQ(Logged("destroyed skin"), 1u);
    for (int i = 0; i < ZE::GUISkin::kBuiltinCount; ++i)
        ZE::GUIStyle::Internal_Destroy(raw->Builtins()[i]->m_Ptr);
    ZE::GUIStyle::Internal_Destroy(custom->m_Ptr);
}

// What the engine's constructors give a new skin and a new text editor.
TEST_F(GUIControls, NewSkinsHoldTheirSettingsAndOneEmptyCustomSlotAndNewTextEditorsStartEmpty)
{
    Ref<ZE::GUISkin> skin = ZE::ScriptableObject::CreateInstance<ZE::GUISkin>();
    ASSERT_TRUE(skin);
    ASSERT_TRUE(skin->customStyles);
    EXPECT_EQ(skin->customStyles->get_Length(), 1);
    // The array exists with room for one style, but the slot itself is null.
    EXPECT_FALSE((*skin->customStyles)[0]);
    Ref<ZE::GUISkinSettings> settings = skin->get_settings();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->m_DoubleClickSelectsWord);
    EXPECT_TRUE(settings->m_TripleClickSelectsLine);
    EXPECT_EQ(settings->m_CursorColor, ZE::Color(1, 1, 1, 1));
    EXPECT_EQ(settings->m_CursorFlashSpeed, -1);
    EXPECT_EQ(settings->m_SelectionColor, ZE::Color(0.5f, 0.5f, 1, 1));
    ZE::Object::DestroyImmediate(skin.Get());

    // Made the way the engine makes it: allocated, then its constructor.
    auto* editor = static_cast<ZE::TextEditor*>(rt::NewObject(rt::ClassOf<ZE::TextEditor>()));
    System::Object* failure = nullptr;
    // An exception from the constructor would be stored in failure, not thrown, so it has to be
    // checked before the fields are.
    RuntimeObjectInit(editor, &failure);
    ASSERT_EQ(failure, nullptr);
    EXPECT_FALSE(editor->keyboardOnScreen);
    EXPECT_EQ(editor->controlID, 0);
    // The style is the shared empty one, while the content below must not be shared: text typed
    // into one editor would otherwise show up wherever the empty content is used.
    EXPECT_EQ(editor->style.Get(), ZE::GUIStyle::get_none().Get());
    EXPECT_FALSE(editor->multiline || editor->hasHorizontalCursorPos || editor->isPasswordField);
    EXPECT_EQ(editor->scrollOffset, ZE::Vector2(0, 0));
    ASSERT_TRUE(editor->m_Content);
    EXPECT_NE(editor->m_Content.Get(), ZE::GUIContent::get_none().Get()) << "a content of its own";
    EXPECT_EQ(editor->m_CursorIndex, 0);
    EXPECT_EQ(editor->m_iAltCursorPos, -1);
}

// --- per-control state, sliders and scrollbars ------------------------------------

TEST_F(GUIControls, AStateObjectOfAnotherClassUnderTheIdIsReplacedByAFreshOne)
{
    ZE::ScrollViewState* first = ZE::GUIUtility::GetControlStateObject<ZE::ScrollViewState>(7);
    first->scrollPosition = ZE::Vector2(3, 4);
    EXPECT_EQ(ZE::GUIUtility::GetControlStateObject<ZE::ScrollViewState>(7), first) << "kept while the class matches";
    // Same id, other class: the record found under 7 does not fit, so a new one takes its place.
    ZE::SliderState* slider = ZE::GUIUtility::GetControlStateObject<ZE::SliderState>(7);
    EXPECT_EQ(slider->rt_class, rt::ClassOf<ZE::SliderState>());
    EXPECT_FALSE(slider->isDragging);
    ZE::ScrollViewState* again = ZE::GUIUtility::GetControlStateObject<ZE::ScrollViewState>(7);
    // The first record was dropped at the switch and does not come back when its class is asked
    // for again, so the position (3, 4) is gone.
    EXPECT_NE(again, first);
    EXPECT_EQ(again->scrollPosition.x, 0.0f) << "a fresh record is zeroed";
}

double g_FakeNow = 0;
// Stands in for the GUI's clock, in milliseconds, so tests can step through waiting times without
// waiting. It is a plain function over a global because s_Now is set to a function's address.
double FakeNow() { return g_FakeNow; }

// Styles whose padding gives the thumb its length along a horizontal track.
struct SliderStyles
{
    Ref<ZE::GUIStyle> track = ZE::GUIStyle::Make(), thumb = ZE::GUIStyle::Make();
    explicit SliderStyles(int32_t thumbLength)
    {
        // The length is split over the left and right padding. The right side takes the remainder,
        // so an odd length such as 5 becomes 2 and 3 and still adds up.
        int32_t padding[4] = {thumbLength / 2, thumbLength - thumbLength / 2, 0, 0};
        // Side set 2 is the padding; Fixed further down uses 1 for the margins.
        thumb->AssignRectOffset(2, padding);
    }
    ~SliderStyles()
    {
        ZE::GUIStyle::Internal_Destroy(track->m_Ptr);
        ZE::GUIStyle::Internal_Destroy(thumb->m_Ptr);
    }
};

TEST_F(GUIControls, AReversedSliderStillMovesItsThumbWithTheDrag)
{
    // Track 110 wide, thumb 10: 100 pixels over the values 10 down to 0.
    SliderStyles styles(10);
    // The range runs from 10 on the left down to 0 on the right, so the value 10 places the thumb
    // at x 0 to 10, under the press at x 5.
    float value = 10;
    auto slider = [&] { value = ZE::GUI::Slider(ZE::Rect(0, 0, 110, 20), value, 0, 10, 0, styles.track, styles.thumb, true, 0); };
    Pass(InputEvent::kMouseDown, 5, 10, slider);
    EXPECT_EQ(value, 10.0f) << "the press grabs the thumb at the track's left end";
    Pass(InputEvent::kMouseDrag, 55, 10, slider);
    EXPECT_FLOAT_EQ(value, 5.0f) << "50 pixels at -10 pixels a unit";
    // 195 pixels from the press would make -9.5, so the clamp has to work at the far end, which is
    // the smaller number here.
    Pass(InputEvent::kMouseDrag, 200, 10, slider);
    EXPECT_FLOAT_EQ(value, 0.0f) << "clamped to the range";
    Pass(InputEvent::kMouseUp, 200, 10, slider);
    EXPECT_EQ(ZE::GUIUtility::Internal_GetHotControl(), 0);
}

TEST_F(GUIControls, ANarrowThumbIsGrabbedWithinTwelvePoints)
{
    // One pixel a unit; the 4-wide thumb of value 50 covers 50..54, its hit
    // area 46..58.
    SliderStyles styles(4);
    struct Case
    {
        float x;
        float expected;
    };
    // Inside the hit area the press grabs the thumb and the value stays 50. Just outside it the
    // thumb jumps to be centred on the pointer: 45.5 less half the thumb's 4 gives 43.5, and 58.5
    // gives 56.5.
    const Case cases[] = {{46.5f, 50}, {57.5f, 50}, {45.5f, 45.5f - 2}, {58.5f, 58.5f - 2}};
    for (const Case& c : cases)
    {
        float value = 50;
        Pass(InputEvent::kMouseDown, c.x, 10, [&] {
            value = ZE::GUI::Slider(ZE::Rect(0, 0, 104, 20), value, 0, 0, 100, styles.track, styles.thumb, true, 0);
        });
        EXPECT_FLOAT_EQ(value, c.expected) << c.x;
        // The press is never released in these cases, so the mouse is given up by hand before the
        // next one.
        ZE::GUIUtility::Internal_SetHotControl(0);
    }
}

TEST_F(GUIControls, AHeldTrackClickPagesTowardsThePointerUntilTheThumbReachesIt)
{
    // Kept so the replaced clock can be put back at the end; it is shared with the other tests.
    const auto clock = ZE::GUI::s_Now;
    ZE::GUI::s_Now = &FakeNow;
    g_FakeNow = 1000;
    // Size 10 over 0..100 on a 110-wide track: 1.1 pixels a unit, the thumb
    // 11 wide; each page is 9.
    SliderStyles styles(0);
    float value = 0;
    auto slider = [&] { value = ZE::GUI::Slider(ZE::Rect(0, 0, 110, 20), value, 10, 0, 100, styles.track, styles.thumb, true, 0); };
    Pass(InputEvent::kMouseDown, 100, 10, slider);
    EXPECT_FLOAT_EQ(value, 9.0f) << "the click pages at once";
    g_FakeNow += 100;
    Pass(InputEvent::kRepaint, 100, 10, slider);
    EXPECT_FLOAT_EQ(value, 9.0f) << "no repeat before 250 ms";
    // Together with the 100 above this is exactly 250 ms after the click, the first moment at
    // which a repeat is due.
    g_FakeNow += 150;
    std::vector<float> pages;
    // Steps 30 ms at a time until the slider lets go of the mouse. The limit of 20 keeps a slider
    // that never does from looping for good.
    for (int i = 0; i < 20 && ZE::GUIUtility::Internal_GetHotControl() != 0; ++i, g_FakeNow += 30)
    {
        Pass(InputEvent::kRepaint, 100, 10, slider);
        pages.push_back(value);
    }
    // 9 a page up to 81, where the thumb (89.1..100.1) reaches the pointer
    // and the click lets go.
    EXPECT_EQ(pages.size(), 9u);
    EXPECT_NEAR(value, 81.0f, 1e-4f);
    EXPECT_EQ(ZE::GUIUtility::Internal_GetHotControl(), 0);
    ZE::GUI::s_Now = clock;
}

TEST_F(GUIControls, AHeldStepButtonStepsOnThePressAfter250MsThenEvery30Ms)
{
    const auto clock = ZE::GUI::s_Now;
    ZE::GUI::s_Now = &FakeNow;
    g_FakeNow = 5000;
    // Remembers which step button is being held, so a value from an earlier test must not make
    // this press look like a continued one.
    ZE::GUI::s_ScrollControlId = 0;
    Ref<ZE::GUIStyle> style = ZE::GUIStyle::Make();
    bool stepped = false;
    auto button = [&] { stepped = ZE::GUI::ScrollbarStepButton(99, ZE::Rect(0, 0, 16, 16), style); };
    Pass(InputEvent::kMouseDown, 8, 8, button);
    struct Step
    {
        double at;
        bool steps;
    };
    // The press at 5000 steps at once, the next step is due at 5250, and from there one follows
    // every 30 ms at 5280 and 5310. The times in between, 5249 and 5270, lie just before a step is
    // due.
    const Step steps[] = {{5000, true}, {5100, false}, {5249, false}, {5250, true}, {5270, false}, {5280, true}, {5310, true}};
    for (const Step& s : steps)
    {
        g_FakeNow = s.at;
        Pass(InputEvent::kRepaint, 8, 8, button);
        EXPECT_EQ(stepped, s.steps) << s.at;
    }
    Pass(InputEvent::kMouseUp, 8, 8, button);
    // Far later than any step would have been due, so only the release can explain that nothing
    // happens.
    g_FakeNow = 6000;
    Pass(InputEvent::kRepaint, 8, 8, button);
    EXPECT_FALSE(stepped) << "released";
    ZE::GUI::s_Now = clock;
    ZE::GUIStyle::Internal_Destroy(style->m_Ptr);
}

TEST_F(GUIControls, RotatingAboutAPointKeepsThePointAndTurnsTheRest)
{
    ZE::Matrix4x4 m;
    Pass(InputEvent::kRepaint, 0, 0, [&] {
        ZE::GUIUtility::RotateAroundPoint(90, ZE::Vector2(10, 20));
        m = ZE::GUI::get_matrix();
        // The matrix is shared GUI state, so the rotation is taken back once it has been copied
        // out.
        ZE::GUI::set_matrix(ZE::Matrix4x4::get_identity());
    });
    // The pivot is moved to the origin, turned and moved back, so it must map to itself. A point 1
    // to its right keeps that distance and goes to (10, 21), which is below because y grows
    // downwards in the GUI.
    const ZE::Vector3 pivot = m.MultiplyPoint(ZE::Vector3(10, 20, 0)), right = m.MultiplyPoint(ZE::Vector3(11, 20, 0));
    EXPECT_NEAR(pivot.x, 10, 1e-4);
    EXPECT_NEAR(pivot.y, 20, 1e-4);
    // A quarter turn about z takes one point right of the pivot to one below it.
    EXPECT_NEAR(right.x, 10, 1e-4);
    EXPECT_NEAR(right.y, 21, 1e-4);
}

// --- scroll views -----------------------------------------------------------------

struct BarStyles
{
    Ref<ZE::GUIStyle> horizontal = ZE::GUIStyle::Make(), vertical = ZE::GUIStyle::Make();
    BarStyles()
    {
        // Written straight into the native styles. The bars' thickness then comes from these two
        // numbers, 15 high and 12 wide, and the expected view sizes follow from them.
        static_cast<GUIStyle*>(horizontal->m_Ptr)->m_FixedHeight = 15;
        static_cast<GUIStyle*>(vertical->m_Ptr)->m_FixedWidth = 12;
        // Handed to the list that TearDown empties, so this struct needs no destructor, unlike
        // SliderStyles.
        g_MadeStyles.push_back(horizontal->m_Ptr);
        g_MadeStyles.push_back(vertical->m_Ptr);
    }
};

TEST_F(GUIControls, AWideScrollViewShowsItsHorizontalBarAndThenTheVerticalOneWhenTheRestNoLongerFits)
{
    BarStyles bars;
    struct Case
    {
        const char* what;
        float contentHeight;
        float visibleWidth, visibleHeight;
    };
    // 300 wide in 200: the horizontal bar takes 15 of the 100 height; 90 of
    // content then no longer fits in 85, so the vertical bar takes 12.
    const Case cases[] = {{"content 80 high fits above the bar", 80, 200, 85}, {"content 90 high does not", 90, 188, 85}};
    for (const Case& c : cases)
    {
        ZE::Rect clip;
        Pass(InputEvent::kRepaint, 500, 500, [&] {
            ZE::GUI::BeginScrollView(ZE::Rect(0, 0, 200, 100), ZE::Vector2(0, 0), ZE::Rect(0, 0, 300, c.contentHeight), false, false,
                                     bars.horizontal, bars.vertical, ZE::GUIStyle::get_none());
            // Read between Begin and End, because the view's clip is in force only there.
            ZE::GUIClip::get_visibleRect_Injected(&clip);
            ZE::GUI::EndScrollView();
        });
        EXPECT_EQ(clip.m_Width, c.visibleWidth) << c.what;
        EXPECT_EQ(clip.m_Height, c.visibleHeight) << c.what;
    }
}

TEST_F(GUIControls, TheWheelScrollsTwentyPointsAUnitWithinTheRangeAndOffsetsRoundToEven)
{
    BarStyles bars;
    auto view = [&](ZE::Vector2 at) {
        ZE::Vector2 got;
        ZE::Vector2 origin(0, 0), shown;
        got = ZE::GUI::BeginScrollView(ZE::Rect(0, 0, 200, 100), at, ZE::Rect(0, 0, 200, 400), false, false, ZE::GUIStyle::get_none(),
                                       ZE::GUIStyle::get_none(), ZE::GUIStyle::get_none());
        // Maps the content's origin out to the screen. The view starts at (0, 0), so what comes
        // back is the scroll offset as it is applied, with its sign turned round.
        ZE::GUIClip::Unclip_Vector2_Injected(&origin, &shown);
        ZE::GUI::EndScrollView();
        return std::make_pair(got, shown);
    };
    struct Case
    {
        float wheel;
        float from;
        float expected;
    };
    // The content is 300 taller than the view.
    const Case cases[] = {{1.5f, 0, 30}, {-1.5f, 10, 0}, {20, 100, 300}};
    for (const Case& c : cases)
    {
        Pass(InputEvent::kScrollWheel, 50, 50, [&] {
            // Pass has no argument for the wheel, so the amount is put into the current event
            // before the view sees it.
            static_cast<InputEvent*>(ZE::Event::get_current()->m_Ptr)->delta[1] = c.wheel;
            view(ZE::Vector2(0, c.from));
        });
        ZE::Vector2 next;
        // The wheel pass's own result is ignored. This pass hands in the old position again and
        // has to get the scrolled one back, so the view must have kept it between the two events.
        Pass(InputEvent::kRepaint, 50, 50, [&] { next = view(ZE::Vector2(0, c.from)).first; });
        EXPECT_EQ(next.y, c.expected) << c.wheel << " from " << c.from;
    }
    ZE::Vector2 shown;
    Pass(InputEvent::kRepaint, 50, 50, [&] { shown = view(ZE::Vector2(0, 10.5f)).second; });
    EXPECT_EQ(shown.y, -10.0f) << "a scroll of 10.5 offsets the content by -10";
}

// --- automatic layout -------------------------------------------------------------

// An entry of a fixed size range, a style with the given margins and
// stretch weight, as a layout call would add.
std::vector<void*> g_MadeStyles;  // destroyed at the end of each test

// The margins are given as left, right, top, bottom, so {0, 6, 0, 0} is a right margin of 6. The
// one stretch weight applies to both width and height.
Ref<ZE::GUILayoutEntry> Fixed(float minW, float maxW, float minH, float maxH, int32_t stretch = 0, ZE::GUIStyle::Sides margin = {0, 0, 0, 0})
{
    Ref<ZE::GUIStyle> style = ZE::GUIStyle::Make();
    // The entry goes on using the style after this function returns, so freeing the style is left
    // to TearDown.
    g_MadeStyles.push_back(style->m_Ptr);
    int32_t sides[4] = {margin.left, margin.right, margin.top, margin.bottom};
    style->AssignRectOffset(1, sides);
    Ref<ZE::GUILayoutEntry> e = rt::New<ZE::GUILayoutEntry>(minW, maxW, minH, maxH, style);
    e->stretchWidth = e->stretchHeight = stretch;
    return e;
}

// Builds a group directly, without a layout pass, so a test can call the measuring and placing
// steps one by one.
Ref<ZE::GUILayoutGroup> Group(bool vertical, std::vector<Ref<ZE::GUILayoutEntry>> children, float spacing = 0)
{
    Ref<ZE::GUILayoutGroup> g = rt::New<ZE::GUILayoutGroup>();
    g->vertical = vertical;
    g->spacing = spacing;
    for (auto& c : children)
        g->AddEntry(c);
    return g;
}

TEST_F(GUIControls, GroupsMeasureTheirChildrenWithSpacingCollapsedMarginsAndPadding)
{
    Ref<ZE::GUILayoutGroup> spaced = Group(false, {Fixed(10, 10, 5, 5), Fixed(10, 10, 5, 5), Fixed(10, 10, 5, 5)}, 4);
    spaced->MeasureWidth();
    EXPECT_EQ(spaced->childrenMinWidth, 38.0f) << "30 and two spacings of 4";

    Ref<ZE::GUILayoutGroup> margins = Group(false, {Fixed(10, 10, 5, 5, 0, {0, 6, 0, 0}), Fixed(10, 10, 5, 5, 0, {4, 0, 0, 0})});
    margins->MeasureWidth();
    EXPECT_EQ(margins->childrenMinWidth, 26.0f) << "neighbouring margins 6 and 4 collapse to 6";

    // The row takes the height of its tallest child, 30. The top margins 2 and 8 are left out of
    // it.
    Ref<ZE::GUILayoutGroup> row = Group(false, {Fixed(20, 20, 20, 20, 0, {0, 0, 2, 0}), Fixed(20, 20, 30, 30, 0, {0, 0, 8, 0})});
    row->MeasureHeight();
    EXPECT_EQ(row->childrenMinHeight, 30.0f) << "a side-by-side group adds no vertical margins";
    // With their left margins the children reach 2 + 20 = 22 and 8 + 30 = 38. The smallest left
    // margin, 2, belongs to the group's outside, so 36 remains.
    Ref<ZE::GUILayoutGroup> column = Group(true, {Fixed(20, 20, 5, 5, 0, {2, 0, 0, 0}), Fixed(30, 30, 5, 5, 0, {8, 0, 0, 0})});
    column->MeasureWidth();
    EXPECT_EQ(column->childrenMinWidth, 36.0f) << "38 less the smallest left margin";

    Ref<ZE::GUIStyle> padded = ZE::GUIStyle::Make();
    g_MadeStyles.push_back(padded->m_Ptr);
    int32_t padding[4] = {3, 5, 0, 0};
    padded->AssignRectOffset(2, padding);
    Ref<ZE::GUILayoutGroup> empty = Group(true, {});
    empty->set_style(padded);
    empty->MeasureWidth();
    EXPECT_EQ(empty->minWidth, 8.0f);
    EXPECT_EQ(empty->maxWidth, 8.0f) << "an empty group measures to its padding";
}

TEST_F(GUIControls, GroupsShareTheSurplusByStretchWeightAndRoundPositionsToEven)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> weights;
        float width;
        std::vector<float> widths;
    };
    // Children of no size of their own: the surplus is the whole width.
    const Case cases[] = {
        {"weights 1 and 3 in 200 over a maximum of 100", {}, 200, {75, 125}},
        {"a flexible space beside a weight-1 child", {1, 10000}, 10001, {1, 10000}},
        {"a flexible space between two weight-1 buttons", {1, 10000, 1}, 10002, {1, 10000, 1}},
    };
    for (const Case& c : cases)
    {
        std::vector<Ref<ZE::GUILayoutEntry>> children;
        if (c.weights.empty())
            children = {Fixed(50, 50, 5, 5, 1), Fixed(50, 50, 5, 5, 3)};
        else
            for (int32_t w : c.weights)
            {
                children.push_back(Fixed(0, 0, 5, 5, w));
                // The entry with the weight 10000 plays the flexible space, which takes no part in
                // the margins between its neighbours.
                children.back()->takesMargins = w != 10000;
            }
        Ref<ZE::GUILayoutGroup> g = Group(false, children);
        // Measuring comes first, because placing shares out the width on the basis of the sizes
        // measured here.
        g->MeasureWidth();
        g->PlaceHorizontal(0, c.width);
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_EQ(g->At(static_cast<int32_t>(i))->rect.m_Width, c.widths[i]) << c.what << " child " << i;
    }

    EXPECT_EQ(ZE::RoundHalfEven(10.5f), 10.0f);
    EXPECT_EQ(ZE::RoundHalfEven(11.5f), 12.0f);
    EXPECT_EQ(ZE::RoundHalfEven(-2.5f), -2.0f);
    Ref<ZE::GUILayoutGroup> g = Group(false, {Fixed(1, 1, 5, 5), Fixed(1, 1, 5, 5)});
    g->MeasureWidth();
    // The children would sit at 10.5 and 11.5. Rounding each to the even neighbour gives 10 and
    // 12, not 11 and 12 as rounding up would.
    g->PlaceHorizontal(10.5f, 2);
    EXPECT_EQ(g->At(0)->rect.m_XMin, 10.0f);
    EXPECT_EQ(g->At(1)->rect.m_XMin, 12.0f) << "11.5 goes to the even neighbour";
}

TEST_F(GUIControls, EntriesSumTheirMarginsAndGroupsDescribeTheirChildrenIndented)
{
    Ref<ZE::GUILayoutEntry> wide = Fixed(10, 30, 5, 5, 1, {2, 3, 4, 5});
    EXPECT_EQ(wide->get_horizontalMargins(), 5);
    EXPECT_EQ(wide->get_verticalMargins(), 9);
    Ref<ZE::GUILayoutGroup> column = Group(true, {wide, Fixed(10, 10, 5, 5)});
    EXPECT_TRUE(column->uniformSize);
    // Set apart from the children's margins of 2 and 3, so the sum 7 can only come from the
    // group's own values.
    column->ownLeftMargin = 1;
    column->ownRightMargin = 6;
    EXPECT_EQ(column->get_horizontalMargins(), 7) << "a group's margins are its own";

    // The layout order: width measured, height measured, then both placed. ToString prints the
    // results, so all four steps have to run before it.
    column->MeasureWidth();
    column->MeasureHeight();
    column->PlaceHorizontal(0, 40);
    column->PlaceVertical(0, 20);
    const std::string text = rt::ToUtf8(column->ToString().Get());
    std::vector<std::string> lines;
    // Going on while at equals the size also takes in a last line without a line break; setting
    // next to the end of the text then stops the loop.
    for (size_t at = 0, next; at <= text.size(); at = next + 1)
    {
        next = text.find('\n', at);
        if (next == std::string::npos)
            next = text.size();
        lines.push_back(text.substr(at, next - at));
    }
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_EQ(lines[0].compare(0, 17, "\"\" GUILayoutGroup"), 0) << "the unnamed style, then the class: " << lines[0];
    EXPECT_NE(lines[0].find("children min height 15"), std::string::npos) << "5 + 5 with the larger of 5 and 0 between: " << lines[0];
    EXPECT_EQ(lines[1].compare(0, 7, "    \"\" "), 0) << "children are indented by four: " << lines[1];
    EXPECT_NE(lines[1].find("GUILayoutEntry"), std::string::npos);
    // The group is 40 wide and the margins are 2 and 3, so the stretching child runs from 2 to 40
    // - 3 = 37.
    EXPECT_NE(lines[1].find("x 2-37"), std::string::npos) << "placed inside its margins: " << lines[1];
    EXPECT_NE(lines[1].find("W 10-30+"), std::string::npos) << "a stretching width is marked: " << lines[1];
    // The blank after the range shows that the plus sign is missing for a child without stretch.
    EXPECT_NE(lines[2].find("W 10-10 "), std::string::npos) << lines[2];
    EXPECT_EQ(ZE::GUILayoutEntry::debugIndent, 0) << "the indent is given back";
}

TEST_F(GUIControls, GroupsAreMadeOfTheAskedClassAndOtherClassesAreRefused)
{
    Ref<ZE::GUILayoutGroup> scroll = ZE::GUILayoutUtilityCalls::CreateGroupOfType(rt::ClassOf<ZE::GUIScrollGroup>());
    // Compares the exact class, because a plain GUILayoutGroup would also fit the reference type.
    ASSERT_EQ(scroll->rt_class, rt::ClassOf<ZE::GUIScrollGroup>());
    EXPECT_EQ(scroll->windowId, -1) << "made by its constructor";
    EXPECT_TRUE(scroll->vertical);
    EXPECT_EQ(ZE::GUILayoutUtilityCalls::CreateGroupOfType(rt::ClassOf<ZE::GUILayoutGroup>())->rt_class, rt::ClassOf<ZE::GUILayoutGroup>());
    std::string message;
    // An entry is a layout class but not a group, so it has to be turned down, with its class
    // named in the message.
    EXPECT_EQ(apitest::Thrown([] { ZE::GUILayoutUtilityCalls::CreateGroupOfType(rt::ClassOf<ZE::GUILayoutEntry>()); }, &message),
              "ArgumentException");
    EXPECT_NE(message.find("GUILayoutEntry"), std::string::npos) << message;
}

float Width320() { return 320; }
float Height200() { return 200; }

// Adds automatic layout to the fixture, on a screen fixed at 320 by 200. A test runs the same code
// first as a Layout pass, which collects the entries and lays them out, and then as a Repaint
// pass, which hands out the rects in the same order.
class GUILayoutPasses : public GUIControls
{
protected:
    void SetUp() override
    {
        GUIControls::SetUp();
        ZE::GUILayoutUtilityCalls::s_ScreenWidth = &Width320;
        ZE::GUILayoutUtilityCalls::s_ScreenHeight = &Height200;
        style = ZE::GUIStyle::Make();
    }
    void TearDown() override
    {
        // Freed before the base TearDown, which takes down the GUI module.
        ZE::GUIStyle::Internal_Destroy(style->m_Ptr);
        GUIControls::TearDown();
    }
    // A pass of an owner with automatic layout, as the engine runs it.
    int64_t LayoutPass(int64_t type, const std::function<void()>& code, int32_t owner = 41)
    {
        return Pass(type, 0, 0, [&] {
            // The owner number selects the layout record, so a Repaint pass finds what the Layout
            // pass of the same owner has stored. The default owner 41 links the passes of a test.
            ZE::GUIUtility::BeginGUI(0, owner, 1);
            code();
            ZE::GUIUtility::EndGUI(1);
        });
    }
    Ref<ZE::GUIStyle> style;
};

void ExpectRect(const ZE::Rect& r, float x, float y, float w, float h, const char* what)
{
    // Compared for equality without a tolerance, as the layouts checked with it give whole
    // numbers.
    EXPECT_EQ(r.m_XMin, x) << what;
    EXPECT_EQ(r.m_YMin, y) << what;
    EXPECT_EQ(r.m_Width, w) << what;
    EXPECT_EQ(r.m_Height, h) << what;
}

TEST_F(GUILayoutPasses, AReservedRectIsAPlaceholderInLayoutAndPlacedInRepaint)
{
    ZE::Rect got;
    LayoutPass(InputEvent::kLayout, [&] { got = ZE::GUILayoutUtilityCalls::GetRect(40, 40, 20, 20, style, nullptr); });
    ExpectRect(got, 0, 0, 1, 1, "the Layout event");
    LayoutPass(InputEvent::kRepaint, [&] { got = ZE::GUILayoutUtilityCalls::GetRect(40, 40, 20, 20, style, nullptr); });
    // The root measures to its one child, 40 wide, within the 320 of the
    // screen.
    ExpectRect(got, 0, 0, 40, 20, "the entry in Repaint");

    // An empty Layout pass replaces the owner's entries, so the Repaint pass that follows has
    // nothing to hand out for its call.
    LayoutPass(InputEvent::kLayout, [&] {});
    std::string thrown;
    LayoutPass(InputEvent::kRepaint, [&] {
        // Caught inside the pass, so that EndGUI and the closing calls of Pass still run.
        thrown = apitest::Thrown([&] { ZE::GUILayoutUtilityCalls::GetRect(40, 40, 20, 20, style, nullptr); });
    });
    EXPECT_EQ(thrown, "ArgumentException") << "a call made only in Repaint runs past the entries";
}

TEST_F(GUILayoutPasses, AnAreaPlacesItsChildrenFromItsOwnOrigin)
{
    ZE::Rect got, visible;
    ZE::Vector2 origin(0, 0), screen;
    auto area = [&] {
        ZE::GUILayout::BeginArea(ZE::Rect(10, 20, 200, 100));
        got = ZE::GUILayoutUtilityCalls::GetRect(50, 50, 10, 10, style, nullptr);
        ZE::GUIClip::get_visibleRect_Injected(&visible);
        ZE::GUIClip::Unclip_Vector2_Injected(&origin, &screen);
        ZE::GUILayout::EndArea();
    };
    LayoutPass(InputEvent::kLayout, area);
    LayoutPass(InputEvent::kRepaint, area);
    // The child asked for a width of 50 but gets the area's full 200, while its height stays 10.
    // Its position counts from the area's corner and not from the screen's.
    ExpectRect(got, 0, 0, 200, 10, "the child inside the area");
    EXPECT_EQ(visible.m_Width, 200.0f);
    EXPECT_EQ(visible.m_Height, 100.0f);
    // Unclip, called inside the area, takes the local (0, 0) back to the screen and shows where
    // the area really is.
    EXPECT_EQ(screen.x, 10.0f) << "the area's origin on the screen";
    EXPECT_EQ(screen.y, 20.0f);
}

TEST_F(GUILayoutPasses, TheLastRectRightAfterBeginningAGroupIsAPlaceholderWithAnError)
{
    ZE::Rect last;
    auto code = [&] {
        ZE::GUILayout::BeginHorizontal();
        last = ZE::GUILayoutUtilityCalls::GetLastRect();
        ZE::GUILayout::EndHorizontal();
    };
    LayoutPass(InputEvent::kLayout, code);
    // Starts after the Layout pass, so the count below covers the Repaint pass alone.
    LogCapture log;
    LayoutPass(InputEvent::kRepaint, code);
    ExpectRect(last, 0, 0, 1, 1, "right after BeginHorizontal");
    EXPECT_EQ(Logged("You cannot call GetLast immediately after beginning a group."), 1u);
}

TEST_F(GUILayoutPasses, OwnerAndWindowRecordsOfTheSameNumberAreApart)
{
    // The second argument picks windows or owners. The number 5 is used in both, so a single
    // shared table would give the same record twice.
    Ref<ZE::LayoutRecord> owner = ZE::GUILayoutUtilityCalls::SelectLayoutRecord(5, false);
    Ref<ZE::LayoutRecord> window = ZE::GUILayoutUtilityCalls::SelectLayoutRecord(5, true);
    EXPECT_NE(owner.Get(), window.Get());
    EXPECT_NE(owner->root.Get(), window->root.Get());
    EXPECT_EQ(ZE::GUILayoutUtilityCalls::SelectLayoutRecord(5, false).Get(), owner.Get());
}

TEST_F(GUILayoutPasses, EndGUIOnRepaintLaysNothingOutButReselectsTheOwnerAndClearsTheContents)
{
    LayoutPass(InputEvent::kLayout, [&] { ZE::GUILayoutUtilityCalls::GetRect(40, 40, 20, 20, style, nullptr); });
    Ref<ZE::LayoutRecord> record = ZE::GUILayoutUtilityCalls::SelectLayoutRecord(41, false);
    const float placed = record->root->At(0)->rect.m_Width;
    // Selects some other record, so that the owner's being current again at the end has to be the
    // work of EndGUI.
    ZE::GUILayoutUtilityCalls::SelectLayoutRecord(99, true);
    // Uses Pass and not LayoutPass: with no BeginGUI, nothing else selects the owner's record
    // before EndGUI.
    Pass(InputEvent::kRepaint, 0, 0, [&] {
        Ref<ZE::GUIContent> temp = ZE::GUIContent::TempText(S("abc"));
        // A mark that a new layout would overwrite with 40, the width the entry was given before.
        record->root->At(0)->rect.m_Width = 7;
        ZE::GUIUtility::EndGUI(1);
        EXPECT_EQ(temp->m_Text.Get(), nullptr);
    });
    EXPECT_EQ(record->root->At(0)->rect.m_Width, 7.0f) << "no layout ran";
    EXPECT_EQ(ZE::GUILayoutUtilityCalls::Current()->root.Get(), record->root.Get()) << "the owner's record is selected again";
    EXPECT_EQ(placed, 40.0f);
    // The event is a Layout one this time, so it is the mode alone that keeps the layout from
    // running.
    Pass(InputEvent::kLayout, 0, 0, [&] { ZE::GUIUtility::EndGUI(3); });
    EXPECT_EQ(record->root->At(0)->rect.m_Width, 7.0f) << "mode 3 lays nothing out";
}

TEST_F(GUILayoutPasses, ALayoutScrollViewOfTallContentReportsItsViewHeightAndShowsTheVerticalBar)
{
    BarStyles bars;
    Ref<ZE::GUIScrollGroup> group;
    ZE::Rect clip;
    auto code = [&] {
        ZE::GUILayout::BeginArea(ZE::Rect(0, 0, 200, 300));
        ZE::GUILayout::BeginScrollView(ZE::Vector2(0, 0), false, false, bars.horizontal, bars.vertical, ZE::GUIStyle::get_none());
        // Right after BeginScrollView the current root is the view's own group. The cast gives
        // null for any other class, which the ASSERT_TRUE below would catch.
        group = dynamic_cast<ZE::GUIScrollGroup*>(ZE::GUILayoutUtilityCalls::Current()->root.Get());
        ZE::GUILayoutUtilityCalls::GetRect(100, 100, 500, 500, style, nullptr);
        ZE::GUIClip::get_visibleRect_Injected(&clip);
        ZE::GUILayout::EndScrollView();
        ZE::GUILayout::EndArea();
    };
    LayoutPass(InputEvent::kLayout, code);
    LayoutPass(InputEvent::kRepaint, code);
    ASSERT_TRUE(group);
    // The content is 500 high in a view of 300, so the group has to keep the two heights apart:
    // one for the range of the scrolling, the other for the place on the screen.
    EXPECT_EQ(group->viewHeight, 500.0f);
    EXPECT_EQ(group->rect.m_Height, 300.0f) << "the view keeps the area's height";
    EXPECT_EQ(clip.m_Width, 188.0f) << "the vertical bar takes its 12 points";
    EXPECT_EQ(clip.m_Height, 300.0f);
}
}  // namespace

ZERUZ_REGISTER(OtherWrapper)
ZERUZ_REGISTER(TargetProbe)

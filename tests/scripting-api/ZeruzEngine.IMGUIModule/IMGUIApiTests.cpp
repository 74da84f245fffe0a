// The GUI classes' wrappers over the engine's own calls in the scripting
// host's test domain: styles and style states owning their records, the
// self and content checks, events popped from the queue, the clip stack
// and the GUI state the calls read and write.
#include <gtest/gtest.h>

#include <string>

#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.IMGUIModule/IMGUIModule.h"
#include "tests/Runtime/Utilities/LogCapture.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace ZE = ZeruzEngine;
using rt::Ref;

namespace
{
// Every test starts with all calls registered, a newly created GUI module and an empty event
// queue. What a test changes in the module's state lasts only until TearDown destroys the module.
class IMGUIApi : public testing::Test
{
protected:
    void SetUp() override
    {
        // Registered before the module exists, so the wrappers used in a test find their engine
        // calls from its first line on.
        RegisterAllInternalCalls();
        CreateIMGUIModule();
        GetGUIEventManager().Clear();
    }
    void TearDown() override
    {
        // The reverse of SetUp: events a failed test left behind go first, while the module is
        // still there, and the module goes last.
        GetGUIEventManager().Clear();
        DestroyIMGUIModule();
    }
};

TEST_F(IMGUIApi, StylesOwnTheirRecordsAndReachThemThroughTheirWrappers)
{
    // Creating the managed object gives a wrapper without a record. Here the test stores the
    // result of Internal_Create in m_Ptr itself, so it also has to hand that record to
    // Internal_Destroy at the end.
    Ref<ZE::GUIStyle> style = rt::New<ZE::GUIStyle>();
    style->m_Ptr = style->Internal_Create();
    ASSERT_NE(style->m_Ptr, nullptr);
    style->set_fontSize(14);
    style->set_alignment(4);
    style->set_wordWrap(1);
    style->set_fixedHeight(22.5f);
    style->set_name(rt::NewString("button"));
    // A view of the very record the wrapper points to, not a copy, so it shows what the setters
    // wrote without going back through a getter. It must not be read after the record is
    // destroyed.
    const GUIStyle& native = *static_cast<const GUIStyle*>(style->m_Ptr);
    EXPECT_EQ(native.m_FontSize, 14);
    EXPECT_EQ(style->get_alignment(), 4);
    EXPECT_EQ(style->get_wordWrap(), 1);
    EXPECT_EQ(style->get_fixedHeight(), 22.5f);
    EXPECT_EQ(rt::ToUtf8(static_cast<System::String*>(style->get_name())), "button");
    EXPECT_EQ(style->get_stretchWidth(), 1) << "a new style stretches its width";

    // A style state lives in its style; its text colour goes by reference.
    void* hover = style->GetStyleStatePtr(GUIStyle::kHover);
    // Comparing addresses shows that the pointer leads into the style's own array, so a write
    // through the state changes the style.
    EXPECT_EQ(hover, &native.m_States[GUIStyle::kHover]);
    Ref<ZE::GUIStyleState> state = rt::New<ZE::GUIStyleState>();
    // The state only borrows this pointer. The memory belongs to the style's record, so it is not
    // released on its own.
    state->m_Ptr = hover;
    ZE::Color red(1, 0, 0, 1);
    state->set_textColor_Injected(&red);
    EXPECT_EQ(native.m_States[GUIStyle::kHover].m_TextColor, ColorRGBAf(1, 0, 0, 1));
    RectOffset padding{1, 2, 3, 4};
    style->AssignRectOffset(GUIStyle::kPadding, &padding);
    // Four different values go in, so reading 4 back as the bottom shows that the last field
    // arrived in its own place.
    EXPECT_EQ(native.Padding().m_Bottom, 4);
    // Index 4 is refused with a managed exception instead of giving an address.
    EXPECT_EQ(apitest::Thrown([&] { style->GetRectOffsetPtr(4); }), "IndexOutOfRangeException");

    // A copy is a record of its own.
    Ref<ZE::GUIStyle> copy = rt::New<ZE::GUIStyle>();
    // The copy call takes the managed source style, not its record, and returns a new record that
    // this wrapper then holds.
    copy->m_Ptr = copy->Internal_Copy(style.Get());
    ASSERT_NE(copy->m_Ptr, style->m_Ptr);
    // The 14 set on the source came along with the copy.
    EXPECT_EQ(copy->get_fontSize(), 14);
    // Two records were made, one by Internal_Create and one by Internal_Copy, so two are
    // destroyed.
    ZE::GUIStyle::Internal_Destroy(copy->m_Ptr);
    ZE::GUIStyle::Internal_Destroy(style->m_Ptr);
}

TEST_F(IMGUIApi, ANullStyleOrRecordRaisesForTheSelfAndANullContentIsLogged)
{
    // This wrapper never gets a record: its m_Ptr stays null, which is the case under test.
    Ref<ZE::GUIStyle> empty = rt::New<ZE::GUIStyle>();
    std::string message;
    System::ArgumentNullException* caught = nullptr;
    try
    {
        empty->get_fontSize();
    }
    catch (System::ArgumentNullException* e)
    {
        // Managed exceptions are thrown as pointers, so the object can be kept and its parameter
        // name read after the handler.
        caught = e;
    }
    ASSERT_NE(caught, nullptr);
    // The name tells a missing record of the object itself apart from a null passed as an ordinary
    // argument.
    EXPECT_EQ(rt::ToUtf8(caught->m_paramName.Get()), "_zeruz_self");
    Ref<ZE::Event> event = rt::New<ZE::Event>();
    EXPECT_EQ(apitest::Thrown([&] { event->get_type(); }), "ArgumentNullException");

    Ref<ZE::GUIStyle> style = rt::New<ZE::GUIStyle>();
    style->m_Ptr = style->Internal_Create();
    // The capture has to be in place before the two calls below, or their messages would not be
    // among its entries.
    LogCapture log;
    ZE::Rect r(0, 0, 10, 10);
    style->Internal_Draw_Injected(&r, nullptr, 0, 0, 0, 0);
    ZE::Vector2 constraints(0, 0), size;
    style->Internal_CalcSizeWithConstraints_Injected(nullptr, &constraints, &size);
    size_t nulls = 0;
    // The whole text is compared and other messages are ignored, so 2 means one message from the
    // draw and one from the size calculation. Neither call raises.
    for (const CapturedLog& e : LogCapture::Entries())
        nulls += e.message == "GUIContent is null. Use GUIContent.none.";
    EXPECT_EQ(nulls, 2u);
    ZE::GUIStyle::Internal_Destroy(style->m_Ptr);
}

TEST_F(IMGUIApi, EventsPopFromTheQueueAndReadTheirRecord)
{
    Ref<ZE::Event> event = rt::New<ZE::Event>();
    event->m_Ptr = ZE::Event::Internal_Create(0);
    // Both calls report 0 for nothing popped. The queue is still empty at the second one, which
    // therefore shows only that a null event does not raise.
    EXPECT_EQ(ZE::Event::PopEvent(event.Get()), 0) << "an empty queue";
    EXPECT_EQ(ZE::Event::PopEvent(nullptr), 0);
    InputEvent queued(0);
    queued.type = InputEvent::kKeyDown;
    queued.character = 0xFFE9;  // read back sign-extended
    queued.keycode = 0xFFE9;
    queued.modifiers = InputEvent::kShift;
    queued.SetCommandName("Copy");
    GetGUIEventManager().QueueEvent(queued);
    ASSERT_EQ(ZE::Event::PopEvent(event.Get()), 1);
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 0);
    EXPECT_EQ(event->get_rawType(), InputEvent::kKeyDown);
    // As a signed 16-bit value 0xFFE9 is 65513 - 65536 = -23, and that is what the character reads
    // as. The key code holds the same bits but comes back as 65513.
    EXPECT_EQ(event->get_character(), int32_t(int16_t(0xFFE9)));
    EXPECT_EQ(event->get_keyCode(), 0xFFE9);
    EXPECT_EQ(event->get_modifiers(), InputEvent::kShift);
    EXPECT_EQ(rt::ToUtf8(static_cast<System::String*>(event->get_commandName())), "Copy");
    // Disabled, a key reaches no control.
    GUIState& s = GetGUIState();
    s.enabled = 0;
    // Only get_type looks at the enabled state. The record keeps its type, which is why the key
    // shows up again once enabled is set back to 1.
    EXPECT_EQ(event->get_type(), InputEvent::kIgnore);
    s.enabled = 1;
    EXPECT_EQ(event->get_type(), InputEvent::kKeyDown);
    event->Internal_Use();
    // Using the event, in contrast, rewrites the record, so even the raw type changes.
    EXPECT_EQ(event->get_rawType(), InputEvent::kUsed);
    // Made the state's current event, it stops being so when destroyed.
    ZE::Event::Internal_SetNativeEvent(event->m_Ptr);
    // The state holds the record's own address, not a copy, so destroying the record has to detach
    // it from the state.
    EXPECT_EQ(GetGUIStateForDisplay(0)->currentEvent, event->m_Ptr);
    // Destroyed by hand: the finalizer then finds no record.
    void* record = event->m_Ptr;
    event->m_Ptr = nullptr;
    ZE::Event::Internal_Destroy(record);
    // Only the address is compared here, as the record itself is gone.
    EXPECT_NE(GetGUIStateForDisplay(0)->currentEvent, record);
    // The state has fallen back to an event that it owns.
    EXPECT_TRUE(GetGUIStateForDisplay(0)->ownsEvent);
}

TEST_F(IMGUIApi, TheGUIStateCallsReadAndWriteTheCurrentState)
{
    ZE::Color half(0.5f, 0.5f, 0.5f, 1.0f), back;
    ZE::GUI::set_color_Injected(&half);
    ZE::GUI::get_color_Injected(&back);
    // 0.5 has an exact binary form, so the colour can be compared without a tolerance.
    EXPECT_EQ(back.r, 0.5f);
    ZE::GUI::set_enabled(0);
    EXPECT_EQ(ZE::GUI::get_enabled(), 0);
    ZE::GUI::set_enabled(1);
    EXPECT_EQ(ZE::GUI::get_usePageScrollbars(), 1);
    ZE::Rect none(0, 0, 0, 0);
    const int32_t a = ZE::GUIUtility::GetControlID_Injected(1, 2, &none);
    EXPECT_EQ(ZE::GUIUtility::GetControlID_Injected(1, 2, &none), a + 1) << "outside GUI code the IDs count up";
    ZE::GUIUtility::Internal_SetHotControl(a);
    EXPECT_EQ(ZE::GUIUtility::Internal_GetHotControl(), a);
    // Mouse control follows the hot control: setting the hot control to this ID is enough to have
    // it, and releasing it puts the hot control back to 0.
    EXPECT_EQ(ZE::GUI::HasMouseControl(a), 1);
    ZE::GUI::ReleaseMouseControl();
    EXPECT_EQ(ZE::GUIUtility::Internal_GetHotControl(), 0);
    ZE::Rect group(10, 20, 30, 40);
    ZE::Vector2 zero(0, 0), point(1, 2), out;
    ZE::GUIClip::Internal_Push_Injected(&group, &zero, &zero, 0);
    // With both other vectors zero, only the group's corner shifts the point: 1 + 10 = 11 and 2 +
    // 20 = 22.
    ZE::GUIClip::Unclip_Vector2_Injected(&point, &out);
    EXPECT_EQ(out.x, 11.0f);
    EXPECT_EQ(out.y, 22.0f);
    ZE::Rect visible;
    ZE::GUIClip::get_visibleRect_Injected(&visible);
    EXPECT_EQ(visible.m_Width, 30.0f);
    ZE::GUIClip::Internal_Pop();
    // The one push is matched by one pop, so the stack is empty again.
    EXPECT_EQ(GetGUIState().Clip().GetCount(), 0u);
    EXPECT_EQ(ZE::GUIUtility::get_pixelsPerPoint(), 1.0f);
}
}  // namespace

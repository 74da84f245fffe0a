// The GUI dispatch over real script behaviours: queued events through the
// layout and event passes, repaints, focus and tab cycling, windows, the
// clip stack and control IDs.  The engine's own managed GUI classes fill
// its class table; the methods it calls through the table are pointed at
// small recording classes of names of their own declared here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/IMGUI/GUIResources.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/GUIWindows.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Modules/IMGUI/IMGUIScriptingClasses.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/SendMouseEvents.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "platform/managed/ManagedRuntime.h"

using namespace behaviourtest;

namespace guitest
{
std::vector<std::string> g_Hooks;
bool g_HandleExceptions = false;
// A bit mask of the displays a behaviour draws on, bit n standing for display n: 1 is display 0
// and 2 is display 1.
int32_t g_TargetDisplays = 1;

// Recording stand-ins of the managed GUI methods the engine calls.
namespace managed
{
struct Event : System::Object
{
    // The display index becomes part of the entry, so a case can check which display was made
    // current.
    static void Internal_MakeMasterEventCurrent(int32_t display) { g_Hooks.push_back("MakeMasterEventCurrent" + std::to_string(display)); }
    ZERUZ_CLASS(Event, System::Object, "Game.dll", "GuiTest", "Event")
    {
        b.Method<&Event::Internal_MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent");
    }
};
struct GUI : System::Object
{
    // Does nothing: the windows shown in these cases carry a native function or no function, so no
    // case waits for a managed delegate to run.
    static void CallWindowDelegate(rt::Ref<System::Object>, int32_t, int32_t, rt::Ref<System::Object>, int32_t, float, float, rt::Ref<System::Object>) {}
    ZERUZ_CLASS(GUI, System::Object, "Game.dll", "GuiTest", "GUI") { b.Method<&GUI::CallWindowDelegate>("CallWindowDelegate"); }
};
struct GUITargetAttribute : System::Object
{
    // Gives the same answer for every object and method name, so one global steers the display of
    // all behaviours in a case.
    static int32_t GetGUITargetAttrValue(rt::Ref<System::Object>, rt::Ref<System::String>) { return g_TargetDisplays; }
    ZERUZ_CLASS(GUITargetAttribute, System::Object, "Game.dll", "GuiTest", "GUITargetAttribute")
    {
        b.Method<&GUITargetAttribute::GetGUITargetAttrValue>("GetGUITargetAttrValue");
    }
};
struct GUIUtility : System::Object
{
    // Only the layout argument is recorded. It tells a call made for a behaviour with GUI layout
    // (1) from one without.
    static void BeginGUI(int32_t, int32_t, int32_t layout) { g_Hooks.push_back("BeginGUI" + std::to_string(layout)); }
    static void EndGUI(int32_t layout) { g_Hooks.push_back("EndGUI" + std::to_string(layout)); }
    // Records the call before answering, so a case can count the exceptions that arrived whichever
    // answer it chose.
    static bool EndGUIFromException(rt::Ref<System::Object>)
    {
        g_Hooks.push_back("EndGUIFromException");
        return g_HandleExceptions;
    }
    // This one and ProcessEvent leave no entry in g_Hooks, so a call to them never disturbs a
    // comparison of the whole list.
    static bool EndContainerGUIFromException(rt::Ref<System::Object>) { return false; }
    static bool ProcessEvent(int32_t, int64_t) { return false; }
    static void MarkGUIChanged() { g_Hooks.push_back("MarkGUIChanged"); }
    static void TakeCapture() { g_Hooks.push_back("TakeCapture"); }
    static void RemoveCapture() { g_Hooks.push_back("RemoveCapture"); }
    ZERUZ_CLASS(GUIUtility, System::Object, "Game.dll", "GuiTest", "GUIUtility")
    {
        b.Method<&GUIUtility::BeginGUI>("BeginGUI")
            .Method<&GUIUtility::EndGUI>("EndGUI")
            .Method<&GUIUtility::EndGUIFromException>("EndGUIFromException")
            .Method<&GUIUtility::EndContainerGUIFromException>("EndContainerGUIFromException")
            .Method<&GUIUtility::ProcessEvent>("ProcessEvent")
            .Method<&GUIUtility::MarkGUIChanged>("MarkGUIChanged")
            .Method<&GUIUtility::TakeCapture>("TakeCapture")
            .Method<&GUIUtility::RemoveCapture>("RemoveCapture");
    }
};

template<class Klass>
ScriptingMethodPtr Recording(const char* method)
{
    return ScriptingClassGetMethodByName(rt::ClassOf<Klass>(), method);
}

// The table as the engine builds it from its own classes, its method slots
// then pointed at the recording stand-ins.
void RecordTheTablesCalls()
{
    // Held by reference, so the assignments below change the table the engine itself calls
    // through. The slots are overwritten after the module has been created, because they replace
    // what the engine put there.
    IMGUIScriptingClasses& table = GetIMGUIScriptingClasses();
    table.Event_Internal_MakeMasterEventCurrent = Recording<Event>("Internal_MakeMasterEventCurrent");
    table.GUI_CallWindowDelegate = Recording<GUI>("CallWindowDelegate");
    table.GUITargetAttribute_GetGUITargetAttrValue = Recording<GUITargetAttribute>("GetGUITargetAttrValue");
    table.GUIUtility_EndContainerGUIFromException = Recording<GUIUtility>("EndContainerGUIFromException");
    table.GUIUtility_EndGUIFromException = Recording<GUIUtility>("EndGUIFromException");
    table.GUIUtility_ProcessEvent = Recording<GUIUtility>("ProcessEvent");
    table.GUIUtility_BeginGUI = Recording<GUIUtility>("BeginGUI");
    table.GUIUtility_EndGUI = Recording<GUIUtility>("EndGUI");
    table.GUIUtility_MarkGUIChanged = Recording<GUIUtility>("MarkGUIChanged");
    table.GUIUtility_RemoveCapture = Recording<GUIUtility>("RemoveCapture");
    table.GUIUtility_TakeCapture = Recording<GUIUtility>("TakeCapture");
}
}  // namespace managed

// A behaviour whose "OnGUI" runs the action the test attached.
struct GuiProbe : ZeruzEngine::MonoBehaviour
{
    void OnGUI() { Reached(m_CachedPtr, "OnGUI"); }
    ZERUZ_CLASS(GuiProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "GuiProbe") { b.Method<&GuiProbe::OnGUI>("OnGUI"); }
};

// Names for the expected strings. Types without a case of their own, among them kMouseMove and
// kKeyUp, become "Other", which is why a delivered key up reads "A:Other".
const char* TypeName(int64_t type)
{
    switch (type)
    {
        case InputEvent::kMouseDown: return "MouseDown";
        case InputEvent::kMouseUp: return "MouseUp";
        case InputEvent::kKeyDown: return "KeyDown";
        case InputEvent::kScrollWheel: return "ScrollWheel";
        case InputEvent::kRepaint: return "Repaint";
        case InputEvent::kLayout: return "Layout";
        case InputEvent::kUsed: return "Used";
        case InputEvent::kIgnore: return "Ignore";
        default: return "Other";
    }
}

// An event with only its type and mouse position set by the caller. Key events made without a
// position therefore lie at (0, 0), which matters once windows or clips are involved.
InputEvent MakeEvent(int64_t type, float x = 0, float y = 0)
{
    InputEvent e(0);
    e.type = type;
    e.mousePosition[0] = x;
    e.mousePosition[1] = y;
    return e;
}

// The Tab key as the dispatch sees it: a key down whose character is 9, the ASCII tab. Shift
// reverses the direction of the focus cycling.
InputEvent Tab(bool shift)
{
    InputEvent e = MakeEvent(InputEvent::kKeyDown);
    e.character = 9;
    e.modifiers = shift ? InputEvent::kShift : 0;
    return e;
}

// A screen of a fixed size for cases that need a cursor lock state. A case that installs it must
// uninstall it before the object goes out of scope, since SetScreenManager is given its address.
class TestScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 320; }
    int GetHeight() const override { return 200; }
};

// Declared ahead because the fixture's lambda passes a scene on by reference before the struct is
// defined. An incomplete type is enough for that.
struct WindowScene;
typedef WindowScene* WindowSceneRef;
void ShowSceneWindows(WindowScene& scene);

// Gives each dispatch case a fresh module, an empty event queue, no recorded hooks and no actions.
// The helpers add probes, attach actions to them by object name and turn what was recorded into
// one string to compare.
class GUIDispatch : public testing::Test
{
protected:
    void SetUp() override
    {
        // The GUI classes' assembly joins the scripting manager's list once.
        MonoManager* manager = GetMonoManagerPtr();
        // A fatal check, because the lines below go through the pointer.
        ASSERT_NE(manager, nullptr);
        if (std::find(manager->m_AssemblyNames.begin(), manager->m_AssemblyNames.end(), core::string("ZeruzEngine.IMGUIModule.dll")) ==
            manager->m_AssemblyNames.end())
        {
            // Names and types are parallel lists, so both get an entry together. The search above
            // keeps a second case from adding the assembly twice.
            manager->m_AssemblyNames.push_back(core::string("ZeruzEngine.IMGUIModule.dll", kMemString));
            manager->m_AssemblyTypes.push_back(2);
            manager->LoadAssemblies();
        }
        ReleaseIMGUIScriptingClasses();
        CreateIMGUIModule();
        managed::RecordTheTablesCalls();
        // Cleared after the module is up, so hooks called during its creation cannot count as a
        // case's own. Some cases compare the whole list or expect it to be empty.
        g_Hooks.clear();
        g_HandleExceptions = false;
        g_TargetDisplays = 1;
        GetGUIEventManager().Clear();
        ClearEvents();
    }
    void TearDown() override
    {
        // Actions go first: many of them capture locals of the test body by reference, and those
        // are already gone when TearDown runs. The behaviours are then removed while the module
        // still exists.
        ClearActions();
        ResetWorld();
        GetGUIEventManager().Clear();
        DestroyIMGUIModule();
        ClearEvents();
    }
    // Adds a probe on a new object of the given name. With layout false the behaviour gets no
    // layout event and is called before those that have layout.
    MonoBehaviour* Add(const char* name, bool layout = true)
    {
        MonoBehaviour* b = AddScript(*MakeGameObject(name), ClassOf<GuiProbe>());
        b->SetUseGUILayout(layout);
        return b;
    }
    // Each "OnGUI" of the behaviour records the event type it sees.
    void RecordTypes(const char* name)
    {
        SetAction(std::string(name) + ".OnGUI", [](MonoBehaviour& b) { Record(std::string(b.GetName()) + ":" + TypeName(GetGUIState().Event().type)); });
    }
    void UseOn(const char* name, int64_t type)
    {
        // The type is recorded before it is changed, so the record shows the event as it arrived.
        // Setting kUsed on the state's own event is how a script consumes it.
        SetAction(std::string(name) + ".OnGUI", [type](MonoBehaviour& b) {
            GUIState& s = GetGUIState();
            Record(std::string(b.GetName()) + ":" + TypeName(s.Event().type));
            if (s.Event().type == type)
                s.Event().type = InputEvent::kUsed;
        });
    }
    // Only the records of the calls, without the "<name>.OnGUI" lines.
    static std::string Calls()
    {
        // Joins the records with single spaces, so the events "A.OnGUI", "A:Layout", "A.OnGUI",
        // "A:KeyDown" become "A:Layout A:KeyDown". A record that itself contained ".OnGUI" would
        // be dropped as well.
        std::string out;
        for (const std::string& e : Events())
            if (e.find(".OnGUI") == std::string::npos)
                out += (out.empty() ? "" : " ") + e;
        return out;
    }
    // A's "OnGUI" shows the scene's windows in each layout pass and records
    // the other events it sees, with the hover flag.
    void ShowWindowsFromA(WindowSceneRef scene)
    {
        // The scene is captured by pointer, so it has to outlive every dispatch of the case, and
        // changes made to it between two dispatches show in the next layout pass. Layout passes
        // leave no record of A.
        SetAction("A.OnGUI", [scene](MonoBehaviour&) {
            GUIState& s = GetGUIState();
            if (s.Event().type == InputEvent::kLayout)
                ShowSceneWindows(*scene);
            else
                Record(std::string("A:") + TypeName(s.Event().type) + (s.shared->allowHover ? "+hover" : ""));
        });
    }
    static int64_t Send(const InputEvent& event)
    {
        // Dispatching works on a copy, so the caller's event keeps its type and position. What
        // became of the event is read from the returned type, which is kUsed once a script or
        // window consumed it.
        InputEvent copy = event;
        return GetGUIManager()->DoGUIEvent(copy, true);
    }
};

// Three events are queued and one is used, so two remain. The mouse move stays in the queue
// although no behaviour was shown it, and the unused key up stays as well.
TEST_F(GUIDispatch, QueuedEventsReachOnGUIAndUsedOnesLeaveTheQueue)
{
    Add("A");
    UseOn("A", InputEvent::kMouseDown);
    GUIEventManager& queue = GetGUIEventManager();
    queue.QueueEvent(MakeEvent(InputEvent::kMouseMove, 1, 1));
    queue.QueueEvent(MakeEvent(InputEvent::kMouseDown, 2, 2));
    queue.QueueEvent(MakeEvent(InputEvent::kKeyUp));
    GetGUIManager()->SendQueuedEvents();
    // Two delivered events make two passes each: a layout pass, then the event itself. "Other" is
    // the key up, which TypeName has no name for.
    EXPECT_EQ(Calls(), "A:Layout A:MouseDown A:Layout A:Other") << "the mouse move never reaches OnGUI";
    ASSERT_EQ(queue.GetEventCount(), 2) << "the used mouse down left the queue";
    EXPECT_EQ(queue.GetEventAt(0).type, InputEvent::kMouseMove);
    EXPECT_EQ(queue.GetEventAt(1).type, InputEvent::kKeyUp);
    ASSERT_FALSE(g_Hooks.empty());
    // The master event is made current before the first BeginGUI, so it has to be the first entry
    // of all.
    EXPECT_EQ(g_Hooks.front(), "MakeMasterEventCurrent0");
}

TEST_F(GUIDispatch, BehavioursWithoutLayoutRunFirstAndStopTheirKindOnceUsed)
{
    // The behaviour with layout is added first on purpose: that the other two still run before it
    // shows that the grouping, not the order of adding, decides.
    Add("L");
    Add("N1", false);
    Add("N2", false);
    RecordTypes("L");
    RecordTypes("N2");
    UseOn("N1", InputEvent::kMouseDown);
    // N1 uses the event, so N2 is skipped. L still gets its layout pass, but no event pass follows
    // it.
    EXPECT_EQ(Send(MakeEvent(InputEvent::kMouseDown)), InputEvent::kUsed);
    EXPECT_EQ(Calls(), "N1:MouseDown L:Layout") << "no layout event for N1 and N2; N2 and L never see the used event";
    ClearEvents();
    EXPECT_EQ(Send(MakeEvent(InputEvent::kKeyDown)), InputEvent::kKeyDown);
    // Nobody uses the key down, so it passes through N1 and N2 and then reaches L after its
    // layout.
    EXPECT_EQ(Calls(), "N1:KeyDown N2:KeyDown L:Layout L:KeyDown");
}

// Painting runs backwards so that the behaviour first asked for input is painted last and lies on
// top of the others.
TEST_F(GUIDispatch, EqualDepthsRunInListOrderForInputAndReversedForPainting)
{
    for (const char* name : {"A", "B", "C"})
    {
        Add(name);
        RecordTypes(name);
    }
    Send(MakeEvent(InputEvent::kMouseUp));
    // The layout pass runs over all the behaviours before the event pass begins. The two are not
    // interleaved per behaviour.
    EXPECT_EQ(Calls(), "A:Layout B:Layout C:Layout A:MouseUp B:MouseUp C:MouseUp");
    ClearEvents();
    GetGUIManager()->RepaintDisplay(0);
    EXPECT_EQ(Calls(), "A:Layout B:Layout C:Layout C:Repaint B:Repaint A:Repaint");
}

TEST_F(GUIDispatch, BeginAndEndHooksFrameEveryCall)
{
    Add("A");
    Send(MakeEvent(InputEvent::kKeyUp));
    // One dispatch makes the master event current once, then frames the layout pass and the key up
    // pass separately. The suffix 1 is the layout argument, since Add turns GUI layout on by
    // default.
    const std::vector<std::string> expected = {"MakeMasterEventCurrent0", "BeginGUI1", "EndGUI1", "BeginGUI1", "EndGUI1"};
    EXPECT_EQ(g_Hooks, expected);
}

TEST_F(GUIDispatch, NoBehaviourKeepsTheKeyboardStateAndUsesNothing)
{
    DisplayKeyboardState& k = GetGUIManager()->GetKeyboardState(0);
    // An unused mouse down normally clears this focus. Here the value must survive, because
    // without a GUI behaviour the dispatch ends before it touches the keyboard state.
    k.keyboardControl = 42;
    EXPECT_EQ(Send(MakeEvent(InputEvent::kMouseDown)), InputEvent::kMouseDown);
    EXPECT_EQ(k.keyboardControl, 42);
    EXPECT_TRUE(g_Hooks.empty()) << "the managed side is not reached without GUI behaviours";
}

TEST_F(GUIDispatch, BehavioursOfOtherDisplaysAreNotCalled)
{
    g_TargetDisplays = 2;  // display 1 only
    Add("A");
    RecordTypes("A");
    // The event belongs to display 0 while the mask 2 allows only display 1, so not even a layout
    // event arrives.
    Send(MakeEvent(InputEvent::kKeyDown));
    EXPECT_EQ(Calls(), "");
    InputEvent onOne = MakeEvent(InputEvent::kKeyDown);
    // Display 1 matches bit 1 of the mask, and the same behaviour is now called as usual.
    onOne.displayIndex = 1;
    Send(onOne);
    EXPECT_EQ(Calls(), "A:Layout A:KeyDown");
}

TEST_F(GUIDispatch, TheFramesRepaintOfADisplayClearsTheTextFieldFlagBeforeOnGUIButInputDoesNot)
{
    Add("A");
    // Notes the flag as OnGUI sees it in each pass, which is what tells a flag cleared before the
    // call from one cleared after it.
    SetAction("A.OnGUI", [](MonoBehaviour&) {
        Record(std::string(TypeName(GetGUIState().Event().type)) + (GetInputManager().textFieldInput ? "+flag" : ""));
    });
    InputManager& input = GetInputManager();
    input.textFieldInput = true;
    Send(MakeEvent(InputEvent::kKeyDown));
    EXPECT_TRUE(input.textFieldInput) << "an input event leaves the flag";
    EXPECT_EQ(Calls(), "Layout+flag KeyDown+flag");
    ClearEvents();
    // The hook the frame renderer calls for each display, as the player does.
    ASSERT_NE(GetPlayerFrameHooks().displayOverlay, nullptr);
    // Display 0 has the behaviour A and display 7 has none, and the flag must be cleared for both.
    // It is set again in each round so that the second cannot profit from the first.
    for (int display : {0, 7})
    {
        input.textFieldInput = true;
        GetPlayerFrameHooks().displayOverlay(display, nullptr);
        EXPECT_FALSE(input.textFieldInput) << display;
    }
    EXPECT_EQ(Calls(), "Layout Repaint") << "cleared before OnGUI; display 7 has no behaviour";
}

TEST_F(GUIDispatch, ALockedCursorHidesTheMouse)
{
    TestScreen screen;
    SetScreenManager(&screen);
    // With this lock state the scripts must see the mouse far off at (-10000, -10000) instead of
    // at its real position, so that no control lies under it.
    screen.SetCursorLockState(1);
    Add("A");
    SetAction("A.OnGUI", [](MonoBehaviour&) {
        const InputEvent& e = GetGUIState().Event();
        // The position is recorded in both passes, so the expected string holds the hidden
        // position twice: once for layout and once for the mouse down.
        Record(std::to_string(int(e.mousePosition[0])) + "," + std::to_string(int(e.mousePosition[1])));
    });
    Send(MakeEvent(InputEvent::kMouseDown, 50, 60));
    // Uninstalled before the check and before the local screen is destroyed, so no later code
    // reaches a dead object.
    SetScreenManager(nullptr);
    EXPECT_EQ(Calls(), "-10000,-10000 -10000,-10000");
}

TEST_F(GUIDispatch, AnUnusedMouseDownClearsTheKeyboardFocus)
{
    Add("A");
    // A has no action yet, so the first mouse down passes through its OnGUI unused and the focus
    // of 7 drops to 0.
    GetGUIManager()->GetKeyboardState(0).keyboardControl = 7;
    Send(MakeEvent(InputEvent::kMouseDown));
    EXPECT_EQ(GetGUIManager()->GetKeyboardState(0).keyboardControl, 0);
    UseOn("A", InputEvent::kMouseDown);
    // Set again because the first dispatch cleared it. Without this the second check would compare
    // against the leftover 0.
    GetGUIManager()->GetKeyboardState(0).keyboardControl = 7;
    Send(MakeEvent(InputEvent::kMouseDown));
    EXPECT_EQ(GetGUIManager()->GetKeyboardState(0).keyboardControl, 7) << "a used one keeps it";
}

// Each behaviour asks for focusable IDs; the IDs of its pass are recorded.
void FocusableControls(MonoBehaviour& b, int count, std::vector<int32_t>* ids)
{
    // The controls are asked for in every pass, not only in layout, because an ID depends on the
    // sequence of calls and must come out the same in the passes after it.
    GUIState& s = GetGUIState();
    for (int i = 0; i < count; ++i)
    {
        const int32_t id = GetControlID(s, 100, kFocusKeyboard, GUIRect{0, 0, 10, 10});
        // Only layout passes add to the list, and an ID already there is skipped. The list thus
        // keeps its first order however many events the case sends.
        if (ids != nullptr && s.Event().type == InputEvent::kLayout && b.GetName() != nullptr)
            if (std::find(ids->begin(), ids->end(), id) == ids->end())
                ids->push_back(id);
    }
}

TEST_F(GUIDispatch, TabMovesTheFocusAndWrapsAcrossBehaviours)
{
    // Collects the IDs in the order the behaviours ran: A's two at 0 and 1, B's two at 2 and 3.
    // The expectations below are written in terms of these places.
    std::vector<int32_t> ids;
    Add("A");
    Add("B");
    SetAction("A.OnGUI", [&](MonoBehaviour& b) { FocusableControls(b, 2, &ids); });
    SetAction("B.OnGUI", [&](MonoBehaviour& b) { FocusableControls(b, 2, &ids); });
    // A reference into the live keyboard state, so reading it shows the result of a dispatch and
    // assigning to it sets the starting point of the next.
    int32_t& focus = GetGUIManager()->GetKeyboardState(0).keyboardControl;
    Send(Tab(false));
    // Two behaviours with two controls each. It is a fatal check because the indexes below go up
    // to 3.
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(focus, ids[0]) << "nothing focused: the first control";
    Send(Tab(false));
    EXPECT_EQ(focus, ids[1]);
    Send(Tab(false));
    EXPECT_EQ(focus, ids[2]) << "on into the next behaviour";
    Send(Tab(true));
    EXPECT_EQ(focus, ids[1]) << "shift-tab moves backwards";
    // Jumps straight to B's last control, so the next Tab has to wrap from there to A's first.
    focus = ids[3];
    Send(Tab(false));
    EXPECT_EQ(focus, ids[0]) << "from the last behaviour to the first";
    focus = ids[0];
    Send(Tab(true));
    EXPECT_EQ(focus, ids[3]) << "and backwards round the other way";
}

TEST_F(GUIDispatch, TabWithNothingFocusableClearsTheFocus)
{
    Add("A");
    // A passive control gets an ID but is no stop for Tab. The focus of 99 belongs to no control
    // of this pass and ends up as 0.
    SetAction("A.OnGUI", [](MonoBehaviour&) { GetControlID(GetGUIState(), 1, kFocusPassive, GUIRect{}); });
    GetGUIManager()->GetKeyboardState(0).keyboardControl = 99;
    Send(Tab(false));
    EXPECT_EQ(GetGUIManager()->GetKeyboardState(0).keyboardControl, 0);
}

// A fault in one behaviour must not stop the others or leak its clips into them. A pushes a clip
// and throws before it can pop it, and B, which runs next, reports how many clips it finds.
TEST_F(GUIDispatch, AThrowingOnGUIIsEndedLoggedAndItsClipsReset)
{
    MonoBehaviour* a = Add("A");
    Add("B");
    SetAction("A.OnGUI", [](MonoBehaviour&) {
        GUIState& s = GetGUIState();
        s.Clip().Push(s.Event(), GUIRect{10, 10, 50, 50}, GUIPoint{}, GUIPoint{}, false);
        rt::RaiseNamed("System", "InvalidOperationException", "gui fault");
    });
    SetAction("B.OnGUI", [](MonoBehaviour&) { Record("B:clips=" + std::to_string(GetGUIState().Clip().GetCount())); });
    {
        // The inner scope ends this capture before the second half opens a log of its own, so the
        // two halves are counted apart.
        LogCapture log;
        Send(MakeEvent(InputEvent::kKeyUp));
        size_t withContext = 0;
        // Each entry adds 1 only when it carries both the message and A's instance ID, so an error
        // logged without its behaviour does not count. The total is 2, one for layout and one for
        // the key up.
        for (const LoggedEntry& e : log.Entries())
            withContext += e.message.find("gui fault") != std::string::npos && e.instanceID == a->GetInstanceID();
        EXPECT_EQ(withContext, 2u) << "logged against the behaviour in both passes";
        EXPECT_EQ(log.CountContaining("pushing more GUIClips"), 0u) << "the stack is cleared, not reported";
    }
    EXPECT_EQ(Calls(), "B:clips=0 B:clips=0");
    EXPECT_EQ(std::count(g_Hooks.begin(), g_Hooks.end(), "EndGUIFromException"), 2);
    // From here on the managed side claims the exception, and the same fault must leave no log
    // entry.
    g_HandleExceptions = true;
    LogCapture log;
    Send(MakeEvent(InputEvent::kKeyUp));
    EXPECT_EQ(log.CountContaining("gui fault"), 0u) << "an exception the GUI handled itself is not logged";
}

TEST_F(GUIDispatch, NestedDisplaysBeyondTheStackAreRefused)
{
    // Fills the display stack to its limit without any dispatch, so the next push, and the one a
    // dispatch would need, find no room.
    for (int i = 0; i < kGUIDisplayStackSize; ++i)
        ASSERT_TRUE(PushGUIDisplay(0));
    LogCapture log;
    EXPECT_FALSE(PushGUIDisplay(0));
    EXPECT_EQ(log.CountContaining("128"), 1u);
    Add("A");
    RecordTypes("A");
    // The event comes back with its own type, neither used nor changed, and A is not called even
    // for layout.
    EXPECT_EQ(Send(MakeEvent(InputEvent::kKeyDown)), InputEvent::kKeyDown);
    EXPECT_EQ(Calls(), "") << "the event is not processed";
    // Pops exactly the pushes that succeeded. The refused ones added nothing, so popping for them
    // too would unbalance the stack.
    for (int i = 0; i < kGUIDisplayStackSize; ++i)
        PopGUIDisplay();
    EXPECT_EQ(GetGUIDisplayDepth(), 0);
}

TEST_F(GUIDispatch, AMouseTheGUITookIsReportedToTheSceneMouseEvents)
{
    Add("A");
    // A static that outlives the case, so it is set to a known value here and put back at the end.
    ZeruzEngine::SendMouseEvents::s_MouseUsed = false;
    Send(MakeEvent(InputEvent::kMouseDown));
    EXPECT_FALSE(ZeruzEngine::SendMouseEvents::s_MouseUsed) << "an unused mouse down";
    // Replaces A's silent OnGUI with one that consumes the mouse down. Only then may the scene's
    // mouse events be told that the GUI has the mouse.
    SetAction("A.OnGUI", [](MonoBehaviour&) {
        GUIState& s = GetGUIState();
        if (s.Event().type == InputEvent::kMouseDown)
            s.Event().type = InputEvent::kUsed;
    });
    Send(MakeEvent(InputEvent::kMouseDown));
    EXPECT_TRUE(ZeruzEngine::SendMouseEvents::s_MouseUsed);
    EXPECT_EQ(GetGUIManager()->GetMouseUsed(), 1);
    ZeruzEngine::SendMouseEvents::s_MouseUsed = false;
}

TEST_F(GUIDispatch, SuspendedGUICallsNoOnGUI)
{
    Add("A");
    RecordTypes("A");
    // The flag is in the state shared by the dispatches. It is lowered again right after the send,
    // before the check.
    GetSharedGUIState()->suspended = true;
    Send(MakeEvent(InputEvent::kKeyDown));
    GetSharedGUIState()->suspended = false;
    EXPECT_EQ(Calls(), "");
}

// ---- control IDs and the event filter -------------------------------------------------

TEST_F(GUIDispatch, ControlIDsCountUpOutsideOnGUIAndAreStableInside)
{
    // Outside OnGUI there is no pass to number the calls by, so each request just gets the next
    // number, even when hint and rect are the same.
    GUIState& s = GetGUIState();
    const int32_t first = GetControlID(s, 5, kFocusPassive, GUIRect{});
    EXPECT_EQ(GetControlID(s, 5, kFocusPassive, GUIRect{}), first + 1);
    Add("A");
    std::vector<int32_t> seen;
    // Two requests per call of OnGUI, with different hints. Two events of two passes each give 2 x
    // 2 x 2 = 8 entries.
    SetAction("A.OnGUI", [&](MonoBehaviour&) {
        GUIState& st = GetGUIState();
        seen.push_back(GetControlID(st, 1, kFocusPassive, GUIRect{}));
        seen.push_back(GetControlID(st, 2, kFocusKeyboard, GUIRect{}));
    });
    Send(MakeEvent(InputEvent::kKeyUp));
    Send(MakeEvent(InputEvent::kMouseUp));
    ASSERT_EQ(seen.size(), 8u);
    // Even places hold the first request and odd places the second, so i % 2 picks the entry of
    // the very first pass to compare with.
    for (size_t i = 2; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], seen[i % 2]) << "the same calls give the same IDs in every pass";
    EXPECT_NE(seen[0], seen[1]);
    // In a used event no ID is handed out.
    SetAction("A.OnGUI", [&](MonoBehaviour&) {
        // Only the key up pass goes on. It marks the event as used itself and then asks for an ID,
        // which must be -1 even though the same behaviour got real IDs before.
        GUIState& st = GetGUIState();
        if (st.Event().type != InputEvent::kKeyUp)
            return;
        st.Event().type = InputEvent::kUsed;
        Record("id=" + std::to_string(GetControlID(st, 1, kFocusPassive, GUIRect{})));
    });
    Send(MakeEvent(InputEvent::kKeyUp));
    EXPECT_EQ(Calls(), "id=-1");
}

TEST_F(GUIDispatch, TheEventFilterFollowsEnablementClipAndMouseControl)
{
    GUIState& s = GetGUIState();
    // A reference to the state's own event, so the clip calls and the type changes below act on
    // what the filter reads.
    InputEvent& e = s.Event();
    e = MakeEvent(InputEvent::kMouseUp, 500, 500);
    s.Clip().BeginOnGUI(e);
    // The mouse at (500, 500) lies outside this clip of 100 by 100, so the filter turns mouse
    // events away unless the asking control holds the mouse.
    s.Clip().Push(e, GUIRect{0, 0, 100, 100}, GUIPoint{}, GUIPoint{}, false);
    ASSERT_FALSE(s.Clip().IsMouseInside());
    e.type = InputEvent::kMouseUp;
    EXPECT_EQ(GetEventTypeForControl(s, e, 3), InputEvent::kIgnore) << "outside the clip and nobody drags";
    // A control that is being dragged must get its mouse up even outside the clip, or the drag
    // could never end.
    s.shared->mouseControl = 3;
    EXPECT_EQ(GetEventTypeForControl(s, e, 3), InputEvent::kMouseUp) << "the dragging control gets it";
    EXPECT_EQ(GetEventTypeForControl(s, e, 4), InputEvent::kIgnore) << "nobody else does";
    // Back to nobody dragging, so the checks below test enablement without the exception for the
    // holding control.
    s.shared->mouseControl = 0;
    s.enabled = 0;
    for (int64_t t : {InputEvent::kKeyDown, InputEvent::kMouseDown, InputEvent::kScrollWheel})
    {
        e.type = t;
        EXPECT_EQ(GetEventType(s, e), InputEvent::kIgnore) << TypeName(t);
    }
    // Repaint, layout and used events pass a disabled GUI unchanged: a disabled control still has
    // to be measured and drawn.
    for (int64_t t : {InputEvent::kRepaint, InputEvent::kLayout, InputEvent::kUsed})
    {
        e.type = t;
        EXPECT_EQ(GetEventType(s, e), t) << TypeName(t);
    }
    // Enablement is restored and the clip popped before EndOnGUI, which would otherwise report an
    // unbalanced stack.
    s.enabled = 1;
    s.Clip().Pop(e);
    s.Clip().EndOnGUI(e);
}

TEST_F(GUIDispatch, TakingAndReleasingTheMouseCallsTheCaptureHooks)
{
    Add("A");
    Send(MakeEvent(InputEvent::kKeyUp));
    // Drops the BeginGUI and EndGUI entries of the dispatch above, so only the capture hooks are
    // left to compare.
    g_Hooks.clear();
    SetHotControl(12);
    EXPECT_TRUE(HasMouseControl(12));
    ReleaseMouseControl();
    EXPECT_EQ(GetHotControl(), 0);
    const std::vector<std::string> expected = {"TakeCapture", "RemoveCapture"};
    EXPECT_EQ(g_Hooks, expected);
    g_Hooks.clear();
    SetGUIChanged(GetGUIState(), true);
    // The second call sets the value the flag already has, so it must not reach the managed side
    // again.
    SetGUIChanged(GetGUIState(), true);
    EXPECT_EQ(g_Hooks, std::vector<std::string>{"MarkGUIChanged"}) << "only a change of value is reported";
    SetGUIChanged(GetGUIState(), false);
}

// ---- windows -------------------------------------------------------------------------

struct WindowScene
{
    // Window 1 covers 10 to 110 on both axes and window 2 covers 60 to 160. They overlap from 60
    // to 110, where only the front one may take the mouse.
    std::vector<GUIRect> rects{GUIRect{10, 10, 100, 100}, GUIRect{60, 60, 100, 100}};
    // A window switched off here is not submitted in the layout pass, which is how a script closes
    // one.
    std::vector<bool> shown{true, true};
    bool modalSecond = false;
};

// The body of both scene windows. It uses every mouse down it gets, so a click that still reaches
// A shows that no window took it.
void RecordWindow(void*, int32_t id)
{
    GUIState& s = GetGUIState();
    if (s.Event().type == InputEvent::kLayout)
        return;
    Record("W" + std::to_string(id) + ":" + TypeName(s.Event().type) + (s.shared->allowHover ? "+hover" : ""));
    if (s.Event().type == InputEvent::kMouseDown)
        s.Event().type = InputEvent::kUsed;
}

void ShowSceneWindows(WindowScene& scene)
{
    GUIState& s = GetGUIState();
    for (int i = 0; i < 2; ++i)
    {
        // Skipping a window leaves the other one's ID alone, because the ID comes from the place
        // in the list (i + 1) and not from a running count.
        if (!scene.shown[size_t(i)])
            continue;
        GUIWindowCall call;
        call.nativeFunction = &RecordWindow;
        call.nativeUser = &scene;
        // The returned rect is dropped and the scene's own is passed each time, so the windows
        // stay where the coordinates in the cases expect them.
        ShowWindow(s, i + 1, 0, scene.rects[size_t(i)], call, GUIContent(), false, scene.modalSecond && i == 1);
    }
}

TEST_F(GUIDispatch, ClickingAWindowRaisesAndFocusesItAndClickingOutsideClearsBoth)
{
    WindowScene scene;
    Add("A");
    ShowWindowsFromA(&scene);
    // Windows become known through a layout pass. This first event creates the list that the
    // checks below then follow.
    Send(MakeEvent(InputEvent::kKeyUp));
    GUIWindowList* list = GetGUIManager()->GetKeyboardState(0).windows;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->windows.size(), 2u);
    ClearEvents();
    // (20, 20) lies in window 1 only.
    EXPECT_EQ(Send(MakeEvent(InputEvent::kMouseDown, 20, 20)), InputEvent::kUsed);
    EXPECT_EQ(list->focusedID, 1);
    EXPECT_EQ(list->windows.front()->id, 1) << "raised to the front";
    EXPECT_NE(Calls().find("W1:MouseDown"), std::string::npos);
    EXPECT_EQ(Calls().find("A:MouseDown"), std::string::npos) << "the window used it";
    // (80, 80) lies in both: the front one takes it.
    Send(MakeEvent(InputEvent::kMouseDown, 80, 80));
    EXPECT_EQ(list->focusedID, 1);
    // (150, 150) is past window 1, which ends at 110, but inside window 2. The click therefore
    // brings window 2 to the front and moves the focus there.
    Send(MakeEvent(InputEvent::kMouseDown, 150, 150));
    EXPECT_EQ(list->focusedID, 2);
    EXPECT_EQ(list->windows.front()->id, 2);
    // Gives the outside click some keyboard focus to clear.
    GetGUIManager()->GetKeyboardState(0).keyboardControl = 5;
    Send(MakeEvent(InputEvent::kMouseDown, 300, 300));
    EXPECT_EQ(list->focusedID, -1) << "outside every window: no window focus";
    EXPECT_EQ(GetGUIManager()->GetKeyboardState(0).keyboardControl, 0) << "and no keyboard focus";
}

TEST_F(GUIDispatch, AWindowMissingFromOneLayoutPassDisappears)
{
    WindowScene scene;
    Add("A");
    ShowWindowsFromA(&scene);
    Send(MakeEvent(InputEvent::kKeyUp));
    GUIWindowList* list = GetGUIManager()->GetKeyboardState(0).windows;
    ASSERT_NE(list, nullptr);
    // x = 80 lies in both windows, but y = 150 only in window 2, so that one takes the focus.
    Send(MakeEvent(InputEvent::kMouseDown, 80, 150));
    EXPECT_EQ(list->focusedID, 2);
    scene.shown[1] = false;
    // One event is enough: its layout pass no longer submits window 2, which is then removed
    // together with its focus.
    Send(MakeEvent(InputEvent::kKeyUp));
    ASSERT_EQ(list->windows.size(), 1u);
    EXPECT_EQ(list->windows[0]->id, 1);
    EXPECT_EQ(list->focusedID, -1) << "the focus went with its window";
    EXPECT_EQ(list->Find(2), nullptr);
}

TEST_F(GUIDispatch, HoverShowsOnlyOnTheWindowUnderTheMouse)
{
    WindowScene scene;
    Add("A");
    ShowWindowsFromA(&scene);
    InputEvent latest = MakeEvent(InputEvent::kMouseMove, 20, 20);
    // The repaint takes its mouse position from this event, so placing it at (20, 20) puts the
    // mouse over window 1 without sending any input.
    GetGUIManager()->GetSpareEvent(0) = latest;
    GetGUIManager()->RepaintDisplay(0);
    // Painting runs from back to front: the behaviour, then window 2, then window 1 on top. Only
    // the part under the mouse may show hover.
    EXPECT_EQ(Calls(), "A:Repaint W2:Repaint W1:Repaint+hover") << "behind the window nothing hovers; only window 1 does";
    ClearEvents();
    // (300, 300) is outside both windows, so now the behaviour itself hovers and neither window
    // does.
    GetGUIManager()->GetSpareEvent(0) = MakeEvent(InputEvent::kMouseMove, 300, 300);
    GetGUIManager()->RepaintDisplay(0);
    EXPECT_EQ(Calls(), "A:Repaint+hover W2:Repaint W1:Repaint");
}

TEST_F(GUIDispatch, AModalWindowTakesMouseDownAndScrollFromEveryBehaviour)
{
    WindowScene scene;
    scene.modalSecond = true;
    Add("A");
    ShowWindowsFromA(&scene);
    // The modal window must already be known from an earlier layout pass when the click arrives,
    // hence this event first.
    Send(MakeEvent(InputEvent::kKeyUp));
    ClearEvents();
    // The position lies outside the modal window's rect as well. It gets the mouse all the same,
    // while A sees the event as ignored.
    Send(MakeEvent(InputEvent::kMouseDown, 300, 300));
    Send(MakeEvent(InputEvent::kScrollWheel, 300, 300));
    EXPECT_EQ(Calls().find("A:MouseDown"), std::string::npos);
    EXPECT_EQ(Calls().find("A:ScrollWheel"), std::string::npos);
    EXPECT_NE(Calls().find("W2:ScrollWheel"), std::string::npos) << "the modal window gets them";
    EXPECT_NE(Calls().find("A:Ignore"), std::string::npos) << Calls();
}

TEST_F(GUIDispatch, NestedWindowsAndTwoModalWindowsAreRefused)
{
    Add("A");
    // Starts with a width of 1, so the 0 expected later can only come from the refused call
    // writing its result.
    GUIRect nested{1, 1, 1, 1};
    SetAction("A.OnGUI", [&](MonoBehaviour&) {
        GUIState& s = GetGUIState();
        if (s.Event().type != InputEvent::kLayout)
            return;
        GUIWindowCall call;
        call.nativeUser = &nested;
        // A lambda without captures, as it has to convert to a plain function pointer. The rect to
        // write to travels through the user pointer instead.
        call.nativeFunction = [](void* user, int32_t) {
            GUIWindowCall inner;
            *static_cast<GUIRect*>(user) = ShowWindow(GetGUIState(), 9, 0, GUIRect{5, 5, 5, 5}, inner, GUIContent(), false, false);
        };
        ShowWindow(s, 1, 0, GUIRect{0, 0, 50, 50}, call, GUIContent(), false, true);
        GUIWindowCall other;
        // The first modal window is already taken by window 1, so this call is refused and hands
        // back x = 3 and height = 6 from its own argument.
        const GUIRect r = ShowWindow(s, 2, 0, GUIRect{3, 4, 5, 6}, other, GUIContent(), false, true);
        Record("second=" + std::to_string(int(r.x)) + "," + std::to_string(int(r.height)));
    });
    LogCapture log;
    Send(MakeEvent(InputEvent::kKeyUp));
    // At least one rather than exactly one, so the check holds however often the passes repeat the
    // message.
    EXPECT_GE(log.Count("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a OnGUI code path."), 1u);
    EXPECT_GE(log.Count("You cannot show two modal windows at once"), 1u);
    EXPECT_EQ(nested.width, 0.0f) << "the nested call returns an empty rect";
    EXPECT_NE(Calls().find("second=3,6"), std::string::npos) << "the second modal gets its rect back";
    GUIWindowList* list = GetGUIManager()->GetKeyboardState(0).windows;
    ASSERT_NE(list, nullptr);
    // A modal window is kept apart from the ordinary ones, so the list stays empty and neither
    // refused window, 2 nor 9, has entered it.
    EXPECT_TRUE(list->windows.empty());
    ASSERT_NE(list->modal, nullptr);
    EXPECT_EQ(list->modal->id, 1);
}

TEST_F(GUIDispatch, TabInAFocusedWindowCyclesInsideIt)
{
    Add("A");
    std::vector<int32_t> windowIDs;
    // Carries the list to the window function through its void pointer, because that function
    // cannot capture it.
    struct Ctx
    {
        std::vector<int32_t>* ids;
    } ctx{&windowIDs};
    SetAction("A.OnGUI", [&](MonoBehaviour& b) {
        GUIState& s = GetGUIState();
        // The behaviour has two focusable controls of its own. They are there so that a Tab
        // leaving the window would have somewhere wrong to land.
        FocusableControls(b, 2, nullptr);
        if (s.Event().type != InputEvent::kLayout)
            return;
        GUIWindowCall call;
        call.nativeUser = &ctx;
        call.nativeFunction = [](void* user, int32_t) {
            GUIState& st = GetGUIState();
            std::vector<int32_t>& ids = *static_cast<Ctx*>(user)->ids;
            for (int i = 0; i < 2; ++i)
            {
                const int32_t id = GetControlID(st, 7, kFocusKeyboard, GUIRect{});
                if (std::find(ids.begin(), ids.end(), id) == ids.end())
                    ids.push_back(id);
            }
        };
        ShowWindow(s, 1, 0, GUIRect{0, 0, 50, 50}, call, GUIContent(), false, false);
    });
    // (10, 10) lies in the window's 50 by 50 rect. The click gives it the window focus that the
    // Tab cycling depends on.
    Send(MakeEvent(InputEvent::kMouseDown, 10, 10));
    ASSERT_EQ(windowIDs.size(), 2u);
    ASSERT_EQ(GetGUIManager()->GetKeyboardState(0).windows->focusedID, 1);
    int32_t& focus = GetGUIManager()->GetKeyboardState(0).keyboardControl;
    // Tab then goes from the first of the window's two controls to the second, and the next Tab
    // wraps to the first again.
    focus = windowIDs[0];
    Send(Tab(false));
    EXPECT_EQ(focus, windowIDs[1]);
    Send(Tab(false));
    EXPECT_EQ(focus, windowIDs[0]) << "wraps inside the window, not into the behaviour";
}

// ---- calls made while the module is not running ------------------------------------------

// The GUI classes' calls that take no object reach the current display's
// state; with the module stopped there is none, and the calls must answer a
// fresh state's values and change nothing rather than crash.
TEST(GUICallsWithoutTheModule, AnswerAFreshStatesValuesAndChangeNothing)
{
    ASSERT_EQ(GetGUIStatePtr(), nullptr) << "the module runs only inside the dispatch cases";
    // The calls' value records are four or two floats, as these.
    using Rect4 = GUIRect;
    using Color4 = ColorRGBAf;
    using Point2 = GUIPoint;
    // Looks up a registered native call by its full managed name. An unknown name is reported with
    // that name, which a crash on the null pointer alone would not tell.
    auto call = [](const char* name) {
        void* f = const_cast<void*>(RuntimeLookupInternalCall(name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    };
    using SetColor = void (*)(Color4*);
    using GetInt = int32_t (*)();
    using SetInt = void (*)(int32_t);
    using GetFloat = float (*)();
    using GetRect = void (*)(Rect4*);
    using Push = void (*)(Rect4*, Point2*, Point2*, int32_t);
    using Pop = void (*)();
    using Unclip = void (*)(Point2*, Point2*);
    using MatrixCall = void (*)(Matrix4x4f*);
    using WindowRect = void (*)(int32_t, Rect4*);
    using ControlID = int32_t (*)(int32_t, int32_t, Rect4*);
    using DoWindow = void (*)(int32_t, int32_t, Rect4*, ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr, int32_t,
                              Rect4*);

    Color4 red{1, 0, 0, 1};
    Color4 color{0, 0, 0, 0};
    // The setters are called first, so the values read afterwards show that nothing was stored.
    reinterpret_cast<SetColor>(call("ZeruzEngine.GUI::set_color_Injected"))(&red);
    reinterpret_cast<SetColor>(call("ZeruzEngine.GUI::set_contentColor_Injected"))(&red);
    reinterpret_cast<SetColor>(call("ZeruzEngine.GUI::get_color_Injected"))(&color);
    // Red is 1 in both colours and proves little. The green of 1 is what tells white from the red
    // set above.
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.g, 1.0f) << "white, as a fresh state";
    EXPECT_EQ(color.a, 1.0f);
    reinterpret_cast<SetInt>(call("ZeruzEngine.GUI::set_enabled"))(0);
    reinterpret_cast<SetInt>(call("ZeruzEngine.GUI::set_changed"))(1);
    // Still 1 although 0 was set, since there was no state to keep it.
    EXPECT_EQ(reinterpret_cast<GetInt>(call("ZeruzEngine.GUI::get_enabled"))(), 1);
    EXPECT_EQ(reinterpret_cast<GetFloat>(call("ZeruzEngine.GUIUtility::get_pixelsPerPoint"))(), 1.0f);
    EXPECT_EQ(reinterpret_cast<GetInt>(call("ZeruzEngine.GUIUtility::get_guiDepth"))(), 0);
    reinterpret_cast<SetInt>(call("ZeruzEngine.GUIUtility::set_mouseUsed"))(1);
    EXPECT_EQ(reinterpret_cast<GetInt>(call("ZeruzEngine.GUIUtility::Internal_GetKeyboardControl"))(), 0);
    // The rect doubles as the one pushed as a clip and the one passed to the window calls below.
    Rect4 r{10, 20, 30, 40};
    EXPECT_EQ(reinterpret_cast<ControlID>(call("ZeruzEngine.GUIUtility::GetControlID_Injected"))(7, 2, &r), -1);

    Point2 zero{0, 0};
    // Had this push taken effect, unclipping (5, 6) would add the rect's corner and give (15, 26).
    // The point comes back unchanged instead.
    reinterpret_cast<Push>(call("ZeruzEngine.GUIClip::Internal_Push_Injected"))(&r, &zero, &zero, 0);
    Point2 p{5, 6}, out{0, 0};
    reinterpret_cast<Unclip>(call("ZeruzEngine.GUIClip::Unclip_Vector2_Injected"))(&p, &out);
    EXPECT_EQ(out.x, 5.0f) << "no clip was pushed";
    EXPECT_EQ(out.y, 6.0f);
    reinterpret_cast<Pop>(call("ZeruzEngine.GUIClip::Internal_Pop"))();
    // Filled with ones, so a call that wrote nothing would be noticed against a fresh clip state's
    // rect.
    Rect4 visible{1, 1, 1, 1};
    reinterpret_cast<GetRect>(call("ZeruzEngine.GUIClip::get_visibleRect_Injected"))(&visible);
    const GUIRect fresh = GUIClipState().GetVisibleRect();
    EXPECT_EQ(visible.x, fresh.x);
    EXPECT_EQ(visible.width, fresh.width);
    Matrix4x4f m;
    // Scales by 2 and then reads back into the same matrix, so the identity found below must have
    // been written by the getter.
    m.SetScale(Vector3f(2, 2, 2));
    reinterpret_cast<MatrixCall>(call("ZeruzEngine.GUIClip::SetMatrix_Injected"))(&m);
    reinterpret_cast<MatrixCall>(call("ZeruzEngine.GUIClip::GetMatrix_Injected"))(&m);
    // In a flat array of 16 the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m_Data[i], i % 5 == 0 ? 1.0f : 0.0f) << i;

    // Starts with values other than zero so that the empty rect must come from the call. The move
    // before it finds no window 3 and creates none.
    Rect4 window{1, 2, 3, 4};
    reinterpret_cast<WindowRect>(call("ZeruzEngine.GUILayoutUtility::Internal_MoveWindow_Injected"))(3, &r);
    reinterpret_cast<WindowRect>(call("ZeruzEngine.GUILayoutUtility::Internal_GetWindowRect_Injected"))(3, &window);
    EXPECT_EQ(window.x, 0.0f);
    EXPECT_EQ(window.width, 0.0f) << "no window is known";
    Rect4 shown{0, 0, 0, 0};
    // Showing a window without a state yields the rect that was passed in, so a script laying out
    // around it still gets usable numbers.
    reinterpret_cast<DoWindow>(call("ZeruzEngine.GUI::Internal_DoWindow_Injected"))(3, 0, &r, nullptr, nullptr, nullptr, nullptr, 0, &shown);
    EXPECT_EQ(shown.x, r.x);
    EXPECT_EQ(shown.height, r.height);
    // None of the calls above may have brought a state into being.
    EXPECT_EQ(GetGUIStatePtr(), nullptr);
}

// ---- the clip stack --------------------------------------------------------------------

class GUIClipStack : public testing::Test
{
protected:
    // Used on its own, without the module: every call is handed the event whose mouse position it
    // has to rewrite.
    GUIClipState clip;
    InputEvent event{0};
    void SetUp() override
    {
        // The mouse starts at the absolute position (30, 40) with a delta of (3, 4), the numbers
        // the mouse checks are worked out from.
        event.type = InputEvent::kMouseMove;
        event.mousePosition[0] = 30;
        event.mousePosition[1] = 40;
        event.delta[0] = 3;
        event.delta[1] = 4;
        clip.BeginOnGUI(event);
    }
};

TEST_F(GUIClipStack, AnEmptyStackShowsTheOuterRect)
{
    // With nothing pushed the visible area runs from -10000 to 30000 on both axes, wide enough to
    // hold any normal mouse position.
    const GUIRect v = clip.GetVisibleRect();
    EXPECT_FLOAT_EQ(v.x, -10000);
    EXPECT_FLOAT_EQ(v.y, -10000);
    EXPECT_FLOAT_EQ(v.width, 40000);
    EXPECT_FLOAT_EQ(v.height, 40000);
    EXPECT_TRUE(clip.IsMouseInside());
}

TEST_F(GUIClipStack, AGroupPartlyLeftOfItsParentStartsAtTheParentsEdge)
{
    clip.Push(event, GUIRect{100, 100, 200, 200}, GUIPoint{}, GUIPoint{}, false);
    // The group spans -30 to 70 inside the parent. The part left of 0 is cut away, leaving a width
    // of 70 that starts at the parent's absolute 100, while y becomes 100 + 20 = 120.
    clip.Push(event, GUIRect{-30, 20, 100, 50}, GUIPoint{}, GUIPoint{}, false);
    const GUIClip& top = clip.GetTop();
    EXPECT_FLOAT_EQ(top.physicalRect.x, 100);
    EXPECT_FLOAT_EQ(top.physicalRect.y, 120);
    EXPECT_FLOAT_EQ(top.physicalRect.width, 70);
    EXPECT_FLOAT_EQ(top.scrollOffset.x, -30) << "the cut moves into the scroll offset";
    // Content point 0 stays where it was pushed: absolute 100 - 30 = 70.
    EXPECT_FLOAT_EQ(clip.Unclip(GUIPoint{0, 0}).x, 70);
    // The visible rect is in the group's own content coordinates: the first 30 units are hidden,
    // so it starts at 30 and is 70 wide.
    const GUIRect v = clip.GetVisibleRect();
    EXPECT_FLOAT_EQ(v.x, 30);
    EXPECT_FLOAT_EQ(v.width, 70);
}

TEST_F(GUIClipStack, AGroupEntirelyOutsideIsEmptyAndNeverHoldsTheMouse)
{
    clip.Push(event, GUIRect{0, 0, 100, 100}, GUIPoint{}, GUIPoint{}, false);
    // The group begins at 150 and its parent ends at 100, so nothing is left of it. The width
    // stops at 0 instead of going negative.
    clip.Push(event, GUIRect{150, 10, 50, 50}, GUIPoint{}, GUIPoint{}, false);
    EXPECT_FLOAT_EQ(clip.GetTop().physicalRect.width, 0);
    const GUIRect v = clip.GetVisibleRect();
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.width, 0);
    EXPECT_EQ(v.height, 0);
    EXPECT_FALSE(clip.IsMouseInside());
}

TEST_F(GUIClipStack, MouseAndDeltaFollowTheClipButNotForTheScrollWheel)
{
    // The mouse becomes relative to the clip's corner: 30 - 10 = 20 and 40 - 10 = 30. A mere shift
    // leaves the delta as it was.
    clip.Push(event, GUIRect{10, 10, 100, 100}, GUIPoint{}, GUIPoint{}, false);
    EXPECT_FLOAT_EQ(event.mousePosition[0], 20);
    EXPECT_FLOAT_EQ(event.mousePosition[1], 30);
    EXPECT_FLOAT_EQ(event.delta[0], 3);
    // Popped and ended in this order, so the second half begins from a balanced stack.
    clip.Pop(event);
    clip.EndOnGUI(event);

    event.type = InputEvent::kScrollWheel;
    event.delta[0] = 0;
    // For a scroll wheel event the delta is the scroll amount and not a movement. The matrix
    // below, which scales by 2, must therefore not change the 7.
    event.delta[1] = 7;
    clip.BeginOnGUI(event);
    Matrix4x4f scale;
    scale.SetIdentity();
    scale.Get(0, 0) = scale.Get(1, 1) = 2;
    clip.SetMatrix(event, scale);
    clip.Push(event, GUIRect{10, 10, 100, 100}, GUIPoint{}, GUIPoint{}, false);
    clip.Pop(event);
    EXPECT_FLOAT_EQ(event.delta[0], 0);
    EXPECT_FLOAT_EQ(event.delta[1], 7) << "the scroll amount is never rewritten";
    clip.EndOnGUI(event);
    EXPECT_FLOAT_EQ(event.mousePosition[0], 30) << "the frame hands the absolute mouse back";
}

TEST_F(GUIClipStack, UnbalancedStacksAndBadMatricesAreReported)
{
    LogCapture log;
    // Popping an empty stack is reported and does no harm, so the case can go on with the same
    // object.
    clip.Pop(event);
    EXPECT_EQ(log.Count("Invalid GUIClip stack popping"), 1u);
    clip.Push(event, GUIRect{0, 0, 10, 10}, GUIPoint{}, GUIPoint{}, false);
    // The clip pushed above is left on the stack. A used event may have made the script leave
    // early, so the imbalance is not reported.
    event.type = InputEvent::kUsed;
    clip.EndOnGUI(event);
    EXPECT_EQ(log.CountContaining("pushing more GUIClips"), 0u) << "not for a used event";
    // The same imbalance once more, now with an event that is not used, and this time the error
    // must appear exactly once.
    event.type = InputEvent::kKeyDown;
    clip.BeginOnGUI(event);
    clip.Push(event, GUIRect{0, 0, 10, 10}, GUIPoint{}, GUIPoint{}, false);
    clip.EndOnGUI(event);
    EXPECT_EQ(log.Count("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced."), 1u);
    EXPECT_EQ(clip.GetCount(), 0u);
    Matrix4x4f flat;
    flat.SetIdentity();
    // A zero on the diagonal of an otherwise identity matrix makes its determinant 0, so it has no
    // inverse and mouse positions could not be mapped back.
    flat.Get(2, 2) = 0;
    Matrix4x4f moved;
    moved.SetIdentity();
    // A shift of 5 in x, set before the bad matrix. It lets the last check tell the old matrix
    // from an identity, whose entry there is 0.
    moved.Get(0, 3) = 5;
    clip.SetMatrix(event, moved);
    clip.SetMatrix(event, flat);
    EXPECT_EQ(log.Count("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?"), 1u);
    EXPECT_FLOAT_EQ(clip.GetMatrix().Get(0, 3), 5) << "the old matrix stays";
}

// ---- styles and resources without a device ---------------------------------------------

TEST_F(GUIDispatch, TheDrawnStateFollowsHoverFocusAndEnablement)
{
    // Any live texture serves as a background.
    Object* texture = CreateGUIClipTexture();
    if (texture == nullptr)
        GTEST_SKIP() << "no device to make a texture on";
    // Four states get a background, while hover and on-hover get none. A state without a
    // background cannot be drawn and falls back to the normal one of its kind.
    GUIStyle style;
    style.m_States[GUIStyle::kNormal].m_Background = texture->GetInstanceID();
    style.m_States[GUIStyle::kActive].m_Background = texture->GetInstanceID();
    style.m_States[GUIStyle::kFocused].m_Background = texture->GetInstanceID();
    style.m_States[GUIStyle::kOnNormal].m_Background = texture->GetInstanceID();
    GUIState& s = GetGUIState();
    struct Case
    {
        bool hover, active, on, focus;
        int32_t enabled;
        int expected;
    } cases[] = {
        {true, false, false, false, 1, GUIStyle::kNormal},    // hover without background shows normal
        {true, true, false, false, 1, GUIStyle::kActive},
        {false, false, false, true, 1, GUIStyle::kFocused},
        {true, true, false, true, 0, GUIStyle::kNormal},      // disabled: no hover, active or focus
        {true, false, true, false, 1, GUIStyle::kOnNormal},   // on, no on-hover background
        {false, false, true, true, 0, GUIStyle::kOnNormal},
    };
    // The inputs go into the failure text as digits, since every row runs through the same check.
    for (const Case& c : cases)
    {
        s.enabled = c.enabled;
        EXPECT_EQ(style.ChooseState(s, c.hover, c.active, c.on, c.focus), c.expected)
            << c.hover << c.active << c.on << c.focus << " enabled " << c.enabled;
    }
    s.enabled = 1;
    DestroySingleObject(texture);
}

TEST(GUIResources, TheClipMatrixMapsTheClipRectOntoTheInnerTexels)
{
    // The edges go to 1/16 and 15/16, so 100 units cover 0.875: the x scale is 0.00875 and the
    // shift 0.0625 - 20 x 0.00875 = -0.1125. At x = 120 that gives 1.05 - 0.1125 = 0.9375.
    const GUIRect r{20, 40, 100, 50};
    const Matrix4x4f m = GUIClipTextureMatrixFor(r);
    // Applies only the scale and shift of each axis, which is all that mapping one upright rect
    // onto another needs.
    auto map = [&](float x, float y) { return GUIPoint{m.Get(0, 0) * x + m.Get(0, 3), m.Get(1, 1) * y + m.Get(1, 3)}; };
    EXPECT_FLOAT_EQ(map(20, 40).x, 0.0625f);
    EXPECT_FLOAT_EQ(map(20, 40).y, 0.0625f);
    EXPECT_FLOAT_EQ(map(120, 90).x, 0.9375f);
    EXPECT_FLOAT_EQ(map(120, 90).y, 0.9375f);
    // A scale of 0 and a shift of 1 turn every z into 1, so depth has no part in the lookup.
    EXPECT_FLOAT_EQ(m.Get(2, 2), 0.0f);
    EXPECT_FLOAT_EQ(m.Get(2, 3), 1.0f);
    // A zero-width rect sends every point past the texture's edge, where
    // clamping reads the transparent border.
    const Matrix4x4f z = GUIClipTextureMatrixFor(GUIRect{20, 40, 0, 50});
    // Tries points left of the rect, exactly on its edge and right of it, because x = 20 is where
    // a zero width could most easily let something through.
    for (float x : {0.0f, 19.0f, 20.0f, 21.0f, 500.0f})
    {
        const float u = z.Get(0, 0) * x + z.Get(0, 3);
        EXPECT_TRUE(u < 0.0f || u > 1.0f) << x;
    }
}

TEST_F(GUIDispatch, MissingFontAndSkinAreReported)
{
    LogCapture log;
    // Both lookups answer null and log one error each. The counts below are exact, so neither may
    // report twice.
    EXPECT_EQ(GetBuiltinDefaultFont(), nullptr);
    EXPECT_EQ(GetDefaultSkin(), nullptr);
    EXPECT_EQ(log.Count("Couldn't load default font or font material!"), 1u);
    EXPECT_EQ(log.Count("Failed to find default skin in editor resources!"), 1u);
    GUIStyle style;
    EXPECT_EQ(style.GetLineHeight(), 0.0f) << "no font: no line height";
}
}  // namespace guitest

// The registrations stand outside the namespaces and so use full names. Each class declared with
// ZERUZ_CLASS above has its line here.
ZERUZ_REGISTER(guitest::managed::Event)
ZERUZ_REGISTER(guitest::managed::GUI)
ZERUZ_REGISTER(guitest::managed::GUITargetAttribute)
ZERUZ_REGISTER(guitest::managed::GUIUtility)
ZERUZ_REGISTER(guitest::GuiProbe)

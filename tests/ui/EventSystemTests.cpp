// Dispatch up object hierarchies, the event system's module choice and
// selection, and the standalone and touch modules driven frame by frame
// through the player loop with input the test feeds through an input
// source override and hits a rectangle raycaster places.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "tests/support/CollectorBytes.h"
#include "tests/ui/UITestScripts.h"
#include "ui/EventSystem/Raycasters.h"

// The deprecated touch module is still tested with the rest.
ZERUZ_UI_USES_DEPRECATED_BEGIN
namespace uitest
{
namespace
{
using behaviourtest::AddScript;
using behaviourtest::ClearEvents;
using behaviourtest::Events;
using behaviourtest::Frame;
using behaviourtest::Frames;
using behaviourtest::Joined;
using behaviourtest::LogCapture;
using behaviourtest::MakeGameObject;

// Touch phases as the plain integers MakeTouch takes.
constexpr int32_t kBegan = 0, kMoved = 1, kStationary = 2, kEnded = 3, kCanceled = 4;

// The object is made on its own first and then attached through the two native transforms, so
// parent must be a live object.
GameObject* Child(const char* name, GameObject* parent)
{
    GameObject* go = MakeGameObject(name);
    go->QueryComponent<::Transform>()->SetParent(parent->QueryComponent<::Transform>());
    return go;
}

// Compares whole log entries, so "Handle.OnDrag" does not count "Handle.OnDragBegin". An event
// that was not logged gives 0.
size_t CountOf(const std::string& entry)
{
    size_t n = 0;
    for (const std::string& e : Events())
        n += e == entry;
    return n;
}

// Calls the dispatch functions directly, without an event system or a raycaster. The pointer
// record is therefore built with a null system, and the world and the recorded events are reset on
// both sides of each test.
class Dispatch : public testing::Test
{
protected:
    void SetUp() override
    {
        behaviourtest::ResetWorld();
        behaviourtest::ClearActions();
        record = rt::New<PointerEventInfo>(Ref<EventSystem>(nullptr));
    }
    void TearDown() override
    {
        record = nullptr;
        behaviourtest::ResetWorld();
        behaviourtest::ClearActions();
    }
    Ref<PointerEventInfo> record;
};

TEST_F(Dispatch, TheNearestObjectWithReceiversGetsTheEvent)
{
    struct Case
    {
        const char* name;
        bool childReceiverEnabled;
        bool parentActive;
        const char* expectedEvents;
        const char* expectedHandler;  // "" for none
    };
    // The loop index decides what the label carries: nothing in case 0, a disabled receiver in
    // case 1 and an enabled one in case 2. In the last case the button is switched off, which
    // makes the label inactive too, so even its enabled receiver is passed over.
    const Case cases[] = {
        {"a label inside a button reaches the button only", false, true, "Button.Down.OnPointerDown", "Button"},
        {"a disabled receiver is skipped and the walk moves to the parent", false, true, "Button.Down.OnPointerDown", "Button"},
        {"an object under an inactive parent receives nothing", true, false, "", ""},
    };
    for (size_t i = 0; i < 3; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        behaviourtest::ResetWorld();
        GameObject* button = MakeGameObject("Button");
        AddScript(*button, rt::ClassOf<DownReceiver>());
        GameObject* label = Child("Label", button);
        if (i == 1)
            AddScript(*label, rt::ClassOf<DownReceiver>(), false);
        if (i == 2)
            AddScript(*label, rt::ClassOf<DownReceiver>(), c.childReceiverEnabled);
        if (!c.parentActive)
            button->SetActive(false);
        // The log is emptied after the objects are built and switched, so that Joined() shows the
        // dispatch and nothing from the setup.
        ClearEvents();
        Ref<ZeruzEngine::GameObject> handled =
            EventDispatch::ExecuteHierarchy<IPointerDownReceiver>(Wrap<ZeruzEngine::GameObject>(label), record.Get(), EventDispatch::get_pointerDownFunction());
        EXPECT_EQ(Joined(), c.expectedEvents);
        if (*c.expectedHandler == 0)
            EXPECT_TRUE(handled.IsNull());
        else
        {
            ASSERT_FALSE(handled.IsNull());
            EXPECT_EQ(rt::ToUtf8(handled->get_name().Get()), c.expectedHandler);
        }
        // Execute looks at the given object alone and does not climb to the parent. On the label
        // it is false in all three cases, even where ExecuteHierarchy has just found the button.
        EXPECT_FALSE(EventDispatch::Execute<IPointerDownReceiver>(Wrap<ZeruzEngine::GameObject>(label), record.Get(), EventDispatch::get_pointerDownFunction()));
    }
}

// A destroyed object's handle equals null: it has no receivers and takes
// no event, whichever form is asked.  A missing receiver list is refused
// with an ArgumentException that names it.
TEST_F(Dispatch, ADestroyedObjectHasNoReceiversAndAMissingListIsNamed)
{
    GameObject* go = MakeGameObject("Gone");
    AddScript(*go, rt::ClassOf<DownReceiver>());
    Ref<ZeruzEngine::GameObject> handle = Wrap<ZeruzEngine::GameObject>(go);
    ASSERT_TRUE(EventDispatch::CanHandleEvent<IPointerDownReceiver>(handle.Get()));
    behaviourtest::Destroy(go);
    // The managed handle is still a real pointer although the native object is gone. Code that
    // tests only the raw pointer would take it for a live object; IsNull() is the check that
    // notices.
    ASSERT_NE(handle.Get(), nullptr);
    ASSERT_TRUE(handle.IsNull()) << "the handle of a destroyed object equals null";
    ClearEvents();
    Ref<ComponentList> found = rt::New<ComponentList>();
    bool raised = false;
    try
    {
        EventDispatch::GetEventList<IPointerDownReceiver>(handle.Get(), found.Get());
        EXPECT_FALSE(EventDispatch::CanHandleEvent<IPointerDownReceiver>(handle.Get()));
        EXPECT_FALSE(EventDispatch::Execute<IPointerDownReceiver>(handle.Get(), record.Get(), EventDispatch::get_pointerDownFunction()));
    }
    catch (System::Exception*)
    {
        raised = true;
    }
    EXPECT_FALSE(raised) << "a destroyed object raised";
    EXPECT_EQ(found->get_Count(), 0);
    EXPECT_EQ(Joined(), "");
    GameObject* live = MakeGameObject("Live");
    System::ArgumentException* refused = nullptr;
    try
    {
        // A live object is used here, so the refusal can only come from the null list. The
        // exception is kept for the checks below, which assert that it and its parameter name
        // exist before reading them.
        EventDispatch::GetEventList<IPointerDownReceiver>(Wrap<ZeruzEngine::GameObject>(live), nullptr);
    }
    catch (System::ArgumentException* e)
    {
        refused = e;
    }
    ASSERT_NE(refused, nullptr);
    ASSERT_NE(refused->m_paramName.Get(), nullptr);
    EXPECT_EQ(rt::ToUtf8(refused->m_paramName.Get()), "results");
}

TEST_F(Dispatch, AThrowingReceiverIsLoggedAndTheNextOneStillRuns)
{
    GameObject* go = MakeGameObject("Both");
    AddScript(*go, rt::ClassOf<ThrowingReceiver>());
    AddScript(*go, rt::ClassOf<DownReceiver>());
    ClearEvents();
    LogCapture log;
    // Receivers run in the order the scripts were added, so the throwing one goes first and the
    // second entry proves that the loop went on. Execute returns true because receivers were
    // found, not because they succeeded.
    EXPECT_TRUE(EventDispatch::Execute<IPointerDownReceiver>(Wrap<ZeruzEngine::GameObject>(go), record.Get(), EventDispatch::get_pointerDownFunction()));
    EXPECT_EQ(Joined(), "Both.Throw.OnPointerDown Both.Down.OnPointerDown");
    EXPECT_EQ(log.CountContaining("receiver failed on purpose"), 1u);
}

TEST_F(Dispatch, AWrongRecordTypeRaisesTheArgumentExceptionWhichIsLogged)
{
    GameObject* go = MakeGameObject("Down");
    DownReceiver* receiver = Managed<DownReceiver>(AddScript(*go, rt::ClassOf<DownReceiver>()));
    Ref<BaseEventInfo> plain = rt::New<BaseEventInfo>(Ref<EventSystem>(nullptr));
    ClearEvents();
    LogCapture log;
    // The object does have a receiver, so Execute returns true although the cast of the record
    // fails before OnPointerDown is called. The result says that the event was handed out, not
    // that a receiver handled it.
    EXPECT_TRUE(EventDispatch::Execute<IPointerDownReceiver>(Wrap<ZeruzEngine::GameObject>(go), plain.Get(), EventDispatch::get_pointerDownFunction()));
    EXPECT_EQ(Joined(), "") << "the receiver is never reached";
    EXPECT_EQ(log.CountContaining("where the receiver takes a ZeruzEngine.EventSystems.PointerEventInfo"), 1u);
    bool raised = false;
    try
    {
        // Called without Execute around it, the same function lets the ArgumentException out. The
        // catching and logging seen above are therefore the work of Execute and not of the
        // function.
        EventDispatch::get_pointerDownFunction()(receiver, plain.Get());
    }
    catch (System::ArgumentException*)
    {
        raised = true;
    }
    EXPECT_TRUE(raised);
    // The five base kinds take any record, null included.
    AddScript(*go, rt::ClassOf<AllReceiver>());
    ClearEvents();
    // Submit needs nothing from the record, so null reaches the receiver. Entries of AllReceiver
    // consist of object name and method, while DownReceiver puts its own tag between them, as in
    // "Both.Down.OnPointerDown".
    EXPECT_TRUE(EventDispatch::Execute<ISubmitReceiver>(Wrap<ZeruzEngine::GameObject>(go), nullptr, EventDispatch::get_submitFunction()));
    EXPECT_EQ(Joined(), "Down.OnSubmit");
}

TEST_F(Dispatch, PressedObjectKeepsItsPreviousValueAcrossWrites)
{
    GameObject* a = MakeGameObject("A");
    Ref<ZeruzEngine::GameObject> ga = Wrap<ZeruzEngine::GameObject>(a);
    // Traced through the three writes: ga leaves the previous press null, ga again changes
    // nothing, and null moves ga to previousPress and empties the current one. Without the check
    // for an equal value, the second write would already have put ga into both.
    record->set_pointerPress(ga);
    EXPECT_TRUE(record->previousPress.IsNull());
    record->set_pointerPress(ga);
    EXPECT_TRUE(record->previousPress.IsNull()) << "the same object leaves the previous one";
    record->set_pointerPress(nullptr);
    EXPECT_EQ(record->previousPress.Get(), ga.Get());
    EXPECT_TRUE(record->get_pointerPress().IsNull());
    // A default result has no hit object, and its text is then empty.
    EXPECT_EQ(rt::ToUtf8(RaycastResult().ToString().Get()), "");
}

// An event system with a standalone module reading fed input, a rectangle
// raycaster, and the objects the test hits.
class Modules : public testing::Test
{
protected:
    void SetUp() override
    {
        behaviourtest::ResetWorld();
        behaviourtest::ClearActions();
        // Input, placed rectangles and wishes are shared state outside the fixture, reached
        // through functions. They are reset before and after each test so that one test's finger
        // or rectangle does not reach the next.
        Fed() = FedInput();
        Placed().clear();
        ClearWishes();
    }
    void TearDown() override
    {
        Placed().clear();
        Fed() = FedInput();
        module = nullptr;
        system = nullptr;
        // The last record is also held outside the fixture and refers to objects of this world, so
        // it is let go before the world is reset.
        LastRecord() = nullptr;
        behaviourtest::ResetWorld();
        behaviourtest::ClearActions();
    }
    // Puts the event system, the fed input and one module on a single object, with the raycaster
    // on another. Forcing the module active lets it be chosen whatever input the platform reports,
    // and the override is set before the first frame so that the module reads only what the test
    // feeds.
    template<class Module = StandaloneInputModule>
    void MakeSystem()
    {
        GameObject* go = MakeGameObject("ES");
        system = Managed<EventSystem>(AddScript(*go, rt::ClassOf<EventSystem>()));
        Ref<ScriptedInput> input = Managed<ScriptedInput>(AddScript(*go, rt::ClassOf<ScriptedInput>()));
        module = Managed<PointerInputModuleBase>(AddScript(*go, rt::ClassOf<Module>()));
        module->set_inputOverride(input);
        AddScript(*MakeGameObject("Caster"), rt::ClassOf<RectRaycaster>());
        // The force switch is set through the concrete type, not through PointerInputModuleBase,
        // hence the branch at compile time. The second branch takes the module to be a
        // TouchInputModule, so another module type would need a branch of its own.
        if constexpr (std::is_same_v<Module, StandaloneInputModule>)
            rt::Cast<StandaloneInputModule>(module)->set_forceModuleActive(true);
        else
            rt::Cast<TouchInputModule>(module)->set_forceModuleActive(true);
        Frame();  // the module becomes current; no input is processed
        ClearEvents();
    }
    // A receiver object hit over [x0, x1) x [0, 100).
    GameObject* Target(const char* name, float x0, float x1, GameObject* parent = nullptr, float distance = 1.0f)
    {
        GameObject* go = parent ? Child(name, parent) : MakeGameObject(name);
        AddScript(*go, rt::ClassOf<AllReceiver>());
        // Because the right edge is excluded, neighbours such as [0, 100) and [100, 200) do not
        // both claim x = 100. Equal edges give an empty range, which makes an object that can be a
        // parent but is not hit itself.
        Placed().push_back({x0, 0, x1, 100, go, distance, 0});
        return go;
    }
    // Feeds one touch for exactly one frame. Clearing the list afterwards does not lift the finger
    // as far as the module is concerned; a test has to send kEnded or kCanceled for that.
    void Touch(int32_t phase, float x, float y = 50, int32_t id = 1)
    {
        Fed().touches = {MakeTouch(id, x, y, phase)};
        Frame();
        Fed().touches.clear();
    }
    // Down and up last for the one frame run here, whereas held and the position stay as they are
    // until a later call changes them. A press followed by calls with both flags false is
    // therefore a drag with the button down.
    void Mouse(float x, float y, bool down, bool up)
    {
        Fed().mouse = Vector2(x, y);
        Fed().down[0] = down;
        Fed().up[0] = up;
        if (down)
            Fed().held[0] = true;
        if (up)
            Fed().held[0] = false;
        Frame();
        Fed().down[0] = Fed().up[0] = false;
    }
    Ref<EventSystem> system;
    Ref<PointerInputModuleBase> module;
};

// The settings a scene stores with its event system, input module and
// physics raycaster come back when it is loaded.
TEST_F(Modules, StoredSettingsOfTheSystemModuleAndRaycasterComeBack)
{
    GameObject* a = MakeGameObject("Stored");
    GameObject* b = MakeGameObject("Loaded");
    Ref<EventSystem> storedSystem = Managed<EventSystem>(AddScript(*a, rt::ClassOf<EventSystem>()));
    Ref<EventSystem> loadedSystem = Managed<EventSystem>(AddScript(*b, rt::ClassOf<EventSystem>()));
    storedSystem->set_sendNavigationEvents(false);
    // The stored values differ from the defaults, 25 against a threshold of 10 for instance, so a
    // copy that did nothing would not pass.
    storedSystem->set_dragThreshold(25);
    storedSystem->set_firstSelectedObject(Wrap<ZeruzEngine::GameObject>(a));
    EXPECT_TRUE(CopyStoredFields(storedSystem.Get(), loadedSystem.Get()));
    EXPECT_FALSE(loadedSystem->get_sendNavigationEvents());
    EXPECT_EQ(loadedSystem->get_dragThreshold(), 25);
    // The reference is stored as it stands: the loaded system points at the object named "Stored",
    // not at its own.
    EXPECT_EQ(loadedSystem->get_firstSelectedObject().Get(), Wrap<ZeruzEngine::GameObject>(a));

    Ref<StandaloneInputModule> storedModule = Managed<StandaloneInputModule>(AddScript(*a, rt::ClassOf<StandaloneInputModule>()));
    Ref<StandaloneInputModule> loadedModule = Managed<StandaloneInputModule>(AddScript(*b, rt::ClassOf<StandaloneInputModule>()));
    storedModule->set_horizontalAxis(rt::NewString("Steer"));
    storedModule->set_verticalAxis(rt::NewString("Lean"));
    storedModule->set_submitButton(rt::NewString("Go"));
    storedModule->set_cancelButton(rt::NewString("Back"));
    storedModule->set_movesPerSecond(4);
    storedModule->set_repeatDelay(0.25f);
    storedModule->set_forceModuleActive(true);
    EXPECT_TRUE(CopyStoredFields(storedModule.Get(), loadedModule.Get()));
    EXPECT_EQ(rt::ToUtf8(loadedModule->get_horizontalAxis().Get()), "Steer");
    EXPECT_EQ(rt::ToUtf8(loadedModule->get_verticalAxis().Get()), "Lean");
    EXPECT_EQ(rt::ToUtf8(loadedModule->get_submitButton().Get()), "Go");
    EXPECT_EQ(rt::ToUtf8(loadedModule->get_cancelButton().Get()), "Back");
    EXPECT_EQ(loadedModule->get_movesPerSecond(), 4.0f);
    EXPECT_EQ(loadedModule->get_repeatDelay(), 0.25f);
    EXPECT_TRUE(loadedModule->get_forceModuleActive());

    Ref<PhysicsRaycaster> storedCaster = Managed<PhysicsRaycaster>(AddScript(*a, rt::ClassOf<PhysicsRaycaster>()));
    Ref<PhysicsRaycaster> loadedCaster = Managed<PhysicsRaycaster>(AddScript(*b, rt::ClassOf<PhysicsRaycaster>()));
    storedCaster->set_eventMask(5);
    storedCaster->set_maxRayIntersections(3);
    EXPECT_TRUE(CopyStoredFields(storedCaster.Get(), loadedCaster.Get()));
    EXPECT_EQ(loadedCaster->get_eventMask(), 5);
    EXPECT_EQ(loadedCaster->get_maxRayIntersections(), 3);
}

TEST_F(Modules, MoveDirectionOfAnInputVector)
{
    struct Case
    {
        float x, y;
        NavigationDirection expected;
    };
    // Two things are decided here. The length of the vector must leave the dead zone, so (0.4,
    // 0.4) at about 0.57 gives None while (0.5, 0.5) at about 0.71 does not. Then the larger axis
    // wins, with a tie going to the vertical one, and its sign picks the direction.
    const Case cases[] = {
        {0.4f, 0.4f, NavigationDirection::None}, {0.5f, 0.5f, NavigationDirection::Up},   {-1, 0, NavigationDirection::Left},
        {0.3f, -0.6f, NavigationDirection::Down}, {1, 0.2f, NavigationDirection::Right},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputModuleBase::DetermineMoveDirection(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST_F(Modules, MovingBetweenSiblingsExitsAndEntersOnlyThem)
{
    MakeSystem();
    GameObject* panel = Target("Panel", 0, 0);
    Target("Left", 0, 100, panel);
    Target("Right", 100, 200, panel);
    Fed().touchSupported = false;
    Mouse(50, 50, false, false);
    // Enter events climb from the hit object to its parents, so Panel is entered although its own
    // rectangle is empty. The "--" entry marks the end of a frame.
    EXPECT_EQ(Joined(), "Left.OnPointerEnter Panel.OnPointerEnter --");
    ClearEvents();
    Mouse(150, 50, false, false);
    EXPECT_EQ(Joined(), "Left.OnPointerExit Right.OnPointerEnter --");
    // The record of the left mouse button is kept under id -1. The same object is reused from
    // frame to frame, which is why left can be checked again after the next move.
    Ref<PointerEventInfo> left = module->GetLastPointerRecord(-1);
    ASSERT_FALSE(left.IsNull());
    EXPECT_EQ(left->hovered->get_Count(), 2) << "the shared panel stays hovered";
    ClearEvents();
    Mouse(500, 50, false, false);
    // The hovered list is [Panel, Right] at this point: Panel stayed from the first move and Right
    // was appended at the second. Exits follow that list and not the hierarchy.
    EXPECT_EQ(Joined(), "Panel.OnPointerExit Right.OnPointerExit --") << "in the order they were hovered";
    EXPECT_TRUE(left->pointerEnter.IsNull());
}

TEST_F(Modules, ADestroyedEnteredObjectExitsEverythingHovered)
{
    MakeSystem();
    GameObject* a = Target("A", 0, 100);
    Target("B", 100, 200);
    Fed().touchSupported = false;
    Mouse(50, 50, false, false);
    Ref<PointerEventInfo> left = module->GetLastPointerRecord(-1);
    GameObject* extra = MakeGameObject("Extra");
    AddScript(*extra, rt::ClassOf<AllReceiver>());
    // Extra is added to the hovered list by hand and has no tie to A. With A destroyed there is no
    // hierarchy left from which to find a common parent, so the whole list is exited, and Extra
    // shows that. A itself can no longer log anything.
    left->hovered->Add(Wrap<ZeruzEngine::GameObject>(extra));
    behaviourtest::Destroy(a);
    // The placed entries hold native pointers, so the rectangle has to go together with its object
    // before the next frame casts. A was placed first and is therefore the front entry.
    Placed().erase(Placed().begin());
    ClearEvents();
    Mouse(150, 50, false, false);
    EXPECT_EQ(Joined(), "Extra.OnPointerExit B.OnPointerEnter --");
}

TEST_F(Modules, TheDragBeginsOnlyOutsideTheThreshold)
{
    MakeSystem();
    Target("Handle", 0, 400);
    EXPECT_EQ(system->get_dragThreshold(), 10);
    Touch(kBegan, 100, 50);
    // The distance is measured from the press at x = 100, not from the previous frame: 109 gives 9
    // and 110 gives 10. The second move covers only one pixel by itself, and reaching the
    // threshold exactly is enough.
    Fed().touches = {MakeTouch(1, 109, 50, kMoved)};
    Frame();
    EXPECT_EQ(CountOf("Handle.OnDragBegin"), 0u) << "9 px is inside the threshold";
    Fed().touches = {MakeTouch(1, 110, 50, kMoved)};
    Frame();
    EXPECT_EQ(CountOf("Handle.OnDragBegin"), 1u) << "10 px begins the drag";
    // The first drag event follows in the same frame as the begin event, with no frame in between.
    EXPECT_EQ(CountOf("Handle.OnDrag"), 1u);
    Touch(kEnded, 110, 50);
}

TEST_F(Modules, ATouchFirstSeenMovingCountsAsPressedWithZeroDelta)
{
    MakeSystem();
    Target("Button", 0, 400);
    bool pressed = false, released = false;
    // The module is called directly, without a frame. Finger 7 has no record yet, so it counts as
    // pressed whatever its phase, and as there is no earlier position to subtract, the delta has
    // to be zero instead of (30, 40).
    Ref<PointerEventInfo> r = module->GetTouchPointerEventData(MakeTouch(7, 30, 40, kMoved), &pressed, &released);
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(released);
    EXPECT_EQ(r->delta.x, 0.0f);
    EXPECT_EQ(r->delta.y, 0.0f);
    EXPECT_FALSE(r->currentRaycast.m_GameObject.IsNull());
    // A cancelled touch is released and never cast.
    r = module->GetTouchPointerEventData(MakeTouch(7, 30, 40, kCanceled), &pressed, &released);
    EXPECT_TRUE(released);
    EXPECT_TRUE(r->currentRaycast.m_GameObject.IsNull());
}

TEST_F(Modules, ACancelledTouchCannotClick)
{
    MakeSystem();
    Target("Button", 0, 400);
    Touch(kBegan, 50);
    // The receiver that got the press still gets its pointer up, so it can leave the pressed
    // state. Only the click is withheld, although the finger has not moved off the button.
    Touch(kCanceled, 50);
    EXPECT_EQ(CountOf("Button.OnPointerDown"), 1u);
    EXPECT_EQ(CountOf("Button.OnPointerUp"), 1u);
    EXPECT_EQ(CountOf("Button.OnPointerClick"), 0u);
}

TEST_F(Modules, TapsWithinTheClickWindowCountUp)
{
    struct Case
    {
        int framesApart;  // 50 frames a second
        int expectedCount;
    };
    // At 50 frames a second the presses are 0.2 s and 0.36 s apart. The click window lies between
    // the two, so the first pair counts up to 2 and the second starts again at 1.
    for (const Case c : {Case{10, 2}, Case{18, 1}})
    {
        SCOPED_TRACE(c.framesApart);
        MakeSystem();
        Target("Button", 0, 400);
        Fed().touchSupported = false;
        Mouse(50, 50, true, false);
        Mouse(50, 50, false, true);
        // The release takes one frame and the second press another, so two are subtracted. For 10:
        // press in frame 0, release in 1, idle through 2 to 9, press in 10.
        Frames(c.framesApart - 2);
        Mouse(50, 50, true, false);
        Ref<PointerEventInfo> left = module->GetLastPointerRecord(-1);
        ASSERT_FALSE(left.IsNull());
        EXPECT_EQ(left->clickCount, c.expectedCount);
        Mouse(50, 50, false, true);
        // Each case needs a new system and button, so the fixture is torn down and set up by hand.
        // Ending on SetUp leaves things as the framework expects them when it calls TearDown
        // itself.
        TearDown();
        SetUp();
    }
}

TEST_F(Modules, ReleaseElsewhereGivesUpWithoutClickAndADropAfterADrag)
{
    MakeSystem();
    Target("Button", 0, 100);
    Target("Other", 200, 300);
    Touch(kBegan, 50);
    // The finger jumps from Button to Other within the releasing frame, with no moving frame in
    // between. Pointer up goes to the object that was pressed, and the click is dropped because
    // another object now lies under the finger.
    Touch(kEnded, 250);
    EXPECT_EQ(CountOf("Button.OnPointerUp"), 1u);
    EXPECT_EQ(CountOf("Button.OnPointerClick"), 0u);
    EXPECT_EQ(CountOf("Other.OnDrop"), 0u) << "no drag began";

    ClearEvents();
    Touch(kBegan, 50);
    // The added moving frame covers 200 px, well past the threshold, and starts the drag. The
    // release now sends the drop to the object under the finger and the drag end to the object
    // that was dragged.
    Fed().touches = {MakeTouch(1, 250, 50, kMoved)};
    Frame();
    Touch(kEnded, 250);
    EXPECT_EQ(CountOf("Button.OnDragBegin"), 1u);
    EXPECT_EQ(CountOf("Other.OnDrop"), 1u);
    EXPECT_EQ(CountOf("Button.OnDragEnd"), 1u);
    EXPECT_EQ(CountOf("Button.OnPointerClick"), 0u);
}

TEST_F(Modules, AFingerPressedAndLiftedInOneFrameClicks)
{
    MakeSystem();
    Target("Button", 0, 400);
    // The finger is first seen in its ended phase. Having no record it counts as pressed, and its
    // phase makes it released, so one frame runs the whole sequence. The exit comes last because a
    // lifted finger hovers over nothing.
    Touch(kEnded, 50);
    EXPECT_EQ(Joined(),
              "Button.OnPointerEnter Button.OnPointerDown Button.OnDragCandidate Button.OnPointerUp Button.OnPointerClick "
              "Button.OnPointerExit --");
    EXPECT_TRUE(module->GetLastPointerRecord(1).IsNull()) << "the record is removed";
}

TEST_F(Modules, AHeldStickMovesAtOnceThenAfterTheDelayThenAtTheRate)
{
    MakeSystem();
    // The rectangle lies at x = 1000, away from the pointer, so this object gets events through
    // being selected and not through being hit.
    GameObject* selected = Target("Selected", 1000, 1001);
    system->SetSelectedObjectSimple(Wrap<ZeruzEngine::GameObject>(selected));
    Fed().touchSupported = false;
    Fed().mousePresent = false;
    Frames(10);  // the last move is older than the repeat interval
    ClearEvents();
    Fed().horizontal = 1.0f;
    std::vector<int> moveFrames;
    for (int f = 0; f < 50; ++f)
    {
        // The log is not cleared inside the loop, so a move shows as a rise in the count, and the
        // index of that frame is noted.
        const size_t before = CountOf("Selected.OnMove");
        Frame();
        if (CountOf("Selected.OnMove") != before)
            moveFrames.push_back(f);
    }
    // At once; after 0.5 s (25 frames, strictly later: frame 26); then
    // every 0.1 s (5 frames, strictly later: every 6th).
    ASSERT_GE(moveFrames.size(), 4u);
    EXPECT_EQ(moveFrames[0], 0);
    // The clock is a float: a boundary frame may land just past the mark.
    EXPECT_GE(moveFrames[1], 25);
    EXPECT_LE(moveFrames[1], 26);
    for (size_t i = 2; i < moveFrames.size(); ++i)
    {
        EXPECT_GE(moveFrames[i] - moveFrames[i - 1], 5);
        EXPECT_LE(moveFrames[i] - moveFrames[i - 1], 6);
    }
    // Inside the dead zone nothing moves.
    Fed().horizontal = 0.5f;
    ClearEvents();
    Frames(20);
    EXPECT_EQ(CountOf("Selected.OnMove"), 0u);
}

TEST_F(Modules, ATouchDownSuppressesTheMouseThatFrame)
{
    MakeSystem();
    Target("Touched", 0, 100);
    Target("Clicked", 200, 300);
    // The mouse press and the touch arrive in the same frame over different objects, so the log
    // tells which of the two was processed.
    Fed().mouse = Vector2(250, 50);
    Fed().down[0] = true;
    Fed().touches = {MakeTouch(1, 50, 50, kBegan)};
    Frame();
    EXPECT_EQ(CountOf("Touched.OnPointerDown"), 1u);
    EXPECT_EQ(CountOf("Clicked.OnPointerDown"), 0u);
}

TEST_F(Modules, WithNavigationOffOnlySelectedUpdateIsSent)
{
    MakeSystem();
    GameObject* selected = Target("Selected", 1000, 1001);
    system->SetSelectedObjectSimple(Wrap<ZeruzEngine::GameObject>(selected));
    system->set_sendNavigationEvents(false);
    // Axis, submit and cancel are all fed at once. With navigation off, their absence from the log
    // can then only come from the switch.
    Fed().horizontal = 1.0f;
    Fed().buttonsDown = {"Submit", "Cancel", "Horizontal"};
    ClearEvents();
    Frame();
    EXPECT_EQ(Joined(), "Selected.OnSelectedUpdate --");
    // The fed values are not cleared by Frame(), so the second frame sees the same input and
    // differs from the first only in this setting.
    system->set_sendNavigationEvents(true);
    ClearEvents();
    Frame();
    EXPECT_EQ(Joined(), "Selected.OnSelectedUpdate Selected.OnMove Selected.OnSubmit Selected.OnCancel --")
        << "nothing used the move record, so submit and cancel follow";
}

// The standalone module reads the axis and buttons its properties name:
// once renamed, the default names no longer move, submit or cancel.
TEST_F(Modules, NavigationFollowsTheAxisAndButtonNamesOfTheProperties)
{
    MakeSystem();
    Ref<StandaloneInputModule> standalone = rt::Cast<StandaloneInputModule>(module);
    EXPECT_EQ(rt::ToUtf8(standalone->get_horizontalAxis().Get()), "Horizontal");
    EXPECT_EQ(rt::ToUtf8(standalone->get_submitButton().Get()), "Submit");
    // The horizontal property is given the name "Vertical", so feeding the vertical axis must now
    // move through the horizontal setting. A module that kept the built-in names would react to
    // the first frame below and fail there.
    standalone->set_horizontalAxis(rt::NewString("Vertical"));
    standalone->set_verticalAxis(rt::NewString("Pitch"));
    standalone->set_submitButton(rt::NewString("Fire"));
    standalone->set_cancelButton(rt::NewString("Back"));
    GameObject* selected = Target("Selected", 1000, 1001);
    system->SetSelectedObjectSimple(Wrap<ZeruzEngine::GameObject>(selected));
    Fed().horizontal = 1.0f;
    Fed().buttonsDown = {"Submit", "Cancel", "Horizontal"};
    ClearEvents();
    Frame();
    EXPECT_EQ(Joined(), "Selected.OnSelectedUpdate --") << "the default names do nothing";
    Fed().horizontal = 0.0f;
    Fed().vertical = 1.0f;
    // A move needs the axis value and also counts the axis name among the pressed buttons, so
    // "Vertical" is listed beside the two renamed buttons.
    Fed().buttonsDown = {"Fire", "Back", "Vertical"};
    ClearEvents();
    Frame();
    EXPECT_EQ(Joined(), "Selected.OnSelectedUpdate Selected.OnMove Selected.OnSubmit Selected.OnCancel --");
}

TEST_F(Modules, TheTouchModuleTurnsTheLeftButtonIntoOneTouch)
{
    MakeSystem<TouchInputModule>();
    Target("Button", 0, 400);
    // With touch support off this module turns to the mouse. A simulated finger exists only while
    // the button is down, so moving the mouse without pressing leaves the log empty except for the
    // frame mark.
    Fed().touchSupported = false;
    Mouse(50, 50, false, false);
    EXPECT_EQ(Joined(), "--") << "a hovering mouse enters nothing";
    ClearEvents();
    Mouse(50, 50, true, false);
    Mouse(50, 50, false, true);
    // These are the events of a real finger, spread over the press frame and the release frame.
    // The exit at the end is what sets it apart from the standalone module's mouse, which goes on
    // hovering after a release.
    EXPECT_EQ(Joined(),
              "Button.OnPointerEnter Button.OnPointerDown Button.OnDragCandidate -- Button.OnPointerUp Button.OnPointerClick "
              "Button.OnPointerExit --");
}

TEST_F(Modules, LosingFocusMidDragEndsTheDrag)
{
    MakeSystem<TouchInputModule>();
    Target("Handle", 0, 400);
    Fed().touches = {MakeTouch(1, 50, 50, kBegan)};
    Frame();
    // The move from 50 to 90 covers 40 px, so the drag is under way before the focus is lost;
    // without it there would be nothing to end.
    Fed().touches = {MakeTouch(1, 90, 50, kMoved)};
    Frame();
    ASSERT_EQ(CountOf("Handle.OnDragBegin"), 1u);
    // The system is told directly, as no real window loses its focus here. The finger stays down
    // as kStationary, so the drag end cannot come from a release.
    system->OnApplicationFocus(false);
    Fed().touches = {MakeTouch(1, 90, 50, kStationary)};
    Frame();
    EXPECT_EQ(CountOf("Handle.OnDragEnd"), 1u);
    // The touch is still fed in this frame, so the module meets the same finger again and must
    // remember that its drag is already over.
    Frame();
    EXPECT_EQ(CountOf("Handle.OnDragEnd"), 1u) << "once";
    system->OnApplicationFocus(true);
}

TEST_F(Modules, PointerInputAllocatesNothingOnceWarm)
{
    MakeSystem();
    Target("A", 0, 100);
    Target("B", 100, 200);
    Fed().touchSupported = false;
    // Positions step by 13 px and wrap at 200, crossing both targets, while the button goes down
    // every seventh frame and up three frames later. Enter, exit, press, drag and release paths
    // all run this way.
    auto step = [&](int f) {
        const float x = static_cast<float>((f * 13) % 200);
        Mouse(x, 50, f % 7 == 0, f % 7 == 3);
    };
    // The warm-up lets the lists and records reach their working size. It ends at f = 39, one
    // frame after a release at 38, so the measured run starts with the button up, just as the
    // warm-up did.
    for (int f = 0; f < 40; ++f)
        step(f);
    const size_t before = zeruz_test::CollectorAllocatedBytes();
    for (int f = 0; f < 100; ++f)
        step(f);
    EXPECT_EQ(zeruz_test::CollectorAllocatedBytes(), before);
}

// --- the event system --------------------------------------------------------------

class Systems : public Modules
{
protected:
    Ref<EventSystem> MakeWishingSystem(const char* name, bool wants)
    {
        GameObject* go = MakeGameObject(name);
        Ref<EventSystem> es = Managed<EventSystem>(AddScript(*go, rt::ClassOf<EventSystem>()));
        // The wish is looked up by object name and is set before the module is added, so the
        // module finds it the first time it is asked.
        WishesOf(name).wants = wants;
        AddScript(*go, rt::ClassOf<WishingModule>());
        return es;
    }
};

TEST_F(Systems, OnlyTheCurrentSystemProcessesUntilAnotherIsMadeCurrent)
{
    Ref<EventSystem> first = MakeWishingSystem("First", true);
    Ref<EventSystem> second = MakeWishingSystem("Second", true);
    Frame();
    ClearEvents();
    // The frame before this one only activates the module. Processing starts here, and only for
    // the system that was created first, although both want to be active.
    Frame();
    EXPECT_EQ(Joined(), "First.Process --");
    EXPECT_EQ(EventSystem::get_current().Get(), first.Get());
    EventSystem::set_current(second);
    ClearEvents();
    // The change takes effect over two frames: Second's module is activated in the first and
    // processes in the second. First stops processing at once and is sent no deactivation.
    Frames(2);
    EXPECT_EQ(Joined(), "Second.Activate -- Second.Process --");
    EXPECT_EQ(EventSystem::get_current().Get(), second.Get());
}

TEST_F(Systems, ANewlyWantedModuleProcessesFromTheNextFrame)
{
    GameObject* go = MakeGameObject("ES");
    AddScript(*go, rt::ClassOf<EventSystem>());
    AddScript(*go, rt::ClassOf<WishingModule>());
    AddScript(*go, rt::ClassOf<SecondWishingModule>());
    ClearEvents();
    Frame();
    EXPECT_EQ(Joined(), "ES.Activate --") << "none wants activation: the first supported becomes current";
    ClearEvents();
    Frame();
    EXPECT_EQ(Joined(), "ES.Process --");

    WishesOf("ESSecond.").wants = true;
    ClearEvents();
    // In the frame of the change, the old module is deactivated before the new one is activated,
    // and neither of them processes. Input in that frame reaches no module.
    Frames(2);
    EXPECT_EQ(Joined(), "ES.Deactivate ES.Second.Activate -- ES.Second.Process --");
}

TEST_F(Systems, SelectingTheSelectedSendsNothingAndANestedSelectionIsRefused)
{
    MakeSystem();
    GameObject* a = Target("A", 1000, 1001);
    GameObject* b = MakeGameObject("B");
    AddScript(*b, rt::ClassOf<ReselectingReceiver>());
    system->SetSelectedObjectSimple(Wrap<ZeruzEngine::GameObject>(a));
    ClearEvents();
    system->SetSelectedObjectSimple(Wrap<ZeruzEngine::GameObject>(a));
    EXPECT_EQ(Joined(), "");

    // B's receiver tries to select this object from within its own OnSelect, while the outer
    // change is still running. The nested request is logged and refused, so B stays selected and A
    // gets no new select event.
    ReselectingReceiver::Other() = Wrap<ZeruzEngine::GameObject>(a);
    LogCapture log;
    system->SetSelectedObjectSimple(Wrap<ZeruzEngine::GameObject>(b));
    EXPECT_EQ(Joined(), "A.OnDeselect B.Reselect.OnSelect");
    EXPECT_EQ(log.CountContaining("selection change is already running"), 1u);
    EXPECT_EQ(system->get_currentSelectedObject().Get(), Wrap<ZeruzEngine::GameObject>(b));
    // The flag must be down again after a change that met a nested request; while it is up,
    // further selections are refused.
    EXPECT_FALSE(system->get_isSelecting());
    // The reference is held statically and would otherwise keep A's handle beyond this test.
    ReselectingReceiver::Other() = nullptr;
}

TEST_F(Systems, HitsOfOneRaycasterOrderByDepthThenDistanceThenAppendOrder)
{
    MakeSystem();
    GameObject* far = Target("Far", 0, 100, nullptr, 5.0f);
    GameObject* near = Target("Near", 0, 100, nullptr, 2.0f);
    GameObject* deep = Target("Deep", 0, 100, nullptr, 9.0f);
    // Changes the entry that was placed last, so it has to follow Deep's Target call directly,
    // before TieA is added.
    Placed().back().depth = 3;
    GameObject* tieA = Target("TieA", 0, 100, nullptr, 2.0f);
    (void)far;
    (void)near;
    (void)deep;
    (void)tieA;
    Ref<PointerEventInfo> e = rt::New<PointerEventInfo>(system);
    // All four rectangles cover this point. Deep is the farthest at 9 but leads through its depth
    // of 3. The others share a depth and go by distance, where Near and TieA tie at 2 and keep the
    // order in which they were appended, with Far at 5 last.
    e->position = Vector2(50, 50);
    Ref<RaycastResultList> hits = rt::New<RaycastResultList>();
    system->RaycastAll(e, hits);
    std::string order;
    for (int32_t i = 0; i < hits->get_Count(); ++i)
        order += (i ? " " : "") + rt::ToUtf8(hits->get_Item(i).m_GameObject->get_name().Get());
    EXPECT_EQ(order, "Deep Near TieA Far");
}
}  // namespace
}  // namespace uitest

namespace uitest
{
namespace
{
// The comparison's rules past the camera depth, one pair of hits per rule:
// each pair differs in that rule and in every later one the other way.
TEST(RaycastOrder, PrioritiesThenSortingLayerValueThenSortingOrderDecide)
{
    behaviourtest::ResetWorld();
    // Sorting layers in the tag manager's order; "Back" is the default one.
    TagManager* tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    std::vector<SortingLayerEntry> layers(2);
    layers[0].name = "Back";
    layers[0].uniqueID = 0;
    layers[1].name = "Front";
    // The id differs from the layer's position in the list, so a comparison by raw id can be told
    // from one by layer value: the layer with id 77 has the value 1.
    layers[1].uniqueID = 77;
    tags->ApplyStoredSettings(nullptr, std::vector<core::string>(), layers);
    SetManagerPtrInContext(kTagManager, tags);

    Ref<PriorityRaycaster> low = Managed<PriorityRaycaster>(AddScript(*MakeGameObject("Low"), rt::ClassOf<PriorityRaycaster>()));
    Ref<PriorityRaycaster> high = Managed<PriorityRaycaster>(AddScript(*MakeGameObject("High"), rt::ClassOf<PriorityRaycaster>()));
    RaycastResult a{}, b{};
    a.module = low;
    b.module = high;
    a.distance = 1.0f;  // a is nearer, deeper, higher in order: b must win only by the rule tested
    b.distance = 9.0f;
    a.depth = 5;
    a.sortingOrder = 5;
    a.index = 0.0f;
    b.index = 1.0f;

    low->m_SortOrder = 1;
    high->m_SortOrder = 2;
    // A positive result puts b first. Here b wins on the priority of 2 against 1 alone, since
    // distance, depth, sorting order and index all favour a.
    EXPECT_GT(EventSystem::RaycastComparer(a, b), 0) << "the greater sort order priority first";
    // Each rule is made equal again before the next one is tested; otherwise the earlier rule
    // would go on deciding and hide the later one.
    high->m_SortOrder = 1;
    low->m_RenderOrder = 1;
    high->m_RenderOrder = 3;
    EXPECT_GT(EventSystem::RaycastComparer(a, b), 0) << "then the greater render order priority";
    high->m_RenderOrder = 1;
    // With the priorities level and both hits in the same layer, a's sorting order of 5 against 0
    // decides for a.
    EXPECT_LT(EventSystem::RaycastComparer(a, b), 0) << "equal priorities fall through to the hits";

    b.sortingLayer = 77;
    EXPECT_EQ(ZeruzEngine::SortingLayer::GetLayerValueFromID(77), 1);
    EXPECT_GT(EventSystem::RaycastComparer(a, b), 0) << "the greater sorting layer value first";
    b.sortingLayer = 0;
    // The layers match again, so an order of 6 against 5 has to put b first although a is both
    // deeper and nearer.
    b.sortingOrder = 6;
    EXPECT_GT(EventSystem::RaycastComparer(a, b), 0) << "then the greater sorting order";

    // The manager is taken out of the context before it is destroyed, so that no lookup can reach
    // a dead object through it.
    SetManagerPtrInContext(kTagManager, nullptr);
    DestroySingleObject(tags);
    behaviourtest::ResetWorld();
}
}  // namespace
}  // namespace uitest
ZERUZ_UI_USES_DEPRECATED_END

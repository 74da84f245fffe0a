// Selectables on a real canvas: the selection state from pointer and
// selection events, the tint and animator triggers it shows, canvas groups
// above, and the automatic and explicit navigation search.
#include "tests/ui/GraphicTestFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/UI/CanvasGroup.h"
#include "tests/Runtime/Misc/PlayerTestSupport.h"
#include "tests/game/actors/ActorTestControllers.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Dropdown.h"
#include "ui/Widgets/ScrollRect.h"
#include "ui/Widgets/Scrollbar.h"
#include "ui/Widgets/Selectable.h"
#include "ui/Widgets/Slider.h"
#include "ui/Widgets/Toggle.h"

namespace uitest
{
namespace
{
// Counts the clicks it hears; optionally switches the button off.
struct ClickCounter : System::Object
{
    // Has no initialiser; the tests count on it being 0 right after rt::New.
    int32_t m_Count;
    Ref<Button> m_Deactivate;
    void Heard()
    {
        // Counted before the switch-off, so the click that deactivates the button is in the count
        // as well.
        ++m_Count;
        if (!m_Deactivate.IsNull())
            m_Deactivate->get_gameObject()->SetActive(false);
    }
    ZERUZ_CLASS(ClickCounter, System::Object, "Game.dll", "UITest", "ClickCounter")
    {
        b.Field("m_Count", &ClickCounter::m_Count).Field("m_Deactivate", &ClickCounter::m_Deactivate).Method<&ClickCounter::Heard>("Heard");
    }
};

// Writes "name:value" for every value event of the toggle it listens to.
struct ToggleLog : System::Object
{
    Ref<System::String> m_Name;
    // The toggles of a test write into one shared event list, so the name in front tells them
    // apart and the joined text shows who spoke first, as in "A:false B:true".
    void Heard(bool on) { behaviourtest::Record(rt::ToUtf8(m_Name.Get()) + (on ? ":true" : ":false")); }
    ZERUZ_CLASS(ToggleLog, System::Object, "Game.dll", "UITest", "ToggleLog")
    {
        b.Field("m_Name", &ToggleLog::m_Name).Method<&ToggleLog::Heard>("Heard");
    }
};

// Writes "slider:value" for every value event.
struct SliderLog : System::Object
{
    // std::to_string prints six decimals and the first four characters are kept: 2 becomes
    // "2.000000" and then "2.00". The text is cut, not rounded, and a value of 10 or more keeps
    // only one decimal, "10.0".
    void Heard(float v) { behaviourtest::Record("slider:" + std::to_string(v).substr(0, 4)); }
    ZERUZ_CLASS(SliderLog, System::Object, "Game.dll", "UITest", "SliderLog") { b.Method<&SliderLog::Heard>("Heard"); }
};

// Records the states its transitions are asked to show.
struct RecordingButton : Button
{
    std::vector<SelectionState> m_Applied;
    void ApplyTransition(SelectionState state, bool instant) override
    {
        // Repeats are kept, so the list shows how often a state was asked for as well as in which
        // order. The base call after it still gives the button its usual look.
        m_Applied.push_back(state);
        Button::ApplyTransition(state, instant);
    }
    ZERUZ_CLASS(RecordingButton, Button, "Game.dll", "UITest", "RecordingButton") {}
};

// Base fixture of the widget tests: each test starts with its own event system and an empty
// canvas. The helpers build a widget the way a scene would, an object first and then its script,
// and hand back the managed script object; tests then call the event methods on it directly
// instead of going through an input module.
class UIWidgets : public UIGraphics
{
protected:
    void SetUp() override
    {
        // The base goes first, because the event system and the canvas are made in the world it
        // sets up.
        UIGraphics::SetUp();
        GameObject* go = Make("EventSystem", nullptr, {});
        system = Managed<EventSystem>(AddScript(*go, rt::ClassOf<EventSystem>()));
        canvas = MakeCanvas();
    }
    void TearDown() override
    {
        // Let go before the base tears its world down, so the fixture does not keep a handle to
        // the event system past that point.
        system = nullptr;
        UIGraphics::TearDown();
    }
    // A selectable over a quad of the size at the offset; instant tints.
    Ref<Selectable> MakeSelectable(const char* name, GameObject* parent, float w, float h, float x = 0, float y = 0)
    {
        GameObject* go = nullptr;
        MakeQuad(name, parent, w, h, x, y, &go);
        Ref<Selectable> s = Managed<Selectable>(AddScript(*go, rt::ClassOf<Selectable>()));
        // A copy: changes to it reach the selectable only through set_colors. The fade goes to 0
        // because with the default 0.1 s a tint read one frame after an event would still be on
        // its way.
        SelectableColors colors = s->get_colors();
        colors.m_FadeDuration = 0.0f;
        s->set_colors(colors);
        return s;
    }
    // Without an argument no pressed object is named, which stands for a pointer that only hovers.
    // With one, the event says the press began on that selectable; presses, releases and drags off
    // the widget are sent that way.
    Ref<PointerEventInfo> Pointer(Ref<Selectable> pressed = nullptr)
    {
        Ref<PointerEventInfo> e = rt::New<PointerEventInfo>(system);
        e->button = PointerButton::Left;
        if (!pressed.IsNull())
            e->m_PointerPress = pressed->get_gameObject();
        return e;
    }
    // Read from the canvas renderer, so this is what is shown and not what is stored. The two may
    // differ: a hovered but disabled selectable stores Highlighted and shows the disabled tint.
    static ZE::Color Shown(Ref<Selectable> s) { return s->get_targetGraphic()->get_canvasRenderer()->GetColor(); }
    static void ExpectColor(ZE::Color c, ZE::Color want, const char* what)
    {
        EXPECT_NEAR(c.r, want.r, 1e-5f) << what;
        EXPECT_NEAR(c.g, want.g, 1e-5f) << what;
        EXPECT_NEAR(c.b, want.b, 1e-5f) << what;
        EXPECT_NEAR(c.a, want.a, 1e-5f) << what;
    }
    // Copies the record, changes the mode alone and writes it back, so explicit links set earlier
    // survive a change of mode.
    void SetMode(Ref<Selectable> s, NavigationMode mode)
    {
        Navigation n = s->get_navigation();
        n.m_Mode = mode;
        s->set_navigation(n);
    }
    Ref<Toggle> MakeToggle(const char* name, Ref<ToggleGroup> group, bool on)
    {
        GameObject* go = nullptr;
        MakeQuad(name, canvas, 20, 20, 0, 0, &go);
        Ref<Toggle> t = Managed<Toggle>(AddScript(*go, rt::ClassOf<Toggle>()));
        // The order keeps the set-up quiet. The on state is written as a field, the group is
        // joined next and the log is attached last, so this toggle records nothing while it is
        // made. Joining while on can still turn off a member that is already there, and that
        // member's log does write; tests that care call ClearEvents() afterwards.
        t->m_IsOn = on;
        t->set_group(group);
        Ref<ToggleLog> log = rt::New<ToggleLog>();
        log->m_Name = rt::NewString(name);
        t->onValueChanged->AddListener(ZeruzEngine::Events::ZeruzAction<bool>::Bind<&ToggleLog::Heard>(log));
        return t;
    }
    Ref<ToggleGroup> MakeGroup(const char* name, bool allowAllOff)
    {
        GameObject* go = Make(name, canvas, {});
        Ref<ToggleGroup> g = Managed<ToggleGroup>(AddScript(*go, rt::ClassOf<ToggleGroup>()));
        g->set_allowAllOff(allowAllOff);
        return g;
    }
    // A 100 x 20 slider centred on the screen (x 50..150, y 90..110) with a
    // fill area and a handle area stretched over it, a fill and a 10 x 20
    // handle.
    Ref<Slider> MakeSlider(ImageType fillType = ImageType::Simple)
    {
        GameObject* go = nullptr;
        MakeQuad("Slider", canvas, 100, 20, 0, 0, &go);
        Ref<Slider> s = Managed<Slider>(AddScript(*go, rt::ClassOf<Slider>()));
        GameObject* fillArea = Make("Fill Area", go, {});
        GameObject* handleArea = Make("Handle Area", go, {});
        for (GameObject* area : {fillArea, handleArea})
        {
            // Anchors at 0 and 1 with a zero size delta give the parent's own size: 1 x 100 + 0
            // wide and 1 x 20 + 0 high.
            RectOf(area)->set_anchorMin(ZE::Vector2(0, 0));
            RectOf(area)->set_anchorMax(ZE::Vector2(1, 1));
            RectOf(area)->set_sizeDelta(ZE::Vector2(0, 0));
        }
        GameObject* fill = Make("Fill", fillArea, {"CanvasRenderer"});
        Ref<Image> image = Managed<Image>(AddScript(*fill, rt::ClassOf<Image>()));
        image->set_type(fillType);
        RectOf(fill)->set_sizeDelta(ZE::Vector2(0, 0));
        GameObject* handle = Make("Handle", handleArea, {});
        // The slider puts both x anchors of the handle at the value, so they span nothing and the
        // 10 is its whole width. Across, the anchors stay at 0 and 1, so the 0 gives the full
        // height of 20.
        RectOf(handle)->set_sizeDelta(ZE::Vector2(10, 0));
        s->set_fillRect(RectOf(fill));
        s->set_handleRect(RectOf(handle));
        s->get_onValueChanged()->AddListener(ZeruzEngine::Events::ZeruzAction<float>::Bind<&SliderLog::Heard>(rt::New<SliderLog>()));
        return s;
    }
    // A scrollbar over a quad (centred, w x h) with a sliding area
    // stretched over it and a handle filling the area across the bar.
    Ref<Scrollbar> MakeScrollbar(float w, float h, ScrollbarDirection direction)
    {
        GameObject* go = nullptr;
        MakeQuad("Scrollbar", canvas, w, h, 0, 0, &go);
        Ref<Scrollbar> s = Managed<Scrollbar>(AddScript(*go, rt::ClassOf<Scrollbar>()));
        GameObject* area = Make("Sliding Area", go, {});
        RectOf(area)->set_anchorMin(ZE::Vector2(0, 0));
        RectOf(area)->set_anchorMax(ZE::Vector2(1, 1));
        RectOf(area)->set_sizeDelta(ZE::Vector2(0, 0));
        GameObject* handle = Make("Handle", area, {});
        // With no size of its own the handle is sized by its anchors alone: at size 0.2 they span
        // 0.2 of the bar, which is 20 of 100.
        RectOf(handle)->set_sizeDelta(ZE::Vector2(0, 0));
        s->set_direction(direction);
        s->set_handleRect(RectOf(handle));
        return s;
    }
    Ref<PointerEventInfo> At(float x, float y)
    {
        Ref<PointerEventInfo> e = Pointer();
        e->position = ZE::Vector2(x, y);
        // The press point and the pointer start out equal. Tests then move only position, so the
        // event goes on naming the place where the press began.
        e->pressRaycast.screenPosition = e->position;
        return e;
    }
    Ref<EventSystem> system;
    GameObject* canvas = nullptr;
};

TEST_F(UIWidgets, RecordsStartAtTheirDefaultsAndCompareAsRecords)
{
    SelectableColors c = SelectableColors::get_defaultColorBlock();
    ExpectColor(c.m_HighlightedColor, ZE::Color(245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1), "highlighted");
    ExpectColor(c.m_DisabledColor, ZE::Color(200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f), "disabled");
    EXPECT_EQ(c.m_FadeDuration, 0.1f);
    SelectableColors near = c;
    near.m_NormalColor.r -= 1e-6f;
    EXPECT_TRUE(near == c) << "colours compare approximately";
    // The literal rounds to 1 + 2^-23, the next float above 1, so this is the smallest step
    // upwards from 1. The colour nudge from above is still in place and has just been shown not to
    // count.
    near.m_ColorMultiplier = 1.0000001f;
    EXPECT_FALSE(near == c) << "the multiplier compares exactly";
    EXPECT_EQ(Navigation::get_defaultNavigation().m_Mode, NavigationMode::Automatic);
    Ref<SelectableTriggers> t = rt::New<SelectableTriggers>();
    // An empty name would set no trigger at all, so a new record has to name all four for the
    // animation transition to work without further set-up.
    for (System::String* name : {t->m_NormalTrigger.Get(), t->m_HighlightedTrigger.Get(), t->m_PressedTrigger.Get(), t->m_DisabledTrigger.Get()})
        EXPECT_GT(name->get_Length(), 0);

    ZE::Color stored(1, 0, 0, 1);
    // The setters answer whether the stored value changed, which lets a caller skip its update
    // when it did not. A difference in alpha alone is a change.
    EXPECT_FALSE(PropertySetter::SetColor(stored, ZE::Color(1, 0, 0, 1)));
    EXPECT_TRUE(PropertySetter::SetColor(stored, ZE::Color(1, 0, 0, 0.5f)));
    EXPECT_EQ(stored.a, 0.5f);
    Ref<Selectable> a = MakeSelectable("A", canvas, 10, 10);
    Ref<Selectable> ref;
    // Null over null is no change, and neither is a second handle to the object already held.
    EXPECT_FALSE(PropertySetter::SetReference(ref, Ref<Selectable>()));
    EXPECT_TRUE(PropertySetter::SetReference(ref, a));
    EXPECT_FALSE(PropertySetter::SetReference(ref, a));
}

TEST_F(UIWidgets, PointerAndSelectionEventsGiveTheStoredStateAndItsTint)
{
    Ref<Selectable> s = MakeSelectable("Button", canvas, 40, 20);
    // Keeps selection out of the first half. Were the press to select the button, it would stay
    // Highlighted after the release outside, where Normal is expected.
    SetMode(s, NavigationMode::None);
    Frame();
    EXPECT_EQ(s->get_currentSelectionState(), SelectionState::Normal);
    ExpectColor(Shown(s), ZE::Color(1, 1, 1, 1), "normal");

    s->OnPointerEnter(Pointer());
    EXPECT_EQ(s->get_currentSelectionState(), SelectionState::Highlighted) << "hovering, nothing pressed";
    s->OnPointerDown(Pointer(s));
    EXPECT_EQ(s->get_currentSelectionState(), SelectionState::Pressed);
    EXPECT_TRUE(system->get_currentSelectedObject().IsNull()) << "navigation None: a press does not select";
    // Pressed needs both the press and the pointer on the button. With the press still held but
    // the pointer gone it falls back to Highlighted, not to Normal.
    s->OnPointerExit(Pointer(s));
    EXPECT_EQ(s->get_currentSelectionState(), SelectionState::Highlighted) << "pressed here, dragged off";
    // Had this release ended the press, the state would already be Normal, as it is after the left
    // release that follows.
    Ref<PointerEventInfo> right = Pointer(s);
    right->button = PointerButton::Right;
    s->OnPointerUp(right);
    EXPECT_EQ(s->get_currentSelectionState(), SelectionState::Highlighted) << "a right release is not ours";
    s->OnPointerUp(Pointer(s));
    EXPECT_EQ(s->get_currentSelectionState(), SelectionState::Normal) << "released outside, not selected";

    // With navigation the press selects, and the selection keeps it lit.
    SetMode(s, NavigationMode::Automatic);
    // The same enter, press, exit and release as above; only the navigation mode differs, so the
    // Highlighted at the end instead of Normal comes from the selection.
    s->OnPointerEnter(Pointer());
    s->OnPointerDown(Pointer(s));
    EXPECT_EQ(system->get_currentSelectedObject().Get(), s->get_gameObject().Get());
    EXPECT_TRUE(s->get_hasSelection());
    s->OnPointerExit(Pointer(s));
    s->OnPointerUp(Pointer(s));
    EXPECT_EQ(s->get_currentSelectionState(), SelectionState::Highlighted) << "released outside but selected";
    Frame();
    ExpectColor(Shown(s), SelectableColors::get_defaultColorBlock().m_HighlightedColor, "the highlighted tint");

    // Turning it off while selected clears the event system's selection.
    s->set_interactable(false);
    EXPECT_TRUE(system->get_currentSelectedObject().IsNull());
    Frame();
    ExpectColor(Shown(s), SelectableColors::get_defaultColorBlock().m_DisabledColor, "disabled");
    s->OnPointerEnter(Pointer());
    Frame();
    ExpectColor(Shown(s), SelectableColors::get_defaultColorBlock().m_DisabledColor, "events do not light a disabled one");
}

// The four state triggers of a new record plus one trigger of the
// author's own, all as controller trigger parameters.
std::vector<databuilder::ControllerParameter> TriggerParameters()
{
    std::vector<databuilder::ControllerParameter> parameters;
    for (const char* name : {"Normal", "Highlighted", "Pressed", "Disabled", "Wave"})
    {
        databuilder::ControllerParameter p;
        p.name = name;
        p.type = databuilder::kControllerTrigger;
        parameters.push_back(p);
    }
    return parameters;
}

// "Normal=1 Highlighted=0 ..." over the four state triggers and "Wave".
std::string TriggerValues(Ref<ZE::Animator> animator)
{
    std::string out;
    // Triggers are read through GetBool, which leaves them as they are, so one state can be read
    // several times. The fixed order of names makes the result comparable as a single string.
    for (const char* name : {"Normal", "Highlighted", "Pressed", "Disabled", "Wave"})
        out += std::string(out.empty() ? "" : " ") + name + (animator->GetBool(rt::NewString(name)) ? "=1" : "=0");
    return out;
}

// The animation module's classes mapped to their engine types while alive,
// so that a selectable finds the animator on its object by class; the
// shared test world lists only the modules every UI test needs.
struct AnimationModuleClasses
{
    AnimationModuleClasses()
    {
        MonoManager& m = GetMonoManager();
        // The two lists run side by side, a name in one and its type in the other, so they have to
        // grow together. LoadAssemblies comes before the rebuild, which needs the classes of the
        // added module.
        m.m_AssemblyNames.push_back(core::string("ZeruzEngine.AnimationModule.dll", kMemString));
        m.m_AssemblyTypes.push_back(2);
        m.LoadAssemblies();
        m.RebuildClassTypeTables();
    }
    ~AnimationModuleClasses()
    {
        // pop_back drops whatever is last, so nothing else may have been added meanwhile and not
        // removed. Done in the destructor, it also runs when a failed ASSERT leaves the test
        // early.
        MonoManager& m = GetMonoManager();
        m.m_AssemblyNames.pop_back();
        m.m_AssemblyTypes.pop_back();
        m.LoadAssemblies();
        m.RebuildClassTypeTables();
    }
};

void SetAllTriggers(Ref<ZE::Animator> animator)
{
    for (const char* name : {"Normal", "Highlighted", "Pressed", "Disabled", "Wave"})
        animator->SetTrigger(rt::NewString(name));
}

TEST_F(UIWidgets, TheAnimationTransitionSetsTheNewStatesTriggerAndResetsTheOtherThree)
{
    // Declared first, so the mapping is there before the animator is looked up and goes only after
    // the test's local handles have gone.
    AnimationModuleClasses classes;
    Ref<Selectable> s = MakeSelectable("Button", canvas, 40, 20);
    SetMode(s, NavigationMode::None);
    s->set_transition(TransitionKind::Animation);
    // One layer with the single state Idle and no transition, so nothing in the controller uses a
    // trigger up. A set trigger stays readable until something resets it.
    AnimatorController* controller = actortest::CompileTestController({{"Base", {"Idle"}, 1.0f}}, TriggerParameters());
    Ref<ZE::Animator> animator = actortest::ControlledTestAnimator(s->get_gameObject(), controller);
    animator->set_enabled(true);
    // These are preconditions, hence ASSERT: without a running controller that the selectable can
    // find, the trigger values below would say nothing about the transition.
    ASSERT_TRUE(animator->get_hasBoundPlayables());
    ASSERT_TRUE(animator->get_isActiveAndEnabled());
    ASSERT_FALSE(s->get_animator().IsNull());
    ASSERT_EQ(s->get_animator()->m_CachedPtr, animator->m_CachedPtr) << "the selectable finds the animator on its object";
    ASSERT_EQ(TriggerValues(animator), "Normal=0 Highlighted=0 Pressed=0 Disabled=0 Wave=0");
    SetAllTriggers(animator);
    ASSERT_EQ(TriggerValues(animator), "Normal=1 Highlighted=1 Pressed=1 Disabled=1 Wave=1") << "the controller holds set triggers";

    // Each change sets only the new state's trigger; the author's own
    // trigger is none of the four and stays set throughout.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        SelectionState state;
        const char* triggers;
    };
    // The steps form one sequence, each starting from the state the one before left, so they
    // cannot be reordered or run alone. The lambdas hold references and run when the loop calls
    // them, not when the table is built.
    const Step steps[] = {
        {"enter", [&] { s->OnPointerEnter(Pointer()); }, SelectionState::Highlighted, "Normal=0 Highlighted=1 Pressed=0 Disabled=0 Wave=1"},
        {"press", [&] { s->OnPointerDown(Pointer(s)); }, SelectionState::Pressed, "Normal=0 Highlighted=0 Pressed=1 Disabled=0 Wave=1"},
        {"drag off", [&] { s->OnPointerExit(Pointer(s)); }, SelectionState::Highlighted, "Normal=0 Highlighted=1 Pressed=0 Disabled=0 Wave=1"},
        {"release", [&] { s->OnPointerUp(Pointer(s)); }, SelectionState::Normal, "Normal=1 Highlighted=0 Pressed=0 Disabled=0 Wave=1"},
        // The stored state stays Normal; Disabled is what is shown.
        {"switch off", [&] { s->set_interactable(false); }, SelectionState::Normal, "Normal=0 Highlighted=0 Pressed=0 Disabled=1 Wave=1"},
        {"switch on", [&] { s->set_interactable(true); }, SelectionState::Normal, "Normal=1 Highlighted=0 Pressed=0 Disabled=0 Wave=1"},
    };
    for (const Step& step : steps)
    {
        // All four set before each change: the change must clear the three.
        SetAllTriggers(animator);
        step.change();
        EXPECT_EQ(s->get_currentSelectionState(), step.state) << step.what;
        EXPECT_EQ(TriggerValues(animator), step.triggers) << step.what;
    }

    // Renamed triggers: the record's names are the ones set and reset.
    Ref<SelectableTriggers> names = rt::New<SelectableTriggers>();
    names->m_HighlightedTrigger = rt::NewString("Wave");
    s->set_animationTriggers(names);
    // Done after the record is assigned, so whatever the assignment itself does to the triggers is
    // overwritten and the next check sees the enter alone.
    SetAllTriggers(animator);
    s->OnPointerEnter(Pointer());
    EXPECT_EQ(TriggerValues(animator), "Normal=0 Highlighted=1 Pressed=0 Disabled=0 Wave=1")
        << "the renamed highlighted trigger is set; the old name is no longer the record's and is left";
    // The renamed record holds Normal, Wave, Pressed and Disabled. Leaving sets the first and
    // resets the other three; Highlighted is still 1 only because SetAllTriggers put it there.
    s->OnPointerExit(Pointer());
    EXPECT_EQ(TriggerValues(animator), "Normal=1 Highlighted=1 Pressed=0 Disabled=0 Wave=0") << "leaving resets the renamed one";

    // A switched-off animator that keeps its controller state is not
    // asked for anything: switched back on, it holds what it held.
    animator->set_keepAnimatorControllerStateOnDisable(true);
    SetAllTriggers(animator);
    // The enter and the exit while it is off do change the state. Had they reached the controller,
    // Pressed, Disabled and Wave would read 0 afterwards. The keep flag has to be on, or switching
    // the animator off could lose the very values the last check reads.
    animator->set_enabled(false);
    ASSERT_FALSE(animator->get_isActiveAndEnabled());
    s->OnPointerEnter(Pointer());
    s->OnPointerExit(Pointer());
    animator->set_enabled(true);
    ASSERT_TRUE(animator->get_hasBoundPlayables());
    EXPECT_EQ(TriggerValues(animator), "Normal=1 Highlighted=1 Pressed=1 Disabled=1 Wave=1") << "switched off";
}

TEST_F(UIWidgets, AnEmptyOrMissingTriggerNameSetsAndResetsNothing)
{
    AnimationModuleClasses classes;
    Ref<Selectable> s = MakeSelectable("Button", canvas, 40, 20);
    SetMode(s, NavigationMode::None);
    s->set_transition(TransitionKind::Animation);
    AnimatorController* controller = actortest::CompileTestController({{"Base", {"Idle"}, 1.0f}}, TriggerParameters());
    Ref<ZE::Animator> animator = actortest::ControlledTestAnimator(s->get_gameObject(), controller);
    animator->set_enabled(true);
    ASSERT_TRUE(animator->get_hasBoundPlayables());
    ASSERT_FALSE(s->get_animator().IsNull());
    ASSERT_EQ(s->get_animator()->m_CachedPtr, animator->m_CachedPtr);

    // The highlighted name empty, then null: entering leaves every trigger
    // as it was, and the other states still drive theirs.
    for (bool null : {false, true})
    {
        Ref<SelectableTriggers> names = rt::New<SelectableTriggers>();
        // The two rounds, an empty string and a null reference, have to come out alike; the rest
        // of the loop does not look at which one it is.
        names->m_HighlightedTrigger = null ? Ref<System::String>() : rt::NewString("");
        s->set_animationTriggers(names);
        SetAllTriggers(animator);
        // Nothing is reset either: with no name for the new state the other names are left alone
        // too, so Normal stays at 1 although the state has changed.
        s->OnPointerEnter(Pointer());
        ASSERT_EQ(s->get_currentSelectionState(), SelectionState::Highlighted);
        EXPECT_EQ(TriggerValues(animator), "Normal=1 Highlighted=1 Pressed=1 Disabled=1 Wave=1") << (null ? "null" : "empty") << " name";
        s->OnPointerDown(Pointer(s));
        EXPECT_EQ(TriggerValues(animator), "Normal=0 Highlighted=1 Pressed=1 Disabled=0 Wave=1")
            << "the pressed name still applies; a trigger outside the record is left";
        // Only Highlighted and Wave are now at 1. If the exit acted under any of the three names
        // left in the record, a set would show as a 0 turned into 1.
        animator->ResetTrigger(rt::NewString("Pressed"));
        s->OnPointerExit(Pointer(s));
        EXPECT_EQ(TriggerValues(animator), "Normal=0 Highlighted=1 Pressed=0 Disabled=0 Wave=1") << "back to the empty name: nothing";
        // Released outside and not selected, so the button is back at Normal and the second round
        // starts from the same state as the first.
        s->OnPointerUp(Pointer(s));
        ASSERT_EQ(s->get_currentSelectionState(), SelectionState::Normal);
    }

    // No record at all: every state reads an empty name.
    s->set_animationTriggers(nullptr);
    // Enter, press, off and on again each call for another look, so four transitions in a row have
    // to pass without touching a trigger.
    SetAllTriggers(animator);
    s->OnPointerEnter(Pointer());
    s->OnPointerDown(Pointer(s));
    s->set_interactable(false);
    s->set_interactable(true);
    EXPECT_EQ(TriggerValues(animator), "Normal=1 Highlighted=1 Pressed=1 Disabled=1 Wave=1") << "no record";

}

TEST_F(UIWidgets, TheTintIsTheStateColourTimesTheMultiplierAlphaIncluded)
{
    Ref<Selectable> s = MakeSelectable("Tinted", canvas, 40, 20);
    SelectableColors c = s->get_colors();
    c.m_ColorMultiplier = 2.0f;
    c.m_HighlightedColor = ZE::Color(0.5f, 0.5f, 0.5f, 0.5f);
    // Each channel doubles, alpha among them: 0.25, 0.1, 0.3 and 0.4 become 0.5, 0.2, 0.6 and 0.8.
    // All stay below 1, so no clamp can hide a wrong factor.
    c.m_NormalColor = ZE::Color(0.25f, 0.1f, 0.3f, 0.4f);
    s->set_colors(c);
    Frame();
    ExpectColor(Shown(s), ZE::Color(0.5f, 0.2f, 0.6f, 0.8f), "normal, doubled");
    s->OnPointerEnter(Pointer());
    Frame();
    ExpectColor(Shown(s), ZE::Color(1, 1, 1, 1), "highlighted, doubled");
    // Disabling resets the look to white at once.
    AddScript(*canvas, rt::ClassOf<QuadGraphic>());
    s->set_enabled(false);
    ExpectColor(Shown(s), ZE::Color(1, 1, 1, 1), "reset on disable");
    // The pointer flag is dropped with the disabling, without an exit event; a later enable does
    // not start out as hovered.
    EXPECT_FALSE(s->get_pointerInside());
}

TEST_F(UIWidgets, CanvasGroupsAboveDisableUntilAGroupIgnoringItsParentsStopsTheWalk)
{
    GameObject* outer = Make("Outer", canvas, {"CanvasGroup"});
    GameObject* inner = Make("Inner", outer, {});
    Ref<Selectable> s = MakeSelectable("Inside", inner, 40, 20);
    // Stores Highlighted before any group changes, so the test can tell the kept state from the
    // look that the groups force on it.
    s->OnPointerEnter(Pointer());
    Frame();
    EXPECT_TRUE(s->IsInteractable());

    // Written straight into the field, which tells nobody. That is why the test calls
    // OnCanvasGroupChanged itself here and after each later change of a group.
    outer->QueryComponent<UI::CanvasGroup>()->m_Interactable = false;
    s->OnCanvasGroupChanged();
    EXPECT_FALSE(s->IsInteractable());
    Frame();
    ExpectColor(Shown(s), SelectableColors::get_defaultColorBlock().m_DisabledColor, "disabled under the pointer");
    EXPECT_EQ(s->get_currentSelectionState(), SelectionState::Highlighted) << "the stored state is kept";

    GameObject* stopper = Make("Stopper", nullptr, {"CanvasGroup"});
    // The chain is now canvas, Outer (not interactable), Inner, Stopper. Once the selectable moves
    // under Stopper, the walk up from it meets Stopper first and ends there, so Outer's flag is no
    // longer reached.
    stopper->QueryComponent<::Transform>()->SetParent(inner->QueryComponent<::Transform>());
    stopper->QueryComponent<UI::CanvasGroup>()->m_IgnoreParentGroups = true;
    s->get_transform()->SetParent(RectOf(stopper));
    s->OnCanvasGroupChanged();
    EXPECT_TRUE(s->IsInteractable()) << "the walk stops at the group that ignores its parents";
    Frame();
    ExpectColor(Shown(s), SelectableColors::get_defaultColorBlock().m_HighlightedColor, "the stored state shows again");

    // Ignoring the parents ends the walk only after the group's own flag has been read, so
    // switching off the stopper itself still disables what lies below it.
    stopper->QueryComponent<UI::CanvasGroup>()->m_Interactable = false;
    s->OnCanvasGroupChanged();
    EXPECT_FALSE(s->IsInteractable()) << "its own interactable flag still counts";
}

TEST_F(UIWidgets, TheAutomaticSearchScoresByAngleAndDistanceAndKeepsTheFirstEnabledOnTies)
{
    Ref<Selectable> from = MakeSelectable("From", canvas, 20, 20, 0, 0);
    Ref<Selectable> first = MakeSelectable("First", canvas, 10, 10, 60, 0);
    Ref<Selectable> twin = MakeSelectable("Twin", canvas, 10, 10, 60, 0);
    EXPECT_EQ(from->FindOnRight().Get(), first.Get()) << "equal scores: the one enabled first";
    first->set_enabled(false);
    // Disabling takes First off the list of enabled selectables and enabling appends it, so the
    // order is now From, Twin, First. On equal scores the earlier entry wins.
    first->set_enabled(true);
    EXPECT_EQ(from->FindOnRight().Get(), twin.Get()) << "re-enabled, it is now later in the list";

    // Seen from the middle of From's right edge at (10, 0), its centre lies at (30, 5): about 30.4
    // away and 9.5 degrees off. Twin lies at (50, 0), straight ahead but 50 away, and loses.
    Ref<Selectable> nearer = MakeSelectable("Nearer", canvas, 10, 10, 40, 5);
    EXPECT_EQ(from->FindOnRight().Get(), nearer.Get()) << "nearer wins over better aligned";
    SetMode(nearer, NavigationMode::None);
    EXPECT_EQ(from->FindOnRight().Get(), twin.Get()) << "no navigation: not a candidate";
    nearer->set_interactable(false);

    // Beside the origin (the right edge's middle, x 10): dot 0, never chosen.
    first->set_enabled(false);
    twin->set_enabled(false);
    // From the right edge's middle (10, 0) it lies at (0, 50), square to the direction. From the
    // top edge's middle (0, 10) it lies at (10, 40), which does lead up. From the bottom edge's
    // middle (0, -10) it lies behind the search.
    Ref<Selectable> beside = MakeSelectable("Beside", canvas, 10, 10, 10, 50);
    EXPECT_TRUE(from->FindOnRight().IsNull());
    EXPECT_EQ(from->FindOnUp().Get(), beside.Get());
    EXPECT_TRUE(from->FindOnDown().IsNull());

    // Beside is still where the upward search just found it, so the null result comes from the
    // mode alone.
    SetMode(from, NavigationMode::Horizontal);
    EXPECT_TRUE(from->FindOnUp().IsNull()) << "horizontal only";
    Ref<Selectable> left = MakeSelectable("Left", canvas, 10, 10, -60, 0);
    EXPECT_EQ(from->FindOnLeft().Get(), left.Get());
    SetMode(from, NavigationMode::Explicit);
    EXPECT_TRUE(from->FindOnLeft().IsNull()) << "explicit without a left link";
    Navigation n = from->get_navigation();
    // Left lies to the left and is linked to the upward move on purpose: an explicit link is taken
    // as it is, with no test of place or angle.
    n.m_SelectOnUp = left;
    from->set_navigation(n);
    EXPECT_EQ(from->FindOnUp().Get(), left.Get()) << "the link, wherever it lies";

    // A move event selects what the search found.
    SetMode(from, NavigationMode::Automatic);
    Ref<AxisEventInfo> move = rt::New<AxisEventInfo>(system);
    move->moveDir = NavigationDirection::Left;
    // The event is handed to the widget itself. OnMove runs the search for the event's direction
    // and selects the result through the event system the event was made with.
    from->OnMove(move);
    EXPECT_EQ(system->get_currentSelectedObject().Get(), left->get_gameObject().Get());
    EXPECT_TRUE(left->get_hasSelection());
}
TEST_F(UIWidgets, ButtonsClickOnlyWithTheLeftButtonWhileUsableAndSubmitsShowThePressedLookForOneFade)
{
    GameObject* go = nullptr;
    MakeQuad("Button", canvas, 40, 20, 0, 0, &go);
    Ref<Button> button = Managed<Button>(AddScript(*go, rt::ClassOf<Button>()));
    Ref<ClickCounter> counter = rt::New<ClickCounter>();
    button->get_onClick()->AddListener(ZeruzEngine::Events::ZeruzAction<>::Bind<&ClickCounter::Heard>(counter));
    Frame();

    // Both other buttons go through the same OnPointerClick, so the filter sits in the button and
    // not in whoever sends the event.
    for (PointerButton which : {PointerButton::Right, PointerButton::Middle})
    {
        Ref<PointerEventInfo> e = Pointer();
        e->button = which;
        button->OnPointerClick(e);
    }
    EXPECT_EQ(counter->m_Count, 0) << "right and middle clicks";
    button->OnPointerClick(Pointer());
    EXPECT_EQ(counter->m_Count, 1);
    button->set_interactable(false);
    button->OnPointerClick(Pointer());
    button->OnSubmit(rt::New<BaseEventInfo>(system));
    EXPECT_EQ(counter->m_Count, 1) << "not interactable";
    button->set_interactable(true);
    Frame();

    // Submit: pressed tint at once (fade 0.1 s from white), back to normal
    // after the fade period of unscaled time.
    button->OnSubmit(rt::New<BaseEventInfo>(system));
    EXPECT_EQ(counter->m_Count, 2);
    // Two fades run one after the other, to the pressed tint and then back, so the loop has to
    // outlast both of them.
    for (int i = 0; i < 40; ++i)
        Frame();
    ExpectColor(Shown(button), ZE::Color(1, 1, 1, 1), "the feedback has ended on the current state");
    SelectableColors c = button->get_colors();
    c.m_FadeDuration = 0.0f;
    // Pure red differs from the white of the normal state in two channels, so a feedback that had
    // not ended could not pass the check.
    c.m_PressedColor = ZE::Color(1, 0, 0, 1);
    button->set_colors(c);
    button->OnSubmit(rt::New<BaseEventInfo>(system));
    Frame();
    Frame();
    ExpectColor(Shown(button), ZE::Color(1, 1, 1, 1), "a zero fade ends on its first step");

    // A listener that deactivates the button: called once, no feedback.
    counter->m_Deactivate = button;
    button->OnSubmit(rt::New<BaseEventInfo>(system));
    // One left click and three submits: 1 + 1 + 1 + 1 = 4. The calls made while the button was not
    // interactable added nothing.
    EXPECT_EQ(counter->m_Count, 4);
    EXPECT_FALSE(go->IsActive());
}

TEST_F(UIWidgets, TwoSubmitsWithinOneFadeRunTwoFeedbacksEachEndingOnTheCurrentState)
{
    GameObject* go = nullptr;
    MakeQuad("Button", canvas, 40, 20, 0, 0, &go);
    Ref<RecordingButton> button = Managed<RecordingButton>(AddScript(*go, rt::ClassOf<RecordingButton>()));
    SelectableColors c = button->get_colors();
    // Long enough for the second submit, sent one frame after the first, to fall inside the first
    // one's fade.
    c.m_FadeDuration = 0.2f;
    button->set_colors(c);
    Frame();
    // Drops what enabling the button and the first frame applied, so that the list holds only what
    // the submits ask for.
    button->m_Applied.clear();
    button->OnSubmit(rt::New<BaseEventInfo>(system));
    Frame();
    button->OnSubmit(rt::New<BaseEventInfo>(system));
    EXPECT_EQ(button->m_Applied, (std::vector<SelectionState>{SelectionState::Pressed, SelectionState::Pressed}));
    button->OnPointerEnter(Pointer());
    // The enter has just applied Highlighted itself. Clearing after it leaves only the entries of
    // the two feedbacks, one for each submit.
    button->m_Applied.clear();
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_EQ(button->m_Applied, (std::vector<SelectionState>{SelectionState::Highlighted, SelectionState::Highlighted}))
        << "each feedback re-applies what pointer and selection now give";

    c.m_FadeDuration = 0.0f;
    button->set_colors(c);
    // Comes after set_colors, so anything that setting the colours applies is not counted. No
    // frame runs between the submit and the check: both entries are made inside OnSubmit, and the
    // second is Highlighted because the pointer is still inside.
    button->m_Applied.clear();
    button->OnSubmit(rt::New<BaseEventInfo>(system));
    EXPECT_EQ(button->m_Applied, (std::vector<SelectionState>{SelectionState::Pressed, SelectionState::Highlighted}))
        << "a zero fade re-applies the state on the feedback's first step";
    // Managed objects are not destroyed in C++: free the record here.
    std::vector<SelectionState>().swap(button->m_Applied);
}
TEST_F(UIWidgets, AGroupKeepsOneMemberOnAndTellsTheTurnedOffMemberBeforeTheTurnedOnOne)
{
    Ref<ToggleGroup> group = MakeGroup("Group", false);
    Ref<Toggle> a = MakeToggle("A", group, true);
    Ref<Toggle> b = MakeToggle("B", group, false);
    ClearEvents();
    // The click asks A to turn off. The group allows no such state, so A stays on, but its value
    // event is sent all the same, with true.
    a->OnPointerClick(Pointer());
    EXPECT_TRUE(a->get_isOn()) << "the only member on stays on";
    EXPECT_EQ(Joined(), "A:true");
    ClearEvents();
    Ref<PointerEventInfo> right = Pointer();
    right->button = PointerButton::Right;
    b->OnPointerClick(right);
    EXPECT_FALSE(b->get_isOn()) << "a right click does not flip";
    b->OnPointerClick(Pointer());
    EXPECT_TRUE(b->get_isOn());
    EXPECT_FALSE(a->get_isOn());
    // B's turning on makes the group switch A off, and A's event goes out before B's own. A
    // listener that hears B:true therefore finds A already off.
    EXPECT_EQ(Joined(), "A:false B:true");
    ClearEvents();
    b->set_isOn(true);
    EXPECT_TRUE(Events().empty()) << "the current value sends nothing";

    // This group does not allow all off, so TurnAllOff has to lift the rule while it works.
    // Otherwise the last member on would refuse, as A did on its click.
    group->TurnAllOff();
    EXPECT_FALSE(a->get_isOn());
    EXPECT_FALSE(b->get_isOn());
    EXPECT_FALSE(group->get_allowAllOff()) << "the setting is restored";
    b->OnSubmit(rt::New<BaseEventInfo>(system));
    EXPECT_TRUE(b->get_isOn()) << "a submit flips";

    group->set_allowAllOff(true);
    b->OnPointerClick(Pointer());
    EXPECT_FALSE(b->get_isOn()) << "with all off allowed the only member on turns off";
}

// OnMembers: the members that are on, in list order, read when walked (a
// sequence taken before a change sees the change), each walk from the start.
TEST_F(UIWidgets, OnMembersWalksTheMembersThatAreOnWhenItIsEnumerated)
{
    Ref<ToggleGroup> group = MakeGroup("Group", true);
    Ref<Toggle> a = MakeToggle("A", group, false);
    Ref<Toggle> b = MakeToggle("B", group, false);
    Ref<Toggle> c = MakeToggle("C", Ref<ToggleGroup>(), false);
    using Walk = std::vector<System::Object*>;
    // Takes a new enumerator on each call, so every walk starts at the front. It collects plain
    // pointers, which makes the comparison one of identity and order.
    const auto walk = [](Ref<System::Collections::IEnumerable> sequence) {
        Walk seen;
        Ref<System::Collections::IEnumerator> e = sequence->GetEnumerator();
        while (e->MoveNext())
            seen.push_back(e->get_Current().Get());
        return seen;
    };
    System::Object* const ob = b.Get();
    System::Object* const oc = c.Get();
    // Taken once, while nothing is on, and reused by all the walks below; the sequence holds no
    // list of its own made at this point.
    Ref<System::Collections::IEnumerable> on = group->OnMembers();
    EXPECT_EQ(walk(on), Walk{}) << "none on";
    b->set_isOn(true);
    EXPECT_EQ(walk(on), Walk{ob}) << "the sequence taken before reads the group as it is now";
    // Only one member stays on in a group; outside it two can be on.
    group->m_Members->Add(c);
    c->m_IsOn = true;
    EXPECT_EQ(walk(on), (Walk{ob, oc})) << "list order";
    Ref<System::Collections::IEnumerator> e = on->GetEnumerator();
    ASSERT_TRUE(e->MoveNext());
    b->m_IsOn = false;
    // Both flags are written as fields, because set_isOn would bring in the group's rule. The list
    // is A, B, C and the walk stands on B: A has turned on behind it and is not revisited, B's own
    // change comes too late, and the next member on is C.
    a->m_IsOn = true;
    ASSERT_TRUE(e->MoveNext()) << "a member passed over is not looked at again";
    EXPECT_EQ(e->get_Current().Get(), oc);
    EXPECT_FALSE(e->MoveNext());
    EXPECT_FALSE(e->MoveNext()) << "an ended walk stays ended";
}

TEST_F(UIWidgets, DisabledTogglesLeaveTheirGroupAndMovingAnOnToggleTurnsTheNewGroupsOthersOff)
{
    Ref<ToggleGroup> g1 = MakeGroup("G1", false);
    Ref<ToggleGroup> g2 = MakeGroup("G2", false);
    Ref<Toggle> a = MakeToggle("A", g1, true);
    Ref<Toggle> b = MakeToggle("B", g1, false);
    Ref<Toggle> c = MakeToggle("C", g2, true);
    a->set_enabled(false);
    EXPECT_EQ(g1->m_Members->get_Count(), 1) << "a disabled member leaves";
    EXPECT_EQ(a->get_group().Get(), g1.Get()) << "and keeps naming its group";
    // A is still on but out of the group, so B can turn on without switching it off. When A comes
    // back, the group holds two members that are on.
    b->set_isOn(true);
    ClearEvents();
    a->set_enabled(true);
    EXPECT_EQ(g1->m_Members->get_Count(), 2);
    EXPECT_TRUE(b->get_isOn()) << "rejoining does not turn the others off";
    EXPECT_TRUE(Events().empty());

    // Does three things: A leaves the old group, joins the new one and, being on, turns C off. A's
    // own value does not change, so C's event is the only one.
    a->set_group(g2);
    EXPECT_EQ(g1->m_Members->get_Count(), 1);
    EXPECT_EQ(g2->m_Members->get_Count(), 2);
    EXPECT_FALSE(c->get_isOn()) << "joining while on turns the new group's others off";
    EXPECT_EQ(Joined(), "C:false");

    // Not a member: refused with an error naming both.
    bool refused = false;
    try
    {
        // C belongs to the other group. If the call went on regardless, it would turn off g1's
        // members, and B is the one that is on; the last check looks at that.
        g1->OnMemberTurnedOn(c);
    }
    catch (System::Exception*)
    {
        refused = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(b->get_isOn()) << "nothing changed";
}

TEST_F(UIWidgets, TheCheckMarkFollowsAtOnceWithoutEffectAndOverATenthOfASecondWithFade)
{
    for (ToggleEffect effect : {ToggleEffect::None, ToggleEffect::Fade})
    {
        Ref<Toggle> t = MakeToggle(effect == ToggleEffect::None ? "Plain" : "Fading", nullptr, false);
        GameObject* mark = nullptr;
        MakeQuad("Check", canvas, 10, 10, 0, 0, &mark);
        t->m_CheckGraphic = Managed<QuadGraphic>(mark->QueryComponent<MonoBehaviour>());
        t->m_CheckEffect = effect;
        // The graphic and the effect were written as fields after the toggle was enabled, so
        // nothing has yet given the mark its look. Playing the effect instantly puts it at alpha
        // 0, the starting point for both rounds.
        t->PlayEffect(true);
        Frame();
        Ref<CanvasRenderer> renderer = t->m_CheckGraphic->get_canvasRenderer();
        EXPECT_EQ(renderer->GetColor().a, 0.0f);
        t->set_isOn(true);
        Frame();
        const float afterOne = renderer->GetColor().a;
        if (effect == ToggleEffect::None)
            EXPECT_EQ(afterOne, 1.0f);
        else
        {
            EXPECT_GT(afterOne, 0.0f);
            EXPECT_LT(afterOne, 1.0f) << "still fading after one frame";
        }
        // More frames than the tenth of a second needs. For the plain toggle they show that the
        // full alpha also stays.
        for (int i = 0; i < 30; ++i)
            Frame();
        EXPECT_EQ(renderer->GetColor().a, 1.0f);
    }
}
TEST_F(UIWidgets, SliderValuesClampRoundHalfToEvenAndNotifyOnlyOnChange)
{
    Ref<Slider> s = MakeSlider();
    s->set_maxValue(10.0f);
    s->set_wholeNumbers(true);
    ClearEvents();
    // Halves go to the even neighbour, so 2.5 goes down to 2 while 3.5 below goes up to 4.
    // Rounding halves upwards would give 3 here.
    s->set_value(2.5f);
    EXPECT_EQ(s->get_value(), 2.0f);
    s->set_value(3.5f);
    EXPECT_EQ(s->get_value(), 4.0f);
    s->set_value(4.2f);
    EXPECT_EQ(Joined(), "slider:2.00 slider:4.00") << "4.2 stores 4 again: no event";
    EXPECT_EQ(s->get_stepSize(), 1.0f);
    ClearEvents();
    // The stored 4 now lies below the range 6 to 10 and is pulled up to 6. That one change of
    // value makes the one event.
    s->set_minValue(6.0f);
    EXPECT_EQ(s->get_value(), 6.0f);
    EXPECT_EQ(Joined(), "slider:6.00") << "one event";
    // The span is 0, and a plain division would be 0 / 0. The normalized value is defined as 0
    // instead, so the fill gets a real anchor.
    s->set_maxValue(6.0f);
    EXPECT_EQ(s->get_normalizedValue(), 0.0f) << "min = max";
    EXPECT_EQ(s->get_fillRect()->get_anchorMax().x, 0.0f) << "an empty fill";
    // Has to be off for the next check, as whole numbers fix the step at 1. The span then runs
    // from 6 to 2: (2 - 6) / 10 = -0.4.
    s->set_wholeNumbers(false);
    s->set_maxValue(2.0f);
    EXPECT_FLOAT_EQ(s->get_stepSize(), -0.4f) << "min above max: a tenth of the (negative) span";
    // With the bounds crossed, 7 is not below the minimum of 6 but is above the maximum of 2, so
    // it becomes 2.
    s->set_value(7.0f);
    EXPECT_EQ(s->get_value(), 2.0f) << "the lower bound is tested first: anything not below min becomes max";
}

TEST_F(UIWidgets, SliderAnchorsFollowTheDirectionAndAFilledImageGetsTheFillAmount)
{
    Ref<Slider> s = MakeSlider();
    // The fill runs from 0 to the value while both handle anchors sit on it, since the handle
    // marks a point and the fill a length.
    s->set_value(0.25f);
    EXPECT_EQ(s->get_fillRect()->get_anchorMax().x, 0.25f);
    EXPECT_EQ(s->get_fillRect()->get_anchorMin().x, 0.0f);
    EXPECT_EQ(s->get_handleRect()->get_anchorMin().x, 0.25f);
    EXPECT_EQ(s->get_handleRect()->get_anchorMax().x, 0.25f);
    // The value counts from the top, so on the y axis it sits at 1 - 0.25 = 0.75 and the fill
    // spans 0.75 to 1. The x anchors, which held 0.25, have to go back to 0 and 1, or the handle
    // would keep its old place across.
    s->set_direction(SliderDirection::TopToBottom);
    EXPECT_EQ(s->get_handleRect()->get_anchorMin().y, 0.75f);
    EXPECT_EQ(s->get_handleRect()->get_anchorMax().y, 0.75f);
    EXPECT_EQ(s->get_handleRect()->get_anchorMin().x, 0.0f);
    EXPECT_EQ(s->get_handleRect()->get_anchorMax().x, 1.0f);
    EXPECT_EQ(s->get_fillRect()->get_anchorMin().y, 0.75f) << "reversed: the fill grows from the top";

    // A filled image cuts itself by its fill amount. Its rectangle keeps full anchors, as
    // shrinking it too would apply the value twice.
    Ref<Slider> filled = MakeSlider(ImageType::Filled);
    filled->set_value(0.4f);
    EXPECT_FLOAT_EQ(filled->get_fillRect()->GetComponent<Image>()->get_fillAmount(), 0.4f);
    EXPECT_EQ(filled->get_fillRect()->get_anchorMax().x, 1.0f) << "full anchors";
}

TEST_F(UIWidgets, PressingTheHandleDragsFromTheGrabPointAndPressingTheTrackJumps)
{
    Ref<Slider> s = MakeSlider();
    s->set_value(0.5f);
    Frame();
    ClearEvents();
    // The handle spans x 95..105 on screen; grab it 3 px right of its centre.
    Ref<PointerEventInfo> e = At(103, 100);
    s->OnPointerDown(e);
    EXPECT_EQ(s->get_value(), 0.5f) << "grabbing does not move it";
    EXPECT_TRUE(Events().empty());
    // The handle's centre is kept 3 px left of the pointer, at 120, which is 70 of the 100 px
    // track. Without the stored grab offset the result would be 0.73.
    e->position = ZE::Vector2(123, 100);
    s->OnDrag(e);
    EXPECT_NEAR(s->get_value(), 0.7f, 1e-5f) << "(123 - 50 - 3) / 100";
    s->OnPointerUp(e);
    s->OnPointerDown(At(70, 100));
    EXPECT_NEAR(s->get_value(), 0.2f, 1e-5f) << "the track jumps to (70 - 50) / 100";
    // A press or drag that was accepted at 140 would move the value to 0.9, so the unchanged 0.2
    // shows that both calls were ignored.
    Ref<PointerEventInfo> right = At(140, 100);
    right->button = PointerButton::Right;
    s->OnPointerDown(right);
    s->OnDrag(right);
    EXPECT_NEAR(s->get_value(), 0.2f, 1e-5f) << "right button";
    // The slider clears the flag on the event it is given, so that a drag can begin with the first
    // movement and no dead zone is felt.
    Ref<PointerEventInfo> candidate = At(0, 0);
    candidate->applyDragThreshold = true;
    s->OnDragCandidate(candidate);
    EXPECT_FALSE(candidate->applyDragThreshold);
}

TEST_F(UIWidgets, HorizontalMovesStepTheSliderInAutomaticAndInExplicitWithoutALink)
{
    Ref<Slider> s = MakeSlider();
    // Stands where a move to the left would find it, so the empty selection below shows that the
    // slider used the move for a step. The step is a tenth of the span: (1 - 0) / 10 = 0.1.
    Ref<Selectable> left = MakeSelectable("Left", canvas, 10, 10, -80, 0);
    s->set_value(0.5f);
    Ref<AxisEventInfo> move = rt::New<AxisEventInfo>(system);
    move->moveDir = NavigationDirection::Left;
    s->OnMove(move);
    EXPECT_NEAR(s->get_value(), 0.4f, 1e-6f) << "automatic: a step, not the neighbour";
    EXPECT_TRUE(system->get_currentSelectedObject().IsNull());
    SetMode(s, NavigationMode::Explicit);
    s->OnMove(move);
    EXPECT_NEAR(s->get_value(), 0.3f, 1e-6f) << "explicit without a left link";
    Navigation n = s->get_navigation();
    n.m_SelectOnLeft = left;
    // From here the explicit link has something to point at. A move goes either to the linked
    // neighbour or into the value, not into both.
    s->set_navigation(n);
    s->OnMove(move);
    EXPECT_NEAR(s->get_value(), 0.3f, 1e-6f);
    EXPECT_EQ(system->get_currentSelectedObject().Get(), left->get_gameObject().Get()) << "the link takes the move";
    s->set_direction(SliderDirection::RightToLeft);
    // The left link is still in the record but counts only in Explicit mode, so the move is a step
    // again: 0.3 + 0.1.
    SetMode(s, NavigationMode::Automatic);
    s->OnMove(move);
    EXPECT_NEAR(s->get_value(), 0.4f, 1e-6f) << "reversed: left raises the value";
}
TEST_F(UIWidgets, ScrollbarHandlesSpanTheSizeAtTheValueAndStepsRoundHalvesToEven)
{
    Ref<Scrollbar> s = MakeScrollbar(100, 20, ScrollbarDirection::LeftToRight);
    Ref<RectTransform> handle = s->get_handleRect();
    struct Row
    {
        ScrollbarDirection direction;
        float value, from, to;
    };
    // The handle takes 0.2 of the bar and the value travels the other 0.8, so it starts at value x
    // 0.8: 0.5 gives 0.4 to 0.6, and 1 gives 0.8 to 1. Reversed bars count from the far end, so
    // there 0 gives 0.8 to 1.
    const Row rows[] = {
        {ScrollbarDirection::LeftToRight, 0.5f, 0.4f, 0.6f},
        {ScrollbarDirection::RightToLeft, 0.5f, 0.4f, 0.6f},
        {ScrollbarDirection::RightToLeft, 0.0f, 0.8f, 1.0f},
        {ScrollbarDirection::LeftToRight, 1.0f, 0.8f, 1.0f},
    };
    for (const Row& r : rows)
    {
        s->set_direction(r.direction);
        s->set_value(r.value);
        s->set_size(0.2f);
        SCOPED_TRACE(std::to_string(static_cast<int>(r.direction)) + " at " + std::to_string(r.value));
        EXPECT_NEAR(handle->get_anchorMin().x, r.from, 1e-6f);
        EXPECT_NEAR(handle->get_anchorMax().x, r.to, 1e-6f);
        EXPECT_EQ(handle->get_anchorMin().y, 0.0f) << "across, the handle fills the container";
        EXPECT_EQ(handle->get_anchorMax().y, 1.0f);
    }
    s->set_size(1.5f);
    EXPECT_EQ(s->get_size(), 1.0f);

    EXPECT_FLOAT_EQ(s->get_stepSize(), 0.1f);
    // Fewer than two steps means no steps, and a move takes a tenth. From two up, n steps leave n
    // - 1 gaps: 5 steps give 1 / 4 = 0.25.
    s->set_numberOfSteps(1);
    EXPECT_FLOAT_EQ(s->get_stepSize(), 0.1f);
    s->set_numberOfSteps(5);
    EXPECT_FLOAT_EQ(s->get_stepSize(), 0.25f);
    s->set_numberOfSteps(3);
    // Three steps allow 0, 0.5 and 1. The stored value is doubled, rounded and halved: 0.4 gives
    // 0.8, then 1, then 0.5. The halves show the tie rule: 0.25 gives 0.5 and goes to 0, while
    // 0.75 gives 1.5 and goes to 2, which reads 1.
    const std::pair<float, float> stepped[] = {{0.4f, 0.5f}, {0.8f, 1.0f}, {0.25f, 0.0f}, {0.75f, 1.0f}, {0.1f, 0.0f}};
    for (const auto& [stored, read] : stepped)
    {
        // The value is stored as given and stepped only when it is read, so the stored and the
        // read value can differ.
        s->set_value(stored);
        EXPECT_EQ(s->get_value(), read) << "stored " << stored;
    }
    // Stored 0.75 reads 1; setting 1 changes the stored value and still
    // notifies, with the stepped value.
    s->get_onValueChanged()->AddListener(ZeruzEngine::Events::ZeruzAction<float>::Bind<&SliderLog::Heard>(rt::New<SliderLog>()));
    s->set_value(0.75f);
    ClearEvents();
    s->set_value(1.0f);
    EXPECT_EQ(Events(), (std::vector<std::string>{"slider:1.00"}));
    ClearEvents();
    s->set_value(1.0f);
    EXPECT_TRUE(Events().empty()) << "no change, no event";
}

TEST_F(UIWidgets, AHeldScrollbarPressPagesOncePerFrameTowardsThePressUntilADragStarts)
{
    // 20 x 100 on screen: x 90..110, y 50..150; a 20-high handle at value 1
    // spans y 130..150.  A press at y 60 lies below it.
    Ref<Scrollbar> s = MakeScrollbar(20, 100, ScrollbarDirection::BottomToTop);
    s->set_value(1.0f);
    Frame();
    Ref<PointerEventInfo> press = At(100, 60);
    s->OnPointerDown(press);
    // One page is 0.2, as much as the handle covers of the bar. The press pages at once and each
    // frame after it pages again.
    EXPECT_NEAR(s->get_value(), 0.8f, 1e-5f) << "the first page on the press itself";
    Frame();
    EXPECT_NEAR(s->get_value(), 0.6f, 1e-5f);
    Frame();
    EXPECT_NEAR(s->get_value(), 0.4f, 1e-5f);
    s->OnDragBegin(press);
    // Three more pages would have taken the value to 0, so an unchanged 0.4 is proof that the
    // paging has ended.
    behaviourtest::Frames(3);
    EXPECT_NEAR(s->get_value(), 0.4f, 1e-5f) << "a drag ends the paging";
    s->OnPointerUp(press);

    // Held without a drag, the handle stops once it covers the press point.
    s->OnPointerDown(At(100, 60));
    // The press pages from 0.4 to 0.2, where the handle spans y 66..86 and is still above 60. The
    // next page gives 0 and y 50..70, which covers the press, so the remaining frames change
    // nothing.
    behaviourtest::Frames(6);
    EXPECT_NEAR(s->get_value(), 0.0f, 1e-5f) << "covers y 50..70";
    s->OnPointerUp(press);
    behaviourtest::Frames(2);

    // Top to bottom, the same press raises the value: handle at 0 is on top.
    s->set_direction(ScrollbarDirection::TopToBottom);
    s->set_value(0.0f);
    Ref<PointerEventInfo> again = At(100, 60);
    s->OnPointerDown(again);
    // Only the direction of the value is turned round: the handle moves down towards the press as
    // before, but down now means up from 0 by one page.
    EXPECT_NEAR(s->get_value(), 0.2f, 1e-5f);
    s->OnPointerUp(again);
    Frame();
    EXPECT_NEAR(s->get_value(), 0.2f, 1e-5f) << "released: no more pages";
    Ref<PointerEventInfo> right = At(100, 60);
    right->button = PointerButton::Right;
    s->OnPointerDown(right);
    EXPECT_NEAR(s->get_value(), 0.2f, 1e-5f) << "right button";
}

TEST_F(UIWidgets, DraggingAScrollbarHandleKeepsTheGrabPointAndMovesStepTheValue)
{
    // 100 x 20: x 50..150; size 0.2 leaves 80 px of room.
    Ref<Scrollbar> s = MakeScrollbar(100, 20, ScrollbarDirection::LeftToRight);
    s->set_value(0.5f);
    Frame();
    // The handle spans x 90..110; grab it 4 px right of its centre.
    Ref<PointerEventInfo> e = At(104, 100);
    s->OnDragBegin(e);
    // The same event is moved on, as in a real drag. Less the grab offset the handle's centre is
    // at 120 and its left edge at 110, which is 60 of the 80 px of room: 0.75.
    e->position = ZE::Vector2(124, 100);
    s->OnDrag(e);
    EXPECT_NEAR(s->get_value(), 0.75f, 1e-5f) << "corner (124 - 4 - 50 - 10) / 80";
    // A drag begun off the handle puts the handle's centre under the pointer.
    Ref<PointerEventInfo> off = At(60, 100);
    // At 0.75 the handle spans x 110..130, so this press at 60 misses it and no grab offset is
    // kept.
    s->OnDragBegin(off);
    off->position = ZE::Vector2(70, 100);
    s->OnDrag(off);
    EXPECT_NEAR(s->get_value(), 0.125f, 1e-5f) << "(70 - 50 - 10) / 80";

    // Automatic: left and right step a horizontal bar; up and down move
    // the selection.
    Ref<Selectable> above = MakeSelectable("Above", canvas, 10, 10, 0, 50);
    Ref<AxisEventInfo> move = rt::New<AxisEventInfo>(system);
    move->moveDir = NavigationDirection::Right;
    s->set_value(0.5f);
    s->OnMove(move);
    EXPECT_NEAR(s->get_value(), 0.6f, 1e-6f);
    // Up runs across the bar, so it cannot be a step. The bar leaves its value alone and hands the
    // move to the navigation search, which finds Above.
    move->moveDir = NavigationDirection::Up;
    s->OnMove(move);
    EXPECT_NEAR(s->get_value(), 0.6f, 1e-6f);
    EXPECT_EQ(system->get_currentSelectedObject().Get(), above->get_gameObject().Get());
    s->set_direction(ScrollbarDirection::RightToLeft);
    move->moveDir = NavigationDirection::Right;
    s->OnMove(move);
    EXPECT_NEAR(s->get_value(), 0.5f, 1e-6f) << "reversed";
}
// Counts the scroll rect's position events.
struct PositionLog : System::Object
{
    int32_t m_Count;
    // The position passed in is ignored; the tests want to know how often the event fires, and
    // read the position from the view.
    void Heard(ZE::Vector2) { ++m_Count; }
    ZERUZ_CLASS(PositionLog, System::Object, "Game.dll", "UITest", "PositionLog")
    {
        b.Field("m_Count", &PositionLog::m_Count).Method<&PositionLog::Heard>("Heard");
    }
};

// A scroll view over the screen's middle (x and y 50..150): its own
// rectangle is the view; a 100 x 300 content hangs from the view's top
// (pivot and anchors at the top), so it may scroll 200 down.
class UIScrollViews : public UIWidgets
{
protected:
    // With a viewport, the content hangs in a child stretched over the
    // scroll view.
    Ref<ScrollRect> MakeScrollView(bool viewport = false)
    {
        GameObject* go = Make("Scroll View", canvas, {});
        RectOf(go)->set_sizeDelta(ZE::Vector2(100, 100));
        Ref<ScrollRect> s = Managed<ScrollRect>(AddScript(*go, rt::ClassOf<ScrollRect>()));
        GameObject* holder = go;
        if (viewport)
        {
            holder = Make("Viewport", go, {});
            Ref<ZE::RectTransform> v = RectOf(holder);
            v->set_anchorMin(ZE::Vector2(0, 0));
            v->set_anchorMax(ZE::Vector2(1, 1));
            v->set_sizeDelta(ZE::Vector2(0, 0));
            s->set_viewportRect(v);
        }
        GameObject* content = Make("Content", holder, {});
        Ref<ZE::RectTransform> c = RectOf(content);
        c->set_anchorMin(ZE::Vector2(0.5f, 1));
        c->set_anchorMax(ZE::Vector2(0.5f, 1));
        c->set_pivot(ZE::Vector2(0.5f, 1));
        c->set_sizeDelta(ZE::Vector2(100, 300));
        // With anchors and pivot at the top, y 0 puts the top edges together and y 200 (300 - 100)
        // the bottom edges. A larger y shows content further down, and a negative one leaves a gap
        // at the top.
        c->set_anchoredPosition(ZE::Vector2(0, 0));
        s->set_contentRect(c);
        s->set_scrollX(false);
        log = rt::New<PositionLog>();
        s->get_onValueChanged()->AddListener(ZeruzEngine::Events::ZeruzAction<ZE::Vector2>::Bind<&PositionLog::Heard>(log));
        // The log is already listening during this first frame, so its count need not be 0 when a
        // test begins. Tests compare with a count they took themselves.
        Frame();
        return s;
    }
    // One frame of the given unscaled length.
    static void Step(double dt)
    {
        // The clock moves first, so the loop run after it sees exactly this much time gone by. A
        // dt of 0 still runs a whole frame.
        player_test::g_Now += dt;
        PlayerLoop();
    }
    static float Y(Ref<ScrollRect> s) { return s->get_contentRect()->get_anchoredPosition().y; }
    Ref<PositionLog> log;
};

TEST_F(UIScrollViews, RubberBandDragsResistPastTheEdgesAndOnlyTheLeftButtonDrags)
{
    EXPECT_EQ(ScrollRect::RubberBandOffset(0, 500), 0.0f);
    // 100 of 500 is the same share as 20 of 100 in the drag below, so the same factor applies: (1
    // - 1 / 1.11) x 500 = 49.55. The result keeps the sign of the overshoot.
    EXPECT_NEAR(ScrollRect::RubberBandOffset(-100, 500), -49.55f, 0.01f);
    EXPECT_NEAR(ScrollRect::RubberBandOffset(100, 500), 49.55f, 0.01f);

    Ref<ScrollRect> s = MakeScrollView();
    // Pulling the content 20 down past its top edge shows it 20 less the
    // rubber band of 20 in a 100 view below: (1 - 1 / 1.11) x 100 = 9.91.
    Ref<PointerEventInfo> e = At(100, 100);
    s->OnDragBegin(e);
    e->position = ZE::Vector2(100, 80);
    s->OnDrag(e);
    EXPECT_NEAR(Y(s), -ScrollRect::RubberBandOffset(20, 100), 1e-3f);
    EXPECT_NEAR(Y(s), -9.91f, 0.01f);
    // Inside the bounds the content follows the pointer.
    e->position = ZE::Vector2(100, 150);
    // The offset is taken from where the drag began, not from the last position: 150 - 100 = 50 on
    // top of the starting y of 0. Adding the last move of 70 to the -9.91 shown would end near 60.
    s->OnDrag(e);
    EXPECT_NEAR(Y(s), 50.0f, 1e-3f);
    s->OnDragEnd(e);

    // The right button neither drags nor stops a gliding content.
    s->set_speed(ZE::Vector2(0, 300));
    Ref<PointerEventInfo> right = At(100, 100);
    right->button = PointerButton::Right;
    s->OnDragCandidate(right);
    s->OnDragBegin(right);
    right->position = ZE::Vector2(100, 140);
    s->OnDrag(right);
    EXPECT_NEAR(Y(s), 50.0f, 1e-3f);
    EXPECT_EQ(s->get_speed().y, 300.0f);
    s->OnDragCandidate(At(100, 100));
    EXPECT_EQ(s->get_speed().y, 0.0f) << "a left touch stops it";

    // HardClamp: a drag past the top edge stops at the edge.
    s->set_motionMode(ContentMotionMode::HardClamp);
    Ref<PointerEventInfo> hard = At(100, 100);
    // The content starts at 50. A pull of 90 down would give -40 and is held at 0; a push of 300
    // up would give 350 and is held at 200.
    s->OnDragBegin(hard);
    hard->position = ZE::Vector2(100, 10);
    s->OnDrag(hard);
    EXPECT_NEAR(Y(s), 0.0f, 1e-3f);
    hard->position = ZE::Vector2(100, 400);
    s->OnDrag(hard);
    EXPECT_NEAR(Y(s), 200.0f, 1e-3f) << "nor past the bottom edge";
    s->OnDragEnd(hard);
}

TEST_F(UIScrollViews, MomentumDecaysByTheSameFractionPerSecondAtAnyFrameRate)
{
    Ref<ScrollRect> s = MakeScrollView();
    for (double dt : {0.02, 0.05})
    {
        // Far enough from both edges for the glide: 100 per second, fading to 13.5 in one second,
        // covers about 43, so the content ends near 63 and no edge takes part.
        s->get_contentRect()->set_anchoredPosition(ZE::Vector2(0, 20));
        Step(dt);
        s->set_speed(ZE::Vector2(0, 100));
        // lround, because 1 / dt may land just below the whole number and a plain cast would lose
        // a frame. The rounds run 50 and 20 frames, one second each.
        const int frames = static_cast<int>(std::lround(1.0 / dt));
        for (int i = 0; i < frames; ++i)
            Step(dt);
        SCOPED_TRACE("frame time " + std::to_string(dt));
        // A factor of 0.135 to the power dt in each frame multiplies up to 0.135 over the second,
        // for 50 frames as for 20. A fixed factor per frame would give two different speeds.
        EXPECT_NEAR(s->get_speed().y, 13.5f, 0.05f) << "13.5 % after one second";
    }
    // With the time scale at 0 the content still glides and springs back.
    ZE::Time::set_timeScale(0.0f);
    // 40 past the top edge and at rest, so only the spring can move it. Under scaled time no frame
    // would have any length and it would stay at -40.
    s->get_contentRect()->set_anchoredPosition(ZE::Vector2(0, -40));
    s->set_speed(ZE::Vector2(0, 0));
    for (int i = 0; i < 50; ++i)
        Step(0.02);
    ZE::Time::set_timeScale(1.0f);
    EXPECT_NEAR(Y(s), 0.0f, 0.5f) << "sprung back to the top edge";
}

TEST_F(UIScrollViews, WithoutMomentumADragEndedInsideStopsAndOnePastAnEdgeSpringsBack)
{
    Ref<ScrollRect> s = MakeScrollView();
    s->set_keepMomentum(false);
    Ref<PointerEventInfo> e = At(100, 100);
    s->OnDragBegin(e);
    // Each move gets a frame of its own, as in a real drag, so the view has a moving content
    // behind it when the drag ends. Without momentum that movement must not carry on.
    for (int i = 1; i <= 5; ++i)
    {
        e->position = ZE::Vector2(100, 100 + 10.0f * i);
        s->OnDrag(e);
        Step(0.02);
    }
    s->OnDragEnd(e);
    const float ended = Y(s);
    EXPECT_NEAR(ended, 50.0f, 1e-3f);
    Step(0.02);
    Step(0.02);
    EXPECT_NEAR(Y(s), ended, 1e-4f) << "stopped dead";
    EXPECT_EQ(s->get_speed().y, 0.0f);

    // The event still holds y 150 from the drag before, so this drag starts there. Moving to 90 is
    // 60 down from content y 50, which is 10 past the top edge before the rubber band.
    s->OnDragBegin(e);
    e->position = ZE::Vector2(100, 90);
    s->OnDrag(e);
    s->OnDragEnd(e);
    EXPECT_LT(Y(s), 0.0f) << "past the top edge";
    for (int i = 0; i < 50; ++i)
        Step(0.02);
    EXPECT_NEAR(Y(s), 0.0f, 0.5f) << "sprung back";

    // A zero frame during a drag keeps the last speed estimate.
    s->set_keepMomentum(true);
    s->OnDragBegin(e);
    e->position = ZE::Vector2(100, 120);
    s->OnDrag(e);
    Step(0.02);
    const float estimate = s->get_speed().y;
    EXPECT_GT(estimate, 0.0f);
    // A frame of no length would divide the movement by 0. The view has to skip its estimate for
    // that frame, or the speed would turn infinite or not a number and spoil the glide after the
    // drag.
    Step(0.0);
    EXPECT_EQ(s->get_speed().y, estimate);
    EXPECT_TRUE(std::isfinite(s->get_speed().y));
    s->OnDragEnd(e);
}

TEST_F(UIScrollViews, TheWheelTakesTheLargerAxisAndThePositionEventFiresOncePerMovingFrame)
{
    Ref<ScrollRect> s = MakeScrollView();
    Step(0.02);
    // The frames since the view was made may have raised events of their own, so the checks count
    // from here.
    const int32_t settled = log->m_Count;
    Step(0.02);
    Step(0.02);
    EXPECT_EQ(log->m_Count, settled) << "still frames raise nothing";

    // A vertical-only view turns a larger horizontal wheel into vertical.
    Ref<PointerEventInfo> wheel = At(100, 100);
    // The wheel's y is negated, as turning it down has to raise the content's y. The axis of
    // larger size wins and keeps its sign: 30 against -5 gives 30.
    wheel->scrollDelta = ZE::Vector2(30, 5);
    s->OnScroll(wheel);
    EXPECT_NEAR(Y(s), 30.0f, 1e-3f) << "x 30 beats the negated y -5";
    s->OnScroll(wheel);
    EXPECT_NEAR(Y(s), 60.0f, 1e-3f);
    Step(0.02);
    EXPECT_EQ(log->m_Count, settled + 1) << "two moves, one event in the frame";
    Step(0.02);
    EXPECT_EQ(log->m_Count, settled + 1);
    // The scroll position runs against the content's y: 1 at the top and 0 at the bottom. 60 of
    // the 200 that can be scrolled gives 0.7.
    EXPECT_NEAR(s->get_scrollPositionY(), 1.0f - 60.0f / 200.0f, 1e-4f);

    // HardClamp holds the wheel at the bottom edge.
    s->set_motionMode(ContentMotionMode::HardClamp);
    // Negated this is 500 down, from 60 to 560, and the clamp holds it at 200. Position 0 below is
    // that same bottom edge.
    wheel->scrollDelta = ZE::Vector2(0, -500);
    s->OnScroll(wheel);
    EXPECT_NEAR(Y(s), 200.0f, 1e-3f);
    EXPECT_NEAR(s->get_scrollPositionY(), 0.0f, 1e-5f);
    s->set_scrollPositionY(1.0f);
    EXPECT_NEAR(Y(s), 0.0f, 1e-3f) << "1 puts the top edges together";
}

TEST_F(UIScrollViews, ScrollbarsFollowTheContentAndShowOrShrinkTheViewWhenNeeded)
{
    Ref<ScrollRect> s = MakeScrollView(true);
    Ref<ZE::RectTransform> v = s->get_viewportRect();
    ASSERT_EQ(s->get_effectiveViewRect().Get(), v.Get());
    // A 20-wide vertical bar on the right, a child of the scroll view.
    Ref<Scrollbar> bar = MakeScrollbar(20, 100, ScrollbarDirection::BottomToTop);
    // Moved under the scroll view before its anchors are set, because anchors are fractions of the
    // parent's rectangle and would otherwise refer to the canvas.
    bar->get_transform()->set_parent(s->get_transform());
    Ref<ZE::RectTransform> barRect(dynamic_cast<ZE::RectTransform*>(bar->get_transform().Get()));
    barRect->set_anchorMin(ZE::Vector2(1, 0));
    barRect->set_anchorMax(ZE::Vector2(1, 1));
    barRect->set_pivot(ZE::Vector2(1, 1));
    barRect->set_sizeDelta(ZE::Vector2(20, 0));
    barRect->set_anchoredPosition(ZE::Vector2(0, 0));
    s->set_yScrollbar(bar);
    s->set_yScrollbarGap(5);
    s->set_yScrollbarShow(ScrollbarShowMode::WhenNeededShrinkView);
    Frame();
    Frame();
    // Width 20 plus gap 5. The viewport is stretched over the scroll view, so a size delta of -25
    // makes it 100 - 25 = 75 wide.
    EXPECT_NEAR(v->get_sizeDelta().x, -25.0f, 1e-4f) << "narrowed by the bar's width and the gap";
    EXPECT_NEAR(v->get_rect().get_width(), 75.0f, 1e-4f);
    EXPECT_NEAR(bar->get_size(), 100.0f / 300.0f, 1e-4f) << "the visible fraction";
    EXPECT_NEAR(bar->get_value(), 1.0f, 1e-5f) << "at the top";
    EXPECT_TRUE(bar->get_gameObject()->get_activeSelf());

    // Moving the bar moves the content; moving the content moves the bar.
    bar->set_value(0.0f);
    // Read without a frame in between: the bar's change reaches the content at once. For the other
    // direction the test runs a frame before it looks at the bar.
    EXPECT_NEAR(Y(s), 200.0f, 1e-3f);
    s->set_scrollPositionY(0.5f);
    Frame();
    EXPECT_NEAR(bar->get_value(), 0.5f, 1e-4f);

    // The content overflowing by 0.01 or less needs no bar: WhenNeeded hides it.
    s->set_yScrollbarShow(ScrollbarShowMode::WhenNeeded);
    s->get_contentRect()->set_sizeDelta(ZE::Vector2(100, 100.01f));
    Frame();
    Frame();
    EXPECT_FALSE(bar->get_gameObject()->get_activeSelf()) << "overflow of 0.01";
    s->get_contentRect()->set_sizeDelta(ZE::Vector2(100, 100.05f));
    Frame();
    Frame();
    EXPECT_TRUE(bar->get_gameObject()->get_activeSelf()) << "overflow of 0.05";
    // Always with the axis off hides it.
    s->set_yScrollbarShow(ScrollbarShowMode::Always);
    // The content still overflows by 0.05, so the bar goes because the axis is off and not for
    // want of anything to scroll.
    s->set_scrollY(false);
    Frame();
    EXPECT_FALSE(bar->get_gameObject()->get_activeSelf());
    // A scroll rect in a layout reports no sizes.
    EXPECT_EQ(s->get_preferredHeight(), -1.0f);
    EXPECT_EQ(s->get_layoutPriority(), -1);
}
// Writes "dropdown:index" for every value event.
struct DropdownLog : System::Object
{
    void Heard(int32_t v) { behaviourtest::Record("dropdown:" + std::to_string(v)); }
    ZERUZ_CLASS(DropdownLog, System::Object, "Game.dll", "UITest", "DropdownLog") { b.Method<&DropdownLog::Heard>("Heard"); }
};

// A 160 x 30 dropdown centred at (0, y) with three options and a template
// hanging below it (150 high) whose 30-high content holds a 20-high toggle
// item centred in it: entries 20 apart, offsets 5 below and -5 above.
class UIDropdowns : public UIScrollViews
{
protected:
    Ref<Dropdown> MakeDropdown(float y, bool toggleOnRoot = false)
    {
        GameObject* go = nullptr;
        MakeQuad("Dropdown", canvas, 160, 30, 0, y, &go);
        GameObject* templ = Make("Template", go, {});
        Ref<ZE::RectTransform> t = RectOf(templ);
        // Both anchors lie on the dropdown's bottom edge and the pivot is at the template's top,
        // so it hangs down from there, 2 lower, as wide as the dropdown and 150 high.
        t->set_anchorMin(ZE::Vector2(0, 0));
        t->set_anchorMax(ZE::Vector2(1, 0));
        t->set_pivot(ZE::Vector2(0.5f, 1));
        t->set_sizeDelta(ZE::Vector2(0, 150));
        t->set_anchoredPosition(ZE::Vector2(0, -2));
        GameObject* content = Make("Content", templ, {});
        Ref<ZE::RectTransform> c = RectOf(content);
        c->set_anchorMin(ZE::Vector2(0, 1));
        c->set_anchorMax(ZE::Vector2(1, 1));
        c->set_pivot(ZE::Vector2(0.5f, 1));
        // Content 30 and item 20 leave (30 - 20) / 2 = 5 above and below the item. The list's
        // height and the places of its entries are worked out from these margins.
        c->set_sizeDelta(ZE::Vector2(0, 30));
        GameObject* item = nullptr;
        MakeQuad("Item", content, 0, 20, 0, 0, &item);
        Ref<ZE::RectTransform> i = RectOf(item);
        i->set_anchorMin(ZE::Vector2(0, 0.5f));
        i->set_anchorMax(ZE::Vector2(1, 0.5f));
        i->set_sizeDelta(ZE::Vector2(0, 20));
        i->set_anchoredPosition(ZE::Vector2(0, 0));
        AddScript(toggleOnRoot ? *templ : *item, rt::ClassOf<Toggle>());
        Ref<Dropdown> d = Managed<Dropdown>(AddScript(*go, rt::ClassOf<Dropdown>()));
        d->set_template(t);
        // Switched off once the dropdown knows it: the template is only the pattern for the list
        // and must not show itself.
        t->get_gameObject()->SetActive(false);
        Ref<List<Ref<System::String>>> texts = rt::New<List<Ref<System::String>>>();
        for (const char* name : {"One", "Two", "Three"})
            texts->Add(rt::NewString(name));
        d->AddOptions(texts);
        d->get_onValueChanged()->AddListener(ZeruzEngine::Events::ZeruzAction<int32_t>::Bind<&DropdownLog::Heard>(rt::New<DropdownLog>()));
        Frame();
        // The first option and the first frame may have raised events; tests start from an empty
        // record.
        ClearEvents();
        return d;
    }
    // Follows m_ListInstance, so it may be used only while a list is open.
    static Ref<ZE::RectTransform> ListRect(Ref<Dropdown> d) { return d->m_ListInstance->GetComponent<ZE::RectTransform>(); }
    // Counts the dropdown's direct children by name, so a list that is closed but still fading is
    // counted too. The comparison adds 1 or 0.
    static int Lists(Ref<Dropdown> d)
    {
        int n = 0;
        Ref<ZE::Transform> parent = d->get_transform();
        for (int32_t k = 0; k < parent->get_childCount(); ++k)
            n += rt::ToUtf8(parent->GetChild(k)->get_gameObject()->get_name().Get()) == "Dropdown List";
        return n;
    }
};

TEST_F(UIDropdowns, ValuesClampToTheOptionsAndOnlyChangesRaiseTheEvent)
{
    Ref<Dropdown> d = MakeDropdown(50);
    // Three options have the indexes 0 to 2, so 7 is held at 2.
    d->set_value(7);
    EXPECT_EQ(d->get_value(), 2);
    d->set_value(2);
    EXPECT_EQ(Events(), (std::vector<std::string>{"dropdown:2"})) << "once, and not for the current value";
    d->ClearOptions();
    ClearEvents();
    // With no options there is no range to clamp to, and the call returns without storing
    // anything: the old 2 stays, not the 0 passed in.
    d->set_value(0);
    EXPECT_TRUE(Events().empty()) << "no options, no event";
    EXPECT_EQ(d->get_value(), 2) << "clearing keeps the value";
}

TEST_F(UIDropdowns, AnOpenListStacksItsEntriesFromTheTopAndFlipsWhenItWouldLeaveTheCanvas)
{
    Ref<Dropdown> d = MakeDropdown(50);
    // Managed exceptions are thrown as pointers, which the test framework cannot describe. Caught
    // here, the class name and the message, if there is one, end up in the failure; FAIL also
    // leaves the test.
    try { d->OpenList(); } catch (System::Exception* e) { FAIL() << e->rt_class->name << ": " << (e->_message.Get() ? rt::ToUtf8(e->_message.Get()) : ""); }
    ASSERT_TRUE(d->get_isListOpen());
    d->OpenList();
    EXPECT_EQ(Lists(d), 1) << "two opens in a frame make one list";
    ASSERT_EQ(d->m_Entries->get_Count(), 3);
    // The entries are direct children of the list's content, so the first entry's parent is the
    // rectangle that has to grow with them.
    Ref<ZE::RectTransform> content(dynamic_cast<ZE::RectTransform*>(d->m_Entries->get_Item(0)->get_rectTransform()->get_parent().Get()));
    EXPECT_NEAR(content->get_rect().get_height(), 70.0f, 1e-4f) << "20 x 3 + 5 - (-5)";
    // The y of an entry's centre counts from the content's bottom: 55, 35 and 15 for the entries
    // 0, 1 and 2. The first therefore spans 45 to 65 of 70 and has its 5 of margin above.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(d->m_Entries->get_Item(i)->get_rectTransform()->get_anchoredPosition().y, 5.0f + 20.0f * (2 - i) + 10.0f, 1e-4f) << i;
    EXPECT_TRUE(d->m_Entries->get_Item(0)->get_toggle()->get_isOn()) << "the selected option's entry";
    EXPECT_FALSE(d->m_Entries->get_Item(1)->get_toggle()->get_isOn());
    for (int i = 0; i < 3; ++i)
    {
        // Each cloned entry points at its own copy's toggle, not the template's.
        Ref<DropdownEntry> e = d->m_Entries->get_Item(i);
        ASSERT_TRUE(e->get_toggle()) << i;
        EXPECT_EQ(e->get_toggle().Get(), e->GetComponent<Toggle>().Get()) << i;
        EXPECT_EQ(e->get_rectTransform().Get(), e->get_transform().Get()) << i;
    }
    // The template is 150 high; the list gives up the 80 that its three entries do not fill.
    EXPECT_NEAR(ListRect(d)->get_rect().get_height(), 70.0f, 1e-4f) << "no taller than its content";
    EXPECT_EQ(ListRect(d)->get_pivot().y, 1.0f) << "room below: not flipped";
    ASSERT_FALSE(d->m_Blocker.IsNull());
    EXPECT_EQ(d->m_Blocker->GetComponent<ZE::Canvas>()->get_sortingOrder(), 29999);

    // Near the canvas's bottom the list opens upwards.
    Ref<Dropdown> low = MakeDropdown(-60);
    // The canvas ends 100 below its centre. This dropdown's bottom edge is at -75, so a list 70
    // high hung 2 below it would reach -147. The one at 50 has its edge at 35 and its list ends at
    // -37.
    low->OpenList();
    ASSERT_TRUE(low->get_isListOpen());
    EXPECT_EQ(ListRect(low)->get_pivot().y, 0.0f) << "flipped on the vertical axis";
}

TEST_F(UIDropdowns, TheBlockerAndCancelCloseTheListAndAReopenWaitsForTheFade)
{
    Ref<Dropdown> d = MakeDropdown(50);
    d->OpenList();
    // Kept in a handle of its own, because closing the list empties m_Blocker while the click is
    // still being handled.
    Ref<ZE::GameObject> blocker = d->m_Blocker;
    blocker->GetComponent<Button>()->OnPointerClick(Pointer());
    EXPECT_TRUE(d->m_Blocker.IsNull());
    EXPECT_EQ(d->get_value(), 0) << "the blocker changes nothing";
    EXPECT_TRUE(Events().empty());
    d->OpenList();
    // The one list counted is the closed one, still fading. A reopen that went through would make
    // it two.
    EXPECT_EQ(Lists(d), 1) << "within 0.15 s of closing a reopen does nothing";
    // 12 frames of 0.02 s are 0.24 s, past the 0.15 s fade, so the old list is gone before the
    // next open.
    for (int i = 0; i < 12; ++i)
        Step(0.02);
    EXPECT_FALSE(d->get_isListOpen()) << "gone after the fade";
    EXPECT_EQ(Lists(d), 0);

    d->OpenList();
    ASSERT_TRUE(d->get_isListOpen());
    d->m_Entries->get_Item(1)->OnCancel(rt::New<BaseEventInfo>(system));
    EXPECT_TRUE(d->m_Blocker.IsNull()) << "cancel on an entry closes through its dropdown";
    // Waits out the fade once more; opening any sooner would do nothing and leave no new entries
    // to click.
    for (int i = 0; i < 12; ++i)
        Step(0.02);

    // Clicking an entry takes its option and closes.
    d->OpenList();
    Ref<Toggle> second = d->m_Entries->get_Item(1)->get_toggle();
    // Goes through the entry's toggle like a user's click. Its turning on makes the dropdown take
    // index 1, raise the one event and close.
    second->OnPointerClick(Pointer());
    EXPECT_EQ(d->get_value(), 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"dropdown:1"}));
    EXPECT_TRUE(d->m_Blocker.IsNull());
}

TEST_F(UIDropdowns, ATemplateWithItsToggleOnTheRootIsRefusedAndStaysInactive)
{
    // Has to exist before the dropdown is opened, or the errors would be logged unseen. Inside
    // this test the name hides the fixture's position log.
    LogCapture log;
    Ref<Dropdown> d = MakeDropdown(50, true);
    d->OpenList();
    EXPECT_FALSE(d->get_isListOpen());
    EXPECT_EQ(log.CountContaining("must have a child GameObject with a Toggle component serving as the item"), 1u);
    EXPECT_EQ(log.CountContaining("The dropdown template is not valid"), 1u) << "the first template-content error only";
    // The refused open must leave the template switched off, or the pattern would stay on screen
    // in place of a list.
    EXPECT_FALSE(d->get_template()->get_gameObject()->get_activeSelf());
    d->OpenList();
    EXPECT_EQ(log.CountContaining("The dropdown template is not valid"), 2u) << "checked again on every open";
}
}  // namespace
}  // namespace uitest

// Stands outside the namespaces, at file level; the unnamed namespace does not keep uitest:: from
// reaching the types within this file. Each type above that carries a ZERUZ_CLASS has its line
// here.
ZERUZ_REGISTER(uitest::ClickCounter)
ZERUZ_REGISTER(uitest::ToggleLog)
ZERUZ_REGISTER(uitest::SliderLog)
ZERUZ_REGISTER(uitest::RecordingButton)
ZERUZ_REGISTER(uitest::PositionLog)
ZERUZ_REGISTER(uitest::DropdownLog)

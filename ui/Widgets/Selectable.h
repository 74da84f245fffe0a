// The base of the interactive widgets: whether the widget can be used (its
// own flag and the canvas groups above it), a selection state derived from
// pointer and selection events, the transition that shows it (tint, sprite
// swap or animator trigger), and moving the selection to a neighbour.
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"
#include "scripting-api/ZeruzEngine.UIModule/UIModule.h"
#include "ui/Core/Image.h"
#include "ui/EventSystem/EventSystem.h"

namespace ZeruzEngine
{
struct Animator;
}

namespace ZeruzUI
{
// Selects which of the settings in Selectable is used to show a state: the colour block, the
// sprite set or the trigger names.
enum class TransitionKind : int32_t
{
    None = 0,
    ColorTint = 1,
    SpriteSwap = 2,
    Animation = 3,
};

// The one state a widget shows at a time. Pointer, press and selection flags can be true together,
// so Selectable keeps them apart and reduces them to one of these values.
enum class SelectionState : int32_t
{
    Normal = 0,
    Highlighted = 1,
    Pressed = 2,
    Disabled = 3,
};

// Bit 1 allows left and right, bit 2 up and down.
enum class NavigationMode : int32_t
{
    None = 0,
    Horizontal = 1,
    Vertical = 2,
    // Equals Horizontal | Vertical (1 | 2 = 3), so testing either axis bit succeeds. Explicit is 4
    // and shares neither bit: 4 & 1 and 4 & 2 are both 0, so an axis test alone does not recognise
    // it.
    Automatic = 3,
    Explicit = 4,
};
}  // namespace ZeruzUI

// The namespace is closed before these macros and reopened after them, so they expand at global
// scope and need the fully qualified enum names.
ZERUZ_ENUM(ZeruzUI::TransitionKind, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "TransitionKind")
ZERUZ_ENUM(ZeruzUI::SelectionState, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "SelectionState")
ZERUZ_ENUM(ZeruzUI::NavigationMode, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "NavigationMode")

namespace ZeruzUI
{
using ZeruzEngine::Color;
using ZeruzEngine::Sprite;
// Declared early because Navigation holds references to Selectable, while Selectable holds a
// Navigation by value and so needs that struct complete first.
struct Selectable;

// A plain value type: copying it copies all the colours and both floats. Editing a copy has no
// effect on the widget it came from until the copy is passed to set_colors.
struct SelectableColors
{
    Color m_NormalColor;
    Color m_HighlightedColor;
    Color m_PressedColor;
    Color m_DisabledColor;
    float m_ColorMultiplier;
    float m_FadeDuration;

    static SelectableColors get_defaultColorBlock();
    Color get_normalColor() const { return m_NormalColor; }
    void set_normalColor(Color v) { m_NormalColor = v; }
    Color get_highlightedColor() const { return m_HighlightedColor; }
    void set_highlightedColor(Color v) { m_HighlightedColor = v; }
    Color get_pressedColor() const { return m_PressedColor; }
    void set_pressedColor(Color v) { m_PressedColor = v; }
    Color get_disabledColor() const { return m_DisabledColor; }
    void set_disabledColor(Color v) { m_DisabledColor = v; }
    float get_colorMultiplier() const { return m_ColorMultiplier; }
    // The value is stored as given, with no range check at this point.
    void set_colorMultiplier(float v) { m_ColorMultiplier = v; }
    float get_fadeDuration() const { return m_FadeDuration; }
    void set_fadeDuration(float v) { m_FadeDuration = v; }
    bool Equals(const SelectableColors& other) const;
    // Both operators go through Equals, so they cannot disagree. A new field has to be added to
    // Equals to count in comparisons.
    bool operator==(const SelectableColors& other) const { return Equals(other); }
    bool operator!=(const SelectableColors& other) const { return !Equals(other); }

    // The last argument is false here and true for SpriteState and Navigation, the two structs in
    // this header that hold Ref fields.
    ZERUZ_STRUCT(SelectableColors, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "SelectableColors", false);
};

// Holds three sprites for four states: there is no entry for Normal, so code that picks a sprite
// by state has to handle that case separately.
struct SpriteState
{
    Ref<Sprite> m_HighlightedSprite;
    Ref<Sprite> m_PressedSprite;
    Ref<Sprite> m_DisabledSprite;

    Ref<Sprite> get_highlightedSprite() const { return m_HighlightedSprite; }
    Ref<Sprite> get_pressedSprite() const { return m_PressedSprite; }
    Ref<Sprite> get_disabledSprite() const { return m_DisabledSprite; }
    bool Equals(const SpriteState& other) const;
    bool operator==(const SpriteState& other) const { return Equals(other); }
    bool operator!=(const SpriteState& other) const { return !Equals(other); }

    ZERUZ_STRUCT(SpriteState, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "SpriteState", true);
};

// Unlike the colour and sprite blocks this is a reference type. Widgets given the same instance
// share its names, and a change made through get_animationTriggers is seen by every holder without
// passing through set_animationTriggers.
struct SelectableTriggers : System::Object
{
    Ref<System::String> m_NormalTrigger;
    Ref<System::String> m_HighlightedTrigger;
    Ref<System::String> m_PressedTrigger;
    Ref<System::String> m_DisabledTrigger;

    void Ctor();
    Ref<System::String> get_normalTrigger() { return m_NormalTrigger; }
    Ref<System::String> get_highlightedTrigger() { return m_HighlightedTrigger; }
    Ref<System::String> get_pressedTrigger() { return m_PressedTrigger; }
    Ref<System::String> get_disabledTrigger() { return m_DisabledTrigger; }

    ZERUZ_CLASS(SelectableTriggers, System::Object, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "SelectableTriggers");
};

// A value type, but its four targets are references: copying it leaves both copies pointing at the
// same neighbours.
struct Navigation
{
    NavigationMode m_Mode;
    Ref<Selectable> m_SelectOnUp;
    Ref<Selectable> m_SelectOnDown;
    Ref<Selectable> m_SelectOnLeft;
    Ref<Selectable> m_SelectOnRight;

    static Navigation get_defaultNavigation();
    NavigationMode get_mode() const { return m_Mode; }
    void set_mode(NavigationMode v) { m_Mode = v; }
    Ref<Selectable> get_selectOnUp() const { return m_SelectOnUp; }
    void set_selectOnUp(Ref<Selectable> v) { m_SelectOnUp = v; }
    Ref<Selectable> get_selectOnDown() const { return m_SelectOnDown; }
    void set_selectOnDown(Ref<Selectable> v) { m_SelectOnDown = v; }
    Ref<Selectable> get_selectOnLeft() const { return m_SelectOnLeft; }
    void set_selectOnLeft(Ref<Selectable> v) { m_SelectOnLeft = v; }
    Ref<Selectable> get_selectOnRight() const { return m_SelectOnRight; }
    void set_selectOnRight(Ref<Selectable> v) { m_SelectOnRight = v; }
    bool Equals(const Navigation& other) const;
    bool operator==(const Navigation& other) const { return Equals(other); }
    bool operator!=(const Navigation& other) const { return !Equals(other); }

    ZERUZ_STRUCT(Navigation, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "Navigation", true);
};

// Stores a setting and tells whether it changed.
struct PropertySetter
{
    static bool SetColor(Color& current, Color value)
    {
        // Compares all four components exactly, without tolerance. Going from (1, 1, 1, 1) to (1,
        // 1, 1, 0.5) differs only in alpha, yet it is stored and returns true. A NaN component
        // never compares equal, so such a colour always counts as a change.
        if (current.r == value.r && current.g == value.g && current.b == value.b && current.a == value.a)
            return false;
        current = value;
        return true;
    }
    // T is deduced from both arguments, so they must have exactly the same type; a float field
    // with an int literal does not compile. T also needs operator==, which the structs above
    // supply through Equals.
    template <typename T>
    static bool SetValue(T& current, T value)
    {
        if (current == value)
            return false;
        current = value;
        return true;
    }
    // Engine objects compare by engine-object equality: a destroyed one
    // equals none.
    template <typename T>
    static bool SetReference(Ref<T>& current, Ref<T> value)
    {
        // Both sides are classified first because a destroyed object still has a non-null pointer,
        // and a pointer comparison alone would report a change between it and null.
        bool currentNull = IsNone(current.Get());
        bool valueNull = IsNone(value.Get());
        // Nothing is stored here, so if current refers to a destroyed object and value is null,
        // current keeps its old reference.
        if (currentNull && valueNull)
            return false;
        // Two live references are compared by identity. Replacing a live object with none, or none
        // with a live object, falls through to the store and returns true.
        if (!currentNull && current.Get() == value.Get())
            return false;
        current = value;
        return true;
    }

private:
    static bool IsNone(System::Object* o);
};

// The receiver interfaces are inherited virtually, so a derived widget that lists one of them
// again, also virtually, shares the single base subobject and casts to it stay unambiguous.
struct Selectable : UIComponentBase,
                    virtual IPointerDownReceiver,
                    virtual IPointerUpReceiver,
                    virtual IPointerEnterReceiver,
                    virtual IPointerExitReceiver,
                    virtual ISelectReceiver,
                    virtual IDeselectReceiver,
                    virtual IMoveReceiver
{
    Navigation m_Navigation;
    TransitionKind m_Transition;
    SelectableColors m_Colors;
    SpriteState m_SpriteState;
    Ref<SelectableTriggers> m_AnimationTriggers;
    bool m_Interactable;
    Ref<Graphic> m_TargetGraphic;
    // Kept apart from m_Interactable so that a change in the groups above does not overwrite the
    // widget's own setting.
    bool m_CanvasGroupsAllow;
    // The stored result of the last computation. get_currentSelectionState returns it as is and
    // does not derive it again from the flags below.
    SelectionState m_SelectionState;
    // This flag and the next two are separate inputs to the state. Their setters only store the
    // value; showing a new state takes a further call.
    bool m_PointerInside;
    bool m_PointerDown;
    bool m_HasSelection;
    Ref<List<Ref<ZeruzEngine::CanvasGroup>>> m_CanvasGroupScratch;

    void Ctor();
    static List<Ref<Selectable>>* get_allSelectables();

    Navigation get_navigation() { return m_Navigation; }
    void set_navigation(Navigation value);
    TransitionKind get_transition() { return m_Transition; }
    void set_transition(TransitionKind value);
    // Returns a copy, so get_colors().set_fadeDuration(0.2f) changes only a temporary. Read the
    // block, edit it, then hand it to set_colors; the same goes for navigation and sprite state.
    SelectableColors get_colors() { return m_Colors; }
    void set_colors(SelectableColors value);
    SpriteState get_spriteState() { return m_SpriteState; }
    void set_spriteState(SpriteState value);
    Ref<SelectableTriggers> get_animationTriggers() { return m_AnimationTriggers; }
    void set_animationTriggers(Ref<SelectableTriggers> value);
    Ref<Graphic> get_targetGraphic() { return m_TargetGraphic; }
    void set_targetGraphic(Ref<Graphic> value);
    bool get_interactable() { return m_Interactable; }
    void set_interactable(bool value);
    Ref<Image> get_image();
    // Writes the same field as set_targetGraphic, so an image and a separate target graphic cannot
    // be held together. The assignment itself applies no transition.
    void set_image(Ref<Image> value) { m_TargetGraphic = value; }
    Ref<ZeruzEngine::Animator> get_animator();
    SelectionState get_currentSelectionState() { return m_SelectionState; }
    bool get_pointerInside() { return m_PointerInside; }
    void set_pointerInside(bool v) { m_PointerInside = v; }
    bool get_pointerDown() { return m_PointerDown; }
    void set_pointerDown(bool v) { m_PointerDown = v; }
    bool get_hasSelection() { return m_HasSelection; }
    void set_hasSelection(bool v) { m_HasSelection = v; }

    // Both flags must be true. With m_Interactable true and m_CanvasGroupsAllow false this returns
    // false while get_interactable still returns true, so ask this method whether the widget can
    // be used. Being virtual, it lets a derived widget add conditions.
    virtual bool IsInteractable() { return m_CanvasGroupsAllow && m_Interactable; }
    virtual void ResetStateInstantly();
    // The state is passed in rather than read from m_SelectionState, so a caller can show a state
    // other than the stored one.
    virtual void ApplyTransition(SelectionState state, bool instant);
    virtual Ref<Selectable> FindOnLeft();
    virtual Ref<Selectable> FindOnRight();
    virtual Ref<Selectable> FindOnUp();
    virtual Ref<Selectable> FindOnDown();
    virtual void Select();

    bool IsPressed();
    // Ignores its argument and forwards to the overload without parameters; it keeps older callers
    // compiling, with a warning.
    [[deprecated("Is Pressed no longer requires eventData")]]
    bool IsPressed(Ref<BaseEventInfo>) { return IsPressed(); }
    bool ShouldHighlight(Ref<BaseEventInfo> eventData);
    void ComputeSelectionState(Ref<BaseEventInfo> eventData);
    void RefreshState(Ref<BaseEventInfo> eventData);
    void ApplyCurrentState(bool instant);
    // Passes instant as false, so a changed setting is shown through the ordinary transition
    // rather than as an immediate jump.
    void OnSettingChanged() { ApplyCurrentState(false); }
    Ref<Selectable> FindSelectableInDirection(Vector3 direction);
    static Vector3 EdgePointInDirection(Ref<ZeruzEngine::RectTransform> rect, Vector2 dir);
    void MoveSelectionTo(Ref<AxisEventInfo> axisEvent, Ref<Selectable> target);

    void OnPointerDown(Ref<PointerEventInfo> eventInfo) override;
    void OnPointerUp(Ref<PointerEventInfo> eventInfo) override;
    void OnPointerEnter(Ref<PointerEventInfo> eventInfo) override;
    void OnPointerExit(Ref<PointerEventInfo> eventInfo) override;
    void OnSelect(Ref<BaseEventInfo> eventInfo) override;
    void OnDeselect(Ref<BaseEventInfo> eventInfo) override;
    void OnMove(Ref<AxisEventInfo> eventInfo) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void OnCanvasGroupChanged() override;
    // Animated properties take the same route as a changed setting: the current state is applied
    // again, not instantly.
    void OnDidApplyAnimationProperties() override { OnSettingChanged(); }

    void StartTint(Color target, bool instant);
    void SwapSprite(Ref<Sprite> sprite);
    void SetAnimationTrigger(Ref<System::String> name);
    void WalkCanvasGroups();

    ZERUZ_CLASS(Selectable, UIComponentBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "Selectable");
};
}  // namespace ZeruzUI

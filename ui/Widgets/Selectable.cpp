/*
 * Keeps pointer and selection flags for a control, reduces them to one state and shows it as a
 * tint, a sprite or an animation trigger. Event handlers change a flag, then RefreshState computes
 * m_SelectionState and ApplyCurrentState passes it, or Disabled in its place, to ApplyTransition.
 * Enabled controls enter themselves in a shared list, which directional navigation searches for
 * the next one to select. Canvas groups up the parent chain can withdraw interaction. The settings
 * records, with their comparisons and descriptions, come first.
 */
#include "ui/Widgets/Selectable.h"

#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"

namespace ZeruzUI
{
namespace
{
bool ColorsNear(Color a, Color b)
{
    float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    // Compares the squared distance, so colours count as equal up to a distance of about 0.00001.
    // One 8-bit step in one channel, 1/255, squares to about 0.000015 and is a difference.
    return dr * dr + dg * dg + db * db + da * da < 9.9999994e-11f;
}

bool SameObject(System::Object* a, System::Object* b)
{
    // An object that says it equals null is treated like a null pointer. Two such empties are
    // equal, and an empty does not equal a live object.
    bool an = a == nullptr || a->ScriptingEqualsNull();
    bool bn = b == nullptr || b->ScriptingEqualsNull();
    if (an || bn)
        return an == bn;
    return a == b;
}

Color From8Bit(int r, int g, int b, int a)
{
    return Color(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, static_cast<float>(a) / 255.0f);
}

// Alpha is scaled with the colour and nothing is clamped: a multiplier of 2 turns the default
// disabled alpha of 128/255 into about 1.004.
Color Scaled(Color c, float m) { return Color(c.r * m, c.g * m, c.b * m, c.a * m); }

bool EmptyText(const Ref<System::String>& s) { return s.Get() == nullptr || s->get_Length() == 0; }
}  // namespace

bool PropertySetter::IsNone(System::Object* o) { return o == nullptr || o->ScriptingEqualsNull(); }

// --- settings records ----------------------------------------------------------

SelectableColors SelectableColors::get_defaultColorBlock()
{
    SelectableColors c;
    c.m_NormalColor = From8Bit(255, 255, 255, 255);
    c.m_HighlightedColor = From8Bit(245, 245, 245, 255);
    c.m_PressedColor = From8Bit(200, 200, 200, 255);
    c.m_DisabledColor = From8Bit(200, 200, 200, 128);
    // One leaves the colours as they are. Zero would turn the tint of each state into fully
    // transparent black, as Scaled multiplies alpha too.
    c.m_ColorMultiplier = 1.0f;
    c.m_FadeDuration = 0.1f;
    return c;
}

bool SelectableColors::Equals(const SelectableColors& o) const
{
    // Colours are compared with a tolerance, the multiplier and the fade duration exactly.
    return ColorsNear(m_NormalColor, o.m_NormalColor) && ColorsNear(m_HighlightedColor, o.m_HighlightedColor) &&
           ColorsNear(m_PressedColor, o.m_PressedColor) && ColorsNear(m_DisabledColor, o.m_DisabledColor) &&
           m_ColorMultiplier == o.m_ColorMultiplier && m_FadeDuration == o.m_FadeDuration;
}

void SelectableColors::rt_Describe(rt::ClassBuilder<SelectableColors>& b)
{
    using FSA = ZeruzEngine::Serialization::FormerlySerializedAsAttribute;
    // The former names let data saved under an older field name still load. The highlighted colour
    // has two, and each follows an attribute of its own in the chain.
    b.Field("m_NormalColor", &SelectableColors::m_NormalColor, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>().Attribute<FSA>().FormerName("normalColor")
        .Field("m_HighlightedColor", &SelectableColors::m_HighlightedColor, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Attribute<FSA>().FormerName("highlightedColor").Attribute<FSA>().FormerName("m_SelectedColor")
        .Field("m_PressedColor", &SelectableColors::m_PressedColor, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>().Attribute<FSA>().FormerName("pressedColor")
        .Field("m_DisabledColor", &SelectableColors::m_DisabledColor, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>().Attribute<FSA>().FormerName("disabledColor")
        .Field("m_ColorMultiplier", &SelectableColors::m_ColorMultiplier, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_FadeDuration", &SelectableColors::m_FadeDuration, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>().Attribute<FSA>().FormerName("fadeDuration");
}

bool SpriteState::Equals(const SpriteState& o) const
{
    return SameObject(m_HighlightedSprite.Get(), o.m_HighlightedSprite.Get()) && SameObject(m_PressedSprite.Get(), o.m_PressedSprite.Get()) &&
           SameObject(m_DisabledSprite.Get(), o.m_DisabledSprite.Get());
}

void SpriteState::rt_Describe(rt::ClassBuilder<SpriteState>& b)
{
    // There is no sprite for the normal state: ApplyTransition leaves its sprite null there, so
    // SwapSprite sets a null override.
    b.Field("m_HighlightedSprite", &SpriteState::m_HighlightedSprite, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_PressedSprite", &SpriteState::m_PressedSprite, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_DisabledSprite", &SpriteState::m_DisabledSprite, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>();
}

void SelectableTriggers::Ctor()
{
    // For the Animation transition these have to match trigger parameters of the animator
    // controller. An emptied name makes SetAnimationTrigger return without touching the animator.
    m_NormalTrigger = rt::NewString("Normal");
    m_HighlightedTrigger = rt::NewString("Highlighted");
    m_PressedTrigger = rt::NewString("Pressed");
    m_DisabledTrigger = rt::NewString("Disabled");
}

void SelectableTriggers::rt_Describe(rt::ClassBuilder<SelectableTriggers>& b)
{
    using FSA = ZeruzEngine::Serialization::FormerlySerializedAsAttribute;
    b.Flags(rt::kClassSerializable)
        .Field("m_NormalTrigger", &SelectableTriggers::m_NormalTrigger, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>().Attribute<FSA>().FormerName("normalTrigger")
        .Field("m_HighlightedTrigger", &SelectableTriggers::m_HighlightedTrigger, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Attribute<FSA>().FormerName("highlightedTrigger").Attribute<FSA>().FormerName("m_SelectedTrigger")
        .Field("m_PressedTrigger", &SelectableTriggers::m_PressedTrigger, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>().Attribute<FSA>().FormerName("pressedTrigger")
        .Field("m_DisabledTrigger", &SelectableTriggers::m_DisabledTrigger, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>().Attribute<FSA>().FormerName("disabledTrigger")
        .Ctor<&SelectableTriggers::Ctor>();
}

Navigation Navigation::get_defaultNavigation()
{
    Navigation n;
    // The explicit links stay unset; the FindOn methods read them in Explicit mode only.
    n.m_Mode = NavigationMode::Automatic;
    return n;
}

bool Navigation::Equals(const Navigation& o) const
{
    return m_Mode == o.m_Mode && SameObject(m_SelectOnUp.Get(), o.m_SelectOnUp.Get()) && SameObject(m_SelectOnDown.Get(), o.m_SelectOnDown.Get()) &&
           SameObject(m_SelectOnLeft.Get(), o.m_SelectOnLeft.Get()) && SameObject(m_SelectOnRight.Get(), o.m_SelectOnRight.Get());
}

void Navigation::rt_Describe(rt::ClassBuilder<Navigation>& b)
{
    b.Field("m_Mode", &Navigation::m_Mode, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_SelectOnUp", &Navigation::m_SelectOnUp, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_SelectOnDown", &Navigation::m_SelectOnDown, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_SelectOnLeft", &Navigation::m_SelectOnLeft, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_SelectOnRight", &Navigation::m_SelectOnRight, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>();
}

// --- Selectable ----------------------------------------------------------------

void Selectable::rt_Describe(rt::ClassBuilder<Selectable>& b)
{
    using FSA = ZeruzEngine::Serialization::FormerlySerializedAsAttribute;
    b.Implements<IPointerDownReceiver>().Method<&Selectable::OnPointerDown>("OnPointerDown")
        .Implements<IPointerUpReceiver>().Method<&Selectable::OnPointerUp>("OnPointerUp")
        .Implements<IPointerEnterReceiver>().Method<&Selectable::OnPointerEnter>("OnPointerEnter")
        .Implements<IPointerExitReceiver>().Method<&Selectable::OnPointerExit>("OnPointerExit")
        .Implements<ISelectReceiver>().Method<&Selectable::OnSelect>("OnSelect")
        .Implements<IDeselectReceiver>().Method<&Selectable::OnDeselect>("OnDeselect")
        .Implements<IMoveReceiver>().Method<&Selectable::OnMove>("OnMove")
        .Field("m_Navigation", &Selectable::m_Navigation, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>().Attribute<FSA>().FormerName("navigation")
        .Field("m_Transition", &Selectable::m_Transition, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>().Attribute<FSA>().FormerName("transition")
        .Field("m_Colors", &Selectable::m_Colors, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>().Attribute<FSA>().FormerName("colors")
        .Field("m_SpriteState", &Selectable::m_SpriteState, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>().Attribute<FSA>().FormerName("spriteState")
        .Field("m_AnimationTriggers", &Selectable::m_AnimationTriggers, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Attribute<FSA>().FormerName("animationTriggers")
        .Field("m_Interactable", &Selectable::m_Interactable, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>();
    // The tooltip goes to the field described last, so this line has to stay right after
    // m_Interactable. The chain is then taken up again on the builder.
    ZeruzEngine::WithTexts(b).Attribute<ZeruzEngine::TooltipAttribute>("Can the Selectable be interacted with?");
    b.Field("m_TargetGraphic", &Selectable::m_TargetGraphic, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Attribute<FSA>().FormerName("m_HighlightGraphic").Attribute<FSA>().FormerName("highlightGraphic")
        .Field("m_CanvasGroupsAllow", &Selectable::m_CanvasGroupsAllow, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_SelectionState", &Selectable::m_SelectionState, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_PointerInside", &Selectable::m_PointerInside, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_PointerDown", &Selectable::m_PointerDown, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_HasSelection", &Selectable::m_HasSelection, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_CanvasGroupScratch", &Selectable::m_CanvasGroupScratch, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Ctor<&Selectable::Ctor>()
        .Method<&Selectable::IsInteractable>("IsInteractable")
        .Method<&Selectable::Select>("Select");
}

void Selectable::Ctor()
{
    m_Navigation = Navigation::get_defaultNavigation();
    m_Transition = TransitionKind::ColorTint;
    m_Colors = SelectableColors::get_defaultColorBlock();
    m_AnimationTriggers = rt::New<SelectableTriggers>();
    m_Interactable = true;
    // Taken as allowed until WalkCanvasGroups finds otherwise; the walk reports a change only
    // against this value.
    m_CanvasGroupsAllow = true;
    m_SelectionState = SelectionState::Normal;
    // Reused by each walk, so that a walk does not need a new list.
    m_CanvasGroupScratch = rt::New<List<Ref<ZeruzEngine::CanvasGroup>>>();
}

List<Ref<Selectable>>* Selectable::get_allSelectables()
{
    // Holds the enabled selectables in the order they were enabled: OnEnable adds and OnDisable
    // removes. That order decides ties in FindSelectableInDirection. The list is made on the first
    // call.
    static Ref<List<Ref<Selectable>>> s_AllSelectables;
    if (s_AllSelectables.Get() == nullptr)
        s_AllSelectables = rt::New<List<Ref<Selectable>>>();
    return s_AllSelectables.Get();
}

void Selectable::set_navigation(Navigation value)
{
    // OnSettingChanged runs only if the helper reports a change, so assigning the present value
    // causes no refresh. The setters below follow the same pattern.
    if (PropertySetter::SetValue(m_Navigation, value))
        OnSettingChanged();
}

void Selectable::set_transition(TransitionKind value)
{
    if (PropertySetter::SetValue(m_Transition, value))
        OnSettingChanged();
}

void Selectable::set_colors(SelectableColors value)
{
    if (PropertySetter::SetValue(m_Colors, value))
        OnSettingChanged();
}

void Selectable::set_spriteState(SpriteState value)
{
    if (PropertySetter::SetValue(m_SpriteState, value))
        OnSettingChanged();
}

void Selectable::set_animationTriggers(Ref<SelectableTriggers> value)
{
    if (PropertySetter::SetReference(m_AnimationTriggers, value))
        OnSettingChanged();
}

void Selectable::set_targetGraphic(Ref<Graphic> value)
{
    if (PropertySetter::SetReference(m_TargetGraphic, value))
        OnSettingChanged();
}

void Selectable::set_interactable(bool value)
{
    if (!PropertySetter::SetValue(m_Interactable, value))
        return;
    Ref<EventSystem> system = EventSystem::get_current();
    // A control that can no longer be used must not keep the selection. m_Interactable is already
    // false here, so handlers called from this point see the new setting.
    if (!value && !system.IsNull() && system->get_currentSelectedObject().Get() == get_gameObject().Get())
        system->SetSelectedObjectSimple(nullptr);
    // RefreshState skips its work while the control is not interactable, yet the pointer and
    // selection flags go on changing, so the state is recomputed from them here. The null event
    // makes ShouldHighlight go by m_PointerInside and the selection alone.
    if (value)
        ComputeSelectionState(nullptr);
    OnSettingChanged();
}

Ref<Image> Selectable::get_image()
{
    if (m_TargetGraphic.IsNull())
        return nullptr;
    // Null for a graphic that is not an Image, in which case SwapSprite does nothing.
    return Ref<Image>(dynamic_cast<Image*>(m_TargetGraphic.Get()));
}

Ref<ZeruzEngine::Animator> Selectable::get_animator() { return GetComponent<ZeruzEngine::Animator>(); }

// Both flags are needed: holding the button and sliding off the control ends the pressed look, and
// sliding back restores it.
bool Selectable::IsPressed() { return IsActive() && m_PointerInside && m_PointerDown; }

bool Selectable::ShouldHighlight(Ref<BaseEventInfo> eventData)
{
    if (!IsActive() || IsPressed())
        return false;
    bool selected = m_HasSelection;
    auto* pointer = dynamic_cast<PointerEventInfo*>(eventData.Get());
    if (pointer != nullptr)
    {
        GameObject* press = pointer->get_pointerPress().Get();
        bool pressNone = press == nullptr || press->ScriptingEqualsNull();
        bool pressHere = !pressNone && press == get_gameObject().Get();
        // Besides the selection, three pointer cases highlight: pressed here and slid off, button
        // up and inside with the press still recorded here, and hovering with nothing pressed.
        // Hovering while another object holds the press does not.
        selected |= (m_PointerDown && !m_PointerInside && pressHere) || (!m_PointerDown && m_PointerInside && pressHere) ||
                    (!m_PointerDown && m_PointerInside && pressNone);
    }
    else
        selected |= m_PointerInside;
    return selected;
}

void Selectable::ComputeSelectionState(Ref<BaseEventInfo> eventData)
{
    // Pressed is tested before highlighted. Disabled is not a result here: ApplyCurrentState puts
    // it in when showing the state.
    if (IsPressed())
        m_SelectionState = SelectionState::Pressed;
    else if (ShouldHighlight(eventData))
        m_SelectionState = SelectionState::Highlighted;
    else
        m_SelectionState = SelectionState::Normal;
}

void Selectable::RefreshState(Ref<BaseEventInfo> eventData)
{
    if (!IsActive() || !IsInteractable())
        return;
    ComputeSelectionState(eventData);
    ApplyCurrentState(false);
}

void Selectable::ApplyCurrentState(bool instant)
{
    SelectionState state = m_SelectionState;
    // m_SelectionState is left alone, so the underlying state is at hand when interaction is
    // allowed again. An inactive control is not shown as disabled.
    if (IsActive() && !IsInteractable())
        state = SelectionState::Disabled;
    ApplyTransition(state, instant);
}

void Selectable::ApplyTransition(SelectionState state, bool instant)
{
    Color tint(0, 0, 0, 1);
    Ref<Sprite> sprite;
    Ref<System::String> trigger;
    // No record: every state reads an empty name.
    SelectableTriggers* names = m_AnimationTriggers.Get();
    switch (state)
    {
    case SelectionState::Normal:
        tint = m_Colors.m_NormalColor;
        trigger = names != nullptr ? names->m_NormalTrigger : nullptr;
        break;
    case SelectionState::Highlighted:
        tint = m_Colors.m_HighlightedColor;
        sprite = m_SpriteState.m_HighlightedSprite;
        trigger = names != nullptr ? names->m_HighlightedTrigger : nullptr;
        break;
    case SelectionState::Pressed:
        tint = m_Colors.m_PressedColor;
        sprite = m_SpriteState.m_PressedSprite;
        trigger = names != nullptr ? names->m_PressedTrigger : nullptr;
        break;
    case SelectionState::Disabled:
        tint = m_Colors.m_DisabledColor;
        sprite = m_SpriteState.m_DisabledSprite;
        trigger = names != nullptr ? names->m_DisabledTrigger : nullptr;
        break;
    }
    // Nothing is shown while the object is inactive in its hierarchy; OnEnable applies a state
    // again later.
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    switch (m_Transition)
    {
    case TransitionKind::ColorTint: StartTint(Scaled(tint, m_Colors.m_ColorMultiplier), instant); break;
    case TransitionKind::SpriteSwap: SwapSprite(sprite); break;
    case TransitionKind::Animation: SetAnimationTrigger(trigger); break;
    case TransitionKind::None: break;
    }
}

void Selectable::StartTint(Color target, bool instant)
{
    if (m_TargetGraphic.IsNull())
        return;
    m_TargetGraphic->FadeColor(target, instant ? 0.0f : m_Colors.m_FadeDuration, true, true);
}

void Selectable::SwapSprite(Ref<Sprite> sprite)
{
    Ref<Image> target = get_image();
    if (target.IsNull())
        return;
    // A null sprite is passed on as well, so the override of an earlier state does not linger.
    target->set_overrideSprite(sprite);
}

void Selectable::SetAnimationTrigger(Ref<System::String> name)
{
    if (m_Transition != TransitionKind::Animation || EmptyText(name))
        return;
    Ref<ZeruzEngine::Animator> anim = get_animator();
    if (anim.IsNull() || !anim->get_isActiveAndEnabled() || !anim->get_hasBoundPlayables())
        return;
    SelectableTriggers* names = m_AnimationTriggers.Get();
    if (names != nullptr)
    {
        // An animator keeps a trigger set until a transition uses it. The four are reset before
        // the new one is set, so a leftover from an earlier state cannot fire afterwards.
        anim->ResetTrigger(names->m_NormalTrigger.Get());
        anim->ResetTrigger(names->m_PressedTrigger.Get());
        anim->ResetTrigger(names->m_HighlightedTrigger.Get());
        anim->ResetTrigger(names->m_DisabledTrigger.Get());
    }
    anim->SetTrigger(name.Get());
}

void Selectable::ResetStateInstantly()
{
    Ref<System::String> normal = m_AnimationTriggers.Get() != nullptr ? m_AnimationTriggers->m_NormalTrigger : nullptr;
    // Cleared so that a hover, press or selection from before the disable does not return with the
    // next enable. m_SelectionState is not touched; OnEnable sets it anew.
    m_PointerInside = false;
    m_PointerDown = false;
    m_HasSelection = false;
    switch (m_Transition)
    {
    // White, not the normal colour: it is the neutral tint, which leaves the graphic in its own
    // colours while the control is disabled.
    case TransitionKind::ColorTint: StartTint(Color(1, 1, 1, 1), true); break;
    case TransitionKind::SpriteSwap: SwapSprite(nullptr); break;
    case TransitionKind::Animation: SetAnimationTrigger(normal); break;
    case TransitionKind::None: break;
    }
}

void Selectable::Select()
{
    Ref<EventSystem> system = EventSystem::get_current();
    // While the event system is already changing the selection, the request is dropped, not
    // queued.
    if (system.IsNull() || system->get_isSelecting())
        return;
    system->SetSelectedObjectSimple(get_gameObject());
}

// --- navigation ------------------------------------------------------------------

Vector3 Selectable::EdgePointInDirection(Ref<ZeruzEngine::RectTransform> rect, Vector2 dir)
{
    if (rect.IsNull())
        return Vector3(0, 0, 0);
    // A direction of practically zero skips the division and gives a point at the centre.
    if (dir.x * dir.x + dir.y * dir.y >= 9.9999994e-11f)
    {
        // Stretches the direction until its longer component is 1, which puts the point on the
        // border. For a 100 by 40 rectangle centred on its origin, (0.6, 0.8) becomes (0.75, 1)
        // and gives (37.5, 20).
        float m = std::max(std::fabs(dir.x), std::fabs(dir.y));
        dir = Vector2(dir.x / m, dir.y / m);
    }
    ZeruzEngine::Rect r = rect->get_rect();
    return Vector3(r.get_center().x + r.get_width() * dir.x * 0.5f, r.get_center().y + r.get_height() * dir.y * 0.5f, 0.0f);
}

Ref<Selectable> Selectable::FindSelectableInDirection(Vector3 direction)
{
    // The direction comes in world space. It is turned into local space to find the point on the
    // control's own edge, and that point goes back to world space as the origin of the search.
    Vector3 d = direction.get_normalized();
    Ref<ZeruzEngine::Transform> self = get_transform();
    Vector3 local = ZeruzEngine::Quaternion::Inverse(self->get_rotation()) * d;
    Ref<ZeruzEngine::RectTransform> ownRect(dynamic_cast<ZeruzEngine::RectTransform*>(self.Get()));
    Vector3 origin = self->TransformPoint(EdgePointInDirection(ownRect, Vector2(local.x, local.y)));
    Ref<Selectable> best;
    float bestScore = -std::numeric_limits<float>::infinity();
    List<Ref<Selectable>>* all = get_allSelectables();
    for (int32_t i = 0; i < all->get_Count(); ++i)
    {
        Selectable* sel = all->get_Item(i).Get();
        if (sel == this || sel == nullptr || sel->ScriptingEqualsNull())
            continue;
        // NavigationMode::None also hides a control from the searches of others; an explicit link
        // can still lead to it.
        if (!sel->IsInteractable() || sel->m_Navigation.m_Mode == NavigationMode::None)
            continue;
        Ref<ZeruzEngine::Transform> t = sel->get_transform();
        Vector3 centre(0, 0, 0);
        if (auto* rt = dynamic_cast<ZeruzEngine::RectTransform*>(t.Get()))
        {
            ZeruzEngine::Rect r = rt->get_rect();
            centre = Vector3(r.get_center().x, r.get_center().y, 0.0f);
        }
        Vector3 p = t->TransformPoint(centre);
        Vector3 v(p.x - origin.x, p.y - origin.y, p.z - origin.z);
        float dot = Vector3::Dot(d, v);
        // Drops candidates beside or behind, and one exactly at the origin, where the score would
        // divide by zero.
        if (dot <= 0.0f)
            continue;
        // Equals the cosine of the angle over the distance, so near and well aligned wins. 100
        // straight ahead scores 100/10000 = 0.01; 40 ahead and 80 aside scores 40/8000 = 0.005 and
        // loses although it is nearer.
        float score = dot / v.get_sqrMagnitude();
        // Strictly greater: of equal scores, the one earlier in the list stays.
        if (score > bestScore)
        {
            bestScore = score;
            best = all->get_Item(i);
        }
    }
    return best;
}

namespace
{
// Bit 1 stands for left and right, bit 2 for up and down. Explicit is ruled out by name, so that
// its number is not read as bits.
bool HasBit(NavigationMode mode, int bit) { return mode != NavigationMode::Explicit && (static_cast<int>(mode) & bit) != 0; }
}  // namespace

// In Explicit mode the link is the answer even when it is unset; there is no fall-back to the
// search. Otherwise the direction is turned by the control's own rotation, so a control rotated by
// 90 degrees searches along its turned sides.
#define ZERUZ_UI_FIND_ON(Name, Link, Bit, X, Y)                                                   \
    Ref<Selectable> Selectable::Name()                                                            \
    {                                                                                             \
        if (m_Navigation.m_Mode == NavigationMode::Explicit)                                      \
            return m_Navigation.Link;                                                             \
        if (!HasBit(m_Navigation.m_Mode, Bit))                                                    \
            return nullptr;                                                                       \
        return FindSelectableInDirection(get_transform()->get_rotation() * Vector3(X, Y, 0.0f));  \
    }
ZERUZ_UI_FIND_ON(FindOnLeft, m_SelectOnLeft, 1, -1.0f, 0.0f)
ZERUZ_UI_FIND_ON(FindOnRight, m_SelectOnRight, 1, 1.0f, 0.0f)
ZERUZ_UI_FIND_ON(FindOnUp, m_SelectOnUp, 2, 0.0f, 1.0f)
ZERUZ_UI_FIND_ON(FindOnDown, m_SelectOnDown, 2, 0.0f, -1.0f)
#undef ZERUZ_UI_FIND_ON

void Selectable::MoveSelectionTo(Ref<AxisEventInfo> axisEvent, Ref<Selectable> target)
{
    // An inactive target is ignored and the selection stays where it is.
    if (target.IsNull() || !target->IsActive() || axisEvent.Get() == nullptr)
        return;
    axisEvent->set_selectedObject(target->get_gameObject());
}

// --- events ----------------------------------------------------------------------

void Selectable::OnPointerDown(Ref<PointerEventInfo> e)
{
    if (e.Get() == nullptr || e->button != PointerButton::Left)
        return;
    Ref<EventSystem> system = EventSystem::get_current();
    // Selection comes before m_PointerDown is set, so a select handler that refreshes the state
    // does not see the press yet; the refresh below shows it.
    if (IsInteractable() && m_Navigation.m_Mode != NavigationMode::None && !system.IsNull())
        system->SetSelectedObject(get_gameObject(), e);
    m_PointerDown = true;
    RefreshState(e);
}

void Selectable::OnPointerUp(Ref<PointerEventInfo> e)
{
    if (e.Get() == nullptr || e->button != PointerButton::Left)
        return;
    // The selection outlasts the release, so a control selected by the press goes from pressed to
    // highlighted, not to normal.
    m_PointerDown = false;
    RefreshState(e);
}

void Selectable::OnPointerEnter(Ref<PointerEventInfo> e)
{
    m_PointerInside = true;
    RefreshState(e);
}

void Selectable::OnPointerExit(Ref<PointerEventInfo> e)
{
    // With the button still held, ShouldHighlight keeps the control highlighted as long as the
    // press began here.
    m_PointerInside = false;
    RefreshState(e);
}

void Selectable::OnSelect(Ref<BaseEventInfo> e)
{
    m_HasSelection = true;
    RefreshState(e);
}

void Selectable::OnDeselect(Ref<BaseEventInfo> e)
{
    // A deselect event without pointer data leaves a hovered control highlighted, since
    // ShouldHighlight then counts m_PointerInside.
    m_HasSelection = false;
    RefreshState(e);
}

void Selectable::OnMove(Ref<AxisEventInfo> e)
{
    if (e.Get() == nullptr)
        return;
    switch (e->moveDir)
    {
    // The FindOn methods can be overridden, as Scrollbar does, so a control can answer for a
    // direction in its own way.
    case NavigationDirection::Left: MoveSelectionTo(e, FindOnLeft()); break;
    case NavigationDirection::Up: MoveSelectionTo(e, FindOnUp()); break;
    case NavigationDirection::Right: MoveSelectionTo(e, FindOnRight()); break;
    case NavigationDirection::Down: MoveSelectionTo(e, FindOnDown()); break;
    case NavigationDirection::None: break;
    }
}

// --- lifecycle -------------------------------------------------------------------

void Selectable::Awake()
{
    // A graphic chosen in the settings is kept; otherwise one on the same object is used, if there
    // is one.
    if (m_TargetGraphic.IsNull())
        m_TargetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable()
{
    UIComponentBase::OnEnable();
    get_allSelectables()->Add(this);
    // The pointer flags are left out; OnDisable has cleared them, and later events set them again.
    m_SelectionState = m_HasSelection ? SelectionState::Highlighted : SelectionState::Normal;
    ApplyCurrentState(true);
}

void Selectable::OnDisable()
{
    List<Ref<Selectable>>* all = get_allSelectables();
    for (int32_t i = 0; i < all->get_Count(); ++i)
        if (all->get_Item(i).Get() == this)
        {
            all->RemoveAt(i);
            break;
        }
    ResetStateInstantly();
    UIComponentBase::OnDisable();
}

void Selectable::OnTransformParentChanged()
{
    UIComponentBase::OnTransformParentChanged();
    // A new parent puts other canvas groups above the control, so the cached answer may be out of
    // date.
    WalkCanvasGroups();
}

void Selectable::OnCanvasGroupChanged() { WalkCanvasGroups(); }

void Selectable::WalkCanvasGroups()
{
    bool allow = true;
    Ref<ZeruzEngine::Transform> t = get_transform();
    while (!t.IsNull())
    {
        t->GetComponents<ZeruzEngine::CanvasGroup>(m_CanvasGroupScratch.Get());
        bool stop = false;
        for (int32_t i = 0; i < m_CanvasGroupScratch->get_Count(); ++i)
        {
            Ref<ZeruzEngine::CanvasGroup> g = m_CanvasGroupScratch->get_Item(i);
            if (!g->get_interactable())
            {
                allow = false;
                stop = true;
            }
            // Groups further up no longer count. The loop still goes through the remaining groups
            // on this object, so one of them can forbid interaction whatever their order.
            if (g->get_ignoreParentGroups())
                stop = true;
        }
        if (stop)
            break;
        t = t->get_parent();
    }
    // A walk that comes to the same answer causes no refresh.
    if (allow != m_CanvasGroupsAllow)
    {
        m_CanvasGroupsAllow = allow;
        OnSettingChanged();
    }
}
}  // namespace ZeruzUI

// The enums are registered along with the records, because described fields have them as types.
ZERUZ_REGISTER(ZeruzUI::TransitionKind)
ZERUZ_REGISTER(ZeruzUI::SelectionState)
ZERUZ_REGISTER(ZeruzUI::NavigationMode)
ZERUZ_REGISTER(ZeruzUI::SelectableColors)
ZERUZ_REGISTER(ZeruzUI::SpriteState)
ZERUZ_REGISTER(ZeruzUI::SelectableTriggers)
ZERUZ_REGISTER(ZeruzUI::Navigation)
ZERUZ_REGISTER(ZeruzUI::Selectable)

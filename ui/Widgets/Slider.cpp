/*
 * Clamps a number into a range and shows it by writing the anchors or fill amount of a fill and a
 * handle. Values set by code or by dragging run through Set, which clamps, stores, redraws and
 * then notifies. UpdateVisuals relies on the containers found by UpdateCachedReferences, so that
 * lookup comes first when a rect is replaced or the slider is enabled. An animated m_Value
 * bypasses Set, and OnDidApplyAnimationProperties makes up for it by comparing the fraction last
 * drawn with the new one.
 */
#include "ui/Widgets/Slider.h"

#include <cmath>

#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.UIModule/UIModule.h"
#include "ui/EventSystem/InputModules.h"
#include "ui/Widgets/AxisValueInput.h"

namespace ZeruzUI
{
namespace
{
// The four anchor components, for editing tools.
constexpr int32_t kDrivenAnchors = 3840;

float At(Vector2 v, int32_t axis) { return axis == 0 ? v.x : v.y; }
// The conditional yields a reference, so the assignment writes into v itself. An axis other than 0
// means y.
void SetAt(Vector2& v, int32_t axis, float value) { (axis == 0 ? v.x : v.y) = value; }
}  // namespace

// The quoted name is the registered one and can differ from the C++ member, as m_Offset does for
// m_DragOffset. The cached references are marked not serialized; OnEnable looks them up again.
void Slider::rt_Describe(rt::ClassBuilder<Slider>& b)
{
    b.Implements<IDragCandidateReceiver>().Method<&Slider::OnDragCandidate>("OnDragCandidate")
        .Implements<IDragReceiver>().Method<&Slider::OnDrag>("OnDrag")
        .Implements<ICanvasRebuildElement>()
        .Field("m_FillRect", &Slider::m_FillRect, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_HandleRect", &Slider::m_HandleRect, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_Direction", &Slider::m_Direction, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_MinValue", &Slider::m_MinValue, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_MaxValue", &Slider::m_MaxValue, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_WholeNumbers", &Slider::m_WholeNumbers, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_Value", &Slider::m_Value, rt::kFieldFamily).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_OnValueChanged", &Slider::m_OnValueChanged, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_FillImage", &Slider::m_FillImage, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_FillTransform", &Slider::m_FillTransform, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_FillContainerRect", &Slider::m_FillContainer, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_HandleTransform", &Slider::m_HandleTransform, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_HandleContainerRect", &Slider::m_HandleContainer, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_Offset", &Slider::m_DragOffset, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_Tracker", &Slider::m_Tracker, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Ctor<&Slider::Ctor>();
}

void Slider::Ctor()
{
    m_Direction = SliderDirection::LeftToRight;
    m_MinValue = 0.0f;
    m_MaxValue = 1.0f;
    m_OnValueChanged = rt::New<SliderChangedEvent>();
    Selectable::Ctor();
}

void Slider::set_fillRect(Ref<RectTransform> value)
{
    if (PropertySetter::SetReference(m_FillRect, value))
    {
        // Must come before UpdateVisuals, which reads the container and image cached here.
        UpdateCachedReferences();
        UpdateVisuals();
    }
}

void Slider::set_handleRect(Ref<RectTransform> value)
{
    if (PropertySetter::SetReference(m_HandleRect, value))
    {
        UpdateCachedReferences();
        UpdateVisuals();
    }
}

void Slider::set_direction(SliderDirection value)
{
    if (PropertySetter::SetValue(m_Direction, value))
        UpdateVisuals();
}

void Slider::set_minValue(float value)
{
    if (PropertySetter::SetValue(m_MinValue, value))
    {
        Set(m_Value, true);
        // Needed even when Set returns early: value 5 in 0 to 10 is drawn at 0.5, and raising the
        // minimum to 5 leaves the value alone but moves the fraction to 0.
        UpdateVisuals();
    }
}

void Slider::set_maxValue(float value)
{
    if (PropertySetter::SetValue(m_MaxValue, value))
    {
        Set(m_Value, true);
        UpdateVisuals();
    }
}

void Slider::set_wholeNumbers(bool value)
{
    if (PropertySetter::SetValue(m_WholeNumbers, value))
    {
        // In a range of 0 to 10, switching whole numbers on turns a stored 2.4 into 2 and
        // notifies.
        Set(m_Value, true);
        UpdateVisuals();
    }
}

// Rounds on reading too, since m_Value can hold a fraction that has not passed through ClampValue.
// In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
float Slider::get_value() { return m_WholeNumbers ? std::nearbyint(m_Value) : m_Value; }

float Slider::get_normalizedValue()
{
    // A range without width has no usable fraction, so it reads as 0.
    if (ZeruzEngine::Mathf::Approximately(m_MinValue, m_MaxValue))
        return 0.0f;
    return ZeruzEngine::Mathf::Clamp01(ZeruzEngine::Mathf::InverseLerp(m_MinValue, m_MaxValue, get_value()));
}

void Slider::set_normalizedValue(float value)
{
    // Goes through the virtual set_value, so an override also sees values that come from dragging.
    // In a range of -10 to 10, 0.25 becomes -10 + 20 * 0.25 = -5.
    set_value(m_MinValue + (m_MaxValue - m_MinValue) * ZeruzEngine::Mathf::Clamp01(value));
}

float Slider::ClampValue(float x)
{
    // The lower bound first: with min above max everything else is max.
    float v = x < m_MinValue ? m_MinValue : (x > m_MaxValue ? m_MaxValue : x);
    if (m_WholeNumbers)
        v = std::nearbyint(v);
    return v;
}

void Slider::NotifyChanged(float v)
{
    ZeruzEngine::UISystemProfilerApi::AddMarker(rt::NewString("Slider.value"), Ref<ZeruzEngine::Object>(this));
    m_OnValueChanged->Invoke(v);
}

void Slider::Set(float x, bool notify)
{
    const float v = ClampValue(x);
    // Compared after clamping, so asking for 15 at a maximum of 10 does nothing once the value is
    // 10. This also ends the recursion when a listener sets the same value again.
    if (m_Value == v)
        return;
    // Stored and drawn before the event goes out, so a listener that reads the slider finds the
    // new value.
    m_Value = v;
    UpdateVisuals();
    if (notify)
        NotifyChanged(v);
}

void Slider::SetDirection(SliderDirection direction, bool flipLayout)
{
    // Both answers derive from m_Direction, so they must be taken before set_direction overwrites
    // it.
    const int32_t oldAxis = Axis();
    const bool oldReversed = Reversed();
    set_direction(direction);
    if (!flipLayout)
        return;
    Ref<RectTransform> own(dynamic_cast<RectTransform*>(get_transform().Get()));
    // The axes are swapped first because the second flip works on the new axis. LeftToRight to
    // TopToBottom changes both axis and reversal and runs both flips; LeftToRight to BottomToTop
    // runs only this one.
    if (Axis() != oldAxis)
        ZeruzEngine::RectTransformUtility::FlipLayoutAxes(own, true, true);
    if (Reversed() != oldReversed)
        ZeruzEngine::RectTransformUtility::FlipLayoutOnAxis(own, Axis(), true, true);
}

void Slider::UpdateCachedReferences()
{
    Transform* own = get_transform().Get();
    // The slider's own transform is refused as a fill, since UpdateVisuals would then rewrite the
    // slider's own anchors. Refusal also clears the container, which UpdateVisuals tests before it
    // touches the fill.
    if (!m_FillRect.IsNull() && m_FillRect.Get() != own)
    {
        m_FillTransform = m_FillRect;
        m_FillImage = m_FillRect->GetComponent<Image>();
        Ref<Transform> parent = m_FillTransform->get_parent();
        if (!parent.IsNull())
            m_FillContainer = parent->GetComponent<RectTransform>();
    }
    else
    {
        m_FillRect = nullptr;
        m_FillContainer = nullptr;
        m_FillImage = nullptr;
    }
    if (!m_HandleRect.IsNull() && m_HandleRect.Get() != own)
    {
        m_HandleTransform = m_HandleRect;
        Ref<Transform> parent = m_HandleTransform->get_parent();
        if (!parent.IsNull())
            m_HandleContainer = parent->GetComponent<RectTransform>();
    }
    else
    {
        m_HandleRect = nullptr;
        m_HandleContainer = nullptr;
    }
}

void Slider::UpdateVisuals()
{
    // The claims on anchors are built anew in each pass, so a rect that has been replaced does not
    // stay claimed.
    m_Tracker.Clear();
    const float n = get_normalizedValue();
    const int32_t a = Axis();
    if (!m_FillContainer.IsNull())
    {
        m_Tracker.Add(this, m_FillRect, kDrivenAnchors);
        Vector2 anchorMin(0, 0), anchorMax(1, 1);
        // A Filled image keeps full anchors and shows the fraction through its fill amount.
        // Otherwise one edge moves: at 0.25, LeftToRight sets anchorMax.x to 0.25 and RightToLeft
        // sets anchorMin.x to 0.75.
        if (!m_FillImage.IsNull() && m_FillImage->get_type() == ImageType::Filled)
            m_FillImage->set_fillAmount(n);
        else if (Reversed())
            SetAt(anchorMin, a, 1.0f - n);
        else
            SetAt(anchorMax, a, n);
        m_FillRect->set_anchorMin(anchorMin);
        m_FillRect->set_anchorMax(anchorMax);
    }
    if (!m_HandleContainer.IsNull())
    {
        m_Tracker.Add(this, m_HandleRect, kDrivenAnchors);
        Vector2 anchorMin(0, 0), anchorMax(1, 1);
        const float at = Reversed() ? 1.0f - n : n;
        // Equal anchors along the axis pin the handle to one point there, while across it the
        // anchors span the container. TopToBottom at 0.25 puts both at y 0.75.
        SetAt(anchorMin, a, at);
        SetAt(anchorMax, a, at);
        m_HandleRect->set_anchorMin(anchorMin);
        m_HandleRect->set_anchorMax(anchorMax);
    }
}

void Slider::UpdateDrag(Ref<PointerEventInfo> eventInfo, Ref<ZeruzEngine::Camera> camera)
{
    Ref<RectTransform> clickRect = m_HandleContainer.Get() != nullptr ? m_HandleContainer : m_FillContainer;
    // Without a positive length along the axis the division below would have no meaningful result.
    if (clickRect.IsNull() || At(clickRect->get_rect().get_size(), Axis()) <= 0.0f)
        return;
    Vector2 position;
    if (!DisplayPointerUtilities::GetDragPosition(eventInfo.Get(), &position))
        return;
    Vector2 local;
    if (!ZeruzEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, position, camera, &local))
        return;
    const ZeruzEngine::Rect r = clickRect->get_rect();
    // Measures from the rect's minimum corner instead of its pivot. With a width of 200 and the
    // rect starting at -100, a local x of -50 becomes 50; a drag offset of 10 leaves 40, and 40 /
    // 200 gives 0.2, or 0.8 when reversed.
    local = Vector2(local.x - r.get_position().x, local.y - r.get_position().y);
    const int32_t a = Axis();
    const float t = ZeruzEngine::Mathf::Clamp01((At(local, a) - At(m_DragOffset, a)) / At(r.get_size(), a));
    set_normalizedValue(Reversed() ? 1.0f - t : t);
}

bool Slider::MayDrag(Ref<PointerEventInfo> eventInfo)
{
    return AxisValueInput::MayDrag(*this, eventInfo);
}

void Slider::OnPointerDown(Ref<PointerEventInfo> eventInfo)
{
    if (!MayDrag(eventInfo))
        return;
    Selectable::OnPointerDown(eventInfo);
    // Cleared on each press, so the offset of an earlier grab cannot shift a press beside the
    // handle.
    m_DragOffset = Vector2(0, 0);
    // A press on the handle holds it where it fell; one beside it moves
    // the value there.
    if (!m_HandleContainer.IsNull() && AxisValueInput::HoldHandleAtPress(m_HandleRect, eventInfo, false, m_DragOffset))
        return;
    UpdateDrag(eventInfo, eventInfo->get_pressEventCamera());
}

void Slider::OnDrag(Ref<PointerEventInfo> eventInfo)
{
    // Asked again for each drag event, since the answer can change after the press.
    if (!MayDrag(eventInfo))
        return;
    UpdateDrag(eventInfo, eventInfo->get_pressEventCamera());
}

void Slider::OnDragCandidate(Ref<PointerEventInfo> eventInfo)
{
    AxisValueInput::TakeDragAtOnce(eventInfo);
}

void Slider::OnMove(Ref<AxisEventInfo> eventInfo)
{
    AxisValueInput::Move(*this, eventInfo);
}

Ref<Selectable> Slider::FindOnLeft() { return AxisValueInput::FindOn(*this, NavigationDirection::Left); }
Ref<Selectable> Slider::FindOnRight() { return AxisValueInput::FindOn(*this, NavigationDirection::Right); }
Ref<Selectable> Slider::FindOnUp() { return AxisValueInput::FindOn(*this, NavigationDirection::Up); }
Ref<Selectable> Slider::FindOnDown() { return AxisValueInput::FindOn(*this, NavigationDirection::Down); }

void Slider::OnEnable()
{
    Selectable::OnEnable();
    UpdateCachedReferences();
    // Brings a stored value into range without telling listeners. It returns early if nothing
    // changed, hence the separate UpdateVisuals.
    Set(m_Value, false);
    UpdateVisuals();
}

void Slider::OnDisable()
{
    // Gives up the claims on the anchors while the slider is disabled.
    m_Tracker.Clear();
    Selectable::OnDisable();
}

void Slider::OnRectTransformDimensionsChange()
{
    Selectable::OnRectTransformDimensionsChange();
    // An inactive slider must not draw, or it would take back the claims OnDisable has dropped.
    if (IsActive())
        UpdateVisuals();
}

void Slider::OnDidApplyAnimationProperties()
{
    m_Value = ClampValue(m_Value);
    // With neither fill nor handle there is no drawn fraction to compare, so old stays equal to
    // the current one and no event is sent.
    float old = get_normalizedValue();
    const int32_t a = Axis();
    if (!m_FillContainer.IsNull())
    {
        if (!m_FillImage.IsNull() && m_FillImage->get_type() == ImageType::Filled)
            old = m_FillImage->get_fillAmount();
        else
            old = Reversed() ? 1.0f - At(m_FillRect->get_anchorMin(), a) : At(m_FillRect->get_anchorMax(), a);
    }
    else if (!m_HandleContainer.IsNull())
        old = Reversed() ? 1.0f - At(m_HandleRect->get_anchorMin(), a) : At(m_HandleRect->get_anchorMin(), a);
    // Overwrites the anchors and fill amount that old was read from, so it has to follow the
    // reads. A fill drawn at 0.25 with the value animated to 0.5 in 0 to 1 differs, and listeners
    // get 0.5.
    UpdateVisuals();
    if (old != get_normalizedValue())
        NotifyChanged(m_Value);
}
}  // namespace ZeruzUI

ZERUZ_REGISTER(ZeruzUI::SliderDirection)
ZERUZ_REGISTER(ZeruzUI::SliderChangedEvent)
ZERUZ_REGISTER(ZeruzUI::Slider)

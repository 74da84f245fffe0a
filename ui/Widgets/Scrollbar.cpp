/*
 * Turns presses and drags into a clamped value and shows it by setting the handle's anchors inside
 * the handle's parent. Pointer input ends in Set, which stores the value, moves the handle and
 * then raises the event. UpdateCachedReferences has to find the container first, because drawing
 * and dragging do nothing without one. A press starts the ClickRepeat coroutine, and
 * m_HeldWithoutDrag is the flag by which a release or a drag start ends it.
 */
#include "ui/Widgets/Scrollbar.h"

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
constexpr int32_t kScrollbarDrivenAnchors = 3840;

float AxisOf(Vector2 v, int32_t axis) { return axis == 0 ? v.x : v.y; }
void SetAxisOf(Vector2& v, int32_t axis, float value) { (axis == 0 ? v.x : v.y) = value; }
}  // namespace

void Scrollbar::rt_Describe(rt::ClassBuilder<Scrollbar>& b)
{
    // The quoted names are separate from the C++ members: m_HandleContainer is described as
    // "m_ContainerRect" and m_RepeatRoutine as "m_PointerDownRepeat". Renaming a member leaves its
    // described name alone, and the quoted names of serialized fields should stay stable for
    // stored data.
    b.Implements<IDragBeginReceiver>().Method<&Scrollbar::OnDragBegin>("OnDragBegin")
        .Implements<IDragReceiver>().Method<&Scrollbar::OnDrag>("OnDrag")
        .Implements<IDragCandidateReceiver>().Method<&Scrollbar::OnDragCandidate>("OnDragCandidate")
        .Implements<ICanvasRebuildElement>()
        .Field("m_HandleRect", &Scrollbar::m_HandleRect, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_Direction", &Scrollbar::m_Direction, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_Value", &Scrollbar::m_Value, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_Size", &Scrollbar::m_Size, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_NumberOfSteps", &Scrollbar::m_NumberOfSteps, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_OnValueChanged", &Scrollbar::onValueChanged, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_ContainerRect", &Scrollbar::m_HandleContainer, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_Offset", &Scrollbar::m_DragOffset, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_Tracker", &Scrollbar::m_Tracker, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_PointerDownRepeat", &Scrollbar::m_RepeatRoutine, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("isPointerDownAndNotDragging", &Scrollbar::m_HeldWithoutDrag, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Ctor<&Scrollbar::Ctor>();
}

void Scrollbar::Ctor()
{
    m_Direction = ScrollbarDirection::LeftToRight;
    m_Value = 0.0f;
    m_Size = 0.2f;
    // Zero or one means a continuous value; get_value rounds from two steps up.
    m_NumberOfSteps = 0;
    onValueChanged = rt::New<ScrollbarChangedEvent>();
    m_HeldWithoutDrag = false;
    Selectable::Ctor();
}

void Scrollbar::set_handleRect(Ref<RectTransform> value)
{
    if (PropertySetter::SetReference(m_HandleRect, value))
    {
        // The container is the parent of the new handle, so it has to be looked up before the
        // handle is placed in it.
        UpdateCachedReferences();
        UpdateVisuals();
    }
}

void Scrollbar::set_direction(ScrollbarDirection value)
{
    if (PropertySetter::SetValue(m_Direction, value))
        UpdateVisuals();
}

void Scrollbar::set_size(float value)
{
    if (PropertySetter::SetValue(m_Size, ZeruzEngine::Mathf::Clamp01(value)))
        UpdateVisuals();
}

void Scrollbar::set_numberOfSteps(int32_t value)
{
    if (PropertySetter::SetValue(m_NumberOfSteps, value))
    {
        // The stored value may lie between the new positions. With 0.3 stored and five steps
        // get_value gives 0.25, so Set sees a change and notifies; the stored 0.3 remains.
        Set(m_Value, true);
        UpdateVisuals();
    }
}

float Scrollbar::get_value()
{
    if (m_NumberOfSteps <= 1)
        return m_Value;
    // A count of steps has one gap fewer: with four steps, 0.5 becomes 1.5, rounds to 2 and
    // returns 2/3.
    const float positions = static_cast<float>(m_NumberOfSteps - 1);
    // Halves round to the even position.
    return std::nearbyint(m_Value * positions) / positions;
}

void Scrollbar::Set(float x, bool notify)
{
    const float old = m_Value;
    m_Value = ZeruzEngine::Mathf::Clamp01(x);
    // The stored value against the stepped one: a stored value between two
    // positions set onto one of them still counts as a change.
    if (old == get_value())
        return;
    // The handle is moved before listeners run, so they find it in its new place.
    UpdateVisuals();
    if (notify)
    {
        ZeruzEngine::UISystemProfilerApi::AddMarker(rt::NewString("Scrollbar.value"), Ref<ZeruzEngine::Object>(this));
        onValueChanged->Invoke(get_value());
    }
}

void Scrollbar::SetDirection(ScrollbarDirection direction, bool flipLayout)
{
    // Both are read before the direction changes, as the flips below depend on what differs from
    // the old state.
    const int32_t oldAxis = Axis();
    const bool oldReversed = Reversed();
    set_direction(direction);
    if (!flipLayout)
        return;
    Ref<RectTransform> own(dynamic_cast<RectTransform*>(get_transform().Get()));
    if (Axis() != oldAxis)
        ZeruzEngine::RectTransformUtility::FlipLayoutAxes(own, true, true);
    // Uses the new axis: from LeftToRight to TopToBottom the axes are swapped first, then the
    // layout is mirrored vertically.
    if (Reversed() != oldReversed)
        ZeruzEngine::RectTransformUtility::FlipLayoutOnAxis(own, Axis(), true, true);
}

void Scrollbar::UpdateCachedReferences()
{
    // Cleared first, so a missing handle or parent leaves no container. UpdateVisuals and
    // UpdateDrag take that null as the sign to do nothing.
    m_HandleContainer = nullptr;
    if (m_HandleRect.IsNull())
        return;
    Ref<Transform> parent = m_HandleRect->get_parent();
    if (!parent.IsNull())
        m_HandleContainer = parent->GetComponent<RectTransform>();
}

void Scrollbar::UpdateVisuals()
{
    m_Tracker.Clear();
    if (m_HandleContainer.IsNull())
        return;
    m_Tracker.Add(this, m_HandleRect, kScrollbarDrivenAnchors);
    const int32_t a = Axis();
    // The handle takes m_Size of the container and the value spreads over what is left. With value
    // 0.25 and size 0.2 the movement is 0.2: anchors 0.2 to 0.4, or 0.6 to 0.8 when reversed.
    const float movement = get_value() * (1.0f - m_Size);
    Vector2 anchorMin(0, 0), anchorMax(1, 1);
    if (Reversed())
    {
        SetAxisOf(anchorMin, a, 1.0f - movement - m_Size);
        SetAxisOf(anchorMax, a, 1.0f - movement);
    }
    else
    {
        SetAxisOf(anchorMin, a, movement);
        SetAxisOf(anchorMax, a, movement + m_Size);
    }
    m_HandleRect->set_anchorMin(anchorMin);
    m_HandleRect->set_anchorMax(anchorMax);
}

void Scrollbar::UpdateDrag(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo.Get() == nullptr || eventInfo->button != PointerButton::Left || m_HandleContainer.IsNull())
        return;
    Vector2 position;
    if (!DisplayPointerUtilities::GetDragPosition(eventInfo.Get(), &position))
        return;
    Vector2 local;
    if (!ZeruzEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleContainer, position, eventInfo->get_pressEventCamera(), &local))
        return;
    const ZeruzEngine::Rect container = m_HandleContainer->get_rect();
    const ZeruzEngine::Rect handle = m_HandleRect->get_rect();
    const Vector2 sizeDelta = m_HandleRect->get_sizeDelta();
    const Vector2 centre(local.x - m_DragOffset.x - container.get_position().x, local.y - m_DragOffset.y - container.get_position().y);
    // The anchors span the handle's size without sizeDelta, so half of that span leads from the
    // centre to the low edge. Container 100 wide, size 0.2, cursor at 50, no offset: 50 - 10 = 40,
    // room 80, value 0.5.
    const Vector2 corner(centre.x - (handle.get_size().x - sizeDelta.x) * 0.5f, centre.y - (handle.get_size().y - sizeDelta.y) * 0.5f);
    const float room = AxisOf(container.get_size(), Axis()) * (1.0f - m_Size);
    // At size 1 the handle fills the container: there is no travel, and the division below would
    // be by zero.
    if (room <= 0.0f)
        return;
    switch (m_Direction)
    {
    case ScrollbarDirection::LeftToRight: Set(corner.x / room, true); break;
    case ScrollbarDirection::RightToLeft: Set(1.0f - corner.x / room, true); break;
    case ScrollbarDirection::BottomToTop: Set(corner.y / room, true); break;
    case ScrollbarDirection::TopToBottom: Set(1.0f - corner.y / room, true); break;
    }
}

bool Scrollbar::MayDrag(Ref<PointerEventInfo> eventInfo)
{
    return AxisValueInput::MayDrag(*this, eventInfo);
}

void Scrollbar::OnDragBegin(Ref<PointerEventInfo> eventInfo)
{
    // Ends the paging routine at its next pass.
    m_HeldWithoutDrag = false;
    if (!MayDrag(eventInfo) || m_HandleContainer.IsNull())
        return;
    // Zeroed first, so the grip of an earlier drag cannot shift this one; UpdateDrag subtracts the
    // offset from the cursor.
    m_DragOffset = Vector2(0, 0);
    AxisValueInput::HoldHandleAtPress(m_HandleRect, eventInfo, true, m_DragOffset);
}

void Scrollbar::OnDrag(Ref<PointerEventInfo> eventInfo)
{
    if (!MayDrag(eventInfo))
        return;
    if (!m_HandleContainer.IsNull())
        UpdateDrag(eventInfo);
}

void Scrollbar::OnDragCandidate(Ref<PointerEventInfo> eventInfo)
{
    AxisValueInput::TakeDragAtOnce(eventInfo);
}

void Scrollbar::OnPointerDown(Ref<PointerEventInfo> eventInfo)
{
    if (!MayDrag(eventInfo))
        return;
    Selectable::OnPointerDown(eventInfo);
    // Set before the routine is started, since its loop tests the flag on its first pass.
    m_HeldWithoutDrag = true;
    Ref<System::Collections::IEnumerator> routine = ClickRepeat(this, eventInfo);
    m_RepeatRoutine = StartCoroutine(routine.Get());
}

void Scrollbar::OnPointerUp(Ref<PointerEventInfo> eventInfo)
{
    Selectable::OnPointerUp(eventInfo);
    m_HeldWithoutDrag = false;
}

rt::Coroutine Scrollbar::ClickRepeat(Ref<Scrollbar> bar, Ref<PointerEventInfo> eventInfo)
{
    // Runs until a release or the start of a drag clears the flag. A handle already under the
    // press point stops the paging but not the loop.
    while (bar->m_HeldWithoutDrag)
    {
        const Vector2 press = eventInfo->pressRaycast.screenPosition;
        Vector2 local;
        if (!ZeruzEngine::RectTransformUtility::RectangleContainsScreenPoint(bar->m_HandleRect, press, eventInfo->get_enterEventCamera()) &&
            ZeruzEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(bar->m_HandleRect, press, eventInfo->get_pressEventCamera(), &local))
        {
            // One size a pass, towards the press point.
            const float c = AxisOf(local, bar->Axis());
            const bool lower = bar->Reversed() ? c >= 0.0f : c < 0.0f;
            // Without steps, one pass moves the handle by size * (1 - size) of the container, 0.16
            // for size 0.2. That is less than its own length, so it does not jump over the press
            // point.
            bar->Set(lower ? bar->get_value() - bar->m_Size : bar->get_value() + bar->m_Size, true);
        }
        co_yield Ref<System::Object>(rt::New<ZeruzEngine::WaitForEndOfFrame>());
    }
    if (!bar->m_RepeatRoutine.IsNull())
        bar->StopCoroutine(bar->m_RepeatRoutine.Get());
}

void Scrollbar::OnMove(Ref<AxisEventInfo> eventInfo)
{
    AxisValueInput::Move(*this, eventInfo);
}

Ref<Selectable> Scrollbar::FindOnLeft() { return AxisValueInput::FindOn(*this, NavigationDirection::Left); }
Ref<Selectable> Scrollbar::FindOnRight() { return AxisValueInput::FindOn(*this, NavigationDirection::Right); }
Ref<Selectable> Scrollbar::FindOnUp() { return AxisValueInput::FindOn(*this, NavigationDirection::Up); }
Ref<Selectable> Scrollbar::FindOnDown() { return AxisValueInput::FindOn(*this, NavigationDirection::Down); }

void Scrollbar::OnEnable()
{
    Selectable::OnEnable();
    UpdateCachedReferences();
    // Brings a loaded value into 0..1 without telling listeners. Set returns early when nothing
    // changed, so the visuals are updated separately afterwards.
    Set(m_Value, false);
    UpdateVisuals();
}

void Scrollbar::OnDisable()
{
    // Gives up the anchors that UpdateVisuals registered as driven; OnEnable registers them again.
    m_Tracker.Clear();
    Selectable::OnDisable();
}

void Scrollbar::OnRectTransformDimensionsChange()
{
    Selectable::OnRectTransformDimensionsChange();
    if (IsActive())
        UpdateVisuals();
}
}  // namespace ZeruzUI

ZERUZ_REGISTER(ZeruzUI::ScrollbarDirection)
ZERUZ_REGISTER(ZeruzUI::ScrollbarChangedEvent)
ZERUZ_REGISTER(ZeruzUI::Scrollbar)

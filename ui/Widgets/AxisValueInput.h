// The input handling the slider and the scrollbar share, both widgets of a
// value along one axis of their rect (Axis(): 0 horizontal, 1 vertical;
// Reversed(): the value grows leftwards or downwards): which presses and
// drags they take, where a press holds the handle, and the moves that step
// the value instead of leaving the widget.
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.UIModule/UIModule.h"
#include "ui/Widgets/Selectable.h"

namespace ZeruzUI
{
namespace AxisValueInput
{
// A left-button press or drag on an active, interactable widget.
inline bool MayDrag(Selectable& widget, Ref<PointerEventInfo> eventInfo)
{
    return widget.IsActive() && widget.IsInteractable() && eventInfo.Get() != nullptr && eventInfo->button == PointerButton::Left;
}

// The value follows the pointer from the first pixel, with no threshold.
inline void TakeDragAtOnce(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo.Get() != nullptr)
        eventInfo->applyDragThreshold = false;
}

// Whether the press fell on `handle`.  When it did and the press can be
// placed in the handle's rect, `offset` gets where (from the rect's centre
// with `fromCentre`, else from its pivot), so that a drag moves the handle
// without a jump; otherwise `offset` is left as it is.
inline bool HoldHandleAtPress(Ref<RectTransform> handle, Ref<PointerEventInfo> eventInfo, bool fromCentre, Vector2& offset)
{
    const Vector2 press = eventInfo->pressRaycast.screenPosition;
    if (!ZeruzEngine::RectTransformUtility::RectangleContainsScreenPoint(handle, press, eventInfo->get_enterEventCamera()))
        return false;
    Vector2 local;
    if (ZeruzEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, press, eventInfo->get_pressEventCamera(), &local))
    {
        if (fromCentre)
        {
            const Vector2 c = handle->get_rect().get_center();
            offset = Vector2(local.x - c.x, local.y - c.y);
        }
        else
            offset = local;
    }
    return true;
}

// What `widget` selects towards `direction`: through its own overrides with
// `own`, else by the selectable's search alone.  Null for no direction.
inline Ref<Selectable> FindTowards(Selectable& widget, NavigationDirection direction, bool own)
{
    switch (direction)
    {
    case NavigationDirection::Left: return own ? widget.FindOnLeft() : widget.Selectable::FindOnLeft();
    case NavigationDirection::Right: return own ? widget.FindOnRight() : widget.Selectable::FindOnRight();
    case NavigationDirection::Up: return own ? widget.FindOnUp() : widget.Selectable::FindOnUp();
    case NavigationDirection::Down: return own ? widget.FindOnDown() : widget.Selectable::FindOnDown();
    case NavigationDirection::None: break;
    }
    return nullptr;
}

// A move along the widget's axis with nothing to select that way steps the
// value by the widget's step, left and down lowering it (raising it when
// reversed); any other move is the selectable's navigation.
template<class Widget>
void Move(Widget& widget, Ref<AxisEventInfo> eventInfo)
{
    if (!widget.IsActive() || !widget.IsInteractable() || eventInfo.Get() == nullptr)
    {
        widget.Selectable::OnMove(eventInfo);
        return;
    }
    const float step = widget.get_stepSize();
    const float v = widget.get_value();
    const bool horizontal = widget.Axis() == 0;
    const bool reversed = widget.Reversed();
    const NavigationDirection d = eventInfo->moveDir;
    const bool across = d == NavigationDirection::Left || d == NavigationDirection::Right;
    if (!across && d != NavigationDirection::Up && d != NavigationDirection::Down)
        return;
    const bool lowers = (d == NavigationDirection::Left || d == NavigationDirection::Down) != reversed;
    if (across == horizontal && FindTowards(widget, d, true).IsNull())
        widget.Set(lowers ? v - step : v + step, true);
    else
        widget.Selectable::OnMove(eventInfo);
}

// What the widget selects on a move towards `direction`: with automatic
// navigation nothing along its own axis, whose moves step the value;
// otherwise what the selectable finds.
template<class Widget>
Ref<Selectable> FindOn(Widget& widget, NavigationDirection direction)
{
    const int32_t along = direction == NavigationDirection::Left || direction == NavigationDirection::Right ? 0 : 1;
    if (widget.m_Navigation.m_Mode == NavigationMode::Automatic && widget.Axis() == along)
        return nullptr;
    return FindTowards(widget, direction, false);
}
}  // namespace AxisValueInput
}  // namespace ZeruzUI

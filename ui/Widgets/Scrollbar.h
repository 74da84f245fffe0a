// A selectable whose value 0..1 places a handle of a relative size inside
// its container by anchors; a held press pages towards the press point
// once a frame, a drag follows the pointer and moves step the value.
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Events/ZeruzEvent.h"
#include "scripting-api/ZeruzEngine.CoreModule/CoroutineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "ui/Core/CanvasUpdate.h"
#include "ui/Widgets/Selectable.h"

namespace ZeruzUI
{
// Axis and Reversed compare by name, so the order carries no meaning to them. A new direction has
// to be added to both and to the switch in UpdateDrag.
enum class ScrollbarDirection : int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};
}  // namespace ZeruzUI

ZERUZ_ENUM(ZeruzUI::ScrollbarDirection, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ScrollbarDirection")

namespace ZeruzUI
{
using ZeruzEngine::RectTransform;

struct ScrollbarChangedEvent : ZeruzEngine::Events::ZeruzEvent<float>
{
    ZERUZ_CLASS(ScrollbarChangedEvent, ZeruzEngine::Events::ZeruzEvent<float>, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ScrollbarChangedEvent")
    {
        b.Flags(rt::kClassSerializable);
    }
};

struct Scrollbar : Selectable, virtual IDragBeginReceiver, virtual IDragReceiver, virtual IDragCandidateReceiver, virtual ICanvasRebuildElement
{
    Ref<RectTransform> m_HandleRect;
    ScrollbarDirection m_Direction;
    // The clamped value as last set, not rounded to steps. The rounding happens in get_value on
    // each read, so changing the step count does not lose the finer value.
    float m_Value;
    // Share of the container that the handle covers, kept in 0..1 by set_size. The remaining 1 -
    // m_Size is the handle's travel.
    float m_Size;
    int32_t m_NumberOfSteps;
    Ref<ScrollbarChangedEvent> onValueChanged;
    // Parent rectangle of the handle, found by UpdateCachedReferences. Null means there is nothing
    // to draw or drag in.
    Ref<RectTransform> m_HandleContainer;
    Vector2 m_DragOffset;
    ZeruzEngine::DrivenRectTransformTracker m_Tracker;
    Ref<ZeruzEngine::Coroutine> m_RepeatRoutine;
    // Keeps ClickRepeat going: set by a press, cleared by a release or a drag start.
    bool m_HeldWithoutDrag;

    void Ctor();
    Ref<RectTransform> get_handleRect() { return m_HandleRect; }
    void set_handleRect(Ref<RectTransform> value);
    ScrollbarDirection get_direction() { return m_Direction; }
    void set_direction(ScrollbarDirection value);
    float get_value();
    void set_value(float value) { Set(value, true); }
    float get_size() { return m_Size; }
    void set_size(float value);
    int32_t get_numberOfSteps() { return m_NumberOfSteps; }
    void set_numberOfSteps(int32_t value);
    Ref<ScrollbarChangedEvent> get_onValueChanged() { return onValueChanged; }
    void set_onValueChanged(Ref<ScrollbarChangedEvent> value) { onValueChanged = value; }
    // Distance between neighbouring positions: five steps give 0.25. With zero or one step it is a
    // tenth of the range.
    float get_stepSize() { return m_NumberOfSteps > 1 ? 1.0f / static_cast<float>(m_NumberOfSteps - 1) : 0.1f; }
    // 0 for the horizontal directions, 1 for the vertical ones; used to pick x or y of a vector.
    int32_t Axis() const { return m_Direction == ScrollbarDirection::LeftToRight || m_Direction == ScrollbarDirection::RightToLeft ? 0 : 1; }
    // True where value 0 lies at the high end of the axis, the right or the top.
    bool Reversed() const { return m_Direction == ScrollbarDirection::RightToLeft || m_Direction == ScrollbarDirection::TopToBottom; }

    void Set(float x) { Set(x, true); }
    void Set(float x, bool notify);
    void SetDirection(ScrollbarDirection direction, bool flipLayout);
    void UpdateCachedReferences();
    void UpdateVisuals();
    void UpdateDrag(Ref<PointerEventInfo> eventInfo);
    bool MayDrag(Ref<PointerEventInfo> eventInfo);

    void OnDragBegin(Ref<PointerEventInfo> eventInfo) override;
    void OnDrag(Ref<PointerEventInfo> eventInfo) override;
    void OnDragCandidate(Ref<PointerEventInfo> eventInfo) override;
    void OnPointerDown(Ref<PointerEventInfo> eventInfo) override;
    void OnPointerUp(Ref<PointerEventInfo> eventInfo) override;
    void OnMove(Ref<AxisEventInfo> eventInfo) override;
    Ref<Selectable> FindOnLeft() override;
    Ref<Selectable> FindOnRight() override;
    Ref<Selectable> FindOnUp() override;
    Ref<Selectable> FindOnDown() override;
    // Nothing is left for a rebuild to do: UpdateVisuals places the handle at the moment a value
    // or setting changes.
    void Rebuild(RebuildPhase) override {}
    Ref<Transform> get_transform() override { return Component::get_transform(); }
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    bool IsDestroyed() override { return UIComponentBase::IsDestroyed(); }

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;

    ZERUZ_CLASS(Scrollbar, Selectable, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "Scrollbar");

private:
    // Static, with the bar as an argument: the coroutine's frame keeps copies of both arguments
    // between passes.
    static rt::Coroutine ClickRepeat(Ref<Scrollbar> bar, Ref<PointerEventInfo> eventInfo);
};
}  // namespace ZeruzUI

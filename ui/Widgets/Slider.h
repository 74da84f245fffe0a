// A selectable holding a value between a minimum and a maximum, shown by a
// fill and a handle whose anchors it writes; pressed, dragged and stepped
// by move events.
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Events/ZeruzEvent.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "ui/Core/CanvasUpdate.h"
#include "ui/Widgets/Selectable.h"

namespace ZeruzUI
{
// The first two run along x and the last two along y. In RightToLeft and TopToBottom the value
// grows towards the lower coordinate, which Reversed reports.
enum class SliderDirection : int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};
}  // namespace ZeruzUI

ZERUZ_ENUM(ZeruzUI::SliderDirection, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "SliderDirection")

namespace ZeruzUI
{
using ZeruzEngine::RectTransform;

struct SliderChangedEvent : ZeruzEngine::Events::ZeruzEvent<float>
{
    ZERUZ_CLASS(SliderChangedEvent, ZeruzEngine::Events::ZeruzEvent<float>, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "SliderChangedEvent") { b.Flags(rt::kClassSerializable); }
};

struct Slider : Selectable, virtual IDragCandidateReceiver, virtual IDragReceiver, virtual ICanvasRebuildElement
{
    // Changing this directly leaves the cached container and image behind; set_fillRect refreshes
    // them and redraws.
    Ref<RectTransform> m_FillRect;
    Ref<RectTransform> m_HandleRect;
    SliderDirection m_Direction;
    float m_MinValue;
    float m_MaxValue;
    bool m_WholeNumbers;
    // Set keeps this clamped, but deserializing or animating can write it directly, so OnEnable
    // and OnDidApplyAnimationProperties clamp it again.
    float m_Value;
    Ref<SliderChangedEvent> m_OnValueChanged;
    // Null when the fill has no Image; the fill is then sized by its anchors.
    Ref<Image> m_FillImage;
    Ref<Transform> m_FillTransform;
    // The fill's parent rect. Null means UpdateVisuals skips the fill.
    Ref<RectTransform> m_FillContainer;
    Ref<Transform> m_HandleTransform;
    // The handle's parent rect, and the preferred area for turning a pointer position into a
    // value.
    Ref<RectTransform> m_HandleContainer;
    // Subtracted from the pointer position while dragging, so a handle grabbed off its centre does
    // not jump. It is zero after a press beside the handle.
    Vector2 m_DragOffset;
    // Records which anchors the slider drives; refilled by UpdateVisuals and emptied by OnDisable.
    ZeruzEngine::DrivenRectTransformTracker m_Tracker;

    void Ctor();
    Ref<RectTransform> get_fillRect() { return m_FillRect; }
    void set_fillRect(Ref<RectTransform> value);
    Ref<RectTransform> get_handleRect() { return m_HandleRect; }
    void set_handleRect(Ref<RectTransform> value);
    SliderDirection get_direction() { return m_Direction; }
    void set_direction(SliderDirection value);
    float get_minValue() { return m_MinValue; }
    void set_minValue(float value);
    float get_maxValue() { return m_MaxValue; }
    void set_maxValue(float value);
    bool get_wholeNumbers() { return m_WholeNumbers; }
    void set_wholeNumbers(bool value);
    virtual float get_value();
    virtual void set_value(float value) { Set(value, true); }
    float get_normalizedValue();
    void set_normalizedValue(float value);
    Ref<SliderChangedEvent> get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(Ref<SliderChangedEvent> value) { m_OnValueChanged = value; }
    // A tenth of the range, so 0 to 5 steps by 0.5; with whole numbers the step is 1 whatever the
    // range.
    float get_stepSize() { return m_WholeNumbers ? 1.0f : (m_MaxValue - m_MinValue) * 0.1f; }
    int32_t Axis() const { return m_Direction == SliderDirection::LeftToRight || m_Direction == SliderDirection::RightToLeft ? 0 : 1; }
    // Means that a fraction n is drawn at 1 - n along the axis.
    bool Reversed() const { return m_Direction == SliderDirection::RightToLeft || m_Direction == SliderDirection::TopToBottom; }

    float ClampValue(float x);
    // Forwards to the virtual overload, so overriding that one covers both. In C++ such an
    // override hides this form by name in the derived class unless a using-declaration brings it
    // back.
    void Set(float x) { Set(x, true); }
    virtual void Set(float x, bool notify);
    void SetDirection(SliderDirection direction, bool flipLayout);
    void UpdateCachedReferences();
    void UpdateVisuals();
    void UpdateDrag(Ref<PointerEventInfo> eventInfo, Ref<ZeruzEngine::Camera> camera);
    bool MayDrag(Ref<PointerEventInfo> eventInfo);

    void OnPointerDown(Ref<PointerEventInfo> eventInfo) override;
    void OnDrag(Ref<PointerEventInfo> eventInfo) override;
    void OnDragCandidate(Ref<PointerEventInfo> eventInfo) override;
    void OnMove(Ref<AxisEventInfo> eventInfo) override;
    Ref<Selectable> FindOnLeft() override;
    Ref<Selectable> FindOnRight() override;
    Ref<Selectable> FindOnUp() override;
    Ref<Selectable> FindOnDown() override;
    // Has nothing to do, because UpdateVisuals writes the anchors at once instead of waiting for a
    // rebuild phase.
    void Rebuild(RebuildPhase) override {}
    Ref<Transform> get_transform() override { return Component::get_transform(); }
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    bool IsDestroyed() override { return UIComponentBase::IsDestroyed(); }

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnDidApplyAnimationProperties() override;

    ZERUZ_CLASS(Slider, Selectable, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "Slider");

private:
    void NotifyChanged(float v);
};
}  // namespace ZeruzUI

// The scroll view: one content rectangle moved inside a view rectangle by
// drags and the wheel, with momentum, a rubber band or a hard limit at the
// edges, and up to two scrollbars kept in step.  Its decisions use two
// boxes in the view's local space: the view box and the content box.
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Events/ZeruzEvent.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "ui/Core/CanvasUpdate.h"
#include "ui/EventSystem/EventRecords.h"
#include "ui/EventSystem/UIComponentBase.h"
#include "ui/Layout/LayoutCore.h"
#include "ui/Widgets/Scrollbar.h"

namespace ZeruzUI
{
// Chosen through m_MotionMode and handed to ComputeOverflowFor, so the edge rule is an input of
// the overflow calculation. The explicit numbers keep a value's meaning when entries are
// reordered.
enum class ContentMotionMode : int32_t
{
    Unbounded = 0,
    RubberBand = 1,
    HardClamp = 2,
};
// Held once per axis, in m_XScrollbarShow and m_YScrollbarShow, so the two bars can follow
// different rules.
enum class ScrollbarShowMode : int32_t
{
    Always = 0,
    WhenNeeded = 1,
    WhenNeededShrinkView = 2,
};
}  // namespace ZeruzUI

ZERUZ_ENUM(ZeruzUI::ContentMotionMode, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ContentMotionMode")
ZERUZ_ENUM(ZeruzUI::ScrollbarShowMode, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ScrollbarShowMode")

namespace ZeruzUI
{
using ZeruzEngine::Bounds;
using ZeruzEngine::RectTransform;

// Gives the Vector2 event a class of its own, so it can be described under a plain name and serve
// as the type of m_OnPositionChanged.
struct ScrollPositionEvent : ZeruzEngine::Events::ZeruzEvent<Vector2>
{
    // The braces after the macro are the body of the class description. ScrollRect ends the same
    // macro with a semicolon, which leaves its description to be defined in a source file.
    ZERUZ_CLASS(ScrollPositionEvent, ZeruzEngine::Events::ZeruzEvent<Vector2>, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ScrollPositionEvent")
    {
        b.Flags(rt::kClassSerializable);
    }
};

// The interfaces are virtual bases, so one reached by several paths stays a single subobject.
// SetScrollPositionOnAxis is virtual, and the inline position setters and scrollbar handlers go
// through it, so they follow an override in a derived class.
struct ScrollRect : UIComponentBase,
                    virtual ICanvasRebuildElement,
                    virtual IDragCandidateReceiver,
                    virtual IDragBeginReceiver,
                    virtual IDragReceiver,
                    virtual IDragEndReceiver,
                    virtual IScrollReceiver,
                    virtual ILayoutSizeSource,
                    virtual ILayoutDriver
{
    // Settings.
    Ref<RectTransform> m_ContentRect;
    bool m_ScrollX;
    bool m_ScrollY;
    ContentMotionMode m_MotionMode;
    float m_SpringTime;
    bool m_KeepMomentum;
    float m_MomentumDecay;
    float m_WheelScale;
    Ref<RectTransform> m_ViewportRect;
    Ref<Scrollbar> m_XScrollbar;
    Ref<Scrollbar> m_YScrollbar;
    ScrollbarShowMode m_XScrollbarShow;
    ScrollbarShowMode m_YScrollbarShow;
    float m_XScrollbarGap;
    float m_YScrollbarGap;
    // The event object can be exchanged as a whole through set_onValueChanged. Listeners stay with
    // the object they were added to and do not move to the replacement.
    Ref<ScrollPositionEvent> m_OnPositionChanged;
    // Run-time state.
    Vector2 m_DragStartCursor;
    Vector2 m_DragStartContentPos;
    Ref<RectTransform> m_ViewRectCache;
    // ComputeOverflow reads this box and m_ViewBox as they were last stored. Both have to be in
    // the view's local space, or their difference means nothing.
    Bounds m_ContentBox;
    Bounds m_ViewBox;
    // Open to callers: set_speed replaces it and Halt zeroes both axes.
    Vector2 m_Speed;
    bool m_IsDragging;
    bool m_IsWheelScrolling;
    Vector2 m_LastContentPos;
    Bounds m_LastContentBox;
    Bounds m_LastViewBox;
    bool m_LayoutSettled;
    bool m_ShrinkViewForX;
    bool m_ShrinkViewForY;
    float m_XScrollbarThickness;
    float m_YScrollbarThickness;
    Ref<RectTransform> m_OwnRectCache;
    Ref<RectTransform> m_XScrollbarRect;
    Ref<RectTransform> m_YScrollbarRect;
    ZeruzEngine::DrivenRectTransformTracker m_DrivenTracker;
    Ref<rt::Array<Vector3>> m_CornerScratch;
    // The profiler marker's name, made once: frames allocate nothing.
    static Ref<System::String> s_ValueMarker;

    void Ctor();
    Ref<RectTransform> get_contentRect() { return m_ContentRect; }
    // Stores the reference and nothing more: the speed and the stored boxes keep what they held
    // for the former content. Call Halt as well when the new content should start at rest.
    void set_contentRect(Ref<RectTransform> value) { m_ContentRect = value; }
    bool get_scrollX() { return m_ScrollX; }
    void set_scrollX(bool value) { m_ScrollX = value; }
    bool get_scrollY() { return m_ScrollY; }
    void set_scrollY(bool value) { m_ScrollY = value; }
    ContentMotionMode get_motionMode() { return m_MotionMode; }
    void set_motionMode(ContentMotionMode value) { m_MotionMode = value; }
    float get_springTime() { return m_SpringTime; }
    // Stored as given, without clamping, like the other inline motion settings.
    void set_springTime(float value) { m_SpringTime = value; }
    bool get_keepMomentum() { return m_KeepMomentum; }
    void set_keepMomentum(bool value) { m_KeepMomentum = value; }
    float get_momentumDecay() { return m_MomentumDecay; }
    void set_momentumDecay(float value) { m_MomentumDecay = value; }
    float get_wheelScale() { return m_WheelScale; }
    void set_wheelScale(float value) { m_WheelScale = value; }
    Ref<RectTransform> get_viewportRect() { return m_ViewportRect; }
    void set_viewportRect(Ref<RectTransform> value);
    Ref<Scrollbar> get_xScrollbar() { return m_XScrollbar; }
    void set_xScrollbar(Ref<Scrollbar> value);
    Ref<Scrollbar> get_yScrollbar() { return m_YScrollbar; }
    void set_yScrollbar(Ref<Scrollbar> value);
    ScrollbarShowMode get_xScrollbarShow() { return m_XScrollbarShow; }
    void set_xScrollbarShow(ScrollbarShowMode value);
    ScrollbarShowMode get_yScrollbarShow() { return m_YScrollbarShow; }
    void set_yScrollbarShow(ScrollbarShowMode value);
    float get_xScrollbarGap() { return m_XScrollbarGap; }
    void set_xScrollbarGap(float value);
    float get_yScrollbarGap() { return m_YScrollbarGap; }
    void set_yScrollbarGap(float value);
    Ref<ScrollPositionEvent> get_onValueChanged() { return m_OnPositionChanged; }
    void set_onValueChanged(Ref<ScrollPositionEvent> value) { m_OnPositionChanged = value; }
    Vector2 get_speed() { return m_Speed; }
    void set_speed(Vector2 value) { m_Speed = value; }

    Ref<RectTransform> get_effectiveViewRect();
    Ref<RectTransform> get_ownRectTransform();
    // Axis 0 is horizontal and axis 1 vertical in the calls that take an axis number.
    float get_scrollPositionX() { return ScrollPositionOn(0); }
    void set_scrollPositionX(float value) { SetScrollPositionOnAxis(value, 0); }
    float get_scrollPositionY() { return ScrollPositionOn(1); }
    void set_scrollPositionY(float value) { SetScrollPositionOnAxis(value, 1); }
    Vector2 get_scrollPosition() { return Vector2(get_scrollPositionX(), get_scrollPositionY()); }
    // Sets the axes one after the other, x first. An override of SetScrollPositionOnAxis is
    // therefore called twice for one assignment.
    void set_scrollPosition(Vector2 value)
    {
        SetScrollPositionOnAxis(value.x, 0);
        SetScrollPositionOnAxis(value.y, 1);
    }
    virtual void SetScrollPositionOnAxis(float value, int32_t axis);
    // Takes the float that a ScrollbarChangedEvent carries and uses it unchanged as the position
    // on the axis. For a bar without steps, writing back the value it already has makes
    // Scrollbar::Set return before it raises its event, so the exchange ends there.
    void OnXScrollbarMoved(float value) { SetScrollPositionOnAxis(value, 0); }
    void OnYScrollbarMoved(float value) { SetScrollPositionOnAxis(value, 1); }
    // Leaves the content position, m_IsDragging and m_IsWheelScrolling as they are.
    void Halt() { m_Speed = Vector2(0, 0); }
    bool IsActive() override;
    void UpdateBoxes();
    Bounds ComputeContentBox();
    static Bounds BoxOfCorners(const Vector3* corners, const ZeruzEngine::Matrix4x4& matrix);
    static void FitContentToView(const Bounds& view, Vector2 pivot, Vector3* size, Vector3* centre);
    // Binds the stored boxes and the current settings to the static calculation. It does not
    // refresh the boxes first, so a caller that has moved or resized the content needs fresh boxes
    // before asking.
    Vector2 ComputeOverflow(Vector2 delta) { return ComputeOverflowFor(m_ViewBox, m_ContentBox, m_ScrollX, m_ScrollY, m_MotionMode, delta); }
    static Vector2 ComputeOverflowFor(const Bounds& view, const Bounds& content, bool scrollX, bool scrollY, ContentMotionMode mode, Vector2 delta);
    virtual void MoveContentTo(Vector2 position);
    void RememberPreviousState();
    void EnsureLayoutSettled();
    bool NeedsScrollX();
    bool NeedsScrollY();
    void MarkLayoutDirty();
    void MarkLayoutDirtyAndRecache();
    static float RubberBandOffset(float overshoot, float viewSize);

    // Scrollbars and layout.
    void RefreshCachedLayoutData();
    void ArrangeScrollbars();
    void RefreshScrollbars(Vector2 offset);
    void RefreshScrollbarVisibility();
    static void ApplyScrollbarVisibility(bool needed, bool axisEnabled, ScrollbarShowMode mode, Ref<Scrollbar> scrollbar);
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    void CalculateHorizontalSizes() override {}
    void CalculateVerticalSizes() override {}
    // The view reports -1 for its minimum, preferred and flexible sizes whatever the content
    // measures, so growing content does not change the size the view asks for in its parent's
    // layout.
    float get_minWidth() override { return -1.0f; }
    float get_preferredWidth() override { return -1.0f; }
    float get_flexibleWidth() override { return -1.0f; }
    float get_minHeight() override { return -1.0f; }
    float get_preferredHeight() override { return -1.0f; }
    float get_flexibleHeight() override { return -1.0f; }
    int32_t get_layoutPriority() override { return -1; }

    // Input and motion.
    void OnDragCandidate(Ref<PointerEventInfo> eventInfo) override;
    void OnDragBegin(Ref<PointerEventInfo> eventInfo) override;
    void OnDrag(Ref<PointerEventInfo> eventInfo) override;
    void OnDragEnd(Ref<PointerEventInfo> eventInfo) override;
    void OnScroll(Ref<PointerEventInfo> eventInfo) override;
    void LateUpdate();

    void Rebuild(RebuildPhase phase) override;
    // The rebuild interface and the component base both offer the transform; this override answers
    // for the two with the component's own.
    Ref<Transform> get_transform() override { return Component::get_transform(); }
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    bool IsDestroyed() override { return UIComponentBase::IsDestroyed(); }

    void OnEnable() override;
    void OnDisable() override;
    // A new view size can change what fits, so the layout is marked dirty here and not worked out
    // inside the callback.
    void OnRectTransformDimensionsChange() override { MarkLayoutDirty(); }

    ZERUZ_CLASS(ScrollRect, UIComponentBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ScrollRect");

private:
    float ScrollPositionOn(int32_t axis);
    float ScrollPositionOfBoxes(int32_t axis);
    void Subscribe(Ref<Scrollbar> bar, int32_t axis);
    void Unsubscribe(Ref<Scrollbar> bar, int32_t axis);
    bool LocalCursor(Ref<PointerEventInfo> eventInfo, Vector2* local);
};
}  // namespace ZeruzUI

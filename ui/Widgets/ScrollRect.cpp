/*
 * Scrolls a content rectangle inside a view rectangle in answer to dragging, the wheel, two
 * optional scrollbars and its own momentum. Input handlers move the content through MoveContentTo,
 * while LateUpdate adds spring and momentum motion, then refreshes the bars and raises the
 * position event if something changed since the last remembered state. The decisions rest on two
 * boxes, m_ViewBox and m_ContentBox, both in the view's local space, so they must be recomputed
 * after a move or resize before they are read. Layout runs as Rebuild before layout,
 * SetLayoutHorizontal, SetLayoutVertical, then Rebuild after layout, which marks the layout as
 * settled.
 */
#include "ui/Widgets/ScrollRect.h"

#include <cmath>
#include <limits>

#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.UIModule/UIModule.h"

namespace ZeruzUI
{
namespace
{
// A reference counts as alive only if it is set and its object does not report itself equal to
// null. The pointer test must come first, because the second test dereferences it.
template<class T>
bool ScrollAlive(const Ref<T>& r)
{
    return r.Get() != nullptr && !r->ScriptingEqualsNull();
}
// Returns a reference into the vector, so callers can write one axis in place; the ScrollAxisOf
// overloads only read. Axis 0 is x and any other value is y.
float& ScrollAxisRef(Vector2& v, int32_t axis) { return axis == 0 ? v.x : v.y; }
float ScrollAxisOf(Vector2 v, int32_t axis) { return axis == 0 ? v.x : v.y; }
float ScrollAxisOf(Vector3 v, int32_t axis) { return axis == 0 ? v.x : v.y; }
// Depth is flattened to zero, so the view box has no thickness in z.
Bounds ScrollBoxOfRect(Ref<RectTransform> rect)
{
    const ZeruzEngine::Rect r = rect->get_rect();
    return Bounds(Vector3(r.get_center().x, r.get_center().y, 0), Vector3(r.get_size().x, r.get_size().y, 0));
}
// The anchors, anchored position and size delta of a view or a bar.
constexpr int32_t kDrivenViewProperties = 3840 | 6 | 12288;
}  // namespace

void ScrollRect::rt_Describe(rt::ClassBuilder<ScrollRect>& b)
{
    using ZeruzEngine::SerializeField;
    // Scrollbar callbacks and event handlers are listed by name next to the fields. Fields with
    // SerializeField hold settings, while those marked kFieldNotSerialized are working state that
    // layout, dragging and LateUpdate fill in again.
    b.Implements<ICanvasRebuildElement>()
        .Implements<IDragCandidateReceiver>().Method<&ScrollRect::OnDragCandidate>("OnDragCandidate")
        .Implements<IDragBeginReceiver>().Method<&ScrollRect::OnDragBegin>("OnDragBegin")
        .Implements<IDragReceiver>().Method<&ScrollRect::OnDrag>("OnDrag")
        .Implements<IDragEndReceiver>().Method<&ScrollRect::OnDragEnd>("OnDragEnd")
        .Implements<IScrollReceiver>().Method<&ScrollRect::OnScroll>("OnScroll")
        .Implements<ILayoutSizeSource>()
        .Implements<ILayoutDriver>().Method<&ScrollRect::SetLayoutHorizontal>("SetLayoutHorizontal")
        .Method<&ScrollRect::SetLayoutVertical>("SetLayoutVertical")
        .Field("m_ContentRect", &ScrollRect::m_ContentRect, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_ScrollX", &ScrollRect::m_ScrollX, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_ScrollY", &ScrollRect::m_ScrollY, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_MotionMode", &ScrollRect::m_MotionMode, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_SpringTime", &ScrollRect::m_SpringTime, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_KeepMomentum", &ScrollRect::m_KeepMomentum, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_MomentumDecay", &ScrollRect::m_MomentumDecay, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_WheelScale", &ScrollRect::m_WheelScale, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_ViewportRect", &ScrollRect::m_ViewportRect, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_XScrollbar", &ScrollRect::m_XScrollbar, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_YScrollbar", &ScrollRect::m_YScrollbar, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_XScrollbarShow", &ScrollRect::m_XScrollbarShow, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_YScrollbarShow", &ScrollRect::m_YScrollbarShow, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_XScrollbarGap", &ScrollRect::m_XScrollbarGap, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_YScrollbarGap", &ScrollRect::m_YScrollbarGap, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_OnPositionChanged", &ScrollRect::m_OnPositionChanged, rt::kFieldPrivate).Attribute<SerializeField>()
        .Field("m_DragStartCursor", &ScrollRect::m_DragStartCursor, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_DragStartContentPos", &ScrollRect::m_DragStartContentPos, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_ViewRectCache", &ScrollRect::m_ViewRectCache, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_ContentBox", &ScrollRect::m_ContentBox, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_ViewBox", &ScrollRect::m_ViewBox, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_Speed", &ScrollRect::m_Speed, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_IsDragging", &ScrollRect::m_IsDragging, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_IsWheelScrolling", &ScrollRect::m_IsWheelScrolling, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_LastContentPos", &ScrollRect::m_LastContentPos, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_LastContentBox", &ScrollRect::m_LastContentBox, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_LastViewBox", &ScrollRect::m_LastViewBox, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_LayoutSettled", &ScrollRect::m_LayoutSettled, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_ShrinkViewForX", &ScrollRect::m_ShrinkViewForX, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_ShrinkViewForY", &ScrollRect::m_ShrinkViewForY, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_XScrollbarThickness", &ScrollRect::m_XScrollbarThickness, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_YScrollbarThickness", &ScrollRect::m_YScrollbarThickness, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_OwnRectCache", &ScrollRect::m_OwnRectCache, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_XScrollbarRect", &ScrollRect::m_XScrollbarRect, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_YScrollbarRect", &ScrollRect::m_YScrollbarRect, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_DrivenTracker", &ScrollRect::m_DrivenTracker, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_CornerScratch", &ScrollRect::m_CornerScratch, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .StaticField("s_ValueMarker", &ScrollRect::s_ValueMarker, rt::kFieldPrivate)
        .Ctor<&ScrollRect::Ctor>()
        .Method<&ScrollRect::LateUpdate>("LateUpdate")
        .Method<&ScrollRect::OnXScrollbarMoved>("OnXScrollbarMoved")
        .Method<&ScrollRect::OnYScrollbarMoved>("OnYScrollbarMoved");
}

Ref<System::String> ScrollRect::s_ValueMarker;

void ScrollRect::Ctor()
{
    // The marker name is shared by all instances and created by whichever is constructed first;
    // LateUpdate passes it to the profiler with each change.
    if (s_ValueMarker.IsNull())
        s_ValueMarker = rt::NewString("ScrollRect.value");
    m_ScrollX = true;
    m_ScrollY = true;
    m_MotionMode = ContentMotionMode::RubberBand;
    // Smoothing time handed to SmoothDamp when content springs back; wheel scrolling triples it.
    m_SpringTime = 0.1f;
    m_KeepMomentum = true;
    // Fraction of the speed left after one second of free motion: 1000 units per second becomes
    // 135.
    m_MomentumDecay = 0.135f;
    m_WheelScale = 1.0f;
    m_XScrollbarShow = ScrollbarShowMode::Always;
    m_YScrollbarShow = ScrollbarShowMode::Always;
    m_OnPositionChanged = rt::New<ScrollPositionEvent>();
    m_ContentBox = Bounds(Vector3(0, 0, 0), Vector3(0, 0, 0));
    m_ViewBox = m_ContentBox;
    m_LastContentBox = m_ContentBox;
    m_LastViewBox = m_ContentBox;
    // One four-element buffer is reused for each corner query, so measuring the content every
    // frame allocates nothing.
    m_CornerScratch = rt::NewArray<Vector3>(4);
}

void ScrollRect::set_viewportRect(Ref<RectTransform> value)
{
    m_ViewportRect = value;
    MarkLayoutDirtyAndRecache();
}

void ScrollRect::set_xScrollbar(Ref<Scrollbar> value)
{
    // The old bar must be released before the field is overwritten, since afterwards nothing here
    // refers to it and it would go on moving this view.
    if (ScrollAlive(m_XScrollbar))
        Unsubscribe(m_XScrollbar, 0);
    m_XScrollbar = value;
    if (ScrollAlive(m_XScrollbar))
        Subscribe(m_XScrollbar, 0);
    MarkLayoutDirtyAndRecache();
}

void ScrollRect::set_yScrollbar(Ref<Scrollbar> value)
{
    if (ScrollAlive(m_YScrollbar))
        Unsubscribe(m_YScrollbar, 1);
    m_YScrollbar = value;
    if (ScrollAlive(m_YScrollbar))
        Subscribe(m_YScrollbar, 1);
    MarkLayoutDirtyAndRecache();
}

void ScrollRect::set_xScrollbarShow(ScrollbarShowMode value)
{
    m_XScrollbarShow = value;
    MarkLayoutDirtyAndRecache();
}

void ScrollRect::set_yScrollbarShow(ScrollbarShowMode value)
{
    m_YScrollbarShow = value;
    MarkLayoutDirtyAndRecache();
}

void ScrollRect::set_xScrollbarGap(float value)
{
    // The gap is read directly during layout and is not part of the cached data, so marking the
    // layout dirty is enough and no rebuild needs queuing.
    m_XScrollbarGap = value;
    MarkLayoutDirty();
}

void ScrollRect::set_yScrollbarGap(float value)
{
    m_YScrollbarGap = value;
    MarkLayoutDirty();
}

void ScrollRect::Subscribe(Ref<Scrollbar> bar, int32_t axis)
{
    using Action = ZeruzEngine::Events::ZeruzAction<float>;
    // Unsubscribe builds the same pairing of axis and method, so a bar has to be removed with the
    // axis it was added with.
    bar->get_onValueChanged()->AddListener(axis == 0 ? Action::Bind<&ScrollRect::OnXScrollbarMoved>(this)
                                                     : Action::Bind<&ScrollRect::OnYScrollbarMoved>(this));
}

void ScrollRect::Unsubscribe(Ref<Scrollbar> bar, int32_t axis)
{
    using Action = ZeruzEngine::Events::ZeruzAction<float>;
    bar->get_onValueChanged()->RemoveListener(axis == 0 ? Action::Bind<&ScrollRect::OnXScrollbarMoved>(this)
                                                        : Action::Bind<&ScrollRect::OnYScrollbarMoved>(this));
}

// Resolves the view on first use and keeps it for as long as that object is alive. An assigned
// viewport is preferred, and without one the component's own transform serves as the view.
Ref<RectTransform> ScrollRect::get_effectiveViewRect()
{
    if (!ScrollAlive(m_ViewRectCache))
    {
        m_ViewRectCache = ScrollAlive(m_ViewportRect) ? m_ViewportRect : Ref<RectTransform>(dynamic_cast<RectTransform*>(get_transform().Get()));
        // Reached when there is no live viewport and the component's own transform is not a
        // RectTransform.
        if (m_ViewRectCache.IsNull())
            ZeruzEngine::Api::RaiseInvalidCast("Specified cast is not valid.");
    }
    return m_ViewRectCache;
}

Ref<RectTransform> ScrollRect::get_ownRectTransform()
{
    if (!ScrollAlive(m_OwnRectCache))
        m_OwnRectCache = GetComponent<RectTransform>();
    return m_OwnRectCache;
}

// Without live content the component counts as inactive, so handlers that test this first may use
// m_ContentRect without a check of their own.
bool ScrollRect::IsActive() { return UIComponentBase::IsActive() && ScrollAlive(m_ContentRect); }

// Refreshes both boxes from the current transforms, then grows the content box to at least the
// view's size. The layout passes measure without that last step, because they need the content's
// real size.
void ScrollRect::UpdateBoxes()
{
    m_ViewBox = ScrollBoxOfRect(get_effectiveViewRect());
    m_ContentBox = ComputeContentBox();
    if (!ScrollAlive(m_ContentRect))
        return;
    Vector3 size = m_ContentBox.get_size();
    Vector3 centre = m_ContentBox.get_center();
    FitContentToView(m_ViewBox, m_ContentRect->get_pivot(), &size, &centre);
    m_ContentBox.set_size(size);
    m_ContentBox.set_center(centre);
}

// Goes through world corners and back into the view's local space, so scale or rotation between
// content and view is already included in the box. Missing content gives an empty box at the
// origin.
Bounds ScrollRect::ComputeContentBox()
{
    if (!ScrollAlive(m_ContentRect))
        return Bounds(Vector3(0, 0, 0), Vector3(0, 0, 0));
    m_ContentRect->GetWorldCorners(m_CornerScratch);
    return BoxOfCorners(m_CornerScratch->data(), get_effectiveViewRect()->get_worldToLocalMatrix());
}

Bounds ScrollRect::BoxOfCorners(const Vector3* corners, const ZeruzEngine::Matrix4x4& matrix)
{
    constexpr float kBig = 3.4028235e38f;
    // Starting from the opposite extremes lets the first corner replace both limits. The box is
    // axis-aligned in view space, so rotated content gets the rectangle that encloses it.
    Vector3 min(kBig, kBig, kBig), max(-kBig, -kBig, -kBig);
    for (int i = 0; i < 4; ++i)
    {
        const Vector3 p = matrix.MultiplyPoint3x4(corners[i]);
        min = Vector3(std::fmin(p.x, min.x), std::fmin(p.y, min.y), std::fmin(p.z, min.z));
        max = Vector3(std::fmax(p.x, max.x), std::fmax(p.y, max.y), std::fmax(p.z, max.z));
    }
    // Starts as a point at the minimum and is then stretched to the maximum, which avoids working
    // out a centre and size by hand.
    Bounds box(min, Vector3(0, 0, 0));
    box.Encapsulate(max);
    return box;
}

// Pads content smaller than the view so that it fills it, which leaves nothing to scroll on that
// axis. The pivot decides where the padding goes: with a view 300 wide, content 200 wide and pivot
// x of 0, the excess is 100, the centre moves right by 50 and the left edge stays put. A pivot of
// 0.5 pads both sides equally.
void ScrollRect::FitContentToView(const Bounds& view, Vector2 pivot, Vector3* size, Vector3* centre)
{
    const Vector3 viewSize = view.get_size();
    const float excessX = viewSize.x - size->x, excessY = viewSize.y - size->y;
    if (excessX > 0.0f)
    {
        centre->x -= excessX * (pivot.x - 0.5f);
        size->x = viewSize.x;
    }
    if (excessY > 0.0f)
    {
        centre->y -= excessY * (pivot.y - 0.5f);
        size->y = viewSize.y;
    }
}

// Returns the correction that would bring the content's edges back to the view after it moved by
// delta, or zero if no gap would show. With a view from 0 to 100 and content from 10 to 210, the
// left edge has left a gap of 10 and x becomes -10. Axes that don't scroll, and the Unbounded
// mode, give zero.
Vector2 ScrollRect::ComputeOverflowFor(const Bounds& view, const Bounds& content, bool scrollX, bool scrollY, ContentMotionMode mode, Vector2 delta)
{
    Vector2 offset(0, 0);
    if (mode == ContentMotionMode::Unbounded)
        return offset;
    Vector2 min(content.get_min().x, content.get_min().y), max(content.get_max().x, content.get_max().y);
    const Vector3 viewMin = view.get_min(), viewMax = view.get_max();
    if (scrollX)
    {
        min.x += delta.x;
        max.x += delta.x;
        if (min.x > viewMin.x)
            offset.x = viewMin.x - min.x;
        else if (max.x < viewMax.x)
            offset.x = viewMax.x - max.x;
    }
    // The top edge is tested first here, as the left edge is for x. At most one of the two tests
    // can hold when the content is at least as large as the view.
    if (scrollY)
    {
        min.y += delta.y;
        max.y += delta.y;
        if (max.y < viewMax.y)
            offset.y = viewMax.y - max.y;
        else if (min.y > viewMin.y)
            offset.y = viewMin.y - min.y;
    }
    return offset;
}

// The common way for drag, wheel and LateUpdate to move content. An axis with scrolling turned off
// keeps its current coordinate, whatever the caller asked for, and the boxes are recomputed only
// if the position really changes.
void ScrollRect::MoveContentTo(Vector2 position)
{
    const Vector2 current = m_ContentRect->get_anchoredPosition();
    if (!m_ScrollX)
        position.x = current.x;
    if (!m_ScrollY)
        position.y = current.y;
    if (position != current)
    {
        m_ContentRect->set_anchoredPosition(position);
        UpdateBoxes();
    }
}

// LateUpdate compares against this snapshot to detect a change, and also measures drag speed from
// the position stored here.
void ScrollRect::RememberPreviousState()
{
    m_LastContentPos = ScrollAlive(m_ContentRect) ? m_ContentRect->get_anchoredPosition() : Vector2(0, 0);
    m_LastViewBox = m_ViewBox;
    m_LastContentBox = m_ContentBox;
}

void ScrollRect::EnsureLayoutSettled()
{
    // Before the first finished layout the boxes could be measured from stale sizes, so the
    // canvases are updated at once. While a layout pass is already running this is skipped, so
    // that one pass isn't started inside another.
    if (!m_LayoutSettled && !CanvasRebuildRegistry::IsRebuildingLayout())
        ZeruzEngine::Canvas::ForceUpdateCanvases();
}

bool ScrollRect::NeedsScrollX()
{
    // The margin of 0.01 keeps rounding from calling for a bar: content 100.005 wide in a view of
    // 100 does not need one. When the application isn't playing the axis always counts as needed.
    if (ZeruzEngine::Application::get_isPlaying())
        return m_ContentBox.get_size().x > m_ViewBox.get_size().x + 0.01f;
    return true;
}

bool ScrollRect::NeedsScrollY()
{
    if (ZeruzEngine::Application::get_isPlaying())
        return m_ContentBox.get_size().y > m_ViewBox.get_size().y + 0.01f;
    return true;
}

void ScrollRect::MarkLayoutDirty()
{
    if (IsActive())
        LayoutRootRebuilder::MarkLayoutRootDirty(get_ownRectTransform());
}

// Besides marking the layout dirty, this queues the component itself, so that Rebuild runs
// RefreshCachedLayoutData before layout. Changes to the bars or their show mode need that, since
// the shrink flags and thicknesses are cached there.
void ScrollRect::MarkLayoutDirtyAndRecache()
{
    if (!IsActive())
        return;
    CanvasRebuildRegistry::QueueForLayoutRebuild(this);
    LayoutRootRebuilder::MarkLayoutRootDirty(get_ownRectTransform());
}

float ScrollRect::ScrollPositionOn(int32_t axis)
{
    UpdateBoxes();
    return ScrollPositionOfBoxes(axis);
}

// Works on the boxes as they stand, with 0 when the minimum edges meet and 1 when the maximum
// edges meet. For a view from 0 to 100 and content from -50 to 250, 50 of the 200 hidden units lie
// before the view, which gives 0.25. The value leaves that range while content is pulled past an
// edge.
float ScrollRect::ScrollPositionOfBoxes(int32_t axis)
{
    const float content = ScrollAxisOf(m_ContentBox.get_size(), axis), view = ScrollAxisOf(m_ViewBox.get_size(), axis);
    const float viewMin = ScrollAxisOf(m_ViewBox.get_min(), axis), contentMin = ScrollAxisOf(m_ContentBox.get_min(), axis);
    // With nothing hidden the division below would be by zero or nearly so, so the answer is one
    // end or the other.
    if (content <= view || ZeruzEngine::Mathf::Approximately(content, view))
        return viewMin > contentMin ? 1.0f : 0.0f;
    return (viewMin - contentMin) / (content - view);
}

// The inverse of ScrollPositionOfBoxes. For a view from 0 to 100 and content from -50 to 250, a
// value of 0.75 asks for a content minimum of -150, so the content moves by -100.
void ScrollRect::SetScrollPositionOnAxis(float value, int32_t axis)
{
    EnsureLayoutSettled();
    UpdateBoxes();
    const float hidden = ScrollAxisOf(m_ContentBox.get_size(), axis) - ScrollAxisOf(m_ViewBox.get_size(), axis);
    const float targetMin = ScrollAxisOf(m_ViewBox.get_min(), axis) - value * hidden;
    Vector3 local = m_ContentRect->get_localPosition();
    float& at = axis == 0 ? local.x : local.y;
    const float newLocal = at + targetMin - ScrollAxisOf(m_ContentBox.get_min(), axis);
    // Differences of up to 0.01 are ignored, so a bar merely echoing the current position neither
    // moves the content nor wipes out its momentum.
    if (std::fabs(at - newLocal) > 0.01f)
    {
        at = newLocal;
        m_ContentRect->set_localPosition(local);
        ScrollAxisRef(m_Speed, axis) = 0.0f;
        UpdateBoxes();
    }
}

// Turns a raw overshoot into a smaller one that keeps its sign and approaches, but never reaches,
// the view's size. In a view of 200, an overshoot of 100 gives about 43.
float ScrollRect::RubberBandOffset(float overshoot, float viewSize)
{
    return (1.0f - 1.0f / (std::fabs(overshoot) * 0.55f / viewSize + 1.0f)) * viewSize * (overshoot >= 0.0f ? 1.0f : -1.0f);
}

// --- scrollbars and layout ----------------------------------------------------

void ScrollRect::RefreshCachedLayoutData()
{
    Transform* own = get_transform().Get();
    m_XScrollbarRect = ScrollAlive(m_XScrollbar) ? Ref<RectTransform>(dynamic_cast<RectTransform*>(m_XScrollbar->get_transform().Get())) : nullptr;
    m_YScrollbarRect = ScrollAlive(m_YScrollbar) ? Ref<RectTransform>(dynamic_cast<RectTransform*>(m_YScrollbar->get_transform().Get())) : nullptr;
    // Shrinking sets sizes relative to a parent, so the view and both bars must be direct children
    // of this object. A missing bar doesn't stand in the way.
    const bool viewIsChild = get_effectiveViewRect()->get_parent().Get() == own;
    const bool xIsChild = !ScrollAlive(m_XScrollbarRect) || m_XScrollbarRect->get_parent().Get() == own;
    const bool yIsChild = !ScrollAlive(m_YScrollbarRect) || m_YScrollbarRect->get_parent().Get() == own;
    const bool allChildren = viewIsChild && xIsChild && yIsChild;
    m_ShrinkViewForX = allChildren && ScrollAlive(m_XScrollbarRect) && m_XScrollbarShow == ScrollbarShowMode::WhenNeededShrinkView;
    m_ShrinkViewForY = allChildren && ScrollAlive(m_YScrollbarRect) && m_YScrollbarShow == ScrollbarShowMode::WhenNeededShrinkView;
    // The thickness of a bar is its extent across its scrolling direction: height for the x bar,
    // width for the y bar.
    m_XScrollbarThickness = ScrollAlive(m_XScrollbarRect) ? m_XScrollbarRect->get_rect().get_height() : 0.0f;
    m_YScrollbarThickness = ScrollAlive(m_YScrollbarRect) ? m_YScrollbarRect->get_rect().get_width() : 0.0f;
}

// Decides how much of the view to give up to the bars. Each bar takes room from the other axis and
// can make the other bar necessary, so the view starts at full size and is measured again after
// each reduction.
void ScrollRect::SetLayoutHorizontal()
{
    // Clearing happens once, here; ArrangeScrollbars adds the bars to the same tracker later, so
    // this pass has to come before the vertical one.
    m_DrivenTracker.Clear();
    Ref<RectTransform> view = get_effectiveViewRect();
    auto boxes = [&] {
        m_ViewBox = ScrollBoxOfRect(view);
        m_ContentBox = ComputeContentBox();
    };
    // The view is stretched over its whole parent first, so that room taken in an earlier layout
    // doesn't influence whether the bars are needed now.
    if (m_ShrinkViewForX || m_ShrinkViewForY)
    {
        m_DrivenTracker.Add(this, view, kDrivenViewProperties);
        view->set_anchorMin(Vector2(0, 0));
        view->set_anchorMax(Vector2(1, 1));
        view->set_sizeDelta(Vector2(0, 0));
        view->set_anchoredPosition(Vector2(0, 0));
        if (ScrollAlive(m_ContentRect))
            LayoutRootRebuilder::RebuildLayoutNow(m_ContentRect);
        boxes();
    }
    const float yRoom = -(m_YScrollbarThickness + m_YScrollbarGap);
    if (m_ShrinkViewForY && NeedsScrollY())
    {
        // A bar 20 wide with a gap of -3 makes the view 17 narrower. The content is laid out again
        // because the new width can change its height, for example when text wraps.
        view->set_sizeDelta(Vector2(yRoom, view->get_sizeDelta().y));
        if (ScrollAlive(m_ContentRect))
            LayoutRootRebuilder::RebuildLayoutNow(m_ContentRect);
        boxes();
    }
    if (m_ShrinkViewForX && NeedsScrollX())
    {
        view->set_sizeDelta(Vector2(view->get_sizeDelta().x, -(m_XScrollbarThickness + m_XScrollbarGap)));
        boxes();
    }
    // The horizontal bar's room may have made vertical scrolling necessary.
    if (m_ShrinkViewForY && NeedsScrollY() && view->get_sizeDelta().x == 0.0f && view->get_sizeDelta().y < 0.0f)
        view->set_sizeDelta(Vector2(yRoom, view->get_sizeDelta().y));
}

// The bars are arranged before the boxes are measured. The content box is left unpadded here;
// UpdateBoxes pads it in the rebuild step after layout.
void ScrollRect::SetLayoutVertical()
{
    ArrangeScrollbars();
    m_ViewBox = ScrollBoxOfRect(get_effectiveViewRect());
    m_ContentBox = ComputeContentBox();
}

void ScrollRect::ArrangeScrollbars()
{
    // The conditions cross over on purpose: the x bar is stretched along the full width and then
    // shortened by the room the y bar takes, so the two don't overlap in the corner. The second
    // block does the same for the y bar.
    if (m_ShrinkViewForY && ScrollAlive(m_XScrollbar) && ScrollAlive(m_XScrollbarRect))
    {
        Ref<RectTransform> r = m_XScrollbarRect;
        m_DrivenTracker.Add(this, r, kDrivenViewProperties);
        r->set_anchorMin(Vector2(0, r->get_anchorMin().y));
        r->set_anchorMax(Vector2(1, r->get_anchorMax().y));
        r->set_anchoredPosition(Vector2(0, r->get_anchoredPosition().y));
        r->set_sizeDelta(Vector2(NeedsScrollY() ? -(m_YScrollbarThickness + m_YScrollbarGap) : 0.0f, r->get_sizeDelta().y));
    }
    if (m_ShrinkViewForX && ScrollAlive(m_YScrollbar) && ScrollAlive(m_YScrollbarRect))
    {
        Ref<RectTransform> r = m_YScrollbarRect;
        m_DrivenTracker.Add(this, r, kDrivenViewProperties);
        r->set_anchorMin(Vector2(r->get_anchorMin().x, 0));
        r->set_anchorMax(Vector2(r->get_anchorMax().x, 1));
        r->set_anchoredPosition(Vector2(r->get_anchoredPosition().x, 0));
        r->set_sizeDelta(Vector2(r->get_sizeDelta().x, NeedsScrollX() ? -(m_XScrollbarThickness + m_XScrollbarGap) : 0.0f));
    }
}

void ScrollRect::RefreshScrollbars(Vector2 offset)
{
    if (ScrollAlive(m_XScrollbar))
    {
        const float content = m_ContentBox.get_size().x;
        // The handle shows the visible share of the content and shrinks while content is pulled
        // past an edge. A view of 100 over content of 400 gives 0.25, and with an overshoot of 20
        // it becomes 0.2. Empty content gives a full handle.
        m_XScrollbar->set_size(content > 0.0f ? ZeruzEngine::Mathf::Clamp01((m_ViewBox.get_size().x - std::fabs(offset.x)) / content) : 1.0f);
        m_XScrollbar->Set(get_scrollPositionX(), true);
    }
    if (ScrollAlive(m_YScrollbar))
    {
        const float content = m_ContentBox.get_size().y;
        m_YScrollbar->set_size(content > 0.0f ? ZeruzEngine::Mathf::Clamp01((m_ViewBox.get_size().y - std::fabs(offset.y)) / content) : 1.0f);
        m_YScrollbar->Set(get_scrollPositionY(), true);
    }
}

void ScrollRect::RefreshScrollbarVisibility()
{
    ApplyScrollbarVisibility(NeedsScrollY(), m_ScrollY, m_YScrollbarShow, m_YScrollbar);
    ApplyScrollbarVisibility(NeedsScrollX(), m_ScrollX, m_XScrollbarShow, m_XScrollbar);
}

void ScrollRect::ApplyScrollbarVisibility(bool needed, bool axisEnabled, ScrollbarShowMode mode, Ref<Scrollbar> scrollbar)
{
    if (!ScrollAlive(scrollbar))
        return;
    // In the Always mode the bar follows whether its axis may scroll; in the other modes only the
    // need counts, even if scrolling on that axis is turned off.
    const bool wanted = mode == ScrollbarShowMode::Always ? axisEnabled : needed;
    Ref<ZeruzEngine::GameObject> go = scrollbar->get_gameObject();
    if (go->get_activeSelf() != wanted)
        go->SetActive(wanted);
}

// --- input and motion ---------------------------------------------------------

bool ScrollRect::LocalCursor(Ref<PointerEventInfo> eventInfo, Vector2* local)
{
    return ZeruzEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(get_effectiveViewRect(), eventInfo->position,
                                                                                 eventInfo->get_pressEventCamera(), local);
}

void ScrollRect::OnDragCandidate(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo.Get() != nullptr && eventInfo->button == PointerButton::Left)
        Halt();
}

void ScrollRect::OnDragBegin(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo.Get() == nullptr || eventInfo->button != PointerButton::Left || !IsActive())
        return;
    UpdateBoxes();
    // Reset first, so that the cursor of an earlier drag cannot remain if the conversion fails;
    // its result is not checked here.
    m_DragStartCursor = Vector2(0, 0);
    LocalCursor(eventInfo, &m_DragStartCursor);
    m_DragStartContentPos = m_ContentRect->get_anchoredPosition();
    m_IsDragging = true;
}

void ScrollRect::OnDrag(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo.Get() == nullptr || eventInfo->button != PointerButton::Left || !IsActive())
        return;
    Vector2 local;
    if (!LocalCursor(eventInfo, &local))
        return;
    UpdateBoxes();
    // Measured from the start of the drag rather than from the last event, so rounding and
    // clamping don't build up and the content returns to the cursor once it is back in range.
    Vector2 position = m_DragStartContentPos + (local - m_DragStartCursor);
    const Vector2 offset = ComputeOverflow(position - m_ContentRect->get_anchoredPosition());
    position = position + offset;
    // The position has just been corrected fully to the edge. Subtracting the damped overshoot,
    // which has the sign of the correction, lets part of the pull through: 100 past the edge of a
    // view of 200 shows as about 43. The other modes skip this.
    if (m_MotionMode == ContentMotionMode::RubberBand)
    {
        if (offset.x != 0.0f)
            position.x -= RubberBandOffset(offset.x, m_ViewBox.get_size().x);
        if (offset.y != 0.0f)
            position.y -= RubberBandOffset(offset.y, m_ViewBox.get_size().y);
    }
    MoveContentTo(position);
}

// Activity isn't tested here, so a drag also ends if the content was lost while it was going on.
void ScrollRect::OnDragEnd(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo.Get() != nullptr && eventInfo->button == PointerButton::Left)
        m_IsDragging = false;
}

void ScrollRect::OnScroll(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo.Get() == nullptr || !IsActive())
        return;
    EnsureLayoutSettled();
    UpdateBoxes();
    Vector2 delta = eventInfo->scrollDelta;
    // Wheel y and anchored y run in opposite directions.
    delta.y = -delta.y;
    // With one scrolling axis, the stronger wheel component drives it, so a sideways wheel can
    // scroll a vertical list: a flipped delta of (3, -1) becomes (0, 3).
    if (m_ScrollY && !m_ScrollX)
    {
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (m_ScrollX && !m_ScrollY)
    {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0.0f;
    }
    if (eventInfo->IsScrolling())
        m_IsWheelScrolling = true;
    const Vector2 current = m_ContentRect->get_anchoredPosition();
    Vector2 position = current + delta * m_WheelScale;
    // Only HardClamp stops at the edge at once. RubberBand lets the wheel overshoot, and
    // LateUpdate pulls the content back.
    if (m_MotionMode == ContentMotionMode::HardClamp)
        position = position + ComputeOverflow(position - current);
    MoveContentTo(position);
    UpdateBoxes();
}

// Runs the per-frame motion. Unscaled time is used, so scrolling goes on when game time is slowed
// or paused. The order is to move, estimate the drag speed, and then report, so listeners get the
// position after this frame's move.
void ScrollRect::LateUpdate()
{
    if (!ScrollAlive(m_ContentRect))
        return;
    EnsureLayoutSettled();
    UpdateBoxes();
    const float dt = ZeruzEngine::Time::get_unscaledDeltaTime();
    Vector2 offset = ComputeOverflow(Vector2(0, 0));
    // While dragging, OnDrag alone places the content. Otherwise work is needed only if an edge
    // has to come back or some speed is left.
    if (!m_IsDragging && (offset != Vector2(0, 0) || m_Speed != Vector2(0, 0)))
    {
        const Vector2 anchored = m_ContentRect->get_anchoredPosition();
        Vector2 position = anchored;
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            float& speed = ScrollAxisRef(m_Speed, axis);
            if (m_MotionMode == ContentMotionMode::RubberBand && ScrollAxisOf(offset, axis) != 0.0f)
            {
                float s = speed;
                const float smooth = m_IsWheelScrolling ? m_SpringTime * 3.0f : m_SpringTime;
                const float from = ScrollAxisOf(anchored, axis);
                ScrollAxisRef(position, axis) = ZeruzEngine::Mathf::SmoothDamp(from, from + ScrollAxisOf(offset, axis), &s, smooth,
                                                                        std::numeric_limits<float>::infinity(), dt);
                // Speeds below one unit per second are cut to zero, as in the momentum branch, so
                // the motion comes to an end instead of creeping on.
                if (std::fabs(s) < 1.0f)
                    s = 0.0f;
                speed = s;
            }
            else if (m_KeepMomentum)
            {
                // Decay by a power of the frame time, so a second leaves the
                // same fraction at any frame rate.
                speed *= std::pow(m_MomentumDecay, dt);
                if (std::fabs(speed) < 1.0f)
                    speed = 0.0f;
                ScrollAxisRef(position, axis) += speed * dt;
            }
            else
                speed = 0.0f;
        }
        // Momentum may have carried the content past an edge within this frame, so the new
        // position is corrected before it is applied and no gap is ever shown.
        if (m_MotionMode == ContentMotionMode::HardClamp)
        {
            offset = ComputeOverflow(position - anchored);
            position = position + offset;
        }
        MoveContentTo(position);
    }
    // A frame without time keeps the last estimate rather than dividing by
    // zero.
    if (m_IsDragging && m_KeepMomentum && dt > 0.0f)
    {
        const Vector2 newSpeed = (m_ContentRect->get_anchoredPosition() - m_LastContentPos) / dt;
        // Blends towards the newest speed by ten times the frame time, so a single jerky frame
        // counts little: at 0.02 seconds it weighs 20 percent, and from 0.1 seconds on it replaces
        // the old value. LateUpdate uses the result as momentum after release.
        m_Speed = m_Speed + (newSpeed - m_Speed) * ZeruzEngine::Mathf::Clamp01(dt * 10.0f);
    }
    // The boxes are compared as well as the position, because a resized view or content changes
    // the scroll position and handle size without any move.
    if (m_ViewBox != m_LastViewBox || m_ContentBox != m_LastContentBox || m_ContentRect->get_anchoredPosition() != m_LastContentPos)
    {
        RefreshScrollbars(offset);
        ZeruzEngine::UISystemProfilerApi::AddMarker(s_ValueMarker, Ref<ZeruzEngine::Object>(this));
        // The boxes are those of the content's last move: no need to
        // compute them again for the position.
        m_OnPositionChanged->Invoke(Vector2(ScrollPositionOfBoxes(0), ScrollPositionOfBoxes(1)));
        RememberPreviousState();
    }
    RefreshScrollbarVisibility();
    // Cleared at the end of each frame, so the slower spring lasts only for frames in which wheel
    // input arrived.
    m_IsWheelScrolling = false;
}

// The step before layout caches what the layout passes read. The one after layout takes a fresh
// snapshot, so changes caused by layout alone don't raise the position event in the next
// LateUpdate.
void ScrollRect::Rebuild(RebuildPhase phase)
{
    if (phase == RebuildPhase::BeforeLayout)
        RefreshCachedLayoutData();
    else if (phase == RebuildPhase::AfterLayout)
    {
        UpdateBoxes();
        RefreshScrollbars(Vector2(0, 0));
        RememberPreviousState();
        m_LayoutSettled = true;
    }
}

void ScrollRect::OnEnable()
{
    UIComponentBase::OnEnable();
    if (ScrollAlive(m_XScrollbar))
        Subscribe(m_XScrollbar, 0);
    if (ScrollAlive(m_YScrollbar))
        Subscribe(m_YScrollbar, 1);
    // Queued without an activity test, unlike MarkLayoutDirty, so Rebuild can fill the cached data
    // and settle the layout even if content is assigned later.
    CanvasRebuildRegistry::QueueForLayoutRebuild(this);
    MarkLayoutDirty();
}

void ScrollRect::OnDisable()
{
    CanvasRebuildRegistry::RemoveFromRebuild(this);
    if (ScrollAlive(m_XScrollbar))
        Unsubscribe(m_XScrollbar, 0);
    if (ScrollAlive(m_YScrollbar))
        Unsubscribe(m_YScrollbar, 1);
    m_IsWheelScrolling = false;
    // Makes EnsureLayoutSettled force a layout again after the next enable, since sizes may have
    // changed in the meantime.
    m_LayoutSettled = false;
    m_DrivenTracker.Clear();
    m_Speed = Vector2(0, 0);
    // Marked directly, because MarkLayoutDirty does nothing once IsActive is false, and the
    // surrounding layout still has to react to this component going away.
    LayoutRootRebuilder::MarkLayoutRootDirty(get_ownRectTransform());
    UIComponentBase::OnDisable();
}
}  // namespace ZeruzUI

// The two enums and the event type are registered along with the class because its reflected
// fields use them.
ZERUZ_REGISTER(ZeruzUI::ContentMotionMode)
ZERUZ_REGISTER(ZeruzUI::ScrollbarShowMode)
ZERUZ_REGISTER(ZeruzUI::ScrollPositionEvent)
ZERUZ_REGISTER(ZeruzUI::ScrollRect)

// Sliders, scrollbars and their step buttons, and the per-control state
// objects they keep their drags in.
#include <algorithm>
#include <chrono>
#include <string>
#include <typeinfo>

#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.IMGUIModule/GUILayout.h"

namespace ZeruzEngine
{
namespace
{
constexpr int32_t kPassiveFocus = 2;
// Delays for a held button or track click. The first step comes at once, the second after at least
// 250 ms and later ones at least 30 ms apart, so a quick click moves a single step.
constexpr double kFirstRepeatMs = 250, kRepeatMs = 30;
// kStep counts in units of the scrolled value, not pixels. A page step moves 0.9 of the visible
// size, which leaves a tenth of the old view on screen.
constexpr float kStep = 10, kPageFraction = 0.9f, kMinimumHit = 12;

// A steady clock doesn't jump when the system time is changed. Its start point is arbitrary, so
// only differences between two readings mean anything.
double SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

typedef System::Collections::Generic::Dictionary<int32_t, rt::Ref<System::Object>> StateCache;
// State objects by control ID, kept between events because sliders are rebuilt on each call and
// can't remember a drag themselves.
rt::Ref<StateCache> g_ControlStates;

Event* Current() { return Event::get_current().Get(); }
float MouseAlong(bool horizontal)
{
    const Vector2 m = Current()->get_mousePosition();
    return horizontal ? m.x : m.y;
}
}  // namespace

// --- control state objects --------------------------------------------------------

System::Object* GUIUtility::GetControlStateObject(rt::RuntimeClass* type, int32_t controlID)
{
    if (!g_ControlStates)
        g_ControlStates = rt::New<StateCache>();
    rt::Ref<System::Object> stored;
    // The class has to match exactly. If an ID now belongs to another kind of control, its old
    // object is passed over and replaced below, and a derived class doesn't count as a match.
    if (g_ControlStates->TryGetValue(controlID, &stored) && stored && stored->rt_class == type)
        return stored.Get();
    rt::Ref<System::Object> fresh = rt::NewObject(type);
    RuntimeException* raised = nullptr;
    // The constructor reports a managed exception through `raised` instead of throwing, so it is
    // raised again here. The object is stored afterwards, so a failed constructor leaves no
    // half-built state in the table.
    RuntimeObjectInit(fresh.Get(), &raised);
    if (raised != nullptr)
        rt::RaiseObject(raised);
    g_ControlStates->set_Item(controlID, fresh);
    // The plain pointer stays valid after `fresh` goes out of scope because the table holds a
    // reference too.
    return fresh.Get();
}

// --- the slider engine ------------------------------------------------------------

float SliderHandler::ClampValue(float v) const { return std::clamp(v, LowestValue(), std::max(LowestValue(), HighestValue())); }

// Measured from the slider's own left or top edge. With the slider at x = 100 and the pointer at
// 130, the result is 30.
float SliderHandler::PointerOffset() const { return MouseAlong(horizontal) - (horizontal ? position.m_XMin : position.m_YMin); }

// The length of the thumb before any size is added. A fixed size of 0 counts as unset, and the two
// offsets are added instead: 5 and 5 give 10.
float SliderHandler::ThumbLength() const
{
    const GUIStyle::Sides p = thumb->Offset(2);
    if (horizontal)
        return thumb->get_fixedWidth() != 0 ? thumb->get_fixedWidth() : static_cast<float>(p.left + p.right);
    return thumb->get_fixedHeight() != 0 ? thumb->get_fixedHeight() : static_cast<float>(p.top + p.bottom);
}

// Converts between value and pixels along the track. A width of 220, offsets of 5 + 5, a thumb of
// 10 and a range of 0 to 100 give (220 - 10 - 10) / 100 = 2. A range from 100 to 0 gives -2, and
// the callers rely on that sign. Equal ends would divide by zero, so mouse-down and repaint check
// IsEmptyRange first.
float SliderHandler::PixelsPerUnit() const
{
    const GUIStyle::Sides p = slider->Offset(2);
    if (horizontal)
        return (position.m_Width - static_cast<float>(p.left + p.right) - ThumbLength()) / (end - start);
    return (position.m_Height - static_cast<float>(p.top + p.bottom) - ThumbLength()) / (end - start);
}

// Uses the clamped value, so the thumb stays on the track. With 2 pixels per unit, start 0, value
// 25, size 10, slider x 100, left offset 5 and thumb length 10, it starts at 50 + 100 + 5 = 155
// and is 20 + 10 = 30 wide.
Rect SliderHandler::ThumbRect() const
{
    const float ppu = PixelsPerUnit(), c = ClampValue(currentValue), length = ThumbLength();
    const GUIStyle::Sides p = slider->Offset(2);
    if (horizontal)
    {
        if (start < end)
            return Rect(ppu * (c - start) + position.m_XMin + p.left, position.m_YMin + p.top, ppu * size + length,
                        position.m_Height - static_cast<float>(p.top + p.bottom));
        // On a falling range the scale is negative, so the far end of the visible part, c + size,
        // marks the left edge, and subtracting ppu * size makes the thumb longer. From 100 to 0
        // with value 25, size 10 and scale -2, the offset is -2 * (35 - 100) = 130 and the width
        // 10 + 20 = 30.
        return Rect(ppu * (c + size - start) + position.m_XMin + p.left, position.m_YMin, length - ppu * size, position.m_Height);
    }
    const float x = position.m_XMin + p.left, w = position.m_Width - static_cast<float>(p.left + p.right);
    if (start < end)
        return Rect(x, ppu * (c - start) + position.m_YMin + p.top, w, ppu * size + length);
    return Rect(x, ppu * (c + size - start) + position.m_YMin + p.top, w, length - ppu * size);
}

// Widens a thin thumb for the mouse-down test. Drawing, paging and the repeat check keep using
// ThumbRect.
Rect SliderHandler::ThumbHitRect() const
{
    Rect r = ThumbRect();
    if (r.m_Width < kMinimumHit)
    {
        // The shift has to come before the width is overwritten. A thumb 6 wide moves back by 3
        // and becomes 12 wide, so it grows evenly on both sides.
        r.m_XMin -= (kMinimumHit - r.m_Width) * 0.5f;
        r.m_Width = kMinimumHit;
    }
    if (r.m_Height < kMinimumHit)
    {
        r.m_YMin -= (kMinimumHit - r.m_Height) * 0.5f;
        r.m_Height = kMinimumHit;
    }
    return r;
}

// Compares with the near edge of the thumb: 1 past that edge, also when the pointer is on the
// thumb, otherwise -1. It never returns 0, which Process relies on.
int32_t SliderHandler::TrackSideOfPointer() const
{
    const Rect t = ThumbRect();
    return MouseAlong(horizontal) > (horizontal ? t.m_XMin : t.m_YMin) ? 1 : -1;
}

// A plain slider has size 0 and never pages. A scrollbar pages if the GUI setting is on; otherwise
// a track click moves the thumb to the pointer.
bool SliderHandler::PagesOnTrackClick() const { return size != 0 && GUI::get_usePageScrollbars() != 0; }

float SliderHandler::PagedValue() const
{
    const Rect t = ThumbRect();
    // The far edge of the thumb, made relative to the slider because PointerOffset is too.
    const float boundary = horizontal ? t.m_XMin + t.m_Width - position.m_XMin : t.m_YMin + t.m_Height - position.m_YMin;
    const float sign = start > end ? -1.0f : 1.0f;
    // With value 25 and size 10 the page is 9, so a click beyond the thumb gives 34 and one before
    // it 16. On a falling range the sign turns this round, so the thumb still moves towards the
    // pointer.
    const float page = size * sign * kPageFraction;
    return ClampValue(PointerOffset() > boundary ? currentValue + page : currentValue - page);
}

// The result isn't clamped; the caller has to do that. It divides by PixelsPerUnit, so the range
// must not be empty.
float SliderHandler::ValueAtPointer() const
{
    const Rect t = ThumbRect();
    return (PointerOffset() - (horizontal ? t.m_Width : t.m_Height) * 0.5f) / PixelsPerUnit() + start - size * 0.5f;
}

// Records where the drag began. Later drag events work from these two numbers rather than from the
// last value, so rounding and clamping don't pile up along the way.
void SliderHandler::BeginDrag(float v)
{
    SliderState* drag = GUIUtility::GetControlStateObject<SliderState>(id);
    drag->dragStartPos = PointerOffset();
    drag->dragStartValue = v;
    drag->isDragging = true;
}

// Handles the current event and returns the value to use from now on, or the one passed in if
// nothing changed. The handler lives for one call, so whatever must outlast the event goes into
// SliderState or the static GUI fields.
float SliderHandler::Process()
{
    if (!slider || !thumb)
        return currentValue;
    Event* e = Current();
    switch (e->GetTypeForControl(id))
    {
        case Event::kMouseDown:
        {
            if (!position.Contains(e->get_mousePosition()) || IsEmptyRange())
                return currentValue;
            // Cleared before the thumb test because a thumb drag makes this control hot as well.
            // With a side left over from an earlier track click, the next repaint over the thumb
            // would release the control and end the drag.
            GUI::s_TrackClickSide = 0;
            GUIUtility::set_hotControl(id);
            e->Use();
            if (ThumbHitRect().Contains(e->get_mousePosition()))
            {
                // Grabbing the thumb doesn't move it, so the changed flag stays unset and the
                // value goes back as it came. The drag itself starts from the clamped value.
                BeginDrag(ClampValue(currentValue));
                return currentValue;
            }
            GUI::set_changed(1);
            if (PagesOnTrackClick())
            {
                // Paging keeps the control hot without dragging. An old drag flag would let the
                // next mouse-drag event move the thumb from outdated start numbers.
                GUIUtility::GetControlStateObject<SliderState>(id)->isDragging = false;
                GUI::s_NextScrollStepTime = GUI::s_Now() + kFirstRepeatMs;
                // Remembers the side of the click, so the repeat can stop once the thumb has
                // passed the pointer.
                GUI::s_TrackClickSide = TrackSideOfPointer();
                return PagedValue();
            }
            const float v = ValueAtPointer();
            // The drag starts from the unclamped value. If a click works out to 104 with 100 as
            // the highest value, the pointer has to move back 4 units before the value changes.
            BeginDrag(v);
            return ClampValue(v);
        }
        case Event::kMouseDrag:
        {
            SliderState* drag = GUIUtility::GetControlStateObject<SliderState>(id);
            // Both tests are needed: the control is also hot during paging, when it isn't being
            // dragged.
            if (GUIUtility::get_hotControl() != id || !drag->isDragging)
                return currentValue;
            GUI::set_changed(1);
            e->Use();
            // A drag that began at value 25 and has moved 40 pixels at 2 pixels per unit gives 25
            // + 20 = 45.
            return ClampValue(drag->dragStartValue + (PointerOffset() - drag->dragStartPos) / PixelsPerUnit());
        }
        case Event::kMouseUp:
            // A release belongs to the control that is hot. Others leave the event unused, so the
            // right one can still handle it.
            if (GUIUtility::get_hotControl() == id)
            {
                e->Use();
                GUIUtility::set_hotControl(0);
            }
            return currentValue;
        case Event::kRepaint:
        {
            slider->Draw(position, GUIContent::get_none().Get(), id, false);
            // A value outside the range hides the thumb instead of drawing it at the nearest end.
            if (!IsEmptyRange() && currentValue >= LowestValue() && currentValue <= HighestValue())
                thumb->Draw(ThumbRect(), GUIContent::get_none().Get(), id, false);
            // What follows repeats a held track click. It runs in repaint because holding the
            // button still sends no mouse events.
            if (GUIUtility::get_hotControl() != id || !position.Contains(e->get_mousePosition()) || IsEmptyRange())
                return currentValue;
            if (ThumbRect().Contains(e->get_mousePosition()))
            {
                // A held track click that reached the thumb stops.
                if (GUI::s_TrackClickSide != 0)
                    GUIUtility::set_hotControl(0);
                return currentValue;
            }
            // Without another repaint the repeat would stall, since nothing else checks the timer.
            GUI::InternalRepaintEditorWindow();
            // The side flips when a page jumps over the pointer, and stopping there keeps the
            // thumb from swinging back and forth. During a thumb drag the stored side is 0, which
            // TrackSideOfPointer never returns, so a drag that strays off the thumb doesn't page.
            if (GUI::s_Now() < GUI::s_NextScrollStepTime || TrackSideOfPointer() != GUI::s_TrackClickSide)
                return currentValue;
            GUI::s_NextScrollStepTime = GUI::s_Now() + kRepeatMs;
            if (PagesOnTrackClick())
            {
                GUIUtility::GetControlStateObject<SliderState>(id)->isDragging = false;
                GUI::set_changed(1);
                return PagedValue();
            }
            return ClampValue(currentValue);
        }
        default:
            return currentValue;
    }
}

// --- GUI: sliders and scrollbars --------------------------------------------------

int32_t GUI::s_ScrollControlId = 0;
// Shared by all sliders, which works because one control is hot at a time. 0 means the last press
// hit a thumb or no track click has been stored.
int32_t GUI::s_TrackClickSide = 0;
double GUI::s_NextScrollStepTime = SteadyMilliseconds();
// The repeat logic reads the time through this pointer, so a replacement clock controls every
// step. It has to count in milliseconds.
double (*GUI::s_Now)() = &SteadyMilliseconds;
const char* const GUI::kThumbSuffix = "thumb";
// Indexed by the `horizontal` flag: entry 0 serves vertical bars, entry 1 horizontal ones.
const char* const GUI::kFirstButtonSuffixes[2] = {"upbutton", "leftbutton"};
const char* const GUI::kSecondButtonSuffixes[2] = {"downbutton", "rightbutton"};

float GUI::Slider(Rect position, float value, float size, float start, float end, rt::Ref<GUIStyle> slider, rt::Ref<GUIStyle> thumb,
                  bool horizontal, int32_t id)
{
    GUIUtility::EnsureInsideOnGUI();
    // An ID of 0 asks for a new one. Scrollbar passes its own, so track and step buttons act under
    // the same ID.
    if (id == 0)
        id = GUIUtility::GetControlID(kSliderHint, kPassiveFocus, position);
    SliderHandler handler{position, value, size, start, end, slider, thumb, horizontal, id};
    return handler.Process();
}

namespace
{
// Finds the other three styles by adding a suffix to the track style's name: a style named "bar"
// leads to "barthumb", "barupbutton" and "bardownbutton" when vertical. Without a skin the empty
// style is used.
float NamedScrollbar(Rect position, float value, float size, float first, float second, rt::Ref<GUIStyle> style, bool horizontal)
{
    rt::Ref<GUISkin> skin = GUI::get_skin();
    const std::string name = rt::ToUtf8(static_cast<System::String*>(style->get_name()));
    auto part = [&](const char* suffix) -> rt::Ref<GUIStyle> {
        return skin ? skin->GetStyle(rt::NewString((name + suffix).c_str())) : GUIStyle::get_none();
    };
    return GUI::Scrollbar(position, value, size, first, second, style, part(GUI::kThumbSuffix), part(GUI::kFirstButtonSuffixes[horizontal]),
                          part(GUI::kSecondButtonSuffixes[horizontal]), horizontal);
}
}  // namespace

float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue, rt::Ref<GUIStyle> style)
{
    return NamedScrollbar(position, value, size, leftValue, rightValue, style, true);
}

float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue, rt::Ref<GUIStyle> style)
{
    return NamedScrollbar(position, value, size, topValue, bottomValue, style, false);
}

float GUI::Scrollbar(Rect position, float value, float size, float first, float second, rt::Ref<GUIStyle> track, rt::Ref<GUIStyle> thumb,
                     rt::Ref<GUIStyle> firstButton, rt::Ref<GUIStyle> secondButton, bool horizontal)
{
    GUIUtility::EnsureInsideOnGUI();
    const int32_t id = GUIUtility::GetControlID(kSliderHint, kPassiveFocus, position);
    Rect trackRect, firstRect, secondRect;
    if (horizontal)
    {
        // The buttons take their fixed length off both ends of the track. With a width of 200 and
        // two buttons of 15, the track starts 15 in and is 170 long; a button of length 0 leaves
        // its end to the track.
        const float a = firstButton->get_fixedWidth(), b = secondButton->get_fixedWidth();
        trackRect = Rect(position.m_XMin + a, position.m_YMin, position.m_Width - a - b, position.m_Height);
        firstRect = Rect(position.m_XMin, position.m_YMin, a, position.m_Height);
        secondRect = Rect(position.m_XMin + position.m_Width - b, position.m_YMin, b, position.m_Height);
    }
    else
    {
        const float a = firstButton->get_fixedHeight(), b = secondButton->get_fixedHeight();
        trackRect = Rect(position.m_XMin, position.m_YMin + a, position.m_Width, position.m_Height - a - b);
        firstRect = Rect(position.m_XMin, position.m_YMin, position.m_Width, a);
        secondRect = Rect(position.m_XMin, position.m_YMin + position.m_Height - b, position.m_Width, b);
    }
    value = Slider(trackRect, value, size, first, second, track, thumb, horizontal, id);
    Event* e = Current();
    // Read after Slider has run, so a release the track already used doesn't count. A release that
    // one of the buttons uses shows up below as the type changing to kUsed.
    const bool wasMouseUp = e->get_type() == Event::kMouseUp;
    // The sign follows the range, so the first button moves towards `first` either way. From 100
    // to 0 the step is -10, and subtracting it raises the value.
    const float step = first < second ? kStep : -kStep;
    if (ScrollbarStepButton(id, firstRect, firstButton))
        value -= step;
    if (ScrollbarStepButton(id, secondRect, secondButton))
        value += step;
    // Forgetting the scrollbar on release makes the next press step at once instead of waiting for
    // the old timer.
    if (wasMouseUp && e->get_type() == Event::kUsed)
        s_ScrollControlId = 0;
    // The highest position leaves a full view: 0 to 100 with size 30 stops at 70. If size is 120,
    // the inner max holds the limit at 0, since std::clamp is undefined when its upper bound lies
    // below the lower one.
    return first < second ? std::clamp(value, first, std::max(first, second - size))
                          : std::clamp(value, second, std::max(second, first - size));
}

// Returns true when a held button is due for a step. Both buttons pass the scrollbar's ID, so they
// share one timer.
bool GUI::ScrollbarStepButton(int32_t scrollbarID, Rect position, rt::Ref<GUIStyle> style)
{
    if (!RepeatButton(GUIContent::get_none(), style, kPassiveFocus, position))
        return false;
    bool step = false;
    if (s_ScrollControlId != scrollbarID)
    {
        s_ScrollControlId = scrollbarID;
        s_NextScrollStepTime = s_Now() + kFirstRepeatMs;
        step = true;
    }
    else if (s_Now() >= s_NextScrollStepTime)
    {
        // Counted from now rather than from the missed time, so a slow frame causes one late step
        // and not a burst of them.
        s_NextScrollStepTime = s_Now() + kRepeatMs;
        step = true;
    }
    if (Current()->get_type() == Event::kRepaint)
        InternalRepaintEditorWindow();
    return step;
}

// --- scroll views -----------------------------------------------------------------

namespace
{
// A wheel delta of 3 scrolls by 60 points.
constexpr float kWheelPoints = 20;
typedef System::Collections::Generic::List<rt::Ref<ScrollViewState>> ScrollViewStack;
rt::Ref<ScrollViewStack> g_ScrollViews;

// Open scroll views, the innermost last. The list is made on first use.
ScrollViewStack& ScrollViews()
{
    if (!g_ScrollViews)
        g_ScrollViews = rt::New<ScrollViewStack>();
    return *g_ScrollViews;
}

// Takes the IDs one scrollbar would use, the track and two buttons, without drawing it. Controls
// further on get their IDs by order, so the number taken here must match a drawn bar, or their IDs
// would shift between events.
void TakeBarIDs()
{
    GUIUtility::GetControlID(GUI::kSliderHint, kPassiveFocus);
    GUIUtility::GetControlID(GUI::kRepeatButtonHint, kPassiveFocus);
    GUIUtility::GetControlID(GUI::kRepeatButtonHint, kPassiveFocus);
}
}  // namespace

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical,
                             rt::Ref<GUIStyle> horizontalScrollbar, rt::Ref<GUIStyle> verticalScrollbar, rt::Ref<GUIStyle> background)
{
    GUIUtility::EnsureInsideOnGUI();
    const int32_t id = GUIUtility::GetControlID(kScrollViewHint, kPassiveFocus);
    ScrollViewState* state = GUIUtility::GetControlStateObject<ScrollViewState>(id);
    // EndScrollView can't return a position, so it leaves a wheel scroll here for the next call.
    // It replaces the caller's value once; after that the caller's position counts again.
    if (state->applyScroll)
    {
        scrollPosition = state->scrollPosition;
        state->applyScroll = false;
    }
    state->position = position;
    state->scrollPosition = scrollPosition;
    state->viewRect = viewRect;
    state->visibleRect = Rect(viewRect.m_XMin, viewRect.m_YMin, position.m_Width, position.m_Height);
    // Pushed for every event type, because EndScrollView pops one entry whatever the event is.
    ScrollViews().Add(state);

    Rect clip = position;
    Event* e = Current();
    const int32_t type = e->get_type();
    if (type == Event::kLayout)
    {
        // One call per bar, horizontal and vertical, as no bar is drawn during layout.
        TakeBarIDs();
        TakeBarIDs();
    }
    else if (type != Event::kUsed)
    {
        bool horizontal = false, vertical = false;
        auto showHorizontal = [&] {
            const float room = horizontalScrollbar->get_fixedHeight() + static_cast<float>(horizontalScrollbar->Offset(1).top);
            state->visibleRect.m_Height = position.m_Height - horizontalScrollbar->get_fixedHeight() +
                                          static_cast<float>(horizontalScrollbar->Offset(1).top);
            clip.m_Height -= room;
            horizontal = true;
        };
        if (alwaysShowHorizontal || viewRect.m_Width > clip.m_Width)
            showHorizontal();
        if (alwaysShowVertical || viewRect.m_Height > clip.m_Height)
        {
            const float room = verticalScrollbar->get_fixedWidth() + static_cast<float>(verticalScrollbar->Offset(1).left);
            state->visibleRect.m_Width =
                position.m_Width - verticalScrollbar->get_fixedWidth() + static_cast<float>(verticalScrollbar->Offset(1).left);
            clip.m_Width -= room;
            vertical = true;
            // The vertical bar takes away width, so the horizontal test runs again. Content 95
            // wide fits a view of 100, but not the 85 left beside a bar of 15. The opposite case
            // needs no second test, since a horizontal bar has already shortened `clip` before the
            // vertical test.
            if (!horizontal && viewRect.m_Width > clip.m_Width)
                showHorizontal();
        }
        if (type == Event::kRepaint && background.Get() != GUIStyle::get_none().Get())
            background->Draw(position, GUIContent::get_none().Get(), position.Contains(e->get_mousePosition()), false, horizontal && vertical,
                             false);
        const bool noneH = horizontalScrollbar.Get() == GUIStyle::get_none().Get();
        // The visible part serves as the bar's size. With 85 visible of 300, the scrollbar's own
        // clamp stops at 215; content smaller than the view stays at 0.
        if (horizontal && !noneH)
            scrollPosition.x = HorizontalScrollbar(Rect(position.m_XMin, position.m_YMin + position.m_Height - horizontalScrollbar->get_fixedHeight(),
                                                        clip.m_Width, horizontalScrollbar->get_fixedHeight()),
                                                   scrollPosition.x, std::min(clip.m_Width, viewRect.m_Width), 0, viewRect.m_Width,
                                                   horizontalScrollbar);
        else
        {
            TakeBarIDs();
            // The empty style hides the bar but keeps the view scrollable: content of 300 in a
            // view of 100 can sit anywhere from 0 to 200. With a real style, no bar means the
            // content fits, so the position returns to 0.
            scrollPosition.x = noneH ? std::clamp(scrollPosition.x, 0.0f, std::max(viewRect.m_Width - position.m_Width, 0.0f)) : 0.0f;
        }
        const bool noneV = verticalScrollbar.Get() == GUIStyle::get_none().Get();
        if (vertical && !noneV)
            scrollPosition.y = VerticalScrollbar(Rect(clip.m_XMin + clip.m_Width + static_cast<float>(verticalScrollbar->Offset(1).left), clip.m_YMin,
                                                      verticalScrollbar->get_fixedWidth(), clip.m_Height),
                                                 scrollPosition.y, std::min(clip.m_Height, viewRect.m_Height), 0, viewRect.m_Height,
                                                 verticalScrollbar);
        else
        {
            TakeBarIDs();
            scrollPosition.y = noneV ? std::clamp(scrollPosition.y, 0.0f, std::max(viewRect.m_Height - position.m_Height, 0.0f)) : 0.0f;
        }
    }
    // Content moves against the scroll direction, and the origin of the view rectangle is taken
    // out. Rounding keeps it on whole points, so a scroll of 10.6 shifts it by -11, while the
    // caller gets the unrounded position back.
    Vector2 offset(RoundHalfEven(-scrollPosition.x - viewRect.m_XMin), RoundHalfEven(-scrollPosition.y - viewRect.m_YMin)), render(0, 0);
    GUIClip::Internal_Push_Injected(&clip, &offset, &render, 0);
    return scrollPosition;
}

void GUI::EndScrollView(bool handleScrollWheel)
{
    GUIUtility::EnsureInsideOnGUI();
    ScrollViewStack& views = ScrollViews();
    // Checked before anything is popped, so an unmatched call leaves the clip stack as it was.
    if (views.get_Count() == 0)
        rt::RaiseNamed("System", "InvalidOperationException", "EndScrollView without a matching BeginScrollView.");
    // Holds a reference, since the state is still used after its entry leaves the stack.
    rt::Ref<ScrollViewState> state = views.get_Item(views.get_Count() - 1);
    // Both stacks are popped before the early return, for every event. The clip goes first, so the
    // pointer is tested below in the same space as `position`.
    GUIClip::Internal_Pop();
    views.RemoveAt(views.get_Count() - 1);
    Event* e = Current();
    if (!handleScrollWheel || e->get_type() != Event::kScrollWheel || !state->position.Contains(e->get_mousePosition()))
        return;
    Vector2 wheel;
    e->get_delta_Injected(&wheel);
    auto scrolled = [](float at, float delta, float range) {
        // The inner max turns a negative range into 0, so content smaller than the view doesn't
        // scroll.
        return std::max(0.0f, std::clamp(at + delta * kWheelPoints, 0.0f, std::max(0.0f, range)));
    };
    state->scrollPosition.x = scrolled(state->scrollPosition.x, wheel.x, state->viewRect.m_Width - state->visibleRect.m_Width);
    state->scrollPosition.y = scrolled(state->scrollPosition.y, wheel.y, state->viewRect.m_Height - state->visibleRect.m_Height);
    state->applyScroll = true;
    // Inner views end before outer ones, so using the event here keeps an enclosing view from
    // scrolling as well.
    e->Use();
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::SliderState)
ZERUZ_REGISTER(ZeruzEngine::ScrollViewState)

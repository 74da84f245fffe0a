/*
 * Computes positions for GUI controls that are declared by calls rather than held as objects.
 * During a layout event each control or group call adds an entry to a tree; LayoutAll or
 * LayoutToScreen then measures that tree from the leaves up and places it from the root down,
 * widths before heights. During other events the same calls must come in the same order, because a
 * cursor in each group hands back the stored rectangles one by one. The open groups sit on a stack
 * in a shared current record, whose root is the innermost one, so Begin and End calls have to
 * balance. Trees are kept between events in tables keyed by owner or by window, while areas live
 * in a separate holder of free groups. Scrolling groups extend the same passes by laying out
 * content larger than their visible frame.
 */
#include "scripting-api/ZeruzEngine.IMGUIModule/GUILayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace ZeruzEngine
{
// nearbyint follows the current rounding mode, which by default sends halves to the even
// neighbour: 2.5 becomes 2 and 3.5 becomes 4.
float RoundHalfEven(float v) { return std::nearbyint(v); }

// --- options ---------------------------------------------------------------------

rt::Ref<LayoutOption> LayoutOption::Make(int32_t kind, float f, int32_t i)
{
    rt::Ref<LayoutOption> o = rt::New<LayoutOption>();
    o->kind = kind;
    o->floatValue = f;
    o->intValue = i;
    return o;
}
rt::Ref<LayoutOption> LayoutOption::Width(float w) { return Make(kWidth, w, 0); }
rt::Ref<LayoutOption> LayoutOption::Height(float h) { return Make(kHeight, h, 0); }
// The flag travels in intValue, which AdoptOptions copies into the stretch field as a weight. True
// is therefore a weight of 1 and false switches stretching off; FlexibleSpace raises the same
// field far above 1.
rt::Ref<LayoutOption> LayoutOption::ExpandWidth(bool expand) { return Make(kExpandWidth, 0, expand ? 1 : 0); }
rt::Ref<LayoutOption> LayoutOption::ExpandHeight(bool expand) { return Make(kExpandHeight, 0, expand ? 1 : 0); }

// --- entries ---------------------------------------------------------------------

const Rect GUILayoutEntry::kPlaceholderRect(0, 0, 1, 1);
// Nesting depth in spaces, shared by all entries while a tree is printed. GUILayoutGroup::ToString
// raises it around its children and lowers it again.
int32_t GUILayoutEntry::debugIndent = 0;

namespace
{
// Builds the one-line description used by both ToString methods: indent, style name, class name,
// placed span and size range per axis. A "+" after a range marks an axis that stretches.
std::string EntryLine(GUILayoutEntry& e)
{
    std::string name = "<no style>";
    if (e.style)
        name = "\"" + rt::ToUtf8(static_cast<System::String*>(e.style->get_name())) + "\"";
    char sizes[192];
    std::snprintf(sizes, sizeof sizes, " (x %g-%g, y %g-%g)  W %g-%g%s  H %g-%g%s", e.rect.m_XMin, e.rect.m_XMin + e.rect.m_Width, e.rect.m_YMin,
                  e.rect.m_YMin + e.rect.m_Height, e.minWidth, e.maxWidth, e.stretchWidth != 0 ? "+" : "", e.minHeight, e.maxHeight,
                  e.stretchHeight != 0 ? "+" : "");
    // The max with 0 keeps a negative indent from turning into a huge count in the cast to size_t.
    return std::string(static_cast<size_t>(std::max(0, GUILayoutEntry::debugIndent)), ' ') + name + " " + e.rt_class->name + sizes;
}
}  // namespace

rt::Ref<System::String> GUILayoutEntry::ToString() { return rt::NewString(EntryLine(*this).c_str()); }

// A null style is replaced by the none style here, since the margin getters dereference style
// without a test.
void GUILayoutEntry::Ctor(float minW, float maxW, float minH, float maxH, rt::Ref<GUIStyle> s)
{
    rect = Rect(0, 0, 0, 0);
    takesMargins = true;
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    set_style(s ? s : GUIStyle::get_none());
}

void GUILayoutEntry::Ctor(float minW, float maxW, float minH, float maxH, rt::Ref<GUIStyle> s, LayoutOptions* options)
{
    rect = Rect(0, 0, 0, 0);
    takesMargins = true;
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    set_style(s);
    // Options are applied after the style and the size arguments, so what they set has the last
    // word.
    AdoptOptions(options);
}

// Offset(1) supplies the margins, the space outside an entry. The group passes read Offset(2) for
// padding, the space inside.
int32_t GUILayoutEntry::leftMargin() { return style->Offset(1).left; }
int32_t GUILayoutEntry::rightMargin() { return style->Offset(1).right; }
int32_t GUILayoutEntry::topMargin() { return style->Offset(1).top; }
int32_t GUILayoutEntry::bottomMargin() { return style->Offset(1).bottom; }

// The base version just records the span. Groups call it for their own rectangle and then go on to
// place their children.
void GUILayoutEntry::PlaceHorizontal(float x, float width)
{
    rect.m_XMin = x;
    rect.m_Width = width;
}

void GUILayoutEntry::PlaceVertical(float y, float height)
{
    rect.m_YMin = y;
    rect.m_Height = height;
}

void GUILayoutEntry::AdoptStyle(rt::Ref<GUIStyle> s)
{
    // A fixed size in the style beats its stretch flag: fixedWidth 80 with stretchWidth set still
    // gives a weight of 0.
    stretchWidth = s->get_fixedWidth() == 0 && s->get_stretchWidth() != 0 ? 1 : 0;
    stretchHeight = s->get_fixedHeight() == 0 && s->get_stretchHeight() != 0 ? 1 : 0;
    style = s;
}

// Options are applied in array order, so a later one overrides an earlier one on the same axis. A
// null array leaves the entry untouched.
void GUILayoutEntry::AdoptOptions(LayoutOptions* options)
{
    if (options == nullptr)
        return;
    for (int32_t i = 0; i < options->get_Length(); ++i)
    {
        const LayoutOption& o = *(*options)[i];
        const float v = o.floatValue;
        switch (o.kind)
        {
            case LayoutOption::kWidth: minWidth = maxWidth = v; stretchWidth = 0; break;
            case LayoutOption::kHeight: minHeight = maxHeight = v; stretchHeight = 0; break;
            // A minimum pushes the maximum up when needed and leaves the stretch weight alone: a
            // range of 50-50 with a minimum of 80 becomes 80-80.
            case LayoutOption::kMinWidth: minWidth = v; maxWidth = std::max(maxWidth, v); break;
            // A maximum pulls the minimum down and also ends stretching, because a stretching
            // child may be given more than its maximum: 50-50 with a maximum of 30 becomes 30-30.
            case LayoutOption::kMaxWidth: maxWidth = v; minWidth = std::min(minWidth, v); stretchWidth = 0; break;
            case LayoutOption::kMinHeight: minHeight = v; maxHeight = std::max(maxHeight, v); break;
            case LayoutOption::kMaxHeight: maxHeight = v; minHeight = std::min(minHeight, v); stretchHeight = 0; break;
            case LayoutOption::kExpandWidth: stretchWidth = o.intValue; break;
            case LayoutOption::kExpandHeight: stretchHeight = o.intValue; break;
            // Kinds with no meaning for a single entry are passed over; kSpacing, for one, is
            // picked up by the group override.
            default: break;
        }
    }
    // A maximum of 0 means "not set" to the measuring code, so it must stay 0. Otherwise the
    // minimum wins: an entry created with the range 100-50 ends as 100-100.
    if (maxWidth != 0 && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0 && maxHeight < minHeight)
        maxHeight = minHeight;
}

// --- groups ----------------------------------------------------------------------

void GUILayoutGroup::Ctor()
{
    entries = rt::New<System::Collections::Generic::List<rt::Ref<GUILayoutEntry>>>();
    vertical = true;
    originAtZero = false;
    spacing = 0;
    isWindowRoot = false;
    // -1 marks a tree that belongs to no window; LayoutAll tests for it to choose how the root is
    // sized.
    windowId = -1;
    cursor = 0;
    // These starting values, like the children sizes below, last until a Measure that finds at
    // least one child. Measuring an empty group returns before it reaches them.
    stretchSumX = stretchSumY = 100;
    heightOptionGiven = widthOptionGiven = false;
    uniformSize = true;
    childrenMinWidth = childrenMaxWidth = childrenMinHeight = childrenMaxHeight = 100;
    ownLeftMargin = ownRightMargin = ownTopMargin = ownBottomMargin = 0;
    GUILayoutEntry::Ctor(0, 0, 0, 0, GUIStyle::get_none());
}

// The margins are copied into fields of the group because Measure may replace them with the
// margins of the children, which must not alter the shared style.
void GUILayoutGroup::AdoptStyle(rt::Ref<GUIStyle> s)
{
    GUILayoutEntry::AdoptStyle(s);
    const GUIStyle::Sides m = s->Offset(1);
    ownLeftMargin = m.left;
    ownRightMargin = m.right;
    ownTopMargin = m.top;
    ownBottomMargin = m.bottom;
}

// Lets the base class apply the sizes, then notes on which axis a size was requested, since
// Measure treats a group without a style differently when one was. Expand options set neither
// flag.
void GUILayoutGroup::AdoptOptions(LayoutOptions* options)
{
    if (options == nullptr)
        return;
    GUILayoutEntry::AdoptOptions(options);
    for (int32_t i = 0; i < options->get_Length(); ++i)
    {
        const LayoutOption& o = *(*options)[i];
        if (o.kind == LayoutOption::kWidth || o.kind == LayoutOption::kMinWidth || o.kind == LayoutOption::kMaxWidth)
            widthOptionGiven = true;
        else if (o.kind == LayoutOption::kHeight || o.kind == LayoutOption::kMinHeight || o.kind == LayoutOption::kMaxHeight)
            heightOptionGiven = true;
        else if (o.kind == LayoutOption::kSpacing)
            spacing = static_cast<float>(o.intValue);
    }
}

namespace
{
// The two sides, sizes and weights of one axis of an entry, so that the
// width and height passes share one body.
struct Axis
{
    bool h;
    // The accessors return references so that the passes can write through them as well as read.
    float& Min(GUILayoutEntry* e) const { return h ? e->minWidth : e->minHeight; }
    float& Max(GUILayoutEntry* e) const { return h ? e->maxWidth : e->maxHeight; }
    int32_t& Stretch(GUILayoutEntry* e) const { return h ? e->stretchWidth : e->stretchHeight; }
    int32_t Lead(GUILayoutEntry* e) const { return h ? e->leftMargin() : e->topMargin(); }
    int32_t Trail(GUILayoutEntry* e) const { return h ? e->rightMargin() : e->bottomMargin(); }
    void Measure(GUILayoutEntry* e) const { h ? e->MeasureWidth() : e->MeasureHeight(); }
    void Place(GUILayoutEntry* e, float at, float length) const { h ? e->PlaceHorizontal(at, length) : e->PlaceVertical(at, length); }
    int32_t PadLead(const GUIStyle::Sides& s) const { return h ? s.left : s.top; }
    int32_t PadTrail(const GUIStyle::Sides& s) const { return h ? s.right : s.bottom; }
};
}  // namespace

void GUILayoutGroup::MeasureWidth() { Measure(true); }
void GUILayoutGroup::MeasureHeight() { Measure(false); }
void GUILayoutGroup::PlaceHorizontal(float x, float width) { Place(true, x, width); }
void GUILayoutGroup::PlaceVertical(float y, float height) { Place(false, y, height); }

// Works out the size range of the group on one axis. Children are measured first, then combined by
// sum along the stacking direction or by maximum across it, and finally joined with padding,
// options and a fixed style size. The children totals and the stretch sum stay in fields because
// Place divides the space from them.
void GUILayoutGroup::Measure(bool horizontalAxis)
{
    const Axis a{horizontalAxis};
    const GUIStyle::Sides padding = style->Offset(2);
    float& childrenMin = horizontalAxis ? childrenMinWidth : childrenMinHeight;
    float& childrenMax = horizontalAxis ? childrenMaxWidth : childrenMaxHeight;
    int32_t& stretchSum = horizontalAxis ? stretchSumX : stretchSumY;
    const int32_t n = Count();
    if (n == 0)
    {
        // An empty group shrinks to its padding, even if options had given it a size.
        a.Min(this) = a.Max(this) = static_cast<float>(a.PadLead(padding) + a.PadTrail(padding));
        return;
    }
    childrenMin = childrenMax = 0;
    stretchSum = 0;
    int32_t leading = 0, trailing = 0;
    // Stacking along this axis: widths of a horizontal group, heights of a
    // vertical one.
    if (horizontalAxis != vertical)
    {
        int32_t lastMargin = 0;
        bool first = true;
        for (int32_t i = 0; i < n; ++i)
        {
            GUILayoutEntry* c = At(i);
            a.Measure(c);
            // A child that takes no margins adds its bare size, without spacing, and leaves
            // lastMargin alone, so the margins of the neighbours on its two sides still collapse
            // with each other.
            if (!c->takesMargins)
            {
                childrenMin += a.Min(c);
                childrenMax += a.Max(c);
            }
            else
            {
                // Adjoining margins collapse to the larger one: a trailing 4 next to a leading 6
                // gives a gap of 6, not 10. The first child contributes no leading margin here, as
                // that becomes the margin or padding of the group.
                const int32_t margin = first ? 0 : std::max(lastMargin, a.Lead(c));
                childrenMin += a.Min(c) + spacing + static_cast<float>(margin);
                childrenMax += a.Max(c) + spacing + static_cast<float>(margin);
                lastMargin = a.Trail(c);
                first = false;
            }
            stretchSum += a.Stretch(c);
        }
        // Each child that takes margins added one spacing, which is one more than the gaps between
        // them. Two children of 50 with margins of 4 and a spacing of 2 give 52 + 56 = 108, less 2
        // is 106.
        childrenMin -= spacing;
        childrenMax -= spacing;
        leading = a.Lead(At(0));
        trailing = lastMargin;
    }
    else
    {
        int32_t leadMin = 0, trailMin = 0;
        bool first = true;
        for (int32_t i = 0; i < n; ++i)
        {
            GUILayoutEntry* c = At(i);
            a.Measure(c);
            // Children that take no margins are still measured and still count for stretch, but
            // they don't influence the size across the group.
            if (c->takesMargins)
            {
                // The smallest margin on each side is common to these children, so it can be moved
                // out to the group itself.
                leadMin = first ? a.Lead(c) : std::min(leadMin, a.Lead(c));
                trailMin = first ? a.Trail(c) : std::min(trailMin, a.Trail(c));
                // The height pass of a side-by-side group adds no margins.
                const float margins = horizontalAxis ? static_cast<float>(a.Lead(c) + a.Trail(c)) : 0.0f;
                childrenMin = std::max(childrenMin, a.Min(c) + margins);
                childrenMax = std::max(childrenMax, a.Max(c) + margins);
                first = false;
            }
            stretchSum += a.Stretch(c);
        }
        if (horizontalAxis)
        {
            // Takes the common margins back out of the widest total. With widths 50 and 60 and
            // margins of 4 and 2 per side, the maximum of 58 and 64 is 64, and removing 2 + 2
            // leaves 60.
            childrenMin -= static_cast<float>(leadMin + trailMin);
            childrenMax -= static_cast<float>(leadMin + trailMin);
        }
        leading = leadMin;
        trailing = trailMin;
    }

    float padLead = 0, padTrail = 0;
    // The flag consulted is that of the other axis: the width pass looks at heightOptionGiven and
    // the height pass at widthOptionGiven.
    const bool otherOptionGiven = horizontalAxis ? heightOptionGiven : widthOptionGiven;
    // A group with no style and no such option is transparent: the outer margins of its children
    // become its own, and no padding is added. Otherwise the space is kept inside the group.
    if (style.Get() == GUIStyle::get_none().Get() && !otherOptionGiven)
    {
        (horizontalAxis ? ownLeftMargin : ownTopMargin) = leading;
        (horizontalAxis ? ownRightMargin : ownBottomMargin) = trailing;
    }
    else
    {
        // Padding and child margin collapse too: a padding of 6 and a margin of 4 make 6.
        padLead = static_cast<float>(std::max(a.PadLead(padding), leading));
        padTrail = static_cast<float>(std::max(a.PadTrail(padding), trailing));
    }
    // A minimum from the options is a floor that larger content can raise.
    a.Min(this) = std::max(a.Min(this), childrenMin + padLead + padTrail);
    // A maximum of 0 means nothing has capped this axis, so the range of the content applies and
    // the weights of the children make the group itself stretch. GUIScrollGroup zeroes both sizes
    // before measuring in order to get here. A preset maximum ends stretching instead.
    if (a.Max(this) == 0)
    {
        const int32_t styleStretch = horizontalAxis ? style->get_stretchWidth() : style->get_stretchHeight();
        a.Stretch(this) += stretchSum + (styleStretch != 0 ? 1 : 0);
        a.Max(this) = childrenMax + padLead + padTrail;
    }
    else
        a.Stretch(this) = 0;
    // Content can push the minimum past a preset maximum; raising the maximum keeps the range in
    // order for the clamps that use it later.
    a.Max(this) = std::max(a.Max(this), a.Min(this));
    const float fixedSize = horizontalAxis ? style->get_fixedWidth() : style->get_fixedHeight();
    // A fixed size in the style comes last and overrides content and options alike; 0 stands for
    // no fixed size.
    if (fixedSize != 0)
    {
        a.Min(this) = a.Max(this) = fixedSize;
        a.Stretch(this) = 0;
    }
}

// Stores the span of the group on one axis and divides it among the children. Measure must have
// run on the same axis before, as the children totals and ranges come from there.
void GUILayoutGroup::Place(bool horizontalAxis, float at, float length)
{
    const Axis a{horizontalAxis};
    if (horizontalAxis)
        GUILayoutEntry::PlaceHorizontal(at, length);
    else
        GUILayoutEntry::PlaceVertical(at, length);
    const int32_t n = Count();
    if (!horizontalAxis && n == 0)
        return;
    // Children of areas, windows and scroll views get coordinates relative to their container. The
    // rectangle stored above keeps the real position.
    if (originAtZero)
        at = 0;
    const bool isNone = style.Get() == GUIStyle::get_none().Get();
    const GUIStyle::Sides padding = style->Offset(2);
    if (horizontalAxis != vertical)
    {
        // With the none style the margins of the outer children already lie outside the group, so
        // nothing is taken off the span.
        if (!isNone)
        {
            float lead = static_cast<float>(a.PadLead(padding)), trail = static_cast<float>(a.PadTrail(padding));
            if (n > 0)
            {
                lead = std::max(lead, static_cast<float>(a.Lead(At(0))));
                trail = std::max(trail, static_cast<float>(a.Trail(At(n - 1))));
            }
            at += lead;
            length -= lead + trail;
        }
        const float childrenMin = horizontalAxis ? childrenMinWidth : childrenMinHeight;
        const float childrenMax = horizontalAxis ? childrenMaxWidth : childrenMaxHeight;
        const int32_t stretchSum = horizontalAxis ? stretchSumX : stretchSumY;
        const float available = length - spacing * static_cast<float>(n - 1);
        // Says how far all children move from minimum towards maximum. Two children of 50-100 in
        // 150 units, without margins or spacing, give (150 - 100) / (200 - 100) = 0.5, so each
        // gets 75. Equal totals are handled apart to avoid dividing by zero.
        const float t = childrenMin == childrenMax ? 0.0f : std::clamp((available - childrenMin) / (childrenMax - childrenMin), 0.0f, 1.0f);
        // Space beyond the maximum total is shared by weight: 260 units for a maximum of 200 and a
        // stretch sum of 3 give 20 per unit of weight. With no stretching child it is left empty
        // at the end.
        const float extra = available > childrenMax && stretchSum > 0 ? (available - childrenMax) / static_cast<float>(stretchSum) : 0.0f;
        int32_t lastMargin = 0;
        bool first = true;
        for (int32_t i = 0; i < n; ++i)
        {
            GUILayoutEntry* c = At(i);
            const float size = a.Min(c) + (a.Max(c) - a.Min(c)) * t + extra * static_cast<float>(a.Stretch(c));
            if (c->takesMargins)
            {
                // The margin rule has to match the one in Measure, or the children would not add
                // up to the totals used above.
                const int32_t margin = std::max(lastMargin, first ? 0 : a.Lead(c));
                lastMargin = a.Trail(c);
                first = false;
                at += static_cast<float>(margin);
            }
            // The child gets rounded numbers, but the running position keeps its fraction so that
            // errors don't build up: three children of 33.33 land at 0, 33 and 67.
            a.Place(c, RoundHalfEven(at), RoundHalfEven(size));
            at += size + spacing;
        }
        return;
    }
    const int32_t ownLead = horizontalAxis ? ownLeftMargin : ownTopMargin, ownTrail = horizontalAxis ? ownRightMargin : ownBottomMargin;
    // Across the stacking direction a group without a style counts its own margins back in, and
    // each child then takes its own margins off this outer span.
    const float outer = length + static_cast<float>(ownLead + ownTrail);
    for (int32_t i = 0; i < n; ++i)
    {
        GUILayoutEntry* c = At(i);
        float childAt, childLength;
        if (isNone)
        {
            // With the group at 10 and an own leading margin of 2, a child whose leading margin is
            // 4 starts at 12. A child with exactly the common margin lines up with the edge of the
            // group.
            childAt = at - static_cast<float>(ownLead) + static_cast<float>(a.Lead(c));
            childLength = outer - static_cast<float>(a.Lead(c) + a.Trail(c));
        }
        else
        {
            // In a styled group a child is inset by the larger of its margin and the padding, as
            // in Measure.
            const float lead = static_cast<float>(std::max(a.Lead(c), a.PadLead(padding)));
            const float trail = static_cast<float>(std::max(a.Trail(c), a.PadTrail(padding)));
            childAt = at + lead;
            childLength = length - trail - lead;
        }
        // A child without stretch is held to its range, so one of 50-80 in a span of 200 gets 80,
        // while a stretching child takes the full span. The inner max keeps the upper bound from
        // falling below the lower one, for which std::clamp is undefined.
        if (a.Stretch(c) == 0)
            childLength = std::clamp(childLength, a.Min(c), std::max(a.Min(c), a.Max(c)));
        a.Place(c, childAt, childLength);
    }
}

rt::Ref<System::String> GUILayoutGroup::ToString()
{
    char tail[64];
    std::snprintf(tail, sizeof tail, " children min height %g", childrenMinHeight);
    std::string text = EntryLine(*this) + tail;
    // Nested groups print through this same method, so each level ends up 4 spaces deeper.
    debugIndent += 4;
    for (int32_t i = 0; i < Count(); ++i)
        text += "\n" + rt::ToUtf8(At(i)->ToString().Get());
    debugIndent -= 4;
    return rt::NewString(text.c_str());
}

// Hands out the entries in the order in which they were added. Running past the end means that
// this event asked for more controls than the layout event declared, which raises an exception
// instead of returning a wrong rectangle.
GUILayoutEntry* GUILayoutGroup::NextEntry()
{
    if (cursor >= Count())
    {
        const std::string message = "Getting control " + std::to_string(cursor) + "'s position in a group with only " +
                                    std::to_string(Count()) + " controls when doing " +
                                    std::to_string(Event::get_current() ? Event::get_current()->get_rawType() : -1) +
                                    "\nAborting";
        rt::RaiseNamed("System", "ArgumentException", message.c_str());
    }
    return At(cursor++);
}

// Looks one entry behind the cursor without moving it: after three controls the cursor is 3 and
// the answer is entry 2. Unlike NextEntry, it logs its failures and returns the placeholder.
Rect GUILayoutGroup::LastPlacedRect()
{
    if (cursor == 0)
    {
        Debug::LogError(rt::NewString("You cannot call GetLast immediately after beginning a group."));
        return kPlaceholderRect;
    }
    if (cursor <= Count())
        return At(cursor - 1)->rect;
    const std::string message = "Getting control " + std::to_string(cursor) + "'s position in a group with only " +
                                std::to_string(Count()) + " controls when doing " +
                                std::to_string(Event::get_current() ? Event::get_current()->get_type() : -1);
    Debug::LogError(rt::NewString(message.c_str()));
    return kPlaceholderRect;
}

// --- wrapped text ----------------------------------------------------------------

void WrappedTextEntry::Ctor(rt::Ref<GUIStyle> s, rt::Ref<GUIContent> c, LayoutOptions* options)
{
    // Sizes start at 0, which stands for "still open"; whatever the options leave at 0 is filled
    // in from the text while measuring.
    GUILayoutEntry::Ctor(0, 0, 0, 0, s);
    // Measuring happens after the call that created the entry has returned, so it holds a
    // GUIContent of its own. Later changes to the fields of the caller's object don't reach it.
    content = rt::New<GUIContent>();
    content->m_Text = c ? c->m_Text : nullptr;
    content->m_Image = c ? c->m_Image : nullptr;
    content->m_Tooltip = c ? c->m_Tooltip : nullptr;
    AdoptOptions(options);
    // MeasureHeight overwrites minHeight and maxHeight, so the heights from the options are kept
    // apart. Without them a second measurement would take the first result for an option.
    fixedMinHeight = minHeight;
    fixedMaxHeight = maxHeight;
}

void WrappedTextEntry::MeasureWidth()
{
    // When the options set both ends there is nothing left to ask the style.
    if (minWidth != 0 && maxWidth != 0)
        return;
    float lo = 0, hi = 0;
    style->Internal_CalcMinMaxWidth_Injected(content.Get(), &lo, &hi);
    // Rounded up so that the text doesn't get a fraction less than it needs: 41.2 becomes 42.
    lo = std::ceil(lo);
    hi = std::ceil(hi);
    if (minWidth == 0)
        minWidth = lo;
    if (maxWidth == 0)
        maxWidth = hi;
}

// The height depends on rect.m_Width, so PlaceHorizontal must have run first. This is why the
// layout functions finish the horizontal axis before they measure heights.
void WrappedTextEntry::MeasureHeight()
{
    if (fixedMinHeight != 0 && fixedMaxHeight != 0)
        return;
    const float h = style->Internal_CalcHeight(content.Get(), rect.m_Width);
    minHeight = fixedMinHeight == 0 ? h : fixedMinHeight;
    maxHeight = fixedMaxHeight == 0 ? h : fixedMaxHeight;
}

// --- records ---------------------------------------------------------------------

void LayoutRecord::Ctor()
{
    root = rt::New<GUILayoutGroup>();
    groupStack = rt::New<System::Collections::Generic::List<rt::Ref<GUILayoutGroup>>>();
    freeGroups = rt::New<GUILayoutGroup>();
    // The root is also the bottom element of the stack, so that EndGroup finds it again when the
    // last nested group closes.
    groupStack->Add(root);
}

namespace
{
typedef System::Collections::Generic::Dictionary<int32_t, rt::Ref<LayoutRecord>> Records;
// Owners and windows have separate tables, so an owner and a window with the same number keep
// different trees. g_Current is the working record that the layout calls operate on.
rt::Ref<Records> g_ByOwner, g_ByWindow;
rt::Ref<LayoutRecord> g_Current;

float ScreenWidthPoints() { return static_cast<float>(Screen::get_width()) / GUIUtility::get_pixelsPerPoint(); }
float ScreenHeightPoints() { return static_cast<float>(Screen::get_height()) / GUIUtility::get_pixelsPerPoint(); }

int32_t EventType()
{
    rt::Ref<Event> e = Event::get_current();
    // Without a current event the code behaves as in a layout event and builds entries.
    return e ? e->get_type() : Event::kLayout;
}

GUILayoutGroup* Root() { return GUILayoutUtilityCalls::Current()->root.Get(); }

// Stack top and root change together: callers look just at root, and EndGroup restores it from the
// stack.
void Push(rt::Ref<GUILayoutGroup> group)
{
    LayoutRecord* current = GUILayoutUtilityCalls::Current();
    current->groupStack->Add(group);
    current->root = group;
}

// Replaces the tree of a record at the start of a layout event. Record and current end up sharing
// the same root, stack and free groups, so entries added through current are found again in the
// record at the next event.
void FreshTree(LayoutRecord* record, rt::Ref<GUILayoutGroup> root)
{
    LayoutRecord* current = GUILayoutUtilityCalls::Current();
    record->root = current->root = root;
    current->groupStack->Clear();
    record->groupStack = current->groupStack;
    current->groupStack->Add(root);
    record->freeGroups = current->freeGroups = rt::New<GUILayoutGroup>();
}
}  // namespace

// The layout functions read the screen size through these pointers, so another source can be
// installed without changing them.
float (*GUILayoutUtilityCalls::s_ScreenWidth)() = &ScreenWidthPoints;
float (*GUILayoutUtilityCalls::s_ScreenHeight)() = &ScreenHeightPoints;

// Creates the record on first use, so callers need no null check.
LayoutRecord* GUILayoutUtilityCalls::Current()
{
    if (!g_Current)
        g_Current = rt::New<LayoutRecord>();
    return g_Current.Get();
}

// Finds or creates the record for an id and points current at its parts. These are shared
// references rather than copies of the tree; only FreshTree swaps in a new one.
rt::Ref<LayoutRecord> GUILayoutUtilityCalls::SelectLayoutRecord(int32_t id, bool isWindow)
{
    rt::Ref<Records>& table = isWindow ? g_ByWindow : g_ByOwner;
    if (!table)
        table = rt::New<Records>();
    rt::Ref<LayoutRecord> record;
    if (!table->TryGetValue(id, &record))
    {
        record = rt::New<LayoutRecord>();
        table->set_Item(id, record);
    }
    LayoutRecord* current = Current();
    current->root = record->root;
    current->groupStack = record->groupStack;
    current->freeGroups = record->freeGroups;
    return record;
}

// A layout event starts an empty tree; any other event goes on with the one the owner built last.
void GUILayoutUtilityCalls::BeginOwnerLayout(int32_t instanceID)
{
    rt::Ref<LayoutRecord> record = SelectLayoutRecord(instanceID, false);
    if (EventType() == Event::kLayout)
        FreshTree(record.Get(), rt::New<GUILayoutGroup>());
}

void GUILayoutUtilityCalls::BeginWindowLayout(int32_t windowID, rt::Ref<GUIStyle> style, LayoutOptions* options)
{
    rt::Ref<LayoutRecord> record = SelectLayoutRecord(windowID, true);
    if (EventType() != Event::kLayout)
        return;
    // The root gets its style, id and options before FreshTree makes it current, so that measuring
    // later finds them in place.
    rt::Ref<GUILayoutGroup> root = rt::New<GUILayoutGroup>();
    root->set_style(style);
    root->windowId = windowID;
    root->AdoptOptions(options);
    FreshTree(record.Get(), root);
}

rt::Ref<GUILayoutGroup> GUILayoutUtilityCalls::CreateGroupOfType(rt::RuntimeClass* groupClass)
{
    rt::RuntimeClass* base = rt::ClassOf<GUILayoutGroup>();
    // The check comes before the allocation because the result is cast to GUILayoutGroup without a
    // further test.
    if (groupClass == nullptr || (groupClass != base && !RuntimeClassIsSubclassOf(groupClass, base, false)))
    {
        const std::string message = "LayoutGroup of type " + (groupClass != nullptr ? groupClass->name : std::string("null")) +
                                    " can't be created: it is not a GUILayoutGroup";
        rt::RaiseNamed("System", "ArgumentException", message.c_str());
    }
    rt::Ref<System::Object> made = rt::NewObject(groupClass);
    // Allocation and construction are separate steps here, and an exception from the constructor
    // is passed on to the caller.
    RuntimeException* raised = nullptr;
    RuntimeObjectInit(made.Get(), &raised);
    if (raised != nullptr)
        rt::RaiseObject(raised);
    return rt::Ref<GUILayoutGroup>(static_cast<GUILayoutGroup*>(made.Get()));
}

// Opens a group inside the current one. While building it creates the group and adds it to the
// parent; otherwise it fetches the group stored at the same place in the sequence. Either way the
// group becomes the new root.
rt::Ref<GUILayoutGroup> GUILayoutUtilityCalls::BeginGroup(rt::Ref<GUIStyle> style, LayoutOptions* options, rt::RuntimeClass* groupClass)
{
    const int32_t type = EventType();
    rt::Ref<GUILayoutGroup> group;
    // kUsed goes with the building branch, in step with GetRect, which for that event returns the
    // placeholder and doesn't move the cursor.
    if (type == Event::kLayout || type == Event::kUsed)
    {
        group = CreateGroupOfType(groupClass);
        group->set_style(style);
        group->AdoptOptions(options);
        Root()->AddEntry(group);
    }
    else
    {
        // The cast yields null when the next stored entry is a plain control, which means the
        // calls of this event differ from those of the layout event.
        group = dynamic_cast<GUILayoutGroup*>(Root()->NextEntry());
        if (!group)
        {
            const std::string message = "GUILayout: Mismatched LayoutGroup." + std::to_string(type);
            rt::RaiseNamed("System", "ArgumentException", message.c_str());
        }
        // Reading restarts at the first child, since the same tree serves several events.
        group->RewindCursor();
    }
    Push(group);
    return group;
}

// Works like BeginGroup, except that the group goes into freeGroups. An area therefore takes no
// room among the controls around it and is laid out on its own by LayoutFreeGroups.
rt::Ref<GUILayoutGroup> GUILayoutUtilityCalls::BeginAreaGroup(rt::Ref<GUIStyle> style, rt::RuntimeClass* groupClass)
{
    const int32_t type = EventType();
    rt::Ref<GUILayoutGroup> group;
    GUILayoutGroup* holder = Current()->freeGroups.Get();
    if (type == Event::kLayout || type == Event::kUsed)
    {
        group = CreateGroupOfType(groupClass);
        group->set_style(style);
        holder->AddEntry(group);
    }
    else
    {
        group = dynamic_cast<GUILayoutGroup*>(holder->NextEntry());
        if (!group)
        {
            const std::string message = "GUILayout: Mismatched LayoutGroup." + std::to_string(type);
            rt::RaiseNamed("System", "ArgumentException", message.c_str());
        }
        group->RewindCursor();
    }
    Push(group);
    return group;
}

void GUILayoutUtilityCalls::EndGroup()
{
    LayoutRecord* current = Current();
    const int32_t n = current->groupStack->get_Count();
    if (n == 0)
    {
        Debug::LogError(rt::NewString("You are pushing more GUIClips than you are popping. Make sure they are balanced."));
        return;
    }
    current->groupStack->RemoveAt(n - 1);
    // With two groups on the stack, the second is removed and item 0 becomes root. Removing the
    // last one leaves a new empty group, so root doesn't become null.
    current->root = n > 1 ? current->groupStack->get_Item(n - 2) : rt::New<GUILayoutGroup>();
}

// While building, records a control and returns a placeholder; in later events returns the
// position worked out for it. The caller can thus run the same drawing code in both cases.
Rect GUILayoutUtilityCalls::GetRect(rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, LayoutOptions* options)
{
    GUIUtility::EnsureInsideOnGUI();
    const int32_t type = EventType();
    if (type == Event::kUsed)
        return GUILayoutEntry::kPlaceholderRect;
    if (type != Event::kLayout)
        return Root()->NextEntry()->rect;
    // Wrapping text can't be sized yet because its width isn't known, so its entry does the
    // measuring later.
    if (style->HeightDependsOnWidth())
    {
        rt::Ref<WrappedTextEntry> entry = rt::New<WrappedTextEntry>(style, content, options);
        Root()->AddEntry(entry);
        return GUILayoutEntry::kPlaceholderRect;
    }
    // Just the maximum options limit the size the style computes. The entry constructor below
    // applies the full list, including these.
    Vector2 constraint(0, 0), size;
    if (options != nullptr)
        for (int32_t i = 0; i < options->get_Length(); ++i)
        {
            const LayoutOption& o = *(*options)[i];
            if (o.kind == LayoutOption::kMaxWidth)
                constraint.x = o.floatValue;
            else if (o.kind == LayoutOption::kMaxHeight)
                constraint.y = o.floatValue;
        }
    style->Internal_CalcSizeWithConstraints_Injected(content.Get(), &constraint, &size);
    // The computed size serves as both minimum and maximum, so the control is rigid unless its
    // style or an option lets it stretch.
    rt::Ref<GUILayoutEntry> entry = rt::New<GUILayoutEntry>(size.x, size.x, size.y, size.y, style, options);
    Root()->AddEntry(entry);
    return GUILayoutEntry::kPlaceholderRect;
}

Rect GUILayoutUtilityCalls::GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, rt::Ref<GUIStyle> style,
                                    LayoutOptions* options)
{
    const int32_t type = EventType();
    if (type == Event::kUsed)
        return GUILayoutEntry::kPlaceholderRect;
    if (type != Event::kLayout)
        return Root()->NextEntry()->rect;
    rt::Ref<GUILayoutEntry> entry = rt::New<GUILayoutEntry>(minWidth, maxWidth, minHeight, maxHeight, style, options);
    Root()->AddEntry(entry);
    return GUILayoutEntry::kPlaceholderRect;
}

Rect GUILayoutUtilityCalls::GetLastRect()
{
    const int32_t type = EventType();
    // In these events the entries have no final position to report, so the placeholder stands in.
    if (type == Event::kLayout || type == Event::kUsed)
        return GUILayoutEntry::kPlaceholderRect;
    return Root()->LastPlacedRect();
}

// Runs after the controls of a layout event have been declared. The order is fixed: measure
// widths, place widths, measure heights, place heights, because the height of wrapped text follows
// from its width.
void GUILayoutUtilityCalls::LayoutAll()
{
    GUILayoutGroup* root = Root();
    if (root->windowId == -1)
    {
        root->MeasureWidth();
        // The root gets no more than its measured maximum, so content of 300 on a screen of 800 is
        // laid out in 300. LayoutToScreen gives it the whole screen instead.
        root->PlaceHorizontal(0, std::min(s_ScreenWidth(), root->maxWidth));
        root->MeasureHeight();
        root->PlaceVertical(0, std::min(s_ScreenHeight(), root->maxHeight));
    }
    else
        LayoutOneGroup(root);
    // Free groups come from the current record and are laid out separately, so their sizes don't
    // affect the root.
    LayoutFreeGroups(Current()->freeGroups.Get());
}

void GUILayoutUtilityCalls::LayoutToScreen()
{
    GUILayoutGroup* root = Current()->root.Get();
    if (root == nullptr)
    {
        Debug::LogError(rt::NewString("GUILayout: no layout to place on the screen."));
        return;
    }
    root->MeasureWidth();
    root->PlaceHorizontal(0, s_ScreenWidth());
    root->MeasureHeight();
    root->PlaceVertical(0, s_ScreenHeight());
    LayoutFreeGroups(Current()->freeGroups.Get());
}

void GUILayoutUtilityCalls::LayoutFreeGroups(GUILayoutGroup* holder)
{
    for (int32_t i = 0; i < holder->Count(); ++i)
    {
        auto* group = dynamic_cast<GUILayoutGroup*>(holder->At(i));
        if (group == nullptr)
            rt::RaiseNamed("System", "InvalidCastException", "A free layout entry is not a group.");
        LayoutOneGroup(group);
    }
    // Puts the cursor back to the first area, ready for the events that read the areas in turn.
    holder->RewindCursor();
}

void GUILayoutUtilityCalls::LayoutOneGroup(GUILayoutGroup* group)
{
    if (!group->isWindowRoot)
    {
        // The range is saved first because measuring overwrites it. An area preset to 200-200
        // whose content needs 250 measures as 250, and the clamp brings it back to 200.
        const float minW = group->minWidth, maxW = group->maxWidth;
        group->MeasureWidth();
        group->PlaceHorizontal(group->rect.m_XMin, std::clamp(group->maxWidth, minW, std::max(minW, maxW)));
        const float minH = group->minHeight, maxH = group->maxHeight;
        group->MeasureHeight();
        group->PlaceVertical(group->rect.m_YMin, std::clamp(group->maxHeight, minH, std::max(minH, maxH)));
        return;
    }
    group->MeasureWidth();
    Rect window;
    // A window starts from its present rectangle, limited to what the content allows: a width of
    // 300 against a range of 350-400 becomes 350.
    GUILayoutUtility::Internal_GetWindowRect_Injected(group->windowId, &window);
    group->PlaceHorizontal(window.m_XMin, std::clamp(window.m_Width, group->minWidth, std::max(group->minWidth, group->maxWidth)));
    group->MeasureHeight();
    group->PlaceVertical(window.m_YMin, std::clamp(window.m_Height, group->minHeight, std::max(group->minHeight, group->maxHeight)));
    // Hands the fitted rectangle back, so the window itself takes the size that its content was
    // laid out for.
    GUILayoutUtility::Internal_MoveWindow_Injected(group->windowId, &group->rect);
}

rt::Ref<GUIStyle> GUILayoutUtilityCalls::SpacerStyle()
{
    rt::Ref<GUIStyle> spacer = GUIStyle::MakeForProcess(2);
    // Clears the stretch of the style, so that a spacer stretches just where the option passed
    // along with it says so.
    spacer->set_stretchWidth(0);
    return spacer;
}

// --- GUILayout -------------------------------------------------------------------

namespace
{
// Takes a pointer to member so that one helper serves the different styles of a skin. Without a
// skin it falls back to the none style.
rt::Ref<GUIStyle> SkinSlot(rt::Ref<GUIStyle> GUISkin::*slot)
{
    rt::Ref<GUISkin> skin = GUI::get_skin();
    return skin ? skin.Get()->*slot : GUIStyle::get_none();
}

bool IsNone(const rt::Ref<GUIContent>& content, const rt::Ref<GUIStyle>& style)
{
    // Compares identity, not content: an empty GUIContent that isn't the shared none object still
    // gets its box drawn.
    return content.Get() == GUIContent::get_none().Get() && style.Get() == GUIStyle::get_none().Get();
}

void BeginStack(bool vertical, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, LayoutOptions* options)
{
    GUIUtility::EnsureInsideOnGUI();
    rt::Ref<GUILayoutGroup> group = GUILayoutUtilityCalls::BeginGroup(style, options, rt::ClassOf<GUILayoutGroup>());
    // Set after the group is opened but before any child is added, and in time for measuring,
    // which reads the stacking direction from it.
    group->vertical = vertical;
    if (!IsNone(content, style))
        GUI::Box(group->rect, content, style);
}
}  // namespace

// Prepares the layout root of a window and then calls the user's function, whose controls land in
// that root. In a layout event it configures the root; in others it rewinds the cursor so the
// controls are matched from the first one.
void WindowLayoutClosure::DoWindow(int32_t id)
{
    rt::Ref<GUILayoutGroup> root = GUILayoutUtilityCalls::Current()->root;
    if (EventType() == Event::kLayout)
    {
        root->originAtZero = true;
        root->rect = screenRect;
        if (options)
            root->AdoptOptions(options.Get());
        // This flag makes LayoutOneGroup fit the group to the window rectangle, and the id that
        // follows makes LayoutAll take that route.
        root->isWindowRoot = true;
        root->windowId = id;
        root->set_style(style);
    }
    else
        root->RewindCursor();
    if (function)
        function->Invoke(id);
}

// Plain function that a WindowFunction can hold as its method. The closure arrives as an untyped
// target, and a target of another type is ignored.
void WindowLayoutClosure::Run(System::Object* closure, int32_t id)
{
    if (auto* self = dynamic_cast<WindowLayoutClosure*>(closure))
        self->DoWindow(id);
}

// The user's function is not passed on directly. It is wrapped in a closure that also carries the
// rectangle, options and style, because the root has to be set up inside the window call, before
// any control is declared.
Rect GUILayout::Window(int32_t id, Rect screenRect, rt::Ref<WindowFunction> function, rt::Ref<System::String> text, LayoutOptions* options)
{
    GUIUtility::EnsureInsideOnGUI();
    rt::Ref<GUIContent> title = GUIContent::TempText(text);
    rt::Ref<GUIStyle> style = SkinSlot(&GUISkin::window);
    rt::Ref<WindowLayoutClosure> closure = rt::New<WindowLayoutClosure>();
    closure->function = function;
    closure->screenRect = screenRect;
    closure->options = options;
    closure->style = style;
    rt::Ref<WindowFunction> bound = rt::New<WindowFunction>();
    bound->m_Target = closure.Get();
    bound->m_Method = &WindowLayoutClosure::Run;
    return GUI::DoWindow(id, screenRect, bound, title, style, false);
}

void GUILayout::Label(rt::Ref<System::String> text, LayoutOptions* options)
{
    GUIUtility::EnsureInsideOnGUI();
    Label(GUIContent::TempText(text), SkinSlot(&GUISkin::label), options);
}

void GUILayout::Label(rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, LayoutOptions* options)
{
    GUIUtility::EnsureInsideOnGUI();
    // The pattern of the automatic controls: GetRect records or looks up the position, and the
    // matching GUI call uses the same content and style that were measured.
    GUI::Label(GUILayoutUtilityCalls::GetRect(content, style, options), content, style);
}

bool GUILayout::Button(rt::Ref<System::String> text, LayoutOptions* options)
{
    GUIUtility::EnsureInsideOnGUI();
    return Button(GUIContent::TempText(text), SkinSlot(&GUISkin::button), options);
}

bool GUILayout::Button(rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, LayoutOptions* options)
{
    GUIUtility::EnsureInsideOnGUI();
    return GUI::Button(GUILayoutUtilityCalls::GetRect(content, style, options), content, style);
}

bool GUILayout::Toggle(bool value, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, LayoutOptions* options)
{
    GUIUtility::EnsureInsideOnGUI();
    return GUI::Toggle(GUILayoutUtilityCalls::GetRect(content, style, options), value, content, style);
}

void GUILayout::FlexibleSpace()
{
    GUIUtility::EnsureInsideOnGUI();
    GUILayoutGroup* root = Root();
    // The space grows in the stacking direction of the enclosing group, so the same call pushes
    // sideways in a row and downwards in a column.
    rt::Ref<LayoutOption> option = root->vertical ? LayoutOption::ExpandHeight(true) : LayoutOption::ExpandWidth(true);
    // A weight this large lets the space take almost all the surplus: next to a sibling of weight
    // 1, it gets 10000 of 10001 parts. Two such spaces share the surplus equally.
    option->intValue = 10000;
    rt::Ref<LayoutOptions> options = rt::NewArray<rt::Ref<LayoutOption>>(1);
    (*options)[0] = option;
    // The returned rectangle isn't needed, but the call is: outside the layout event it moves the
    // cursor past the spacer.
    GUILayoutUtilityCalls::GetRect(0, 0, 0, 0, GUILayoutUtilityCalls::SpacerStyle(), options.Get());
    // Just in a layout event is the last entry the one added above. Turning margins off keeps the
    // spacer from adding margin or spacing of its own.
    if (EventType() == Event::kLayout)
        root->At(root->Count() - 1)->takesMargins = false;
}

void GUILayout::BeginHorizontal(LayoutOptions* options) { BeginStack(false, GUIContent::get_none(), GUIStyle::get_none(), options); }
void GUILayout::BeginHorizontal(rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, LayoutOptions* options)
{
    BeginStack(false, content, style, options);
}
// Closing a row and closing a column are the same step: both pop the innermost open group,
// whatever its direction.
void GUILayout::EndHorizontal() { GUILayoutUtilityCalls::EndGroup(); }
void GUILayout::BeginVertical(LayoutOptions* options) { BeginStack(true, GUIContent::get_none(), GUIStyle::get_none(), options); }
void GUILayout::BeginVertical(rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, LayoutOptions* options)
{
    BeginStack(true, content, style, options);
}
void GUILayout::EndVertical() { GUILayoutUtilityCalls::EndGroup(); }

void GUILayout::BeginArea(Rect screenRect) { BeginArea(screenRect, GUIContent::get_none(), GUIStyle::get_none()); }

void GUILayout::BeginArea(Rect screenRect, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style)
{
    GUIUtility::EnsureInsideOnGUI();
    rt::Ref<GUILayoutGroup> group = GUILayoutUtilityCalls::BeginAreaGroup(style, rt::ClassOf<GUILayoutGroup>());
    if (EventType() == Event::kLayout)
    {
        group->originAtZero = true;
        // Equal minimum and maximum pin the area to the requested size; LayoutOneGroup saves this
        // range before it measures the content.
        group->minWidth = group->maxWidth = screenRect.m_Width;
        group->minHeight = group->maxHeight = screenRect.m_Height;
        // The corner moves to the requested position while the far edges stay where they were. The
        // final width and height are written by LayoutOneGroup, which reads just the corner from
        // this rectangle.
        const float right = group->rect.m_XMin + group->rect.m_Width, bottom = group->rect.m_YMin + group->rect.m_Height;
        group->rect = Rect(screenRect.m_XMin, screenRect.m_YMin, right - screenRect.m_XMin, bottom - screenRect.m_YMin);
    }
    GUI::BeginGroup(group->rect, content, style);
}

void GUILayout::EndArea()
{
    GUIUtility::EnsureInsideOnGUI();
    if (EventType() == Event::kUsed)
        return;
    LayoutRecord* current = GUILayoutUtilityCalls::Current();
    const int32_t n = current->groupStack->get_Count();
    if (n > 0)
        current->groupStack->RemoveAt(n - 1);
    // With two entries on the stack, item 0 becomes root again. When the last entry is popped,
    // root keeps its value, whereas EndGroup would put a new group there.
    if (n > 1)
        current->root = current->groupStack->get_Item(n - 2);
    GUI::EndGroup();
}

// --- scrolling groups ------------------------------------------------------------

namespace
{
constexpr float kScrollGroupMinimum = 32;

// A scrolling axis asks at most 32 points of its parent unless an option
// or style had set its size range.
void LimitScrollingAxis(float& min, float& max, int32_t& stretch, float rememberedMin, float rememberedMax)
{
    // Content of 300-500 without options asks for 32-500 and may still stretch. With a height
    // option of 200 the remembered range is 200-200, so the result is 200-200 without stretch.
    if (min > kScrollGroupMinimum)
        min = kScrollGroupMinimum;
    if (rememberedMin != 0)
        min = rememberedMin;
    if (rememberedMax != 0)
    {
        max = rememberedMax;
        stretch = 0;
    }
}
}  // namespace

void GUIScrollGroup::Ctor()
{
    // The base part is set up first, as it creates the entry list and the default style that the
    // group methods rely on.
    GUILayoutGroup::Ctor();
    contentMinWidth = contentMaxWidth = contentMinHeight = contentMaxHeight = 0;
    viewWidth = viewHeight = 0;
    scrollsHorizontally = scrollsVertically = true;
    showsHorizontalBar = showsVerticalBar = false;
    horizontalBarStyle = verticalBarStyle = GUIStyle::get_none();
}

// Measures the content as if no option had been given and keeps that range for placing. It then
// reports a limited range to the parent, so a wide content doesn't force the surroundings to be
// wide.
void GUIScrollGroup::MeasureWidth()
{
    const float rememberedMin = minWidth, rememberedMax = maxWidth;
    if (scrollsHorizontally)
        minWidth = maxWidth = 0;
    GUILayoutGroup::MeasureWidth();
    contentMinWidth = minWidth;
    contentMaxWidth = maxWidth;
    if (scrollsHorizontally)
        LimitScrollingAxis(minWidth, maxWidth, stretchWidth, rememberedMin, rememberedMax);
}

// Decides whether the content fits the visible width. When it doesn't, the content is laid out at
// its minimum width and scrolls; viewWidth holds the width of the content, rect the width of the
// frame.
void GUIScrollGroup::PlaceHorizontal(float x, float width)
{
    const float usable = showsVerticalBar ? width - verticalBarStyle->get_fixedWidth() - static_cast<float>(verticalBarStyle->Offset(1).left) : width;
    // With a frame of 200 and a vertical bar of 15 with a left margin of 1, 184 remain. Content
    // that needs at least 300 then gets a horizontal bar and a view width of 300.
    if (scrollsHorizontally && usable < contentMinWidth)
    {
        showsHorizontalBar = true;
        minWidth = contentMinWidth;
        maxWidth = contentMaxWidth;
        GUILayoutGroup::PlaceHorizontal(x, contentMinWidth);
        // The base call stored the content width in rect, so the frame width has to be written
        // back, since the parent placed the group with that.
        rect.m_Width = width;
        viewWidth = contentMinWidth;
        return;
    }
    showsHorizontalBar = false;
    if (scrollsHorizontally)
    {
        minWidth = contentMinWidth;
        maxWidth = contentMaxWidth;
    }
    GUILayoutGroup::PlaceHorizontal(x, usable);
    rect.m_Width = width;
    viewWidth = usable;
}

void GUIScrollGroup::MeasureHeight()
{
    const float rememberedMin = minHeight, rememberedMax = maxHeight;
    if (scrollsVertically)
        minHeight = maxHeight = 0;
    GUILayoutGroup::MeasureHeight();
    contentMinHeight = minHeight;
    contentMaxHeight = maxHeight;
    // The bar is added after the content height was stored, so it enlarges the request to the
    // parent but not the content. PlaceHorizontal has settled by now whether the bar is shown.
    if (showsHorizontalBar)
    {
        const float bar = horizontalBarStyle->get_fixedHeight() + static_cast<float>(horizontalBarStyle->Offset(1).top);
        minHeight += bar;
        maxHeight += bar;
    }
    if (scrollsVertically)
        LimitScrollingAxis(minHeight, maxHeight, stretchHeight, rememberedMin, rememberedMax);
}

void GUIScrollGroup::PlaceVertical(float y, float height)
{
    const float usable = showsHorizontalBar
                             ? height - horizontalBarStyle->get_fixedHeight() - static_cast<float>(horizontalBarStyle->Offset(1).top)
                             : height;
    // The content is taller than the frame, so it is placed at its minimum height and scrolls.
    if (scrollsVertically && usable < contentMinHeight)
    {
        if (!showsHorizontalBar && !showsVerticalBar)
        {
            // The vertical bar now needs room: the content is placed
            // across what is left and measured again at that width.
            const float width = rect.m_Width;
            // With a frame of 200 and a bar of 15 plus a margin of 1, the content gets 184, or its
            // minimum width if that is larger, so the call below doesn't start horizontal
            // scrolling.
            viewWidth = std::max(width - verticalBarStyle->get_fixedWidth() - static_cast<float>(verticalBarStyle->Offset(1).left), contentMinWidth);
            // showsVerticalBar is false in this branch, so PlaceHorizontal doesn't subtract the
            // bar a second time.
            PlaceHorizontal(rect.m_XMin, viewWidth);
            // Wrapped text may need more lines at the smaller width; measuring again refreshes
            // contentMinHeight, which is used below.
            MeasureHeight();
            rect.m_Width = width;
        }
        // The content range is in force just while the children are placed. Afterwards the group
        // has the range it reported to its parent again.
        const float savedMin = minHeight, savedMax = maxHeight;
        minHeight = contentMinHeight;
        maxHeight = contentMaxHeight;
        GUILayoutGroup::PlaceVertical(y, contentMinHeight);
        minHeight = savedMin;
        maxHeight = savedMax;
        rect.m_Height = height;
        viewHeight = contentMinHeight;
        return;
    }
    if (scrollsVertically)
    {
        minHeight = contentMinHeight;
        maxHeight = contentMaxHeight;
    }
    GUILayoutGroup::PlaceVertical(y, usable);
    rect.m_Height = height;
    viewHeight = usable;
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, LayoutOptions* options)
{
    GUIUtility::EnsureInsideOnGUI();
    return BeginScrollView(scrollPosition, false, false, SkinSlot(&GUISkin::horizontalScrollbar), SkinSlot(&GUISkin::verticalScrollbar),
                           SkinSlot(&GUISkin::scrollView), options);
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   rt::Ref<GUIStyle> horizontalScrollbar, rt::Ref<GUIStyle> verticalScrollbar, rt::Ref<GUIStyle> background,
                                   LayoutOptions* options)
{
    GUIUtility::EnsureInsideOnGUI();
    // The options are held back here and applied further down, after the stretch defaults, which
    // would otherwise overwrite them.
    rt::Ref<GUILayoutGroup> opened = GUILayoutUtilityCalls::BeginGroup(background, nullptr, rt::ClassOf<GUIScrollGroup>());
    // The class must match exactly. A group of another type at this position in the sequence
    // raises an exception rather than being read as a scrolling group.
    auto* group = opened->rt_class == rt::ClassOf<GUIScrollGroup>() ? static_cast<GUIScrollGroup*>(opened.Get()) : nullptr;
    if (group == nullptr)
        rt::RaiseNamed("System", "InvalidCastException", "The layout group of a scroll view is not a scrolling group.");
    if (EventType() == Event::kLayout)
    {
        group->originAtZero = true;
        group->vertical = true;
        // A scroll view fills the available space by default; a size or expand option adopted
        // below can change that.
        group->stretchWidth = group->stretchHeight = 1;
        group->verticalBarStyle = verticalScrollbar;
        group->horizontalBarStyle = horizontalScrollbar;
        group->showsVerticalBar = alwaysShowVertical;
        group->showsHorizontalBar = alwaysShowHorizontal;
        group->AdoptOptions(options);
    }
    // The view size was computed when the stored tree was laid out, so the content rectangle is 0
    // by 0 for a group that hasn't been placed yet.
    return GUI::BeginScrollView(group->rect, scrollPosition, Rect(0, 0, group->viewWidth, group->viewHeight), alwaysShowHorizontal,
                                alwaysShowVertical, horizontalScrollbar, verticalScrollbar, background);
}

void GUILayout::EndScrollView(bool handleScrollWheel)
{
    // Closes the layout group, so that the controls after it go to the parent, and then ends the
    // GUI scroll view that BeginScrollView opened.
    GUILayoutUtilityCalls::EndGroup();
    GUI::EndScrollView(handleScrollWheel);
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::GUIScrollGroup)
ZERUZ_REGISTER(ZeruzEngine::LayoutOption)
ZERUZ_REGISTER(ZeruzEngine::GUILayoutEntry)
ZERUZ_REGISTER(ZeruzEngine::GUILayoutGroup)
ZERUZ_REGISTER(ZeruzEngine::WrappedTextEntry)
ZERUZ_REGISTER(ZeruzEngine::LayoutRecord)
ZERUZ_REGISTER(ZeruzEngine::WindowLayoutClosure)
